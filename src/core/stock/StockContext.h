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

namespace lumora::stock {

/// Writes one line to the activity log.
using ActivityLog = std::function<void(const QString &)>;
/// Asks for the access password; true only when it was given correctly.
using PasswordCheck = std::function<bool()>;

/// What the stock operations work with. The caller owns every member.
struct StockContext {
    store::Store &store;
    platform::Prompter &prompter;
    const platform::Clock &clock;
    platform::Waiter &waiter;
    /// Record locks between workstations; without it records are not locked (single-user tools).
    store::Sessions *sessions = nullptr;
    ActivityLog log;
    PasswordCheck askPassword;
    /// This computer's name; movements of adjustments carry it in upper case.
    QString computerName;
    /// Whether manual editing of stock in hand and prices is allowed on this computer.
    bool manualStockEditAllowed = true;
    /// Where the main agent's files arrive (NilStock.txt).
    QString netReportDirectory;

    void writeLog(const QString &line) const
    {
        if (log)
            log(line);
    }
    bool passwordGiven() const { return askPassword && askPassword(); }
};

} // namespace lumora::stock
