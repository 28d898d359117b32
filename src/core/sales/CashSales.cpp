// SPDX-License-Identifier: GPL-3.0-or-later
#include "sales/CashSales.h"

#include "base/Codes.h"
#include "store/Store.h"

namespace lumora::sales {

namespace {
using S = QString;
}

QStringList CashSalesRangeNames()
{
    return {S("This month to date"), S("Last month"), S("Last 3 months"), S("Last 12 months")};
}

// Every range except this month to date ends on the last day of the previous month and starts on
// the first day of a month. Last3Months therefore covers the three whole months before the current
// one.
DateRange CashSalesRangeDates(CashSalesRange range, QDate today)
{
    const QDate firstOfMonth(today.year(), today.month(), 1);
    const QDate endOfLastMonth = firstOfMonth.addDays(-1);
    switch (range) {
    case CashSalesRange::ThisMonthToDate: return {firstOfMonth, today};
    case CashSalesRange::LastMonth: return {firstOfMonth.addMonths(-1), endOfLastMonth};
    case CashSalesRange::Last3Months: return {firstOfMonth.addMonths(-3), endOfLastMonth};
    case CashSalesRange::Last12Months: return {firstOfMonth.addYears(-1), endOfLastMonth};
    }
    // Reached only for a value outside the enum; it gives a one-day range.
    return {today, today};
}

// Both date bounds are inclusive. The weekly rate uses the day count between the dates: 28 days
// make 4 weeks, so 1000.00 gives 250.00. When from equals to, days is 0 and perWeek stays empty.
CashSalesResult CalculateCashSales(store::Store &store, QDate from, QDate to)
{
    CashSalesResult r;
    const auto rows = store.select(S("Histhead"), {{S("Payment Code"), S("="), Payment::Cash},
                                                   {S("Invoice Date"), S(">="), from},
                                                   {S("Invoice Date"), S("<="), to}});
    for (const auto &row : rows) {
        r.total += row.value(S("Invoice Goods Total")).value<Money>() + row.value(S("Invoice Vat Total")).value<Money>();
        ++r.invoices;
    }
    const qint64 days = from.daysTo(to);
    if (days > 0)
        r.perWeek = Money::fromDouble(r.total.toDouble() / (double(days) / 7.0)).rounded(2);
    return r;
}

} // namespace lumora::sales
