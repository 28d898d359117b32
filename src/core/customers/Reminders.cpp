// SPDX-License-Identifier: GPL-3.0-or-later
#include "customers/Reminders.h"

#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "print/PrintIni.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include "platform/SafeFile.h"
#include "store/Store.h"

#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace lumora::customers {

using store::Equals;
using store::Row;

namespace {

// kType is the reminder-type field, whose name is the same text as the table name kReminder.
const QString kReminder = QStringLiteral("Reminder");
const QString kInvoiceNo = QStringLiteral("Invoice #");
const QString kDate = QStringLiteral("Date");
const QString kType = QStringLiteral("Reminder");
const QString kHisthead = QStringLiteral("Histhead");
const QString kInvhead = QStringLiteral("Invhead");
const QString kCustomer = QStringLiteral("Customer");

/// A text for one field of the fixed, unquoted file: control characters (line breaks above all)
/// would start a new record, so they become spaces.
QString flat(const QString &text)
{
    // Example: "A\r\nB" becomes "A  B". Both control characters and DEL (0x7f) are replaced, one
    // space for each.
    QString out = text;
    for (QChar &c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    return out;
}

} // namespace

namespace reminder {
QString alreadyExists()
{
    return QStringLiteral("Reminder of the type chosen already exists\r\nDo you want to change it ?");
}
QString awaitingIssue() { return QStringLiteral("Awaiting Issue !"); }
QString invoiceDeleted() { return QStringLiteral("Invoice deleted"); }
QString noAddress()
{
    return QStringLiteral("The system does not have an address to print !\r\nDo you wish to continue without an address ?");
}
QString deleteNow() { return QStringLiteral("Delete this reminder now ?"); }
QString confirmDelete() { return QStringLiteral("You are about to delete this reminder. Are you sure?"); }
QString noPreviousInvoices() { return QStringLiteral("No previous invoices exist for this customer"); }
QString exported()
{
    return QStringLiteral("Your data has been exported to the REPORTS folder\r\nWould you like to view this file now ?");
}
QString closingLetter() { return QStringLiteral("Closing letter but do you want to save changes ?"); }
QString notIssued()
{
    return QStringLiteral("The invoice of this reminder has not been issued yet.\r\nA letter can be sent once it is issued.");
}
QString emailInstead(const QString &address)
{
    return QStringLiteral("The customer has the e-mail address %1\r\nE-mail the letter instead of printing it ?").arg(address);
}
// The name and address are flattened so they cannot break the message's own lines; the reason is
// shown as given.
QString emailRefused(const QString &name, const QString &address, const QString &reason)
{
    return QStringLiteral("The letter to %1 could not be e-mailed to \"%2\": %3\r\nIt is left for printing.")
        .arg(flat(name), flat(address), reason);
}
} // namespace reminder

QStringList ReminderTypes(const QString &branchCode)
{
    // The branch code is trimmed and compared without case. "got " offers the combined
    // service-and-MOT type as the third type; any other branch offers warranty.
    const bool got = branchCode.trimmed().compare(QLatin1String("GOT"), Qt::CaseInsensitive) == 0;
    return {reminder::kMot, reminder::kService, got ? reminder::kServiceMot : reminder::kWarranty};
}

QStringList ReminderPeriods()
{
    // This gives fourteen entries: "1 month", "2 month", "3 months" to "12 months", "24 months"
    // and "36 months". ReminderDueDate accepts only these exact texts, so "2 months" is rejected.
    QStringList out{QStringLiteral("1 month"), QStringLiteral("2 month")};
    for (int n = 3; n <= 12; ++n)
        out << QStringLiteral("%1 months").arg(n);
    out << QStringLiteral("24 months") << QStringLiteral("36 months");
    return out;
}

QDate ReminderDueDate(const QDate &base, const QString &period)
{
    if (!base.isValid() || !ReminderPeriods().contains(period))
        return {};
    // The month count is the first word of the period. Example: 1 gives 30 days; 3 gives
    // floor(91.5) = 91 days; 12 gives 366 days. The periods 24 and 36 use fixed 730 and 1095 days
    // instead. An invalid base date or an unknown period gives an invalid date.
    const int months = period.section(QLatin1Char(' '), 0, 0).toInt();
    if (months == 24)
        return base.addDays(730);
    if (months == 36)
        return base.addDays(1095);
    return base.addDays(qint64(std::floor(months * 30.5)));
}

QString ReminderLetterField(const QString &type)
{
    // Any type that is neither MOT nor Service uses "Warranty Letter", including the combined
    // service-and-MOT type.
    if (type.compare(reminder::kMot, Qt::CaseInsensitive) == 0)
        return QStringLiteral("MOT Letter");
    if (type.compare(reminder::kService, Qt::CaseInsensitive) == 0)
        return QStringLiteral("Service Letter");
    return QStringLiteral("Warranty Letter");
}

QString ReminderSubject(const QString &registration, const QString &type)
{
    QString what;
    if (type.compare(reminder::kMot, Qt::CaseInsensitive) == 0)
        what = QStringLiteral("MOT");
    else if (type.compare(reminder::kService, Qt::CaseInsensitive) == 0)
        what = QStringLiteral("SERVICE");
    else if (type.compare(reminder::kWarranty, Qt::CaseInsensitive) == 0)
        what = QStringLiteral("WARRANTY");
    else
        what = reminder::kServiceMot;
    // The result starts with "Re:" and two spaces, which is five characters; ReminderMail strips
    // them with mid(5). A type matching none of the three named types is labelled with the
    // combined type's text.
    return QStringLiteral("Re:  ") + registration + QStringLiteral("  - ") + what + QStringLiteral(" reminder");
}

double LetterFillPercent(const QString &letter)
{
    // Counts the lines MemoLines produces and divides by a page's capacity. A letter longer than
    // one page gives a result above 100.
    return double(print::MemoLines(letter).size()) / reminder::kLinesPerPage * 100.0;
}

QString LetterFillText(const QString &letter)
{
    return QStringLiteral("Letter fills ") + QString::number(LetterFillPercent(letter)) + QStringLiteral("% of a page");
}

QString ReminderRow::note() const
{
    return state == ReminderState::InvoiceDeleted ? reminder::invoiceDeleted() : QString();
}

// ---- Reminders ------------------------------------------------------------------------------

Reminders::Reminders(CustomerContext &ctx, QString branchCode) : m_ctx(ctx), m_branch(std::move(branchCode)) {}

Outcome Reminders::set(int invoiceNo, const QString &type, const QDate &due)
{
    // The type must be one of this branch's types, so a warranty reminder is refused at a "GOT"
    // branch.
    if (!due.isValid() || !types().contains(type))
        return Outcome::refused(QStringLiteral("Not a reminder type or due date"));
    store::Store &s = m_ctx.store;
    // The key is (invoice, type), so one invoice can hold one reminder of each type. Answering No
    // leaves the existing reminder unchanged.
    if (s.findKey(kReminder, {invoiceNo, type})) {
        if (!m_ctx.prompter.confirm(reminder::alreadyExists()))
            return Outcome::cancelled();
        // A changed due date is a new reminder: its letter has not gone yet.
        s.update(kReminder, Row{{kDate, due}, {QStringLiteral("Sent"), QVariant()}},
                 {Equals(kInvoiceNo, invoiceNo), Equals(kType, type)});
        return Outcome::done();
    }
    // A new reminder has no "Sent" date, so batch e-mailing will pick it up.
    s.insert(kReminder, Row{{kType, type}, {kDate, due}, {kInvoiceNo, invoiceNo}});
    return Outcome::done();
}

// Both date bounds are optional and inclusive. Rows come in date order, then by invoice number.
// Each row is completed from the history invoice when one exists; otherwise it is completed from
// the open document, if any.
std::vector<ReminderRow> Reminders::list(const QString &type, const QDate &from, const QDate &to)
{
    store::Store &s = m_ctx.store;
    store::Where where{Equals(kType, type)};
    if (from.isValid())
        where.push_back({kDate, QStringLiteral(">="), from});
    if (to.isValid())
        where.push_back({kDate, QStringLiteral("<="), to});
    std::vector<ReminderRow> out;
    for (const Row &r : s.select(kReminder, where, {{kDate}, {kInvoiceNo}})) {
        ReminderRow row;
        row.invoiceNo = r.integer(kInvoiceNo);
        row.type = r.text(kType);
        row.date = r.value(kDate).toDate();
        row.sent = r.value(QStringLiteral("Sent")).toDate();
        if (const auto head = s.findKey(kHisthead, {row.invoiceNo})) {
            row.state = ReminderState::Issued;
            row.name = head->text(QStringLiteral("CustomerName"));
            row.miles = head->integer(QStringLiteral("Mileage"));
            row.reference = head->text(QStringLiteral("Reference"));
            row.customerId = head->integer(QStringLiteral("Customer ID"));
            // Contact details come from the customer named on the history invoice, and the e-mail
            // address is trimmed. A missing customer leaves them empty.
            if (const auto c = s.findKey(kCustomer, {row.customerId})) {
                row.phone = c->text(QStringLiteral("Telephone 1"));
                row.fax = c->text(QStringLiteral("Fax"));
                row.mobile = c->text(QStringLiteral("Mobile"));
                row.email = c->text(QStringLiteral("E-Mail")).trimmed();
                row.address = c->text(QStringLiteral("Invoice Address"));
            }
        } else {
            row.name = reminder::awaitingIssue();
            const auto open = s.findKey(kInvhead, {row.invoiceNo});
            // A deleted document either left the open documents or stays there marked "Z".
            const bool deleted = !open || open->text(QStringLiteral("Location")) == QLatin1String("Z");
            row.state = deleted ? ReminderState::InvoiceDeleted : ReminderState::Awaiting;
            if (open) {
                row.reference = open->text(QStringLiteral("Reference"));
                row.miles = open->integer(QStringLiteral("Mileage"));
            }
        }
        out.push_back(std::move(row));
    }
    return out;
}

std::optional<ReminderRow> Reminders::find(int invoiceNo, const QString &type)
{
    // Searches the rebuilt list of that type for the invoice. Each call reads the whole list
    // again.
    for (ReminderRow &r : list(type))
        if (r.invoiceNo == invoiceNo)
            return std::move(r);
    return std::nullopt;
}

bool Reminders::setDate(int invoiceNo, const QString &type, const QDate &date)
{
    // Returns true only when a matching reminder was updated. Unlike set, the "Sent" date is kept.
    if (!date.isValid())
        return false;
    return m_ctx.store.update(kReminder, Row{{kDate, date}}, {Equals(kInvoiceNo, invoiceNo), Equals(kType, type)}) > 0;
}

Outcome Reminders::remove(int invoiceNo, const QString &type)
{
    // remove asks the user first; removeNow, used after a letter goes out, does not ask.
    if (!m_ctx.prompter.confirm(reminder::confirmDelete()))
        return Outcome::cancelled();
    removeNow(invoiceNo, type);
    return Outcome::done();
}

void Reminders::removeNow(int invoiceNo, const QString &type)
{
    m_ctx.store.remove(kReminder, {Equals(kInvoiceNo, invoiceNo), Equals(kType, type)});
}

void Reminders::markSent(int invoiceNo, const QString &type, const QDate &day)
{
    m_ctx.store.update(kReminder, Row{{QStringLiteral("Sent"), day}}, {Equals(kInvoiceNo, invoiceNo), Equals(kType, type)});
}

QString Reminders::letter(const QString &type)
{
    // The letter text is a field of the first System row, chosen by type through
    // ReminderLetterField.
    const auto system = m_ctx.store.first(QStringLiteral("System"));
    return system ? system->text(ReminderLetterField(type)) : QString();
}

void Reminders::saveLetter(const QString &type, const QString &text)
{
    store::Store &s = m_ctx.store;
    const QString field = ReminderLetterField(type);
    // An empty System table gets its first row. Otherwise the empty condition updates every System
    // row.
    if (s.count(QStringLiteral("System")) == 0)
        s.insert(QStringLiteral("System"), Row{{field, text}});
    else
        s.update(QStringLiteral("System"), Row{{field, text}}, {});
}

std::optional<ReminderLetter> Reminders::letterFor(const ReminderRow &row)
{
    // Only issued reminders have a letter. The registration printed in the subject is the
    // invoice's reference.
    if (!row.issued())
        return std::nullopt;
    ReminderLetter l;
    l.invoiceNo = row.invoiceNo;
    l.type = row.type;
    l.customerName = row.name;
    l.address = row.address;
    l.registration = row.reference;
    l.email = row.email;
    l.body = letter(row.type);
    return l;
}

std::optional<int> Reminders::historyCustomer(const ReminderRow &row)
{
    // The user is told there is no history when the reminder is not issued or its customer has no
    // history invoice.
    if (row.issued() && m_ctx.store.count(kHisthead, {Equals(QStringLiteral("Customer ID"), row.customerId)}) > 0)
        return row.customerId;
    m_ctx.prompter.inform(reminder::noPreviousInvoices());
    return std::nullopt;
}

QStringList Reminders::csvLines(const QString &type)
{
    QStringList lines;
    // The first line is a title with today's date. Each issued reminder then adds date, name,
    // reference, mobile, e-mail and each address line, every field followed by a comma. Reminders
    // that are not issued are skipped.
    lines << type + QStringLiteral(" reminders on ") + m_ctx.clock.today().toString(QStringLiteral("dd/MM/yyyy"));
    for (const ReminderRow &r : list(type)) {
        if (!r.issued())
            continue;
        // An address that could add a record or a field is left out rather than written.
        const QString email = platform::IsSafeHeaderText(r.email) && !r.email.contains(QLatin1Char(',')) ? r.email : QString();
        QString line = r.date.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(',') + flat(r.name) + QLatin1Char(',')
            + flat(r.reference) + QLatin1Char(',') + flat(r.mobile) + QLatin1Char(',') + email + QLatin1Char(',');
        for (const QString &a : print::MemoLines(r.address))
            line += flat(a) + QLatin1Char(',');
        lines << line;
    }
    return lines;
}

Outcome Reminders::exportCsv(const QString &type, QString *fileOut)
{
    QDir().mkpath(m_ctx.reportsDirectory);
    const QString file = QDir(m_ctx.reportsDirectory).filePath(type + QStringLiteral("_reminder.csv"));
    // QSaveFile replaces the file only when commit succeeds, so a failed write leaves any earlier
    // export intact.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly)) {
        const QString message = QStringLiteral("Cannot write %1: %2").arg(file, f.errorString());
        m_ctx.prompter.error(message);
        return Outcome::refused(message);
    }
    for (const QString &l : csvLines(type))
        f.write(l.toUtf8() + "\r\n");
    if (!f.commit()) {
        const QString message = QStringLiteral("Cannot write %1: %2").arg(file, f.errorString());
        m_ctx.prompter.error(message);
        return Outcome::refused(message);
    }
    if (fileOut)
        *fileOut = file;
    // The file is opened only when the user says Yes and a shell is available.
    if (m_ctx.prompter.confirm(reminder::exported()) && m_ctx.shell)
        m_ctx.shell->openWithShell(file);
    return Outcome::done();
}

