// SPDX-License-Identifier: GPL-3.0-or-later
// Book-keeping batches on the fixture history: numbering, the refusals, the export files byte for
// byte against golden files (also under a comma-decimal locale), the repeat, the folder rules,
// write errors, and the printed accounts and daily reports on the recording surface.
#include "AccountsFixture.h"

#include "accounts/AccountsBatch.h"
#include "print/NumberFormat.h"
#include "print/Surface.h"

#include <QLocale>
#include <QTemporaryDir>

using namespace lumora;
using namespace Qt::StringLiterals;
using lumora::test::AccountsFixture;

namespace {

// Reads a reference file under the LUMORA_ACCOUNTS_GOLDEN folder. A missing file gives a marker
// naming it, so the failed comparison shows which one is absent.
QByteArray golden(const QString &name)
{
    QFile f(QStringLiteral(LUMORA_ACCOUNTS_GOLDEN) + u"/"_s + name);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing golden file " + name.toUtf8() + ">";
    return f.readAll();
}

// The marker carries the path, so a failed comparison says which export file was not written.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing " + path.toUtf8() + ">");
}

// Lists files and subfolders, so a folder blocking an export name shows up. The list is sorted
// case-sensitively: "Notes.txt" comes before "lumorabatch9.iif" because upper-case letters sort
// before lower-case.
QStringList filesIn(const QString &dir)
{
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

/// The texts drawn on the same line as an item, left to right.
QStringList lineOf(const print::RecordingSurface &surface, const print::RecordedItem &item)
{
    QList<print::RecordedItem> row;
    // Only items with exactly the same y count as one line; a one-unit offset puts a text on
    // another line.
    for (const print::RecordedItem &i : surface.texts(item.page))
        if (i.pos().y() == item.pos().y())
            row << i;
    std::sort(row.begin(), row.end(), [](const auto &a, const auto &b) { return a.pos().x() < b.pos().x(); });
    QStringList texts;
    for (const auto &i : row)
        texts << i.text;
    return texts;
}

} // namespace

class TestAccountsBatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (test::skipWithoutServer())
            QSKIP("no PostgreSQL server");
    }

    void shouldNumberBatchesFromOneAndCarryOn()
    {
        // GIVEN eight unbatched invoices and no batch yet
        AccountsFixture f;
        // A fresh fixture has no batch yet and eight unbatched invoices.
        QCOMPARE(accounts::LastBatchNumber(*f.s), 0);
        QCOMPARE(accounts::UnbatchedCount(*f.s), 8);
        // WHEN a new batch runs
        f.prompter.expectConfirm(accounts::text::FewerThanTen, true);
        int batch = 0;
        // Print output, no hooks; the new number is written through &batch.
        QVERIFY(accounts::RunNewBatch(f.ctx, accounts::BatchOutput::Print, {}, &batch).isDone());
        // THEN it is batch 1 and holds every invoice
        QCOMPARE(batch, 1);
        for (int key = 2001; key <= 2008; ++key)
            QCOMPARE(f.batchOf(key), 1);
        QCOMPARE(f.log, QStringList({u"BATCH No 1 started"_s, u"BATCH No 1 finished"_s}));

        // GIVEN batch 7 is the last and one new invoice is waiting
        f.s->update(u"Histhead"_s, store::Row{{u"Account Batch"_s, 7}}, {});
        f.header({2009, 609, QDate(2026, 12, 13), 100, u"ALAN SMITH"_s, {}, "1.00", "0.20", "0.50", u"p1"_s, u"i0"_s, u"A"_s});
        QCOMPARE(accounts::LastBatchNumber(*f.s), 7);
        f.prompter.expectConfirm(accounts::text::FewerThanTen, true);
        QVERIFY(accounts::RunNewBatch(f.ctx, accounts::BatchOutput::Print, {}, &batch).isDone());
        // The last number was 7, so the new batch is 7 + 1 = 8. It takes only invoice 2009; the
        // earlier invoices keep 7.
        QCOMPARE(batch, 8);
        QCOMPARE(f.batchOf(2009), 8);
        QCOMPARE(f.batchOf(2001), 7);
        // Numbers keep growing past a short integer's limit.
        f.s->update(u"Histhead"_s, store::Row{{u"Account Batch"_s, 40000}}, {store::Equals(u"Invoice #"_s, 2009)});
        f.header({2010, 610, QDate(2026, 12, 13), 100, u"ALAN SMITH"_s, {}, "1.00", "0.20", "0.50", u"p1"_s, u"i0"_s, u"A"_s});
        QCOMPARE(*accounts::StampNewBatch(*f.s), 40001);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldRefuseWithoutChangingAnything_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("nothing to batch") << u"none"_s;
        QTest::newRow("No to fewer than ten") << u"no"_s;
        QTest::newRow("unknown batch number") << u"unknown"_s;
    }
    // Each kind of refusal must end not done, with no print call, no file in the folder, no log
    // line and every expected prompt used.
    void shouldRefuseWithoutChangingAnything()
    {
        QFETCH(QString, kind);
        AccountsFixture f;
        f.setPackage(u"Sage Line 50"_s);
        QTemporaryDir out;
        accounts::BatchHooks hooks;
        hooks.exportFolder = out.path();
        bool printed = false;
        // Records any print call; the refusals must never reach it.
        hooks.print = [&](const accounts::AccountReport &) { return printed = true; };
        Outcome o;
        if (kind == u"none"_s) {
            // Stamping every header with 2 leaves nothing unbatched, so the run can only inform
            // and stop.
            f.s->update(u"Histhead"_s, store::Row{{u"Account Batch"_s, 2}}, {});
            f.prompter.expectInform(accounts::text::NoInvoicesToBatch);
            o = accounts::RunNewBatch(f.ctx, accounts::BatchOutput::Both, hooks);
        } else if (kind == u"no"_s) {
            f.prompter.expectConfirm(accounts::text::FewerThanTen, false);
            o = accounts::RunNewBatch(f.ctx, accounts::BatchOutput::Both, hooks);
            // Answering No leaves all eight invoices unbatched.
            QCOMPARE(accounts::UnbatchedCount(*f.s), 8);
        } else {
            f.prompter.expectInform(accounts::text::BatchNotFound);
            // A fresh fixture has no batch 3 to repeat.
            o = accounts::RepeatBatch(f.ctx, 3, accounts::BatchOutput::Both, hooks);
        }
        QVERIFY(!o.isDone());
        QVERIFY(!printed);
        QCOMPARE(filesIn(out.path()), QStringList());
        QVERIFY(f.log.isEmpty());
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldWriteTheGoldenFiles_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("commaLocale");
        // Sage output is the pair LMCUS1.csv/LMTRN1.csv, QuickBooks output the single
        // LumoraBatch1.iif. The 1 is the batch number.
        const QStringList sage{u"LMCUS1.csv"_s, u"LMTRN1.csv"_s};
        const QStringList qb{u"LumoraBatch1.iif"_s};
        // Each package runs twice, once under a comma-decimal locale. Both runs compare with the
        // same golden file, so the export must not follow the default locale.
        for (const bool comma : {false, true}) {
            const char *suffix = comma ? " (comma decimals)" : "";
            QTest::addRow("Sage Line 50%s", suffix) << u"Sage Line 50"_s << u"sage50"_s << sage << comma;
            QTest::addRow("Sage 2012%s", suffix) << u"Sage 2012"_s << u"sage2012"_s << sage << comma;
            QTest::addRow("Quickbooks >2007%s", suffix) << u"Quickbooks >2007"_s << u"quickbooks"_s << qb << comma;
            // Both QuickBooks variants share the "quickbooks" golden folder, so both must write
            // identical bytes.
            QTest::addRow("Quickbooks 2001%s", suffix) << u"Quickbooks 2001"_s << u"quickbooks"_s << qb << comma;
        }
    }
    void shouldWriteTheGoldenFiles()
    {
        QFETCH(QString, package);
        QFETCH(QString, folder);
        QFETCH(QStringList, files);
        QFETCH(bool, commaLocale);
        AccountsFixture f;
        f.setPackage(package);
        const QLocale before;
        if (commaLocale)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QTemporaryDir out;
        accounts::BatchHooks hooks;
        hooks.exportFolder = out.path();
        f.prompter.expectConfirm(accounts::text::FewerThanTen, true);
        f.prompter.expectInform(accounts::text::ExportedTo + out.path());
        const Outcome o = accounts::RunNewBatch(f.ctx, accounts::BatchOutput::Export, hooks);
        // The locale is restored before any check, because a failing QVERIFY returns at once and
        // would leave German as the default for later tests.
        QLocale::setDefault(before);
        QVERIFY(o.isDone());
        QCOMPARE(filesIn(out.path()), files);
        for (const QString &name : files)
            QCOMPARE(contents(out.filePath(name)), golden(folder + u"/"_s + name));
        // The export folder used is remembered in the registry under ThisComputer / Account Path.
        QCOMPARE(f.registry.text(u"ThisComputer"_s, u"Account Path"_s), out.path());
        QCOMPARE(f.logAlways.size(), 1);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldRepeatABatchWithTheSameBytesAndStamps()
    {
        // GIVEN batch 1 exported, then a new invoice issued
        AccountsFixture f;
        f.setPackage(u"Sage 2012"_s);
        QTemporaryDir first, second;
        accounts::BatchHooks hooks;
        hooks.exportFolder = first.path();
        f.prompter.expectConfirm(accounts::text::FewerThanTen, true);
        f.prompter.expectInform(accounts::text::ExportedTo + first.path());
        QVERIFY(accounts::RunNewBatch(f.ctx, accounts::BatchOutput::Export, hooks).isDone());
        // An invoice issued after batch 1, which the repeat must not pick up.
        f.header({2009, 609, QDate(2026, 12, 13), 100, u"ALAN SMITH"_s, {}, "1.00", "0.20", "0.50", u"p1"_s, u"i0"_s, u"A"_s});
        // WHEN batch 1 is repeated into another folder
        hooks.exportFolder = second.path();
        f.prompter.expectInform(accounts::text::ExportedTo + second.path());
        QVERIFY(accounts::RepeatBatch(f.ctx, 1, accounts::BatchOutput::Export, hooks).isDone());
        // THEN the files are the same bytes and no stamp moved
        QCOMPARE(filesIn(second.path()), filesIn(first.path()));
        for (const QString &name : filesIn(first.path()))
            QCOMPARE(contents(second.filePath(name)), contents(first.filePath(name)));
        // Repeating does not stamp: 2009 stays unbatched and the last number stays 1.
        QCOMPARE(f.batchOf(2009), 0);
        QCOMPARE(accounts::LastBatchNumber(*f.s), 1);
        QCOMPARE(f.log.last(), u"BATCH No 1 re printed"_s);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldExportOnlyIntoTheChosenFolder_data()
    {
        QTest::addColumn<bool>("chooses");
        QTest::newRow("a folder chosen") << true;
        QTest::newRow("Cancel") << false;
    }
    void shouldExportOnlyIntoTheChosenFolder()
    {
        QFETCH(bool, chooses);
        // GIVEN earlier files in the remembered folder and in the folder to be chosen
        AccountsFixture f;
        f.setPackage(u"Quickbooks >2007"_s);
        QTemporaryDir remembered, chosen;
        // Old files: an earlier batch in the remembered folder, and a lower-case batch file and an
        // unrelated note in the folder about to be chosen.
        for (const QString &path : {remembered.filePath(u"LumoraBatch0.iif"_s), chosen.filePath(u"lumorabatch9.iif"_s),
                                    chosen.filePath(u"Notes.txt"_s)}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old");
        }
        f.registry.setValue(u"ThisComputer"_s, u"Account Path"_s, remembered.path());
        // WHEN a batch is exported and the folder question is answered
        f.prompter.expectConfirm(accounts::text::FewerThanTen, true);
        f.prompter.expectFolder(accounts::text::ChooseFolder, chooses ? std::optional(chosen.path()) : std::nullopt);
        f.prompter.expectInform(chooses ? accounts::text::ExportedTo + chosen.path() : accounts::text::NothingExported);
        // No exportFolder hook is given, so the run must ask for a folder, offering the remembered
        // one.
        const Outcome o = accounts::RunNewBatch(f.ctx, accounts::BatchOutput::Export, {});
        // THEN only the chosen folder changes, and the stamps stand either way
        QCOMPARE(o.isDone(), chooses);
        // The invoices are stamped into batch 1 even when the folder question is cancelled.
        QCOMPARE(f.batchOf(2001), 1);
        QCOMPARE(filesIn(remembered.path()), QStringList({u"LumoraBatch0.iif"_s}));
        // After a choice, the old lumorabatch9.iif must be gone and LumoraBatch1.iif present,
        // while Notes.txt stays. After Cancel, the folder is untouched.
        QCOMPARE(filesIn(chosen.path()), chooses ? QStringList({u"LumoraBatch1.iif"_s, u"Notes.txt"_s})
                                                 : QStringList({u"Notes.txt"_s, u"lumorabatch9.iif"_s}));
        // The remembered folder moves only when a folder was chosen.
        QCOMPARE(f.registry.text(u"ThisComputer"_s, u"Account Path"_s), chooses ? chosen.path() : remembered.path());
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldNameTheFileThatCannotBeWritten()
    {
        // GIVEN a folder where the customer file's name is taken by a folder
        QTemporaryDir out;
        // A folder named like the customer file makes writing that file fail.
        QVERIFY(QDir(out.path()).mkdir(u"LMCUS4.csv"_s));
        // Two files for batch 4, the transaction file listed first.
        const std::vector<accounts::ExportFile> files{{u"LMTRN4.csv"_s, "a\r\n"}, {u"LMCUS4.csv"_s, "b\r\n"}};
        // WHEN the files are written
        const Outcome o = accounts::WriteExportFiles(files, out.path());
        // THEN the failure names the file and nothing half-written is left
        QVERIFY(o.isRefused());
        QVERIFY2(o.message.contains(u"LMCUS4.csv"_s), qPrintable(o.message));
        // After the failure the folder holds the blocking folder and LMTRN4.csv, and nothing else.
        QCOMPARE(filesIn(out.path()), QStringList({u"LMCUS4.csv"_s, u"LMTRN4.csv"_s}));
        QVERIFY(QFileInfo(out.filePath(u"LMCUS4.csv"_s)).isDir());
    }

    void shouldPrintTheAccountsReport_data()
    {
        QTest::addColumn<bool>("profitControl");
        QTest::newRow("without profit control") << false;
        QTest::newRow("with profit control") << true;
    }
    void shouldPrintTheAccountsReport()
    {
        QFETCH(bool, profitControl);
        AccountsFixture f;
        // On a fresh fixture this stamps all eight invoices into batch 1.
        QCOMPARE(*accounts::StampNewBatch(*f.s), 1);
        const auto report = accounts::BatchReport(*f.s, 1, f.clock.today(), profitControl);
        QVERIFY(report);
        print::RecordingSurface surface = print::RecordingSurface::a4(300);
        QVERIFY(accounts::LayOutAccountReport(*report, surface, print::PrintSettings{}, u"£"_s, u"dd/MM/yyyy"_s));
        // Formats an amount the way the layout prints it, so expected texts match exactly.
        auto m10 = [](const char *v) { return print::FormatMoney10(Money::fromString(QString::fromLatin1(v)), u"£"_s); };

        // Payment sections: the account method with its two invoices and their totals.
        const print::RecordedItem account = surface.findText(u"ACCOUNTS REPORT - ACCOUNT"_s);
        QVERIFY(!account.text.isEmpty());
        // The batch line and the column heading "Invoice" must appear the same number of times.
        // The report-date line appears once more than either.
        QCOMPARE(surface.countText(u"INVOICE BATCH No: 1"_s), surface.countText(u"Invoice"_s));
        QCOMPARE(surface.countText(u"Date of report:13/12/2026"_s), surface.countText(u"Invoice"_s) + 1);
        // Invoice 601's row, left to right: number, date, customer, then three amounts, where 100
        // + 20 = 120.
        QCOMPARE(lineOf(surface, surface.findText(u"601"_s)),
                 QStringList({u"601"_s, u"10/12/2026"_s, u"ALAN SMITH"_s, m10("100"), m10("20"), m10("120")}));
        // Collects every "Totals:" item on all pages. The first belongs to the account section: 90
        // + 18 = 108.
        const QList<print::RecordedItem> totals = [&] {
            QList<print::RecordedItem> t;
            for (const auto &i : surface.texts())
                if (i.text == u"Totals:"_s)
                    t << i;
            return t;
        }();
        QVERIFY(!totals.isEmpty());
        QCOMPARE(lineOf(surface, totals.first()), QStringList({u"Totals:"_s, m10("90"), m10("18"), m10("108")}));
        // A payment method without invoices still gets a section heading, with "No Invoices to
        // report" on the same line.
        QCOMPARE(surface.countText(u"ACCOUNTS REPORT - DEBIT CARD     No Invoices to report"_s), 1);
        // Sale types after the first.
        QCOMPARE(surface.countText(u"ACCOUNTS REPORT - EU EXPORT"_s), 1);
        QCOMPARE(surface.countText(u"ACCOUNTS REPORT - HOME"_s), 0);
        // Locations and margins only with profit control.
        QCOMPARE(surface.countText(u"%GP"_s) > 0, profitControl);
        QCOMPARE(surface.countText(u"ACCOUNTS REPORT - MAIN"_s) > 0, profitControl);
        QCOMPARE(surface.countText(u"ACCOUNTS REPORT - ESTIMATES"_s), 0);
        QCOMPARE(surface.countText(u"MARGIN THIS REPORT:"_s), profitControl ? 1 : 0);

        // The summary on its own last page.
        const int last = surface.pageCount();
        QCOMPARE(surface.countText(u"ACCOUNTS REPORT - Summary"_s, last), 1);
        QCOMPARE(surface.countText(u"Invoices    601  to  608"_s, last), 1);
        QCOMPARE(surface.countText(u"Dated    10/12/2026  to  13/12/2026"_s, last), 1);
        QCOMPARE(surface.countText(u"INTERNAL"_s, last), 0);
        auto m14 = [](const char *v) { return print::FormatMoney(Money::fromString(QString::fromLatin1(v)), 14, u"£"_s); };
        // Paid: cash -5.50/-1.10, card 0, cheque 40/8, PayPal 75.25/0, BACS 200/0.
        QCOMPARE(lineOf(surface, surface.findText(u"TAKINGS PAID (excl Internals):"_s, last)),
                 QStringList({u"TAKINGS PAID (excl Internals):"_s, m14("309.75"), m14("6.90"), m14("316.65")}));
        QCOMPARE(lineOf(surface, surface.findText(u"TAKINGS ON ACCOUNT:"_s, last)),
                 QStringList({u"TAKINGS ON ACCOUNT:"_s, m14("90"), m14("18"), m14("108")}));
        QCOMPARE(lineOf(surface, surface.findText(u"TOTAL BUSINESS THIS REPORT:"_s, last)),
                 QStringList({u"TOTAL BUSINESS THIS REPORT:"_s, m14("399.75"), m14("24.90"), m14("424.65")}));
        if (profitControl)
            QCOMPARE(lineOf(surface, surface.findText(u"COSTS THIS REPORT:"_s, last)),
                     QStringList({u"COSTS THIS REPORT:"_s, m14("271")}));
    }

    void shouldPrintTheDailyReportWithoutBatching()
    {
        AccountsFixture f;
        std::optional<accounts::AccountReport> printed;
        accounts::BatchHooks hooks;
        // Captures the report rather than printing it, so it can be laid out on a recording
        // surface below.
        hooks.print = [&](const accounts::AccountReport &r) {
            printed = r;
            return true;
        };
        // A day without invoices says so and prints nothing.
        f.prompter.expectInform(accounts::text::NoInvoicesToday);
        // The first of December has no invoices, so the run informs and the hook is never called.
        QVERIFY(!accounts::RunDailyReport(f.ctx, QDate(2026, 12, 1), hooks).isDone());
        QVERIFY(!printed);
        // A day with two account invoices.
        QVERIFY(accounts::RunDailyReport(f.ctx, QDate(2026, 12, 10), hooks).isDone());
        QVERIFY(printed);
        print::RecordingSurface surface = print::RecordingSurface::a4(300);
        QVERIFY(accounts::LayOutAccountReport(*printed, surface, print::PrintSettings{}, u"£"_s, u"dd/MM/yyyy"_s));
        QCOMPARE(surface.countText(u"DAILY REPORT - ACCOUNT"_s), 1);
        QCOMPARE(surface.countText(u"DAILY REPORT, invoices remain UNBATCHED"_s), 1);
        QCOMPARE(surface.countText(u"DAILY REPORT - CASH     No Invoices to report"_s), 1);
        QCOMPARE(surface.countText(u"DAILY REPORT - Summary"_s), 1);
        QCOMPARE(surface.countText(u"Dated    10/12/2026"_s), 1);
        // A daily report stamps nothing; all eight invoices stay unbatched.
        QCOMPARE(accounts::UnbatchedCount(*f.s), 8);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldContinueLongSectionsOnNewPages()
    {
        // GIVEN 150 cash invoices in one batch
        AccountsFixture f;
        // 150 cash sales, keys 3000 to 3149 and numbers 700 to 849, so the cash section cannot fit
        // on one page.
        for (int i = 0; i < 150; ++i)
            f.header({3000 + i, 700 + i, QDate(2026, 12, 12), 1, u"#CASH SALE#"_s, {}, "10.00", "2.00", "5.00", u"p1"_s,
                      u"i0"_s, u"A"_s});
        // Stamps these 150 together with the fixture's invoices into batch 1.
        QCOMPARE(*accounts::StampNewBatch(*f.s), 1);
        const auto report = accounts::BatchReport(*f.s, 1, f.clock.today(), false);
        print::RecordingSurface surface = print::RecordingSurface::a4(300);
        QVERIFY(accounts::LayOutAccountReport(*report, surface, print::PrintSettings{}, u"£"_s, u"dd/MM/yyyy"_s));
        // THEN the cash section runs over pages, each continued page headed again, every
        // invoice printed once, and no text below the page number
        QVERIFY(surface.countText(u"Continued..."_s) >= 2);
        QVERIFY(surface.countText(u"ACCOUNTS REPORT - CASH"_s) >= 3);
        // Each invoice number appears exactly once, so no row is repeated or lost at a page break.
        for (int i = 0; i < 150; ++i)
            QCOMPARE(surface.countText(QString::number(700 + i)), 1);
        // Every page must show "Page N", and every other item must end at or above the top of that
        // text.
        for (int page = 1; page <= surface.pageCount(); ++page) {
            const print::RecordedItem number = surface.findText(u"Page %1"_s.arg(page), page);
            QVERIFY2(!number.text.isEmpty(), qPrintable(u"page %1"_s.arg(page)));
            for (const auto &i : surface.texts(page))
                QVERIFY2(i.rect.bottom() <= number.rect.top() || i.text == number.text, qPrintable(i.text));
        }
    }
};

QTEST_GUILESS_MAIN(TestAccountsBatch)
#include "tst_accountsbatch.moc"
