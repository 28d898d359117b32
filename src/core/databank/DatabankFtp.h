// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace lumora::databank {

/// Where and as whom the databank's FTP server is reached.
struct FtpAccount {
    QString host;
    int port = 21;
    QString user;
    QString password; ///< held in memory only; never logged or shown
};

/// One FTP session on the databank: passive mode, ASCII transfers, paths relative to the
/// account's home directory and "/" separated. Every call answers whether it succeeded; the
/// reason of the last failure (without the password) is in lastError().
class FtpSession {
public:
    virtual ~FtpSession() = default;
    /// Connects and logs in.
    virtual bool connect() = 0;
    /// The names in a directory ("" for the home directory); nullopt when it cannot be listed.
    /// A directory that does not exist lists as empty.
    virtual std::optional<QStringList> list(const QString &directory) = 0;
    /// STOR: the local file replaces the remote one.
    virtual bool upload(const QString &localPath, const QString &remotePath) = 0;
    /// APPE: the local file is added to the end of the remote one, which is created when missing.
    virtual bool append(const QString &localPath, const QString &remotePath) = 0;
    /// RETR into the local file. The local file is replaced only by a complete download.
    virtual bool download(const QString &remotePath, const QString &localPath) = 0;
    /// DELE.
    virtual bool remove(const QString &remotePath) = 0;
    virtual void close() = 0;
    virtual QString lastError() const = 0;

    /// Asked during every transfer; returning true abandons it (the session guard, Cancel).
    std::function<bool()> abandon;
};

/// An FTP session through libcurl.
std::unique_ptr<FtpSession> OpenCurlFtpSession(const FtpAccount &account);

/// Whether a TCP connection to the host's port can be made within the time (the broadband test).
bool CanReachHost(const QString &host, int port, int timeoutMs);

/// Whether a remote path is safe to send: "/"-separated names of printable characters, none
/// of them "." or "..", no control characters.
bool IsSafeRemotePath(const QString &path);

} // namespace lumora::databank
