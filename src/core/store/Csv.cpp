// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Csv.h"

#include "app/Money.h"

#include <QSet>

namespace lumora::store {

QString CsvQuote(const QString &value)
{
    bool needs = false;
    for (QChar ch : value) {
        if (ch == QLatin1Char(' ') || ch == QLatin1Char(',') || ch == QLatin1Char('"') || ch.unicode() < 32
            || ch.unicode() == 127) {
            needs = true;
            break;
        }
    }
    if (!needs)
        return value;
    QString q = value;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString CsvLine(const QStringList &values)
{
    QStringList out;
    out.reserve(values.size());
    for (const QString &v : values)
        out << CsvQuote(v);
    return out.join(QLatin1Char(','));
}

std::optional<QList<CsvRecord>> ParseCsv(const QByteArray &bytes, QString *error)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QList<CsvRecord> records;
    CsvRecord rec;
    QString cur;
    bool inQuotes = false;
    bool any = false;
    int line = 1;
    rec.line = 1;
    auto endRecord = [&]() {
        rec.values << cur;
        cur.clear();
        if (!(rec.values.size() == 1 && rec.values.first().isEmpty() && !any))
            records << rec;
        rec = CsvRecord();
        any = false;
    };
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
                if (ch == QLatin1Char('\n'))
                    ++line;
                cur += ch;
            }
            continue;
        }
        if (ch == QLatin1Char('"')) {
            inQuotes = true;
            any = true;
        } else if (ch == QLatin1Char(',')) {
            rec.values << cur;
            cur.clear();
            any = true;
        } else if (ch == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            continue;
        } else if (ch == QLatin1Char('\n')) {
            endRecord();
            ++line;
            rec.line = line;
        } else {
            cur += ch;
            any = true;
        }
    }
    if (inQuotes) {
        if (error)
            *error = QStringLiteral("line %1: a quoted value is not closed").arg(rec.line);
        return std::nullopt;
    }
    if (any || !cur.isEmpty())
        endRecord();
    return records;
}

QString ExportText(const FieldDef &field, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (field.type) {
    case FieldType::Money: {
        QString s = value.value<Money>().toExactString();
        // Keep at least two places: 12.5000 → 12.50, 1.2345 stays.
        while (s.endsWith(QLatin1Char('0')) && s.size() - s.indexOf(QLatin1Char('.')) > 3)
            s.chop(1);
        return s;
    }
    case FieldType::Number: {
        return QString::number(value.toDouble(), 'g', 15);
    }
    case FieldType::Date:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case FieldType::Time:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case FieldType::Timestamp:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case FieldType::Logical:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case FieldType::Blob:
        return QString::fromLatin1(value.toByteArray().toBase64());
    default:
        return value.toString();
    }
}

QVariant ImportValue(const FieldDef &field, const QString &text, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return QVariant();
    };
    if (error)
        error->clear();
    if (text.isEmpty())
        return QVariant();
    const QString t = text.trimmed();
    bool ok = false;
    QVariant v;
    switch (field.type) {
    case FieldType::Alpha:
    case FieldType::Memo:
        v = text;
        break;
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc:
        v = t.toLongLong(&ok);
        if (!ok)
            return fail(QStringLiteral("\"%1\" is not a whole number").arg(text));
        break;
    case FieldType::Number:
        v = t.toDouble(&ok);
        if (!ok)
            return fail(QStringLiteral("\"%1\" is not a number").arg(text));
        break;
    case FieldType::Money: {
        const Money m = Money::fromString(t, &ok);
        if (!ok)
            return fail(QStringLiteral("\"%1\" is not an amount").arg(text));
        v = QVariant::fromValue(m);
        break;
    }
    case FieldType::Date: {
        const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            return fail(QStringLiteral("\"%1\" is not a date (YYYY-MM-DD)").arg(text));
        v = d;
        break;
    }
    case FieldType::Time: {
        QTime tm = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
        if (!tm.isValid())
            tm = QTime::fromString(t, QStringLiteral("HH:mm"));
        if (!tm.isValid())
            return fail(QStringLiteral("\"%1\" is not a time (HH:MM:SS)").arg(text));
        v = tm;
        break;
    }
    case FieldType::Timestamp: {
        QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid())
            dt = QDateTime::fromString(t, Qt::ISODate);
        if (!dt.isValid())
            return fail(QStringLiteral("\"%1\" is not a date and time (YYYY-MM-DD HH:MM:SS)").arg(text));
        v = dt;
        break;
    }
    case FieldType::Logical: {
        const QString l = t.toLower();
        if (l == QLatin1String("true") || l == QLatin1String("t") || l == QLatin1String("yes") || l == QLatin1String("1"))
            v = true;
        else if (l == QLatin1String("false") || l == QLatin1String("f") || l == QLatin1String("no") || l == QLatin1String("0"))
            v = false;
        else
            return fail(QStringLiteral("\"%1\" is not true or false").arg(text));
        break;
    }
    case FieldType::Blob:
        v = QByteArray::fromBase64(t.toLatin1());
        break;
    }
    const QString problem = Store::checkValue(field, v);
    if (!problem.isEmpty())
        return fail(problem);
    return v;
}

