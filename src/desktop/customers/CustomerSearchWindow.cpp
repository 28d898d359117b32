// SPDX-License-Identifier: GPL-3.0-or-later
#include "customers/CustomerSearchWindow.h"

#include "customers/CustomerRecord.h"
#include "customers/CustomerRecordDialog.h"
#include "platform/Prompter.h"
#include "store/RowsModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace lumora::desktop {

using customers::CustomerName;

CustomerSearchWindow::CustomerSearchWindow(customers::CustomerContext &ctx, Mode mode, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_mode(mode)
{
    setWindowTitle(QStringLiteral("Start typing to begin the search. "));
    m_model = new store::RowsModel(this);
    m_grid = new QTableView(this);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // The grid keeps the focus, and typed characters reach the window through this filter rather
    // than a text box.
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableView::doubleClicked, this, [this] { editCurrent(); });

    m_countLabel = new QLabel(this);
    m_wild = new QPushButton(QStringLiteral("Wild search"), this);
    m_edit = new QPushButton(QStringLiteral("Edit"), this);
    m_new = new QPushButton(QStringLiteral("New"), this);
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->hide(); // for callers
    m_cancel = new QPushButton(mode == Mode::PrintSelection ? QStringLiteral("Close") : QStringLiteral("Cancel"), this);
    for (QPushButton *b : {m_wild, m_edit, m_new, m_delete, m_ok, m_cancel})
        b->setAutoDefault(false);
    // When a document is choosing a customer, New and Delete are disabled; the Delete key checks
    // this too.
    if (mode == Mode::InvoiceEditor) {
        m_new->setEnabled(false);
        m_delete->setEnabled(false);
    }
    connect(m_wild, &QPushButton::clicked, this, &CustomerSearchWindow::wildSearch);
    connect(m_edit, &QPushButton::clicked, this, &CustomerSearchWindow::editCurrent);
    connect(m_new, &QPushButton::clicked, this, &CustomerSearchWindow::addNew);
    connect(m_delete, &QPushButton::clicked, this, &CustomerSearchWindow::deleteCurrent);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        // Wild-search results are replaced by the full list before accepting, with the same
        // customer selected again, so selectedCustomerId reads from the full list.
        if (m_wildShowing) {
            const int id = selectedCustomerId();
            reloadNames();
            selectId(id);
        }
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &CustomerSearchWindow::reject);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {m_wild, m_edit, m_new, m_delete, m_ok})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_countLabel);
    buttons->addWidget(m_cancel);
    // The typed text is kept by the window (the grid has the keys); the box shows it.
    m_searchBox = new QLineEdit(this);
    m_searchBox->setObjectName(QStringLiteral("edSearch"));
    m_searchBox->setReadOnly(true);
    m_searchBox->setFocusPolicy(Qt::NoFocus);
    m_searchBox->setPlaceholderText(QStringLiteral("Start typing to begin the search. "));
    auto *left = new QVBoxLayout;
    left->addWidget(m_searchBox);
    left->addWidget(m_grid, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    resize(520, 480);

    // The record count is read once and then adjusted by hand after adding or deleting.
    m_count = customers::CustomerCount(m_ctx.store);
    reloadNames();
    updateCount();
    // Wild search needs typed text, so it starts disabled; typeKey enables it once the text is not
    // empty.
    m_wild->setEnabled(false);

    m_idle = new IdleWatcher(this, kIdleMs);
    // Calls the base reject, so an idle close never asks the print-selection question.
    connect(m_idle, &IdleWatcher::idle, this, [this] { QDialog::reject(); });
    restartIdle();
}

void CustomerSearchWindow::showNames(const std::vector<CustomerName> &names, const QString &title)
{
    std::vector<store::Row> rows;
    rows.reserve(names.size());
    for (const CustomerName &n : names)
        rows.push_back(store::Row{{QStringLiteral("Customer ID"), n.id}, {QStringLiteral("Name"), n.name}});
    m_model->setColumns({{QStringLiteral("Name"), title, store::FieldType::Alpha}});
    m_model->setRows(std::move(rows));
    // The first row is selected whenever a list is shown, so Enter and Edit have a customer even
    // before anything is typed.
    if (m_model->rowCount() > 0)
        m_grid->selectRow(0);
}

void CustomerSearchWindow::reloadNames()
{
    m_wildShowing = false;
    // The column header shows the typed text, or a single space when nothing has been typed.
    showNames(customers::CustomerNames(m_ctx.store), m_text.isEmpty() ? QStringLiteral(" ") : m_text);
}

void CustomerSearchWindow::selectId(int id)
{
    // A linear scan by Customer ID; an ID not in the list, including -1, leaves the selection
    // unchanged.
    for (int r = 0; r < m_model->rowCount(); ++r) {
        if (m_model->rowAt(r).integer(QStringLiteral("Customer ID")) == id) {
            m_grid->selectRow(r);
            m_grid->scrollTo(m_model->index(r, 0));
            return;
        }
    }
}

void CustomerSearchWindow::updateCount()
{
    m_countLabel->setText(QString::number(m_count) + QStringLiteral(" records"));
}

