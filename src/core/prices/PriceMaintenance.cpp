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

#include <algorithm>

namespace lumora::prices {

namespace {

// S is a shorthand for QStringLiteral for every literal in this file; nothing here undefines it.
#define S QStringLiteral

// Table and field names as the store knows them; where SQL is built by hand they go through
// store.t and store.f.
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
    // A later Source row with the same Part # replaces the earlier one, so each part number keeps
    // one row.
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
    // A zero or negative list price counts as no list price at all.
    return price > Money() ? std::optional<Money>(price) : std::nullopt;
}

/// The type a bound value is cast to on a server so that a list of values has the column's type.
/// A text too long for its column is still refused by the column, not cut by the cast.
QString serverType(const store::FieldDef &def)
{
    switch (def.type) {
    case store::FieldType::Money:
        return S("BIGINT");
    case store::FieldType::Short:
        return S("SMALLINT");
    case store::FieldType::Long:
    case store::FieldType::AutoInc:
        return S("INTEGER");
    case store::FieldType::Number:
        return S("DOUBLE PRECISION");
    case store::FieldType::Logical:
        return S("BOOLEAN");
    case store::FieldType::Date:
        return S("DATE");
    case store::FieldType::Time:
        return S("TIME");
    case store::FieldType::Timestamp:
        return S("TIMESTAMP");
    case store::FieldType::Blob:
        return S("BYTEA");
    default:
        return S("TEXT");
    }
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
        // Money is compared as money, and a null stored value never equals a money value, so a
        // blank price that gets a value becomes an edit.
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
    // rowId 0 tells ApplyPlan to find this record by Part ID.
    plan.edits.push_back({record.text(kPartId), record.text(kStockNo), before, changed, 0});
}

/// "busy.txt" and "prices.txt" while a price update writes; both go however it ends.
class PriceUpdateMarkers {
public:
    explicit PriceUpdateMarkers(const QString &dataDirectory) : m_busy(dataDirectory)
    {
        // Without a data directory neither marker is made.
        if (dataDirectory.isEmpty())
            return;
        m_busy.create();
        m_prices = QDir(dataDirectory).filePath(S("prices.txt"));
        QFile f(m_prices);
        // Only a prices.txt this object created is removed later; one that was already there is
        // left alone.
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
    // Without a sessions store no other workstation is checked, and the change goes ahead.
    return ctx.sessions && IsAnotherWorkstationRunning(*ctx.sessions, ctx.prompter);
}

/// Preview, then write under the markers (nothing on a dry run).
PriceRun finish(PriceContext &ctx, PricePlan plan, const PlanPreview &preview, bool dryRun, bool markers)
{
    PriceRun run;
    run.plan = std::move(plan);
    // A dry run returns the plan with written left at its default, and nothing is asked or
    // written.
    if (dryRun)
        return run;
    // A preview that answers false cancels before any marker is made.
    if (preview && !preview(run.plan)) {
        run.outcome = Outcome::cancelled();
        return run;
    }
    // The markers live only for the span of ApplyPlan and are removed when this function returns,
    // also when ApplyPlan throws.
    std::optional<PriceUpdateMarkers> held;
    if (markers)
        held.emplace(ctx.dataDirectory);
    run.written = ApplyPlan(ctx, run.plan);
    return run;
}

QString shortest(double value)
{
    // Six significant digits with no padding: 7.5 gives "7.5", 10 gives "10".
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
    // The same percentage is shown twice in the question: once as the trade discount, once as the
    // discount limit.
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
    // Only the three trade resets have a percentage; Base and MainFormula give 0.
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
    const bool retail = request.field == PriceField::Retail;
    // Only the fields the change works with, each record with its main agent list price (a
    // number without a list row has none), in key order.
    const QString source = S("Source");
    const auto sf = [&store](const QString &field) -> QString { return S("s.") + store.f(kStock, field); };
    // The row id lets ApplyPlan update by row number instead of by Part ID.
    const QString rowId = S("s.") + store::Store::quote(store::Store::rowIdField(store.table(kStock)));
    // Column positions: 0 Part ID, 1 Stock #, 2 Retail, 3 Trade; then for retail 4 list price, 5
    // list Part #, 6 row id; for trade 4 Base, 5 row id.
    QString sql = S("SELECT ") + sf(kPartId) + S(", ") + sf(kStockNo) + S(", ") + sf(kRetail) + S(", ") + sf(kTrade);
    if (retail)
        sql += S(", m.") + store.f(source, S("Price")) + S(", m.") + store.f(source, S("Part #")) + S(", ") + rowId;
    else
        sql += S(", ") + sf(kBase) + S(", ") + rowId;
    sql += S(" FROM ") + store.t(kStock) + S(" s");
    if (retail)
        sql += S(" LEFT JOIN ") + store.t(source) + S(" m ON m.") + store.f(source, kSupplier) + S(" = ? AND m.")
            + store.f(source, S("Part #")) + S(" = COALESCE(") + sf(kStockNo) + S(", '')");
    sql += S(" ORDER BY ") + sf(kPartId);
    const store::FieldDef &retailField = store.field(kStock, kRetail);
    const store::FieldDef &tradeField = store.field(kStock, kTrade);
    const store::FieldDef &baseField = store.field(kStock, kBase);
    const store::FieldDef &listField = store.field(source, S("Price"));
    // Only the retail query has a placeholder, so only it is given the main supplier code.
    QSqlQuery q = retail ? store.exec(sql, {stock::kSupplierMain}) : store.exec(sql);
    while (q.next()) {
        ++plan.examined;
        // A blank price stays blank: it is not a price of nothing.
        const QVariant current = q.value(retail ? 2 : 3);
        if (current.isNull())
            continue;
        const QVariant now = store.fromStored(retail ? retailField : tradeField, current);
        const Money before = stock::ToMoney(now);
        Money next;
        if (retail) {
            std::optional<Money> list;
            // A null in column 5 means no main agent row joined, so there is no list price; a zero
            // or negative price also counts as none.
            if (!q.value(5).isNull()) {
                const Money price = stock::ToMoney(store.fromStored(listField, q.value(4)));
                if (price > Money())
                    list = price;
            }
            next = ChangedRetail(before, stock::ToMoney(store.fromStored(tradeField, q.value(3))), list, factor);
        } else {
            // Retail is read raw so that a blank retail reaches ChangedTrade as nullopt, not as
            // zero.
            const QVariant retailNow = q.value(2);
            const std::optional<Money> retailPrice = retailNow.isNull()
                ? std::nullopt
                : std::optional<Money>(stock::ToMoney(store.fromStored(retailField, retailNow)));
            next = ChangedTrade(before, retailPrice, stock::ToMoney(store.fromStored(baseField, q.value(4))), factor);
        }
        // An unchanged record is counted in examined but makes no edit.
        if (next == before)
            continue;
        const QString &name = retail ? kRetail : kTrade;
        // The before row holds the stored value as it was read, the after row the new money; the
        // last value is the row id from column 6 or 5.
        plan.edits.push_back({q.value(0).toString(), q.value(1).toString(), Row{{name, now}}, Row{{name, money(next)}},
                              q.value(retail ? 6 : 5).toLongLong()});
    }
    store.finishRead(q);
    return plan;
}

PricePlan PlanCostPlus(store::Store &store, const QString &supplier, int retailPercent, int tradePercent)
{
    PricePlan plan;
    // The supplier code is cut to six characters, and both Source and Stock are filtered by that
    // code.
    const QString code = supplier.left(6);
    QHash<QString, Row> prices;
    for (Row &r : store.select(S("Source"), {store::Equals(kSupplier, code)}))
        prices.insert(r.text(S("Part #")), std::move(r));
    const QHash<QString, Row> main = mainAgentRows(store);
    for (const Row &r : stockRecords(store, {store::Equals(kSupplier, code)})) {
        ++plan.examined;
        const auto source = prices.constFind(r.text(kStockNo));
        // A stock record whose Stock # has no price row from this supplier keeps its prices.
        if (source == prices.constEnd())
            continue;
        const CostPlusPrices next = CostPlus(MoneyOf(*source, S("Price")), listPriceIn(main, r.text(kStockNo)),
                                             retailPercent, tradePercent, MoneyOf(r, kRetail), MoneyOf(r, kTrade));
        // addEdit keeps only the fields whose value differs, so a record already at its cost-plus
        // prices makes no edit.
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
            // Locked records and those without a positive cost are skipped; every other record
            // gets Base set to its Cost.
            if (r.value(kLock).toBool() || MoneyOf(r, kCost) <= Money())
                continue;
            addEdit(plan, r, Row{{kBase, money(MoneyOf(r, kCost))}});
        }
        return plan;
    }
    const QHash<QString, Row> main = mainAgentRows(store);
    QHash<QString, std::optional<double>> percents;
    // Each discount code is looked up once; contains() is checked rather than the value, so a code
    // with no percentage (nullopt) is cached too.
    const auto percentOf = [&](const QString &code) {
        if (!percents.contains(code))
            percents.insert(code, stock::DiscountPercent(store, code));
        return percents.value(code);
    };
    // The other kinds examine only stock records of the main supplier.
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
        // Example: with x = 7.5, a discount of 10 also sets trade; a discount of 5, or no main
        // agent row, changes only retail.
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
        // The bin is cut to 16 characters before spaces are removed, so a longer bin is shortened
        // even when it has no spaces.
        const QString clean = RemoveSpaces(bin.left(16));
        if (clean != bin)
            addEdit(plan, r, Row{{kBin, clean}});
    }
    return plan;
}

