// SPDX-License-Identifier: GPL-3.0-or-later
#include "sales/InvoiceEditorWindow.h"

#include "app/Settings.h"
#include "customers/CustomerContext.h"
#include "customers/CustomerWindows.h"
#include "customers/CustomerRecordDialog.h"
#include "customers/ProfileDialog.h"
#include "customers/VehicleDialog.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "print/NumberFormat.h"
#include "sales/IdleWatcher.h"
#include "sales/InvoiceLines.h"
#include "sales/NotesDialog.h"
#include "sales/TextItemDialog.h"
#include "sales/TextItems.h"
#include "store/Store.h"

#include <QAction>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace lumora::desktop {

namespace {
using S = QString;
using store::Row;
const QString kThisComputer = S("ThisComputer");

void setPanelColour(QWidget *w, quint32 colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, ColourFromWindows(colour));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void selectData(QComboBox *box, const QVariant &value)
{
    const QSignalBlocker block(box);
    const int i = box->findData(value);
    box->setCurrentIndex(i);
}

/// Keeps an address memo to its seven lines as it is typed.
void limitLines(QPlainTextEdit *memo)
{
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo] {
        if (memo->blockCount() > 7)
            memo->undo();
    });
}
} // namespace

sales::EditorServices InvoiceEditorServices::editorServices() const
{
    sales::EditorServices s(store, prompter, clock, waiter);
    s.sessions = sessions;
    s.registry = registry;
    s.log = log;
    return s;
}

// ---- the window ------------------------------------------------------------------------------

InvoiceEditorWindow::InvoiceEditorWindow(InvoiceEditorServices &services, sales::InvoiceEditing &editing, QWidget *parent)
    : QDialog(parent), m_s(services), m_ed(editing)
{
    setWindowTitle(S("Invoice"));
    build();
    buildMenus();
    fillLists();

    m_idle = new IdleWatcher(this, sales::kEditorIdleMs);
    connect(m_idle, &IdleWatcher::idle, this, &InvoiceEditorWindow::closeByInactivity);
    m_blink.setInterval(sales::kBlinkMs);
    connect(&m_blink, &QTimer::timeout, this, [this] { m_stockWarning->setVisible(!m_stockWarning->isVisible()); });
    m_profitTimer.setSingleShot(true);
    m_profitTimer.setInterval(sales::kProfitPanelMs);
    connect(&m_profitTimer, &QTimer::timeout, m_profit, &QLabel::hide);

    m_ed.activate();
    refreshAll();
    m_idle->start();
}

