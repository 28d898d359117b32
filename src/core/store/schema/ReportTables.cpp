// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Schema.h"

namespace lumora::store {

// Monthly performance figures and the scratch tables that reports and bulk work re-create per run.
void declareReportTables(Catalogue &c)
{
    // One row per month, oldest first; Period is (year - 2000) * 100 + month. Sales and costs are
    // per customer terms ("t0" retail ... "t4" web); purchases are per supplier in whole currency
    // units, kept as 32-bit integers so a busy month cannot overflow them.
    c.table("Performance")
        .shortInt("Period")
        .shortInt("AxisX")
        .money("t0Sales")
        .money("t0Cost")
        .money("t1Sales")
        .money("t1Cost")
        .money("t2Sales")
        .money("t2Cost")
        .money("t3Sales")
        .money("t3Cost")
        .longInt("MAIN")
        .longInt("VARN")
        .longInt("BD")
        .longInt("PREM")
        .longInt("BM")
        .money("t4Sales")
        .money("t4Cost")
        .longInt("Others")
        .key({"Period"});

    // Each list report re-creates Report with its own fields and indexes for its run; this
    // declaration only reserves the name as a connection-private scratch table.
    c.temporaryTable("Report")
        .autoInc("Recno")
        .key({"Recno"});

    // The lines of one order number being received in bulk.
    c.temporaryTable("Bulk")
        .autoInc("Bulk#")
        .alpha("PartNo", 20)
        .alpha("PartID", 20)
        .longInt("Invoice#")
        .shortInt("OneOff")
        .shortInt("QtyOrd")
        .shortInt("QtyRec")
        .money("Price")
        .key({"Bulk#"})
        .index("Partno", {"PartNo"});

    // Job templates listed as menu prices: the job and its two totals.
    c.temporaryTable("MenuTemp")
        .alpha("Desc", 60)
        .money("Price")
        .money("Total")
        .key({"Desc"});
}

} // namespace lumora::store
