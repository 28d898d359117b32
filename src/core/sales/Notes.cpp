// SPDX-License-Identifier: GPL-3.0-or-later
#include "sales/Notes.h"

#include "store/Store.h"

namespace lumora::sales {

namespace {
using S = QString;
using store::Row;

struct Owner {
    QString table;
    QString key;
};

// Part notes live in a Notes table keyed by Part ID. Every other owner keeps its note in a Notes
// column on its own record, so each mode maps to a table and the column that identifies the owner.
// An unlisted mode gives an empty Owner.
Owner ownerOf(NotesMode mode)
{
    switch (mode) {
    case NotesMode::Part: return {S("Notes"), S("Part ID")};
    case NotesMode::Customer: return {S("Customer"), S("Customer ID")};
    case NotesMode::Supplier: return {S("Supplier"), S("Supplier #")};
    case NotesMode::Staff: return {S("Staff"), S("Staff #")};
    case NotesMode::Job: return {S("Jobhead"), S("Job #")};
    }
    return {};
}

std::optional<Row> find(store::Store &store, const Owner &o, const QVariant &key)
{
    return store.first(o.table, {{o.key, S("="), key}});
}
} // namespace

QString DateStamped(const QString &text, QDate today)
{
    return today.toString(S("dd/MM/yyyy")) + S(" :") + S("\r\n") + text;
}

NoteRecord OpenNote(store::Store &store, NotesMode mode, const QVariant &key, QDate today, const QString &partNo)
{
    NoteRecord n;
    n.mode = mode;
    n.key = key;
    const Owner o = ownerOf(mode);
    const auto row = find(store, o, key);
    // With no stored record the note opens empty with exists false. The Important and Purchase
    // flags are read only for part notes, because only the Notes table has them.
    if (row) {
        n.exists = true;
        n.text = row->text(S("Notes"));
        if (mode == NotesMode::Part) {
            n.important = row->logical(S("Important"));
            n.purchase = row->logical(S("Purchase"));
        }
    }
    switch (mode) {
    // A part note gets a caption only when it is marked Important; otherwise the caption stays
    // empty.
    case NotesMode::Part: n.caption = n.important ? S("Notes on Part ") + partNo : QString(); break;
    case NotesMode::Customer: n.caption = S("Customer's Notes"); break;
    case NotesMode::Supplier: break;
    case NotesMode::Staff:
        n.caption = S("Employee's Notes");
        // The stamp is added on every opening. Saving after two openings therefore leaves two
        // dated lines above the earlier text.
        n.text = DateStamped(n.text, today);
        break;
    case NotesMode::Job: n.caption = S("Notes on Job - ") + (row ? row->text(S("Job Description")) : QString()); break;
    }
    return n;
}

void SaveNote(store::Store &store, const NoteRecord &note)
{
    const Owner o = ownerOf(note.mode);
    // Empty text is written as a null value rather than as an empty string. Text of spaces only is
    // not empty here, so non-part owners store it as it is.
    const QVariant text = note.text.isEmpty() ? QVariant() : QVariant(note.text);
    if (note.mode == NotesMode::Part) {
        // The lookup and the remove, update or insert run in one transaction. Text of spaces only
        // removes the part's record instead of storing blanks.
        store::Transaction tx(store);
        if (note.text.trimmed().isEmpty()) {
            store.remove(o.table, {{o.key, S("="), note.key}});
        } else if (find(store, o, note.key)) {
            store.update(o.table, Row{{S("Notes"), text}, {S("Important"), note.important}, {S("Purchase"), note.purchase}},
                         {{o.key, S("="), note.key}});
        } else {
            store.insert(o.table, Row{{o.key, note.key}, {S("Notes"), text}, {S("Important"), note.important},
                                      {S("Purchase"), note.purchase}});
        }
        tx.commit();
        return;
    }
    // Other owners only have their Notes column updated; no owner record is created here.
    store.update(o.table, Row{{S("Notes"), text}}, {{o.key, S("="), note.key}});
}

QString ImportantPartNote(store::Store &store, const QString &partId)
{
    const auto row = store.findKey(S("Notes"), {partId});
    // An Important note that holds only whitespace gives an empty result, the same as a missing
    // record.
    if (!row || !row->logical(S("Important")) || row->text(S("Notes")).trimmed().isEmpty())
        return {};
    return row->text(S("Notes"));
}

} // namespace lumora::sales
