// SPDX-License-Identifier: GPL-3.0-or-later
#include "stock/PartSearch.h"

#include "base/Codes.h"
#include "stock/StockRecordEditor.h"

#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "pricing/PriceTiers.h"
#include "stock/PartRules.h"
#include "store/Csv.h"
#include "store/RecordLock.h"
#include "store/Store.h"
#include "store/TextIndex.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlError>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace lumora::stock {

using store::Row;
using store::Store;

namespace {
// Table and field names, used both as keys for the store's name lookups (s.t, s.f) and as Row
// field names; kEq is the comparison operator passed in the condition lists of select and first.
const QString kStock = QStringLiteral("Stock");
const QString kPartnos = QStringLiteral("Partnos");
const QString kSource = QStringLiteral("Source");
const QString kPartId = QStringLiteral("Part ID");
const QString kStockNo = QStringLiteral("Stock #");
const QString kPartNo = QStringLiteral("Part #");
const QString kSupplierNo = QStringLiteral("Supplier #");
const QString kDescription = QStringLiteral("Description");
const QString kInHand = QStringLiteral("Stock In Hand");
const QString kRetail = QStringLiteral("Retail Price");
const QString kTrade = QStringLiteral("Trade Price");
const QString kCost = QStringLiteral("Cost Price");
const QString kBase = QStringLiteral("BasePrice");
const QString kWeb = QStringLiteral("WebPrice");
const QString kList = QStringLiteral("ListPrice");
const QString kType = QStringLiteral("Type #");
const QString kVatCode = QStringLiteral("Vat Code");
const QString kSellQty = QStringLiteral("SellQty");
const QString kReorder = QStringLiteral("Re-order Quantity");
const QString kEq = QStringLiteral("=");

/// The largest quantity one line may sell.
constexpr double kMaxSaleQuantity = 1000;
/// Rows a page reads at most; a screenful is far less.
constexpr int kMaxPageRows = 500;

// Up to 15 significant digits in 'g' form, so a whole quantity prints as "3" rather than "3.00"
// and a fraction keeps its digits; used for quantities in the wild list and in the sales-quantity
// prompt.
QString numberText(double v)
{
    return QString::number(v, 'g', 15);
}

// Every paging call (pageRows, nearest, pageAt, before, after) reads its key from this field, so
// the key it binds and the ORDER BY column are always the same field.
const QString &indexField(SearchOrder order)
{
    return order == SearchOrder::PartNumber ? kStockNo : kDescription;
}

/// The column list of a table, quoted, optionally with a table alias.
QString columnsOf(const Store &s, const QString &table, const QString &alias = {})
{
    // Columns come out in the table definition's order; selectStock relies on this, and readLines
    // reads value i+1 into field i of m_fields, which the constructor builds from the same
    // definition.
    QStringList cols;
    for (const store::FieldDef &fd : s.table(table).fields)
        cols << (alias.isEmpty() ? QString() : QString(alias + QLatin1Char('.'))) + Store::quote(fd.name);
    return cols.join(QStringLiteral(", "));
}

// The starting price of a pricing tier before the customer's adjustment: 0 retail, 1 trade, 2 and
// 3 base, 4 web. Any other tier gives a default Money, which CustomerPanelPrices leaves unclamped.
Money tierPrice(int tier, const PanelInput &in, bool webDefRetail)
{
    switch (tier) {
    case 0: return in.retail;
    case 1: return in.trade;
    case 2:
    case 3: return in.base;
    // A zero web price falls back to retail when WebDefRetail is set, else to trade;
    // PartSearch::sell applies the same rule to its pick.
    case 4: return !in.web.isZero() ? in.web : (webDefRetail ? in.retail : in.trade);
    default: return {};
    }
}
} // namespace

// ---- texts -----------------------------------------------------------------------------------

namespace searchtext {
QString FoundLinked(const QString &number, const QString &stockNo)
{
    return number + QStringLiteral(" has been found in stock linked to ") + stockNo;
}
QString Superseded(const QString &number, const QString &mainNumber)
{
    // Prompts that span several lines break them with "\r\n".
    return number + QStringLiteral(" has been found superceeded to ") + mainNumber + QStringLiteral("\r\n")
        + QStringLiteral("Do you wish to add it to stock under the new number?");
}
QString NearestFound(const QString &number, const QString &nearest)
{
    return QStringLiteral("Nearest found to ") + number + QStringLiteral(" is ") + nearest + QStringLiteral("\r\n")
        + QStringLiteral("Is ") + nearest + QStringLiteral(" the number you want to use ?");
}
QString NotOnYourSystem(const QString &number)
{
    return number + QStringLiteral(" is not on your system\r\n") + QStringLiteral("Do you wish to add it ?");
}
QString NotOnThisSystem(const QString &number)
{
    return number + QStringLiteral(" is not on this system");
}
QString SellFromList(const QString &number)
{
    return QStringLiteral("Selling ") + number + QStringLiteral(" straight from manufacturer's list\r\n")
        + QStringLiteral("No stock record, No order generated.\r\n") + QStringLiteral("Do you want to SELL REGARDLESS ?\r\n")
        + QStringLiteral("NOTE: Manual edit may be required !");
}
QString ResetSellQty(const QString &typedQuantity)
{
    return QStringLiteral("You're not selling the NORMAL SALES QTY of this part\r\nWould you like to RESET the NORMAL SALES QTY to ")
        + typedQuantity + QStringLiteral(" ?");
}
} // namespace searchtext

// ---- settings --------------------------------------------------------------------------------

SearchOrder ReadSearchOrder(platform::Registry &registry)
{
    using namespace searchsetting;
    // The first read stores DESCRIPTION, so the setting exists from then on. Any stored value
    // other than PART NUMBER (spaces around it and case ignored) means Description order.
    if (!registry.contains(kStockSearch, kSearchOrder))
        registry.setValue(kStockSearch, kSearchOrder, QStringLiteral("DESCRIPTION"));
    return registry.text(kStockSearch, kSearchOrder).trimmed().compare(QLatin1String("PART NUMBER"), Qt::CaseInsensitive) == 0
        ? SearchOrder::PartNumber
        : SearchOrder::Description;
}

void WriteSearchOrder(platform::Registry &registry, SearchOrder order)
{
    registry.setValue(searchsetting::kStockSearch, searchsetting::kSearchOrder,
                      order == SearchOrder::PartNumber ? QStringLiteral("PART NUMBER") : QStringLiteral("DESCRIPTION"));
}

