// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HistoryClock.h"

#include "platform/Prompter.h"
#include "store/Store.h"

namespace lumora {

namespace {
// Shorthand for QStringLiteral, undefined at the end of the file.
#define S QStringLiteral
const QString kHisthead = S("Histhead");
const QString kDate = S("Invoice Date");
const QString kNumber = S("Invoice No");
} // namespace

std::optional<QDate> NewestInvoiceDate(store::Store &store)
{
    // A store without its schema has no Histhead table to read, so there is no newest date.
    if (!store.hasSchema())
        return std::nullopt;
    // Rows with no Invoice Date are excluded, so a blank date cannot be taken as the newest.
    const auto newest = store.first(kHisthead, {{kDate, S("IS NOT NULL"), {}}}, {{kDate, true}});
    if (!newest)
        return std::nullopt;
    const QDate d = newest->value(kDate).toDate();
    // A stored value that does not convert to a valid date counts as no history, so
    // ConfirmIssueDate does not ask.
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

QString ClockJumpQuestion(QDate today, QDate newest)
{
    return S("Today's date is %1, %2 days after the newest invoice in your History file (%3).\r\n"
             "If this computer's clock is wrong, correct it before issuing: an invoice dated in the\r\n"
             "future stops every later issue.\r\n\r\nIssue this invoice dated %1 ?")
        .arg(today.toString(S("dd/MM/yyyy")))
        .arg(newest.daysTo(today))
        .arg(newest.toString(S("dd/MM/yyyy")));
}

bool ConfirmIssueDate(store::Store &store, platform::Prompter &prompter, QDate today)
{
    const std::optional<QDate> newest = NewestInvoiceDate(store);
    // Exactly 31 days after the newest invoice passes without a question, and 32 days asks. With
    // no history there is nothing to compare, so the answer is true.
    if (!newest || newest->daysTo(today) <= kClockJumpDays)
        return true;
    return prompter.confirm(ClockJumpQuestion(today, *newest));
}

Outcome RedateInvoice(store::Store &store, int invoiceNo, QDate date, QDate today, QString *logLine)
{
    if (!date.isValid())
        return Outcome::refused(S("The new date is not a date"));
    // Both refusals come before the transaction opens, so a refused date never reaches the store.
    if (date > today)
        return Outcome::refused(S("The new date %1 is after today (%2); an invoice cannot be dated in the future")
                                    .arg(date.toString(Qt::ISODate), today.toString(Qt::ISODate)));
    store::Transaction tx(store);
    const auto head = store.first(kHisthead, {store::Equals(kNumber, invoiceNo)});
    if (!head)
        return Outcome::refused(S("There is no invoice number %1 in the History file").arg(invoiceNo));
    // The old date is read before the update so the log line can name it.
    const QDate old = head->value(kDate).toDate();
    store.update(kHisthead, store::Row{{kDate, date}}, {store::Equals(kNumber, invoiceNo)});
    tx.commit();
    // logLine may be null when the caller writes no log.
    if (logLine)
        *logLine = S("HISTORY REDATED - invoice %1 from %2 to %3")
                       .arg(invoiceNo)
                       .arg(old.isValid() ? old.toString(Qt::ISODate) : S("no date"), date.toString(Qt::ISODate));
    return Outcome::done();
}

#undef S

} // namespace lumora
