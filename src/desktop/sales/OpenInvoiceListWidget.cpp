// SPDX-License-Identifier: GPL-3.0-or-later
#include "sales/OpenInvoiceListWidget.h"

#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "sales/OpenInvoiceListModel.h"
#include "store/StoreError.h"

#include <QApplication>
#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace lumora::desktop {

namespace {

using S = QString;

// Builds a button that never takes keyboard focus, so key presses stay with the grid's highlight
// and this widget's event filter instead of going to the button. The hint is used as both tooltip
// and status-bar text, and the object name lets the button be found by name.
QPushButton *button(QWidget *parent, const QString &caption, const QString &hint, const QString &name)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setStatusTip(hint);
    b->setFocusPolicy(Qt::NoFocus); // keys stay with the list
    return b;
}

} // namespace

// The list, prompter and clock are held by reference, so they must outlive the widget. Amounts
// show as the plain value with two decimals until setMoneyFormat replaces the formatter. Both
// timers are created here but only started by startUp.
OpenInvoiceListWidget::OpenInvoiceListWidget(sales::OpenInvoiceList &list, platform::Prompter &prompter,
                                             const platform::Clock &clock, QWidget *parent)
    : QWidget(parent), m_list(list), m_prompter(prompter), m_clock(clock),
      m_moneyFormat([](Money m) { return m.toString(2); })
{
    setObjectName(S("Frm_OpenInvoice"));
    // build must run before the timers are wired, because their handlers use the grid, labels and
    // counters that build creates.
    build();

    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(RefreshMilliseconds);
    // Each tick re-reads the list unless a command is running. A skipped tick is not queued, so
    // the next re-read comes a full RefreshMilliseconds (4000) later.
    connect(m_refreshTimer, &QTimer::timeout, this, [this] {
        if (!m_busy)
            refresh();
    });
    m_valueTimer = new QTimer(this);
    m_valueTimer->setObjectName(S("TimerValue"));
    m_valueTimer->setInterval(CounterMilliseconds);
    // The counters are recounted every CounterMilliseconds (30000). A tick that comes while busy
    // is skipped, and the last numbers stay on screen.
    connect(m_valueTimer, &QTimer::timeout, this, [this] {
        if (!m_busy)
            updateCounters();
    });
}

OpenInvoiceListWidget::~OpenInvoiceListWidget()
{
    // setBusy(true) installs an override cursor. If the widget is destroyed before the busy state
    // ends, the cursor is restored here so the application does not keep the wait cursor.
    if (m_busy)
        QApplication::restoreOverrideCursor();
}

