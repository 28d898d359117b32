// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace lumora::desktop {
class MainWindow;
}

namespace lumora::app {

/// Backups, restore, CSV export and the Help menu, plugged into the main window.
void wireComms(desktop::MainWindow &window);

} // namespace lumora::app
