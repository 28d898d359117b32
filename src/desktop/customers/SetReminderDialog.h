// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "customers/Reminders.h"

#include <QDate>
#include <QDialog>

class QComboBox;

namespace lumora::desktop {

/// The set-reminder window "Set Reminder": the type, "In how long" (reset to "11 months" when
/// the type changes); OK sets the reminder from the base date, Cancel does nothing.
class SetReminderDialog final : public QDialog {
    Q_OBJECT
public:
    SetReminderDialog(customers::Reminders &reminders, int invoiceNo, const QDate &base, const QString &customer,
                      const QString &registration, QWidget *parent = nullptr);
    QComboBox *typeBox() const { return m_type; }
    QComboBox *periodBox() const { return m_period; }
    /// OK: sets the reminder (asking before an existing one of the type is replaced) and closes.
    void accept() override;

private:
    customers::Reminders &m_reminders;
    int m_invoiceNo;
    QDate m_base;
    QComboBox *m_type = nullptr;
    QComboBox *m_period = nullptr;
};

} // namespace lumora::desktop
