// SPDX-License-Identifier: GPL-3.0-or-later
#include "databank/Databank.h"

#include "app/Helpers.h"
#include "platform/CardVault.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "stock/PartRules.h"
#include "store/Sequence.h"
#include "store/Store.h"
#include "store/StoreError.h"
#include "store/TextTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace lumora::databank {

using S = QString;

// ---- texts --------------------------------------------------------------------------------

namespace text {
QString AlreadyDesignated(const QString &computer)
{
    // The computer's name is shown in upper case whatever case it was stored in, and the CR LF
    // splits the message onto two lines in a message box.
    return S("The computer known as ") + computer.toUpper() + S(" is already\r\n")
           + S("designated as the communicating computer. Do you wish to change ?");
}
QString RebootOther(const QString &computer)
{
    return S("If you accept the next option you will have to reboot\r\n") + computer.toUpper()
           + S(" to prevent both computers making communication !");
}
namespace {
// Maps a progress position of 0 to 100 onto the minutes or seconds left of a 30-unit wait, rounded
// to the nearest whole unit. For example, position 50 gives (50 / 100) × 30 = 15, and position 0
// gives 30.
int remaining(int position)
{
    return int(std::lround((100 - position) / 100.0 * 30));
}
} // namespace
QString ScanInMinutes(int position)
{
    return S("Order scan in ") + QString::number(remaining(position)) + S(" mins");
}
QString ScanInSeconds(int position)
{
    return S("Order scan in ") + QString::number(remaining(position)) + S(" secs");
}
QString RoleHeldElsewhere()
{
    return S("Communications are running in another program of this computer's name");
}
QString DeadStockMailSubject(const QString &company)
{
    return S("Mail from - ") + company;
}
QString DeadStockMailBody(const QString &partNo)
{
    return S("Hi,\r\n\r\nMy TKV Deadstock report shows you are carrying ") + partNo
           + S(" which I urgently need to source. Can you please advise me cost incl carriage as soon as "
               "possible\r\n")
           + S("\r\n") + S("Many thanks.");
}
} // namespace text

namespace files {
// Gives "Dead", then four digits of year and two of month, then ".txt". A new name is made each
// calendar month, not each day.
QString DeadMonth(const QDate &day)
{
    return S("Dead") + day.toString(S("yyyyMM")) + S(".txt");
}
QString TuneMonth(const QDate &day)
{
    return S("Tune") + day.toString(S("yyyyMM")) + S(".txt");
}
} // namespace files

// ---- schedule rules -----------------------------------------------------------------------

bool IsBusinessHours(const QDateTime &now)
{
    // dayOfWeek counts Monday as 1, so values up to 5 are Monday to Friday. An hour up to 14
    // admits every time up to 14:59:59 and refuses 15:00 onward.
    return now.date().dayOfWeek() <= 5 && now.time().hour() <= 14;
}

RunKind RunKindFor(bool forced, const QDateTime &now)
{
    // A Full run needs both an unforced call and business hours. A forced call, a weekend, or any
    // time from 15:00 on gives Send.
    return !forced && IsBusinessHours(now) ? RunKind::Full : RunKind::Send;
}

QString RunKindCode(RunKind kind)
{
    return kind == RunKind::Full ? S("F") : S("S");
}

QString SessionEndText(SessionEnd end)
{
    // The switch covers every SessionEnd value, so the empty return below is reached only by a
    // value outside the enum.
    switch (end) {
    case SessionEnd::NotNeeded:
        return S("not needed");
    case SessionEnd::Sent:
        return S("order sent");
    case SessionEnd::NilSent:
        return S("no order lines");
    case SessionEnd::Failed:
        return S("failed");
    case SessionEnd::Cancelled:
        return S("cancelled");
    }
    return {};
}

// ---- formats ------------------------------------------------------------------------------

