// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice lines: a part not in stock becomes a one-off order line.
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

InvoiceLines::OneOffPlan InvoiceLines::planOneOff(const PickedPart &pick)
{
    store::Store &st = m_services.store;
    OneOffPlan plan;
    // The reorder quantity defaults to 1. Only a supplier other than the main agent can raise it,
    // from its Source record's Re-order Quantity when that field is set.
    int reorder = 1;
    if (pick.supplier == stock::kSupplierMain) {
        // For the main agent, a part without a stock record keeps the picked price (addLine then
        // writes its Unit Price).
        plan.fixedPrice = !st.findKey(kStock, {pick.partId});
    } else if (const auto src = st.findKey(S("Source"), {pick.supplier, pick.partNo})) {
        if (!src->isNull(S("Re-order Quantity")))
            reorder = src->integer(S("Re-order Quantity"));
    }
    const double qty = two(pick.quantity);
    // The order is for at least the reorder quantity: quantity 2.5 with reorder 5 orders 5, and
    // quantity 7 orders 7. The one-off count is the quantity rounded half away from zero, so 2.5
    // gives 3.
    plan.orderQty = std::max(qty, double(reorder));
    plan.oneOff = WholeLineNumber(qty);
    const auto rows = st.select(S("Orders"), {{S("Part ID"), S("="), pick.partId}}, {{S("Order #")}});
    // Orders for the part come in Order # order. The first one that is unassigned and fits
    // decides, and later orders are not looked at.
    for (const Row &o : rows) {
        // An Invoice # of 0 counts as unassigned, the same as a null one.
        if (!o.isNull(S("Invoice #")) && o.integer(S("Invoice #")) != 0)
            continue;
        // An order not yet placed is taken without asking. It is marked for raising when its Qty
        // to Order is below the order quantity.
        if (o.isNull(S("Date Ordered"))) {
            plan.useOrder = o.value(S("Order #"));
            plan.raiseTo = o.number(S("Qty to Order")) < plan.orderQty;
            return plan;
        }
        // A placed order too small for the order quantity is passed over.
        if (o.number(S("Qty to Order")) < plan.orderQty)
            continue;
        auto supplierName = [&](const QString &code) {
            const auto sup = st.findKey(S("Supplier"), {code});
            // Falls back to the code itself when no Supplier record matches.
            return sup ? sup->text(S("Name")) : code;
        };
        const auto a = m_services.prompter.ask(lines_text::oneOffExistingOrder(
            supplierName(o.text(S("Supplier #"))), o.value(S("Date Ordered")).toDate(), o.value(S("Due")).toDate(),
            supplierName(pick.supplier)));
        // Cancel abandons the line and Yes assigns this placed order. Any other answer leaves
        // useOrder invalid, so a new order is raised.
        if (a == platform::Answer::Cancel)
            plan.abandoned = true;
        else if (a == platform::Answer::Yes)
            plan.useOrder = o.value(S("Order #"));
        return plan;
    }
    return plan;
}

// Called inside addLine's transaction, so the order change commits together with the line.
void InvoiceLines::applyOneOff(int invoiceNo, const PickedPart &pick, const OneOffPlan &plan)
{
    store::Store &st = m_services.store;
    if (plan.useOrder.isValid()) {
        Row change{{S("OneOff"), plan.oneOff}, {S("Invoice #"), invoiceNo}};
        // Qty to Order is raised to the order quantity rounded to a whole number.
        if (plan.raiseTo)
            change.set(S("Qty to Order"), WholeLineNumber(plan.orderQty));
        st.update(S("Orders"), change, {{S("Order #"), S("="), plan.useOrder}});
        return;
    }
    st.insert(S("Orders"), Row{{S("Part ID"), pick.partId}, {S("Supplier #"), pick.supplier},
                               {S("Part #"), pick.partNo}, {S("Qty to Order"), WholeLineNumber(plan.orderQty)},
                               {S("OneOff"), plan.oneOff}, {S("Invoice #"), invoiceNo}});
}

} // namespace lumora::sales
