// SPDX-License-Identifier: GPL-3.0-or-later
#include "customers/StaffWindow.h"

#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "sales/NotesDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace lumora::desktop {

using customers::Employee;

namespace {
// Column indexes into the model. `ColumnCount` comes last so it equals the number of columns the
// model is created with.
enum Column { Name, Cost, Left, ColumnCount };
}

StaffWindow::StaffWindow(customers::CustomerContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx), m_staff(ctx)
{
    setWindowTitle(customers::staff::employeesCaption());
    resize(520, 380);
    auto *layout = new QVBoxLayout(this);
    m_grid = new QTableView(this);
    m_model = new QStandardItemModel(0, ColumnCount, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Hourly Cost"), QStringLiteral("Left")});
    m_grid->setModel(m_model);
    // Any key press on a cell starts editing. Each edit is written to the store through
    // `itemChanged` and `rowEdited`.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    m_grid->horizontalHeader()->setSectionResizeMode(Name, QHeaderView::Stretch);
    m_grid->verticalHeader()->hide();
    layout->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    // Captions and their member slots. `button()` finds buttons by their text, so callers must use
    // these captions, or "Current" once the list is toggled.
    const std::pair<const char *, void (StaffWindow::*)()> actions[] = {{"New", &StaffWindow::addEmployee},
                                                                        {"Delete", &StaffWindow::deleteEmployee},
                                                                        {"Show all", &StaffWindow::toggleAll},
                                                                        {"Notes", &StaffWindow::notes},
                                                                        {"&Close", &StaffWindow::closeWindow}};
    for (const auto &[caption, slot] : actions) {
        auto *b = new QPushButton(QString::fromLatin1(caption), this);
        // Turning auto-default off stops Enter, pressed while a cell is edited, from also clicking
        // one of these buttons.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        // Only "Show all" is kept, so `toggleAll` can relabel it.
        if (QLatin1String(caption) == QLatin1String("Show all"))
            m_allButton = b;
    }
    layout->addLayout(buttons);
    // `itemChanged` also fires for every item `reload` inserts. `m_loading` keeps those from being
    // written back as edits.
    connect(m_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
        if (!m_loading)
            rowEdited(item->row());
    });
    reload();
}

