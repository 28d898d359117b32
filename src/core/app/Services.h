// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

namespace lumora::platform {
class Clock;
class Prompter;
class Waiter;
}
namespace lumora::store {
class Sessions;
class Store;
}

namespace lumora {

/// Writes one entry of the activity log; `always` entries are written even with logging off.
using LogWriter = std::function<void(const QString &entry, bool always)>;

/// The services every operation works with: the data store, the questions, the time, the waits
/// between retries, the record locks, the activity log and the access-password question. The
/// program builds one and hands it to each area's context and each window's service set. Nothing
/// here is owned.
struct Services {
    Services(store::Store &s, platform::Prompter &p, const platform::Clock &c, platform::Waiter &w)
        : store(s), prompter(p), clock(c), waiter(w)
    {
    }
    /// For operations that never wait between retries: waits sleep for real.
    Services(store::Store &s, platform::Prompter &p, const platform::Clock &c)
        : Services(s, p, c, sleepingWaiter())
    {
    }

    store::Store &store;
    platform::Prompter &prompter;
    const platform::Clock &clock;
    platform::Waiter &waiter;
    /// Record locks between workstations; null when the caller runs alone (a script on a quiet store).
    store::Sessions *sessions = nullptr;
    /// The activity log; empty: nothing is logged.
    LogWriter log;
    /// The access-password question; empty: protected operations are refused.
    std::function<bool()> askPassword;

    /// Writes an entry; `always`: whatever the log switch says.
    void writeLog(const QString &entry, bool always = false) const
    {
        if (log)
            log(entry, always);
    }
    /// The log as a one-argument writer, for code that takes one (the order calculation, reports).
    std::function<void(const QString &)> lineLog(bool always = false) const
    {
        if (!log)
            return {};
        return [l = log, always](const QString &entry) { l(entry, always); };
    }
    bool passwordGiven() const { return askPassword && askPassword(); }
    /// Just the services, without what a context adds.
    const Services &services() const { return *this; }

    /// A waiter that sleeps, shared by every context built without one.
    static platform::Waiter &sleepingWaiter();
};

} // namespace lumora
