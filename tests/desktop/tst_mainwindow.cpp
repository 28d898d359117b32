// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CompanyDetailsDialog.h"
#include "app/LocationPanelWidget.h"
#include "app/PasswordDialog.h"
#include "app/ReferenceData.h"
#include "app/Settings.h"
#include "app/SplashWindow.h"
#include "app/SystemSettings.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "sales/MainWindow.h"
#include "store/Store.h"
#include "ScriptedPrompter.h"
#include "TestStore.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace lumora;
using namespace Qt::StringLiterals;
using lumora::test::ScriptedPrompter;
using lumora::test::TestStore;

// Each test slot builds its own window through makeWindow, and init and cleanup give every slot a
// fresh store, settings and registry.
class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestStore> ts;
    // The store is opened from ts, and cleanup releases it before ts.
    std::unique_ptr<store::Store> store;
    // A fixed clock makes the date label text checked in shouldShowTheFrame the same on every run.
    platform::FixedClock clock{QDateTime(QDate(2024, 6, 3), QTime(9, 0))};
    // An in-memory registry, so tests can read back the flags and texts the window writes.
    platform::MemoryRegistry registry;
    platform::RecordingShell shell;
    AppSettings settings;
    ScriptedPrompter *prompter = nullptr;
    // Answers for the password prompt, used front first by makeWindow's passwordEntry; when none
    // are left the prompt gets std::nullopt.
    QStringList passwordAnswers;

    // The window gets raw pointers to fixture members and to p, so in each test p is declared
    // before the window and outlives it.
    std::unique_ptr<desktop::MainWindow> makeWindow(ScriptedPrompter &p, FrameState frame = {})
    {
        desktop::MainWindowServices s;
        s.ctx.store = store.get();
        s.ctx.settings = &settings;
        s.ctx.prompter = &p;
        s.ctx.clock = &clock;
        s.ctx.registry = &registry;
        s.ctx.shell = &shell;
        // A caller's FrameState keeps its own caption; an empty one gets the default that
        // shouldShowTheFrame checks.
        if (frame.caption.isEmpty())
            frame.caption = u"VARNWELL GARAGE MANAGER HIGH STREET MOTORS"_s;
        s.frame = frame;
        // The prompt text is ignored; each call takes the next queued answer.
        s.passwordEntry = [this](const QString &) -> std::optional<QString> {
            if (passwordAnswers.isEmpty())
                return std::nullopt;
            return passwordAnswers.takeFirst();
        };
        return std::make_unique<desktop::MainWindow>(std::move(s));
    }

