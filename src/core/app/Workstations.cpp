// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Workstations.h"

#include "platform/Prompter.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <algorithm>

namespace lumora {

namespace {
const QString kSystem = QStringLiteral("System");
const QString kInUse = QStringLiteral("In Use");

// Writes System "In Use" inside a transaction of its own and returns the value it wrote, so
// callers can hand it straight back as their result.
int writeInUse(store::Store &store, int value)
{
    store::Transaction tx(store);
    store.update(kSystem, {{kInUse, value}}, {});
    tx.commit();
    return value;
}
} // namespace

QString AnotherWorkstationRunningMessage()
{
    return QStringLiteral(
        "More than one computer is running. Please close down all computers.\r\n"
        "If you are sure no other computer is running the program, the running count can be\r\n"
        "set right with the reset utility (lumora-admin reset-running) while the system is idle.");
}

QString CustomerInvoiceOpenMessage()
{
    return QStringLiteral("Sorry, a user has an invoice open for this customer ! - Please try later");
}

bool IsRecordLockedByAnyone(store::Sessions &sessions, const QString &table, const QString &key)
{
    return sessions.isLockedByAnyone(table, key);
}

bool CheckCustomerInvoicesFree(store::Store &store, store::Sessions &sessions, platform::Prompter &prompter,
                               qint64 customerId, qint64 ownInvoice)
{
    // Reads the document numbers of every open invoice of the customer; the first one found locked
    // ends the check, so at most one message is shown.
    const auto rows = store.select(QStringLiteral("Invhead"),
                                   {{QStringLiteral("Customer ID"), QStringLiteral("="), customerId}},
                                   {{QStringLiteral("Invoice #")}});
    for (const store::Row &r : rows) {
        const qint64 number = r.value(QStringLiteral("Invoice #")).toLongLong();
        // The caller's own invoice is skipped, because IsRecordLockedByAnyone also counts locks
        // held by this workstation and the caller usually holds that one itself.
        if (number != ownInvoice && IsRecordLockedByAnyone(sessions, QStringLiteral("Invhead"), QString::number(number))) {
            prompter.inform(CustomerInvoiceOpenMessage());
            return false;
        }
    }
    return true;
}

bool IsAnotherWorkstationRunning(store::Sessions &sessions, platform::Prompter &prompter)
{
    // A single live session is allowed, since at most one program is then running.
    if (sessions.liveSessionCount() < 2)
        return false;
    prompter.inform(AnotherWorkstationRunningMessage());
    return true;
}

int UpdateInUse(store::Store &store, store::Sessions &sessions, bool leaving)
{
    // While ending, this workstation's session is still registered, so it is taken off the count;
    // the clamp keeps the value at zero or above. Example: 3 live sessions and leaving gives 2.
    return writeInUse(store, std::max(0, sessions.liveSessionCount() - (leaving ? 1 : 0)));
}

ResetRunningResult ResetRunning(store::Store &store, store::Sessions &sessions)
{
    ResetRunningResult r;
    // Dead registrations are cleared before the count, so that the count covers only live
    // sessions. The minus one drops the utility's own session: if it is the only one, 0 is
    // written.
    r.cleared = sessions.clearDeadSessions();
    r.inUse = writeInUse(store, std::max(0, sessions.liveSessionCount() - 1));
    return r;
}

} // namespace lumora