PricePlan PlanLockRemoval(store::Store &store)
{
    PricePlan plan;
    // Only locked records are read, so examined counts the locked ones alone.
    for (const Row &r : stockRecords(store, {store::Equals(kLock, true)})) {
        ++plan.examined;
        addEdit(plan, r, Row{{kLock, false}});
    }
    return plan;
}

QStringList ReferenceOnlyParts(store::Store &store)
{
    const auto f = [&store](const QString &table, const QString &field) { return store.f(table, field); };
    // A part qualifies when its type matches the bound value, it has no stock in hand (null or 0),
    // a blank bin, no invoice line, order or job line, and no tracer row of type S or C. The first
    // arg() fills %1 to %9; the second fills the lowest remaining, %10 to %14, in order.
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
    // "s1" is the Type # value a qualifying part must have.
    QSqlQuery q = store.exec(sql, {S("s1")});
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    store.finishRead(q);
    return out;
}

int ApplyPlan(PriceContext &ctx, const PricePlan &plan)
{
    store::Store &st = ctx.store;
    // All groups are written in one transaction, and nothing is committed until the last statement
    // has run.
    store::Transaction tx(st);
    int written = 0;
    const int total = int(plan.edits.size());
    // The edits that write the same fields go together, a few hundred records to a statement
    // that carries each record's key and new values (one statement per record costs most of
    // the time of a global change).
    constexpr int kPerStatement = 200;
    QHash<QString, std::vector<const PriceEdit *>> groups;
    QStringList groupOrder;
    for (const PriceEdit &e : plan.edits) {
        // The group key is the field names joined by "|", such as "Retail Price|Trade Price";
        // groupOrder runs the groups in order of first appearance, since QHash keeps no order.
        const QString key = e.after.names().join(QLatin1Char('|'));
        auto it = groups.find(key);
        if (it == groups.end()) {
            it = groups.insert(key, {});
            groupOrder << key;
        }
        it->push_back(&e);
    }
    const QString table = st.t(kStock);
    const QString rowIdField = store::Store::quote(store::Store::rowIdField(st.table(kStock)));
    for (const QString &key : std::as_const(groupOrder)) {
        const std::vector<const PriceEdit *> &edits = groups.value(key);
        // Records the plan read with their row number are found by it, the others by Part ID.
        const bool byRow = std::all_of(edits.begin(), edits.end(), [](const PriceEdit *e) { return e->rowId > 0; });
        const QString keyField = byRow ? rowIdField : st.f(kStock, kPartId);
        // Every edit in a group has the same names in the same order, since its key is those names
        // joined, so the first edit's names serve for all.
        const QStringList names = edits.front()->after.names();
        std::vector<const store::FieldDef *> defs;
        for (const QString &name : names)
            defs.push_back(&st.field(kStock, name));
        // One row of the values list: the key, then each field's value, typed for a server.
        QString row = S("(");
        const auto placeholder = [&st](const store::FieldDef &def) -> QString {
            if (st.isSQLite())
                return S("?");
            // A text too long for its column is still refused by the column, not cut by the cast.
            return S("CAST(? AS ") + serverType(def) + S(")");
        };
        // The key on a server is a row number cast to BIGINT, or a Part ID cast to its own field's
        // type.
        row += byRow ? (st.isSQLite() ? S("?") : S("CAST(? AS BIGINT)")) : placeholder(st.field(kStock, kPartId));
        // The values list names its columns k, c0, c1 and so on, and the SET clause reads them
        // back as v.c0, v.c1.
        QStringList columns{S("k")};
        QStringList sets;
        for (size_t i = 0; i < defs.size(); ++i) {
            row += S(", ") + placeholder(*defs[i]);
            columns << S("c%1").arg(i);
            sets << st.f(kStock, names.at(int(i))) + S(" = v.c%1").arg(i);
        }
        row += S(")");
        const auto statement = [&](int rows) -> QString {
            QStringList values;
            for (int i = 0; i < rows; ++i)
                values << row;
            // Example with one field and two rows: WITH v(k, c0) AS (VALUES (?, ?), (?, ?)) UPDATE
            // table SET field = v.c0 FROM v WHERE table.key = v.k.
            return S("WITH v(%1) AS (VALUES %2) UPDATE %3 SET %4 FROM v WHERE %3.%5 = v.k")
                .arg(columns.join(S(", ")), values.join(S(", ")), table, sets.join(S(", ")), keyField);
        };
        // The 200-row text is built once and reused for every full chunk; only a shorter last
        // chunk gets a statement of its own.
        const QString full = statement(kPerStatement);
        // Example: 450 edits run as chunks of 200, 200 and 50 rows.
        for (size_t start = 0; start < edits.size(); start += kPerStatement) {
            const size_t end = std::min(edits.size(), start + kPerStatement);
            QVariantList binds;
            // Each row binds the key and then one value per field, in the order of its
            // placeholders.
            binds.reserve(int((end - start) * (defs.size() + 1)));
            for (size_t n = start; n < end; ++n) {
                const PriceEdit &e = *edits[n];
                binds << (byRow ? QVariant(e.rowId) : QVariant(e.partId));
                for (size_t i = 0; i < defs.size(); ++i)
                    binds << st.toStored(*defs[i], e.after.valueAt(int(i)));
            }
            st.run(end - start == size_t(kPerStatement) ? full : statement(int(end - start)), binds);
            for (size_t n = start; n < end; ++n) {
                // written counts edits sent, not rows the database reports as changed.
                ++written;
                if (ctx.afterWrite)
                    ctx.afterWrite(written);
                // Progress is reported at every 2000th edit as a fraction of all edits in all
                // groups.
                if (ctx.progress && written % 2000 == 0)
                    ctx.progress(double(written) / total, {});
            }
        }
    }
    tx.commit();
    return written;
}

