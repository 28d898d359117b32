// SPDX-License-Identifier: GPL-3.0-or-later
// The open-invoice list window and the VAT, terms, discount and profit control windows.
#include "ScriptedPrompter.h"
#include "TestStore.h"

#include "app/ReferenceData.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "sales/OpenInvoiceList.h"
#include "sales/OpenInvoiceListModel.h"
#include "sales/OpenInvoiceListWidget.h"
#include "sales/SalesSettings.h"
#include "sales/SalesSettingsDialogs.h"
#include "store/Store.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace lumora;
using namespace lumora::desktop;
using lumora::store::Row;
using lumora::test::ScriptedPrompter;
using lumora::test::TestStore;

namespace {

using S = QString;

// Gives each test its own store and services. The store gets its schema and reference data,
// location B named BODYSHOP, customer 150, four invoice heads (1001 to 1004 at locations A, E, Z
// and B) and one line on 1001. Members are constructed in declaration order, so the clock comes
// before the waiter that takes it, and the prompter before the windows that take it.
struct Fixture {
    TestStore ts;
    std::unique_ptr<store::Store> s;
    // A fixed time keeps anything the list derives from the clock the same on every run.
    platform::FixedClock clock{QDateTime(QDate(2026, 3, 4), QTime(9, 30))};
    platform::ClockWaiter waiter{clock};
    platform::MemoryRegistry registry;
    ScriptedPrompter prompter;
    sales::InDevelopmentSalesWindows windows{prompter};
    std::unique_ptr<sales::OpenInvoiceList> list;

    Fixture()
    {
        // The schema and reference data must exist before the inserts below. The VAT dialog test
        // also reads its 20.0 rate from this reference data.
        s = ts.openWithSchema();
        InitializeStore(*s);
        s->insert(S("Location"), Row{{S("Code"), S("B")}, {S("Location"), S("BODYSHOP")}});
        s->insert(S("Customer"), Row{{S("Customer ID"), 150}, {S("Name"), S("ALAN PARK")}});
        // Each pair is an invoice number and the location code written on its head.
        const std::pair<int, const char *> docs[] = {{1001, "A"}, {1002, "E"}, {1003, "Z"}, {1004, "B"}};
        for (const auto &[no, loc] : docs)
            s->insert(S("Invhead"), Row{{S("Invoice #"), no}, {S("Customer ID"), 150}, {S("Location"), S(loc)},
                                        {S("Reference"), S("REF%1").arg(no)}});
        // The only line is 2 × 12.50 = 25.00, which is the value the list's value counter is
        // expected to show.
        s->insert(S("InvLine"), Row{{S("Invoice #"), 1001}, {S("Line #"), 1.0}, {S("Quantity"), 2.0},
                                    {S("Unit Price"), QVariant::fromValue(Money::fromString(S("12.50")))},
                                    {S("Type #"), S("s0")}});
        // The same in-development windows object fills all four window slots, so opening the
        // editor from this list reaches that object's prompt.
        list = std::make_unique<sales::OpenInvoiceList>(sales::OpenInvoiceList::Services{
            *s, registry, prompter, clock, waiter, nullptr, windows, windows, windows, windows});
    }
};

// Looks a widget up by object name and stops the whole run with qFatal if none exists. A renamed
// widget therefore fails loudly instead of handing back a null pointer.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(S(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

} // namespace

