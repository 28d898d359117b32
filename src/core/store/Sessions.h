// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace lumora::platform {
class Clock;
}

namespace lumora::store {

class Store;

/// Tells whether a registered session still belongs to a running program.
class SessionLiveness {
public:
    virtual ~SessionLiveness() = default;
    /// Marks this process's session as alive for as long as it runs.
    virtual void hold(qint64 sessionId) = 0;
    virtual void release(qint64 sessionId) = 0;
    virtual bool isAlive(qint64 sessionId) = 0;
    /// Forgets what is kept for a dead session.
    virtual void forget(qint64 sessionId) = 0;
    /// Clears what is left of sessions no longer registered (files of killed programs).
    virtual void forgetAllBut(const QList<qint64> &registered) { Q_UNUSED(registered); }
};

/// One running program's registration in the store, and the record locks it holds.
///
/// A record "in use elsewhere" is a row of the lock table naming the session that holds it.
/// A lock of a session whose program has died is taken over: on SQLite each session keeps a
/// kernel file lock on its own file beside the store, which the kernel drops when the process
/// ends; on PostgreSQL each session holds a session-level advisory lock that dies with its
/// connection.
class Sessions {
public:
    struct Identity {
        QString host;
        QString user;
        qint64 process = 0;
        QDateTime started;
    };

    /// Registers the session at once. Throws StoreError when the store cannot be written.
    Sessions(Store &store, const Identity &identity, const platform::Clock &clock);
    ~Sessions();
    Sessions(const Sessions &) = delete;
    Sessions &operator=(const Sessions &) = delete;

    qint64 id() const { return m_id; }

    /// Takes the lock of a record; true when this session now holds it (also when it already
    /// did), false when a live session elsewhere holds it.
    bool tryLock(const QString &table, const QString &key);
    /// What taking a record's lock came to.
    enum class Take { Taken, AlreadyHeld, HeldElsewhere };
    /// Takes the lock of a record and tells whether this session took it now, held it already,
    /// or a live session elsewhere holds it. One statement when the record is free.
    Take take(const QString &table, const QString &key);
    /// Whether another live session holds the record (this session's own locks do not count).
    bool isLockedElsewhere(const QString &table, const QString &key);
    /// Whether anybody, this session included, holds the record.
    bool isLockedByAnyone(const QString &table, const QString &key);
    /// Releases a lock this session holds; other sessions' locks are left alone.
    void unlock(const QString &table, const QString &key);
    /// Releases every lock of this session.
    void unlockAll();

    /// Number of live sessions, this one included. Dead sessions are cleared on the way.
    int liveSessionCount();
    /// Removes the registrations and locks of sessions whose programs have ended; returns how many.
    int clearDeadSessions();
    /// The registered sessions whose programs have ended, found without registering or changing
    /// anything (for the store check).
    static QList<qint64> deadSessionIds(Store &store);

    /// Takes the data to itself: true when no other live session runs. Held until endRunAlone().
    bool tryRunAlone();
    void endRunAlone();

private:
    std::unique_ptr<SessionLiveness> makeLiveness();
    qint64 holderOf(const QString &table, const QString &key);
    void dropSession(qint64 sessionId);

    Store &m_store;
    const platform::Clock &m_clock;
    std::unique_ptr<SessionLiveness> m_liveness;
    qint64 m_id = -1;
};

} // namespace lumora::store
