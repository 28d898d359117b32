// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "history/InvoiceHistory.h"

#include <QAbstractTableModel>

#include <functional>
#include <vector>

namespace lumora::desktop {

/// The history grid: a screenful of issued invoices (or part lines) read through the core, with
/// more rows added at either end as the grid scrolls. Mileage and registration may be typed in
/// place; what is typed goes to `edit`, which writes it by the core's rules.
class HistoryGridModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Date, Number, Name, Mileage, Ref, Amount, PaidBy, Type, ColumnCount };

    explicit HistoryGridModel(QObject *parent = nullptr);

    /// Writes a corrected mileage or registration; true when it was written.
    std::function<bool(const history::HistoryRow &row, Column column, const QVariant &value)> edit;
    /// Shows money in the grid.
    std::function<QString(Money)> moneyText;
    QString dateFormat = QStringLiteral("dd/MM/yyyy");

    void setRows(std::vector<history::HistoryRow> rows);
    void append(const std::vector<history::HistoryRow> &rows);
    void prepend(const std::vector<history::HistoryRow> &rows);
    /// Replaces a row after a change in place.
    void replace(int row, const history::HistoryRow &value);
    const std::vector<history::HistoryRow> &rows() const { return m_rows; }
    const history::HistoryRow *at(int row) const;
    /// The row of a position; -1 when it is not loaded.
    int indexOf(const history::HistoryKey &key) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    /// The column title that is highlighted (the current order's).
    void setHighlighted(int column);

private:
    std::vector<history::HistoryRow> m_rows;
    int m_highlighted = Name;
};

} // namespace lumora::desktop
