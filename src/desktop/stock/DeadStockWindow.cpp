// SPDX-License-Identifier: GPL-3.0-or-later
#include "stock/DeadStockWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumora::desktop {

DeadStockWindow::DeadStockWindow(const std::vector<stock::DeadStockLine> &rows, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(stock::searchtext::DeadStockCaption);
    m_grid = new QTableWidget(int(rows.size()), 4, this);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("PartNo"), QStringLiteral("Company"), QStringLiteral("Qty"),
                                       QStringLiteral("Phone")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < int(rows.size()); ++i) {
        const stock::DeadStockLine &l = rows.at(size_t(i));
        const QStringList cells{l.partNo, l.company, QString::number(l.qty), l.phone};
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setItem(i, c, new QTableWidgetItem(cells.at(c)));
    }
    m_grid->resizeColumnsToContents();

    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    resize(560, 300);
}

} // namespace lumora::desktop
