// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryExports.h"

#include "platform/CardVault.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "platform/SafeFile.h"
#include "print/NumberFormat.h"
#include "store/Csv.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>

namespace lumora::history {

using store::Store;

namespace {

QString S(const char *text) { return QString::fromLatin1(text); }

const QString kHisthead = S("Histhead");
const QString kHistLine = S("HistLine");
const QString kCustomer = S("Customer");
const QString kCrLf = S("\r\n");

// An empty reports directory falls back to the process's current directory, so the file lands
// wherever the program was started from.
QString reportsPath(const HistoryContext &ctx, const QString &name)
{
    return QDir(ctx.reportsDirectory.isEmpty() ? QDir::currentPath() : ctx.reportsDirectory).filePath(name);
}

// With `wait` set, the blocking viewer is used when one was given. Otherwise, or when it is
// missing, the non-blocking one is used, and nothing happens when neither is set.
void view(const HistoryContext &ctx, const QString &path, bool wait)
{
    if (wait && ctx.viewAndWait)
        ctx.viewAndWait(path);
    else if (ctx.view)
        ctx.view(path);
}

/// Writes an export, logs it and offers it for viewing.
Outcome writeExport(HistoryContext &ctx, const QString &name, const QByteArray &contents, const QString &question,
                    bool offerView, QString *pathOut)
{
    // A non-empty `*pathOut` is the caller's own path; otherwise the fixed name goes into the
    // reports folder. On success the path actually written is handed back through `pathOut`.
    const QString path = pathOut && !pathOut->isEmpty() ? *pathOut : reportsPath(ctx, name);
    QString error;
    // A path the caller chose may not be one of the store's files; the reports folder may lie
    // inside the data directory, so its fixed names are written there as before.
    const bool chosen = pathOut && !pathOut->isEmpty();
    if (!platform::WriteFileSafely(path, contents, chosen ? ctx.protect : platform::ProtectedFiles{}, &error)) {
        const QString message = S("Cannot write ") + path + S(": ") + error;
        ctx.prompter.error(message);
        return Outcome::refused(message);
    }
    if (pathOut)
        *pathOut = path;
    // The log line names the fixed export name, not the path that was written.
    ctx.writeLog(S("Exported to CSV, ") + name + S(" from history"), true);
    // The question is asked only when some viewer exists. The file is then opened without waiting
    // for the viewer to close.
    if (offerView && (ctx.view || ctx.viewAndWait) && ctx.prompter.confirm(question))
        view(ctx, path, false);
    return Outcome::done();
}

} // namespace

QByteArray MarketingCsv(store::Store &store, const QString &dateFormat, const QString &currencySymbol,
                        const std::optional<QString> &customerName)
{
    // Each helper turns a logical field name into the table-aliased, quoted name the store keeps
    // it under, so the SQL holds whatever stored names the fields map to.
    auto h = [&](const QString &f) -> QString { return S("H.") + Store::quote(store.field(kHisthead, f).name); };
    auto c = [&](const QString &f) -> QString { return S("C.") + Store::quote(store.field(kCustomer, f).name); };
    const QStringList customerFields{S("Ref"), S("Name"), S("Telephone 1"), S("Telephone 2"), S("Fax"), S("Mobile"),
                                     S("Invoice Address")};
    QStringList columns{h(S("Invoice Date")), h(S("Location")), h(S("Invoice Goods Total")), h(S("Mileage"))};
    for (const QString &f : customerFields)
        columns << c(f);
    // Only headers whose Reference is neither null nor empty are exported.
    QString where = S("%1 IS NOT NULL AND %1 <> ''").arg(h(S("Reference")));
    QVariantList binds;
    // The name is bound as a parameter and compared exactly, with no case folding.
    if (customerName) {
        where += S(" AND ") + c(S("Name")) + S(" = ?");
        binds << *customerName;
    }
    // The first `arg` call fills %1 to %9 and the second fills the remaining %10 to %13. The
    // ordering is therefore invoice date, goods, mileage, location, customer Ref, customer Name,
    // and finally the header's row id as the tie-break.
    const QString sql = S("SELECT %1 FROM %2 H JOIN %3 C ON %4 = %5 WHERE %6 ORDER BY %7, %8, %9, %10, %11, %12, H.%13")
                            .arg(columns.join(S(", ")), store.t(kHisthead), store.t(kCustomer), c(S("Customer ID")),
                                 h(S("Customer ID")), where, h(S("Invoice Date")), h(S("Invoice Goods Total")),
                                 h(S("Mileage")))
                            .arg(h(S("Location")), c(S("Ref")), c(S("Name")),
                                 Store::quote(Store::rowIdField(store.table(kHisthead))));
    QSqlQuery q = store.exec(sql, binds);
    const store::FieldDef &dateField = store.field(kHisthead, S("Invoice Date"));
    const store::FieldDef &goodsField = store.field(kHisthead, S("Invoice Goods Total"));
    QByteArray out;
    while (q.next()) {
        QStringList fields;
        // Columns are read by their select position: 0 date, 1 location, 2 goods, 3 mileage, 4 to
        // 9 Ref, Name, the two telephones, fax and mobile, 10 the address. The file puts Ref
        // before Mileage, so the output order differs from the select order.
        fields << store.fromStored(dateField, q.value(0)).toDate().toString(dateFormat);
        fields << q.value(1).toString();
        fields << print::FormatMoney8(store.fromStored(goodsField, q.value(2)).value<Money>(), currencySymbol);
        fields << q.value(4).toString();                                   // customer Ref
        fields << (q.value(3).isNull() ? QString() : q.value(3).toString()); // Mileage
        for (int i = 5; i <= 9; ++i)
            fields << q.value(i).toString();
        // The address is split on CR LF, LF or CR. Blank lines are dropped and each remaining line
        // becomes its own field, so rows vary in length: "1 High St\r\n\r\nTown" gives the two
        // fields "1 High St" and "Town".
        const QStringList address = q.value(10).toString().split(QRegularExpression(S("\r\n|\n|\r")));
        for (const QString &line : address)
            if (!line.trimmed().isEmpty())
                fields << line;
        QStringList quoted;
        for (const QString &f : fields)
            quoted << store::CsvQuote(f);
        // Each field is CSV-quoted, the row is joined with commas, ended with CR LF and encoded as
        // UTF-8.
        out += (quoted.join(QLatin1Char(',')) + kCrLf).toUtf8();
    }
    return out;
}

QByteArray PartSalesCsv(store::Store &store, const QString &dateFormat)
{
    auto h = [&](const QString &f) -> QString { return S("H.") + Store::quote(store.field(kHisthead, f).name); };
    auto l = [&](const QString &f) -> QString { return S("L.") + Store::quote(store.field(kHistLine, f).name); };
    // DISTINCT over the five output columns collapses identical lines. The same part at the same
    // quantity and price twice on one invoice gives one row.
    const QString sql = S("SELECT DISTINCT %1, %2, %3, %4, %5 FROM %6 L JOIN %7 H ON %8 = %9 WHERE %10 = ? "
                          "ORDER BY %1, %2, %3, %4, %5")
                            .arg(h(S("Invoice Date")), h(S("Invoice No")), l(S("Stock #")), l(S("Quantity")),
                                 l(S("Unit Price")), store.t(kHistLine), store.t(kHisthead), l(S("Invoice #")),
                                 h(S("Invoice #")))
                            .arg(l(S("Type #")));
    // Only lines whose Type # is "s1" are read.
    QSqlQuery q = store.exec(sql, {S("s1")});
    const store::FieldDef &dateField = store.field(kHisthead, S("Invoice Date"));
    const store::FieldDef &priceField = store.field(kHistLine, S("Unit Price"));
    // The heading line ends with a comma after the last name.
    QByteArray out = "Invoice Date,Invoice No,Stock #,Quantity,Unit Price,\r\n";
    while (q.next()) {
        // The invoice number is printed as an integer, and the quantity with up to 15 significant
        // digits (2.5 gives "2.5", 3 gives "3"). The unit price is printed with two decimals, and
        // null values become empty fields.
        const QStringList fields{
            store.fromStored(dateField, q.value(0)).toDate().toString(dateFormat),
            q.value(1).isNull() ? QString() : QString::number(q.value(1).toLongLong()),
            q.value(2).toString(),
            q.value(3).isNull() ? QString() : QString::number(q.value(3).toDouble(), 'g', 15),
            q.value(4).isNull() ? QString() : store.fromStored(priceField, q.value(4)).value<Money>().toString(2)};
        QStringList quoted;
        for (const QString &f : fields)
            quoted << store::CsvQuote(f);
        out += (quoted.join(QLatin1Char(',')) + kCrLf).toUtf8();
    }
    return out;
}

Outcome ExportMarketing(HistoryContext &ctx, const std::optional<QString> &customerName, bool offerView, QString *path)
{
    return writeExport(ctx, exporttext::MarketingFile,
                       MarketingCsv(ctx.store, ctx.dateFormat, ctx.currencySymbol, customerName),
                       exporttext::MarketingDone, offerView, path);
}

Outcome ExportPartSales(HistoryContext &ctx, bool offerView, QString *path)
{
    return writeExport(ctx, exporttext::PartSalesFile, PartSalesCsv(ctx.store, ctx.dateFormat),
                       exporttext::PartSalesDone, offerView, path);
}

// ---- the cheque list -----------------------------------------------------------------------

std::vector<ChequeRow> ChequeRows(store::Store &store, QDate start, QDate end)
{
    const QString date = store.f(kHisthead, S("Invoice Date")), goods = store.f(kHisthead, S("Invoice Goods Total")),
                  vat = store.f(kHisthead, S("Invoice Vat Total")), name = store.f(kHisthead, S("CustomerName"));
    const store::FieldDef &dateField = store.field(kHisthead, S("Invoice Date"));
    const store::FieldDef &moneyField = store.field(kHisthead, S("Invoice Goods Total"));
    // Both dates are passed in stored form and both bounds are inclusive. DISTINCT means two
    // cheques with the same date, goods, VAT and customer name count as one.
    QSqlQuery q = store.exec(S("SELECT DISTINCT %1, %2, %3, %4 FROM %5 WHERE %6 = ? AND %1 >= ? AND %1 <= ? "
                               "ORDER BY %1, %2, %3, %4")
                                 .arg(date, goods, vat, name, store.t(kHisthead), store.f(kHisthead, S("Payment Code"))),
                             {S("p2"), store.toStored(dateField, start), store.toStored(dateField, end)});
    std::vector<ChequeRow> rows;
    while (q.next()) {
        ChequeRow r;
        r.date = store.fromStored(dateField, q.value(0)).toDate();
        // The amount is goods plus VAT, both decoded with the goods field's definition: 100.00 +
        // 20.00 gives 120.00.
        r.amount = store.fromStored(moneyField, q.value(1)).value<Money>()
            + store.fromStored(moneyField, q.value(2)).value<Money>();
        r.customerName = q.value(3).toString();
        rows.push_back(std::move(r));
    }
    return rows;
}

QByteArray ChequeListText(const std::vector<ChequeRow> &rows, QDate start, QDate end, const QString &dateFormat,
                          const QString &currencySymbol)
{
    // The second `arg` fills %3 after the first filled %1 and %2, giving "CHEQUES from <start> to
    // <end> (<n>) items".
    QString out = S("CHEQUES from %1 to %2 (%3) items")
                      .arg(start.toString(dateFormat), end.toString(dateFormat))
                      .arg(rows.size())
        + kCrLf;
    Money total;
    for (const ChequeRow &r : rows) {
        total += r.amount;
        // The symbol and amount are padded with spaces to 14 characters; a longer amount is not
        // cut, so the name then starts further right. "$120.00" gets seven spaces before the name.
        out += QString(currencySymbol + r.amount.toString(2)).leftJustified(14, QLatin1Char(' ')) + r.customerName + kCrLf;
    }
    out += kCrLf;
    // With no rows the total reads 0.00 and the heading's count is 0.
    out += S("Total Amount = ") + currencySymbol + total.toString(2) + kCrLf;
    return out.toUtf8();
}

QString ChequeFileName(QDate today)
{
    // The name has no extension; the date appears as its eight year-month-day digits.
    return S("Cheques ") + today.toString(S("yyyyMMdd"));
}

namespace {
const QString kThisComputer = S("ThisComputer");
const QString kChequeStart = S("ChequeStart");

/// Reads a value kept by earlier versions, which scrambled it with a fixed key instead of
/// sealing it; nullopt when the text is not in that form.
std::optional<QString> unscrambleOldSetting(const QString &scrambled)
{
    constexpr quint16 kOldKey = 0x4C55;
    // The length must be a positive multiple of four, since each group of four hex digits is one
    // scrambled code unit. A six-character text is refused.
    if (scrambled.isEmpty() || scrambled.size() % 4 != 0)
        return std::nullopt;
    quint16 key = kOldKey;
    QString out;
    for (qsizetype i = 0; i < scrambled.size(); i += 4) {
        bool ok = false;
        // A group that is not hex is refused. Each unit is XORed with the high byte of the running
        // key, and the key then advances by the raw unit, wrapping at 16 bits, so every character
        // depends on all the units before it.
        const uint c = scrambled.mid(i, 4).toUInt(&ok, 16);
        if (!ok || c > 0xFFFF)
            return std::nullopt;
        out += QChar(char16_t(quint16(c) ^ (key >> 8)));
        key = quint16(key + c);
    }
    return out;
}
} // namespace

QDate ChequeStart(platform::Registry *registry, QDate today)
{
    // A sealed value is opened through CardVault; anything else is tried as the old scrambled
    // form. A value that opens but is not an ISO yyyy-MM-dd date is ignored.
    if (registry) {
        const QString stored = registry->text(kThisComputer, kChequeStart);
        std::optional<QString> plain;
        if (platform::CardVault::isSealed(stored))
            plain = platform::CardVault(*registry).open(stored);
        else
            plain = unscrambleOldSetting(stored);
        if (plain) {
            const QDate d = QDate::fromString(*plain, Qt::ISODate);
            if (d.isValid())
                return d;
        }
    }
    // With no registry or no usable value the window starts a week back: today the 10th gives the
    // 3rd.
    return today.addDays(-7);
}

bool SaveChequeStart(platform::Registry &registry, QDate date)
{
    platform::CardVault vault(registry);
    // The vault's key must exist before sealing. When it cannot be made, false is returned and
    // nothing is stored.
    if (!vault.ensureKey())
        return false;
    return registry.setValue(kThisComputer, kChequeStart, vault.seal(date.toString(Qt::ISODate)));
}

Outcome WriteChequeList(HistoryContext &ctx, QDate start, QDate end, bool deleteAfterViewing, QString *pathOut,
                        const QString &directory)
{
    const std::vector<ChequeRow> rows = ChequeRows(ctx.store, start, end);
    // An explicit directory overrides the reports folder, and with both empty the current
    // directory is used. Protected files are checked only for an explicit directory, as in
    // writeExport.
    const QString folder = directory.isEmpty() ? ctx.reportsDirectory : directory;
    const QString path = QDir(folder.isEmpty() ? QDir::currentPath() : folder).filePath(ChequeFileName(ctx.clock.today()));
    QString error;
    if (!platform::WriteFileSafely(path, ChequeListText(rows, start, end, ctx.dateFormat, ctx.currencySymbol),
                                   directory.isEmpty() ? platform::ProtectedFiles{} : ctx.protect, &error)) {
        const QString message = S("Cannot write ") + path + S(": ") + error;
        ctx.prompter.error(message);
        return Outcome::refused(message);
    }
    if (pathOut)
        *pathOut = path;
    // `end` is saved only after the file was written, so a failed write leaves the next default
    // start unchanged. The saved date is what ChequeStart returns next time.
    if (ctx.registry)
        SaveChequeStart(*ctx.registry, end);
    ctx.writeLog(S("Cheque list from %1 to %2 (%3 items)")
                           .arg(start.toString(ctx.dateFormat), end.toString(ctx.dateFormat))
                           .arg(rows.size()),
                 true);
    // The blocking viewer is asked for so that the removal below follows the viewer's closing.
    // When the user declines, a file marked for deletion is removed at once.
    if ((ctx.view || ctx.viewAndWait) && ctx.prompter.confirm(exporttext::ChequeView))
        view(ctx, path, true);
    if (deleteAfterViewing)
        QFile::remove(path);
    return Outcome::done();
}

} // namespace lumora::history
