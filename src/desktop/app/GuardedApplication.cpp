// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/GuardedApplication.h"

#include "store/StoreError.h"

#include <QMessageBox>
#include <QtGlobal>

#include <exception>

namespace lumora::desktop {

// Until setReport() replaces it, every caught fault goes to showAndLog.
GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv), m_report(&showAndLog) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        // Every event the application delivers passes through here, so an exception thrown by any
        // handler stops at this point.
        return QApplication::notify(receiver, event);
    } catch (const store::StoreError &e) {
        report(e.message());
    } catch (const std::exception &e) {
        report(QString::fromLocal8Bit(e.what()));
    }
    // An event whose handler threw is reported as not handled.
    return false;
}

void GuardedApplication::report(const QString &message)
{
    // A fault while its message is up is logged only: one message box at a time.
    if (m_reporting || !m_report) {
        qCritical("%s", qPrintable(message));
        return;
    }
    m_reporting = true;
    // An exception thrown by the report itself is only logged. The flag is cleared afterwards, so
    // the next fault can be shown again.
    try {
        m_report(message);
    } catch (const std::exception &e) {
        qCritical("%s", e.what());
    }
    m_reporting = false;
}

void GuardedApplication::showAndLog(const QString &message)
{
    qCritical("%s", qPrintable(message));
    // The message box runs its own event loop. A fault raised while it is up comes back through
    // notify() with m_reporting still set.
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(), message);
}

} // namespace lumora::desktop
