// SPDX-License-Identifier: GPL-3.0-or-later
#include "WireJobs.h"
#include "ProgramServices.h"

#include "app/ActivityLog.h"
#include "app/Settings.h"
#include "customers/CustomerContext.h"
#include "customers/CustomerWindows.h"
#include "history/InvoiceHistory.h"
#include "jobs/JobWindows.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "print/DocumentPreviewDialog.h"
#include "print/ReportPreviewDialog.h"
#include "sales/InvoiceEditor.h"
#include "sales/InvoiceEditorWindow.h"
#include "sales/MainWindow.h"
#include "store/Store.h"

#include <QApplication>

namespace lumora::app {

namespace {

/// The job context and the windows' services, alive as long as the main window.
struct JobParts {
    std::unique_ptr<jobs::JobContext> ctx;
    std::unique_ptr<desktop::JobWindowServices> services;
};

} // namespace

JobsWiring wireJobs(desktop::MainWindow &window, sales::InDevelopmentSalesWindows &salesWindows,
                    desktop::InvoiceEditorServices &editor, customers::CustomerContext &customers)
{
    const AppContext &app = window.services().ctx;
    const std::optional<Services> program = ProgramServices(window);
    if (!program || !app.waiter)
        return {};
    auto held = std::make_shared<JobParts>();
    held->ctx = std::make_unique<jobs::JobContext>(*program);
    jobs::JobContext &ctx = *held->ctx;
    ctx.registry = app.registry;
    ctx.shell = app.shell;
    // The editor's stock-level review is copied now; a later change to the editor's hook is not
    // seen by the job context.
    ctx.stockLevelReview = editor.stockLevelReview;
    held->services = std::make_unique<desktop::JobWindowServices>(ctx);
    desktop::JobWindowServices &s = *held->services;
    if (const AppSettings *settings = app.settings) {
        ctx.reportsDirectory = settings->dirs.reports;
        ctx.computerName = settings->computerName;
        s.picturesDirectory = settings->dirs.sharedStock;
        s.currencySymbol = QString(settings->currencySymbol);
    }
    // Colourize is off when the flag is unset; without a registry it keeps the services' default.
    if (app.registry)
        s.colourize = app.registry->flag(QStringLiteral("ThisComputer"), QStringLiteral("Colourize"), false);
    // Copied from the editor at wiring time, like the stock-level review.
    s.pickPart = editor.pickPart;
    s.chooseCustomer = [&window, &customers] { return desktop::ChooseCustomerForDocument(&window, customers); };
    // The drawing function is moved into the dialog, which shows it modally.
    s.previewDocument = [&window, &ctx](const QString &title, render::DrawDocument draw) {
        desktop::DocumentPreviewDialog preview(title, std::move(draw), ctx.store.location().protectedFiles(), &window);
        preview.exec();
    };
    s.previewReport = [&window, &ctx](const print::Report &report) {
        print::ReportContext context;
        context.now = ctx.clock.now();
        // Settings are read when the preview opens; without them the report context's default date
        // format is used.
        if (const AppSettings *settings = window.services().ctx.settings)
            context.dateFormat = settings->dateFormat;
        desktop::PreviewReport(report, context, ctx.lineLog(), ctx.store.location().protectedFiles(), &window);
    };

    // The main window's Jobs: a job goes onto a new estimate, which the list then opens.
    salesWindows.jobTemplates = [&window, &s] { return desktop::OpenJobTemplates(&window, s); };
    // The dialog's parent is the active window when there is one, else the main window, so it
    // opens over the invoice editor when that is in front.
    editor.jobs = [&window, &s](int invoiceNo, bool stockAdjust) {
        desktop::OpenJobTemplatesForDocument(QApplication::activeWindow() ? QApplication::activeWindow() : &window, s,
                                             invoiceNo, stockAdjust);
    };
    // Current invoice lines are named "InvLine"; history uses "ArchLine" for the archive and
    // "HistLine" otherwise.
    editor.makeJobTemplate = [&window, &s](int invoiceNo) {
        desktop::MakeJobTemplateFromInvoice(QApplication::activeWindow() ? QApplication::activeWindow() : &window, s,
                                            QStringLiteral("InvLine"), invoiceNo);
    };
    JobsWiring out;
    // An Archive source reads "ArchLine"; every other source reads "HistLine".
    out.makeFromHistory = [&window, &s](int invoiceKey, history::HistorySource source) {
        desktop::MakeJobTemplateFromInvoice(QApplication::activeWindow() ? QApplication::activeWindow() : &window, s,
                                            source == history::HistorySource::Archive ? QStringLiteral("ArchLine")
                                                                                      : QStringLiteral("HistLine"),
                                            invoiceKey);
    };
    out.held = held;
    return out;
}

} // namespace lumora::app
