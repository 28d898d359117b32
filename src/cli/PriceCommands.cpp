// SPDX-License-Identifier: GPL-3.0-or-later
// Price maintenance and the upkeep of part numbers from the command line: global price
// changes, cost-plus pricing and the fixed-formula resets (each with --dry-run to see what would
// change), supersession, linking, combining records and the reference-only removal.
#include "AdminContext.h"
#include "AdminLog.h"

#include "base/StrictNumber.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "prices/PriceMaintenance.h"
#include "stock/PartNumbers.h"
#include "store/Sessions.h"

#include <QDir>
#include <QJsonArray>

#include <unistd.h>

namespace lumora::cli {

namespace {

// S is shorthand for QStringLiteral. It is a preprocessor macro, so the anonymous namespace does
// not limit it, and it stays defined to the end of this file.
#define S QStringLiteral

// cmdPrices prints this text after "usage:" when the arguments do not fit, and
// registerPriceCommands registers it as the prices command's usage.
const QString kPricesUsage = S(
    "  prices increase --field retail|trade --percent P [--down] [--dry-run]\n"
    "                                     [--password-stdin]\n"
    "                                     change every retail or trade price by P % (list and base limits)\n"
    "  prices cost-plus --supplier CODE --retail R --trade T [--dry-run] [--password-stdin]\n"
    "                                     the supplier's parts at cost + R % retail and + T % trade\n"
    "  prices reset base|trade-5|trade-7.5|trade-10|main-formula [--dry-run]\n"
    "                                     [--password-stdin]\n"
    "                                     the Manage DATA price resets");
// The text starts with a newline because it is appended to the existing stock usage in
// registerPriceCommands and printed after "usage:" in runStockMaintenance.
const QString kStockUsage = S(
    "\n  stock supersede OLD NEW             the part numbered OLD takes the number NEW\n"
    "  stock link PART-ID OLD-NUMBER       link an earlier number into the record\n"
    "  stock combine FROM-ID INTO-ID       combine two stock records into the second\n"
    "  stock remove-reference-only [--dry-run] [--password-stdin]\n"
    "                                     remove the records kept only for reference (after a copy)");

/// The session, the log and the contexts of one maintenance command.
struct MaintenanceRun {
    // Only a reference is held, so the AdminContext must outlive the run. Each command builds its
    // MaintenanceRun as a local inside its own handler.
    AdminContext &c;
    // The session is identified by computer name, network user name, process id and the clock's
    // current time. Both prices() and stock() hand out a pointer to it.
    store::Sessions sessions;
    // The last constructor argument decides whether logging is on. It is true only when a System
    // row exists and its "Log File" logical is set.
    ActivityLog activityLog;
    // Every entry written through log(). numberOutcome copies it into the JSON output as "log".
    QJsonArray logged;

    // The constructor runs inside the try blocks of cmdPrices and runStockMaintenance, so a
    // StoreError raised while it is built is reported as Failed. The lambda captures a copy of
    // admin.store, not this.
    explicit MaintenanceRun(AdminContext &admin)
        : c(admin),
          sessions(*admin.store,
                   {platform::ComputerName(), platform::NetUserName(), qint64(::getpid()), admin.clock->now()},
                   *admin.clock),
          activityLog(AdminLogConfig(admin), *admin.clock, *admin.waiter, [store = admin.store] {
              // With no System row, first() is empty and the lambda returns false, so nothing goes
              // to the activity log.
              const auto system = store->first(S("System"));
              return system && system->logical(S("Log File"));
          })
    {
    }

    // Each entry goes to three places: the activity log file (when enabled), the logged array, and
    // standard output with a "log: " prefix.
    void log(const QString &entry)
    {
        activityLog.write(entry);
        logged.append(entry);
        c.out->line(S("log: ") + entry);
    }

    // The aggregate initialiser leaves several members empty, and the lines below fill them in.
    // The callbacks capture this, so the returned context must not outlive the MaintenanceRun.
    prices::PriceContext prices()
    {
        prices::PriceContext ctx{*c.store, *c.prompter, *c.clock, &sessions, {}, {}, {}, {}, platform::noProgress(), {}};
        // The bool passed to the price code's log callback is ignored: every entry is logged the
        // same way.
        ctx.log = [this](const QString &entry, bool) { log(entry); };
        // When the price code needs the access password, it reads one line of standard input. It
        // reads only when --password-stdin was given, and fails otherwise.
        ctx.askPassword = [this] { return AccessPasswordFromStdin(c); };
        ctx.dataDirectory = c.store->location().dataDirectory;
        const QString backup = c.registry ? c.registry->text(S("Backup"), S("Directory")) : QString();
        // A Backup/Directory registry value wins. Without a registry or that value, backups go to
        // a "backup" folder inside the data directory, e.g. /srv/lumora → /srv/lumora/backup.
        ctx.backupDirectory = backup.isEmpty() ? QDir(ctx.dataDirectory).filePath(S("backup")) : backup;
        return ctx;
    }

