// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Sessions.h"

#include "store/Store.h"

#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSqlQuery>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora::store {

namespace {

const QString kSession = QStringLiteral("_Session");
const QString kLock = QStringLiteral("_Lock");
const QString kRunAloneKey = QStringLiteral("run alone");

/// SQLite: every session keeps an open-file-description write lock on "<data>/.sessions/<id>.lock".
/// OFD locks conflict between two descriptors even in one process, and the kernel drops them
/// when the process dies.
///
/// A session file can be deleted while its program runs (a clean-up by hand, a stray script): the
/// program still holds its lock, but on a file no path names any more. So a program re-creates and
/// re-locks its own file whenever it finds it gone, and a session whose file is missing or free is
/// only taken for dead when its registered process no longer has that file open either.
class FileLiveness final : public SessionLiveness {
public:
    FileLiveness(Store &store, const QString &dataDirectory)
        : m_store(store), m_dir(QDir(dataDirectory).filePath(QStringLiteral(".sessions"))) {}
    ~FileLiveness() override
    {
        for (int fd : std::as_const(m_held))
            ::close(fd);
    }

    void hold(qint64 id) override { m_held.insert(id, lockedFile(id)); }

    void release(qint64 id) override
    {
        const auto it = m_held.find(id);
        if (it == m_held.end())
            return;
        QFile::remove(fileOf(id));
        ::close(*it);
        m_held.erase(it);
    }

    bool isAlive(qint64 id) override
    {
        restoreOwnFiles();
        if (m_held.contains(id))
            return true;
        const QByteArray path = QFile::encodeName(fileOf(id));
        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            struct flock fl = {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            const bool locked = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
            ::close(fd);
            if (locked)
                return true;
        }
        return processHoldsFile(id);
    }

    void forget(qint64 id) override { QFile::remove(fileOf(id)); }

    void forgetAllBut(const QList<qint64> &registered) override
    {
        if (registered.isEmpty())
            return;
        const qint64 newest = *std::max_element(registered.cbegin(), registered.cend());
        const QStringList files = QDir(m_dir).entryList({QStringLiteral("*.lock")}, QDir::Files);
        for (const QString &name : files) {
            bool ok = false;
            const qint64 id = name.chopped(5).toLongLong(&ok);
            // A session newer than every one read may be between creating its file and locking it.
            if (ok && id <= newest && !registered.contains(id) && !isAlive(id))
                QFile::remove(fileOf(id));
        }
    }

private:
    QString fileOf(qint64 id) const { return m_dir + QStringLiteral("/%1.lock").arg(id); }

    /// Opens (creating it when needed) and locks the session's file; returns the descriptor.
    int lockedFile(qint64 id) const
    {
        QDir().mkpath(m_dir);
        const QByteArray path = QFile::encodeName(fileOf(id));
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            throw StoreError(QStringLiteral("Cannot create the session file ") + fileOf(id));
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
            ::close(fd);
            throw StoreError(QStringLiteral("Cannot lock the session file ") + fileOf(id));
        }
        return fd;
    }

    /// Puts back the file of a session of this program that was deleted or replaced, so that the
    /// lock it holds is again on the file its name gives.
    void restoreOwnFiles()
    {
        for (auto it = m_held.begin(); it != m_held.end(); ++it) {
            struct stat held = {};
            struct stat named = {};
            const QByteArray path = QFile::encodeName(fileOf(it.key()));
            if (::fstat(*it, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
                && held.st_ino == named.st_ino)
                continue;
            if (::stat(path.constData(), &named) == 0)
                ::unlink(path.constData()); // a stranger's file under our name: it locks nothing of ours
            try {
                const int fd = lockedFile(it.key());
                ::close(*it);
                *it = fd;
            } catch (const StoreError &e) {
                // Keep the old lock: this program's own checks still know it is alive.
                qWarning("%s", qPrintable(e.message()));
            }
        }
    }

    /// Whether the program registered for the session still has the session's file open (also
    /// when the file has been deleted). Every workstation of an SQLite store runs on this machine.
    bool processHoldsFile(qint64 id)
    {
        QSqlQuery q = m_store.exec(QStringLiteral("SELECT \"Process\" FROM \"_Session\" WHERE \"Id\" = ?"), {id});
        const qint64 pid = q.next() ? q.value(0).toLongLong() : 0;
        m_store.finishRead(q);
        if (pid <= 0)
            return false;
        const QString dir = QDir(m_dir).canonicalPath(); // how the kernel names open files
        if (dir.isEmpty())
            return false;
        const QString own = dir + QStringLiteral("/%1.lock").arg(id);
        const QString deleted = own + QStringLiteral(" (deleted)");
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        const QStringList entries = fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            char target[4096];
            const QByteArray link = QFile::encodeName(fds.filePath(entry));
            const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
            if (n <= 0)
                continue;
            const QString name = QFile::decodeName(QByteArray(target, int(n)));
            if (name == own || name == deleted)
                return true;
        }
        return false;
    }

