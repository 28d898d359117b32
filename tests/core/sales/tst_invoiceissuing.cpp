// SPDX-License-Identifier: GPL-3.0-or-later
// Issuing an open document: the questions of "&Issue", the payment pages, the issue itself with
// its history, movements, stock release and performance figures, its refusals and its rollback,
// and the document commands of lumora-admin, on whichever backend the run was started for.
#include "AdminRun.h"
#include "SalesFixture.h"

#include "app/ReferenceData.h"
#include "app/Startup.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "sales/InvoiceEditing.h"
#include "sales/InvoiceIssuing.h"
#include "sales/IssueFlow.h"
#include "store/Sequence.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace lumora;
using namespace lumora::sales;
using lumora::platform::Answer;
using lumora::store::Row;
using lumora::test::ScriptedPrompter;
using lumora::test::TestStore;

namespace {

using S = QString;
using Next = IssuePreparation::Next;

// Parses a decimal literal such as "10.00" into Money, so amounts in the expectations compare
// exactly rather than as doubles.
Money m(const char *text)
{
    return Money::fromString(QString::fromLatin1(text));
}

// Wraps the parsed Money in a QVariant, the form the price and cost fields of a Row take below.
QVariant mv(const char *text)
{
    return QVariant::fromValue(m(text));
}

// Key of the open document each test builds unless it passes another number; the admin tests pass
// it on the command line as "1000".
const int kDoc = 1000;

// Store seeded at 15 March 2024, 10:00, with a workshop location, four customers and two parts;
// each test adds its document and lines, then drives issuing through the shared services, scripted
// prompter and log.
struct Fixture : test::SalesFixture {
    // The clock's date becomes the invoice date, the movement time and the month whose performance
    // row the sale is added to.
    Fixture() : SalesFixture(QDateTime(QDate(2024, 3, 15), QTime(10, 0)))
    {
        // Location code W is the one whose documents stop without a mileage, as the page test
        // shows.
        s->insert(S("Location"), Row{{S("Code"), S("W")}, {S("Location"), S("WORKSHOP")}});
        // 150 pays cash on terms t0, 151 is the account customer on t1, 152 on t3 is the one the
        // issue treats as an internal transfer, and 153 is not charged VAT.
        customer(150, S("ALAN PARK"), S("t0"));
        customer(151, S("BODY WORKS"), S("t1"), true);
        customer(152, S("STORES"), S("t3"));
        customer(153, S("EXPORT CO"), S("t0"), false, false);
        // P1 has 5 in hand and 3 allocated; P2 has none in hand and 1 allocated, so releasing its
        // one unit leaves a movement total of 0.
        stock(S("P1"), S("ABC1"), 5, 3, "10.00", "8.00", "4.00");
        stock(S("P2"), S("XYZ9"), 0, 1, "20.00", "15.00", "12.00");
    }

    // Customers start with no adjustment and off stop; tests that need a stop set it afterwards.
    void customer(int id, const QString &name, const QString &terms, bool account = false, bool vat = true)
    {
        addCustomer(id, name, terms,
                    Row{{S("+/-"), S("+")}, {S("Adjustment %"), 0}, {S("Charge Vat"), vat}, {S("Account?"), account},
                        {S("Stop"), false}});
    }

    // Every part gets VAT code v1, which the history lines record at a 20% rate.
    void stock(const QString &id, const QString &no, double inHand, double allocated, const char *retail,
               const char *trade, const char *cost)
    {
        addPart(id, no, inHand, allocated,
                Row{{S("Description"), QString(S("PART ") + no)}, {S("Vat Code"), S("v1")}, {S("Retail Price"), mv(retail)},
                    {S("Trade Price"), mv(trade)}, {S("Cost Price"), mv(cost)}});
    }

    // The date, both references and both addresses are set so the history copy can be checked
    // field by field.
    void document(int customer, const QString &location = S("A"), int no = kDoc)
    {
        openDocument(no, customer, location,
                     Row{{S("Date"), QDate(2024, 3, 1)}, {S("Reference"), S("AB12CDE")}, {S("Order Ref"), S("PO-7")},
                         {S("Invoice Address"), S("1 HIGH ST")}, {S("Shipping Address"), S("YARD 2")}});
    }

    /// A stocked line; `price` empty: derived from the stock record.
    void part(double lineNo, const QString &partId, double qty, const char *cost, const char *price = nullptr, int no = kDoc)
    {
        // Cost is always written on the line; the unit price only when one is given.
        Row extra{{S("Description"), S("PART")}, {S("Cost Price"), mv(cost)}};
        // With no price the issue takes it from the stock record, which gives P1 10.00 in the
        // history test.
        if (price)
            extra.set(S("Unit Price"), mv(price));
        addLine(no, lineNo, S("s1"), partId, qty, extra);
    }

    /// A line without a stock record: labour, text or an item, at a typed price.
    void item(double lineNo, const QString &type, double qty, const char *price, const char *cost,
              const QString &vat = S("v1"), std::optional<int> staff = std::nullopt, int no = kDoc)
    {
        // Text lines (type s8) are described as NOTE and all others as WORK; the history test
        // reads NOTE back from its text line.
        Row extra{{S("Vat Code"), vat}, {S("Description"), type == S("s8") ? S("NOTE") : S("WORK")},
                  {S("Unit Price"), mv(price)}, {S("Cost Price"), mv(cost)}};
        // Only labour lines pass a staff number; the history line keeps it and leaves the field
        // null otherwise.
        if (staff)
            extra.set(S("Staff #"), *staff);
        addLine(no, lineNo, type, QString(), qty, extra);
    }

    // Opens a second workstation session, reachable as elsewhere, whose locks this session must
    // respect.
    void elsewhereSession() { openElsewhere(); }

    // Reads the next invoice number from the Sequence row: it starts at 1 and reads 2 after one
    // issue.
    int counter() { return s->first(S("Sequence"))->integer(S("InvoiceNo")); }
    qint64 count(const QString &table) { return s->count(table); }

    // Issues kDoc with payment item 0, cash, by default; nullopt means no item chosen, and direct
    // marks goods supplied direct so no allocation is released.
    IssueResult issue(std::optional<int> item = 0, bool direct = false)
    {
        return SalesFixture::issue(kDoc, item, direct);
    }
};

} // namespace

// Each test builds its own Fixture, so no data carries from one case to the next; the admin tests
// run the command-line binary against the same store and check the result through it.
class TestInvoiceIssuing : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

    // Exit code and parsed JSON of one admin run; code stays -1 when the process gave none.
    struct Run {
        int code = -1;
        QJsonObject json;
    };
    // Every run gets --json and a --today matching the fixture's clock, a private config directory
    // through XDG_CONFIG_HOME so no existing user configuration is picked up, and a limit of 60
    // seconds.
    Run admin(const Fixture &f, const QStringList &args)
    {
        const test::AdminRun run = test::runAdmin(f.ts.adminArguments() + QStringList{S("--json"), S("--today"), S("2024-03-15")} + args, {}, {{S("XDG_CONFIG_HOME"), m_config.path()}}, 60000);
        Run r;
        // A negative code means the process did not run to an exit; the empty Run then fails the
        // caller's code comparison.
        if (run.code < 0)
            return r;
        r.code = run.code;
        r.json = run.json();
        return r;
    }

