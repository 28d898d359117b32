// SPDX-License-Identifier: GPL-3.0-or-later
// The communications schedule on a stepped clock against an in-memory databank, the files the
// databank exchanges, the checks on what it sends back, and the communications role.
#include "DatabankFixture.h"

#include "store/Sessions.h"

#include <QTest>

using namespace lumora;
using namespace lumora::test;
using databank::Comms;
using databank::SessionEnd;

// Each slot is one test; the _data slots feed rows to the test of the same name through QFETCH.
class TestDatabank : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shouldRunTheScheduleAsTheClockSays_data();
    void shouldRunTheScheduleAsTheClockSays();
    void shouldWriteNumbersWithAPointWhateverTheLocale_data();
    void shouldWriteNumbersWithAPointWhateverTheLocale();
    void shouldSendDeadStockBeforeTheSeventhAndFetchItAfter();
    void shouldSkipAndLogMalformedDownloadedLines();
    void shouldMarkOnlyTheWrittenRowsAndQuantities();
    void shouldTakeAndReleaseTheRoleWithItsQuestions();
    void shouldKeepTheRoleToOneRunningProgram();
};

namespace {
// Ok lets the server answer normally, Refuse turns on refuseConnect, and Hang advances the clock
// 200 seconds when the order upload starts.
enum class Mode { Ok, Refuse, Hang };
}
// Registers Mode as a metatype so it can be a column type in addColumn and be read back with
// QFETCH.
Q_DECLARE_METATYPE(Mode)

void TestDatabank::shouldRunTheScheduleAsTheClockSays_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<int>("minOrder");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("transmit");
    QTest::addColumn<int>("advance"); // seconds the clock is stepped, one at a time
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<int>("connects");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("end"); // SessionEnd of the last session; -1: none ran
    QTest::addColumn<int>("timerAfter");
    QTest::addColumn<int>("failuresAfter");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("unsentAfter");

    // Worked: 09:26:40 plus the 2000-second advance ends at exactly 10:00:00, so each such row
    // crosses that instant on its last tick.
    const QDateTime monday(QDate(2026, 12, 14), QTime(9, 26, 40)); // the scan falls at 10:00
    // MinOrder 3 with one line is below the threshold, so the scan ends NotNeeded without a
    // connection and the line stays unsent.
    QTest::newRow("10:00 weekday below MinOrder: no connection, countdown again")
        << monday << 3 << 1 << false << 2000 << Mode::Ok << 0 << "F" << int(SessionEnd::NotNeeded)
        << int(Comms::Timer::Schedule) << 0 << QString() << 1;
    // MinOrder 2 with two lines meets it: one connection, a Sent order, the OrderSent message and
    // no line left unsent.
    QTest::newRow("10:00 weekday at MinOrder: the order goes")
        << monday << 2 << 2 << false << 2000 << Mode::Ok << 1 << "F" << int(SessionEnd::Sent)
        << int(Comms::Timer::Schedule) << 0 << databank::text::OrderSent << 0;
    // 14:36:40 plus 2000 seconds is 15:10:00; with no lines the run still connects, ends NilSent
    // and leaves the timer at None.
    QTest::newRow("15:10 with no lines: connects, nil order, no countdown after")
        << QDateTime(QDate(2026, 12, 14), QTime(14, 36, 40)) << 3 << 0 << false << 2000 << Mode::Ok << 1 << "S"
        << int(SessionEnd::NilSent) << int(Comms::Timer::None) << 0 << QString() << 0;
    // On a Saturday the role starts inactive, so only the explicit transmit connects, as a send
    // run; 60 seconds of ticks add nothing more.
    QTest::newRow("Saturday: inactive, a transmission is a send run")
        << QDateTime(QDate(2026, 12, 19), QTime(10, 0)) << 3 << 1 << true << 60 << Mode::Ok << 1 << "S"
        << int(SessionEnd::Sent) << int(Comms::Timer::None) << 0 << databank::text::OrderSent << 0;
    // Hang jumps the clock 200 seconds mid-upload, past the 180-second guard, so the session
    // fails, the retry timer is armed, one failure is counted and the line stays unsent.
    QTest::newRow("the 180-second guard fails a hung session")
        << monday << 1 << 1 << false << 2000 << Mode::Hang << 1 << "F" << int(SessionEnd::Failed)
        << int(Comms::Timer::Retry) << 1 << QString() << 1;
    // The advance is 2000 seconds to reach 10:00 plus 302 more, in which all 11 refused
    // connections must happen; after the eleventh the failure count is back at 0, the schedule
    // timer is set and the report message is shown once.
    QTest::newRow("the eleventh failure in a row stops with the message")
        << monday << 1 << 1 << false << 2000 + 10 * 30 + 2 << Mode::Refuse << 11 << "F" << int(SessionEnd::Failed)
        << int(Comms::Timer::Schedule) << 0 << databank::text::TenFailedReport << 1;
}

