// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program: wires the concrete implementations together, runs the start-up with the
// splash window and opens the main window.
#include "app/BranchSelectDialog.h"
#include "app/GuardedApplication.h"
#include "app/PasswordDialog.h"
#include "app/Settings.h"
#include "app/SplashWindow.h"
#include "app/Startup.h"
#include "app/WidgetPrompter.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/SystemInfo.h"
#include "purchasing/OrderManager.h"
#include "sales/MainWindow.h"
#include "Wiring.h"

#include <QApplication>
#include <QCommandLineParser>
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

} // namespace

int main(int argc, char *argv[])
{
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

    QCommandLineParser p;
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
    lumora::platform::ProcessShell shell;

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
    env.localeDateFormat = QLocale().dateFormat(QLocale::ShortFormat);
    const QString symbol = QLocale().currencySymbol();
    env.currencySymbol = symbol.isEmpty() ? QLatin1Char('$') : symbol.at(0);

    lumora::StartupHooks hooks;
    hooks.chooseBranch = [&prompter](lumora::AppContext &ctx) {
        if (!ctx.settings || !ctx.store)
            return lumora::BranchChoice::KeepLocal;
        return lumora::desktop::ChooseBranch(ctx.settings->databankDirectory, ctx.settings->dirs.data, prompter);
    };
    // The communications computer keeps the schema files of the main agent's order files, so
    // the order reports can read them before the first databank session has written any.
    hooks.startDatabankTimer = [](lumora::AppContext &ctx) {
        if (ctx.settings)
            lumora::purchasing::EnsureOrderFileSchemas(ctx.settings->dirs.netReport);
    };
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
    lumora::app::Wiring wiring(window);
    splash.reset();
    QApplication::restoreOverrideCursor();
    window.show();
    const int code = app.exec();
    startup.formDestroy();
    return code;
}
