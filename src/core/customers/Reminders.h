// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "customers/CustomerContext.h"
#include "platform/Mailer.h"
#include "print/PrintJob.h"
#include "print/PrintSettings.h"
#include "print/Surface.h"
#include "store/Row.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace lumora::platform {
class Registry;
}

namespace lumora::customers {

/// The reminder types and the messages of the reminders.
namespace reminder {
inline const QString kMot = QStringLiteral("MOT");
inline const QString kService = QStringLiteral("Service");
inline const QString kWarranty = QStringLiteral("Warranty");
/// The third type on an installation whose branch code is "GOT".
inline const QString kServiceMot = QStringLiteral("Service+MOT");
inline const QString kDefaultPeriod = QStringLiteral("11 months");
/// Registry key and value of the type last viewed in the reminders window.
inline const QString kViewKey = QStringLiteral("Reminder");
inline const QString kViewValue = QStringLiteral("View");
/// Lines of a letter that fill one page.
inline constexpr int kLinesPerPage = 40;
/// The printer job of a letter.
inline const QString kJobTitle = QStringLiteral("Letter");

QString alreadyExists();
QString awaitingIssue();
QString invoiceDeleted();
QString noAddress();
QString deleteNow();
QString confirmDelete();
QString noPreviousInvoices();
QString exported();
QString closingLetter();
QString notIssued();
QString emailInstead(const QString &address);
QString emailRefused(const QString &name, const QString &address, const QString &reason);
} // namespace reminder

/// "MOT", "Service" and the third type: "Warranty", or "Service+MOT" for the branch "GOT".
QStringList ReminderTypes(const QString &branchCode);
/// The choices of "In how long", "1 month" to "36 months".
QStringList ReminderPeriods();
/// The due date of a reminder: n months from 1 to 12 are the base date + n × 30.5 days, "24
/// months" 730 days and "36 months" 1095 days, the fraction of a day dropped. Invalid for an
/// unknown choice.
QDate ReminderDueDate(const QDate &base, const QString &period);
/// The System memo that holds the letter of a type ("Service+MOT" shares the warranty letter).
QString ReminderLetterField(const QString &type);
/// "Re:  " + registration + "  - MOT reminder" (SERVICE, WARRANTY, Service+MOT).
QString ReminderSubject(const QString &registration, const QString &type);
/// The share of a page a letter fills, in per cent: lines ÷ 40 × 100.
double LetterFillPercent(const QString &letter);
/// "Letter fills " + the percentage + "% of a page".
QString LetterFillText(const QString &letter);

/// Where a reminder's invoice is.
enum class ReminderState {
    Issued,         ///< in history
    Awaiting,       ///< still an open document
    InvoiceDeleted, ///< neither in history nor among the open documents (deleted)
};

/// A reminder as the reminders window lists it, looked up through the invoice's history header
/// and its customer.
struct ReminderRow {
    int invoiceNo = 0;
    QString type;
    QDate date;
    QDate sent; ///< when its letter went by e-mail; invalid: not sent
    ReminderState state = ReminderState::Awaiting;
    int customerId = 0;
    QString name; ///< the history name, or "Awaiting Issue !"
    int miles = 0;
    QString reference; ///< the vehicle registration
    QString phone;
    QString fax;
    QString mobile;
    QString email;
    QString address; ///< the customer's invoice address
    bool issued() const { return state == ReminderState::Issued; }
    /// "Invoice deleted" for a reminder whose open document is gone, otherwise empty.
    QString note() const;
};

/// A letter ready to print or send.
struct ReminderLetter {
    int invoiceNo = 0;
    QString type;
    QString customerName;
    QString address;
    QString registration;
    QString body;
    QString email;
};

/// The reminders of MOT tests, services and warranties.
class Reminders {
public:
    explicit Reminders(CustomerContext &ctx, QString branchCode = {});
    CustomerContext &context() { return m_ctx; }
    QStringList types() const { return ReminderTypes(m_branch); }

    /// Sets a reminder of a type on an invoice: added when the invoice has none of the type,
    /// otherwise changed after "Reminder of the type chosen already exists..." is answered Yes.
    Outcome set(int invoiceNo, const QString &type, const QDate &due);
    /// The reminders of a type in due-date order, optionally only those due in [from, to].
    std::vector<ReminderRow> list(const QString &type, const QDate &from = {}, const QDate &to = {});
    std::optional<ReminderRow> find(int invoiceNo, const QString &type);
    /// Changes a reminder's due date (edited in the grid).
    bool setDate(int invoiceNo, const QString &type, const QDate &date);
    /// "You are about to delete this reminder. Are you sure?"; Yes deletes it.
    Outcome remove(int invoiceNo, const QString &type);
    /// Deletes without asking (after the question was answered elsewhere).
    void removeNow(int invoiceNo, const QString &type);
    /// Records that the letter went by e-mail on the day.
    void markSent(int invoiceNo, const QString &type, const QDate &day);

