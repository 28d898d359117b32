// SPDX-License-Identifier: GPL-3.0-or-later
// The accounts package's import files of a batch: Sage transactions and customers (CSV) and the
// QuickBooks IIF file. Every number is written with '.' whatever the desktop's locale.
#include "accounts/AccountsBatch.h"

#include "print/PrintJob.h"
#include "store/Store.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace lumora::accounts {

namespace {

// Builds a QString from a Latin-1 literal; used for the table and field names and the short fixed
// texts below.
QString S(const char *text) { return QString::fromLatin1(text); }

// The history header and line tables by their program names; store.t and store.f turn them and
// their fields into the SQL names.
const QString kHisthead = S("Histhead");
const QString kHistLine = S("HistLine");

/// A field as the export writes it: enclosed in double quotes (inner ones doubled) when it
/// holds a space, a comma, a double quote or a control character.
QString csvField(const QString &value)
{
    // Any space, comma, double quote, control character or DEL forces quoting, and the first one
    // found ends the scan: "Smith, J" becomes "\"Smith, J\"" while "ABC" stays bare.
    bool quote = false;
    for (const QChar c : value)
        if (c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('"') || c.unicode() < 0x20 || c.unicode() == 0x7F) {
            quote = true;
            break;
        }
    if (!quote)
        return value;
    // Inner quotes are doubled only once quoting is chosen, so a value such as 2" pipe is written
    // as "2"" pipe".
    QString doubled = value;
    doubled.replace(QLatin1Char('"'), S("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

/// A plain decimal number: no thousands separators, no trailing zeros ("12.5", "100", "-3.25").
QString plain(const QString &fixed)
{
    // Trailing zeros are stripped only when there is a decimal point, so "100" keeps its zeros
    // while "12.500000" becomes "12.5" and "3.000000" becomes "3"; a leftover "-0" (from
    // "-0.000000") becomes "0".
    QString s = fixed;
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = S("0");
    return s;
}
// Money goes through its exact string and a double through six fixed decimals, both then trimmed
// by plain: a rate of 17.5 gives "17.500000" and then "17.5".
QString amount(Money m) { return plain(m.toExactString()); }
QString amount(double v) { return plain(QString::number(v, 'f', 6)); } // QString::number never uses the locale

// Collects the text of one export file with CRLF line endings; bytes() is the UTF-8 encoding of
// everything added so far.
class Lines {
public:
    void add(const QStringList &fields)
    {
        // Fields are joined with commas, each through csvField; an empty list still writes a bare
        // CRLF.
        bool first = true;
        for (const QString &f : fields) {
            if (!first)
                m_text += QLatin1Char(',');
            first = false;
            m_text += csvField(f);
        }
        m_text += QLatin1String("\r\n");
    }
    /// A line written exactly as it stands.
    void literal(const QString &line)
    {
        // Header rows go through here because their commas are separators and must not be quoted.
        m_text += line;
        m_text += QLatin1String("\r\n");
    }
    QByteArray bytes() const { return m_text.toUtf8(); }

private:
    QString m_text;
};

/// The address made into exactly `count` lines; with `joinFifth` a fifth line is joined to the
/// fourth with ", " before further lines are dropped.
QStringList addressLines(const QString &address, int count, bool joinFifth = false)
{
    // With joinFifth only the line at index `count` is joined onto the last kept line: with count
    // 4 and five lines the fourth becomes "fourth, fifth" and any sixth is dropped. Short
    // addresses are padded with empty lines so every row has the same number of columns.
    QStringList lines = print::MemoLines(address);
    if (joinFifth && lines.size() > count)
        lines[count - 1] += S(", ") + lines.at(count);
    while (lines.size() > count)
        lines.removeLast();
    while (lines.size() < count)
        lines << QString();
    return lines;
}

/// An invoice of the batch as the export reads it.
struct Header {
    // The table key that HistLine rows point to, unlike `number`, which is the invoice number
    // printed and exported.
    int key = 0; ///< Invoice #
    int number = 0;
    QDate date;
    int customerId = 0;
    QString customerName;
    // Lower case and trimmed so the comparisons with "p0" to "p9" below are exact.
    QString paymentCode; ///< trimmed, lower case
    QString saleType;    ///< trimmed, lower case
    QString location;
    QString reference;
    Money goods;
    Money vat;
};

/// A regular customer (number 100 and above) of an invoice of the batch.
struct Customer {
    QString accountRef, name, invoiceAddress, contact1, contact2, telephone1, telephone2, fax;
    bool chargeVat = false;
};

/// An invoice line of the batch.
struct Line {
    double quantity = 0;
    Money unitPrice;
    double vatRate = 0;
    QString type;    ///< trimmed, lower case
    QString vatCode; ///< trimmed, lower case
    QString description;
};

/// What the export needs of a batch, read once, each table in one query of the fields it uses.
struct BatchData {
    // load orders them by Invoice No and then Invoice #.
    std::vector<Header> headers; ///< ascending Invoice No
    // Keyed by Customer ID; only IDs above 99 are loaded, so a missing entry means the invoice has
    // no regular customer.
    QHash<int, Customer> customers;
    // Keyed by the Accounts row's Type, trimmed and lower case; the value is that row's
    // ImportField.
    QHash<QString, QString> importField; ///< by the program's code
    // Keyed by Invoice #, each vector in Line # order; filled only when load is asked for lines.
    QHash<int, std::vector<Line>> lines;
    // Keyed by Vat Code, trimmed and lower case.
    QHash<QString, QString> vatDescription;
};

/// Reads the named fields of a table with one query; `each` receives every row's values,
/// converted by the fields' declarations as every other read of the store converts them.
class FieldReader {
public:
    // Resolves each field's definition and SQL column once; the order of `fields` is the index of
    // each value handed to the callback.
    FieldReader(store::Store &store, const QString &table, const QStringList &fields) : m_store(store), m_table(table)
    {
        for (const QString &f : fields) {
            m_defs.push_back(&store.field(table, f));
            m_columns << store.f(table, f);
        }
    }
    QString columns() const { return m_columns.join(QLatin1String(", ")); }
    template <typename Each>
    void read(const QString &sql, const QVariantList &binds, Each &&each)
    {
        // Forward-only because each row is read once, in order.
        QSqlQuery q(m_store.database());
        q.setForwardOnly(true);
        // A failed prepare and a failed exec both throw StoreError naming the table and the
        // store's location.
        if (!q.prepare(sql))
            throw store::StoreError(store::Store::explain(S("Reading the batch from ") + m_table, q.lastError().text(),
                                                          m_store.location()));
        // Binds are positional, matching the '?' placeholders in order.
        for (int i = 0; i < binds.size(); ++i)
            q.bindValue(i, binds.at(i));
        if (!q.exec())
            throw store::StoreError(store::Store::explain(S("Reading the batch from ") + m_table, q.lastError().text(),
                                                          m_store.location()));
        // One vector is reused for every row and passed by const reference, so the callback must
        // copy whatever it keeps.
        std::vector<QVariant> values(m_defs.size());
        while (q.next()) {
            for (std::size_t i = 0; i < m_defs.size(); ++i)
                values[i] = m_store.fromStored(*m_defs[i], q.value(int(i)));
            each(values);
        }
        m_store.finishRead(q);
    }

private:
    store::Store &m_store;
    QString m_table;
    std::vector<const store::FieldDef *> m_defs;
    QStringList m_columns;
};

// The normalisation applied to every code compared below.
QString lowered(const QVariant &v) { return v.toString().trimmed().toLower(); }

// Headers, customers and the Accounts import fields are always read; lines and VAT descriptions
// only when `withLines`.
BatchData load(store::Store &store, int batch, const QString &package, bool withLines)
{
    BatchData d;
    // Every batch query filters on this column with the batch number bound.
    const QString b = store.f(kHisthead, S("Account Batch"));
    FieldReader heads(store, kHisthead,
                      {S("Invoice #"), S("Invoice No"), S("Invoice Date"), S("Customer ID"), S("CustomerName"),
                       S("Payment Code"), S("SaleType"), S("Location"), S("Reference"), S("Invoice Goods Total"),
                       S("Invoice Vat Total")});
    heads.read(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4, %5")
                   .arg(heads.columns(), store.t(kHisthead), b, store.f(kHisthead, S("Invoice No")),
                        store.f(kHisthead, S("Invoice #"))),
               {batch}, [&](const std::vector<QVariant> &v) {
                   Header h;
                   h.key = v[0].toInt();
                   h.number = v[1].toInt();
                   h.date = v[2].toDate();
                   h.customerId = v[3].toInt();
                   h.customerName = v[4].toString();
                   h.paymentCode = lowered(v[5]);
                   h.saleType = lowered(v[6]);
                   h.location = v[7].toString();
                   h.reference = v[8].toString();
                   h.goods = v[9].value<Money>();
                   h.vat = v[10].value<Money>();
                   d.headers.push_back(std::move(h));
               });
    const QString custId = store.f(S("Customer"), S("Customer ID"));
    FieldReader customers(store, S("Customer"),
                          {S("Customer ID"), S("AccountRef"), S("Name"), S("Invoice Address"), S("Contact 1"),
                           S("Contact 2"), S("Telephone 1"), S("Telephone 2"), S("Fax"), S("Charge Vat")});
    // Customers with IDs above 99 that appear on any header of the batch; %3 is used twice.
    customers.read(QStringLiteral("SELECT %1 FROM %2 WHERE %3 > 99 AND %3 IN (SELECT %4 FROM %5 WHERE %6 = ?)")
                       .arg(customers.columns(), store.t(S("Customer")), custId, store.f(kHisthead, S("Customer ID")),
                            store.t(kHisthead), b),
                   {batch}, [&](const std::vector<QVariant> &v) {
                       d.customers.insert(v[0].toInt(), Customer{v[1].toString(), v[2].toString(), v[3].toString(),
                                                                 v[4].toString(), v[5].toString(), v[6].toString(),
                                                                 v[7].toString(), v[8].toString(), v[9].toBool()});
                   });
    // QuickBooks 2001 shares the accounts of the newer QuickBooks when it has none of its own.
    QString program = package;
    // The fallback applies only when no Accounts row has a Program equal to the package exactly.
    if (IsQuickBooksPackage(package) && store.count(S("Accounts"), {store::Equals(S("Program"), package)}) == 0)
        program = S("Quickbooks >2007");
    for (const store::Row &a : store.select(S("Accounts"), {store::Equals(S("Program"), program)}))
        d.importField.insert(a.text(S("Type")).trimmed().toLower(), a.text(S("ImportField")));
    if (!withLines)
        return d;
    const QString key = store.f(kHistLine, S("Invoice #"));
    FieldReader lines(store, kHistLine,
                      {S("Invoice #"), S("Quantity"), S("Unit Price"), S("Vat Rate Applied"), S("Type #"), S("Vat Code"),
                       S("Description")});
    // Caches the current invoice's vector so the hash is looked up only when the invoice changes;
    // this relies on the ORDER BY grouping rows by invoice key.
    std::vector<Line> *into = nullptr;
    int intoKey = 0;
    lines.read(QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (SELECT %4 FROM %5 WHERE %6 = ?) ORDER BY %3, %7")
                   .arg(lines.columns(), store.t(kHistLine), key, store.f(kHisthead, S("Invoice #")), store.t(kHisthead), b,
                        store.f(kHistLine, S("Line #"))),
               {batch}, [&](const std::vector<QVariant> &v) {
                   const int invoice = v[0].toInt();
                   if (!into || invoice != intoKey) { // the lines come grouped by invoice
                       into = &d.lines[invoice];
                       intoKey = invoice;
                   }
                   into->push_back(Line{v[1].toDouble(), v[2].value<Money>(), v[3].toDouble(), lowered(v[4]),
                                        lowered(v[5]), v[6].toString()});
               });
    // Every VAT row is read, not just the codes the batch uses.
    for (const store::Row &v : store.select(S("VAT")))
        d.vatDescription.insert(v.text(S("Vat Code")).trimmed().toLower(), v.text(S("Vat Description")));
    return d;
}

// Normalises the code the same way as the keys, so "P1 " finds "p1"; an unknown code gives an
// empty string.
QString importField(const BatchData &d, const QString &code) { return d.importField.value(code.trimmed().toLower()); }

/// A date as "dd/MM/yy" (or "MM/dd/yy" with `monthFirst`); empty when there is none.
QString shortDate(QDate date, bool monthFirst)
{
    // An invalid date writes an empty field.
    if (!date.isValid())
        return {};
    // Negative years fall back to QDate::toString; other dates are built digit by digit with the
    // year taken modulo 100, e.g. 3 March 2024, day first, gives "03/03/24".
    if (date.year() < 0)
        return date.toString(monthFirst ? QStringLiteral("MM/dd/yy") : QStringLiteral("dd/MM/yy"));
    const int first = monthFirst ? date.month() : date.day();
    const int second = monthFirst ? date.day() : date.month();
    const int year = date.year() % 100;
    const char16_t text[8] = {char16_t(u'0' + first / 10), char16_t(u'0' + first % 10), u'/',
                              char16_t(u'0' + second / 10), char16_t(u'0' + second % 10), u'/',
                              char16_t(u'0' + year / 10), char16_t(u'0' + year % 10)};
    return QString(reinterpret_cast<const QChar *>(text), 8);
}

// One row per invoice whose goods plus VAT is not zero, skipping payment code "p9".
ExportFile sageTransactions(const BatchData &d, int batch)
{
    Lines out;
    // The "a1" import field is the nominal code on every row.
    const QString nominal = importField(d, QStringLiteral("a1"));
    for (const Header &h : d.headers) {
        const Money goods = h.goods;
        const Money vat = h.vat;
        const Money total = goods + vat;
        const QString &code = h.paymentCode;
        if (total.isZero() || code == QLatin1String("p9"))
            continue;
        // The sign of the total picks the receipt or the payment form of each type; zero totals
        // were skipped above.
        const bool receipt = total >= Money();
        QStringList f;
        QString type;
        // Codes p0 to p6 map to types; any other code leaves the type empty, and the row then
        // starts at the nominal code, two fields shorter.
        if (code == QLatin1String("p0"))
            type = receipt ? QStringLiteral("SI") : QStringLiteral("SC");
        else if (code == QLatin1String("p1") || code == QLatin1String("p5"))
            type = receipt ? QStringLiteral("CR") : QStringLiteral("CP");
        else if (code == QLatin1String("p2") || code == QLatin1String("p6"))
            type = receipt ? QStringLiteral("BR") : QStringLiteral("BP");
        else if (code == QLatin1String("p3") || code == QLatin1String("p4"))
            type = receipt ? QStringLiteral("VR") : QStringLiteral("VP");
        if (!type.isEmpty()) {
            const auto customer = d.customers.constFind(h.customerId);
            // For "p0" the account is the regular customer's AccountRef (empty without one);
            // otherwise it is the payment code's import field.
            const QString account = code == QLatin1String("p0")
                                        ? (customer != d.customers.cend() ? customer->accountRef : QString())
                                        : importField(d, code);
            f << type << account;
        }
        const QString location = h.location.trimmed().toUpper();
        // Location "S" maps to department 3, "W" to 1, and anything else, including empty, to 5.
        const QString department = location == QLatin1String("S") ? QStringLiteral("3") : location == QLatin1String("W") ? QStringLiteral("1") : QStringLiteral("5");
        const QString reference = h.reference.trimmed();
        const QString details = !reference.isEmpty() ? reference : receipt ? QStringLiteral("Sales Invoice") : QStringLiteral("Sales Credit");
        // T1 whenever there is VAT; without VAT, T4 for sale type "i1" and T0 otherwise.
        const QString taxCode = !vat.isZero() ? QStringLiteral("T1")
                                : h.saleType == QLatin1String("i1") ? QStringLiteral("T4")
                                                                                                   : QStringLiteral("T0");
        // Goods and VAT are written as magnitudes, with the sign carried by the type: a "p1"
        // invoice of goods -10 and VAT -2 gives "CP", "10", "T1", "2".
        f << nominal << department << shortDate(h.date, false)
          << QString::number(h.number) << details << amount(goods < Money() ? -goods : goods) << taxCode
          << amount(vat < Money() ? -vat : vat);
        out.add(f);
    }
    return {QStringLiteral("LMTRN%1.csv").arg(batch), out.bytes()};
}

// Fixed header and default rows, then one row per non-zero invoice that has a regular customer; a
// customer on several invoices gets a row for each.
ExportFile sageCustomers(const BatchData &d, int batch, bool sage2012)
{
    Lines out;
    if (sage2012) {
        // The Sage 2012 layout adds a row of column letters and the longer default rows.
        out.literal(QStringLiteral("A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R,S,T,U,V,W"));
        out.literal(QStringLiteral("CASHS001,#CASH SALE#,,,,,,,,,,,,1,,,,,,,,,4000"));
        out.literal(QStringLiteral("TRADE001,#TRADE SALE#,,,,,,,,,,,,1,,,,,,,,,4000"));
    } else {
        out.literal(QStringLiteral("CASHS001,#CASH SALE#"));
        out.literal(QStringLiteral("TRADE001,#TRADE SALE#"));
    }
    const QString nominal = importField(d, QStringLiteral("a1"));
    for (const Header &h : d.headers) {
        if ((h.goods + h.vat).isZero())
            continue;
        const auto c = d.customers.constFind(h.customerId);
        if (c == d.customers.cend())
            continue;
        // Twenty-four fields, with "1" in the 14th and the nominal code in the 23rd, the same
        // positions as in the fixed default rows.
        QStringList f{c->accountRef, c->name};
        f << addressLines(c->invoiceAddress, 5);
        f << c->contact1 << c->telephone1 << c->fax << QString() << QString()
          << QString() << QStringLiteral("1");
        for (int i = 0; i < 8; ++i)
            f << QString();
        f << nominal << QString();
        out.add(f);
    }
    return {QStringLiteral("LMCUS%1.csv").arg(batch), out.bytes()};
}

// Definition rows and two fixed customers come first, then each invoice from the highest Invoice
// No down: a CUST row for a regular customer, a TRNS row, one SPL row per line and ENDTRNS.
ExportFile quickBooks(const BatchData &d, int batch, const QString &)
{
    Lines out;
    out.literal(QStringLiteral("!CUST,NAME,BADDR1,BADDR2,BADDR3,BADDR4,BADDR5,PHONE1,PHONE2,FAXNUM,CONT1,CONT2"));
    out.literal(QStringLiteral("!TRNS,TRNSID,TRNSTYPE,DATE,ACCNT,NAME,AMOUNT,DOCNUM,PONUM,MEMO,TOPRINT,ADDR1,ADDR2,ADDR3,ADDR4,ADDR5,PAID"));
    out.literal(QStringLiteral("!SPL,TRNSTYPE,DATE,ACCNT,INVITEM,QNTY,PRICE,AMOUNT,VATCODE,VATRATE,VATAMOUNT,MEMO"));
    out.literal(QStringLiteral("!ENDTRNS"));
    out.literal(QStringLiteral("CUST,#CASH SALE#,,,,,,,,,,,"));
    out.literal(QStringLiteral("CUST,#TRADE SALE#,,,,,,,,,,,"));
    const std::vector<Line> none;
    for (auto it = d.headers.rbegin(); it != d.headers.rend(); ++it) {
        const Header &h = *it;
        const QString &name = h.customerName;
        const auto c = d.customers.constFind(h.customerId);
        const bool regular = c != d.customers.cend();
        // Invoices without a regular customer get four empty address fields; regular ones join a
        // fifth address line onto the fourth.
        const QStringList address = regular ? addressLines(c->invoiceAddress, 4, true) : addressLines({}, 4);
        if (regular) {
            // NAME and BADDR1 both take the invoice's CustomerName rather than the customer
            // record's name; the four address lines fill BADDR2 to BADDR5.
            QStringList f{QStringLiteral("CUST"), name, name};
            f << address << c->telephone1 << c->telephone2 << c->fax << c->contact1 << c->contact2;
            out.add(f);
        }
        const QString &code = h.paymentCode;
        // QuickBooks dates are month first.
        const QString date = shortDate(h.date, true);
        const QString key = QString::number(h.key);
        const QString number = QString::number(h.number);
        // A "p9" invoice is written as a zero TRNS and a single zero SPL row; its lines are not
        // used.
        if (code == QLatin1String("p9")) {
            out.add({QStringLiteral("TRNS"), key, QStringLiteral("INVOICE"), date, QStringLiteral("Accounts Receivable"), name, QStringLiteral("0"), number, number,
                     QStringLiteral("Used for internal transfer"), QStringLiteral("N"), name, QString(), QString(), QString(), QString(), QStringLiteral("Y")});
            out.add({QStringLiteral("SPL"), QStringLiteral("INVOICE"), date, QString(), QString(), QStringLiteral("0"), QStringLiteral("0"), QString(), QString(), QString(),
                     QString(), QStringLiteral("Used for Internal Transfer")});
            out.literal(QStringLiteral("ENDTRNS"));
            continue;
        }
        const Money total = h.goods + h.vat;
        const bool account = code == QLatin1String("p0");
        // The sign of the total and whether the code is "p0" choose the type; PAID is "N" for "p0"
        // and "Y" otherwise.
        const QString type = total >= Money() ? (account ? QStringLiteral("INVOICE") : QStringLiteral("CASH SALE"))
                                              : (account ? QStringLiteral("CREDIT MEMO") : QStringLiteral("CASH REFUND"));
        // ACCNT is the payment code's import field and AMOUNT is the signed total.
        QStringList t{QStringLiteral("TRNS"), key, type, date, importField(d, code), name, amount(total), number, number,
                      h.reference, QStringLiteral("N"), name};
        t << address << (account ? QStringLiteral("N") : QStringLiteral("Y"));
        out.add(t);
        const QString &saleType = h.saleType;
        const bool chargeVat = regular && c->chargeVat;
        const auto lines = d.lines.constFind(h.key);
        // An invoice with no stored lines gets no SPL rows.
        for (const Line &l : lines != d.lines.cend() ? *lines : none) {
            const double qty = l.quantity;
            const double price = l.unitPrice.toDouble();
            const double rate = l.vatRate;
            // The split amount is the negated quantity times price, rounded to 2 decimals, and VAT
            // is `rate` percent of that: quantity 2 at 10.25 with rate 20 gives -20.50, VAT -4.10
            // and QNTY "-2".
            const Money value = Money::fromDouble(-RoundMoney(2, qty * price));
            const Money vatAmount = Money::fromDouble(RoundMoney(2, rate * value.toDouble() / 100.0));
            const QString &lineType = l.type;
            QString accnt, item;
            // ACCNT and INVITEM are filled only when the line type has an import field; the outer
            // test admits any non-empty type other than "s8", or any non-zero value.
            if ((!lineType.isEmpty() && lineType != QLatin1String("s8")) || !value.isZero()) {
                if (d.importField.contains(lineType)) {
                    item = d.importField.value(lineType);
                    accnt = QStringLiteral("Sales:") + item;
                }
            }
            QString vatCode, vatRate;
            // Only typed lines with a non-zero value get a VAT code and rate. Sale types "i1" and
            // "i2" without Charge Vat use the sale type's import field; otherwise the first letter
            // of the VAT description, then S for 17.5 and F for 5, else empty.
            if (!lineType.isEmpty() && !value.isZero()) {
                if ((saleType == QLatin1String("i1") || saleType == QLatin1String("i2")) && !chargeVat) {
                    vatCode = importField(d, saleType);
                } else {
                    const QString &lineVat = l.vatCode;
                    if (d.vatDescription.contains(lineVat))
                        vatCode = d.vatDescription.value(lineVat).left(1);
                    else if (std::abs(rate - 17.5) < 1e-9)
                        vatCode = QStringLiteral("S");
                    else if (std::abs(rate - 5.0) < 1e-9)
                        vatCode = QStringLiteral("F");
                }
                vatRate = amount(rate) + QLatin1Char('%');
            }
            // A zero quantity, price, value or VAT amount writes an empty field.
            out.add({QStringLiteral("SPL"), type, date, accnt, item, qty == 0 ? QString() : amount(-qty),
                     price == 0 ? QString() : amount(l.unitPrice), value.isZero() ? QString() : amount(value),
                     vatCode, vatRate, vatAmount.isZero() ? QString() : amount(vatAmount), l.description});
        }
        out.literal(QStringLiteral("ENDTRNS"));
    }
    return {QStringLiteral("LumoraBatch%1.iif").arg(batch), out.bytes()};
}

} // namespace

// Packages without an export give no files; lines are loaded only for QuickBooks, and "Sage 2012"
// is matched without regard to case.
std::vector<ExportFile> BatchExportFiles(store::Store &store, int batch, const QString &package)
{
    if (!HasExport(package))
        return {};
    const bool qb = IsQuickBooksPackage(package);
    const BatchData d = load(store, batch, package, qb);
    if (qb)
        return {quickBooks(d, batch, package)};
    return {sageTransactions(d, batch),
            sageCustomers(d, batch, package.compare(S("Sage 2012"), Qt::CaseInsensitive) == 0)};
}

Outcome WriteExportFiles(const std::vector<ExportFile> &files, const QString &folder, const platform::ProtectedFiles &protect)
{
    const QDir dir(folder);
    // Every file is complete or absent: a failure leaves the earlier files of this export in
    // place (they are whole) and none of the failing one.
    QStringList written;
    for (const ExportFile &f : files) {
        const QString path = dir.filePath(f.name);
        QString error;
        if (!platform::WriteFileSafely(path, f.bytes, protect, &error))
            return Outcome::refused(S("%1 could not be written: %2").arg(QDir::toNativeSeparators(path), error));
        // Names are kept in lower case so the cleanup below compares them without regard to case.
        written << f.name.toLower();
    }
    // Removes every file whose name starts with "Lumorabatch" in any case, except those just
    // written; the result of each removal is not checked.
    for (const QFileInfo &old : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        if (!old.fileName().startsWith(S("Lumorabatch"), Qt::CaseInsensitive) || written.contains(old.fileName().toLower()))
            continue;
        QFile::remove(old.absoluteFilePath());
    }
    return Outcome::done();
}

} // namespace lumora::accounts
