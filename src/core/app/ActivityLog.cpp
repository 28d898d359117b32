// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ActivityLog.h"

#include "app/Helpers.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora {

namespace {

// Appends lines to a log file shared by workstations, under a kernel lock taken for each line, and
// moves the log aside when it is emptied or grows too large. append() formats the line once, then
// tries openLocked() and writeAll() up to kAttempts times, waiting a second between tries, before
// it falls back to a local file; m_landed records the outcome. rotate() holds the same lock
// through LogFileLock while it copies and deletes the log, and openLocked() detects such a
// deletion by its inode check and reopens. No wait follows the last try, so waiting totals at most
// 29 seconds.
constexpr int kAttempts = 30;

/// Opens (creating) a file for appending and takes an open-file-description write lock on it
/// without waiting. -1 when the file cannot be opened or another holder has the lock. The lock
/// is checked to be on the file that the path still names: a log emptied meanwhile is reopened.
int openLocked(const QString &file, bool create)
{
    const QByteArray path = QFile::encodeName(file);
    for (int round = 0; round < 3; ++round) {
        // O_APPEND puts every write at the current end of the file, even when another workstation
        // appended in between; the 0664 mode is further reduced by the umask.
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | (create ? O_CREAT : 0), 0664);
        if (fd < 0)
            return -1;
        struct flock fl = {};
        // l_start and l_len stay zero, so the lock covers the whole file however long it grows.
        // Open-file-description locks conflict even between two descriptors in one process, so a
        // LogFileLock held here also blocks append().
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
            ::close(fd);
            return -1;
        }
        // A rotation deletes the log while it holds the lock, so a waiter that wins the lock
        // afterwards holds it on the deleted inode. Comparing inode and device of the descriptor
        // and of the path catches this and starts another round.
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_ino == named.st_ino
            && held.st_dev == named.st_dev)
            return fd;
        ::close(fd); // the file was emptied away while we waited for it: open the new one
    }
    return -1;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    // The data is forced to disk before close() drops the lock. EINVAL from fsync means the file
    // cannot be synced, which still counts as written.
    return ::fsync(fd) == 0 || errno == EINVAL;
}

} // namespace

QString LogDeleteErrorMessage()
{
    return QStringLiteral("Error deleting. File is probably open elsewhere");
}

LogFileLock::LogFileLock(const QString &file) : m_fd(openLocked(file, true)) {}

LogFileLock::~LogFileLock() { release(); }

void LogFileLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

ActivityLog::ActivityLog(ActivityLogConfig config, const platform::Clock &clock, platform::Waiter &waiter,
                         std::function<bool()> enabled)
    : m_config(std::move(config)), m_clock(clock), m_waiter(waiter), m_enabled(std::move(enabled))
{
}

QString ActivityLog::formatLine(const QDateTime &when, const QString &message) const
{
    // Example with the default format: "dd/MM/yyyy HH:mm:ss, ws1,clerk, Saved": a comma and a
    // space around the computer name, but only a comma between the computer and the user.
    return when.toString(m_config.dateFormat + QStringLiteral(" HH:mm:ss")) + QStringLiteral(", ")
        + m_config.computerName + QLatin1Char(',') + m_config.userName + QStringLiteral(", ") + message;
}

void ActivityLog::write(const QString &message)
{
    // An empty enabled function counts as switched on; only a callable that returns false skips
    // the entry and marks it Nowhere.
    if (m_enabled && !m_enabled()) {
        m_landed = Landed::Nowhere;
        return;
    }
    append(message);
}

void ActivityLog::writeAlways(const QString &message)
{
    append(message);
}

std::function<void(const QString &)> ActivityLog::writer()
{
    return [this](const QString &m) { write(m); };
}

void ActivityLog::append(const QString &message)
{
    // The line is built once, before any waiting, so its time is when the entry was asked for, not
    // when the lock was won; CRLF ends each line.
    const QByteArray line = (formatLine(m_clock.now(), message) + QStringLiteral("\r\n")).toUtf8();
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        const int fd = openLocked(m_config.logFile, true);
        if (fd >= 0) {
            const bool ok = writeAll(fd, line);
            ::close(fd);
            if (ok) {
                m_landed = Landed::Log;
                return;
            }
        }
        if (attempt < kAttempts)
            m_waiter.waitSeconds(1);
    }
    // The shared log stayed locked (or its folder is gone): keep the line on this workstation.
    QFileInfo fallback(m_config.fallbackFile);
    QDir().mkpath(fallback.absolutePath());
    QFile f(m_config.fallbackFile);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append) && f.write(line) == line.size()) {
        m_landed = Landed::Fallback;
        return;
    }
    m_landed = Landed::Nowhere;
    qWarning("Activity log entry lost (neither %s nor %s can be written): %s", qPrintable(m_config.logFile),
             qPrintable(m_config.fallbackFile), qPrintable(message));
}

QString FreeOldLogName(const QString &oldLogsDir, QDate today)
{
    const QString stamp = TodayStamp(today);
    const QDir dir(oldLogsDir);
    // Example: stamp.txt and stamp_1.txt exist, so the loop returns stamp_2. When stamp.txt is
    // absent, the bare stamp comes back.
    if (!dir.exists(stamp + QStringLiteral(".txt")))
        return stamp;
    for (int n = 1;; ++n) {
        const QString name = stamp + QLatin1Char('_') + QString::number(n);
        if (!dir.exists(name + QStringLiteral(".txt")))
            return name;
    }
}

bool ActivityLog::rotate(platform::Prompter &prompter)
{
    if (!QFileInfo::exists(m_config.logFile))
        return true;
    // Held while copying and deleting, so that no workstation appends a line that would be lost.
    LogFileLock lock(m_config.logFile);
    if (!lock.isHeld()) {
        prompter.error(LogDeleteErrorMessage());
        return false;
    }
    QDir().mkpath(m_config.oldLogsDir);
    const QString target =
        QDir(m_config.oldLogsDir).filePath(FreeOldLogName(m_config.oldLogsDir, m_clock.today()) + QStringLiteral(".txt"));
    // QFile::copy will not overwrite an existing file, which is why a free name was chosen. The
    // remove runs only after a successful copy, so a failed copy leaves the log in place.
    if (!QFile::copy(m_config.logFile, target) || !QFile::remove(m_config.logFile)) {
        prompter.error(LogDeleteErrorMessage());
        return false;
    }
    return true;
}

bool ActivityLog::rotateIfLarge(platform::Prompter &prompter)
{
    const QFileInfo info(m_config.logFile);
    // A log of exactly kLogRotateSize bytes is not rotated. False is also returned when rotate()
    // fails.
    if (!info.isFile() || info.size() <= kLogRotateSize)
        return false;
    return rotate(prompter);
}

} // namespace lumora