LastSearch ReadLastSearch(const platform::Registry &registry)
{
    using namespace searchsetting;
    // Both last-search texts live in one LastSearch section; unlike the search order, no default
    // is written on reading.
    return {registry.text(kLastSearch, kPartNumber), registry.text(kLastSearch, searchsetting::kDescription)};
}

void WriteLastSearch(platform::Registry &registry, const LastSearch &last)
{
    using namespace searchsetting;
    registry.setValue(kLastSearch, kPartNumber, last.partNumber);
    registry.setValue(kLastSearch, searchsetting::kDescription, last.description);
}

std::vector<SellModeChoice> SellModes(const SearchCaller &caller)
{
    // The job-template test comes first, so a template caller that is also an estimate gets "Add
    // to JOB". Only plain callers are offered One Off as well.
    if (caller.kind == CallerKind::JobTemplate)
        return {{SellMode::Sell, QStringLiteral("Add to JOB")}};
    if (caller.estimate)
        return {{SellMode::Sell, QStringLiteral("Add to ESTIMATE")}};
    return {{SellMode::Sell, QStringLiteral("Sell to INVOICE")}, {SellMode::OneOff, QStringLiteral("Order ONE OFF")}};
}

QString SellButtonCaption(SellMode mode)
{
    return mode == SellMode::OneOff ? QStringLiteral("One Off") : QStringLiteral("Sell");
}

SearchSettings ReadSearchSettings(Store &store, SearchSettings base)
{
    // The Varnwell and System rows override the passed-in values only when they exist; a missing
    // row leaves the caller's values as given.
    if (const auto v = store.first(QStringLiteral("Varnwell"))) {
        base.sellIn = v->logical(QStringLiteral("SellIn"));
        base.useDeadStock = v->logical(QStringLiteral("UseDeadStock"));
    }
    if (const auto sys = store.first(QStringLiteral("System")))
        base.webDefRetail = sys->isNull(QStringLiteral("WebDefRetail")) || sys->logical(QStringLiteral("WebDefRetail"));
    return base;
}

// ---- prices ----------------------------------------------------------------------------------

PanelPrices CustomerPanelPrices(const PanelInput &in, const SearchCustomer &customer, bool webDefRetail)
{
    const int tier = pricing::PriceTier(customer.termsCode);
    // Money × factor holds the product to the currency's four places.
    Money price = tierPrice(tier, in, webDefRetail) * customer.adjustmentFactor;
    const Money zero;
    // Clamps by tier, and only for a positive price. Tier 0: retail 10.00 × 0.8 = 8.00 is lifted
    // to a trade of 9.00. Tier 1: capped at retail; below base it becomes base × 1.1, so trade
    // 5.00 × 0.5 = 2.50 with base 3.00 gives 3.30. Tiers 2 and 3: capped at trade.
    switch (tier) {
    case 0:
        if (price > zero && price < in.trade)
            price = in.trade;
        break;
    case 1:
        if (price > zero && price > in.retail)
            price = in.retail;
        if (price > zero && price < in.base)
            price = in.base * 1.1;
        break;
    case 2:
    case 3:
        if (price > zero && price > in.trade)
            price = in.trade;
        break;
    default:
        break;
    }
    PanelPrices out;
    out.displayPrice = price;
    // With VAT charged, the price is taken through double and rounded to two places: 10.00 at 20%
    // gives 12.00. Without VAT, the inclusive price equals the net price.
    out.displayInclVat = customer.chargeVat
        ? Money::fromDouble(RoundMoney(2, price.toDouble() * (1.0 + in.vatRate / 100.0)))
        : price;
    // A zero list price leaves listPriceIncl at its default.
    if (!in.list.isZero())
        out.listPriceIncl = in.list * (1.0 + in.vatRate / 100.0);
    // Flags a positive list price that is below the customer's price.
    out.ourPriceRed = in.list > zero && in.list < price;
    return out;
}

Money ListLine::discountedPrice() const
{
    // With no percentage, the list price is returned unchanged. Otherwise 12.50 at 20% gives
    // 10.00. The result is not rounded here: oneOffFromList rounds it, and sellFromList's cost is
    // rounded in finishSale.
    if (!discountPercent)
        return price;
    return Money::fromDouble(price.toDouble() * (100.0 - *discountPercent) / 100.0);
}

// ---- lookups ---------------------------------------------------------------------------------

std::vector<DeadStockLine> DeadStockOf(Store &s, const QString &partNo)
{
    // LEFT JOIN, so a branch with no Locator row still appears with empty name, phone and e-mail.
    // The first arg call fills %1–%8 and the second fills %9, the lowest marker left.
    const QString sql = QStringLiteral("SELECT d.%1, d.%2, d.%3, l.%4, l.%5, l.%6 FROM %7 d LEFT JOIN %8 l ON l.%9 = d.%1 "
                                       "WHERE d.%2 = ? ORDER BY d.%1")
                            .arg(s.f(QStringLiteral("Deadstck"), QStringLiteral("Branch")),
                                 s.f(QStringLiteral("Deadstck"), QStringLiteral("PartNo")),
                                 s.f(QStringLiteral("Deadstck"), QStringLiteral("Qty")),
                                 s.f(QStringLiteral("Locator"), QStringLiteral("Name")),
                                 s.f(QStringLiteral("Locator"), QStringLiteral("Phone")),
                                 s.f(QStringLiteral("Locator"), QStringLiteral("EMail")),
                                 s.t(QStringLiteral("Deadstck")), s.t(QStringLiteral("Locator")))
                            .arg(s.f(QStringLiteral("Locator"), QStringLiteral("Branch")));
    // The number is trimmed and upper-cased before binding, so only Deadstck rows stored in that
    // form match.
    QSqlQuery q = s.exec(sql, {partNo.trimmed().toUpper()});
    std::vector<DeadStockLine> out;
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toString(),
                       q.value(4).toString(), q.value(5).toString()});
    s.finishRead(q);
    return out;
}

QStringList LinkedNumbers(Store &s, const QString &partId)
{
    // DISTINCT and IS NOT NULL are applied in SQL. The loop also drops blank or whitespace-only
    // numbers, which SQL does not trim.
    const QString sql = QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %3 = ? AND %1 IS NOT NULL ORDER BY %1")
                            .arg(s.f(kPartnos, kPartNo), s.t(kPartnos), s.f(kPartnos, kPartId));
    QSqlQuery q = s.exec(sql, {partId});
    QStringList out;
    while (q.next())
        if (!q.value(0).toString().trimmed().isEmpty())
            out << q.value(0).toString();
    s.finishRead(q);
    return out;
}

// ---- the search ------------------------------------------------------------------------------

Money StockRecord::money(const QString &field) const
{
    return ToMoney(value(field));
}

