// SPDX-License-Identifier: GPL-3.0-or-later
#include "DocumentPreviewDialog.h"

#include "PainterSurface.h"
#include "PrintingWindow.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

namespace lumora::desktop {

// The draw callback is moved into the dialog and reused for the preview, for printing and for the
// PDF. m_printer is a high-resolution printer that only the preview renders on. m_protect is kept
// so that Save as PDF can pass it on.
DocumentPreviewDialog::DocumentPreviewDialog(const QString &title, render::DrawDocument draw,
                                             const platform::ProtectedFiles &protect, QWidget *parent)
    : QDialog(parent), m_title(title), m_draw(std::move(draw)), m_printer(QPrinter::HighResolution), m_protect(protect)
{
    setWindowTitle(title);
    setModal(true);
    m_printer.setDocName(title);
    // The page layout is set before the preview widget is created, so its first render already
    // uses the document page size and margins.
    m_printer.setPageLayout(render::DocumentPageLayout());

    m_preview = new QPrintPreviewWidget(&m_printer, this);
    // The preview widget passes in its own printer. It is wrapped in a PainterSurface and drawn
    // only when the surface is active. The bool that m_draw returns is not used here.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        render::PainterSurface surface(printer);
        if (surface.isActive())
            m_draw(surface);
    });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &DocumentPreviewDialog::updatePageLabel);

    auto *bar = new QToolBar(this);
    bar->addAction(QStringLiteral("Zoom in"), m_preview, [this] { m_preview->zoomIn(); });
    bar->addAction(QStringLiteral("Zoom out"), m_preview, [this] { m_preview->zoomOut(); });
    bar->addAction(QStringLiteral("Fit width"), m_preview, [this] { m_preview->fitToWidth(); });
    bar->addAction(QStringLiteral("Whole page"), m_preview, [this] { m_preview->fitInView(); });
    bar->addSeparator();
    // Clamped at 1, so on page 1 this stays on page 1.
    bar->addAction(QStringLiteral("Previous page"), m_preview,
                   [this] { m_preview->setCurrentPage(std::max(1, m_preview->currentPage() - 1)); });
    m_pageLabel = new QLabel(this);
    bar->addWidget(m_pageLabel);
    // Clamped at the page count, so on page 3 of 3 this stays on page 3.
    bar->addAction(QStringLiteral("Next page"), m_preview, [this] {
        m_preview->setCurrentPage(std::min(m_preview->pageCount(), m_preview->currentPage() + 1));
    });
    bar->addSeparator();
    m_print = bar->addAction(QStringLiteral("Print"), this, &DocumentPreviewDialog::choosePrinterAndPrint);
    bar->addAction(QStringLiteral("Save as PDF"), this, &DocumentPreviewDialog::chooseFileAndSave);
    bar->addSeparator();
    bar->addAction(QStringLiteral("Close"), this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_preview, 1);
    resize(900, 1000);
    // Rendering now, before the first label update, lets the label show the real page count rather
    // than the widget's state before any render.
    m_preview->updatePreview();
    updatePageLabel();
}

void DocumentPreviewDialog::updatePageLabel()
{
    m_pageLabel->setText(QStringLiteral(" Page %1 of %2 ").arg(m_preview->currentPage()).arg(m_preview->pageCount()));
}

bool DocumentPreviewDialog::printTo(QPrinter &printer)
{
    PrintingWindow printing(this);
    bool drawn = false;
    // The printing window reports whether the job started, finished and was not aborted. drawn
    // carries m_draw's own result, and both must be true.
    const bool ok = printing.run(printer, [&](print::Surface &surface) { drawn = m_draw(surface); });
    return ok && drawn;
}

bool DocumentPreviewDialog::saveAsPdf(const QString &file, QString *error)
{
    // m_protect keeps the chosen file from replacing any of the protected files.
    return render::RenderDocumentToPdf(file, m_title, m_draw, error, nullptr, m_protect);
}

void DocumentPreviewDialog::choosePrinterAndPrint()
{
    // This is a fresh printer, separate from the preview's m_printer. It only receives the
    // document name before the print dialog edits it.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_title);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Print"));
    // Cancelling the print dialog prints nothing. The result of printTo is not reported here.
    if (dialog.exec() != QDialog::Accepted)
        return;
    printTo(printer);
}

void DocumentPreviewDialog::chooseFileAndSave()
{
    // The suggested path is the Documents folder plus the raw title. For example, the title
    // "Invoice 12" gives ".../Invoice 12.pdf".
    const QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/')
                          + m_title + QStringLiteral(".pdf");
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Save as PDF"), start,
                                                      QStringLiteral("PDF files (*.pdf)"));
    // The save dialog returns an empty name when it is cancelled.
    if (file.isEmpty())
        return;
    QString error;
    // The saver fills error, and the warning shows that text.
    if (!saveAsPdf(file, &error))
        QMessageBox::warning(this, QStringLiteral("Save as PDF"), error);
}

} // namespace lumora::desktop