QString Reminders::viewedType(const platform::Registry &registry) const
{
    // The stored value is matched without case against this branch's types. A value not among
    // them, such as a warranty view stored at a "GOT" branch, falls back to MOT.
    const QString v = registry.value(reminder::kViewKey, reminder::kViewValue).toString();
    for (const QString &t : types())
        if (t.compare(v, Qt::CaseInsensitive) == 0)
            return t;
    return reminder::kMot;
}

void Reminders::saveViewedType(platform::Registry &registry, const QString &type)
{
    registry.setValue(reminder::kViewKey, reminder::kViewValue, type);
}

// ---- the letter -----------------------------------------------------------------------------

std::optional<LetterLayout> LoadLetterLayout(store::Store &store, const QString &picturesDirectory, const QDate &today,
                                             QString *error)
{
    // The layout comes from the "MOTLETTER" print settings. If they fail to load, the reason goes
    // to error. Company and graphics are optional and stay default when their tables have no row.
    const auto loaded = print::LoadPrintSettings(print::ReadPrintIni(store), QStringLiteral("MOTLETTER"));
    if (!loaded.ok()) {
        if (error)
            *error = loaded.error;
        return std::nullopt;
    }
    LetterLayout l;
    l.settings = loaded.settings;
    if (const auto system = store.first(QStringLiteral("System")))
        l.company = print::CompanyLetterhead::fromSystem(*system);
    if (const auto graphics = store.first(QStringLiteral("Graphics")))
        l.graphics = print::LetterheadGraphics::fromGraphics(*graphics);
    l.picturesDirectory = picturesDirectory;
    l.today = today;
    return l;
}

