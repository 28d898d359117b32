// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"
#include "customers/CustomerContext.h"
#include "print/Report.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace lumora::customers {

/// The texts of the employees and the labour analysis.
namespace staff {
QString trackingOff();         ///< the Employees entry with labour tracking off
QString analysisOff();         ///< the Labour Analysis entry with labour tracking off
QString analysisOffOnClose();  ///< closing the employees window with labour tracking off
QString employeesCaption();    ///< "Current Employees"
QString optionsCaption();      ///< "Select report options . . ."
} // namespace staff

/// One employee.
struct Employee {
    int number = 0;
    QString name;
    QString notes;
    Money hourlyCost;
    bool left = false;
};

/// Whether labour tracking is on (System "Labour").
bool LabourTrackingOn(store::Store &store);

/// The employees (`Staff`).
class StaffList {
public:
    explicit StaffList(CustomerContext &ctx) : m_ctx(ctx) {}
    /// The employees by number; those who have left only when `all`.
    std::vector<Employee> list(bool all);
    /// "New": an employee numbered from the "Staff #" counter, not left. Nullopt when the counter
    /// could not be had (the busy message was shown).
    std::optional<Employee> add();
    /// Writes an edited employee (name, hourly cost, left, notes).
    void update(const Employee &employee);
    /// "Delete": removes the employee. Labour lines keep the number; the analysis shows their
    /// work under an empty name.
    void remove(int number);

private:
    CustomerContext &m_ctx;
};

/// How the labour analysis is summarised.
enum class LabourReportKind { Employee, Type, Detail };

/// One row of the labour analysis.
struct LabourRow {
    QString employee;
    QString description;
    double hours = 0;
    Money earnings;
    std::optional<double> average; ///< earnings ÷ hours rounded to 2 places; empty at 0 hours
};

/// The labour ("s2") lines of history invoices dated from `from` to `to` inclusive, totalled per
/// (employee, description) with every quantity and amount rounded to two places as it is added,
/// then summarised by the kind, in key order. An employee who has left, or is not on file, is an
/// empty name.
std::vector<LabourRow> LabourAnalysis(store::Store &store, const QDate &from, const QDate &to, LabourReportKind kind);

/// The labour report: titled with the company, named "Labour Report from <start> to <end>"
/// with " based on employees", " based on labour type" or " with all details", a "Total" of the
/// earnings.
print::Report LabourReport(const std::vector<LabourRow> &rows, LabourReportKind kind, const QString &company,
                           const QDate &from, const QDate &to, const QString &dateFormat);

} // namespace lumora::customers
