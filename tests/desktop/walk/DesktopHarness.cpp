// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopHarness.h"

#include "app/AppContext.h"
#include "app/ReferenceData.h"
#include "demo/DemoData.h"
#include "sales/MainWindow.h"
#include "Wiring.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace lumora::test {

namespace {
// Both the watchdog and the clerk script poll at this interval.
constexpr int kTickMs = 25;
// A dynamic property set on each modal window once the watchdog has recorded it.
const char *const kSeenProperty = "lumoraWatchdogSeen";
} // namespace

// ---- ModalWatchdog ------------------------------------------------------------------------------

ModalWatchdog::ModalWatchdog(QObject *parent) : QObject(parent)
{
    // The timer is only set up here and runs from start(); m_clock starts now and is restarted by
    // reset().
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &ModalWatchdog::tick);
    m_clock.start();
}

void ModalWatchdog::start()
{
    m_timer.start();
}

void ModalWatchdog::stop()
{
    m_timer.stop();
}

void ModalWatchdog::reset()
{
    // Clearing the history and count and restarting the clock makes msAfterReset and the loop
    // count start again from this call.
    m_seen.clear();
    m_sameInARow = 0;
    m_clock.restart();
}

void ModalWatchdog::fail(const QString &why)
{
    // Only the first failure is kept as the result, but every one is logged.
    if (m_failure.isEmpty())
        m_failure = why;
    qWarning("%s", qPrintable(why));
}

QWidget *ModalWatchdog::topModal()
{
    // An open menu or popup takes input ahead of a modal dialog, so it counts as the top.
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup;
    return QApplication::activeModalWidget();
}

void ModalWatchdog::escape(QWidget *window)
{
    // Escape goes to the focused widget when it lies inside the window, as a real key press would;
    // otherwise to the window itself.
    QWidget *target = QApplication::focusWidget();
    if (!target || target->window() != window)
        target = window;
    QTest::keyClick(target, Qt::Key_Escape);
}

void ModalWatchdog::closeAll()
{
    // At most 50 rounds, so a window that keeps reopening cannot hold this loop forever.
    for (int i = 0; i < 50; ++i) {
        QWidget *m = topModal();
        if (!m)
            return;
        if (auto *menu = qobject_cast<QMenu *>(m))
            menu->close();
        else if (auto *dialog = qobject_cast<QDialog *>(m))
            dialog->reject();
        else
            m->close();
        // Processing events lets the closed window's own event loop return, so the next window
        // comes on top for the next round.
        QCoreApplication::processEvents();
    }
}

QString ModalWatchdog::screenshot(QWidget *window, const QString &name)
{
    const QString dir = QStringLiteral(LUMORA_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    QString file = name;
    // Runs of other characters become one underscore, so "Part / Notes?" is saved as
    // "Part_Notes_.png".
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]+")), QStringLiteral("_"));
    const QString path = QDir(dir).filePath(file + QStringLiteral(".png"));
    if (window && !window->grab().save(path))
        qWarning("screenshot %s not saved", qPrintable(path));
    // The path is returned even when there is no window or saving failed.
    return path;
}

