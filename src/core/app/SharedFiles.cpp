// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SharedFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef LUMORA_SOURCE_SHARE_DIR
// When the build defines no source share folder, the candidate is empty and SharedFileDirectories
// drops it.
#define LUMORA_SOURCE_SHARE_DIR ""
#endif

namespace lumora {

namespace {

const QString kShared = QStringLiteral("share/lumora");

/// "<prefix>/share/lumora" for an executable in "<prefix>/bin"; empty otherwise.
QString prefixShare(const QString &executableDirectory)
{
    if (executableDirectory.isEmpty())
        return {};
    // A relative folder is made absolute against the current directory before its name is checked.
    const QDir exe(QDir::cleanPath(QDir(executableDirectory).absolutePath()));
    if (exe.dirName() != QLatin1String("bin"))
        return {};
    // For "/usr/bin" this gives "/usr/share/lumora", whether or not that folder exists.
    return QDir::cleanPath(exe.absoluteFilePath(QStringLiteral("../") + kShared));
}

} // namespace

QStringList SharedFileDirectories(const QString &executableDirectory, const QStringList &dataDirectories,
                                  const QString &sourceDirectory)
{
    QStringList candidates;
    candidates << prefixShare(executableDirectory);
    for (const QString &d : dataDirectories)
        if (!d.isEmpty())
            candidates << QDir(d).filePath(QStringLiteral("lumora"));
    candidates << sourceDirectory;

    QStringList found;
    // Candidates are made absolute and cleaned before the duplicate check, so "/usr/share/lumora/"
    // and "/usr/share/lumora" count once, and the earlier position is kept.
    for (const QString &c : std::as_const(candidates)) {
        if (c.isEmpty())
            continue;
        const QString clean = QDir::cleanPath(QDir(c).absolutePath());
        if (QFileInfo(clean).isDir() && !found.contains(clean))
            found << clean;
    }
    return found;
}

QString FindSharedFile(const QStringList &directories, const QString &relativePath)
{
    const QString rel = QDir::cleanPath(relativePath);
    // The path is cleaned before the checks, so "pictures/../../x" becomes "../x" and is refused,
    // while "a/./b" is searched as "a/b".
    if (rel.isEmpty() || rel == QLatin1String(".") || QDir::isAbsolutePath(rel) || rel == QLatin1String("..")
        || rel.startsWith(QLatin1String("../")))
        return {};
    for (const QString &d : directories) {
        const QString path = QDir(d).filePath(rel);
        // Only regular files match; a folder with that name is passed over.
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QString FindSharedFile(const QString &relativePath)
{
    // The folder list is rebuilt on every call, with no caching.
    const QStringList dirs =
        SharedFileDirectories(QCoreApplication::applicationDirPath(),
                              QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation),
                              QString::fromUtf8(LUMORA_SOURCE_SHARE_DIR));
    return FindSharedFile(dirs, relativePath);
}

bool IsInstalledPrefix(const QString &executableDirectory)
{
    const QString share = prefixShare(executableDirectory);
    // An empty result from prefixShare (not a "bin" folder) is never an installed prefix.
    return !share.isEmpty() && QFileInfo(share).isDir();
}

} // namespace lumora
