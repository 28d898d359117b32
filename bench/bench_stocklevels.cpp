// SPDX-License-Identifier: GPL-3.0-or-later
// Stock level management on a demo store (LUMORA_BENCH_SCALE: small, garage — the default — or
// large, 200,000 stock records and 2.5 million movements): the whole batch run beside raw SQL
// computing the same sales figures (the two sums per part), and the real-time review of one
// part, which runs as a line is added. Prints the medians and the batch's ratio at the end.
#include "DemoStore.h"

#include "platform/Prompter.h"
#include "stocklevels/StockLevelReview.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlQuery>

#include <cstdio>
#include <map>

using namespace lumora;
using namespace lumora::store;

namespace {

/// Answers every question Yes, says nothing.
class YesPrompter final : public platform::Prompter {
public:
    // Every notice is dropped, so nothing the batch reports can stop or slow the timed loop.
    void inform(const QString &) override {}
    void warn(const QString &) override {}
    void error(const QString &) override {}
    bool confirm(const QString &) override { return true; }
    platform::Answer ask(const QString &) override { return platform::Answer::Yes; }
    // A value question gets back the initial text it offered, so it takes its default. Password,
    // file and folder questions come back empty.
    std::optional<QString> askValue(const QString &, const QString &initial) override { return initial; }
    std::optional<QString> askPassword(const QString &) override { return std::nullopt; }
    std::optional<QString> chooseFile(const QString &, const QString &, const QString &) override { return std::nullopt; }
    std::optional<QString> chooseFolder(const QString &, const QString &) override { return std::nullopt; }
};

// The lambda runs only on the first call, building the kept store for the configured scale and
// seed. Later calls return the same directory, and each benchmark works on its own copy of it.
QString keptStore()
{
    static const QString dir = [] {
        bench::StoreFacts facts;
        return bench::KeptStoreDirectory(bench::BenchScale(), bench::BenchSeed(), facts);
    }();
    return dir;
}

// Holds the median real time of each benchmark, keyed by function name. MedianReporter fills it
// during the runs and main reads it after them. Values are in each benchmark's own Unit:
// milliseconds for the two batch runs, microseconds for the review.
std::map<std::string, double> g_medians;

void BM_BatchRun(benchmark::State &state)
{
    for (auto _ : state) {
        // Copying and opening the store are kept out of the timing. Each of the three repetitions
        // times RunBatch alone, on a fresh copy of the kept store.
        state.PauseTiming();
        bench::StoreCopy copy(keptStore());
        auto s = Store::open(copy.location());
        platform::FixedClock clock(bench::kBenchNow);
        YesPrompter prompter;
        stocklevels::StockLevelContext ctx(*s, prompter, clock);
        ctx.months = 24;
        state.ResumeTiming();
        const auto summary = stocklevels::RunBatch(ctx);
        benchmark::DoNotOptimize(summary);
        // An empty summary reports zero parts.
        state.counters["parts"] = summary ? summary->reviewed : 0;
    }
}

void BM_BatchRunRawSql(benchmark::State &state)
{
    // One copy serves every repetition, because this query only reads.
    bench::StoreCopy copy(keptStore());
    auto s = Store::open(copy.location());
    // The recent window starts at midnight 183 days before the fixed bench time, in ISO text. It
    // is bound to the second sum's Date test.
    const QString from = QDateTime(bench::kBenchNow.date().addDays(-183), QTime(0, 0)).toString(Qt::ISODate);
    for (auto _ : state) {
        // The same two sums of every stocked part, straight from the trail's index.
        QSqlQuery q = s->exec(QStringLiteral(
            "SELECT s.\"Part ID\", (SELECT SUM(\"Movement\") FROM \"tracer\" t WHERE t.\"PartID\" = s.\"Part ID\" AND "
            "t.\"Type\" = 'C'), (SELECT SUM(\"Movement\") FROM \"tracer\" t WHERE t.\"PartID\" = s.\"Part ID\" AND "
            "t.\"Type\" = 'C' AND t.\"Date\" > ?) FROM \"Stock\" s ORDER BY s.\"Part ID\""),
                              {from});
        // Counts the rows, so the parts counter can be compared with the batch run's reviewed
        // count.
        int n = 0;
        while (q.next()) {
            // Reading a column makes each row be fetched, not just stepped over.
            benchmark::DoNotOptimize(q.value(1));
            ++n;
        }
        state.counters["parts"] = n;
    }
}

void BM_RealTimeReview(benchmark::State &state)
{
    bench::StoreCopy copy(keptStore());
    auto s = Store::open(copy.location());
    platform::FixedClock clock(bench::kBenchNow);
    YesPrompter prompter;
    stocklevels::StockLevelContext ctx(*s, prompter, clock);
    ctx.months = 24;
    // Done once, outside the timed loop, so every review below sees RT already set to true.
    s->update(QStringLiteral("Varnwell"), Row{{QStringLiteral("RT"), true}}, {});
    QStringList parts;
    // Samples up to 500 part IDs from every 97th trail row. A part with many movements is more
    // likely to appear, and more than once, so the loop covers a spread of busy parts.
    QSqlQuery q = s->exec(QStringLiteral("SELECT \"PartID\" FROM \"tracer\" WHERE \"_id\" % 97 = 0 LIMIT 500"));
    while (q.next())
        parts << q.value(0).toString();
    // With no sampled rows, a placeholder ID keeps the list non-empty. parts.at and the modulo
    // below both need a size above zero.
    if (parts.isEmpty())
        parts << QStringLiteral("none");
    int i = 0;
    for (auto _ : state) {
        // Each review gets its own committed transaction, so the timing includes that
        // transaction's cost.
        Transaction tx(*s); // as the line's change runs it
        stocklevels::ReviewInRealTime(ctx, parts.at(i++ % parts.size()));
        tx.commit();
    }
}

} // namespace

// Each iteration reruns the whole batch, so there is one iteration per repetition. Three
// repetitions give the median that main reads.
BENCHMARK(BM_BatchRun)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_BatchRunRawSql)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
// No Iterations is set, so the library chooses how many reviews to time in each of the five
// repetitions.
BENCHMARK(BM_RealTimeReview)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

namespace {
class MedianReporter : public benchmark::ConsoleReporter {
public:
    // Only the median aggregate is recorded. The runs are then passed on, so the console output is
    // unchanged.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.aggregate_name == "median")
                g_medians[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // operator[] inserts 0 for a benchmark that was filtered out. The test below treats that 0 as
    // not run, so no ratio is printed.
    const double batch = g_medians["BM_BatchRun"];
    const double raw = g_medians["BM_BatchRunRawSql"];
    if (batch > 0 && raw > 0)
        std::fprintf(stderr, "batch run %.0f ms, raw sales figures %.0f ms: ratio %.2f (target under 2, run under 60 s)\n",
                     batch, raw, batch / raw);
    if (g_medians.count("BM_RealTimeReview"))
        std::fprintf(stderr, "real-time review of one part: %.0f us (target under 5 ms)\n",
                     g_medians["BM_RealTimeReview"]);
    // Always exits 0: the targets are printed, not enforced.
    return 0;
}
