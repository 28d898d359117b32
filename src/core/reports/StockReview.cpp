// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/StockReview.h"

#include "store/Store.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace lumora::reports {

using print::Align;
using print::BandKind;
using store::Row;

namespace {

// Turns a Latin-1 C string into a QString for the table names, field names and SQL text.
QString S(const char *text)
{
    return QString::fromLatin1(text);
}

const QString kStock = S("Stock");
const QString kMain = S("MAIN");

// Wraps a Money in a QVariant so row cells and maskOf treat it as money.
QVariant money(Money m)
{
    return QVariant::fromValue(m);
}

// A missing field, a null, or any non-Money value reads as zero.
Money moneyOf(const Row &r, const QString &field)
{
    const QVariant v = r.value(field);
    return v.metaType() == QMetaType::fromType<Money>() ? v.value<Money>() : Money();
}

/// The stock fields a review reads, by their place in its row of values.
enum StockCol {
    // The order of these members must match kStockFields, because each value indexes that array.
    PartId,
    PartNo,
    Description,
    InHand,
    MinStock,
    Bin,
    Type,
    Retail,
    Trade,
    Cost,
    Base,
    Lock,
    // Extra columns read beside the stock fields land at StockColCount, StockColCount + 1, and so
    // on.
    StockColCount, ///< the columns a read adds after the stock fields start here
};

// Catalogue names of the stock fields, indexed by StockCol.
constexpr const char *kStockFields[StockColCount] = {"Part ID",     "Stock #",     "Description", "Stock In Hand",
                                                     "Minimum Stock", "Bin",       "Type #",      "Retail Price",
                                                     "Trade Price", "Cost Price", "BasePrice",   "Lock"};

/// What a review reads: the stock fields it uses (the stock table is "s"), its filter and order,
/// and tables read beside the stock with their columns (each with an AS name).
struct StockRead {
    // The stock fields to read, in query column order; they need not follow StockCol order.
    std::vector<StockCol> fields;
    // A condition on the aliases "s" and, when joined, "p", "d" or others; an empty string means
    // no filter.
    QString where;
    // Bound to the "?" placeholders of join and where, in the order those placeholders appear.
    QVariantList binds;
    // The ORDER BY text; an empty string leaves the order to the store.
    QString order;
    // Join text placed right after "FROM Stock s".
    QString join;
    // Whole column expressions, each with its AS name. Their raw values land after StockColCount.
    QStringList extra;
};

/// One stock record as read: the fields read at their StockCol place (converted from their
/// stored form; fields not read stay invalid), the extra columns after StockColCount as read.
using Values = std::vector<QVariant>;

// A field that was not read, or is null, reads as zero.
Money moneyAt(const Values &v, int col)
{
    return v[col].metaType() == QMetaType::fromType<Money>() ? v[col].value<Money>() : Money();
}
/// A money value read in its stored form beside the stock fields (the main agent's price).
Money storedMoney(const store::Store &st, const store::FieldDef &field, const QVariant &stored)
{
    const QVariant v = st.fromStored(field, stored);
    return v.metaType() == QMetaType::fromType<Money>() ? v.value<Money>() : Money();
}
// A field that was not read gives an empty string.
QString textAt(const Values &v, int col)
{
    return v[col].toString();
}

/// Streams the records a review reads to `each`, one at a time, without keeping them: only the
/// rows the review lists are built.
template <typename Each>
void eachStock(store::Store &st, const StockRead &read, Each each)
{
    // Builds the SELECT from the listed stock fields, then the extra expressions, the join, the
    // filter and the order. It runs the query once and hands each row to each.
    QString sql = S("SELECT ");
    std::vector<const store::FieldDef *> defs;
    for (const StockCol col : read.fields) {
        const store::FieldDef &def = st.field(kStock, S(kStockFields[col]));
        defs.push_back(&def);
        // Each stock column is named with the "s." alias and its quoted catalogue name, so joined
        // tables with the same field names do not clash.
        sql += (defs.size() > 1 ? S(", s.") : S("s.")) + store::Store::quote(def.name);
    }
    for (const QString &column : read.extra)
        sql += S(", ") + column;
    sql += S(" FROM ") + st.t(kStock) + S(" s");
    if (!read.join.isEmpty())
        sql += S(" ") + read.join;
    if (!read.where.isEmpty())
        sql += S(" WHERE ") + read.where;
    if (!read.order.isEmpty())
        sql += S(" ORDER BY ") + read.order;
    // All the reads in RunReview bind values through this one call.
    QSqlQuery q = st.exec(sql, read.binds);
    // One buffer is reused for every row: columns written in one row are overwritten in the next,
    // and slots never read stay invalid. each must copy what it keeps, because the reference it
    // gets changes on the next row.
    Values values(StockColCount + read.extra.size());
    const int stockCount = int(read.fields.size());
    while (q.next()) {
        for (int i = 0; i < stockCount; ++i)
            values[read.fields[i]] = st.fromStored(*defs[i], q.value(i));
        for (int j = 0; j < read.extra.size(); ++j)
            values[StockColCount + j] = q.value(stockCount + j);
        each(std::as_const(values));
    }
    st.finishRead(q);
}

/// The join of a stock record ("s") to the main agent's list row of its part number ("p").
QString mainAgentJoin(store::Store &st, bool outer)
{
    // Matches the record to the row of the "MAIN" supplier with the same part number. COALESCE
    // lets a null stock number match an empty part number. The inner join drops unlisted parts;
    // the outer join keeps them with null "p" columns.
    const QString source = S("Source");
    return (outer ? S("LEFT JOIN ") : S("JOIN ")) + st.t(source) + S(" p ON p.") + st.f(source, S("Supplier #"))
        + S(" = '") + kMain + S("' AND p.") + st.f(source, S("Part #")) + S(" = COALESCE(s.") + st.f(kStock, S("Stock #"))
        + S(", '')");
}

/// A list row with the three fields every review copies.
Row baseRow(const Values &stock, bool partIdFirst = true)
{
    // HighValue does not read "Part ID", so its rows are built without a PartID cell.
    Row r;
    r.reserve(8);
    if (partIdFirst)
        r.append(QStringLiteral("PartID"), textAt(stock, PartId));
    r.append(QStringLiteral("PartNo"), textAt(stock, PartNo));
    r.append(QStringLiteral("Description"), textAt(stock, Description));
    return r;
}

// Up to 15 significant digits with no trailing zeros, so 1234.50 prints as "1234.5".
QString plainNumber(double value)
{
    return QString::number(value, 'g', 15);
}

// nearbyint follows the current rounding mode; under the default mode, halves go to the even
// neighbour, so 12.5 gives 12 and 13.5 gives 14.
int roundHalfEven(double v)
{
    return int(std::nearbyint(v));
}

/// Sorts rows stably by a key taken from each row once (not once per comparison).
template <typename KeyOf, typename Less>
void sortRows(std::vector<Row> &rows, KeyOf keyOf, Less less)
{
    using Key = decltype(keyOf(rows.front()));
    // Each key is computed once and paired with the row's index, so the comparisons never read the
    // rows again.
    std::vector<std::pair<Key, size_t>> keys;
    keys.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        keys.emplace_back(keyOf(rows[i]), i);
    // The store's order is often the wanted one already.
    if (std::is_sorted(keys.begin(), keys.end(), [&](const auto &a, const auto &b) { return less(a.first, b.first); }))
        return;
    // A stable sort keeps the store's order among rows with equal keys.
    std::stable_sort(keys.begin(), keys.end(), [&](const auto &a, const auto &b) { return less(a.first, b.first); });
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    for (const auto &k : keys)
        sorted.push_back(std::move(rows[k.second]));
    rows = std::move(sorted);
}

bool lessNoCase(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

/// By part number, without case.
void sortByPartNo(std::vector<Row> &rows)
{
    // The field name is built once and shared by all the calls.
    static const QString partNo = S("PartNo");
    sortRows(rows, [](const Row &r) { return r.text(partNo); }, lessNoCase);
}

// Only DeadStock and LockedParts have two orders. DeadStock is by value, highest first, or else by
// part number. LockedParts is by part number, or else by minimum stock, lowest first. Other kinds
// are left as they are.
void sortList(ReviewList &list)
{
    auto &rows = list.rows;
    switch (list.kind) {
    case ReviewKind::DeadStock:
        if (list.alternateOrder)
            sortByPartNo(rows);
        else
            sortRows(rows, [](const Row &r) { return moneyOf(r, S("Value")); }, std::greater<Money>());
        break;
    case ReviewKind::LockedParts:
        if (list.alternateOrder)
            sortRows(rows, [](const Row &r) { return r.integer(S("MinSL")); }, std::less<int>());
        else
            sortByPartNo(rows);
        break;
    default:
        break;
    }
}

} // namespace

// The number of rows left, with " Items" added, so it drops as rows are taken.
QString ReviewList::countText() const
{
    return QString::number(rows.size()) + S(" Items");
}

// A months value of zero or less asks about parts that never appear in the history, and the
// wording changes to match. The limit is printed as a whole number after the currency.
QString DeadStockCaption(int months, int limit, const QString &currency)
{
    if (months > 0)
        return S("Parts in stock which have not sold in the last ") + QString::number(months) + S(" months, over ")
            + currency + QString::number(limit);
    return S("Parts (over ") + currency + QString::number(limit) + S(") in stock which do not appear in History");
}

// Each kind sets keyField, caption and columns, then streams its read into rows. keyField then
// chooses the print layout in ReviewReport and the field code in ReviewFocusCode.
ReviewList RunReview(store::Store &st, const ReviewRequest &q)
{
    ReviewList list;
    list.kind = q.kind;
    list.mode = q.mode;
    const QString bin = st.f(kStock, S("Bin"));
    const QString inHand = st.f(kStock, S("Stock In Hand"));
    const QString type = st.f(kStock, S("Type #"));
    const QString partNo = st.f(kStock, S("Stock #"));

    switch (q.kind) {
    // A bin that is null or empty counts as no location. The SQL orders by part number, and the
    // rows are sorted again without case.
    case ReviewKind::NoLocation: {
        list.keyField = S("Location");
        list.caption = q.stockedOnly ? S("Stocked Parts with no Location") : S("All Parts with no Location");
        QString where = S("(") + bin + S(" IS NULL OR ") + bin + S(" = '')");
        if (q.stockedOnly)
            where += S(" AND ") + inHand + S(" > 0");
        eachStock(st, {{PartId, PartNo, Description}, where, {}, partNo},
                  [&](const Values &s) { list.rows.push_back(baseRow(s)); });
        sortByPartNo(list.rows);
        break;
    }
    // The inner join keeps only parts on the main agent's list. A missing agent price counts as 0
    // in the SQL, which keeps any part with a retail price.
    case ReviewKind::RetailvRRPs: {
        list.keyField = S("Greater");
        list.caption = S("Parts where Retail is greater than RRP");
        list.columns = {{S("Retail"), S("Retail")}, {S("List"), S("List")}};
        // Only the parts on the main agent's list with a retail above its price are read.
        const QString retailField = S("s.") + st.f(kStock, S("Retail Price"));
        const QString price = S("p.") + st.f(S("Source"), S("Price"));
        const QString where = retailField + S(" IS NOT NULL AND COALESCE(") + price + S(", 0) < ") + retailField;
        const store::FieldDef &priceField = st.field(S("Source"), S("Price"));
        const StockRead read{{PartId, PartNo, Description, Retail}, where,           {},
                             S("s.") + partNo + S(" DESC"),        mainAgentJoin(st, false), {price + S(" AS \"_rrp\"")}};
        eachStock(st, read, [&](const Values &s) {
            const Money retail = moneyAt(s, Retail);
            const Money rrp = storedMoney(st, priceField, s[StockColCount]);
            // The SQL compares stored values; this check compares the converted money amounts and
            // decides whether the part is listed.
            if (!(rrp < retail))
                return;
            Row r = baseRow(s);
            r.append(QStringLiteral("Retail"), money(retail));
            r.append(QStringLiteral("List"), money(rrp));
            list.rows.push_back(std::move(r));
        });
        break;
    }
    // The SQL keeps records where exactly one price is null, or where both are set and differ.
    case ReviewKind::BasevCost: {
        list.keyField = S("Greater");
        list.caption = S("Parts where Base price is different to Cost price");
        list.columns = {{S("Base"), S("Base")}, {S("Cost"), S("Cost")}};
        // SQL keeps the records whose two prices differ (one set and the other not counts).
        const QString base = S("s.") + st.f(kStock, S("BasePrice")), cost = S("s.") + st.f(kStock, S("Cost Price"));
        const QString where = S("(") + base + S(" IS NULL) <> (") + cost + S(" IS NULL) OR ") + base + S(" <> ") + cost;
        eachStock(st, {{PartId, PartNo, Description, Base, Cost}, where, {}, partNo + S(" DESC")}, [&](const Values &s) {
            // For example, a null base with a cost of 5.00 is listed, and two prices of 5.00 are
            // skipped.
            if (s[Base].isNull() == s[Cost].isNull() && moneyAt(s, Base) == moneyAt(s, Cost))
                return;
            Row r = baseRow(s);
            r.append(QStringLiteral("Base"), s[Base]);
            r.append(QStringLiteral("Cost"), s[Cost]);
            list.rows.push_back(std::move(r));
        });
        break;
    }
    // The supplier number is bound as "MAIN", so a part is listed when the "Partnos" table has no
    // row for that supplier with its number.
    case ReviewKind::MissingRRPs: {
        list.keyField = S("Missing");
        list.caption = S("Parts with no RRP");
        list.columns = {{S("Bin"), S("Bin")}};
        // The parts whose number the main agent does not list, found through the list's key.
        const QString partnos = S("Partnos");
        const QString where = S("NOT EXISTS (SELECT 1 FROM ") + st.t(partnos) + S(" n WHERE n.")
            + st.f(partnos, S("Supplier #")) + S(" = ? AND n.") + st.f(partnos, S("Part #")) + S(" = COALESCE(s.")
            + partNo + S(", ''))");
        // Most records are listed, so they are read in table order and sorted: walking the bin
        // index backwards would fetch each record on its own ("|| ''" keeps the index out of it).
        eachStock(st, {{PartId, PartNo, Description, Bin}, where, {kMain}, S("(s.") + bin + S(" || '') DESC, s.") + partNo},
                  [&](const Values &s) {
                      Row r = baseRow(s);
                      r.append(QStringLiteral("Bin"), textAt(s, Bin));
                      list.rows.push_back(std::move(r));
                  });
        break;
    }
    // Rows stay in the SQL's part-number order until ToggleReviewOrder sorts them.
    case ReviewKind::LockedParts: {
        list.keyField = S("Stock");
        list.caption = S("Parts with locked prices");
        list.indexShown = true;
        list.columns = {{S("MinSL"), S("MinSL")}};
        eachStock(st, {{PartId, PartNo, Description, MinStock}, st.f(kStock, S("Lock")) + S(" = ?"), {true}, partNo},
                  [&](const Values &s) {
                      Row r = baseRow(s);
                      r.append(QStringLiteral("MinSL"), s[MinStock]);
                      list.rows.push_back(std::move(r));
                  });
        break;
    }
    // Lists records with type "s1", nothing in hand, a minimum of 0 and a non-empty bin. The bins
    // come highest first.
    case ReviewKind::RedundantLocations: {
        list.keyField = S("Redundant");
        list.caption = S("Redundant locations");
        list.columns = {{S("Bin"), S("Bin")}};
        const QString where = type + S(" = ? AND ") + inHand + S(" = 0 AND ") + st.f(kStock, S("Minimum Stock"))
            + S(" = 0 AND ") + bin + S(" IS NOT NULL AND ") + bin + S(" <> ''");
        eachStock(st, {{PartId, PartNo, Description, Bin}, where, {S("s1")}, bin + S(" DESC, ") + partNo},
                  [&](const Values &s) {
                      Row r = baseRow(s);
                      r.append(QStringLiteral("Bin"), textAt(s, Bin));
                      list.rows.push_back(std::move(r));
                  });
        break;
    }
    // With both bin bounds empty, it lists unlocated stock. Otherwise it lists bins from fromBin
    // to toBin inclusive, compared as SQL strings.
    case ReviewKind::StockbyLocation: {
        list.keyField = S("Stock");
        list.columns = {{S("StockInHand"), S("Qty")}, {S("Bin"), S("Bin")}};
        const bool noLocation = q.fromBin.isEmpty() && q.toBin.isEmpty();
        QString where;
        QVariantList binds;
        if (noLocation) {
            where = S("(") + bin + S(" IS NULL OR ") + bin + S(" = '')");
            list.caption = q.callerCaption + S(" Stock in hand without a location");
        } else {
            where = bin + S(" >= ? AND ") + bin + S(" <= ?");
            binds << q.fromBin << q.toBin;
            list.caption = q.callerCaption + S(" Stock in hand by selected location from ") + q.fromBin + S(" to ") + q.toBin;
        }
        // Unless includeNil is set, only records with stock in hand above 0 are listed.
        if (!q.includeNil)
            where += S(" AND ") + inHand + S(" > 0");
        std::vector<StockCol> fields{Bin, PartNo, PartId, Description};
        // With hideQuantity set, "Stock In Hand" is not read, so the StockInHand cell below is an
        // invalid value and prints empty.
        if (!q.hideQuantity)
            fields.push_back(InHand);
        eachStock(st, {fields, where, binds, bin + S(", ") + partNo}, [&](const Values &s) {
            Row r;
            r.reserve(5);
            r.append(QStringLiteral("Bin"), textAt(s, Bin));
            r.append(QStringLiteral("PartNo"), textAt(s, PartNo));
            r.append(QStringLiteral("PartID"), textAt(s, PartId));
            r.append(QStringLiteral("StockInHand"), s[InHand]);
            r.append(QStringLiteral("Description"), textAt(s, Description));
            list.rows.push_back(std::move(r));
        });
        // Ranged lists are sorted again, by bin and then part number, without case. The unlocated
        // list keeps the SQL order.
        if (!noLocation)
            sortRows(
                list.rows, [](const Row &r) { return std::pair{r.text(S("Bin")), r.text(S("PartNo"))}; },
                [](const std::pair<QString, QString> &a, const std::pair<QString, QString> &b) {
                    const int c = a.first.compare(b.first, Qt::CaseInsensitive);
                    return c != 0 ? c < 0 : a.second.compare(b.second, Qt::CaseInsensitive) < 0;
                });
        break;
    }
    // Lists stock in hand with type "s1" and a cost above the limit, with no recent history line
    // and no goods-in entry in the trail.
    case ReviewKind::DeadStock: {
        list.keyField = S("DeadStock");
        list.caption = DeadStockCaption(q.months, q.limit, q.currencySymbol);
        list.indexShown = true;
        list.columns = {{S("StockInHand"), S("Qty")}, {S("Bin"), S("Bin")}, {S("Value"), S("Value")}};
        // A part is dead when no considered history line carries its number (the lines after the
        // cut-off invoice; every line for "never sold") and the trail holds no goods-in receipt
        // of it. Both are probed per part through their indexes.
        const QString hl = S("HistLine");
        QString where = inHand + S(" > 0 AND ") + type + S(" = ? AND ") + st.f(kStock, S("Cost Price")) + S(" > ?");
        // Binds must follow the placeholder order: "s1", then the limit in the cost field's stored
        // form, then the cut-off invoice when there is one, then the trail type.
        QVariantList binds{S("s1"), st.toStored(st.field(kStock, S("Cost Price")), money(Money::fromDouble(q.limit)))};
        where += S(" AND NOT EXISTS (SELECT 1 FROM ") + st.t(hl) + S(" l WHERE l.") + st.f(hl, S("Stock #")) + S(" = s.") + partNo;
        if (q.months > 0) {
            // A month counts as 30 days, so 6 months means 180 days before today.
            const QDate cutDate = q.today.addDays(-30 * q.months);
            // The latest invoice dated on or before the cut-off date, per the date and number
            // ordering. Only lines with a higher invoice number count as sales.
            const auto cutOff = st.first(S("Histhead"), {{S("Invoice Date"), S("<="), cutDate}},
                                         {{S("Invoice Date"), true}, {S("Invoice #"), true}});
            if (cutOff) {
                where += S(" AND l.") + st.f(hl, S("Invoice #")) + S(" > ?");
                binds << cutOff->value(S("Invoice #"));
            }
        }
        where += S(") AND NOT EXISTS (SELECT 1 FROM ") + st.t(S("tracer")) + S(" t WHERE t.") + st.f(S("tracer"), S("PartID"))
            + S(" = s.") + st.f(kStock, S("Part ID")) + S(" AND t.") + st.f(S("tracer"), S("Type"))
            + S(" = ?)");
        // The trail type for the second NOT EXISTS.
        binds << S("S");
        eachStock(st, {{PartId, PartNo, Description, InHand, Bin, Cost}, where, binds, partNo}, [&](const Values &s) {
            const Money cost = moneyAt(s, Cost);
            Row r = baseRow(s);
            r.append(QStringLiteral("StockInHand"), s[InHand]);
            r.append(QStringLiteral("Bin"), textAt(s, Bin));
            r.append(QStringLiteral("Cost"), money(cost));
            // The value is stock in hand times cost; for example 3 * 12.50 = 37.50.
            r.append(QStringLiteral("Value"), money(Money::fromDouble(s[InHand].toDouble() * cost.toDouble())));
            list.rows.push_back(std::move(r));
        });
        // Dead stock starts in its default order: by value, highest first.
        sortList(list);
        break;
    }
    // q.mode picks the comparison: 0 is retail against the agent's list price, 1 retail against
    // cost, 2 our trade against the agent's trade, 3 trade against base, and 4 trade against cost.
    case ReviewKind::PotentialIncrease: {
        const int m = q.mode;
        list.keyField = m == 2 ? S("Trade") : S("Margin");
        list.caption = q.callerCaption;
        // In mode 0, a percent of 50 gives 0.5: retail must be below half the list price. In the
        // other modes, a percent of 10 gives 1.1: the price must be below 110% of its reference.
        const double f = m == 0 ? (100.0 - q.percent) / 100.0 : (100.0 + q.percent) / 100.0;
        // Column names indexed by mode. The mode 2 entries are not used, because mode 2 has its
        // own columns.
        static const char *const refField[] = {"List", "Cost", "", "Base", "Cost"};
        static const char *const cmpField[] = {"Retail", "Retail", "MainTrade", "Trade", "Trade"};
        if (m == 2)
            list.columns = {{QString(), QString()}, {S("MainTrade"), S("MainTrade")}, {S("OurTrade"), S("OurTrade")},
                            {S("Sales"), S("Sales")}};
        else
            list.columns = {{S(refField[m]), S(refField[m])}, {S(cmpField[m]), S(cmpField[m])},
                            {S("percent"), S("Percent")}, {S("Sales"), S("Sales")}};
        // SQL narrows the records to those the comparison below can list (with a margin of one
        // ten-thousandth for the rounding of the multiplication); the comparison decides. Only
        // the rows found read their sales value from the movement trail.
        const auto sf = [&st](const char *field) -> QString { return S("COALESCE(s.") + st.f(kStock, S(field)) + S(", 0)"); };
        const QString mainPrice = S("COALESCE(p.") + st.f(S("Source"), S("Price")) + S(", 0)");
        // Keeps rows whose reference is non-zero and whose value is below reference * f plus one
        // stored unit, so rounding cannot drop a row the money comparison would list.
        const auto below = [&](const QString &value, const QString &ref) -> QString {
            return ref + S(" <> 0 AND CAST(") + value + S(" AS DOUBLE PRECISION) < CAST(") + ref
                + S(" AS DOUBLE PRECISION) * ? + 1");
        };
        QString where, join;
        QVariantList binds;
        // Mode 2 has no SQL filter beyond the inner join. A mode outside 0..4 reads nothing.
        switch (m) {
        case 0:
            join = mainAgentJoin(st, false);
            where = below(sf("Retail Price"), mainPrice);
            binds << f;
            break;
        case 1:
            where = below(sf("Retail Price"), sf("Cost Price"));
            binds << f;
            break;
        case 2:
            join = mainAgentJoin(st, false);
            break;
        case 3:
            where = below(sf("Trade Price"), sf("BasePrice"));
            binds << f;
            break;
        case 4:
            where = below(sf("Trade Price"), sf("Cost Price"));
            binds << f;
            break;
        default:
            where = S("1 = 0");
            break;
        }
        // The main agent's price (and its discount) of each record come with it.
        QStringList extra;
        // The discount table is left-joined, so an agent row without a discount still comes
        // through with a null "_pct".
        if (m == 0 || m == 2) {
            const QString discount = S("Discount");
            join += S(" LEFT JOIN ") + st.t(discount) + S(" d ON d.") + st.f(discount, S("Discount #")) + S(" = p.")
                + st.f(S("Source"), S("Discount #"));
            extra << S("p.") + st.f(S("Source"), S("Price")) + S(" AS \"_rrp\"")
                  << S("p.") + st.f(S("Source"), S("Discount #")) + S(" AS \"_code\"")
                  << S("d.") + st.f(discount, S("Discount %")) + S(" AS \"_pct\"");
        }
        const store::FieldDef &priceField = st.field(S("Source"), S("Price"));
        const QString tracer = S("tracer");
        // The sum of "C" trail values for the part; a part with none gives null, which reads as 0.
        extra << S("(SELECT SUM(t.") + st.f(tracer, S("Transval")) + S(") FROM ") + st.t(tracer)
            + S(" t WHERE t.") + st.f(tracer, S("PartID")) + S(" = s.") + st.f(kStock, S("Part ID")) + S(" AND t.")
            + st.f(tracer, S("Type")) + S(" = 'C') AS \"_sales\"");
        // The sales sum is always the last extra: at StockColCount + 3 for modes 0 and 2, and at
        // StockColCount otherwise.
        const int salesCol = StockColCount + int(extra.size()) - 1;
        const StockRead read{{PartId, PartNo, Description, Retail, Trade, Cost, Base}, where, binds, S("s.") + partNo,
                             join, extra};
        eachStock(st, read, [&](const Values &s) {
            const Money retail = moneyAt(s, Retail);
            const Money trade = moneyAt(s, Trade);
            const Money cost = moneyAt(s, Cost);
            const Money base = moneyAt(s, Base);
            // The main agent's list price less its discount, as the agent's list is read elsewhere.
            MainAgentPrice agent;
            if (m == 0 || m == 2) {
                agent.rrp = storedMoney(st, priceField, s[StockColCount]);
                // The discount applies only when the agent row has a discount code. For example, a
                // list price of 40.00 with 25% off gives a trade price of 30.00.
                const double d = s[StockColCount + 1].toString().isEmpty() ? 0.0 : s[StockColCount + 2].toDouble();
                agent.trade = Money::fromDouble(agent.rrp.toDouble() * (100.0 - d) / 100.0);
            }
            const MainAgentPrice *found = &agent;
            Row r = baseRow(s);
            // Returns true so a listing case can set listed in the same statement.
            auto add = [&](const char *refName, Money ref, const char *cmpName, Money cmp, double pct) {
                r.append(S(refName), money(ref));
                r.append(S(cmpName), money(cmp));
                r.append(S("percent"), roundHalfEven(pct));
                return true;
            };
            bool listed = false;
            switch (m) {
            case 0: {
                // With a list price of 40.00, a retail of 18.00 and a percent of 50, 18 < 40 * 0.5
                // = 20, so the part is listed at (40 - 18) / 40 * 100 = 55%.
                if (retail.toDouble() < found->rrp.toDouble() * f && !found->rrp.isZero())
                    listed = add("List", found->rrp, "Retail", retail,
                                 (found->rrp.toDouble() - retail.toDouble()) / found->rrp.toDouble() * 100.0);
                break;
            }
            case 1:
                // With a cost of 10.00, a retail of 10.50 and a percent of 10, 10.50 < 11.00, so
                // the part is listed with a margin of 5%.
                if (retail.toDouble() < cost.toDouble() * f && !cost.isZero())
                    listed = add("Cost", cost, "Retail", retail, (retail.toDouble() - cost.toDouble()) / cost.toDouble() * 100.0);
                break;
            case 3:
                if (trade.toDouble() < base.toDouble() * f && !base.isZero())
                    listed = add("Base", base, "Trade", trade, (trade.toDouble() - base.toDouble()) / base.toDouble() * 100.0);
                break;
            case 4:
                if (trade.toDouble() < cost.toDouble() * f && !cost.isZero())
                    listed = add("Cost", cost, "Trade", trade, (trade.toDouble() - cost.toDouble()) / cost.toDouble() * 100.0);
                break;
            case 2: {
                // Listed when the agent's discounted trade price is below ours; this mode has no
                // percent cell.
                if (found->trade < trade) {
                    r.append(S("MainTrade"), money(found->trade));
                    r.append(S("OurTrade"), money(trade));
                    listed = true;
                }
                break;
            }
            default:
                break;
            }
            if (!listed)
                return;
            // Only listed rows get the sales column, read from the stored ten-thousandths.
            r.append(S("Sales"), money(Money::fromTenThousandths(s[salesCol].toLongLong())));
            list.rows.push_back(std::move(r));
        });
        // Mode 2 is sorted by part number. The other modes are sorted by percent, highest first,
        // keeping part-number order among ties.
        if (m == 2)
            sortByPartNo(list.rows);
        else
            sortRows(list.rows, [](const Row &r) { return r.integer(S("percent")); }, std::greater<int>());
        break;
    }
    case ReviewKind::HighValue: {
        list.keyField = S("PartNo");
        // A limit of 0 changes the caption to "Value of all stock holdings".
        list.caption = q.limit != 0 ? S("High value stock holdings at Cost (over ") + q.currencySymbol
                + QString::number(q.limit) + S(")")
                                    : S("Value of all stock holdings");
        list.columns = {{S("Bin"), S("Bin")}, {S("StockInHand"), S("Qty")}, {S("Cost"), S("Cost")}, {S("value"), S("Value")}};
        const Money limit = Money::fromDouble(q.limit);
        // SQL keeps the holdings near or above the limit (a margin of one ten-thousandth for the
        // rounding of the multiplication); the comparison below decides.
        const QString holding = S("CAST(COALESCE(s.") + inHand + S(", 0) AS DOUBLE PRECISION) * COALESCE(s.")
            + st.f(kStock, S("Cost Price")) + S(", 0)");
        // The bound limit is in ten-thousandths, less one, to match the SQL product of quantity
        // and stored cost.
        const QVariantList binds{S("s1"), double(limit.tenThousandths()) - 1.0};
        eachStock(st, {{PartNo, Description, InHand, Bin, Cost}, type + S(" = ? AND ") + holding + S(" > ?"), binds, partNo},
                  [&](const Values &s) {
            const Money cost = moneyAt(s, Cost);
            const Money value = Money::fromDouble(s[InHand].toDouble() * cost.toDouble());
            // The value must be strictly above the limit, so a limit of 0 lists every holding
            // worth more than nothing.
            if (!(value > limit))
                return;
            Row r = baseRow(s, false);
            r.append(QStringLiteral("StockInHand"), s[InHand]);
            r.append(QStringLiteral("Cost"), money(cost));
            // Only the first six characters of the bin are kept.
            r.append(QStringLiteral("Bin"), textAt(s, Bin).left(6));
            r.append(QStringLiteral("value"), money(value));
            list.rows.push_back(std::move(r));
        });
        // Holdings are sorted by value, highest first.
        sortRows(list.rows, [](const Row &r) { return moneyOf(r, S("value")); }, std::greater<Money>());
        break;
    }
    }
    return list;
}

// Other kinds ignore the call. For these two, each call switches the order and sorts the rows
// again.
void ToggleReviewOrder(ReviewList &list)
{
    if (list.kind != ReviewKind::DeadStock && list.kind != ReviewKind::LockedParts)
        return;
    list.alternateOrder = !list.alternateOrder;
    sortList(list);
}

// A row outside the list returns nothing and leaves the list as it was. Otherwise the row is
// removed and its PartID text returned.
std::optional<QString> TakeReviewRow(ReviewList &list, int row)
{
    if (row < 0 || row >= int(list.rows.size()))
        return std::nullopt;
    const QString id = list.rows.at(size_t(row)).text(S("PartID"));
    list.rows.erase(list.rows.begin() + row);
    return id;
}

int ReviewFocusCode(const QString &key)
{
    // The stock window's codes: 0 Description, 1 In Hand, 2 Our Retail, 3 Cost, 4 Bin, 7 Wholesale.
    if (key == QLatin1String("Stock"))
        return 1;
    // "Margin" and "Greater" both select the retail field.
    if (key == QLatin1String("Margin") || key == QLatin1String("Greater"))
        return 2;
    if (key == QLatin1String("DeadStock"))
        return 3;
    if (key == QLatin1String("Location"))
        return 4;
    if (key == QLatin1String("Trade"))
        return 7;
    // Any other key, such as "PartNo", "Missing" or "Redundant", selects the description.
    return 0;
}

namespace {

print::FontSpec font(double size, bool bold)
{
    print::FontSpec f;
    f.pointSize = size;
    f.bold = bold;
    return f;
}

// A field named like a money column, matched without case (so "value" counts), gets the
// two-decimal mask. Other fields get no mask.
QString maskOf(const QString &field)
{
    static const QStringList moneyFields{S("Retail"), S("List"), S("Base"), S("Cost"), S("Value"), S("MainTrade"),
                                         S("OurTrade"), S("Trade"), S("Sales")};
    for (const QString &m : moneyFields)
        if (field.compare(m, Qt::CaseInsensitive) == 0)
            return S("0.00");
    return {};
}

struct Col {
    QString caption;
    QString field;
};

// Four columns under a centred heading, with left edges from 0 to 78 and the last reaching 190. A
// column with no field shows only its header. The Description caption is padded with spaces, so it
// is trimmed before the test that keeps it left-aligned.
void locationLayout(print::Report &r, const ReviewList &list, const QString &company, const Col (&cols)[4])
{
    r.band(BandKind::Title, 18);
    r.addText(BandKind::Title, QRectF(0, 0, 0, 7), company, Align::Centre).font = font(14, true);
    r.addText(BandKind::Title, QRectF(0, 9, 0, 6), list.caption, Align::Centre).font = font(11, true);
    const double lefts[] = {0, 22, 62, 78};
    const double widths[] = {20, 38, 14, 112};
    const Align aligns[] = {Align::Left, Align::Left, Align::Right, Align::Left};
    r.band(BandKind::ColumnHeader, 7);
    r.band(BandKind::Detail, 5);
    for (int i = 0; i < 4; ++i) {
        r.addText(BandKind::ColumnHeader, QRectF(lefts[i], 1, widths[i], 5), cols[i].caption,
                  cols[i].caption.trimmed() == QLatin1String("Description") ? Align::Left : aligns[i])
            .font = font(9, true);
        if (!cols[i].field.isEmpty())
            r.addField(BandKind::Detail, QRectF(lefts[i], 0.5, widths[i], 4), cols[i].field, maskOf(cols[i].field), aligns[i])
                .font = font(8, false);
    }
}

// Six columns under the heading, the date and a count line. A column with an empty caption or
// field leaves out that part, so the two empty columns in most layouts print nothing.
void wideLayout(print::Report &r, const ReviewList &list, const QString &company, const QString &countLine,
                const Col (&cols)[6])
{
    r.band(BandKind::Title, 30);
    r.addText(BandKind::Title, QRectF(0, 0, 0, 7), company, Align::Centre).font = font(14, true);
    r.addText(BandKind::Title, QRectF(0, 9, 0, 6), list.caption, Align::Centre).font = font(11, true);
    r.addDate(BandKind::Title, QRectF(0, 16, 0, 5), false, Align::Right);
    r.addLines(BandKind::Title, QRectF(0, 16, 120, 5), QString());
    r.addText(BandKind::Title, QRectF(0, 23, 0, 5), countLine);
    const double lefts[] = {0, 36, 108, 124, 144, 168};
    const double widths[] = {35, 70, 15, 18, 22, 22};
    const Align aligns[] = {Align::Left, Align::Left, Align::Left, Align::Right, Align::Right, Align::Right};
    r.band(BandKind::ColumnHeader, 7);
    r.band(BandKind::Detail, 5);
    for (int i = 0; i < 6; ++i) {
        if (!cols[i].caption.isEmpty())
            r.addText(BandKind::ColumnHeader, QRectF(lefts[i], 1, widths[i], 5), cols[i].caption, aligns[i]).font = font(9, true);
        if (!cols[i].field.isEmpty())
            r.addField(BandKind::Detail, QRectF(lefts[i], 0.5, widths[i], 4), cols[i].field, maskOf(cols[i].field), aligns[i])
                .font = font(8, false);
    }
}

} // namespace

// Copies the rows into the report and picks a layout from keyField. "Greater" is split by kind
// into Retail/RRP and Cost/Base columns.
print::Report ReviewReport(const ReviewList &list, const QString &company, const QString &currency)
{
    print::Report r;
    r.name = list.caption;
    r.printIfEmpty = true;
    r.page.leftMm = r.page.rightMm = 10;
    r.page.topMm = r.page.bottomMm = 12;
    r.rows = list.rows;
    const QString n = QString::number(list.rows.size());
    const QString key = list.keyField;
    if (key == QLatin1String("Location") || key == QLatin1String("Missing") || key == QLatin1String("Redundant")) {
        locationLayout(r, list, company,
                       {{S("Bin"), S("Bin")}, {S("Part No"), S("PartNo")}, {QString(), QString()},
                        {S("         Description"), S("Description")}});
    } else if (key == QLatin1String("Stock")) {
        locationLayout(r, list, company,
                       {{S("Bin"), S("Bin")}, {S("Part No"), S("PartNo")}, {S("Stock"), S("StockInHand")},
                        {S("         Description"), S("Description")}});
    } else if (key == QLatin1String("Greater") && list.kind == ReviewKind::RetailvRRPs) {
        wideLayout(r, list, company, S("Parts found = ") + n,
                   {{S("Part Number"), S("PartNo")}, {S("Description"), S("Description")}, {}, {},
                    {S("Retail"), S("Retail")}, {S("RRP"), S("List")}});
    } else if (key == QLatin1String("Greater")) {
        wideLayout(r, list, company, S("Parts found = ") + n,
                   {{S("Part Number"), S("PartNo")}, {S("Description"), S("Description")}, {}, {},
                    {S("Cost"), S("Cost")}, {S("Base"), S("Base")}});
    } else if (key == QLatin1String("DeadStock") || key == QLatin1String("PartNo")) {
        // HighValue ("PartNo") has no count line. Dead stock adds its total value only when that
        // total is not zero.
        QString count = key == QLatin1String("PartNo") ? QString() : S("Parts found = ") + n;
        if (key == QLatin1String("DeadStock")) {
            Money total;
            for (const Row &row : list.rows)
                total += moneyOf(row, S("Value"));
            if (!total.isZero())
                count += S(" with TOTAL value of ") + currency + plainNumber(total.toDouble());
        }
        // HighValue rows store their value as "value", dead stock as "Value"; the detail field
        // must use the row's own name.
        const QString value = key == QLatin1String("PartNo") ? S("value") : S("Value");
        wideLayout(r, list, company, count,
                   {{S("Part Number"), S("PartNo")}, {S("Description"), S("Description")}, {S("Bin"), S("Bin")},
                    {S("Qty"), S("StockInHand")}, {S("Cost"), S("Cost")}, {S("Value"), value}});
    } else if (key == QLatin1String("Trade")) {
        wideLayout(r, list, company, S("Parts found = ") + n,
                   {{S("Part Number"), S("PartNo")}, {S("Description"), S("Description")}, {}, {},
                    {S("RTP"), S("MainTrade")}, {S("Our Trade"), S("OurTrade")}});
    } else { // Margin
        // For the margin modes, the reference and compared fields come from the list's first two
        // columns, such as "Cost" and "Retail".
        const QString ref = list.columns.size() > 0 ? list.columns[0].field : QString();
        const QString cmp = list.columns.size() > 1 ? list.columns[1].field : QString();
        r.band(BandKind::Title, 24);
        r.addText(BandKind::Title, QRectF(0, 0, 0, 7), list.caption, Align::Centre).font = font(12, true);
        r.addDate(BandKind::Title, QRectF(0, 9, 0, 5), false, Align::Right);
        r.addText(BandKind::Title, QRectF(0, 16, 0, 5), n + S(" parts found"));
        const Col cols[] = {{S("Part"), S("PartNo")}, {S("Description"), S("Description")}, {ref, ref}, {cmp, cmp},
                            {S("Percent"), S("percent")}};
        const double lefts[] = {0, 36, 110, 136, 162};
        const double widths[] = {35, 72, 24, 24, 24};
        r.band(BandKind::ColumnHeader, 7);
        r.band(BandKind::Detail, 5);
        for (int i = 0; i < 5; ++i) {
            const Align a = i < 2 ? Align::Left : Align::Right;
            r.addText(BandKind::ColumnHeader, QRectF(lefts[i], 1, widths[i], 5), cols[i].caption, a).font = font(9, true);
            r.addField(BandKind::Detail, QRectF(lefts[i], 0.5, widths[i], 4), cols[i].field, maskOf(cols[i].field), a)
                .font = font(8, false);
        }
    }
    return r;
}

} // namespace lumora::reports

