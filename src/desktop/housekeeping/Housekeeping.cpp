// SPDX-License-Identifier: GPL-3.0-or-later
#include "housekeeping/Housekeeping.h"

#include "app/Settings.h"
#include "app/Startup.h"
#include "housekeeping/StartOfDay.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"

#include <QCoreApplication>

namespace lumora::desktop {

QString NoOpenInvoiceSnapshotMessage()
{
    return QStringLiteral("There is no snapshot of the open invoices for today yet.\r\nIt is taken by the "
                          "start-of-day checks on the first start of the day.");
}

void InstallHousekeepingHooks(StartupHooks &hooks)
{
    // The hook passes each progress report to the splash callback first and then pumps the event
    // loop. User input events are excluded, so clicks and keys typed during the start-of-day
    // checks are not handled while a check is still running.
    hooks.startOfDay = [](AppContext &ctx, const platform::Progress &progress) {
        housekeeping::RunStartOfDay(ctx, [&progress](double fraction, const QString &status) {
            progress(fraction, status);
            // The splash repaints its status between the steps.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    };
}

void ViewOpenInvoiceSnapshot(const AppContext &ctx)
{
    // Without settings, a clock or a prompter, the snapshot can be neither located nor reported,
    // so the call returns silently.
    if (!ctx.settings || !ctx.clock || !ctx.prompter)
        return;
    const QString file = housekeeping::OpenInvoiceSnapshotFile(ctx.settings->dirs.data, ctx.clock->today());
    // An empty path from OpenInvoiceSnapshotFile means there is no snapshot for today. A missing
    // shell also leads to the message, because the file could not be opened anyway.
    if (file.isEmpty() || !ctx.shell) {
        ctx.prompter->inform(NoOpenInvoiceSnapshotMessage());
        return;
    }
    ctx.shell->openWithShell(file);
}

} // namespace lumora::desktop
