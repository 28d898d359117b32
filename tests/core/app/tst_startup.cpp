// SPDX-License-Identifier: GPL-3.0-or-later
#include "AdminRun.h"
#include "app/Conventions.h"
#include "app/Password.h"
#include "app/ReferenceData.h"
#include "app/Startup.h"
#include "platform/Clock.h"
#include "platform/InstanceGuard.h"
#include "platform/Registry.h"
#include "store/Store.h"
#include "ScriptedPrompter.h"
#include "TestStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

using namespace lumora;
using namespace Qt::StringLiterals;
using lumora::test::ScriptedPrompter;
using lumora::test::TestStore;

namespace {

const QDateTime kNow(QDate(2024, 6, 3), QTime(8, 30, 0));

/// One workstation's start-up over a shared test store: its own program folders, registry and
/// instance directory, the shared data directory.
struct Station {
    QTemporaryDir local;
    platform::FixedClock clock{kNow};
    platform::ClockWaiter waiter{clock};
    platform::MemoryRegistry registry;
    ScriptedPrompter prompter;
    StartupHooks hooks;
    int startOfDayRuns = 0;
    std::unique_ptr<Startup> startup;

    explicit Station(const TestStore &ts, const QString &computer = u"COUNTER1"_s)
    {
        hooks.startOfDay = [this](AppContext &, const platform::Progress &) { ++startOfDayRuns; };
        env.prompter = &prompter;
        env.clock = &clock;
        env.waiter = &waiter;
        env.registry = &registry;
        env.dataOption = ts.dataDirectory();
        env.programRoot = local.filePath(u"program"_s);
        env.instanceDirectory = local.filePath(u"run"_s);
        QDir().mkpath(env.instanceDirectory);
        env.computerName = computer;
        env.userName = u"sam"_s;
        env.version = u"4.2.1"_s;
        env.localeDateFormat = u"dd/MM/yy"_s;
        env.currencySymbol = QChar(0x00A3);
    }
    StartupEnvironment env;

