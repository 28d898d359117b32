// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Services.h"
#include "base/Outcome.h"
#include "comms/BackupArchive.h"
#include "platform/Prompter.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lumora::platform {
class Clock;
class Registry;
}
namespace lumora::store {
class Sessions;
class Store;
}

namespace lumora::comms {

// ---- the system's texts -----------------------------------------------------------------
QString NoAddressMessage();        ///< "Cannot backup to no address !"
QString BlankLocationMessage();    ///< "Sorry, you cannot have a blank location"
QString BackedUpLogPrefix();       ///< "BACKUP - Data backed up to "
QString BackupFailedLogPrefix();   ///< "BACKUP - FAILED to back up to "
QString EnterPathPlaceholder();    ///< "[Enter backup path]"
/// The question before the exchange export deletes the branch's earlier exports in a folder.
QString DeleteEarlierExportsQuestion(const QString &folder);
/// The message of a backup that failed (shown as an error).
QString BackupFailedMessage(const QString &target, const QString &why);
/// The message after the CSV export.
QString CsvWrittenMessage(const QString &reportsDirectory);
/// "Exported to CSV, " + table + " from management".
QString CsvLogLine(const QString &table);

/// Name of the backup file in a backup folder; each backup into the folder replaces it.
inline const QString kBackupFileName = QStringLiteral("lumora-backup.zip");
/// The identification file written before every backup.
inline const QString kBranchFileName = QStringLiteral("branch.txt");

// ---- rules ------------------------------------------------------------------------------

/// The typed path: trimmed, one trailing "\" or "/" removed ("H:\" is "H:").
QString NormaliseBackupPath(const QString &typed);

/// The dated backup folder: root + "/" + yyyyMMdd; while that exists "_1", "_2", … "_10",
/// "_11" (the number after the last "_" counts up).
QString DatedBackupFolder(const QString &root, QDate today, const std::function<bool(const QString &)> &exists);

/// "branch.txt": the part prefix, an empty line and the identification banner (CR LF lines).
QByteArray BranchFileText(const QString &partPrefix);

/// Default folders of the backup settings under the user's data location (`dataHome`, the XDG
/// data directory): "<dataHome>/lumora/backup" for "Directory" and the exchange medium, and
/// "<dataHome>/lumora/backup/user" for dated backups and support uploads.
QString DefaultBackupDirectory(const QString &dataHome);
QString DefaultUserBackupDirectory(const QString &dataHome);

/// Earlier exports of this branch in a folder: the exchange files, only when the folder is marked
/// as this branch's by its "branch.txt". Sorted names.
QStringList EarlierExports(const QString &folder, const QString &partPrefix);

// ---- the flows --------------------------------------------------------------------------

enum class BackupMode { Normal, Exchange };

/// The "Automatic backup" window as the flows see it.
class BackupWindow {
public:
    virtual ~BackupWindow() = default;
    /// Shows the window with the path preset (read-only when fixed); the path to back up to when
    /// "Start backup" was pressed (by the user or by the 18-second timer), nullopt for "Cancel backup".
    virtual std::optional<QString> choosePath(const QString &preset, bool automated, bool pathFixed) = 0;
};

/// What the backup flows work with.
/// Every log entry of a backup is written whatever the log switch says.
struct BackupContext : Services {
    platform::Registry &registry;
    QString dataDirectory;
    QString reportsDirectory;      ///< where "branch.txt" is written before every backup
    QString dataHome;              ///< the user's data location (default backup folders)
    QString partPrefix;
    QString programVersion;
    bool viewingStation = false;
    platform::Progress progress = platform::noProgress();

    BackupContext(const Services &s, platform::Registry &r) : Services(s), registry(r) {}
    BackupContext(store::Store &s, platform::Prompter &p, const platform::Clock &c, platform::Registry &r)
        : Services(s, p, c), registry(r)
    {
    }
    /// The "Directory" setting, or its default.
    QString backupDirectory() const;
    /// The dated backups' root, or its default.
    QString userBackupDirectory() const;
};

/// What a backup run did.
struct BackupRun {
    Outcome outcome;
    QString folder;   ///< where it went
    QString zipPath;  ///< the verified backup file
};

/// RunBackup: shows the window (path preset by the caller, otherwise from the settings), checks
/// the path, saves it when asked ("Directory", or "ZipDir" in exchange mode), writes
/// "branch.txt", and writes a verified backup into the path + "/" + folder name (normal mode) or
/// into the path itself (exchange mode, after offering to delete the branch's earlier exports).
/// "BACKUP - Data backed up to …" is logged only for a verified backup; a failure is shown and
/// logged as a failure.
BackupRun RunBackup(BackupContext &ctx, BackupWindow &window, BackupMode mode, const QString &folderName,
                    bool savePath, const QString &preset = {}, bool pathFixed = false);

/// The log-on or log-off backup (folder "Logon" / "Logoff" under the saved directory), only when
/// "Automated" is "true" and this is not a viewing station. Nothing happens otherwise.
BackupRun RunAutomaticBackup(BackupContext &ctx, BackupWindow &window, const QString &folderName);

/// "Data - BACKUP to HDD (dated location)".
BackupRun RunDatedBackup(BackupContext &ctx, BackupWindow &window);

/// "Data - EXPORT to ZIP for VARNWELL": refused while another workstation runs.
BackupRun RunExchangeExport(BackupContext &ctx, BackupWindow &window);

/// Writes tables as CSV files into a folder (each "<table>.csv"): a first line of the field
/// names, each followed by ","; then one line per record. Logs each export (always). Returns the
/// files written. Throws StoreError.
QStringList ExportTablesToCsv(store::Store &store, const QStringList &tables, const QString &folder,
                              const std::function<void(const QString &)> &logAlways);

} // namespace lumora::comms
