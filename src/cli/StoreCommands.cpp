// SPDX-License-Identifier: GPL-3.0-or-later
// Commands on the store itself: init, info, sequence, table, lock.
#include "AdminContext.h"
#include "AdminLog.h"

#include "base/StrictNumber.h"
#include "app/ReferenceData.h"
#include "platform/CardVault.h"
#include "platform/SafeFile.h"
#include "platform/SystemInfo.h"
#include "store/Csv.h"
#include "store/Sequence.h"
#include "store/RecordLock.h"
#include "store/Sessions.h"
#include "store/TextIndex.h"

#include <QFile>
#include <QJsonArray>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace lumora::cli {

namespace {

using store::Store;

// Identifies this process to the session table by computer name, network user name, process id and
// the current time; cmdInfo and cmdLock both register through it.
store::Sessions::Identity identity(const platform::Clock &clock)
{
    return {platform::ComputerName(), platform::NetUserName(), qint64(::getpid()), clock.now()};
}

// Runs the store initialisation and reports both what it did and where: the JSON output always
// carries the table count, the list of reference rows added and the store's description, while the
// text line depends on whether anything changed.
int cmdInit(AdminContext &c)
{
    const lumora::InitializeResult r = lumora::InitializeStore(*c.store);
    c.out->object.insert(QStringLiteral("tablesCreated"), r.tablesCreated);
    c.out->object.insert(QStringLiteral("rowsAdded"), QJsonArray::fromStringList(r.rowsAdded));
    c.out->object.insert(QStringLiteral("store"), c.store->location().describe());
    if (!r.changed()) {
        c.out->line(QStringLiteral("The store at %1 already holds every table and reference row; nothing was changed.")
                     .arg(c.store->location().describe()));
    } else {
        c.out->line(QStringLiteral("Store ready at %1: %2 tables created, %3 reference rows added.")
                     .arg(c.store->location().describe())
                     .arg(r.tablesCreated)
                     .arg(r.rowsAdded.size()));
    }
    return c.out->finish(Ok);
}

// Prints the backend, location, schema version, live session count and a row count for each table;
// every fact goes both into the JSON object and onto a text line.
int cmdInfo(AdminContext &c)
{
    // Building Sessions with this command's identity is what makes the command itself one of the
    // live sessions that the next line subtracts.
    store::Sessions sessions(*c.store, identity(*c.clock), *c.clock);
    const int live = sessions.liveSessionCount() - 1; // not counting this command
    const bool sqlite = c.store->isSQLite();
    c.out->object.insert(QStringLiteral("backend"), sqlite ? QStringLiteral("sqlite") : QStringLiteral("postgresql"));
    c.out->object.insert(QStringLiteral("store"), c.store->location().describe());
    c.out->object.insert(QStringLiteral("dataDirectory"), c.store->location().dataDirectory);
    c.out->object.insert(QStringLiteral("schemaVersion"), c.store->schemaVersion());
    c.out->object.insert(QStringLiteral("liveSessions"), live);
    c.out->line(QStringLiteral("Backend:        %1").arg(sqlite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL")));
    c.out->line(QStringLiteral("Store:          %1").arg(c.store->location().describe()));
    c.out->line(QStringLiteral("Data directory: %1").arg(c.store->location().dataDirectory));
    c.out->line(QStringLiteral("Schema version: %1").arg(c.store->schemaVersion()));
    c.out->line(QStringLiteral("Live sessions:  %1").arg(live));
    QJsonObject counts;
    const QStringList present = c.store->existingTables();
    // Tables are walked in catalogue order; temporary and internal tables are skipped, and so is
    // any catalogue table the store does not actually hold, so count() is only run on tables that
    // exist.
    for (const store::TableDef &t : c.store->catalogue().tables()) {
        if (t.temporary || t.internal || !present.contains(t.name))
            continue;
        const qint64 n = c.store->count(t.name);
        counts.insert(t.name, n);
        // A field width of -20 left-aligns the table name in a 20-character column so the counts
        // line up.
        c.out->line(QStringLiteral("  %1 %2").arg(t.name, -20).arg(n));
    }
    c.out->object.insert(QStringLiteral("tables"), counts);
    return c.out->finish(Ok);
}

/// Rebuilds the text search indexes from their tables and refreshes the engine's statistics
/// (and, on SQLite, compacts the file).
int cmdMaintain(AdminContext &c)
{
    // Only the bare word "maintain" is accepted; any further argument gives the usage message and
    // nothing is touched.
    if (c.args.size() != 1)
        return c.out->finish(Usage, QStringLiteral("usage: maintain"));
    c.out->line(QStringLiteral("Rebuilding the text search indexes..."));
    // The returned names are put into the JSON output and their number is used in the closing
    // summary line.
    const QStringList rebuilt = store::rebuildTextIndexes(*c.store);
    c.out->object.insert(QStringLiteral("textIndexes"), QJsonArray::fromStringList(rebuilt));
    c.out->line(QStringLiteral("Rebuilding the indexes..."));
    // SQLite rebuilds every index in the file; PostgreSQL is limited to the current schema, whose
    // name is looked up first and quoted before it is put into the statement.
    if (c.store->isSQLite()) {
        c.store->exec(QStringLiteral("REINDEX"));
    } else {
        QSqlQuery schema = c.store->exec(QStringLiteral("SELECT current_schema()"));
        // With no row returned the name stays empty and is still quoted and used.
        const QString name = schema.next() ? schema.value(0).toString() : QString();
        // The lookup query is finished before the next statement runs on the same store.
        schema.finish();
        try {
            c.store->exec(QStringLiteral("REINDEX SCHEMA ") + store::Store::quote(name));
        } catch (const store::StoreError &e) {
            // Only the schema's owner may rebuild its indexes; the statistics are still refreshed.
            c.out->line(QStringLiteral("The indexes were left as they are: ") + e.message());
        }
    }
    c.out->line(QStringLiteral("Refreshing the statistics..."));
    // ANALYZE runs on both backends, including when the PostgreSQL re-index was refused above.
    c.store->exec(QStringLiteral("ANALYZE"));
    if (c.store->isSQLite()) {
        c.out->line(QStringLiteral("Compacting the store..."));
        // Compaction is done only on SQLite.
        c.store->exec(QStringLiteral("VACUUM"));
    }
    // The re-index reminder counts from this day.
    {
        store::Transaction tx(*c.store);
        // The System row's ReIndex field is set to today with an empty condition, inside a
        // transaction committed before the summary is printed.
        c.store->update(QStringLiteral("System"), store::Row{{QStringLiteral("ReIndex"), c.clock->today()}}, {});
        tx.commit();
    }
    c.out->line(QStringLiteral("Maintenance of %1 finished: %2 text search indexes rebuilt.")
                    .arg(c.store->location().describe())
                    .arg(rebuilt.size()));
    return c.out->finish(Ok);
}

int cmdSequence(AdminContext &c)
{
    // Exactly three words, "sequence next FIELD", are required; --step and --count travel as
    // options.
    if (c.args.size() != 3 || c.args.at(1) != QLatin1String("next"))
        return c.out->finish(Usage, QStringLiteral("usage: sequence next FIELD [--step N]"));
    QString refusal;
    // --step defaults to 1 and must be a whole number from 1 to INT32_MAX, so narrowing it to int
    // below cannot overflow; the parser's refusal text becomes the usage message.
    const auto stepGiven = c.isSet(QStringLiteral("step"))
        ? ParseFieldWholeNumber(QStringLiteral("--step"), c.option(QStringLiteral("step")), 1, INT32_MAX, &refusal)
        : std::optional<qint64>(1);
    if (!stepGiven)
        return c.out->finish(Usage, refusal);
    const int step = int(*stepGiven);
    // --count follows the same rule: default 1, range 1 to INT32_MAX.
    const auto countGiven = c.isSet(QStringLiteral("count"))
        ? ParseFieldWholeNumber(QStringLiteral("--count"), c.option(QStringLiteral("count")), 1, INT32_MAX, &refusal)
        : std::optional<qint64>(1);
    if (!countGiven)
        return c.out->finish(Usage, refusal);
    const int count = int(*countGiven);
    // The field is resolved through the Sequence table, so the invoice check below compares the
    // store's own spelling of the name, not the user's.
    const QString field = c.store->field(QStringLiteral("Sequence"), c.args.at(2)).name;
    c.out->object.insert(QStringLiteral("field"), field);
    // Invoice numbers drawn by hand leave gaps in the issued numbers: the owner's decision, logged.
    const bool invoiceCounter = field == QLatin1String("InvoiceNo");
    // The password is demanded before any number is drawn, so a refusal leaves the counter
    // untouched.
    if (invoiceCounter && !AccessPasswordFromStdin(c))
        return c.out->finish(Refused, QStringLiteral("Drawing invoice numbers needs the access password; nothing was drawn"));
    QJsonArray numbers;
    for (int i = 0; i < count; ++i) {
        // Each number is drawn on its own, as a workstation would draw it.
        const int n = store::NextSequenceNumber(*c.store, *c.prompter, *c.waiter, c.args.at(2), step);
        // A negative result means the counter was busy; the numbers already drawn are still placed
        // in the JSON output, and the message's CRLF line breaks become spaces so it prints on one
        // line.
        if (n < 0) {
            c.out->object.insert(QStringLiteral("numbers"), numbers);
            return c.out->finish(Refused, store::SequenceBusyMessage().replace(QLatin1String("\r\n"), QLatin1String(" ")));
        }
        numbers.append(n);
        c.out->line(QString::number(n));
    }
    // Only invoice numbers are logged; the log is built with a predicate that always returns true,
    // and writeAlways is used, so the entry is written in every case.
    if (invoiceCounter) {
        QStringList drawn;
        for (const auto &n : std::as_const(numbers))
            drawn << QString::number(n.toInt());
        ActivityLog log(AdminLogConfig(c), *c.clock, *c.waiter, [] { return true; });
        log.writeAlways(QStringLiteral("SEQUENCE - invoice numbers drawn by hand: ") + drawn.join(QStringLiteral(", ")));
    }
    // A single draw is reported under "number"; several are reported under "numbers" as an array.
    if (count == 1)
        c.out->object.insert(QStringLiteral("number"), numbers.first());
    else
        c.out->object.insert(QStringLiteral("numbers"), numbers);
    return c.out->finish(Ok);
}

/// The workstation's card vault as the table layer's sealer: the key is found (or made) only
/// when a secret is sealed or opened.
class VaultSealer final : public store::FieldSealer {
public:
    // The vault is built from the registry here, but no key is looked at until seal or open is
    // called.
    explicit VaultSealer(platform::Registry &registry) : m_vault(registry) {}
    QString seal(const QString &plain) override
    {
        // Sealing without a key throws, so the caller cannot store an unsealed secret by mistake;
        // opening without a key returns no value instead.
        if (!m_vault.ensureKey())
            throw std::runtime_error("there is no sealing key on this computer");
        return m_vault.seal(plain);
    }
    std::optional<QString> open(const QString &sealed) override
    {
        if (!m_vault.ensureKey())
            return std::nullopt;
        return m_vault.open(sealed);
    }
    // Whether a stored value is sealed is decided from the value alone, with no key needed.
    bool isSealed(const QString &stored) override { return platform::CardVault::isSealed(stored); }

private:
    platform::CardVault m_vault;
};

int cmdTable(AdminContext &c)
{
    if (c.args.size() >= 3 && c.args.at(1) == QLatin1String("export")) {
        // The table name is resolved through the store, so the canonical spelling is used from
        // here on.
        const QString table = c.store->table(c.args.at(2)).name;
        store::Where where;
        // Comparing the two flags with != is true when exactly one of --where-field and --equals
        // is given, and that case is refused.
        if (c.isSet(QStringLiteral("where-field")) != c.isSet(QStringLiteral("equals")))
            return c.out->finish(Usage, QStringLiteral("--where-field and --equals go together"));
        if (c.isSet(QStringLiteral("where-field"))) {
            const store::FieldDef &f = c.store->field(table, c.option(QStringLiteral("where-field")));
            QString why;
            // The text is converted to the field's type; a non-empty reason refuses the export,
            // and a conversion giving no value (an invalid QVariant) turns the condition into IS
            // NULL instead of =.
            const QVariant v = store::ImportValue(f, c.option(QStringLiteral("equals")), &why);
            if (!why.isEmpty())
                return c.out->finish(Usage, QStringLiteral("--equals: ") + why);
            where.push_back({f.name, v.isValid() ? QStringLiteral("=") : QStringLiteral("IS NULL"), v});
        }
        if (c.isSet(QStringLiteral("output"))) {
            // Written whole under a temporary name, then renamed: a failed export never leaves
            // half a file, and the store's own files are refused before anything is written.
            const QString path = c.option(QStringLiteral("output"));
            VaultSealer sealer(*c.registry);
            // Sealed fields start out masked; reveal is set only after the password check below
            // succeeds.
            store::ExportSecrets secrets{&sealer, false};
            if (c.isSet(QStringLiteral("reveal"))) {
                if (!AccessPasswordFromStdin(c))
                    return c.out->finish(Refused, QStringLiteral("Revealing sealed fields needs the access password; "
                                                                 "nothing was written"));
                secrets.reveal = true;
            }
            platform::SafeFile file(path, c.store->location().protectedFiles());
            QString error;
            if (!file.open(&error))
                return c.out->finish(Failed, error);
            // The returned row count is only reported after commit succeeds; if commit fails, the
            // error is returned instead.
            const int n = store::ExportTableCsv(*c.store, table, where, file.device(), secrets);
            if (!file.commit(&error))
                return c.out->finish(Failed, error);
            c.out->object.insert(QStringLiteral("rows"), n);
            c.out->object.insert(QStringLiteral("file"), path);
            c.out->line(QStringLiteral("%1 rows of %2 written to %3").arg(n).arg(table, path));
            return c.out->finish(Ok);
        }
        // Without --output, --reveal is refused, so sealed fields are never written in the clear
        // to standard output.
        if (c.isSet(QStringLiteral("reveal")))
            return c.out->finish(Usage, QStringLiteral("--reveal writes only to a file named by --output"));
        QFile file;
        if (!file.open(stdout, QIODevice::WriteOnly))
            return c.out->finish(Failed, QStringLiteral("Cannot write to standard output"));
        // Standard output gets the CSV with the default secrets handling; the row count is not
        // used, and the function returns Ok directly rather than through finish.
        store::ExportTableCsv(*c.store, table, where, file);
        file.close();
        return Ok;
    }
    // Import takes exactly four words: "table import TABLE FILE.csv".
    if (c.args.size() == 4 && c.args.at(1) == QLatin1String("import")) {
        const QString table = c.store->table(c.args.at(2)).name;
        const bool history = store::IsHistoryTable(table);
        // History tables need the password before the file is even opened.
        if (history && !AccessPasswordFromStdin(c))
            return c.out->finish(Refused, QStringLiteral("Importing into %1 changes the issued invoices and needs the "
                                                         "access password; nothing was imported")
                                              .arg(table));
        QFile file(c.args.at(3));
        if (!file.open(QIODevice::ReadOnly))
            return c.out->finish(Failed, QStringLiteral("Cannot read ") + c.args.at(3));
        VaultSealer sealer(*c.registry);
        // The whole file is read into memory and handed over together with the sealer, so sealed
        // columns can be sealed as they are loaded.
        const store::ImportResult r = store::ImportTableCsv(*c.store, table, file.readAll(), &sealer);
        // On any error each problem is printed to stderr, prefixed with the file path, and also
        // listed in the JSON output, and the command fails.
        if (!r.errors.isEmpty()) {
            c.out->object.insert(QStringLiteral("errors"), QJsonArray::fromStringList(r.errors));
            for (const QString &e : r.errors)
                std::fprintf(stderr, "%s: %s\n", qPrintable(c.args.at(3)), qPrintable(e));
            return c.out->finish(Failed, QStringLiteral("Nothing was imported into %1 (%2 problems)")
                                          .arg(table).arg(r.errors.size()));
        }
        // Only imports into history tables are logged, and they always are.
        if (history) {
            ActivityLog log(AdminLogConfig(c), *c.clock, *c.waiter, [] { return true; });
            log.writeAlways(QStringLiteral("IMPORTED %1 rows into %2 from %3").arg(r.rows).arg(table, c.args.at(3)));
        }
        c.out->object.insert(QStringLiteral("rows"), r.rows);
        c.out->line(QStringLiteral("%1 rows imported into %2").arg(r.rows).arg(table));
        return c.out->finish(Ok);
    }
    return c.out->finish(Usage, QStringLiteral("usage: table export TABLE … | table import TABLE FILE.csv"));
}

// A sig_atomic_t flag is set by the signal handler and polled by the hold loop of cmdLock.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

int cmdLock(AdminContext &c)
{
    if (c.args.size() != 4 || (c.args.at(1) != QLatin1String("try") && c.args.at(1) != QLatin1String("hold")))
        return c.out->finish(Usage, QStringLiteral("usage: lock try|hold TABLE KEY"));
    const QString table = c.store->table(c.args.at(2)).name;
    const QString key = c.args.at(3);
    store::Sessions sessions(*c.store, identity(*c.clock), *c.clock);
    c.out->object.insert(QStringLiteral("table"), table);
    c.out->object.insert(QStringLiteral("key"), key);
    // The lock is taken through this command's own session; a false lock means another session
    // already holds this table and key.
    store::RecordLock lock(&sessions, table, key);
    if (!lock) {
        c.out->object.insert(QStringLiteral("locked"), false);
        c.out->line(QStringLiteral("in use"));
        return c.out->finish(Refused, QStringLiteral("%1 %2 is in use elsewhere").arg(table, key));
    }
    c.out->object.insert(QStringLiteral("locked"), true);
    if (c.args.at(1) == QLatin1String("try")) {
        // "try" releases the lock at once, so it only tests whether the record is free.
        lock.release();
        c.out->line(QStringLiteral("free"));
        return c.out->finish(Ok);
    }
    c.out->line(QStringLiteral("held"));
    // The handlers are installed only once the lock is held, so SIGTERM or SIGINT end the wait and
    // the lock is still released below.
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    // -1 stands for no time limit: the loop then runs until a signal arrives.
    int seconds = -1;
    if (c.isSet(QStringLiteral("seconds"))) {
        QString refusal;
        // --seconds must be between 0 and 86400.
        const auto given = ParseFieldWholeNumber(QStringLiteral("--seconds"), c.option(QStringLiteral("seconds")), 0,
                                                 86400, &refusal);
        if (!given)
            return c.out->finish(Usage, refusal);
        seconds = int(*given);
    }
    // Each pass sleeps 100 ms, so a limit of N seconds is N*10 passes; for example --seconds 5
    // gives 50 passes, about five seconds, and --seconds 0 ends at once.
    for (int waited = 0; !g_stop && (seconds < 0 || waited < seconds * 10); ++waited)
        QThread::msleep(100);
    lock.release();
    return c.out->finish(Ok);
}

} // namespace

void registerStoreCommands(CommandTable &table)
{
    // The help texts are padded so that each description starts in the same column.
    table.add({QStringLiteral("init"),
               QStringLiteral("  init                               create a store with every table and its reference rows"),
               cmdInit, false});
    table.add({QStringLiteral("info"),
               QStringLiteral("  info                               backend, schema version, rows per table, live sessions"),
               cmdInfo});
    table.add({QStringLiteral("maintain"),
               QStringLiteral("  maintain                           rebuild the text search indexes, refresh statistics, compact"),
               cmdMaintain});
    table.add({QStringLiteral("sequence"),
               QStringLiteral("  sequence next FIELD [--step N] [--count N] [--password-stdin]\n"
                              "                                     draw the next number(s) of a counter (the invoice\n"
                              "                                     counter needs the access password)"),
               cmdSequence});
    table.add({QStringLiteral("table"),
               QStringLiteral("  table export TABLE [--where-field F --equals V] [--output FILE] [--reveal --password-stdin]\n"
                              "                                     a table as CSV (sealed fields masked; --reveal\n"
                              "                                     with the access password shows them)\n"
                              "  table import TABLE FILE.csv [--password-stdin]\n"
                              "                                     load CSV rows into a table (all or nothing; the\n"
                              "                                     issued-invoice tables need the access password)"),
               cmdTable});
    table.add({QStringLiteral("lock"),
               QStringLiteral("  lock try TABLE KEY                 take a record lock and release it (exit 3: in use)\n"
                              "  lock hold TABLE KEY [--seconds N]  take a record lock and hold it until ended"),
               cmdLock});
    // These options are registered for the whole table, and their placeholders (N, F, V, FILE)
    // appear in the help.
    table.addOption({QStringLiteral("step"), QStringLiteral("Step of a counter."), QStringLiteral("N")});
    table.addOption({QStringLiteral("count"), QStringLiteral("How many numbers to draw."), QStringLiteral("N")});
    table.addOption({QStringLiteral("where-field"), QStringLiteral("Export only rows whose field…"), QStringLiteral("F")});
    table.addOption({QStringLiteral("equals"), QStringLiteral("…equals this value."), QStringLiteral("V")});
    table.addOption({QStringLiteral("output"), QStringLiteral("Write to this file."), QStringLiteral("FILE")});
    table.addOption({QStringLiteral("reveal"),
                     QStringLiteral("Export sealed fields (card numbers, log-in passwords) in the clear; needs the access "
                                    "password (--password-stdin).")});
    table.addOption({QStringLiteral("seconds"), QStringLiteral("How long to hold a lock."), QStringLiteral("N")});
}

} // namespace lumora::cli
