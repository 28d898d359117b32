// SPDX-License-Identifier: GPL-3.0-or-later
// The "Automatic backup" window (the unattended start, the blank location, Cancel), the table
// choice of the CSV export, and the screenshots of the help manual, taken here so they never
// go stale.
#include "ScriptedPrompter.h"
#include "TestStore.h"

#include "app/ReferenceData.h"
#include "app/Settings.h"
#include "comms/BackupDialog.h"
#include "comms/CommsWindows.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "sales/MainWindow.h"
#include "store/Store.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace lumora;
using namespace Qt::StringLiterals;
using lumora::test::ScriptedPrompter;
using lumora::test::TestStore;

// TestBackupWindow drives the backup dialog and the table choice, and saves pictures of them and
// of the main window into the help image directory.
class TestBackupWindow : public QObject {
    Q_OBJECT

    /// Saves a window's picture for the help manual.
    static void screenshot(QWidget &w, const QString &name)
    {
        // LUMORA_HELP_IMAGES is a compile-time path, and mkpath creates it if it is missing.
        const QString dir = QStringLiteral(LUMORA_HELP_IMAGES);
        QDir().mkpath(dir);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The window is shown and exposed before grab, so the picture has its real layout; a
        // failed save fails the test.
        QVERIFY(w.grab().save(QDir(dir).filePath(name)));
    }

private Q_SLOTS:
    // The C locale keeps numbers and text in the pictures the same on every machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void shouldStartByItselfAfterEighteenSeconds()
    {
        ScriptedPrompter p;
        // With these arguments the dialog starts its timer at once and shows its check box ticked
        // and disabled, as the checks below confirm.
        desktop::BackupDialog d(p, u"/srv/backup"_s, true, false);
        QCOMPARE(d.windowTitle(), u"Automatic backup"_s);
        // 18000 ms is the eighteen seconds in the test name.
        QCOMPARE(d.autoStartTimer()->interval(), 18000);
        QVERIFY(d.autoStartTimer()->isActive());
        QVERIFY(d.findChild<QCheckBox *>()->isChecked());
        QVERIFY(!d.findChild<QCheckBox *>()->isEnabled());
        screenshot(d, u"backupwindow.png"_s);
        // Each key press starts the 18 seconds again.
        d.autoStartTimer()->stop();
        // The timer was stopped first, so its being active after typing proves a key press
        // restarts it. End puts the cursor after "/srv/backup", so "/x" is appended.
        QTest::keyClick(d.pathEdit(), Qt::Key_End);
        QTest::keyClicks(d.pathEdit(), u"/x"_s);
        QVERIFY(d.autoStartTimer()->isActive());
        // Unattended, the timer presses "Start backup".
        QMetaObject::invokeMethod(d.autoStartTimer(), [&] { d.autoStartTimer()->setInterval(1); d.autoStartTimer()->start(); });
        QTRY_COMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.path(), u"/srv/backup/x"_s);
        QVERIFY(p.verifyDone());
    }

    void shouldRefuseABlankLocationAndCancelWithEscape()
    {
        ScriptedPrompter p;
        // This dialog starts with an empty path.
        desktop::BackupDialog d(p, QString(), false, false);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        p.expectInform(u"Sorry, you cannot have a blank location"_s);
        // Return in the path box tries to start; the blank path is refused with a message and the
        // window stays open.
        QTest::keyClick(d.pathEdit(), Qt::Key_Return);
        QVERIFY(d.isVisible());
        QVERIFY(p.verifyDone());
        // Escape then rejects the dialog.
        QTest::keyClick(&d, Qt::Key_Escape);
        QCOMPARE(d.result(), int(QDialog::Rejected));
        // A fixed path (the support upload) cannot be changed.
        desktop::BackupDialog fixed(p, u"/home/me/backup/user/hsm_20261213_0905"_s, true, true);
        QVERIFY(fixed.pathEdit()->isReadOnly());
    }

    void shouldChooseSeveralTables()
    {
        desktop::TableChoiceDialog d({u"Customer"_s, u"Stock"_s, u"Supplier"_s});
        d.list()->item(0)->setSelected(true);
        // Rows 0 and 2 are selected, so chosen must give Customer and Supplier in list order and
        // leave out Stock.
        d.list()->item(2)->setSelected(true);
        screenshot(d, u"csvexport.png"_s);
        QCOMPARE(d.chosen(), QStringList({u"Customer"_s, u"Supplier"_s}));
    }

    void shouldPictureTheMainWindowForTheManual()
    {
        // A SQLite store with the schema, filled by InitializeStore, is enough for the main window
        // to open.
        TestStore ts(TestStore::Backend::SQLite);
        auto store = ts.openWithSchema();
        InitializeStore(*store);
        // The fixed clock keeps any date or time shown in the picture the same on every run.
        platform::FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(9, 0))};
        platform::MemoryRegistry registry;
        platform::RecordingShell shell;
        AppSettings settings;
        settings.currencySymbol = QChar(0x00A3);
        ScriptedPrompter p;
        desktop::MainWindowServices s;
        s.ctx.store = store.get();
        s.ctx.settings = &settings;
        s.ctx.prompter = &p;
        s.ctx.clock = &clock;
        s.ctx.registry = &registry;
        s.ctx.shell = &shell;
        s.frame.caption = u"VARNWELL GARAGE MANAGER HIGH STREET MOTORS"_s;
        s.frame.helpCaption = u"Program Version 4.7.2"_s;
        desktop::MainWindow w(std::move(s));
        // Each Help entry must exist as an action under the "&Help/" path; the missing entry's
        // name is printed on failure.
        for (const QString &entry : {u"CLIENT web site"_s, u"Program Version 4.7.2"_s, u"HELP Contents"_s,
                                     u"SEND DATA to Lumora Support"_s, u"ON LINE support session"_s})
            QVERIFY2(w.action(u"&Help/"_s + entry), qPrintable(entry));
        // A fixed size gives the manual picture the same dimensions on every run.
        w.resize(900, 560);
        screenshot(w, u"mainwindow.png"_s);
        w.close();
    }
};

QTEST_MAIN(TestBackupWindow)
#include "tst_backupwindow.moc"
