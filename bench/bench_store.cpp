// SPDX-License-Identifier: GPL-3.0-or-later
// The table engine's own overhead: a FindNearest through the store next to the same indexed
// query prepared once by hand, on a part-number table of realistic size.
#include "app/ReferenceData.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace lumora;
using namespace lumora::store;

namespace {

constexpr int kRows = 200000;

// Built once, on first use, before any timed loop. Both benchmarks then search the same table with
// the same probes.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    QStringList probes;

    Fixture()
    {
        // The store lives in the temporary directory, which is removed when the fixture is
        // destroyed at exit.
        store = Store::open(StoreLocation::sqlite(dir.filePath(QStringLiteral("data"))));
        InitializeStore(*store);
        QRandomGenerator rng(42);
        // A single transaction wraps all 200,000 inserts, so they are committed once, not row by
        // row.
        Transaction tx(*store);
        QSqlQuery q(store->database());
        q.prepare(QStringLiteral("INSERT INTO \"Partnos\" (\"Part #\", \"Supplier #\", \"Part ID\") VALUES (?, ?, ?)"));
        for (int i = 0; i < kRows; ++i) {
            // Each part number is one letter A to Z followed by eight zero-padded digits, such as
            // K00042317. The fixed seed gives the same table and probes on every run.
            const QString part = QStringLiteral("%1%2").arg(QChar('A' + int(rng.bounded(26)))).arg(rng.bounded(100000000u), 8, 10, QLatin1Char('0'));
            q.bindValue(0, part);
            q.bindValue(1, QStringLiteral("MAIN"));
            // Part IDs run from VAR000000 to VAR199999.
            q.bindValue(2, QStringLiteral("VAR%1").arg(i, 6, 10, QLatin1Char('0')));
            q.exec();
            // Every 997th row (i = 0, 997, … 199,400) adds a probe: the first five characters of
            // its part number. That gives 201 prefixes, which the nearest-match search must seek
            // past.
            if (i % 997 == 0)
                probes << part.left(5);
        }
        tx.commit();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_FindNearestThroughStore(benchmark::State &state)
{
    Fixture &f = fixture();
    int i = 0;
    for (auto _ : state) {
        // Cycles through the probes, so consecutive lookups land in different parts of the index.
        auto row = f.store->findNearest(QStringLiteral("Partnos"), QStringLiteral("Part #"), f.probes.at(i++ % f.probes.size()));
        benchmark::DoNotOptimize(row);
    }
}
BENCHMARK(BM_FindNearestThroughStore)->Unit(benchmark::kMicrosecond);

void BM_FindNearestRawSql(benchmark::State &state)
{
    Fixture &f = fixture();
    QSqlQuery q(f.store->database());
    // Forward-only and prepared once, so the loop times only the bind, the execute and one fetch.
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT * FROM \"Partnos\" WHERE \"Part #\" >= ? ORDER BY \"Part #\" LIMIT 1"));
    int i = 0;
    for (auto _ : state) {
        q.bindValue(0, f.probes.at(i++ % f.probes.size()));
        q.exec();
        q.next();
        benchmark::DoNotOptimize(q.value(0));
        // Releases the result set before the next execute reuses the prepared query.
        q.finish();
    }
}
BENCHMARK(BM_FindNearestRawSql)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
