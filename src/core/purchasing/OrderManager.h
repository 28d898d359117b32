// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"
#include "platform/Prompter.h"
#include "purchasing/PurchasingContext.h"
#include "store/RecordLock.h"
#include "store/Row.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace lumora::print {
class Surface;
struct PrintSettings;
}

namespace lumora::purchasing {

/// Messages of the order manager, character for character.
namespace ordertext {
inline const QString AlreadyPlaced = QStringLiteral("Sorry, cannot alter an order that's already been placed");
inline const QString TooLateToSwitch = QStringLiteral("This part has been ordered\r\nSorry, it's too late to switch !");
inline const QString CannotDeletePlaced = QStringLiteral("Sorry, cannot delete an order that has been placed !");
inline const QString AreYouSure = QStringLiteral("Are you sure ?");
inline const QString DeleteReference = QStringLiteral(
    "It has already been ordered and will therefore arrive unless cancelled!\r\n"
    "Would you like to delete the REFERENCE so it can be stocked on arrival ?");
inline const QString CannotEditOrdered = QStringLiteral("Sorry, cannot edit a part that is marked as ordered");
inline const QString EditedElsewhere = QStringLiteral("Sorry, cannot edit this part because it's being edited elswhere");
inline const QString ReceiveElsewhere = QStringLiteral("Sorry, cannot receive this part because it's being edited elswhere");
inline const QString NotYetOrdered = QStringLiteral("Sorry, you cannot receive goods until they've been ordered !");
inline const QString RebuildQuestion = QStringLiteral(
    "It is advisable to run this utility on your SERVER only, with all workstations cloded\r\n"
    "Depending on the size of your History and Stock databses it could take a while\r\nCONTINUE ?");
inline const QString RebuildFinished = QStringLiteral("Finished, all orders recalculated");
inline const QString MarkQuestion = QStringLiteral("After printing do you want to mark the items as ordered ?");
inline const QString NoOrderFile = QStringLiteral("Sorry no order file recorded");
inline const QString Need2OrdHeading = QStringLiteral("YOUR STOCK DATABASE SHOWS THE FOLLOWING PARTS NEED TO BE ORDERED");
inline const QString Need2OrdQuestion = QStringLiteral(
    "Your data has been exported to 'Need2Ord.txt' in the REPORTS folder\r\nWould you like to view this file now ?");
inline const QString GoodsReceivedQuestion =
    QStringLiteral("A goods received note has been prepared would you like to view it now ?");
inline const QString AlternativesExist = QStringLiteral("Alternatives do exist !");
inline const QString BulkReceiveHint = QStringLiteral("Dbl Clk to bulk receive");
/// The invoice editor's in-use message: a one-off's document open elsewhere keeps its line.
inline const QString InvoiceInUse = store::InvoiceInUseMessage();
inline const QString NothingToOrder = QStringLiteral("There are no unordered parts for this supplier\r\nNothing has been printed or exported");
} // namespace ordertext

/// File names the order manager reads and writes.
namespace orderfile {
inline const QString Order = QStringLiteral("Order.txt");
inline const QString Need2Ord = QStringLiteral("Need2Ord.txt");
inline const QString GoodsRec = QStringLiteral("GoodsRec.txt");
inline const QString ItemsOrdered = QStringLiteral("Items ordered.txt");
inline const QString LastOrdTime = QStringLiteral("LastOrdTime.txt");
} // namespace orderfile

/// One order line with what the window shows beside it.
struct OrderLine {
    int orderNo = 0;
    QString supplier;
    QString partNo;
    QString partId;
    int qty = 0;
    QDate dateOrdered; ///< invalid while unplaced
    QDate due;
    std::optional<int> oneOff;
    std::optional<qint64> invoice; ///< set (and not 0) on a one-off line
    qint64 orderNum = 0;           ///< 0 when placed by hand or not placed
    std::optional<Money> partPrice; ///< the discounted price of the line's Source row
    Money lineTotal;
    QString description;
    double inHand = 0;
    QString customer;          ///< name of the customer of the invoice, when it still exists
    bool invoiceExists = false;

    bool placed() const { return dateOrdered.isValid(); }
    bool isOneOff() const { return invoice.has_value(); }
};

/// A supplier of the order manager's list with the value of its unplaced lines ("Values pending").
struct SupplierTotal {
    QString code;
    QString name;
    int supplierId = 0;
    Money total;
};

/// A source of the highlighted line's part ("Available from", "Known as", price).
struct PartSource {
    QString supplier;
    QString supplierName;
    QString partNo;
    std::optional<Money> price;
};

/// What is shown beside the highlighted line.
struct LineDetails {
    QString description;
    double inHand = 0;
    std::vector<PartSource> sources;
    bool hasNotes = false;
    bool alternativesExist = false;
    QDate due;
    bool overdue = false; ///< due before today
    qint64 orderNum = 0;
};

/// Orders of the lines grid: by part number or by the date ordered.
enum class LineOrder { PartNumber, DateOrdered };

/// What the temporary supplier switch did.
struct SwitchResult {
    Outcome outcome;
    int orderNo = 0;     ///< the line that now carries the order (0 when nothing changed)
    bool merged = false; ///< merged into an existing unplaced line of the new supplier
};

/// An order sheet (or Order.txt) being produced: its number and the lines it carries.
struct OrderSheet {
    QString supplier;
    QString supplierName;
    QString address;
    QString phone1;
    QString phone2;
    QString fax;
    int lead = 0;
    int orderNumber = -1;
    bool mark = false;
    QDateTime at;
    std::vector<OrderLine> lines;
};

/// The three order files of the main agent.
enum class OrderFileKind { Last, Today, Previous };

/// The order manager's operations on the Orders table. Windows call these; they never write
/// order lines themselves.
class OrderManager {
public:
    explicit OrderManager(PurchasingContext &context) : m_ctx(context) {}

