// SPDX-License-Identifier: GPL-3.0-or-later
#include "sales/InvoiceEditorWindow.h"
#include "sales/InvoiceEditorShared.h"

#include "app/Settings.h"
#include "base/Codes.h"
#include "customers/CustomerContext.h"
#include "customers/CustomerRecordDialog.h"
#include "customers/CustomerWindows.h"
#include "customers/ProfileDialog.h"
#include "customers/VehicleDialog.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "print/NumberFormat.h"
#include "sales/IdleWatcher.h"
#include "sales/InvoiceLinesModel.h"
#include "sales/Notes.h"
#include "sales/NotesDialog.h"
#include "sales/TextItemDialog.h"
#include "sales/TextItems.h"
#include "stock/PartSearch.h"
#include "store/Store.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace lumora::desktop {

using namespace editor_detail;

// Builds the services that the lines model and the issue flow work with: the base set from
// services(), plus the registry and the stock-level review hook, which the base set does not
// carry. The constructor keeps the result as m_core.
sales::EditorServices InvoiceEditorServices::editorServices() const
{
    sales::EditorServices s(services());
    s.registry = registry;
    s.reviewStockLevel = stockLevelReview;
    return s;
}

// ---- the window ------------------------------------------------------------------------------

InvoiceEditorWindow::InvoiceEditorWindow(InvoiceEditorServices &services, sales::InvoiceEditing &editing, QWidget *parent)
    : QDialog(parent), m_s(services), m_ed(editing), m_core(services.editorServices()), m_data(services.store, services.clock),
      m_lines(m_data, m_core), m_issueFlow(m_core, m_ed), m_quickPrintFn(services.quickPrint)
{
    // An empty configured computer name falls back to the platform's own name, so the lines always
    // get a non-empty name to work with.
    m_lines.setComputerName(m_s.computerName.isEmpty() ? platform::ComputerName() : m_s.computerName);
    m_lines.setNetReportDirectory(m_s.netReportDirectory);
    if (m_s.resource)
        m_lines.setResource(m_s.resource);
    // build() must run before buildMenus(), which reaches the layout through layout() to attach
    // the menu bar; fillLists() fills combo boxes that build() creates.
    setWindowTitle(S("Invoice"));
    build();
    buildMenus();
    fillLists();

    // When the inactivity watcher fires, closeByInactivity() closes the window with the inactivity
    // mark set.
    m_idle = new IdleWatcher(this, sales::kEditorIdleMs);
    connect(m_idle, &IdleWatcher::idle, this, &InvoiceEditorWindow::closeByInactivity);
    m_blink.setInterval(sales::kBlinkMs);
    // Each tick flips the stock warning between shown and hidden. applyState() starts and stops
    // the timer from the window state's blink flag.
    connect(&m_blink, &QTimer::timeout, this, [this] { m_stockWarning->setVisible(!m_stockWarning->isVisible()); });
    // Single shot: once started, it hides the profit label one interval later.
    m_profitTimer.setSingleShot(true);
    m_profitTimer.setInterval(sales::kProfitPanelMs);
    connect(&m_profitTimer, &QTimer::timeout, m_profit, &QLabel::hide);

    // The editing is activated before the first refreshAll(). event() keeps the same order each
    // time the window is activated again.
    m_ed.activate();
    refreshAll();
    m_idle->start();
}

InvoiceEditorWindow::~InvoiceEditorWindow() = default;

// Runs the action and reports whether it finished. Only store::StoreError is caught: its message
// goes to the prompter and the result is false, so callers can stop what they were doing. Any
// other exception passes through to the caller.
bool InvoiceEditorWindow::guarded(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const store::StoreError &e) {
        m_s.prompter.error(e.message());
        return false;
    }
}

