// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Startup.h"

#include "app/Conventions.h"
#include "app/DataLocation.h"
#include "app/Helpers.h"
#include "app/ReferenceData.h"
#include "app/Workstations.h"
#include "platform/Clock.h"
#include "platform/InstanceGuard.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "store/Sessions.h"
#include "store/Store.h"
#include "store/SchemaUpgrade.h"
#include "store/TextIndex.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QFileInfo>

#include <cmath>
#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace lumora {

using store::Row;
using S = QString;

// ---- messages -------------------------------------------------------------------------------

QString HistoryClockMessage()
{
    return S("You have invoices in your History file with dates newer than your system date !\r\n"
             "This could be because your system clock has been turned back or the system's\r\n"
             "motherboard's battery may be failing to hold it's charge\r\n"
             "Sorry, you cannot proceed with this action until it has been corrected.");
}

QString SingleInstanceMessage()
{
    // The doubled backslash puts one backslash in the text shown.
    return S("Lumora \\ TKV can only run once per machine\r\nand there's an instance already running !\r\n"
             "Simply find it and reactivate it");
}

QString BusyFileQuestion()
{
    return S("It appears a program is starting up elsewhere and in the process of\r\n"
             "checking your DATA. If you know this is definately NOT the case then\r\n"
             "the file recording this fact may be deleted\r\nSelect...\r\n"
             "YES to delete the busy file or\r\nNO to wait a few moments and try again");
}

QString BusyFileDeletedMessage()
{
    return S("The file has been deleted and the program will continue to load however\r\n"
             "if this occurs regularly then there is a cause which should be investigated\r\n"
             "If it keeps happening please contact your Lumora support provider.");
}

QString DataDirectoryMissingMessage()
{
    return S("Your computer is configured to run as a Network but the\r\nBDE Alias path to the data is not available\r\n"
             "Either reconnect to the network or reconfigure\r\nthe BDE configuration");
}

QString PrivateDirectoryMessage()
{
    return S("Improper closure detected and we've tried to get rid of the evidence !\r\nPlease try again\r\n"
             "If you see this message twice then the evidence may be stuck in memory\r\n"
             "So, reboot the entire system then BEFORE running the program search for\r\n"
             "and delete all \"P*.LCK\" and \"P*.NET files on each computer");
}

QString SystemTableMessage()
{
    return S("It has not been possible to open your main SYSTEM file\r\n"
             "This is normally caused by the improper closure of a computer\r\n"
             "which has left a file hanging around in memory\r\n\r\n"
             "Close all programs, delete all files with the extensions\r\n"
             "\"P*.LCK\" and \"P*.NET\", then reboot your computer.");
}

QString PriceUpdateQuestion()
{
    return S("It seems there's a price update underway elsewhere\r\nLumora 2000 cannot run whilst this is in progress !\r\n"
             "If you are sure this is NOT the case you may proceed\r\nProceed anyway ?");
}

QString DatabankMissingMessage()
{
    return S("Cannot proceed - cannot access the Databank\r\nPlease contact the system administrator");
}

QString DatabankContinueQuestion()
{
    return S("You may still view the last data downloaded to this computer\r\nCONTINUE ?");
}

QString NetworkStoreWarning(const QString &fileSystem)
{
    // %1 is the file system name given by NetworkFileSystemOf.
    return S("The data store is kept on a network file system (%1) and is used by more than one computer.\r\n"
             "A store of this kind is only safe on a local disk: records written on one computer\r\n"
             "may be lost or damaged on another.\r\n"
             "For several computers please move the data to a PostgreSQL store.")
        .arg(fileSystem);
}

// ---- helpers --------------------------------------------------------------------------------

bool CheckHistoryClock(store::Store &store, platform::Prompter &prompter, QDate today)
{
    // A store without tables has no history to check, so it passes.
    if (!store.hasSchema())
        return true;
    // Only the first history header in this order on "Invoice Date" is read, with undated rows
    // left out.
    const auto newest = store.first(S("Histhead"), {{S("Invoice Date"), S("IS NOT NULL"), {}}},
                                    {{S("Invoice Date"), true}});
    // Only a date strictly after today fails, so an invoice dated today passes.
    if (newest && newest->value(S("Invoice Date")).toDate() > today) {
        prompter.inform(HistoryClockMessage());
        return false;
    }
    return true;
}

