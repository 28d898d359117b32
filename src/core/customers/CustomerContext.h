// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Services.h"
#include "base/Outcome.h"

#include <QString>

#include <functional>

namespace lumora::platform {
class Clock;
class Prompter;
class Shell;
class Waiter;
}
namespace lumora::store {
class Sessions;
class Store;
}

namespace lumora::platform {
class CardVault;
}

namespace lumora::customers {

using platform::CardVault;

/// Writes one entry of the activity log; `always` entries are written even with logging off.
using ActivityLog = LogWriter;

/// What the customer operations work with. Everything comes in from the caller; nothing here
/// is owned.
struct CustomerContext : Services {
    explicit CustomerContext(const Services &s) : Services(s) {}
    CustomerContext(store::Store &s, platform::Prompter &p, const platform::Clock &c, platform::Waiter &w)
        : Services(s, p, c, w) {}

    /// Where text files written for the user go.
    QString reportsDirectory;
    /// Opens written files for viewing; null: files are not offered for viewing.
    platform::Shell *shell = nullptr;
    /// Seals card numbers; null: card numbers are neither stored nor shown.
    CardVault *cards = nullptr;
};

using Outcome = lumora::Outcome;

} // namespace lumora::customers
