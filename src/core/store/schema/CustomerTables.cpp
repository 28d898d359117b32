// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Schema.h"

namespace lumora::store {

// Customers and their vehicles and profiles, reminders, the quotes diary, job templates and staff.
void declareCustomerTables(Catalogue &c)
{
    // Everyone the business sells to. IDs below 100 are the system's own customers.
    c.table("Customer")
        .longInt("Customer ID")
        .alpha("Name", 40)
        .alpha("Terms #", 2)
        .alpha("+/-", 1)
        .shortInt("Adjustment %")
        .logical("Charge Vat")
        .alpha("Contact 1", 30)
        .alpha("Contact 2", 30)
        .alpha("Telephone 1", 20)
        .alpha("Telephone 2", 20)
        .alpha("Fax", 20)
        .alpha("Mobile", 20)
        .alpha("E-Mail", 50)
        .memo("Notes")
        .memo("Invoice Address")
        .memo("Shipping Address")
        .alpha("Shipping Telephone", 20)
        .alpha("Credit Card", 128).sealed() // sealed (encrypted) card number
        .alpha("Credit Card From", 7)
        .alpha("Credit Card Expiry", 7)
        .alpha("Card Issue No", 2)
        .alpha("SecurityCode", 3).neverStored()
        .alpha("Ref", 10)
        .alpha("AccountRef", 8)
        .logical("Account?")
        .logical("Stop")
        .since(2)
        .alpha("Country", 40)
        .key({"Customer ID"})
        .index("Name", {"Name"})
        .index("AccountRef", {"AccountRef"})
        // The customer wild search looks for text anywhere in a name.
        .textSearchIndex("NameText", "Name");

    // A customer's vehicles, one per registration.
    c.table("Vehicles")
        .longInt("CustID")
        .alpha("RegNo", 10)
        .alpha("VinNo", 20)
        .alpha("Make", 12)
        .alpha("Model", 12)
        .alpha("Year", 6)
        .alpha("Month", 2)
        .alpha("Colour", 20)
        .alpha("RadioCode", 6)
        .alpha("EKA", 8)
        .alpha("Key", 6)
        .alpha("Fuel", 16)
        .alpha("Transmission", 6)
        .alpha("Body", 10)
        .alpha("Engine", 10)
        .alpha("EngNo", 16)
        .key({"CustID", "RegNo"})
        // Printed documents find the vehicle by its registration.
        .index("RegNo", {"RegNo"});

    // Which customer has which profile item; customer 0 holds the search criteria.
    c.table("Profile")
        .longInt("Customer #")
        .longInt("Profile #")
        .key({"Customer #", "Profile #"})
        .index("Profile #", {"Profile #"});

    // The catalogue of profile items, grouped by category.
    c.table("Category")
        .autoInc("Profile #")
        .alpha("Profile Item", 24)
        .alpha("Category", 16)
        .key({"Profile #"})
        .index("Category", {"Category"})
        .index("CategoryProfileItem", {"Category", "Profile Item"})
        .index("Profile Item", {"Profile Item"});

    // MOT, service and warranty reminders, at most one of each type per invoice.
    c.table("Reminder")
        .alpha("Reminder", 12)
        .date("Date")
        .longInt("Invoice #")
        .since(3)
        .date("Sent") // the day the letter went by e-mail, so a repeated mailing run skips it
        .key({"Invoice #", "Reminder"})
        .index("RemindDate", {"Date"});

    // Recent diary entries (quotes given). Entries may share a date and time, so no key.
    c.table("Appointment")
        .date("Date")
        .time("Time")
        .alpha("Appointment", 60)
        .memo("Notes")
        .logical("Annual")
        .index("DateTime", {"Date", "Time"});

    // Diary entries that have left the recent list.
    c.table("OldAppointment")
        .autoInc("Appointment #")
        .date("Date")
        .time("Time")
        .alpha("Appointment", 60)
        .memo("Notes")
        .logical("Annual")
        .key({"Appointment #"})
        .index("DateTime", {"Date", "Time"});

    // Job templates: named lists of parts, text and labour.
    c.table("Jobhead")
        .shortInt("Job #")
        .alpha("Job Description", 60)
        .memo("Notes")
        .logical("Menu Item")
        .key({"Job #"})
        .index("Job Description", {"Job Description"});

    // Lines of a job template, in line order within the job.
    c.table("Jobline")
        .shortInt("Job #")
        .number("Line #")
        .number("Quantity")
        .alpha("Part Id", 10)
        .alpha("Stock #", 16)
        .alpha("Description", 40)
        .money("Unit Price")
        .money("Cost Price")
        .alpha("Vat Code", 2)
        .alpha("Type #", 2)
        .index("Job", {"Job #", "Line #"});

    // Employees, for labour lines and the labour analysis.
    c.table("Staff")
        .shortInt("Staff #")
        .alpha("Name", 20)
        .memo("Notes")
        .money("Hourly Cost")
        .logical("Left")
        .key({"Staff #"});
}

} // namespace lumora::store
