// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Services.h"
#include "base/Outcome.h"
#include "platform/Prompter.h"
#include "store/Row.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace lumora::platform {
class Clock;
}

namespace lumora::store {
class Sessions;
class Store;
}

namespace lumora::prices {

/// Messages of the price maintenance, character for character.
namespace pricetext {
inline const QString TradeBelowRetail = QStringLiteral("Sorry ! you cannot set Trade Prices lower than Retails");
inline const QString FormulaQuestion = QStringLiteral(
    "Prices of parts sourced from your MAIN AGENT only\r\nwill be set as follows\r\nRETAIL to RRP\r\nTRADE price to COST + "
    "66% of margin\r\nBASE and COST to COST\r\nAre you sure ?");
inline const QString BinQuestion = QStringLiteral(
    "This routine may take 3 or 4 minutes and\r\nmay fail if other workstations are running\r\n\r\nThe changes cannot be "
    "reversed\r\n\r\nCONTINUE ?");
inline const QString RemovalQuestion = QStringLiteral(
    "This will remove all the items in your STOCK records\r\nwhich are only there for reference.\r\nThe criteria used is "
    "that if a record has\r\nNIL stock and NO location, and it is not on a\r\nJOB, INVOICE or ORDER and has not been "
    "bought\r\nor sold in the last 2 years - it will be deleted.\r\n\r\nAre you sure you wish to continue ?");
/// "You have chosen to globally INCREASE RETAIL prices by 5%\r\nAre you absolutely sure …"
QString IncreaseQuestion(bool down, bool trade, const QString &percentAsTyped);
/// The question of the trade reset to x % below the list price (x in shortest form, "7.5").
QString TradeResetQuestion(double percentLess);
/// "Your stock records have been reduced from N parts to M parts".
QString RemovalMessage(qint64 before, qint64 after);
/// The message when the copy of the stock records could not be written.
QString BackupFailedMessage(const QString &why);
} // namespace pricetext

/// What the price maintenance works with. The caller owns every member.
struct PriceContext : Services {
    explicit PriceContext(const Services &s) : Services(s) {}
    /// Without running workstations nothing counts as running elsewhere (single-user tools).
    PriceContext(store::Store &s, platform::Prompter &p, const platform::Clock &c, store::Sessions *sessions = nullptr,
                 LogWriter log = {}, std::function<bool()> askPassword = {}, QString dataDir = {},
                 QString backupDir = {}, platform::Progress prog = platform::noProgress(),
                 std::function<void(int written)> after = {})
        : Services(s, p, c), dataDirectory(std::move(dataDir)), backupDirectory(std::move(backupDir)),
          progress(std::move(prog)), afterWrite(std::move(after))
    {
        this->sessions = sessions;
        this->log = std::move(log);
        this->askPassword = std::move(askPassword);
    }