void InvoiceEditorWindow::build()
{
    // The window stacks four parts in one vertical layout: the header, the lines panel, the
    // payment page and the account page. The show*Page methods keep only one of the last three
    // visible at a time.
    auto *layout = new QVBoxLayout(this);

    m_header = new QFrame(this);
    m_header->setObjectName(S("Header"));
    auto *g = new QGridLayout(m_header);
    m_customer = new QComboBox(m_header);
    m_customer->setObjectName(S("Customer"));
    // The event filter handles type-ahead on this box and tracks focus entering and leaving it.
    m_customer->installEventFilter(this);
    m_invoiceTo = new QPlainTextEdit(m_header);
    m_shipTo = new QPlainTextEdit(m_header);
    // Each address memo is held to seven lines: a change that makes an eighth line is undone.
    limitLines(m_invoiceTo);
    limitLines(m_shipTo);
    m_terms = new QComboBox(m_header);
    m_terms->setToolTip(S("Click to change"));
    m_accountCash = new QComboBox(m_header);
    m_accountCash->addItems({S("Account"), S("Cash")});
    m_ref = new QLineEdit(m_header);
    m_ref->setMaxLength(10);
    // A reference may hold up to ten characters and no '#'.
    m_ref->setValidator(new QRegularExpressionValidator(QRegularExpression(S("[^#]*")), m_ref));
    // textEdited fires only for user edits, not for setText(), so uppercasing here does not call
    // itself again. setText() moves the cursor to the end, which is why the position is saved
    // first and put back. For example, typing "b" inside "ab|c" gives "AB|C" with the cursor still
    // after the B.
    connect(m_ref, &QLineEdit::textEdited, m_ref, [this](const QString &t) {
        const int pos = m_ref->cursorPosition();
        m_ref->setText(t.toUpper());
        m_ref->setCursorPosition(pos);
    });
    m_miles = new QLineEdit(m_header);
    // Mileage takes whole numbers from 0 to 99999999.
    m_miles->setValidator(new QIntValidator(0, 99999999, m_miles));
    m_location = new QComboBox(m_header);
    m_saleType = new QComboBox(m_header);
    m_goods = new QLabel(m_header);
    m_vat = new QLabel(m_header);
    m_payable = new QLabel(m_header);
    m_weight = new QLabel(m_header);
    m_reminder = new QPushButton(S("&Set Reminder"), m_header);
    m_appointment = new QPushButton(S("Add"), m_header);
    m_appointment->setToolTip(S("Appointment"));
    m_profit = new QLabel(m_header);
    // The profit label stays hidden until something shows it; the profit timer hides it again.
    m_profit->hide();

    g->addWidget(new QLabel(S("Customer"), m_header), 0, 0);
    g->addWidget(m_customer, 0, 1, 1, 3);
    g->addWidget(new QLabel(S("Invoice to:"), m_header), 1, 0);
    g->addWidget(m_invoiceTo, 2, 0, 4, 2);
    g->addWidget(new QLabel(S("Ship to:"), m_header), 1, 2);
    g->addWidget(m_shipTo, 2, 2, 4, 2);
    g->addWidget(new QLabel(S("Terms"), m_header), 0, 4);
    g->addWidget(m_terms, 0, 5);
    g->addWidget(m_accountCash, 1, 5);
    g->addWidget(new QLabel(S("Ref"), m_header), 2, 4);
    g->addWidget(m_ref, 2, 5);
    g->addWidget(new QLabel(S("Miles"), m_header), 3, 4);
    g->addWidget(m_miles, 3, 5);
    g->addWidget(new QLabel(S("Location"), m_header), 4, 4);
    g->addWidget(m_location, 4, 5);
    g->addWidget(new QLabel(S("Sale Type"), m_header), 5, 4);
    g->addWidget(m_saleType, 5, 5);
    g->addWidget(new QLabel(S("Goods"), m_header), 0, 6);
    g->addWidget(m_goods, 0, 7);
    g->addWidget(new QLabel(S("VAT"), m_header), 1, 6);
    g->addWidget(m_vat, 1, 7);
    g->addWidget(new QLabel(S("Amount Payable"), m_header), 2, 6);
    g->addWidget(m_payable, 2, 7);
    g->addWidget(new QLabel(S("Kg"), m_header), 3, 6);
    g->addWidget(m_weight, 3, 7);
    g->addWidget(m_reminder, 4, 6);
    // The appointment's "Add" sits under its own title, apart from the lines' "&Add".
    auto *appointmentBox = new QGroupBox(S("Appointment"), m_header);
    appointmentBox->setObjectName(S("gbAppointment"));
    auto *appointmentLayout = new QHBoxLayout(appointmentBox);
    appointmentLayout->setContentsMargins(4, 2, 4, 2);
    // The button moves into the group box so the box's layout can hold it.
    m_appointment->setParent(appointmentBox);
    m_appointment->setObjectName(S("btnAppointment"));
    appointmentLayout->addWidget(m_appointment);
    g->addWidget(appointmentBox, 4, 7);
    g->addWidget(m_profit, 5, 6, 1, 2);
    layout->addWidget(m_header);

    m_linesPanel = new QFrame(this);
    m_linesPanel->setObjectName(S("Lines"));
    auto *lv = new QVBoxLayout(m_linesPanel);
    m_model = new InvoiceLinesModel(this);
    m_grid = new QTableView(m_linesPanel);
    m_grid->setModel(m_model);
    // Cells are never edited in place; lines change only through the line buttons and the keys
    // that eventFilter() handles.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(InvoiceLinesModel::Description, QHeaderView::Stretch);
    // The filter turns grid keys into line commands; see eventFilter().
    m_grid->installEventFilter(this);
    lv->addWidget(m_grid);
    auto *buttons = new QHBoxLayout;
    // Every line button is collected in m_lineButtons, which applyState() enables or disables as
    // one set for read-only documents. autoDefault is off, so Return does not press one of them;
    // eventFilter() maps Return to addLine() instead.
    auto lineButton = [&](const QString &caption) {
        auto *b = new QPushButton(caption, m_linesPanel);
        b->setAutoDefault(false);
        m_lineButtons << b;
        buttons->addWidget(b);
        return b;
    };
    m_add = lineButton(S("&Add"));
    m_edit = lineButton(S("&Edit"));
    m_delete = lineButton(S("&Delete"));
    m_write = lineButton(S("&Write"));
    m_jobs = lineButton(S("&Jobs"));
    m_tune = lineButton(S("&Tune"));
    // Hidden until the window state asks for staff; applyState() fills it once and shows it.
    m_staff = new QComboBox(m_linesPanel);
    m_staff->setObjectName(S("Staff"));
    m_staff->installEventFilter(this);
    m_staff->hide();
    buttons->addWidget(m_staff);
    m_partNote = new QPushButton(S("Part Note"), m_linesPanel);
    m_partNote->setAutoDefault(false);
    m_partNote->hide();
    buttons->addWidget(m_partNote);
    m_bin = new QLabel(m_linesPanel);
    m_bin->setObjectName(S("Bin"));
    m_bin->setToolTip(S("Bin"));
    buttons->addWidget(m_bin);
    m_insertLabel = new QLabel(S("Insert Line"), m_linesPanel);
    m_insertLabel->setEnabled(false);
    buttons->addWidget(m_insertLabel);
    m_stockWarning = new QLabel(S("Stock adjust is OFF"), m_linesPanel);
    m_stockWarning->hide();
    buttons->addWidget(m_stockWarning);
    m_savePlace = new QCheckBox(S("Save Place"), m_linesPanel);
    m_savePlace->hide();
    buttons->addWidget(m_savePlace);
    lv->addLayout(buttons);

    // "&Issue", "&Close" and the quick print belong to the lines page: the payment pages take
    // its place.
    auto *bottom = new QHBoxLayout;
    // These three buttons sit inside the lines panel, so they disappear with it whenever a payment
    // or account page is up.
    m_issue = new QPushButton(S("&Issue"), m_linesPanel);
    m_close = new QPushButton(S("&Close"), m_linesPanel);
    m_quickPrint = new QPushButton(S("Pick &List - Job Sheet"), m_linesPanel);
    m_lineCount = new QLabel(m_linesPanel);
    bottom->addWidget(m_issue);
    bottom->addWidget(m_close);
    bottom->addWidget(m_quickPrint);
    bottom->addStretch();
    bottom->addWidget(m_lineCount);
    lv->addLayout(bottom);
    layout->addWidget(m_linesPanel, 1);
    // autoDefault is off so a Return in the header fields cannot press Issue or Close by accident.
    m_close->setAutoDefault(false);
    m_issue->setAutoDefault(false);
    m_quickPrint->setAutoDefault(false);

    // The payment page: today's date, how the invoice is paid.
    m_paymentPage = new QFrame(this);
    m_paymentPage->setObjectName(S("Payment"));
    auto *pv = new QVBoxLayout(m_paymentPage);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(S("Today's date"), m_paymentPage));
    m_today = new QLineEdit(m_paymentPage);
    m_today->setReadOnly(true);
    dateRow->addWidget(m_today);
    dateRow->addStretch();
    pv->addLayout(dateRow);
    m_paymentBox = new QGroupBox(S("Type of payment"), m_paymentPage);
    // The layout is reached later through m_paymentBox->layout(): showPaymentPage() adds one radio
    // button per payment method to it.
    new QVBoxLayout(m_paymentBox);
    // Each radio button's id is its index in the list of method names. That index is what
    // printFromPage() passes on as the chosen item.
    m_payments = new QButtonGroup(this);
    m_payments->setExclusive(true);
    pv->addWidget(m_paymentBox);
    auto *payButtons = new QHBoxLayout;
    m_payPrint = new QPushButton(S("&Print"), m_paymentPage);
    m_payCancel = new QPushButton(S("Cancel"), m_paymentPage);
    m_payPrint->setAutoDefault(false);
    m_payCancel->setAutoDefault(false);
    payButtons->addWidget(m_payPrint);
    payButtons->addWidget(m_payCancel);
    payButtons->addStretch();
    pv->addLayout(payButtons);
    pv->addStretch();
    m_paymentPage->hide();
    layout->addWidget(m_paymentPage, 1);

    // The account page: nothing to pay now.
    m_accountPage = new QFrame(this);
    m_accountPage->setObjectName(S("Account"));
    auto *av = new QVBoxLayout(m_accountPage);
    av->addWidget(new QLabel(sales::issue_text::accountPageText(), m_accountPage));
    auto *accButtons = new QHBoxLayout;
    auto *accPrint = new QPushButton(S("&Print"), m_accountPage);
    auto *accCancel = new QPushButton(S("Cancel"), m_accountPage);
    accPrint->setAutoDefault(false);
    accCancel->setAutoDefault(false);
    accButtons->addWidget(accPrint);
    accButtons->addWidget(accCancel);
    accButtons->addStretch();
    av->addLayout(accButtons);
    av->addStretch();
    m_accountPage->hide();
    layout->addWidget(m_accountPage, 1);
    // Only the payment page's Print passes true, so the account page never sends a payment method.
    connect(m_payPrint, &QPushButton::clicked, this, [this] { printFromPage(true); });
    connect(m_payCancel, &QPushButton::clicked, this, &InvoiceEditorWindow::cancelPage);
    connect(accPrint, &QPushButton::clicked, this, [this] { printFromPage(false); });
    connect(accCancel, &QPushButton::clicked, this, &InvoiceEditorWindow::cancelPage);

    // activated is emitted only for user choices. Programmatic changes from selectData() and
    // fillLists() therefore never reach these handlers.
    connect(m_customer, &QComboBox::activated, this, &InvoiceEditorWindow::customerChosen);
    connect(m_terms, &QComboBox::activated, this, &InvoiceEditorWindow::termsChosen);
    // The editing receives the box's text, "Account" or "Cash".
    connect(m_accountCash, &QComboBox::activated, this, [this] { m_ed.setAccountCash(m_accountCash->currentText()); });
    connect(m_location, &QComboBox::activated, this, &InvoiceEditorWindow::locationChosen);
    connect(m_saleType, &QComboBox::activated, this, &InvoiceEditorWindow::saleTypeChosen);
    connect(m_ref, &QLineEdit::editingFinished, this, &InvoiceEditorWindow::referenceEdited);
    // Return in Ref or Miles moves focus to the grid. Losing focus also emits editingFinished, so
    // the value is saved first.
    connect(m_ref, &QLineEdit::returnPressed, m_grid, qOverload<>(&QWidget::setFocus));
    connect(m_miles, &QLineEdit::editingFinished, this, &InvoiceEditorWindow::mileageEdited);
    connect(m_miles, &QLineEdit::returnPressed, m_grid, qOverload<>(&QWidget::setFocus));
    // Only text typed by the user is written back. refreshAll() blocks these signals while it
    // fills the memos, and the focus check skips any other change made by code.
    connect(m_invoiceTo, &QPlainTextEdit::textChanged, this, [this] {
        if (m_invoiceTo->hasFocus())
            guarded([this] { m_ed.setInvoiceAddress(m_invoiceTo->toPlainText()); });
    });
    connect(m_shipTo, &QPlainTextEdit::textChanged, this, [this] {
        if (m_shipTo->hasFocus())
            guarded([this] { m_ed.setShippingAddress(m_shipTo->toPlainText()); });
    });
    // Without a reminder hook the button reports that the feature is in development.
    connect(m_reminder, &QPushButton::clicked, this, [this] {
        if (!m_s.setReminder)
            return inDevelopment();
        m_s.setReminder(m_ed.invoiceNo(), m_state.customerName, m_ref->text().trimmed());
    });
    connect(m_appointment, &QPushButton::clicked, this, &InvoiceEditorWindow::appointment);
    connect(m_close, &QPushButton::clicked, this, [this] { done(sales::EditorResult::Closed); });
    connect(m_issue, &QPushButton::clicked, this, &InvoiceEditorWindow::issue);
    connect(m_quickPrint, &QPushButton::clicked, this, &InvoiceEditorWindow::quickPrint);
    connect(m_add, &QPushButton::clicked, this, &InvoiceEditorWindow::addLine);
    connect(m_edit, &QPushButton::clicked, this, &InvoiceEditorWindow::editLine);
    connect(m_delete, &QPushButton::clicked, this, &InvoiceEditorWindow::deleteLine);
    connect(m_write, &QPushButton::clicked, this, &InvoiceEditorWindow::writeText);
    connect(m_jobs, &QPushButton::clicked, this, &InvoiceEditorWindow::jobs);
    connect(m_tune, &QPushButton::clicked, this, &InvoiceEditorWindow::tune);
    connect(m_partNote, &QPushButton::clicked, this, &InvoiceEditorWindow::partNote);
    connect(m_staff, &QComboBox::activated, this, &InvoiceEditorWindow::staffChosen);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &InvoiceEditorWindow::lineDoubleClicked);
    // Moving to another row refreshes the bin label, the part-note button and the staff box.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &InvoiceEditorWindow::currentLineChanged);
}