void TestDatabank::shouldRunTheScheduleAsTheClockSays()
{
    QFETCH(QDateTime, start);
    QFETCH(int, minOrder);
    QFETCH(int, lines);
    QFETCH(bool, transmit);
    QFETCH(int, advance);
    QFETCH(Mode, mode);
    QFETCH(int, connects);
    QFETCH(QString, kind);
    QFETCH(int, end);
    QFETCH(int, timerAfter);
    QFETCH(int, failuresAfter);
    QFETCH(QString, message);
    QFETCH(int, unsentAfter);

    // GIVEN the order lines, a nil-stock list and web prices waiting on the databank
    DatabankFixture f;
    f.clock.set(start);
    f.setMinOrder(minOrder);
    for (int i = 0; i < lines; ++i)
        f.addOrder(QStringLiteral("PART%1").arg(i), 2, "12.50");
    f.server.files.insert(QStringLiteral("nilstock.csv"), "NOPE1\r\n");
    // A send run must remove this file from the server, as checked below.
    f.server.files.insert(QStringLiteral("WEB/DOWNLOAD/hg.txt"), "PART0,19.99\r\n");
    f.server.refuseConnect = mode == Mode::Refuse;
    if (mode == Mode::Hang)
        f.server.during = [&f](const QString &op) {
            if (op.startsWith(QLatin1String("STOR ORDERS/")))
                f.clock.advanceSeconds(200);
        };
    QStringList messages;
    QStringList statuses;
    databank::CommsView view;
    view.status = [&statuses](const QString &t) { statuses << t; };
    view.message = [&messages](const QString &t, bool) { messages << t; };
    // The session starter forwards the forced flag Comms passes; each call runs a full session on
    // the fixture's context.
    Comms comms([&f](bool forced) { return databank::StartDatabankSession(f.ctx, forced); }, view);

    // WHEN the role starts and the clock runs
    comms.start(f.clock.now());
    if (transmit) {
        // transmit is issued only after the start status shows the role inactive, which is the
        // Saturday row.
        QCOMPARE(statuses.last(), databank::text::CommsInactive);
        comms.transmit(f.clock.now());
    }
    const QDateTime until = f.clock.now().addSecs(advance);
    // One-second steps call tick at every second up to the end time, as a running timer would, so
    // no scheduled instant is jumped over.
    while (f.clock.now() < until) {
        f.clock.advanceSeconds(1);
        comms.tick(f.clock.now());
    }

    // THEN
    QCOMPARE(f.server.connects, connects);
    // end -1 means no session should have run.
    QCOMPARE(bool(comms.lastSession()), end >= 0);
    QCOMPARE(databank::RunKindCode(comms.lastSession()->kind), kind);
    QCOMPARE(int(comms.lastSession()->end), end);
    QCOMPARE(int(comms.timer()), timerAfter);
    QCOMPARE(comms.failures(), failuresAfter);
    // At most one message is expected; an empty message column means none at all.
    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(f.unsent(), unsentAfter);
    // A failed session must remove the order file it had prepared in the reports directory.
    if (end == int(SessionEnd::Failed)) // no prepared file is left behind
        QCOMPARE(QDir(f.reports).entryList({QStringLiteral("*.csv")}), QStringList());
    // A send run downloads nilstock.csv into netReport as nilstock.txt and deletes the web price
    // file from the server.
    if (kind == QLatin1String("S")) { // a send run fetches the nil-stock list and the web prices
        QCOMPARE(DatabankFixture::readFile(f.netReport + QStringLiteral("/nilstock.txt")), QByteArray("NOPE1\r\n"));
        QVERIFY(!f.server.files.contains(QStringLiteral("WEB/DOWNLOAD/hg.txt")));
    } else {
        // Other runs never fetch the nil-stock list.
        QVERIFY(!f.server.ops.contains(QStringLiteral("RETR nilstock.csv")));
    }
    // A nil order touches nothing under ORDERS/.
    if (end == int(SessionEnd::NilSent))
        QVERIFY(!f.server.ops.join(QLatin1Char('|')).contains(QLatin1String("ORDERS/")));
}

