// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/StockReviewWindow.h"

#include "print/NumberFormat.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace lumora::desktop {

// The model keeps a reference to the list rather than a copy, so the list must outlive the model;
// the window passes its own member list, and it also owns the model.
ReviewListModel::ReviewListModel(reports::ReviewList &list, QObject *parent) : QAbstractTableModel(parent), m_list(list)
{
}

int ReviewListModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: any valid parent has no rows below it.
    return parent.isValid() ? 0 : int(m_list.rows.size());
}

int ReviewListModel::columnCount(const QModelIndex &parent) const
{
    // Two fixed columns, part number and description, come before one column per list column; for
    // example, a list with three columns gives five table columns.
    return parent.isValid() ? 0 : 2 + int(m_list.columns.size());
}

// Maps a table column to the row field it shows. Columns 0 and 1 are fixed, and column 4 reads
// columns[2].field.
QString ReviewListModel::fieldOf(int column) const
{
    if (column == 0)
        return QStringLiteral("PartNo");
    if (column == 1)
        return QStringLiteral("Description");
    // A negative column wraps to a huge index here, so it falls through to the empty name, like
    // any column past the end; data() shows nothing for an empty name.
    const size_t i = size_t(column - 2);
    return i < m_list.columns.size() ? m_list.columns[i].field : QString();
}

QVariant ReviewListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const QString field = fieldOf(index.column());
    // The list's own columns are right-aligned, while part number and description keep the default
    // alignment.
    if (role == Qt::TextAlignmentRole)
        return index.column() >= 2 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    if (role != Qt::DisplayRole || field.isEmpty())
        return {};
    const QVariant v = m_list.rows[size_t(index.row())].value(field);
    // Money values show with two decimals, and every other value shows through QVariant::toString.
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toString(2);
    return v.toString();
}

QVariant ReviewListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    // The list's columns take their header from the column title, and the two fixed columns show
    // their field name.
    if (section >= 2)
        return m_list.columns[size_t(section - 2)].title;
    return fieldOf(section);
}

void ReviewListModel::reload()
{
    // The list has already changed in place through the shared reference, so an empty reset is
    // enough for views to read the counts and data again. A reset drops the view's selection,
    // which is why every caller selects a row again.
    beginResetModel();
    endResetModel();
}

StockReviewWindow::StockReviewWindow(reports::ReviewList list, ReviewWindowServices services, QWidget *parent)
    : QDialog(parent), m_list(std::move(list)), m_s(std::move(services))
{
    setWindowTitle(m_list.caption);
    auto *layout = new QVBoxLayout(this);
    auto *warning = new QLabel(QStringLiteral("WARNING: Workstations should all be closed when working on this area !"));
    warning->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    layout->addWidget(warning);
    m_count = new QLabel;
    layout->addWidget(m_count);
    // The model is built only after the list has been moved into m_list, so it refers to the
    // window's copy.
    m_model = new ReviewListModel(m_list, this);
    m_grid = new QTableView;
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(0, 140);
    m_grid->setColumnWidth(1, 280);
    layout->addWidget(m_grid, 1);

    auto *buttons = new QDialogButtonBox;
    m_edit = buttons->addButton(QStringLiteral("Edit record"), QDialogButtonBox::ActionRole);
    m_report = buttons->addButton(QStringLiteral("Report"), QDialogButtonBox::ActionRole);
    m_index = buttons->addButton(QStringLiteral("Index"), QDialogButtonBox::ActionRole);
    QPushButton *close = buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    m_index->setVisible(m_list.indexShown);
    // As the default button, Edit record answers Enter on the highlighted row.
    m_edit->setDefault(true);
    m_edit->setAutoDefault(true);
    layout->addWidget(buttons);
    connect(m_edit, &QPushButton::clicked, this, &StockReviewWindow::editRecord);
    connect(m_report, &QPushButton::clicked, this, &StockReviewWindow::showReport);
    connect(m_index, &QPushButton::clicked, this, &StockReviewWindow::switchIndex);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(860, 560);
    updateCount();
    if (m_model->rowCount() > 0)
        m_grid->selectRow(0);
    m_grid->setFocus();
}

void StockReviewWindow::updateCount()
{
    m_count->setText(m_list.countText());
}

void StockReviewWindow::editRecord()
{
    const QModelIndex current = m_grid->currentIndex();
    // With no current cell the first row is used, or -1 for an empty list. When TakeReviewRow
    // gives back no part, nothing changes and the record is not opened.
    const int row = current.isValid() ? current.row() : (m_model->rowCount() > 0 ? 0 : -1);
    const auto partId = reports::TakeReviewRow(m_list, row);
    if (!partId)
        return;
    // The grid and the count are updated before the stock record opens, so the taken row is
    // already gone while it is edited.
    m_model->reload();
    updateCount();
    // The row stays off the list whatever is done in the stock record.
    if (m_s.editRecord)
        m_s.editRecord(*partId, reports::ReviewFocusCode(m_list.keyField));
    if (m_model->rowCount() > 0)
        m_grid->selectRow(std::min(row, m_model->rowCount() - 1));
    updateCount();
}

void StockReviewWindow::showReport()
{
    // With no preview service, Report does nothing.
    if (m_s.preview)
        m_s.preview(reports::ReviewReport(m_list, m_s.company, m_s.currencySymbol));
}

void StockReviewWindow::switchIndex()
{
    reports::ToggleReviewOrder(m_list);
    // A new order starts the selection again at the first row.
    m_model->reload();
    if (m_model->rowCount() > 0)
        m_grid->selectRow(0);
}

} // namespace lumora::desktop
