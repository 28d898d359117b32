// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace lumora::customers {
struct CustomerContext;
}
namespace lumora::desktop {
class MainWindow;
}

namespace lumora::app {

/// Plugs book-keeping into the main window's Reports, Accounts menu: the batch window, the
/// daily report and the export of the customers' account codes.
void WireAccounts(desktop::MainWindow &window, customers::CustomerContext *customers);

} // namespace lumora::app
