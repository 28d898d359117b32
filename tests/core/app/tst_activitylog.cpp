// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ActivityLog.h"
#include "app/FileHelpers.h"
#include "platform/Clock.h"
#include "ScriptedPrompter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace lumora;
using namespace Qt::StringLiterals;
using lumora::test::ScriptedPrompter;

namespace {

/// Moves the clock forward instead of sleeping, and lets a test act after each wait.
class SteppingWaiter final : public platform::Waiter {
public:
    explicit SteppingWaiter(platform::FixedClock &clock) : m_clock(clock) {}
    void waitSeconds(int seconds) override
    {
        m_clock.advanceSeconds(seconds);
        ++waits;
        if (afterWait)
            afterWait(waits);
    }
    int waits = 0;
    std::function<void(int)> afterWait;

private:
    platform::FixedClock &m_clock;
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, qint64 size)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(size, 'x'));
}

} // namespace

class TestActivityLog : public QObject {
    Q_OBJECT

    struct Fixture {
        QTemporaryDir dir;
        platform::FixedClock clock{QDateTime(QDate(2024, 6, 3), QTime(14, 5, 9))};
        SteppingWaiter waiter{clock};
        bool enabled = true;
        ActivityLog log{config(), clock, waiter, [this] { return enabled; }};

        ActivityLogConfig config() const
        {
            ActivityLogConfig c;
            c.logFile = dir.filePath(u"data/log.txt"_s);
            c.fallbackFile = dir.filePath(u"PrivDir/LocalLog.txt"_s);
            c.oldLogsDir = dir.filePath(u"data/NetReport/data/system/oldlogs"_s);
            c.computerName = u"COUNTER1"_s;
            c.userName = u"sam"_s;
            c.dateFormat = u"dd/MM/yyyy"_s;
            return c;
        }
        Fixture() { QDir().mkpath(dir.filePath(u"data"_s)); }
        QString logFile() const { return log.config().logFile; }
    };

private Q_SLOTS:
    void shouldWriteTheSystemsLineFormat()
    {
        // GIVEN logging switched on
        Fixture f;
        // WHEN two entries are written
        f.log.write(u"1234 OPENED"_s);
        f.clock.advanceSeconds(61);
        f.log.write(u"ISSUED 1234"_s);
        // THEN each is a CR LF line: date-time, computer,user, message
        QCOMPARE(readAll(f.logFile()), QByteArray("03/06/2024 14:05:09, COUNTER1,sam, 1234 OPENED\r\n"
                                                  "03/06/2024 14:06:10, COUNTER1,sam, ISSUED 1234\r\n"));
    }

    void shouldWriteOnlyAlwaysEntriesWhenSwitchedOff()
    {
        // GIVEN logging switched off
        Fixture f;
        f.enabled = false;
        // WHEN an ordinary and an always-logged entry are written
        f.log.write(u"1234 OPENED"_s);
        QCOMPARE(f.log.lastLanded(), ActivityLog::Landed::Nowhere);
        f.log.writeAlways(u"Exported to CSV, Customer from management"_s);
        // THEN only the second is there, and the switch was never touched
        QCOMPARE(readAll(f.logFile()), QByteArray("03/06/2024 14:05:09, COUNTER1,sam, Exported to CSV, Customer from management\r\n"));
        QVERIFY(!f.enabled);
    }

    void shouldWaitForALogHeldElsewhere_data()
    {
        QTest::addColumn<int>("heldForSeconds");
        QTest::addColumn<int>("expectedWaits");
        QTest::addColumn<bool>("inFallback");
        QTest::newRow("free") << 0 << 0 << false;
        QTest::newRow("held 3 s") << 3 << 3 << false;
        QTest::newRow("held for the 30th attempt") << 29 << 29 << false;
        QTest::newRow("held past 30 attempts") << 1000 << 29 << true;
    }

