// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/ActivityLog.h"
#include "app/AppContext.h"
#include "app/Settings.h"
#include "platform/Prompter.h"
#include "store/StoreLocation.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace lumora::platform {
class Clock;
class InstanceGuard;
class Registry;
class Waiter;
}
namespace lumora::store {
class Sessions;
class Store;
}

namespace lumora {

// ---- the system's start-up messages -----------------------------------------------------
QString HistoryClockMessage();
QString SingleInstanceMessage();
QString BusyFileQuestion();
QString BusyFileDeletedMessage();
QString DataDirectoryMissingMessage();
QString PrivateDirectoryMessage();
QString SystemTableMessage();
QString PriceUpdateQuestion();
QString DatabankMissingMessage();
QString DatabankContinueQuestion();
QString NetworkStoreWarning(const QString &fileSystem);

/// The name the single-instance guard holds.
inline const QString kInstanceName = QStringLiteral("VarnwellTKV");

// ---- start-up helpers ---------------------------------------------------------------------

/// CheckHistoryClock: false, after showing the clock message, when the sales history holds an
/// invoice dated after today. A store without tables passes.
bool CheckHistoryClock(store::Store &store, platform::Prompter &prompter, QDate today);

/// "busy.txt" in the data directory: marks the start-of-day work on the shared data. It is
/// created exclusively, so of two workstations starting at once only one gets it, and a
/// workstation deletes only the busy file it created (also when it is destroyed).
class BusyFile {
public:
    explicit BusyFile(QString dataDirectory);
    ~BusyFile();
    BusyFile(const BusyFile &) = delete;
    BusyFile &operator=(const BusyFile &) = delete;

    /// The busy file of the directory, whatever the case of its name; empty when there is none.
    static QString find(const QString &dataDirectory);
    /// Creates the file; false when it already exists (or cannot be created).
    bool create();
    /// Deletes the file if this object created it.
    void remove();
    bool created() const { return m_created; }

private:
    QString m_dir;
    QString m_path;
    bool m_created = false;
};

/// Name of the start-of-day marker of a day: "yyyyMMddOpenInv.txt".
QString StartOfDayMarkerName(QDate day);
/// Whether the day's marker is in the data directory (the start-of-day work was done).
bool StartOfDayDone(const QString &dataDirectory, QDate day);

/// When the prices directory holds "varnwell.txt" dated more than 10 days before today, deletes
/// every file of the directory. True when it emptied it.
bool EmptyPricesIfStale(const QString &pricesDirectory, QDate today);

/// The main window's caption: "VARNWELL GARAGE MANAGER " + company, or on a viewing station
/// "[MULTICO] - " + company + " using DATA from " + the date of "Branch.txt".
QString MainWindowCaption(const QString &company, bool viewingStation = false, QDate dataDate = {},
                          const QString &dateFormat = QStringLiteral("dd/MM/yyyy"));

/// Months of stock-movement history: (today − oldest movement) / 30.5, rounded; 0 without movements.
int MovementHistoryMonths(store::Store &store, QDate today);

/// The file system type of a path when it is a network or user-space file system ("nfs",
/// "cifs", "fuse"…); empty for a local disk.
QString NetworkFileSystemOf(const QString &path);

// ---- the start-up sequence ----------------------------------------------------------------

/// What a viewing station's branch selection decided.
enum class BranchChoice { KeepLocal, Loaded, EndProgram };

/// Work of later parts that the start-up calls at its place. Every hook may be empty.
struct StartupHooks {
    std::function<void(AppContext &)> schemaUpgrade;
    /// Branch selection window of a viewing station whose databank directory exists.
    std::function<BranchChoice(AppContext &)> chooseBranch;
    std::function<void(AppContext &)> logOnBackup;
    std::function<void(AppContext &)> logOffBackup;
    /// Start-of-day checks and housekeeping: rebuilds, file cleaning (writes the day's marker),
    /// re-index reminder, archiving, trimming, data checks. A status reported with a fraction
    /// below 0 changes the splash text only; any other moves the bar on by a step.
    std::function<void(AppContext &, const platform::Progress &)> startOfDay;
    std::function<void(AppContext &)> deadStockList;
    std::function<void(AppContext &)> openStockCheck;
    std::function<void(AppContext &)> startDatabankTimer;
};

/// What the start-up is given by the program that runs it.
struct StartupEnvironment {
    platform::Prompter *prompter = nullptr;
    const platform::Clock *clock = nullptr;
    platform::Waiter *waiter = nullptr;
    platform::Registry *registry = nullptr;
    platform::Shell *shell = nullptr;
    QString dataOption;        ///< --data
    QString storeOption;       ///< --store
    QString programRoot;       ///< installation root (InstallationRoot)
    QString instanceDirectory; ///< where the single-instance lock lives; empty: the default
    bool singleInstance = true;
    QString computerName;
    QString userName;
    QString version;
    QString localeDateFormat = QStringLiteral("dd/MM/yy");
    QString currencySymbol = QStringLiteral("$");
};

/// What the main window shows once it is created.
struct FrameState {
    QString caption;
    QString helpCaption;          ///< "Program Version x.y.z"
    bool logActivated = false;    ///< System "Log File"
    bool firstInvoiceMenuVisible = false;
    QStringList deadStockCaptions;
    QString locationCode = QStringLiteral("A");
    bool startOfDayRan = false;
    bool pricesEmptied = false;
};

/// The program's start-up and shutdown, step by step. The desktop runs each stage around its
/// splash and main window; lumora-admin runs them without windows. A stage that returns End has
/// shown why, and the program ends without further data access.
class Startup {
public:
    enum class Result { Continue, End };

