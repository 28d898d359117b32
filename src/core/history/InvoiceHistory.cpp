// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/InvoiceHistory.h"

#include "platform/Prompter.h"
#include "store/Store.h"

#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumora::history {

using store::Row;
using store::Store;

namespace {

QString S(const char *text) { return QString::fromLatin1(text); }

const QString kHisthead = S("Histhead");
const QString kArchHead = S("ArchHead");
const QString kHistLine = S("HistLine");
const QString kArchLine = S("ArchLine");
const QString kInvoiceKey = S("Invoice #");
const QString kInvoiceNo = S("Invoice No");
const QString kInvoiceDate = S("Invoice Date");
const QString kCustomerId = S("Customer ID");
const QString kCustomerName = S("CustomerName");
const QString kMileage = S("Mileage");
const QString kReference = S("Reference");
const QString kGoods = S("Invoice Goods Total");
const QString kVat = S("Invoice Vat Total");
const QString kPaymentCode = S("Payment Code");
const QString kSaleType = S("SaleType");
const QString kBatch = S("Account Batch");
const QString kInvCost = S("InvCost");

/// The grid's columns, in the order toRow() reads them; the row id first.
const QStringList kGridFields{kInvoiceKey, kInvoiceDate, kInvoiceNo, kCustomerId, kCustomerName, kMileage,
                              kReference,  kGoods,       kVat,       kPaymentCode, kSaleType,    kBatch};

/// The grid fields' definitions in a header table, looked up once per reader rather than per value.
std::vector<const store::FieldDef *> gridDefs(const store::TableDef &def)
{
    // One definition per grid field, in kGridFields order; gridRow indexes it with column − 1.
    std::vector<const store::FieldDef *> out;
    for (const QString &f : kGridFields)
        out.push_back(def.field(f));
    return out;
}

QString keyField(HistoryOrder order)
{
    // The index's key field for each order.
    switch (order) {
    case HistoryOrder::Name: return kCustomerName;
    case HistoryOrder::Date: return kInvoiceDate;
    case HistoryOrder::Number: return kInvoiceNo;
    case HistoryOrder::Ref: return kReference;
    case HistoryOrder::Payment: return kPaymentCode;
    }
    return kCustomerName;
}

bool isTextOrder(HistoryOrder order)
{
    // Text orders compare without case; Date and Number compare natively.
    return order == HistoryOrder::Name || order == HistoryOrder::Ref || order == HistoryOrder::Payment;
}

/// A typed date: the short date format, or day/month/two-digit year as the search box's mask
/// takes it (years before 1950 are read as 20xx).
QDate typedDate(const QString &typed, const QString &format)
{
    // A last date part of at most two characters selects the two-digit-year formats. "5/3/2024"
    // goes to the four-digit formats, trying the caller's format first.
    const QString t = typed.trimmed();
    // Two digits of year (as the search box's mask takes it) are this century's.
    if (t.section(QLatin1Char('/'), -1).size() <= 2) {
        for (const QString &f : {S("dd/MM/yy"), S("d/M/yy")}) {
            // QDate reads "yy" as 19xx, so years under 1950 move a century on: "05/03/49" gives
            // 2049 and "05/03/50" gives 1950.
            const QDate d = QDate::fromString(t, f);
            if (d.isValid())
                return d.year() < 1950 ? d.addYears(100) : d;
        }
        return {};
    }
    for (const QString &f : {format, S("dd/MM/yyyy"), S("d/M/yyyy")}) {
        const QDate d = QDate::fromString(t, f);
        if (d.isValid())
            return d;
    }
    return {};
}

std::optional<int> optionalInt(const QVariant &v)
{
    // Both an invalid and a null value mean "no number", so an empty mileage or batch stays
    // nullopt rather than 0.
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toInt();
}

} // namespace

QString OrderTitle(HistoryOrder order)
{
    switch (order) {
    case HistoryOrder::Name: return S("Name");
    case HistoryOrder::Date: return S("Date");
    case HistoryOrder::Number: return S("Number");
    case HistoryOrder::Ref: return S("Ref");
    case HistoryOrder::Payment: return S("Paid by");
    }
    return {};
}

QString OrderLabel(HistoryOrder order)
{
    if (order == HistoryOrder::Payment)
        return historytext::PaymentFiltered;
    // For Date the label reads "(Current Index is on Date )", the space before the bracket
    // included.
    return S("(Current Index is on ") + OrderTitle(order) + S(" )");
}

