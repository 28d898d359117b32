// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stock/PartSearch.h"

#include <QDialog>

#include <functional>

class QPushButton;
class QTableWidget;

namespace lumora::desktop {

/// "Other TKV users with DEAD stock ": other branches' dead stock of one part number, with each
/// dealer's company and phone, and "E-mail" to the dealer of the highlighted row.
class DeadStockWindow : public QDialog {
    Q_OBJECT
public:
    /// `email` writes to a row's dealer and answers whether the message went; empty: the
    /// button says the feature is not available yet.
    using Mailer = std::function<bool(const stock::DeadStockLine &row, QWidget *parent)>;
    DeadStockWindow(const std::vector<stock::DeadStockLine> &rows, QWidget *parent = nullptr, Mailer email = {});
    QTableWidget *grid() const { return m_grid; }
    QPushButton *emailButton() const { return m_email; }

private:
    void currentChanged();

    std::vector<stock::DeadStockLine> m_rows;
    Mailer m_mailer;
    QTableWidget *m_grid = nullptr;
    QPushButton *m_email = nullptr;
};

} // namespace lumora::desktop