// Nothing is created here; create() makes the file.
BusyFile::BusyFile(QString dataDirectory) : m_dir(std::move(dataDirectory)) {}

// The file is removed only if this object created it.
BusyFile::~BusyFile() { remove(); }

QString BusyFile::find(const QString &dataDirectory)
{
    return platform::FindFile(dataDirectory, S("busy.txt"));
}

bool BusyFile::create()
{
    // A second create() on the same object keeps its file and reports success.
    if (m_created)
        return true;
    // Another spelling of the name counts as the same file.
    if (!find(m_dir).isEmpty())
        return false;
    m_path = QDir(m_dir).filePath(S("busy.txt"));
    const QByteArray path = QFile::encodeName(m_path);
    // O_EXCL makes creating the file atomic: of two workstations that both passed the check above,
    // only one succeeds and the other gets false. The file stays empty, and its mode is further
    // limited by the umask.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0664);
    if (fd < 0)
        return false;
    ::close(fd);
    m_created = true;
    return true;
}

void BusyFile::remove()
{
    if (!m_created)
        return;
    if (!QFile::remove(m_path))
        qWarning("Cannot delete %s", qPrintable(m_path));
    // The flag is cleared even when the delete fails, so the destructor does not try again.
    m_created = false;
}

QString StartOfDayMarkerName(QDate day)
{
    return TodayStamp(day) + S("OpenInv.txt");
}

bool StartOfDayDone(const QString &dataDirectory, QDate day)
{
    // The marker counts as present whatever case its name has on disk, since it is located with
    // FindFile.
    return !platform::FindFile(dataDirectory, StartOfDayMarkerName(day)).isEmpty();
}

bool EmptyPricesIfStale(const QString &pricesDirectory, QDate today)
{
    const QString marker = platform::FindFile(pricesDirectory, S("varnwell.txt"));
    if (marker.isEmpty())
        return false;
    const QDateTime dated = platform::FileDateOf(marker);
    // The prices are stale only when the marker's date is more than ten days back: with today on
    // day 20 of a month, a marker from day 10 is kept and one from day 9 empties the folder. An
    // unreadable date keeps everything.
    if (!dated.isValid() || dated.date() >= today.addDays(-10))
        return false;
    const QDir dir(pricesDirectory);
    // Every plain and hidden file goes, the marker included, but subfolders stay. True is returned
    // even if some deletes fail.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        if (!QFile::remove(dir.filePath(name)))
            qWarning("Cannot delete %s", qPrintable(dir.filePath(name)));
    return true;
}

QString MainWindowCaption(const QString &company, bool viewingStation, QDate dataDate, const QString &dateFormat)
{
    if (viewingStation)
        return S("[MULTICO] - ") + company + S(" using DATA from ") + dataDate.toString(dateFormat);
    const QString title = S("VARNWELL GARAGE MANAGER");
    // The company name is trimmed, and an empty one leaves just the title.
    return company.trimmed().isEmpty() ? title : title + QLatin1Char(' ') + company.trimmed();
}

int MovementHistoryMonths(store::Store &store, QDate today)
{
    // The oldest date straight from the date index (a first row in date order would also sort
    // by row identity, which the index cannot serve on millions of movements).
    QSqlQuery q = store.exec(S("SELECT MIN(") + store.f(S("tracer"), S("Date")) + S(") FROM ") + store.t(S("tracer")));
    // An empty movement table gives NULL, which counts as no history.
    if (!q.next() || q.isNull(0))
        return 0;
    const QVariant value = q.value(0);
    // The minimum may arrive as a date-time, an ISO date-time text or a text beginning with an ISO
    // date, depending on the backend, so each form is tried in turn.
    QDate date = value.toDateTime().date();
    if (!date.isValid())
        date = QDateTime::fromString(value.toString(), Qt::ISODate).date();
    if (!date.isValid())
        date = QDate::fromString(value.toString().left(10), Qt::ISODate);
    if (!date.isValid())
        return 0;
    // Days are divided by 30.5 and rounded to the nearest month: 366 days gives 12 and 200 days
    // gives 7 (6.56). An oldest date after today gives a negative count.
    return int(std::lround(double(date.daysTo(today)) / 30.5));
}

