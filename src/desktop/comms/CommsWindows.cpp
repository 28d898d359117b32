// SPDX-License-Identifier: GPL-3.0-or-later
#include "comms/CommsWindows.h"

#include "app/ActivityLog.h"
#include "app/Settings.h"
#include "comms/BackupDialog.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"
#include "store/Store.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <unistd.h>

namespace lumora::desktop {

using S = QString;

DesktopBackup::DesktopBackup(const AppContext &ctx, QWidget *parent) : m_parent(parent)
{
    // Dereferences store, prompter, clock and registry, so all four must be set before a
    // DesktopBackup is built.
    m_ctx = std::make_unique<comms::BackupContext>(*ctx.store, *ctx.prompter, *ctx.clock, *ctx.registry);
    comms::BackupContext &b = *m_ctx;
    b.sessions = ctx.sessions;
    // The bool passed with each line is ignored; every line goes to the activity log.
    if (ActivityLog *log = ctx.log)
        b.log = [log](const QString &line, bool) { log->writeAlways(line); };
    if (const AppSettings *s = ctx.settings) {
        b.dataDirectory = s->dirs.data;
        b.reportsDirectory = s->dirs.reports;
        b.partPrefix = s->partPrefix;
        b.programVersion = s->version;
        b.viewingStation = s->viewingStation;
    } else {
        b.dataDirectory = ctx.store->location().dataDirectory;
        b.reportsDirectory = b.dataDirectory;
    }
    b.dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // The progress window is created on the first report only. A negative fraction updates just
    // the status. The fraction is scaled to 0–1000, so 0.25 sets 250. A null cancel text shows no
    // cancel button.
    b.progress = [this](double fraction, const QString &status) {
        if (!m_progress) {
            m_progress = new QProgressDialog(S("Backing up the data"), QString(), 0, 1000, m_parent);
            m_progress->setWindowTitle(S("Automatic backup"));
            m_progress->setWindowModality(Qt::WindowModal);
            m_progress->setMinimumDuration(500);
            // Set once, together with the window, so the destructor's single restore balances it.
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        if (fraction >= 0)
            m_progress->setValue(int(fraction * 1000));
        if (!status.isEmpty())
            m_progress->setLabelText(status);
        // Lets the window repaint during a long backup while keeping user input out until it ends.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

DesktopBackup::~DesktopBackup()
{
    // The cursor is restored only when the progress window was made, matching the single override
    // set in the progress callback.
    if (m_progress) {
        delete m_progress;
        QApplication::restoreOverrideCursor();
    }
}

void RunAutomaticBackupWindow(const AppContext &ctx, const QString &folderName, QWidget *parent)
{
    // Returns silently when any service needed by DesktopBackup is missing.
    if (!ctx.store || !ctx.prompter || !ctx.clock || !ctx.registry)
        return;
    DesktopBackup backup(ctx, parent);
    DialogBackupWindow window(*ctx.prompter, parent);
    try {
        // Only StoreError is turned into an error message; other exceptions leave this function.
        comms::RunAutomaticBackup(backup.context(), window, folderName);
    } catch (const store::StoreError &e) {
        ctx.prompter->error(e.message());
    }
}

TableChoiceDialog::TableChoiceDialog(const QStringList &tables, QWidget *parent) : QDialog(parent)
{
    setObjectName(S("TableChoice"));
    setWindowTitle(S("Export to CSV"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(S("Choose the tables to export"), this));
    m_list = new QListWidget(this);
    m_list->setObjectName(S("lstTables"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->addItems(tables);
    // The first table is preselected, so OK without touching the list exports it.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    v->addWidget(m_list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(buttons);
}

QStringList TableChoiceDialog::chosen() const
{
    QStringList out;
    // Returns names in list order, not in the order they were clicked.
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected())
            out << m_list->item(i)->text();
    return out;
}

void ExportCsvWindow(const AppContext &ctx, QWidget *parent)
{
    TableChoiceDialog dialog(comms::BackupTables(*ctx.store), parent);
    // An empty selection is handled like Cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.chosen().isEmpty())
        return;
    const QString reports = ctx.settings ? ctx.settings->dirs.reports : ctx.store->location().dataDirectory;
    std::function<void(const QString &)> log;
    if (ActivityLog *l = ctx.log)
        log = [l](const QString &line) { l->writeAlways(line); };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        comms::ExportTablesToCsv(*ctx.store, dialog.chosen(), reports, log);
    } catch (const store::StoreError &e) {
        // The cursor is restored before each message box so the box is not shown under the wait
        // cursor.
        QApplication::restoreOverrideCursor();
        ctx.prompter->error(e.message());
        return;
    }
    QApplication::restoreOverrideCursor();
    ctx.prompter->inform(comms::CsvWrittenMessage(reports));
}

QString ImportUtilityMissingMessage()
{
    return S("Cannot find the import utility !");
}

void StartRestore(const AppContext &ctx, const std::function<bool()> &askPassword, const QString &utility,
                  QWidget *mainWindow)
{
    // The password check comes first; a false result ends the restore with no message.
    if (!askPassword())
        return;
    // Missing utility path and missing shell both give the same message.
    if (utility.isEmpty() || !ctx.shell) {
        ctx.prompter->error(ImportUtilityMissingMessage());
        return;
    }
    // Built here only to supply the user backup directory as the file chooser's start folder.
    DesktopBackup backup(ctx, mainWindow);
    const auto file = ctx.prompter->chooseFile(S("Restore from previous backup"),
                                               backup.context().userBackupDirectory(), S("Backups (*.zip)"));
    if (!file)
        return;
    const store::StoreLocation &where = ctx.store->location();
    // Passes this process's id with --wait-for so the utility waits for this program to end before
    // restoring over its data directory.
    QStringList args{S("restore"), *file, S("--yes"), S("--wait-for"), QString::number(::getpid()),
                     S("--data"), where.dataDirectory};
    // A PostgreSQL store also needs its URL, since the data directory alone does not locate it.
    if (ctx.store->isPostgreSQL())
        args << S("--store") << where.url;
    if (!ctx.shell->startProgram(utility, args)) {
        ctx.prompter->error(ImportUtilityMissingMessage());
        return;
    }
    // Closing the main window lets this process end, which the utility is waiting for.
    if (mainWindow)
        mainWindow->close();
}

} // namespace lumora::desktop
