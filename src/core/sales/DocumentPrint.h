// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"
#include "base/Outcome.h"
#include "print/PrintJob.h"
#include "print/PrintSettings.h"
#include "print/Surface.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace lumora::platform {
class Clock;
class Registry;
}
namespace lumora::store {
class Store;
}

namespace lumora::sales {

/// The workstation switches the sales printouts read when they start.
struct DocumentPrintSwitches {
    int invoiceCopies = 1;      ///< "InvoiceCopies": prints of each invoice
    bool printPayMethod = true; ///< ThisComputer "Print Pay Method": the payment line under the totals
    bool pricePickList = false; ///< ThisComputer "Price Pick List": the job value on job sheets
    bool displayPrices = true;  ///< ThisComputer "DisplayPrices": prices on invoices
};

/// The switches as this workstation's registry holds them (defaults where missing).
DocumentPrintSwitches ReadDocumentPrintSwitches(const platform::Registry &registry);

/// Whether the printer dialog comes up before an invoice is printed (ThisComputer
/// "Invoice Show Printer", the editor's "Show WINDOWS printer options before printing").
bool ShowPrinterDialogBeforePrinting(const platform::Registry &registry);

/// What the sales printouts read besides the document itself.
struct DocumentPrintContext {
    DocumentPrintContext(store::Store &s, const platform::Clock &c) : store(s), clock(c) {}

    store::Store &store;
    const platform::Clock &clock;
    DocumentPrintSwitches switches;
    QString picturesDirectory; ///< the shared stock directory holding the Graphics pictures
    QString currencySymbol = QStringLiteral("$");
    QString dateFormat = QStringLiteral("dd/MM/yyyy");
    print::PrintLog log; ///< pictures that could not be printed; may be empty
};

/// The messages of the sales printouts.
namespace print_text {
/// An invoice asked for by its Invoice # that history does not hold.
QString invoiceNotInHistory(int invoiceNo);
/// An open document that does not exist (any more).
QString documentNotFound(int invoiceNo);
} // namespace print_text

/// One line of an invoice or estimate as the printout reads it.
struct PrintedLine {
    QString type;                     ///< "Type #"
    QString partNo;                   ///< invoices: Stock #; estimates: StockLU
    double quantity = 0;
    QString description;
    Money price;                      ///< invoices: Unit Price; estimates: UnitPriceLU
    std::optional<Money> total;       ///< invoices: LineGoods; estimates: LineTotal
    double vatRate = 0;               ///< invoices: Vat Rate Applied; estimates: VatRate
    std::optional<Money> listPrice;   ///< the list price the list-price rule looks at
};

/// An issued invoice (from history) or an estimate (the open document) as it is printed.
struct PrintedDocument {
    bool estimate = false;
    int documentNo = 0;               ///< Invoice #
    int invoiceNumber = 0;            ///< Invoice No (invoices)
    QDate date;                       ///< invoices: Invoice Date; estimates: today
    QString reference;
    int mileage = 0;
    QString locationName;             ///< empty for "A", an unknown location and estimates
    QString customerName;
    QString invoiceAddress;
    QString shippingAddress;
    bool internalTransfer = false;    ///< issued with the internal-transfer payment code "p9"
    Money goods;
    Money vat;
    Money payable;
    QString payMethod;                ///< PaymentLU
    std::vector<PrintedLine> lines;

    // The System record and the Graphics record.
    print::CompanyLetterhead company;
    print::LetterheadGraphics graphics;
    QString terms;                    ///< Invoice Terms; Quote Terms for estimates
    bool groupLabour = false;
    bool printList = false;
    bool retailListColumn = false;    ///< ListColumn "Retail"

    bool isCredit() const { return payable < Money(); }
};

/// One line of a job sheet or picking list.
struct JobSheetLine {
    bool text = false;                ///< a text line ("s8")
    QString bin;
    QString partNo;
    std::optional<double> stockInHand;
    QString description;
    double quantity = 0;
};

/// The vehicle a workshop job sheet names.
struct JobSheetVehicle {
    QString vin, make, model, year, month, colour, engine, transmission;
};

/// An open document as its job sheet or picking list prints it.
struct JobSheet {
    int documentNo = 0;
    QString location;                 ///< the code asked for
    QString company;
    QString customerName;
    bool returnsFolder = false;       ///< the supplier-returns folder: a returns note
    QString reference;
    int mileage = 0;
    std::optional<JobSheetVehicle> vehicle;
    QDateTime printedAt;
    Money totalExVat;
    std::vector<JobSheetLine> lines;
};

/// The title of an invoice print: "Internal Transfer" for an internal transfer, otherwise
/// "Invoice" or "Credit Invoice", with "Copy " in front for copies.
QString InvoiceTitle(bool internalTransfer, bool credit, bool copy);

/// The title of a job sheet: "Returns Note", "Job Sheet" ("W"), "Picking list" ("P"), or
/// "Job Sheet and Picking List".
QString JobSheetTitle(bool returnsFolder, const QString &location);

/// The sales printouts: the invoice from history, the estimate from the open document, and the
/// job sheet / picking list. A printout is first prepared (everything read from the store and
/// the print settings loaded), then drawn on a surface as often as needed: the printer, the
/// preview and the PDF writer get the same pages.
class DocumentPrint {
public:
    explicit DocumentPrint(DocumentPrintContext context);

    /// The issued invoice with this Invoice # and the "INVOICE" settings. Refused, with the
    /// message, when history does not hold it or a setting is not a whole number.
    Outcome prepareInvoice(int invoiceNo);
    /// The issued invoice with this Invoice No (the number printed on it).
    Outcome prepareInvoiceByNumber(int invoiceNumber);
    /// The open document as an estimate, with the "INVOICE" settings.
    Outcome prepareEstimate(int invoiceNo);
    /// The open document's job sheet or picking list for the location code, with the
    /// "PICKINGLIST" settings.
    Outcome prepareJobSheet(int invoiceNo, const QString &location);

    bool isPrepared() const { return m_document.has_value() || m_jobSheet.has_value(); }
    /// The printer job's title: "Invoice" (invoices and estimates) or "Job sheet/Picking List".
    QString jobTitle() const;
    const print::PrintSettings &settings() const { return m_settings; }
    const std::optional<PrintedDocument> &document() const { return m_document; }
    const std::optional<JobSheet> &jobSheet() const { return m_jobSheet; }

    /// Draws the prepared printout `copies` times (job sheets once), each print starting on a
    /// new page and numbering its pages from 1: the first as a copy only when `firstIsCopy`,
    /// every later one as a copy. False when the job was aborted or the device failed.
    bool draw(print::Surface &surface, int copies = 1, bool firstIsCopy = false) const;

private:
    bool loadSettings(const QString &section, print::PrintSettings base, Outcome *failure);
    void readSystem(PrintedDocument &d);

    DocumentPrintContext m_ctx;
    print::PrintSettings m_settings;
    std::optional<PrintedDocument> m_document;
    std::optional<JobSheet> m_jobSheet;
};

} // namespace lumora::sales
