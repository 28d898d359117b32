// SPDX-License-Identifier: GPL-3.0-or-later
#include "sales/IdleWatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace lumora::desktop {

// Parenting to the window deletes the watcher along with it.
IdleWatcher::IdleWatcher(QWidget *window, int intervalMs, bool mouseCounts)
    : QObject(window), m_window(window), m_mouseCounts(mouseCounts)
{
    // Single-shot: idle fires once per quiet interval and then stays silent until start is called
    // again.
    m_timer.setSingleShot(true);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &IdleWatcher::idle);
    // An application-wide filter sees the events of every object, so key presses reach it
    // whichever child widget has focus.
    QCoreApplication::instance()->installEventFilter(this);
    // Mouse movement without a pressed button only reaches widgets that track the mouse.
    if (m_mouseCounts)
        trackMouse(window);
}

void IdleWatcher::trackMouse(QWidget *widget)
{
    widget->setMouseTracking(true);
    // Only children that exist now are set here; widgets added later are set on their Polish
    // event.
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->setMouseTracking(true);
}

IdleWatcher::~IdleWatcher()
{
    // The application object may already be gone at shutdown.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void IdleWatcher::start()
{
    m_timer.start();
}

void IdleWatcher::stop()
{
    m_timer.stop();
}

void IdleWatcher::poke()
{
    // Only a running count is restarted, so a stopped watcher stays stopped whatever events
    // arrive.
    if (m_timer.isActive())
        m_timer.start();
}

bool IdleWatcher::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type t = event->type();
    if (t == QEvent::Polish && m_mouseCounts && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (m_window->isAncestorOf(w))
            w->setMouseTracking(true); // widgets added later
    }
    const bool counts = t == QEvent::KeyPress || (m_mouseCounts && (t == QEvent::MouseMove || t == QEvent::MouseButtonPress));
    if (counts && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        // Events for widgets outside the watched window never restart the count.
        if (w == m_window || m_window->isAncestorOf(w))
            poke();
    }
    // No event is consumed here; every event goes on to its target.
    return QObject::eventFilter(watched, event);
}

} // namespace lumora::desktop