void OpenInvoiceListWidget::build()
{
    // Builds a heading row, a middle row (database buttons, grid, document buttons) and a bottom
    // row (close, date, counters). The event filters installed at the end only cover the children
    // that exist at that point.
    auto *root = new QVBoxLayout(this);

    // Heading: the workstation's location in navy on white, and the way back from the DELETED view.
    auto *headPanel = new QFrame(this);
    headPanel->setObjectName(S("HeadingPanel"));
    auto *headLayout = new QHBoxLayout(headPanel);
    m_heading = new QLabel(headPanel);
    m_heading->setObjectName(S("lheading"));
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->setStyleSheet(S("QLabel { color: navy; background: white; font-size: 18pt; font-weight: bold; }"));
    m_heading->setCursor(Qt::PointingHandCursor);
    // With this filter, a click on the heading re-sorts the list by invoice number (see
    // eventFilter).
    m_heading->installEventFilter(this);
    m_returnToNormal = button(headPanel, S("Return to NORMAL view"), S("Return to NORMAL view"), S("btnNormalView"));
    // The button stays hidden until syncView finds the list in the DELETED view.
    m_returnToNormal->hide();
    connect(m_returnToNormal, &QPushButton::clicked, this, &OpenInvoiceListWidget::returnToNormalView);
    headLayout->addWidget(m_heading, 1);
    headLayout->addWidget(m_returnToNormal);
    root->addWidget(headPanel);

    auto *middle = new QHBoxLayout;
    root->addLayout(middle, 1);

    // Left: the other databases.
    auto *left = new QWidget(this);
    left->setObjectName(S("LeftPanel"));
    auto *leftLayout = new QVBoxLayout(left);
    struct Db {
        const char *caption;
        const char *name;
        std::function<void()> run;
    };
    // Each entry pairs a caption and object name with an action. PARTS and JOBS run a busy command
    // here; the other entries only emit a request for the main window to handle. The caption is
    // also used as the hint.
    const Db dbs[] = {
        {"Open the PARTS database", "sbParts", [this] { sellPart(); }},
        {"Open the ORDER Manager", "sbOrders", [this] { Q_EMIT ordersRequested(); }},
        {"Open the HISTORY database", "sbHistory", [this] { Q_EMIT historyRequested(); }},
        {"Open the CUSTOMER database", "sbCustomers", [this] { Q_EMIT customersRequested(); }},
        {"Open the SUPPLIERS database", "sbSuppliers", [this] { Q_EMIT suppliersRequested(); }},
        {"Open the JOBS database", "sbJobs", [this] { jobs(); }},
    };
    for (const Db &d : dbs) {
        auto *b = button(left, S(d.caption), S(d.caption), S(d.name));
        b->setMinimumHeight(64);
        // connect copies the std::function, so each action outlives this local array.
        connect(b, &QPushButton::clicked, this, d.run);
        leftLayout->addWidget(b);
    }
    leftLayout->addStretch();
    middle->addWidget(left);

    // Centre: the grid.
    m_model = new OpenInvoiceListModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(S("DBGrid_OpenInv"));
    m_grid->setModel(m_model);
    // The grid is read-only and selects single whole rows. Documents are opened through commands,
    // never edited in the cells.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    // The columns fit the grid: the name takes what the reference leaves, so the reference is
    // never clipped behind a scroll bar.
    m_grid->setColumnWidth(OpenInvoiceListModel::CustomerName, 555);
    m_grid->setColumnWidth(OpenInvoiceListModel::Reference, 245);
    m_grid->horizontalHeader()->setMinimumSectionSize(80);
    // The customer name column stretches to fill the remaining width and Reference fits its
    // contents. No column is narrower than 80 pixels, and there is never a horizontal scroll bar.
    m_grid->horizontalHeader()->setSectionResizeMode(OpenInvoiceListModel::CustomerName, QHeaderView::Stretch);
    m_grid->horizontalHeader()->setSectionResizeMode(OpenInvoiceListModel::Reference, QHeaderView::ResizeToContents);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->horizontalHeader()->setStyleSheet(
        S("QHeaderView::section { background-color: %1; }").arg(OpenInvoiceListModel::titleColour().name()));
    // A header click re-sorts the list: the Reference column sorts by reference, and every other
    // column sorts by customer. The highlight is first copied into the list so the same document
    // stays current after the sort. Clicks are ignored while a command runs.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (m_busy)
            return;
        takeHighlightFromGrid();
        m_list.setOrder(section == OpenInvoiceListModel::Reference ? sales::ListOrder::Reference
                                                                   : sales::ListOrder::Customer);
        showRows();
    });
    // A double click does what Open, Return, Enter and the Right arrow do.
    connect(m_grid, &QTableView::doubleClicked, this, [this] { openHighlighted(); });
    middle->addWidget(m_grid, 1);

    // Right: the document buttons at their places.
    auto *right = new QWidget(this);
    right->setObjectName(S("RightPanel"));
    // The document buttons are placed by absolute geometry rather than a layout. The 580-pixel
    // minimum height keeps the lowest button inside the panel: it starts at 507 and is 60 high, so
    // it ends at 567.
    right->setMinimumSize(140, 580);
    struct Btn {
        QPushButton **slot;
        const char *caption;
        const char *hint;
        const char *name;
        int top;
        std::function<void()> run;
    };
    // slot receives the created button, so syncView can later enable or disable m_delete and
    // m_last through their members.
    const Btn btns[] = {
        {&m_add, "New Invoice", "Start a new invoice (f10)", "btnAdd", 69, [this] { newInvoice(); }},
        {&m_quote, "New Estimate", "Build a personalised estimate (f11)", "bbQuote", 157, [this] { newEstimate(); }},
        {&m_open, "Open", "Open the highlighted invoice", "btnOpen", 244, [this] { openHighlighted(); }},
        {&m_last, "Last", "Open the last invoice worked upon", "btnLastInvoice", 322, [this] { openLast(); }},
        {&m_delete, "Delete", "Delete the highlighted invoice", "btnDelete", 420,
         [this] {
             // The highlight is taken from the grid, and deleteRequested is emitted only when
             // highlightedInvoice returns a nonzero number. The main window does the deleting.
             // activate re-reads the list whether or not anything was emitted.
             takeHighlightFromGrid();
             if (const int n = m_list.highlightedInvoice())
                 Q_EMIT deleteRequested(n);
             activate();
         }},
        {&m_contact, "Contact", "Contact the customer", "btnContact", 507, [this] { contactCustomer(); }},
    };
    for (const Btn &b : btns) {
        *b.slot = button(right, S(b.caption), S(b.hint), S(b.name));
        (*b.slot)->setGeometry(10, b.top, 120, 60);
        connect(*b.slot, &QPushButton::clicked, this, b.run);
    }
    middle->addWidget(right);

    // Bottom: close, today's date and the counters.
    auto *bottom = new QHBoxLayout;
    auto *close = button(this, S("Close Program"), S("Close Program"), S("btnClose"));
    // Close only emits closeRequested; whoever connects to it decides what closing means.
    connect(close, &QPushButton::clicked, this, &OpenInvoiceListWidget::closeRequested);
    bottom->addWidget(close);
    m_date = new QLabel(this);
    m_date->setObjectName(S("lDate"));
    bottom->addWidget(m_date, 1);
    bottom->addWidget(new QLabel(S("Open Invoices"), this));
    // The counters are read-only and never take focus, so typing always reaches the list's key
    // handling.
    m_edNum = new QLineEdit(this);
    m_edNum->setObjectName(S("EdNum"));
    m_edNum->setReadOnly(true);
    m_edNum->setFocusPolicy(Qt::NoFocus);
    m_edNum->setMaximumWidth(60);
    m_edNum->setAlignment(Qt::AlignRight);
    bottom->addWidget(m_edNum);
    bottom->addWidget(new QLabel(S("Approx value at RETAIL"), this));
    m_edValue = new QLineEdit(this);
    m_edValue->setObjectName(S("edvalue"));
    m_edValue->setReadOnly(true);
    m_edValue->setFocusPolicy(Qt::NoFocus);
    m_edValue->setMaximumWidth(120);
    m_edValue->setAlignment(Qt::AlignRight);
    bottom->addWidget(m_edValue);
    root->addLayout(bottom);

    // The list sees keys before its controls.
    installEventFilter(this);
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);

    // Moving the grid's current row updates the list's current row at once. An invalid index is
    // ignored, so the list keeps its previous current row.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &i) {
        if (i.isValid())
            m_list.setCurrent(i.row());
    });
}