InvoiceEditorWindow::~InvoiceEditorWindow() = default;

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
    auto *layout = new QVBoxLayout(this);

    m_header = new QFrame(this);
    m_header->setObjectName(S("Header"));
    auto *g = new QGridLayout(m_header);
    m_customer = new QComboBox(m_header);
    m_customer->setObjectName(S("Customer"));
    m_customer->installEventFilter(this);
    m_invoiceTo = new QPlainTextEdit(m_header);
    m_shipTo = new QPlainTextEdit(m_header);
    limitLines(m_invoiceTo);
    limitLines(m_shipTo);
    m_terms = new QComboBox(m_header);
    m_terms->setToolTip(S("Click to change"));
    m_accountCash = new QComboBox(m_header);
    m_accountCash->addItems({S("Account"), S("Cash")});
    m_ref = new QLineEdit(m_header);
    m_ref->setMaxLength(10);
    m_ref->setValidator(new QRegularExpressionValidator(QRegularExpression(S("[^#]*")), m_ref));
    connect(m_ref, &QLineEdit::textEdited, m_ref, [this](const QString &t) {
        const int pos = m_ref->cursorPosition();
        m_ref->setText(t.toUpper());
        m_ref->setCursorPosition(pos);
    });
    m_miles = new QLineEdit(m_header);
    m_miles->setValidator(new QIntValidator(0, 99999999, m_miles));
    m_location = new QComboBox(m_header);
    m_saleType = new QComboBox(m_header);
    m_savePlace = new QLabel(S("Save Place"), m_header);
    m_goods = new QLabel(m_header);
    m_vat = new QLabel(m_header);
    m_payable = new QLabel(m_header);
    m_weight = new QLabel(m_header);
    m_reminder = new QPushButton(S("&Set Reminder"), m_header);
    m_appointment = new QPushButton(S("Add"), m_header);
    m_appointment->setToolTip(S("Appointment"));
    m_profit = new QLabel(m_header);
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
    g->addWidget(m_appointment, 4, 7);
    g->addWidget(m_profit, 5, 6, 1, 2);
    layout->addWidget(m_header);

    m_linesPanel = new QFrame(this);
    m_linesPanel->setObjectName(S("Lines"));
    auto *lv = new QVBoxLayout(m_linesPanel);
    m_grid = new QTableWidget(0, 7, m_linesPanel);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->installEventFilter(this);
    lv->addWidget(m_grid);
    auto *buttons = new QHBoxLayout;
    for (const QString &caption : {S("&Add"), S("&Edit"), S("&Delete"), S("&Write"), S("&Jobs"), S("&Tune"), S("Part Note")}) {
        auto *b = new QPushButton(caption, m_linesPanel);
        m_lineButtons << b;
        buttons->addWidget(b);
    }
    m_stockWarning = new QLabel(S("Stock adjust is OFF"), m_linesPanel);
    m_stockWarning->hide();
    buttons->addWidget(m_stockWarning);
    m_savePlace->setParent(m_linesPanel);
    buttons->addWidget(m_savePlace);
    lv->addLayout(buttons);
    layout->addWidget(m_linesPanel, 1);

    auto *bottom = new QHBoxLayout;
    m_issue = new QPushButton(S("Issue"), this);
    m_close = new QPushButton(S("&Close"), this);
    m_quickPrint = new QPushButton(S("Pick &List - Job Sheet"), this);
    m_lineCount = new QLabel(this);
    bottom->addWidget(m_issue);
    bottom->addWidget(m_close);
    bottom->addWidget(m_quickPrint);
    bottom->addStretch();
    bottom->addWidget(m_lineCount);
    layout->addLayout(bottom);

    for (QPushButton *b : m_lineButtons)
        b->setAutoDefault(false);
    m_close->setAutoDefault(false);
    m_issue->setAutoDefault(false);

    connect(m_customer, &QComboBox::activated, this, &InvoiceEditorWindow::customerChosen);
    connect(m_terms, &QComboBox::activated, this, &InvoiceEditorWindow::termsChosen);
    connect(m_accountCash, &QComboBox::activated, this, [this] { m_ed.setAccountCash(m_accountCash->currentText()); });
    connect(m_location, &QComboBox::activated, this, &InvoiceEditorWindow::locationChosen);
    connect(m_saleType, &QComboBox::activated, this, &InvoiceEditorWindow::saleTypeChosen);
    connect(m_ref, &QLineEdit::editingFinished, this, &InvoiceEditorWindow::referenceEdited);
    connect(m_ref, &QLineEdit::returnPressed, m_grid, qOverload<>(&QWidget::setFocus));
    connect(m_miles, &QLineEdit::editingFinished, this, &InvoiceEditorWindow::mileageEdited);
    connect(m_miles, &QLineEdit::returnPressed, m_grid, qOverload<>(&QWidget::setFocus));
    connect(m_invoiceTo, &QPlainTextEdit::textChanged, this, [this] {
        if (m_invoiceTo->hasFocus())
            guarded([this] { m_ed.setInvoiceAddress(m_invoiceTo->toPlainText()); });
    });
    connect(m_shipTo, &QPlainTextEdit::textChanged, this, [this] {
        if (m_shipTo->hasFocus())
            guarded([this] { m_ed.setShippingAddress(m_shipTo->toPlainText()); });
    });
    connect(m_reminder, &QPushButton::clicked, this, &InvoiceEditorWindow::inDevelopment);
    connect(m_appointment, &QPushButton::clicked, this, &InvoiceEditorWindow::appointment);
    connect(m_close, &QPushButton::clicked, this, [this] { done(sales::EditorResult::Closed); });
    connect(m_issue, &QPushButton::clicked, this, &InvoiceEditorWindow::issue);
    connect(m_quickPrint, &QPushButton::clicked, this, &InvoiceEditorWindow::inDevelopment);
    // The lines' own buttons come with the lines; "&Write" and "&Edit" of a text line are here.
    for (QPushButton *b : m_lineButtons) {
        if (b->text() == QLatin1String("&Write"))
            connect(b, &QPushButton::clicked, this, &InvoiceEditorWindow::writeText);
        else if (b->text() == QLatin1String("&Edit"))
            connect(b, &QPushButton::clicked, this, &InvoiceEditorWindow::editLine);
        else if (b->text() == QLatin1String("Part Note"))
            connect(b, &QPushButton::clicked, this, &InvoiceEditorWindow::partNote);
        else if (b->text() == QLatin1String("&Delete"))
            connect(b, &QPushButton::clicked, this, &InvoiceEditorWindow::deleteLine);
        else
            connect(b, &QPushButton::clicked, this, &InvoiceEditorWindow::inDevelopment);
    }
}

