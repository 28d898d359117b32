// SPDX-License-Identifier: GPL-3.0-or-later
// The reports on a demo store (LUMORA_BENCH_SCALE: small, garage — the default — or large,
// 200,000 stock records, 600,000 invoices, 2 M movements): the stock valuation, the stock review
// lists, the graphs' figures and the field-choice export of all history, each next to raw SQL
// doing the same reads. Prints the medians and the ratio of each pair at the end.
#include "DemoStore.h"

#include "reports/FieldExport.h"
#include "reports/Performance.h"
#include "reports/StockReview.h"
#include "reports/Valuation.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlQuery>

#include <cstdio>
#include <map>

using namespace lumora;
using namespace lumora::store;

namespace {

struct Fixture {
    std::unique_ptr<Store> store;
    Fixture()
    {
        bench::StoreFacts facts;
        const QString kept = bench::KeptStoreDirectory(bench::BenchScale(), bench::BenchSeed(), facts);
        store = Store::open(StoreLocation::sqlite(kept));
        std::fprintf(stderr, "reports on the %s demo store in %s: %lld stock records, %lld invoices\n",
                     qPrintable(demo::ScaleName(bench::BenchScale())), qPrintable(kept), store->count(QStringLiteral("Stock")),
                     store->count(QStringLiteral("Histhead")));
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

int drain(const QString &sql)
{
    QSqlQuery q(fixture().store->database());
    q.setForwardOnly(true);
    q.exec(sql);
    int n = 0;
    while (q.next()) {
        benchmark::DoNotOptimize(q.value(0));
        ++n;
    }
    return n;
}

const QString kStockRead = QStringLiteral(
    "SELECT \"Part ID\", \"Stock #\", \"Description\", \"Stock In Hand\", \"Minimum Stock\", \"Bin\", \"Type #\", "
    "\"Retail Price\", \"Trade Price\", \"Cost Price\", \"BasePrice\", \"Lock\" FROM \"Stock\"");

void BM_Valuation(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(reports::BasicStockholdings(*fixture().store));
}
void BM_ValuationRawSql(benchmark::State &state)
{
    for (auto _ : state) {
        drain(QStringLiteral("SELECT SUM(\"Stock In Hand\" * \"Retail Price\"), SUM(\"Stock In Hand\" * \"Trade Price\"), "
                             "SUM(\"Stock In Hand\" * \"Cost Price\"), SUM(\"Minimum Stock\" * \"Cost Price\"), "
                             "SUM(\"Stock In Hand\") FROM \"Stock\" WHERE \"Type #\" = 's1'"));
        drain(QStringLiteral("SELECT COUNT(*) FROM \"Stock\""));
        drain(QStringLiteral("SELECT SUM(l.\"Cost Price\" * l.\"Quantity\") FROM \"InvLine\" l JOIN \"Invhead\" h "
                             "ON h.\"Invoice #\" = l.\"Invoice #\" WHERE h.\"Location\" NOT IN ('Z', 'E')"));
    }
}

void BM_Review(benchmark::State &state)
{
    reports::ReviewRequest q;
    q.kind = reports::ReviewKind(state.range(0));
    q.months = 6;
    q.limit = q.kind == reports::ReviewKind::HighValue ? 50 : 20;
    q.percent = 20;
    q.fromBin = QStringLiteral("A");
    q.toBin = QStringLiteral("Z");
    q.today = bench::kBenchNow.date();
    for (auto _ : state)
        benchmark::DoNotOptimize(reports::RunReview(*fixture().store, q).rows.size());
}
/// The raw reads of the heaviest lists: every stock record, the main agent's prices, the sold
/// part numbers and the trail's receipts and sales.
void BM_ReviewRawSql(benchmark::State &state)
{
    for (auto _ : state) {
        drain(kStockRead);
        drain(QStringLiteral("SELECT \"Part #\", \"Price\", \"Discount #\" FROM \"Source\" WHERE \"Supplier #\" = 'MAIN'"));
        drain(QStringLiteral("SELECT DISTINCT \"Stock #\" FROM \"HistLine\""));
        drain(QStringLiteral("SELECT DISTINCT \"PartID\" FROM \"tracer\" WHERE \"Type\" = 'S'"));
    }
}

void BM_Graphs(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(reports::PerformanceCharts(reports::ReadPerformance(*fixture().store)).size());
}
void BM_GraphsRawSql(benchmark::State &state)
{
    for (auto _ : state)
        drain(QStringLiteral("SELECT * FROM \"Performance\" ORDER BY \"Period\""));
}

void BM_HistoryExport(benchmark::State &state)
{
    const QStringList fields = reports::ExportFieldNames(*fixture().store, reports::ExportSource::CurrentHistory);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            reports::FieldExportCsv(*fixture().store, reports::ExportSource::CurrentHistory, fields).size());
}
void BM_HistoryExportRawSql(benchmark::State &state)
{
    const QString columns = QStringLiteral(
        "\"Invoice No\", \"Invoice Date\", \"Invoice Goods Total\", \"Invoice Vat Total\", \"Customer ID\", "
        "\"CustomerName\", \"Mileage\", \"Reference\", \"Payment Code\", \"Account Batch\", \"SaleType\", \"InvCost\", "
        "\"Location\"");
    for (auto _ : state)
        drain(QStringLiteral("SELECT DISTINCT ") + columns + QStringLiteral(" FROM \"Histhead\" ORDER BY ") + columns);
}

BENCHMARK(BM_Valuation)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ValuationRawSql)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Review)->DenseRange(0, int(reports::ReviewKind::HighValue))->Unit(benchmark::kMillisecond)->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReviewRawSql)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Graphs)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_GraphsRawSql)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_HistoryExport)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_HistoryExportRawSql)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

class MedianReporter final : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medianMs;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medianMs[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] =
                    r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1000.0;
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
    std::printf("\n%-40s %12s %12s %7s %10s\n", "median (SQLite)", "report ms", "raw SQL ms", "ratio", "limit ms");
    auto row = [&](const std::string &label, const std::string &name, const std::string &raw, double limitMs) {
        const auto a = reporter.medianMs.find(name);
        const auto b = reporter.medianMs.find(raw);
        if (a == reporter.medianMs.end() || b == reporter.medianMs.end())
            return;
        std::printf("%-40s %12.1f %12.1f %7.2f %10.0f%s\n", label.c_str(), a->second, b->second, a->second / b->second,
                    limitMs, a->second < limitMs ? "" : "  <-- over");
    };
    row("stock valuation", "BM_Valuation", "BM_ValuationRawSql", 2000);
    for (int k = 0; k <= int(reports::ReviewKind::HighValue); ++k)
        row("stock review kind " + std::to_string(k), "BM_Review/" + std::to_string(k), "BM_ReviewRawSql", 2000);
    row("graphs' figures", "BM_Graphs", "BM_GraphsRawSql", 1000);
    row("field-choice export of all history", "BM_HistoryExport", "BM_HistoryExportRawSql", 30000);
    return 0;
}
