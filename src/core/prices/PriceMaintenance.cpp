// SPDX-License-Identifier: GPL-3.0-or-later
#include "prices/PriceMaintenance.h"

#include "app/Helpers.h"
#include "app/Startup.h"
#include "app/Workstations.h"
#include "platform/Clock.h"
#include "prices/PriceRules.h"
#include "stock/PartRules.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

namespace lumora::prices {

namespace {

#define S QStringLiteral

const QString kStock = S("Stock");
const QString kPartId = S("Part ID");
const QString kStockNo = S("Stock #");
const QString kSupplier = S("Supplier #");
const QString kRetail = S("Retail Price");
const QString kTrade = S("Trade Price");
const QString kCost = S("Cost Price");
const QString kBase = S("BasePrice");
const QString kList = S("ListPrice");
const QString kBin = S("Bin");
const QString kLock = S("Lock");

using store::Row;
using stock::MoneyOf;
using stock::OptionalMoney;

/// Every stock record, in key order, with the fields the walks need.
std::vector<Row> stockRecords(store::Store &store, const store::Where &where = {})
{
    return store.select(kStock, where, {{kPartId, false}});
}

/// The main agent's Source rows by part number.
QHash<QString, Row> mainAgentRows(store::Store &store)
{
    QHash<QString, Row> out;
    for (Row &r : store.select(S("Source"), {store::Equals(kSupplier, stock::kSupplierMain)}))
        out.insert(r.text(S("Part #")), std::move(r));
    return out;
}

std::optional<Money> listPriceIn(const QHash<QString, Row> &main, const QString &stockNo)
{
    const auto it = main.constFind(stockNo);
    if (it == main.constEnd())
        return std::nullopt;
    const Money price = MoneyOf(*it, S("Price"));
    return price > Money() ? std::optional<Money>(price) : std::nullopt;
}

QVariant money(Money m)
{
    return QVariant::fromValue(m);
}

/// Adds the record's edit when any field differs from what it holds.
void addEdit(PricePlan &plan, const Row &record, const Row &after)
{
    Row before;
    Row changed;
    for (int i = 0; i < after.size(); ++i) {
        const QString &name = after.nameAt(i);
        const QVariant &now = record.value(name);
        const QVariant &next = after.valueAt(i);
        bool same;
        if (next.metaType() == QMetaType::fromType<Money>())
            same = !record.isNull(name) && stock::ToMoney(now) == next.value<Money>();
        else
            same = !record.isNull(name) == !(next.isNull() || !next.isValid()) && now == next;
        if (!same) {
            before.set(name, now);
            changed.set(name, next);
        }
    }
    if (changed.size() == 0)
        return;
    plan.edits.push_back({record.text(kPartId), record.text(kStockNo), before, changed});
}

/// "busy.txt" and "prices.txt" while a price update writes; both go however it ends.
class PriceUpdateMarkers {
public:
    explicit PriceUpdateMarkers(const QString &dataDirectory) : m_busy(dataDirectory)
    {
        if (dataDirectory.isEmpty())
            return;
        m_busy.create();
        m_prices = QDir(dataDirectory).filePath(S("prices.txt"));
        QFile f(m_prices);
        if (!f.exists() && f.open(QIODevice::WriteOnly))
            m_own = true;
    }
    ~PriceUpdateMarkers()
    {
        if (m_own)
            QFile::remove(m_prices);
    }
    PriceUpdateMarkers(const PriceUpdateMarkers &) = delete;
    PriceUpdateMarkers &operator=(const PriceUpdateMarkers &) = delete;

private:
    BusyFile m_busy;
    QString m_prices;
    bool m_own = false;
};

bool anotherRunning(PriceContext &ctx)
{
    return ctx.sessions && IsAnotherWorkstationRunning(*ctx.sessions, ctx.prompter);
}

/// Preview, then write under the markers (nothing on a dry run).
PriceRun finish(PriceContext &ctx, PricePlan plan, const PlanPreview &preview, bool dryRun, bool markers)
{
    PriceRun run;
    run.plan = std::move(plan);
    if (dryRun)
        return run;
    if (preview && !preview(run.plan)) {
        run.outcome = Outcome::cancelled();
        return run;
    }
    std::optional<PriceUpdateMarkers> held;
    if (markers)
        held.emplace(ctx.dataDirectory);
    run.written = ApplyPlan(ctx, run.plan);
    return run;
}

QString shortest(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

// ---- messages --------------------------------------------------------------------------------

QString pricetext::IncreaseQuestion(bool down, bool trade, const QString &percentAsTyped)
{
    return S("You have chosen to globally ") + (down ? S("DECREASE") : S("INCREASE")) + S(" ")
           + (trade ? S("TRADE") : S("RETAIL")) + S(" prices by ") + percentAsTyped + S("%\r\n")
           + S("Are you absolutely sure this is what you want to do ?");
}

QString pricetext::TradeResetQuestion(double percentLess)
{
    const QString x = shortest(percentLess);
    return S("Please ensure all other workstations are CLOSED.\r\n\r\nThis procedure will set RETAIL to RRP "
             "and\r\nTRADE to RETAIL less ")
           + x + S("% ONLY where\r\n") + S("the part the part is sourced from MAIN AGENT and\r\n")
           + S("the discount available to you is greater than ") + x + S("%\r\n") + S("Are you sure ?");
}

QString pricetext::RemovalMessage(qint64 before, qint64 after)
{
    return S("Your stock records have been reduced from ") + QString::number(before) + S(" parts to ")
           + QString::number(after) + S(" parts");
}

QString pricetext::BackupFailedMessage(const QString &why)
{
    return S("The stock records could not be copied before the removal, so nothing was removed.\r\n") + why;
}

double ResetPercent(ResetKind kind)
{
    switch (kind) {
    case ResetKind::Trade5:
        return 5;
    case ResetKind::Trade7_5:
        return 7.5;
    case ResetKind::Trade10:
        return 10;
    default:
        return 0;
    }
}

// ---- plans -------------------------------------------------------------------------------------

PricePlan PlanIncrease(store::Store &store, const IncreaseRequest &request)
{
    PricePlan plan;
    const double factor = ChangeFactor(request.percent, request.down);
    const QHash<QString, Row> main = request.field == PriceField::Retail ? mainAgentRows(store) : QHash<QString, Row>();
    for (const Row &r : stockRecords(store)) {
        ++plan.examined;
        if (request.field == PriceField::Retail) {
            // A blank price stays blank: it is not a price of nothing.
            if (r.isNull(kRetail))
                continue;
            const Money next = ChangedRetail(MoneyOf(r, kRetail), MoneyOf(r, kTrade), listPriceIn(main, r.text(kStockNo)),
                                             factor);
            addEdit(plan, r, Row{{kRetail, money(next)}});
        } else {
            if (r.isNull(kTrade))
                continue;
            const Money next = ChangedTrade(MoneyOf(r, kTrade), OptionalMoney(r, kRetail), MoneyOf(r, kBase), factor);
            addEdit(plan, r, Row{{kTrade, money(next)}});
        }
    }
    return plan;
}

PricePlan PlanCostPlus(store::Store &store, const QString &supplier, int retailPercent, int tradePercent)
{
    PricePlan plan;
    const QString code = supplier.left(6);
    QHash<QString, Row> prices;
    for (Row &r : store.select(S("Source"), {store::Equals(kSupplier, code)}))
        prices.insert(r.text(S("Part #")), std::move(r));
    const QHash<QString, Row> main = mainAgentRows(store);
    for (const Row &r : stockRecords(store, {store::Equals(kSupplier, code)})) {
        ++plan.examined;
        const auto source = prices.constFind(r.text(kStockNo));
        if (source == prices.constEnd())
            continue;
        const CostPlusPrices next = CostPlus(MoneyOf(*source, S("Price")), listPriceIn(main, r.text(kStockNo)),
                                             retailPercent, tradePercent, MoneyOf(r, kRetail), MoneyOf(r, kTrade));
        addEdit(plan, r, Row{{kRetail, money(next.retail)}, {kTrade, money(next.trade)}});
    }
    return plan;
}

PricePlan PlanReset(store::Store &store, ResetKind kind, QDate today)
{
    PricePlan plan;
    if (kind == ResetKind::Base) {
        for (const Row &r : stockRecords(store)) {
            ++plan.examined;
            if (r.value(kLock).toBool() || MoneyOf(r, kCost) <= Money())
                continue;
            addEdit(plan, r, Row{{kBase, money(MoneyOf(r, kCost))}});
        }
        return plan;
    }
    const QHash<QString, Row> main = mainAgentRows(store);
    QHash<QString, std::optional<double>> percents;
    const auto percentOf = [&](const QString &code) {
        if (!percents.contains(code))
            percents.insert(code, stock::DiscountPercent(store, code));
        return percents.value(code);
    };
    for (const Row &r : stockRecords(store, {store::Equals(kSupplier, stock::kSupplierMain)})) {
        ++plan.examined;
        const auto source = main.constFind(r.text(kStockNo));
        if (kind == ResetKind::MainFormula) {
            if (source == main.constEnd())
                continue;
            const std::optional<double> percent = percentOf(source->text(S("Discount #")));
            const StandardFormulaPrices p =
                StandardFormula(MoneyOf(*source, S("Price")), stock::DiscPrice(*source, percent, today));
            addEdit(plan, r,
                    Row{{kTrade, money(p.trade)}, {kRetail, money(p.retail)}, {kCost, money(p.cost)}, {kBase, money(p.cost)}});
            continue;
        }
        // A part without a list price keeps its prices: a retail of nothing is no RRP.
        const Money list = MoneyOf(r, kList);
        if (list <= Money())
            continue;
        const double x = ResetPercent(kind);
        Row after{{kRetail, money(Money::fromDouble(RoundMoney(2, list.toDouble())))}};
        const std::optional<double> percent =
            source == main.constEnd() ? std::nullopt : percentOf(source->text(S("Discount #")));
        if (percent && *percent > x)
            after.set(kTrade, money(TradeBelowList(list, x)));
        addEdit(plan, r, after);
    }
    return plan;
}

PricePlan PlanBinCleanup(store::Store &store)
{
    PricePlan plan;
    for (const Row &r : stockRecords(store)) {
        ++plan.examined;
        const QString bin = r.text(kBin);
        if (bin.isEmpty())
            continue;
        const QString clean = RemoveSpaces(bin.left(16));
        if (clean != bin)
            addEdit(plan, r, Row{{kBin, clean}});
    }
    return plan;
}

PricePlan PlanLockRemoval(store::Store &store)
{
    PricePlan plan;
    for (const Row &r : stockRecords(store, {store::Equals(kLock, true)})) {
        ++plan.examined;
        addEdit(plan, r, Row{{kLock, false}});
    }
    return plan;
}

QStringList ReferenceOnlyParts(store::Store &store)
{
    const auto f = [&store](const QString &table, const QString &field) { return store.f(table, field); };
    const QString sql =
        S("SELECT s.%1 FROM %2 s WHERE s.%3 = ? AND (s.%4 IS NULL OR s.%4 = 0) AND (s.%5 IS NULL OR TRIM(s.%5) = '')"
          " AND NOT EXISTS (SELECT 1 FROM %6 i WHERE i.%7 = s.%1)"
          " AND NOT EXISTS (SELECT 1 FROM %8 o WHERE o.%9 = s.%1)"
          " AND NOT EXISTS (SELECT 1 FROM %10 j WHERE j.%11 = s.%1)"
          " AND NOT EXISTS (SELECT 1 FROM %12 t WHERE t.%13 = s.%1 AND t.%14 IN ('S', 'C'))"
          " ORDER BY s.%1")
            .arg(f(kStock, kPartId), store.t(kStock), f(kStock, S("Type #")), f(kStock, S("Stock In Hand")),
                 f(kStock, kBin), store.t(S("InvLine")), f(S("InvLine"), kPartId), store.t(S("Orders")),
                 f(S("Orders"), kPartId))
            .arg(store.t(S("Jobline")), f(S("Jobline"), S("Part Id")), store.t(S("tracer")), f(S("tracer"), S("PartID")),
                 f(S("tracer"), S("Type")));
    QSqlQuery q = store.exec(sql, {S("s1")});
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    store.finishRead(q);
    return out;
}

int ApplyPlan(PriceContext &ctx, const PricePlan &plan)
{
    store::Transaction tx(ctx.store);
    int written = 0;
    const int total = int(plan.edits.size());
    // One prepared statement per set of fields written, run once per record.
    QHash<QString, QString> statements;
    const QString where = ctx.store.f(kStock, kPartId);
    const QString table = ctx.store.t(kStock);
    for (const PriceEdit &e : plan.edits) {
        QStringList names;
        QVariantList binds;
        for (int i = 0; i < e.after.size(); ++i) {
            const store::FieldDef &def = ctx.store.field(kStock, e.after.nameAt(i));
            names << e.after.nameAt(i);
            binds << ctx.store.toStored(def, e.after.valueAt(i));
        }
        binds << e.partId;
        const QString key = names.join(QLatin1Char('|'));
        auto sql = statements.constFind(key);
        if (sql == statements.constEnd()) {
            QStringList sets;
            for (const QString &name : std::as_const(names))
                sets << ctx.store.f(kStock, name) + S(" = ?");
            sql = statements.insert(key, S("UPDATE %1 SET %2 WHERE %3 = ?").arg(table, sets.join(S(", ")), where));
        }
        ctx.store.run(*sql, binds);
        ++written;
        if (ctx.afterWrite)
            ctx.afterWrite(written);
        if (ctx.progress && written % 2000 == 0)
            ctx.progress(double(written) / total, {});
    }
    tx.commit();
    return written;
}

// ---- flows -------------------------------------------------------------------------------------

PriceRun IncreasePrices(PriceContext &ctx, const IncreaseRequest &request, const PlanPreview &preview, bool dryRun)
{
    if (!dryRun) {
        if (anotherRunning(ctx))
            return {Outcome::refused(AnotherWorkstationRunningMessage()), {}, 0};
        const QString typed = request.percentText.isEmpty() ? shortest(request.percent) : request.percentText;
        if (!ctx.prompter.confirm(
                pricetext::IncreaseQuestion(request.down, request.field == PriceField::Trade, typed)))
            return {Outcome::cancelled(), {}, 0};
    }
    return finish(ctx, PlanIncrease(ctx.store, request), preview, dryRun, true);
}

PriceRun CostPlusPricing(PriceContext &ctx, const QString &supplier, int retailPercent, int tradePercent,
                         const PlanPreview &preview, bool dryRun)
{
    if (retailPercent > 0 && retailPercent < tradePercent) {
        ctx.prompter.warn(pricetext::TradeBelowRetail);
        return {Outcome::refused(pricetext::TradeBelowRetail, S("retail")), {}, 0};
    }
    return finish(ctx, PlanCostPlus(ctx.store, supplier, retailPercent, tradePercent), preview, dryRun, true);
}

PriceRun ResetPrices(PriceContext &ctx, ResetKind kind, const PlanPreview &preview, bool dryRun)
{
    if (!dryRun) {
        switch (kind) {
        case ResetKind::Base:
            if (anotherRunning(ctx))
                return {Outcome::refused(AnotherWorkstationRunningMessage()), {}, 0};
            if (!ctx.askPassword || !ctx.askPassword())
                return {Outcome::cancelled(), {}, 0};
            break;
        case ResetKind::MainFormula:
            if (anotherRunning(ctx))
                return {Outcome::refused(AnotherWorkstationRunningMessage()), {}, 0};
            if (!ctx.prompter.confirm(pricetext::FormulaQuestion))
                return {Outcome::cancelled(), {}, 0};
            break;
        default:
            if (!ctx.prompter.confirm(pricetext::TradeResetQuestion(ResetPercent(kind))))
                return {Outcome::cancelled(), {}, 0};
        }
    }
    const bool markers = kind == ResetKind::Base || kind == ResetKind::MainFormula;
    return finish(ctx, PlanReset(ctx.store, kind, ctx.clock.today()), preview, dryRun, markers);
}

PriceRun CleanBins(PriceContext &ctx, bool dryRun)
{
    if (!dryRun && !ctx.prompter.confirm(pricetext::BinQuestion))
        return {Outcome::cancelled(), {}, 0};
    return finish(ctx, PlanBinCleanup(ctx.store), {}, dryRun, false);
}

PriceRun RemoveRecordLocks(PriceContext &ctx)
{
    return finish(ctx, PlanLockRemoval(ctx.store), {}, false, false);
}

// ---- reference-only removal ----------------------------------------------------------------

QString NextStockCopyName(const QString &folder)
{
    const QDir dir(folder);
    QString name = S("oldStock.db");
    for (int n = 1; dir.exists(name); ++n)
        name = S("oldStock_%1.db").arg(n);
    return dir.filePath(name);
}

qint64 CopyStockRecords(store::Store &store, const QString &file)
{
    const QFileInfo target(file);
    if (!QDir().mkpath(target.absolutePath()))
        throw store::StoreError(S("Cannot create the folder ") + target.absolutePath());
    // The copy is built in a folder of its own and moved into place once it is checked, so an
    // interrupted copy never passes for a good one.
    QTemporaryDir work(target.absolutePath() + S("/.oldStock-XXXXXX"));
    if (!work.isValid())
        throw store::StoreError(S("Cannot write in ") + target.absolutePath());
    const store::TableDef &def = store.table(kStock);
    const std::vector<Row> rows = store.select(kStock, {}, {{kPartId, false}});
    qint64 copied = 0;
    {
        auto copy = store::Store::open(store::StoreLocation::sqlite(work.path()));
        for (const QString &statement : copy->ddl(def))
            copy->exec(statement);
        store::Transaction tx(*copy);
        for (const Row &r : rows)
            copy->insert(kStock, r);
        tx.commit();
        copied = copy->count(kStock);
        try {
            copy->exec(S("PRAGMA journal_mode=DELETE"));
        } catch (const store::StoreError &) {
            // Closing the last connection folds the write-ahead log into the file all the same.
        }
    }
    if (copied != qint64(rows.size()))
        throw store::StoreError(
                                S("The copy holds %1 of %2 stock records").arg(copied).arg(rows.size()));
    const QString built = store::StoreLocation::sqlite(work.path()).sqliteFile();
    if (!QFile::rename(built, file))
        throw store::StoreError(S("Cannot write ") + file);
    return copied;
}

RemovalRun RemoveReferenceOnly(PriceContext &ctx, bool dryRun)
{
    RemovalRun run;
    if (!dryRun && !ctx.prompter.confirm(pricetext::RemovalQuestion)) {
        run.outcome = Outcome::cancelled();
        return run;
    }
    run.before = ctx.store.count(kStock);
    run.removed = ReferenceOnlyParts(ctx.store);
    if (dryRun) {
        run.after = run.before - run.removed.size();
        return run;
    }
    const QString folder =
        ctx.backupDirectory.isEmpty() ? QDir(ctx.dataDirectory).filePath(S("backup")) : ctx.backupDirectory;
    run.backupFile = NextStockCopyName(folder);
    try {
        CopyStockRecords(ctx.store, run.backupFile);
    } catch (const store::StoreError &e) {
        const QString message = pricetext::BackupFailedMessage(e.message());
        ctx.prompter.error(message);
        run.outcome = Outcome::refused(message);
        run.removed.clear();
        run.after = run.before;
        return run;
    }
    {
        store::Transaction tx(ctx.store);
        // Records that gained a stock level, a bin or a document meanwhile are kept.
        const QStringList still = ReferenceOnlyParts(ctx.store);
        const QSet<QString> now(still.begin(), still.end());
        QStringList removed;
        for (const QString &id : std::as_const(run.removed)) {
            if (!now.contains(id))
                continue;
            if (ctx.sessions && IsRecordLockedByAnyone(*ctx.sessions, kStock, id))
                continue;
            ctx.store.remove(kStock, {store::Equals(kPartId, id)});
            ctx.store.remove(S("Notes"), {store::Equals(kPartId, id)});
            removed << id;
        }
        tx.commit();
        run.removed = removed;
    }
    run.after = ctx.store.count(kStock);
    ctx.prompter.inform(pricetext::RemovalMessage(run.before, run.after));
    return run;
}

// ---- margin report window --------------------------------------------------------------------

const std::vector<MarginChoice> &MarginChoices()
{
    static const std::vector<MarginChoice> choices = {
        {0, S("Potential Increases, where RETAIL is less than RRP by....."), 50, S(" - Retail is LESS than RRP by more than ")},
        {1, S("Small margins, where RETAIL is above COST by less than...."), 10, S(" - Retail margin is LESS than ")},
        {2, S("TRADE price greater than Main agent's TRADE"), 0, S(" - Trade Price is greater than Main agent's ")},
        {3, S("Small margins, where W'SALE/TRADE is above BASE by less than...."), 10,
         S(" - W'sale/Trade margin over BASE is LESS than ")},
        {4, S("Small margins, where W'SALE/TRADE is above COST by less than...."), 10,
         S(" - W'sale/Trade margin over COST is LESS than ")},
    };
    return choices;
}

QStringList MarginPercentages()
{
    return {S("50%"), S("40%"), S("30%"), S("20%"), S("10%")};
}

QString MarginReportCaption(int kind, int percent)
{
    const auto &choices = MarginChoices();
    if (kind < 0 || kind >= int(choices.size()))
        return {};
    QString caption = S("Report") + S(" part records where ") + choices[size_t(kind)].phrase;
    if (kind != 2)
        caption += S(" ") + QStringLiteral("%1").arg(percent, 2, 10, QLatin1Char('0'));
    return caption;
}

} // namespace lumora::prices
