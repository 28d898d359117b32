// SPDX-License-Identifier: GPL-3.0-or-later
#include "stock/PartSearchWindow.h"

#include "sales/NotesDialog.h"

#include "platform/Prompter.h"
#include "stock/DeadStockWindow.h"
#include "stock/PartRules.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace lumora::desktop {

using stock::SearchMode;
using stock::SearchOrder;

namespace {
// Column captions of the stock grid, in the order showStockLines fills each row's cells.
// showStockLines also re-applies them as headers, because showList replaces the header with its
// own two columns.
const QStringList kStockColumns{QStringLiteral("Part No."), QStringLiteral("Description"), QStringLiteral("In Stock"),
                                QStringLiteral("Bin"), QStringLiteral("Retail"), QStringLiteral("Trade")};

// Turns the core search's row colour into a text colour for the grid. Plain falls out of the
// switch and returns a default-constructed QColor.
QColor colourOf(stock::RowColour c)
{
    switch (c) {
    case stock::RowColour::Navy: return QColor(Qt::darkBlue);
    case stock::RowColour::Grey: return QColor(Qt::gray);
    case stock::RowColour::Red: return QColor(Qt::red);
    case stock::RowColour::Plain: break;
    }
    return {};
}

/// A line edit that upper-cases and refuses the double quote and the space (part numbers).
QLineEdit *partNumberEdit(QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    // Part numbers longer than 16 characters are refused by the field itself, before any search
    // sees them.
    e->setMaxLength(16);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\" ]*")), e));
    // textEdited fires only on user edits, so the setText below does not re-enter this handler.
    // The cursor position is saved and restored because setText would otherwise leave the cursor
    // at the end.
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
        if (t != t.toUpper()) {
            const int pos = e->cursorPosition();
            e->setText(t.toUpper());
            e->setCursorPosition(pos);
        }
    });
    return e;
}
} // namespace

// m_services is declared before m_search, so it already holds the moved services when m_search is
// built from m_services.shell. *this is handed over as the SearchWindows callbacks, which the core
// search calls back through addNewStockRecord and showDeadStock.
PartSearchWindow::PartSearchWindow(stock::StockContext &context, stock::SearchSettings settings,
                                   platform::Registry &registry, StockWindowServices services,
                                   const stock::SearchCaller &caller, QWidget *parent)
    : QDialog(parent), m_ctx(context), m_registry(registry), m_services(std::move(services)), m_caller(caller),
      m_search(context, std::move(settings), *this, m_services.shell)
{
    // The customer is selected before build(), because build() reads m_search.customer() to fill
    // the customer label.
    if (caller.customerId)
        m_search.selectCustomer(*caller.customerId);
    build();
    // A single-shot timer: each key or mouse press seen by eventFilter restarts it. If it runs
    // out, reject() closes the window as Cancel, and done() stops it.
    m_idle = new QTimer(this);
    m_idle->setSingleShot(true);
    m_idle->setInterval(kIdleMs);
    connect(m_idle, &QTimer::timeout, this, &QDialog::reject);
    // The filter is on the whole application, not only this dialog, so keys pressed in dialogs
    // opened from here (notes, stock record) also keep the window alive.
    qApp->installEventFilter(this);
}

PartSearchWindow::~PartSearchWindow()
{
    // The application-wide filter must be removed here, or the application would go on calling
    // eventFilter on a destroyed window.
    qApp->removeEventFilter(this);
}

