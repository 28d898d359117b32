// SPDX-License-Identifier: GPL-3.0-or-later
// The start of the day on a demo store: its first ever, once with a year of issued invoices to
// archive and once with nothing to archive, and an ordinary next day after a start of day ran
// (nothing to archive, little to trim), each beside the raw SQL that does the same table work in
// one transaction. Each run works on a fresh copy of the kept store (the copy is not timed).
// LUMORA_BENCH_SCALE=large gives the store of 600,000 issued invoices.
#include "DemoStore.h"
#include "MedianTable.h"

#include "app/AppContext.h"
#include "app/Settings.h"
#include "housekeeping/StartOfDay.h"
#include "platform/ConsolePrompter.h"
#include "platform/Registry.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

using namespace lumora;
using namespace lumora::store;

namespace {

using S = QString;

/// Months of retention that leave about one year of the history to archive (or none).
int retentionMonths(Store &s, bool archiveAYear)
{
    if (!archiveAYear)
        return 600;
    QSqlQuery q = s.exec(S("SELECT MIN(\"Invoice Date\") FROM \"Histhead\""));
    const QDate oldest = q.next() ? QDate::fromString(q.value(0).toString().left(10), Qt::ISODate) : QDate();
    q.finish();
    if (!oldest.isValid())
        return 600;
    const int months = int(oldest.daysTo(bench::kBenchNow.date()) / 30.4);
    return std::max(1, months - 12);
}

struct Run {
    bench::StoreCopy copy;
    std::unique_ptr<Store> store;
    QTemporaryDir dirs;
    AppSettings settings;
    platform::FixedClock clock{bench::kBenchNow};
    platform::ConsolePrompter prompter{platform::ConsolePrompter::Policy::Yes};
    std::unique_ptr<platform::QSettingsRegistry> registry;
    AppContext ctx;
    QDate cutoff;

