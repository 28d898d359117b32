// SPDX-License-Identifier: GPL-3.0-or-later
// Walks every entry of the main window's menus, every button and every hot key on a small demo
// store, the way a clerk would meet them: each opens a window or a message (or, for a feature
// not built yet, exactly the development message), Escape brings the main window back with
// nothing left open, no message comes back in a loop, and the program still answers.
#include "DesktopHarness.h"

#include "app/LocationPanelWidget.h"
#include "sales/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace lumora;
using namespace Qt::StringLiterals;
using lumora::test::DesktopProgram;
using lumora::test::kInDevelopment;
using lumora::test::ModalWatchdog;
using lumora::test::SeenModal;

namespace {

// Entries whose feature is not built yet: each must show exactly "Sorry this feature is still
// in development" and nothing else. Delete a row when its feature lands; at the end of the
// round the table is empty. Menu entries by their menu path, buttons as "Buttons/<caption>",
// hot keys by their entry in the "Hot keys" menu.
const QStringList kNotBuilt = {};

// Entries that change what the list shows, with no window: the way back is checked instead.
const QStringList kChangesTheView = {u"MANAGEMENT/DELETED invoices"_s};

// Entries that do their work without a window (the log is emptied as it is asked).
const QStringList kQuiet = {u"&Utilities/Activity Log File/Empty the file"_s,
                            u"&Utilities/Manage DATA/Stock - remove all record locks"_s};

/// Highlights the list's first document (a customer's, where the demo has one), as the clerk
/// does before "Contact", F8 or F9: on the system's own customers these do nothing by design.
void highlightFirstDocument(desktop::MainWindow &w)
{
    if (auto *grid = w.findChild<QTableView *>(u"DBGrid_OpenInv"_s); grid && grid->model()->rowCount() > 0) {
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
    }
}

// Entries that only flip their tick (and caption), with no window; a password question may
// come first.
bool isSwitch(QAction *a)
{
    return a->isCheckable();
}

constexpr int kAppearMs = 10000; // generous on a loaded machine; the time is reported

} // namespace

class TestMenuWalk : public QObject {
    Q_OBJECT

    std::unique_ptr<DesktopProgram> program;
    QStringList report;