QString DecimalText(double value)
{
    // Fixed notation with four decimals ignores the locale. Values finer than 0.0001 are rounded
    // away here, before the trailing zeros are cut.
    QString t = QString::number(value, 'f', 4); // always '.', never grouped
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        // A whole number loses its bare point after the zeros go. For example, 3 becomes "3.0000",
        // then "3.", then "3". Likewise 12.5 becomes "12.5000", then "12.5".
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    // A small negative value such as -0.00001 rounds to "-0.0000" and trims to "-0", which is
    // written as plain "0".
    if (t == QLatin1String("-0"))
        t = S("0");
    return t;
}

QByteArray OrderFileText(const std::vector<OrderLine> &lines)
{
    // The lines are encoded as Latin-1, so characters outside that set in a part number do not
    // survive the conversion.
    QByteArray out = "[TKV-ORDER]\r\n";
    for (const OrderLine &l : lines)
        out += (PlainField(l.partNo) + QLatin1Char(',') + QString::number(l.qty) + QLatin1Char(',')
                + DecimalText(l.price.toDouble()))
                   .toLatin1()
               + "\r\n";
    out += "[EOF]\r\n";
    return out;
}

QString OrderFileName(const QString &partPrefix, const QDateTime &now)
{
    // The prefix is trimmed and lower-cased before use, so " AbC " becomes "abc-". The date and
    // time parts come from `now`, which keeps the name down to the minute; two files made within
    // the same minute get the same name.
    return partPrefix.trimmed().toLower() + QLatin1Char('-') + now.toString(S("yyyyMMdd")) + QLatin1Char('-')
           + now.toString(S("HHmm")) + S(".csv");
}

QString PlainField(const QString &text)
{
    QString out;
    // Each comma and each character below 0x20 (including CR, LF and tab) becomes a space, and
    // only then is the ends trimmed. For example, " a,b\n" becomes "a b".
    for (QChar c : text)
        out += (c == QLatin1Char(',') || c.unicode() < 0x20) ? QLatin1Char(' ') : c;
    return out.trimmed();
}

QString DeadStockLine(const QString &prefix, const QString &stockNo, double qty)
{
    return PlainField(prefix) + QLatin1Char(',') + PlainField(stockNo) + QLatin1Char(',') + DecimalText(qty);
}

QString ContactLine(const QString &prefix, const QString &company, const QString &phone, const QString &email)
{
    return PlainField(prefix) + QLatin1Char(',') + PlainField(company) + QLatin1Char(',') + PlainField(phone)
           + QLatin1Char(',') + PlainField(email);
}

// ---- settings -----------------------------------------------------------------------------

DatabankSettings ReadDatabankSettings(const platform::Registry &registry, platform::CardVault *vault)
{
    DatabankSettings s;
    const QString k = kSettingsKey;
    // Each host falls back to the one before it: the main host to the broadband host, and the
    // alternative host to the main host. So a registry holding only BroadbandHost gives the same
    // value for all three.
    s.broadbandHost = registry.text(k, S("BroadbandHost"));
    s.mainHost = registry.text(k, S("MainHost"), s.broadbandHost);
    s.alternativeHost = registry.text(k, S("AlternativeHost"), s.mainHost);
    s.standardNumber = registry.text(k, S("StandardNumber"));
    s.alternativeNumber = registry.text(k, S("AlternativeNumber"));
    bool ok = false;
    // The port is taken only if the value parsed and lies in 1 to 65535. Otherwise the struct's
    // default stays.
    const int port = registry.number(k, S("Port"), 21, &ok);
    if (ok && port > 0 && port < 65536)
        s.port = port;
    s.user = registry.text(k, S("User"), s.user);
    const QString sealed = registry.text(k, S("Password"));
    // The sealed password replaces the struct's default only when there is a vault and it can open
    // the stored text. An empty or unopenable value leaves the default in place.
    if (!sealed.isEmpty() && vault) {
        if (auto open = vault->open(sealed))
            s.password = *open;
    }
    s.dialCommand = registry.text(k, S("DialCommand"));
    s.hangUpCommand = registry.text(k, S("HangUpCommand"));
    return s;
}

