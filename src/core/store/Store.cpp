// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Store.h"
#include "store/TextIndex.h"

#include "base/Money.h"
#include "base/StrictNumber.h"
#include "platform/PromptCheck.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>

#include <cmath>

namespace lumora::store {

namespace {

// The stored form of a Date field. toStored writes dates in it and fromStored reads them back from
// it, so a date read back matches the text that was written.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

/// A date in its stored form "yyyy-MM-dd" (anything after the tenth character ignored), or an
/// invalid date when the text is not in that form.
QDate storedDate(const QString &text)
{
    // Checks the length and the two dashes first, so the digit reader below only ever runs on
    // positions 0–3, 5–6 and 8–9 of a text at least ten characters long.
    if (text.size() < 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return {};
    // Reads a run of decimal digits left to right. For "42" the value goes 0*10+4 = 4, then 4*10+2
    // = 42. Any other character, including a sign or a space, gives -1, which no run of digits can
    // produce.
    auto digits = [&](int from, int count) {
        int n = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                return -1;
            n = n * 10 + int(c - u'0');
        }
        return n;
    };
    const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    // A single bad run makes the whole text unreadable, and the caller then falls back to Qt's
    // parser.
    if (y < 0 || m < 0 || d < 0)
        return {};
    // QDate checks the ranges itself: a month of 13 or a day past the end of its month gives an
    // invalid date, which the caller treats as text not in stored form.
    return QDate(y, m, d);
}
const QString kTimeFormat = QStringLiteral("HH:mm:ss");
// Timestamps keep milliseconds; toStored always writes this form, and fromStored tries it before
// ISO.
const QString kStampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

// Only these two types get the case-insensitive treatment in indexDdl.
bool isTextType(FieldType t)
{
    return t == FieldType::Alpha || t == FieldType::Memo;
}

// Column type of a field for each engine. SQLite gets affinity names, so its TEXT for Alpha
// carries no width, and only checkValue enforces the declared width there. On PostgreSQL a width
// of zero or less becomes VARCHAR(255). Money is a BIGINT because toStored writes it as a whole
// count of ten-thousandths. Dates and times on SQLite are TEXT in the formats above.
QString sqlType(FieldType type, int width, bool sqlite)
{
    switch (type) {
    case FieldType::Alpha:
        return sqlite ? QStringLiteral("TEXT") : QStringLiteral("VARCHAR(%1)").arg(width > 0 ? width : 255);
    case FieldType::Memo:
        return QStringLiteral("TEXT");
    case FieldType::Short:
        return sqlite ? QStringLiteral("INTEGER") : QStringLiteral("SMALLINT");
    case FieldType::Long:
    case FieldType::AutoInc:
        return QStringLiteral("INTEGER");
    case FieldType::Number:
        return sqlite ? QStringLiteral("REAL") : QStringLiteral("DOUBLE PRECISION");
    case FieldType::Money:
        return QStringLiteral("BIGINT");
    case FieldType::Date:
        return sqlite ? QStringLiteral("TEXT") : QStringLiteral("DATE");
    case FieldType::Time:
        return sqlite ? QStringLiteral("TEXT") : QStringLiteral("TIME");
    case FieldType::Timestamp:
        return sqlite ? QStringLiteral("TEXT") : QStringLiteral("TIMESTAMP");
    case FieldType::Logical:
        return sqlite ? QStringLiteral("INTEGER") : QStringLiteral("BOOLEAN");
    case FieldType::Blob:
        return sqlite ? QStringLiteral("BLOB") : QStringLiteral("BYTEA");
    }
    // Reached only when the value lies outside the enumerators handled above.
    return QStringLiteral("TEXT");
}

// Table and index names joined by an underscore, e.g. "Stock" and "key" give "Stock_key". ddl uses
// it for the unique key constraint and indexDdl for every index, and indexStoredName hands the
// same name out, so it can be matched against existingIndexes.
QString indexName(const QString &table, const QString &index)
{
    QString n = table + QLatin1Char('_') + index;
    return n;
}

// The operators whereSql accepts, after trimming and upper-casing. Only these are ever spliced
// into SQL text; the values always go in as binds.
const QStringList kOperators = {QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("<"),
                                QStringLiteral("<="), QStringLiteral(">"),  QStringLiteral(">="),
                                QStringLiteral("LIKE"), QStringLiteral("IS NULL"),
                                QStringLiteral("IS NOT NULL")};

} // namespace

namespace {

/// The cause of an engine fault in plain words, or an empty text when the engine's own message
/// says enough. SQLite reports its primary result code (the low byte of an extended one);
/// PostgreSQL its SQLSTATE.
enum class Cause { None, Full, ReadOnly, Permission, Damaged, CannotOpen };

// For SQLite the native code is masked to its low byte, so an extended code of 269 (0x10D) gives
// 13 and counts as Full. For PostgreSQL the SQLSTATE is compared as text. When no code matches,
// the message text decides on either engine. An empty native code gives 0 on SQLite and matches
// nothing on PostgreSQL, so only the text applies then.
Cause causeOf(bool sqlite, const QString &native, const QString &text)
{
    if (sqlite) {
        switch (native.toInt() & 0xff) {
        case 13: return Cause::Full;        // SQLITE_FULL
        case 8: return Cause::ReadOnly;     // SQLITE_READONLY
        case 3: case 23: return Cause::Permission; // SQLITE_PERM, SQLITE_AUTH
        case 11: case 26: return Cause::Damaged;   // SQLITE_CORRUPT, SQLITE_NOTADB
        case 14: return Cause::CannotOpen;  // SQLITE_CANTOPEN
        default: break;
        }
    } else {
        if (native == QLatin1String("53100"))
            return Cause::Full;
        if (native == QLatin1String("25006"))
            return Cause::ReadOnly;
        if (native == QLatin1String("42501"))
            return Cause::Permission;
        // A prefix match, so every SQLSTATE that begins this way counts as damage.
        if (native.startsWith(QLatin1String("XX00")))
            return Cause::Damaged;
    }
    if (text.contains(QLatin1String("disk is full"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("No space left"), Qt::CaseInsensitive))
        return Cause::Full;
    if (text.contains(QLatin1String("readonly"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("read-only"), Qt::CaseInsensitive))
        return Cause::ReadOnly;
    if (text.contains(QLatin1String("malformed"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("not a database"), Qt::CaseInsensitive))
        return Cause::Damaged;
    return Cause::None;
}

// Used in every user-facing text: the SQLite file with native separators, or the described server
// location.
QString storePath(const StoreLocation &location)
{
    return location.backend == StoreLocation::Backend::SQLite ? QDir::toNativeSeparators(location.sqliteFile())
                                                              : location.describe();
}

/// Why a file cannot be opened for writing, from the file system itself.
QString fileCause(const StoreLocation &location)
{
    // The checks run in this order: folder exists, file readable, file writable, folder writable.
    // The first that fails gives the reason. PostgreSQL always gets an empty text, and so does a
    // file that does not exist yet in a writable folder.
    if (location.backend != StoreLocation::Backend::SQLite)
        return {};
    const QFileInfo file(location.sqliteFile());
    const QFileInfo folder(location.dataDirectory);
    if (!folder.exists())
        return QStringLiteral("the folder %1 does not exist").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    if (file.exists() && !file.isReadable())
        return QStringLiteral("this user has no permission to read %1").arg(storePath(location));
    if (file.exists() && !file.isWritable())
        return QStringLiteral("%1 is read-only for this user, or its disk is mounted read-only")
            .arg(storePath(location));
    if (!folder.isWritable())
        return QStringLiteral("the folder %1 is read-only for this user, or its disk is mounted read-only")
            .arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    return {};
}

// Empty for Cause::None, which the callers use to decide whether to add a bracketed reason. For
// ReadOnly, Permission and CannotOpen, a reason found on the file system replaces the generic
// sentence.
QString causeText(Cause cause, const StoreLocation &location)
{
    const QString path = storePath(location);
    switch (cause) {
    case Cause::Full:
        return QStringLiteral("the disk holding %1 is full; free some space and try again").arg(path);
    case Cause::ReadOnly: {
        const QString why = fileCause(location);
        return why.isEmpty() ? QStringLiteral("%1 is read-only (its disk may be mounted read-only)").arg(path) : why;
    }
    case Cause::Permission: {
        const QString why = fileCause(location);
        return why.isEmpty() ? QStringLiteral("this user has no permission to change %1").arg(path) : why;
    }
    case Cause::Damaged:
        return QStringLiteral("the data store %1 is damaged; nothing was changed. Restore the last verified backup "
                              "(\"lumora-admin check\" names what is wrong)")
            .arg(path);
    case Cause::CannotOpen: {
        const QString why = fileCause(location);
        return why.isEmpty() ? QStringLiteral("%1 cannot be opened").arg(path) : why;
    }
    case Cause::None:
        break;
    }
    return {};
}

} // namespace

// Only names the connection; nothing is opened until connect(). The counter is shared by the whole
// process and incremented atomically, so every Store gets its own name in QSqlDatabase's registry,
// even across threads.
Store::Store(const StoreLocation &location, const Catalogue &catalogue)
    : m_location(location), m_catalogue(catalogue)
{
    static QAtomicInt counter;
    m_connectionName = QStringLiteral("lumora-%1").arg(counter.fetchAndAddRelaxed(1));
}

// If connect() throws, the unique_ptr destroys the half-made Store, and its destructor still
// removes the registered connection name.
std::unique_ptr<Store> Store::open(const StoreLocation &location, const Catalogue &catalogue)
{
    std::unique_ptr<Store> s(new Store(location, catalogue));
    s->connect();
    return s;
}

// The cached prepared queries belong to the connection, so they go first. A transaction still open
// is reported closed and rolled back before the close. m_db is reset so no handle to the
// connection is left when removeDatabase runs.
Store::~Store()
{
    m_prepared.clear();
    if (m_depth > 0)
        platform::transactions::closed(this);
    if (m_db.isOpen()) {
        if (m_depth > 0)
            m_db.exec(QStringLiteral("ROLLBACK"));
        m_db.close();
    }
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void Store::connect()
{
    // The data folder is created first, because SQLite creates the file but not the folders above
    // it.
    if (isSQLite()) {
        if (!QDir().mkpath(m_location.dataDirectory))
            throw StoreError(QStringLiteral("Cannot create the data directory ") + m_location.dataDirectory,
                             StoreError::Kind::Connection);
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        m_db.setDatabaseName(m_location.sqliteFile());
        // SQLite waits up to the location's busy timeout for another writer's lock before
        // reporting busy.
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_location.busyTimeoutMs));
    } else {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
        m_db.setHostName(m_location.host);
        m_db.setPort(m_location.port);
        m_db.setDatabaseName(m_location.database);
        if (!m_location.user.isEmpty())
            m_db.setUserName(m_location.user);
        if (!m_location.password.isEmpty())
            m_db.setPassword(m_location.password);
        // The connection attempt to the server gives up after ten seconds.
        m_db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    }
    // The connection is invalid when no driver by that name can be loaded.
    if (!m_db.isValid())
        throw StoreError(QStringLiteral("The database driver for ") + m_location.describe()
                             + QStringLiteral(" is not installed"),
                         StoreError::Kind::Connection);
    if (!m_db.open()) {
        // The error code is tried first; the file-system reason below is used only when the code
        // and text give no cause.
        const QString why = causeText(causeOf(isSQLite(), m_db.lastError().nativeErrorCode(), m_db.lastError().text()),
                                      m_location);
        const QString fileWhy = fileCause(m_location);
        QString text = QStringLiteral("Cannot open the data store ") + m_location.describe() + QStringLiteral(": ")
            + m_db.lastError().text();
        if (!why.isEmpty())
            text += QStringLiteral(" (") + why + QLatin1Char(')');
        else if (!fileWhy.isEmpty())
            text += QStringLiteral(" (") + fileWhy + QLatin1Char(')');
        throw StoreError(text, StoreError::Kind::Connection);
    }
    if (isSQLite()) {
        // WAL lets readers carry on while one workstation writes; FULL makes every commit durable.
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("PRAGMA synchronous=FULL"));
        // On this connection SQLite does not enforce foreign-key references.
        exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
        // A 16 MB page cache keeps the indexes of the daily paths (open documents, stock, history)
        // in memory on a store of a busy garage; the default 2 MB thrashes.
        exec(QStringLiteral("PRAGMA cache_size=-16384"));
    } else {
        // PostgreSQL notices below warning level are not sent to this client.
        exec(QStringLiteral("SET client_min_messages TO WARNING"));
    }
}

// ---- names ------------------------------------------------------------------------------

const TableDef &Store::table(const QString &name) const
{
    // Unknown names throw BadName instead of handing back null. The returned def.name is the
    // catalogue's spelling, which callers put into SQL in place of the name they were given.
    const TableDef *def = m_catalogue.find(name);
    if (!def)
        throw StoreError(QStringLiteral("Unknown table \"%1\"").arg(name), StoreError::Kind::BadName);
    return *def;
}

const FieldDef &Store::field(const QString &tableName, const QString &fieldName) const
{
    const TableDef &def = table(tableName);
    const FieldDef *f = def.field(fieldName);
    if (!f)
        throw StoreError(QStringLiteral("Unknown field \"%1\" of table %2").arg(fieldName, def.name),
                         StoreError::Kind::BadName);
    return *f;
}

// Doubles every embedded quote and wraps the result, so a"b becomes "a""b".
QString Store::quote(const QString &identifier)
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString Store::t(const QString &tableName) const
{
    return quote(table(tableName).name);
}

QString Store::f(const QString &tableName, const QString &fieldName) const
{
    return quote(field(tableName, fieldName).name);
}

// The first AutoInc field is the row id. A table without one gets the hidden "_id" column that ddl
// adds.
QString Store::rowIdField(const TableDef &def)
{
    for (const FieldDef &f : def.fields)
        if (f.type == FieldType::AutoInc)
            return f.name;
    return QStringLiteral("_id");
}

// ---- schema -----------------------------------------------------------------------------

QStringList Store::ddl(const TableDef &def) const
{
    // Example: a table with primary key {"Code"} and no AutoInc field gets "_id" as its primary
    // key, "Code" NOT NULL, and CONSTRAINT "Stock_key" UNIQUE ("Code").
    const bool sqlite = isSQLite();
    QStringList columns;
    const QString rowId = rowIdField(def);
    const bool hiddenRowId = rowId == QLatin1String("_id");
    if (hiddenRowId)
        columns << (sqlite ? QStringLiteral("\"_id\" INTEGER PRIMARY KEY")
                           : QStringLiteral("\"_id\" BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"));
    for (const FieldDef &f : def.fields) {
        QString col = quote(f.name) + QLatin1Char(' ');
        if (f.type == FieldType::AutoInc) {
            col += sqlite ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                          : QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        } else {
            col += sqlType(f.type, f.width, sqlite);
            if (def.primaryKey.contains(f.name, Qt::CaseInsensitive))
                col += QStringLiteral(" NOT NULL");
        }
        columns << col;
    }
    // When the key is exactly the row id, its PRIMARY KEY already makes it unique, so no second
    // constraint is added.
    const bool keyIsRowId = def.primaryKey.size() == 1 && def.primaryKey.first() == rowId;
    if (!def.primaryKey.isEmpty() && !keyIsRowId) {
        QStringList k;
        for (const QString &name : def.primaryKey)
            k << quote(def.field(name)->name);
        columns << QStringLiteral("CONSTRAINT %1 UNIQUE (%2)")
                       .arg(quote(indexName(def.name, QStringLiteral("key"))), k.join(QLatin1String(", ")));
    }
    QStringList out;
    // createTemporaryTable relies on this flag; createSchema skips temporary tables.
    const QString create = def.temporary ? QStringLiteral("CREATE TEMPORARY TABLE ") : QStringLiteral("CREATE TABLE ");
    out << create + quote(def.name) + QStringLiteral(" (\n  ") + columns.join(QLatin1String(",\n  "))
            + QStringLiteral("\n)");
    for (const IndexDef &ix : def.indexes)
        if (!ix.textSearch) // made by ensureTextIndexes, which also fills it
            out << indexDdl(def, ix);
    return out;
}

// A case-insensitive index on a text field becomes a NOCASE collation on SQLite and an expression
// index on lower() on PostgreSQL. Other field types are indexed as they are. DESC comes after the
// collation or expression.
QString Store::indexDdl(const TableDef &def, const IndexDef &ix) const
{
    const bool sqlite = isSQLite();
    QStringList parts;
    for (const QString &name : ix.fields) {
        const FieldDef *fd = def.field(name);
        Q_ASSERT_X(fd, "Store::indexDdl", qPrintable(def.name + "." + name));
        QString p = quote(fd->name);
        if (ix.caseInsensitive && isTextType(fd->type))
            p = sqlite ? p + QStringLiteral(" COLLATE NOCASE") : QStringLiteral("lower(%1)").arg(p);
        if (ix.descending)
            p += QStringLiteral(" DESC");
        parts << p;
    }
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), quote(indexName(def.name, ix.name)), quote(def.name),
             parts.join(QLatin1String(", ")));
}

