// SPDX-License-Identifier: GPL-3.0-or-later
#include "customers/WorkshopWindows.h"

#include "DocumentRender.h"
#include "customers/AppointmentsWindow.h"
#include "customers/Diary.h"
#include "customers/SetReminderDialog.h"
#include "platform/Prompter.h"
#include "print/PrintingWindow.h"

#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>

namespace lumora::desktop {

// Returns true whenever OK closed the window. That includes OK when the user kept an existing
// reminder, so true does not mean one was changed.
bool OpenSetReminder(QWidget *parent, customers::CustomerContext &ctx, const QString &branchCode, int invoiceNo,
                     const QDate &base, const QString &customer, const QString &registration)
{
    customers::Reminders reminders(ctx, branchCode);
    SetReminderDialog dialog(reminders, invoiceNo, base, customer, registration, parent);
    return dialog.exec() == QDialog::Accepted;
}

void OpenReminders(QWidget *parent, customers::CustomerContext &ctx, const RemindersServices &services)
{
    RemindersWindow window(ctx, services, parent);
    window.exec();
}

void OpenAppointments(QWidget *parent, customers::CustomerContext &ctx, const QString &customerName)
{
    customers::Diary diary(ctx.store, ctx.clock);
    // The lambda captures `ctx` by reference. That holds because `diary` lives only until this
    // function returns.
    diary.log = [&ctx](const QString &entry) { ctx.writeLog(entry); };
    AppointmentsWindow window(diary, ctx.prompter, customerName, parent);
    window.exec();
}

// Renders into a file inside a temporary directory and reads it back; the directory is removed
// when `dir` goes out of scope. Any failure yields an empty array.
QByteArray LettersToPdf(const QString &title, const customers::DrawLetters &draw)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    const QString file = dir.filePath(QStringLiteral("letter.pdf"));
    if (!render::RenderDocumentToPdf(file, title, draw))
        return {};
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

customers::LetterServices DesktopLetterServices(QWidget *parent, platform::Prompter &prompter,
                                                const QString &reportsDirectory, const QString &picturesDirectory)
{
    customers::LetterServices s;
    s.picturesDirectory = picturesDirectory;
    s.pdf = LettersToPdf;
    // `prompter` is captured by reference, so it must outlive the returned services. `parent` and
    // `reportsDirectory` are copied.
    s.print = [parent, &prompter, reportsDirectory](const QString &title, const customers::DrawLetters &draw) {
        // With no printer installed, the letters are written as a PDF named after the title in the
        // reports directory, and the user is told where.
        if (QPrinterInfo::availablePrinterNames().isEmpty()) {
            QDir().mkpath(reportsDirectory);
            const QString file = QDir(reportsDirectory).filePath(title + QStringLiteral(".pdf"));
            QString error;
            if (!render::RenderDocumentToPdf(file, title, draw, &error)) {
                prompter.error(error);
                return false;
            }
            prompter.inform(QStringLiteral("There is no printer on this computer.\r\nThe printout has been saved as\r\n")
                            + QDir::toNativeSeparators(file));
            return true;
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(title);
        printer.setPageLayout(render::DocumentPageLayout());
        QPrintDialog dialog(&printer, parent);
        // Cancelling the print dialog counts as not printed.
        if (dialog.exec() != QDialog::Accepted)
            return false;
        PrintingWindow printing(parent);
        bool laidOut = false;
        // Success requires both that printing ran and that `draw` reported laying out the letters.
        const bool printed = printing.run(printer, [&](print::Surface &surface) { laidOut = draw(surface); });
        return printed && laidOut;
    };
    return s;
}

} // namespace lumora::desktop
