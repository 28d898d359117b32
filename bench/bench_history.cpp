// SPDX-License-Identifier: GPL-3.0-or-later
// The history window on a demo store (LUMORA_BENCH_SCALE: small, garage — the default — or
// large, 600,000 invoices): opening the grid on the newest invoice with a screenful around it,
// a keystroke of the name search and of the number search (nearest row plus the screenful), and
// the takings-to-batch total, each next to the raw indexed SQL on the same data; and the window
// itself (offscreen) from nothing until its grid's first screen is shown and takes keys, while
// the takings total is still being summed on its own connection. Prints the medians and the
// ratio of each pair at the end; opening and a keystroke must fit in one screen frame.
#include "DemoStore.h"
#include "MedianTable.h"

#include "history/HistoryWindows.h"
#include "history/InvoiceHistory.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>

using namespace lumora;
using namespace lumora::store;

namespace {

/// Rows the window reads ahead of and behind the row it stands on.
constexpr int kBefore = 40;
constexpr int kAfter = 80;

const QString kGridColumns = QStringLiteral(
    "\"_id\", \"Invoice #\", \"Invoice Date\", \"Invoice No\", \"Customer ID\", \"CustomerName\", \"Mileage\", "
    "\"Reference\", \"Invoice Goods Total\", \"Invoice Vat Total\", \"Payment Code\", \"SaleType\", \"Account Batch\"");

/// The takings not yet batched, shown as the window opens.
const QString kTakingsSql = QStringLiteral("SELECT SUM(\"Invoice Goods Total\"), SUM(\"Invoice Vat Total\") FROM \"Histhead\" "
                                           "WHERE \"Account Batch\" IS NULL OR \"Account Batch\" = 0");

int drain(QSqlQuery &q)
{
    const int columns = q.record().count();
    int n = 0;
    while (q.next()) {
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(q.value(c));
        ++n;
    }
    q.finish();
    return n;
}

struct Fixture {
    std::unique_ptr<bench::StoreCopy> copy;
    std::unique_ptr<Store> store;
    QStringList namePrefixes;
    QStringList numbers;

