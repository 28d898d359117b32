// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

namespace lumora::desktop {
class MainWindow;
}
namespace lumora::stock {
struct StockContext;
}

namespace lumora::app {

/// Plugs the price maintenance into the main window: "&Utilities" → "Manage DATA" (the price
/// resets, the price increase utility, the bin clean-up, the reference-only removal and the
/// lock removal). "&Reports" → "Margins" belongs to the report windows.
void wirePrices(desktop::MainWindow &window, stock::StockContext &stock);

} // namespace lumora::app
