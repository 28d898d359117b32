// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Services.h"
#include "base/Outcome.h"
#include "sales/InvoiceEditor.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace lumora::platform {
class Clock;
class Prompter;
class Registry;
}
namespace lumora::store {
class Store;
}
namespace lumora::sales {
class DocumentPrint;
}

namespace lumora::desktop {

/// Where the sales printouts go.
enum class DocumentDestination {
    Printer, ///< the printer (with its dialog when asked for); a PDF file when the computer has none
    Preview, ///< the preview window, which can print or save a PDF
    Pdf,     ///< a PDF file in the reports directory
};

/// What the desktop document printer works with. Nothing here is owned.
struct DocumentPrinterServices : Services {
    DocumentPrinterServices(const Services &s, platform::Registry &r) : Services(s), registry(r) {}
    DocumentPrinterServices(store::Store &s, platform::Prompter &p, const platform::Clock &c, platform::Registry &r)
        : Services(s, p, c), registry(r)
    {
    }

    platform::Registry &registry;
    QString reportsDirectory;  ///< where printouts are saved as PDF files
    QString picturesDirectory; ///< the shared stock directory with the letterhead pictures
    QString currencySymbol = QStringLiteral("$");
    QString dateFormat = QStringLiteral("dd/MM/yyyy");
    DocumentDestination destination = DocumentDestination::Printer;
    /// Whether the printer dialog comes up for an invoice (false) or estimate (true) print from the
    /// list; empty: always for estimates, for invoices when "Invoice Show Printer" is on.
    std::function<bool(bool estimate)> showPrinterDialog;
    /// The printers of this computer; empty: the ones Qt knows.
    std::function<QStringList()> printerNames;
};

/// The sales printouts on the desktop: the invoice after an issue and its reprint as a copy, the
/// estimate, and the job sheet / picking list of the editor's quick-print button. The printer
/// dialog (when asked for) chooses the printer and the number of prints, which start from the
/// workstation's "InvoiceCopies"; the "Printing" window with "Abort Printing" shows while the
/// pages go out. A computer without a printer gets a PDF file in the reports directory and is
/// told where it is.
class DesktopDocumentPrinter final : public sales::DocumentPrinter {
public:
    DesktopDocumentPrinter(DocumentPrinterServices services, QWidget *parent = nullptr);

    DocumentPrinterServices &services() { return m_s; }

    /// The invoice (not as a copy) with Invoice # `invoiceNo`, or the open document as an estimate.
    void printDocument(int invoiceNo, bool estimate) override;
    /// A reprint of an issued invoice: every print is a copy.
    void printInvoiceCopy(int invoiceNo, bool showDialog);
    /// The job sheet / picking list of an open document for the location code.
    void printJobSheet(int invoiceNo, const QString &location, bool showDialog);

    /// The PDF file the last printout was saved to; empty when it went to a printer or failed.
    const QString &lastPdfFile() const { return m_lastPdf; }

private:
    /// The context of a printout, with the switches as they are now.
    void print(const std::function<Outcome(sales::DocumentPrint &)> &prepare, int copies, bool firstIsCopy,
               bool showDialog, const QString &namePattern, int documentNo);
    void output(sales::DocumentPrint &printout, int copies, bool firstIsCopy, bool showDialog,
                const QString &fileName);
    void saveAsPdf(sales::DocumentPrint &printout, int copies, bool firstIsCopy, const QString &fileName,
                   bool noPrinter);

    DocumentPrinterServices m_s;
    QWidget *m_parent;
    QString m_lastPdf;
};

} // namespace lumora::desktop
