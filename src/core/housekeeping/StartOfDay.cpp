// SPDX-License-Identifier: GPL-3.0-or-later
#include "housekeeping/StartOfDay.h"

#include "app/ActivityLog.h"
#include "app/Helpers.h"
#include "base/Money.h"
#include "app/Settings.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "stock/StockLevels.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSqlQuery>
#include <QTextStream>

#include <cmath>
#include <map>

namespace lumora::housekeeping {

namespace {

using S = QString;
using store::Row;
using store::Store;

/// A value as the store keeps it in a field, for a bound parameter.
QVariant stored(Store &store, const QString &table, const QString &field, const QVariant &value)
{
    // Converts the value through the field's definition, so a date or money bound to a `?`
    // placeholder has the same stored form as the column it is compared with.
    return store.toStored(store.field(table, field), value);
}

/// A stored money value as a double (empty is 0).
double money(Store &store, const QString &table, const QString &field, const QVariant &raw)
{
    // Decodes the raw column value through the field's definition before reading it as Money; an
    // invalid or null result counts as 0.0, so a missing price adds nothing to a total.
    const QVariant v = store.fromStored(store.field(table, field), raw);
    return v.isValid() && !v.isNull() ? v.value<Money>().toDouble() : 0.0;
}

/// The day a date-or-time field holds, whatever the backend returned.
QDate dayOf(const QVariant &value)
{
    // Backends can return a date column as QDate, as QDateTime or as text, so each form is tried
    // in turn.
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    // Text is read by its first ten characters as an ISO date, such as "yyyy-MM-dd"; text that
    // does not parse gives an invalid QDate.
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

/// Plain decimal text: up to four places, no trailing zeros.
QString plain(double v)
{
    // Fixed four places first, then trimming: 2.5 gives "2.5000" and then "2.5"; 3 gives "3.0000",
    // then "3." and then "3".
    QString t = QString::number(v, 'f', 4);
    if (t.contains(QLatin1Char('.'))) {
        // Zeros are chopped only when there is a decimal point, so a whole number such as 100
        // keeps its zeros.
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    // A tiny negative value such as -0.00001 becomes "-0.0000" and trims to "-0", which is printed
    // as "0".
    return t == QLatin1String("-0") ? S("0") : t;
}

/// The column list of a table in declared order (the archive tables have the history's fields
/// in the same order), quoted.
QString columns(Store &store, const QString &table)
{
    // The same quoted list is used on both sides of INSERT INTO archive (cols) SELECT cols, so
    // every history field name must also exist in the archive table.
    QStringList out;
    for (const store::FieldDef &f : store.table(table).fields)
        out << Store::quote(f.name);
    return out.join(QLatin1String(", "));
}

// Builds n comma-separated `?` markers for an IN list: 3 gives "?, ?, ?" and 0 gives an empty
// string.
QString placeholders(int n)
{
    QStringList q;
    for (int i = 0; i < n; ++i)
        q << S("?");
    return q.join(QLatin1String(", "));
}

} // namespace

// Lines end in "\r\n"; the "about 2 months" matches the more-than-60-days test in ReIndexDue.
QString ReIndexReminderMessage()
{
    return S("It's about 2 months since you last reindexed your data\r\nIt is good housekeeping to re index your "
             "data occasionally\r\n\r\nTo do so, run the command lumora-admin maintain\r\non the computer that holds "
             "the data (it refreshes the indexes and the statistics).");
}

// The time is always printed as hh:mm:ss, and the date in the caller's format.
QString OpenInvoiceSnapshotHeading(const QString &company, const QDateTime &now, const QString &dateFormat)
{
    return company + S(" - Open invoices content as at ") + now.time().toString(S("hh:mm:ss")) + S(" on ")
        + now.date().toString(dateFormat);
}

// ---- rebuild of the movements ---------------------------------------------------------------

int RebuildMovementsFromHistory(Store &store, QDate today)
{
    // The rebuild runs only into an empty movement table and only when there are history lines, so
    // running it twice adds no rows twice.
    if (store.count(S("tracer")) > 0 || store.count(S("HistLine")) == 0)
        return 0;
    // The first invoice of the last year, through the invoice date index.
    QSqlQuery first = store.exec(S("SELECT %1 FROM %2 WHERE %3 >= ? ORDER BY %3, %1 LIMIT 1")
                                     .arg(store.f(S("Histhead"), S("Invoice #")), store.t(S("Histhead")),
                                          store.f(S("Histhead"), S("Invoice Date"))),
                                 {stored(store, S("Histhead"), S("Invoice Date"), today.addDays(-365))});
    // No invoice dated within the last 365 days means there is nothing to rebuild.
    if (!first.next())
        return 0;
    // This invoice number, not a date, bounds the next query: lines are taken from every invoice
    // whose number is at least this one.
    const qint64 from = first.value(0).toLongLong();
    store.finishRead(first);

    const QString h = S("h."), l = S("l.");
    auto hf = [&](const char *f) -> QString { return h + store.f(S("Histhead"), QString::fromLatin1(f)); };
    auto lf = [&](const char *f) -> QString { return l + store.f(S("HistLine"), QString::fromLatin1(f)); };
    // Only lines of type 's1' are taken, from customers whose ID is null or not 3, ordered by
    // invoice number and then line number.
    QSqlQuery q = store.exec(
        S("SELECT %1, %2, %3, %4, %5, %6, %7 FROM %8 l JOIN %9 h ON %10 = %11 "
          "WHERE %10 >= ? AND %12 = ? AND (%13 IS NULL OR %13 <> 3) ORDER BY %10, %14")
            .arg(hf("Invoice Date"), hf("CustomerName"), hf("Invoice No"), lf("Stock #"), lf("Part ID"),
                 lf("Quantity"), lf("Unit Price"), store.t(S("HistLine")), store.t(S("Histhead")))
            .arg(lf("Invoice #"), hf("Invoice #"), lf("Type #"), hf("Customer ID"), lf("Line #")),
        {from, S("s1")});
    // Every row is read into memory before any insert, so the read finishes before the write
    // transaction opens.
    std::vector<Row> movements;
    while (q.next()) {
        // A sale lowers stock, so the quantity is stored negated as the movement: 2 sold gives a
        // Movement of -2.
        const double qty = q.value(5).toDouble();
        const double price = money(store, S("HistLine"), S("Unit Price"), q.value(6));
        // Each movement is dated at midnight of the invoice day, has type "C", and has a value of
        // quantity times unit price passed through RoundMoney with 2; for example 2 × 12.50 gives
        // 25.00.
        movements.push_back(Row{{S("Date"), QDateTime(dayOf(store.fromStored(store.field(S("Histhead"), S("Invoice Date")), q.value(0))), QTime(0, 0))},
                                {S("Name"), q.value(1).toString()},
                                {S("DocNo"), q.value(2).toString()},
                                {S("PartNo"), q.value(3).toString()},
                                {S("PartID"), q.value(4).toString()},
                                {S("Movement"), -qty},
                                {S("Type"), S("C")},
                                {S("Transval"), QVariant::fromValue(Money::fromDouble(RoundMoney(2, qty * price)))}});
    }
    store.finishRead(q);
    // All the rebuilt movements go in under one transaction, so a failure leaves the movement
    // table empty and the rebuild is tried again on the next run.
    store::Transaction tx(store);
    for (const Row &m : movements)
        store.insert(S("tracer"), m);
    tx.commit();
    // The count is what the caller logs; 0 means nothing was rebuilt.
    return int(movements.size());
}

// ---- file cleaning --------------------------------------------------------------------------

std::pair<int, int> CleaningMonth(QDate today)
{
    // Goes to the first of the month and back two months, so the month before last is cleaned: a
    // day in March gives January of the same year, and a day in January gives November of the year
    // before.
    const QDate d = QDate(today.year(), today.month(), 1).addMonths(-2);
    return {d.year(), d.month()};
}

// Deletes files matching fixed name patterns in four folders and returns the full paths of the
// files it removed; a folder that is empty or absent is skipped.
QStringList CleanOldFiles(const HousekeepingFolders &folders, const QString &partPrefix, QDate today)
{
    const auto [y, m] = CleaningMonth(today);
    // Y is the cleaning year; Y1 and Y2 are the one or two years before it, whose yearly report
    // files are all removed.
    const QString Y = QString::number(y), Y1 = QString::number(y - 1), Y2 = QString::number(y - 2);
    const QString MM = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    // The part prefix goes into a file pattern only when it is letters and digits, so it cannot
    // add wildcards or path separators.
    static const QRegularExpression safePrefix(S("^[A-Za-z0-9]+$"));
    // For the reports folder this removes the whole of the two years before, plus the cleaning
    // month's plain, "Dead" and prefix csv files; for example a cleaning month of January gives
    // "…01*.txt" files for that year.
    QStringList reportPatterns{Y1 + S("*.txt"), Y2 + S("*.txt"), Y + MM + S("*.txt"), S("Dead") + Y + MM + S("*.txt")};
    if (safePrefix.match(partPrefix).hasMatch())
        reportPatterns << partPrefix + S("-") + Y + MM + S("*.csv");
    const std::vector<std::pair<QString, QStringList>> work{
        {folders.data, {S("*open*.txt"), S("tracker.*"), S("Oldperf*.txt"), S("Super.*"), S("Temp.*")}},
        {folders.reports, reportPatterns},
        {folders.netReport, {Y + MM + S("*.txt"), S("Tune") + Y + MM + S("*.txt"), S("Dead") + Y + MM + S("*.txt")}},
        {folders.oldLogs, {Y2 + S("*.txt")}},
    };
    QStringList deleted;
    for (const auto &[dir, patterns] : work) {
        // QFileInfo on an empty path is not a directory, but it is tested first so that an unset
        // folder never becomes the current directory.
        if (dir.isEmpty() || !QFileInfo(dir).isDir())
            continue;
        QDir d(dir);
        d.setNameFilters(patterns);
        // Regular files directly in the folder only: no sub-folders, no links to elsewhere.
        d.setFilter(QDir::Files | QDir::NoSymLinks | QDir::Hidden);
        for (const QFileInfo &fi : d.entryInfoList()) {
            // A file that cannot be removed is only warned about; the rest of the folder is still
            // cleaned.
            if (QFile::remove(fi.absoluteFilePath()))
                deleted << fi.absoluteFilePath();
            else
                qWarning("Old file not deleted: %s", qPrintable(fi.absoluteFilePath()));
        }
    }
    return deleted;
}

// Removes the netReport Nilstock.txt once its due day has passed, returning true only when a file
// was found, was due and was removed.
bool CleanNilStockList(const QString &netReportDirectory, QDate today)
{
    const QString file = platform::FindFile(netReportDirectory, S("Nilstock.txt"));
    if (file.isEmpty())
        return false;
    // The due day is NextWorkingDay applied to the day after the file's date.
    const QDate due = NextWorkingDay(platform::FileDateOf(file).date().addDays(1));
    // Strictly earlier than today: on the due day itself the file stays, and the remove runs only
    // when the date test passes.
    return due < today && QFile::remove(file);
}

// The name has to match the yyyyMMdd + "OpenInv.txt" that WriteOpenInvoiceSnapshot writes, or an
// existing snapshot is not found.
QString OpenInvoiceSnapshotFile(const QString &dataDirectory, QDate day)
{
    return platform::FindFile(dataDirectory, day.toString(S("yyyyMMdd")) + S("OpenInv.txt"));
}

// Writes a text listing of every open document, with its customer's name followed by one
// comma-separated line per item, and the total value at the end; it returns the path and throws
// StoreError if the file cannot be written.
QString WriteOpenInvoiceSnapshot(Store &store, const QString &dataDirectory, const QString &company,
                                 const QDateTime &now, const QString &dateFormat)
{
    // Open documents outside the deleted and estimate locations, with their customer's name.
    QSqlQuery q = store.exec(
        S("SELECT h.%1, c.%2, l.%3, l.%4, l.%5, l.%6 FROM %7 h LEFT JOIN %8 c ON c.%9 = h.%10 "
          "LEFT JOIN %11 l ON l.%12 = h.%1 WHERE h.%13 IS NULL OR h.%13 NOT IN ('Z', 'E') ORDER BY h.%1, l.%14")
            .arg(store.f(S("Invhead"), S("Invoice #")), store.f(S("Customer"), S("Name")),
                 store.f(S("InvLine"), S("Quantity")), store.f(S("InvLine"), S("Stock #")),
                 store.f(S("InvLine"), S("Description")), store.f(S("InvLine"), S("Unit Price")),
                 store.t(S("Invhead")), store.t(S("Customer")), store.f(S("Customer"), S("Customer ID")))
            .arg(store.f(S("Invhead"), S("Customer ID")), store.t(S("InvLine")), store.f(S("InvLine"), S("Invoice #")),
                 store.f(S("Invhead"), S("Location")), store.f(S("InvLine"), S("Line #"))));
    // The heading is followed by a blank line and uses "\r\n" line ends throughout.
    QString text = OpenInvoiceSnapshotHeading(company, now, dateFormat) + S("\r\n\r\n");
    double total = 0;
    // Starts invalid, so the first row always differs from it and prints its customer line.
    QVariant current;
    while (q.next()) {
        // The grouping relies on the ORDER BY invoice number; without it a document's lines could
        // be split under repeated customer lines.
        if (q.value(0) != current) {
            current = q.value(0);
            text += q.value(1).toString() + S("\r\n");
        }
        // The LEFT JOIN to the lines keeps documents with no items so that their customer still
        // appears; such rows carry null line fields.
        if (q.isNull(2) && q.isNull(3))
            continue; // a document without lines
        const double qty = q.value(2).toDouble();
        const double price = money(store, S("InvLine"), S("Unit Price"), q.value(5));
        // Each item line is quantity, stock number, description, unit price and value, all through
        // plain(), so 2 at 12.5 reads "2,…,…,12.5,25".
        const double value = qty * price;
        total += value;
        text += QStringList{plain(qty), q.value(3).toString(), q.value(4).toString(), plain(price), plain(value)}.join(
                    QLatin1Char(','))
            + S("\r\n");
    }
    store.finishRead(q);
    // Only the printed total is rounded, to two places; the item values add up unrounded.
    text += S("\r\n\r\nValue of items listed = ") + QString::number(RoundMoney(2, total), 'f', 2) + S("\r\n");
    const QString path = QDir(dataDirectory).filePath(now.date().toString(S("yyyyMMdd")) + S("OpenInv.txt"));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the previous day's file whole.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit())
        throw store::StoreError(S("Cannot write the open invoice snapshot %1").arg(path));
    return path;
}

// ---- re-index reminder ----------------------------------------------------------------------

bool ReIndexDue(Store &store, QDate today)
{
    // No System row, or no ReIndex date recorded, means no reminder.
    const auto system = store.first(S("System"));
    if (!system || system->isNull(S("ReIndex")))
        return false;
    const QDate last = system->value(S("ReIndex")).toDate();
    // Strictly more than 60 days: 60 days after the last re-index gives false and 61 gives true.
    return last.isValid() && last.daysTo(today) > 60;
}

// ---- archiving ------------------------------------------------------------------------------

int RetentionDays(Store &store)
{
    // A missing System row is treated like a retention of 0 months.
    const auto system = store.first(S("System"));
    const int months = system ? system->integer(S("RetainHist")) : 0;
    // An unset or non-positive retention is stored as 36 months on every call that finds it so,
    // and 1095 days is used for this run.
    if (months <= 0) {
        store::Transaction tx(store);
        store.update(S("System"), Row{{S("RetainHist"), 36}}, {});
        tx.commit();
        return 1095;
    }
    // Months are turned into days at 30.4 a month and rounded: 12 months gives 364.8, so 365 days.
    return int(std::lround(months * 30.4));
}

// Moves invoices older than the retention period from history to the archive in batches, calling
// afterInvoice with the count still to go after each picked invoice; it returns how many invoices
// were picked for moving.
int ArchiveHistory(Store &store, QDate today, const std::function<void(int)> &afterInvoice)
{
    // RetentionDays can write to the System table, so this can change the data even when nothing
    // is archived.
    const QDate cutoff = today.addDays(-RetentionDays(store));
    const QVariant before = stored(store, S("Histhead"), S("Invoice Date"), cutoff);
    const QString inv = store.f(S("Histhead"), S("Invoice #"));
    const QString date = store.f(S("Histhead"), S("Invoice Date"));
    // The count is taken once, up front, and is used only for the countdown given to afterInvoice.
    QSqlQuery count = store.exec(S("SELECT COUNT(*) FROM %1 WHERE %2 < ?").arg(store.t(S("Histhead")), date), {before});
    int toGo = count.next() ? count.value(0).toInt() : 0;
    store.finishRead(count);
    if (toGo == 0)
        return 0;
    // Built once, outside the loop: the column lists and field names are the same for every batch.
    const QString headCols = columns(store, S("Histhead")), lineCols = columns(store, S("HistLine"));
    const QString lineInv = store.f(S("HistLine"), S("Invoice #")), lineNo = store.f(S("HistLine"), S("Line #"));
    int moved = 0;
    // Batches large enough that the statements and commits are few, small enough that one
    // transaction stays short for the other workstations.
    constexpr int kBatch = 5000;
    // Each pass re-reads history, so invoices deleted in the last batch are not picked again.
    for (;;) {
        // Straight off the date index: the order within the old invoices does not matter.
        QSqlQuery pick = store.exec(S("SELECT %1 FROM %2 WHERE %3 < ? LIMIT %4")
                                        .arg(inv, store.t(S("Histhead")), date)
                                        .arg(kBatch),
                                    {before});
        // An empty pick means every old invoice has left history, and the loop ends.
        QVariantList numbers;
        while (pick.next())
            numbers << pick.value(0);
        store.finishRead(pick);
        if (numbers.isEmpty())
            break;
        // The batch's invoices move together, lines first, then the headers; a line or header
        // the archive already holds under the same key stays as it is there.
        const QString in = S("IN (") + placeholders(int(numbers.size())) + S(")");
        // One transaction per batch: the copies and deletes of a batch commit or fail together.
        store::Transaction tx(store);
        // Lines are copied by invoice and line number, skipping any pair the archive already has,
        // so a batch repeated after a failure adds no duplicates.
        store.exec(S("INSERT INTO %1 (%2) SELECT %2 FROM %3 h WHERE h.%4 %6 AND NOT EXISTS "
                     "(SELECT 1 FROM %1 a WHERE a.%4 = h.%4 AND a.%5 = h.%5)")
                       .arg(store.t(S("ArchLine")), lineCols, store.t(S("HistLine")), lineInv, lineNo, in),
                   numbers);
        // Headers are copied by invoice number, with the same skip for numbers already archived.
        store.exec(S("INSERT INTO %1 (%2) SELECT %2 FROM %3 h WHERE h.%4 %5 AND NOT EXISTS "
                     "(SELECT 1 FROM %1 a WHERE a.%4 = h.%4)")
                       .arg(store.t(S("ArchHead")), headCols, store.t(S("Histhead")), inv, in),
                   numbers);
        // History gives up only what the archive now holds.
        store.exec(S("DELETE FROM %1 WHERE %2 %5 AND EXISTS (SELECT 1 FROM %3 a WHERE a.%2 = %1.%2 AND a.%4 = %1.%4)")
                       .arg(store.t(S("HistLine")), lineInv, store.t(S("ArchLine")), lineNo, in),
                   numbers);
        // store.run's result is taken as the rows this DELETE removed; a header leaves only once
        // it is archived and none of its lines remain in history.
        const int headersLeft =
            store.run(S("DELETE FROM %1 WHERE %2 %5 AND EXISTS (SELECT 1 FROM %3 a WHERE a.%2 = %1.%2) "
                        "AND NOT EXISTS (SELECT 1 FROM %4 l WHERE l.%6 = %1.%2)")
                          .arg(store.t(S("Histhead")), inv, store.t(S("ArchHead")), store.t(S("HistLine")), in, lineInv),
                      numbers);
        // The countdown moves by one for each picked invoice and never goes below 0; afterInvoice
        // is called before the batch commits.
        for (int i = 0; i < int(numbers.size()); ++i) {
            toGo = std::max(0, toGo - 1);
            ++moved;
            if (afterInvoice)
                afterInvoice(toGo);
        }
        tx.commit();
        // A batch of which no header could leave history (their lines stayed) would be picked
        // again: the work stops there rather than go round.
        if (headersLeft == 0)
            break;
    }
    return moved;
}

// Deletes archived invoices dated before today minus 2556 days (2556 / 365 is about 7.0 years),
// and returns how many headers were removed.
int PurgeArchive(Store &store, QDate today)
{
    const QVariant before = stored(store, S("ArchHead"), S("Invoice Date"), today.addDays(-2556));
    store::Transaction tx(store);
    // Lines go first because they are chosen through the header dates; with the headers gone,
    // these lines could no longer be found.
    store.exec(S("DELETE FROM %1 WHERE %2 IN (SELECT %3 FROM %4 WHERE %5 < ?)")
                   .arg(store.t(S("ArchLine")), store.f(S("ArchLine"), S("Invoice #")),
                        store.f(S("ArchHead"), S("Invoice #")), store.t(S("ArchHead")),
                        store.f(S("ArchHead"), S("Invoice Date"))),
               {before});
    // Both deletes share one transaction, so headers never outlive their lines after a failure,
    // nor the other way round.
    const int n = store.run(S("DELETE FROM %1 WHERE %2 < ?").arg(store.t(S("ArchHead")), store.f(S("ArchHead"), S("Invoice Date"))),
                            {before});
    tx.commit();
    return n;
}

// ---- trimming -------------------------------------------------------------------------------

TrimCounts TrimTables(Store &store, QDate today, const QString &partPrefix, store::Sessions *sessions,
                      const platform::Progress &progress)
{
    // Every count starts at its default and is filled only by the steps below that run.
    TrimCounts out;
    struct Trim {
        const char *status, *table;
        int days;
        int TrimCounts::*count;
    };
    // Each entry pairs a status text, a table, its age limit in days and the TrimCounts member (a
    // pointer to member) that receives the deleted count.
    const Trim trims[] = {{"Trimming TRACER", "tracer", 730, &TrimCounts::tracer},
                          {"Trimming ONEOFFs", "Oneoffs", 183, &TrimCounts::oneoffs},
                          {"Trimming RESTORE", "Restore", 31, &TrimCounts::restore},
                          {"Trimming TUNED", "Tuned", 61, &TrimCounts::tuned},
                          {"Trimming ASLM", "ASLM", 61, &TrimCounts::aslm}};
    for (const Trim &t : trims) {
        // The status text is passed with -1 in place of a fraction.
        progress(-1, QString::fromLatin1(t.status));
        const QString table = QString::fromLatin1(t.table);
        const store::FieldDef &field = store.field(table, S("Date"));
        const QDate cutoff = today.addDays(-t.days);
        // The cutoff is bound as a plain date or as midnight of that day, whichever the table's
        // Date field holds; rows strictly older than it go.
        const QVariant bound = field.type == store::FieldType::Date ? store.toStored(field, cutoff)
                                                                    : store.toStored(field, QDateTime(cutoff, QTime(0, 0)));
        // Each table is trimmed in its own transaction, so a failure keeps the tables trimmed
        // before it.
        store::Transaction tx(store);
        out.*(t.count) = store.run(S("DELETE FROM %1 WHERE %2 < ?").arg(store.t(table), store.f(table, S("Date"))), {bound});
        tx.commit();
    }

    progress(-1, S("Trimming OPEN INVOICE"));
    // A part prefix starting with "GOT", in any letter case, keeps these documents for 60 days;
    // any other prefix keeps them for 21.
    const int keep = partPrefix.startsWith(QLatin1String("GOT"), Qt::CaseInsensitive) ? 60 : 21;
    QSqlQuery old = store.exec(S("SELECT %1 FROM %2 WHERE %3 IN ('Z', 'E') AND %4 < ?")
                                   .arg(store.f(S("Invhead"), S("Invoice #")), store.t(S("Invhead")),
                                        store.f(S("Invhead"), S("Location")), store.f(S("Invhead"), S("Date"))),
                               {stored(store, S("Invhead"), S("Date"), today.addDays(-keep))});
    // The numbers are read out fully before any delete, so the read is finished first.
    QVariantList numbers;
    while (old.next())
        numbers << old.value(0);
    store.finishRead(old);
    // Each document has its own transaction, lines removed before the header, and only headers are
    // counted in documents.
    for (const QVariant &n : numbers) {
        // A document an editor holds open stays until the next day's run.
        if (sessions && sessions->isLockedByAnyone(S("Invhead"), n.toString()))
            continue;
        store::Transaction tx(store);
        store.remove(S("InvLine"), {store::Equals(S("Invoice #"), n)});
        out.documents += store.remove(S("Invhead"), {store::Equals(S("Invoice #"), n)});
        tx.commit();
    }

    progress(-1, S("Trimming PERFORMANCE"));
    // The Performance table keeps its newest 24 rows by Period; for example, with 30 rows the 6
    // lowest periods are deleted.
    const qint64 months = store.count(S("Performance"));
    if (months > 24) {
        store::Transaction tx(store);
        // The surplus (months - 24) is the LIMIT, taken in ascending Period order.
        QSqlQuery oldest = store.exec(S("SELECT %1 FROM %2 ORDER BY %1 LIMIT %3")
                                          .arg(store.f(S("Performance"), S("Period")), store.t(S("Performance")))
                                          .arg(months - 24));
        QVariantList periods;
        while (oldest.next())
            periods << oldest.value(0);
        store.finishRead(oldest);
        // Removal is by Period value, so rows sharing a period are all removed and all counted.
        for (const QVariant &p : periods)
            out.performance += store.remove(S("Performance"), {store::Equals(S("Period"), p)});
        tx.commit();
    }
    return out;
}

// ---- data checks ----------------------------------------------------------------------------

StockPrices RepairStockPrices(StockPrices p)
{
    // A trade price below one penny is rebuilt, from base and retail when there is a base; for
    // example base 10 and retail 16 gives 10 + 6 × 0.66666, so 14.00.
    if (p.trade < 0.01) {
        // With no base, trade becomes 90% of retail; with neither, the record is marked for
        // deletion, yet the later steps still run on the copy.
        if (p.base > 0)
            p.trade = RoundMoney(2, p.base + (p.retail - p.base) * 0.66666);
        else if (p.retail > 0)
            p.trade = RoundMoney(2, p.retail * 0.9);
        else
            p.deleteRecord = true;
    }
    // Base is raised to cost when cost is higher.
    if (p.cost > p.base)
        p.base = p.cost;
    if (p.trade < p.base)
        p.base = p.cost;
    // When base is above retail or above trade, both are reset from base, rounded to four places:
    // base 10 gives trade 11 and retail 12.
    if (!(p.base <= p.retail && p.base <= p.trade)) {
        p.trade = RoundMoney(4, p.base * 1.1);
        p.retail = RoundMoney(4, p.base * 1.2);
    }
    // A zero cost takes the base; when base is also 0, both become 90% of trade, so a trade of 20
    // gives base and cost 18.
    if (p.cost == 0) {
        if (p.base > 0) {
            p.cost = p.base;
        } else {
            p.base = RoundMoney(4, p.trade * 0.9);
            p.cost = p.base;
        }
    }
    return p;
}

namespace {

// Repairs document headers and lines in one transaction; headers without a number are deleted
// before the orphan-line sweep, so their lines are swept as well.
void checkInvoices(Store &store, QDate today)
{
    store::Transaction tx(store);
    const QString t = store.t(S("Invhead"));
    store.run(S("DELETE FROM %1 WHERE %2 IS NULL").arg(t, store.f(S("Invhead"), S("Invoice #"))));
    // A missing header date becomes today, in the form the Date field stores.
    store.run(S("UPDATE %1 SET %2 = ? WHERE %2 IS NULL").arg(t, store.f(S("Invhead"), S("Date"))),
              {stored(store, S("Invhead"), S("Date"), today)});
    // Null or empty SaleType becomes "i0" and null or empty Location becomes "A".
    for (const auto &[field, value] : {std::pair{S("SaleType"), S("i0")}, std::pair{S("Location"), S("A")}})
        store.run(S("UPDATE %1 SET %2 = ? WHERE %2 IS NULL OR %2 = ''").arg(t, store.f(S("Invhead"), field)), {value});
    // Removes every line whose invoice number has no header.
    store.run(S("DELETE FROM %1 WHERE NOT EXISTS (SELECT 1 FROM %2 h WHERE h.%3 = %1.%4)")
                  .arg(store.t(S("InvLine")), t, store.f(S("Invhead"), S("Invoice #")), store.f(S("InvLine"), S("Invoice #"))));
    tx.commit();
}

// Reads every stock record, repairs its four prices through RepairStockPrices and fills blank
// fields, writing all changes in one transaction.
void checkStock(Store &store)
{
    // The whole table is read first, so the updates and deletes below never run against an open
    // read.
    const std::vector<Row> records = store.select(S("Stock"));
    auto m = [](const Row &r, const char *f) {
        const QVariant v = r.value(QString::fromLatin1(f));
        return v.isValid() && !v.isNull() ? v.value<Money>().toDouble() : 0.0;
    };
    store::Transaction tx(store);
    for (const Row &r : records) {
        const QString id = r.text(S("Part ID"));
        // The braces are given as trade, base, retail, cost, so this order has to follow the
        // member order of StockPrices.
        StockPrices before{m(r, "Trade Price"), m(r, "BasePrice"), m(r, "Retail Price"), m(r, "Cost Price")};
        const StockPrices after = RepairStockPrices(before);
        // A record with no usable price at all is deleted rather than updated.
        if (after.deleteRecord) {
            store.remove(S("Stock"), {store::Equals(S("Part ID"), id)});
            continue;
        }
        Row change;
        // A price is written when it changed, or when the field was null and the new value is not
        // 0; a null that stays 0 is left null.
        auto price = [&](const char *field, double was, double now, bool wasEmpty) {
            if (now != was || (wasEmpty && now != 0))
                change.set(QString::fromLatin1(field), QVariant::fromValue(Money::fromDouble(now)));
        };
        price("Trade Price", before.trade, after.trade, r.isNull(S("Trade Price")));
        price("BasePrice", before.base, after.base, r.isNull(S("BasePrice")));
        price("Retail Price", before.retail, after.retail, r.isNull(S("Retail Price")));
        price("Cost Price", before.cost, after.cost, r.isNull(S("Cost Price")));
        // A blank type becomes "s1" and a null Lock becomes false.
        if (r.text(S("Type #")).trimmed().isEmpty())
            change.set(S("Type #"), S("s1"));
        if (r.isNull(S("Lock")))
            change.set(S("Lock"), false);
        if (!change.isEmpty())
            store.update(S("Stock"), change, {store::Equals(S("Part ID"), id)});
    }
    tx.commit();
}

// Fills blank job line types: "s8" for lines that also have no part, and otherwise the lowest
// non-blank type among the stock records of that part, or "s1" when there is none.
void checkJobs(Store &store)
{
    store::Transaction tx(store);
    const QString jl = store.t(S("Jobline")), type = store.f(S("Jobline"), S("Type #")), part = store.f(S("Jobline"), S("Part Id"));
    const QString empty = S("(%1 IS NULL OR %1 = '')").arg(type);
    // This runs first, so the lines without a part already have a type and the second update only
    // reaches lines that have one.
    store.run(S("UPDATE %1 SET %2 = 's8' WHERE %3 AND (%4 IS NULL OR %4 = '')").arg(jl, type, empty, part));
    store.run(S("UPDATE %1 SET %2 = COALESCE((SELECT MIN(s.%3) FROM %4 s WHERE s.%5 = %1.%6 AND s.%3 <> ''), 's1') "
                "WHERE %7")
                  .arg(jl, type, store.f(S("Stock"), S("Type #")), store.t(S("Stock")), store.f(S("Stock"), S("Part ID")), part,
                       empty));
    tx.commit();
}

// Deletes vehicles that have no registration or whose CustID matches no customer.
void checkVehicles(Store &store)
{
    store::Transaction tx(store);
    store.run(S("DELETE FROM %1 WHERE %2 IS NULL OR %2 = '' OR NOT EXISTS (SELECT 1 FROM %3 c WHERE c.%4 = %1.%5)")
                  .arg(store.t(S("Vehicles")), store.f(S("Vehicles"), S("RegNo")), store.t(S("Customer")),
                       store.f(S("Customer"), S("Customer ID")), store.f(S("Vehicles"), S("CustID"))));
    tx.commit();
}

/// Allocated := what the open documents outside "Z"/"E" hold, in one transaction.
void recountAllocations(AppContext &ctx, const QString &netReport, QDate today)
{
    // Recounts each part's Allocated from the open documents, then writes the parts held by
    // documents, sorted, to Allocated.txt in the netReport folder.
    Store &store = *ctx.store;
    std::map<QString, double> held;
    // Only "s1" lines with a part are summed per part, over documents whose location is null or
    // other than "Z" and "E".
    QSqlQuery q = store.exec(S("SELECT l.%1, SUM(l.%2) FROM %3 l JOIN %4 h ON h.%5 = l.%6 WHERE l.%7 = 's1' AND "
                               "(h.%8 IS NULL OR h.%8 NOT IN ('Z', 'E')) AND l.%1 IS NOT NULL AND l.%1 <> '' GROUP BY l.%1")
                                 .arg(store.f(S("InvLine"), S("Part ID")), store.f(S("InvLine"), S("Quantity")),
                                      store.t(S("InvLine")), store.t(S("Invhead")), store.f(S("Invhead"), S("Invoice #")),
                                      store.f(S("InvLine"), S("Invoice #")), store.f(S("InvLine"), S("Type #")),
                                      store.f(S("Invhead"), S("Location"))));
    while (q.next())
        held[q.value(0).toString()] = q.value(1).toDouble();
    store.finishRead(q);
    // Parts that show an allocation the documents no longer hold go back to nil as well.
    QSqlQuery stale = store.exec(S("SELECT %1 FROM %2 WHERE %3 IS NOT NULL AND %3 <> 0")
                                     .arg(store.f(S("Stock"), S("Part ID")), store.t(S("Stock")), store.f(S("Stock"), S("Allocated"))));
    // The parts list holds the stale parts first and then the held ones not yet listed; the QSet
    // keeps each part to one entry.
    QStringList parts;
    QSet<QString> listed;
    while (stale.next()) {
        const QString id = stale.value(0).toString();
        if (!listed.contains(id)) {
            listed.insert(id);
            parts << id;
        }
    }
    store.finishRead(stale);
    // std::map iterates in part-ID order, so the held parts are appended sorted.
    for (const auto &[id, qty] : held)
        if (!listed.contains(id)) {
            listed.insert(id);
            parts << id;
        }

    // The levels object uses the store, the clock and the computer name, with an empty name when
    // there are no settings.
    stock::StockLevels levels(store, *ctx.clock, ctx.settings ? ctx.settings->computerName : QString());
    QStringList report{S("STOCK ALLOCATED to INVOICES on ") + today.toString(ctx.settings ? ctx.settings->dateFormat : S("dd/MM/yyyy")), QString()};
    std::map<QString, QString> lines; // by stock number
    store::Transaction tx(store);
    for (const QString &id : parts) {
        const auto it = held.find(id);
        const double qty = it == held.end() ? 0.0 : it->second;
        // A part that levels.read cannot find is skipped and gets no report line.
        const auto now = levels.read(id);
        if (!now)
            continue;
        // A part whose allocated figure already equals the rounded count gets a no-change result
        // with an empty log; only a difference calls recount, and a stale part not held is
        // recounted to 0.
        const stock::LevelChange change = now->allocated == stock::StockLevels::round(qty)
            ? stock::LevelChange{true, {}, *now, *now, {}}
            : levels.recount(id, qty);
        // Only parts some document holds go into the report; parts reset to 0 are not listed.
        if (it != held.end()) {
            QString line = change.log;
            if (line.isEmpty()) {
                const auto rec = store.findKey(S("Stock"), {id});
                line = (rec ? rec->text(S("Stock #")) : id) + S(" - ") + stock::QuantityText(change.after.allocated);
            }
            // The key is the line text, then \x01, then the part ID, so lines sort by text and two
            // parts with the same text both stay.
            lines.emplace(line + QLatin1Char('\x01') + id, line);
        }
    }
    tx.commit();
    // The date heading and a blank line come before the sorted lines.
    for (const auto &[key, line] : lines)
        report << line;
    // With no netReport folder the counts still change but no file is written; a file that fails
    // to open is skipped without a warning.
    if (!netReport.isEmpty()) {
        QDir().mkpath(netReport);
        QSaveFile f(QDir(netReport).filePath(S("Allocated.txt")));
        if (f.open(QIODevice::WriteOnly)) {
            f.write((report.join(S("\r\n")) + S("\r\n")).toUtf8());
            if (!f.commit())
                qWarning("Allocated.txt not written");
        }
    }
}

// Moves history headers from location "N" to "A" every run, and open headers only on a computer
// whose Data Version is 720 or unset.
void checkLocations(AppContext &ctx)
{
    Store &store = *ctx.store;
    store::Transaction tx(store);
    store.run(S("UPDATE %1 SET %2 = 'A' WHERE %2 = 'N'").arg(store.t(S("Histhead")), store.f(S("Histhead"), S("Location"))));
    // An unset Data Version is read as 720, so a computer without the value also migrates.
    const bool migrate = ctx.registry && ctx.registry->number(setting::kThisComputer, S("Data Version"), 720) == 720;
    if (migrate)
        store.run(S("UPDATE %1 SET %2 = 'A' WHERE %2 = 'N'").arg(store.t(S("Invhead")), store.f(S("Invhead"), S("Location"))));
    tx.commit();
    // The version is raised only after the commit, so a failed update is tried again on the next
    // run, and a migrated computer does not repeat it.
    if (migrate)
        ctx.registry->setValue(setting::kThisComputer, S("Data Version"), 721);
}

// Deletes notes that have no part and sets a null Important to false.
void checkNotes(Store &store)
{
    store::Transaction tx(store);
    store.run(S("DELETE FROM %1 WHERE %2 IS NULL OR %2 = ''").arg(store.t(S("Notes")), store.f(S("Notes"), S("Part ID"))));
    store.run(S("UPDATE %1 SET %2 = ? WHERE %2 IS NULL").arg(store.t(S("Notes")), store.f(S("Notes"), S("Important"))),
              {stored(store, S("Notes"), S("Important"), false)});
    tx.commit();
}

// Sets each order's Part ID to that of the stock record whose Stock # equals the order's Part #,
// the lowest ID when there are several; orders with no match are left as they are.
void checkOrders(Store &store)
{
    store::Transaction tx(store);
    const QString o = store.t(S("Orders")), part = store.f(S("Orders"), S("Part #")), id = store.f(S("Orders"), S("Part ID"));
    const QString sub = S("(SELECT MIN(s.%1) FROM %2 s WHERE s.%3 = %4.%5)")
                            .arg(store.f(S("Stock"), S("Part ID")), store.t(S("Stock")), store.f(S("Stock"), S("Stock #")), o, part);
    // Only rows whose value differs or is null are updated.
    store.run(S("UPDATE %1 SET %2 = %3 WHERE %3 IS NOT NULL AND (%2 IS NULL OR %2 <> %3)").arg(o, id, sub));
    tx.commit();
}

void checkCustomers(Store &store)
{
    store::Transaction tx(store);
    // Clears Ref on customers whose Customer ID is below 4.
    store.run(S("UPDATE %1 SET %2 = NULL WHERE %3 < 4 AND %2 IS NOT NULL")
                  .arg(store.t(S("Customer")), store.f(S("Customer"), S("Ref")), store.f(S("Customer"), S("Customer ID"))));
    tx.commit();
}

} // namespace

// Runs the checks in a fixed order, each committing on its own, so a failure keeps the checks
// already done.
void RunDataChecks(AppContext &ctx, const HousekeepingFolders &folders, const platform::Progress &progress)
{
    Store &store = *ctx.store;
    const QDate today = ctx.clock->today();
    progress(0.10, S("Checking INVOICE Data for errors . . ."));
    checkInvoices(store, today);
    progress(0.20, S("Checking STOCK Data for errors . . ."));
    checkStock(store);
    progress(0.30, S("Checking JOB Data for errors . . ."));
    checkJobs(store);
    progress(0.40, S("Checking VEHICLE data . . ."));
    checkVehicles(store);
    // The allocation recount, locations and notes share the 0.50 status; no new fraction is shown
    // for the last two.
    progress(0.50, S("Reviewing ALLOCATED stock . . ."));
    recountAllocations(ctx, folders.netReport, today);
    checkLocations(ctx);
    checkNotes(store);
    progress(0.60, S("Checking ORDER Data for errors . . ."));
    checkOrders(store);
    progress(0.70, S("Checking CUSTOMER Data for errors . . ."));
    checkCustomers(store);
}

// Fills Stkchk1 with each part's stock in hand and Stkchk2 with the "s1" quantities summed per
// part on documents whose location is not "E", each table emptied first, in one transaction.
void TakeOpenStockSnapshot(Store &store)
{
    store::Transaction tx(store);
    store.empty(S("Stkchk1"));
    store.exec(S("INSERT INTO %1 (%2, %3) SELECT %4, %5 FROM %6")
                   .arg(store.t(S("Stkchk1")), store.f(S("Stkchk1"), S("PartID")), store.f(S("Stkchk1"), S("OpenStock")),
                        store.f(S("Stock"), S("Part ID")), store.f(S("Stock"), S("Stock In Hand")), store.t(S("Stock"))));
    store.empty(S("Stkchk2"));
    // Unlike the allocation recount, "Z" documents are counted here; only "E" is left out.
    store.exec(S("INSERT INTO %1 (%2, %3) SELECT l.%4, SUM(l.%5) FROM %6 l JOIN %7 h ON h.%8 = l.%9 WHERE l.%10 = 's1' "
                 "AND l.%4 IS NOT NULL AND l.%4 <> '' AND (h.%11 IS NULL OR h.%11 <> 'E') GROUP BY l.%4")
                   .arg(store.t(S("Stkchk2")), store.f(S("Stkchk2"), S("PartID")), store.f(S("Stkchk2"), S("OpenStock")),
                        store.f(S("InvLine"), S("Part ID")), store.f(S("InvLine"), S("Quantity")), store.t(S("InvLine")),
                        store.t(S("Invhead")), store.f(S("Invhead"), S("Invoice #")), store.f(S("InvLine"), S("Invoice #")))
                   .arg(store.f(S("InvLine"), S("Type #")), store.f(S("Invhead"), S("Location"))));
    tx.commit();
}

namespace {

/// A larger page cache for the day's work on SQLite (the archive move and the trims touch many
/// index pages of a large store), set back to what it was when the work ends.
class LargerPageCache {
public:
    // On anything other than SQLite nothing is changed and the destructor does nothing.
    explicit LargerPageCache(Store &store) : m_store(store)
    {
        // Any store error leaves m_before invalid, so nothing is set back later.
        if (!store.isSQLite())
            return;
        try {
            QSqlQuery q = store.exec(S("PRAGMA cache_size"));
            if (q.next())
                m_before = q.value(0);
            store.finishRead(q);
            // A negative SQLite cache_size is in kibibytes, so -131072 is 131072 KiB.
            store.exec(S("PRAGMA cache_size=-131072")); // 128 MB
        } catch (const store::StoreError &) {
            m_before = QVariant();
        }
    }
    // The old size is written back only when it was read; an error here is swallowed, since a
    // destructor must not throw.
    ~LargerPageCache()
    {
        if (!m_before.isValid())
            return;
        try {
            m_store.exec(S("PRAGMA cache_size=%1").arg(m_before.toLongLong()));
        } catch (const store::StoreError &) {
            // the connection is gone; nothing to set back
        }
    }

private:
    Store &m_store;
    QVariant m_before;
};

} // namespace

// Runs the day's housekeeping in order: movement rebuild, file cleaning and snapshots, re-index
// reminder, archive and purge, trims and data checks, always ending with the open-stock snapshot.
void RunStartOfDay(AppContext &ctx, const platform::Progress &progress)
{
    Store &store = *ctx.store;
    // A stack object, so the cache size is set back on return and on an exception alike.
    const LargerPageCache cache(store);
    const QDateTime now = ctx.clock->now();
    const QDate today = now.date();
    const AppSettings empty;
    // Without settings an AppSettings built by default is used, so empty folders are skipped and
    // the prefix is empty.
    const AppSettings &settings = ctx.settings ? *ctx.settings : empty;
    const HousekeepingFolders folders{settings.dirs.data, settings.dirs.reports, settings.dirs.netReport,
                                      settings.dirs.oldLogs()};
    auto log = [&](const QString &line) {
        if (ctx.log)
            ctx.log->write(line);
    };
    try {
        // Rebuild only runs into an empty movement table; a count of 0 is not logged.
        if (store.count(S("tracer")) == 0) {
            progress(-1, S("Populating new data file (1) . . ."));
            if (const int n = RebuildMovementsFromHistory(store, today))
                log(S("START OF DAY - %1 stock movements rebuilt from the sales history").arg(n));
        }
        progress(-1, S("Cleaning old files . . ."));
        // The list of deleted files is not used here.
        CleanOldFiles(folders, settings.partPrefix, today);
        // A failure here throws, ending the housekeeping before the archive step.
        WriteOpenInvoiceSnapshot(store, folders.data, settings.company, now, settings.dateFormat);
        CleanNilStockList(folders.netReport, today);

        if (ReIndexDue(store, today) && ctx.prompter)
            ctx.prompter->warn(ReIndexReminderMessage());

        progress(-1, S("Checking History files . . . "));
        // The status updates on multiples of 100 and on the last two counts; below 2 it clears the
        // text.
        const int archived = ArchiveHistory(store, today, [&](int toGo) {
            // The count shown moves by the hundred, so that the status does not slow the work.
            if (toGo % 100 == 0 || toGo < 2)
                progress(-1, toGo < 2 ? QString() : S("      Archiving %1 historic invoices").arg(toGo));
        });
        if (archived > 0)
            log(S("START OF DAY - %1 invoices moved to the archive").arg(archived));
        progress(0.10, S("Checking for Archive records over 7 years"));
        progress(-1, S("Deleting Archive records over 7 years"));
        PurgeArchive(store, today);

        TrimTables(store, today, settings.partPrefix, ctx.sessions, progress);
        RunDataChecks(ctx, folders, progress);
    } catch (...) {
        // The snapshot of stock against the open documents is taken whatever failed.
        try {
            // A snapshot failure is only warned about, so the original exception is the one
            // rethrown.
            TakeOpenStockSnapshot(store);
        } catch (const store::StoreError &e) {
            qWarning("Open-stock snapshot not taken: %s", qPrintable(e.message()));
        }
        throw;
    }
    // After a full run the snapshot is taken here, in place of the one in the handler.
    TakeOpenStockSnapshot(store);
}

} // namespace lumora::housekeeping
