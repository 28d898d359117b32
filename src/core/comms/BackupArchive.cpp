// SPDX-License-Identifier: GPL-3.0-or-later
#include "comms/BackupArchive.h"

#include "check/StoreCheck.h"
#include "comms/SafeFile.h"
#include "store/Store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <zip.h>

#include <charconv>
#include <cstring>

namespace lumora::comms {

using store::FieldDef;
using store::FieldType;
using store::Store;
using store::StoreError;
using store::TableDef;
using S = QString;

// ---- sums -------------------------------------------------------------------------------

namespace {

constexpr quint64 kFnvOffset = 14695981039346656037ULL;
constexpr quint64 kFnvPrime = 1099511628211ULL;

// Folds n bytes into h one at a time (xor the byte in, then multiply by kFnvPrime), so the result
// depends on byte order as well as content; n of zero leaves h unchanged.
inline void feed(quint64 &h, const char *data, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        h ^= quint8(data[i]);
        h *= kFnvPrime;
    }
}

// Scrambles a finished row hash with shifts and multiplies before it is summed, so rows whose raw
// hashes differ in a few bits still change the sum across all 64 bits.
inline quint64 mix(quint64 z)
{
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

/// Adds up rows: each value is hashed as its typed value, so that the same row reads the same
/// from SQLite and from PostgreSQL.
class RowHasher {
public:
    // The store is held by reference and must outlive the hasher; the fields are listed in the
    // order the query returns their columns, starting at the offset passed to add.
    RowHasher(const Store &store, QList<const FieldDef *> fields) : m_store(store), m_fields(std::move(fields)) {}

    // Hashes one row, reading field i from query column offset + i, so a caller that selects an
    // extra leading column passes 1 to skip it. The mixed row hash is added with unsigned
    // wrap-around, and addition does not care about order, so the sum is the same whatever order
    // the rows come back in; that is why no query here needs an ORDER BY.
    void add(const QSqlQuery &q, int offset)
    {
        quint64 h = kFnvOffset;
        for (int i = 0; i < m_fields.size(); ++i)
            value(h, *m_fields.at(i), q.value(offset + i));
        m_sum += mix(h);
        ++m_rows;
    }
    qint64 rows() const { return m_rows; }
    // Sixteen zero-padded lowercase hex digits: a sum of 0x1f prints as "000000000000001f", so
    // checksums compare as plain strings in CompareSums.
    QString checksum() const { return QStringLiteral("%1").arg(m_sum, 16, 16, QLatin1Char('0')); }

private:
    // Every value starts with a one-byte tag, 0 for null or invalid and 1 (through tagged) for a
    // present value, so a null and an empty string hash differently.
    void value(quint64 &h, const FieldDef &f, const QVariant &raw)
    {
        if (raw.isNull() || !raw.isValid()) {
            const char tag = 0;
            feed(h, &tag, 1);
            return;
        }
        QByteArray bytes;
        switch (f.type) {
        case FieldType::Alpha:
        case FieldType::Memo:
            bytes = raw.toString().toUtf8();
            break;
        case FieldType::Short:
        case FieldType::Long:
        case FieldType::AutoInc:
        case FieldType::Money: {
            // Whole-number kinds are hashed as the decimal digits of toLongLong: 42 becomes the
            // bytes "42" whichever variant type the driver returned. 24 characters hold any 64-bit
            // value with its sign.
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, raw.toLongLong()).ptr;
            tagged(h, digits, end - digits);
            return;
        }
        case FieldType::Number:
            // Seventeen significant digits are enough to print any double so that it reads back
            // exactly, so equal doubles from either backend give the same text.
            bytes = QByteArray::number(raw.toDouble(), 'g', 17);
            break;
        // Dates and times as text in the form they are hashed in: a SQLite store keeps them so,
        // and a valid one is hashed as it stands instead of going through QDateTime.
        case FieldType::Date:
            // Tries the stored text first. Only text that does not fit the shape, or a non-text
            // value, goes through the store's fromStored conversion into an ISO date.
            if (hashStoredText(h, raw, kDateShape))
                return;
            bytes = m_store.fromStored(f, raw).toDate().toString(Qt::ISODate).toLatin1();
            break;
        case FieldType::Time:
            if (hashStoredText(h, raw, kTimeShape))
                return;
            bytes = m_store.fromStored(f, raw).toTime().toString(QStringLiteral("HH:mm:ss")).toLatin1();
            break;
        case FieldType::Timestamp:
            if (hashStoredText(h, raw, kStampShape))
                return;
            // Milliseconds included, in the same layout as kStampShape, so the text path and the
            // conversion path give the same bytes for the same moment.
            bytes = m_store.fromStored(f, raw).toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
            break;
        case FieldType::Logical:
            // Any value that converts to true hashes as "1", so a backend's boolean true and an
            // integer 1 agree.
            bytes = raw.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
            break;
        case FieldType::Blob:
            bytes = raw.toByteArray();
            break;
        }
        tagged(h, bytes.constData(), bytes.size());
    }

    // Feeds tag 1, then the length as the raw bytes of a qint64 in machine byte order, then the
    // data. The length prefix keeps neighbouring fields apart: "ab","c" and "a","bc" hash
    // differently.
    static void tagged(quint64 &h, const char *data, qint64 n)
    {
        const char tag = 1;
        feed(h, &tag, 1);
        feed(h, reinterpret_cast<const char *>(&n), sizeof n);
        feed(h, data, n);
    }

    // The text forms: '9' a digit, anything else itself.
    static constexpr const char *kDateShape = "9999-99-99";
    // Eight characters; hashStoredText tells it from a date by index 4 being a digit rather than
    // '-'.
    static constexpr const char *kTimeShape = "99:99:99";
    // Twenty-three characters: the date shape, a space, and a time with milliseconds. Because it
    // is longer than 10, hashStoredText also checks its time part.
    static constexpr const char *kStampShape = "9999-99-99 99:99:99.999";

    /// Hashes a stored text that has exactly the shape and names a valid date and time, as the
    /// typed value would be hashed; false (nothing hashed) otherwise.
    static bool hashStoredText(quint64 &h, const QVariant &raw, const char *shape)
    {
        // Only a value the driver returned as text can be hashed as it stands; a QDate or
        // QDateTime variant takes the conversion path.
        if (raw.typeId() != QMetaType::QString)
            return false;
        const QString text = raw.toString();
        const qsizetype n = qsizetype(std::strlen(shape));
        // The length check comes first, so the 32-byte latin buffer never receives more than the
        // 23 characters of the longest shape.
        if (text.size() != n)
            return false;
        char latin[32];
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = text.at(i).unicode();
            // Each '9' must be an ASCII digit and every other character must match exactly, so
            // "2024-1-05" or "2024/01/05" return false and fall back to conversion.
            if (shape[i] == '9' ? (c < u'0' || c > u'9') : c != char16_t(shape[i]))
                return false;
            latin[i] = char(c);
        }
        // Reads count digits starting at index from, all already checked to be digits: for
        // "2024-03-07", number(5, 2) gives 3.
        auto number = [&](int from, int count) {
            int v = 0;
            for (int i = from; i < from + count; ++i)
                v = v * 10 + (latin[i] - '0');
            return v;
        };
        // Both date shapes have '-' at index 4; the time shape has a digit there.
        const bool date = shape[4] == '-';
        // QDate::isValid rejects days that do not exist, such as 2023-02-29; such text then goes
        // through fromStored instead.
        if (date && !QDate::isValid(number(0, 4), number(5, 2), number(8, 2)))
            return false;
        // Where the hours begin: index 11 in a timestamp (after "yyyy-MM-dd "), index 0 in a bare
        // time.
        const int t = date ? 11 : 0;
        // Runs for the time shape and the timestamp shape but not for a bare date of length 10.
        // Hours above 23, or minutes or seconds above 59, fail; the three millisecond digits may
        // be anything.
        if (n > 10 || !date) {
            if (number(t, 2) > 23 || number(t + 3, 2) > 59 || number(t + 6, 2) > 59)
                return false;
        }
        if (date && number(0, 4) == 0)
            return false; // year 0 prints differently through QDate
        // Uses the same tag-and-length framing as the conversion path, so valid text hashes the
        // same as a typed value that prints to the same characters.
        tagged(h, latin, n);
        return true;
    }

