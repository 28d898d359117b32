// SPDX-License-Identifier: GPL-3.0-or-later
// The price maintenance windows and the part number windows as a clerk drives them: the price
// increase utility with its question and preview, the cost-plus refusal, the margin report
// choices, the stock record's link removal, the bin range and the availability advice.
#include "StockFixture.h"

#include "prices/PriceWindows.h"
#include "stock/PartNumberDialogs.h"
#include "stock/StockRecordWindow.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QTableWidget>
#include <QTest>

using namespace lumora;
using lumora::test::money;
using lumora::test::moneyText;
using lumora::test::StockFixture;
using store::Row;

namespace {
#define S QStringLiteral

prices::PriceContext contextOf(StockFixture &f)
{
    prices::PriceContext ctx{*f.s, f.prompter, f.clock, nullptr, {}, {}, {}, {}, platform::noProgress(), {}};
    ctx.dataDirectory = f.ts.dataDirectory();
    return ctx;
}
} // namespace

class TestPriceWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shouldRaisePricesAfterTheQuestionAndThePreview()
    {
        StockFixture f;
        f.addPart(S("P000001"), S("ABC123"), Row{{S("Retail Price"), money("10")}});
        prices::PriceContext ctx = contextOf(f);
        desktop::PriceIncreaseWindow w(ctx, false);
        QCOMPARE(w.windowTitle(), S("Price Increase Utility"));
        QCOMPARE(w.fieldBox()->count(), 2);
        int previewed = -1;
        w.setPreview([&](const prices::PricePlan &plan) {
            previewed = int(plan.edits.size());
            return true;
        });
        w.percentEdit()->setText(S("10"));
        f.prompter.expectConfirm(prices::pricetext::IncreaseQuestion(false, false, S("10")), true);
        w.applyIncrease();
        QCOMPARE(previewed, 1);
        QCOMPARE(moneyText(f.stockRow(S("P000001")), S("Retail Price")), S("11.00"));

        // Cost-plus: trade above retail is refused before anything is read.
        f.s->insert(S("Supplier"), Row{{S("Supplier #"), S("ACME")}, {S("Name"), S("Acme")}, {S("SupplierID"), 120}});
        desktop::PriceIncreaseWindow again(ctx, true);
        QCOMPARE(again.fieldBox()->count(), 1); // no TRADE on a viewing station
        QCOMPARE(again.supplierBox()->currentData().toString(), S("ACME"));
        again.retailEdit()->setText(S("40"));
        QMetaObject::invokeMethod(again.retailEdit(), "editingFinished");
        QCOMPARE(again.tradeEdit()->text(), S("36"));
        again.tradeEdit()->setText(S("50"));
        f.prompter.expectWarn(prices::pricetext::TradeBelowRetail);
        again.applyCostPlus();
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldHandTheMarginChoiceOn()
    {
        int kind = -1, percent = -1;
        QString caption;
        desktop::MarginReportWindow w([&](int k, int p, const QString &c) {
            kind = k;
            percent = p;
            caption = c;
        });
        QCOMPARE(w.percentBox()->currentText(), S("50%"));
        w.kindBox()->setCurrentIndex(1);
        QCOMPARE(w.percentBox()->currentText(), S("10%"));
        w.percentBox()->setCurrentText(S("30%"));
        w.start();
        QCOMPARE(kind, 1);
        QCOMPARE(percent, 30);
        QCOMPARE(caption, S("Report part records where  - Retail margin is LESS than  30"));
        desktop::MarginReportWindow other([&](int k, int p, const QString &) { kind = k, percent = p; });
        other.kindBox()->setCurrentIndex(2);
        QVERIFY(!other.percentBox()->isEnabled());
        other.start();
        QCOMPARE(kind, 2);
        QCOMPARE(percent, 0);
    }

    void shouldRefuseToDelinkTheRecordsOwnNumber()
    {
        StockFixture f;
        f.addPart(S("P000001"), S("ABC123"));
        f.addSource(S("ACME"), S("ABC123"), "10", S("P000001"));
        desktop::StockRecordWindow w(f.ctx, {nullptr, f.ts.dataDirectory(), {}});
        QVERIFY(w.openForEdit(S("P000001")));
        auto *sources = w.findChildren<QTableWidget *>().value(0);
        QVERIFY(sources && sources->rowCount() == 1);
        sources->setCurrentCell(0, 0);
        QAction *remove = nullptr;
        for (QAction *a : w.findChildren<QAction *>())
            if (a->text() == S("Remove the selected part as a link"))
                remove = a;
        QVERIFY(remove);
        f.prompter.expectWarn(stock::numbertext::DelinkSelf);
        remove->trigger();
        QVERIFY(f.prompter.verifyDone());
        w.closeAndSave();
    }

    void shouldCutTheBinRangeAtFifty()
    {
        StockFixture f;
        QStringList bins;
        for (int i = 0; i < 70; ++i)
            bins << S("B%1").arg(i, 3, 10, QLatin1Char('0'));
        desktop::BinRangeDialog d(bins, f.prompter);
        QCOMPARE(d.toBox()->currentIndex(), 1);
        f.prompter.expectInform(stock::numbertext::BinRangeTooLong);
        d.toBox()->setCurrentIndex(60);
        Q_EMIT d.toBox()->activated(60);
        QCOMPARE(d.range().to, S("B050"));
        Q_EMIT d.fromBox()->activated(10);
        QCOMPARE(d.range().to, S("B010"));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldPrintTheAvailabilityAdvice()
    {
        QTemporaryDir dir;
        desktop::PartAvailabilityDialog d({S("2 x BP100 BRAKE PADS")}, dir.path(), S("13/12/2026"), true, nullptr);
        const QString path = d.printList();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()),
                 S("AVAILABILITY ADVICE13/12/2026\n\nYou have insufficient stock of these items. One off orders have been "
                   "created\n\n2 x BP100 BRAKE PADS\n"));
    }
};

QTEST_MAIN(TestPriceWindows)
#include "tst_pricewindows.moc"