    stock::StockContext stock()
    {
        // This context shares the same sessions object and log() with prices(). A command that
        // uses both therefore writes one activity log and one logged array.
        return stock::StockContext{*c.store, *c.prompter, *c.clock, *c.waiter, &sessions,
                                   [this](const QString &entry, bool) { log(entry); },
                                   [] { return false; },
                                   platform::ComputerName(), true, {}};
    }
};

// Invalid and null values both print as "(empty)", so a blank field is visible in the before/after
// text. Money is formatted with two decimals; anything else uses QVariant::toString.
QString valueText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return S("(empty)");
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toString(2);
    return v.toString();
}

/// The plan as lines (the first 20 in plain output) and as JSON (every change).
void reportPlan(AdminContext &c, const prices::PricePlan &plan)
{
    // Collects every edit for the JSON output. The plain-text output is capped separately by
    // shown.
    QJsonArray changes;
    int shown = 0;
    // Each edit becomes one JSON object keyed by field name, plus partId and stockNo.
    for (const prices::PriceEdit &e : plan.edits) {
        QJsonObject o{{S("partId"), e.partId}, {S("stockNo"), e.stockNo}};
        QStringList parts;
        // Only the fields in the after record are reported. The before value is looked up by name,
        // because before may hold fields that did not change.
        for (int i = 0; i < e.after.size(); ++i) {
            const QString name = e.after.nameAt(i);
            o.insert(name, QJsonObject{{S("from"), valueText(e.before.value(name))}, {S("to"), valueText(e.after.valueAt(i))}});
            parts << S("%1 %2 -> %3").arg(name, valueText(e.before.value(name)), valueText(e.after.valueAt(i)));
        }
        changes.append(o);
        // The post-increment prints the first 20 edits. For example, with 25 edits, edits 0–19 are
        // printed, the remaining 5 are summarised by the next statement, and all 25 still reach
        // the JSON.
        if (shown++ < 20)
            c.out->line(S("%1 %2: %3").arg(e.partId, e.stockNo, parts.join(S(", "))));
    }
    if (int(plan.edits.size()) > 20)
        c.out->line(S("… and %1 more").arg(plan.edits.size() - 20));
    // Reports how many records were looked at, which can be far more than the number of edits.
    c.out->object.insert(S("examined"), plan.examined);
    c.out->object.insert(S("changes"), changes);
}

// The plan is reported before the outcome is checked, so a refused or cancelled run still shows
// what it would have changed. Both of those end with the Refused status.
int finishRun(AdminContext &c, const prices::PriceRun &run, bool dryRun)
{
    reportPlan(c, run.plan);
    c.out->object.insert(S("dryRun"), dryRun);
    c.out->object.insert(S("written"), run.written);
    if (run.outcome.isRefused())
        return c.out->finish(Refused, run.outcome.message);
    // A cancellation without its own message is reported as "Nothing was changed".
    if (run.outcome.isCancelled())
        return c.out->finish(Refused, run.outcome.message.isEmpty() ? S("Nothing was changed") : run.outcome.message);
    // Dry run example: with 3 edits out of 120 examined records, this prints "3 of 120 records
    // would change (nothing written)". A real run reports run.written instead.
    c.out->line(dryRun ? S("%1 of %2 records would change (nothing written)").arg(run.plan.edits.size()).arg(run.plan.examined)
                       : S("%1 records changed").arg(run.written));
    return c.out->finish(Ok);
}

// args[1] is the verb. Each verb also checks the positional count, so trailing extra words give
// the usage text rather than being ignored.
int cmdPrices(AdminContext &c)
{
    const QString verb = c.args.value(1);
    const bool dryRun = c.isSet(S("dry-run"));
    const auto usage = [&c] { return c.out->finish(Usage, S("usage:\n") + kPricesUsage); };
    try {
        MaintenanceRun m(c);
        prices::PriceContext ctx = m.prices();
        // The plan preview always accepts, so nothing is confirmed interactively. --dry-run is the
        // way to see the changes first.
        const prices::PlanPreview accept = [](const prices::PricePlan &) { return true; };
        if (verb == QLatin1String("increase") && c.args.size() == 2) {
            const QString field = c.option(S("field")).toLower();
            QString why;
            // The reason in why is not shown. Any unparsable value, a negative number or one above
            // 999 falls back to the usage text.
            const auto percent = ParseStrictNumber(c.option(S("percent")), &why);
            if ((field != QLatin1String("retail") && field != QLatin1String("trade")) || !percent || *percent < 0
                || *percent > 999)
                return usage();
            // The request carries the parsed percentage and the --down flag, plus the option text
            // exactly as typed.
            const prices::IncreaseRequest request{field == QLatin1String("trade") ? prices::PriceField::Trade
                                                                                   : prices::PriceField::Retail,
                                                  *percent, c.isSet(S("down")), c.option(S("percent"))};
            return finishRun(c, prices::IncreasePrices(ctx, request, accept, dryRun), dryRun);
        }
        if (verb == QLatin1String("cost-plus") && c.args.size() == 2 && c.isSet(S("supplier"))) {
            QString why;
            // A missing --retail or --trade counts as "0". For example, "--retail 40" alone gives
            // r = 40 and t = 0. Each margin must be a whole number from 0 to 999.
            const auto r = ParseStrictWholeNumber(c.option(S("retail")).isEmpty() ? S("0") : c.option(S("retail")), 0, 999, &why);
            const auto t = ParseStrictWholeNumber(c.option(S("trade")).isEmpty() ? S("0") : c.option(S("trade")), 0, 999, &why);
            if (!r || !t)
                return usage();
            // The supplier code is upper-cased, so "--supplier abc" is passed on as "ABC".
            return finishRun(c, prices::CostPlusPricing(ctx, c.option(S("supplier")).toUpper(), int(*r), int(*t), accept, dryRun),
                             dryRun);
        }
        if (verb == QLatin1String("reset") && c.args.size() == 3) {
            // Lookup is exact and case-sensitive: "Base" or "trade-7,5" gives the usage text.
            static const QHash<QString, prices::ResetKind> kinds{{S("base"), prices::ResetKind::Base},
                                                                 {S("trade-5"), prices::ResetKind::Trade5},
                                                                 {S("trade-7.5"), prices::ResetKind::Trade7_5},
                                                                 {S("trade-10"), prices::ResetKind::Trade10},
                                                                 {S("main-formula"), prices::ResetKind::MainFormula}};
            const auto kind = kinds.constFind(c.args.at(2));
            if (kind == kinds.constEnd())
                return usage();
            return finishRun(c, prices::ResetPrices(ctx, *kind, accept, dryRun), dryRun);
        }
    } catch (const store::StoreError &e) {
        return c.out->finish(Failed, e.message() + S(" (nothing was changed)"));
    }
    // Reached for an unknown verb or a wrong argument count for a known one.
    return usage();
}

/// The Part ID of the stock record numbered `number`; empty (with the error) when none or many.
QString partOfNumber(AdminContext &c, const QString &number, QString *error)
{
    // The number is upper-cased before comparing, so "ab12" finds a record numbered "AB12".
    const auto rows = c.store->select(S("Stock"), {store::Equals(S("Stock #"), number.toUpper())});
    // Exactly one match is needed. For example, two records numbered X1 give "2 stock records are
    // numbered X1; name one by its Part ID".
    if (rows.size() != 1) {
        *error = rows.empty() ? S("No stock record is numbered %1").arg(number)
                              : S("%1 stock records are numbered %2; name one by its Part ID").arg(rows.size()).arg(number);
        return {};
    }
    return rows.front().text(S("Part ID"));
}

// partId and the logged entries go into the JSON even when the operation is refused, so the output
// shows what was attempted.
int numberOutcome(AdminContext &c, MaintenanceRun &m, const stock::NumberOutcome &out)
{
    c.out->object.insert(S("partId"), out.partId);
    c.out->object.insert(S("log"), m.logged);
    if (!out.outcome.isDone())
        return c.out->finish(Refused, out.outcome.message.isEmpty() ? S("Nothing was changed") : out.outcome.message);
    c.out->line(S("record %1").arg(out.partId));
    return c.out->finish(Ok);
}

/// The maintenance sub-commands of `stock`; nullopt for the other sub-commands.
std::optional<int> runStockMaintenance(AdminContext &c)
{
    // Returning nullopt lets the wrapper in registerPriceCommands pass the other stock verbs to
    // the stock command's earlier handler.
    const QString verb = c.args.value(1);
    static const QStringList verbs{S("supersede"), S("link"), S("combine"), S("remove-reference-only")};
    if (!verbs.contains(verb))
        return std::nullopt;
    const auto usage = [&c] { return c.out->finish(Usage, S("usage:") + kStockUsage); };
    try {
        MaintenanceRun m(c);
        stock::StockContext sc = m.stock();
        stock::PartNumbers numbers(sc);
        QString error;
        if (verb == QLatin1String("supersede")) {
            // The form is "stock supersede OLD NEW". OLD is a stock number resolved to its Part
            // ID, while link and combine take Part IDs directly.
            if (c.args.size() != 4)
                return usage();
            const QString id = partOfNumber(c, c.args.at(2), &error);
            if (id.isEmpty())
                return c.out->finish(Failed, error);
            return numberOutcome(c, m, numbers.supersede(id, c.args.at(3)));
        }
        if (verb == QLatin1String("link")) {
            if (c.args.size() != 4)
                return usage();
            // link takes a Part ID, so it is checked by key rather than resolved through
            // partOfNumber.
            if (!c.store->findKey(S("Stock"), {c.args.at(2)}))
                return c.out->finish(Failed, S("No stock record has the Part ID %1").arg(c.args.at(2)));
            return numberOutcome(c, m, numbers.linkEarlier(c.args.at(2), c.args.at(3)));
        }
        if (verb == QLatin1String("combine")) {
            if (c.args.size() != 4)
                return usage();
            // Both IDs are checked before the same-ID test, so a missing record is reported as
            // Failed before the Usage error for combining a record with itself.
            for (const QString &id : {c.args.at(2), c.args.at(3)})
                if (!c.store->findKey(S("Stock"), {id}))
                    return c.out->finish(Failed, S("No stock record has the Part ID %1").arg(id));
            if (c.args.at(2) == c.args.at(3))
                return c.out->finish(Usage, S("A record cannot be combined with itself"));
            return numberOutcome(c, m, numbers.combine(c.args.at(2), c.args.at(3)));
        }
        // Only remove-reference-only is left here, and it takes no positional arguments.
        if (c.args.size() != 2)
            return usage();
        // The price context is used because it carries the data and backup directories that the
        // removal needs.
        prices::PriceContext ctx = m.prices();
        const bool dryRun = c.isSet(S("dry-run"));
        const prices::RemovalRun run = prices::RemoveReferenceOnly(ctx, dryRun);
        c.out->object.insert(S("before"), run.before);
        c.out->object.insert(S("after"), run.after);
        c.out->object.insert(S("removed"), QJsonArray::fromStringList(run.removed));
        c.out->object.insert(S("backup"), run.backupFile);
        c.out->object.insert(S("dryRun"), dryRun);
        // The counts, removed list and backup file are already in the JSON, so a refused removal
        // still reports them.
        if (!run.outcome.isDone())
            return c.out->finish(Refused, run.outcome.message.isEmpty() ? S("Nothing was changed") : run.outcome.message);
        // The copy's path is printed only when a backup file was actually produced.
        if (!run.backupFile.isEmpty())
            c.out->line(S("copy of the stock records: ") + run.backupFile);
        c.out->line(dryRun ? S("%1 records would be removed (nothing written)").arg(run.removed.size())
                           : prices::pricetext::RemovalMessage(run.before, run.after));
        return c.out->finish(Ok);
    } catch (const store::StoreError &e) {
        return c.out->finish(Failed, e.message() + S(" (nothing was changed)"));
    }
}

} // namespace

