// SPDX-License-Identifier: GPL-3.0-or-later
// A book-keeping batch of the whole history of a demo store (LUMORA_BENCH_SCALE: small, garage —
// the default, about 60,000 invoices — or large): every invoice unbatched, then stamped with one
// batch number and exported to Sage (transactions and customers) and to QuickBooks (with every
// line), next to raw SQL that stamps and reads the same rows. Each run works on its own copy of
// the kept store. Prints the medians and the ratio at the end.
#include "DemoStore.h"
#include "MedianTable.h"

#include "accounts/AccountsBatch.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

using namespace lumora;
using namespace lumora::store;

namespace {

QString keptStore()
{
    static const QString dir = [] {
        bench::StoreFacts facts;
        return bench::KeptStoreDirectory(bench::BenchScale(), bench::BenchSeed(), facts);
    }();
    return dir;
}

/// A private copy of the store with every invoice unbatched.
std::unique_ptr<bench::StoreCopy> unbatchedCopy(std::unique_ptr<Store> &store)
{
    auto copy = std::make_unique<bench::StoreCopy>(keptStore());
    store = Store::open(copy->location());
    store->exec(QStringLiteral("UPDATE \"Histhead\" SET \"Account Batch\" = NULL"));
    return copy;
}

void BM_BatchAndExport(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Store> store;
        auto copy = unbatchedCopy(store);
        QTemporaryDir out;
        const qint64 invoices = accounts::UnbatchedCount(*store);
        state.ResumeTiming();
        const auto batch = accounts::StampNewBatch(*store);
        if (!batch) {
            state.SkipWithError("nothing to batch");
            return;
        }
        std::vector<accounts::ExportFile> files = accounts::BatchExportFiles(*store, *batch, QStringLiteral("Sage 2012"));
        for (accounts::ExportFile &f : accounts::BatchExportFiles(*store, *batch, QStringLiteral("Quickbooks >2007")))
            files.push_back(std::move(f));
        if (!accounts::WriteExportFiles(files, out.path()).isDone())
            state.SkipWithError("export failed");
        state.counters["invoices"] = double(invoices);
    }
}

qint64 drain(QSqlQuery &q, int columns)
{
    qint64 n = 0;
    while (q.next()) {
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(q.value(c));
        ++n;
    }
    q.finish();
    return n;
}

void BM_BatchAndExportRawSql(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Store> store;
        auto copy = unbatchedCopy(store);
        state.ResumeTiming();
        QSqlDatabase &db = store->database();
        db.transaction();
        QSqlQuery(QStringLiteral("UPDATE \"Histhead\" SET \"Account Batch\" = 1 WHERE \"Account Batch\" IS NULL OR \"Account Batch\" < 1"), db);
        db.commit();
        QSqlQuery heads(db);
        heads.exec(QStringLiteral("SELECT * FROM \"Histhead\" WHERE \"Account Batch\" = 1 ORDER BY \"Invoice No\""));
        drain(heads, heads.record().count());
        QSqlQuery customers(db);
        customers.exec(QStringLiteral("SELECT * FROM \"Customer\" WHERE \"Customer ID\" IN (SELECT \"Customer ID\" FROM \"Histhead\" WHERE \"Account Batch\" = 1)"));
        drain(customers, customers.record().count());
        QSqlQuery lines(db);
        lines.exec(QStringLiteral("SELECT * FROM \"HistLine\" WHERE \"Invoice #\" IN (SELECT \"Invoice #\" FROM \"Histhead\" WHERE \"Account Batch\" = 1) ORDER BY \"Invoice #\", \"Line #\""));
        drain(lines, lines.record().count());
    }
}

BENCHMARK(BM_BatchAndExport)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_BatchAndExportRawSql)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    return bench::RunBenchmarks(argc, argv, [](const bench::MedianReporter &r) {
        bench::PrintComparisons(r, "median (SQLite)", "accounts ms",
                                {{"batch every invoice, export Sage and IIF", "BM_BatchAndExport", 10000}}, 1);
    });
}
