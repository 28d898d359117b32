// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace lumora {

/// Where the program's shared files (help, print settings templates, pictures) may be, best
/// first: "<prefix>/share/lumora" when the executable lives in "<prefix>/bin" (the install
/// rules' layout, wherever the prefix is), then the "lumora" folder of each XDG data directory
/// in turn, then the source tree's copy (a program run from its build folder). Folders that do
/// not exist are left out, as are repeats.
QStringList SharedFileDirectories(const QString &executableDirectory, const QStringList &dataDirectories,
                                  const QString &sourceDirectory);

/// The first of `directories` that holds `relativePath` as a file ("pictures/lumora.svg"), as a
/// full path; empty when none does. A path that climbs out of the folder ("..") is never taken.
QString FindSharedFile(const QStringList &directories, const QString &relativePath);

/// FindSharedFile over the directories of this run: the running executable, the user's and
/// the system's data directories, and the source tree this program was built from.
QString FindSharedFile(const QString &relativePath);

/// Whether `executableDirectory` is the "bin" folder of a prefix laid out by the install rules
/// (its sibling "share/lumora" exists): such a prefix is the package's, read-only for the
/// program, and never takes the user's folders.
bool IsInstalledPrefix(const QString &executableDirectory);

} // namespace lumora
