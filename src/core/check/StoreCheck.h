// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/Store.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace lumora::check {

/// One thing the check found.
struct Finding {
    enum class Severity { Fault, Note };
    Severity severity = Severity::Fault;
    QString rule;    ///< short name of the rule broken ("invoice numbers", "allocated", …)
    QString message; ///< what is wrong, naming the record
};

/// What the check of a store found. A store is sound when there is no fault; notes (an
/// oversold part) are reported but do not count against it.
struct CheckReport {
    QStringList passed;          ///< the rules that held, in the order they were checked
    QList<Finding> findings;

    bool sound() const;
    int faults() const;
    /// The report as lines for a person to read.
    QStringList lines() const;
    QJsonObject toJson() const;
};

/// Proves a store sound: the engine's own integrity check (SQLite's integrity check; on
/// PostgreSQL the B-tree index check where the amcheck extension is installed), then the
/// business rules with plain queries:
///  - issued invoice numbers are unique and follow on from the first without a gap;
///  - every history header has lines, and its goods and VAT totals are the sums of its lines;
///  - every part's Allocated equals what the open documents hold;
///  - every part's stock in hand plus allocated agrees with its movements (a part sold below
///    zero is a note, not a fault);
///  - no session or record lock of a workstation that has ended is left;
///  - the document and invoice counters are above every number used.
/// Reads only; never changes the store. A store too damaged to read is a fault, not an error.
///
/// How deep the engine's check goes: Full compares every index with its table; Copy is for a
/// SQLite file the program has just written as a copy (a backup's snapshot), whose indexes were
/// built from its tables as it was written, and runs SQLite's quick check of the pages, records
/// and constraints instead (a fraction of the time on a large store).
enum class EngineCheck { Full, Copy };
CheckReport CheckStore(store::Store &store, const std::function<void(const QString &)> &progress = {},
                       EngineCheck depth = EngineCheck::Full);

} // namespace lumora::check
