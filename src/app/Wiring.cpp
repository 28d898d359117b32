// SPDX-License-Identifier: GPL-3.0-or-later
#include "Wiring.h"
#include "ProgramServices.h"
#include "WireAccounts.h"
#include "WireComms.h"
#include "WireDatabank.h"
#include "WireWorkshop.h"
#include "WireHistory.h"
#include "WireHotKeys.h"
#include "WireGoodsIn.h"
#include "WireHousekeeping.h"
#include "WireStockLevels.h"
#include "WirePrices.h"
#include "WireJobs.h"
#include "WireReports.h"

#include "app/ActivityLog.h"
#include "app/DesktopShell.h"
#include "customers/CustomerUtilities.h"
#include "app/LocationPanelWidget.h"
#include "app/Settings.h"
#include "platform/CardVault.h"
#include "customers/CustomerContext.h"
#include "customers/CustomerWindows.h"
#include "print/DesktopDocumentPrinter.h"
#include "print/NumberFormat.h"
#include "print/PrintSettingsDialog.h"
#include "purchasing/OrderManager.h"
#include "purchasing/OrderManagerWindow.h"
#include "purchasing/PurchasingContext.h"
#include "purchasing/SupplierWindows.h"
#include "stock/StockRecordWindow.h"
#include "sales/DocumentPrint.h"
#include "sales/InvoiceData.h"
#include "sales/CashSalesDialog.h"
#include "sales/InvoiceEditor.h"
#include "sales/InvoiceEditorWindow.h"
#include "sales/NotesDialog.h"
#include "stock/PartNumberDialogs.h"
#include "sales/MainWindow.h"
#include "sales/OpenInvoiceList.h"
#include "sales/OpenInvoiceListWidget.h"
#include "sales/SalesSettingsDialogs.h"
#include "stock/PartSearch.h"
#include "stock/PartSearchWindow.h"
#include "stock/StockContext.h"
#include "platform/Clock.h"
#include "stock/AdjustmentReport.h"
#include "print/ReportPreviewDialog.h"
#include "store/Store.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>

#include <QAction>
#include <QMenuBar>

namespace lumora::app {

namespace {

/// The part search window as the list's and the editor's way of picking a part to sell.
class PartSearchPicker final : public sales::PartPicker {
public:
    // The picker keeps references to the stock context and the registry, so it must not outlive
    // them. Parts declares the stock context before the picker, so the picker is destroyed first.
    // Settings and services are copied in as they are at construction.
    PartSearchPicker(stock::StockContext &context, platform::Registry &registry, stock::SearchSettings settings,
                     desktop::StockWindowServices services, QWidget *parent)
        : m_context(context), m_registry(registry), m_settings(std::move(settings)), m_services(std::move(services)),
          m_parent(parent)
    {
    }

    // Selling from the list or the editor opens the search with a default caller, so it is not
    // positioned on any part or customer.
    std::optional<sales::PickedPart> pickPartToSell() override { return pick(stock::SearchCaller{}); }

