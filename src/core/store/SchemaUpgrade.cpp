// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/SchemaUpgrade.h"

#include "store/Store.h"

#include <QFileInfo>
#include <QSqlRecord>
#include <QSet>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lumora::store {

namespace {

using S = QString;

/// What one step would change, and whether it changes it.
struct Plan {
    // When false, the steps still run and note their changes but write nothing, which is how a
    // check-only run builds its list.
    bool apply = true;
    QStringList changes;
    // In a check run nothing is added, so a later step can find the same missing field again. The
    // set keeps such a change to one line and makes it at most once.
    QSet<QString> noted;
    /// Records a change once; true when it is new (the caller then makes it, when applying).
    bool note(const QString &change)
    {
        if (noted.contains(change))
            return false;
        noted.insert(change);
        changes << change;
        return true;
    }
};

// version is the schema version the step leaves behind, title goes to the status callback, and run
// does the work against the plan.
struct Step {
    int version;
    QString title;
    std::function<void(Store &, Plan &)> run;
};

/// Whether the store's table has the field; a table the store lacks counts as having it (the
/// table is created whole).
bool hasField(Store &store, const QString &table, const QString &field)
{
    // Resolves the catalogue's spelling of the table first. A table the store lacks answers true
    // so that nothing is added to it, because createTables makes it whole. Column names are
    // compared without case.
    const QString name = store.table(table).name;
    if (!store.existingTables().contains(name))
        return true;
    const QSqlRecord columns = store.database().record(Store::quote(name));
    for (int i = 0; i < columns.count(); ++i)
        if (columns.fieldName(i).compare(field, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

/// Adds a field when the table lacks it; true when it was (or would be) added.
bool addFieldIfMissing(Store &store, Plan &plan, const QString &table, const QString &field)
{
    // Returns true even in a check run, or when the change was already noted, meaning the field is
    // missing. Callers use that to set a first value.
    if (hasField(store, table, field))
        return false;
    // The note uses the catalogue's spellings, so the same field written in another case is still
    // the same change.
    if (plan.note(S("add field %1.%2").arg(store.table(table).name, store.field(table, field).name)) && plan.apply)
        store.addField(table, field);
    return true;
}

/// Every field declared up to the version that the store's tables still lack.
void addDeclaredFields(Store &store, Plan &plan, int upToVersion)
{
    // Each name is "Table.Field"; the part before the first dot is the table and the rest is the
    // field.
    for (const QString &name : store.missingFields(upToVersion)) {
        const int dot = name.indexOf(QLatin1Char('.'));
        if (plan.note(S("add field ") + name) && plan.apply)
            store.addField(name.left(dot), name.mid(dot + 1));
    }
}

/// The fields, reference rows and table that stores of the first release (and stores imported
/// from the older system's tables) lack.
void secondRelease(Store &store, Plan &plan)
{
    // System switches that came later start switched on, but only in the run that adds them.
    for (const char *flag : {"WebDefRetail", "OneOff", "PrevRef"}) {
        const QString field = QString::fromLatin1(flag);
        // The later switches are set on only in the run that adds the field. A store that already
        // has the field keeps whatever value it holds. The update is given an empty condition
        // list.
        if (addFieldIfMissing(store, plan, S("System"), field) && plan.apply)
            store.update(S("System"), Row{{field, true}}, {});
    }
    // Unlike the switches, this field starts as false.
    if (addFieldIfMissing(store, plan, S("Notes"), S("Purchase")) && plan.apply)
        store.update(S("Notes"), Row{{S("Purchase"), false}}, {});
    addFieldIfMissing(store, plan, S("Customer"), S("Country"));
    addFieldIfMissing(store, plan, S("Orders"), S("OrderNum"));

    // The payment methods PayPal and BACS.
    const QList<std::pair<QString, QString>> payments{{S("p5"), S("PAYPAL")}, {S("p6"), S("BACS")}};
    for (const auto &[code, method] : payments) {
        // A code whose row already holds the right method is left alone. Otherwise the existing
        // row is corrected, or a new row is inserted when there is none.
        const auto row = store.findKey(S("Payment"), {code});
        if (row && row->text(S("Pay Method")) == method)
            continue;
        if (plan.note(S("payment method %1 := %2").arg(code, method)) && plan.apply) {
            if (row)
                store.update(S("Payment"), Row{{S("Pay Method"), method}}, {Equals(S("Payment #"), code)});
            else
                store.insert(S("Payment"), Row{{S("Payment #"), code}, {S("Pay Method"), method}});
        }
    }

    // Their accounts mapping, and the Sage 2012 names of the older payment codes.
    struct Mapping {
        // Plain character strings keep the table compact; each is turned into a QString where it
        // is used.
        const char *program, *type, *exportField, *importField;
    };
    const Mapping added[] = {
        {"Quickbooks >2007", "p5", "Sale by PAYPAL", "PAYPAL"}, {"Sage 2012", "p5", "Sale by PAYPAL", "1252"},
        {"Sage Line 50", "p5", "Sale by PAYPAL", "1252"},       {"Quickbooks >2007", "p6", "Sale by BACS", "BACS"},
        {"Sage 2012", "p6", "Sale by BACS", "1200"},           {"Sage Line 50", "p6", "Sale by BACS", "1200"},
    };
    for (const Mapping &m : added) {
        const QString program = QString::fromLatin1(m.program), type = QString::fromLatin1(m.type);
        // Only missing program/type rows are inserted. An existing row is kept as it stands, even
        // when its fields differ.
        if (store.findKey(S("Accounts"), {program, type}))
            continue;
        if (plan.note(S("accounts row %1 %2").arg(program, type)) && plan.apply)
            store.insert(S("Accounts"), Row{{S("Program"), program},
                                            {S("Type"), type},
                                            {S("ExportField"), QString::fromLatin1(m.exportField)},
                                            {S("ImportField"), QString::fromLatin1(m.importField)}});
    }
    const QList<std::pair<QString, QString>> sage{{S("p1"), S("Sale by CASH")},
                                                  {S("p2"), S("Sale by CHEQUE")},
                                                  {S("p3"), S("Sale by CREDIT CARD")},
                                                  {S("p4"), S("Sale by DEBIT CARD")}};
    for (const auto &[type, exportField] : sage) {
        const auto row = store.findKey(S("Accounts"), {S("Sage 2012"), type});
        // Only rows that exist and hold a different export name are corrected; missing rows for
        // these codes are not created here.
        if (!row || row->text(S("ExportField")) == exportField)
            continue;
        if (plan.note(S("accounts row Sage 2012 %1 := %2").arg(type, exportField)) && plan.apply)
            store.update(S("Accounts"), Row{{S("ExportField"), exportField}},
                         {Equals(S("Program"), S("Sage 2012")), Equals(S("Type"), type)});
    }
    // Then every other field declared up to version 2 that is still missing is added.
    addDeclaredFields(store, plan, 2);
}

/// Fields whose declared type was widened in this version get that type where the store still
/// holds the narrower one (PostgreSQL; SQLite integers are 64-bit already).
void widenDeclaredFields(Store &store, Plan &plan, int version)
{
    const QStringList present = store.existingTables();
    for (const TableDef &def : store.catalogue().tables()) {
        // Temporary tables and tables the store lacks are skipped, because the latter are created
        // with the declared type already.
        if (def.temporary || !present.contains(def.name))
            continue;
        for (const FieldDef &f : def.fields) {
            // Only fields widened in exactly this version count. A missing field is skipped here,
            // because addDeclaredFields adds it with the declared type, and the step runs that
            // first.
            if (f.widenedVersion != version || !hasField(store, def.name, f.name)
                || !store.isNarrowerThanDeclared(def.name, f.name))
                continue;
            if (plan.note(S("widen field %1.%2").arg(def.name, f.name)) && plan.apply)
                store.widenField(def.name, f.name);
        }
    }
}

/// Indexes declared in this version that the store's tables lack.
void addDeclaredIndexes(Store &store, Plan &plan, int version)
{
    const QStringList present = store.existingTables();
    const QStringList indexes = store.existingIndexes();
    for (const TableDef &def : store.catalogue().tables()) {
        if (def.temporary || !present.contains(def.name))
            continue;
        for (const IndexDef &ix : def.indexes) {
            // Text-search indexes are made elsewhere, so they are skipped. An index is present
            // when the store already holds its stored name.
            if (ix.sinceVersion != version || ix.textSearch || indexes.contains(Store::indexStoredName(def, ix)))
                continue;
            if (plan.note(S("add index %1.%2").arg(def.name, ix.name)) && plan.apply)
                store.exec(store.indexDdl(def, ix));
        }
    }
}

/// The ordered migration steps; a step's version is the schema version it leaves behind.
const std::vector<Step> &steps()
{
    // Steps are listed in ascending version; UpgradeSchema runs those above the store's version,
    // up to the program's. The list is built once.
    static const std::vector<Step> list{
        {2, S("Adding the fields and rows of the second release"), secondRelease},
        {3, S("Adding the company's currency and date settings and the reminders' sent date"),
         [](Store &store, Plan &plan) { addDeclaredFields(store, plan, 3); }},
        {4, S("Widening the book-keeping batch number past 32767"),
         [](Store &store, Plan &plan) {
             addDeclaredFields(store, plan, 4);
             widenDeclaredFields(store, plan, 4);
         }},
        {5, S("Indexing the movements and history lines by part"),
         [](Store &store, Plan &plan) {
             addDeclaredFields(store, plan, 5);
             addDeclaredIndexes(store, plan, 5);
         }},
    };
    return list;
}

/// Tables of the catalogue that the store lacks (created by the first step of every upgrade).
QStringList missingTables(Store &store)
{
    const QStringList present = store.existingTables();
    QStringList missing;
    // Temporary tables are never counted as missing, since they are created per run.
    for (const TableDef &def : store.catalogue().tables())
        if (!def.temporary && !present.contains(def.name))
            missing << def.name;
    return missing;
}

void createTables(Store &store, Plan &plan, const QStringList &tables)
{
    // Each table is noted once; its DDL may be several statements, run in the order given.
    for (const QString &name : tables)
        if (plan.note(S("create table ") + name) && plan.apply)
            for (const QString &statement : store.ddl(store.table(name)))
                store.exec(statement);
}

// The class and object pair names the advisory lock on PostgreSQL, so it has to stay different
// from the pair the sessions use.
constexpr int kLockClass = 0x4C56; ///< advisory lock class of the upgrade (sessions use 0x4C55)
constexpr int kLockObject = 1;

} // namespace

int ProgramSchemaVersion()
{
    // Follows the declarations: a field declared with a higher since() raises this version even
    // when there is no step for it.
    return Catalogue::system().version();
}

QString NewerStoreMessage(int storeVersion, int programVersion)
{
    return S("This data was written by a newer version of Lumora (data version %1; this program knows "
             "version %2).\r\nIt has not been opened, so that nothing in it is lost.\r\n\r\nPlease install the "
             "newer version of Lumora on this computer.")
        .arg(storeVersion)
        .arg(programVersion);
}

QString UpgradeWaitMessage()
{
    return S("Another workstation is bringing the data up to date for this version of Lumora . . . please wait");
}

UpgradeLock::UpgradeLock(Store &store) : m_store(store)
{
}

UpgradeLock::~UpgradeLock()
{
    // release can throw on PostgreSQL, and a destructor must not. The lock then goes when the
    // connection ends.
    try {
        release();
    } catch (const StoreError &e) {
        qWarning("Upgrade lock not released (it goes with the connection): %s", qPrintable(e.message()));
    }
    // Closing the descriptor also drops any flock still held on it.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool UpgradeLock::tryAcquire()
{
    // Calling it again while holding the lock succeeds at once.
    if (m_held)
        return true;
    if (m_store.isSQLite()) {
        if (m_fd < 0) {
            const QByteArray path = QFile::encodeName(m_store.location().sqliteFile() + S(".upgrade"));
            m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (m_fd < 0)
                throw StoreError(S("Cannot open the upgrade lock beside %1: %2")
                                     .arg(m_store.location().describe(), QString::fromLocal8Bit(strerror(errno))));
        }
        // A non-blocking exclusive flock, so a lock held through another open of the file makes
        // this return false at once.
        m_held = ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
        return m_held;
    }
    // pg_try_advisory_lock answers at once with true or false instead of waiting.
    QSqlQuery q = m_store.exec(S("SELECT pg_try_advisory_lock(?, ?)"), {kLockClass, kLockObject});
    m_held = q.next() && q.value(0).toBool();
    return m_held;
}

void UpgradeLock::acquire()
{
    if (m_held)
        return;
    if (m_store.isSQLite()) {
        // The non-blocking attempt comes first because it also opens the lock file. Only then does
        // the call block, retrying when a signal interrupts the wait.
        if (!tryAcquire()) {
            while (::flock(m_fd, LOCK_EX) != 0)
                if (errno != EINTR)
                    throw StoreError(S("Cannot take the upgrade lock of %1").arg(m_store.location().describe()));
            m_held = true;
        }
        return;
    }
    // pg_advisory_lock blocks until the other session releases the lock or ends.
    m_store.exec(S("SELECT pg_advisory_lock(?, ?)"), {kLockClass, kLockObject});
    m_held = true;
}

void UpgradeLock::release()
{
    if (!m_held)
        return;
    // The flag is cleared before unlocking, so if the unlock throws, the destructor's own release
    // does not try again.
    m_held = false;
    if (m_store.isSQLite())
        ::flock(m_fd, LOCK_UN);
    else
        m_store.exec(S("SELECT pg_advisory_unlock(?, ?)"), {kLockClass, kLockObject});
}

UpgradeReport UpgradeSchema(Store &store, const UpgradeOptions &options)
{
    UpgradeReport report;
    const int program = ProgramSchemaVersion();
    report.toVersion = program;
    // A store without tables is left for whatever creates it; the status is NoSchema.
    if (!store.hasSchema()) {
        report.status = UpgradeReport::Status::NoSchema;
        return report;
    }
    // Work is needed when the version is behind or when any catalogue table is absent, as in a
    // half-imported store at the current version.
    auto needsWork = [&](int version) { return version < program || !missingTables(store).isEmpty(); };
    report.fromVersion = store.schemaVersion();
    if (report.fromVersion > program) {
        report.status = UpgradeReport::Status::NewerStore;
        report.message = NewerStoreMessage(report.fromVersion, program);
        return report;
    }
    // Nothing to do: the status stays UpToDate.
    if (!needsWork(report.fromVersion))
        return report;

    Plan plan;
    // A check-only run takes no lock and writes nothing.
    plan.apply = !options.checkOnly;
    UpgradeLock lock(store);
    if (plan.apply) {
        // When the lock is taken, the run is reported as waited and the callback is told once. The
        // call then blocks until the other workstation lets go.
        if (!lock.tryAcquire()) {
            report.waited = true;
            if (options.waiting)
                options.waiting(UpgradeWaitMessage());
            lock.acquire();
        }
        // The workstation that held the lock may have done the work meanwhile.
        report.fromVersion = store.schemaVersion();
        // Another workstation may have run a newer program in the meantime.
        if (report.fromVersion > program) {
            report.status = UpgradeReport::Status::NewerStore;
            report.message = NewerStoreMessage(report.fromVersion, program);
            return report;
        }
        if (!needsWork(report.fromVersion))
            return report;
    }

    // In a check run the work only notes its changes. When applying, each step runs in its own
    // transaction that also records the step's version, so the version moves only together with
    // the changes. Version 0 leaves the recorded version alone.
    auto runStep = [&](const QString &title, const std::function<void()> &work, int version) {
        if (options.status)
            options.status(title);
        if (!plan.apply) {
            work();
            return;
        }
        Transaction tx(store);
        work();
        if (version > 0)
            store.setSchemaVersion(version);
        tx.commit();
    };
    // Missing tables are created before any step, so the steps' inserts and updates into reference
    // tables find their tables.
    const QStringList tables = missingTables(store);
    if (!tables.isEmpty())
        runStep(S("Creating the missing tables"), [&] { createTables(store, plan, tables); }, 0);
    // For a store at 2 and a program at 5, the steps for versions 3, 4 and 5 run in that order.
    for (const Step &step : steps())
        if (step.version > report.fromVersion && step.version <= program)
            runStep(step.title, [&] { step.run(store, plan); }, step.version);
    // Fields declared by a version without a step of its own.
    if (report.fromVersion < program || (!plan.apply && !missingTables(store).isEmpty()))
        runStep(S("Adding the declared fields"), [&] { addDeclaredFields(store, plan, program); }, program);
    // Released here after success; when a step throws, the lock's destructor releases it instead.
    if (plan.apply)
        lock.release();
    // Upgraded covers both a run that made changes and a check run that lists them.
    report.changes = plan.changes;
    report.status = UpgradeReport::Status::Upgraded;
    return report;
}

// Runs a full upgrade, never a check, with no status callback. A newer store becomes a StoreError
// carrying the message, while NoSchema comes back in the report.
UpgradeReport UpgradeSchemaOnStart(Store &store, const std::function<void(const QString &)> &waiting)
{
    UpgradeOptions options;
    options.waiting = waiting;
    UpgradeReport report = UpgradeSchema(store, options);
    if (report.status == UpgradeReport::Status::NewerStore)
        throw StoreError(report.message);
    return report;
}

} // namespace lumora::store
