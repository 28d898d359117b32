// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stock/Movements.h"

#include <QAbstractTableModel>

#include <vector>

namespace lumora::desktop {

/// The movements of a part as the movements panel lists them: a snapshot loaded through core.
class MovementsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setMovements(std::vector<stock::MovementLine> lines);
    const stock::MovementLine *lineAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<stock::MovementLine> m_lines;
};

} // namespace lumora::desktop
