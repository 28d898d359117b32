// SPDX-License-Identifier: GPL-3.0-or-later
// Demo data: a new store filled with a made-up business, for newcomers and for measuring speed.
#include "AdminContext.h"
#include "AdminLog.h"

#include "app/ReferenceData.h"
#include "demo/DemoData.h"
#include "platform/SystemInfo.h"
#include "store/Sessions.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <cstdio>
#include <unistd.h>

namespace lumora::cli {

namespace {

using S = QString;

// Inserts a comma every three digits, counting from the right. For 1234567 (7 digits): i=4 gives
// "1234,567", then i=1 gives "1,234,567". Numbers of three digits or fewer are returned unchanged.
QString thousands(qint64 n)
{
    QString digits = QString::number(n);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return digits;
}

// Fills the store with demo data at a chosen scale, or, with --check, only reports whether the
// store holds anything beyond reference data. In check mode, a store that holds data exits with
// Refused.
int cmdDemoData(AdminContext &c)
{
    if (c.args.size() != 1)
        return c.out->finish(Usage, S("usage: demo-data --scale small|garage|large [--seed N] | demo-data --check"));
    store::Store &st = *c.store;
    const bool check = c.isSet(S("check"));
    const bool hasSchema = st.hasSchema();

    if (check) {
        // Only looks: a store without tables is as empty as a store can be.
        const QString held = hasSchema ? demo::StoreContentsBeyondReference(st) : QString();
        c.out->object.insert(S("empty"), held.isEmpty());
        if (!held.isEmpty()) {
            c.out->object.insert(S("holds"), held);
            c.out->line(S("The store holds data: ") + held);
            return c.out->finish(Refused);
        }
        c.out->line(S("The store is empty"));
        return c.out->finish(Ok);
    }

    if (!c.isSet(S("scale")))
        return c.out->finish(Usage, S("demo-data needs --scale small, garage or large"));
    const std::optional<demo::Scale> scale = demo::ScaleFromName(c.option(S("scale")));
    if (!scale)
        return c.out->finish(Usage, S("--scale takes small, garage or large"));
    // The seed defaults to 1. It must parse as an unsigned 32-bit number.
    quint32 seed = 1;
    if (c.isSet(S("seed"))) {
        bool ok = false;
        seed = c.option(S("seed")).toUInt(&ok);
        if (!ok)
            return c.out->finish(Usage, S("--seed takes a whole number from 0 to 4294967295"));
    }

    // A first start lays down the tables and reference rows, as the program itself would.
    if (!hasSchema)
        InitializeStore(st);

    // Demo data is written only while this process runs alone on the store. endRunAlone is called
    // once the fill returns, whatever its result.
    store::Sessions sessions(st, {platform::ComputerName(), platform::NetUserName(), qint64(::getpid()), c.clock->now()},
                             *c.clock);
    if (!sessions.tryRunAlone())
        return c.out->finish(Refused, S("Another workstation is running on this store; demo data is loaded while "
                                        "nobody else uses it"));

    const demo::DemoSize size = demo::DemoSize::of(*scale);
    c.out->line(S("Filling %1 with %2 demo data (seed %3): %4 stock records, %5 customers, %6 list rows, %7 invoices")
                    .arg(st.location().describe(), demo::ScaleName(*scale))
                    .arg(seed)
                    .arg(thousands(size.stockRecords), thousands(size.customers), thousands(size.listRows),
                         thousands(size.historyInvoices)));
    int lastPercent = -1;
    QString lastStatus;
    QElapsedTimer timer;
    timer.start();
    // On a terminal one line is updated in place; into a file or a pipe a line per stage.
    const bool terminal = !c.out->json && ::isatty(::fileno(stdout));
    bool lineOpen = false;
    // The percentage is truncated: 0.999 gives 99. On a terminal, an update is skipped only when
    // both percentage and status are unchanged. Each shown update starts with '\r' and is padded
    // to 78 characters, so a shorter text fully covers the previous one. Elsewhere, only a change
    // of status prints a new line.
    const platform::Progress progress = [&](double fraction, const QString &status) {
        const int percent = int(fraction * 100.0);
        if (terminal) {
            if (percent == lastPercent && status == lastStatus)
                return;
            lastPercent = percent;
            lastStatus = status;
            const QString text = S("%1%  %2  (%3 s)").arg(percent, 3).arg(status).arg(timer.elapsed() / 1000);
            std::fputs(qPrintable(S("\r") + text.leftJustified(78)), stdout);
            std::fflush(stdout);
            lineOpen = true;
            return;
        }
        if (status == lastStatus)
            return;
        lastStatus = status;
        c.out->line(S("%1%  %2  (%3 s)").arg(percent, 3).arg(status).arg(timer.elapsed() / 1000));
    };
    const demo::DemoResult r = demo::FillDemoData(st, *c.clock, size, seed, progress);
    // Ends the in-place line, so the following output starts on a line of its own.
    if (lineOpen) {
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    sessions.endRunAlone();
    const qint64 seconds = timer.elapsed() / 1000;

    QJsonObject counts;
    counts.insert(S("suppliers"), r.counts.suppliers);
    counts.insert(S("listRows"), r.counts.listRows);
    counts.insert(S("stockRecords"), r.counts.stockRecords);
    counts.insert(S("customers"), r.counts.customers);
    counts.insert(S("vehicles"), r.counts.vehicles);
    counts.insert(S("issuedInvoices"), r.counts.historyInvoices);
    counts.insert(S("issuedLines"), r.counts.historyLines);
    counts.insert(S("openInvoices"), r.counts.openInvoices);
    counts.insert(S("estimates"), r.counts.estimates);
    counts.insert(S("openLines"), r.counts.openLines);
    c.out->object.insert(S("scale"), demo::ScaleName(*scale));
    c.out->object.insert(S("seed"), qint64(seed));
    c.out->object.insert(S("counts"), counts);
    c.out->object.insert(S("seconds"), seconds);
    c.out->object.insert(S("messages"), QJsonArray::fromStringList(r.messages));

    // A store found not empty is refused before the activity log is opened, so that case writes no
    // log entry.
    if (r.kind == demo::DemoResult::Kind::NotEmpty)
        return c.out->finish(Refused, r.message);

    // Same rule as elsewhere: logging happens only when the System record exists and its Log File
    // field is set.
    ActivityLog log(AdminLogConfig(c), *c.clock, *c.waiter, [&st] {
        const auto system = st.first(S("System"));
        return system && system->logical(S("Log File"));
    });
    if (r.kind == demo::DemoResult::Kind::Failed) {
        log.write(S("DATA ERROR - demo data stopped: ") + r.message);
        return c.out->finish(Failed, r.message + S(" (what was written before stays; start again on a new store)"));
    }
    log.write(S("DEMO DATA - %1 store filled (seed %2)").arg(demo::ScaleName(*scale)).arg(seed));
    c.out->line(S("Done in %1 s: %2 suppliers, %3 list rows, %4 stock records, %5 customers with %6 vehicles,")
                    .arg(seconds)
                    .arg(r.counts.suppliers)
                    .arg(thousands(r.counts.listRows), thousands(r.counts.stockRecords), thousands(r.counts.customers),
                         thousands(r.counts.vehicles)));
    c.out->line(S("  %1 issued invoices with %2 lines, %3 open invoices and %4 estimates with %5 lines")
                    .arg(thousands(r.counts.historyInvoices), thousands(r.counts.historyLines))
                    .arg(r.counts.openInvoices)
                    .arg(r.counts.estimates)
                    .arg(r.counts.openLines));
    if (!r.messages.isEmpty())
        c.out->line(S("  %1 messages of the program were answered along the way").arg(r.messages.size()));
    return c.out->finish(Ok);
}

} // namespace

void registerDemoCommands(CommandTable &table)
{
    table.add({S("demo-data"),
               S("  demo-data --scale small|garage|large [--seed N]\n"
                 "                                     fill a new, empty store with a demo business\n"
                 "  demo-data --check                  whether the store is empty (exit 3: it holds data)"),
               cmdDemoData, false});
    table.addOption({S("scale"), S("Size of the demo data: small, garage or large."), S("SIZE")});
    table.addOption({S("seed"), S("Seed of the demo data (the same seed gives the same data)."), S("N")});
    table.addOption({S("check"), S("demo-data: only tell whether the store is empty.")});
}

} // namespace lumora::cli
