// SPDX-License-Identifier: GPL-3.0-or-later
// The day's housekeeping and the upgrade of an older store, for a server or a login script.
#include "AdminContext.h"

#include "app/Conventions.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "databank/Databank.h"
#include "housekeeping/StartOfDay.h"
#include "platform/SystemInfo.h"
#include "store/SchemaUpgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLocale>

namespace lumora::cli {

namespace {

using S = QString;

// Takes no positional arguments. The order matters: the busy check comes first, then --force
// removes today's marker, and only then do the startup phases run.
int cmdStartOfDay(AdminContext &c)
{
    if (c.args.size() != 1)
        return c.out->finish(Usage, S("usage: start-of-day [--today YYYY-MM-DD] [--force]"));
    const QString dataDir = c.store->location().dataDirectory;
    const QDate today = c.clock->today();
    // The desktop takes the same busy file and marker, so the two never do the day's work twice.
    if (!BusyFile::find(dataDir).isEmpty())
        return c.out->finish(Refused, S("The start-of-day work is running on another workstation (%1 holds "
                                        "\"busy.txt\"); nothing was done")
                                          .arg(dataDir));
    // Deleting today's marker makes the startup treat the day as not yet done. If the marker
    // exists but cannot be deleted, the command fails before any startup work runs.
    if (c.isSet(S("force"))) {
        const QString marker = platform::FindFile(dataDir, StartOfDayMarkerName(today));
        if (!marker.isEmpty() && !QFile::remove(marker))
            return c.out->finish(Failed, S("Cannot delete the day's marker %1").arg(marker));
    }

    StartupEnvironment env;
    env.prompter = c.prompter;
    env.clock = c.clock;
    env.waiter = c.waiter;
    env.registry = c.registry;
    // --data and --store are forwarded unchanged, so the startup opens the same data the admin
    // command was given.
    env.dataOption = c.option(S("data"));
    env.storeOption = c.option(S("store"));
    env.programRoot = ResolveProgramRoot(*c.registry, QCoreApplication::applicationDirPath());
    env.singleInstance = false; // a server's job runs beside the workstations
    env.computerName = platform::ComputerName();
    env.userName = platform::NetUserName();
    env.version = platform::ExecutableVersion();
    const Conventions local = LocaleConventions(QLocale());
    env.localeDateFormat = local.dateFormat;
    env.currencySymbol = local.currencySymbol;
    StartupHooks hooks;
    hooks.startOfDay = [](AppContext &ctx, const platform::Progress &progress) {
        housekeeping::RunStartOfDay(ctx, progress);
    };
    // The dead-stock list is only prepared when the context has a store, settings and a clock.
    // Otherwise the hook does nothing.
    hooks.deadStockList = [](AppContext &ctx) {
        if (ctx.store && ctx.settings && ctx.clock)
            databank::PrepareDeadStockList(*ctx.store, ctx.settings->dirs.netReport, ctx.clock->today());
    };
    QJsonArray statuses;
    QString last;
    // The progress fraction is ignored. Empty statuses and repeats of the previous one are
    // dropped, so "Checking", "Checking", "Done" prints two lines and records two statuses.
    auto progress = [&](double, const QString &status) {
        if (status.isEmpty() || status == last)
            return;
        last = status;
        statuses.append(status.trimmed());
        c.out->line(status.trimmed());
    };
    Startup startup(env, hooks);
    // Each phase runs only while the one before returned Continue. formDestroy is called in every
    // case, including when an earlier phase stopped the run.
    Startup::Result r = startup.beforeSplash();
    if (r == Startup::Result::Continue)
        r = startup.createData(progress);
    if (r == Startup::Result::Continue)
        r = startup.formCreate(progress);
    startup.formDestroy();
    c.out->object.insert(S("statuses"), statuses);
    c.out->object.insert(S("messages"), QJsonArray::fromStringList(c.prompter->messages()));
    // End means the startup stopped on purpose. Its reason is put on one line and the command is
    // reported as Refused.
    if (r == Startup::Result::End) {
        QString reason = startup.endReason();
        reason.replace(QLatin1String("\r\n"), QLatin1String(" "));
        return c.out->finish(Refused, S("The start-of-day work did not run: ") + reason);
    }
    const bool ran = startup.frame().startOfDayRan;
    c.out->object.insert(S("ran"), ran);
    // The open-invoice snapshot's file name is derived from the data folder and today. It is
    // reported whether or not the work ran this time.
    const QString snapshot = housekeeping::OpenInvoiceSnapshotFile(startup.settings().dirs.data, today);
    c.out->object.insert(S("snapshot"), snapshot);
    // ran is false when the day's work had already been done, which is reported as Ok rather than
    // as an error.
    if (!ran) {
        c.out->line(S("The start-of-day work was already done on %1 (use --force to run it again)")
                        .arg(today.toString(Qt::ISODate)));
        return c.out->finish(Ok);
    }
    c.out->line(S("Start-of-day work done for %1; open invoice snapshot: %2").arg(today.toString(Qt::ISODate), snapshot));
    return c.out->finish(Ok);
}

int cmdUpgrade(AdminContext &c)
{
    if (c.args.size() != 1)
        return c.out->finish(Usage, S("usage: upgrade [--check]"));
    // A store without the program's tables is refused here, before UpgradeSchema is called.
    if (!c.store->hasSchema())
        return c.out->finish(Failed, S("%1 holds no Lumora tables yet; run \"lumora-admin init\" first")
                                         .arg(c.store->location().describe()));
    store::UpgradeOptions options;
    // With --check, UpgradeSchema reports the versions and the changes it would make without
    // applying them.
    options.checkOnly = c.isSet(S("check"));
    options.waiting = [&c](const QString &text) { c.out->line(text); };
    // Status text gets a trailing " . . ." so it reads as work in progress. Waiting text is
    // printed as given.
    options.status = [&c](const QString &text) { c.out->line(text + S(" . . .")); };
    const store::UpgradeReport report = store::UpgradeSchema(*c.store, options);
    c.out->object.insert(S("dataVersion"), report.fromVersion);
    c.out->object.insert(S("programVersion"), report.toVersion);
    c.out->object.insert(S("waited"), report.waited);
    c.out->object.insert(S("changes"), QJsonArray::fromStringList(report.changes));
    // NewerStore is a refusal, with its message put on one line. NoSchema fails, UpToDate finishes
    // Ok at once, and only Upgraded goes on to list the changes.
    switch (report.status) {
    case store::UpgradeReport::Status::NewerStore:
        return c.out->finish(Refused, QString(report.message).replace(S("\r\n"), S(" ")));
    case store::UpgradeReport::Status::NoSchema:
        return c.out->finish(Failed, S("The store holds no Lumora tables"));
    case store::UpgradeReport::Status::UpToDate:
        c.out->object.insert(S("upToDate"), true);
        c.out->line(S("The data is up to date (version %1)").arg(report.toVersion));
        return c.out->finish(Ok);
    case store::UpgradeReport::Status::Upgraded:
        break;
    }
    c.out->object.insert(S("upToDate"), false);
    for (const QString &change : report.changes)
        c.out->line(S("  ") + change);
    // The same change list is described as a plan under --check and as done otherwise.
    c.out->line(options.checkOnly ? S("The data is at version %1; upgrading to version %2 would make the changes above")
                                        .arg(report.fromVersion)
                                        .arg(report.toVersion)
                                  : S("The data was brought from version %1 to version %2")
                                        .arg(report.fromVersion)
                                        .arg(report.toVersion));
    return c.out->finish(Ok);
}

} // namespace

void registerHousekeepingCommands(CommandTable &table)
{
    table.add({S("start-of-day"),
               S("  start-of-day [--force]             the day's checks and housekeeping (once a day, as the first\n"
                 "                                     workstation does; --force runs it again today)"),
               cmdStartOfDay});
    table.add({S("upgrade"),
               S("  upgrade [--check]                  bring an older store up to this version (--check: report only)"),
               cmdUpgrade, false});
    table.addOption({S("force"), S("start-of-day: run even when the day's work was done.")});
    table.addOption({S("check"), S("upgrade: report the version and what would change, change nothing.")});
}

} // namespace lumora::cli
