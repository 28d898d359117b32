// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "customers/CustomerContext.h"
#include "customers/CustomerLists.h"
#include "print/Report.h"

#include <optional>
#include <vector>

namespace lumora::customers {

/// The address label sheets: 2 across with a 3 mm gap (14 a page) or 3 across with a 1 mm gap
/// (21 a page), seven rows of 38.1 mm labels on A4.
enum class LabelStyle { TwoAcross, ThreeAcross };

namespace labeltext {
inline const QString NoStyle = QStringLiteral("You have not selected which lables to use !");
inline const QString ReportName = QStringLiteral("Customer address labels");
} // namespace labeltext

/// Height of one label.
inline constexpr double LabelHeightMm = 38.1;

/// The label report: one label per customer, in the rows' order, holding the name and below it
/// the invoice address, growing with its lines.
/// The top-100 list as a two-column report: title the company, the list's report name, columns
/// "Customer Name" and "Spend (excl VAT)".
print::Report TopCustomersReport(const std::vector<SpendRow> &rows, int months, const QString &company);

print::Report CustomerLabelReport(const std::vector<CustomerListRow> &rows, LabelStyle style);

/// The label report for a chosen style; without one the user is told to choose and there is no
/// report (the caller then offers the styles).
std::optional<print::Report> CustomerLabels(CustomerContext &ctx, const std::vector<CustomerListRow> &rows,
                                            std::optional<LabelStyle> style);

} // namespace lumora::customers
