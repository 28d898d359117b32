// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Schema.h"

#include <algorithm>

namespace lumora::store {

// Goes through fieldIndex, so a field is found by the same case-insensitive match, and the pointer
// returned points at the element held in fields.
const FieldDef *TableDef::field(const QString &fieldName) const
{
    const int i = fieldIndex(fieldName);
    return i < 0 ? nullptr : &fields.at(i);
}

// Scans the fields in declared order and returns the first whose name matches without case, so
// "name", "Name" and "NAME" all find the same field. An empty table or an unknown name gives -1.
int TableDef::fieldIndex(const QString &fieldName) const
{
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The duplicate-name check is a Q_ASSERT_X, so it only stops debug builds. The new field takes the
// builder's current version as its sinceVersion, for example 3 after since(3). It starts with no
// widening (0) and no secret.
TableBuilder &TableBuilder::add(const QString &name, FieldType type, int width)
{
    Q_ASSERT_X(m_def.fieldIndex(name) < 0, "TableBuilder", qPrintable(m_def.name + "." + name));
    m_def.fields.append(FieldDef{name, type, width, m_version, FieldDef::Secret::None});
    return *this;
}

// Only alpha passes a width; the other typed adders leave it at 0.
TableBuilder &TableBuilder::alpha(const QString &name, int width) { return add(name, FieldType::Alpha, width); }
TableBuilder &TableBuilder::memo(const QString &name) { return add(name, FieldType::Memo); }
TableBuilder &TableBuilder::shortInt(const QString &name) { return add(name, FieldType::Short); }
TableBuilder &TableBuilder::longInt(const QString &name) { return add(name, FieldType::Long); }
TableBuilder &TableBuilder::autoInc(const QString &name) { return add(name, FieldType::AutoInc); }
TableBuilder &TableBuilder::number(const QString &name) { return add(name, FieldType::Number); }
TableBuilder &TableBuilder::money(const QString &name) { return add(name, FieldType::Money); }
TableBuilder &TableBuilder::date(const QString &name) { return add(name, FieldType::Date); }
TableBuilder &TableBuilder::time(const QString &name) { return add(name, FieldType::Time); }
TableBuilder &TableBuilder::timestamp(const QString &name) { return add(name, FieldType::Timestamp); }
TableBuilder &TableBuilder::logical(const QString &name) { return add(name, FieldType::Logical); }
TableBuilder &TableBuilder::blob(const QString &name) { return add(name, FieldType::Blob); }

// Like widenedIn and neverStored, this marks the field declared last, so it has to follow at least
// one field declaration on this builder.
TableBuilder &TableBuilder::sealed()
{
    m_def.fields.last().secret = FieldDef::Secret::Sealed;
    return *this;
}

TableBuilder &TableBuilder::widenedIn(int version)
{
    m_def.fields.last().widenedVersion = version;
    return *this;
}

TableBuilder &TableBuilder::neverStored()
{
    m_def.fields.last().secret = FieldDef::Secret::NeverStored;
    return *this;
}

// Applies to every field and index declared after this call, through add and addIndex, until the
// next since. Earlier declarations keep their version.
TableBuilder &TableBuilder::since(int version)
{
    m_version = version;
    return *this;
}

// Replaces any key set before; the names are stored as given and not checked against the fields.
TableBuilder &TableBuilder::key(const QStringList &fields)
{
    m_def.primaryKey = fields;
    return *this;
}

TableBuilder &TableBuilder::addIndex(IndexDef index)
{
    // The index's own sinceVersion is always overwritten with the builder's current version.
    index.sinceVersion = m_version;
    m_def.indexes.append(std::move(index));
    return *this;
}

TableBuilder &TableBuilder::index(const QString &name, const QStringList &fields)
{
    // The three flags fill unique, descending and caseInsensitive in that order, so each helper
    // below sets exactly one of them or none.
    return addIndex(IndexDef{name, fields, false, false, false});
}

TableBuilder &TableBuilder::uniqueIndex(const QString &name, const QStringList &fields)
{
    return addIndex(IndexDef{name, fields, true, false, false});
}

TableBuilder &TableBuilder::descendingIndex(const QString &name, const QStringList &fields)
{
    return addIndex(IndexDef{name, fields, false, true, false});
}

TableBuilder &TableBuilder::caseInsensitiveIndex(const QString &name, const QStringList &fields)
{
    return addIndex(IndexDef{name, fields, false, false, true});
}

TableBuilder &TableBuilder::textSearchIndex(const QString &name, const QString &field)
{
    // A text-search index always covers a single field. Its other flags keep their defaults.
    IndexDef ix{name, {field}};
    ix.textSearch = true;
    return addIndex(std::move(ix));
}

namespace {
// Tables are appended in the order of these calls, which is also the order tables() returns. A
// name declared in two areas trips the assertion in table().
Catalogue buildSystemCatalogue()
{
    Catalogue c;
    declareStoreTables(c);
    declareAppTables(c);
    declareSalesTables(c);
    declareStockTables(c);
    declarePurchasingTables(c);
    declareCustomerTables(c);
    declareHistoryTables(c);
    declareReportTables(c);
    return c;
}
} // namespace

const Catalogue &Catalogue::system()
{
    // Constant data built once; not program state.
    static const Catalogue catalogue = buildSystemCatalogue();
    return catalogue;
}

TableBuilder Catalogue::table(const QString &name)
{
    // The lower-cased name is both the duplicate check and the lookup key, so "Stock" and "stock"
    // cannot both be declared.
    Q_ASSERT_X(!m_byLowerName.contains(name.toLower()), "Catalogue", qPrintable(name));
    m_tables.append(TableDef{name, {}, {}, {}, false, false});
    m_byLowerName.insert(name.toLower(), int(m_tables.size()) - 1);
    // The builder keeps a reference to the TableDef just appended, so its calls change the
    // catalogue's copy directly.
    return TableBuilder(m_tables.last());
}

TableBuilder Catalogue::temporaryTable(const QString &name)
{
    // table() has just appended the new table, so last() is that table.
    TableBuilder b = table(name);
    m_tables.last().temporary = true;
    return b;
}

TableBuilder Catalogue::internalTable(const QString &name)
{
    TableBuilder b = table(name);
    m_tables.last().internal = true;
    return b;
}

const TableDef *Catalogue::find(const QString &tableName) const
{
    // Lookup is by the lower-cased name; an unknown name gives nullptr.
    const auto it = m_byLowerName.constFind(tableName.toLower());
    return it == m_byLowerName.constEnd() ? nullptr : &m_tables.at(*it);
}

QString Catalogue::canonicalTable(const QString &name) const
{
    const TableDef *t = find(name);
    // Returns the declared spelling: a lookup of "system" gives "System" when that is how the
    // table was declared.
    return t ? t->name : QString();
}

QString Catalogue::canonicalField(const QString &table, const QString &field) const
{
    // An unknown table and a known table with an unknown field both give an empty string.
    const TableDef *t = find(table);
    if (!t)
        return {};
    const FieldDef *f = t->field(field);
    return f ? f->name : QString();
}

int Catalogue::version() const
{
    // Starts at 1, so an empty catalogue is version 1, and takes the highest of every field's
    // sinceVersion and widenedVersion and every index's sinceVersion. A field since 3 and widened
    // in 4, next to an index since 5, gives 5.
    int v = 1;
    for (const TableDef &t : m_tables) {
        for (const FieldDef &f : t.fields)
            v = std::max({v, f.sinceVersion, f.widenedVersion});
        for (const IndexDef &ix : t.indexes)
            v = std::max(v, ix.sinceVersion);
    }
    return v;
}

} // namespace lumora::store