QString Store::indexStoredName(const TableDef &def, const IndexDef &ix)
{
    return indexName(def.name, ix.name);
}

// On PostgreSQL only indexes of the current schema are listed. finishRead throws Damaged when the
// read stopped on an error, so a partial list is never returned.
QStringList Store::existingIndexes()
{
    QSqlQuery q = exec(isSQLite() ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'")
                                  : QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    finishRead(q);
    return names;
}

// Engine names are mapped to the catalogue's spelling. Names the catalogue does not know give an
// empty canonical name and are dropped, so the engine's own tables never appear here.
QStringList Store::existingTables()
{
    QStringList present;
    QStringList raw;
    if (isSQLite()) {
        QSqlQuery q = exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        while (q.next())
            raw << q.value(0).toString();
        finishRead(q);
    } else {
        QSqlQuery q = exec(QStringLiteral(
            "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema()"));
        while (q.next())
            raw << q.value(0).toString();
        finishRead(q);
    }
    for (const QString &name : raw) {
        const QString canonical = m_catalogue.canonicalTable(name);
        if (!canonical.isEmpty())
            present << canonical;
    }
    return present;
}

// A store counts as having a schema exactly when its _Meta table exists.
bool Store::hasSchema()
{
    return existingTables().contains(QStringLiteral("_Meta"));
}

// Gives 0 when there is no _Meta table, no version row, or a value that is not a whole number.
int Store::schemaVersion()
{
    if (!hasSchema())
        return 0;
    QSqlQuery q = exec(QStringLiteral("SELECT \"Value\" FROM \"_Meta\" WHERE \"Name\" = ?"),
                       {QStringLiteral("schema version")});
    return q.next() ? q.value(0).toInt() : 0;
}

// Runs in one transaction. Temporary tables are skipped. An existing table gets only its missing
// columns, compared without case; an AutoInc field cannot be added that way, so it is skipped. A
// new table gets its table and index statements. The version is written before the commit, and
// text-search indexes are built after it. The count is of tables created, not of columns added.
int Store::createSchema()
{
    Transaction tx(*this);
    const QStringList present = existingTables();
    int created = 0;
    for (const TableDef &def : m_catalogue.tables()) {
        if (def.temporary)
            continue;
        if (present.contains(def.name)) {
            // Fields declared by a later schema version are added to an older store's table.
            const QSqlRecord columns = m_db.record(quote(def.name));
            for (const FieldDef &f : def.fields) {
                bool found = false;
                for (int i = 0; i < columns.count() && !found; ++i)
                    found = columns.fieldName(i).compare(f.name, Qt::CaseInsensitive) == 0;
                if (!found && f.type != FieldType::AutoInc)
                    exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                             .arg(quote(def.name), quote(f.name), sqlType(f.type, f.width, isSQLite())));
            }
            continue;
        }
        for (const QString &statement : ddl(def))
            exec(statement);
        ++created;
    }
    setSchemaVersion(m_catalogue.version());
    tx.commit();
    ensureTextIndexes(*this);
    return created;
}

