// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Prompter.h"
#include "stock/PartFromStock.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace lumora::platform {
class Clock;
class FixedClock;
}
namespace lumora::store {
class Store;
}
namespace lumora::sales {
struct EditorServices;
class InvoiceData;
}

namespace lumora::demo {

/// The sizes a demo store comes in.
enum class Scale {
    Small,  ///< a few hundred records to click through
    Garage, ///< a busy garage: 20,000 parts, 5,000 customers, three years of invoices
    Large,  ///< ten times a busy garage
};

/// "small", "garage" or "large"; empty for any other name.
std::optional<Scale> ScaleFromName(const QString &name);
QString ScaleName(Scale scale);

/// How much a demo store holds.
struct DemoSize {
    int suppliers = 0;       ///< suppliers besides the reserved "NONE", "MAIN" and "VARN"
    int listRows = 0;        ///< the main agent's list: "MAIN" price rows
    int stockRecords = 0;    ///< stock records, the non-monitored items included
    int customers = 0;       ///< customers besides the system's own
    int historyDays = 0;     ///< days of issued invoices, ending yesterday
    int historyInvoices = 0;
    int historyLines = 0;    ///< lines of the issued invoices, about
    int openInvoices = 0;    ///< open invoices at the main location
    int estimates = 0;

    static DemoSize of(Scale scale);
};

/// What a demo fill wrote.
struct DemoCounts {
    int suppliers = 0;
    int listRows = 0;
    int stockRecords = 0;
    int customers = 0;
    int vehicles = 0;
    int historyInvoices = 0;
    int historyLines = 0;
    int openInvoices = 0;
    int estimates = 0;
    int openLines = 0;
};

/// How a demo fill ended.
struct DemoResult {
    enum class Kind {
        Filled,   ///< everything was written
        NotEmpty, ///< refused: the store already holds data; nothing was written
        Failed,   ///< an operation refused or failed; what was committed before it stays
    };
    Kind kind = Kind::Filled;
    QString message;
    DemoCounts counts;
    /// What the program said or asked along the way (every question is answered No).
    QStringList messages;
};

/// What the store holds beyond the reference rows a new store starts with ("12 stock records,
/// 3 customers"); empty when it holds nothing else.
QString StoreContentsBeyondReference(store::Store &store);

/// Fills an empty store with a demo business through the program's own operations: suppliers,
/// the main agent's list, stock records with their supplier prices, customers with vehicles,
/// `historyDays` of invoices issued in date order, and open invoices and estimates. The same
/// seed, size and today give the same store. `today` is the clock's date; the work moves a clock
/// of its own through the history. Refuses a store that holds more than the reference rows.
DemoResult FillDemoData(store::Store &store, const platform::Clock &today, const DemoSize &size, quint32 seed,
                        const platform::Progress &progress = platform::noProgress());

/// Makes further sales documents on a store that holds stock and customers (a demo store):
/// benchmarks and checks use it to add documents the way the counter would.
class DemoDocuments {
public:
    /// `clock` dates the documents; it is not moved.
    DemoDocuments(store::Store &store, platform::FixedClock &clock, quint32 seed);
    ~DemoDocuments();
    DemoDocuments(const DemoDocuments &) = delete;
    DemoDocuments &operator=(const DemoDocuments &) = delete;

    /// A stocked part picked for sale in the part search, with at least `quantity` in hand; when
    /// every part is sold out, one sold from nil stock (the counter's question answered Yes).
    stock::PartFromStock pickStockedPart(double quantity = 1);
    /// A new document for a customer of the store with `stockedLines` stocked lines (allocated
    /// on an invoice, not on an estimate); returns its Invoice #.
    int openDocument(int stockedLines, bool estimate = false);

    sales::EditorServices &services();
    sales::InvoiceData &data();
    /// What the program said or asked along the way.
    QStringList messages() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace lumora::demo