QString NetworkFileSystemOf(const QString &path)
{
    struct statfs fs {};
    // A failed statfs counts as a local file system.
    if (::statfs(QFile::encodeName(path).constData(), &fs) != 0)
        return {};
    // The type is compared as unsigned long so that values with the top bit set match whatever
    // signedness f_type has. Any type not listed, including every local disk, gives an empty name.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL: return S("nfs");
    case 0xFF534D42UL: return S("cifs");
    case 0xFE534D42UL: return S("smb2");
    case 0x517BUL: return S("smb");
    case 0x65735546UL: return S("fuse");
    case 0x564CUL: return S("ncp");
    case 0x6B414653UL: return S("afs");
    case 0x01021997UL: return S("9p");
    default: return {};
    }
}

// ---- the sequence ---------------------------------------------------------------------------

Startup::Startup(StartupEnvironment env, StartupHooks hooks) : m_env(std::move(env)), m_hooks(std::move(hooks))
{
    // The context shares the environment's services and points at this object's settings, so hooks
    // see each setting as the steps fill it in.
    m_ctx.prompter = m_env.prompter;
    m_ctx.clock = m_env.clock;
    m_ctx.waiter = m_env.waiter;
    m_ctx.registry = m_env.registry;
    m_ctx.shell = m_env.shell;
    m_ctx.settings = &m_settings;
    m_settings.computerName = m_env.computerName;
    m_settings.userName = m_env.userName;
    m_settings.version = m_env.version;
    m_settings.currencySymbol = m_env.currencySymbol;
}

Startup::~Startup()
{
    // When formDestroy has not run, the running count is lowered here. A store error is only
    // logged, so the destructor does not throw.
    if (!m_destroyed && m_sessions) {
        try {
            formDestroy();
        } catch (const store::StoreError &e) {
            qWarning("Running count not lowered: %s", qPrintable(e.message()));
        }
    }
}

Startup::Result Startup::end(const QString &reason)
{
    // The reason is kept for the caller of run(), so each step can stop with "return
    // end(message)".
    m_endReason = reason;
    return Result::End;
}

void Startup::advance(int percent, const QString &status, const platform::Progress &progress)
{
    // Steps add percentages, capped at 100: createData adds 15 and then 20, and formCreate starts
    // again from 0. progress receives a fraction from 0 to 1.
    m_percent = std::min(100, m_percent + percent);
    progress(m_percent / 100.0, status);
}

bool Startup::openStore()
{
    try {
        // m_store and m_ctx.store change only on success; on failure the message is shown and
        // becomes the end reason.
        m_store = store::Store::open(*m_location);
    } catch (const store::StoreError &e) {
        m_env.prompter->error(e.message());
        m_endReason = e.message();
        return false;
    }
    m_ctx.store = m_store.get();
    return true;
}