    Startup &make()
    {
        startup = std::make_unique<Startup>(env, hooks);
        return *startup;
    }
    Startup::Result runAll() { return make().run(); }
};

QStringList listing(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

void touch(const QString &path, const QDateTime &when = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    if (when.isValid())
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

    std::unique_ptr<TestStore> ts;
    std::unique_ptr<store::Store> store;

    QVariant systemValue(const QString &field) { return store->first(u"System"_s)->value(field); }

private Q_SLOTS:
    void init()
    {
        ts = std::make_unique<TestStore>(TestStore::Backend::SQLite);
        QDir().mkpath(ts->dataDirectory());
        store = ts->openWithSchema();
        InitializeStore(*store);
    }
    void cleanup()
    {
        store.reset();
        ts.reset();
    }

    void shouldKeepACurrencySymbolOfSeveralCharacters()
    {
        // GIVEN a company that prices in Swiss francs
        SetCompanyConventions(*store, {u"CHF"_s, u"dd.MM.yyyy"_s});
        Station s(*ts);
        // WHEN a workstation starts THEN amounts carry the whole symbol, not its first letter
        QCOMPARE(s.runAll(), Startup::Result::Continue);
        QCOMPARE(s.startup->settings().currencySymbol, u"CHF"_s);
        QCOMPARE(DeadStockCaptions(s.startup->settings().currencySymbol).value(1), u"Over CHF500"_s);
    }

    void shouldStartAndStopAWorkstation()
    {
        // GIVEN a fresh store
        Station s(*ts);
        // WHEN the workstation starts
        QCOMPARE(s.runAll(), Startup::Result::Continue);
        // THEN the settings are filled, the defaults written, and it counts as running
        Startup &st = *s.startup;
        QCOMPARE(st.settings().dateFormat, u"dd/MM/yyyy"_s);
        QCOMPARE(st.settings().currencySymbol, QString(QChar(0x00A3)));
        QCOMPARE(st.frame().caption, u"VARNWELL GARAGE MANAGER"_s);
        QCOMPARE(st.frame().helpCaption, u"Program Version 4.2.1"_s);
        QVERIFY(st.frame().firstInvoiceMenuVisible);
        QVERIFY(QFileInfo(st.settings().dirs.reports).isDir());
        QVERIFY(QFileInfo(st.settings().dirs.privateDir).isDir());
        QVERIFY(QFileInfo(st.settings().dirs.netReport).isDir());
        QCOMPARE(s.registry.text(u"ThisComputer"_s, u"Filter"_s), u"A"_s);
        QCOMPARE(s.registry.text(u"Backup"_s, u"Automated"_s), u"true"_s);
        QCOMPARE(s.registry.text(u"ThisComputer"_s, u"ProgramVersion"_s), u"4.2.1"_s);
        QCOMPARE(systemValue(u"ReIndex"_s).toDate(), kNow.date());
        QCOMPARE(systemValue(u"Customer Notes"_s).toBool(), true);
        QCOMPARE(systemValue(u"Labour"_s).toBool(), false);
        QCOMPARE(systemValue(u"In Use"_s).toInt(), 1);
        QVERIFY(BusyFile::find(ts->dataDirectory()).isEmpty());
        QFile version(st.settings().dirs.reports + u"/version.txt"_s);
        QVERIFY(version.open(QIODevice::ReadOnly));
        QCOMPARE(version.readAll(), QByteArray(" - COUNTER1 updated to 4.2.1 - 03/06/2024 08:30:00\r\n"));
        // WHEN it closes THEN it no longer counts
        st.formClose();
        st.formDestroy();
        QCOMPARE(systemValue(u"In Use"_s).toInt(), 0);
        QVERIFY(s.prompter.verifyDone());
    }

    void shouldEndOnAnInvoiceDatedTomorrow()
    {
        // GIVEN an issued invoice dated tomorrow
        store->insert(u"Histhead"_s, {{u"Invoice #"_s, 5}, {u"Invoice Date"_s, kNow.date().addDays(1)}});
        const QStringList before = listing(ts->dataDirectory());
        Station s(*ts);
        s.prompter.expectInform(HistoryClockMessage());
        // WHEN the workstation starts THEN the clock message ends it with nothing written
        QCOMPARE(s.runAll(), Startup::Result::End);
        QVERIFY(s.prompter.verifyDone());
        QCOMPARE(listing(ts->dataDirectory()), before);
        QVERIFY(!s.registry.contains(u"ThisComputer"_s, u"Filter"_s));
        QVERIFY(!QFileInfo::exists(s.env.programRoot));
        QVERIFY(systemValue(u"ReIndex"_s).isNull());
        QCOMPARE(systemValue(u"In Use"_s).toInt(), 0);
    }

    void shouldPassTheClockCheckWithTodaysInvoice()
    {
        store->insert(u"Histhead"_s, {{u"Invoice #"_s, 5}, {u"Invoice Date"_s, kNow.date()}});
        Station s(*ts);
        QCOMPARE(s.runAll(), Startup::Result::Continue);
        QVERIFY(!s.startup->frame().firstInvoiceMenuVisible);
    }

    void shouldAnswerTheBusyFile_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No ends") << false;
        QTest::newRow("Yes deletes and goes on") << true;
    }

    void shouldAnswerTheBusyFile()
    {
        QFETCH(bool, yes);
        // GIVEN a busy file left in the data directory
        touch(ts->dataDirectory() + u"/Busy.txt"_s);
        Station s(*ts);
        s.prompter.expectConfirm(BusyFileQuestion(), yes);
        if (yes)
            s.prompter.expectInform(BusyFileDeletedMessage());
        // WHEN the workstation starts
        const Startup::Result r = s.runAll();
        // THEN No ends it with the file and every table as they were; Yes deletes it and starts
        QVERIFY(s.prompter.verifyDone());
        QCOMPARE(r, yes ? Startup::Result::Continue : Startup::Result::End);
        QCOMPARE(BusyFile::find(ts->dataDirectory()).isEmpty(), yes);
        QCOMPARE(s.startOfDayRuns, yes ? 1 : 0);
        QCOMPARE(systemValue(u"ReIndex"_s).isNull(), !yes);
        QCOMPARE(s.registry.contains(u"ThisComputer"_s, u"Filter"_s), yes);
    }

    void shouldRunTheStartOfDayWorkOnceADay()
    {
        // GIVEN a first start today
        Station first(*ts);
        QCOMPARE(first.runAll(), Startup::Result::Continue);
        QCOMPARE(first.startOfDayRuns, 1);
        QVERIFY(first.startup->frame().startOfDayRan);
        QVERIFY(StartOfDayDone(ts->dataDirectory(), kNow.date()));
        QVERIFY(QFile::exists(ts->dataDirectory() + u"/20240603OpenInv.txt"_s));
        first.startup.reset();
        // WHEN a second workstation starts the same day THEN it skips the work
        Station second(*ts, u"COUNTER2"_s);
        QCOMPARE(second.runAll(), Startup::Result::Continue);
        QCOMPARE(second.startOfDayRuns, 0);
        // AND the next day the work runs again
        Station nextDay(*ts);
        nextDay.clock.advanceSeconds(24 * 3600);
        QCOMPARE(nextDay.runAll(), Startup::Result::Continue);
        QCOMPARE(nextDay.startOfDayRuns, 1);
        QVERIFY(BusyFile::find(ts->dataDirectory()).isEmpty());
    }

    void shouldLeaveTheStartOfDayWorkToTheHolderOfTheBusyFile()
    {
        // GIVEN another workstation creates the busy file while this one loads
        Station s(*ts);
        Startup &st = s.make();
        QCOMPARE(st.beforeSplash(), Startup::Result::Continue);
        QCOMPARE(st.createData(), Startup::Result::Continue);
        BusyFile other(ts->dataDirectory());
        QVERIFY(other.create());
        // WHEN this one creates its main window
        QCOMPARE(st.formCreate(), Startup::Result::Continue);
        // THEN it skips the work and leaves the other's busy file alone
        QCOMPARE(s.startOfDayRuns, 0);
        QVERIFY(!BusyFile::find(ts->dataDirectory()).isEmpty());
        QVERIFY(!StartOfDayDone(ts->dataDirectory(), kNow.date()));
    }

    void shouldDeleteTheBusyFileWhenTheStartOfDayWorkFails()
    {
        // GIVEN start-of-day work that fails
        Station s(*ts);
        s.hooks.startOfDay = [](AppContext &, const platform::Progress &) {
            throw store::StoreError(u"Archive failed"_s);
        };
        s.prompter.expectError(u"Archive failed"_s);
        // WHEN the workstation starts THEN it goes on, without the busy file or today's marker
        QCOMPARE(s.runAll(), Startup::Result::Continue);
        QVERIFY(s.prompter.verifyDone());
        QVERIFY(BusyFile::find(ts->dataDirectory()).isEmpty());
        QVERIFY(!StartOfDayDone(ts->dataDirectory(), kNow.date()));
    }

    void shouldEmptyThePricesDirectoryAfterTenDays_data()
    {
        QTest::addColumn<int>("ageDays");
        QTest::addColumn<bool>("emptied");
        QTest::newRow("10 days") << 10 << false;
        QTest::newRow("11 days") << 11 << true;
    }

    void shouldEmptyThePricesDirectoryAfterTenDays()
    {
        QFETCH(int, ageDays);
        QFETCH(bool, emptied);
        // GIVEN price files with a marker of some age
        Station s(*ts);
        const QString prices = s.env.programRoot + u"/Prices"_s;
        touch(prices + u"/VARNWELL.TXT"_s, QDateTime(kNow.date().addDays(-ageDays), QTime(23, 0)));
        touch(prices + u"/prices1.csv"_s);
        // WHEN the workstation starts THEN the directory is emptied only after ten days
        QCOMPARE(s.runAll(), Startup::Result::Continue);
        QCOMPARE(s.startup->frame().pricesEmptied, emptied);
        QCOMPARE(listing(prices).isEmpty(), emptied);
    }

    void shouldRunOnlyOnce()
    {
        // GIVEN a copy already running on this machine
        Station s(*ts);
        platform::InstanceGuard running(kInstanceName, s.env.instanceDirectory);
        QVERIFY(running.tryAcquire());
        s.prompter.expectWarn(SingleInstanceMessage());
        // WHEN a second copy starts THEN it shows the message and ends
        QCOMPARE(s.runAll(), Startup::Result::End);
        QVERIFY(s.prompter.verifyDone());
        QVERIFY(running.isHeld());
        QCOMPARE(systemValue(u"In Use"_s).toInt(), 0);
    }

    void shouldEndWhenTheDataDirectoryIsMissing()
    {
        // GIVEN a configured data location on a share that is not there (a directory named with
        // --data for one run is made instead)
        Station s(*ts);
        const QString offline = s.local.filePath(u"offline-share/DATA"_s);
        s.env.dataOption.clear();
        s.env.storeOption.clear();
        s.registry.setValue(setting::kAliases, setting::kDataAlias, offline);
        s.prompter.expectInform(DataDirectoryMissingMessage());
        QCOMPARE(s.runAll(), Startup::Result::End);
        QVERIFY(s.prompter.verifyDone());
        QVERIFY(!QFileInfo::exists(offline));
    }

    void shouldAskAboutAPriceUpdate_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No ends") << false;
        QTest::newRow("Yes deletes and goes on") << true;
    }

