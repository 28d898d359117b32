// SPDX-License-Identifier: GPL-3.0-or-later
// The graphs as a PDF whose charts really draw, lumora-admin's reports, and the report windows
// as the main window opens them on a demo store.
#include "DesktopHarness.h"

#include "ReportRender.h"
#include "TestStore.h"

#include "print/ReportPreviewDialog.h"
#include "reports/FieldSelectorDialog.h"
#include "reports/Performance.h"
#include "reports/StockReviewWindow.h"
#include "sales/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace lumora;
using namespace Qt::StringLiterals;

namespace {

// Runs a tool and returns its standard output followed by its standard error as one string,
// waiting at most 120 seconds; the exit code is written only when a pointer is passed.
QString run(const QString &tool, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(120000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

/// The dark pixels of the PDF's first page rendered in grey at a low resolution.
int inkOf(const QString &pdf)
{
    // With -gray and -singlefile, pdftoppm writes one image named base.pgm, which is read back
    // below; -r 40 keeps that image small, so the count stays cheap.
    const QString base = pdf + u"-page"_s;
    run(QStandardPaths::findExecutable(u"pdftoppm"_s), {u"-r"_s, u"40"_s, u"-gray"_s, u"-singlefile"_s, pdf, base});
    const QImage page(base + u".pgm"_s);
    // Counts pixels darker than grey level 200. A page that fails to render gives a null image
    // with no rows, so the count is 0.
    int ink = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 200)
                ++ink;
    return ink;
}

/// Runs `open` (which shows a modal window) and hands the window to `check` once it is up; the
/// window is closed with Escape afterwards.
template<class Window>
Window *seen(const std::function<void()> &open, const std::function<void(Window *)> &check)
{
    // found stays null if no window of this type turns up, and it is returned as null.
    Window *found = nullptr;
    // open() blocks inside the modal window's own event loop, so the window can only be reached
    // from a timer that fires inside that loop.
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *w = qobject_cast<Window *>(QApplication::activeModalWidget());
        // Ignores other modal widgets, and any tick after the first find.
        if (!w || found)
            return;
        found = w;
        // Stopping the poll before check keeps it from firing again while check runs, since check
        // may itself open and wait on another modal window.
        poll.stop();
        check(w);
        // Escape ends the modal loop, so open() returns.
        test::ModalWatchdog::escape(w);
    });
    poll.start();
    QTimer guard;
    guard.setSingleShot(true);
    // After 60 seconds every modal window is closed, so a window that never matches cannot hang
    // the test.
    QObject::connect(&guard, &QTimer::timeout, [] { test::ModalWatchdog::closeAll(); });
    guard.start(60000);
    open();
    return found;
}

} // namespace

