// SPDX-License-Identifier: GPL-3.0-or-later
// The batch window offscreen: its buttons and options, a new batch with "Do both the above" to a
// chosen folder and a PDF saved from the preview, an unknown old batch, and the daily report's
// question and calendar.
#include "AccountsFixture.h"

#include "accounts/AccountsWindows.h"
#include "print/DocumentPreviewDialog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace lumora;
using namespace Qt::StringLiterals;
using lumora::test::AccountsFixture;

class TestAccountsWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (test::skipWithoutServer())
            QSKIP("no PostgreSQL server");
    }

    void shouldOfferTheOptionsOfThePackage_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("no package") << u""_s << QStringList{u"Print out a hard copy report"_s};
        QTest::newRow("Sage") << u"Sage Line 50"_s
                              << QStringList{u"Print out a hard copy report"_s, u"Export to Sage Line 50 format"_s,
                                             u"Do both the above"_s};
    }
    void shouldOfferTheOptionsOfThePackage()
    {
        QFETCH(QString, package);
        QFETCH(QStringList, options);
        AccountsFixture f;
        f.setPackage(package);
        f.s->update(u"Histhead"_s, store::Row{{u"Account Batch"_s, 7}}, {store::Equals(u"Invoice #"_s, 2001)});
        desktop::AccountsWindowServices services(f.ctx);
        desktop::BatchReportDialog dialog(services);
        QCOMPARE(dialog.windowTitle(), u"Batch Report "_s);
        QCOMPARE(dialog.lastBatchLabel()->text(), u"(Last batch number was 7)"_s);
        QStringList seen;
        for (QRadioButton *r : dialog.options())
            seen << r->text();
        QCOMPARE(seen, options);
        QVERIFY(dialog.options().last()->isChecked());
        if (package.isEmpty())
            QCOMPARE(accounts::AccountsPackage(*f.s), u"None"_s);
        // Typing an old number swaps the buttons; clearing it swaps them back.
        QVERIFY(dialog.newBatchButton()->isEnabled() && dialog.newBatchButton()->isDefault());
        QVERIFY(!dialog.okButton()->isEnabled());
        QTest::keyClicks(dialog.repeatEdit(), u"3"_s);
        QVERIFY(!dialog.newBatchButton()->isEnabled());
        QVERIFY(dialog.okButton()->isEnabled() && dialog.okButton()->isDefault());
        dialog.repeatEdit()->clear();
        QVERIFY(dialog.newBatchButton()->isEnabled() && !dialog.okButton()->isEnabled());
    }

    void shouldBatchWithBothOutputsToAFolderAndAPdf()
    {
        // GIVEN QuickBooks and the batch window with its default option
        AccountsFixture f;
        f.setPackage(u"Quickbooks >2007"_s);
        QTemporaryDir out;
        const QString pdf = out.filePath(u"batch.pdf"_s);
        f.prompter.expectConfirm(accounts::text::FewerThanTen, true);
        f.prompter.expectFolder(accounts::text::ChooseFolder, out.path());
        f.prompter.expectInform(accounts::text::ExportedTo + out.path());
        desktop::AccountsWindowServices services(f.ctx);
        desktop::BatchReportDialog dialog(services);
        dialog.show();
        QCOMPARE(dialog.options().last()->text(), u"Do both the above"_s);
        // WHEN Enter runs the new batch and the preview is saved as a PDF and closed
        bool saved = false;
        QString error;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *preview = qobject_cast<desktop::DocumentPreviewDialog *>(QApplication::activeModalWidget());
            if (!preview)
                return;
            poll.stop();
            saved = preview->saveAsPdf(pdf, &error);
            QTest::keyClick(preview, Qt::Key_Escape);
        });
        poll.start();
        QTest::keyClick(&dialog, Qt::Key_Return);
        // THEN the batch is made, printed, exported and the window closed
        QVERIFY2(saved, qPrintable(error));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("%PDF"));
        QVERIFY(QFile::exists(out.filePath(u"LumoraBatch1.iif"_s)));
        QCOMPARE(f.batchOf(2005), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldKeepTheWindowForAnUnknownBatch()
    {
        AccountsFixture f;
        desktop::AccountsWindowServices services(f.ctx);
        bool shown = false;
        services.showReport = [&](const accounts::AccountReport &) { return shown = true; };
        desktop::BatchReportDialog dialog(services);
        dialog.show();
        f.prompter.expectInform(accounts::text::BatchNotFound);
        QTest::keyClicks(dialog.repeatEdit(), u"9"_s);
        QTest::keyClick(dialog.repeatEdit(), Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QVERIFY(!shown);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldPrintTheDailyReportOfTheChosenDay()
    {
        AccountsFixture f;
        desktop::AccountsWindowServices services(f.ctx);
        std::optional<accounts::AccountReport> shown;
        services.showReport = [&](const accounts::AccountReport &r) {
            shown = r;
            return true;
        };
        // No to the question: no calendar.
        f.prompter.expectConfirm(accounts::text::DailyQuestion, false);
        desktop::OpenDailyReport(nullptr, services);
        // The calendar opens on today; a day without invoices says so and stays.
        desktop::DailyReportDialog calendar(services);
        calendar.show();
        QCOMPARE(calendar.calendar()->selectedDate(), QDate(2026, 12, 13));
        QCOMPARE(calendar.calendar()->toolTip(), u"Double click on date to generate report"_s);
        f.prompter.expectInform(accounts::text::NoInvoicesToday);
        calendar.report(QDate(2026, 12, 1));
        QVERIFY(calendar.isVisible());
        QVERIFY(!shown);
        // Enter on a day with invoices prints its report and closes the calendar.
        calendar.calendar()->setSelectedDate(QDate(2026, 12, 11));
        Q_EMIT calendar.calendar()->activated(QDate(2026, 12, 11));
        QVERIFY(shown);
        QVERIFY(shown->daily);
        QCOMPARE(shown->firstInvoice, 603);
        QCOMPARE(calendar.result(), int(QDialog::Accepted));
        QCOMPARE(accounts::UnbatchedCount(*f.s), 8);
        QVERIFY(f.prompter.verifyDone());
    }
};

QTEST_MAIN(TestAccountsWindows)
#include "tst_accountswindows.moc"