Row StockRecord::toRow() const
{
    Row r;
    // A default StockRecord has no shared column set and yields an empty Row. Otherwise names and
    // values pair up by position.
    if (!m_columns)
        return r;
    for (int i = 0; i < m_columns->names.size(); ++i)
        r.set(m_columns->names.at(i), m_values.at(i));
    return r;
}

PartSearch::PartSearch(StockContext &context, SearchSettings settings, SearchWindows &windows, platform::Shell *shell)
    : m_ctx(context), m_settings(std::move(settings)), m_windows(windows), m_shell(shell)
{
    // VAT rates are cached once per PartSearch; a rate changed afterwards is not seen by this
    // object. completeLines gives 0.0 for an unknown code.
    for (const Row &v : m_ctx.store.select(QStringLiteral("VAT")))
        m_vatRates.insert(v.text(kVatCode), v.number(QStringLiteral("Vat Rate")));
    // Columns maps each lower-cased name to its position, for case-insensitive lookup, and keeps
    // the names in table order. The set is shared by every StockRecord this search reads, so each
    // record holds only its values. m_fields points into the store's table definition.
    auto columns = std::make_shared<StockRecord::Columns>();
    for (const store::FieldDef &fd : m_ctx.store.table(kStock).fields) {
        columns->index.insert(fd.name.toLower(), int(columns->names.size()));
        columns->names << fd.name;
        m_fields.push_back(&fd);
    }
    m_columns = columns;
}

QSqlQuery &PartSearch::prepared(const QString &sql, const QVariantList &binds)
{
    // Prepared queries are cached by SQL text and are forward-only, since each result is read
    // once. Once more than 100 are cached, the whole cache is dropped before the new one goes in.
    // Binds are set by position on every call, replacing earlier values.
    auto it = m_queries.find(sql);
    if (it == m_queries.end()) {
        QSqlQuery q(m_ctx.store.database());
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw store::StoreError(q.lastError().text());
        if (m_queries.size() > 100)
            m_queries.clear();
        it = m_queries.insert(sql, q);
    }
    // The returned reference lives in the cache; a later call to prepared can clear the cache, so
    // callers finish reading before making another call.
    QSqlQuery &q = *it;
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds.at(i));
    if (!q.exec()) {
        // The error is copied before erase, because erase destroys the query whose lastError it
        // comes from. Dropping the entry makes the next call with this SQL prepare afresh.
        const store::StoreError e(q.lastError().text());
        m_queries.erase(it);
        throw e;
    }
    return q;
}

QString PartSearch::selectStock() const
{
    const Store &s = m_ctx.store;
    // The row id comes first, then every Stock column; readLines reads value(0) as the row id and
    // value(i+1) as field i.
    return QStringLiteral("SELECT %1, %2 FROM %3").arg(Store::quote(Store::rowIdField(s.table(kStock))), columnsOf(s, kStock),
                                                      s.t(kStock));
}

std::vector<StockLine> PartSearch::readLines(const QString &sql, const QVariantList &binds)
{
    QSqlQuery &q = prepared(sql, binds);
    std::vector<StockLine> out;
    const int n = int(m_fields.size());
    while (q.next()) {
        QVariantList values;
        values.reserve(n);
        for (int i = 0; i < n; ++i)
            values << m_ctx.store.fromStored(*m_fields[size_t(i)], q.value(i + 1));
        StockLine l;
        l.rowId = q.value(0).toLongLong();
        l.record = StockRecord(m_columns, std::move(values));
        out.push_back(std::move(l));
    }
    // The query is finished before completeLines runs, because completeLines runs its own prepared
    // queries, which may clear the cache that holds q.
    m_ctx.store.finishRead(q);
    q.finish();
    completeLines(out);
    return out;
}

void PartSearch::completeLines(std::vector<StockLine> &lines)
{
    const auto col = [this](const QString &name) { return m_columns->index.value(name.toLower()); };
    const int vat = col(kVatCode), retail = col(kRetail), trade = col(kTrade), base = col(kBase), web = col(kWeb),
              list = col(kList), stockNo = col(kStockNo), supplier = col(kSupplierNo), inHand = col(kInHand);
    for (StockLine &l : lines) {
        const StockRecord &r = l.record;
        // A VAT code missing from the VAT table gives a rate of 0.
        l.vatRate = m_vatRates.value(r.at(vat).toString(), 0.0);
        // Panel prices are worked out only after a successful selectCustomer; otherwise l.prices
        // stays at its default.
        if (m_customer.found) {
            const PanelInput in{ToMoney(r.at(retail)), ToMoney(r.at(trade)), ToMoney(r.at(base)), ToMoney(r.at(web)),
                                ToMoney(r.at(list)), l.vatRate};
            l.prices = CustomerPanelPrices(in, m_customer, m_settings.webDefRetail);
        }
    }
    // onOrder and colour are set only when colourizing is on and there are lines.
    if (!m_settings.colourize || lines.empty())
        return;
    // One look at the orders for the whole page: red marks a part with an order line.
    Store &s = m_ctx.store;
    QSet<QString> ordered;
    // Stock numbers go in IN lists of at most 50, so 120 lines take three queries of 50, 50 and
    // 20. Each chunk size is its own SQL text and so its own cache entry.
    for (size_t from = 0; from < lines.size(); from += 50) {
        const size_t to = std::min(lines.size(), from + 50);
        QStringList marks;
        QVariantList binds;
        for (size_t i = from; i < to; ++i) {
            marks << QStringLiteral("?");
            binds << lines[i].record.at(stockNo);
        }
        const QString sql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 IN (%4)")
                                .arg(s.f(QStringLiteral("Orders"), kSupplierNo), s.f(QStringLiteral("Orders"), kPartNo),
                                     s.t(QStringLiteral("Orders")), marks.join(QStringLiteral(", ")));
        QSqlQuery &q = prepared(sql, binds);
        while (q.next())
            ordered.insert(q.value(0).toString() + QLatin1Char('\n') + q.value(1).toString());
        s.finishRead(q);
        q.finish();
    }
    for (StockLine &l : lines) {
        l.onOrder = ordered.contains(l.record.at(supplier).toString() + QLatin1Char('\n') + l.record.at(stockNo).toString());
        // Red (on order) takes precedence over grey (nothing in hand, including an empty field,
        // which reads as 0); every other line is navy.
        l.colour = l.onOrder                            ? RowColour::Red
            : l.record.at(inHand).toDouble() <= 0        ? RowColour::Grey
                                                          : RowColour::Navy;
    }
}

