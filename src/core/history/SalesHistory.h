// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"
#include "history/HistoryContext.h"
#include "print/Report.h"

#include <QDate>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace lumora::history {

namespace salestext {
inline const QString Caption = QStringLiteral("Sales of - ");
inline const QString Linked = QStringLiteral("(including all linked numbers)");
inline const QString OptionsCaption = QStringLiteral("Select report options . . .");
inline const QString ReportOn = QStringLiteral("Report on");
inline const QString HistoricInvoices = QStringLiteral("Historic Invoices");
inline const QString OpenInvoices = QStringLiteral("Open Invoices");
inline const QString StartDate = QStringLiteral("Report start date");
inline const QString EndDate = QStringLiteral("Report end date");
inline const QString DatesNotApplicable = QStringLiteral("Dates not applicable");
inline const QString Include = QStringLiteral("Include in report");
inline const QString StockedOnly = QStringLiteral("Parts - Stocked Only");
inline const QString NonStocked = QStringLiteral("Parts - Non Stocked");
inline const QString AllParts = QStringLiteral("Parts - All");
inline const QString PartsAndLabour = QStringLiteral("Parts + Labour");
inline const QString Top100 = QStringLiteral("Top 100 sellers only");
inline const QString Top100FromHistory = QStringLiteral("Top 100 report can only be based on your History");
inline const QString HistoricTitle = QStringLiteral("Parts sold on Historic Invoices");
inline const QString OpenTitle = QStringLiteral("Parts allocated to Open Invoices");
inline const QString Top100Title = QStringLiteral("Top 100 sellers");
inline const QString CurrentPrices = QStringLiteral("(based on current prices)");
inline const QString RetailPrices = QStringLiteral("(based on Retail Prices)");
} // namespace salestext

/// The sales-history window closes itself this long after it opened.
inline constexpr int kSalesHistoryCloseMs = 120 * 1000;

/// One figure of the sales-history window.
struct SalesPeriod {
    QString label;   ///< "last month", "last 3 months", …
    int quantity = 0;
    bool visible = true;
};

/// The four figures of a part: quantity sold in the last 30, 91, 183 and 365 days, from the
/// movement log (so every number linked to the part counts). With `movementMonths` of history
/// from 1 to 12 the longest periods are relabelled or hidden; 0 or more than 12 shows all four.
std::array<SalesPeriod, 4> PartSalesHistory(store::Store &store, const QString &partId, QDate today,
                                            int movementMonths);
/// The labels and visibility alone, by months of movement history.
std::array<SalesPeriod, 4> SalesPeriodLabels(int movementMonths);

/// What the parts-sold report covers.
enum class PartsSoldSource { History, OpenInvoices };
enum class PartsSoldInclude { StockedOnly, NonStocked, AllParts, PartsAndLabour, Top100 };

struct PartsSoldOptions {
    PartsSoldSource source = PartsSoldSource::History;
    QDate start;
    QDate end;
    PartsSoldInclude include = PartsSoldInclude::StockedOnly;
};

/// The line types an "Include in report" choice takes.
QStringList PartsSoldLineTypes(PartsSoldInclude include);

/// One line of the parts-sold report.
struct PartsSoldLine {
    QString partNo;
    QString description;
    double quantity = 0;
    Money revenue;
    Money cost;
};

/// The report's lines: grouped and ordered as the report prints them. The top 100 ignores the
/// source (it is always from history).
std::vector<PartsSoldLine> PartsSoldLines(store::Store &store, const PartsSoldOptions &options);

/// Builds the parts-sold report. Top 100 with "Open Invoices" first tells the user it can only
/// come from history. After printing the log gets "SECURITY - Report printed - " + the title.
print::Report PartsSoldReport(HistoryContext &ctx, PartsSoldOptions options);

} // namespace lumora::history
