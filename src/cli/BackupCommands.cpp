// SPDX-License-Identifier: GPL-3.0-or-later
// Backups for cron and servers: backup, backup verify, restore, export-csv.
#include "AdminContext.h"

#include "base/StrictNumber.h"
#include "app/ActivityLog.h"
#include "app/DataLocation.h"
#include "app/Helpers.h"
#include "app/Settings.h"
#include "comms/Backup.h"
#include "comms/Restore.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace lumora::cli {

namespace {

using S = QString;

// The data directory is passed in, because backup and restore run without c.store and resolve
// their own location.
Directories directoriesOf(AdminContext &c, const QString &dataDirectory)
{
    const QString root = ResolveProgramRoot(*c.registry, QCoreApplication::applicationDirPath());
    return Directories::form(root, dataDirectory, c.registry->text(setting::kPaths, setting::kStockShare));
}

// Unlike the app commands' log, the date format comes from the system locale's short format forced
// to a four-digit year, so no store is read to build it.
ActivityLogConfig logConfigOf(AdminContext &c, const Directories &dirs)
{
    ActivityLogConfig config;
    config.logFile = QDir(dirs.data).filePath(S("log.txt"));
    const QString fallback = c.registry->text(setting::kPaths, setting::kLocalLog);
    config.fallbackFile = fallback.isEmpty() ? QDir(dirs.privateDir).filePath(S("LocalLog.txt")) : fallback;
    config.oldLogsDir = dirs.oldLogs();
    config.computerName = platform::ComputerName();
    config.userName = platform::NetUserName();
    config.dateFormat = FourDigitYearDateFormat(QLocale().dateFormat(QLocale::ShortFormat));
    return config;
}

QString dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

/// The backup window of a command: the folder is given, "Start backup" is pressed at once.
class GivenPathWindow final : public comms::BackupWindow {
public:
    explicit GivenPathWindow(QString path) : m_path(std::move(path)) {}
    std::optional<QString> choosePath(const QString &preset, bool, bool) override
    {
        return m_path.isEmpty() ? preset : m_path;
    }

private:
    QString m_path;
};

/// A progress line on standard error, one per tenth.
platform::Progress progressLine(const Output &out)
{
    if (out.json)
        return platform::noProgress();
    auto last = std::make_shared<int>(-1);
    return [last](double f, const QString &) {
        const int tenth = f < 0 ? *last : int(f * 10);
        if (tenth > *last) {
            *last = tenth;
            std::fprintf(stderr, "  %3d%%\n", tenth * 10);
        }
    };
}

QJsonArray tablesJson(const comms::Manifest &m)
{
    QJsonArray tables;
    for (const comms::TableSum &t : m.tables)
        tables.append(QJsonObject{{S("table"), t.table}, {S("rows"), double(t.rows)}, {S("checksum"), t.checksum}});
    return tables;
}

qint64 totalRows(const comms::Manifest &m)
{
    qint64 n = 0;
    for (const comms::TableSum &t : m.tables)
        n += t.rows;
    return n;
}

// The manifest is checked first and the unpacked store second; both have to pass. A StoreError
// while checking the store is reported as one more fault.
int cmdVerify(AdminContext &c)
{
    if (c.args.size() != 3)
        return c.out->finish(Usage, S("usage: backup verify FILE"));
    const QString file = c.args.at(2);
    // Unpacked beside the backup: the temporary folder may be too small for a large store.
    QTemporaryDir work(QFileInfo(file).absolutePath() + S("/.lumora-verify-XXXXXX"));
    // Used only when the folder beside the backup cannot be created. Both temporary folders are
    // removed when the command returns.
    QTemporaryDir fallback;
    const QString workDir = work.isValid() ? work.path() : fallback.path();
    QElapsedTimer timer;
    timer.start();
    const comms::BackupCheck check = comms::VerifyBackup(file, workDir, store::Catalogue::system().version(),
                                                         progressLine(*c.out));
    c.out->object.insert(S("file"), file);
    if (!check.ok)
        return c.out->finish(Failed, check.message);
    QStringList faults;
    try {
        faults = comms::CheckBackedUpStore(workDir);
    } catch (const store::StoreError &e) {
        faults << e.message();
    }
    if (!faults.isEmpty()) {
        c.out->object.insert(S("faults"), QJsonArray::fromStringList(faults));
        return c.out->finish(Failed, S("The backup %1 matches its manifest, but ").arg(file) + comms::StoreFailsCheckMessage(faults));
    }
    c.out->object.insert(S("tables"), tablesJson(check.manifest));
    c.out->object.insert(S("schemaVersion"), check.manifest.schemaVersion);
    c.out->object.insert(S("backend"), check.manifest.backend);
    c.out->object.insert(S("taken"), check.manifest.taken.toString(Qt::ISODate));
    c.out->line(S("%1 is a sound backup of %2 (data version %3, taken %4): %5 tables, %6 rows, %7 files; checked in %8 s")
                    .arg(file, check.manifest.backend)
                    .arg(check.manifest.schemaVersion)
                    .arg(check.manifest.taken.toString(S("yyyy-MM-dd HH:mm")))
                    .arg(check.manifest.tables.size())
                    .arg(totalRows(check.manifest))
                    .arg(check.manifest.files.size())
                    .arg(timer.elapsed() / 1000.0, 0, 'f', 1));
    return c.out->finish(Ok);
}

// "backup verify" is recognised before the argument count is checked, because it carries a file
// argument.
int cmdBackup(AdminContext &c)
{
    if (c.args.size() >= 2 && c.args.at(1) == QLatin1String("verify"))
        return cmdVerify(c);
    if (c.args.size() != 1)
        return c.out->finish(Usage, S("usage: backup [--to DIR] [--dated] | backup verify FILE"));
    std::unique_ptr<store::Store> store;
    QString error;
    const auto location = ResolveStoreLocation(c.option(S("data")), c.option(S("store")),
                                               c.registry->text(setting::kAliases, setting::kDataAlias), &error);
    if (!location)
        return c.out->finish(Usage, error);
    // Opens its own store from --data, --store or the registry's data alias, since the command is
    // registered without a store. c.store points at it for the rest of the command.
    store = store::Store::open(*location);
    if (!store->hasSchema())
        return c.out->finish(Failed, S("%1 holds no Lumora tables yet").arg(location->describe()));
    c.store = store.get();
    const Directories dirs = directoriesOf(c, location->dataDirectory);
    // The predicate returns true, so this log is never switched off by the System record's flag.
    ActivityLog log(logConfigOf(c, dirs), *c.clock, *c.waiter, [] { return true; });

    comms::BackupContext ctx(*store, *c.prompter, *c.clock, *c.registry);
    ctx.log = [&log](const QString &line, bool) { log.writeAlways(line); };
    ctx.dataDirectory = dirs.data;
    ctx.reportsDirectory = dirs.reports;
    ctx.dataHome = dataHome();
    const auto system = store->first(S("System"));
    // With no System record, the part prefix stays empty.
    ctx.partPrefix = system ? system->text(S("Part Prefix")) : QString();
    ctx.programVersion = S(LUMORA_VERSION);
    ctx.progress = progressLine(*c.out);

    QString target = c.option(S("to"));
    // With --dated, the dated folder goes under --to, or under the user's backup folder when --to
    // is empty. DatedBackupFolder receives an existence test for the folder names it considers.
    if (c.isSet(S("dated"))) {
        const QString root = target.isEmpty() ? ctx.userBackupDirectory() : target;
        target = comms::DatedBackupFolder(root, c.clock->today(), [](const QString &f) { return QFileInfo::exists(f); });
    }
    GivenPathWindow window(target);
    QElapsedTimer timer;
    timer.start();
    const comms::BackupRun run = comms::RunBackup(ctx, window, comms::BackupMode::Normal, QString(), false);
    c.out->object.insert(S("folder"), run.folder);
    // The folder is inserted before the outcome check, so a failed run still reports where it was
    // writing.
    if (!run.outcome.isDone())
        return c.out->finish(Failed, run.outcome.message);
    c.out->object.insert(S("file"), run.zipPath);
    c.out->object.insert(S("seconds"), timer.elapsed() / 1000.0);
    c.out->line(S("Backed up and verified: %1 (%2 s)").arg(run.zipPath).arg(timer.elapsed() / 1000.0, 0, 'f', 1));
    return c.out->finish(Ok);
}

// Signal 0 only tests whether the process exists. EPERM means it exists but belongs to another
// user. Pids of 0 or below count as not running, since kill with them addresses process groups.
bool processRuns(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

int cmdRestore(AdminContext &c)
{
    if (c.args.size() != 2)
        return c.out->finish(Usage, S("usage: restore FILE [--wait-for PID]"));
    // Made absolute, so the prompt, the log and the output show the full path.
    const QString file = QFileInfo(c.args.at(1)).absoluteFilePath();
    QString error;
    const auto location = ResolveStoreLocation(c.option(S("data")), c.option(S("store")),
                                               c.registry->text(setting::kAliases, setting::kDataAlias), &error);
    if (!location)
        return c.out->finish(Usage, error);
    if (c.isSet(S("wait-for"))) {
        // Started by the desktop program as it ends: its session goes with it.
        QString refusal;
        const auto waited = ParseFieldWholeNumber(S("--wait-for"), c.option(S("wait-for")), 1, INT32_MAX, &refusal);
        if (!waited)
            return c.out->finish(Usage, refusal);
        const qint64 pid = *waited;
        // Polls every 100 ms, at most 600 times, so it waits up to about 60 seconds. After that
        // the restore goes on even if the process still runs.
        for (int i = 0; i < 600 && processRuns(pid); ++i)
            QThread::msleep(100);
    }
    // Asks before anything is replaced; without confirmation the command ends with exit code 3.
    if (!c.prompter->confirm(S("Replace the data of %1 by the backup %2 ?").arg(location->describe(), file)))
        return c.out->finish(Refused, S("The restore was not confirmed"));
    const comms::RestoreResult r =
        comms::RestoreBackup(file, *location, c.clock->now(),
                             {platform::ComputerName(), platform::NetUserName(), qint64(::getpid())},
                             progressLine(*c.out));
    c.out->object.insert(S("file"), file);
    const Directories dirs = directoriesOf(c, location->dataDirectory);
    // The log is opened after the restore, in the restored location's data directory, and the
    // entry is written whether the restore failed or succeeded.
    ActivityLog log(logConfigOf(c, dirs), *c.clock, *c.waiter, [] { return true; });
    if (!r.ok()) {
        log.writeAlways(S("RESTORE - FAILED from ") + file + S(": ") + r.message);
        // A restore that was refused keeps the Refused exit code; any other failure gives Failed.
        return c.out->finish(r.status == comms::RestoreResult::Status::Refused ? Refused : Failed, r.message);
    }
    log.writeAlways(S("RESTORE - Data restored from ") + file);
    c.out->object.insert(S("keptAs"), r.keptAs);
    c.out->object.insert(S("tables"), tablesJson(r.manifest));
    c.out->line(S("Restored %1 tables (%2 rows) from %3; the data it replaced is kept as %4")
                    .arg(r.manifest.tables.size())
                    .arg(totalRows(r.manifest))
                    .arg(file, r.keptAs));
    return c.out->finish(Ok);
}

// The table names given with --tables are resolved through the store, so the files carry the
// store's own names. Without the option, the backup's list of tables is exported.
int cmdExportCsv(AdminContext &c)
{
    if (c.args.size() != 2)
        return c.out->finish(Usage, S("usage: export-csv DIR [--tables T,…]"));
    QStringList tables;
    if (c.isSet(S("tables"))) {
        for (const QString &t : c.option(S("tables")).split(QLatin1Char(','), Qt::SkipEmptyParts))
            tables << c.store->table(t.trimmed()).name;
    } else {
        tables = comms::BackupTables(*c.store);
    }
    const Directories dirs = directoriesOf(c, c.store->location().dataDirectory);
    ActivityLog log(logConfigOf(c, dirs), *c.clock, *c.waiter, [] { return true; });
    const QStringList files = comms::ExportTablesToCsv(*c.store, tables, c.args.at(1),
                                                       [&log](const QString &line) { log.writeAlways(line); });
    c.out->object.insert(S("files"), QJsonArray::fromStringList(files));
    for (const QString &f : files)
        c.out->line(f);
    return c.out->finish(Ok);
}

} // namespace

void registerBackupCommands(CommandTable &table)
{
    table.add({S("backup"),
               S("  backup [--to DIR] [--dated]          a verified backup zip of the store and its files\n"
                 "                                     (into DIR, a dated folder under it, or the saved folder)\n"
                 "  backup verify FILE                 check a backup against its manifest"),
               cmdBackup, false, false});
    table.add({S("restore"),
               S("  restore FILE [--wait-for PID]      replace the store by a backup (asks; --yes to confirm);\n"
                 "                                     the current store is kept as a dated copy"),
               cmdRestore, false, false});
    table.add({S("export-csv"),
               S("  export-csv DIR [--tables T,…]      tables as CSV files (all tables by default)"),
               cmdExportCsv});
    table.addOption({S("to"), S("Folder to back up to."), S("DIR")});
    table.addOption({S("dated"), S("Back up into a dated folder.")});
    table.addOption({S("wait-for"), S("Wait until this process has ended."), S("PID")});
    table.addOption({S("tables"), S("Tables, separated by commas."), S("T,…")});
}

} // namespace lumora::cli