private Q_SLOTS:
    // On the PostgreSQL backend the whole run is skipped when no server is reachable; the other
    // backend always runs.
    void initTestCase()
    {
        if (TestStore::backendFromEnvironment() == TestStore::Backend::PostgreSQL && !TestStore::postgresAvailable())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    // ---- "&Issue" ----------------------------------------------------------------------------

    void shouldLeadToTheRightPage_data()
    {
        // Each row gives customer, location, estimate mode, whether the document has a line and
        // whether the customer is on stop, then the one prompt expected with its answer, and the
        // page, editor result, preselected payment item and focus PrepareIssue must return.
        QTest::addColumn<int>("customer");
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("estimateMode");
        QTest::addColumn<bool>("withLines");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QString>("kind");   // the one prompt expected: "", "inform", "ask", "confirm"
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("answer");     // Answer for ask; 0 yes / 1 no for confirm
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("paymentItem");
        QTest::addColumn<QString>("focus");
        // Answers are kept as ints for the int column; Answer(answer) turns them back for ask, and
        // 0 or 1 stands for yes or no in confirm.
        const int yes = int(Answer::Yes), no = int(Answer::No), cancel = int(Answer::Cancel);
        const QString transfer = issue_text::internalTransferPrint();
        // Location E and estimate mode both end in printing an estimate, with no prompt and
        // nothing issued.
        QTest::newRow("estimate location") << 150 << S("E") << false << true << false << S("") << S("") << 0
                                           << int(Next::Close) << EditorResult::PrintEstimate << -1 << S("");
        QTest::newRow("estimate mode") << 150 << S("A") << true << true << false << S("") << S("") << 0
                                       << int(Next::Close) << EditorResult::PrintEstimate << -1 << S("");
        // Without lines the issue stops after a notice, and the reference stays as it was.
        QTest::newRow("no lines") << 150 << S("A") << false << false << false << S("inform") << issue_text::nothingToIssue()
                                  << 0 << int(Next::Stop) << 0 << -1 << S("");
        // Customer 152's transfer question decides between printing and not printing; cancel stops
        // before any page.
        QTest::newRow("transfer, print") << 152 << S("A") << false << true << false << S("ask") << transfer << yes
                                         << int(Next::Close) << EditorResult::IssueAndPrint << -1 << S("");
        QTest::newRow("transfer, no print") << 152 << S("A") << false << true << false << S("ask") << transfer << no
                                            << int(Next::Close) << EditorResult::IssueNoPrint << -1 << S("");
        QTest::newRow("transfer, cancel") << 152 << S("A") << false << true << false << S("ask") << transfer << cancel
                                          << int(Next::Stop) << 0 << -1 << S("");
        // A workshop document without mileage stops with focus sent to the mileage field.
        QTest::newRow("workshop without mileage") << 150 << S("W") << false << true << false << S("inform")
                                                  << issue_text::mileageRequired() << 0 << int(Next::Stop) << 0 << -1
                                                  << S("mileage");
        // An account customer goes to the account page with no prompt and no item preselected.
        QTest::newRow("account") << 151 << S("A") << false << true << false << S("") << S("") << 0
                                 << int(Next::AccountPage) << 0 << -1 << S("");
        // On stop: confirming goes to the payment page with item 0 preselected.
        QTest::newRow("on stop, pays") << 151 << S("A") << false << true << true << S("confirm") << issue_text::onStop()
                                       << 0 << int(Next::PaymentPage) << 0 << 0 << S("");
        // declining keeps the document open and unissued: the list must not throw it away
        QTest::newRow("on stop, declines") << 151 << S("A") << false << true << true << S("confirm")
                                           << issue_text::onStop() << 1 << int(Next::Close) << EditorResult::Closed
                                           << -1 << S("");
    }
    void shouldLeadToTheRightPage()
    {
        QFETCH(int, customer);
        QFETCH(QString, location);
        QFETCH(bool, estimateMode);
        QFETCH(bool, withLines);
        QFETCH(bool, stop);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(int, answer);
        QFETCH(int, next);
        QFETCH(int, result);
        QFETCH(int, paymentItem);
        QFETCH(QString, focus);
        // Every row starts from a fresh store whose reference is "#ORDER#", so the last check can
        // tell whether preparing cleared it.
        Fixture f;
        f.document(customer, location);
        // The empty filter updates every Invhead row, here the only one.
        f.s->update(S("Invhead"), Row{{S("Reference"), S("#ORDER#")}}, {});
        f.s->update(S("Customer"), Row{{S("Stop"), stop}}, {{S("Customer ID"), S("="), customer}});
        if (withLines)
            f.part(1, S("P1"), 1, "4.00");
        if (kind == S("inform"))
            f.prompter.expectInform(text);
        else if (kind == S("ask"))
            f.prompter.expectAsk(text, Answer(answer));
        else if (kind == S("confirm"))
            f.prompter.expectConfirm(text, answer == 0);
        // The account flag follows the customer, 151 being the only account customer.
        const QString accountCash = customer == 151 ? S("Account") : S("Cash");
        // The fields are document, estimate mode, profit control (off here) and account or cash,
        // in the order the other calls use too.
        const IssuePreparation p = PrepareIssue(*f.services, {kDoc, estimateMode, false, accountCash});
        QCOMPARE(int(p.next), next);
        QCOMPARE(p.result, result);
        QCOMPARE(p.paymentItem, paymentItem);
        QCOMPARE(p.focus, focus);
        // verifyDone checks that the scripted prompts were all used, so a row expecting one prompt
        // fails if it never came.
        QVERIFY(f.prompter.verifyDone());
        // Printing an internal transfer clears the one-off placeholder; nothing else touches it
        const QString ref = f.s->findKey(S("Invhead"), {kDoc})->text(S("Reference"));
        // Only IssueAndPrint, the transfer answered yes, clears "#ORDER#"; every other row must
        // find it unchanged.
        QCOMPARE(ref, result == EditorResult::IssueAndPrint ? QString() : S("#ORDER#"));
    }

    void shouldPreselectTheDefaultPayment_data()
    {
        // System DefPayment against the item preselected: empty and CASH give 0, the other five
        // methods follow the page order up to BACS at 5, and NONE or an unknown name give -1 so
        // the user has to choose.
        QTest::addColumn<QVariant>("defPayment");
        QTest::addColumn<int>("item");
        QTest::newRow("empty") << QVariant() << 0;
        QTest::newRow("CASH") << QVariant(S("CASH")) << 0;
        QTest::newRow("CHEQUE") << QVariant(S("CHEQUE")) << 1;
        QTest::newRow("CREDIT CARD") << QVariant(S("CREDIT CARD")) << 2;
        QTest::newRow("DEBIT CARD") << QVariant(S("DEBIT CARD")) << 3;
        QTest::newRow("PAYPAL") << QVariant(S("PAYPAL")) << 4;
        QTest::newRow("BACS") << QVariant(S("BACS")) << 5;
        QTest::newRow("NONE forces a choice") << QVariant(S("NONE")) << -1;
        QTest::newRow("unknown") << QVariant(S("VOUCHER")) << -1;
    }
    void shouldPreselectTheDefaultPayment()
    {
        QFETCH(QVariant, defPayment);
        QFETCH(int, item);
        Fixture f;
        f.s->update(S("System"), Row{{S("DefPayment"), defPayment}}, {});
        f.document(150);
        f.part(1, S("P1"), 1, "4.00");
        const IssuePreparation p = PrepareIssue(*f.services, {kDoc, false, false, S("Cash")});
        QCOMPARE(int(p.next), int(Next::PaymentPage));
        QCOMPARE(p.paymentItem, item);
        // "Print" with nothing chosen keeps the page
        f.prompter.expectInform(issue_text::chooseMethodOfPayment());
        QVERIFY(!ConfirmPaymentPage(*f.services, kDoc, true, std::nullopt));
        QVERIFY(ConfirmPaymentPage(*f.services, kDoc, true, 3));
        // With the third argument false, no item is needed and the page confirms.
        QVERIFY(ConfirmPaymentPage(*f.services, kDoc, false, std::nullopt));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldIssueThroughTheFlowOnlyAfterItsPage_data()
    {
        // Each character of steps is one action: c confirms with nothing chosen and expects a
        // notice, x cancels the page, and a digit confirms that item.
        QTest::addColumn<int>("customer");
        QTest::addColumn<QString>("steps"); // c: confirm with nothing chosen, 2: confirm item 2, x: cancel the page
        QTest::addColumn<bool>("issued");
        QTest::addColumn<QString>("code");
        // Item 2 is recorded as p3: the code is p followed by the item plus one, as cash at item 0
        // is p1.
        QTest::newRow("payment page, a method chosen") << 150 << S("c2") << true << S("p3");
        QTest::newRow("payment page cancelled") << 150 << S("x") << false << QString();
        QTest::newRow("payment page never confirmed") << 150 << S("c") << false << QString();
        // The account page confirmed at 0 records p0.
        QTest::newRow("account page") << 151 << S("0") << true << S("p0");
        // The transfer, answered No to printing, needs no page and records p9.
        QTest::newRow("internal transfer issues at once") << 152 << S("") << true << S("p9");
    }
    void shouldIssueThroughTheFlowOnlyAfterItsPage()
    {
        QFETCH(int, customer);
        QFETCH(QString, steps);
        QFETCH(bool, issued);
        QFETCH(QString, code);
        // GIVEN a document with a line, open in the editor
        Fixture f;
        // NONE leaves no item preselected, so a confirm with nothing chosen really has nothing.
        f.s->update(S("System"), Row{{S("DefPayment"), S("NONE")}}, {});
        f.document(customer);
        f.part(1, S("P1"), 1, "4.00");
        InvoiceEditing editing(*f.services);
        // IssueFlow works on a document open in the editor; the editor is closed before the issue
        // runs.
        QVERIFY(editing.openExisting(kDoc).isDone());
        IssueFlow flow(*f.services, editing);
        if (customer == 152)
            f.prompter.expectAsk(issue_text::internalTransferPrint(), Answer::No);
        // WHEN "&Issue" runs its steps, the editor closes and the last step runs
        flow.start(false, customer == 151 ? S("Account") : S("Cash"));
        for (const QChar step : steps) {
            if (step == QLatin1Char('c')) {
                f.prompter.expectInform(issue_text::chooseMethodOfPayment());
                QVERIFY(!flow.confirmPage(std::nullopt));
            } else if (step == QLatin1Char('x')) {
                flow.cancelPage();
            } else {
                QVERIFY(flow.confirmPage(step.digitValue()));
            }
        }
        // readyToIssue is true only after a page was confirmed with an item, or for the transfer
        // that needs no page.
        QCOMPARE(flow.readyToIssue(), issued);
        editing.close(false);
        // Calling issue on a flow that is not ready must not issue and must leave the document in
        // Invhead.
        const IssueResult r = flow.issue(false);
        // THEN only a confirmed page (or a transfer) issues, with the method chosen
        QCOMPARE(r.outcome.isDone(), issued);
        // Issuing moves the header from Invhead to Histhead, so exactly one of the two counts is
        // 1.
        QCOMPARE(f.count(S("Histhead")), qint64(issued ? 1 : 0));
        QCOMPARE(f.count(S("Invhead")), qint64(issued ? 0 : 1));
        if (issued)
            QCOMPARE(f.s->first(S("Histhead"))->text(S("Payment Code")), code);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldOfferThePaidMethodsOnly()
    {
        Fixture f;
        // The order matches the default-payment rows above, CASH at item 0 to BACS at 5.
        QCOMPARE(PaymentMethodNames(*f.services),
                 (QStringList{S("CASH"), S("CHEQUE"), S("CREDIT CARD"), S("DEBIT CARD"), S("PAYPAL"), S("BACS")}));
    }

    void shouldControlTheProfit_data()
    {
        // Each row gives whether profit control is on, the single line's price and cost, System
        // Minimum Profit as a percentage, whether two zero-cost text lines are added, and the
        // confirmations expected in order.
        QTest::addColumn<bool>("control");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<bool>("textLine");
        QTest::addColumn<QStringList>("dialogue"); // "text" / "profit", each with "+" (yes) or "-" (no)
        QTest::addColumn<bool>("issues");
        // Profit is taken on the price: 10.00 against a cost of 7.00 is 30%, above 29, so no
        // question comes.
        QTest::newRow("above the minimum") << true << S("10.00") << S("7.00") << 29.0 << false << QStringList{} << true;
        // At 30% against a minimum of 30 the question comes; declining stops the issue.
        QTest::newRow("equal to the minimum warns") << true << S("10.00") << S("7.00") << 30.0 << false
                                                    << QStringList{S("profit-")} << false;
        // 10.00 against 8.00 is 20%, equal to the minimum; answering yes goes on to the payment
        // page.
        QTest::newRow("equal, issued anyway") << true << S("10.00") << S("8.00") << 20.0 << false
                                              << QStringList{S("profit+")} << true;
        // A zero price gives no profit figure, so nothing is asked.
        QTest::newRow("zero price skips the test") << true << S("0.00") << S("5.00") << 20.0 << false << QStringList{}
                                                   << true;
        // With control off neither question is asked, even at 1% against 50 with text lines
        // present.
        QTest::newRow("control off") << false << S("10.00") << S("9.90") << 50.0 << true << QStringList{} << true;
        // Text lines without cost raise their own question first; declining stops before profit is
        // looked at.
        QTest::newRow("text without cost, stopped") << true << S("10.00") << S("1.00") << 20.0 << true
                                                    << QStringList{S("text-")} << false;
        // Accepting the text question then meets 10% against 20, which is declined.
        QTest::newRow("text without cost, then low profit") << true << S("10.00") << S("9.00") << 20.0 << true
                                                            << QStringList{S("text+"), S("profit-")} << false;
    }
    void shouldControlTheProfit()
    {
        QFETCH(bool, control);
        QFETCH(QString, price);
        QFETCH(QString, cost);
        QFETCH(double, minimum);
        QFETCH(bool, textLine);
        QFETCH(QStringList, dialogue);
        QFETCH(bool, issues);
        Fixture f;
        // DefPayment CASH preselects an item, so a passed check goes straight to the payment page.
        f.s->update(S("System"), Row{{S("Minimum Profit"), minimum}, {S("DefPayment"), S("CASH")}}, {});
        f.document(150);
        f.item(1, S("s0"), 1, qPrintable(price), qPrintable(cost));
        if (textLine) {
            f.item(2, S("s8"), 1, "0.00", "0.00", S("v0"));
            // Two text lines, but only one text answer is scripted, so the question must come once
            // per document.
            f.item(3, S("s8"), 2, "0.00", "0.00", S("v0")); // asked once only
        }
        for (const QString &step : dialogue)
            f.prompter.expectConfirm(step.startsWith(S("text")) ? issue_text::textWithoutCost() : issue_text::profitTooLow(),
                                     step.endsWith(QLatin1Char('+')));
        // The third field switches profit control on or off for this call.
        const IssuePreparation p = PrepareIssue(*f.services, {kDoc, false, control, S("Cash")});
        QCOMPARE(p.next, issues ? Next::PaymentPage : Next::Stop);
        // A stop from either question sends focus to the grid of lines.
        QCOMPARE(p.focus, issues ? QString() : S("grid"));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldMoveOneOffLinesToANewDocument()
    {
        Fixture f;
        // The document sequence's next number is 2000, which the new document must take.
        f.s->update(S("Sequence"), Row{{S("Invoice #"), 2000}}, {});
        // A workshop document with mileage set, so the workshop rule does not stop the issue.
        f.document(150, S("W"));
        f.s->update(S("Invhead"), Row{{S("Mileage"), 42000}}, {});
        f.part(1, S("P1"), 1, "4.00");
        f.s->insert(S("InvLine"), Row{{S("Invoice #"), kDoc}, {S("Line #"), 2.0}, {S("Type #"), S("s5")},
                                      {S("Part ID"), S("P2")}, {S("Quantity"), 1.0}, {S("Description"), S("ORDERED")}});
        f.s->insert(S("Orders"), Row{{S("Part ID"), S("P2")}, {S("Supplier #"), S("NONE")}, {S("Qty to Order"), 1},
                                     {S("OneOff"), 1}, {S("Invoice #"), kDoc}});
        // WHEN no new document number can be had, THEN nothing moves and the issue stops
        f.services->drawInvoiceNumber = [] { return -1; };
        f.prompter.expectConfirm(issue_text::oneOffTransfer(), true);
        f.prompter.expectWarn(store::SequenceBusyMessage());
        IssuePreparation p = PrepareIssue(*f.services, {kDoc, false, false, S("Cash")});
        QCOMPARE(p.next, Next::Stop);
        QCOMPARE(p.oneOffDocument, 0);
        QCOMPARE(f.count(S("Invhead")), qint64(1));
        QCOMPARE(f.s->count(S("InvLine"), {{S("Invoice #"), S("="), kDoc}}), qint64(2));

        // WHEN it can, THEN the one-off line and its order wait on a new "#ORDER#" document
        f.services->drawInvoiceNumber = {};
        f.prompter.expectConfirm(issue_text::oneOffTransfer(), true);
        p = PrepareIssue(*f.services, {kDoc, false, false, S("Cash")});
        QCOMPARE(p.next, Next::PaymentPage);
        QCOMPARE(p.oneOffDocument, 2000);
        // The new document copies location and customer, takes today's date and is a sale of type
        // i0 with reference "#ORDER#".
        const Row h = *f.s->findKey(S("Invhead"), {2000});
        QCOMPARE(h.text(S("Location")), S("W"));
        QCOMPARE(h.text(S("SaleType")), S("i0"));
        QCOMPARE(h.integer(S("Customer ID")), 150);
        QCOMPARE(h.value(S("Date")).toDate(), QDate(2024, 3, 15));
        QCOMPARE(h.text(S("Reference")), S("#ORDER#"));
        // Only the one-off line moves, keeping its line number 2.
        const auto moved = f.s->select(S("InvLine"), {{S("Invoice #"), S("="), 2000}});
        QCOMPARE(moved.size(), std::size_t(1));
        QCOMPARE(moved[0].number(S("Line #")), 2.0);
        // The order follows its line to 2000, and the move is logged once.
        QCOMPARE(f.s->first(S("Orders"))->integer(S("Invoice #")), 2000);
        QCOMPARE(f.log, QStringList{S("ONE OFFS transfered from 1000 to 2000")});

        // AND the issue goes on without the one-off line; printing the new document later
        // clears its placeholder
        QVERIFY(f.issue().outcome.isDone());
        QCOMPARE(f.s->count(S("HistLine")), qint64(1));
        // Confirming the new document's page for print, with item 0, clears its placeholder.
        QVERIFY(ConfirmPaymentPage(*f.services, 2000, true, 0));
        QCOMPARE(f.s->findKey(S("Invhead"), {2000})->text(S("Reference")), QString());
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldKeepADocumentWhoseEveryLineWentToTheOrderDocument()
    {
        Fixture f;
        // Here the one-off line is the document's only line.
        f.s->update(S("Sequence"), Row{{S("Invoice #"), 2000}}, {});
        f.document(150);
        f.s->insert(S("InvLine"), Row{{S("Invoice #"), kDoc}, {S("Line #"), 1.0}, {S("Type #"), S("s5")},
                                      {S("Part ID"), S("P2")}, {S("Quantity"), 1.0}, {S("Description"), S("ORDERED")}});
        f.s->insert(S("Orders"), Row{{S("Part ID"), S("P2")}, {S("Supplier #"), S("NONE")}, {S("Qty to Order"), 1},
                                     {S("OneOff"), 1}, {S("Invoice #"), kDoc}});
        // WHEN the only line is a one-off moved to its own document
        f.prompter.expectConfirm(issue_text::oneOffTransfer(), true);
        // After the move nothing is left to issue, so the notice follows the confirm.
        f.prompter.expectInform(issue_text::nothingToIssue());
        const IssuePreparation p = PrepareIssue(*f.services, {kDoc, false, false, S("Cash")});
        // THEN the issue stops there, the emptied document stays open and no invoice number is used
        QCOMPARE(p.next, Next::Stop);
        QCOMPARE(p.oneOffDocument, 2000);
        QVERIFY(f.s->findKey(S("Invhead"), {kDoc}).has_value());
        QCOMPARE(f.count(S("Histhead")), qint64(0));
        QVERIFY(f.prompter.verifyDone());
    }

    // ---- the issue itself ----------------------------------------------------------------------

    void shouldWriteTheInvoiceIntoHistory()
    {
        Fixture f;
        f.document(150);
        f.part(0, S("P1"), 2, "4.00");                          // 2 x 10.00 from the record
        f.part(1, S("P2"), 1, "12.00", "25.50");                // typed price
        f.item(2, S("s2"), 1.5, "40.00", "15.00", S("v1"), 3);  // labour
        f.item(3, S("s8"), 0, "0.00", "0.00", S("v0"));         // text
        const IssueResult r = f.issue(0);
        QVERIFY(r.outcome.isDone());
        // The first invoice number is 1 while the document keeps its key 1000; the counter moves
        // on by one.
        QCOMPARE(r.invoiceNumber, 1);
        QCOMPARE(f.counter(), 2);

        const Row h = *f.s->findKey(S("Histhead"), {kDoc});
        QCOMPARE(h.value(S("Invoice Date")).toDate(), QDate(2024, 3, 15));
        QCOMPARE(h.integer(S("Invoice No")), 1);
        // 20.00 + 25.50 + 1.5 x 40.00 + 0.00 = 105.50; VAT at 20% on the v1 lines gives 21.10.
        QCOMPARE(h.value(S("Invoice Goods Total")).value<Money>(), m("105.50"));
        QCOMPARE(h.value(S("Invoice Vat Total")).value<Money>(), m("21.10"));
        // Cost is each line's cost times its quantity: 2 x 4.00 + 12.00 + 1.5 x 15.00 = 42.50.
        QCOMPARE(h.value(S("InvCost")).value<Money>(), m("42.50"));
        QCOMPARE(h.integer(S("Customer ID")), 150);
        QCOMPARE(h.text(S("CustomerName")), S("ALAN PARK"));
        // Mileage was never set on this document, so history keeps it null.
        QVERIFY(h.isNull(S("Mileage")));
        QCOMPARE(h.text(S("Invoice Address")), S("1 HIGH ST"));
        QCOMPARE(h.text(S("Shipping Address")), S("YARD 2"));
        QCOMPARE(h.text(S("Order Ref")), S("PO-7"));
        QCOMPARE(h.text(S("Reference")), S("AB12CDE"));
        // Item 0 is cash, recorded as p1.
        QCOMPARE(h.text(S("Payment Code")), S("p1"));
        QCOMPARE(h.text(S("SaleType")), S("i0"));
        QCOMPARE(h.text(S("Location")), S("A"));

        // Ordered by Line #, so index i is the i-th line added, 0 to 3.
        const auto lines = f.s->select(S("HistLine"), {{S("Invoice #"), S("="), kDoc}}, {{S("Line #")}});
        QCOMPARE(lines.size(), std::size_t(4));
        const QStringList stockNos{S("ABC1"), S("XYZ9"), QString(), QString()};
        const QList<Money> prices{m("10.00"), m("25.50"), m("40.00"), m("0.00")};
        const QList<double> rates{20, 20, 20, 0};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(lines[i].text(S("Stock #")), stockNos[i]);
            QCOMPARE(lines[i].value(S("Unit Price")).value<Money>(), prices[i]);
            QCOMPARE(lines[i].number(S("Vat Rate Applied")), rates[i]);
        }
        QCOMPARE(lines[0].text(S("Part ID")), S("P1"));
        QCOMPARE(lines[0].number(S("Quantity")), 2.0);
        QCOMPARE(lines[0].text(S("Type #")), S("s1"));
        QCOMPARE(lines[0].text(S("Vat Code")), S("v1"));
        QVERIFY(lines[0].isNull(S("Staff #")));
        QCOMPARE(lines[2].integer(S("Staff #")), 3);
        QCOMPARE(lines[2].number(S("Quantity")), 1.5);
        QCOMPARE(lines[3].text(S("Description")), S("NOTE"));

        // One "C" movement per stocked line, with the stock total after the release
        const auto moves = f.s->select(S("tracer"), {}, {{S("TracerNo")}});
        // Only the two stocked lines move stock; labour and text write no movement.
        QCOMPARE(moves.size(), std::size_t(2));
        QCOMPARE(moves[0].text(S("Type")), S("C"));
        QCOMPARE(moves[0].text(S("Name")), S("ALAN PARK"));
        // DocNo holds the invoice number 1, not the document key 1000.
        QCOMPARE(moves[0].text(S("DocNo")), S("1"));
        QCOMPARE(moves[0].text(S("PartID")), S("P1"));
        QCOMPARE(moves[0].text(S("PartNo")), S("ABC1"));
        QCOMPARE(moves[0].number(S("Movement")), -2.0);
        QCOMPARE(moves[0].number(S("TtlStock")), 6.0); // 5 in hand + (3 - 2) allocated
        // Transval is quantity times unit price: 2 x 10.00 and 1 x 25.50.
        QCOMPARE(moves[0].value(S("Transval")).value<Money>(), m("20.00"));
        QCOMPARE(moves[0].value(S("Date")).toDateTime(), f.clock.now());
        QCOMPARE(moves[1].value(S("Transval")).value<Money>(), m("25.50"));
        // P2 had 0 in hand and 1 allocated; releasing that 1 leaves 0.
        QCOMPARE(moves[1].number(S("TtlStock")), 0.0);
        QCOMPARE(f.stockOf(S("P1")).number(S("Allocated")), 1.0);
        QCOMPARE(f.stockOf(S("P1")).number(S("Stock In Hand")), 5.0); // taken when the line was added
        // P2's one allocated unit is released by the one sold.
        QCOMPARE(f.stockOf(S("P2")).number(S("Allocated")), 0.0);

        // The open document is gone and the month's figures hold the sale
        QCOMPARE(f.count(S("Invhead")), qint64(0));
        QCOMPARE(f.count(S("InvLine")), qint64(0));
        // The performance row keyed 2403 is the one the fixture's March 2024 date falls in; with
        // no other rows it is created at AxisX 1, and customer 150's terms t0 pick the t0 columns.
        const Row perf = *f.s->findKey(S("Performance"), {2403});
        QCOMPARE(perf.integer(S("AxisX")), 1);
        QCOMPARE(perf.value(S("t0Sales")).value<Money>(), m("105.50"));
        QCOMPARE(perf.value(S("t0Cost")).value<Money>(), m("42.50"));
        // One log line per issue, naming the document key and the customer.
        QCOMPARE(f.log, QStringList{S("ISSUED 1000 to ALAN PARK")});
        // The issue leaves no lock on the part or the document.
        QVERIFY(!f.sessions->isLockedByAnyone(S("Stock"), S("P1")));
        QVERIFY(!f.sessions->isLockedByAnyone(S("Invhead"), S("1000")));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldRecordHowTheInvoiceIsPaid_data()
    {
        // Each row gives the customer, the payment item (-1 for none), the code recorded and the
        // VAT total on one 10.00 line.
        QTest::addColumn<int>("customer");
        QTest::addColumn<int>("item"); // -1: none
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("vat");
        QTest::newRow("cash") << 150 << 0 << S("p1") << S("2.00");
        QTest::newRow("BACS") << 150 << 5 << S("p6") << S("2.00");
        // Account and transfer customers need no item and record p0 and p9.
        QTest::newRow("account") << 151 << -1 << S("p0") << S("2.00");
        QTest::newRow("internal transfer") << 152 << -1 << S("p9") << S("2.00");
        // An item passed for a transfer is ignored: it still records p9.
        QTest::newRow("internal transfer, item given") << 152 << 2 << S("p9") << S("2.00");
        // Customer 153 is not charged VAT, so the total is 0.00 and the line's applied rate is 0.
        QTest::newRow("no VAT charged") << 153 << 0 << S("p1") << S("0.00");
    }
    void shouldRecordHowTheInvoiceIsPaid()
    {
        QFETCH(int, customer);
        QFETCH(int, item);
        QFETCH(QString, code);
        QFETCH(QString, vat);
        Fixture f;
        f.document(customer);
        f.item(1, S("s0"), 1, "10.00", "5.00");
        // -1 in the table becomes nullopt, meaning no item chosen.
        QVERIFY(f.issue(item < 0 ? std::nullopt : std::optional<int>(item)).outcome.isDone());
        const Row h = *f.s->findKey(S("Histhead"), {kDoc});
        QCOMPARE(h.text(S("Payment Code")), code);
        QCOMPARE(h.value(S("Invoice Vat Total")).value<Money>(), Money::fromString(vat));
        QCOMPARE(f.s->first(S("HistLine"))->number(S("Vat Rate Applied")), vat == S("0.00") ? 0.0 : 20.0);
    }

    void shouldReleaseTheAllocation_data()
    {
        // Each row gives P1's allocation before the issue, the quantities of its lines, whether
        // the goods were supplied direct, the allocation after and the TtlStock of each movement
        // in order.
        QTest::addColumn<double>("allocated");
        QTest::addColumn<QList<double>>("quantities");
        QTest::addColumn<bool>("direct");
        QTest::addColumn<double>("expAllocated");
        QTest::addColumn<QList<double>>("expTotals"); // TtlStock of each movement
        // 3 allocated, 2 sold: the allocation drops to 1 and the total is 5 in hand + 1 = 6.
        QTest::newRow("covered") << 3.0 << QList<double>{2} << false << 1.0 << QList<double>{6};
        // Only 1 allocated for 3 sold: the allocation stops at 0 rather than going below, and the
        // total is 5.
        QTest::newRow("allocated below the quantity") << 1.0 << QList<double>{3} << false << 0.0 << QList<double>{5};
        // The lines release in turn: 5 - 2 = 3 gives 8, then 3 - 2 = 1 gives 6.
        QTest::newRow("one part on two lines") << 5.0 << QList<double>{2, 2} << false << 1.0 << QList<double>{8, 6};
        // Direct goods release nothing and write no movement, though history lines are still
        // written.
        QTest::newRow("goods supplied direct") << 3.0 << QList<double>{2} << true << 3.0 << QList<double>{};
    }
    void shouldReleaseTheAllocation()
    {
        QFETCH(double, allocated);
        QFETCH(QList<double>, quantities);
        QFETCH(bool, direct);
        QFETCH(double, expAllocated);
        QFETCH(QList<double>, expTotals);
        Fixture f;
        // Only P1's row changes; P2 keeps its allocation.
        f.s->update(S("Stock"), Row{{S("Allocated"), allocated}}, {{S("Part ID"), S("="), S("P1")}});
        f.document(150);
        for (int i = 0; i < quantities.size(); ++i)
            f.part(i, S("P1"), quantities[i], "4.00");
        QVERIFY(f.issue(0, direct).outcome.isDone());
        QCOMPARE(f.stockOf(S("P1")).number(S("Allocated")), expAllocated);
        // In hand stays 5 in every row, only the allocation changes.
        QCOMPARE(f.stockOf(S("P1")).number(S("Stock In Hand")), 5.0);
        QList<double> totals;
        for (const Row &r : f.s->select(S("tracer"), {}, {{S("TracerNo")}}))
            totals << r.number(S("TtlStock"));
        QCOMPARE(totals, expTotals);
        QCOMPARE(f.count(S("HistLine")), qint64(quantities.size()));
    }

    void shouldAddToTheMonthsPerformance_data()
    {
        // Each row gives customer 150's terms, whether March's row exists, the AxisX expected, the
        // column pair that takes the sale and its sales total.
        QTest::addColumn<QString>("terms");
        QTest::addColumn<bool>("monthExists");
        QTest::addColumn<int>("axisX");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("sales");
        // Rows 2401 and 2402 hold AxisX 7 and 8, so a new month takes 9, one past the highest.
        QTest::newRow("a new month after others") << S("t1") << false << 9 << S("t1") << S("10.00");
        // An existing month keeps its AxisX 4 and adds 10.00 to 100.00 and 6.00 to 50.00.
        QTest::newRow("the month exists") << S("t1") << true << 4 << S("t1") << S("110.00");
        QTest::newRow("web terms") << S("t4") << false << 9 << S("t4") << S("10.00");
        // Terms with no column still create the row at AxisX 9 but add nothing, and a DATA ERROR
        // entry follows the issue's own log line; the issue itself completes.
        QTest::newRow("terms outside the map") << S("x9") << false << 9 << S("") << S("");
    }
    void shouldAddToTheMonthsPerformance()
    {
        QFETCH(QString, terms);
        QFETCH(bool, monthExists);
        QFETCH(int, axisX);
        QFETCH(QString, column);
        QFETCH(QString, sales);
        Fixture f;
        f.s->insert(S("Performance"), Row{{S("Period"), 2401}, {S("AxisX"), 7}});
        f.s->insert(S("Performance"), Row{{S("Period"), 2402}, {S("AxisX"), 8}});
        if (monthExists)
            f.s->insert(S("Performance"), Row{{S("Period"), 2403}, {S("AxisX"), 4}, {S("t1Sales"), mv("100.00")},
                                              {S("t1Cost"), mv("50.00")}, {S("t0Sales"), mv("7.00")}});
        f.s->update(S("Customer"), Row{{S("Terms #"), terms}}, {{S("Customer ID"), S("="), 150}});
        f.document(150);
        f.item(1, S("s0"), 1, "10.00", "6.00");
        QVERIFY(f.issue().outcome.isDone());
        const Row p = *f.s->findKey(S("Performance"), {2403});
        QCOMPARE(p.integer(S("AxisX")), axisX);
        // t0Sales is untouched by a sale on other terms: 7.00 when seeded, empty otherwise.
        QCOMPARE(p.value(S("t0Sales")).value<Money>(), monthExists ? m("7.00") : Money());
        if (column.isEmpty()) {
            QCOMPARE(f.log.size(), 2);
            QVERIFY(f.log.last().startsWith(S("DATA ERROR - ")));
            return;
        }
        QCOMPARE(p.value(column + S("Sales")).value<Money>(), Money::fromString(sales));
        QCOMPARE(p.value(column + S("Cost")).value<Money>(), monthExists ? m("56.00") : m("6.00"));
    }

    void shouldNotIssueWhileTheClockStandsBeforeTheHistory()
    {
        Fixture f;
        // A history invoice dated 16 March, a day after the clock, makes the issue refuse before
        // anything changes.
        f.s->insert(S("Histhead"), Row{{S("Invoice #"), 900}, {S("Invoice No"), 77}, {S("Invoice Date"), QDate(2024, 3, 16)}});
        f.document(150);
        f.part(1, S("P1"), 2, "4.00");
        f.prompter.expectInform(HistoryClockMessage());
        QVERIFY(f.issue().outcome.isRefused());
        QCOMPARE(f.count(S("Histhead")), qint64(1));
        QCOMPARE(f.count(S("InvLine")), qint64(1));
        // No number was drawn, so the counter still reads 1.
        QCOMPARE(f.counter(), 1);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldRefuseWhatIsHeldElsewhere_data()
    {
        // Each row gives what the other session locks and the notice this session must show.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        QTest::newRow("a part") << S("Stock") << S("P2") << issue_text::partsEditedElsewhere();
        QTest::newRow("the document") << S("Invhead") << S("1000") << editor_text::inUseElsewhere();
    }
    void shouldRefuseWhatIsHeldElsewhere()
    {
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(QString, message);
        Fixture f;
        // Both sessions work on the same store, so locks taken through elsewhere are seen here.
        f.elsewhereSession();
        f.document(150);
        f.part(1, S("P1"), 2, "4.00");
        f.part(2, S("P2"), 1, "12.00");
        QVERIFY(f.elsewhere->tryLock(table, key));
        f.prompter.expectInform(message);
        QVERIFY(f.issue().outcome.isRefused());
        // Refused before writing: no history or movement, both lines still open, P1's allocation
        // still 3 and the counter still 1.
        QCOMPARE(f.count(S("Histhead")), qint64(0));
        QCOMPARE(f.count(S("tracer")), qint64(0));
        QCOMPARE(f.count(S("InvLine")), qint64(2));
        QCOMPARE(f.stockOf(S("P1")).number(S("Allocated")), 3.0);
        QCOMPARE(f.counter(), 1);
        // no lock of this workstation is left behind
        QVERIFY(!f.sessions->isLockedByAnyone(S("Stock"), S("P1")) || table == S("Stock"));
        // Seen from the other session, this one holds neither P1 nor the document after the
        // refusal.
        QVERIFY(!f.elsewhere->isLockedElsewhere(S("Stock"), S("P1")));
        QVERIFY(!f.elsewhere->isLockedElsewhere(S("Invhead"), S("1000")));
        QVERIFY(f.prompter.verifyDone());
        // AND once it is free the issue goes through
        f.elsewhere->unlock(table, key);
        QVERIFY(f.issue().outcome.isDone());
    }

    void shouldReportANumberAlreadyInHistory()
    {
        Fixture f;
        // Another document already holds invoice number 1, the number the counter will give next.
        f.s->insert(S("Histhead"), Row{{S("Invoice #"), 900}, {S("Invoice No"), 1}, {S("Invoice Date"), QDate(2024, 3, 1)}});
        f.document(150);
        f.part(1, S("P1"), 2, "4.00");
        f.prompter.expectError(issue_text::numberAlreadyIssued(1));
        const IssueResult r = f.issue();
        QVERIFY(r.outcome.isRefused());
        QCOMPARE(r.invoiceNumber, 0);
        QCOMPARE(f.count(S("Histhead")), qint64(1));
        QCOMPARE(f.count(S("InvLine")), qint64(1));
        // The clash is found before stock is released, so P1 keeps its 3 allocated.
        QCOMPARE(f.stockOf(S("P1")).number(S("Allocated")), 3.0);
        // the number stays used, so the next attempt gets a fresh one
        QCOMPARE(f.counter(), 2);
        QCOMPARE(f.issue().invoiceNumber, 2);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldLeaveNothingBehindWhenTheIssueFails()
    {
        // GIVEN a history line left under the document's number, where its second line will go
        Fixture f;
        f.s->insert(S("HistLine"), Row{{S("Invoice #"), kDoc}, {S("Line #"), 2.0}, {S("Description"), S("STRAY")}});
        f.document(150);
        f.part(1, S("P1"), 2, "4.00");
        f.part(2, S("P2"), 1, "12.00");
        // The error shown is the general cannot-issue message.
        f.prompter.expectError(issue_text::cannotIssue());
        // WHEN the invoice is issued
        const IssueResult r = f.issue();
        // THEN nothing of it stays: no history, movement or stock change, and no number used
        QVERIFY(r.outcome.isRefused());
        QCOMPARE(f.count(S("Histhead")), qint64(0));
        // Only the stray line is left in HistLine.
        QCOMPARE(f.count(S("HistLine")), qint64(1));
        QCOMPARE(f.count(S("tracer")), qint64(0));
        QCOMPARE(f.count(S("Performance")), qint64(0));
        QCOMPARE(f.stockOf(S("P1")).number(S("Allocated")), 3.0);
        // Unlike the number clash, this failure takes back the drawn number too, so the counter
        // stays 1.
        QCOMPARE(f.counter(), 1);
        QCOMPARE(f.count(S("InvLine")), qint64(2));
        QVERIFY(f.s->findKey(S("Invhead"), {kDoc}));
        QVERIFY(!f.sessions->isLockedByAnyone(S("Stock"), S("P1")));
        // The one log entry is the DATA ERROR report; no ISSUED line is logged.
        QCOMPARE(f.log.size(), 1);
        QVERIFY(f.log[0].startsWith(S("DATA ERROR - ")));
        QVERIFY(f.prompter.verifyDone());
    }

    // ---- lumora-admin --------------------------------------------------------------------------

    void shouldBuildAndIssueADocumentFromTheCommandLine()
    {
        // The admin binary is found through LUMORA_ADMIN; without it these tests skip.
        if (qEnvironmentVariable("LUMORA_ADMIN").isEmpty())
            QSKIP("LUMORA_ADMIN is not set (run through ctest)");
        Fixture f;
        // Staff 3 is added so --staff 3 names a known member who has not left.
        f.s->insert(S("Staff"), Row{{S("Staff #"), 3}, {S("Name"), S("JOE")}, {S("Left"), false}});
        // document new reports the new document's key as "Invoice #", which every later command
        // uses.
        Run r = admin(f, {S("document"), S("new"), S("--customer"), S("150")});
        QCOMPARE(r.code, 0);
        const QString doc = QString::number(r.json.value(S("Invoice #")).toInt());

        // The part is found by stock number even in lower case; adding 2 raises P1's allocation
        // from 3 to 5.
        QCOMPARE(admin(f, {S("document"), S("add-part"), doc, S("abc1"), S("--qty"), S("2")}).code, 0);
        QCOMPARE(admin(f, {S("document"), S("add-item"), doc, S("--type"), S("s2"), S("--description"), S("SERVICE"),
                           S("--qty"), S("1.5"), S("--price"), S("40"), S("--staff"), S("3")}).code, 0);
        QCOMPARE(admin(f, {S("document"), S("add-item"), doc, S("--type"), S("s8"), S("--description"), S("CHECKED BRAKES"),
                           S("--qty"), S("0"), S("--price"), S("0")}).code, 0);
        // --one-off adds XYZ9 as a line waiting on an order; the reply lists all four lines.
        r = admin(f, {S("document"), S("add-part"), doc, S("XYZ9"), S("--qty"), S("1"), S("--one-off")});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.json.value(S("lines")).toArray().size(), 4);
        QCOMPARE(f.stockOf(S("P1")).number(S("Allocated")), 5.0); // 3 + 2 sold

        // "--yes" moves the one-off to its own document; the rest is issued, paid by cheque
        r = admin(f, {S("document"), S("issue"), doc, S("--payment"), S("p2"), S("--yes")});
        QCOMPARE(r.code, 0);
        // The first invoice number, 1, while the document key stays whatever document new gave.
        QCOMPARE(r.json.value(S("Invoice No")).toInt(), 1);
        const QJsonObject h = r.json.value(S("history")).toObject();
        QCOMPARE(h.value(S("Payment Code")).toString(), S("p2"));
        // VAT at 20% on 80.00 is 16.00; the text line adds nothing.
        QCOMPARE(h.value(S("Invoice Goods Total")).toString(), S("80.00")); // 2 x 10.00 + 1.5 x 40.00
        QCOMPARE(h.value(S("Invoice Vat Total")).toString(), S("16.00"));
        const QJsonArray lines = r.json.value(S("historyLines")).toArray();
        // Three history lines: the part, the labour and the text; the one-off went to its own
        // document.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0].toObject().value(S("Stock #")).toString(), S("ABC1"));
        QCOMPARE(lines[1].toObject().value(S("Staff #")).toInt(), 3);
        QCOMPARE(lines[2].toObject().value(S("Description")).toString(), S("CHECKED BRAKES"));
        // The waiting document still exists, so the bad-input commands below target it.
        const int waiting = r.json.value(S("oneOffDocument")).toInt();
        QVERIFY(waiting > 0);
        QCOMPARE(f.s->findKey(S("Invhead"), {waiting})->text(S("Reference")), S("#ORDER#"));
        // After the issue P1's allocation drops back by 2 to 3, and only the one stocked line
        // wrote a C movement.
        QCOMPARE(f.stockOf(S("P1")).number(S("Allocated")), 3.0);
        QCOMPARE(f.s->count(S("tracer"), {{S("Type"), S("="), S("C")}}), qint64(1));

        // Bad input is refused with a message and an exit code other than 0
        const QList<QStringList> bad{
            {S("document"), S("add-part"), QString::number(waiting), S("NOPE"), S("--qty"), S("1")},
            {S("document"), S("add-part"), QString::number(waiting), S("ABC1")},
            {S("document"), S("add-item"), QString::number(waiting), S("--type"), S("s5"), S("--description"), S("X"),
             S("--qty"), S("1"), S("--price"), S("1")},
            {S("document"), S("add-item"), QString::number(waiting), S("--type"), S("s0"), S("--description"), S("X"),
             S("--qty"), S("1"), S("--price"), S("lots")},
            {S("document"), S("issue"), doc},
            {S("document"), S("issue"), QString::number(waiting), S("--payment"), S("p7")},
            {S("document"), S("delete-line"), QString::number(waiting), S("9")},
        };
        // Each failure must both exit with a code other than 0 and carry a non-empty error in its
        // JSON; the joined command is the failure message.
        for (const QStringList &args : bad) {
            r = admin(f, args);
            QVERIFY2(r.code != 0, qPrintable(args.join(QLatin1Char(' '))));
            QVERIFY2(!r.json.value(S("error")).toString().isEmpty(), qPrintable(args.join(QLatin1Char(' '))));
        }
    }

    void shouldIssueOnlyWhatTheCommandLineAnswers()
    {
        if (qEnvironmentVariable("LUMORA_ADMIN").isEmpty())
            QSKIP("LUMORA_ADMIN is not set (run through ctest)");
        Fixture f;
        // Customer 151 is put on stop so the issue asks the on-stop question.
        f.s->update(S("Customer"), Row{{S("Stop"), true}}, {{S("Customer ID"), S("="), 151}});
        f.document(151);
        f.part(1, S("P1"), 1, "4.00");
        // an account customer on stop: without an answer nothing happens, "--no" leaves it open
        QCOMPARE(admin(f, {S("document"), S("issue"), QString::number(kDoc)}).code, 3);
        QCOMPARE(admin(f, {S("document"), S("issue"), QString::number(kDoc), S("--no")}).code, 3);
        QVERIFY(f.s->findKey(S("Invhead"), {kDoc}));
        // "--yes" takes payment (cash, the payment page's first item)
        const Run r = admin(f, {S("document"), S("issue"), QString::number(kDoc), S("--yes")});
        QCOMPARE(r.code, 0);
        // Taking payment picks item 0, recorded as p1.
        QCOMPARE(r.json.value(S("history")).toObject().value(S("Payment Code")).toString(), S("p1"));
        QVERIFY(!f.s->findKey(S("Invhead"), {kDoc}));
    }
};

// QTEST_GUILESS_MAIN runs the tests without a GUI application object, as none is needed here.
QTEST_GUILESS_MAIN(TestInvoiceIssuing)
#include "tst_invoiceissuing.moc"