bool WriteDatabankSettings(platform::Registry &registry, platform::CardVault &vault, const DatabankSettings &settings,
                           bool withPassword)
{
    QString sealed;
    if (withPassword) {
        // Sealing happens before any registry write. So a missing key or a throwing seal returns
        // false with nothing written, rather than leaving half the values changed.
        try {
            if (!vault.ensureKey())
                return false;
            sealed = vault.seal(settings.password);
        } catch (const std::exception &) {
            return false;
        }
    }
    const QString k = kSettingsKey;
    bool ok = true;
    // The &= lets every write run even after one fails, and the result is false if any of them
    // failed.
    ok &= registry.setValue(k, S("BroadbandHost"), settings.broadbandHost);
    ok &= registry.setValue(k, S("MainHost"), settings.mainHost);
    ok &= registry.setValue(k, S("AlternativeHost"), settings.alternativeHost);
    ok &= registry.setValue(k, S("StandardNumber"), settings.standardNumber);
    ok &= registry.setValue(k, S("AlternativeNumber"), settings.alternativeNumber);
    ok &= registry.setValue(k, S("Port"), settings.port);
    ok &= registry.setValue(k, S("User"), settings.user);
    // Without `withPassword`, the stored sealed password is left as it was, not cleared.
    if (withPassword)
        ok &= registry.setValue(k, S("Password"), sealed);
    ok &= registry.setValue(k, S("DialCommand"), settings.dialCommand);
    ok &= registry.setValue(k, S("HangUpCommand"), settings.hangUpCommand);
    return ok;
}

// ---- downloads ----------------------------------------------------------------------------

namespace {

/// Splits a comma-separated line; a value wholly in double quotes loses them ("" is one quote).
std::optional<QStringList> splitLine(const QString &line)
{
    QStringList out;
    QString cur;
    bool inQuotes = false;
    // A quote opens a quoted value only when nothing but spaces has been read for the field. A
    // quote met later in the value is kept as a plain character. Inside quotes, a comma is data
    // and a doubled quote stands for one quote.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                    cur += c;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char('"') && cur.trimmed().isEmpty()) {
            inQuotes = true;
            cur.clear();
        } else if (c == QLatin1Char(',')) {
            out << cur.trimmed();
            cur.clear();
        } else {
            cur += c;
        }
    }
    // A quote still open at the end of the line makes the whole line unusable, instead of
    // swallowing the rest as one field.
    if (inQuotes)
        return std::nullopt;
    // The last field is always added. An empty line therefore gives one empty field, and a
    // trailing comma gives an extra empty field. Quoted values are trimmed here as well, so
    // surrounding spaces inside quotes are lost.
    out << cur.trimmed();
    return out;
}

/// A plain decimal number: digits with at most one '.', an optional leading minus.
std::optional<double> strictNumber(const QString &text)
{
    static const QRegularExpression re(S("^-?[0-9]{1,10}(\\.[0-9]{1,6})?$"));
    if (!re.match(text).hasMatch())
        return std::nullopt;
    return text.toDouble();
}

bool hasControl(const QString &text)
{
    // Counts code points below 0x20 and DEL (0x7f) as control characters. Characters above 0x7f
    // are allowed.
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// One entry per column: the maximum length in characters, whether the value must pass
// strictNumber, and whether it may be empty.
struct FieldRule {
    int width;
    bool number;
    bool required;
};

/// The checked fields of one line, or why it is refused.
std::optional<QStringList> checkLine(const QString &line, const std::vector<FieldRule> &rules, QString *why)
{
    // The checks run in a fixed order — quotes, field count, emptiness, length and control
    // characters, then number — and the first failure sets `why` and stops. `why` is written only
    // on failure and must not be null.
    const auto fields = splitLine(line);
    if (!fields) {
        *why = S("unclosed quote");
        return std::nullopt;
    }
    if (fields->size() != qsizetype(rules.size())) {
        *why = S("%1 fields instead of %2").arg(fields->size()).arg(rules.size());
        return std::nullopt;
    }
    for (size_t i = 0; i < rules.size(); ++i) {
        const QString &v = fields->at(qsizetype(i));
        const FieldRule &r = rules[i];
        // An empty optional field skips the emptiness test. It still passes the number test only
        // if its rule has no number flag, because an empty string never matches strictNumber.
        if (r.required && v.isEmpty()) {
            *why = S("field %1 is empty").arg(i + 1);
            return std::nullopt;
        }
        if (v.size() > r.width || hasControl(v)) {
            *why = S("field %1 is too long or holds control characters").arg(i + 1);
            return std::nullopt;
        }
        if (r.number && !strictNumber(v)) {
            *why = S("field %1 is not a number").arg(i + 1);
            return std::nullopt;
        }
    }
    return fields;
}

/// The lines of a text file (CR LF or LF); nullopt when it cannot be read.
std::optional<QStringList> readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList out;
    // The file is split on LF only and a trailing CR is removed, so both line endings give the
    // same lines. Blank lines are dropped, so the line numbers used in rejection messages count
    // only non-blank lines.
    for (QByteArray l : f.readAll().split('\n')) {
        if (l.endsWith('\r'))
            l.chop(1);
        if (!l.trimmed().isEmpty())
            out << QString::fromLatin1(l);
    }
    return out;
}

} // namespace

