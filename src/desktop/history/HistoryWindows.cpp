// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryWindows.h"

#include "base/StrictNumber.h"
#include "history/HistoryExports.h"
#include "history/HistoryGridModel.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "print/NumberFormat.h"
#include "sales/IdleWatcher.h"
#include "store/Store.h"
#include "store/StoreError.h"

#include <QAction>
#include <QButtonGroup>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace lumora::desktop {

using history::HistoryKey;
using history::HistoryOrder;
using history::HistoryRow;
using history::HistorySource;
namespace ht = history::historytext;

namespace {

// Latin-1 only. It serves the fixed captions and field names in this file.
QString S(const char *text) { return QString::fromLatin1(text); }

/// Rows read ahead of and behind the row the grid stands on, and added as it scrolls.
constexpr int kRowsBefore = 40;
// Together with the 40 rows before, a fresh screenful holds up to 121 rows: 40 before the key, the
// key itself, and 80 after.
constexpr int kRowsAfter = 80;
// loadMore reads this many rows at a time. A batch shorter than this marks that end of the history
// as reached.
constexpr int kRowsMore = 100;

// These captions are also the texts reportAction looks actions up by.
const QString kReportsMenu = S("Reports");
const QString kToCsv = S("---------to CSV--------");
const QString kChooseFields = S("Export data from history in view - choose fields");
const QString kFullCustomer = S("Export data from history with full customer information");
const QString kToReport = S("---------to Report--------");
const QString kPartsToCsv = S("Export Parts Sold to CSV file");
const QString kPartsReport = S("Report on Parts Sold from stock database (excl items written on invoice)");
const QString kToNotepad = S("---------to Notepad--------");
const QString kChequeList = S("Cheque list");

// Reads a flag from the ThisComputer section. Without a registry, the default is returned.
bool registryFlag(const platform::Registry *registry, const QString &name, bool defaultValue)
{
    return registry ? registry->flag(S("ThisComputer"), name, defaultValue) : defaultValue;
}

} // namespace

// ---- the history window ------------------------------------------------------------------

HistoryWindow::HistoryWindow(HistoryWindowServices services, std::optional<int> customerId, QWidget *parent)
    : QDialog(parent), m_s(std::move(services)), m_customerId(customerId), m_editor(m_s.ctx)
{
    // build must come first: setOrder, moveTo and refreshTakings all use the widgets it makes. The
    // idle watcher closes the window as rejected once kHistoryIdleMs passes idle.
    build();
    m_idle = new IdleWatcher(this, history::kHistoryIdleMs);
    connect(m_idle, &IdleWatcher::idle, this, &QDialog::reject);
    m_idle->start();
    // The grid opens in name order on the newest invoice.
    setOrder(HistoryOrder::Name);
    if (const auto newest = m_browser->newest())
        moveTo(*newest);
    refreshTakings();
    m_search->setFocus();
}

HistoryWindow::~HistoryWindow()
{
    // A takings sum still being read finishes before the window (its parent) goes.
    for (QThread *t : findChildren<QThread *>(Qt::FindDirectChildrenOnly))
        t->wait();
}

// The customer id given at construction narrows every browser built from this view.
history::HistoryView HistoryWindow::view() const
{
    return history::HistoryView{m_source, m_order, m_customerId};
}

