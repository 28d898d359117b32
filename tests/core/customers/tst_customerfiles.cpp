// SPDX-License-Identifier: GPL-3.0-or-later
// Customer lists and files: the fixed layouts against golden files, the top-100 list, the
// purge of inactive customers, switching numbers and resetting account codes.
#include "CustomerFixture.h"

#include "customers/CustomerLists.h"
#include "customers/CustomerRecord.h"
#include "customers/CustomerUtilities.h"
#include "customers/Profiles.h"

#include <QFileInfo>
#include <QLocale>

#include "app/Helpers.h"
#include "app/Workstations.h"
#include "platform/SystemInfo.h"

using namespace lumora;
using namespace lumora::customers;
using lumora::test::CustomerFixture;
using lumora::test::golden;
using store::Row;

namespace {

/// Customers whose lists and files the golden files show.
void addListCustomers(CustomerFixture &f)
{
    // Customer 200 has a two-line invoice address, a first telephone and a mobile but no second
    // telephone, so after the work/home switch its first telephone is left empty.
    f.addCustomer(200, "ACE GARAGE",
                  Row{{"Invoice Address", "1 HIGH ST\r\nLEEDS"},
                      {"Telephone 1", "0113 496 0000"},
                      {"Mobile", "07700 900123"},
                      {"AccountRef", "ACEGA001"}});
    // Customer 201 has an apostrophe and an ampersand in its name and code, a six-line address and
    // both telephones, so the export's golden file covers quoting and long addresses, and the
    // switch test can read both numbers back swapped.
    f.addCustomer(201, "O'NEIL & SONS",
                  Row{{"Invoice Address", "UNIT 4\r\nPARK WAY\r\nHOLBECK\r\nLEEDS\r\nW YORKS\r\nLS11 5QP"},
                      {"Telephone 1", "0113 496 1111"},
                      {"Telephone 2", "01132220000"},
                      {"AccountRef", "O'NEI001"}});
    // Customer 202 has no invoice address, which is why no selection in
    // shouldSelectTheListCustomers returns it.
    f.addCustomer(202, "CASHLESS", Row{{"Telephone 2", "0113 496 2222"}, {"AccountRef", "CASHL001"}});
    // Customer 203 alone gets terms t1 and lands in the Trade selection, while the others, with no
    // terms set here, come back as Retail; its one-line address ends in a bare newline rather than
    // CR LF.
    f.addCustomer(203, "ZED", Row{{"Terms #", "t1"}, {"Invoice Address", "1 ROAD\n"}, {"AccountRef", "ZEDOO001"}});
}

// Keeps each row's name in the order the list returned them, so comparing against a QStringList
// checks order as well as membership.
QStringList names(const std::vector<CustomerListRow> &rows)
{
    QStringList out;
    for (const CustomerListRow &r : rows)
        out << r.name;
    return out;
}

/// The purge's customers, seen from 4 March 2026.
void addPurgeCustomers(CustomerFixture &f)
{
    // Every date below is counted back from the fixture clock, so the outcomes depend only on
    // month offsets; with an 18-month purge the cut-off lies 546 days back, as
    // shouldWorkOutTheCutOff shows.
    const QDate today = f.clock.today();
    f.addCustomer(200, "RECENT BUYER", Row{{"Invoice Address", "1 NEW ST"}, {"AccountRef", "RECEN001"}});
    // Bought 17 months ago, inside an 18-month window, so customer 200 is kept.
    f.addHistory(5000, 200, "RECENT BUYER", today.addMonths(-17), "25.50", 7);
    f.addCustomer(201, "OPEN INVOICE", Row{{"Telephone 1", "0113 496 0001"}});
    // The last sale is 30 months back, outside every tested window; customer 201 survives only
    // because of the open invoice added next.
    f.addHistory(5001, 201, "OPEN INVOICE", today.addMonths(-30), "10", 3);
    f.addOpenInvoice(1000, 201, today.addMonths(-40));
    f.addCustomer(202, "UNBATCHED");
    // Batch 0 marks this history invoice as unbatched, which keeps customer 202 even though the
    // sale is 30 months old.
    f.addHistory(5002, 202, "UNBATCHED", today.addMonths(-30), "10", 0);
    // Customer 203 is the one with history that gets purged; its notes hold quotes and a comma,
    // and it has a card number and a security code, so the golden OldCustomers.txt covers quoting
    // and the check that the card number is not written as typed.
    f.addCustomer(203, "GONE AWAY",
                  Row{{"Invoice Address", "2 OLD RD\r\nYORK"},
                      {"Notes", "Pays \"late\", often"},
                      {"Credit Card", "4929123456789012"},
                      {"SecurityCode", "123"},
                      {"Account?", true}});
    f.addHistory(5003, 203, "GONE AWAY", today.addMonths(-19), "99.99", 2);
    // With no history at all, customer 204 counts as inactive and is purged.
    f.addCustomer(204, "NEVER BOUGHT");
}

} // namespace