bool SearchKeyAllowed(HistoryOrder order, QChar typed)
{
    // A double quote is refused in every order. In Number order only digits and backspace
    // (character 8) pass.
    if (typed == QLatin1Char('"'))
        return false;
    if (order == HistoryOrder::Number)
        return typed.isDigit() || typed == QChar(8);
    return true;
}

// ---- the browser ---------------------------------------------------------------------------

struct HistoryBrowser::Step {
    // A WHERE fragment with `?` placeholders, their values in order, and the ORDER BY text for one
    // segment of a keyset read.
    QString where;
    QVariantList binds;
    QString order;
};

HistoryBrowser::HistoryBrowser(store::Store &store, HistoryView view) : m_store(store), m_view(std::move(view))
{
    // The payment and sale-type names are loaded once, for every row this browser turns out.
    loadNames();
    m_gridDefs = gridDefs(m_store.table(headerTable()));
    // The key's column in a grid query: Date order, at index 1 in kGridFields, is column 2.
    m_keyColumn = 1 + int(kGridFields.indexOf(keyField(m_view.order)));
}

void HistoryBrowser::loadNames()
{
    for (const Row &r : m_store.select(S("Payment")))
        m_payNames.insert(r.text(S("Payment #")), r.text(S("Pay Method")));
    for (const Row &r : m_store.select(S("SaleType")))
        m_saleTypeNames.insert(r.text(S("Sale #")), r.text(S("Sale Type")));
}

QString HistoryBrowser::headerTable() const
{
    return m_view.source == HistorySource::Archive ? kArchHead : kHisthead;
}

QString HistoryBrowser::lineTable() const
{
    return m_view.source == HistorySource::Archive ? kArchLine : kHistLine;
}

bool HistoryBrowser::descending() const
{
    // Date and Number list newest first; the text orders run ascending.
    return m_view.order == HistoryOrder::Date || m_view.order == HistoryOrder::Number;
}

bool HistoryBrowser::nullsFirst() const
{
    // SQLite holds empty values below every other, PostgreSQL above; the index order follows.
    return m_store.isSQLite() != descending();
}

QString HistoryBrowser::keyExpression() const
{
    const QString f = Store::quote(m_store.field(headerTable(), keyField(m_view.order)).name);
    if (!isTextOrder(m_view.order))
        return f;
    // Text keys compare case-insensitively: COLLATE NOCASE on SQLite, lower() elsewhere. bindKey
    // lowers the bound value to match the lower() form.
    return m_store.isSQLite() ? f + S(" COLLATE NOCASE") : S("lower(%1)").arg(f);
}

QVariant HistoryBrowser::bindKey(const QVariant &value) const
{
    // Only PostgreSQL needs the value lowered, since NOCASE already folds case on SQLite.
    if (isTextOrder(m_view.order) && m_store.isPostgreSQL())
        return value.toString().toLower();
    return value;
}

QString HistoryBrowser::filterSql(QVariantList &binds) const
{
    QStringList parts;
    if (m_view.customerId) {
        // Filter values are appended to `binds` after whatever it already holds, so the caller's
        // own placeholders must come first in the SQL as well.
        parts << m_store.f(headerTable(), kCustomerId) + S(" = ?");
        binds << *m_view.customerId;
    }
    if (m_view.order == HistoryOrder::Payment) {
        const QString b = m_store.f(headerTable(), kBatch);
        // The payment order shows only unbatched headers, those whose batch is null or below 1.
        parts << S("(%1 IS NULL OR %1 < 1)").arg(b);
    }
    return parts.join(S(" AND "));
}

namespace {
/// One row of the grid from a query whose first column is the row id and the next ones the grid's
/// fields in their order (`defs`, from gridDefs()); the payment and sale-type names come from the
/// lookups.
HistoryRow gridRow(Store &store, const std::vector<const store::FieldDef *> &defs, const QSqlQuery &q,
                   const QHash<QString, QString> &pay, const QHash<QString, QString> &sale)
{
    auto value = [&](int column) { return store.fromStored(*defs[size_t(column - 1)], q.value(column)); };
    HistoryRow r;
    // Grid values are decoded from stored form through their field definitions; the amount is
    // goods plus VAT.
    r.key.rowId = q.value(0).toLongLong();
    r.invoiceKey = value(1).toInt();
    r.date = value(2).toDate();
    r.number = value(3).toInt();
    r.customerId = value(4).toInt();
    r.customerName = value(5).toString();
    r.mileage = optionalInt(value(6));
    r.reference = value(7).toString();
    r.amount = value(8).value<Money>() + value(9).value<Money>();
    r.paymentCode = value(10).toString();
    // A code missing from the lookup gives an empty name.
    r.payMethod = pay.value(r.paymentCode);
    r.saleType = value(11).toString();
    r.saleTypeName = sale.value(r.saleType);
    r.batch = optionalInt(value(12));
    return r;
}
} // namespace

