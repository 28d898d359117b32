// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <stdexcept>

namespace lumora::platform {

/// A question put while a store transaction was open: the operation must ask first and open its
/// transaction after the last answer (on SQLite an open transaction holds the store's write lock
/// for every workstation, for as long as the dialogue stays on screen).
class PromptInTransaction : public std::logic_error {
public:
    explicit PromptInTransaction(const QString &text);
    QString text;
};

/// The store connections of a thread report their outermost transactions here (a connection, by
/// its address, is used only by the thread that opened it), so a prompt on this thread can tell
/// whether the operation asking holds one open.
namespace transactions {
void opened(const void *connection);
void closed(const void *connection);
/// Outermost transactions open on this thread.
int open();
/// Whether the connection has its transaction open.
bool isOpen(const void *connection);
} // namespace transactions

/// Whether prompters refuse to ask inside a transaction: on in debug builds, and wherever the
/// environment sets LUMORA_PROMPT_CHECK=1 (the test suite does); LUMORA_PROMPT_CHECK=0 turns it off.
bool promptCheckEnabled();

/// Throws PromptInTransaction when the check is on and the calling connection has a transaction
/// open; without a connection named, any open transaction of this thread counts (a program has
/// one connection per thread; tests that play two workstations in one thread name theirs).
/// Every prompter calls it before it shows anything.
void refuseInsideTransaction(const QString &text, const void *connection = nullptr);

} // namespace lumora::platform
