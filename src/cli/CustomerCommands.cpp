// SPDX-License-Identifier: GPL-3.0-or-later
// Customer commands: list, show, new, export-codes, purge.
#include "AdminContext.h"
#include "AdminLog.h"

#include "app/ActivityLog.h"
#include "app/Password.h"
#include "app/Settings.h"
#include "platform/CardVault.h"
#include "customers/CustomerContext.h"
#include "customers/CustomerLists.h"
#include "customers/CustomerRecord.h"
#include "customers/CustomerUtilities.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "store/Csv.h"
#include "store/Sessions.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace lumora::cli {

namespace {

using customers::CustomerContext;
using customers::Outcome;

// Picks the reports folder in this order: --reports-dir wins, cleaned of "." and ".." parts;
// otherwise the program root from the registry is used; if that is empty, the installation root
// worked out from the executable's folder and the shared data location is used. The store's data
// directory is then combined with that root.
QString reportsDirectory(AdminContext &c)
{
    if (c.isSet(QStringLiteral("reports-dir")))
        return QDir::cleanPath(c.option(QStringLiteral("reports-dir")));
    QString root = c.registry->text(setting::kPaths, setting::kProgramRoot);
    if (root.isEmpty())
        root = InstallationRoot(QCoreApplication::applicationDirPath(),
                                QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    return Directories::form(root, c.store->location().dataDirectory).reports;
}

/// Everything a customer command works with, kept alive for the command's run.
struct CustomerRun {
    AdminContext &c;
    // Opens a session under this computer, user and process id, stamped with the clock's current
    // time.
    store::Sessions sessions;
    // The switch callback reads the first "System" row each time it is asked, so a missing row or
    // a false "Log File" turns off ordinary writes. Writes through writeAlways go out regardless.
    ActivityLog activityLog;
    platform::CardVault vault;
    // Collects every entry handed to ctx.log, whether or not it reached the file, so that finish
    // can report it under "log".
    QJsonArray logged;
    CustomerContext ctx;

    // The lambdas capture this, and ctx holds the addresses of sessions and vault. A CustomerRun
    // must therefore stay where it was built for as long as ctx is used.
    explicit CustomerRun(AdminContext &admin)
        : c(admin),
          sessions(*admin.store,
                   {platform::ComputerName(), platform::NetUserName(), qint64(::getpid()), admin.clock->now()},
                   *admin.clock),
          activityLog(AdminLogConfig(admin), *admin.clock, *admin.waiter,
                      [store = admin.store] {
                          const auto system = store->first(QStringLiteral("System"));
                          return system && system->logical(QStringLiteral("Log File"));
                      }),
          vault(*admin.registry),
          ctx(admin.services())
    {
        ctx.sessions = &sessions;
        ctx.reportsDirectory = reportsDirectory(admin);
        ctx.cards = &vault;
        // When always is true the log switch is bypassed. In every case the entry is also kept in
        // logged.
        ctx.log = [this](const QString &entry, bool always) {
            if (always)
                activityLog.writeAlways(entry);
            else
                activityLog.write(entry);
            logged.append(entry);
        };
        // The customer code asks for the password through this hook, which reads it from standard
        // input.
        ctx.askPassword = [this] { return AccessPasswordFromStdin(c); };
    }


    // The log entries and the prompter's messages are added to the output in every case. A refusal
    // with no message reads "Cancelled", and CRLF pairs become spaces, so "Not saved\r\nTry again"
    // is shown as "Not saved Try again".
    int finish(const Outcome &o, int okCode = Ok)
    {
        c.out->object.insert(QStringLiteral("log"), logged);
        c.out->object.insert(QStringLiteral("messages"), QJsonArray::fromStringList(c.prompter->messages()));
        if (o.isDone())
            return c.out->finish(okCode);
        const QString text = o.message.isEmpty() ? QStringLiteral("Cancelled") : QString(o.message).replace(QLatin1String("\r\n"), QLatin1String(" "));
        return c.out->finish(Refused, text);
    }
};

// Builds the customer's JSON in the table's field order. Long and Short fields become JSON
// numbers, Logical fields become booleans, and a null in either becomes JSON null; all other
// fields use their export text.
QJsonObject customerJson(store::Store &store, const store::Row &r, platform::CardVault *vault)
{
    QJsonObject o;
    const store::TableDef &def = store.table(QStringLiteral("Customer"));
    for (const store::FieldDef &f : def.fields) {
        if (f.name == QLatin1String("SecurityCode"))
            continue; // never kept, never shown
        QString text = store::ExportText(f, r.value(f.name));
        // A sealed card number is opened through the vault, and an unsealed one is masked as it
        // stands. If there is no vault for a sealed number, or it fails to open, the value becomes
        // "****".
        if (f.name == QLatin1String("Credit Card") && !text.isEmpty()) {
            const auto plain = platform::CardVault::isSealed(text) && vault ? vault->open(text) : std::optional<QString>(text);
            text = plain ? platform::CardVault::mask(*plain) : QStringLiteral("****");
        }
        if (f.type == store::FieldType::Long || f.type == store::FieldType::Short)
            o.insert(f.name, r.isNull(f.name) ? QJsonValue() : QJsonValue(r.integer(f.name)));
        else if (f.type == store::FieldType::Logical)
            o.insert(f.name, r.isNull(f.name) ? QJsonValue() : QJsonValue(r.logical(f.name)));
        else
            o.insert(f.name, text);
    }
    return o;
}

int cmdList(AdminContext &c)
{
    QJsonArray rows;
    // Only IDs from the first customer ID upward are listed, sorted by Name and then by ID for
    // equal names.
    for (const store::Row &r : c.store->select(QStringLiteral("Customer"),
                                               {{QStringLiteral("Customer ID"), QStringLiteral(">="), customers::kFirstCustomerId}},
                                               {{QStringLiteral("Name")}, {QStringLiteral("Customer ID")}})) {
        QJsonObject o;
        o.insert(QStringLiteral("Customer ID"), r.integer(QStringLiteral("Customer ID")));
        o.insert(QStringLiteral("Name"), r.text(QStringLiteral("Name")));
        o.insert(QStringLiteral("AccountRef"), r.text(QStringLiteral("AccountRef")));
        o.insert(QStringLiteral("Terms #"), r.text(QStringLiteral("Terms #")));
        rows.append(o);
        // A positive width right-aligns and a negative width left-aligns. The ID fills 8 columns,
        // AccountRef 8 and Terms 2, and the name comes last with no padding.
        c.out->line(QStringLiteral("%1  %2  %3  %4")
                        .arg(r.integer(QStringLiteral("Customer ID")), 8)
                        .arg(r.text(QStringLiteral("AccountRef")), -8)
                        .arg(r.text(QStringLiteral("Terms #")), -2)
                        .arg(r.text(QStringLiteral("Name"))));
    }
    c.out->object.insert(QStringLiteral("customers"), rows);
    c.out->object.insert(QStringLiteral("count"), rows.size());
    return c.out->finish(Ok);
}

int cmdShow(AdminContext &c)
{
    bool ok = false;
    // Anything other than exactly "customer show ID", or an ID that is not an integer, gives the
    // usage line.
    const int id = c.args.size() == 3 ? c.args.at(2).toInt(&ok) : 0;
    if (!ok)
        return c.out->finish(Usage, QStringLiteral("usage: customer show ID"));
    const auto r = c.store->findKey(QStringLiteral("Customer"), {id});
    if (!r)
        return c.out->finish(Failed, QStringLiteral("There is no customer %1").arg(id));
    platform::CardVault vault(*c.registry);
    const QJsonObject o = customerJson(*c.store, *r, &vault);
    c.out->object.insert(QStringLiteral("customer"), o);
    // The loop walks the table's fields again so the text keeps their order, skipping fields the
    // JSON left out, such as SecurityCode.
    for (const store::FieldDef &f : c.store->table(QStringLiteral("Customer")).fields) {
        if (!o.contains(f.name))
            continue;
        const QJsonValue v = o.value(f.name);
        // Numbers come back from JSON as doubles and are printed as integers. A null value is
        // neither bool nor number, so toString gives an empty text.
        const QString text = v.isBool() ? (v.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                             : v.isDouble() ? QString::number(v.toInt())
                                            : v.toString();
        c.out->line(QStringLiteral("%1 %2").arg(f.name + QLatin1Char(':'), -20).arg(QString(text).replace(QLatin1String("\r\n"), QLatin1String(" / "))));
    }
    return c.out->finish(Ok);
}

// The terms, the characters and the length are all checked before CustomerRun is built, so a usage
// error never opens a session.
int cmdNew(AdminContext &c)
{
    if (!c.isSet(QStringLiteral("name")))
        return c.out->finish(Usage, QStringLiteral("usage: customer new --name NAME [--terms tN]"));
    const QString terms = c.isSet(QStringLiteral("terms")) ? c.option(QStringLiteral("terms")) : QStringLiteral("t0");
    static const QStringList allowed{QStringLiteral("t0"), QStringLiteral("t1"), QStringLiteral("t2"),
                                     QStringLiteral("t3"), QStringLiteral("t4")};
    if (!allowed.contains(terms))
        return c.out->finish(Usage, QStringLiteral("--terms must be one of t0, t1, t2, t3, t4"));
    const QString name = c.option(QStringLiteral("name"));
    for (QChar ch : name)
        if (!customers::NameKeyAllowed(ch))
            return c.out->finish(Usage, QStringLiteral("A customer name cannot hold \"%1\"").arg(ch));
    // The length is counted in QString units, so a character outside the Basic Multilingual Plane
    // counts as two.
    if (name.size() > 40)
        return c.out->finish(Usage, QStringLiteral("A customer name has at most 40 characters"));

    CustomerRun run(c);
    customers::CustomerEditor editor(run.ctx);
    // The editor's steps run in the record window's order: open, name, leave the name field,
    // terms, save. The first outcome that is not done ends the command with that outcome.
    Outcome o = editor.openNew();
    if (!o.isDone())
        return run.finish(o);
    editor.setValue(QStringLiteral("Name"), name);
    o = editor.leaveName();
    if (!o.isDone())
        return run.finish(o);
    // The result of chooseTerms is not checked; terms has already been limited to t0–t4.
    editor.chooseTerms(terms);
    o = editor.save();
    if (!o.isDone())
        return run.finish(o);
    // Customer ID and AccountRef are read from the editor only after save has succeeded.
    c.out->object.insert(QStringLiteral("Customer ID"), editor.customerId());
    c.out->object.insert(QStringLiteral("AccountRef"), editor.text(QStringLiteral("AccountRef")));
    c.out->object.insert(QStringLiteral("Name"), editor.text(QStringLiteral("Name")));
    c.out->line(QStringLiteral("Customer ID %1, AccountRef %2").arg(editor.customerId()).arg(editor.text(QStringLiteral("AccountRef"))));
    return run.finish(o);
}

int cmdExportCodes(AdminContext &c)
{
    CustomerRun run(c);
    QString path;
    // On success the path of the written file is returned through path, and it is printed and
    // placed in the JSON.
    const Outcome o = customers::ExportAccountCodes(run.ctx, &path);
    if (o.isDone()) {
        c.out->object.insert(QStringLiteral("file"), path);
        c.out->line(path);
    }
    return run.finish(o);
}

int cmdPurge(AdminContext &c)
{
    bool ok = false;
    // A missing --months yields an empty text, which fails toInt and so gives the usage line, as
    // do 0 and negative values.
    const int months = c.option(QStringLiteral("months")).toInt(&ok);
    if (!ok || months < 1)
        return c.out->finish(Usage, QStringLiteral("usage: customer purge --months N (N a whole number of months, e.g. 18, 24 or 36)"));
    CustomerRun run(c);
    customers::PurgeResult result;
    const Outcome o = customers::PurgeInactiveCustomers(run.ctx, months, &result);
    // The counts and the save location are reported only when the purge was done. A refusal
    // reports only the log entries and the messages.
    if (o.isDone()) {
        c.out->object.insert(QStringLiteral("deleted"), result.deleted);
        c.out->object.insert(QStringLiteral("remaining"), result.remaining);
        c.out->object.insert(QStringLiteral("savedTo"), result.savedTo);
        c.out->line(customers::PurgeSummary(result));
    }
    return run.finish(o);
}

// Sends the subcommand to its handler. "show" checks its own argument count; every other
// subcommand must stand alone.
int cmdCustomer(AdminContext &c)
{
    const QString sub = c.args.value(1);
    if (sub == QLatin1String("list") && c.args.size() == 2)
        return cmdList(c);
    if (sub == QLatin1String("show"))
        return cmdShow(c);
    if (sub == QLatin1String("new") && c.args.size() == 2)
        return cmdNew(c);
    if (sub == QLatin1String("export-codes") && c.args.size() == 2)
        return cmdExportCodes(c);
    if (sub == QLatin1String("purge") && c.args.size() == 2)
        return cmdPurge(c);
    return c.out->finish(Usage, QStringLiteral("usage: customer list|show ID|new --name NAME [--terms tN]|export-codes|purge --months N"));
}


} // namespace

void registerCustomerCommands(CommandTable &table)
{
    // Each line that starts with "customer" begins an entry, and the --options named on that line
    // and the description lines under it are the ones that subcommand accepts.
    table.add({QStringLiteral("customer"),
               QStringLiteral("  customer list [--json]             customers from 100 in name order\n"
                              "  customer show ID [--json]          one customer (card number masked)\n"
                              "  customer new --name NAME [--terms tN]\n"
                              "                                     a new customer by the record window's rules\n"
                              "  customer export-codes [--reports-dir DIR]\n"
                              "                                     names and account codes to CustomerCodes.txt\n"
                              "  customer purge --months N [--password-stdin] [--reports-dir DIR]\n"
                              "                                     delete customers inactive for N months"),
               cmdCustomer});
    table.addOption({QStringLiteral("name"), QStringLiteral("Name of a new record."), QStringLiteral("NAME")});
    table.addOption({QStringLiteral("terms"), QStringLiteral("Terms code of a new customer (t0-t4)."), QStringLiteral("tN")});
    table.addOption({QStringLiteral("months"), QStringLiteral("Months of inactivity."), QStringLiteral("N")});
    table.addOption({QStringLiteral("reports-dir"), QStringLiteral("Reports folder for files written."), QStringLiteral("DIR")});
    // The same --password-stdin option is also added by the check commands' registration.
    table.addOption({QStringLiteral("password-stdin"), QStringLiteral("Read the access password from standard input.")});
    // Every customer command works with the customers' context, which takes the reports folder.
    table.findMutable(QStringLiteral("customer"))->options << QStringLiteral("reports-dir");
}

} // namespace lumora::cli
