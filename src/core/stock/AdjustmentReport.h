// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"
#include "print/Report.h"
#include "stock/StockContext.h"

#include <QChar>
#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace lumora::stock {

/// The two orders of the stock adjustment report: newest movement first (the trail's date
/// index), or by part number.
enum class AdjustmentOrder { Date, Part };

/// What the stock adjustment report covers and how it is headed.
struct AdjustmentReportRequest {
    AdjustmentOrder order = AdjustmentOrder::Date;
    QDate from;          ///< first day taken; invalid: from the start of the trail
    QDate to;            ///< last day taken (the whole day); invalid: to the end of the trail
    QString company;     ///< the report's title
    QString currencySymbol = QStringLiteral("$");
};

/// The menu captions of the two orders.
namespace adjustmentreport {
inline const QString InDateOrder = QStringLiteral("In Date order");
inline const QString InPartOrder = QStringLiteral("In Part Order");
inline const QString NoAdjustments = QStringLiteral("Sorry, no adjustments to report");
} // namespace adjustmentreport

/// The quantity ("A") and cost ("V") adjustments of the trail in the range, in the order, as
/// report rows: Date, Name, PartNo, Movement, Transval and Reason (empty when none was kept).
std::vector<store::Row> AdjustmentRows(store::Store &store, AdjustmentOrder order, QDate from = {}, QDate to = {});

/// The total value of adjustment rows, rounded to two places.
Money AdjustmentTotal(const std::vector<store::Row> &rows);

/// "Stock Adjustments with total value of " + currency symbol + the total in two places.
QString AdjustmentReportName(const QString &currencySymbol, Money total);

/// The stock adjustment report over the range: the company as title, the name with the total
/// value, the number of items and one line per adjustment. With no adjustment in the range the
/// user is told so and there is no report.
std::optional<print::Report> StockAdjustmentReport(StockContext &ctx, const AdjustmentReportRequest &request);

} // namespace lumora::stock