void InvoiceEditorWindow::buildMenus()
{
    auto *bar = new QMenuBar(this);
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
    connect(m_adjustStock, &QAction::triggered, this, [this](bool on) {
        m_ed.setStockAdjust(on);
        applyState();
    });
    m_direct = m_optionsMenu->addAction(S("Goods supplied DIRECT from source (no effect on movement history)"));
    m_direct->setCheckable(true);
    connect(m_direct, &QAction::triggered, this, [this](bool on) { m_ed.setDirectSupply(on); });
    connect(m_optionsMenu->addAction(S("Convert this invoice into a JOB template")), &QAction::triggered, this, [this] {
        if (m_ed.lineCount() == 0)
            m_s.prompter.inform(sales::editor_text::buildInvoiceFirst());
        else
            inDevelopment();
    });
    m_optionsMenu->addSeparator();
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
    const bool profitControl = m_s.registry && m_s.registry->flag(kThisComputer, S("Profit Control"), false);
    m_profitMenu->setVisible(profitControl);

    auto flag = [this](const char *name, bool def) {
        return m_s.registry ? m_s.registry->flag(kThisComputer, S(name), def) : def;
    };
    m_listPriceOff->setChecked(flag("Switch List", false));
    m_unitPrices->setChecked(flag("DisplayPrices", true));
}

void InvoiceEditorWindow::fillLists()
{
    const QSignalBlocker b1(m_customer), b2(m_terms), b3(m_location), b4(m_saleType);
    // A blank entry: no customer, which opens the customer record on a new customer.
    m_customer->addItem(QString(), 0);
    for (const Row &c : m_s.store.select(S("Customer"), {}, {{S("Name")}}))
        m_customer->addItem(c.text(S("Name")), c.integer(S("Customer ID")));
    for (const Row &t : m_s.store.select(S("TERMS"), {}, {{S("Terms #")}}))
        m_terms->addItem(t.text(S("Terms Description")), t.text(S("Terms #")));
    for (const Row &l : m_s.store.select(S("Location"), {{S("Code"), S("<>"), S("Z")}}, {{S("Code")}}))
        m_location->addItem(l.text(S("Location")).isEmpty() ? l.text(S("Code")) : l.text(S("Location")), l.text(S("Code")));
    for (const Row &t : m_s.store.select(S("SaleType"), {}, {{S("Sale #")}}))
        m_saleType->addItem(t.text(S("Sale Type")), t.text(S("Sale #")));
}

void InvoiceEditorWindow::refreshAll()
{
    if (!m_ed.isOpen())
        return;
    guarded([this] {
        const Row h = m_ed.header();
        selectData(m_customer, h.integer(S("Customer ID")));
        {
            const QSignalBlocker b1(m_invoiceTo), b2(m_shipTo);
            m_invoiceTo->setPlainText(m_ed.invoiceAddress());
            m_shipTo->setPlainText(m_ed.shippingAddress());
        }
        if (!m_ref->hasFocus())
            m_ref->setText(h.text(S("Reference")));
        if (!m_miles->hasFocus())
            m_miles->setText(h.isNull(S("Mileage")) ? QString() : QString::number(h.integer(S("Mileage"))));
        selectData(m_location, h.text(S("Location")));
        selectData(m_saleType, h.text(S("SaleType")));
        applyState();
        loadGrid();
        placeOnSavedLine();
    });
}

