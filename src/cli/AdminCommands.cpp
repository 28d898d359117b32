// SPDX-License-Identifier: GPL-3.0-or-later
#include "AdminCommands.h"

#include "app/DataLocation.h"
#include "app/ReferenceData.h"
#include "platform/Clock.h"
#include "platform/ConsolePrompter.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "store/Csv.h"
#include "store/Sequence.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTextStream>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace lumora::cli {

namespace {

using store::Store;
using store::StoreError;

const char *kUsage =
    "Commands:\n"
    "  init                               create a store with every table and its reference rows\n"
    "  info                               backend, schema version, rows per table, live sessions\n"
    "  sequence next FIELD [--step N] [--count N]\n"
    "                                     draw the next number(s) of a counter\n"
    "  table export TABLE [--where-field F --equals V] [--output FILE]\n"
    "                                     a table as CSV\n"
    "  table import TABLE FILE.csv        load CSV rows into a table (all or nothing)\n"
    "  lock try TABLE KEY                 take a record lock and release it (exit 3: in use)\n"
    "  lock hold TABLE KEY [--seconds N]  take a record lock and hold it until ended\n";

struct Output {
    bool json = false;
    QJsonObject object;

    void line(const QString &text) const
    {
        if (!json) {
            std::fputs(qPrintable(text), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        }
    }
    int finish(int code, const QString &error = {})
    {
        if (!error.isEmpty()) {
            if (!json)
                std::fprintf(stderr, "lumora-admin: %s\n", qPrintable(error));
            object.insert(QStringLiteral("error"), error);
        }
        if (json) {
            object.insert(QStringLiteral("ok"), code == Ok);
            object.insert(QStringLiteral("exitCode"), code);
            std::fputs(QJsonDocument(object).toJson(QJsonDocument::Indented).constData(), stdout);
            std::fflush(stdout);
        }
        return code;
    }
};

struct Context {
    std::unique_ptr<Store> store;
    std::unique_ptr<platform::Clock> clock;
    std::unique_ptr<platform::ConsolePrompter> prompter;
    platform::SleepingWaiter waiter;
};

store::Sessions::Identity identity(const platform::Clock &clock)
{
    return {platform::ComputerName(), platform::NetUserName(), qint64(::getpid()), clock.now()};
}

int cmdInit(Context &ctx, Output &out)
{
    const lumora::InitializeResult r = lumora::InitializeStore(*ctx.store);
    out.object.insert(QStringLiteral("tablesCreated"), r.tablesCreated);
    out.object.insert(QStringLiteral("rowsAdded"), QJsonArray::fromStringList(r.rowsAdded));
    out.object.insert(QStringLiteral("store"), ctx.store->location().describe());
    if (!r.changed()) {
        out.line(QStringLiteral("The store at %1 already holds every table and reference row; nothing was changed.")
                     .arg(ctx.store->location().describe()));
    } else {
        out.line(QStringLiteral("Store ready at %1: %2 tables created, %3 reference rows added.")
                     .arg(ctx.store->location().describe())
                     .arg(r.tablesCreated)
                     .arg(r.rowsAdded.size()));
    }
    return out.finish(Ok);
}

int cmdInfo(Context &ctx, Output &out)
{
    store::Sessions sessions(*ctx.store, identity(*ctx.clock), *ctx.clock);
    const int live = sessions.liveSessionCount() - 1; // not counting this command
    const bool sqlite = ctx.store->isSQLite();
    out.object.insert(QStringLiteral("backend"), sqlite ? QStringLiteral("sqlite") : QStringLiteral("postgresql"));
    out.object.insert(QStringLiteral("store"), ctx.store->location().describe());
    out.object.insert(QStringLiteral("dataDirectory"), ctx.store->location().dataDirectory);
    out.object.insert(QStringLiteral("schemaVersion"), ctx.store->schemaVersion());
    out.object.insert(QStringLiteral("liveSessions"), live);
    out.line(QStringLiteral("Backend:        %1").arg(sqlite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL")));
    out.line(QStringLiteral("Store:          %1").arg(ctx.store->location().describe()));
    out.line(QStringLiteral("Data directory: %1").arg(ctx.store->location().dataDirectory));
    out.line(QStringLiteral("Schema version: %1").arg(ctx.store->schemaVersion()));
    out.line(QStringLiteral("Live sessions:  %1").arg(live));
    QJsonObject counts;
    const QStringList present = ctx.store->existingTables();
    for (const store::TableDef &t : ctx.store->catalogue().tables()) {
        if (t.temporary || t.internal || !present.contains(t.name))
            continue;
        const qint64 n = ctx.store->count(t.name);
        counts.insert(t.name, n);
        out.line(QStringLiteral("  %1 %2").arg(t.name, -20).arg(n));
    }
    out.object.insert(QStringLiteral("tables"), counts);
    return out.finish(Ok);
}

int cmdSequence(Context &ctx, Output &out, const QStringList &args, const QCommandLineParser &p)
{
    if (args.size() != 3 || args.at(1) != QLatin1String("next"))
        return out.finish(Usage, QStringLiteral("usage: sequence next FIELD [--step N]"));
    bool ok = true;
    const int step = p.isSet(QStringLiteral("step")) ? p.value(QStringLiteral("step")).toInt(&ok) : 1;
    if (!ok || step < 1)
        return out.finish(Usage, QStringLiteral("--step must be a whole number of 1 or more"));
    const int count = p.isSet(QStringLiteral("count")) ? p.value(QStringLiteral("count")).toInt(&ok) : 1;
    if (!ok || count < 1)
        return out.finish(Usage, QStringLiteral("--count must be a whole number of 1 or more"));
    out.object.insert(QStringLiteral("field"), ctx.store->field(QStringLiteral("Sequence"), args.at(2)).name);
    QJsonArray numbers;
    for (int i = 0; i < count; ++i) {
        // Each number is drawn on its own, as a workstation would draw it.
        const int n = store::NextSequenceNumber(*ctx.store, *ctx.prompter, ctx.waiter, args.at(2), step);
        if (n < 0) {
            out.object.insert(QStringLiteral("numbers"), numbers);
            return out.finish(Refused, store::SequenceBusyMessage().replace(QLatin1String("\r\n"), QLatin1String(" ")));
        }
        numbers.append(n);
        out.line(QString::number(n));
    }
    if (count == 1)
        out.object.insert(QStringLiteral("number"), numbers.first());
    else
        out.object.insert(QStringLiteral("numbers"), numbers);
    return out.finish(Ok);
}

int cmdTable(Context &ctx, Output &out, const QStringList &args, const QCommandLineParser &p)
{
    if (args.size() >= 3 && args.at(1) == QLatin1String("export")) {
        const QString table = ctx.store->table(args.at(2)).name;
        store::Where where;
        if (p.isSet(QStringLiteral("where-field")) != p.isSet(QStringLiteral("equals")))
            return out.finish(Usage, QStringLiteral("--where-field and --equals go together"));
        if (p.isSet(QStringLiteral("where-field"))) {
            const store::FieldDef &f = ctx.store->field(table, p.value(QStringLiteral("where-field")));
            QString why;
            const QVariant v = store::ImportValue(f, p.value(QStringLiteral("equals")), &why);
            if (!why.isEmpty())
                return out.finish(Usage, QStringLiteral("--equals: ") + why);
            where.push_back({f.name, v.isValid() ? QStringLiteral("=") : QStringLiteral("IS NULL"), v});
        }
        QFile file;
        if (p.isSet(QStringLiteral("output"))) {
            file.setFileName(p.value(QStringLiteral("output")));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return out.finish(Failed, QStringLiteral("Cannot write ") + file.fileName());
        } else if (!file.open(stdout, QIODevice::WriteOnly)) {
            return out.finish(Failed, QStringLiteral("Cannot write to standard output"));
        }
        const int n = store::ExportTableCsv(*ctx.store, table, where, file);
        file.close();
        if (p.isSet(QStringLiteral("output"))) {
            out.object.insert(QStringLiteral("rows"), n);
            out.object.insert(QStringLiteral("file"), file.fileName());
            out.line(QStringLiteral("%1 rows of %2 written to %3").arg(n).arg(table, file.fileName()));
            return out.finish(Ok);
        }
        return Ok;
    }
    if (args.size() == 4 && args.at(1) == QLatin1String("import")) {
        const QString table = ctx.store->table(args.at(2)).name;
        QFile file(args.at(3));
        if (!file.open(QIODevice::ReadOnly))
            return out.finish(Failed, QStringLiteral("Cannot read ") + args.at(3));
        const store::ImportResult r = store::ImportTableCsv(*ctx.store, table, file.readAll());
        if (!r.errors.isEmpty()) {
            out.object.insert(QStringLiteral("errors"), QJsonArray::fromStringList(r.errors));
            for (const QString &e : r.errors)
                std::fprintf(stderr, "%s: %s\n", qPrintable(args.at(3)), qPrintable(e));
            return out.finish(Failed, QStringLiteral("Nothing was imported into %1 (%2 problems)")
                                          .arg(table).arg(r.errors.size()));
        }
        out.object.insert(QStringLiteral("rows"), r.rows);
        out.line(QStringLiteral("%1 rows imported into %2").arg(r.rows).arg(table));
        return out.finish(Ok);
    }
    return out.finish(Usage, QStringLiteral("usage: table export TABLE … | table import TABLE FILE.csv"));
}

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

int cmdLock(Context &ctx, Output &out, const QStringList &args, const QCommandLineParser &p)
{
    if (args.size() != 4 || (args.at(1) != QLatin1String("try") && args.at(1) != QLatin1String("hold")))
        return out.finish(Usage, QStringLiteral("usage: lock try|hold TABLE KEY"));
    const QString table = ctx.store->table(args.at(2)).name;
    const QString key = args.at(3);
    store::Sessions sessions(*ctx.store, identity(*ctx.clock), *ctx.clock);
    out.object.insert(QStringLiteral("table"), table);
    out.object.insert(QStringLiteral("key"), key);
    if (!sessions.tryLock(table, key)) {
        out.object.insert(QStringLiteral("locked"), false);
        out.line(QStringLiteral("in use"));
        return out.finish(Refused, QStringLiteral("%1 %2 is in use elsewhere").arg(table, key));
    }
    out.object.insert(QStringLiteral("locked"), true);
    if (args.at(1) == QLatin1String("try")) {
        sessions.unlock(table, key);
        out.line(QStringLiteral("free"));
        return out.finish(Ok);
    }
    out.line(QStringLiteral("held"));
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    const int seconds = p.isSet(QStringLiteral("seconds")) ? p.value(QStringLiteral("seconds")).toInt() : -1;
    for (int waited = 0; !g_stop && (seconds < 0 || waited < seconds * 10); ++waited)
        QThread::msleep(100);
    sessions.unlock(table, key);
    return out.finish(Ok);
}

} // namespace

int run(const QStringList &arguments)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Administration of a Lumora data store.\n\n") + QLatin1String(kUsage));
    p.addHelpOption();
    p.addVersionOption();
    p.addOptions({
        {QStringLiteral("data"), QStringLiteral("Data directory (SQLite store) for this run."), QStringLiteral("DIR")},
        {QStringLiteral("store"), QStringLiteral("Store address, e.g. postgresql://user@host/db."), QStringLiteral("URL")},
        {QStringLiteral("today"), QStringLiteral("Take this date as today."), QStringLiteral("YYYY-MM-DD")},
        {QStringLiteral("yes"), QStringLiteral("Answer Yes to every question.")},
        {QStringLiteral("no"), QStringLiteral("Answer No to every question.")},
        {QStringLiteral("json"), QStringLiteral("Print the result as JSON.")},
        {QStringLiteral("step"), QStringLiteral("Step of a counter."), QStringLiteral("N")},
        {QStringLiteral("count"), QStringLiteral("How many numbers to draw."), QStringLiteral("N")},
        {QStringLiteral("where-field"), QStringLiteral("Export only rows whose field…"), QStringLiteral("F")},
        {QStringLiteral("equals"), QStringLiteral("…equals this value."), QStringLiteral("V")},
        {QStringLiteral("output"), QStringLiteral("Write to this file."), QStringLiteral("FILE")},
        {QStringLiteral("seconds"), QStringLiteral("How long to hold a lock."), QStringLiteral("N")},
    });
    Output out;
    if (!p.parse(arguments)) {
        out.json = arguments.contains(QStringLiteral("--json"));
        return out.finish(Usage, p.errorText());
    }
    if (p.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(p.helpText()), stdout);
        return Ok;
    }
    if (p.isSet(QStringLiteral("version"))) {
        std::printf("lumora-admin %s\n", LUMORA_VERSION);
        return Ok;
    }
    out.json = p.isSet(QStringLiteral("json"));
    const QStringList args = p.positionalArguments();
    if (args.isEmpty())
        return out.finish(Usage, QStringLiteral("no command given\n") + QLatin1String(kUsage));
    if (p.isSet(QStringLiteral("yes")) && p.isSet(QStringLiteral("no")))
        return out.finish(Usage, QStringLiteral("--yes and --no cannot be given together"));
    const QString command = args.first();
    out.object.insert(QStringLiteral("command"), command);