void HistoryWindow::build()
{
    setWindowTitle(ht::Caption);
    resize(1000, 640);
    auto *outer = new QVBoxLayout(this);
    auto *bar = new QMenuBar(this);
    outer->setMenuBar(bar);
    buildMenu(bar);

    auto *top = new QHBoxLayout;
    outer->addLayout(top);
    auto *lookIn = new QGroupBox(S("Looking in"), this);
    auto *lookInLayout = new QVBoxLayout(lookIn);
    m_current = new QRadioButton(ht::CurrentHistory, lookIn);
    m_archive = new QRadioButton(ht::ArchiveHistory, lookIn);
    m_current->setChecked(true);
    lookInLayout->addWidget(m_current);
    lookInLayout->addWidget(m_archive);
    top->addWidget(lookIn);
    // toggled fires both when Archive is checked and when it is unchecked, so one connection
    // covers both directions. setSource ignores a repeat of the current source.
    connect(m_archive, &QRadioButton::toggled, this,
            [this](bool on) { setSource(on ? HistorySource::Archive : HistorySource::Current); });

    auto *lookFor = new QGroupBox(S("Looking for"), this);
    auto *lookForLayout = new QVBoxLayout(lookFor);
    m_invoices = new QRadioButton(S("Invoices"), lookFor);
    m_parts = new QRadioButton(S("Parts"), lookFor);
    m_invoices->setChecked(true);
    lookForLayout->addWidget(m_invoices);
    lookForLayout->addWidget(m_parts);
    top->addWidget(lookFor);
    connect(m_parts, &QRadioButton::toggled, this, &HistoryWindow::setLookingForParts);

    m_invoicePanel = new QWidget(this);
    auto *inv = new QGridLayout(m_invoicePanel);
    inv->addWidget(new QLabel(S("Invoice search"), m_invoicePanel), 0, 0);
    m_search = new QLineEdit(m_invoicePanel);
    m_search->setObjectName(S("edSearch"));
    // The event filter sees keys before the box does. This lets it refuse characters the current
    // order cannot search on.
    m_search->installEventFilter(this);
    inv->addWidget(m_search, 0, 1);
    m_indexLabel = new QLabel(m_invoicePanel);
    inv->addWidget(m_indexLabel, 1, 0, 1, 2);
    m_dateHint = new QLabel(ht::TypeWholeDate, m_invoicePanel);
    m_dateHint->hide();
    inv->addWidget(m_dateHint, 2, 0, 1, 2);
    top->addWidget(m_invoicePanel, 1);
    // textEdited fires only for typing, not for the clear() in setOrder, so changing the order
    // does not trigger a search.
    connect(m_search, &QLineEdit::textEdited, this, &HistoryWindow::searchTyped);
    connect(m_search, &QLineEdit::returnPressed, this, &HistoryWindow::searchDate);

    m_partPanel = new QWidget(this);
    auto *part = new QHBoxLayout(m_partPanel);
    part->addWidget(new QLabel(S("Part number"), m_partPanel));
    m_partNo = new QLineEdit(m_partPanel);
    m_partNo->setObjectName(S("edPartNo"));
    m_partNo->setMaxLength(16);
    // Upper-cases the text as it is typed and puts the cursor back, since setText would move it to
    // the end.
    connect(m_partNo, &QLineEdit::textEdited, this, [this](const QString &t) {
        const int pos = m_partNo->cursorPosition();
        m_partNo->setText(t.toUpper());
        m_partNo->setCursorPosition(pos);
    });
    connect(m_partNo, &QLineEdit::returnPressed, this, &HistoryWindow::searchPart);
    part->addWidget(m_partNo);
    auto *ok = new QPushButton(S("OK"), m_partPanel);
    // Not an auto-default button, so Enter in the part box triggers only returnPressed and the
    // search runs once.
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &HistoryWindow::searchPart);
    part->addWidget(ok);
    m_partPanel->hide();
    top->addWidget(m_partPanel, 1);

    m_takingsPanel = new QGroupBox(S("Takings to batch"), this);
    auto *takings = new QVBoxLayout(m_takingsPanel);
    m_takings = new QLabel(m_takingsPanel);
    m_takings->setObjectName(S("lTakings"));
    takings->addWidget(m_takings);
    top->addWidget(m_takingsPanel);

    m_model = new HistoryGridModel(this);
    m_model->dateFormat = m_s.ctx.dateFormat;
    const QString symbol = m_s.ctx.currencySymbol;
    // The formatted amount is trimmed of surrounding spaces before it goes in a grid cell.
    m_model->moneyText = [symbol](Money m) { return print::FormatMoney8(m, symbol).trimmed(); };
    m_model->edit = [this](const HistoryRow &row, HistoryGridModel::Column column, const QVariant &value) {
        return editInPlace(row, column, value);
    };
    m_grid = new QTableView(this);
    m_grid->setObjectName(S("dbgHistory"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Typing on a cell starts editing it, but flags allows that only on Mileage and Ref.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->setColumnWidth(HistoryGridModel::Name, 260);
    m_grid->installEventFilter(this);
    outer->addWidget(m_grid, 1);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &HistoryWindow::headerClicked);
    // A double-click on an editable column opens its editor. On any other column it opens the
    // invoice detail.
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.column() != HistoryGridModel::Mileage && index.column() != HistoryGridModel::Ref)
            viewDetail();
    });
    // Keeps the reminder, contact and notes buttons in step with the row the grid stands on.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &HistoryWindow::currentChanged);
    // Every scroll movement checks whether the grid is near an edge and needs more rows.
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, &HistoryWindow::loadMore);

    auto *buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    // Makes a non-default button wired to a member slot and adds it to the button row in call
    // order.
    auto add = [&](const QString &caption, const QString &name, void (HistoryWindow::*slot)()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    m_view = add(S("&View detail"), S("bbView"), &HistoryWindow::viewDetail);
    m_payToggle = add(S("Toggle"), S("btnPayToggle"), &HistoryWindow::togglePayment);
    m_payToggle->setToolTip(S("Paid by"));
    m_typeToggle = add(S("Toggle"), S("btnTypeToggle"), &HistoryWindow::toggleType);
    m_typeToggle->setToolTip(S("Type"));
    m_reminder = add(ht::SetReminder, S("btnReminder"), &HistoryWindow::reminder);
    // The reminder button is shown only when reminders are switched on in the store.
    m_reminder->setVisible(history::RemindersSwitchedOn(m_s.ctx.store));
    m_contact = add(S("Contact customer"), S("btnContact"), &HistoryWindow::contactCustomer);
    m_contact->setShortcut(QKeySequence(Qt::Key_F8));
    m_notes = add(S("Customer Notes"), S("btnNotes"), &HistoryWindow::customerNotes);
    m_notes->setShortcut(QKeySequence(Qt::Key_F9));
    buttons->addStretch();
    auto *close = new QPushButton(S("&Close"), this);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
}

void HistoryWindow::buildMenu(QWidget *barWidget)
{
    // The cast relies on build passing the QMenuBar it created.
    auto *bar = static_cast<QMenuBar *>(barWidget);
    QMenu *reports = bar->addMenu(kReportsMenu);
    // An entry without a function becomes a disabled heading. Every action, headings included, is
    // kept in m_reportActions so reportAction can find it.
    auto entry = [&](const QString &caption, std::function<void()> run) {
        QAction *a = reports->addAction(caption);
        m_reportActions << a;
        if (run)
            connect(a, &QAction::triggered, this, std::move(run));
        else
            a->setEnabled(false); // a heading
        return a;
    };
    entry(kToCsv, {});
    entry(kChooseFields, [this] {
        // With no choose-fields service, the in-development notice is shown instead.
        if (m_s.chooseFieldsExport)
            m_s.chooseFieldsExport(m_source);
        else
            inDevelopment();
    });
    entry(kFullCustomer, [this] { exportMarketing(); });
    entry(kToReport, {});
    entry(kPartsToCsv, [this] { exportPartSales(); });
    entry(kPartsReport, [this] { partsSoldReport(); });
    entry(kToNotepad, {});
    entry(kChequeList, [this] { chequeList(); });
}

// Returns the first action whose text matches exactly, or null when there is none.
QAction *HistoryWindow::reportAction(const QString &caption) const
{
    for (QAction *a : m_reportActions)
        if (a->text() == caption)
            return a;
    return nullptr;
}

