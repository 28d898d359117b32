// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/TextTable.h"

#include <QFile>
#include <QSaveFile>

#include <cmath>

namespace lumora::store {

namespace {

QString typeName(TextTableField::Type t)
{
    switch (t) {
    case TextTableField::Type::Char:
        return QStringLiteral("Char");
    case TextTableField::Type::Float:
        return QStringLiteral("Float");
    case TextTableField::Type::Number:
        return QStringLiteral("Number");
    }
    // Reached only for a value outside the three enumerators; such a field is written as Char.
    return QStringLiteral("Char");
}

// Matching ignores case; an unknown name gives nullopt, which fromSch turns into a malformed-field
// error.
std::optional<TextTableField::Type> typeOf(const QString &name)
{
    if (name.compare(QLatin1String("Char"), Qt::CaseInsensitive) == 0)
        return TextTableField::Type::Char;
    if (name.compare(QLatin1String("Float"), Qt::CaseInsensitive) == 0)
        return TextTableField::Type::Float;
    if (name.compare(QLatin1String("Number"), Qt::CaseInsensitive) == 0)
        return TextTableField::Type::Number;
    return std::nullopt;
}

// Pads with zeros to at least two digits: 5 gives "05", 123 stays "123".
QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

// The table name is upper-cased here but fromSch keeps it as written; lines end in CRLF, the last
// one too, and the Latin-1 conversion turns characters outside Latin-1 into "?".
QByteArray TextTableSchema::toSch() const
{
    QStringList lines;
    lines << QLatin1Char('[') + tableName.toUpper() + QLatin1Char(']');
    lines << (varying ? QStringLiteral("Filetype=Varying") : QStringLiteral("Filetype=Delimited"));
    lines << QStringLiteral("Delimiter=\"");
    lines << QStringLiteral("Separator=,");
    lines << QStringLiteral("CharSet=ascii");
    for (int i = 0; i < fields.size(); ++i) {
        const TextTableField &f = fields.at(i);
        // One pass over the placeholders: a "%3" in a field's name stays text.
        lines << QStringLiteral("Field%1=%2,%3,%4,%5,%6")
                     .arg(QString::number(i + 1), f.name, typeName(f.type), twoDigits(f.width), twoDigits(f.decimals),
                          QString::number(varying ? 0 : f.offset));
    }
    return (lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toLatin1();
}

std::optional<TextTableSchema> TextTableSchema::fromSch(const QByteArray &text, QString *error)
{
    auto fail = [error](const QString &e) -> std::optional<TextTableSchema> {
        if (error)
            *error = e;
        return std::nullopt;
    };
    TextTableSchema s;
    // Splitting on LF and chopping one CR accepts both LF and CRLF files.
    const QList<QByteArray> raw = text.split('\n');
    int lineNo = 0;
    bool sawName = false;
    for (QByteArray line : raw) {
        ++lineNo;
        if (line.endsWith('\r'))
            line.chop(1);
        const QString l = QString::fromLatin1(line).trimmed();
        if (l.isEmpty())
            continue;
        // A bracketed line names the table; if there are several, the last one wins.
        if (l.startsWith(QLatin1Char('[')) && l.endsWith(QLatin1Char(']'))) {
            s.tableName = l.mid(1, l.size() - 2);
            sawName = true;
            continue;
        }
        const qsizetype eq = l.indexOf(QLatin1Char('='));
        if (eq < 0)
            return fail(QStringLiteral("Line %1: expected name=value").arg(lineNo));
        const QString key = l.left(eq).trimmed();
        // The value is not trimmed; any Filetype other than "Varying" means delimited.
        const QString value = l.mid(eq + 1);
        if (key.compare(QLatin1String("Filetype"), Qt::CaseInsensitive) == 0) {
            s.varying = value.compare(QLatin1String("Varying"), Qt::CaseInsensitive) == 0;
        } else if (key.startsWith(QLatin1String("Field"), Qt::CaseInsensitive)) {
            const QStringList parts = value.split(QLatin1Char(','));
            bool okW = false, okD = false, okO = false;
            if (parts.size() != 5)
                return fail(QStringLiteral("Line %1: a field needs name, type, width, decimals and offset").arg(lineNo));
            const auto type = typeOf(parts.at(1).trimmed());
            // The Char fallback only lets the field be built; the check below still refuses a
            // missing or unknown type.
            TextTableField f{parts.at(0).trimmed(), type.value_or(TextTableField::Type::Char),
                             parts.at(2).trimmed().toInt(&okW), parts.at(3).trimmed().toInt(&okD),
                             parts.at(4).trimmed().toInt(&okO)};
            if (!type || !okW || !okD || !okO || f.name.isEmpty())
                return fail(QStringLiteral("Line %1: malformed field \"%2\"").arg(lineNo).arg(value));
            s.fields << f;
        }
        // Delimiter, Separator and CharSet are always '"', ',' and ascii here.
    }
    if (!sawName)
        return fail(QStringLiteral("The schema has no [TABLE] line"));
    return s;
}

bool WriteSchemaFile(const QString &path, const TextTableSchema &schema)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old schema file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(schema.toSch());
    return file.commit();
}

std::optional<TextTableSchema> ReadSchemaFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read ") + path;
        return std::nullopt;
    }
    // A parse error from fromSch reaches the caller through the same error pointer.
    return TextTableSchema::fromSch(file.readAll(), error);
}