    /// Runs one entry and checks what a clerk would see. `run` presses, clicks or triggers.
    void walk(const QString &path, const std::function<void()> &run, bool toggles = false, QAction *action = nullptr)
    {
        desktop::MainWindow &w = program->window();
        ModalWatchdog &dog = program->watchdog();
        dog.reset();
        const bool before = action && action->isChecked();
        bool shot = false;
        dog.handler = [&](QWidget *modal, const SeenModal &) {
            if (!shot) {
                shot = true;
                ModalWatchdog::screenshot(modal, QStringLiteral("walk ") + path);
            }
            return false; // Escape, as the clerk leaves it
        };
        QElapsedTimer t;
        t.start();
        run();
        // A window opened without a modal loop of its own (the location panel, a menu) is left
        // with Escape too.
        desktop::LocationPanelWidget *panel = w.locationPanel();
        const bool panelShown = panel && panel->isVisible();
        if (panelShown) {
            ModalWatchdog::screenshot(&w, QStringLiteral("walk ") + path);
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : panel, Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), kAppearMs);
        }
        if (!panelShown && dog.seen().isEmpty() && !(toggles && action && action->isChecked() != before)
            && !kQuiet.contains(path)) {
            // Menus and late windows: wait for something to appear.
            QTRY_VERIFY_WITH_TIMEOUT(!dog.seen().isEmpty(), kAppearMs);
        }
        QTRY_VERIFY_WITH_TIMEOUT(ModalWatchdog::topModal() == nullptr, kAppearMs);
        const QList<SeenModal> seen = dog.seen();
        const QString first = seen.isEmpty() ? (panelShown ? QStringLiteral("panel") : QStringLiteral("tick"))
                                             : seen.first().kind + QStringLiteral(" \"")
                                                   + (seen.first().text.isEmpty() ? seen.first().title : seen.first().text)
                                                   + QStringLiteral("\"");
        report << QStringLiteral("%1 -> %2 (%3 ms)").arg(path, first).arg(seen.isEmpty() ? t.elapsed() : seen.first().msAfterReset);
        QVERIFY2(dog.failure().isEmpty(), qPrintable(path + QStringLiteral(": ") + dog.failure()));

        // The development message exactly for the entries not built, and never for the others.
        const bool development = !seen.isEmpty() && seen.first().text == kInDevelopment;
        if (kNotBuilt.contains(path)) {
            QVERIFY2(development, qPrintable(path + QStringLiteral(" is in the not-built table but showed ") + first
                                             + QStringLiteral("; delete its row")));
            QCOMPARE(seen.size(), 1);
        } else {
            QVERIFY2(!development, qPrintable(path + QStringLiteral(" shows the development message")));
        }
        // Back at the main window, nothing left open, still answering.
        QVERIFY(w.isVisible());
        QVERIFY2(w.isEnabled() && w.menuBar()->isEnabled(), qPrintable(path + QStringLiteral(" left the main window disabled")));
        QVERIFY(DesktopProgram::responsive());
        // A switch is put back as it was.
        if (toggles && action && action->isChecked() != before) {
            dog.reset();
            action->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(ModalWatchdog::topModal() == nullptr, kAppearMs);
            QCOMPARE(action->isChecked(), before);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        program = std::make_unique<DesktopProgram>();
        QString why;
        QVERIFY2(program->start(&why), qPrintable(why));
        ModalWatchdog::screenshot(&program->window(), QStringLiteral("main window"));
    }

    void cleanupTestCase()
    {
        for (const QString &line : std::as_const(report))
            qInfo("%s", qPrintable(line));
        program.reset();
    }

    void shouldOpenEveryMenuEntry()
    {
        desktop::MainWindow &w = program->window();
        int walked = 0;
        for (const QString &path : w.actionPaths()) {
            QAction *a = w.action(path);
            if (a->menu() || a->isSeparator() || !a->isEnabled())
                continue; // sub-menus and the switches' heading
            if (path == QLatin1String("&File/E&xit") || path.startsWith(QLatin1String("&Help/")))
                continue; // ends the program (below); the version line is a caption
            if (path.startsWith(QLatin1String("Hot keys/")))
                continue; // pressed as keys (below)
            if (kChangesTheView.contains(path)) {
                a->trigger();
                QPushButton *back = nullptr;
                for (QPushButton *b : w.findChildren<QPushButton *>())
                    if (b->text() == u"Return to NORMAL view"_s)
                        back = b;
                QTRY_VERIFY(back && back->isVisible());
                ModalWatchdog::screenshot(&w, QStringLiteral("walk ") + path);
                QTest::mouseClick(back, Qt::LeftButton);
                QTRY_VERIFY(!back->isVisible());
                continue;
            }
            walk(path, [a] { a->trigger(); }, isSwitch(a), a);
            if (QTest::currentTestFailed())
                return;
            ++walked;
        }
        QVERIFY(walked > 50);
    }

    void shouldAnswerEveryHotKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("path");
        const std::pair<const char *, Qt::Key> keys[] = {
            {"Help", Qt::Key_F1},    {"Customers", Qt::Key_F2}, {"Parts", Qt::Key_F3},    {"Orders", Qt::Key_F4},
            {"History", Qt::Key_F5}, {"Suppliers", Qt::Key_F6}, {"Jobs", Qt::Key_F7},     {"Phone", Qt::Key_F8},
            {"Notes", Qt::Key_F9},   {"New Invoice", Qt::Key_F10}, {"New Estimate", Qt::Key_F11}};
        for (const auto &[caption, key] : keys)
            QTest::newRow(caption) << int(key) << QStringLiteral("Hot keys/") + QString::fromLatin1(caption);
    }

    void shouldAnswerEveryHotKey()
    {
        QFETCH(int, key);
        QFETCH(QString, path);
        desktop::MainWindow &w = program->window();
        w.activateWindow();
        QTRY_VERIFY(w.isActiveWindow());
        highlightFirstDocument(w);
        walk(path, [&w, key] {
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
            QTest::keyClick(target, Qt::Key(key));
        });
    }

    void shouldAnswerEveryButton()
    {
        desktop::MainWindow &w = program->window();
        int clicked = 0;
        for (QPushButton *b : w.findChildren<QPushButton *>()) {
            if (!b->isVisible() || b->objectName() == QLatin1String("btnClose") || b->window() != &w)
                continue; // "Close Program" ends the program (below); the location panel's own buttons
            highlightFirstDocument(w);
            walk(QStringLiteral("Buttons/") + b->text(), [b] { QTest::mouseClick(b, Qt::LeftButton); });
            if (QTest::currentTestFailed())
                return;
            ++clicked;
        }
        QVERIFY(clicked >= 12);
    }

    void shouldEndTheProgramWithCloseProgram()
    {
        desktop::MainWindow &w = program->window();
        QPushButton *close = nullptr;
        for (QPushButton *b : w.findChildren<QPushButton *>())
            if (b->text() == QLatin1String("Close Program") && b->isVisible())
                close = b;
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(!w.isVisible());
        QVERIFY(program->watchdog().failure().isEmpty());
    }
};

QTEST_MAIN(TestMenuWalk)
#include "tst_menuwalk.moc"
