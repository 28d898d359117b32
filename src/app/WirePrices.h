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

/// Runs the margin report of the stock review reports for (kind, percentage) with its caption.
using MarginReportHook = std::function<void(int kind, int percent, const QString &caption)>;

/// Plugs the price maintenance into the main window: "&Utilities" → "Manage DATA" (the price
/// resets, the price increase utility, the bin clean-up, the reference-only removal and the
/// lock removal) and "&Reports" → "Margins", which opens the margin improvement report window
/// once `marginReport` is given (until then it says the feature is still in development).
void wirePrices(desktop::MainWindow &window, stock::StockContext &stock, MarginReportHook marginReport = {});

} // namespace lumora::app
