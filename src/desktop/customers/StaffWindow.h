// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "customers/Staff.h"
#include "print/Report.h"

#include <QDialog>

#include <functional>
#include <vector>

class QComboBox;
class QDateEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace lumora::desktop {

/// The employees window "Current Employees": Name, Hourly Cost and Left edited in place; "New",
/// "Delete", "Show all"/"Current", "Notes" and "&Close".
class StaffWindow final : public QDialog {
    Q_OBJECT
public:
    StaffWindow(customers::CustomerContext &ctx, QWidget *parent = nullptr);
    const std::vector<customers::Employee> &employees() const { return m_employees; }
    QTableView *grid() const { return m_grid; }
    QStandardItemModel *model() const { return m_model; }
    QPushButton *button(const QString &caption) const;
    bool showsAll() const { return m_all; }

    void addEmployee();
    void deleteEmployee();
    void toggleAll();
    void notes();
    void closeWindow();
    void reject() override { closeWindow(); }

private:
    void reload(int keepNumber = 0);
    void rowEdited(int row);
    void commitPendingEdit();

    customers::CustomerContext &m_ctx;
    customers::StaffList m_staff;
    std::vector<customers::Employee> m_employees;
    bool m_all = false;
    bool m_loading = false;
    QTableView *m_grid = nullptr;
    QStandardItemModel *m_model = nullptr;
    QPushButton *m_allButton = nullptr;
};

/// The labour analysis options "Select report options . . .": start and end dates and the kind
/// of report; OK previews the report.
class LabourOptionsDialog final : public QDialog {
    Q_OBJECT
public:
    LabourOptionsDialog(customers::CustomerContext &ctx, QString company, QString dateFormat,
                        std::function<void(const print::Report &)> preview, QWidget *parent = nullptr);
    QDateEdit *startDate() const { return m_start; }
    QDateEdit *endDate() const { return m_end; }
    QComboBox *kindBox() const { return m_kind; }
    /// OK: the report of the chosen period and kind, previewed; the window stays for another.
    void accept() override;

private:
    customers::CustomerContext &m_ctx;
    QString m_company;
    QString m_dateFormat;
    std::function<void(const print::Report &)> m_preview;
    QDateEdit *m_start = nullptr;
    QDateEdit *m_end = nullptr;
    QComboBox *m_kind = nullptr;
};

/// The Settings menu's "Employees": refused while labour tracking is off, then the system
/// password, then the employees window.
void OpenEmployees(QWidget *parent, customers::CustomerContext &ctx);
/// The Reports menu's "La&bour Analysis": refused while labour tracking is off, then the system
/// password, then the options window.
void OpenLabourAnalysis(QWidget *parent, customers::CustomerContext &ctx, const QString &company,
                        const QString &dateFormat, const std::function<void(const print::Report &)> &preview);

} // namespace lumora::desktop
