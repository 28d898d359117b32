// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Services.h"
#include "base/Money.h"
#include "sales/InvoiceData.h"
#include "sales/InvoiceEditor.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>
#include <vector>

namespace lumora::platform {
class Clock;
class Prompter;
class Registry;
class Waiter;
}
namespace lumora::store {
class Sessions;
class Store;
}

namespace lumora::sales {

struct EditorServices;

/// One open document as the list shows it.
struct OpenInvoiceRow {
    int invoiceNo = 0;
    int customerId = 0;
    QString customerName;
    QString reference;
    QString location;
    bool isEstimate() const { return location == QLatin1String("E"); }
};

/// The orders the grid titles choose.
enum class ListOrder {
    InvoiceNo, ///< "Invoice #", the normal order
    Reference, ///< title "Reference"
    Customer,  ///< title "Customer's Name": the header index "Customer" (by Customer ID)
};

/// Which open documents the list shows. Location codes are always bound values.
struct ListFilter {
    enum class Kind {
        Everything,             ///< every open document, deleted ones included
        AllButDeleted,          ///< main location "A" with estimates
        AllButDeletedEstimates, ///< main location "A" without estimates
        Location,               ///< one location
        LocationWithEstimates,  ///< one location and the estimates
        Deleted,                ///< the deleted documents ("Z")
    };
    Kind kind = Kind::Everything;
    QString code;

    /// The list's filter for a workstation location: "A" means every location.
    static ListFilter forLocation(const QString &code, bool showEstimates);
    static ListFilter deleted() { return {Kind::Deleted, QStringLiteral("Z")}; }

    /// The condition over the Invhead table (under `alias`), its values appended to `binds`;
    /// empty for Everything.
    QString sql(const store::Store &store, const QString &alias, QVariantList &binds) const;
};

/// The open documents the filter lets through, with their customers' names, in the order.
std::vector<OpenInvoiceRow> LoadOpenInvoices(store::Store &store, const ListFilter &filter,
                                             ListOrder order = ListOrder::InvoiceNo);
/// How many open documents the filter lets through.
int CountOpenInvoices(store::Store &store, const ListFilter &filter);

/// The approximate retail value of the open invoices of every location: quantity × unit price of
/// every line except one-off orders ("s5") of a document whose location is set and is neither
/// deleted nor an estimate; a line without a price counts at its part's current Retail Price.
Money ApproxRetailValue(store::Store &store);

/// The limits of the capacity check: a warning above `warnAbove`, a refusal above `refuseAbove`.
struct CapacityLimits {
    int warnAbove = 250;
    int refuseAbove = 280;
};
CapacityLimits CapacityLimitsFor(const QString &partPrefix);

/// The check before a new document: counts the open invoices (neither deleted nor estimates),
/// warns above the first limit and refuses above the second. True when the document may be made.
bool CheckCapacity(store::Store &store, platform::Prompter &prompter, const QString &partPrefix);

/// The warning at start-up when the list holds 160 documents or more; true when it was shown.
bool StartUpWarning(int listedDocuments, platform::Prompter &prompter);

/// The row to highlight in a sticky listing: one row after the first whose Invoice # is at or
/// after the last invoice worked on (the last row when there is none); -1 for an empty list.
int StickyRow(const std::vector<OpenInvoiceRow> &rows, int lastInvoice);

/// What the list does when the editor has closed.
struct AfterEditor {
    bool print = false;
    bool estimate = false;  ///< print with the estimate-printing flag set
    QString lastInvoice;    ///< the new "Last Invoice" value
};
/// 101 prints the issued invoice and clears "Last Invoice", but only when the issue really
/// happened; 108 prints the estimate; every other result remembers the document.
AfterEditor ActOnEditorResult(const EditorOutcome &outcome, int invoiceNo);

/// The list's messages.
QString CapacityWarningText();
QString CapacityRefusalText();
QString TooManyOpenInvoicesText();
QString InvoiceInUseElsewhereText();
QString LastInvoiceIssuedText();
QString ManualEmployeesText();
QString ProcessingHeading();

/// What a list command came to.
enum class ListCommand {
    Nothing,    ///< nothing to act on
    Refused,    ///< refused with a message
    Done,       ///< the editor or window ran
};

/// The open-invoice list: which documents it shows for this workstation, its counters and its
/// commands. The desktop window shows its rows and calls these; the windows it opens come in
/// through their interfaces.
class OpenInvoiceList {
public:
    struct Services : lumora::Services {
        Services(const lumora::Services &s, platform::Registry &r, InvoiceEditor &e, PartPicker &p,
                 JobTemplates &j, DocumentPrinter &d)
            : lumora::Services(s), registry(r), editor(e), partPicker(p), jobTemplates(j), printer(d)
        {
        }
        /// Record locks none: nothing is in use elsewhere; log empty: nothing is logged.
        Services(store::Store &st, platform::Registry &r, platform::Prompter &pr, const platform::Clock &c,
                 platform::Waiter &w, store::Sessions *sess, InvoiceEditor &e, PartPicker &p, JobTemplates &j,
                 DocumentPrinter &d, LogWriter logWriter = {})
            : lumora::Services(st, pr, c, w), registry(r), editor(e), partPicker(p), jobTemplates(j), printer(d)
        {
            sessions = sess;
            log = std::move(logWriter);
        }