// The new formatter is only used at the next counter update; the value already shown is not
// reformatted.
void OpenInvoiceListWidget::setMoneyFormat(std::function<QString(Money)> format)
{
    m_moneyFormat = std::move(format);
}

void OpenInvoiceListWidget::startUp()
{
    // A store failure at start-up is shown but does not stop start-up: the list is still activated
    // and both timers still start.
    try {
        m_list.startUp();
    } catch (const store::StoreError &e) {
        m_prompter.error(e.message());
    }
    activate();
    m_refreshTimer->start();
    m_valueTimer->start();
}

void OpenInvoiceListWidget::activate()
{
    // The highlight is copied into the list first so the re-read keeps the same document current.
    // A StoreError at any step is shown, and the steps after it are skipped.
    try {
        takeHighlightFromGrid();
        m_list.activate();
        showRows();
        // The date is written with full weekday and month names, the day, and a four-digit year,
        // in the current locale.
        m_date->setText(QLocale().toString(m_clock.today(), S("dddd, MMMM d, yyyy")));
        updateCounters();
    } catch (const store::StoreError &e) {
        m_prompter.error(e.message());
    }
}

void OpenInvoiceListWidget::refresh()
{
    // Unlike activate, refresh leaves the date and both counters alone and shows no message.
    try {
        takeHighlightFromGrid();
        m_list.refresh();
        showRows();
    } catch (const store::StoreError &e) {
        // A re-read that fails is tried again on the next tick; a message every 4 seconds would
        // lock the user out of the program.
        qWarning("Open invoice list not refreshed: %s", qPrintable(e.message()));
    }
}

void OpenInvoiceListWidget::updateCounters()
{
    // The count is set before the value is computed, so it still updates when the value cannot be
    // counted. After such a failure the previous value stays on screen.
    m_edNum->setText(QString::number(m_list.listedCount()));
    try {
        m_edValue->setText(m_moneyFormat(m_list.approxRetailValue()));
    } catch (const store::StoreError &e) {
        qWarning("Open invoice value not counted: %s", qPrintable(e.message()));
    }
}

