// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/DesktopShell.h"
#include "app/Startup.h"
#include "app/WidgetPrompter.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "TestStore.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QMessageBox;
class QWidget;

namespace lumora::desktop {
class MainWindow;
}
namespace lumora::app {
class Wiring;
}

namespace lumora::test {

/// The text an entry shows when nothing is connected to it (none in the full program).
inline const QString kInDevelopment = QStringLiteral("This function is not available on this workstation");

/// A window or message the watchdog saw come up.
struct SeenModal {
    QString kind;  ///< class name: QMessageBox, PartSearchWindow, QMenu…
    QString title; ///< window title
    QString text;  ///< a message box's text; empty for other windows
    qint64 msAfterReset = 0;
};

/// Watches the modal windows, message boxes and pop-up menus of the program from a timer that
/// also runs inside their event loops, so a test can never hang on one: each new one is
/// recorded and handed to the test's handler (by default: Escape, as a user closes it). A modal
/// still open `stuckMs` after it was handled is closed by force and the test fails; the same
/// message shown more than twice in a row is a modal loop and fails the test.
class ModalWatchdog final : public QObject {
    Q_OBJECT
public:
    explicit ModalWatchdog(QObject *parent = nullptr);

    /// What to do with a newly shown modal; true when it was dealt with. Empty: Escape.
    std::function<bool(QWidget *modal, const SeenModal &seen)> handler;
    /// Called on every tick while a handled modal stays up (drives multi-step scripts).
    std::function<void(QWidget *modal)> onTick;

    void start();
    void stop();
    /// Forgets what was seen and restarts the clock of `msAfterReset`.
    void reset();
    const QList<SeenModal> &seen() const { return m_seen; }
    /// The first failure (a loop, a stuck modal, the overall guard); empty when none.
    const QString &failure() const { return m_failure; }
    void fail(const QString &why);
    /// Runs an action from the event loop, outside the tick (a window it opens is still watched).
    void later(std::function<void()> action);
    /// Closes every modal and pop-up now (by force).
    static void closeAll();
    /// The top modal or pop-up, if any.
    static QWidget *topModal();
    /// Saves a picture of a window under the build folder's screenshots (PNG).
    static QString screenshot(QWidget *window, const QString &name);
    /// Sends Escape to the focus of a window, or to the window.
    static void escape(QWidget *window);

    int stuckMs = 30000;

private:
    void tick();

    QTimer m_timer;
    QElapsedTimer m_clock;
    QList<SeenModal> m_seen;
    QString m_failure;
    QPointer<QWidget> m_current;
    qint64 m_handledAt = 0;
    int m_sameInARow = 0;
};

/// What a clerk does, step after step, each once its window is there: run from a timer that also
/// runs inside the windows' event loops. While it runs the watchdog leaves the windows to it,
/// except the incidental ones named (closed with Escape). A step not ready within
/// `stepTimeoutMs` fails the script, and every window is closed.
class ClerkScript final : public QObject {
    Q_OBJECT
public:
    struct Step {
        QString what;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    explicit ClerkScript(ModalWatchdog &watchdog, QObject *parent = nullptr);
    ~ClerkScript() override;

    ClerkScript &step(const QString &what, std::function<bool()> ready, std::function<void()> act);
    /// Windows of this class (or message boxes with this text) are closed with Escape whenever
    /// they come up, whatever step the script is at.
    ClerkScript &incidental(const QString &kindOrText);
    void start();
    bool finished() const { return m_next >= m_steps.size() && m_done; }
    const QString &failure() const { return m_failure; }
    /// The step the script waits for (for messages).
    QString waitingFor() const;

    int stepTimeoutMs = 60000;

    // ---- what the steps look at -----------------------------------------------------------
    template<class T>
    static T *top()
    {
        return qobject_cast<T *>(ModalWatchdog::topModal());
    }
    /// The message box on top, when it shows this text.
    static QMessageBox *message(const QString &text);

private:
    void poll();

    ModalWatchdog &m_dog;
    QList<Step> m_steps;
    QStringList m_incidental;
    int m_next = 0;
    bool m_done = false;
    QString m_failure;
    QTimer m_timer;
    QElapsedTimer m_stepClock;
    bool m_acting = false;
};

/// The desktop program as a clerk starts it, on a small demo store made in a temporary folder:
/// the same start-up, main window and wiring as the program, with real message boxes and a
/// fixed clock. An overall time guard ends a stuck run.
class DesktopProgram {
public:
    /// `guardSeconds`: after this long every modal is closed and the test fails; a little later
    /// the process ends, so CI never hangs.
    explicit DesktopProgram(int guardSeconds = 600);
    ~DesktopProgram();

    /// Makes the demo store and starts the program; false (with why) when it did not start.
    bool start(QString *why);
    desktop::MainWindow &window() { return *m_window; }
    ModalWatchdog &watchdog() { return *m_watchdog; }
    store::Store &store() { return *m_startup->store(); }
    AppSettings &settings() { return m_startup->settings(); }
    QString reportsDirectory() const;
    platform::FixedClock &clock() { return m_clock; }
    platform::MemoryRegistry &registry() { return m_registry; }

    /// Whether the program still answers: a queued call runs within the time given.
    static bool responsive(int ms = 20000);

private:
    class NoWaitWaiter final : public platform::Waiter {
    public:
        explicit NoWaitWaiter(platform::FixedClock &c) : m_c(c) {}
        void waitSeconds(int seconds) override { m_c.advanceSeconds(seconds); }

    private:
        platform::FixedClock &m_c;
    };

    platform::FixedClock m_clock;
    platform::MemoryRegistry m_registry;
    NoWaitWaiter m_waiter{m_clock};
    desktop::WidgetPrompter m_prompter;
    desktop::DesktopShell m_shell;
    std::unique_ptr<TestStore> m_store;
    QTemporaryDir m_root;
    std::unique_ptr<Startup> m_startup;
    std::unique_ptr<desktop::MainWindow> m_window;
    std::unique_ptr<app::Wiring> m_wiring;
    std::unique_ptr<ModalWatchdog> m_watchdog;
    QTimer m_guard;
    std::atomic<bool> m_done{false};
    std::thread m_hardStop;
};

} // namespace lumora::test
