// SPDX-License-Identifier: GPL-3.0-or-later
#include "sales/MainWindow.h"

#include "app/ActivityLog.h"
#include "app/CompanyDetailsDialog.h"
#include "app/FirstInvoiceDialog.h"
#include "app/LocationPanelWidget.h"
#include "app/Logos.h"
#include "app/Password.h"
#include "app/PasswordDialog.h"
#include "app/Settings.h"
#include "app/SystemSettings.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "store/Store.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora::desktop {

using S = QString;

namespace {
// kSwitchHeading is a disabled caption in the Settings menu. kManagementSwitch is the menu text of
// the switch that shows the MANAGEMENT menu. kGeometryName is the registry key under ThisComputer
// holding the saved window geometry.
const QString kSwitchHeading = S(" - - - Switchable settings this computer - - -");
const QString kManagementSwitch = S("Display MANAGEMENT utilities");
const QString kGeometryName = S("MainWindowGeometry");
} // namespace

QString MainWindow::captionFor(const QString &company)
{
    return MainWindowCaption(company);
}

MainWindow::MainWindow(MainWindowServices services, QWidget *parent) : QMainWindow(parent), m_s(std::move(services))
{
    setObjectName(S("TFrm_OpenInvoice"));
    // An empty caption from the frame services falls back to the caption built for an empty
    // company name.
    setWindowTitle(m_s.frame.caption.isEmpty() ? captionFor(QString()) : m_s.frame.caption);
    QPalette pal = palette();
    // The window colour comes from settings when present, otherwise from kWindowColour, converted
    // through ColourFromWindows.
    pal.setColor(QPalette::Window, ColourFromWindows(m_s.ctx.settings ? m_s.ctx.settings->windowColour : kWindowColour));
    setPalette(pal);
    setAutoFillBackground(true);
    // Order matters: buildFrame creates the heading, logo and panel that applyLocation, showLogo
    // and the handlers in wireFrameHandlers use.
    buildMenus();
    buildFrame();
    wireFrameHandlers();
    applyLocation(m_s.frame.locationCode);
    if (m_s.ctx.registry)
        showLogo(m_s.ctx.registry->flag(S("ThisComputer"), S("ShowLogo"), true));
}

QSize MainWindow::designSize()
{
    return {1024, 700};
}

void MainWindow::placeOnScreen()
{
    // The design size is the least the window is given (less only on a smaller screen); the
    // user's own size and place are kept per workstation.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Without any screen, the available area is taken to be exactly the design size, so the
    // minimum stays 1024x700.
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), designSize());
    // boundedTo keeps each dimension at most the available size. For example, an available area of
    // 1366x728 gives a minimum of 1024x700, and one of 800x600 gives 800x600.
    setMinimumSize(designSize().boundedTo(available.size()));
    const QString saved = m_s.ctx.registry ? m_s.ctx.registry->text(setting::kThisComputer, kGeometryName) : QString();
    // The geometry is stored as Base64 text. If it is empty or restoreGeometry rejects it, the
    // window falls through to the centred design size.
    if (!saved.isEmpty() && restoreGeometry(QByteArray::fromBase64(saved.toLatin1())))
        return;
    resize(minimumSize());
    move(available.center() - rect().center());
}

void MainWindow::showEvent(QShowEvent *event)
{
    // Placement runs on the first show only, so a later re-show keeps whatever the user moved to.
    // m_placed also decides whether closeEvent saves the geometry.
    if (!m_placed) {
        m_placed = true;
        placeOnScreen();
    }
    QMainWindow::showEvent(event);
}

MainWindow::~MainWindow() = default;

QMenu *MainWindow::menu(const QString &caption, QMenu *parent, const QString &parentPath)
{
    // The path is the captions joined by '/', for example "&Reports/&Accounts". It names the menu
    // and its action and is the key in m_actions, so action() can find a submenu's action by the
    // same string.
    QMenu *m = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    const QString path = parentPath.isEmpty() ? caption : parentPath + QLatin1Char('/') + caption;
    m->setObjectName(path);
    m->menuAction()->setObjectName(path);
    m_actions.insert(path, m->menuAction());
    m_order << path;
    return m;
}

