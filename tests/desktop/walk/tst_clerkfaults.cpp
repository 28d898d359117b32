// SPDX-License-Identifier: GPL-3.0-or-later
// The faults a counter clerk met on the desktop, each on the whole program over a small demo
// store: hot keys that reach their windows, no button that does nothing, Escape that closes the
// searches and the location panel, files viewed in the program's own viewer, amounts shown one
// way, and a main window that opens centred and comes back where it was left.
#include "DesktopHarness.h"

#include "app/DesktopShell.h"
#include "app/LocationPanelWidget.h"
#include "sales/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

using namespace lumora;
using namespace Qt::StringLiterals;
using lumora::test::ClerkScript;
using lumora::test::DesktopProgram;
using lumora::test::kInDevelopment;
using lumora::test::ModalWatchdog;
using lumora::test::SeenModal;

class TestClerkFaults : public QObject {
    Q_OBJECT

    std::unique_ptr<DesktopProgram> program;

    /// Runs something that opens windows; each is closed with Escape (by the watchdog). Returns
    /// what came up.
    QList<SeenModal> opened(const std::function<void()> &run, int stuckMs = 15000)
    {
        ModalWatchdog &dog = program->watchdog();
        dog.reset();
        dog.handler = nullptr;
        dog.stuckMs = stuckMs;
        run();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!dog.seen().isEmpty() && ModalWatchdog::topModal() == nullptr, 30000); }();
        dog.stuckMs = 30000;
        return dog.seen();
    }

    QPushButton *button(const QString &caption)
    {
        for (QPushButton *b : program->window().findChildren<QPushButton *>())
            if (b->text() == caption && b->isVisible())
                return b;
        return nullptr;
    }

    void pressOnList(Qt::Key key)
    {
        // The main window's keys reach it while it is the active window, as at the counter.
        program->window().activateWindow();
        QTRY_VERIFY(program->window().isActiveWindow());
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &program->window();
        QTest::keyClick(target, key);
    }

