// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Csv.h"

#include "base/Money.h"
#include "base/StrictNumber.h"

#include <QStringDecoder>

#include <QSet>

namespace lumora::store {

// Wraps a value in double quotes only when it holds a space, comma, quote, control character or
// DEL, doubling each inner quote. For example, say "hi" becomes "say ""hi""", while abc and the
// empty string come back unchanged. Quoting on a space keeps a value's leading and trailing blanks
// inside the quotes.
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

// Quotes each value with CsvQuote and joins them with commas. No line ending is added, so callers
// append "\r\n" themselves, as ExportTableCsv does.
QString CsvLine(const QStringList &values)
{
    QStringList out;
    out.reserve(values.size());
    for (const QString &v : values)
        out << CsvQuote(v);
    return out.join(QLatin1Char(','));
}

// Splits UTF-8 bytes into records of values, each tagged with the line its record starts on. On
// bad UTF-8 or an unclosed quote it returns nullopt and, when error is given, a message naming the
// line.
std::optional<QList<CsvRecord>> ParseCsv(const QByteArray &bytes, QString *error)
{
    // Bytes that are not UTF-8 are refused with their line, never replaced silently.
    {
        // Each '\n'-delimited line is decoded on its own so the error can name it. A '\n' byte
        // never occurs inside a multi-byte UTF-8 sequence, so splitting there cuts no character.
        // The loop runs while start <= size so the text after the last newline is checked too,
        // even when it is empty.
        int lineNo = 1;
        qsizetype start = 0;
        while (start <= bytes.size()) {
            qsizetype end = bytes.indexOf('\n', start);
            if (end < 0)
                end = bytes.size();
            QStringDecoder decoder(QStringDecoder::Utf8);
            const QString decoded = decoder(QByteArrayView(bytes).sliced(start, end - start));
            Q_UNUSED(decoded);
            if (decoder.hasError()) {
                if (error)
                    *error = QStringLiteral("line %1: the text is not valid UTF-8").arg(lineNo);
                return std::nullopt;
            }
            start = end + 1;
            ++lineNo;
        }
    }
    // The whole text is decoded only after every line has passed. A leading byte-order mark is
    // dropped so it does not become part of the first header name.
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QList<CsvRecord> records;
    CsvRecord rec;
    QString cur;
    bool inQuotes = false;
    // any becomes true once the current record has seen a comma, a quote or a content character.
    // It tells an empty line, which is skipped, from a line holding one empty quoted value such as
    // "", which is kept.
    bool any = false;
    int line = 1;
    rec.line = 1;
    // endRecord closes the current value and record. A record made of one empty value with nothing
    // seen is a blank line and is discarded, so "a\n\nb" gives two records, not three.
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
        // Inside quotes a doubled quote is one literal quote, and any other character, newlines
        // included, is taken as it is. A newline here advances line but not rec.line, so a
        // multi-line value reports the line its record began on.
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
        // A quote opens quoted mode wherever it appears, not only at a value's start. For example,
        // ab"c,d" reads as the single value abc,d, and text after a closing quote is appended to
        // the same value.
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
    // An unclosed quote fails the whole parse, naming the line where its record started.
    if (inQuotes) {
        if (error)
            *error = QStringLiteral("line %1: a quoted value is not closed").arg(rec.line);
        return std::nullopt;
    }
    // Only a last record with content is closed here. A file ending in a newline has already
    // closed its last record and gains no empty one.
    if (any || !cur.isEmpty())
        endRecord();
    return records;
}

// Turns a stored value into the text ImportValue reads back for the same field type. A null or
// invalid value exports as an empty cell, which ImportValue turns back into null.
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
        // Uses up to 15 significant digits in the shorter of plain or exponent form, so 0.1
        // exports as 0.1.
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

// Reads one cell as a value of the field's type. error is cleared first, so a caller tells failure
// by a non-empty error rather than by a null result, which an empty cell also gives.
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
    // Parsing uses the trimmed text, but Alpha and Memo keep the cell exactly as given,
    // surrounding spaces included.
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
    {
        QString why;
        // Short is bounded to the 16-bit range, and Long and AutoInc to the 32-bit range.
        const auto n = ParseStrictWholeNumber(t, field.type == FieldType::Short ? -32768 : INT32_MIN,
                                              field.type == FieldType::Short ? 32767 : INT32_MAX, &why);
        if (!n)
            return fail(why);
        v = *n;
        break;
    }
    case FieldType::Number: {
        QString why;
        const auto n = ParseStrictNumber(t, &why);
        if (!n)
            return fail(why);
        v = *n;
        break;
    }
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
        // A time without seconds, such as 09:30, is also accepted.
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
        // Falls back to Qt's ISO 8601 form, which also accepts the T separator between date and
        // time.
        if (!dt.isValid())
            dt = QDateTime::fromString(t, Qt::ISODate);
        if (!dt.isValid())
            return fail(QStringLiteral("\"%1\" is not a date and time (YYYY-MM-DD HH:MM:SS)").arg(text));
        v = dt;
        break;
    }
    case FieldType::Logical: {
        // Matching ignores letter case, so TRUE, Yes, t and 1 read as true and their opposites as
        // false. Anything else fails.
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
    {
        // A character outside the Base64 alphabet fails the cell instead of being skipped. The
        // message quotes at most the first 40 characters.
        auto decoded = QByteArray::fromBase64Encoding(t.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return fail(QStringLiteral("\"%1\" is not Base64 data").arg(text.left(40)));
        v = decoded.decoded;
        break;
    }
    }
    // Every parsed value still passes the store's own field check, and that check's message
    // becomes the error.
    const QString problem = Store::checkValue(field, v);
    if (!problem.isEmpty())
        return fail(problem);
    return v;
}

