// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

namespace lumora::cli {

/// Exit codes of lumora-admin.
enum ExitCode { Ok = 0, Failed = 1, Usage = 2, Refused = 3 };

/// Parses the command line and runs one command; returns the exit code.
int run(const QStringList &arguments);

} // namespace lumora::cli