QAction *MainWindow::entry(QMenu *m, const QString &parentPath, const QString &caption, const QKeySequence &shortcut)
{
    QAction *a = m->addAction(caption);
    // parentPath is always joined with '/', so an entry always needs its menu's full path. The
    // resulting path is the key that dispatch looks up in the handlers.
    const QString path = parentPath + QLatin1Char('/') + caption;
    a->setObjectName(path);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    // Every entry routes through dispatch, so an entry with no handler set for its path shows
    // NotYetAvailable instead of doing nothing.
    connect(a, &QAction::triggered, this, [this, path] { dispatch(path); });
    m_actions.insert(path, a);
    m_order << path;
    return a;
}

void MainWindow::buildStockReportsMenu(QMenu *stock, const QString &path, const QString &currency)
{
    const QString c(currency);
    // Headings are ordinary entries that are disabled. They still get a path and a dispatch
    // connection, but they cannot be triggered.
    auto heading = [&](const QString &caption) { entry(stock, path, caption)->setEnabled(false); };
    heading(S("----- CSV files -----"));
    entry(stock, path, S("Export to a CSV file - ALL parts records (even where there is 0 stock and no location)"));
    entry(stock, path, S("Export to a CSV file - parts IN stock (items where quantity is greater than 0)"));
    entry(stock, path, S("Export to a CSV file - parts intended as stock (items where there is a bin location)"));
    heading(S("----- Locations reports -----"));
    entry(stock, path, S("Report on redundant locations (items with NIL stock and  NIL minimum)"));
    const QString noLocation = S("Report on parts with no location");
    QMenu *none = menu(noLocation, stock, path);
    entry(none, path + QLatin1Char('/') + noLocation, S("Stocked parts only"));
    entry(none, path + QLatin1Char('/') + noLocation, S("All Parts"));
    heading(S("----- Stock Take -----"));
    entry(stock, path, S("Stock check utility - select locations to check"));
    entry(stock, path, S("Stock list of all parts at COST"));
    const QString sv = path + S("/&Stock Values");
    QMenu *values = menu(S("&Stock Values"), stock, path);
    entry(values, sv, S("Basic stockholdings report"));
    QMenu *high = menu(S("High value stockholdings"), values, sv);
    const QString hv = sv + S("/High value stockholdings");
    entry(high, hv, S("All values"));
    // The currency symbol is prefixed to each threshold, giving captions such as "Over $500" when
    // the symbol is "$".
    for (const char *v : {"500", "200", "100", "50"})
        entry(high, hv, S("Over ") + c + QLatin1String(v));
    QMenu *dead = menu(S("Dead Stock"), values, sv);
    const QString ds = sv + S("/Dead Stock");
    // Builds three submenus (3, 6 and 12 months), each with three entries (20, 50 and 100), before
    // the two "never sold" entries.
    for (const char *months : {"3", "6", "12"}) {
        const QString caption = S("not sold in last ") + QLatin1String(months) + S(" months");
        QMenu *m = menu(caption, dead, ds);
        for (const char *v : {"20", "50", "100"})
            entry(m, ds + QLatin1Char('/') + caption, S("over ") + c + QLatin1String(v));
    }
    entry(dead, ds, S("never sold (over ") + c + S("10)"));
    entry(dead, ds, S("never sold"));
    heading(S("----- Miscellaneous -----"));
    entry(stock, path, S("Stock LOCKED parts"));
    entry(stock, path, S("Report on all part records which do not have a RRP"));
    entry(stock, path, S("Report on all part records where RETAIL is greater than RRP"));
    entry(stock, path, S("Report on all part records where the BASE price is DIFFERENT to the COST price"));
}