// The stock command must already be in the table when this runs. Otherwise findMutable returns
// null and the maintenance verbs are never reachable.
void registerPriceCommands(CommandTable &table)
{
    table.add({S("prices"), kPricesUsage, cmdPrices});
    // The maintenance verbs join the stock command: its other verbs run as before.
    if (Command *stockCommand = table.findMutable(S("stock"))) {
        // The usage text is appended, so the stock help keeps its own lines and gains the
        // maintenance lines after them.
        stockCommand->usage += kStockUsage;
        // The earlier handler is captured by value before it is replaced. The new handler tries
        // the maintenance verbs first and falls back to the earlier handler for every other verb.
        stockCommand->run = [previous = stockCommand->run](AdminContext &c) {
            if (const std::optional<int> code = runStockMaintenance(c))
                return *code;
            return previous(c);
        };
    }
    // Options are registered once for the whole table and are shared by name with other commands;
    // dry-run is used by all three maintenance command groups.
    for (const QCommandLineOption &o :
         {QCommandLineOption(S("field"), S("prices increase: retail or trade."), S("FIELD")),
          QCommandLineOption(S("percent"), S("prices increase: the percentage."), S("P")),
          QCommandLineOption(S("down"), S("prices increase: lower the prices instead.")),
          QCommandLineOption(S("dry-run"), S("Show what would change and change nothing.")),
          QCommandLineOption(S("supplier"), S("prices cost-plus: the supplier's code."), S("CODE")),
          QCommandLineOption(S("retail"), S("prices cost-plus: retail margin over cost in %."), S("R")),
          QCommandLineOption(S("trade"), S("prices cost-plus: trade margin over cost in %."), S("T"))})
        table.addOption(o);
}

} // namespace lumora::cli