void PartSearchWindow::build()
{
    setWindowTitle(QStringLiteral("Part Search"));
    auto *menuBar = new QMenuBar(this);
    QMenu *searchMenu = menuBar->addMenu(QStringLiteral("&Search"));
    // Each menu choice writes the order to the registry before switching, so activate() opens the
    // next window in the same order.
    searchMenu->addAction(QStringLiteral("Search by Part Number"), this, [this] {
        stock::WriteSearchOrder(m_registry, SearchOrder::PartNumber);
        setOrder(SearchOrder::PartNumber);
        m_partNumber->setFocus();
    });
    searchMenu->addAction(QStringLiteral("Search by Description"), this, [this] {
        stock::WriteSearchOrder(m_registry, SearchOrder::Description);
        setOrder(SearchOrder::Description);
        m_description->setFocus();
    });
    QMenu *notesMenu = menuBar->addMenu(QStringLiteral("&Notes"));
    notesMenu->addAction(QStringLiteral("Add a Note"), this, [this] { openPartNote(); });

    // Both fields get this window as their event filter, so Enter and arrow keys in them are
    // handled by eventFilter rather than by the line edits or the dialog.
    m_partNumber = partNumberEdit(this);
    m_description = new QLineEdit(this);
    m_description->setMaxLength(40);
    m_partNumber->installEventFilter(this);
    m_description->installEventFilter(this);
    connect(m_partNumber, &QLineEdit::textEdited, this, &PartSearchWindow::numberEdited);
    connect(m_description, &QLineEdit::textEdited, this, &PartSearchWindow::descriptionEdited);
    // Enter in the fields is taken by the event filter: a key press that searches never also
    // reaches the window's default button.

    m_grid = new QTableWidget(0, kStockColumns.size(), this);
    m_grid->setHorizontalHeaderLabels(kStockColumns);
    // The grid is read-only with single whole-row selection. Its current row is the index that
    // currentLine and currentListLine look up in m_lines or m_listRows.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    // Only the Description column stretches with the window; the others keep their own width.
    m_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableWidget::currentCellChanged, this, &PartSearchWindow::currentChanged);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &PartSearchWindow::editPartClicked);
    // Reaching the bottom of the scroll range loads the rows after the last one, and reaching the
    // top loads the rows before the first. The maximum() > 0 test skips a grid whose rows all fit,
    // where the value is both minimum and maximum.
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        const QScrollBar *bar = m_grid->verticalScrollBar();
        if (value == bar->maximum() && bar->maximum() > 0)
            extendGrid(true);
        else if (value == bar->minimum() && bar->maximum() > 0)
            extendGrid(false);
    });

    m_count = new QLabel(this);
    m_modeLabel = new QLabel(this);
    // The label stays empty unless the caller's customer was found by the search.
    m_customerLabel = new QLabel(m_search.customer().found ? m_search.customer().name : QString(), this);

    m_pricePanel = new QWidget(this);
    auto *prices = new QGridLayout(m_pricePanel);
    m_ourPrice = new QLabel(m_pricePanel);
    m_ourPriceVat = new QLabel(m_pricePanel);
    m_listPrice = new QLabel(m_pricePanel);
    // Only the two "our price" labels paint their background, so the palettes set in
    // currentChanged show as coloured boxes. The list price stays plain.
    for (QLabel *l : {m_ourPrice, m_ourPriceVat})
        l->setAutoFillBackground(true);
    prices->addWidget(new QLabel(QStringLiteral("Our Price"), m_pricePanel), 0, 0);
    prices->addWidget(m_ourPrice, 0, 1);
    prices->addWidget(new QLabel(QStringLiteral("Our Price inc VAT"), m_pricePanel), 1, 0);
    prices->addWidget(m_ourPriceVat, 1, 1);
    prices->addWidget(new QLabel(QStringLiteral("List inc VAT"), m_pricePanel), 2, 0);
    prices->addWidget(m_listPrice, 2, 1);

    m_sellPanel = new QWidget(this);
    auto *sell = new QHBoxLayout(m_sellPanel);
    m_sellModes = new QButtonGroup(this);
    // One radio button is created per sell mode the caller allows. The button id is the mode's
    // integer value, so idClicked can turn it straight back into a SellMode.
    const auto modes = stock::SellModes(m_caller);
    for (const stock::SellModeChoice &c : modes) {
        auto *b = new QRadioButton(c.caption, m_sellPanel);
        m_sellModes->addButton(b, int(c.mode));
        sell->addWidget(b);
    }
    // Checking the first button assumes SellModes returned at least one choice.
    m_sellModes->buttons().first()->setChecked(true);
    m_quantity = new QLineEdit(QStringLiteral("1"), m_sellPanel);
    m_quantity->setMaxLength(5);
    // Only digits, dot and minus are accepted, up to five characters. The text is passed unchanged
    // to the sell calls, which decide whether the quantity is acceptable.
    m_quantity->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.\\-]*")), m_quantity));
    m_quantity->installEventFilter(this);
    m_sell = new QPushButton(stock::SellButtonCaption(stock::SellMode::Sell), m_sellPanel);
    connect(m_sell, &QPushButton::clicked, this, &PartSearchWindow::sellClicked);
    // m_sellMode and the Sell button's caption follow the radio button the user clicks;
    // sellClicked reads m_sellMode to choose between a one-off and a sale.
    connect(m_sellModes, &QButtonGroup::idClicked, this, [this](int id) {
        m_sellMode = stock::SellMode(id);
        m_sell->setText(stock::SellButtonCaption(m_sellMode));
    });
    sell->addWidget(new QLabel(QStringLiteral("Qty"), m_sellPanel));
    sell->addWidget(m_quantity);
    sell->addWidget(m_sell);

    m_editPart = new QPushButton(QStringLiteral("Edit Part"), this);
    connect(m_editPart, &QPushButton::clicked, this, &PartSearchWindow::editPartClicked);
    m_notes = new QPushButton(QStringLiteral("Notes"), this);
    connect(m_notes, &QPushButton::clicked, this, [this] { openPartNote(); });
    auto *showAll = new QPushButton(QStringLiteral("Show all"), this);
    connect(showAll, &QPushButton::clicked, this, &PartSearchWindow::showAllClicked);
    auto *dead = new QPushButton(QStringLiteral("Dead Stock"), this);
    // The core search is given the current order and typed number. It shows any dead stock by
    // calling back into showDeadStock.
    connect(dead, &QPushButton::clicked, this, [this] { m_search.deadStockButton(m_order, m_partNumber->text()); });
    auto *wild = new QPushButton(QStringLiteral("WILD"), this);
    connect(wild, &QPushButton::clicked, this, [this] { wildClicked(false); });
    auto *word = new QPushButton(QStringLiteral("WORD"), this);
    connect(word, &QPushButton::clicked, this, [this] { wildClicked(true); });
    m_report = new QPushButton(QStringLiteral("Report"), this);
    // The Report button stays hidden until a wild search finds rows; setMode hides it again on
    // every mode change.
    m_report->hide();
    connect(m_report, &QPushButton::clicked, this, &PartSearchWindow::reportClicked);
    m_previous = new QLabel(this);

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Part Number"), this), 0, 0);
    fields->addWidget(m_partNumber, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Description"), this), 1, 0);
    fields->addWidget(m_description, 1, 1);
    fields->addWidget(wild, 1, 2);
    fields->addWidget(word, 1, 3);
    fields->addWidget(m_customerLabel, 0, 2, 1, 2);

    auto *buttons = new QHBoxLayout;
    // The Report button is laid out with the others, but it stays hidden unless wildClicked shows
    // it.
    for (QWidget *w : std::initializer_list<QWidget *>{m_editPart, m_notes, showAll, dead, m_report})
        buttons->addWidget(w);
    buttons->addStretch();
    buttons->addWidget(new QLabel(QStringLiteral("Previous Stock Number"), this));
    buttons->addWidget(m_previous);

    auto *status = new QHBoxLayout;
    status->addWidget(m_count);
    status->addStretch();
    status->addWidget(m_modeLabel);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_pricePanel);
    bottom->addStretch();
    bottom->addWidget(m_sellPanel);

    auto *layout = new QVBoxLayout(this);
    // setMenuBar places the menu bar above all the other rows of the layout.
    layout->setMenuBar(menuBar);
    layout->addLayout(fields);
    layout->addWidget(m_grid, 1);
    layout->addLayout(status);
    layout->addLayout(buttons);
    layout->addLayout(bottom);
    // The initial size is 900 by 640 pixels; the grid gets all spare height through its stretch
    // factor of 1.
    resize(900, 640);

    // Only Sell becomes the default button, and only once a number has been found; no other
    // button takes an Enter meant for a field.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
}

