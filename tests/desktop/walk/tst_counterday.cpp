// SPDX-License-Identifier: GPL-3.0-or-later
// A day at the counter by keyboard alone, on a small demo store: F10, a customer chosen by
// typing, a part sold by number (Enter readies the quantity, the next Enter sells), a
// description search left with Escape, an unknown number answered No twice (nothing sold),
// issued and paid by cash, printed to PDF; then F2 and a customer with unbatched history whose
// name box is entered and left without a trap.
#include "DesktopHarness.h"

#include "customers/CustomerRecord.h"
#include "customers/CustomerRecordDialog.h"
#include "customers/CustomerSearchWindow.h"
#include "purchasing/OrderManagerWindow.h"
#include "sales/InvoiceEditorWindow.h"
#include "sales/InvoiceLinesModel.h"
#include "sales/MainWindow.h"
#include "stock/PartSearchWindow.h"
#include "store/Store.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace lumora;
using namespace Qt::StringLiterals;
using lumora::test::ClerkScript;
using lumora::test::DesktopProgram;
using lumora::test::ModalWatchdog;

namespace {

QWidget *focus()
{
    return QApplication::focusWidget();
}

// Keys go where a clerk's keys go: the focus, or the active window while nothing has it.
QWidget *keyTarget()
{
    // Tried in this order: the focused widget, then a modal that is up while nothing in it has
    // focus, then the active window. Null only when none of the three exists, and callers then
    // warn instead of sending.
    if (QWidget *w = focus())
        return w;
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

// When no widget takes the keys, nothing is typed and the run goes on; the step that waits for the
// result then never becomes ready and fails on the script's step timeout instead of crashing.
void type(const QString &text)
{
    if (QWidget *w = keyTarget())
        QTest::keyClicks(w, text);
    else
        qWarning("nothing takes the keys \"%s\"", qPrintable(text));
}

// Sends one key with its modifiers, e.g. key(Qt::Key_I, Qt::AltModifier) presses Alt+I, to the
// same target that type() would use.
void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    if (QWidget *w = keyTarget())
        QTest::keyClick(w, k, m);
    else
        qWarning("nothing takes the key %d", int(k));
}

// True when the focus is on w itself or on any widget inside it, so a child holding the focus
// counts as focus in w. A null w, or no focus anywhere, gives false.
template<class T>
bool focusIn(T *w)
{
    return w && focus() && (focus() == w || w->isAncestorOf(focus()));
}

} // namespace

// Three keyboard walks over one program and one demo store, started once in initTestCase. What one
// test writes stays in the store for the next: issued invoices, lowered stock, the raised minimum.
class TestCounterDay : public QObject {
    Q_OBJECT

    std::unique_ptr<DesktopProgram> program;

    /// The first value of a query on the demo store.
    QVariant one(const QString &sql)
    {
        // Runs the SQL on the demo store and returns the first column of the first row. With no
        // rows it returns an invalid QVariant, which gives an empty string or 0, so callers check
        // isEmpty before going on.
        QSqlQuery q = program->store().exec(sql);
        return q.next() ? q.value(0) : QVariant();
    }

private Q_SLOTS:
    // Starts the program once for every test in this class; when it does not start, the reason
    // filled into why becomes the failure message.
    void initTestCase()
    {
        program = std::make_unique<DesktopProgram>();
        QString why;
        QVERIFY2(program->start(&why), qPrintable(why));
    }

    void cleanupTestCase() { program.reset(); }

