// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice editor window (offscreen): the estimate's look, Escape, the arrow keys, the jumps
// to "Ref" and "Miles", the inactivity close and the deleted-documents view; the lines panel
// (adding through the part search, editing, insert mode, the coloured grid) and the issue pages.
#include "ScriptedPrompter.h"
#include "TestStore.h"

#include "app/ReferenceData.h"
#include "app/Settings.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "sales/IdleWatcher.h"
#include "sales/CashSalesDialog.h"
#include "sales/InvoiceEditorWindow.h"
#include "sales/InvoiceIssuing.h"
#include "sales/InvoiceLinesModel.h"
#include "sales/NotesDialog.h"
#include "sales/TextItemDialog.h"
#include "store/Store.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace lumora;
using namespace lumora::sales;
using lumora::store::Row;
using lumora::test::ScriptedPrompter;
using lumora::test::TestStore;

namespace {

using S = QString;

// The Part ID of the one stock row the fixture creates; stockedPart sells this part.
const QString kPart = S("P000001");

/// The part search as the editor sees it: hands out the picks it is given, in order; an empty
/// pick is Cancel.
class FakePicker final : public PartPicker {
public:
    // calls counts every request, including those answered with Cancel, so a test can tell that a
    // cancelled search happened.
    std::optional<PickedPart> pickPartToSell() override
    {
        ++calls;
        if (picks.isEmpty())
            return std::nullopt;
        return picks.takeFirst();
    }
    QList<std::optional<PickedPart>> picks;
    int calls = 0;
};

// A valid pick of kPart as line type s1 at cost 4. qty may be negative, as with the credit line in
// the add test.
PickedPart stockedPart(double qty)
{
    PickedPart p;
    p.valid = true;
    p.partId = kPart;
    p.partNo = S("ABC1");
    p.lineType = S("s1");
    p.quantity = qty;
    p.cost = Money::fromDouble(4);
    p.description = S("OIL FILTER");
    p.supplier = S("NONE");
    p.vatCode = S("v1");
    return p;
}

// A valid labour pick (type s2, one unit) with no cost or supplier set.
PickedPart labour(const QString &description)
{
    PickedPart p;
    p.valid = true;
    p.partId = S("LAB");
    p.partNo = S("LAB");
    p.lineType = S("s2");
    p.quantity = 1;
    p.description = description;
    p.vatCode = S("v1");
    return p;
}

// Members are built in declaration order, so the store, clock, waiter and prompter exist before
// services is built from them.
struct Fixture {
    TestStore ts{TestStore::Backend::SQLite};
    std::unique_ptr<store::Store> s = ts.openWithSchema();
    platform::FixedClock clock{QDateTime(QDate(2026, 3, 4), QTime(9, 30))};
    platform::ClockWaiter waiter{clock};
    platform::MemoryRegistry registry;
    ScriptedPrompter prompter;
    QStringList log;
    desktop::InvoiceEditorServices services{*s, prompter, clock, waiter};
    FakePicker picker;

    // Seeds one stock row for kPart: 10 in hand, none allocated, bin B12, cost 4 and retail 9. The
    // stock checks below count from these figures.
    Fixture()
    {
        InitializeStore(*s);
        services.registry = &registry;
        // Only the entry text is kept; the flag is dropped.
        services.log = [this](const QString &e, bool) { log << e; };
        services.partPicker = &picker;
        services.computerName = S("bench1");
        s->insert(S("Stock"), Row{{S("Part ID"), kPart}, {S("Stock #"), S("ABC1")}, {S("Supplier #"), S("NONE")},
                                  {S("Description"), S("OIL FILTER")}, {S("Type #"), S("s1")},
                                  {S("Stock In Hand"), 10.0}, {S("Allocated"), 0.0}, {S("Minimum Stock"), 0},
                                  {S("Buy in lots of"), 1}, {S("Vat Code"), S("v1")}, {S("Bin"), S("B12")},
                                  {S("Cost Price"), QVariant::fromValue(Money::fromDouble(4))},
                                  {S("Retail Price"), QVariant::fromValue(Money::fromDouble(9))}});
    }

