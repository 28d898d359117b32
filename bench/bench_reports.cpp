// SPDX-License-Identifier: GPL-3.0-or-later
// The reports on a demo store (LUMORA_BENCH_SCALE: small, garage — the default — or large,
// 200,000 stock records, 600,000 invoices, 2 M movements): the stock valuation, the stock review
// lists, the graphs' figures and the field-choice export of all history, each next to raw SQL
// doing the same reads. Prints the medians and the ratio of each pair at the end.
#include "DemoStore.h"
#include "MedianTable.h"

#include "reports/FieldExport.h"
#include "reports/Performance.h"
#include "reports/StockReview.h"
#include "reports/Valuation.h"
#include "store/SchemaUpgrade.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>
#include <map>

using namespace lumora;
using namespace lumora::store;

namespace {

// Holds the store copy and the open store for every report benchmark; the copy is declared first
// so it exists before the store opens it.
struct Fixture {
    std::unique_ptr<bench::StoreCopy> copy;
    std::unique_ptr<Store> store;
    Fixture()
    {
        bench::StoreFacts facts;
        const QString kept = bench::KeptStoreDirectory(bench::BenchScale(), bench::BenchSeed(), facts);
        // Opening a store writes (its session, the journal), so the reports read a copy.
        copy = std::make_unique<bench::StoreCopy>(kept);
        store = Store::open(copy->location());
        // As the program does when it opens an older store: the upgrade adds the indexes the
        // reports look parts up by.
        QElapsedTimer upgrade;
        upgrade.start();
        const UpgradeReport upgraded = UpgradeSchemaOnStart(*store);
        if (upgraded.status == UpgradeReport::Status::Upgraded)
            std::fprintf(stderr, "the demo store was brought from data version %d to %d in %lld ms\n",
                         upgraded.fromVersion, upgraded.toVersion, qint64(upgrade.elapsed()));
        std::fprintf(stderr, "reports on the %s demo store in %s: %lld stock records, %lld invoices\n",
                     qPrintable(demo::ScaleName(bench::BenchScale())), qPrintable(kept), store->count(QStringLiteral("Stock")),
                     store->count(QStringLiteral("Histhead")));
    }
};

// One fixture for the whole process, so every benchmark reads the same copied and upgraded store.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Forward-only so rows are not kept for scrolling back; every column of every row is fetched so
// the engine really produces the result. If the statement fails there are no columns and no rows,
// and it returns 0.
int drain(const QString &sql)
{
    QSqlQuery q(fixture().store->database());
    q.setForwardOnly(true);
    q.exec(sql);
    const int columns = q.record().count();
    int n = 0;
    while (q.next()) {
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(q.value(c));
        ++n;
    }
    return n;
}

/// The stock fields each review list reads (its stock statement's columns), by kind.
QString stockRead(reports::ReviewKind kind)
{
    using K = reports::ReviewKind;
    // Kinds without their own case below, NoLocation among them, read just these three columns.
    const char *columns = "\"Part ID\", \"Stock #\", \"Description\"";
    switch (kind) {
    case K::RetailvRRPs:
        columns = "\"Part ID\", \"Stock #\", \"Description\", \"Retail Price\"";
        break;
    case K::BasevCost:
        columns = "\"Part ID\", \"Stock #\", \"Description\", \"BasePrice\", \"Cost Price\"";
        break;
    case K::MissingRRPs:
    case K::RedundantLocations:
        columns = "\"Part ID\", \"Stock #\", \"Description\", \"Bin\"";
        break;
    case K::LockedParts:
        columns = "\"Part ID\", \"Stock #\", \"Description\", \"Minimum Stock\"";
        break;
    case K::StockbyLocation:
        columns = "\"Bin\", \"Stock #\", \"Part ID\", \"Description\", \"Stock In Hand\"";
        break;
    case K::DeadStock:
        columns = "\"Part ID\", \"Stock #\", \"Description\", \"Stock In Hand\", \"Bin\", \"Cost Price\"";
        break;
    case K::PotentialIncrease:
        columns = "\"Part ID\", \"Stock #\", \"Description\", \"Retail Price\", \"Trade Price\", \"Cost Price\", "
                  "\"BasePrice\"";
        break;
    case K::HighValue:
        columns = "\"Stock #\", \"Description\", \"Stock In Hand\", \"Bin\", \"Cost Price\"";
        break;
    default:
        break;
    }
    // Callers append their own WHERE and ORDER BY to this bare select.
    return QStringLiteral("SELECT %1 FROM \"Stock\"").arg(QLatin1String(columns));
}

void BM_Valuation(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(reports::BasicStockholdings(*fixture().store));
}
void BM_ValuationRawSql(benchmark::State &state)
{
    for (auto _ : state) {
        // The s1 totals at retail, trade and cost, the minimum-stock value, the units held, then
        // the record count and the cost of lines on invoices outside locations Z and E.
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
    // The benchmark argument is the kind's integer value; DenseRange registers each kind from 0 to
    // HighValue as its own benchmark.
    q.kind = reports::ReviewKind(state.range(0));
    q.months = 6;
    q.limit = q.kind == reports::ReviewKind::HighValue ? 50 : 20;
    q.percent = 20;
    q.fromBin = QStringLiteral("A");
    q.toBin = QStringLiteral("Z");
    // Today comes from the fixed bench time, so date cuts are the same on every run.
    q.today = bench::kBenchNow.date();
    for (auto _ : state)
        benchmark::DoNotOptimize(reports::RunReview(*fixture().store, q).rows.size());
}
/// The same reads as each review list, as plain statements: the stock records it filters and
/// orders, and the main agent's prices, list part numbers, movement sales and history lines it
/// looks up.
void BM_ReviewRawSql(benchmark::State &state)
{
    const auto kind = reports::ReviewKind(state.range(0));
    const QString stock = stockRead(kind);
    const QString agentPrices = QStringLiteral(
        "SELECT \"Part #\", \"Price\", \"Discount #\" FROM \"Source\" WHERE \"Supplier #\" = 'MAIN'");
    const QString discounts = QStringLiteral("SELECT * FROM \"Discount\"");
    for (auto _ : state) {
        // Each case mirrors the filter and order of its review list; the row count is not used.
        switch (kind) {
        case reports::ReviewKind::NoLocation:
            drain(stock + QStringLiteral(" WHERE (\"Bin\" IS NULL OR \"Bin\" = '') ORDER BY \"Stock #\""));
            break;
        case reports::ReviewKind::RetailvRRPs:
            drain(discounts);
            drain(agentPrices);
            drain(stock + QStringLiteral(" ORDER BY \"Stock #\" DESC"));
            break;
        case reports::ReviewKind::BasevCost:
            // (a IS NULL) <> (b IS NULL) catches one price missing, since <> alone yields NULL
            // there; the second test catches two present prices that differ.
            drain(stock + QStringLiteral(" WHERE (\"BasePrice\" IS NULL) <> (\"Cost Price\" IS NULL) OR "
                                         "\"BasePrice\" <> \"Cost Price\" ORDER BY \"Stock #\" DESC"));
            break;
        case reports::ReviewKind::MissingRRPs:
            // COALESCE makes a missing Stock # compare against '' instead of yielding NULL, so
            // such records are still listed.
            drain(stock + QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM \"Partnos\" n WHERE n.\"Supplier #\" = 'MAIN' "
                                         "AND n.\"Part #\" = COALESCE(\"Stock\".\"Stock #\", '')) ORDER BY \"Bin\" DESC, \"Stock #\""));
            break;
        case reports::ReviewKind::LockedParts:
            drain(stock + QStringLiteral(" WHERE \"Lock\" = 1 ORDER BY \"Stock #\""));
            break;
        case reports::ReviewKind::RedundantLocations:
            // s1 records with no stock and no minimum that still hold a bin.
            drain(stock + QStringLiteral(" WHERE \"Type #\" = 's1' AND \"Stock In Hand\" = 0 AND \"Minimum Stock\" = 0 AND "
                                         "\"Bin\" IS NOT NULL AND \"Bin\" <> '' ORDER BY \"Bin\" DESC, \"Stock #\""));
            break;
        case reports::ReviewKind::StockbyLocation:
            drain(stock + QStringLiteral(" WHERE \"Bin\" >= 'A' AND \"Bin\" <= 'Z' AND \"Stock In Hand\" > 0 "
                                         "ORDER BY \"Bin\", \"Stock #\""));
            break;
        case reports::ReviewKind::DeadStock: {
            // Six months of 30 days back from the bench date, i.e. 180 days.
            const QString cut = bench::kBenchNow.date().addDays(-30 * 6).toString(Qt::ISODate);
            QSqlQuery q(fixture().store->database());
            // The newest invoice dated on or before the cut; history lines on invoices numbered
            // above it count as recent sales.
            q.exec(QStringLiteral("SELECT \"Invoice #\" FROM \"Histhead\" WHERE \"Invoice Date\" <= '%1' "
                                  "ORDER BY \"Invoice Date\" DESC, \"Invoice #\" DESC LIMIT 1").arg(cut));
            // With no invoice that old the boundary is 0, so any history line counts.
            const qint64 after = q.next() ? q.value(0).toLongLong() : 0;
            // Releases this statement before drain opens another on the same connection.
            q.finish();
            // Dead stock: in stock, type s1, cost above 200000, no history line past the boundary
            // and no tracer row of type S.
            drain(stock + QStringLiteral(" WHERE \"Stock In Hand\" > 0 AND \"Type #\" = 's1' AND \"Cost Price\" > 200000 "
                                         "AND NOT EXISTS (SELECT 1 FROM \"HistLine\" l WHERE l.\"Stock #\" = \"Stock\".\"Stock #\" "
                                         "AND l.\"Invoice #\" > %1) AND NOT EXISTS (SELECT 1 FROM \"tracer\" t "
                                         "WHERE t.\"PartID\" = \"Stock\".\"Part ID\" AND t.\"Type\" = 'S') ORDER BY \"Stock #\"")
                      .arg(after));
            break;
        }
        case reports::ReviewKind::PotentialIncrease:
            // Retail below 80 % of the main agent's price (mode 0), with each listed part's sales.
            drain(QStringLiteral(
                "SELECT s.\"Part ID\", s.\"Stock #\", s.\"Description\", s.\"Retail Price\", s.\"Trade Price\", "
                "s.\"Cost Price\", s.\"BasePrice\", p.\"Price\", p.\"Discount #\", d.\"Discount %\", "
                "(SELECT SUM(t.\"Transval\") FROM \"tracer\" t WHERE t.\"PartID\" = s.\"Part ID\" AND t.\"Type\" = 'C') "
                "FROM \"Stock\" s JOIN \"Source\" p ON p.\"Supplier #\" = 'MAIN' AND p.\"Part #\" = s.\"Stock #\" "
                "LEFT JOIN \"Discount\" d ON d.\"Discount #\" = p.\"Discount #\" "
                "WHERE p.\"Price\" <> 0 AND s.\"Retail Price\" < p.\"Price\" * 0.8 ORDER BY s.\"Stock #\""));
            break;
        case reports::ReviewKind::HighValue:
            // Value held is units times cost, e.g. 3 units at 200000 gives 600000, above the
            // 500000 bar.
            drain(stock + QStringLiteral(" WHERE \"Type #\" = 's1' AND \"Stock In Hand\" * \"Cost Price\" > 500000 "
                                         "ORDER BY \"Stock #\""));
            break;
        }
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
    // The field names are fetched once, outside the loop, so only the export is timed.
    const QStringList fields = reports::ExportFieldNames(*fixture().store, reports::ExportSource::CurrentHistory);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            reports::FieldExportCsv(*fixture().store, reports::ExportSource::CurrentHistory, fields).size());
}
void BM_HistoryExportRawSql(benchmark::State &state)
{
    // The thirteen invoice header columns the export writes; DISTINCT and ORDER BY over all of
    // them match its reading of all history.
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
BENCHMARK(BM_ReviewRawSql)->DenseRange(0, int(reports::ReviewKind::HighValue))->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Graphs)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_GraphsRawSql)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
// Each export repetition is one full pass over all history, hence a single iteration.
BENCHMARK(BM_HistoryExport)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_HistoryExportRawSql)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    // The callback runs after the benchmarks, with the reporter holding their medians.
    return bench::RunBenchmarks(argc, argv, [](const bench::MedianReporter &r) {
        std::vector<bench::Comparison> lines{{"stock valuation", "BM_Valuation", 2000}};
        for (int k = 0; k <= int(reports::ReviewKind::HighValue); ++k)
            lines.push_back({"stock review kind " + std::to_string(k), "BM_Review/" + std::to_string(k), 2000,
                             "BM_ReviewRawSql/" + std::to_string(k)});
        lines.push_back({"graphs' figures", "BM_Graphs", 1000});
        lines.push_back({"field-choice export of all history", "BM_HistoryExport", 30000});
        bench::PrintComparisons(r, "median (SQLite)", "report ms", lines, 1);
    });
}