    // Scripted sale: F10 opens the editor; each later keystroke comes from the script's timer,
    // which also runs inside the modal windows' event loops.
    void shouldSellAndIssueByKeyboardAlone()
    {
        // Customer: ID 100 or above with no open document in Invhead, the first by name. The part:
        // type 's1' with at least 5 in hand, so selling 2 cannot run it out.
        store::Store &st = program->store();
        // GIVEN a customer without open documents and a stocked part with plenty in hand
        const QString customer = one(u"SELECT \"Name\" FROM \"Customer\" c WHERE \"Customer ID\" >= 100 AND NOT EXISTS "
                                     u"(SELECT 1 FROM \"Invhead\" i WHERE i.\"Customer ID\" = c.\"Customer ID\") "
                                     u"ORDER BY \"Name\" LIMIT 1"_s).toString();
        const QString part = one(u"SELECT \"Stock #\" FROM \"Stock\" WHERE \"Type #\" = 's1' AND \"Stock In Hand\" >= 5 "
                                 u"ORDER BY \"Stock #\" LIMIT 1"_s).toString();
        // The description is used later for a description search on its first 5 characters, which
        // must bring up results without selling.
        const QString description = one(u"SELECT \"Description\" FROM \"Stock\" WHERE \"Stock #\" = '%1'"_s.arg(part)).toString();
        // Without a customer and a part from the demo store, no step can proceed, so the test
        // stops here.
        QVERIFY(!customer.isEmpty() && !part.isEmpty());
        // Baselines for the final checks: stock in hand must fall by exactly 2, and the history
        // header count must rise by exactly 1.
        const double inHandBefore = one(u"SELECT \"Stock In Hand\" FROM \"Stock\" WHERE \"Stock #\" = '%1'"_s.arg(part)).toDouble();
        const int historyBefore = one(u"SELECT COUNT(*) FROM \"Histhead\""_s).toInt();
        // A part number the demo store is taken not to hold; the two questions are recognised by
        // their text beginning with it.
        const QString unknown = u"ZZQ99X"_s;

        // reset clears the list of seen modals and restarts their clock, so the checks at the end
        // see only what this test opened.
        ModalWatchdog &dog = program->watchdog();
        dog.reset();
        ClerkScript script(dog);
        // QPointer becomes null when the window it points to is deleted, so later ready checks can
        // test editor before using it.
        QPointer<desktop::InvoiceEditorWindow> editor;
        QPointer<desktop::PartSearchWindow> search;
        // Each returns null while something of another class is on top, e.g. a message box over
        // the part search, which keeps ready checks false until the wanted window is back on top.
        auto editorTop = [&] { return ClerkScript::top<desktop::InvoiceEditorWindow>(); };
        auto searchTop = [&] { return ClerkScript::top<desktop::PartSearchWindow>(); };
        // Stays -1 until the sale step records the line count; every later step compares against
        // it to prove nothing else was sold.
        int linesAfterSale = -1;
        // Holds the first question box, so the next step waits for a different box rather than
        // matching the first one again before it closes.
        QPointer<QMessageBox> firstQuestion;
        // Steps run strictly in order: each ready check is polled until it holds, and then its act
        // runs once. A QVERIFY or QCOMPARE inside an act returns only from that lambda; the
        // failure is recorded, but the script moves on.
        script.incidental(u"lumora::desktop::NotesDialog"_s)
            .step(u"the editor opens"_s, [&] { return (editor = editorTop()) != nullptr && editor->isActiveWindow(); },
                  [&] {
                      ModalWatchdog::screenshot(editor, u"counter 1 new invoice"_s);
                      auto *box = editor->findChild<QComboBox *>(u"Customer"_s);
                      box->setFocus(Qt::ShortcutFocusReason);
                  })
            .step(u"the customer box has the focus"_s, [&] { return focusIn(editor->findChild<QComboBox *>(u"Customer"_s)); },
                  [&] {
                      // Only the first 8 characters are typed, so the box must complete the rest.
                      // Tab leaves the box, and the next step requires currentText to equal the
                      // whole name and the focus to be out of the box.
                      type(customer.left(8));
                      key(Qt::Key_Tab);
                  })
            .step(u"the customer is chosen and the box left"_s,
                  [&] { return editorTop() && editor->findChild<QComboBox *>(u"Customer"_s)->currentText() == customer
                               && !focusIn(editor->findChild<QComboBox *>(u"Customer"_s)); },
                  [&] {
                      // Return on the lines grid acts as Add and opens the part search over the
                      // editor.
                      editor->grid()->setFocus(Qt::TabFocusReason);
                      key(Qt::Key_Return); // Add
                  })
            .step(u"the part search opens"_s, [&] { return (search = searchTop()) != nullptr && search->isActiveWindow(); },
                  [&] {
                      search->partNumberField()->setFocus(Qt::ShortcutFocusReason);
                      // The part search must open with an empty number, so no number is left over
                      // from an earlier search.
                      QVERIFY2(search->partNumberField()->text().isEmpty(), "the search opens with an empty number");
                      type(part);
                      key(Qt::Key_Return);
                  })
            .step(u"Enter on a stocked number readies the quantity and sells nothing"_s,
                  [&] { return searchTop() == search && focus() == search->quantityField(); },
                  [&] {
                      // The quantity field shows its default of 1. Typing 2 works only because
                      // that 1 is selected; otherwise the field would read 12.
                      QCOMPARE(search->quantityField()->text(), u"1"_s);
                      ModalWatchdog::screenshot(search, u"counter 2 part search quantity"_s);
                      type(u"2"_s); // replaces the selected "1"
                      key(Qt::Key_Return);
                  })
            .step(u"the second Enter sells: the line is on the invoice"_s,
                  [&] { return editor && editorTop() == editor && editor->isActiveWindow() && editor->linesModel()->rowCount() > 0; },
                  [&] {
                      // Lines on the invoice right after the sale of 2; the description search and
                      // the unknown number must both leave this count unchanged.
                      linesAfterSale = editor->linesModel()->rowCount();
                      editor->grid()->setFocus(Qt::TabFocusReason);
                      // Return on the grid again: a second Add, which must reopen the search.
                      key(Qt::Key_Return);
                  })
            .step(u"the part search opens again, empty"_s, [&] { return (search = searchTop()) != nullptr && search->isActiveWindow(); },
                  [&] {
                      // The search opens empty again after the sale. Five letters of the
                      // description and Return must move the focus to the result grid, not sell.
                      QVERIFY(search->partNumberField()->text().isEmpty());
                      search->descriptionField()->setFocus(Qt::ShortcutFocusReason);
                      type(description.left(5));
                      key(Qt::Key_Return);
                  })
            .step(u"Enter on a description sells nothing"_s, [&] { return searchTop() == search && focus() == search->grid(); },
                  [&] {
                      QCOMPARE(editor->linesModel()->rowCount(), linesAfterSale);
                      // Escape from the result grid must close the whole search and return to the
                      // editor.
                      key(Qt::Key_Escape);
                  })
            .step(u"Escape leaves the search"_s, [&] { return editor && editorTop() == editor && editor->isActiveWindow(); },
                  [&] {
                      QCOMPARE(editor->linesModel()->rowCount(), linesAfterSale);
                      editor->grid()->setFocus(Qt::TabFocusReason);
                      key(Qt::Key_Return);
                  })
            .step(u"the part search opens a third time"_s, [&] { return (search = searchTop()) != nullptr && search->isActiveWindow(); },
                  [&] {
                      search->partNumberField()->setFocus(Qt::ShortcutFocusReason);
                      // The unknown number with Return should raise two questions one after the
                      // other; each is answered No with the N key.
                      type(unknown);
                      key(Qt::Key_Return);
                  })
            .step(u"first question about the unknown number"_s,
                  [&] { auto *b = ClerkScript::top<QMessageBox>(); return b && b->text().startsWith(unknown); },
                  [&] {
                      // Kept so that the second-question step can tell a new box from this one,
                      // whose text also starts with the number.
                      firstQuestion = ClerkScript::top<QMessageBox>();
                      key(Qt::Key_N);
                  })
            .step(u"second question about the unknown number"_s,
                  [&] { auto *b = ClerkScript::top<QMessageBox>(); return b && b != firstQuestion && b->text().startsWith(unknown); },
                  [&] { key(Qt::Key_N); })
            .step(u"answered No twice: still searching, nothing sold"_s,
                  [&] { return searchTop() == search && !ClerkScript::top<QMessageBox>(); },
                  [&] {
                      // After two answers of No, the search is still on top and the line count is
                      // unchanged; Escape then leaves the search.
                      QCOMPARE(editor->linesModel()->rowCount(), linesAfterSale);
                      key(Qt::Key_Escape);
                  })
            .step(u"back in the editor: issue"_s, [&] { return editor && editorTop() == editor && editor->isActiveWindow(); },
                  [&] {
                      QCOMPARE(editor->linesModel()->rowCount(), linesAfterSale);
                      ModalWatchdog::screenshot(editor, u"counter 3 invoice lines"_s);
                      key(Qt::Key_I, Qt::AltModifier);
                  })
            .step(u"the payment page shows"_s, [&] { return editor && editorTop() == editor && editor->isActiveWindow() && editor->paymentPage()->isVisible(); },
                  [&] {
                      ModalWatchdog::screenshot(editor, u"counter 4 payment"_s);
                      // Looks for the Cash button among the payment methods, ignoring case; if
                      // several match, the last one wins. Space checks it through the keyboard,
                      // and Alt+P prints.
                      QAbstractButton *cash = nullptr;
                      for (QAbstractButton *b : editor->paymentMethods()->buttons())
                          if (b->text().compare(u"Cash"_s, Qt::CaseInsensitive) == 0)
                              cash = b;
                      QVERIFY(cash);
                      cash->setFocus(Qt::TabFocusReason);
                      key(Qt::Key_Space);
                      key(Qt::Key_P, Qt::AltModifier);
                  })
            .step(u"the invoice is printed to a PDF"_s,
                  [&] { auto *b = ClerkScript::top<QMessageBox>(); return b && b->text().contains(u".pdf"_s); },
                  [&] { key(Qt::Key_Return); });
        // The script starts before F10 so that its timer is already running when the editor comes
        // up; if the key press itself enters the editor's event loop, every later action comes
        // from that timer.
        script.start();
        program->window().activateWindow();
        QTRY_VERIFY(program->window().isActiveWindow());
        QWidget *target = focus() ? focus() : &program->window();
        QTest::keyClick(target, Qt::Key_F10);
        // Waits up to 120 s for the script to end, either by finishing every step or by failing
        // one; the script's own 60 s step limit normally ends a stuck run first.
        QTRY_VERIFY_WITH_TIMEOUT(script.finished() || !script.failure().isEmpty(), 120000);
        QVERIFY2(script.failure().isEmpty(), qPrintable(script.failure()));
        // After the script, every modal must close; then any watchdog failure is checked, such as
        // a repeated message or a stuck window.
        QTRY_VERIFY_WITH_TIMEOUT(ModalWatchdog::topModal() == nullptr, 20000);
        QVERIFY2(dog.failure().isEmpty(), qPrintable(dog.failure()));

        // THEN one invoice more in history, its one line the part at 2, stock down by 2
        QCOMPARE(one(u"SELECT COUNT(*) FROM \"Histhead\""_s).toInt(), historyBefore + 1);
        // The newest invoice is taken to be the highest "Invoice No". Its "Invoice #" is the key
        // that HistLine rows carry, and it can differ from the number shown.
        const int invoiceNo = one(u"SELECT MAX(\"Invoice No\") FROM \"Histhead\""_s).toInt();
        const int documentNo = one(u"SELECT \"Invoice #\" FROM \"Histhead\" WHERE \"Invoice No\" = %1"_s.arg(invoiceNo)).toInt();
        // Lines of type 's8' are left out. Each remaining line becomes "part x quantity";
        // QString::number(2.0) gives "2", so the only result accepted is a single line reading
        // part x 2.
        QSqlQuery lines = st.exec(u"SELECT \"Stock #\", \"Quantity\" FROM \"HistLine\" WHERE \"Invoice #\" = ? "
                                  u"AND \"Type #\" <> 's8'"_s, {documentNo});
        QStringList sold;
        while (lines.next())
            sold << lines.value(0).toString() + u" x "_s + QString::number(lines.value(1).toDouble());
        QCOMPARE(sold, QStringList{part + u" x 2"_s});
        // Selling 2 lowers stock in hand by exactly 2 from the baseline read before the sale.
        QCOMPARE(one(u"SELECT \"Stock In Hand\" FROM \"Stock\" WHERE \"Stock #\" = '%1'"_s.arg(part)).toDouble(),
                 inHandBefore - 2);
        // AND the PDF carries the invoice's own number in its name
        const QString pdf = QDir(program->reportsDirectory()).filePath(u"Invoice %1.pdf"_s.arg(invoiceNo));
        // The PDF is named with "Invoice No", not "Invoice #". A missing file has size 0, so the
        // 1000-byte floor fails both when the file is missing and when it is nearly empty.
        QVERIFY2(QFileInfo(pdf).size() > 1000, qPrintable(pdf));
        QVERIFY(DesktopProgram::responsive());
    }