void MainWindow::buildMenus()
{
    // Without settings, the captions use "$".
    const QString currency = m_s.ctx.settings ? m_s.ctx.settings->currencySymbol : QStringLiteral("$");

    QMenu *file = menu(S("&File"));
    entry(file, S("&File"), S("E&xit"));

    const QString r = S("&Reports");
    QMenu *reports = menu(r);
    QMenu *accounts = menu(S("&Accounts"), reports, r);
    const QString ra = r + S("/&Accounts");
    entry(accounts, ra, S("BATCH up invoices for book keeping"));
    entry(accounts, ra, S("Cash Sales Analysis"));
    entry(accounts, ra, S("Print a DAILY invoice report for management "));
    entry(accounts, ra, S("Export customer account codes to CSV file"));
    entry(reports, r, S("&Customers"));
    entry(reports, r, S("La&bour Analysis"));
    entry(reports, r, S("Margins"));
    QMenu *priceLists = menu(S("Price &Lists"), reports, r);
    for (const QString &e : {S("Print a RETAIL price list indexed by NUMBER (items with bin locations)"),
                             S("Print a RETAIL price list indexed by DESCRIPTION (items with bin locations)"),
                             S("Print a RETAIL price list indexed by LOCATION")})
        entry(priceLists, r + S("/Price &Lists"), e);
    entry(reports, r, S("&Reminders"));
    buildStockReportsMenu(menu(S("Stock Reports"), reports, r), r + S("/Stock Reports"), currency);
    QMenu *openInv = menu(S("Open Invoice"), reports, r);
    entry(openInv, r + S("/Open Invoice"), S("Items on Order"));
    entry(openInv, r + S("/Open Invoice"), S("View Open Invoice content (at start of business)"));

    const QString s = S("&Settings");
    QMenu *settings = menu(s);
    entry(settings, s, S("Computer location setting"));
    entry(settings, s, S("&Company detail and program settings"));
    entry(settings, s, S("Discount Codes"));
    entry(settings, s, S("Employees"));
    entry(settings, s, S("Password"));
    entry(settings, s, S("Printer Settings"));
    entry(settings, s, S("Terms text"));
    entry(settings, s, S("Vat Rates"));
    QAction *heading = entry(settings, s, kSwitchHeading);
    heading->setEnabled(false);
    // Every switch is checkable. Its check and caption are set further down from the registry, and
    // its handler is set in wireFrameHandlers.
    for (const QString &sw : {S("Automatic Backup"), S("MANUAL stock adjust"), S("Order Tracking"), S("Profit Control"),
                              S("Price the Picklist/Jobcard"), S("Batch total in History"), S("Communications computer"),
                              S("Colourize grids"), S("Display Logo"), kManagementSwitch,
                              S("Sticky open invoice listing")}) {
        entry(settings, s, sw)->setCheckable(true);
    }

    const QString u = S("&Utilities");
    QMenu *utilities = menu(u);
    QMenu *logMenu = menu(S("Activity Log File"), utilities, u);
    // Only the submenu's action is hidden. Its entries still exist and have handlers, so they stay
    // reachable by path.
    logMenu->menuAction()->setVisible(false);
    const QString ul = u + S("/Activity Log File");
    entry(logMenu, ul, S("Activated"))->setCheckable(true);
    entry(logMenu, ul, S("Empty the file"));
    entry(logMenu, ul, S("View the Log"));
    QMenu *manage = menu(S("Manage DATA"), utilities, u);
    const QString um = u + S("/Manage DATA");
    entry(manage, um, S("Customers - switch WORK and HOME phone numbers"));
    QMenu *inactive = menu(S("Customers - clear out INACTIVE details"), manage, um);
    for (const QString &m : {S("More than 36 months"), S("More than 24 months"), S("More than 18 months")})
        entry(inactive, um + S("/Customers - clear out INACTIVE details"), m);
    entry(manage, um, S("Customers - reset all Account Codes to system defaults"));
    entry(manage, um, S("Data - BACKUP to HDD (dated location)"));
    entry(manage, um, S("Data - EXPORT to CSV"));
    entry(manage, um, S("Data - EXPORT to ZIP for VARNWELL"));
    entry(manage, um, S("Data - RESTORE from previous backup"));
    entry(manage, um, S("Data - Export WEB prices to databank (next transmission)"));
    entry(manage, um, S("Prices - reset BASE prices back to current cost price"));
    QMenu *trade = menu(S("Prices - reset TRADE prices to be a percentage less than retail"), manage, um);
    for (const QString &m : {S("5% less"), S("7.5% less"), S("10% less")})
        entry(trade, um + S("/Prices - reset TRADE prices to be a percentage less than retail"), m);
    entry(manage, um, S("Prices - reset MAIN AGENT TRADE to the standard formula"));
    entry(manage, um, S("Prices - make GLOBAL adjustments to SELLING prices"));
    entry(manage, um, S("Stock - remove spaces from the bin location"));
    entry(manage, um, S("Stock - remove items which are NOT stocked parts (NIL stock and NO bin)"));
    entry(manage, um, S("Stock - remove all record locks"));
    entry(utilities, u, kFirstInvoiceMenu)->setVisible(m_s.frame.firstInvoiceMenuVisible);

    const QString h = S("Hot keys");
    QMenu *hot = menu(h);
    // F1 to F11 become shortcuts on these entries. Only "Hot keys/Help" gets a handler in this
    // file; any other without a handler set elsewhere shows NotYetAvailable.
    const std::pair<const char *, Qt::Key> keys[] = {
        {"Help", Qt::Key_F1},      {"Customers", Qt::Key_F2}, {"Parts", Qt::Key_F3},   {"Orders", Qt::Key_F4},
        {"History", Qt::Key_F5},   {"Suppliers", Qt::Key_F6}, {"Jobs", Qt::Key_F7},    {"Phone", Qt::Key_F8},
        {"Notes", Qt::Key_F9},     {"New Invoice", Qt::Key_F10}, {"New Estimate", Qt::Key_F11}};
    for (const auto &[caption, key] : keys)
        entry(hot, h, QString::fromLatin1(caption), QKeySequence(key));

    const QString m = S("MANAGEMENT");
    m_management = menu(m);
    for (const QString &e : {S("ASLM Reports - BATCH report"), S("ASLM Reports - REVIEW"), S("TUNED items"),
                             S("Export DATA to CSV files"), S("Graphical reports"), S("Stock adjustment report"),
                             S("Old PRICE update logs"), S("Old LOG files"), S("DELETED invoices")})
        entry(m_management, m, e);

    QMenu *help = menu(S("&Help"));
    const QString version = m_s.frame.helpCaption.isEmpty() ? S("Program Version ") : m_s.frame.helpCaption;
    entry(help, S("&Help"), S("CLIENT web site"));
    entry(help, S("&Help"), version);
    // The empty handler makes dispatch find a callable, so clicking the version entry does nothing
    // instead of showing NotYetAvailable.
    setHandler(S("&Help/") + version, [] {}); // the version entry is a caption only
    entry(help, S("&Help"), S("HELP Contents"));
    entry(help, S("&Help"), S("SEND DATA to Lumora Support"));
    entry(help, S("&Help"), S("ON LINE support session"));

    // Menus and switches as this workstation has them.
    const bool viewing = m_s.ctx.settings && m_s.ctx.settings->viewingStation;
    // A viewing station always shows the MANAGEMENT menu and has its switch checked. Elsewhere
    // both start off.
    m_management->menuAction()->setVisible(viewing);
    action(s + QLatin1Char('/') + kManagementSwitch)->setChecked(viewing);
    action(ul + S("/Activated"))->setChecked(m_s.frame.logActivated);
    if (m_s.ctx.registry) {
        for (const SwitchSetting &sw : SwitchSettings()) {
            // Looked up by menuText, so each switch's menuText must match one of the captions
            // added above; otherwise action() returns null.
            QAction *a = action(s + QLatin1Char('/') + sw.menuText);
            bool on = SwitchState(*m_s.ctx.registry, sw);
            // On a viewing station, Profit Control is shown on whatever the registry holds.
            if (viewing && sw.name == QLatin1String("Profit Control"))
                on = true;
            a->setChecked(on);
            // The caption is rebuilt from the state, so the menu text changes with the switch as
            // well as the check mark.
            a->setText(SwitchCaption(sw, on));
        }
    }
}

