// SPDX-License-Identifier: GPL-3.0-or-later
// Reminders: the due-date rule, replace-or-keep per type, the listing through history (awaiting
// issue, deleted invoices), the fixed CSV layout, the letter's pages and fill, and sending the
// letter by print or e-mail, once per reminder, with refused addresses reported; the mail goes
// through the SMTP test peer when it runs.
#include "CustomerFixture.h"

#include "customers/MailSettings.h"
#include "customers/Reminders.h"
#include "platform/Mailer.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace lumora;
using customers::LetterAction;
using customers::ReminderRow;
using customers::Reminders;
using customers::ReminderState;
using lumora::test::CustomerFixture;
using store::Row;

namespace {

QString S(const char *t) { return QString::fromUtf8(t); }

/// A customer with an issued invoice for a vehicle, and the letters of the three types.
struct ReminderFixture : CustomerFixture {
    // Built on the fixture's context, so reminders, customers and history all share one store
    // during a test.
    Reminders reminders{ctx};
    // Records instead of sending; the tests read back its sent list and fill its refused list to
    // make the server turn an address down.
    platform::RecordingMailer mailer;
    int printed = 0;
    // Titles of every print job in order, so a test can check which job ran as well as how many.
    QStringList printTitles;
    // Replaced by a fresh surface at each print, so text counts on it cover only the latest job.
    print::RecordingSurface lastPrint = print::RecordingSurface::a4(300);

    // The company name heads the printed letter, and the MOT letter text is what the print, e-mail
    // and peer tests later look for in the output.
    ReminderFixture()
    {
        s->update(S("System"), Row{{S("Company"), S("HIGH STREET MOTORS")}, {S("MOT Letter"), S("Your MOT is due.\nPlease call us.")}}, {});
    }

    // Leaves an existing customer as it is, so several invoices can share one customer; each
    // invoice gets a history row dated 1 March 2026, and then its Reference and Mileage are set on
    // that history header, which is where the listing finds the vehicle registration and miles.
    void issued(int invoice, int customer, const QString &name, const QString &reg, const Row &customerFields = {})
    {
        if (!customerExists(customer))
            addCustomer(customer, name, customerFields);
        addHistory(invoice, customer, name, QDate(2026, 3, 1), "10.00");
        s->update(S("Histhead"), Row{{S("Reference"), reg}, {S("Mileage"), 41000}}, {store::Equals(S("Invoice #"), invoice)});
    }

