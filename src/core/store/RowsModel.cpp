// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/RowsModel.h"

#include "base/Money.h"

#include <QLocale>

namespace lumora::store {

QList<RowsModel::Column> RowsModel::columnsOf(const TableDef &table)
{
    QList<Column> cols;
    // Title and field are both the field name, so the headers show the system's names.
    for (const FieldDef &f : table.fields)
        cols.append({f.name, f.name, f.type});
    return cols;
}

void RowsModel::setColumns(const QList<Column> &columns)
{
    // The reset makes attached views drop their cached column counts and indexes before the
    // columns change.
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

void RowsModel::setRows(std::vector<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int RowsModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString RowsModel::displayText(FieldType type, const QVariant &value)
{
    // Invalid or null values show as empty for every type, as does a false logical below.
    if (!value.isValid() || value.isNull())
        return {};
    switch (type) {
    case FieldType::Money:
        return value.value<Money>().toString(2);
    case FieldType::Date:
        return QLocale().toString(value.toDate(), QLocale::ShortFormat);
    case FieldType::Timestamp:
        return QLocale().toString(value.toDateTime(), QLocale::ShortFormat);
    case FieldType::Logical:
        return value.toBool() ? QStringLiteral("✓") : QString();
    case FieldType::Number:
        // C locale with up to 12 significant digits: a stored 0.30000000000000004 shows as "0.3",
        // with a point whatever the user's locale.
        return QLocale::c().toString(value.toDouble(), 'g', 12);
    case FieldType::Blob:
        // Blobs show only their size, for example "(2048 bytes)".
        return QStringLiteral("(%1 bytes)").arg(value.toByteArray().size());
    default:
        return value.toString();
    }
}

QVariant RowsModel::data(const QModelIndex &index, int role) const
{
    // An index past the snapshot's rows or columns yields an empty value.
    if (!index.isValid() || index.row() >= int(m_rows.size()) || index.column() >= m_columns.size())
        return {};
    const Column &c = m_columns.at(index.column());
    // A field missing from the row gives an invalid value, which displays empty.
    const QVariant v = m_rows.at(std::size_t(index.row())).value(c.field);
    switch (role) {
    case Qt::DisplayRole:
        return displayText(c.type, v);
    case Qt::EditRole:
        // The edit role gives the stored typed value, not the formatted text.
        return v;
    case Qt::TextAlignmentRole:
        // Money and every numeric type are right-aligned; other types keep the view's default.
        if (c.type == FieldType::Money || c.type == FieldType::Number || c.type == FieldType::Short
            || c.type == FieldType::Long || c.type == FieldType::AutoInc)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles fall back to the base model.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column &c = m_columns.at(section);
    return c.title.isEmpty() ? c.field : c.title;
}

} // namespace lumora::store
