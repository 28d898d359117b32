// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comms/Backup.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTimer;

namespace lumora::platform {
class Prompter;
}

namespace lumora::desktop {

/// The "Automatic backup" window: where to back up to. "Start backup" is pressed by itself
/// after 18 seconds without typing, so unattended log-on and log-off backups always run.
class BackupDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kAutoStartMs = 18000;

    BackupDialog(platform::Prompter &prompter, const QString &path, bool automated, bool pathFixed,
                 QWidget *parent = nullptr);

    QString path() const;
    QLineEdit *pathEdit() const { return m_path; }
    QTimer *autoStartTimer() const { return m_timer; }
    QPushButton *startButton() const { return m_start; }

private:
    void start();

    platform::Prompter &m_prompter;
    QLineEdit *m_path = nullptr;
    QCheckBox *m_automated = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_cancel = nullptr;
    QTimer *m_timer = nullptr;
};

/// The backup window of the desktop for the backup flows.
class DialogBackupWindow final : public comms::BackupWindow {
public:
    DialogBackupWindow(platform::Prompter &prompter, QWidget *parent) : m_prompter(prompter), m_parent(parent) {}
    std::optional<QString> choosePath(const QString &preset, bool automated, bool pathFixed) override;

private:
    platform::Prompter &m_prompter;
    QWidget *m_parent;
};

} // namespace lumora::desktop
