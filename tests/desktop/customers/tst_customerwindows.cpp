// SPDX-License-Identifier: GPL-3.0-or-later
// The customer search window: typing moves to the nearest name, the record count follows
// deletions, and the window closes itself when left idle; keys and mouse movement count as use.
#include "CustomerFixture.h"

#include "customers/CustomerRecord.h"
#include "customers/CustomerSearchWindow.h"
#include "sales/IdleWatcher.h"

#include <QElapsedTimer>
#include <QLabel>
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
