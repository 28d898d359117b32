// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Services.h"
#include "base/Money.h"
#include "databank/DatabankFtp.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace lumora::platform {
class Prompter;
class Registry;
class Clock;
class Waiter;
}
namespace lumora::store {
class Store;
}
namespace lumora::platform {
class CardVault;
}

namespace lumora::databank {

// ---- the system's texts -----------------------------------------------------------------
namespace text {
inline const QString SureRelease = QStringLiteral("Are you sure you no longer want this computer as your communications base ?");
inline const QString SureTake = QStringLiteral("Are you sure you want this computer to handle your communications ?");
QString AlreadyDesignated(const QString &computer);
QString RebootOther(const QString &computer);
inline const QString CommsInactive = QStringLiteral("Comms inactive");
QString ScanInMinutes(int position);
QString ScanInSeconds(int position);
inline const QString TryingBroadband = QStringLiteral("Trying BROADBAND");
inline const QString GotBroadband = QStringLiteral("Got BROADBAND");
inline const QString Dialling = QStringLiteral("Dialling ...");
inline const QString Connecting = QStringLiteral("Connecting ...");
inline const QString FtpConnected = QStringLiteral("FTP connected");
inline const QString FtpFailed = QStringLiteral("FTP failed");
inline const QString SendingOrder = QStringLiteral("Sending order");
inline const QString SendDeadStock = QStringLiteral("Send DEAD stock");
inline const QString GetDeadStock = QStringLiteral("Get DEAD stock");
inline const QString GettingNilStocks = QStringLiteral("Getting Nil stocks");
inline const QString SendingWebPrices = QStringLiteral("Sending WEB prices");
inline const QString CheckWebPrices = QStringLiteral("Check WEB prices");
inline const QString ClosingFtp = QStringLiteral("Closing FTP");
inline const QString ResettingTimer = QStringLiteral("Resetting timer");
inline const QString InformationCaption = QStringLiteral("Lumora Information");
inline const QString OrderSent = QStringLiteral("An order has been sent to VARNWELL\r\nTo view it open Orders / Reports");
inline const QString TenFailedReport = QStringLiteral(
    "10 attempts have failed to connect to Varnwell Databank\r\nPlease report this to fact to Varnwell IT Manager");
inline const QString TenFailedLast = QStringLiteral(
    "10 attempts have failed to connect to Varnwell Databank\r\nSince that is your last attempt today you need to "
    "send\r\nyour order now manually");
inline const QString WebExported = QStringLiteral(
    "WEB prices have been exported to a file and will be\r\ntransmitted to the databank on the next "
    "connection\r\n\r\nWould you like to view this file now ?");
inline const QString LogOrderSent = QStringLiteral("COMMS - ORDER sent ");
inline const QString LogDownTuneSent = QStringLiteral("COMMS - Sent downtune file");
inline const QString DialUpNotAvailable = QStringLiteral("Dial-up is not available on this computer");
inline const QString TimedOut = QStringLiteral("The databank session took longer than 180 seconds");
inline const QString Cancelled = QStringLiteral("The databank session was cancelled");
/// The role is held by another program of this name that still runs.
QString RoleHeldElsewhere();
/// The dead-stock window's e-mail.
QString DeadStockMailSubject(const QString &company);
QString DeadStockMailBody(const QString &partNo);
} // namespace text

// ---- file names ---------------------------------------------------------------------------
namespace files {
inline const QString NilOrder = QStringLiteral("nilorder.txt");
inline const QString OrdLast = QStringLiteral("OrdLast.txt");
inline const QString OrdDay = QStringLiteral("OrdDay.txt");
inline const QString LastOrdTime = QStringLiteral("LastOrdTime.txt");
inline const QString DeadStock = QStringLiteral("DeadStock.txt");
inline const QString Details = QStringLiteral("details.txt");
inline const QString Locator = QStringLiteral("locator.txt");
inline const QString NilStock = QStringLiteral("nilstock.txt");
inline const QString NilStockRemote = QStringLiteral("nilstock.csv");
inline const QString DownTune = QStringLiteral("DownTune.txt");
inline const QString WebUp = QStringLiteral("webup.txt");
inline const QString WebDown = QStringLiteral("WebDown.txt");
inline const QString Version = QStringLiteral("version.txt");
inline const QString RemoteVersion = QStringLiteral("LUMORA/version.txt");
QString DeadMonth(const QDate &day);  ///< "Dead" + yyyymm + ".txt"
QString TuneMonth(const QDate &day);  ///< "Tune" + yyyymm + ".txt"
} // namespace files

/// The main agent's supplier code.
inline const QString kMainAgent = QStringLiteral("VARN");

// ---- schedule rules -----------------------------------------------------------------------
/// Monday to Friday, before 15:00.
bool IsBusinessHours(const QDateTime &now);
enum class RunKind { Full, Send };
/// "S" when forced or outside business hours; "F" for a scheduled scan within them.
RunKind RunKindFor(bool forced, const QDateTime &now);
QString RunKindCode(RunKind kind);

// ---- file formats -------------------------------------------------------------------------
/// A number as the databank reads it: '.' as the decimal point whatever the locale, no
/// thousands separator, no trailing zeros ("12.5", "3").
QString DecimalText(double value);

/// One line of an order.
struct OrderLine {
    qint64 orderId = 0; ///< Orders "Order #"
    QString partNo;
    int qty = 0;
    Money price;
};

/// The "[TKV-ORDER]" file: header, one "part,qty,price" line each, "[EOF]", CR LF endings.
QByteArray OrderFileText(const std::vector<OrderLine> &lines);
/// Part prefix in lower case + "-" + yyyymmdd + "-" + hhmm + ".csv".
QString OrderFileName(const QString &partPrefix, const QDateTime &now);
/// Text fields go into the comma-separated files without commas or line breaks of their own.
QString PlainField(const QString &text);
QString DeadStockLine(const QString &prefix, const QString &stockNo, double qty);
QString ContactLine(const QString &prefix, const QString &company, const QString &phone, const QString &email);

// ---- settings -----------------------------------------------------------------------------
/// Registry key of the databank's installation values.
inline const QString kSettingsKey = QStringLiteral("Databank");

/// The databank's installation values. The FTP login defaults to the databank's standard
/// account; the password is kept sealed in the registry and never logged or shown.
struct DatabankSettings {
    QString broadbandHost;
    QString mainHost;
    QString alternativeHost;
    QString standardNumber;    ///< written to the main agent's record when it has none
    QString alternativeNumber; ///< dialling it means the alternative host
    int port = 21;
    QString user = QStringLiteral("lumora");
    QString password = QStringLiteral("9plums");
    QString dialCommand;   ///< program run with the phone number as its one argument
    QString hangUpCommand; ///< program run to hang up
    int broadbandTimeoutMs = 4000;
};
DatabankSettings ReadDatabankSettings(const platform::Registry &registry, platform::CardVault *vault);
/// Writes the values, and the password (only sealed) when `withPassword`. False when it cannot
/// be sealed or written.
bool WriteDatabankSettings(platform::Registry &registry, platform::CardVault &vault, const DatabankSettings &settings,
                           bool withPassword);

// ---- downloads ----------------------------------------------------------------------------
/// What an import did; lines that failed the checks are named and skipped.
struct ImportReport {
    int imported = 0;
    QStringList rejected; ///< "file line N: why"
};

/// Empties `Deadstck` and `Locator` and fills them from the downloaded files; every line is
/// checked (field count, lengths, numbers) and written with bound values.
ImportReport ImportDeadStock(store::Store &store, const QString &deadFile, const QString &locatorFile);
/// Gives every stock record whose `Stock #` is a row's part number the row's web price.
ImportReport ImportWebPrices(store::Store &store, const QString &webDownFile);
/// The schema files of the downloaded tables (dead stock of the month, Locator.sch, WebDown.sch).
void WriteImportSchemas(const QString &reportsDirectory, const QDate &day);

// ---- local preparation --------------------------------------------------------------------
/// This dealer's details as the files carry them.
struct DealerDetails {
    QString partPrefix;
    QString company;
    QString phone;
    QString email;
};
DealerDetails ReadDealerDetails(store::Store &store);

/// Start-of-day dead-stock preparation (on more than 6 months of movement history).
void PrepareDeadStockList(store::Store &store, const QString &netReportDirectory, const QDate &today);
/// Writes "webup.txt" with every stock record that has a web price; returns its path (empty
/// when it cannot be written) and the number of lines.
QString ExportWebPrices(store::Store &store, const QString &netReportDirectory, int *lines = nullptr);

/// The order due to the main agent.
struct PreparedOrder {
    bool proceed = false;
    QString fileName; ///< nilorder.txt when there are no lines
    QString path;     ///< the written file; empty for nilorder.txt
    std::vector<OrderLine> lines;
};
PreparedOrder PrepareOrder(store::Store &store, const QString &reportsDirectory, const QString &partPrefix,
                           RunKind kind, const QDateTime &now);

/// Marks exactly the written rows and quantities sent, in one transaction: `Date Ordered`
/// today, `Due` the next working day after today, `OrderNum`. A row whose quantity grew
/// meanwhile keeps the difference as a new unsent line. Returns the rows marked.
int MarkOrderSent(store::Store &store, const std::vector<OrderLine> &lines, qint64 orderNumber, const QDate &today);
/// "Last Order", OrdLast.txt and OrdDay.txt.
void RecordSentOrder(platform::Registry *registry, const QString &netReportDirectory, const QString &orderPath);

// ---- the session --------------------------------------------------------------------------
/// Dial-up as the platform offers it.
struct DialUp {
    /// Empty when connected; otherwise the status text of the failure.
    std::function<QString(const QString &number)> dial;
    std::function<void()> hangUp;
};
/// Dial-up through the configured commands, or "not available" when none is set.
DialUp CommandDialUp(const DatabankSettings &settings);

/// What a databank session works with.
struct DatabankContext : Services {
    explicit DatabankContext(const Services &s) : Services(s) {}
    DatabankContext(store::Store &s, const platform::Clock &c, platform::Waiter &w, platform::Prompter &p)
        : Services(s, p, c, w)
    {
    }

