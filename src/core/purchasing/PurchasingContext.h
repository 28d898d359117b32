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

namespace lumora::purchasing {

/// Writes one line to the activity log.
using ActivityLog = std::function<void(const QString &)>;

/// What the order manager and the supplier operations work with. The caller owns every member.
struct PurchasingContext {
    PurchasingContext(store::Store &s, platform::Prompter &p, const platform::Clock &c, platform::Waiter &w)
        : store(s), prompter(p), clock(c), waiter(w) {}

    store::Store &store;
    platform::Prompter &prompter;
    const platform::Clock &clock;
    platform::Waiter &waiter;
    /// Record locks between workstations; null when the caller runs alone.
    store::Sessions *sessions = nullptr;
    /// The activity log; empty: nothing is logged.
    ActivityLog log;
    /// The access-password question; empty: protected operations are refused.
    std::function<bool()> askPassword;
    /// Opens written files for viewing; null: files are not offered for viewing.
    platform::Shell *shell = nullptr;
    /// Seals the electronic-ordering password; null: that password is neither stored nor changed.
    platform::CardVault *vault = nullptr;
    /// Where text files written for the user go (Order.txt, Need2Ord.txt, GoodsRec.txt…).
    QString reportsDirectory;
    /// Where the main agent's order files are kept (OrdLast, OrdDay, OrdPrev, LastOrdTime.txt).
    QString netReportDirectory;
    QString company;
    QString currencySymbol = QStringLiteral("$");
    QString dateFormat = QStringLiteral("dd/MM/yyyy");
    /// Months of movement history kept, named in the supplier reports.
    int historyMonths = 0;

    void writeLog(const QString &line) const
    {
        if (log)
            log(line);
    }
    bool passwordGiven() const { return askPassword && askPassword(); }
};

using Outcome = lumora::Outcome;

} // namespace lumora::purchasing