    const Store &m_store;
    QList<const FieldDef *> m_fields;
    // Wrapping sum of the mixed row hashes; its hex form is the checksum.
    quint64 m_sum = 0;
    qint64 m_rows = 0;
};

/// The columns a table has in this store, as the store spells them.
QStringList columnsOf(Store &store, const QString &table)
{
    // "WHERE 1 = 0" returns no rows, only the column record, so the names cost no data read. Names
    // come back as the store spells them, which is why hasColumn ignores case.
    QSqlQuery q = store.exec(QStringLiteral("SELECT * FROM ") + Store::quote(table) + QStringLiteral(" WHERE 1 = 0"));
    const QSqlRecord rec = q.record();
    QStringList out;
    for (int i = 0; i < rec.count(); ++i)
        out << rec.fieldName(i);
    return out;
}

// Case-insensitive, so a catalogue name matches a column whatever case the store reports it in.
bool hasColumn(const QStringList &columns, const QString &name)
{
    return columns.contains(name, Qt::CaseInsensitive);
}

/// Runs a query and hands each row to `row`. On PostgreSQL the rows come through a cursor in
/// batches (the caller holds the transaction), so a table of millions of rows never sits in
/// memory at once.
void forEachRow(Store &store, const QString &select, const std::function<void(const QSqlQuery &)> &row)
{
    // On SQLite the rows are stepped through one at a time from a plain query, with no cursor or
    // transaction of its own.
    if (store.isSQLite()) {
        QSqlQuery q = store.exec(select);
        while (q.next())
            row(q);
        return;
    }
    // A cursor lives in a transaction: the caller's when it holds one, else one of its own.
    store::Transaction tx(store);
    // The select text is appended as it stands, so it must be a complete SELECT; the cursor exists
    // only within tx and is closed before it commits.
    store.exec(QStringLiteral("DECLARE lumora_backup NO SCROLL CURSOR FOR ") + select);
    for (;;) {
        // Fetches 5000 rows at a time, and each batch's query is replaced on the next pass, so
        // only one batch is held at a time. An empty batch ends the loop: 12,000 rows take fetches
        // of 5000, 5000, 2000 and 0.
        QSqlQuery q = store.exec(QStringLiteral("FETCH FORWARD 5000 FROM lumora_backup"));
        int n = 0;
        while (q.next()) {
            row(q);
            ++n;
        }
        if (n == 0)
            break;
    }
    store.exec(QStringLiteral("CLOSE lumora_backup"));
    tx.commit();
}

// Looks up each name in the table definition, keeping the given order. An unknown name throws
// BadName instead of being skipped, so a manifest naming a field the catalogue lacks fails rather
// than summing fewer columns.
QList<const FieldDef *> fieldDefs(const TableDef &def, const QStringList &names)
{
    QList<const FieldDef *> out;
    for (const QString &n : names) {
        const FieldDef *f = def.field(n);
        if (!f)
            throw StoreError(QStringLiteral("Unknown field \"%1\" of table %2").arg(n, def.name), StoreError::Kind::BadName);
        out << f;
    }
    return out;
}

