// SPDX-License-Identifier: GPL-3.0-or-later
// Commands on the store itself: init, info, sequence, table, lock.
#include "AdminContext.h"

#include "app/ReferenceData.h"
#include "platform/SystemInfo.h"
#include "store/Csv.h"
#include "store/Sequence.h"
#include "store/RecordLock.h"
#include "store/Sessions.h"

#include <QFile>
#include <QJsonArray>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace lumora::cli {

namespace {

using store::Store;

store::Sessions::Identity identity(const platform::Clock &clock)
{
    return {platform::ComputerName(), platform::NetUserName(), qint64(::getpid()), clock.now()};
}

int cmdInit(AdminContext &c)
{
    const lumora::InitializeResult r = lumora::InitializeStore(*c.store);
    c.out->object.insert(QStringLiteral("tablesCreated"), r.tablesCreated);
    c.out->object.insert(QStringLiteral("rowsAdded"), QJsonArray::fromStringList(r.rowsAdded));
    c.out->object.insert(QStringLiteral("store"), c.store->location().describe());
    if (!r.changed()) {
        c.out->line(QStringLiteral("The store at %1 already holds every table and reference row; nothing was changed.")
                     .arg(c.store->location().describe()));
    } else {
        c.out->line(QStringLiteral("Store ready at %1: %2 tables created, %3 reference rows added.")
                     .arg(c.store->location().describe())
                     .arg(r.tablesCreated)
                     .arg(r.rowsAdded.size()));
    }
    return c.out->finish(Ok);
}

int cmdInfo(AdminContext &c)
{
    store::Sessions sessions(*c.store, identity(*c.clock), *c.clock);
    const int live = sessions.liveSessionCount() - 1; // not counting this command
    const bool sqlite = c.store->isSQLite();
    c.out->object.insert(QStringLiteral("backend"), sqlite ? QStringLiteral("sqlite") : QStringLiteral("postgresql"));
    c.out->object.insert(QStringLiteral("store"), c.store->location().describe());
    c.out->object.insert(QStringLiteral("dataDirectory"), c.store->location().dataDirectory);
    c.out->object.insert(QStringLiteral("schemaVersion"), c.store->schemaVersion());
    c.out->object.insert(QStringLiteral("liveSessions"), live);
    c.out->line(QStringLiteral("Backend:        %1").arg(sqlite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL")));
    c.out->line(QStringLiteral("Store:          %1").arg(c.store->location().describe()));
    c.out->line(QStringLiteral("Data directory: %1").arg(c.store->location().dataDirectory));
    c.out->line(QStringLiteral("Schema version: %1").arg(c.store->schemaVersion()));
    c.out->line(QStringLiteral("Live sessions:  %1").arg(live));
    QJsonObject counts;
    const QStringList present = c.store->existingTables();
    for (const store::TableDef &t : c.store->catalogue().tables()) {
        if (t.temporary || t.internal || !present.contains(t.name))
            continue;
        const qint64 n = c.store->count(t.name);
        counts.insert(t.name, n);
        c.out->line(QStringLiteral("  %1 %2").arg(t.name, -20).arg(n));
    }
    c.out->object.insert(QStringLiteral("tables"), counts);
    return c.out->finish(Ok);
}

int cmdSequence(AdminContext &c)
{
    if (c.args.size() != 3 || c.args.at(1) != QLatin1String("next"))
        return c.out->finish(Usage, QStringLiteral("usage: sequence next FIELD [--step N]"));
    bool ok = true;
    const int step = c.isSet(QStringLiteral("step")) ? c.option(QStringLiteral("step")).toInt(&ok) : 1;
    if (!ok || step < 1)
        return c.out->finish(Usage, QStringLiteral("--step must be a whole number of 1 or more"));
    const int count = c.isSet(QStringLiteral("count")) ? c.option(QStringLiteral("count")).toInt(&ok) : 1;
    if (!ok || count < 1)
        return c.out->finish(Usage, QStringLiteral("--count must be a whole number of 1 or more"));
    c.out->object.insert(QStringLiteral("field"), c.store->field(QStringLiteral("Sequence"), c.args.at(2)).name);
    QJsonArray numbers;
    for (int i = 0; i < count; ++i) {
        // Each number is drawn on its own, as a workstation would draw it.
        const int n = store::NextSequenceNumber(*c.store, *c.prompter, *c.waiter, c.args.at(2), step);
        if (n < 0) {
            c.out->object.insert(QStringLiteral("numbers"), numbers);
            return c.out->finish(Refused, store::SequenceBusyMessage().replace(QLatin1String("\r\n"), QLatin1String(" ")));
        }
        numbers.append(n);
        c.out->line(QString::number(n));
    }
    if (count == 1)
        c.out->object.insert(QStringLiteral("number"), numbers.first());
    else
        c.out->object.insert(QStringLiteral("numbers"), numbers);
    return c.out->finish(Ok);
}

int cmdTable(AdminContext &c)
{
    if (c.args.size() >= 3 && c.args.at(1) == QLatin1String("export")) {
        const QString table = c.store->table(c.args.at(2)).name;
        store::Where where;
        if (c.isSet(QStringLiteral("where-field")) != c.isSet(QStringLiteral("equals")))
            return c.out->finish(Usage, QStringLiteral("--where-field and --equals go together"));
        if (c.isSet(QStringLiteral("where-field"))) {
            const store::FieldDef &f = c.store->field(table, c.option(QStringLiteral("where-field")));
            QString why;
            const QVariant v = store::ImportValue(f, c.option(QStringLiteral("equals")), &why);
            if (!why.isEmpty())
                return c.out->finish(Usage, QStringLiteral("--equals: ") + why);
            where.push_back({f.name, v.isValid() ? QStringLiteral("=") : QStringLiteral("IS NULL"), v});
        }
        QFile file;
        if (c.isSet(QStringLiteral("output"))) {
            file.setFileName(c.option(QStringLiteral("output")));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return c.out->finish(Failed, QStringLiteral("Cannot write ") + file.fileName());
        } else if (!file.open(stdout, QIODevice::WriteOnly)) {
            return c.out->finish(Failed, QStringLiteral("Cannot write to standard output"));
        }
        const int n = store::ExportTableCsv(*c.store, table, where, file);
        file.close();
        if (c.isSet(QStringLiteral("output"))) {
            c.out->object.insert(QStringLiteral("rows"), n);
            c.out->object.insert(QStringLiteral("file"), file.fileName());
            c.out->line(QStringLiteral("%1 rows of %2 written to %3").arg(n).arg(table, file.fileName()));
            return c.out->finish(Ok);
        }
        return Ok;
    }
    if (c.args.size() == 4 && c.args.at(1) == QLatin1String("import")) {
        const QString table = c.store->table(c.args.at(2)).name;
        QFile file(c.args.at(3));
        if (!file.open(QIODevice::ReadOnly))
            return c.out->finish(Failed, QStringLiteral("Cannot read ") + c.args.at(3));
        const store::ImportResult r = store::ImportTableCsv(*c.store, table, file.readAll());
        if (!r.errors.isEmpty()) {
            c.out->object.insert(QStringLiteral("errors"), QJsonArray::fromStringList(r.errors));
            for (const QString &e : r.errors)
                std::fprintf(stderr, "%s: %s\n", qPrintable(c.args.at(3)), qPrintable(e));
            return c.out->finish(Failed, QStringLiteral("Nothing was imported into %1 (%2 problems)")
                                          .arg(table).arg(r.errors.size()));
        }
        c.out->object.insert(QStringLiteral("rows"), r.rows);
        c.out->line(QStringLiteral("%1 rows imported into %2").arg(r.rows).arg(table));
        return c.out->finish(Ok);
    }
    return c.out->finish(Usage, QStringLiteral("usage: table export TABLE … | table import TABLE FILE.csv"));
}

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

int cmdLock(AdminContext &c)
{
    if (c.args.size() != 4 || (c.args.at(1) != QLatin1String("try") && c.args.at(1) != QLatin1String("hold")))
        return c.out->finish(Usage, QStringLiteral("usage: lock try|hold TABLE KEY"));
    const QString table = c.store->table(c.args.at(2)).name;
    const QString key = c.args.at(3);
    store::Sessions sessions(*c.store, identity(*c.clock), *c.clock);
    c.out->object.insert(QStringLiteral("table"), table);
    c.out->object.insert(QStringLiteral("key"), key);
    store::RecordLock lock(&sessions, table, key);
    if (!lock) {
        c.out->object.insert(QStringLiteral("locked"), false);
        c.out->line(QStringLiteral("in use"));
        return c.out->finish(Refused, QStringLiteral("%1 %2 is in use elsewhere").arg(table, key));
    }
    c.out->object.insert(QStringLiteral("locked"), true);
    if (c.args.at(1) == QLatin1String("try")) {
        lock.release();
        c.out->line(QStringLiteral("free"));
        return c.out->finish(Ok);
    }
    c.out->line(QStringLiteral("held"));
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    const int seconds = c.isSet(QStringLiteral("seconds")) ? c.option(QStringLiteral("seconds")).toInt() : -1;
    for (int waited = 0; !g_stop && (seconds < 0 || waited < seconds * 10); ++waited)
        QThread::msleep(100);
    lock.release();
    return c.out->finish(Ok);
}

} // namespace

void registerStoreCommands(CommandTable &table)
{
    table.add({QStringLiteral("init"),
               QStringLiteral("  init                               create a store with every table and its reference rows"),
               cmdInit, false});
    table.add({QStringLiteral("info"),
               QStringLiteral("  info                               backend, schema version, rows per table, live sessions"),
               cmdInfo});
    table.add({QStringLiteral("sequence"),
               QStringLiteral("  sequence next FIELD [--step N] [--count N]\n"
                              "                                     draw the next number(s) of a counter"),
               cmdSequence});
    table.add({QStringLiteral("table"),
               QStringLiteral("  table export TABLE [--where-field F --equals V] [--output FILE]\n"
                              "                                     a table as CSV\n"
                              "  table import TABLE FILE.csv        load CSV rows into a table (all or nothing)"),
               cmdTable});
    table.add({QStringLiteral("lock"),
               QStringLiteral("  lock try TABLE KEY                 take a record lock and release it (exit 3: in use)\n"
                              "  lock hold TABLE KEY [--seconds N]  take a record lock and hold it until ended"),
               cmdLock});
    table.addOption({QStringLiteral("step"), QStringLiteral("Step of a counter."), QStringLiteral("N")});
    table.addOption({QStringLiteral("count"), QStringLiteral("How many numbers to draw."), QStringLiteral("N")});
    table.addOption({QStringLiteral("where-field"), QStringLiteral("Export only rows whose field…"), QStringLiteral("F")});
    table.addOption({QStringLiteral("equals"), QStringLiteral("…equals this value."), QStringLiteral("V")});
    table.addOption({QStringLiteral("output"), QStringLiteral("Write to this file."), QStringLiteral("FILE")});
    table.addOption({QStringLiteral("seconds"), QStringLiteral("How long to hold a lock."), QStringLiteral("N")});
}

} // namespace lumora::cli