HistoryRow HistoryBrowser::toRow(const QSqlQuery &q) const
{
    HistoryRow r = gridRow(m_store, m_gridDefs, q, m_payNames, m_saleTypeNames);
    const QVariant raw = q.value(m_keyColumn);
    // A null key becomes an invalid QVariant, which after() and before() take as "in the null
    // group".
    r.key.value = raw.isNull() ? QVariant() : raw;
    return r;
}

std::vector<HistoryRow> HistoryBrowser::run(const std::vector<Step> &steps, int count, bool reverse)
{
    std::vector<HistoryRow> out;
    // Steps run in order, each asked only for the rows still missing, and their results are
    // appended. Asking for 20 when the first step yields 15 leaves 5 for the second.
    if (count <= 0)
        return out;
    const QString table = m_store.t(headerTable());
    const QString rowId = Store::quote(Store::rowIdField(m_store.table(headerTable())));
    QStringList columns{rowId};
    for (const QString &f : kGridFields)
        columns << m_store.f(headerTable(), f);
    const QString head = S("SELECT ") + columns.join(S(", ")) + S(" FROM ") + table + S(" WHERE ");
    QVariantList filterBinds;
    const QString filter = filterSql(filterBinds);
    for (const Step &step : steps) {
        const int wanted = count - int(out.size());
        if (wanted <= 0)
            break;
        QVariantList binds = step.binds;
        QString where = step.where;
        if (!filter.isEmpty()) {
            where = S("(") + where + S(") AND ") + filter;
            binds += filterBinds;
        }
        // The LIMIT is part of the statement's text, so each distinct count is prepared and cached
        // as its own statement.
        const QString sql = head + where + S(" ORDER BY ") + step.order + S(" LIMIT ") + QString::number(wanted);
        // Each statement is prepared once per reader: every keystroke runs the same few. A
        // statement the reader cannot prepare or run goes through the store, which reports why.
        auto it = m_prepared.find(sql);
        // When a statement cannot be prepared, the store runs it so that the error is reported the
        // store's way; the step is then skipped.
        if (it == m_prepared.end()) {
            QSqlQuery prepared(m_store.database());
            prepared.setForwardOnly(true);
            if (!prepared.prepare(sql)) {
                m_store.exec(sql, binds);
                continue;
            }
            it = m_prepared.insert(sql, prepared);
        }
        QSqlQuery &q = *it;
        // Values are bound by position in the order of the step's placeholders followed by the
        // filter's.
        for (int i = 0; i < binds.size(); ++i)
            q.bindValue(i, binds.at(i));
        if (!q.exec()) {
            // A statement that failed to run is dropped from the cache and run again through the
            // store. Any rows it does return are still used.
            m_prepared.erase(it);
            QSqlQuery fresh = m_store.exec(sql, binds); // throws the store's own error
            while (fresh.next())
                out.push_back(toRow(fresh));
            m_store.finishRead(fresh);
            continue;
        }
        while (q.next())
            out.push_back(toRow(q));
        m_store.finishRead(q);
        // Finishing releases the result so the cached statement can run again and the connection
        // is free for the next query.
        q.finish();
    }
    if (reverse)
        std::reverse(out.begin(), out.end());
    return out;
}

std::vector<HistoryRow> HistoryBrowser::after(const std::optional<HistoryKey> &from, int count)
{
    const QString k = keyExpression();
    const QString id = Store::quote(Store::rowIdField(m_store.table(headerTable())));
    const QString dir = descending() ? S(" DESC") : QString();
    // The row id breaks ties among equal keys, so every row has one fixed place in the order.
    const QString keyOrder = k + dir + S(", ") + id;
    const Step nulls{k + S(" IS NULL"), {}, id};
    const Step values{k + S(" IS NOT NULL"), {}, keyOrder};
    std::vector<Step> steps;
    if (!from) {
        // With no starting point the read begins at whichever group comes first in the index,
        // nulls or values.
        steps = nullsFirst() ? std::vector<Step>{nulls, values} : std::vector<Step>{values, nulls};
    } else if (!from->value.isValid()) {
        // Inside the null group only rows with a higher id follow. The values come after only when
        // nulls sort first.
        steps.push_back({k + S(" IS NULL AND ") + id + S(" > ?"), {from->rowId}, id});
        if (nullsFirst())
            steps.push_back(values);
    } else {
        const QVariant v = bindKey(from->value);
        // First the rest of the rows sharing the key, then the keys beyond it in index direction,
        // then the nulls when they sort last. From {"Smith", 40} on SQLite by Name: 'smith' with
        // id > 40, then names after Smith; no null step, since those rows sort first.
        steps.push_back({k + S(" = ? AND ") + id + S(" > ?"), {v, from->rowId}, id});
        steps.push_back({k + (descending() ? S(" < ?") : S(" > ?")), {v}, keyOrder});
        if (!nullsFirst())
            steps.push_back(nulls);
    }
    return run(steps, count, false);
}

