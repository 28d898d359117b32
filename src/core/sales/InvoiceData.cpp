// SPDX-License-Identifier: GPL-3.0-or-later
#include "sales/InvoiceData.h"

#include "base/Codes.h"
#include "platform/Clock.h"
#include "store/Store.h"

namespace lumora::sales {

using store::Cond;
using store::OrderBy;
using store::Row;
using store::Where;

namespace {

// The document's reads run on every change of a document: field names are made at compile time.
#define S(text) QStringLiteral(text)

// Reads a money field where an absent or null value counts as a default-constructed Money, so an
// unset price adds nothing to a sum instead of failing the conversion.
Money moneyOf(const Row &row, const QString &field)
{
    const QVariant v = row.value(field);
    return v.isValid() && !v.isNull() ? v.value<Money>() : Money();
}

// Unlike moneyOf, a null field stays empty rather than becoming a default Money, so callers can
// tell a part with no list price from one whose list price is stored.
std::optional<Money> optionalMoneyOf(const Row &row, const QString &field)
{
    if (row.isNull(field))
        return std::nullopt;
    return row.value(field).value<Money>();
}

} // namespace

// Only references are kept: the store and the clock must outlive this object, and the cached
// totals statements below are built against this store.
InvoiceData::InvoiceData(store::Store &store, const platform::Clock &clock)
    : m_store(store), m_clock(clock)
{
}

// Deletes at most one Stock record whose Stock # is null or empty, then at most one whose Part ID
// is. Each is the one with the lowest row id. With three blank Stock # records, one goes and
// blankStockNumbers is 1. A record blank in both fields can be removed by the first delete, so the
// second then takes the next blank Part ID.
HousekeepingResult InvoiceData::openingHousekeeping()
{
    // One record each, as the housekeeping has always done: removing every blank record would
    // also remove records that something else is still filling in.
    HousekeepingResult r;
    const store::TableDef &def = m_store.table(S("Stock"));
    // The row id is the only column that singles out one record among identical blanks, which is
    // what lets the subquery pick exactly one.
    const QString id = store::Store::quote(store::Store::rowIdField(def));
    const QString table = m_store.t(S("Stock"));
    auto removeOne = [&](const QString &field) {
        const QString f = m_store.f(S("Stock"), field);
        // The subquery chooses the lowest blank row id, and LIMIT 1 keeps the outer DELETE to that
        // single row.
        const QString sql = S("DELETE FROM ") + table + S(" WHERE ") + id + S(" = (SELECT ") + id + S(" FROM ")
            + table + S(" WHERE ") + f + S(" IS NULL OR ") + f + S(" = ? ORDER BY ") + id + S(" LIMIT 1)");
        // The one bound parameter is compared with the field, so empty text counts as blank as
        // well as NULL. A count above zero is reported as 1.
        return m_store.exec(sql, {S("")}).numRowsAffected() > 0 ? 1 : 0;
    };
    // Both deletes commit together or not at all.
    store::Transaction tx(m_store);
    r.blankStockNumbers = removeOne(S("Stock #"));
    r.blankPartIds = removeOne(S("Part ID"));
    tx.commit();
    return r;
}

// Only builds the row; nothing is written. The document starts for customer ID 1 with the Home
// sale type, dated today by the injected clock.
Row InvoiceData::newHeader(int invoiceNo, const QString &location) const
{
    return Row{{S("Invoice #"), invoiceNo},
               {S("Customer ID"), 1},
               {S("Location"), location},
               {S("SaleType"), SaleType::Home},
               {S("Date"), m_clock.today()}};
}

std::optional<Row> InvoiceData::header(int invoiceNo)
{
    return m_store.findKey(S("Invhead"), {invoiceNo});
}

// An unknown customer gives an empty name, not an error.
QString InvoiceData::customerName(int customerId)
{
    const auto c = m_store.findKey(S("Customer"), {customerId});
    return c ? c->text(S("Name")) : QString();
}

CustomerPricing InvoiceData::customerPricing(int customerId)
{
    return pricingOf(m_store.findKey(S("Customer"), {customerId}));
}

CustomerPricing InvoiceData::pricingOf(const std::optional<Row> &c)
{
    CustomerPricing p;
    if (!c)
        return p; // no terms: retail; no adjustment; VAT charged as for the cash-sale customer
    // Trimmed so that a padded terms code compares equal to its unpadded form.
    p.termsCode = c->text(S("Terms #")).trimmed();
    p.adjustmentFactor = AdjustmentFactor(c->text(S("+/-")), c->number(S("Adjustment %")));
    p.chargeVat = c->logical(S("Charge Vat"));
    return p;
}

// Sets found to true, which is how a default StockPrices (found false) marks a line without a
// stock record.
StockPrices InvoiceData::stockPricesOf(const Row &s)
{
    StockPrices p;
    p.found = true;
    p.stockNo = s.text(S("Stock #"));
    p.retail = moneyOf(s, S("Retail Price"));
    p.trade = moneyOf(s, S("Trade Price"));
    p.base = moneyOf(s, S("BasePrice"));
    p.web = moneyOf(s, S("WebPrice"));
    p.list = optionalMoneyOf(s, S("ListPrice"));
    p.bin = s.text(S("Bin"));
    p.weight = s.number(S("Weight"));
    return p;
}

StockPrices InvoiceData::stockPrices(const QString &partId)
{
    // An empty part ID answers "not found" without querying the store.
    if (partId.isEmpty())
        return {};
    const auto s = m_store.findKey(S("Stock"), {partId});
    return s ? stockPricesOf(*s) : StockPrices{};
}

// The map is keyed by Part ID, so lines naming the same part share one entry, and parts missing
// from Stock are simply absent.
QHash<QString, Row> InvoiceData::stockOfDocument(int invoiceNo)
{
    // One query for the stock records of every line, not one per line.
    QStringList columns;
    for (const store::FieldDef &f : m_store.table(S("Stock")).fields)
        columns << m_store.f(S("Stock"), f.name);
    const QString sql = S("SELECT ") + columns.join(S(", ")) + S(" FROM ") + m_store.t(S("Stock")) + S(" WHERE ")
        + m_store.f(S("Stock"), S("Part ID")) + S(" IN (SELECT ") + m_store.f(S("InvLine"), S("Part ID")) + S(" FROM ")
        + m_store.t(S("InvLine")) + S(" WHERE ") + m_store.f(S("InvLine"), S("Invoice #")) + S(" = ?)");
    QHash<QString, Row> stock;
    for (Row &r : m_store.rows(sql, {invoiceNo}, S("Stock")))
        stock.insert(r.text(S("Part ID")), std::move(r));
    return stock;
}

// Both an empty code and a code not in the VAT table give a rate of 0.
double InvoiceData::vatRate(const QString &vatCode)
{
    if (vatCode.isEmpty())
        return 0;
    const auto v = m_store.findKey(S("VAT"), {vatCode});
    return v ? v->number(S("Vat Rate")) : 0.0;
}

bool InvoiceData::webDefRetail()
{
    const auto s = m_store.first(S("System"));
    return s && s->logical(S("WebDefRetail"));
}

QString InvoiceData::partPrefix()
{
    const auto s = m_store.first(S("System"));
    return s ? s->text(S("Part Prefix")) : QString();
}

// A null Discount % gives no value, distinct from a stored zero percent.
std::optional<double> InvoiceData::discountPercent(const QString &discountCode)
{
    const auto d = m_store.findKey(S("Discount"), {discountCode});
    if (!d || d->isNull(S("Discount %")))
        return std::nullopt;
    return d->number(S("Discount %"));
}

// No Source record gives no price. A blank discount code skips the Discount lookup and passes no
// percent. Otherwise DiscPrice receives the source price, code, percent, the source's date and
// today.
std::optional<Money> InvoiceData::discPrice(const QString &supplier, const QString &partNo)
{
    const auto src = m_store.findKey(S("Source"), {supplier, partNo});
    if (!src)
        return std::nullopt;
    const QString code = src->text(S("Discount #")).trimmed();
    const std::optional<double> pct = code.isEmpty() ? std::nullopt : discountPercent(code);
    return DiscPrice(moneyOf(*src, S("Price")), code, pct, src->value(S("Date")).toDate(), m_clock.today());
}

DocumentLine InvoiceData::lineFromRow(const Row &row)
{
    DocumentLine l;
    l.invoiceNo = row.integer(S("Invoice #"));
    l.lineNo = row.number(S("Line #"));
    l.quantity = row.number(S("Quantity"));
    l.unitPrice = moneyOf(row, S("Unit Price"));
    l.partId = row.text(S("Part ID"));
    l.stockNo = row.text(S("Stock #"));
    l.vatCode = row.text(S("Vat Code"));
    l.description = row.text(S("Description"));
    l.type = row.text(S("Type #"));
    // Staff # stays unset when the column is null rather than reading as 0.
    if (!row.isNull(S("Staff #")))
        l.staff = row.integer(S("Staff #"));
    l.costPrice = moneyOf(row, S("Cost Price"));
    return l;
}

// No header gives no document. lines, values and stock are filled in step, so index i of each
// describes the same line row. The customer record is read once for both name and pricing.
std::optional<Document> InvoiceData::load(int invoiceNo, bool listPriceOff)
{
    auto head = header(invoiceNo);
    if (!head)
        return std::nullopt;
    Document d;
    d.header = *head;
    // The customer once for name and pricing, and every VAT rate in one read.
    const auto customerRow = m_store.findKey(S("Customer"), {head->integer(S("Customer ID"))});
    d.customerName = customerRow ? customerRow->text(S("Name")) : QString();
    d.customer = pricingOf(customerRow);
    const bool webRetail = webDefRetail();
    QHash<QString, double> rates;
    // Every VAT rate is read in one query, so the per-line lookup below costs no further reads.
    // Unknown codes fall back to 0.
    for (const Row &v : m_store.select(S("VAT")))
        rates.insert(v.text(S("Vat Code")), v.number(S("Vat Rate")));
    d.lineRows = m_store.select(S("InvLine"), {{S("Invoice #"), S("="), invoiceNo}}, {{S("Line #")}});
    const QHash<QString, Row> records = stockOfDocument(invoiceNo);
    for (const Row &r : d.lineRows) {
        DocumentLine line = lineFromRow(r);
        // A line without a part ID skips the map lookup and is priced with an empty StockPrices.
        const auto record = line.partId.isEmpty() ? records.constEnd() : records.constFind(line.partId);
        StockPrices stock = record == records.constEnd() ? StockPrices{} : stockPricesOf(*record);
        d.values.push_back(CalculateLine(line, stock, line.vatCode.isEmpty() ? 0.0 : rates.value(line.vatCode, 0.0),
                                         d.customer, webRetail, listPriceOff));
        d.lines.push_back(std::move(line));
        d.stock.push_back(std::move(stock));
    }
    // VAT in the totals follows the customer's Charge Vat, which is the default pricing when the
    // customer is missing.
    d.totals = CalculateTotals(d.values, d.customer.chargeVat);
    return d;
}

DocumentTotals InvoiceData::totals(int invoiceNo)
{
    // The totals follow every change of a document, so they read only what they use, in two
    // statements kept prepared: the document's customer with the retail-price rule, and the lines
    // with their stock records' prices and their VAT rates. The stock columns come back named
    // "s_<field>".
    static const QStringList lineFields = {S("Invoice #"), S("Line #"),   S("Quantity"), S("Unit Price"),
                                           S("Part ID"),   S("Stock #"),  S("Vat Code"), S("Description"),
                                           S("Type #"),    S("Staff #"),  S("Cost Price")};
    static const QStringList stockFields = {S("Part ID"),   S("Stock #"),  S("Retail Price"), S("Trade Price"),
                                            S("BasePrice"), S("WebPrice"), S("ListPrice"),    S("Weight"),
                                            S("Bin")};
    static const QStringList customerFields = {S("Customer ID"), S("Terms #"), S("+/-"), S("Adjustment %"),
                                               S("Charge Vat")};
    const QString prefix = S("s_");
    // Both statements are built on the first call and kept in members. Later calls on this object
    // reuse the same text, so only the bound Invoice # changes.
    if (m_totalsLinesSql.isEmpty()) {
        QStringList columns;
        for (const QString &f : customerFields)
            columns << S("c.") + m_store.f(S("Customer"), f);
        // The LEFT JOIN still yields one row when the header's customer no longer exists, with
        // null customer columns. The WebDefRetail subquery brings the retail rule back in the same
        // row.
        m_totalsCustomerSql = S("SELECT ") + columns.join(S(", ")) + S(", (SELECT ") + m_store.f(S("System"), S("WebDefRetail"))
            + S(" FROM ") + m_store.t(S("System")) + S(" LIMIT 1) AS ") + store::Store::quote(prefix + S("WebDefRetail"))
            + S(" FROM ") + m_store.t(S("Invhead")) + S(" h LEFT JOIN ") + m_store.t(S("Customer")) + S(" c ON c.")
            + m_store.f(S("Customer"), S("Customer ID")) + S(" = h.") + m_store.f(S("Invhead"), S("Customer ID"))
            + S(" WHERE h.") + m_store.f(S("Invhead"), S("Invoice #")) + S(" = ?");
        columns.clear();
        for (const QString &f : lineFields)
            columns << S("l.") + m_store.f(S("InvLine"), f);
        for (const QString &f : stockFields)
            columns << S("s.") + m_store.f(S("Stock"), f) + S(" AS ") + store::Store::quote(prefix + f);
        columns << S("v.") + m_store.f(S("VAT"), S("Vat Rate")) + S(" AS ") + store::Store::quote(prefix + S("Vat Rate"));
        m_totalsLinesSql = S("SELECT ") + columns.join(S(", ")) + S(" FROM ") + m_store.t(S("InvLine")) + S(" l LEFT JOIN ")
            + m_store.t(S("Stock")) + S(" s ON s.") + m_store.f(S("Stock"), S("Part ID")) + S(" = l.")
            + m_store.f(S("InvLine"), S("Part ID")) + S(" LEFT JOIN ") + m_store.t(S("VAT")) + S(" v ON v.")
            + m_store.f(S("VAT"), S("Vat Code")) + S(" = l.") + m_store.f(S("InvLine"), S("Vat Code")) + S(" WHERE l.")
            + m_store.f(S("InvLine"), S("Invoice #")) + S(" = ? ORDER BY l.") + m_store.f(S("InvLine"), S("Line #"));
    }

    const auto head = m_store.rows(m_totalsCustomerSql, {invoiceNo}, S("Customer"));
    // No header row means no document, and default totals are returned.
    if (head.empty())
        return {};
    const Row &h = head.front();
    // A null Customer ID here comes from the failed join, and it selects the same default pricing
    // as a missing customer in load.
    const CustomerPricing pricing = pricingOf(h.isNull(S("Customer ID")) ? std::nullopt : std::optional<Row>(h));
    const bool webRetail =
        m_store.fromStored(m_store.field(S("System"), S("WebDefRetail")), h.value(prefix + S("WebDefRetail"))).toBool();

    // The field definitions are looked up once per call, not once per line, for converting the
    // stored stock values.
    std::vector<const store::FieldDef *> stockDefs;
    for (const QString &f : stockFields)
        stockDefs.push_back(&m_store.field(S("Stock"), f));
    std::vector<LineValues> values;
    for (const Row &r : m_store.rows(m_totalsLinesSql, {invoiceNo}, S("InvLine"))) {
        const DocumentLine line = lineFromRow(r);
        StockPrices stock;
        // The stock columns follow the line's, then the rate.
        const int first = int(lineFields.size());
        // A null Part ID in the first stock column means the join found no stock record, so the
        // line keeps an empty StockPrices.
        if (!line.partId.isEmpty() && !r.valueAt(first).isNull()) {
            Row record;
            record.reserve(int(stockFields.size()));
            for (int i = 0; i < stockFields.size(); ++i)
                record.append(stockFields.at(i), m_store.fromStored(*stockDefs[size_t(i)], r.valueAt(first + i)));
            stock = stockPricesOf(record);
        }
        // An empty VAT code gives 0. An unmatched code leaves the joined rate null, which also
        // converts to 0.
        const double rate = line.vatCode.isEmpty() ? 0.0 : r.valueAt(first + int(stockFields.size())).toDouble();
        values.push_back(CalculateLine(line, stock, rate, pricing, webRetail));
    }
    return CalculateTotals(values, pricing.chargeVat);
}

// Inserts or updates the line keyed by Invoice # and Line #. The existence check and the write
// share one transaction.
void InvoiceData::storeLine(const Row &line)
{
    const Where key{{S("Invoice #"), S("="), line.value(S("Invoice #"))}, {S("Line #"), S("="), line.value(S("Line #"))}};
    store::Transaction tx(m_store);
    if (m_store.count(S("InvLine"), key) > 0)
        m_store.update(S("InvLine"), line, key);
    else
        m_store.insert(S("InvLine"), line);
    tx.commit();
}

// Writes the line, then recomputes the totals of the document named in the line's own Invoice #
// field.
DocumentTotals InvoiceData::postLine(const Row &line)
{
    storeLine(line);
    return totals(line.value(S("Invoice #")).toInt());
}

// Removes the line by its key and returns the document's recomputed totals.
DocumentTotals InvoiceData::deleteLine(int invoiceNo, double lineNo)
{
    m_store.remove(S("InvLine"), {{S("Invoice #"), S("="), invoiceNo}, {S("Line #"), S("="), lineNo}});
    return totals(invoiceNo);
}

} // namespace lumora::sales
#undef S
