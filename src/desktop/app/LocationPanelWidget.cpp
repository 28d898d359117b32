// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LocationPanelWidget.h"

#include "app/Helpers.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumora::desktop {

using S = QString;

LocationPanelWidget::LocationPanelWidget(store::Store &store, platform::Prompter &prompter,
                                         std::function<bool()> askPassword, QWidget *parent)
    : QFrame(parent), m_panel(store, prompter, std::move(askPassword))
{
    // All the location rules live in m_panel; this widget only mirrors its rows, current row and
    // caption.
    setObjectName(S("pnlLocation"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    auto *v = new QVBoxLayout(this);
    m_grid = new QTableWidget(0, 1, this);
    m_grid->setObjectName(S("dbgLocation"));
    m_grid->setHorizontalHeaderLabels({S("Location")});
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->installEventFilter(this);
    // The filter is installed on both the grid and the frame, so Escape closes the panel wherever
    // the focus is inside it.
    installEventFilter(this);
    v->addWidget(m_grid);
    v->addWidget(new QLabel(S("Each entry must begin with different letter"), this));
    v->addWidget(new QLabel(S("\"A\", \"E\", \"N\" and \"Z\" are reserved initials"), this));
    m_estimates = new QCheckBox(S("Display estimates"), this);
    m_estimates->setObjectName(S("cbEstimates"));
    v->addWidget(m_estimates);
    auto *h = new QHBoxLayout;
    m_close = new QPushButton(S("Close"), this);
    m_close->setObjectName(S("btnClose"));
    m_action = new QPushButton(S("Delete"), this);
    m_action->setObjectName(S("btnDelete"));
    h->addWidget(m_close);
    h->addWidget(m_action);
    v->addLayout(h);

    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) {
        // Moves made by refill() itself are ignored through m_filling. Row -1 appears when the
        // grid empties.
        if (m_filling || row < 0)
            return;
        // When the panel refuses the move, refill() puts the grid back on the panel's own current
        // row.
        if (!m_panel.setCurrent(row)) {
            refill();
            return;
        }
        // A change in row count means the move added or dropped rows in the panel, so the grid is
        // rebuilt to match.
        if (m_panel.rows().size() != m_grid->rowCount())
            refill();
        m_action->setText(m_panel.buttonCaption());
    });
    // A double-click acts as Close.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { onClose(); });
    connect(m_close, &QPushButton::clicked, this, &LocationPanelWidget::onClose);
    connect(m_action, &QPushButton::clicked, this, &LocationPanelWidget::onAction);
    connect(m_estimates, &QCheckBox::toggled, this, [this](bool on) {
        // Changes made by open() are muted by m_filling, so only the user's toggles are signalled.
        if (!m_filling)
            Q_EMIT showEstimatesChanged(on);
    });
    hide();
}

void LocationPanelWidget::refill()
{
    // m_filling stays set while rows and the current cell are set, so the currentCellChanged
    // handler does not feed these changes back into the panel.
    m_filling = true;
    m_grid->setRowCount(int(m_panel.rows().size()));
    for (int i = 0; i < m_panel.rows().size(); ++i)
        m_grid->setItem(i, 0, new QTableWidgetItem(m_panel.rows().at(i).name));
    m_grid->setCurrentCell(m_panel.current(), 0);
    m_action->setText(m_panel.buttonCaption());
    m_filling = false;
}

void LocationPanelWidget::open(const QString &code, bool showEstimates)
{
    m_panel.open(code);
    // The checkbox is set without emitting showEstimatesChanged.
    m_filling = true;
    m_estimates->setChecked(showEstimates);
    m_filling = false;
    refill();
    show();
    raise();
    m_grid->setFocus();
}

bool LocationPanelWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Escape closes the panel as its Close button does.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        onClose();
        return true;
    }
    // Typing is handled only on the grid and only when the panel is not read-only. Otherwise keys
    // reach the grid's normal handling.
    if (watched == m_grid && event->type() == QEvent::KeyPress && !m_panel.isReadOnly()) {
        auto *key = static_cast<QKeyEvent *>(event);
        QString text = key->text();
        // Backspace is mapped to the panel's Backspace character, so filterKey() sees it as a
        // single character like any other key.
        if (key->key() == Qt::Key_Backspace)
            text = QString(Backspace);
        if (!text.isEmpty() && (text.at(0).isPrint() || text.at(0) == Backspace)) {
            // filterKey() gives the character to apply, or nothing when it refuses the key. Either
            // way the key is consumed, so the grid never runs its own keyboard search.
            if (const auto ch = m_panel.filterKey(text.at(0))) {
                QString name = m_panel.rows().at(m_panel.current()).name;
                if (*ch == Backspace)
                    name.chop(1);
                else
                    name.append(*ch);
                m_panel.setName(name);
                // Only the current cell's text is updated, with no refill, so the selection and
                // scroll position stay put.
                if (auto *item = m_grid->item(m_panel.current(), 0))
                    item->setText(name);
            }
            return true;
        }
    }
    // Other keys, such as the arrows, go on to the grid's normal navigation.
    return QFrame::eventFilter(watched, event);
}

void LocationPanelWidget::onAction()
{
    // On a read-only row the button means "Add new"; on any other row it deletes the current row.
    // The grid is rebuilt afterwards either way.
    if (m_panel.isReadOnly())
        m_panel.addNew();
    else
        m_panel.deleteCurrent();
    refill();
    m_grid->setFocus();
}

void LocationPanelWidget::onClose()
{
    const auto code = m_panel.close();
    // No code means the panel refused to close. It stays shown and is refreshed to show the
    // panel's current state.
    if (!code) {
        refill();
        return;
    }
    // The panel is hidden before closed() is emitted, so receivers already see it closed.
    hide();
    Q_EMIT closed(*code);
}

} // namespace lumora::desktop
