// SPDX-License-Identifier: GPL-3.0-or-later
#include "WireComms.h"

#include "app/Settings.h"
#include "comms/BackupDialog.h"
#include "comms/CommsWindows.h"
#include "comms/Support.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "sales/MainWindow.h"
#include "store/Store.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace lumora::app {

namespace {

using S = QString;

const QString kManage = S("&Utilities/Manage DATA/");

/// lumora-admin beside the desktop program (installed), or in the build tree.
QString restoreUtility()
{
    // The installed location is checked first, then the build tree. Returns empty when neither
    // file is executable.
    const QDir exe(QCoreApplication::applicationDirPath());
    for (const QString &candidate : {exe.filePath(S("lumora-admin")), exe.filePath(S("../cli/lumora-admin"))})
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).absoluteFilePath();
    return {};
}

/// Where the help manual may be: installed beside the program, or made by the build.
QStringList helpFolders(const AppContext &ctx)
{
    const QDir exe(QCoreApplication::applicationDirPath());
    QStringList folders;
    // The settings' program folder comes first, then the installed share folder, then the build's
    // folder when it is defined.
    if (ctx.settings)
        folders << QDir(ctx.settings->dirs.program).filePath(S("help"));
    folders << exe.filePath(S("../share/lumora/help"));
#ifdef LUMORA_BUILD_HELP_DIR
    folders << S(LUMORA_BUILD_HELP_DIR);
#endif
    return folders;
}

} // namespace

void wireComms(desktop::MainWindow &window)
{
    // Copied by value, so each handler keeps its own context.
    const AppContext ctx = window.services().ctx;
    // Any missing piece leaves the whole Manage DATA and Help wiring undone.
    if (!ctx.store || !ctx.prompter || !ctx.clock || !ctx.registry)
        return;
    // Turns a StoreError from the work into an error message. Other exceptions pass through.
    auto guarded = [ctx](const std::function<void()> &work) {
        try {
            work();
        } catch (const store::StoreError &e) {
            ctx.prompter->error(e.message());
        }
    };

    // Every click builds a new backup context and dialog, which are released when the handler
    // returns.
    window.setHandler(kManage + S("Data - BACKUP to HDD (dated location)"), [ctx, &window, guarded] {
        guarded([&] {
            desktop::DesktopBackup backup(ctx, &window);
            desktop::DialogBackupWindow dialog(*ctx.prompter, &window);
            comms::RunDatedBackup(backup.context(), dialog);
        });
    });
    window.setHandler(kManage + S("Data - EXPORT to ZIP for VARNWELL"), [ctx, &window, guarded] {
        guarded([&] {
            desktop::DesktopBackup backup(ctx, &window);
            desktop::DialogBackupWindow dialog(*ctx.prompter, &window);
            comms::RunExchangeExport(backup.context(), dialog);
        });
    });
    // Not wrapped in guarded. It is given the window's password question and the utility path,
    // which may be empty.
    window.setHandler(kManage + S("Data - RESTORE from previous backup"), [ctx, &window] {
        desktop::StartRestore(ctx, [&window] { return window.askSystemPassword(); }, restoreUtility(), &window);
    });
    // The same handler sits under two menu paths.
    auto csv = [ctx, &window] { desktop::ExportCsvWindow(ctx, &window); };
    window.setHandler(kManage + S("Data - EXPORT to CSV"), csv);
    window.setHandler(S("MANAGEMENT/Export DATA to CSV files"), csv);

    // Help.
    window.setHandler(S("&Help/CLIENT web site"), [ctx] {
        // Without a shell, the Help items do nothing and show no message.
        if (ctx.shell)
            comms::OpenSupportPage(*ctx.prompter, *ctx.shell, comms::ReadSupportSettings(*ctx.registry).clientWebPage);
    });
    window.setHandler(S("&Help/ON LINE support session"), [ctx] {
        if (ctx.shell)
            comms::OpenSupportPage(*ctx.prompter, *ctx.shell,
                                   comms::ReadSupportSettings(*ctx.registry).remoteSupportPage);
    });
    // The help folders are looked up again on every click.
    window.setHandler(S("&Help/HELP Contents"), [ctx] {
        if (ctx.shell)
            comms::OpenHelpContents(*ctx.prompter, *ctx.shell, comms::FindHelpManual(helpFolders(ctx)));
    });
    window.setHandler(S("&Help/SEND DATA to Lumora Support"), [ctx, &window, guarded] {
        guarded([&] {
            desktop::DesktopBackup backup(ctx, &window);
            desktop::DialogBackupWindow dialog(*ctx.prompter, &window);
            comms::SupportContext support{backup.context()};
            support.shell = ctx.shell;
            // Sets and restores an override cursor for each busy period. Qt stacks override
            // cursors, so every on needs a matching off.
            support.busy = [](bool on) {
                if (on)
                    QApplication::setOverrideCursor(Qt::WaitCursor);
                else
                    QApplication::restoreOverrideCursor();
            };
            comms::SendDataToSupport(support, dialog);
        });
    });
}

} // namespace lumora::app
