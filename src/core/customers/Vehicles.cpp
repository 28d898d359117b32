// SPDX-License-Identifier: GPL-3.0-or-later
#include "customers/Vehicles.h"

#include "customers/Profiles.h"
#include "platform/Prompter.h"
#include "store/Store.h"

namespace lumora::customers {

using store::Row;
using store::Store;

namespace {
const QString kVehicles = QStringLiteral("Vehicles");
const QString kCustId = QStringLiteral("CustID");
const QString kRegNo = QStringLiteral("RegNo");
// Names both the table of profile items and its category column.
const QString kCategory = QStringLiteral("Category");
const QString kItem = QStringLiteral("Profile Item");
// The item number that links Category rows to Profile rows.
const QString kNo = QStringLiteral("Profile #");

// Collects just the item texts of one category and sorts them; QStringList::sort is
// case-sensitive.
QStringList itemsOf(Store &store, const QString &category)
{
    QStringList out;
    for (const ProfileItem &i : ItemsOf(store, category))
        out << i.item;
    out.sort();
    return out;
}

// Items are matched on the upper-cased value, because SaveVehicle stores new items in upper case.
// Returns the item's number, or nullopt when the category has no such item.
std::optional<int> categoryItem(Store &store, const QString &category, const QString &value)
{
    const auto r = store.first(kCategory, {{kCategory, QStringLiteral("="), category},
                                           {kItem, QStringLiteral("="), value.toUpper()}});
    if (!r)
        return std::nullopt;
    return r->integer(kNo);
}
} // namespace

// A function-local static built once. Its order is the order in which SaveVehicle and
// DeleteVehicle walk the attributes.
const QList<VehicleAttribute> &VehicleAttributes()
{
    static const QList<VehicleAttribute> list{
        {QStringLiteral("Fuel"), QStringLiteral("FUEL TYPE")},   {QStringLiteral("Transmission"), QStringLiteral("TRANSMISSION")},
        {QStringLiteral("Body"), QStringLiteral("BODY TYPE")},   {QStringLiteral("Engine"), QStringLiteral("ENGINE")},
        {QStringLiteral("Make"), QStringLiteral("MAKE")},   {QStringLiteral("Model"), QStringLiteral("MODEL")}};
    return list;
}

void CarryOverVehicleCategories(Store &store)
{
    // Vehicles saved by earlier versions filed fuel and body under "FUEL" and "BODY", where the
    // lists never looked: each such item joins its "... TYPE" namesake (or becomes it), and the
    // profiles pointing at it follow.
    const std::pair<QString, QString> moves[] = {{QStringLiteral("FUEL"), QStringLiteral("FUEL TYPE")},
                                                 {QStringLiteral("BODY"), QStringLiteral("BODY TYPE")}};
    const QString profile = QStringLiteral("Profile");
    const QString owner = QStringLiteral("Customer #");
    // When neither old category has any rows, the function returns before opening a transaction.
    if (store.count(kCategory, {{kCategory, QStringLiteral("="), moves[0].first}}) == 0
        && store.count(kCategory, {{kCategory, QStringLiteral("="), moves[1].first}}) == 0)
        return;
    store::Transaction tx(store);
    for (const auto &[from, to] : moves) {
        for (const Row &old : store.select(kCategory, {{kCategory, QStringLiteral("="), from}})) {
            const int oldNo = old.integer(kNo);
            // If the target category has no item with the same text, the old row is just
            // relabelled. It keeps its number, so profiles pointing at it need no change.
            const std::optional<int> same = categoryItem(store, to, old.text(kItem));
            if (!same) {
                store.update(kCategory, Row{{kCategory, to}}, {{kNo, QStringLiteral("="), oldNo}});
                continue;
            }
            // Otherwise each profile on the old number is repointed to the existing item: removed,
            // then re-added under the item's number unless the customer already has that item,
            // which would be a duplicate key. The old item row is removed afterwards.
            for (const Row &p : store.select(profile, {{kNo, QStringLiteral("="), oldNo}})) {
                const QVariant customer = p.value(owner);
                store.remove(profile, {{owner, QStringLiteral("="), customer}, {kNo, QStringLiteral("="), oldNo}});
                if (!store.findKey(profile, {customer, *same}))
                    store.insert(profile, Row{{owner, customer}, {kNo, *same}});
            }
            store.remove(kCategory, {{kNo, QStringLiteral("="), oldNo}});
        }
    }
    tx.commit();
}

VehicleChoices LoadVehicleChoices(Store &store, QDate today)
{
    VehicleChoices c;
    c.fuel = itemsOf(store, QStringLiteral("FUEL TYPE"));
    // The fixed entries come first, followed by the stored items in sorted order.
    c.transmission = QStringList{QStringLiteral("AUTO"), QStringLiteral("MANUAL")} + itemsOf(store, QStringLiteral("TRANSMISSION"));
    c.body = QStringList{QStringLiteral("3 DOOR"), QStringLiteral("5 DOOR"), QStringLiteral("CREW CAB"), QStringLiteral("PICK-UP")}
        + itemsOf(store, QStringLiteral("BODY TYPE"));
    c.engine = itemsOf(store, QStringLiteral("ENGINE"));
    c.make = itemsOf(store, QStringLiteral("MAKE"));
    c.model = itemsOf(store, QStringLiteral("MODEL"));
    // Runs from the current year down to 40 years before it, newest first: 41 entries.
    for (int y = today.year(); y >= today.year() - 40; --y)
        c.years << QString::number(y);
    c.months << QStringLiteral("--");
    for (int m = 1; m <= 12; ++m)
        c.months << QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    c.months << QStringLiteral("--");
    return c;
}

std::vector<Row> VehiclesOf(Store &store, int customerId)
{
    return store.select(kVehicles, {{kCustId, QStringLiteral("="), customerId}}, {{kRegNo}});
}

Row FindVehicle(Store &store, int customerId, const QString &regNo)
{
    // Looks the vehicle up by its key (customer, registration). When there is none, a
    // default-constructed, empty Row is returned.
    return store.findKey(kVehicles, {customerId, regNo}).value_or(Row{});
}

Outcome SaveVehicle(CustomerContext &ctx, int customerId, const QString &originalRegNo, const Row &vehicle,
                    VehicleMode mode, int invoiceNo)
{
    static const QStringList upper{QStringLiteral("RegNo"),     QStringLiteral("VinNo"), QStringLiteral("Colour"),
                                   QStringLiteral("RadioCode"), QStringLiteral("EKA"),   QStringLiteral("Key"),
                                   QStringLiteral("EngNo")};
    Row v;
    // Builds a clean row field by field: each value is trimmed, upper-cased if listed above, and
    // cut to its field width, and an empty value becomes null. Any CustID in the input is skipped
    // and set from customerId afterwards.
    for (int i = 0; i < vehicle.size(); ++i) {
        const store::FieldDef &fd = ctx.store.field(kVehicles, vehicle.nameAt(i));
        if (fd.name == kCustId)
            continue;
        QString text = vehicle.valueAt(i).toString().trimmed();
        if (upper.contains(fd.name))
            text = text.toUpper();
        v.set(fd.name, text.isEmpty() ? QVariant() : QVariant(text.left(fd.width)));
    }
    v.set(kCustId, customerId);
    const QString reg = v.text(kRegNo);

    // Nothing is written when the user answers Yes. On No, a vehicle already stored under
    // originalRegNo is deleted before cancelling.
    if (reg.isEmpty()) {
        if (ctx.prompter.confirm(QStringLiteral("Cannot save this record without a REGISTRATION No\r\n"
                                                "Do you want to enter a REGISTRATION No ?")))
            return Outcome::refused({}, kRegNo);
        if (!originalRegNo.isEmpty())
            ctx.store.remove(kVehicles, {{kCustId, QStringLiteral("="), customerId},
                                         {kRegNo, QStringLiteral("="), originalRegNo}});
        return Outcome::cancelled();
    }

    // The invoice reference, the new items, the profile links and the vehicle row are all written
    // inside this one transaction.
    store::Transaction tx(ctx.store);
    // Only in Invoice mode with a positive invoice number does that invoice header take the
    // registration as its Reference.
    if (mode == VehicleMode::Invoice && invoiceNo > 0)
        ctx.store.update(QStringLiteral("Invhead"), Row{{QStringLiteral("Reference"), reg}},
                         {{QStringLiteral("Invoice #"), QStringLiteral("="), invoiceNo}});
    for (const VehicleAttribute &a : VehicleAttributes()) {
        const QString value = v.text(a.field);
        if (value.isEmpty())
            continue;
        // A value with no item yet is added to its category, upper-cased and cut to 24 characters,
        // and the value returned by insert is used as its item number.
        std::optional<int> no = categoryItem(ctx.store, a.category, value);
        if (!no)
            no = int(ctx.store.insert(kCategory, Row{{kCategory, a.category}, {kItem, value.toUpper().left(24)}}));
        // The profile link is added only when the customer does not already have it.
        if (!ctx.store.findKey(QStringLiteral("Profile"), {customerId, *no}))
            ctx.store.insert(QStringLiteral("Profile"),
                             Row{{QStringLiteral("Customer #"), customerId}, {kNo, *no}});
    }
    // An empty originalRegNo means a new vehicle. Otherwise the stored row is matched on the old
    // registration, so editing the registration renames the vehicle in place.
    if (originalRegNo.isEmpty())
        ctx.store.insert(kVehicles, v);
    else
        ctx.store.update(kVehicles, v, {{kCustId, QStringLiteral("="), customerId},
                                        {kRegNo, QStringLiteral("="), originalRegNo}});
    tx.commit();
    return Outcome::done();
}

Outcome DeleteVehicle(CustomerContext &ctx, int customerId, const QString &regNo)
{
    // When no vehicle is stored under this key, it cancels without asking.
    const auto vehicle = ctx.store.findKey(kVehicles, {customerId, regNo});
    if (!vehicle)
        return Outcome::cancelled();
    if (!ctx.prompter.confirm(QStringLiteral("Are you sure you want to delete the detail of ") + regNo
                              + QStringLiteral(" ?")))
        return Outcome::cancelled();
    store::Transaction tx(ctx.store);
    // The cleanup uses the stored vehicle's values, not any edits on screen. Values whose item is
    // not found in its category are skipped.
    for (const VehicleAttribute &a : VehicleAttributes()) {
        const QString value = vehicle->text(a.field);
        if (value.isEmpty())
            continue;
        const auto no = categoryItem(ctx.store, a.category, value);
        if (!no)
            continue;
        // The item stays in the profile while another of the customer's vehicles carries it.
        bool carried = false;
        // The other vehicles are compared case-insensitively through toUpper, and the vehicle
        // being deleted is excluded by its registration.
        for (const Row &other : VehiclesOf(ctx.store, customerId))
            if (other.text(kRegNo) != regNo && other.text(a.field).toUpper() == value.toUpper())
                carried = true;
        if (!carried)
            ctx.store.remove(QStringLiteral("Profile"), {{QStringLiteral("Customer #"), QStringLiteral("="), customerId},
                                                         {kNo, QStringLiteral("="), *no}});
    }
    // The vehicle row is removed after the profile cleanup, inside the same transaction.
    ctx.store.remove(kVehicles, {{kCustId, QStringLiteral("="), customerId}, {kRegNo, QStringLiteral("="), regNo}});
    tx.commit();
    return Outcome::done();
}

} // namespace lumora::customers