void InvoiceEditorWindow::placeOnSavedLine()
{
    // An export estimate goes back to the line last worked on ("Save Place").
    if (!m_state.estimate || !m_state.savePlaceVisible || !m_s.registry || m_grid->rowCount() == 0)
        return;
    bool ok = false;
    const double saved = m_s.registry->text(kThisComputer, S("LastExpLine")).toDouble(&ok);
    if (!ok)
        return;
    int row = m_grid->rowCount() - 1;
    for (int i = 0; i < m_grid->rowCount(); ++i) {
        if (m_grid->item(i, 0)->data(Qt::UserRole).toDouble() >= saved - 0.001) {
            row = i;
            break;
        }
    }
    m_grid->setCurrentCell(row, 0);
}

void InvoiceEditorWindow::partNote()
{
    const int row = m_grid->currentRow();
    if (row < 0 || !m_grid->item(row, 0))
        return;
    const QString partId = m_grid->item(row, 0)->data(Qt::UserRole + 2).toString();
    if (partId.isEmpty())
        return;
    guarded([&] {
        ShowNotes(m_s.store, m_s.prompter, m_s.clock, sales::NotesMode::Part, partId, m_grid->item(row, 1)->text(), this);
    });
}

void InvoiceEditorWindow::loadGrid()
{
    const bool listOff = m_listPriceOff->isChecked();
    const std::optional<sales::Document> d = m_ed.document(listOff);
    const int keep = m_grid->currentRow();
    m_grid->setRowCount(0);
    if (!d)
        return;
    const QString sym(m_s.currencySymbol);
    m_grid->setRowCount(int(d->lines.size()));
    for (int i = 0; i < int(d->lines.size()); ++i) {
        const sales::DocumentLine &l = d->lines[std::size_t(i)];
        const sales::LineValues &v = d->values[std::size_t(i)];
        const sales::StockPrices &sp = d->stock[std::size_t(i)];
        const bool tradeColumns = m_state.column4 == QLatin1String("Retail");
        const QString col4 = tradeColumns ? sp.retail.toString(2) : (v.listLU ? v.listLU->toString(2) : QString());
        const QString col5 = v.unitPriceLU.toString(2);
        const QStringList cells{QString::number(l.lineNo, 'f', 2), v.stockLU, l.description,
                                l.type == QLatin1String("s8") && l.quantity == 0 ? QString() : QString::number(l.quantity),
                                col4, col5, v.lineTotal.toString(2)};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            item->setData(Qt::UserRole, l.lineNo);
            item->setData(Qt::UserRole + 1, l.type);
            item->setData(Qt::UserRole + 2, l.partId);
            m_grid->setItem(i, c, item);
        }
    }
    m_goods->setText(print::FormatMoney8(d->totals.totalExVat, sym));
    m_vat->setText(print::FormatMoney8(d->totals.totalVat, sym));
    m_payable->setText(print::FormatMoney8(d->totals.amountPayable, sym));
    m_weight->setText(QString::number(d->totals.invoiceWt, 'f', 2));
    m_lineCount->setText(QString::number(d->lines.size()));
    if (m_grid->rowCount() > 0) {
        const int row = m_insertMode && keep >= 0 && keep < m_grid->rowCount() ? keep : m_grid->rowCount() - 1;
        m_grid->setCurrentCell(row, 0);
    }
}

