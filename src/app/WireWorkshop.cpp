// SPDX-License-Identifier: GPL-3.0-or-later
#include "WireWorkshop.h"

#include "app/BranchData.h"
#include "app/Settings.h"
#include "platform/CardVault.h"
#include "customers/CustomerContext.h"
#include "customers/MailSettings.h"
#include "customers/StaffWindow.h"
#include "customers/WorkshopWindows.h"
#include "platform/Clock.h"
#include "platform/Mailer.h"
#include "print/ReportPreviewDialog.h"
#include "sales/InvoiceEditorWindow.h"
#include "sales/MainWindow.h"
#include "store/Store.h"

#include <memory>

namespace lumora::app {

// Settings are read once, here. Without settings, branch, reports, pictures and company are empty
// and dates fall back to "dd/MM/yyyy". The handlers capture these values by copy, so they keep
// what was read at wiring time.
void wireWorkshop(desktop::MainWindow &window, customers::CustomerContext &cc, platform::CardVault &vault,
                  desktop::InvoiceEditorServices &editor)
{
    const AppContext &ctx = window.services().ctx;
    const AppSettings *settings = ctx.settings;
    const QString branch = settings ? ExistingBranchCode(settings->dirs.data) : QString();
    const QString reports = settings ? settings->dirs.reports : QString();
    const QString pictures = settings ? settings->dirs.sharedStock : QString();
    const QString dateFormat = settings ? settings->dateFormat : QStringLiteral("dd/MM/yyyy");
    const QString company = settings ? settings->company : QString();
    platform::Registry *registry = ctx.registry;
    // One mailer serves every opening of Reminders; each letter service gets a raw pointer to it,
    // which the shared_ptr captured in the handler keeps valid.
    auto mailer = std::make_shared<platform::SmtpMailer>();

    window.setHandler(QStringLiteral("&Reports/&Reminders"),
                      [&window, &cc, &vault, registry, branch, reports, pictures, mailer] {
                          desktop::RemindersServices s;
                          s.registry = registry;
                          s.branchCode = branch;
                          s.letters = desktop::DesktopLetterServices(&window, cc.prompter, reports, pictures);
                          s.letters.mailer = mailer.get();
                          // Without a registry, no mail server is read and the mail settings
                          // action stays empty, so reminder letters go out with a default server
                          // setting.
                          if (registry) {
                              s.readMailServer = [registry, &vault] { return customers::ReadMailServer(*registry, &vault); };
                              // The server is read once for each opening of Reminders.
                              // readMailServer is handed over as well, so the setting can be read
                              // again from the registry and vault.
                              s.letters.server = s.readMailServer();
                              s.mailSettings = [&window, registry, &vault, &cc] {
                                  desktop::MailSettingsDialog d(*registry, vault, cc.prompter, &window);
                                  d.exec();
                              };
                          }
                          desktop::OpenReminders(&window, cc, s);
                      });
    window.setHandler(QStringLiteral("&Settings/Employees"), [&window, &cc] { desktop::OpenEmployees(&window, cc); });
    window.setHandler(QStringLiteral("&Reports/La&bour Analysis"), [&window, &cc, company, dateFormat] {
        // The preview callback takes its time from the customer context's clock and writes each
        // preview log entry through cc.writeLog.
        desktop::OpenLabourAnalysis(&window, cc, company, dateFormat, [&window, &cc, dateFormat](const print::Report &r) {
            print::ReportContext context;
            context.now = cc.clock.now();
            context.dateFormat = dateFormat;
            desktop::PreviewReport(r, context, [&cc](const QString &entry) { cc.writeLog(entry); },
                                   cc.store.location().protectedFiles(), &window);
        });
    });

    // The invoice editor's reminder is due from today; the diary logs the quote for its customer.
    editor.setReminder = [&window, &cc, branch](int invoiceNo, const QString &customer, const QString &registration) {
        desktop::OpenSetReminder(&window, cc, branch, invoiceNo, cc.clock.today(), customer, registration);
    };
    // The invoice number from the editor is ignored; only the customer name picks what the
    // appointments window opens on.
    editor.appointment = [&window, &cc](int, const QString &customerName) {
        desktop::OpenAppointments(&window, cc, customerName);
    };
}

} // namespace lumora::app
