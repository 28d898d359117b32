// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DataLocation.h"

#include <QDir>
#include <QStandardPaths>

namespace lumora {

// Chooses the store location for a run and, for a PostgreSQL store, the directory that holds its
// text files. The store option wins over the data option, which wins over the alias value; a
// choice that is blank or all spaces means the default directory.
QString DefaultDataDirectory()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("lumora/data"));
}

std::optional<store::StoreLocation> ResolveStoreLocation(const QString &dataOption, const QString &storeOption,
                                                         const QString &aliasValue, QString *error)
{
    QString chosen = !storeOption.isEmpty() ? storeOption : !dataOption.isEmpty() ? dataOption : aliasValue;
    if (chosen.trimmed().isEmpty())
        chosen = DefaultDataDirectory();
    auto location = store::StoreLocation::parse(chosen, error);
    if (!location)
        return std::nullopt;
    if (location->backend == store::StoreLocation::Backend::PostgreSQL) {
        // The system's text files (log, markers, order files) still need a directory.
        QString dir = dataOption;
        // Example: database "shop" with no data option gives "<default data directory>/pg-shop",
        // made absolute and cleaned.
        if (dir.isEmpty())
            dir = QDir(DefaultDataDirectory()).filePath(QStringLiteral("pg-") + location->database);
        location->dataDirectory = QDir::cleanPath(QDir(dir).absolutePath());
    }
    return location;
}

} // namespace lumora
