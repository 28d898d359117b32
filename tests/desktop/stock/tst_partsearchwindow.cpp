// SPDX-License-Identifier: GPL-3.0-or-later
// The "Part Search" window over the core search: incremental search, Enter on a number in
// stock, selling, the idle close and the last search remembered.
#include "StockFixture.h"

#include "platform/Registry.h"
#include "stock/PartSearchWindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace lumora;
using lumora::test::StockFixture;
using store::Row;

namespace {
QString S(const char *t)
{
    return QString::fromUtf8(t);
}
} // namespace

class TestPartSearchWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (test::skipWithoutServer())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    void shouldFindSellAndRemember()
    {
        // GIVEN three parts and a registry searching by part number
        StockFixture f;
        f.addPart(S("LUM000001"), S("B10"), Row{{S("Stock In Hand"), 5.0}});
        f.addPart(S("LUM000002"), S("B20"), Row{{S("Stock In Hand"), 5.0}, {S("Description"), S("BULB")}});
        f.addPart(S("LUM000003"), S("B30"), Row{{S("Stock In Hand"), 5.0}});
        platform::MemoryRegistry registry;
        stock::WriteSearchOrder(registry, stock::SearchOrder::PartNumber);
        stock::SearchCaller caller;
        caller.customerId = 1;
        desktop::PartSearchWindow w(f.ctx, stock::SearchSettings{}, registry, {}, caller);
        w.show();

        // WHEN B1 is typed THEN the grid moves to B10
        QTest::keyClicks(w.partNumberField(), S("b1"));
        QCOMPARE(w.partNumberField()->text(), S("B1"));
        QCOMPARE(w.grid()->item(w.grid()->currentRow(), 0)->text(), S("B10"));

        // WHEN B20 is entered THEN the grid is on it and the quantity is ready
        w.partNumberField()->setText(S("B20"));
        QTest::keyClick(w.partNumberField(), Qt::Key_Return);
        QCOMPARE(w.grid()->item(w.grid()->currentRow(), 0)->text(), S("B20"));
        QCOMPARE(w.quantityField()->text(), S("1"));

        // WHEN 2 are sold THEN the window closes with OK and the pick
        w.quantityField()->setText(S("2"));
        QTest::keyClick(w.quantityField(), Qt::Key_Return);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(w.pick().valid);
        QCOMPARE(w.pick().partId, S("LUM000002"));
        QCOMPARE(w.pick().quantity, 2.0);
        QCOMPARE(registry.text(S("LastSearch"), S("PartNumber")), S("B20"));
        QCOMPARE(registry.text(S("LastSearch"), S("Description")), S("BULB"));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldNeverSellOnTheEnterThatSearches_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("questions"); // each answered No
        QTest::addColumn<bool>("quantityReady");
        QTest::newRow("a stocked number readies the quantity") << S("number") << S("B20") << QStringList() << true;
        QTest::newRow("a description moves to the grid") << S("description") << S("BULB") << QStringList() << false;
        QTest::newRow("an unknown number answered No twice")
            << S("number") << S("ZZ9")
            << QStringList{S("ZZ9 Not found in your stock records\r\nWould you like to search Dead Stock lists ?"),
                           S("ZZ9 is not on your system\r\nDo you wish to add it ?")}
            << false;
    }

    void shouldNeverSellOnTheEnterThatSearches()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QStringList, questions);
        QFETCH(bool, quantityReady);
        // GIVEN two parts in stock and a search shown as the counter has it
        StockFixture f;
        f.addPart(S("LUM000001"), S("B10"), Row{{S("Stock In Hand"), 5.0}});
        f.addPart(S("LUM000002"), S("B20"), Row{{S("Stock In Hand"), 5.0}, {S("Description"), S("BULB")}});
        platform::MemoryRegistry registry;
        stock::WriteSearchOrder(registry, stock::SearchOrder::PartNumber);
        stock::WriteLastSearch(registry, {S("B10"), S("")});
        desktop::PartSearchWindow w(f.ctx, stock::SearchSettings{}, registry, {}, stock::SearchCaller{});
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // THEN the number field opens empty: what is typed is a new number
        QVERIFY(w.partNumberField()->text().isEmpty());
        QVERIFY(w.descriptionField()->text().isEmpty());

        // WHEN the text is typed and Enter pressed (questions answered No)
        for (const QString &q : questions)
            f.prompter.expectConfirm(q, false);
        QLineEdit *edit = field == QLatin1String("number") ? w.partNumberField() : w.descriptionField();
        edit->setFocus();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);

        // THEN nothing is sold: the window is still open with nothing picked
        QVERIFY(f.prompter.verifyDone());
        QVERIFY(w.isVisible());
        QVERIFY(!w.pick().valid);
        QCOMPARE(w.quantityField()->hasFocus(), quantityReady);
        if (!quantityReady)
            return;
        // AND the next Enter sells the number, one of it
        QCOMPARE(w.quantityField()->text(), S("1"));
        QTest::keyClick(w.quantityField(), Qt::Key_Return);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(w.pick().partId, S("LUM000002"));
        QCOMPARE(w.pick().quantity, 1.0);
    }

    void shouldLoadMoreRowsWhenMovingPastEitherEnd()
    {
        // GIVEN 120 parts, several screenfuls, searched by part number
        StockFixture f;
        for (int i = 0; i < 120; ++i)
            f.addPart(S("LUM%1").arg(i, 6, 10, QLatin1Char('0')), S("P%1").arg(i, 3, 10, QLatin1Char('0')),
                      Row{{S("Stock In Hand"), 1.0}});
        platform::MemoryRegistry registry;
        stock::WriteSearchOrder(registry, stock::SearchOrder::PartNumber);
        desktop::PartSearchWindow w(f.ctx, stock::SearchSettings{}, registry, {}, stock::SearchCaller{});
        w.show();
        QTest::keyClicks(w.partNumberField(), S("P030"));
        QTableWidget *grid = w.grid();
        const int loaded = grid->rowCount();
        QVERIFY(loaded <= desktop::PartSearchWindow::kScreenful);
        QCOMPARE(grid->item(grid->currentRow(), 0)->text(), S("P030"));

        // WHEN the highlight moves down 30 rows, past the last loaded row
        grid->setFocus();
        for (int i = 0; i < 30; ++i)
            QTest::keyClick(grid, Qt::Key_Down);

        // THEN the rows after were loaded and the highlight is 30 parts on
        QVERIFY(grid->rowCount() > loaded);
        QCOMPARE(grid->item(grid->currentRow(), 0)->text(), S("P060"));

        // WHEN it moves up 50 rows, past the first loaded row
        for (int i = 0; i < 50; ++i)
            QTest::keyClick(grid, Qt::Key_Up);

        // THEN the earlier rows were loaded, in order and without gaps
        QCOMPARE(grid->item(grid->currentRow(), 0)->text(), S("P010"));
        for (int r = 1; r < grid->rowCount(); ++r)
            QCOMPARE(grid->item(r, 0)->text().mid(1).toInt(), grid->item(r - 1, 0)->text().mid(1).toInt() + 1);
    }

    void shouldWildSearchDescriptionsAndAcceptBackIntoTheStockList()
    {
        // GIVEN two filters and a brake pad, searched by description
        StockFixture f;
        f.addPart(S("LUM000001"), S("F1"), Row{{S("Description"), S("OIL FILTER")}});
        f.addPart(S("LUM000002"), S("F2"), Row{{S("Description"), S("AIR FILTER ELEMENT")}});
        f.addPart(S("LUM000003"), S("B1"), Row{{S("Description"), S("BRAKE PAD")}});
        platform::MemoryRegistry registry;
        stock::WriteSearchOrder(registry, stock::SearchOrder::Description);
        desktop::PartSearchWindow w(f.ctx, stock::SearchSettings{}, registry, {}, stock::SearchCaller{});
        w.show();

        // WHEN "FILTER" is wild searched THEN only the two filters are listed and Edit reads "&Accept"
        w.descriptionField()->setText(S("FILTER"));
        QPushButton *wild = nullptr;
        QPushButton *accept = nullptr;
        for (QPushButton *b : w.findChildren<QPushButton *>()) {
            if (b->text() == S("WILD"))
                wild = b;
            if (b->text() == S("Edit Part"))
                accept = b;
        }
        QVERIFY(wild && accept);
        wild->click();
        QCOMPARE(w.grid()->rowCount(), 2);
        QCOMPARE(accept->text(), S("&Accept"));
        QStringList found{w.grid()->item(0, 0)->text(), w.grid()->item(1, 0)->text()};
        found.sort();
        QCOMPARE(found, (QStringList{S("F1"), S("F2")}));

        // WHEN a row is accepted THEN the window is back in the stock list on that part
        w.grid()->setCurrentCell(w.grid()->item(0, 0)->text() == S("F2") ? 0 : 1, 0);
        accept->click();
        QCOMPARE(accept->text(), S("Edit Part"));
        QVERIFY(w.grid()->rowCount() >= 3);
        QCOMPARE(w.grid()->item(w.grid()->currentRow(), 0)->text(), S("F2"));
    }

    void shouldCloseItselfWhenLeftIdle()
    {
        StockFixture f;
        f.addPart(S("LUM000001"), S("F1"));
        platform::MemoryRegistry registry;
        desktop::PartSearchWindow w(f.ctx, stock::SearchSettings{}, registry, {}, stock::SearchCaller{});
        w.show();
        QTimer *idle = nullptr;
        for (QTimer *t : w.findChildren<QTimer *>())
            if (t->interval() == desktop::PartSearchWindow::kIdleMs)
                idle = t;
        QVERIFY2(idle, "the five-minute idle timer");
        QVERIFY(idle->isActive());

        // WHEN nothing happens for the idle time THEN the window closes as cancelled, nothing picked
        idle->setInterval(20);
        idle->start();
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QVERIFY(!w.pick().valid);
    }
};

QTEST_MAIN(TestPartSearchWindow)
#include "tst_partsearchwindow.moc"
