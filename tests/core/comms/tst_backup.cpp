// SPDX-License-Identifier: GPL-3.0-or-later
// Backups and restores: a backup taken while another process issues invoices is consistent,
// verifies and restores to tables that match it; damaged and newer backups are refused with the
// current store untouched; the backup window's flows (automatic folders, the exchange export,
// the refusals) and the CSV export. Runs on SQLite and on PostgreSQL.
#include "ScriptedPrompter.h"
#include "TestStore.h"

#include "base/Money.h"
#include "app/ReferenceData.h"
#include "app/Workstations.h"
#include "comms/Backup.h"
#include "comms/Restore.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

#include <cstdio>

#include <unistd.h>

using namespace lumora;
using namespace Qt::StringLiterals;
using lumora::test::ScriptedPrompter;
using lumora::test::TestStore;
using store::Row;

namespace {

// The fixed "now" for the whole case. Its date matches the invoice date the writer uses and the
// line written to log.txt in init, so dates shown in backups and logs do not depend on when the
// test runs.
const QDateTime kNow(QDate(2026, 12, 13), QTime(18, 5));

/// Issues invoices (a header and two lines in one transaction) until it is killed.
int runWriter(const QStringList &args)
{
    // program --writer x BACKEND LOCATION
    store::StoreLocation where;
    // The arguments are laid out as program, --writer, a placeholder, the backend and the
    // location. main only comes here when at least five arguments are given, so at(4) always
    // exists.
    if (args.at(3) == u"sqlite"_s) {
        where = store::StoreLocation::sqlite(args.at(4));
    } else {
        // For PostgreSQL the location is the URL string the parent passes. If it cannot be parsed,
        // the child exits with 2 before printing "writing", and the parent's waitForReadyRead then
        // fails.
        const auto parsed = store::StoreLocation::parse(args.at(4));
        if (!parsed)
            return 2;
        where = *parsed;
    }
    auto s = store::Store::open(where);
    // The parent blocks on waitForReadyRead until this line arrives. The flush matters because
    // stdout to a pipe is buffered, so without it the parent would wait out its 20 s timeout.
    std::fputs("writing\n", stdout);
    std::fflush(stdout);
    // The counters stand above every number the writer uses, as the issue keeps them.
    s->update(u"Sequence"_s, Row{{u"Invoice #"_s, 100000000}, {u"InvoiceNo"_s, 100000000}}, {});
    // Loops until the parent kills the process, so the function never returns normally. Invoice
    // numbers start at 100000 and stay far below the counters set above.
    for (int n = 100000;; ++n) {
        // One header and its two lines are committed together. A consistent backup therefore sees
        // all three rows or none, which is what the lines == 2 * heads check relies on.
        store::Transaction tx(*s);
        // The customer name holds a comma and double quotes. It is read back after the restore to
        // show that such text survives the backup unchanged.
        s->insert(u"Histhead"_s, Row{{u"Invoice #"_s, n}, {u"Invoice No"_s, n}, {u"Invoice Date"_s, QDate(2026, 12, 13)},
                                     {u"Invoice Goods Total"_s, QVariant::fromValue(Money::fromString(u"30.00"_s))},
                                     {u"CustomerName"_s, u"Busy, \"Counter\""_s}});
        for (int line = 1; line <= 2; ++line)
            s->insert(u"HistLine"_s, Row{{u"Invoice #"_s, n}, {u"Line #"_s, line}, {u"Quantity"_s, 1.5},
                                         {u"Unit Price"_s, QVariant::fromValue(Money::fromString(u"10.00"_s))}});
        // A kill that lands before this commit leaves no part of that invoice in the store.
        tx.commit();
    }
}

/// Rewrites one entry of a zip (to make a backup whose parts disagree).
void replaceEntry(const QString &zipPath, const QString &name, const QByteArray &bytes)
{
    // Any failed check returns from this void helper early and marks the calling test as failed.
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(zipPath).constData(), 0, &err);
    QVERIFY(za);
    // The last argument 0 means libzip does not free the buffer. The buffer is still read when
    // zip_close writes the archive, so the caller's bytes must stay alive until this function
    // returns.
    zip_source_t *src = zip_source_buffer(za, bytes.constData(), zip_uint64_t(bytes.size()), 0);
    // ZIP_FL_OVERWRITE replaces an existing entry with the same name instead of adding a second
    // one.
    QVERIFY(zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE) >= 0);
    QCOMPARE(zip_close(za), 0);
}

