// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SafeFile.h"

#include <QString>

#include <optional>

namespace lumora::store {

/// Where a store lives: a directory holding the SQLite file "lumora.db", or a PostgreSQL server.
/// Either way the system's own text files live in a data directory.
struct StoreLocation {
    enum class Backend { SQLite, PostgreSQL };
    Backend backend = Backend::SQLite;
    QString dataDirectory;   ///< directory of the SQLite file and of the system's text files
    QString url;             ///< postgresql://user@host:port/database (PostgreSQL only)
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString password;        ///< from a setting; empty lets libpq use its password file
    int busyTimeoutMs = 10000; ///< how long one statement waits for another workstation's write

    /// Parses an alias value: a "postgresql://" or "postgres://" URL, otherwise a directory.
    /// Returns nullopt (and an error text) for a malformed URL.
    static std::optional<StoreLocation> parse(const QString &aliasValue, QString *error = nullptr);
    static StoreLocation sqlite(const QString &directory);

    /// The SQLite database file (SQLite only).
    QString sqliteFile() const;
    /// A short description for messages and `info`, without any password.
    QString describe() const;
    /// What no output file may replace: the data directory (and so the SQLite file and its
    /// journals, the session files, the log) and the SQLite file itself wherever it is.
    platform::ProtectedFiles protectedFiles() const;
};

} // namespace lumora::store