void MainWindow::buildFrame()
{
    auto *central = new QWidget(this);
    central->setObjectName(S("pnlMain"));
    central->setAutoFillBackground(true);
    auto *v = new QVBoxLayout(central);
    m_heading = new QLabel(central);
    m_heading->setObjectName(S("lheading"));
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->setAutoFillBackground(true);
    QPalette hp = m_heading->palette();
    hp.setColor(QPalette::Window, Qt::white);
    // The heading uses white behind navy text, in a bold font 6 points larger than the default.
    hp.setColor(QPalette::WindowText, QColor(0, 0, 128));
    m_heading->setPalette(hp);
    QFont hf = m_heading->font();
    hf.setPointSize(hf.pointSize() + 6);
    hf.setBold(true);
    m_heading->setFont(hf);
    v->addWidget(m_heading);
    m_logo = new QLabel(central);
    m_logo->setObjectName(S("imgLogo"));
    m_logo->setAlignment(Qt::AlignCenter);
    // The logo stays hidden until showLogo has loaded a picture.
    m_logo->hide();
    v->addWidget(m_logo);

    auto *body = new QHBoxLayout;
    // The body layout is kept so setContent can insert content ahead of the stretches and the
    // location panel.
    m_body = body;
    // The panel is handed a callback rather than a password, so it asks for the system password
    // only when it needs to.
    m_panel = new LocationPanelWidget(*m_s.ctx.store, *m_s.ctx.prompter, [this] { return askSystemPassword(); },
                                      central);
    body->addStretch();
    body->addWidget(m_panel);
    body->addStretch();
    v->addLayout(body, 1);

    auto *strip = new QHBoxLayout;
    m_closeProgram = new QPushButton(S("Close Program"), central);
    m_closeProgram->setObjectName(S("btnClose"));
    // The button goes through close(), so closeEvent runs its one-time save and close callback
    // here too.
    connect(m_closeProgram, &QPushButton::clicked, this, &QWidget::close);
    m_date = new QLabel(central);
    m_date->setObjectName(S("lDate"));
    strip->addWidget(m_closeProgram);
    strip->addStretch();
    strip->addWidget(m_date);
    v->addLayout(strip);
    setCentralWidget(central);
    refreshDateStrip();

    connect(m_panel, &LocationPanelWidget::closed, this, [this](const QString &code) { applyLocation(code); });
    connect(m_panel, &LocationPanelWidget::showEstimatesChanged, this, [this](bool on) {
        // The setting is written only when it actually changes and settings exist; the registry
        // copy is written only when a registry is present.
        if (m_s.ctx.settings && m_s.ctx.settings->showEstimates != on) {
            m_s.ctx.settings->showEstimates = on;
            if (m_s.ctx.registry)
                m_s.ctx.registry->setValue(setting::kThisComputer, S("ShowEstimates"), on);
        }
    });
}

