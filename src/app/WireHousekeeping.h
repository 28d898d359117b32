// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace lumora::desktop {
class MainWindow;
}

namespace lumora::app {

/// Plugs the start-of-day snapshot's viewer into the main window's reports menu.
void wireHousekeeping(desktop::MainWindow &window);

} // namespace lumora::app
