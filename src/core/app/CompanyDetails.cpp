// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CompanyDetails.h"

#include "platform/SystemInfo.h"
#include "store/Store.h"

namespace lumora {

using S = QString;

// Keeps edited copies of the single System, Graphics and Varnwell records beside snapshots taken
// by load(), so that changedFields() and save() can compare them field by field with same().
// save() writes only the fields that differ from the snapshot, inserting a record when its table
// has none, and then makes the edited copies the new snapshots. A second save() with no edits in
// between therefore writes nothing.
CompanyDetails::CompanyDetails(store::Store &store) : m_store(store) { load(); }

void CompanyDetails::load()
{
    m_system = m_store.first(S("System")).value_or(store::Row());
    m_graphics = m_store.first(S("Graphics")).value_or(store::Row());
    m_varnwell = m_store.first(S("Varnwell")).value_or(store::Row());
    m_systemOriginal = m_system;
    m_graphicsOriginal = m_graphics;
    m_varnwellOriginal = m_varnwell;
}

namespace {
bool same(const QVariant &a, const QVariant &b)
{
    // Invalid and null both count as no value: two such values match, and no value never matches a
    // present one.
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn;
    return a == b;
}

QStringList changes(const QString &table, const store::Row &original, const store::Row &edited)
{
    QStringList out;
    // Only fields present in the edited row are compared; the original row's own fields are not
    // walked.
    for (int i = 0; i < edited.size(); ++i)
        if (!same(original.value(edited.nameAt(i)), edited.valueAt(i)))
            out << table + QLatin1Char('.') + edited.nameAt(i);
    return out;
}
} // namespace

QStringList CompanyDetails::changedFields() const
{
    return changes(S("System"), m_systemOriginal, m_system) + changes(S("Graphics"), m_graphicsOriginal, m_graphics)
        + changes(S("Varnwell"), m_varnwellOriginal, m_varnwell);
}

int CompanyDetails::saveRecord(const QString &table, const store::Row &original, const store::Row &edited)
{
    store::Row changed;
    for (int i = 0; i < edited.size(); ++i)
        if (!same(original.value(edited.nameAt(i)), edited.valueAt(i)))
            changed.set(edited.nameAt(i), edited.valueAt(i));
    if (changed.isEmpty())
        return 0;
    // A single-record table: its one record, or a new one when it has none yet.
    if (m_store.update(table, changed, {}) == 0)
        m_store.insert(table, changed);
    // The count is of fields, not records: two changed fields in System and one in Graphics make
    // save() return 3.
    return changed.size();
}

int CompanyDetails::save()
{
    store::Transaction tx(m_store);
    int n = saveRecord(S("System"), m_systemOriginal, m_system);
    n += saveRecord(S("Graphics"), m_graphicsOriginal, m_graphics);
    n += saveRecord(S("Varnwell"), m_varnwellOriginal, m_varnwell);
    tx.commit();
    // The snapshots move only after the commit, so changedFields() is empty afterwards.
    m_systemOriginal = m_system;
    m_graphicsOriginal = m_graphics;
    m_varnwellOriginal = m_varnwell;
    return n;
}

QStringList CompanyDetails::accountsPrograms()
{
    // Apart from "None", these are the same program names that DefaultAccountMappings uses.
    return {S("None"), S("Quickbooks >2007"), S("Sage Line 50"), S("Sage 2012")};
}

QString CompanyDetails::accountColumnTitle(const QString &program)
{
    if (program.isEmpty() || program == QLatin1String("None"))
        return S("No accounts program selected");
    return program + S("'s account to import to");
}

QString CompanyDetails::retainHistWarning()
{
    return S("Changes to this setting could cause a subtantial delay\r\nthe next time you start the program whilst "
             "invoices\r\nare archived.");
}

QList<int> CompanyDetails::retainHistChoices() { return {36, 30, 24, 18, 12}; }

QStringList CompanyDetails::logoFiles(const QString &sharedStockDirectory)
{
    return platform::ListFiles(sharedStockDirectory, S("bmp"), false);
}

} // namespace lumora
