// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/AppContext.h"
#include "comms/Backup.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class QListWidget;
class QProgressDialog;

namespace lumora::desktop {

/// The backup flows' context on the desktop: the program's store, settings and log, with a
/// progress window while a backup is written.
class DesktopBackup {
public:
    DesktopBackup(const AppContext &ctx, QWidget *parent);
    ~DesktopBackup();
    comms::BackupContext &context() { return *m_ctx; }

private:
    std::unique_ptr<comms::BackupContext> m_ctx;
    QWidget *m_parent;
    QProgressDialog *m_progress = nullptr;
};

/// The log-on or log-off backup with the backup window (which starts by itself after 18 s).
void RunAutomaticBackupWindow(const AppContext &ctx, const QString &folderName, QWidget *parent = nullptr);

/// Chooses the tables to export as CSV (several may be chosen).
class TableChoiceDialog final : public QDialog {
    Q_OBJECT
public:
    TableChoiceDialog(const QStringList &tables, QWidget *parent = nullptr);
    QStringList chosen() const;
    QListWidget *list() const { return m_list; }

private:
    QListWidget *m_list = nullptr;
};

/// "Data - EXPORT to CSV": the chosen tables into the reports directory, then the message.
void ExportCsvWindow(const AppContext &ctx, QWidget *parent);

/// "Cannot find the import utility !"
QString ImportUtilityMissingMessage();

/// "Data - RESTORE from previous backup": asks the password and the backup, starts the restore
/// utility (lumora-admin) detached, waiting for this program to end, and closes the main window.
/// `utility` is the lumora-admin program to start; empty when it is not installed.
void StartRestore(const AppContext &ctx, const std::function<bool()> &askPassword, const QString &utility,
                  QWidget *mainWindow);

} // namespace lumora::desktop