// Report tests: a PDF rendered and read back with poppler-utils, the lumora-admin command line,
// and the report windows reached from the main window's menus.
class TestReportWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shouldDrawTheFourChartsIntoThePdf()
    {
        // Both poppler tools are needed: pdftoppm for the ink count and pdftotext for the titles.
        if (QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty() || QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            QSKIP("poppler-utils are not installed");
        QTemporaryDir dir;
        print::ReportContext context;
        // The context's current time is fixed rather than taken from the machine.
        context.now = QDateTime(QDate(2026, 12, 13), QTime(9, 0));
        // GIVEN no months, and 24 months of figures
        std::vector<reports::PerformanceMonth> full;
        // Each month i gets axis position i + 1 (1 to 24) and figures that change with i. For
        // example, the first sales figure rises 1000, 1040, 1080 and the others cycle 0, 25, 50,
        // 75, so the charts have shapes to draw.
        for (int i = 0; i < 24; ++i) {
            reports::PerformanceMonth m;
            m.axisX = i + 1;
            m.period = 2501 + i;
            m.sales = {Money::fromDouble(1000 + 40 * i), Money::fromDouble(800 - 10 * i), Money::fromDouble(300),
                       Money(), Money::fromDouble(50 + i)};
            m.cost = {Money::fromDouble(700), Money::fromDouble(600), Money::fromDouble(250), Money(), Money::fromDouble(30)};
            m.varn = 400 + 10 * i;
            m.main = 200;
            m.bd = 50;
            m.others = 25 * (i % 4);
            full.push_back(m);
        }
        const QString emptyPdf = dir.filePath(u"empty.pdf"_s);
        const QString fullPdf = dir.filePath(u"full.pdf"_s);
        QString error;
        // WHEN both are written as PDF files
        QVERIFY2(render::RenderToPdf(reports::GraphsReport({}, u"ACE MOTORS"_s), emptyPdf, context, &error), qPrintable(error));
        QVERIFY2(render::RenderToPdf(reports::GraphsReport(full, u"ACE MOTORS"_s), fullPdf, context, &error), qPrintable(error));
        // THEN each carries the four titles, and the charts of the figures put far more ink on the page
        for (const QString &pdf : {emptyPdf, fullPdf}) {
            // pdftotext may put out the fi ligature U+FB01 as one character, so it is split back
            // into f and i. simplified() then joins titles broken over lines before matching.
            const QString text = run(QStandardPaths::findExecutable(u"pdftotext"_s), {pdf, u"-"_s})
                                     .replace(QChar(0xFB01), u"fi"_s)
                                     .simplified();
            // SalesAndProfit is matched trimmed, because simplified text holds no leading or
            // trailing spaces.
            for (const QString &title : {reports::graphs::SalesAndProfit.trimmed(), reports::graphs::SalesByType,
                                         reports::graphs::MarginByType, reports::graphs::PurchasesBySupplier})
                QVERIFY2(text.contains(title), qPrintable(title + u" in "_s + text));
            QVERIFY(text.contains(u"ACE MOTORS"_s));
        }
        const int empty = inkOf(emptyPdf);
        const int drawn = inkOf(fullPdf);
        // The full report's ink must exceed 1.5 times the empty one's, in integers: an empty count
        // of 1000 needs more than 1500.
        QVERIFY2(empty > 0 && drawn > empty * 3 / 2, qPrintable(u"ink %1 against %2"_s.arg(drawn).arg(empty)));
    }

    void shouldWriteReportsFromLumoraAdmin()
    {
        // The path to lumora-admin comes from the environment; without it, the test is skipped.
        const QString admin = qEnvironmentVariable("LUMORA_ADMIN");
        if (admin.isEmpty())
            QSKIP("LUMORA_ADMIN is not set");
        test::TestStore db(test::TestStore::Backend::SQLite);
        QTemporaryDir out;
        const QStringList store = db.adminArguments();
        int code = -1;
        // The exit code of init is overwritten by demo-data, so only the latter is checked.
        run(admin, store + QStringList{u"init"_s}, &code);
        run(admin, store + QStringList{u"demo-data"_s, u"--scale"_s, u"small"_s}, &code);
        QCOMPARE(code, 0);
        const QString list = run(admin, store + QStringList{u"report"_s, u"list"_s}, &code);
        QCOMPARE(code, 0);
        for (const QString &name : {u"graphs"_s, u"dead-stock"_s, u"high-value"_s, u"price-list"_s, u"stock-export"_s,
                                    u"adjustments"_s, u"customers"_s, u"parts-on-order"_s})
            QVERIFY2(list.contains(name), qPrintable(name));
        // the list's own texts come through whole ("F,F…", not its bytes one by one)
        QVERIFY2(list.contains(u"--fields F,F\u2026 ["_s), qPrintable(list));
        const QString graphs = out.filePath(u"graphs.pdf"_s);
        const QString said = run(admin, store + QStringList{u"report"_s, u"graphs"_s, u"--pdf"_s, graphs}, &code);
        QVERIFY2(code == 0 && QFile::exists(graphs), qPrintable(said));
        const QString csv = out.filePath(u"stock.csv"_s);
        // Two fields for located parts only, written as CSV; the file must then exist and be
        // non-empty.
        run(admin, store + QStringList{u"report"_s, u"stock-export"_s, u"--fields"_s, u"Stock #,Bin"_s, u"--filter"_s,
                                       u"located"_s, u"--csv"_s, csv},
            &code);
        QCOMPARE(code, 0);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.size() > 0);
        // A field that is not offered is refused, and nothing is written.
        const QString bad = out.filePath(u"bad.csv"_s);
        run(admin, store + QStringList{u"report"_s, u"stock-export"_s, u"--fields"_s, u"Part ID"_s, u"--csv"_s, bad}, &code);
        QVERIFY(code != 0);
        QVERIFY(!QFile::exists(bad));
        // An unknown report name must exit with exactly code 2.
        run(admin, store + QStringList{u"report"_s, u"no-such"_s, u"--pdf"_s, bad}, &code);
        QCOMPARE(code, 2);
    }

    void shouldOpenTheGraphsAndAStockReviewFromTheMenus()
    {
        // Starts the desktop program on its store; on failure, why carries the reason into the
        // message.
        test::DesktopProgram program;
        QString why;
        QVERIFY2(program.start(&why), qPrintable(why));
        program.watchdog().stop(); // this test closes its windows itself
        desktop::MainWindow &w = program.window();
        // The graphs: the preview of one page.
        QAction *graphs = w.action(u"MANAGEMENT/Graphical reports"_s);
        QVERIFY(graphs);
        // The graphs preview must hold exactly one page.
        auto *preview = seen<desktop::ReportPreviewDialog>([graphs] { graphs->trigger(); },
                                                           [](desktop::ReportPreviewDialog *d) {
                                                               QVERIFY(d->preview());
                                                               QCOMPARE(d->preview()->pageCount(), 1);
                                                           });
        QVERIFY(preview);

        // Locked parts: the review window, its count, Report previews the list, Escape closes.
        QAction *locked = w.action(u"&Reports/Stock Reports/Stock LOCKED parts"_s);
        QVERIFY(locked);
        bool previewed = false;
        auto *review = seen<desktop::StockReviewWindow>([locked] { locked->trigger(); }, [&](desktop::StockReviewWindow *d) {
            QCOMPARE(d->windowTitle(), u"Parts with locked prices"_s);
            // The count label reads the number of listed rows followed by " Items", for example "3
            // Items" for three rows.
            QCOMPARE(d->countLabel()->text(), QString::number(d->list().rows.size()) + u" Items"_s);
            QVERIFY(d->indexButton()->isVisible());
            QVERIFY(d->editButton()->isDefault());
            // A second seen nested in the check: Report opens its preview modally over the review
            // window, and this seen closes it before the review's own Escape.
            previewed = seen<desktop::ReportPreviewDialog>([d] { d->reportButton()->click(); },
                                                           [](desktop::ReportPreviewDialog *p) {
                                                               QVERIFY(p->preview()->pageCount() >= 1);
                                                           }) != nullptr;
        });
        QVERIFY(review);
        QVERIFY(previewed);

        // The stock export's field selector: the first two fields ticked, Escape cancels.
        QAction *csv = w.action(
            u"&Reports/Stock Reports/Export to a CSV file - ALL parts records (even where there is 0 stock and no location)"_s);
        QVERIFY(csv);
        auto *selector = seen<desktop::FieldSelectorDialog>([csv] { csv->trigger(); }, [](desktop::FieldSelectorDialog *d) {
            QCOMPARE(d->windowTitle(), u"Field selector"_s);
            QCOMPARE(d->tickedFields(), QStringList({u"Stock #"_s, u"Description"_s}));
            // Eleven fields are offered, of which Stock # and Description start ticked.
            QCOMPARE(d->list()->count(), 11);
        });
        QVERIFY(selector);
        // Every window opened here has been closed by Escape.
        QVERIFY(!QApplication::activeModalWidget());
    }
};

QTEST_MAIN(TestReportWindows)
#include "tst_reportwindows.moc"