bool LayOutReminderLetters(const std::vector<ReminderLetter> &letters, print::Surface &surface, const LetterLayout &layout)
{
    print::PrintJob job(surface, layout.settings);
    const print::PageGeometry &page = job.page();
    const print::PictureFolder pictures(layout.picturesDirectory, layout.log);
    bool first = true;
    for (const ReminderLetter &l : letters) {
        // The abort is checked before each letter. Every letter after the first starts on a new
        // page, and a failed page break ends the job with false.
        if (surface.isAborted())
            return false;
        if (!first && !job.newPage())
            return false;
        first = false;
        job.printLetterhead(layout.company, layout.graphics, pictures);
        job.useBodyFont();
        job.lineDown();
        // Style 1 prints the long English date at the left. Every other style prints "Date:" and
        // the date in dateFormat against the right edge.
        if (layout.settings.style == 1)
            job.printText(page.left, job.y(), QLocale(QLocale::English).toString(layout.today, QStringLiteral("dddd, d MMMM yyyy")));
        else
            job.printRight(page.rightEdge(), job.y(), QStringLiteral("Date:") + layout.today.toString(layout.dateFormat));
        job.lineDown(2);
        job.useHeadFont(3);
        // The name and the address lines are indented by the page's tab position.
        const int x = page.left + page.tabPos;
        for (const QString &line : QStringList{l.customerName} + print::MemoLines(l.address)) {
            job.printText(x, job.y(), line);
            job.lineDown();
        }
        job.lineDown();
        job.useBodyFont();
        job.printCentred(job.y(), ReminderSubject(l.registration, l.type));
        job.lineDown(2);
        for (const QString &line : print::MemoLines(l.body)) {
            // A line that would pass the bottom edge moves to a new page, and the body font is
            // selected again there.
            if (job.y() + job.lineHeight() > page.bottomEdge()) {
                if (!job.newPage())
                    return false;
                job.useBodyFont();
            }
            job.printText(page.left, job.y(), line);
            job.lineDown();
        }
    }
    return !surface.isAborted();
}

