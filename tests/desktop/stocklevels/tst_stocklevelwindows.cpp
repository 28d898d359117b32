// SPDX-License-Identifier: GPL-3.0-or-later
// The stock level windows over a real store: the batch run, a category's review window with
// "Apply change", and the price tuning window.
#include "StockFixture.h"

#include "stocklevels/StockLevelWindows.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace lumora;
using lumora::test::StockFixture;
using store::Row;

namespace {
QString S(const char *t) { return QString::fromUtf8(t); }
}

class TestStockLevelWindows : public QObject {
    Q_OBJECT

    static stocklevels::StockLevelContext context(StockFixture &f)
    {
        stocklevels::StockLevelContext ctx(*f.s, f.prompter, f.clock);
        ctx.months = 12;
        ctx.computerName = S("BAY1");
        ctx.netReportDirectory = f.ctx.netReportDirectory;
        return ctx;
    }

private Q_SLOTS:
    void shouldRunTheBatchThenApplyFromTheReviewWindow()
    {
        // GIVEN three cheap parts that sold 50 in the year at minimum 1, a warning level of 1
        StockFixture f;
        for (int i = 1; i <= 3; ++i) {
            const QString id = S("LUM00000") + QString::number(i);
            const QString no = S("BP") + QString::number(i);
            f.addPart(id, no, Row{{S("Minimum Stock"), 1}, {S("Cost Price"), test::money("2")}});
            f.addSource(S("ACME"), no, "2", id);
            f.s->insert(S("tracer"), Row{{S("Date"), QDateTime(f.clock.today().addDays(-90), QTime(9, 0))},
                                         {S("PartID"), id}, {S("PartNo"), no}, {S("Movement"), -50.0},
                                         {S("Type"), S("C")}});
        }
        f.s->update(S("Varnwell"), Row{{S("WarnLevel"), 1}, {S("MinWeeks"), 2}, {S("OrderWeeks"), 0},
                                       {S("HighValRL"), test::money("100")}, {S("SlowSL"), 2}},
                    {});
        auto ctx = context(f);

        // WHEN the batch runs (both questions Yes)
        f.prompter.expectConfirm(stocklevels::batch_text::powerfulFeature(), true);
        f.prompter.expectConfirm(stocklevels::batch_text::runOnServer(), true);
        stocklevels::BatchSummary summary;
        summary.records = summary.reviewed = 3;
        summary.recommendations = 3;
        f.prompter.expectInform(summary.text());
        desktop::RunStockLevelBatch(ctx, nullptr);
        QVERIFY(f.prompter.verifyDone());

        // THEN "1. Minimum increase recommended - LOW value" lists the three parts
        const stocklevels::Category &a = stocklevels::Categories().front();
        QCOMPARE(a.menuItem, S("1. Minimum increase recommended - LOW value"));
        desktop::RecommendationWindow w(ctx, {}, a);
        QCOMPARE(w.windowTitle(), S("ASLM - MIN increase recommended - Low Value"));
        QAbstractItemModelTester tester(w.grid()->model());
        QCOMPARE(w.grid()->model()->rowCount(), 3);
        QCOMPARE(w.countLabel()->text(), S("3 Items"));
        QCOMPARE(w.grid()->model()->index(0, 4).data().toString(), S("2"));

        // AND "Apply change" on the second row changes its minimum and leaves two rows
        w.grid()->setCurrentIndex(w.grid()->model()->index(1, 4));
        w.findChildren<QPushButton *>().at(1)->click();
        QCOMPARE(f.stockRow(S("LUM000002")).integer(S("Minimum Stock")), 2);
        QCOMPARE(f.stockRow(S("LUM000001")).integer(S("Minimum Stock")), 1);
        QCOMPARE(w.countLabel()->text(), S("2 Items"));

        // AND Escape closes the window
        w.show();
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }

    void shouldTuneALineDownAndWriteTheRecords()
    {
        // GIVEN a line of 3 of a part at 10.00 whose base is 8.00
        StockFixture f;
        f.s->update(S("System"), Row{{S("Part Prefix"), S("LUM")}}, {});
        f.addPart(S("LUM000001"), S("BP100"), Row{{S("BasePrice"), test::money("8")}, {S("Cost Price"), test::money("6")}});
        f.s->insert(S("InvLine"), Row{{S("Invoice #"), 12}, {S("Line #"), 1.0}, {S("Quantity"), 3.0},
                                      {S("Part ID"), S("LUM000001")}, {S("Type #"), S("s1")}, {S("Vat Code"), S("v1")}});
        auto ctx = context(f);
        desktop::TuneLine line;
        line.invoiceKey = 12;
        line.lineNo = 1;
        line.quantity = 3;
        line.partId = S("LUM000001");
        line.vatCode = S("v1");
        line.customerName = S("J SMITH");
        line.unitPriceLU = Money::fromString(S("10"));
        desktop::PriceTuningDialog d(ctx, line);
        QCOMPARE(d.windowTitle(), S("Tune the price and VAT"));
        QCOMPARE(d.priceEdit()->text(), S("10.00"));

        // WHEN 9 is typed and OK pressed (Enter)
        d.show();
        d.priceEdit()->setText(S("9"));
        QTest::keyClick(d.priceEdit(), Qt::Key_Return);

        // THEN the line, the Tuned row and the down-tune record are written, nothing asked
        QVERIFY(d.result());
        QVERIFY(d.result()->downTune);
        QCOMPARE(test::moneyText(*f.s->first(S("InvLine")), S("Unit Price")), S("9.00"));
        QCOMPARE(test::moneyText(*f.s->first(S("Tuned")), S("Value")), S("-3.00"));
        QFile file(f.ctx.netReportDirectory + S("/DownTune.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(file.readAll()).endsWith(S(",12,J SMITH,BP100,10,9,3\r\n")));
        QVERIFY(f.prompter.verifyDone());
    }
};

QTEST_MAIN(TestStockLevelWindows)
#include "tst_stocklevelwindows.moc"