void InvoiceEditorWindow::applyState()
{
    m_state = m_ed.windowState();
    const bool ro = m_state.readOnly;
    setWindowTitle(m_state.caption);
    setPanelColour(m_header, m_state.panelColour);
    setPanelColour(m_linesPanel, m_state.panelColour);
    m_issue->setText(m_state.issueCaption);
    m_issue->setEnabled(m_state.issueEnabled && !ro);
    m_quickPrint->setText(m_state.quickPrintCaption);
    m_terms->setEnabled(m_state.termsEnabled);
    m_accountCash->setEnabled(m_state.accountCashEnabled);
    m_accountCash->setCurrentText(m_state.accountCash);
    selectData(m_terms, m_state.terms);
    m_reminder->setVisible(m_state.reminderVisible);
    m_optionsMenu->setEnabled(m_state.optionsEnabled && !ro);
    m_adjustStock->setChecked(m_state.stockAdjust);
    m_showPrinter->setChecked(m_state.printerDialogChecked);
    m_payMethod->setChecked(m_state.payMethodChecked);
    m_savePlace->setVisible(m_state.savePlaceVisible);
    m_grid->setHorizontalHeaderLabels({S("Line"), S("Part No"), S("Description"), S("Qty"), m_state.column4, m_state.column5, S("Total")});
    if (m_state.blinkWarning) {
        if (!m_blink.isActive())
            m_blink.start();
    } else {
        m_blink.stop();
        m_stockWarning->hide();
    }
    // The deleted-documents view: nothing in the document can be changed.
    m_header->setEnabled(!ro);
    for (QPushButton *b : m_lineButtons)
        if (b->text() != QLatin1String("Part Note"))
            b->setEnabled(!ro);
    m_vehicleMenu->setEnabled(!ro);
    m_customersMenu->setEnabled(!ro);
}

// ---- header ----------------------------------------------------------------------------------

void InvoiceEditorWindow::customerChosen(int index)
{
    const int id = m_customer->itemData(index).toInt();
    guarded([&] { m_ed.chooseCustomer(id, m_heldBefore); });
    if (m_s.refreshList)
        m_s.refreshList();
    refreshAll();
}

void InvoiceEditorWindow::leaveCustomerBox()
{
    guarded([this] {
        const sales::ListFilter filter = m_s.listFilter ? m_s.listFilter() : sales::ListFilter{};
        auto newCustomer = [this]() -> std::optional<int> {
            if (!m_s.customers)
                return std::nullopt;
            CustomerRecordDialog dialog(*m_s.customers, this);
            if (!dialog.openNew() || dialog.exec() != QDialog::Accepted || dialog.customerId() <= 0)
                return std::nullopt;
            const int id = dialog.customerId();
            const auto row = m_s.store.findKey(S("Customer"), {id});
            if (row) {
                const QSignalBlocker block(m_customer);
                m_customer->addItem(row->text(S("Name")), id);
            }
            return id;
        };
        m_ed.leaveCustomerBox(newCustomer, filter);
        if (m_ed.isOpen() && m_ed.showNotesOnLeaving())
            showNotes();
    });
    if (m_s.refreshList)
        m_s.refreshList();
    refreshAll();
}

void InvoiceEditorWindow::termsChosen(int index)
{
    guarded([&] { m_ed.chooseTerms(m_terms->itemData(index).toString()); });
    refreshAll();
    m_grid->setFocus();
}

void InvoiceEditorWindow::locationChosen(int index)
{
    guarded([&] { m_ed.chooseLocation(m_location->itemData(index).toString()); });
    if (m_s.refreshList)
        m_s.refreshList();
    refreshAll();
}

void InvoiceEditorWindow::saleTypeChosen(int index)
{
    guarded([&] { m_ed.chooseSaleType(m_saleType->itemData(index).toString()); });
    refreshAll();
}

void InvoiceEditorWindow::referenceEdited()
{
    if (m_ed.isOpen() && m_ref->text() != m_ed.header().text(S("Reference")))
        guarded([this] { m_ed.setReference(m_ref->text()); });
}

void InvoiceEditorWindow::mileageEdited()
{
    if (m_ed.isOpen() && !m_miles->text().isEmpty())
        guarded([this] { m_ed.setMileage(m_miles->text().toInt()); });
}

// ---- menus -----------------------------------------------------------------------------------

void InvoiceEditorWindow::inDevelopment()
{
    m_s.prompter.inform(sales::FeatureInDevelopmentMessage());
}

void InvoiceEditorWindow::showNotes()
{
    const int id = m_ed.customerId();
    if (id > 99)
        ShowNotes(m_s.store, m_s.prompter, m_s.clock, sales::NotesMode::Customer, id, {}, this);
    else
        m_s.prompter.inform(sales::editor_text::noNotes(m_state.customerName));
}

