// SPDX-License-Identifier: GPL-3.0-or-later
// lumora-admin: headless commands over the same core as the desktop program.
#include "AdminCommands.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Lumora Software"));
    QCoreApplication::setApplicationName(QStringLiteral("lumora-admin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMORA_VERSION));
    return lumora::cli::run(QCoreApplication::arguments());
}
