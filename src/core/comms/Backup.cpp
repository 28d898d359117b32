// SPDX-License-Identifier: GPL-3.0-or-later
#include "comms/Backup.h"

#include "app/Settings.h"
#include "app/Workstations.h"
#include "comms/SafeFile.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "platform/SafeFile.h"
#include "store/Csv.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace lumora::comms {

using S = QString;

QString NoAddressMessage() { return S("Cannot backup to no address !"); }
QString BlankLocationMessage() { return S("Sorry, you cannot have a blank location"); }
QString BackedUpLogPrefix() { return S("BACKUP - Data backed up to "); }
QString BackupFailedLogPrefix() { return S("BACKUP - FAILED to back up to "); }
QString EnterPathPlaceholder() { return S("[Enter backup path]"); }

QString DeleteEarlierExportsQuestion(const QString &folder)
{
    return S("The folder %1 holds earlier exports of this branch.\r\nDelete them before this export ?")
        .arg(QDir::toNativeSeparators(folder));
}

QString BackupFailedMessage(const QString &target, const QString &why)
{
    return S("The backup to %1 has FAILED and nothing was backed up:\r\n%2").arg(QDir::toNativeSeparators(target), why);
}

QString CsvWrittenMessage(const QString &reportsDirectory)
{
    return S("Your selected files have been written to the\r\n") + QDir::toNativeSeparators(reportsDirectory) + S(" folder");
}

QString CsvLogLine(const QString &table)
{
    return S("Exported to CSV, ") + table + S(" from management");
}

// ---- rules ------------------------------------------------------------------------------

QString NormaliseBackupPath(const QString &typed)
{
    QString p = typed.trimmed();
    // One trailing separator is removed, and only when something else remains, so "H:\" becomes
    // "H:" while a lone "/" is kept as the root and "a//" becomes "a/".
    if (p.size() > 1 && (p.endsWith(QLatin1Char('\\')) || p.endsWith(QLatin1Char('/'))))
        p.chop(1);
    return p;
}

QString DatedBackupFolder(const QString &root, QDate today, const std::function<bool(const QString &)> &exists)
{
    // Example: when the folder named by today's date already exists under root, this returns it
    // with "_1" appended; when that also exists, it returns it with "_2". The suffix is always
    // added to the bare date, never to an earlier suffix.
    const QString base = QDir(root).filePath(today.toString(S("yyyyMMdd")));
    QString folder = base;
    int n = 0;
    while (exists(folder))
        folder = base + QLatin1Char('_') + QString::number(++n);
    return folder;
}

QByteArray BranchFileText(const QString &partPrefix)
{
    const QString stars = S("**************************************");
    // The layout is the prefix, an empty line, then the banner between two star lines, all ending
    // in CR LF and encoded as UTF-8.
    return (partPrefix + S("\r\n\r\n") + stars + S("\r\nFile is for ID purposes. Do not remove\r\n") + stars + S("\r\n"))
        .toUtf8();
}

QString DefaultBackupDirectory(const QString &dataHome)
{
    return QDir(dataHome).filePath(S("lumora/backup"));
}

QString DefaultUserBackupDirectory(const QString &dataHome)
{
    return QDir(dataHome).filePath(S("lumora/backup/user"));
}