// Update first, then insert only when no row was changed, so the store never holds two version
// rows after a call.
void Store::setSchemaVersion(int version)
{
    const QString value = QString::number(version);
    if (update(QStringLiteral("_Meta"), Row{{QStringLiteral("Value"), value}},
               {{QStringLiteral("Name"), QStringLiteral("="), QStringLiteral("schema version")}})
        == 0)
        insert(QStringLiteral("_Meta"),
               Row{{QStringLiteral("Name"), QStringLiteral("schema version")}, {QStringLiteral("Value"), value}});
}

// Reports the missing fields as "Table.Field". A field with sinceVersion 7 is not reported when
// upToVersion is 6. Tables the store does not hold yet are skipped, since createSchema makes them
// whole.
QStringList Store::missingFields(int upToVersion)
{
    QStringList missing;
    const QStringList present = existingTables();
    for (const TableDef &def : m_catalogue.tables()) {
        if (def.temporary || !present.contains(def.name))
            continue;
        const QSqlRecord columns = m_db.record(quote(def.name));
        for (const FieldDef &f : def.fields) {
            if (f.type == FieldType::AutoInc || f.sinceVersion > upToVersion)
                continue;
            bool found = false;
            for (int i = 0; i < columns.count() && !found; ++i)
                found = columns.fieldName(i).compare(f.name, Qt::CaseInsensitive) == 0;
            if (!found)
                missing << def.name + QLatin1Char('.') + f.name;
        }
    }
    return missing;
}

