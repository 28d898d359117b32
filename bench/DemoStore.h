// SPDX-License-Identifier: GPL-3.0-or-later
// The store the daily-path benchmarks run on: a demo store made once per scale with the
// demo-data core, topped up to a full open-invoice list, kept on disk and copied for each run,
// so that a benchmark that writes never changes what the next one reads.
#pragma once

#include "app/ReferenceData.h"
#include "demo/DemoData.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace lumora::bench {

/// The date the demo stores are made on and the benchmarks run at: a fixed day, so a kept
/// store stays valid (its history ends the day before).
inline const QDateTime kBenchNow(QDate(2026, 3, 2), QTime(9, 30));
/// Open documents on the list the benchmarks read (the most the list is meant to hold).
inline constexpr int kOpenDocuments = 280;
/// Lines of the document whose totals are computed.
inline constexpr int kTotalsLines = 50;
/// Raise when what a kept store holds changes, so older ones are made again.
inline constexpr int kStoreVersion = 1;

/// LUMORA_BENCH_SCALE: small, garage (the default) or large.
inline demo::Scale BenchScale()
{
    const QString name = qEnvironmentVariable("LUMORA_BENCH_SCALE", QStringLiteral("garage"));
    const auto scale = demo::ScaleFromName(name);
    if (!scale) {
        std::fprintf(stderr, "LUMORA_BENCH_SCALE must be small, garage or large, not \"%s\"\n", qPrintable(name));
        std::exit(2);
    }
    return *scale;
}

inline quint32 BenchSeed()
{
    return qEnvironmentVariable("LUMORA_BENCH_SEED", QStringLiteral("1")).toUInt();
}

/// What a benchmark needs to know about its store.
struct StoreFacts {
    int totalsDocument = 0; ///< the document with kTotalsLines lines
};

/// Makes a demo store at the location and tops it up for the benchmarks; prints its progress.
inline StoreFacts MakeBenchStore(store::Store &s, demo::Scale scale, quint32 seed)
{
    InitializeStore(s);
    QElapsedTimer timer;
    timer.start();
    int lastPercent = -10;
    const demo::DemoResult r = demo::FillDemoData(
        s, platform::FixedClock(kBenchNow), demo::DemoSize::of(scale), seed, [&](double f, const QString &status) {
            const int percent = int(f * 100);
            if (percent >= lastPercent + 5) {
                lastPercent = percent;
                std::fprintf(stderr, "  demo data %3d%%  %s  (%lld s)\n", percent, qPrintable(status),
                             timer.elapsed() / 1000);
            }
        });
    if (r.kind != demo::DemoResult::Kind::Filled) {
        std::fprintf(stderr, "demo data failed: %s\n", qPrintable(r.message));
        std::exit(1);
    }
    std::fprintf(stderr, "  demo data made in %lld s\n", timer.elapsed() / 1000);
    platform::FixedClock clock(kBenchNow);
    demo::DemoDocuments docs(s, clock, seed + 1);
    StoreFacts facts;
    facts.totalsDocument = docs.openDocument(kTotalsLines);
    store::Transaction tx(s);
    while (s.count(QStringLiteral("Invhead")) < kOpenDocuments)
        docs.openDocument(3);
    tx.commit();
    return facts;
}

/// The kept store for this scale: made when missing under LUMORA_BENCH_DATA (default
/// "bench-data" beside the program). Returns its directory.
inline QString KeptStoreDirectory(demo::Scale scale, quint32 seed, StoreFacts &facts)
{
    const QString root = qEnvironmentVariable("LUMORA_BENCH_DATA",
                                              QCoreApplication::applicationDirPath() + QStringLiteral("/bench-data"));
    const QString dir = QDir(root).filePath(
        QStringLiteral("%1-seed%2-v%3").arg(demo::ScaleName(scale)).arg(seed).arg(kStoreVersion));
    const QString ready = QDir(dir).filePath(QStringLiteral("ready.ini"));
    if (!QFile::exists(ready)) {
        std::fprintf(stderr, "making the %s demo store in %s (once; it is kept)...\n", qPrintable(demo::ScaleName(scale)),
                     qPrintable(dir));
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        {
            auto s = store::Store::open(store::StoreLocation::sqlite(dir));
            facts = MakeBenchStore(*s, scale, seed);
            // Everything into the main file, so a copy of it is the whole store.
            s->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        QSettings ini(ready, QSettings::IniFormat);
        ini.setValue(QStringLiteral("totalsDocument"), facts.totalsDocument);
        ini.sync();
    }
    QSettings ini(ready, QSettings::IniFormat);
    facts.totalsDocument = ini.value(QStringLiteral("totalsDocument")).toInt();
    return dir;
}

/// A private copy of the kept store, gone with the object.
class StoreCopy {
public:
    StoreCopy(const QString &keptDirectory)
    {
        const QString data = m_dir.filePath(QStringLiteral("data"));
        QDir().mkpath(data);
        if (!QFile::copy(QDir(keptDirectory).filePath(QStringLiteral("lumora.db")), QDir(data).filePath(QStringLiteral("lumora.db")))) {
            std::fprintf(stderr, "cannot copy the kept store from %s\n", qPrintable(keptDirectory));
            std::exit(1);
        }
        // The copy's dirty pages are written out before anything is timed, so that a later
        // benchmark's commits do not wait behind them.
        ::sync();
        m_location = store::StoreLocation::sqlite(data);
    }
    const store::StoreLocation &location() const { return m_location; }
    QString dataDirectory() const { return m_location.dataDirectory; }
    QString root() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    store::StoreLocation m_location;
};

/// With LUMORA_BENCH_STEPS set, each status a long run reports is printed with the time since
/// the one before, so the steps of the work can be weighed; `skipIndented` leaves out blank
/// statuses and those starting with a space (a step's own count lines).
inline platform::Progress StepTimes(bool skipIndented = false)
{
    if (qEnvironmentVariableIsEmpty("LUMORA_BENCH_STEPS"))
        return platform::noProgress();
    auto timer = std::make_shared<QElapsedTimer>();
    auto last = std::make_shared<QString>();
    timer->start();
    return [timer, last, skipIndented](double, const QString &status) {
        if (status == *last || (skipIndented && (status.isEmpty() || status.startsWith(QLatin1Char(' ')))))
            return;
        std::fprintf(stderr, "  %8lld ms  %s\n", timer->restart(),
                     qPrintable(last->isEmpty() ? QStringLiteral("(start)") : *last));
        *last = status;
    };
}

} // namespace lumora::bench
