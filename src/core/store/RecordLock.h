// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <vector>

namespace lumora::store {

class Sessions;

/// Holds one record "in use" against other workstations for as long as it lives.
///
/// Taking a record this session already holds succeeds and leaves that lock to whoever took it
/// first (the guard then releases nothing); a lock of a session whose program has died is taken
/// over. Without sessions (single-user tools) every record is free. The lock is released when the
/// guard goes out of scope, however the scope is left, or earlier by release().
class RecordLock {
public:
    /// An empty guard: holds nothing.
    RecordLock() = default;
    /// Tries to take the record's lock; see held().
    RecordLock(Sessions *sessions, const QString &table, const QString &key);
    ~RecordLock();
    RecordLock(RecordLock &&other) noexcept;
    RecordLock &operator=(RecordLock &&other) noexcept;
    RecordLock(const RecordLock &) = delete;
    RecordLock &operator=(const RecordLock &) = delete;

    /// Whether this session holds the record (taken now, held already, or no sessions at all);
    /// false when a live session elsewhere holds it.
    bool held() const { return m_held; }
    explicit operator bool() const { return m_held; }
    /// Whether this guard took the lock and so releases it.
    bool owns() const { return m_owned; }
    const QString &table() const { return m_table; }
    const QString &key() const { return m_key; }

    /// Releases the lock now when this guard took it; the guard then holds nothing.
    /// Throws StoreError when the store cannot be written.
    void release();

private:
    void releaseQuietly() noexcept;

    Sessions *m_sessions = nullptr;
    QString m_table;
    QString m_key;
    bool m_held = false;
    bool m_owned = false;
};

/// The message when a document (an invoice, estimate or job sheet) is held by another
/// workstation: the one text for every window and tool that meets such a document.
QString InvoiceInUseMessage();
/// The message when a record is open for editing in a window elsewhere.
QString RecordInUseMessage();

/// The record locks one operation takes, all released when it ends however it ends.
class RecordLocks {
public:
    explicit RecordLocks(Sessions *sessions) : m_sessions(sessions) {}

    /// Takes the record's lock; false when a live session elsewhere holds it.
    bool take(const QString &table, const QString &key);
    /// Whether this set holds the record (taken here or already this session's).
    bool holds(const QString &table, const QString &key) const;
    /// Releases the locks this set took.
    void releaseAll();

private:
    Sessions *m_sessions;
    std::vector<RecordLock> m_locks;
};

} // namespace lumora::store
