// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

namespace lumora::customers {

class CardVault;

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

/// How an operation ended. A refusal's message has already been shown through the Prompter;
/// it is carried here for callers that report it elsewhere (lumora-admin).
struct Outcome {
    enum class Status { Done, Refused, Cancelled };
    Status status = Status::Done;
    QString message;
    /// For a refused save: the field that should take the focus.
    QString field;

    static Outcome done() { return {}; }
    static Outcome refused(const QString &message, const QString &field = {})
    {
        return {Status::Refused, message, field};
    }
    static Outcome cancelled(const QString &message = {}) { return {Status::Cancelled, message, {}}; }
    bool isDone() const { return status == Status::Done; }
    bool isRefused() const { return status == Status::Refused; }
    bool isCancelled() const { return status == Status::Cancelled; }
};

} // namespace lumora::customers
