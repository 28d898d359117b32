// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "customers/CustomerContext.h"
#include "customers/CustomerLists.h"

#include "sales/IdleWatcher.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace lumora::store {
class RowsModel;
}

namespace lumora::desktop {

/// The customer search window: type to move through the names, wild search, and the Edit,
/// New and Delete buttons. Accepted with the chosen customer.
class CustomerSearchWindow : public QDialog {
    Q_OBJECT
public:
    enum class Mode {
        Normal,         ///< main window: every button
        InvoiceEditor,  ///< choosing a customer for a document: New and Delete disabled
        PrintSelection, ///< choosing whom to print for: Cancel reads "Close"
    };
    /// Idle time after which the window closes itself.
    static constexpr int kIdleMs = 180000;

    CustomerSearchWindow(customers::CustomerContext &ctx, Mode mode, QWidget *parent = nullptr);

    /// The customer chosen (valid after Accepted); -1 when none.
    int selectedCustomerId() const;
    /// In print-selection mode: closed with "No" to "Print without selecting a name ?".
    bool closedWithNo() const { return m_closedWithNo; }
    QString searchText() const { return m_text; }
    QLineEdit *searchBox() const { return m_searchBox; }

    /// Applies one typed key to the search text and moves to the nearest name.
    void typeKey(QChar key);
    void wildSearch();
    void editCurrent();
    void addNew();
    void deleteCurrent();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    void showNames(const std::vector<customers::CustomerName> &names, const QString &title);
    void reloadNames();
    void selectId(int id);
    void updateCount();
    void restartIdle() { m_idle->start(); }

    customers::CustomerContext &m_ctx;
    Mode m_mode;
    QString m_text;
    bool m_wildShowing = false;
    bool m_closedWithNo = false;
    int m_count = 0;
    store::RowsModel *m_model = nullptr;
    QLineEdit *m_searchBox = nullptr; ///< shows what has been typed so far
    QTableView *m_grid = nullptr;
    QLabel *m_countLabel = nullptr;
    QPushButton *m_wild = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_new = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    IdleWatcher *m_idle = nullptr; ///< restarted by keys and mouse movement over the window
};

} // namespace lumora::desktop
