// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Outcome.h"
#include "platform/SafeFile.h"

#include <QString>

#include <functional>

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

namespace lumora::history {

using Outcome = lumora::Outcome;

/// What the history operations work with. The caller owns every member.
struct HistoryContext {
    HistoryContext(store::Store &s, platform::Prompter &p, const platform::Clock &c)
        : store(s), prompter(p), clock(c) {}

    store::Store &store;
    platform::Prompter &prompter;
    const platform::Clock &clock;
    /// Record locks between workstations; null when the caller runs alone.
    store::Sessions *sessions = nullptr;
    /// Workstation settings ("ChequeStart"); null: the cheque list starts a week back and keeps nothing.
    platform::Registry *registry = nullptr;
    /// The activity log, written whatever its switch says (changes to issued invoices, exports).
    std::function<void(const QString &)> logAlways;
    /// The activity log, written when logging is switched on.
    std::function<void(const QString &)> log;
    /// The access-password question; empty: protected changes are refused.
    std::function<bool()> askPassword;
    /// Opens a written file for viewing and returns at once; empty: files are not offered.
    std::function<void(const QString &path)> view;
    /// Opens a written file for viewing and returns when the viewer is closed; empty: `view`.
    std::function<void(const QString &path)> viewAndWait;
    /// Where text files written for the user go.
    QString reportsDirectory;
    /// Files no export may replace (the data store and the data directory).
    platform::ProtectedFiles protect;
    QString currencySymbol = QStringLiteral("$");
    /// The short date format with a four-digit year, for files and report subtitles.
    QString dateFormat = QStringLiteral("dd/MM/yyyy");

    void writeLogAlways(const QString &line) const
    {
        if (logAlways)
            logAlways(line);
        else if (log)
            log(line);
    }
    bool passwordGiven() const { return askPassword && askPassword(); }
};

} // namespace lumora::history
