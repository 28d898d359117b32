// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SplashWindow.h"

#include "app/Settings.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace lumora::desktop {

SplashWindow::SplashWindow(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TSplashForm"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColourFromWindows(kWindowColour));
    setPalette(pal);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("VARNWELL GARAGE MANAGER"), this);
    QFont f = title->font();
    // The title is drawn bold at twice the default point size.
    f.setPointSize(f.pointSize() * 2);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    auto *version = new QLabel(QStringLiteral("Lumora ") + QApplication::applicationVersion(), this);
    version->setAlignment(Qt::AlignCenter);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setAlignment(Qt::AlignCenter);
    m_bar = new QProgressBar(this);
    // The bar counts whole percent, from 0 to 100.
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    layout->addStretch();
    layout->addWidget(title);
    layout->addWidget(version);
    layout->addStretch();
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    resize(480, 260);
}

void SplashWindow::setProgress(double fraction, const QString &status)
{
    // A negative fraction hides the bar but still updates the status text.
    if (fraction < 0) {
        m_bar->hide();
    } else {
        m_bar->show();
        // Rounds to the nearest percent. For example, 0.333 becomes 33.8 and then 33, and 0.995
        // becomes 100.
        m_bar->setValue(int(fraction * 100 + 0.5));
    }
    if (!status.isEmpty())
        m_label->setText(status);
    // The start-up runs before the event loop: let the window paint.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace lumora::desktop