    void shouldOpenTheOrderManagerOnAPartTheMainAgentHasNoStockOf()
    {
        // GIVEN a main agent part with stock in hand, short of its minimum, that the main agent's
        // nil-stock list names
        store::Store &st = program->store();
        // A 'VARN' stocked part with at least 5 in hand, the highest by Stock #; the update below
        // then sets its minimum stock to 1000 through its Part ID.
        QSqlQuery q = st.exec(u"SELECT \"Stock #\", \"Part ID\" FROM \"Stock\" WHERE \"Supplier #\" = 'VARN' AND \"Type #\" = 's1' "
                              u"AND \"Stock In Hand\" >= 5 ORDER BY \"Stock #\" DESC LIMIT 1"_s);
        QVERIFY(q.next());
        const QString part = q.value(0).toString();
        const QString partId = q.value(1).toString();
        // Kept below its minimum, the sale leaves it on the main agent's order list.
        st.update(u"Stock"_s, store::Row{{u"Minimum Stock"_s, 1000}}, {{u"Part ID"_s, u"="_s, partId}});
        // The main agent's nil-stock list is a text file in the network report folder; mkpath
        // creates the folder if it is missing, and the part number is written followed by CRLF.
        const QString netReport = program->settings().dirs.netReport;
        QVERIFY(QDir().mkpath(netReport));
        QFile nil(QDir(netReport).filePath(u"NilStock.txt"_s));
        QVERIFY(nil.open(QIODevice::WriteOnly));
        nil.write(part.toUtf8() + "\r\n");
        nil.close();
        // Same rule as the first test's customer, but the last by name instead of the first.
        const QString customer = one(u"SELECT \"Name\" FROM \"Customer\" c WHERE \"Customer ID\" >= 100 AND NOT EXISTS "
                                     u"(SELECT 1 FROM \"Invhead\" i WHERE i.\"Customer ID\" = c.\"Customer ID\") "
                                     u"ORDER BY \"Name\" DESC LIMIT 1"_s).toString();

        ModalWatchdog &dog = program->watchdog();
        dog.reset();
        ClerkScript script(dog);
        QPointer<desktop::InvoiceEditorWindow> editor;
        QPointer<desktop::PartSearchWindow> search;
        auto editorTop = [&] { return ClerkScript::top<desktop::InvoiceEditorWindow>(); };
        // The order manager's two lists: the suppliers, and the chosen supplier's parts.
        auto currentOf = [](const QString &heading) -> QString {
            // Returns the first-column text of the current row of whichever table's first header
            // equals heading. It is empty when no order manager is on top, no table has that
            // header, or no row is current.
            auto *orders = ClerkScript::top<desktop::OrderManagerWindow>();
            if (!orders)
                return {};
            for (auto *grid : orders->findChildren<QTableWidget *>())
                if (grid->horizontalHeaderItem(0) && grid->horizontalHeaderItem(0)->text() == heading)
                    return grid->currentItem() ? grid->item(grid->currentRow(), 0)->text() : QString();
            return {};
        };
        script.incidental(u"lumora::desktop::NotesDialog"_s)
            .step(u"the editor opens"_s, [&] { return (editor = editorTop()) != nullptr && editor->isActiveWindow(); },
                  [&] {
                      editor->findChild<QComboBox *>(u"Customer"_s)->setFocus(Qt::ShortcutFocusReason);
                      type(customer.left(8));
                      key(Qt::Key_Tab);
                  })
            .step(u"the customer is chosen"_s,
                  [&] { return editor && editorTop() == editor && editor->isActiveWindow()
                               && editor->findChild<QComboBox *>(u"Customer"_s)->currentText() == customer; },
                  [&] {
                      editor->grid()->setFocus(Qt::TabFocusReason);
                      key(Qt::Key_Return); // Add
                  })
            .step(u"the part search opens"_s,
                  [&] { return (search = ClerkScript::top<desktop::PartSearchWindow>()) != nullptr && search->isActiveWindow(); },
                  [&] {
                      search->partNumberField()->setFocus(Qt::ShortcutFocusReason);
                      type(part);
                      // Return readies the quantity. The next Return sells at the default
                      // quantity, which should bring the question about the main agent's stock; Y
                      // answers yes and opens the order manager.
                      key(Qt::Key_Return);
                  })
            .step(u"the quantity is ready"_s,
                  [&] { return search && ClerkScript::top<desktop::PartSearchWindow>() == search && focus() == search->quantityField(); },
                  [&] { key(Qt::Key_Return); })
            .step(u"the main agent has none: re source now?"_s,
                  [&] { auto *b = ClerkScript::top<QMessageBox>(); return b && b->text().startsWith(u"VARNWELL do not currently have stock of this part"_s); },
                  [&] { key(Qt::Key_Y); })
            .step(u"the order manager opens"_s,
                  [&] { auto *o = ClerkScript::top<desktop::OrderManagerWindow>(); return o && o->isActiveWindow(); },
                  [&] {
                      ModalWatchdog::screenshot(ClerkScript::top<QWidget>(), u"counter 7 re source"_s);
                      // The order manager lists the suppliers from ID 99 on; the main agent is
                      // not among them, so it opens on its first supplier.
                      QVERIFY(!currentOf(u"Supplier"_s).isEmpty());
                      // Escape closes the order manager. The editor must then be active with the
                      // line sold, and Escape again closes the editor.
                      key(Qt::Key_Escape);
                  })
            .step(u"back in the editor with the line sold"_s,
                  [&] { return editor && editorTop() == editor && editor->isActiveWindow() && editor->linesModel()->rowCount() > 0; },
                  [&] { key(Qt::Key_Escape); })
            .step(u"the editor closes, the invoice kept open"_s, [&] { return editorTop() == nullptr; }, [] {});
        script.start();
        program->window().activateWindow();
        QTRY_VERIFY(program->window().isActiveWindow());
        QWidget *target = focus() ? focus() : &program->window();
        QTest::keyClick(target, Qt::Key_F10);
        QTRY_VERIFY_WITH_TIMEOUT(script.finished() || !script.failure().isEmpty(), 120000);
        QVERIFY2(script.failure().isEmpty(), qPrintable(script.failure()));
        QTRY_VERIFY_WITH_TIMEOUT(ModalWatchdog::topModal() == nullptr, 20000);
        QVERIFY2(dog.failure().isEmpty(), qPrintable(dog.failure()));
        // Removes the nil-stock file so later tests do not see the part listed. This is reached
        // only when every check above passed.
        QFile::remove(QDir(netReport).filePath(u"NilStock.txt"_s));
    }

