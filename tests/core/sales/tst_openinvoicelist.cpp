// SPDX-License-Identifier: GPL-3.0-or-later
// The open-invoice list: its filters, counters, capacity check, sticky listing and commands, on
// whichever backend the run was started for.
#include "ScriptedPrompter.h"
#include "TestStore.h"

#include "app/ReferenceData.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "sales/InvoiceEditing.h"
#include "sales/InvoiceIssuing.h"
#include "sales/OpenInvoiceList.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <QTest>

using namespace lumora;
using namespace lumora::sales;
using lumora::store::Row;
using lumora::test::ScriptedPrompter;
using lumora::test::TestStore;

namespace {

using S = QString;

// Parses decimal text, so expected amounts such as m("25.25") compare exactly with the Money
// values the store returns.
Money m(const char *text)
{
    return Money::fromString(QString::fromLatin1(text));
}

/// The windows the list opens, answering as told and recording what they were asked.
class FakeWindows final : public InvoiceEditor, public PartPicker, public JobTemplates, public DocumentPrinter {
public:
    // Returned by every editor call. editExisting and editNewWithPart replace its invoice number
    // with the one they were given, while editNew returns it unchanged, which is how a test makes
    // a new document report 1010.
    EditorOutcome outcome{EditorResult::Closed, 0, false};
    // Left empty, it stands for the user picking nothing. sellPart is then expected to report
    // Nothing and create no header.
    std::optional<PickedPart> pick;
    /// What the editor does to a new document before it closes.
    std::function<void(int)> onNewWithPart;
    std::optional<int> jobInvoice;
    // Every window call is logged as text such as "edit 1002" or "new 1000 with ABC000001", and
    // tests compare the whole list in order.
    QStringList calls;

    EditorOutcome editNew(const QString &location) override
    {
        calls << S("new ") + location;
        return outcome;
    }
    EditorOutcome editExisting(int invoiceNo) override
    {
        calls << S("edit %1").arg(invoiceNo);
        EditorOutcome o = outcome;
        o.invoiceNo = invoiceNo;
        return o;
    }
    EditorOutcome editNewWithPart(int invoiceNo, const PickedPart &part) override
    {
        calls << S("new %1 with %2").arg(invoiceNo).arg(part.partId);
        // The hook runs before the outcome is returned, so a test can add lines to the new
        // document as a real editor would before it closes.
        if (onNewWithPart)
            onNewWithPart(invoiceNo);
        EditorOutcome o = outcome;
        o.invoiceNo = invoiceNo;
        return o;
    }
    std::optional<PickedPart> pickPartToSell() override
    {
        calls << S("pick");
        return pick;
    }
    std::optional<int> createInvoiceFromJob() override
    {
        calls << S("job");
        return jobInvoice;
    }
    void printDocument(int invoiceNo, bool estimate) override
    {
        // An estimate print is logged with the suffix, for example "print 1002 estimate".
        calls << S("print %1%2").arg(invoiceNo).arg(estimate ? S(" estimate") : QString());
    }
};

// Each test builds its own Fixture, so store rows and registry values never carry over between
// tests. The clock is fixed at 2026-03-04 09:30, and that date is what a new header receives.
struct Fixture {
    TestStore ts;
    std::unique_ptr<store::Store> s;
    platform::FixedClock clock{QDateTime(QDate(2026, 3, 4), QTime(9, 30))};
    // The waiter is tied to the fixed clock, so any waiting it does follows that clock rather than
    // real time.
    platform::ClockWaiter waiter{clock};
    platform::MemoryRegistry registry;
    ScriptedPrompter prompter;
    FakeWindows windows;

    Fixture()
    {
        s = ts.openWithSchema();
        InitializeStore(*s);
        // Location B, named BODYSHOP, lets letterKey('b') switch location and show that name.
        s->insert(S("Location"), Row{{S("Code"), S("B")}, {S("Location"), S("BODYSHOP")}});
        // Customer 150 is the named customer. Customer 1, the default for document(), is the one
        // the list refuses to contact in shouldContactOnlyRealCustomers.
        s->insert(S("Customer"), Row{{S("Customer ID"), 150}, {S("Name"), S("ALAN PARK")}, {S("Terms #"), S("t0")}});
    }