std::vector<HistoryRow> HistoryBrowser::before(const std::optional<HistoryKey> &from, int count)
{
    const QString k = keyExpression();
    const QString id = Store::quote(Store::rowIdField(m_store.table(headerTable())));
    const QString backDir = descending() ? QString() : S(" DESC");
    // Every direction is flipped against after(), including the row-id tie-break, so the nearest
    // preceding row comes first.
    const QString keyOrder = k + backDir + S(", ") + id + S(" DESC");
    const Step nulls{k + S(" IS NULL"), {}, id + S(" DESC")};
    const Step values{k + S(" IS NOT NULL"), {}, keyOrder};
    std::vector<Step> steps;
    if (!from) {
        steps = nullsFirst() ? std::vector<Step>{values, nulls} : std::vector<Step>{nulls, values};
    } else if (!from->value.isValid()) {
        // Inside the null group, lower ids come before. The values precede the nulls only when
        // nulls sort last.
        steps.push_back({k + S(" IS NULL AND ") + id + S(" < ?"), {from->rowId}, id + S(" DESC")});
        if (!nullsFirst())
            steps.push_back(values);
    } else {
        const QVariant v = bindKey(from->value);
        steps.push_back({k + S(" = ? AND ") + id + S(" < ?"), {v, from->rowId}, id + S(" DESC")});
        // The steps mirror after(): equal keys with lower ids, then keys before it, then nulls if
        // they sort first.
        steps.push_back({k + (descending() ? S(" > ?") : S(" < ?")), {v}, keyOrder});
        if (nullsFirst())
            steps.push_back(nulls);
    }
    return run(steps, count, true);
}

std::vector<HistoryRow> HistoryBrowser::around(const HistoryKey &at, int countBefore, int countAfter)
{
    // before() leaves out the row at `at` itself, since its step asks for ids below it.
    std::vector<HistoryRow> rows = before(at, countBefore);
    // The row itself: the first at or after its own position.
    HistoryKey justBefore = at;
    // Starting one id lower makes after()'s first step, id > rowId − 1, include the row itself;
    // countAfter + 1 covers it. At {v, 100} with 2 and 3 this gives up to 2 rows, row 100 and 3
    // more.
    justBefore.rowId = at.rowId - 1;
    std::vector<HistoryRow> rest = after(justBefore, countAfter + 1);
    rows.insert(rows.end(), rest.begin(), rest.end());
    return rows;
}

std::optional<HistoryRow> HistoryBrowser::row(int invoiceKey)
{
    const std::optional<HistoryKey> key = keyOf(invoiceKey);
    if (!key)
        return std::nullopt;
    const std::vector<HistoryRow> rows = around(*key, 0, 0);
    // Only after()'s first row is read. It need not be the asked invoice when that row has left
    // the filter, hence the check.
    if (rows.empty() || rows.front().invoiceKey != invoiceKey)
        return std::nullopt;
    return rows.front();
}

std::optional<HistoryKey> HistoryBrowser::keyOf(int invoiceKey)
{
    // The invoice key is bound first, then filterSql appends its values, matching the order of the
    // placeholders.
    QVariantList binds{invoiceKey};
    QString where = m_store.f(headerTable(), kInvoiceKey) + S(" = ?");
    const QString filter = filterSql(binds);
    if (!filter.isEmpty())
        where += S(" AND ") + filter;
    const QString id = Store::quote(Store::rowIdField(m_store.table(headerTable())));
    QSqlQuery q = m_store.exec(S("SELECT %1, %2 FROM %3 WHERE %4")
                                   .arg(id, m_store.f(headerTable(), keyField(m_view.order)),
                                        m_store.t(headerTable()), where),
                               binds);
    if (!q.next())
        return std::nullopt;
    // A null key becomes an invalid QVariant, as in toRow, so the result starts a read inside the
    // null group.
    HistoryKey key{q.value(1).isNull() ? QVariant() : q.value(1), q.value(0).toLongLong()};
    return key;
}