    platform::Registry *registry = nullptr;
    QString reportsDirectory;
    QString netReportDirectory;
    DatabankSettings settings;
    /// Opens the FTP session (libcurl unless a test says otherwise).
    std::function<std::unique_ptr<FtpSession>(const FtpAccount &)> openFtp = OpenCurlFtpSession;
    /// The broadband test.
    std::function<bool(const QString &host, int port, int timeoutMs)> reachable = CanReachHost;
    DialUp dialUp;
    /// The status label.
    std::function<void(const QString &)> status;
    /// Going on line (true) and off line (false).
    std::function<void(bool)> onLine;
    /// Set by Cancel.
    std::function<bool()> cancelRequested;
    /// How long an attempt may take (restarted when the FTP session begins).
    int guardSeconds = 180;
};

enum class SessionEnd {
    NotNeeded, ///< a full-order run below the minimum: no connection
    Sent,      ///< an order was sent
    NilSent,   ///< no order lines; the session ran ("nilorder.txt")
    Failed,    ///< a failed attempt
    Cancelled,
};

struct SessionResult {
    SessionEnd end = SessionEnd::Failed;
    RunKind kind = RunKind::Send;
    bool ftpBegan = false;   ///< the FTP session began (the failure counter restarts)
    QString orderFile;
    int linesSent = 0;
    QString error;
    QDateTime finished;
    bool succeeded() const { return end == SessionEnd::Sent || end == SessionEnd::NilSent; }
};
QString SessionEndText(SessionEnd end);

/// StartDatabankSession: prepares the order, connects and runs the session in the order of
/// the transfers; a failed attempt leaves every order unsent and no prepared file behind.
SessionResult StartDatabankSession(DatabankContext &ctx, bool forced);

} // namespace lumora::databank
