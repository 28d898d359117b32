// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/InstanceGuard.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora::platform {

namespace {

QString systemError(const QString &what, int error)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

InstanceGuard::InstanceGuard(QString name, QString directory)
    : m_name(std::move(name))
    , m_directory(directory.isEmpty() ? defaultDirectory() : std::move(directory))
{
    // The name is ours, but a separator in it must never lead the lock file elsewhere.
    m_name.replace(QLatin1Char('/'), QLatin1Char('_'));
}

InstanceGuard::~InstanceGuard()
{
    release();
}

QString InstanceGuard::defaultDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime;
    return QStringLiteral("/tmp/lumora-%1").arg(::getuid());
}

QString InstanceGuard::lockFilePath() const
{
    return m_directory + QLatin1Char('/') + m_name + QStringLiteral(".lock");
}

bool InstanceGuard::tryAcquire()
{
    if (isHeld())
        return true;
    m_error.clear();

    // The directory may be the shared /tmp fallback: create it private, and use it only when it
    // is a real directory of this user (not a link or another user's folder).
    const QByteArray dir = QFile::encodeName(m_directory);
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST) {
        m_error = systemError(QStringLiteral("Cannot create ") + m_directory, errno);
        return false;
    }
    struct stat st {};
    if (::lstat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        m_error = QStringLiteral("Not a private directory: ") + m_directory;
        return false;
    }

    const QByteArray path = QFile::encodeName(lockFilePath());
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = systemError(QStringLiteral("Cannot open ") + lockFilePath(), errno);
        return false;
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        const int error = errno;
        ::close(fd);
        if (error != EAGAIN && error != EACCES)
            m_error = systemError(QStringLiteral("Cannot lock ") + lockFilePath(), error);
        return false;
    }
    m_fd = fd;

    // The holder's process id, for whoever looks for the running copy.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(m_fd, 0) == 0)
        (void)!::write(m_fd, pid.constData(), size_t(pid.size()));
    return true;
}

void InstanceGuard::release()
{
    if (m_fd >= 0) {
        ::close(m_fd); // closing the only descriptor of the description drops the lock
        m_fd = -1;
    }
}

} // namespace lumora::platform
