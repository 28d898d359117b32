// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FirstInvoiceDialog.h"

#include "app/SystemSettings.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace lumora::desktop {

FirstInvoiceDialog::FirstInvoiceDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfInvNo"));
    setWindowTitle(kFirstInvoiceCaption);
    auto *layout = new QVBoxLayout(this);
    m_entry = new QLineEdit(this);
    m_entry->setObjectName(QStringLiteral("edInvNo"));
    // The validator lets only one to nine digits be typed. OK is not tied to the validator, so
    // number() can still return an empty text.
    m_entry->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,9}")), m_entry));
    layout->addWidget(m_entry);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Returns the raw text; converting it to a number is left to the caller.
QString FirstInvoiceDialog::number() const { return m_entry->text(); }

} // namespace lumora::desktop