void InvoiceEditorWindow::phone()
{
    const int id = m_ed.customerId();
    if (id <= 3)
        return;
    if (!m_s.customers) {
        inDevelopment();
        return;
    }
    OpenContactDetails(this, *m_s.customers, id, m_ed.invoiceNo());
    refreshAll();
}

void InvoiceEditorWindow::history()
{
    const int id = m_ed.customerId();
    if (m_s.store.count(S("Histhead"), {{S("Customer ID"), S("="), id}}) == 0)
        m_s.prompter.inform(sales::editor_text::noPreviousInvoices());
    else
        inDevelopment();
}

void InvoiceEditorWindow::profile()
{
    if (!m_s.customers) {
        inDevelopment();
        return;
    }
    ProfileDialog dialog(*m_s.customers, m_ed.customerId(), m_state.customerName, this);
    dialog.exec();
}

void InvoiceEditorWindow::wildSearch()
{
    if (!m_s.customers) {
        inDevelopment();
        return;
    }
    const std::optional<int> id = ChooseCustomerForDocument(this, *m_s.customers);
    if (!id)
        return;
    const int held = m_ed.customerId();
    guarded([&] { m_ed.chooseCustomer(*id, held); });
    leaveCustomerBox();
}

void InvoiceEditorWindow::vehicleData()
{
    const int id = m_ed.customerId();
    if (id < 100) {
        m_s.prompter.inform(sales::editor_text::noVehicleData());
        return;
    }
    if (!m_s.customers) {
        inDevelopment();
        return;
    }
    const QString ref = m_s.store.findKey(S("Customer"), {id}).value_or(Row{}).text(S("Ref"));
    VehicleDialog dialog(*m_s.customers, id, m_state.customerName, customers::VehicleMode::Customer, ref,
                         m_ed.invoiceNo(), this);
    dialog.exec();
    refreshAll();
}

void InvoiceEditorWindow::showProfit()
{
    const QString text = m_ed.profitText(m_s.currencySymbol);
    if (text.isEmpty())
        return;
    m_profit->setText(S("Profit ") + text);
    m_profit->show();
    m_profitTimer.start();
}

void InvoiceEditorWindow::appointment()
{
    if (m_ed.customerId() < 100)
        m_s.prompter.inform(sales::editor_text::selectClientFirst());
    else
        inDevelopment();
}

void InvoiceEditorWindow::toggleRegistry(const QString &name, bool on, bool refreshGrid)
{
    if (m_s.registry)
        m_s.registry->setValue(kThisComputer, name, on);
    if (refreshGrid)
        loadGrid();
}

// ---- lines -----------------------------------------------------------------------------------

void InvoiceEditorWindow::writeText()
{
    if (m_state.readOnly)
        return;
    // A new text item after the last line.
    int x = 1;
    guarded([&] {
        const auto last = m_s.store.first(S("InvLine"), {{S("Invoice #"), S("="), m_ed.invoiceNo()}}, {{S("Line #"), true}});
        if (last)
            x = sales::TextItemStart(last->number(S("Line #"))) + 1;
        TextItemDialog::editNew(m_s.store, m_s.prompter, sales::TextItemOwner::invoice(m_ed.invoiceNo()), x, this);
    });
    refreshAll();
}

void InvoiceEditorWindow::editLine()
{
    if (m_state.readOnly)
        return;
    const int row = m_grid->currentRow();
    if (row < 0 || !m_grid->item(row, 0))
        return;
    const QString type = m_grid->item(row, 0)->data(Qt::UserRole + 1).toString();
    const double lineNo = m_grid->item(row, 0)->data(Qt::UserRole).toDouble();
    if (type != QLatin1String("s8")) {
        inDevelopment();
        return;
    }
    guarded([&] {
        TextItemDialog dialog(m_s.store, m_s.prompter, sales::TextItemOwner::invoice(m_ed.invoiceNo()),
                              sales::TextItemStart(lineNo), this);
        dialog.exec();
    });
    refreshAll();
}

