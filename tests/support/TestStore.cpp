// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestStore.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace lumora::test {

// Any value other than "postgresql" in any letter case, including an unset variable, gives SQLite.
TestStore::Backend TestStore::backendFromEnvironment()
{
    return qEnvironmentVariable("LUMORA_TEST_BACKEND").compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0
        ? Backend::PostgreSQL
        : Backend::SQLite;
}

// Only checks that the address is set, not that the server answers.
bool TestStore::postgresAvailable()
{
    return !qEnvironmentVariable("LUMORA_TEST_PG_URL").isEmpty();
}

namespace {
// Runs one statement on the server's "postgres" database; a failed connection is fatal, a failed
// statement only a warning.
void adminExec(const store::StoreLocation &server, const QString &sql)
{
    const QString name = QStringLiteral("lumora-test-admin");
    {
        // The inner scope ends this handle before removeDatabase(), which Qt needs so the named
        // connection is not still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setDatabaseName(QStringLiteral("postgres"));
        db.setUserName(server.user);
        db.setPassword(server.password);
        if (!db.open())
            qFatal("Cannot reach the PostgreSQL test server: %s", qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        if (!q.exec(sql))
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
} // namespace

TestStore::TestStore(Backend backend) : m_backend(backend)
{
    // SQLite keeps everything under the temporary directory, which is removed with `m_dir`.
    if (backend == Backend::SQLite) {
        m_location = store::StoreLocation::sqlite(m_dir.filePath(QStringLiteral("data")));
        return;
    }
    const QString url = qEnvironmentVariable("LUMORA_TEST_PG_URL");
    if (url.isEmpty())
        qFatal("LUMORA_TEST_PG_URL is not set; run the tests through test.sh");
    auto server = store::StoreLocation::parse(url);
    if (!server)
        qFatal("LUMORA_TEST_PG_URL is not a PostgreSQL address");
    // A random 64-bit value in hex keeps the name unique between runs and made only of lowercase
    // letters, digits and underscores, so it can be put into the SQL unquoted.
    m_database = QStringLiteral("lumora_t_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    // `m_database` is already set, so the destructor tries the drop even if this create only
    // warned.
    adminExec(*server, QStringLiteral("CREATE DATABASE %1").arg(m_database));
    m_location = *server;
    m_location.database = m_database;
    QString u = url;
    // Everything after the last slash is replaced by the new database name; with no slash,
    // lastIndexOf gives -1 and the URL becomes the name alone.
    const qsizetype slash = u.lastIndexOf(QLatin1Char('/'));
    m_location.url = u.left(slash + 1) + m_database;
    // Even on PostgreSQL the data directory lives in the temporary directory and is made here,
    // since the server holds no files for it.
    m_location.dataDirectory = m_dir.filePath(QStringLiteral("data"));
    QDir().mkpath(m_location.dataDirectory);
}

TestStore::~TestStore()
{
    // FORCE ends any sessions still connected to the test database so the drop does not wait on
    // them.
    if (m_backend == Backend::PostgreSQL && !m_database.isEmpty())
        adminExec(m_location, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database));
}

QStringList TestStore::adminArguments() const
{
    if (m_backend == Backend::SQLite)
        return {QStringLiteral("--data"), m_location.dataDirectory};
    return {QStringLiteral("--store"), m_location.url, QStringLiteral("--data"), m_location.dataDirectory};
}

std::unique_ptr<store::Store> TestStore::open() const
{
    // Each call gives a new, separate connection.
    return store::Store::open(m_location);
}

std::unique_ptr<store::Store> TestStore::openWithSchema() const
{
    auto s = open();
    // Builds the schema on the fresh store before handing the connection back.
    s->createSchema();
    return s;
}

} // namespace lumora::test
