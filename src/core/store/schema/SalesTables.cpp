// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Schema.h"

namespace lumora::store {

namespace {

// Issued invoice headers; the live history and the archive share this layout field for field,
// so that archiving copies a record by position.
TableBuilder historyHeader(TableBuilder t)
{
    t.longInt("Invoice #")           // the number the document had while open
        .date("Invoice Date")
        .longInt("Invoice No")       // drawn at issue
        .money("Invoice Goods Total")
        .money("Invoice Vat Total")
        .longInt("Customer ID")
        .alpha("CustomerName", 40)
        .longInt("Mileage")
        .memo("Shipping Address")
        .memo("Invoice Address")
        .alpha("Order Ref", 15)
        .alpha("Reference", 10)
        .alpha("Payment Code", 2)
        .longInt("Account Batch")    // empty or below 1 until batched; numbers keep growing past 32767
        .widenedIn(4)                // a short integer before
        .number("Currency Factor")
        .logical("Transfered")
        .money("InvCost")
        .alpha("SaleType", 2)
        .alpha("Location", 1)
        .key({"Invoice #"})
        .caseInsensitiveIndex("Payment", {"Payment Code"})
        .caseInsensitiveIndex("Name", {"CustomerName"})
        .descendingIndex("Batch", {"Account Batch"})
        .caseInsensitiveIndex("Ref", {"Reference"})
        .descendingIndex("Number", {"Invoice No"})   // newest invoice first
        .index("Customer", {"Customer ID"})
        .descendingIndex("Date", {"Invoice Date"}); // most recently issued first
    return t;
}

// Lines of issued invoices, under the header's Invoice # (not its Invoice No).
TableBuilder historyLines(TableBuilder t)
{
    t.longInt("Invoice #")
        .number("Line #")
        .number("Quantity")
        .alpha("Stock #", 16)
        .money("Unit Price")         // the price actually charged
        .number("Vat Rate Applied")
        .alpha("Part ID", 10)
        .alpha("Description", 40)
        .shortInt("Staff #")
        .alpha("Vat Code", 2)
        .alpha("Type #", 2)
        .key({"Invoice #", "Line #"})
        .index("Part ID", {"Part ID"})
        .index("Stock #", {"Stock #"})
        // A part number's lines after a given invoice (has it sold since?) in one probe.
        .since(5)
        .index("Stock#Invoice#", {"Stock #", "Invoice #"});
    return t;
}

} // namespace

// Open documents, issued and archived invoices, and the invoicing reference codes.
void declareSalesTables(Catalogue &c)
{
    // Open invoices and estimates. Prices on them are derived, not stored.
    c.table("Invhead")
        .longInt("Invoice #")
        .longInt("Customer ID")
        .longInt("Mileage")
        .memo("Shipping Address")
        .alpha("Order Ref", 15)
        .alpha("Reference", 10)
        .alpha("Location", 1)
        .memo("Invoice Address")
        .alpha("SaleType", 2)
        .date("Date")
        .key({"Invoice #"})
        .index("Customer", {"Customer ID"})
        .index("Reference", {"Reference"});

    // Lines of open documents. Unit Price is set only when a price was typed; text items number
    // their lines in steps of 0.01.
    c.table("InvLine")
        .longInt("Invoice #")
        .number("Line #")
        .number("Quantity")
        .money("Unit Price")
        .alpha("Part ID", 10)
        .alpha("Stock #", 16)
        .alpha("Vat Code", 2)
        .alpha("Description", 40)
        .alpha("Type #", 2)
        .shortInt("Staff #")
        .money("Cost Price")
        .key({"Invoice #", "Line #"});

    historyHeader(c.table("Histhead"));
    historyLines(c.table("HistLine"));

    // Invoices moved out of the live history after the retention period.
    historyHeader(c.table("ArchHead"));
    historyLines(c.table("ArchLine"));

    // Payment methods: "p0" ACCOUNT, "p1" to "p6" paid, "p9" INTERNAL.
    c.table("Payment")
        .alpha("Payment #", 2)
        .alpha("Pay Method", 12)
        .key({"Payment #"});

    c.table("VAT")
        .alpha("Vat Code", 2)
        .number("Vat Rate")          // percent
        .alpha("Vat Description", 12)
        .key({"Vat Code"});

    // Customer terms: the second character of the code chooses the price tier.
    c.table("TERMS")
        .alpha("Terms #", 2)
        .alpha("Terms Description", 12)
        .key({"Terms #"});

    c.table("SaleType")
        .alpha("Sale #", 2)
        .alpha("Sale Type", 18)
        .key({"Sale #"});

    // Manufacturers' discount codes named by supplier price-file entries.
    c.table("Discount")
        .alpha("Discount #", 3)
        .number("Discount %")
        .key({"Discount #"});

    // Commodity codes printed on export sales, by part number.
    c.table("Export")
        .alpha("PartNo", 16)
        .alpha("CC", 10)
        .key({"PartNo"});

    // Part notes. Purchase came later; older stores get it added.
    c.table("Notes")
        .alpha("Part ID", 10)
        .memo("Notes")
        .logical("Important")        // show when the part is sold
        .since(2)
        .logical("Purchase")         // show when the part is bought
        .key({"Part ID"});
}

} // namespace lumora::store
