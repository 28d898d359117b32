// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <memory>

namespace lumora::platform {

/// Files that no output chosen by a user may replace: the data store, its journal files and
/// everything the program keeps in its data directory.
struct ProtectedFiles {
    QStringList directories; ///< nothing inside these folders (or below them) is written
    QStringList files;       ///< nor these files, nor their "-wal", "-shm" and "-journal" companions
};

/// Why an output may not be written to path (an empty text when it may). Files are compared by
/// identity (device and inode), so another spelling, a symbolic or hard link, or a relative path
/// naming a protected file is caught as surely as its own name.
QString ProtectedOutputProblem(const QString &path, const ProtectedFiles &protect);

/// The one way an output file the user names is written: the data goes to a temporary file in
/// the target's own folder, is flushed to disk, and only then is renamed over the target, so a
/// crash, a full disk or a failed printout never leaves a half-written file, and the old file
/// stays until the new one is complete. A protected target is refused before anything is
/// written.
///
///     SafeFile out(path, location.protectedFiles());
///     if (!out.open(&error)) …
///     out.device().write(…);
///     if (!out.commit(&error)) …
///
/// Destroyed without commit(), nothing reaches the target and the temporary file is removed.
class SafeFile {
public:
    SafeFile(const QString &path, const ProtectedFiles &protect);
    ~SafeFile();
    SafeFile(const SafeFile &) = delete;
    SafeFile &operator=(const SafeFile &) = delete;

    /// Checks the target and opens the temporary file; false and the reason otherwise.
    bool open(QString *error);
    /// Where to write (valid after open() succeeded).
    QIODevice &device();
    /// Renames the completed file into place; false and the reason when the data did not all
    /// reach the disk (the target is then left as it was).
    bool commit(QString *error);
    /// Abandons the write: the target is left as it was.
    void cancel();

    const QString &path() const { return m_path; }

private:
    QString m_path;
    ProtectedFiles m_protect;
    std::unique_ptr<QSaveFile> m_file;
};

/// Writes bytes to path through a SafeFile; false and the reason when refused or not written.
bool WriteFileSafely(const QString &path, const QByteArray &bytes, const ProtectedFiles &protect, QString *error);

} // namespace lumora::platform
