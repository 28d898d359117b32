// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/AppContext.h"
#include "platform/Prompter.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace lumora::store {
class Sessions;
class Store;
}

namespace lumora::housekeeping {

// ---- the system's texts -------------------------------------------------------------------
/// The re-index reminder, naming our own re-index command.
QString ReIndexReminderMessage();
/// "Value of items listed = …", the snapshot's last line, and its heading.
QString OpenInvoiceSnapshotHeading(const QString &company, const QDateTime &now, const QString &dateFormat);

/// The folders the file cleaning and the reports work in.
struct HousekeepingFolders {
    QString data;
    QString reports;
    QString netReport;
    QString oldLogs;
};

// ---- the steps, each usable alone ----------------------------------------------------------

/// Rebuilds the stock movements from the last year's issued invoices when the movement table is
/// empty: one "C" movement per stocked line of every invoice from the first one dated on or after
/// today − 365 (by invoice number), the supplier-returns customer (3) left out. Returns how many.
int RebuildMovementsFromHistory(store::Store &store, QDate today);

/// The year and month whose files are cleaned: two months before today's month.
std::pair<int, int> CleaningMonth(QDate today);
/// Deletes the old files of the data, reports, net-report and old-logs folders (only regular
/// files directly inside each folder, matching the system's patterns without case); a part prefix
/// other than letters and digits leaves its pattern out. Returns the files deleted.
QStringList CleanOldFiles(const HousekeepingFolders &folders, const QString &partPrefix, QDate today);
/// Deletes "Nilstock.txt" of the net-report folder once the working day after its date is past.
bool CleanNilStockList(const QString &netReportDirectory, QDate today);
/// Writes today's snapshot of the open invoices ("yyyyMMddOpenInv.txt", which also marks the
/// day's work as done). Returns its path.
QString WriteOpenInvoiceSnapshot(store::Store &store, const QString &dataDirectory, const QString &company,
                                 const QDateTime &now, const QString &dateFormat);
/// The path of a day's snapshot, whatever the case of its name; empty when there is none.
QString OpenInvoiceSnapshotFile(const QString &dataDirectory, QDate day);

/// Whether more than 60 days passed since the last re-index (`ReIndex`); an empty date is not due.
bool ReIndexDue(store::Store &store, QDate today);

/// Retention of issued invoices in days: `RetainHist` × 30.4, rounded; 1095 (and `RetainHist` set
/// to 36) when it is empty or not positive.
int RetentionDays(store::Store &store);
/// Moves the issued invoices dated before today − retention into the archive, a batch of whole
/// invoices per transaction; history loses only what the archive then holds. `afterInvoice` is
/// called inside the transaction after each invoice (with the number still to go). Returns how
/// many invoices were moved.
int ArchiveHistory(store::Store &store, QDate today, const std::function<void(int toGo)> &afterInvoice = {});
/// Deletes archived invoices dated more than seven years (2556 days) ago, lines and header.
int PurgeArchive(store::Store &store, QDate today);

/// What the trimming removed, per table.
struct TrimCounts {
    int tracer = 0, oneoffs = 0, restore = 0, tuned = 0, aslm = 0, documents = 0, performance = 0;
};
/// Trims the log-like tables, deletes old deleted documents and estimates (21 days; 60 with a
/// "GOT" part prefix) that no editor holds open, and keeps 24 months of performance figures.
TrimCounts TrimTables(store::Store &store, QDate today, const QString &partPrefix, store::Sessions *sessions,
                      const platform::Progress &progress = platform::noProgress());

/// The stock record repair of the data checks, for one record's prices (empty prices are 0).
struct StockPrices {
    double trade = 0, base = 0, retail = 0, cost = 0;
    bool deleteRecord = false;
};
StockPrices RepairStockPrices(StockPrices p);

/// The nine data checks in order; writes "Allocated.txt" in the net-report folder. The
/// allocation recount runs in one transaction.
void RunDataChecks(AppContext &ctx, const HousekeepingFolders &folders, const platform::Progress &progress);
/// The open-stock snapshot tables `Stkchk1` and `Stkchk2`.
void TakeOpenStockSnapshot(store::Store &store);

/// The whole day's work in its order. Every step reports its status; the open-stock snapshot
/// runs also after a failed step, and the failure is then thrown on. `ctx.settings` gives the
/// folders, prefix and company.
void RunStartOfDay(AppContext &ctx, const platform::Progress &progress);

} // namespace lumora::housekeeping
