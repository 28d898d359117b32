// SPDX-License-Identifier: GPL-3.0-or-later
// The quotes diary (28 days, retained entries, copies on delete, clearing), the employees and
// the labour analysis with its report, and lumora-admin's reminders, diary and staff commands.
#include "AdminRun.h"
#include "CustomerFixture.h"

#include "customers/Diary.h"
#include "customers/Reminders.h"
#include "customers/Staff.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace lumora;
using customers::Diary;
using customers::LabourReportKind;
using customers::LabourRow;
using lumora::test::CustomerFixture;
using store::Row;

namespace {

// Turns a UTF-8 literal into a QString for the many string arguments below.
QString S(const char *t) { return QString::fromUtf8(t); }

// Inserts a diary row directly and returns its id. The notes are derived from the text so a copied
// entry can be matched by them, and retain sets the Annual flag.
qint64 addEntry(CustomerFixture &f, const QDate &date, const QString &text, bool retain)
{
    return f.s->insert(S("Appointment"), Row{{S("Date"), date}, {S("Appointment"), text}, {S("Notes"), QString(S("notes of ") + text)},
                                             {S("Annual"), retain}});
}

// Collects the texts of diary entries in their returned order, for comparison as a whole list.
QStringList texts(const std::vector<customers::DiaryEntry> &entries)
{
    QStringList out;
    for (const auto &e : entries)
        out << e.text;
    return out;
}

/// Employees 1 ALAN and 2 BOB (who has left), and labour lines on invoices of early March.
void labourFixture(CustomerFixture &f)
{
    // Employee 2 is marked as left, which the per-employee analysis shows under an empty name.
    f.s->insert(S("Staff"), Row{{S("Staff #"), 1}, {S("Name"), S("ALAN")}, {S("Left"), false}});
    f.s->insert(S("Staff"), Row{{S("Staff #"), 2}, {S("Name"), S("BOB")}, {S("Left"), true}});
    f.addCustomer(200, S("SMITH"));
    f.addHistory(600, 200, S("SMITH"), QDate(2026, 3, 1), "100.00");
    f.addHistory(601, 200, S("SMITH"), QDate(2026, 3, 3), "100.00");
    f.addHistory(602, 200, S("SMITH"), QDate(2026, 2, 27), "100.00"); // before the period
    struct Line {
        int invoice;
        int lineNo;
        QVariant staff;
        const char *type;
        const char *description;
        double qty;
        const char *price;
    };
    // The OIL FILTER line and invoice 602 appear in no expected row. Employee 1's SERVICE work is
    // 1.234 + 2.0 = 3.234 hours and 1.234 × 30.00 + 2.0 × 30.00 = 37.02 + 60.00 = 97.02.
    const Line lines[] = {
        {600, 1, 1, "s2", "SERVICE", 1.234, "30.00"}, {601, 1, 1, "s2", "SERVICE", 2.0, "30.00"},
        {601, 2, 2, "s2", "MOT", 1.0, "40.00"},       {601, 3, 2, "s2", "DIAGNOSIS", 0.0, "0.00"},
        {601, 4, 1, "s0", "OIL FILTER", 1.0, "5.00"}, {602, 1, 1, "s2", "SERVICE", 5.0, "30.00"},
    };
    for (const Line &l : lines)
        f.s->insert(S("HistLine"), Row{{S("Invoice #"), l.invoice},
                                       {S("Line #"), l.lineNo},
                                       {S("Staff #"), l.staff},
                                       {S("Type #"), S(l.type)},
                                       {S("Description"), S(l.description)},
                                       {S("Quantity"), l.qty},
                                       {S("Unit Price"), QVariant::fromValue(Money::fromString(S(l.price)))}});
}

// Holds the captured result of one admin run. exitCode stays -1 for a default Run, and json()
// gives an empty object when stdout is not a JSON object.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
};

} // namespace