ImportReport ImportDeadStock(store::Store &store, const QString &deadFile, const QString &locatorFile)
{
    ImportReport report;
    // Both files are read before anything in the store changes. If either cannot be read, the
    // report names the first unreadable one (the dead-stock file is checked first) and both tables
    // keep their rows.
    const auto dead = readLines(deadFile);
    const auto dealers = readLines(locatorFile);
    // Column widths here are 3 for branch, 16 for part number and 10 for quantity. They match the
    // dead-stock schema written by WriteImportSchemas.
    if (!dead || !dealers) {
        report.rejected << S("%1: cannot be read").arg(!dead ? deadFile : locatorFile);
        return report;
    }
    struct DeadRow {
        QString branch, partNo;
        int qty;
    };
    std::vector<DeadRow> deadRows;
    // The branch key is upper-cased, so "abc" and "ABC" are one dealer. A later line replaces the
    // stored fields, but the dealer keeps the position of its first appearance in locatorOrder.
    QHash<QString, QStringList> locator; // by branch, the last line of a branch wins
    QStringList locatorOrder;
    QString why;
    const QString deadName = QFileInfo(deadFile).fileName();
    for (int i = 0; i < dead->size(); ++i) {
        const auto f = checkLine(dead->at(i), {{3, false, true}, {16, false, true}, {10, true, true}}, &why);
        if (!f) {
            report.rejected << S("%1 line %2: %3").arg(deadName).arg(i + 1).arg(why);
            continue;
        }
        const double qty = f->at(2).toDouble();
        // The quantity must lie in 0 to 32767 and is then rounded to the nearest integer. For
        // example, "2.5" is stored as 3 and "-1" is refused.
        if (qty < 0 || qty > 32767) {
            report.rejected << S("%1 line %2: quantity out of range").arg(deadName).arg(i + 1);
            continue;
        }
        deadRows.push_back({f->at(0), f->at(1), int(std::lround(qty))});
    }
    const QString locName = QFileInfo(locatorFile).fileName();
    for (int i = 0; i < dealers->size(); ++i) {
        const auto f = checkLine(dealers->at(i), {{3, false, true}, {40, false, false}, {20, false, false}, {40, false, false}},
                                 &why);
        if (!f) {
            report.rejected << S("%1 line %2: %3").arg(locName).arg(i + 1).arg(why);
            continue;
        }
        const QString key = f->at(0).toUpper();
        if (!locator.contains(key))
            locatorOrder << key;
        locator.insert(key, *f);
    }
    // Emptying and refilling happen inside one transaction that is committed only after every
    // insert, so the two tables are replaced together.
    store::Transaction tx(store);
    store.empty(S("Deadstck"));
    store.empty(S("Locator"));
    for (const DeadRow &r : deadRows)
        store.insert(S("Deadstck"), store::Row{{S("Branch"), r.branch}, {S("PartNo"), r.partNo}, {S("Qty"), r.qty}});
    for (const QString &key : std::as_const(locatorOrder)) {
        const QStringList &f = locator[key];
        store.insert(S("Locator"), store::Row{{S("Branch"), f.at(0)},
                                               {S("Name"), f.at(1)},
                                               {S("Phone"), f.at(2)},
                                               {S("EMail"), f.at(3)}});
    }
    tx.commit();
    // The count covers only the dead-stock rows inserted; locator rows are not counted.
    report.imported = int(deadRows.size());
    return report;
}

