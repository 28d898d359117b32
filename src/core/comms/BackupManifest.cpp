// SPDX-License-Identifier: GPL-3.0-or-later
// The manifest of a backup: what it holds, written as JSON into the zip and read back before
// anything in the zip is trusted.
#include "comms/BackupArchive.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace lumora::comms {

using S = QString;

namespace {

/// A size or a row count: a whole number from 0 to 2^53 (what a JSON number holds exactly).
qint64 count(const QJsonValue &v, bool *sound)
{
    // A value that is not a JSON number falls back to -1 and is refused; so is a non-finite one or
    // one past 2^53, the largest whole number a double holds without gaps. 2.5 fails the floor
    // test, while 3.0 passes as 3.
    const double d = v.toDouble(-1);
    if (!v.isDouble() || !std::isfinite(d) || d < 0 || d > 9007199254740992.0 || d != std::floor(d)) {
        *sound = false;
        return 0;
    }
    // Exact, since d is whole and at most 2^53.
    return qint64(d);
}

} // namespace

// ---- manifest ---------------------------------------------------------------------------

QByteArray Manifest::toJson() const
{
    QJsonObject o;
    // Format 1 is the only one fromJson accepts; a manifest without it, or with another number, is
    // refused as unreadable.
    o.insert(S("format"), 1);
    o.insert(S("programVersion"), programVersion);
    o.insert(S("schemaVersion"), schemaVersion);
    o.insert(S("backend"), backend);
    // An invalid date writes an empty string, which reads back as an invalid QDateTime.
    o.insert(S("taken"), taken.toString(Qt::ISODate));
    o.insert(S("partPrefix"), partPrefix);
    // Counts are written as doubles because JSON numbers are doubles; count() refuses anything
    // past 2^53 when reading.
    o.insert(S("databaseSize"), double(databaseSize));
    QJsonArray ts;
    for (const TableSum &t : tables)
        ts.append(QJsonObject{{S("table"), t.table},
                              {S("rows"), double(t.rows)},
                              {S("checksum"), t.checksum},
                              {S("fields"), QJsonArray::fromStringList(t.fields)}});
    o.insert(S("tables"), ts);
    QJsonArray fs;
    for (const ArchivedFile &f : files)
        fs.append(QJsonObject{{S("name"), f.name}, {S("size"), double(f.size)}, {S("sha256"), f.sha256}});
    o.insert(S("files"), fs);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<Manifest> Manifest::fromJson(const QByteArray &json, QString *error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    // A parse failure leaves doc null, so it falls into this same branch; the details in pe are
    // not reported.
    if (!doc.isObject() || doc.object().value(S("format")).toInt() != 1) {
        if (error)
            *error = S("its manifest cannot be read");
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    Manifest m;
    m.programVersion = o.value(S("programVersion")).toString();
    m.schemaVersion = o.value(S("schemaVersion")).toInt();
    m.backend = o.value(S("backend")).toString();
    m.taken = QDateTime::fromString(o.value(S("taken")).toString(), Qt::ISODate);
    m.partPrefix = o.value(S("partPrefix")).toString();
    // One flag for every count read below, checked once after all tables and files are read.
    bool sound = true;
    m.databaseSize = count(o.value(S("databaseSize")), &sound);
    // A missing or non-array "tables" gives an empty list, which is refused further down.
    for (const QJsonValue &v : o.value(S("tables")).toArray()) {
        const QJsonObject t = v.toObject();
        TableSum s;
        s.table = t.value(S("table")).toString();
        s.rows = count(t.value(S("rows")), &sound);
        s.checksum = t.value(S("checksum")).toString();
        for (const QJsonValue &f : t.value(S("fields")).toArray())
            s.fields << f.toString();
        m.tables << s;
    }
    for (const QJsonValue &v : o.value(S("files")).toArray()) {
        const QJsonObject f = v.toObject();
        m.files << ArchivedFile{f.value(S("name")).toString(), count(f.value(S("size")), &sound),
                                f.value(S("sha256")).toString()};
    }
    if (!sound) {
        if (error)
            *error = S("its manifest holds a size or a row count that is not a whole number of 0 or more");
        return std::nullopt;
    }
    // schemaVersion 0 also comes from a missing or non-integer value, since toInt() then gives 0.
    if (m.schemaVersion <= 0 || m.tables.isEmpty()) {
        if (error)
            *error = S("its manifest names no tables");
        return std::nullopt;
    }
    return m;
}

// Linear search, case-insensitive, so "Parts" finds "parts"; with duplicate names the first wins.
// The pointer refers into tables and holds only while this Manifest and its list are unchanged.
const TableSum *Manifest::table(const QString &name) const
{
    for (const TableSum &t : tables)
        if (t.table.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

} // namespace lumora::comms
