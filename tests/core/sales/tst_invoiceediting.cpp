// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice editor's rules: opening and holding a document, the customer, terms, reference and
// location rules, the switch to an earlier document of the customer and the close sequence, on
// whichever backend the run was started for.
#include "AdminRun.h"
#include "SalesFixture.h"

#include "app/ReferenceData.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "sales/InvoiceEditing.h"
#include "store/Sessions.h"
#include "store/Store.h"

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

// Runs the invoice editor against a seeded sales store and checks what it leaves behind. Each test
// builds a fresh Fixture and opens a document through InvoiceEditing, using a copy of the
// fixture's services. It then checks the stored header, lines, stock, orders and log lines, and
// which questions the scripted prompter was asked. Prompts are queued on the prompter before the
// call that asks them, and verifyDone is checked afterwards. The fixture's second session,
// elsewhere, takes locks to force refusals and reads back the locks the editor holds. One test
// instead runs the admin command-line tool on the same store, reads its exit code and JSON answer,
// and is skipped when LUMORA_ADMIN is unset.
struct Fixture : test::SalesFixture {
    // The fixed date and time given here is the one the tests read back: new-document captions
    // expect 04/03/2026, and the admin runs pass --today 2026-03-04 to match.
    Fixture() : SalesFixture(QDateTime(QDate(2026, 3, 4), QTime(9, 30)))
    {
        // Location W is seeded because the workshop reference rules, the estimate checks and the
        // choice-list test all depend on it.
        s->insert(S("Location"), Row{{S("Code"), S("W")}, {S("Location"), S("WORKSHOP")}});
        // Customer 150 on terms t0 and 160 on t1 are the account customers most tests use; the
        // terms test expects 150 still on t0 after a refusal.
        customer(150, S("ALAN PARK"), S("t0"));
        customer(160, S("BETTY COX"), S("t1"));
        // After this call the fixture's elsewhere session exists; tests take locks through it to
        // force refusals and ask it which locks the editor holds.
        openElsewhere();
        // Set before any editorServices call, since that copies the services struct and an editor
        // built from an earlier copy would not see the registry.
        services->registry = &registry;
    }

    // Adds a customer with a '+' adjustment sign and 0% adjustment; the Ref column is written only
    // when ref is non-empty, otherwise it is left unset.
    void customer(int id, const QString &name, const QString &terms, const QString &ref = {})
    {
        Row extra{{S("+/-"), S("+")}, {S("Adjustment %"), 0}};
        if (!ref.isEmpty())
            extra.set(S("Ref"), ref);
        addCustomer(id, name, terms, extra);
    }

    // Every document is dated 1 March 2026, three days before the fixture's clock, and defaults to
    // location A.
    void document(int no, int customerId, const QString &location = S("A"))
    {
        openDocument(no, customerId, location, Row{{S("Date"), QDate(2026, 3, 1)}});
    }

    void line(int no, double lineNo, const QString &type, const QString &partId = {}, double qty = 1)
    {
        addLine(no, lineNo, type, partId, qty);
    }

    // inHand and allocated seed the stock counts that the switch tests read back after stock is
    // returned or left alone.
    void stock(const QString &partId, double inHand, double allocated) { addPart(partId, partId, inHand, allocated); }

    /// A copy of the editor's services, drawing numbers through `draw` when given.
    EditorServices editorServices(std::function<int()> draw = {})
    {
        // Copies the fixture's services so each editor can get its own number draw without
        // changing the shared set; an empty draw is stored as given.
        EditorServices sv = *SalesFixture::services;
        sv.drawInvoiceNumber = std::move(draw);
        return sv;
    }

    // Returns the line numbers of document no in ascending Line # order, so tests can compare
    // renumbering exactly, e.g. {1, 2, 3, 4, 4.01, 4.02} after a transfer.
    std::vector<double> lineNumbers(int no)
    {
        std::vector<double> out;
        for (const Row &r : s->select(S("InvLine"), {{S("Invoice #"), S("="), no}}, {{S("Line #")}}))
            out.push_back(r.number(S("Line #")));
        return out;
    }

};

} // namespace

