// SPDX-License-Identifier: GPL-3.0-or-later
// lumora-admin: headless commands over the same core as the desktop program.
#include "AdminCommands.h"

#include <QDir>
#include <QApplication>

#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    // Fonts (printouts, PDF) need the graphical application object, and the charts of the
    // graphs the widgets one; the tool never shows a window, so it runs on the offscreen
    // platform unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Run from cron or a root shell there is often no session runtime directory; give Qt a
    // private one instead of a warning on every run.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray dir = "/tmp/runtime-" + QByteArray::number(::getuid());
        ::mkdir(dir.constData(), 0700);
        struct stat st = {};
        if (::lstat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
            qputenv("XDG_RUNTIME_DIR", dir);
    }
    QApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Lumora Software"));
    QGuiApplication::setApplicationName(QStringLiteral("lumora-admin"));
    QGuiApplication::setApplicationVersion(QStringLiteral(LUMORA_VERSION));
    return lumora::cli::run(QGuiApplication::arguments());
}
