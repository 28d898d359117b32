// SPDX-License-Identifier: GPL-3.0-or-later
// The customer search window: typing moves to the nearest name, the record count follows
// deletions, and the window closes itself when left idle; keys and mouse movement count as use.
#include "CustomerFixture.h"

#include "customers/CustomerRecord.h"
#include "customers/CustomerRecordDialog.h"
#include "customers/CustomerSearchWindow.h"
#include "sales/IdleWatcher.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>

using namespace lumora;
using lumora::test::CustomerFixture;

namespace {
QString S(const char *t)
{
    return QString::fromUtf8(t);
}

QString countText(const QWidget &w)
{
    for (const QLabel *l : w.findChildren<QLabel *>())
        if (l->text().endsWith(S(" records")))
            return l->text();
    return {};
}
} // namespace

class TestCustomerWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (test::skipWithoutServer())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    void shouldMoveToTheNearestNameAndCountDeletions()
    {
        // GIVEN three customers
        CustomerFixture f;
        f.addCustomer(100, S("ABBOT"));
        f.addCustomer(101, S("BAKER"));
        f.addCustomer(102, S("CARTER"));
        const int before = customers::CustomerCount(*f.s);
        desktop::CustomerSearchWindow w(f.ctx, desktop::CustomerSearchWindow::Mode::Normal);
        w.show();
        QCOMPARE(countText(w), QString::number(before) + S(" records"));

        // WHEN "BA" is typed THEN BAKER is chosen
        QTableView *grid = w.findChild<QTableView *>();
        QVERIFY(grid);
        QTest::keyClicks(grid, S("ba"));
        QCOMPARE(w.searchText(), S("BA"));
        QCOMPARE(w.selectedCustomerId(), 101);

        // WHEN BAKER is deleted (confirmed) THEN the count drops by one and the name is gone
        f.prompter.expectConfirm(S("Are you sure you want to delete BAKER's record ?"), true);
        QTest::keyClick(grid, Qt::Key_Delete);
        QVERIFY(f.prompter.verifyDone());
        QCOMPARE(countText(w), QString::number(before - 1) + S(" records"));
        QVERIFY(!f.customerExists(101));

        // WHEN a deletion is declined THEN the count stays
        w.typeKey(QLatin1Char('C'));
        const int chosen = w.selectedCustomerId();
        QVERIFY(chosen >= 100);
        f.prompter.expectConfirm(S("Are you sure you want to delete %1's record ?")
                                     .arg(chosen == 100 ? S("ABBOT") : S("CARTER")),
                                 false);
        QTest::keyClick(grid, Qt::Key_Delete);
        QVERIFY(f.prompter.verifyDone());
        QCOMPARE(countText(w), QString::number(before - 1) + S(" records"));
    }

    void shouldSayOncePerEntryThatTheNameCannotChange()
    {
        // GIVEN a customer with an unbatched invoice in history, in the record window
        CustomerFixture f;
        f.addCustomer(100, S("ABBOT"));
        f.addHistory(5000, 100, S("ABBOT"), QDate(2024, 5, 1), "10.00", 0);
        desktop::CustomerRecordDialog d(f.ctx);
        QVERIFY(d.openExisting(100));
        auto *name = d.findChild<QLineEdit *>(S("Name"));
        QVERIFY(name);
        auto focus = [name](QEvent::Type type, Qt::FocusReason reason) {
            QFocusEvent e(type, reason);
            QApplication::sendEvent(name, &e);
        };
        const QString refusal = S("Edit name not possible since there's an unbatched invoice in History");

        // WHEN the box is entered THEN it says so once and the name is read-only
        f.prompter.expectInform(refusal);
        focus(QEvent::FocusIn, Qt::TabFocusReason);
        QVERIFY(f.prompter.verifyDone());
        QVERIFY(name->isReadOnly());

        // WHEN the message box takes the focus and gives it back THEN nothing more is said
        focus(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        focus(QEvent::FocusOut, Qt::PopupFocusReason);
        focus(QEvent::FocusIn, Qt::PopupFocusReason);
        QVERIFY(f.prompter.verifyDone());

        // WHEN the box is left and entered again THEN it says so once more
        focus(QEvent::FocusOut, Qt::TabFocusReason);
        f.prompter.expectInform(refusal);
        focus(QEvent::FocusIn, Qt::BacktabFocusReason);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldCloseWithEscapeAndOpenTheRecordWithEnter()
    {
        // GIVEN the search opened from the main window, on a customer
        CustomerFixture f;
        f.addCustomer(100, S("ABBOT"));
        desktop::CustomerSearchWindow w(f.ctx, desktop::CustomerSearchWindow::Mode::Normal);
        w.show();
        QTableView *grid = w.findChild<QTableView *>();
        QTest::keyClicks(grid, S("ab"));
        // THEN what is typed shows in a search box
        QVERIFY(w.searchBox()->isVisible());
        QCOMPARE(w.searchBox()->text(), S("AB"));

        // WHEN Enter is pressed THEN the record opens (and is closed with Escape)
        bool recordOpened = false;
        QTimer::singleShot(0, &w, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            auto *record = qobject_cast<desktop::CustomerRecordDialog *>(QApplication::activeModalWidget());
            recordOpened = record != nullptr;
            if (record)
                record->reject();
        });
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(recordOpened);
        QVERIFY(w.isVisible());

        // WHEN Escape is pressed in the grid THEN the search closes as cancelled
        QTest::keyClick(grid, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Rejected));
    }

    void shouldCloseWhenIdleAndTreatMouseMovementAsUse()
    {
        CustomerFixture f;
        f.addCustomer(100, S("ABBOT"));
        desktop::CustomerSearchWindow w(f.ctx, desktop::CustomerSearchWindow::Mode::Normal);
        w.show();
        auto *idle = w.findChild<desktop::IdleWatcher *>();
        QVERIFY(idle);
        QCOMPARE(idle->timer().interval(), desktop::CustomerSearchWindow::kIdleMs);

        // WHEN the mouse keeps moving over the grid for longer than the idle time
        // THEN the window stays open
        idle->timer().setInterval(1000);
        idle->start();
        QTableView *grid = w.findChild<QTableView *>();
        QElapsedTimer moving;
        moving.start();
        while (moving.elapsed() < 2500) {
            QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), grid->viewport()->mapToGlobal(QPointF(5, 5)),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(grid->viewport(), &move);
            QTest::qWait(50);
            QVERIFY2(w.isVisible(), "closed although the mouse was moving");
        }

        // WHEN nothing happens for the idle time THEN the window closes as cancelled
        idle->timer().setInterval(20);
        idle->start();
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestCustomerWindows)
#include "tst_customerwindows.moc"