// Quotes the table and each column. No ORDER BY is added, because the row sum does not depend on
// order.
QString selectOf(const QString &table, const QStringList &columns)
{
    QStringList quoted;
    for (const QString &c : columns)
        quoted << Store::quote(c);
    return QStringLiteral("SELECT ") + quoted.join(QLatin1String(", ")) + QStringLiteral(" FROM ") + Store::quote(table);
}

} // namespace

// Catalogue tables that exist in this store, in catalogue order, leaving out temporary and
// internal ones. A table the catalogue lists but the store lacks is skipped rather than reported.
QStringList BackupTables(Store &store)
{
    const QStringList present = store.existingTables();
    QStringList out;
    for (const TableDef &t : store.catalogue().tables())
        if (!t.temporary && !t.internal && present.contains(t.name))
            out << t.name;
    return out;
}

// With no field list, sums every catalogue field the store actually has, in catalogue order. With
// a list, such as the manifest's in VerifyBackup, it sums exactly those fields, so backup and
// verification sum the same columns even after the catalogue gains fields.
TableSum SumTable(Store &store, const QString &table, const QStringList &fields)
{
    const TableDef &def = store.table(table);
    QStringList names = fields;
    if (names.isEmpty()) {
        const QStringList columns = columnsOf(store, def.name);
        for (const FieldDef &f : def.fields)
            if (hasColumn(columns, f.name))
                names << f.name;
    }
    const QList<const FieldDef *> defs = fieldDefs(def, names);
    RowHasher hasher(store, defs);
    // The catalogue's spelling of each field (from def.field), so the returned sum uses canonical
    // names whatever case the caller used.
    QStringList canonical;
    for (const FieldDef *f : defs)
        canonical << f->name;
    forEachRow(store, selectOf(def.name, canonical), [&](const QSqlQuery &q) { hasher.add(q, 0); });
    return TableSum{def.name, canonical, hasher.rows(), hasher.checksum()};
}

// Copies each listed table from source into target inside one transaction on the target. Rows are
// summed as they are read from the source, so the returned sums describe what was written without
// reading the target back.
QList<TableSum> CopyTables(Store &source, Store &target, const QStringList &tables, const platform::Progress &progress)
{
    QList<TableSum> sums;
    store::Transaction tx(target);
    int done = 0;
    for (const QString &name : tables) {
        // Reports progress before each table: with 4 tables it gives 0, 0.25, 0.5 and 0.75, then
        // 1.0 at the end. qMax keeps an empty list from dividing by zero.
        progress(double(done++) / qMax<qsizetype>(1, tables.size()), name);
        const TableDef &def = source.table(name);
        const QStringList sourceColumns = columnsOf(source, def.name);
        const QStringList targetColumns = columnsOf(target, def.name);
        QStringList read;     // fields read and summed
        QStringList written;  // columns written, in the order of `read` after the row identity
        const QString rowId = Store::rowIdField(def);
        // The row identity "_id" is read and written alongside the catalogue fields only when both
        // stores have it, so row ids survive the copy. It is never summed.
        const bool hiddenId = rowId == QLatin1String("_id") && hasColumn(sourceColumns, rowId)
            && hasColumn(targetColumns, rowId);
        // Only fields the source actually has are read; a catalogue field missing from the source
        // is neither summed nor written.
        for (const FieldDef &f : def.fields)
            if (hasColumn(sourceColumns, f.name))
                read << f.name;
        const QList<const FieldDef *> defs = fieldDefs(def, read);
        QStringList selectColumns = read;
        // The row id goes first so the hasher can skip it with an offset of 1.
        if (hiddenId)
            selectColumns.prepend(rowId);
        QList<int> writeIndex; // positions in the select of the written columns
        QList<const FieldDef *> writeDefs;
        // Keeps only the selected columns the target has; writeIndex maps each bind position to a
        // select position. With select (_id, A, B) and a target lacking A: written is (_id, B),
        // writeIndex is (0, 2), and writeDefs is (nullptr, B's def).
        for (int i = 0; i < selectColumns.size(); ++i) {
            if (!hasColumn(targetColumns, selectColumns.at(i)))
                continue;
            written << Store::quote(selectColumns.at(i));
            writeIndex << i;
            // nullptr marks the hidden row id. defs has no entry for it, hence i - 1 when it is
            // present.
            writeDefs << (hiddenId && i == 0 ? nullptr : defs.at(hiddenId ? i - 1 : i));
        }
        QSqlQuery insert(target.database());
        QStringList marks;
        for (int i = 0; i < written.size(); ++i)
            marks << QStringLiteral("?");
        const QString insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(Store::quote(def.name), written.join(QLatin1String(", ")),
                                           marks.join(QLatin1String(", ")));
        // Prepared once per table and executed once per row.
        if (!insert.prepare(insertSql))
            throw StoreError(QStringLiteral("Cannot copy %1: %2").arg(def.name, insert.lastError().text()));
        RowHasher hasher(source, defs);
        const int offset = hiddenId ? 1 : 0;
        forEachRow(source, selectOf(def.name, selectColumns), [&](const QSqlQuery &q) {
            hasher.add(q, offset);
            for (int i = 0; i < writeIndex.size(); ++i) {
                const QVariant raw = q.value(writeIndex.at(i));
                const FieldDef *f = writeDefs.at(i);
                // Each value goes from the source's stored form to a typed value and then into the
                // target's stored form, so it is converted between the two stores' representations
                // rather than copied raw. The hidden row id is bound as a 64-bit integer.
                insert.bindValue(i, f ? target.toStored(*f, source.fromStored(*f, raw))
                                      : QVariant::fromValue<qlonglong>(raw.toLongLong()));
            }
            if (!insert.exec())
                throw StoreError(QStringLiteral("Cannot copy a row of %1: %2").arg(def.name, insert.lastError().text()));
        });
        // Releases the statement before the next table prepares its own.
        insert.finish();
        // Runs on PostgreSQL when row ids were written explicitly: either the hidden _id, or a
        // table whose identity is one of its ordinary fields, which is among the written columns.
        if (target.isPostgreSQL() && (hiddenId || rowId != QLatin1String("_id")))
            target.resyncIdentity(def.name);
        // Lists read, not written: the sum describes the source's columns as they were summed.
        sums << TableSum{def.name, read, hasher.rows(), hasher.checksum()};
    }
    tx.commit();
    progress(1.0, QString());
    return sums;
}

