// SPDX-License-Identifier: GPL-3.0-or-later
#include "customers/ContactDialog.h"

#include "customers/Countries.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"

#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace lumora::desktop {

ContactDialog::ContactDialog(customers::CustomerContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_editor(ctx)
{
    setWindowTitle(QStringLiteral("Contact details"));
    auto *form = new QFormLayout;
    // Pairs of row label and field name; their order is both the form order and the Up/Down order.
    // Contact 2's empty label leaves it under the Contacts row.
    const QList<QPair<const char *, const char *>> order{
        {"Work", "Telephone 1"},  {"Home", "Telephone 2"},   {"Mobile", "Mobile"},
        {"Fax", "Fax"},           {"Shipping number", "Shipping Telephone"},
        {"Contacts", "Contact 1"}, {"", "Contact 2"},        {"Card No", "Credit Card"},
        {"From", "Credit Card From"}, {"To", "Credit Card Expiry"}, {"Issue", "Card Issue No"}};
    // Digits and spaces of any length, including none.
    const auto digits = QRegularExpression(QStringLiteral("[0-9 ]*"));
    for (const auto &[label, name] : order) {
        auto *e = new QLineEdit(this);
        const QString field = QString::fromLatin1(name);
        e->installEventFilter(this);
        if (field.startsWith(QLatin1String("Telephone")) || field == QLatin1String("Mobile") || field == QLatin1String("Fax")
            || field == QLatin1String("Shipping Telephone") || field == QLatin1String("Card Issue No"))
            e->setValidator(new QRegularExpressionValidator(digits, e));
        // The trailing space matches the From and Expiry fields but not "Credit Card" itself. '9'
        // in the mask needs a digit, so "12/__" is not acceptable input.
        if (field.startsWith(QLatin1String("Credit Card ")))
            e->setInputMask(QStringLiteral("99/99;_"));
        m_lines.append({field, e});
        form->addRow(QString::fromLatin1(label), e);
    }
    // Cannot be null, since "Credit Card" is in the list above.
    m_card = field(QStringLiteral("Credit Card"));
    m_card->setReadOnly(true); // shown masked; the record window reveals and changes it
    m_secNo = new QLineEdit(this);
    // Disabled and never read or posted.
    m_secNo->setEnabled(false);
    m_secNo->setToolTip(QStringLiteral("The card security number is never stored"));
    form->addRow(QStringLiteral("Sec No"), m_secNo);
    m_email = new QLineEdit(this);
    // Filtered for double-click mail and the idle restart; it is not in m_lines, so Up/Down never
    // reach it.
    m_email->installEventFilter(this);
    form->addRow(QStringLiteral("E Mail"), m_email);
    m_country = new QComboBox(this);
    m_country->addItems(customers::CountryChoices());
    form->addRow(QStringLiteral("Country"), m_country);

    auto *copy = new QPushButton(QStringLiteral("Copy to clipboard "), this);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    // Neither button becomes default when focused, so Enter in a field does not copy or post.
    for (QPushButton *b : {copy, close})
        b->setAutoDefault(false);
    connect(copy, &QPushButton::clicked, this, &ContactDialog::copyAddress);
    connect(close, &QPushButton::clicked, this, &ContactDialog::postAndClose);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(copy);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // Started by open and restarted by key presses in watched fields; when it runs out, the
    // entries are posted and the dialog closes.
    m_idle.setSingleShot(true);
    m_idle.setInterval(kIdleMs);
    connect(&m_idle, &QTimer::timeout, this, &ContactDialog::postAndClose);
}

// Linear search by field name; unknown names give nullptr.
QLineEdit *ContactDialog::field(const QString &name) const
{
    for (const auto &[f, e] : m_lines)
        if (f == name)
            return e;
    return nullptr;
}

bool ContactDialog::open(int customerId, int ownInvoice)
{
    // On failure nothing is filled and the idle timer is not started.
    if (!m_editor.openExisting(customerId, ownInvoice).isDone())
        return false;
    for (const auto &[f, e] : m_lines)
        e->setText(m_editor.text(f));
    // Overwrites the full number the loop just set with the masked form.
    m_card->setText(m_editor.maskedCardNumber());
    m_email->setText(m_editor.text(QStringLiteral("E-Mail")));
    m_country->setCurrentText(customers::CountryShown(m_editor.text(QStringLiteral("Country"))));
    m_idle.start();
    return true;
}

void ContactDialog::postAndClose()
{
    m_idle.stop();
    // Without a customer nothing is posted, but the dialog still closes as accepted.
    if (m_editor.customerId() >= 0) {
        for (const auto &[f, e] : m_lines) {
            if (e == m_card)
                continue;
            // Masked fields with incomplete input are saved empty, so "12/__" in From becomes "";
            // unmasked fields are saved as typed.
            m_editor.setValue(f, e->hasAcceptableInput() || e->inputMask().isEmpty() ? e->text() : QString());
        }
        m_editor.setValue(QStringLiteral("E-Mail"), m_email->text());
        // The second country choice is stored as an empty value; any other is stored as its shown
        // text.
        m_editor.setValue(QStringLiteral("Country"), m_country->currentIndex() == 1 ? QString() : m_country->currentText());
        m_editor.post();
    }
    accept();
}

void ContactDialog::mail()
{
    const QString address = m_email->text().trimmed();
    if (address.isEmpty())
        return;
    const QString url = customers::MailtoUrl(address, customers::CompanyName(m_ctx.store));
    // A missing shell and a failed open give the same message.
    if (!m_ctx.shell || !m_ctx.shell->openWithShell(url))
        m_ctx.prompter.inform(QStringLiteral("An error occurred."));
}

void ContactDialog::copyAddress()
{
    // Copies the e-mail text as typed, without the trimming mail() applies.
    QGuiApplication::clipboard()->setText(m_email->text());
}

bool ContactDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // Any key in a watched field, the e-mail field included, restarts the idle countdown.
        m_idle.start();
        auto *key = static_cast<QKeyEvent *>(event);
        for (int i = 0; i < m_lines.size(); ++i) {
            if (m_lines.at(i).second != watched)
                continue;
            // Down on the last field or Up on the first is not taken and goes on to the field.
            if (key->key() == Qt::Key_Down && i + 1 < m_lines.size()) {
                m_lines.at(i + 1).second->setFocus();
                return true;
            }
            if (key->key() == Qt::Key_Up && i > 0) {
                m_lines.at(i - 1).second->setFocus();
                return true;
            }
        }
    }
    if (watched == m_email && event->type() == QEvent::MouseButtonDblClick) {
        mail();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ContactDialog::keyPressEvent(QKeyEvent *event)
{
    // PageDown that reaches the dialog itself posts and closes, like the Close button.
    if (event->key() == Qt::Key_PageDown) {
        postAndClose();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace lumora::desktop