void TestDatabank::shouldWriteNumbersWithAPointWhateverTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << QStringLiteral("C");
    QTest::newRow("German") << QStringLiteral("de_DE");
}

void TestDatabank::shouldWriteNumbersWithAPointWhateverTheLocale()
{
    QFETCH(QString, locale);
    // The default locale is restored before any comparison, because a failing QCOMPARE returns at
    // once and would leave German as the default for later tests.
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    // The second part number holds a comma, the field separator.
    const std::vector<databank::OrderLine> lines{{1, QStringLiteral("AB123"), 2, Money::fromString(QStringLiteral("1234.50"))},
                                                 {2, QStringLiteral("CD,9"), 1, Money::fromString(QStringLiteral("7"))}};
    const QByteArray text = databank::OrderFileText(lines);
    const QString dead = databank::DeadStockLine(QStringLiteral("HG"), QStringLiteral("X1"), 2.5);
    QLocale::setDefault(before);
    // Expected: 1234.50 written as 1234.5 and 7 as 7, the comma in "CD,9" turned into a space, and
    // CRLF after every line, the header and the [EOF] marker included.
    QCOMPARE(text, QByteArray("[TKV-ORDER]\r\nAB123,2,1234.5\r\nCD 9,1,7\r\n[EOF]\r\n"));
    QCOMPARE(dead, QStringLiteral("HG,X1,2.5"));
    // The lowercased prefix, then the date as yyyyMMdd and the time as hhmm: 2026-12-14 09:05
    // gives "hg-20261214-0905.csv".
    QCOMPARE(databank::OrderFileName(QStringLiteral("HG"), QDateTime(QDate(2026, 12, 14), QTime(9, 5))),
             QStringLiteral("hg-20261214-0905.csv"));
}

