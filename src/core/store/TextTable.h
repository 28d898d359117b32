// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace lumora::store {

/// A delimited text table: rows in "<name>.txt", the description in "<name>.sch" beside it.
/// Text values are enclosed in double quotes, values are separated by commas.
struct TextTableField {
    enum class Type { Char, Float, Number };
    QString name;
    Type type = Type::Char;
    int width = 0;
    int decimals = 0;
    int offset = 0;
};

struct TextTableSchema {
    QString tableName;          ///< written upper-cased in the "[NAME]" line
    bool varying = false;       ///< "Filetype=Varying" (offsets 0) or "Filetype=Delimited"
    QList<TextTableField> fields;

    /// The .sch text, one entry per line ending CR LF.
    QByteArray toSch() const;
    /// Reads a .sch text (CR LF or LF); nullopt and an error text when it is malformed.
    static std::optional<TextTableSchema> fromSch(const QByteArray &text, QString *error = nullptr);
};

/// Writes the .sch file; false when it cannot be written.
bool WriteSchemaFile(const QString &path, const TextTableSchema &schema);
std::optional<TextTableSchema> ReadSchemaFile(const QString &path, QString *error = nullptr);

/// One data line: Char values quoted (inner quotes doubled), numbers plain with their decimals.
QByteArray FormatTextTableLine(const TextTableSchema &schema, const QVariantList &values);
/// Splits one data line into values by the schema (Char → QString, Float → double,
/// Number → qlonglong; an empty value is an invalid QVariant).
std::optional<QVariantList> ParseTextTableLine(const TextTableSchema &schema, const QByteArray &line,
                                               QString *error = nullptr);

/// Reads every row of a .txt file by its schema; nullopt and an error naming the line.
std::optional<QList<QVariantList>> ReadTextTable(const QString &txtPath, const TextTableSchema &schema,
                                                 QString *error = nullptr);
/// Writes (or appends) rows to a .txt file; false when it cannot be written.
bool WriteTextTable(const QString &txtPath, const TextTableSchema &schema, const QList<QVariantList> &rows,
                    bool append = false);

} // namespace lumora::store
