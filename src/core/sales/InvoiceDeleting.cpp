// SPDX-License-Identifier: GPL-3.0-or-later
// Deleting an open document from the list: an estimate or a document without stocked parts is
// erased; one with stocked parts gives its stock back or writes it off and is kept as deleted.
#include "sales/InvoiceIssuing.h"

#include "base/Codes.h"
#include "base/Money.h"
#include "platform/Prompter.h"
#include "sales/InvoiceData.h"
#include "sales/InvoiceEditing.h"
#include "sales/InvoiceLines.h"
#include "stock/Movements.h"
#include "stock/OrderCalculation.h"
#include "stock/PartRules.h"
#include "stock/StockLevels.h"
#include "store/RecordLock.h"
#include "store/Store.h"


#include <algorithm>

namespace lumora::sales {

namespace {

using S = QString;
using store::Row;

const QString kInvhead = S("Invhead");
const QString kInvLine = S("InvLine");
const QString kStock = S("Stock");
const QString kOrders = S("Orders");
const QString kNo = S("Invoice #");

bool isStocked(const Row &line)
{
    return line.text(S("Type #")) == LineType::Stocked;
}

/// Gives a stocked line's quantity back to its stock record (a part without one gets a record
/// made from the line), then runs the part's stock level review and order calculation, inside
/// the caller's transaction and under the record's lock.
void ReturnLineToStock(store::Store &st, stock::StockLevels &levels, const std::function<void(const QString &)> &review,
                       int invoiceNo, const Row &line, QStringList &log)
{
    const QString partId = line.text(S("Part ID")).trimmed();
    if (partId.isEmpty())
        return;
    const auto stock = st.findKey(kStock, {partId});
    if (!stock) {
        MakeStockRecordFromLine(st, line);
        return;
    }
    if (stock->text(S("Type #")) != LineType::Stocked)
        return;
    GiveLineBackToStock(levels, invoiceNo, line, log);
    // The line rules' order: the stock level review, then the order calculation.
    if (review)
        review(partId);
    stock::CalculateOrder(st, partId, [&log](const QString &l) { log << l; });
}

} // namespace

namespace delete_text {
QString orderPlaced()
{
    return S("There is an order pending for this invoice\r\nwhich has been placed on order.\r\n"
             "Sorry, invoice cannot be deleted");
}
QString orderNotPlaced()
{
    return S("There is an order pending for this invoice\r\nbut it has not yet been placed. This will\r\n"
             "remove the invoice and the order. Continue ?");
}
QString putStockBack() { return S("Do you want to put stock items back into stock?"); }
QString partsBeingEdited()
{
    return S("Sorry, at least one part on this invoice is being edited\r\nCannot delete the invoice now");
}
QString areYouSureRecorded() { return S("Are you sure?\r\nTHIS ACTION IS BEING RECORDED"); }
QString areYouSure() { return S("Are you sure?"); }
QString alreadyDeleted(int invoiceNo) { return S("Document %1 has already been deleted").arg(invoiceNo); }
} // namespace delete_text

DeleteDocumentResult DeleteOpenDocument(EditorServices &s, int invoiceNo,
                                        const std::function<bool()> &askSystemPassword,
                                        const QString &computerName)
{
    using R = DeleteDocumentResult;
    store::Store &st = s.store;
    platform::Prompter &prompter = s.prompter;
    auto log = [&s](const QStringList &entries) {
        if (s.log)
            for (const QString &e : entries)
                s.writeLog(e);
    };

    const auto header = st.findKey(kInvhead, {invoiceNo});
    if (!header)
        return R::Nothing;
    // The document is held from here to the end: an editor elsewhere keeps it from us, and it
    // keeps any editor from it while it is being deleted.
    const store::RecordLock docLock(s.sessions, kInvhead, QString::number(invoiceNo));
    if (!docLock) {
        prompter.inform(editor_text::inUseElsewhere());
        return R::Refused;
    }
    if (header->text(S("Location")) == QLatin1String("Z")) {
        // Its stock has been dealt with already; doing it again would count it twice.
        prompter.inform(delete_text::alreadyDeleted(invoiceNo));
        return R::Refused;
    }
    const QString docNo = QString::number(invoiceNo);
    const QString customerName = InvoiceData(st, s.clock).customerName(header->integer(S("Customer ID")));

    // 1. One-off orders: any placed one keeps the document; unplaced ones go with it.
    const auto orders = st.select(kOrders, {store::Equals(kNo, invoiceNo)});
    const bool hasOrders = !orders.empty();
    for (const Row &o : orders) {
        if (!o.isNull(S("Date Ordered"))) {
            prompter.inform(delete_text::orderPlaced());
            return R::Refused;
        }
    }
    if (hasOrders && !prompter.confirm(delete_text::orderNotPlaced()))
        return R::Cancelled;
    auto removeOrders = [&] {
        if (hasOrders)
            st.remove(kOrders, {store::Equals(kNo, invoiceNo)});
    };

    // 2.
    const auto lines = st.select(kInvLine, {store::Equals(kNo, invoiceNo)}, {{S("Line #")}});
    const bool stocked = std::any_of(lines.begin(), lines.end(), isStocked);

    // 4. Nothing in stock to deal with: the document goes.
    if (!stocked || header->text(S("Location")) == QLatin1String("E")) {
        if (!prompter.confirm(delete_text::areYouSure()))
            return R::Cancelled;
        store::Transaction tx(st);
        removeOrders();
        st.remove(kInvLine, {store::Equals(kNo, invoiceNo)});
        st.remove(kInvhead, {store::Equals(kNo, invoiceNo)});
        tx.commit();
        return R::Erased;
    }

    // 3. Stocked parts: back into stock, or written off.
    const platform::Answer answer = prompter.ask(delete_text::putStockBack());
    if (answer == platform::Answer::Cancel) {
        log({docNo + S(" - INVOICE DELETE cancelled - ") + customerName});
        return R::Cancelled;
    }
    const bool writeOff = answer == platform::Answer::No;
    if (writeOff) {
        if (!prompter.confirm(delete_text::areYouSureRecorded()))
            return R::Cancelled;
        if (!askSystemPassword || !askSystemPassword())
            return R::Refused;
    }
    // Every stock record must be free before the first change.
    store::RecordLocks stockLocks(s.sessions);
    for (const Row &line : lines) {
        const QString partId = line.text(S("Part ID"));
        if (!isStocked(line) || partId.isEmpty() || st.count(kStock, {store::Equals(S("Part ID"), partId)}) == 0)
            continue;
        if (!stockLocks.take(kStock, partId)) {
            prompter.inform(delete_text::partsBeingEdited());
            return R::Refused;
        }
    }

    QStringList entries;
    stock::StockLevels levels(st, s.clock, computerName);
    const bool review = header->integer(S("Customer ID")) != 3;
    if (!writeOff) {
        store::Transaction tx(st);
        removeOrders();
        for (const Row &line : lines) {
            if (!isStocked(line))
                continue;
            ReturnLineToStock(st, levels, review ? s.reviewStockLevel : nullptr, invoiceNo, line, entries);
            entries << docNo + S(" - INVOICE DELETED ") + customerName + S(" - Parts returned to stock");
        }
        st.update(kInvhead, Row{{S("Location"), S("Z")}}, {store::Equals(kNo, invoiceNo)});
        tx.commit();
        log(entries);
        return R::MarkedDeleted;
    }

    {
        store::Transaction tx(st);
        removeOrders();
        entries << docNo + S(" - INVOICE DELETED ") + customerName + S(" - Parts NOT returned to stock");
        for (const Row &line : lines) {
            const QString partId = line.text(S("Part ID"));
            if (!isStocked(line) || partId.isEmpty())
                continue;
            const auto rec = st.findKey(kStock, {partId});
            if (!rec)
                continue; // no stock record: nothing is allocated to write off
            const QString partNo = line.text(S("Stock #")).isEmpty() ? rec->text(S("Stock #")) : line.text(S("Stock #"));
            entries << levels
                           .writeOff(stock::WriteOffKind::DocumentDeleted, partId, line.number(S("Quantity")), docNo,
                                     partNo, stock::MoneyOf(line, S("Cost Price")))
                           .log;
        }
        st.update(kInvhead, Row{{S("Location"), S("Z")}}, {store::Equals(kNo, invoiceNo)});
        tx.commit();
    }
    log(entries);
    return R::WrittenOff;
}

} // namespace lumora::sales