// Later shows only restart the idle timer; activate() runs on the first show alone, so reopening
// the window does not reset its search.
void PartSearchWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_activated) {
        m_activated = true;
        activate();
    }
    m_idle->start();
}

void PartSearchWindow::activate()
{
    // The saved order decides which field is searched first and which one gets focus.
    m_order = stock::ReadSearchOrder(m_registry);
    m_count->setText(m_search.recordCountText());
    // When the caller names a start part, the grid opens on that part and both fields copy its
    // number and description. Focus goes to the grid, so arrow keys move through the rows at once.
    if (!m_caller.startPartId.isEmpty()) {
        showPage(m_search.pageAt(m_order, m_caller.startPartId, kScreenful));
        if (const stock::StockLine *l = currentLine()) {
            m_partNumber->setText(l->record.text(QStringLiteral("Stock #")));
            m_description->setText(l->record.text(QStringLiteral("Description")));
        }
        m_grid->setFocus();
        return;
    }
    // The grid opens on the last part searched for; the fields open empty, so what is typed is
    // a new search rather than an addition to the last number.
    const stock::LastSearch last = stock::ReadLastSearch(m_registry);
    m_partNumber->setText(last.partNumber);
    m_description->setText(last.description);
    // setOrder searches with the field that matches the order, so the saved texts must be in the
    // fields when it runs. They are cleared only afterwards.
    setOrder(m_order);
    m_partNumber->clear();
    m_description->clear();
    (m_order == SearchOrder::PartNumber ? m_partNumber : m_description)->setFocus();
}

