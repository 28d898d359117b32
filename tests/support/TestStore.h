// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/Store.h"

#include <QTemporaryDir>

#include <memory>

namespace lumora::test {

/// A fresh, empty store for one test: an SQLite file in a temporary directory, or, when the
/// environment names a PostgreSQL server (LUMORA_TEST_PG_URL) and the test asks for it, a new
/// database on that server that is dropped afterwards.
class TestStore {
public:
    enum class Backend { SQLite, PostgreSQL };

    /// The backend chosen for this test run: LUMORA_TEST_BACKEND=postgresql picks PostgreSQL.
    static Backend backendFromEnvironment();
    /// Whether a PostgreSQL server is available to the tests.
    static bool postgresAvailable();

    explicit TestStore(Backend backend = backendFromEnvironment());
    ~TestStore();

    const store::StoreLocation &location() const { return m_location; }
    /// The text the command line takes for this store (--data DIR or --store URL).
    QStringList adminArguments() const;
    /// A new connection to the store.
    std::unique_ptr<store::Store> open() const;
    /// Opens a connection and creates the schema.
    std::unique_ptr<store::Store> openWithSchema() const;
    QString dataDirectory() const { return m_location.dataDirectory; }
    Backend backend() const { return m_backend; }

private:
    Backend m_backend;
    QTemporaryDir m_dir;
    store::StoreLocation m_location;
    QString m_database;
};

} // namespace lumora::test
