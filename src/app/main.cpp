// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program: wires the concrete implementations together, runs the start-up with the
// splash window and opens the main window.
#include "databank/Databank.h"
#include "app/BranchSelectDialog.h"
#include "app/Conventions.h"
#include "app/DesktopShell.h"
#include "app/GuardedApplication.h"
#include "app/PasswordDialog.h"
#include "app/Settings.h"
#include "app/SharedFiles.h"
#include "app/SplashWindow.h"
#include "app/Startup.h"
#include "housekeeping/Housekeeping.h"
#include "app/WidgetPrompter.h"
#include "comms/CommsWindows.h"
#include "customers/Vehicles.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/SystemInfo.h"
#include "purchasing/OrderManager.h"
#include "sales/MainWindow.h"
#include "Wiring.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QLocale>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

bool haveDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return true; // offscreen, vnc… chosen on purpose
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

/// Processes window events while waiting between retries, so the windows stay responsive.
class EventLoopWaiter final : public lumora::platform::Waiter {
public:
    void waitSeconds(int seconds) override
    {
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
};

/// "--help" and "--version" print and end before any window: they need no display (the manual
/// page is written from them at build time).
bool onlyPrints(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--help" || a == "-h" || a == "--help-all" || a == "--version" || a == "-v")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (onlyPrints(argc, argv) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!haveDisplay()) {
        std::fprintf(stderr,
                     "lumora: no display was found (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                     "Start it from a desktop session, under a virtual display (xvfb-run ./run.sh),\n"
                     "or use the headless tool: build/src/cli/lumora-admin --help\n");
        return 2;
    }
    lumora::desktop::GuardedApplication app(argc, argv); // storage faults of a slot are shown, not fatal
    QApplication::setOrganizationName(QStringLiteral("Lumora Software"));
    QApplication::setApplicationName(QStringLiteral("Lumora"));
    QApplication::setApplicationDisplayName(QStringLiteral("VARNWELL GARAGE MANAGER"));
    QApplication::setApplicationVersion(QStringLiteral(LUMORA_VERSION));
    // The menu entry's name and icon follow the window on desktops that match them by file.
    QGuiApplication::setDesktopFileName(QStringLiteral("lumora"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("lumora"),
                                                 QIcon(lumora::FindSharedFile(QStringLiteral("pictures/lumora.svg")))));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Garage parts counter and workshop manager: stock, estimates and job cards, VAT invoices,\n"
        "supplier orders and goods in, customers and vehicles, reminders, reports and backups.\n\n"
        "With no option the program opens the data location of this workstation's settings\n"
        "(on a first start, a new store in the user's data directory)."));
    p.addHelpOption();
    p.addVersionOption();
    p.addOptions({
        {QStringLiteral("data"), QStringLiteral("Data directory (SQLite store) for this run."), QStringLiteral("DIR")},
        {QStringLiteral("store"), QStringLiteral("Store address, e.g. postgresql://user@host/db."), QStringLiteral("URL")},
    });
    p.process(app);

    lumora::desktop::WidgetPrompter prompter;
    lumora::platform::QSettingsRegistry registry;
    lumora::platform::SystemClock clock;
    EventLoopWaiter waiter;
    lumora::desktop::DesktopShell shell;

    lumora::StartupEnvironment env;
    env.prompter = &prompter;
    env.clock = &clock;
    env.waiter = &waiter;
    env.registry = &registry;
    env.shell = &shell;
    env.dataOption = p.value(QStringLiteral("data"));
    env.storeOption = p.value(QStringLiteral("store"));
    env.programRoot = lumora::ResolveProgramRoot(registry, QCoreApplication::applicationDirPath());
    env.computerName = lumora::platform::ComputerName();
    env.userName = lumora::platform::NetUserName();
    env.version = lumora::platform::ExecutableVersion();
    // First fill of the company's currency and date settings: this user's locale, or the United
    // Kingdom's conventions when the locale names no country.
    const lumora::Conventions local = lumora::LocaleConventions(QLocale());
    env.localeDateFormat = local.dateFormat;
    env.currencySymbol = local.currencySymbol;

    lumora::StartupHooks hooks;
    hooks.chooseBranch = [&prompter](lumora::AppContext &ctx) {
        if (!ctx.settings || !ctx.store)
            return lumora::BranchChoice::KeepLocal;
        return lumora::desktop::ChooseBranch(ctx.settings->databankDirectory, ctx.settings->dirs.data, prompter);
    };
    // The log-on and log-off backups, each through the backup window that starts by itself.
    hooks.logOnBackup = [](lumora::AppContext &ctx) { lumora::desktop::RunAutomaticBackupWindow(ctx, QStringLiteral("Logon")); };
    hooks.logOffBackup = [](lumora::AppContext &ctx) { lumora::desktop::RunAutomaticBackupWindow(ctx, QStringLiteral("Logoff")); };
    // The communications computer keeps the schema files of the main agent's order files, so
    // the order reports can read them before the first databank session has written any.
    hooks.startDatabankTimer = [](lumora::AppContext &ctx) {
        if (ctx.settings)
            lumora::purchasing::EnsureOrderFileSchemas(ctx.settings->dirs.netReport);
    };
    // Vehicles' fuel and body items filed by an earlier version under "FUEL"/"BODY" join the
    // lists the vehicle window reads.
    hooks.schemaUpgrade = [](lumora::AppContext &ctx) {
        if (ctx.store)
            lumora::customers::CarryOverVehicleCategories(*ctx.store);
    };
    // The start-of-day dead-stock list for the databank's monthly exchange.
    hooks.deadStockList = [](lumora::AppContext &ctx) {
        if (ctx.store && ctx.settings && ctx.clock)
            lumora::databank::PrepareDeadStockList(*ctx.store, ctx.settings->dirs.netReport, ctx.clock->today());
    };
    lumora::desktop::InstallHousekeepingHooks(hooks);
    lumora::Startup startup(env, hooks);
    if (startup.beforeSplash() == lumora::Startup::Result::End)
        return 1;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto splash = std::make_unique<lumora::desktop::SplashWindow>();
    splash->show();
    const lumora::platform::Progress progress = [&splash](double fraction, const QString &status) {
        if (splash)
            splash->setProgress(fraction, status);
    };
    if (startup.createData(progress) == lumora::Startup::Result::End
        || startup.formCreate(progress) == lumora::Startup::Result::End) {
        QApplication::restoreOverrideCursor();
        return 1;
    }

    lumora::desktop::MainWindowServices services;
    services.ctx = startup.context();
    services.frame = startup.frame();
    services.activate = [&startup] { return startup.formActivate(); };
    services.close = [&startup] { startup.formClose(); };
    lumora::desktop::MainWindow window(std::move(services));
    prompter.setParent(&window);
    shell.setParent(&window);
    lumora::app::Wiring wiring(window);
    splash.reset();
    QApplication::restoreOverrideCursor();
    window.show();
    const int code = app.exec();
    startup.formDestroy();
    return code;
}
