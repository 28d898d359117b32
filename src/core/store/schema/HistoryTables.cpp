// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Schema.h"

namespace lumora::store {

// Book-keeping: how the program's codes map to the accounts package's accounts. The issued
// invoices themselves are declared with the sales tables.
void declareHistoryTables(Catalogue &c)
{
    // One row per accounts package and code ("a1" net sales, "i1"/"i2" sale types, "p0".."p6"
    // payment codes, "s0".."s8" line types).
    c.table("Accounts")
        .alpha("Program", 20)        // equal to a System Tax String value
        .alpha("Type", 2)
        .alpha("ExportField", 30)
        .alpha("ImportField", 40)
        .key({"Program", "Type"})
        .index("Type", {"Type"});
}

} // namespace lumora::store