std::optional<HistoryKey> HistoryBrowser::newest()
{
    QVariantList binds;
    // "Newest" means the highest Invoice No whatever the browsing order, and the filter still
    // applies.
    QString where = m_store.f(headerTable(), kInvoiceNo) + S(" IS NOT NULL");
    const QString filter = filterSql(binds);
    if (!filter.isEmpty())
        where += S(" AND ") + filter;
    QSqlQuery q = m_store.exec(S("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 DESC LIMIT 1")
                                   .arg(m_store.f(headerTable(), kInvoiceKey), m_store.t(headerTable()), where,
                                        m_store.f(headerTable(), kInvoiceNo)),
                               binds);
    if (!q.next()) {
        // When no header has a number, the first row in index order is used.
        const auto first = after(std::nullopt, 1);
        return first.empty() ? std::nullopt : std::optional<HistoryKey>(first.front().key);
    }
    const int invoiceKey = q.value(0).toInt();
    q.finish();
    // The key is looked up again so that it holds the current order's key value.
    return keyOf(invoiceKey);
}

std::optional<HistoryKey> HistoryBrowser::nearest(const QString &typed, const QString &dateFormat)
{
    // Empty text goes to the top of the index.
    if (typed.isEmpty()) {
        const auto first = after(std::nullopt, 1);
        return first.empty() ? std::nullopt : std::optional<HistoryKey>(first.front().key);
    }
    QVariant value;
    if (m_view.order == HistoryOrder::Date) {
        const QDate d = typedDate(typed, dateFormat);
        if (!d.isValid())
            return std::nullopt;
        // A typed date is converted to stored form so that it compares with stored dates. Text
        // that is not a date, or a non-number in Number order, finds nothing.
        value = m_store.toStored(m_store.field(headerTable(), kInvoiceDate), d);
    } else if (m_view.order == HistoryOrder::Number) {
        bool ok = false;
        const int n = typed.toInt(&ok);
        if (!ok)
            return std::nullopt;
        value = n;
    } else {
        value = typed;
    }
    // The first row at or after the value in the index's own order: for the newest-first
    // orders that is the newest at or before it.
    HistoryKey probe{value, std::numeric_limits<qint64>::min()};
    // Descending: typing 1500 in Number order finds invoice 1500, else the next lower number such
    // as 1499.
    if (descending()) {
        // Just ahead of every row holding the value.
        std::vector<HistoryRow> rows = after(probe, 1);
        if (!rows.empty())
            return rows.front().key;
    } else {
        std::vector<HistoryRow> rows = after(probe, 1);
        // An ascending read can run on into the trailing null group; such a row is passed over for
        // the last row.
        if (!rows.empty() && rows.front().key.value.isValid())
            return rows.front().key;
    }
    // When nothing lies at or beyond the value, the last row of the index is used.
    const auto last = before(std::nullopt, 1);
    return last.empty() ? std::nullopt : std::optional<HistoryKey>(last.front().key);
}

// ---- the part list -------------------------------------------------------------------------