bool PartSearch::selectCustomer(int customerId)
{
    // Cleared before the lookup, so an unknown customer leaves no selection and later pages carry
    // no panel prices.
    m_customer = {};
    const auto row = m_ctx.store.findKey(QStringLiteral("Customer"), {customerId});
    if (!row)
        return false;
    m_customer.found = true;
    m_customer.id = customerId;
    m_customer.name = row->text(QStringLiteral("Name"));
    m_customer.termsCode = row->text(QStringLiteral("Terms #"));
    // The factor comes from the customer's sign text together with the adjustment percentage.
    m_customer.adjustmentFactor =
        pricing::AdjustmentFactor(row->text(QStringLiteral("+/-")), row->number(QStringLiteral("Adjustment %")));
    m_customer.chargeVat = row->logical(QStringLiteral("Charge Vat"));
    return true;
}

QString PartSearch::recordCountText()
{
    return searchtext::RecordCount + QString::number(m_ctx.store.count(kStock));
}

std::vector<StockLine> PartSearch::pageRows(SearchOrder order, const QString &key, qint64 rowId, bool forward,
                                            bool inclusive, int rows)
{
    Store &s = m_ctx.store;
    const QString field = s.f(kStock, indexField(order));
    const QString id = Store::quote(Store::rowIdField(s.table(kStock)));
    // A page reads between 1 and kMaxPageRows rows.
    rows = std::clamp(rows, 1, kMaxPageRows);
    // Keyset paging over the index: the first conjunct is the index range; equal keys follow the
    // row identity, which the index carries along on SQLite.
    QString where;
    QVariantList binds;
    // Row id 0 means there is no starting row, only a key range. Otherwise keyset paging on (key,
    // row id): going forward exclusive after "BOLT" at row 17 gives "Description >= ? AND
    // (Description > ? OR rowid > ?)", binding BOLT, BOLT and 17. Inclusive uses ">=" on the row
    // id, so row 17 itself is included.
    if (rowId == 0) {
        where = field + (forward ? (inclusive ? QStringLiteral(" >= ?") : QStringLiteral(" > ?"))
                                 : (inclusive ? QStringLiteral(" <= ?") : QStringLiteral(" < ?")));
        binds << key;
    } else {
        const QString op = forward ? (inclusive ? QStringLiteral(">=") : QStringLiteral(">"))
                                   : (inclusive ? QStringLiteral("<=") : QStringLiteral("<"));
        where = QStringLiteral("%1 %4= ? AND (%1 %4 ? OR %2 %3 ?)")
                    .arg(field, id, op, forward ? QStringLiteral(">") : QStringLiteral("<"));
        binds << key << key << rowId;
    }
    // A backward read sorts both keys descending, so LIMIT takes the rows nearest the key; they
    // are put back into ascending order after reading.
    const QString dir = forward ? QString() : QStringLiteral(" DESC");
    const QString sql = selectStock()
        + QStringLiteral(" WHERE %1 ORDER BY %2%4, %3%4 LIMIT %5").arg(where, field, id, dir).arg(rows);
    std::vector<StockLine> out = readLines(sql, binds);
    if (!forward)
        std::reverse(out.begin(), out.end());
    return out;
}

StockPage PartSearch::nearest(SearchOrder order, const QString &text, int rows)
{
    const QString key = text.toUpper();
    StockPage page;
    // First the rows from the key onward, the key itself included; a full page puts the cursor on
    // row 0.
    std::vector<StockLine> after = pageRows(order, key, 0, true, true, rows);
    std::vector<StockLine> all;
    // A short page is filled from before the key. With a page of 20 and 5 rows found, up to 15
    // rows before the first one are read, and the cursor sits on that first found row, at the
    // index equal to the number read before it.
    if (int(after.size()) < rows) {
        // Near the end of the index the grid shows the last rows, the cursor on the last one
        // when nothing follows the text.
        if (after.empty()) {
            // This top code point stands as a key past every stored key, so the inclusive backward
            // read takes the last rows of the index.
            all = pageRows(order, QStringLiteral("\U0010FFFF"), 0, false, true, rows);
            page.current = int(all.size()) - 1;
        } else {
            all = pageRows(order, after.front().record.text(indexField(order)), after.front().rowId, false, false,
                           rows - int(after.size()));
            page.current = int(all.size());
        }
    } else {
        page.current = 0;
    }
    // Exact only when the first row at or after the key has exactly the upper-cased text; false
    // when nothing follows.
    page.exact = !after.empty() && after.front().record.text(indexField(order)) == key;
    all.insert(all.end(), std::make_move_iterator(after.begin()), std::make_move_iterator(after.end()));
    page.rows = std::move(all);
    // An empty result has no current row.
    if (page.rows.empty())
        page.current = -1;
    return page;
}

StockPage PartSearch::pageAt(SearchOrder order, const QString &partId, int rows)
{
    // The record is found by Part ID; the page then starts inclusively at its key and row id, with
    // the cursor on it. An unknown Part ID falls back to nearest with empty text, the start of the
    // index.
    const auto found = readLines(selectStock() + QStringLiteral(" WHERE %1 = ?").arg(m_ctx.store.f(kStock, kPartId)), {partId});
    if (found.empty())
        return nearest(order, {}, rows);
    StockPage page;
    page.rows = pageRows(order, found.front().record.text(indexField(order)), found.front().rowId, true, true, rows);
    page.current = page.rows.empty() ? -1 : 0;
    page.exact = true;
    return page;
}

std::vector<StockLine> PartSearch::before(SearchOrder order, const StockLine &line, int rows)
{
    // Rows before the line, the line itself excluded; its row id keeps equal keys in row order.
    return pageRows(order, line.record.text(indexField(order)), line.rowId, false, false, rows);
}

std::vector<StockLine> PartSearch::after(SearchOrder order, const StockLine &line, int rows)
{
    // Rows after the line, the line itself excluded, in the same (key, row id) order.
    return pageRows(order, line.record.text(indexField(order)), line.rowId, true, false, rows);
}

