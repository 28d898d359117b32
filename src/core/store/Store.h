// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/Row.h"
#include "store/Schema.h"
#include "store/StoreError.h"
#include "store/StoreLocation.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QHash>
#include <QVariantList>

#include <memory>
#include <vector>

namespace lumora::store {

/// A condition on one field: field op value. Conditions in a list are joined by AND.
struct Cond {
    QString field;
    QString op = QStringLiteral("="); ///< one of = <> < <= > >= LIKE "IS NULL" "IS NOT NULL"
    QVariant value;
};
using Where = std::vector<Cond>;

/// The condition field = value.
inline Cond Equals(const QString &field, const QVariant &value)
{
    return {field, QStringLiteral("="), value};
}

/// Sort order for a field.
struct OrderBy {
    QString field;
    bool descending = false;
};

/// One connection to the data store. Every table and field name passes through the catalogue,
/// so names are matched without case and quoted exactly as the system spells them; values are
/// always bound, never pasted into SQL text.
class Store {
public:
    /// Opens the store at the location (the SQLite file is created when missing).
    /// Throws StoreError when the store cannot be reached.
    static std::unique_ptr<Store> open(const StoreLocation &location,
                                       const Catalogue &catalogue = Catalogue::system());
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    const StoreLocation &location() const { return m_location; }
    bool isSQLite() const { return m_location.backend == StoreLocation::Backend::SQLite; }
    bool isPostgreSQL() const { return !isSQLite(); }
    const Catalogue &catalogue() const { return m_catalogue; }
    QSqlDatabase &database() { return m_db; }
    QString connectionName() const { return m_connectionName; }

    // ---- names -------------------------------------------------------------------------
    /// The table's declaration; throws StoreError(BadName) for a name not in the catalogue.
    const TableDef &table(const QString &name) const;
    /// The field's declaration; throws StoreError(BadName) for an unknown field.
    const FieldDef &field(const QString &table, const QString &field) const;
    /// Quoted identifier (no check; pass only catalogue names).
    static QString quote(const QString &identifier);
    /// Quoted canonical table name, checked against the catalogue.
    QString t(const QString &table) const;
    /// Quoted canonical field name of a table, checked against the catalogue.
    QString f(const QString &table, const QString &field) const;

    // ---- schema ------------------------------------------------------------------------
    /// Whether the store already holds the system's tables.
    bool hasSchema();
    /// Creates every permanent table and index that is missing and records the schema version.
    /// Returns the number of tables created.
    int createSchema();
    /// Schema version recorded in the store (0 when none).
    int schemaVersion();
    /// Records the schema version in the store (inside the caller's transaction).
    void setSchemaVersion(int version);
    /// Fields of existing tables declared up to `upToVersion` that the store lacks, as
    /// "Table.Field" (catalogue spelling); tables missing altogether are not listed.
    QStringList missingFields(int upToVersion);
    /// Adds one declared field to an existing table; existing rows keep their data.
    void addField(const QString &table, const QString &field);
    /// Whether an existing column is narrower than its declared type (a PostgreSQL SMALLINT
    /// declared as a long integer); always false on SQLite, whose integer columns hold 64 bits.
    bool isNarrowerThanDeclared(const QString &table, const QString &field);
    /// Gives an existing column its declared type, keeping its data (PostgreSQL; SQLite needs none).
    void widenField(const QString &table, const QString &field);
    /// (Re)creates a scratch table private to this connection.
    void createTemporaryTable(const TableDef &def);
    /// The DDL statements of one table for this store's dialect.
    QStringList ddl(const TableDef &def) const;
    /// The statement that makes one secondary index of a table.
    QString indexDdl(const TableDef &def, const IndexDef &index) const;
    /// The name an index of a table has in the store.
    static QString indexStoredName(const TableDef &def, const IndexDef &index);
    /// The names of the indexes the store holds.
    QStringList existingIndexes();
    /// Tables present in the store, as the catalogue spells them.
    QStringList existingTables();

    // ---- values ------------------------------------------------------------------------
    /// A value as it is stored (Money as ten-thousandths, dates as ISO text on SQLite…).
    QVariant toStored(const FieldDef &field, const QVariant &value) const;
    /// A stored value as the field's type (Money, QDate, bool…); empty stays invalid.
    QVariant fromStored(const FieldDef &field, const QVariant &value) const;
    /// Checks a value against its field (type and width); an empty string when it fits.
    static QString checkValue(const FieldDef &field, const QVariant &value);
    /// Checks text for a field: no NUL, no broken Unicode, no control characters (a memo keeps
    /// its line breaks and tabs); an empty string when it is acceptable.
    static QString checkText(const FieldDef &field, const QString &text);