QByteArray readEntry(const QString &zipPath, const QString &name)
{
    int err = 0;
    // Opened read-only. If the archive cannot be opened, an empty array is returned and the
    // caller's manifest parse fails its check.
    zip_t *za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &err);
    if (!za)
        return {};
    zip_stat_t st;
    // The entry's uncompressed size from zip_stat sizes the buffer, so a single zip_fread reads
    // the whole entry.
    zip_stat(za, name.toUtf8().constData(), 0, &st);
    QByteArray out(qsizetype(st.size), Qt::Uninitialized);
    zip_file_t *f = zip_fopen(za, name.toUtf8().constData(), 0);
    zip_fread(f, out.data(), st.size);
    zip_fclose(f);
    // zip_discard closes the archive without writing anything back.
    zip_discard(za);
    return out;
}

/// A backup window that answers as a test tells it and remembers what it was shown.
class ScriptedWindow final : public comms::BackupWindow {
public:
    // nullopt is returned as-is and stands for the "Cancel backup" choice. An empty string keeps
    // the preset path.
    std::optional<QString> answer; ///< nullopt: "Cancel backup"; empty: the preset as it stands
    // While this is false, the window accepts whatever preset it is given, so backups go where the
    // code under test proposes.
    bool useAnswer = false;
    QString shownPath;
    bool shownFixed = false;
    // Counts how often the window was opened. Tests use it to show that a refusal or cancellation
    // came before the window.
    int shown = 0;
    // The second flag is ignored. Only the preset and whether the path is fixed are recorded.
    std::optional<QString> choosePath(const QString &preset, bool, bool pathFixed) override
    {
        ++shown;
        shownPath = preset;
        shownFixed = pathFixed;
        if (!useAnswer)
            return preset;
        return answer;
    }
};

} // namespace

// init gives each test function a new store. The temporary directory, clock and log list are
// members shared by every test in the case.
class TestBackup : public QObject {
    Q_OBJECT

    std::unique_ptr<TestStore> ts;
    // The store is released before a restore into its own location and opened again afterwards.
    std::unique_ptr<store::Store> store;
    QTemporaryDir dir;
    // Frozen at kNow, so dated names and log times come out the same on every run.
    platform::FixedClock clock{kNow};
    platform::MemoryRegistry registry;
    // Collects each line the backup code logs, through the callback set in context().
    QStringList logged;

    // Builds a context on the current store. Reports and the data home go under the temporary
    // directory, and the part prefix matches the Part IDs and branch marks used in the tests.
    std::unique_ptr<comms::BackupContext> context(platform::Prompter &p)
    {
        auto c = std::make_unique<comms::BackupContext>(*store, p, clock, registry);
        // The bool passed with each log line is ignored. Only the text is kept.
        c->log = [this](const QString &line, bool) { logged << line; };
        c->dataDirectory = ts->dataDirectory();
        c->reportsDirectory = dir.filePath(u"Reports"_s);
        c->dataHome = dir.filePath(u"home"_s);
        c->partPrefix = u"HSM"_s;
        c->programVersion = u"4.7.2"_s;
        return c;
    }

    // Takes a normal backup into the given folder with a window that accepts the preset, and
    // returns the path of the zip.
    QString backupOf(const QString &folder)
    {
        ScriptedPrompter p;
        auto c = context(p);
        ScriptedWindow w;
        const comms::BackupRun run = comms::RunBackup(*c, w, comms::BackupMode::Normal, {}, false, folder);
        // QVERIFY returns from the function it sits in, which must return void. The lambda gives
        // it that, so on failure the test is marked failed while the path is still returned.
        [&] { QVERIFY2(run.outcome.isDone(), qPrintable(run.outcome.message)); }();
        return run.zipPath;
    }

    // One sum per table that the backup covers, in BackupTables order. CompareSums returns an
    // empty string when two such lists agree.
    QList<comms::TableSum> sumsOf(store::Store &s)
    {
        QList<comms::TableSum> out;
        for (const QString &t : comms::BackupTables(s))
            out << comms::SumTable(s, t);
        return out;
    }

private Q_SLOTS:
    // The C locale keeps number and date formatting fixed in messages and CSV output.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init()
    {
        ts = std::make_unique<TestStore>();
        // Each test starts with a new store that has its schema and reference data.
        store = ts->openWithSchema();
        InitializeStore(*store);
        registry = platform::MemoryRegistry();
        logged.clear();
        // log.txt gives every backup at least one data-directory file to carry. The "altered file"
        // case and the two-file count in the consistency test depend on it.
        QFile log(QDir(ts->dataDirectory()).filePath(u"log.txt"_s));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write("13/12/2026 08:00 LOGGED ON\r\n");
    }
    void cleanup()
    {
        // The store is released before the TestStore it was opened from.
        store.reset();
        ts.reset();
    }