// ---- flows -------------------------------------------------------------------------------------

PriceRun IncreasePrices(PriceContext &ctx, const IncreaseRequest &request, const PlanPreview &preview, bool dryRun)
{
    // A dry run skips both the workstation check and the confirmation.
    if (!dryRun) {
        if (anotherRunning(ctx))
            return {Outcome::refused(AnotherWorkstationRunningMessage()), {}, 0};
        // The question repeats the percentage as typed; without a typed text, the number is shown
        // with six significant digits.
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
    // Example: retail 20 with trade 30 is refused, also on a dry run; a retail of 0 or less is
    // never refused here.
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
            // A missing password callback counts as a cancel.
            if (!ctx.askPassword || !ctx.askPassword())
                return {Outcome::cancelled(), {}, 0};
            break;
        case ResetKind::MainFormula:
            if (anotherRunning(ctx))
                return {Outcome::refused(AnotherWorkstationRunningMessage()), {}, 0};
            if (!ctx.prompter.confirm(pricetext::FormulaQuestion))
                return {Outcome::cancelled(), {}, 0};
            break;
        // The trade resets ask only for confirmation: no other workstation is checked and no
        // markers are made.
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
    // Bin cleanup writes without a preview and without markers.
    return finish(ctx, PlanBinCleanup(ctx.store), {}, dryRun, false);
}

PriceRun RemoveRecordLocks(PriceContext &ctx)
{
    // Lock removal is never a dry run and asks for nothing before it writes.
    return finish(ctx, PlanLockRemoval(ctx.store), {}, false, false);
}

// ---- reference-only removal ----------------------------------------------------------------

QString NextStockCopyName(const QString &folder)
{
    const QDir dir(folder);
    QString name = S("oldStock.db");
    // Example: when oldStock.db and oldStock_1.db exist, the copy is named oldStock_2.db.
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
            // DELETE journal mode leaves the copy as a single file with no -wal companion.
            copy->exec(S("PRAGMA journal_mode=DELETE"));
        } catch (const store::StoreError &) {
            // Closing the last connection folds the write-ahead log into the file all the same.
        }
    }
    // A copy holding fewer or more records than were read is refused, and the temporary folder
    // goes with it.
    if (copied != qint64(rows.size()))
        throw store::StoreError(
                                S("The copy holds %1 of %2 stock records").arg(copied).arg(rows.size()));
    const QString built = store::StoreLocation::sqlite(work.path()).sqliteFile();
    // QFile::rename does not replace an existing file, so a name taken meanwhile makes this fail
    // rather than overwrite it.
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
        // A dry run reports the count that would remain and neither copies nor removes anything.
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
        // When the copy fails nothing is removed, and the count after equals the count before.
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
            // A record that any session holds locked is kept.
            if (ctx.sessions && IsRecordLockedByAnyone(*ctx.sessions, kStock, id))
                continue;
            ctx.store.remove(kStock, {store::Equals(kPartId, id)});
            // The part's Notes rows are removed along with it.
            ctx.store.remove(S("Notes"), {store::Equals(kPartId, id)});
            removed << id;
        }
        tx.commit();
        // removed now lists only the parts actually deleted, which may be fewer than first found.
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
    // A kind outside the list gives an empty caption.
    if (kind < 0 || kind >= int(choices.size()))
        return {};
    QString caption = S("Report") + S(" part records where ") + choices[size_t(kind)].phrase;
    // Kind 2 compares with the main agent's trade and takes no percentage; the others append it
    // padded to two digits, so 5 gives "05".
    if (kind != 2)
        caption += S(" ") + QStringLiteral("%1").arg(percent, 2, 10, QLatin1Char('0'));
    return caption;
}

} // namespace lumora::prices
