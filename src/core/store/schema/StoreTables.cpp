// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Schema.h"

namespace lumora::store {

// The store's own bookkeeping: running programs, record locks held by them, and the schema level.
void declareStoreTables(Catalogue &c)
{
    c.internalTable("_Session")
        .autoInc("Id")
        .alpha("Host", 64)
        .alpha("User", 64)
        .longInt("Process")
        .timestamp("Started")
        .key({"Id"});

    c.internalTable("_Lock")
        .alpha("Table", 40)
        .alpha("Key", 120)
        .longInt("Session")
        .timestamp("Taken")
        .key({"Table", "Key"})
        .index("Session", {"Session"});

    c.internalTable("_Meta")
        .alpha("Name", 40)
        .alpha("Value", 200)
        .key({"Name"});
}

} // namespace lumora::store