void InvoiceEditorWindow::buildMenus()
{
    auto *bar = new QMenuBar(this);
    // This relies on build() having created the dialog's layout.
    layout()->setMenuBar(bar);
    m_customersMenu = bar->addMenu(S("Cus&tomers"));
    QAction *notes = m_customersMenu->addAction(S("&Notes"));
    notes->setShortcut(Qt::Key_F9);
    connect(notes, &QAction::triggered, this, &InvoiceEditorWindow::showNotes);
    QAction *phone = m_customersMenu->addAction(S("&Phone"));
    phone->setShortcut(Qt::Key_F8);
    connect(phone, &QAction::triggered, this, &InvoiceEditorWindow::phone);
    QAction *hist = m_customersMenu->addAction(S("View History"));
    hist->setShortcut(Qt::Key_F7);
    connect(hist, &QAction::triggered, this, &InvoiceEditorWindow::history);
    connect(m_customersMenu->addAction(S("Edit Profile")), &QAction::triggered, this, &InvoiceEditorWindow::profile);
    connect(m_customersMenu->addAction(S("Wild search")), &QAction::triggered, this, &InvoiceEditorWindow::wildSearch);

    m_optionsMenu = bar->addMenu(S("Invoice &Options"));
    m_adjustStock = m_optionsMenu->addAction(S("ADJUST STOCK LEVELS when adding or deleting items"));
    m_adjustStock->setCheckable(true);
    // After the flag changes, applyState() rereads the window state, so the check mark and the
    // stock warning follow what the editing now reports.
    connect(m_adjustStock, &QAction::triggered, this, [this](bool on) {
        m_ed.setStockAdjust(on);
        applyState();
    });
    m_direct = m_optionsMenu->addAction(S("Goods supplied DIRECT from source (no effect on movement history)"));
    m_direct->setCheckable(true);
    connect(m_direct, &QAction::triggered, this, [this](bool on) { m_ed.setDirectSupply(on); });
    connect(m_optionsMenu->addAction(S("Convert this invoice into a JOB template")), &QAction::triggered, this, [this] {
        // An invoice with no lines cannot become a template; the user is asked to build it first.
        if (m_ed.lineCount() == 0)
            m_s.prompter.inform(sales::editor_text::buildInvoiceFirst());
        else if (m_s.makeJobTemplate)
            m_s.makeJobTemplate(m_ed.invoiceNo());
        else
            inDevelopment();
    });
    m_optionsMenu->addSeparator();
    // Makes a checkable action that stores its state under the given registry name through
    // toggleRegistry(). refreshGrid is true for the two switches that change what the grid shows,
    // the list price and the unit prices.
    auto registrySwitch = [this](const QString &caption, const QString &name, bool refreshGrid) {
        QAction *a = m_optionsMenu->addAction(caption);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, name, refreshGrid](bool on) { toggleRegistry(name, on, refreshGrid); });
        return a;
    };
    m_showPrinter = registrySwitch(S("Show WINDOWS printer options before printing"), S("Invoice Show Printer"), false);
    m_listPriceOff = registrySwitch(S("LIST PRICE OFF if our price is greater"), S("Switch List"), true);
    m_payMethod = registrySwitch(S("Print method of PAYMENT on the Invoice"), S("Print Pay Method"), false);
    m_unitPrices = registrySwitch(S("Print unit prices on invoice"), S("DisplayPrices"), true);

    m_vehicleMenu = bar->addAction(S("Vehicle data"));
    connect(m_vehicleMenu, &QAction::triggered, this, &InvoiceEditorWindow::vehicleData);
    m_profitMenu = bar->addAction(S("&Profit"));
    connect(m_profitMenu, &QAction::triggered, this, &InvoiceEditorWindow::showProfit);
    // The Profit menu appears only where this computer has the Profit Control flag; issue() reads
    // the same flag.
    const bool profitControl = m_s.registry && m_s.registry->flag(kThisComputer, S("Profit Control"), false);
    m_profitMenu->setVisible(profitControl);

    // Without a registry every switch takes its default.
    auto flag = [this](const char *name, bool def) {
        return m_s.registry ? m_s.registry->flag(kThisComputer, S(name), def) : def;
    };
    // These two switches start from the registry. The printer and pay-method switches are set from
    // the window state in applyState().
    m_listPriceOff->setChecked(flag("Switch List", false));
    m_unitPrices->setChecked(flag("DisplayPrices", true));
}

