// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/TextIndex.h"

#include "store/Store.h"

#include <QtDebug>

#include <algorithm>

namespace lumora::store {

namespace {

/// An SQL string literal.
QString literal(const QString &text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

struct Declared {
    const TableDef *table;
    const IndexDef *index;
};

/// Every trigram index the catalogue declares, on permanent tables.
QList<Declared> declaredIndexes(const Store &store)
{
    QList<Declared> out;
    for (const TableDef &def : store.catalogue().tables()) {
        if (def.temporary || def.internal)
            continue;
        for (const IndexDef &ix : def.indexes)
            if (ix.textSearch && ix.fields.size() == 1)
                out.append({&def, &ix});
    }
    return out;
}

QStringList triggerNames(const QString &name)
{
    return {name + QStringLiteral("_ai"), name + QStringLiteral("_ad"), name + QStringLiteral("_au")};
}

bool exists(Store &store, const QString &name)
{
    QSqlQuery q = store.isSQLite()
        ? store.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {name})
        : store.exec(QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() AND indexname = ?"),
                     {name});
    return q.next();
}

/// The FTS5 table over the field and the triggers that keep it in step with its table, filled
/// from the table's rows, in one transaction.
void createSQLiteIndex(Store &store, const TableDef &def, const IndexDef &ix)
{
    const QString name = textindex::indexName(def, ix);
    const QString fts = Store::quote(name);
    const QString field = Store::quote(def.field(ix.fields.first())->name);
    const QString rowId = Store::quote(Store::rowIdField(def));
    const QString table = Store::quote(def.name);
    const QStringList triggers = triggerNames(name);
    Transaction tx(store);
    store.exec(QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, content=%3, content_rowid=%4, tokenize='trigram')")
                   .arg(fts, field, literal(def.name), literal(Store::rowIdField(def))));
    store.exec(QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN "
                              "INSERT INTO %3(rowid, %4) VALUES (new.%5, new.%4); END")
                   .arg(Store::quote(triggers[0]), table, fts, field, rowId));
    store.exec(QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN "
                              "INSERT INTO %3(%3, rowid, %4) VALUES ('delete', old.%5, old.%4); END")
                   .arg(Store::quote(triggers[1]), table, fts, field, rowId));
    store.exec(QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %4 ON %2 BEGIN "
                              "INSERT INTO %3(%3, rowid, %4) VALUES ('delete', old.%5, old.%4); "
                              "INSERT INTO %3(rowid, %4) VALUES (new.%5, new.%4); END")
                   .arg(Store::quote(triggers[2]), table, fts, field, rowId));
    store.exec(QStringLiteral("INSERT INTO %1(%1) VALUES ('rebuild')").arg(fts));
    tx.commit();
}

/// pg_trgm is there or could be created. A server that refuses it keeps the scanning search.
bool ensureTrigramExtension(Store &store)
{
    if (store.exec(QStringLiteral("SELECT 1 FROM pg_extension WHERE extname = 'pg_trgm'")).next())
        return true;
    if (store.inTransaction())
        return false; // a refused CREATE EXTENSION would spoil the caller's transaction
    try {
        store.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
        return true;
    } catch (const StoreError &e) {
        qWarning("The text search indexes are not made: the server refused the pg_trgm extension (%s); "
                 "wild searches read every row instead",
                 qPrintable(e.message()));
        return false;
    }
}

/// The trigram index of a field (and its table), if the catalogue declares one.
const IndexDef *textIndexOf(const TableDef &def, const FieldDef &fd)
{
    for (const IndexDef &ix : def.indexes)
        if (ix.textSearch && ix.fields.size() == 1 && ix.fields.first().compare(fd.name, Qt::CaseInsensitive) == 0)
            return &ix;
    return nullptr;
}

/// An FTS5 query for the text as one phrase: found anywhere, ignoring case.
QString phraseOf(const QString &text)
{
    QString phrase = text;
    phrase.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + phrase + QLatin1Char('"');
}


/// The schema pg_trgm was created in, quoted: the operator class is named with it, so the index
/// can be made from a search path that does not hold it (a store restored into a schema of its own).
QString trigramSchema(Store &store)
{
    QSqlQuery q = store.exec(QStringLiteral("SELECT n.nspname FROM pg_extension e JOIN pg_namespace n "
                                            "ON n.oid = e.extnamespace WHERE e.extname = 'pg_trgm'"));
    return Store::quote(q.next() ? q.value(0).toString() : QStringLiteral("public"));
}

} // namespace

QString textindex::indexName(const TableDef &table, const IndexDef &index)
{
    return table.name + QLatin1Char('_') + index.name;
}