platform::MailMessage ReminderMail(const ReminderLetter &l, const LetterLayout &layout, const platform::MailServer &server,
                                   const QByteArray &pdf)
{
    platform::MailMessage m;
    m.fromAddress = server.sender.trimmed();
    // Without a configured sender name, the company name from the letterhead is used.
    m.fromName = server.senderName.isEmpty() ? layout.company.company : server.senderName;
    m.toAddress = l.email.trimmed();
    m.toName = l.customerName;
    // The e-mail subject drops the leading "Re:" and its spaces. The body repeats the printed
    // letter as plain text, and the PDF is attached only when it is not empty.
    m.subject = ReminderSubject(l.registration, l.type).mid(5).trimmed();
    QStringList text;
    text << layout.today.toString(layout.dateFormat) << QString() << l.customerName;
    text << print::MemoLines(l.address);
    text << QString() << ReminderSubject(l.registration, l.type) << QString();
    text << print::MemoLines(l.body);
    if (!layout.company.company.isEmpty())
        text << QString() << layout.company.company;
    m.body = text.join(QLatin1Char('\n'));
    if (!pdf.isEmpty())
        m.attachments.push_back({l.type + QStringLiteral("_reminder.pdf"), QStringLiteral("application/pdf"), pdf});
    return m;
}

