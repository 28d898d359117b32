// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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
using ActivityLog = std::function<void(const QString &entry, bool always)>;

/// What the customer operations work with. Everything comes in from the caller; nothing here
/// is owned.
struct CustomerContext {
    CustomerContext(store::Store &s, platform::Prompter &p, const platform::Clock &c, platform::Waiter &w)
        : store(s), prompter(p), clock(c), waiter(w) {}

    store::Store &store;
    platform::Prompter &prompter;
    const platform::Clock &clock;
    platform::Waiter &waiter;
    /// Record locks between workstations; null when the caller runs alone (a script on a quiet store).
    store::Sessions *sessions = nullptr;
    /// The activity log; empty: nothing is logged.
    ActivityLog log;
    /// Where text files written for the user go.
    QString reportsDirectory;
    /// The access-password question; empty: protected operations are refused.
    std::function<bool()> askSystemPassword;
    /// Opens written files for viewing; null: files are not offered for viewing.
    platform::Shell *shell = nullptr;
    /// Seals card numbers; null: card numbers are neither stored nor shown.
    CardVault *cards = nullptr;

    void writeLog(const QString &entry, bool always = false) const
    {
        if (log)
            log(entry, always);
    }
    bool passwordGiven() const { return askSystemPassword && askSystemPassword(); }
};

using Outcome = lumora::Outcome;

} // namespace lumora::customers
