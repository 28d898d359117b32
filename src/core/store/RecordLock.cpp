// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/RecordLock.h"

#include "store/Sessions.h"
#include "store/StoreError.h"

#include <QtGlobal>

#include <utility>

namespace lumora::store {

RecordLock::RecordLock(Sessions *sessions, const QString &table, const QString &key)
    : m_sessions(sessions), m_table(table), m_key(key)
{
    // Without sessions every record counts as free: the guard reports held, but m_owned stays
    // false, so release() never calls unlock.
    if (!m_sessions) {
        m_held = true;
        return;
    }
    // Taken makes this guard the owner that unlocks later; AlreadyHeld counts as held but leaves
    // unlocking to the first taker; HeldElsewhere leaves both flags false, so held() is false.
    switch (m_sessions->take(table, key)) {
    case Sessions::Take::Taken:
        m_held = true;
        m_owned = true;
        break;
    case Sessions::Take::AlreadyHeld:
        m_held = true; // whoever took it first releases it
        break;
    case Sessions::Take::HeldElsewhere:
        break;
    }
}

RecordLock::~RecordLock()
{
    releaseQuietly();
}

// Ownership moves with the flags; the moved-from guard ends with held and owned false, so its
// destructor unlocks nothing.
RecordLock::RecordLock(RecordLock &&other) noexcept
    : m_sessions(other.m_sessions), m_table(std::move(other.m_table)), m_key(std::move(other.m_key)),
      m_held(std::exchange(other.m_held, false)), m_owned(std::exchange(other.m_owned, false))
{
}

RecordLock &RecordLock::operator=(RecordLock &&other) noexcept
{
    if (this != &other) {
        // Frees any lock this guard owns before taking over the other's, so it is not left locked
        // with no guard.
        releaseQuietly();
        m_sessions = other.m_sessions;
        m_table = std::move(other.m_table);
        m_key = std::move(other.m_key);
        m_held = std::exchange(other.m_held, false);
        m_owned = std::exchange(other.m_owned, false);
    }
    return *this;
}

void RecordLock::release()
{
    // Ownership is cleared before unlock runs, so if unlock throws, a later release or the
    // destructor does not unlock a second time.
    const bool owned = std::exchange(m_owned, false);
    m_held = false;
    if (owned && m_sessions)
        m_sessions->unlock(m_table, m_key);
}

void RecordLock::releaseQuietly() noexcept
{
    try {
        release();
    } catch (const StoreError &e) {
        // The lock dies with the session: the next program that clears ended sessions frees it.
        qWarning("Record lock %s/%s not released: %s", qPrintable(m_table), qPrintable(m_key),
                 qPrintable(e.message()));
    }
}

QString InvoiceInUseMessage()
{
    return QStringLiteral("Sorry, this Invoice is in use elsewhere ! Please try later");
}

QString RecordInUseMessage()
{
    return QStringLiteral("Sorry, Record already being edited !");
}

bool RecordLocks::take(const QString &table, const QString &key)
{
    // A record this set already holds is not taken again, so m_locks never has two guards for one
    // record.
    if (holds(table, key))
        return true;
    // A guard that failed to take the lock is dropped at scope end and unlocks nothing.
    RecordLock lock(m_sessions, table, key);
    if (!lock.held())
        return false;
    m_locks.push_back(std::move(lock));
    return true;
}

bool RecordLocks::holds(const QString &table, const QString &key) const
{
    // Tables are compared without case, keys exactly.
    for (const RecordLock &l : m_locks)
        if (l.key() == key && l.table().compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void RecordLocks::releaseAll()
{
    while (!m_locks.empty()) {
        // Releases in reverse order of taking; each guard is popped before release, so a throwing
        // release leaves only the unreleased guards in the set.
        RecordLock lock = std::move(m_locks.back());
        m_locks.pop_back();
        lock.release();
    }
}

} // namespace lumora::store
