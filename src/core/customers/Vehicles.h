// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "customers/CustomerContext.h"
#include "store/Row.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace lumora::store {
class Store;
}

namespace lumora::customers {

/// A vehicle attribute that is also a profile item: the vehicle field and the category its
/// values are filed under when a vehicle is saved.
struct VehicleAttribute {
    QString field;
    QString category;
};
/// Fuel, Transmission, Body, Engine, Make, Model, in the order a save files them.
const QList<VehicleAttribute> &VehicleAttributes();

/// The choices of the vehicle window's drop-down lists.
struct VehicleChoices {
    QStringList make, model, fuel, transmission, body, engine;
    QStringList years;  ///< this year and the 40 before it, newest first
    QStringList months; ///< "--", "01" … "12", "--"
};
VehicleChoices LoadVehicleChoices(store::Store &store, QDate today);
/// Moves fuel and body items an earlier version filed under "FUEL"/"BODY" to the "FUEL TYPE"/
/// "BODY TYPE" lists, with the profiles that point at them. Does nothing when there are none.
void CarryOverVehicleCategories(store::Store &store);

/// The customer's vehicles in key order.
std::vector<store::Row> VehiclesOf(store::Store &store, int customerId);

/// One vehicle of the customer; an empty row when there is none.
store::Row FindVehicle(store::Store &store, int customerId, const QString &regNo);

/// Where the vehicle window was opened from: the customer record, or the invoice editor (whose
/// document takes the registration as its reference).
enum class VehicleMode { Customer, Invoice };

/// The vehicle window's OK for one vehicle. `originalRegNo` is the registration the vehicle is
/// stored under (empty for a vehicle not yet saved). Without a registration the user is asked:
/// Yes refuses (focus to the registration), No removes the vehicle and cancels. Otherwise the
/// attribute values become profile items of the customer and the vehicle is posted, in one
/// transaction.
Outcome SaveVehicle(CustomerContext &ctx, int customerId, const QString &originalRegNo, const store::Row &vehicle,
                    VehicleMode mode = VehicleMode::Customer, int invoiceNo = 0);

/// "DELETE this vehicle": asked; removes the vehicle, and a profile item of the customer only
/// when no other vehicle of that customer still carries the value.
Outcome DeleteVehicle(CustomerContext &ctx, int customerId, const QString &regNo);

} // namespace lumora::customers
