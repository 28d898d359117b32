// SPDX-License-Identifier: GPL-3.0-or-later
#include "sales/InvoiceLinesModel.h"

#include "base/Codes.h"
#include "sales/InvoiceLines.h"

#include <QFont>

namespace lumora::desktop {

// Resetting the model around the swap makes attached views drop every row and ask again. The two
// flags change what cells show, so they are set inside the same reset.
void InvoiceLinesModel::setDocument(std::optional<sales::Document> document, bool retailColumns, bool colourize)
{
    beginResetModel();
    m_doc = std::move(document);
    m_retailColumns = retailColumns;
    m_colourize = colourize;
    endResetModel();
}

void InvoiceLinesModel::setPriceTitles(const QString &fourth, const QString &fifth)
{
    // Emits nothing when both titles are unchanged. Otherwise only the Price1 to Price2 header
    // sections are announced as changed.
    if (fourth == m_fourth && fifth == m_fifth)
        return;
    m_fourth = fourth;
    m_fifth = fifth;
    Q_EMIT headerDataChanged(Qt::Horizontal, Price1, Price2);
}

// A linear scan that returns the first row whose line number SameLineNumber matches. With no
// document loaded, the result is -1.
int InvoiceLinesModel::rowOfLine(double lineNo) const
{
    if (!m_doc)
        return -1;
    for (std::size_t i = 0; i < m_doc->lines.size(); ++i)
        if (sales::SameLineNumber(m_doc->lines[i].lineNo, lineNo))
            return int(i);
    return -1;
}

std::optional<sales::DocumentLine> InvoiceLinesModel::lineAt(int row) const
{
    // Returns a copy of the line, so callers never hold a reference into the snapshot that the
    // next setDocument replaces.
    if (!m_doc || row < 0 || row >= int(m_doc->lines.size()))
        return std::nullopt;
    return m_doc->lines[std::size_t(row)];
}

int InvoiceLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_doc ? 0 : int(m_doc->lines.size());
}

int InvoiceLinesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString InvoiceLinesModel::cell(int row, int column) const
{
    // The row has no bounds check here: data() checks it before calling. values and stock are read
    // at the same index as lines, so each must have at least as many entries as lines.
    const std::size_t i = std::size_t(row);
    const sales::DocumentLine &l = m_doc->lines[i];
    const sales::LineValues &v = m_doc->values[i];
    switch (column) {
    case Qty:
        // A text line without a quantity shows none.
        return l.type == LineType::Text && l.quantity == 0 ? QString() : QString::number(l.quantity);
    case PartNo:
        return v.stockLU;
    case Description:
        return l.description;
    case Price1:
        // Retail comes from the line's stock record. Otherwise the list price is optional, and a
        // line without one shows an empty cell.
        if (m_retailColumns)
            return m_doc->stock[i].retail.toString(2);
        return v.listLU ? v.listLU->toString(2) : QString();
    case Price2:
        return v.unitPriceLU.toString(2);
    case Total:
        return v.lineTotal.toString(2);
    default:
        return {};
    }
}

QVariant InvoiceLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_doc || index.row() >= int(m_doc->lines.size()) || index.column() >= ColumnCount)
        return {};
    const sales::DocumentLine &l = m_doc->lines[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return cell(index.row(), index.column());
    case Qt::TextAlignmentRole:
        // Qty and every column from Price1 onward (Price1, Price2, Total) are right-aligned; the
        // text columns keep the view's default.
        if (index.column() == Qty || index.column() >= Price1)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::ForegroundRole:
        if (!m_colourize)
            return {};
        // Zero counts as not negative, so a line with quantity 0 is navy.
        return l.quantity < 0 ? red() : navy();
    case Qt::FontRole:
        if (m_colourize && l.type == LineType::Text) {
            QFont f;
            f.setItalic(true);
            return f;
        }
        return {};
    case LineNoRole:
        return l.lineNo;
    case TypeRole:
        return l.type;
    case PartIdRole:
        return l.partId;
    case BinRole:
        return m_doc->stock[std::size_t(index.row())].bin;
    case StaffRole:
        // A line with no staff gives an invalid QVariant, which callers can test for with
        // isValid().
        return l.staff ? QVariant(*l.staff) : QVariant();
    default:
        return {};
    }
}

QVariant InvoiceLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and non-display roles fall back to the base class, so row headers keep its
    // default numbering.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Qty:
        return QStringLiteral("Qty");
    case PartNo:
        return QStringLiteral("Part No");
    case Description:
        return QStringLiteral("Description");
    case Price1:
        return m_fourth;
    case Price2:
        return m_fifth;
    case Total:
        return QStringLiteral("Total");
    default:
        return {};
    }
}

} // namespace lumora::desktop