void InvoiceEditorWindow::fillLists()
{
    // The blockers keep every handler quiet while the lists are filled.
    const QSignalBlocker b1(m_customer), b2(m_terms), b3(m_location), b4(m_saleType);
    // A blank entry: no customer, which opens the customer record on a new customer.
    m_customer->addItem(QString(), 0);
    // The choices are read once, in the constructor. They stay as loaded for the life of the
    // window.
    const sales::EditorChoices choices = sales::ReadEditorChoices(m_s.store);
    const auto fill = [](QComboBox *box, const std::vector<sales::EditorChoice> &list) {
        for (const sales::EditorChoice &c : list)
            box->addItem(c.text, c.value);
    };
    fill(m_customer, choices.customers);
    fill(m_terms, choices.terms);
    fill(m_location, choices.locations);
    fill(m_saleType, choices.saleTypes);
}

void InvoiceEditorWindow::refreshAll()
{
    // Nothing is shown for a closed editing.
    if (!m_ed.isOpen())
        return;
    // The whole refresh runs under one guard, so a store error stops the steps that follow it.
    guarded([this] {
        const Row h = m_ed.header();
        // selectData() sets the index from findData(). An ID that is not in the list gives -1,
        // which leaves the box blank.
        selectData(m_customer, h.integer(S("Customer ID")));
        {
            const QSignalBlocker b1(m_invoiceTo), b2(m_shipTo);
            m_invoiceTo->setPlainText(m_ed.invoiceAddress());
            m_shipTo->setPlainText(m_ed.shippingAddress());
        }
        // A field that has focus is left alone, so a refresh on window activation does not
        // overwrite what is being typed.
        if (!m_ref->hasFocus())
            m_ref->setText(h.text(S("Reference")));
        // A null mileage shows as an empty field rather than 0.
        if (!m_miles->hasFocus())
            m_miles->setText(h.isNull(S("Mileage")) ? QString() : QString::number(h.integer(S("Mileage"))));
        selectData(m_location, h.text(S("Location")));
        selectData(m_saleType, h.text(S("SaleType")));
        // applyState() must come before loadGrid(), which reads the column titles in m_state.
        // placeOnSavedLine() comes last, so the selection it makes overrides the one loadGrid()
        // chose.
        applyState();
        loadGrid();
        placeOnSavedLine();
    });
}

