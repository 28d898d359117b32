// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace lumora::comms {

/// Writes a file so that a reader sees the old content or the new one, never half of it: the
/// bytes go to a temporary name in the same folder, are flushed to disk and renamed over the
/// file. False (and `error`) when it cannot be written; the old file is then untouched.
bool WriteFileSafely(const QString &path, const QByteArray &bytes, QString *error = nullptr);

/// Renames a finished file over another in the same file system in one step (the target is
/// replaced when it exists). False (and `error`) when it fails.
bool MoveIntoPlace(const QString &from, const QString &to, QString *error = nullptr);

} // namespace lumora::comms