    Run(const QString &kept, bool archiveAYear) : copy(kept)
    {
        store = Store::open(copy.location());
        const int months = retentionMonths(*store, archiveAYear);
        store->update(S("System"), Row{{S("RetainHist"), months}}, {});
        cutoff = bench::kBenchNow.date().addDays(-int(std::lround(months * 30.4)));
        settings.dirs = Directories::form(dirs.filePath(S("program")), copy.dataDirectory());
        QDir().mkpath(settings.dirs.netReport);
        QDir().mkpath(settings.dirs.reports);
        registry = std::make_unique<platform::QSettingsRegistry>(dirs.filePath(S("u.ini")), dirs.filePath(S("m.ini")));
        ctx.store = store.get();
        ctx.settings = &settings;
        ctx.clock = &clock;
        ctx.prompter = &prompter;
        ctx.registry = registry.get();
    }
};

/// The same table work as plain statements: archive, purge, trims, allocation recount and the
/// two snapshot tables.
void rawSql(Run &r)
{
    Store &s = *r.store;
    const QString cutoff = r.cutoff.toString(Qt::ISODate);
    const QString today = bench::kBenchNow.date().toString(Qt::ISODate);
    auto cols = [&](const QString &t) {
        QStringList c;
        for (const FieldDef &f : s.table(t).fields)
            c << Store::quote(f.name);
        return c.join(S(", "));
    };
    Transaction tx(s);
    const QString old = S("SELECT \"Invoice #\" FROM \"Histhead\" WHERE \"Invoice Date\" < ?");
    s.exec(S("INSERT INTO \"ArchLine\" (%1) SELECT %1 FROM \"HistLine\" WHERE \"Invoice #\" IN (%2)").arg(cols(S("HistLine")), old), {cutoff});
    s.exec(S("INSERT INTO \"ArchHead\" (%1) SELECT %1 FROM \"Histhead\" WHERE \"Invoice Date\" < ?").arg(cols(S("Histhead"))), {cutoff});
    s.exec(S("DELETE FROM \"HistLine\" WHERE \"Invoice #\" IN (%1)").arg(old), {cutoff});
    s.exec(S("DELETE FROM \"Histhead\" WHERE \"Invoice Date\" < ?"), {cutoff});
    const QString purge = QDate(bench::kBenchNow.date().addDays(-2556)).toString(Qt::ISODate);
    s.exec(S("DELETE FROM \"ArchLine\" WHERE \"Invoice #\" IN (SELECT \"Invoice #\" FROM \"ArchHead\" WHERE \"Invoice Date\" < ?)"), {purge});
    s.exec(S("DELETE FROM \"ArchHead\" WHERE \"Invoice Date\" < ?"), {purge});
    for (const auto &[table, days] : std::map<QString, int>{{S("tracer"), 730}, {S("Oneoffs"), 183}, {S("Restore"), 31}, {S("Tuned"), 61}, {S("ASLM"), 61}})
        s.exec(S("DELETE FROM %1 WHERE \"Date\" < ?").arg(Store::quote(table)), {bench::kBenchNow.date().addDays(-days).toString(Qt::ISODate)});
    s.exec(S("UPDATE \"Stock\" SET \"Allocated\" = COALESCE((SELECT SUM(l.\"Quantity\") FROM \"InvLine\" l JOIN \"Invhead\" h "
             "ON h.\"Invoice #\" = l.\"Invoice #\" WHERE l.\"Part ID\" = \"Stock\".\"Part ID\" AND l.\"Type #\" = 's1' AND "
             "h.\"Location\" NOT IN ('Z', 'E')), 0)"));
    // The stock price check reads every stock record's prices.
    {
        QSqlQuery q = s.exec(S("SELECT \"Part ID\", \"Trade Price\", \"BasePrice\", \"Retail Price\", \"Cost Price\", "
                               "\"Type #\", \"Lock\" FROM \"Stock\""));
        while (q.next())
            for (int c = 0; c < 7; ++c)
                benchmark::DoNotOptimize(q.value(c));
    }
    s.exec(S("DELETE FROM \"Stkchk1\""));
    s.exec(S("INSERT INTO \"Stkchk1\" (\"PartID\", \"OpenStock\") SELECT \"Part ID\", \"Stock In Hand\" FROM \"Stock\""));
    s.exec(S("DELETE FROM \"Stkchk2\""));
    s.exec(S("INSERT INTO \"Stkchk2\" (\"PartID\", \"OpenStock\") SELECT l.\"Part ID\", SUM(l.\"Quantity\") FROM \"InvLine\" l "
             "JOIN \"Invhead\" h ON h.\"Invoice #\" = l.\"Invoice #\" WHERE l.\"Type #\" = 's1' AND h.\"Location\" <> 'E' "
             "GROUP BY l.\"Part ID\""));
    tx.commit();
    Q_UNUSED(today);
}

QString kept()
{
    static QString dir;
    if (dir.isEmpty()) {
        bench::StoreFacts facts;
        dir = bench::KeptStoreDirectory(bench::BenchScale(), bench::BenchSeed(), facts);
    }
    return dir;
}

/// `settled`: the store has had its start of day yesterday (run untimed first), so the day
/// timed is an ordinary next day rather than the demo store's first housekeeping ever.
void runDay(benchmark::State &state, bool archiveAYear, bool raw, bool settled = false)
{
    for (auto _ : state) {
        state.PauseTiming();
        Run r(kept(), archiveAYear);
        if (settled) {
            r.clock.set(bench::kBenchNow.addDays(-1));
            housekeeping::RunStartOfDay(r.ctx, platform::noProgress());
            r.clock.set(bench::kBenchNow);
        }
        state.ResumeTiming();
        if (raw) {
            rawSql(r);
        } else {
            // The archiving count's own lines (indented) are folded into their step.
            const platform::Progress steps = bench::StepTimes(true);
            housekeeping::RunStartOfDay(r.ctx, steps);
            steps(1.0, S("(end)"));
        }
        state.PauseTiming();
        r.store.reset();
        state.ResumeTiming();
    }
}

void BM_ArchiveYear(benchmark::State &state) { runDay(state, true, false); }
void BM_ArchiveYearRawSql(benchmark::State &state) { runDay(state, true, true); }
void BM_QuietDay(benchmark::State &state) { runDay(state, false, false); }
void BM_QuietDayRawSql(benchmark::State &state) { runDay(state, false, true); }
void BM_NextQuietDay(benchmark::State &state) { runDay(state, false, false, true); }
void BM_NextQuietDayRawSql(benchmark::State &state) { runDay(state, false, true, true); }

} // namespace

int main(int argc, char **argv)
{
    // Three runs each unless --benchmark_repetitions says otherwise (1 for the large store).
    const int repetitions = bench::RepetitionsAsked(argc, argv, 3);
    for (const auto &[name, body] : {std::pair{"BM_ArchiveYear", &BM_ArchiveYear},
                                     std::pair{"BM_ArchiveYearRawSql", &BM_ArchiveYearRawSql},
                                     std::pair{"BM_QuietDay", &BM_QuietDay},
                                     std::pair{"BM_QuietDayRawSql", &BM_QuietDayRawSql},
                                     std::pair{"BM_NextQuietDay", &BM_NextQuietDay},
                                     std::pair{"BM_NextQuietDayRawSql", &BM_NextQuietDayRawSql}})
        benchmark::RegisterBenchmark(name, body)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(repetitions)
            ->ReportAggregatesOnly(true);
    return bench::RunBenchmarks(argc, argv, [](const bench::MedianReporter &r) {
        bench::PrintComparisons(r, "median (SQLite)", "start of day ms",
                                {{"start of day, a year to archive", "BM_ArchiveYear", 60000},
                                 {"start of day, nothing to archive (first ever)", "BM_QuietDay", 10000},
                                 {"start of day, nothing to archive (the next day)", "BM_NextQuietDay", 10000}},
                                1);
    });
}
