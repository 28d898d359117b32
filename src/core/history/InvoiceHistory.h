// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/SystemSettings.h"
#include "base/Money.h"
#include "history/HistoryContext.h"
#include "store/RecordLock.h"

#include <QChar>
#include <QDate>
#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

class QSqlQuery;

namespace lumora::store {
struct FieldDef;
}

namespace lumora::history {

/// The history window's captions and messages, character for character.
namespace historytext {
inline const QString Caption = QStringLiteral("Listing of Issued Invoices");
inline const QString DetailCaption = QStringLiteral("Historic Invoice which has been already issued");
inline const QString CurrentHistory = QStringLiteral("Current history");
inline const QString ArchiveHistory = QStringLiteral("Archive history");
inline const QString TypeWholeDate = QStringLiteral("Type in whole date then hit [Enter]");
inline const QString InvalidCharacter = QStringLiteral("Invalid character for this index");
inline const QString NotOnAnyInvoice = QStringLiteral(" does not appear on any invoices !");
inline const QString PaymentFiltered =
    QStringLiteral("(Current Index is on Payment Type and is filtered to UNBATCHED invoices)");
inline const QString BatchedWarning = QStringLiteral(
    "WARNING:\r\nThis invoice has been batched for accounts purposes !\r\nChanges here can SERIOUSLY affect your "
    "company's accounts !\r\nAre you sure you have the authority to do this since \r\nyour actions are now being "
    "RECORDED\r\nCONTINUE ?");
inline const QString BatchedNoChange = QStringLiteral("This invoice has been batched therefore change is not possible");
inline const QString InUseElsewhere = store::InvoiceInUseMessage();
inline const QString SetReminder = QStringLiteral("Set &reminder");
inline const QString ResetReminder = QStringLiteral("Reset &reminder");
inline const QString InDevelopment = NotYetAvailableMessage();
} // namespace historytext

/// Which history the window looks in.
enum class HistorySource { Current, Archive };

/// The orders of the grid. Name, Ref and Payment run A to Z; Date and Number newest first.
/// Payment also keeps only the unbatched invoices.
enum class HistoryOrder { Name, Date, Number, Ref, Payment };

/// The column title of an order ("Name", "Date", "Number", "Ref", "Paid by").
QString OrderTitle(HistoryOrder order);
/// The label under the search box: "(Current Index is on " + title + " )", or the filtered
/// payment view's own text.
QString OrderLabel(HistoryOrder order);

/// What the search box accepts as it is typed into in an order: a double quote never; in the
/// Number order only digits (and Backspace).
bool SearchKeyAllowed(HistoryOrder order, QChar typed);

/// The position of a header in an order: its key there (null for an empty one) and its row id.
struct HistoryKey {
    QVariant value;
    qint64 rowId = 0;
    bool operator==(const HistoryKey &) const = default;
};

/// One row of the grid: an issued invoice (or, in the part list, one line of a part on it).
struct HistoryRow {
    HistoryKey key;                ///< where the row stands in its order
    int invoiceKey = 0;            ///< Invoice #
    QDate date;
    int number = 0;                ///< Invoice No
    int customerId = 0;
    QString customerName;
    std::optional<int> mileage;
    QString reference;
    Money amount;                  ///< goods + VAT (AmountPaid)
    QString paymentCode;
    QString payMethod;             ///< the Payment table's name of the code
    QString saleType;
    QString saleTypeName;
    std::optional<int> batch;      ///< Account Batch
    std::optional<double> lineNo;  ///< the part list: the line's Line #

    bool isBatched() const { return batch && *batch >= 1; }
};

/// What the grid shows: current or archive history, in an order, of every customer or one.
struct HistoryView {
    HistorySource source = HistorySource::Current;
    HistoryOrder order = HistoryOrder::Name;
    std::optional<int> customerId; ///< the editor's "View History": one customer's invoices
};

/// Reads the grid of issued invoices a screenful at a time, in the order's index, so that a
/// history of hundreds of thousands of invoices opens and searches at once.
class HistoryBrowser {
public:
    HistoryBrowser(store::Store &store, HistoryView view);

