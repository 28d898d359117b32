// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "print/Report.h"
#include "purchasing/OrderManager.h"
#include "purchasing/PurchasingContext.h"

#include <optional>

namespace lumora::purchasing {

/// Report names, as the menus and the activity log name them.
namespace reportname {
inline const QString LastOrder = QStringLiteral("Last Order sent to VARNWELL");
inline const QString TodaysOrders = QStringLiteral("Today's orders sent to VARNWELL");
inline const QString PreviousOrders = QStringLiteral("Previous day's orders sent to VARNWELL");
inline const QString PartsOnOrder = QStringLiteral("Parts ON ORDER (this supplier)");
inline const QString PartsBought = QStringLiteral("Parts BOUGHT from highlighted supplier");
inline const QString NextSupplier = QStringLiteral("Parts where this supplier is NEXT supplier");
} // namespace reportname

/// The rows of an order file of the main agent (PartNo, Order, Price, LineTotal), read by its
/// .sch description, which is created first when it is missing. nullopt when the data file is
/// missing or cannot be read (`error` tells why).
std::optional<std::vector<store::Row>> ReadOrderFile(const QString &directory, OrderFileKind kind,
                                                     QString *error = nullptr);

/// The report of an order file sent to the main agent; "Sorry no order file recorded" (shown)
/// and nullopt when there is none.
std::optional<print::Report> OrderFileReport(PurchasingContext &ctx, OrderFileKind kind);

/// "Parts ON ORDER": the placed lines of the supplier.
print::Report PartsOnOrderReport(PurchasingContext &ctx, const QString &supplier);

/// "Parts BOUGHT from highlighted supplier": goods-in quantities and values of the parts whose
/// next supplier it is.
print::Report PartsBoughtReport(PurchasingContext &ctx, const QString &supplier);

/// "Parts where this supplier is NEXT supplier": the stocked parts whose next supplier it is.
print::Report NextSupplierReport(PurchasingContext &ctx, const QString &supplier);

} // namespace lumora::purchasing
