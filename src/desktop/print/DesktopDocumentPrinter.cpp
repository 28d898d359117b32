// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopDocumentPrinter.h"

#include "DocumentPreviewDialog.h"
#include "DocumentRender.h"
#include "PrintingWindow.h"

#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "sales/DocumentPrint.h"
#include "store/Store.h"
#include "store/StoreError.h"

#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace lumora::desktop {

namespace {

using S = QString;

} // namespace

// The services are moved in and owned by this object as a copy. The parent widget is used for the
// preview, print and progress dialogs.
DesktopDocumentPrinter::DesktopDocumentPrinter(DocumentPrinterServices services, QWidget *parent)
    : m_s(std::move(services)), m_parent(parent)
{
}

void DesktopDocumentPrinter::printDocument(int invoiceNo, bool estimate)
{
    // Without a hook, estimates always get the printer dialog, while invoices get it only when the
    // registry switch asks for it.
    const bool dialog = m_s.showPrinterDialog ? m_s.showPrinterDialog(estimate)
                                              : estimate || sales::ShowPrinterDialogBeforePrinting(m_s.registry);
    // All prints of an issued invoice are originals here (firstIsCopy false); the number comes
    // from the workstation's InvoiceCopies.
    const int copies = sales::ReadDocumentPrintSwitches(m_s.registry).invoiceCopies;
    if (estimate)
        print([invoiceNo](sales::DocumentPrint &p) { return p.prepareEstimate(invoiceNo); }, copies, false, dialog,
              S("Estimate %1.pdf"), invoiceNo);
    else
        print([invoiceNo](sales::DocumentPrint &p) { return p.prepareInvoice(invoiceNo); }, copies, false, dialog,
              S("Invoice %1.pdf"), invoiceNo);
}

void DesktopDocumentPrinter::printInvoiceCopy(int invoiceNo, bool showDialog)
{
    const int copies = sales::ReadDocumentPrintSwitches(m_s.registry).invoiceCopies;
    // firstIsCopy true marks even the first print as a copy, which makes this the reprint path.
    print([invoiceNo](sales::DocumentPrint &p) { return p.prepareInvoice(invoiceNo); }, copies, true, showDialog,
          S("Invoice %1 copy.pdf"), invoiceNo);
}

void DesktopDocumentPrinter::printJobSheet(int invoiceNo, const QString &location, bool showDialog)
{
    // A job sheet is always one print, whatever InvoiceCopies says.
    print([invoiceNo, location](sales::DocumentPrint &p) { return p.prepareJobSheet(invoiceNo, location); }, 1,
          false, showDialog, S("Job sheet %1.pdf"), invoiceNo);
}

void DesktopDocumentPrinter::print(const std::function<Outcome(sales::DocumentPrint &)> &prepare, int copies,
                                   bool firstIsCopy, bool showDialog, const QString &namePattern, int documentNo)
{
    // Cleared first so that a refusal, store failure or output to a printer leaves lastPdfFile
    // empty.
    m_lastPdf.clear();
    // The switches are read as each printout starts.
    sales::DocumentPrintContext ctx(m_s.store, m_s.clock);
    ctx.switches = sales::ReadDocumentPrintSwitches(m_s.registry);
    ctx.picturesDirectory = m_s.picturesDirectory;
    ctx.currencySymbol = m_s.currencySymbol;
    ctx.dateFormat = m_s.dateFormat;
    ctx.log = m_s.lineLog();
    sales::DocumentPrint printout(ctx);
    try {
        const Outcome prepared = prepare(printout);
        // A preparation that is not done shows its message and prints nothing.
        if (!prepared.isDone()) {
            m_s.prompter.error(prepared.message);
            return;
        }
        // An issued invoice's file carries the number printed on it, not the document's.
        const auto &document = printout.document();
        // For example, document 512 issued as invoice 1043 is saved as "Invoice 1043.pdf"; an
        // estimate, or an invoice without a number, keeps 512.
        const int number = document && !document->estimate && document->invoiceNumber > 0 ? document->invoiceNumber
                                                                                          : documentNo;
        output(printout, copies, firstIsCopy, showDialog, namePattern.arg(number));
    } catch (const store::StoreError &e) {
        m_s.prompter.error(e.message());
    }
}

