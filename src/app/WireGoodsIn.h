// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace lumora::desktop {
class MainWindow;
struct OrderWindowServices;
}
namespace lumora::purchasing {
struct PurchasingContext;
}

namespace lumora::app {

/// Fills the order manager's receiving entries: goods in on a placed line and the bulk receipt
/// of an order number. The document number typed in goods in is remembered for as long as these
/// services (one order manager window) live.
void WireGoodsIn(desktop::OrderWindowServices &services, desktop::MainWindow &window,
                 purchasing::PurchasingContext &context);

} // namespace lumora::app