void ModalWatchdog::tick()
{
    // A window manager activates the window below one that closes; the offscreen platform does
    // not, so the watchdog does it: the top modal window, or else the main window.
    QWidget *active = QApplication::activeWindow();
    if (!QApplication::activePopupWidget() && (!active || !active->isVisible())) {
        QWidget *next = QApplication::activeModalWidget();
        if (!next) {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->windowType() == Qt::Window && !w->parentWidget())
                    next = w;
        }
        if (next && next->isVisible())
            next->activateWindow();
    }
    QWidget *m = topModal();
    if (!m) {
        m_current = nullptr;
        return;
    }
    // The same window still on top, already recorded: only onTick and the stuck check run.
    if (m == m_current && m->property(kSeenProperty).toBool()) {
        if (onTick)
            onTick(m);
        // topModal is checked again because onTick may have closed the window.
        if (m_clock.elapsed() - m_handledAt > stuckMs && topModal() == m) {
            fail(QStringLiteral("\"%1\" (%2) stayed open; closed by force").arg(m->windowTitle(),
                                                                             QString::fromLatin1(m->metaObject()->className())));
            // Moving m_handledAt on stops the forced close being queued again on every tick.
            m_handledAt = m_clock.elapsed();
            later(&ModalWatchdog::closeAll);
        }
        return;
    }
    // A window not yet shown is left for a later tick.
    if (!m->isVisible())
        return;
    SeenModal seen;
    seen.kind = QString::fromLatin1(m->metaObject()->className());
    seen.title = m->windowTitle();
    if (auto *box = qobject_cast<QMessageBox *>(m))
        seen.text = box->text();
    seen.msAfterReset = m_clock.elapsed();
    m_current = m;
    m_handledAt = m_clock.elapsed();
    // The property survives while the window is covered, so a window coming back on top is not
    // counted again for loops.
    if (m->property(kSeenProperty).toBool()) {
        // Back on top after a window over it closed: not a new appearance.
        if (!handler || !handler(m, seen))
            later([p = QPointer<QWidget>(m)] {
                if (p && topModal() == p)
                    escape(p);
            });
        return;
    }
    m->setProperty(kSeenProperty, true);
    // The same message over and over is a trap: the user could never get past it.
    const QString key = seen.kind + QLatin1Char('|') + seen.title + QLatin1Char('|') + seen.text;
    if (!m_seen.isEmpty()) {
        const SeenModal &last = m_seen.last();
        const QString lastKey = last.kind + QLatin1Char('|') + last.title + QLatin1Char('|') + last.text;
        m_sameInARow = lastKey == key ? m_sameInARow + 1 : 1;
    } else {
        m_sameInARow = 1;
    }
    m_seen << seen;
    // Windows the clerk opens again and again (the part search for each line) are work, not a trap.
    if (m_sameInARow > 2 && qobject_cast<QMessageBox *>(m)) {
        fail(QStringLiteral("modal loop: \"%1\" %2 shown %3 times in a row").arg(seen.title, seen.text).arg(m_sameInARow));
        later(&ModalWatchdog::closeAll);
        return;
    }
    // The handler returns true when it takes care of the window itself; otherwise Escape is
    // queued. QPointer and the top-window check make the key go only to a window that still exists
    // and is still on top.
    if (!handler || !handler(m, seen))
        later([p = QPointer<QWidget>(m)] {
            if (p && topModal() == p)
                escape(p);
        });
}

void ModalWatchdog::later(std::function<void()> action)
{
    // A timer is not fired again while its own slot runs, so whatever may open a window (and
    // with it an event loop) runs from a queued call, never from the tick.
    QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
}

// ---- ClerkScript ---------------------------------------------------------------------------------

ClerkScript::ClerkScript(ModalWatchdog &watchdog, QObject *parent) : QObject(parent), m_dog(watchdog)
{
    // The timer runs only after start().
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &ClerkScript::poll);
}

ClerkScript::~ClerkScript()
{
    // The handler installed by start captures this, so it is cleared before the script goes away.
    m_dog.handler = nullptr;
}

// Steps run in the order they are added; returning *this lets calls be chained.
ClerkScript &ClerkScript::step(const QString &what, std::function<bool()> ready, std::function<void()> act)
{
    m_steps.append({what, std::move(ready), std::move(act)});
    return *this;
}

// Takes a window's class name or a message's text; matching windows are escaped even while the
// script is running.
ClerkScript &ClerkScript::incidental(const QString &kindOrText)
{
    m_incidental << kindOrText;
    return *this;
}

QString ClerkScript::waitingFor() const
{
    // Empty once every step has run.
    return m_next < m_steps.size() ? m_steps.at(m_next).what : QString();
}