void InvoiceEditorWindow::deleteLine()
{
    // The deleted documents are only looked at: deleting there closes the window.
    if (m_state.readOnly) {
        done(sales::EditorResult::Closed);
        return;
    }
    const int row = m_grid->currentRow();
    const double lineNo = row >= 0 && m_grid->item(row, 0) ? m_grid->item(row, 0)->data(Qt::UserRole).toDouble() : 0;
    sales::InvoiceData data(m_s.store, m_s.clock);
    sales::EditorServices services = m_s.editorServices();
    sales::InvoiceLines lines(data, services);
    lines.setComputerName(platform::ComputerName());
    sales::DeleteLineOutcome outcome;
    guarded([&] {
        outcome = lines.deleteLine({m_ed.invoiceNo(), m_ed.isEstimate(), m_ed.stockAdjust()}, lineNo);
    });
    if (outcome.kind == sales::DeleteLineOutcome::Kind::CloseWindow) {
        done(sales::EditorResult::Closed);
        return;
    }
    refreshAll();
    m_grid->setFocus();
}

void InvoiceEditorWindow::issue()
{
    if (m_ed.isEstimate()) {
        done(sales::EditorResult::PrintEstimate);
        return;
    }
    inDevelopment();
}

// ---- keys, timers, closing -------------------------------------------------------------------

bool InvoiceEditorWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_customer) {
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
    } else if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        switch (ke->key()) {
        case Qt::Key_Left:
            done(sales::EditorResult::Cancel);
            return true;
        case Qt::Key_Right:
            editLine();
            return true;
        case Qt::Key_Insert:
            m_insertMode = !m_insertMode;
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
    if (event->key() == Qt::Key_Escape) {
        done(sales::EditorResult::Closed);
        return;
    }
    QDialog::keyPressEvent(event);
}

void InvoiceEditorWindow::closeByInactivity()
{
    m_byInactivity = true;
    done(sales::EditorResult::Closed);
}

void InvoiceEditorWindow::done(int result)
{
    if (!m_closing) {
        m_closing = true;
        m_idle->stop();
        m_blink.stop();
        // A value still being typed is kept.
        referenceEdited();
        mileageEdited();
        guarded([this] { m_ed.close(m_byInactivity); });
        if (m_s.refreshList)
            m_s.refreshList();
    }
    QDialog::done(result);
}

// ---- the editor behind the list --------------------------------------------------------------

DesktopInvoiceEditor::DesktopInvoiceEditor(InvoiceEditorServices services, QWidget *parent)
    : m_s(std::move(services)), m_parent(parent)
{
}

sales::EditorOutcome DesktopInvoiceEditor::run(sales::InvoiceEditing &editing)
{
    const int number = editing.invoiceNo();
    InvoiceEditorWindow window(m_s, editing, m_parent);
    const int result = window.exec();
    sales::EditorOutcome outcome;
    outcome.invoiceNo = number;
    outcome.result = result == QDialog::Rejected ? sales::EditorResult::Closed : result;
    return outcome;
}

sales::EditorOutcome DesktopInvoiceEditor::editNew(const QString &location)
{
    try {
        sales::InvoiceEditing editing(m_s.editorServices());
        if (!editing.openNew(location))
            return {sales::EditorResult::Cancel, 0, false};
        if (m_s.refreshList)
            m_s.refreshList();
        return run(editing);
    } catch (const store::StoreError &e) {
        m_s.prompter.error(e.message());
        return {sales::EditorResult::Cancel, 0, false};
    }
}

sales::EditorOutcome DesktopInvoiceEditor::editExisting(int invoiceNo)
{
    try {
        sales::InvoiceEditing editing(m_s.editorServices());
        editing.setDeletedView(m_s.deletedView && m_s.deletedView());
        if (!editing.openExisting(invoiceNo).isDone())
            return {sales::EditorResult::Cancel, invoiceNo, false};
        return run(editing);
    } catch (const store::StoreError &e) {
        m_s.prompter.error(e.message());
        return {sales::EditorResult::Cancel, invoiceNo, false};
    }
}

sales::EditorOutcome DesktopInvoiceEditor::editNewWithPart(int invoiceNo, const sales::PickedPart &)
{
    // Adding a part as a line comes with the lines panel; until then the new document is given
    // back to the list, which removes it.
    m_s.prompter.inform(sales::FeatureInDevelopmentMessage());
    return {sales::EditorResult::Cancel, invoiceNo, false};
}

} // namespace lumora::desktop
