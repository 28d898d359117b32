// SPDX-License-Identifier: GPL-3.0-or-later
#include "customers/AppointmentsWindow.h"

#include "platform/Prompter.h"

#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace lumora::desktop {

using customers::DiaryEntry;

namespace {

// Each value is a model column index; ColumnCount (6) sizes the model.
enum Column { Day, Date, Time, Text, Notes, Retain, ColumnCount };

/// The date picker of the Date column and the "90:00" mask of the Time column.
class DiaryDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Date cells get a calendar date editor, Time cells a masked line edit; every other column
    // uses the default editor.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() == Date) {
            auto *e = new QDateEdit(parent);
            e->setCalendarPopup(true);
            e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            return e;
        }
        if (index.column() == Time) {
            auto *e = new QLineEdit(parent);
            // In "90:00;_" the first hour digit is optional, the other three are required, and '_'
            // marks blank positions.
            e->setInputMask(QStringLiteral("90:00;_"));
            return e;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (index.column() == Time) {
            // A null or invalid time shows as empty text in the editor.
            static_cast<QLineEdit *>(editor)->setText(index.data(Qt::EditRole).toTime().toString(QStringLiteral("hh:mm")));
            return;
        }
        if (index.column() == Date) {
            const QDate d = index.data(Qt::EditRole).toDate();
            // A cell without a valid date opens the editor on a fixed fallback day instead of an
            // invalid date.
            static_cast<QDateEdit *>(editor)->setDate(d.isValid() ? d : QDate::fromJulianDay(2451545));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (index.column() == Time) {
            const QString text = static_cast<QLineEdit *>(editor)->text().trimmed();
            // Left-padding with zeros makes "9:30" into "09:30" so the hh:mm parse accepts a
            // one-digit hour; text that still fails to parse is stored as a null value, so the
            // cell shows blank.
            const QTime t = QTime::fromString(text.rightJustified(5, QLatin1Char('0')), QStringLiteral("hh:mm"));
            model->setData(index, t.isValid() ? QVariant(t) : QVariant(), Qt::EditRole);
            return;
        }
        if (index.column() == Date) {
            model->setData(index, static_cast<QDateEdit *>(editor)->date(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
    // Dates and times are formatted by type, so the grid shows dd/MM/yyyy and hh:mm whatever the
    // locale.
    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        if (value.metaType().id() == QMetaType::QTime)
            return value.toTime().toString(QStringLiteral("hh:mm"));
        if (value.metaType().id() == QMetaType::QDate)
            return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        return QStyledItemDelegate::displayText(value, locale);
    }
};

} // namespace

AppointmentsWindow::AppointmentsWindow(customers::Diary &diary, platform::Prompter &prompter,
                                       const QString &customerName, QWidget *parent)
    : QDialog(parent), m_diary(diary), m_prompter(prompter)
{
    setWindowTitle(QStringLiteral("Appointments"));
    resize(760, 420);
    auto *layout = new QVBoxLayout(this);
    auto *views = new QHBoxLayout;
    m_recent = new QRadioButton(customers::diary::recentCaption(), this);
    m_retained = new QRadioButton(customers::diary::retainedCaption(), this);
    m_recent->setChecked(true);
    views->addWidget(m_recent);
    views->addWidget(m_retained);
    views->addStretch();
    layout->addLayout(views);

    m_grid = new QTableView(this);
    m_model = new QStandardItemModel(0, ColumnCount, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("Day"), QStringLiteral("Date"), QStringLiteral("Time"),
                                        QStringLiteral("Appointment"), QStringLiteral("Notes"), QStringLiteral("Retain")});
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new DiaryDelegate(m_grid));
    // AnyKeyPressed lets typing on a cell start editing it directly.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    m_grid->horizontalHeader()->setSectionResizeMode(Notes, QHeaderView::Stretch);
    m_grid->verticalHeader()->hide();
    // Watched so that Delete on the grid deletes the current entry (see eventFilter).
    m_grid->installEventFilter(this);
    layout->addWidget(m_grid, 1);

    auto *buttons = new QHBoxLayout;
    m_delete = new QPushButton(customers::diary::deleteCaption(), this);
    m_delete->setAutoDefault(false);
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    close->setDefault(true);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(m_delete, &QPushButton::clicked, this, &AppointmentsWindow::deleteClicked);
    connect(close, &QPushButton::clicked, this, &AppointmentsWindow::closeWindow);
    connect(m_retained, &QRadioButton::toggled, this, [this](bool on) { showRetained(on); });
    // reload fills items with setData, which also emits itemChanged; m_loading keeps those loads
    // from being written back to the diary.
    connect(m_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
        if (!m_loading)
            rowEdited(item->row());
    });

    // Old entries are moved before the list is read; addQuote's result is used as the id of the
    // new entry, with 0 meaning none was added, and reload then makes that row current.
    m_diary.moveOldEntries();
    qint64 added = 0;
    if (!customerName.isEmpty())
        added = m_diary.addQuote(customerName);
    reload(added);
    if (added) {
        // reload has already put the current index on the new quote's row, so only the column
        // changes to Notes before editing opens.
        const QModelIndex notes = m_model->index(m_grid->currentIndex().row(), Notes);
        m_grid->setCurrentIndex(notes);
        m_grid->setFocus();
        m_grid->edit(notes);
    }
}