void MainWindow::setContent(QWidget *content)
{
    if (m_content) {
        // deleteLater defers destruction to the event loop instead of deleting the old content
        // immediately.
        m_body->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        content->setParent(centralWidget());
        // Inserted at index 0 with stretch 1, so the content takes the spare width before the
        // stretches and the panel. A null content only removes the old one.
        m_body->insertWidget(0, content, 1);
    }
    // The open-invoice list carries its own heading, date strip and "Close Program".
    m_heading->setVisible(!content);
    m_date->setVisible(!content);
    m_closeProgram->setVisible(!content);
}

void MainWindow::refreshDateStrip()
{
    const QDate today = m_s.ctx.clock ? m_s.ctx.clock->today() : QDate();
    // The date is written in full as weekday, month name, day and year in the current locale.
    // Without a clock the date is invalid, and the label shows empty text.
    m_date->setText(QLocale().toString(today, S("dddd, MMMM d, yyyy")));
}

QAction *MainWindow::action(const QString &path) const
{
    return m_actions.value(path, nullptr);
}

void MainWindow::setHandler(const QString &path, std::function<void()> handler)
{
    m_handlers.insert(path, std::move(handler));
}

void MainWindow::dispatch(const QString &path)
{
    const auto it = m_handlers.constFind(path);
    // A registered but empty std::function counts as no handler. Only StoreError is caught and
    // shown; any other exception propagates out of the menu trigger.
    if (it != m_handlers.constEnd() && *it) {
        try {
            (*it)();
        } catch (const store::StoreError &e) {
            m_s.ctx.prompter->error(e.message());
        }
        return;
    }
    NotYetAvailable(*m_s.ctx.prompter);
}

