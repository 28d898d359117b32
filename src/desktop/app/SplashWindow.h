// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace lumora::desktop {

/// The splash window shown while the program starts: a picture, the status label and the
/// progress bar.
class SplashWindow final : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(QWidget *parent = nullptr);

    /// Shows progress (0..1; negative hides the bar) and a status text (empty keeps the last).
    void setProgress(double fraction, const QString &status);
    QProgressBar *progressBar() const { return m_bar; }
    QLabel *statusLabel() const { return m_label; }

private:
    QProgressBar *m_bar;
    QLabel *m_label;
};

} // namespace lumora::desktop
