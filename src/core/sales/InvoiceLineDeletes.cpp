// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice lines: deleting a line, its stock put back or written off.
#include "sales/InvoiceLines.h"
#include "sales/InvoiceLinesShared.h"

#include "base/Codes.h"
#include "base/Money.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "sales/InvoiceData.h"
#include "sales/InvoiceEditing.h"
#include "stock/Movements.h"
#include "stock/OrderCalculation.h"
#include "stock/PartRules.h"
#include "stock/StockLevels.h"
#include "store/RecordLock.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <cmath>

namespace lumora::sales {

using namespace lines_detail;
using store::OrderBy;
using store::Row;
using store::Where;

// True only when the line names a part, the document adjusts stock, it is not an estimate, and the
// part's stock record exists with Type "Stocked". Callers use this to decide whether a stock lock
// must be taken before their transaction starts.
bool InvoiceLines::holdsShelfStock(const LinesDocument &doc, const Row &line)
{
    const QString partId = line.text(S("Part ID")).trimmed();
    if (partId.isEmpty() || !doc.stockAdjust || doc.estimate)
        return false;
    const auto stock = m_services.store.findKey(kStock, {partId});
    return stock && stock->text(S("Type #")) == LineType::Stocked;
}

// Returns true only when stock levels were actually changed, so the caller knows to run
// afterStockChange. Returns false when there is no part, when the stock record was missing (and
// has just been made), and when the lock is not held or the stock is not adjustable.
bool InvoiceLines::returnToStock(const LinesDocument &doc, const Row &line, bool locked, QStringList &logLines)
{
    store::Store &st = m_services.store;
    const QString partId = line.text(S("Part ID")).trimmed();
    // A line without a part has no stock to give back (and must not make a blank stock record).
    if (partId.isEmpty())
        return false;
    const auto stock = st.findKey(kStock, {partId});
    // A missing stock record is rebuilt from the line. Nothing is given back, so the quantity is
    // not added to the new record.
    if (!stock) {
        MakeStockRecordFromLine(st, line);
        return false;
    }
    // `locked` comes from the caller's RecordLock. Without it the levels are left alone, even for
    // a stocked part.
    if (!locked || !doc.stockAdjust || doc.estimate || stock->text(S("Type #")) != LineType::Stocked)
        return false;
    auto stockLevels = levels();
    GiveLineBackToStock(stockLevels, doc.invoiceNo, line, logLines);
    return true;
}

// The stock is locked first. Inside the transaction the line is read again, its stock given back
// and the line deleted, all committed together. The lock is released and the log flushed only
// after the commit. Returns false when the line has gone or the lock was refused.
bool InvoiceLines::returnAndDeleteLine(const LinesDocument &doc, double lineNo)
{
    store::Store &st = m_services.store;
    const auto found = findLine(doc.invoiceNo, lineNo);
    if (!found)
        return false;
    const QString partId = found->text(S("Part ID")).trimmed();
    // The stock record is held before it is read, and the refusal is told before anything starts.
    store::RecordLock stockLock;
    if (holdsShelfStock(doc, *found)) {
        stockLock = lockStock(partId);
        if (!stockLock) {
            m_services.prompter.error(lines_text::returnLockRefused());
            return false;
        }
    }
    QStringList logLines;
    {
        store::Transaction tx(st);
        // The line may have been deleted while the question was on screen. In that case it returns
        // before any change.
        const auto line = findLine(doc.invoiceNo, lineNo);
        if (!line)
            return false;
        if (returnToStock(doc, *line, stockLock.held(), logLines))
            afterStockChange(partId, reviewsFor(doc.invoiceNo), true, logLines);
        // The line is deleted by the Line # of the row just read, not by the number passed in.
        m_data.deleteLine(doc.invoiceNo, line->number(S("Line #")));
        tx.commit();
    }
    stockLock.release();
    flush(logLines);
    return true;
}

// The steps run in a fixed order. A missing header or a document with no lines closes the window.
// Estimates are handled before the Location "Z" check. Stocked lines with a non-zero quantity ask
// whether to return or write off. One-off lines settle their order. Anything else is deleted
// plainly.
DeleteLineOutcome InvoiceLines::deleteLine(const LinesDocument &doc, double lineNo)
{
    using K = DeleteLineOutcome::Kind;
    store::Store &st = m_services.store;
    platform::Prompter &prompter = m_services.prompter;
    const auto header = m_data.header(doc.invoiceNo);
    if (!header)
        return {K::CloseWindow};
    // An empty SaleType counts as a home sale, just like SaleType::Home.
    const bool exportSale = !header->text(S("SaleType")).isEmpty() && header->text(S("SaleType")) != SaleType::Home;
    if (st.count(kLine, {{S("Invoice #"), S("="), doc.invoiceNo}}) == 0)
        return {K::CloseWindow};
    const auto line = findLine(doc.invoiceNo, lineNo);
    if (!line)
        return {K::Kept};
    const double storedNo = line->number(S("Line #"));
    const QString type = line->text(S("Type #"));
    const double qty = line->number(S("Quantity"));
    const QString partId = line->text(S("Part ID"));

    auto plainDelete = [&]() {
        store::Transaction tx(st);
        m_data.deleteLine(doc.invoiceNo, storedNo);
        tx.commit();
        return DeleteLineOutcome{K::Deleted};
    };

    if (doc.estimate) {
        if (!exportSale)
            return plainDelete();
        if (type != LineType::Stocked)
            return {K::Kept};
        // A stocked line of an export estimate goes together with its note lines.
        store::Transaction tx(st);
        m_data.deleteLine(doc.invoiceNo, storedNo);
        const auto rest = st.select(kLine, {{S("Invoice #"), S("="), doc.invoiceNo}, {S("Line #"), S(">"), storedNo}},
                                    {{S("Line #")}}, 2);
        if (!rest.empty() && rest[0].text(S("Type #")) == LineType::Text
            && rest[0].text(S("Description")).startsWith(S("COMM"))) {
            m_data.deleteLine(doc.invoiceNo, rest[0].number(S("Line #")));
            if (rest.size() > 1 && rest[1].text(S("Type #")) == LineType::Text
                && rest[1].text(S("Description")).startsWith(S("COUN")))
                m_data.deleteLine(doc.invoiceNo, rest[1].number(S("Line #")));
        }
        tx.commit();
        return {K::Deleted};
    }
    // A document kept with Location "Z" has already been returned or written off, so its lines are
    // not touched.
    if (header->text(S("Location")) == S("Z"))
        return {K::CloseWindow};

    // A zero quantity skips the stock questions and falls through to the one-off check or a plain
    // delete.
    if (type == LineType::Stocked && doc.stockAdjust && qty != 0) {
        const auto stock = st.findKey(kStock, {partId});
        // The part number shown comes from the stock record, or from the line's own Stock # when
        // the record is missing.
        const QString partNo = stock ? stock->text(S("Stock #")) : line->text(S("Stock #"));
        if (line->text(S("Description")) == lines_text::speciallyOrderedItem()) {
            prompter.warn(lines_text::speciallyOrderedNotStocked());
            return {K::Kept};
        }
        // Yes returns the quantity to stock. No leads to a write-off after a second confirmation.
        // Cancel keeps the line.
        if (qty > 0) {
            const auto a = prompter.ask(lines_text::putBackIntoStock(partNo, stock ? stock->text(S("Bin")) : QString()));
            if (a == platform::Answer::Cancel)
                return {K::Kept};
            if (a == platform::Answer::Yes)
                return {returnAndDeleteLine(doc, storedNo) ? K::Deleted : K::Kept};
            if (!prompter.confirm(lines_text::areYouSureRecorded()))
                return {K::Kept};
            return writeOffLine(doc, *line, partNo, stock::WriteOffKind::LineDeleted, lines_text::deleteLockRefused());
        }
        // A credit line: giving it back lowers the stock by the credited quantity.
        const auto a = prompter.ask(lines_text::creditAdjustment());
        if (a == platform::Answer::Cancel)
            return {K::Kept};
        if (a == platform::Answer::Yes)
            return {returnAndDeleteLine(doc, storedNo) ? K::Deleted : K::Kept};
        if (!prompter.confirm(lines_text::creditReallySure()))
            return {K::Kept};
        return writeOffLine(doc, *line, partNo, stock::WriteOffKind::CreditLineDeleted, lines_text::creditLockRefused());
    }

    if (type == LineType::OneOff) {
        // The order is matched on invoice, part and OneOff equal to WholeLineNumber of the line's
        // quantity. When no order matches, the line is deleted plainly.
        const auto order = st.first(S("Orders"), {{S("Invoice #"), S("="), doc.invoiceNo},
                                                  {S("Part ID"), S("="), partId},
                                                  {S("OneOff"), S("="), WholeLineNumber(qty)}});
        if (!order)
            return plainDelete();
        const QString customerName = m_data.customerName(header->integer(S("Customer ID")));
        const QString orderPartNo = order->text(S("Part #"));
        const Where orderKey{{S("Order #"), S("="), order->value(S("Order #"))}};
        QStringList logLines;
        // A null Date Ordered means the order was never placed. It is removed and the part's order
        // calculation is rerun in the same transaction as the line delete. The summary is
        // prepended so it is logged before the calculation's own lines.
        if (order->isNull(S("Date Ordered"))) {
            if (!prompter.confirm(lines_text::oneOffNotPlaced()))
                return {K::Kept};
            store::Transaction tx(st);
            st.remove(S("Orders"), orderKey);
            stock::CalculateOrder(st, partId, [&](const QString &l) { logLines << l; });
            m_data.deleteLine(doc.invoiceNo, storedNo);
            tx.commit();
            logLines.prepend(S("ONE OFF order for ") + orderPartNo + S(" deleted from invoice for ") + customerName);
        } else {
            if (!prompter.confirm(lines_text::oneOffPlaced()))
                return {K::Kept};
            store::Transaction tx(st);
            // A placed order is kept but detached from the invoice by nulling its Invoice #.
            st.update(S("Orders"), Row{{S("Invoice #"), QVariant()}}, orderKey);
            m_data.deleteLine(doc.invoiceNo, storedNo);
            tx.commit();
            logLines << S("ONE OFF order for ") + orderPartNo + S(" deleted from invoice for ") + customerName
                    + S("but ORDERED");
        }
        flush(logLines);
        return {K::Deleted};
    }
    return plainDelete();
}

// Every question has been answered before this is called. Returns Kept when the lock is refused or
// the line has gone, and Deleted otherwise.
DeleteLineOutcome InvoiceLines::writeOffLine(const LinesDocument &doc, const Row &line, const QString &partNo,
                                             stock::WriteOffKind kind, const QString &lockRefused)
{
    using K = DeleteLineOutcome::Kind;
    store::Store &st = m_services.store;
    const QString partId = line.text(S("Part ID"));
    const double lineNo = line.number(S("Line #"));
    // Every answer is in: the record is locked, then read and written in one transaction, so a
    // sale or return made elsewhere while the questions were on screen is kept.
    store::RecordLock stockLock;
    // A lock is taken only when a stock record exists for the part. Without one, the write-off
    // below is given an empty part ID.
    if (st.count(kStock, {store::Equals(S("Part ID"), partId)}) > 0) {
        stockLock = lockStock(partId);
        if (!stockLock) {
            m_services.prompter.error(lockRefused);
            return {K::Kept};
        }
    }
    QStringList logLines;
    {
        store::Transaction tx(st);
        const auto current = findLine(doc.invoiceNo, lineNo);
        if (!current)
            return {K::Kept};
        // The quantity is read from the re-read line, so any change made while the questions were
        // shown is the one written off.
        const double qty = current->number(S("Quantity"));
        // Without a stock record (or its lock) nothing is written off; the deletion is still logged.
        logLines << levels()
                        .writeOff(kind, stockLock ? partId : QString(), qty, QString::number(doc.invoiceNo), partNo,
                                  stock::MoneyOf(*current, S("Cost Price")))
                        .log;
        m_data.deleteLine(doc.invoiceNo, lineNo);
        tx.commit();
    }
    stockLock.release();
    flush(logLines);
    return {K::Deleted};
}

} // namespace lumora::sales