        platform::Registry &registry;
        InvoiceEditor &editor;
        PartPicker &partPicker;
        JobTemplates &jobTemplates;
        DocumentPrinter &printer;
        /// The stock level review of a part a deleted document gave back; empty: none.
        std::function<void(const QString &partId)> reviewStockLevel{};
    };

    explicit OpenInvoiceList(Services services);
    /// The stock level review run for each part a deleted document gives back.
    void setStockLevelReview(std::function<void(const QString &partId)> review)
    {
        m_s.reviewStockLevel = std::move(review);
    }

    // ---- state ------------------------------------------------------------------------------
    const std::vector<OpenInvoiceRow> &rows() const { return m_rows; }
    /// The highlighted row; -1 when the list is empty.
    int current() const { return m_current; }
    void setCurrent(int row);
    /// The highlighted document; 0 when the list is empty.
    int highlightedInvoice() const;
    const QString &locationCode() const { return m_location; }
    /// The location's name for the heading.
    const QString &locationName() const { return m_locationName; }
    bool showEstimates() const { return m_showEstimates; }
    bool sticky() const { return m_sticky; }
    bool deletedView() const { return m_deletedView; }
    bool estimatePrinting() const { return m_estimatePrinting; }
    ListOrder order() const { return m_order; }
    const ListFilter &filter() const { return m_filter; }

    // ---- showing ----------------------------------------------------------------------------
    /// Reads the workstation's settings, applies its location and gives the start-up warning.
    void startUp();
    /// Shows the location's documents (and the estimates when they are shown), stores the code
    /// as this workstation's location and goes to the last row.
    void applyLocation(const QString &code);
    /// A letter typed in the list: switches to that location when the Location table holds it
    /// and it is not the deleted documents. True when it switched.
    bool letterKey(QChar letter);
    /// Shows or hides the estimates (stored for the workstation) and re-applies the location.
    void setShowEstimates(bool show);
    /// Flips the sticky listing (stored for the workstation); returns the new state.
    bool toggleSticky();
    /// Re-reads the list, keeping the highlighted document when it is still listed.
    void refresh();
    /// Re-reads the list and places the highlight: after the last invoice worked on in a sticky
    /// listing, else on the last row.
    void activate();
    /// The deleted documents only.
    void showDeleted();
    /// Back to the workstation's location.
    void returnToNormal();
    void setOrder(ListOrder order);
    /// "Display MANAGEMENT utilities": showing them needs the System password; hiding them
    /// returns the list to the normal view. Returns whether they are shown now.
    bool setManagementUtilities(bool show, const std::function<bool()> &askSystemPassword);

    /// The number of listed documents (EdNum).
    int listedCount() const { return int(m_rows.size()); }
    /// The approximate retail value of every open invoice (edvalue).
    Money approxRetailValue();

    // ---- commands ---------------------------------------------------------------------------
    /// "New Invoice" (at the workstation's location, "A" for "E" and "Z") or "New Estimate".
    ListCommand newDocument(bool estimate);
    /// "Open": the highlighted document, unless another workstation has it in use.
    ListCommand open();
    /// "Last": the last document worked on.
    ListCommand last();
    /// Parts (F3): a new document at the workstation's location for a part picked to sell.
    ListCommand sellPart();
    /// Jobs (F7): an invoice made from a job template, opened in the editor.
    ListCommand jobs();
    /// "Delete": the highlighted document (see DeleteOpenDocument), with the System password
    /// for a write-off and this computer's name for its movements. The list is re-read
    /// afterwards, except after a write-off. Nothing in the deleted-documents view.
    ListCommand deleteHighlighted(const std::function<bool()> &askSystemPassword, const QString &computerName);
    /// The highlighted customer to contact ("Contact", F8): customers 0-3 are the system's own.
    std::optional<int> contactCustomer() const;
    /// The highlighted customer whose notes F9 shows: only customers above 100.
    std::optional<int> notesCustomer() const;

private:
    void reload(int keepInvoice);
    void afterEditor(const EditorOutcome &outcome, int invoiceNo);
    bool capacityAllows();
    const OpenInvoiceRow *highlighted() const;
    EditorServices editorServices() const;

    Services m_s;
    InvoiceData m_data;
    std::vector<OpenInvoiceRow> m_rows;
    int m_current = -1;
    QString m_location = QStringLiteral("A");
    QString m_locationName;
    bool m_showEstimates = true;
    bool m_sticky = false;
    bool m_deletedView = false;
    bool m_estimatePrinting = false;
    ListOrder m_order = ListOrder::InvoiceNo;
    ListFilter m_filter;
};

} // namespace lumora::sales
