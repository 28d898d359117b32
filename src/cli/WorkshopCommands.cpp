// SPDX-License-Identifier: GPL-3.0-or-later
// Workshop commands: the reminders due and their monthly letters (PDF or e-mail), the quotes
// diary, and the labour report.
#include "AdminContext.h"
#include "AdminLog.h"

#include "DocumentRender.h"
#include "ReportRender.h"
#include "base/StrictNumber.h"
#include "app/ActivityLog.h"
#include "app/BranchData.h"
#include "app/Settings.h"
#include "platform/CardVault.h"
#include "customers/CustomerContext.h"
#include "customers/Diary.h"
#include "customers/MailSettings.h"
#include "customers/Reminders.h"
#include "customers/Staff.h"
#include "platform/Mailer.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace lumora::cli {

namespace {

using customers::ReminderRow;

// Shorthand that turns a UTF-8 C string into a QString.
QString S(const char *text) { return QString::fromUtf8(text); }

// Explicit --reports-dir wins (path cleaned); otherwise the registry's program root is used,
// falling back to the installation root worked out from the executable's folder and the generic
// data location, and the reports folder is derived from that root and the store's data directory.
QString reportsDirectory(AdminContext &c)
{
    if (c.isSet(S("reports-dir")))
        return QDir::cleanPath(c.option(S("reports-dir")));
    QString root = c.registry->text(setting::kPaths, setting::kProgramRoot);
    if (root.isEmpty())
        root = InstallationRoot(QCoreApplication::applicationDirPath(),
                                QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    return Directories::form(root, c.store->location().dataDirectory).reports;
}

/// Everything a workshop command works with, kept alive for the command's run.
struct WorkshopRun {
    // The order of these members is their construction order: the log and the vault must exist
    // before ctx is pointed at them.
    AdminContext &c;
    ActivityLog activityLog;
    platform::CardVault vault;
    // ctx keeps a pointer to vault and a callback capturing this, so a WorkshopRun must stay where
    // it was built and must not be copied or moved.
    customers::CustomerContext ctx;

    explicit WorkshopRun(AdminContext &admin)
        : c(admin),
          activityLog(AdminLogConfig(admin), *admin.clock, *admin.waiter,
                      [store = admin.store] {
                          // Logging is on only while the store has a System row whose "Log File"
                          // field is true; without a System row it is off.
                          const auto system = store->first(S("System"));
                          return system && system->logical(S("Log File"));
                      }),
          vault(*admin.registry), ctx(admin.services())
    {
        ctx.reportsDirectory = reportsDirectory(admin);
        ctx.cards = &vault;
        ctx.log = [this](const QString &entry, bool always) {
            // The flag picks writeAlways, which writes regardless of that setting, or write, which
            // follows it.
            always ? activityLog.writeAlways(entry) : activityLog.write(entry);
        };
    }

    QString branch() const { return ExistingBranchCode(c.store->location().dataDirectory); }
    QString pictures() const { return SharedStockDirectory(c.store->location().dataDirectory); }
};

// The fonts needed for PDF rendering exist only under a QGuiApplication; commands that render
// check this first and fail with a message otherwise.
bool hasFonts()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

/// The reminder type of --type: "mot", "service", "warranty" (the third type of the branch);
/// empty when it is not one.
QString reminderType(AdminContext &c, const QStringList &types)
{
    // Without --type the type is "mot"; the value is trimmed and lowercased, so "MOT" also
    // matches, and the third type also matches its own name as well as "warranty".
    const QString t = c.isSet(S("type")) ? c.option(S("type")).trimmed().toLower() : S("mot");
    if (t == QLatin1String("mot"))
        return types.at(0);
    if (t == QLatin1String("service"))
        return types.at(1);
    if (t == QLatin1String("warranty") || t == types.at(2).toLower())
        return types.at(2);
    return {};
}

/// The first and last day of --month (YYYY-MM); both invalid without the option, nullopt when
/// the option is not a month.
std::optional<std::pair<QDate, QDate>> monthRange(AdminContext &c)
{
    // Without --month both dates are invalid, and that pair is passed on unchanged to the listing.
    if (!c.isSet(S("month")))
        return std::make_pair(QDate(), QDate());
    // "-01" is appended and parsed as a full date, so a malformed or out-of-range month fails and
    // gives nullopt; the last day is the next month's first day minus one, for example day 30 for
    // a 30-day month.
    const QDate first = QDate::fromString(c.option(S("month")) + S("-01"), S("yyyy-MM-dd"));
    if (!first.isValid())
        return std::nullopt;
    return std::make_pair(first, first.addMonths(1).addDays(-1));
}

QJsonObject reminderJson(const ReminderRow &r)
{
    QJsonObject o;
    o.insert(S("invoice"), r.invoiceNo);
    o.insert(S("type"), r.type);
    o.insert(S("due"), r.date.toString(Qt::ISODate));
    o.insert(S("issued"), r.issued());
    o.insert(S("name"), r.name);
    o.insert(S("registration"), r.reference);
    o.insert(S("miles"), r.miles);
    o.insert(S("phone"), r.phone);
    o.insert(S("email"), r.email);
    // An unsent reminder is shown with JSON null rather than an empty string.
    o.insert(S("sent"), r.sent.isValid() ? QJsonValue(r.sent.toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null));
    if (!r.note().isEmpty())
        o.insert(S("note"), r.note());
    return o;
}

QByteArray pdfOf(const QString &title, const customers::DrawLetters &draw)
{
    // Rendering goes through a file in a temporary folder that is removed when dir goes out of
    // scope; any failure returns an empty byte array.
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    const QString file = dir.filePath(S("letters.pdf"));
    if (!render::RenderDocumentToPdf(file, title, draw))
        return {};
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int cmdRemindersDue(AdminContext &c)
{
    WorkshopRun run(c);
    customers::Reminders reminders(run.ctx, run.branch());
    const QString type = reminderType(c, reminders.types());
    const auto month = monthRange(c);
    if (type.isEmpty() || !month)
        return c.out->finish(Usage, S("usage: reminders due [--type mot|service|warranty] [--month YYYY-MM]"));
    QJsonArray list;
    // Reminders are listed in the order the list call returns them, bounded by the month range.
    for (const ReminderRow &r : reminders.list(type, month->first, month->second)) {
        list.append(reminderJson(r));
        // Columns: the due date, the invoice right-aligned in 7 characters, the reference in 10
        // and the name in 30 left-aligned, then the note if there is one, otherwise "sent" and the
        // date, otherwise nothing.
        c.out->line(QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(r.date.toString(Qt::ISODate))
                        .arg(r.invoiceNo, 7)
                        .arg(r.reference, -10)
                        .arg(r.name, -30)
                        .arg(r.note().isEmpty() ? (r.sent.isValid() ? QString(S("sent ") + r.sent.toString(Qt::ISODate)) : QString())
                                                : r.note()));
    }
    c.out->object.insert(S("type"), type);
    c.out->object.insert(S("reminders"), list);
    return c.out->finish(Ok);
}

int cmdRemindersSend(AdminContext &c)
{
    WorkshopRun run(c);
    customers::Reminders reminders(run.ctx, run.branch());
    const QString type = reminderType(c, reminders.types());
    const auto month = monthRange(c);
    const bool email = c.isSet(S("email"));
    const QString pdf = c.option(S("pdf"));
    // At least one of --email or a non-empty --pdf must be given, together with a valid type and
    // month.
    if (type.isEmpty() || !month || (!email && pdf.isEmpty()))
        return c.out->finish(Usage, S("usage: reminders send [--type mot|service|warranty] [--month YYYY-MM] "
                                      "(--pdf FILE | --email) [--dry-run]"));
    // Fonts are checked before any mailer or letter work is set up.
    if (!hasFonts())
        return c.out->finish(Failed, S("reminders send needs fonts, but lumora-admin was started without its graphical "
                                       "application object (QGuiApplication)"));
    platform::SmtpMailer mailer;
    customers::LetterServices services;
    services.picturesDirectory = run.pictures();
    services.pdf = pdfOf;
    services.mailer = &mailer;
    // The stored mail server is read through the vault, so that a sealed password can be opened.
    services.server = customers::ReadMailServer(*c.registry, &run.vault);
    customers::ReminderLetters letters(reminders, services);
    customers::BatchOptions o;
    o.type = type;
    o.from = month->first;
    o.to = month->second;
    o.email = email;
    o.pdfFile = pdf;
    o.dryRun = c.isSet(S("dry-run"));
    const customers::BatchResult result = letters.runBatch(o);
    if (!result.error.isEmpty())
        return c.out->finish(Failed, result.error);
    // The text is picked by the action's integer value, so this array's order must follow the
    // order of LetterAction.
    static const char *const kActions[] = {"emailed", "printed", "already sent", "left for printing", "not issued"};
    QJsonArray lines;
    for (const customers::BatchLine &l : result.lines) {
        QJsonObject j = reminderJson(l.row);
        j.insert(S("action"), QString::fromLatin1(kActions[int(l.action)]));
        if (!l.note.isEmpty())
            j.insert(S("reason"), l.note);
        lines.append(j);
        c.out->line(QStringLiteral("%1 %2 %3 %4%5")
                        .arg(l.row.invoiceNo, 7)
                        .arg(l.row.reference, -10)
                        .arg(l.row.name, -30)
                        .arg(QString::fromLatin1(kActions[int(l.action)]))
                        .arg(l.note.isEmpty() ? QString() : QString(S(" - ") + l.note)));
    }
    c.out->object.insert(S("letters"), lines);
    // Four of the actions get a count; "not issued" appears only on individual lines.
    c.out->object.insert(S("emailed"), result.count(customers::LetterAction::Emailed));
    c.out->object.insert(S("printed"), result.count(customers::LetterAction::Printed));
    c.out->object.insert(S("alreadySent"), result.count(customers::LetterAction::AlreadySent));
    c.out->object.insert(S("leftForPrinting"), result.count(customers::LetterAction::LeftForPrinting));
    c.out->object.insert(S("dryRun"), o.dryRun);
    // The PDF path is reported only when a real run printed at least one letter.
    if (!pdf.isEmpty() && !o.dryRun && result.count(customers::LetterAction::Printed) > 0)
        c.out->object.insert(S("file"), pdf);
    return c.out->finish(Ok);
}

int cmdRemindersMailSetup(AdminContext &c)
{
    // Host and sender are required before anything is read or written.
    if (!c.isSet(S("host")) || !c.isSet(S("sender")))
        return c.out->finish(Usage, S("usage: reminders mail-setup --host HOST [--port N] [--account NAME] --sender "
                                      "ADDRESS [--sender-name NAME] [--password-stdin]"));
    WorkshopRun run(c);
    platform::MailServer s = customers::ReadMailServer(*c.registry, &run.vault);
    s.host = c.option(S("host")).trimmed();
    // The port resets to 25 unless --port is given, whatever port was stored before.
    s.port = 25;
    if (c.isSet(S("port"))) {
        QString refusal;
        const auto port = ParseFieldWholeNumber(S("--port"), c.option(S("port")), 1, 65535, &refusal);
        if (!port)
            return c.out->finish(Usage, refusal);
        s.port = int(*port);
    }
    if (c.isSet(S("account")))
        s.account = c.option(S("account"));
    s.sender = c.option(S("sender")).trimmed();
    if (c.isSet(S("sender-name")))
        s.senderName = c.option(S("sender-name"));
    // Both the sender address and the sender name are checked before saving, but the refusal
    // message mentions only the address.
    if (!platform::IsValidMailAddress(s.sender) || !platform::IsSafeHeaderText(s.senderName))
        return c.out->finish(Refused, S("The sender address is not a valid e-mail address"));
    // A password is replaced only when one is read from stdin; otherwise the stored one is kept.
    if (const auto password = PasswordFromStdin(c))
        s.password = *password;
    if (!customers::WriteMailServer(*c.registry, run.vault, s))
        return c.out->finish(Failed, S("The e-mail settings could not be saved"));
    c.out->object.insert(S("host"), s.host);
    c.out->object.insert(S("port"), s.port);
    c.out->object.insert(S("sender"), s.sender);
    // The JSON output shows only whether a password is stored, never the password itself.
    c.out->object.insert(S("passwordSet"), !s.password.isEmpty());
    c.out->line(QStringLiteral("Mail goes through %1:%2 from %3").arg(s.host).arg(s.port).arg(s.sender));
    return c.out->finish(Ok);
}

int cmdReminders(AdminContext &c)
{
    // Each verb must stand alone after "reminders"; everything else comes as options, and any
    // other shape gives the usage message.
    const QString verb = c.args.value(1);
    if (verb == QLatin1String("due") && c.args.size() == 2)
        return cmdRemindersDue(c);
    if (verb == QLatin1String("send") && c.args.size() == 2)
        return cmdRemindersSend(c);
    if (verb == QLatin1String("mail-setup") && c.args.size() == 2)
        return cmdRemindersMailSetup(c);
    return c.out->finish(Usage, S("usage: reminders due|send|mail-setup …"));
}

int cmdDiary(AdminContext &c)
{
    if (c.args.value(1) != QLatin1String("list") || c.args.size() != 2)
        return c.out->finish(Usage, S("usage: diary list [--retained]"));
    customers::Diary diary(*c.store, *c.clock);
    const bool retained = c.isSet(S("retained"));
    QJsonArray list;
    // --retained lists the retained entries; without it the recent ones are listed.
    for (const customers::DiaryEntry &e : retained ? diary.retained() : diary.recent()) {
        QJsonObject o;
        o.insert(S("date"), e.date.isValid() ? QJsonValue(e.date.toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null));
        o.insert(S("day"), e.day());
        o.insert(S("time"), e.time.isValid() ? QJsonValue(e.time.toString(S("hh:mm"))) : QJsonValue(QJsonValue::Null));
        o.insert(S("appointment"), e.text);
        o.insert(S("notes"), e.notes);
        o.insert(S("retain"), e.retain);
        list.append(o);
        // A missing time is printed as five spaces, keeping the columns aligned with "hh:mm", and
        // only the first line of the notes is shown.
        c.out->line(QStringLiteral("%1 %2 %3 %4%5")
                        .arg(e.date.toString(Qt::ISODate), e.time.isValid() ? e.time.toString(S("hh:mm")) : S("     "),
                             e.text, e.retain ? S("(retain) ") : QString(), e.notes.section(QLatin1Char('\n'), 0, 0)));
    }
    c.out->object.insert(S("retained"), retained);
    c.out->object.insert(S("entries"), list);
    return c.out->finish(Ok);
}

int cmdStaff(AdminContext &c)
{
    const auto usage = [&c] {
        return c.out->finish(Usage, S("usage: staff report --kind employee|type|detail --from YYYY-MM-DD --to YYYY-MM-DD "
                                      "--pdf FILE"));
    };
    if (c.args.value(1) != QLatin1String("report") || c.args.size() != 2)
        return usage();
    // The kind's position in kinds becomes the LabourReportKind value, so this list's order must
    // match that type's values.
    const QString kindText = c.option(S("kind")).toLower();
    const QDate from = QDate::fromString(c.option(S("from")), S("yyyy-MM-dd"));
    const QDate to = QDate::fromString(c.option(S("to")), S("yyyy-MM-dd"));
    const QString file = c.option(S("pdf"));
    const QStringList kinds{S("employee"), S("type"), S("detail")};
    if (!kinds.contains(kindText) || !from.isValid() || !to.isValid() || file.isEmpty())
        return usage();
    // The report is refused while labour tracking is off in the store.
    if (!customers::LabourTrackingOn(*c.store))
        return c.out->finish(Refused, customers::staff::analysisOff());
    if (!hasFonts())
        return c.out->finish(Failed, S("staff report needs fonts, but lumora-admin was started without its graphical "
                                       "application object (QGuiApplication)"));
    const auto kind = customers::LabourReportKind(kinds.indexOf(kindText));
    const auto rows = customers::LabourAnalysis(*c.store, from, to, kind);
    const auto system = c.store->first(S("System"));
    const QString company = system ? system->text(S("Company")) : QString();
    // The company comes from the first System row, or stays empty when there is none; dates in the
    // report are printed as dd/MM/yyyy.
    const print::Report report = customers::LabourReport(rows, kind, company, from, to, S("dd/MM/yyyy"));
    print::ReportContext context;
    context.now = c.clock->now();
    QString error;
    int pages = 0;
    // Rendering also returns the page count, which is reported in the JSON output.
    if (!render::RenderToPdf(report, file, context, &error, &pages))
        return c.out->finish(Failed, error);
    QJsonArray list;
    Money total;
    // The total is summed from each row's earnings and printed with two decimals, like each row's
    // earnings.
    for (const customers::LabourRow &r : rows) {
        QJsonObject o;
        o.insert(S("employee"), r.employee);
        o.insert(S("labourType"), r.description);
        o.insert(S("hours"), r.hours);
        o.insert(S("earnings"), r.earnings.toString(2));
        o.insert(S("average"), r.average ? QJsonValue(QString::number(*r.average, 'f', 2)) : QJsonValue(QJsonValue::Null));
        list.append(o);
        total = total + r.earnings;
    }
    c.out->object.insert(S("name"), report.name);
    c.out->object.insert(S("rows"), list);
    c.out->object.insert(S("total"), total.toString(2));
    c.out->object.insert(S("file"), file);
    c.out->object.insert(S("pages"), pages);
    c.out->line(QStringLiteral("%1: %2 rows, total %3, written to %4").arg(report.name).arg(rows.size()).arg(total.toString(2), file));
    return c.out->finish(Ok);
}

} // namespace

void registerWorkshopCommands(CommandTable &table)
{
    table.add({S("reminders"),
               S("  reminders due [--type mot|service|warranty] [--month YYYY-MM]\n"
                 "                                 reminders of a type in due-date order\n"
                 "  reminders send [--type …] [--month YYYY-MM] (--pdf FILE | --email) [--dry-run]\n"
                 "                                 the letters of the reminders due: into one PDF, or by e-mail\n"
                 "                                 (each reminder once; customers without an address are printed)\n"
                 "  reminders mail-setup --host HOST [--port N] [--account NAME] --sender ADDRESS\n"
                 "                     [--sender-name NAME] [--password-stdin]\n"
                 "                                 the outgoing mail server of this computer"),
               cmdReminders});
    table.add({S("diary"), S("  diary list [--retained]        the recent (or retained) quotes diary"), cmdDiary});
    table.add({S("staff"),
               S("  staff report --kind employee|type|detail --from D --to D --pdf FILE\n"
                 "                                 the labour analysis of issued invoices"),
               cmdStaff});
    table.addOption({S("type"), S("Line type of an item: s0 item, s2 labour, s8 text."), S("sN")});
    table.addOption({S("month"), S("reminders: the month the reminders are due in."), S("YYYY-MM")});
    table.addOption({S("email"), S("reminders send: send the letters by e-mail.")});
    table.addOption({S("pdf"), S("Write the report or printout to this PDF file."), S("FILE")});
    table.addOption({S("dry-run"), S("Say what would be done, and do nothing.")});
    table.addOption({S("retained"), S("diary list: the retained (past) entries.")});
    table.addOption({S("kind"), S("staff report: employee, type or detail."), S("KIND")});
    table.addOption({S("from"), S("First day of a period."), S("YYYY-MM-DD")});
    table.addOption({S("to"), S("Last day of a period."), S("YYYY-MM-DD")});
    table.addOption({S("host"), S("reminders mail-setup: the SMTP server."), S("HOST")});
    table.addOption({S("port"), S("reminders mail-setup: the SMTP port (25, 587 or 465)."), S("N")});
    table.addOption({S("account"), S("reminders mail-setup: the login name at the SMTP server."), S("NAME")});
    table.addOption({S("sender"), S("reminders mail-setup: the From address."), S("ADDRESS")});
    table.addOption({S("sender-name"), S("reminders mail-setup: the From name."), S("NAME")});
    table.addOption({S("password-stdin"), S("Read the access password from standard input.")});
    table.addOption({S("reports-dir"), S("Reports folder for files written."), S("DIR")});
    // Every workshop command works with the customers' context, which takes the reports folder.
    for (const QString &name : {S("reminders"), S("diary"), S("staff")})
        table.findMutable(name)->options << S("reports-dir");
}

} // namespace lumora::cli
