// SPDX-License-Identifier: GPL-3.0-or-later
// The reason dialog and the stock record window over a real store.
#include "StockFixture.h"

#include "stock/ReasonDialog.h"
#include "stock/StockRecordWindow.h"

#include <QLineEdit>
#include <QPushButton>

using namespace lumora;
using lumora::desktop::ReasonDialog;
using lumora::desktop::StockRecordWindow;
using lumora::test::StockFixture;
using store::Row;

class TestStockWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shouldDescribeOtherInTheTextField()
    {
        // The fourth field is left empty and the fifth false here, unlike the cost-mode case
        // below, and the dialog is expected to start on CountDifference.
        ReasonDialog d(stock::PendingAdjustment{-2, -5, u'A', {}, false});
        QCOMPARE(d.windowTitle(), QStringLiteral("Reason for change"));
        QCOMPARE(d.reason(), stock::reason::CountDifference);
        // choosing "Other" puts the list back on its first entry and asks for a description
        const int other = d.reasonBox()->findText(stock::reason::Other);
        d.reasonBox()->setCurrentIndex(other);
        // setCurrentIndex alone does not emit activated, which Qt sends only on a user's choice,
        // so the signal is emitted by hand to reach the dialog's handler.
        Q_EMIT d.reasonBox()->activated(other);
        // The box shows CountDifference again while reason() comes from the text field, as the
        // next checks show.
        QCOMPARE(d.reasonBox()->currentText(), stock::reason::CountDifference);
        QVERIFY(!d.otherEdit()->isHidden());
        QCOMPARE(d.otherEdit()->maxLength(), 60);
        d.otherEdit()->setText(QStringLiteral("lost in transit"));
        QCOMPARE(d.reason(), QStringLiteral("lost in transit"));
        // opening the list again hides and empties the description
        d.reasonBox()->showPopup();
        d.reasonBox()->hidePopup();
        QVERIFY(d.otherEdit()->isHidden());
        QVERIFY(d.otherEdit()->text().isEmpty());
    }

    void shouldOfferOnlyCostChangeInCostMode()
    {
        // Cost mode (fifth field true, preset reason CostChange) is expected to shrink the list to
        // that single reason and lock it.
        ReasonDialog d(stock::PendingAdjustment{0, 8, u'V', stock::reason::CostChange, true});
        QCOMPARE(d.reasonBox()->count(), 1);
        QVERIFY(!d.reasonBox()->isEnabled());
        QCOMPARE(d.reason(), stock::reason::CostChange);
    }

    void shouldShowTheRecordAndSaveByTheRules()
    {
        StockFixture f;
        // With manual stock editing off, the window is expected to add "Restricted editing" to its
        // title and lock In Hand and Our Retail while leaving Cost editable.
        f.ctx.manualStockEditAllowed = false;
        f.addPart(QStringLiteral("LUM000001"), QStringLiteral("BP100"),
                  Row{{QStringLiteral("Trade Price"), QVariant()}, {QStringLiteral("BasePrice"), test::money("12")}});
        StockRecordWindow w(f.ctx, {nullptr, f.ts.dataDirectory()});
        QVERIFY(w.openForEdit(QStringLiteral("LUM000001"), 0));
        QCOMPARE(w.windowTitle(), QStringLiteral("Stock Records of Parts     -    Restricted editing"));
        // fieldWidget finds a field by its caption; the cast gives null if that field is not a
        // QLineEdit.
        const auto line = [&w](const char *caption) { return qobject_cast<QLineEdit *>(w.fieldWidget(QString::fromLatin1(caption))); };
        QCOMPARE(line("Part Number")->text(), QStringLiteral("BP100"));
        // Our Retail is not stored on the part, so 40.00 is a figure the window derives when it
        // opens the record.
        QCOMPARE(line("Our Retail")->text(), QStringLiteral("40.00"));
        QVERIFY(!line("In Hand")->isEnabled());
        QVERIFY(!line("Our Retail")->isEnabled());
        QVERIFY(line("Cost")->isEnabled());
        line("Description")->setText(QStringLiteral("front pads"));

        // buttons of features to come say so
        f.prompter.expectInform(QStringLiteral("This function is not available on this workstation"));
        // The button is found by its caption rather than by object name.
        for (QPushButton *b : w.findChildren<QPushButton *>())
            if (b->text() == QLatin1String("Part Notes"))
                b->click();

        w.closeAndSave();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        const Row r = f.stockRow(QStringLiteral("LUM000001"));
        // The description typed in lower case is stored in upper case.
        QCOMPARE(r.text(QStringLiteral("Description")), QStringLiteral("FRONT PADS"));
        QCOMPARE(test::moneyText(r, QStringLiteral("Trade Price")), QStringLiteral("33.33")); // base raised to cost 20 first
        // verifyDone passes only when every queued prompt has been used.
        QVERIFY(f.prompter.verifyDone());
    }
};

QTEST_MAIN(TestStockWindow)
#include "tst_stockwindow.moc"
