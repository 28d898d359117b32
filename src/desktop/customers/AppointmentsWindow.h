// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "customers/Diary.h"

#include <QDialog>

#include <vector>

class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTableView;

namespace lumora::platform {
class Prompter;
}

namespace lumora::desktop {

/// The appointments window "Appointments": the recent quotes (28 days) or the retained ones in
/// an editable grid (Day, Date with a date picker, Time, Appointment, Notes, Retain), the delete
/// button ("Delete Quote" / "Clear old Quotes") and "&Close". Entries older than 28 days that are
/// not retained leave the recent list when the window opens.
class AppointmentsWindow final : public QDialog {
    Q_OBJECT
public:
    /// Opens the diary; with a customer name, a quote entry for that customer is added first and
    /// left in edit on its Notes.
    AppointmentsWindow(customers::Diary &diary, platform::Prompter &prompter, const QString &customerName = {},
                       QWidget *parent = nullptr);

    bool showsRetained() const { return m_retainedView; }
    void showRetained(bool on);
    const std::vector<customers::DiaryEntry> &entries() const { return m_entries; }
    QTableView *grid() const { return m_grid; }
    QStandardItemModel *model() const { return m_model; }
    QPushButton *deleteButton() const { return m_delete; }
    /// The delete button: deletes the current recent entry, or clears the retained ones.
    void deleteClicked();
    void accept() override { closeWindow(); }
    void reject() override { closeWindow(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reload(qint64 keepId = 0);
    void rowEdited(int row);
    void closeWindow();
    void commitPendingEdit();

    customers::Diary &m_diary;
    platform::Prompter &m_prompter;
    bool m_retainedView = false;
    bool m_loading = false;
    std::vector<customers::DiaryEntry> m_entries;
    QRadioButton *m_recent = nullptr;
    QRadioButton *m_retained = nullptr;
    QTableView *m_grid = nullptr;
    QStandardItemModel *m_model = nullptr;
    QPushButton *m_delete = nullptr;
};

} // namespace lumora::desktop
