// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReportPreviewDialog.h"

#include "ReportRender.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

namespace lumora::desktop {

// m_report is held by reference, so the Report must outlive the dialog. The context, log and
// protected files are kept as the dialog's own members.
ReportPreviewDialog::ReportPreviewDialog(const print::Report &report, const print::ReportContext &context,
                                         ActivityLog log, const platform::ProtectedFiles &protect, QWidget *parent)
    : QDialog(parent), m_report(report), m_context(context), m_log(std::move(log)),
      m_printer(QPrinter::HighResolution), m_protect(protect)
{
    // A report with an empty name is captioned "Report preview".
    setWindowTitle(report.name.isEmpty() ? QStringLiteral("Report preview") : report.name);
    setModal(true);
    // The layout comes from the report and is set before the preview widget is created, so the
    // first render uses it.
    m_printer.setPageLayout(render::ReportPageLayout(report));
    m_printer.setDocName(report.name);

    m_preview = new QPrintPreviewWidget(&m_printer, this);
    // paint() renders through the printer that the preview widget passes in, which is m_printer's
    // preview target.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &ReportPreviewDialog::paint);
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &ReportPreviewDialog::updatePageLabel);

    auto *bar = new QToolBar(this);
    m_zoomIn = bar->addAction(QStringLiteral("Zoom in"), m_preview, [this] { m_preview->zoomIn(); });
    bar->addAction(QStringLiteral("Zoom out"), m_preview, [this] { m_preview->zoomOut(); });
    bar->addAction(QStringLiteral("Fit width"), m_preview, [this] { m_preview->fitToWidth(); });
    bar->addAction(QStringLiteral("Whole page"), m_preview, [this] { m_preview->fitInView(); });
    bar->addSeparator();
    bar->addAction(QStringLiteral("First page"), m_preview, [this] { m_preview->setCurrentPage(1); });
    bar->addAction(QStringLiteral("Previous page"), m_preview,
                   [this] { m_preview->setCurrentPage(std::max(1, m_preview->currentPage() - 1)); });
    m_pageLabel = new QLabel(this);
    bar->addWidget(m_pageLabel);
    m_next = bar->addAction(QStringLiteral("Next page"), m_preview, [this] {
        m_preview->setCurrentPage(std::min(m_preview->pageCount(), m_preview->currentPage() + 1));
    });
    // Jumps to the current page count. This is only as current as the last preview render.
    bar->addAction(QStringLiteral("Last page"), m_preview, [this] { m_preview->setCurrentPage(m_preview->pageCount()); });
    bar->addSeparator();
    bar->addAction(QStringLiteral("Printer set-up"), this, &ReportPreviewDialog::setUpPrinter);
    m_print = bar->addAction(QStringLiteral("Print"), this, &ReportPreviewDialog::choosePrinterAndPrint);
    bar->addAction(QStringLiteral("Save as PDF"), this, &ReportPreviewDialog::chooseFileAndSave);
    bar->addSeparator();
    bar->addAction(QStringLiteral("Close"), this, &QDialog::accept);

    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &ReportPreviewDialog::updatePageLabel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_preview, 1);
    resize(900, 1000);
    m_preview->updatePreview();
    updatePageLabel();
}

void ReportPreviewDialog::paint(QPrinter *printer)
{
    // The layout result is not used for the preview; only printTo checks it.
    render::RenderReport(m_report, *printer, m_context);
}

void ReportPreviewDialog::updatePageLabel()
{
    m_pageLabel->setText(QStringLiteral(" Page %1 of %2 ").arg(m_preview->currentPage()).arg(m_preview->pageCount()));
}

bool ReportPreviewDialog::printTo(QPrinter &printer)
{
    // All the checks must pass: the layout produced output, it was not aborted, it gave at least
    // one page, and the printer is neither in Error nor Aborted. A report that lays out zero pages
    // therefore returns false and writes no log line.
    const print::ReportLayoutResult r = render::RenderReport(m_report, printer, m_context);
    const bool printed = r.produced && !r.aborted && r.pages > 0 && printer.printerState() != QPrinter::Error
                         && printer.printerState() != QPrinter::Aborted;
    // The log is optional, and an empty function is simply skipped.
    if (printed && m_log)
        m_log(m_report.printedLogLine());
    return printed;
}

bool ReportPreviewDialog::saveAsPdf(const QString &file, QString *error)
{
    // The PDF goes through the renderer with m_protect, so protected files cannot be the target.
    return render::RenderToPdf(m_report, file, m_context, error, nullptr, m_protect);
}

void ReportPreviewDialog::choosePrinterAndPrint()
{
    // This uses the preview's own m_printer. Choices made here and in printer set-up therefore
    // carry over to later prints and to the preview in this dialog.
    QPrintDialog dialog(&m_printer, this);
    dialog.setWindowTitle(QStringLiteral("Print"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    printTo(m_printer);
}

void ReportPreviewDialog::setUpPrinter()
{
    // After an accepted page set-up the preview is rendered again, so it shows the new paper and
    // margins.
    QPageSetupDialog dialog(&m_printer, this);
    if (dialog.exec() == QDialog::Accepted)
        m_preview->updatePreview();
}

void ReportPreviewDialog::chooseFileAndSave()
{
    // A report with no name is suggested as "report.pdf" in the Documents folder.
    const QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/')
                          + (m_report.name.isEmpty() ? QStringLiteral("report") : m_report.name) + QStringLiteral(".pdf");
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Save as PDF"), start,
                                                      QStringLiteral("PDF files (*.pdf)"));
    if (file.isEmpty())
        return;
    QString error;
    if (!saveAsPdf(file, &error))
        QMessageBox::warning(this, QStringLiteral("Save as PDF"), error);
}

bool PreviewReport(const print::Report &report, const print::ReportContext &context, ActivityLog log,
                   const platform::ProtectedFiles &protect, QWidget *parent)
{
    // A report with no rows that is not set to print when empty opens no window, and the function
    // returns false.
    if (report.rows.empty() && !report.printIfEmpty)
        return false;
    ReportPreviewDialog dialog(report, context, std::move(log), protect, parent);
    // The dialog's own result is ignored. true only means the preview was shown.
    dialog.exec();
    return true;
}

} // namespace lumora::desktop