private Q_SLOTS:
    void initTestCase()
    {
        program = std::make_unique<DesktopProgram>();
        QString why;
        QVERIFY2(program->start(&why), qPrintable(why));
    }

    void cleanupTestCase() { program.reset(); }

    void cleanup() { QVERIFY2(program->watchdog().failure().isEmpty(), qPrintable(program->watchdog().failure())); }

    void shouldOpenTheWindowOfEachHotKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("window"); // class, or the message shown
        QTest::newRow("F2 customers") << int(Qt::Key_F2) << u"lumora::desktop::CustomerSearchWindow"_s;
        QTest::newRow("F3 parts") << int(Qt::Key_F3) << u"lumora::desktop::PartSearchWindow"_s;
        QTest::newRow("F4 orders") << int(Qt::Key_F4) << u"lumora::desktop::OrderManagerWindow"_s;
        QTest::newRow("F5 history") << int(Qt::Key_F5) << u"lumora::desktop::HistoryWindow"_s;
        QTest::newRow("F6 suppliers") << int(Qt::Key_F6) << u"lumora::desktop::SupplierSearchWindow"_s;
        QTest::newRow("F8 phone") << int(Qt::Key_F8) << u"lumora::desktop::ContactDialog"_s;
        QTest::newRow("F9 notes") << int(Qt::Key_F9) << u"lumora::desktop::NotesDialog"_s;
        QTest::newRow("F10 new invoice") << int(Qt::Key_F10) << u"lumora::desktop::InvoiceEditorWindow"_s;
        QTest::newRow("F11 new estimate") << int(Qt::Key_F11) << u"lumora::desktop::InvoiceEditorWindow"_s;
    }

    void shouldOpenTheWindowOfEachHotKey()
    {
        QFETCH(int, key);
        QFETCH(QString, window);
        // GIVEN the list on a customer's invoice (the demo's first open invoice)
        QTableView *grid = program->window().findChild<QTableView *>(u"DBGrid_OpenInv"_s);
        QVERIFY(grid && grid->model()->rowCount() > 0);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        // WHEN the key is pressed THEN its window opens (Escape closes it)
        const QList<SeenModal> seen = opened([&] { pressOnList(Qt::Key(key)); });
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.first().text.isEmpty() ? seen.first().kind : seen.first().text, window);
    }

    void shouldOpenTheHistoryFromItsButton()
    {
        // "Open the HISTORY database" said nothing at all; it opens the history now
        const QList<SeenModal> seen = opened([&] { QTest::mouseClick(button(u"Open the HISTORY database"_s), Qt::LeftButton); });
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.first().kind, u"lumora::desktop::HistoryWindow"_s);
    }

    void shouldCloseSearchesAndTheLocationPanelWithEscape_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("window");
        QTest::newRow("customer search") << u"Hot keys/Customers"_s << u"lumora::desktop::CustomerSearchWindow"_s;
        QTest::newRow("supplier search") << u"Hot keys/Suppliers"_s << u"lumora::desktop::SupplierSearchWindow"_s;
    }

    void shouldCloseSearchesAndTheLocationPanelWithEscape()
    {
        QFETCH(QString, entry);
        QFETCH(QString, window);
        // WHEN the search opens and Escape is pressed in it THEN it closes at once (no force)
        const QList<SeenModal> seen = opened([&] { program->window().action(entry)->trigger(); });
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().kind, window);
        QVERIFY2(program->watchdog().failure().isEmpty(), qPrintable(program->watchdog().failure()));
    }

    void shouldCloseTheLocationPanelWithEscape()
    {
        desktop::LocationPanelWidget *panel = program->window().locationPanel();
        program->window().action(u"&Settings/Computer location setting"_s)->trigger();
        QTRY_VERIFY(panel->isVisible());
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : panel, Qt::Key_Escape);
        QTRY_VERIFY(!panel->isVisible());
    }

    void shouldViewTextFilesInTheProgramsOwnViewer()
    {
        // GIVEN no program for plain text on this desktop WHEN "Items on Order" is chosen
        const QList<SeenModal> seen = opened([&] { program->window().action(u"&Reports/Open Invoice/Items on Order"_s)->trigger(); });
        // THEN the file is shown in the built-in viewer
        QCOMPARE(seen.last().kind, u"lumora::desktop::TextViewerDialog"_s);
    }

    void shouldShowAmountsOneWay()
    {
        // The open invoices' value: the company's symbol and thousands separated, as printed
        auto *value = program->window().findChild<QLineEdit *>(u"edvalue"_s);
        QVERIFY(value);
        QVERIFY2(QRegularExpression(u"^£\\d{1,3}(,\\d{3})*\\.\\d{2}$"_s).match(value->text()).hasMatch(),
                 qPrintable(value->text()));
        // AND the settings window offers the symbol and the date format as company settings
        QString symbol;
        ModalWatchdog &dog = program->watchdog();
        dog.reset();
        dog.handler = [&](QWidget *modal, const SeenModal &seen) {
            if (seen.title != u"User settings"_s)
                return false;
            auto *edit = modal->findChild<QLineEdit *>(u"Currency Symbol"_s);
            symbol = edit ? edit->text() : u"(none)"_s;
            ModalWatchdog::screenshot(modal, u"company settings"_s);
            return false;
        };
        program->window().action(u"&Settings/&Company detail and program settings"_s)->trigger();
        QTRY_VERIFY(ModalWatchdog::topModal() == nullptr);
        dog.handler = nullptr;
        QCOMPARE(symbol, u"£"_s);
        const auto system = program->store().first(u"System"_s);
        QCOMPARE(system->text(u"Currency Symbol"_s), u"£"_s);
        QCOMPARE(system->text(u"Date Format"_s), u"dd/MM/yyyy"_s);
    }

    void shouldLayOutTheWindowsToBeReadAndToldApart()
    {
        desktop::MainWindow &w = program->window();
        // The main window opens centred on the screen at no less than its design size
        const QRect available = w.screen()->availableGeometry();
        QCOMPARE(w.minimumSize(), desktop::MainWindow::designSize().boundedTo(available.size()));
        QVERIFY(qAbs(w.frameGeometry().center().x() - available.center().x()) <= 2);
        // The list's columns fit the grid: nothing behind a scroll bar
        auto *grid = w.findChild<QTableView *>(u"DBGrid_OpenInv"_s);
        QVERIFY(grid->horizontalHeader()->length() <= grid->viewport()->width());
        QVERIFY(!grid->horizontalScrollBar()->isVisible());
        // The editor's two "Add" buttons can be told apart: the appointment's sits under its title
        bool apart = false;
        ModalWatchdog &dog = program->watchdog();
        dog.reset();
        dog.handler = [&](QWidget *modal, const SeenModal &seen) {
            if (seen.kind != u"lumora::desktop::InvoiceEditorWindow"_s)
                return false;
            auto *appointment = modal->findChild<QPushButton *>(u"btnAppointment"_s);
            auto *box = appointment ? qobject_cast<QGroupBox *>(appointment->parentWidget()) : nullptr;
            apart = box && box->title() == u"Appointment"_s;
            ModalWatchdog::screenshot(modal, u"invoice editor"_s);
            return false;
        };
        pressOnList(Qt::Key_F10);
        QTRY_VERIFY(ModalWatchdog::topModal() == nullptr);
        dog.handler = nullptr;
        QVERIFY(apart);
    }

    void shouldComeBackWhereTheUserLeftIt()
    {
        // GIVEN the user moved and sized the main window WHEN the program ends
        desktop::MainWindow &w = program->window();
        const QRect left = w.geometry();
        w.close();
        // THEN the next start puts it back there
        const QString saved = program->registry().text(u"ThisComputer"_s, u"MainWindowGeometry"_s);
        QVERIFY(!saved.isEmpty());
        desktop::MainWindowServices services;
        services.ctx = AppContext{};
        services.ctx.registry = &program->registry();
        services.ctx.settings = &program->settings();
        services.ctx.store = &program->store();
        services.ctx.clock = &program->clock();
        desktop::WidgetPrompter prompter;
        services.ctx.prompter = &prompter;
        desktop::MainWindow again(std::move(services));
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.geometry(), left);
        again.hide();
    }
};

QTEST_MAIN(TestClerkFaults)
#include "tst_clerkfaults.moc"
