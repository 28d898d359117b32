// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Services.h"

#include <QString>

#include <functional>

namespace lumora::stock {

/// Writes one entry of the activity log; `always` entries are written even with logging off.
using ActivityLog = LogWriter;
/// Asks for the access password; true only when it was given correctly.
using PasswordCheck = std::function<bool()>;

/// What the stock operations work with. The caller owns every member. Without record-lock
/// sessions records are not locked (single-user tools).
struct StockContext : Services {
    explicit StockContext(const Services &s, QString computer = {}, bool manualEdit = true, QString netReports = {})
        : Services(s), computerName(std::move(computer)), manualStockEditAllowed(manualEdit),
          netReportDirectory(std::move(netReports))
    {
    }
    StockContext(store::Store &s, platform::Prompter &p, const platform::Clock &c, platform::Waiter &w,
                 store::Sessions *sessions = nullptr, ActivityLog log = {}, PasswordCheck askPassword = {},
                 QString computer = {}, bool manualEdit = true, QString netReports = {})
        : Services(s, p, c, w), computerName(std::move(computer)), manualStockEditAllowed(manualEdit),
          netReportDirectory(std::move(netReports))
    {
        this->sessions = sessions;
        this->log = std::move(log);
        this->askPassword = std::move(askPassword);
    }

    /// This computer's name; movements of adjustments carry it in upper case.
    QString computerName;
    /// Whether manual editing of stock in hand and prices is allowed on this computer.
    bool manualStockEditAllowed = true;
    /// Where the main agent's files arrive (NilStock.txt).
    QString netReportDirectory;
};

} // namespace lumora::stock
