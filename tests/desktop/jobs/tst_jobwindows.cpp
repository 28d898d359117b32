// SPDX-License-Identifier: GPL-3.0-or-later
// The job templates as the clerk uses them, on a small demo store: F7 on the main window, a job
// found by typing its name, Enter adds it to a new estimate, and the editor opens on it with the
// job's lines. Then the templates window by itself: insert mode renumbers, the terms reprice,
// Page Down closes with OK.
#include "DesktopHarness.h"

#include "jobs/JobTemplates.h"
#include "jobs/JobWindows.h"
#include "platform/Clock.h"
#include "sales/InvoiceEditorWindow.h"
#include "sales/InvoiceLinesModel.h"
#include "sales/MainWindow.h"
#include "sales/OpenInvoiceList.h"
#include "ScriptedPrompter.h"
#include "store/Store.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace lumora;
using namespace Qt::StringLiterals;
using lumora::store::Row;
using lumora::test::ClerkScript;
using lumora::test::DesktopProgram;
using lumora::test::ModalWatchdog;

namespace {

// Returns the widget with keyboard focus, which can be null; callers fall back to a window of
// their own so each key click still has a target.
QWidget *focus()
{
    return QApplication::focusWidget();
}

// Wraps a double as a Money value so the Unit Price column of a job line gets a Money value rather
// than a plain double.
QVariant moneyValue(double v)
{
    return QVariant::fromValue(Money::fromDouble(v));
}

} // namespace

// One DesktopProgram serves every test function here. It is started once in initTestCase, so rows
// added by one test (jobs 901, 902, 903 and any new estimate) are still in the store for the tests
// after it. Each test therefore uses its own job number.
class TestJobWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<DesktopProgram> program;

    // Runs the SQL on the program's store and returns the first column of the first row. With no
    // row it returns an invalid QVariant, whose toInt() is 0. The doc > 0 check in the third test
    // relies on that.
    QVariant one(const QString &sql)
    {
        QSqlQuery q = program->store().exec(sql);
        return q.next() ? q.value(0) : QVariant();
    }

