// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/Row.h"

#include <QStringList>

namespace lumora::store {
class Store;
}

namespace lumora {

/// The settings behind the "User settings" window: copies of the System, Graphics and Varnwell
/// records that the window edits. Nothing is locked while the window is open; saving writes only
/// the fields that changed, so other workstations are never kept out of System and a change made
/// elsewhere to another field is kept.
class CompanyDetails {
public:
    explicit CompanyDetails(store::Store &store);

    /// Reads the three records afresh.
    void load();

    store::Row &system() { return m_system; }
    store::Row &graphics() { return m_graphics; }
    store::Row &varnwell() { return m_varnwell; }
    const store::Row &system() const { return m_system; }
    const store::Row &graphics() const { return m_graphics; }
    const store::Row &varnwell() const { return m_varnwell; }

    /// "Table.Field" of every field changed since load().
    QStringList changedFields() const;
    /// Writes the changed fields in one transaction; returns how many were written.
    int save();

    /// The accounts programs offered in "Account settings".
    static QStringList accountsPrograms();
    /// Title of the accounts grid's second column for a program.
    static QString accountColumnTitle(const QString &program);
    /// The warning shown when the months of history kept are changed.
    static QString retainHistWarning();
    /// Months of history that may be kept.
    static QList<int> retainHistChoices();
    /// The picture files ("*.bmp") offered for the logos, from the shared stock directory.
    static QStringList logoFiles(const QString &sharedStockDirectory);

private:
    int saveRecord(const QString &table, const store::Row &original, const store::Row &edited);

    store::Store &m_store;
    store::Row m_system, m_graphics, m_varnwell;
    store::Row m_systemOriginal, m_graphicsOriginal, m_varnwellOriginal;
};

} // namespace lumora