// ---- sending --------------------------------------------------------------------------------

int BatchResult::count(LetterAction a) const
{
    // Counts the lines that ended with the given action.
    return int(std::count_if(lines.begin(), lines.end(), [a](const BatchLine &l) { return l.action == a; }));
}

ReminderLetters::ReminderLetters(Reminders &reminders, LetterServices services)
    : m_reminders(reminders), m_s(std::move(services))
{
}

bool ReminderLetters::canEmail() const
{
    // E-mail needs all three: a mailer, a configured server and a PDF maker.
    return m_s.mailer && m_s.server.isConfigured() && m_s.pdf;
}

QString ReminderLetters::email(const ReminderLetter &letter, const LetterLayout &layout)
{
    // The address and name are checked before the PDF is made. An empty result means the letter
    // went; any other text is the reason it did not. Only a successful send sets the "Sent" date
    // and writes the log.
    if (!platform::IsValidMailAddress(letter.email.trimmed()))
        return QStringLiteral("not a valid e-mail address");
    if (!platform::IsSafeHeaderText(letter.customerName))
        return QStringLiteral("the name holds a control character");
    const QByteArray pdf = m_s.pdf(reminder::kJobTitle, [&](print::Surface &surface) {
        return LayOutReminderLetters({letter}, surface, layout);
    });
    if (pdf.isEmpty())
        return QStringLiteral("the letter could not be made");
    CustomerContext &ctx = m_reminders.context();
    const QString error = m_s.mailer->send(m_s.server, ReminderMail(letter, layout, m_s.server, pdf), ctx.clock.now());
    if (error.isEmpty()) {
        m_reminders.markSent(letter.invoiceNo, letter.type, ctx.clock.today());
        ctx.writeLog(QStringLiteral("%1 reminder e-mailed - invoice %2").arg(letter.type).arg(letter.invoiceNo));
    }
    return error;
}

