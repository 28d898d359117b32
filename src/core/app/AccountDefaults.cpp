// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AccountDefaults.h"

namespace lumora {

// Builds, once, the fixed table of account mappings that a new installation starts with, and hands
// every caller the same vector. Each row names an accounts program, a short type code, the
// description shown for it and the account or code in that program that it is imported to. Type
// codes repeat across programs, so only the program and type together pick one row.
const std::vector<AccountMapping> &DefaultAccountMappings()
{
    // A function-local static initialised by a lambda: C++ runs the lambda once, even when first
    // calls happen at the same time, and the returned reference stays valid for the whole program.
    static const std::vector<AccountMapping> rows = [] {
        // Columns follow AccountMapping's order: program, type, exportField, importField. Rows are
        // not sorted, and callers get them in this order.
        const char *const table[][4] = {
            {"Quickbooks >2007", "i1", "Vat Code - EU Exports", "ZEU"},
            {"Quickbooks >2007", "i2", "Vat Code - Exports", "ZX"},
            {"Quickbooks >2007", "p0", "Sale on account", "Accounts Receivable"},
            {"Quickbooks >2007", "p1", "Sale paid by CASH (money)", "Cash Account"},
            {"Quickbooks >2007", "p2", "Sale paid by CHEQUE", "Cash Account"},
            {"Quickbooks >2007", "p3", "Sale paid by CREDIT CARD", "Card Account"},
            {"Quickbooks >2007", "p4", "Sale paid by DEBIT CARD", "Card Account"},
            {"Quickbooks >2007", "p5", "Sale paid by PAYPAL", "PAYPAL"},
            {"Quickbooks >2007", "p6", "Sale paid by BACS", "BACS"},
            {"Quickbooks >2007", "s0", "Invoice line - not stocked", "Non Stock Item"},
            {"Quickbooks >2007", "s1", "Invoice line - stocked", "Stock Item"},
            {"Quickbooks >2007", "s2", "Invoice line - labour", "Labour Charges"},
            {"Quickbooks >2007", "s5", "Invoice line - one off order", "Stock Item"},
            {"Quickbooks >2007", "s8", "Invoice line - text", "Non Stock Item"},
            {"Sage Line 50", "a1", "Net Value of Sales", "4060"},
            {"Sage Line 50", "i1", "Vat Code - Exports", "T0"},
            {"Sage Line 50", "p1", "Sale paid by CASH (money)", "1230"},
            {"Sage Line 50", "p2", "Sale paid by CHEQUE", "1230"},
            {"Sage Line 50", "p3", "Sale paid by CREDIT CARD", "1250"},
            {"Sage Line 50", "p4", "Sale paid by DEBIT CARD", "1250"},
            {"Sage Line 50", "p5", "Sale paid by PAYPAL", "1260"},
            {"Sage Line 50", "p6", "Sale paid by BACS", "1260"},
            {"Sage Line 50", "i2", "Vat Code - EU Exports", "T4"},
            {"Sage 2012", "a1", "Net Value of Sales", "4060"},
            {"Sage 2012", "i1", "Vat Code - Exports", "T0"},
            {"Sage 2012", "i2", "Vat Code - EU Exports", "T4"},
            {"Sage 2012", "p1", "Sale paid by CASH (money)", "1230"},
            {"Sage 2012", "p2", "Sale paid by CHEQUE", "1230"},
            {"Sage 2012", "p3", "Sale paid by CREDIT CARD", "1250"},
            {"Sage 2012", "p4", "Sale paid by DEBIT CARD", "1250"},
            {"Sage 2012", "p5", "Sale paid by PAYPAL", "1260"},
            {"Sage 2012", "p6", "Sale paid by BACS", "1260"},
        };
        std::vector<AccountMapping> out;
        // Each C string is read as Latin-1; every entry here is plain ASCII, so the resulting
        // QStrings hold exactly this text.
        for (const auto &r : table)
            out.push_back({QString::fromLatin1(r[0]), QString::fromLatin1(r[1]), QString::fromLatin1(r[2]),
                           QString::fromLatin1(r[3])});
        return out;
    }();
    return rows;
}

} // namespace lumora
