// SPDX-License-Identifier: GPL-3.0-or-later
// Commands that prove the store sound and repair what stops the daily work: check, history redate.
#include "AdminContext.h"
#include "AdminLog.h"

#include "app/ActivityLog.h"
#include "app/HistoryClock.h"
#include "app/Password.h"
#include "base/StrictNumber.h"
#include "check/StoreCheck.h"

#include <QJsonArray>
#include <QTextStream>

#include <cstdio>

namespace lumora::cli {

namespace {

// Runs the store check and reports it both as text lines and as JSON fields. Progress steps go to
// standard error, and only when the output is not JSON.
int cmdCheck(AdminContext &c)
{
    // Only the command word may be present, because options such as --json are not counted among
    // the arguments. "check extra" is refused with the usage line.
    if (c.args.size() != 1)
        return c.out->finish(Usage, QStringLiteral("usage: check [--json]"));
    // The callback is called once for each step the check takes, before the report exists.
    const check::CheckReport report = check::CheckStore(*c.store, [&c](const QString &step) {
        if (!c.out->json)
            std::fprintf(stderr, "%s\n", qPrintable(step));
    });
    // The location is inserted first, so a report key that is also named "store" would replace it
    // in the loop below.
    c.out->object.insert(QStringLiteral("store"), c.store->location().describe());
    const QJsonObject json = report.toJson();
    // Each top-level key of the report's JSON is copied into the output object as it stands, with
    // no nesting under a report key.
    for (auto it = json.begin(); it != json.end(); ++it)
        c.out->object.insert(it.key(), it.value());
    c.out->line(QStringLiteral("Store: %1").arg(c.store->location().describe()));
    for (const QString &line : report.lines())
        c.out->line(line);
    // A sound report exits Ok with no message; otherwise it exits Failed. For example, 1 fault
    // gives "(1 fault)" and 3 faults give "(3 faults)".
    return c.out->finish(report.sound() ? Ok : Failed,
                         report.sound() ? QString()
                                        : QStringLiteral("the store is not sound (%1 fault%2)")
                                              .arg(report.faults())
                                              .arg(report.faults() == 1 ? QString() : QStringLiteral("s")));
}

} // namespace

// Gives an invoice a new date in the history. It needs exactly "history", "redate" and the number,
// plus --date, and every check on the arguments runs before the password is asked for.
int cmdHistoryRedate(AdminContext &c)
{
    const QString usage = QStringLiteral("usage: history redate INVOICE-NO --date YYYY-MM-DD [--password-stdin]");
    if (c.args.size() != 3 || c.args.at(1) != QLatin1String("redate") || !c.isSet(QStringLiteral("date")))
        return c.out->finish(Usage, usage);
    QString why;
    // Leading signs, fractions, zero and values above INT32_MAX fail here, and the reason is shown
    // after "INVOICE-NO: ".
    const auto number = ParseStrictWholeNumber(c.args.at(2), 1, INT32_MAX, &why);
    if (!number)
        return c.out->finish(Usage, QStringLiteral("INVOICE-NO: ") + why);
    // The strict format rejects "2024-2-5" as well as impossible days such as 2023-02-30, and both
    // give an invalid date.
    const QDate date = QDate::fromString(c.option(QStringLiteral("date")), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return c.out->finish(Usage, QStringLiteral("--date must be a date written YYYY-MM-DD"));
    // A wrong or missing password refuses the command before the store is touched.
    if (!AccessPasswordFromStdin(c))
        return c.out->finish(Refused, QStringLiteral("Wrong or missing access password; nothing was changed"));
    QString logLine;
    // Today's date from the clock is handed over together with the new date. On success logLine
    // holds the sentence used for the log, the JSON and the text output.
    const Outcome done = RedateInvoice(*c.store, int(*number), date, c.clock->today(), &logLine);
    // A refusal passes on the message exactly as RedateInvoice wrote it.
    if (!done.isDone())
        return c.out->finish(Refused, done.message);
    // Changing the history is always logged, whatever the log switch says.
    ActivityLog log(AdminLogConfig(c), *c.clock, *c.waiter, [] { return true; });
    // The switch callback above returns true, so writeAlways is used regardless of the store's log
    // setting.
    log.writeAlways(logLine);
    // The JSON repeats the invoice number, the date in ISO form and the exact logged line.
    c.out->object.insert(QStringLiteral("invoiceNo"), int(*number));
    c.out->object.insert(QStringLiteral("date"), date.toString(Qt::ISODate));
    c.out->object.insert(QStringLiteral("logged"), logLine);
    c.out->line(logLine);
    return c.out->finish(Ok);
}

namespace {

} // namespace

// Adds the check command and the shared options. The usage text is also what the option check and
// the shell completion read.
void registerCheckCommands(CommandTable &table)
{
    table.add({QStringLiteral("check"),
               QStringLiteral("  check                              prove the store sound: the engine's integrity check and\n"
                              "                                     the books (invoice numbers, history totals, allocation,\n"
                              "                                     stock against movements, sessions, counters); exit 1\n"
                              "                                     on a fault"),
               cmdCheck});
    // The value name YYYY-MM-DD marks --date as taking a value.
    table.addOption({QStringLiteral("date"), QStringLiteral("The date to give."), QStringLiteral("YYYY-MM-DD")});
    table.addOption({QStringLiteral("password-stdin"), QStringLiteral("Read the access password from standard input.")});
}

} // namespace lumora::cli
