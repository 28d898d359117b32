// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "customers/Reminders.h"
#include "customers/RemindersWindow.h"

#include <QDate>
#include <QString>

#include <functional>

class QWidget;

namespace lumora::desktop {

/// The set-reminder window for a document: the invoice editor gives today as the base date,
/// history the invoice's date. True when the window was closed with OK.
bool OpenSetReminder(QWidget *parent, customers::CustomerContext &ctx, const QString &branchCode, int invoiceNo,
                     const QDate &base, const QString &customer = {}, const QString &registration = {});

/// The Reports menu's "&Reminders".
void OpenReminders(QWidget *parent, customers::CustomerContext &ctx, const RemindersServices &services);

/// The appointments window; with a customer name, a quote entry for the customer is added first.
void OpenAppointments(QWidget *parent, customers::CustomerContext &ctx, const QString &customerName = {});

/// Letters on the desktop: printed through the printer dialog with the "Printing" window (or,
/// on a computer without a printer, saved as a PDF in the reports directory), and made as PDF
/// documents for e-mail.
customers::LetterServices DesktopLetterServices(QWidget *parent, platform::Prompter &prompter,
                                                const QString &reportsDirectory, const QString &picturesDirectory);

/// A PDF document of a printout, made in memory; empty when it failed.
QByteArray LettersToPdf(const QString &title, const customers::DrawLetters &draw);

} // namespace lumora::desktop
