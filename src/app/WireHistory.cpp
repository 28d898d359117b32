// SPDX-License-Identifier: GPL-3.0-or-later
#include "WireHistory.h"
#include "ProgramServices.h"

#include "app/ActivityLog.h"
#include "app/BranchData.h"
#include "app/Settings.h"
#include "customers/CustomerContext.h"
#include "customers/CustomerWindows.h"
#include "customers/WorkshopWindows.h"
#include "history/HistoryContext.h"
#include "history/HistoryWindows.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "print/DesktopDocumentPrinter.h"
#include "print/ReportPreviewDialog.h"
#include "sales/DocumentPrint.h"
#include "sales/InvoiceEditorWindow.h"
#include "sales/MainWindow.h"
#include "sales/NotesDialog.h"
#include "sales/OpenInvoiceListWidget.h"
#include "store/Store.h"

namespace lumora::app {

namespace {

// With no settings the movement period is 0 months.
int movementMonths(const desktop::MainWindow &window)
{
    const AppSettings *settings = window.services().ctx.settings;
    return settings ? settings->movementMonths : 0;
}

/// The history context and the windows' services, alive as long as the main window.
struct HistoryParts {
    std::unique_ptr<history::HistoryContext> ctx;
    std::unique_ptr<desktop::HistoryWindowServices> services;
};

} // namespace

// The context is read when the callback runs, not when it is made, so a store or clock set later
// is used; while either is missing the call does nothing.
std::function<void(const QString &, const QString &)> SalesHistoryOpener(desktop::MainWindow &window)
{
    return [&window](const QString &partId, const QString &partNo) {
        const AppContext &ctx = window.services().ctx;
        if (!ctx.store || !ctx.clock)
            return;
        desktop::ShowSalesHistory(&window, *ctx.store, *ctx.clock, movementMonths(window), partId, partNo);
    };
}

// Returns an empty pointer and wires nothing when ProgramServices gives no services. Otherwise
// every hook below captures references into the returned HistoryParts or into window, so those
// hooks are usable only while the caller holds the result.
std::shared_ptr<void> WireHistory(desktop::MainWindow &window, const HistoryHandOver &parts)
{
    const AppContext &app = window.services().ctx;
    const std::optional<Services> program = ProgramServices(window);
    if (!program)
        return {};
    auto held = std::make_shared<HistoryParts>();
    // The window services are built on this context, so it is made first; the unique_ptr keeps its
    // address fixed for the references taken below.
    held->ctx = std::make_unique<history::HistoryContext>(*program);
    history::HistoryContext &ctx = *held->ctx;
    ctx.registry = app.registry;
    ctx.protect = app.store->location().protectedFiles();
    // Without a shell the plain view hook stays unset; viewing and waiting is always available.
    if (platform::Shell *shell = app.shell)
        ctx.view = [shell](const QString &path) { shell->openWithShell(path); };
    ctx.viewAndWait = [&window](const QString &path) { desktop::ViewTextFileAndWait(&window, path); };
    // Without settings the reports directory, currency symbol and date format keep the context's
    // defaults.
    if (const AppSettings *settings = app.settings) {
        ctx.reportsDirectory = settings->dirs.reports;
        ctx.currencySymbol = QString(settings->currencySymbol);
        ctx.dateFormat = settings->dateFormat;
    }

    held->services = std::make_unique<desktop::HistoryWindowServices>(ctx);
    desktop::HistoryWindowServices &s = *held->services;
    s.registry = app.registry;
    s.movementMonths = movementMonths(window);
    // Printing a copy is offered only when a printer was handed over; the printer dialog comes
    // first only when a registry exists and its setting asks for it.
    if (desktop::DesktopDocumentPrinter *printer = parts.printer) {
        platform::Registry *registry = app.registry;
        s.printCopy = [printer, registry](int invoiceKey) {
            printer->printInvoiceCopy(invoiceKey, registry && sales::ShowPrinterDialogBeforePrinting(*registry));
        };
    }
    if (customers::CustomerContext *cc = parts.customers) {
        s.contactCustomer = [&window, cc](int customerId) { desktop::OpenContactDetails(&window, *cc, customerId); };
        // The reminder of an issued invoice falls due from the invoice's own date.
        const QString branch = app.settings ? ExistingBranchCode(app.settings->dirs.data) : QString();
        s.setReminder = [&window, cc, branch](int invoiceKey, QDate invoiceDate, const QString &customer,
                                              const QString &registration) {
            desktop::OpenSetReminder(&window, *cc, branch, invoiceKey, invoiceDate, customer, registration);
        };
    }
    s.customerNotes = [&window, &ctx](int customerId) {
        desktop::ShowNotes(ctx.store, ctx.prompter, ctx.clock, sales::NotesMode::Customer, customerId, {}, &window);
    };
    // The report's time is taken from the clock when the preview opens, not when it is wired.
    s.previewReport = [&window, &ctx](const print::Report &report) {
        print::ReportContext context;
        context.now = ctx.clock.now();
        context.dateFormat = ctx.dateFormat;
        desktop::PreviewReport(report, context, ctx.lineLog(), ctx.store.location().protectedFiles(), &window);
    };
    // Copied as handed over; when empty it stays empty here.
    s.makeJobTemplate = parts.makeJobTemplate;
    // The field selector comes with its own area.

    auto open = [&window, &s](std::optional<int> customerId) {
        desktop::HistoryWindow history(s, customerId, &window);
        history.exec();
    };
    // The list's history button is connected only when a list was handed over; with window as the
    // context object, Qt drops the connection when the window is destroyed.
    window.setHandler(QStringLiteral("Hot keys/History"), [open] { open(std::nullopt); });
    if (parts.list)
        QObject::connect(parts.list, &desktop::OpenInvoiceListWidget::historyRequested, &window,
                         [open] { open(std::nullopt); });
    if (parts.editor)
        parts.editor->services().viewHistory = [open](int customerId) { open(customerId); };
    return held;
}

// wired must hold the HistoryParts made by WireHistory; an empty pointer gives null.
desktop::HistoryWindowServices *HistoryServicesOf(const std::shared_ptr<void> &wired)
{
    auto *parts = static_cast<HistoryParts *>(wired.get());
    return parts ? parts->services.get() : nullptr;
}

} // namespace lumora::app