int CustomerSearchWindow::selectedCustomerId() const
{
    // -1 when no row is selected; editCurrent and deleteCurrent rely on this.
    const QModelIndexList sel = m_grid->selectionModel()->selectedRows();
    if (sel.isEmpty())
        return -1;
    return m_model->rowAt(sel.first().row()).integer(QStringLiteral("Customer ID"));
}

void CustomerSearchWindow::typeKey(QChar key)
{
    restartIdle();
    // The core works out the new text from the old one and the key, including Backspace (character
    // 8).
    m_text = customers::SearchTextAfterKey(m_text, key);
    // Typing after a wild search returns to the full list, because the nearest match is looked up
    // among all names.
    if (m_wildShowing)
        reloadNames();
    m_model->setColumns({{QStringLiteral("Name"), m_text.isEmpty() ? QStringLiteral(" ") : m_text, store::FieldType::Alpha}});
    m_wild->setEnabled(!m_text.isEmpty());
    m_searchBox->setText(m_text);
    // With no nearest match the last row is selected; an empty list leaves no selection.
    if (const auto nearest = customers::NearestCustomer(m_ctx.store, m_text))
        selectId(nearest->id);
    else if (m_model->rowCount() > 0)
        m_grid->selectRow(m_model->rowCount() - 1);
}

void CustomerSearchWindow::wildSearch()
{
    restartIdle();
    std::vector<CustomerName> found;
    // Results replace the list only when the search reports done; otherwise the current list
    // stays.
    if (customers::WildSearch(m_ctx, m_text, found).isDone()) {
        showNames(found, customers::WildSearchTitle(m_text));
        m_wildShowing = true;
    }
}

void CustomerSearchWindow::editCurrent()
{
    restartIdle();
    const int id = selectedCustomerId();
    // Covers an empty selection (-1) as well as any ID below the first customer ID.
    if (id < customers::kFirstCustomerId) {
        m_ctx.prompter.inform(QStringLiteral("Nothing to edit ! Try NEW to add a customer"));
        return;
    }
    CustomerRecordDialog dialog(m_ctx, this);
    if (!dialog.openExisting(id))
        return;
    dialog.exec();
    // Wild results stay on screen after editing; only the full list is reloaded to pick up a
    // changed name.
    if (!m_wildShowing) {
        reloadNames();
        selectId(id);
    }
}

void CustomerSearchWindow::addNew()
{
    restartIdle();
    setWindowTitle(QStringLiteral("Processing......"));
    CustomerRecordDialog dialog(m_ctx, this);
    // The count goes up only for a record actually saved; a refused or cancelled new record leaves
    // it as it was.
    if (dialog.openNew() && dialog.exec() == QDialog::Accepted)
        ++m_count;
    setWindowTitle(QStringLiteral("Search for -"));
    reloadNames();
    updateCount();
    // Moves to the highest Customer ID: the newest customer.
    int highest = -1;
    // Customer IDs grow with each new record, so the highest ID in the reloaded list is the
    // newest; selectId(-1) on an empty list does nothing.
    for (const store::Row &r : m_model->rows())
        highest = std::max(highest, r.integer(QStringLiteral("Customer ID")));
    selectId(highest);
}

void CustomerSearchWindow::deleteCurrent()
{
    restartIdle();
    const int id = selectedCustomerId();
    if (id < 0)
        return;
    // The count and list change only when the core reports the delete as done.
    if (customers::DeleteCustomer(m_ctx, id).isDone()) {
        --m_count;
        updateCount();
        reloadNames();
    }
}

bool CustomerSearchWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        // Enter opens the record in Normal mode and accepts the selection in the others.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Opened from the main window the search is the way into a customer's record;
            // callers that choose a customer take the one selected.
            if (m_mode == Mode::Normal)
                editCurrent();
            else
                m_ok->click();
            return true;
        case Qt::Key_Escape:
            reject();
            return true;
        // Right arrow always opens the selected record, whatever the mode.
        case Qt::Key_Right:
            editCurrent();
            return true;
        case Qt::Key_Delete:
            // The key is consumed even when Delete is disabled, so the grid never sees it.
            if (m_delete->isEnabled())
                deleteCurrent();
            return true;
        // Returning false lets the grid move the selection; the key still counts as activity.
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            restartIdle();
            return false;
        case Qt::Key_Backspace:
            typeKey(QChar(8));
            return true;
        default:
            // Any other key that produces text is added to the search; keys with no text go on to
            // the grid.
            if (!key->text().isEmpty()) {
                typeKey(key->text().at(0));
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CustomerSearchWindow::reject()
{
    if (m_mode == Mode::PrintSelection) {
        // Only print selection asks; answering No closes with a result of its own, and answering
        // yes falls through to an ordinary reject.
        if (!m_ctx.prompter.confirm(QStringLiteral("Print without selecting a name ?"))) {
            m_closedWithNo = true;
            // Result 2 differs from both Rejected (0) and Accepted (1), so the caller can tell
            // "No" apart; closedWithNo reports the same.
            done(QDialog::Accepted + 1); // the result "No"
            return;
        }
    }
    QDialog::reject();
}

} // namespace lumora::desktop