void Store::addField(const QString &tableName, const QString &fieldName)
{
    const TableDef &def = table(tableName);
    const FieldDef &f = field(tableName, fieldName);
    // Uses the declared type from sqlType, so the new column matches what ddl would have made.
    exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(quote(def.name), quote(f.name), sqlType(f.type, f.width, isSQLite())));
}

// PostgreSQL only: a Long or AutoInc column stored as smallint, or a Money column stored as
// smallint or integer, is narrower than its declared type. SQLite's INTEGER has no fixed width, so
// the answer there is false.
bool Store::isNarrowerThanDeclared(const QString &tableName, const QString &fieldName)
{
    if (isSQLite())
        return false;
    const TableDef &def = table(tableName);
    const FieldDef &f = field(tableName, fieldName);
    QSqlQuery q = exec(QStringLiteral("SELECT data_type FROM information_schema.columns WHERE table_schema = "
                                      "current_schema() AND table_name = ? AND column_name = ?"),
                       {def.name, f.name});
    if (!q.next())
        return false;
    const QString type = q.value(0).toString().toLower();
    switch (f.type) {
    case FieldType::Long:
    case FieldType::AutoInc:
        return type == QLatin1String("smallint");
    case FieldType::Money:
        return type == QLatin1String("smallint") || type == QLatin1String("integer");
    default:
        return false;
    }
}

void Store::widenField(const QString &tableName, const QString &fieldName)
{
    if (isSQLite())
        return;
    const TableDef &def = table(tableName);
    const FieldDef &f = field(tableName, fieldName);
    // Does nothing on SQLite, because isNarrowerThanDeclared never reports a field there.
    exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3").arg(quote(def.name), quote(f.name), sqlType(f.type, f.width, false)));
}

// Any table of that name is dropped first, so each call starts empty. Forcing temporary makes ddl
// emit CREATE TEMPORARY TABLE along with the table's indexes.
void Store::createTemporaryTable(const TableDef &def)
{
    exec(QStringLiteral("DROP TABLE IF EXISTS ") + quote(def.name));
    TableDef temp = def;
    temp.temporary = true;
    for (const QString &statement : ddl(temp))
        exec(statement);
}

// ---- values -----------------------------------------------------------------------------

QString Store::checkText(const FieldDef &field, const QString &text)
{
    // Walks the UTF-16 code units. A valid surrogate pair is passed over as one character, and a
    // lone high or low surrogate is rejected. NUL, C0 controls, DEL and C1 controls are rejected;
    // only a Memo keeps newline, CR and tab. Positions are 1-based code units, so a tab at index 3
    // of an Alpha is reported as U+0009 at position 4.
    const bool singleLine = field.type == FieldType::Alpha;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        if (QChar::isHighSurrogate(ch)) {
            if (i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                ++i;
                continue;
            }
            return QStringLiteral("%1 holds text that is not valid Unicode").arg(field.name);
        }
        if (QChar::isLowSurrogate(ch))
            return QStringLiteral("%1 holds text that is not valid Unicode").arg(field.name);
        if (ch == 0)
            return QStringLiteral("%1 holds a NUL character").arg(field.name);
        const bool control = ch < 0x20 || ch == 0x7f || (ch >= 0x80 && ch < 0xa0);
        if (!control)
            continue;
        // A note or memo keeps its line breaks and tabs; a one-line field keeps none.
        if (!singleLine && (ch == u'\n' || ch == u'\r' || ch == u'\t'))
            continue;
        return QStringLiteral("%1 holds the control character U+%2 at position %3")
            .arg(field.name)
            .arg(int(ch), 4, 16, QLatin1Char('0'))
            .arg(i + 1);
    }
    return {};
}

