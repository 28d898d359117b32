// SPDX-License-Identifier: GPL-3.0-or-later
// Goods in from the order manager, driven by the keyboard: the prefill and its marks, Accept, the
// remembered document number, and the bulk receipt grid.
#include "PurchasingFixture.h"

#include "purchasing/GoodsInWindow.h"
#include "purchasing/OrderManagerWindow.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>

using namespace lumora;
using store::Row;
using test::PurchasingFixture;

namespace {
const QString kPart = QStringLiteral("LUM000001");

/// ACME's part P1 (4 in hand, cost 20, RRP 40) with placed lines of 5 and, for P2, of 1.
void lines(PurchasingFixture &f)
{
    f.addSupplier(QStringLiteral("ACME"), QStringLiteral("ACME PARTS"), 130);
    f.addPart(kPart, QStringLiteral("P1"), QStringLiteral("ACME"),
              Row{{QStringLiteral("Stock In Hand"), 4.0}, {QStringLiteral("Retail Price"), test::money("45")},
                  {QStringLiteral("Trade Price"), test::money("35")}, {QStringLiteral("BasePrice"), test::money("22")},
                  {QStringLiteral("Bin"), QStringLiteral("A1")}});
    f.addPart(QStringLiteral("LUM000002"), QStringLiteral("P2"), QStringLiteral("ACME"),
              Row{{QStringLiteral("Retail Price"), test::money("45")}, {QStringLiteral("Trade Price"), test::money("35")}});
    f.addSource(QStringLiteral("ACME"), QStringLiteral("P1"), "12.50", kPart);
    f.addSource(QStringLiteral("ACME"), QStringLiteral("P2"), "12.50", QStringLiteral("LUM000002"));
    f.addSource(QStringLiteral("MAIN"), QStringLiteral("P1"), "40");
    const Row placed{{QStringLiteral("Date Ordered"), QDate(2026, 3, 2)}, {QStringLiteral("OrderNum"), 7}};
    f.addLine(QStringLiteral("ACME"), QStringLiteral("P1"), kPart, 5, placed);
    f.addLine(QStringLiteral("ACME"), QStringLiteral("P2"), QStringLiteral("LUM000002"), 1, placed);
}
} // namespace

class TestGoodsInWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shouldReceiveAPlacedLineThroughTheWindow()
    {
        // GIVEN the order manager on a placed line, its goods in wired as the program wires it
        PurchasingFixture f;
        lines(f);
        auto remembered = std::make_shared<QString>();
        QStringList seen;
        desktop::OrderWindowServices services;
        services.receive = [&](const purchasing::OrderLine &line) {
            desktop::GoodsInWindow goods(f.ctx, {}, line.orderNo, remembered, true);
            QTimer::singleShot(0, &goods, [&] {
                // The prefill: a lower cost than the last is green with a down arrow; retail is
                // above the RRP and shown red.
                seen << goods.costEdit()->text() << goods.arrowLabel()->text() << goods.retailEdit()->styleSheet();
                seen << (goods.focusWidget() == goods.documentEdit()   ? QStringLiteral("document")
                          : goods.focusWidget() == goods.receivingEdit() ? QStringLiteral("received")
                                                                         : QStringLiteral("elsewhere"));
                if (goods.documentEdit()->text().isEmpty())
                    QTest::keyClicks(goods.documentEdit(), QStringLiteral("DN\"77"));
                goods.receivingEdit()->selectAll();
                QTest::keyClicks(goods.receivingEdit(), QStringLiteral("3"));
                QTest::keyClick(goods.receivingEdit(), Qt::Key_Return);
            });
            goods.exec();
        };
        qint64 bulkAsked = 0;
        services.bulkReceive = [&bulkAsked](qint64 orderNum) { bulkAsked = orderNum; };
        desktop::OrderManagerWindow w(f.ctx, services);
        w.show();
        w.lineGrid()->setCurrentCell(0, 0);
        w.lineGrid()->setFocus();
        // WHEN Enter receives it and the clerk types the document number and 3, then Enter
        QTest::keyClick(w.lineGrid(), Qt::Key_Return);
        // THEN the stock record has its new figures and the line 2 left
        QCOMPARE(seen.value(0), QStringLiteral("12.50"));
        QCOMPARE(seen.value(1), QStringLiteral("\u25BC"));
        QVERIFY(seen.value(2).contains(QStringLiteral("red")));
        QCOMPARE(seen.value(3), QStringLiteral("document"));
        const auto st = f.s->findKey(QStringLiteral("Stock"), {kPart});
        QCOMPARE(st->number(QStringLiteral("Stock In Hand")), 7.0);
        QCOMPARE(st->value(QStringLiteral("Cost Price")).value<Money>(), Money::fromString(QStringLiteral("12.50")));
        QCOMPARE(f.s->first(QStringLiteral("Orders"), {store::Equals(QStringLiteral("Part ID"), kPart)})->integer(QStringLiteral("Qty to Order")), 2);
        // the double quote was refused in the document number, which is remembered
        QCOMPARE(*remembered, QStringLiteral("DN77"));
        QCOMPARE(f.s->first(QStringLiteral("tracer"))->text(QStringLiteral("DocNo")), QStringLiteral("DN77"));

        // WHEN the next line is received THEN the number is offered again and the quantity focused
        w.lineGrid()->setCurrentCell(1, 0);
        seen.clear();
        QTest::keyClick(w.lineGrid(), Qt::Key_Return);
        QCOMPARE(seen.value(3), QStringLiteral("received"));
        QCOMPARE(f.s->findKey(QStringLiteral("Stock"), {QStringLiteral("LUM000002")})->number(QStringLiteral("Stock In Hand")), 3.0);
        // and "B" offers the bulk receipt of the highlighted line's order number
        w.lineGrid()->setCurrentCell(0, 0);
        QTest::keyClick(w.lineGrid(), Qt::Key_B);
        QCOMPARE(bulkAsked, qint64(7));
        // and closing the order manager offers the goods received note
        f.prompter.expectConfirm(purchasing::ordertext::GoodsReceivedQuestion, false);
        w.close();
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldKeepTheWindowOpenOnAFailedCheckAndCloseWithEscape()
    {
        PurchasingFixture f;
        lines(f);
        desktop::GoodsInWindow goods(f.ctx, {}, f.s->first(QStringLiteral("Orders"))->integer(QStringLiteral("Order #")), {}, true);
        goods.show();
        // Base price below This cost becomes This cost on leaving a field
        goods.baseEdit()->setText(QStringLiteral("5"));
        Q_EMIT goods.baseEdit()->editingFinished();
        QCOMPARE(goods.baseEdit()->text(), QStringLiteral("12.50"));
        f.prompter.expectWarn(purchasing::goodsintext::DocumentRequired);
        QTest::keyClick(goods.receivingEdit(), Qt::Key_Return);
        QVERIFY(goods.isVisible());
        QCOMPARE(goods.focusWidget(), goods.documentEdit());
        // Clearing the lock asks for the password; refused, it stays locked
        goods.lockBox()->setChecked(true);
        QVERIFY(!goods.costEdit()->isEnabled());
        f.passwordOk = false;
        goods.lockBox()->setChecked(false);
        QVERIFY(goods.lockBox()->isChecked());
        QCOMPARE(f.passwordAsked, 1);
        QTest::keyClick(&goods, Qt::Key_Escape);
        QCOMPARE(goods.result(), int(QDialog::Rejected));
        QCOMPARE(f.s->findKey(QStringLiteral("Stock"), {kPart})->number(QStringLiteral("Stock In Hand")), 4.0);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldProcessTheEditedBulkGrid()
    {
        PurchasingFixture f;
        lines(f);
        desktop::BulkReceiptWindow w(f.ctx, 7, purchasing::BulkKind::Stock);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Stock Order items on order number 7"));
        QCOMPARE(w.grid()->rowCount(), 2);
        QCOMPARE(w.grid()->horizontalHeaderItem(2)->text(), QStringLiteral("Received"));
        w.grid()->item(0, 2)->setData(Qt::EditRole, 2);
        f.prompter.expectConfirm(purchasing::bulktext::ViewReport, false);
        w.processAll();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(f.s->findKey(QStringLiteral("Stock"), {kPart})->number(QStringLiteral("Stock In Hand")), 6.0);
        QCOMPARE(f.s->count(QStringLiteral("Orders"), {store::Equals(QStringLiteral("OrderNum"), 7)}), qint64(1));
        QVERIFY(f.prompter.verifyDone());
    }
};

QTEST_MAIN(TestGoodsInWindows)
#include "tst_goodsinwindows.moc"
