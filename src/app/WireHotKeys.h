// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace lumora::desktop {
class MainWindow;
class OpenInvoiceListWidget;
} // namespace lumora::desktop

namespace lumora::app {

/// Gives every hot key of the main window the job of its button: the "Hot keys" menu holds the
/// shortcuts, so each entry runs the list's command, and the list's buttons for windows of other
/// areas (customers, orders, history, suppliers, help) run the matching hot-key entry. An area
/// that builds its window sets the handler of that entry, and the key and the button follow.
void wireHotKeys(desktop::MainWindow &window, desktop::OpenInvoiceListWidget &list);

} // namespace lumora::app
