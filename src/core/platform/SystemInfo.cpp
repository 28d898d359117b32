// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

#ifndef LUMORA_VERSION
#error "LUMORA_VERSION must be defined by the build"
#endif

namespace lumora::platform {

QString ComputerName()
{
    return QSysInfo::machineHostName();
}

QString NetUserName()
{
    // sysconf gives −1 when there is no fixed limit, so 16384 bytes are used instead.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    struct passwd entry {};
    struct passwd *found = nullptr;
    // getpwuid_r can return 0 with found left null when there is no entry; an empty name is
    // treated the same as no entry.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found
        && found->pw_name && *found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    // A user without a password-file entry (containers): the session's own name, if any.
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("LOGNAME");
    return name;
}

QString VersionWithoutMinor(const QString &fullVersion)
{
    QStringList parts = fullVersion.trimmed().split(QLatin1Char('.'));
    while (parts.size() < 4)
        parts.append(QStringLiteral("0"));
    return parts.at(0) + QLatin1Char('.') + parts.at(2) + QLatin1Char('.') + parts.at(3);
}

QString ExecutableVersion()
{
    return VersionWithoutMinor(QStringLiteral(LUMORA_VERSION));
}

QDateTime FileDateOf(const QString &path)
{
    const QFileInfo info(path);
    // A directory counts as no file, so it also gives an invalid date.
    return info.isFile() ? info.lastModified() : QDateTime();
}

QStringList ListFiles(const QString &directory, const QString &extension, bool withPath)
{
    QString dir = directory;
    // Trailing separators are dropped, but a lone "/" is kept so that it still names the root.
    while (dir.size() > 1 && (dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\'))))
        dir.chop(1);
    QString ext = extension;
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    const QString suffix = QLatin1Char('.') + ext;

    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System,
                                            QDir::Name | QDir::IgnoreCase);
    QStringList result;
    for (const QString &name : names) {
        // With an empty extension only names without any dot match, so ".profile" and "a.b" are
        // both left out.
        const bool matches = ext.isEmpty()
            ? !name.contains(QLatin1Char('.'))
            : name.endsWith(suffix, Qt::CaseInsensitive);
        if (!matches)
            continue;
        // Names are lower-cased only without a path; a path keeps the disk spelling, which a
        // case-sensitive file system needs to open it.
        if (withPath)
            result.append(QDir(dir).filePath(name));
        else
            result.append(name.toLower());
    }
    return result;
}

QString FindFile(const QString &directory, const QString &name)
{
    const QDir dir(directory);
    if (name.isEmpty())
        return {};
    // The exact spelling is tried first; otherwise the first case-insensitive match in name order
    // wins when several names differ only by case.
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &candidate : names)
        if (QString::compare(candidate, name, Qt::CaseInsensitive) == 0)
            return dir.filePath(candidate);
    return {};
}

bool ConcatenateFiles(const QString &target, const QStringList &sources)
{
    // Written beside the target and put in its place only when every source was copied, so a
    // missing source never leaves a half-made file (and a source may be the target itself).
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    for (const QString &source : sources) {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly)) {
            out.cancelWriting();
            return false;
        }
        while (!in.atEnd()) {
            // Sources are copied in 64 KiB chunks, so a large file is never held whole in memory.
            const QByteArray chunk = in.read(1 << 16);
            // An empty chunk without an error is not a failure: the loop just tests atEnd again.
            if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
                out.cancelWriting();
                return false;
            }
            // A short write means the disk refused some data, so the whole output is abandoned.
            if (out.write(chunk) != chunk.size()) {
                out.cancelWriting();
                return false;
            }
        }
    }
    // commit flushes and renames; it returns false when that fails, and the old target is then
    // kept.
    return out.commit();
}

} // namespace lumora::platform
