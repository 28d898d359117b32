// SPDX-License-Identifier: GPL-3.0-or-later
#include "purchasing/OrderManagerWindow.h"

#include "print/PrintingWindow.h"
#include "print/ReportPreviewDialog.h"
#include "app/SystemSettings.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "print/PrintIni.h"
#include "print/PrintSettings.h"
#include "purchasing/PurchasingReports.h"
#include "store/StoreError.h"
#include "store/Store.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace lumora::desktop {

using purchasing::OrderLine;

namespace {
// Builds a table whose column count comes from the titles. It starts with no rows, because the
// reload methods set the row count themselves. Users can only pick one whole row at a time.
QTableWidget *makeGrid(const QStringList &titles, QWidget *parent)
{
    auto *g = new QTableWidget(0, int(titles.size()), parent);
    g->setHorizontalHeaderLabels(titles);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are display-only; every change goes through a manager action and then a reload, never
    // through in-place editing.
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// Creates a fresh item for each cell; the table takes ownership once setItem is called, so items
// are never reused across rows.
QTableWidgetItem *cell(const QString &text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *i = new QTableWidgetItem(text);
    i->setTextAlignment(align);
    return i;
}

// An absent price shows as an empty cell rather than zero; a present one always shows two
// decimals.
QString moneyText(const std::optional<Money> &m)
{
    return m ? m->toString(2) : QString();
}
} // namespace

// The widgets must exist before the timer and the first reload, since reloadSuppliers reads the
// grids. The idle timer is only started in showEvent.
OrderManagerWindow::OrderManagerWindow(purchasing::PurchasingContext &context, OrderWindowServices services,
                                       QWidget *parent)
    : QDialog(parent), m_ctx(context), m_manager(context), m_services(std::move(services))
{
    setWindowTitle(QStringLiteral("Order Manager"));
    build();
    m_idle = new QTimer(this);
    m_idle->setSingleShot(true);
    m_idle->setInterval(IdleMs);
    // When the single-shot timer fires without having been restarted, the window closes as if
    // cancelled, so it still passes through done().
    connect(m_idle, &QTimer::timeout, this, &QDialog::reject);
    // With no supplier to keep yet, the first supplier row is selected, which in turn fills the
    // lines grid.
    reloadSuppliers();
}

void OrderManagerWindow::build()
{
    auto *menu = new QMenuBar(this);
    QMenu *file = menu->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Rebuild orders"), this, &OrderManagerWindow::rebuild);
    // The transmit entry is only offered when a transmit service was supplied.
    if (m_services.transmit)
        file->addAction(QStringLiteral("Transmit to VARNWELL"), this, [this] {
            // The dialog is accepted first, so done() stops the timer and offers the goods
            // received note before transmission runs.
            accept();
            m_services.transmit();
        });
    file->addAction(QStringLiteral("Close"), this, &QDialog::reject);
    QMenu *part = menu->addMenu(QStringLiteral("Highlighted Part"));
    part->addAction(QStringLiteral("Edit Record"), this, [this] { editRecord(6); });
    part->addAction(QStringLiteral("Open Notes"), this, [this] {
        // With no highlighted line nothing happens; with a line but no service, the user gets the
        // not-available message.
        if (const OrderLine *l = current())
            m_services.openNotes ? m_services.openNotes(l->partId) : notAvailable();
    });
    part->addAction(QStringLiteral("Sales History"), this, [this] {
        if (const OrderLine *l = current())
            m_services.salesHistory ? m_services.salesHistory(l->partId) : notAvailable();
    });
    part->addAction(QStringLiteral("Previous numbers"), this, [this] {
        if (const OrderLine *l = current())
            m_services.previousNumbers ? m_services.previousNumbers(l->partId) : notAvailable();
    });
    QMenu *supplier = menu->addMenu(QStringLiteral("Highlighted Supplier"));
    supplier->addAction(QStringLiteral("Notes"), this, [this] {
        const QString s = currentSupplier();
        // An empty code or the "NONE" supplier has no notes to open.
        if (s.isEmpty() || s == QLatin1String("NONE"))
            return;
        m_services.supplierNotes ? m_services.supplierNotes(s) : notAvailable();
    });
    QMenu *reports = menu->addMenu(QStringLiteral("Reports"));
    using purchasing::OrderFileKind;
    reports->addAction(purchasing::reportname::LastOrder, this,
                       [this] { showReport(purchasing::OrderFileReport(m_ctx, OrderFileKind::Last)); });
    reports->addAction(purchasing::reportname::TodaysOrders, this,
                       [this] { showReport(purchasing::OrderFileReport(m_ctx, OrderFileKind::Today)); });
    reports->addAction(purchasing::reportname::PreviousOrders, this,
                       [this] { showReport(purchasing::OrderFileReport(m_ctx, OrderFileKind::Previous)); });
    // Only built when a supplier row is selected, since the report is per supplier.
    reports->addAction(purchasing::reportname::PartsOnOrder, this, [this] {
        if (!currentSupplier().isEmpty())
            showReport(purchasing::PartsOnOrderReport(m_ctx, currentSupplier()));
    });
    reports->addAction(QStringLiteral("Items that need to be ordered"), this, [this] { m_manager.writeNeedToOrder(); });

    m_suppliers = makeGrid({QStringLiteral("Supplier"), QStringLiteral("Value")}, this);
    m_lines = makeGrid({QStringLiteral("Part Number"), QStringLiteral("Qty"), QStringLiteral("Ordered"), QStringLiteral("Cost")},
                       this);
    m_sources = makeGrid({QStringLiteral("Available from"), QStringLiteral("Known as"), QStringLiteral("Price")}, this);
    // Key presses on the three grids are routed through eventFilter below.
    m_suppliers->installEventFilter(this);
    m_lines->installEventFilter(this);
    m_sources->installEventFilter(this);
    // Picking a supplier refills the lines, and moving between lines refreshes the side panel.
    // Both connections are silenced while the reload methods refill the grids.
    connect(m_suppliers, &QTableWidget::currentCellChanged, this, [this] { reloadLines(); });
    connect(m_lines, &QTableWidget::currentCellChanged, this, [this] { showDetails(); });
    connect(m_lines, &QTableWidget::cellDoubleClicked, this, [this] { receive(); });
    // Only the part number (0) and date ordered (2) headers change the sort; clicks on other
    // headers are ignored without a reload.
    connect(m_lines->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section == 0)
            m_order = purchasing::LineOrder::PartNumber;
        else if (section == 2)
            m_order = purchasing::LineOrder::DateOrdered;
        else
            return;
        // current() is read before the reload replaces the rows, so the same order line stays
        // highlighted under the new sort; 0 means no preference.
        reloadLines(current() ? current()->orderNo : 0);
    });
    connect(m_sources, &QTableWidget::cellDoubleClicked, this, [this](int row) { switchToSource(row); });

    m_description = new QLabel(this);
    m_stock = new QLabel(this);
    m_due = new QLabel(this);
    m_due->setAutoFillBackground(true);
    m_orderNumber = new QLabel(this);
    m_orderNumber->setToolTip(purchasing::ordertext::BulkReceiveHint);
    // The filter lets a double-click on this label start a bulk receipt.
    m_orderNumber->installEventFilter(this);
    m_notes = new QPushButton(QStringLiteral("Notes"), this);
    m_oneOff = new QPushButton(QStringLiteral("One off"), this);
    m_alternatives = new QPushButton(purchasing::ordertext::AlternativesExist, this);
    connect(m_notes, &QPushButton::clicked, this, [this] {
        if (const OrderLine *l = current())
            m_services.openNotes ? m_services.openNotes(l->partId) : notAvailable();
    });
    connect(m_oneOff, &QPushButton::clicked, this, [this] {
        if (const OrderLine *l = current()) {
            const int no = l->orderNo;
            // The order number is copied before the reload replaces the row that l points into.
            m_manager.oneOffInfo(no);
            reloadSuppliers(currentSupplier());
        }
    });
    connect(m_alternatives, &QPushButton::clicked, this, [this] { editRecord(8); });

    auto *toggle = new QPushButton(QStringLiteral("Toggle ordered/not ordered"), this);
    auto *up = new QPushButton(QStringLiteral("+"), this);
    auto *down = new QPushButton(QStringLiteral("-"), this);
    auto *del = new QPushButton(QStringLiteral("Delete item"), this);
    auto *print = new QPushButton(QStringLiteral("Print all unordered parts"), this);
    auto *csv = new QPushButton(QStringLiteral("Send all unordered parts to a CSV file"), this);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    // No button becomes the dialog's default. This lets Return and Enter reach the grid key
    // handling instead of pressing a button.
    for (QPushButton *b : {toggle, up, down, del, print, csv, close, m_notes, m_oneOff, m_alternatives})
        b->setAutoDefault(false);
    connect(toggle, &QPushButton::clicked, this, &OrderManagerWindow::toggleOrdered);
    connect(up, &QPushButton::clicked, this, [this] { changeQuantity(1); });
    connect(down, &QPushButton::clicked, this, [this] { changeQuantity(-1); });
    connect(del, &QPushButton::clicked, this, &OrderManagerWindow::deleteItem);
    connect(print, &QPushButton::clicked, this, &OrderManagerWindow::printSheet);
    connect(csv, &QPushButton::clicked, this, &OrderManagerWindow::writeCsv);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *side = new QVBoxLayout;
    side->addWidget(m_description);
    side->addWidget(m_stock);
    side->addWidget(m_sources);
    side->addWidget(m_due);
    side->addWidget(m_orderNumber);
    side->addWidget(m_notes);
    side->addWidget(m_oneOff);
    side->addWidget(m_alternatives);
    side->addStretch();
    auto *grids = new QHBoxLayout;
    grids->addWidget(m_suppliers, 2);
    grids->addWidget(m_lines, 3);
    grids->addLayout(side, 2);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {toggle, up, down, del, print, csv})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addLayout(grids);
    layout->addLayout(buttons);
    resize(1100, 600);
}

