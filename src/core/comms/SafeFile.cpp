// SPDX-License-Identifier: GPL-3.0-or-later
#include "comms/SafeFile.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace lumora::comms {

bool WriteFileSafely(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    // commit() renames the temporary file over path only after every write succeeded; without
    // commit the temporary file is discarded when file is destroyed.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool MoveIntoPlace(const QString &from, const QString &to, QString *error)
{
    // std::rename replaces an existing target where the platform allows it; on failure errno gives
    // the reason, turned into text by strerror.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        if (error)
            *error = QStringLiteral("Cannot move %1 to %2: %3").arg(from, to, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

} // namespace lumora::comms