QString Store::checkValue(const FieldDef &field, const QVariant &value)
{
    // An empty value always passes; whether a field may be empty is not checked here.
    if (!value.isValid() || value.isNull())
        return {};
    bool ok = true;
    switch (field.type) {
    case FieldType::Alpha: {
        const QString text = value.toString();
        // The width is counted in UTF-16 code units, so a character outside the BMP counts twice.
        if (field.width > 0 && text.size() > field.width)
            return QStringLiteral("%1 is longer than %2 characters").arg(field.name).arg(field.width);
        return checkText(field, text);
    }
    case FieldType::Memo:
        return checkText(field, value.toString());
    case FieldType::Blob:
        return {};
    case FieldType::Short: {
        // Strings are parsed too: "40000" parses but is outside the range and fails, and "12a"
        // fails to parse.
        const qlonglong v = value.toLongLong(&ok);
        if (!ok || v < -32768 || v > 32767)
            return QStringLiteral("%1 must be a whole number from -32768 to 32767").arg(field.name);
        return {};
    }
    case FieldType::Long:
    case FieldType::AutoInc: {
        const qlonglong v = value.toLongLong(&ok);
        if (!ok || v < INT32_MIN || v > INT32_MAX)
            return QStringLiteral("%1 must be a whole number").arg(field.name);
        return {};
    }
    case FieldType::Number: {
        // Integer variants always pass, doubles must be finite, and anything else, strings
        // included, must pass ParseStrictNumber.
        const int id = value.metaType().id();
        if (id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt || id == QMetaType::ULongLong
            || id == QMetaType::Short)
            return {};
        // Not a number and infinity would break every sum and movement trail they join.
        if (id == QMetaType::Double || id == QMetaType::Float)
            return std::isfinite(value.toDouble()) ? QString()
                                                   : QStringLiteral("%1 must be a finite number, not %2")
                                                         .arg(field.name, value.toString());
        if (!ParseStrictNumber(value.toString()))
            return QStringLiteral("%1 must be a number").arg(field.name);
        return {};
    }
    case FieldType::Money:
        // A Money passes as it is, and a string must parse as an amount. Any other value is taken
        // as a double and must be finite, with a magnitude of at most 9.0e14.
        if (value.metaType() == QMetaType::fromType<Money>())
            return {};
        if (value.metaType().id() == QMetaType::QString) {
            Money::fromString(value.toString(), &ok);
            if (!ok)
                return QStringLiteral("%1 must be an amount").arg(field.name);
            return {};
        }
        if (!std::isfinite(value.toDouble()) || std::fabs(value.toDouble()) > 9.0e14)
            return QStringLiteral("%1 must be a finite amount, not %2").arg(field.name, value.toString());
        return {};
    case FieldType::Date:
        // Only strings are checked for Date, Time and Timestamp; a QDate, QTime or QDateTime
        // passes as it is. A timestamp string may be ISO with milliseconds or in the stored form.
        if (value.metaType().id() == QMetaType::QString
            && !QDate::fromString(value.toString(), kDateFormat).isValid())
            return QStringLiteral("%1 must be a date (YYYY-MM-DD)").arg(field.name);
        return {};
    case FieldType::Time:
        if (value.metaType().id() == QMetaType::QString
            && !QTime::fromString(value.toString(), Qt::ISODate).isValid())
            return QStringLiteral("%1 must be a time (HH:MM:SS)").arg(field.name);
        return {};
    case FieldType::Timestamp:
        if (value.metaType().id() == QMetaType::QString
            && !QDateTime::fromString(value.toString(), Qt::ISODateWithMs).isValid()
            && !QDateTime::fromString(value.toString(), kStampFormat).isValid())
            return QStringLiteral("%1 must be a date and time").arg(field.name);
        return {};
    case FieldType::Logical:
        return {};
    }
    return {};
}

// Converts a value into what is bound for the column. An empty value gives an invalid QVariant.
// Insert and update run checkValue before this, but whereSql converts condition values without it.
QVariant Store::toStored(const FieldDef &field, const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return QVariant(); // bound as NULL
    switch (field.type) {
    case FieldType::Alpha:
    case FieldType::Memo: {
        // A text given as a value is text, even an empty one; only an invalid QVariant is empty.
        const QString s = value.toString();
        // toString() can give a null QString; it becomes "", so a text that was given is never
        // bound as NULL.
        return s.isNull() ? QStringLiteral("") : s;
    }
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc:
        // Converted with toInt(); the ranges were checked in checkValue on the insert and update
        // paths.
        return value.toInt();
    case FieldType::Number:
        return value.toDouble();
    case FieldType::Money: {
        // Money goes in as a qlonglong count of tenThousandths(), matching the BIGINT column. A
        // string or double is first turned into a Money.
        if (value.metaType() == QMetaType::fromType<Money>())
            return QVariant::fromValue<qlonglong>(value.value<Money>().tenThousandths());
        if (value.metaType().id() == QMetaType::QString)
            return QVariant::fromValue<qlonglong>(Money::fromString(value.toString()).tenThousandths());
        return QVariant::fromValue<qlonglong>(Money::fromDouble(value.toDouble()).tenThousandths());
    }
    case FieldType::Date: {
        // A string is read in the stored form and anything else through toDate(); the result is
        // always written back in the stored form.
        const QDate d = value.metaType().id() == QMetaType::QString
            ? QDate::fromString(value.toString(), kDateFormat)
            : value.toDate();
        return d.toString(kDateFormat);
    }
    case FieldType::Time: {
        const QTime t = value.metaType().id() == QMetaType::QString
            ? QTime::fromString(value.toString(), Qt::ISODate)
            : value.toTime();
        return t.toString(kTimeFormat);
    }
    case FieldType::Timestamp: {
        // A string is tried in the stored form first, then as ISO with milliseconds; the output is
        // always the stored form.
        QDateTime dt;
        if (value.metaType().id() == QMetaType::QString) {
            dt = QDateTime::fromString(value.toString(), kStampFormat);
            if (!dt.isValid())
                dt = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        } else {
            dt = value.toDateTime();
        }
        return dt.toString(kStampFormat);
    }
    case FieldType::Logical: {
        // A string is true only for "true", "1", "yes" or "t" after trimming and lower-casing, so
        // " Yes " is true and "y" is false. Other variants use toBool(). SQLite gets 1 or 0,
        // PostgreSQL a boolean.
        bool b = value.toBool();
        if (value.metaType().id() == QMetaType::QString) {
            const QString s = value.toString().trimmed().toLower();
            b = s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("yes")
                || s == QLatin1String("t");
        }
        return isSQLite() ? QVariant(b ? 1 : 0) : QVariant(b);
    }
    case FieldType::Blob:
        return value.toByteArray();
    }
    return value;
}