Outcome ReminderLetters::send(const ReminderRow &row)
{
    CustomerContext &ctx = m_reminders.context();
    auto letter = m_reminders.letterFor(row);
    if (!letter) {
        ctx.prompter.inform(reminder::notIssued());
        return Outcome::refused(reminder::notIssued());
    }
    // An empty address is allowed only after the user agrees to continue.
    if (print::MemoLines(letter->address).isEmpty() && !ctx.prompter.confirm(reminder::noAddress()))
        return Outcome::cancelled();
    QString error;
    const auto layout = LoadLetterLayout(ctx.store, m_s.picturesDirectory, ctx.clock.today(), &error);
    if (!layout) {
        ctx.prompter.error(error);
        return Outcome::refused(error);
    }
    bool sent = false;
    // E-mail is offered only when it is possible and the customer has an address. Cancel stops the
    // whole send; No goes straight to printing.
    if (canEmail() && !letter->email.isEmpty()) {
        const platform::Answer a = ctx.prompter.ask(reminder::emailInstead(letter->email));
        if (a == platform::Answer::Cancel)
            return Outcome::cancelled();
        if (a == platform::Answer::Yes) {
            const QString why = email(*letter, *layout);
            // A failed e-mail is reported, and the letter falls back to printing.
            if (why.isEmpty())
                sent = true;
            else
                ctx.prompter.warn(reminder::emailRefused(letter->customerName, letter->email, why));
        }
    }
    if (!sent) {
        if (!m_s.print)
            return Outcome::refused(QStringLiteral("No printer"));
        const std::vector<ReminderLetter> one{*letter};
        if (!m_s.print(reminder::kJobTitle, [&](print::Surface &s) { return LayOutReminderLetters(one, s, *layout); }))
            return Outcome::cancelled();
    }
    // The reminder is deleted only after the letter went out and the user agrees.
    if (ctx.prompter.confirm(reminder::deleteNow()))
        m_reminders.removeNow(row.invoiceNo, row.type);
    return Outcome::done();
}