    Context ctx;
    QDateTime now = QDateTime::currentDateTime();
    if (p.isSet(QStringLiteral("today"))) {
        const QDate d = QDate::fromString(p.value(QStringLiteral("today")), QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            return out.finish(Usage, QStringLiteral("--today must be a date written YYYY-MM-DD"));
        now = QDateTime(d, now.time());
    }
    ctx.clock = std::make_unique<platform::FixedClock>(now);
    ctx.prompter = std::make_unique<platform::ConsolePrompter>(
        p.isSet(QStringLiteral("yes")) ? platform::ConsolePrompter::Policy::Yes
        : p.isSet(QStringLiteral("no")) ? platform::ConsolePrompter::Policy::No
                                        : platform::ConsolePrompter::Policy::Refuse);

    static const QStringList known = {QStringLiteral("init"), QStringLiteral("info"), QStringLiteral("sequence"),
                                      QStringLiteral("table"), QStringLiteral("lock")};
    if (!known.contains(command))
        return out.finish(Usage, QStringLiteral("unknown command \"%1\"\n").arg(command) + QLatin1String(kUsage));

    QString error;
    platform::QSettingsRegistry registry;
    const QString alias = registry.value(QStringLiteral("Aliases"), QStringLiteral("Lumora4db"), QString()).toString();
    const auto location = ResolveStoreLocation(p.value(QStringLiteral("data")), p.value(QStringLiteral("store")),
                                               alias, &error);
    if (!location)
        return out.finish(Usage, error);
    try {
        ctx.store = Store::open(*location);
        if (command != QLatin1String("init") && !ctx.store->hasSchema())
            return out.finish(Failed, QStringLiteral("%1 holds no Lumora tables yet; run \"lumora-admin init\" first")
                                          .arg(location->describe()));
        if (command == QLatin1String("init"))
            return cmdInit(ctx, out);
        if (command == QLatin1String("info"))
            return cmdInfo(ctx, out);
        if (command == QLatin1String("sequence"))
            return cmdSequence(ctx, out, args, p);
        if (command == QLatin1String("table"))
            return cmdTable(ctx, out, args, p);
        return cmdLock(ctx, out, args, p);
    } catch (const StoreError &e) {
        return out.finish(e.kind() == StoreError::Kind::BadName ? Usage : Failed, e.message());
    } catch (const platform::UnansweredQuestion &q) {
        return out.finish(Refused, QStringLiteral("A question needs an answer (use --yes or --no): ") + q.text);
    }
}

} // namespace lumora::cli