void PartSearchWindow::setOrder(SearchOrder order)
{
    // Changing the order always returns the window to Stock mode, leaving any list or wild view.
    m_order = order;
    setMode(SearchMode::Stock);
    showPage(m_search.nearest(order, order == SearchOrder::PartNumber ? m_partNumber->text() : m_description->text(),
                              kScreenful));
}

void PartSearchWindow::setMode(SearchMode mode)
{
    // The price panel shows only in Stock mode, and the sell panel in Stock and List modes. Edit
    // Part is renamed to Add to Stock in List mode and to Accept in Wild mode, the three actions
    // editPartClicked performs.
    m_mode = mode;
    const bool stockMode = mode == SearchMode::Stock;
    m_pricePanel->setVisible(stockMode);
    m_sellPanel->setVisible(mode != SearchMode::Wild);
    m_report->setVisible(false);
    m_modeLabel->setText(mode == SearchMode::List ? stock::searchtext::SearchingList : QString());
    m_editPart->setText(mode == SearchMode::List   ? QStringLiteral("Add to Stock")
                        : mode == SearchMode::Wild ? QStringLiteral("&Accept")
                                                   : QStringLiteral("Edit Part"));
}

void PartSearchWindow::showPage(const stock::StockPage &page)
{
    // The page's current row is the highlighted part. A negative value leaves the grid's own
    // current cell as the rebuilt table has it.
    showStockLines(page.rows, page.current);
}

void PartSearchWindow::showStockLines(const std::vector<stock::StockLine> &lines, int current)
{
    // Assigning m_lines and clearing m_listRows makes currentListLine return null in any stock
    // view. Grid signals are blocked during the rebuild, so currentChanged runs once at the end
    // instead of once per cell.
    m_lines = lines;
    m_listRows.clear();
    m_grid->blockSignals(true);
    m_grid->clear();
    m_grid->setColumnCount(kStockColumns.size());
    m_grid->setHorizontalHeaderLabels(kStockColumns);
    m_grid->setRowCount(int(m_lines.size()));
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const stock::StockLine &l = m_lines.at(size_t(i));
        const stock::StockRecord &r = l.record;
        // 'g' with 15 digits shows stock in hand without trailing zeros: 3.0 becomes "3" and 2.5
        // becomes "2.5". Prices always show two decimals.
        const QStringList cells{r.text(QStringLiteral("Stock #")), r.text(QStringLiteral("Description")),
                                QString::number(r.number(QStringLiteral("Stock In Hand")), 'g', 15),
                                r.text(QStringLiteral("Bin")), r.money(QStringLiteral("Retail Price")).toString(2),
                                r.money(QStringLiteral("Trade Price")).toString(2)};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            // Rows are coloured only when the search settings have colourize turned on.
            if (m_search.settings().colourize)
                item->setForeground(colourOf(l.colour));
            m_grid->setItem(i, c, item);
        }
    }
    m_grid->blockSignals(false);
    if (current >= 0)
        m_grid->setCurrentCell(current, 0);
    currentChanged();
}