std::vector<HistoryRow> PartSaleRows(store::Store &store, const QString &partNo)
{
    const QString l = store.t(kHistLine), h = store.t(kHisthead);
    auto lf = [&](const QString &f) -> QString { return S("L.") + Store::quote(store.field(kHistLine, f).name); };
    auto hf = [&](const QString &f) -> QString { return S("H.") + Store::quote(store.field(kHisthead, f).name); };
    QStringList columns{S("H.") + Store::quote(Store::rowIdField(store.table(kHisthead)))};
    for (const QString &f : kGridFields)
        columns << hf(f);
    // Line # is selected as column 13, after the row id and the twelve grid fields.
    columns << lf(S("Line #"));
    // The lookups first: on PostgreSQL a forward-only query streams its rows, and another query
    // on the connection before they are read would cut it short.
    std::vector<HistoryRow> rows;
    const std::vector<const store::FieldDef *> defs = gridDefs(store.table(kHisthead));
    QHash<QString, QString> pay, sale;
    for (const Row &r : store.select(S("Payment")))
        pay.insert(r.text(S("Payment #")), r.text(S("Pay Method")));
    for (const Row &r : store.select(S("SaleType")))
        sale.insert(r.text(S("Sale #")), r.text(S("Sale Type")));
    // The part number is trimmed and upper-cased, then compared exactly with Stock #. Rows come by
    // stock number, invoice and line.
    QSqlQuery q = store.exec(S("SELECT %1 FROM %2 L JOIN %3 H ON %4 = %5 WHERE %6 = ? ORDER BY %6, %7, %8")
                                 .arg(columns.join(S(", ")), l, h, lf(kInvoiceKey), hf(kInvoiceKey), lf(S("Stock #")),
                                      lf(kInvoiceKey), lf(S("Line #"))),
                             {partNo.trimmed().toUpper()});
    while (q.next()) {
        HistoryRow r = gridRow(store, defs, q, pay, sale);
        r.lineNo = q.value(13).toDouble();
        // The key holds the invoice key, since this list follows no index order.
        r.key.value = r.invoiceKey;
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<HistoryRow> FindPartOnInvoices(HistoryContext &ctx, const QString &partNo)
{
    const QString number = partNo.trimmed().toUpper();
    std::vector<HistoryRow> rows = PartSaleRows(ctx.store, number);
    // When no invoice carries the part, the user is told, with the cleaned part number at the
    // front of the message.
    if (rows.empty())
        ctx.prompter.inform(number + historytext::NotOnAnyInvoice);
    return rows;
}

// ---- figures -------------------------------------------------------------------------------

Money TakingsToBatch(store::Store &store)
{
    const QString b = store.f(kHisthead, kBatch);
    // Unbatched means a batch that is null or 0. COALESCE gives 0 when no row matches.
    QSqlQuery q = store.exec(S("SELECT COALESCE(SUM(%1), 0), COALESCE(SUM(%2), 0) FROM %3 WHERE %4 IS NULL OR %4 = 0")
                                 .arg(store.f(kHisthead, kGoods), store.f(kHisthead, kVat), store.t(kHisthead), b));
    if (!q.next())
        return {};
    // The raw stored sums are read as ten-thousandths: 1234500 + 246900 gives 148.14.
    return Money::fromTenThousandths(q.value(0).toLongLong() + q.value(1).toLongLong());
}

QString NextPaymentCode(const QString &code)
{
    static const QStringList cycle{S("p0"), S("p1"), S("p2"), S("p3"), S("p4"), S("p5"), S("p6")};
    // The code is trimmed and lower-cased, so " P3 " gives "p4" and "p6" wraps to "p0". A code
    // outside the cycle comes back unchanged, which callers test with `next == code`.
    const qsizetype i = cycle.indexOf(code.trimmed().toLower());
    if (i < 0)
        return code;
    return cycle.at((i + 1) % cycle.size());
}

QString NextSaleType(const QString &code)
{
    const QString c = code.trimmed().toLower();
    if (c == QLatin1String("i0"))
        return S("i1");
    if (c == QLatin1String("i1"))
        return S("i2");
    // i0 → i1 → i2 → i0; any other value, empty included, becomes "i0".
    return S("i0");
}

std::optional<Profit> InvoiceProfit(Money goods, Money cost)
{
    // Zero goods gives no profit, so no division by zero happens. Goods 200 and cost 150 give 50
    // and 25 %.
    if (goods.isZero())
        return std::nullopt;
    Profit p;
    p.amount = goods - cost;
    p.percent = p.amount.toDouble() / goods.toDouble() * 100.0;
    return p;
}

// ---- changes in place ----------------------------------------------------------------------

QString HistoryChangeLogLine(int invoiceNumber, int invoiceKey, const QString &field, const QString &oldValue,
                             const QString &newValue, bool batched)
{
    // For example: Invoice 1023 (document 57) Mileage changed from "40000" to "41000", with " on a
    // BATCHED invoice" added when batched.
    return S("HISTORY CHANGE - Invoice %1 (document %2) %3 changed from \"%4\" to \"%5\"%6")
        .arg(invoiceNumber)
        .arg(invoiceKey)
        .arg(field, oldValue, newValue, batched ? S(" on a BATCHED invoice") : QString());
}

HistoryEditor::HistoryEditor(HistoryContext &ctx, HistorySource source) : m_ctx(ctx), m_source(source) {}

QString HistoryEditor::table() const
{
    return m_source == HistorySource::Archive ? kArchHead : kHisthead;
}

bool HistoryEditor::grantForBatched()
{
    // A grant lasts for the editor's lifetime, so later batched changes through it are not asked
    // about again.
    if (m_granted)
        return true;
    if (!m_ctx.prompter.confirm(historytext::BatchedWarning))
        return false;
    // The warning is confirmed first, then the password; failing either leaves nothing granted.
    if (!m_ctx.passwordGiven())
        return false;
    m_granted = true;
    return true;
}

Outcome HistoryEditor::change(int invoiceKey, const QString &field,
                              const std::function<std::optional<QVariant>(const QVariant &)> &next, bool guardBatched,
                              bool refuseBatched)
{
    // Batched means a non-null batch of 1 or more.
    auto isBatched = [](const Row &h) { return !h.isNull(kBatch) && h.integer(kBatch) >= 1; };
    // Questions first; then the write under the record lock. When batching stamped the invoice
    // between the question and the lock, the question is asked again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::optional<Row> seen = m_ctx.store.findKey(table(), {invoiceKey});
        if (!seen)
            return Outcome::refused(S("Invoice %1 is not in the history").arg(invoiceKey));
        if (isBatched(*seen) && refuseBatched) {
            m_ctx.prompter.inform(historytext::BatchedNoChange);
            return Outcome::refused(historytext::BatchedNoChange);
        }
        if (isBatched(*seen) && guardBatched && !grantForBatched())
            return Outcome::cancelled();
        // `next` is called twice, once on the value seen and once on the value under the lock, so
        // it must give the same result for the same value. Nothing to change ends here without
        // locking.
        if (!next(seen->value(field)))
            return Outcome::done();

        // The lock names the invoice key as text. A record held by another workstation is refused.
        const store::RecordLock lock(m_ctx.sessions, table(), QString::number(invoiceKey));
        if (!lock) {
            m_ctx.prompter.inform(historytext::InUseElsewhere);
            return Outcome::refused(historytext::InUseElsewhere);
        }
        std::optional<store::Transaction> tx(std::in_place, m_ctx.store);
        // The header is read again under the lock and transaction, because it may have changed
        // since the questions.
        const std::optional<Row> current = m_ctx.store.findKey(table(), {invoiceKey});
        if (!current)
            return Outcome::refused(S("Invoice %1 is not in the history").arg(invoiceKey));
        const bool batched = isBatched(*current);
        if (batched && refuseBatched) {
            tx.reset(); // the message comes after the transaction, which changed nothing
            m_ctx.prompter.inform(historytext::BatchedNoChange);
            return Outcome::refused(historytext::BatchedNoChange);
        }
        if (batched && guardBatched && !m_granted)
            continue; // stamped meanwhile: ask again
        const QVariant old = current->value(field);
        const std::optional<QVariant> value = next(old);
        if (!value)
            return Outcome::done();
        m_ctx.store.update(table(), Row{{field, *value}}, {store::Equals(kInvoiceKey, invoiceKey)});
        tx->commit();
        auto text = [](const QVariant &v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); };
        // The log is written only after the commit and names the field by its stored name. Null
        // values show as "".
        m_ctx.writeLog(HistoryChangeLogLine(current->integer(kInvoiceNo), invoiceKey,
                                                  m_ctx.store.field(table(), field).name, text(old), text(*value),
                                                  batched),
                       true);
        return Outcome::done();
    }
    return Outcome::cancelled();
}

