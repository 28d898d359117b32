// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Services.h"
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
struct HistoryContext : Services {
    explicit HistoryContext(const Services &s) : Services(s) {}
    HistoryContext(store::Store &s, platform::Prompter &p, const platform::Clock &c) : Services(s, p, c) {}

    /// Workstation settings ("ChequeStart"); null: the cheque list starts a week back and keeps nothing.
    platform::Registry *registry = nullptr;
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
};

} // namespace lumora::history