std::optional<StockLine> PartSearch::line(const QString &partId)
{
    // The line comes through readLines, so its VAT rate, panel prices and colour are filled like
    // any page row.
    auto found = readLines(selectStock() + QStringLiteral(" WHERE %1 = ?").arg(m_ctx.store.f(kStock, kPartId)), {partId});
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

// ---- part number search ------------------------------------------------------------------------

bool PartSearch::addNew(const QString &number, const QString &supplier)
{
    // True when the windows report that a stock record was added for the number.
    return m_windows.addNewStockRecord(number, supplier);
}

NumberSearchResult PartSearch::searchNumber(const QString &text)
{
    Store &s = m_ctx.store;
    platform::Prompter &p = m_ctx.prompter;
    NumberSearchResult r;
    // Normalised before any lookup: ' ab 12"' becomes "AB12". Empty text returns with only the
    // number set.
    QString n = text.trimmed().toUpper();
    n.remove(QLatin1Char('"'));
    n.remove(QLatin1Char(' '));
    r.number = n;
    if (n.isEmpty())
        return r;

    // Only the record's Part ID and number are needed here, not the whole record.
    const QString stockBy = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? ORDER BY %1 LIMIT 1")
                                .arg(s.f(kStock, kPartId), s.f(kStock, kStockNo), s.t(kStock));
    // 1. The number is a stock record's own.
    if (const auto stock = s.rows(stockBy.arg(s.f(kStock, kStockNo)), {n}, kStock); !stock.empty()) {
        r.kind = NumberSearchResult::Kind::Found;
        r.partId = stock.front().text(kPartId);
        return r;
    }

    // Every Partnos row for the number, ordered by supplier.
    const std::vector<Row> links = s.select(kPartnos, {{kPartNo, kEq, n}}, {{kSupplierNo, false}});
    if (!links.empty()) {
        // 2.1 Linked to a stock record under another number.
        for (const Row &link : links) {
            if (const auto stock = s.rows(stockBy.arg(s.f(kStock, kPartId)), {link.text(kPartId)}, kStock); !stock.empty()) {
                p.inform(searchtext::FoundLinked(n, stock.front().text(kStockNo)));
                r.kind = NumberSearchResult::Kind::Linked;
                r.partId = stock.front().text(kPartId);
                return r;
            }
        }
        // 2.2 An earlier reference: superseded to the main agent's number, or orphaned.
        const auto earlier = std::find_if(links.begin(), links.end(), [](const Row &l) { return IsBlank(l, kSupplierNo); });
        if (earlier != links.end()) {
            const auto main = s.first(kPartnos, {{kPartId, kEq, earlier->text(kPartId)}, {kSupplierNo, kEq, kSupplierMain}},
                                      {{kPartNo, false}});
            if (main) {
                const QString m = main->text(kPartNo);
                r.kind = NumberSearchResult::Kind::NotAdded;
                if (p.confirm(searchtext::Superseded(n, m)) && addNew(m, kSupplierMain))
                    r.kind = NumberSearchResult::Kind::Added;
                return r;
            }
            {
                store::Transaction tx(s);
                // COALESCE makes both NULL and '' count as a blank supplier.
                const QString blankSupplier = QStringLiteral("COALESCE(%1, '') = ''");
                s.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND ").arg(s.t(kPartnos), s.f(kPartnos, kPartNo))
                           + blankSupplier.arg(s.f(kPartnos, kSupplierNo)),
                       {n});
                s.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND ").arg(s.t(kSource), s.f(kSource, kPartNo))
                           + blankSupplier.arg(s.f(kSource, kSupplierNo)),
                       {n});
                tx.commit();
            }
            r.kind = addNew(n, {}) ? NumberSearchResult::Kind::Added : NumberSearchResult::Kind::NotAdded;
            return r;
        }
        // 2.3 Known under a supplier but not stocked: dead stock, then the manufacturer's list.
        r.kind = NumberSearchResult::Kind::NotAdded;
        // Dead stock is offered only when the setting is on. After the dead-stock list, or the
        // notice that there is none, adding the number is offered regardless.
        if (m_settings.useDeadStock && p.confirm(n + searchtext::NotFoundInStock + searchtext::SearchDeadStock)) {
            deadStockList(n);
            if (addNew(n, {}))
                r.kind = NumberSearchResult::Kind::Added;
            return r;
        }
        if (p.confirm(n + searchtext::NotFoundInStock + searchtext::SearchManufacturer)) {
            // An empty result means the MAIN list has no rows at all, since listNearest falls back
            // to the last rows when nothing lies at or after the number.
            const std::vector<ListLine> list = listNearest(n, 1);
            if (list.empty()) {
                r.kind = addNew(n, {}) ? NumberSearchResult::Kind::Added : NumberSearchResult::Kind::NotAdded;
                return r;
            }
            const QString l = list.front().partNo;
            // An exact list match switches to list mode on that number, and nothing is added.
            if (l == n) {
                r.kind = NumberSearchResult::Kind::ListMode;
                r.mode = SearchMode::List;
                r.listNumber = l;
                return r;
            }
            // A nearer list number may be taken and added under MAIN. If it is declined, the typed
            // number is offered for adding with no supplier.
            if (p.confirm(searchtext::NearestFound(n, l))) {
                if (addNew(l, kSupplierMain))
                    r.kind = NumberSearchResult::Kind::Added;
                // The list stays on the number used.
                r.mode = SearchMode::List;
                r.listNumber = l;
                return r;
            }
            if (addNew(n, {}))
                r.kind = NumberSearchResult::Kind::Added;
        }
        // Declining the manufacturer search leaves NotAdded.
        return r;
    }

    // 3. Neither stocked nor linked.
    r.kind = NumberSearchResult::Kind::NotAdded;
    // Unlike the linked case, dead stock is offered here whatever the dead-stock setting says.
    if (p.confirm(n + searchtext::NotFoundInStock + searchtext::SearchDeadStock)) {
        deadStockList(n);
        if (addNew(n, {}))
            r.kind = NumberSearchResult::Kind::Added;
        return r;
    }
    // Without manual stock editing, the user is only told that the number is not on the system.
    if (m_ctx.manualStockEditAllowed) {
        if (p.confirm(searchtext::NotOnYourSystem(n)) && addNew(n, {}))
            r.kind = NumberSearchResult::Kind::Added;
    } else {
        p.inform(searchtext::NotOnThisSystem(n));
    }
    return r;
}

void PartSearch::deadStockList(const QString &number)
{
    const auto rows = DeadStockOf(m_ctx.store, number);
    if (rows.empty()) {
        m_ctx.prompter.inform(searchtext::NotInDeadStock);
        return;
    }
    // The window gets the normalised number; DeadStockOf normalises its own copy.
    m_windows.showDeadStock(number.trimmed().toUpper(), rows);
}

void PartSearch::deadStockButton(SearchOrder order, const QString &number)
{
    // Dead stock is looked up only in part-number order; in any other order the user gets the
    // OnlyWildOnDescription message.
    if (order != SearchOrder::PartNumber) {
        m_ctx.prompter.inform(searchtext::OnlyWildOnDescription);
        return;
    }
    deadStockList(number);
}

