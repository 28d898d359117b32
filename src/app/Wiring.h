// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

namespace lumora::desktop {
class MainWindow;
}

namespace lumora::app {

/// The areas' windows and services plugged into the main window: the open-invoice list in the
/// middle, and the menu entries whose features are built. Lives as long as the main window.
class Wiring {
public:
    explicit Wiring(desktop::MainWindow &window);
    ~Wiring();
    Wiring(const Wiring &) = delete;
    Wiring &operator=(const Wiring &) = delete;

private:
    struct Parts;
    std::unique_ptr<Parts> m;
};

} // namespace lumora::app
