// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Outcome.h"

#include <QDate>
#include <QString>

#include <optional>

namespace lumora::platform {
class Prompter;
}
namespace lumora::store {
class Store;
}

namespace lumora {

/// A month may pass between two invoices (a closed month, a holiday); more than this many days
/// after the newest invoice is more likely a clock that jumped ahead.
inline constexpr int kClockJumpDays = 31;

/// The date of the newest invoice in the sales history; nullopt when there is none.
std::optional<QDate> NewestInvoiceDate(store::Store &store);

/// The question asked before issuing when today is more than kClockJumpDays after the newest
/// invoice.
QString ClockJumpQuestion(QDate today, QDate newest);

/// Asks (Yes/No) before an invoice is dated more than kClockJumpDays after the newest one in
/// history: an invoice dated by a clock that jumped ahead would make every later issue fail the
/// clock check. True when there is nothing to ask or the answer is Yes.
bool ConfirmIssueDate(store::Store &store, platform::Prompter &prompter, QDate today);

/// Gives an issued invoice (by its Invoice No) another date, for the owner to undo a wrong date
/// that stops invoicing. The new date may not be after today. The log line to write is
/// returned in logLine.
Outcome RedateInvoice(store::Store &store, int invoiceNo, QDate date, QDate today, QString *logLine);

} // namespace lumora