QList<TableSum> TakeSnapshot(Store &store, const QString &snapshotDirectory, const platform::Progress &progress)
{
    // Any earlier lumora.db is removed first, because VACUUM INTO does not write over an existing
    // file.
    QDir().mkpath(snapshotDirectory);
    const QString file = QDir(snapshotDirectory).filePath(QStringLiteral("lumora.db"));
    QFile::remove(file);
    if (store.isSQLite()) {
        // A negative fraction means progress of unknown extent; part passes it through as -1.
        progress(-1, QStringLiteral("Copying the data"));
        // One read transaction: the copy is the store as it stood when the copy began, whatever
        // other workstations write meanwhile.
        store.exec(QStringLiteral("VACUUM INTO ?"), {file});
        // Opened with the live store's catalogue and summed from the copy itself, so the sums
        // describe exactly the bytes that will be packed.
        auto snapshot = Store::open(store::StoreLocation::sqlite(snapshotDirectory), store.catalogue());
        QList<TableSum> sums;
        const QStringList tables = BackupTables(*snapshot);
        int done = 0;
        for (const QString &t : tables) {
            progress(double(done++) / qMax<qsizetype>(1, tables.size()), t);
            sums << SumTable(*snapshot, t);
        }
        return sums;
    }
    // PostgreSQL: every table read in one read-only transaction that sees one moment of the data.
    const int version = store.schemaVersion();
    const QStringList tables = BackupTables(store);
    auto snapshot = Store::open(store::StoreLocation::sqlite(snapshotDirectory), store.catalogue());
    // Builds the empty tables in the new SQLite file; CopyTables fills them.
    snapshot->createSchema();
    // Copies the live store's data version into the snapshot's _Meta row, so the copy reports the
    // version it was taken from.
    snapshot->update(QStringLiteral("_Meta"), store::Row{{QStringLiteral("Value"), QString::number(version)}},
                     {store::Equals(QStringLiteral("Name"), QStringLiteral("schema version"))});
    // The store's own transaction (so the reads inside it join it rather than end it), made
    // repeatable-read and read-only before its first read.
    store.begin();
    try {
        // Must be the first statement of the transaction, because PostgreSQL accepts SET
        // TRANSACTION only before any query.
        store.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
        const QList<TableSum> sums = CopyTables(store, *snapshot, tables, progress);
        store.commit();
        return sums;
    } catch (...) {
        // A rollback that throws is swallowed so that the original exception is the one rethrown.
        try {
            store.rollback();
        } catch (const StoreError &) {
            // the connection is gone; the first failure is the one reported
        }
        throw;
    }
}

// Walks the expected tables in order and returns the first mismatch as text, or an empty string
// when all agree. Found tables that were not expected are ignored, a name found twice takes its
// last entry, and field lists are not compared.
QString CompareSums(const QList<TableSum> &expected, const QList<TableSum> &found)
{
    for (const TableSum &e : expected) {
        const TableSum *f = nullptr;
        for (const TableSum &t : found)
            if (t.table.compare(e.table, Qt::CaseInsensitive) == 0)
                f = &t;
        if (!f)
            return QStringLiteral("table %1 is missing").arg(e.table);
        if (f->rows != e.rows)
            return QStringLiteral("table %1 holds %2 rows where its manifest says %3").arg(e.table).arg(f->rows).arg(e.rows);
        if (f->checksum != e.checksum)
            return QStringLiteral("table %1 does not match its manifest (checksum %2, expected %3)")
                .arg(e.table, f->checksum, e.checksum);
    }
    return {};
}

