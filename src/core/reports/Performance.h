// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"
#include "print/Report.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace lumora::store {
class Store;
}

namespace lumora::reports {

/// One month of the performance figures with the values the graphs derive from it.
struct PerformanceMonth {
    int period = 0; ///< (year - 2000) * 100 + month
    int axisX = 0;
    std::array<Money, 5> sales{}; ///< by customer terms "t0" ... "t4"
    std::array<Money, 5> cost{};
    qint64 main = 0, varn = 0, bd = 0, prem = 0, bm = 0, others = 0; ///< purchases, whole units

    /// Retail, trade, base and web sales; internal transfers ("t3") are left out.
    Money totalSales() const;
    /// totalSales less the cost of the same four terms.
    Money totalProfit() const;
    /// The gross margin of one terms digit in per cent, rounded to two places; no value when
    /// that month's sales of those terms are not above 0.
    std::optional<double> margin(int terms) const;
};

/// Fills an empty Performance table from the sales history: one row per month, contiguous from
/// January three years before the newest invoice up to the newest invoice's month (a month
/// without invoices is a row of zeros). Does nothing when the table has a row or there is no
/// history line. Returns the number of rows written; all of them or none are kept.
int PopulatePerformance(store::Store &store);

/// The rows of Performance, oldest month first.
std::vector<PerformanceMonth> ReadPerformance(store::Store &store);

/// The graph titles, in their order on the page.
namespace graphs {
inline const QString SalesAndProfit = QStringLiteral("Total Monthly Sales and Gross Profit ");
inline const QString SalesByType = QStringLiteral("SALES BY TYPE as % of TOTAL SALES");
inline const QString MarginByType = QStringLiteral("GROSS PROFIT MARGIN each SALES TYPE");
inline const QString PurchasesBySupplier = QStringLiteral("PURCHASES by SUPPLIER as % of TOTAL");
} // namespace graphs

/// The four charts of the graphical report, drawn from the months.
std::vector<print::ChartData> PerformanceCharts(const std::vector<PerformanceMonth> &months);

/// "TGraphs": one A4 page with the company and today's date, the two heading lines and the four
/// charts; produced even when there are no months.
print::Report GraphsReport(const std::vector<PerformanceMonth> &months, const QString &company);

} // namespace lumora::reports
