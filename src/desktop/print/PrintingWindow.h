// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "print/Surface.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPrinter;
class QPushButton;

namespace lumora::desktop {

/// The printing window: captioned "Printing", shown while a printout runs; "Abort Printing"
/// aborts the printer job when one is running and closes the window.
class PrintingWindow final : public QDialog {
    Q_OBJECT

public:
    explicit PrintingWindow(QWidget *parent = nullptr);

    /// Runs a printout on the printer with this window showing: `draw` lays it out on a painter
    /// surface, which lets the window take clicks between pages. The printer job is always
    /// ended, also after an abort. False when the job was aborted or could not start.
    bool run(QPrinter &printer, const std::function<void(print::Surface &)> &draw);

    /// The job an abort stops (set by run(); tests may set their own).
    void setAbortHandler(std::function<void()> abort) { m_abort = std::move(abort); }
    QPushButton *abortButton() const { return m_abortButton; }
    bool abortRequested() const { return m_abortRequested; }

private:
    void onAbort();

    QLabel *m_status = nullptr;
    QPushButton *m_abortButton = nullptr;
    std::function<void()> m_abort;
    bool m_abortRequested = false;
};

} // namespace lumora::desktop
