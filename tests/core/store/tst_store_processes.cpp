// SPDX-License-Identifier: GPL-3.0-or-later
// Several workstations at once: real lumora-admin processes against one store.
#include "TestStore.h"

#include "app/ReferenceData.h"
#include "platform/Clock.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTest>

using namespace lumora;
using namespace lumora::store;
using lumora::test::TestStore;

// Runs real lumora-admin child processes against the same TestStore as an in-process Sessions
// object, so several workstations compete for locks and sequence numbers at once.
class TestStoreProcesses : public QObject {
    Q_OBJECT

    platform::FixedClock m_clock{QDateTime(QDate(2026, 3, 4), QTime(9, 30))};

    static QString admin() { return qEnvironmentVariable("LUMORA_ADMIN"); }

    // The store's own arguments come first, so the child opens the same store as the test; the
    // child must start within 10 seconds.
    static void startAdmin(QProcess &p, const TestStore &ts, const QStringList &args)
    {
        p.setProgram(admin());
        p.setArguments(ts.adminArguments() + args);
        p.start();
        QVERIFY2(p.waitForStarted(10000), qPrintable(p.errorString()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (admin().isEmpty())
            QSKIP("LUMORA_ADMIN is not set (run through ctest)");
        // PostgreSQL runs are skipped when no test server answers; SQLite runs need nothing more.
        if (TestStore::backendFromEnvironment() == TestStore::Backend::PostgreSQL && !TestStore::postgresAvailable())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    void shouldTakeOverTheLockOfAKilledWorkstation()
    {
        TestStore ts;
        auto s = ts.open();
        InitializeStore(*s);

        QProcess holder;
        // In hold mode the child prints the line "held" once it has the lock, then keeps running,
        // so the lock stays taken until it exits.
        startAdmin(holder, ts, {QStringLiteral("lock"), QStringLiteral("hold"), QStringLiteral("Invhead"), QStringLiteral("1001")});
        QVERIFY(holder.waitForReadyRead(15000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

        Sessions mine(*s, {QStringLiteral("bay2"), QStringLiteral("bob"), 2, m_clock.now()}, m_clock);
        // The record is locked by the child, so this try fails; the live count is 2, the child's
        // session plus this one.
        QVERIFY(!mine.tryLock(QStringLiteral("Invhead"), QStringLiteral("1001")));
        QCOMPARE(mine.liveSessionCount(), 2);

        QProcess other;
        // In try mode the child exits at once; exit code 3 means the record is in use elsewhere.
        startAdmin(other, ts, {QStringLiteral("lock"), QStringLiteral("try"), QStringLiteral("Invhead"), QStringLiteral("1001")});
        QVERIFY(other.waitForFinished(15000));
        QCOMPARE(other.exitCode(), 3); // in use elsewhere

        // Killed, the holder gets no chance to release anything, so the takeover below has to rely
        // on detecting a dead session.
        holder.kill(); // SIGKILL: no chance to release anything
        QVERIFY(holder.waitForFinished(10000));

        // A database server sees the killed program's connection close a moment later.
        QTRY_VERIFY_WITH_TIMEOUT(mine.tryLock(QStringLiteral("Invhead"), QStringLiteral("1001")), 5000);
        // After the takeover only this session is live.
        QCOMPARE(mine.liveSessionCount(), 1);
    }

    void shouldKeepALiveWorkstationsLocks_WhenItsSessionFileIsDeleted()
    {
        if (TestStore::backendFromEnvironment() != TestStore::Backend::SQLite)
            QSKIP("Session files are kept on SQLite only");
        // GIVEN a workstation holding a record, whose session file somebody deletes
        TestStore ts;
        auto s = ts.open();
        InitializeStore(*s);
        QProcess holder;
        startAdmin(holder, ts, {QStringLiteral("lock"), QStringLiteral("hold"), QStringLiteral("Invhead"), QStringLiteral("1001")});
        QVERIFY(holder.waitForReadyRead(15000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
        // On SQLite each live session keeps a file named after its id with the extension .lock, in
        // .sessions under the data directory.
        const QDir files(QDir(ts.dataDirectory()).filePath(QStringLiteral(".sessions")));
        const QStringList before = files.entryList(QDir::Files);
        // Only the holder's file exists yet, since this process has not opened its Sessions.
        QCOMPARE(before.size(), 1);
        QVERIFY(QFile::remove(files.filePath(before.first())));

        // WHEN another workstation wants the record and counts the workstations
        Sessions mine(*s, {QStringLiteral("bay2"), QStringLiteral("bob"), 2, m_clock.now()}, m_clock);
        // THEN the running one still holds it
        QVERIFY(!mine.tryLock(QStringLiteral("Invhead"), QStringLiteral("1001")));
        // A missing file alone does not make the holder count as dead: it still holds the lock and
        // is still counted.
        QCOMPARE(mine.liveSessionCount(), 2);

        // AND a program whose own file was deleted puts it back on its next check
        const QString own = files.filePath(QStringLiteral("%1.lock").arg(mine.id()));
        QVERIFY(QFile::remove(own));
        // Counting live sessions recreates this session's own deleted file.
        QCOMPARE(mine.liveSessionCount(), 2);
        QVERIFY(QFile::exists(own));

        // AND once the holder is killed, its lock is taken over and nothing of it is left behind
        holder.kill();
        QVERIFY(holder.waitForFinished(10000));
        // Tried once, without the retry the first test waits through.
        QVERIFY(mine.tryLock(QStringLiteral("Invhead"), QStringLiteral("1001")));
        QCOMPARE(mine.liveSessionCount(), 1);
        // Nothing of the killed holder remains; only this session's file is left.
        QCOMPARE(files.entryList(QDir::Files), QStringList{QStringLiteral("%1.lock").arg(mine.id())});
    }

    void shouldDrawDistinctConsecutiveNumbersFromTwoProcesses()
    {
        TestStore ts;
        {
            // The setup handle goes out of scope before the children start.
            auto s = ts.open();
            InitializeStore(*s);
        }
        QProcess a, b;
        // Each child draws 500 numbers from the counter, printing one per line.
        const QStringList args = {QStringLiteral("sequence"), QStringLiteral("next"), QStringLiteral("Invoice #"),
                                  QStringLiteral("--count"), QStringLiteral("500")};
        startAdmin(a, ts, args);
        startAdmin(b, ts, args);
        QVERIFY(a.waitForFinished(120000));
        QVERIFY(b.waitForFinished(120000));
        QCOMPARE(a.exitCode(), 0);
        QCOMPARE(b.exitCode(), 0);
        QSet<int> numbers;
        int drawn = 0;
        // Blank lines, such as the one after the last newline, are not draws.
        for (QProcess *p : {&a, &b}) {
            for (const QByteArray &line : p->readAllStandardOutput().split('\n')) {
                if (line.trimmed().isEmpty())
                    continue;
                numbers.insert(line.trimmed().toInt());
                ++drawn;
            }
        }
        // 500 + 500 = 1000 draws, all different, so no number was handed out twice.
        QCOMPARE(drawn, 1000);
        QCOMPARE(numbers.size(), 1000);
        // The draws must fill 1000 to 1999 with no gaps, whichever child took which.
        for (int n = 1000; n < 2000; ++n)
            QVERIFY2(numbers.contains(n), qPrintable(QString::number(n)));
        auto s = ts.open();
        // The stored counter holds the next number to hand out: after 1000 draws from 1000, it is
        // 2000.
        QCOMPARE(s->first(QStringLiteral("Sequence"))->integer(QStringLiteral("Invoice #")), 2000);
    }
};

QTEST_GUILESS_MAIN(TestStoreProcesses)
#include "tst_store_processes.moc"
