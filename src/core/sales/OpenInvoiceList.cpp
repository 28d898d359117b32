// SPDX-License-Identifier: GPL-3.0-or-later
#include "sales/OpenInvoiceList.h"

#include "base/Codes.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "sales/InvoiceEditing.h"
#include "sales/InvoiceIssuing.h"
#include "store/RecordLock.h"
#include "store/Sequence.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <algorithm>

namespace lumora::sales {

using store::Row;
using store::Store;

namespace {

using S = QString;

// These are the registry key names for this workstation's list settings.
const QString kThisComputer = QStringLiteral("ThisComputer");
const QString kFilter = QStringLiteral("Filter");
const QString kShowEstimates = QStringLiteral("ShowEstimates");
const QString kSticky = QStringLiteral("StickyInvoice");
const QString kLastInvoice = QStringLiteral("Last Invoice");

// These are location codes: the main location, estimates and deleted documents.
const QString kMain = QStringLiteral("A");
const QString kEstimate = QStringLiteral("E");
const QString kDeleted = QStringLiteral("Z");

} // namespace

// ---- filter -------------------------------------------------------------------------------

ListFilter ListFilter::forLocation(const QString &code, bool showEstimates)
{
    // The main code lists everything except deleted documents, and also hides estimates when they
    // are switched off. Any other code lists only its own location, with estimates added when
    // shown. For example, " a " with estimates hidden gives AllButDeletedEstimates with code "A".
    const QString c = code.trimmed().toUpper();
    if (c == kMain)
        return {showEstimates ? Kind::AllButDeleted : Kind::AllButDeletedEstimates, c};
    return {showEstimates ? Kind::LocationWithEstimates : Kind::Location, c};
}

// This returns a WHERE fragment and appends its values to binds in placeholder order, so the same
// list must go to exec. An empty result means no WHERE clause.
QString ListFilter::sql(const Store &store, const QString &alias, QVariantList &binds) const
{
    const QString loc = alias + QLatin1Char('.') + store.f(S("Invhead"), S("Location"));
    // A document without a location belongs to the main location, as issuing treats it.
    const QString set = S("COALESCE(") + loc + S(", '')");
    switch (kind) {
    case Kind::Everything:
        return {};
    case Kind::AllButDeleted:
        binds << kDeleted;
        return set + S(" <> ?");
    case Kind::AllButDeletedEstimates:
        binds << kDeleted << kEstimate;
        return set + S(" <> ? AND ") + set + S(" <> ?");
    case Kind::Location:
        binds << code;
        return loc + S(" = ?");
    case Kind::LocationWithEstimates:
        binds << code << kEstimate;
        return S("(") + loc + S(" = ? OR ") + loc + S(" = ?)");
    case Kind::Deleted:
        binds << kDeleted;
        return loc + S(" = ?");
    }
    return {};
}

// ---- queries ------------------------------------------------------------------------------

std::vector<OpenInvoiceRow> LoadOpenInvoices(Store &store, const ListFilter &filter, ListOrder order)
{
    auto hf = [&](const char *field) -> QString { return S("h.") + store.f(S("Invhead"), S(field)); };
    QVariantList binds;
    const QString where = filter.sql(store, S("h"), binds);
    // The LEFT JOIN keeps documents whose customer is not on file; their name reads as empty.
    // Result columns 0 to 4 follow this select order.
    QString sql = S("SELECT ") + hf("Invoice #") + S(", ") + hf("Customer ID") + S(", ") + hf("Reference") + S(", ")
        + hf("Location") + S(", c.") + store.f(S("Customer"), S("Name")) + S(" FROM ") + store.t(S("Invhead"))
        + S(" h LEFT JOIN ") + store.t(S("Customer")) + S(" c ON c.") + store.f(S("Customer"), S("Customer ID"))
        + S(" = ") + hf("Customer ID");
    if (!where.isEmpty())
        sql += S(" WHERE ") + where;
    switch (order) {
    case ListOrder::InvoiceNo:
        sql += S(" ORDER BY ") + hf("Invoice #");
        break;
    case ListOrder::Reference:
        // Blank values sort first on every backend.
        sql += S(" ORDER BY COALESCE(") + hf("Reference") + S(", ''), ") + hf("Invoice #");
        break;
    case ListOrder::Customer:
        // A null customer ID sorts as 0, and the invoice number breaks ties.
        sql += S(" ORDER BY COALESCE(") + hf("Customer ID") + S(", 0), ") + hf("Invoice #");
        break;
    }
    QSqlQuery q = store.exec(sql, binds);
    std::vector<OpenInvoiceRow> rows;
    while (q.next()) {
        OpenInvoiceRow r;
        r.invoiceNo = q.value(0).toInt();
        r.customerId = q.value(1).toInt();
        r.reference = q.value(2).toString();
        r.location = q.value(3).toString();
        r.customerName = q.value(4).toString();
        rows.push_back(std::move(r));
    }
    store.finishRead(q);
    return rows;
}

int CountOpenInvoices(Store &store, const ListFilter &filter)
{
    QVariantList binds;
    const QString where = filter.sql(store, S("h"), binds);
    QString sql = S("SELECT COUNT(*) FROM ") + store.t(S("Invhead")) + S(" h");
    if (!where.isEmpty())
        sql += S(" WHERE ") + where;
    QSqlQuery q = store.exec(sql, binds);
    // If no row comes back, the count is 0.
    return q.next() ? q.value(0).toInt() : 0;
}

// This sums quantity times unit price over the lines of documents that have a location other than
// deleted or estimate, skipping one-off lines. When a line's price is null or zero, the part's
// retail price is used instead. For example, 3 units at price 0 with a retail price of 4.50 add
// 13.50. A part missing from Stock adds nothing.
Money ApproxRetailValue(Store &store)
{
    auto lf = [&](const char *field) -> QString { return S("l.") + store.f(S("InvLine"), S(field)); };
    auto hf = [&](const char *field) -> QString { return S("h.") + store.f(S("Invhead"), S(field)); };
    const QString sql = S("SELECT ") + lf("Quantity") + S(", ") + lf("Unit Price") + S(", s.")
        + store.f(S("Stock"), S("Retail Price")) + S(" FROM ") + store.t(S("InvLine")) + S(" l JOIN ")
        + store.t(S("Invhead")) + S(" h ON ") + hf("Invoice #") + S(" = ") + lf("Invoice #") + S(" LEFT JOIN ")
        + store.t(S("Stock")) + S(" s ON s.") + store.f(S("Stock"), S("Part ID")) + S(" = ") + lf("Part ID")
        + S(" WHERE ") + hf("Location") + S(" IS NOT NULL AND ") + hf("Location") + S(" <> ? AND ") + hf("Location")
        + S(" <> ? AND ") + hf("Location") + S(" <> ? AND COALESCE(") + lf("Type #") + S(", '') <> ?");
    // These four values fill the four placeholders in order: the three location exclusions, then
    // the one-off line type.
    QSqlQuery q = store.exec(sql, {S(""), kDeleted, kEstimate, LineType::OneOff});
    const store::FieldDef &qty = store.field(S("InvLine"), S("Quantity"));
    const store::FieldDef &price = store.field(S("InvLine"), S("Unit Price"));
    const store::FieldDef &retail = store.field(S("Stock"), S("Retail Price"));
    Money total;
    while (q.next()) {
        // The raw column values pass through fromStored with their field definitions before being
        // read as numbers or Money.
        const double quantity = store.fromStored(qty, q.value(0)).toDouble();
        const QVariant p = store.fromStored(price, q.value(1));
        Money unit = p.isValid() ? p.value<Money>() : Money();
        if (unit.isZero()) {
            const QVariant r = store.fromStored(retail, q.value(2));
            unit = r.isValid() ? r.value<Money>() : Money();
        }
        total += unit * quantity;
    }
    store.finishRead(q);
    return total;
}

CapacityLimits CapacityLimitsFor(const QString &partPrefix)
{
    // For example, prefix "got7" warns above 300 open documents and refuses above 350; any other
    // prefix warns above 250 and refuses above 280.
    if (partPrefix.startsWith(QLatin1String("GOT"), Qt::CaseInsensitive))
        return {300, 350};
    return {250, 280};
}

bool CheckCapacity(Store &store, platform::Prompter &prompter, const QString &partPrefix)
{
    const CapacityLimits limits = CapacityLimitsFor(partPrefix);
    // Only main-filter documents are counted, which is everything except deleted documents and
    // estimates. With the default limits, 270 open documents shows the warning but allows the
    // document. At 290 both messages show and the result is false.
    const int open = CountOpenInvoices(store, {ListFilter::Kind::AllButDeletedEstimates, kMain});
    if (open > limits.warnAbove)
        prompter.warn(CapacityWarningText());
    if (open > limits.refuseAbove) {
        prompter.warn(CapacityRefusalText());
        return false;
    }
    return true;
}

bool StartUpWarning(int listedDocuments, platform::Prompter &prompter)
{
    // Only the warning is shown here, for 160 or more listed documents; the return value only
    // reports whether it appeared.
    if (listedDocuments < 160)
        return false;
    prompter.warn(TooManyOpenInvoicesText());
    return true;
}

// This finds the first row numbered at or after lastInvoice and moves one row below it, but never
// past the last row. For example, with rows 10, 12 and 15 and lastInvoice 12, index 1 matches and
// 2 is returned. With lastInvoice 20 nothing matches and 2 is returned. An empty list gives -1.
int StickyRow(const std::vector<OpenInvoiceRow> &rows, int lastInvoice)
{
    if (rows.empty())
        return -1;
    const int lastRow = int(rows.size()) - 1;
    for (int i = 0; i <= lastRow; ++i)
        if (rows[std::size_t(i)].invoiceNo >= lastInvoice)
            return std::min(i + 1, lastRow);
    return lastRow;
}

AfterEditor ActOnEditorResult(const EditorOutcome &outcome, int invoiceNo)
{
    AfterEditor a;
    a.lastInvoice = QString::number(invoiceNo);
    // A confirmed issue-and-print records "0" as the last invoice, so last() refuses it
    // afterwards. An estimate print is flagged so it prints as an estimate.
    if (outcome.result == EditorResult::IssueAndPrint && outcome.issueConfirmed) {
        a.print = true;
        a.lastInvoice = QStringLiteral("0");
    } else if (outcome.result == EditorResult::PrintEstimate) {
        a.print = true;
        a.estimate = true;
    }
    return a;
}

QString CapacityWarningText()
{
    return QStringLiteral("WARNING . . . . .\r\n\r\nSYSTEM RESOURCES COULD BE GETTING LOW !\r\n\r\n"
                          "Many more invoices may cause the system to be UNSTABLE !");
}

QString CapacityRefusalText()
{
    return QStringLiteral("SORRY . . . . .\r\n\r\nOUT OF RESOURCES !\r\nMaximum invoices on this system has been "
                          "exceeded\r\nNo more invoices can be added !\r\nYou are risking loosing data !");
}

QString TooManyOpenInvoicesText()
{
    return QStringLiteral("You have too many OPEN INVOICES\r\nSystem performance could be SLOW !\r\n\r\n"
                          "You could issue some invoices to improve SPEED !");
}

QString InvoiceInUseElsewhereText()
{
    return store::InvoiceInUseMessage();
}

QString LastInvoiceIssuedText()
{
    return QStringLiteral("The last invoice has been issued !\r\n    Please select another");
}

QString ManualEmployeesText()
{
    return QStringLiteral("If this job contains labour items you need to manually set the employees");
}

QString ProcessingHeading()
{
    return QStringLiteral("Processing........");
}

// ---- the list -----------------------------------------------------------------------------

OpenInvoiceList::OpenInvoiceList(Services services)
    : m_s(services), m_data(services.store, services.clock)
{
    // The filter is built from the member defaults; startUp() later replaces it with the settings
    // from the registry.
    m_filter = ListFilter::forLocation(m_location, m_showEstimates);
}

void OpenInvoiceList::setCurrent(int row)
{
    // The row is clamped into range, and an empty list gives -1. For example, asking for row 9 of
    // 5 rows selects row 4.
    m_current = m_rows.empty() ? -1 : std::clamp(row, 0, int(m_rows.size()) - 1);
}

const OpenInvoiceRow *OpenInvoiceList::highlighted() const
{
    return m_current >= 0 && m_current < int(m_rows.size()) ? &m_rows[std::size_t(m_current)] : nullptr;
}

int OpenInvoiceList::highlightedInvoice() const
{
    const OpenInvoiceRow *r = highlighted();
    return r ? r->invoiceNo : 0;
}

// The highlight follows keepInvoice if it is still listed. Otherwise it keeps the old index,
// clamped, or moves to the last row when nothing was highlighted.
void OpenInvoiceList::reload(int keepInvoice)
{
    const int oldRow = m_current;
    m_rows = LoadOpenInvoices(m_s.store, m_filter, m_order);
    for (int i = 0; i < int(m_rows.size()); ++i) {
        if (m_rows[std::size_t(i)].invoiceNo == keepInvoice) {
            m_current = i;
            return;
        }
    }
    // The highlighted document went (issued or deleted elsewhere): stay at the same place.
    setCurrent(oldRow < 0 ? int(m_rows.size()) - 1 : oldRow);
}

void OpenInvoiceList::startUp()
{
    // If the registry has no value, estimates are shown, sticky is off and the main location is
    // used. A blank stored filter also falls back to main.
    m_showEstimates = m_s.registry.flag(kThisComputer, kShowEstimates, true);
    m_sticky = m_s.registry.flag(kThisComputer, kSticky, false);
    QString code = m_s.registry.text(kThisComputer, kFilter, kMain).trimmed().toUpper();
    if (code.isEmpty())
        code = kMain;
    applyLocation(code);
    StartUpWarning(listedCount(), m_s.prompter);
}

// The location name is blank for a code not in the Location table. Applying a location always
// leaves the deleted view. It saves the code for the next startUp() and highlights the last row.
void OpenInvoiceList::applyLocation(const QString &code)
{
    const QString c = code.trimmed().toUpper();
    const auto loc = m_s.store.findKey(S("Location"), {c});
    m_locationName = loc ? loc->text(S("Location")) : QString();
    // Estimate printing is on exactly while the estimates location is shown.
    m_estimatePrinting = c == kEstimate;
    m_deletedView = false;
    m_location = c;
    m_filter = ListFilter::forLocation(c, m_showEstimates);
    m_s.registry.setValue(kThisComputer, kFilter, c);
    reload(0);
    setCurrent(int(m_rows.size()) - 1);
}

bool OpenInvoiceList::letterKey(QChar letter)
{
    if (!letter.isLetter())
        return false;
    const QString code = QString(letter).toUpper();
    if (code == kDeleted) // the deleted documents are reached through their menu only
        return false;
    // Only letters that exist as Location records change the view. The return value tells whether
    // the key was used.
    if (!m_s.store.findKey(S("Location"), {code}))
        return false;
    applyLocation(code);
    return true;
}

void OpenInvoiceList::setShowEstimates(bool show)
{
    if (show != m_showEstimates) {
        m_showEstimates = show;
        m_s.registry.setValue(kThisComputer, kShowEstimates, show);
    }
    // The location is reapplied even when the setting did not change, so the list is always
    // reloaded.
    applyLocation(m_location);
}

bool OpenInvoiceList::toggleSticky()
{
    m_sticky = !m_sticky;
    m_s.registry.setValue(kThisComputer, kSticky, m_sticky);
    return m_sticky;
}

void OpenInvoiceList::refresh()
{
    reload(highlightedInvoice());
}

void OpenInvoiceList::activate()
{
    reload(highlightedInvoice());
    // With sticky on, the highlight goes to one row past the last edited document, using
    // StickyRow. Otherwise it goes to the last row.
    if (m_sticky) {
        const int last = m_s.registry.text(kThisComputer, kLastInvoice, S("0")).toInt();
        setCurrent(StickyRow(m_rows, last));
    } else {
        setCurrent(int(m_rows.size()) - 1);
    }
}

void OpenInvoiceList::showDeleted()
{
    m_deletedView = true;
    m_estimatePrinting = false;
    // m_location is left as it was, so returnToNormal() brings back the location shown before.
    m_filter = ListFilter::deleted();
    reload(0);
    setCurrent(int(m_rows.size()) - 1);
}

void OpenInvoiceList::returnToNormal()
{
    applyLocation(m_location);
}

void OpenInvoiceList::setOrder(ListOrder order)
{
    m_order = order;
    reload(highlightedInvoice());
}

bool OpenInvoiceList::setManagementUtilities(bool show, const std::function<bool()> &askSystemPassword)
{
    if (!show) {
        returnToNormal();
        return false;
    }
    // Showing the utilities requires a callback that returns true; a missing callback gives false.
    return askSystemPassword && askSystemPassword();
}

Money OpenInvoiceList::approxRetailValue()
{
    return ApproxRetailValue(m_s.store);
}

bool OpenInvoiceList::capacityAllows()
{
    return CheckCapacity(m_s.store, m_s.prompter, m_data.partPrefix());
}

void OpenInvoiceList::afterEditor(const EditorOutcome &outcome, int invoiceNo)
{
    const AfterEditor act = ActOnEditorResult(outcome, invoiceNo);
    if (act.print) {
        // The estimate-printing flag is raised for the estimate print only and then restored.
        const bool saved = m_estimatePrinting;
        if (act.estimate)
            m_estimatePrinting = true;
        m_s.printer.printDocument(invoiceNo, act.estimate);
        m_estimatePrinting = saved;
    }
    // The printing happens before the last invoice is saved to the registry.
    m_s.registry.setValue(kThisComputer, kLastInvoice, act.lastInvoice);
}

ListCommand OpenInvoiceList::newDocument(bool estimate)
{
    if (!capacityAllows())
        return ListCommand::Refused;
    // An estimate always goes to the estimates location. A normal document created from the
    // estimates or deleted view goes to the main location, and otherwise to the current one.
    const QString location = estimate ? kEstimate
        : (m_location == kEstimate || m_location == kDeleted) ? kMain
                                                               : m_location;
    const EditorOutcome outcome = m_s.editor.editNew(location);
    if (outcome.invoiceNo > 0)
        afterEditor(outcome, outcome.invoiceNo);
    return ListCommand::Done;
}

ListCommand OpenInvoiceList::open()
{
    const OpenInvoiceRow *row = highlighted();
    if (!row)
        return ListCommand::Nothing;
    const int invoiceNo = row->invoiceNo;
    // The lock check runs only when a sessions service is present.
    if (m_s.sessions && m_s.sessions->isLockedByAnyone(S("Invhead"), QString::number(invoiceNo))) {
        m_s.prompter.inform(InvoiceInUseElsewhereText());
        return ListCommand::Refused;
    }
    afterEditor(m_s.editor.editExisting(invoiceNo), invoiceNo);
    return ListCommand::Done;
}

ListCommand OpenInvoiceList::last()
{
    int invoiceNo = 0;
    // The saved last invoice is used before the highlighted row. A saved "0", left by an
    // issue-and-print, is refused here.
    if (m_s.registry.contains(kThisComputer, kLastInvoice))
        invoiceNo = m_s.registry.text(kThisComputer, kLastInvoice).trimmed().toInt();
    else
        invoiceNo = highlightedInvoice();
    // A document issued since (without print) or deleted elsewhere is no longer there to open.
    if (invoiceNo == 0 || !m_data.header(invoiceNo)) {
        m_s.prompter.error(LastInvoiceIssuedText());
        return ListCommand::Refused;
    }
    afterEditor(m_s.editor.editExisting(invoiceNo), invoiceNo);
    return ListCommand::Done;
}

ListCommand OpenInvoiceList::sellPart()
{
    // The steps run in this order: pick the part, check capacity, take the next number, then
    // insert the header before the editor opens with the part.
    const std::optional<PickedPart> part = m_s.partPicker.pickPartToSell();
    if (!part)
        return ListCommand::Nothing;
    if (!capacityAllows())
        return ListCommand::Refused;
    const int invoiceNo = store::NextSequenceNumber(m_s.store, m_s.prompter, m_s.waiter, S("Invoice #"));
    if (invoiceNo < 0)
        return ListCommand::Refused;
    m_s.store.insert(S("Invhead"), m_data.newHeader(invoiceNo, m_location));
    const EditorOutcome outcome = m_s.editor.editNewWithPart(invoiceNo, *part);
    if (outcome.result == EditorResult::Cancel) {
        // The new document is abandoned whole: the stock its lines hold goes back first (an
        // estimate holds none), then the lines and the header go.
        const auto header = m_data.header(invoiceNo);
        if (header && header->text(S("Location")) != kEstimate) {
            EditorServices es = editorServices();
            if (!ReturnAllLinesAndDelete(es, invoiceNo).isDone()) {
                // A stock record is held elsewhere: the document stays, with its lines.
                afterEditor(outcome, invoiceNo);
                return ListCommand::Refused;
            }
        }
        // The lines and the header are removed in one transaction, so a cancelled document leaves
        // nothing behind.
        store::Transaction tx(m_s.store);
        m_s.store.remove(S("InvLine"), {{S("Invoice #"), S("="), invoiceNo}});
        m_s.store.remove(S("Invhead"), {{S("Invoice #"), S("="), invoiceNo}});
        tx.commit();
        return ListCommand::Done;
    }
    afterEditor(outcome, invoiceNo);
    return ListCommand::Done;
}

ListCommand OpenInvoiceList::jobs()
{
    if (!capacityAllows())
        return ListCommand::Refused;
    const std::optional<int> invoiceNo = m_s.jobTemplates.createInvoiceFromJob();
    if (!invoiceNo)
        return ListCommand::Nothing;
    const auto system = m_s.store.first(S("System"));
    if (system && system->logical(S("Labour")))
        m_s.prompter.inform(ManualEmployeesText());
    afterEditor(m_s.editor.editExisting(*invoiceNo), *invoiceNo);
    // This reloads without keeping a highlight and then moves to the last row.
    reload(0);
    setCurrent(int(m_rows.size()) - 1);
    return ListCommand::Done;
}

ListCommand OpenInvoiceList::deleteHighlighted(const std::function<bool()> &askSystemPassword,
                                               const QString &computerName)
{
    const OpenInvoiceRow *row = highlighted();
    // Nothing is deleted while the deleted documents are shown.
    if (!row || m_deletedView)
        return ListCommand::Nothing;
    EditorServices es = editorServices();
    const DeleteDocumentResult result = DeleteOpenDocument(es, row->invoiceNo, askSystemPassword, computerName);
    // The list is refreshed after every result except a write-off. Only Refused is passed back as
    // a refusal.
    if (result != DeleteDocumentResult::WrittenOff)
        refresh();
    return result == DeleteDocumentResult::Refused ? ListCommand::Refused : ListCommand::Done;
}

EditorServices OpenInvoiceList::editorServices() const
{
    // The editor services are copied, then given this list's registry and stock-level review,
    // which the delete and return routines take.
    EditorServices es(m_s.services());
    es.registry = &m_s.registry;
    es.reviewStockLevel = m_s.reviewStockLevel;
    return es;
}

std::optional<int> OpenInvoiceList::contactCustomer() const
{
    const OpenInvoiceRow *row = highlighted();
    // Customer IDs below 4 give no contact customer, and notesCustomer() below only accepts IDs
    // above 100.
    if (!row || row->customerId < 4)
        return std::nullopt;
    return row->customerId;
}

std::optional<int> OpenInvoiceList::notesCustomer() const
{
    const OpenInvoiceRow *row = highlighted();
    if (!row || row->customerId <= 100)
        return std::nullopt;
    return row->customerId;
}

} // namespace lumora::sales