bool PartSearchWindow::extendGrid(bool forward)
{
    // Stock mode extends in both directions, and Wild mode only forward. An empty grid and List
    // mode never extend.
    if (m_lines.empty() || (m_mode != SearchMode::Stock && (m_mode != SearchMode::Wild || !forward)))
        return false;
    std::vector<stock::StockLine> more;
    if (m_mode == SearchMode::Wild) {
        // The found records come a page at a time as the user moves down them.
        if (m_wildComplete)
            return false;
        // Found records continue from the last loaded line, in description order, kWildPage at a
        // time. A short page marks the end: 37 rows sets m_wildComplete, and later scrolling
        // returns false without searching. An empty optional leaves more empty, which also counts
        // as complete.
        auto page = m_search.wildSearch(SearchOrder::Description, m_wildText, m_wildWord, kWildPage, &m_lines.back());
        if (page)
            more = std::move(*page);
        m_wildComplete = int(more.size()) < kWildPage;
    } else {
        more = forward ? m_search.after(m_order, m_lines.back(), kScreenful)
                       : m_search.before(m_order, m_lines.front(), kScreenful);
    }
    if (more.empty())
        return false;
    // Prepended rows push the highlight and the scroll position down by the number of rows added.
    // For example, 25 rows added before current row 0 at scroll 0 give row 25 and scroll 25, so
    // the same part stays highlighted and in view.
    const int current = std::max(0, m_grid->currentRow());
    const int scroll = m_grid->verticalScrollBar()->value();
    std::vector<stock::StockLine> lines;
    lines.reserve(m_lines.size() + more.size());
    if (forward) {
        lines = m_lines;
        lines.insert(lines.end(), more.begin(), more.end());
    } else {
        lines = more;
        lines.insert(lines.end(), m_lines.begin(), m_lines.end());
    }
    const int shift = forward ? 0 : int(more.size());
    // The scroll bar's signals are blocked while its value is restored, so the valueChanged hook
    // in build() does not fire and load yet more rows.
    m_grid->verticalScrollBar()->blockSignals(true);
    showStockLines(lines, current + shift);
    m_grid->verticalScrollBar()->setValue(scroll + shift);
    m_grid->verticalScrollBar()->blockSignals(false);
    return true;
}

void PartSearchWindow::showList(const std::vector<stock::ListLine> &rows)
{
    // Clearing m_lines makes currentLine null in List mode, which hides prices, notes and the
    // previous number. setCurrentCell runs after signals are unblocked, so currentChanged clears
    // those labels.
    m_listRows = rows;
    m_lines.clear();
    m_grid->blockSignals(true);
    m_grid->clear();
    m_grid->setColumnCount(2);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Part No."), QStringLiteral("Price")});
    m_grid->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        m_grid->setItem(i, 0, new QTableWidgetItem(rows.at(size_t(i)).partNo));
        m_grid->setItem(i, 1, new QTableWidgetItem(rows.at(size_t(i)).price.toString(2)));
    }
    m_grid->blockSignals(false);
    if (!rows.empty())
        m_grid->setCurrentCell(0, 0);
}

void PartSearchWindow::openPartNote()
{
    // Nothing happens unless a stock line is highlighted, so List mode and an empty grid do
    // nothing. The part id is copied before the dialog runs.
    const stock::StockLine *l = currentLine();
    if (!l)
        return;
    const QString partId = l->partId();
    ShowNotes(m_ctx.store, m_ctx.prompter, m_ctx.clock, sales::NotesMode::Part, partId,
              l->record.text(QStringLiteral("Stock #")), this);
    // The Notes button is refreshed from the row current after the dialog, since a note may have
    // been added.
    if (const stock::StockLine *again = currentLine())
        m_notes->setVisible(m_search.hasNotes(again->partId()));
}

// The returned pointer points into m_lines and is good only until the next showStockLines or
// showList. Callers therefore copy partId before anything that redraws the grid.
const stock::StockLine *PartSearchWindow::currentLine() const
{
    const int row = m_grid->currentRow();
    return row >= 0 && row < int(m_lines.size()) ? &m_lines.at(size_t(row)) : nullptr;
}

const stock::ListLine *PartSearchWindow::currentListLine() const
{
    const int row = m_grid->currentRow();
    return row >= 0 && row < int(m_listRows.size()) ? &m_listRows.at(size_t(row)) : nullptr;
}