QMessageBox *ClerkScript::message(const QString &text)
{
    auto *box = top<QMessageBox>();
    // Only the message box on top counts, and only when its text matches exactly.
    return box && box->text() == text ? box : nullptr;
}

void ClerkScript::start()
{
    // Returning true leaves the window open for the script's steps; returning false makes the
    // watchdog press Escape.
    m_dog.handler = [this](QWidget *, const SeenModal &seen) {
        if (m_incidental.contains(seen.kind) || (!seen.text.isEmpty() && m_incidental.contains(seen.text)))
            return false; // Escape
        return !m_done; // the script's; once it is done, Escape
    };
    // The step clock starts here and restarts as each step acts, so the timeout below applies to
    // each step on its own.
    m_stepClock.start();
    m_timer.start();
}

void ClerkScript::poll()
{
    // m_acting stops the next step being checked before the queued act of the last one has run.
    if (m_done || m_acting)
        return;
    if (m_next >= m_steps.size()) {
        m_done = true;
        m_timer.stop();
        return;
    }
    const Step &s = m_steps.at(m_next);
    if (s.ready()) {
        // The index moves on before the act runs, so a poll from inside the act's event loop does
        // not run the same step again.
        ++m_next;
        m_acting = true;
        // Run from a queued call: the step may open a window, whose event loop must still see
        // this timer fire.
        QMetaObject::invokeMethod(
            this,
            [this, act = s.act] {
                m_acting = false;
                m_stepClock.restart();
                act();
            },
            Qt::QueuedConnection);
        return;
    }
    // A step that waits past stepTimeoutMs fails the run, and the message names what is on top.
    if (m_stepClock.elapsed() > stepTimeoutMs) {
        QWidget *top = ModalWatchdog::topModal();
        auto *box = qobject_cast<QMessageBox *>(top);
        m_failure = QStringLiteral("step %1 \"%2\" never became ready (on top: %3 \"%4\")")
                        .arg(m_next + 1)
                        .arg(s.what, top ? QString::fromLatin1(top->metaObject()->className()) : QStringLiteral("nothing"),
                             box ? box->text() : top ? top->windowTitle() : QString());
        m_dog.fail(m_failure);
        m_done = true;
        m_timer.stop();
        // The script stops, and the windows left open are closed from a queued call.
        m_dog.later(&ModalWatchdog::closeAll);
    }
}

// ---- DesktopProgram ------------------------------------------------------------------------------

