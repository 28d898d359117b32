// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>

class QWidget;

namespace lumora::desktop {

/// Fires `idle` when a window has had no key press (and, when asked, no mouse movement) for the
/// interval; any such event in the window or its children restarts the count.
class IdleWatcher : public QObject {
    Q_OBJECT
public:
    IdleWatcher(QWidget *window, int intervalMs, bool mouseCounts = true);
    ~IdleWatcher() override;
    void start();
    void stop();
    /// Restarts the count (a key or mouse movement seen elsewhere).
    void poke();
    QTimer &timer() { return m_timer; }

Q_SIGNALS:
    void idle();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void trackMouse(QWidget *widget);

    QWidget *m_window;
    QTimer m_timer;
    bool m_mouseCounts;
};

} // namespace lumora::desktop
