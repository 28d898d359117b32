// SPDX-License-Identifier: GPL-3.0-or-later
#include "WireReports.h"
#include "WireHistory.h"

#include "app/ActivityLog.h"
#include "app/Settings.h"
#include "history/HistoryWindows.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"
#include "print/DocumentPreviewDialog.h"
#include "print/PrintJob.h"
#include "print/ReportPreviewDialog.h"
#include "reports/FieldExport.h"
#include "reports/FieldSelectorDialog.h"
#include "reports/Performance.h"
#include "reports/PriceList.h"
#include "reports/StockReview.h"
#include "reports/StockReviewWindow.h"
#include "reports/Valuation.h"
#include "sales/MainWindow.h"
#include "stock/StockContext.h"
#include "stock/StockRecordWindow.h"
#include "store/Store.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace lumora::app {

namespace {

// Converts the literal from Latin-1 at each call.
QString S(const char *text)
{
    return QString::fromLatin1(text);
}

/// What the report handlers share, alive as long as the main window.
struct ReportParts {
    // window and stock are references and must outlive this object; stockServices is a copy taken
    // at wiring time.
    desktop::MainWindow &window;
    stock::StockContext &stock;
    desktop::StockWindowServices stockServices;

    const AppContext &app() const { return window.services().ctx; }
    store::Store &store() const { return stock.store; }
    QString company() const { return app().settings ? app().settings->company : QString(); }
    // Without settings the currency is "$", the date format "dd/MM/yyyy" and the reports directory
    // the user's home directory.
    QString currency() const { return app().settings ? app().settings->currencySymbol : QStringLiteral("$"); }
    QString dateFormat() const { return app().settings ? app().settings->dateFormat : S("dd/MM/yyyy"); }
    QString reportsDirectory() const { return app().settings ? app().settings->dirs.reports : QDir::homePath(); }

    print::ReportContext reportContext() const
    {
        print::ReportContext context;
        context.now = stock.clock.now();
        context.dateFormat = dateFormat();
        return context;
    }

    // With logPrinting false a default ActivityLog is passed in place of the stock line log; the
    // graphs preview uses this.
    void preview(const print::Report &report, bool logPrinting = true) const
    {
        desktop::ActivityLog log;
        if (logPrinting)
            log = stock.lineLog();
        desktop::PreviewReport(report, reportContext(), log, store().location().protectedFiles(), &window);
    }

    void editRecord(const QString &partId, int focusCode) const
    {
        // The record window is shown only when openForEdit succeeds for that part and focus code.
        desktop::StockRecordWindow record(stock, stockServices, &window);
        if (record.openForEdit(partId, focusCode))
            record.exec();
    }

    /// Fills a review list (hourglass meanwhile) and shows it in the review window.
    void review(reports::ReviewRequest request) const
    {
        // The date and currency set here replace whatever the caller put in the request.
        request.today = stock.clock.today();
        request.currencySymbol = currency();
        reports::ReviewList list;
        {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // The guard's destructor restores the cursor when the block ends, even if RunReview
            // throws, so the review window never opens under the hourglass.
            struct Restore {
                ~Restore() { QApplication::restoreOverrideCursor(); }
            } restore;
            list = reports::RunReview(store(), request);
        }
        desktop::ReviewWindowServices services;
        // These hooks capture this; the review window is modal, so they are called only while this
        // object is alive.
        services.editRecord = [this](const QString &partId, int focus) { editRecord(partId, focus); };
        services.preview = [this](const print::Report &report) { preview(report); };
        services.company = company();
        services.currencySymbol = currency();
        // The local window shadows the member, so the main window is named through this->window as
        // the parent.
        desktop::StockReviewWindow window(std::move(list), services, &this->window);
        window.exec();
    }

    // A limit of 0 is what the "All values" entry passes; the request's date is not set here,
    // unlike in review.
    void highValue(int limit) const
    {
        reports::ReviewRequest request;
        request.kind = reports::ReviewKind::HighValue;
        request.limit = limit;
        request.currencySymbol = currency();
        reports::ReviewList list;
        {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            struct Restore {
                ~Restore() { QApplication::restoreOverrideCursor(); }
            } restore;
            list = reports::RunReview(store(), request);
        }
        preview(reports::ReviewReport(list, company(), currency()));
    }

    void stockholdings() const
    {
        const reports::StockHoldings h = reports::BasicStockholdings(store());
        // The report is dated with the clock's today when it is built.
        preview(reports::StockholdingsReport(h, company(), stock.clock.today(), dateFormat(), QString(currency())));
    }

