// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "customers/CustomerContext.h"
#include "customers/Vehicles.h"

#include <QDialog>
#include <QHash>

class QComboBox;
class QLineEdit;
class QListWidget;

namespace lumora::desktop {

/// The vehicle window: the customer's registrations on the left, the current vehicle's details
/// on the right; "ADD new vehicle", "DELETE this vehicle" and OK.
class VehicleDialog : public QDialog {
    Q_OBJECT
public:
    VehicleDialog(customers::CustomerContext &ctx, int customerId, const QString &customerName,
                  customers::VehicleMode mode, const QString &presetRegNo = {}, int invoiceNo = 0,
                  QWidget *parent = nullptr);

    /// The registration of the vehicle saved with OK (mode "I" hands it to the invoice).
    QString chosenRegNo() const { return m_chosen; }

    void addVehicle();
    void deleteVehicle();
    /// OK: saves the current vehicle; closes unless the user goes back to enter a registration.
    void saveAndClose();

private:
    void reload(const QString &select);
    void showVehicle(int row);
    store::Row current() const;
    /// Posts the current vehicle when it has a registration; false when the store refused it.
    bool postCurrent();

    customers::CustomerContext &m_ctx;
    int m_customerId;
    customers::VehicleMode m_mode;
    int m_invoiceNo;
    QString m_chosen;
    QListWidget *m_regs = nullptr;
    QHash<QString, QWidget *> m_fields;
    QList<QString> m_stored; // the registration each list row is stored under ("" = not yet)
    int m_row = -1;
};

} // namespace lumora::desktop