    const HistoryView &view() const { return m_view; }
    QString headerTable() const;
    QString lineTable() const;

    /// The first `count` rows after `from` (from the start when null), in order.
    std::vector<HistoryRow> after(const std::optional<HistoryKey> &from, int count);
    /// The `count` rows before `from` (to the end when null), in order.
    std::vector<HistoryRow> before(const std::optional<HistoryKey> &from, int count);
    /// The row at `at` with up to `before` rows ahead of it and `after` rows behind it.
    std::vector<HistoryRow> around(const HistoryKey &at, int before, int after);

    /// Where the newest invoice (highest Invoice No) stands; nullopt for an empty view.
    std::optional<HistoryKey> newest();
    /// Where the header with this Invoice # stands; nullopt when the view does not hold it.
    std::optional<HistoryKey> keyOf(int invoiceKey);
    /// The incremental search: the first row at or after the typed text in the order's index
    /// (for Date and Number, which run newest first, the newest at or before it); the last row
    /// when nothing follows; nullopt for an empty view or a text that does not read as the
    /// order's value (a half-typed date).
    std::optional<HistoryKey> nearest(const QString &typed, const QString &dateFormat = QStringLiteral("dd/MM/yy"));

    /// The header of the Invoice # as a grid row.
    std::optional<HistoryRow> row(int invoiceKey);

private:
    struct Step;
    std::vector<HistoryRow> run(const std::vector<Step> &steps, int count, bool reverse);
    QString keyExpression() const;
    QString compareExpression(const QString &op) const;
    bool descending() const;
    bool nullsFirst() const;
    QString filterSql(QVariantList &binds) const;
    QVariant bindKey(const QVariant &value) const;
    HistoryRow toRow(const QSqlQuery &q) const;
    void loadNames();

    store::Store &m_store;
    HistoryView m_view;
    QHash<QString, QString> m_payNames;
    QHash<QString, QString> m_saleTypeNames;
    std::vector<const store::FieldDef *> m_gridDefs; ///< the header table's grid fields, in column order
    int m_keyColumn = 1;                              ///< the column of the order's field in a grid query
    QHash<QString, QSqlQuery> m_prepared;             ///< the few statements a keystroke runs, prepared once
};

/// The part list of the history window: one row per history line of the part number (upper
/// case), with its invoice's header values, in the line index's order (the last row is where
/// the grid stands). Empty when the part number was never sold.
std::vector<HistoryRow> PartSaleRows(store::Store &store, const QString &partNo);

/// The history part search: the rows of the part, or, when it was never sold, the message
/// (part number + " does not appear on any invoices !") and no rows.
std::vector<HistoryRow> FindPartOnInvoices(HistoryContext &ctx, const QString &partNo);

/// Takings to batch: goods + VAT of every current header whose Account Batch is empty or 0.
Money TakingsToBatch(store::Store &store);

/// The next payment code of the toggle cycle p0 → p1 → … → p6 → p0; any other code unchanged.
QString NextPaymentCode(const QString &code);
/// The next sale type of the export toggle i0 → i1 → i2 → i0 (empty becomes "i0").
QString NextSaleType(const QString &code);

/// Profit of an invoice: nullopt for a zero goods value.
struct Profit {
    Money amount;
    double percent = 0;
};
std::optional<Profit> InvoiceProfit(Money goods, Money cost);

/// The changes made in place to issued invoices: payment code, sale type, mileage and
/// registration. Each one takes the header's record lock for the moment of its write (batching
/// stamps invoices under the same locks), re-reads the header inside its transaction and writes
/// a line to the activity log with the invoice number, the field and the old and new values.
/// The authority to change batched invoices, once given, lasts as long as the object.
class HistoryEditor {
public:
    HistoryEditor(HistoryContext &ctx, HistorySource source = HistorySource::Current);