// ---- main agent list -------------------------------------------------------------------------

std::vector<ListLine> PartSearch::listNearest(const QString &text, int rows)
{
    Store &s = m_ctx.store;
    rows = std::clamp(rows, 1, kMaxPageRows);
    const QString part = s.f(kSource, kPartNo), sup = s.f(kSource, kSupplierNo);
    // The SELECT ends in "WHERE s.supplier = ? AND ", and read appends the part-number condition;
    // the binds are MAIN then the number. The Discount join supplies the percentage, and the
    // Partnos join on supplier and number supplies the Part ID, empty when there is no link. The
    // first arg call fills %1–%9 and the second fills %10–%13.
    const QString select =
        QStringLiteral("SELECT s.%1, s.%2, s.%3, s.%4, d.%5, p.%6 FROM %7 s LEFT JOIN %8 d ON d.%9 = s.%3 "
                       "LEFT JOIN %10 p ON p.%11 = s.%12 AND p.%13 = s.%1 WHERE s.%12 = ? AND ")
            .arg(part, s.f(kSource, QStringLiteral("Price")), s.f(kSource, QStringLiteral("Discount #")),
                 s.f(kSource, kReorder), s.f(QStringLiteral("Discount"), QStringLiteral("Discount %")),
                 s.f(kPartnos, kPartId), s.t(kSource), s.t(QStringLiteral("Discount")),
                 s.f(QStringLiteral("Discount"), QStringLiteral("Discount #")))
            .arg(s.t(kPartnos), s.f(kPartnos, kSupplierNo), sup, s.f(kPartnos, kPartNo));
    auto read = [&](const QString &cond, bool forward, int limit) {
        QSqlQuery q = s.exec(select + QStringLiteral("s.") + part + cond + QStringLiteral(" ORDER BY s.") + part
                                 + (forward ? QString() : QStringLiteral(" DESC")) + QStringLiteral(" LIMIT ")
                                 + QString::number(limit),
                             {kSupplierMain, text.trimmed().toUpper()});
        std::vector<ListLine> out;
        while (q.next()) {
            ListLine l;
            l.partNo = q.value(0).toString();
            // Source prices are stored as whole ten-thousandths.
            l.price = Money::fromTenThousandths(q.value(1).toLongLong());
            l.discountCode = q.value(2).toString();
            l.reorderQuantity = q.value(3).toInt();
            // A discount applies only when the code is not blank and the Discount table has a
            // percentage for it.
            if (!l.discountCode.trimmed().isEmpty() && !q.value(4).isNull())
                l.discountPercent = q.value(4).toDouble();
            l.partId = q.value(5).toString();
            out.push_back(l);
        }
        m_ctx.store.finishRead(q);
        if (!forward)
            std::reverse(out.begin(), out.end());
        return out;
    };
    std::vector<ListLine> out = read(QStringLiteral(" >= ?"), true, rows);
    // A backward read is reversed so the rows come in ascending order.
    if (out.empty())
        out = read(QStringLiteral(" <= ?"), false, rows); // past the end: the last rows
    return out;
}

std::optional<ListLine> PartSearch::listLine(const QString &number)
{
    auto rows = listNearest(number, 1);
    // Only an exact match counts; the nearest other number gives nullopt.
    if (rows.empty() || rows.front().partNo != number.trimmed().toUpper())
        return std::nullopt;
    return rows.front();
}

ListEnterOutcome PartSearch::enterOnListRow(const ListLine &row, const QString &quantityText, const SearchCaller &caller)
{
    ListEnterOutcome out;
    platform::Prompter &p = m_ctx.prompter;
    // Selling straight from the list is offered first, then adding the number as a stock record.
    // Declining both returns to stock. After an add, backToStock follows whether the add
    // succeeded.
    if (p.confirm(searchtext::SellFromList(row.partNo))) {
        out.sale = sellFromList(row, quantityText, caller);
        return out;
    }
    if (p.confirm(searchtext::AddAsStockRecord)) {
        out.added = addToStock(row);
        out.backToStock = out.added;
        return out;
    }
    out.backToStock = true;
    return out;
}

bool PartSearch::addToStock(const ListLine &row)
{
    // Adding from the list needs manual stock editing; otherwise the user is told and nothing is
    // added.
    if (!m_ctx.manualStockEditAllowed) {
        m_ctx.prompter.inform(searchtext::AddToStockRefused);
        return false;
    }
    return addNew(row.partNo, kSupplierMain);
}

// ---- description searches --------------------------------------------------------------------

std::optional<std::vector<StockLine>> PartSearch::wildSearch(SearchOrder order, const QString &text, bool word, int limit,
                                                             const StockLine *after)
{
    // nullopt means the search was refused and the user told; an empty vector means there was no
    // text to search for.
    if (order != SearchOrder::Description) {
        m_ctx.prompter.inform(searchtext::OnlyWildOnDescription);
        return std::nullopt;
    }
    if (text.isEmpty())
        return std::vector<StockLine>{};
    Store &s = m_ctx.store;
    // Descriptions are held in upper case (the stock record rules upper-case them) and the text is
    // upper-cased too; the comparison ignores case on both engines, so a description written in
    // mixed case by an import is found as well. The text is bound, never part of the SQL, and
    // matched literally; the descriptions' trigram index narrows the rows when the text is long
    // enough. WILD looks for the text as typed; WORD for every typed word standing between spaces,
    // in any order.
    QStringList texts;
    if (word) {
        // WORD wraps each word in spaces, so " NUT " does not match inside "WALNUT".
        for (const QString &w : text.toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            texts << QString(QLatin1Char(' ') + w + QLatin1Char(' '));
    } else {
        texts << text.toUpper();
    }
    // WORD text of spaces only yields no words and so no rows.
    if (texts.isEmpty())
        return std::vector<StockLine>{};
    // A page of a common text is found quickest by walking the descriptions in order; a rare
    // text, or every row, by reading what the index names and sorting it.
    const store::ContainsPlan plan = store::chooseContainsPlan(s, kStock, kDescription, texts, limit);
    QVariantList binds;
    QStringList conditions;
    for (const QString &t : texts)
        conditions << store::containsCondition(s, kStock, kDescription, t, binds, {}, plan);
    const QString description = s.f(kStock, kDescription);
    const QString rowId = Store::quote(Store::rowIdField(s.table(kStock)));
    // Continues after the given line in the same (description, row id) order as the ORDER BY, so
    // pages neither repeat nor skip rows with equal descriptions.
    if (after) {
        conditions << QStringLiteral("(%1 > ? OR (%1 = ? AND %2 > ?))").arg(description, rowId);
        const QString key = after->record.text(kDescription);
        binds << key << key << after->rowId;
    }
    QString sql = selectStock()
        + QStringLiteral(" WHERE %1 ORDER BY %2, %3").arg(conditions.join(QStringLiteral(" AND ")), description, rowId);
    // A negative limit reads every matching row.
    if (limit >= 0)
        sql += QStringLiteral(" LIMIT ") + QString::number(limit);
    return readLines(sql, binds);
}

QString PartSearch::reportWildList(const std::vector<StockLine> &rows)
{
    // The reports directory is created if missing, and wildlist.txt is overwritten on each call.
    const QString path = QDir(m_settings.reportsDirectory).filePath(QStringLiteral("wildlist.txt"));
    QDir().mkpath(m_settings.reportsDirectory);
    QFile file(path);
    // If the file cannot be opened, the error and path are shown and an empty path is returned.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        m_ctx.prompter.error(file.errorString() + QStringLiteral(": ") + path);
        return {};
    }
    QTextStream out(&file);
    for (const StockLine &l : rows) {
        const StockRecord &r = l.record;
        // One CSV line per row: stock number, description, quantity in hand, then retail, trade
        // and cost prices at two places.
        out << store::CsvLine({r.text(kStockNo), r.text(kDescription), numberText(r.number(kInHand)),
                               r.money(kRetail).toString(2), r.money(kTrade).toString(2), r.money(kCost).toString(2)})
            << QLatin1Char('\n');
    }
    out.flush();
    file.close();
    // Opening the file is offered, and done only when a shell was given; the path is returned
    // either way.
    if (m_ctx.prompter.confirm(searchtext::WildListSaved) && m_shell)
        m_shell->openWithShell(path);
    return path;
}