// The idle countdown starts only once the window is visible.
void OrderManagerWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_idle->start();
}

// Every way of closing (Close, accept, idle timeout) ends here. The timer is stopped and the goods
// received note is offered before the dialog actually closes.
void OrderManagerWindow::done(int result)
{
    m_idle->stop();
    m_manager.offerGoodsReceivedNote();
    QDialog::done(result);
}

void OrderManagerWindow::notAvailable()
{
    NotYetAvailable(m_ctx.prompter);
}

// Returns the supplier code of the selected row, or an empty string when nothing is selected.
QString OrderManagerWindow::currentSupplier() const
{
    const int row = m_suppliers->currentRow();
    return row >= 0 && row < int(m_supplierRows.size()) ? m_supplierRows[size_t(row)].code : QString();
}

// The pointer points into m_lineRows and dangles once reloadLines replaces that vector. Callers
// therefore copy orderNo or partId before any reload.
const OrderLine *OrderManagerWindow::current() const
{
    const int row = m_lines->currentRow();
    return row >= 0 && row < int(m_lineRows.size()) ? &m_lineRows[size_t(row)] : nullptr;
}

// If no line of that supplier has the part number, the highlight stays wherever reloadSuppliers
// left it.
void OrderManagerWindow::position(const QString &supplier, const QString &partNo)
{
    reloadSuppliers(supplier);
    for (int i = 0; i < int(m_lineRows.size()); ++i)
        if (m_lineRows[size_t(i)].partNo == partNo) {
            m_lines->setCurrentCell(i, 0);
            break;
        }
}