// Each test builds its own CustomerFixture, with a store session, scripted prompter, clock, log
// and shell recorder, and checks them after calling the code under test.
class TestCustomerFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Every test here needs the database, so the whole class is skipped when no test server is
        // reachable.
        if (test::skipWithoutServer())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    // ---- lists --------------------------------------------------------------------------

    void shouldSelectTheListCustomers_data()
    {
        // The selection enum travels through the data table as an int and is cast back when the
        // list is made.
        QTest::addColumn<int>("selection");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all with an address") << int(CustomerSelection::All) << QStringList{"ACE GARAGE", "O'NEIL & SONS", "ZED"};
        QTest::newRow("retail") << int(CustomerSelection::Retail) << QStringList{"ACE GARAGE", "O'NEIL & SONS"};
        QTest::newRow("trade") << int(CustomerSelection::Trade) << QStringList{"ZED"};
    }
    void shouldSelectTheListCustomers()
    {
        QFETCH(int, selection);
        QFETCH(QStringList, expected);
        CustomerFixture f;
        addListCustomers(f);
        QCOMPARE(names(SelectCustomers(*f.s, CustomerSelection(selection))), expected);
    }

    void shouldWriteCustomerTxtByteForByte()
    {
        // GIVEN the customers with invoice addresses of 2, 6 and 1 lines
        CustomerFixture f;
        addListCustomers(f);
        // The confirmation must match character for character, CR LF breaks included, and
        // answering Yes is what makes the export open the file through the shell recorder checked
        // at the end.
        f.prompter.expectConfirm(QStringLiteral("Customer's have been exported to \r\n") + f.ctx.reportsDirectory
                                     + QStringLiteral("/Customer.txt\r\n\r\nWould you like to view this file now ?"),
                                 true);
        // WHEN all customers are exported
        QString path;
        // The path of the written file comes back through the out-parameter and is reused for the
        // name, golden and shell checks.
        QVERIFY(ExportCustomerCsv(f.ctx, SelectCustomers(*f.s, CustomerSelection::All), &path).isDone());
        // THEN the file is the golden one, the export is logged (the second line always), and it is shown
        QVERIFY(f.prompter.verifyDone());
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("Customer.txt"));
        // A byte-for-byte comparison, so line endings, quoting and the layout of the two-, six-
        // and one-line addresses must all match the golden file.
        QCOMPARE(CustomerFixture::readFile(path), golden("Customer.txt"));
        QCOMPARE(f.log.size(), 2);
        QCOMPARE(f.log.at(0).text, QStringLiteral("Exported to CSV Customers from Reprts --- Customers"));
        QVERIFY(!f.log.at(0).always);
        QCOMPARE(f.log.at(1).text, QStringLiteral("Customer data has been exported to CSV file"));
        QVERIFY(f.log.at(1).always);
        // Exactly one shell call is made, and its program is the exported file itself, so viewing
        // is done by opening the file's own path.
        QCOMPARE(f.shell.calls().size(), 1);
        QCOMPARE(f.shell.calls().first().program, path);
    }

    void shouldWriteCustomerCodesTxtByteForByte()
    {
        CustomerFixture f;
        addListCustomers(f);
        const QString ask = QStringLiteral("It is suggested that you run Inactive Customer in\r\n"
                                           "Utilities/Manage Data to avoid exporting a long list\r\n"
                                           "of information that is no longer used\r\n"
                                           "CONTINUE ?");
        // First run, answered No: the export is cancelled before any file is written.
        f.prompter.expectConfirm(ask, false);
        QVERIFY(ExportAccountCodes(f.ctx).isCancelled());
        QVERIFY(!QFileInfo::exists(f.ctx.reportsDirectory + "/CustomerCodes.txt"));

        // Second run, answered Yes: the saved-to message with the full path follows the question.
        f.prompter.expectConfirm(ask, true);
        f.prompter.expectInform(QStringLiteral("Your Customer codes have been saved to ") + f.ctx.reportsDirectory
                                + QStringLiteral("/CustomerCodes.txt"));
        QString path;
        QVERIFY(ExportAccountCodes(f.ctx, &path).isDone());
        QVERIFY(f.prompter.verifyDone());
        QCOMPARE(CustomerFixture::readFile(path), golden("CustomerCodes.txt"));
        // Only one log entry this time, and it is marked always.
        QCOMPARE(f.log.size(), 1);
        QVERIFY(f.log.first().always);
    }

    void shouldListTheTopSpendersHighestFirst()
    {
        // GIVEN fewer than 100 spending customers, one outside the window and a system customer
        CustomerFixture f;
        const QDate today = f.clock.today();
        // ACE has two sales inside six months, 10 and 170 days back, so its spend sums to 100 +
        // 50.25 = 150.25.
        f.addHistory(5000, 200, "ACE", today.addDays(-10), "100");
        f.addHistory(5001, 200, "ACE", today.addDays(-170), "50.25");
        f.addHistory(5002, 201, "BEST", today.addDays(-1), "300");
        f.addHistory(5003, 202, "CHEAP", today, "5");
        // OLD's sale is 181 days back, outside the six-month window but inside twelve months,
        // where its 1000 puts it first.
        f.addHistory(5004, 203, "OLD", today.addDays(-181), "1000");
        // Customer 1 is a system customer; its 9999 would top either list, so both checks show
        // system customers are left out.
        f.addHistory(5005, 1, "#CASH SALE#", today, "9999");
        // WHEN the 6-month list is made THEN all of them come, highest spend first
        const auto rows = TopCustomers(*f.s, today, 6);
        QStringList got;
        for (const SpendRow &r : rows)
            got << r.name + QLatin1Char('=') + r.spend.toString(2);
        QCOMPARE(got, (QStringList{"BEST=300.00", "ACE=150.25", "CHEAP=5.00"}));
        // AND the 12-month list reaches the older invoice
        QCOMPARE(TopCustomers(*f.s, today, 12).front().name, QStringLiteral("OLD"));
        // The report title carries the month count the list was made for.
        QCOMPARE(TopCustomersReportName(6), QStringLiteral("Gold Customer's by spend during the past 6 months"));
    }

    void shouldKeepOnlyTheHundredBiggestSpenders()
    {
        CustomerFixture f;
        // One transaction around the 105 inserts, committed before the list is read.
        store::Transaction tx(*f.s);
        // Names run C000 to C104 and customer i spends 10 + i, so C104 spends 114 and comes first;
        // keeping 100 drops C000 to C004 (10 to 14), leaving C005 at 15 as the last.
        for (int i = 0; i < 105; ++i)
            f.addHistory(5000 + i, 200 + i, QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')), f.clock.today(),
                         QByteArray::number(10 + i).constData());
        tx.commit();
        const auto rows = TopCustomers(*f.s, f.clock.today(), 24);
        QCOMPARE(rows.size(), size_t(100));
        QCOMPARE(rows.front().name, QStringLiteral("C104"));
        QCOMPARE(rows.back().name, QStringLiteral("C005"));
    }

    // ---- utilities --------------------------------------------------------------------------

    void shouldSwitchWorkAndHomeNumbers_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void shouldSwitchWorkAndHomeNumbers()
    {
        QFETCH(bool, answer);
        CustomerFixture f;
        addListCustomers(f);
        f.prompter.expectConfirm(QStringLiteral("This utility will switch the numbers that\r\n"
                                                "are displayed in WORK and HOME locations\r\n"
                                                "CONTINUE ?"),
                                 answer);
        // On No the utility reports not done and leaves both numbers of customer 201 as they were;
        // on Yes they trade places.
        QCOMPARE(SwitchWorkAndHomeNumbers(f.ctx).isDone(), answer);
        const Row r = *f.s->findKey("Customer", {201});
        QCOMPARE(r.text("Telephone 1"), answer ? QStringLiteral("01132220000") : QStringLiteral("0113 496 1111"));
        QCOMPARE(r.text("Telephone 2"), answer ? QStringLiteral("0113 496 1111") : QStringLiteral("01132220000"));
        const Row empty = *f.s->findKey("Customer", {200});
        // Customer 200 had no second telephone, so on Yes its first telephone takes the empty
        // value.
        QCOMPARE(empty.text("Telephone 1"), answer ? QString() : QStringLiteral("0113 496 0000"));
    }

    void shouldResetAccountCodesByCustomerId()
    {
        // GIVEN a customer numbered below the system's trade customer in name order and odd codes
        CustomerFixture f;
        // Customer 1 is first given a wrong code and a changed name, to show that the reset puts
        // back both its name and its code.
        f.s->update("Customer", Row{{"AccountRef", "WRONG1"}, {"Name", "#RENAMED#"}}, {{"Customer ID", "=", 1}});
        f.addCustomer(0, "#SEARCH#");
        // ACE GARDENS and THE ACE GARAGE both reduce to the stem ACEGA, since THE is dropped, so
        // the reset must number them; codes are handed out in ID order, so 200 gets 001 and 201
        // gets 002, even though 201 held ACEGA001 before.
        f.addCustomer(201, "ACE GARDENS", Row{{"AccountRef", "ACEGA001"}});
        f.addCustomer(200, "THE ACE GARAGE", Row{{"AccountRef", "OLD"}});
        f.prompter.expectConfirm(QStringLiteral("This will overwrite your existing Customer Account Codes !\r\nCONTINUE ?"), true);
        // WHEN the codes are reset
        QVERIFY(ResetAccountCodes(f.ctx).isDone());
        QVERIFY(f.prompter.verifyDone());
        // The reset asks for the password once before writing anything.
        QCOMPARE(f.passwordAsked, 1);
        // THEN customers 1 and 2 are set by their IDs, and the rest are generated in ID order
        auto code = [&](int id) { return f.s->findKey("Customer", {id})->text("AccountRef"); };
        QCOMPARE(f.s->findKey("Customer", {1})->text("Name"), QStringLiteral("#CASH SALE#"));
        QCOMPARE(code(1), QStringLiteral("CASHS001"));
        QCOMPARE(code(2), QStringLiteral("TRADE001"));
        // Customers 0 and 3 end with no code; of the low IDs checked, only 1 and 2 get fixed
        // codes.
        QCOMPARE(code(0), QString());
        QCOMPARE(code(3), QString());
        QCOMPARE(code(200), QStringLiteral("ACEGA001"));
        QCOMPARE(code(201), QStringLiteral("ACEGA002"));
    }

    void shouldResetNothingWithoutThePassword()
    {
        CustomerFixture f;
        f.passwordOk = false;
        f.addCustomer(200, "ACE", Row{{"AccountRef", "KEEP"}});
        // With the password refused the reset is cancelled without any question, and the existing
        // code is kept.
        QVERIFY(ResetAccountCodes(f.ctx).isCancelled());
        QCOMPARE(f.s->findKey("Customer", {200})->text("AccountRef"), QStringLiteral("KEEP"));
    }

    // ---- purge -------------------------------------------------------------------------------

    void shouldWorkOutTheCutOff_data()
    {
        QTest::addColumn<int>("months");
        QTest::addColumn<QDate>("cutOff");
        // 18 × 30.33 = 545.94 days: the date part lies 546 days back.
        QTest::newRow("18") << 18 << QDate(2026, 3, 4).addDays(-546);
        // 24 × 30.33 = 727.92 days, so the date lies 728 days back.
        QTest::newRow("24") << 24 << QDate(2026, 3, 4).addDays(-728);
        // 36 × 30.33 = 1091.88 days, so the date lies 1092 days back.
        QTest::newRow("36") << 36 << QDate(2026, 3, 4).addDays(-1092);
    }
    void shouldWorkOutTheCutOff()
    {
        QFETCH(int, months);
        QFETCH(QDate, cutOff);
        QCOMPARE(PurgeCutOff(QDate(2026, 3, 4), months), cutOff);
    }

    void shouldPurgeOnlyTheInactive()
    {
        // GIVEN a buyer of 17 months ago, an open invoice, an unbatched invoice, one inactive for
        // 19 months and one who never bought
        CustomerFixture f;
        addPurgeCustomers(f);
        // AND vehicles and profile items of a kept and of a purged customer
        for (int customer : {200, 203}) {
            f.ctx.store.insert(QStringLiteral("Vehicles"), Row{{"CustID", customer}, {"RegNo", QStringLiteral("R%1").arg(customer)}});
            f.ctx.store.insert(QStringLiteral("Profile"), Row{{"Customer #", customer}, {"Profile #", 7}});
        }
        f.prompter.expectConfirm(QStringLiteral("This will DELETE all customers who have not made a purchase\r\n"
                                                "during the last 18 months and is NOT reversable\r\n"
                                                "CONTINUE anyway ?"),
                                 true);
        // WHEN the purge runs with N = 18
        PurgeResult result;
        QVERIFY(PurgeInactiveCustomers(f.ctx, 18, &result).isDone());
        QVERIFY(f.prompter.verifyDone());
        // The purge asks for the password once.
        QCOMPARE(f.passwordAsked, 1);
        // THEN only the inactive ones are gone, the system customers stay
        QVERIFY(f.customerExists(200));
        QVERIFY(f.customerExists(201));
        QVERIFY(f.customerExists(202));
        QVERIFY(!f.customerExists(203));
        QVERIFY(!f.customerExists(204));
        QVERIFY(f.customerExists(1) && f.customerExists(2) && f.customerExists(3));
        // 203 and 204 are deleted; 200, 201 and 202 plus the three system customers make the 6
        // remaining.
        QCOMPARE(result.deleted, 2);
        QCOMPARE(result.remaining, 6);
        // AND the purged customer's vehicle and profile went with it; the kept one's stay
        QCOMPARE(f.ctx.store.count(QStringLiteral("Vehicles"), {{"CustID", QStringLiteral("="), 203}}), qint64(0));
        QCOMPARE(f.ctx.store.count(QStringLiteral("Profile"), {{"Customer #", QStringLiteral("="), 203}}), qint64(0));
        QCOMPARE(f.ctx.store.count(QStringLiteral("Vehicles"), {{"CustID", QStringLiteral("="), 200}}), qint64(1));
        QCOMPARE(f.ctx.store.count(QStringLiteral("Profile"), {{"Customer #", QStringLiteral("="), 200}}), qint64(1));
        // AND the whole table was saved first, card numbers never in the clear
        QCOMPARE(result.savedTo, f.ctx.reportsDirectory + QStringLiteral("/OldCustomers.txt"));
        const QByteArray saved = CustomerFixture::readFile(result.savedTo);
        QCOMPARE(saved, golden("OldCustomers.txt"));
        // Even with a card number on customer 203, those digits appear nowhere in the saved file.
        QVERIFY(!saved.contains("4929123456789012"));
        // Exactly one log line, naming the month count used.
        QCOMPARE(f.logTexts(), QStringList{"CUSTOMERS deleted in bulk - Inactive for (18 months)"});
    }

    void shouldKeepAnEarlierSaveWhenTheUserSaysNo()
    {
        CustomerFixture f;
        addPurgeCustomers(f);
        // An earlier save file is placed exactly where the purge would write.
        const QString old = f.ctx.reportsDirectory + QStringLiteral("/OldCustomers.txt");
        {
            QFile file(old);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("earlier save\r\n");
        }
        const QLocale locale;
        // The prompt shows the existing file's date in the locale's short date format with the
        // year forced to four digits, so the expected text is built the same way from the file's
        // own date.
        const QString dated = locale.toString(platform::FileDateOf(old).date(),
                                              FourDigitYearDateFormat(locale.dateFormat(QLocale::ShortFormat)));
        f.prompter.expectConfirm(QStringLiteral("This will DELETE all customers who have not made a purchase\r\n"
                                                "during the last 24 months and is NOT reversable\r\n"
                                                "CONTINUE anyway ?"),
                                 true);
        // Answering No to overwriting keeps the old file untouched, yet the purge still goes ahead
        // and writes a new file named with today's date as year, month and day.
        f.prompter.expectConfirm(QStringLiteral("A file already exists dated ") + dated
                                     + QStringLiteral("\r\nDo you wish to OVERWRITE it ?"),
                                 false);
        PurgeResult result;
        QVERIFY(PurgeInactiveCustomers(f.ctx, 24, &result).isDone());
        QVERIFY(f.prompter.verifyDone());
        QCOMPARE(CustomerFixture::readFile(old), QByteArray("earlier save\r\n"));
        QCOMPARE(result.savedTo, f.ctx.reportsDirectory + QStringLiteral("/OldCustomers20260304.txt"));
        // The new save holds the customer that is about to be purged.
        QVERIFY(CustomerFixture::readFile(result.savedTo).contains("GONE AWAY"));
    }

    void shouldNotPurgeWhileAnotherWorkstationRuns()
    {
        CustomerFixture f;
        addPurgeCustomers(f);
        // A second connection with its own session, registered as workstation bay2, stands for
        // another machine running at the same time.
        auto s2 = f.ts.open();
        store::Sessions other(*s2, test::testIdentity(f.clock, QStringLiteral("bay2")), f.clock);
        f.prompter.expectConfirm(QStringLiteral("This will DELETE all customers who have not made a purchase\r\n"
                                                "during the last 18 months and is NOT reversable\r\n"
                                                "CONTINUE anyway ?"),
                                 true);
        // The other-workstation check comes after the delete question, so the user confirms and is
        // then told why nothing happens.
        f.prompter.expectInform(AnotherWorkstationRunningMessage());
        // Refused rather than cancelled; customer 204 is still there afterwards and no save file
        // is written.
        QVERIFY(PurgeInactiveCustomers(f.ctx, 18).isRefused());
        QVERIFY(f.prompter.verifyDone());
        QVERIFY(f.customerExists(204));
        QVERIFY(!QFileInfo::exists(f.ctx.reportsDirectory + QStringLiteral("/OldCustomers.txt")));
    }

    void shouldNotPurgeWithoutThePasswordOrOnNo()
    {
        CustomerFixture f;
        addPurgeCustomers(f);
        // With the password refused, the purge is cancelled before the delete question, since no
        // question is scripted for this call.
        f.passwordOk = false;
        QVERIFY(PurgeInactiveCustomers(f.ctx, 18).isCancelled());
        f.passwordOk = true;
        // With the password accepted, answering No to the question also cancels and deletes
        // nothing.
        f.prompter.expectConfirm(QStringLiteral("This will DELETE all customers who have not made a purchase\r\n"
                                                "during the last 36 months and is NOT reversable\r\n"
                                                "CONTINUE anyway ?"),
                                 false);
        QVERIFY(PurgeInactiveCustomers(f.ctx, 36).isCancelled());
        QVERIFY(f.prompter.verifyDone());
        QVERIFY(f.customerExists(204));
    }
};

QTEST_GUILESS_MAIN(TestCustomerFiles)
#include "tst_customerfiles.moc"