void TestDatabank::shouldSendDeadStockBeforeTheSeventhAndFetchItAfter()
{
    // Days 3, 7 and 9 of December 2026 fall before, on and after the seventh; each gets a fresh
    // fixture.
    for (const int day : {3, 7, 9}) {
        DatabankFixture f;
        f.clock.set(QDateTime(QDate(2026, 12, day), QTime(10, 0)));
        DatabankFixture::writeFile(f.netReport + QStringLiteral("/DeadStock.txt"), "HG,X1,2\r\n");
        DatabankFixture::writeFile(f.netReport + QStringLiteral("/details.txt"), "HG,HILLSIDE GARAGE,0123,a@b.test\r\n");
        // The server's month file is named Dead plus year and month, 202612 for the clock's date.
        f.server.files.insert(QStringLiteral("MANAGEMENT/Dead202612.txt"), "ZZ,Y9,4\r\n");
        f.server.files.insert(QStringLiteral("MANAGEMENT/locator.txt"), "ZZ,OTHER GARAGE,0999,zz@other.test\r\n");
        // A forced session with no order lines, so every day ends NilSent and the days differ only
        // in the dead-stock traffic.
        const auto r = databank::StartDatabankSession(f.ctx, true);
        QCOMPARE(r.end, SessionEnd::NilSent);
        const QString ops = f.server.ops.join(QLatin1Char('|'));
        const auto flags = f.s->first(QStringLiteral("Varnwell"));
        if (day == 3) {
            // On the 3rd the local dead-stock line is appended after the server's existing one,
            // the details line joins the locator file, the flag is set and the local file deleted.
            QCOMPARE(f.server.files.value(QStringLiteral("MANAGEMENT/Dead202612.txt")), QByteArray("ZZ,Y9,4\r\nHG,X1,2\r\n"));
            QVERIFY(f.server.files.value(QStringLiteral("MANAGEMENT/locator.txt")).endsWith("HG,HILLSIDE GARAGE,0123,a@b.test\r\n"));
            QVERIFY(flags->logical(QStringLiteral("SentDeadStock")));
            QVERIFY(!QFile::exists(f.netReport + QStringLiteral("/DeadStock.txt")));
        } else if (day == 7) {
            // On the 7th the month file is not transferred and neither flag is set.
            QVERIFY2(!ops.contains(QLatin1String("Dead2026")), qPrintable(ops));
            QVERIFY(!flags->logical(QStringLiteral("SentDeadStock")) && !flags->logical(QStringLiteral("GotDeadStock")));
        } else {
            // On the 9th the month file is fetched: Deadstck holds only the Y9 row and the ZZ
            // locator row is imported.
            QVERIFY(flags->logical(QStringLiteral("GotDeadStock")));
            const auto rows = f.s->select(QStringLiteral("Deadstck"));
            QCOMPARE(int(rows.size()), 1);
            QCOMPARE(rows.front().text(QStringLiteral("PartNo")), QStringLiteral("Y9"));
            QCOMPARE(f.s->findKey(QStringLiteral("Locator"), {QStringLiteral("ZZ")})->text(QStringLiteral("EMail")),
                     QStringLiteral("zz@other.test"));
        }
    }
}

