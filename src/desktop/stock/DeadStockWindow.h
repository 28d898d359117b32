// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stock/PartSearch.h"

#include <QDialog>

class QTableWidget;

namespace lumora::desktop {

/// "Other TKV users with DEAD stock ": other branches' dead stock of one part number, with each
/// dealer's company and phone.
class DeadStockWindow : public QDialog {
    Q_OBJECT
public:
    DeadStockWindow(const std::vector<stock::DeadStockLine> &rows, QWidget *parent = nullptr);
    QTableWidget *grid() const { return m_grid; }

private:
    QTableWidget *m_grid = nullptr;
};

} // namespace lumora::desktop
