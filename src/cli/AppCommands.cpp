// SPDX-License-Identifier: GPL-3.0-or-later
// Application frame: the activity log, workstation settings, the access password, the running
// count and the start-up checks.
#include "AdminContext.h"

#include "app/Conventions.h"
#include "app/ActivityLog.h"
#include "app/Helpers.h"
#include "app/Password.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "app/Workstations.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "store/Sessions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLocale>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace lumora::cli {

namespace {

using S = QString;

// The program root comes from the registry, with the executable's folder as the other input. The
// data directory is the open store's, so this is only for commands registered with a store.
Directories directoriesOf(AdminContext &c)
{
    const QString root = ResolveProgramRoot(*c.registry, QCoreApplication::applicationDirPath());
    return Directories::form(root, c.store->location().dataDirectory,
                             c.registry->text(setting::kPaths, setting::kStockShare));
}

// The fallback file is the registry's local log path, or LocalLog.txt in the private folder when
// that is empty. Dates follow the company's conventions, which are read from the store and laid
// over the system locale's.
ActivityLog logOf(AdminContext &c, const Directories &dirs)
{
    ActivityLogConfig config;
    config.logFile = QDir(dirs.data).filePath(S("log.txt"));
    QString fallback = c.registry->text(setting::kPaths, setting::kLocalLog);
    config.fallbackFile = fallback.isEmpty() ? QDir(dirs.privateDir).filePath(S("LocalLog.txt")) : fallback;
    config.oldLogsDir = dirs.oldLogs();
    config.computerName = platform::ComputerName();
    config.userName = platform::NetUserName();
    config.dateFormat = CompanyConventions(*c.store, LocaleConventions(QLocale())).dateFormat;
    // The predicate captures the store pointer rather than c, and is called with it later, so the
    // returned log must not outlive c.store. It reports true only when a System record exists and
    // its Log File flag is set.
    store::Store *store = c.store;
    return ActivityLog(config, *c.clock, *c.waiter, [store] {
        const auto system = store->first(S("System"));
        return system && system->logical(S("Log File"));
    });
}

// Takes exactly one verb, so "log" alone or "log view x" is a usage error. It reports the data
// directory's log.txt, never the fallback file.
int cmdLog(AdminContext &c)
{
    const QString what = c.args.value(1);
    if (c.args.size() != 2 || (what != QLatin1String("view") && what != QLatin1String("rotate")))
        return c.out->finish(Usage, S("usage: log view | log rotate"));
    const Directories dirs = directoriesOf(c);
    ActivityLog log = logOf(c, dirs);
    const QString file = log.config().logFile;
    c.out->object.insert(S("file"), file);
    if (what == QLatin1String("view")) {
        QFile f(file);
        if (!f.exists()) {
            c.out->line(S("The activity log is empty (%1 does not exist)").arg(file));
            c.out->object.insert(S("lines"), QJsonArray());
            return c.out->finish(Ok);
        }
        if (!f.open(QIODevice::ReadOnly))
            return c.out->finish(Failed, S("Cannot read ") + file);
        QJsonArray lines;
        // Splitting on '\n' and chopping a trailing '\r' reads both LF and CRLF files. Blank
        // entries are skipped, so the final newline adds no empty line and "a\r\n\r\nb\n" gives
        // ["a", "b"].
        const QList<QByteArray> raw = f.readAll().split('\n');
        for (QByteArray l : raw) {
            if (l.endsWith('\r'))
                l.chop(1);
            if (l.isEmpty())
                continue;
            lines.append(QString::fromUtf8(l));
            c.out->line(QString::fromUtf8(l));
        }
        c.out->object.insert(S("lines"), lines);
        return c.out->finish(Ok);
    }
    // Checked before rotating, because a successful rotate moves the file into the old logs.
    // Afterwards it no longer tells whether there was anything to empty.
    const bool existed = QFile::exists(file);
    if (!log.rotate(*c.prompter))
        return c.out->finish(Failed, LogDeleteErrorMessage());
    c.out->object.insert(S("rotated"), existed);
    c.out->object.insert(S("oldLogs"), dirs.oldLogs());
    c.out->line(existed ? S("The activity log was moved to ") + dirs.oldLogs() : S("There is no activity log to empty"));
    return c.out->finish(Ok);
}

// Reads and writes only the registry and never touches c.store, which matches its registration
// with neither a schema nor a store.
int cmdSettings(AdminContext &c)
{
    const QString what = c.args.value(1);
    if (what == QLatin1String("list") && c.args.size() == 2) {
        QJsonObject all;
        for (const RegistryValue &v : WorkstationValues()) {
            const QString path = v.key + QLatin1Char('/') + v.name;
            const bool present = c.registry->contains(v.key, v.name);
            const QString value = c.registry->text(v.key, v.name);
            // An unset value becomes JSON null, so it stays distinct from a value set to the empty
            // string.
            all.insert(path, present ? QJsonValue(value) : QJsonValue());
            c.out->line(S("%1 = %2").arg(path, present ? value : S("(not set)")));
        }
        c.out->object.insert(S("settings"), all);
        return c.out->finish(Ok);
    }
    // The argument count is part of the verb check: "settings get X/Y" has 3 words and "settings
    // set X/Y V" has 4. Any other count falls through to the usage error.
    const bool get = what == QLatin1String("get") && c.args.size() == 3;
    const bool set = what == QLatin1String("set") && c.args.size() == 4;
    if (!get && !set)
        return c.out->finish(Usage, S("usage: settings list | settings get KEY/NAME | settings set KEY/NAME VALUE"));
    const RegistryValue *v = FindWorkstationValue(c.args.at(2));
    if (!v)
        return c.out->finish(Usage, S("unknown setting \"%1\" (\"settings list\" shows them)").arg(c.args.at(2)));
    // The path is rebuilt from the matched entry's own key and name, so the output shows the
    // table's spelling whatever form args[2] used.
    const QString path = v->key + QLatin1Char('/') + v->name;
    c.out->object.insert(S("key"), path);
    if (get) {
        const bool present = c.registry->contains(v->key, v->name);
        // An unset value prints the entry's default, and "set": false in the JSON tells it apart
        // from a stored value.
        const QString value = present ? c.registry->text(v->key, v->name) : v->defaultValue.toString();
        c.out->object.insert(S("value"), value);
        c.out->object.insert(S("set"), present);
        c.out->line(value);
        return c.out->finish(Ok);
    }
    QString why;
    // The text is validated against the entry's type before anything is written; on refusal, why
    // holds the reason, which becomes the usage error.
    const auto value = ParseWorkstationValue(*v, c.args.at(3), &why);
    if (!value)
        return c.out->finish(Usage, why);
    if (!c.registry->setValue(v->key, v->name, *value))
        return c.out->finish(Failed, S("The settings file cannot be written"));
    c.out->object.insert(S("value"), value->toString());
    c.out->line(S("%1 = %2").arg(path, value->toString()));
    return c.out->finish(Ok);
}

// The new password never comes from the command line. It is the first line of --password-file when
// that option is set, otherwise one line of standard input.
int cmdPassword(AdminContext &c)
{
    if (c.args.size() != 2 || c.args.at(1) != QLatin1String("set"))
        return c.out->finish(Usage, S("usage: password set [--password-file FILE]   (the new password is read from "
                                      "standard input or the file, never from the command line)"));
    QString entry;
    if (c.isSet(S("password-file"))) {
        QFile f(c.option(S("password-file")));
        if (!f.open(QIODevice::ReadOnly))
            return c.out->finish(Failed, S("Cannot read ") + f.fileName());
        entry = QString::fromUtf8(f.readLine());
    } else {
        entry = LineFromStdin();
    }
    // Loops so that a "\r\n" ending, or several line ends, is removed completely. The length limit
    // is checked after this, so line ends never count toward it.
    while (entry.endsWith(QLatin1Char('\n')) || entry.endsWith(QLatin1Char('\r')))
        entry.chop(1);
    if (entry.size() > kPasswordMaxLength)
        return c.out->finish(Usage, password::kMaxLength + S(" (%1 characters)").arg(kPasswordMaxLength));
    AccessPassword pw(*c.store, *c.prompter);
    // An empty entry is stored as well, and that clears the password; passwordSet and the printed
    // line report which of the two happened.
    pw.store(entry);
    const Directories dirs = directoriesOf(c);
    // The log entry records only that the password was set, never its text.
    logOf(c, dirs).writeAlways(S("SECURITY - Password set from lumora-admin"));
    c.out->object.insert(S("passwordSet"), !entry.isEmpty());
    c.out->line(entry.isEmpty() ? S("The access password was cleared") : S("The access password was set"));
    return c.out->finish(Ok);
}

int cmdResetRunning(AdminContext &c)
{
    // The session is identified by this computer, this user, this process id and the current time.
    store::Sessions sessions(*c.store,
                             {platform::ComputerName(), platform::NetUserName(), qint64(::getpid()), c.clock->now()},
                             *c.clock);
    const ResetRunningResult r = ResetRunning(*c.store, sessions);
    c.out->object.insert(S("cleared"), r.cleared);
    c.out->object.insert(S("inUse"), r.inUse);
    c.out->line(S("%1 ended sessions cleared; %2 workstations running").arg(r.cleared).arg(r.inUse));
    return c.out->finish(Ok);
}

// Registered without a store: Startup resolves the data itself from the --data and --store options
// and the registry, as the desktop program would.
int cmdStartupCheck(AdminContext &c)
{
    StartupEnvironment env;
    env.prompter = c.prompter;
    env.clock = c.clock;
    env.waiter = c.waiter;
    env.registry = c.registry;
    env.dataOption = c.option(S("data"));
    env.storeOption = c.option(S("store"));
    env.programRoot = ResolveProgramRoot(*c.registry, QCoreApplication::applicationDirPath());
    env.computerName = platform::ComputerName();
    env.userName = platform::NetUserName();
    env.version = platform::ExecutableVersion();
    const Conventions local = LocaleConventions(QLocale());
    env.localeDateFormat = local.dateFormat;
    env.currencySymbol = local.currencySymbol;
    Startup startup(env);
    QStringList stages;
    auto progress = [&](double, const QString &status) {
        if (!status.isEmpty() && !stages.contains(status))
            stages << status;
    };
    // Each stage runs only while the previous one returned Continue. The form stages, from create
    // through destroy, run only with --full-start, and they run without any window.
    Startup::Result r = startup.beforeSplash();
    if (r == Startup::Result::Continue)
        r = startup.createData(progress);
    const bool full = c.isSet(S("full-start"));
    if (r == Startup::Result::Continue && full) {
        r = startup.formCreate(progress);
        if (r == Startup::Result::Continue) {
            startup.formActivate();
            startup.formClose();
            startup.formDestroy();
        }
    }
    // The prompter's messages are inserted before the End check, so a refused start-up still
    // carries them in the JSON.
    c.out->object.insert(S("messages"), QJsonArray::fromStringList(c.prompter->messages()));
    if (r == Startup::Result::End) {
        QString reason = startup.endReason();
        // CRLF pairs in the reason become spaces, so the refusal is printed as one line on
        // standard error.
        reason.replace(QLatin1String("\r\n"), QLatin1String(" "));
        return c.out->finish(Refused, S("The program would not start: ") + reason);
    }
    const AppSettings &s = startup.settings();
    c.out->object.insert(S("dataDirectory"), s.dirs.data);
    c.out->object.insert(S("reportsDirectory"), s.dirs.reports);
    c.out->object.insert(S("sharedStockDirectory"), s.dirs.sharedStock);
    c.out->object.insert(S("viewingStation"), s.viewingStation);
    c.out->object.insert(S("customers"), s.customerCount);
    c.out->object.insert(S("stock"), s.stockCount);
    if (full) {
        c.out->object.insert(S("caption"), startup.frame().caption);
        c.out->object.insert(S("startOfDayRan"), startup.frame().startOfDayRan);
    }
    c.out->line(S("Start-up checks passed"));
    c.out->line(S("  Data directory:   %1").arg(s.dirs.data));
    c.out->line(S("  Reports:          %1").arg(s.dirs.reports));
    c.out->line(S("  Shared stock:     %1").arg(s.dirs.sharedStock));
    if (full)
        c.out->line(S("  Start-of-day run: %1").arg(startup.frame().startOfDayRan ? S("yes") : S("no (done today)")));
    return c.out->finish(Ok);
}


} // namespace

// The two false values after the run function are needsSchema and needsStore, in Command's member
// order; settings and startup-check therefore run without an opened store.
void registerAppCommands(CommandTable &table)
{
    table.add({S("log"),
               S("  log view | log rotate                show the activity log | empty it into the old logs"),
               cmdLog});
    table.add({S("settings"),
               S("  settings list | get KEY/NAME | set KEY/NAME VALUE   this workstation's settings"),
               cmdSettings, false, false});
    table.add({S("password"),
               S("  password set [--password-file FILE]\n                                     set the access password (read from standard input)"),
               cmdPassword});
    table.add({S("reset-running"),
               S("  reset-running                      clear ended workstations and set the running count"),
               cmdResetRunning});
    table.add({S("startup-check"),
               S("  startup-check [--full-start]       run the program's start-up checks without windows"),
               cmdStartupCheck, false, false});
    // addOption keeps only one copy when another area has already registered an option with the
    // same names.
    table.addOption({S("password-file"), S("Read the new password from the first line of this file."), S("FILE")});
    table.addOption({S("full-start"), S("startup-check: also create and close the main window's state.")});
}

} // namespace lumora::cli
