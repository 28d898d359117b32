// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

namespace lumora::store {
class Store;
}

namespace lumora::sales {

/// The owners a notes window can be opened on.
enum class NotesMode { Part, Customer, Supplier, Staff, Job };

/// A note as the notes window shows it.
struct NoteRecord {
    NotesMode mode = NotesMode::Part;
    QVariant key;            ///< Part ID, Customer ID, Supplier #, Staff # or Job #
    QString text;
    bool important = false;  ///< part notes: "This note should be seen when SELLING the part"
    bool purchase = false;   ///< part notes: "This note should be seen when BUYING the part"
    bool exists = false;     ///< the record is stored already
    QString caption;
};

/// The notes window closes as Cancel after this long without a key.
inline constexpr int kNotesIdleMs = 90000;

/// Opens the note of an owner. `partNo` names the part in the caption of an important part
/// note; staff notes get a date stamp on opening.
NoteRecord OpenNote(store::Store &store, NotesMode mode, const QVariant &key, QDate today, const QString &partNo = {});
/// "Date stamp": a first line of today's date followed by " :".
QString DateStamped(const QString &text, QDate today);
/// "OK": stores the note on its owner. An empty part note deletes the part's Notes record.
void SaveNote(store::Store &store, const NoteRecord &note);
/// The part's note when it is marked Important and holds text (shown when the part is sold).
QString ImportantPartNote(store::Store &store, const QString &partId);

} // namespace lumora::sales
