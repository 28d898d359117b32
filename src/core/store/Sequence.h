// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace lumora::platform {
class Prompter;
class Waiter;
}

namespace lumora::store {

class Store;

/// The next number of a Sequence counter ("Invoice #", "InvoiceNo", "Customer #", "Part ID"…):
/// returns the value held and stores value + step, in one atomic statement, so two workstations
/// never get the same number. When the store stays busy for 20 attempts one second apart, shows
/// the busy message and returns -1. Inside an open transaction it tries once and a busy store
/// throws StoreError (Busy): the operation retries as a whole, never inside its transaction.
int NextSequenceNumber(Store &store, platform::Prompter &prompter, platform::Waiter &waiter,
                       const QString &field, int step = 1);

/// One attempt at the next number, in its own transaction or the caller's; throws StoreError.
int DrawSequenceNumber(Store &store, const QString &field, int step = 1);

/// Gives a number back to its counter: succeeds only when nobody drew a number since, so a
/// number that another workstation may already hold is never handed out twice (a gap is left).
bool GiveBackSequenceNumber(Store &store, const QString &field, int number, int step = 1);

/// The busy message shown when the counter cannot be had.
QString SequenceBusyMessage();

} // namespace lumora::store
