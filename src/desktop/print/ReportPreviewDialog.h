// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "print/Report.h"

#include "platform/SafeFile.h"

#include <QDialog>
#include <QPrinter>

#include <functional>

class QLabel;
class QPrintPreviewWidget;
class QAction;

namespace lumora::desktop {

/// Writes a line to the activity log.
using ActivityLog = std::function<void(const QString &)>;

/// The modal report preview: zoom, page navigation, printer set-up, Print and Save as PDF.
/// Reports are never sent straight to a printer; printing is chosen here. After a report was
/// really printed the activity log gets its line ("Report printed - " + the report's name).
class ReportPreviewDialog final : public QDialog {
    Q_OBJECT

public:
    /// protect: the files a PDF saved from the preview may not replace (the store and its data
    /// directory; `store.location().protectedFiles()`).
    ReportPreviewDialog(const print::Report &report, const print::ReportContext &context, ActivityLog log,
                        const platform::ProtectedFiles &protect, QWidget *parent = nullptr);

    QPrintPreviewWidget *preview() const { return m_preview; }
    QPrinter &printer() { return m_printer; }
    /// Prints the report on a printer chosen and set up by the caller; writes the log line only
    /// when the job completed. Returns whether it did.
    bool printTo(QPrinter &printer);
    /// Writes the report as a PDF file (no log line: nothing was printed).
    bool saveAsPdf(const QString &file, QString *error = nullptr);

    QAction *zoomInAction() const { return m_zoomIn; }
    QAction *nextPageAction() const { return m_next; }
    QAction *printAction() const { return m_print; }

private:
    void paint(QPrinter *printer);
    void updatePageLabel();
    void choosePrinterAndPrint();
    void setUpPrinter();
    void chooseFileAndSave();

    const print::Report &m_report;
    print::ReportContext m_context;
    ActivityLog m_log;
    QPrinter m_printer;
    QPrintPreviewWidget *m_preview = nullptr;
    QLabel *m_pageLabel = nullptr;
    QAction *m_zoomIn = nullptr;
    QAction *m_next = nullptr;
    QAction *m_print = nullptr;
    platform::ProtectedFiles m_protect;
};

/// Preview: shows the report in the preview window and returns when the window is closed.
/// A report with no records that is not printed when empty shows nothing; false then.
bool PreviewReport(const print::Report &report, const print::ReportContext &context, ActivityLog log,
                   const platform::ProtectedFiles &protect, QWidget *parent);

} // namespace lumora::desktop
