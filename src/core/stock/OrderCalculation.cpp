// SPDX-License-Identifier: GPL-3.0-or-later
#include "stock/OrderCalculation.h"

#include "store/Store.h"

#include <QStringList>

#include <cmath>

namespace lumora::stock {

using store::Row;
using store::Store;

namespace {
const QString kOrders = QStringLiteral("Orders");
const QString kQty = QStringLiteral("Qty to Order");
const QString kOrderNo = QStringLiteral("Order #");
const QString kDateOrdered = QStringLiteral("Date Ordered");
} // namespace

// Every read and write happens under one transaction, and the log callback runs only after it
// commits.
OrderCalculation CalculateOrder(Store &store, const QString &partId, const std::function<void(const QString &)> &log)
{
    OrderCalculation r;
    QStringList lines;
    store::Transaction tx(store);

    const auto stock = store.findKey(QStringLiteral("Stock"), {partId});
    // With no Stock record the empty transaction is committed and the result keeps its default
    // Action::NoRecord.
    if (!stock) {
        tx.commit();
        return r;
    }
    const int lot = stock->integer(QStringLiteral("Buy in lots of"));
    const double inHand = stock->number(QStringLiteral("Stock In Hand"));
    const int minimum = stock->integer(QStringLiteral("Minimum Stock"));
    r.partNo = stock->text(QStringLiteral("Stock #"));
    r.supplier = stock->text(QStringLiteral("Supplier #"));

    // The supplier is used only when it has a price row for the number.
    std::optional<Row> source;
    if (!r.supplier.isEmpty())
        source = store.findKey(QStringLiteral("Source"), {r.supplier, r.partNo});
    // A supplier that is blank, or has no Source row for this Stock #, is replaced by "NONE", and
    // that name is written to the order lines.
    if (!source)
        r.supplier = QStringLiteral("NONE");
    r.unitOfIssue = 1;
    // The supplier's Re-order Quantity is the unit of issue only when it is at least 1; otherwise
    // the unit stays 1.
    if (source && source->integer(QStringLiteral("Re-order Quantity")) >= 1)
        r.unitOfIssue = source->integer(QStringLiteral("Re-order Quantity"));

    // Rounded the way the stock quantities always were: halves to the even neighbour.
    int need = int(std::nearbyint(double(minimum) - inHand));

    // The part's stock lines (no invoice), oldest first.
    const auto stockLines = store.rows(
        QStringLiteral("SELECT * FROM %1 WHERE %2 = ? AND (%3 IS NULL OR %3 = 0) ORDER BY %4")
            .arg(store.t(kOrders), store.f(kOrders, QStringLiteral("Part ID")),
                 store.f(kOrders, QStringLiteral("Invoice #")), store.f(kOrders, kOrderNo)),
        {partId}, kOrders);

    // Here need is minimum minus in hand, rounded halves to even.
    if (need > 0) {
        // This catches rounding downwards. With minimum 5 and 2.5 in hand, nearbyint(2.5) is 2,
        // and 5 > 4.5, so need becomes the full minimum of 5.
        if (double(minimum) > inHand + need)
            need = minimum;
        // The lot size is a floor: a need of 3 with lots of 10 becomes 10.
        if (need < lot)
            need = lot;
        // Except for the "MAIN" supplier, the need is rounded up to a whole number of units: 10
        // with a unit of 4 gives (2 + 1) × 4 = 12.
        if (r.supplier != QLatin1String("MAIN") && r.unitOfIssue > 1 && need % r.unitOfIssue != 0)
            need = (need / r.unitOfIssue + 1) * r.unitOfIssue;
        // Lines already placed (Date Ordered set) are subtracted. A result of 0 or less means the
        // need is covered.
        for (const Row &line : stockLines)
            if (!line.isNull(kDateOrdered))
                need -= line.integer(kQty);
        r.need = need;
        if (need > 0) {
            bool first = true;
            // The first unplaced line takes the whole need, along with the current Part # and
            // supplier. Any further unplaced lines are set to a quantity of 0 and are not deleted.
            for (const Row &line : stockLines) {
                if (!line.isNull(kDateOrdered))
                    continue;
                const store::Where key{{kOrderNo, QStringLiteral("="), line.value(kOrderNo)}};
                if (first) {
                    store.update(kOrders,
                                 Row{{kQty, need}, {QStringLiteral("Part #"), r.partNo},
                                     {QStringLiteral("Supplier #"), r.supplier}},
                                 key);
                    first = false;
                    r.action = OrderCalculation::Action::Updated;
                } else {
                    store.update(kOrders, Row{{kQty, 0}}, key);
                }
            }
            // If no unplaced line existed, a new one is inserted carrying the need.
            if (first) {
                store.insert(kOrders, Row{{QStringLiteral("Supplier #"), r.supplier},
                                          {QStringLiteral("Part #"), r.partNo},
                                          {QStringLiteral("Part ID"), partId},
                                          {kQty, need}});
                r.action = OrderCalculation::Action::Appended;
            }
        } else {
            // Placed lines cover the need; unplaced lines keep what they hold.
            r.action = OrderCalculation::Action::Nothing;
        }
    } else {
        // When nothing is needed, only unplaced lines are removed, and placed lines stay. The
        // action is Deleted even when no line was removed.
        r.need = need;
        r.action = OrderCalculation::Action::Deleted;
        for (const Row &line : stockLines) {
            if (!line.isNull(kDateOrdered))
                continue;
            store.remove(kOrders, {{kOrderNo, QStringLiteral("="), line.value(kOrderNo)}});
            lines << QStringLiteral("CALC ORDER deleted ") + r.partNo + QStringLiteral(" from orders");
            ++r.linesDeleted;
        }
    }
    tx.commit();
    // The log lines are collected during the transaction and sent only after it has committed.
    if (log)
        for (const QString &l : lines)
            log(l);
    return r;
}

} // namespace lumora::stock
