// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryRecordLock.h"

#include "store/Sessions.h"
#include "store/StoreError.h"

namespace lumora::history {

// Without sessions the record counts as held without being taken, so the destructor has nothing to
// release.
HistoryRecordLock::HistoryRecordLock(store::Sessions *sessions, QString table, QString key)
    : m_sessions(sessions), m_table(std::move(table)), m_key(std::move(key))
{
    if (!m_sessions) {
        m_held = true;
        return;
    }
    switch (m_sessions->take(m_table, m_key)) {
    case store::Sessions::Take::Taken:
        // Only a lock taken here is marked taken. AlreadyHeld leaves `m_taken` false, so the outer
        // holder's lock outlives this object. HeldElsewhere leaves both flags false, and isHeld()
        // reports false.
        m_held = m_taken = true;
        break;
    case store::Sessions::Take::AlreadyHeld:
        m_held = true;
        break;
    case store::Sessions::Take::HeldElsewhere:
        break;
    }
}

HistoryRecordLock::~HistoryRecordLock()
{
    // `m_taken` is set only when `m_sessions` was non-null. Errors from unlock are swallowed
    // because a destructor must not throw.
    if (!m_taken)
        return;
    try {
        m_sessions->unlock(m_table, m_key);
    } catch (const store::StoreError &) {
        // A lock that cannot be released dies with the session.
    }
}

} // namespace lumora::history