// The supplier named by select is kept if present. Otherwise the current one is kept, else row 0.
// An empty list leaves no selection.
void OrderManagerWindow::reloadSuppliers(const QString &select)
{
    const QString keep = select.isEmpty() ? currentSupplier() : select;
    // Blocks currentCellChanged while rows are rebuilt, so reloadLines runs once at the end rather
    // than once per setCurrentCell.
    const QSignalBlocker block(m_suppliers);
    m_supplierRows = m_manager.suppliers();
    m_suppliers->setRowCount(int(m_supplierRows.size()));
    int at = m_supplierRows.empty() ? -1 : 0;
    for (int i = 0; i < int(m_supplierRows.size()); ++i) {
        const auto &s = m_supplierRows[size_t(i)];
        m_suppliers->setItem(i, 0, cell(s.name));
        m_suppliers->setItem(i, 1, cell(s.total.toString(2), Qt::AlignRight | Qt::AlignVCenter));
        if (s.code == keep)
            at = i;
    }
    if (at >= 0)
        m_suppliers->setCurrentCell(at, 0);
    // m_lineRows still holds the old lines here, so this passes the previously highlighted line's
    // order number for reselection.
    reloadLines(current() ? current()->orderNo : 0);
}

void OrderManagerWindow::reloadLines(int selectOrderNo)
{
    // No selection (-1) counts as row 0.
    const int previousRow = std::max(0, m_lines->currentRow());
    const QSignalBlocker block(m_lines);
    const QString supplier = currentSupplier();
    // With no supplier selected, the lines grid is emptied.
    m_lineRows = supplier.isEmpty() ? std::vector<OrderLine>() : m_manager.lines(supplier, m_order);
    m_lines->setRowCount(int(m_lineRows.size()));
    // Fallback when the wanted order number is absent: the same row position, clamped to the new
    // list. For example, previous row 5 with 3 lines gives row 2. An empty list gives -1, and
    // nothing is selected.
    int at = std::min(previousRow, int(m_lineRows.size()) - 1);
    for (int i = 0; i < int(m_lineRows.size()); ++i) {
        const OrderLine &l = m_lineRows[size_t(i)];
        // The date column stays blank for lines not yet placed.
        const QStringList texts{l.partNo, QString::number(l.qty),
                                l.placed() ? l.dateOrdered.toString(m_ctx.dateFormat) : QString(), moneyText(l.partPrice)};
        for (int c = 0; c < 4; ++c) {
            QTableWidgetItem *item = cell(texts.at(c), c == 1 || c == 3 ? Qt::AlignRight | Qt::AlignVCenter
                                                                          : Qt::AlignLeft | Qt::AlignVCenter);
            // Placed lines are drawn red in every column.
            if (l.placed())
                item->setForeground(Qt::red);
            m_lines->setItem(i, c, item);
        }
        if (selectOrderNo != 0 && l.orderNo == selectOrderNo)
            at = i;
    }
    if (at >= 0)
        m_lines->setCurrentCell(at, 0);
    // Called directly because the blocked signal cannot trigger it.
    showDetails();
}