// ---- picking ---------------------------------------------------------------------------------

std::optional<double> PartSearch::quantityOf(const QString &text, PickOutcome &out)
{
    // Empty text means one. Otherwise the text must be a finite number, which is rounded to two
    // places ("1.239" gives 1.24); a negative number passes. Anything else sets Refused and gives
    // nullopt.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 1.0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) {
        // The field takes digits, "-" and "." only; "-" or "." alone is no quantity.
        out.kind = PickOutcome::Kind::Refused;
        return std::nullopt;
    }
    return RoundMoney(2, v);
}

PickOutcome PartSearch::finishSale(PartFromStock pick, const Row *record, const QString &typedQuantity, double typed,
                                   const SearchCaller &caller)
{
    PickOutcome out;
    // Staff, cost rounding, line number and validity are set before any check, so every Picked
    // outcome carries them.
    pick.staff = caller.staff;
    pick.cost = pick.cost.rounded(2);
    pick.lineNo = 0;
    pick.valid = true;

    // The sales-quantity reset is offered only for an invoice with SellIn on, a stock record, a
    // positive quantity, a stocked line and retail terms. Because sell raises the quantity to
    // SellQty, a SellQty of 4 with 2 typed gives 4 and no prompt; 6 typed gives 6 and an offer to
    // reset to 6.
    if (record && caller.kind == CallerKind::Invoice && m_settings.sellIn && pick.quantity > 0) {
        const int sellQty = record->integer(kSellQty);
        if (sellQty != pick.quantity && pick.lineType == LineType::Stocked
            && m_customer.termsCode.trimmed().compare(Terms::Retail, Qt::CaseInsensitive) == 0
            && m_ctx.prompter.confirm(searchtext::ResetSellQty(typedQuantity.trimmed().isEmpty() ? numberText(typed)
                                                                                                 : typedQuantity.trimmed()))) {
            // The record is written under its lock: a stock window open on it elsewhere would
            // otherwise save its own sales quantity back over this one.
            const store::RecordLock lock(m_ctx.sessions, kStock, record->text(kPartId));
            if (lock) {
                // The update carries only the identity fields and SellQty, rounded to the nearest
                // whole number; passing {SellQty} as the fields writes only that field to the
                // existing record.
                Row update{{kPartId, record->text(kPartId)}, {kStockNo, record->text(kStockNo)},
                           {kSellQty, int(std::lround(typed))}};
                PostStockRecord(m_ctx.store, update, false, record->text(kPartId), {kSellQty});
            } else {
                m_ctx.prompter.warn(stocktext::InUse);
            }
        }
    }

    // The pick goes through at once for an estimate, a list sale (no record), enough stock in
    // hand, a non-stocked line or a job template. Otherwise, say 3 in hand and 5 wanted, selling
    // over stock must be confirmed.
    if (caller.estimate || !record || record->number(kInHand) - pick.quantity >= 0
        || pick.lineType != LineType::Stocked || caller.kind == CallerKind::JobTemplate) {
        out.kind = PickOutcome::Kind::Picked;
        out.pick = pick;
        return out;
    }
    if (m_ctx.prompter.confirm(searchtext::OverStock)) {
        out.kind = PickOutcome::Kind::Picked;
        out.pick = pick;
        return out;
    }
    // Declining the over-stock prompt cancels the pick.
    out.kind = PickOutcome::Kind::Cancelled;
    return out;
}

PickOutcome PartSearch::sell(const QString &partId, const QString &quantityText, const SearchCaller &caller)
{
    PickOutcome out;
    const auto record = m_ctx.store.findKey(kStock, {partId});
    // An unknown Part ID returns the default outcome.
    if (!record)
        return out;
    const std::optional<double> typed = quantityOf(quantityText, out);
    if (!typed)
        return out;
    // Over 1000 the user is told, and the quantity text comes back as "1000" with the kind left at
    // its default.
    if (*typed > kMaxSaleQuantity) {
        m_ctx.prompter.inform(searchtext::MaximumQuantity);
        out.quantityText = QStringLiteral("1000");
        return out;
    }
    PartFromStock pick;
    pick.quantity = *typed;
    // With SellIn on, the quantity is raised to the record's SellQty, never lowered.
    if (m_settings.sellIn && record->integer(kSellQty) > pick.quantity)
        pick.quantity = record->integer(kSellQty);
    const Row &r = *record;
    pick.partId = r.text(kPartId);
    pick.partNo = r.text(kStockNo);
    pick.lineType = r.text(kType);
    pick.retail = MoneyOf(r, kRetail);
    pick.trade = MoneyOf(r, kTrade);
    pick.cost = MoneyOf(r, kCost);
    const Money web = MoneyOf(r, kWeb);
    pick.web = !web.isZero() ? web : (m_settings.webDefRetail ? pick.retail : pick.trade);
    pick.description = r.text(kDescription);
    pick.vatCode = r.text(kVatCode);
    pick.supplier = r.text(kSupplierNo);
    return finishSale(pick, &r, quantityText, *typed, caller);
}

