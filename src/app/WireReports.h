// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

namespace lumora::stock {
struct StockContext;
}
namespace lumora::desktop {
class MainWindow;
struct StockWindowServices;
}

namespace lumora::app {

/// Plugs the reports into the main window: the graphs, the stock review lists, the stock values,
/// the price lists and the field-choice exports of stock and of history. Fills an empty
/// Performance table from the history first. Keep the returned object as long as the window.
std::shared_ptr<void> WireReports(desktop::MainWindow &window, stock::StockContext &stock,
                                  const desktop::StockWindowServices &stockServices,
                                  const std::shared_ptr<void> &history);

} // namespace lumora::app
