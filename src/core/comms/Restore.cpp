// SPDX-License-Identifier: GPL-3.0-or-later
#include "comms/Restore.h"

#include "app/Workstations.h"
#include "comms/SafeFile.h"
#include "platform/Clock.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace lumora::comms {

using store::Store;
using store::StoreError;

namespace {

// The PostgreSQL schema the new store is built in before the renames; it is dropped at the start
// in case an earlier restore left it behind.
const QString kRestoreSchema = QStringLiteral("lumora_restore");

// Maps a step's 0..1 progress into from..to of the whole: with from 0.4 and to 0.95, a half-done
// step reports 0.675. A negative fraction passes on as -1.
platform::Progress part(const platform::Progress &progress, double from, double to)
{
    return [progress, from, to](double f, const QString &status) {
        progress(f < 0 ? -1 : from + (to - from) * f, status);
    };
}

/// Loads the verified backup store into `fresh` (which holds the schema) and checks every
/// table against the manifest; an empty text when it arrived whole.
QString load(Store &backup, Store &fresh, const Manifest &manifest, const platform::Progress &progress)
{
    QStringList tables;
    for (const TableSum &t : manifest.tables)
        tables << t.table;
    // First check: the sums of the rows as read from the backup, against the manifest.
    const QList<TableSum> read = CopyTables(backup, fresh, tables, part(progress, 0, 0.7));
    QString mismatch = CompareSums(manifest.tables, read);
    if (!mismatch.isEmpty())
        return mismatch;
    QList<TableSum> arrived;
    int done = 0;
    // Second check: the rows are summed again from the target using the manifest's own field
    // lists, so a value changed on its way through the engine shows up as a mismatch.
    for (const TableSum &t : manifest.tables) {
        part(progress, 0.7, 1.0)(double(done++) / manifest.tables.size(), t.table);
        arrived << SumTable(fresh, t.table, t.fields);
    }
    mismatch = CompareSums(manifest.tables, arrived);
    return mismatch.isEmpty() ? QString() : QStringLiteral("after loading, ") + mismatch;
}

// A missing source counts as done, so a store without -wal or -shm files still swaps.
bool moveIfPresent(const QString &from, const QString &to, QString *error)
{
    if (!QFileInfo::exists(from))
        return true;
    return MoveIntoPlace(from, to, error);
}

} // namespace