Outcome HistoryEditor::togglePayment(int invoiceKey)
{
    return change(
        invoiceKey, kPaymentCode,
        [](const QVariant &current) -> std::optional<QVariant> {
            const QString code = current.toString();
            // A code outside the cycle is left as it is, and the change ends as done.
            const QString next = NextPaymentCode(code);
            if (next == code)
                return std::nullopt;
            return next;
        },
        true, false);
}

Outcome HistoryEditor::setPayment(int invoiceKey, const QString &code)
{
    const QString wanted = code.trimmed().toLower();
    // A wanted code outside p0 to p6 is refused. So is an invoice whose current code is outside
    // the cycle, checked here before any question and again inside `next`.
    if (NextPaymentCode(wanted) == wanted)
        return Outcome::refused(S("\"%1\" is not a payment code of the toggle (p0 to p6)").arg(code));
    const std::optional<Row> seen = m_ctx.store.findKey(table(), {invoiceKey});
    if (seen && NextPaymentCode(seen->text(kPaymentCode)) == seen->text(kPaymentCode))
        return Outcome::refused(S("The payment code \"%1\" of this invoice is not changed").arg(seen->text(kPaymentCode)));
    return change(
        invoiceKey, kPaymentCode,
        [wanted](const QVariant &current) -> std::optional<QVariant> {
            const QString code = current.toString();
            // A code equal to the wanted one needs no write.
            if (code == wanted || NextPaymentCode(code) == code)
                return std::nullopt;
            return wanted;
        },
        true, false);
}

Outcome HistoryEditor::toggleSaleType(int invoiceKey)
{
    return change(
        invoiceKey, kSaleType,
        [](const QVariant &current) -> std::optional<QVariant> { return NextSaleType(current.toString()); }, false,
        true);
}

