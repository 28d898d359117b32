// SPDX-License-Identifier: GPL-3.0-or-later
#include "purchasing/BulkReceipt.h"

#include "base/Codes.h"
#include "platform/Clock.h"
#include "platform/Shell.h"
#include "stock/Movements.h"
#include "stock/OrderCalculation.h"
#include "stock/PartRules.h"
#include "stock/StockLevels.h"
#include "store/Sessions.h"
#include "store/Store.h"
#include "store/StoreError.h"

#include <QDir>
#include <QSaveFile>

#include <algorithm>

namespace lumora::purchasing {

using store::Row;
using store::Store;

namespace {

// Table and column names exactly as the store spells them, spaces and "#" included; the queries
// below match on these strings.
const QString kOrders = QStringLiteral("Orders");
const QString kStock = QStringLiteral("Stock");
const QString kInvLine = QStringLiteral("InvLine");
const QString kOrderNo = QStringLiteral("Order #");
const QString kPartId = QStringLiteral("Part ID");
const QString kInvoice = QStringLiteral("Invoice #");
const QString kOneOff = QStringLiteral("OneOff");
const QString kQty = QStringLiteral("Qty to Order");
const QString kLineNo = QStringLiteral("Line #");
const QString kType = QStringLiteral("Type #");
const QString kQuantity = QStringLiteral("Quantity");
const QString kDescription = QStringLiteral("Description");
const QString kVatCode = QStringLiteral("Vat Code");

/// Another workstation appeared: the receipt is rolled back without a word of its own.
struct OthersRunning {};

} // namespace

// Anything that is neither All nor Stock gets the one-off wording, so caption(BulkKind::Stock, 42)
// gives "Stock Order items on order number 42".
QString BulkReceipt::caption(BulkKind kind, qint64 orderNum)
{
    const QString what = kind == BulkKind::All     ? QStringLiteral("All items")
                         : kind == BulkKind::Stock ? QStringLiteral("Stock Order items")
                                                   : QStringLiteral("One Off items");
    return what + QStringLiteral(" on order number ") + QString::number(orderNum);
}

// Reads the lines in part-number order, then by order line, and drops those of the other kind.
// Each row starts with received equal to ordered, so a row the user leaves alone is received in
// full.
std::vector<BulkRow> BulkReceipt::rows(qint64 orderNum, BulkKind kind)
{
    Store &s = m_ctx.store;
    std::vector<BulkRow> out;
    const QDate today = m_ctx.clock.today();
    for (const Row &r : s.select(kOrders, {store::Equals(QStringLiteral("OrderNum"), orderNum)},
                                 {{QStringLiteral("Part #")}, {kOrderNo}})) {
        // A null or zero OneOff counts as a stock line; any other value is the quantity reserved
        // for an invoice.
        const bool oneOff = !r.isNull(kOneOff) && r.integer(kOneOff) != 0;
        // BulkKind::All keeps every line.
        if ((kind == BulkKind::Stock && oneOff) || (kind == BulkKind::OneOffs && !oneOff))
            continue;
        BulkRow b;
        b.orderNo = r.integer(kOrderNo);
        b.partNo = r.text(QStringLiteral("Part #"));
        b.partId = r.text(kPartId);
        // A null invoice number becomes 0. Later, 0 means no invoice line is searched for.
        b.invoice = r.value(kInvoice).toLongLong();
        b.oneOff = oneOff ? r.integer(kOneOff) : 0;
        b.qtyOrd = r.integer(kQty);
        b.qtyRec = b.qtyOrd;
        // Only for display in the grid: process() reads the discounted price again when it books.
        b.price = stock::DiscPriceOf(s, r.text(QStringLiteral("Supplier #")), b.partNo, today);
        out.push_back(b);
    }
    return out;
}

// The sessions check runs twice: once before anything happens and again inside the transaction.
// Rows are booked in part-number order. The report file is written after the commit, and only then
// are order quantities recalculated, outside the transaction.
BulkResult BulkReceipt::process(qint64 orderNum, std::vector<BulkRow> rows)
{
    Store &s = m_ctx.store;
    BulkResult result;
    // Without a sessions object the receipt is never refused. With one, a count of two or more
    // live sessions refuses it.
    auto othersRunning = [this] { return m_ctx.sessions && m_ctx.sessions->liveSessionCount() >= 2; };
    if (othersRunning()) {
        m_ctx.prompter.warn(bulktext::OnlyOneComputer);
        result.outcome = Outcome::refused(bulktext::OnlyOneComputer);
        return result;
    }
    // Stable, so rows with the same part number keep their grid order in the report.
    std::stable_sort(rows.begin(), rows.end(), [](const BulkRow &a, const BulkRow &b) { return a.partNo < b.partNo; });
    const QString number = QString::number(orderNum);
    // The report opens with a heading and a blank line; one line per booked row follows.
    QStringList report{QStringLiteral("Bulk Processing of order number ") + number + QStringLiteral(" on ")
                           + m_ctx.clock.today().toString(m_ctx.dateFormat),
                       QString()};
    // Only over-received one-off lines reach the log, and only after the commit, so a rolled-back
    // receipt logs nothing.
    QStringList logLines;
    // Distinct part IDs touched, in first-seen order, for the order calculation after the commit.
    QStringList parts;
    try {
        // Commit is the last statement of the try block. Every throw before it leaves the
        // transaction uncommitted, and both catch blocks tell the user nothing was booked.
        store::Transaction tx(s);
        // Another workstation may have started while the grid was open.
        if (othersRunning())
            throw OthersRunning{};
        // One StockLevels for all rows, so two rows of the same part see each other's bookings.
        stock::StockLevels levels(s, m_ctx.clock);
        for (const BulkRow &b : rows) {
            // Rows with zero or negative received quantity are not counted, reported or
            // recalculated.
            const int q = b.qtyRec;
            if (q <= 0)
                continue; // nothing came: the line stays as it is
            // A line deleted since the grid was filled is skipped without a report line.
            const auto order = s.findKey(kOrders, {b.orderNo});
            if (!order)
                continue;
            const QString supplier = order->text(QStringLiteral("Supplier #"));
            const auto supplierRow = s.findKey(QStringLiteral("Supplier"), {supplier});
            const QString supplierName = supplierRow ? supplierRow->text(QStringLiteral("Name")) : QString();
            // Without a discounted price the goods are booked at a default Money.
            const Money price = stock::DiscPriceOf(s, supplier, b.partNo, m_ctx.clock.today()).value_or(Money());

            // Receiving as much as ordered, or more, removes the line. For example, ordered 5 and
            // received 7: the line goes and all 7 are booked.
            if (q >= b.qtyOrd) {
                s.remove(kOrders, {store::Equals(kOrderNo, b.orderNo)});
            } else {
                // Ordered 10, received 4 leaves 6 to order. With OneOff 3 and 4 received, OneOff
                // and Invoice are cleared, so the remaining 6 are plain stock ordering. With
                // OneOff 5 they become OneOff 1.
                Row change{{kQty, b.qtyOrd - q}};
                // What is still to come of a one-off is what the line still reserves.
                if (b.oneOff) {
                    if (q < b.oneOff) {
                        change.set(kOneOff, b.oneOff - q);
                    } else {
                        change.set(kOneOff, QVariant());
                        change.set(kInvoice, QVariant());
                    }
                }
                s.update(kOrders, change, {store::Equals(kOrderNo, b.orderNo)});
            }

            auto record = s.findKey(kStock, {b.partId});
            if (!record) {
                // A one-off of a part never stocked gets its record, as goods in gives it one.
                stock::StockLevels::createRecord(
                    s,
                    Row{{kPartId, b.partId},
                        {QStringLiteral("Stock #"), b.partNo},
                        {QStringLiteral("Supplier #"), supplier},
                        {kVatCode, QStringLiteral("v0")},
                        {kType, LineType::Stocked},
                        {QStringLiteral("SellQty"), 1},
                        {QStringLiteral("Buy in lots of"), 1},
                        {QStringLiteral("Minimum Stock"), 0}},
                    0);
                // Read again so the code below uses the created row, Stock # included.
                record = s.findKey(kStock, {b.partId});
            }
            const QString stockNo = record->text(QStringLiteral("Stock #"));
            const stock::LevelChange booked =
                levels.bookIn(stock::Movement::bulkReceipt(supplierName, number, b.partId, b.partNo, q, price));
            const QString head = QStringLiteral("Bulk Receive ") + stockNo;
            // Stock lines report the new quantity in hand. One-off lines report their invoice
            // allocation instead.
            if (!b.oneOff) {
                report << head + QStringLiteral(" x ") + QString::number(q) + QStringLiteral(", ")
                        + record->text(QStringLiteral("Bin")) + QStringLiteral(", Total now in stock - ")
                        + stock::QuantityText(booked.after.inHand);
            } else {
                // Invoice 0 skips the search and falls into the "couldn't find invoice" report.
                // The goods then stay booked as free stock. The lowest-numbered one-off line of
                // the part is used.
                const auto line = b.invoice ? s.first(kInvLine,
                                                      {store::Equals(kInvoice, b.invoice), store::Equals(kPartId, b.partId),
                                                       store::Equals(kType, LineType::OneOff)},
                                                      {{kLineNo}})
                                            : std::nullopt;
                if (!line) {
                    report << head + QStringLiteral(", Oneoff order couldn't find invoice - ") + QString::number(q)
                            + QStringLiteral(" x Parts booked into stock");
                } else {
                    // Line numbers are fractional once split, e.g. 3 and 3.01.
                    const double lineNo = line->number(kLineNo);
                    const QString where = QStringLiteral(", and allocated to invoice ") + QString::number(b.invoice)
                        + QStringLiteral(", Line number ") + stock::QuantityText(lineNo);
                    // For example, OneOff 3 and 5 received: 3 go on the invoice and 2 stay free in
                    // stock.
                    const int onInvoice = std::min(q, b.oneOff);
                    Row change{{kQuantity, double(onInvoice)}, {kType, LineType::Stocked}};
                    // Partial receipt: with OneOff 5 and 2 received, the line becomes 2 stocked
                    // with "[PART ORD, 3 REMAINING]". A copy of the line, still of one-off type,
                    // holds the other 3 at the next free number.
                    if (q < b.oneOff) {
                        change.set(kDescription, QString(QStringLiteral("[PART ORD, ") + QString::number(b.oneOff - q)
                                                             + QStringLiteral(" REMAINING]")));
                        Row rest = *line;
                        // Steps by 0.01 past taken numbers: from 3, if 3.01 exists the copy gets
                        // 3.02. Rounding to two places keeps the key exact.
                        double next = RoundMoney(2, lineNo + 0.01);
                        while (s.findKey(kInvLine, {b.invoice, next}))
                            next = RoundMoney(2, next + 0.01);
                        rest.set(kLineNo, next);
                        rest.set(kQuantity, double(b.oneOff - q));
                        s.insert(kInvLine, rest);
                    } else {
                        // Fully met: the invoice line takes the stock record's description and VAT
                        // code.
                        change.set(kDescription, record->text(kDescription));
                        change.set(kVatCode, record->text(kVatCode));
                    }
                    // Addressed by the original line number, so the copy just inserted is not
                    // touched.
                    s.update(kInvLine, change, {store::Equals(kInvoice, b.invoice), store::Equals(kLineNo, lineNo)});
                    // The invoice's "s1" line holds its quantity as allocated stock, as every
                    // stocked line does, so issuing or deleting it later balances.
                    const stock::LevelChange taken =
                        levels.allocate(b.partId, onInvoice, number, b.partNo);
                    // The three cases are exact, short and over-received. Only over-receipt is
                    // also logged.
                    if (q == b.oneOff) {
                        report << head + QStringLiteral(", One Off Order Received- ") + QString::number(q) + where;
                    } else if (q < b.oneOff) {
                        report << head + QStringLiteral(", Part Order - ") + QString::number(q) + where;
                    } else {
                        const QString more = head + QStringLiteral(", Received more than the Oneoff order - TotalStock now ")
                            + stock::QuantityText(taken.after.inHand);
                        report << more;
                        logLines << more;
                    }
                }
            }
            if (!parts.contains(b.partId))
                parts << b.partId;
            // Counts rows actually booked: those with a positive quantity whose order line still
            // existed.
            ++result.rowsProcessed;
        }
        tx.commit();
    } catch (const OthersRunning &) {
        m_ctx.prompter.warn(bulktext::OnlyOneComputer);
        result.outcome = Outcome::refused(bulktext::OnlyOneComputer);
        return result;
    } catch (const store::StoreError &e) {
        const QString message = QStringLiteral("The bulk receipt could not be booked, nothing has been changed:\r\n")
            + QString::fromUtf8(e.what());
        m_ctx.prompter.error(message);
        result.outcome = Outcome::refused(message);
        return result;
    }
    // Logged only now that the booking is committed.
    for (const QString &l : logLines)
        m_ctx.writeLog(l);
    result.reportLines = report;

    QDir().mkpath(m_ctx.reportsDirectory);
    // One file per order number, bulk_order_<number>.txt. A later receipt of the same number
    // replaces it.
    result.reportPath = QDir(m_ctx.reportsDirectory).filePath(QStringLiteral("bulk_order_") + number + QStringLiteral(".txt"));
    QSaveFile f(result.reportPath);
    QByteArray bytes;
    for (const QString &l : report)
        bytes += (l + QStringLiteral("\r\n")).toLocal8Bit();
    // Any failed step leaves written false. QSaveFile replaces the target only on a successful
    // commit, so a failure leaves any earlier file as it was.
    const bool written = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();

    // Runs even when the report could not be written, because the stock changes are already
    // committed.
    for (const QString &p : parts)
        stock::CalculateOrder(s, p, m_ctx.lineLog());

    // A failed report write is shown as an error, but the outcome is still done, since the booking
    // stands.
    if (!written) {
        m_ctx.prompter.error(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(result.reportPath));
    } else if (m_ctx.shell && m_ctx.prompter.confirm(bulktext::ViewReport)) {
        // Without a way to show files (lumora-admin) the report is only written.
        m_ctx.shell->openWithShell(result.reportPath);
    }
    result.outcome = Outcome::done();
    return result;
}

} // namespace lumora::purchasing