void AppointmentsWindow::showRetained(bool on)
{
    // Commits before m_retainedView changes, so an open edit is saved against the list it was made
    // in.
    commitPendingEdit();
    m_retainedView = on;
    {
        // Blocked so that setting the buttons does not emit toggled and re-enter showRetained;
        // needed because this method is public and may be called without a click.
        const QSignalBlocker a(m_recent), b(m_retained);
        m_retained->setChecked(on);
        m_recent->setChecked(!on);
    }
    m_delete->setText(on ? customers::diary::clearCaption() : customers::diary::deleteCaption());
    reload();
}

void AppointmentsWindow::reload(qint64 keepId)
{
    m_loading = true;
    // m_entries and the model rows share indexes; rowEdited and deleteClicked rely on that.
    m_entries = m_retainedView ? m_diary.retained() : m_diary.recent();
    m_model->removeRows(0, m_model->rowCount());
    // Defaults to the last row, or -1 when the list is empty; std::max below turns -1 into 0.
    int keepRow = int(m_entries.size()) - 1;
    for (const DiaryEntry &e : m_entries) {
        QList<QStandardItem *> items;
        auto *day = new QStandardItem(e.day());
        day->setEditable(false);
        auto *date = new QStandardItem;
        date->setData(e.date, Qt::EditRole);
        auto *time = new QStandardItem;
        time->setData(e.time.isValid() ? QVariant(e.time) : QVariant(), Qt::EditRole);
        auto *retain = new QStandardItem;
        retain->setCheckable(true);
        retain->setEditable(false);
        retain->setCheckState(e.retain ? Qt::Checked : Qt::Unchecked);
        items << day << date << time << new QStandardItem(e.text) << new QStandardItem(e.notes) << retain;
        // rowCount before appendRow is the index this row is about to take.
        if (keepId && e.id == keepId)
            keepRow = m_model->rowCount();
        m_model->appendRow(items);
    }
    if (!m_entries.empty())
        m_grid->setCurrentIndex(m_model->index(std::max(0, keepRow), Text));
    m_grid->resizeColumnToContents(Day);
    m_grid->resizeColumnToContents(Date);
    m_loading = false;
}

void AppointmentsWindow::rowEdited(int row)
{
    if (row < 0 || row >= int(m_entries.size()))
        return;
    DiaryEntry &e = m_entries[size_t(row)];
    e.date = m_model->item(row, Date)->data(Qt::EditRole).toDate();
    e.time = m_model->item(row, Time)->data(Qt::EditRole).toTime();
    // Only the first 60 characters are saved; the cell keeps the longer text until the next
    // reload.
    e.text = m_model->item(row, Text)->text().left(60);
    e.notes = m_model->item(row, Notes)->text();
    e.retain = m_model->item(row, Retain)->checkState() == Qt::Checked;
    m_diary.update(m_retainedView, e);
    // Day is derived from the date, so it is refreshed here; m_loading stops this setText from
    // calling rowEdited again.
    m_loading = true;
    m_model->item(row, Day)->setText(e.day());
    m_loading = false;
}

void AppointmentsWindow::deleteClicked()
{
    commitPendingEdit();
    if (m_retainedView) {
        // clearOld is given the prompter; the grid reloads only when it reports done.
        if (m_diary.clearOld(m_prompter).isDone())
            reload();
        return;
    }
    // With no current cell the row is -1 and nothing is deleted.
    const int row = m_grid->currentIndex().row();
    if (row < 0 || row >= int(m_entries.size()))
        return;
    m_diary.removeRecent(m_entries[size_t(row)].id);
    reload();
    // Keeps the same row index, or the new last row: deleting row 4 of 5 leaves 4 entries and
    // selects min(4, 3) = 3.
    if (!m_entries.empty())
        m_grid->setCurrentIndex(m_model->index(std::min(row, int(m_entries.size()) - 1), Text));
}

void AppointmentsWindow::commitPendingEdit()
{
    // A focus widget inside the viewport is an open cell editor. commitData and closeEditor are
    // protected in QAbstractItemView, so they are reached through invokeMethod.
    if (QWidget *editor = QApplication::focusWidget(); editor && m_grid->viewport()->isAncestorOf(editor)) {
        QMetaObject::invokeMethod(m_grid, "commitData", Q_ARG(QWidget *, editor));
        QMetaObject::invokeMethod(m_grid, "closeEditor", Q_ARG(QWidget *, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
}

void AppointmentsWindow::closeWindow()
{
    commitPendingEdit();
    // Calls done directly because accept and reject are overridden to call closeWindow, and
    // calling them here would loop.
    QDialog::done(QDialog::Accepted);
}

bool AppointmentsWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only the recent view deletes on Delete; in the retained view the key goes on to the grid.
    if (watched == m_grid && event->type() == QEvent::KeyPress && !m_retainedView
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        // An open cell editor takes its own keys; the grid sees Delete only between edits.
        deleteClicked();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace lumora::desktop
