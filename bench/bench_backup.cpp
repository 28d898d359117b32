// SPDX-License-Identifier: GPL-3.0-or-later
// Backup and verify of a demo store (LUMORA_BENCH_SCALE, garage by default), next to the
// baseline of copying the same file with `sqlite3 .backup` and packing it with `zip`.
// Limits: garage (145 MB) under 20 s, large (1.5 GB) under 3 minutes, ratio under 2.
#include "DemoStore.h"

#include "comms/BackupArchive.h"

#include <benchmark/benchmark.h>

#include <QProcess>

using namespace lumora;

namespace {

struct Fixture {
    bench::StoreFacts facts;
    QString kept;
    Fixture() { kept = bench::KeptStoreDirectory(bench::BenchScale(), bench::BenchSeed(), facts); }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_BackupAndVerify(benchmark::State &state)
{
    bench::StoreCopy copy(fixture().kept);
    auto s = store::Store::open(copy.location());
    double rawMs = 0;
    for (auto _ : state) {
        QTemporaryDir out;
        const comms::BackupCheck written = comms::WriteBackup(*s, {copy.dataDirectory(), {}, QStringLiteral("bench"), {}},
                                                              out.filePath(QStringLiteral("b/lumora-backup.zip")),
                                                              bench::kBenchNow);
        if (!written.ok)
            state.SkipWithError(qPrintable(written.message));
        state.PauseTiming();
        // The baseline: SQLite's own online copy, then the zip program at its default level.
        QElapsedTimer t;
        t.start();
        const QString raw = out.filePath(QStringLiteral("raw.db"));
        QProcess::execute(QStringLiteral("sqlite3"), {copy.location().sqliteFile(), QStringLiteral(".backup '%1'").arg(raw)});
        QProcess::execute(QStringLiteral("zip"), {QStringLiteral("-q"), out.filePath(QStringLiteral("raw.zip")), raw});
        rawMs += t.elapsed();
        state.ResumeTiming();
    }
    state.counters["raw_ms"] = rawMs / double(state.iterations());
}
BENCHMARK(BM_BackupAndVerify)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