void InvoiceEditorWindow::placeOnSavedLine()
{
    // An export estimate goes back to the line last worked on ("Save Place").
    if (!m_state.estimate || !m_state.savePlaceVisible || !m_s.registry || m_model->rowCount() == 0)
        return;
    bool ok = false;
    // A registry value that does not parse as a number is ignored.
    const double saved = m_s.registry->text(kThisComputer, S("LastExpLine")).toDouble(&ok);
    if (!ok)
        return;
    int row = m_model->rowCount() - 1;
    for (int i = 0; i < m_model->rowCount(); ++i) {
        if (m_model->lineAt(i)->lineNo >= saved - 0.001) {
            row = i;
            break;
        }
    }
    m_grid->setCurrentIndex(m_model->index(row, 0));
}

void InvoiceEditorWindow::selectLine(double lineNo)
{
    // rowOfLine() gives a negative row for a line that is not in the grid; the selection then
    // stays as it is.
    const int row = m_model->rowOfLine(lineNo);
    if (row >= 0)
        m_grid->setCurrentIndex(m_model->index(row, 0));
}

std::optional<double> InvoiceEditorWindow::currentLineNo() const
{
    // There is no line number when the current row holds no line, for example when nothing is
    // selected.
    const auto line = m_model->lineAt(m_grid->currentIndex().row());
    if (!line)
        return std::nullopt;
    return line->lineNo;
}

