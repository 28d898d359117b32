// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program: wires the concrete implementations together and opens the main window.
#include "app/DataLocation.h"
#include "app/ReferenceData.h"
#include "app/WidgetPrompter.h"
#include "platform/Registry.h"
#include "sales/MainWindow.h"
#include "store/Store.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

namespace {

bool haveDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return true; // offscreen, vnc… chosen on purpose
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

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
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Lumora Software"));
    QApplication::setApplicationName(QStringLiteral("lumora"));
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
    QString error;
    const QString alias = registry.value(QStringLiteral("Aliases"), QStringLiteral("Lumora4db"), QString()).toString();
    const auto location = lumora::ResolveStoreLocation(p.value(QStringLiteral("data")), p.value(QStringLiteral("store")),
                                                       alias, &error);
    if (!location) {
        prompter.error(error);
        return 1;
    }
    std::unique_ptr<lumora::store::Store> store;
    QString company;
    try {
        store = lumora::store::Store::open(*location);
        // A first start on an empty store lays down the tables and reference rows.
        if (!store->hasSchema())
            lumora::InitializeStore(*store);
        if (auto system = store->first(QStringLiteral("System")))
            company = system->text(QStringLiteral("Company"));
    } catch (const lumora::store::StoreError &e) {
        prompter.error(e.message());
        return 1;
    }

    lumora::desktop::MainWindow window(company);
    prompter.setParent(&window);
    window.show();
    return app.exec();
}
