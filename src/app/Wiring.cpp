// SPDX-License-Identifier: GPL-3.0-or-later
#include "Wiring.h"

#include "app/ActivityLog.h"
#include "app/LocationPanelWidget.h"
#include "app/Settings.h"
#include "customers/CardVault.h"
#include "customers/CustomerContext.h"
#include "customers/CustomerWindows.h"
#include "print/PrintSettingsDialog.h"
#include "sales/InvoiceData.h"
#include "sales/InvoiceEditor.h"
#include "sales/MainWindow.h"
#include "sales/OpenInvoiceList.h"
#include "sales/OpenInvoiceListWidget.h"
#include "sales/SalesSettingsDialogs.h"

#include <QAction>
#include <QMenuBar>

namespace lumora::app {

struct Wiring::Parts {
    std::unique_ptr<sales::InDevelopmentSalesWindows> salesWindows;
    std::unique_ptr<sales::OpenInvoiceList> openInvoices;
    std::unique_ptr<customers::CardVault> cards;
    std::unique_ptr<customers::CustomerContext> customerContext;
};

namespace {
const QString kSettings = QStringLiteral("&Settings/");
}

Wiring::Wiring(desktop::MainWindow &window) : m(std::make_unique<Parts>())
{
    const AppContext &ctx = window.services().ctx;
    if (!ctx.store || !ctx.prompter || !ctx.clock || !ctx.registry || !ctx.waiter)
        return;
    store::Store &store = *ctx.store;
    platform::Prompter &prompter = *ctx.prompter;
    platform::Registry &registry = *ctx.registry;
    const platform::Clock &clock = *ctx.clock;
    auto askPassword = [&window] { return window.askSystemPassword(); };

    // The open-invoice list is the middle of the main window.
    sales::InvoiceData(store, clock).openingHousekeeping();
    m->salesWindows = std::make_unique<sales::InDevelopmentSalesWindows>(prompter);
    m->openInvoices = std::make_unique<sales::OpenInvoiceList>(sales::OpenInvoiceList::Services{
        store, registry, prompter, clock, *ctx.waiter, ctx.sessions, *m->salesWindows, *m->salesWindows,
        *m->salesWindows, *m->salesWindows});
    auto *list = new desktop::OpenInvoiceListWidget(*m->openInvoices, prompter, clock, &window);
    if (ctx.settings) {
        const QChar symbol = ctx.settings->currencySymbol;
        list->setMoneyFormat([symbol](Money m) -> QString { return QString(symbol) + m.toString(2); });
    }
    window.setContent(list);
    list->startUp();
    QObject::connect(list, &desktop::OpenInvoiceListWidget::closeRequested, &window, &QWidget::close);
    QObject::connect(list, &desktop::OpenInvoiceListWidget::busyChanged, &window,
                     [&window](bool busy) { window.menuBar()->setEnabled(!busy); });
    if (QAction *deleted = window.action(QStringLiteral("MANAGEMENT/DELETED invoices"))) {
        QObject::connect(list, &desktop::OpenInvoiceListWidget::deletedViewChanged, deleted,
                         [deleted](bool on) { deleted->setEnabled(!on); });
        window.setHandler(QStringLiteral("MANAGEMENT/DELETED invoices"), [list] { list->showDeletedInvoices(); });
    }
    if (desktop::LocationPanelWidget *panel = window.locationPanel()) {
        QObject::connect(panel, &desktop::LocationPanelWidget::closed, list, &desktop::OpenInvoiceListWidget::applyLocation);
        QObject::connect(panel, &desktop::LocationPanelWidget::showEstimatesChanged, list,
                         &desktop::OpenInvoiceListWidget::setShowEstimates);
    }
    window.setHandler(kSettings + QStringLiteral("Sticky open invoice listing"), [&window, list] {
        if (QAction *a = window.action(kSettings + QStringLiteral("Sticky open invoice listing")))
            a->setChecked(list->toggleStickyListing());
    });

    // Sales reference data.
    window.setHandler(kSettings + QStringLiteral("Vat Rates"),
                      [&store, &prompter, &window] { desktop::ShowVatRatesDialog(store, prompter, &window); });
    window.setHandler(kSettings + QStringLiteral("Terms text"),
                      [&store, &prompter, &window] { desktop::ShowTermsTextDialog(store, prompter, &window); });
    window.setHandler(kSettings + QStringLiteral("Discount Codes"),
                      [&store, &prompter, &window] { desktop::ShowDiscountCodesDialog(store, prompter, &window); });
    if (QAction *profit = window.action(kSettings + QStringLiteral("Profit Control"))) {
        desktop::ShowProfitControl(profit, registry);
        window.setHandler(kSettings + QStringLiteral("Profit Control"), [profit, &registry, askPassword] {
            desktop::ToggleProfitControlAction(profit, registry, askPassword);
        });
    }

    // Printing.
    window.setHandler(kSettings + QStringLiteral("Printer Settings"), [&store, &registry, &clock, &prompter, &window] {
        desktop::OpenPrinterSettings(store, registry, clock, prompter, &window);
    });

    // Customers.
    m->cards = std::make_unique<customers::CardVault>(registry);
    m->customerContext = std::make_unique<customers::CustomerContext>(store, prompter, clock, *ctx.waiter);
    customers::CustomerContext &cc = *m->customerContext;
    cc.sessions = ctx.sessions;
    cc.shell = ctx.shell;
    cc.cards = m->cards.get();
    cc.askSystemPassword = askPassword;
    if (ctx.settings)
        cc.reportsDirectory = ctx.settings->dirs.reports;
    if (ActivityLog *log = ctx.log)
        cc.log = [log](const QString &entry, bool always) { always ? log->writeAlways(entry) : log->write(entry); };
    auto openCustomers = [&window, &cc] { desktop::OpenCustomerSearch(&window, cc); };
    QObject::connect(list, &desktop::OpenInvoiceListWidget::customersRequested, &window, openCustomers);
    window.setHandler(QStringLiteral("Hot keys/Customers"), openCustomers);
    window.setHandler(QStringLiteral("&Reports/&Customers"), [&window, &cc] { desktop::OpenCustomerReports(&window, cc); });
    QObject::connect(list, &desktop::OpenInvoiceListWidget::contactRequested, &window,
                     [&window, &cc](int id) { desktop::OpenContactDetails(&window, cc, id); });
}

Wiring::~Wiring() = default;

} // namespace lumora::app
