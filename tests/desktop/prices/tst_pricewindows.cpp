// SPDX-License-Identifier: GPL-3.0-or-later
// The price maintenance windows and the part number windows as a clerk drives them: the price
// increase utility with its question and preview, the cost-plus refusal, the margin report
// choices, the stock record's link removal and its unsaved typing around part number operations,
// the bin range and the availability advice.
#include "StockFixture.h"

#include "jobs/JobToDocument.h"
#include "jobs/JobWindows.h"
#include "prices/PriceWindows.h"
#include "stock/PartNumberDialogs.h"
#include "stock/StockRecordWindow.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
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
// Short alias for QStringLiteral. As a macro it ignores the anonymous namespace and is visible for
// the rest of the file.
#define S QStringLiteral

prices::PriceContext contextOf(StockFixture &f)
{
    // Only the store, prompter and clock come from the fixture. The other members are left null or
    // empty, with a progress callback from platform::noProgress(). The data directory is then set
    // to the test store's.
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
        // With false the field box offers two fields. The window made with true below offers only
        // one.
        desktop::PriceIncreaseWindow w(ctx, false);
        QCOMPARE(w.windowTitle(), S("Price Increase Utility"));
        QCOMPARE(w.fieldBox()->count(), 2);
        int previewed = -1;
        // Replaces the preview with a callback that records how many edits the plan holds and
        // returns true to let the increase go ahead. The single part gives exactly one edit.
        w.setPreview([&](const prices::PricePlan &plan) {
            previewed = int(plan.edits.size());
            return true;
        });
        w.percentEdit()->setText(S("10"));
        // The prompter must see exactly this question and answers yes. Retail is then raised 10%:
        // 10.00 becomes 11.00.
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
        // Emits editingFinished directly, as if the clerk had left the field. That is what makes
        // the window fill the trade field, here 36 from a retail of 40.
        QMetaObject::invokeMethod(again.retailEdit(), "editingFinished");
        QCOMPARE(again.tradeEdit()->text(), S("36"));
        // Trade 50 is above retail 40, so applyCostPlus must warn. verifyDone() shows the warning
        // came and nothing else was asked.
        again.tradeEdit()->setText(S("50"));
        f.prompter.expectWarn(prices::pricetext::TradeBelowRetail);
        again.applyCostPlus();
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldHandTheMarginChoiceOn()
    {
        int kind = -1, percent = -1;
        QString caption;
        // The window hands the choice to this callback when start() is called; it stores what it
        // received for the checks.
        desktop::MarginReportWindow w([&](int k, int p, const QString &c) {
            kind = k;
            percent = p;
            caption = c;
        });
        QCOMPARE(w.percentBox()->currentText(), S("50%"));
        w.kindBox()->setCurrentIndex(1);
        // Changing the report kind resets the percentage, from 50% for kind 0 to 10% for kind 1.
        QCOMPARE(w.percentBox()->currentText(), S("10%"));
        w.percentBox()->setCurrentText(S("30%"));
        w.start();
        QCOMPARE(kind, 1);
        QCOMPARE(percent, 30);
        // The double space inside the caption is part of the expected text.
        QCOMPARE(caption, S("Report part records where  - Retail margin is LESS than  30"));
        // The comma operator assigns both values; the caption is ignored here.
        desktop::MarginReportWindow other([&](int k, int p, const QString &) { kind = k, percent = p; });
        other.kindBox()->setCurrentIndex(2);
        // Kind 2 disables the percentage, and start() then passes 0.
        QVERIFY(!other.percentBox()->isEnabled());
        other.start();
        QCOMPARE(kind, 2);
        QCOMPARE(percent, 0);
    }

    void shouldRefuseToDelinkTheRecordsOwnNumber()
    {
        StockFixture f;
        f.addPart(S("P000001"), S("ABC123"));
        // The only source carries the record's own number ABC123, so removing it as a link must be
        // refused.
        f.addSource(S("ACME"), S("ABC123"), "10", S("P000001"));
        desktop::StockRecordWindow w(f.ctx, {nullptr, f.ts.dataDirectory(), {}});
        QVERIFY(w.openForEdit(S("P000001")));
        // The first QTableWidget child is taken to be the sources grid. value(0) gives null if
        // there is none, hence the check.
        auto *sources = w.findChildren<QTableWidget *>().value(0);
        QVERIFY(sources && sources->rowCount() == 1);
        sources->setCurrentCell(0, 0);
        QAction *remove = nullptr;
        // The action is found by its menu text, so changing that text breaks this lookup.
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
        // setCurrentIndex does not emit activated, so the signal is emitted by hand as a clerk's
        // pick would emit it. Picking 60 from index 0 is cut to B050 with the BinRangeTooLong
        // notice.
        d.toBox()->setCurrentIndex(60);
        Q_EMIT d.toBox()->activated(60);
        QCOMPARE(d.range().to, S("B050"));
        // Moving the start to B010 brings the end back to B010 without a second notice, which
        // verifyDone confirms.
        Q_EMIT d.fromBox()->activated(10);
        QCOMPARE(d.range().to, S("B010"));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldKeepTypingAcrossAPartNumberOperation_data()
    {
        // Answer is a platform::Answer as int. Shown is the field's text in uppercase after the
        // operation, stored is the saved Description, and sourceDeleted says whether OLD99's
        // source row is gone.
        QTest::addColumn<int>("answer"); // -1: nothing typed, so nothing is asked
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("sourceDeleted");
        QTest::newRow("yes saves, then the source goes") << int(platform::Answer::Yes) << S("FRONT PADS") << S("FRONT PADS") << true;
        QTest::newRow("no lets the typing go") << int(platform::Answer::No) << S("BRAKE PAD SET") << S("BRAKE PAD SET") << true;
        QTest::newRow("cancel does nothing") << int(platform::Answer::Cancel) << S("FRONT PADS") << S("BRAKE PAD SET") << false;
        QTest::newRow("nothing typed, nothing asked") << -1 << S("BRAKE PAD SET") << S("BRAKE PAD SET") << true;
    }

    void shouldKeepTypingAcrossAPartNumberOperation()
    {
        QFETCH(int, answer);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        QFETCH(bool, sourceDeleted);
        // GIVEN a record with a second source, open in the window
        StockFixture f;
        f.addPart(S("P000001"), S("ABC123"));
        f.addSource(S("ACME"), S("ABC123"), "10", S("P000001"));
        f.addSource(S("SUP2"), S("OLD99"), "12", S("P000001"));
        desktop::StockRecordWindow w(f.ctx, {nullptr, f.ts.dataDirectory(), {}});
        QVERIFY(w.openForEdit(S("P000001")));
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto *description = qobject_cast<QLineEdit *>(w.fieldWidget(S("Description")));
        // The description has focus as soon as the window opens. selectAll makes the typing
        // replace BRAKE PAD SET.
        QCOMPARE(QApplication::focusWidget(), description);
        // WHEN the clerk types a description and, without saving, deletes the other source
        if (answer >= 0) {
            description->selectAll();
            QTest::keyClicks(description, S("front pads"));
            f.prompter.expectAsk(stock::stocktext::SaveBeforeNumbers, platform::Answer(answer));
        }
        // Cancel stops before the delete question, so the prompter expects it in every other row.
        if (answer != int(platform::Answer::Cancel))
            f.prompter.expectConfirm(stock::numbertext::DeleteSourceQuestion(S("OLD99"), S("SUP2")), true);
        auto *sources = w.findChildren<QTableWidget *>().value(0);
        // Exactly one grid cell holds OLD99; its row is selected so the delete acts on that
        // source, not on the record's own ABC123.
        const auto other = sources->findItems(S("OLD99"), Qt::MatchExactly);
        QCOMPARE(other.size(), 1);
        sources->setCurrentCell(other.first()->row(), 0);
        QAction *remove = nullptr;
        for (QAction *a : w.findChildren<QAction *>())
            if (a->text() == S("Delete an existing source"))
                remove = a;
        QVERIFY(remove);
        remove->trigger();
        // THEN the typing was saved (Yes), dropped (No) or is still there (Cancel)
        QVERIFY(f.prompter.verifyDone());
        // Compared in uppercase, so the check holds whatever case the field displays.
        QCOMPARE(description->text().toUpper(), shown);
        QCOMPARE(f.stockRow(S("P000001")).text(S("Description")), stored);
        QCOMPARE(f.s->count(S("Source"), {store::Equals(S("Part #"), S("OLD99"))}) == 0, sourceDeleted);
        // The grid is refreshed with the store: one source left after a delete, two after Cancel.
        QCOMPARE(sources->rowCount(), sourceDeleted ? 1 : 2);
        QTest::keyClick(&w, Qt::Key_Escape);
        QCOMPARE(w.result(), int(QDialog::Rejected));
    }

    void shouldPrintTheAvailabilityAdviceByKeyboard()
    {
        // GIVEN the advice of a job short of brake pads, with the reports folder not made yet
        StockFixture f;
        QTemporaryDir dir;
        jobs::JobContext jc(*f.s, f.prompter, f.clock, f.waiter);
        // The reports folder is only named, not created, so printing has to make it.
        jc.reportsDirectory = dir.filePath(S("reports"));
        desktop::JobWindowServices services(jc);
        const jobs::AvailabilityAdvice advice{{jobs::AvailabilityLine(S("BP100"), S("BRAKE PADS"))}, false};
        desktop::AvailabilityAdviceDialog d(services, advice);
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE(d.windowTitle(), S("Availability advice"));
        // WHEN "Print list" is pressed from the keyboard THEN Jobfail.txt holds the list
        QPushButton *print = nullptr;
        for (QPushButton *b : d.findChildren<QPushButton *>())
            if (b->text() == S("Print list"))
                print = b;
        QVERIFY(print);
        // Space on the focused button presses it, as a keyboard user would.
        print->setFocus();
        QTest::keyClick(print, Qt::Key_Space);
        QFile file(dir.filePath(S("reports/Jobfail.txt")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file uses CRLF line ends: a heading line, a blank line, the notice, a blank line,
        // then each AvailabilityLine.
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 S("AVAILABILITY ADVICE04/03/2026\r\n\r\nYou have insufficient stock of these items.\r\n\r\n")
                     + jobs::AvailabilityLine(S("BP100"), S("BRAKE PADS")) + S("\r\n"));
        // AND Escape is Cancel, Enter is "Order and Continue"
        QTest::keyClick(&d, Qt::Key_Escape);
        QCOMPARE(d.result(), int(QDialog::Rejected));
        // A new dialog is needed because Escape closed the first. Return goes to the focused
        // widget and accepts, which is Order and Continue.
        desktop::AvailabilityAdviceDialog again(services, advice);
        again.show();
        QVERIFY(QTest::qWaitForWindowActive(&again));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &again, Qt::Key_Return);
        QCOMPARE(again.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestPriceWindows)
#include "tst_pricewindows.moc"