const HistoryRow *HistoryWindow::currentRow() const
{
    const QModelIndex i = m_grid->currentIndex();
    return i.isValid() ? m_model->at(i.row()) : nullptr;
}

void HistoryWindow::inDevelopment()
{
    m_s.ctx.prompter.inform(ht::InDevelopment);
}

void HistoryWindow::refreshTakings()
{
    // The panel is shown only for current history, and only when the Batch Visible flag (on by
    // default) is set.
    const bool visible = registryFlag(m_s.registry, S("Batch Visible"), true) && m_source == HistorySource::Current;
    m_takingsPanel->setVisible(visible);
    if (!visible)
        return;
    // The sum covers every invoice not yet batched — the whole history of a store that never
    // batches — so it is read on a connection of its own while the grid is already in use. The
    // label keeps its figure (empty as the window opens) until the sum returns; a sum overtaken
    // by a newer one is dropped.
    const int asked = ++m_takingsAsked;
    // Shared by the thread and the finished handler. The handler runs only after the thread has
    // ended, so the two never touch it at once.
    auto sum = std::make_shared<std::optional<Money>>();
    const store::StoreLocation location = m_s.ctx.store.location();
    // Only the location and the catalogue are captured, not the store, so the thread opens its own
    // connection. The destructor's wait keeps the catalogue alive while the thread runs.
    const store::Catalogue *catalogue = &m_s.ctx.store.catalogue();
    QThread *reader = QThread::create([sum, location, catalogue] {
        try {
            const auto own = store::Store::open(location, *catalogue);
            *sum = history::TakingsToBatch(*own);
        } catch (const store::StoreError &) {
            // No second connection (a server refusing more): the sum is read on the window's
            // own connection once this returns, and a fault shows there.
            sum->reset();
        }
    });
    // Parenting the thread to the window lets the destructor find it and wait for it.
    reader->setParent(this);
    connect(reader, &QThread::finished, this, [this, reader, sum, asked] {
        reader->deleteLater();
        // Example: two quick refreshes set asked to 1 and then 2. When the first thread finishes,
        // m_takingsAsked is 2, so its sum is dropped.
        if (asked != m_takingsAsked)
            return;
        // An empty result (no second connection) is read here on the window's own store instead.
        const Money takings = *sum ? **sum : history::TakingsToBatch(m_s.ctx.store);
        m_takings->setText(print::FormatMoney8(takings, m_s.ctx.currencySymbol));
    });
    reader->start();
}

void HistoryWindow::reload(const std::optional<HistoryKey> &at)
{
    // A new browser on the current view. With a key the grid goes there; without one it reads from
    // the start of the order.
    m_browser = std::make_unique<history::HistoryBrowser>(m_s.ctx.store, view());
    if (at)
        moveTo(*at);
    else {
        m_model->setRows(m_browser->after(std::nullopt, kRowsAfter));
        m_atStart = true;
        // Fewer than 80 rows means the whole view is loaded, so the end is already reached.
        m_atEnd = int(m_model->rows().size()) < kRowsAfter;
        if (m_model->rowCount() > 0)
            m_grid->setCurrentIndex(m_model->index(0, HistoryGridModel::Name));
    }
}

void HistoryWindow::moveTo(const HistoryKey &key)
{
    // In part mode the grid holds search results, not browser rows, so positioning by key is off.
    if (m_partMode)
        return;
    int row = m_model->indexOf(key);
    // Far from what is loaded, or near an edge that can grow: read a fresh screenful around it.
    if (row < 0 || (row < 10 && !m_atStart) || (row > m_model->rowCount() - 10 && !m_atEnd)) {
        // Example: the key at index 40 of 121 rows gives before = 40, so the start can still grow.
        // After the key are 121 − 40 − 1 = 80 rows, not fewer than 80, so the end can still grow.
        // A key with only 12 older rows gives before = 12, which marks the start as reached.
        std::vector<HistoryRow> rows = m_browser->around(key, kRowsBefore, kRowsAfter);
        int before = 0;
        // Finds the key's place in what came back. If it is absent, before ends at rows.size().
        while (before < int(rows.size()) && rows[size_t(before)].key.rowId != key.rowId)
            ++before;
        m_atStart = before < kRowsBefore;
        m_atEnd = int(rows.size()) - before - 1 < kRowsAfter;
        m_model->setRows(std::move(rows));
        row = m_model->indexOf(key);
    }
    if (row >= 0) {
        // With the scroll bar's signals blocked, loadMore does not run while the grid scrolls to
        // the row it has just read.
        const QSignalBlocker block(m_grid->verticalScrollBar());
        m_grid->setCurrentIndex(m_model->index(row, HistoryGridModel::Name));
        m_grid->scrollTo(m_model->index(row, 0), QAbstractItemView::PositionAtCenter);
    }
}

void HistoryWindow::loadMore()
{
    if (m_partMode || !m_browser || m_model->rowCount() == 0)
        return;
    QScrollBar *bar = m_grid->verticalScrollBar();
    // Within five steps of the bottom, the next 100 rows after the last loaded key are appended.
    if (!m_atEnd && bar->value() >= bar->maximum() - 5) {
        const auto more = m_browser->after(m_model->rows().back().key, kRowsMore);
        m_atEnd = int(more.size()) < kRowsMore;
        m_model->append(more);
    }
    if (!m_atStart && bar->value() <= bar->minimum() + 5) {
        const auto more = m_browser->before(m_model->rows().front().key, kRowsMore);
        m_atStart = int(more.size()) < kRowsMore;
        // prepend pushes every row down by more.size(), and the scroll bar is moved by the same
        // count with its signal blocked. Example: value 3 after 100 new rows becomes 103, so the
        // same rows stay in view and loadMore is not re-entered.
        const QSignalBlocker block(bar);
        const int value = bar->value();
        m_model->prepend(more);
        bar->setValue(value + int(more.size()));
    }
}

