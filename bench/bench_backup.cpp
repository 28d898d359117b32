// SPDX-License-Identifier: GPL-3.0-or-later
// Backup and verify of a demo store (LUMORA_BENCH_SCALE, garage by default): the backup as the
// program writes it (a consistent copy, every table's rows and checksum, the zip, then the zip
// opened again, unpacked and every table checked against its manifest), next to the baseline of
// copying the same file with `sqlite3 .backup` and packing it with `zip`.
// Limits: garage (145 MB) under 20 s, large (1.5 GB) under 3 minutes, ratio under 2.
#include "DemoStore.h"
#include "MedianTable.h"

#include "comms/BackupArchive.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

using namespace lumora;
using S = QString;

namespace {

struct Fixture {
    bench::StoreFacts facts;
    std::unique_ptr<bench::StoreCopy> copy;
    std::unique_ptr<store::Store> store;
    Fixture()
    {
        const QString kept = bench::KeptStoreDirectory(bench::BenchScale(), bench::BenchSeed(), facts);
        copy = std::make_unique<bench::StoreCopy>(kept);
        store = store::Store::open(copy->location());
        std::fprintf(stderr, "backup of the %s demo store: %lld MB\n", qPrintable(demo::ScaleName(bench::BenchScale())),
                     QFileInfo(copy->location().sqliteFile()).size() >> 20);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_BackupAndVerify(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto out = std::make_unique<QTemporaryDir>();
        const platform::Progress steps = bench::StepTimes();
        state.ResumeTiming();
        const comms::BackupCheck written =
            comms::WriteBackup(*f.store, {f.copy->dataDirectory(), {}, QStringLiteral("bench"), {}},
                               out->filePath(QStringLiteral("b/lumora-backup.zip")), bench::kBenchNow, steps);
        steps(1.0, S("(end)"));
        if (!written.ok)
            state.SkipWithError(qPrintable(written.message));
        state.PauseTiming();
        out.reset();
        state.ResumeTiming();
    }
}

/// SQLite's own online copy, then the zip program at its default level.
void BM_BackupAndVerifyRawSql(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto out = std::make_unique<QTemporaryDir>();
        const QString raw = out->filePath(QStringLiteral("raw.db"));
        state.ResumeTiming();
        const int copied =
            QProcess::execute(QStringLiteral("sqlite3"), {f.copy->location().sqliteFile(), QStringLiteral(".backup '%1'").arg(raw)});
        const int zipped =
            QProcess::execute(QStringLiteral("zip"), {QStringLiteral("-q"), out->filePath(QStringLiteral("raw.zip")), raw});
        if (copied != 0 || zipped != 0)
            state.SkipWithError("sqlite3 or zip failed");
        state.PauseTiming();
        out.reset();
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Three runs each unless --benchmark_repetitions says otherwise (1 for the large store).
    const int repetitions = bench::RepetitionsAsked(argc, argv, 3);
    for (const auto &[name, body] : {std::pair{"BM_BackupAndVerify", &BM_BackupAndVerify},
                                     std::pair{"BM_BackupAndVerifyRawSql", &BM_BackupAndVerifyRawSql}})
        benchmark::RegisterBenchmark(name, body)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(repetitions)
            ->UseRealTime()
            ->ReportAggregatesOnly(true);
    return bench::RunBenchmarks(argc, argv, [](const bench::MedianReporter &r) {
        const bool large = bench::BenchScale() == demo::Scale::Large;
        bench::PrintComparisons(r, "median (SQLite; raw: sqlite3 .backup + zip)", "backup ms",
                                {{"backup and verify of the whole store", "BM_BackupAndVerify", large ? 180000.0 : 20000.0}},
                                0);
    });
}