    /// The data directory: "busy.txt" and "prices.txt" mark a running price update there.
    QString dataDirectory;
    /// Where the copies of the stock records go before the reference-only removal.
    QString backupDirectory;
    platform::Progress progress = platform::noProgress();
    /// Called inside the transaction after each record is written (tests use it to fail half-way).
    std::function<void(int written)> afterWrite;
};

/// One record's change: the fields written, with what they held before.
struct PriceEdit {
    QString partId;
    QString stockNo;
    store::Row before;
    store::Row after;
    qint64 rowId = 0; ///< the record's row number when the plan read it (0: found by its Part ID)
};

/// What a bulk change would do: the records that change, in key order.
struct PricePlan {
    std::vector<PriceEdit> edits;
    qint64 examined = 0; ///< the records looked at
};

/// Shown before a bulk change is written; false abandons it (nothing changes).
using PlanPreview = std::function<bool(const PricePlan &)>;

enum class PriceField { Retail, Trade };

/// The upper panel of the price increase utility.
struct IncreaseRequest {
    PriceField field = PriceField::Retail;
    double percent = 5;
    bool down = false;
    QString percentText; ///< as typed, for the question ("5" when empty)
};

/// The fixed-formula resets of the Manage DATA menu.
enum class ResetKind { Base, Trade5, Trade7_5, Trade10, MainFormula };
/// The percentage of a trade reset (5, 7.5 or 10); 0 for the others.
double ResetPercent(ResetKind kind);

// ---- plans: read only ----------------------------------------------------------------------

/// Every record's retail or trade price changed by the percentage, with the list and base limits.
PricePlan PlanIncrease(store::Store &store, const IncreaseRequest &request);
/// Retail and trade of the supplier's parts at cost plus r % and t % of the supplier's price.
PricePlan PlanCostPlus(store::Store &store, const QString &supplier, int retailPercent, int tradePercent);
/// A reset by its formula (`today` dates the main agent's discounted prices).
PricePlan PlanReset(store::Store &store, ResetKind kind, QDate today);
/// Bin locations without spaces (first 16 characters).
PricePlan PlanBinCleanup(store::Store &store);
/// The records left locked.
PricePlan PlanLockRemoval(store::Store &store);
/// The reference-only records: type "s1", nil stock, no bin, on no open invoice, order or job
/// template, with no sale or receipt in the movement trail. Part IDs in key order.
QStringList ReferenceOnlyParts(store::Store &store);

/// Writes a plan's changes in one transaction: all of them or, after a failure, none.
/// Returns the number of records written. Throws StoreError.
int ApplyPlan(PriceContext &ctx, const PricePlan &plan);

// ---- the flows, with their guards and questions ----------------------------------------------

/// How a bulk change went.
struct PriceRun {
    Outcome outcome;
    PricePlan plan;
    int written = 0;
};

/// The price increase utility's "Apply" (upper panel): refused while another workstation runs;
/// asks the question, shows the preview, then writes under the busy file and "prices.txt".
PriceRun IncreasePrices(PriceContext &ctx, const IncreaseRequest &request, const PlanPreview &preview,
                        bool dryRun = false);
/// The lower panel's "Apply": refused when r > 0 and r < t.
PriceRun CostPlusPricing(PriceContext &ctx, const QString &supplier, int retailPercent, int tradePercent,
                         const PlanPreview &preview, bool dryRun = false);
/// A Manage DATA reset with its guard: base (another workstation, then the password), trade
/// x % (the question), standard formula (another workstation, then the question).
PriceRun ResetPrices(PriceContext &ctx, ResetKind kind, const PlanPreview &preview, bool dryRun = false);
/// "Stock - remove spaces from the bin location" after its question.
PriceRun CleanBins(PriceContext &ctx, bool dryRun = false);
/// "Stock - remove all record locks": no question, no message.
PriceRun RemoveRecordLocks(PriceContext &ctx);

/// How the reference-only removal went.
struct RemovalRun {
    Outcome outcome;
    qint64 before = 0;
    qint64 after = 0;
    QString backupFile;  ///< the copy of the stock records written first
    QStringList removed; ///< Part IDs deleted (or that would be, on a dry run)
};

/// "Stock - remove items which are NOT stocked parts": asks, copies the stock records into a
/// standalone file (oldStock.db, oldStock_1.db, …) and checks the copy, then deletes the
/// reference-only records and their notes in one transaction and tells the counts.
RemovalRun RemoveReferenceOnly(PriceContext &ctx, bool dryRun = false);

/// The next free name for the copy of the stock records in the folder: "oldStock.db", then
/// "oldStock_1.db", "oldStock_2.db", …
QString NextStockCopyName(const QString &folder);
/// Writes the stock records into a standalone SQLite file and checks that it holds them all.
/// Returns the number of records copied; throws StoreError when the copy fails.
qint64 CopyStockRecords(store::Store &store, const QString &file);

// ---- the margin improvement report window ---------------------------------------------------

/// One choice of the "Margin Improvement Report" window.
struct MarginChoice {
    int kind;
    QString caption;
    int presetPercent; ///< 0: the percentage box is disabled
    QString phrase;
};
const std::vector<MarginChoice> &MarginChoices();
/// The percentages offered ("50%" … "10%").
QStringList MarginPercentages();
/// The caption of the report window: "Report part records where <phrase> <percentage>" (the
/// percentage as two digits without the sign; nothing for kind 2).
QString MarginReportCaption(int kind, int percent);

} // namespace lumora::prices