    /// The letter text of a type, and saving it (posted at once).
    QString letter(const QString &type);
    void saveLetter(const QString &type, const QString &text);
    /// The letter of a listed reminder; nullopt when its invoice is not in history.
    std::optional<ReminderLetter> letterFor(const ReminderRow &row);

    /// The customer of the invoice when that customer has history invoices; otherwise the
    /// "No previous invoices..." message is shown and nullopt returned.
    std::optional<int> historyCustomer(const ReminderRow &row);

    /// Writes type + "_reminder.csv" in the reports directory: the title line, then one line per
    /// issued reminder of the type in due-date order. Then offers to open the file.
    Outcome exportCsv(const QString &type, QString *file = nullptr);
    /// The lines of that file (without line ends).
    QStringList csvLines(const QString &type);

    /// The type last viewed on this workstation ("MOT" when absent or unknown).
    QString viewedType(const platform::Registry &registry) const;
    static void saveViewedType(platform::Registry &registry, const QString &type);

private:
    CustomerContext &m_ctx;
    QString m_branch;
};

/// The fonts, margins, letterhead and date of the letter printout ("MOTLETTER").
struct LetterLayout {
    print::PrintSettings settings;
    print::CompanyLetterhead company;
    print::LetterheadGraphics graphics;
    QString picturesDirectory;
    print::PrintLog log;
    QDate today;
    QString dateFormat = QStringLiteral("dd/MM/yyyy");
};

/// The letter layout from the store's print settings, System and Graphics records; nullopt,
/// with the conversion error, when a setting is not a whole number.
std::optional<LetterLayout> LoadLetterLayout(store::Store &store, const QString &picturesDirectory,
                                             const QDate &today, QString *error = nullptr);

/// Draws the letters on the surface, each starting on a new page: the letterhead, the date
/// ("Date:" and the short date at the right with STYLE 0, the long date at the left margin with
/// STYLE 1), the name and address, the subject centred, and two lines lower the body, a new page
/// whenever the next line would pass the bottom margin. False when the job was aborted.
bool LayOutReminderLetters(const std::vector<ReminderLetter> &letters, print::Surface &surface,
                           const LetterLayout &layout);

/// The e-mail of a letter: the same text as the printed letter, with the PDF attached.
platform::MailMessage ReminderMail(const ReminderLetter &letter, const LetterLayout &layout,
                                   const platform::MailServer &server, const QByteArray &pdf);

/// Draws a printout; false when aborted.
using DrawLetters = std::function<bool(print::Surface &)>;

/// What sending letters needs from the front end.
struct LetterServices {
    /// Prints a job (titled "Letter") on the printer; false when cancelled or failed.
    std::function<bool(const QString &title, const DrawLetters &draw)> print;
    /// Renders pages as a PDF document in memory; empty when it failed.
    std::function<QByteArray(const QString &title, const DrawLetters &draw)> pdf;
    /// Sends mail; null: letters are only printed.
    platform::Mailer *mailer = nullptr;
    platform::MailServer server;
    QString picturesDirectory;
};

/// How a letter of a batch went.
enum class LetterAction { Emailed, Printed, AlreadySent, LeftForPrinting, NotIssued };

struct BatchLine {
    ReminderRow row;
    LetterAction action = LetterAction::Printed;
    QString note;
};

struct BatchOptions {
    QString type = reminder::kMot;
    QDate from; ///< due dates from this day (invalid: from the beginning)
    QDate to;   ///< to this day (invalid: to the end)
    bool email = false;
    QString pdfFile; ///< empty: nothing printed
    bool dryRun = false;
};

struct BatchResult {
    std::vector<BatchLine> lines;
    QString error; ///< what stopped the run; empty when it ran
    int count(LetterAction a) const;
};

/// Sends the letters of reminders: one from the reminders window (with its questions), or a
/// monthly batch (lumora-admin).
class ReminderLetters {
public:
    ReminderLetters(Reminders &reminders, LetterServices services);

    /// "Send Letter": the address question, the e-mail offer when the customer has an address
    /// and the mail server is set, the print otherwise, then "Delete this reminder now ?".
    Outcome send(const ReminderRow &row);
    /// A monthly run: every issued reminder of the type due in the period, by e-mail (once:
    /// reminders already sent are skipped and every sent one is recorded) and/or into one PDF
    /// file. Customers without a usable e-mail address are printed into the PDF, or reported as
    /// left for printing when there is none.
    BatchResult runBatch(const BatchOptions &options);

private:
    bool canEmail() const;
    /// Sends the letter by e-mail; the reason when it failed.
    QString email(const ReminderLetter &letter, const LetterLayout &layout);

    Reminders &m_reminders;
    LetterServices m_s;
};

/// An issued invoice as history holds it: the header and its lines in line order.
struct HistoryInvoice {
    store::Row head;
    std::vector<store::Row> lines;
};
/// Reads an issued invoice by its Invoice #; nullopt when history does not hold it.
std::optional<HistoryInvoice> ReadHistoryInvoice(store::Store &store, int invoiceNo);

} // namespace lumora::customers
