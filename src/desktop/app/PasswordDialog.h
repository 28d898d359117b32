// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <optional>

class QLineEdit;

namespace lumora::platform {
class Prompter;
}

namespace lumora::desktop {

/// The password window: "Enter password (Max length 12 chars)", a masked entry of at most 12
/// characters, OK and Cancel. Typing beyond the limit shows the system's message.
class PasswordDialog final : public QDialog {
    Q_OBJECT
public:
    PasswordDialog(const QString &caption, platform::Prompter &prompter, QWidget *parent = nullptr);
    QLineEdit *entry() const { return m_entry; }

    /// Shows the window; the entry, or nullopt for Cancel.
    static std::optional<QString> ask(const QString &caption, platform::Prompter &prompter, QWidget *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    platform::Prompter &m_prompter;
    QLineEdit *m_entry;
};

} // namespace lumora::desktop
