// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace lumora::platform {

/// The computer's host name.
QString ComputerName();
/// The user's login name; empty when it cannot be found.
QString NetUserName();
/// The program's version as "major.release.build" (the minor number is left out).
QString ExecutableVersion();
/// "major.minor.release.build" → "major.release.build"; missing numbers count as 0.
QString VersionWithoutMinor(const QString &fullVersion);
/// The file's last-modified date and time; invalid when there is no such file.
QDateTime FileDateOf(const QString &path);
/// The names of the files "*.<extension>" in a directory, lower-cased and sorted. The extension
/// is matched without regard to case and may be given with its leading "."; an empty extension
/// lists the files that have none. With `withPath` each entry is the directory, "/" and the name
/// as it is spelt on disk, so that the path can be opened.
QStringList ListFiles(const QString &directory, const QString &extension, bool withPath);
/// The path of the file in `directory` whose name equals `name` without regard to case (the exact
/// spelling preferred); empty when there is none.
QString FindFile(const QString &directory, const QString &name);
/// Writes `target` as the bytes of the sources one after the other. False when a source cannot
/// be read or the target cannot be written; the target is then left as it was.
bool ConcatenateFiles(const QString &target, const QStringList &sources);

} // namespace lumora::platform
