// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QHash>

#include <optional>

namespace lumora::store {

/// Kinds of field the tables use. Money holds exact ten-thousandths of a currency unit.
enum class FieldType {
    Alpha,     ///< text with a maximum width
    Memo,      ///< text without a width limit
    Short,     ///< 16-bit integer
    Long,      ///< 32-bit integer
    AutoInc,   ///< 32-bit integer drawn by the store on insert
    Number,    ///< floating point (quantities, factors, percentages)
    Money,     ///< currency, exact to four decimal places
    Date,
    Time,
    Timestamp, ///< date and time
    Logical,   ///< true / false / empty
    Blob,      ///< pictures and other bytes
};

/// One field of a table. Every field may be empty (NULL) unless it belongs to the primary key.
struct FieldDef {
    /// How a secret is kept: in the clear (most fields), only sealed (a card number, a
    /// supplier's log-in password), or never at all (a card security code).
    enum class Secret { None, Sealed, NeverStored };
    QString name;
    FieldType type = FieldType::Alpha;
    int width = 0;        ///< characters, for Alpha
    int sinceVersion = 1; ///< schema version that introduced the field
    Secret secret = Secret::None;
    int widenedVersion = 0; ///< schema version that gave the field its present, wider type (0: never)
};

/// A secondary index. Names are the system's own ("Dated", "Customer ID").
struct IndexDef {
    QString name;
    QStringList fields;
    bool unique = false;
    bool descending = false;      ///< every field descending
    bool caseInsensitive = false; ///< text fields compared without case
    /// A trigram index over one text field for "contains" searches (the stock descriptions,
    /// the customer names): an FTS5 table kept in step by triggers on SQLite, a pg_trgm GIN
    /// index on PostgreSQL. Made by ensureTextIndexes, not by the table's DDL.
    bool textSearch = false;
    int sinceVersion = 1; ///< schema version that introduced the index
};

/// A table of the system: name, fields in order, the primary key and secondary indexes.
struct TableDef {
    QString name;
    QList<FieldDef> fields;
    QStringList primaryKey;   ///< empty: the table allows duplicate rows
    QList<IndexDef> indexes;
    bool temporary = false;   ///< scratch table private to one connection, created per run
    bool internal = false;    ///< bookkeeping table of the store itself (sessions, locks)

    /// The field with this name, compared without case; nullptr when there is none.
    const FieldDef *field(const QString &fieldName) const;
    /// Index of the field in fields, or -1.
    int fieldIndex(const QString &fieldName) const;
};

/// Fluent builder used by the table declarations.
class TableBuilder {
public:
    explicit TableBuilder(TableDef &def) : m_def(def) {}

    TableBuilder &alpha(const QString &name, int width);
    TableBuilder &memo(const QString &name);
    TableBuilder &shortInt(const QString &name);
    TableBuilder &longInt(const QString &name);
    TableBuilder &autoInc(const QString &name);
    TableBuilder &number(const QString &name);
    TableBuilder &money(const QString &name);
    TableBuilder &date(const QString &name);
    TableBuilder &time(const QString &name);
    TableBuilder &timestamp(const QString &name);
    TableBuilder &logical(const QString &name);
    TableBuilder &blob(const QString &name);
    /// Fields declared after this call carry the given schema version.
    TableBuilder &since(int version);
    /// The field declared last is a secret kept only sealed: table imports seal it, exports mask it.
    TableBuilder &sealed();
    /// The field declared last is a secret never stored (a card security code).
    TableBuilder &neverStored();
    /// The field declared last was declared narrower before this schema version: stores of an
    /// earlier version are widened by the upgrade.
    TableBuilder &widenedIn(int version);

    /// Primary key: unique, in this field order.
    TableBuilder &key(const QStringList &fields);
    /// A named secondary index.
    TableBuilder &index(const QString &name, const QStringList &fields);
    TableBuilder &uniqueIndex(const QString &name, const QStringList &fields);
    TableBuilder &descendingIndex(const QString &name, const QStringList &fields);
    TableBuilder &caseInsensitiveIndex(const QString &name, const QStringList &fields);
    /// A trigram index over one text field, for searches of text anywhere in the field.
    TableBuilder &textSearchIndex(const QString &name, const QString &field);

private:
    TableBuilder &add(const QString &name, FieldType type, int width = 0);
    TableBuilder &addIndex(IndexDef index);
    TableDef &m_def;
    int m_version = 1;
};

/// The whole set of tables. Names are looked up without case.
class Catalogue {
public:
    /// The system's catalogue: every table of the store, declared in schema/*.cpp.
    static const Catalogue &system();

    TableBuilder table(const QString &name);
    TableBuilder temporaryTable(const QString &name);
    TableBuilder internalTable(const QString &name);

    const TableDef *find(const QString &tableName) const;
    const QList<TableDef> &tables() const { return m_tables; }

    /// The canonical spelling of a table name, or an empty string for an unknown one.
    QString canonicalTable(const QString &name) const;
    /// The canonical spelling of a field of a table, or an empty string.
    QString canonicalField(const QString &table, const QString &field) const;

    /// Version of the schema declared in code (the highest sinceVersion of a field or an index).
    int version() const;

private:
    QList<TableDef> m_tables;
    QHash<QString, int> m_byLowerName;
};

// Table declarations, one function per area (schema/*.cpp).
void declareAppTables(Catalogue &c);
void declareSalesTables(Catalogue &c);
void declareStockTables(Catalogue &c);
void declarePurchasingTables(Catalogue &c);
void declareCustomerTables(Catalogue &c);
void declareHistoryTables(Catalogue &c);
void declareReportTables(Catalogue &c);
void declareStoreTables(Catalogue &c);

} // namespace lumora::store
