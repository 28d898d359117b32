// SPDX-License-Identifier: GPL-3.0-or-later
#include "WireAccounts.h"
#include "ProgramServices.h"

#include "accounts/AccountsWindows.h"
#include "app/ActivityLog.h"
#include "app/Settings.h"
#include "customers/CustomerContext.h"
#include "customers/CustomerUtilities.h"
#include "platform/Registry.h"
#include "sales/MainWindow.h"
#include "sales/SalesSettings.h"
#include "store/Store.h"
#include "store/StoreError.h"

namespace lumora::app {

namespace {

/// The context and the windows' services, alive as long as the main window's handlers.
struct AccountsParts {
    std::unique_ptr<history::HistoryContext> ctx;
    // Built from ctx and declared after it, so it is destroyed first.
    std::unique_ptr<desktop::AccountsWindowServices> services;
};

} // namespace

void WireAccounts(desktop::MainWindow &window, customers::CustomerContext *customers)
{
    const AppContext &app = window.services().ctx;
    // Without program services nothing is wired, and the menu items get no handlers.
    std::optional<Services> program = ProgramServices(app);
    if (!program)
        return;
    // Each handler holds a copy of this shared pointer, so the context and the services live as
    // long as any handler does.
    auto held = std::make_shared<AccountsParts>();
    held->ctx = std::make_unique<history::HistoryContext>(*program);
    history::HistoryContext &ctx = *held->ctx;
    ctx.registry = app.registry;
    // Without settings, the reports folder, currency symbol and date format keep the context's own
    // values.
    if (const AppSettings *settings = app.settings) {
        ctx.reportsDirectory = settings->dirs.reports;
        ctx.currencySymbol = QString(settings->currencySymbol);
        ctx.dateFormat = settings->dateFormat;
    }
    held->services = std::make_unique<desktop::AccountsWindowServices>(ctx);
    desktop::AccountsWindowServices &s = *held->services;
    platform::Registry *registry = app.registry;
    // Profit control is read from the registry at each call, and is false when there is no
    // registry.
    s.profitControl = [registry] { return registry && sales::ProfitControl(*registry); };
    s.protect = app.store->location().protectedFiles();

    const QString menu = QStringLiteral("&Reports/&Accounts/");
    window.setHandler(menu + QStringLiteral("BATCH up invoices for book keeping"),
                      [held, &window] { desktop::OpenBatchReport(&window, *held->services); });
    window.setHandler(menu + QStringLiteral("Print a DAILY invoice report for management "),
                      [held, &window] { desktop::OpenDailyReport(&window, *held->services); });
    // The export is offered only when a customer context is given. The raw pointer it captures
    // must outlive the window's handlers.
    if (customers)
        window.setHandler(menu + QStringLiteral("Export customer account codes to CSV file"), [customers, held] {
            // A store error is shown through the prompter instead of leaving the menu handler.
            try {
                customers::ExportAccountCodes(*customers);
            } catch (const store::StoreError &e) {
                held->ctx->prompter.error(e.message());
            }
        });
}

} // namespace lumora::app
