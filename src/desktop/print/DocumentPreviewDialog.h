// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DocumentRender.h"

#include "platform/SafeFile.h"

#include <QDialog>
#include <QPrinter>

class QAction;
class QLabel;
class QPrintPreviewWidget;

namespace lumora::desktop {

/// The preview of a document printout (invoice, estimate, job sheet): zoom, page navigation,
/// Print (through the printer dialog and the printing window) and Save as PDF.
class DocumentPreviewDialog final : public QDialog {
    Q_OBJECT

public:
    /// protect: the files a PDF saved from the preview may not replace (the store and its data
    /// directory; `store.location().protectedFiles()`).
    DocumentPreviewDialog(const QString &title, render::DrawDocument draw, const platform::ProtectedFiles &protect,
                          QWidget *parent = nullptr);

    QPrintPreviewWidget *preview() const { return m_preview; }
    QAction *printAction() const { return m_print; }
    /// Prints on a printer chosen by the caller, with the printing window showing.
    bool printTo(QPrinter &printer);
    /// Writes the printout as a PDF file.
    bool saveAsPdf(const QString &file, QString *error = nullptr);

private:
    void updatePageLabel();
    void choosePrinterAndPrint();
    void chooseFileAndSave();

    QString m_title;
    render::DrawDocument m_draw;
    QPrinter m_printer;
    QPrintPreviewWidget *m_preview = nullptr;
    QLabel *m_pageLabel = nullptr;
    QAction *m_print = nullptr;
    platform::ProtectedFiles m_protect;
};

} // namespace lumora::desktop