    Store &m_store;
    QString m_dir;
    QHash<qint64, int> m_held;
};

/// PostgreSQL: every session holds an advisory lock (class 0x4C55, object = session id) on its
/// own connection; the server drops it when the connection ends.
class AdvisoryLiveness final : public SessionLiveness {
public:
    explicit AdvisoryLiveness(Store &store) : m_store(store) {}
    static constexpr int kClass = 0x4C55;

    void hold(qint64 id) override
    {
        m_store.exec(QStringLiteral("SELECT pg_advisory_lock(?, ?)"), {kClass, int(id)});
    }
    void release(qint64 id) override
    {
        m_store.exec(QStringLiteral("SELECT pg_advisory_unlock(?, ?)"), {kClass, int(id)});
    }
    bool isAlive(qint64 id) override
    {
        QSqlQuery q = m_store.exec(
            QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND granted "
                           "AND classid = CAST(? AS oid) AND objid = CAST(? AS oid) AND objsubid = 2"),
            {kClass, int(id)});
        return q.next() && q.value(0).toInt() > 0;
    }
    void forget(qint64) override {}

private:
    Store &m_store;
};

} // namespace

Sessions::Sessions(Store &store, const Identity &identity, const platform::Clock &clock)
    : m_store(store), m_clock(clock), m_liveness(makeLiveness())
{
    m_id = m_store.insert(kSession, Row{{QStringLiteral("Host"), identity.host.left(64)},
                                        {QStringLiteral("User"), identity.user.left(64)},
                                        {QStringLiteral("Process"), identity.process},
                                        {QStringLiteral("Started"), identity.started}});
    m_liveness->hold(m_id);
}

Sessions::~Sessions()
{
    try {
        unlockAll();
        m_store.remove(kSession, {{QStringLiteral("Id"), QStringLiteral("="), m_id}});
        m_liveness->release(m_id);
    } catch (const StoreError &e) {
        // The registration is cleared by the next program that counts sessions.
        qWarning("Session %lld not unregistered: %s", m_id, qPrintable(e.message()));
    }
}

std::unique_ptr<SessionLiveness> Sessions::makeLiveness()
{
    if (m_store.isSQLite())
        return std::make_unique<FileLiveness>(m_store, m_store.location().dataDirectory);
    return std::make_unique<AdvisoryLiveness>(m_store);
}

qint64 Sessions::holderOf(const QString &table, const QString &key)
{
    QSqlQuery q = m_store.exec(QStringLiteral("SELECT \"Session\" FROM \"_Lock\" WHERE \"Table\" = ? AND \"Key\" = ?"),
                               {table, key});
    return q.next() ? q.value(0).toLongLong() : -1;
}

bool Sessions::tryLock(const QString &table, const QString &key)
{
    return take(table, key) != Take::HeldElsewhere;
}

