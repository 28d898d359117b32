// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QString>

#include <functional>

namespace lumora::desktop {

/// The desktop's application object. A storage fault (or any other exception) that escapes a
/// window's slot or event handler is caught here, at the edge of the event loop: its message is
/// shown and logged and the program keeps running, instead of ending mid-sale.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int &argc, char **argv);

    /// Shows and logs a caught fault. The default logs it as a critical message and shows it in
    /// a message box over the active window.
    using Report = std::function<void(const QString &message)>;
    void setReport(Report report) { m_report = std::move(report); }

    bool notify(QObject *receiver, QEvent *event) override;

    /// The default report: logged, then shown in a critical message box.
    static void showAndLog(const QString &message);

private:
    void report(const QString &message);

    Report m_report;
    bool m_reporting = false;
};

} // namespace lumora::desktop