ImportReport ImportWebPrices(store::Store &store, const QString &webDownFile)
{
    ImportReport report;
    const auto lines = readLines(webDownFile);
    if (!lines) {
        report.rejected << S("%1: cannot be read").arg(webDownFile);
        return report;
    }
    std::vector<std::pair<QString, Money>> rows;
    QString why;
    const QString name = QFileInfo(webDownFile).fileName();
    for (int i = 0; i < lines->size(); ++i) {
        const auto f = checkLine(lines->at(i), {{16, false, true}, {12, true, true}}, &why);
        if (!f) {
            report.rejected << S("%1 line %2: %3").arg(name).arg(i + 1).arg(why);
            continue;
        }
        // Prices are converted to Money from the checked decimal text. A part number listed twice
        // is updated twice, and its last line's price is what remains.
        rows.emplace_back(f->at(0), Money::fromDouble(f->at(1).toDouble()));
    }
    store::Transaction tx(store);
    // `imported` adds the number of Stock rows each update changed. A part number that matches no
    // stock record adds nothing and is not reported as rejected.
    for (const auto &[partNo, price] : rows)
        report.imported += store.update(S("Stock"), store::Row{{S("WebPrice"), QVariant::fromValue(price)}},
                                        {store::Equals(S("Stock #"), partNo)});
    tx.commit();
    return report;
}

void WriteImportSchemas(const QString &reportsDirectory, const QDate &day)
{
    using F = store::TextTableField;
    // The widths given to the fields repeat the lengths that the import checks enforce. Results of
    // mkpath and of writing each schema are not checked.
    QDir().mkpath(reportsDirectory);
    store::TextTableSchema dead;
    dead.tableName = S("DEAD") + day.toString(S("yyyyMM"));
    dead.varying = true;
    dead.fields = {F{S("Branch"), F::Type::Char, 3, 0, 0}, F{S("PartNo"), F::Type::Char, 16, 0, 0},
                   F{S("Qty"), F::Type::Number, 10, 0, 0}};
    store::WriteSchemaFile(QDir(reportsDirectory).filePath(S("Dead") + day.toString(S("yyyyMM")) + S(".sch")), dead);
    store::TextTableSchema loc;
    loc.tableName = S("LOCATOR");
    loc.varying = true;
    loc.fields = {F{S("Branch"), F::Type::Char, 3, 0, 0}, F{S("Name"), F::Type::Char, 40, 0, 0},
                  F{S("Phone"), F::Type::Char, 20, 0, 0}, F{S("EMail"), F::Type::Char, 40, 0, 0}};
    store::WriteSchemaFile(QDir(reportsDirectory).filePath(S("Locator.sch")), loc);
    store::TextTableSchema web;
    web.tableName = S("WebDown");
    web.varying = true;
    web.fields = {F{S("PartNo"), F::Type::Char, 16, 0, 0}, F{S("Price"), F::Type::Float, 10, 0, 0}};
    store::WriteSchemaFile(QDir(reportsDirectory).filePath(S("WebDown.sch")), web);
}

// ---- local preparation --------------------------------------------------------------------

DealerDetails ReadDealerDetails(store::Store &store)
{
    DealerDetails d;
    // Without a System row, every detail stays empty. Only the part prefix is trimmed.
    if (const auto system = store.first(S("System"))) {
        d.partPrefix = system->text(S("Part Prefix")).trimmed();
        d.company = system->text(S("Company"));
        d.phone = system->text(S("Phone"));
        d.email = system->text(S("E-Mail"));
    }
    return d;
}