void OpenInvoiceListWidget::showRows()
{
    // The order matters: the model must hold the new rows before selectCurrent builds its index
    // from it. The count is updated every time rows are shown, without waiting for the 30-second
    // tick.
    m_model->setRows(m_list.rows());
    selectCurrent();
    m_edNum->setText(QString::number(m_list.listedCount()));
    syncView();
}

void OpenInvoiceListWidget::selectCurrent()
{
    // A negative current row means there is nothing to highlight, so the grid's selection is left
    // alone.
    const int row = m_list.current();
    if (row < 0)
        return;
    const QModelIndex i = m_model->index(row, 0);
    // ClearAndSelect with Rows highlights the whole row. Setting the current index also fires
    // currentRowChanged, which writes the same row back to the list.
    m_grid->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_grid->scrollTo(i);
}

void OpenInvoiceListWidget::takeHighlightFromGrid()
{
    const QModelIndex i = m_grid->currentIndex();
    // The grid's current row is passed on only if it is within the list's rows. A row beyond the
    // list's size is not written into the list.
    if (i.isValid() && i.row() < int(m_list.rows().size()))
        m_list.setCurrent(i.row());
}

void OpenInvoiceListWidget::syncView()
{
    const bool deleted = m_list.deletedView();
    // The old visibility is read before it changes, so the signal fires only on a transition.
    // Entering the DELETED view emits true once; later calls in the same view emit nothing.
    const bool wasVisible = !m_returnToNormal->isHidden();
    m_returnToNormal->setVisible(deleted);
    m_delete->setEnabled(!deleted);
    m_last->setEnabled(!deleted);
    // While busy, the heading keeps the processing text set by setBusy.
    if (!m_busy)
        m_heading->setText(deleted ? S("DELETED") : m_list.locationName());
    if (wasVisible != deleted)
        Q_EMIT deletedViewChanged(deleted);
}

void OpenInvoiceListWidget::setBusy(bool busy)
{
    // A repeated call with the same state does nothing, so the override cursor is set and restored
    // in matching pairs.
    if (busy == m_busy)
        return;
    m_busy = busy;
    // Only direct children are disabled; the buttons inside the panels are disabled through their
    // parent panels.
    for (QWidget *w : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        w->setEnabled(!busy);
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_heading->setText(sales::ProcessingHeading());
    } else {
        QApplication::restoreOverrideCursor();
        // Leaving the busy state always returns the list to invoice-number order. syncView then
        // restores the heading and the button states, and the grid takes focus again so keys work.
        m_list.setOrder(sales::ListOrder::InvoiceNo);
        syncView();
        m_grid->setFocus();
    }
    Q_EMIT busyChanged(busy);
}

void OpenInvoiceListWidget::runBusy(const std::function<void()> &command)
{
    // A command that starts while another runs is ignored.
    if (m_busy)
        return;
    takeHighlightFromGrid();
    // Leave's destructor ends the busy state however command exits. Ending it inside the inner
    // block means activate runs with the widgets already enabled.
    struct Leave {
        OpenInvoiceListWidget *w;
        ~Leave() { w->setBusy(false); }
    };
    setBusy(true);
    {
        Leave leave{this};
        try {
            command();
        } catch (const store::StoreError &e) {
            // The error is shown, and the list is still re-read afterwards by activate.
            m_prompter.error(e.message());
        }
    }
    activate();
}

void OpenInvoiceListWidget::newInvoice()
{
    // newInvoice passes false and newEstimate passes true to the same newDocument call.
    runBusy([this] { m_list.newDocument(false); });
}

void OpenInvoiceListWidget::newEstimate()
{
    runBusy([this] { m_list.newDocument(true); });
}

void OpenInvoiceListWidget::openHighlighted()
{
    runBusy([this] { m_list.open(); });
}

void OpenInvoiceListWidget::openLast()
{
    // In the DELETED view Last does nothing. This also covers callers other than the Last button,
    // which syncView disables in that view.
    if (m_list.deletedView())
        return;
    runBusy([this] { m_list.last(); });
}

void OpenInvoiceListWidget::sellPart()
{
    runBusy([this] { m_list.sellPart(); });
}

