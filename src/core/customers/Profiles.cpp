// SPDX-License-Identifier: GPL-3.0-or-later
#include "customers/Profiles.h"

#include "platform/Prompter.h"
#include "store/Store.h"

#include <QSet>
#include <QSqlQuery>

namespace lumora::customers {

using store::Row;
using store::Store;

namespace {
// kCategory is both the catalogue table and its category field. kProfile is the table that links
// customers ("Customer #") to catalogue items ("Profile #").
const QString kCategory = QStringLiteral("Category");
const QString kProfile = QStringLiteral("Profile");
const QString kItem = QStringLiteral("Profile Item");
const QString kNo = QStringLiteral("Profile #");
const QString kCust = QStringLiteral("Customer #");

ProfileItem itemOf(const Row &r)
{
    return {r.integer(kNo), r.text(kItem), r.text(kCategory)};
}

/// Asks the two questions every deletion of an item row asks; false when the deletion is cancelled.
bool confirmItemRemoval(CustomerContext &ctx, const QString &category)
{
    if (!ctx.prompter.confirm(QStringLiteral("Removing this item from the ") + category
                              + QStringLiteral(" category !\r\n") + QStringLiteral("Are you sure ?")))
        return false;
    // Either answer removes the customers' links: the item's number does not survive the move.
    ctx.prompter.confirm(QStringLiteral("Do you intend to ADD it to another category ?"));
    return true;
}

// The customers' links are removed first, then the catalogue row. Every caller wraps this in a
// transaction, so both removals are committed together.
void removeItemRow(Store &store, int profileNo)
{
    store.remove(kProfile, {{kNo, QStringLiteral("="), profileNo}});
    store.remove(kCategory, {{kNo, QStringLiteral("="), profileNo}});
}
} // namespace

const QStringList &ProtectedCategories()
{
    // The list is built once. Comparison is made against the trimmed, upper-cased name, so " make"
    // counts as protected.
    static const QStringList list{QStringLiteral("MAKE"),         QStringLiteral("MODEL"),
                                  QStringLiteral("FUEL TYPE"),    QStringLiteral("TRANSMISSION"),
                                  QStringLiteral("BODY TYPE"),    QStringLiteral("ENGINE")};
    return list;
}

bool IsProtectedCategory(const QString &category)
{
    return ProtectedCategories().contains(category.trimmed().toUpper());
}

QStringList Categories(Store &store)
{
    // Null categories are excluded in SQL, and empty strings are dropped in the loop, so neither
    // appears in the list.
    QSqlQuery q = store.exec(QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1 IS NOT NULL ORDER BY %1")
                                 .arg(store.f(kCategory, kCategory), store.t(kCategory)));
    QStringList out;
    while (q.next())
        if (!q.value(0).toString().isEmpty())
            out << q.value(0).toString();
    store.finishRead(q);
    return out;
}

std::vector<ProfileItem> ItemsOf(Store &store, const QString &category)
{
    std::vector<ProfileItem> out;
    // The category is upper-cased to match the stored names. Rows come sorted by item, then by
    // number. The item-less placeholder row of a new category is skipped.
    for (const Row &r : store.select(kCategory, {{kCategory, QStringLiteral("="), category.toUpper()}},
                                     {{kItem}, {kNo}}))
        if (!r.text(kItem).isEmpty())
            out.push_back(itemOf(r));
    return out;
}

std::optional<ProfileItem> FindItem(Store &store, int profileNo)
{
    const auto r = store.findKey(kCategory, {profileNo});
    if (!r)
        return std::nullopt;
    return itemOf(*r);
}

// Links to items that no longer exist in the catalogue are skipped. The result is sorted by
// category, then item, e.g. ("FUEL TYPE", "DIESEL") comes before ("MAKE", "AUDI").
std::vector<ProfileItem> ProfileOf(Store &store, int customerId)
{
    std::vector<ProfileItem> out;
    for (const Row &p : store.select(kProfile, {{kCust, QStringLiteral("="), customerId}}, {{kNo}})) {
        if (const auto item = FindItem(store, p.integer(kNo)))
            out.push_back(*item);
    }
    std::sort(out.begin(), out.end(), [](const ProfileItem &a, const ProfileItem &b) {
        return a.category != b.category ? a.category < b.category : a.item < b.item;
    });
    return out;
}

Outcome NewCategory(CustomerContext &ctx, const QString &category)
{
    // Example: " body colour " becomes "BODY COLOUR". A name made only of spaces becomes empty and
    // cancels without any message.
    const QString name = category.trimmed().toUpper().left(16);
    if (name.isEmpty())
        return Outcome::cancelled();
    if (ctx.store.count(kCategory, {{kCategory, QStringLiteral("="), name}}) > 0) {
        const QString why = QStringLiteral("This category already exists !");
        ctx.prompter.inform(why);
        return Outcome::refused(why);
    }
    // The row holds a category but no item. AddItem later fills this placeholder with the
    // category's first item.
    ctx.store.insert(kCategory, Row{{kCategory, name}});
    return Outcome::done();
}

Outcome DeleteCategory(CustomerContext &ctx, const QString &category)
{
    // The name here is upper-cased but not cut to 16 characters, unlike in NewCategory and
    // AddItem.
    const QString name = category.trimmed().toUpper();
    if (IsProtectedCategory(name)) {
        const QString why = QStringLiteral("Sorry you've selected a category which the program relies upon");
        ctx.prompter.inform(why);
        return Outcome::refused(why);
    }
    if (!ctx.prompter.confirm(QStringLiteral("Are you sure you wish to remove the ") + name + QStringLiteral(" category ?")))
        return Outcome::cancelled();
    // Every question is asked before anything is removed.
    QList<int> going;
    // Rows without an item go without a question. An item the user declines to remove stays, and
    // the category then survives through it.
    for (const Row &r : ctx.store.select(kCategory, {{kCategory, QStringLiteral("="), name}}, {{kItem}, {kNo}})) {
        if (r.text(kItem).isEmpty() || confirmItemRemoval(ctx, name))
            going << r.integer(kNo);
    }
    // The transaction opens only after the last question is answered, so no prompt waits while it
    // is open.
    store::Transaction tx(ctx.store);
    for (int no : std::as_const(going))
        removeItemRow(ctx.store, no);
    tx.commit();
    return Outcome::done();
}

Outcome AddItem(CustomerContext &ctx, const QString &category, const QString &item, int *profileNo)
{
    // The item is cut to 24 characters and the category to 16, both upper-cased. Example: "red"
    // becomes "RED".
    const QString cat = category.trimmed().toUpper().left(16);
    const QString text = item.trimmed().toUpper().left(24);
    if (text.isEmpty() || cat.isEmpty())
        return Outcome::cancelled();
    // The duplicate check matches the item text across every category, and the message names the
    // category that already holds it.
    if (const auto existing = ctx.store.first(kCategory, {{kItem, QStringLiteral("="), text}})) {
        const QString why = QStringLiteral("This item already exists !\r\nin the ") + existing->text(kCategory)
            + QStringLiteral(" category");
        ctx.prompter.inform(why);
        return Outcome::refused(why);
    }
    store::Transaction tx(ctx.store);
    const auto rows = ctx.store.select(kCategory, {{kCategory, QStringLiteral("="), cat}});
    int no = 0;
    // A category whose only row is the placeholder gets that row filled, and the item keeps the
    // placeholder's number. Otherwise a new row is inserted, and the number is the one the insert
    // returns. This also creates a category that did not exist before. Example: after
    // NewCategory("COLOUR"), AddItem("COLOUR", "red") fills the placeholder, and a later "blue"
    // inserts a new row.
    if (rows.size() == 1 && rows.front().text(kItem).isEmpty()) {
        no = rows.front().integer(kNo);
        ctx.store.update(kCategory, Row{{kItem, text}}, {{kNo, QStringLiteral("="), no}});
    } else {
        no = int(ctx.store.insert(kCategory, Row{{kCategory, cat}, {kItem, text}}));
    }
    tx.commit();
    if (profileNo)
        *profileNo = no;
    return Outcome::done();
}

Outcome DeleteItem(CustomerContext &ctx, int profileNo)
{
    // An unknown number cancels before any question. A known item then asks three questions: this
    // one, plus the two in confirmItemRemoval.
    const auto item = FindItem(ctx.store, profileNo);
    if (!item)
        return Outcome::cancelled();
    if (!ctx.prompter.confirm(QStringLiteral("Are you sure you wish to remove this item ?")))
        return Outcome::cancelled();
    if (!confirmItemRemoval(ctx, item->category))
        return Outcome::cancelled();
    store::Transaction tx(ctx.store);
    removeItemRow(ctx.store, profileNo);
    tx.commit();
    return Outcome::done();
}

Outcome AddToProfile(CustomerContext &ctx, int customerId, int profileNo)
{
    // The key is the pair (customer, item), so the same item can be linked to many customers but
    // only once to each.
    if (ctx.store.findKey(kProfile, {customerId, profileNo})) {
        const QString why = QStringLiteral("Item already exists in this profile");
        ctx.prompter.inform(why);
        return Outcome::refused(why);
    }
    ctx.store.insert(kProfile, Row{{kCust, customerId}, {kNo, profileNo}});
    return Outcome::done();
}

void RemoveFromProfile(Store &store, int customerId, int profileNo)
{
    store.remove(kProfile, {{kCust, QStringLiteral("="), customerId}, {kNo, QStringLiteral("="), profileNo}});
}

void ClearProfile(Store &store, int customerId)
{
    store.remove(kProfile, {{kCust, QStringLiteral("="), customerId}});
}

Outcome SearchProfile::add(CustomerContext &ctx, int profileNo)
{
    // The criteria live only in this object. Nothing is written to the store.
    if (m_items.contains(profileNo)) {
        const QString why = QStringLiteral("Item already exists in this profile");
        ctx.prompter.inform(why);
        return Outcome::refused(why);
    }
    m_items << profileNo;
    return Outcome::done();
}

std::vector<ProfileItem> SearchProfile::items(Store &store) const
{
    std::vector<ProfileItem> out;
    for (int no : m_items)
        if (const auto item = FindItem(store, no))
            out.push_back(*item);
    return out;
}

QList<int> ProfiledCustomers(Store &store, const QList<int> &criteria)
{
    // Duplicates are dropped first, so the HAVING count is compared with the number of distinct
    // criteria.
    QList<int> distinct;
    for (int c : criteria)
        if (!distinct.contains(c))
            distinct << c;
    if (distinct.isEmpty())
        return {};
    QStringList marks;
    QVariantList binds;
    for (int c : std::as_const(distinct)) {
        marks << QStringLiteral("?");
        binds << c;
    }
    // Each customer scores one per criterion held; those scoring every criterion are kept.
    QSqlQuery q = store.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %1 > 0 AND %3 IN (%4) GROUP BY %1 "
                                            "HAVING COUNT(*) >= ? ORDER BY %1")
                                 .arg(store.f(kProfile, kCust), store.t(kProfile), store.f(kProfile, kNo),
                                      marks.join(QLatin1String(", "))),
                             binds << int(distinct.size()));
    QList<int> out;
    while (q.next())
        out << q.value(0).toInt();
    store.finishRead(q);
    return out;
}

} // namespace lumora::customers