QString BeforeRestoreFolderName(const QDateTime &when)
{
    // The prefix is one that DataFilesToPack leaves out, so a folder kept aside by a restore is
    // never packed into later backups.
    return QStringLiteral("before-restore-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

// Lists every file under dataDirectory as sorted relative paths using '/'. It leaves out the
// store's own files (they reach the backup through the snapshot instead), anything under a path
// part starting with '.' or "before-restore-", and anything inside skipDirectory.
QStringList DataFilesToPack(const QString &dataDirectory, const QString &skipDirectory)
{
    static const QStringList storeFiles = {QStringLiteral("lumora.db"), QStringLiteral("lumora.db-wal"),
                                           QStringLiteral("lumora.db-shm"), QStringLiteral("lumora.db-journal")};
    const QDir root(dataDirectory);
    // The trailing '/' keeps skipping ".../backup" from also skipping ".../backups2".
    const QString skip = skipDirectory.isEmpty() ? QString() : QFileInfo(skipDirectory).absoluteFilePath() + QLatin1Char('/');
    QStringList out;
    QDirIterator it(dataDirectory, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = root.relativeFilePath(path);
        // Matches only exact top-level names; a lumora.db inside a subfolder is still packed.
        if (storeFiles.contains(rel))
            continue;
        bool hidden = false;
        for (const QString &part : rel.split(QLatin1Char('/')))
            if (part.startsWith(QLatin1Char('.')) || part.startsWith(QLatin1String("before-restore-")))
                hidden = true;
        if (hidden)
            continue;
        // Drops files inside skipDirectory; WriteBackup passes the zip's folder here, so a zip
        // folder inside the data directory is not packed into itself.
        if (!skip.isEmpty() && QFileInfo(path).absoluteFilePath().startsWith(skip))
            continue;
        out << rel;
    }
    // Sorted so the manifest lists the files in a stable order.
    out.sort();
    return out;
}

// ---- the zip ----------------------------------------------------------------------------

namespace {

// For a code from zip_open, when there is no archive handle to ask for its error.
QString zipErrorText(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

QString zipErrorText(zip_t *za)
{
    return QString::fromLocal8Bit(zip_error_strerror(zip_get_error(za)));
}

/// Opens an entry for reading with its stored size in `st`; nullptr (and `error`) when it is
/// missing or cannot be opened.
zip_file_t *openEntry(zip_t *za, const QString &name, zip_stat_t &st, QString *error)
{
    // zip_stat comes first so a missing entry is told apart from an unreadable one, and it fills
    // st.size for the caller.
    zip_stat_init(&st);
    const QByteArray n = name.toUtf8();
    if (zip_stat(za, n.constData(), 0, &st) != 0) {
        *error = QStringLiteral("%1 is missing").arg(name);
        return nullptr;
    }
    zip_file_t *f = zip_fopen(za, n.constData(), 0);
    if (!f)
        *error = QStringLiteral("%1 cannot be read (%2)").arg(name, zipErrorText(za));
    return f;
}

/// Reads a whole entry; nullopt (and `error`) when it is missing or does not read back whole
/// (libzip checks the entry's CRC as it reaches the end).
std::optional<QByteArray> readEntry(zip_t *za, const QString &name, QString *error)
{
    zip_stat_t st;
    zip_file_t *f = openEntry(za, name, st, error);
    if (!f)
        return std::nullopt;
    // Sized from the entry's uncompressed size; the loop stops when it is full or when zip_fread
    // returns 0 or a negative error.
    QByteArray out(qsizetype(st.size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < out.size()) {
        const zip_int64_t r = zip_fread(f, out.data() + got, zip_uint64_t(out.size() - got));
        if (r <= 0)
            break;
        got += r;
    }
    char extra;
    // One more read must return 0. That confirms the entry ends where its size says, and reaching
    // the end is when libzip checks the CRC; a CRC error returns negative and leaves whole false.
    const bool whole = got == out.size() && zip_fread(f, &extra, 1) == 0;
    // Taken before zip_fclose, after which the file's error is gone.
    const QString fileError = QString::fromLocal8Bit(zip_error_strerror(zip_file_get_error(f)));
    zip_fclose(f);
    if (!whole) {
        *error = QStringLiteral("%1 cannot be read (%2)").arg(name, fileError);
        return std::nullopt;
    }
    return out;
}

// Streams an entry to a file in 1 MiB chunks, reporting progress as a share of the stored size.
// The byte count is set in size only when everything succeeds.
bool extractEntry(zip_t *za, const QString &name, const QString &to, qint64 *size, QString *error,
                  const platform::Progress &progress)
{
    zip_stat_t st;
    zip_stat_init(&st);
    const QByteArray n = name.toUtf8();
    if (zip_stat(za, n.constData(), 0, &st) != 0) {
        *error = QStringLiteral("%1 is missing").arg(name);
        return false;
    }
    zip_file_t *f = zip_fopen(za, n.constData(), 0);
    if (!f) {
        *error = QStringLiteral("%1 cannot be read (%2)").arg(name, zipErrorText(za));
        return false;
    }
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        zip_fclose(f);
        *error = QStringLiteral("Cannot write %1: %2").arg(to, out.errorString());
        return false;
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    zip_int64_t r = 0;
    while ((r = zip_fread(f, buffer.data(), zip_uint64_t(buffer.size()))) > 0) {
        if (out.write(buffer.constData(), r) != r) {
            zip_fclose(f);
            *error = QStringLiteral("Cannot write %1: %2").arg(to, out.errorString());
            return false;
        }
        total += r;
        // An empty entry reports no progress, so there is never a division by zero.
        if (st.size > 0)
            progress(double(total) / double(st.size), QStringLiteral("Unpacking the data"));
    }
    const QString fileError = QString::fromLocal8Bit(zip_error_strerror(zip_file_get_error(f)));
    zip_fclose(f);
    out.close();
    // r ends at 0 on a clean end of data and negative on a read or CRC error.
    if (r < 0) {
        *error = QStringLiteral("%1 cannot be read (%2)").arg(name, fileError);
        return false;
    }
    *size = total;
    return true;
}

/// Scales a part of the work into a share of the whole progress.
platform::Progress part(const platform::Progress &progress, double from, double to)
{
    // Maps a sub-step's fraction onto from..to: with from 0.4 and to 0.6, f = 0.5 reports 0.5. Any
    // negative f passes on as -1, meaning unknown.
    return [progress, from, to](double f, const QString &status) {
        progress(f < 0 ? -1 : from + (to - from) * f, status);
    };
}

/// Reads a whole entry without keeping it: its size, or nullopt (and `error`) when it does not
/// read back whole (libzip checks the entry's CRC, taken from the file as it was packed, at the
/// end).
std::optional<qint64> readThrough(zip_t *za, const QString &name, QString *error, const platform::Progress &progress)
{
    // Same opening and end-of-data check as readEntry, but data goes through one reused 1 MiB
    // buffer, so a store of any size is read without holding it.
    zip_stat_t st;
    zip_file_t *f = openEntry(za, name, st, error);
    if (!f)
        return std::nullopt;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    zip_int64_t r = 0;
    while ((r = zip_fread(f, buffer.data(), zip_uint64_t(buffer.size()))) > 0) {
        total += r;
        if (st.size > 0)
            progress(double(total) / double(st.size), QStringLiteral("Checking the backup"));
    }
    const QString fileError = QString::fromLocal8Bit(zip_error_strerror(zip_file_get_error(f)));
    zip_fclose(f);
    if (r < 0) {
        *error = QStringLiteral("%1 cannot be read (%2)").arg(name, fileError);
        return std::nullopt;
    }
    return total;
}

/// The checks every backup passes once it is packed: the zip opens and is consistent, its
/// manifest is the one written, every text file matches its size and digest, and the store
/// entry reads back whole with the size of the snapshot and the CRC libzip took while packing
/// it. The manifest's table sums were taken from exactly those bytes, so they hold for the
/// packed store without reading its tables again (a backup opened later, by `backup verify` or
/// a restore, has its tables summed again).
QString checkPackedBackup(const QString &zipPath, const QByteArray &manifestBytes, const Manifest &m,
                          const platform::Progress &progress)
{
    int code = 0;
    // ZIP_CHECKCONS asks libzip for its stricter consistency checks when opening.
    zip_t *za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za)
        return QStringLiteral("it is damaged or is not a backup (%1)").arg(zipErrorText(code));
    // Discards the read-only handle on every return path.
    struct Closer {
        zip_t *za;
        ~Closer() { zip_discard(za); }
    } closer{za};
    QString why;
    const auto packedManifest = readEntry(za, kManifestEntry, &why);
    if (!packedManifest)
        return why;
    // Compared byte for byte with what was packed, without parsing.
    if (*packedManifest != manifestBytes)
        return QStringLiteral("its manifest does not read back as written");
    for (const ArchivedFile &f : m.files) {
        const auto bytes = readEntry(za, kFilesPrefix + f.name, &why);
        if (!bytes)
            return why;
        // Size first, then SHA-256 as lowercase hex, the form WriteBackup recorded.
        if (bytes->size() != f.size
            || QString::fromLatin1(QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256).toHex()) != f.sha256)
            return QStringLiteral("the file %1 does not match its manifest").arg(f.name);
    }
    // Only the store's size is checked here; readThrough's end-of-data read is what checks the
    // CRC.
    const auto size = readThrough(za, kDatabaseEntry, &why, progress);
    if (!size)
        return why;
    if (*size != m.databaseSize)
        return QStringLiteral("its store holds %1 bytes where its manifest says %2").arg(*size).arg(m.databaseSize);
    return {};
}

} // namespace

// Checks a backup from scratch and returns at the first failure: it parses the manifest, refuses a
// newer data version, checks each packed file, extracts the store into workDirectory, compares its
// data version, and sums every manifest table again over the manifest's own field lists.
// check.manifest is set once the manifest parses, so it is returned even when a later step fails.
BackupCheck VerifyBackup(const QString &zipPath, const QString &workDirectory, int knownSchemaVersion,
                         const platform::Progress &progress)
{
    BackupCheck check;
    // Returns a copy of check, carrying whatever was filled before the failure.
    auto fail = [&](const QString &why) {
        check.ok = false;
        check.message = QStringLiteral("The backup %1 cannot be used: %2").arg(QDir::toNativeSeparators(zipPath), why);
        return check;
    };
    if (!QFileInfo(zipPath).isFile())
        return fail(QStringLiteral("there is no such file"));
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za)
        return fail(QStringLiteral("it is damaged or is not a backup (%1)").arg(zipErrorText(code)));
    struct Closer {
        zip_t *za;
        ~Closer() { zip_discard(za); }
    } closer{za};

    QString why;
    const auto manifestBytes = readEntry(za, kManifestEntry, &why);
    if (!manifestBytes)
        return fail(why);
    const auto manifest = Manifest::fromJson(*manifestBytes, &why);
    if (!manifest)
        return fail(why);
    check.manifest = *manifest;
    // Checked before extraction, so a newer backup is refused without unpacking its store.
    if (manifest->schemaVersion > knownSchemaVersion)
        return fail(QStringLiteral("it was made by a newer version of the program (data version %1; this program reads "
                                   "data up to version %2)")
                        .arg(manifest->schemaVersion)
                        .arg(knownSchemaVersion));
    for (const ArchivedFile &f : manifest->files) {
        const auto bytes = readEntry(za, kFilesPrefix + f.name, &why);
        if (!bytes)
            return fail(why);
        if (bytes->size() != f.size
            || QString::fromLatin1(QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256).toHex()) != f.sha256)
            return fail(QStringLiteral("the file %1 does not match its manifest").arg(f.name));
    }
    QDir().mkpath(workDirectory);
    const QString db = QDir(workDirectory).filePath(kDatabaseEntry);
    qint64 size = 0;
    // Extraction takes the first 40% of the progress; summing the tables takes the rest.
    if (!extractEntry(za, kDatabaseEntry, db, &size, &why, part(progress, 0, 0.4)))
        return fail(why);
    if (size != manifest->databaseSize)
        return fail(QStringLiteral("its store holds %1 bytes where its manifest says %2").arg(size).arg(manifest->databaseSize));
    try {
        auto s = Store::open(store::StoreLocation::sqlite(workDirectory));
        if (s->schemaVersion() != manifest->schemaVersion)
            return fail(QStringLiteral("its store is of data version %1 where its manifest says %2")
                            .arg(s->schemaVersion())
                            .arg(manifest->schemaVersion));
        const QStringList present = s->existingTables();
        QList<TableSum> found;
        int done = 0;
        for (const TableSum &t : manifest->tables) {
            // The loop does not run when the manifest lists no tables, so this division never sees
            // zero.
            part(progress, 0.4, 1.0)(double(done++) / manifest->tables.size(), t.table);
            // canonicalTable turns the manifest's spelling into the catalogue's before the lookup.
            if (!present.contains(s->catalogue().canonicalTable(t.table)))
                return fail(QStringLiteral("table %1 is missing").arg(t.table));
            found << SumTable(*s, t.table, t.fields);
        }
        const QString mismatch = CompareSums(manifest->tables, found);
        if (!mismatch.isEmpty())
            return fail(mismatch);
    } catch (const StoreError &e) {
        // Errors from opening or summing the extracted store become the failure message.
        return fail(e.message());
    }
    progress(1.0, QString());
    check.ok = true;
    return check;
}