    /// The payment toggle. A batched invoice first needs the warning answered Yes and the
    /// access password (once per editor). Codes outside the cycle ("p9") are left alone (done).
    Outcome togglePayment(int invoiceKey);
    /// Sets a payment code directly (lumora-admin); the same questions for a batched invoice.
    Outcome setPayment(int invoiceKey, const QString &code);
    /// The export toggle; refused on a batched invoice.
    Outcome toggleSaleType(int invoiceKey);
    /// Corrects the mileage typed in the grid.
    Outcome setMileage(int invoiceKey, std::optional<int> mileage);
    /// Corrects the registration typed in the grid (upper case, at most 10 characters).
    Outcome setReference(int invoiceKey, const QString &reference);

    bool batchedChangesGranted() const { return m_granted; }
    /// Looks in the current or the archive history from now on (the authority stays).
    void setSource(HistorySource source) { m_source = source; }
    HistorySource source() const { return m_source; }

private:
    QString table() const;
    /// Asks what a change to a batched invoice needs; false when it was not given.
    bool grantForBatched();
    /// Writes one field under the header's lock; `next` gives the new value from the current
    /// one (nullopt: nothing to change).
    Outcome change(int invoiceKey, const QString &field,
                   const std::function<std::optional<QVariant>(const QVariant &current)> &next, bool guardBatched,
                   bool refuseBatched);

    HistoryContext &m_ctx;
    HistorySource m_source;
    bool m_granted = false;
};

/// The activity-log line of a change in place.
QString HistoryChangeLogLine(int invoiceNumber, int invoiceKey, const QString &field, const QString &oldValue,
                             const QString &newValue, bool batched);

/// One line of the invoice detail.
struct HistoryDetailLine {
    double quantity = 0;
    QString stockNo;
    QString description;
    Money unitPrice;
    Money lineTotal;          ///< Quantity × Unit Price rounded to 2 places
    QString type;
    QString employee;         ///< the Staff name of the line's Staff #
};

/// The invoice detail window's contents.
struct HistoryDetail {
    int invoiceKey = 0;
    int invoiceNumber = 0;
    QDate date;
    int customerId = 0;
    QString customerName;
    QString invoiceAddress;
    QString shippingAddress;
    QString reference;
    std::optional<int> mileage;
    QString paymentCode;
    QString payMethod;
    Money goods;
    Money vat;
    Money invoiced;
    Money cost;
    std::vector<HistoryDetailLine> lines;
};
std::optional<HistoryDetail> ReadHistoryDetail(store::Store &store, int invoiceKey,
                                               HistorySource source = HistorySource::Current);

/// The Invoice # of the header with this Invoice No (current, else archive); nullopt when none.
std::optional<int> InvoiceKeyOfNumber(store::Store &store, int invoiceNumber, HistorySource *source = nullptr);

/// Whether the invoice has a reminder row (the button then reads "Reset &reminder").
bool HasReminder(store::Store &store, int invoiceKey);
/// Whether the System "Reminder" setting is on.
bool RemindersSwitchedOn(store::Store &store);
/// "Contact customer" is offered for customers above 3 (not the system customers).
inline bool ContactAllowed(int customerId) { return customerId > 3; }
/// "Customer Notes" is offered for real customers, numbered from 100.
inline bool CustomerNotesAllowed(int customerId) { return customerId >= 100; }

/// The history window closes itself after this long without a key or mouse movement.
inline constexpr int kHistoryIdleMs = 50 * 60 * 1000;
/// The invoice detail closes itself this long after it was shown.
inline constexpr int kDetailCloseMs = 90 * 1000;
/// The profit panel shows for this long.
inline constexpr int kProfitShowMs = 2000;

} // namespace lumora::history