    Startup(StartupEnvironment env, StartupHooks hooks = {});
    ~Startup();
    Startup(const Startup &) = delete;
    Startup &operator=(const Startup &) = delete;

    /// Clock check, single instance, data directory, busy-file prompt.
    Result beforeSplash();
    /// The busy file around the data module, then ApplicationDataCreate.
    Result createData(const platform::Progress &progress = platform::noProgress());
    /// The main window's FormCreate (everything but drawing the window).
    Result formCreate(const platform::Progress &progress = platform::noProgress());
    /// FormActivate: empties the log when it grew beyond 250000 bytes. True when it did.
    bool formActivate();
    /// FormClose: the log-off backup when configured.
    void formClose();
    /// FormDestroy: this workstation no longer runs.
    void formDestroy();

    /// Runs every stage up to the main window (lumora-admin).
    Result run(const platform::Progress &progress = platform::noProgress());

    AppContext &context() { return m_ctx; }
    AppSettings &settings() { return m_settings; }
    store::Store *store() { return m_store.get(); }
    ActivityLog *log() { return m_log.get(); }
    store::Sessions *sessions() { return m_sessions.get(); }
    const FrameState &frame() const { return m_frame; }
    /// The message that ended the start-up (empty when it did not end).
    const QString &endReason() const { return m_endReason; }

private:
    Result end(const QString &reason);
    bool openStore();
    void advance(int percent, const QString &status, const platform::Progress &progress);
    bool runStartOfDay(const platform::Progress &progress);
    void makeLog();

    StartupEnvironment m_env;
    StartupHooks m_hooks;
    AppSettings m_settings;
    AppContext m_ctx;
    FrameState m_frame;
    std::optional<store::StoreLocation> m_location;
    std::unique_ptr<store::Store> m_store;
    std::unique_ptr<platform::InstanceGuard> m_guard;
    std::unique_ptr<ActivityLog> m_log;
    std::unique_ptr<store::Sessions> m_sessions;
    QString m_endReason;
    int m_percent = 0;
    bool m_destroyed = false;
};

} // namespace lumora