// The inverse of toStored for a read column. NULL gives an invalid QVariant, and Money comes back
// from its tenThousandths count.
QVariant Store::fromStored(const FieldDef &field, const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (field.type) {
    case FieldType::Alpha:
    case FieldType::Memo:
        return value.toString();
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc:
        return value.toInt();
    case FieldType::Number:
        return value.toDouble();
    case FieldType::Money:
        return QVariant::fromValue(Money::fromTenThousandths(value.toLongLong()));
    case FieldType::Date: {
        // A QDate handed over by the driver is returned as it is. Text the fast reader rejects
        // goes to Qt's parser on its first ten characters; an invalid date results when that also
        // fails.
        if (value.metaType().id() == QMetaType::QDate)
            return value;
        const QString text = value.toString();
        // The stored form "yyyy-MM-dd" read directly: the format-driven parser costs
        // microseconds a value, which a screenful or an export of dates adds up.
        if (const QDate d = storedDate(text); d.isValid())
            return d;
        return QDate::fromString(text.left(10), kDateFormat);
    }
    case FieldType::Time:
        if (value.metaType().id() == QMetaType::QTime)
            return value;
        // Only the first eight characters are read, so "08:15:30.250" comes back as 08:15:30.
        return QTime::fromString(value.toString().left(8), kTimeFormat);
    case FieldType::Timestamp: {
        if (value.metaType().id() == QMetaType::QDateTime)
            return value;
        // The same order as toStored: the stored form, then ISO with milliseconds, otherwise an
        // invalid QDateTime.
        QDateTime dt = QDateTime::fromString(value.toString(), kStampFormat);
        if (!dt.isValid())
            dt = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        return dt;
    }
    case FieldType::Logical:
        return value.toBool();
    case FieldType::Blob:
        return value.toByteArray();
    }
    return value;
}

// ---- SQL --------------------------------------------------------------------------------


QString Store::explain(const QString &what, const QString &engineText, const StoreLocation &location)
{
    // Has only an engine message and no error object, so the native code is empty and only the
    // text matching in causeOf can find a cause.
    const Cause cause = causeOf(location.backend == StoreLocation::Backend::SQLite, QString(), engineText);
    const QString why = causeText(cause, location);
    QString text = what + QStringLiteral(": ") + engineText;
    if (!why.isEmpty())
        text += QStringLiteral(" (") + why + QLatin1Char(')');
    return text;
}

// Maps an engine error to a StoreError kind. On SQLite it reads the low byte of the code, then a
// "locked" message. On PostgreSQL three SQLSTATEs count as Busy, one as KeyViolation, and any code
// in class 08 as Connection. A Damaged cause overrides every other kind. When a cause is found,
// its reason is both added to the text and passed separately.
StoreError Store::errorFrom(const QSqlError &e, const QString &what) const
{
    const QString native = e.nativeErrorCode();
    const QString text = e.text();
    StoreError::Kind kind = StoreError::Kind::General;
    if (isSQLite()) {
        // 5 SQLITE_BUSY, 6 SQLITE_LOCKED, 19 SQLITE_CONSTRAINT (and its extended codes)
        const int code = native.toInt();
        if ((code & 0xff) == 5 || (code & 0xff) == 6)
            kind = StoreError::Kind::Busy;
        else if ((code & 0xff) == 19)
            kind = StoreError::Kind::KeyViolation;
        else if (text.contains(QLatin1String("locked"), Qt::CaseInsensitive))
            kind = StoreError::Kind::Busy;
    } else {
        if (native == QLatin1String("23505"))
            kind = StoreError::Kind::KeyViolation;
        else if (native == QLatin1String("40001") || native == QLatin1String("40P01")
                 || native == QLatin1String("55P03"))
            kind = StoreError::Kind::Busy;
        else if (native.startsWith(QLatin1String("08")))
            kind = StoreError::Kind::Connection;
    }
    const Cause cause = causeOf(isSQLite(), native, text);
    if (cause == Cause::Damaged)
        kind = StoreError::Kind::Damaged;
    const QString why = causeText(cause, m_location);
    if (why.isEmpty())
        return StoreError(what + QStringLiteral(": ") + text, kind);
    return StoreError(what + QStringLiteral(": ") + text + QStringLiteral(" (") + why + QLatin1Char(')'), kind, why);
}

// Any error left on the query after reading means rows may be missing; the read is turned into a
// Damaged error instead of a short result.
void Store::checkRead(const QSqlQuery &query, const StoreLocation &location)
{
    const QSqlError e = query.lastError();
    if (e.type() == QSqlError::NoError)
        return;
    // A read that ends on an error has not seen every row: what was read is never passed on
    // as the whole answer.
    const QString path = storePath(location);
    throw StoreError(QStringLiteral("The data store %1 is damaged and could not be read in full (%2); nothing was "
                                    "changed. Restore the last verified backup (\"lumora-admin check\" names what is "
                                    "wrong)")
                         .arg(path, e.text()),
                     StoreError::Kind::Damaged,
                     causeText(Cause::Damaged, location));
}

void Store::finishRead(const QSqlQuery &query) const
{
    checkRead(query, m_location);
}

// Statement changes are spotted from the first eight characters: "  drop table x" gives "  drop
// t", trimmed and upper-cased to "DROP T", which clears the prepared cache. Without binds the text
// runs directly; with binds it is prepared and bound by position. The query is forward-only and
// returned before its first row.
QSqlQuery Store::exec(const QString &sql, const QVariantList &binds)
{
    // A changed table invalidates the statements prepared against it (PostgreSQL keeps plans).
    const QString head = sql.left(8).trimmed().toUpper();
    if (head.startsWith(QLatin1String("CREATE")) || head.startsWith(QLatin1String("DROP"))
        || head.startsWith(QLatin1String("ALTER")))
        m_prepared.clear();
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (binds.isEmpty()) {
        if (!q.exec(sql))
            throw errorFrom(q.lastError(), QStringLiteral("Store error"));
        return q;
    }
    if (!q.prepare(sql))
        throw errorFrom(q.lastError(), QStringLiteral("Store error"));
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds.at(i));
    if (!q.exec())
        throw errorFrom(q.lastError(), QStringLiteral("Store error"));
    return q;
}

