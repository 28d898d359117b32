// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Schema.h"

namespace lumora::store {

// Parts, their numbers and supplier prices, the movement trail and the stock level management data.
void declareStockTables(Catalogue &c)
{
    // One record per part held or sold. Part ID is the prefix plus a six-digit counter.
    c.table("Stock")
        .alpha("Part ID", 10)
        .alpha("Supplier #", 6)
        .alpha("Stock #", 16)
        .alpha("Description", 40)
        .number("Weight")
        .alpha("Type #", 2)
        .number("Stock In Hand")
        .shortInt("Minimum Stock")
        .shortInt("Buy in lots of")
        .money("Retail Price")
        .money("Trade Price")
        .money("Cost Price")
        .alpha("Vat Code", 2)
        .alpha("Bin", 7)
        .money("BasePrice")
        .logical("Lock")
        .shortInt("SellQty")
        .number("Allocated") // fractional like the invoice quantities it collects
        .money("WebPrice")
        .money("ListPrice")
        .key({"Part ID"})
        .index("Stock #", {"Stock #"})
        .index("Bin", {"Bin"})
        .index("Supplier #", {"Supplier #"})
        .index("Supplier#Stock#", {"Supplier #", "Stock #"})
        // The part search moves incrementally through descriptions.
        .index("Description", {"Description"})
        // The wild and word searches look for text anywhere in a description.
        .textSearchIndex("DescriptionText", "Description");

    // Every number a part is known by: one per supplier, plus earlier and linked numbers
    // (stored with an empty supplier).
    c.table("Partnos")
        .alpha("Supplier #", 6)
        .alpha("Part #", 16)
        .alpha("Part ID", 10)
        .key({"Supplier #", "Part #"})
        .index("Part #", {"Part #"})
        .index("Part ID", {"Part ID"})
        .index("PartIDSupplier#", {"Part ID", "Supplier #"});

    // Supplier list prices; the rows of supplier "MAIN" are the main agent's list.
    c.table("Source")
        .alpha("Supplier #", 6)
        .alpha("Part #", 16)
        .shortInt("Re-order Quantity")
        .money("Price")
        .alpha("Discount #", 3)
        .date("Date")
        .alpha("Type", 1)
        .key({"Supplier #", "Part #"})
        .index("Part #", {"Part #"})
        .index("Supplier #", {"Supplier #"});

    // Movement trail: sales, receipts, adjustments and cost changes, newest first by "Dated".
    c.table("tracer")
        .autoInc("TracerNo")
        .timestamp("Date")
        .alpha("Name", 40)
        .alpha("DocNo", 12)
        .alpha("PartID", 16)
        .alpha("PartNo", 16)
        .number("Movement")
        .number("TtlStock")
        .alpha("Type", 1)
        .money("Transval")
        .key({"TracerNo"})
        .index("PartID", {"PartID"})
        .index("PartNo", {"PartNo"})
        .descendingIndex("Dated", {"Date"})
        // A part's movements of one type (its goods-in receipts, its sales) without reading the rest.
        .since(5)
        .index("PartIDType", {"PartID", "Type"});

    // Why a manual adjustment was made, against its movement number.
    c.table("Reason")
        .longInt("TracerNo")
        .alpha("Reason", 60)
        .key({"TracerNo"});

    // Stock types offered in the stock record ("s0", "s1", "s2").
    c.table("StockType")
        .alpha("StockType #", 3)
        .alpha("Type", 12)
        .key({"StockType #"});

    // Brand of a supplier's part.
    c.table("Brand")
        .alpha("Supplier#", 6)
        .alpha("Part#", 16)
        .alpha("Brand", 16)
        .key({"Supplier#", "Part#"});

    // Number and bin a part had before it was renumbered or merged.
    c.table("Previous")
        .alpha("Part ID", 10)
        .alpha("Last Stock No", 16)
        .alpha("Last Bin", 6)
        .key({"Part ID"});

    // Main agent list number used for a part's RRP when it differs from its own number.
    c.table("ListRef")
        .alpha("PartID", 10)
        .alpha("PartNo", 16)
        .key({"PartID"});

    // Prices a part had before it was switched to the main agent's list, so they can be put back.
    c.table("Restore")
        .alpha("PartID", 10)
        .date("Date")
        .alpha("Supplier", 6)
        .money("Retail")
        .money("Trade")
        .money("Cost")
        .money("Base")
        .key({"PartID"});

    // How often a part that is not stocked was received as a one-off order.
    c.table("Oneoffs")
        .alpha("PartID", 10)
        .shortInt("OneOff")
        .date("Date")
        .longInt("Vol")
        .key({"PartID"});

    // Invoice line prices changed by hand. No key: one row per change.
    c.table("Tuned")
        .alpha("Location", 64) // computer name
        .timestamp("Date")
        .alpha("Customer", 40)
        .alpha("PartNo", 16)
        .money("FromPrice")
        .money("ToPrice")
        .money("Value")
        .longInt("Invoice#");

    // Stock level recommendations awaiting review, one per part and category.
    c.table("ASLM")
        .alpha("PartNo", 16)
        .alpha("Type", 1)
        .alpha("Description", 40)
        .money("Cost")
        .shortInt("OldMin")
        .shortInt("NewMin")
        .shortInt("6month")
        .shortInt("12month")
        .timestamp("Date")
        .key({"PartNo", "Type"})
        .index("Costs", {"Cost"});

    // Single row: stock level management parameters and main agent settings.
    c.table("Varnwell")
        .shortInt("WarnLevel")
        .shortInt("MinWeeks")
        .shortInt("OrderWeeks")
        .shortInt("SlowSL")
        .money("HighValRL")
        .logical("SellIn")
        .logical("SentDeadStock")
        .logical("GotDeadStock")
        .logical("LowValUp")
        .shortInt("MinOrder")
        .date("Report")
        .logical("RT")
        .shortInt("HVSales")
        .shortInt("LVCost")
        .shortInt("LVMin")
        .logical("SwitchSupplier")
        .logical("UseDeadStock");

    // Other branches' dead stock, rebuilt from the databank file. No key.
    c.table("Deadstck")
        .alpha("Branch", 3)
        .alpha("PartNo", 16)
        .shortInt("Qty")
        .index("PartNo", {"PartNo"});

    // Branch contact details for the dead-stock list, rebuilt from the databank file.
    c.table("Locator")
        .alpha("Branch", 3)
        .alpha("Name", 40)
        .alpha("Phone", 20)
        .alpha("EMail", 40)
        .key({"Branch"});

    // Daily snapshots for inspection: stock in hand per part, and the quantity on open invoices
    // per part. Written each day, never read back.
    c.table("Stkchk1")
        .alpha("PartID", 10)
        .number("OpenStock");

    c.table("Stkchk2")
        .alpha("PartID", 10)
        .number("OpenStock");
}

} // namespace lumora::store