// Remembers the current invoice, rebuilds the browser in the new order, and returns to the same
// invoice when the new order finds it. Otherwise the grid goes to the newest.
void HistoryWindow::setOrder(HistoryOrder order)
{
    std::optional<HistoryKey> at;
    const HistoryRow *current = currentRow();
    const int invoiceKey = current ? current->invoiceKey : 0;
    m_order = order;
    m_search->clear();
    m_dateHint->hide();
    // Date order takes an input mask for a day/month/year date. The other orders take free text.
    m_search->setInputMask(order == HistoryOrder::Date ? S("09/09/99;_") : QString());
    m_indexLabel->setText(history::OrderLabel(order));
    static const QHash<int, int> columnOf{{int(HistoryOrder::Date), HistoryGridModel::Date},
                                          {int(HistoryOrder::Number), HistoryGridModel::Number},
                                          {int(HistoryOrder::Name), HistoryGridModel::Name},
                                          {int(HistoryOrder::Ref), HistoryGridModel::Ref},
                                          {int(HistoryOrder::Payment), HistoryGridModel::PaidBy}};
    // Orders missing from columnOf give 0, which highlights the Date column.
    m_model->setHighlighted(columnOf.value(int(order)));
    m_browser = std::make_unique<history::HistoryBrowser>(m_s.ctx.store, view());
    if (invoiceKey)
        at = m_browser->keyOf(invoiceKey);
    if (!at)
        at = m_browser->newest();
    // Emptying the grid first means moveTo finds nothing loaded and reads a fresh screenful around
    // the key.
    m_model->setRows({});
    if (at)
        moveTo(*at);
    // Called directly because currentRowChanged is not emitted when the row number stays the same
    // across the reload.
    currentChanged();
}

void HistoryWindow::setSource(HistorySource source)
{
    if (m_source == source)
        return;
    m_source = source;
    m_editor.setSource(source);
    // Parts are searched only in current history, so a switch to the archive leaves part mode
    // first.
    if (source == HistorySource::Archive && m_partMode) {
        const QSignalBlocker block(m_invoices);
        m_invoices->setChecked(true);
        setLookingForParts(false);
    }
    // The grid is emptied and the browser rebuilt for the new source, then the grid goes to that
    // source's newest invoice.
    m_model->setRows({});
    m_browser = std::make_unique<history::HistoryBrowser>(m_s.ctx.store, view());
    if (const auto newest = m_browser->newest())
        moveTo(*newest);
    // Hides the takings panel for the archive, or reads the sum again for current history.
    refreshTakings();
    currentChanged();
}

void HistoryWindow::setLookingForParts(bool parts)
{
    // Part mode swaps the invoice search panel for the part number panel and forces current
    // history, updating the editor and takings to match.
    m_partMode = parts;
    m_invoicePanel->setVisible(!parts);
    m_partPanel->setVisible(parts);
    if (parts) {
        if (m_source != HistorySource::Current) {
            const QSignalBlocker block(m_current);
            m_current->setChecked(true);
            m_source = HistorySource::Current;
            m_editor.setSource(m_source);
            refreshTakings();
        }
        m_partNo->setFocus();
    } else {
        // Leaving part mode rebuilds the grid in the order it had, replacing the part search
        // results.
        setOrder(m_order);
        m_search->setFocus();
    }
}

void HistoryWindow::searchPart()
{
    // Trimmed and upper-cased so the lookup does not depend on how it was typed. An empty number
    // does nothing.
    const QString partNo = m_partNo->text().trimmed().toUpper();
    if (partNo.isEmpty())
        return;
    std::vector<HistoryRow> rows = history::FindPartOnInvoices(m_s.ctx, partNo);
    // The grid is emptied before anything is known, so a search that finds nothing leaves it
    // empty.
    m_model->setRows({});
    if (rows.empty())
        return;
    // The part's sales history first, then the list of its invoices, standing on the last.
    QString partId;
    // The Part ID is taken from Stock by stock number, or else from Partnos. When neither has it,
    // the sales history is skipped and only the invoice list is shown.
    if (const auto s = m_s.ctx.store.first(S("Stock"), {store::Equals(S("Stock #"), partNo)}))
        partId = s->text(S("Part ID"));
    else if (const auto p = m_s.ctx.store.first(S("Partnos"), {store::Equals(S("Part #"), partNo)}))
        partId = p->text(S("Part ID"));
    if (!partId.isEmpty()) {
        // Modal: the sales history is closed, by the user or its own timer, before the invoice
        // list appears.
        SalesHistoryDialog sales(m_s.ctx.store, partNo, partId, m_s.ctx.clock.today(), m_s.movementMonths, this);
        sales.exec();
    }
    m_model->setRows(std::move(rows));
    // The grid stands on the last of the found rows.
    m_grid->setCurrentIndex(m_model->index(m_model->rowCount() - 1, HistoryGridModel::Name));
    m_grid->setFocus();
}

void HistoryWindow::searchTyped(const QString &text)
{
    // In date order typing only shows the hint. The search waits for Return (searchDate), because
    // it needs the whole date.
    if (m_order == HistoryOrder::Date) {
        m_dateHint->show();
        return;
    }
    // The other orders jump to the nearest key as each character is typed.
    if (const auto key = m_browser->nearest(text, m_s.ctx.dateFormat))
        moveTo(*key);
}

void HistoryWindow::searchDate()
{
    if (m_order != HistoryOrder::Date)
        return;
    if (const auto key = m_browser->nearest(m_search->text(), m_s.ctx.dateFormat))
        moveTo(*key);
}