    void shouldAskAboutAPriceUpdate()
    {
        QFETCH(bool, yes);
        touch(ts->dataDirectory() + u"/prices.txt"_s);
        Station s(*ts);
        s.prompter.expectConfirm(PriceUpdateQuestion(), yes);
        QCOMPARE(s.runAll(), yes ? Startup::Result::Continue : Startup::Result::End);
        QVERIFY(s.prompter.verifyDone());
        QCOMPARE(QFile::exists(ts->dataDirectory() + u"/prices.txt"_s), !yes);
    }

    void shouldCountRunningWorkstations()
    {
        // GIVEN two workstations running
        Station a(*ts);
        Station b(*ts, u"COUNTER2"_s);
        QCOMPARE(a.runAll(), Startup::Result::Continue);
        QCOMPARE(b.runAll(), Startup::Result::Continue);
        QCOMPARE(systemValue(u"In Use"_s).toInt(), 2);
        // WHEN one closes THEN the count follows
        b.startup->formDestroy();
        QCOMPARE(systemValue(u"In Use"_s).toInt(), 1);
    }

    void shouldWriteTheLogOnLineAndRotateABigLog()
    {
        // GIVEN logging switched on
        store->update(u"System"_s, {{u"Log File"_s, true}}, {});
        Station s(*ts);
        QCOMPARE(s.runAll(), Startup::Result::Continue);
        QFile log(ts->dataDirectory() + u"/log.txt"_s);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray("03/06/2024 08:30:00, COUNTER1,sam, LOGGED ON - Program Version 4.2.1\r\n"));
        log.close();
        // WHEN the log has grown beyond 250000 bytes and the main window activates
        QVERIFY(log.open(QIODevice::Append));
        log.write(QByteArray(250000, 'x'));
        log.close();
        // THEN it is emptied into the old logs
        QVERIFY(s.startup->formActivate());
        QVERIFY(!log.exists());
        QVERIFY(QFile::exists(s.startup->settings().dirs.oldLogs() + u"/20240603.txt"_s));
    }

    void shouldCallTheBackupHooksOnlyWhenAutomated_data()
    {
        QTest::addColumn<QString>("automated");
        QTest::addColumn<int>("calls");
        QTest::newRow("true") << u"true"_s << 2;
        QTest::newRow("false") << u"false"_s << 0;
    }

    void shouldCallTheBackupHooksOnlyWhenAutomated()
    {
        QFETCH(QString, automated);
        QFETCH(int, calls);
        Station s(*ts);
        s.registry.setValue(u"Backup"_s, u"Automated"_s, automated);
        int backups = 0;
        s.hooks.logOnBackup = [&](AppContext &) { ++backups; };
        s.hooks.logOffBackup = [&](AppContext &) { ++backups; };
        QCOMPARE(s.runAll(), Startup::Result::Continue);
        s.startup->formClose();
        QCOMPARE(backups, calls);
    }

    void shouldRunTheStartUpChecksFromTheAdminTool()
    {
        // GIVEN a busy file, and lumora-admin with its own settings and runtime folders
        const QString admin = qEnvironmentVariable("LUMORA_ADMIN");
        if (admin.isEmpty())
            QSKIP("LUMORA_ADMIN is set by ctest");
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"share"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, home.path());
        auto run = [&](const QStringList &args, const QByteArray &input = {}) {
            QHash<QString, QString> vars;
            for (const QString &name : env.keys())
                vars.insert(name, env.value(name));
            return lumora::test::runAdmin(QStringList{u"--data"_s, ts->dataDirectory()} + args, input, vars).code;
        };
        touch(ts->dataDirectory() + u"/busy.txt"_s);
        // WHEN the checks run THEN No refuses and keeps the file; Yes deletes it and passes
        QCOMPARE(run({u"startup-check"_s, u"--no"_s}), 3);
        QVERIFY(QFile::exists(ts->dataDirectory() + u"/busy.txt"_s));
        QCOMPARE(run({u"startup-check"_s, u"--yes"_s}), 0);
        QVERIFY(!QFile::exists(ts->dataDirectory() + u"/busy.txt"_s));
        // AND the password is read from standard input, never from the command line
        QCOMPARE(run({u"password"_s, u"set"_s}, "sesame\n"), 0);
        QVERIFY(VerifyPassword(systemValue(u"Password"_s).toString(), u"sesame"_s));
        QCOMPARE(run({u"settings"_s, u"set"_s, u"ThisComputer/ShowLogo"_s, u"perhaps"_s}), 2);
    }

    void shouldWarnAndContinueWithoutTheDatabank()
    {
        // GIVEN a viewing station whose databank is not reachable
        Station s(*ts);
        s.registry.setValue(u"Aliases"_s, u"databank"_s, s.local.filePath(u"no-databank"_s));
        s.prompter.expectInform(DatabankMissingMessage()).expectConfirm(DatabankContinueQuestion(), true);
        QCOMPARE(s.runAll(), Startup::Result::Continue);
        QVERIFY(s.prompter.verifyDone());
        // THEN it views the local data without start-of-day work or running count
        QVERIFY(s.startup->settings().viewingStation);
        QCOMPARE(s.startOfDayRuns, 0);
        QCOMPARE(systemValue(u"In Use"_s).toInt(), 0);
        QVERIFY(s.startup->frame().caption.startsWith(u"[MULTICO] - "_s));
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
