// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "print/Report.h"
#include "purchasing/OrderManager.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

namespace lumora::desktop {

/// What the order manager window hands to other windows. Empty entries are not available yet
/// and say so (the not-yet-available message).
struct OrderWindowServices {
    /// Opens the stock record window on the part with the field focused (6 Minimum, 8 Next Supplier).
    std::function<void(const QString &partId, int focusCode)> editStockRecord;
    std::function<void(const QString &partId)> openNotes;
    std::function<void(const QString &partId)> salesHistory;
    std::function<void(const QString &partId)> previousNumbers;
    std::function<void(const QString &supplier)> supplierNotes;
    /// Goods in for a placed line; bulk receipt of an order number.
    std::function<void(const purchasing::OrderLine &line)> receive;
    std::function<void(qint64 orderNum)> bulkReceive;
    /// Real-time stock level management of a part, when it is allowed.
    std::function<void(const QString &partId)> levelManagement;
    /// "Transmit to VARNWELL": shown only on the communications computer.
    std::function<void()> transmit;
};

/// The order manager: suppliers with the value of their pending lines, the lines of the
/// selected supplier, and the actions on them. Every rule is the OrderManager's.
class OrderManagerWindow : public QDialog {
    Q_OBJECT
public:
    /// The idle time after which the window closes itself.
    static constexpr int IdleMs = 600000;

    OrderManagerWindow(purchasing::PurchasingContext &context, OrderWindowServices services, QWidget *parent = nullptr);

    /// Selects a supplier (and a part number on it) as the invoice editor asks.
    void position(const QString &supplier, const QString &partNo = {});
    QTableWidget *supplierGrid() const { return m_suppliers; }
    QTableWidget *lineGrid() const { return m_lines; }
    QTimer *idleTimer() const { return m_idle; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void build();
    void reloadSuppliers(const QString &select = {});
    void reloadLines(int selectOrderNo = 0);
    void showDetails();
    const purchasing::OrderLine *current() const;
    QString currentSupplier() const;
    void moveToNextLine();

    void toggleOrdered();
    void changeQuantity(int delta);
    void deleteItem();
    void switchToSource(int row);
    void editRecord(int focusCode);
    void receive();
    void printSheet();
    void writeCsv();
    void rebuild();
    void showReport(const std::optional<print::Report> &report);
    void notAvailable();

    purchasing::PurchasingContext &m_ctx;
    purchasing::OrderManager m_manager;
    OrderWindowServices m_services;
    std::vector<purchasing::SupplierTotal> m_supplierRows;
    std::vector<purchasing::OrderLine> m_lineRows;
    purchasing::LineDetails m_details;
    purchasing::LineOrder m_order = purchasing::LineOrder::PartNumber;

    QTableWidget *m_suppliers = nullptr;
    QTableWidget *m_lines = nullptr;
    QTableWidget *m_sources = nullptr;
    QLabel *m_description = nullptr;
    QLabel *m_stock = nullptr;
    QLabel *m_due = nullptr;
    QLabel *m_orderNumber = nullptr;
    QPushButton *m_notes = nullptr;
    QPushButton *m_oneOff = nullptr;
    QPushButton *m_alternatives = nullptr;
    QTimer *m_idle = nullptr;
};

} // namespace lumora::desktop