Startup::Result Startup::beforeSplash()
{
    platform::Prompter &prompter = *m_env.prompter;
    QString error;
    // The data alias from the registry is combined with the --data and store options to find the
    // store.
    const QString alias = m_env.registry->text(setting::kAliases, setting::kDataAlias);
    m_location = ResolveStoreLocation(m_env.dataOption, m_env.storeOption, alias, &error);
    if (!m_location) {
        prompter.error(error);
        return end(error);
    }
    // A first start on the default location, or on a directory named with --data for this run,
    // makes the directory; a configured one that is missing (a network share that is not there)
    // stops the start-up below.
    const QString dataDir = m_location->dataDirectory;
    // The check is a plain prefix test on the cleaned default folder, so any path starting with it
    // counts as the default location.
    if (!QFileInfo(dataDir).isDir()
        && (dataDir.startsWith(QDir::cleanPath(DefaultDataDirectory())) || !m_env.dataOption.isEmpty()))
        QDir().mkpath(dataDir);
    // Read again after the possible mkpath, so a folder just made counts as present.
    const bool haveDir = QFileInfo(dataDir).isDir();

    // 1. Clock check against the newest issued invoice.
    if (haveDir || m_location->backend == store::StoreLocation::Backend::PostgreSQL) {
        if (!openStore())
            return Result::End;
        try {
            if (!CheckHistoryClock(*m_store, prompter, m_env.clock->today()))
                return end(HistoryClockMessage());
        } catch (const store::StoreError &e) {
            prompter.warn(SystemTableMessage());
            return end(e.message());
        }
    }

    // 2. One copy per machine.
    if (m_env.singleInstance) {
        // The guard is kept as a member, so the machine-wide lock is held for as long as this
        // object lives.
        m_guard = std::make_unique<platform::InstanceGuard>(kInstanceName, m_env.instanceDirectory);
        if (!m_guard->tryAcquire()) {
            prompter.warn(SingleInstanceMessage());
            return end(SingleInstanceMessage());
        }
    }

    // 4. Busy-file prompt.
    if (haveDir) {
        const QString busy = BusyFile::find(dataDir);
        if (!busy.isEmpty()) {
            // Declining ends the start-up. Agreeing deletes the other file; a failed delete only
            // warns and the start-up goes on.
            if (!prompter.confirm(BusyFileQuestion()))
                return end(BusyFileQuestion());
            if (!QFile::remove(busy))
                qWarning("Cannot delete %s", qPrintable(busy));
            prompter.inform(BusyFileDeletedMessage());
        }
    }
    return Result::Continue;
}

void Startup::makeLog()
{
    // A LocalLog path in the registry wins; otherwise the fallback log lives in this workstation's
    // private folder.
    QString fallback = m_env.registry->text(setting::kPaths, setting::kLocalLog);
    if (fallback.isEmpty())
        fallback = QDir(m_settings.dirs.privateDir).filePath(S("LocalLog.txt"));
    m_settings.fallbackLog = fallback;
    ActivityLogConfig config;
    config.logFile = QDir(m_settings.dirs.data).filePath(S("log.txt"));
    config.fallbackFile = fallback;
    config.oldLogsDir = m_settings.dirs.oldLogs();
    config.computerName = m_settings.computerName;
    config.userName = m_settings.userName;
    config.dateFormat = m_settings.dateFormat;
    // The pointer is captured now, so makeLog must run after any store reopen (createData calls it
    // after the branch choice). The switch is read from System on each entry, and an unreadable
    // switch skips that entry.
    store::Store *store = m_store.get();
    m_log = std::make_unique<ActivityLog>(config, *m_env.clock, *m_env.waiter, [store]() {
        try {
            const auto system = store->first(S("System"));
            return system && system->logical(S("Log File"));
        } catch (const store::StoreError &e) {
            qWarning("Log switch unreadable, entry not written: %s", qPrintable(e.message()));
            return false;
        }
    });
    m_ctx.log = m_log.get();
}