// Prepared queries are cached by their SQL text. When the cache holds more than 200, all are
// dropped before the new one is added. A failed execution removes its entry, so the next call
// prepares it again. Each caller shown finishes the returned query before returning.
QSqlQuery &Store::execPrepared(const QString &sql, const QVariantList &binds)
{
    auto it = m_prepared.find(sql);
    if (it == m_prepared.end()) {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw errorFrom(q.lastError(), QStringLiteral("Store error"));
        if (m_prepared.size() > 200)
            m_prepared.clear();
        it = m_prepared.insert(sql, q);
    }
    QSqlQuery &q = *it;
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds.at(i));
    if (!q.exec()) {
        const StoreError e = errorFrom(q.lastError(), QStringLiteral("Store error"));
        m_prepared.erase(it);
        throw e;
    }
    return q;
}

// finish() releases the result, so the cached statement can be bound and run again.
int Store::run(const QString &sql, const QVariantList &binds)
{
    QSqlQuery &q = execPrepared(sql, binds);
    const int changed = q.numRowsAffected();
    q.finish();
    return changed;
}

// With a table name, each column is matched to its FieldDef, which gives the catalogue's spelling
// and the fromStored conversion. Columns the table does not have, such as COUNT(*), keep their
// engine name and raw value, with NULL made into an invalid QVariant.
std::vector<Row> Store::rows(const QString &sql, const QVariantList &binds, const QString &tableName)
{
    const TableDef *def = tableName.isEmpty() ? nullptr : &table(tableName);
    QSqlQuery &q = execPrepared(sql, binds);
    std::vector<Row> out;
    const QSqlRecord rec = q.record();
    const int columns = rec.count();
    std::vector<const FieldDef *> fields;
    QStringList names;
    for (int i = 0; i < columns; ++i) {
        fields.push_back(def ? def->field(rec.fieldName(i)) : nullptr);
        names << (fields.back() ? fields.back()->name : rec.fieldName(i));
    }
    while (q.next()) {
        Row r;
        r.reserve(columns);
        for (int i = 0; i < columns; ++i) {
            const QVariant v = q.value(i);
            r.append(names.at(i), fields[i] ? fromStored(*fields[i], v) : (v.isNull() ? QVariant() : v));
        }
        out.push_back(std::move(r));
    }
    // The cached query is finished on both paths, so a failed read does not leave its result open
    // for the next use.
    try {
        finishRead(q);
    } catch (...) {
        q.finish();
        throw;
    }
    q.finish();
    return out;
}

// Conditions are joined with AND. Each field must exist and each operator be in kOperators. IS
// NULL and IS NOT NULL take no bind. LIKE binds its pattern as plain text, so {Name, "like",
// "AB%"} gives "Name" LIKE ? with "AB%". Binds are appended to the caller's list, so update's SET
// binds come before the WHERE binds.
QString Store::whereSql(const TableDef &def, const Where &where, QVariantList &binds) const
{
    if (where.empty())
        return {};
    QStringList parts;
    for (const Cond &c : where) {
        const FieldDef *fd = def.field(c.field);
        if (!fd)
            throw StoreError(QStringLiteral("Unknown field \"%1\" of table %2").arg(c.field, def.name),
                             StoreError::Kind::BadName);
        const QString op = c.op.trimmed().toUpper();
        if (!kOperators.contains(op))
            throw StoreError(QStringLiteral("Unknown operator %1").arg(c.op), StoreError::Kind::BadName);
        if (op == QLatin1String("IS NULL") || op == QLatin1String("IS NOT NULL")) {
            parts << quote(fd->name) + QLatin1Char(' ') + op;
        } else {
            parts << quote(fd->name) + QLatin1Char(' ') + op + QStringLiteral(" ?");
            binds << (op == QLatin1String("LIKE") ? c.value.toString() : toStored(*fd, c.value));
        }
    }
    return QStringLiteral(" WHERE ") + parts.join(QLatin1String(" AND "));
}

std::vector<Row> Store::select(const QString &tableName, const Where &where,
                               const std::vector<OrderBy> &order, int limit)
{
    const TableDef &def = table(tableName);
    QVariantList binds;
    // The column list of a table is made once: a stock record has some sixty columns.
    auto head = m_selectHeads.constFind(def.name);
    if (head == m_selectHeads.constEnd()) {
        QStringList cols;
        for (const FieldDef &fd : def.fields)
            cols << quote(fd.name);
        head = m_selectHeads.insert(def.name, QStringLiteral("SELECT ") + cols.join(QLatin1String(", "))
                                                  + QStringLiteral(" FROM ") + quote(def.name));
    }
    QString sql = *head + whereSql(def, where, binds);
    QStringList orderParts;
    for (const OrderBy &o : order)
        orderParts << quote(field(def.name, o.field).name) + (o.descending ? QStringLiteral(" DESC") : QString());
    // The row id always ends the order, so rows with equal sort keys come back in a stable order.
    orderParts << quote(rowIdField(def));
    sql += QStringLiteral(" ORDER BY ") + orderParts.join(QLatin1String(", "));
    // A negative limit means no limit.
    if (limit >= 0)
        sql += QStringLiteral(" LIMIT ") + QString::number(limit);
    return rows(sql, binds, def.name);
}

std::optional<Row> Store::first(const QString &tableName, const Where &where, const std::vector<OrderBy> &order)
{
    // Uses a LIMIT of 1, so only one row is ever fetched.
    auto r = select(tableName, where, order, 1);
    if (r.empty())
        return std::nullopt;
    return std::move(r.front());
}

std::optional<Row> Store::findKey(const QString &tableName, const QVariantList &keyValues)
{
    const TableDef &def = table(tableName);
    // The key values follow the primary key's order. A table without a primary key is found by its
    // row id alone, so it takes exactly one value; a count that does not match throws BadName.
    const QStringList key = def.primaryKey.isEmpty() ? QStringList{rowIdField(def)} : def.primaryKey;
    if (key.size() != keyValues.size())
        throw StoreError(QStringLiteral("Table %1 has a key of %2 fields").arg(def.name).arg(key.size()),
                         StoreError::Kind::BadName);
    Where w;
    for (int i = 0; i < key.size(); ++i)
        w.push_back({key.at(i), QStringLiteral("="), keyValues.at(i)});
    return first(def.name, w);
}

