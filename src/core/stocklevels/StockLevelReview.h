// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Services.h"
#include "base/Money.h"
#include "base/Outcome.h"

#include <QString>

#include <functional>
#include <optional>

namespace lumora::platform {
class Clock;
class Prompter;
}
namespace lumora::store {
class Sessions;
class Store;
}

namespace lumora::stocklevels {

/// What the stock level management works with. The caller owns every member.
struct StockLevelContext : Services {
    explicit StockLevelContext(const Services &s) : Services(s) {}
    StockLevelContext(store::Store &s, platform::Prompter &p, const platform::Clock &c) : Services(s, p, c) {}

    /// Months of history held in the movement trail (worked out at start-up).
    int months = 0;
    /// This computer's name (the `Tuned` rows and the down-tune records).
    QString computerName;
    /// Where "DownTune.txt" is kept for the databank.
    QString netReportDirectory;
    /// The short date form of dates written into files.
    QString dateFormat = QStringLiteral("dd/MM/yyyy");
    QString currencySymbol = QStringLiteral("$");
};

/// The stock level parameters of the single `Varnwell` row.
struct Parameters {
    int warnLevel = 0;   ///< W: a change this big or bigger is only recommended
    int minWeeks = 0;    ///< weeks of sales the minimum covers (0 keeps it, 1…4)
    int orderWeeks = 0;  ///< weeks of sales the lot covers (2 or 4; others: no lot)
    int slowSL = 0;      ///< SL: yearly sales at or below which a part is a slow mover
    Money highValRL;     ///< HV: cost from which a part is of high value
    bool lowValUp = false;
    int hvSales = 0;     ///< HS: yearly sales from which a high-value increase is recommended
    Money lvCost;        ///< LC: low-value cost (`LVCost` pence turned into money)
    int lvMin = 0;       ///< LM: the minimum of a selling low-value part
    bool realTime = false; ///< `RT`: review parts as documents change their stock
};

/// The parameters as stored (all zero without a row).
Parameters ReadParameters(store::Store &store);

/// What one review starts from.
struct ReviewInput {
    int months = 0;        ///< M
    int oneOffVolume = 0;  ///< V
    int minimum = 0;       ///< a
    int lots = 0;          ///< `Buy in lots of`
    int sellQty = 0;       ///< q
    Money cost;
    double sold6Sum = 0;   ///< sum of the "C" movements of the last 183 days (sales are negative)
    double soldAllSum = 0; ///< sum of every "C" movement held
    bool locked = false;   ///< the record's `Lock`, or its record lock held elsewhere
};

/// Every figure of one review and what it came to.
struct ReviewFigures {
    bool reviewed = false;  ///< false: too little history, or no stock record
    int months = 0, volume = 0, minimum = 0, lots = 0, sellQty = 0;
    Money cost;
    int sold6 = 0;          ///< S6
    int yearly = 0;         ///< Y
    int newMinimum = 0;     ///< N as computed (before a held part keeps its minimum)
    int newLots = 0;        ///< L as computed (before a recommendation keeps the lot)
    QString category;       ///< "A"…"E" for the minimum, empty for none
    bool held = false;      ///< the minimum is kept (with or without a recommendation)
    QString lotCategory;    ///< "F" or "G" for the lot, empty for none
    bool locked = false;
    bool apply = false;     ///< the record takes `appliedMinimum` and `appliedLots`
    int appliedMinimum = 0;
    int appliedLots = 0;
};

/// R(x): to the nearest whole number, a half to the even neighbour.
int RoundEven(double x);
/// A lot steps down to a multiple of 5 (from 10 to 30) or of 10 (above 30), always below itself.
int StepLot(int lots);
/// The review's arithmetic for one part (no store). With M of 2 or less nothing is reviewed.
ReviewFigures ComputeReview(const Parameters &p, const ReviewInput &in);

/// The stock level review of one part: reads its record under its lock, writes its
/// recommendations to `ASLM`, applies a small change to `Minimum Stock` and `Buy in lots of` and
/// runs the order calculation after it. Runs inside the caller's transaction when there is one.
/// A record held elsewhere or with `Lock` set is never changed.
ReviewFigures ReviewStockLevel(StockLevelContext &ctx, const QString &partId,
                               const std::optional<Parameters> &parameters = std::nullopt);

/// The figures the review of a part would come to now, read and worked out without writing
/// anything; nullopt without a stock record.
std::optional<ReviewFigures> PreviewStockLevel(StockLevelContext &ctx, const QString &partId);

/// The review as documents change stock: only when `RT` ("Allow Real Time ASLM") is set.
void ReviewInRealTime(StockLevelContext &ctx, const QString &partId);

namespace batch_text {
QString powerfulFeature();
QString runOnServer();
QString reviewing();
} // namespace batch_text

/// What a batch run came to.
struct BatchSummary {
    int records = 0;        ///< stock records when the run started
    int reviewed = 0;       ///< parts reviewed (finished)
    int changed = 0;        ///< records whose minimum was changed
    int recommendations = 0;
    bool cancelled = false;
    /// The closing summary shown to the user.
    QString text() const;
};

/// Called with the number of records left; false cancels the run (the finished parts stay).
using BatchProgress = std::function<bool(int remaining)>;

/// The batch run: asks its two questions, empties `ASLM` and reviews every stock record in
/// `Part ID` order, committing in chunks. nullopt when a question was answered No.
std::optional<BatchSummary> RunBatch(StockLevelContext &ctx, const BatchProgress &progress = {},
                                     int chunkSize = 1000);

} // namespace lumora::stocklevels
