// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"
#include "print/Report.h"
#include "stocklevels/StockLevelReview.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace lumora::stocklevels {

/// One recommendation category (`ASLM.Type`) as the review menu and window show it.
struct Category {
    QString letter;      ///< "A"…"G"
    QString menuItem;    ///< "1. Minimum increase recommended - LOW value"…
    QString caption;     ///< the review window's caption
    QString explanation; ///< the printed explanation
    /// A–E concern the minimum, F and G the re-order quantity.
    bool concernsMinimum() const { return letter < QLatin1String("F"); }
};

/// The seven categories in menu order (A, E, B, C, D, F, G).
const std::vector<Category> &Categories();
/// The category of a letter (case-insensitive); nullptr for another letter.
const Category *CategoryOf(const QString &letter);

/// One `ASLM` row.
struct Recommendation {
    QString partNo;
    QString type;
    QString description;
    Money cost;
    int oldValue = 0;    ///< `OldMin`
    int newValue = 0;    ///< `NewMin`
    int sixMonths = 0;   ///< `6month`
    int twelveMonths = 0;///< `12month`
    QDateTime date;
};

/// The category's rows: by part number, category F by cost (the "Costs" index).
std::vector<Recommendation> RecommendationsOf(store::Store &store, const QString &letter);

/// The value of a category's parts at cost now and with the recommendations applied.
struct CategoryValues {
    Money current;
    Money proposed;
    Money difference; ///< always positive
};
CategoryValues ValuesOf(const std::vector<Recommendation> &rows);

namespace review_text {
QString recordLocked();
QString notAllChanged();
QString itemsLabel(int count);
QString recommendedMinimum(int value);
QString recommendedBuyIn(int value);
QString reportTitle();
} // namespace review_text

/// What applying one recommendation came to.
enum class ApplyResult { Applied, Locked, NotFound };

/// "Apply change": the part is found through `Partnos` by the row's part number; a locked record
/// says so and keeps the row; otherwise the record takes the new value, the order calculation
/// runs and the row goes.
ApplyResult ApplyRecommendation(StockLevelContext &ctx, const QString &letter, const QString &partNo);

/// "Apply ALL recommended changes": every row of the category whose stock record (by `Stock #`)
/// exists and is not locked is applied and removed; returns how many rows are left (and says so
/// when there are some).
int ApplyAllRecommendations(StockLevelContext &ctx, const QString &letter);

/// "Delete recomendation".
void DeleteRecommendation(store::Store &store, const QString &letter, const QString &partNo);

/// The Part ID of a recommendation's part (through `Partnos`); empty when there is none.
QString PartIdOfRecommendation(store::Store &store, const QString &partNo);

/// The printed review of a category.
print::Report RecommendationReport(const Category &category, const std::vector<Recommendation> &rows);

} // namespace lumora::stocklevels
