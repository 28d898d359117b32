// SPDX-License-Identifier: GPL-3.0-or-later
// Stock level management commands: the batch run, the recommendations of a category (list and
// apply) and every figure of one part's review.
#include "AdminContext.h"
#include "AdminLog.h"

#include "app/ActivityLog.h"
#include "app/Startup.h"
#include "platform/SystemInfo.h"
#include "stocklevels/Recommendations.h"
#include "stocklevels/StockLevelReview.h"
#include "store/Sessions.h"

#include <QJsonArray>

#include <unistd.h>

namespace lumora::cli {

namespace {

// Latin-1 conversion; the literals passed to it in this file are ASCII.
QString S(const char *text) { return QString::fromLatin1(text); }

/// Everything a stock level command works with, alive for the command's run.
struct AslmRun {
    AdminContext &c;
    store::Sessions sessions;
    ActivityLog activityLog;
    QJsonArray logged;
    stocklevels::StockLevelContext ctx;

    explicit AslmRun(AdminContext &admin)
        : c(admin),
          sessions(*admin.store,
                   {platform::ComputerName(), platform::NetUserName(), qint64(::getpid()), admin.clock->now()},
                   *admin.clock),
          activityLog(AdminLogConfig(admin), *admin.clock, *admin.waiter,
                      [store = admin.store] {
                          const auto system = store->first(S("System"));
                          return system && system->logical(S("Log File"));
                      }),
          ctx(admin.services())
    {
        ctx.sessions = &sessions;
        ctx.months = MovementHistoryMonths(*admin.store, admin.clock->today());
        ctx.computerName = platform::ComputerName();
        // The callback captures this, so ctx must be used only while this AslmRun object lives.
        // Each entry goes to the activity log and is also collected in logged for the JSON result;
        // the bool argument is ignored.
        ctx.log = [this](const QString &entry, bool) {
            activityLog.write(entry);
            logged.append(entry);
        };
    }
};

// The keys M, V, S6, Y, N and L are the same letters cmdReview prints with their meanings. Cost is
// written as text with two decimals.
QJsonObject figuresJson(const stocklevels::ReviewFigures &f)
{
    QJsonObject o;
    o.insert(S("reviewed"), f.reviewed);
    o.insert(S("M"), f.months);
    o.insert(S("V"), f.volume);
    o.insert(S("minimum"), f.minimum);
    o.insert(S("lots"), f.lots);
    o.insert(S("sellQty"), f.sellQty);
    o.insert(S("cost"), f.cost.toString(2));
    o.insert(S("S6"), f.sold6);
    o.insert(S("Y"), f.yearly);
    o.insert(S("N"), f.newMinimum);
    o.insert(S("L"), f.newLots);
    o.insert(S("category"), f.category);
    o.insert(S("held"), f.held);
    o.insert(S("lotCategory"), f.lotCategory);
    o.insert(S("locked"), f.locked);
    o.insert(S("apply"), f.apply);
    return o;
}

int usage(AdminContext &c)
{
    return c.out->finish(Usage, S("usage: aslm run | aslm list --category A..G | aslm apply --category A..G [--part ID] | "
                                  "aslm review PART-ID"));
}

// Returns null when --category is missing or names no known category; every caller turns null into
// the usage text.
const stocklevels::Category *categoryOption(AdminContext &c)
{
    return stocklevels::CategoryOf(c.option(S("category")));
}

int cmdRun(AdminContext &c)
{
    AslmRun run(c);
    // Remembers the last count shown, so a repeated callback with the same remaining value prints
    // once. For example, with 250 records left, lines are printed at 200, 100 and 0.
    int lastShown = -1;
    std::optional<stocklevels::BatchSummary> summary;
    try {
        summary = stocklevels::RunBatch(run.ctx, [&](int remaining) {
            // A progress line every 100 records, as the screen is updated.
            if (remaining % 100 == 0 && remaining != lastShown) {
                lastShown = remaining;
                c.out->line(stocklevels::batch_text::reviewing() + S(" ") + QString::number(remaining));
            }
            // Returning true lets the batch continue; the run is never stopped from here.
            return true;
        });
    } catch (const platform::UnansweredQuestion &q) {
        return c.out->finish(Refused, q.text);
    }
    if (!summary)
        return c.out->finish(Refused, S("Stopped: nothing was reviewed"));
    c.out->line(summary->text());
    c.out->object.insert(S("records"), summary->records);
    c.out->object.insert(S("reviewed"), summary->reviewed);
    c.out->object.insert(S("changed"), summary->changed);
    c.out->object.insert(S("recommendations"), summary->recommendations);
    c.out->object.insert(S("months"), run.ctx.months);
    c.out->object.insert(S("log"), run.logged);
    return c.out->finish(Ok);
}

// Read only: it creates no AslmRun, sessions or log. The columns are part 16, description 40
// (truncated), cost 8, old 6, new 6 and the two sales columns 8 each; a longer part number pushes
// the later columns right.
int cmdList(AdminContext &c)
{
    const stocklevels::Category *category = categoryOption(c);
    if (!category)
        return usage(c);
    const auto rows = stocklevels::RecommendationsOf(*c.store, category->letter);
    QJsonArray items;
    c.out->line(category->caption);
    c.out->line(S("Part Number      Description                              Cost      Old   New  6 mths 12 mths"));
    for (const auto &r : rows) {
        QJsonObject o;
        o.insert(S("partNo"), r.partNo);
        o.insert(S("description"), r.description);
        o.insert(S("cost"), r.cost.toString(2));
        o.insert(S("old"), r.oldValue);
        o.insert(S("new"), r.newValue);
        o.insert(S("6month"), r.sixMonths);
        o.insert(S("12month"), r.twelveMonths);
        items.append(o);
        c.out->line(r.partNo.leftJustified(16) + S(" ") + r.description.leftJustified(40, QLatin1Char(' '), true)
                    + S(" ") + r.cost.toString(2).rightJustified(8) + QString::number(r.oldValue).rightJustified(6)
                    + QString::number(r.newValue).rightJustified(6) + QString::number(r.sixMonths).rightJustified(8)
                    + QString::number(r.twelveMonths).rightJustified(8));
    }
    c.out->line(stocklevels::review_text::itemsLabel(int(rows.size())));
    c.out->object.insert(S("category"), category->letter);
    c.out->object.insert(S("caption"), category->caption);
    c.out->object.insert(S("items"), items);
    // Stock-value totals are shown only for categories that concern the minimum level.
    if (category->concernsMinimum()) {
        const auto v = stocklevels::ValuesOf(rows);
        c.out->object.insert(S("current"), v.current.toString(2));
        c.out->object.insert(S("proposed"), v.proposed.toString(2));
        c.out->object.insert(S("difference"), v.difference.toString(2));
        c.out->line(S("Current stock level ") + v.current.toString(2) + S("  Proposed stock level ")
                    + v.proposed.toString(2) + S("  Difference ") + v.difference.toString(2));
    }
    return c.out->finish(Ok);
}

int cmdApply(AdminContext &c)
{
    const stocklevels::Category *category = categoryOption(c);
    if (!category)
        return usage(c);
    AslmRun run(c);
    if (c.isSet(S("part"))) {
        // A part number as the recommendation holds it, or the Part ID of its record.
        QString partNo = c.option(S("part")).trimmed().toUpper();
        if (const auto record = c.store->findKey(S("Stock"), {c.option(S("part")).trimmed()}))
            partNo = record->text(S("Stock #"));
        const auto result = stocklevels::ApplyRecommendation(run.ctx, category->letter, partNo);
        c.out->object.insert(S("log"), run.logged);
        c.out->object.insert(S("messages"), QJsonArray::fromStringList(c.prompter->messages()));
        switch (result) {
        case stocklevels::ApplyResult::Applied:
            c.out->line(S("Applied ") + partNo);
            return c.out->finish(Ok);
        case stocklevels::ApplyResult::Locked:
            return c.out->finish(Refused, stocklevels::review_text::recordLocked());
        // NotFound breaks out of the switch into the Failed return below.
        case stocklevels::ApplyResult::NotFound:
            break;
        }
        return c.out->finish(Failed, S("No recommendation of category ") + category->letter + S(" for ") + partNo);
    }
    // The number applied is the count before the run minus what is left. For example, 12 before
    // and 2 left reports 10 applied and ends with exit code 3, because not all were changed.
    const int before = int(stocklevels::RecommendationsOf(*c.store, category->letter).size());
    const int left = stocklevels::ApplyAllRecommendations(run.ctx, category->letter);
    c.out->object.insert(S("applied"), before - left);
    c.out->object.insert(S("left"), left);
    c.out->object.insert(S("log"), run.logged);
    c.out->line(S("Applied ") + QString::number(before - left) + S(", left ") + QString::number(left));
    if (left > 0)
        return c.out->finish(Refused, stocklevels::review_text::notAllChanged());
    return c.out->finish(Ok);
}

// Needs exactly "aslm review PART-ID". The Part ID is tried as a key first; otherwise a record
// whose Stock # equals the uppercased text is used. Failing both, the preview gets the text
// unchanged and reports no record.
int cmdReview(AdminContext &c)
{
    if (c.args.size() != 3)
        return usage(c);
    AslmRun run(c);
    QString partId = c.args.at(2).trimmed();
    if (!c.store->findKey(S("Stock"), {partId})) {
        // A part number finds its record too.
        if (const auto r = c.store->first(S("Stock"), {store::Equals(S("Stock #"), partId.toUpper())}))
            partId = r->text(S("Part ID"));
    }
    const auto f = stocklevels::PreviewStockLevel(run.ctx, partId);
    if (!f)
        return c.out->finish(Failed, S("No stock record ") + c.args.at(2));
    // Replaces the whole JSON object with the figures, then adds partId to it.
    c.out->object = figuresJson(*f);
    c.out->object.insert(S("partId"), partId);
    c.out->line(S("Part ID ") + partId);
    c.out->line(S("M (months of history)     ") + QString::number(f->months));
    c.out->line(S("V (one-off volume)        ") + QString::number(f->volume));
    c.out->line(S("cost                      ") + f->cost.toString(2));
    c.out->line(S("S6 (sold in 6 months)     ") + QString::number(f->sold6));
    c.out->line(S("Y (yearly sales)          ") + QString::number(f->yearly));
    c.out->line(S("minimum now / N           ") + QString::number(f->minimum) + S(" / ")
                + QString::number(f->newMinimum));
    c.out->line(S("buy in lots of now / L    ") + QString::number(f->lots) + S(" / ") + QString::number(f->newLots));
    if (!f->reviewed)
        c.out->line(S("Two months of history or less: the review changes nothing"));
    // "(held)" is shown only for a held part that has no category.
    c.out->line(S("category                  ") + (f->category.isEmpty() ? S("-") : f->category)
                + (f->held && f->category.isEmpty() ? S(" (held)") : QString()));
    c.out->line(S("lot category              ") + (f->lotCategory.isEmpty() ? S("-") : f->lotCategory));
    c.out->line(S("applied at once           ") + (f->apply ? S("yes") : S("no"))
                + (f->locked ? S(" (record locked)") : QString()));
    return c.out->finish(Ok);
}

// Dispatches on the second word; an unknown or missing verb gives the usage text.
int cmdAslm(AdminContext &c)
{
    const QString sub = c.args.value(1);
    if (sub == QLatin1String("run"))
        return cmdRun(c);
    if (sub == QLatin1String("list"))
        return cmdList(c);
    if (sub == QLatin1String("apply"))
        return cmdApply(c);
    if (sub == QLatin1String("review"))
        return cmdReview(c);
    return usage(c);
}

} // namespace

// The category and part options are added once to the shared table; commands other than aslm do
// not take them.
void registerAslmCommands(CommandTable &table)
{
    table.add({S("aslm"),
               S("aslm run [--yes]                      review every part's stock levels (the batch run)\n"
                 "aslm list --category A..G [--json]   the recommendations of a category\n"
                 "aslm apply --category A..G [--part ID] apply one recommendation, or all of the category\n"
                 "aslm review PART-ID [--json]         every figure of one part's review (nothing written)"),
               cmdAslm});
    table.addOption({S("category"), S("Stock level recommendation category (A to G)."), S("X")});
    table.addOption({S("part"), S("A part number."), S("PARTNO")});
}

} // namespace lumora::cli
