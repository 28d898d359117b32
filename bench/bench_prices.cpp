// SPDX-License-Identifier: GPL-3.0-or-later
// A global retail price increase over a large stock file (200,000 records, a main agent list
// for a quarter of them): the price maintenance's own path (read, compute with the list and
// trade limits, write every changed record in one transaction) next to one raw SQL UPDATE that
// applies the same rules in the engine. With LUMORA_BENCH_SCALE set (small, garage, large) it
// works on a copy of the kept demo store of that scale instead of its own generated file.
// Prints the medians and the ratio at the end.
#include "DemoStore.h"

#include "app/ReferenceData.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "prices/PriceMaintenance.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

using namespace lumora;
using namespace lumora::store;

namespace {

// Every fourth record (i % 4 == 0) also gets a main agent list row, so the generated file holds
// 200,000 stock rows and 50,000 list rows.
constexpr int kRecords = 200000;

// Lets the price maintenance run without stopping: every confirmation and question is answered
// yes, every value, password, file or folder request gets no answer, and messages are dropped.
class YesPrompter final : public platform::Prompter {
public:
    void inform(const QString &) override {}
    void warn(const QString &) override {}
    void error(const QString &) override {}
    bool confirm(const QString &) override { return true; }
    platform::Answer ask(const QString &) override { return platform::Answer::Yes; }
    std::optional<QString> askValue(const QString &, const QString &) override { return std::nullopt; }
    std::optional<QString> askPassword(const QString &) override { return std::nullopt; }
    std::optional<QString> chooseFile(const QString &, const QString &, const QString &) override { return std::nullopt; }
    std::optional<QString> chooseFolder(const QString &, const QString &) override { return std::nullopt; }
};

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    // A fixed time keeps whatever the price run stamps identical from run to run.
    platform::FixedClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 30))};
    YesPrompter prompter;

    std::unique_ptr<bench::StoreCopy> copy;

    Fixture()
    {
        // With a scale chosen, the store is a copy of the kept demo store and the generated file
        // below is never built.
        if (qEnvironmentVariableIsSet("LUMORA_BENCH_SCALE")) {
            bench::StoreFacts facts;
            copy = std::make_unique<bench::StoreCopy>(
                bench::KeptStoreDirectory(bench::BenchScale(), bench::BenchSeed(), facts));
            store = Store::open(copy->location());
            std::fprintf(stderr, "a price increase on the %s demo store (%lld stock records)\n",
                         qPrintable(demo::ScaleName(bench::BenchScale())), store->count(QStringLiteral("Stock")));
            return;
        }
        // Otherwise a fresh SQLite store in the temporary directory, which is removed with the
        // fixture.
        store = Store::open(StoreLocation::sqlite(dir.filePath(QStringLiteral("data"))));
        InitializeStore(*store);
        // A fixed seed gives the same prices on every run.
        QRandomGenerator rng(7);
        // One transaction around all 250,000 inserts, committed at the end of the loop, so the
        // file is written in one go.
        Transaction tx(*store);
        QSqlQuery stock(store->database());
        stock.prepare(QStringLiteral("INSERT INTO \"Stock\" (\"Part ID\", \"Stock #\", \"Supplier #\", \"Type #\", "
                                     "\"Retail Price\", \"Trade Price\", \"BasePrice\", \"Cost Price\") "
                                     "VALUES (?, ?, ?, 's1', ?, ?, ?, ?)"));
        QSqlQuery source(store->database());
        source.prepare(QStringLiteral("INSERT INTO \"Source\" (\"Supplier #\", \"Part #\", \"Price\") VALUES ('MAIN', ?, ?)"));
        for (int i = 0; i < kRecords; ++i) {
            // Zero-padded numbers keep the keys fixed-width, e.g. i = 42 gives Stock # "N0000042"
            // and Part ID "BEN000042".
            const QString number = QStringLiteral("N%1").arg(i, 7, 10, QLatin1Char('0'));
            // Cost lies in 10000..1009999; retail is twice cost, trade 80 % of retail and base
            // equals cost, e.g. cost 50000 gives retail 100000, trade 80000.
            const qint64 cost = 10000 + qint64(rng.bounded(1000000));
            const qint64 retail = cost * 2;
            stock.bindValue(0, QStringLiteral("BEN%1").arg(i, 6, 10, QLatin1Char('0')));
            stock.bindValue(1, number);
            stock.bindValue(2, i % 4 == 0 ? QStringLiteral("MAIN") : QStringLiteral("ACME"));
            stock.bindValue(3, retail);
            stock.bindValue(4, retail * 8 / 10);
            stock.bindValue(5, cost);
            stock.bindValue(6, cost);
            stock.exec();
            if (i % 4 == 0) {
                source.bindValue(0, number);
                // The list sits 5 % above retail, e.g. retail 100000 gives a list of 105000.
                source.bindValue(1, retail + retail / 20);
                source.exec();
            }
        }
        tx.commit();
    }
};

