// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Schema.h"

namespace lumora::store {

// Company-wide settings, document counters, workstation locations, logos and branches.
void declareAppTables(Catalogue &c)
{
    // One record: the company's details and the program options shared by every workstation.
    // WebDefRetail, OneOff and PrevRef came later; older stores get them added at the end.
    c.table("System")
        .alpha("Company", 50)
        .alpha("VAT Reg No", 24)
        .memo("Address")
        .alpha("Phone", 20)
        .alpha("Fax", 20)
        .alpha("Mobile", 20)
        .alpha("E-Mail", 40)
        .alpha("URL", 40)
        .alpha("Part Prefix", 3)
        .memo("Print Ini")
        .memo("Invoice Terms")
        .memo("Quote Terms")
        .memo("MOT Letter")
        .memo("Service Letter")
        .memo("Warranty Letter")
        .logical("Group Labour")
        .alpha("Tax String", 20)     // accounts program, as in Accounts.Program
        .logical("Labour")
        .logical("Reminder")
        .logical("Customer Notes")
        .logical("Log File")
        .alpha("ListColumn", 10)     // "List" or "Retail"
        .number("Minimum Profit")
        .longInt("RetainHist")
        .alpha("DefPayment", 12)     // a payment method's name, as in Payment.Pay Method
        .logical("PrintList")
        .logical("TuneVat")
        .logical("UpTrades")
        // Holds the password's Argon2id hash string, never the password itself; the entry
        // window still limits the password to 12 characters.
        .alpha("Password", 128)
        .date("ReIndex")
        .number("Currency factor")
        .alpha("Comms", 64)          // host name of the communications computer
        .shortInt("In Use")
        .since(2)
        .logical("WebDefRetail")
        .logical("OneOff")
        .logical("PrevRef")
        // How amounts and dates are shown and printed, first filled from the user's locale.
        .since(3)
        .alpha("Currency Symbol", 3)
        .alpha("Date Format", 20)
        .index("Company", {"Company"});

    // One record: the next number of each counter. Drawn by an atomic update-and-return.
    c.table("Sequence")
        .longInt("Invoice #")
        .longInt("InvoiceNo")
        .longInt("Customer #")
        .shortInt("Supplier #")
        .shortInt("Job #")
        .longInt("Part ID")
        .shortInt("Staff #")
        .longInt("Order Number");

    // Workstation locations; the code is the first letter of the name. "A" main, "E" estimates,
    // "Z" deleted invoices.
    c.table("Location")
        .alpha("Code", 1)
        .alpha("Location", 30)
        .key({"Code"});

    // One record: which picture files the invoices and the main window show.
    c.table("Graphics")
        .alpha("LetterHeadLogo", 80)
        .alpha("OpenInvLogo", 80)
        .alpha("MiniLogo", 80)
        .alpha("Position", 10)       // "Left", "Right" or "Both"
        .alpha("Active", 10);        // "None", "Full" or "Mini"

    // The branches a multi-company viewing station can load, listed by name.
    c.table("Branch")
        .alpha("Code", 3)
        .alpha("Branch", 40)
        .key({"Code"})
        .index("Branch", {"Branch"});
}

} // namespace lumora::store