QStringList ensureTextIndexes(Store &store)
{
    QStringList created;
    const QList<Declared> declared = declaredIndexes(store);
    if (declared.isEmpty())
        return created;
    const QStringList tables = store.existingTables();
    if (store.isPostgreSQL() && !ensureTrigramExtension(store))
        return created;
    for (const Declared &d : declared) {
        if (!tables.contains(d.table->name))
            continue;
        const QString name = textindex::indexName(*d.table, *d.index);
        if (exists(store, name))
            continue;
        if (store.isSQLite()) {
            createSQLiteIndex(store, *d.table, *d.index);
        } else {
            store.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 USING gin (%3 %4.gin_trgm_ops)")
                           .arg(Store::quote(name), Store::quote(d.table->name),
                                Store::quote(d.table->field(d.index->fields.first())->name), trigramSchema(store)));
        }
        created << name;
    }
    return created;
}

void dropTextIndexes(Store &store)
{
    Transaction tx(store);
    for (const Declared &d : declaredIndexes(store)) {
        const QString name = textindex::indexName(*d.table, *d.index);
        if (store.isSQLite()) {
            for (const QString &trigger : triggerNames(name))
                store.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + Store::quote(trigger));
            store.exec(QStringLiteral("DROP TABLE IF EXISTS ") + Store::quote(name));
        } else {
            store.exec(QStringLiteral("DROP INDEX IF EXISTS ") + Store::quote(name));
        }
    }
    tx.commit();
}

QStringList rebuildTextIndexes(Store &store)
{
    dropTextIndexes(store);
    return ensureTextIndexes(store);
}

bool hasTextIndex(Store &store, const QString &table, const QString &field)
{
    const TableDef &def = store.table(table);
    const IndexDef *ix = textIndexOf(def, store.field(table, field));
    return ix && exists(store, textindex::indexName(def, *ix));
}

QString escapeLike(const QString &text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}


ContainsPlan chooseContainsPlan(Store &store, const QString &table, const QString &field, const QStringList &texts,
                                int pageRows)
{
    if (pageRows < 0 || store.isPostgreSQL())
        return ContainsPlan::Candidates;
    const TableDef &def = store.table(table);
    const IndexDef *ix = textIndexOf(def, store.field(table, field));
    if (!ix)
        return ContainsPlan::Candidates;
    const QString name = textindex::indexName(def, *ix);
    if (!exists(store, name))
        return ContainsPlan::Candidates;
    qint64 fewest = -1;
    for (const QString &text : texts) {
        if (text.toUcs4().size() < textindex::kMinimumLength)
            continue;
        QSqlQuery q = store.exec(QStringLiteral("SELECT count(*) FROM %1 WHERE %1 MATCH ?").arg(Store::quote(name)),
                                 {phraseOf(text)});
        const qint64 n = q.next() ? q.value(0).toLongLong() : 0;
        fewest = fewest < 0 ? n : std::min(fewest, n);
    }
    if (fewest < 0)
        return ContainsPlan::Candidates;
    // The row ids run from 1 without many gaps: the highest is the table's size near enough,
    // found in the key's index at once where count(*) would read every row.
    QSqlQuery q = store.exec(QStringLiteral("SELECT max(%1) FROM %2").arg(Store::quote(Store::rowIdField(def)),
                                                                          Store::quote(def.name)));
    const qint64 rows = q.next() ? q.value(0).toLongLong() : 0;
    // Walking passes about pageRows * rows / fewest index entries; reading the candidates costs
    // fewest rows and a sort of them, about twice as much per row.
    return double(fewest) * double(fewest) * 2.0 > double(pageRows) * double(rows) ? ContainsPlan::OrderedWalk
                                                                                    : ContainsPlan::Candidates;
}

QString containsCondition(Store &store, const QString &table, const QString &field, const QString &text,
                          QVariantList &binds, const QString &qualifier, ContainsPlan plan)
{
    const TableDef &def = store.table(table);
    const FieldDef &fd = store.field(table, field);
    const QString prefix = qualifier.isEmpty() ? QString() : QString(qualifier + QLatin1Char('.'));
    const QString column = prefix + Store::quote(fd.name);
    binds << QVariant(QLatin1Char('%') + escapeLike(text) + QLatin1Char('%'));
    // PostgreSQL's planner takes the GIN index for ILIKE by itself when it helps.
    if (store.isPostgreSQL())
        return column + QStringLiteral(" ILIKE ? ESCAPE '\\'");
    const QString like = column + QStringLiteral(" LIKE ? ESCAPE '\\'");
    if (text.toUcs4().size() < textindex::kMinimumLength)
        return like;
    const IndexDef *ix = textIndexOf(def, fd);
    if (!ix)
        return like;
    const QString name = textindex::indexName(def, *ix);
    if (!exists(store, name))
        return like;
    // The phrase of an FTS5 trigram query matches the text anywhere, ignoring case (more widely
    // than LIKE, never more narrowly), so the LIKE still decides. A unary "+" on the row id keeps
    // SQLite from looking the candidates up by row id, so that it walks the order's index.
    binds << QVariant(phraseOf(text));
    const QString rowId = prefix + Store::quote(Store::rowIdField(def));
    return QStringLiteral("(%1 AND %2 IN (SELECT rowid FROM %3 WHERE %3 MATCH ?))")
        .arg(like, plan == ContainsPlan::OrderedWalk ? QString(QLatin1Char('+') + rowId) : rowId, Store::quote(name));
}

} // namespace lumora::store