Sessions::Take Sessions::take(const QString &table, const QString &key)
{
    const QString canonical = m_store.table(table).name;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int taken = m_store.run(
            QStringLiteral("INSERT INTO \"_Lock\" (\"Table\", \"Key\", \"Session\", \"Taken\") VALUES (?, ?, ?, ?) "
                           "ON CONFLICT DO NOTHING"),
            {canonical, key, m_id, m_store.toStored(*m_store.table(kLock).field(QStringLiteral("Taken")),
                                                    m_clock.now())});
        if (taken > 0)
            return Take::Taken;
        const qint64 holder = holderOf(canonical, key);
        if (holder == m_id)
            return Take::AlreadyHeld;
        if (holder >= 0 && m_liveness->isAlive(holder))
            return Take::HeldElsewhere;
        // The holder's program has ended: take the lock over, but only if nobody else did first.
        m_store.run(QStringLiteral("DELETE FROM \"_Lock\" WHERE \"Table\" = ? AND \"Key\" = ? AND \"Session\" = ?"),
                    {canonical, key, holder});
    }
    return Take::HeldElsewhere;
}

bool Sessions::isLockedElsewhere(const QString &table, const QString &key)
{
    const qint64 holder = holderOf(m_store.table(table).name, key);
    return holder >= 0 && holder != m_id && m_liveness->isAlive(holder);
}

bool Sessions::isLockedByAnyone(const QString &table, const QString &key)
{
    const qint64 holder = holderOf(m_store.table(table).name, key);
    return holder >= 0 && (holder == m_id || m_liveness->isAlive(holder));
}

void Sessions::unlock(const QString &table, const QString &key)
{
    m_store.run(QStringLiteral("DELETE FROM \"_Lock\" WHERE \"Table\" = ? AND \"Key\" = ? AND \"Session\" = ?"),
                 {m_store.table(table).name, key, m_id});
}

void Sessions::unlockAll()
{
    m_store.exec(QStringLiteral("DELETE FROM \"_Lock\" WHERE \"Session\" = ?"), {m_id});
}

void Sessions::dropSession(qint64 sessionId)
{
    Transaction tx(m_store);
    m_store.exec(QStringLiteral("DELETE FROM \"_Lock\" WHERE \"Session\" = ?"), {sessionId});
    m_store.exec(QStringLiteral("DELETE FROM \"_Session\" WHERE \"Id\" = ?"), {sessionId});
    tx.commit();
    m_liveness->forget(sessionId);
}

int Sessions::clearDeadSessions()
{
    QList<qint64> ids;
    QSqlQuery q = m_store.exec(QStringLiteral("SELECT \"Id\" FROM \"_Session\""));
    while (q.next())
        ids << q.value(0).toLongLong();
    m_store.finishRead(q);
    int cleared = 0;
    for (qint64 id : std::as_const(ids)) {
        if (id != m_id && !m_liveness->isAlive(id)) {
            dropSession(id);
            ++cleared;
        }
    }
    // Locks naming a session that is no longer registered are left over from a crash.
    m_store.exec(QStringLiteral("DELETE FROM \"_Lock\" WHERE \"Session\" NOT IN (SELECT \"Id\" FROM \"_Session\")"));
    // So are the session files of programs killed before they registered or after a clear.
    m_liveness->forgetAllBut(ids);
    return cleared;
}

int Sessions::liveSessionCount()
{
    clearDeadSessions();
    QSqlQuery q = m_store.exec(QStringLiteral("SELECT COUNT(*) FROM \"_Session\""));
    return q.next() ? q.value(0).toInt() : 1;
}

bool Sessions::tryRunAlone()
{
    if (liveSessionCount() > 1)
        return false;
    return tryLock(kLock, kRunAloneKey) && liveSessionCount() == 1;
}

void Sessions::endRunAlone()
{
    unlock(kLock, kRunAloneKey);
}

QList<qint64> Sessions::deadSessionIds(Store &store)
{
    std::unique_ptr<SessionLiveness> liveness;
    if (store.isSQLite())
        liveness = std::make_unique<FileLiveness>(store, store.location().dataDirectory);
    else
        liveness = std::make_unique<AdvisoryLiveness>(store);
    QList<qint64> ids;
    QSqlQuery q = store.exec(QStringLiteral("SELECT \"Id\" FROM \"_Session\" ORDER BY \"Id\""));
    while (q.next())
        ids << q.value(0).toLongLong();
    store.finishRead(q);
    QList<qint64> dead;
    for (qint64 id : std::as_const(ids))
        if (!liveness->isAlive(id))
            dead << id;
    return dead;
}

} // namespace lumora::store