Startup::Result Startup::createData(const platform::Progress &progress)
{
    platform::Prompter &prompter = *m_env.prompter;
    const QDate today = m_env.clock->today();

    // 6. The busy file around the data module: the data directory must be there.
    if (!m_location || !QFileInfo(m_location->dataDirectory).isDir()) {
        prompter.inform(DataDirectoryMissingMessage());
        return end(DataDirectoryMissingMessage());
    }
    {
        // The busy file lasts only to the end of this block; its destructor removes it if create()
        // made it, and create()'s result is not checked.
        BusyFile busy(m_location->dataDirectory);
        busy.create();
        advance(15, {}, progress);
    }
    // The store is opened here when beforeSplash skipped it because the folder was missing and the
    // backend is not PostgreSQL.
    if (!m_store && !openStore())
        return Result::End;

    try {
        // ApplicationDataCreate 1. A store without tables is a first start: lay them down.
        if (!m_store->hasSchema())
            InitializeStore(*m_store);
        // An older store is brought up to date before anything reads it; a newer one is refused.
        store::UpgradeSchemaOnStart(*m_store, [this, &progress](const QString &waiting) {
            progress(m_percent / 100.0, waiting);
        });
        if (m_hooks.schemaUpgrade)
            m_hooks.schemaUpgrade(m_ctx);
        // A store made by an earlier version gains its text search indexes.
        store::ensureTextIndexes(*m_store);

        // 2.-5. Directories.
        QString root = m_env.registry->text(setting::kPaths, setting::kProgramRoot);
        if (root.isEmpty())
            root = m_env.programRoot;
        m_settings.dirs = Directories::form(root, m_location->dataDirectory,
                                            m_env.registry->text(setting::kPaths, setting::kStockShare));
        for (const char *obsolete : {"support.exe", "repair.exe", "repair.ini", "help.exe"}) {
            // Each obsolete utility is found in any spelling of its name, and a failed delete is
            // ignored.
            const QString f = platform::FindFile(m_settings.dirs.utilities, QString::fromLatin1(obsolete));
            if (!f.isEmpty())
                QFile::remove(f);
        }
        QDir().mkpath(m_settings.dirs.reports);
        QDir().mkpath(m_settings.dirs.prices);
        // How amounts and dates look is the company's setting, filled from this user's locale
        // the first time.
        const Conventions conventions = CompanyConventions(
            *m_store, {QString(m_env.currencySymbol), FourDigitYearDateFormat(m_env.localeDateFormat)});
        m_settings.dateFormat = conventions.dateFormat;
        m_settings.currencySymbol = conventions.currencySymbol.isEmpty() ? m_env.currencySymbol
                                                                         : conventions.currencySymbol;
        // A private folder that cannot be made or written stops the start-up, after its lock files
        // have been removed.
        if (!QDir().mkpath(m_settings.dirs.privateDir) || !QFileInfo(m_settings.dirs.privateDir).isWritable()) {
            const QDir priv(m_settings.dirs.privateDir);
            for (const QString &lck : priv.entryList({S("*.lck")}, QDir::Files))
                QFile::remove(priv.filePath(lck));
            prompter.inform(PrivateDirectoryMessage());
            return end(PrivateDirectoryMessage());
        }
        QDir().mkpath(m_settings.dirs.netReport);

        // 6. Multi-company viewing station.
        const QString databank = m_env.registry->text(setting::kAliases, setting::kDatabankAlias);
        // Any non-empty databank alias turns this workstation into a viewing station, even when
        // the folder it names is missing.
        if (!databank.isEmpty()) {
            m_settings.viewingStation = true;
            m_settings.databankDirectory = databank;
            if (!QFileInfo(databank).isDir()) {
                prompter.inform(DatabankMissingMessage());
                // With the databank missing, the user may go on with the data already on this
                // computer; otherwise the start-up ends.
                if (!prompter.confirm(DatabankContinueQuestion()))
                    return end(DatabankContinueQuestion());
            } else if (m_hooks.chooseBranch) {
                const BranchChoice choice = m_hooks.chooseBranch(m_ctx);
                if (choice == BranchChoice::EndProgram)
                    return end(S("Closed"));
                if (choice == BranchChoice::Loaded) {
                    // The context's pointer is cleared before the old store is released, so it
                    // never points at a closed store. The store is then opened again on the
                    // location the branch choice set.
                    m_ctx.store = nullptr;
                    m_store.reset();
                    if (!openStore())
                        return Result::End;
                    if (!m_store->hasSchema())
                        InitializeStore(*m_store);
                }
            }
        }

        // 7. The System record.
        std::optional<Row> system;
        try {
            system = m_store->first(S("System"));
        } catch (const store::StoreError &e) {
            // A read error is only logged and then handled the same way as a missing System
            // record.
            qWarning("System unreadable: %s", qPrintable(e.message()));
        }
        if (!system) {
            prompter.warn(SystemTableMessage());
            return end(SystemTableMessage());
        }

        // 8. Settings from System, and its defaults where empty.
        m_settings.partPrefix = system->text(S("Part Prefix")).trimmed();
        m_settings.company = system->text(S("Company")).trimmed();
        m_settings.printList = system->logical(S("PrintList"));
        m_settings.oneOff = system->logical(S("OneOff"));
        m_settings.tuneVat = system->logical(S("TuneVat"));
        // An empty WebDefRetail counts as true, matching the default written below.
        m_settings.webDefRetail = system->isNull(S("WebDefRetail")) || system->logical(S("WebDefRetail"));
        Row defaults;
        if (system->isNull(S("ReIndex")))
            defaults.set(S("ReIndex"), today);
        // A currency factor of zero counts as empty and becomes 1.
        if (system->isNull(S("Currency factor")) || system->number(S("Currency factor")) == 0.0)
            defaults.set(S("Currency factor"), 1.0);
        if (system->isNull(S("WebDefRetail")))
            defaults.set(S("WebDefRetail"), true);
        // Only the fields that were empty are written, in one transaction.
        if (!defaults.isEmpty()) {
            store::Transaction tx(*m_store);
            m_store->update(S("System"), defaults, {});
            tx.commit();
        }

        // 9. A viewing station keeps its reports per branch.
        if (m_settings.viewingStation && !m_settings.partPrefix.isEmpty()) {
            // For prefix "ABC01" the reports go to "<reports>/ABC01", so makeLog and the version
            // file that follow use the branch folder.
            m_settings.dirs.reports = QDir(m_settings.dirs.reports).filePath(m_settings.partPrefix);
            QDir().mkpath(m_settings.dirs.reports);
        }
        makeLog();

        // 11. A price update running elsewhere.
        const QString prices = platform::FindFile(m_settings.dirs.data, S("prices.txt"));
        if (!prices.isEmpty()) {
            // Declining ends the start-up; agreeing deletes the marker and goes on.
            if (!prompter.confirm(PriceUpdateQuestion()))
                return end(PriceUpdateQuestion());
            QFile::remove(prices);
        }

        // 12. The store's file system: an SQLite store shared over the network is not safe.
        if (m_store->isSQLite() && !m_settings.viewingStation) {
            const QString fs = NetworkFileSystemOf(m_settings.dirs.data);
            if (!fs.isEmpty()) {
                // Each distinct host in the session table counts as one computer using the store.
                QSqlQuery q = m_store->exec(S("SELECT COUNT(DISTINCT %1) FROM %2")
                                                .arg(m_store->f(S("_Session"), S("Host")), m_store->t(S("_Session"))));
                const int hosts = q.next() ? q.value(0).toInt() : 0;
                // The write-ahead log's shared memory does not work across computers: use the
                // rollback journal, which relies only on file locks.
                try {
                    // The journal mode is changed on any network file system, but the warning
                    // below appears only when more than one host is recorded.
                    m_store->exec(S("PRAGMA journal_mode=DELETE"));
                } catch (const store::StoreError &e) {
                    qWarning("Journal mode unchanged: %s", qPrintable(e.message()));
                }
                if (hosts > 1)
                    prompter.warn(NetworkStoreWarning(fs));
            }
        }

        // 13. Graphics and the stock level parameters.
        if (auto v = m_store->first(S("Varnwell"))) {
            m_settings.rt = v->logical(S("RT"));
            m_settings.sentDeadStock = v->logical(S("SentDeadStock"));
            m_settings.gotDeadStock = v->logical(S("GotDeadStock"));
            m_settings.useDeadStock = v->logical(S("UseDeadStock"));
            m_settings.sellIn = v->logical(S("SellIn"));
        }
        // 14.-17.
        m_settings.customerCount = m_store->count(S("Customer"));
        // ShowEstimates is defaulted here because it is read now, before ApplyWorkstationDefaults
        // runs in formCreate.
        if (!m_env.registry->contains(setting::kThisComputer, S("ShowEstimates")))
            m_env.registry->setValue(setting::kThisComputer, S("ShowEstimates"), true);
        m_settings.showEstimates = m_env.registry->flag(setting::kThisComputer, S("ShowEstimates"), true);
        m_settings.stockCount = m_store->count(S("Stock"));
    } catch (const store::StoreError &e) {
        prompter.error(e.message());
        return end(e.message());
    }
    advance(20, {}, progress);
    return Result::Continue;
}

