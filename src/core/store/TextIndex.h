// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace lumora::store {

class Store;
struct TableDef;
struct IndexDef;

/// Trigram indexes for "contains" searches (the wild and word searches of the part search, the
/// customer wild search). The index only narrows the candidates; the LIKE condition still
/// decides, so a search finds the same rows in the same order with or without it.
///
/// On SQLite the index is an FTS5 table with the trigram tokenizer over the table's row id and
/// the field, kept in step by triggers inside the writing transaction (a rolled-back edit leaves
/// the index as it was). On PostgreSQL it is a GIN index with pg_trgm's operator class, which the
/// planner uses for LIKE and ILIKE by itself.
namespace textindex {

/// Texts shorter than this have no trigram to look up: the search scans instead.
constexpr int kMinimumLength = 3;

/// The name of a trigram index (and, on SQLite, of its FTS5 table): "<table>_<index>".
QString indexName(const TableDef &table, const IndexDef &index);

} // namespace textindex

/// Creates every trigram index the catalogue declares that the store lacks, and fills it from its
/// table. Safe to run at every start: what exists is left alone. On PostgreSQL the pg_trgm
/// extension is created when missing; a server that refuses it (no right to create extensions)
/// keeps the scanning search, with a warning. Returns the names of the indexes created.
QStringList ensureTextIndexes(Store &store);

/// Drops every trigram index (and its triggers) of the store. Searches scan afterwards; used by
/// rebuildTextIndexes and by tests and benchmarks that compare the two paths.
void dropTextIndexes(Store &store);

/// Drops and re-creates every trigram index from its table's current rows (maintenance).
QStringList rebuildTextIndexes(Store &store);

/// Whether the field has a trigram index in this store.
bool hasTextIndex(Store &store, const QString &table, const QString &field);

/// `text` with the LIKE escape character "\", "%" and "_" escaped, so that it matches itself.
QString escapeLike(const QString &text);

/// How a query with "contains" conditions reaches its rows (SQLite; PostgreSQL's planner
/// chooses by itself).
enum class ContainsPlan {
    Candidates,  ///< read the rows the trigram index names, then sort them: few candidates, or every row wanted
    OrderedWalk, ///< walk the index of the query's order, testing each row against the candidates, until
                 ///< the page is full: many candidates and one page wanted
};

/// The quicker plan for a page of `pageRows` rows (every row when negative) of the rows whose
/// field holds each of `texts`: the index is asked how many rows hold the rarest text; reading
/// and sorting them costs about as much per row as stepping the ordered index does per row it
/// passes, so many candidates and a short page favour the walk.
ContainsPlan chooseContainsPlan(Store &store, const QString &table, const QString &field, const QStringList &texts,
                                int pageRows);

/// The condition "the field holds `text` somewhere", for a WHERE clause of a query over the
/// table (`qualifier`: the table's alias in that query, if it has one). The text is matched
/// literally ("%", "_" and "\" stand for themselves): LIKE on SQLite (which ignores the case of
/// ASCII letters), ILIKE on PostgreSQL. When the field has a trigram index and the text is long
/// enough, the index narrows the rows the condition is tested on. Appends the bound values.
QString containsCondition(Store &store, const QString &table, const QString &field, const QString &text,
                          QVariantList &binds, const QString &qualifier = {},
                          ContainsPlan plan = ContainsPlan::Candidates);

} // namespace lumora::store
