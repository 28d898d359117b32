// SPDX-License-Identifier: GPL-3.0-or-later
// The counter's daily paths on a demo store: the open-invoice list's refresh with its counters,
// the totals of a long document, adding a stocked line, issuing an invoice and the start-up to
// a ready main window. Each iteration times the program's path and, next to it, a raw SQL
// baseline that does the same reads and writes by hand with statements prepared once; the
// reported time is the program's, "raw_ms" the baseline's and "ratio" the one over the other.
//
//   LUMORA_BENCH_SCALE   small | garage (default) | large: the demo store's size
//   LUMORA_BENCH_DATA    where the demo stores are kept (default: bench-data beside the program)
//   LUMORA_BENCH_PG_URL  postgresql://user@host:port/db: also issue on PostgreSQL (a database
//                        is made on that server and dropped afterwards)
//   LUMORA_BENCH_PG_SCALE the PostgreSQL store's size (default small)
#include "DemoStore.h"

#include "app/Startup.h"
#include "platform/Registry.h"
#include "sales/DocumentCalculations.h"
#include "sales/InvoiceData.h"
#include "sales/InvoiceEditing.h"
#include "sales/InvoiceIssuing.h"
#include "sales/InvoiceLines.h"
#include "sales/OpenInvoiceList.h"
#include "store/Sessions.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <chrono>
#include <cstdio>
#include <map>
#include <unistd.h>

using namespace lumora;
using lumora::bench::kBenchNow;
using lumora::store::Row;
using lumora::store::Store;

namespace {

using S = QString;

// Prints the reason with the program's prefix and ends the whole run with status 1. Any setup step
// or baseline statement that goes wrong stops everything here, so a broken baseline is never timed
// against a working path.
[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "bench_daily: %s\n", qPrintable(why));
    std::exit(1);
}

/// Says nothing and answers every question No.
class QuietPrompter final : public platform::Prompter {
public:
    // Every notice is dropped, so a path that reports something never blocks the timed work on
    // output.
    void inform(const QString &) override {}
    void warn(const QString &) override {}
    void error(const QString &) override {}
    // A confirmation is refused and a question answered No, so any path that asks takes its
    // declining branch without waiting on input.
    bool confirm(const QString &) override { return false; }
    platform::Answer ask(const QString &) override { return platform::Answer::No; }
    // Each request for a value, password, file or folder answers as if the user cancelled.
    std::optional<QString> askValue(const QString &, const QString &) override { return std::nullopt; }
    std::optional<QString> askPassword(const QString &) override { return std::nullopt; }
    std::optional<QString> chooseFile(const QString &, const QString &, const QString &) override { return std::nullopt; }
    std::optional<QString> chooseFolder(const QString &, const QString &) override { return std::nullopt; }
};