namespace {

/// What an export shows of a secret field.
QString secretText(const FieldDef &field, const QString &stored, const ExportSecrets &secrets)
{
    // A never-stored field, or an empty stored value, exports as an empty cell.
    if (field.secret == FieldDef::Secret::NeverStored || stored.isEmpty())
        return {};
    // The plain text is shown only when reveal is set and a sealer is given. An unsealed value is
    // given as stored, a sealed one is opened, and one that fails to open is masked. In every
    // other case a stored secret exports as kMaskedSecret, which ImportTableCsv refuses.
    if (secrets.reveal && secrets.sealer) {
        if (!secrets.sealer->isSealed(stored))
            return stored; // kept in the clear by an older store
        const std::optional<QString> plain = secrets.sealer->open(stored);
        return plain ? *plain : kMaskedSecret;
    }
    return kMaskedSecret;
}

} // namespace

// Writes a header of every field name in table order, then one CRLF-ended line per row matching
// where, ordered by the primary key fields. It returns the number of data rows, not counting the
// header.
int ExportTableCsv(Store &store, const QString &table, const Where &where, QIODevice &out, const ExportSecrets &secrets)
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
            values << (f.secret == FieldDef::Secret::None ? ExportText(f, r.value(f.name))
                                                          : secretText(f, r.text(f.name), secrets));
        out.write((CsvLine(values) + QStringLiteral("\r\n")).toUtf8());
    }
    return int(rows.size());
}