// Caches the details in m_details; switchToSource and the bulk-receipt shortcuts read the sources
// and order number from there. With no line, a default LineDetails clears the panel.
void OrderManagerWindow::showDetails()
{
    const OrderLine *l = current();
    m_details = l ? m_manager.details(*l) : purchasing::LineDetails();
    m_description->setText(m_details.description);
    m_stock->setText(l ? QStringLiteral("Stock ") + QString::number(m_details.inHand) : QString());
    m_sources->setRowCount(int(m_details.sources.size()));
    for (int i = 0; i < int(m_details.sources.size()); ++i) {
        const auto &s = m_details.sources[size_t(i)];
        // Falls back to the supplier code when the supplier has no name.
        m_sources->setItem(i, 0, cell(s.supplierName.isEmpty() ? s.supplier : s.supplierName));
        m_sources->setItem(i, 1, cell(s.partNo));
        m_sources->setItem(i, 2, cell(moneyText(s.price), Qt::AlignRight | Qt::AlignVCenter));
    }
    m_due->setText(m_details.due.isValid() ? QStringLiteral("Due ") + m_details.due.toString(m_ctx.dateFormat) : QString());
    QPalette p = m_due->palette();
    // The red only shows because autoFillBackground was set on this label in build(). When not
    // overdue, the dialog's own window colour is restored.
    p.setColor(QPalette::Window, m_details.overdue ? Qt::red : palette().color(QPalette::Window));
    m_due->setPalette(p);
    m_orderNumber->setText(m_details.orderNum ? QStringLiteral("Order number ") + QString::number(m_details.orderNum)
                                              : QString());
    m_notes->setVisible(m_details.hasNotes);
    // Shown when either the line's isOneOff() check or its oneOff flag is true.
    m_oneOff->setVisible(l && (l->isOneOff() || l->oneOff));
    m_alternatives->setVisible(m_details.alternativesExist);
}