int ExportTableCsv(Store &store, const QString &table, const Where &where, QIODevice &out)
{
    const TableDef &def = store.table(table);
    QStringList header;
    for (const FieldDef &f : def.fields)
        header << f.name;
    out.write((CsvLine(header) + QStringLiteral("\r\n")).toUtf8());
    std::vector<OrderBy> order;
    for (const QString &k : def.primaryKey)
        order.push_back({k, false});
    const std::vector<Row> rows = store.select(def.name, where, order);
    for (const Row &r : rows) {
        QStringList values;
        for (const FieldDef &f : def.fields)
            values << ExportText(f, r.value(f.name));
        out.write((CsvLine(values) + QStringLiteral("\r\n")).toUtf8());
    }
    return int(rows.size());
}

ImportResult ImportTableCsv(Store &store, const QString &table, const QByteArray &csv)
{
    ImportResult result;
    const TableDef &def = store.table(table);
    QString parseError;
    const auto records = ParseCsv(csv, &parseError);
    if (!records) {
        result.errors << parseError;
        return result;
    }
    if (records->isEmpty()) {
        result.errors << QStringLiteral("line 1: the file has no header line");
        return result;
    }
    // Header: field names of the table, any subset in any order.
    QList<const FieldDef *> columns;
    QSet<QString> seen;
    for (const QString &name : records->first().values) {
        const FieldDef *f = def.field(name.trimmed());
        if (!f) {
            result.errors << QStringLiteral("line %1, field %2: %3 has no such field")
                                 .arg(records->first().line).arg(name, def.name);
            continue;
        }
        if (seen.contains(f->name)) {
            result.errors << QStringLiteral("line %1, field %2: named twice").arg(records->first().line).arg(f->name);
            continue;
        }
        seen.insert(f->name);
        columns << f;
    }
    if (!result.errors.isEmpty())
        return result;

    QList<int> keyColumns;
    for (const QString &k : def.primaryKey) {
        int found = -1;
        for (int c = 0; c < columns.size(); ++c)
            if (columns.at(c)->name.compare(k, Qt::CaseInsensitive) == 0)
                found = c;
        keyColumns << found;
    }
    const bool keyComplete = !def.primaryKey.isEmpty() && !keyColumns.contains(-1);

    QList<QPair<int, Row>> rows;
    QHash<QString, int> keysInFile;
    for (qsizetype i = 1; i < records->size(); ++i) {
        const CsvRecord &rec = records->at(i);
        if (rec.values.size() != columns.size()) {
            result.errors << QStringLiteral("line %1: %2 values where the header names %3 fields")
                                 .arg(rec.line).arg(rec.values.size()).arg(columns.size());
            continue;
        }
        Row row;
        bool bad = false;
        for (int c = 0; c < columns.size(); ++c) {
            QString why;
            const QVariant v = ImportValue(*columns.at(c), rec.values.at(c), &why);
            if (!why.isEmpty()) {
                result.errors << QStringLiteral("line %1, field %2: %3").arg(rec.line).arg(columns.at(c)->name, why);
                bad = true;
                continue;
            }
            row.set(columns.at(c)->name, v);
        }
        if (bad)
            continue;
        if (!def.primaryKey.isEmpty()) {
            if (!keyComplete) {
                result.errors << QStringLiteral("line %1, field %2: the key field is missing")
                                     .arg(rec.line).arg(def.primaryKey.join(QLatin1String(", ")));
                continue;
            }
            QStringList keyText;
            QVariantList keyValues;
            bool nullKey = false;
            for (int c : std::as_const(keyColumns)) {
                const QVariant v = row.value(columns.at(c)->name);
                nullKey = nullKey || !v.isValid();
                keyText << ExportText(*columns.at(c), v);
                keyValues << v;
            }
            const QString keyField = def.primaryKey.join(QLatin1String(", "));
            if (nullKey) {
                result.errors << QStringLiteral("line %1, field %2: the key is empty").arg(rec.line).arg(keyField);
                continue;
            }
            const QString k = keyText.join(QChar(0x1f));
            if (keysInFile.contains(k)) {
                result.errors << QStringLiteral("line %1, field %2: duplicate key (also on line %3)")
                                     .arg(rec.line).arg(keyField).arg(keysInFile.value(k));
                continue;
            }
            keysInFile.insert(k, rec.line);
            if (store.findKey(def.name, keyValues)) {
                result.errors << QStringLiteral("line %1, field %2: duplicate key (already in %3)")
                                     .arg(rec.line).arg(keyField, def.name);
                continue;
            }
        }
        rows << qMakePair(rec.line, row);
    }
    if (!result.errors.isEmpty())
        return result;

    int currentLine = 0;
    try {
        Transaction tx(store);
        for (const auto &[line, row] : std::as_const(rows)) {
            currentLine = line;
            store.insert(def.name, row);
        }
        store.resyncIdentity(def.name);
        tx.commit();
    } catch (const StoreError &e) {
        result.errors << QStringLiteral("line %1: %2").arg(currentLine).arg(e.message());
        return result;
    }
    result.rows = int(rows.size());
    return result;
}

} // namespace lumora::store