namespace {
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Returns true only when the file opened (truncated), every byte was written, and the flush
    // succeeded.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

QString localFile(const QString &directory, const QString &name)
{
    // Reuses a file of that name that platform::FindFile locates in the directory. When none is
    // found, the name is joined to the directory.
    const QString found = platform::FindFile(directory, name);
    return found.isEmpty() ? QDir(directory).filePath(name) : found;
}

void setVarnwellFlag(store::Store &store, const QString &field, bool on)
{
    // The empty condition list applies the update to every Varnwell row.
    store.update(S("Varnwell"), store::Row{{field, on}}, {});
}

bool varnwellFlag(store::Store &store, const QString &field)
{
    // The flag is read from the first Varnwell row only, and counts as false when there is no row.
    const auto v = store.first(S("Varnwell"));
    return v && v->logical(field);
}
} // namespace

void PrepareDeadStockList(store::Store &store, const QString &netReportDirectory, const QDate &today)
{
    const int d = today.day();
    // The list is built only on days 1 to 7 of the month, and only while SentDeadStock is unset.
    if (d < 8) {
        if (!varnwellFlag(store, S("SentDeadStock"))) {
            const DealerDetails me = ReadDealerDetails(store);
            QSet<QString> moved;
            // Parts with a tracer entry of type C or S count as moved, and are left out of the
            // dead-stock list below.
            QSqlQuery q = store.exec(S("SELECT DISTINCT %1 FROM %2 WHERE %3 IN ('C','S')")
                                         .arg(store.f(S("tracer"), S("PartID")), store.t(S("tracer")),
                                              store.f(S("tracer"), S("Type"))));
            while (q.next())
                moved.insert(q.value(0).toString().trimmed());
            store.finishRead(q);
            QByteArray out;
            for (const store::Row &r : store.select(S("Stock"), {store::Equals(S("Type #"), S("s1"))},
                                                    {{S("Stock #")}})) {
                const double inHand = r.number(S("Stock In Hand"));
                const Money cost = r.value(S("Cost Price")).value<Money>();
                // A stock line qualifies only if it has positive stock in hand, a cost above 20
                // and no such movement. For example, a cost of exactly 20.00 is excluded and 20.01
                // is included.
                if (inHand <= 0 || cost.toDouble() <= 20 || moved.contains(r.text(S("Part ID")).trimmed()))
                    continue;
                out += DeadStockLine(me.partPrefix, r.text(S("Stock #")), inHand).toLatin1() + "\r\n";
            }
            QDir().mkpath(netReportDirectory);
            writeFile(QDir(netReportDirectory).filePath(files::DeadStock), out);
            writeFile(QDir(netReportDirectory).filePath(files::Details),
                      ContactLine(me.partPrefix, me.company, me.phone, me.email).toLatin1() + "\r\n");
        }
        // In the first week, GotDeadStock is cleared every time this runs.
        if (varnwellFlag(store, S("GotDeadStock")))
            setVarnwellFlag(store, S("GotDeadStock"), false);
    } else if (varnwellFlag(store, S("SentDeadStock"))) {
        setVarnwellFlag(store, S("SentDeadStock"), false);
    }
}

QString ExportWebPrices(store::Store &store, const QString &netReportDirectory, int *lines)
{
    QByteArray out;
    int n = 0;
    // Only records with a web price are exported, sorted by Stock #. Each line is the part number
    // and the price with the point as its decimal mark.
    for (const store::Row &r : store.select(S("Stock"), {{S("WebPrice"), S("IS NOT NULL"), {}}}, {{S("Stock #")}})) {
        out += (PlainField(r.text(S("Stock #"))) + QLatin1Char(',')
                + DecimalText(r.value(S("WebPrice")).value<Money>().toDouble()))
                   .toLatin1()
               + "\r\n";
        ++n;
    }
    QDir().mkpath(netReportDirectory);
    const QString path = localFile(netReportDirectory, files::WebUp);
    // The line count is reported even when the file cannot be written; the empty path is what
    // signals that failure.
    if (lines)
        *lines = n;
    return writeFile(path, out) ? path : QString();
}

