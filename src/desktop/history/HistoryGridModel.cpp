// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryGridModel.h"

#include <QColor>
#include <QFont>

namespace lumora::desktop {

using history::HistoryRow;

HistoryGridModel::HistoryGridModel(QObject *parent) : QAbstractTableModel(parent) {}

// A full reset: views drop their current index and selection and read every row again.
void HistoryGridModel::setRows(std::vector<HistoryRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// Added at the end with an insert notification, so views keep their current row and scroll
// position. An empty batch sends nothing, since a last row below the first would be an invalid
// range. Example: 80 rows plus 100 gives rows 80–179.
void HistoryGridModel::append(const std::vector<HistoryRow> &rows)
{
    if (rows.empty())
        return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + rows.size()) - 1);
    m_rows.insert(m_rows.end(), rows.begin(), rows.end());
    endInsertRows();
}

// Every loaded row moves down by rows.size(). HistoryWindow::loadMore moves the scroll bar by the
// same count to keep the view still.
void HistoryGridModel::prepend(const std::vector<HistoryRow> &rows)
{
    if (rows.empty())
        return;
    beginInsertRows({}, 0, int(rows.size()) - 1);
    m_rows.insert(m_rows.begin(), rows.begin(), rows.end());
    endInsertRows();
}

void HistoryGridModel::replace(int row, const HistoryRow &value)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    // The old key is saved before the assignment overwrites it.
    const history::HistoryKey key = m_rows[size_t(row)].key;
    m_rows[size_t(row)] = value;
    m_rows[size_t(row)].key = key; // the row keeps its place until the grid is read again
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

const HistoryRow *HistoryGridModel::at(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? &m_rows[size_t(row)] : nullptr;
}

// A linear search that compares rowId only and returns the first match.
int HistoryGridModel::indexOf(const history::HistoryKey &key) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].key.rowId == key.rowId)
            return int(i);
    return -1;
}

int HistoryGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int HistoryGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HistoryGridModel::data(const QModelIndex &index, int role) const
{
    const HistoryRow *r = index.isValid() ? at(index.row()) : nullptr;
    if (!r)
        return {};
    // Alignment is answered before the display-role filter, because it is a role of its own.
    if (role == Qt::TextAlignmentRole && (index.column() == Amount || index.column() == Number || index.column() == Mileage))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case Date: return r->date.toString(dateFormat);
    case Number: return r->number;
    case Name: return r->customerName;
    // A row without a mileage shows an empty cell rather than zero.
    case Mileage: return r->mileage ? QVariant(*r->mileage) : QVariant(QString());
    case Ref: return r->reference;
    // Falls back to two decimals when no moneyText is set.
    case Amount: return moneyText ? moneyText(r->amount) : r->amount.toString(2);
    case PaidBy: return r->payMethod;
    case Type: return r->saleTypeName;
    default: return {};
    }
}

QVariant HistoryGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // The highlighted column's title is drawn bold and red. m_highlighted starts on Name.
    if (role == Qt::FontRole && section == m_highlighted) {
        QFont f;
        f.setBold(true);
        return f;
    }
    if (role == Qt::ForegroundRole && section == m_highlighted)
        return QColor(Qt::red);
    if (role != Qt::DisplayRole)
        return {};
    static const char *const titles[] = {"Date", "Number", "Name", "Mileage", "Ref", "Amount", "Paid by", "Type"};
    // The titles follow the Column enum, and ColumnCount equals their count of eight.
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

Qt::ItemFlags HistoryGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only Mileage and Ref can be edited, and only when an edit callback is set.
    if (index.isValid() && (index.column() == Mileage || index.column() == Ref) && edit)
        f |= Qt::ItemIsEditable;
    return f;
}

bool HistoryGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const HistoryRow *r = index.isValid() ? at(index.row()) : nullptr;
    if (!r || role != Qt::EditRole || !edit || (index.column() != Mileage && index.column() != Ref))
        return false;
    // The stored row is not changed here. The callback writes, and its caller refreshes the row
    // through replace. False discards what was typed.
    return edit(*r, Column(index.column()), value);
}

// Every section is told to repaint, because the old highlight has to be cleared as well as the new
// one drawn.
void HistoryGridModel::setHighlighted(int column)
{
    m_highlighted = column;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

} // namespace lumora::desktop