// Every detail is cleared first, so a row without prices, or no row at all, leaves those labels
// blank.
void PartSearchWindow::currentChanged()
{
    const stock::StockLine *l = currentLine();
    m_ourPrice->clear();
    m_ourPriceVat->clear();
    m_listPrice->clear();
    m_previous->clear();
    m_notes->setVisible(false);
    if (!l)
        return;
    if (l->prices) {
        m_ourPrice->setText(l->prices->displayPrice.toString(2));
        m_ourPriceVat->setText(l->prices->displayInclVat.toString(2));
        if (l->prices->listPriceIncl)
            m_listPrice->setText(l->prices->listPriceIncl->toString(2));
        // The price background is yellow for Our Price and green for the inc-VAT price. Both turn
        // red when the price line sets ourPriceRed.
        QPalette red, normal, normalVat;
        red.setColor(QPalette::Window, Qt::red);
        normal.setColor(QPalette::Window, Qt::yellow);
        normalVat.setColor(QPalette::Window, QColor(0, 255, 0));
        m_ourPrice->setPalette(l->prices->ourPriceRed ? red : normal);
        m_ourPriceVat->setPalette(l->prices->ourPriceRed ? red : normalVat);
    }
    const auto previous = m_search.previousNumber(l->partId());
    // The previous stock number is shown with its second part after two spaces, only when there is
    // one.
    if (!previous.first.isEmpty())
        m_previous->setText(previous.first + QStringLiteral("  ") + previous.second);
    m_notes->setVisible(m_search.hasNotes(l->partId()));
}

void PartSearchWindow::numberEdited(const QString &text)
{
    // In List mode, typing moves through the list instead of stock.
    if (m_mode == SearchMode::List) {
        showList(m_search.listNearest(text, kScreenful));
        return;
    }
    // Mode and order are reset only when they differ, so setMode is not rerun on every keystroke.
    if (m_order != SearchOrder::PartNumber || m_mode != SearchMode::Stock) {
        m_order = SearchOrder::PartNumber;
        setMode(SearchMode::Stock);
    }
    showPage(m_search.nearest(SearchOrder::PartNumber, text, kScreenful));
}

void PartSearchWindow::descriptionEdited(const QString &text)
{
    // Typing a description always returns to the Stock view in description order, even from a list
    // or wild view.
    if (m_order != SearchOrder::Description || m_mode != SearchMode::Stock) {
        m_order = SearchOrder::Description;
        setMode(SearchMode::Stock);
    }
    showPage(m_search.nearest(SearchOrder::Description, text, kScreenful));
}

void PartSearchWindow::numberEntered()
{
    // The core search decides the outcome. A List result switches to the list near its number.
    // Found and Linked jump to the part. Anything else shows the stock nearest to the number the
    // search returns.
    const stock::NumberSearchResult r = m_search.searchNumber(m_partNumber->text());
    m_order = SearchOrder::PartNumber;
    if (r.mode == SearchMode::List) {
        setMode(SearchMode::List);
        showList(m_search.listNearest(r.listNumber, kScreenful));
        m_grid->setFocus();
        return;
    }
    setMode(SearchMode::Stock);
    if (r.kind == stock::NumberSearchResult::Kind::Found || r.kind == stock::NumberSearchResult::Kind::Linked) {
        showPage(m_search.pageAt(SearchOrder::PartNumber, r.partId, kScreenful));
        // Only an exact find readies a sale: the quantity is reset to 1 and selected, and Sell
        // becomes the default button so the next Enter sells.
        if (r.kind == stock::NumberSearchResult::Kind::Found) {
            m_quantity->setText(QStringLiteral("1"));
            m_quantity->setFocus();
            m_quantity->selectAll();
            m_sell->setDefault(true);
        }
        return;
    }
    // The record count is re-read before showing the nearest page.
    m_count->setText(m_search.recordCountText());
    showPage(m_search.nearest(SearchOrder::PartNumber, r.number, kScreenful));
}

void PartSearchWindow::sellClicked()
{
    // In List mode the highlighted list row is sold; otherwise the highlighted stock line is.
    // Either way the quantity text goes to the core search unchanged.
    if (m_mode == SearchMode::List) {
        if (const stock::ListLine *row = currentListLine())
            finishPick(m_sellMode == stock::SellMode::OneOff ? m_search.oneOffFromList(*row, m_quantity->text(), m_caller)
                                                              : m_search.sellFromList(*row, m_quantity->text(), m_caller));
        return;
    }
    const stock::StockLine *l = currentLine();
    if (!l)
        return;
    // The id is copied because the sell calls may redraw the grid and replace m_lines.
    const QString partId = l->partId();
    finishPick(m_sellMode == stock::SellMode::OneOff ? m_search.oneOff(partId, m_quantity->text(), m_caller)
                                                      : m_search.sell(partId, m_quantity->text(), m_caller));
}