bool Startup::runStartOfDay(const platform::Progress &progress)
{
    const QString dataDir = m_settings.dirs.data;
    const QDate today = m_env.clock->today();
    // The busy file is held until this function returns and is then removed by the destructor.
    BusyFile busy(dataDir);
    // Of two workstations starting at once only the one that created the busy file does the work;
    // one that finds the marker once it holds the file was beaten to it.
    if (!busy.create() || StartOfDayDone(dataDir, today))
        return false;
    try {
        if (m_hooks.startOfDay)
            // A step's status advances the bar; a status within a step (fraction below 0) only
            // changes the text.
            m_hooks.startOfDay(m_ctx, [this, &progress](double fraction, const QString &status) {
                // Any fraction of zero or more adds 10 percent whatever its value; a negative one
                // only changes the text.
                if (fraction < 0)
                    progress(m_percent / 100.0, status);
                else
                    advance(10, status, progress);
            });
        // File cleaning writes the day's marker with its snapshot; without it the marker is
        // written empty, so the work is not repeated today.
        if (!StartOfDayDone(dataDir, today)) {
            QFile marker(QDir(dataDir).filePath(StartOfDayMarkerName(today)));
            if (!marker.open(QIODevice::WriteOnly))
                qWarning("Cannot write %s; the start-of-day work runs again next time", qPrintable(marker.fileName()));
        }
        // Order files: yesterday's day file becomes the previous one.
        const QString prev = platform::FindFile(m_settings.dirs.netReport, S("OrdPrev.txt"));
        // The old previous file is deleted first, since QFile::rename does not overwrite an
        // existing target.
        if (!prev.isEmpty())
            QFile::remove(prev);
        const QString day = platform::FindFile(m_settings.dirs.netReport, S("OrdDay.txt"));
        if (!day.isEmpty())
            QFile::rename(day, QDir(m_settings.dirs.netReport).filePath(S("OrdPrev.txt")));
        // movementMonths is filled in formCreate before this runs, so the dead-stock list needs
        // more than six months of movements.
        if (m_settings.movementMonths > 6 && m_hooks.deadStockList)
            m_hooks.deadStockList(m_ctx);
    } catch (const store::StoreError &e) {
        // A store error is shown but still counts as a run, and the open stock check below runs
        // anyway.
        m_env.prompter->error(e.message());
    }
    if (m_hooks.openStockCheck)
        m_hooks.openStockCheck(m_ctx);
    return true;
}

