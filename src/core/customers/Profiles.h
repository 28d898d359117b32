// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "customers/CustomerContext.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace lumora::store {
class Store;
}

namespace lumora::customers {

/// The categories the program relies upon; they cannot be deleted.
const QStringList &ProtectedCategories();
bool IsProtectedCategory(const QString &category);

/// One item of the profile catalogue.
struct ProfileItem {
    int profileNo = 0;
    QString item;
    QString category;
    bool operator==(const ProfileItem &) const = default;
};

/// The distinct categories, sorted.
QStringList Categories(store::Store &store);
/// The items of a category, sorted (the empty row of a new category is left out).
std::vector<ProfileItem> ItemsOf(store::Store &store, const QString &category);
/// The item with this number, if it exists.
std::optional<ProfileItem> FindItem(store::Store &store, int profileNo);
/// The items a customer's profile holds, by category and item.
std::vector<ProfileItem> ProfileOf(store::Store &store, int customerId);

/// "New" category: refused when it exists; otherwise the category is created with an empty
/// item row, ready for its first item. The name is upper-cased and cut to 16 characters.
Outcome NewCategory(CustomerContext &ctx, const QString &category);
/// "Delete" category: refused for a protected category; asked; then every item of the category
/// (each deletion asked as an item deletion is) and every customer's link to it are removed.
Outcome DeleteCategory(CustomerContext &ctx, const QString &category);
/// "Add" item: an empty item does nothing; an item that exists in any category is refused.
/// `profileNo` receives the item's number.
Outcome AddItem(CustomerContext &ctx, const QString &category, const QString &item, int *profileNo = nullptr);
/// "Delete" item: asked; then the item and every customer's link to it are removed.
Outcome DeleteItem(CustomerContext &ctx, int profileNo);

/// "Add to profile" for a customer; a duplicate is refused with "Item already exists in this profile".
Outcome AddToProfile(CustomerContext &ctx, int customerId, int profileNo);
void RemoveFromProfile(store::Store &store, int customerId, int profileNo);
void ClearProfile(store::Store &store, int customerId);

/// The criteria of the profile window in search mode. They belong to this session alone, so
/// two workstations searching at once never mix their criteria.
class SearchProfile {
public:
    /// Adds a criterion; a duplicate is refused with the system's message.
    Outcome add(CustomerContext &ctx, int profileNo);
    void remove(int profileNo) { m_items.removeAll(profileNo); }
    void clear() { m_items.clear(); }
    const QList<int> &criteria() const { return m_items; }
    /// The criteria as catalogue items, in the order they were added.
    std::vector<ProfileItem> items(store::Store &store) const;

private:
    QList<int> m_items;
};

/// Profile scoring: the customers (from 1) whose profile holds every criterion; none without criteria.
QList<int> ProfiledCustomers(store::Store &store, const QList<int> &criteria);

} // namespace lumora::customers