    void shouldWaitForALogHeldElsewhere()
    {
        QFETCH(int, heldForSeconds);
        QFETCH(int, expectedWaits);
        QFETCH(bool, inFallback);
        // GIVEN another holder of the log's lock, released after some seconds
        Fixture f;
        auto holder = std::make_unique<LogFileLock>(f.logFile());
        QVERIFY(holder->isHeld());
        f.waiter.afterWait = [&](int waits) {
            if (waits >= heldForSeconds)
                holder->release();
        };
        if (heldForSeconds == 0)
            holder->release();
        const QDateTime start = f.clock.now();
        // WHEN an entry is written
        f.log.write(u"STOCK RECORD MANUAL ADJUST aborted"_s);
        // THEN it waited one second per failed attempt and landed where expected
        QCOMPARE(f.waiter.waits, expectedWaits);
        QCOMPARE(start.secsTo(f.clock.now()), qint64(expectedWaits));
        const QByteArray line = "03/06/2024 14:05:09, COUNTER1,sam, STOCK RECORD MANUAL ADJUST aborted\r\n";
        QCOMPARE(f.log.lastLanded(), inFallback ? ActivityLog::Landed::Fallback : ActivityLog::Landed::Log);
        QCOMPARE(readAll(f.logFile()), inFallback ? QByteArray() : line);
        QCOMPARE(readAll(f.log.config().fallbackFile), inFallback ? line : QByteArray());
    }

    void shouldRotateIntoDatedOldLogs()
    {
        // GIVEN a log
        Fixture f;
        ScriptedPrompter p;
        const QString old = f.log.config().oldLogsDir;
        // WHEN it is emptied three times on one day and once the next day
        for (int i = 0; i < 3; ++i) {
            f.log.write(u"entry %1"_s.arg(i));
            QVERIFY(f.log.rotate(p));
            QVERIFY(!QFile::exists(f.logFile()));
        }
        f.clock.advanceSeconds(24 * 3600);
        f.log.write(u"next day"_s);
        QVERIFY(f.log.rotate(p));
        // THEN the copies are yyyymmdd, yyyymmdd_1, yyyymmdd_2 and the next day's date
        QCOMPARE(QDir(old).entryList(QDir::Files, QDir::Name),
                 QStringList({u"20240603.txt"_s, u"20240603_1.txt"_s, u"20240603_2.txt"_s, u"20240604.txt"_s}));
        QVERIFY(readAll(old + u"/20240603_1.txt"_s).endsWith("entry 1\r\n"));
        QVERIFY(p.verifyDone());
    }

    void shouldReportALogThatCannotBeEmptied()
    {
        // GIVEN a log held by another workstation
        Fixture f;
        f.log.write(u"entry"_s);
        LogFileLock holder(f.logFile());
        ScriptedPrompter p;
        p.expectError(u"Error deleting. File is probably open elsewhere"_s);
        // WHEN it is emptied THEN the error shows and the log stays
        QVERIFY(!f.log.rotate(p));
        QVERIFY(QFile::exists(f.logFile()));
        QVERIFY(p.verifyDone());
    }

    void shouldRotateOnlyBeyond250000Bytes_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("rotated");
        QTest::newRow("250000") << qint64(250000) << false;
        QTest::newRow("250001") << qint64(250001) << true;
    }

    void shouldRotateOnlyBeyond250000Bytes()
    {
        QFETCH(qint64, size);
        QFETCH(bool, rotated);
        Fixture f;
        writeBytes(f.logFile(), size);
        ScriptedPrompter p;
        QCOMPARE(f.log.rotateIfLarge(p), rotated);
        QCOMPARE(QFile::exists(f.logFile()), !rotated);
        QCOMPARE(QFile::exists(f.log.config().oldLogsDir + u"/20240603.txt"_s), rotated);
    }

    void shouldAppendToTheDownTuneFile()
    {
        QTemporaryDir dir;
        QVERIFY(AppendDownTune(dir.path(), u"ABC123,4"_s));
        QVERIFY(AppendDownTune(dir.path(), u"XYZ9,1"_s));
        QCOMPARE(readAll(dir.filePath(u"DownTune.txt"_s)), QByteArray("ABC123,4\r\nXYZ9,1\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestActivityLog)
#include "tst_activitylog.moc"
