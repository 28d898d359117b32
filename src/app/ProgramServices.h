// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Services.h"

#include <optional>

namespace lumora {
struct AppContext;
}
namespace lumora::desktop {
class MainWindow;
}

namespace lumora::app {

/// The services of the running program, built once from its pieces: the store, the prompter,
/// the clock, the waiter (sleeping when the program has none), the record-lock sessions, the
/// activity log (an `always` entry is written whatever the log switch says) and the main
/// window's access-password question. nullopt without a store, prompter or clock.
std::optional<Services> ProgramServices(desktop::MainWindow &window);
/// The same without a window: the password question is left empty (protected operations refused).
std::optional<Services> ProgramServices(const AppContext &ctx);

} // namespace lumora::app