PreparedOrder PrepareOrder(store::Store &store, const QString &reportsDirectory, const QString &partPrefix,
                           RunKind kind, const QDateTime &now)
{
    PreparedOrder p;
    const auto v = store.first(S("Varnwell"));
    // With no Varnwell row, the minimum is 0, so any Full run proceeds.
    const int minOrder = v ? v->integer(S("MinOrder")) : 0;
    const QDate today = now.date();
    // The unplaced lines of the main agent with its price of the part; lines without a price
    // row of the main agent are not for the databank.
    QSqlQuery q = store.exec(S("SELECT o.%1, o.%2, o.%3 FROM %4 o WHERE o.%5 = ? AND o.%6 IS NULL "
                               "AND EXISTS (SELECT 1 FROM %7 s WHERE s.%8 = o.%5 AND s.%9 = o.%2) "
                               "ORDER BY o.%2, o.%1, o.%3")
                                 .arg(store.f(S("Orders"), S("Order #")), store.f(S("Orders"), S("Part #")),
                                      store.f(S("Orders"), S("Qty to Order")), store.t(S("Orders")),
                                      store.f(S("Orders"), S("Supplier #")), store.f(S("Orders"), S("Date Ordered")),
                                      store.t(S("Source")), store.f(S("Source"), S("Supplier #")),
                                      store.f(S("Source"), S("Part #"))),
                             {kMainAgent});
    // The query returns only the main agent's lines that have no Date Ordered and that have a
    // Source row for the same agent and part.
    while (q.next()) {
        OrderLine l;
        l.orderId = q.value(0).toLongLong();
        l.partNo = q.value(1).toString().trimmed();
        l.qty = q.value(2).toInt();
        p.lines.push_back(l);
    }
    store.finishRead(q);
    // The discounted price for today is preferred. The Source row's price is used only when there
    // is none, and a line with neither keeps a default Money.
    for (OrderLine &l : p.lines) {
        if (auto price = stock::DiscPriceOf(store, kMainAgent, l.partNo, today)) {
            l.price = *price;
        } else if (auto src = store.findKey(S("Source"), {kMainAgent, l.partNo})) {
            l.price = src->value(S("Price")).value<Money>();
        }
    }
    // The sort repeats the query's order by part, order number and quantity, using QString
    // comparison. This keeps the written order independent of the database's collation.
    std::stable_sort(p.lines.begin(), p.lines.end(), [](const OrderLine &a, const OrderLine &b) {
        if (a.partNo != b.partNo)
            return a.partNo < b.partNo;
        if (a.orderId != b.orderId)
            return a.orderId < b.orderId;
        return a.qty < b.qty;
    });
    // Only a Full run is held back by the minimum. For example, with MinOrder 5, three lines
    // return proceed false, while a Send run with the same lines goes ahead.
    if (kind == RunKind::Full && int(p.lines.size()) < minOrder)
        return p;
    p.proceed = true;
    // An empty order still proceeds: it is named nilorder.txt, no file is written, and path stays
    // empty.
    if (p.lines.empty()) {
        p.fileName = files::NilOrder;
        return p;
    }
    p.fileName = OrderFileName(partPrefix, now);
    QDir().mkpath(reportsDirectory);
    p.path = QDir(reportsDirectory).filePath(p.fileName);
    // A failed write throws instead of returning, so the caller never sends or marks an order
    // without its file.
    if (!writeFile(p.path, OrderFileText(p.lines)))
        throw store::StoreError(S("Cannot write the order file ") + QDir::toNativeSeparators(p.path));
    return p;
}

