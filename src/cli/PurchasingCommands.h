// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AdminContext.h"

namespace lumora::cli {

/// The order manager's subcommands of "orders" ("list", "mark-ordered"); the "orders" command
/// itself is registered with the stock commands and hands these over.
int runPurchasingOrders(AdminContext &c);
/// Usage lines of those subcommands.
QString purchasingOrdersUsage();

} // namespace lumora::cli