    void shouldLeaveACustomerWithUnbatchedHistoryWithoutATrap()
    {
        // GIVEN a customer whose history holds an unbatched invoice
        const QString name = one(u"SELECT c.\"Name\" FROM \"Customer\" c WHERE c.\"Customer ID\" >= 100 AND EXISTS "
                                 u"(SELECT 1 FROM \"Histhead\" h WHERE h.\"Customer ID\" = c.\"Customer ID\" "
                                 u"AND (h.\"Account Batch\" IS NULL OR h.\"Account Batch\" < 1)) ORDER BY c.\"Name\" LIMIT 1"_s)
                                 .toString();
        // Needs a customer whose history holds an invoice with no account batch, or a batch below
        // 1; the name box refuses edits for such a customer.
        QVERIFY(!name.isEmpty());
        const QString refusal = u"Edit name not possible since there's an unbatched invoice in History"_s;
        ModalWatchdog &dog = program->watchdog();
        dog.reset();
        ClerkScript script(dog);
        QPointer<desktop::CustomerRecordDialog> record;
        int refusals = 0;
        script.incidental(u"lumora::desktop::NotesDialog"_s)
            .step(u"the customer search opens"_s, [&] { auto *s = ClerkScript::top<desktop::CustomerSearchWindow>(); return s && s->isActiveWindow(); },
                  [&] {
                      // The customer search takes the first 12 characters of the name; the
                      // comparison checks they reached its search box before Return opens the
                      // record.
                      type(name.left(12));
                      QCOMPARE(ClerkScript::top<desktop::CustomerSearchWindow>()->searchBox()->text(), name.left(12));
                      ModalWatchdog::screenshot(ClerkScript::top<QWidget>(), u"counter 5 customer search"_s);
                      key(Qt::Key_Return); // opens the record
                  })
            .step(u"the name box says once that the name cannot change"_s, [&] { return ClerkScript::message(refusal) != nullptr; },
                  [&] {
                      // Counts how many times this act ran; the refusal is dismissed with Return.
                      ++refusals;
                      key(Qt::Key_Return);
                  })
            .step(u"the record is there with its name read-only"_s,
                  [&] { return (record = ClerkScript::top<desktop::CustomerRecordDialog>()) != nullptr && record->isActiveWindow(); },
                  [&] {
                      ModalWatchdog::screenshot(record, u"counter 6 customer record"_s);
                      key(Qt::Key_Tab); // leaves the name box
                  })
            .step(u"the name box is left"_s,
                  [&] {
                      // The name box counts as left when the focus is inside the record but not on
                      // a read-only line edit, which is what the name box becomes.
                      auto *edit = qobject_cast<QLineEdit *>(focus());
                      return record && ClerkScript::top<desktop::CustomerRecordDialog>() == record && focus()
                          && focus()->window() == record.data() && !(edit && edit->isReadOnly());
                  },
                  [&] { key(Qt::Key_Escape); })
            .step(u"Escape closed the record; Escape closes the search"_s,
                  [&] { return ClerkScript::top<desktop::CustomerSearchWindow>() != nullptr; }, [&] { key(Qt::Key_Escape); });
        script.start();
        program->window().activateWindow();
        QTRY_VERIFY(program->window().isActiveWindow());
        QWidget *target = focus() ? focus() : &program->window();
        QTest::keyClick(target, Qt::Key_F2);
        QTRY_VERIFY_WITH_TIMEOUT(script.finished() || !script.failure().isEmpty(), 120000);
        QVERIFY2(script.failure().isEmpty(), qPrintable(script.failure()));
        QTRY_VERIFY_WITH_TIMEOUT(ModalWatchdog::topModal() == nullptr, 20000);
        QVERIFY2(dog.failure().isEmpty(), qPrintable(dog.failure()));
        // Counts the refusals the watchdog recorded by their exact text; a second one would mean
        // that leaving the box raised it again.
        int shown = 0;
        for (const auto &m : dog.seen())
            shown += m.text == refusal;
        // The script answered the refusal once; the watchdog may or may not have looked at it
        // before the script did, but it never saw it twice.
        QVERIFY2(shown <= 1, "the refusal came back");
        QCOMPARE(refusals, 1);
        // Only asks that the main window is still active or visible after both Escapes; the
        // responsive check then needs a queued call to run within its time limit.
        QVERIFY(program->window().isActiveWindow() || program->window().isVisible());
        QVERIFY(DesktopProgram::responsive());
    }
};

QTEST_MAIN(TestCounterDay)
#include "tst_counterday.moc"