    // GIVEN another process issuing invoices WHEN a backup is taken THEN it verifies, holds whole
    // invoices only, and restores (on SQLite, and from PostgreSQL into both backends) to tables
    // that match the backup's manifest.
    void shouldBackUpConsistentlyWhileInvoicesAreIssued()
    {
        // The child is this same test binary. main sends it to runWriter when it sees --writer.
        QProcess writer;
        const bool sqlite = store->isSQLite();
        // "x" fills the placeholder slot so that the backend and location land at indexes 3 and 4.
        writer.start(QCoreApplication::applicationFilePath(),
                     {u"--writer"_s, u"x"_s, sqlite ? u"sqlite"_s : u"postgresql"_s,
                      sqlite ? ts->dataDirectory() : ts->location().url});
        QVERIFY(writer.waitForReadyRead(20000));
        // Waits until more than 20 invoices are committed, so the backup runs while writes are
        // still going on.
        QTRY_VERIFY_WITH_TIMEOUT(store->count(u"Histhead"_s) > 20, 20000);
        const QString zip = backupOf(dir.filePath(u"nightly"_s));
        // Counted after the backup while the writer still runs, so this is an upper bound on the
        // invoices the backup could hold.
        const qint64 afterBackup = store->count(u"Histhead"_s);
        writer.kill();
        writer.waitForFinished();
        QVERIFY(QFile::exists(zip));
        QCOMPARE(logged.last(), u"BACKUP - Data backed up to "_s + QDir::toNativeSeparators(dir.filePath(u"nightly"_s)));

        // Unpacks into its own folder and checks the backup against the schema version of the
        // running store.
        const comms::BackupCheck check = comms::VerifyBackup(zip, dir.filePath(u"verify"_s), store->catalogue().version());
        QVERIFY2(check.ok, qPrintable(check.message));
        const comms::TableSum *heads = check.manifest.table(u"Histhead"_s);
        const comms::TableSum *lines = check.manifest.table(u"HistLine"_s);
        QVERIFY(heads && lines);
        QVERIFY(heads->rows > 20);
        QVERIFY(heads->rows <= afterBackup);
        QCOMPARE(lines->rows, 2 * heads->rows); // never half an invoice
        QCOMPARE(check.manifest.backend, sqlite ? u"sqlite"_s : u"postgresql"_s);
        QCOMPARE(check.manifest.files.size(), 2); // log.txt and branch.txt
        // The branch mark written beside the reports must have the same size as BranchFileText
        // produces for the prefix.
        QCOMPARE(QFile(dir.filePath(u"Reports/branch.txt"_s)).size(), comms::BranchFileText(u"HSM"_s).size());

        // Restored into a SQLite store: every table as the backup holds it.
        TestStore target(TestStore::Backend::SQLite);
        target.openWithSchema();
        // For a SQLite target, keptAs names the previous store kept aside, which must exist
        // afterwards.
        const comms::RestoreResult r = comms::RestoreBackup(zip, target.location(), kNow, {u"pc"_s, u"me"_s, 1});
        QVERIFY2(r.ok(), qPrintable(r.message));
        QVERIFY(QFile::exists(r.keptAs));
        auto restored = target.open();
        // An empty result means every table sum in the restored store equals the manifest's.
        QCOMPARE(comms::CompareSums(check.manifest.tables, sumsOf(*restored)), QString());
        QCOMPARE(restored->count(u"Histhead"_s), heads->rows);
        QVERIFY(QFile::exists(QDir(target.dataDirectory()).filePath(u"log.txt"_s)));
        const auto row = restored->first(u"Histhead"_s);
        QCOMPARE(row->text(u"CustomerName"_s), u"Busy, \"Counter\""_s);

        // Only on PostgreSQL: the same backup is restored over the live schema it came from.
        if (!sqlite) {
            // From PostgreSQL into PostgreSQL: the new schema is swapped in, the old one kept.
            const qint64 before = store->count(u"Histhead"_s);
            // The open handle is released first and reopened once the restore is done.
            store.reset();
            const comms::RestoreResult pg = comms::RestoreBackup(zip, ts->location(), kNow.addSecs(60), {u"pc"_s, u"me"_s, 1});
            QVERIFY2(pg.ok(), qPrintable(pg.message));
            QVERIFY(pg.keptAs.startsWith(u"schema before_restore_"_s));
            store = ts->open();
            QCOMPARE(comms::CompareSums(check.manifest.tables, sumsOf(*store)), QString());
            // The writer kept adding invoices after the backup, so the restored count can only be
            // the same or lower.
            QVERIFY(store->count(u"Histhead"_s) <= before);
            // The restored store takes new rows with fresh identities.
            store->insert(u"Location"_s, Row{{u"Code"_s, u"Q"_s}, {u"Location"_s, u"Quiet bay"_s}});
        }
    }

