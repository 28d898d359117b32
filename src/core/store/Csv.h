// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/Store.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

namespace lumora::store {

/// A CSV value: enclosed in double quotes (inner quotes doubled) when it holds a space, a comma,
/// a double quote or a control character; otherwise as it stands.
QString CsvQuote(const QString &value);
/// Joins values into one CSV line (without the line end).
QString CsvLine(const QStringList &values);

/// Splits CSV text into records; quoted values may hold commas, quotes and line breaks.
/// Each record carries the line number on which it starts.
struct CsvRecord {
    int line = 0;
    QStringList values;
};
std::optional<QList<CsvRecord>> ParseCsv(const QByteArray &text, QString *error = nullptr);

/// A field value as export text: money as a plain decimal with a point, dates as YYYY-MM-DD,
/// logicals as true/false, empty as empty.
QString ExportText(const FieldDef &field, const QVariant &value);
/// Export text back to a value of the field's type; an error text when it does not convert
/// or does not fit. An empty text is an empty value.
QVariant ImportValue(const FieldDef &field, const QString &text, QString *error);

/// Writes a table (or the rows matching where) as CSV with a header of the field names.
/// Returns the number of rows written.
int ExportTableCsv(Store &store, const QString &table, const Where &where, QIODevice &out);

struct ImportResult {
    int rows = 0;
    QStringList errors; ///< "line N, field F: …"; when not empty nothing was written
};
/// Loads CSV rows into a table in one transaction. The header names any subset of the fields
/// in any order; every value is checked first, and one bad value writes nothing at all.
ImportResult ImportTableCsv(Store &store, const QString &table, const QByteArray &csv);

} // namespace lumora::store
