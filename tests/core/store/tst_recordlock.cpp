// SPDX-License-Identifier: GPL-3.0-or-later
// The record-lock guard: taken, re-taken by the same session, released on scope exit, taken over
// from a session whose program has ended.
#include "TestStore.h"

#include "platform/Clock.h"
#include "store/RecordLock.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <QTest>

using namespace lumora;
using namespace lumora::store;
using lumora::test::TestStore;

namespace {
const QString kTable = QStringLiteral("Stock");
const QString kKey = QStringLiteral("P000001");
} // namespace

class TestRecordLock : public QObject {
    Q_OBJECT

    platform::FixedClock m_clock{QDateTime(QDate(2026, 3, 4), QTime(9, 30))};

    Sessions::Identity who(const QString &host) const { return {host, QStringLiteral("ann"), 1, m_clock.now()}; }

private Q_SLOTS:
    void initTestCase()
    {
        if (TestStore::backendFromEnvironment() == TestStore::Backend::PostgreSQL && !TestStore::postgresAvailable())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    void shouldHoldTheRecordUntilTheGuardGoes()
    {
        // GIVEN two workstations on one store
        TestStore ts;
        auto s1 = ts.openWithSchema();
        auto s2 = ts.open();
        Sessions a(*s1, who(QStringLiteral("bay1")), m_clock);
        Sessions b(*s2, who(QStringLiteral("bay2")), m_clock);
        {
            // WHEN one takes the record
            const RecordLock lock(&a, kTable, kKey);
            QVERIFY(lock.held());
            QVERIFY(lock.owns());
            // THEN the other is refused while the guard lives
            const RecordLock refused(&b, kTable, kKey);
            QVERIFY(!refused);
            QVERIFY(!refused.owns());
        }
        // AND the record is free once the scope is left
        QVERIFY(!a.isLockedByAnyone(kTable, kKey));
        QVERIFY(RecordLock(&b, kTable, kKey).held());
    }

    void shouldLeaveARetakenLockToItsFirstHolder()
    {
        TestStore ts;
        auto s = ts.openWithSchema();
        Sessions a(*s, who(QStringLiteral("bay1")), m_clock);
        RecordLock outer(&a, kTable, kKey);
        {
            // An operation inside the edit takes the same record again ...
            RecordLock inner(&a, kTable, kKey);
            QVERIFY(inner.held());
            QVERIFY(!inner.owns());
            inner.release();
        }
        // ... and letting go of it keeps the edit's lock.
        QVERIFY(a.isLockedByAnyone(kTable, kKey));
        outer.release();
        QVERIFY(!a.isLockedByAnyone(kTable, kKey));
        outer.release(); // a second release is harmless
    }

    void shouldMoveTheLockWithTheGuard()
    {
        TestStore ts;
        auto s = ts.openWithSchema();
        Sessions a(*s, who(QStringLiteral("bay1")), m_clock);
        RecordLock kept;
        QVERIFY(!kept.held());
        {
            RecordLock taken(&a, kTable, kKey);
            kept = std::move(taken);
        }
        QVERIFY(kept.owns());
        QVERIFY(a.isLockedByAnyone(kTable, kKey));
        kept = RecordLock(); // assigning another guard lets go of the first
        QVERIFY(!a.isLockedByAnyone(kTable, kKey));
    }

    void shouldTakeOverTheLockOfAnEndedSession()
    {
        // GIVEN a lock row naming a registered session whose program is gone (no session file,
        // no server connection holding its advisory lock)
        TestStore ts;
        auto s = ts.openWithSchema();
        const qint64 ghost = s->insert(QStringLiteral("_Session"),
                                       Row{{QStringLiteral("Host"), QStringLiteral("bay9")},
                                           {QStringLiteral("User"), QStringLiteral("zed")},
                                           {QStringLiteral("Process"), 99},
                                           {QStringLiteral("Started"), m_clock.now()}});
        s->insert(QStringLiteral("_Lock"), Row{{QStringLiteral("Table"), kTable},
                                               {QStringLiteral("Key"), kKey},
                                               {QStringLiteral("Session"), ghost},
                                               {QStringLiteral("Taken"), m_clock.now()}});
        Sessions a(*s, who(QStringLiteral("bay1")), m_clock);
        // WHEN this workstation takes the record
        RecordLock lock(&a, kTable, kKey);
        // THEN it is taken over, and released as this guard's own
        QVERIFY(lock.owns());
        lock.release();
        QVERIFY(!a.isLockedByAnyone(kTable, kKey));
    }

    void shouldTreatEveryRecordAsFreeWithoutSessions()
    {
        RecordLock lock(nullptr, kTable, kKey);
        QVERIFY(lock.held());
        QVERIFY(!lock.owns());
        RecordLocks set(nullptr);
        QVERIFY(set.take(kTable, kKey));
        QVERIFY(set.holds(kTable, kKey));
    }

    void shouldReleaseEveryLockOfASet()
    {
        TestStore ts;
        auto s1 = ts.openWithSchema();
        auto s2 = ts.open();
        Sessions a(*s1, who(QStringLiteral("bay1")), m_clock);
        Sessions b(*s2, who(QStringLiteral("bay2")), m_clock);
        const RecordLock elsewhere(&b, kTable, QStringLiteral("P000003"));
        {
            RecordLocks set(&a);
            QVERIFY(set.take(kTable, kKey));
            QVERIFY(set.take(kTable, QStringLiteral("P000002")));
            QVERIFY(set.take(QStringLiteral("stock"), kKey)); // names match without case
            QVERIFY(!set.take(kTable, QStringLiteral("P000003")));
            QVERIFY(b.isLockedElsewhere(kTable, QStringLiteral("P000002")));
        }
        QVERIFY(!b.isLockedElsewhere(kTable, kKey));
        QVERIFY(!b.isLockedElsewhere(kTable, QStringLiteral("P000002")));
    }
};

QTEST_GUILESS_MAIN(TestRecordLock)
#include "tst_recordlock.moc"
