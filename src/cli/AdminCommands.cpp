// SPDX-License-Identifier: GPL-3.0-or-later
#include "AdminCommands.h"

#include "AdminContext.h"
#include "app/DataLocation.h"
#include "customers/Vehicles.h"
#include "platform/Registry.h"
#include "store/SchemaUpgrade.h"
#include "store/TextIndex.h"

#include <QCommandLineParser>
#include <QJsonDocument>

#include <cstdio>

namespace lumora::cli {

// Prints only in text mode, flushing after each line. In JSON mode the line is dropped: results go
// into object and are printed once by finish.
void Output::line(const QString &text) const
{
    if (!json) {
        std::fputs(qPrintable(text), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

// In text mode an error goes to stderr with the program's prefix; in either mode it is stored
// under "error". In JSON mode the whole object, with "ok" and "exitCode", is printed to stdout.
// The code is returned so callers can hand it straight back as the exit code.
int Output::finish(int code, const QString &error)
{
    if (!error.isEmpty()) {
        if (!json)
            std::fprintf(stderr, "lumora-admin: %s\n", qPrintable(error));
        object.insert(QStringLiteral("error"), error);
    }
    if (json) {
        object.insert(QStringLiteral("ok"), code == Ok);
        object.insert(QStringLiteral("exitCode"), code);
        std::fputs(QJsonDocument(object).toJson(QJsonDocument::Indented).constData(), stdout);
        std::fflush(stdout);
    }
    return code;
}

// These register functions are declared here, beside the others used below, so that run can call
// them.
void registerDemoCommands(CommandTable &table);
void registerGoodsCommands(CommandTable &table);
void registerAccountsCommands(CommandTable &table);
void registerHousekeepingCommands(CommandTable &table);
void registerAslmCommands(CommandTable &table);
void registerPriceCommands(CommandTable &table);
void registerJobCommands(CommandTable &table);
void registerDatabankCommands(CommandTable &table);

int run(const QStringList &arguments)
{
    CommandTable table;
    registerStoreCommands(table);
    registerAppCommands(table);
    registerPrintCommands(table);
    registerSalesCommands(table);
    registerStockCommands(table);
    registerPriceCommands(table);
    registerCustomerCommands(table);
    registerPurchasingCommands(table);
    registerGoodsCommands(table);
    registerBackupCommands(table);
    registerWorkshopCommands(table);
    registerHistoryCommands(table);
    registerAccountsCommands(table);
    registerCheckCommands(table);
    registerReportCommands(table);
    registerDemoCommands(table);
    registerHousekeepingCommands(table);
    registerAslmCommands(table);
    registerJobCommands(table);
    registerDatabankCommands(table);

    const QList<QCommandLineOption> globalOptions{
        {QStringLiteral("data"), QStringLiteral("Data directory (SQLite store) for this run."), QStringLiteral("DIR")},
        {QStringLiteral("store"), QStringLiteral("Store address, e.g. postgresql://user@host/db."), QStringLiteral("URL")},
        {QStringLiteral("today"), QStringLiteral("Take this date as today."), QStringLiteral("YYYY-MM-DD")},
        {QStringLiteral("yes"), QStringLiteral("Answer Yes to every question.")},
        {QStringLiteral("no"), QStringLiteral("Answer No to every question.")},
        {QStringLiteral("json"), QStringLiteral("Print the result as JSON.")},
    };
    registerCompletionCommand(table, globalOptions);

    // The help text is built from each command's usage; a command with empty usage is left out,
    // and find can still reach it.
    QString usage = QStringLiteral("Commands:\n");
    for (const Command &c : table.commands())
        if (!c.usage.isEmpty()) // a hidden command
            usage += c.usage + QLatin1Char('\n');

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Administration of a Lumora data store.\n\n") + usage);
    p.addHelpOption();
    p.addVersionOption();
    p.addOptions(globalOptions);
    for (const QCommandLineOption &o : table.options())
        p.addOption(o);

    Output out;
    // After a failed parse the --json flag cannot be read from the parser, so the raw arguments
    // are searched for the exact word instead.
    if (!p.parse(arguments)) {
        out.json = arguments.contains(QStringLiteral("--json"));
        return out.finish(Usage, p.errorText());
    }
    // Help and version are answered before any argument checks or store access, and end with Ok.
    if (p.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(p.helpText()), stdout);
        return Ok;
    }
    if (p.isSet(QStringLiteral("version"))) {
        std::printf("lumora-admin %s\n", LUMORA_VERSION);
        return Ok;
    }
    out.json = p.isSet(QStringLiteral("json"));
    const QStringList args = p.positionalArguments();
    if (args.isEmpty())
        return out.finish(Usage, QStringLiteral("no command given\n") + usage);
    if (p.isSet(QStringLiteral("yes")) && p.isSet(QStringLiteral("no")))
        return out.finish(Usage, QStringLiteral("--yes and --no cannot be given together"));
    // The command word is recorded before the lookup, so even the JSON for an unknown command
    // shows what was asked.
    out.object.insert(QStringLiteral("command"), args.first());
    const Command *command = table.find(args.first());
    if (!command)
        return out.finish(Usage, QStringLiteral("unknown command \"%1\"\n").arg(args.first()) + usage);
    if (const QString refused = table.refusedOption(*command, args, p, globalOptions); !refused.isEmpty())
        return out.finish(Usage, refused);

    // An empty store option would silently mean the default store.
    for (const QString &option : {QStringLiteral("data"), QStringLiteral("store")})
        if (p.isSet(option) && p.value(option).trimmed().isEmpty())
            return out.finish(Usage, QStringLiteral("--%1 needs a value; leave it out to use the usual store").arg(option));
    // Only the date is replaced by --today; the machine's time of day is kept, and a date later
    // than the machine's own is refused above.
    QDateTime now = QDateTime::currentDateTime();
    if (p.isSet(QStringLiteral("today"))) {
        const QDate d = QDate::fromString(p.value(QStringLiteral("today")), QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            return out.finish(Usage, QStringLiteral("--today must be a date written YYYY-MM-DD"));
        // A day ahead of the machine's clock would date invoices in the future, and the clock
        // check would then stop every later issue.
        if (d > now.date())
            return out.finish(Usage, QStringLiteral("--today %1 is later than this computer's date %2; a date in the "
                                                    "future is refused")
                                         .arg(d.toString(Qt::ISODate), now.date().toString(Qt::ISODate)));
        now = QDateTime(d, now.time());
    }
    // The run's clock is built from this one moment.
    platform::FixedClock clock(now);
    // --yes and --no set the answer to every question; with neither the policy is Refuse, and an
    // unanswered question reaches the UnansweredQuestion handler below as a Refused result.
    platform::ConsolePrompter prompter(p.isSet(QStringLiteral("yes")) ? platform::ConsolePrompter::Policy::Yes
                                       : p.isSet(QStringLiteral("no")) ? platform::ConsolePrompter::Policy::No
                                                                       : platform::ConsolePrompter::Policy::Refuse);
    platform::SleepingWaiter waiter;
    platform::QSettingsRegistry registry;

    AdminContext ctx;
    ctx.args = args;
    ctx.parser = &p;
    ctx.out = &out;
    ctx.clock = &clock;
    ctx.prompter = &prompter;
    ctx.waiter = &waiter;
    ctx.registry = &registry;

    // Store errors and unanswered questions become exit codes here; a StoreError of kind BadName
    // counts as a usage error, any other as Failed.
    try {
        // Owns the opened store until run returns; ctx.store only borrows it and stays null for
        // commands that need no store.
        std::unique_ptr<store::Store> store;
        if (command->needsStore) {
            QString error;
            // The registry's alias is handed to ResolveStoreLocation along with the --data and
            // --store options.
            const QString alias = registry.text(QStringLiteral("Aliases"), QStringLiteral("Lumora4db"));
            const auto location = ResolveStoreLocation(p.value(QStringLiteral("data")), p.value(QStringLiteral("store")),
                                                       alias, &error);
            if (!location)
                return out.finish(Usage, error);
            store = store::Store::open(*location);
            if (command->needsSchema && !store->hasSchema())
                return out.finish(Failed, QStringLiteral("%1 holds no Lumora tables yet; run \"lumora-admin init\" first")
                                              .arg(location->describe()));
            if (command->needsSchema) {
                // An older store is brought up to date first; a newer one is refused untouched.
                const store::UpgradeReport upgrade = store::UpgradeSchemaOnStart(*store, [](const QString &waiting) {
                    std::fprintf(stderr, "lumora-admin: %s\n", qPrintable(waiting));
                });
                if (upgrade.status == store::UpgradeReport::Status::Upgraded)
                    std::fprintf(stderr, "lumora-admin: the data was brought up to version %d\n", upgrade.toVersion);
                // A store made by an earlier version gains its text search indexes on first use,
                // and its vehicles' fuel and body items join the lists that read them.
                store::ensureTextIndexes(*store);
                // Runs on every command that needs the schema, so the vehicles' fuel and body
                // items join their lists whichever command first opens an older store.
                customers::CarryOverVehicleCategories(*store);
            }
            ctx.store = store.get();
        }
        return command->run(ctx);
    } catch (const store::StoreError &e) {
        // A StoreError of kind BadName is reported as Usage, any other kind as Failed, with the
        // error's own message.
        return out.finish(e.kind() == store::StoreError::Kind::BadName ? Usage : Failed, e.message());
    } catch (const platform::UnansweredQuestion &q) {
        return out.finish(Refused, QStringLiteral("A question needs an answer (use --yes or --no): ") + q.text);
    }
}

} // namespace lumora::cli
