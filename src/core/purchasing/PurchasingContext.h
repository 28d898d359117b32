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

namespace lumora::purchasing {

/// Writes one entry of the activity log; `always` entries are written even with logging off.
using ActivityLog = LogWriter;

/// What the order manager and the supplier operations work with. The caller owns every member.
struct PurchasingContext : Services {
    explicit PurchasingContext(const Services &s) : Services(s) {}
    PurchasingContext(store::Store &s, platform::Prompter &p, const platform::Clock &c, platform::Waiter &w)
        : Services(s, p, c, w) {}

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
};

using Outcome = lumora::Outcome;

} // namespace lumora::purchasing
