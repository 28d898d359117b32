// SPDX-License-Identifier: GPL-3.0-or-later
#include "stock/DeadStockWindow.h"

#include "app/SystemSettings.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumora::desktop {

// The rows are copied into m_rows, and the grid is built in the same order. The e-mail slot and
// currentChanged both rely on grid row i being m_rows[i].
DeadStockWindow::DeadStockWindow(const std::vector<stock::DeadStockLine> &rows, QWidget *parent, Mailer email)
    : QDialog(parent), m_rows(rows), m_mailer(std::move(email))
{
    setWindowTitle(stock::searchtext::DeadStockCaption);
    m_grid = new QTableWidget(int(rows.size()), 4, this);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("PartNo"), QStringLiteral("Company"), QStringLiteral("Qty"),
                                       QStringLiteral("Phone")});
    // The grid is read-only with single-row selection, so currentRow() names exactly one dealer.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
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
    m_email = new QPushButton(QStringLiteral("E-mail"), this);
    connect(m_email, &QPushButton::clicked, this, [this] {
        const int row = m_grid->currentRow();
        // With no highlighted row, the button does nothing.
        if (row < 0 || row >= int(m_rows.size()))
            return;
        // With no mailer, the button only shows the not-available message.
        if (!m_mailer) {
            QMessageBox::information(this, windowTitle(), NotYetAvailableMessage());
            return;
        }
        // The window closes only when the mailer reports that the message went; on false it stays
        // open.
        if (m_mailer(m_rows.at(size_t(row)), this))
            accept();
    });
    connect(m_grid, &QTableWidget::currentCellChanged, this, &DeadStockWindow::currentChanged);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_email);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    resize(560, 300);
    // Called directly because an empty grid never emits currentCellChanged. Without this call the
    // e-mail button would keep its default enabled state.
    if (!rows.empty())
        m_grid->setCurrentCell(0, 0);
    currentChanged();
}

void DeadStockWindow::currentChanged()
{
    const int row = m_grid->currentRow();
    // The button is enabled only for a valid row whose e-mail is not blank after trimming; an
    // address of " " disables it.
    m_email->setEnabled(row >= 0 && row < int(m_rows.size()) && !m_rows.at(size_t(row)).email.trimmed().isEmpty());
}

} // namespace lumora::desktop