void HistoryWindow::headerClicked(int section)
{
    if (m_partMode)
        return;
    // Mileage, Amount and Type have no order of their own, so clicks on their titles do nothing.
    switch (section) {
    case HistoryGridModel::Date: setOrder(HistoryOrder::Date); break;
    case HistoryGridModel::Number: setOrder(HistoryOrder::Number); break;
    case HistoryGridModel::Name: setOrder(HistoryOrder::Name); break;
    case HistoryGridModel::Ref: setOrder(HistoryOrder::Ref); break;
    case HistoryGridModel::PaidBy: setOrder(HistoryOrder::Payment); break;
    default: break;
    }
}

void HistoryWindow::currentChanged()
{
    const HistoryRow *r = currentRow();
    // The caption says Set or Reset depending on whether the current invoice already has a
    // reminder. With no current row it reads Set.
    if (m_reminder->isVisible() || history::RemindersSwitchedOn(m_s.ctx.store)) {
        const bool has = r && history::HasReminder(m_s.ctx.store, r->invoiceKey);
        m_reminder->setText(has ? ht::ResetReminder : ht::SetReminder);
    }
    // Contact and notes depend on the row's customer id, as ContactAllowed and
    // CustomerNotesAllowed judge it.
    m_contact->setEnabled(r && history::ContactAllowed(r->customerId));
    m_notes->setEnabled(r && history::CustomerNotesAllowed(r->customerId));
}

void HistoryWindow::refreshCurrentRow()
{
    const QModelIndex i = m_grid->currentIndex();
    const HistoryRow *r = currentRow();
    if (!r)
        return;
    // The invoice is read again with a browser that has no customer filter. The grid row's lineNo
    // is copied onto the fresh row, and replace keeps the row's key, so the row keeps its place.
    history::HistoryBrowser reader(m_s.ctx.store, history::HistoryView{m_source, m_order, {}});
    if (auto fresh = reader.row(r->invoiceKey)) {
        fresh->lineNo = r->lineNo;
        m_model->replace(i.row(), *fresh);
    }
    // Takings are read again, since the change just made may alter them.
    refreshTakings();
}

bool HistoryWindow::editInPlace(const HistoryRow &row, int column, const QVariant &value)
{
    Outcome o;
    if (column == HistoryGridModel::Mileage) {
        const QString t = value.toString().trimmed();
        QString refusal;
        // Accepts a whole number from 0 to 9999999. Empty text clears the mileage. Anything else
        // is refused with the parser's message and the edit returns false.
        const auto mileage = ParseFieldWholeNumber(S("Mileage"), t, 0, 9999999, &refusal);
        if (!t.isEmpty() && !mileage) {
            m_s.ctx.prompter.warn(refusal);
            return false;
        }
        o = m_editor.setMileage(row.invoiceKey, t.isEmpty() ? std::nullopt : std::optional<int>(int(*mileage)));
    } else {
        o = m_editor.setReference(row.invoiceKey, value.toString());
    }
    // The row is read back whether or not the write was done, so the grid always shows what the
    // store holds.
    refreshCurrentRow();
    return o.isDone();
}

void HistoryWindow::viewDetail()
{
    const HistoryRow *r = currentRow();
    if (!r)
        return;
    // Part rows always come from current history. Invoice rows come from the source being looked
    // in.
    HistoryDetailDialog detail(m_s, r->invoiceKey, m_partMode ? HistorySource::Current : m_source, this);
    // A detail that could not be read is not shown. Focus returns to the grid either way.
    if (detail.isLoaded())
        detail.exec();
    m_grid->setFocus();
}

void HistoryWindow::togglePayment()
{
    if (!currentRow())
        return;
    // The editor writes the change to the store, then the grid row is read back and focus returns
    // to the grid.
    m_editor.togglePayment(currentRow()->invoiceKey);
    refreshCurrentRow();
    m_grid->setFocus();
}

void HistoryWindow::toggleType()
{
    if (!currentRow())
        return;
    m_editor.toggleSaleType(currentRow()->invoiceKey);
    refreshCurrentRow();
    m_grid->setFocus();
}

void HistoryWindow::reminder()
{
    const HistoryRow *r = currentRow();
    if (!r)
        return;
    // With no reminder service, the in-development notice is shown.
    if (!m_s.setReminder) {
        inDevelopment();
        return;
    }
    m_s.setReminder(r->invoiceKey, r->date, r->customerName, r->reference);
    // Refreshes the button's caption after the reminder window, since a reminder may have been set
    // or cleared.
    currentChanged();
}

void HistoryWindow::contactCustomer()
{
    const HistoryRow *r = currentRow();
    // Checks again, because the F8 shortcut can reach here on a row the button would refuse.
    if (!r || !history::ContactAllowed(r->customerId))
        return;
    if (m_s.contactCustomer)
        m_s.contactCustomer(r->customerId);
    else
        inDevelopment();
}

void HistoryWindow::customerNotes()
{
    const HistoryRow *r = currentRow();
    // Checks again for the F9 shortcut, as contactCustomer does.
    if (!r || !history::CustomerNotesAllowed(r->customerId))
        return;
    if (m_s.customerNotes)
        m_s.customerNotes(r->customerId);
    else
        inDevelopment();
}

void HistoryWindow::exportMarketing()
{
    std::optional<QString> name;
    // Only in payment order outside part mode is the current row's customer name passed, or an
    // empty name when no row is current. Otherwise no name goes to ExportMarketing.
    if (m_order == HistoryOrder::Payment && !m_partMode) {
        const HistoryRow *r = currentRow();
        name = r ? r->customerName : QString();
    }
    history::ExportMarketing(m_s.ctx, name);
}

void HistoryWindow::exportPartSales()
{
    history::ExportPartSales(m_s.ctx);
}

void HistoryWindow::partsSoldReport()
{
    PartsSoldDialog options(m_s, this);
    options.exec();
}

