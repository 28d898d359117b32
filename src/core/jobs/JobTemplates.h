// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Services.h"
#include "base/Money.h"
#include "base/Codes.h"
#include "base/Outcome.h"
#include "print/Report.h"
#include "stock/PartFromStock.h"
#include "store/Row.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace lumora::platform {
class Clock;
class Prompter;
class Registry;
class Shell;
class Waiter;
}
namespace lumora::store {
class Sessions;
class Store;
}

namespace lumora::jobs {

/// What the job-template operations work with. Nothing here is owned.
struct JobContext : Services {
    explicit JobContext(const Services &s) : Services(s) {}
    JobContext(store::Store &s, platform::Prompter &p, const platform::Clock &c, platform::Waiter &w)
        : Services(s, p, c, w) {}

    /// This computer's settings ("Allow job cost", "Order Tracking"); null: their defaults.
    platform::Registry *registry = nullptr;
    /// Where text files written for the user go.
    QString reportsDirectory;
    /// This computer's name (stock movements carry it).
    QString computerName;
    /// Opens a written file for viewing; null: files are not offered for viewing.
    platform::Shell *shell = nullptr;
    /// The stock level review after a document line changed a part's stock; empty: none.
    std::function<void(const QString &partId)> stockLevelReview;
};

/// Named codes of the job templates.
namespace job_code {
inline const QString kStocked = LineType::Stocked;
inline const QString kNonStocked = LineType::NonStocked;
inline const QString kLabour = LineType::Labour;
inline const QString kOneOff = LineType::OneOff;
inline const QString kText = LineType::Text;
inline const QString kNoVat = QStringLiteral("v0");
} // namespace job_code

/// The messages of the job templates, character for character.
namespace job_text {
QString caption();               ///< "Job templates"
QString noJobs();                ///< "No jobs to add !"
QString deleteWholeJob();        ///< "This will delete the whole job\r\nAre you sure ?"
QString viewFileNow();           ///< "Would you like to view this file now ?"
QString printWithoutName();      ///< "Print without selecting a name ?"
QString estimateTitle();         ///< "Estimate"
QString proFormaTitle();         ///< "Proforma Invoice - (NOT a VAT invoice)"
QString menuReportName();        ///< "Menu Prices for Standard Jobs"
QString noCompanyName();         ///< "Your Company name here !"
QString availabilityCaption();   ///< "Availability advice"
QString availabilityLabel();     ///< the advice window's label
QString jobInUse();              ///< another workstation edits the job
QString documentInUse();         ///< the open document is held elsewhere
QString stockInUse();            ///< a stock record is held elsewhere
} // namespace job_text

/// The price tier a job is priced at.
enum class JobTerms {
    Retail, ///< "Retail": the stock's Retail Price
    Trade,  ///< "Trade": Trade Price
    Cost,   ///< "Cost" (only where this computer may show costs): Cost Price
    None,   ///< a customer on base or cost terms: stocked lines without a fixed price show nothing
};

/// The terms a customer's `Terms #` prices a quotation at: "t0" Retail, "t1" Trade, others none.
JobTerms TermsForCustomer(const QString &termsCode);

/// A job template's header (`Jobhead`).
struct JobHead {
    int jobNo = 0;
    QString description;
    QString notes;
    bool menuItem = false;
};

/// One stored line of a template (`Jobline`).
struct JobLine {
    int jobNo = 0;
    double lineNo = 0;
    double quantity = 0;
    QString partId;
    QString stockNo;
    QString description;
    Money unitPrice;
    Money costPrice;
    QString vatCode;
    QString type;

    store::Row toRow() const;
    static JobLine fromRow(const store::Row &row);
};

/// What the stock record of a line gives its display.
struct JobStockFacts {
    bool found = false;
    QString partNo;      ///< the part's number in the part-number table (else its Stock #)
    QString description;
    Money retail, trade, cost;
    QString type;
    QString supplier;
    double inHand = 0;
};

/// A line as the window, the quotation and the exports show it.
struct PricedJobLine {
    JobLine line;
    QString partNo;
    QString description;
    Money unitPrice; ///< the fixed price, else the stock price of the terms; two places
    Money goods;     ///< quantity × unit price, two places
    Money vat;       ///< goods × the VAT rate ÷ 100 when VAT is charged, two places
    double vatRate = 0;
};

/// The job's two totals.
struct JobTotals {
    Money exVat;
    Money withVat;
};

/// Prices one line: a fixed `Unit Price` (not 0) holds under every terms; otherwise the stock
/// price of the terms. VAT only when the customer is charged VAT.
PricedJobLine PriceJobLine(const JobLine &line, const JobStockFacts &stock, JobTerms terms, double vatRate,
                           bool chargeVat);
/// The sums of goods ("(ex VAT)") and of goods + VAT ("(with VAT)").
JobTotals SumJobLines(const std::vector<PricedJobLine> &lines);

/// The number a new line gets: 0 on an empty job; in insert mode the current line's number;
/// otherwise the last line's number + 1.
double NextJobLineNumber(const std::vector<double> &lineNos, std::optional<double> insertBefore);

/// The job as a list of parts, one text line per template line: quantity, part number,
/// description and unit price joined by commas when the unit price is not 0, otherwise the
/// description alone; nothing is quoted. Lines end with CR LF.
QString PartsListText(const std::vector<PricedJobLine> &lines);
/// The file name the export proposes: the first 14 characters of the description in lower
/// case, or "partlist".
QString PartsListFileName(const QString &jobDescription);

/// One job of the menu price list.
struct MenuPrice {
    QString description;
    Money price; ///< retail goods total
    Money total; ///< with VAT
};

/// The job library: templates, their lines, pricing, exports and templates made from invoices.
class JobLibrary {
public:
    explicit JobLibrary(JobContext &ctx);

