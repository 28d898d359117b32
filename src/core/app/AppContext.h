// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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
};

} // namespace lumora
