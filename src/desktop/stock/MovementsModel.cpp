// SPDX-License-Identifier: GPL-3.0-or-later
#include "stock/MovementsModel.h"

#include <QLocale>

namespace lumora::desktop {

void MovementsModel::setMovements(std::vector<stock::MovementLine> lines)
{
    // A reset makes attached views drop every old row and index before the new snapshot is shown.
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

const stock::MovementLine *MovementsModel::lineAt(int row) const
{
    // Returns null for any row outside the snapshot; data() relies on this to answer nothing for
    // stale indexes.
    return row >= 0 && row < int(m_lines.size()) ? &m_lines[size_t(row)] : nullptr;
}

int MovementsModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows, so views never look for children.
    return parent.isValid() ? 0 : int(m_lines.size());
}

int MovementsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 7;
}

QVariant MovementsModel::data(const QModelIndex &index, int role) const
{
    const stock::MovementLine *l = index.isValid() ? lineAt(index.row()) : nullptr;
    if (!l)
        return {};
    // The numeric columns "+/-", "Leaving" and "Value" are right-aligned.
    if (role == Qt::TextAlignmentRole && (index.column() == 3 || index.column() == 4 || index.column() == 6))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0: return QLocale().toString(l->date, QLocale::ShortFormat);
    case 1: return l->docNo;
    case 2: return l->name;
    // 'g' with 15 significant digits shows 3 as "3" and 2.5 as "2.5", with no padded zeros.
    case 3: return QString::number(l->movement, 'g', 15);
    case 4: return QString::number(l->ttlStock, 'g', 15);
    case 5: return QString(l->type);
    case 6: return l->value.toString(2); // "#.00"
    default: return {};
    }
}

QVariant MovementsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char *const titles[] = {"Date", "DocNo", "Name", "+/-", "Leaving", "Type", "Value"};
    // Other orientations, roles and out-of-range sections get the base class's answer, such as the
    // vertical header's row numbers.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 7)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromLatin1(titles[section]);
}

} // namespace lumora::desktop
