// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

namespace lumora::cli {

/// Parses the command line and runs one command; returns the exit code.
int run(const QStringList &arguments);

} // namespace lumora::cli