void OpenInvoiceListWidget::jobs()
{
    runBusy([this] { m_list.jobs(); });
}

void OpenInvoiceListWidget::contactCustomer()
{
    // Contact does not enter the busy state. contactRequested is emitted only if the list returns
    // a customer, and the list is re-read either way.
    takeHighlightFromGrid();
    if (const auto id = m_list.contactCustomer())
        Q_EMIT contactRequested(*id);
    activate();
}

void OpenInvoiceListWidget::showDeletedInvoices()
{
    // The view change re-shows the rows and recounts both counters at once instead of waiting for
    // the timers. syncView, called by showRows, shows the Return button and emits
    // deletedViewChanged.
    takeHighlightFromGrid();
    m_list.showDeleted();
    showRows();
    updateCounters();
}

void OpenInvoiceListWidget::returnToNormalView()
{
    m_list.returnToNormal();
    showRows();
    updateCounters();
}

bool OpenInvoiceListWidget::toggleStickyListing()
{
    return m_list.toggleSticky();
}

bool OpenInvoiceListWidget::setManagementUtilities(bool show, const std::function<bool()> &askSystemPassword)
{
    // The password callback is passed on to the list unchanged. The rows are re-shown whatever the
    // outcome.
    const bool shown = m_list.setManagementUtilities(show, askSystemPassword);
    showRows();
    return shown;
}

void OpenInvoiceListWidget::applyLocation(const QString &code)
{
    m_list.applyLocation(code);
    showRows();
    updateCounters();
}

void OpenInvoiceListWidget::setShowEstimates(bool show)
{
    m_list.setShowEstimates(show);
    showRows();
    updateCounters();
}

// Returns true when the key was used. F1 to F11 run the same actions as their buttons or signals.
// Return, Enter and Right open the highlighted document, and Space is consumed without doing
// anything. Any other key returns false and goes on to its target; for example, Up and Down still
// move the grid's row.
bool OpenInvoiceListWidget::handleKey(int key, const QString &text)
{
    switch (key) {
    case Qt::Key_F1: Q_EMIT helpRequested(); return true;
    case Qt::Key_F2: Q_EMIT customersRequested(); return true;
    case Qt::Key_F3: sellPart(); return true;
    case Qt::Key_F4: Q_EMIT ordersRequested(); return true;
    case Qt::Key_F5: Q_EMIT historyRequested(); return true;
    case Qt::Key_F6: Q_EMIT suppliersRequested(); return true;
    case Qt::Key_F7: jobs(); return true;
    case Qt::Key_F8: contactCustomer(); return true;
    case Qt::Key_F9:
        takeHighlightFromGrid();
        // F9 copies the highlight into the list, then emits notesRequested only if the list
        // returns a customer.
        if (const auto id = m_list.notesCustomer())
            Q_EMIT notesRequested(*id);
        return true;
    case Qt::Key_F10: newInvoice(); return true;
    case Qt::Key_F11: newEstimate(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Right:
        openHighlighted();
        return true;
    case Qt::Key_Space:
        return true;
    default:
        break;
    }
    // A single typed letter goes to the list, and rows and counters are re-shown only when
    // letterKey reports a change. The key is consumed either way. hotKey passes empty text, so
    // letters never arrive through it.
    if (text.size() == 1 && text.at(0).isLetter()) {
        takeHighlightFromGrid();
        if (m_list.letterKey(text.at(0))) {
            showRows();
            updateCounters();
        }
        return true;
    }
    return false;
}

bool OpenInvoiceListWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Key presses are ignored while busy, so no command can start during another. Ctrl and Alt
    // combinations pass through untouched.
    if (event->type() == QEvent::KeyPress && !m_busy) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return QWidget::eventFilter(watched, event); // menu accelerators
        if (handleKey(k->key(), k->text()))
            return true;
    }
    // A click on the heading re-sorts by invoice number and keeps the highlighted document
    // current.
    if (watched == m_heading && event->type() == QEvent::MouseButtonPress && !m_busy) {
        takeHighlightFromGrid();
        m_list.setOrder(sales::ListOrder::InvoiceNo);
        showRows();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void OpenInvoiceListWidget::changeEvent(QEvent *event)
{
    // The list is re-read each time the window becomes active, but only once startUp has started
    // the refresh timer.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_busy && m_refreshTimer->isActive())
        activate();
    QWidget::changeEvent(event);
}

} // namespace lumora::desktop