namespace {
// Matches the timestamped names that RunBackup gives to exchange archives. It never matches the
// fixed name of a normal backup.
const QString kExchangePattern = S("lumora-exchange-*.zip");

QString firstLine(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Returns an empty string when the file cannot be opened.
    return QString::fromUtf8(f.readLine()).trimmed();
}

/// The folder's "branch.txt", whatever the case of its name.
QString branchFileIn(const QString &folder)
{
    // The first name in the listing that matches case-insensitively wins, so "BRANCH.TXT" or
    // "Branch.txt" is also found.
    for (const QString &e : QDir(folder).entryList(QDir::Files))
        if (e.compare(kBranchFileName, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(e);
    return {};
}
} // namespace

QStringList EarlierExports(const QString &folder, const QString &partPrefix)
{
    const QString branch = branchFileIn(folder);
    // The mark's first line, trimmed, must equal the prefix exactly. Otherwise nothing counts as
    // this branch's, and the folder's archives are left alone.
    if (branch.isEmpty() || firstLine(branch) != partPrefix)
        return {};
    // Names carry a yyyyMMdd-HHmmss stamp, so sorting by name also sorts oldest first.
    QStringList out = QDir(folder).entryList({kExchangePattern}, QDir::Files, QDir::Name);
    return out;
}

QString BackupContext::backupDirectory() const
{
    const QString set = registry.text(setting::kBackup, S("Directory"));
    // An empty setting falls back to the default under dataHome.
    return set.isEmpty() ? DefaultBackupDirectory(dataHome) : set;
}

QString BackupContext::userBackupDirectory() const
{
    const QString set = registry.text(setting::kBackup, S("UserDirectory"));
    return set.isEmpty() ? DefaultUserBackupDirectory(dataHome) : set;
}

// ---- the flows --------------------------------------------------------------------------

BackupRun RunBackup(BackupContext &ctx, BackupWindow &window, BackupMode mode, const QString &folderName,
                    bool savePath, const QString &preset, bool pathFixed)
{
    BackupRun run;
    const bool exchange = mode == BackupMode::Exchange;
    QString start = preset;
    // The start path is the caller's preset if there is one. Otherwise it is the saved "ZipDir" or
    // "Directory" setting. As a last resort it is the "Directory" setting or its default, so an
    // exchange without "ZipDir" starts at the normal backup folder.
    if (start.isEmpty()) {
        start = ctx.registry.text(setting::kBackup, exchange ? S("ZipDir") : S("Directory"));
        if (start.isEmpty())
            start = ctx.backupDirectory();
    }
    // An unset value counts as "true"; any other text turns automation off.
    const bool automated = ctx.registry.text(setting::kBackup, S("Automated"), S("true")) == QLatin1String("true");
    const auto chosen = window.choosePath(start, automated, pathFixed);
    // Cancelling writes, saves and logs nothing.
    if (!chosen) {
        run.outcome = Outcome::cancelled();
        return run;
    }
    const QString path = NormaliseBackupPath(*chosen);
    // A path that is blank after trimming is shown as an error and refused, but it is not logged,
    // and the setting is not saved.
    if (path.isEmpty()) {
        ctx.prompter.error(NoAddressMessage());
        run.outcome = Outcome::refused(NoAddressMessage());
        return run;
    }
    // On Linux the exchange medium is a folder, kept whole (the system kept a drive letter).
    if (savePath)
        ctx.registry.setValue(setting::kBackup, exchange ? S("ZipDir") : S("Directory"), path);

    // Exchange mode ignores folderName. A normal backup with an empty folderName goes straight
    // into the chosen path.
    const QString folder = exchange || folderName.isEmpty() ? path : QDir(path).filePath(folderName);
    run.folder = folder;
    const QDateTime now = ctx.clock.now();
    // Logs the failure (forced), shows it, and returns the run with folder already filled in.
    // Every step after this point ends through here when it fails.
    auto failed = [&](const QString &why) {
        ctx.writeLog(BackupFailedLogPrefix() + QDir::toNativeSeparators(folder) + S(": ") + why, true);
        ctx.prompter.error(BackupFailedMessage(folder, why));
        run.outcome = Outcome::refused(why);
        return run;
    };

    QStringList earlier;
    if (exchange) {
        // Only this branch's own earlier exports, in a folder its "branch.txt" marks, are deleted,
        // and only when the user agrees; other files of the folder are never touched.
        earlier = EarlierExports(folder, ctx.partPrefix);
        // If the user declines, the list is emptied, so the later deletion loop does nothing.
        if (!earlier.isEmpty() && !ctx.prompter.confirm(DeleteEarlierExportsQuestion(folder)))
            earlier.clear();
    }

    QString why;
    // "branch.txt" is written into the reports directory and packed into the archive as an extra
    // file. A failure here stops the run before the target folder is created.
    QDir().mkpath(ctx.reportsDirectory);
    const QString branch = QDir(ctx.reportsDirectory).filePath(kBranchFileName);
    if (!WriteFileSafely(branch, BranchFileText(ctx.partPrefix), &why))
        return failed(why);
    if (!QDir().mkpath(folder))
        return failed(S("the folder cannot be created"));

    // An exchange archive gets a new name stamped to the second. A normal backup always writes
    // kBackupFileName, replacing the previous one in that folder.
    const QString zip = exchange
        ? QDir(folder).filePath(S("lumora-exchange-") + now.toString(S("yyyyMMdd-HHmmss")) + S(".zip"))
        : QDir(folder).filePath(kBackupFileName);
    BackupContent content;
    content.dataDirectory = ctx.dataDirectory;
    content.extraFiles = {branch};
    content.programVersion = ctx.programVersion;
    content.partPrefix = ctx.partPrefix;
    const BackupCheck written = WriteBackup(ctx.store, content, zip, now, ctx.progress);
    if (!written.ok)
        return failed(written.message);
    // The folder carries the branch's mark beside the backup (another branch's mark is left alone).
    const QString mark = branchFileIn(folder);
    // The mark is written only when the folder has none or when it already names this branch. A
    // folder marked by another branch keeps its mark, and the backup still succeeds.
    if ((mark.isEmpty() || firstLine(mark) == ctx.partPrefix)
        && !WriteFileSafely(mark.isEmpty() ? QDir(folder).filePath(kBranchFileName) : mark,
                            BranchFileText(ctx.partPrefix), &why))
        return failed(why);
    // Deletion comes only after the backup was written and the mark was placed, so any failure
    // before this leaves the earlier exports untouched. The new archive is skipped in case it
    // carries the same name as an earlier one.
    for (const QString &old : std::as_const(earlier))
        if (QDir(folder).filePath(old) != zip)
            QFile::remove(QDir(folder).filePath(old));
    ctx.writeLog(BackedUpLogPrefix() + QDir::toNativeSeparators(folder), true);
    run.zipPath = zip;
    run.outcome = Outcome::done();
    return run;
}

BackupRun RunAutomaticBackup(BackupContext &ctx, BackupWindow &window, const QString &folderName)
{
    // On a viewing station, or with automation off, the window is never shown. The run comes back
    // cancelled with no folder or archive.
    if (ctx.viewingStation
        || ctx.registry.text(setting::kBackup, S("Automated"), S("true")) != QLatin1String("true"))
        return {Outcome::cancelled(), {}, {}};
    return RunBackup(ctx, window, BackupMode::Normal, folderName, true);
}

BackupRun RunDatedBackup(BackupContext &ctx, BackupWindow &window)
{
    // The dated folder is passed as the preset with no folder name, so the backup goes into it
    // directly. savePath is false so it does not replace the saved "Directory".
    const QString folder = DatedBackupFolder(ctx.userBackupDirectory(), ctx.clock.today(),
                                             [](const QString &f) { return QFileInfo::exists(f); });
    return RunBackup(ctx, window, BackupMode::Normal, QString(), false, folder);
}

BackupRun RunExchangeExport(BackupContext &ctx, BackupWindow &window)
{
    // The running-workstation check happens only when session data is available.
    if (ctx.sessions && IsAnotherWorkstationRunning(*ctx.sessions, ctx.prompter))
        return {Outcome::refused(AnotherWorkstationRunningMessage()), {}, {}};
    return RunBackup(ctx, window, BackupMode::Exchange, QString(), true);
}

QStringList ExportTablesToCsv(store::Store &store, const QStringList &tables, const QString &folder,
                              const std::function<void(const QString &)> &logAlways)
{
    QStringList written;
    QDir().mkpath(folder);
    for (const QString &name : tables) {
        const store::TableDef &def = store.table(name);
        const QString path = QDir(folder).filePath(def.name + S(".csv"));
        // The folder is the user's choice: the store's own files are never written over.
        platform::SafeFile file(path, store.location().protectedFiles());
        QString why;
        if (!file.open(&why))
            throw store::StoreError(S("Cannot write ") + path + S(": ") + why);
        QString header;
        // Each header name is followed by a comma and is not quoted. Fields A and B give "A,B,"
        // and CR LF. Data lines, by contrast, go through CsvLine.
        for (const store::FieldDef &f : def.fields)
            header += f.name + QLatin1Char(',');
        file.device().write((header + S("\r\n")).toUtf8());
        QStringList columns;
        for (const store::FieldDef &f : def.fields)
            columns << store::Store::quote(f.name);
        // Rows come out in the order of the table's row-id field, so repeated exports list records
        // the same way.
        QSqlQuery q = store.exec(S("SELECT ") + columns.join(S(", ")) + S(" FROM ") + store::Store::quote(def.name)
                                 + S(" ORDER BY ") + store::Store::quote(store::Store::rowIdField(def)));
        QStringList values;
        while (q.next()) {
            values.clear();
            // The select lists the fields in definition order, so q.value(i) pairs with
            // def.fields.at(i). Each value is converted from its stored form before it is
            // formatted for export.
            for (int i = 0; i < def.fields.size(); ++i)
                values << store::ExportText(def.fields.at(i), store.fromStored(def.fields.at(i), q.value(i)));
            file.device().write((store::CsvLine(values) + S("\r\n")).toUtf8());
        }
        // The log line and the returned path are added only after the file has been committed.
        if (!file.commit(&why))
            throw store::StoreError(S("Cannot write ") + path + S(": ") + why);
        if (logAlways)
            logAlways(CsvLogLine(def.name));
        written << path;
    }
    return written;
}

} // namespace lumora::comms