    EditorServices editorServices() { return services.editorServices(); }

    /// An open document 500 for customer 1 at the location.
    void document(const QString &location = S("A"))
    {
        // Dated 1 March, so an opened document's title date differs from the fixed clock's 4
        // March.
        s->insert(S("Invhead"), Row{{S("Invoice #"), 500}, {S("Customer ID"), 1}, {S("Location"), location},
                                    {S("SaleType"), S("i0")}, {S("Date"), QDate(2026, 3, 1)}});
    }
    // Adds line lineNo to document 500; numbers() reads these numbers back in order.
    void line(double lineNo, const QString &type, const QString &description, double qty = 1)
    {
        s->insert(S("InvLine"), Row{{S("Invoice #"), 500}, {S("Line #"), lineNo}, {S("Type #"), type},
                                    {S("Quantity"), qty}, {S("Description"), description}, {S("Vat Code"), S("v1")}});
    }
    // Dereferences the lookup, relying on the stock row the constructor inserted.
    Row stock() { return *s->findKey(S("Stock"), {kPart}); }
    // Document 500's lines sorted by Line #, so rows()[i] follows line order.
    std::vector<Row> rows() { return s->select(S("InvLine"), {{S("Invoice #"), S("="), 500}}, {{S("Line #")}}); }
    QList<double> numbers()
    {
        QList<double> out;
        for (const Row &r : rows())
            out << r.number(S("Line #"));
        return out;
    }
};

} // namespace