// Imports a CSV file into the table all or nothing. Every line is checked first, and any error
// returns the full list with nothing written. Only then are the rows inserted, in one transaction.
ImportResult ImportTableCsv(Store &store, const QString &table, const QByteArray &csv, FieldSealer *sealer)
{
    ImportResult result;
    const TableDef &def = store.table(table);
    // The store's own bookkeeping (sessions, locks, schema version) is never loaded from a file.
    if (def.internal || def.temporary) {
        result.errors << QStringLiteral("%1 is kept by the store itself and cannot be imported into").arg(def.name);
        return result;
    }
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
    // Header names are trimmed and matched through def.field. An unknown or repeated name is
    // reported, and all header errors are collected before returning so each one is listed.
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

    // Holds, for each primary key field, the index of its column in the header, or -1 when the
    // header lacks it.
    QList<int> keyColumns;
    for (const QString &k : def.primaryKey) {
        int found = -1;
        for (int c = 0; c < columns.size(); ++c)
            if (columns.at(c)->name.compare(k, Qt::CaseInsensitive) == 0)
                found = c;
        keyColumns << found;
    }
    // keyComplete is false for a keyless table too, but rows of such a table skip the key checks
    // below.
    const bool keyComplete = !def.primaryKey.isEmpty() && !keyColumns.contains(-1);
    // A key the store draws itself (a single auto-increment field) may be left out of the file or
    // left empty on a row: the row is given the next number.
    const FieldDef *drawnKey = def.primaryKey.size() == 1 ? def.field(def.primaryKey.first()) : nullptr;
    if (drawnKey && drawnKey->type != FieldType::AutoInc)
        drawnKey = nullptr;

    QList<QPair<int, Row>> rows;
    QList<QPair<int, Row>> drawn; // rows whose key the store draws, stored after the others
    QHash<QString, int> keysInFile;
    QHash<int, int> issuedInFile; // Invoice No -> line
    for (qsizetype i = 1; i < records->size(); ++i) {
        const CsvRecord &rec = records->at(i);
        // A row whose value count differs from the header's is reported and skipped, and its
        // fields are not checked.
        if (rec.values.size() != columns.size()) {
            result.errors << QStringLiteral("line %1: %2 values where the header names %3 fields")
                                 .arg(rec.line).arg(rec.values.size()).arg(columns.size());
            continue;
        }
        Row row;
        bool bad = false;
        for (int c = 0; c < columns.size(); ++c) {
            const FieldDef &field = *columns.at(c);
            // The file's value for a never-stored field is dropped, not imported.
            if (field.secret == FieldDef::Secret::NeverStored)
                continue; // a card security code is never kept
            if (field.secret == FieldDef::Secret::Sealed && !rec.values.at(c).isEmpty()) {
                const QString plain = rec.values.at(c);
                // Text the sealer recognises as already sealed is stored as it stands, without
                // being sealed again.
                if (sealer && sealer->isSealed(plain)) {
                    row.set(field.name, plain);
                    continue;
                }
                if (plain == kMaskedSecret) {
                    result.errors << QStringLiteral("line %1, field %2: a masked value cannot be imported (export "
                                                    "with --reveal)")
                                         .arg(rec.line).arg(field.name);
                    bad = true;
                    continue;
                }
                // Plain text is checked as text, then sealed, and the sealed form is checked again
                // as a value. A missing sealer, or a sealer that throws, is reported against the
                // line and field.
                QString problem = Store::checkText(field, plain);
                if (problem.isEmpty() && !sealer)
                    problem = QStringLiteral("a secret cannot be sealed here, so it is not imported");
                QString sealed;
                if (problem.isEmpty()) {
                    try {
                        sealed = sealer->seal(plain);
                    } catch (const std::runtime_error &e) {
                        problem = QString::fromUtf8(e.what());
                    }
                }
                if (problem.isEmpty())
                    problem = Store::checkValue(field, sealed);
                if (!problem.isEmpty()) {
                    result.errors << QStringLiteral("line %1, field %2: %3").arg(rec.line).arg(field.name, problem);
                    bad = true;
                    continue;
                }
                row.set(field.name, sealed);
                continue;
            }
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
        // With a drawn key, a row whose key cell is empty, or whose file has no key column, leaves
        // the key out and is set aside in drawn to be numbered by the store.
        if (drawnKey && !row.value(drawnKey->name).isValid()) {
            row.remove(drawnKey->name);
            drawn << qMakePair(rec.line, row);
            continue;
        }
        if (!def.primaryKey.isEmpty()) {
            // A keyed table needs every key field in the header; otherwise each of its rows is
            // refused here.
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
            // The key values are joined in their export text with the 0x1f separator rather than a
            // comma, so the keys ("a,b","c") and ("a","b,c") stay distinct.
            const QString k = keyText.join(QChar(0x1f));
            // A duplicate within the file names the first line that used the key. A key unique in
            // the file is then looked up in the table.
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
        // An issued invoice number is issued once: a second header under it is a forgery.
        if (def.name == QLatin1String("Histhead")) {
            // For Histhead the Invoice No must be present and must not appear earlier in the file
            // or already in the table.
            const QVariant number = row.value(QStringLiteral("Invoice No"));
            if (!number.isValid()) {
                result.errors << QStringLiteral("line %1, field Invoice No: an issued invoice needs its number").arg(rec.line);
                continue;
            }
            if (issuedInFile.contains(number.toInt())) {
                result.errors << QStringLiteral("line %1, field Invoice No: invoice number %2 is also on line %3")
                                     .arg(rec.line).arg(number.toInt()).arg(issuedInFile.value(number.toInt()));
                continue;
            }
            issuedInFile.insert(number.toInt(), rec.line);
            if (store.count(def.name, {Equals(QStringLiteral("Invoice No"), number)}) > 0) {
                result.errors << QStringLiteral("line %1, field Invoice No: invoice number %2 is already issued")
                                     .arg(rec.line).arg(number.toInt());
                continue;
            }
        }
        rows << qMakePair(rec.line, row);
    }
    // Any error from any row stops the import before the first insert.
    if (!result.errors.isEmpty())
        return result;

    // currentLine holds the file line of the row being inserted, so a StoreError names that line.
    // The transaction is then left uncommitted.
    int currentLine = 0;
    try {
        Transaction tx(store);
        for (const auto &[line, row] : std::as_const(rows)) {
            currentLine = line;
            store.insert(def.name, row);
        }
        store.resyncIdentity(def.name);
        // Numbers are drawn once the file's own keys are in, so none is drawn twice.
        for (const auto &[line, row] : std::as_const(drawn)) {
            currentLine = line;
            store.insert(def.name, row);
        }
        tx.commit();
    } catch (const StoreError &e) {
        result.errors << QStringLiteral("line %1: %2").arg(currentLine).arg(e.message());
        return result;
    }
    // The count covers both rows with their own keys and rows given drawn keys.
    result.rows = int(rows.size() + drawn.size());
    return result;
}

// Returns true for Histhead and HistLine in any letter case.
bool IsHistoryTable(const QString &table)
{
    return table.compare(QLatin1String("Histhead"), Qt::CaseInsensitive) == 0
        || table.compare(QLatin1String("HistLine"), Qt::CaseInsensitive) == 0;
}

} // namespace lumora::store