// Built once on first use and shared by both benchmarks, so each repetition raises prices the
// previous one already raised.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_RetailIncreaseThroughCore(benchmark::State &state)
{
    Fixture &f = fixture();
    // Only the store, prompter and clock are supplied; the other members stay empty or null and no
    // progress is shown.
    prices::PriceContext ctx{*f.store, f.prompter, f.clock, nullptr, {}, {}, {}, {}, platform::noProgress(), {}};
    for (auto _ : state) {
        const prices::PriceRun run =
            prices::IncreasePrices(ctx, {prices::PriceField::Retail, 1, false, QStringLiteral("1")}, {});
        // Keeps the written count alive so the call is not discarded.
        benchmark::DoNotOptimize(run.written);
    }
}
BENCHMARK(BM_RetailIncreaseThroughCore)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_RetailIncreaseRawSql(benchmark::State &state)
{
    Fixture &f = fixture();
    // New price in ten-thousandths rounded to two places; capped at the main agent's list and
    // kept above trade where there is a list.
    const QString next = QStringLiteral("(CAST(ROUND(\"Retail Price\" * 1.01 / 100.0) AS INTEGER) * 100)");
    // The main agent's list price for this record's Stock #, or NULL when it has none.
    const QString list = QStringLiteral("(SELECT s.\"Price\" FROM \"Source\" s WHERE s.\"Supplier #\" = 'MAIN' AND "
                                        "s.\"Part #\" = \"Stock\".\"Stock #\")");
    // Without a usable list the raised price is taken as is; otherwise it is capped at the list,
    // then lifted to trade if below it. Example: retail 123456 gives 1246.9056, rounded to 1247,
    // so 124700; with a list of 105000 that becomes 105000, above a trade of 98765.
    const QString sql = QStringLiteral("UPDATE \"Stock\" SET \"Retail Price\" = CASE WHEN %2 IS NULL OR %2 <= 0 THEN %1 "
                                       "ELSE MAX(MIN(%1, %2), \"Trade Price\") END WHERE \"Retail Price\" IS NOT NULL")
                            .arg(next, list);
    for (auto _ : state) {
        // Wrapped in a transaction so the update commits once, as the core path does.
        Transaction tx(*f.store);
        QSqlQuery q(f.store->database());
        q.exec(sql);
        tx.commit();
        benchmark::DoNotOptimize(q.numRowsAffected());
    }
}
BENCHMARK(BM_RetailIncreaseRawSql)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

namespace {
// Filled by the reporter and keyed by benchmark name; read after all runs finish.
std::map<std::string, double> g_medians;

class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // Only the median aggregate is kept, in the benchmark's own unit (milliseconds here).
        for (const Run &r : runs)
            if (r.aggregate_name == "median")
                g_medians[r.run_name.function_name] = r.GetAdjustedRealTime();
        // The runs still go to the console as usual.
        ConsoleReporter::ReportRuns(runs);
    }
};
} // namespace

int main(int argc, char **argv)
{
    // The Qt application object exists before any store is opened.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // A benchmark that did not run reads as 0 here, and the check below then prints no ratio.
    const double core = g_medians["BM_RetailIncreaseThroughCore"];
    const double raw = g_medians["BM_RetailIncreaseRawSql"];
    if (core > 0 && raw > 0)
        std::fprintf(stderr, "price increase %.0f ms, raw SQL %.0f ms: ratio %.2f (target under 2, under 20 s)\n", core,
                     raw, core / raw);
    return 0;
}