// Measures with the steady clock in seconds. The paths run on a FixedClock that never moves, so
// only a real clock can time them.
template <typename F>
double timed(F &&work)
{
    // steady_clock is unaffected by changes to the system time, so a timing cannot come out
    // negative.
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Core and baseline times of one benchmark, reported as counters.
struct Pair {
    // Sums in seconds over every iteration of one repetition; report turns them into per-iteration
    // figures.
    double core = 0, raw = 0;
    /// Runs both, in turns first, and adds their times; returns the program's.
    template <typename Core, typename Baseline>
    double run(benchmark::State &state, Core &&core, Baseline &&baseline)
    {
        // The iteration count's parity flips from one iteration to the next, so the baseline goes
        // first in every other iteration. Whichever runs second meets caches the first has warmed,
        // and alternating spreads that advantage over both.
        const bool rawFirst = (state.iterations() & 1) != 0;
        double c = 0, r = 0;
        if (rawFirst)
            r = timed(baseline);
        c = timed(core);
        if (!rawFirst)
            r = timed(baseline);
        this->core += c;
        raw += r;
        // Only the program's seconds go back to the caller, which hands them to SetIterationTime.
        // The reported time is therefore the program's, and the baseline shows only in the
        // counters.
        return c;
    }
    void report(benchmark::State &state) const
    {
        // n is at least 1, so a report after no iterations does not divide by zero. raw_ms is the
        // baseline's mean per iteration in milliseconds. ratio is sum over sum, which equals the
        // ratio of the means. Example: 0.012 s of program and 0.008 s of baseline over 4
        // iterations give raw_ms 2 and ratio 1.5. With no baseline time the ratio is 0.
        const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
        state.counters["raw_ms"] = benchmark::Counter(raw * 1000.0 / n);
        state.counters["ratio"] = benchmark::Counter(raw > 0 ? core / raw : 0.0);
    }
};

// ---- raw SQL ------------------------------------------------------------------------------------

/// A statement of a baseline: prepared once, run with bound values. BEGIN and COMMIT, which
/// PostgreSQL does not prepare, are sent as they are.
class Raw {
public:
    // m_plain holds for any statement starting with BEGIN, which includes BEGIN IMMEDIATE, or that
    // is exactly COMMIT. Such statements are never prepared and are run from their text each time.
    Raw(const QSqlDatabase &db, const QString &sql)
        : m_q(db), m_sql(sql), m_plain(sql.startsWith(QLatin1String("BEGIN")) || sql == QLatin1String("COMMIT"))
    {
        // Forward-only: each result is read once, front to back, so no rows are kept for scrolling
        // back.
        m_q.setForwardOnly(true);
        if (!m_plain && !m_q.prepare(sql))
            fail(S("cannot prepare ") + sql + S(": ") + m_q.lastError().text());
    }
    // Values are bound by position, in the order of the ? placeholders. Any failed execution ends
    // the program through fail. The same QSqlQuery is returned each time, so callers read it out
    // and call finish before this Raw runs again.
    QSqlQuery &run(const QVariantList &binds = {})
    {
        for (int i = 0; i < binds.size(); ++i)
            m_q.bindValue(i, binds.at(i));
        if (!(m_plain ? m_q.exec(m_sql) : m_q.exec()))
            fail(m_sql + S(": ") + m_q.lastError().text());
        return m_q;
    }

private:
    QSqlQuery m_q;
    QString m_sql;
    bool m_plain;
};

// Money is stored as whole ten-thousandths, so 12345 becomes 1.2345. A NULL column gives a
// default-constructed Money.
Money money(const QVariant &v)
{
    return v.isNull() ? Money() : Money::fromTenThousandths(v.toLongLong());
}

// Timestamps for locks, sessions and movements are written to the millisecond, so a time of 9:30
// appears as "09:30:00.000" after the date.
QString stamp(const QDateTime &t)
{
    return t.toString(S("yyyy-MM-dd HH:mm:ss.zzz"));
}

// ---- the stores ---------------------------------------------------------------------------------

/// The kept demo store of this run's scale.
struct Kept {
    // Read once, since the only Kept lives in the static inside kept().
    demo::Scale scale = bench::BenchScale();
    bench::StoreFacts facts;
    QString directory;
    // KeptStoreDirectory makes the store when its ready.ini is missing and always fills facts from
    // that file.
    Kept() { directory = bench::KeptStoreDirectory(scale, bench::BenchSeed(), facts); }
};

Kept &kept()
{
    // A function-local static, so the kept store is located, or made, once, at the first use by
    // whichever benchmark runs first.
    static Kept k;
    return k;
}

/// A PostgreSQL database made for this run and dropped at its end.
class PgDatabase {
public:
    // Makes an empty database on the server named by the URL and points a location at it, keeping
    // the server's host, port, user and password.
    explicit PgDatabase(const QString &url)
    {
        const auto server = store::StoreLocation::parse(url);
        // parse can return nothing, and only a PostgreSQL backend is accepted.
        if (!server || server->backend != store::StoreLocation::Backend::PostgreSQL)
            fail(S("LUMORA_BENCH_PG_URL is not a PostgreSQL address"));
        m_server = *server;
        // The process id keeps two runs against one server apart. A database left over under the
        // same name is dropped before the new one is created.
        m_name = S("lumora_bench_%1").arg(::getpid());
        admin(S("DROP DATABASE IF EXISTS %1").arg(m_name));
        // Made from template0 with the C.UTF-8 locale and UTF8 encoding, so it does not take the
        // collation of the server's default template.
        admin(S("CREATE DATABASE %1 TEMPLATE template0 LOCALE 'C.UTF-8' ENCODING 'UTF8'").arg(m_name));
        m_location = m_server;
        m_location.database = m_name;
        // The store also needs a data directory on disk; it lives in this object's temporary
        // directory and goes with it.
        m_location.dataDirectory = m_dir.filePath(S("data"));
        QDir().mkpath(m_location.dataDirectory);
    }
    // WITH (FORCE) drops the database even while connections to it are open. In Workstation the
    // store is declared after pg and is destroyed first in any case.
    ~PgDatabase() { admin(S("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name)); }
    const store::StoreLocation &location() const { return m_location; }

private:
    // Each statement runs on a fresh connection under a fixed name, to the server's own database
    // or to "postgres" when the URL names none. Not reaching the server is fatal. A failing
    // statement is only printed, so a drop that finds nothing to drop does not stop the run.
    void admin(const QString &sql)
    {
        const QString name = S("bench-pg-admin");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(S("QPSQL"), name);
            db.setHostName(m_server.host);
            db.setPort(m_server.port);
            db.setDatabaseName(m_server.database.isEmpty() ? S("postgres") : m_server.database);
            db.setUserName(m_server.user);
            db.setPassword(m_server.password);
            if (!db.open())
                fail(S("cannot reach PostgreSQL: ") + db.lastError().text());
            QSqlQuery q(db);
            if (!q.exec(sql))
                std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    // m_server is the parsed URL used for administration; m_location is the bench database that
    // the store opens.
    store::StoreLocation m_server, m_location;
    QString m_name;
    QTemporaryDir m_dir;
};

/// A workstation on its own store: the editor's services with record locks, the lines and a
/// maker of further documents.
struct Workstation {
    // Only one of copy and pg is set, depending on the constructor used. Either one outlives
    // store, because members are destroyed in reverse order.
    std::unique_ptr<bench::StoreCopy> copy;
    std::unique_ptr<PgDatabase> pg;
    std::unique_ptr<Store> store;
    // Every timestamp, invoice date and performance period on this workstation comes from this one
    // fixed moment.
    platform::FixedClock clock{kBenchNow};
    // Declared after clock so it is built from an already constructed clock.
    platform::ClockWaiter waiter{clock};
    QuietPrompter prompter;
    std::unique_ptr<store::Sessions> sessions;
    std::unique_ptr<sales::EditorServices> services;
    std::unique_ptr<sales::InvoiceData> data;
    std::unique_ptr<sales::InvoiceLines> lines;
    std::unique_ptr<demo::DemoDocuments> docs;

    /// On a copy of the kept SQLite store.
    Workstation() : copy(std::make_unique<bench::StoreCopy>(kept().directory)) { open(copy->location()); }
    /// On a new PostgreSQL database filled with demo data.
    explicit Workstation(const QString &pgUrl) : pg(std::make_unique<PgDatabase>(pgUrl))
    {
        // The PostgreSQL store's size is chosen apart from LUMORA_BENCH_SCALE and defaults to
        // small.
        const auto scale = demo::ScaleFromName(qEnvironmentVariable("LUMORA_BENCH_PG_SCALE", S("small")));
        if (!scale)
            fail(S("LUMORA_BENCH_PG_SCALE must be small, garage or large"));
        {
            // The demo data goes in through a first connection that closes at the end of the
            // block; open then starts afresh. The StoreFacts that MakeBenchStore returns are
            // dropped, so this workstation has no totals document; only the issue benchmark uses
            // it.
            auto s = Store::open(pg->location());
            std::fprintf(stderr, "filling the PostgreSQL store (%s)...\n", qPrintable(demo::ScaleName(*scale)));
            bench::MakeBenchStore(*s, *scale, bench::BenchSeed());
        }
        open(pg->location());
    }
    // Builds the chain in dependency order: store, sessions, services (which are given the
    // sessions), invoice data, then the lines on top of data and services. Calling open again
    // replaces every piece.
    void open(const store::StoreLocation &location)
    {
        store = Store::open(location);
        sessions = std::make_unique<store::Sessions>(*store, store::Sessions::Identity{S("BENCH"), S("bench"), ::getpid(), clock.now()},
                                                     clock);
        services = std::make_unique<sales::EditorServices>(*store, prompter, clock, waiter);
        services->sessions = sessions.get();
        data = std::make_unique<sales::InvoiceData>(*store, clock);
        lines = std::make_unique<sales::InvoiceLines>(*data, *services);
        // A fixed seed, so the documents and picks made here are the same from run to run.
        docs = std::make_unique<demo::DemoDocuments>(*store, clock, 4242);
    }
    // On SQLite, BEGIN IMMEDIATE takes the write lock when the transaction starts, so its later
    // writes cannot fail to upgrade a read lock. PostgreSQL has no such form and gets a plain
    // BEGIN.
    QString begin() const { return store->isSQLite() ? S("BEGIN IMMEDIATE") : S("BEGIN"); }
};

// ---- the open-invoice list ----------------------------------------------------------------------

struct ListReader {
    // A copy of its own, apart from the workstations, which the list and totals benchmarks only
    // read.
    std::unique_ptr<bench::StoreCopy> copy{std::make_unique<bench::StoreCopy>(kept().directory)};
    std::unique_ptr<Store> store{Store::open(copy->location())};
};

ListReader &reader()
{
    static ListReader r;
    return r;
}

// NULL locations become '' through COALESCE, so with "Z" bound to the placeholder, documents
// without a location stay on the list.
const char *const kListSql =
    "SELECT h.\"Invoice #\", h.\"Customer ID\", h.\"Reference\", h.\"Location\", c.\"Name\" FROM \"Invhead\" h "
    "LEFT JOIN \"Customer\" c ON c.\"Customer ID\" = h.\"Customer ID\" WHERE COALESCE(h.\"Location\", '') <> ? "
    "ORDER BY h.\"Invoice #\"";
// The same filter as the list, counted by the database.
const char *const kCountSql = "SELECT COUNT(*) FROM \"Invhead\" h WHERE COALESCE(h.\"Location\", '') <> ?";
// Only documents with a location other than the three bound ones count, and lines whose type is
// NULL still count through COALESCE.
const char *const kValueSql =
    "SELECT l.\"Quantity\", l.\"Unit Price\", s.\"Retail Price\" FROM \"InvLine\" l JOIN \"Invhead\" h ON "
    "h.\"Invoice #\" = l.\"Invoice #\" LEFT JOIN \"Stock\" s ON s.\"Part ID\" = l.\"Part ID\" WHERE h.\"Location\" IS "
    "NOT NULL AND h.\"Location\" <> ? AND h.\"Location\" <> ? AND h.\"Location\" <> ? AND COALESCE(l.\"Type #\", '') <> ?";

/// The list, its count and its value by hand.
struct RawList {
    // The three statements are prepared once, when the object is made, and every read reuses them.
    Raw list, count, value;
    explicit RawList(const QSqlDatabase &db) : list(db, S(kListSql)), count(db, S(kCountSql)), value(db, S(kValueSql)) {}
    std::pair<std::vector<sales::OpenInvoiceRow>, Money> read()
    {
        std::vector<sales::OpenInvoiceRow> rows;
        QSqlQuery &q = list.run({S("Z")});
        while (q.next()) {
            sales::OpenInvoiceRow r;
            r.invoiceNo = q.value(0).toInt();
            r.customerId = q.value(1).toInt();
            r.reference = q.value(2).toString();
            r.location = q.value(3).toString();
            r.customerName = q.value(4).toString();
            rows.push_back(std::move(r));
        }
        q.finish();
        QSqlQuery &c = count.run({S("Z")});
        // The count is read and thrown away; it is there only so the baseline does the same work
        // as the program's count.
        c.next();
        benchmark::DoNotOptimize(c.value(0).toInt());
        c.finish();
        Money total;
        QSqlQuery &v = value.run({S(""), S("Z"), S("E"), S("s5")});
        while (v.next()) {
            // A line's own price is used unless it is zero, and then the stock's retail price is
            // used. Example: quantity 2 at a line price of 0 with a retail price of 15.00 adds
            // 30.00.
            Money unit = money(v.value(1));
            if (unit.isZero())
                unit = money(v.value(2));
            total += unit * v.value(0).toDouble();
        }
        v.finish();
        return {std::move(rows), total};
    }
};

// Times the list, its count and its value together on the shared reader store, which nothing
// writes.
void BM_OpenInvoiceListRefresh(benchmark::State &state)
{
    Store &s = *reader().store;
    const sales::ListFilter filter = sales::ListFilter::forLocation(S("A"), true);
    RawList raw(s.database());
    // Before timing, the baseline must find the same number of rows and the same value as the
    // program. If it does not, SkipWithError is called before the loop, and the library then runs
    // no iterations.
    if (raw.read().first.size() != sales::LoadOpenInvoices(s, filter).size()
        || raw.read().second != sales::ApproxRetailValue(s))
        state.SkipWithError("the baseline does not read what the list reads");
    Pair pair;
    for (auto _ : state) {
        // The program's seconds become the iteration time, because the benchmark is registered
        // with UseManualTime.
        state.SetIterationTime(pair.run(
            state,
            [&] {
                auto rows = sales::LoadOpenInvoices(s, filter);
                benchmark::DoNotOptimize(sales::CountOpenInvoices(s, filter));
                benchmark::DoNotOptimize(sales::ApproxRetailValue(s));
                benchmark::DoNotOptimize(rows);
            },
            [&] { benchmark::DoNotOptimize(raw.read()); }));
    }
    pair.report(state);
    // Counted after the loop, so this read is not timed.
    state.counters["documents"] = double(sales::CountOpenInvoices(s, filter));
}

// ---- the totals of a document ---------------------------------------------------------------------

/// The document's totals from three reads: its customer, its lines with their stock records
/// and VAT rates, and the web price switch.
struct RawTotals {
    // Prepared once. totals repeats the program's figures from the same rows, reusing the
    // library's line and total calculations.
    Raw customer, system, lines;
    explicit RawTotals(const QSqlDatabase &db)
        : customer(db, S("SELECT c.\"Terms #\", c.\"+/-\", c.\"Adjustment %\", c.\"Charge Vat\" FROM \"Invhead\" h LEFT JOIN "
                         "\"Customer\" c ON c.\"Customer ID\" = h.\"Customer ID\" WHERE h.\"Invoice #\" = ?")),
          system(db, S("SELECT \"WebDefRetail\" FROM \"System\" LIMIT 1")),
          lines(db, S("SELECT l.\"Line #\", l.\"Quantity\", l.\"Unit Price\", l.\"Part ID\", l.\"Stock #\", l.\"Vat Code\", "
                      "l.\"Type #\", l.\"Cost Price\", s.\"Part ID\", s.\"Stock #\", s.\"Retail Price\", s.\"Trade Price\", "
                      "s.\"BasePrice\", s.\"WebPrice\", s.\"ListPrice\", s.\"Weight\", v.\"Vat Rate\" FROM \"InvLine\" l "
                      "LEFT JOIN \"Stock\" s ON s.\"Part ID\" = l.\"Part ID\" LEFT JOIN \"VAT\" v ON "
                      "v.\"Vat Code\" = l.\"Vat Code\" WHERE l.\"Invoice #\" = ? ORDER BY l.\"Line #\""))
    {
    }
    sales::DocumentTotals totals(int invoiceNo)
    {
        sales::CustomerPricing pricing;
        QSqlQuery &c = customer.run({invoiceNo});
        // With no customer, which leaves a row of NULLs from the LEFT JOIN, or with no terms,
        // pricing keeps its defaults.
        if (c.next() && !c.value(0).isNull()) {
            pricing.termsCode = c.value(0).toString().trimmed();
            pricing.adjustmentFactor = sales::AdjustmentFactor(c.value(1).toString(), c.value(2).toDouble());
            pricing.chargeVat = c.value(3).toBool();
        }
        c.finish();
        QSqlQuery &sys = system.run();
        // The web switch is on when System has a row whose value is NULL or true, and off when the
        // table has no row.
        const bool web = sys.next() && (sys.value(0).isNull() || sys.value(0).toBool());
        sys.finish();
        std::vector<sales::LineValues> values;
        QSqlQuery &q = lines.run({invoiceNo});
        while (q.next()) {
            sales::DocumentLine l;
            l.invoiceNo = invoiceNo;
            l.lineNo = q.value(0).toDouble();
            l.quantity = q.value(1).toDouble();
            l.unitPrice = money(q.value(2));
            l.partId = q.value(3).toString();
            l.stockNo = q.value(4).toString();
            l.vatCode = q.value(5).toString();
            l.type = q.value(6).toString();
            l.costPrice = money(q.value(7));
            sales::StockPrices p;
            // Stock prices count as found only when the join matched a stock row and the line
            // names a part.
            if (!q.value(8).isNull() && !l.partId.isEmpty()) {
                p.found = true;
                p.stockNo = q.value(9).toString();
                p.retail = money(q.value(10));
                p.trade = money(q.value(11));
                p.base = money(q.value(12));
                p.web = money(q.value(13));
                // A NULL list price leaves the field at its default, where the other prices become
                // Money() through money().
                if (!q.value(14).isNull())
                    p.list = money(q.value(14));
                p.weight = q.value(15).toDouble();
            }
            values.push_back(sales::CalculateLine(l, p, q.value(16).toDouble(), pricing, web));
        }
        q.finish();
        return sales::CalculateTotals(values, pricing.chargeVat);
    }
};

// The document is the one with kTotalsLines lines, whose number the kept store's ready.ini holds.
void BM_DocumentTotals(benchmark::State &state)
{
    Store &s = *reader().store;
    platform::FixedClock clock(kBenchNow);
    sales::InvoiceData data(s, clock);
    const int doc = kept().facts.totalsDocument;
    RawTotals raw(s.database());
    // Both totals are worked out once before timing and compared on goods, VAT and cost. Any
    // difference skips the benchmark.
    const sales::DocumentTotals a = data.totals(doc), b = raw.totals(doc);
    if (a.totalExVat != b.totalExVat || a.totalVat != b.totalVat || a.invoiceCost != b.invoiceCost)
        state.SkipWithError("the baseline's totals differ from the document's");
    Pair pair;
    for (auto _ : state)
        state.SetIterationTime(pair.run(
            state, [&] { benchmark::DoNotOptimize(data.totals(doc)); }, [&] { benchmark::DoNotOptimize(raw.totals(doc)); }));
    pair.report(state);
    // Counted after the loop, outside the timing.
    state.counters["lines"] = double(s.count(S("InvLine"), {{S("Invoice #"), S("="), doc}}));
}

// ---- adding a stocked line --------------------------------------------------------------------------

const char *const kLockSql = "INSERT INTO \"_Lock\" (\"Table\", \"Key\", \"Session\", \"Taken\") VALUES (?, ?, ?, ?) "
                             "ON CONFLICT DO NOTHING";
// Deletes only a lock that this session holds. The lock insert uses ON CONFLICT DO NOTHING, so a
// lock that already exists inserts no row, and callers test for one affected row.
const char *const kUnlockSql = "DELETE FROM \"_Lock\" WHERE \"Table\" = ? AND \"Key\" = ? AND \"Session\" = ?";

/// A stocked line by hand: the stock record's lock, then in one transaction the header, the
/// stock record, the next line number, the stock moved to allocated, the line and the part's
/// order line set to what the minimum stock needs; then the lock is released.
struct RawAddLine {
    Raw lock, unlock, begin, commit, header, stock, last, moveStock, insertLine, source, orders, insertOrder, updateOrder,
        deleteOrder;
    // The session that owns the locks, the same id the program's services use.
    qint64 session;
    RawAddLine(const QSqlDatabase &db, const QString &beginSql, qint64 sessionId)
        : lock(db, S(kLockSql)),
          unlock(db, S(kUnlockSql)),
          begin(db, beginSql),
          commit(db, S("COMMIT")),
          header(db, S("SELECT \"Customer ID\", \"SaleType\" FROM \"Invhead\" WHERE \"Invoice #\" = ?")),
          stock(db, S("SELECT \"Stock In Hand\", \"Allocated\", \"Minimum Stock\", \"Buy in lots of\", \"Stock #\", "
                      "\"Supplier #\", \"Vat Code\" FROM \"Stock\" WHERE \"Part ID\" = ?")),
          last(db, S("SELECT MAX(\"Line #\") FROM \"InvLine\" WHERE \"Invoice #\" = ?")),
          moveStock(db, S("UPDATE \"Stock\" SET \"Stock In Hand\" = ?, \"Allocated\" = ? WHERE \"Part ID\" = ?")),
          insertLine(db, S("INSERT INTO \"InvLine\" (\"Invoice #\", \"Line #\", \"Quantity\", \"Type #\", \"Description\", "
                           "\"Cost Price\", \"Vat Code\", \"Part ID\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)")),
          source(db, S("SELECT \"Re-order Quantity\" FROM \"Source\" WHERE \"Supplier #\" = ? AND \"Part #\" = ?")),
          orders(db, S("SELECT \"Order #\", \"Qty to Order\", \"Date Ordered\" FROM \"Orders\" WHERE \"Part ID\" = ? AND "
                       "(\"Invoice #\" IS NULL OR \"Invoice #\" = 0) ORDER BY \"Order #\"")),
          insertOrder(db, S("INSERT INTO \"Orders\" (\"Part ID\", \"Supplier #\", \"Part #\", \"Qty to Order\") VALUES (?, ?, ?, ?)")),
          updateOrder(db, S("UPDATE \"Orders\" SET \"Qty to Order\" = ? WHERE \"Order #\" = ?")),
          deleteOrder(db, S("DELETE FROM \"Orders\" WHERE \"Order #\" = ?")),
          session(sessionId)
    {
    }
    void add(int invoiceNo, const stock::PartFromStock &p, const QDateTime &now)
    {
        // The lock is taken in autocommit, before the transaction begins. A lock already held, by
        // anyone, is fatal.
        if (lock.run({S("Stock"), p.partId, session, stamp(now)}).numRowsAffected() != 1)
            fail(S("the raw line's stock record is locked"));
        begin.run();
        // The header is read only to match the program's reads; its values are not used.
        QSqlQuery &h = header.run({invoiceNo});
        h.next();
        h.finish();
        QSqlQuery &st = stock.run({p.partId});
        if (!st.next())
            fail(S("no stock record ") + p.partId);
        const double inHand = st.value(0).toDouble(), allocated = st.value(1).toDouble();
        const int minimum = st.value(2).toInt();
        const QString stockNo = st.value(4).toString(), supplier = st.value(5).toString(), vat = st.value(6).toString();
        st.finish();
        QSqlQuery &l = last.run({invoiceNo});
        const double lineNo = l.next() && !l.value(0).isNull() ? std::round(l.value(0).toDouble()) + 1 : 0;
        l.finish();
        // Stock in hand cannot go below 0, while the whole quantity moves to allocated. Example: 3
        // in hand and 2 allocated, with 5 taken, leave 0 in hand and 7 allocated.
        const double left = std::max(0.0, RoundMoney(2, inHand - p.quantity));
        moveStock.run({left, RoundMoney(2, allocated + p.quantity), p.partId});
        insertLine.run({invoiceNo, lineNo, p.quantity, p.lineType, p.description,
                        QVariant::fromValue<qlonglong>(p.cost.tenThousandths()), vat, p.partId});
        QSqlQuery &src = source.run({supplier, stockNo});
        // Orders come in lots of the source's re-order quantity, at least 1, and in lots of 1 when
        // the part has no source row.
        const int unit = src.next() ? std::max(1, src.value(0).toInt()) : 1;
        src.finish();
        const int need = int(std::nearbyint(minimum - left));
        QSqlQuery &o = orders.run({p.partId});
        // The first order without an order date, in Order # order, among the part's orders not
        // tied to an invoice.
        int unplaced = 0;
        while (o.next())
            if (o.value(2).isNull() && unplaced == 0)
                unplaced = o.value(0).toInt();
        o.finish();
        // When stock falls short of the minimum, that first order is set to the shortfall, or a
        // new order is made. When nothing is short, the order is deleted.
        if (need > 0) {
            // Rounded up to whole lots: a need of 7 in lots of 5 gives (7 + 4) / 5 = 2 lots, so
            // 10.
            const int qty = ((need + unit - 1) / unit) * unit;
            if (unplaced)
                updateOrder.run({qty, unplaced});
            else
                insertOrder.run({p.partId, supplier, stockNo, qty});
        } else if (unplaced) {
            deleteOrder.run({unplaced});
        }
        commit.run();
        // The lock is released after the commit, in autocommit, as it was taken.
        unlock.run({S("Stock"), p.partId, session});
    }
};

// One workstation shared by all repetitions of the add-line benchmark, made at its first run.
Workstation &lineDesk()
{
    static Workstation w;
    return w;
}

void BM_AddStockedLine(benchmark::State &state)
{
    Workstation &w = lineDesk();
    // The baseline uses the same connection and the same session id as the program, so both take
    // locks as one session in one store.
    RawAddLine raw(w.store->database(), w.begin(), w.sessions->id());
    std::vector<stock::PartFromStock> picks;
    // 400 stocked parts are picked before any timing and then used in turn.
    for (int i = 0; i < 400; ++i)
        picks.push_back(w.docs->pickStockedPart(1));
    constexpr int kLinesPerDocument = 20;
    // Both counts start at 20, so the first iteration opens a document for each path.
    int coreDoc = 0, rawDoc = 0, coreLines = kLinesPerDocument, rawLines = kLinesPerDocument;
    std::size_t next = 0;
    Pair pair;
    for (auto _ : state) {
        // A new document every 20 lines, outside the time measured.
        if (coreLines == kLinesPerDocument) {
            // openDocument takes the number of lines the new document gets, as the totals
            // document's kTotalsLines shows, so these documents start with no lines.
            coreDoc = w.docs->openDocument(0);
            coreLines = 0;
        }
        if (rawLines == kLinesPerDocument) {
            rawDoc = w.docs->openDocument(0);
            rawLines = 0;
        }
        // Both paths add the same part in the same iteration, so each moves the same stock record
        // by the same amount.
        const stock::PartFromStock &pick = picks[next++ % picks.size()];
        state.SetIterationTime(pair.run(
            state,
            [&] {
                // Any outcome other than Added is fatal.
                const auto r = w.lines->addLine(sales::LinesDocument{coreDoc, false, true}, pick);
                if (r.kind != sales::AddLineOutcome::Kind::Added)
                    fail(S("a line was not added"));
            },
            [&] { raw.add(rawDoc, pick, w.clock.now()); }));
        // The counts advance outside the timing; the twenty-first iteration opens fresh documents.
        ++coreLines;
        ++rawLines;
    }
    pair.report(state);
}

// ---- issuing an invoice -----------------------------------------------------------------------------

/// The issue by hand, in one transaction: the clock check, the document and its customer held
/// under their locks, the lines with their stock records and VAT rates, the number, the history
/// header and lines, the allocation released with a "C" movement per stocked line, the open
/// document deleted and the month's performance figures.
struct RawIssue {
    // Prepared once. issue does the whole issue in a single transaction, from BEGIN to COMMIT,
    // with the locks taken and released inside it.
    Raw lock, unlock, begin, commit, newest, header, customer, system, lines, stock, vat, number, used, insertHead, insertLine,
        release, movement, deleteLines, deleteHead, period, insertPeriod;
    // Column names cannot be bound as values, so each terms code has its own statement, naming
    // columns such as "t2Sales" and "t2Cost".
    std::map<QString, std::unique_ptr<Raw>> addPeriod; ///< by the customer's terms
    qint64 session;
    RawIssue(const QSqlDatabase &db, const QString &beginSql, qint64 sessionId)
        : lock(db, S(kLockSql)),
          unlock(db, S(kUnlockSql)),
          begin(db, beginSql),
          commit(db, S("COMMIT")),
          newest(db, S("SELECT \"Invoice Date\" FROM \"Histhead\" WHERE \"Invoice Date\" IS NOT NULL ORDER BY "
                       "\"Invoice Date\" DESC LIMIT 1")),
          header(db, S("SELECT \"Customer ID\", \"Reference\", \"Mileage\", \"SaleType\", \"Location\", \"Invoice Address\", "
                       "\"Shipping Address\", \"Order Ref\" FROM \"Invhead\" WHERE \"Invoice #\" = ?")),
          customer(db, S("SELECT \"Name\", \"Terms #\", \"+/-\", \"Adjustment %\", \"Charge Vat\" FROM \"Customer\" WHERE "
                         "\"Customer ID\" = ?")),
          system(db, S("SELECT \"WebDefRetail\" FROM \"System\" LIMIT 1")),
          lines(db, S("SELECT \"Line #\", \"Quantity\", \"Unit Price\", \"Part ID\", \"Stock #\", \"Vat Code\", \"Type #\", "
                      "\"Cost Price\", \"Description\", \"Staff #\" FROM \"InvLine\" WHERE \"Invoice #\" = ? ORDER BY \"Line #\"")),
          stock(db, S("SELECT \"Part ID\", \"Stock #\", \"Retail Price\", \"Trade Price\", \"BasePrice\", \"WebPrice\", "
                      "\"ListPrice\", \"Weight\", \"Stock In Hand\", \"Allocated\" FROM \"Stock\" WHERE \"Part ID\" IN "
                      "(SELECT \"Part ID\" FROM \"InvLine\" WHERE \"Invoice #\" = ?)")),
          vat(db, S("SELECT \"Vat Code\", \"Vat Rate\" FROM \"VAT\"")),
          number(db, S("UPDATE \"Sequence\" SET \"InvoiceNo\" = COALESCE(\"InvoiceNo\", 0) + 1 RETURNING \"InvoiceNo\"")),
          used(db, S("SELECT COUNT(*) FROM \"Histhead\" WHERE \"Invoice No\" = ?")),
          insertHead(db, S("INSERT INTO \"Histhead\" (\"Invoice #\", \"Invoice Date\", \"Invoice No\", \"Invoice Goods Total\", "
                           "\"Invoice Vat Total\", \"Customer ID\", \"CustomerName\", \"Shipping Address\", "
                           "\"Invoice Address\", \"Order Ref\", \"Reference\", \"Payment Code\", \"InvCost\", \"SaleType\", "
                           "\"Location\", \"Mileage\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")),
          insertLine(db, S("INSERT INTO \"HistLine\" (\"Invoice #\", \"Line #\", \"Part ID\", \"Stock #\", \"Description\", "
                           "\"Quantity\", \"Vat Code\", \"Type #\", \"Unit Price\", \"Vat Rate Applied\", \"Staff #\") "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")),
          release(db, S("UPDATE \"Stock\" SET \"Allocated\" = ? WHERE \"Part ID\" = ?")),
          movement(db, S("INSERT INTO \"tracer\" (\"Date\", \"Name\", \"DocNo\", \"PartID\", \"PartNo\", \"Movement\", "
                         "\"TtlStock\", \"Type\", \"Transval\") VALUES (?, ?, ?, ?, ?, ?, ?, 'C', ?)")),
          deleteLines(db, S("DELETE FROM \"InvLine\" WHERE \"Invoice #\" = ?")),
          deleteHead(db, S("DELETE FROM \"Invhead\" WHERE \"Invoice #\" = ?")),
          period(db, S("SELECT \"AxisX\" FROM \"Performance\" WHERE \"Period\" = ?")),
          insertPeriod(db, S("INSERT INTO \"Performance\" (\"Period\", \"AxisX\") VALUES (?, "
                             "(SELECT COALESCE(MAX(\"AxisX\"), 0) + 1 FROM \"Performance\"))")),
          session(sessionId)
    {
        for (const char *terms : {"t0", "t1", "t2", "t3", "t4"})
            addPeriod[S(terms)] = std::make_unique<Raw>(
                db, S("UPDATE \"Performance\" SET \"%1Sales\" = COALESCE(\"%1Sales\", 0) + ?, \"%1Cost\" = "
                      "COALESCE(\"%1Cost\", 0) + ? WHERE \"Period\" = ?")
                        .arg(S(terms)));
    }

    void issue(int invoiceNo, const QDateTime &now, int paymentItem)
    {
        // The transaction opens before the first read, so every read and write below belongs to
        // it.
        begin.run();
        // The newest invoice date is only read, matching the program's clock check; its value is
        // not used.
        QSqlQuery &n = newest.run();
        n.next();
        n.finish();
        QSqlQuery &h = header.run({invoiceNo});
        if (!h.next())
            fail(S("no document %1").arg(invoiceNo));
        QVariantList head;
        // head keeps the eight header columns in the order of the SELECT: 0 customer, 1 reference,
        // 2 mileage, 3 sale type, 4 location, 5 invoice address, 6 shipping address, 7 order ref.
        for (int i = 0; i < 8; ++i)
            head << h.value(i);
        h.finish();
        // Every lock is recorded here, so each is released before the commit and a part is locked
        // only once.
        QList<std::pair<QString, QString>> locks{{S("Invhead"), QString::number(invoiceNo)}};
        lock.run({S("Invhead"), QString::number(invoiceNo), session, stamp(now)});
        sales::CustomerPricing pricing;
        QString name;
        // With no customer row, the name stays empty and pricing keeps its defaults.
        QSqlQuery &c = customer.run({head.at(0)});
        if (c.next()) {
            name = c.value(0).toString();
            pricing.termsCode = c.value(1).toString().trimmed();
            pricing.adjustmentFactor = sales::AdjustmentFactor(c.value(2).toString(), c.value(3).toDouble());
            pricing.chargeVat = c.value(4).toBool();
        }
        c.finish();
        QSqlQuery &sys = system.run();
        const bool web = sys.next() && (sys.value(0).isNull() || sys.value(0).toBool());
        sys.finish();
        // The whole VAT table goes into a hash. A code it lacks gives a rate of 0 through the
        // hash's default value.
        QHash<QString, double> rates;
        QSqlQuery &v = vat.run();
        while (v.next())
            rates.insert(v.value(0).toString(), v.value(1).toDouble());
        v.finish();
        // Prices and stock levels for each part on the document, keyed by part id. The IN subquery
        // returns each part once, however many lines it has.
        struct Held {
            sales::StockPrices prices;
            double inHand = 0, allocated = 0;
        };
        QHash<QString, Held> held;
        QSqlQuery &st = stock.run({invoiceNo});
        while (st.next()) {
            Held x;
            x.prices.found = true;
            x.prices.stockNo = st.value(1).toString();
            x.prices.retail = money(st.value(2));
            x.prices.trade = money(st.value(3));
            x.prices.base = money(st.value(4));
            x.prices.web = money(st.value(5));
            if (!st.value(6).isNull())
                x.prices.list = money(st.value(6));
            x.prices.weight = st.value(7).toDouble();
            x.inHand = st.value(8).toDouble();
            x.allocated = st.value(9).toDouble();
            held.insert(st.value(0).toString(), x);
        }
        st.finish();
        std::vector<sales::DocumentLine> docLines;
        std::vector<QVariant> descriptions, staff;
        std::vector<sales::LineValues> values;
        QSqlQuery &l = lines.run({invoiceNo});
        while (l.next()) {
            sales::DocumentLine d;
            d.lineNo = l.value(0).toDouble();
            d.quantity = l.value(1).toDouble();
            d.unitPrice = money(l.value(2));
            d.partId = l.value(3).toString();
            d.stockNo = l.value(4).toString();
            d.vatCode = l.value(5).toString();
            d.type = l.value(6).toString();
            d.costPrice = money(l.value(7));
            descriptions.push_back(l.value(8));
            staff.push_back(l.value(9));
            // A line whose part has no stock record gets default prices, with found unset.
            const auto found = held.constFind(d.partId);
            values.push_back(sales::CalculateLine(d, found == held.constEnd() ? sales::StockPrices{} : found->prices,
                                                  rates.value(d.vatCode), pricing, web));
            docLines.push_back(d);
        }
        l.finish();
        // The locks once every line is read: a PostgreSQL connection runs one statement at a time.
        for (const sales::DocumentLine &d : docLines)
            if (d.type == QLatin1String("s1") && !d.partId.isEmpty()
                && !locks.contains(std::make_pair(S("Stock"), d.partId))) {
                locks.append({S("Stock"), d.partId});
                lock.run({S("Stock"), d.partId, session, stamp(now)});
            }
        // The totals are final before the invoice number is drawn.
        const sales::DocumentTotals totals = sales::CalculateTotals(values, pricing.chargeVat);
        QSqlQuery &num = number.run();
        num.next();
        // RETURNING gives the new value, and the issue takes the value before it. Example: 1041 is
        // stored, 1042 is returned, invoice 1041 is issued. A NULL counter issues 0.
        const int invoiceNumber = num.value(0).toInt() - 1;
        num.finish();
        // The count of history rows already holding the number is only read; the result is not
        // used.
        QSqlQuery &u = used.run({invoiceNumber});
        u.next();
        u.finish();
        const QDate today = now.date();
        // The date is stored as ISO text. The payment code is "p0" for a negative item and
        // otherwise "p" followed by the item plus 1, so item 0 gives "p1". An empty or NULL
        // location becomes "A".
        insertHead.run({invoiceNo, today.toString(Qt::ISODate), invoiceNumber,
                        QVariant::fromValue<qlonglong>(totals.totalExVat.tenThousandths()),
                        QVariant::fromValue<qlonglong>(totals.totalVat.tenThousandths()), head.at(0), name, head.at(6),
                        head.at(5), head.at(7), head.at(1), paymentItem < 0 ? S("p0") : S("p%1").arg(paymentItem + 1),
                        QVariant::fromValue<qlonglong>(totals.invoiceCost.tenThousandths()), head.at(3),
                        head.at(4).toString().isEmpty() ? S("A") : head.at(4), head.at(2)});
        for (std::size_t i = 0; i < docLines.size(); ++i) {
            const sales::DocumentLine &d = docLines[i];
            const sales::LineValues &lv = values[i];
            // The history line takes the calculated stock number, the document's unit price unless
            // it is zero (then the calculated price), and a VAT rate of 0 when the customer is not
            // charged VAT.
            insertLine.run({invoiceNo, d.lineNo, d.partId, lv.stockLU, descriptions[i], d.quantity, d.vatCode, d.type,
                            QVariant::fromValue<qlonglong>((d.unitPrice.isZero() ? lv.unitPriceLU : d.unitPrice).tenThousandths()),
                            pricing.chargeVat ? lv.vatRate : 0.0, staff[i]});
            // Only "s1" lines whose part has a stock record release their allocation and get a
            // movement.
            if (d.type != QLatin1String("s1"))
                continue;
            auto it = held.find(d.partId);
            if (it == held.end())
                continue;
            // The held entry is updated in place, so a part on two lines is released twice over.
            // Example: 5 allocated, with lines of 2 and 3, leaves 3 and then 0; the result never
            // goes below 0.
            it->allocated = std::max(0.0, RoundMoney(2, it->allocated - d.quantity));
            release.run({it->allocated, d.partId});
            // The movement is negative, the total is stock in hand plus what is still allocated,
            // the value is the line's total in ten-thousandths, and the type 'C' is fixed in the
            // SQL.
            movement.run({stamp(now), name, QString::number(invoiceNumber), d.partId, lv.stockLU, -d.quantity,
                          it->inHand + it->allocated, QVariant::fromValue<qlonglong>(lv.lineTotal.tenThousandths())});
        }
        // The lines are deleted before their header.
        deleteLines.run({invoiceNo});
        deleteHead.run({invoiceNo});
        // The period is the year past 2000 times 100 plus the month: a year ending in 27, in May,
        // gives 2705.
        const int p = (today.year() - 2000) * 100 + today.month();
        QSqlQuery &per = period.run({p});
        const bool have = per.next();
        per.finish();
        // A missing period row is added with AxisX one past the largest, or 1 when the table is
        // empty.
        if (!have)
            insertPeriod.run({p});
        // Terms outside t0 to t4, including the empty terms of a document without a customer, add
        // no sales or cost.
        if (const auto it = addPeriod.find(pricing.termsCode); it != addPeriod.end())
            it->second->run({QVariant::fromValue<qlonglong>(totals.totalExVat.tenThousandths()),
                             QVariant::fromValue<qlonglong>(totals.invoiceCost.tenThousandths()), p});
        // The locks are deleted inside the transaction, so they go with the commit.
        for (const auto &[table, key] : locks)
            unlock.run({table, key, session});
        commit.run();
    }
};

// Shared by the SQLite and PostgreSQL issue benchmarks. The baseline runs on the workstation's own
// connection and session.
void issueBenchmark(benchmark::State &state, Workstation &w)
{
    constexpr int kLines = 20;
    RawIssue raw(w.store->database(), w.begin(), w.sessions->id());
    Pair pair;
    for (auto _ : state) {
        // The two documents are made outside the time measured.
        const int coreDoc = w.docs->openDocument(kLines);
        const int rawDoc = w.docs->openDocument(kLines);
        state.SetIterationTime(pair.run(
            state,
            [&] {
                sales::IssueOptions o;
                o.invoiceNo = coreDoc;
                // The baseline is also given payment item 0, so both paths write the same payment
                // code.
                o.paymentItem = 0;
                // An issue that is not done is fatal, with the program's message.
                const sales::IssueResult r = sales::IssueInvoice(*w.services, o);
                if (!r.outcome.isDone())
                    fail(S("document %1 was not issued: %2").arg(coreDoc).arg(r.outcome.message));
            },
            [&] { raw.issue(rawDoc, w.clock.now(), 0); }));
    }
    pair.report(state);
}

void BM_IssueInvoice(benchmark::State &state)
{
    // Made at the first run and kept for later repetitions, so issued history and the invoice
    // counter keep growing from one repetition to the next.
    static Workstation w;
    issueBenchmark(state, w);
}

void BM_IssueInvoicePostgreSQL(benchmark::State &state)
{
    // Registered only when the URL is set. The first run creates and fills the database, and it is
    // dropped when the static is destroyed at exit.
    static Workstation w(qEnvironmentVariable("LUMORA_BENCH_PG_URL"));
    issueBenchmark(state, w);
}

// ---- start-up -----------------------------------------------------------------------------------------

/// The reads and writes of the start-up by hand on a new connection: the clock check, the
/// settings, the session, the counts, the movement history, the location and the list.
struct RawStartUp {
    // The SQLite file of the store copy that the program's start-up also opens.
    QString file;
    // A new connection name for each run, since Qt keys connections by name.
    int opened = 0;
    void run(const QDateTime &now)
    {
        const QString name = S("raw-start-%1").arg(++opened);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(S("QSQLITE"), name);
            db.setDatabaseName(file);
            // Waits up to 5000 ms for a lock rather than failing at once.
            db.setConnectOptions(S("QSQLITE_BUSY_TIMEOUT=5000"));
            if (!db.open())
                fail(db.lastError().text());
            QSqlQuery pragma(db);
            // The same settings are applied on every new connection, before any read.
            for (const char *p : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=OFF"})
                pragma.exec(S(p));
            // The connection is new each time, so each statement is prepared for the call and all
            // columns of all rows are read.
            auto one = [&](const char *sql, const QVariantList &binds = {}) {
                Raw r(db, S(sql));
                QSqlQuery &q = r.run(binds);
                const QSqlRecord rec = q.record();
                while (q.next())
                    for (int i = 0; i < rec.count(); ++i)
                        benchmark::DoNotOptimize(q.value(i));
            };
            one("SELECT name FROM sqlite_master WHERE type = 'table'");
            one("SELECT \"Invoice Date\" FROM \"Histhead\" WHERE \"Invoice Date\" IS NOT NULL ORDER BY \"Invoice Date\" DESC LIMIT 1");
            one("SELECT * FROM \"System\" LIMIT 1");
            one("SELECT * FROM \"Varnwell\" LIMIT 1");
            one("SELECT COUNT(*) FROM \"Customer\"");
            one("SELECT COUNT(*) FROM \"Stock\"");
            one("SELECT COUNT(*) FROM \"Histhead\"");
            one("SELECT \"Date\" FROM \"tracer\" WHERE \"Date\" IS NOT NULL ORDER BY \"Date\" LIMIT 1");
            Raw begin(db, S("BEGIN IMMEDIATE")), commit(db, S("COMMIT"));
            begin.run();
            // The session row is written in a write transaction, and In Use then counts all
            // sessions.
            Raw session(db, S("INSERT INTO \"_Session\" (\"Host\", \"User\", \"Process\", \"Started\") VALUES (?, ?, ?, ?) RETURNING \"Id\""));
            QSqlQuery &sq = session.run({S("BENCH"), S("bench"), ::getpid(), stamp(now)});
            sq.next();
            const qint64 id = sq.value(0).toLongLong();
            sq.finish();
            Raw inUse(db, S("UPDATE \"System\" SET \"In Use\" = (SELECT COUNT(*) FROM \"_Session\")"));
            inUse.run();
            commit.run();
            one("SELECT * FROM \"Location\" WHERE \"Code\" = ?", {S("A")});
            {
                // Inside a block, so the list's prepared queries are gone before the connection
                // closes.
                RawList list(db);
                benchmark::DoNotOptimize(list.read());
            }
            // The session is removed and In Use counted again, in a second write transaction.
            begin.run();
            Raw end(db, S("DELETE FROM \"_Session\" WHERE \"Id\" = ?"));
            end.run({id});
            inUse.run();
            commit.run();
            db.close();
        }
        // The handle in the block is gone by now, which removeDatabase needs.
        QSqlDatabase::removeDatabase(name);
    }
};

// Times a full start-up, with the list's first load, against the same reads and writes done by
// hand on a fresh connection.
void BM_StartUp(benchmark::State &state)
{
    // A static copy, shared by every repetition and every start.
    static bench::StoreCopy copy(kept().directory);
    platform::FixedClock clock(kBenchNow);
    platform::ClockWaiter waiter(clock);
    QuietPrompter prompter;
    platform::MemoryRegistry registry;
    sales::InDevelopmentSalesWindows windows(prompter);
    // The baseline opens the same database file that Startup opens through dataOption.
    RawStartUp raw{QDir(copy.dataDirectory()).filePath(S("lumora.db"))};
    // Each start builds a new environment and Startup. The program and instance directories sit
    // under the copy's temporary root.
    auto start = [&] {
        StartupEnvironment env;
        env.prompter = &prompter;
        env.clock = &clock;
        env.waiter = &waiter;
        env.registry = &registry;
        env.dataOption = copy.dataDirectory();
        env.programRoot = QDir(copy.root()).filePath(S("program"));
        env.instanceDirectory = QDir(copy.root()).filePath(S("instance"));
        env.singleInstance = false;
        env.computerName = S("BENCH");
        env.userName = S("bench");
        env.version = S(LUMORA_VERSION);
        Startup startup(env);
        // Any result other than Continue is fatal, with the start-up's own reason.
        if (startup.run() != Startup::Result::Continue)
            fail(S("the start-up ended: ") + startup.endReason());
        sales::OpenInvoiceList list({*startup.store(), registry, prompter, clock, waiter, startup.sessions(), windows,
                                     windows, windows, windows});
        // The list's first load, then its value and count, which completes the main window's data.
        list.startUp();
        benchmark::DoNotOptimize(list.approxRetailValue());
        benchmark::DoNotOptimize(list.listedCount());
        // Ends the start-up's form before the next start.
        startup.formDestroy();
    };
    start(); // the day's first start does the start-of-day work; the benchmark is every later one
    Pair pair;
    for (auto _ : state)
        state.SetIterationTime(pair.run(state, start, [&] { raw.run(clock.now()); }));
    pair.report(state);
}

// Manual time, in milliseconds, five repetitions, aggregates only. The number of iterations is
// left to the library. The PostgreSQL issue benchmark is registered in main instead.
BENCHMARK(BM_OpenInvoiceListRefresh)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DocumentTotals)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_AddStockedLine)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_IssueInvoice)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_StartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

/// The console report, and the medians kept for the summary.
class MedianReporter final : public benchmark::ConsoleReporter {
public:
    // Tabular output puts the counters in columns of their own.
    MedianReporter() : ConsoleReporter(OO_Tabular) {}
    struct Median {
        double ms = 0, rawMs = 0, ratio = 0;
    };
    // Keyed by the function name alone; these benchmarks take no arguments.
    std::map<std::string, Median> medians;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            // Only median aggregates are kept. A run with a single repetition produces none, so it
            // is left out of the summary.
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median")
                continue;
            Median m;
            // The manually set time is converted to milliseconds. Example: 12.5 in a millisecond
            // unit is divided by 1000 to give 0.0125 s, then multiplied by 1000 to give 12.5 ms.
            m.ms = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1000.0;
            // These are the medians over the repetitions of each repetition's raw_ms and ratio
            // counters.
            if (const auto it = r.counters.find("raw_ms"); it != r.counters.end())
                m.rawMs = it->second.value;
            if (const auto it = r.counters.find("ratio"); it != r.counters.end())
                m.ratio = it->second.value;
            medians[r.run_name.function_name] = m;
        }
    }
};

} // namespace

// The Qt application exists before the library reads its flags or any store is opened.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Registered after Initialize and before the run, so the filter flags also apply to it.
    if (!qEnvironmentVariableIsEmpty("LUMORA_BENCH_PG_URL"))
        benchmark::RegisterBenchmark("BM_IssueInvoicePostgreSQL", BM_IssueInvoicePostgreSQL)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    MedianReporter reporter;
    std::fprintf(stderr, "demo store: %s\n", qPrintable(demo::ScaleName(bench::BenchScale())));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    struct Target {
        const char *name, *label;
        double limitMs;
    };
    // The limits are in milliseconds.
    const Target targets[] = {{"BM_OpenInvoiceListRefresh", "open-invoice list + count + value", 10},
                              {"BM_DocumentTotals", "totals of a 50-line document", 1},
                              {"BM_AddStockedLine", "add a stocked line", 10},
                              {"BM_IssueInvoice", "issue a 20-line invoice (SQLite)", 25},
                              {"BM_IssueInvoicePostgreSQL", "issue a 20-line invoice (PostgreSQL)", 25},
                              {"BM_StartUp", "start-up to the main window's data", 1500}};
    std::printf("\n%-40s %10s %10s %7s %9s   (%s store, medians)\n", "path", "ms", "raw ms", "ratio", "limit ms",
                qPrintable(demo::ScaleName(bench::BenchScale())));
    // A benchmark that did not run, because of a filter or a missing PostgreSQL URL, is left out.
    for (const Target &t : targets) {
        const auto it = reporter.medians.find(t.name);
        if (it == reporter.medians.end())
            continue;
        const auto &m = it->second;
        // A line is marked when the median is at or over its limit or the ratio is at or over 2. A
        // ratio of 0, from no baseline time, never marks a line.
        std::printf("%-40s %10.3f %10.3f %7.2f %9.0f%s\n", t.label, m.ms, m.rawMs, m.ratio, t.limitMs,
                    m.ms < t.limitMs && m.ratio < 2 ? "" : "  <-- over");
    }
    // The exit status is 0 whatever the table shows; a figure over its limit is only marked.
    return 0;
}
