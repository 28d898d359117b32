// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"

#include <QDate>
#include <QStringList>

#include <optional>

namespace lumora::store {
class Store;
}

namespace lumora::sales {

/// The "Date ranges" of the cash sales analysis, in the order offered.
enum class CashSalesRange { ThisMonthToDate, LastMonth, Last3Months, Last12Months };
QStringList CashSalesRangeNames();

struct DateRange {
    QDate from;
    QDate to;
};
/// The dates a range option sets, for today.
DateRange CashSalesRangeDates(CashSalesRange range, QDate today);

struct CashSalesResult {
    int invoices = 0;
    Money total;                  ///< goods + VAT of every cash invoice in the range
    std::optional<Money> perWeek; ///< total ÷ ((To − From) ÷ 7); empty when To is not after From
};
/// "Calculate": the cash ("p1") invoices issued between the dates inclusive. Every invoice
/// counts, also two identical sales on one day.
CashSalesResult CalculateCashSales(store::Store &store, QDate from, QDate to);

} // namespace lumora::sales
