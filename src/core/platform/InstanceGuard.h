// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace lumora::platform {

/// Lets only one copy of the program run for a user: the first copy holds a lock on a file named
/// after the guard, and a later copy finds it taken. The lock is an open-file-description lock,
/// so the kernel drops it when the holder ends, however it ends, and it is not inherited by
/// programs the holder starts.
class InstanceGuard {
public:
    /// `name` names the lock file ("<name>.lock"); `directory` defaults to defaultDirectory().
    explicit InstanceGuard(QString name, QString directory = {});
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard &) = delete;
    InstanceGuard &operator=(const InstanceGuard &) = delete;

    /// Takes the lock; false when another holder has it or the lock file cannot be opened.
    bool tryAcquire();
    /// Gives the lock up (also done on destruction).
    void release();
    bool isHeld() const { return m_fd >= 0; }
    /// Full path of the lock file.
    QString lockFilePath() const;
    /// Why the last tryAcquire failed; empty after a success or a lock held elsewhere.
    QString errorString() const { return m_error; }

    /// $XDG_RUNTIME_DIR, or /tmp/lumora-<uid> (created private to the user) when it is not set.
    static QString defaultDirectory();

private:
    QString m_name;
    QString m_directory;
    QString m_error;
    int m_fd = -1;
};

} // namespace lumora::platform
