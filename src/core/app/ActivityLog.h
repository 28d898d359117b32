// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QString>

#include <functional>

namespace lumora::platform {
class Clock;
class Prompter;
class Waiter;
}

namespace lumora {

/// Where the shared activity log is kept and how its lines are signed.
struct ActivityLogConfig {
    QString logFile;       ///< "log.txt" in the data directory
    QString fallbackFile;  ///< used when the shared log stays locked
    QString oldLogsDir;    ///< where "Empty the file" puts the old log
    QString computerName;
    QString userName;
    QString dateFormat = QStringLiteral("dd/MM/yyyy");
};

/// The log holds at most this many bytes before the main window empties it into the old logs.
inline constexpr qint64 kLogRotateSize = 250000;

/// The shared activity log: one line per noteworthy action, appended by every workstation.
///
/// A writer holds a kernel lock on the file while it appends, so that lines of two workstations
/// never interleave and a rotation never loses a line; a lock held elsewhere is waited for,
/// one second at a time, up to 30 attempts, after which the line goes to the fallback file.
class ActivityLog {
public:
    /// `enabled` tells whether logging is switched on (System "Log File"); read for every entry.
    ActivityLog(ActivityLogConfig config, const platform::Clock &clock, platform::Waiter &waiter,
                std::function<bool()> enabled);

    /// Appends an entry when logging is switched on.
    void write(const QString &message);
    /// Appends an entry whatever the switch says (exports, printed customer lists).
    void writeAlways(const QString &message);
    /// The line written for a message at the given time (without the line end).
    QString formatLine(const QDateTime &when, const QString &message) const;

    /// "Empty the file": moves the log into the old-logs folder as "yyyyMMdd.txt", or the first
    /// free "yyyyMMdd_1.txt", "yyyyMMdd_2.txt", …; false after showing the error when it cannot
    /// be taken. Nothing happens (true) when there is no log.
    bool rotate(platform::Prompter &prompter);
    /// Rotates the log when it is larger than kLogRotateSize bytes; true when it rotated.
    bool rotateIfLarge(platform::Prompter &prompter);

    /// Where the last entry went: the log, the fallback file, or nowhere (logging off).
    enum class Landed { Nowhere, Log, Fallback };
    Landed lastLanded() const { return m_landed; }
    const ActivityLogConfig &config() const { return m_config; }

    /// The log as a callback for the areas that only write to it.
    std::function<void(const QString &)> writer();

private:
    void append(const QString &message);

    ActivityLogConfig m_config;
    const platform::Clock &m_clock;
    platform::Waiter &m_waiter;
    std::function<bool()> m_enabled;
    Landed m_landed = Landed::Nowhere;
};

/// Takes the activity log's lock on a file for as long as it lives (another workstation, or a
/// test, holding the log).
class LogFileLock {
public:
    explicit LogFileLock(const QString &file);
    ~LogFileLock();
    LogFileLock(const LogFileLock &) = delete;
    LogFileLock &operator=(const LogFileLock &) = delete;
    bool isHeld() const { return m_fd >= 0; }
    void release();

private:
    int m_fd = -1;
};

/// The name the old log gets in the folder on a date: "yyyyMMdd", then "yyyyMMdd_1", … (without ".txt").
QString FreeOldLogName(const QString &oldLogsDir, QDate today);

/// The error shown when the log cannot be emptied.
QString LogDeleteErrorMessage();

} // namespace lumora