    void priceList(reports::PriceKind kind, reports::PriceOrder order) const
    {
        // The rows are read once, before the dialog, and copied into the drawing function, so each
        // redraw prints the same rows; drawing counts as done only when PrintPriceList returns
        // more than 0.
        const std::vector<store::Row> rows = reports::PriceListRows(store(), kind, order);
        reports::PriceListPage page;
        page.settings = reports::PriceListSettings(store());
        // The company letterhead is filled only when a System row exists; otherwise the page keeps
        // its default.
        if (const auto system = store().first(S("System")))
            page.company = print::CompanyLetterhead::fromSystem(*system);
        page.today = stock.clock.today();
        page.dateFormat = dateFormat();
        page.currencySymbol = QString(currency());
        desktop::DocumentPreviewDialog preview(
            S("Price List"),
            [rows, kind, order, page](print::Surface &surface) {
                return reports::PrintPriceList(surface, rows, kind, order, page) > 0;
            },
            store().location().protectedFiles(), &window);
        preview.exec();
    }

    /// The field selector, the save dialog and the export with its log line and the question.
    void fieldExport(reports::ExportSource source, reports::StockFilter filter) const
    {
        desktop::FieldSelectorDialog selector(reports::ExportFieldNames(store(), source), &window);
        if (selector.exec() != QDialog::Accepted)
            return;
        // The reports directory is created first so the save dialog can open inside it.
        QDir().mkpath(reportsDirectory());
        QFileDialog save(&window, QString(), QDir(reportsDirectory()).filePath(reports::DefaultExportName(source)),
                         S("Text file (*.txt);;CSV file (*.csv);;Word document (*.doc)"));
        save.setAcceptMode(QFileDialog::AcceptSave);
        save.setOption(QFileDialog::DontUseNativeDialog);
        save.setDefaultSuffix(S("txt"));
        save.selectNameFilter(S("Text file (*.txt)"));
        // Cancelling, or accepting with no file, ends the export before anything is logged or
        // written.
        if (save.exec() != QDialog::Accepted || save.selectedFiles().isEmpty())
            return;
        const QString file = save.selectedFiles().constFirst();
        // The log line is written before the export runs, so it is written even when the export
        // then fails.
        if (ActivityLog *log = app().log)
            log->writeAlways(reports::ExportLogLine(source, file));
        QString error;
        bool written = false;
        {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            struct Restore {
                ~Restore() { QApplication::restoreOverrideCursor(); }
            } restore;
            written = reports::WriteFieldExport(store(), source, selector.tickedFields(), filter, file,
                                                store().location().protectedFiles(), &error);
        }
        // On failure the error text from WriteFieldExport is shown and the question is not asked.
        if (!written) {
            stock.prompter.error(error);
            return;
        }
        // The file is opened only when the user agrees and a shell exists.
        if (stock.prompter.confirm(S("Would you like to view this file now ?")))
            if (platform::Shell *shell = app().shell)
                shell->openWithShell(file);
    }
};

} // namespace