// A non-empty quantityText from the search replaces what the user typed.
void PartSearchWindow::finishPick(const stock::PickOutcome &out)
{
    if (!out.quantityText.isEmpty())
        m_quantity->setText(out.quantityText);
    // Picked keeps the pick and closes with OK, and Cancelled clears it and closes with Cancel.
    // Either way done() saves the last search. Refused keeps the window open with focus on the
    // quantity.
    switch (out.kind) {
    case stock::PickOutcome::Kind::Picked:
        m_pick = out.pick;
        accept();
        break;
    case stock::PickOutcome::Kind::Cancelled:
        m_pick = {};
        reject();
        break;
    case stock::PickOutcome::Kind::Refused:
        m_quantity->setFocus();
        break;
    }
}

void PartSearchWindow::editPartClicked()
{
    // Adding a list row to stock switches back to Stock mode and shows the stock nearest to the
    // row's part number. A refused add leaves the list as it was.
    if (m_mode == SearchMode::List) {
        if (const stock::ListLine *row = currentListLine(); row && m_search.addToStock(*row)) {
            setMode(SearchMode::Stock);
            showPage(m_search.nearest(SearchOrder::PartNumber, row->partNo, kScreenful));
        }
        return;
    }
    const stock::StockLine *l = currentLine();
    if (!l)
        return;
    const QString partId = l->partId();
    // In Wild mode this is Accept: it returns to Stock mode positioned on the chosen part, without
    // opening the record.
    if (m_mode == SearchMode::Wild) {
        setMode(SearchMode::Stock);
        positionOn(partId);
        return;
    }
    // The record opens only if openForEdit succeeds. The grid is repositioned afterwards, so any
    // changes made in the record window show in the rows.
    StockRecordWindow window(m_ctx, m_services, this);
    if (window.openForEdit(partId, 10))
        window.exec();
    positionOn(partId);
}

void PartSearchWindow::positionOn(const QString &partId)
{
    // Reloads a page around the part in the current order and highlights it.
    showPage(m_search.pageAt(m_order, partId, kScreenful));
}

void PartSearchWindow::wildClicked(bool word)
{
    // The search uses the current order. An empty description leaves the window untouched, even if
    // the search returned rows.
    const auto rows = m_search.wildSearch(m_order, m_description->text(), word, kWildPage);
    if (!rows || m_description->text().isEmpty())
        return;
    // The text, word flag and completeness are kept so that extendGrid can fetch later pages of
    // the same search.
    m_wildText = m_description->text();
    m_wildWord = word;
    m_wildComplete = int(rows->size()) < kWildPage;
    setMode(SearchMode::Wild);
    showStockLines(*rows, rows->empty() ? -1 : 0);
    m_report->setVisible(!rows->empty());
    // The word flag is stored on the button for reportClicked, which reruns the search.
    m_report->setProperty("word", word);
}

void PartSearchWindow::reportClicked()
{
    // The search is rerun from the description field with the stored word flag and no start line,
    // and the rows are passed to the core search's report.
    const auto rows = m_search.wildSearch(SearchOrder::Description, m_description->text(), m_report->property("word").toBool());
    if (rows)
        m_search.reportWildList(*rows);
}

void PartSearchWindow::showAllClicked()
{
    const stock::StockLine *l = currentLine();
    if (!l)
        return;
    // The linked numbers appear in a small modal list; a part with none opens nothing.
    const QStringList numbers = m_search.showAll(l->partId());
    if (numbers.isEmpty())
        return;
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Linked numbers"));
    auto *list = new QListWidget(&dialog);
    list->addItems(numbers);
    auto *close = new QPushButton(QStringLiteral("&Close"), &dialog);
    connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(close);
    dialog.exec();
}

