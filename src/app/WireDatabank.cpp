// SPDX-License-Identifier: GPL-3.0-or-later
#include "WireDatabank.h"

#include "app/Settings.h"
#include "platform/CardVault.h"
#include "customers/MailSettings.h"
#include "platform/Clock.h"
#include "platform/Mailer.h"
#include "stock/PartSearch.h"
#include "databank/Databank.h"
#include "databank/DatabankController.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"
#include "sales/MainWindow.h"
#include "store/Store.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QPushButton>
#include <QUrl>

namespace lumora::app {

namespace {
const QString kCommsMenu = QStringLiteral("&Settings/Communications computer");
const QString kWebExport = QStringLiteral("&Utilities/Manage DATA/Data - Export WEB prices to databank (next transmission)");
} // namespace

void wireDatabank(desktop::MainWindow &window)
{
    const AppContext ctx = window.services().ctx;
    // The databank also needs a waiter, which the other wirings do not require.
    if (!ctx.store || !ctx.prompter || !ctx.clock || !ctx.registry || !ctx.waiter)
        return;

    // The dock is owned by the window. An empty title widget and no features leave it fixed: it
    // cannot be moved, floated or closed.
    auto *dock = new QDockWidget(&window);
    dock->setObjectName(QStringLiteral("DatabankDock"));
    dock->setTitleBarWidget(new QWidget(dock));
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    auto *panel = new desktop::DatabankPanel(dock);
    dock->setWidget(panel);
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    // Parented to the window, so it lives as long as the window does.
    auto *controller = new desktop::DatabankController(ctx, &window, panel, [&window] { return window.askSystemPassword(); },
                                                       &window);
    // The central widget is frozen while the controller is on line.
    controller->setFrozenWhileOnLine({window.centralWidget()});
    // The dock's visibility follows the role the controller reports.
    QObject::connect(controller, &desktop::DatabankController::roleChanged, dock, [dock](bool on) { dock->setVisible(on); });
    // The dock starts hidden. Only a roleChanged signal shows it.
    dock->hide();

    // The action may not exist. When it does, it becomes checkable so its tick can show the role.
    QAction *role = window.action(kCommsMenu);
    if (role)
        role->setCheckable(true);
    window.setHandler(kCommsMenu, [controller, role] {
        // The tick follows the role toggleRole returns, not a plain flip of the action.
        const bool on = controller->toggleRole();
        if (role)
            role->setChecked(on);
    });
    // Runs after the connection, so any roleChanged it emits reaches the dock. The tick is then
    // set to match.
    controller->startIfMine();
    if (role)
        role->setChecked(controller->isCommsComputer());

    window.setHandler(kWebExport, [ctx] {
        // The file goes to the settings' network report folder, or to the store's data folder when
        // there are no settings.
        const QString dir = ctx.settings ? ctx.settings->dirs.netReport : ctx.store->location().dataDirectory;
        const QString path = databank::ExportWebPrices(*ctx.store, dir);
        // An empty path means the file could not be written. The message names the file in that
        // folder.
        if (path.isEmpty()) {
            ctx.prompter->error(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(QDir(dir).filePath(databank::files::WebUp)));
            return;
        }
        // The file is opened only after the user confirms and a shell exists. A failure to open is
        // reported.
        if (ctx.prompter->confirm(databank::text::WebExported) && ctx.shell && !ctx.shell->openWithShell(path))
            ctx.prompter->error(QStringLiteral("Cannot open ") + QDir::toNativeSeparators(path));
    });
}

std::function<void()> DatabankTransmit(desktop::MainWindow &window)
{
    // Found by object name. An empty function tells the caller that transmitting is not available
    // on this computer.
    auto *controller = window.findChild<desktop::DatabankController *>(QStringLiteral("DatabankController"));
    if (!controller || !controller->isCommsComputer())
        return {};
    return [controller] { controller->transmit(); };
}

std::function<bool(const stock::DeadStockLine &row, QWidget *parent)> DeadStockMailer(const AppContext &ctx)
{
    return [ctx](const stock::DeadStockLine &row, QWidget *) -> bool {
        // A missing piece returns false without a message.
        if (!ctx.store || !ctx.prompter || !ctx.registry || !ctx.clock)
            return false;
        platform::MailMessage m;
        m.toAddress = row.email.trimmed();
        m.toName = row.company.trimmed();
        m.subject = databank::text::DeadStockMailSubject(databank::ReadDealerDetails(*ctx.store).company);
        m.body = databank::text::DeadStockMailBody(row.partNo);
        // The address comes from the databank's dealer list: only a plain address is used.
        if (!platform::IsValidMailAddress(m.toAddress) || !platform::IsSafeHeaderText(m.toName)
            || !platform::IsSafeHeaderText(m.subject)) {
            ctx.prompter->error(QStringLiteral("The e-mail address of this dealer cannot be used: ") + m.toAddress);
            return false;
        }
        // A configured mail server is used directly over SMTP. Otherwise a mailto link is handed
        // to the shell.
        platform::CardVault vault(*ctx.registry);
        const platform::MailServer server = customers::ReadMailServer(*ctx.registry, &vault);
        if (server.isConfigured()) {
            m.fromAddress = server.sender;
            m.fromName = server.senderName;
            platform::SmtpMailer mailer;
            const QString why = mailer.send(server, m, ctx.clock->now());
            // A non-empty reason means the send failed. The reason is shown and false is returned.
            if (!why.isEmpty()) {
                ctx.prompter->error(QStringLiteral("The message could not be sent:\r\n") + why);
                return false;
            }
            return true;
        }
        // The address is percent-encoded with @ kept, and the subject and body are fully encoded.
        // So a space becomes %20, and a ? or & in the text cannot split the link.
        const QString url = QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(m.toAddress, "@"))
                            + QStringLiteral("?subject=") + QString::fromLatin1(QUrl::toPercentEncoding(m.subject))
                            + QStringLiteral("&body=") + QString::fromLatin1(QUrl::toPercentEncoding(m.body));
        if (!ctx.shell || !ctx.shell->openWithShell(url)) {
            ctx.prompter->error(QStringLiteral("No mail program could be opened"));
            return false;
        }
        return true;
    };
}

} // namespace lumora::app