// Opens the SQLite store in workDirectory and runs the store check on it, returning each
// Fault-severity finding as "rule: message" and dropping the rest. copyJustWritten chooses the
// Copy engine check over Full, and status text reaches progress with an unknown (-1) fraction.
QStringList CheckBackedUpStore(const QString &workDirectory, const platform::Progress &progress, bool copyJustWritten)
{
    QStringList faults;
    auto copy = Store::open(store::StoreLocation::sqlite(workDirectory));
    const check::CheckReport report = check::CheckStore(
        *copy, [&](const QString &status) { progress(-1, status); },
        copyJustWritten ? check::EngineCheck::Copy : check::EngineCheck::Full);
    for (const check::Finding &f : report.findings)
        // A copy's registered sessions never run: that rule speaks of the live store only.
        if (f.severity == check::Finding::Severity::Fault && f.rule != S("sessions and locks"))
            faults << f.rule + S(": ") + f.message;
    return faults;
}

QString StoreFailsCheckMessage(const QStringList &faults)
{
    // Names at most five faults: 7 faults read "7 faults: f1; f2; f3; f4; f5; …", while 1 fault
    // reads "1 fault: f1".
    constexpr int kNamed = 5;
    QString text = S("the store fails its check (%1 fault%2: %3%4), so this is not a verified backup; run "
                     "\"lumora-admin check\" for the whole report")
                       .arg(faults.size())
                       .arg(faults.size() == 1 ? QString() : S("s"))
                       .arg(faults.mid(0, kNamed).join(S("; ")))
                       .arg(faults.size() > kNamed ? S("; …") : QString());
    return text;
}

