// SPDX-License-Identifier: GPL-3.0-or-later
// "Transmit to VARNWELL" from the order manager sends the order to the FTP test server and the
// window goes on line and back off line.
#include "DatabankFixture.h"
#include "purchasing/PurchasingContext.h"

#include "app/AppContext.h"
#include "app/Settings.h"
#include "platform/CardVault.h"
#include "databank/DatabankController.h"
#include "purchasing/OrderManagerWindow.h"
#include "store/Sessions.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QUrl>

using namespace lumora;
using namespace lumora::test;

class TestDatabankWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shouldTransmitFromTheOrderManagerAndGoBackOffLine();
};

void TestDatabankWindow::shouldTransmitFromTheOrderManagerAndGoBackOffLine()
{
    // The FTP server's address and its local root folder come from the environment that test.sh
    // sets up. Without them the test is skipped.
    const QUrl url(qEnvironmentVariable("LUMORA_TEST_FTP_URL"));
    const QString root = qEnvironmentVariable("LUMORA_TEST_FTP_DIR");
    if (url.isEmpty() || root.isEmpty())
        QSKIP("No FTP test server (LUMORA_TEST_FTP_URL); run the tests through test.sh");
    // Clears the ORDERS folder on the server root, so the file check at the end cannot pass on a
    // file left by an earlier run.
    QDir(root + QStringLiteral("/ORDERS")).removeRecursively();

    // GIVEN this computer as the communications computer, and a line for the main agent
    DatabankFixture f;
    // The clock is fixed because the name of the uploaded order file checked at the end is built
    // from this date and time.
    f.clock.set(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    f.addOrder(QStringLiteral("A1"), 3, "4.5");
    // The System row names "counter1" as the communications computer, and the settings give this
    // computer the same name. That match is what lets startIfMine take the role, as checked below.
    f.s->update(QStringLiteral("System"), store::Row{{QStringLiteral("Comms"), QStringLiteral("counter1")}}, {});
    AppSettings settings;
    settings.computerName = QStringLiteral("counter1");
    settings.dirs = Directories::form(f.ts.dataDirectory() + QStringLiteral("/program"), f.ts.dataDirectory());
    platform::CardVault vault(f.registry);
    databank::DatabankSettings db;
    db.broadbandHost = url.host();
    db.port = url.port(21);
    db.user = qEnvironmentVariable("LUMORA_TEST_FTP_USER");
    db.password = qEnvironmentVariable("LUMORA_TEST_FTP_PASSWORD");
    // The FTP account is written to the registry with the password kept in the card vault. The
    // controller reads it from there when it connects.
    QVERIFY(databank::WriteDatabankSettings(f.registry, vault, db, true));
    store::Sessions sessions(*f.s, {QStringLiteral("counter1"), QStringLiteral("ann"), 1, f.clock.now()}, f.clock);
    AppContext ctx;
    ctx.store = f.s.get();
    ctx.settings = &settings;
    ctx.prompter = &f.prompter;
    ctx.clock = &f.clock;
    ctx.waiter = &f.waiter;
    ctx.registry = &f.registry;
    ctx.sessions = &sessions;

    QMainWindow frame;
    // The panel and list are children of the frame, which owns and deletes them.
    auto *panel = new desktop::DatabankPanel(&frame);
    auto *list = new QWidget(&frame);
    frame.setCentralWidget(list);
    desktop::DatabankController controller(ctx, &frame, panel, [] { return true; });
    // The list is disabled while the controller is on line, and enabled again after.
    controller.setFrozenWhileOnLine({list});
    bool wasOnLine = false;
    // The factory runs while the transmission connects, so it records the on-line state at that
    // moment: on line, the data label reading "Cancel", and the list frozen. It then opens a real
    // curl FTP session.
    controller.setFtpFactory([&](const databank::FtpAccount &a) {
        wasOnLine = controller.isOnLine() && panel->dataLabel()->text() == QLatin1String("Cancel") && !list->isEnabled();
        return databank::OpenCurlFtpSession(a);
    });
    controller.startIfMine();
    QVERIFY(controller.isCommsComputer());
    frame.show();

    purchasing::PurchasingContext pc(*f.s, f.prompter, f.clock, f.waiter);
    pc.reportsDirectory = settings.dirs.reports;
    pc.netReportDirectory = settings.dirs.netReport;
    desktop::OrderWindowServices services;
    // The order manager's transmit service calls the controller, so triggering the menu action
    // runs the whole upload.
    services.transmit = [&controller] { controller.transmit(); };
    desktop::OrderManagerWindow orders(pc, services);
    orders.show();
    QAction *transmit = nullptr;
    for (QAction *a : orders.findChildren<QAction *>())
        if (a->text() == QLatin1String("Transmit to VARNWELL"))
            transmit = a;
    QVERIFY(transmit);

    // WHEN the user transmits
    transmit->trigger();

    // THEN the order is on the server, its line placed, and the window off line again
    QVERIFY(!orders.isVisible());
    QVERIFY(wasOnLine);
    QVERIFY(QFile::exists(root + QStringLiteral("/ORDERS/hg-20261214-1000.csv")));
    // No order lines are left unsent after the upload.
    QCOMPARE(f.unsent(), 0);
    QVERIFY(!controller.isOnLine());
    QCOMPARE(panel->dataLabel()->text(), QStringLiteral("Data"));
    QVERIFY(list->isEnabled());
    // Going off line restores the frame's window colour from the settings.
    QCOMPARE(frame.palette().color(QPalette::Window), ColourFromWindows(settings.windowColour));
    auto *box = frame.findChild<QMessageBox *>(QStringLiteral("DatabankInformation"));
    QVERIFY(box && box->isVisible());
    QCOMPARE(box->text(), databank::text::OrderSent);
    QCOMPARE(box->windowTitle(), databank::text::InformationCaption);
    QVERIFY(f.prompter.verifyDone());
}

QTEST_MAIN(TestDatabankWindow)
#include "tst_databankwindow.moc"
