// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "customers/CustomerContext.h"

#include <QByteArray>
#include <QDate>
#include <QString>

namespace lumora::store {
class Store;
}

namespace lumora::customers {

/// "Customers - switch WORK and HOME phone numbers": asked, then every record's work and home
/// numbers are exchanged in one statement.
Outcome SwitchWorkAndHomeNumbers(CustomerContext &ctx);

/// The text of "CustomerCodes.txt": the cash-sale and trade-sale lines, then name and account
/// code of every customer from 100 in name order, unquoted.
QByteArray CustomerCodesText(store::Store &store);
/// "Export customer account codes to CSV file": asked, written, logged and reported.
Outcome ExportAccountCodes(CustomerContext &ctx, QString *path = nullptr);

/// "Customers - reset all Account Codes to system defaults": access password, asked, then in one
/// transaction every code is cleared, the cash-sale (1) and trade-sale (2) customers get their
/// names and codes back, and every customer from 100 gets a generated code in ID order.
Outcome ResetAccountCodes(CustomerContext &ctx);

/// Sets the cash and trade customers (1 and 2) to "#CASH SALE#"/"CASHS001" and
/// "#TRADE SALE#"/"TRADE001" and gives customers from 100 a generated account code (only those
/// without one when onlyMissing). One transaction; returns the reason when no code was free
/// (then nothing changed), otherwise an empty string.
QString AssignAccountCodes(store::Store &store, bool onlyMissing);

/// The date before which a customer counts as inactive: today − months × 30.33 days, date part.
QDate PurgeCutOff(QDate today, int months);
/// The text of "OldCustomers.txt": the field names each followed by a comma, then every record.
/// Card numbers appear only sealed; the security code is never there.
QByteArray OldCustomersText(store::Store &store);

struct PurgeResult {
    int deleted = 0;
    int remaining = 0;   ///< the new customer count
    QString savedTo;     ///< where the whole table was saved first
};
/// "Customers - clear out INACTIVE details": access password, asked, run alone; the table is
/// saved to "OldCustomers.txt" (or a dated file when the user keeps an existing one); then, in
/// one transaction, every customer from 100 without a history invoice after the cut-off, without
/// an open invoice and without an unbatched history invoice is deleted.
Outcome PurgeInactiveCustomers(CustomerContext &ctx, int months, PurgeResult *result = nullptr);
/// What a purge did, in one line: "N customers deleted, M remain; the table was saved to F".
QString PurgeSummary(const PurgeResult &result);

} // namespace lumora::customers
