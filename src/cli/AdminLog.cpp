// SPDX-License-Identifier: GPL-3.0-or-later
#include "AdminLog.h"

#include "platform/SystemInfo.h"

#include <QDir>

namespace lumora::cli {

// Builds the log settings from the open store's data directory alone: log.txt there, and a
// fallback beside it named after this computer (for a computer named TILL2, log-TILL2.txt). No
// date format is set here.
ActivityLogConfig AdminLogConfig(const AdminContext &admin)
{
    ActivityLogConfig config;
    const QDir data(admin.store->location().dataDirectory);
    config.logFile = data.filePath(QStringLiteral("log.txt"));
    config.fallbackFile = data.filePath(QStringLiteral("log-") + platform::ComputerName() + QStringLiteral(".txt"));
    config.oldLogsDir = data.filePath(QStringLiteral("NetReport/data/system/oldlogs"));
    config.computerName = platform::ComputerName();
    config.userName = platform::NetUserName();
    return config;
}

} // namespace lumora::cli
