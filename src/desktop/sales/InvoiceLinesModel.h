// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sales/InvoiceData.h"

#include <QAbstractTableModel>
#include <QColor>

#include <optional>
#include <vector>

namespace lumora::desktop {

/// The lines grid of the invoice editor: "Qty", "Part No", "Description", the two price columns
/// ("List" and "Our Price", or "Retail" and "Trade") and "Total". Holds a snapshot of the
/// document loaded through core; data() never reads the store. With colouring on, lines are
/// navy, lines with a negative quantity red and text lines italic.
class InvoiceLinesModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Qty = 0, PartNo, Description, Price1, Price2, Total, ColumnCount };
    static constexpr int LineNoRole = Qt::UserRole + 1; ///< the line's Line #
    static constexpr int TypeRole = Qt::UserRole + 2;   ///< its Type #
    static constexpr int PartIdRole = Qt::UserRole + 3; ///< its Part ID
    static constexpr int BinRole = Qt::UserRole + 4;    ///< the Bin of its stock record
    static constexpr int StaffRole = Qt::UserRole + 5;  ///< its Staff #; invalid for none

    static QColor navy() { return QColor(0, 0, 128); }
    static QColor red() { return QColor(255, 0, 0); }

    explicit InvoiceLinesModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    /// A new snapshot. `retailColumns`: the fourth and fifth columns show "Retail" and "Trade".
    void setDocument(std::optional<sales::Document> document, bool retailColumns, bool colourize);
    /// The two price columns' titles.
    void setPriceTitles(const QString &fourth, const QString &fifth);

    const std::optional<sales::Document> &document() const { return m_doc; }
    /// The row of a line number (compared to two places); -1 when there is none.
    int rowOfLine(double lineNo) const;
    /// The line of a row; empty outside the rows.
    std::optional<sales::DocumentLine> lineAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString cell(int row, int column) const;

    std::optional<sales::Document> m_doc;
    bool m_retailColumns = false;
    bool m_colourize = false;
    QString m_fourth = QStringLiteral("List");
    QString m_fifth = QStringLiteral("Our Price");
};

} // namespace lumora::desktop
