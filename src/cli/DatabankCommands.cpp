// SPDX-License-Identifier: GPL-3.0-or-later
// The communications computer without a desktop: the scheduled databank sessions as a service,
// one session now, the state of the schedule, and the databank's installation values.
#include "AdminContext.h"

#include "app/ActivityLog.h"
#include "app/Conventions.h"
#include "app/Settings.h"
#include "platform/CardVault.h"
#include "databank/Comms.h"
#include "databank/Databank.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "purchasing/OrderManager.h"
#include "store/Sessions.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLocale>
#include <QTextStream>
#include <QThread>

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace lumora::cli {

namespace {

using S = QString;

// Set to 1 by onSignal and polled by the loop in cmdRun. The volatile sig_atomic_t type lets the
// handler's write be seen by the loop. cmdRun resets it to 0 before it installs the handlers, so a
// stop left over from an earlier run does not end a new one at once.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int)
{
    g_stop = 1;
}

/// A clock that runs faster than the real one (trials of the schedule).
class RunningClock final : public platform::Clock {
public:
    // The timer starts at construction, so the clock reads exactly start at that moment. now()
    // adds the real elapsed milliseconds times speed: at speed 60, two real seconds (2000 ms)
    // become 120000 ms, two minutes past start.
    RunningClock(QDateTime start, double speed) : m_start(std::move(start)), m_speed(speed) { m_timer.start(); }
    QDateTime now() const override { return m_start.addMSecs(qint64(double(m_timer.elapsed()) * m_speed)); }

private:
    QDateTime m_start;
    double m_speed;
    QElapsedTimer m_timer;
};

// Builds the run's folders from three parts: the program root resolved from the registry and the
// executable's folder, the store's data directory, and the stock share path kept in the registry.
Directories directoriesOf(AdminContext &c)
{
    const QString root = ResolveProgramRoot(*c.registry, QCoreApplication::applicationDirPath());
    return Directories::form(root, c.store->location().dataDirectory,
                             c.registry->text(setting::kPaths, setting::kStockShare));
}

// The main log goes into the data folder. The fallback file is the registry's local-log path, or
// LocalLog.txt in the private folder when that path is empty. The callback returns true only when
// a System record exists and its Log File field is set. It captures the store pointer, so the
// store must outlive the returned log.
std::unique_ptr<ActivityLog> logOf(AdminContext &c, const Directories &dirs, const platform::Clock &clock)
{
    ActivityLogConfig config;
    config.logFile = QDir(dirs.data).filePath(S("log.txt"));
    const QString fallback = c.registry->text(setting::kPaths, setting::kLocalLog);
    config.fallbackFile = fallback.isEmpty() ? QDir(dirs.privateDir).filePath(S("LocalLog.txt")) : fallback;
    config.oldLogsDir = dirs.oldLogs();
    config.computerName = platform::ComputerName();
    config.userName = platform::NetUserName();
    config.dateFormat = CompanyConventions(*c.store, LocaleConventions(QLocale())).dateFormat;
    store::Store *store = c.store;
    return std::make_unique<ActivityLog>(config, clock, *c.waiter, [store] {
        const auto system = store->first(S("System"));
        return system && system->logical(S("Log File"));
    });
}

// cmdRun writes this file and cmdStatus reads it. Both build the path here, so they always agree
// on it.
QString statusFile(const Directories &dirs)
{
    return QDir(dirs.netReport).filePath(S("DatabankStatus.json"));
}

// The error key is written only when an error text exists, so readers must treat a missing key as
// no error.
QJsonObject sessionJson(const databank::SessionResult &r)
{
    QJsonObject o;
    o.insert(S("finished"), r.finished.toString(Qt::ISODate));
    o.insert(S("kind"), databank::RunKindCode(r.kind));
    o.insert(S("result"), databank::SessionEndText(r.end));
    o.insert(S("orderFile"), r.orderFile);
    o.insert(S("linesSent"), r.linesSent);
    if (!r.error.isEmpty())
        o.insert(S("error"), r.error);
    return o;
}

QString sessionLine(const databank::SessionResult &r)
{
    QString line = r.finished.toString(S("yyyy-MM-dd HH:mm:ss")) + S(" session ") + databank::RunKindCode(r.kind)
                   + S(": ") + databank::SessionEndText(r.end);
    if (!r.orderFile.isEmpty() && r.end != databank::SessionEnd::NotNeeded)
        line += S(" ") + r.orderFile;
    if (r.linesSent > 0)
        line += S(" (%1 lines)").arg(r.linesSent);
    if (!r.error.isEmpty())
        line += S(" - ") + r.error;
    return line;
}

/// Everything one session needs, for this data location.
struct Setup {
    Directories dirs;
    std::unique_ptr<ActivityLog> log;
    std::unique_ptr<platform::CardVault> vault;
    std::unique_ptr<store::Sessions> sessions;
};

// The folders are filled first because logOf needs them. The Sessions identity takes its start
// time from clock.now(), which under a RunningClock is the --start time.
Setup setUp(AdminContext &c, const platform::Clock &clock)
{
    Setup s;
    s.dirs = directoriesOf(c);
    s.log = logOf(c, s.dirs, clock);
    s.vault = std::make_unique<platform::CardVault>(*c.registry);
    s.sessions = std::make_unique<store::Sessions>(
        *c.store, store::Sessions::Identity{platform::ComputerName(), platform::NetUserName(), qint64(::getpid()), clock.now()},
        clock);
    return s;
}

// Each logged line goes both to the activity log and to the command's output; the bool argument is
// ignored. The dial-up command is derived from the settings just read, so the settings must be
// read first.
databank::DatabankContext contextOf(AdminContext &c, Setup &s, const platform::Clock &clock)
{
    databank::DatabankContext ctx{*c.store, clock, *c.waiter, *c.prompter};
    ctx.registry = c.registry;
    ctx.reportsDirectory = s.dirs.reports;
    ctx.netReportDirectory = s.dirs.netReport;
    ctx.settings = databank::ReadDatabankSettings(*c.registry, s.vault.get());
    ctx.dialUp = databank::CommandDialUp(ctx.settings);
    ActivityLog *log = s.log.get();
    Output *out = c.out;
    ctx.log = [log, out](const QString &line, bool) {
        log->write(line);
        out->line(line);
    };
    return ctx;
}

// Runs the databank schedule until a signal arrives or the schedule is no longer active. It takes
// and holds the communications role first, and releases it and removes the status file on the way
// out.
int cmdRun(AdminContext &c)
{
    double speed = 1.0;
    if (c.isSet(S("speed"))) {
        bool ok = false;
        speed = c.option(S("speed")).toDouble(&ok);
        // The speed must lie in [1, 100000]. A speed below 1 would slow the clock and stretch the
        // sleep past the schedule step.
        if (!ok || speed < 1 || speed > 100000)
            return c.out->finish(Usage, S("--speed must be a number from 1 to 100000"));
    }
    QDateTime start = QDateTime::currentDateTime();
    if (c.isSet(S("start"))) {
        // Only ISO dates are accepted. A string that does not parse yields an invalid QDateTime
        // and ends the command with a usage error.
        start = QDateTime::fromString(c.option(S("start")), Qt::ISODate);
        if (!start.isValid())
            return c.out->finish(Usage, S("--start must be a date and time written YYYY-MM-DDTHH:MM:SS"));
    }
    RunningClock clock(start, speed);
    Setup s = setUp(c, clock);
    databank::CommsRole role(*c.store, s.sessions.get(), platform::ComputerName());
    // Taking the role is attempted only when this computer does not already have it. Anything
    // other than Taken refuses the run.
    if (!role.isMine()) {
        // Taken as the desktop takes it: its questions answered by --yes, the access password
        // from standard input.
        const auto change = role.toggle(*c.prompter, [&c] { return AccessPasswordFromStdin(c); });
        if (change != databank::CommsRole::Change::Taken)
            return c.out->finish(Refused, S("This computer did not take the communications role"));
    }
    // Holding the role can fail even right after taking it; the run then stops before any context
    // or files are made.
    if (!role.hold())
        return c.out->finish(Refused, databank::text::RoleHeldElsewhere());
    databank::DatabankContext ctx = contextOf(c, s, clock);
    // The registry's dial-up number is ensured from the standard number, and the order-file
    // schemas are ensured in the net report folder, before the first session can start.
    role.ensureDialUpNumber(ctx.settings.standardNumber);
    purchasing::EnsureOrderFileSchemas(s.dirs.netReport);

    // A local copy of the session count. A difference from comms.sessions() after a tick means a
    // new session has finished and should be reported.
    int sessions = 0;
    databank::CommsView view;
    // Messages are flattened to one line by turning each CRLF into a space.
    view.message = [&c](const QString &text, bool) { c.out->line(QString(text).replace(S("\r\n"), S(" "))); };
    databank::Comms comms([&ctx](bool forced) { return databank::StartDatabankSession(ctx, forced); }, view,
                          [&role] { return role.check(); });
    const QString state = statusFile(s.dirs);
    // Rewrites the whole status file each time (truncate) after making sure the folder exists.
    // When the file cannot be opened, the state is simply not written and the run goes on.
    auto writeState = [&] {
        QJsonObject o;
        o.insert(S("pid"), qint64(::getpid()));
        o.insert(S("computer"), platform::ComputerName());
        o.insert(S("nextScan"), comms.nextScan().toString(Qt::ISODate));
        o.insert(S("failures"), comms.failures());
        o.insert(S("sessions"), comms.sessions());
        if (comms.lastSession())
            o.insert(S("lastSession"), sessionJson(*comms.lastSession()));
        QDir().mkpath(s.dirs.netReport);
        QFile f(state);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
    };

    g_stop = 0;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    // The flush makes this first line appear at once when stdout is a pipe or file, not only when
    // the buffer fills.
    c.out->line(S("Communications computer %1: the databank schedule runs (stop with SIGTERM)").arg(platform::ComputerName()));
    std::fflush(stdout);
    comms.start(clock.now());
    writeState();
    // Each pass ticks the schedule, reports and saves state only when a session has finished, and
    // leaves when the schedule is no longer active or a signal set g_stop.
    while (!g_stop) {
        comms.tick(clock.now());
        if (comms.sessions() != sessions) {
            sessions = comms.sessions();
            c.out->line(sessionLine(*comms.lastSession()));
            writeState();
            std::fflush(stdout);
        }
        if (!comms.active())
            break;
        const int stepMs = comms.timer() == databank::Comms::Timer::Retry ? databank::Comms::RetryStepMs
                                                                           : databank::Comms::ScheduleStepMs;
        // The step shrinks with the speed and is clamped to [1, 1000] ms. For example, a 5000 ms
        // step at speed 10 sleeps 500 ms, and at speed 100000 it sleeps 1 ms. A stop therefore
        // waits at most one sleep.
        QThread::msleep(qBound(1UL, (unsigned long)(stepMs / speed), 1000UL));
    }
    // The default handlers are restored before teardown, so a further signal during teardown is
    // handled normally rather than only setting g_stop.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    comms.stop();
    // Releasing the role and removing the status file leave nothing behind that claims a running
    // schedule.
    role.clear();
    QFile::remove(state);
    c.out->line(S("The databank schedule stopped after %1 sessions; the communications role was released").arg(sessions));
    c.out->object.insert(S("sessions"), sessions);
    return c.out->finish(Ok);
}

// Runs one session without the schedule. --now is required. The System/Comms record lock keeps
// this session from running while another holder has that lock. --kind S, and no --kind at all,
// give a forced send run; F gives an unforced full-order run, allowed only within business hours.
int cmdSession(AdminContext &c)
{
    if (!c.isSet(S("now")))
        return c.out->finish(Usage, S("usage: databank session --now [--kind F|S]"));
    const platform::Clock &clock = *c.clock;
    Setup s = setUp(c, clock);
    store::RecordLock lock(s.sessions.get(), S("System"), S("Comms"));
    if (!lock.held())
        return c.out->finish(Refused, databank::text::RoleHeldElsewhere());
    databank::DatabankContext ctx = contextOf(c, s, clock);
    bool forced = true;
    if (c.isSet(S("kind"))) {
        const QString kind = c.option(S("kind")).toUpper();
        if (kind != QLatin1String("F") && kind != QLatin1String("S"))
            return c.out->finish(Usage, S("--kind is F (a full-order run) or S (a send run)"));
        forced = kind == QLatin1String("S");
        if (!forced && !databank::IsBusinessHours(clock.now()))
            return c.out->finish(Usage, S("A full-order run (F) is made within business hours only"));
    }
    // Empty status texts are dropped, so they add no blank lines to the output.
    ctx.status = [&c](const QString &t) {
        if (!t.isEmpty())
            c.out->line(t);
    };
    const databank::SessionResult r = databank::StartDatabankSession(ctx, forced);
    c.out->object.insert(S("session"), sessionJson(r));
    c.out->line(sessionLine(r));
    // A session that was not needed still counts as success for the exit code.
    if (r.succeeded() || r.end == databank::SessionEnd::NotNeeded)
        return c.out->finish(Ok);
    return c.out->finish(Failed, r.error);
}

// Only reads the state of the schedule. The role is built without sessions, and "running" means
// another session holds the System/Comms record lock.
int cmdStatus(AdminContext &c)
{
    platform::SystemClock clock;
    const Directories dirs = directoriesOf(c);
    databank::CommsRole role(*c.store, nullptr, platform::ComputerName());
    store::Sessions sessions(*c.store,
                             {platform::ComputerName(), platform::NetUserName(), qint64(::getpid()), clock.now()}, clock);
    const QString comms = role.commsComputer();
    const bool running = sessions.isLockedElsewhere(S("System"), S("Comms"));
    c.out->object.insert(S("role"), comms);
    c.out->object.insert(S("thisComputer"), role.isMine());
    c.out->object.insert(S("running"), running);
    c.out->line(comms.isEmpty() ? S("No computer is the communications computer")
                                : S("Communications computer: %1%2").arg(comms, role.isMine() ? S(" (this computer)") : QString()));
    c.out->line(running ? S("The databank schedule is running") : S("The databank schedule is not running"));
    QFile f(statusFile(dirs));
    // The status file is read only while the schedule is running, so a file left behind is
    // ignored. Unparsable JSON gives an empty object: no keys are copied and the failure count
    // prints as 0.
    if (running && f.open(QIODevice::ReadOnly)) {
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        for (const QString &k : {S("nextScan"), S("failures"), S("sessions"), S("lastSession")})
            if (o.contains(k))
                c.out->object.insert(k, o.value(k));
        if (!o.value(S("nextScan")).toString().isEmpty())
            c.out->line(S("Next scan: ") + o.value(S("nextScan")).toString());
        c.out->line(S("Failed attempts in a row: %1").arg(o.value(S("failures")).toInt()));
        const QJsonObject last = o.value(S("lastSession")).toObject();
        if (!last.isEmpty())
            c.out->line(S("Last session: %1 %2 %3").arg(last.value(S("finished")).toString(), last.value(S("kind")).toString(),
                                                       last.value(S("result")).toString()));
    }
    // Only the first line of the last-order-time file is reported, trimmed of surrounding
    // whitespace.
    const QString lastOrder = platform::FindFile(dirs.netReport, databank::files::LastOrdTime);
    QFile lo(lastOrder);
    if (!lastOrder.isEmpty() && lo.open(QIODevice::ReadOnly)) {
        const QString t = QString::fromLatin1(lo.readLine()).trimmed();
        c.out->object.insert(S("lastCompleted"), t);
        c.out->line(S("Last completed session: ") + t);
    }
    return c.out->finish(Ok);
}

/// `databank settings [--set NAME=VALUE]… [--secret-stdin]`: shows or changes the installation values.
int cmdSettings(AdminContext &c)
{
    // The current values are read first, so any setting not named by --set keeps its value when
    // the settings are written back.
    platform::CardVault vault(*c.registry);
    databank::DatabankSettings s = databank::ReadDatabankSettings(*c.registry, &vault);
    const QStringList sets = c.parser->values(S("set"));
    bool changed = false;
    for (const QString &pair : sets) {
        // The name is the text before the first '=' and the value everything after it, so a value
        // may itself contain '='. A pair with no '=' gets an empty value.
        const QString name = pair.section(QLatin1Char('='), 0, 0).trimmed();
        const QString value = pair.section(QLatin1Char('='), 1);
        QString *target = name.compare(S("BroadbandHost"), Qt::CaseInsensitive) == 0     ? &s.broadbandHost
                          : name.compare(S("MainHost"), Qt::CaseInsensitive) == 0         ? &s.mainHost
                          : name.compare(S("AlternativeHost"), Qt::CaseInsensitive) == 0  ? &s.alternativeHost
                          : name.compare(S("StandardNumber"), Qt::CaseInsensitive) == 0   ? &s.standardNumber
                          : name.compare(S("AlternativeNumber"), Qt::CaseInsensitive) == 0 ? &s.alternativeNumber
                          : name.compare(S("User"), Qt::CaseInsensitive) == 0             ? &s.user
                          : name.compare(S("DialCommand"), Qt::CaseInsensitive) == 0      ? &s.dialCommand
                          : name.compare(S("HangUpCommand"), Qt::CaseInsensitive) == 0    ? &s.hangUpCommand
                                                                                          : nullptr;
        // Port is checked before the unknown-name test because it has no string target. It must be
        // a whole number in [1, 65535].
        if (name.compare(S("Port"), Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const int port = value.toInt(&ok);
            if (!ok || port <= 0 || port > 65535)
                return c.out->finish(Usage, S("Port must be a number from 1 to 65535"));
            s.port = port;
        } else if (!target) {
            return c.out->finish(Usage, S("unknown setting \"%1\"; the settings are BroadbandHost, MainHost, "
                                          "AlternativeHost, StandardNumber, AlternativeNumber, Port, User, "
                                          "DialCommand and HangUpCommand (the password with --secret-stdin)")
                                            .arg(name));
        } else {
            *target = value.trimmed();
        }
        // An invalid pair returns before anything is written, so one bad --set discards every
        // earlier pair given in the same call.
        changed = true;
    }
    if (c.isSet(S("secret-stdin"))) {
        QTextStream in(stdin);
        // One line is read from stdin as the password; an empty line stores an empty password.
        s.password = in.readLine();
        changed = true;
    }
    // Nothing is written when no --set or --secret-stdin was given. The flag tells the writer
    // whether the password was supplied this time.
    if (changed && !databank::WriteDatabankSettings(*c.registry, vault, s, c.isSet(S("secret-stdin"))))
        return c.out->finish(Failed, S("The databank settings cannot be written"));
    const QList<std::pair<QString, QString>> shown{{S("BroadbandHost"), s.broadbandHost}, {S("MainHost"), s.mainHost},
                                                   {S("AlternativeHost"), s.alternativeHost}, {S("StandardNumber"), s.standardNumber},
                                                   {S("AlternativeNumber"), s.alternativeNumber}, {S("Port"), QString::number(s.port)},
                                                   {S("User"), s.user}, {S("DialCommand"), s.dialCommand},
                                                   {S("HangUpCommand"), s.hangUpCommand}};
    for (const auto &[k, v] : shown) {
        c.out->object.insert(k, v);
        c.out->line(k + S("=") + v);
    }
    c.out->line(S("Password=*****")); // never shown
    return c.out->finish(Ok);
}

// Exactly two arguments (the command and its verb) are accepted. Any extra word falls through to
// the usage text.
int cmdDatabank(AdminContext &c)
{
    const QString verb = c.args.value(1);
    if (c.args.size() == 2) {
        if (verb == QLatin1String("run"))
            return cmdRun(c);
        if (verb == QLatin1String("session"))
            return cmdSession(c);
        if (verb == QLatin1String("status"))
            return cmdStatus(c);
        if (verb == QLatin1String("settings"))
            return cmdSettings(c);
    }
    return c.out->finish(Usage, S("usage: databank run [--speed N --start YYYY-MM-DDTHH:MM:SS] [--yes] [--password-stdin]\n"
                                  "       databank session --now [--kind F|S]\n"
                                  "       databank status [--json]\n"
                                  "       databank settings [--set NAME=VALUE]... [--secret-stdin]"));
}

} // namespace

// Registers the databank command and the options its verbs read.
void registerDatabankCommands(CommandTable &table)
{
    table.add({S("databank"),
               S("databank run [--speed N --start YYYY-MM-DDTHH:MM:SS] [--password-stdin]\n"
                 "                             the communications computer as a service: takes the role, runs\n"
                 "                             the databank schedule and stops between sessions on SIGTERM\n"
                 "databank session --now [--kind F|S]   one databank session now\n"
                 "databank status [--json]     the role, the next scan, the last session and the failures\n"
                 "databank settings [--set NAME=VALUE]... [--secret-stdin]   the databank's installation values"),
               cmdDatabank});
    table.addOption(QCommandLineOption(S("now"), S("databank session: run the session now.")));
    table.addOption(QCommandLineOption(S("kind"), S("databank session: F (full-order run) or S (send run)."), S("F|S")));
    table.addOption(QCommandLineOption(S("speed"), S("databank run: let the schedule's clock run N times faster (trials)."), S("N")));
    table.addOption(QCommandLineOption(S("start"), S("databank run: the schedule's clock starts at this time (trials)."),
                                       S("YYYY-MM-DDTHH:MM:SS")));
    table.addOption(QCommandLineOption(S("set"), S("databank settings: NAME=VALUE to store."), S("NAME=VALUE")));
    table.addOption(QCommandLineOption(S("secret-stdin"), S("databank settings: read the FTP password from standard input.")));
}

} // namespace lumora::cli