void InvoiceEditorWindow::currentLineChanged()
{
    const auto line = m_model->lineAt(m_grid->currentIndex().row());
    // The bin label is cleared when no line is current.
    m_bin->setText(line ? m_model->index(m_grid->currentIndex().row(), 0).data(InvoiceLinesModel::BinRole).toString()
                        : QString());
    bool hasNote = false;
    // Only a line with a non-blank part ID can have a part note. A store error during the lookup
    // leaves the button hidden.
    if (line && !line->partId.trimmed().isEmpty()) {
        guarded([&] {
            hasNote = sales::OpenNote(m_s.store, sales::NotesMode::Part, line->partId, m_s.clock.today()).exists;
        });
    }
    m_partNote->setVisible(hasNote);
    // The staff box shows the current line's member of staff; only a labour line takes one.
    const QSignalBlocker block(m_staff);
    // Non-labour lines, and rows with no line, show the blank first entry. A labour line whose
    // member of staff is not in the list also falls back to it, because findData() gives -1 and
    // std::max raises that to 0.
    const bool labour = line && line->type == LineType::Labour;
    m_staff->setEnabled(labour && !m_state.readOnly);
    m_staff->setCurrentIndex(labour && line->staff ? std::max(0, m_staff->findData(*line->staff)) : 0);
}