std::shared_ptr<void> WireReports(desktop::MainWindow &window, stock::StockContext &sc,
                                  const desktop::StockWindowServices &stockServices, const std::shared_ptr<void> &history)
{
    // The returned pointer owns this object, and every handler below captures a raw pointer to it,
    // so the caller must keep the result as long as the main window.
    auto parts = std::make_shared<ReportParts>(ReportParts{window, sc, stockServices});
    ReportParts *p = parts.get();
    // The graphs' monthly figures are filled from the history the first time they are missing.
    try {
        // The performance figures are filled once, at wiring time; a store fault is only logged,
        // and wiring goes on.
        reports::PopulatePerformance(sc.store);
    } catch (const store::StoreError &e) {
        sc.writeLog(S("DATA ERROR - ") + e.message());
    }
    using reports::ReviewKind;
    // Builds a handler that runs a review of one kind with every other request field left at its
    // default.
    auto review = [p](ReviewKind kind) {
        return [p, kind] {
            reports::ReviewRequest q;
            q.kind = kind;
            p->review(q);
        };
    };

    window.setHandler(S("MANAGEMENT/Graphical reports"), [p] {
        // The graphs are previewed with logPrinting false, so no line-log entry is made.
        p->preview(reports::GraphsReport(reports::ReadPerformance(p->store()), p->company()), false);
    });

    const QString r = S("&Reports");
    const QString lists = r + S("/Price &Lists/");
    window.setHandler(lists + S("Print a RETAIL price list indexed by NUMBER (items with bin locations)"),
                      [p] { p->priceList(reports::PriceKind::Retail, reports::PriceOrder::Number); });
    window.setHandler(lists + S("Print a RETAIL price list indexed by DESCRIPTION (items with bin locations)"),
                      [p] { p->priceList(reports::PriceKind::Retail, reports::PriceOrder::Description); });
    window.setHandler(lists + S("Print a RETAIL price list indexed by LOCATION"),
                      [p] { p->priceList(reports::PriceKind::Retail, reports::PriceOrder::Location); });

    const QString sr = r + S("/Stock Reports/");
    window.setHandler(sr + S("Export to a CSV file - ALL parts records (even where there is 0 stock and no location)"),
                      [p] { p->fieldExport(reports::ExportSource::Stock, reports::StockFilter::All); });
    window.setHandler(sr + S("Export to a CSV file - parts IN stock (items where quantity is greater than 0)"),
                      [p] { p->fieldExport(reports::ExportSource::Stock, reports::StockFilter::InStock); });
    window.setHandler(sr + S("Export to a CSV file - parts intended as stock (items where there is a bin location)"),
                      [p] { p->fieldExport(reports::ExportSource::Stock, reports::StockFilter::Located); });
    window.setHandler(sr + S("Report on redundant locations (items with NIL stock and  NIL minimum)"),
                      review(ReviewKind::RedundantLocations));
    window.setHandler(sr + S("Report on parts with no location/Stocked parts only"), [p] {
        reports::ReviewRequest q;
        q.kind = ReviewKind::NoLocation;
        q.stockedOnly = true;
        p->review(q);
    });
    window.setHandler(sr + S("Report on parts with no location/All Parts"), review(ReviewKind::NoLocation));
    window.setHandler(sr + S("Stock check utility - select locations to check"), [p] {
        desktop::StockCheckDialog dialog(&p->window);
        if (dialog.exec() != QDialog::Accepted)
            return;
        reports::ReviewRequest q;
        q.kind = ReviewKind::StockbyLocation;
        q.fromBin = dialog.fromBin();
        q.toBin = dialog.toBin();
        q.hideQuantity = dialog.hideQuantity();
        q.includeNil = dialog.includeNil();
        q.callerCaption = S("Stock check -");
        p->review(q);
    });
    // The cost list opens only after the system password; after it is closed the user is asked
    // whether to show the stockholdings summary too.
    window.setHandler(sr + S("Stock list of all parts at COST"), [p] {
        if (!p->window.askSystemPassword())
            return;
        p->priceList(reports::PriceKind::Cost, reports::PriceOrder::Location);
        if (p->stock.prompter.confirm(reports::SummaryQuestion))
            p->stockholdings();
    });
    const QString sv = sr + S("&Stock Values/");
    window.setHandler(sv + S("Basic stockholdings report"), [p] { p->stockholdings(); });
    window.setHandler(sv + S("High value stockholdings/All values"), [p] {
        if (p->stock.prompter.confirm(reports::AllValuesQuestion))
            p->highValue(0);
    });
    // The currency is read once, at wiring time, so captions keep it even if settings change
    // later.
    const QString c(p->currency());
    // Four entries, e.g. "High value stockholdings/Over $200" when there are no settings, calls
    // highValue(200).
    for (int v : {500, 200, 100, 50})
        window.setHandler(sv + S("High value stockholdings/Over ") + c + QString::number(v), [p, v] { p->highValue(v); });
    // months and limit are copied into each handler, so every menu entry keeps its own pair.
    auto dead = [p](int months, int limit) {
        return [p, months, limit] {
            reports::ReviewRequest q;
            q.kind = ReviewKind::DeadStock;
            q.months = months;
            q.limit = limit;
            p->review(q);
        };
    };
    // Nine entries, months 3, 6 and 12 by limits 20, 50 and 100, e.g. "Dead Stock/not sold in last
    // 6 months/over $50" runs dead(6, 50).
    for (int months : {3, 6, 12})
        for (int limit : {20, 50, 100})
            window.setHandler(sv + S("Dead Stock/not sold in last ") + QString::number(months) + S(" months/over ") + c
                                  + QString::number(limit),
                              dead(months, limit));
    // Months 0 marks the never-sold entries: one with limit 10, one with limit 0.
    window.setHandler(sv + S("Dead Stock/never sold (over ") + c + S("10)"), dead(0, 10));
    window.setHandler(sv + S("Dead Stock/never sold"), dead(0, 0));
    window.setHandler(sr + S("Stock LOCKED parts"), review(ReviewKind::LockedParts));
    window.setHandler(sr + S("Report on all part records which do not have a RRP"), review(ReviewKind::MissingRRPs));
    window.setHandler(sr + S("Report on all part records where RETAIL is greater than RRP"), review(ReviewKind::RetailvRRPs));
    window.setHandler(sr + S("Report on all part records where the BASE price is DIFFERENT to the COST price"),
                      review(ReviewKind::BasevCost));

    // The margin improvement window hands its choice to the margin reports.
    window.setHandler(r + S("/Margins"), [p] {
        desktop::MarginWindow margins(&p->window);
        if (margins.exec() != QDialog::Accepted)
            return;
        // The review gets the chosen margin kind and percent, and its caption is built from the
        // same pair.
        reports::ReviewRequest q;
        q.kind = ReviewKind::PotentialIncrease;
        q.mode = margins.kind();
        q.percent = margins.percent();
        q.callerCaption = reports::MarginReportCaption(q.mode, margins.percent());
        p->review(q);
    });

    // The history window's "choose fields" export of the headers it shows.
    if (desktop::HistoryWindowServices *hs = HistoryServicesOf(history))
        hs->chooseFieldsExport = [p](history::HistorySource source) {
            p->fieldExport(source == history::HistorySource::Archive ? reports::ExportSource::ArchiveHistory
                                                                     : reports::ExportSource::CurrentHistory,
                           reports::StockFilter::All);
        };
    return parts;
}

} // namespace lumora::app