RestoreResult RestoreBackup(const QString &zipPath, const store::StoreLocation &target, const QDateTime &now,
                            const RestoreIdentity &who, const platform::Progress &progress)
{
    RestoreResult result;
    // Refused means nothing was attempted on the data, such as a bad backup or another workstation
    // running; fail below prefixes that the current data is unchanged.
    auto refuse = [&](const QString &why) {
        result.status = RestoreResult::Status::Refused;
        result.message = why;
        return result;
    };
    auto fail = [&](const QString &why) {
        result.status = RestoreResult::Status::Failed;
        result.message = QStringLiteral("The restore failed and the current data is unchanged: ") + why;
        return result;
    };

    const QString dataDir = target.dataDirectory;
    if (!QDir().mkpath(dataDir))
        return fail(QStringLiteral("cannot create the data directory ") + dataDir);
    // The work folder sits inside the data directory, so the later renames stay on one file
    // system; QTemporaryDir removes it and what is left in it when the function returns.
    QTemporaryDir work(QDir(dataDir).filePath(QStringLiteral(".lumora-restore-XXXXXX")));
    if (!work.isValid())
        return fail(QStringLiteral("cannot write in the data directory ") + dataDir);

    const int known = store::Catalogue::system().version();
    // The backup's store is unpacked into work/backup and checked against its manifest; a schema
    // newer than the catalogue's version is refused there.
    const BackupCheck check = VerifyBackup(zipPath, work.filePath(QStringLiteral("backup")), known, part(progress, 0, 0.4));
    result.manifest = check.manifest;
    if (!check.ok)
        return refuse(check.message);

    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString keepDir = QDir(dataDir).filePath(BeforeRestoreFolderName(now));
    try {
        auto current = Store::open(target);
        // A store without a schema has nothing to protect, so the workstation check is skipped.
        if (current->hasSchema()) {
            // Nobody else may work on the data while it is replaced.
            platform::FixedClock clock(now);
            // This restore registers a session itself, so more than one live session means another
            // workstation.
            store::Sessions sessions(*current, {who.host, who.user, who.process, now}, clock);
            if (sessions.liveSessionCount() > 1)
                return refuse(AnotherWorkstationRunningMessage());
        }
        auto backup = Store::open(store::StoreLocation::sqlite(work.filePath(QStringLiteral("backup"))));

        if (target.backend == store::StoreLocation::Backend::SQLite) {
            const QString freshDir = work.filePath(QStringLiteral("new"));
            {
                // The inner scope closes the new store before its file is moved.
                auto fresh = Store::open(store::StoreLocation::sqlite(freshDir));
                fresh->createSchema();
                const QString mismatch = load(*backup, *fresh, check.manifest, part(progress, 0.4, 0.95));
                if (!mismatch.isEmpty())
                    return fail(mismatch);
            }
            // Every store is closed before its files are renamed.
            backup.reset();
            current.reset();
            // Swap: the current store's files go to the dated folder, the new file takes its place.
            QString why;
            if (!QDir().mkpath(keepDir))
                return fail(QStringLiteral("cannot create ") + keepDir);
            const QString live = target.sqliteFile();
            const QString kept = QDir(keepDir).filePath(QStringLiteral("lumora.db"));
            // The live file goes first; if a -wal or -shm move then fails, the file is moved back.
            if (!moveIfPresent(live, kept, &why))
                return fail(why);
            for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
                if (!moveIfPresent(live + suffix, kept + suffix, &why)) {
                    MoveIntoPlace(kept, live);
                    return fail(why);
                }
            }
            // If the new file cannot take the live name, the kept files are moved back to where
            // they were.
            if (!MoveIntoPlace(QDir(freshDir).filePath(QStringLiteral("lumora.db")), live, &why)) {
                MoveIntoPlace(kept, live);
                moveIfPresent(kept + QStringLiteral("-wal"), live + QStringLiteral("-wal"), nullptr);
                moveIfPresent(kept + QStringLiteral("-shm"), live + QStringLiteral("-shm"), nullptr);
                return fail(why);
            }
            result.keptAs = kept;
        } else {
            // The live schema is the connection's current one; "public" only when the query gives
            // no row.
            QSqlQuery q = current->exec(QStringLiteral("SELECT current_schema()"));
            const QString schema = q.next() ? q.value(0).toString() : QStringLiteral("public");
            q.finish();
            current->exec(QStringLiteral("DROP SCHEMA IF EXISTS ") + Store::quote(kRestoreSchema) + QStringLiteral(" CASCADE"));
            current->exec(QStringLiteral("CREATE SCHEMA ") + Store::quote(kRestoreSchema));
            {
                auto fresh = Store::open(target);
                // Only this connection's search_path points at the restore schema, so createSchema
                // and the load write there while current still sees the live one.
                fresh->exec(QStringLiteral("SET search_path TO ") + Store::quote(kRestoreSchema));
                fresh->createSchema();
                const QString mismatch = load(*backup, *fresh, check.manifest, part(progress, 0.4, 0.95));
                if (!mismatch.isEmpty()) {
                    // The new store's connection is closed before its schema is dropped.
                    fresh.reset();
                    current->exec(QStringLiteral("DROP SCHEMA ") + Store::quote(kRestoreSchema) + QStringLiteral(" CASCADE"));
                    return fail(mismatch);
                }
            }
            // The stamp's hyphen becomes an underscore: "yyyyMMdd-HHmmss" gives
            // "before_restore_yyyyMMdd_HHmmss".
            const QString keptSchema = QStringLiteral("before_restore_") + QString(stamp).replace(QLatin1Char('-'), QLatin1Char('_'));
            // PostgreSQL renames schemas inside a transaction, so both renames commit together and
            // the live name never stands empty.
            store::Transaction tx(*current);
            current->exec(QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(Store::quote(schema), Store::quote(keptSchema)));
            current->exec(QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(Store::quote(kRestoreSchema), Store::quote(schema)));
            tx.commit();
            result.keptAs = QStringLiteral("schema ") + keptSchema;
        }
    } catch (const StoreError &e) {
        return fail(e.message());
    }

    // The store is in place; the text files follow it.
    QString why;
    // Runs only after the store swap succeeded; replaced files go into the same dated folder.
    if (!RestoreDataFiles(zipPath, check.manifest, dataDir, keepDir, &why)) {
        result.status = RestoreResult::Status::Failed;
        result.message = QStringLiteral("The data was restored, but its files were not: ") + why;
        return result;
    }
    progress(1.0, QString());
    result.status = RestoreResult::Status::Restored;
    return result;
}

} // namespace lumora::comms