    // The location is a QVariant so that a test can store a null location, as document 1006 does.
    void document(int no, const QVariant &location, int customer = 1, const QString &reference = {})
    {
        s->insert(S("Invhead"), Row{{S("Invoice #"), no}, {S("Customer ID"), customer},
                                    {S("Location"), location}, {S("Reference"), reference}});
    }

    /// The five documents of the filter matrix: two main, one at B, an estimate, a deleted one.
    void matrix()
    {
        // 1001 at A has customer 150 and reference XY01, and 1005 at A has customer 1 and
        // reference AB99. According to the filter data, A's listing also shows 1002 from B, B's
        // listing shows only B, E is the estimates' location and Z holds the deleted document
        // 1004.
        document(1001, S("A"), 150, S("XY01"));
        document(1002, S("B"));
        document(1003, S("E"));
        document(1004, S("Z"));
        document(1005, S("A"), 1, S("AB99"));
    }

    /// `n` open invoices at "A", and estimates and deleted documents that the count leaves out.
    void openInvoices(int n)
    {
        // All the inserts commit as one transaction.
        store::Transaction tx(*s);
        for (int i = 0; i < n; ++i)
            document(2000 + i, S("A"));
        // Five estimates at E and five deleted documents at Z sit beside the invoices, so the
        // capacity and start-up counts are shown to leave them out.
        for (int i = 0; i < 5; ++i) {
            document(5000 + i, S("E"));
            document(6000 + i, S("Z"));
        }
        tx.commit();
    }

    OpenInvoiceList list(store::Sessions *sessions = nullptr)
    {
        // The one FakeWindows object fills all four window roles. The sessions pointer is null
        // unless a test passes one.
        return OpenInvoiceList({*s, registry, prompter, clock, waiter, sessions, windows, windows, windows, windows});
    }

    // The list remembers its last document in this registry key. Tests expect "0" after an issued
    // print and the number otherwise.
    QString lastInvoice() { return registry.text(S("ThisComputer"), S("Last Invoice")); }
};

// Reduces rows to their invoice numbers, so a test checks both content and order in one
// comparison.
QList<int> numbers(const std::vector<OpenInvoiceRow> &rows)
{
    QList<int> out;
    for (const OpenInvoiceRow &r : rows)
        out << r.invoiceNo;
    return out;
}

} // namespace

