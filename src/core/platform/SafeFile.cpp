// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SafeFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <optional>

#include <sys/stat.h>

namespace lumora::platform {

namespace {

// Device and inode name a file whatever path reaches it, so symbolic links and hard links to the
// same file compare equal.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity &o) const { return device == o.device && inode == o.inode; }
};

std::optional<Identity> identityOf(const QString &path)
{
    struct stat st = {};
    // stat follows symbolic links; an empty or missing path gives no identity.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

/// Whether the folder (by identity) is the protected one or lies below it.
bool isInside(const QString &folder, const Identity &protectedFolder)
{
    // canonicalFilePath resolves links and is empty for a folder that does not exist, in which
    // case the loop does not run and the answer is false.
    QString dir = QFileInfo(folder).canonicalFilePath();
    while (!dir.isEmpty()) {
        if (const auto id = identityOf(dir); id && *id == protectedFolder)
            return true;
        const QString parent = QFileInfo(dir).path();
        // At the root, the parent of "/" is "/" itself, which ends the climb.
        if (parent == dir)
            break;
        dir = parent;
    }
    return false;
}

} // namespace

QString ProtectedOutputProblem(const QString &path, const ProtectedFiles &protect)
{
    // A blank or whitespace-only name is refused.
    if (path.trimmed().isEmpty())
        return QStringLiteral("No file name was given");
    const QFileInfo target(path);
    if (target.isDir())
        return QStringLiteral("%1 is a folder, not a file name").arg(native(path));
    // No identity when the target does not exist yet; the hard-link scan is then skipped, and only
    // names and folders are compared.
    const std::optional<Identity> targetId = identityOf(path);
    const QString refusal = QStringLiteral("%1 is one of the files the program keeps in its data directory %2; "
                                           "nothing was written. Choose a file outside that folder");
    for (const QString &dir : protect.directories) {
        const std::optional<Identity> dirId = identityOf(dir);
        // A protected directory that does not exist cannot hold the target and is skipped.
        if (!dirId)
            continue;
        if (isInside(target.absolutePath(), *dirId))
            return refusal.arg(native(path), QDir::toNativeSeparators(dir));
        if (targetId) {
            // A hard link elsewhere to a file of the data directory is that file.
            QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            // Only the directory's own entries are compared; its subfolders are not entered.
            while (it.hasNext()) {
                if (identityOf(it.next()) == targetId)
                    return refusal.arg(native(path), QDir::toNativeSeparators(dir));
            }
        }
    }
    for (const QString &file : protect.files) {
        // The store file itself and the journal files SQLite keeps beside it: "-wal", "-shm" and
        // "-journal".
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
            const QString candidate = file + suffix;
            const bool sameFile = targetId && identityOf(candidate) == targetId;
            // Comparing names catches a target that does not exist yet, which has no identity to
            // compare.
            const bool sameName = QFileInfo(candidate).absoluteFilePath() == target.absoluteFilePath();
            if (sameFile || sameName)
                return QStringLiteral("%1 is the data store or one of its journal files; nothing was written. "
                                      "Choose another file")
                    .arg(native(path));
        }
    }
    // An empty string means the path may be written.
    return {};
}

SafeFile::SafeFile(const QString &path, const ProtectedFiles &protect) : m_path(path), m_protect(protect) {}

SafeFile::~SafeFile()
{
    // An open, uncommitted write is discarded, and the target is left as it was.
    cancel();
}

bool SafeFile::open(QString *error)
{
    // Every failure drops the save file, so commit afterwards reports the file as not opened.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        m_file.reset();
        return false;
    };
    const QString problem = ProtectedOutputProblem(m_path, m_protect);
    if (!problem.isEmpty())
        return fail(problem);
    const QFileInfo target(m_path);
    // Checked first so that a missing folder gets its own message.
    if (!target.absoluteDir().exists())
        return fail(QStringLiteral("The folder %1 does not exist; %2 was not written")
                        .arg(QDir::toNativeSeparators(target.absolutePath()), target.fileName()));
    m_file = std::make_unique<QSaveFile>(m_path);
    // Never write in place: a failure half-way would leave the old file destroyed.
    m_file->setDirectWriteFallback(false);
    // QSaveFile writes to a temporary file, and the target is replaced only on commit.
    if (!m_file->open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Cannot write %1: %2").arg(native(m_path), m_file->errorString()));
    return true;
}

QIODevice &SafeFile::device()
{
    // The device exists only between a successful open and the commit or cancel.
    Q_ASSERT(m_file);
    return *m_file;
}

bool SafeFile::commit(QString *error)
{
    if (!m_file) {
        if (error)
            *error = QStringLiteral("%1 was not opened").arg(native(m_path));
        return false;
    }
    // The target may have become protected while the data was written (a link made meanwhile).
    const QString problem = ProtectedOutputProblem(m_path, m_protect);
    if (!problem.isEmpty()) {
        cancel();
        if (error)
            *error = problem;
        return false;
    }
    // On success the written data replaces the target; on failure the target keeps its old
    // contents.
    const bool ok = m_file->commit();
    if (!ok && error)
        *error = QStringLiteral("Cannot write %1: %2").arg(native(m_path), m_file->errorString());
    // Dropped in both cases, so the destructor's cancel does nothing afterwards.
    m_file.reset();
    return ok;
}

void SafeFile::cancel()
{
    if (m_file) {
        // After cancelWriting, commit fails on purpose and removes the temporary file instead of
        // renaming it.
        m_file->cancelWriting();
        m_file->commit(); // discards the temporary file
        m_file.reset();
    }
}

bool WriteFileSafely(const QString &path, const QByteArray &bytes, const ProtectedFiles &protect, QString *error)
{
    SafeFile out(path, protect);
    if (!out.open(error))
        return false;
    // On a short write, leaving the scope destroys out, whose cancel removes the temporary file
    // and leaves the target untouched.
    if (out.device().write(bytes) != bytes.size()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(native(path), out.device().errorString());
        return false;
    }
    return out.commit(error);
}

} // namespace lumora::platform
