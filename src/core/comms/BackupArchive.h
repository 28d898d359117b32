// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Prompter.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumora::store {
class Store;
struct TableDef;
}

namespace lumora::comms {

/// Rows and checksum of one table as a backup holds it. The checksum does not depend on the row
/// order or on the backend: each row's typed values are hashed and the row hashes are added up.
struct TableSum {
    QString table;
    QStringList fields; ///< the fields summed, in the order they were read
    qint64 rows = 0;
    QString checksum;   ///< 16 hex digits
    bool operator==(const TableSum &) const = default;
};

/// A text file of the data directory packed into the backup.
struct ArchivedFile {
    QString name;   ///< path relative to the data directory, "/" separated
    qint64 size = 0;
    QString sha256; ///< hex
};

/// What a backup holds, written into it as "manifest.json".
struct Manifest {
    QString programVersion;
    int schemaVersion = 0;
    QString backend;    ///< "sqlite" or "postgresql": where the data came from
    QDateTime taken;
    QString partPrefix;
    qint64 databaseSize = 0;
    QList<TableSum> tables;
    QList<ArchivedFile> files;

    QByteArray toJson() const;
    static std::optional<Manifest> fromJson(const QByteArray &json, QString *error = nullptr);
    const TableSum *table(const QString &name) const;
};

/// Names inside a backup zip.
inline const QString kManifestEntry = QStringLiteral("manifest.json");
inline const QString kDatabaseEntry = QStringLiteral("lumora.db");
inline const QString kFilesPrefix = QStringLiteral("files/");

/// The tables a backup carries: the system's permanent tables present in the store (not the
/// scratch tables, not the running programs and their record locks).
QStringList BackupTables(store::Store &store);

/// Adds up a table's rows the way a backup does. `fields` empty: the catalogue's fields the
/// table has in this store.
TableSum SumTable(store::Store &store, const QString &table, const QStringList &fields = {});

/// Copies the backed-up tables from one store to another through the table engine (values read
/// as their field types and written as the target stores them; row identities kept) and returns
/// the sums of what was read. The target must hold the schema; it is written in one
/// transaction. Fields the source lacks stay empty in the target.
QList<TableSum> CopyTables(store::Store &source, store::Store &target, const QStringList &tables,
                           const platform::Progress &progress = platform::noProgress());

/// A consistent copy of the whole store in a new SQLite file at `snapshotDirectory`/lumora.db,
/// taken while other workstations keep working: SQLite's own VACUUM INTO, or from PostgreSQL a
/// copy of every table made inside one read-only repeatable-read transaction. Returns the sums
/// of the snapshot. Throws StoreError.
QList<TableSum> TakeSnapshot(store::Store &store, const QString &snapshotDirectory,
                             const platform::Progress &progress = platform::noProgress());

/// What goes into a backup besides the store.
struct BackupContent {
    QString dataDirectory;   ///< its text files are packed (the store's own files excepted)
    QStringList extraFiles;  ///< further files packed under their own name ("branch.txt")
    QString programVersion;
    QString partPrefix;
};

/// How writing or checking a backup came out.
struct BackupCheck {
    bool ok = false;
    QString message;  ///< why it failed
    Manifest manifest;
    QStringList storeFaults; ///< what the store check found wrong with the backed-up store
    QString keptAs;          ///< a faithful backup of a store that fails its check, kept aside
};

/// Writes a verified backup zip: snapshot, manifest, files; the zip is written under a temporary
/// name beside `zipPath`, opened again and checked against its manifest, its store put through
/// the store check, and only then renamed into place (replacing an earlier one). A backup whose
/// store fails the check is not verified: it is kept aside under UnverifiedBackupName() (it is
/// still the store as it was) and the earlier backup stays in place. Nothing else is left behind
/// when it fails.
BackupCheck WriteBackup(store::Store &store, const BackupContent &content, const QString &zipPath,
                        const QDateTime &now, const platform::Progress &progress = platform::noProgress());

/// Opens a backup and checks every entry against its manifest (sizes and digests of the files;
/// rows and checksums of every table of the store inside). `workDirectory` receives the
/// unpacked store ("lumora.db"), which the caller may keep (restore) or delete. A backup of a
/// newer schema than `knownSchemaVersion` is refused.
BackupCheck VerifyBackup(const QString &zipPath, const QString &workDirectory, int knownSchemaVersion,
                         const platform::Progress &progress = platform::noProgress());

/// Runs the store check over a store unpacked from a backup (`workDirectory`/lumora.db) and
/// returns its faults, one line each; empty when the books add up.
/// `copyJustWritten`: the store is the snapshot this program has just written, whose indexes
/// were built from its tables as it was written; the engine's quick check then stands for its
/// full one.
QStringList CheckBackedUpStore(const QString &workDirectory,
                               const platform::Progress &progress = platform::noProgress(),
                               bool copyJustWritten = false);

/// The text saying a backup's store fails its check, naming the first faults.
QString StoreFailsCheckMessage(const QStringList &faults);

/// Where a backup of a store that fails its check is kept: "Backup.zip" → "Backup-unverified.zip".
QString UnverifiedBackupName(const QString &zipPath);

/// Puts the backup's text files into the data directory; a file already there is first moved
/// into `keepDirectory` under the same relative name. False (and `error`) when it fails.
bool RestoreDataFiles(const QString &zipPath, const Manifest &manifest, const QString &dataDirectory,
                      const QString &keepDirectory, QString *error);

/// Compares sums against a manifest's; an empty text when every table matches.
QString CompareSums(const QList<TableSum> &expected, const QList<TableSum> &found);

/// The text files of a data directory that a backup packs, relative paths, sorted: everything
/// but the store's own files, hidden entries, and the folders a restore keeps its dated copies in.
QStringList DataFilesToPack(const QString &dataDirectory, const QString &skipDirectory = {});

/// Folder names a restore puts the replaced store and files into: "before-restore-yyyyMMdd-hhmmss".
QString BeforeRestoreFolderName(const QDateTime &when);

} // namespace lumora::comms
