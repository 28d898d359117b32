// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"
#include "print/Report.h"
#include "store/Row.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace lumora::store {
class Store;
}

namespace lumora::reports {

/// The stock review lists: each finds the stock records that need a look.
enum class ReviewKind {
    NoLocation,
    RetailvRRPs,
    BasevCost,
    MissingRRPs,
    LockedParts,
    RedundantLocations,
    StockbyLocation,
    DeadStock,
    PotentialIncrease,
    HighValue, ///< the high value stock holdings (printed straight away, no work list)
};

/// What a review list is asked for.
struct ReviewRequest {
    ReviewKind kind = ReviewKind::NoLocation;
    bool stockedOnly = false;  ///< NoLocation
    QString fromBin, toBin;    ///< StockbyLocation
    bool hideQuantity = false; ///< StockbyLocation
    bool includeNil = false;   ///< StockbyLocation
    int months = 0;            ///< DeadStock: 0 never sold
    int limit = 0;             ///< DeadStock: unit cost above; HighValue: holding value above (whole units)
    int mode = 0;              ///< PotentialIncrease 0-4
    double percent = 0;        ///< PotentialIncrease
    QString callerCaption;     ///< StockbyLocation and PotentialIncrease: the caller's caption
    QDate today;               ///< DeadStock
    QString currencySymbol = QStringLiteral("$");
};

/// A grid column after part number and description: the field and its title.
struct ReviewColumn {
    QString field;
    QString title;
};

/// A work list: the rows the report found, in the order shown, and how the window shows them.
struct ReviewList {
    ReviewKind kind = ReviewKind::NoLocation;
    QString keyField; ///< the name of the list: Location, Greater, Missing, Stock, Redundant, DeadStock, Margin, Trade
    QString caption;  ///< the window's caption and the printed report's name
    int mode = 0;
    std::vector<store::Row> rows;
    std::vector<ReviewColumn> columns; ///< grid columns 3 onwards
    bool indexShown = false;
    bool alternateOrder = false; ///< the Index button's second order is in use

    /// "n Items"
    QString countText() const;
};

/// The menu caption of a dead stock list.
QString DeadStockCaption(int months, int limit, const QString &currencySymbol);

/// Runs a review: reads the stock and returns the matching rows in the list's order.
ReviewList RunReview(store::Store &store, const ReviewRequest &request);

/// Index: DeadStock switches between Value (largest first) and part number, LockedParts between
/// part number and minimum stock. Other lists keep their order.
void ToggleReviewOrder(ReviewList &list);

/// Edit record: takes the row off the list and returns its Part ID (nothing for a bad row).
std::optional<QString> TakeReviewRow(ReviewList &list, int row);

/// The stock record field to focus for a list: the stock window's focus code.
int ReviewFocusCode(const QString &keyField);

/// The printed list of the "Report" button (and of the high value holdings).
print::Report ReviewReport(const ReviewList &list, const QString &company, const QString &currencySymbol);

/// The RRP and the main agent trade price of a part number, from the main agent's list.
struct MainAgentPrice {
    Money rrp;
    Money trade;
};

} // namespace lumora::reports

namespace lumora::reports {

/// The margin improvement window's choices: (kind, the choice's text, the preset percentage
/// or 0 when the kind takes none, the caption phrase).
struct MarginChoice {
    int kind;
    QString text;
    int preset;
    QString phrase;
};
/// The five margin reports in their order.
const std::vector<MarginChoice> &MarginChoices();
/// The percentages the window offers, largest first.
inline const QList<int> MarginPercentages{50, 40, 30, 20, 10};
/// The review window's caption of a margin report: "Report part records where" + the phrase +
/// the percentage as two digits (none for kind 2).
QString MarginReportCaption(int kind, int percent);

} // namespace lumora::reports
