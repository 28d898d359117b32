// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace lumora::platform {
class Prompter;
}
namespace lumora::store {
class Sessions;
class Store;
}

namespace lumora {

/// The message shown when an operation that needs the data to itself finds other workstations.
QString AnotherWorkstationRunningMessage();
/// The message shown when another workstation has an invoice of the customer open.
QString CustomerInvoiceOpenMessage();

/// Whether a record is held by any workstation, this one included. The key of an open document
/// or stock record is its key value as text ("1234").
bool IsRecordLockedByAnyone(store::Sessions &sessions, const QString &table, const QString &key);

/// False (after showing the message) when another workstation has an open invoice of the
/// customer other than `ownInvoice`: the caller then abandons its command. True when free.
bool CheckCustomerInvoicesFree(store::Store &store, store::Sessions &sessions, platform::Prompter &prompter,
                               qint64 customerId, qint64 ownInvoice);

/// True (after showing the message) when another workstation runs the program. Counts live
/// sessions, so a workstation that crashed never blocks the operations that must run alone.
bool IsAnotherWorkstationRunning(store::Sessions &sessions, platform::Prompter &prompter);

/// Keeps System "In Use" equal to the number of running workstations: call with `leaving` false
/// when this workstation starts and true as it ends. Returns the value written.
int UpdateInUse(store::Store &store, store::Sessions &sessions, bool leaving = false);

/// The reset utility: clears the registrations of programs that have ended and sets "In Use" to
/// the live count (not counting `sessions` itself, the utility's own registration). Returns
/// {sessions cleared, value written}.
struct ResetRunningResult {
    int cleared = 0;
    int inUse = 0;
};
ResetRunningResult ResetRunning(store::Store &store, store::Sessions &sessions);

} // namespace lumora