// Stops at the last row instead of wrapping. Signals are not blocked here, so the side panel
// follows.
void OrderManagerWindow::moveToNextLine()
{
    const int row = m_lines->currentRow();
    if (row + 1 < m_lines->rowCount())
        m_lines->setCurrentCell(row + 1, 0);
}

void OrderManagerWindow::toggleOrdered()
{
    const OrderLine *l = current();
    if (!l)
        return;
    const int no = l->orderNo;
    m_manager.toggleOrdered(no);
    // The supplier totals change with the toggle. The explicit reloadLines(no) reselects the
    // toggled line, so the step to the next line starts from it and repeated presses walk down the
    // list.
    reloadSuppliers(currentSupplier());
    reloadLines(no);
    moveToNextLine();
}

void OrderManagerWindow::changeQuantity(int delta)
{
    if (const OrderLine *l = current()) {
        const int no = l->orderNo;
        m_manager.changeQuantity(no, delta);
        reloadSuppliers(currentSupplier());
        reloadLines(no);
    }
}

// After reloading, the deleted order number is no longer found. The highlight therefore stays at
// the same row position, clamped, and lands on the line that took its place.
void OrderManagerWindow::deleteItem()
{
    if (const OrderLine *l = current()) {
        m_manager.deleteLine(l->orderNo);
        reloadSuppliers(currentSupplier());
    }
}

// The row index comes from the sources grid; out-of-range rows, including -1 from an empty grid,
// are ignored.
void OrderManagerWindow::switchToSource(int row)
{
    const OrderLine *l = current();
    if (!l || row < 0 || row >= int(m_details.sources.size()))
        return;
    // The follow-up order number is taken before the switch, because the switched line may leave
    // this supplier's list. For example, switching the last of four rows follows row 2. A lone
    // line gives 0, and reloadLines falls back to the clamped row.
    const int lineRow = m_lines->currentRow();
    // The grid returns to the line after the switched one, or the one before the last.
    const int follow = lineRow + 1 < int(m_lineRows.size()) ? m_lineRows[size_t(lineRow + 1)].orderNo
                       : lineRow > 0                          ? m_lineRows[size_t(lineRow - 1)].orderNo
                                                              : 0;
    const auto &s = m_details.sources[size_t(row)];
    m_manager.switchSupplier(l->orderNo, s.supplier, s.partNo);
    reloadSuppliers(currentSupplier());
    reloadLines(follow);
}

void OrderManagerWindow::editRecord(int focusCode)
{
    const OrderLine *l = current();
    if (!l)
        return;
    const QString partId = l->partId;
    // When preparation is not done, neither the editor nor finishEditRecord runs.
    if (!m_manager.prepareEditRecord(l->orderNo).isDone())
        return;
    if (m_services.editStockRecord)
        m_services.editStockRecord(partId, focusCode);
    else
        notAvailable();
    // Saved or cancelled, the part's order line is what the order calculation says.
    m_manager.finishEditRecord(partId);
    reloadSuppliers(currentSupplier());
}

// If preparation is not done, the highlight simply moves on to the next line.
void OrderManagerWindow::receive()
{
    const OrderLine *l = current();
    if (!l)
        return;
    if (!m_manager.prepareReceive(l->orderNo).isDone()) {
        moveToNextLine();
        return;
    }
    // The idle timer is paused while the receipt service runs, so the manager cannot time out
    // underneath it; the countdown restarts afterwards.
    m_idle->stop();
    if (m_services.receive)
        m_services.receive(*l);
    else
        notAvailable();
    m_idle->start();
    reloadSuppliers(currentSupplier());
}