    /// The suppliers with SupplierID over 98 in name order, each with the value of its unplaced lines.
    std::vector<SupplierTotal> suppliers();
    /// The supplier's lines in the chosen order.
    std::vector<OrderLine> lines(const QString &supplier, LineOrder order = LineOrder::PartNumber);
    /// One line by its Order #.
    std::optional<OrderLine> line(int orderNo);
    /// The part's description, stock, sources, notes and alternatives of a line.
    LineDetails details(const OrderLine &line);

    /// Toggle ordered: a placed line loses its date ordered and due date; an unplaced one is
    /// placed today and due on the next working day after the supplier's lead days.
    Outcome toggleOrdered(int orderNo);
    /// "+" / "-": adds or subtracts 1 (down only while above 0 and above the one-off quantity).
    Outcome changeQuantity(int orderNo, int delta);
    /// The temporary switch of a line to another source (supplier, part number).
    SwitchResult switchSupplier(int orderNo, const QString &supplier, const QString &partNo);
    /// Delete item, with the one-off questions.
    Outcome deleteLine(int orderNo);
    /// The "One off" button.
    Outcome oneOffInfo(int orderNo);
    /// Edit Record: refuses a placed line or a record held elsewhere; an unplaced stock line is
    /// deleted first, since saving the stock record recalculates it. Done: open the stock record.
    Outcome prepareEditRecord(int orderNo);
    /// After Edit Record, when the stock record window has closed, saved or not: the order
    /// calculation runs for the part, so a line deleted before the edit is raised again when
    /// the record was left unsaved.
    void finishEditRecord(const QString &partId);
    /// Receiving a line: refuses a part held elsewhere and an unplaced line. Done: open goods in.
    Outcome prepareReceive(int orderNo);
    /// Rebuild orders. `levelManagement` runs the real-time stock level management of a part
    /// when it is allowed (empty: not run).
    Outcome rebuildOrders(const std::function<void(const QString &partId)> &levelManagement = {},
                          const platform::Progress &progress = platform::noProgress());

    // ---- placing a supplier's unordered lines -----------------------------------------------
    /// Starts an order sheet after the printer dialog: the unplaced lines of the supplier, the
    /// next order number and the marking question. Cancelled when there is nothing to order
    /// (the user is told so when `askMark`, that is for a sheet or file the user asked for) or
    /// the counter cannot be had.
    std::optional<OrderSheet> startSheet(const QString &supplier, bool askMark = true);
    /// Ends an order sheet: when it was printed (or written) and marking was chosen, every line
    /// of the sheet still unplaced is placed with the sheet's number, in one transaction. A sheet
    /// that was not delivered marks nothing and gives its number back when nobody drew one since.
    Outcome finishSheet(const OrderSheet &sheet, bool delivered);
    /// Send all unordered parts to Order.txt in the reports directory, then offer to view it.
    Outcome writeOrderFile(const QString &supplier);
    /// The sheet path without printing: the unplaced lines get one order number and are placed.
    std::optional<OrderSheet> markSupplierOrdered(const QString &supplier);

    // ---- files ------------------------------------------------------------------------------
    /// Need2Ord.txt: the parts below their minimum with no order line at all; offers to view it.
    Outcome writeNeedToOrder(QString *path = nullptr);
    /// On closing the window: offers GoodsRec.txt for viewing and deletes it.
    void offerGoodsReceivedNote();
    /// "Items on Order": Items ordered.txt with one line per one-off line, opened for viewing.
    Outcome writeItemsOnOrder(QString *path = nullptr);

    /// The date a line placed today is due with the supplier's lead days.
    QDate dueDate(const QString &supplier) const;

private:
    std::optional<OrderLine> load(const store::Row &row);
    QString customerOfInvoice(qint64 invoice, bool *exists);
    void placeLines(const std::vector<int> &orderNos, qint64 orderNumber);
    bool viewFile(const QString &path);

    PurchasingContext &m_ctx;
};

/// Draws an order sheet on the surface: heading on every page, the supplier's details on the
/// first, one row per line, "Continued..." and a new page when the next row would reach the foot
/// margin, "Page n" centred at the foot. False when the job was aborted.
bool LayOutOrderSheet(const OrderSheet &sheet, print::Surface &surface, const print::PrintSettings &settings,
                      const QString &currencySymbol, const QString &dateFormat);

/// The text table name and file base of an order file ("OrdLast", "OrdDay", "OrdPrev").
QString OrderFileName(OrderFileKind kind);
/// The description of an order file, as its .sch file holds it.
QByteArray OrderFileSchemaText(OrderFileKind kind);
/// Creates the .sch files of the order files that are missing in the directory; returns the
/// names created.
QStringList EnsureOrderFileSchemas(const QString &directory);

} // namespace lumora::purchasing