    Fixture()
    {
        bench::StoreFacts facts;
        const QString kept = bench::KeptStoreDirectory(bench::BenchScale(), bench::BenchSeed(), facts);
        // Opening a store writes (its session, the journal), so the window reads a copy.
        copy = std::make_unique<bench::StoreCopy>(kept);
        store = Store::open(copy->location());
        std::fprintf(stderr, "history of the %s demo store in %s: %lld invoices\n",
                     qPrintable(demo::ScaleName(bench::BenchScale())), qPrintable(kept),
                     store->count(QStringLiteral("Histhead")));
        QSqlQuery q = store->exec(QStringLiteral(
            "SELECT \"CustomerName\", \"Invoice No\" FROM \"Histhead\" WHERE \"_id\" % 211 = 0 LIMIT 400"));
        int i = 0;
        while (q.next()) {
            const QString name = q.value(0).toString();
            if (!name.isEmpty())
                namePrefixes << name.left(1 + i % 4).toLower(); // typed one to four letters, in any case
            numbers << q.value(1).toString();
            ++i;
        }
        if (namePrefixes.isEmpty() || numbers.isEmpty()) {
            std::fprintf(stderr, "the demo store holds no history\n");
            std::exit(1);
        }
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

/// The raw screenful around a row in an order, straight off the order's index: the rows with
/// the same value before the row, then those with a value ahead of it; the row and the rows with
/// the same value after it, then those with a value behind it.
struct RawScreen {
    QSqlQuery sameBefore, before, sameAfter, after;
    RawScreen(Store &s, const QString &key, bool descending)
        : sameBefore(s.database()), before(s.database()), sameAfter(s.database()), after(s.database())
    {
        for (QSqlQuery *q : {&sameBefore, &before, &sameAfter, &after})
            q->setForwardOnly(true);
        const QString forward = descending ? QStringLiteral("DESC") : QStringLiteral("ASC");
        const QString backward = descending ? QStringLiteral("ASC") : QStringLiteral("DESC");
        const QString ahead = descending ? QStringLiteral(">") : QStringLiteral("<");
        const QString behind = descending ? QStringLiteral("<") : QStringLiteral(">");
        const QString select = QStringLiteral("SELECT %1 FROM \"Histhead\" WHERE ").arg(kGridColumns);
        sameBefore.prepare(select + QStringLiteral("%1 = ? AND \"_id\" < ? ORDER BY \"_id\" DESC LIMIT %2").arg(key).arg(kBefore));
        before.prepare(select + QStringLiteral("%1 %2 ? ORDER BY %1 %3, \"_id\" DESC LIMIT %4").arg(key, ahead, backward).arg(kBefore));
        sameAfter.prepare(select + QStringLiteral("%1 = ? AND \"_id\" >= ? ORDER BY \"_id\" LIMIT %2").arg(key).arg(kAfter + 1));
        after.prepare(select + QStringLiteral("%1 %2 ? ORDER BY %1 %3, \"_id\" LIMIT %4").arg(key, behind, forward).arg(kAfter + 1));
    }
    int read(const QVariant &value, qint64 id)
    {
        sameBefore.bindValue(0, value);
        sameBefore.bindValue(1, id);
        sameBefore.exec();
        int n = drain(sameBefore);
        if (n < kBefore) {
            before.bindValue(0, value);
            before.exec();
            n += drain(before);
        }
        sameAfter.bindValue(0, value);
        sameAfter.bindValue(1, id);
        sameAfter.exec();
        int m = drain(sameAfter);
        if (m < kAfter + 1) {
            after.bindValue(0, value);
            after.exec();
            m += drain(after);
        }
        return n + m;
    }
};

// ---- opening ---------------------------------------------------------------------------------

/// What the grid reads before the window is usable: the newest invoice and a screenful around
/// it. The takings total is summed on a connection of its own meanwhile (BM_TakingsToBatch).
void BM_OpenGrid(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        history::HistoryBrowser b(*f.store, history::HistoryView{});
        const auto key = b.newest();
        auto rows = b.around(*key, kBefore, kAfter);
        benchmark::DoNotOptimize(rows);
    }
}

/// Answers nothing: the window asks no question while it opens.
class SilentPrompter final : public platform::Prompter {
public:
    void inform(const QString &) override {}
    void warn(const QString &) override {}
    void error(const QString &) override {}
    bool confirm(const QString &) override { return false; }
    platform::Answer ask(const QString &) override { return platform::Answer::Cancel; }
    std::optional<QString> askValue(const QString &, const QString &) override { return std::nullopt; }
    std::optional<QString> askPassword(const QString &) override { return std::nullopt; }
    std::optional<QString> chooseFile(const QString &, const QString &, const QString &) override { return std::nullopt; }
    std::optional<QString> chooseFolder(const QString &, const QString &) override { return std::nullopt; }
};

/// The window itself, offscreen: built, shown and painted with its grid on the newest invoice
/// and the search box taking keys. The takings label fills afterwards; closing the window
/// (untimed) waits for it.
void BM_OpenWindow(benchmark::State &state)
{
    Fixture &f = fixture();
    SilentPrompter prompter;
    platform::SystemClock clock;
    history::HistoryContext ctx(*f.store, prompter, clock);
    desktop::HistoryWindowServices services(ctx);
    int filled = 0;
    for (auto _ : state) {
        auto w = std::make_unique<desktop::HistoryWindow>(services);
        w->show();
        QCoreApplication::processEvents();
        if (w->grid()->model()->rowCount() == 0 || w->focusWidget() != w->searchBox()) {
            state.SkipWithError("the window did not open on the history");
            return;
        }
        state.PauseTiming();
        if (!w->takingsLabel()->text().isEmpty())
            ++filled;
        w.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["takings_filled_at_open"] = double(filled);
}

void BM_OpenGridRawSql(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        // A window that opens prepares its statements then, as the program's grid does.
        QSqlQuery names(f.store->database()), saleTypes(f.store->database()), newest(f.store->database());
        // The grid shows the payment and sale-type names, so both lists are read as it opens.
        names.prepare(QStringLiteral("SELECT \"Payment #\", \"Pay Method\" FROM \"Payment\""));
        saleTypes.prepare(QStringLiteral("SELECT \"Sale #\", \"Sale Type\" FROM \"SaleType\""));
        newest.prepare(QStringLiteral("SELECT \"_id\", \"CustomerName\" FROM \"Histhead\" ORDER BY \"Invoice No\" DESC LIMIT 1"));
        RawScreen screen(*f.store, QStringLiteral("\"CustomerName\" COLLATE NOCASE"), false);
        names.exec();
        drain(names);
        saleTypes.exec();
        drain(saleTypes);
        newest.exec();
        newest.next();
        const qint64 id = newest.value(0).toLongLong();
        const QVariant name = newest.value(1);
        newest.finish();
        benchmark::DoNotOptimize(screen.read(name, id));
    }
}

// ---- keystrokes ------------------------------------------------------------------------------

void BM_KeystrokeName(benchmark::State &state)
{
    Fixture &f = fixture();
    history::HistoryBrowser b(*f.store, history::HistoryView{});
    int i = 0;
    for (auto _ : state) {
        const auto key = b.nearest(f.namePrefixes.at(i++ % f.namePrefixes.size()));
        auto rows = b.around(*key, kBefore, kAfter);
        benchmark::DoNotOptimize(rows);
    }
}

void BM_KeystrokeNameRawSql(benchmark::State &state)
{
    Fixture &f = fixture();
    QSqlQuery nearest(f.store->database());
    nearest.setForwardOnly(true);
    nearest.prepare(QStringLiteral("SELECT \"_id\", \"CustomerName\" FROM \"Histhead\" WHERE \"CustomerName\" COLLATE NOCASE >= ? "
                                   "ORDER BY \"CustomerName\" COLLATE NOCASE, \"_id\" LIMIT 1"));
    RawScreen screen(*f.store, QStringLiteral("\"CustomerName\" COLLATE NOCASE"), false);
    int i = 0;
    for (auto _ : state) {
        nearest.bindValue(0, f.namePrefixes.at(i++ % f.namePrefixes.size()));
        nearest.exec();
        nearest.next();
        const qint64 id = nearest.value(0).toLongLong();
        const QVariant name = nearest.value(1);
        nearest.finish();
        benchmark::DoNotOptimize(screen.read(name, id));
    }
}

void BM_KeystrokeNumber(benchmark::State &state)
{
    Fixture &f = fixture();
    history::HistoryBrowser b(*f.store, history::HistoryView{history::HistorySource::Current, history::HistoryOrder::Number, {}});
    int i = 0;
    for (auto _ : state) {
        const auto key = b.nearest(f.numbers.at(i++ % f.numbers.size()));
        auto rows = b.around(*key, kBefore, kAfter);
        benchmark::DoNotOptimize(rows);
    }
}

void BM_KeystrokeNumberRawSql(benchmark::State &state)
{
    Fixture &f = fixture();
    QSqlQuery nearest(f.store->database());
    nearest.setForwardOnly(true);
    nearest.prepare(QStringLiteral("SELECT \"_id\", \"Invoice No\" FROM \"Histhead\" WHERE \"Invoice No\" <= ? "
                                   "ORDER BY \"Invoice No\" DESC, \"_id\" LIMIT 1"));
    RawScreen screen(*f.store, QStringLiteral("\"Invoice No\""), true);
    int i = 0;
    for (auto _ : state) {
        nearest.bindValue(0, f.numbers.at(i++ % f.numbers.size()).toInt());
        nearest.exec();
        nearest.next();
        const qint64 id = nearest.value(0).toLongLong();
        const QVariant number = nearest.value(1);
        nearest.finish();
        benchmark::DoNotOptimize(screen.read(number, id));
    }
}

// ---- takings to batch ------------------------------------------------------------------------

void BM_TakingsToBatch(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(history::TakingsToBatch(*f.store));
}

void BM_TakingsToBatchRawSql(benchmark::State &state)
{
    Fixture &f = fixture();
    QSqlQuery q(f.store->database());
    q.setForwardOnly(true);
    q.prepare(kTakingsSql);
    for (auto _ : state) {
        q.exec();
        benchmark::DoNotOptimize(drain(q));
    }
}

BENCHMARK(BM_OpenGrid)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenGridRawSql)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_KeystrokeName)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_KeystrokeNameRawSql)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_KeystrokeNumber)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_KeystrokeNumberRawSql)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_TakingsToBatch)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_TakingsToBatchRawSql)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    // The window is built offscreen unless a display is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter r;
    benchmark::RunSpecifiedBenchmarks(&r);
    benchmark::Shutdown();
    {
        bench::PrintComparisons(r, "median (SQLite)", "history ms",
                                {{"open: newest invoice, screenful", "BM_OpenGrid", 16},
                                 // The window's widgets have no SQL counterpart: only the frame counts.
                                 {"open: the window until usable", "BM_OpenWindow", 16, "BM_OpenGridRawSql", 1e9},
                                 {"keystroke, by name (nearest + screenful)", "BM_KeystrokeName", 16},
                                 {"keystroke, by number (nearest + screenful)", "BM_KeystrokeNumber", 16},
                                 {"takings to batch (background, every unbatched)", "BM_TakingsToBatch", 1000}});
    }
    return 0;
}