Outcome HistoryEditor::setMileage(int invoiceKey, std::optional<int> mileage)
{
    return change(
        invoiceKey, kMileage,
        [mileage](const QVariant &current) -> std::optional<QVariant> {
            const std::optional<int> now = optionalInt(current);
            if (now == mileage)
                return std::nullopt;
            // nullopt clears the mileage with a null value. An unchanged mileage writes nothing.
            return mileage ? QVariant(*mileage) : QVariant();
        },
        false, false);
}

Outcome HistoryEditor::setReference(int invoiceKey, const QString &reference)
{
    // The reference is trimmed, upper-cased and cut to 10 characters: "ab12cde345678" becomes
    // "AB12CDE345".
    const QString wanted = reference.trimmed().toUpper().left(10);
    return change(
        invoiceKey, kReference,
        [wanted](const QVariant &current) -> std::optional<QVariant> {
            if (current.toString() == wanted)
                return std::nullopt;
            return wanted;
        },
        false, false);
}

// ---- the detail ----------------------------------------------------------------------------

std::optional<HistoryDetail> ReadHistoryDetail(store::Store &store, int invoiceKey, HistorySource source)
{
    const QString head = source == HistorySource::Archive ? kArchHead : kHisthead;
    const QString lines = source == HistorySource::Archive ? kArchLine : kHistLine;
    const std::optional<Row> h = store.findKey(head, {invoiceKey});
    if (!h)
        return std::nullopt;
    HistoryDetail d;
    d.invoiceKey = invoiceKey;
    d.invoiceNumber = h->integer(kInvoiceNo);
    d.date = h->value(kInvoiceDate).toDate();
    d.customerId = h->integer(kCustomerId);
    d.customerName = h->text(kCustomerName);
    d.invoiceAddress = h->text(S("Invoice Address"));
    d.shippingAddress = h->text(S("Shipping Address"));
    d.reference = h->text(kReference);
    d.mileage = optionalInt(h->value(kMileage));
    d.paymentCode = h->text(kPaymentCode);
    // A payment code with no Payment row leaves the pay method empty.
    if (const auto p = store.findKey(S("Payment"), {d.paymentCode}))
        d.payMethod = p->text(S("Pay Method"));
    d.goods = h->value(kGoods).value<Money>();
    d.vat = h->value(kVat).value<Money>();
    d.invoiced = d.goods + d.vat;
    d.cost = h->value(kInvCost).value<Money>();
    QHash<int, QString> staff;
    for (const Row &s : store.select(S("Staff")))
        staff.insert(s.integer(S("Staff #")), s.text(S("Name")));
    for (const Row &l : store.select(lines, {store::Equals(kInvoiceKey, invoiceKey)}, {{S("Line #")}})) {
        HistoryDetailLine line;
        line.quantity = l.number(S("Quantity"));
        line.stockNo = l.text(S("Stock #"));
        line.description = l.text(S("Description"));
        line.unitPrice = l.value(S("Unit Price")).value<Money>();
        // The line total is quantity × unit price rounded to two places: 3 × 1.333 gives 4.00.
        line.lineTotal = Money::fromDouble(RoundMoney(2, line.quantity * line.unitPrice.toDouble()));
        line.type = l.text(S("Type #"));
        // A line without a staff number has no employee; an unknown number gives an empty name.
        if (!l.isNull(S("Staff #")))
            line.employee = staff.value(l.integer(S("Staff #")));
        d.lines.push_back(std::move(line));
    }
    return d;
}

std::optional<int> InvoiceKeyOfNumber(store::Store &store, int invoiceNumber, HistorySource *source)
{
    // The current history is searched before the archive and the first match wins. `source` is set
    // only when a match is found.
    for (const auto &[table, from] : {std::pair{kHisthead, HistorySource::Current}, std::pair{kArchHead, HistorySource::Archive}}) {
        if (const auto r = store.first(table, {store::Equals(kInvoiceNo, invoiceNumber)})) {
            if (source)
                *source = from;
            return r->integer(kInvoiceKey);
        }
    }
    return std::nullopt;
}

bool HasReminder(store::Store &store, int invoiceKey)
{
    return store.count(S("Reminder"), {store::Equals(kInvoiceKey, invoiceKey)}) > 0;
}

bool RemindersSwitchedOn(store::Store &store)
{
    const auto system = store.first(S("System"));
    // Without a System row, reminders count as off.
    return system && system->logical(S("Reminder"));
}

} // namespace lumora::history
