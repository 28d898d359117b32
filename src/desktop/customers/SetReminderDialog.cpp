// SPDX-License-Identifier: GPL-3.0-or-later
#include "customers/SetReminderDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora::desktop {

// Keeps `reminders` by reference, so the `Reminders` object must outlive the dialog; in
// `OpenSetReminder` both are locals of the same call.
SetReminderDialog::SetReminderDialog(customers::Reminders &reminders, int invoiceNo, const QDate &base,
                                     const QString &customer, const QString &registration, QWidget *parent)
    : QDialog(parent), m_reminders(reminders), m_invoiceNo(invoiceNo), m_base(base)
{
    setWindowTitle(QStringLiteral("Set Reminder"));
    auto *layout = new QVBoxLayout(this);
    // The label appears only when at least one value is given; `trimmed()` drops the two-space gap
    // at either end, so customer "Smith" with no registration shows "Smith".
    if (!customer.isEmpty() || !registration.isEmpty())
        layout->addWidget(new QLabel(QStringLiteral("%1  %2").arg(customer, registration).trimmed(), this));
    auto *form = new QFormLayout;
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("Type"));
    m_type->addItems(reminders.types());
    // On this non-editable box the service type is selected only if `types()` lists it; otherwise
    // the first type stays selected.
    m_type->setCurrentText(customers::reminder::kService);
    m_period = new QComboBox(this);
    m_period->setObjectName(QStringLiteral("In how long"));
    m_period->addItems(customers::ReminderPeriods());
    m_period->setCurrentText(customers::reminder::kDefaultPeriod);
    form->addRow(QStringLiteral("Type"), m_type);
    form->addRow(QStringLiteral("In how long"), m_period);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected only after both boxes have their first selection, so building the dialog does not
    // fire this reset.
    connect(m_type, &QComboBox::currentIndexChanged, this,
            [this] { m_period->setCurrentText(customers::reminder::kDefaultPeriod); });
}

void SetReminderDialog::accept()
{
    // The due date counts from the base date given by the caller, not from today.
    const QDate due = customers::ReminderDueDate(m_base, m_period->currentText());
    // Answered No, the existing reminder is kept and the window closes all the same.
    m_reminders.set(m_invoiceNo, m_type->currentText(), due);
    QDialog::accept();
}

} // namespace lumora::desktop