BatchResult ReminderLetters::runBatch(const BatchOptions &o)
{
    CustomerContext &ctx = m_reminders.context();
    BatchResult result;
    // Asking for e-mail without working settings fails the whole batch before any row is read. The
    // layout is then loaded once for every letter.
    if (o.email && !canEmail()) {
        result.error = QStringLiteral("The e-mail settings are not filled in (host and sender address)");
        return result;
    }
    QString error;
    const auto layout = LoadLetterLayout(ctx.store, m_s.picturesDirectory, ctx.clock.today(), &error);
    if (!layout) {
        result.error = error;
        return result;
    }
    std::vector<ReminderLetter> toPrint;
    for (const ReminderRow &row : m_reminders.list(o.type, o.from, o.to)) {
        BatchLine line{row, LetterAction::Printed, {}};
        const auto letter = m_reminders.letterFor(row);
        if (!letter) {
            line.action = LetterAction::NotIssued;
            line.note = row.state == ReminderState::InvoiceDeleted ? reminder::invoiceDeleted() : reminder::awaitingIssue();
            result.lines.push_back(line);
            continue;
        }
        if (o.email) {
            // A reminder with a "Sent" date is skipped in e-mail mode, so running the batch again
            // does not send it twice.
            if (row.sent.isValid()) {
                line.action = LetterAction::AlreadySent;
                line.note = QStringLiteral("sent ") + row.sent.toString(Qt::ISODate);
                result.lines.push_back(line);
                continue;
            }
            // With no address, the letter falls through to printing with that note.
            if (letter->email.isEmpty()) {
                line.note = QStringLiteral("no e-mail address");
            } else if (o.dryRun) {
                line.action = platform::IsValidMailAddress(letter->email) ? LetterAction::Emailed : LetterAction::LeftForPrinting;
                if (line.action == LetterAction::LeftForPrinting)
                    line.note = QStringLiteral("not a valid e-mail address");
                result.lines.push_back(line);
                continue;
            } else {
                const QString why = email(*letter, *layout);
                if (why.isEmpty()) {
                    line.action = LetterAction::Emailed;
                    result.lines.push_back(line);
                    continue;
                }
                line.note = why;
                ctx.writeLog(QStringLiteral("%1 reminder not e-mailed - invoice %2 - %3").arg(row.type).arg(row.invoiceNo).arg(why));
            }
        }
        // Letters not e-mailed go into the PDF when a file is named; otherwise they are only
        // marked as left for printing.
        line.action = o.pdfFile.isEmpty() ? LetterAction::LeftForPrinting : LetterAction::Printed;
        if (!o.pdfFile.isEmpty())
            toPrint.push_back(*letter);
        result.lines.push_back(line);
    }
    // All collected letters go into one PDF, written once, through WriteFileSafely with the
    // store's list of protected files.
    if (!o.pdfFile.isEmpty() && !toPrint.empty() && !o.dryRun) {
        const QByteArray pdf = m_s.pdf ? m_s.pdf(reminder::kJobTitle, [&](print::Surface &surface) {
            return LayOutReminderLetters(toPrint, surface, *layout);
        })
                                       : QByteArray();
        QString why;
        if (pdf.isEmpty())
            result.error = QStringLiteral("Cannot write %1").arg(o.pdfFile);
        else if (!platform::WriteFileSafely(o.pdfFile, pdf, ctx.store.location().protectedFiles(), &why))
            result.error = QStringLiteral("Cannot write %1: %2").arg(o.pdfFile, why);
    }
    return result;
}

std::optional<HistoryInvoice> ReadHistoryInvoice(store::Store &store, int invoiceNo)
{
    // An invoice missing from the history gives no result. Its lines are read in "Line #" order.
    auto head = store.findKey(kHisthead, {invoiceNo});
    if (!head)
        return std::nullopt;
    HistoryInvoice h;
    h.head = std::move(*head);
    h.lines = store.select(QStringLiteral("HistLine"), {Equals(kInvoiceNo, invoiceNo)}, {{QStringLiteral("Line #")}});
    return h;
}

} // namespace lumora::customers
