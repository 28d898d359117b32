// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WidgetPrompter.h"
#include "platform/PromptCheck.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace lumora::desktop {

namespace {
// Windows line ends are turned into single newlines before the text is shown.
QString shown(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t;
}
QString title()
{
    // Every box and dialog here uses the application's display name as its title.
    return QApplication::applicationDisplayName();
}
} // namespace

void WidgetPrompter::inform(const QString &text)
{
    // Each prompt passes its text to refuseInsideTransaction before any window is shown.
    platform::refuseInsideTransaction(text);
    QMessageBox::information(m_parent, title(), shown(text));
}

void WidgetPrompter::warn(const QString &text)
{
    platform::refuseInsideTransaction(text);
    QMessageBox::warning(m_parent, title(), shown(text));
}

void WidgetPrompter::error(const QString &text)
{
    platform::refuseInsideTransaction(text);
    QMessageBox::critical(m_parent, title(), shown(text));
}

bool WidgetPrompter::confirm(const QString &text)
{
    platform::refuseInsideTransaction(text);
    // Yes is the default button. No, or closing the box, gives false.
    return QMessageBox::question(m_parent, title(), shown(text), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes)
        == QMessageBox::Yes;
}

platform::Answer WidgetPrompter::ask(const QString &text)
{
    platform::refuseInsideTransaction(text);
    switch (QMessageBox::question(m_parent, title(), shown(text),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return platform::Answer::Yes;
    case QMessageBox::No:
        return platform::Answer::No;
    default:
        // Cancel, Escape and closing the box all give Cancel.
        return platform::Answer::Cancel;
    }
}

std::optional<QString> WidgetPrompter::askValue(const QString &text, const QString &initial)
{
    platform::refuseInsideTransaction(text);
    bool ok = false;
    const QString v = QInputDialog::getText(m_parent, title(), shown(text), QLineEdit::Normal, initial, &ok);
    // `ok` is false only when the dialog is cancelled. An accepted empty text is returned as an
    // empty string, which is distinct from nullopt.
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<QString> WidgetPrompter::askPassword(const QString &text)
{
    platform::refuseInsideTransaction(text);
    bool ok = false;
    // The entry is masked and starts empty.
    const QString v = QInputDialog::getText(m_parent, title(), shown(text), QLineEdit::Password, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<QString> WidgetPrompter::chooseFile(const QString &caption, const QString &directory,
                                                  const QString &filter)
{
    platform::refuseInsideTransaction(caption);
    const QString f = QFileDialog::getOpenFileName(m_parent, caption, directory, filter);
    // An empty path is the file dialog's way of saying it was cancelled.
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

std::optional<QString> WidgetPrompter::chooseFolder(const QString &caption, const QString &directory)
{
    platform::refuseInsideTransaction(caption);
    const QString f = QFileDialog::getExistingDirectory(m_parent, caption, directory);
    // As for chooseFile(), an empty path means the dialog was cancelled.
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

} // namespace lumora::desktop