// Searches all child buttons by their current text and returns null when no caption matches.
QPushButton *StaffWindow::button(const QString &caption) const
{
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

// Rebuilds the model from the store and selects the employee numbered `keepNumber`. When no
// employee has that number, row 0 is selected.
void StaffWindow::reload(int keepNumber)
{
    m_loading = true;
    m_employees = m_staff.list(m_all);
    m_model->removeRows(0, m_model->rowCount());
    int keepRow = 0;
    for (const Employee &e : m_employees) {
        auto *cost = new QStandardItem;
        // The cost is stored as a double in the edit role, so the grid's default delegate offers a
        // numeric editor.
        cost->setData(e.hourlyCost.toDouble(), Qt::EditRole);
        auto *left = new QStandardItem;
        left->setCheckable(true);
        // Not editable as text, but the check box can still be toggled. Toggling fires
        // `itemChanged` like any other edit.
        left->setEditable(false);
        left->setCheckState(e.left ? Qt::Checked : Qt::Unchecked);
        // Read before `appendRow`, so the row count is the index the row is about to get.
        if (e.number == keepNumber)
            keepRow = m_model->rowCount();
        m_model->appendRow({new QStandardItem(e.name), cost, left});
    }
    if (!m_employees.empty())
        m_grid->setCurrentIndex(m_model->index(keepRow, Name));
    m_loading = false;
}

void StaffWindow::rowEdited(int row)
{
    // Edits reach this from signals, so a row outside the loaded list is ignored.
    if (row < 0 || row >= int(m_employees.size()))
        return;
    // The cached employee is changed in place and the whole row is written back from the model,
    // not just the edited cell.
    Employee &e = m_employees[size_t(row)];
    // Names are cut to 20 characters. The cost is rounded to two decimals before it becomes
    // `Money`.
    e.name = m_model->item(row, Name)->text().left(20);
    e.hourlyCost = Money::fromDouble(RoundMoney(2, m_model->item(row, Cost)->data(Qt::EditRole).toDouble()));
    e.left = m_model->item(row, Left)->checkState() == Qt::Checked;
    m_staff.update(e);
}

// If keyboard focus sits in an open cell editor, its text is committed and the editor closed.
// `commitData` and `closeEditor` are protected slots of the view, so they are reached through the
// meta-object. Without this, a button's reload would drop an unposted edit.
void StaffWindow::commitPendingEdit()
{
    if (QWidget *editor = QApplication::focusWidget(); editor && m_grid->viewport()->isAncestorOf(editor)) {
        QMetaObject::invokeMethod(m_grid, "commitData", Q_ARG(QWidget *, editor));
        QMetaObject::invokeMethod(m_grid, "closeEditor", Q_ARG(QWidget *, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
}

void StaffWindow::addEmployee()
{
    commitPendingEdit();
    // On success the list is reloaded with the new employee selected, and its Name cell is opened
    // for typing.
    if (const auto e = m_staff.add()) {
        reload(e->number);
        m_grid->setFocus();
        m_grid->edit(m_grid->currentIndex());
    }
}

void StaffWindow::deleteEmployee()
{
    commitPendingEdit();
    const int row = m_grid->currentIndex().row();
    if (row < 0 || row >= int(m_employees.size()))
        return;
    // The row is looked up by number. After `reload` the selection falls back to the first row.
    m_staff.remove(m_employees[size_t(row)].number);
    reload();
}

void StaffWindow::toggleAll()
{
    commitPendingEdit();
    m_all = !m_all;
    // The caption names what the next click will show.
    m_allButton->setText(m_all ? QStringLiteral("Current") : QStringLiteral("Show all"));
    reload();
}

void StaffWindow::notes()
{
    commitPendingEdit();
    const int row = m_grid->currentIndex().row();
    if (row < 0 || row >= int(m_employees.size()))
        return;
    // The number is taken before the notes window opens, because `reload` replaces `m_employees`.
    // Passing it to `reload` keeps the same employee selected.
    const int number = m_employees[size_t(row)].number;
    ShowNotes(m_ctx.store, m_ctx.prompter, m_ctx.clock, sales::NotesMode::Staff, number, {}, this);
    reload(number);
}

void StaffWindow::closeWindow()
{
    commitPendingEdit();
    // Only a warning: the window still closes. `reject` is routed here, so Escape and the
    // title-bar close also commit any pending edit.
    if (!customers::LabourTrackingOn(m_ctx.store))
        m_ctx.prompter.warn(customers::staff::analysisOffOnClose());
    QDialog::done(QDialog::Accepted);
}

// ---- the labour analysis options -------------------------------------------------------------

LabourOptionsDialog::LabourOptionsDialog(customers::CustomerContext &ctx, QString company, QString dateFormat,
                                         std::function<void(const print::Report &)> preview, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_company(std::move(company)), m_dateFormat(std::move(dateFormat)),
      m_preview(std::move(preview))
{
    setWindowTitle(customers::staff::optionsCaption());
    auto *form = new QFormLayout(this);
    const QDate today = ctx.clock.today();
    // The default period runs from seven days ago through today.
    m_start = new QDateEdit(today.addDays(-7), this);
    m_end = new QDateEdit(today, this);
    for (QDateEdit *e : {m_start, m_end}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(m_dateFormat);
    }
    m_kind = new QComboBox(this);
    // `accept` casts the selected index straight to `LabourReportKind`, so this order must match
    // that enum.
    m_kind->addItems({QStringLiteral("Income per Employee"), QStringLiteral("Income per Labour Type"),
                      QStringLiteral("Detail not summarised")});
    form->addRow(QStringLiteral("Report start date"), m_start);
    form->addRow(QStringLiteral("Report end date"), m_end);
    form->addRow(QStringLiteral("Report by"), m_kind);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

// `QDialog::accept` is not called, so the window stays open for another report. The start and end
// dates go to the analysis as chosen, without any check of their order here.
void LabourOptionsDialog::accept()
{
    const auto kind = customers::LabourReportKind(m_kind->currentIndex());
    const QDate from = m_start->date();
    const QDate to = m_end->date();
    const auto rows = customers::LabourAnalysis(m_ctx.store, from, to, kind);
    const print::Report report = customers::LabourReport(rows, kind, m_company, from, to, m_dateFormat);
    if (m_preview)
        m_preview(report);
}

// Checks run in order: tracking first, then the system password. Failing either returns without
// showing a window.
void OpenEmployees(QWidget *parent, customers::CustomerContext &ctx)
{
    if (!customers::LabourTrackingOn(ctx.store)) {
        ctx.prompter.inform(customers::staff::trackingOff());
        return;
    }
    if (!ctx.passwordGiven())
        return;
    StaffWindow w(ctx, parent);
    w.exec();
}

// Same gate as `OpenEmployees`, with its own message when labour tracking is off.
void OpenLabourAnalysis(QWidget *parent, customers::CustomerContext &ctx, const QString &company,
                        const QString &dateFormat, const std::function<void(const print::Report &)> &preview)
{
    if (!customers::LabourTrackingOn(ctx.store)) {
        ctx.prompter.inform(customers::staff::analysisOff());
        return;
    }
    if (!ctx.passwordGiven())
        return;
    LabourOptionsDialog d(ctx, company, dateFormat, preview, parent);
    d.exec();
}

} // namespace lumora::desktop