// Offscreen tests of the invoice editor and its dialogs, each on a fresh Fixture with its own
// SQLite store.
class TestInvoiceEditorWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shouldShowANewEstimateInOrange()
    {
        Fixture f;
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openNew(S("E")));
        desktop::InvoiceEditorWindow w(f.services, ed);
        w.show();
        // The title date is the fixed clock's day, since the new estimate is created now.
        QCOMPARE(w.windowTitle(), S("Estimate created on 04/03/2026"));
        QCOMPARE(w.headerPanel()->palette().color(QPalette::Window), ColourFromWindows(kEstimatePanelColour));
        QCOMPARE(w.issueButton()->text(), S("&Print"));
        QVERIFY(!w.state().stockAdjust);
        // 400000 ms of inactivity before the watcher acts.
        QCOMPARE(w.idleWatcher()->timer().interval(), 400000);

        // Escape closes (result OK) and asks about the empty estimate
        f.prompter.expectConfirm(S("Delete this empty Estimate ?"), false);
        QTest::keyClick(&w, Qt::Key_Escape);
        QCOMPARE(w.result(), EditorResult::Closed);
        QVERIFY(f.prompter.verifyDone());
        QCOMPARE(f.s->first(S("Invhead"))->text(S("Reference")), S("#EMPTY#"));
    }

    void shouldActOnTheGridKeys()
    {
        Fixture f;
        f.s->insert(S("Invhead"), Row{{S("Invoice #"), 500}, {S("Customer ID"), 1}, {S("Location"), S("A")},
                                      {S("SaleType"), S("i0")}, {S("Date"), QDate(2026, 3, 1)}});
        // The single line makes the document non-empty, which the Left-arrow close below relies
        // on.
        f.s->insert(S("InvLine"), Row{{S("Invoice #"), 500}, {S("Line #"), 1.0}, {S("Type #"), S("s2")}, {S("Quantity"), 1.0}});
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openExisting(500).isDone());
        desktop::InvoiceEditorWindow w(f.services, ed);
        w.show();
        // The window must be active for QApplication::focusWidget to report the jumps.
        QApplication::setActiveWindow(&w);
        // The title date comes from the document's Date (01/03/2026), not from the clock.
        QCOMPARE(w.windowTitle(), S("Invoice created on 01/03/2026"));
        QCOMPARE(w.headerPanel()->palette().color(QPalette::Window), ColourFromWindows(kInvoicePanelColour));
        QCOMPARE(w.grid()->model()->rowCount(), 1);

        // Focus goes back to the grid before each key, since R and M move it away to the header
        // fields.
        w.grid()->setFocus();
        QTest::keyClick(w.grid(), Qt::Key_R);
        QCOMPARE(QApplication::focusWidget(), w.referenceEdit());
        w.grid()->setFocus();
        QTest::keyClick(w.grid(), Qt::Key_M);
        QCOMPARE(QApplication::focusWidget(), w.mileageEdit());
        w.grid()->setFocus();
        QTest::keyClick(w.grid(), Qt::Key_Insert);
        QVERIFY(w.insertMode());

        // Left arrow closes with cancel; the document with a line is kept without a question
        w.grid()->setFocus();
        QTest::keyClick(w.grid(), Qt::Key_Left);
        QCOMPARE(w.result(), EditorResult::Cancel);
        // Closing logs the document number followed by CLOSED through services.log.
        QCOMPARE(f.log.last(), S("500 CLOSED"));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldKeepAnEmptyDocumentOnInactivity()
    {
        Fixture f;
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openNew(S("A")));
        desktop::InvoiceEditorWindow w(f.services, ed);
        w.show();
        // Inactivity asks nothing: the empty document is closed and marked #EMPTY# without a
        // prompt.
        w.closeByInactivity();
        QCOMPARE(w.result(), EditorResult::Closed);
        QCOMPARE(f.s->first(S("Invhead"))->text(S("Reference")), S("#EMPTY#"));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldShowTheDeletedViewReadOnly()
    {
        Fixture f;
        f.s->insert(S("Invhead"), Row{{S("Invoice #"), 500}, {S("Customer ID"), 1}, {S("Location"), S("Z")}});
        InvoiceEditing ed(f.editorServices());
        // The deleted view is set before openExisting, and the window then shows the document with
        // its header and issue button disabled.
        ed.setDeletedView(true);
        QVERIFY(ed.openExisting(500).isDone());
        desktop::InvoiceEditorWindow w(f.services, ed);
        w.show();
        QVERIFY(!w.headerPanel()->isEnabled());
        QVERIFY(!w.issueButton()->isEnabled());
        w.done(EditorResult::Closed);
        // Closing the deleted view leaves the header row in place.
        QCOMPARE(f.s->count(S("Invhead")), 1);
    }

    void shouldSaveATextItemOnEscapeWithoutTheChecks()
    {
        Fixture f;
        f.s->insert(S("Invhead"), Row{{S("Invoice #"), 500}, {S("Customer ID"), 1}, {S("Location"), S("A")}, {S("SaleType"), S("i0")}});
        // A placeholder for item 3 exists before the dialog opens on it.
        AppendTextPlaceholder(*f.s, TextItemOwner::invoice(500), 3);
        desktop::TextItemDialog d(*f.s, f.prompter, TextItemOwner::invoice(500), 3);
        d.show();
        QCOMPARE(d.windowTitle(), S("Edit Invoice Item"));
        d.textEdit()->setFocus();
        QTest::keyClicks(d.textEdit(), S("brake check"));
        // Escape saves the typed text as BRAKE CHECK into the placeholder's single row, with no
        // prompt scripted.
        QTest::keyClick(&d, Qt::Key_Escape);
        const auto rows = f.s->select(S("InvLine"), {{S("Invoice #"), S("="), 500}});
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0].text(S("Description")), S("BRAKE CHECK"));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldStampAndSaveANote()
    {
        Fixture f;
        desktop::NotesDialog d(*f.s, f.prompter, f.clock, NotesMode::Customer, 1);
        d.show();
        QApplication::setActiveWindow(&d);
        QCOMPARE(d.windowTitle(), S("Customer's Notes"));
        // F5 stamps the fixed clock's date, a space, a colon and a line break.
        QTest::keyClick(&d, Qt::Key_F5);
        QCOMPARE(d.textEdit()->toPlainText(), S("04/03/2026 :\n"));
        // PageDown accepts the dialog and writes the text to customer 1's Notes.
        QTest::keyClick(&d, Qt::Key_PageDown);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(f.s->findKey(S("Customer"), {1})->text(S("Notes")), S("04/03/2026 :\n"));
    }

    void shouldCalculateCashSales()
    {
        Fixture f;
        // One history invoice of 10 goods and 2 VAT, dated 2 March, gives the $12.00 total.
        f.s->insert(S("Histhead"), Row{{S("Invoice #"), 1}, {S("Invoice Date"), QDate(2026, 3, 2)}, {S("Payment Code"), S("p1")},
                                       {S("Invoice Goods Total"), QVariant::fromValue(Money::fromString(S("10")))},
                                       {S("Invoice Vat Total"), QVariant::fromValue(Money::fromString(S("2")))}});
        desktop::CashSalesDialog d(*f.s, f.clock, QStringLiteral("$"));
        // calculate is called directly; no button is pressed.
        d.calculate();
        QCOMPARE(d.totalText().trimmed(), S("$12.00"));
        QCOMPARE(d.averageText().trimmed(), S("$28.00"));
        // Choosing range 1 leaves the total blank.
        d.chooseRange(1);
        QVERIFY(d.totalText().isEmpty());
    }

    void shouldAddThePickedPartAndMoveItsStock()
    {
        Fixture f;
        f.document();
        // Colourize turns on the foreground colours that the checks below read.
        f.registry.setValue(S("ThisComputer"), S("Colourize"), true);
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openExisting(500).isDone());
        desktop::InvoiceEditorWindow w(f.services, ed);
        // The tester checks the lines model's signals and indexes as rows are added.
        QAbstractItemModelTester tester(w.linesModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        w.show();
        f.picker.picks << stockedPart(3) << stockedPart(-1);
        // The first pick sells 3: in hand goes 10 - 3 = 7 and allocated goes 0 + 3 = 3.
        QTest::mouseClick(w.button(S("&Add")), Qt::LeftButton);
        QCOMPARE(f.stock().number(S("Stock In Hand")), 7.0);
        QCOMPARE(f.stock().number(S("Allocated")), 3.0);
        QCOMPARE(w.linesModel()->rowCount(), 1);
        const QModelIndex first = w.linesModel()->index(0, desktop::InvoiceLinesModel::Description);
        QCOMPARE(first.data().toString(), S("OIL FILTER"));
        // A stocked line's description is drawn in navy.
        QCOMPARE(first.data(Qt::ForegroundRole).value<QColor>(), desktop::InvoiceLinesModel::navy());
        QCOMPARE(w.findChild<QLabel *>(S("Bin"))->text(), S("B12"));

        // Enter in the grid adds too; a credit line is drawn in red
        w.grid()->setFocus();
        // Return takes the second pick, a credit of 1, so allocated drops to 3 - 1 = 2.
        QTest::keyClick(w.grid(), Qt::Key_Return);
        QCOMPARE(f.picker.calls, 2);
        QCOMPARE(f.stock().number(S("Allocated")), 2.0);
        // The credit line (quantity -1) is drawn in red.
        QCOMPARE(w.linesModel()->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), desktop::InvoiceLinesModel::red());

        // a cancelled search adds nothing
        QTest::mouseClick(w.button(S("&Add")), Qt::LeftButton);
        QCOMPARE(w.linesModel()->rowCount(), 2);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldPutTheLineBackWithItsTypedPriceWhenTheEditIsCancelled()
    {
        Fixture f;
        f.document();
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openExisting(500).isDone());
        desktop::InvoiceEditorWindow w(f.services, ed);
        w.show();
        f.picker.picks << stockedPart(2);
        QTest::mouseClick(w.button(S("&Add")), Qt::LeftButton);
        // The price is changed in the store behind the window's back; refreshAll makes the window
        // read it.
        f.s->update(S("InvLine"), Row{{S("Unit Price"), QVariant::fromValue(Money::fromDouble(6.5))}},
                    {{S("Invoice #"), S("="), 500}});
        w.refreshAll();

        // Right arrow edits; the search is cancelled
        w.grid()->setFocus();
        // Right arrow asks the picker again (call 2); with no picks left, the search is cancelled.
        QTest::keyClick(w.grid(), Qt::Key_Right);
        QCOMPARE(f.picker.calls, 2);
        const auto rows = f.rows();
        QCOMPARE(rows.size(), std::size_t(1));
        // The line is put back unchanged: the typed 6.50 stays, and the stock is still 10 - 2 = 8
        // in hand with 2 allocated.
        QCOMPARE(rows[0].value(S("Unit Price")).value<Money>(), Money::fromDouble(6.5));
        QCOMPARE(f.stock().number(S("Stock In Hand")), 8.0);
        QCOMPARE(f.stock().number(S("Allocated")), 2.0);
        QCOMPARE(w.linesModel()->index(0, desktop::InvoiceLinesModel::Price2).data().toString(), S("6.50"));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldInsertBeforeTheCurrentLineInInsertMode()
    {
        Fixture f;
        f.document();
        for (int i = 1; i <= 5; ++i)
            f.line(i, S("s0"), S("L%1").arg(i));
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openExisting(500).isDone());
        desktop::InvoiceEditorWindow w(f.services, ed);
        w.show();
        w.selectLine(3);
        w.grid()->setFocus();
        QTest::keyClick(w.grid(), Qt::Key_Insert);
        QVERIFY(w.insertMode());
        f.picker.picks << labour(S("FIT"));
        QTest::mouseClick(w.button(S("&Add")), Qt::LeftButton);
        // FIT takes number 3 and L3 to L5 move down to 4 to 6, giving 1 to 6 in order.
        QCOMPARE(f.numbers(), (QList<double>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(f.rows()[2].text(S("Description")), S("FIT"));
        QCOMPARE(f.rows()[3].text(S("Description")), S("L3"));
        QVERIFY(!w.insertMode()); // one addition ends it
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldBookANewLabourLineToTheChosenStaff()
    {
        Fixture f;
        f.document();
        // With Labour on in System, a labour line asks for the staff.
        f.s->update(S("System"), Row{{S("Labour"), true}}, {});
        f.s->insert(S("Staff"), Row{{S("Staff #"), 4}, {S("Name"), S("ANN")}, {S("Left"), false}});
        f.s->insert(S("Staff"), Row{{S("Staff #"), 5}, {S("Name"), S("BOB")}, {S("Left"), true}});
        f.line(1, S("s0"), S("WIPERS"));
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openExisting(500).isDone());
        desktop::InvoiceEditorWindow w(f.services, ed);
        w.show();
        QApplication::setActiveWindow(&w);
        QCOMPARE(w.staffBox()->count(), 2); // nobody, and the one who has not left
        f.picker.picks << labour(S("FIT"));
        QTest::mouseClick(w.button(S("&Add")), Qt::LeftButton);
        // After the labour add, focus waits on the staff box and the grid stays disabled until a
        // choice is made.
        QCOMPARE(QApplication::focusWidget(), w.staffBox());
        QVERIFY(!w.grid()->isEnabled());
        w.staffBox()->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a user's
        // choice would emit it.
        Q_EMIT w.staffBox()->activated(1);
        // The new labour line is the second row, after WIPERS, and gets ANN's staff number 4.
        QCOMPARE(f.rows()[1].integer(S("Staff #")), 4);
        QVERIFY(w.grid()->isEnabled());
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldStartANewDocumentWithThePickedPart()
    {
        Fixture f;
        f.document();
        // The editor runs the window modally, so the window is reached from a zero-delay timer
        // that fires inside that modal loop.
        desktop::DesktopInvoiceEditor editor(f.services, nullptr);
        QTimer::singleShot(0, [] {
            if (auto *w = qobject_cast<desktop::InvoiceEditorWindow *>(QApplication::activeModalWidget())) {
                QCOMPARE(w->linesModel()->rowCount(), 1);
                // Closing ends the modal loop, so editNewWithPart returns.
                w->done(EditorResult::Closed);
            }
        });
        // Starting with a pick of 4 allocates 4 of the 10 in hand.
        const EditorOutcome out = editor.editNewWithPart(500, stockedPart(4));
        QCOMPARE(out.result, EditorResult::Closed);
        QCOMPARE(f.rows().size(), std::size_t(1));
        QCOMPARE(f.stock().number(S("Allocated")), 4.0);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldHandTheDocumentToTheQuickPrint()
    {
        Fixture f;
        f.document(S("W"));
        f.line(1, S("s2"), S("SERVICE"));
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openExisting(500).isDone());
        desktop::InvoiceEditorWindow w(f.services, ed);
        QList<QPair<int, QString>> printed;
        // The callback records each quick print in place of printing.
        w.setQuickPrint([&](int invoiceNo, const QString &location) { printed << qMakePair(invoiceNo, location); });
        w.show();
        // The job sheet button passes the document number and its location, W.
        QTest::mouseClick(w.button(S("Pick &List - Job Sheet")), Qt::LeftButton);
        QCOMPARE(printed, (QList<QPair<int, QString>>{{500, S("W")}}));
        // the windows still to come say so
        f.prompter.expectInform(FeatureInDevelopmentMessage());
        QTest::mouseClick(w.button(S("&Jobs")), Qt::LeftButton);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldCloseAnEstimateForPrintOnIssue()
    {
        Fixture f;
        f.document(S("E"));
        f.line(1, S("s2"), S("SERVICE"));
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openExisting(500).isDone());
        desktop::InvoiceEditorWindow w(f.services, ed);
        w.show();
        QCOMPARE(w.issueButton()->text(), S("&Print"));
        // For an estimate, the issue button closes with PrintEstimate rather than opening the
        // payment page.
        QTest::mouseClick(w.issueButton(), Qt::LeftButton);
        QCOMPARE(w.result(), EditorResult::PrintEstimate);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldAskForAMethodOfPaymentOnThePaymentPage()
    {
        Fixture f;
        f.document();
        f.line(1, S("s2"), S("SERVICE"));
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openExisting(500).isDone());
        desktop::InvoiceEditorWindow w(f.services, ed);
        w.show();
        // a cash sale with no default method: the page opens with nothing chosen
        QTest::mouseClick(w.issueButton(), Qt::LeftButton);
        QVERIFY(w.paymentPage()->isVisible());
        QVERIFY(!w.linesPage()->isVisible());
        QVERIFY(!w.headerPanel()->isEnabled());
        EditorServices es = f.editorServices();
        // One radio button per payment method name.
        QCOMPARE(w.paymentMethods()->buttons().size(), PaymentMethodNames(es).size());
        // A checkedId of -1 means no button is checked.
        QCOMPARE(w.paymentMethods()->checkedId(), -1);
        f.prompter.expectInform(S("Please choose a method of payment"));
        // Printing with no method chosen only informs; the window and its payment page stay up.
        QTest::mouseClick(w.paymentPrintButton(), Qt::LeftButton);
        QVERIFY(f.prompter.verifyDone());
        QVERIFY(w.isVisible());
        QVERIFY(w.paymentPage()->isVisible());

        // Cancel empties the group and gives the lines back
        QTest::mouseClick(w.paymentCancelButton(), Qt::LeftButton);
        // Cancel removes the buttons, and the next issue fills the group again, as the last part
        // shows.
        QVERIFY(w.paymentMethods()->buttons().isEmpty());
        QVERIFY(w.linesPage()->isVisible());
        QVERIFY(w.headerPanel()->isEnabled());

        // a chosen method closes for issue and print, and is remembered for the issue
        QTest::mouseClick(w.issueButton(), Qt::LeftButton);
        // Method 2 is chosen by its button id and comes back as paymentItem.
        w.paymentMethods()->button(2)->click();
        QTest::mouseClick(w.paymentPrintButton(), Qt::LeftButton);
        QCOMPARE(w.result(), EditorResult::IssueAndPrint);
        QCOMPARE(w.paymentItem(), std::optional<int>(2));
        QVERIFY(f.prompter.verifyDone());
    }
};

QTEST_MAIN(TestInvoiceEditorWindow)
#include "tst_invoiceeditorwindow.moc"