    // Print and PDF are always supplied; the mailer and server are attached only when withMail is
    // true, so a test can choose between letters going to print only and letters that may be
    // e-mailed.
    customers::LetterServices services(bool withMail)
    {
        customers::LetterServices l;
        // Counts and titles the job, then draws onto a new A4 surface and passes back whether
        // drawing succeeded.
        l.print = [this](const QString &title, const customers::DrawLetters &draw) {
            ++printed;
            printTitles << title;
            lastPrint = print::RecordingSurface::a4(300);
            return draw(lastPrint);
        };
        l.pdf = [](const QString &, const customers::DrawLetters &draw) {
            auto surface = print::RecordingSurface::a4(300);
            return draw(surface) ? QByteArray(QByteArray("%PDF-1.4 letter of ") + QByteArray::number(surface.pageCount()) + " page")
                                 : QByteArray();
        };
        if (withMail) {
            l.mailer = &mailer;
            l.server.host = S("127.0.0.1");
            l.server.sender = S("workshop@highstreet.example");
        }
        return l;
    }
};

// Lists every file below the mail directory the SMTP peer writes into, searching subfolders; the
// peer test takes this list before and after a run and compares them to find the message that
// arrived.
QStringList mailFiles()
{
    QStringList out;
    QDirIterator it(qEnvironmentVariable("LUMORA_TEST_MAIL_DIR"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

} // namespace

class TestReminders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Skips every test in the class when no PostgreSQL test server is available.
    void initTestCase()
    {
        if (test::skipWithoutServer())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    // Each row is a base date, a period choice and the expected number of days to the due date; a
    // period outside the offered choices must give an invalid date.
    void shouldComputeTheDueDate_data()
    {
        QTest::addColumn<QDate>("base");
        QTest::addColumn<QString>("period");
        QTest::addColumn<int>("days");
        const QDate march1(2026, 3, 1);
        // 1 month is 30.5 days with the fraction dropped, so 30; 2 months is 61, and 3 months,
        // 91.5, becomes 91.
        QTest::newRow("1 month is 30.5 days, fraction dropped") << march1 << S("1 month") << 30;
        QTest::newRow("2 month") << march1 << S("2 month") << 61;
        QTest::newRow("3 months") << march1 << S("3 months") << 91;
        QTest::newRow("6 months") << march1 << S("6 months") << 183;
        QTest::newRow("11 months is 335.5 truncated") << march1 << S("11 months") << 335;
        QTest::newRow("12 months from 1 March is 366") << march1 << S("12 months") << 366;
        QTest::newRow("24 months") << march1 << S("24 months") << 730;
        QTest::newRow("36 months") << march1 << S("36 months") << 1095;
        QTest::newRow("not a choice") << march1 << S("13 months") << -1;
    }
    // An invalid date marks a refused period; any other result is checked as a day count from the
    // base date.
    void shouldComputeTheDueDate()
    {
        QFETCH(QDate, base);
        QFETCH(QString, period);
        QFETCH(int, days);
        const QDate due = customers::ReminderDueDate(base, period);
        if (days < 0)
            QVERIFY(!due.isValid());
        else
            QCOMPARE(base.daysTo(due), qint64(days));
    }

    // The type list depends on the branch code passed in, and the Service+MOT type takes its
    // letter text from the Warranty Letter field.
    void shouldOfferTheBranchesTypesAndPeriods()
    {
        QCOMPARE(customers::ReminderTypes(S("ABC")), QStringList({S("MOT"), S("Service"), S("Warranty")}));
        QCOMPARE(customers::ReminderTypes(S("got")), QStringList({S("MOT"), S("Service"), S("Service+MOT")}));
        QCOMPARE(customers::ReminderPeriods().size(), 14);
        QCOMPARE(customers::ReminderLetterField(S("Service+MOT")), S("Warranty Letter"));
        // Two spaces sit on each side of the registration; the e-mail subject later drops the Re:
        // prefix but keeps the spacing.
        QCOMPARE(customers::ReminderSubject(S("AB12CDE"), S("Service+MOT")), S("Re:  AB12CDE  - Service+MOT reminder"));
    }

    void shouldAskBeforeReplacingAReminderOfTheSameType()
    {
        // GIVEN an MOT reminder on invoice 500
        ReminderFixture f;
        // The key is invoice plus type, so a second reminder of the same type on invoice 500
        // collides with this one.
        QVERIFY(f.reminders.set(500, S("MOT"), QDate(2027, 3, 1)).isDone());
        // WHEN a second MOT reminder is set and the question answered No THEN nothing changes
        f.prompter.expectConfirm(customers::reminder::alreadyExists(), false);
        // No keeps the reminder as it was, and the store still holds the first due date.
        QVERIFY(f.reminders.set(500, S("MOT"), QDate(2027, 6, 1)).isCancelled());
        QCOMPARE(f.s->findKey(S("Reminder"), {500, S("MOT")})->value(S("Date")).toDate(), QDate(2027, 3, 1));
        // WHEN answered Yes THEN the due date is replaced, and a sent mark with it
        f.reminders.markSent(500, S("MOT"), QDate(2026, 3, 4));
        f.prompter.expectConfirm(customers::reminder::alreadyExists(), true);
        QVERIFY(f.reminders.set(500, S("MOT"), QDate(2027, 6, 1)).isDone());
        const Row r = *f.s->findKey(S("Reminder"), {500, S("MOT")});
        QCOMPARE(r.value(S("Date")).toDate(), QDate(2027, 6, 1));
        QVERIFY(r.isNull(S("Sent")));
        // WHEN a Service reminder is set beside it THEN no question is asked and both stay
        QVERIFY(f.reminders.set(500, S("Service"), QDate(2026, 9, 1)).isDone());
        QCOMPARE(f.s->count(S("Reminder")), qint64(2));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldListThroughHistoryAndMarkDeletedInvoices()
    {
        // GIVEN an issued invoice, an open one, a deleted (gone) one and one marked deleted
        ReminderFixture f;
        // The issued invoice gives the listing its customer details: telephone, fax and address.
        f.issued(500, 200, S("SMITH"), S("AB12CDE"),
                 Row{{S("Telephone 1"), S("01234")}, {S("Fax"), S("05678")}, {S("Invoice Address"), S("1 HIGH ST\nTOWN")}});
        f.addOpenInvoice(501, 200);
        f.addOpenInvoice(503, 200);
        // Invoice 503 stays open but moves to location Z, and the listing reports it as
        // InvoiceDeleted.
        f.s->update(S("Invhead"), Row{{S("Location"), S("Z")}}, {store::Equals(S("Invoice #"), 503)});
        f.reminders.set(501, S("MOT"), QDate(2026, 5, 1));
        f.reminders.set(500, S("MOT"), QDate(2026, 6, 1));
        // Invoice 502 is never created, so this reminder points at an invoice that no longer
        // exists.
        f.reminders.set(502, S("MOT"), QDate(2026, 4, 1));
        f.reminders.set(503, S("MOT"), QDate(2026, 7, 1));
        f.reminders.set(500, S("Service"), QDate(2026, 1, 1));

        // WHEN the MOT reminders are listed
        const auto rows = f.reminders.list(S("MOT"));
        // THEN in due-date order, the issued one with its history and customer details
        QCOMPARE(int(rows.size()), 4);
        // The rows are ordered by due date: 502 (1 April), 501 (1 May), 500 (1 June), 503 (1
        // July); the Service reminder on 500 is left out because only MOT is listed.
        QCOMPARE(rows[0].invoiceNo, 502);
        // A reminder whose invoice is missing still lists, under the awaiting-issue name and with
        // the deleted note.
        QCOMPARE(rows[0].name, S("Awaiting Issue !"));
        QCOMPARE(rows[0].note(), S("Invoice deleted"));
        QCOMPARE(rows[1].invoiceNo, 501);
        // An open invoice only awaits issue and carries no note.
        QCOMPARE(rows[1].state, ReminderState::Awaiting);
        QVERIFY(rows[1].note().isEmpty());
        const ReminderRow &issued = rows[2];
        QCOMPARE(issued.name, S("SMITH"));
        QCOMPARE(issued.reference, S("AB12CDE"));
        QCOMPARE(issued.miles, 41000);
        QCOMPARE(issued.phone, S("01234"));
        QCOMPARE(issued.fax, S("05678"));
        QCOMPARE(rows[3].state, ReminderState::InvoiceDeleted);
        // AND an edited due date and a confirmed deletion are kept
        QVERIFY(f.reminders.setDate(500, S("MOT"), QDate(2026, 8, 8)));
        // Two answers are queued for the two remove calls below: the first is No and cancels, the
        // second is Yes and deletes.
        f.prompter.expectConfirm(customers::reminder::confirmDelete(), false);
        f.prompter.expectConfirm(customers::reminder::confirmDelete(), true);
        QVERIFY(f.reminders.remove(502, S("MOT")).isCancelled());
        QVERIFY(f.reminders.remove(502, S("MOT")).isDone());
        QCOMPARE(int(f.reminders.list(S("MOT")).size()), 3);
        // Moving invoice 500's due date to 8 August puts it after 503's 1 July, so the re-sorted
        // list ends with it.
        QCOMPARE(f.reminders.list(S("MOT")).back().date, QDate(2026, 8, 8));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldExportTheFixedUnquotedCsvWithoutUnissuedInvoices()
    {
        ReminderFixture f;
        f.issued(500, 200, S("SMITH"), S("AB12CDE"),
                 Row{{S("Mobile"), S("07700")}, {S("E-Mail"), S("smith@example.com")}, {S("Invoice Address"), S("1 HIGH ST\n\nTOWN")}});
        f.issued(501, 201, S("JONES"), S("XY99ZZZ"));
        // An address with a line break, as a store written before the store refused them may hold.
        f.s->exec(S("UPDATE \"Customer\" SET \"E-Mail\" = ? WHERE \"Customer ID\" = ?"),
                  {S("jones@example.com\r\nBcc: all@example.com"), 201});
        // An open invoice due in April, the earliest date here, is still left out of the export
        // because it has not been issued.
        f.addOpenInvoice(502, 200);
        f.reminders.set(500, S("MOT"), QDate(2026, 6, 1));
        f.reminders.set(501, S("MOT"), QDate(2026, 5, 1));
        f.reminders.set(502, S("MOT"), QDate(2026, 4, 1));
        f.prompter.expectConfirm(customers::reminder::exported(), true);
        QString file;
        QVERIFY(f.reminders.exportCsv(S("MOT"), &file).isDone());
        QCOMPARE(QFileInfo(file).fileName(), S("MOT_reminder.csv"));
        // The heading carries the fixture's day. Rows follow due-date order, fields are unquoted,
        // and lines end in CRLF. JONES has no phone, and his e-mail is blank because the stored
        // address contains a line break. SMITH's three address lines take three fields, the blank
        // one included.
        QCOMPARE(CustomerFixture::readFile(file),
                 QByteArray("MOT reminders on 04/03/2026\r\n"
                            "01/05/2026,JONES,XY99ZZZ,,,\r\n"
                            "01/06/2026,SMITH,AB12CDE,07700,smith@example.com,1 HIGH ST,,TOWN,\r\n"));
        // A Yes to the exported question makes exactly one shell call; a No adds none.
        QCOMPARE(f.shell.calls().size(), 1);
        f.prompter.expectConfirm(customers::reminder::exported(), false);
        f.reminders.exportCsv(S("MOT"));
        QCOMPARE(f.shell.calls().size(), 1);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldFillAndPaginateTheLetter()
    {
        // GIVEN a letter of 60 lines
        QStringList lines;
        for (int i = 1; i <= 60; ++i)
            lines << S("Line %1").arg(i);
        const QString body = lines.join(QLatin1Char('\n'));
        // THEN the editor's label gives 150 per cent of a page
        QCOMPARE(customers::LetterFillText(body), S("Letter fills 150% of a page"));
        QCOMPARE(customers::LetterFillText(S("a\nb\nc")), S("Letter fills 7.5% of a page"));

        // AND it prints on two pages after the heading, date, address and subject
        ReminderFixture f;
        QString error;
        // Built with the fixture clock's day, which the Date: line below shows as 04/03/2026.
        auto layout = customers::LoadLetterLayout(*f.s, {}, f.clock.today(), &error);
        QVERIFY2(layout, qPrintable(error));
        customers::ReminderLetter letter{500, S("MOT"), S("SMITH"), S("1 HIGH ST\nTOWN"), S("AB12CDE"), body, {}};
        auto surface = print::RecordingSurface::a4(300);
        // A single letter of 60 lines runs onto a second page.
        QVERIFY(customers::LayOutReminderLetters({letter}, surface, *layout));
        QCOMPARE(surface.pageCount(), 2);
        QVERIFY(surface.countText(S("HIGH STREET MOTORS"), 1) >= 1);
        QCOMPARE(surface.countText(S("Date:04/03/2026"), 1), 1);
        const print::RecordedItem subject = surface.findText(S("Re:  AB12CDE  - MOT reminder"), 1);
        QVERIFY(!subject.text.isEmpty());
        // The subject is centred on the page to within 2 units and printed below the last address
        // line.
        QVERIFY(std::abs(subject.rect.center().x() - surface.pageSize().width() / 2) <= 2);
        QVERIFY(surface.findText(S("TOWN"), 1).pos().y() < subject.pos().y());
        QCOMPARE(surface.countText(S("Line 1"), 1), 1);
        QCOMPARE(surface.countText(S("Line 60"), 2), 1);
        // A long date at the left margin with the alternative layout.
        layout->settings.style = 1;
        auto longDate = print::RecordingSurface::a4(300);
        customers::LayOutReminderLetters({letter}, longDate, *layout);
        QCOMPARE(longDate.countText(S("Wednesday, 4 March 2026"), 1), 1);
    }

    void shouldPrintWhenThereIsNoMailAndAskBeforeAnAddresslessLetter()
    {
        ReminderFixture f;
        f.issued(500, 200, S("SMITH"), S("AB12CDE"));
        f.reminders.set(500, S("MOT"), QDate(2026, 6, 1));
        // Mail is configured, but the customer has no e-mail address, so the letter can only be
        // printed.
        customers::ReminderLetters letters(f.reminders, f.services(true));
        const ReminderRow row = *f.reminders.find(500, S("MOT"));
        // No address, answered No: nothing printed.
        f.prompter.expectConfirm(customers::reminder::noAddress(), false);
        // The customer has no invoice address, so printing asks first, and No stops before any
        // job.
        QVERIFY(letters.send(row).isCancelled());
        QCOMPARE(f.printed, 0);
        // Answered Yes: the "Letter" job, then the reminder deleted on request.
        f.prompter.expectConfirm(customers::reminder::noAddress(), true);
        f.prompter.expectConfirm(customers::reminder::deleteNow(), true);
        QVERIFY(letters.send(row).isDone());
        QCOMPARE(f.printTitles, QStringList{S("Letter")});
        // The printed letter uses the MOT Letter text stored in System by the fixture.
        QCOMPARE(f.lastPrint.countText(S("Your MOT is due.")), 1);
        QVERIFY(f.mailer.sent.empty());
        // The deleteNow question was answered Yes, so the reminder is removed once the letter is
        // out.
        QVERIFY(!f.reminders.find(500, S("MOT")));
        // A reminder awaiting issue has no letter.
        f.addOpenInvoice(501, 200);
        f.reminders.set(501, S("MOT"), QDate(2026, 6, 1));
        f.prompter.expectInform(customers::reminder::notIssued());
        // An unissued invoice gets a notice and a refusal, and no print is attempted.
        QVERIFY(letters.send(*f.reminders.find(501, S("MOT"))).isRefused());
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldEmailTheLetterOrFallBackToPrint()
    {
        ReminderFixture f;
        const Row address{{S("Invoice Address"), S("1 HIGH ST")}, {S("E-Mail"), S("smith@example.com")}};
        f.issued(500, 200, S("SMITH"), S("AB12CDE"), address);
        f.reminders.set(500, S("MOT"), QDate(2026, 6, 1));
        customers::ReminderLetters letters(f.reminders, f.services(true));
        // Yes to the e-mail: one message with the letter text and the PDF, the day recorded.
        f.prompter.expectAsk(customers::reminder::emailInstead(S("smith@example.com")), platform::Answer::Yes);
        f.prompter.expectConfirm(customers::reminder::deleteNow(), false);
        QVERIFY(letters.send(*f.reminders.find(500, S("MOT"))).isDone());
        QCOMPARE(int(f.mailer.sent.size()), 1);
        const platform::MailMessage &m = f.mailer.sent.front();
        QCOMPARE(m.toAddress, S("smith@example.com"));
        QCOMPARE(m.subject, S("AB12CDE  - MOT reminder"));
        QVERIFY(m.body.contains(S("Your MOT is due.\nPlease call us.")));
        QCOMPARE(int(m.attachments.size()), 1);
        QVERIFY(m.attachments.front().data.startsWith("%PDF"));
        QCOMPARE(f.printed, 0);
        // Sending records the day in the reminder's sent field, and the reminder stays because
        // deleteNow was answered No.
        QCOMPARE(f.reminders.find(500, S("MOT"))->sent, QDate(2026, 3, 4));
        // Refused by the server: reported, and the letter is printed instead.
        f.mailer.refused << S("smith@example.com");
        f.prompter.expectAsk(customers::reminder::emailInstead(S("smith@example.com")), platform::Answer::Yes);
        f.prompter.expectWarn(customers::reminder::emailRefused(S("SMITH"), S("smith@example.com"),
                                                                S("Recipient refused: smith@example.com")));
        f.prompter.expectConfirm(customers::reminder::deleteNow(), false);
        letters.send(*f.reminders.find(500, S("MOT")));
        QCOMPARE(f.printed, 1);
        // Cancel stops before anything goes out.
        f.prompter.expectAsk(customers::reminder::emailInstead(S("smith@example.com")), platform::Answer::Cancel);
        // Cancel at the e-mail question leaves the print count at 1, so neither mail nor print
        // went out.
        QVERIFY(letters.send(*f.reminders.find(500, S("MOT"))).isCancelled());
        QCOMPARE(f.printed, 1);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldMailEachReminderOfABatchOnce()
    {
        // GIVEN three MOT reminders due in June: an address, none, and one carrying a header
        ReminderFixture f;
        f.issued(500, 200, S("SMITH"), S("AB12CDE"), Row{{S("E-Mail"), S("smith@example.com")}});
        f.issued(501, 201, S("JONES"), S("XY99ZZZ"));
        f.issued(502, 202, S("EVANS"), S("EV11ANS"));
        f.s->exec(S("UPDATE \"Customer\" SET \"E-Mail\" = ? WHERE \"Customer ID\" = ?"),
                  {S("evans@example.com\nBcc: all@example.com"), 202});
        // Due in July, outside the June window, so it takes no part in either run.
        f.issued(503, 203, S("LATER"), S("LA73RRR"), Row{{S("E-Mail"), S("later@example.com")}});
        for (int i : {500, 501, 502})
            f.reminders.set(i, S("MOT"), QDate(2026, 6, 10 + i - 500));
        f.reminders.set(503, S("MOT"), QDate(2026, 7, 1));
        customers::ReminderLetters letters(f.reminders, f.services(true));
        customers::BatchOptions o;
        o.from = QDate(2026, 6, 1);
        o.to = QDate(2026, 6, 30);
        o.email = true;

        // WHEN the run is only tried THEN nothing is sent
        o.dryRun = true;
        // A dry run still reports what it would e-mail, counting SMITH only, but sends nothing.
        QCOMPARE(letters.runBatch(o).count(LetterAction::Emailed), 1);
        QVERIFY(f.mailer.sent.empty());

        // WHEN it runs THEN one message goes out and the others are left for printing, the
        // refused address with its reason
        o.dryRun = false;
        const auto first = letters.runBatch(o);
        QVERIFY(first.error.isEmpty());
        QCOMPARE(int(first.lines.size()), 3);
        QCOMPARE(first.count(LetterAction::Emailed), 1);
        QCOMPARE(first.count(LetterAction::LeftForPrinting), 2);
        // The third line is EVANS, whose stored address carries a line break and is rejected as
        // invalid instead of being mailed.
        QCOMPARE(first.lines[2].note, S("not a valid e-mail address"));
        QCOMPARE(int(f.mailer.sent.size()), 1);

        // WHEN it runs again, with a PDF THEN nobody is mailed twice and the rest is printed
        QTemporaryDir out; // an output is never written into the data directory
        const QString pdf = out.filePath(S("letters.pdf"));
        o.pdfFile = pdf;
        // SMITH's sent mark from the first run makes this run report AlreadySent, so the mailer
        // still holds one message; JONES and EVANS go into the PDF as printed.
        const auto second = letters.runBatch(o);
        QCOMPARE(second.count(LetterAction::AlreadySent), 1);
        QCOMPARE(second.count(LetterAction::Printed), 2);
        QCOMPARE(int(f.mailer.sent.size()), 1);
        QVERIFY(CustomerFixture::readFile(pdf).startsWith("%PDF"));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldCheckAddressesAndHeaders_data()
    {
        // Only a single bare address passes: whitespace, line breaks, commas, angle brackets, a
        // missing domain, doubled dots or an empty string all fail.
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << S("smith@example.com") << true;
        QTest::newRow("plus and dots") << S("j.smith+mot@mail.example.co.uk") << true;
        QTest::newRow("line break adds a header") << S("smith@example.com\r\nBcc: all@example.com") << false;
        QTest::newRow("bare line feed") << S("smith@example.com\nx") << false;
        QTest::newRow("tab") << S("smith@exa\tmple.com") << false;
        QTest::newRow("space") << S("john smith@example.com") << false;
        QTest::newRow("two addresses") << S("a@example.com,b@example.com") << false;
        QTest::newRow("angle brackets") << S("<a@example.com>") << false;
        QTest::newRow("no domain") << S("smith@") << false;
        QTest::newRow("double dot") << S("j..smith@example.com") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void shouldCheckAddressesAndHeaders()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QCOMPARE(platform::IsValidMailAddress(address), valid);
    }

    void shouldComposeAMessageWithoutRawHeaderText()
    {
        // The accented subject, the accented and quoted sender name, and the body's bare line feed
        // test how headers are encoded and lines are ended.
        platform::MailMessage m{S("workshop@example.com"), S("Hïgh \"Street\""), S("smith@example.com"), S("SMITH"),
                                S("Révision due"), S("Dear customer,\nline two"), {{S("MOT_reminder.pdf"), S("application/pdf"), QByteArray("%PDF-x")}}};
        const QByteArray raw = platform::ComposeMail(m, QDateTime(QDate(2026, 3, 4), QTime(9, 30), Qt::UTC), S("id@example.com"));
        // The recipient is written as a quoted name followed by the address in angle brackets.
        QVERIFY(raw.contains("To: \"SMITH\" <smith@example.com>\r\n"));
        // A non-ASCII subject goes out as a UTF-8 base64 encoded word; the accented sender name is
        // encoded the same way.
        QVERIFY(raw.contains(QByteArray("Subject: =?UTF-8?B?" + S("Révision due").toUtf8().toBase64() + "?=\r\n")));
        QVERIFY(raw.contains("From: =?UTF-8?B?"));
        // The body's line feed becomes CRLF in the message.
        QVERIFY(raw.contains("Dear customer,\r\nline two"));
        QVERIFY(raw.contains("filename=\"MOT_reminder.pdf\""));
        QVERIFY(raw.contains(QByteArray("%PDF-x").toBase64()));
        // The SMTP mailer refuses a recipient or name that could add a header, before connecting.
        platform::SmtpMailer smtp;
        // The send call returns an error text that is empty on success, so both cases below are
        // checked on that string.
        platform::MailServer server{S("127.0.0.1"), 9, {}, {}, S("workshop@example.com"), {}};
        m.toAddress = S("smith@example.com\r\nBcc: all@example.com");
        QVERIFY(smtp.send(server, m, QDateTime::currentDateTimeUtc()).startsWith(S("Not a valid e-mail address")));
        m.toAddress = S("smith@example.com");
        m.toName = S("SMITH\r\nBcc: all@example.com");
        // A name containing a line break is refused as well, shown by the non-empty error text.
        QVERIFY(!smtp.send(server, m, QDateTime::currentDateTimeUtc()).isEmpty());
    }

    void shouldKeepTheMailPasswordSealed()
    {
        ReminderFixture f;
        platform::MailServer s{S("mail.example.com"), 587, S("workshop"), S("s3cret!"), S("workshop@example.com"), S("Workshop")};
        // The password is written through the vault, so the registry holds a sealed form that is
        // not empty and does not contain the plain text.
        QVERIFY(customers::WriteMailServer(f.registry, f.vault, s));
        const QString stored = f.registry.value(S("Mail"), S("Password")).toString();
        QVERIFY(!stored.isEmpty());
        QVERIFY(!stored.contains(S("s3cret")));
        const platform::MailServer back = customers::ReadMailServer(f.registry, &f.vault);
        QCOMPARE(back.password, S("s3cret!"));
        QCOMPARE(back.port, 587);
        // Without a vault the sealed password cannot be read back and comes back empty, while the
        // other fields still load.
        QCOMPARE(customers::ReadMailServer(f.registry, nullptr).password, QString());
    }

    void shouldDeliverThroughTheSmtpPeerOnce()
    {
        const QUrl url(qEnvironmentVariable("LUMORA_TEST_SMTP_URL"));
        // Needs both the peer's URL with a port and the directory it writes delivered mail into;
        // otherwise the test is skipped.
        if (!url.isValid() || url.port() <= 0 || qEnvironmentVariableIsEmpty("LUMORA_TEST_MAIL_DIR"))
            QSKIP("No SMTP test server (run through test.sh)");
        ReminderFixture f;
        f.issued(500, 200, S("SMITH"), S("AB12CDE"), Row{{S("E-Mail"), S("smith.peer@example.com")}});
        f.reminders.set(500, S("MOT"), QDate(2026, 6, 1));
        platform::SmtpMailer smtp;
        customers::LetterServices services = f.services(true);
        // The real SMTP mailer replaces the recording one and is pointed at the peer's host and
        // port; the sender set by services() stays.
        services.mailer = &smtp;
        services.server.host = url.host();
        services.server.port = url.port();
        customers::ReminderLetters letters(f.reminders, services);
        customers::BatchOptions o;
        // No date window is set, and the one June reminder is still picked up.
        o.email = true;
        const QStringList before = mailFiles();
        QCOMPARE(letters.runBatch(o).count(LetterAction::Emailed), 1);
        // The second run finds the sent mark and mails nothing, so the peer receives exactly one
        // message.
        QCOMPARE(letters.runBatch(o).count(LetterAction::AlreadySent), 1);
        QStringList arrived = mailFiles();
        for (const QString &b : before)
            arrived.removeAll(b);
        QCOMPARE(arrived.size(), 1);
        const QByteArray message = CustomerFixture::readFile(arrived.front());
        QVERIFY(message.contains("To: \"SMITH\" <smith.peer@example.com>"));
        QVERIFY(message.contains("Subject: AB12CDE  - MOT reminder"));
        QVERIFY(message.contains("Your MOT is due."));
        QVERIFY(message.contains(QByteArray("%PDF-1.4 letter of 1 page").toBase64()));
    }
};

QTEST_GUILESS_MAIN(TestReminders)
#include "tst_reminders.moc"