    // ---- SQL ---------------------------------------------------------------------------
    /// Runs SQL with bound values; throws StoreError on failure.
    QSqlQuery exec(const QString &sql, const QVariantList &binds = {});
    /// Call after the last next() of a query: a read that stopped on an error (a damaged page,
    /// a lost connection) throws StoreError instead of passing for the end of the rows.
    void finishRead(const QSqlQuery &query) const;
    /// Throws StoreError when a query's rows stopped on an error (see finishRead).
    static void checkRead(const QSqlQuery &query, const StoreLocation &location);
    /// The store's message for a fault, with its cause in plain words and the store's path
    /// (disk full, read-only, no permission, damaged).
    static QString explain(const QString &what, const QString &engineText, const StoreLocation &location);
    /// Runs a statement that changes rows, kept prepared for the next run (one round trip to a
    /// server instead of three); returns the number of rows it changed. Throws StoreError.
    int run(const QString &sql, const QVariantList &binds = {});
    /// Runs a query and converts each row by the fields of the given table.
    std::vector<Row> rows(const QString &sql, const QVariantList &binds, const QString &table);

    // ---- table operations --------------------------------------------------------------
    std::vector<Row> select(const QString &table, const Where &where = {},
                            const std::vector<OrderBy> &order = {}, int limit = -1);
    std::optional<Row> first(const QString &table, const Where &where = {},
                             const std::vector<OrderBy> &order = {});
    /// FindKey: the row whose primary key equals the values.
    std::optional<Row> findKey(const QString &table, const QVariantList &keyValues);
    /// FindNearest: the first row whose field is at or after the value, in that field's order.
    std::optional<Row> findNearest(const QString &table, const QString &field, const QVariant &value,
                                   const Where &filter = {});
    qint64 count(const QString &table, const Where &where = {});
    /// Inserts a row; fields not named stay empty. Returns the new row's row id.
    qint64 insert(const QString &table, const Row &values);
    /// Updates the rows matching where; returns the number changed.
    int update(const QString &table, const Row &values, const Where &where);
    /// Deletes the rows matching where; returns the number deleted.
    int remove(const QString &table, const Where &where);
    /// Empties a table.
    void empty(const QString &table);

    /// After rows were loaded with explicit auto-increment values, moves PostgreSQL's counter past them.
    void resyncIdentity(const QString &table);

    /// Name of the hidden row-identity column of a table (its auto-increment field, if any).
    static QString rowIdField(const TableDef &def);

    // ---- transactions ------------------------------------------------------------------
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }

private:
    Store(const StoreLocation &location, const Catalogue &catalogue);
    void connect();
    QString whereSql(const TableDef &def, const Where &where, QVariantList &binds) const;
    /// The field a value is written to, after checking the name and that the value fits.
    static const FieldDef &checkedField(const TableDef &def, const QString &name, const QVariant &value);
    /// Runs a query prepared once per SQL text on this connection. Only for callers that read
    /// the whole result at once and then finish the query.
    QSqlQuery &execPrepared(const QString &sql, const QVariantList &binds);
    StoreError errorFrom(const QSqlError &e, const QString &what) const;

    StoreLocation m_location;
    const Catalogue &m_catalogue;
    QString m_connectionName;
    QSqlDatabase m_db;
    QHash<QString, QSqlQuery> m_prepared;
    QHash<QString, QString> m_selectHeads; ///< "SELECT <every column> FROM <table>" by table
    int m_depth = 0;
    bool m_rollbackOnly = false;
};

/// RAII transaction: rolls back unless commit() was called. Nested transactions join the outer one.
class Transaction {
public:
    explicit Transaction(Store &store) : m_store(store) { m_store.begin(); }
    ~Transaction()
    {
        if (!m_done) {
            try {
                m_store.rollback();
            } catch (const StoreError &) {
                // The connection is already unusable; the failure that brought us here is reported.
            }
        }
    }
    void commit()
    {
        m_done = true;
        m_store.commit();
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Store &m_store;
    bool m_done = false;
};

} // namespace lumora::store
