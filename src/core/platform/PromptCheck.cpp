// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PromptCheck.h"

#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace lumora::platform {

namespace {
// Connections of this thread whose outermost transaction is open, one entry per opened call; being
// thread_local, each thread sees only the connections it reported itself.
thread_local std::vector<const void *> t_open;

bool checkFromEnvironment()
{
    bool set = false;
    // When the variable is set, any nonzero integer turns the check on and 0 turns it off; when it
    // is unset, the build type decides.
    const int value = qEnvironmentVariableIntValue("LUMORA_PROMPT_CHECK", &set);
    if (set)
        return value != 0;
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}
} // namespace

PromptInTransaction::PromptInTransaction(const QString &t)
    : std::logic_error("prompt inside an open store transaction: " + t.toStdString()), text(t)
{
}

namespace transactions {
void opened(const void *connection)
{
    t_open.push_back(connection);
}
void closed(const void *connection)
{
    // Only the first matching entry is removed, so a connection reported open twice needs two
    // closed calls; closing one never reported does nothing.
    const auto it = std::find(t_open.begin(), t_open.end(), connection);
    if (it != t_open.end())
        t_open.erase(it);
}
int open()
{
    return int(t_open.size());
}
bool isOpen(const void *connection)
{
    return std::find(t_open.cbegin(), t_open.cend(), connection) != t_open.cend();
}
} // namespace transactions

bool promptCheckEnabled()
{
    // Read once on the first call; later changes to the environment are not seen.
    static const bool enabled = checkFromEnvironment();
    return enabled;
}

void refuseInsideTransaction(const QString &text, const void *connection)
{
    if (t_open.empty() || !promptCheckEnabled())
        return;
    // A null connection means any transaction open on this thread blocks the prompt.
    if (!connection || transactions::isOpen(connection))
        throw PromptInTransaction(text);
}

} // namespace lumora::platform