// m_config is one temporary directory for the whole test object, used as the admin tool's config
// home, so settings written by one admin call, such as mail-setup, are there for the next.
class TestWorkshop : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

    // Every admin call gets a fixed today of 2026-03-04 and the fixture's reports directory ahead
    // of the test's own arguments.
    Run admin(CustomerFixture &f, const QStringList &args)
    {
        const test::AdminRun run = test::runAdmin(f.ts.adminArguments() + QStringList{S("--today"), S("2026-03-04"), S("--reports-dir"), f.ctx.reportsDirectory} + args, {}, {{S("XDG_CONFIG_HOME"), m_config.path()}}, 60000);
        // A negative code is turned into a default Run, whose exitCode of -1 fails the callers'
        // checks against 0.
        if (run.code < 0)
            return {};
        return {run.code, run.out, run.err};
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (test::skipWithoutServer())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    // ---- the diary -------------------------------------------------------------------------

    void shouldMoveEntriesOlderThan28DaysUnlessRetained()
    {
        // GIVEN entries of 28 and 29 days ago, one retained, and an old one without text
        CustomerFixture f;
        // Ages are counted from the fixture clock, so 29 days is past the limit and 28 is not.
        const QDate today = f.clock.today();
        addEntry(f, today.addDays(-29), S("OLD-"), false);
        addEntry(f, today.addDays(-29), S("KEPT-"), true);
        addEntry(f, today.addDays(-28), S("RECENT-"), false);
        // An old entry without text checks that empty entries are dropped, not copied.
        addEntry(f, today.addDays(-40), QString(), false);
        Diary diary(*f.s, f.clock);
        // WHEN the diary opens
        QCOMPARE(diary.moveOldEntries(), 2);
        // THEN the old entry is among the past ones, the retained and recent ones stay, and the
        // empty one is gone without a copy
        QCOMPARE(texts(diary.recent()), QStringList({S("KEPT-"), S("RECENT-")}));
        // retained() holds the moved entries with their notes and original date.
        const auto old = diary.retained();
        QCOMPARE(texts(old), QStringList{S("OLD-")});
        QCOMPARE(old.front().notes, S("notes of OLD-"));
        QCOMPARE(old.front().date, today.addDays(-29));
    }

    void shouldAddAQuoteAndCopyDeletedEntries()
    {
        CustomerFixture f;
        Diary diary(*f.s, f.clock);
        // addQuote files today's entry with the name and a dash as its text, and returns its id
        // for the removal below.
        const qint64 id = diary.addQuote(S("SMITH"));
        auto recent = diary.recent();
        QCOMPARE(int(recent.size()), 1);
        QCOMPARE(recent.front().text, S("SMITH-"));
        QCOMPARE(recent.front().date, f.clock.today());
        // This holds only when the fixture's today is a Wednesday.
        QCOMPARE(recent.front().day(), S("Wednesday"));
        QVERIFY(!recent.front().retain);
        // An edit is written back, the time with it.
        recent.front().notes = S("Brakes all round");
        recent.front().time = QTime(14, 30);
        // update writes the edited entry back, and the time read again from the store shows it was
        // saved.
        diary.update(false, recent.front());
        QCOMPARE(diary.recent().front().time, QTime(14, 30));
        // Deleting copies the entry to the past ones; an empty entry goes without a copy.
        const qint64 empty = addEntry(f, f.clock.today(), QString(), false);
        // Removing the quote copies it with its edited notes, while removing the empty entry
        // copies nothing, leaving one past entry.
        diary.removeRecent(id);
        diary.removeRecent(empty);
        QVERIFY(diary.recent().empty());
        const auto old = diary.retained();
        QCOMPARE(int(old.size()), 1);
        QCOMPARE(old.front().notes, S("Brakes all round"));
    }

    void shouldClearPastEntriesOnlyWhenConfirmed()
    {
        CustomerFixture f;
        Diary diary(*f.s, f.clock);
        // One past entry is produced by adding a quote and removing it.
        diary.removeRecent(diary.addQuote(S("SMITH")));
        f.prompter.expectConfirm(S("Are you sure ?"), false);
        // A No cancels and keeps the past entry; only the later Yes clears them.
        QVERIFY(diary.clearOld(f.prompter).isCancelled());
        QCOMPARE(int(diary.retained().size()), 1);
        f.prompter.expectConfirm(S("Are you sure ?"), true);
        QVERIFY(diary.clearOld(f.prompter).isDone());
        QVERIFY(diary.retained().empty());
        QVERIFY(f.prompter.verifyDone());
    }

    // ---- staff and labour ------------------------------------------------------------------

    void shouldKeepEmployeesNumberedFromTheCounter()
    {
        CustomerFixture f;
        customers::StaffList staff(f.ctx);
        // add may give an empty result, so both are checked before use. Numbers come from a
        // counter, so consecutive adds differ by one.
        auto alan = staff.add();
        auto bob = staff.add();
        QVERIFY(alan && bob);
        QCOMPARE(bob->number, alan->number + 1);
        alan->name = S("ALAN");
        alan->hourlyCost = Money::fromString(S("12.50"));
        staff.update(*alan);
        bob->name = S("BOB");
        bob->left = true;
        staff.update(*bob);
        // list(false) leaves out employees who have left, and list(true) includes them.
        QCOMPARE(int(staff.list(false).size()), 1);
        QCOMPARE(staff.list(false).front().hourlyCost, Money::fromString(S("12.50")));
        QCOMPARE(int(staff.list(true).size()), 2);
        // remove takes the employee number; afterwards only one employee is listed.
        staff.remove(bob->number);
        QCOMPARE(int(staff.list(true).size()), 1);
    }

    void shouldAnalyseLabour_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("expected"); // employee|type|hours|earnings|average
        QTest::newRow("per employee: a departed employee's work under an empty name")
            << int(LabourReportKind::Employee)
            << QStringList{S("||1|40.00|40.00"), S("ALAN||3.23|97.02|30.04")};
        QTest::newRow("per labour type: no average at 0 hours")
            << int(LabourReportKind::Type)
            << QStringList{S("|DIAGNOSIS|0|0.00|"), S("|MOT|1|40.00|40.00"), S("|SERVICE|3.23|97.02|30.04")};
        QTest::newRow("in detail: one row per employee and type, hours added")
            << int(LabourReportKind::Detail)
            << QStringList{S("|DIAGNOSIS|0|0.00|"), S("|MOT|1|40.00|40.00"), S("ALAN|SERVICE|3.23|97.02|30.04")};
    }
    void shouldAnalyseLabour()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, expected);
        CustomerFixture f;
        labourFixture(f);
        QStringList got;
        // Invoice 600 of 1 March counts, so the start date is included, and invoice 602 of 27
        // February is left out.
        for (const LabourRow &r : customers::LabourAnalysis(*f.s, QDate(2026, 3, 1), QDate(2026, 3, 4), LabourReportKind(kind)))
            got << S("%1|%2|%3|%4|%5").arg(r.employee, r.description, QString::number(r.hours), r.earnings.toString(2),
                                          r.average ? QString::number(*r.average, 'f', 2) : QString());
        QCOMPARE(got, expected);
    }

    void shouldLayOutTheLabourReportWithItsTotal()
    {
        CustomerFixture f;
        labourFixture(f);
        const auto rows = customers::LabourAnalysis(*f.s, QDate(2026, 3, 1), QDate(2026, 3, 4), LabourReportKind::Employee);
        const print::Report report = customers::LabourReport(rows, LabourReportKind::Employee, S("HIGH STREET MOTORS"),
                                                             QDate(2026, 3, 1), QDate(2026, 3, 4), S("dd/MM/yyyy"));
        // The report name is built from both dates in the given display format and from the chosen
        // grouping.
        QCOMPARE(report.name, S("Labour Report from 01/03/2026 to 04/03/2026 based on employees"));
        print::ReportContext context;
        context.now = f.clock.now();
        auto surface = print::RecordingSurface::a4(300);
        // Layout must produce output, and each heading, the employee's row and the grand total
        // 137.02 = 97.02 + 40.00 must appear on the recorded A4 surface.
        QVERIFY(print::LayoutReport(report, surface, context).produced);
        for (const char *text : {"HIGH STREET MOTORS", "Employee", "Total Hours", "Earnings", "Avr per hr", "ALAN", "3.23",
                                 "97.02", "30.04", "Total", "137.02"})
            QVERIFY2(surface.countText(S(text)) >= 1, text);
        // A period without labour gives an empty report with a total of 0.00.
        const auto none = customers::LabourAnalysis(*f.s, QDate(2025, 1, 1), QDate(2025, 1, 31), LabourReportKind::Type);
        QVERIFY(none.empty());
        auto empty = print::RecordingSurface::a4(300);
        print::LayoutReport(customers::LabourReport(none, LabourReportKind::Type, {}, QDate(2025, 1, 1), QDate(2025, 1, 31),
                                                    S("dd/MM/yyyy")),
                            empty, context);
        // With no rows, 0.00 appears exactly once, as the total, along with one Labour Type
        // heading.
        QCOMPARE(empty.countText(S("0.00")), 1);
        QCOMPARE(empty.countText(S("Labour Type")), 1);
    }

    // ---- lumora-admin ----------------------------------------------------------------------

    void shouldListRemindersDiaryAndWriteTheLabourReport()
    {
        // Without LUMORA_ADMIN set this test is skipped, not failed.
        if (qEnvironmentVariableIsEmpty("LUMORA_ADMIN"))
            QSKIP("LUMORA_ADMIN is not set (run through ctest)");
        CustomerFixture f;
        f.ctx.sessions = nullptr;
        f.sessions.reset();
        labourFixture(f);
        f.s->update(S("System"), Row{{S("Labour"), true}, {S("Service Letter"), S("Your service is due.")}}, {});
        customers::Reminders reminders(f.ctx);
        // Invoice 600 is due on 5 June and 601 on 5 July, so of the issued invoices only 600 falls
        // in June 2026.
        reminders.set(600, S("Service"), QDate(2026, 6, 5));
        reminders.set(601, S("Service"), QDate(2026, 7, 5));
        f.addOpenInvoice(700, 200);
        // Invoice 700 is still open, so its June reminder is listed with the name "Awaiting Issue
        // !".
        reminders.set(700, S("Service"), QDate(2026, 6, 20));
        Diary(*f.s, f.clock).addQuote(S("SMITH"));

        const Run due = admin(f, {S("reminders"), S("due"), S("--type"), S("service"), S("--month"), S("2026-06"), S("--json")});
        QCOMPARE(due.exitCode, 0);
        const QJsonArray list = due.json().value(S("reminders")).toArray();
        // June lists 600 and then the open invoice 700; the July date of 601 is outside the month.
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).toObject().value(S("invoice")).toInt(), 600);
        QCOMPARE(list.at(1).toObject().value(S("name")).toString(), S("Awaiting Issue !"));

        QTemporaryDir out; // an output is never written into the data directory
        const QString letters = out.filePath(S("june.pdf"));
        const Run send = admin(f, {S("reminders"), S("send"), S("--type"), S("service"), S("--month"), S("2026-06"),
                                   S("--pdf"), letters, S("--json")});
        QCOMPARE(send.exitCode, 0);
        // Only one letter is printed for the two listed reminders, and the file must begin with
        // the %PDF signature.
        QCOMPARE(send.json().value(S("printed")).toInt(), 1);
        QVERIFY(CustomerFixture::readFile(letters).startsWith("%PDF"));
        // An unknown reminder type makes the tool exit with code 2.
        QCOMPARE(admin(f, {S("reminders"), S("send"), S("--type"), S("lorry")}).exitCode, 2);

        const Run diary = admin(f, {S("diary"), S("list"), S("--json")});
        QCOMPARE(diary.exitCode, 0);
        // The diary list's first entry is the quote added above, with text SMITH-.
        QCOMPARE(diary.json().value(S("entries")).toArray().at(0).toObject().value(S("appointment")).toString(), S("SMITH-"));

        const QString pdf = f.ts.dataDirectory() + S("/labour.pdf");
        const Run report = admin(f, {S("staff"), S("report"), S("--kind"), S("type"), S("--from"), S("2026-03-01"), S("--to"),
                                     S("2026-03-04"), S("--pdf"), pdf, S("--json")});
        QCOMPARE(report.exitCode, 0);
        // Total earnings for the period are 97.02 for SERVICE plus 40.00 for MOT plus 0.00 for
        // DIAGNOSIS, which gives 137.02, on one page.
        QCOMPARE(report.json().value(S("total")).toString(), S("137.02"));
        QCOMPARE(report.json().value(S("pages")).toInt(), 1);
        const QByteArray written = CustomerFixture::readFile(pdf);
        QVERIFY(written.startsWith("%PDF"));
        // A size over 1000 bytes checks that more than a bare header was written.
        QVERIFY(written.size() > 1000);
    }

    void shouldMailAMonthlyRunThroughThePeerOnce()
    {
        const QUrl url(qEnvironmentVariable("LUMORA_TEST_SMTP_URL"));
        // The SMTP URL must carry an explicit port, since QUrl::port() gives -1 when none is set.
        if (qEnvironmentVariableIsEmpty("LUMORA_ADMIN") || !url.isValid() || url.port() <= 0)
            QSKIP("No SMTP test server or LUMORA_ADMIN (run through test.sh)");
        CustomerFixture f;
        f.ctx.sessions = nullptr;
        f.sessions.reset();
        // Only customer 200 has an e-mail address, so of the two June MOT reminders one can be
        // mailed and the other is left for printing.
        f.addCustomer(200, S("SMITH"), Row{{S("E-Mail"), S("smith.cli@example.com")}});
        f.addCustomer(201, S("JONES"));
        f.addHistory(600, 200, S("SMITH"), QDate(2026, 3, 1), "10.00");
        f.addHistory(601, 201, S("JONES"), QDate(2026, 3, 1), "10.00");
        customers::Reminders reminders(f.ctx);
        reminders.set(600, S("MOT"), QDate(2026, 6, 5));
        reminders.set(601, S("MOT"), QDate(2026, 6, 6));
        // mail-setup must succeed before any send, and its settings carry over to later admin runs
        // through the shared config home.
        QCOMPARE(admin(f, {S("reminders"), S("mail-setup"), S("--host"), url.host(), S("--port"), QString::number(url.port()),
                           S("--sender"), S("workshop@example.com")})
                     .exitCode,
                 0);
        const QStringList args{S("reminders"), S("send"), S("--month"), S("2026-06"), S("--email"), S("--json")};
        const Run first = admin(f, args);
        QCOMPARE(first.exitCode, 0);
        QCOMPARE(first.json().value(S("emailed")).toInt(), 1);
        QCOMPARE(first.json().value(S("leftForPrinting")).toInt(), 1);
        // A second identical run mails nothing and counts the earlier mail as already sent, so
        // each reminder is mailed only once.
        const Run again = admin(f, args);
        QCOMPARE(again.json().value(S("emailed")).toInt(), 0);
        QCOMPARE(again.json().value(S("alreadySent")).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TestWorkshop)
#include "tst_workshop.moc"