// The core search calls this through SearchWindows when it wants a new stock record opened.
bool PartSearchWindow::addNewStockRecord(const QString &partNo, const QString &supplier)
{
    StockRecordWindow window(m_ctx, m_services, this);
    if (!window.openNew(partNo, supplier))
        return false;
    window.exec();
    // A number of a stocked part opened that record: nothing was added.
    return window.editor().isSaved() && window.editor().isNewPart();
}

void PartSearchWindow::showDeadStock(const QString &, const std::vector<stock::DeadStockLine> &rows)
{
    // The list runs modally; the part number argument is not used.
    DeadStockWindow window(rows, this, m_services.emailDealer);
    window.exec();
}

bool PartSearchWindow::eventFilter(QObject *watched, QEvent *event)
{
    // This runs for events sent to any object in the application. m_idle is tested because build()
    // installs this filter before the timer exists.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress)
        if (m_idle && isVisible())
            m_idle->start(); // any key restarts the idle time
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // P and D jump to the fields, Left closes as Cancel, and Right acts like the Edit Part button.
    // These keys are consumed, so the grid never sees them.
    if (watched == m_grid) {
        switch (key->key()) {
        case Qt::Key_P: m_partNumber->setFocus(); return true;
        case Qt::Key_D: m_description->setFocus(); return true;
        case Qt::Key_Left: reject(); return true;
        case Qt::Key_Right: editPartClicked(); return true;
        case Qt::Key_Down:
        case Qt::Key_PageDown:
            // Rows are loaded before the grid handles the key, so the move lands on a loaded row.
            // With 25 rows, Down at row 24 extends (24 >= 24), and PageDown extends from any row
            // (row >= 0).
            if (m_grid->currentRow() >= m_grid->rowCount() - (key->key() == Qt::Key_Down ? 1 : kScreenful))
                extendGrid(true);
            break;
        case Qt::Key_Up:
        case Qt::Key_PageUp:
            // Up extends only from row 0, and PageUp from any row up to 24.
            if (m_grid->currentRow() <= (key->key() == Qt::Key_Up ? 0 : kScreenful - 1))
                extendGrid(false);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_mode == SearchMode::List) {
                if (const stock::ListLine *row = currentListLine()) {
                    // The core search handles Enter on a list row. Its sale outcome is finished
                    // unless it is a Refused with no quantity text. In that case the window may
                    // return to the part-number stock view.
                    const stock::ListEnterOutcome out = m_search.enterOnListRow(*row, m_quantity->text(), m_caller);
                    if (out.sale.kind != stock::PickOutcome::Kind::Refused || !out.sale.quantityText.isEmpty())
                        finishPick(out.sale);
                    else if (out.backToStock)
                        setOrder(SearchOrder::PartNumber);
                }
                return true;
            }
            if (m_mode == SearchMode::Wild) {
                editPartClicked();
                return true;
            }
            // In Stock mode, Enter on the grid only readies the quantity; Sell is not made the
            // default here, so the sale needs Enter in the quantity field.
            m_quantity->setText(QStringLiteral("1"));
            m_quantity->setFocus();
            m_quantity->selectAll();
            return true;
        default: break;
        }
    }
    // Enter is matched by which widget received the key, so only the three fields react. Enter
    // elsewhere falls through to the dialog.
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && watched == m_partNumber) {
        // Searches only: a stocked number readies the quantity and makes Sell the default, and
        // the next Enter (in the quantity) sells.
        m_sell->setDefault(false);
        numberEntered();
        return true;
    }
    if (enter && watched == m_description) {
        m_grid->setFocus();
        return true;
    }
    if (enter && watched == m_quantity) {
        sellClicked();
        return true;
    }
    // Up and Down in the part number field move focus to the grid without moving its current row.
    if (watched == m_partNumber && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
        m_grid->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void PartSearchWindow::rememberLastSearch()
{
    // Only a highlighted stock line is saved; closing from a list or an empty grid leaves the
    // previous saved search in place.
    if (const stock::StockLine *l = currentLine())
        stock::WriteLastSearch(m_registry, {l->record.text(QStringLiteral("Stock #")), l->record.text(QStringLiteral("Description"))});
}

// accept, reject and the idle timeout all end here. The timer is stopped and the last search saved
// before the dialog closes.
void PartSearchWindow::done(int result)
{
    m_idle->stop();
    rememberLastSearch();
    QDialog::done(result);
}

} // namespace lumora::desktop
