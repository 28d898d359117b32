// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/Row.h"
#include "store/Schema.h"

#include <QAbstractTableModel>

#include <vector>

namespace lumora::store {

/// A read-only grid model over a snapshot of rows loaded through the store. data() never touches
/// the database; reload by calling setRows() with a fresh snapshot.
class RowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;   ///< field name in the rows
        QString title;   ///< column title; the field name when empty
        FieldType type = FieldType::Alpha;
    };

    explicit RowsModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    /// Columns for every field of a table, titled with the system's field names.
    static QList<Column> columnsOf(const TableDef &table);

    void setColumns(const QList<Column> &columns);
    /// Replaces the snapshot. The rows keep their order.
    void setRows(std::vector<Row> rows);
    const Row &rowAt(int row) const { return m_rows.at(std::size_t(row)); }
    const std::vector<Row> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    /// The text a grid shows for a value: money with two places, dates in the short format,
    /// logicals as a tick or nothing.
    static QString displayText(FieldType type, const QVariant &value);

private:
    QList<Column> m_columns;
    std::vector<Row> m_rows;
};

} // namespace lumora::store