std::optional<Row> Store::findNearest(const QString &tableName, const QString &fieldName, const QVariant &value,
                                      const Where &filter)
{
    // The first row whose field is at least the value under the filter, ordered ascending by that
    // field with the row id as tie-break.
    Where w = filter;
    w.push_back({fieldName, QStringLiteral(">="), value});
    return first(tableName, w, {{fieldName, false}});
}

qint64 Store::count(const QString &tableName, const Where &where)
{
    const TableDef &def = table(tableName);
    QVariantList binds;
    // The count query goes through the prepared cache like any read, and a read cut short by an
    // error throws instead of giving a low count.
    QSqlQuery &q = execPrepared(QStringLiteral("SELECT COUNT(*) FROM ") + quote(def.name) + whereSql(def, where, binds), binds);
    const qint64 n = q.next() ? q.value(0).toLongLong() : 0;
    try {
        finishRead(q);
    } catch (...) {
        q.finish();
        throw;
    }
    q.finish();
    return n;
}

// An unknown field throws BadName, and a value checkValue rejects throws BadValue, with the table
// name put in front of the problem.
const FieldDef &Store::checkedField(const TableDef &def, const QString &name, const QVariant &value)
{
    const FieldDef *fd = def.field(name);
    if (!fd)
        throw StoreError(QStringLiteral("Unknown field \"%1\" of table %2").arg(name, def.name),
                         StoreError::Kind::BadName);
    const QString problem = checkValue(*fd, value);
    if (!problem.isEmpty())
        throw StoreError(def.name + QStringLiteral(": ") + problem, StoreError::Kind::BadValue);
    return *fd;
}

qint64 Store::insert(const QString &tableName, const Row &values)
{
    const TableDef &def = table(tableName);
    QStringList cols, marks;
    QVariantList binds;
    // Each value is checked and converted in its Row order, so columns, marks and binds stay in
    // step.
    for (int i = 0; i < values.size(); ++i) {
        const FieldDef &fd = checkedField(def, values.nameAt(i), values.valueAt(i));
        cols << quote(fd.name);
        marks << QStringLiteral("?");
        binds << toStored(fd, values.valueAt(i));
    }
    const QString rowId = quote(rowIdField(def));
    // A Row with no fields inserts a row of defaults; RETURNING gives the new row id in both
    // cases, or -1 when no row comes back.
    QString sql = cols.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quote(def.name))
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(quote(def.name), cols.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
    sql += QStringLiteral(" RETURNING ") + rowId;
    QSqlQuery &q = execPrepared(sql, binds);
    const qint64 id = q.next() ? q.value(0).toLongLong() : -1;
    q.finish();
    return id;
}

int Store::update(const QString &tableName, const Row &values, const Where &where)
{
    const TableDef &def = table(tableName);
    // An empty Row returns 0 without reaching the store.
    if (values.isEmpty())
        return 0;
    QStringList sets;
    QVariantList binds;
    for (int i = 0; i < values.size(); ++i) {
        const FieldDef &fd = checkedField(def, values.nameAt(i), values.valueAt(i));
        sets << quote(fd.name) + QStringLiteral(" = ?");
        binds << toStored(fd, values.valueAt(i));
    }
    // An empty Where gives no WHERE clause, so every row of the table is updated; the result is
    // the count of rows changed.
    const QString sql = QStringLiteral("UPDATE ") + quote(def.name) + QStringLiteral(" SET ")
        + sets.join(QLatin1String(", ")) + whereSql(def, where, binds);
    return run(sql, binds);
}

int Store::remove(const QString &tableName, const Where &where)
{
    const TableDef &def = table(tableName);
    QVariantList binds;
    // As with update, an empty Where deletes every row; the result is how many rows went.
    return run(QStringLiteral("DELETE FROM ") + quote(def.name) + whereSql(def, where, binds), binds);
}

void Store::empty(const QString &tableName)
{
    // Runs through exec, not the prepared cache.
    exec(QStringLiteral("DELETE FROM ") + t(tableName));
}

// PostgreSQL only. Sets the row-id sequence so the next generated value is the largest id plus one
// (41 gives 42), or 1 for an empty table; the false makes that value the next one handed out.
// After rows were written with explicit ids, the next generated one follows the largest.
void Store::resyncIdentity(const QString &tableName)
{
    if (!isPostgreSQL())
        return;
    const TableDef &def = table(tableName);
    const QString id = rowIdField(def);
    exec(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), COALESCE((SELECT MAX(%1) FROM %2), 0) + 1, false)")
             .arg(quote(id), quote(def.name)),
         {quote(def.name), id});
}

// ---- transactions -----------------------------------------------------------------------

void Store::begin()
{
    // Transactions nest by depth: only the outermost begin() reaches the engine, and it clears any
    // rollback-only mark left from before. If BEGIN fails, the depth goes back to 0, so a later
    // begin() tries again.
    if (m_depth++ > 0)
        return;
    m_rollbackOnly = false;
    try {
        // IMMEDIATE takes SQLite's write lock at once, so two writers queue instead of deadlocking.
        exec(isSQLite() ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        if (isPostgreSQL()) // a row held by another workstation is waited for, but not for ever
            exec(QStringLiteral("SET LOCAL lock_timeout = %1").arg(m_location.busyTimeoutMs));
    } catch (...) {
        m_depth = 0;
        throw;
    }
    platform::transactions::opened(this);
}

void Store::commit()
{
    Q_ASSERT(m_depth > 0);
    // An inner commit only lowers the depth; the outermost one decides for the whole transaction.
    if (--m_depth > 0)
        return;
    // The close is reported before any SQL, so it is reported even when COMMIT or ROLLBACK throws.
    platform::transactions::closed(this);
    // An inner rollback marked the whole transaction, so the outermost commit undoes it and
    // reports the failure instead of committing part of it.
    if (m_rollbackOnly) {
        exec(QStringLiteral("ROLLBACK"));
        throw StoreError(QStringLiteral("The change was abandoned because part of it failed"));
    }
    try {
        exec(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            exec(QStringLiteral("ROLLBACK"));
        } catch (const StoreError &) {
            // nothing left to undo
        }
        throw;
    }
}

void Store::rollback()
{
    Q_ASSERT(m_depth > 0);
    // An inner rollback cannot undo only its own part, so it marks the whole transaction
    // rollback-only for the outermost commit.
    if (--m_depth > 0) {
        m_rollbackOnly = true;
        return;
    }
    platform::transactions::closed(this);
    exec(QStringLiteral("ROLLBACK"));
}

} // namespace lumora::store