Startup::Result Startup::formCreate(const platform::Progress &progress)
{
    platform::Prompter &prompter = *m_env.prompter;
    platform::Registry &registry = *m_env.registry;
    const QDate today = m_env.clock->today();
    try {
        // 1.-3.
        const QString elf = platform::FindFile(m_settings.dirs.program, S("lumora4.elf"));
        if (!elf.isEmpty())
            QFile::remove(elf);
        // The bar starts again from zero for the main window's steps.
        m_percent = 0;
        progress(0.0, {});
        m_frame.pricesEmptied = EmptyPricesIfStale(m_settings.dirs.prices, today);

        // 4. Caption.
        QDate dataDate;
        if (m_settings.viewingStation)
            dataDate = platform::FileDateOf(platform::FindFile(m_settings.dirs.data, S("Branch.txt"))).date();
        m_frame.caption = MainWindowCaption(m_settings.company, m_settings.viewingStation, dataDate,
                                            m_settings.dateFormat);

        // 5. System defaults.
        const auto system = m_store->first(S("System"));
        if (!system) {
            prompter.warn(SystemTableMessage());
            return end(SystemTableMessage());
        }
        // The log switch is read again here, after createData's defaults.
        m_frame.logActivated = system->logical(S("Log File"));
        Row defaults;
        if (system->isNull(S("Labour")))
            defaults.set(S("Labour"), false);
        if (system->isNull(S("Reminder")))
            defaults.set(S("Reminder"), false);
        if (system->isNull(S("Customer Notes")))
            defaults.set(S("Customer Notes"), true);
        if (!defaults.isEmpty()) {
            store::Transaction tx(*m_store);
            m_store->update(S("System"), defaults, {});
            tx.commit();
        }

        // 6.-8.
        m_frame.firstInvoiceMenuVisible = m_store->count(S("Histhead")) == 0;
        m_settings.movementMonths = MovementHistoryMonths(*m_store, today);
        m_frame.deadStockCaptions = DeadStockCaptions(m_settings.currencySymbol);

        // 9. Workstation settings; this workstation runs.
        progress(m_percent / 100.0, S("Checking registry . . ."));
        // The result is not used. The reports folder in m_settings is already the branch one on a
        // viewing station.
        ApplyWorkstationDefaults(registry, m_settings, m_env.clock->now());
        m_settings.stickyList = registry.flag(setting::kThisComputer, S("StickyInvoice"), false);
        // Only the first character of Filter counts, in upper case, and an empty value becomes
        // "A".
        m_frame.locationCode = registry.text(setting::kThisComputer, S("Filter"), S("A")).left(1).toUpper();
        if (m_frame.locationCode.isEmpty())
            m_frame.locationCode = S("A");
        // The backup hook runs only when Automated is exactly "true"; formClose uses the same test
        // on the way out.
        if (!m_settings.viewingStation && registry.text(setting::kBackup, S("Automated")) == QLatin1String("true")
            && m_hooks.logOnBackup)
            m_hooks.logOnBackup(m_ctx);
        // The session identity includes this process's id and the start time.
        m_sessions = std::make_unique<store::Sessions>(
            *m_store, store::Sessions::Identity{m_settings.computerName, m_settings.userName, qint64(::getpid()),
                                                m_env.clock->now()},
            *m_env.clock);
        m_ctx.sessions = m_sessions.get();
        // The in-use count is raised here, and formDestroy lowers it again with the same
        // viewing-station condition.
        if (!m_settings.viewingStation)
            UpdateInUse(*m_store, *m_sessions);
        advance(15, S("Checking registry . . ."), progress);

        // 10. Start-of-day work, once a day, on the first workstation.
        if (!m_settings.viewingStation && !StartOfDayDone(m_settings.dirs.data, today))
            m_frame.startOfDayRan = runStartOfDay(progress);

        // 11.-12.
        advance(15, {}, progress);
        advance(15, {}, progress);
        // This is passed straight to progress, so m_percent stays unchanged.
        progress(-1.0, S("Loading program . . ."));

        // 13. Version, log-on line and the communications role.
        m_frame.helpCaption = S("Program Version ") + m_settings.version;
        if (m_log)
            m_log->write(S("LOGGED ON - ") + m_frame.helpCaption);
        const QString comms = system->text(S("Comms")).trimmed();
        // This workstation is the communications computer only when System "Comms" names it,
        // ignoring case; an empty value names none.
        m_settings.commsComputer = !comms.isEmpty() && comms.compare(m_settings.computerName, Qt::CaseInsensitive) == 0;
        if (m_settings.commsComputer && m_hooks.startDatabankTimer)
            m_hooks.startDatabankTimer(m_ctx);
    } catch (const store::StoreError &e) {
        prompter.error(e.message());
        return end(e.message());
    }
    return Result::Continue;
}

bool Startup::formActivate()
{
    // Without a log there is nothing to rotate, and the result is false.
    return m_log && m_log->rotateIfLarge(*m_env.prompter);
}

void Startup::formClose()
{
    if (!m_settings.viewingStation
        && m_env.registry->text(setting::kBackup, S("Automated")) == QLatin1String("true") && m_hooks.logOffBackup)
        m_hooks.logOffBackup(m_ctx);
}

void Startup::formDestroy()
{
    // Repeated calls, including the one from the destructor, do nothing after the first.
    if (m_destroyed)
        return;
    m_destroyed = true;
    // The in-use count is lowered only when formCreate made a session and this is not a viewing
    // station.
    if (m_sessions && m_store && !m_settings.viewingStation)
        UpdateInUse(*m_store, *m_sessions, true);
    m_ctx.sessions = nullptr;
    m_sessions.reset();
}

Startup::Result Startup::run(const platform::Progress &progress)
{
    // The three phases run in order and the first End stops the rest; the reason stays in
    // m_endReason.
    if (beforeSplash() == Result::End)
        return Result::End;
    if (createData(progress) == Result::End)
        return Result::End;
    return formCreate(progress);
}

} // namespace lumora
