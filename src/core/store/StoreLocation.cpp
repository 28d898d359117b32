// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/StoreLocation.h"

#include <QDir>
#include <QUrl>
#include <QUrlQuery>

namespace lumora::store {

// Builds an SQLite location: a relative directory is resolved against the current working
// directory and cleanPath drops ".", ".." and a trailing separator, so "data/../store/" becomes
// "<cwd>/store".
StoreLocation StoreLocation::sqlite(const QString &directory)
{
    StoreLocation l;
    l.backend = Backend::SQLite;
    l.dataDirectory = QDir::cleanPath(QDir(directory).absolutePath());
    return l;
}

std::optional<StoreLocation> StoreLocation::parse(const QString &aliasValue, QString *error)
{
    const QString v = aliasValue.trimmed();
    if (v.isEmpty()) {
        if (error)
            *error = QStringLiteral("No data location given");
        return std::nullopt;
    }
    if (!v.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        && !v.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive))
        return sqlite(v);

    const QUrl url(v, QUrl::StrictMode);
    if (!url.isValid() || url.path().size() < 2) {
        if (error)
            *error = QStringLiteral("Not a valid PostgreSQL address: ") + url.toString(QUrl::RemovePassword)
                + QStringLiteral(" (expected postgresql://user@host:port/database)");
        return std::nullopt;
    }
    StoreLocation l;
    l.backend = Backend::PostgreSQL;
    l.host = url.host().isEmpty() ? QStringLiteral("localhost") : url.host();
    l.port = url.port(5432);
    l.database = url.path().mid(1);
    l.user = url.userName();
    l.password = url.password();
    const QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("host")))
        l.host = query.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
    // The kept url still has user, host, port, path and query, so describe() can show it without
    // the password.
    QUrl clean = url;
    clean.setPassword(QString());
    l.url = clean.toString();
    return l;
}

QString StoreLocation::sqliteFile() const
{
    return QDir(dataDirectory).filePath(QStringLiteral("lumora.db"));
}

QString StoreLocation::describe() const
{
    if (backend == Backend::SQLite)
        return QStringLiteral("SQLite ") + sqliteFile();
    return QStringLiteral("PostgreSQL ") + url;
}

platform::ProtectedFiles StoreLocation::protectedFiles() const
{
    platform::ProtectedFiles p;
    // A PostgreSQL location protects its data directory too when one is set; only SQLite adds a
    // file.
    if (!dataDirectory.isEmpty())
        p.directories << dataDirectory;
    if (backend == Backend::SQLite)
        p.files << sqliteFile();
    return p;
}

} // namespace lumora::store
