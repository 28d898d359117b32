// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice editor window (offscreen): the estimate's look, Escape, the arrow keys, the jumps
// to "Ref" and "Miles", the inactivity close and the deleted-documents view.
#include "ScriptedPrompter.h"
#include "TestStore.h"

#include "app/ReferenceData.h"
#include "app/Settings.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "sales/IdleWatcher.h"
#include "sales/CashSalesDialog.h"
#include "sales/InvoiceEditorWindow.h"
#include "sales/NotesDialog.h"
#include "sales/TextItemDialog.h"
#include "store/Store.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace lumora;
using namespace lumora::sales;
using lumora::store::Row;
using lumora::test::ScriptedPrompter;
using lumora::test::TestStore;

namespace {

using S = QString;

struct Fixture {
    TestStore ts{TestStore::Backend::SQLite};
    std::unique_ptr<store::Store> s = ts.openWithSchema();
    platform::FixedClock clock{QDateTime(QDate(2026, 3, 4), QTime(9, 30))};
    platform::ClockWaiter waiter{clock};
    platform::MemoryRegistry registry;
    ScriptedPrompter prompter;
    QStringList log;
    desktop::InvoiceEditorServices services{*s, prompter, clock, waiter};

    Fixture()
    {
        InitializeStore(*s);
        services.registry = &registry;
        services.log = [this](const QString &e) { log << e; };
    }

    EditorServices editorServices() { return services.editorServices(); }
};

} // namespace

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
        QCOMPARE(w.windowTitle(), S("Estimate created on 04/03/2026"));
        QCOMPARE(w.headerPanel()->palette().color(QPalette::Window), ColourFromWindows(kEstimatePanelColour));
        QCOMPARE(w.issueButton()->text(), S("Print"));
        QVERIFY(!w.state().stockAdjust);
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
        f.s->insert(S("InvLine"), Row{{S("Invoice #"), 500}, {S("Line #"), 1.0}, {S("Type #"), S("s2")}, {S("Quantity"), 1.0}});
        InvoiceEditing ed(f.editorServices());
        QVERIFY(ed.openExisting(500).isDone());
        desktop::InvoiceEditorWindow w(f.services, ed);
        w.show();
        QApplication::setActiveWindow(&w);
        QCOMPARE(w.windowTitle(), S("Invoice created on 01/03/2026"));
        QCOMPARE(w.headerPanel()->palette().color(QPalette::Window), ColourFromWindows(kInvoicePanelColour));
        QCOMPARE(w.grid()->rowCount(), 1);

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
        ed.setDeletedView(true);
        QVERIFY(ed.openExisting(500).isDone());
        desktop::InvoiceEditorWindow w(f.services, ed);
        w.show();
        QVERIFY(!w.headerPanel()->isEnabled());
        QVERIFY(!w.issueButton()->isEnabled());
        w.done(EditorResult::Closed);
        QCOMPARE(f.s->count(S("Invhead")), 1);
    }

    void shouldSaveATextItemOnEscapeWithoutTheChecks()
    {
        Fixture f;
        f.s->insert(S("Invhead"), Row{{S("Invoice #"), 500}, {S("Customer ID"), 1}, {S("Location"), S("A")}, {S("SaleType"), S("i0")}});
        AppendTextPlaceholder(*f.s, TextItemOwner::invoice(500), 3);
        desktop::TextItemDialog d(*f.s, f.prompter, TextItemOwner::invoice(500), 3);
        d.show();
        QCOMPARE(d.windowTitle(), S("Edit Invoice Item"));
        d.textEdit()->setFocus();
        QTest::keyClicks(d.textEdit(), S("brake check"));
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
        QTest::keyClick(&d, Qt::Key_F5);
        QCOMPARE(d.textEdit()->toPlainText(), S("04/03/2026 :\n"));
        QTest::keyClick(&d, Qt::Key_PageDown);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(f.s->findKey(S("Customer"), {1})->text(S("Notes")), S("04/03/2026 :\n"));
    }

    void shouldCalculateCashSales()
    {
        Fixture f;
        f.s->insert(S("Histhead"), Row{{S("Invoice #"), 1}, {S("Invoice Date"), QDate(2026, 3, 2)}, {S("Payment Code"), S("p1")},
                                       {S("Invoice Goods Total"), QVariant::fromValue(Money::fromString(S("10")))},
                                       {S("Invoice Vat Total"), QVariant::fromValue(Money::fromString(S("2")))}});
        desktop::CashSalesDialog d(*f.s, f.clock, QLatin1Char('$'));
        d.calculate();
        QCOMPARE(d.totalText().trimmed(), S("$12.00"));
        QCOMPARE(d.averageText().trimmed(), S("$28.00"));
        d.chooseRange(1);
        QVERIFY(d.totalText().isEmpty());
    }
};

QTEST_MAIN(TestInvoiceEditorWindow)
#include "tst_invoiceeditorwindow.moc"