DesktopProgram::DesktopProgram(int guardSeconds)
    : m_clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0))), m_shell(nullptr, [] { return false; }),
      m_watchdog(std::make_unique<ModalWatchdog>())
{
    // A single shot after guardSeconds × 1000 ms, so 300 gives 300000 ms.
    m_guard.setSingleShot(true);
    m_guard.setInterval(guardSeconds * 1000);
    // The watchdog is the connection's context, so the guard's handler cannot run once the
    // watchdog is destroyed.
    QObject::connect(&m_guard, &QTimer::timeout, m_watchdog.get(), [this, guardSeconds] {
        m_watchdog->fail(QStringLiteral("the overall time guard of %1 s ran out").arg(guardSeconds));
        ModalWatchdog::closeAll();
    });
    m_guard.start();
    // Should the event loop itself stop (no timer runs any more), the process ends.
    m_hardStop = std::thread([this, guardSeconds] {
        // The hard stop comes 60 s after the guard, so 300 gives 360 s.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(guardSeconds + 60);
        while (!m_done.load()) {
            if (std::chrono::steady_clock::now() > end) {
                std::fputs("FAIL: the desktop test hung past its time guard; ended\n", stderr);
                // _Exit ends the process without running destructors or exit handlers, which a
                // stuck event loop could block; the exit code is 3.
                std::_Exit(3);
            }
            // m_done is checked every 200 ms; the destructor sets it and then joins.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
}

DesktopProgram::~DesktopProgram()
{
    // Teardown order: stop the watchdog, close any modal windows, drop the wiring made over the
    // window, then the window itself, then the start-up. Only then is the hard-stop thread
    // released and joined.
    m_watchdog->stop();
    ModalWatchdog::closeAll();
    m_wiring.reset();
    if (m_window) {
        m_window->hide();
        m_window.reset();
    }
    if (m_startup)
        m_startup->formDestroy();
    m_startup.reset();
    m_done = true;
    if (m_hardStop.joinable())
        m_hardStop.join();
}

// Each failing stage sets *why and returns false, leaving teardown to the destructor.
bool DesktopProgram::start(QString *why)
{
    // The small demo store, made the way lumora-admin demo-data --scale small makes it.
    m_store = std::make_unique<TestStore>(TestStore::Backend::SQLite);
    {
        // The demo store is filled inside its own scope, so this handle is released before
        // start-up opens the data directory.
        auto s = m_store->openWithSchema();
        InitializeStore(*s);
        const demo::DemoResult r = demo::FillDemoData(*s, m_clock, demo::DemoSize::of(demo::Scale::Small), 1);
        if (r.kind != demo::DemoResult::Kind::Filled) {
            *why = QStringLiteral("demo data: ") + r.message;
            return false;
        }
    }
    // The watchdog runs before start-up, so any prompt it raises is handled.
    m_watchdog->start();

    StartupEnvironment env;
    env.prompter = &m_prompter;
    env.clock = &m_clock;
    env.waiter = &m_waiter;
    env.registry = &m_registry;
    env.shell = &m_shell;
    env.dataOption = m_store->dataDirectory();
    env.programRoot = m_root.path();
    env.instanceDirectory = m_root.path();
    env.singleInstance = false;
    env.computerName = QStringLiteral("COUNTER1");
    env.userName = QStringLiteral("clerk");
    env.version = QStringLiteral("1.0.0");
    env.localeDateFormat = QStringLiteral("dd/MM/yyyy");
    env.currencySymbol = QChar(0x00A3);
    m_startup = std::make_unique<Startup>(env);
    // The three start-up stages run in this order, and || stops at the first one that returns End.
    if (m_startup->beforeSplash() == Startup::Result::End || m_startup->createData() == Startup::Result::End
        || m_startup->formCreate() == Startup::Result::End) {
        *why = QStringLiteral("start-up ended: ") + m_startup->endReason();
        return false;
    }
    desktop::MainWindowServices services;
    services.ctx = m_startup->context();
    services.frame = m_startup->frame();
    // The window's activate and close are forwarded to the start-up object.
    services.activate = [this] { return m_startup->formActivate(); };
    services.close = [this] { m_startup->formClose(); };
    m_window = std::make_unique<desktop::MainWindow>(std::move(services));
    // The prompter and shell are given the main window as their parent.
    m_prompter.setParent(m_window.get());
    m_shell.setParent(m_window.get());
    m_wiring = std::make_unique<app::Wiring>(*m_window);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get(), 20000)) {
        *why = QStringLiteral("the main window was not shown");
        return false;
    }
    m_window->activateWindow();
    // A window that does not become active is only a warning, unlike one that is not shown.
    if (!QTest::qWaitForWindowActive(m_window.get(), 20000))
        qWarning("the main window did not become active");
    return true;
}

QString DesktopProgram::reportsDirectory() const
{
    // Empty when start has not created the start-up object.
    return m_startup ? m_startup->settings().dirs.reports : QString();
}

bool DesktopProgram::responsive(int ms)
{
    bool ran = false;
    // A zero-delay timer runs only when the event loop processes events, so ran tells whether the
    // loop is still serving within ms.
    QTimer::singleShot(0, [&ran] { ran = true; });
    QElapsedTimer t;
    t.start();
    while (!ran && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return ran;
}

} // namespace lumora::test
