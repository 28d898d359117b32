// SPDX-License-Identifier: GPL-3.0-or-later
#include "customers/Diary.h"

#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "store/Store.h"

#include <QLocale>

namespace lumora::customers {

using store::Row;

namespace {
// Names the two diary tables and the field that removeRetained matches on. The row identity used
// by read, update and removeRecent comes from each table's definition instead.
const QString kRecent = QStringLiteral("Appointment");
const QString kOld = QStringLiteral("OldAppointment");
const QString kId = QStringLiteral("Appointment #");
} // namespace

namespace diary {
QString recentCaption() { return QStringLiteral("Recent quotes (28 days)"); }
QString retainedCaption() { return QStringLiteral("Retained quotes"); }
QString deleteCaption() { return QStringLiteral("Delete ") + QStringLiteral("Quote"); }
QString clearCaption() { return QStringLiteral("Clear old ") + QStringLiteral("Quote") + QStringLiteral("s"); }
QString areYouSure() { return QStringLiteral("Are you sure ?"); }
} // namespace diary

// The weekday is always given in English, whatever the system locale, because QLocale(English) is
// used. An invalid or missing date gives an empty string instead of a name.
QString DiaryEntry::day() const
{
    return date.isValid() ? QLocale(QLocale::English).dayName(date.dayOfWeek(), QLocale::LongFormat) : QString();
}

// Field and table names pass through the store's quoting helpers, so the statement works with the
// stored names. Rows are sorted by date, then time, then row id, so entries with the same date and
// time keep their insertion order. Date, time and "Annual" go through fromStored to turn stored
// values back into QDate, QTime and bool; text and notes are read as they are.
std::vector<DiaryEntry> Diary::read(const QString &table)
{
    store::Store &s = m_store;
    // Which field identifies a row is taken from the table definition, so this one reader serves
    // both the recent and the past table.
    const QString idField = store::Store::rowIdField(s.table(table));
    const QString sql = QStringLiteral("SELECT %1, %2, %3, %4, %5, %6 FROM %7 ORDER BY %2, %3, %1")
                            .arg(store::Store::quote(idField), s.f(table, QStringLiteral("Date")),
                                 s.f(table, QStringLiteral("Time")), s.f(table, QStringLiteral("Appointment")),
                                 s.f(table, QStringLiteral("Notes")), s.f(table, QStringLiteral("Annual")), s.t(table));
    const store::TableDef &def = s.table(table);
    QSqlQuery q = s.exec(sql);
    std::vector<DiaryEntry> out;
    while (q.next()) {
        DiaryEntry e;
        e.id = q.value(0).toLongLong();
        e.date = s.fromStored(*def.field(QStringLiteral("Date")), q.value(1)).toDate();
        e.time = s.fromStored(*def.field(QStringLiteral("Time")), q.value(2)).toTime();
        e.text = q.value(3).toString();
        e.notes = q.value(4).toString();
        e.retain = s.fromStored(*def.field(QStringLiteral("Annual")), q.value(5)).toBool();
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<DiaryEntry> Diary::recent() { return read(kRecent); }
std::vector<DiaryEntry> Diary::retained() { return read(kOld); }

// The past entry gets its own new row identity, because e.id is not carried over. An invalid time
// is stored as null rather than as an invalid QTime.
void Diary::copyToOld(const DiaryEntry &e)
{
    m_store.insert(kOld, Row{{QStringLiteral("Date"), e.date},
                             {QStringLiteral("Time"), e.time.isValid() ? QVariant(e.time) : QVariant()},
                             {QStringLiteral("Appointment"), e.text},
                             {QStringLiteral("Notes"), e.notes},
                             {QStringLiteral("Annual"), e.retain}});
}

int Diary::moveOldEntries()
{
    // Example: an entry dated 29 days ago is before the limit and leaves the list. One dated
    // exactly 28 days ago equals the limit and stays.
    const QDate limit = m_clock.today().addDays(-diary::kRecentDays);
    int moved = 0;
    for (const DiaryEntry &e : recent()) {
        // Retained and undated entries never leave the recent list here, however old they are.
        if (e.retain || !e.date.isValid() || e.date >= limit)
            continue;
        removeRecent(e.id);
        ++moved;
    }
    return moved;
}

qint64 Diary::addQuote(const QString &customerName)
{
    // The text is "<name>-" cut to 60 characters, the same limit update applies. No time is set,
    // so the entry's time reads back as invalid.
    return m_store.insert(kRecent, Row{{QStringLiteral("Date"), m_clock.today()},
                                       {QStringLiteral("Appointment"), QString(customerName + QLatin1Char('-')).left(60)},
                                       {QStringLiteral("Annual"), false}});
}

// All five fields are overwritten at once, so the caller must pass the whole entry and not only
// the changed fields. An invalid date or time becomes null, and the text is cut to 60 characters.
void Diary::update(bool retainedList, const DiaryEntry &e)
{
    store::Store &s = m_store;
    const QString table = retainedList ? kOld : kRecent;
    const QString idField = store::Store::rowIdField(s.table(table));
    const store::TableDef &def = s.table(table);
    s.exec(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ?, %5 = ?, %6 = ? WHERE %7 = ?")
               .arg(s.t(table), s.f(table, QStringLiteral("Date")), s.f(table, QStringLiteral("Time")),
                    s.f(table, QStringLiteral("Appointment")), s.f(table, QStringLiteral("Notes")),
                    s.f(table, QStringLiteral("Annual")), store::Store::quote(idField)),
           {s.toStored(*def.field(QStringLiteral("Date")), e.date.isValid() ? QVariant(e.date) : QVariant()),
            s.toStored(*def.field(QStringLiteral("Time")), e.time.isValid() ? QVariant(e.time) : QVariant()),
            e.text.left(60), e.notes, s.toStored(*def.field(QStringLiteral("Annual")), e.retain), e.id});
}

void Diary::removeRecent(qint64 id)
{
    store::Store &s = m_store;
    const QString idField = store::Store::quote(store::Store::rowIdField(s.table(kRecent)));
    // The entry is found by scanning the recent list. An entry whose text is empty or only spaces
    // is not copied. The DELETE still runs when the id matches nothing, and then it removes
    // nothing.
    for (const DiaryEntry &e : recent()) {
        if (e.id != id || e.text.trimmed().isEmpty())
            continue;
        // The copy is a courtesy: when it fails the entry is still deleted, as asked.
        try {
            copyToOld(e);
        } catch (const store::StoreError &error) {
            if (log)
                log(QStringLiteral("Diary entry not copied to the past entries - ") + error.message());
        }
    }
    s.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(s.t(kRecent), idField), {id});
}

void Diary::removeRetained(qint64 id)
{
    // Removes the past entry whose "Appointment #" equals id. No question is asked; the caller
    // confirms first.
    m_store.remove(kOld, {store::Equals(kId, id)});
}

Outcome Diary::clearOld(platform::Prompter &prompter)
{
    if (!prompter.confirm(diary::areYouSure()))
        return Outcome::cancelled();
    // Every past entry is removed, and only after the Yes answer.
    m_store.empty(kOld);
    return Outcome::done();
}

} // namespace lumora::customers
