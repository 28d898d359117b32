// SPDX-License-Identifier: GPL-3.0-or-later
#include "stocklevels/StockLevelReview.h"

#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "stock/OrderCalculation.h"
#include "stock/PartRules.h"
#include "stock/StockLevels.h"
#include "store/RecordLock.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <algorithm>
#include <cmath>

namespace lumora::stocklevels {

using store::Row;

namespace {

QString S(const char *text) { return QString::fromLatin1(text); }

const QString kStock = S("Stock");
const QString kAslm = S("ASLM");

int shortField(int v) { return std::clamp(v, -32768, 32767); }

/// The start of the six-month window: movements after it count as recent.
QDateTime recentFrom(const platform::Clock &clock)
{
    return QDateTime(clock.today().addDays(-183), QTime(0, 0));
}

/// The part's two sales sums (its "C" movements, all of them and those after the six-month
/// window's start) in one statement kept prepared (it runs as every stocked line is added).
std::pair<double, double> salesSums(store::Store &store, const QString &partId, const QDateTime &recentStart)
{
    const QString tracer = S("tracer");
    const QString movement = store.f(tracer, S("Movement"));
    const QString sql = S("SELECT SUM(") + movement + S("), SUM(CASE WHEN ") + store.f(tracer, S("Date"))
        + S(" > ? THEN ") + movement + S(" ELSE 0 END) FROM ") + store.t(tracer) + S(" WHERE ")
        + store.f(tracer, S("PartID")) + S(" = ? AND ") + store.f(tracer, S("Type")) + S(" = ?");
    const std::vector<Row> rows =
        store.rows(sql, {store.toStored(store.field(tracer, S("Date")), recentStart), partId, S("C")}, QString());
    if (rows.empty())
        return {0.0, 0.0};
    return {rows.front().valueAt(0).toDouble(), rows.front().valueAt(1).toDouble()};
}

/// Writes a recommendation: the part's row of the category is replaced, or a new one added.
void writeRecommendation(store::Store &store, const QDateTime &now, const Row &record, const ReviewFigures &f,
                         const QString &type, int oldValue, int newValue)
{
    const QString partNo = record.text(S("Stock #"));
    Row r{{S("Description"), record.text(S("Description"))},
          {S("Cost"), QVariant::fromValue(f.cost)},
          {S("OldMin"), shortField(oldValue)},
          {S("NewMin"), shortField(newValue)},
          {S("6month"), shortField(f.sold6)},
          {S("12month"), shortField(f.yearly)},
          {S("Date"), now}};
    if (store.update(kAslm, r, {store::Equals(S("PartNo"), partNo), store::Equals(S("Type"), type)}) > 0)
        return;
    r.set(S("PartNo"), partNo);
    r.set(S("Type"), type);
    store.insert(kAslm, r);
}

/// What the review of a record starts from, read under its lock.
/// The two sales sums of a part (all "C" movements, and those of the last 183 days).
struct SalesSums {
    double all = 0;
    double recent = 0;
};

ReviewInput readInput(StockLevelContext &ctx, const Row &record, const QString &supplier, bool heldElsewhere,
                      const std::optional<SalesSums> &known = std::nullopt)
{
    store::Store &st = ctx.store;
    const QString partId = record.text(S("Part ID"));
    const QString stockNo = record.text(S("Stock #"));
    ReviewInput in;
    in.months = ctx.months;
    if (const auto oneOff = st.findKey(S("Oneoffs"), {partId}))
        in.oneOffVolume = oneOff->integer(S("Vol"));
    in.minimum = record.integer(S("Minimum Stock"));
    in.lots = record.integer(S("Buy in lots of"));
    in.sellQty = record.integer(S("SellQty"));
    // A supplier price too old to be priced counts as no price: the record's own cost stands.
    in.cost = stock::DiscPriceOf(st, supplier, stockNo, ctx.clock.today())
                  .value_or(stock::MoneyOf(record, S("Cost Price")));
    if (known) {
        in.sold6Sum = known->recent;
        in.soldAllSum = known->all;
    } else {
        const auto [all, recent] = salesSums(st, partId, recentFrom(ctx.clock));
        in.sold6Sum = recent;
        in.soldAllSum = all;
    }
    in.locked = heldElsewhere || record.logical(S("Lock"));
    return in;
}

} // namespace

Parameters ReadParameters(store::Store &store)
{
    Parameters p;
    const auto row = store.first(S("Varnwell"));
    if (!row)
        return p;
    p.warnLevel = row->integer(S("WarnLevel"));
    p.minWeeks = row->integer(S("MinWeeks"));
    p.orderWeeks = row->integer(S("OrderWeeks"));
    p.slowSL = row->integer(S("SlowSL"));
    p.highValRL = stock::MoneyOf(*row, S("HighValRL"));
    p.lowValUp = row->logical(S("LowValUp"));
    p.hvSales = row->integer(S("HVSales"));
    // `LVCost` is held in pence.
    p.lvCost = Money::fromTenThousandths(qint64(row->integer(S("LVCost"))) * 100);
    p.lvMin = row->integer(S("LVMin"));
    p.realTime = row->logical(S("RT"));
    return p;
}

int RoundEven(double x)
{
    return int(std::nearbyint(x)); // the default rounding mode sends halves to the even neighbour
}

int StepLot(int lots)
{
    int step = 0;
    if (lots > 30)
        step = 10;
    else if (lots >= 10)
        step = 5;
    if (step == 0)
        return lots;
    int l = lots - 1;
    while (l % step != 0)
        --l;
    return l;
}

ReviewFigures ComputeReview(const Parameters &p, const ReviewInput &in)
{
    ReviewFigures f;
    f.months = in.months;
    f.volume = in.oneOffVolume;
    f.minimum = in.minimum;
    f.lots = in.lots;
    f.sellQty = in.sellQty;
    f.cost = in.cost;
    f.locked = in.locked;
    if (in.months <= 2)
        return f; // too little history to say anything
    f.reviewed = true;

    const int W = p.warnLevel;
    const int a = in.minimum;
    const int q = in.sellQty;
    const Money cost = in.cost;
    f.sold6 = -RoundEven(in.sold6Sum);
    int Y = -RoundEven(in.soldAllSum);
    if (in.months < 12)
        Y = RoundEven(12.0 / in.months * Y) - in.oneOffVolume;
    else if (in.months > 12)
        Y = RoundEven(12.0 / in.months * Y); // a longer trail is still brought to one year
    Y = std::max(0, Y);                      // returns beyond sales never make a negative figure
    f.yearly = Y;

    int N = 0;
    switch (p.minWeeks) {
    case 0: N = a; break;
    case 1: N = RoundEven(Y / 50.0); break;
    case 2: N = RoundEven(Y / 25.0); break;
    case 3: N = RoundEven(Y / 18.0); break;
    case 4: N = RoundEven(Y / 12.0); break;
    default: N = 0; break;
    }
    if (N == 0 && Y > p.slowSL)
        N = 1;
    if (N > 0 && N < q && q > 1)
        N = q;
    if (N < p.lvMin && cost < p.lvCost && Y > p.slowSL)
        N = p.lvMin;
    f.newMinimum = N;

    if (N != a) {
        const bool high = cost >= p.highValRL;
        if (N - a >= W && !high) {
            f.category = S("A");
        } else if (a - N >= W && N > 0) {
            f.category = S("B");
        } else if (N == 0 && !high) {
            f.category = S("C");
        } else if (N == 0 && high) {
            f.category = S("D");
        } else if (a < N && Y <= p.hvSales && high) {
            f.held = true; // a high-value slow seller is never raised
        } else if (a < N && Y >= p.hvSales && high) {
            f.category = S("E");
        }
        if (!f.category.isEmpty())
            f.held = true;
        if (f.held)
            N = a;
    }

    int L = 0;
    if (p.orderWeeks == 2)
        L = RoundEven(Y / 25.0);
    else if (p.orderWeeks == 4)
        L = RoundEven(Y / 12.0);
    if (p.orderWeeks > 0) {
        if (p.lowValUp && cost > Money()) {
            if (cost < Money::fromTenThousandths(5000))
                L = RoundEven(Y / 4.0);
            else if (cost < Money::fromTenThousandths(20000))
                L = RoundEven(Y / 6.0);
        }
        if (L <= 0)
            L = 1;
        L = StepLot(L);
        f.newLots = L;
        if (L != in.lots && in.lots > 0) {
            if (L - in.lots >= W) {
                f.lotCategory = S("F");
                L = in.lots;
            } else if (in.lots - L > W) {
                f.lotCategory = S("G");
                L = in.lots;
            }
        }
    }
    f.newLots = p.orderWeeks > 0 ? f.newLots : L;

    // A change of the lot alone is never applied by itself.
    f.apply = !f.held && N != a && !in.locked;
    f.appliedMinimum = N;
    f.appliedLots = L;
    return f;
}

namespace {

/// The sales sums of every part with sales, in one grouped read of the whole trail. The trail is
/// read in its stored order rather than through its Part ID index: going through the index fetches
/// every movement's row at random, several times slower than reading the table straight through
/// once the trail outgrows the cache.
QHash<QString, SalesSums> allSalesSums(store::Store &st, const platform::Clock &clock)
{
    const QString tracer = S("tracer");
    const QString movement = st.f(tracer, S("Movement"));
    const QString partIdField = st.f(tracer, S("PartID"));
    const QString sql = S("SELECT ") + partIdField + S(", SUM(") + movement + S("), SUM(CASE WHEN ")
        + st.f(tracer, S("Date")) + S(" > ? THEN ") + movement + S(" ELSE 0 END) FROM ") + st.t(tracer)
        + (st.isSQLite() ? S(" NOT INDEXED") : QString()) + S(" WHERE ") + st.f(tracer, S("Type"))
        + S(" = ? GROUP BY ") + partIdField;
    QHash<QString, SalesSums> out;
    QSqlQuery q = st.exec(sql, {st.toStored(st.field(tracer, S("Date")), recentFrom(clock)), S("C")});
    while (q.next())
        out.insert(q.value(0).toString(), SalesSums{q.value(1).toDouble(), q.value(2).toDouble()});
    st.finishRead(q);
    return out;
}

/// What the batch reads of one record for its first look: enough to tell whether the review
/// writes anything. A part whose review writes is reviewed again under its record lock.
struct QuickLook {
    ReviewInput input;
    bool blankSupplier = false; ///< the review gives it the "no supplier" code
    QString supplier, stockNo;  ///< what the one-off volume and the price were looked up by
    QString description;
    QVariant costPrice;
};

/// The next page of stock records in Part ID order after `after` (null: from the first), with the
/// review inputs of each, read in one statement with each record's one-off volume and its
/// supplier's price (the same rows the review looks up one by one). The sales sums are left to
/// the caller.
std::vector<std::pair<QString, QuickLook>> quickLooksAfter(StockLevelContext &ctx, const QString &after, int limit)
{
    store::Store &st = ctx.store;
    const QString source = S("Source");
    const QString discount = S("Discount");
    const QString oneoffs = S("Oneoffs");
    const auto sf = [&st](const char *field) -> QString { return S("s.") + st.f(kStock, S(field)); };
    const QString sql = S("SELECT ") + sf("Part ID") + S(", ") + sf("Supplier #") + S(", ") + sf("Minimum Stock")
        + S(", ") + sf("Buy in lots of") + S(", ") + sf("SellQty") + S(", ") + sf("Cost Price") + S(", ")
        + sf("Lock") + S(", o.") + st.f(oneoffs, S("Vol")) + S(", p.") + st.f(source, S("Price")) + S(", p.")
        + st.f(source, S("Discount #")) + S(", p.") + st.f(source, S("Date")) + S(", d.")
        + st.f(discount, S("Discount %")) + S(", p.") + st.f(source, S("Part #")) + S(", ") + sf("Stock #")
        + S(", ") + sf("Description") + S(" FROM ") + st.t(kStock)
        + S(" s LEFT JOIN ") + st.t(oneoffs) + S(" o ON o.") + st.f(oneoffs, S("PartID")) + S(" = ") + sf("Part ID")
        + S(" LEFT JOIN ") + st.t(source) + S(" p ON p.") + st.f(source, S("Supplier #")) + S(" = ")
        + sf("Supplier #") + S(" AND p.") + st.f(source, S("Part #")) + S(" = ") + sf("Stock #")
        + S(" LEFT JOIN ") + st.t(discount) + S(" d ON d.") + st.f(discount, S("Discount #")) + S(" = p.")
        + st.f(source, S("Discount #")) + (after.isNull() ? QString() : S(" WHERE ") + sf("Part ID") + S(" > ?"))
        + S(" ORDER BY ") + sf("Part ID") + S(" LIMIT ") + QString::number(limit);
    const store::FieldDef *stockFields[] = {&st.field(kStock, S("Supplier #")), &st.field(kStock, S("Minimum Stock")),
                                            &st.field(kStock, S("Buy in lots of")), &st.field(kStock, S("SellQty")),
                                            &st.field(kStock, S("Cost Price")), &st.field(kStock, S("Lock"))};
    const store::FieldDef &vol = st.field(oneoffs, S("Vol"));
    const store::FieldDef &price = st.field(source, S("Price"));
    const store::FieldDef &code = st.field(source, S("Discount #"));
    const store::FieldDef &date = st.field(source, S("Date"));
    const store::FieldDef &percent = st.field(discount, S("Discount %"));
    const QDate today = ctx.clock.today();
    std::vector<std::pair<QString, QuickLook>> out;
    out.reserve(limit);
    QSqlQuery q = after.isNull() ? st.exec(sql) : st.exec(sql, {after});
    while (q.next()) {
        Row record;
        record.reserve(6);
        for (int i = 0; i < 6; ++i)
            record.append(stockFields[i]->name, st.fromStored(*stockFields[i], q.value(i + 1)));
        QuickLook look;
        look.blankSupplier = record.text(S("Supplier #")).trimmed().isEmpty();
        look.supplier = record.text(S("Supplier #"));
        look.stockNo = q.value(13).toString();
        look.description = q.value(14).toString();
        look.costPrice = record.value(S("Cost Price"));
        ReviewInput &in = look.input;
        in.months = ctx.months;
        const QVariant volume = q.value(7);
        if (!volume.isNull())
            in.oneOffVolume = st.fromStored(vol, volume).toInt();
        in.minimum = record.integer(S("Minimum Stock"));
        in.lots = record.integer(S("Buy in lots of"));
        in.sellQty = record.integer(S("SellQty"));
        std::optional<Money> supplierPrice;
        if (!q.value(12).isNull()) { // the supplier's price row exists
            Row row{{price.name, st.fromStored(price, q.value(8))},
                    {code.name, st.fromStored(code, q.value(9))},
                    {date.name, st.fromStored(date, q.value(10))}};
            std::optional<double> discountPercent;
            const QVariant pct = st.fromStored(percent, q.value(11));
            if (!row.text(code.name).trimmed().isEmpty() && pct.isValid() && !pct.isNull())
                discountPercent = pct.toDouble();
            supplierPrice = stock::DiscPrice(row, discountPercent, today);
        }
        in.cost = supplierPrice.value_or(stock::MoneyOf(record, S("Cost Price")));
        in.locked = record.logical(S("Lock"));
        out.emplace_back(q.value(0).toString(), std::move(look));
    }
    st.finishRead(q);
    return out;
}

ReviewFigures reviewPart(StockLevelContext &ctx, const QString &partId, const Parameters &p,
                         const std::optional<SalesSums> &sums, const QuickLook *look = nullptr)
{
    store::Store &st = ctx.store;
    ReviewFigures none;
    none.months = ctx.months;
    if (ctx.months <= 2)
        return none; // nothing is read or changed

    // The record is read once its lock is held; a record held elsewhere is reviewed but not changed.
    store::RecordLock lock(ctx.sessions, kStock, partId);
    store::Transaction tx(st);
    auto record = st.findKey(kStock, {partId});
    if (!record) {
        tx.commit();
        return none;
    }
    const bool heldElsewhere = !lock.held();
    QString supplier = record->text(S("Supplier #"));
    if (supplier.trimmed().isEmpty() && !heldElsewhere) {
        supplier = stock::kSupplierNone;
        st.update(kStock, Row{{S("Supplier #"), supplier}}, {store::Equals(S("Part ID"), partId)});
    }
    ReviewInput in;
    if (look && sums && look->supplier == supplier && look->stockNo == record->text(S("Stock #"))
        && look->costPrice == record->value(S("Cost Price"))) {
        // The chunk's first look found the volume and price by the same supplier and number.
        in = look->input;
        in.minimum = record->integer(S("Minimum Stock"));
        in.lots = record->integer(S("Buy in lots of"));
        in.sellQty = record->integer(S("SellQty"));
        in.sold6Sum = sums->recent;
        in.soldAllSum = sums->all;
        in.locked = heldElsewhere || record->logical(S("Lock"));
    } else {
        in = readInput(ctx, *record, supplier, heldElsewhere, sums);
    }
    ReviewFigures f = ComputeReview(p, in);
    const QDateTime now = ctx.clock.now();
    if (f.category == QLatin1String("A") || f.category == QLatin1String("B") || f.category == QLatin1String("C")
        || f.category == QLatin1String("D") || f.category == QLatin1String("E"))
        writeRecommendation(st, now, *record, f, f.category, f.minimum, f.newMinimum);
    if (!f.lotCategory.isEmpty())
        writeRecommendation(st, now, *record, f, f.lotCategory, f.lots, f.newLots);
    QStringList entries;
    if (f.apply) {
        stock::StockLevels(st, ctx.clock).setReorderLevels(partId, f.appliedMinimum, f.appliedLots);
        stock::CalculateOrder(st, partId, [&entries](const QString &l) { entries << l; });
    }
    tx.commit();
    for (const QString &e : std::as_const(entries))
        ctx.writeLog(e);
    return f;
}

} // namespace

ReviewFigures ReviewStockLevel(StockLevelContext &ctx, const QString &partId, const std::optional<Parameters> &parameters)
{
    if (ctx.months <= 2) {
        ReviewFigures none;
        none.months = ctx.months;
        return none; // nothing is read or changed
    }
    return reviewPart(ctx, partId, parameters ? *parameters : ReadParameters(ctx.store), std::nullopt);
}

std::optional<ReviewFigures> PreviewStockLevel(StockLevelContext &ctx, const QString &partId)
{
    const auto record = ctx.store.findKey(kStock, {partId});
    if (!record)
        return std::nullopt;
    QString supplier = record->text(S("Supplier #"));
    if (supplier.trimmed().isEmpty())
        supplier = stock::kSupplierNone;
    const bool heldElsewhere = ctx.sessions && ctx.sessions->isLockedElsewhere(kStock, partId);
    return ComputeReview(ReadParameters(ctx.store), readInput(ctx, *record, supplier, heldElsewhere));
}

void ReviewInRealTime(StockLevelContext &ctx, const QString &partId)
{
    if (ctx.months <= 2)
        return;
    const Parameters p = ReadParameters(ctx.store);
    if (p.realTime)
        ReviewStockLevel(ctx, partId, p);
}

namespace batch_text {
QString powerfulFeature()
{
    return S("ASLM is a powerful feature to help you match your stock levels to your trading level\r\n"
             "All changes BELOW your WARNING LEVEL will be applied AUTOMATICALLY\r\n"
             "To make NO CHANGES and REPORT ALL recommendations please ZERO your warning level\r\nContinue ?");
}
QString runOnServer() { return S("This utility should be run on the SERVER\r\nContinue ?"); }
QString reviewing() { return S("Reviewing stock levels..."); }
} // namespace batch_text

QString BatchSummary::text() const
{
    QString t = cancelled ? S("Stock level review cancelled: %1 of %2 parts reviewed")
                          : S("Stock level review finished: %1 of %2 parts reviewed");
    t = t.arg(reviewed).arg(records);
    t += S("\r\n%1 minimum stock levels changed\r\n%2 recommendations to review").arg(changed).arg(recommendations);
    return t;
}

std::optional<BatchSummary> RunBatch(StockLevelContext &ctx, const BatchProgress &progress, int chunkSize)
{
    if (!ctx.prompter.confirm(batch_text::powerfulFeature()) || !ctx.prompter.confirm(batch_text::runOnServer()))
        return std::nullopt;
    store::Store &st = ctx.store;
    BatchSummary summary;
    {
        store::Transaction tx(st);
        st.empty(kAslm);
        tx.commit();
    }
    summary.records = int(st.count(kStock));
    const Parameters p = ReadParameters(st);
    // Every part's sales figures in one read; parts without sales have none.
    const QHash<QString, SalesSums> sums = ctx.months > 2 ? allSalesSums(st, ctx.clock) : QHash<QString, SalesSums>();
    const int pageSize = std::max(1, chunkSize);
    int remaining = summary.records;
    QString last; // null before the first page
    bool stop = false;
    while (!stop) {
        // One transaction per chunk: a crash or Cancel keeps whole parts only.
        store::Transaction tx(st);
        // A first look at the whole chunk: a part whose review writes nothing is done without
        // its record lock; the others are reviewed again from their record under the lock.
        const std::vector<std::pair<QString, QuickLook>> looks = quickLooksAfter(ctx, last, pageSize);
        if (looks.empty()) {
            tx.commit();
            break;
        }
        for (const auto &[id, look] : looks) {
            if (progress && !progress(remaining)) {
                stop = true;
                summary.cancelled = true;
                break;
            }
            if (ctx.months <= 2) {
                // Too little history: nothing is read or changed.
                ++summary.reviewed;
                --remaining;
                last = id;
                continue;
            }
            const SalesSums partSums = sums.value(id);
            if (!look.blankSupplier) {
                ReviewInput in = look.input;
                in.sold6Sum = partSums.recent;
                in.soldAllSum = partSums.all;
                const ReviewFigures f = ComputeReview(p, in);
                if (!f.apply) {
                    // Nothing of the record changes, so its lock is not needed: only its
                    // recommendations (if any) are written, as the review under the lock would.
                    const Row record{{S("Stock #"), look.stockNo}, {S("Description"), look.description}};
                    if (!f.category.isEmpty())
                        writeRecommendation(st, ctx.clock.now(), record, f, f.category, f.minimum, f.newMinimum);
                    if (!f.lotCategory.isEmpty())
                        writeRecommendation(st, ctx.clock.now(), record, f, f.lotCategory, f.lots, f.newLots);
                    ++summary.reviewed;
                    --remaining;
                    last = id;
                    continue;
                }
            }
            const ReviewFigures f = reviewPart(ctx, id, p, partSums, &look);
            ++summary.reviewed;
            --remaining;
            last = id;
            if (f.apply)
                ++summary.changed;
        }
        tx.commit();
        if (int(looks.size()) < pageSize)
            break;
    }
    summary.recommendations = int(st.count(kAslm));
    if (progress && !summary.cancelled)
        progress(0);
    ctx.prompter.inform(summary.text());
    return summary;
}

} // namespace lumora::stocklevels
