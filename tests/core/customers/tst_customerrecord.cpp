// SPDX-License-Identifier: GPL-3.0-or-later
// The customer record: account codes, the save checks in order, the name and code boxes,
// deleting, record locks between workstations, card data and the search window's searches.
#include "CustomerFixture.h"

#include "customers/AccountCodes.h"
#include "customers/CustomerLists.h"
#include "customers/CustomerRecord.h"

#include <QSqlQuery>

using namespace lumora;
using namespace lumora::customers;
using lumora::test::CustomerFixture;
using lumora::test::ScriptedPrompter;
using store::Row;

namespace {

/// Plays a dialogue written as "?Y|text" (Yes/No question answered Yes), "?N|text" (answered
/// No), "!|text" (information) and "E|text" (error) into the scripted prompter.
void script(ScriptedPrompter &p, const QStringList &steps)
{
    // Each step is split at its first '|': the part before it is the kind, and everything after
    // it, later '|' included, is the expected text.
    for (const QString &step : steps) {
        const QString kind = step.section(QLatin1Char('|'), 0, 0);
        const QString text = step.section(QLatin1Char('|'), 1);
        // Besides the kinds listed above, "W" maps to a warning, and any kind not recognised, "E"
        // included, is taken as an error.
        if (kind == QLatin1String("?Y"))
            p.expectConfirm(text, true);
        else if (kind == QLatin1String("?N"))
            p.expectConfirm(text, false);
        else if (kind == QLatin1String("!"))
            p.expectInform(text);
        else if (kind == QLatin1String("W"))
            p.expectWarn(text);
        else
            p.expectError(text);
    }
}

// The constants hold %1 where the answer goes, so kLessThan.arg('N') becomes a "?N|" step answered
// No.
const QString kLessThan = QStringLiteral("?%1|Customer's terms are a LESS THAN value ! Are you sure ?");
const QString kBlank = QStringLiteral("!|Customer's are indexed on NAME so a blank field is not wise !");
const QString kConfusing = QStringLiteral("?%1|That name may be confusing !\r\nAre you sure ?");
const QString kNoVat = QStringLiteral("?%1|         NO VAT to be charged ?\r\n\r\n"
                                      "This should ONLY be so for INTERNAL TRANSFERS, or\r\n"
                                      "EXPORT EU sales where the customer is a business AND\r\n"
                                      "the (foreign) VAT registration number of the customer\r\n"
                                      "is held, or EXPORT SALES to countries outside EU\r\n\r\n"
                                      "         Are you absolutely SURE ?");

} // namespace

class TestCustomerRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (test::skipWithoutServer())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    // ---- account codes ------------------------------------------------------------------

    void shouldMakeTheAccountCodeStem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stem");
        // THE is dropped and the first five letters of what remains are taken: A, C, E, G, A.
        QTest::newRow("THE dropped") << "THE ACE GARAGE" << "ACEGA";
        // Only letters and digits count; the two letters are padded out with the letter O to five.
        QTest::newRow("padded with O") << "J & B" << "JBOOO";
        // DR is cut even inside a word, so ANDREWS becomes ANEWS.
        QTest::newRow("DR inside a word") << "ANDREWS MOTORS" << "ANEWS";
        // MRS is removed before MR is looked for; with MR first, STONE would be left instead.
        QTest::newRow("MRS before MR") << "MRSTONE" << "TONEO";
        QTest::newRow("MR and full stop") << "MR. JONES" << "JONES";
        QTest::newRow("MISS and hyphen") << "MISS A-B" << "ABOOO";
        QTest::newRow("SIR") << "SIR JOHN" << "JOHNO";
        // The '#' and the space are dropped while the digit is kept.
        QTest::newRow("hash") << "#1 TYRES" << "1TYRE";
        // THEATRE loses THE as well, leaving ATRE and then the C of CARS.
        QTest::newRow("THE at a word's start") << "THEATRE CARS" << "ATREC";
        QTest::newRow("lower case") << "the ace garage" << "ACEGA";
        // When every word is a title, the stem is all padding.
        QTest::newRow("nothing left") << "MR & MRS" << "OOOOO";
    }
    void shouldMakeTheAccountCodeStem()
    {
        QFETCH(QString, name);
        QFETCH(QString, stem);
        QCOMPARE(AccountCodeStem(name), stem);
    }

    void shouldTakeTheFirstFreeCounter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("used");
        QTest::addColumn<QString>("code");
        // Counters start at 001.
        QTest::newRow("first") << "THE ACE GARAGE" << QStringList{} << "ACEGA001";
        QTest::newRow("001 taken") << "THE ACE GARAGE" << QStringList{"ACEGA001"} << "ACEGA002";
        // The lowest unused counter is taken, so the gap at 003 is filled.
        QTest::newRow("gap filled") << "ACE GARAGE" << QStringList{"ACEGA001", "ACEGA002", "ACEGA004"} << "ACEGA003";
        // Only codes with the same stem count, so JBOOO002 leaves 001 free.
        QTest::newRow("other stems ignored") << "J & B" << QStringList{"JBOOO002", "ACEGA001"} << "JBOOO001";
        // The stem keeps '_' and '%' as typed, and AXXB0001 is not counted as using it, so the
        // code starts at 001.
        QTest::newRow("like marks in a stem") << "A_%B" << QStringList{"AXXB0001"} << "A_%BO001";
    }
    void shouldTakeTheFirstFreeCounter()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, used);
        QFETCH(QString, code);
        CustomerFixture f;
        // Each used code goes onto its own customer, numbered from 100 upward.
        int id = 100;
        for (const QString &u : used) {
            f.addCustomer(id, QStringLiteral("X%1").arg(id), Row{{"AccountRef", u}});
            ++id;
        }
        QCOMPARE(GenerateAccountCode(*f.s, name).value_or(QString()), code);
    }

    void shouldReportAnErrorWhenEveryCounterIsUsed()
    {
        // GIVEN ACEGA001 to ACEGA999 all given
        CustomerFixture f;
        {
            store::Transaction tx(*f.s);
            // IDs run from 100 to 1098 and take counters 001 to 999, so the ACEGA stem has none
            // left.
            for (int n = 1; n <= 999; ++n)
                f.addCustomer(99 + n + 1, QStringLiteral("ACE %1").arg(n),
                              Row{{"AccountRef", QStringLiteral("ACEGA%1").arg(n, 3, 10, QLatin1Char('0'))}});
            tx.commit();
        }
        // WHEN a code is wanted THEN none is made up and the reason names the stem
        QString why;
        QVERIFY(!GenerateAccountCode(*f.s, QStringLiteral("THE ACE GARAGE"), &why).has_value());
        // The failure reason names a code of the exhausted stem.
        QVERIFY(why.contains(QLatin1String("ACEGA001")));

        // AND the name box reports it instead of looping
        CustomerEditor e(f.ctx);
        QVERIFY(e.openNew().isDone());
        e.setValue("Name", QStringLiteral("ACE GARAGE"));
        f.prompter.expectError(why);
        // Leaving the name box shows that same reason as an error, refuses, and leaves the code
        // empty.
        const Outcome o = e.leaveName();
        QVERIFY(o.isRefused());
        QVERIFY(e.text("AccountRef").isEmpty());
        QVERIFY(f.prompter.verifyDone());
    }

    // ---- the record window's save ----------------------------------------------------------

    void shouldRunTheSaveChecksInOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sign");
        QTest::addColumn<QString>("terms");
        QTest::addColumn<bool>("chargeVat");
        QTest::addColumn<QString>("taxString");
        QTest::addColumn<QStringList>("dialogue");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("focus");

        // The rows run the checks in this order: the less-than sign, the name (blank, '#', leading
        // space, NEW RECORD), no VAT unless terms are t3, then a Sage code; a No or an information
        // stops the save, and the outcome's field names the box to return to.
        const QString ok = QStringLiteral("ACE GARAGE");
        QTest::newRow("plain") << ok << "+" << "t0" << true << "None" << QStringList{} << true << "";
        QTest::newRow("less than, No") << ok << "-" << "t0" << true << "None" << QStringList{kLessThan.arg('N')} << false << "+/-";
        QTest::newRow("less than, Yes") << ok << "-" << "t0" << true << "None" << QStringList{kLessThan.arg('Y')} << true << "";
        QTest::newRow("blank") << "" << "+" << "t0" << true << "None" << QStringList{kBlank} << false << "Name";
        QTest::newRow("spaces only") << "   " << "+" << "t0" << true << "None" << QStringList{kBlank} << false << "Name";
        QTest::newRow("hash") << "#ACE" << "+" << "t0" << true << "None"
                              << QStringList{"!|Sorry, '#' is reserved for system names"} << false << "Name";
        QTest::newRow("leading space") << " ACE" << "+" << "t0" << true << "None"
                                       << QStringList{"!|Sorry, there's a space in front of the name which will affect searching"}
                                       << false << "Name";
        QTest::newRow("NEW RECORD, No") << "NEW RECORD" << "+" << "t0" << true << "None" << QStringList{kConfusing.arg('N')} << false << "Name";
        QTest::newRow("NEW RECORD, Yes") << "NEW RECORD" << "+" << "t0" << true << "None" << QStringList{kConfusing.arg('Y')} << true << "";
        QTest::newRow("no VAT, No") << ok << "+" << "t1" << false << "None" << QStringList{kNoVat.arg('N')} << false << "Charge Vat";
        QTest::newRow("no VAT, Yes") << ok << "+" << "t1" << false << "None" << QStringList{kNoVat.arg('Y')} << true << "";
        // Terms t3 turn VAT off (see shouldFixSignAndVatWithTheTerms), so no VAT raises no
        // question here.
        QTest::newRow("no VAT under t3 asks nothing") << ok << "+" << "t3" << false << "None" << QStringList{} << true << "";
        // The name is set without leaving the name box, so no code has been generated and the Sage
        // setting demands one.
        QTest::newRow("Sage without a code") << ok << "+" << "t0" << true << "Sage Line 50"
                                             << QStringList{"!|Your system is set to export to SAGE and therefore you need a unique Code"}
                                             << false << "AccountRef";
        // Yes to the less-than question moves on to the name check, which then stops the save.
        QTest::newRow("less than comes before the name") << "" << "-" << "t0" << true << "None"
                                                         << QStringList{kLessThan.arg('Y'), kBlank} << false << "Name";
        QTest::newRow("confusing name comes before VAT") << "NEW RECORD" << "+" << "t0" << false << "None"
                                                         << QStringList{kConfusing.arg('Y'), kNoVat.arg('N')} << false << "Charge Vat";
        // The VAT question is answered No, so the Sage code check is never reached even with a
        // Sage tax string.
        QTest::newRow("VAT comes before the Sage code") << ok << "+" << "t1" << false << "Sage 2012"
                                                        << QStringList{kNoVat.arg('N')} << false << "Charge Vat";
    }
    void shouldRunTheSaveChecksInOrder()
    {
        QFETCH(QString, name);
        QFETCH(QString, sign);
        QFETCH(QString, terms);
        QFETCH(bool, chargeVat);
        QFETCH(QString, taxString);
        QFETCH(QStringList, dialogue);
        QFETCH(bool, saved);
        QFETCH(QString, focus);

        CustomerFixture f;
        // An update with no conditions sets the tax string on every System row.
        f.s->update("System", Row{{"Tax String", taxString}}, {});
        CustomerEditor e(f.ctx);
        QVERIFY(e.openNew().isDone());
        e.setValue("Name", name);
        e.setValue("Terms #", terms);
        e.setValue("+/-", sign);
        e.setValue("Charge Vat", chargeVat);
        script(f.prompter, dialogue);

        const Outcome o = e.save();

        QVERIFY(f.prompter.verifyDone());
        QCOMPARE(o.isDone(), saved);
        QCOMPARE(f.customerExists(e.customerId()), saved);
        // The field is empty when the save went through.
        QCOMPARE(o.field, focus);
    }

    void shouldNeverSaveASystemCustomer()
    {
        CustomerFixture f;
        CustomerEditor e(f.ctx);
        f.prompter.expectInform("This is a system file, edit not allowed !");
        // Customer 1 is a system customer; opening it only informs and cancels, so it never
        // reaches a save.
        QVERIFY(e.openExisting(1).isCancelled());
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldNumberNewCustomersFromTheSequence()
    {
        // GIVEN the counter at 100
        CustomerFixture f;
        CustomerEditor a(f.ctx);
        CustomerEditor b(f.ctx);
        // WHEN two new records are started and the first is abandoned
        QVERIFY(a.openNew().isDone());
        QVERIFY(b.openNew().isDone());
        QCOMPARE(a.customerId(), 100);
        QCOMPARE(b.customerId(), 101);
        // A new record starts as NEW RECORD with terms t0.
        QCOMPARE(a.text("Name"), QStringLiteral("NEW RECORD"));
        QCOMPARE(a.text("Terms #"), QStringLiteral("t0"));
        a.close();
        b.setValue("Name", QStringLiteral("bright motors"));
        // Leaving the name box generates the code from the upper-cased name: BRIGHT MOTORS gives
        // the stem BRIGH and counter 001.
        QVERIFY(b.leaveName().isDone());
        QVERIFY(b.save().isDone());
        // THEN only the saved one is written, upper-cased, with its generated code and the defaults
        QVERIFY(!f.customerExists(100));
        const Row r = *f.s->findKey("Customer", {101});
        QCOMPARE(r.text("Name"), QStringLiteral("BRIGHT MOTORS"));
        QCOMPARE(r.text("AccountRef"), QStringLiteral("BRIGH001"));
        QCOMPARE(r.text("+/-"), QStringLiteral("+"));
        QCOMPARE(r.logical("Charge Vat"), true);
        QCOMPARE(r.logical("Account?"), false);
        // The sequence has moved on to 102 though 100 was abandoned, so an abandoned number is not
        // handed out again.
        QCOMPARE(f.s->first("Sequence")->integer("Customer #"), 102);
        // The saved customer 101 plus the three system customers 1, 2 and 3.
        QCOMPARE(CustomerCount(*f.s), 4);
    }

    void shouldLogANameChange()
    {
        CustomerFixture f;
        f.addCustomer(200, "ACE");
        {
            CustomerEditor e(f.ctx);
            QVERIFY(e.openExisting(200).isDone());
            // enterName must pass before the name may be changed.
            QVERIFY(e.enterName());
            e.setValue("Name", QStringLiteral("ace motors"));
            QVERIFY(e.save().isDone());
            // Saving again without a change logs nothing more.
            QVERIFY(e.save().isDone());
        }
        // A single entry, with the new name upper-cased.
        QCOMPARE(f.logTexts(), QStringList{"CUST NAME CHANGE - ACE to ACE MOTORS"});
    }

    void shouldGuardTheNameBox_data()
    {
        QTest::addColumn<QVariant>("batch");
        QTest::addColumn<QString>("taxString");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QStringList>("dialogue");
        const QString refused = QStringLiteral("!|Edit name not possible since there's an unbatched invoice in History");
        // A batched history invoice (batch 3) allows editing with no message.
        QTest::newRow("batched") << QVariant(3) << "None" << true << QStringList{};
        QTest::newRow("batch 0") << QVariant(0) << "None" << false << QStringList{refused};
        // Batch 0 and a missing batch both count as unbatched and refuse the name box.
        QTest::newRow("batch empty") << QVariant() << "None" << false << QStringList{refused};
        // A Quickbooks tax string only warns; the name stays editable.
        QTest::newRow("Quickbooks warns") << QVariant(3) << "Quickbooks >2007" << true
                                          << QStringList{"W|Changing the name may create a new customer in Quickbooks !\r\n"
                                                         "Imports will FAIL if you have a customer name which is\r\n"
                                                         "the same as an existing vendor within Quickbooks !"};
    }
    void shouldGuardTheNameBox()
    {
        QFETCH(QVariant, batch);
        QFETCH(QString, taxString);
        QFETCH(bool, editable);
        QFETCH(QStringList, dialogue);
        CustomerFixture f;
        f.s->update("System", Row{{"Tax String", taxString}}, {});
        f.addCustomer(200, "ACE");
        f.addHistory(5000, 200, "ACE", QDate(2026, 2, 1), "10", batch);
        CustomerEditor e(f.ctx);
        QVERIFY(e.openExisting(200).isDone());
        script(f.prompter, dialogue);
        QCOMPARE(e.enterName(), editable);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldFixSignAndVatWithTheTerms_data()
    {
        QTest::addColumn<QString>("terms");
        QTest::addColumn<bool>("signEnabled");
        QTest::addColumn<bool>("vat");
        QTest::newRow("t0") << "t0" << true << true;
        QTest::newRow("t1") << "t1" << true << true;
        QTest::newRow("t2") << "t2" << false << true;
        QTest::newRow("t3") << "t3" << false << false;
        QTest::newRow("t4") << "t4" << false << true;
    }
    void shouldFixSignAndVatWithTheTerms()
    {
        QFETCH(QString, terms);
        QFETCH(bool, signEnabled);
        QFETCH(bool, vat);
        CustomerFixture f;
        CustomerEditor e(f.ctx);
        QVERIFY(e.openNew().isDone());
        // Sign and VAT are set against what the terms impose, so the checks show chooseTerms
        // overwrote them.
        e.setValue("+/-", QStringLiteral("-"));
        e.setValue("Charge Vat", !vat);
        QCOMPARE(e.chooseTerms(terms), signEnabled);
        QCOMPARE(e.value("Charge Vat").toBool(), vat);
        // When the sign box is disabled the sign is reset to "+"; when it is enabled the "-"
        // stays.
        QCOMPARE(e.text("+/-"), signEnabled ? QStringLiteral("-") : QStringLiteral("+"));
    }

    void shouldKeepAnExistingCodeWhenLeavingTheName()
    {
        CustomerFixture f;
        f.addCustomer(200, "ACE", Row{{"AccountRef", "MYCODE1"}});
        CustomerEditor e(f.ctx);
        QVERIFY(e.openExisting(200).isDone());
        e.setValue("Name", QStringLiteral("ZED"));
        // leaveName only generates a code when the record has none, so MYCODE1 survives the
        // rename.
        QVERIFY(e.leaveName().isDone());
        QCOMPARE(e.text("AccountRef"), QStringLiteral("MYCODE1"));
    }

    void shouldAskBeforeChangingTheAccountCode_data()
    {
        QTest::addColumn<bool>("password");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("dialogue");
        QTest::addColumn<QString>("result");
        const QString change = QStringLiteral("?%1|Changing this code could create a new account in Sage\r\n"
                                              "Are you sure you want to SAVE this change ?");
        const QString clash = QStringLiteral("?%1|Sorry this code already exists. Would you like a system generated code ?");
        // Typing the same code back asks nothing.
        QTest::newRow("unchanged") << true << "ACEGA001" << QStringList{} << "ACEGA001";
        QTest::newRow("No restores") << true << "new1" << QStringList{change.arg('N')} << "ACEGA001";
        // A free typed code is kept, upper-cased.
        QTest::newRow("Yes keeps a free code") << true << "new1" << QStringList{change.arg('Y')} << "NEW1";
        // Yes to a system code gives ACEGA002, because ACEGA001 is this customer's own code and
        // counts as used.
        QTest::newRow("clash, generated") << true << "TAKEN001" << QStringList{change.arg('Y'), clash.arg('Y')} << "ACEGA002";
        QTest::newRow("clash, kept") << true << "TAKEN001" << QStringList{change.arg('Y'), clash.arg('N')} << "TAKEN001";
        // Characters other than letters and digits are stripped before upper-casing.
        QTest::newRow("only letters and digits") << true << "ne-w 1" << QStringList{change.arg('Y')} << "NEW1";
    }
    void shouldAskBeforeChangingTheAccountCode()
    {
        QFETCH(bool, password);
        QFETCH(QString, typed);
        QFETCH(QStringList, dialogue);
        QFETCH(QString, result);
        CustomerFixture f;
        f.addCustomer(200, "ACE GARAGE", Row{{"AccountRef", "ACEGA001"}});
        f.addCustomer(201, "TAKEN", Row{{"AccountRef", "TAKEN001"}});
        f.passwordOk = password;
        CustomerEditor e(f.ctx);
        QVERIFY(e.openExisting(200).isDone());
        // The code box opens only if the password check passes.
        QCOMPARE(e.enterAccountCode(), password);
        script(f.prompter, dialogue);
        // leaveAccountCode returns the resulting code and also leaves it in the record.
        QCOMPARE(e.leaveAccountCode(typed), result);
        QCOMPARE(e.text("AccountRef"), result);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldRefuseTheCodeBoxWithoutThePassword()
    {
        CustomerFixture f;
        f.passwordOk = false;
        f.addCustomer(200, "ACE");
        CustomerEditor e(f.ctx);
        QVERIFY(e.openExisting(200).isDone());
        QVERIFY(!e.enterAccountCode());
        QCOMPARE(f.passwordAsked, 1);
    }

    void shouldKeepAddressesToSevenLines()
    {
        CustomerFixture f;
        CustomerEditor e(f.ctx);
        QVERIFY(e.openNew().isDone());
        // The eighth line is dropped as soon as the value is set, not at save.
        e.setValue("Invoice Address", QStringLiteral("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8"));
        QCOMPARE(e.text("Invoice Address"), QStringLiteral("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7"));
    }

    void shouldSaveANewRecordWhenIdleAndDropChangesOfAnOldOne()
    {
        CustomerFixture f;
        f.addCustomer(200, "ACE");
        CustomerEditor old(f.ctx);
        QVERIFY(old.openExisting(200).isDone());
        old.setValue("Name", QStringLiteral("CHANGED"));
        // An existing record's unsaved change is dropped on idle close, reported as cancelled, and
        // the stored name stays ACE.
        QVERIFY(old.closeIdle().isCancelled());
        QCOMPARE(f.s->findKey("Customer", {200})->text("Name"), QStringLiteral("ACE"));

        CustomerEditor fresh(f.ctx);
        QVERIFY(fresh.openNew().isDone());
        fresh.setValue("Name", QStringLiteral("#HALF DONE"));
        // A new record is saved on idle close, with the leading '#' stripped instead of the save
        // being refused.
        QVERIFY(fresh.closeIdle().isDone());
        QCOMPARE(f.s->findKey("Customer", {fresh.customerId()})->text("Name"), QStringLiteral("HALF DONE"));
    }

    // ---- deleting ----------------------------------------------------------------------------

    void shouldDeleteOnlyWithoutOpenOrUnbatchedInvoices_data()
    {
        QTest::addColumn<bool>("openInvoice");
        QTest::addColumn<QVariant>("batch"); // of an old history invoice; invalid: none
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("dialogue");
        QTest::addColumn<bool>("deleted");
        const QString sure = QStringLiteral("?%1|Are you sure you want to delete ACE GARAGE's record ?");
        const QString open = QStringLiteral("!|This customer has an invoice open\r\nDELETE is not possible !");
        const QString unbatched = QStringLiteral("!|This customer has a recent invoice which has yet to be batched\r\n"
                                                 "Until you run a batch report DELETE is not possible !");
        QTest::newRow("open invoice") << true << QVariant(4) << true << QStringList{open} << false;
        QTest::newRow("unbatched, batch 0") << false << QVariant(0) << true << QStringList{unbatched} << false;
        // A typed but null variant, passed on as an invalid QVariant below, counts as no batch.
        QTest::newRow("unbatched, batch empty") << false << QVariant(QMetaType(QMetaType::Int)) << true << QStringList{unbatched} << false;
        // With both an open invoice and batch 0 only the open-invoice message shows, so that check
        // runs first.
        QTest::newRow("open comes first") << true << QVariant(0) << true << QStringList{open} << false;
        QTest::newRow("batched, No") << false << QVariant(4) << false << QStringList{sure.arg('N')} << false;
        QTest::newRow("batched, Yes") << false << QVariant(4) << true << QStringList{sure.arg('Y')} << true;
    }
    void shouldDeleteOnlyWithoutOpenOrUnbatchedInvoices()
    {
        QFETCH(bool, openInvoice);
        QFETCH(QVariant, batch);
        QFETCH(QStringList, dialogue);
        QFETCH(bool, deleted);
        CustomerFixture f;
        f.addCustomer(200, "ACE GARAGE");
        f.addCustomer(201, "OTHER");
        f.s->insert("Vehicles", Row{{"CustID", 200}, {"RegNo", "AB12CDE"}});
        f.s->insert("Vehicles", Row{{"CustID", 200}, {"RegNo", "XY99ZZZ"}});
        f.s->insert("Vehicles", Row{{"CustID", 201}, {"RegNo", "OT11HER"}});
        // Any null batch is passed as an invalid QVariant, so both empty rows store the same
        // thing.
        f.addHistory(5000, 200, "ACE GARAGE", QDate(2025, 1, 1), "10", batch.isNull() ? QVariant() : batch);
        if (openInvoice)
            f.addOpenInvoice(1000, 200);
        script(f.prompter, dialogue);

        const Outcome o = DeleteCustomer(f.ctx, 200);

        QVERIFY(f.prompter.verifyDone());
        QCOMPARE(o.isDone(), deleted);
        QCOMPARE(f.customerExists(200), !deleted);
        // Deleting takes the customer's two vehicles with it and leaves the other customer's one.
        QCOMPARE(f.s->count("Vehicles", {{"CustID", "=", 200}}), deleted ? 0 : 2);
        QCOMPARE(f.s->count("Vehicles", {{"CustID", "=", 201}}), 1);
        // The log line is written only when the delete goes through.
        QCOMPARE(f.logTexts(), deleted ? QStringList{"USER DELETED - ACE GARAGE, ID - 200"} : QStringList{});
    }

    // ---- two workstations ------------------------------------------------------------------

    void shouldRefuseACustomerAnotherSessionHolds()
    {
        // GIVEN a first workstation editing customer 200
        CustomerFixture f;
        f.addCustomer(200, "ACE");
        CustomerEditor first(f.ctx);
        QVERIFY(first.openExisting(200).isDone());

        // AND a second workstation on its own connection and session
        auto s2 = f.ts.open();
        // A second connection with session identity bay2 acts as another workstation.
        store::Sessions sessions2(*s2, test::testIdentity(f.clock, QStringLiteral("bay2")), f.clock);
        ScriptedPrompter p2;
        // ctx2 has its own prompter, so the second workstation's messages are scripted apart from
        // the first's.
        CustomerContext ctx2{*s2, p2, f.clock, f.waiter};
        ctx2.sessions = &sessions2;

        // WHEN it opens the same customer THEN it is refused and nothing opens
        const QString busy = QStringLiteral("Sorry, this customer is being edited by another user! - Please try later");
        p2.expectInform(busy);
        CustomerEditor second(ctx2);
        const Outcome o = second.openExisting(200);
        QVERIFY(o.isRefused());
        // The outcome carries the same message the user saw.
        QCOMPARE(o.message, busy);
        // AND it cannot delete it from under the first either
        p2.expectInform(busy);
        QVERIFY(DeleteCustomer(ctx2, 200).isRefused());
        QVERIFY(p2.verifyDone());

        // WHEN the first closes THEN the second may edit
        first.close();
        QVERIFY(second.openExisting(200).isDone());
    }

    void shouldRefuseACustomerWhoseInvoiceIsOpenElsewhere()
    {
        CustomerFixture f;
        f.addCustomer(200, "ACE");
        f.addOpenInvoice(1000, 200);
        auto s2 = f.ts.open();
        store::Sessions sessions2(*s2, test::testIdentity(f.clock, QStringLiteral("bay2")), f.clock);
        // The second session locks invoice 1000 of table Invhead, as an invoice editor would.
        QVERIFY(sessions2.tryLock("Invhead", "1000"));

        const QString busy = QStringLiteral("Sorry, a user has an invoice open for this customer ! - Please try later");
        f.prompter.expectInform(busy);
        CustomerEditor e(f.ctx);
        QVERIFY(e.openExisting(200).isRefused());
        QVERIFY(f.prompter.verifyDone());
        // The invoice editor's own document is exempt.
        QVERIFY(e.openExisting(200, 1000).isDone());
    }

    // ---- card data ---------------------------------------------------------------------------

    void shouldSealCardNumbersWithAKeyInTheMachineHive()
    {
        // An in-memory registry keeps each test's key to itself.
        platform::MemoryRegistry registry;
        CardVault vault(registry);
        const QString sealed = vault.seal(QStringLiteral("4929 1234 5678 9012"));
        QVERIFY(CardVault::isSealed(sealed));
        QVERIFY(!sealed.contains(QLatin1String("9012")));
        // The key is stored in the machine hive under the vault's fixed key and value names.
        QVERIFY(registry.contains(CardVault::registryKey(), CardVault::registryValue(), platform::Hive::Machine));
        QVERIFY(!vault.fellBackToUserHive());
        // open reverses seal when the same key is used.
        QCOMPARE(vault.open(sealed).value_or(QString()), QStringLiteral("4929 1234 5678 9012"));
        // A fresh nonce each time: the same number never seals to the same text.
        QVERIFY(vault.seal(QStringLiteral("4929 1234 5678 9012")) != sealed);
        // Another vault over the same registry finds the same key.
        CardVault again(registry);
        QCOMPARE(again.open(sealed).value_or(QString()), QStringLiteral("4929 1234 5678 9012"));
        // A different key cannot open it.
        platform::MemoryRegistry other;
        // A vault over a separate registry has a different key, so open returns nothing.
        CardVault stranger(other);
        QVERIFY(!stranger.open(sealed).has_value());
    }

    void shouldFallBackToTheUserHiveWhenTheMachineHiveIsReadOnly()
    {
        platform::MemoryRegistry registry;
        // With the machine hive read-only, ensureKey still succeeds by writing to the user hive
        // and recording that it fell back.
        registry.setReadOnly(platform::Hive::Machine, true);
        CardVault vault(registry);
        QVERIFY(vault.ensureKey());
        QVERIFY(vault.fellBackToUserHive());
        QVERIFY(registry.contains(CardVault::registryKey(), CardVault::registryValue(), platform::Hive::User));
    }

    void shouldMaskCardNumbers_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("masked");
        // Every digit but the last four becomes '*', with the spaces left in place.
        QTest::newRow("spaced") << "4929 1234 5678 9012" << "**** **** **** 9012";
        QTest::newRow("plain") << "4929123456789012" << "************9012";
        // A three-character number comes back unchanged, as does an empty one.
        QTest::newRow("short") << "123" << "123";
        QTest::newRow("empty") << "" << "";
    }
    void shouldMaskCardNumbers()
    {
        QFETCH(QString, number);
        QFETCH(QString, masked);
        QCOMPARE(CardVault::mask(number), masked);
    }

    void shouldStoreTheCardOnlySealedAndNeverTheSecurityCode()
    {
        CustomerFixture f;
        // A sealed number is far longer than the typed one, so the test is skipped while the
        // store's Credit Card field is narrower than 100.
        if (f.s->field("Customer", "Credit Card").width < 100)
            QSKIP("The Credit Card field is still 20 characters wide; a sealed number needs about 90 "
                  "(store change requested)");
        f.addCustomer(200, "ACE", Row{{"SecurityCode", "123"}});
        CustomerEditor e(f.ctx);
        QVERIFY(e.openExisting(200).isDone());
        e.setValue("Credit Card", QStringLiteral("4929 1234 5678 9012"));
        e.setValue("SecurityCode", QStringLiteral("456"));
        QVERIFY(e.save().isDone());
        const Row r = *f.s->findKey("Customer", {200});
        QVERIFY(CardVault::isSealed(r.text("Credit Card")));
        // The security code is cleared on save rather than stored.
        QVERIFY(r.isNull("SecurityCode"));
        QCOMPARE(e.maskedCardNumber(), QStringLiteral("**** **** **** 9012"));
        f.passwordOk = false;
        // Revealing the full number needs the password; when it is refused nothing comes back.
        QVERIFY(!e.revealCardNumber().has_value());
        f.passwordOk = true;
        QCOMPARE(e.revealCardNumber().value_or(QString()), QStringLiteral("4929 1234 5678 9012"));
    }

    void shouldDropTheSecurityCodeOnEverySave()
    {
        CustomerFixture f;
        f.addCustomer(200, "ACE", Row{{"SecurityCode", "123"}});
        CustomerEditor e(f.ctx);
        QVERIFY(e.openExisting(200).isDone());
        // Changing only the security code still ends with it cleared.
        e.setValue("SecurityCode", QStringLiteral("456"));
        QVERIFY(e.save().isDone());
        QVERIFY(f.s->findKey("Customer", {200})->isNull("SecurityCode"));
    }

    // ---- the search window ---------------------------------------------------------------------

    void shouldBuildTheSearchTextFromKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("result");
        // A typed letter is upper-cased before being appended.
        QTest::newRow("letter upper-cased") << "AC" << "e" << "ACE";
        QTest::newRow("ampersand") << "J " << "&" << "J &";
        QTest::newRow("full stop") << "J" << "." << "J.";
        // "\b" is one backspace character, which removes the last letter.
        QTest::newRow("backspace") << "ACE" << "\b" << "AC";
        // A key that is not accepted, such as '%', clears the whole text.
        QTest::newRow("other key clears") << "ACE" << "%" << "";
        // At twenty characters a further letter is ignored.
        QTest::newRow("twenty at most") << "ABCDEFGHIJKLMNOPQRST" << "U" << "ABCDEFGHIJKLMNOPQRST";
    }
    void shouldBuildTheSearchTextFromKeys()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, result);
        // Only the first character of the key column is passed.
        QCOMPARE(SearchTextAfterKey(text, key.at(0)), result);
    }

    void shouldWildSearchWithTheTextTakenLiterally_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("contains") << "GAR" << QStringList{"ACE GARAGE", "BEST GARAGE"};
        // '%' is matched as itself, so 1000 TYRES is not found.
        QTest::newRow("percent literal") << "100%" << QStringList{"100% TYRES"};
        // '_' is matched as itself, so AXB MOTORS is not found.
        QTest::newRow("underscore literal") << "A_B" << QStringList{"A_B MOTORS"};
        // Lower-case text still matches; results come in name order, ACE before BEST though BEST
        // was added first.
        QTest::newRow("lower case typed") << "garage" << QStringList{"ACE GARAGE", "BEST GARAGE"};
    }
    void shouldWildSearchWithTheTextTakenLiterally()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        CustomerFixture f;
        f.addCustomer(200, "BEST GARAGE");
        f.addCustomer(201, "ACE GARAGE");
        f.addCustomer(202, "100% TYRES");
        f.addCustomer(203, "1000 TYRES");
        f.addCustomer(204, "A_B MOTORS");
        f.addCustomer(205, "AXB MOTORS");
        // A system customer whose name contains GAR, which no search returns.
        f.addCustomer(50, "#GARAGE SYSTEM#");
        std::vector<CustomerName> found;
        QVERIFY(WildSearch(f.ctx, text, found).isDone());
        QStringList got;
        for (const CustomerName &c : found)
            got << c.name;
        QCOMPARE(got, names);
    }

    void shouldReportAnEmptyOrFruitlessWildSearch()
    {
        CustomerFixture f;
        f.addCustomer(200, "ACE");
        std::vector<CustomerName> found;
        f.prompter.expectInform("You must type something in before trying to search for it !");
        f.prompter.expectInform("Sorry no names found containing \"ZZ\"");
        // Empty text is refused with a message asking for input.
        QVERIFY(WildSearch(f.ctx, QString(), found).isRefused());
        // No match is refused with a message quoting the text searched for.
        QVERIFY(WildSearch(f.ctx, QStringLiteral("ZZ"), found).isRefused());
        QVERIFY(f.prompter.verifyDone());
        QCOMPARE(WildSearchTitle("GAR"), QStringLiteral("All records containing \"GAR\""));
    }

    void shouldFindTheNearestNameAmongListedCustomers()
    {
        CustomerFixture f;
        f.addCustomer(200, "BEST");
        f.addCustomer(201, "ACE");
        // The nearest name is the first listed one at or after the text, so AB finds ACE.
        QCOMPARE(NearestCustomer(*f.s, "AB").value_or(CustomerName{}).name, QStringLiteral("ACE"));
        // AD sorts after ACE, so BEST is the next name.
        QCOMPARE(NearestCustomer(*f.s, "AD").value_or(CustomerName{}).name, QStringLiteral("BEST"));
        // No listed name sorts at or after C, so there is no result.
        QVERIFY(!NearestCustomer(*f.s, "C").has_value());
        // The system customers ("#…") are never listed.
        QCOMPARE(CustomerNames(*f.s).size(), size_t(2));
    }

    void shouldPercentEncodeTheMailto()
    {
        // In the subject, spaces become %20 and '&' becomes %26.
        QCOMPARE(MailtoUrl(QStringLiteral("a.b@example.com"), QStringLiteral("Ace & Sons")),
                 QStringLiteral("mailto:a.b@example.com?subject=Mail%20from%20Ace%20%26%20Sons"));
        // In the address, '?' and '=' become %3F and %3D, so the address cannot start its own
        // query part, while '@' stays as it is.
        QCOMPARE(MailtoUrl(QStringLiteral("x@y.com?cc=evil@z.com"), QStringLiteral("A")),
                 QStringLiteral("mailto:x@y.com%3Fcc%3Devil@z.com?subject=Mail%20from%20A"));
    }
};

QTEST_GUILESS_MAIN(TestCustomerRecord)
#include "tst_customerrecord.moc"