int MarkOrderSent(store::Store &store, const std::vector<OrderLine> &lines, qint64 orderNumber, const QDate &today)
{
    // Due is the working day found from tomorrow onward, so it is never today.
    const QDate due = NextWorkingDay(today.addDays(1));
    int marked = 0;
    store::Transaction tx(store);
    for (const OrderLine &l : lines) {
        // A line is skipped when its row is gone, already carries a Date Ordered, or no longer
        // belongs to the main agent (compared trimmed and case-insensitively).
        const auto row = store.findKey(S("Orders"), {l.orderId});
        if (!row || !row->isNull(S("Date Ordered"))
            || row->text(S("Supplier #")).trimmed().compare(kMainAgent, Qt::CaseInsensitive) != 0)
            continue;
        // The quantity is read before the update, because the update overwrites it with the
        // quantity that was written to the file.
        const int now = row->integer(S("Qty to Order"));
        marked += store.update(S("Orders"),
                               store::Row{{S("Date Ordered"), today},
                                          {S("Due"), due},
                                          {S("OrderNum"), orderNumber},
                                          {S("Qty to Order"), l.qty}},
                               {store::Equals(S("Order #"), l.orderId)});
        // For example, if 4 were written and the row now holds 6, the row is marked with 4 and a
        // copy with 2 is inserted unsent. A row whose quantity fell is still marked with the
        // written quantity.
        if (now > l.qty) {
            // What was added after the file was written is still to be ordered.
            store::Row rest = *row;
            // The copy drops the Order # key, so it is inserted as a new row instead of clashing
            // with the marked one.
            rest.remove(S("Order #"));
            rest.set(S("Qty to Order"), now - l.qty);
            store.insert(S("Orders"), rest);
        }
    }
    tx.commit();
    return marked;
}

void RecordSentOrder(platform::Registry *registry, const QString &netReportDirectory, const QString &orderPath)
{
    // The registry is optional: without one, only the files are updated.
    if (registry)
        registry->setValue(S("ThisComputer"), S("Last Order"), QFileInfo(orderPath).fileName());
    QFile f(orderPath);
    if (!f.open(QIODevice::ReadOnly))
        return;
    // Splitting a file that ends in LF leaves an empty last piece, which is removed so the [EOF]
    // line is the last entry.
    QList<QByteArray> lines = f.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QByteArray body;
    // Skips the first and last lines — the [TKV-ORDER] header and [EOF]. Each line keeps its CR,
    // so the body keeps CR LF endings. For example, a header, two lines and EOF copy just the two
    // lines.
    for (qsizetype i = 1; i + 1 < lines.size(); ++i)
        body += lines.at(i) + '\n';
    QDir().mkpath(netReportDirectory);
    const QString last = localFile(netReportDirectory, files::OrdLast);
    writeFile(last, body);
    const QString day = platform::FindFile(netReportDirectory, files::OrdDay);
    if (!day.isEmpty()) {
        const QString temp = QDir(netReportDirectory).filePath(S("temp.txt"));
        // OrdDay.txt is replaced only after the concatenation into temp.txt succeeds. If it fails,
        // the day's file keeps its earlier content.
        if (platform::ConcatenateFiles(temp, {day, last})) {
            QFile::remove(day);
            QFile::rename(temp, day);
        }
    } else {
        // The first order of a day starts OrdDay.txt as a copy of OrdLast.txt.
        QFile::copy(last, QDir(netReportDirectory).filePath(files::OrdDay));
    }
}

DialUp CommandDialUp(const DatabankSettings &settings)
{
    DialUp d;
    const QString dial = settings.dialCommand.trimmed();
    const QString hangUp = settings.hangUpCommand.trimmed();
    // The commands are trimmed and captured by value, so later changes to the settings do not
    // affect this DialUp.
    d.dial = [dial](const QString &number) -> QString {
        if (dial.isEmpty())
            return text::DialUpNotAvailable;
        // The number is one argument of the program, never part of a shell line.
        QProcess p;
        p.start(dial, {number});
        // The dialler gets 120000 ms (two minutes). On timeout it is killed and given up to one
        // more second to exit.
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished(1000);
            return S("Error: the dial-up did not answer");
        }
        // A crash or any non-zero exit code counts as failure, and the exit code is put into the
        // status text.
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return S("Error %1 while dialling").arg(p.exitCode());
        return {};
    };
    d.hangUp = [hangUp] {
        if (!hangUp.isEmpty())
            QProcess::execute(hangUp, {});
    };
    return d;
}

} // namespace lumora::databank
