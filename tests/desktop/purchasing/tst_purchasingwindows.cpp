// SPDX-License-Identifier: GPL-3.0-or-later
// The order manager window's grids and keys, and the supplier search's incremental title.
#include "PurchasingFixture.h"

#include "purchasing/OrderManagerWindow.h"
#include "purchasing/SupplierWindows.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>

using namespace lumora;
using store::Row;
using test::PurchasingFixture;

// Qt Test cases for the purchasing windows; each test builds its own PurchasingFixture, so no
// store state passes between them.
class TestPurchasingWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shouldShowSuppliersAndLinesAndToggleWithM()
    {
        PurchasingFixture f;
        // Line a (4 units from source A1 at 2.50) starts unplaced, while the A2 line is given
        // today's Date Ordered and so starts as placed.
        f.addSupplier(QStringLiteral("ACME"), QStringLiteral("ACME PARTS"), 130, 1);
        f.addSource(QStringLiteral("ACME"), QStringLiteral("A1"), "2.50");
        const int a = f.addLine(QStringLiteral("ACME"), QStringLiteral("A1"), QStringLiteral("LUM000001"), 4);
        f.addLine(QStringLiteral("ACME"), QStringLiteral("A2"), QStringLiteral("LUM000002"), 1,
                  Row{{QStringLiteral("Date Ordered"), f.clock.today()}});
        desktop::OrderManagerWindow w(f.ctx, {});
        w.show();
        // 600000 ms is ten minutes of inactivity.
        QCOMPARE(w.idleTimer()->interval(), 600000);
        QCOMPARE(w.supplierGrid()->item(0, 0)->text(), QStringLiteral("ACME PARTS"));
        // Column 1 sums the supplier's unplaced lines: 4 × 2.50 = 10.00. The 0.00 after M shows
        // that placed lines add nothing.
        QCOMPARE(w.supplierGrid()->item(0, 1)->text(), QStringLiteral("10.00"));
        QCOMPARE(w.lineGrid()->rowCount(), 2);
        // Row 1 holds the placed A2 line, which is drawn in red.
        QCOMPARE(w.lineGrid()->item(1, 0)->foreground().color(), QColor(Qt::red));
        w.lineGrid()->setCurrentCell(0, 0);
        w.lineGrid()->setFocus();
        // M stamps the current line with today's Date Ordered, which takes its 10.00 off the
        // supplier's total.
        QTest::keyClick(w.lineGrid(), Qt::Key_M);
        QCOMPARE(f.order(a)->value(QStringLiteral("Date Ordered")).toDate(), f.clock.today());
        QCOMPARE(w.supplierGrid()->item(0, 1)->text(), QStringLiteral("0.00"));
        // The grid moved on to the next line, which is placed: "+" is refused there.
        QCOMPARE(w.lineGrid()->currentRow(), 1);
        f.prompter.expectWarn(purchasing::ordertext::AlreadyPlaced);
        // + on a placed line must raise the AlreadyPlaced warning; verifyDone checks that the
        // scripted warning was used.
        QTest::keyClick(w.lineGrid(), Qt::Key_Plus);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldSearchSuppliersIncrementally()
    {
        PurchasingFixture f;
        f.addSupplier(QStringLiteral("ACME"), QStringLiteral("ACME PARTS"), 130);
        f.addSupplier(QStringLiteral("BETA"), QStringLiteral("BETA FACTORS"), 131);
        // SYS is added but is not listed, so the grid shows only two rows.
        f.addSupplier(QStringLiteral("SYS"), QStringLiteral("SYSTEM ONLY"), 50);
        desktop::SupplierSearchWindow w(f.ctx);
        w.show();
        QCOMPARE(w.grid()->rowCount(), 2);
        // With nothing typed, the header shows a single space.
        QCOMPARE(w.grid()->horizontalHeaderItem(0)->text(), QStringLiteral(" "));
        // Typed letters appear upper-case in the header and move the current row to the match:
        // "be" lands on BETA FACTORS in row 1.
        QTest::keyClicks(w.grid(), QStringLiteral("be"));
        QCOMPARE(w.grid()->horizontalHeaderItem(0)->text(), QStringLiteral("BE"));
        QCOMPARE(w.grid()->currentRow(), 1);
        // Each Backspace drops one letter; after two, the header is back to its single space.
        QTest::keyClick(w.grid(), Qt::Key_Backspace);
        QTest::keyClick(w.grid(), Qt::Key_Backspace);
        QCOMPARE(w.grid()->horizontalHeaderItem(0)->text(), QStringLiteral(" "));
    }
};

QTEST_MAIN(TestPurchasingWindows)
#include "tst_purchasingwindows.moc"