QByteArray FormatTextTableLine(const TextTableSchema &schema, const QVariantList &values)
{
    QStringList out;
    for (int i = 0; i < schema.fields.size(); ++i) {
        const TextTableField &f = schema.fields.at(i);
        // Values missing at the end of the list are treated as null: a null Char is written as ""
        // and a null number as an empty field.
        const QVariant v = i < values.size() ? values.at(i) : QVariant();
        if (!v.isValid() || v.isNull()) {
            out << (f.type == TextTableField::Type::Char ? QStringLiteral("\"\"") : QString());
            continue;
        }
        switch (f.type) {
        case TextTableField::Type::Char: {
            QString s = v.toString();
            s.replace(QLatin1Char('"'), QLatin1String("\"\""));
            out << QLatin1Char('"') + s + QLatin1Char('"');
            break;
        }
        case TextTableField::Type::Float:
            // Floats use fixed notation with the field's decimals: 3.14159 with 2 decimals gives
            // "3.14".
            out << QString::number(v.toDouble(), 'f', f.decimals);
            break;
        case TextTableField::Type::Number:
            out << QString::number(v.toLongLong());
            break;
        }
    }
    // No line end is added here; WriteTextTable appends CRLF.
    return out.join(QLatin1Char(',')).toLatin1();
}

// A quote may open anywhere inside a field and text outside the quotes is kept, so ab"c"d reads as
// abcd; a comma inside quotes stays in the field.
std::optional<QVariantList> ParseTextTableLine(const TextTableSchema &schema, const QByteArray &line,
                                               QString *error)
{
    // Split on commas outside quotes; "" inside quotes is one quote.
    QStringList raw;
    QList<bool> quoted;
    QString cur;
    bool inQuotes = false, wasQuoted = false;
    const QString text = QString::fromLatin1(line);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (inQuotes) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    cur += QLatin1Char('"');
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                cur += ch;
            }
        } else if (ch == QLatin1Char('"')) {
            inQuotes = true;
            wasQuoted = true;
        } else if (ch == QLatin1Char(',')) {
            raw << cur;
            quoted << wasQuoted;
            cur.clear();
            wasQuoted = false;
        } else {
            cur += ch;
        }
    }
    raw << cur;
    quoted << wasQuoted;
    // A quote still open at the end of the line rejects the whole line.
    if (inQuotes) {
        if (error)
            *error = QStringLiteral("unclosed quote");
        return std::nullopt;
    }
    QVariantList values;
    for (int i = 0; i < schema.fields.size(); ++i) {
        const TextTableField &f = schema.fields.at(i);
        const QString v = i < raw.size() ? raw.at(i) : QString();
        if (f.type == TextTableField::Type::Char) {
            // Char values are not trimmed; an empty field without quotes is null, while a quoted
            // empty field "" is an empty string.
            values << (v.isEmpty() && !(i < quoted.size() && quoted.at(i)) ? QVariant() : QVariant(v));
            continue;
        }
        // Number and Float fields are trimmed, and a blank one is null.
        const QString t = v.trimmed();
        if (t.isEmpty()) {
            values << QVariant();
            continue;
        }
        bool ok = false;
        if (f.type == TextTableField::Type::Float) {
            const double d = t.toDouble(&ok);
            values << d;
        } else {
            const qlonglong n = t.toLongLong(&ok);
            if (!ok) {
                const double d = t.toDouble(&ok);
                // A value beyond a whole number's range (or not a number) is refused, not wrapped.
                ok = ok && std::isfinite(d) && std::fabs(d) < 9.0e18;
                values << (ok ? qlonglong(d) : qlonglong(0));
            } else {
                values << n;
            }
        }
        // The first bad field stops the parse; raw fields beyond the schema's count are ignored,
        // and missing ones read as empty.
        if (!ok) {
            if (error)
                *error = QStringLiteral("%1 is not a number: \"%2\"").arg(f.name, t);
            return std::nullopt;
        }
    }
    return values;
}

std::optional<QList<QVariantList>> ReadTextTable(const QString &txtPath, const TextTableSchema &schema,
                                                 QString *error)
{
    QFile file(txtPath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read ") + txtPath;
        return std::nullopt;
    }
    QList<QVariantList> rows;
    int lineNo = 0;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        ++lineNo;
        // Trailing CR and LF are stripped; blank lines are skipped but still counted, so error
        // line numbers match the file.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        QString e;
        auto values = ParseTextTableLine(schema, line, &e);
        if (!values) {
            if (error)
                *error = QStringLiteral("%1 line %2: %3").arg(txtPath).arg(lineNo).arg(e);
            return std::nullopt;
        }
        rows << *values;
    }
    return rows;
}

bool WriteTextTable(const QString &txtPath, const TextTableSchema &schema, const QList<QVariantList> &rows,
                    bool append)
{
    QFile file(txtPath);
    // Append adds rows after the existing ones; otherwise the file is emptied first, and each row
    // ends in CRLF.
    if (!file.open(append ? (QIODevice::WriteOnly | QIODevice::Append) : (QIODevice::WriteOnly | QIODevice::Truncate)))
        return false;
    for (const QVariantList &r : rows) {
        // The first failed write stops the loop; rows written before it stay in the file.
        if (file.write(FormatTextTableLine(schema, r) + "\r\n") < 0)
            return false;
    }
    // Only the flush result is returned; the file is closed when QFile goes out of scope.
    return file.flush();
}

} // namespace lumora::store
