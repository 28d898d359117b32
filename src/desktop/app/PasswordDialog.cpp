// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PasswordDialog.h"

#include "app/Password.h"
#include "platform/Prompter.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace lumora::desktop {

PasswordDialog::PasswordDialog(const QString &caption, platform::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TPasswordDlg"));
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(password::kLabel, this));
    m_entry = new QLineEdit(this);
    m_entry->setObjectName(QStringLiteral("Password"));
    m_entry->setEchoMode(QLineEdit::Password);
    // The maximum length makes the line edit itself drop any extra characters. The event filter
    // adds the message shown to the user.
    m_entry->setMaxLength(kPasswordMaxLength);
    m_entry->installEventFilter(this);
    layout->addWidget(m_entry);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool PasswordDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A printable key typed when the entry is already full and nothing is selected shows the limit
    // message and is consumed. With 12 characters typed, the 13th key gives the message instead of
    // being silently dropped.
    if (watched == m_entry && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        if (!text.isEmpty() && text.at(0).isPrint() && m_entry->text().size() >= kPasswordMaxLength
            && !m_entry->hasSelectedText()) {
            m_prompter.inform(password::kMaxLength);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<QString> PasswordDialog::ask(const QString &caption, platform::Prompter &prompter, QWidget *parent)
{
    // The dialog lives on the stack and exec() blocks until OK or Cancel.
    PasswordDialog d(caption, prompter, parent);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    // OK with an empty entry gives an empty text, not nullopt; only Cancel or closing the window
    // gives nullopt.
    return d.m_entry->text();
}

} // namespace lumora::desktop