    // ---- reading -----------------------------------------------------------------------------
    /// Every job by description; `menuOnly`: only those marked "Price List Item".
    std::vector<JobHead> jobs(bool menuOnly = false);
    std::optional<JobHead> job(int jobNo);
    /// The job whose description is exactly the text (upper case), else the first at or after it.
    std::optional<JobHead> nearest(const QString &text, bool menuOnly = false);
    /// A job named by its number or its description (lumora-admin).
    std::optional<JobHead> find(const QString &numberOrName);
    std::vector<JobLine> lines(int jobNo);
    JobStockFacts stockFacts(const QString &partId);
    /// The customer the job is priced for: the chosen one, else the first customer record.
    /// Whether that customer is charged VAT.
    bool chargesVat(std::optional<int> customerId);
    /// The job's lines priced for the terms and the customer.
    std::vector<PricedJobLine> priced(int jobNo, JobTerms terms, std::optional<int> customerId = std::nullopt);

    // ---- changing ----------------------------------------------------------------------------
    /// "&New Job": the next `Job #` and a header with the description; empty when the counter
    /// could not be had (nothing is created).
    std::optional<int> newJob(const QString &description);
    /// The edit-job window's OK: description (upper case) and notes.
    void updateJob(int jobNo, const QString &description, const QString &notes);
    void setMenuItem(int jobNo, bool on);
    /// "Delete selected job": asks first; the lines and then the header go in one transaction.
    Outcome deleteJob(int jobNo);
    /// Adds a line at the next number, or in insert mode at `insertBefore` after moving that
    /// line and every later one up by 1 (from the last down). Returns the new line's number.
    double addLine(int jobNo, JobLine line, std::optional<double> insertBefore = std::nullopt);
    /// A part picked in the part search: Part Id, quantity, and type and VAT code from stock.
    double addPart(int jobNo, const stock::PartFromStock &pick, std::optional<double> insertBefore = std::nullopt);
    /// "&Edit Job Line" on a stocked line: the part picked in the search takes the line's place
    /// (same number), in one transaction.
    void replaceWithPart(int jobNo, double lineNo, const stock::PartFromStock &pick);
    /// Writes the line with the same job and line number.
    void updateLine(const JobLine &line);
    void deleteLine(int jobNo, double lineNo);

    // ---- templates from invoices -------------------------------------------------------------
    /// "Make Job Template" / "Convert this invoice into a JOB template": a new job with the name
    /// and notes and a copy of every line of the invoice in `lineTable` ("HistLine", "ArchLine"
    /// or the open document's "InvLine"). A one-off line ("s5") becomes "s1"; each line keeps
    /// its VAT code ("v0" only when it has none). Empty when the counter could not be had.
    std::optional<int> makeFromInvoice(const QString &lineTable, int invoiceKey, const QString &name,
                                       const QString &notes);

    // ---- exports and lists -------------------------------------------------------------------
    /// Writes the parts list of the job to the file (priced at retail).
    Outcome exportPartsList(int jobNo, const QString &file, JobTerms terms = JobTerms::Retail);
    /// The jobs marked "Price List Item" with their retail totals, filled into the connection's
    /// private `MenuTemp` table (re-created for the run) and read back in description order.
    std::vector<MenuPrice> menuPrices();
    /// The menu price list report over those rows.
    print::Report menuPriceReport(const std::vector<MenuPrice> &rows);

    // ---- this computer -----------------------------------------------------------------------
    /// Whether this computer may show cost prices ("Allow job cost"; written false when absent).
    bool costAllowed();
    /// "Allow this computer to display COST Prices": asks the system password, then toggles.
    /// Empty when the password was refused.
    std::optional<bool> toggleCostAllowed();
    /// Whether this computer tracks parts on order ("Order Tracking", default on).
    bool orderTracking();

private:
    void renumberFrom(int jobNo, double from);
    double vatRate(const QString &code);

    JobContext &m_ctx;
    QHash<QString, double> m_vatRates;
    bool m_vatLoaded = false;
};

} // namespace lumora::jobs