PasswordEntry MainWindow::passwordEntry()
{
    // An injected password entry takes precedence; otherwise a PasswordDialog parented to this
    // window asks.
    if (m_s.passwordEntry)
        return m_s.passwordEntry;
    return [this](const QString &caption) { return PasswordDialog::ask(caption, *m_s.ctx.prompter, this); };
}

bool MainWindow::askSystemPassword()
{
    AccessPassword pw(*m_s.ctx.store, *m_s.ctx.prompter, passwordEntry());
    // Passes whether this is a viewing station; the rest of the decision is AccessPassword's.
    return pw.ask(m_s.ctx.settings && m_s.ctx.settings->viewingStation);
}

void MainWindow::applyLocation(const QString &code)
{
    // An empty code means location "A". The chosen code is saved as this computer's Filter, and
    // the heading shows its name from the store.
    m_location = code.isEmpty() ? S("A") : code;
    if (m_s.ctx.registry)
        m_s.ctx.registry->setValue(setting::kThisComputer, S("Filter"), m_location);
    m_heading->setText(m_s.ctx.store ? LocationName(*m_s.ctx.store, m_location) : QString());
}

void MainWindow::toggleSwitch(const QString &menuText)
{
    const SwitchSetting *sw = FindSwitch(menuText);
    QAction *a = action(S("&Settings/") + menuText);
    // ToggleSwitch returns empty when the password is refused. Qt has already flipped the
    // checkable action on trigger, so the check is flipped back.
    const auto on = ToggleSwitch(*m_s.ctx.registry, *sw, [this] { return askSystemPassword(); });
    if (!on) {
        a->setChecked(!a->isChecked()); // a refused password changes nothing
        return;
    }
    // On success, the check and caption follow the returned state rather than the action's own
    // toggle.
    a->setChecked(*on);
    a->setText(SwitchCaption(*sw, *on, true));
    if (menuText == QLatin1String("Display Logo"))
        showLogo(*on);
}

void MainWindow::showLogo(bool on)
{
    if (!m_logo)
        return;
    // A picture is loaded only the first time the logo is turned on. A viewing station uses the
    // databank directory's logo; other computers use the open-invoice logo from the shared stock
    // directory.
    if (on && m_logo->pixmap().isNull() && m_s.ctx.store && m_s.ctx.settings) {
        const QString path = m_s.ctx.settings->viewingStation
            ? ViewingStationLogo(m_s.ctx.settings->databankDirectory)
            : OpenInvoiceLogo(*m_s.ctx.store, m_s.ctx.settings->dirs.sharedStock);
        QPixmap picture;
        if (!path.isEmpty() && picture.load(path))
            m_logo->setPixmap(picture.scaledToHeight(qMin(picture.height(), 60), Qt::SmoothTransformation));
    }
    // The logo is visible only while on and a picture is loaded, so a failed load leaves it
    // hidden.
    m_logo->setVisible(on && !m_logo->pixmap().isNull());
}

void MainWindow::showManagement(bool on)
{
    QAction *a = action(S("&Settings/") + kManagementSwitch);
    // Turning the menu on needs the system password except on a viewing station. A refusal
    // unchecks the switch and leaves the menu as it was.
    if (on && !(m_s.ctx.settings && m_s.ctx.settings->viewingStation) && !askSystemPassword()) {
        a->setChecked(false);
        return;
    }
    a->setChecked(on);
    // A viewing station keeps the menu visible even when the switch is turned off.
    m_management->menuAction()->setVisible(on || (m_s.ctx.settings && m_s.ctx.settings->viewingStation));
}

