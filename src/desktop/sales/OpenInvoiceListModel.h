// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sales/OpenInvoiceList.h"

#include <QAbstractTableModel>
#include <QColor>

#include <vector>

namespace lumora::desktop {

/// A colour given the Windows way, as a number holding blue, green and red bytes (0x00BBGGRR).
QColor WindowsColour(int bgr);

/// The open documents of the list grid: "Customer's Name" and "Reference", estimates in orange.
/// Holds a snapshot; data() never reads the store.
class OpenInvoiceListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CustomerName = 0, Reference = 1, ColumnCount };
    /// The document number of a row.
    static constexpr int InvoiceNoRole = Qt::UserRole + 1;

    /// Title colour of the grid (16553325).
    static QColor titleColour() { return WindowsColour(16553325); }
    /// Font colour of estimate rows (4227327, orange).
    static QColor estimateColour() { return WindowsColour(4227327); }

    explicit OpenInvoiceListModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    void setRows(std::vector<sales::OpenInvoiceRow> rows);
    const std::vector<sales::OpenInvoiceRow> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<sales::OpenInvoiceRow> m_rows;
};

} // namespace lumora::desktop