    /// The search opened for a caller: positioned on its part, with its customer's prices.
    std::optional<sales::PickedPart> pick(const stock::SearchCaller &caller)
    {
        // The search settings are built again on every call from the store and the base settings,
        // so each opening sees what is stored at that moment.
        desktop::PartSearchWindow window(m_context, stock::ReadSearchSettings(m_context.store, m_settings), m_registry,
                                         m_services, caller, m_parent);
        // A cancelled search gives nullopt; an accepted one returns whatever the window picked,
        // which may itself be empty.
        if (window.exec() != QDialog::Accepted)
            return std::nullopt;
        return window.pick();
    }

private:
    stock::StockContext &m_context;
    platform::Registry &m_registry;
    stock::SearchSettings m_settings;
    desktop::StockWindowServices m_services;
    QWidget *m_parent;
};

} // namespace

// Parts owns every area that lives as long as the wiring. Members are destroyed in reverse order,
// so the shared holders and the open-invoice list go before the editor, picker, printer and
// contexts they were built on.
struct Wiring::Parts {
    std::unique_ptr<stock::StockContext> stockContext;
    std::unique_ptr<PartSearchPicker> partPicker;
    std::unique_ptr<sales::InDevelopmentSalesWindows> salesWindows;
    std::unique_ptr<desktop::DesktopDocumentPrinter> documentPrinter;
    std::unique_ptr<desktop::DesktopInvoiceEditor> editor;
    std::unique_ptr<sales::OpenInvoiceList> openInvoices;
    std::unique_ptr<platform::CardVault> cards;
    std::unique_ptr<customers::CustomerContext> customerContext;
    std::unique_ptr<purchasing::PurchasingContext> purchasingContext;
    std::shared_ptr<void> history;
    StockLevelWiring stockLevels;
    std::shared_ptr<void> jobs;
    std::shared_ptr<void> reports;
};

namespace {
// Common prefix of the Settings menu paths used by the handlers below.
const QString kSettings = QStringLiteral("&Settings/");
}

// Parts is created before the service check, so an early return leaves an empty but valid Parts
// and the destructor still works.
Wiring::Wiring(desktop::MainWindow &window) : m(std::make_unique<Parts>())
{
    const AppContext &ctx = window.services().ctx;
    // If any core service is missing, nothing is wired at all, not even communications or
    // housekeeping, and the window keeps no handlers from here.
    if (!ctx.store || !ctx.prompter || !ctx.clock || !ctx.registry || !ctx.waiter)
        return;
    wireComms(window);
    wireHousekeeping(window);
    wireDatabank(window);
    store::Store &store = *ctx.store;
    platform::Prompter &prompter = *ctx.prompter;
    platform::Registry &registry = *ctx.registry;
    const platform::Clock &clock = *ctx.clock;
    // Each handler that needs the system password gets its own copy of this lambda; it asks the
    // window again on every use.
    auto askPassword = [&window] { return window.askSystemPassword(); };
    // Every area's context and the windows' services start from the same program services.
    const Services program = *ProgramServices(window);

    // The open-invoice list is the middle of the main window.
    sales::InvoiceData(store, clock).openingHousekeeping();
    // Parts and stock: the part search picks what is sold.
    m->stockContext = std::make_unique<stock::StockContext>(program);
    // sc lives in Parts, so the references to it captured by the handlers below stay valid as long
    // as the wiring.
    stock::StockContext &sc = *m->stockContext;
    stock::SearchSettings searchSettings;
    desktop::StockWindowServices stockServices;
    stockServices.shell = ctx.shell;
    stockServices.salesHistory = SalesHistoryOpener(window);
    stockServices.emailDealer = DeadStockMailer(ctx);
    stockServices.partNotes = [&window, &store, &prompter, &clock](const QString &partId) {
        desktop::ShowNotes(store, prompter, clock, sales::NotesMode::Part, partId, {}, &window);
    };
    if (ctx.settings) {
        sc.computerName = ctx.settings->computerName;
        sc.netReportDirectory = ctx.settings->dirs.netReport;
        searchSettings.reportsDirectory = ctx.settings->dirs.reports;
        searchSettings.dateFormat = ctx.settings->dateFormat;
        stockServices.reportsDirectory = ctx.settings->dirs.reports;
    }
    // Manual stock edits are allowed when the registry lacks the key, while colouring defaults to
    // off.
    sc.manualStockEditAllowed = registry.flag(QStringLiteral("ThisComputer"), QStringLiteral("Manual Stock Adjust"), true);
    searchSettings.colourize = registry.flag(QStringLiteral("ThisComputer"), QStringLiteral("Colourize"), false);
    // The picker copies searchSettings and stockServices at this point, so the fields above must
    // be filled before it is made.
    m->partPicker = std::make_unique<PartSearchPicker>(sc, registry, searchSettings, stockServices, &window);
    wirePrices(window, sc);

    m->salesWindows = std::make_unique<sales::InDevelopmentSalesWindows>(prompter);
    // Invoices, estimates and job sheets go to the printer (or a PDF when there is none).
    desktop::DocumentPrinterServices printing(program, registry);
    if (ctx.settings) {
        printing.reportsDirectory = ctx.settings->dirs.reports;
        printing.picturesDirectory = ctx.settings->dirs.sharedStock;
        printing.currencySymbol = QString(ctx.settings->currencySymbol);
        printing.dateFormat = ctx.settings->dateFormat;
    }
    m->documentPrinter = std::make_unique<desktop::DesktopDocumentPrinter>(printing, &window);
    // The invoice editor; what it needs of the list and the customer windows is set below.
    desktop::InvoiceEditorServices editorServices(program);
    editorServices.registry = &registry;
    if (ctx.settings) {
        editorServices.currencySymbol = ctx.settings->currencySymbol;
        editorServices.computerName = ctx.settings->computerName;
        editorServices.netReportDirectory = ctx.settings->dirs.netReport;
    }
    editorServices.partPicker = m->partPicker.get();
    // "re source NOW ?" answered Yes opens the order manager on the supplier and the part; the
    // order manager is wired further down.
    auto openOrdersAt = std::make_shared<std::function<void(const QString &, const QString &)>>();
    // The editor needs the order manager, which is only built further down. This callback calls
    // through a shared, initially empty function and does nothing until that function is filled
    // after openOrdersOn exists.
    editorServices.resource = [openOrdersAt](const QString &supplier, const QString &partNo) {
        if (*openOrdersAt)
            (*openOrdersAt)(supplier, partNo);
    };
    // Only a raw pointer to the picker is captured; Parts keeps the picker alive for the editor's
    // lifetime.
    editorServices.pickPart = [picker = m->partPicker.get()](const stock::SearchCaller &caller) {
        return picker->pick(caller);
    };
    {
        desktop::DesktopDocumentPrinter *printer = m->documentPrinter.get();
        // The printer-dialog choice is read from the registry on every quick print, so a change
        // takes effect without rewiring.
        editorServices.quickPrint = [printer, &registry](int invoiceNo, const QString &location) {
            printer->printJobSheet(invoiceNo, location, sales::ShowPrinterDialogBeforePrinting(registry));
        };
    }
    // Once the editor exists, later services are set through m->editor->services() and not through
    // the local editorServices.
    m->editor = std::make_unique<desktop::DesktopInvoiceEditor>(editorServices, &window);
    // The list takes references to the editor, picker, sales windows and printer, so all four must
    // be built first; Parts declares them earlier, so they also outlive it.
    m->openInvoices = std::make_unique<sales::OpenInvoiceList>(sales::OpenInvoiceList::Services{
        program, registry, *m->editor, *m->partPicker, *m->salesWindows, *m->documentPrinter});
    // The widget is not kept in Parts; the lambdas below capture it as a raw pointer.
    auto *list = new desktop::OpenInvoiceListWidget(*m->openInvoices, prompter, clock, &window);
    {
        sales::OpenInvoiceList *openInvoices = m->openInvoices.get();
        desktop::InvoiceEditorServices &es = m->editor->services();
        // The editor asks the list for its filter and deleted view when it needs them, so it
        // always sees the list's current state.
        es.listFilter = [openInvoices] { return openInvoices->filter(); };
        es.deletedView = [openInvoices] { return openInvoices->deletedView(); };
        es.refreshList = [list] { list->refresh(); };
    }
    if (ctx.settings) {
        const QString symbol = ctx.settings->currencySymbol;
        // Without settings, the list keeps its own money format.
        list->setMoneyFormat([symbol](Money m) { return print::FormatMoney(m, 0, QString(symbol)); });
    }
    {
        const QString computerName = ctx.settings ? ctx.settings->computerName : QString();
        sales::OpenInvoiceList *openInvoices = m->openInvoices.get();
        QObject::connect(list, &desktop::OpenInvoiceListWidget::deleteRequested, &window,
                         [openInvoices, askPassword, computerName](int) {
                             openInvoices->deleteHighlighted(askPassword, computerName);
                         });
    }
    // The list becomes the window's content and gets its hot keys before startUp.
    window.setContent(list);
    wireHotKeys(window, *list);
    list->startUp();
    QObject::connect(list, &desktop::OpenInvoiceListWidget::closeRequested, &window, &QWidget::close);
    // While the list reports busy, the whole menu bar is disabled, so no menu handler can start in
    // the middle of the list's work.
    QObject::connect(list, &desktop::OpenInvoiceListWidget::busyChanged, &window,
                     [&window](bool busy) { window.menuBar()->setEnabled(!busy); });
    // The deleted-invoices entry is wired only if the menu has it; it is disabled while the
    // deleted view is shown, so the view cannot be opened twice.
    if (QAction *deleted = window.action(QStringLiteral("MANAGEMENT/DELETED invoices"))) {
        QObject::connect(list, &desktop::OpenInvoiceListWidget::deletedViewChanged, deleted,
                         [deleted](bool on) { deleted->setEnabled(!on); });
        window.setHandler(QStringLiteral("MANAGEMENT/DELETED invoices"), [list] { list->showDeletedInvoices(); });
    }
    // Closing the location panel applies the chosen location to the list, and its estimates switch
    // is forwarded as it changes.
    if (desktop::LocationPanelWidget *panel = window.locationPanel()) {
        QObject::connect(panel, &desktop::LocationPanelWidget::closed, list, &desktop::OpenInvoiceListWidget::applyLocation);
        QObject::connect(panel, &desktop::LocationPanelWidget::showEstimatesChanged, list,
                         &desktop::OpenInvoiceListWidget::setShowEstimates);
    }
    window.setHandler(kSettings + QStringLiteral("Sticky open invoice listing"), [&window, list] {
        // toggleStickyListing returns the new state, and the menu tick is set from it, not toggled
        // on its own.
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
    // Profit Control is set up only when the menu has the action: its current state is shown at
    // once, and each toggle goes through the password.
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
    m->cards = std::make_unique<platform::CardVault>(registry);
    m->customerContext = std::make_unique<customers::CustomerContext>(program);
    customers::CustomerContext &cc = *m->customerContext;
    cc.shell = ctx.shell;
    cc.cards = m->cards.get();
    if (ctx.settings)
        cc.reportsDirectory = ctx.settings->dirs.reports;
    auto openCustomers = [&window, &cc] { desktop::OpenCustomerSearch(&window, cc); };
    window.setHandler(QStringLiteral("Hot keys/Customers"), openCustomers);
    window.setHandler(QStringLiteral("&Reports/&Customers"), [&window, &cc] { desktop::OpenCustomerReports(&window, cc); });
    QObject::connect(list, &desktop::OpenInvoiceListWidget::contactRequested, &window,
                     [&window, &cc](int id) { desktop::OpenContactDetails(&window, cc, id); });
    // The editor gets the customer context before wireWorkshop adds its reminder and appointment
    // callbacks to the same editor services.
    m->editor->services().customers = &cc;
    wireWorkshop(window, cc, *m->cards, m->editor->services());
    WireAccounts(window, &cc);
    // MANAGEMENT: the activity logs set aside when the log was emptied or grew too large, and the
    // price update logs, each chosen from its folder and read in the program's own viewer.
    if (ctx.settings) {
        // An empty folder gives a message instead of a dialog; the time-sorted listing is used
        // only to test for emptiness. Cancelling, or choosing no file, leaves without opening the
        // viewer.
        auto viewOld = [&window, &prompter](const QString &caption, const QString &folder, const QString &what) {
            const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Time);
            if (files.isEmpty()) {
                prompter.inform(QStringLiteral("There are no %1 yet").arg(what));
                return;
            }
            QFileDialog choose(&window, caption, folder);
            choose.setOption(QFileDialog::DontUseNativeDialog);
            choose.setFileMode(QFileDialog::ExistingFile);
            choose.setAcceptMode(QFileDialog::AcceptOpen);
            if (choose.exec() != QDialog::Accepted || choose.selectedFiles().isEmpty())
                return;
            desktop::TextViewerDialog viewer(choose.selectedFiles().first(), &window);
            viewer.exec();
        };
        // Directories is copied, so these handlers keep the folders read at wiring time.
        const Directories dirs = ctx.settings->dirs;
        window.setHandler(QStringLiteral("MANAGEMENT/Old LOG files"),
                          [viewOld, dirs] { viewOld(QStringLiteral("Old LOG files"), dirs.oldLogs(), QStringLiteral("old log files")); });
        window.setHandler(QStringLiteral("MANAGEMENT/Old PRICE update logs"), [viewOld, dirs] {
            viewOld(QStringLiteral("Old PRICE update logs"), dirs.prices, QStringLiteral("price update logs"));
        });
    }
    // Manage DATA: the customer utilities, each with its own questions and password.
    {
        const QString manage = QStringLiteral("&Utilities/Manage DATA/");
        // Only a refused outcome with a message is reported; done outcomes are quiet here, except
        // for the purge summary.
        auto report = [&prompter](const Outcome &o) {
            if (o.isRefused() && !o.message.isEmpty())
                prompter.warn(o.message);
        };
        window.setHandler(manage + QStringLiteral("Customers - switch WORK and HOME phone numbers"),
                          [&cc, report] { report(customers::SwitchWorkAndHomeNumbers(cc)); });
        window.setHandler(manage + QStringLiteral("Customers - reset all Account Codes to system defaults"),
                          [&cc, report] { report(customers::ResetAccountCodes(cc)); });
        // One menu entry is made for each age: for example "More than 24 months" purges customers
        // inactive for more than 24 months, with months captured by value for its own handler.
        for (const int months : {36, 24, 18})
            window.setHandler(manage + QStringLiteral("Customers - clear out INACTIVE details/More than %1 months").arg(months),
                              [&cc, &prompter, report, months] {
                                  customers::PurgeResult result;
                                  const Outcome o = customers::PurgeInactiveCustomers(cc, months, &result);
                                  report(o);
                                  if (o.isDone())
                                      prompter.inform(customers::PurgeSummary(result));
                              });
    }
    QObject::connect(list, &desktop::OpenInvoiceListWidget::notesRequested, &window, [&store, &prompter, &clock, &window](int id) {
        desktop::ShowNotes(store, prompter, clock, sales::NotesMode::Customer, id, {}, &window);
    });
    window.setHandler(QStringLiteral("&Reports/&Accounts/Cash Sales Analysis"), [&store, &clock, &window, askPassword] {
        // The password is asked on every opening; a refusal leaves without showing the dialog.
        if (!askPassword())
            return;
        // Settings are read again at each opening, and the symbol falls back to "$" without them.
        const QString symbol = window.services().ctx.settings ? window.services().ctx.settings->currencySymbol : QStringLiteral("$");
        desktop::CashSalesDialog dialog(store, clock, symbol, &window);
        dialog.exec();
    });

    // Needs the editor and the list built above. The address of the local stockServices is used
    // only during this call, since the stock level wiring copies what it keeps. realTimeReview is
    // needed by the order manager below.
    m->stockLevels = WireStockLevels(window, {m->editor.get(), m->openInvoices.get(), &sc, &stockServices});
    // Purchasing: the order manager and the suppliers.
    m->purchasingContext = std::make_unique<purchasing::PurchasingContext>(program);
    purchasing::PurchasingContext &pc = *m->purchasingContext;
    pc.shell = ctx.shell;
    pc.vault = m->cards.get();
    if (ctx.settings) {
        pc.reportsDirectory = ctx.settings->dirs.reports;
        pc.netReportDirectory = ctx.settings->dirs.netReport;
        pc.company = ctx.settings->company;
        pc.currencySymbol = QString(ctx.settings->currencySymbol);
        pc.dateFormat = ctx.settings->dateFormat;
    }
    // Every opening builds fresh order window services. stockServices and the review are captured
    // by value; pc, sc and window by reference, all of which outlive the handler.
    auto openOrdersOn = [&window, &pc, &sc, stockServices, review = m->stockLevels.realTimeReview](const QString &supplier,
                                                                                                const QString &partNo) {
        desktop::OrderWindowServices services;
        services.levelManagement = review;
        // Sales history from the order manager is opened for the part only, with an empty second
        // argument.
        services.salesHistory = [stockServices](const QString &partId) { stockServices.salesHistory(partId, {}); };
        services.previousNumbers = [&window, &sc](const QString &partId) { desktop::ShowLinkedNumbers(&window, sc, partId); };
        services.editStockRecord = [&window, &sc, stockServices](const QString &partId, int focusCode) {
            desktop::StockRecordWindow record(sc, stockServices, &window);
            if (record.openForEdit(partId, focusCode))
                record.exec();
        };
        services.openNotes = [&window, &pc](const QString &partId) {
            desktop::ShowNotes(pc.store, pc.prompter, pc.clock, sales::NotesMode::Part, partId, {}, &window);
        };
        services.supplierNotes = [&window, &pc](const QString &supplier) {
            desktop::ShowNotes(pc.store, pc.prompter, pc.clock, sales::NotesMode::Supplier, supplier, {}, &window);
        };
        // Goods-in wiring adds its own services to this set before the window is made.
        WireGoodsIn(services, window, pc);
        services.transmit = DatabankTransmit(window);
        desktop::OrderManagerWindow orders(pc, services, &window);
        // An empty supplier, as from the hot key, opens the order manager without positioning.
        if (!supplier.isEmpty())
            orders.position(supplier, partNo);
        orders.exec();
    };
    *openOrdersAt = openOrdersOn;
    // The hot key opens the order manager without a supplier or part to position on.
    auto openOrders = [openOrdersOn] { openOrdersOn({}, {}); };
    auto openSuppliers = [&window, &pc] {
        desktop::SupplierSearchWindow suppliers(pc, &window);
        suppliers.exec();
    };
    window.setHandler(QStringLiteral("Hot keys/Orders"), openOrders);
    window.setHandler(QStringLiteral("Hot keys/Suppliers"), openSuppliers);
    window.setHandler(QStringLiteral("&Reports/Open Invoice/Items on Order"),
                      [&pc] { purchasing::OrderManager(pc).writeItemsOnOrder(); });

    // Stock adjustment report: the order is chosen, then the report is previewed.
    window.setHandler(QStringLiteral("MANAGEMENT/Stock adjustment report"), [&window, &sc] {
        // Cancelling the choice leaves. The second entry picks part order, and anything else date
        // order.
        const QStringList orders{stock::adjustmentreport::InDateOrder, stock::adjustmentreport::InPartOrder};
        bool ok = false;
        const QString chosen = QInputDialog::getItem(&window, QStringLiteral("Stock adjustment report"), QString(),
                                                     orders, 0, false, &ok);
        if (!ok)
            return;
        stock::AdjustmentReportRequest request;
        request.order = chosen == orders.at(1) ? stock::AdjustmentOrder::Part : stock::AdjustmentOrder::Date;
        print::ReportContext context;
        context.now = sc.clock.now();
        if (const AppSettings *settings = window.services().ctx.settings) {
            request.company = settings->company;
            request.currencySymbol = settings->currencySymbol;
            context.dateFormat = settings->dateFormat;
        }
        // When no report is produced, nothing is previewed.
        if (const auto report = stock::StockAdjustmentReport(sc, request))
            desktop::PreviewReport(*report, context, sc.lineLog(), sc.store.location().protectedFiles(), &window);
    });

    // History: issued invoices, payments and sales history.
    const JobsWiring jobs = wireJobs(window, *m->salesWindows, m->editor->services(), cc);
    m->jobs = jobs.held;
    m->history = WireHistory(window, {list, m->documentPrinter.get(), &cc, m->editor.get(), jobs.makeFromHistory});
    m->reports = WireReports(window, sc, stockServices, m->history);
}

// Defined here, where Parts is a complete type, so the unique_ptr to Parts can be destroyed.
Wiring::~Wiring() = default;

} // namespace lumora::app
