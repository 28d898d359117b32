// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Services.h"

#include <optional>

namespace lumora::platform {
class Clock;
class Prompter;
class Registry;
class Shell;
class Waiter;
}

namespace lumora::store {
class Sessions;
class Store;
}

namespace lumora {

class ActivityLog;
struct AppSettings;

/// What the application-frame operations work with. The caller owns every member; members that
/// an operation does not need may be null.
struct AppContext {
    store::Store *store = nullptr;
    AppSettings *settings = nullptr;
    platform::Prompter *prompter = nullptr;
    const platform::Clock *clock = nullptr;
    platform::Waiter *waiter = nullptr;
    platform::Registry *registry = nullptr;
    platform::Shell *shell = nullptr;
    ActivityLog *log = nullptr;
    store::Sessions *sessions = nullptr;

    /// The services the areas work with, built from these pieces: the waiter sleeps when there is
    /// none, an `always` log entry is written whatever the log switch says, and the password
    /// question is left empty (the program's wiring adds its window's). nullopt without a store,
    /// prompter or clock.
    std::optional<Services> services() const;
};

} // namespace lumora