void OrderManagerWindow::printSheet()
{
    const QString supplier = currentSupplier();
    if (supplier.isEmpty())
        return;
    // The "ORDER" print settings must load before any printer dialog appears; a failure is
    // reported and nothing prints.
    const auto loaded = print::LoadPrintSettings(print::ReadPrintIni(m_ctx.store), QStringLiteral("ORDER"));
    if (!loaded.ok()) {
        m_ctx.prompter.error(loaded.error);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Order"));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The sheet is only started after the user confirms the printer; an empty result aborts
    // quietly.
    const auto sheet = m_manager.startSheet(supplier);
    if (!sheet)
        return;
    PrintingWindow printing(this);
    bool laidOut = false;
    // laidOut stays false if the callback never runs. The sheet is finished as successful only
    // when printing ran and the layout succeeded.
    const bool printed = printing.run(printer, [&](print::Surface &surface) {
        laidOut = purchasing::LayOutOrderSheet(*sheet, surface, loaded.settings, m_ctx.currencySymbol, m_ctx.dateFormat);
    });
    m_manager.finishSheet(*sheet, printed && laidOut);
    reloadSuppliers(supplier);
}

void OrderManagerWindow::writeCsv()
{
    const QString supplier = currentSupplier();
    if (supplier.isEmpty())
        return;
    m_manager.writeOrderFile(supplier);
    reloadSuppliers(supplier);
}

void OrderManagerWindow::rebuild()
{
    // Rebuilds using the level-management setting supplied with the services, then reloads so
    // totals and lines match.
    m_manager.rebuildOrders(m_services.levelManagement);
    reloadSuppliers(currentSupplier());
}

// An empty optional means the report builder produced nothing, and no preview opens.
void OrderManagerWindow::showReport(const std::optional<print::Report> &report)
{
    if (!report)
        return;
    print::ReportContext context;
    context.now = m_ctx.clock.now();
    context.dateFormat = m_ctx.dateFormat;
    context.log = m_ctx.lineLog();
    PreviewReport(*report, context, m_ctx.lineLog(), m_ctx.store.location().protectedFiles(), this);
}

// A double-click on the order-number label is always consumed, even when there is no order number.
// Other non-key events pass straight to the base class.
bool OrderManagerWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_orderNumber && event->type() == QEvent::MouseButtonDblClick) {
        if (m_details.orderNum) {
            m_services.bulkReceive ? m_services.bulkReceive(m_details.orderNum) : notAvailable();
            reloadSuppliers(currentSupplier());
        }
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == m_lines) {
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter receives a line already placed, and marks an unplaced line as ordered.
            if (const OrderLine *l = current())
                l->placed() ? receive() : toggleOrdered();
            return true;
        case Qt::Key_Plus:
            changeQuantity(1);
            return true;
        case Qt::Key_Minus:
            changeQuantity(-1);
            return true;
        case Qt::Key_M:
            toggleOrdered();
            return true;
        case Qt::Key_B:
            // The keyboard's way to the bulk receipt of the highlighted line's order number.
            if (m_details.orderNum) {
                m_services.bulkReceive ? m_services.bulkReceive(m_details.orderNum) : notAvailable();
                reloadSuppliers(currentSupplier());
            }
            return true;
        case Qt::Key_Left:
            m_suppliers->setFocus();
            return true;
        case Qt::Key_Right:
            editRecord(6);
            return true;
        default:
            break;
        }
    } else if (watched == m_suppliers) {
        if (key->key() == Qt::Key_Right) {
            m_lines->setFocus();
            return true;
        }
        // Type-ahead: the key is uppercased, and the first supplier whose name compares at or
        // after it is selected. For example, typing "b" becomes "B" and picks "BETA" over "ALPHA".
        // The comparison is case-sensitive. If no name qualifies, the selection stays, but the key
        // is still consumed.
        const QString typed = key->text().toUpper();
        if (typed.size() == 1 && typed.at(0).isLetterOrNumber()) {
            for (int i = 0; i < int(m_supplierRows.size()); ++i)
                if (m_supplierRows[size_t(i)].name.compare(typed) >= 0) {
                    m_suppliers->setCurrentCell(i, 0);
                    break;
                }
            return true;
        }
    } else if (watched == m_sources && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        switchToSource(m_sources->currentRow());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace lumora::desktop