void InvoiceEditorWindow::partNote()
{
    const auto line = m_model->lineAt(m_grid->currentIndex().row());
    if (!line || line->partId.trimmed().isEmpty())
        return;
    const QString partNo = m_model->index(m_grid->currentIndex().row(), InvoiceLinesModel::PartNo).data().toString();
    // The inactivity count is held while the notes window is open and resumes when pause leaves
    // scope.
    const IdlePause pause(m_idle);
    guarded([&] { ShowNotes(m_s.store, m_s.prompter, m_s.clock, sales::NotesMode::Part, line->partId, partNo, this); });
    // The note may have been added or deleted, so the button is checked again.
    currentLineChanged();
}

void InvoiceEditorWindow::loadGrid()
{
    // The List Price Off switch decides which prices the editing returns.
    const bool listOff = m_listPriceOff->isChecked();
    // The current line number is taken before the model is replaced, because the new model's rows
    // may differ.
    const std::optional<double> keep = currentLineNo();
    std::optional<sales::Document> d = m_ed.document(listOff);
    const bool colourize = m_s.registry && m_s.registry->flag(kThisComputer, S("Colourize"), false);
    m_model->setPriceTitles(m_state.column4, m_state.column5);
    // The third argument is true only when column 4 is titled "Retail".
    m_model->setDocument(std::move(d), m_state.column4 == QLatin1String("Retail"), colourize);
    const auto &doc = m_model->document();
    // Without a document the totals labels keep their old text; currentLineChanged() still clears
    // the per-line controls.
    if (!doc) {
        currentLineChanged();
        return;
    }
    const QString sym(m_s.currencySymbol);
    m_goods->setText(print::FormatMoney8(doc->totals.totalExVat, sym));
    m_vat->setText(print::FormatMoney8(doc->totals.totalVat, sym));
    m_payable->setText(print::FormatMoney8(doc->totals.amountPayable, sym));
    // The weight always shows two decimals, for example 12.5 becomes "12.50".
    m_weight->setText(QString::number(doc->totals.invoiceWt, 'f', 2));
    m_lineCount->setText(QString::number(doc->lines.size()));
    if (m_model->rowCount() > 0) {
        // In insert mode the grid stays on the line the new one goes before; otherwise the last.
        const int kept = keep ? m_model->rowOfLine(*keep) : -1;
        const int row = m_insertMode && kept >= 0 ? kept : m_model->rowCount() - 1;
        m_grid->setCurrentIndex(m_model->index(row, 0));
    }
    currentLineChanged();
}

void InvoiceEditorWindow::applyState()
{
    // Every control below is derived from the state the editing reports, so calling this again
    // after any change brings the window back in step.
    m_state = m_ed.windowState();
    const bool ro = m_state.readOnly;
    setWindowTitle(m_state.caption);
    setPanelColour(m_header, m_state.panelColour);
    setPanelColour(m_linesPanel, m_state.panelColour);
    // The '&' makes the caption's first letter the button's Alt key.
    m_issue->setText(QLatin1Char('&') + m_state.issueCaption); // Alt+I (Alt+P for an estimate's "Print")
    m_issue->setEnabled(m_state.issueEnabled && !ro);
    m_quickPrint->setText(m_state.quickPrintCaption);
    m_terms->setEnabled(m_state.termsEnabled);
    m_accountCash->setEnabled(m_state.accountCashEnabled);
    // The box is not editable, so only the texts "Account" and "Cash" can select an entry.
    m_accountCash->setCurrentText(m_state.accountCash);
    selectData(m_terms, m_state.terms);
    m_reminder->setVisible(m_state.reminderVisible);
    m_optionsMenu->setEnabled(m_state.optionsEnabled && !ro);
    m_adjustStock->setChecked(m_state.stockAdjust);
    m_showPrinter->setChecked(m_state.printerDialogChecked);
    m_payMethod->setChecked(m_state.payMethodChecked);
    m_savePlace->setVisible(m_state.savePlaceVisible);
    m_model->setPriceTitles(m_state.column4, m_state.column5);
    // The count check fills the staff box once per window. The blank first entry has data -1.
    if (m_state.staffVisible && m_staff->count() == 0) {
        // The staff who have not left, read once for the window.
        const QSignalBlocker block(m_staff);
        m_staff->addItem(QString(), -1);
        for (const sales::StaffMember &m : sales::CurrentStaff(m_s.store))
            m_staff->addItem(m.name, m.number);
    }
    m_staff->setVisible(m_state.staffVisible);
    // The timer is started only when it is not already running, so repeated refreshes do not
    // restart the blink. Stopping it also hides the label, since the blink may have left it
    // visible.
    if (m_state.blinkWarning) {
        if (!m_blink.isActive())
            m_blink.start();
    } else {
        m_blink.stop();
        m_stockWarning->hide();
    }
    // The deleted-documents view: nothing in the document can be changed.
    m_header->setEnabled(!ro && m_linesPanel->isVisibleTo(this));
    for (QPushButton *b : m_lineButtons)
        b->setEnabled(!ro);
    m_vehicleMenu->setEnabled(!ro);
    m_customersMenu->setEnabled(!ro);
}

