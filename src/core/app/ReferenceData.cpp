// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ReferenceData.h"

#include "app/AccountDefaults.h"
#include "store/Store.h"

namespace lumora {

using store::Row;
using store::Store;

namespace {

using S = QString;

/// Adds a row when no row has the given key values; records what was added.
void ensureRow(Store &s, InitializeResult &r, const QString &table, const QVariantList &key, const Row &row)
{
    // Rows are matched by key only. An existing row keeps its own field values even when they
    // differ from these defaults.
    if (s.findKey(table, key))
        return;
    s.insert(table, row);
    QStringList k;
    for (const QVariant &v : key)
        k << v.toString();
    // Recorded as the table name followed by the key values joined with "/", such as "Payment p0"
    // or "Accounts <program>/<type>".
    r.rowsAdded << table + QLatin1Char(' ') + k.join(QLatin1Char('/'));
}

/// Adds the one record of a single-record table when the table is empty.
void ensureSingle(Store &s, InitializeResult &r, const QString &table, const Row &row)
{
    // Any existing record, whatever it holds, leaves the table unchanged.
    if (s.count(table) > 0)
        return;
    s.insert(table, row);
    r.rowsAdded << table;
}

} // namespace

InitializeResult InitializeStore(Store &s)
{
    InitializeResult r;
    // The schema is created first, outside the transaction, and the number of tables created goes
    // into the result.
    r.tablesCreated = s.createSchema();

    // All reference rows below are added in this one transaction, which is committed only after
    // the last of them.
    store::Transaction tx(s);
    // The System record is added only to an empty table, so an existing company name and settings
    // stay as they are.
    ensureSingle(s, r, S("System"),
                 Row{{S("Company"), S("")},
                     {S("Tax String"), S("None")},
                     {S("ListColumn"), S("List")},
                     {S("DefPayment"), S("NONE")},
                     {S("WebDefRetail"), true},
                     {S("OneOff"), true},
                     {S("PrevRef"), true},
                     {S("RetainHist"), 36},
                     {S("Currency factor"), 1.0},
                     {S("Log File"), true},
                     {S("Customer Notes"), true},
                     {S("Labour"), false},
                     {S("Reminder"), false},
                     {S("In Use"), 0}});
    // Customer numbers below 100 belong to the system; invoice documents start at 1000.
    ensureSingle(s, r, S("Sequence"),
                 Row{{S("Invoice #"), 1000},
                     {S("InvoiceNo"), 1},
                     {S("Customer #"), 100},
                     {S("Supplier #"), 100},
                     {S("Job #"), 1},
                     {S("Part ID"), 1},
                     {S("Staff #"), 1},
                     {S("Order Number"), 1}});
    // Locations are keyed by their one-letter Code.
    ensureRow(s, r, S("Location"), {S("A")}, Row{{S("Code"), S("A")}, {S("Location"), S("MAIN")}});
    ensureRow(s, r, S("Location"), {S("E")}, Row{{S("Code"), S("E")}, {S("Location"), S("ESTIMATES")}});
    ensureRow(s, r, S("Location"), {S("Z")}, Row{{S("Code"), S("Z")}, {S("Location"), S("ZDELETED")}});
    ensureSingle(s, r, S("Graphics"),
                 Row{{S("LetterHeadLogo"), S("NONE")},
                     {S("OpenInvLogo"), S("")},
                     {S("MiniLogo"), S("NONE")},
                     {S("Position"), S("Left")},
                     {S("Active"), S("None")}});

    // Each payment method, term, sale type and stock type below is keyed by its code, so an entry
    // renamed in the store keeps its own name.
    const std::pair<const char *, const char *> payments[] = {
        {"p0", "ACCOUNT"},     {"p1", "CASH"},       {"p2", "CHEQUE"}, {"p3", "CREDIT CARD"},
        {"p4", "DEBIT CARD"},  {"p5", "PAYPAL"},     {"p6", "BACS"},   {"p9", "INTERNAL"}};
    for (const auto &[code, name] : payments)
        ensureRow(s, r, S("Payment"), {S(code)}, Row{{S("Payment #"), S(code)}, {S("Pay Method"), S(name)}});

    const std::pair<const char *, const char *> terms[] = {
        {"t0", "RETAIL"}, {"t1", "TRADE"}, {"t2", "BASE"}, {"t3", "COST"}, {"t4", "WEB"}};
    for (const auto &[code, name] : terms)
        ensureRow(s, r, S("TERMS"), {S(code)}, Row{{S("Terms #"), S(code)}, {S("Terms Description"), S(name)}});

    struct Vat {
        const char *code;
        double rate;
        const char *name;
    };
    // The rates are stored as 20.0 and 5.0, not as fractions.
    const Vat vats[] = {{"v0", 0.0, "ZERO"}, {"v1", 20.0, "STANDARD"}, {"v2", 5.0, "REDUCED"}};
    for (const Vat &v : vats)
        ensureRow(s, r, S("VAT"), {S(v.code)},
                  Row{{S("Vat Code"), S(v.code)}, {S("Vat Rate"), v.rate}, {S("Vat Description"), S(v.name)}});

    const std::pair<const char *, const char *> saleTypes[] = {
        {"i0", "HOME"}, {"i1", "EU EXPORT"}, {"i2", "EXPORT (NON EU)"}};
    for (const auto &[code, name] : saleTypes)
        ensureRow(s, r, S("SaleType"), {S(code)}, Row{{S("Sale #"), S(code)}, {S("Sale Type"), S(name)}});

    // Accounts rows are keyed by the pair of program and type taken from DefaultAccountMappings.
    for (const AccountMapping &a : DefaultAccountMappings())
        ensureRow(s, r, S("Accounts"), {a.program, a.type},
                  Row{{S("Program"), a.program},
                      {S("Type"), a.type},
                      {S("ExportField"), a.exportField},
                      {S("ImportField"), a.importField}});

    struct SystemCustomer {
        int id;
        const char *name;
        const char *terms;
        const char *account;
    };
    // Customers are keyed by their numeric Customer ID, so 1-3 are found again on a later run.
    const SystemCustomer customers[] = {{1, "#CASH SALE#", "t0", "CASHS001"},
                                        {2, "#TRADE SALE#", "t1", "TRADE001"},
                                        {3, "#SUPPLIER RETURNS#", "t3", "RETURNS1"}};
    // Charge Vat is true for customers 1 and 2 and false for customer 3, the supplier-returns
    // account.
    for (const SystemCustomer &c : customers)
        ensureRow(s, r, S("Customer"), {c.id},
                  Row{{S("Customer ID"), c.id},
                      {S("Name"), S(c.name)},
                      {S("Terms #"), S(c.terms)},
                      {S("+/-"), S("+")},
                      {S("Adjustment %"), 0},
                      {S("Charge Vat"), c.id != 3},
                      {S("Account?"), false},
                      {S("Stop"), false},
                      {S("AccountRef"), S(c.account)}});

    const std::pair<const char *, const char *> stockTypes[] = {
        {"s0", "NOT MONITOR"}, {"s1", "STOCKED"}, {"s2", "LABOUR"}};
    for (const auto &[code, name] : stockTypes)
        ensureRow(s, r, S("StockType"), {S(code)}, Row{{S("StockType #"), S(code)}, {S("Type"), S(name)}});

    struct ReservedSupplier {
        const char *code;
        const char *name;
        int id;
    };
    // Suppliers are keyed by their Supplier # code, not by SupplierID.
    const ReservedSupplier suppliers[] = {
        {"NONE", "NO SUPPLIER", 0}, {"MAIN", "MAIN AGENT LIST PRICES", 1}, {"VARN", "MAIN AGENT", 2}};
    for (const ReservedSupplier &sp : suppliers)
        ensureRow(s, r, S("Supplier"), {S(sp.code)},
                  Row{{S("Supplier #"), S(sp.code)}, {S("Name"), S(sp.name)}, {S("SupplierID"), sp.id}});

    // Like System, the Varnwell settings are written only into an empty table.
    ensureSingle(s, r, S("Varnwell"),
                 Row{{S("WarnLevel"), 3},
                     {S("MinWeeks"), 2},
                     {S("OrderWeeks"), 4},
                     {S("SlowSL"), 2},
                     {S("MinOrder"), 0},
                     {S("SellIn"), false},
                     {S("RT"), false},
                     {S("UseDeadStock"), false}});
    // Reached only when every insert above has returned.
    tx.commit();
    return r;
}

} // namespace lumora
