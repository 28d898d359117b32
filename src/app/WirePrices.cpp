// SPDX-License-Identifier: GPL-3.0-or-later
#include "WirePrices.h"
#include "ProgramServices.h"

#include "app/ActivityLog.h"
#include "app/Helpers.h"
#include "app/SystemSettings.h"
#include "app/Settings.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "prices/PriceMaintenance.h"
#include "prices/PriceWindows.h"
#include "sales/MainWindow.h"
#include "stock/StockContext.h"
#include "store/StoreError.h"

#include <QDir>
#include <QGuiApplication>

#include <memory>

namespace lumora::app {

namespace {

// S is only shorthand for QStringLiteral in this file's menu captions.
#define S QStringLiteral

const QString kManage = S("&Utilities/Manage DATA/");

/// Runs a maintenance walk with the hourglass; a store fault is shown and nothing was changed.
void run(platform::Prompter &prompter, const std::function<void()> &work)
{
    // The cursor is restored before the error is shown, so the message box does not appear under
    // the hourglass; when work succeeds it is restored after.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        work();
    } catch (const store::StoreError &e) {
        QGuiApplication::restoreOverrideCursor();
        prompter.error(e.message());
        return;
    }
    QGuiApplication::restoreOverrideCursor();
}

} // namespace

void wirePrices(desktop::MainWindow &window, stock::StockContext &stock)
{
    const AppContext &app = window.services().ctx;
    // The price maintenance works on the same services as the stock windows.
    auto ctx = std::make_shared<prices::PriceContext>(stock.services());
    ctx->sessions = app.sessions;
    bool viewingStation = false;
    if (const AppSettings *settings = app.settings) {
        ctx->dataDirectory = settings->dirs.data;
        viewingStation = settings->viewingStation;
    }
    // The registry's backup directory wins; when it is missing or empty, "backup" under the data
    // directory is used, e.g. data "/srv/data" gives "/srv/data/backup".
    const QString backup = app.registry ? app.registry->text(setting::kBackup, S("Directory")) : QString();
    ctx->backupDirectory = backup.isEmpty() ? QDir(ctx->dataDirectory).filePath(S("backup")) : backup;
    platform::Prompter &prompter = stock.prompter;
    // ResetPrices receives this as its preview callback, and the preview window's answer is
    // returned to it.
    const auto preview = [&window](const prices::PricePlan &plan) { return desktop::ShowPricePreview(&window, plan); };

    // Each call makes a handler bound to one reset kind; prompter is captured by reference, so
    // stock must outlive the handlers.
    const auto reset = [&window, ctx, &prompter, preview](prices::ResetKind kind) {
        return [ctx, &prompter, preview, kind] { run(prompter, [&] { prices::ResetPrices(*ctx, kind, preview); }); };
    };
    window.setHandler(kManage + S("Prices - reset BASE prices back to current cost price"), reset(prices::ResetKind::Base));
    const QString trade = kManage + S("Prices - reset TRADE prices to be a percentage less than retail/");
    window.setHandler(trade + S("5% less"), reset(prices::ResetKind::Trade5));
    window.setHandler(trade + S("7.5% less"), reset(prices::ResetKind::Trade7_5));
    window.setHandler(trade + S("10% less"), reset(prices::ResetKind::Trade10));
    window.setHandler(kManage + S("Prices - reset MAIN AGENT TRADE to the standard formula"),
                      reset(prices::ResetKind::MainFormula));
    // The global adjustment window opens only after the system password is accepted; the
    // viewing-station setting is fixed at wiring time.
    window.setHandler(kManage + S("Prices - make GLOBAL adjustments to SELLING prices"), [&window, ctx, viewingStation] {
        if (!window.askSystemPassword())
            return;
        desktop::PriceIncreaseWindow utility(*ctx, viewingStation, &window);
        utility.exec();
    });
    // Each clean-up runs through run, so a store fault is shown as an error and the handler
    // returns normally.
    window.setHandler(kManage + S("Stock - remove spaces from the bin location"),
                      [ctx, &prompter] { run(prompter, [&] { prices::CleanBins(*ctx); }); });
    window.setHandler(kManage + S("Stock - remove items which are NOT stocked parts (NIL stock and NO bin)"),
                      [ctx, &prompter] { run(prompter, [&] { prices::RemoveReferenceOnly(*ctx); }); });
    window.setHandler(kManage + S("Stock - remove all record locks"),
                      [ctx, &prompter] { run(prompter, [&] { prices::RemoveRecordLocks(*ctx); }); });
}

} // namespace lumora::app
