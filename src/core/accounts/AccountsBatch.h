// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"
#include "base/Outcome.h"
#include "history/HistoryContext.h"
#include "platform/SafeFile.h"
#include "print/PrintSettings.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace lumora::print {
class Surface;
}
namespace lumora::store {
class Store;
}

namespace lumora::accounts {

/// The messages and captions of book-keeping batches, the daily report and the export.
namespace text {
inline const QString NoInvoicesToBatch = QStringLiteral("There are NO invoices to batch.");
inline const QString FewerThanTen = QStringLiteral("There are less than 10 invoices to batch.\r\nCONTINUE ?");
inline const QString BatchNotFound = QStringLiteral("Batch number not found.");
inline const QString NoInvoicesToday = QStringLiteral("No invoices have been issued today !\r\nNothing to report");
inline const QString DailyQuestion = QStringLiteral(
    "You are about to print a Daily report of\r\ninvoices they will remain UNBATCHED and this\r\nwill not interfere "
    "with an accounts report later\r\n\r\nYou will need to double click on the date required\r\nCONTINUE?");
inline const QString ExportedTo = QStringLiteral("Your data has been exported to ");
inline const QString NothingExported = QStringLiteral("No folder was chosen: nothing has been exported.");
inline const QString ChooseFolder = QStringLiteral("Choose the folder for the accounts files");
inline const QString BatchCaption = QStringLiteral("Batch Report ");
inline const QString PrintJobName = QStringLiteral("Account Report");
inline const QString PrintSection = QStringLiteral("ACCOUNT");
} // namespace text

/// The configured accounts package (System "Tax String"); "None" when empty.
QString AccountsPackage(store::Store &store);
/// Sets an empty "Tax String" to "None" (as the batch window opens).
void EnsureAccountsPackage(store::Store &store);
bool IsSagePackage(const QString &package);
bool IsQuickBooksPackage(const QString &package);
/// Whether the package has an export ("None" and unknown names have none).
bool HasExport(const QString &package);

/// The highest batch number stamped so far; 0 when nothing has been batched.
int LastBatchNumber(store::Store &store);
/// Issued invoices not yet in a batch.
qint64 UnbatchedCount(store::Store &store);
bool BatchExists(store::Store &store, int batch);

/// Stamps every unbatched invoice with the next batch number, in one transaction that keeps
/// every other batch (and every other change to the history headers) out until it commits:
/// two workstations batching at once get different numbers and never share an invoice.
/// Returns the batch number, or nullopt when there was nothing left to batch.
std::optional<int> StampNewBatch(store::Store &store);

/// One export file: its name and its complete contents.
struct ExportFile {
    QString name;
    QByteArray bytes;
};

/// The files of a batch for the package: "LMTRN<n>.csv" and "LMCUS<n>.csv" for the Sage
/// packages, "LumoraBatch<n>.iif" for QuickBooks; none for another package. The contents depend
/// only on the stored data, never on the desktop's locale.
std::vector<ExportFile> BatchExportFiles(store::Store &store, int batch, const QString &package);

/// Writes the files into the folder, each under a temporary name renamed into place when
/// complete; afterwards removes the earlier "Lumorabatch*" files of that folder (not the ones
/// just written). Refused, naming the file, when one cannot be written; nothing partial is left.
Outcome WriteExportFiles(const std::vector<ExportFile> &files, const QString &folder,
                         const platform::ProtectedFiles &protect = {});

/// One invoice line of the printed report.
struct ReportInvoice {
    int invoiceNo = 0;
    QDate date;
    QString name;
    Money goods;
    Money vat;
    Money cost;
};

/// One section of the printed report: a payment method, a sale type or a location.
struct ReportSection {
    QString title; ///< the method, sale type or location name
    std::vector<ReportInvoice> invoices;
    Money goods;
    Money vat;
    Money cost;
    Money total() const { return goods + vat; }
};

/// The printed accounts report of a batch, or the daily report of one day.
struct AccountReport {
    bool daily = false;
    int batch = 0;
    QDate today;
    bool profitControl = false;
    std::vector<ReportSection> payments;  ///< in `Payment #` order
    std::vector<QString> paymentCodes;    ///< the code of each payment section
    std::vector<ReportSection> saleTypes; ///< every sale type after the first
    std::vector<ReportSection> locations; ///< only with profit control
    int firstInvoice = 0;
    int lastInvoice = 0;
    QDate firstDate;
    QDate lastDate;

    /// The summary's figures.
    struct Figures {
        Money goods, vat, cost;
        Money total() const { return goods + vat; }
    };
    /// Payment sections the summary lists (every one but a method named "INTERNAL").
    std::vector<const ReportSection *> summaryRows() const;
    Figures takingsPaid() const;  ///< every listed method but the first
    Figures onAccount() const;    ///< the first method
    Figures totalBusiness() const;
};

/// The report of a batch; nullopt when no invoice carries the number.
std::optional<AccountReport> BatchReport(store::Store &store, int batch, QDate today, bool profitControl);
/// The daily report of the invoices dated `day`; nullopt when there are none.
std::optional<AccountReport> DailyReport(store::Store &store, QDate day, QDate today, bool profitControl);

/// Lays the report out on the document print engine (section "ACCOUNT"); false when aborted.
bool LayOutAccountReport(const AccountReport &report, print::Surface &surface, const print::PrintSettings &settings,
                         const QString &currencySymbol, const QString &dateFormat);

/// What a batch run produces.
enum class BatchOutput { Print, Export, Both };

/// How a batch run gets its outputs out.
struct BatchHooks {
    /// Shows or prints the report; false when it was not produced. Empty: nothing is printed.
    std::function<bool(const AccountReport &)> print;
    /// The export folder when the caller already knows it (no folder question).
    std::optional<QString> exportFolder;
    /// The workstation's "Profit Control" switch.
    bool profitControl = false;
    /// Files no export may replace (the data store).
    platform::ProtectedFiles protect;
};

/// "NEW batch of all UNBATCHED invoices": the questions (fewer than 10, the export folder),
/// the stamp, the report and the export, with the log lines. `batchNumber` receives the number.
Outcome RunNewBatch(history::HistoryContext &ctx, BatchOutput output, const BatchHooks &hooks,
                    int *batchNumber = nullptr);
/// "Repeat an OLD Batch number": the same outputs for a batch already stamped; nothing changes.
Outcome RepeatBatch(history::HistoryContext &ctx, int batch, BatchOutput output, const BatchHooks &hooks);
/// The daily report of a day: "No invoices have been issued today !" when there are none.
Outcome RunDailyReport(history::HistoryContext &ctx, QDate day, const BatchHooks &hooks);

/// The workstation's "Account Path": where the export files were last written.
QString AccountPath(const history::HistoryContext &ctx);

} // namespace lumora::accounts