class TestOpenInvoiceWidget : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The tester is attached before any rows are set, so it checks each reset as the rows go from
    // two to one and back to two.
    void shouldPassTheModelTesterAndColourEstimates()
    {
        OpenInvoiceListModel model;
        // In QtTest mode, any breach of the model contract shows up as a failure of this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows({{1001, 150, S("ALAN PARK"), S("AB12"), S("A")}, {1002, 1, S("#CASH SALE#"), S(""), S("E")}});
        model.setRows({{1003, 1, S("#CASH SALE#"), S("X"), S("B")}});
        model.setRows({{1001, 150, S("ALAN PARK"), S("AB12"), S("A")}, {1002, 1, S("#CASH SALE#"), S(""), S("E")}});

        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), S("Customer's Name"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), S("Reference"));
        QCOMPARE(model.data(model.index(0, 0)).toString(), S("ALAN PARK"));
        // Row 0 gets no foreground colour. The second row, whose last field is "E", is drawn in
        // orange in its reference column.
        QVERIFY(!model.data(model.index(0, 0), Qt::ForegroundRole).isValid());
        QCOMPARE(model.data(model.index(1, 1), Qt::ForegroundRole).value<QColor>(), QColor(0xFF, 0x80, 0x40));
        QCOMPARE(OpenInvoiceListModel::titleColour(), QColor(0x6D, 0x95, 0xFC)); // 16553325 = 0xFC956D
        // The invoice number is not a display column. It is read through this role, which the
        // refresh test also uses to track the highlight.
        QCOMPARE(model.data(model.index(1, 0), OpenInvoiceListModel::InvoiceNoRole).toInt(), 1002);
    }

    void shouldShowTheListWithItsCountersAndDeletedView()
    {
        Fixture f;
        OpenInvoiceListWidget w(*f.list, f.prompter, f.clock);
        w.show();
        // The counters and the grid are read only after startUp has loaded the list.
        w.startUp();

        // THEN the documents of "A" show (all but deleted), the estimate in orange, with the counters
        QTableView *grid = child<QTableView>(&w, "DBGrid_OpenInv");
        // Three of the four fixture documents are listed.
        QCOMPARE(grid->model()->rowCount(), 3);
        QCOMPARE(grid->model()->index(1, 0).data(Qt::ForegroundRole).value<QColor>(),
                 OpenInvoiceListModel::estimateColour());
        QCOMPARE(child<QLineEdit>(&w, "EdNum")->text(), S("3"));
        // The value 25.00 comes from the single line, 2 × 12.50.
        QCOMPARE(child<QLineEdit>(&w, "edvalue")->text(), S("25.00"));
        QCOMPARE(grid->currentIndex().row(), 2); // the last row
        QCOMPARE(child<QPushButton>(&w, "btnAdd")->toolTip(), S("Start a new invoice (f10)"));
        // 30000 ms is a 30-second refresh interval.
        QCOMPARE(w.findChild<QTimer *>(S("TimerValue"))->interval(), 30000);

        // WHEN the DELETED view is chosen, THEN "Delete" and "Last" are disabled until the normal view
        QSignalSpy deletedView(&w, &OpenInvoiceListWidget::deletedViewChanged);
        w.showDeletedInvoices();
        QCOMPARE(grid->model()->rowCount(), 1);
        QVERIFY(!child<QPushButton>(&w, "btnDelete")->isEnabled());
        QVERIFY(!child<QPushButton>(&w, "btnLastInvoice")->isEnabled());
        QVERIFY(child<QPushButton>(&w, "btnNormalView")->isVisible());
        QCOMPARE(deletedView.count(), 1);
        // A real click on the button, not a method call, proves the button itself leads back to
        // the normal view.
        QTest::mouseClick(child<QPushButton>(&w, "btnNormalView"), Qt::LeftButton);
        QCOMPARE(grid->model()->rowCount(), 3);
        QVERIFY(child<QPushButton>(&w, "btnDelete")->isEnabled());
        QVERIFY(child<QPushButton>(&w, "btnLastInvoice")->isEnabled());
        QVERIFY(!child<QPushButton>(&w, "btnNormalView")->isVisible());
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldFollowKeysAndKeepTheHighlightOnRefresh()
    {
        Fixture f;
        OpenInvoiceListWidget w(*f.list, f.prompter, f.clock);
        w.show();
        w.startUp();
        QTableView *grid = w.grid();

        // "Z" typed stays; "b" switches to location B (and the estimates)
        QTest::keyClick(grid, Qt::Key_Z);
        QCOMPARE(grid->model()->rowCount(), 3);
        QTest::keyClick(grid, Qt::Key_B);
        QCOMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(child<QLabel>(&w, "lheading")->text(), S("BODYSHOP"));

        // A document that appears elsewhere does not move the highlight off its document
        grid->setCurrentIndex(grid->model()->index(1, 0)); // 1004
        // A new document at location B adds a row. The check below goes by InvoiceNoRole rather
        // than row position, so the highlight must stay with 1004 wherever that row lands.
        f.s->insert(S("Invhead"), Row{{S("Invoice #"), 999}, {S("Customer ID"), 1}, {S("Location"), S("B")}});
        w.refresh();
        QCOMPARE(grid->model()->rowCount(), 3);
        QCOMPARE(grid->currentIndex().data(OpenInvoiceListModel::InvoiceNoRole).toInt(), 1004);

        // F10 opens the editor through its interface, in the busy state, and the list comes back
        f.prompter.expectInform(sales::FeatureInDevelopmentMessage());
        QSignalSpy busy(&w, &OpenInvoiceListWidget::busyChanged);
        QTest::keyClick(grid, Qt::Key_F10);
        // Two emissions: one entering the busy state and one leaving it once the editor returns.
        QCOMPARE(busy.count(), 2);
        QVERIFY(!w.isBusy());
        QVERIFY(grid->isEnabled());
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldStoreVatRatesTermsAndUpperCaseDiscountCodes()
    {
        Fixture f;
        {
            VatRatesDialog d(*f.s, f.prompter);
            QCOMPARE(d.windowTitle(), S("Vat data"));
            // Row 1 holds the rate stored under key v1, which the save below changes.
            QCOMPARE(d.grid()->item(1, 0)->text(), S("20.0"));
            d.grid()->item(1, 0)->setText(S("17.5"));
            d.save();
        }
        // The dialog is destroyed before this read, so the saved value is what persists in the
        // store.
        QCOMPARE(f.s->findKey(S("VAT"), {S("v1")})->number(S("Vat Rate")), 17.5);

        {
            TermsTextDialog d(*f.s, f.prompter);
            d.invoiceTerms()->setPlainText(S("Payment due in 30 days"));
            d.estimateTerms()->setPlainText(S("Valid for 14 days"));
            d.accept();
        }
        QCOMPARE(sales::LoadTermsText(*f.s).quoteTerms, S("Valid for 14 days"));
        {
            TermsTextDialog d(*f.s, f.prompter);
            d.invoiceTerms()->setPlainText(S("changed"));
            // Rejecting throws away the edit, so the invoice terms accepted earlier remain.
            d.reject();
        }
        QCOMPARE(sales::LoadTermsText(*f.s).invoiceTerms, S("Payment due in 30 days"));

        {
            DiscountCodesDialog d(*f.s, f.prompter);
            d.show();
            // addRow opens a line editor in the new row, which is found as the grid's QLineEdit
            // child.
            d.addRow();
            QLineEdit *editor = d.grid()->findChild<QLineEdit *>();
            QVERIFY(editor);
            QTest::keyClicks(editor, S("ab"));
            QCOMPARE(editor->text(), S("AB"));
            const int row = d.grid()->rowCount() - 1;
            // Moving to the percentage cell closes the code's editor, so the uppercased code is
            // committed before saving.
            d.grid()->setCurrentCell(row, 1); // leaving the code's cell for the percentage
            d.grid()->item(row, 1)->setText(S("12.50"));
            QVERIFY(d.save());
        }
        QCOMPARE(sales::LoadDiscountCodes(*f.s).size(), std::size_t(1));
        QCOMPARE(sales::LoadDiscountCodes(*f.s).front().code, S("AB"));
        // The text "12.50" is stored as the number 12.5.
        QCOMPARE(sales::LoadDiscountCodes(*f.s).front().percent, std::optional<double>(12.5));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldSwitchProfitControlOnlyWithThePassword()
    {
        platform::MemoryRegistry registry;
        QAction action;
        // With nothing in the registry, the action starts in the OFF state.
        ShowProfitControl(&action, registry);
        QCOMPARE(action.text(), S("Profit Control is OFF"));

        // The callable answers the password check. With false, neither the action nor the registry
        // changes.
        ToggleProfitControlAction(&action, registry, [] { return false; });
        QVERIFY(!action.isChecked());
        QVERIFY(!sales::ProfitControl(registry));

        ToggleProfitControlAction(&action, registry, [] { return true; });
        QVERIFY(action.isChecked());
        QCOMPARE(action.text(), S("Profit Control is ON"));
        // The setting is kept under ThisComputer / Profit Control, with false as the default when
        // it is absent.
        QVERIFY(registry.flag(S("ThisComputer"), S("Profit Control"), false));
    }
};

QTEST_MAIN(TestOpenInvoiceWidget)
#include "tst_openinvoicewidget.moc"