QString UnverifiedBackupName(const QString &zipPath)
{
    const QFileInfo fi(zipPath);
    // completeBaseName keeps everything before the last dot, so "a.b.zip" becomes
    // "a.b-unverified.zip" in the same folder.
    return fi.dir().filePath(fi.completeBaseName() + S("-unverified.") + fi.suffix());
}

// Writes each manifest file from the zip into the data directory, first moving any file already at
// that path into keepDirectory under the same relative path. It stops at the first failure, and
// files already restored stay where they were written.
bool RestoreDataFiles(const QString &zipPath, const Manifest &manifest, const QString &dataDirectory,
                      const QString &keepDirectory, QString *error)
{
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &code);
    if (!za) {
        *error = QStringLiteral("Cannot open %1: %2").arg(zipPath, zipErrorText(code));
        return false;
    }
    struct Closer {
        zip_t *za;
        ~Closer() { zip_discard(za); }
    } closer{za};
    const QDir data(dataDirectory);
    const QDir keep(keepDirectory);
    for (const ArchivedFile &f : manifest.files) {
        // A name from the backup never reaches outside the data directory.
        const QString clean = QDir::cleanPath(f.name);
        // cleanPath folds "a/../../x" into "../x", which the ".." test catches. A leading '.' is
        // refused too, matching the names DataFilesToPack never packs.
        if (clean.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(clean) || clean.startsWith(QLatin1Char('.'))) {
            *error = QStringLiteral("The backup names a file outside the data directory: %1").arg(f.name);
            return false;
        }
        // Read whole before anything is moved, so an unreadable entry leaves the existing file
        // untouched.
        const auto bytes = readEntry(za, kFilesPrefix + f.name, error);
        if (!bytes)
            return false;
        const QString target = data.filePath(clean);
        if (QFileInfo::exists(target)) {
            const QString kept = keep.filePath(clean);
            QDir().mkpath(QFileInfo(kept).absolutePath());
            if (!MoveIntoPlace(target, kept, error))
                return false;
        }
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!WriteFileSafely(target, *bytes, error))
            return false;
    }
    return true;
}