// ---- keys, timers, closing -------------------------------------------------------------------

bool InvoiceEditorWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A key that type-ahead handles is consumed. Focus in records the customer held before and
    // marks the box as entered. Focus out that does not come from the box's own popup opening
    // calls leaveCustomerBox() once per entry. It is skipped while the window is closing.
    if (watched == m_customer) {
        if (event->type() == QEvent::KeyPress && typeAheadCustomer(static_cast<QKeyEvent *>(event)))
            return true;
        if (event->type() == QEvent::FocusIn) {
            m_heldBefore = m_ed.customerId();
            m_customerBoxEntered = true;
        } else if (event->type() == QEvent::FocusOut) {
            auto *fe = static_cast<QFocusEvent *>(event);
            if (fe->reason() != Qt::PopupFocusReason && m_customerBoxEntered && !m_closing) {
                m_customerBoxEntered = false;
                leaveCustomerBox();
            }
        }
    } else if (watched == m_staff && event->type() == QEvent::FocusOut) {
        // Leaving the staff box, other than into its popup, enables the grid again.
        auto *fe = static_cast<QFocusEvent *>(event);
        if (fe->reason() != Qt::PopupFocusReason)
            m_grid->setEnabled(true);
    } else if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // Returning true keeps each of these keys from the grid. Left closes the window with
        // Cancel, Right edits the current line, Insert toggles insert mode, Return or Enter adds a
        // line, R and M jump to the Ref and Miles fields with their text selected, and Delete
        // deletes the current line.
        switch (ke->key()) {
        case Qt::Key_Left:
            done(sales::EditorResult::Cancel);
            return true;
        case Qt::Key_Right:
            editLine();
            return true;
        case Qt::Key_Insert:
            setInsertMode(!m_insertMode);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // "&Add" is the default button while the grid has the focus.
            addLine();
            return true;
        case Qt::Key_R:
            m_ref->setFocus();
            m_ref->selectAll();
            return true;
        case Qt::Key_M:
            m_miles->setFocus();
            m_miles->selectAll();
            return true;
        case Qt::Key_Delete:
            deleteLine();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool InvoiceEditorWindow::event(QEvent *event)
{
    // Coming back from another window, the editing is activated again and everything is reread,
    // and the inactivity count starts again. Nothing happens while closing or for a closed
    // editing.
    if (event->type() == QEvent::WindowActivate && m_ed.isOpen() && !m_closing) {
        guarded([this] { m_ed.activate(); });
        refreshAll();
        if (m_idle)
            m_idle->start();
    }
    return QDialog::event(event);
}

void InvoiceEditorWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape closes with Closed instead of QDialog's reject(), so the list receives an editor
    // result.
    if (event->key() == Qt::Key_Escape) {
        done(sales::EditorResult::Closed);
        return;
    }
    QDialog::keyPressEvent(event);
}

void InvoiceEditorWindow::closeByInactivity()
{
    // The flag is read by done(), which passes it to the editing's close().
    m_byInactivity = true;
    done(sales::EditorResult::Closed);
}

void InvoiceEditorWindow::done(int result)
{
    // m_closing makes the cleanup run once, even if done() is reached again. It is set first, so
    // focus-out and activation events raised during shutdown skip their own work. Values still in
    // the Ref and Miles fields are saved, and the saved place is stored, before the editing
    // closes; the list is refreshed afterwards. QDialog::done() runs on every call.
    if (!m_closing) {
        m_closing = true;
        m_idle->stop();
        m_blink.stop();
        // A value still being typed is kept.
        referenceEdited();
        mileageEdited();
        savePlace();
        guarded([this] { m_ed.close(m_byInactivity); });
        if (m_s.refreshList)
            m_s.refreshList();
    }
    QDialog::done(result);
}

} // namespace lumora::desktop
