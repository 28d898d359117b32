// SPDX-License-Identifier: GPL-3.0-or-later
// The accounts package's import files of a batch: Sage transactions and customers (CSV) and the
// QuickBooks IIF file. Every number is written with '.' whatever the desktop's locale.
#include "accounts/AccountsBatch.h"

#include "print/PrintJob.h"
#include "store/Store.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <cmath>

namespace lumora::accounts {

namespace {

QString S(const char *text) { return QString::fromLatin1(text); }

const QString kHisthead = S("Histhead");
const QString kHistLine = S("HistLine");

/// A field as the export writes it: enclosed in double quotes (inner ones doubled) when it
/// holds a space, a comma, a double quote or a control character.
QString csvField(const QString &value)
{
    bool quote = false;
    for (const QChar c : value)
        if (c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('"') || c.unicode() < 0x20 || c.unicode() == 0x7F) {
            quote = true;
            break;
        }
    if (!quote)
        return value;
    QString doubled = value;
    doubled.replace(QLatin1Char('"'), S("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

/// A plain decimal number: no thousands separators, no trailing zeros ("12.5", "100", "-3.25").
QString plain(const QString &fixed)
{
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
QString amount(Money m) { return plain(m.toExactString()); }
QString amount(double v) { return plain(QString::number(v, 'f', 6)); } // QString::number never uses the locale

Money moneyOf(const store::Row &r, const QString &field) { return r.value(field).value<Money>(); }

class Lines {
public:
    void add(const QStringList &fields)
    {
        QStringList out;
        out.reserve(fields.size());
        for (const QString &f : fields)
            out << csvField(f);
        m_text += out.join(QLatin1Char(',')) + S("\r\n");
    }
    /// A line written exactly as it stands.
    void literal(const QString &line) { m_text += line + S("\r\n"); }
    QByteArray bytes() const { return m_text.toUtf8(); }

private:
    QString m_text;
};

/// The address made into exactly `count` lines; with `joinFifth` a fifth line is joined to the
/// fourth with ", " before further lines are dropped.
QStringList addressLines(const QString &address, int count, bool joinFifth = false)
{
    QStringList lines = print::MemoLines(address);
    if (joinFifth && lines.size() > count)
        lines[count - 1] += S(", ") + lines.at(count);
    while (lines.size() > count)
        lines.removeLast();
    while (lines.size() < count)
        lines << QString();
    return lines;
}

/// What the export needs of a batch, read once.
struct BatchData {
    std::vector<store::Row> headers; ///< ascending Invoice No
    QHash<int, store::Row> customers;
    QHash<QString, QString> importField; ///< by the program's code
    QHash<int, std::vector<store::Row>> lines;
    QHash<QString, QString> vatDescription;
};

BatchData load(store::Store &store, int batch, const QString &package, bool withLines)
{
    BatchData d;
    const QString b = store.f(kHisthead, S("Account Batch"));
    d.headers = store.select(kHisthead, {store::Equals(S("Account Batch"), batch)}, {{S("Invoice No")}, {S("Invoice #")}});
    const QString custId = store.f(S("Customer"), S("Customer ID"));
    for (store::Row &c : store.rows(QStringLiteral("SELECT * FROM %1 WHERE %2 > 99 AND %2 IN (SELECT %3 FROM %4 WHERE %5 = ?)")
                                        .arg(store.t(S("Customer")), custId, store.f(kHisthead, S("Customer ID")),
                                             store.t(kHisthead), b),
                                    {batch}, S("Customer")))
        d.customers.insert(c.integer(S("Customer ID")), std::move(c));
    // QuickBooks 2001 shares the accounts of the newer QuickBooks when it has none of its own.
    QString program = package;
    if (IsQuickBooksPackage(package) && store.count(S("Accounts"), {store::Equals(S("Program"), package)}) == 0)
        program = S("Quickbooks >2007");
    for (const store::Row &a : store.select(S("Accounts"), {store::Equals(S("Program"), program)}))
        d.importField.insert(a.text(S("Type")).trimmed().toLower(), a.text(S("ImportField")));
    if (!withLines)
        return d;
    const QString key = store.f(kHistLine, S("Invoice #"));
    for (store::Row &l : store.rows(QStringLiteral("SELECT * FROM %1 WHERE %2 IN (SELECT %3 FROM %4 WHERE %5 = ?) ORDER BY %2, %6")
                                        .arg(store.t(kHistLine), key, store.f(kHisthead, S("Invoice #")), store.t(kHisthead), b,
                                             store.f(kHistLine, S("Line #"))),
                                    {batch}, kHistLine))
        d.lines[l.integer(S("Invoice #"))].push_back(std::move(l));
    for (const store::Row &v : store.select(S("VAT")))
        d.vatDescription.insert(v.text(S("Vat Code")).trimmed().toLower(), v.text(S("Vat Description")));
    return d;
}

QString importField(const BatchData &d, const QString &code) { return d.importField.value(code.trimmed().toLower()); }

ExportFile sageTransactions(const BatchData &d, int batch)
{
    Lines out;
    const QString nominal = importField(d, S("a1"));
    for (const store::Row &h : d.headers) {
        const Money goods = moneyOf(h, S("Invoice Goods Total"));
        const Money vat = moneyOf(h, S("Invoice Vat Total"));
        const Money total = goods + vat;
        const QString code = h.text(S("Payment Code")).trimmed().toLower();
        if (total.isZero() || code == QLatin1String("p9"))
            continue;
        const bool receipt = total >= Money();
        QStringList f;
        QString type;
        if (code == QLatin1String("p0"))
            type = receipt ? S("SI") : S("SC");
        else if (code == QLatin1String("p1") || code == QLatin1String("p5"))
            type = receipt ? S("CR") : S("CP");
        else if (code == QLatin1String("p2") || code == QLatin1String("p6"))
            type = receipt ? S("BR") : S("BP");
        else if (code == QLatin1String("p3") || code == QLatin1String("p4"))
            type = receipt ? S("VR") : S("VP");
        if (!type.isEmpty()) {
            const auto customer = d.customers.constFind(h.integer(S("Customer ID")));
            const QString account = code == QLatin1String("p0")
                                        ? (customer != d.customers.cend() ? customer->text(S("AccountRef")) : QString())
                                        : importField(d, code);
            f << type << account;
        }
        const QString location = h.text(S("Location")).trimmed().toUpper();
        const QString department = location == QLatin1String("S") ? S("3") : location == QLatin1String("W") ? S("1") : S("5");
        const QString reference = h.text(S("Reference")).trimmed();
        const QString details = !reference.isEmpty() ? reference : receipt ? S("Sales Invoice") : S("Sales Credit");
        const QString taxCode = !vat.isZero() ? S("T1")
                                : h.text(S("SaleType")).trimmed().toLower() == QLatin1String("i1") ? S("T4")
                                                                                                   : S("T0");
        f << nominal << department << h.value(S("Invoice Date")).toDate().toString(S("dd/MM/yy"))
          << QString::number(h.integer(S("Invoice No"))) << details << amount(goods < Money() ? -goods : goods) << taxCode
          << amount(vat < Money() ? -vat : vat);
        out.add(f);
    }
    return {S("LMTRN%1.csv").arg(batch), out.bytes()};
}

ExportFile sageCustomers(const BatchData &d, int batch, bool sage2012)
{
    Lines out;
    if (sage2012) {
        out.literal(S("A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R,S,T,U,V,W"));
        out.literal(S("CASHS001,#CASH SALE#,,,,,,,,,,,,1,,,,,,,,,4000"));
        out.literal(S("TRADE001,#TRADE SALE#,,,,,,,,,,,,1,,,,,,,,,4000"));
    } else {
        out.literal(S("CASHS001,#CASH SALE#"));
        out.literal(S("TRADE001,#TRADE SALE#"));
    }
    const QString nominal = importField(d, S("a1"));
    for (const store::Row &h : d.headers) {
        if ((moneyOf(h, S("Invoice Goods Total")) + moneyOf(h, S("Invoice Vat Total"))).isZero())
            continue;
        const auto c = d.customers.constFind(h.integer(S("Customer ID")));
        if (c == d.customers.cend())
            continue;
        QStringList f{c->text(S("AccountRef")), c->text(S("Name"))};
        f << addressLines(c->text(S("Invoice Address")), 5);
        f << c->text(S("Contact 1")) << c->text(S("Telephone 1")) << c->text(S("Fax")) << QString() << QString()
          << QString() << S("1");
        for (int i = 0; i < 8; ++i)
            f << QString();
        f << nominal << QString();
        out.add(f);
    }
    return {S("LMCUS%1.csv").arg(batch), out.bytes()};
}

ExportFile quickBooks(const BatchData &d, int batch, const QString &)
{
    Lines out;
    out.literal(S("!CUST,NAME,BADDR1,BADDR2,BADDR3,BADDR4,BADDR5,PHONE1,PHONE2,FAXNUM,CONT1,CONT2"));
    out.literal(S("!TRNS,TRNSID,TRNSTYPE,DATE,ACCNT,NAME,AMOUNT,DOCNUM,PONUM,MEMO,TOPRINT,ADDR1,ADDR2,ADDR3,ADDR4,ADDR5,PAID"));
    out.literal(S("!SPL,TRNSTYPE,DATE,ACCNT,INVITEM,QNTY,PRICE,AMOUNT,VATCODE,VATRATE,VATAMOUNT,MEMO"));
    out.literal(S("!ENDTRNS"));
    out.literal(S("CUST,#CASH SALE#,,,,,,,,,,,"));
    out.literal(S("CUST,#TRADE SALE#,,,,,,,,,,,"));
    const std::vector<store::Row> none;
    for (auto it = d.headers.rbegin(); it != d.headers.rend(); ++it) {
        const store::Row &h = *it;
        const QString name = h.text(S("CustomerName"));
        const auto c = d.customers.constFind(h.integer(S("Customer ID")));
        const bool regular = c != d.customers.cend();
        const QStringList address = regular ? addressLines(c->text(S("Invoice Address")), 4, true) : addressLines({}, 4);
        if (regular) {
            QStringList f{S("CUST"), name, name};
            f << address << c->text(S("Telephone 1")) << c->text(S("Telephone 2")) << c->text(S("Fax"))
              << c->text(S("Contact 1")) << c->text(S("Contact 2"));
            out.add(f);
        }
        const QString code = h.text(S("Payment Code")).trimmed().toLower();
        const QString date = h.value(S("Invoice Date")).toDate().toString(S("MM/dd/yy"));
        const QString key = QString::number(h.integer(S("Invoice #")));
        const QString number = QString::number(h.integer(S("Invoice No")));
        if (code == QLatin1String("p9")) {
            out.add({S("TRNS"), key, S("INVOICE"), date, S("Accounts Receivable"), name, S("0"), number, number,
                     S("Used for internal transfer"), S("N"), name, QString(), QString(), QString(), QString(), S("Y")});
            out.add({S("SPL"), S("INVOICE"), date, QString(), QString(), S("0"), S("0"), QString(), QString(), QString(),
                     QString(), S("Used for Internal Transfer")});
            out.literal(S("ENDTRNS"));
            continue;
        }
        const Money total = moneyOf(h, S("Invoice Goods Total")) + moneyOf(h, S("Invoice Vat Total"));
        const bool account = code == QLatin1String("p0");
        const QString type = total >= Money() ? (account ? S("INVOICE") : S("CASH SALE"))
                                              : (account ? S("CREDIT MEMO") : S("CASH REFUND"));
        QStringList t{S("TRNS"), key, type, date, importField(d, code), name, amount(total), number, number,
                      h.text(S("Reference")), S("N"), name};
        t << address << (account ? S("N") : S("Y"));
        out.add(t);
        const QString saleType = h.text(S("SaleType")).trimmed().toLower();
        const bool chargeVat = regular && c->logical(S("Charge Vat"));
        const auto lines = d.lines.constFind(h.integer(S("Invoice #")));
        for (const store::Row &l : lines != d.lines.cend() ? *lines : none) {
            const double qty = l.number(S("Quantity"));
            const double price = moneyOf(l, S("Unit Price")).toDouble();
            const double rate = l.number(S("Vat Rate Applied"));
            const Money value = Money::fromDouble(-RoundMoney(2, qty * price));
            const Money vatAmount = Money::fromDouble(RoundMoney(2, rate * value.toDouble() / 100.0));
            const QString lineType = l.text(S("Type #")).trimmed().toLower();
            QString accnt, item;
            if ((!lineType.isEmpty() && lineType != QLatin1String("s8")) || !value.isZero()) {
                if (d.importField.contains(lineType)) {
                    item = d.importField.value(lineType);
                    accnt = S("Sales:") + item;
                }
            }
            QString vatCode, vatRate;
            if (!lineType.isEmpty() && !value.isZero()) {
                if ((saleType == QLatin1String("i1") || saleType == QLatin1String("i2")) && !chargeVat) {
                    vatCode = importField(d, saleType);
                } else {
                    const QString lineVat = l.text(S("Vat Code")).trimmed().toLower();
                    if (d.vatDescription.contains(lineVat))
                        vatCode = d.vatDescription.value(lineVat).left(1);
                    else if (std::abs(rate - 17.5) < 1e-9)
                        vatCode = S("S");
                    else if (std::abs(rate - 5.0) < 1e-9)
                        vatCode = S("F");
                }
                vatRate = amount(rate) + QLatin1Char('%');
            }
            out.add({S("SPL"), type, date, accnt, item, qty == 0 ? QString() : amount(-qty),
                     price == 0 ? QString() : amount(moneyOf(l, S("Unit Price"))), value.isZero() ? QString() : amount(value),
                     vatCode, vatRate, vatAmount.isZero() ? QString() : amount(vatAmount), l.text(S("Description"))});
        }
        out.literal(S("ENDTRNS"));
    }
    return {S("LumoraBatch%1.iif").arg(batch), out.bytes()};
}

} // namespace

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
        written << f.name.toLower();
    }
    for (const QFileInfo &old : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        if (!old.fileName().startsWith(S("Lumorabatch"), Qt::CaseInsensitive) || written.contains(old.fileName().toLower()))
            continue;
        QFile::remove(old.absoluteFilePath());
    }
    return Outcome::done();
}

} // namespace lumora::accounts