void DesktopDocumentPrinter::output(sales::DocumentPrint &printout, int copies, bool firstIsCopy, bool showDialog,
                                    const QString &fileName)
{
    switch (m_s.destination) {
    case DocumentDestination::Preview: {
        // The preview draws on demand through the same draw call. It gets the store's protected
        // files, presumably so that its own save-as-PDF cannot overwrite them.
        DocumentPreviewDialog preview(printout.jobTitle(),
                                      [&](print::Surface &surface) { return printout.draw(surface, copies, firstIsCopy); },
                                      m_s.store.location().protectedFiles(), m_parent);
        preview.exec();
        return;
    }
    case DocumentDestination::Pdf:
        saveAsPdf(printout, copies, firstIsCopy, fileName, false);
        return;
    case DocumentDestination::Printer:
        break;
    }
    // The printerNames hook, when set, replaces Qt's printer list.
    const QStringList printers = m_s.printerNames ? m_s.printerNames() : QPrinterInfo::availablePrinterNames();
    if (printers.isEmpty()) {
        // Without a printer the dialog would have nothing to offer (and a printer job nowhere to go).
        saveAsPdf(printout, copies, firstIsCopy, fileName, true);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(printout.jobTitle());
    if (showDialog) {
        // The dialog starts at the configured number of copies. What the user enters there becomes
        // the count of prints, at least 1.
        printer.setCopyCount(copies);
        QPrintDialog dialog(&printer, m_parent);
        dialog.setWindowTitle(S("Print"));
        if (dialog.exec() != QDialog::Accepted)
            return; // a cancelled dialog prints nothing
        copies = std::max(1, printer.copyCount());
    }
    // The printer makes one copy; the copies are printed one after another, the later ones
    // marked as copies.
    printer.setCopyCount(1);
    PrintingWindow printing(m_parent);
    bool drawn = false;
    const bool ok = printing.run(printer, [&](print::Surface &surface) {
        drawn = printout.draw(surface, copies, firstIsCopy);
    });
    // An error is shown when either the print run or the drawing failed, unless the user aborted
    // in the Printing window.
    if (!(ok && drawn) && !printing.abortRequested())
        m_s.prompter.error(S("The printer could not print the %1.").arg(printout.jobTitle()));
}

void DesktopDocumentPrinter::saveAsPdf(sales::DocumentPrint &printout, int copies, bool firstIsCopy,
                                       const QString &fileName, bool noPrinter)
{
    // The reports folder must be named and creatable. Otherwise nothing is written, and the
    // message shown is the one for a computer with no printer.
    if (m_s.reportsDirectory.isEmpty() || !QDir().mkpath(m_s.reportsDirectory)) {
        m_s.prompter.error(S("There is no printer on this computer and the reports folder %1 cannot be used.\r\n"
                             "Nothing has been printed.")
                               .arg(QDir::toNativeSeparators(m_s.reportsDirectory)));
        return;
    }
    const QString file = QDir(m_s.reportsDirectory).filePath(fileName);
    // The reports folder may lie inside the data directory: a printout under its own name goes
    // there as always, and only the store's own files are refused.
    platform::ProtectedFiles storeFiles = m_s.store.location().protectedFiles();
    storeFiles.directories.clear();
    QString error;
    if (!render::RenderDocumentToPdf(file, printout.jobTitle(),
                                     [&](print::Surface &surface) { return printout.draw(surface, copies, firstIsCopy); },
                                     &error, nullptr, storeFiles)) {
        m_s.prompter.error(error);
        return;
    }
    // Set only after a successful render, so a failed save leaves lastPdfFile empty.
    m_lastPdf = file;
    const QString where = S("The printout has been saved as\r\n") + QDir::toNativeSeparators(file);
    // When the PDF replaced a missing printer, the message says so first, then gives the path.
    m_s.prompter.inform(noPrinter ? S("There is no printer on this computer.\r\n") + where : where);
}

} // namespace lumora::desktop