private Q_SLOTS:
    // The C locale keeps date and number texts the same on every machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init()
    {
        ts = std::make_unique<TestStore>();
        store = ts->openWithSchema();
        InitializeStore(*store);
        // Assigning fresh settings undoes changes a previous slot made, such as showEstimates
        // cleared in shouldStoreTheShowEstimatesFlag, before the currency symbol is set again.
        settings = AppSettings();
        settings.currencySymbol = QChar(0x00A3);
        passwordAnswers.clear();
        // A fresh registry makes the switch captions start from their defaults in every slot.
        registry = platform::MemoryRegistry();
    }
    void cleanup()
    {
        store.reset();
        ts.reset();
    }

    void shouldShowTheFrame()
    {
        ScriptedPrompter p;
        auto w = makeWindow(p);
        QCOMPARE(w->objectName(), u"TFrm_OpenInvoice"_s);
        QCOMPARE(w->windowTitle(), u"VARNWELL GARAGE MANAGER HIGH STREET MOTORS"_s);
        QCOMPARE(w->palette().color(QPalette::Window), QColor(0xE1, 0xE3, 0xFF));
        QCOMPARE(w->dateLabel()->text(), u"Monday, June 3, 2024"_s);
        QCOMPARE(w->heading()->text(), u"MAIN"_s);
        // By default the MANAGEMENT menu and the two utility entries are hidden; only the
        // password-guarded switch or FrameState shows them.
        QVERIFY(!w->managementMenu()->menuAction()->isVisible());
        QVERIFY(!w->action(u"&Utilities/Activity Log File"_s)->isVisible());
        QVERIFY(!w->action(u"&Utilities/Create the first invoice number to be used"_s)->isVisible());
        QVERIFY(p.verifyDone());
    }

    void shouldBuildTheMenuMapInOrder()
    {
        ScriptedPrompter p;
        auto w = makeWindow(p);
        QStringList top;
        for (QAction *a : w->menuBar()->actions())
            top << a->text();
        QCOMPARE(top, QStringList({u"&File"_s, u"&Reports"_s, u"&Settings"_s, u"&Utilities"_s, u"Hot keys"_s,
                                   u"MANAGEMENT"_s, u"&Help"_s}));
        QStringList settingsMenu;
        for (QAction *a : w->action(u"&Settings"_s)->menu()->actions())
            settingsMenu << a->objectName().mid(10);
        QCOMPARE(settingsMenu,
                 QStringList({u"Computer location setting"_s, u"&Company detail and program settings"_s,
                              u"Discount Codes"_s, u"Employees"_s, u"Password"_s, u"Printer Settings"_s,
                              u"Terms text"_s, u"Vat Rates"_s, u" - - - Switchable settings this computer - - -"_s,
                              u"Automatic Backup"_s, u"MANUAL stock adjust"_s, u"Order Tracking"_s,
                              u"Profit Control"_s, u"Price the Picklist/Jobcard"_s, u"Batch total in History"_s,
                              u"Communications computer"_s, u"Colourize grids"_s, u"Display Logo"_s,
                              u"Display MANAGEMENT utilities"_s, u"Sticky open invoice listing"_s}));
        // action() takes a menu path with '/' between levels and returns null when no such entry
        // exists; QVERIFY2 prints the missing path.
        for (const QString &path : {u"&File/E&xit"_s, u"&Reports/&Accounts/Print a DAILY invoice report for management "_s,
                                    u"&Reports/Open Invoice/View Open Invoice content (at start of business)"_s,
                                    u"&Reports/Stock Reports/&Stock Values/Dead Stock/never sold (over \u00A310)"_s,
                                    u"&Utilities/Manage DATA/Data - EXPORT to ZIP for VARNWELL"_s,
                                    u"MANAGEMENT/Old LOG files"_s, u"MANAGEMENT/DELETED invoices"_s})
            QVERIFY2(w->action(path), qPrintable(path));
        // Switch captions as this workstation has them.
        QCOMPARE(w->action(u"&Settings/MANUAL stock adjust"_s)->text(), u"Manual Stock Adjustment is ON"_s);
        // Profit Control reads OFF while the other two read ON in the default registry that init
        // sets up.
        QCOMPARE(w->action(u"&Settings/Profit Control"_s)->text(), u"Profit Control is OFF"_s);
        QCOMPARE(w->action(u"&Settings/Automatic Backup"_s)->text(), u"Automatic Backup is ON"_s);
    }

    // One data row per hot key, from Help on F1 to New Estimate on F11, named by its entry.
    void shouldBindTheHotKeys_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("key");
        const std::pair<QString, int> keys[] = {
            {u"Help"_s, Qt::Key_F1},    {u"Customers"_s, Qt::Key_F2}, {u"Parts"_s, Qt::Key_F3},
            {u"Orders"_s, Qt::Key_F4},  {u"History"_s, Qt::Key_F5},   {u"Suppliers"_s, Qt::Key_F6},
            {u"Jobs"_s, Qt::Key_F7},    {u"Phone"_s, Qt::Key_F8},     {u"Notes"_s, Qt::Key_F9},
            {u"New Invoice"_s, Qt::Key_F10}, {u"New Estimate"_s, Qt::Key_F11}};
        for (const auto &[entry, key] : keys)
            QTest::newRow(qPrintable(entry)) << entry << key;
    }
    void shouldBindTheHotKeys()
    {
        QFETCH(QString, entry);
        QFETCH(int, key);
        ScriptedPrompter p;
        auto w = makeWindow(p);
        // The shortcut must match exactly one key with no modifier.
        QCOMPARE(w->action(u"Hot keys/"_s + entry)->shortcut(), QKeySequence(key));
    }

    void shouldSayAFeatureIsNotBuiltYet_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("report") << u"&Reports/Margins"_s;
        QTest::newRow("hot key") << u"Hot keys/Customers"_s;
        QTest::newRow("old logs") << u"MANAGEMENT/Old LOG files"_s;
        QTest::newRow("utility") << u"&Utilities/Manage DATA/Stock - remove all record locks"_s;
    }
    // An entry with no window of its own raises the "not available" message; setHandler then
    // replaces that behaviour for the same path.
    void shouldSayAFeatureIsNotBuiltYet()
    {
        QFETCH(QString, path);
        ScriptedPrompter p;
        auto w = makeWindow(p);
        p.expectInform(u"This function is not available on this workstation"_s);
        w->action(path)->trigger();
        QVERIFY(p.verifyDone());
        // Another area plugs its window in.
        int calls = 0;
        w->setHandler(path, [&] { ++calls; });
        w->action(path)->trigger();
        // One trigger gives exactly one call, and no further prompt is queued, so the message is
        // no longer raised.
        QCOMPARE(calls, 1);
    }

    void shouldSwitchOnlyWithThePassword_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("switched");
        QTest::newRow("right") << QStringList{u"sesame"_s} << true;
        QTest::newRow("wrong") << QStringList{u"guess"_s} << false;
    }
    void shouldSwitchOnlyWithThePassword()
    {
        QFETCH(QStringList, answers);
        QFETCH(bool, switched);
        ScriptedPrompter p;
        // The password is stored before the window is built, so the switch finds it when
        // triggered.
        AccessPassword(*store, p).store(u"sesame"_s);
        auto w = makeWindow(p);
        passwordAnswers = answers;
        // Only the wrong answer raises an error; the right one passes without a prompt.
        if (!switched)
            p.expectError(password::kWrong);
        QAction *a = w->action(u"&Settings/Order Tracking"_s);
        a->trigger();
        QVERIFY(p.verifyDone());
        // Order Tracking starts checked, so a correct password leaves it unchecked and a wrong one
        // leaves it checked.
        QCOMPARE(a->isChecked(), !switched);
        // The registry flag must follow the action's checked state either way.
        QCOMPARE(registry.flag(u"ThisComputer"_s, u"Order Tracking"_s, true), !switched);
        QCOMPARE(a->text(), switched ? u"Order Tracking is OFF"_s : u"Order Tracking is ON"_s);
    }

    // Only one password answer is queued, yet the second trigger must still hide the menu, so
    // turning it off again needs no further password.
    void shouldShowManagementAfterThePassword()
    {
        ScriptedPrompter p;
        AccessPassword(*store, p).store(u"sesame"_s);
        auto w = makeWindow(p);
        passwordAnswers = {u"sesame"_s};
        w->action(u"&Settings/Display MANAGEMENT utilities"_s)->trigger();
        QVERIFY(w->managementMenu()->menuAction()->isVisible());
        w->action(u"&Settings/Display MANAGEMENT utilities"_s)->trigger();
        QVERIFY(!w->managementMenu()->menuAction()->isVisible());
        QVERIFY(p.verifyDone());
    }

    void shouldSetTheLocationFromThePanel()
    {
        ScriptedPrompter p;
        auto w = makeWindow(p);
        // The window is shown so that the panel's visibility can be checked.
        w->show();
        w->action(u"&Settings/Computer location setting"_s)->trigger();
        desktop::LocationPanelWidget *panel = w->locationPanel();
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->actionButton()->text(), u"Add new"_s);
        // "Add new", a name typed in lower case with a stray digit, then "Close".
        p.expectInform(u"Invlaid character !"_s);
        panel->actionButton()->click();
        // Keys go straight to the grid: lower-case letters come out upper case and the digit is
        // refused with the message queued above.
        QTest::keyClicks(panel->grid(), u"work1shop"_s);
        QCOMPARE(panel->grid()->item(panel->grid()->currentRow(), 0)->text(), u"WORKSHOP"_s);
        panel->closeButton()->click();
        QVERIFY(p.verifyDone());
        QVERIFY(!panel->isVisible());
        // The location code is the first letter of the saved name, and it is also written to the
        // registry under Filter.
        QCOMPARE(w->locationCode(), u"W"_s);
        QCOMPARE(w->heading()->text(), u"WORKSHOP"_s);
        QCOMPARE(registry.text(u"ThisComputer"_s, u"Filter"_s), u"W"_s);
    }

    void shouldStoreTheShowEstimatesFlag()
    {
        ScriptedPrompter p;
        auto w = makeWindow(p);
        w->action(u"&Settings/Computer location setting"_s)->trigger();
        QVERIFY(w->locationPanel()->estimatesBox()->isChecked());
        // Unchecking takes effect at once, in the settings and the registry, without the panel
        // being closed.
        w->locationPanel()->estimatesBox()->setChecked(false);
        QVERIFY(!settings.showEstimates);
        QCOMPARE(registry.flag(u"ThisComputer"_s, u"ShowEstimates"_s, true), false);
    }

    void shouldSetTheFirstInvoiceNumberMenuVisibility()
    {
        ScriptedPrompter p;
        FrameState f;
        // The first-invoice menu entry is shown only when FrameState asks for it.
        f.firstInvoiceMenuVisible = true;
        auto w = makeWindow(p, f);
        QVERIFY(w->action(u"&Utilities/Create the first invoice number to be used"_s)->isVisible());
    }

    void shouldToggleTheLogAndViewIt()
    {
        ScriptedPrompter p;
        auto w = makeWindow(p);
        QAction *activated = w->action(u"&Utilities/Activity Log File/Activated"_s);
        // The activity log flag is read from the store, so the test works from either starting
        // value.
        const bool before = LogActivated(*store);
        activated->trigger();
        QCOMPARE(LogActivated(*store), !before);
    }

    void shouldCloseTheSettingsWindowAfterFiveMinutesKeepingWhatWasTyped()
    {
        ScriptedPrompter p;
        desktop::CompanyDetailsDialog d(*store, p, QString());
        QCOMPARE(d.windowTitle(), u"User settings"_s);
        QCOMPARE(d.tabs()->count(), 4);
        QCOMPARE(d.tabs()->tabText(3), u"Varnwell"_s);
        // 300000 ms is 5 × 60 × 1000, the five minutes in the slot's name.
        QCOMPARE(d.autoCloseTimer()->interval(), 300000);
        auto *phone = d.findChild<QLineEdit *>(u"Phone"_s);
        QVERIFY(phone);
        QTest::keyClicks(phone, u"0123x 456"_s); // the letter is refused
        d.open();
        // Invoking the timer's timeout signal directly runs its handler at once instead of waiting
        // five minutes.
        QMetaObject::invokeMethod(d.autoCloseTimer(), "timeout", Qt::DirectConnection);
        // A timed-out dialog is accepted, not rejected, so the typed phone number is saved.
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(store->first(u"System"_s)->text(u"Phone"_s), u"0123 456"_s);
        QVERIFY(p.verifyDone());
    }

    void shouldStopThePasswordAtTwelveCharacters()
    {
        ScriptedPrompter p;
        desktop::PasswordDialog d(password::kCaption, p);
        QCOMPARE(d.windowTitle(), u"Password required !"_s);
        QCOMPARE(d.entry()->echoMode(), QLineEdit::Password);
        p.expectInform(password::kMaxLength);
        // Thirteen letters are typed: the first twelve are kept and the thirteenth raises the
        // maximum-length message.
        QTest::keyClicks(d.entry(), u"abcdefghijklm"_s);
        QCOMPARE(d.entry()->text(), u"abcdefghijkl"_s);
        QVERIFY(p.verifyDone());
    }

    void shouldShowStartUpProgressOnTheSplash()
    {
        desktop::SplashWindow s;
        QCOMPARE(s.objectName(), u"TSplashForm"_s);
        // The fraction is shown as a percentage, so 0.35 gives 35.
        s.setProgress(0.35, u"Checking registry . . ."_s);
        QCOMPARE(s.progressBar()->value(), 35);
        QCOMPARE(s.findChild<QLabel *>(u"Label1"_s)->text(), u"Checking registry . . ."_s);
        // A negative fraction hides the bar.
        s.setProgress(-1, u"Loading program . . ."_s);
        QVERIFY(s.progressBar()->isHidden());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