    // Each row names a kind of damage and a fragment the refusal message must contain.
    void shouldRefuseADamagedOrNewerBackup_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("because");
        QTest::newRow("truncated") << u"truncate"_s << u"damaged or is not a backup"_s;
        QTest::newRow("altered byte") << u"flip"_s << u"cannot be read"_s;
        // One Stock row is backed up, and the manifest is edited to claim 2, so the recount
        // disagrees.
        QTest::newRow("row count changed") << u"rows"_s << u"table Stock holds"_s;
        QTest::newRow("altered file") << u"file"_s << u"the file log.txt does not match"_s;
        QTest::newRow("newer schema") << u"schema"_s << u"made by a newer version of the program"_s;
    }
    void shouldRefuseADamagedOrNewerBackup()
    {
        QFETCH(QString, damage);
        QFETCH(QString, because);
        // Exactly one Stock row before the backup, which the "rows" case contradicts.
        store->insert(u"Stock"_s, Row{{u"Part ID"_s, u"HSM000001"_s}, {u"Description"_s, u"FILTER"_s}});
        const QString zip = backupOf(dir.filePath(u"b"_s));
        QByteArray bytes;
        {
            QFile f(zip);
            QVERIFY(f.open(QIODevice::ReadOnly));
            bytes = f.readAll();
        }
        if (damage == u"truncate"_s) {
            QFile f(zip);
            // Cuts the archive to half its size, for example 8000 bytes down to 4000, which
            // removes the zip's central directory.
            QVERIFY(f.resize(bytes.size() / 2));
        } else if (damage == u"flip"_s) {
            // A byte inside the packed store (the manifest comes first).
            const qsizetype at = bytes.indexOf("lumora.db") + 400;
            // XOR with 0x55 changes four bits of one byte placed 400 bytes after the first
            // occurrence of the name "lumora.db" in the archive. If that name starts at offset
            // 1000, byte 1400 is altered.
            bytes[at] = char(bytes.at(at) ^ 0x55);
            QFile f(zip);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        } else if (damage == u"file"_s) {
            // The log file in the archive gets different content, so its stored checksum no longer
            // matches.
            replaceEntry(zip, u"files/log.txt"_s, "13/12/2026 08:00 LOGGED OFF\r\n");
        } else {
            // The manifest is read out, edited as an object and written back, so only the one
            // field under test changes.
            QByteArray manifest = readEntry(zip, u"manifest.json"_s);
            auto m = comms::Manifest::fromJson(manifest);
            QVERIFY(m);
            if (damage == u"rows"_s) {
                for (comms::TableSum &t : m->tables)
                    if (t.table == u"Stock"_s)
                        t.rows = 2;
            } else {
                m->schemaVersion = 99;
            }
            replaceEntry(zip, u"manifest.json"_s, m->toJson());
        }
        // Verification alone must already refuse, with the expected reason.
        const comms::BackupCheck check = comms::VerifyBackup(zip, dir.filePath(u"v"_s), store->catalogue().version());
        QVERIFY(!check.ok);
        QVERIFY2(check.message.contains(because), qPrintable(check.message));

        // The restore refuses it and leaves the current store and its files as they were.
        store->insert(u"Stock"_s, Row{{u"Part ID"_s, u"HSM000002"_s}});
        const QList<comms::TableSum> before = sumsOf(*store);
        store.reset();
        const comms::RestoreResult r = comms::RestoreBackup(zip, ts->location(), kNow, {u"pc"_s, u"me"_s, 1});
        QCOMPARE(r.status, comms::RestoreResult::Status::Refused);
        QVERIFY(r.message.contains(because));
        store = ts->open();
        QCOMPARE(comms::CompareSums(before, sumsOf(*store)), QString());
        QCOMPARE(store->count(u"Stock"_s), 2);
        // No before-restore-* folder may be left behind, so nothing was moved aside.
        QVERIFY(QDir(ts->dataDirectory()).entryList({u"before-restore-*"_s}, QDir::Dirs).isEmpty());
    }

    void shouldRefuseARestoreWhileAnotherWorkstationRuns()
    {
        const QString zip = backupOf(dir.filePath(u"b"_s));
        // A session for another workstation stays registered until the end of the function, which
        // is enough to block a restore.
        store::Sessions other(*store, {u"counter2"_s, u"sue"_s, qint64(::getpid()), kNow}, clock);
        const comms::RestoreResult r = comms::RestoreBackup(zip, ts->location(), kNow, {u"pc"_s, u"me"_s, 1});
        QCOMPARE(r.status, comms::RestoreResult::Status::Refused);
        QCOMPARE(r.message, AnotherWorkstationRunningMessage());
    }

    // The log-on and log-off backups go to their folders under the saved directory, each
    // replacing the previous copy; a viewing station or "Automated" off backs up nothing.
    void shouldPutAutomaticBackupsUnderTheSavedDirectory()
    {
        // Saved with a trailing "/", which the backup removes before storing the directory again.
        registry.setValue(u"Backup"_s, u"Directory"_s, QString(dir.filePath(u"saved"_s) + u"/"_s));
        ScriptedPrompter p;
        auto c = context(p);
        ScriptedWindow w;
        // Logon runs twice, so the second run must replace the first copy rather than add a dated
        // one.
        for (const QString &folder : {u"Logon"_s, u"Logoff"_s, u"Logon"_s}) {
            const comms::BackupRun run = comms::RunAutomaticBackup(*c, w, folder);
            QVERIFY2(run.outcome.isDone(), qPrintable(run.outcome.message));
            // Each automatic backup lands in saved/<folder>/lumora-backup.zip.
            QCOMPARE(run.zipPath, dir.filePath(u"saved/"_s + folder + u"/lumora-backup.zip"_s));
        }
        QCOMPARE(QDir(dir.filePath(u"saved/Logon"_s)).entryList(QDir::Files),
                 QStringList({u"branch.txt"_s, u"lumora-backup.zip"_s}));
        // The typed path was kept without its trailing separator.
        QCOMPARE(registry.text(u"Backup"_s, u"Directory"_s), dir.filePath(u"saved"_s));
        // One log line per successful run.
        QCOMPARE(logged.size(), 3);

        // A viewing station cancels without opening the window, and so does Automated set to
        // false.
        c->viewingStation = true;
        QCOMPARE(comms::RunAutomaticBackup(*c, w, u"Logoff"_s).outcome.status, Outcome::Status::Cancelled);
        c->viewingStation = false;
        registry.setValue(u"Backup"_s, u"Automated"_s, u"false"_s);
        QCOMPARE(comms::RunAutomaticBackup(*c, w, u"Logoff"_s).outcome.status, Outcome::Status::Cancelled);
        // Still 3: neither cancelled run opened the window.
        QCOMPARE(w.shown, 3);
        QVERIFY(p.verifyDone());
    }

    // A path of spaces counts as blank and is refused with an error. A cancel gives no prompt at
    // all.
    void shouldRefuseABlankPathAndKeepCancelQuiet()
    {
        ScriptedPrompter p;
        auto c = context(p);
        ScriptedWindow w;
        w.useAnswer = true;
        w.answer = u"   "_s;
        p.expectError(u"Cannot backup to no address !"_s);
        QVERIFY(comms::RunBackup(*c, w, comms::BackupMode::Normal, u"Logon"_s, true).outcome.isRefused());
        w.answer = std::nullopt;
        QVERIFY(comms::RunBackup(*c, w, comms::BackupMode::Normal, u"Logon"_s, true).outcome.isCancelled());
        QVERIFY(p.verifyDone());
        // Neither run logged anything or saved a backup directory.
        QVERIFY(logged.isEmpty());
        QVERIFY(!registry.contains(u"Backup"_s, u"Directory"_s));
    }

    void shouldReportAFailedBackupAsAFailure()
    {
        // The target is a file, so no folder can be made there.
        QFile blocker(dir.filePath(u"blocked"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ScriptedPrompter p;
        auto c = context(p);
        ScriptedWindow w;
        const QString target = dir.filePath(u"blocked/Logon"_s);
        p.expectError(comms::BackupFailedMessage(target, u"the folder cannot be created"_s));
        const comms::BackupRun run = comms::RunBackup(*c, w, comms::BackupMode::Normal, u"Logon"_s, false,
                                                      dir.filePath(u"blocked"_s));
        // A backup that cannot be written counts as refused, with the error shown and logged.
        QVERIFY(run.outcome.isRefused());
        QVERIFY(p.verifyDone());
        QCOMPARE(logged, QStringList{u"BACKUP - FAILED to back up to "_s + QDir::toNativeSeparators(target)
                                     + u": the folder cannot be created"_s});
    }

    void shouldExportForTheMainAgentOnlyWhenAloneAndDeleteOnlyItsOwnFiles_data()
    {
        // marked: the medium's branch.txt carries this branch's prefix. agree: the answer to the
        // delete question. exportsLeft: the exchange zips expected afterwards.
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("agree");
        QTest::addColumn<int>("exportsLeft");
        // Agreed, the earlier export is deleted and only the new one remains (1). Declined, or on
        // another branch's medium where nothing is asked, the old and new remain (2).
        QTest::newRow("own folder, agreed") << true << true << 1;
        QTest::newRow("own folder, declined") << true << false << 2;
        QTest::newRow("folder of someone else") << false << false << 2;
    }
    void shouldExportForTheMainAgentOnlyWhenAloneAndDeleteOnlyItsOwnFiles()
    {
        QFETCH(bool, marked);
        QFETCH(bool, agree);
        QFETCH(int, exportsLeft);
        const QString medium = dir.filePath(u"medium"_s);
        QDir().mkpath(medium);
        // An earlier export and an unrelated document are made as empty files. Only the export may
        // ever be deleted.
        QFile(medium + u"/lumora-exchange-20261201-100000.zip"_s).open(QIODevice::WriteOnly);
        QFile(medium + u"/letters.doc"_s).open(QIODevice::WriteOnly);
        QFile branch(medium + u"/branch.txt"_s);
        QVERIFY(branch.open(QIODevice::WriteOnly));
        branch.write(comms::BranchFileText(marked ? u"HSM"_s : u"OTH"_s));
        branch.close();
        // ZipDir points the export at the medium, and the window must be shown that folder as its
        // preset.
        registry.setValue(u"Backup"_s, u"ZipDir"_s, medium);

        // This workstation's session is handed to the context, so the export can tell whether any
        // other session exists.
        store::Sessions mine(*store, {u"pc"_s, u"me"_s, qint64(::getpid()), kNow}, clock);
        ScriptedPrompter p;
        auto c = context(p);
        c->sessions = &mine;
        ScriptedWindow w;
        {
            // Another workstation runs: refused before the window opens.
            auto second = ts->open();
            // A second connection with another workstation's session. Both are destroyed at the
            // end of this block, before the export that must succeed.
            store::Sessions other(*second, {u"counter2"_s, u"sue"_s, qint64(::getpid()), kNow}, clock);
            p.expectInform(AnotherWorkstationRunningMessage());
            QVERIFY(comms::RunExchangeExport(*c, w).outcome.isRefused());
            QCOMPARE(w.shown, 0);
        }
        // The delete question is expected only on a medium marked with this branch. Anywhere else
        // the prompter expects none.
        if (marked)
            p.expectConfirm(comms::DeleteEarlierExportsQuestion(medium), agree);
        const comms::BackupRun run = comms::RunExchangeExport(*c, w);
        QVERIFY2(run.outcome.isDone(), qPrintable(run.outcome.message));
        QVERIFY(p.verifyDone());
        QCOMPARE(w.shownPath, medium);
        QCOMPARE(QDir(medium).entryList({u"lumora-exchange-*.zip"_s}, QDir::Files).size(), exportsLeft);
        // Files that are not exports are never deleted.
        QVERIFY(QFile::exists(medium + u"/letters.doc"_s));
        QVERIFY(QFile::exists(run.zipPath));
        QFile mark(medium + u"/branch.txt"_s);
        QVERIFY(mark.open(QIODevice::ReadOnly));
        QCOMPARE(mark.readLine().trimmed(), marked ? QByteArray("HSM") : QByteArray("OTH")); // never another's mark
    }

    // lumora-admin for cron and servers: dated folders, verify, and a restore only when confirmed.
    void shouldBackUpAndRestoreFromTheCommandLine()
    {
        // The admin program's path comes from LUMORA_ADMIN. Without it, or on PostgreSQL, the test
        // is skipped.
        const QString admin = qEnvironmentVariable("LUMORA_ADMIN");
        if (admin.isEmpty() || !store->isSQLite())
            QSKIP("runs on SQLite through lumora-admin");
        store->insert(u"Location"_s, Row{{u"Code"_s, u"W"_s}, {u"Location"_s, u"Workshop"_s}});
        // Config and data homes point inside the temporary directory, so the admin program never
        // reads or writes the user's own settings. Each run waits up to 60 s and yields the exit
        // code.
        auto run = [&](const QStringList &args) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
            env.insert(u"XDG_DATA_HOME"_s, dir.filePath(u"home"_s));
            p.setProcessEnvironment(env);
            p.start(admin, args);
            p.waitForFinished(60000);
            return p.exitCode();
        };
        // --today fixes the date used to name dated folders.
        const QStringList data{u"--data"_s, ts->dataDirectory(), u"--today"_s, u"2026-12-13"_s};
        const QString root = dir.filePath(u"cron"_s);
        QCOMPARE(run(data + QStringList{u"backup"_s, u"--to"_s, root, u"--dated"_s}), 0);
        QCOMPARE(run(data + QStringList{u"backup"_s, u"--to"_s, root, u"--dated"_s}), 0);
        // A second dated backup on the same day takes the folder name with "_1" appended.
        QCOMPARE(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList({u"20261213"_s, u"20261213_1"_s}));
        const QString zip = root + u"/20261213_1/lumora-backup.zip"_s;
        QCOMPARE(run({u"backup"_s, u"verify"_s, zip}), 0);
        QFile::copy(zip, dir.filePath(u"cut.zip"_s));
        QFile cut(dir.filePath(u"cut.zip"_s));
        QVERIFY(cut.resize(cut.size() - 100));
        // Removing 100 bytes from the end damages the archive, and verify then exits with 1.
        QCOMPARE(run({u"backup"_s, u"verify"_s, cut.fileName()}), 1);
        // Unconfirmed: refused; into a new data directory: the store and its files arrive.
        const QString fresh = dir.filePath(u"fresh"_s);
        // Without --yes the restore is refused with exit code 3. With it, the store and log.txt
        // arrive in the new data directory.
        QCOMPARE(run({u"--data"_s, fresh, u"restore"_s, zip}), 3);
        QCOMPARE(run({u"--data"_s, fresh, u"restore"_s, zip, u"--yes"_s}), 0);
        auto restored = store::Store::open(store::StoreLocation::sqlite(fresh));
        QCOMPARE(restored->count(u"Location"_s), store->count(u"Location"_s));
        QVERIFY(QFile::exists(fresh + u"/log.txt"_s));
    }

    void shouldExportTablesAsCsv()
    {
        store->insert(u"Location"_s, Row{{u"Code"_s, u"W"_s}, {u"Location"_s, u"Workshop, \"bay 2\""_s}});
        QStringList written;
        // The table is asked for in lower case and still found. The file is named with the table's
        // own spelling, Location.csv.
        const QStringList files = comms::ExportTablesToCsv(*store, {u"location"_s}, dir.filePath(u"Reports"_s),
                                                           [&](const QString &l) { written << l; });
        QCOMPARE(files, QStringList{dir.filePath(u"Reports/Location.csv"_s)});
        QFile f(files.first());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        // Lines end in CRLF, so splitting on '\n' leaves a '\r' on each. The header also ends with
        // a comma.
        QCOMPARE(lines.first(), QByteArray("Code,Location,\r"));
        // A field with a comma is quoted and its inner quotes are doubled, so Workshop, "bay 2"
        // becomes "Workshop, ""bay 2""".
        QVERIFY(lines.contains(QByteArray("W,\"Workshop, \"\"bay 2\"\"\"\r")));
        QCOMPARE(written, QStringList{u"Exported to CSV, Location from management"_s});
    }
};

// A plain main is used so the binary can also act as the writer child. QTest runs only when the
// arguments do not start with --writer.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 5 && args.at(1) == u"--writer"_s)
        return runWriter(args);
    TestBackup t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_backup.moc"
