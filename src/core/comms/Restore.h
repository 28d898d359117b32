// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comms/BackupArchive.h"
#include "store/StoreLocation.h"

#include <QDateTime>
#include <QString>

namespace lumora::comms {

/// How a restore came out.
struct RestoreResult {
    enum class Status { Restored, Refused, Failed };
    Status status = Status::Failed;
    QString message;      ///< why it was refused or failed
    QString keptAs;       ///< where the store it replaced was kept
    Manifest manifest;
    bool ok() const { return status == Status::Restored; }
};

/// Who is restoring (the registration a restore makes while it checks for other workstations).
struct RestoreIdentity {
    QString host;
    QString user;
    qint64 process = 0;
};

/// Restores a backup zip into the store at `target` (SQLite or PostgreSQL, whichever the backup
/// came from). The backup is verified first; a backup of a newer schema is refused, and so is a
/// restore while another workstation runs. The rows are loaded through the table engine into a
/// new store beside the current one and checked table by table against the manifest; only then
/// are the stores swapped. The current store is kept as a dated copy: on SQLite its files move
/// to "before-restore-yyyyMMdd-hhmmss" in the data directory, on PostgreSQL its schema is renamed
/// "before_restore_yyyyMMdd_hhmmss". The text files of the data directory that the backup
/// replaces move into the same dated folder. When anything fails the current store is untouched.
RestoreResult RestoreBackup(const QString &zipPath, const store::StoreLocation &target, const QDateTime &now,
                            const RestoreIdentity &who, const platform::Progress &progress = platform::noProgress());

} // namespace lumora::comms