// Each slot builds its own Fixture, so no store state passes between tests; m_config lives as long
// as the class and serves as the admin process's config home.
class TestInvoiceEditing : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

    // Result of one admin run: code stays -1 and json empty when the process gave no exit code.
    struct Run {
        int code = -1;
        QJsonObject json;
    };
    // Runs the admin tool on the fixture's store with JSON output and today pinned to the
    // fixture's date, with XDG_CONFIG_HOME pointed at the temporary directory so no user
    // configuration is read.
    Run admin(const Fixture &f, QStringList args)
    {
        const test::AdminRun run = test::runAdmin(f.ts.adminArguments() + QStringList{S("--json"), S("--today"), S("2026-03-04")} + args, {}, {{S("XDG_CONFIG_HOME"), m_config.path()}}, 30000);
        Run r;
        // A negative code from runAdmin means no usable result, so the empty Run is returned and
        // the caller's QCOMPARE on code fails.
        if (run.code < 0)
            return r;
        r.code = run.code;
        r.json = run.json();
        return r;
    }

private Q_SLOTS:
    // Exit code 0 means applied and 3 means refused throughout; results are read back from the
    // store as well as from the JSON answer.
    void shouldApplyTheHeaderRulesFromTheCommandLine()
    {
        if (qEnvironmentVariable("LUMORA_ADMIN").isEmpty())
            QSKIP("LUMORA_ADMIN is not set (run through ctest)");
        Fixture f;
        // Two vehicles for customer 150 are what make the workshop job's reference come out as
        // "select !" below.
        f.s->insert(S("Vehicles"), Row{{S("CustID"), 150}, {S("RegNo"), S("AA11AAA")}});
        f.s->insert(S("Vehicles"), Row{{S("CustID"), 150}, {S("RegNo"), S("BB22BBB")}});
        // A new estimate, kept empty
        Run r = admin(f, {S("document"), S("new"), S("--estimate")});
        QCOMPARE(r.code, 0);
        const int estimate = r.json.value(S("Invoice #")).toInt();
        // --estimate alone yields location E with the #EMPTY# placeholder reference.
        QCOMPARE(r.json.value(S("Location")).toString(), S("E"));
        QCOMPARE(r.json.value(S("Reference")).toString(), S("#EMPTY#"));
        // A workshop job for a customer with two vehicles
        r = admin(f, {S("document"), S("new"), S("--location"), S("W"), S("--customer"), S("150")});
        QCOMPARE(r.code, 0);
        const int job = r.json.value(S("Invoice #")).toInt();
        QCOMPARE(r.json.value(S("Reference")).toString(), S("select !"));
        // "#" in the reference, and an estimate of a document with a stocked line, are refused
        QCOMPARE(admin(f, {S("document"), S("set"), QString::number(job), S("--reference"), S("A#1")}).code, 3);
        // Added straight to the store after the job was made, so the location change below meets a
        // stocked s1 line.
        f.line(job, 1, S("s1"));
        QCOMPARE(admin(f, {S("document"), S("set"), QString::number(job), S("--location"), S("E")}).code, 3);
        // The header is read from the store to show the refusal wrote nothing; the expected value
        // is A although the job was made with --location W.
        QCOMPARE(f.header(job).text(S("Location")), S("A"));
        // Several options in one set call are all applied: the reference is upper-cased (ab12cde
        // becomes AB12CDE), while mileage and sale type are stored as given.
        r = admin(f, {S("document"), S("set"), QString::number(job), S("--reference"), S("ab12cde"), S("--mileage"), S("4500"),
                      S("--sale-type"), S("i1")});
        QCOMPARE(r.code, 0);
        QCOMPARE(f.header(job).text(S("Reference")), S("AB12CDE"));
        QCOMPARE(f.header(job).integer(S("Mileage")), 4500);
        QCOMPARE(f.header(job).text(S("SaleType")), S("i1"));
        // A document held by a workstation is refused
        QVERIFY(f.elsewhere->tryLock(S("Invhead"), QString::number(estimate)));
        QCOMPARE(admin(f, {S("document"), S("set"), QString::number(estimate), S("--mileage"), S("1")}).code, 3);
    }

    // Checks that ReadEditorChoices orders customers by name, carries their IDs and leaves out
    // location Z.
    void shouldOfferTheChoiceListsInOrder()
    {
        Fixture f;
        f.customer(170, S("ABBEY MOTORS"), S("t1"));
        // Z is inserted only when absent, so a store that already holds it does not get a
        // duplicate key.
        if (!f.s->findKey(S("Location"), {S("Z")}))
            f.s->insert(S("Location"), Row{{S("Code"), S("Z")}, {S("Location"), S("DELETED")}});

        const EditorChoices c = ReadEditorChoices(*f.s);

        // Customers by name with their numbers; location Z (deleted documents) is never offered.
        QStringList names, codes;
        for (const EditorChoice &e : c.customers)
            names << e.text;
        for (const EditorChoice &e : c.locations)
            codes << e.value.toString();
        // Taking three names from ABBEY MOTORS checks both their order and that no other name
        // falls between them.
        QCOMPARE(names.mid(names.indexOf(S("ABBEY MOTORS")), 3), (QStringList{S("ABBEY MOTORS"), S("ALAN PARK"), S("BETTY COX")}));
        // Each customer entry carries its Customer ID as value, so BETTY COX gives 160.
        QCOMPARE(c.customers.at(size_t(names.indexOf(S("BETTY COX")))).value.toInt(), 160);
        QStringList sorted = names;
        sorted.sort();
        // Comparing with a sorted copy checks the whole list, not just the three seeded names.
        QCOMPARE(names, sorted);
        QVERIFY(codes.contains(S("W")));
        QVERIFY(!codes.contains(S("Z")));
        QVERIFY(!c.terms.empty());
        QVERIFY(!c.saleTypes.empty());
    }

    void shouldLeaveNoDocumentWhenTheNumberCannotBeDrawn()
    {
        // GIVEN a number draw that fails
        Fixture f;
        // A draw returning -1 is the failure case; openNew must then write no header at all.
        InvoiceEditing ed(f.editorServices([] { return -1; }));
        // WHEN a new document is opened
        QVERIFY(!ed.openNew(S("A")));
        // THEN nothing is stored and the failure is logged
        QCOMPARE(f.s->count(S("Invhead")), 0);
        // The log must hold exactly this one line, so nothing else may be logged before or after
        // the failure.
        QCOMPARE(f.log, QStringList{editor_text::sequenceFailedLog()});
        QVERIFY(!ed.isOpen());
    }

    void shouldOpenANewDocumentAndHoldIt_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<QString>("caption");
        // Each row gives the location, the log prefix that precedes the new number and the caption
        // expected on the fixture's date.
        QTest::newRow("invoice") << S("A") << S("NEW INVOICE ") << S("Invoice created on 04/03/2026");
        QTest::newRow("estimate") << S("E") << S("NEW ESTIMATE ") << S("Estimate created on 04/03/2026");
    }
    void shouldOpenANewDocumentAndHoldIt()
    {
        QFETCH(QString, location);
        QFETCH(QString, logLine);
        QFETCH(QString, caption);
        Fixture f;
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openNew(location));
        const int no = ed.invoiceNo();
        QVERIFY(no > 0);
        const Row h = f.header(no);
        QCOMPARE(h.text(S("Location")), location);
        // A new document starts on customer 1, the customer the other tests treat as the cash
        // sale, with sale type i0.
        QCOMPARE(h.integer(S("Customer ID")), 1);
        QCOMPARE(h.text(S("SaleType")), S("i0"));
        QCOMPARE(f.log.last(), logLine + QString::number(no));
        // The other session sees the header locked, which shows the editor holds the document it
        // just created.
        QVERIFY(f.elsewhere->isLockedElsewhere(S("Invhead"), QString::number(no)));
        const EditorWindowState st = ed.windowState();
        QCOMPARE(st.caption, caption);
        // An estimate (E) changes the panel colour, names the issue button Print and turns stock
        // adjustment off; an invoice does the reverse.
        QCOMPARE(st.estimate, location == S("E"));
        QCOMPARE(st.panelColour, location == S("E") ? kEstimatePanelColour : kInvoicePanelColour);
        QCOMPARE(st.issueCaption, location == S("E") ? S("Print") : S("Issue"));
        QCOMPARE(st.stockAdjust, location != S("E"));
    }

    void shouldRefuseADocumentInUseElsewhere()
    {
        Fixture f;
        f.document(500, 150);
        QVERIFY(f.elsewhere->tryLock(S("Invhead"), S("500")));
        // The inform is queued before openExisting because the refusal asks it during that call.
        f.prompter.expectInform(S("Sorry, this Invoice is in use elsewhere ! Please try later"));
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openExisting(500).isRefused());
        QVERIFY(!ed.isOpen());
        QVERIFY(f.prompter.verifyDone());

        f.elsewhere->unlock(S("Invhead"), S("500"));
        // The same editor can retry once the lock is gone, and the open is logged as "<no>
        // OPENED".
        QVERIFY(ed.openExisting(500).isDone());
        QCOMPARE(f.log.last(), S("500 OPENED"));
        // Closing with true, the inactivity path, still releases the header lock.
        ed.close(true);
        QVERIFY(!f.elsewhere->isLockedElsewhere(S("Invhead"), S("500")));
    }

    void shouldCloseAnEmptyDocument_data()
    {
        QTest::addColumn<bool>("inactivity");
        QTest::addColumn<int>("answer"); // -1 no question, 0 No, 1 Yes
        QTest::addColumn<bool>("kept");
        // Only a close that is not for inactivity asks, and the answer decides whether the empty
        // header is deleted.
        QTest::newRow("asked, Yes deletes") << false << 1 << false;
        QTest::newRow("asked, No keeps") << false << 0 << true;
        QTest::newRow("inactivity keeps without asking") << true << -1 << true;
    }
    void shouldCloseAnEmptyDocument()
    {
        QFETCH(bool, inactivity);
        QFETCH(int, answer);
        QFETCH(bool, kept);
        Fixture f;
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openNew(S("A")));
        const int no = ed.invoiceNo();
        // With answer -1 nothing is queued, so this row requires that no question is asked.
        if (answer >= 0)
            f.prompter.expectConfirm(S("Delete this empty Invoice ?"), answer == 1);
        ed.close(inactivity);
        QVERIFY(f.prompter.verifyDone());
        QCOMPARE(f.s->count(S("Invhead")), kept ? 1 : 0);
        if (kept) {
            // A kept empty document is marked with the #EMPTY# reference, and its close is logged
            // as "<no> CLOSED".
            QCOMPARE(f.header(no).text(S("Reference")), S("#EMPTY#"));
            QCOMPARE(f.log.last(), QString::number(no) + S(" CLOSED"));
            // Opened again, the placeholder goes.
            InvoiceEditing again(f.editorServices());
            QVERIFY(again.openExisting(no).isDone());
            // activate() follows openExisting before the check, and by then the stored Reference
            // must be null.
            again.activate();
            QVERIFY(f.header(no).isNull(S("Reference")));
        } else {
            // The delete log has no space between the number and the text, e.g. "7EMPTY DOC
            // deleted" for document 7.
            QCOMPARE(f.log.last(), QString::number(no) + S("EMPTY DOC deleted"));
        }
    }

    void shouldRevertACustomerHeldElsewhere()
    {
        Fixture f;
        f.document(500, 150);
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openExisting(500).isDone());
        QVERIFY(f.elsewhere->tryLock(S("Customer"), S("160")));
        f.prompter.expectInform(S("Sorry, this customer is being edited by another user! - Please try later"));
        // chooseCustomer takes the new customer and the current one; a lock on the new customer's
        // record refuses the change and leaves the header on 150.
        QVERIFY(ed.chooseCustomer(160, 150).isRefused());
        QCOMPARE(f.header(500).integer(S("Customer ID")), 150);
        QVERIFY(f.prompter.verifyDone());

        f.elsewhere->unlock(S("Customer"), S("160"));
        QVERIFY(ed.chooseCustomer(160, 150).isDone());
        QCOMPARE(f.header(500).integer(S("Customer ID")), 160);
        // The change is logged with the document number, the word INVOICE and the new customer's
        // name.
        QCOMPARE(f.log.last(), S("500 - INVOICE - name change to BETTY COX"));
    }

    void shouldTakeTheFirstCustomerByNameForCustomer99()
    {
        Fixture f;
        // Customer 99 is seeded but never ends up on the document.
        f.customer(99, S("ZZ PICK"), S("t0"));
        f.document(500, 1);
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openExisting(500).isDone());
        QVERIFY(ed.chooseCustomer(99, 1).isDone());
        // The expected customer is the first by Name among customers other than 99, read from the
        // same store.
        const auto first = f.s->first(S("Customer"), {{S("Customer ID"), S("<>"), 99}}, {{S("Name")}});
        QCOMPARE(f.header(500).integer(S("Customer ID")), first->integer(S("Customer ID")));
    }

    void shouldSetTheReferenceFromTheVehicles_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("vehicles");
        QTest::addColumn<QString>("reference");
        // Rows cover a workshop job with zero, one and two vehicles, and an A document where the
        // customer's own Ref wins over the vehicles.
        QTest::newRow("W, none") << S("W") << 0 << QString();
        QTest::newRow("W, one") << S("W") << 1 << S("AB12CDE");
        QTest::newRow("W, two") << S("W") << 2 << S("select !");
        QTest::newRow("A takes the customer's Ref") << S("A") << 2 << S("OLDREF");
    }
    void shouldSetTheReferenceFromTheVehicles()
    {
        QFETCH(QString, location);
        QFETCH(int, vehicles);
        QFETCH(QString, reference);
        Fixture f;
        f.customer(170, S("CARL DEAN"), S("t0"), S("OLDREF"));
        const QStringList regs{S("AB12CDE"), S("XY99ZZZ")};
        for (int i = 0; i < vehicles; ++i)
            f.s->insert(S("Vehicles"), Row{{S("CustID"), 170}, {S("RegNo"), regs.at(i)}});
        f.document(500, 1, location);
        // The stored reference is set to OTHER first, so each row shows it replaced, even the W
        // row with no vehicles, where it ends up empty.
        f.s->update(S("Invhead"), Row{{S("Reference"), S("OTHER")}}, {{S("Invoice #"), S("="), 500}});
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openExisting(500).isDone());
        QVERIFY(ed.chooseCustomer(170, 1).isDone());
        QCOMPARE(f.header(500).text(S("Reference")), reference);
    }

    void shouldRefuseSpecialTerms_data()
    {
        QTest::addColumn<QString>("terms");
        QTest::addColumn<bool>("allowed");
        // Terms t2 and t3 are refused with the special-terms message; t1 and t4 are taken.
        QTest::newRow("t1") << S("t1") << true;
        QTest::newRow("t4") << S("t4") << true;
        QTest::newRow("t2") << S("t2") << false;
        QTest::newRow("t3") << S("t3") << false;
    }
    void shouldRefuseSpecialTerms()
    {
        QFETCH(QString, terms);
        QFETCH(bool, allowed);
        Fixture f;
        f.document(500, 150);
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openExisting(500).isDone());
        if (!allowed)
            f.prompter.expectInform(editor_text::specialTerms());
        QCOMPARE(ed.chooseTerms(terms).isDone(), allowed);
        // Terms are written to the customer record, not the header, so a refusal leaves customer
        // 150 on its seeded t0.
        QCOMPARE(f.s->findKey(S("Customer"), {150})->text(S("Terms #")), allowed ? terms : S("t0"));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldDisableTermsForSystemAndSpecialCustomers_data()
    {
        QTest::addColumn<int>("customer");
        QTest::addColumn<QString>("terms");
        QTest::addColumn<bool>("termsEnabled");
        QTest::addColumn<bool>("accountCashEnabled");
        // Customer 1 disables both controls; for customer 180, t0 enables both, t2 disables only
        // terms and t3 disables both.
        QTest::newRow("cash sale") << 1 << S("t0") << false << false;
        QTest::newRow("t0") << 180 << S("t0") << true << true;
        QTest::newRow("t2") << 180 << S("t2") << false << true;
        QTest::newRow("t3") << 180 << S("t3") << false << false;
    }
    void shouldDisableTermsForSystemAndSpecialCustomers()
    {
        QFETCH(int, customer);
        QFETCH(QString, terms);
        QFETCH(bool, termsEnabled);
        QFETCH(bool, accountCashEnabled);
        Fixture f;
        f.customer(180, S("DAN"), terms);
        f.document(500, customer);
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openExisting(500).isDone());
        const EditorWindowState st = ed.windowState();
        QCOMPARE(st.termsEnabled, termsEnabled);
        QCOMPARE(st.accountCashEnabled, accountCashEnabled);
    }

    void shouldRefuseAHashInTheReference()
    {
        Fixture f;
        f.document(500, 150);
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openExisting(500).isDone());
        // A '#' anywhere in the text refuses the whole reference.
        QVERIFY(ed.setReference(S("AB#1")).isRefused());
        QVERIFY(ed.setReference(S("AB12CDE9999")).isRefused()); // 11 characters: refused, not cut
        // Accepted references are stored upper-cased.
        QVERIFY(ed.setReference(S("ab12cde")).isDone());
        QCOMPARE(f.header(500).text(S("Reference")), S("AB12CDE"));
    }

    void shouldRefuseEveryChangeToADeletedDocument()
    {
        // GIVEN a deleted document, opened to be looked at
        Fixture f;
        // Location Z marks the document deleted; the header is read before opening so it can be
        // compared field by field afterwards.
        f.document(500, 150, S("Z"));
        const Row before = f.header(500);
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openExisting(500).isDone());
        // Opening a Z document puts the editor in the deleted view without setDeletedView being
        // called.
        QVERIFY(ed.deletedView());
        // WHEN every header change is tried
        const QString refusal = editor_text::deletedCannotChange(500);
        // All five changes are made while the list is built, and each must be refused with the
        // same message naming the document.
        for (const Outcome &o : {ed.chooseCustomer(160, 150), ed.chooseTerms(S("t1")), ed.setReference(S("AB12")),
                                 ed.chooseLocation(S("A")), ed.chooseSaleType(S("i1"))}) {
            QVERIFY(o.isRefused());
            QCOMPARE(o.message, refusal);
        }
        // These setters return nothing to check, so their effect is judged from the stored fields
        // below.
        ed.setMileage(12345);
        ed.setInvoiceAddress(S("1 HIGH STREET"));
        // THEN the document is as it was
        const Row after = f.header(500);
        for (const QString &field : {S("Customer ID"), S("Reference"), S("Location"), S("SaleType"), S("Mileage"),
                                     S("Invoice Address")})
            QCOMPARE(after.value(field), before.value(field));
        // The terms attempt must not have reached the customer record either.
        QCOMPARE(f.s->findKey(S("Customer"), {150})->text(S("Terms #")), S("t0"));
    }

    void shouldRefuseAnEstimateWithStockedLines_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("allowed");
        // Both stocked (s1) and one-off (s5) lines block the switch to an estimate; a labour line
        // (s2) does not.
        QTest::newRow("stocked") << S("s1") << false;
        QTest::newRow("one-off") << S("s5") << false;
        QTest::newRow("labour") << S("s2") << true;
    }
    void shouldRefuseAnEstimateWithStockedLines()
    {
        QFETCH(QString, type);
        QFETCH(bool, allowed);
        Fixture f;
        f.document(500, 150, S("W"));
        f.line(500, 1, type);
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openExisting(500).isDone());
        if (!allowed)
            f.prompter.expectInform(editor_text::cannotBeEstimate());
        QCOMPARE(ed.chooseLocation(S("E")).isDone(), allowed);
        // On refusal the header reads A for this document made at W, and isEstimate stays false.
        QCOMPARE(f.header(500).text(S("Location")), allowed ? S("E") : S("A"));
        QCOMPARE(ed.isEstimate(), allowed);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldConvertAnEstimateOnlyWhenConfirmed_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void shouldConvertAnEstimateOnlyWhenConfirmed()
    {
        QFETCH(bool, yes);
        Fixture f;
        f.document(500, 150, S("E"));
        f.line(500, 1, S("s2"));
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openExisting(500).isDone());
        // Turning an estimate into an invoice asks for confirmation; No leaves the location at E.
        f.prompter.expectConfirm(editor_text::convertQuote(), yes);
        ed.chooseLocation(S("A"));
        QCOMPARE(f.header(500).text(S("Location")), yes ? S("A") : S("E"));
        QCOMPARE(ed.isEstimate(), !yes);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldSwitchToAnEarlierInvoice_data()
    {
        QTest::addColumn<QList<int>>("answers"); // the three questions: 1 Yes, 0 No
        QTest::addColumn<int>("editing");        // the document the editor ends on
        QTest::addColumn<bool>("currentKept");
        QTest::addColumn<QList<double>>("earlierLines");
        QTest::addColumn<int>("ordersOnEarlier");
        // Answers are used in order: alreadyOpen, addItemsToPrevious, previousNotTransfer; a
        // shorter list means the later questions are never reached.
        QTest::newRow("not used") << QList<int>{0} << 600 << true << QList<double>{1, 2} << 0;
        QTest::newRow("transfer") << QList<int>{1, 1} << 500 << false << QList<double>{1, 2, 3, 4, 4.01, 4.02} << 1;
        // Without transfer but going ahead, 600 is removed and its allocated P1 returned: in hand
        // 4 + 2 = 6, allocated 2 - 2 = 0.
        QTest::newRow("no transfer, proceed") << QList<int>{1, 0, 1} << 500 << false << QList<double>{1, 2} << 0;
        // Declining the last question still ends on 500, but 600 is kept.
        QTest::newRow("no transfer, stop") << QList<int>{1, 0, 0} << 500 << true << QList<double>{1, 2} << 0;
    }
    void shouldSwitchToAnEarlierInvoice()
    {
        QFETCH(QList<int>, answers);
        QFETCH(int, editing);
        QFETCH(bool, currentKept);
        QFETCH(QList<double>, earlierLines);
        QFETCH(int, ordersOnEarlier);
        // GIVEN an earlier invoice of ALAN PARK with lines 1 and 2, and a new one with a stocked
        // part and a text item of three lines
        Fixture f;
        f.document(500, 150);
        f.line(500, 1, S("s2"));
        f.s->insert(S("InvLine"), Row{{S("Invoice #"), 500}, {S("Line #"), 2.0}, {S("Type #"), S("s8")}});
        f.document(600, 1);
        f.stock(S("P1"), 4, 2);
        // The line's quantity of 2 matches P1's allocation of 2, which the going-ahead row returns
        // to stock.
        f.line(600, 1, S("s1"), S("P1"), 2);
        f.line(600, 2, S("s8"));
        f.line(600, 2.01, S("s8"));
        f.line(600, 2.02, S("s8"));
        // An order tied to 600 lets the transfer row show orders following the lines to 500.
        f.s->insert(S("Orders"), Row{{S("Supplier #"), S("NONE")}, {S("Part #"), S("X")}, {S("Invoice #"), 600}, {S("OneOff"), 1}});
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openExisting(600).isDone());
        // WHEN the customer becomes ALAN PARK and the box is left
        QVERIFY(ed.chooseCustomer(150, 1).isDone());
        f.prompter.expectConfirm(editor_text::alreadyOpen(S("Invoice")), answers.at(0) == 1);
        if (answers.size() > 1)
            f.prompter.expectConfirm(editor_text::addItemsToPrevious(S("Invoice")), answers.at(1) == 1);
        if (answers.size() > 2)
            f.prompter.expectConfirm(editor_text::previousNotTransfer(S("Invoice")), answers.at(2) == 1);
        // leaveCustomerBox reports done in every row, including the one that stays on 600.
        QVERIFY(ed.leaveCustomerBox({}, ListFilter{}).isDone());
        QVERIFY(f.prompter.verifyDone());
        // THEN
        QCOMPARE(ed.invoiceNo(), editing);
        QCOMPARE(f.s->findKey(S("Invhead"), {600}).has_value(), currentKept);
        const std::vector<double> lines = f.lineNumbers(500);
        QCOMPARE(QList<double>(lines.begin(), lines.end()), earlierLines);
        QCOMPARE(f.s->count(S("Orders"), {{S("Invoice #"), S("="), 500}}), ordersOnEarlier);
        if (answers == QList<int>{1, 0, 1}) {
            const Row st = *f.s->findKey(S("Stock"), {S("P1")});
            QCOMPARE(st.number(S("Stock In Hand")), 6.0);
            QCOMPARE(st.number(S("Allocated")), 0.0);
        }
        // When the editor moves to 500 it must hold 500's lock and have released 600's.
        if (editing == 500) {
            QVERIFY(f.elsewhere->isLockedElsewhere(S("Invhead"), S("500")));
            QVERIFY(!f.elsewhere->isLockedElsewhere(S("Invhead"), S("600")));
        }
    }

    void shouldRefuseTheSwitchWhenTheEarlierInvoiceIsHeld()
    {
        Fixture f;
        f.document(500, 150);
        f.document(600, 1);
        // 500 is held by the other session, so after Yes the switch is refused with an inform.
        QVERIFY(f.elsewhere->tryLock(S("Invhead"), S("500")));
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openExisting(600).isDone());
        QVERIFY(ed.chooseCustomer(150, 1).isDone());
        f.prompter.expectConfirm(editor_text::alreadyOpen(S("Invoice")), true);
        f.prompter.expectInform(editor_text::switchNotPossible(S("Invoice")));
        QVERIFY(ed.leaveCustomerBox({}, ListFilter{}).isRefused());
        // A refused switch leaves the editor on 600 with that document intact.
        QCOMPARE(ed.invoiceNo(), 600);
        QVERIFY(f.s->findKey(S("Invhead"), {600}).has_value());
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldStopWithoutChangeWhenStockCannotBeReturned()
    {
        Fixture f;
        f.document(500, 150);
        f.document(600, 1);
        f.stock(S("P1"), 4, 2);
        f.line(600, 1, S("s1"), S("P1"), 2);
        // Locking P1's stock row from the other session makes returning the allocated quantity
        // impossible.
        QVERIFY(f.elsewhere->tryLock(S("Stock"), S("P1")));
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openExisting(600).isDone());
        QVERIFY(ed.chooseCustomer(150, 1).isDone());
        f.prompter.expectConfirm(editor_text::alreadyOpen(S("Invoice")), true);
        f.prompter.expectConfirm(editor_text::addItemsToPrevious(S("Invoice")), false);
        f.prompter.expectConfirm(editor_text::previousNotTransfer(S("Invoice")), true);
        f.prompter.expectInform(editor_text::cannotReturnToStock());
        QVERIFY(ed.leaveCustomerBox({}, ListFilter{}).isRefused());
        QCOMPARE(ed.invoiceNo(), 600);
        // Nothing is undone halfway: 600 keeps its single line, P1 stays allocated at 2, and the
        // editor never took 500.
        QCOMPARE(f.lineNumbers(600).size(), std::size_t(1));
        QCOMPARE(f.s->findKey(S("Stock"), {S("P1")})->number(S("Allocated")), 2.0);
        QVERIFY(!f.elsewhere->isLockedElsewhere(S("Invhead"), S("500")));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldKeepCounterCustomerAddressesOnTheDocument()
    {
        // GIVEN a cash sale whose address is typed in the editor
        Fixture f;
        // Customer 1 is the shared cash-sale record, so an address typed for one sale must stay on
        // the document only.
        f.document(500, 1);
        f.line(500, 1, S("s2"));
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openExisting(500).isDone());
        ed.setInvoiceAddress(S("1 HIGH ST\r\nTOWN"));
        ed.close(false);
        // THEN the document holds it and the shared customer 1 does not
        QCOMPARE(f.header(500).text(S("Invoice Address")), S("1 HIGH ST\r\nTOWN"));
        QVERIFY(f.s->findKey(S("Customer"), {1})->isNull(S("Invoice Address")));
    }

    void shouldCopyAnAccountCustomersAddressAndReferenceOnClose()
    {
        Fixture f;
        // The update has no filter, so PrevRef is switched on in every System row; with it on, the
        // test expects the reference copied to the customer on close.
        f.s->update(S("System"), Row{{S("PrevRef"), true}}, {});
        f.document(500, 150);
        f.line(500, 1, S("s2"));
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openExisting(500).isDone());
        // Eight lines are typed with bare \n; the customer keeps the first seven, joined by \r\n,
        // as checked below.
        ed.setInvoiceAddress(S("1\n2\n3\n4\n5\n6\n7\n8"));
        QVERIFY(ed.setReference(S("ab12cde")).isDone());
        ed.close(false);
        const Row c = *f.s->findKey(S("Customer"), {150});
        QCOMPARE(c.text(S("Invoice Address")), S("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7"));
        QCOMPARE(c.text(S("Ref")), S("AB12CDE"));
        // The header ends up with the same seven-line address as the customer.
        QCOMPARE(f.header(500).text(S("Invoice Address")), c.text(S("Invoice Address")));
    }

    void shouldMakeTheDeletedViewReadOnly()
    {
        Fixture f;
        f.document(500, 150, S("Z"));
        InvoiceEditing ed(f.editorServices());
        // Here the deleted view is asked for before opening, unlike the earlier test where opening
        // a Z document set it.
        ed.setDeletedView(true);
        QVERIFY(ed.openExisting(500).isDone());
        const EditorWindowState st = ed.windowState();
        QVERIFY(st.readOnly);
        QVERIFY(!st.issueEnabled);
        // Closing a read-only view keeps the document and reports CloseResult::Kept.
        QCOMPARE(ed.close(false), InvoiceEditing::CloseResult::Kept);
    }
};

// Qt's GUI-less main starts only a core application, since none of these tests needs widgets.
QTEST_GUILESS_MAIN(TestInvoiceEditing)
#include "tst_invoiceediting.moc"