void MainWindow::wireFrameHandlers()
{
    setHandler(S("&File/E&xit"), [this] { close(); });
    setHandler(S("&Settings/Computer location setting"), [this] {
        // The panel opens on the current location, with estimates shown when there are no
        // settings.
        m_panel->open(m_location, m_s.ctx.settings ? m_s.ctx.settings->showEstimates : true);
    });
    setHandler(S("&Settings/&Company detail and program settings"), [this] {
        CompanyDetailsDialog d(*m_s.ctx.store, *m_s.ctx.prompter,
                               m_s.ctx.settings ? m_s.ctx.settings->dirs.sharedStock : QString(), this);
        // The dialog receives the reports directory and a callback that opens a path through the
        // shell when one is available.
        d.setReports(m_s.ctx.settings ? m_s.ctx.settings->dirs.reports : QString(), [this](const QString &path) {
            if (m_s.ctx.shell)
                m_s.ctx.shell->openWithShell(path);
        });
        d.exec();
    });
    setHandler(S("&Settings/Password"), [this] {
        AccessPassword pw(*m_s.ctx.store, *m_s.ctx.prompter, passwordEntry());
        pw.change();
        // The caption is re-read after a change, so the menu reflects the new password state.
        action(S("&Settings/Password"))->setText(pw.menuCaption());
    });
    setHandler(S("&Utilities/") + kFirstInvoiceMenu, [this] {
        FirstInvoiceDialog d(this);
        if (d.exec() != QDialog::Accepted)
            return;
        QString why;
        // A rejected number is reported with the reason that SetFirstInvoiceNumber gives; an
        // accepted one gives no message.
        if (!SetFirstInvoiceNumber(*m_s.ctx.store, d.number(), &why))
            m_s.ctx.prompter->error(why);
    });
    for (const SwitchSetting &sw : SwitchSettings()) {
        const QString text = sw.menuText;
        setHandler(S("&Settings/") + text, [this, text] { toggleSwitch(text); });
    }
    setHandler(S("&Settings/") + kManagementSwitch,
               [this] { showManagement(action(S("&Settings/") + kManagementSwitch)->isChecked()); });
    setHandler(S("&Utilities/Activity Log File/Activated"), [this] {
        // Flips what System holds now, which another workstation may have changed.
        const bool on = !LogActivated(*m_s.ctx.store);
        SetLogActivated(*m_s.ctx.store, on);
        // The check is set to the value written, not toggled from the action's own state, so it
        // matches System even when another workstation changed it.
        action(S("&Utilities/Activity Log File/Activated"))->setChecked(on);
    });
    setHandler(S("&Utilities/Activity Log File/Empty the file"), [this] {
        if (m_s.ctx.log)
            m_s.ctx.log->rotate(*m_s.ctx.prompter);
    });
    setHandler(S("&Utilities/Activity Log File/View the Log"), [this] {
        if (m_s.ctx.log && m_s.ctx.shell)
            m_s.ctx.shell->openWithShell(m_s.ctx.log->config().logFile);
    });
    setHandler(S("Hot keys/Help"), [this] {
        // F1 opens the Help menu on the menu bar instead of running a help action.
        if (QAction *help = action(S("&Help")))
            menuBar()->setActiveAction(help);
    });
}

void MainWindow::activated()
{
    if (m_s.ctx.store) {
        // Each activation refreshes the Password caption, the date strip and then the injected
        // activate callback, so changes made while the window was inactive show up.
        AccessPassword pw(*m_s.ctx.store, *m_s.ctx.prompter);
        action(S("&Settings/Password"))->setText(pw.menuCaption());
    }
    refreshDateStrip();
    if (m_s.activate)
        m_s.activate();
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // This only runs when the window has become active, never while it is closing. A StoreError is
    // caught here because it would otherwise escape from an event handler.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_closing) {
        try {
            activated();
        } catch (const store::StoreError &e) {
            m_s.ctx.prompter->error(e.message());
        }
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The save and the close callback run once, however many close events arrive. Geometry is
    // saved only after the window was placed, so a window that was never shown does not overwrite
    // the stored place. The event is always accepted.
    if (!m_closing) {
        m_closing = true;
        if (m_s.ctx.registry && m_placed)
            m_s.ctx.registry->setValue(setting::kThisComputer, kGeometryName,
                                       QString::fromLatin1(saveGeometry().toBase64()));
        if (m_s.close)
            m_s.close();
    }
    event->accept();
}

} // namespace lumora::desktop
