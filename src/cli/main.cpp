// SPDX-License-Identifier: GPL-3.0-or-later
// lumora-admin: headless commands over the same core as the desktop program.
#include "AdminCommands.h"

#include <QGuiApplication>

int main(int argc, char *argv[])
{
    // Fonts (printouts, PDF) need the graphical application object; the tool never shows a
    // window, so it runs on the offscreen platform unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Lumora Software"));
    QGuiApplication::setApplicationName(QStringLiteral("lumora-admin"));
    QGuiApplication::setApplicationVersion(QStringLiteral(LUMORA_VERSION));
    return lumora::cli::run(QGuiApplication::arguments());
}