// Builds the backup in stages: snapshot into a work folder beside the zip (0–40%), store check
// (40–60%), manifest and file reading, packing into zipPath + ".part" (60–85%), then reopening and
// checking (85–100%). Only a zip that passes both checks replaces zipPath; the work folder is
// removed when work goes out of scope.
BackupCheck WriteBackup(Store &store, const BackupContent &content, const QString &zipPath, const QDateTime &now,
                        const platform::Progress &progress)
{
    BackupCheck result;
    const QFileInfo zi(zipPath);
    auto fail = [&](const QString &why) {
        result.ok = false;
        result.message = why;
        return result;
    };
    if (!QDir().mkpath(zi.absolutePath()))
        return fail(QStringLiteral("Cannot create the folder %1").arg(zi.absolutePath()));
    // Beside the zip, with a name starting with '.', which DataFilesToPack skips if that folder
    // lies inside the data directory.
    QTemporaryDir work(zi.absolutePath() + QStringLiteral("/.lumora-backup-XXXXXX"));
    if (!work.isValid())
        return fail(QStringLiteral("Cannot write in the folder %1").arg(zi.absolutePath()));

    Manifest m;
    const QString snapshotDir = work.filePath(QStringLiteral("snapshot"));
    try {
        m.tables = TakeSnapshot(store, snapshotDir, part(progress, 0, 0.4));
        m.schemaVersion = store.schemaVersion();
    } catch (const StoreError &e) {
        return fail(e.message());
    }
    // The store check runs once, on the snapshot: what it passes is exactly what is packed.
    QStringList faults;
    try {
        faults = CheckBackedUpStore(snapshotDir, part(progress, 0.4, 0.6), true);
    } catch (const StoreError &e) {
        // A check that throws counts as a fault, so the backup is kept aside as unverified rather
        // than lost.
        faults << e.message();
    }
    const QString db = QDir(snapshotDir).filePath(QStringLiteral("lumora.db"));
    m.programVersion = content.programVersion;
    m.backend = store.isSQLite() ? QStringLiteral("sqlite") : QStringLiteral("postgresql");
    m.taken = now;
    m.partPrefix = content.partPrefix;
    // The snapshot file's size, compared later with the packed store entry.
    m.databaseSize = QFileInfo(db).size();

    // The text files are read once: what is packed is what was hashed, even if a workstation
    // appends to the log meanwhile.
    QList<QPair<QString, QByteArray>> files;
    auto addFile = [&](const QString &name, const QString &path) -> bool {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = f.readAll();
        files.append({name, bytes});
        m.files << ArchivedFile{name, bytes.size(),
                                QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())};
        return true;
    };
    // The zip's folder is passed as the skip directory, so earlier backups stored there are not
    // packed.
    if (!content.dataDirectory.isEmpty())
        for (const QString &rel : DataFilesToPack(content.dataDirectory, zi.absolutePath()))
            if (!addFile(rel, QDir(content.dataDirectory).filePath(rel)))
                return fail(QStringLiteral("Cannot read %1").arg(QDir(content.dataDirectory).filePath(rel)));
    // Extra files go in under their bare file name; a name already packed, from the data directory
    // or an earlier extra, is skipped, so the first one wins.
    for (const QString &extra : content.extraFiles) {
        const QString name = QFileInfo(extra).fileName();
        bool packed = false;
        for (const ArchivedFile &f : std::as_const(m.files))
            packed = packed || f.name == name;
        if (!packed && !addFile(name, extra))
            return fail(QStringLiteral("Cannot read %1").arg(extra));
    }
    // Serialized once: these same bytes are packed and later compared by checkPackedBackup.
    const QByteArray manifestBytes = m.toJson();

    // Written to ".part" and renamed only at the end, so zipPath keeps its earlier backup until
    // the new one passes every check.
    const QString partial = zipPath + QStringLiteral(".part");
    QFile::remove(partial);
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(partial).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za)
        return fail(QStringLiteral("Cannot write %1: %2").arg(partial, zipErrorText(code)));
    auto addBuffer = [&](const QString &name, const QByteArray &bytes) -> bool {
        // libzip does not free this buffer and reads it only during zip_close, so files and
        // manifestBytes must stay alive until then, as they do in this scope.
        zip_source_t *src = zip_source_buffer(za, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!src)
            return false;
        if (zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(src);
            return false;
        }
        return true;
    };
    bool added = addBuffer(kManifestEntry, manifestBytes);
    if (added) {
        // Start 0 and length -1 read the whole snapshot file, and libzip reads it when zip_close
        // writes the archive.
        zip_source_t *src = zip_source_file(za, QFile::encodeName(db).constData(), 0, -1);
        const zip_int64_t index = src ? zip_file_add(za, kDatabaseEntry.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (src)
                zip_source_free(src);
            added = false;
        } else {
            // The fastest deflate level: a store's pages compress almost as well at 1 as at the
            // zip program's default 6, in about a third of the time.
            zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
        }
    }
    // The && stops adding entries after the first failure.
    for (const auto &[name, bytes] : std::as_const(files))
        added = added && addBuffer(kFilesPrefix + name, bytes);
    if (!added) {
        const QString why = zipErrorText(za);
        zip_discard(za);
        QFile::remove(partial);
        return fail(QStringLiteral("Cannot write %1: %2").arg(partial, why));
    }
    const platform::Progress packing = part(progress, 0.6, 0.85);
    // Called during zip_close at steps of 0.02; the state points at packing, which lives until the
    // function returns.
    zip_register_progress_callback_with_state(
        za, 0.02,
        [](zip_t *, double f, void *state) {
            (*static_cast<const platform::Progress *>(state))(f, QStringLiteral("Packing the backup"));
        },
        nullptr, const_cast<platform::Progress *>(&packing));
    // A zip_close that fails leaves the handle open, so it is discarded here before the partial
    // file is removed.
    if (zip_close(za) != 0) {
        const QString why = zipErrorText(za);
        zip_discard(za);
        QFile::remove(partial);
        return fail(QStringLiteral("Cannot write %1: %2").arg(partial, why));
    }

    // Opened again and checked before it counts as a backup.
    const QString damaged = checkPackedBackup(partial, manifestBytes, m, part(progress, 0.85, 1.0));
    if (!damaged.isEmpty()) {
        QFile::remove(partial);
        return fail(QStringLiteral("The backup %1 cannot be used: %2").arg(QDir::toNativeSeparators(partial), damaged));
    }
    QString why;
    // Only books that add up make a verified backup. The copy is faithful all the same, so it is
    // kept aside, and the earlier (verified) backup is not replaced by it.
    if (!faults.isEmpty()) {
        // The faults and manifest are returned even though ok is false, so the caller can report
        // what the copy holds.
        result.storeFaults = faults;
        result.manifest = m;
        const QString aside = UnverifiedBackupName(zipPath);
        // If moving it aside fails, the packed copy is deleted and the message says nothing of a
        // kept backup.
        if (MoveIntoPlace(partial, aside, &why))
            result.keptAs = aside;
        else
            QFile::remove(partial);
        return fail(StoreFailsCheckMessage(faults)
                    + (result.keptAs.isEmpty() ? QString() : S("; the backup was kept as ") + QDir::toNativeSeparators(aside)));
    }
    // Only here is an earlier backup at zipPath replaced.
    if (!MoveIntoPlace(partial, zipPath, &why)) {
        QFile::remove(partial);
        return fail(why);
    }
    progress(1.0, QString());
    result.ok = true;
    result.manifest = m;
    return result;
}

} // namespace lumora::comms