void HistoryWindow::chequeList()
{
    ChequeRangeDialog range(m_s.ctx, this);
    // The list is written only when the range window closes with OK.
    if (range.exec() == QDialog::Accepted)
        history::WriteChequeList(m_s.ctx, range.start(), range.end());
}

bool HistoryWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are filtered. Every other event passes straight on.
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == m_search) {
        // Down in the search box moves focus to the grid without moving the box's cursor.
        if (key->key() == Qt::Key_Down) {
            m_grid->setFocus();
            return true;
        }
        const QString text = key->text();
        if (!text.isEmpty() && text.at(0).isPrint()) {
            // A double quote is swallowed silently.
            if (text.at(0) == QLatin1Char('"'))
                return true;
            // Other printable characters must suit the current order, or they are refused with a
            // message and never reach the box.
            if (!history::SearchKeyAllowed(m_order, text.at(0))) {
                m_s.ctx.prompter.inform(ht::InvalidCharacter);
                return true;
            }
        }
    } else if (watched == m_grid) { // while a cell is edited its editor has the keys
        const QModelIndex i = m_grid->currentIndex();
        const bool editable = i.isValid() && (i.column() == HistoryGridModel::Mileage || i.column() == HistoryGridModel::Ref);
        // Return and Enter always open the detail. Right does so only outside Mileage and Ref,
        // where it still moves between cells.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
            || (key->key() == Qt::Key_Right && !editable)) {
            viewDetail();
            return true;
        }
        // Registrations are typed in capitals.
        if (i.column() == HistoryGridModel::Ref && !key->text().isEmpty() && key->text().at(0).isLower()) {
            // Sent again with upper-case text. The new text is not lower case, so this filter lets
            // it through to the view, which starts editing with a capital.
            QKeyEvent upper(QEvent::KeyPress, key->key(), key->modifiers(), key->text().toUpper());
            QCoreApplication::sendEvent(m_grid, &upper);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void HistoryWindow::keyPressEvent(QKeyEvent *event)
{
    // Enter in the search boxes belongs to them, never to a default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

// ---- the invoice detail ------------------------------------------------------------------

HistoryDetailDialog::HistoryDetailDialog(HistoryWindowServices &services, int invoiceKey, HistorySource source,
                                         QWidget *parent)
    : QDialog(parent), m_s(services), m_source(source)
{
    // When the invoice cannot be read the dialog stays empty. The caller checks isLoaded before
    // showing it.
    setWindowTitle(ht::DetailCaption);
    m_detail = history::ReadHistoryDetail(m_s.ctx.store, invoiceKey, source);
    if (!m_detail)
        return;
    const history::HistoryDetail &d = *m_detail;
    const QString symbol = m_s.ctx.currencySymbol;
    auto money = [&](Money m) { return print::FormatMoney8(m, symbol); };
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    auto pair = [&](int row, int column, const QString &caption, const QString &value) {
        grid->addWidget(new QLabel(caption, this), row, column);
        auto *v = new QLabel(value, this);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(v, row, column + 1);
        return v;
    };
    // Stored addresses use CR LF line breaks. They are turned into single line feeds for the
    // label.
    pair(0, 0, S("Invoice to:"), d.customerName + S("\n") + QString(d.invoiceAddress).replace(S("\r\n"), S("\n")));
    pair(0, 2, S("Ship to:"), QString(d.shippingAddress).replace(S("\r\n"), S("\n")));
    pair(1, 0, S("Reg"), d.reference);
    pair(1, 2, S("Mileage"), d.mileage ? QString::number(*d.mileage) : QString());
    pair(2, 0, S("Invoice Number"), QString::number(d.invoiceNumber));
    pair(2, 2, S("Invoice Dated"), d.date.toString(m_s.ctx.dateFormat));
    pair(3, 0, S("Paid by"), d.payMethod);
    pair(4, 0, S("Goods  Value"), money(d.goods));
    pair(4, 2, S("VAT  value"), money(d.vat));
    pair(5, 0, S("Invoiced amount"), money(d.invoiced));

    // One row per invoice line, in five columns.
    m_lines = new QTableWidget(int(d.lines.size()), 5, this);
    m_lines->setHorizontalHeaderLabels({S("Quantity"), S("Stock #"), S("Description"), S("Unit Price"), S("LineTotal")});
    m_lines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lines->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lines->verticalHeader()->hide();
    m_lines->setColumnWidth(2, 300);
    for (int i = 0; i < int(d.lines.size()); ++i) {
        const history::HistoryDetailLine &l = d.lines[size_t(i)];
        // Quantities use up to 15 significant digits with no padding: 2 shows as "2" and 1.5 as
        // "1.5".
        const QStringList cells{QString::number(l.quantity, 'g', 15), l.stockNo, l.description, l.unitPrice.toString(2),
                                l.lineTotal.toString(2)};
        for (int c = 0; c < cells.size(); ++c)
            m_lines->setItem(i, c, new QTableWidgetItem(cells.at(c)));
    }
    outer->addWidget(m_lines, 1);
    auto *employeeRow = new QHBoxLayout;
    employeeRow->addWidget(new QLabel(S("Employee"), this));
    m_employee = new QLabel(this);
    m_employee->setObjectName(S("lEmployee"));
    employeeRow->addWidget(m_employee, 1);
    outer->addLayout(employeeRow);
    // Shows the employee of the selected line. m_detail is always set here, because the connection
    // is made only after the early return.
    connect(m_lines, &QTableWidget::currentCellChanged, this, [this](int row) {
        m_employee->setText(row >= 0 && row < int(m_detail->lines.size()) ? m_detail->lines[size_t(row)].employee
                                                                          : QString());
    });

    m_profitPanel = new QWidget(this);
    auto *profit = new QHBoxLayout(m_profitPanel);
    m_profitText = new QLabel(m_profitPanel);
    m_profitText->setObjectName(S("lProfit"));
    profit->addWidget(m_profitText, 1);
    auto *closeProfit = new QPushButton(S("X"), m_profitPanel);
    closeProfit->setAutoDefault(false);
    connect(closeProfit, &QPushButton::clicked, m_profitPanel, &QWidget::hide);
    profit->addWidget(closeProfit);
    m_profitPanel->hide();
    outer->addWidget(m_profitPanel);

    auto *buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    m_print = new QPushButton(S("&Print Copy"), this);
    // Print Copy is offered only for current history, and printCopy checks this again.
    m_print->setVisible(source == HistorySource::Current);
    connect(m_print, &QPushButton::clicked, this, &HistoryDetailDialog::printCopy);
    buttons->addWidget(m_print);
    auto *job = new QPushButton(S("Make Job Template"), this);
    connect(job, &QPushButton::clicked, this, &HistoryDetailDialog::makeJobTemplate);
    buttons->addWidget(job);
    m_profit = new QPushButton(S("Profit"), this);
    // Profit appears only when the Profit Control flag is on (off by default).
    m_profit->setVisible(registryFlag(m_s.registry, S("Profit Control"), false));
    connect(m_profit, &QPushButton::clicked, this, &HistoryDetailDialog::showProfit);
    buttons->addWidget(m_profit);
    buttons->addStretch();
    auto *close = new QPushButton(S("&Close"), this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);

    // The timer starts once and is not restarted, so the dialog closes kDetailCloseMs after it
    // opens, even while it is in use.
    auto *timer = new QTimer(this);
    timer->setObjectName(S("tmClose"));
    timer->setSingleShot(true);
    timer->setInterval(history::kDetailCloseMs);
    connect(timer, &QTimer::timeout, this, &QDialog::reject);
    timer->start();
    // Selecting the first line fills the employee label straight away.
    if (m_lines->rowCount() > 0)
        m_lines->setCurrentCell(0, 0);
}

void HistoryDetailDialog::printCopy()
{
    if (!m_detail || m_source != HistorySource::Current)
        return;
    if (!m_s.printCopy) {
        m_s.ctx.prompter.inform(ht::InDevelopment);
        return;
    }
    m_s.printCopy(m_detail->invoiceKey);
    // The dialog closes as accepted once the print has been handed over.
    accept();
}

void HistoryDetailDialog::makeJobTemplate()
{
    if (!m_detail)
        return;
    if (m_s.makeJobTemplate)
        m_s.makeJobTemplate(m_detail->invoiceKey, m_source);
    else
        m_s.ctx.prompter.inform(ht::InDevelopment);
}

void HistoryDetailDialog::showProfit()
{
    if (!m_detail)
        return;
    // Nothing is shown when InvoiceProfit gives no result.
    const auto p = history::InvoiceProfit(m_detail->goods, m_detail->cost);
    if (!p)
        return;
    // Shows the profit as money, then as a percent with one decimal.
    m_profitText->setText(S("GP %1   %2 %").arg(print::FormatMoney8(p->amount, m_s.ctx.currencySymbol).trimmed())
                              .arg(QString::number(p->percent, 'f', 1)));
    m_profitPanel->show();
    // The panel hides itself after kProfitShowMs. X hides it sooner.
    QTimer::singleShot(history::kProfitShowMs, m_profitPanel, &QWidget::hide);
}

// ---- the sales history of a part ---------------------------------------------------------

SalesHistoryDialog::SalesHistoryDialog(store::Store &store, const QString &partNo, const QString &partId, QDate today,
                                       int movementMonths, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(history::salestext::Caption + partNo);
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    // Four periods are indexed below, so PartSalesHistory must return at least four.
    const auto periods = history::PartSalesHistory(store, partId, today, movementMonths);
    for (int i = 0; i < 4; ++i) {
        const history::SalesPeriod &p = periods[size_t(i)];
        auto *label = new QLabel(p.label, this);
        auto *figure = new QLabel(QString::number(p.quantity), this);
        // Figures are named lPeriod0 to lPeriod3 in period order.
        figure->setObjectName(S("lPeriod%1").arg(i));
        figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A period that is not visible keeps its widgets, only hidden, so indices still match.
        label->setVisible(p.visible);
        figure->setVisible(p.visible);
        grid->addWidget(label, i, 0);
        grid->addWidget(figure, i, 1);
        m_labels << label;
        m_figures << figure;
    }
    outer->addWidget(new QLabel(history::salestext::Linked, this));
    auto *close = new QPushButton(S("&Close"), this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    outer->addWidget(close, 0, Qt::AlignRight);
    auto *timer = new QTimer(this);
    timer->setObjectName(S("tmClose"));
    timer->setSingleShot(true);
    timer->setInterval(history::kSalesHistoryCloseMs);
    connect(timer, &QTimer::timeout, this, &QDialog::accept);
    timer->start();
}

// Lists the visible periods as "label figure". It uses isHidden, so it gives the same answer
// before the dialog is shown.
QStringList SalesHistoryDialog::shown() const
{
    QStringList out;
    for (int i = 0; i < m_labels.size(); ++i)
        if (!m_labels.at(i)->isHidden())
            out << m_labels.at(i)->text() + S(" ") + m_figures.at(i)->text();
    return out;
}

void ShowSalesHistory(QWidget *parent, store::Store &store, const platform::Clock &clock, int movementMonths,
                      const QString &partId, const QString &partNo)
{
    // Either the id or the number may be empty, and the missing one is looked up in Stock. If a
    // lookup fails, the dialog opens with that value empty.
    QString id = partId;
    if (id.isEmpty()) {
        if (const auto s = store.first(S("Stock"), {store::Equals(S("Stock #"), partNo)}))
            id = s->text(S("Part ID"));
    }
    QString number = partNo;
    if (number.isEmpty())
        if (const auto s = store.findKey(S("Stock"), {id}))
            number = s->text(S("Stock #"));
    SalesHistoryDialog dialog(store, number, id, clock.today(), movementMonths, parent);
    dialog.exec();
}

// ---- the parts-sold options --------------------------------------------------------------

PartsSoldDialog::PartsSoldDialog(HistoryWindowServices &services, QWidget *parent) : QDialog(parent), m_s(services)
{
    namespace st = history::salestext;
    setWindowTitle(st::OptionsCaption);
    auto *outer = new QVBoxLayout(this);
    auto *on = new QGroupBox(st::ReportOn, this);
    auto *onLayout = new QVBoxLayout(on);
    m_historic = new QRadioButton(st::HistoricInvoices, on);
    m_open = new QRadioButton(st::OpenInvoices, on);
    m_historic->setChecked(true);
    onLayout->addWidget(m_historic);
    onLayout->addWidget(m_open);
    outer->addWidget(on);
    connect(m_open, &QRadioButton::toggled, this, &PartsSoldDialog::sourceChanged);

    auto *dates = new QGridLayout;
    m_startLabel = new QLabel(st::StartDate, this);
    // The range defaults to the last seven days up to today.
    m_start = new QDateEdit(m_s.ctx.clock.today().addDays(-7), this);
    m_end = new QDateEdit(m_s.ctx.clock.today(), this);
    for (QDateEdit *e : {m_start, m_end}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(m_s.ctx.dateFormat);
    }
    dates->addWidget(m_startLabel, 0, 0);
    dates->addWidget(m_start, 0, 1);
    dates->addWidget(new QLabel(st::EndDate, this), 1, 0);
    dates->addWidget(m_end, 1, 1);
    outer->addLayout(dates);

    auto *include = new QGroupBox(st::Include, this);
    auto *includeLayout = new QVBoxLayout(include);
    m_include = new QButtonGroup(this);
    // The button ids are the list positions 0–4, and options converts them straight into
    // PartsSoldInclude.
    const QStringList captions{st::StockedOnly, st::NonStocked, st::AllParts, st::PartsAndLabour, st::Top100};
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = new QRadioButton(captions.at(i), include);
        m_include->addButton(b, i);
        includeLayout->addWidget(b);
    }
    m_include->button(0)->setChecked(true);
    outer->addWidget(include);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &PartsSoldDialog::run);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
}

void PartsSoldDialog::sourceChanged()
{
    const bool open = m_open->isChecked();
    // Open invoices take no dates, so both date boxes are disabled and the start label explains
    // why.
    m_start->setEnabled(!open);
    m_end->setEnabled(!open);
    m_startLabel->setText(open ? history::salestext::DatesNotApplicable : history::salestext::StartDate);
}

history::PartsSoldOptions PartsSoldDialog::options() const
{
    history::PartsSoldOptions o;
    o.source = m_open->isChecked() ? history::PartsSoldSource::OpenInvoices : history::PartsSoldSource::History;
    o.start = m_start->date();
    o.end = m_end->date();
    // With nothing checked, checkedId gives −1, which is raised to 0, the first include option.
    o.include = history::PartsSoldInclude(std::max(0, m_include->checkedId()));
    return o;
}

void PartsSoldDialog::setOptions(const history::PartsSoldOptions &o)
{
    (o.source == history::PartsSoldSource::OpenInvoices ? m_open : m_historic)->setChecked(true);
    m_start->setDate(o.start);
    m_end->setDate(o.end);
    // o.include must be one of the five button ids. Any other value finds no button.
    m_include->button(int(o.include))->setChecked(true);
}

void PartsSoldDialog::run()
{
    // The report is built first. The dialog closes as accepted whether or not a preview service
    // exists.
    const print::Report report = history::PartsSoldReport(m_s.ctx, options());
    if (m_s.previewReport)
        m_s.previewReport(report);
    else
        m_s.ctx.prompter.inform(ht::InDevelopment);
    accept();
}

// ---- the cheque list dates ---------------------------------------------------------------

ChequeRangeDialog::ChequeRangeDialog(history::HistoryContext &ctx, QWidget *parent) : QDialog(parent)
{
    namespace et = history::exporttext;
    setWindowTitle(et::ChequeCaption);
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    const QDate today = ctx.clock.today();
    // The start date comes from ChequeStart using the registry and today. The end defaults to
    // today.
    m_start = new QDateEdit(history::ChequeStart(ctx.registry, today), this);
    m_end = new QDateEdit(today, this);
    for (QDateEdit *e : {m_start, m_end}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(ctx.dateFormat);
    }
    grid->addWidget(new QLabel(et::ChequeStartLabel, this), 0, 0);
    grid->addWidget(m_start, 0, 1);
    grid->addWidget(new QLabel(et::ChequeEndLabel, this), 1, 0);
    grid->addWidget(m_end, 1, 1);
    outer->addLayout(grid);
    outer->addWidget(new QLabel(et::ChequeNote, this));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
}

QDate ChequeRangeDialog::start() const { return m_start->date(); }
QDate ChequeRangeDialog::end() const { return m_end->date(); }

void ChequeRangeDialog::setRange(QDate start, QDate end)
{
    m_start->setDate(start);
    m_end->setDate(end);
}

// ---- the text viewer ---------------------------------------------------------------------

void ViewTextFileAndWait(QWidget *parent, const QString &path)
{
    // A file that cannot be opened shows nothing.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QDialog dialog(parent);
    dialog.setWindowTitle(QFileInfo(path).fileName());
    dialog.resize(700, 500);
    auto *layout = new QVBoxLayout(&dialog);
    // The whole file is read as UTF-8 into a read-only box.
    auto *text = new QPlainTextEdit(QString::fromUtf8(file.readAll()), &dialog);
    text->setReadOnly(true);
    // A fixed-width font keeps the columns of plain-text reports lined up.
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.exec();
}

} // namespace lumora::desktop
