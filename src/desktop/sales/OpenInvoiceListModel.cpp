// SPDX-License-Identifier: GPL-3.0-or-later
#include "sales/OpenInvoiceListModel.h"

namespace lumora::desktop {

QColor WindowsColour(int bgr)
{
    // Takes the low byte as red, the next as green and the third as blue; 0x00112233 gives red
    // 0x33, green 0x22, blue 0x11.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

void OpenInvoiceListModel::setRows(std::vector<sales::OpenInvoiceRow> rows)
{
    // The reset tells views to drop all indexes, because the new snapshot may differ in both size
    // and contents.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int OpenInvoiceListModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so only the invalid root index has rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int OpenInvoiceListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant OpenInvoiceListModel::data(const QModelIndex &index, int role) const
{
    // checkIndex turns away indexes from other models and rows or columns out of range, which
    // keeps the vector access below in bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const sales::OpenInvoiceRow &r = m_rows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        // Any column other than CustomerName shows the reference.
        return index.column() == CustomerName ? r.customerName : r.reference;
    case Qt::ForegroundRole:
        if (r.isEstimate())
            return estimateColour();
        // An empty value lets the view use its default text colour for ordinary invoices.
        return {};
    case InvoiceNoRole:
        return r.invoiceNo;
    default:
        return {};
    }
}

QVariant OpenInvoiceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and out-of-range sections get nothing from the model.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return section == CustomerName ? QStringLiteral("Customer's Name") : QStringLiteral("Reference");
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    case Qt::BackgroundRole:
        return titleColour();
    default:
        return {};
    }
}

} // namespace lumora::desktop
