// SPDX-License-Identifier: GPL-3.0-or-later
#include "comms/BackupDialog.h"

#include "platform/Prompter.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace lumora::desktop {

using S = QString;

// The auto-start countdown begins inside the constructor, so the dialog presses Start by itself
// even if exec is reached a little later.
BackupDialog::BackupDialog(platform::Prompter &prompter, const QString &path, bool automated, bool pathFixed,
                           QWidget *parent)
    : QDialog(parent), m_prompter(prompter)
{
    setObjectName(S("TfBackup"));
    setWindowTitle(S("Automatic backup"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(S("Type below the location or drive you wish to save to -"), this));
    auto *hint = new QLabel(S("For example  /media/backup  (a drive)  or  /home/garage/backup/  (a folder)"), this);
    hint->setObjectName(S("lHint"));
    v->addWidget(hint);
    m_path = new QLineEdit(path, this);
    m_path->setObjectName(S("edPath"));
    m_path->setAccessibleName(S("Path"));
    // With a fixed path the field cannot be edited, so textEdited never fires and the countdown
    // always runs out unless a button is pressed.
    m_path->setReadOnly(pathFixed);
    v->addWidget(m_path);
    m_automated = new QCheckBox(S("Automatic backup on Boot up"), this);
    m_automated->setChecked(automated);
    // Display only: it shows the automated flag passed in and cannot be changed here.
    m_automated->setEnabled(false);
    v->addWidget(m_automated);
    auto *buttons = new QHBoxLayout;
    m_start = new QPushButton(S("Start backup"), this);
    m_start->setObjectName(S("btnStart"));
    m_start->setDefault(true);
    m_cancel = new QPushButton(S("Cancel backup"), this);
    m_cancel->setObjectName(S("btnCancel"));
    buttons->addStretch();
    buttons->addWidget(m_start);
    buttons->addWidget(m_cancel);
    v->addLayout(buttons);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(kAutoStartMs);
    connect(m_timer, &QTimer::timeout, this, &BackupDialog::start);
    // textEdited fires only on user typing, not on setText; each keystroke restarts the full 18 s,
    // so typing at 17 s pushes the auto-start to 35 s.
    connect(m_path, &QLineEdit::textEdited, m_timer, qOverload<>(&QTimer::start));
    connect(m_start, &QPushButton::clicked, this, &BackupDialog::start);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_timer->start();
}

QString BackupDialog::path() const
{
    return m_path->text();
}

void BackupDialog::start()
{
    // A blank or all-space path stops the countdown, so the dialog waits until the next edit
    // restarts it instead of firing the same warning again.
    if (m_path->text().trimmed().isEmpty()) {
        m_timer->stop();
        m_prompter.inform(S("Sorry, you cannot have a blank location"));
        m_path->setFocus();
        return;
    }
    // Stopped before accept so a pending timeout cannot call start again on a finished dialog.
    m_timer->stop();
    accept();
}

std::optional<QString> DialogBackupWindow::choosePath(const QString &preset, bool automated, bool pathFixed)
{
    BackupDialog dialog(m_prompter, preset, automated, pathFixed, m_parent);
    // Cancel or closing the window gives no value; otherwise the text is returned untrimmed.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.path();
}

} // namespace lumora::desktop