namespace lumora::reports {

// The position of each choice equals the mode RunReview takes. The number is the default percent,
// and the phrase goes into the report caption.
const std::vector<MarginChoice> &MarginChoices()
{
    static const std::vector<MarginChoice> choices{
        {0, QStringLiteral("Potential Increases, where RETAIL is less than RRP by....."), 50,
         QStringLiteral(" - Retail is LESS than RRP by more than ")},
        {1, QStringLiteral("Small margins, where RETAIL is above COST by less than...."), 10,
         QStringLiteral(" - Retail margin is LESS than ")},
        {2, QStringLiteral("TRADE price greater than Main agent's TRADE"), 0,
         QStringLiteral(" - Trade Price is greater than Main agent's ")},
        {3, QStringLiteral("Small margins, where W'SALE/TRADE is above BASE by less than...."), 10,
         QStringLiteral(" - W'sale/Trade margin over BASE is LESS than ")},
        {4, QStringLiteral("Small margins, where W'SALE/TRADE is above COST by less than...."), 10,
         QStringLiteral(" - W'sale/Trade margin over COST is LESS than ")}};
    return choices;
}

// A kind outside the choices gives an empty caption. The percent is zero-padded to at least two
// digits, so 5 gives "05" and 150 gives "150". Kind 2 has no percent.
QString MarginReportCaption(int kind, int percent)
{
    const auto &choices = MarginChoices();
    if (kind < 0 || kind >= int(choices.size()))
        return {};
    QString caption = QStringLiteral("Report part records where ") + choices[size_t(kind)].phrase + QLatin1Char(' ');
    if (kind != 2)
        caption += QStringLiteral("%1").arg(percent, 2, 10, QLatin1Char('0'));
    return caption;
}

} // namespace lumora::reports
