// SPDX-License-Identifier: GPL-3.0-or-later
// The timing scaffolding the benchmarks share: Google Benchmark's console report, the median of
// each benchmark's repetitions kept aside, and at the end a table that sets each path beside its
// raw SQL baseline with the ratio and the limit, marking a figure over either.
#pragma once

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace lumora::bench {

/// The console report, plus the median of every benchmark run with repetitions, in
/// milliseconds, under "BM_Name" or "BM_Name/arg".
class MedianReporter final : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medianMs;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // The median of the repetitions; a single run (--benchmark_repetitions=1) stands for it.
        for (const Run &r : runs)
            if ((r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                || (r.run_type == Run::RT_Iteration && r.repetitions <= 1))
                medianMs[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] =
                    r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1000.0;
    }

    const double *find(const std::string &name) const
    {
        const auto it = medianMs.find(name);
        return it == medianMs.end() ? nullptr : &it->second;
    }
};

/// One line of the closing table: a path, its raw SQL baseline (by default the path's name
/// with "RawSql"), and its limit in milliseconds.
struct Comparison {
    std::string label;
    std::string name;
    double limitMs;
    std::string raw = {};
    double maxRatio = 2.0;
};

/// Prints the table of medians; a line whose path is at or over its limit, or at or over the
/// ratio beside its baseline, is marked "<-- over". Lines whose benchmarks did not run (a
/// filter) are left out.
inline void PrintComparisons(const MedianReporter &reporter, const char *heading, const char *pathColumn,
                             const std::vector<Comparison> &lines, int decimals = 3)
{
    std::printf("\n%-48s %14s %12s %7s %10s\n", heading, pathColumn, "raw SQL ms", "ratio", "limit ms");
    for (const Comparison &c : lines) {
        const double *a = reporter.find(c.name);
        const double *b = reporter.find(c.raw.empty() ? c.name + "RawSql" : c.raw);
        if (!a || !b)
            continue;
        const double ratio = *a / *b;
        std::printf("%-48s %14.*f %12.*f %7.2f %10.0f%s\n", c.label.c_str(), decimals, *a, decimals, *b, ratio,
                    c.limitMs, *a < c.limitMs && ratio < c.maxRatio ? "" : "  <-- over");
    }
    std::fflush(stdout);
}

/// The repetitions a --benchmark_repetitions=N argument asks for, else `fallback`; for
/// benchmarks registered in main, whose own repetition count would otherwise override it.
inline int RepetitionsAsked(int argc, char **argv, int fallback)
{
    const std::string flag = "--benchmark_repetitions=";
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind(flag, 0) == 0)
            return std::max(1, std::atoi(argv[i] + flag.size()));
    return fallback;
}

/// The body of a benchmark program's main: runs the benchmarks (with a Qt application, which
/// the store needs) and hands the medians to the closing table.
template <typename Table>
int RunBenchmarks(int argc, char **argv, Table &&table)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    table(reporter);
    return 0;
}

} // namespace lumora::bench
