// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Schema.h"

namespace lumora::store {

// Order lines and suppliers.
void declarePurchasingTables(Catalogue &c)
{
    // One row per order line. A line is placed once "Date Ordered" is set; a one-off line
    // carries the invoice it belongs to and the quantity reserved for it.
    c.table("Orders")
        .autoInc("Order #")
        .alpha("Supplier #", 6)
        .alpha("Part #", 16)
        .shortInt("Qty to Order")
        .date("Date Ordered")
        .shortInt("OneOff")
        .longInt("Invoice #")
        .alpha("Part ID", 10)
        .date("Due")
        .since(2)
        .longInt("OrderNum")
        .key({"Order #"})
        .index("Supplier#DatePart#", {"Supplier #", "Date Ordered", "Part #"})
        .caseInsensitiveIndex("OneOffs", {"Invoice #", "Part ID", "OneOff"})
        .caseInsensitiveIndex("Supplier#Part#Date", {"Supplier #", "Part #", "Date Ordered"})
        .caseInsensitiveIndex("Supplier#Part#", {"Supplier #", "Part #"})
        .index("Part ID", {"Part ID"})
        .index("Invoice #", {"Invoice #"})
        .index("Part #", {"Part #"})
        .index("Supplier #", {"Supplier #"});

    // One row per supplier. SupplierID below 100 marks the system's own records.
    c.table("Supplier")
        .alpha("Supplier #", 6)
        .alpha("Name", 30)
        .memo("Address")
        .alpha("Phone1", 14)
        .alpha("Phone2", 14)
        .alpha("Fax", 14)
        .alpha("EMail", 30)
        .alpha("URL", 30)
        .alpha("Top Contact", 20)
        .alpha("Sales Manager", 20)
        .alpha("Sales Contacts", 20)
        .memo("Notes")
        .shortInt("SupplierID")
        .alpha("DialupNumber", 20)
        .alpha("MinVal", 12)
        .alpha("LogInPass", 128).sealed() // sealed (encrypted) electronic-ordering password
        .alpha("UserID", 20)
        .date("Update")
        .shortInt("Lead")
        .key({"Supplier #"})
        .index("Name", {"Name"})
        .index("SupplierID", {"SupplierID"});
}

} // namespace lumora::store