private Q_SLOTS:
    void initTestCase()
    {
        program = std::make_unique<DesktopProgram>();
        QString why;
        // On failure start() fills why, so the failure message says why the program did not come
        // up.
        QVERIFY2(program->start(&why), qPrintable(why));
    }

    void cleanupTestCase() { program.reset(); }

    void shouldAddJobFoundByTypingToNewEstimateFromF7()
    {
        store::Store &st = program->store();
        // GIVEN a job of labour and a text line (nothing that could be short of stock)
        st.insert(u"Jobhead"_s, Row{{u"Job #"_s, 901}, {u"Job Description"_s, u"WHEEL ALIGNMENT"_s}, {u"Menu Item"_s, false}});
        // Line numbers are doubles, and 0.0 comes before 1.0. So row 0 of the editor must be the
        // alignment line that firstLine is checked against below.
        st.insert(u"Jobline"_s, Row{{u"Job #"_s, 901}, {u"Line #"_s, 0.0}, {u"Quantity"_s, 1.0}, {u"Stock #"_s, u"LAB"_s},
                                    {u"Description"_s, u"FOUR WHEEL ALIGNMENT"_s}, {u"Unit Price"_s, moneyValue(45)},
                                    {u"Vat Code"_s, u"v1"_s}, {u"Type #"_s, u"s2"_s}});
        // A zero-quantity text line with no price, so adding the job can't meet a stock shortage
        // and no availability advice interrupts the script.
        st.insert(u"Jobline"_s, Row{{u"Job #"_s, 901}, {u"Line #"_s, 1.0}, {u"Quantity"_s, 0.0}, {u"Stock #"_s, u"NOTE"_s},
                                    {u"Description"_s, u"CHECK TYRE WEAR"_s}, {u"Vat Code"_s, u"v0"_s}, {u"Type #"_s, u"s8"_s}});
        // Counted before the clerk acts, so the THEN can demand exactly one more Invhead row,
        // whatever the demo data and earlier tests left.
        const int documentsBefore = one(u"SELECT COUNT(*) FROM \"Invhead\""_s).toInt();

        ModalWatchdog &dog = program->watchdog();
        // Clears failures and state left from any earlier test, so the checks at the end only see
        // this run.
        dog.reset();
        ClerkScript script(dog);
        // Labour tracking on: the list says the employees are set by hand.
        script.incidental(sales::ManualEmployeesText());
        // -1 is a sentinel. If the editor step never runs, the later compare with 2 fails instead
        // of passing on a default.
        int linesShown = -1;
        QString firstLine;
        // Each step waits on its predicate until that window is the active top window, then runs
        // its action. The second step can only become true after the first step's Return has
        // opened the editor.
        script
            .step(u"the templates window opens"_s,
                  [&] { auto *w = ClerkScript::top<desktop::JobTemplatesWindow>(); return w && w->isActiveWindow(); },
                  [&] {
                      auto *w = ClerkScript::top<desktop::JobTemplatesWindow>();
                      QCOMPARE(w->windowTitle(), u"Job templates"_s);
                      // The clerk types in lowercase. The box shows uppercase, and the typed
                      // prefix alone is enough to make WHEEL ALIGNMENT the current job, with its
                      // two lines in the grid.
                      QTest::keyClicks(w->searchBox(), u"wheel al"_s);
                      QCOMPARE(w->searchBox()->text(), u"WHEEL AL"_s);
                      QCOMPARE(w->jobList()->currentItem()->text(), u"WHEEL ALIGNMENT"_s);
                      QCOMPARE(w->linesGrid()->rowCount(), 2);
                      ModalWatchdog::screenshot(w, u"jobs 1 templates"_s);
                      // Return in the search box is the clerk's add: it creates the estimate and
                      // opens the editor on it.
                      QTest::keyClick(w->searchBox(), Qt::Key_Return);
                  })
            .step(u"the editor opens on the new estimate"_s,
                  [&] { auto *e = ClerkScript::top<desktop::InvoiceEditorWindow>(); return e && e->isActiveWindow(); },
                  [&] {
                      auto *e = ClerkScript::top<desktop::InvoiceEditorWindow>();
                      // The values are taken inside the step because the same step closes the
                      // editor with Escape. The THEN checks only run after the script has
                      // finished.
                      linesShown = e->linesModel()->rowCount();
                      // Columns 2 and 3 are joined and only searched with contains(), so the check
                      // holds whichever of the two holds the description.
                      firstLine = e->linesModel()->index(0, 2).data().toString() + u" "_s
                                  + e->linesModel()->index(0, 3).data().toString();
                      ModalWatchdog::screenshot(e, u"jobs 2 editor"_s);
                      QTest::keyClick(focus() ? focus() : e, Qt::Key_Escape);
                  });
        // Started before F7 is pressed, so the watchdog is already driving modals when the
        // templates window opens.
        script.start();
        program->window().activateWindow();
        // F7 is only handled when the main window is active. Without this wait the key could go to
        // a window left over from before.
        QTRY_VERIFY(program->window().isActiveWindow());
        QTest::keyClick(focus() ? focus() : &program->window(), Qt::Key_F7);
        // Waits up to 120 s for the script to end either way. The failure text is then checked, so
        // a stuck step reports its own message rather than a bare timeout.
        QTRY_VERIFY_WITH_TIMEOUT(script.finished() || !script.failure().isEmpty(), 120000);
        QVERIFY2(script.failure().isEmpty(), qPrintable(script.failure()));
        // Every modal must be gone before the store is read, or the estimate could still be open
        // in the editor.
        QTRY_VERIFY_WITH_TIMEOUT(ModalWatchdog::topModal() == nullptr, 20000);
        QVERIFY2(dog.failure().isEmpty(), qPrintable(dog.failure()));

        // THEN one new estimate for the cash customer holding the job's two lines
        QCOMPARE(linesShown, 2);
        QVERIFY2(firstLine.contains(u"FOUR WHEEL ALIGNMENT"_s), qPrintable(firstLine));
        QCOMPARE(one(u"SELECT COUNT(*) FROM \"Invhead\""_s).toInt(), documentsBefore + 1);
        // The new estimate is taken to be the highest document number. Location E is what the
        // other tests here treat as an estimate, and customer 1 is the cash customer.
        const int doc = one(u"SELECT MAX(\"Invoice #\") FROM \"Invhead\""_s).toInt();
        QCOMPARE(one(u"SELECT \"Location\" FROM \"Invhead\" WHERE \"Invoice #\" = %1"_s.arg(doc)).toString(), u"E"_s);
        QCOMPARE(one(u"SELECT \"Customer ID\" FROM \"Invhead\" WHERE \"Invoice #\" = %1"_s.arg(doc)).toInt(), 1);
        QCOMPARE(one(u"SELECT COUNT(*) FROM \"InvLine\" WHERE \"Invoice #\" = %1"_s.arg(doc)).toInt(), 2);
    }

    void shouldInsertRepriceAndCloseWithPageDown()
    {
        store::Store &st = program->store();
        test::ScriptedPrompter prompter;
        // A fixed clock, so anything the job code stamps with the time is the same on every run.
        platform::FixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
        platform::ClockWaiter waiter(clock);
        // The windows are built directly on a JobContext over the shared store, bypassing the main
        // window. The ScriptedPrompter answers any question they ask.
        jobs::JobContext ctx(st, prompter, clock, waiter);
        // The first part whose retail and trade prices differ, so switching terms must change the
        // ex-VAT total. If the demo store had no such part, the next check fails.
        const QString part = one(u"SELECT \"Part ID\" FROM \"Stock\" WHERE \"Retail Price\" <> \"Trade Price\" "
                                 u"ORDER BY \"Part ID\" LIMIT 1"_s).toString();
        QVERIFY(!part.isEmpty());
        st.insert(u"Jobhead"_s, Row{{u"Job #"_s, 902}, {u"Job Description"_s, u"AAA SERVICE"_s}});
        for (int n = 0; n < 3; ++n)
            st.insert(u"Jobline"_s, Row{{u"Job #"_s, 902}, {u"Line #"_s, double(n)}, {u"Quantity"_s, 1.0},
                                        {u"Part Id"_s, part}, {u"Vat Code"_s, u"v1"_s}, {u"Type #"_s, u"s1"_s}});
        desktop::JobWindowServices services(ctx);
        desktop::JobTemplatesWindow w(services);
        w.show();
        w.selectJob(902);
        QCOMPARE(w.linesGrid()->rowCount(), 3);
        // The terms reprice the lines: retail and trade totals differ.
        const QString retail = w.exVatLabel()->text();
        w.termsBox()->setCurrentIndex(1);
        QVERIFY(w.exVatLabel()->text() != retail);
        w.termsBox()->setCurrentIndex(0);
        QCOMPARE(w.exVatLabel()->text(), retail);
        // Insert on the grid toggles insert mode; a text line written before line 1 takes 1.
        w.linesGrid()->setFocus();
        w.linesGrid()->selectRow(1);
        QTest::keyClick(w.linesGrid(), Qt::Key_Insert);
        QVERIFY(w.insertMode());
        // The line is added through a separate JobLibrary on the same context, not through the
        // window, and the test reads the result back from the store. In insert mode the new line
        // takes 1 and the old 1 and 2 move up: 0,1,2 becomes 0,1 (CHECK),2,3.
        jobs::JobLibrary library(ctx);
        jobs::JobLine text;
        text.description = u"CHECK"_s;
        text.type = u"s8"_s;
        library.addLine(902, text, w.currentLine());
        QList<double> numbers;
        for (const jobs::JobLine &l : library.lines(902))
            numbers << l.lineNo;
        QCOMPARE(numbers, (QList<double>{0, 1, 2, 3}));
        QCOMPARE(library.lines(902)[1].description, u"CHECK"_s);
        // Page Down outside the grids closes with OK.
        w.searchBox()->setFocus();
        QTest::keyClick(&w, Qt::Key_PageDown);
        // This window was made without a document, so its document number stays 0 after closing.
        QCOMPARE(w.documentNo(), 0);
        QVERIFY(!w.isVisible());
    }

    void shouldAdviseShortPartsAndCancelFromDocumentWindow()
    {
        store::Store &st = program->store();
        test::ScriptedPrompter prompter;
        platform::FixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
        platform::ClockWaiter waiter(clock);
        jobs::JobContext ctx(st, prompter, clock, waiter);
        // GIVEN an open invoice and a job wanting more of a stocked part than the shelf holds
        const int doc = one(u"SELECT MIN(\"Invoice #\") FROM \"Invhead\" WHERE \"Location\" <> 'E'"_s).toInt();
        const QString part = one(u"SELECT \"Part ID\" FROM \"Stock\" WHERE \"Type #\" = 's1' "
                                 u"ORDER BY \"Part ID\" LIMIT 1"_s).toString();
        QVERIFY(doc > 0 && !part.isEmpty());
        st.insert(u"Jobhead"_s, Row{{u"Job #"_s, 903}, {u"Job Description"_s, u"AAB BIG ORDER"_s}});
        // 9999 is far above any shelf quantity of the demo data, so the job must be short of this
        // part.
        st.insert(u"Jobline"_s, Row{{u"Job #"_s, 903}, {u"Line #"_s, 0.0}, {u"Quantity"_s, 9999.0},
                                    {u"Part Id"_s, part}, {u"Vat Code"_s, u"v1"_s}, {u"Type #"_s, u"s1"_s}});
        // Line count and stock in hand are recorded first, so the THEN proves Cancel wrote nothing
        // to the invoice or the stock.
        const int linesBefore = one(u"SELECT COUNT(*) FROM \"InvLine\" WHERE \"Invoice #\" = %1"_s.arg(doc)).toInt();
        const double inHandBefore = one(u"SELECT \"Stock In Hand\" FROM \"Stock\" WHERE \"Part ID\" = '%1'"_s.arg(part)).toDouble();
        desktop::JobWindowServices services(ctx);
        desktop::JobTemplatesWindow w(services, doc, true);
        w.show();
        w.selectJob(903);
        // WHEN the advice comes up it lists the part, and Cancel is pressed
        int listed = -1;
        // A zero-delay timer runs the lambda only once the event loop turns, which happens inside
        // the modal loop that addJobToDocument enters. QTRY_VERIFY waits there until the advice
        // dialog is up.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            auto *advice = qobject_cast<desktop::AvailabilityAdviceDialog *>(QApplication::activeModalWidget());
            QVERIFY(advice);
            QCOMPARE(advice->windowTitle(), u"Availability advice"_s);
            listed = advice->list()->count();
            ModalWatchdog::screenshot(advice, u"jobs 3 availability advice"_s);
            // reject() is the dialog's Cancel, which returns control to addJobToDocument below.
            advice->reject();
        });
        // Blocks in the advice dialog's loop until the lambda above rejects it.
        w.addJobToDocument();
        // THEN nothing was added and the window stays open on the job
        QCOMPARE(listed, 1);
        QCOMPARE(w.documentNo(), 0);
        QVERIFY(w.isVisible());
        QCOMPARE(one(u"SELECT COUNT(*) FROM \"InvLine\" WHERE \"Invoice #\" = %1"_s.arg(doc)).toInt(), linesBefore);
        QCOMPARE(one(u"SELECT \"Stock In Hand\" FROM \"Stock\" WHERE \"Part ID\" = '%1'"_s.arg(part)).toDouble(), inHandBefore);
    }
};

QTEST_MAIN(TestJobWindows)
#include "tst_jobwindows.moc"