class TestOpenInvoiceList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Skips the whole suite when the run targets PostgreSQL but no test server is reachable.
        if (TestStore::backendFromEnvironment() == TestStore::Backend::PostgreSQL && !TestStore::postgresAvailable())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    void shouldListTheDocumentsOfTheWorkstationsLocation_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("showEstimates");
        QTest::addColumn<QList<int>>("expected");
        // estimatePrinting is expected to be true only when the workstation's location is E.
        QTest::addColumn<bool>("estimatePrinting");

        QTest::newRow("A with estimates") << "A" << true << QList<int>{1001, 1002, 1003, 1005} << false;
        QTest::newRow("A without estimates") << "A" << false << QList<int>{1001, 1002, 1005} << false;
        QTest::newRow("B with estimates") << "B" << true << QList<int>{1002, 1003} << false;
        QTest::newRow("B without estimates") << "B" << false << QList<int>{1002} << false;
        QTest::newRow("E with estimates") << "E" << true << QList<int>{1003} << true;
        QTest::newRow("E without estimates") << "E" << false << QList<int>{1003} << true;
    }

    void shouldListTheDocumentsOfTheWorkstationsLocation()
    {
        QFETCH(QString, location);
        QFETCH(bool, showEstimates);
        QFETCH(QList<int>, expected);
        QFETCH(bool, estimatePrinting);
        Fixture f;
        f.matrix();
        // Both registry settings must be in place before startUp, which the test calls afterwards.
        f.registry.setValue(S("ThisComputer"), S("Filter"), location);
        f.registry.setValue(S("ThisComputer"), S("ShowEstimates"), showEstimates);
        OpenInvoiceList list = f.list();

        list.startUp();

        QCOMPARE(numbers(list.rows()), expected);
        QCOMPARE(list.estimatePrinting(), estimatePrinting);
        // After start-up the highlight rests on the last listed row.
        QCOMPARE(list.current(), int(expected.size()) - 1); // on the last row
        QCOMPARE(list.listedCount(), int(expected.size()));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldShowTheDeletedDocumentsOnlyThroughTheirView()
    {
        Fixture f;
        f.matrix();
        OpenInvoiceList list = f.list();
        list.startUp();

        // WHEN "Z" is typed, THEN the list stays; a location letter in any case switches
        QVERIFY(!list.letterKey(QLatin1Char('Z')));
        QVERIFY(!list.letterKey(QLatin1Char('z')));
        QVERIFY(!list.letterKey(QLatin1Char('Q'))); // no such location
        QCOMPARE(list.locationCode(), S("A"));
        QVERIFY(list.letterKey(QLatin1Char('b')));
        QCOMPARE(list.locationCode(), S("B"));
        QCOMPARE(list.locationName(), S("BODYSHOP"));
        // The new location is written back to the registry's Filter value.
        QCOMPARE(f.registry.text(S("ThisComputer"), S("Filter")), S("B"));

        list.showDeleted();
        QVERIFY(list.deletedView());
        QCOMPARE(numbers(list.rows()), QList<int>{1004});

        list.returnToNormal();
        QVERIFY(!list.deletedView());
        // returnToNormal goes back to B's listing, not to A's.
        QCOMPARE(numbers(list.rows()), (QList<int>{1002, 1003}));
    }

    void shouldSortByTheGridTitles()
    {
        Fixture f;
        f.matrix();
        OpenInvoiceList list = f.list();
        list.startUp();
        // The default listing is 1001, 1002, 1003, 1005, so row 0 highlights 1001.
        list.setCurrent(0);

        list.setOrder(ListOrder::Reference);
        // 1002 and 1003 have empty references and take the first two rows, so only the last two
        // rows are checked.
        QCOMPARE(numbers(list.rows()).mid(2), (QList<int>{1005, 1001})); // "AB99" before "XY01"
        // 1001 moves from row 0 to row 3, and the highlight moves with it.
        QCOMPARE(list.highlightedInvoice(), 1001); // the highlight stays on its document
        list.setOrder(ListOrder::Customer);
        // The three customer-1 documents keep invoice order among themselves ahead of customer
        // 150.
        QCOMPARE(numbers(list.rows()), (QList<int>{1002, 1003, 1005, 1001})); // customer 1, then 150
        // The customer's name is filled in from the Customer table.
        QCOMPARE(list.rows().back().customerName, S("ALAN PARK"));
    }

    void shouldCheckCapacityBeforeANewDocument_data()
    {
        QTest::addColumn<int>("open");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<bool>("refused");

        // From the rows, prefix ABC warns above 250 open invoices and refuses above 280, while GOT
        // warns above 300 and refuses above 350. A refused document gets the warning first, then
        // the refusal.
        QTest::newRow("250") << 250 << "ABC" << false << false;
        QTest::newRow("251") << 251 << "ABC" << true << false;
        QTest::newRow("280") << 280 << "ABC" << true << false;
        QTest::newRow("281") << 281 << "ABC" << true << true;
        QTest::newRow("GOT 300") << 300 << "GOT" << false << false;
        QTest::newRow("GOT 301") << 301 << "GOT" << true << false;
        QTest::newRow("GOT 350") << 350 << "GOT" << true << false;
        QTest::newRow("GOT 351") << 351 << "GOT" << true << true;
    }

    void shouldCheckCapacityBeforeANewDocument()
    {
        QFETCH(int, open);
        QFETCH(QString, prefix);
        QFETCH(bool, warned);
        QFETCH(bool, refused);
        Fixture f;
        f.openInvoices(open);
        // The System row's Part Prefix is what selects which pair of limits applies.
        f.s->update(S("System"), Row{{S("Part Prefix"), prefix}}, {});
        if (warned)
            f.prompter.expectWarn(CapacityWarningText());
        if (refused)
            f.prompter.expectWarn(CapacityRefusalText());
        // The editor is cancelled, so an allowed new document opens at the default location A and
        // keeps nothing.
        f.windows.outcome = {EditorResult::Cancel, 0, false};
        OpenInvoiceList list = f.list();

        const ListCommand result = list.newDocument(false);

        QCOMPARE(result, refused ? ListCommand::Refused : ListCommand::Done);
        QCOMPARE(f.windows.calls, refused ? QStringList() : QStringList{S("new A")});
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldWarnAtStartUpFrom160Documents_data()
    {
        QTest::addColumn<int>("open");
        QTest::addColumn<bool>("warned");
        // The warning counts listed documents, so the estimates count but the deleted ones do not:
        // 154 + 5 = 159 stays silent and 155 + 5 = 160 warns.
        QTest::newRow("159") << 154 << false; // 154 invoices and 5 estimates are listed
        QTest::newRow("160") << 155 << true;
    }

    void shouldWarnAtStartUpFrom160Documents()
    {
        QFETCH(int, open);
        QFETCH(bool, warned);
        Fixture f;
        f.openInvoices(open);
        if (warned)
            f.prompter.expectWarn(TooManyOpenInvoicesText());
        OpenInvoiceList list = f.list();
        list.startUp();
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldValueOpenInvoicesAtRetail()
    {
        Fixture f;
        f.matrix();
        // A document with a null location adds 90 that must not appear in the value.
        f.document(1006, QVariant()); // no location: not counted
        f.s->insert(S("Stock"), Row{{S("Part ID"), S("ABC000001")}, {S("Stock #"), S("F1")},
                                    {S("Retail Price"), QVariant::fromValue(m("3.50"))}});
        auto line = [&](int doc, double no, double qty, const char *price, const QString &type, const QString &part = {}) {
            Row r{{S("Invoice #"), doc}, {S("Line #"), no}, {S("Quantity"), qty}, {S("Type #"), type}};
            if (price)
                r.set(S("Unit Price"), QVariant::fromValue(m(price)));
            if (!part.isEmpty())
                r.set(S("Part ID"), part);
            f.s->insert(S("InvLine"), r);
        };
        // Expected total: 10.00 + 10.50 + 3.50 + 1.25 = 25.25. The two s1 lines with a zero or
        // missing price are valued at the part's Retail Price of 3.50.
        line(1001, 1, 2, "5.00", S("s2"));                      // 10.00
        line(1001, 2, 3, "0", S("s1"), S("ABC000001"));         // 10.50 at retail
        line(1001, 3, 1, nullptr, S("s1"), S("ABC000001"));     //  3.50 at retail
        line(1001, 4, 1, "100", S("s5"));                       // one-off order: left out
        line(1002, 1, 1, "1.25", S("s0"));                      //  1.25
        line(1003, 1, 1, "50", S("s0"));                        // estimate: left out
        line(1004, 1, 1, "70", S("s0"));                        // deleted: left out
        line(1006, 1, 1, "90", S("s0"));                        // no location: left out
        OpenInvoiceList list = f.list();

        // The free function and the list's own value must agree.
        QCOMPARE(ApproxRetailValue(*f.s), m("25.25"));
        QCOMPARE(list.approxRetailValue().toString(2), S("25.25"));
    }

    void shouldLandOneRowAfterTheLastInvoiceInAStickyListing_data()
    {
        QTest::addColumn<QString>("last"); // empty: none stored
        QTest::addColumn<bool>("sticky");
        QTest::addColumn<int>("expected");

        // The rows are 1001, 1002 and 1005. A stored 1002 lands on 1005 and 1001 lands on 1002,
        // while 1005 and 9999 stop on the last row. With nothing stored, the highlight moves one
        // on from 1001 to 1002. A listing that is not sticky ends on 1005 whatever is stored.
        QTest::newRow("after 1002") << "1002" << true << 1005;
        QTest::newRow("at a number between") << "1004" << true << 1005;  // 1005 is the first at or after
        QTest::newRow("after the first") << "1001" << true << 1002;
        QTest::newRow("after the last") << "1005" << true << 1005;
        QTest::newRow("beyond the list") << "9999" << true << 1005;
        QTest::newRow("none stored") << "" << true << 1002;
        QTest::newRow("not sticky") << "1001" << false << 1005;
    }

    void shouldLandOneRowAfterTheLastInvoiceInAStickyListing()
    {
        QFETCH(QString, last);
        QFETCH(bool, sticky);
        QFETCH(int, expected);
        Fixture f;
        f.matrix();
        f.registry.setValue(S("ThisComputer"), S("ShowEstimates"), false); // 1001, 1002, 1005
        f.registry.setValue(S("ThisComputer"), S("StickyInvoice"), sticky);
        if (!last.isEmpty())
            f.registry.setValue(S("ThisComputer"), S("Last Invoice"), last);
        OpenInvoiceList list = f.list();
        list.startUp();
        list.setCurrent(0);

        list.activate();

        QCOMPARE(list.highlightedInvoice(), expected);
    }

    void shouldActOnTheEditorsResult_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("lastInvoice");

        // With 101, only the confirmed case prints and resets Last Invoice to "0". 106 and an
        // unconfirmed 101 just remember 1002. 108 prints as an estimate even without confirmation.
        QTest::newRow("101 issued") << 101 << true << QStringList{S("edit 1002"), S("print 1002")} << "0";
        QTest::newRow("101 issue failed") << 101 << false << QStringList{S("edit 1002")} << "1002";
        QTest::newRow("106") << 106 << true << QStringList{S("edit 1002")} << "1002";
        QTest::newRow("108") << 108 << false << QStringList{S("edit 1002"), S("print 1002 estimate")} << "1002";
        QTest::newRow("closed") << EditorResult::Closed << false << QStringList{S("edit 1002")} << "1002";
    }

    void shouldActOnTheEditorsResult()
    {
        QFETCH(int, result);
        QFETCH(bool, confirmed);
        QFETCH(QStringList, calls);
        QFETCH(QString, lastInvoice);
        Fixture f;
        f.matrix();
        f.windows.outcome = {result, 0, confirmed};
        OpenInvoiceList list = f.list();
        list.startUp();
        // Row 1 of the default listing is 1002.
        list.setCurrent(1);

        QCOMPARE(list.open(), ListCommand::Done);

        QCOMPARE(f.windows.calls, calls);
        QCOMPARE(f.lastInvoice(), lastInvoice);
        QVERIFY(!list.estimatePrinting()); // raised only for the estimate's print
    }

    void shouldRefuseLastAfterAnIssue()
    {
        Fixture f;
        f.matrix();
        f.windows.outcome = {EditorResult::IssueAndPrint, 0, true};
        OpenInvoiceList list = f.list();
        list.startUp();
        list.setCurrent(0);
        list.open();
        f.s->remove(S("Invhead"), {{S("Invoice #"), S("="), 1001}}); // what the issue does
        f.windows.calls.clear();

        // Last is refused with the same error twice: first with what the issue left in the
        // registry, then with 1001 stored explicitly. No window opens either time.
        f.prompter.expectError(LastInvoiceIssuedText());
        QCOMPARE(list.last(), ListCommand::Refused);
        // A document issued without print is gone too, although it is remembered.
        f.registry.setValue(S("ThisComputer"), S("Last Invoice"), S("1001"));
        f.prompter.expectError(LastInvoiceIssuedText());
        QCOMPARE(list.last(), ListCommand::Refused);
        QVERIFY(f.windows.calls.isEmpty());
        QVERIFY(f.prompter.verifyDone());

        // With nothing stored, "Last" takes the highlighted document.
        f.registry.remove(S("ThisComputer"), S("Last Invoice"));
        f.windows.outcome = {EditorResult::Closed, 0, false};
        // The list is re-read because 1001 is gone, so row 0 becomes 1002.
        list.refresh();
        list.setCurrent(0);
        QCOMPARE(list.last(), ListCommand::Done);
        // With no stored number, Last opens the highlighted 1002.
        QCOMPARE(f.windows.calls, QStringList{S("edit 1002")});
    }

    void shouldNotOpenADocumentInUseElsewhere()
    {
        Fixture f;
        f.matrix();
        store::Sessions sessions(*f.s, {S("host"), S("user"), 1, f.clock.now()}, f.clock);
        // A second connection with its own session holds the lock, as another workstation would.
        auto other = f.ts.open();
        store::Sessions elsewhere(*other, {S("other"), S("user"), 2, f.clock.now()}, f.clock);
        // Locks are keyed by table name and the invoice number as text.
        QVERIFY(elsewhere.tryLock(S("Invhead"), S("1001")));
        OpenInvoiceList list = f.list(&sessions);
        list.startUp();
        list.setCurrent(0);

        f.prompter.expectInform(InvoiceInUseElsewhereText());
        // The locked document is refused with an inform and no editor call.
        QCOMPARE(list.open(), ListCommand::Refused);
        QVERIFY(f.windows.calls.isEmpty());
        QVERIFY(f.prompter.verifyDone());

        list.setCurrent(1);
        // 1002 is not locked, so it opens normally.
        QCOMPARE(list.open(), ListCommand::Done);
    }

    void shouldChooseTheLocationOfANewDocument_data()
    {
        QTest::addColumn<QString>("workstation");
        QTest::addColumn<bool>("estimate");
        QTest::addColumn<QString>("expected");
        QTest::newRow("invoice at A") << "A" << false << "new A";
        QTest::newRow("invoice at B") << "B" << false << "new B";
        // An invoice made at workstation location E goes to A. An estimate goes to E whatever the
        // workstation's location.
        QTest::newRow("invoice at E goes to A") << "E" << false << "new A";
        QTest::newRow("estimate") << "B" << true << "new E";
    }

    void shouldChooseTheLocationOfANewDocument()
    {
        QFETCH(QString, workstation);
        QFETCH(bool, estimate);
        QFETCH(QString, expected);
        Fixture f;
        f.registry.setValue(S("ThisComputer"), S("Filter"), workstation);
        // The number 1010 that editNew reports becomes the remembered Last Invoice.
        f.windows.outcome = {EditorResult::Closed, 1010, false};
        OpenInvoiceList list = f.list();
        list.startUp();

        list.newDocument(estimate);

        QCOMPARE(f.windows.calls, QStringList{expected});
        QCOMPARE(f.lastInvoice(), S("1010"));
    }

    void shouldSellAPickedPartOnANewDocument()
    {
        Fixture f;
        f.registry.setValue(S("ThisComputer"), S("Filter"), S("B"));
        OpenInvoiceList list = f.list();
        list.startUp();

        // WHEN nothing is picked, THEN nothing is made
        QCOMPARE(list.sellPart(), ListCommand::Nothing);
        // Picking nothing leaves the store without a header.
        QCOMPARE(f.s->count(S("Invhead")), qint64(0));

        // WHEN the editor is cancelled, THEN the new header goes again (with any line it got)
        PickedPart picked;
        picked.valid = true;
        picked.partId = S("ABC000001");
        picked.partNo = S("F1");
        picked.description = S("FILTER");
        picked.quantity = 1;
        f.windows.pick = picked;
        f.windows.outcome = {EditorResult::Cancel, 0, false};
        f.windows.calls.clear();
        QCOMPARE(list.sellPart(), ListCommand::Done);
        // On an empty store the new document is numbered 1000, and cancelling removes that header
        // again.
        QCOMPARE(f.windows.calls, (QStringList{S("pick"), S("new 1000 with ABC000001")}));
        QCOMPARE(f.s->count(S("Invhead")), qint64(0));

        // WHEN the editor closes, THEN the header stays with the defaults and the location
        f.windows.outcome = {EditorResult::Closed, 0, false};
        // The next new document is 1001, so the number of the cancelled one is not reused.
        QCOMPARE(list.sellPart(), ListCommand::Done);
        const auto h = f.s->findKey(S("Invhead"), {1001});
        QVERIFY(h);
        QCOMPARE(h->text(S("Location")), S("B"));
        QCOMPARE(h->integer(S("Customer ID")), 1);
        QCOMPARE(h->text(S("SaleType")), S("i0"));
        // The header's date comes from the fixture's fixed clock.
        QCOMPARE(h->value(S("Date")).toDate(), QDate(2026, 3, 4));
        QCOMPARE(f.lastInvoice(), S("1001"));
    }

    void shouldOpenAnInvoiceMadeFromAJob()
    {
        Fixture f;
        f.matrix();
        // Turning Labour on in System is what brings the ManualEmployeesText inform expected
        // below.
        f.s->update(S("System"), Row{{S("Labour"), true}}, {});
        f.windows.jobInvoice = 1005;
        OpenInvoiceList list = f.list();
        list.startUp();
        list.setCurrent(0);

        f.prompter.expectInform(ManualEmployeesText());
        QCOMPARE(list.jobs(), ListCommand::Done);

        QCOMPARE(f.windows.calls, (QStringList{S("job"), S("edit 1005")}));
        // After editing the invoice made from the job, the highlight rests on the last row.
        QCOMPARE(list.current(), int(list.rows().size()) - 1);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldContactOnlyRealCustomers()
    {
        Fixture f;
        f.matrix();
        OpenInvoiceList list = f.list();
        list.startUp();
        list.setCurrent(0); // customer 150
        QCOMPARE(list.contactCustomer(), std::optional<int>(150));
        QCOMPARE(list.notesCustomer(), std::optional<int>(150));
        list.setCurrent(1); // customer 1
        // Customer 1 gives no customer for either contact or notes.
        QCOMPARE(list.contactCustomer(), std::nullopt);
        QCOMPARE(list.notesCustomer(), std::nullopt);
    }

    void shouldGiveBackTheStockOfAnAbandonedNewDocument()
    {
        // GIVEN an editor that sells 2 of a part on the new document (in hand 5 -> 3, allocated 2)
        Fixture f;
        // The stock begins as it would after the editor's sale of 2: 3 in hand and 2 allocated.
        f.s->insert(S("Stock"), Row{{S("Part ID"), S("P1")}, {S("Stock #"), S("F1")}, {S("Type #"), S("s1")},
                                    {S("Supplier #"), S("NONE")}, {S("Stock In Hand"), 3.0}, {S("Allocated"), 2.0},
                                    {S("Minimum Stock"), 0}});
        f.windows.onNewWithPart = [&f](int no) {
            f.s->insert(S("InvLine"), Row{{S("Invoice #"), no}, {S("Line #"), 0.0}, {S("Type #"), S("s1")},
                                          {S("Part ID"), S("P1")}, {S("Quantity"), 2.0}});
        };
        PickedPart picked;
        picked.valid = true;
        picked.partId = S("P1");
        picked.quantity = 2;
        f.windows.pick = picked;
        f.windows.outcome = {EditorResult::Cancel, 0, false};
        store::Sessions sessions(*f.s, {S("host"), S("user"), 1, f.clock.now()}, f.clock);
        auto other = f.ts.open();
        store::Sessions elsewhere(*other, {S("other"), S("user"), 2, f.clock.now()}, f.clock);
        OpenInvoiceList list = f.list(&sessions);
        list.startUp();

        // WHEN the part is held elsewhere, THEN the document stays with its line and its stock
        QVERIFY(elsewhere.tryLock(S("Stock"), S("P1")));
        f.prompter.expectInform(editor_text::cannotReturnToStock());
        QCOMPARE(list.sellPart(), ListCommand::Refused);
        QCOMPARE(f.s->count(S("InvLine"), {{S("Invoice #"), S("="), 1000}}), qint64(1));
        QVERIFY(f.s->findKey(S("Invhead"), {1000}));

        // WHEN it is free, THEN the stock goes back before the document goes
        elsewhere.unlock(S("Stock"), S("P1"));
        // Header 1000 still exists, so this document is 1001. Once the stock returns to 5 in hand
        // with 0 allocated, its header and line are removed.
        QCOMPARE(list.sellPart(), ListCommand::Done);
        QVERIFY(!f.s->findKey(S("Invhead"), {1001}));
        QCOMPARE(f.s->count(S("InvLine"), {{S("Invoice #"), S("="), 1001}}), qint64(0));
        const Row stock = *f.s->findKey(S("Stock"), {S("P1")});
        QCOMPARE(stock.number(S("Stock In Hand")), 5.0);
        QCOMPARE(stock.number(S("Allocated")), 0.0);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldDeleteTheHighlightedDocument()
    {
        Fixture f;
        OpenInvoiceList empty = f.list();
        empty.startUp();
        // An empty list deletes nothing and asks nothing. The callback returns true in every call
        // of this test.
        QCOMPARE(empty.deleteHighlighted([] { return true; }, S("pc")), ListCommand::Nothing);

        f.document(1001, S("A"), 150);
        f.document(1002, S("A"), 150);
        f.s->insert(S("Stock"), Row{{S("Part ID"), S("P1")}, {S("Stock #"), S("F1")}, {S("Type #"), S("s1")},
                                    {S("Supplier #"), S("NONE")}, {S("Stock In Hand"), 3.0}, {S("Allocated"), 2.0}});
        f.s->insert(S("InvLine"), Row{{S("Invoice #"), 1002}, {S("Line #"), 0.0}, {S("Type #"), S("s1")},
                                      {S("Part ID"), S("P1")}, {S("Quantity"), 2.0}});
        OpenInvoiceList list = f.list();
        list.startUp();
        // An erased document leaves the list at once
        list.setCurrent(0);
        // 1001 has no lines, so a single confirmation erases it and it leaves the rows at once.
        f.prompter.expectConfirm(delete_text::areYouSure(), true);
        QCOMPARE(list.deleteHighlighted([] { return true; }, S("pc")), ListCommand::Done);
        QCOMPARE(numbers(list.rows()), QList<int>{1002});
        // A write-off ends without re-reading the list
        f.prompter.expectAsk(delete_text::putStockBack(), platform::Answer::No);
        f.prompter.expectConfirm(delete_text::areYouSureRecorded(), true);
        QCOMPARE(list.deleteHighlighted([] { return true; }, S("pc")), ListCommand::Done);
        QCOMPARE(f.s->findKey(S("Invhead"), {1002})->text(S("Location")), S("Z"));
        // The rows still show 1002 until refresh re-reads the list.
        QCOMPARE(numbers(list.rows()), QList<int>{1002});
        list.refresh();
        QCOMPARE(numbers(list.rows()), QList<int>{});
        // Nothing is deleted from the deleted documents' view
        list.showDeleted();
        // Deletion from the deleted documents' view reports Nothing.
        QCOMPARE(list.deleteHighlighted([] { return true; }, S("pc")), ListCommand::Nothing);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldAskThePasswordForManagementUtilities()
    {
        Fixture f;
        f.matrix();
        OpenInvoiceList list = f.list();
        list.startUp();
        // Turning the utilities on succeeds only when the callback returns true.
        QVERIFY(!list.setManagementUtilities(true, [] { return false; }));
        QVERIFY(list.setManagementUtilities(true, [] { return true; }));
        list.showDeleted();
        // Switching them off takes an empty callback, returns false and leaves the deleted view.
        QVERIFY(!list.setManagementUtilities(false, {}));
        QVERIFY(!list.deletedView()); // hiding them returns to the normal view
    }
};

// Runs the tests with a core application only, without any GUI.
QTEST_GUILESS_MAIN(TestOpenInvoiceList)
#include "tst_openinvoicelist.moc"
