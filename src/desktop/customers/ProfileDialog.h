// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "customers/CustomerContext.h"
#include "customers/Profiles.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QListWidget;
class QPushButton;

namespace lumora::desktop {

/// The profile window: categories and their items, and the profile rows of a customer (customer
/// mode) or of this session's search (search mode, with "Report" to the customer lists).
class ProfileDialog : public QDialog {
    Q_OBJECT
public:
    /// Customer mode.
    ProfileDialog(customers::CustomerContext &ctx, int customerId, const QString &customerName,
                  QWidget *parent = nullptr);
    /// Search mode: the criteria live in this window only.
    explicit ProfileDialog(customers::CustomerContext &ctx, QWidget *parent = nullptr);

    const customers::SearchProfile &searchProfile() const { return m_search; }

private:
    void build();
    void reloadCategories(const QString &select = {});
    void reloadItems();
    void reloadProfile();
    int currentItem() const;
    void addToProfile();
    void removeFromProfile();
    void clearProfile();
    void report();

    customers::CustomerContext &m_ctx;
    bool m_searchMode;
    int m_customerId = 0;
    customers::SearchProfile m_search;
    QComboBox *m_categories = nullptr;
    QListWidget *m_items = nullptr;
    QListWidget *m_profile = nullptr;
    QGroupBox *m_profileBox = nullptr;
};

} // namespace lumora::desktop
