// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice lines: an estimate turned into an invoice, served from stock or ordered.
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

// ---- converting an estimate --------------------------------------------------------------------

Outcome InvoiceLines::convertEstimate(int invoiceNo, const QString &newLocation)
{
    store::Store &st = m_services.store;
    const QString docNo = QString::number(invoiceNo);
    const bool rov = m_data.partPrefix().left(3) == S("ROV");
    std::vector<Row> parts;
    if (!rov) {
        for (const Row &r : st.select(kLine, {{S("Invoice #"), S("="), invoiceNo}}, {{S("Line #")}})) {
            const QString type = r.text(S("Type #"));
            if (!r.text(S("Part ID")).trimmed().isEmpty() && (type == LineType::Stocked || type == LineType::Text))
                parts.push_back(r);
        }
    }
    // Every stock record the lines may draw on is held before anything is written.
    store::RecordLocks locks(m_services.sessions);
    for (const Row &r : parts) {
        const QString partId = r.text(S("Part ID")).trimmed();
        if (locks.holds(kStock, partId) || !st.findKey(kStock, {partId}))
            continue;
        if (!locks.take(kStock, partId)) {
            m_services.prompter.error(lines_text::stockLockRefused());
            return Outcome::refused(lines_text::stockLockRefused());
        }
    }

    QStringList logLines{S("CONVERT ESTIMATE to INVOICE ") + docNo};
    {
        store::Transaction tx(st);
        st.update(S("Invhead"), Row{{S("Location"), newLocation}}, {{S("Invoice #"), S("="), invoiceNo}});
        for (const Row &r : parts)
            convertLine(invoiceNo, r, locks, logLines);
        tx.commit();
    }
    locks.releaseAll();
    flush(logLines);
    return Outcome::done();
}

void InvoiceLines::convertLine(int invoiceNo, const Row &line, const store::RecordLocks &locks, QStringList &logLines)
{
    store::Store &st = m_services.store;
    const QString partId = line.text(S("Part ID")).trimmed();
    const double lineNo = line.number(S("Line #"));
    const double qty = two(line.number(S("Quantity")));
    // The order is for whole units: the integer part, plus one for any fraction.
    const double whole = std::trunc(qty);
    const int n = int(whole) + (qty != whole ? 1 : 0);

    QString supplier = stock::kSupplierMain;
    QString partNo;
    if (const auto link = st.first(S("Partnos"), {{S("Part ID"), S("="), partId}})) {
        partNo = line.text(S("Stock #"));
        // A line without its own number orders under the number the part is listed by.
        if (partNo.trimmed().isEmpty())
            partNo = link->text(S("Part #"));
    }
    int reorder = 1;
    if (const auto src = st.findKey(S("Source"), {stock::kSupplierMain, partNo}); src && !src->isNull(S("Re-order Quantity")))
        reorder = std::max(1, src->integer(S("Re-order Quantity")));

    if (const auto stock = st.findKey(kStock, {partId})) {
        supplier = stock->text(S("Supplier #"));
        partNo = stock->text(S("Stock #"));
        // The record was locked before the transaction began, so this read is current.
        if (locks.holds(kStock, partId) && qty <= stock->number(S("Stock In Hand"))) {
            logLines << levels().allocateConverted(partId, qty, QString::number(invoiceNo)).log;
            // A catalogue line served from stock now holds stock like any stocked line, so that
            // issuing or deleting it gives the allocation back.
            if (line.text(S("Type #")) != LineType::Stocked)
                st.update(kLine, Row{{S("Type #"), LineType::Stocked}}, lineKey(invoiceNo, lineNo));
            stock::CalculateOrder(st, partId, [&](const QString &l) { logLines << l; });
            return;
        }
    }
    // Nothing to order for a line without a positive quantity.
    if (n <= 0)
        return;

    const auto first = st.first(S("Orders"), {{S("Part ID"), S("="), partId}}, {{S("Order #")}});
    QDate dated = m_services.clock.today();
    if (first && !first->isNull(S("Date Ordered")))
        dated = first->value(S("Date Ordered")).toDate();
    const QString description = QString(S("ORDERED ") + dated.toString(S("dd/MM/yyyy")) + S(" - ") + supplier
                                        + S(" (") + QString::number(reorder) + S(")")).left(40);
    if (first && first->integer(S("Qty to Order")) - first->integer(S("OneOff")) >= n) {
        const Where orderKey{{S("Order #"), S("="), first->value(S("Order #"))}};
        if (!first->isNull(S("Invoice #")) && first->integer(S("Invoice #")) != 0) {
            // The order already serves a document: the quantity for this one is split off.
            st.update(S("Orders"), Row{{S("Qty to Order"), first->integer(S("Qty to Order")) - n}}, orderKey);
        } else {
            st.update(S("Orders"), Row{{S("OneOff"), n}, {S("Invoice #"), invoiceNo}}, orderKey);
            st.update(kLine, Row{{S("Type #"), LineType::OneOff}, {S("Description"), description}}, lineKey(invoiceNo, lineNo));
            return;
        }
    }
    st.insert(S("Orders"), Row{{S("Part ID"), partId}, {S("Supplier #"), supplier}, {S("Part #"), partNo},
                               {S("Qty to Order"), n}, {S("OneOff"), n}, {S("Invoice #"), invoiceNo}});
    st.update(kLine, Row{{S("Type #"), LineType::OneOff}, {S("Description"), description}, {S("Stock #"), partNo}},
              lineKey(invoiceNo, lineNo));
}

} // namespace lumora::sales