PickOutcome PartSearch::sellFromList(const ListLine &row, const QString &quantityText, const SearchCaller &caller)
{
    PickOutcome out;
    const std::optional<double> typed = quantityOf(quantityText, out);
    if (!typed)
        return out;
    if (*typed > kMaxSaleQuantity) {
        m_ctx.prompter.inform(searchtext::MaximumQuantity);
        out.quantityText = QStringLiteral("1000");
        return out;
    }
    PartFromStock pick;
    pick.quantity = *typed;
    // The Part ID comes from the number's first Partnos link in supplier order, else from the Part
    // ID that listNearest's join found.
    const auto link = m_ctx.store.first(kPartnos, {{kPartNo, kEq, row.partNo}}, {{kSupplierNo, false}});
    pick.partId = link ? link->text(kPartId) : row.partId;
    pick.partNo = row.partNo;
    // A list sale is a text line: retail, trade and web all take the list price, cost is the
    // discounted price, and the VAT code is v0.
    pick.lineType = LineType::Text;
    pick.retail = pick.trade = pick.web = row.price;
    pick.cost = row.discountedPrice();
    pick.description = QStringLiteral("NOTE - PACK QTY = ") + QString::number(row.reorderQuantity);
    pick.vatCode = QStringLiteral("v0");
    pick.supplier = kSupplierMain;
    // A null record makes finishSale skip both the SellQty reset and the over-stock check.
    return finishSale(pick, nullptr, quantityText, *typed, caller);
}

PickOutcome PartSearch::oneOff(const QString &partId, const QString &quantityText, const SearchCaller &caller)
{
    PickOutcome out;
    const auto record = m_ctx.store.findKey(kStock, {partId});
    if (!record)
        return out;
    const std::optional<double> qty = quantityOf(quantityText, out);
    if (!qty)
        return out;
    // A one-off needs a positive quantity; zero is refused too.
    if (*qty <= 0) {
        m_ctx.prompter.inform(searchtext::OneOffNegative);
        return out;
    }
    const Row &r = *record;
    // Only stocked lines can be ordered as one-offs.
    if (r.text(kType) != LineType::Stocked) {
        m_ctx.prompter.inform(searchtext::OneOffStockOnly);
        return out;
    }
    PartFromStock pick;
    pick.quantity = *qty;
    pick.partNo = r.text(kStockNo);
    pick.partId = r.text(kPartId);
    pick.retail = MoneyOf(r, kRetail);
    pick.trade = MoneyOf(r, kTrade);
    // A one-off's cost is the base price, not the cost price, and its web price falls back to
    // retail only.
    pick.cost = MoneyOf(r, kBase);
    const Money web = MoneyOf(r, kWeb);
    pick.web = !web.isZero() ? web : pick.retail;
    pick.supplier = r.text(kSupplierNo);
    pick.vatCode = r.text(kVatCode);
    int pack = 1;
    // The pack size is the Source row's re-order quantity for (supplier, stock number); with no
    // Source row it stays 1.
    if (const auto src = m_ctx.store.findKey(kSource, {pick.supplier, pick.partNo}))
        pack = std::max(1, src->integer(kReorder)); // an empty or 0 unit of issue counts as 1
    // The description reads "ORDERED - <today> - <supplier> (<pack>)", with the date in the
    // settings' format.
    pick.description = QStringLiteral("ORDERED - ") + m_ctx.clock.today().toString(m_settings.dateFormat)
        + QStringLiteral(" - ") + pick.supplier + QStringLiteral(" (") + QString::number(pack) + QStringLiteral(")");
    pick.lineType = LineType::OneOff;
    // One-offs bypass finishSale, so rounding, staff and validity are set here, with no over-stock
    // check.
    pick.cost = pick.cost.rounded(2);
    pick.staff = caller.staff;
    pick.valid = true;
    out.kind = PickOutcome::Kind::Picked;
    out.pick = pick;
    return out;
}

PickOutcome PartSearch::oneOffFromList(const ListLine &row, const QString &quantityText, const SearchCaller &caller)
{
    PickOutcome out;
    const std::optional<double> qty = quantityOf(quantityText, out);
    if (!qty)
        return out;
    if (*qty <= 0) {
        m_ctx.prompter.inform(searchtext::OneOffNegative);
        return out;
    }
    PartFromStock pick;
    pick.quantity = *qty;
    const auto link = m_ctx.store.first(kPartnos, {{kPartNo, kEq, row.partNo}}, {{kSupplierNo, false}});
    // The Part ID is chosen the same way as in sellFromList.
    pick.partId = link ? link->text(kPartId) : row.partId;
    pick.partNo = row.partNo;
    pick.retail = pick.trade = pick.web = row.price;
    pick.cost = row.discountedPrice().rounded(2);
    pick.vatCode = QStringLiteral("v0");
    pick.supplier = kSupplierMain;
    // The pack is the list row's re-order quantity as read; unlike oneOff, 0 is not raised to 1.
    pick.description = QStringLiteral("ORDERED - ") + m_ctx.clock.today().toString(m_settings.dateFormat)
        + QStringLiteral(" - ") + pick.supplier + QStringLiteral(" (") + QString::number(row.reorderQuantity)
        + QStringLiteral(")");
    pick.lineType = LineType::OneOff;
    pick.staff = caller.staff;
    pick.valid = true;
    out.kind = PickOutcome::Kind::Picked;
    out.pick = pick;
    return out;
}

// ---- panels ----------------------------------------------------------------------------------

QStringList PartSearch::showAll(const QString &partId)
{
    const QStringList numbers = LinkedNumbers(m_ctx.store, partId);
    // The user is told when there are no earlier numbers; the list is returned either way.
    if (numbers.isEmpty())
        m_ctx.prompter.inform(searchtext::NoEarlierNumbers);
    return numbers;
}

std::pair<QString, QString> PartSearch::previousNumber(const QString &partId)
{
    const auto row = m_ctx.store.findKey(QStringLiteral("Previous"), {partId});
    // With no Previous row for the Part ID, both texts come back empty.
    if (!row)
        return {};
    return {row->text(QStringLiteral("Last Stock No")), row->text(QStringLiteral("Last Bin"))};
}

bool PartSearch::hasNotes(const QString &partId)
{
    const auto row = m_ctx.store.findKey(QStringLiteral("Notes"), {partId});
    // Notes that are only blank count as none.
    return row && !row->text(QStringLiteral("Notes")).trimmed().isEmpty();
}

} // namespace lumora::stock