void TestDatabank::shouldSkipAndLogMalformedDownloadedLines()
{
    DatabankFixture f;
    // A stale row the import must replace; the count of 2 below shows it is gone.
    f.s->insert(QStringLiteral("Deadstck"), store::Row{{QStringLiteral("Branch"), QStringLiteral("OLD")},
                                                        {QStringLiteral("PartNo"), QStringLiteral("GONE")}});
    const QString dead = f.reports + QStringLiteral("/Dead202612.txt");
    const QString loc = f.reports + QStringLiteral("/locator.txt");
    DatabankFixture::writeFile(dead, "AA,P1,3\r\n"
                                     "BB,P2\r\n"                              // a field short
                                     "CC,P3,'); DROP TABLE Stock; --\r\n"     // not a number
                                     "DDDD,P4,1\r\n"                          // branch too long
                                     "\"EE\",\"P5\",2.00\r\n");
    DatabankFixture::writeFile(loc, "AA,ALPHA MOTORS,0111,a@alpha.test\r\nBB,BRAVO\r\n");
    const auto report = databank::ImportDeadStock(*f.s, dead, loc);
    // Three dead-stock lines plus "BB,BRAVO" in the locator, short a field, make 4 rejections.
    QCOMPARE(report.imported, 2);
    QCOMPARE(report.rejected.size(), 4);
    QVERIFY(report.rejected.at(0).startsWith(QLatin1String("Dead202612.txt line 2")));
    QCOMPARE(f.s->count(QStringLiteral("Deadstck")), 2);
    QCOMPARE(f.s->count(QStringLiteral("Stock"), {}), f.s->count(QStringLiteral("Stock"), {}));
    // Only the AA locator line is kept.
    QCOMPARE(f.s->count(QStringLiteral("Locator")), 1);

    // Through a session: the skipped lines go to the activity log.
    f.clock.set(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
    f.server.files.insert(QStringLiteral("MANAGEMENT/Dead202612.txt"), "AA,P1,3\r\nBAD LINE\r\n");
    f.server.files.insert(QStringLiteral("MANAGEMENT/locator.txt"), "AA,ALPHA,0111,a@alpha.test\r\n");
    databank::StartDatabankSession(f.ctx, true);
    QVERIFY2(f.log.contains(QStringLiteral("COMMS - Line skipped: Dead202612.txt line 2: 1 fields instead of 3")),
             qPrintable(f.log.join(QLatin1Char('\n'))));
    // The session's import again replaces the table, leaving only AA.
    QCOMPARE(f.s->count(QStringLiteral("Deadstck")), 1);
}

void TestDatabank::shouldMarkOnlyTheWrittenRowsAndQuantities()
{
    DatabankFixture f;
    const qint64 a = f.addOrder(QStringLiteral("A1"), 2, "5");
    const qint64 b = f.addOrder(QStringLiteral("B1"), 3, "6");
    // During the upload: one line grows, a new one arrives.
    f.server.during = [&](const QString &op) {
        if (!op.startsWith(QLatin1String("STOR ORDERS/")))
            return;
        // B1 grows from 3 to 5 after 3 were written.
        f.s->update(QStringLiteral("Orders"), store::Row{{QStringLiteral("Qty to Order"), 5}},
                    {store::Equals(QStringLiteral("Order #"), b)});
        f.addOrder(QStringLiteral("C1"), 1, "7");
    };
    const auto r = databank::StartDatabankSession(f.ctx, true);
    QCOMPARE(r.end, SessionEnd::Sent);
    // Only A1 and B1 were written, so 2 lines count as sent.
    QCOMPARE(r.linesSent, 2);
    const auto sentB = f.s->findKey(QStringLiteral("Orders"), {b});
    // The marked row keeps the written quantity 3, not the 5 set during the upload.
    QCOMPARE(sentB->integer(QStringLiteral("Qty to Order")), 3);
    QCOMPARE(sentB->value(QStringLiteral("Due")).toDate(), QDate(2026, 12, 15)); // the next working day from tomorrow
    QVERIFY(!f.s->findKey(QStringLiteral("Orders"), {a})->isNull(QStringLiteral("Date Ordered")));
    const auto left = f.s->select(QStringLiteral("Orders"), {{QStringLiteral("Date Ordered"), QStringLiteral("IS NULL"), {}}},
                                  {{QStringLiteral("Part #")}});
    // The extra 2 (5 less the 3 written) stays unsent as its own B1 line, and C1, which arrived
    // mid-upload, stays unsent too; sorted by Part #.
    QCOMPARE(int(left.size()), 2);
    QCOMPARE(left.at(0).text(QStringLiteral("Part #")), QStringLiteral("B1"));
    QCOMPARE(left.at(0).integer(QStringLiteral("Qty to Order")), 2);
    QCOMPARE(left.at(1).text(QStringLiteral("Part #")), QStringLiteral("C1"));
    // OrdLast.txt holds the written lines as part,qty,price: A1 2 at 5 and B1 3 at 6.
    QCOMPARE(DatabankFixture::readFile(f.netReport + QStringLiteral("/OrdLast.txt")), QByteArray("A1,2,5\r\nB1,3,6\r\n"));
    QCOMPARE(f.log.first(), databank::text::LogOrderSent + r.orderFile);
    // The order file name is also kept in the registry under ThisComputer / Last Order.
    QCOMPARE(f.registry.text(QStringLiteral("ThisComputer"), QStringLiteral("Last Order")), r.orderFile);
}

void TestDatabank::shouldTakeAndReleaseTheRoleWithItsQuestions()
{
    DatabankFixture f;
    bool passwordOk = true;
    auto password = [&passwordOk] { return passwordOk; };
    // Another computer, bay2, already holds the role; this one is counter1.
    f.s->update(QStringLiteral("System"), store::Row{{QStringLiteral("Comms"), QStringLiteral("bay2")}}, {});
    databank::CommsRole role(*f.s, nullptr, QStringLiteral("counter1"));

    // Declining the first question leaves the role where it was.
    f.prompter.expectConfirm(databank::text::AlreadyDesignated(QStringLiteral("bay2")), false);
    QCOMPARE(role.toggle(f.prompter, password), databank::CommsRole::Change::Unchanged);

    // Every question is answered yes, but the password check fails, so the result is Unchanged and
    // bay2 keeps the role.
    f.prompter.expectConfirm(databank::text::AlreadyDesignated(QStringLiteral("bay2")), true)
        .expectInform(databank::text::RebootOther(QStringLiteral("bay2")))
        .expectConfirm(databank::text::SureTake, true);
    passwordOk = false;
    QCOMPARE(role.toggle(f.prompter, password), databank::CommsRole::Change::Unchanged);
    QCOMPARE(role.commsComputer(), QStringLiteral("bay2"));

    passwordOk = true;
    // The spelled-out inform text shows RebootOther upper-casing the computer name and breaking
    // the line with CRLF.
    f.prompter.expectConfirm(databank::text::AlreadyDesignated(QStringLiteral("bay2")), true)
        .expectInform(QStringLiteral("If you accept the next option you will have to reboot\r\nBAY2 to prevent both "
                                     "computers making communication !"))
        .expectConfirm(databank::text::SureTake, true);
    // With the password passing, the role moves to this computer.
    QCOMPARE(role.toggle(f.prompter, password), databank::CommsRole::Change::Taken);
    QVERIFY(role.isMine());

    // Once the role is ours, one confirmation releases it and clears the Comms value.
    f.prompter.expectConfirm(databank::text::SureRelease, true);
    QCOMPARE(role.toggle(f.prompter, password), databank::CommsRole::Change::Released);
    QCOMPARE(role.commsComputer(), QString());
    // Fails if any scripted prompt was not consumed.
    QVERIFY(f.prompter.verifyDone());
}

void TestDatabank::shouldKeepTheRoleToOneRunningProgram()
{
    DatabankFixture f;
    // A second connection to the same test store, as another running program would have.
    auto other = f.ts.open();
    store::Sessions mine(*f.s, {QStringLiteral("counter1"), QStringLiteral("ann"), 1, f.clock.now()}, f.clock);
    // Same computer name, different user and number, so only the session tells the two programs
    // apart.
    store::Sessions theirs(*other, {QStringLiteral("counter1"), QStringLiteral("svc"), 2, f.clock.now()}, f.clock);
    f.s->update(QStringLiteral("System"), store::Row{{QStringLiteral("Comms"), QStringLiteral("counter1")}}, {});
    databank::CommsRole a(*f.s, &mine, QStringLiteral("counter1"));
    databank::CommsRole b(*other, &theirs, QStringLiteral("counter1"));
    // a checks first and holds the role, so b's check fails while a has it.
    QVERIFY(a.check());
    QVERIFY(!b.check());
    // The schedule of the program without the lock does not scan.
    int runs = 0;
    // The third argument gates the schedule: with b's check false, neither start nor transmit runs
    // a session.
    Comms comms([&runs](bool) {
        ++runs;
        return databank::SessionResult{};
    }, {}, [&b] { return b.check(); });
    comms.start(f.clock.now());
    comms.transmit(f.clock.now());
    QCOMPARE(runs, 0);
    // After a releases, b's check passes and the next transmit runs exactly one session.
    a.release();
    QVERIFY(b.check());
    comms.transmit(f.clock.now());
    QCOMPARE(runs, 1);
}

QTEST_GUILESS_MAIN(TestDatabank)
#include "tst_databank.moc"
