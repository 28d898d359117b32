// SPDX-License-Identifier: GPL-3.0-or-later
#include "sales/InvoiceEditing.h"

#include "app/Workstations.h"
#include "base/Codes.h"
#include "customers/CustomerRecord.h"
#include "customers/Vehicles.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "print/NumberFormat.h"
#include "sales/InvoiceLines.h"
#include "stock/OrderCalculation.h"
#include "stock/StockLevels.h"
#include "store/RecordLock.h"
#include "store/Sequence.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <cmath>

namespace lumora::sales {

namespace {
using S = QString;
using store::Row;

// Table and field names shared by every query in this file; "Invoice #" is the key of Invhead and
// also the field that ties InvLine and Orders records to their document.
const QString kInvhead = S("Invhead");
const QString kInvLine = S("InvLine");
const QString kCustomer = S("Customer");
const QString kNo = S("Invoice #");
const QString kCustId = S("Customer ID");
const QString kRef = S("Reference");
const QString kLocation = S("Location");
const QString kSaleType = S("SaleType");
const QString kThisComputer = S("ThisComputer");
// A Reference marker: close writes it on a document kept with no lines and no reference, and
// activate clears it again when the document is reopened.
const QString kEmpty = S("#EMPTY#");
// A Reference marker that close clears on a kept empty document, and that is never copied back to
// the customer's Ref.
const QString kOrder = S("#ORDER#");

// Customers 1 to 3 are fixed system customers: their addresses live on the document header rather
// than the customer record, and their terms and account/cash choice are not changed here. For
// example, 3 gives true and 4 gives false.
bool isSystemCustomer(int id)
{
    return id >= 1 && id <= 3;
}
} // namespace

namespace editor_text {
// The user-facing texts below are passed to the prompter, and most refusals also return the same
// text through Outcome::refused.
QString sequenceFailedLog() { return S("DATA ERROR - Sequal failed to get invoice #(from New Invoice procedure)"); }
// Takes its text from the store layer, so this editor and the record-lock code report a held
// document with the same words.
QString inUseElsewhere() { return store::InvoiceInUseMessage(); }
QString customerBeingEdited() { return S("Sorry, this customer is being edited by another user! - Please try later"); }
QString specialTerms()
{
    return S("      Special terms selected !\r\nPlease close the invoice and use\r\ncustomer records to edit the terms");
}
QString cannotBeEstimate()
{
    return S("Sorry, this invoice has stock items or one off orders\r\nit cannot be converted to an Estimate");
}
QString deletedCannotChange(int invoiceNo)
{
    return S("Document %1 is deleted and cannot be changed").arg(invoiceNo);
}
QString convertQuote()
{
    return S("Converting this QUOTE to an invoice will allocate\r\nstock and create one off orders. This is NOT "
             "reversable !\r\nAre you sure you wish to CONVERT now ?");
}
QString alreadyOpen(const QString &kind)
{
    return S("This customer already has an ") + kind + S(" open\r\n") + S("     Would you like to use it ?");
}
QString switchNotPossible(const QString &kind)
{
    return S("Sorry, switch not possible. The ") + kind + S(" is\r\n") + S("currently being edited elsewhere");
}
QString addItemsToPrevious(const QString &kind) { return S("Do you want to add these items to the previous ") + kind + S(" ?"); }
QString previousNotTransfer(const QString &kind)
{
    return S("You have chosen to use a PREVIOUS ") + kind + S(" but not to transfer\r\n") + S("these parts. Proceed ?");
}
QString deleteEmpty(const QString &kind) { return S("Delete this empty ") + kind + S(" ?"); }
QString cannotReturnToStock()
{
    return S("Cannot return part to stock because another user is editing this part !\r\nPlease try later.");
}
QString noNotes(const QString &customerName) { return S("No notes available on ") + customerName; }
QString noVehicleData() { return S("Sorry, cannot record vehicle data for this customer"); }
QString buildInvoiceFirst() { return S("Please build the invoice before trying to convert to a template"); }
QString noPreviousInvoices() { return S("No previous invoices exist for this customer"); }
QString selectClientFirst() { return S("Please select a client first"); }
} // namespace editor_text

// True when at least one Histhead record carries the current document's customer id; the id is
// read from the header on each call.
bool InvoiceEditing::customerHasHistory()
{
    return m_s.store.count(S("Histhead"), {store::Equals(kCustId, customerId())}) > 0;
}

// Empty when there is no document or no such customer, because customer() then gives an empty Row.
QString InvoiceEditing::customerRef()
{
    return customer(customerId()).text(S("Ref"));
}

// Splits on CRLF, LF or CR; CRLF comes first in the pattern, so it counts as one break. Text of up
// to 7 lines is returned untouched, with its own separators. Longer text keeps its first 7 lines,
// joined with CRLF; for example, "a\nb\n…\ni" (9 lines) becomes "a\r\nb\r\n…\r\ng".
QString LimitAddressLines(const QString &text)
{
    QStringList lines = text.split(QRegularExpression(S("\r\n|\n|\r")));
    if (lines.size() <= 7)
        return text;
    lines = lines.mid(0, 7);
    return lines.join(S("\r\n"));
}

// m_data is built from fields of m_s after the move, so it depends on m_s being declared before
// m_data in the class.
InvoiceEditing::InvoiceEditing(EditorServices services) : m_s(std::move(services)), m_data(m_s.store, m_s.clock) {}

// A destructor must not throw, so a store failure while releasing the lock is swallowed here.
InvoiceEditing::~InvoiceEditing()
{
    try {
        release();
    } catch (const store::StoreError &) {
        // The connection is gone; the lock dies with the session.
    }
}

// Entries are dropped when no log is configured.
void InvoiceEditing::writeLog(const QString &entry) const
{
    if (m_s.log)
        m_s.writeLog(entry);
}

// Resets the per-document state for a newly held document. m_invoiceNo must be set before header()
// is read, and stock adjustment starts on and is switched off only for an estimate (location "E").
void InvoiceEditing::take(int invoiceNo)
{
    m_invoiceNo = invoiceNo;
    m_closedByInactivity = false;
    m_stockAdjust = true;
    const Row h = header();
    m_estimate = h.text(kLocation) == QLatin1String("E");
    // A deleted document is only ever looked at: every change below refuses.
    if (h.text(kLocation) == DocLocation::Deleted)
        m_deletedView = true;
    if (m_estimate)
        m_stockAdjust = false;
    // The Account/Cash label comes from the customer of the header just read.
    refreshAccountCash();
}

// Lets go of the current document's record lock; the document number itself is cleared by the
// callers.
void InvoiceEditing::release()
{
    m_lock.release();
}

// The number comes from the drawInvoiceNumber hook when one is supplied, otherwise from the
// "Invoice #" sequence. A negative number means no number was drawn: the failure is logged and no
// record is written. The lock key is the number as text, the same key openExisting and document
// deletion use.
bool InvoiceEditing::openNew(const QString &location)
{
    const int number = m_s.drawInvoiceNumber
        ? m_s.drawInvoiceNumber()
        : store::NextSequenceNumber(m_s.store, m_s.prompter, m_s.waiter, kNo);
    if (number < 0) {
        writeLog(editor_text::sequenceFailedLog());
        return false;
    }
    m_s.store.insert(kInvhead, m_data.newHeader(number, location));
    m_lock = store::RecordLock(m_s.sessions, kInvhead, QString::number(number));
    take(number);
    // For example, location "E" with number 120 logs "NEW ESTIMATE 120".
    writeLog((location == QLatin1String("E") ? S("NEW ESTIMATE ") : S("NEW INVOICE ")) + QString::number(number));
    return true;
}

// The lock is held in a local until the header is known to exist; only then does it replace
// m_lock. Until then the editor's current document and lock stay as they were. A missing document
// is refused without a prompt.
Outcome InvoiceEditing::openExisting(int invoiceNo)
{
    store::RecordLock lock(m_s.sessions, kInvhead, QString::number(invoiceNo));
    if (!lock) {
        m_s.prompter.inform(editor_text::inUseElsewhere());
        return Outcome::refused(editor_text::inUseElsewhere());
    }
    if (!m_data.header(invoiceNo))
        return Outcome::refused(S("There is no open document %1").arg(invoiceNo));
    m_lock = std::move(lock);
    take(invoiceNo);
    writeLog(QString::number(invoiceNo) + S(" OPENED"));
    return Outcome::done();
}

// Taking over a document goes through the same locking and checks as opening one.
Outcome InvoiceEditing::adopt(int invoiceNo)
{
    return openExisting(invoiceNo);
}

// With no document (number 0 after close) or a vanished header, this gives an empty Row rather
// than failing, so callers read blank fields.
Row InvoiceEditing::header()
{
    if (m_invoiceNo <= 0)
        return {};
    return m_data.header(m_invoiceNo).value_or(Row{});
}

// Loads the current document through InvoiceData; the result is empty when its header no longer
// exists.
std::optional<Document> InvoiceEditing::document(bool listPriceOff)
{
    return m_data.load(m_invoiceNo, listPriceOff);
}

// Read fresh from the header on every call. leaveCustomerBox treats 0 as "no customer chosen yet".
int InvoiceEditing::customerId()
{
    return header().integer(kCustId);
}

// Used to decide whether the document counts as empty when closing, converting or switching.
int InvoiceEditing::lineCount()
{
    return int(m_s.store.count(kInvLine, {store::Equals(kNo, m_invoiceNo)}));
}

// Writes only the fields present in values, and only to the current document's header.
void InvoiceEditing::updateHeader(const Row &values)
{
    m_s.store.update(kInvhead, values, {store::Equals(kNo, m_invoiceNo)});
}

// An empty Row when no such customer exists.
Row InvoiceEditing::customer(int id)
{
    return m_s.store.findKey(kCustomer, {id}).value_or(Row{});
}

QString InvoiceEditing::customerNameOf(int id)
{
    return customer(id).text(S("Name"));
}

// Without a Sessions object, nothing counts as locked.
bool InvoiceEditing::lockedByAnyone(const QString &table, const QString &key)
{
    return m_s.sessions && IsRecordLockedByAnyone(*m_s.sessions, table, key);
}

// False when there is no System record.
bool InvoiceEditing::systemFlag(const QString &field)
{
    const auto sys = m_s.store.first(S("System"));
    return sys && sys->logical(field);
}

// The word used in prompts and logs for the current document.
QString InvoiceEditing::kind() const
{
    return m_estimate ? S("Estimate") : S("Invoice");
}

// Caches "Account" or "Cash" from the customer's Account? flag. It must be rerun after any change
// of customer, as chooseCustomer, leaveCustomerBox and take do.
void InvoiceEditing::refreshAccountCash()
{
    const Row c = customer(customerId());
    m_accountCash = c.logical(S("Account?")) ? S("Account") : S("Cash");
}

// Re-derives the estimate and deleted-view flags from the stored header. Unlike take, it does not
// switch stock adjustment back on for an invoice.
void InvoiceEditing::activate()
{
    m_closedByInactivity = false;
    const Row h = header();
    m_estimate = h.text(kLocation) == QLatin1String("E");
    // A deleted document is only ever looked at: every change below refuses.
    if (h.text(kLocation) == DocLocation::Deleted)
        m_deletedView = true;
    if (m_estimate)
        m_stockAdjust = false;
    // Clears the empty-document marker that close wrote, so a reopened document shows a blank
    // reference.
    if (h.text(kRef) == kEmpty && !m_deletedView)
        updateHeader(Row{{kRef, QVariant()}});
}

// Rebuilt from the header, customer, System record and registry on each call. For an estimate it
// also switches m_stockAdjust off as a side effect.
EditorWindowState InvoiceEditing::windowState()
{
    EditorWindowState st;
    const Row h = header();
    const int id = h.integer(kCustId);
    const Row c = customer(id);
    const QString terms = c.text(S("Terms #"));
    const QString date = h.value(S("Date")).toDate().toString(S("dd/MM/yyyy"));
    st.customerId = id;
    st.customerName = c.text(S("Name"));
    st.terms = terms;
    st.readOnly = m_deletedView;
    st.estimate = m_estimate;
    // Customer 3 prints a returns note and cannot be issued.
    if (id == 3) {
        st.quickPrintCaption = S("Returns Note");
        st.issueEnabled = false;
    } else {
        st.quickPrintCaption = S("Pick &List - Job Sheet");
        st.issueEnabled = !m_deletedView;
    }
    // The terms box is off for system customers and for customers on Base or Cost terms; for
    // example, customer 7 on Trade terms can change terms, but on Cost terms cannot.
    st.termsEnabled = !isSystemCustomer(id) && terms != Terms::Base && terms != Terms::Cost;
    st.accountCashEnabled = !isSystemCustomer(id) && terms != Terms::Cost;
    st.accountCash = m_accountCash;
    const auto sys = m_s.store.first(S("System"));
    st.staffVisible = sys && sys->logical(S("Labour")) && lineCount() > 0;
    st.savePlaceVisible = !h.text(kSaleType).isEmpty() && h.text(kSaleType) != SaleType::Home;
    // The Retail/Trade headings appear only when System ListColumn is "Retail" (in any case) and
    // the customer is on Trade terms; in every other case the columns are List/Our Price.
    const bool retailColumns = sys && sys->text(S("ListColumn")).compare(S("Retail"), Qt::CaseInsensitive) == 0;
    if (retailColumns && terms == Terms::Trade) {
        st.column4 = S("Retail");
        st.column5 = S("Trade");
    } else {
        st.column4 = S("List");
        st.column5 = S("Our Price");
    }
    // Reads a per-workstation flag from the registry's ThisComputer section, falling back to the
    // given default when there is no registry.
    auto flag = [this](const char *name, bool def) {
        return m_s.registry ? m_s.registry->flag(kThisComputer, S(name), def) : def;
    };
    if (m_estimate) {
        st.panelColour = kEstimatePanelColour;
        m_stockAdjust = false;
        st.blinkWarning = true;
        st.issueCaption = S("Print");
        st.reminderVisible = false;
        st.caption = S("Estimate created on ") + date;
        st.printerDialogChecked = true;
        st.optionsEnabled = false;
        st.payMethodChecked = false;
    } else {
        st.panelColour = kInvoicePanelColour;
        st.issueCaption = S("Issue");
        // On an invoice, the warning blinks when stock adjustment is off.
        st.blinkWarning = !m_stockAdjust;
        st.reminderVisible = sys && sys->logical(S("Reminder"));
        st.caption = S("Invoice created on ") + date;
        st.printerDialogChecked = flag("Invoice Show Printer", false);
        st.payMethodChecked = flag("Print Pay Method", true);
        st.optionsEnabled = !m_deletedView;
    }
    st.stockAdjust = m_stockAdjust;
    return st;
}

// ---- customer --------------------------------------------------------------------------------

Outcome InvoiceEditing::chooseCustomer(int customerId, int heldBefore)
{
    // A deleted document refuses every change.
    if (m_deletedView)
        return Outcome::refused(editor_text::deletedCannotChange(m_invoiceNo));
    // On refusal, the header is set back to heldBefore, so the box returns to the customer held
    // before the choice.
    if (lockedByAnyone(kCustomer, QString::number(customerId))) {
        m_s.prompter.inform(editor_text::customerBeingEdited());
        updateHeader(Row{{kCustId, heldBefore}});
        refreshAccountCash();
        return Outcome::refused(editor_text::customerBeingEdited());
    }
    int id = customerId;
    if (id == 99) {
        // The first customer of the box's list, in name order.
        const auto first = m_s.store.first(kCustomer, {{kCustId, S("<>"), 99}}, {{S("Name")}});
        if (first)
            id = first->integer(kCustId);
    }
    Row values{{kCustId, id}};
    const Row h = header();
    // Location "W" takes the reference from the customer's vehicles: two or more give the "select
    // !" prompt, one gives its RegNo, none gives a null reference. Other locations copy the
    // customer's Ref, or null when it is empty.
    if (h.text(kLocation) != QLatin1String("W")) {
        const QString ref = customer(id).text(S("Ref"));
        values.set(kRef, ref.isEmpty() ? QVariant() : QVariant(ref));
    } else {
        const auto vehicles = customers::VehiclesOf(m_s.store, id);
        if (vehicles.size() >= 2)
            values.set(kRef, S("select !"));
        else if (vehicles.size() == 1)
            values.set(kRef, vehicles.front().text(S("RegNo")));
        else
            values.set(kRef, QVariant());
    }
    // A counter customer starts with a blank address on this document: the address is the
    // document's own, never the shared customer record's.
    if (isSystemCustomer(id) && !isSystemCustomer(h.integer(kCustId))) {
        // This applies only when moving from a regular customer to a system customer; for example,
        // a move from customer 2 to customer 1 keeps the address already typed.
        values.set(S("Invoice Address"), QVariant());
        values.set(S("Shipping Address"), QVariant());
    }
    // All collected fields go to the header in one update.
    updateHeader(values);
    refreshAccountCash();
    writeLog(QString::number(m_invoiceNo) + S(" - INVOICE - name change to ") + customerNameOf(id));
    return Outcome::done();
}

// Settles the customer once the box is left. With no customer yet, the newCustomer callback may
// make one, and the document falls back to customer 1 when there is no callback or it gives
// nothing. The customer's Ref replaces the document's reference only when it is non-empty. After
// that, a non-estimate document of a regular customer looks for another open document of the same
// customer to switch to.
Outcome InvoiceEditing::leaveCustomerBox(const std::function<std::optional<int>()> &newCustomer,
                                         const ListFilter &listFilter)
{
    int id = customerId();
    if (id == 0) {
        const std::optional<int> made = newCustomer ? newCustomer() : std::nullopt;
        id = made.value_or(1);
        updateHeader(Row{{kCustId, id}});
    }
    const Row c = customer(id);
    if (!c.text(S("Ref")).isEmpty())
        updateHeader(Row{{kRef, c.text(S("Ref"))}});
    refreshAccountCash();
    if (id < customers::kFirstCustomerId || m_estimate || m_deletedView)
        return Outcome::done();

    // An open document of the same customer among those the list shows; this one excluded.
    QVariantList binds;
    // Field and table names come from the store's mapping. Because the two placeholders appear
    // before the filter's condition, their values are added to binds before listFilter.sql appends
    // its own.
    QString sql = S("SELECT ") + m_s.store.f(kInvhead, kNo) + S(", ") + m_s.store.f(kInvhead, kLocation) + S(" FROM ")
        + m_s.store.t(kInvhead) + S(" h WHERE h.") + m_s.store.f(kInvhead, kCustId) + S(" = ? AND h.")
        + m_s.store.f(kInvhead, kNo) + S(" <> ?");
    binds << id << m_invoiceNo;
    const QString cond = listFilter.sql(m_s.store, S("h"), binds);
    if (!cond.isEmpty())
        sql += S(" AND (") + cond + S(")");
    sql += S(" ORDER BY h.") + m_s.store.f(kInvhead, kNo);
    QSqlQuery q = m_s.store.exec(sql, binds);
    // Only the lowest-numbered match is considered; if it is an estimate, no switch is offered,
    // even when a higher-numbered invoice also matches.
    if (!q.next())
        return Outcome::done();
    const int earlier = q.value(0).toInt();
    const QString earlierLocation = q.value(1).toString();
    // The query is finished before switchToEarlier runs further statements on the store.
    q.finish();
    if (earlierLocation == QLatin1String("E"))
        return Outcome::done();
    return switchToEarlier(earlier, id);
}

// Moves this editor onto the earlier open document of the same customer. Its lines are either
// moved there, or given back to stock and removed, and the current header is then deleted.
// Declining the final confirmation switches to the earlier document and leaves the current one
// untouched.
Outcome InvoiceEditing::switchToEarlier(int earlier, int id)
{
    const QString k = S("Invoice");
    const QString name = customerNameOf(id);
    const QString num = QString::number(m_invoiceNo);
    if (!m_s.prompter.confirm(editor_text::alreadyOpen(k))) {
        writeLog(num + S(" - INVOICE - user selected to NOT use earlier invoice - ") + name);
        return Outcome::done();
    }
    const QString earlierKey = QString::number(earlier);
    // The pre-check gives a quick refusal; the lock below still decides, because another editor
    // can take the document between the check and the lock.
    if (lockedByAnyone(kInvhead, earlierKey)) {
        m_s.prompter.inform(editor_text::switchNotPossible(k));
        return Outcome::refused(editor_text::switchNotPossible(k));
    }
    // From here this editor holds the earlier document too; it lets go of it on any way out
    // but the switch.
    store::RecordLock earlierLock(m_s.sessions, kInvhead, earlierKey);
    if (!earlierLock) {
        m_s.prompter.inform(editor_text::switchNotPossible(k));
        return Outcome::refused(editor_text::switchNotPossible(k));
    }
    writeLog(num + S(" - INVOICE - user selected to use earlier ") + k + S(" - ") + name);

    bool transfer = true;
    if (lineCount() > 0) {
        transfer = m_s.prompter.confirm(editor_text::addItemsToPrevious(k));
        if (!transfer && !m_s.prompter.confirm(editor_text::previousNotTransfer(k))) {
            // Use the earlier document; the current one stays as it is.
            release();
            m_lock = std::move(earlierLock);
            take(earlier);
            activate();
            return Outcome::done();
        }
    }
    {
        if (!transfer) {
            // ReturnAllLinesAndDelete commits its own transaction before the one below opens. If
            // it refuses, earlierLock is let go when this method returns and the current document
            // keeps its lines.
            const Outcome returned = ReturnAllLinesAndDelete(m_s, m_invoiceNo);
            if (!returned.isDone())
                return returned;
        }
        store::Transaction tx(m_s.store);
        if (transfer) {
            // The moved lines follow the earlier document's last line: last + 1, + 2, … for each
            // whole line number, so that a text item's lines (x, x.01, …) and a part's export note
            // lines stay together under their new number.
            const auto last = m_s.store.first(kInvLine, {store::Equals(kNo, earlier)}, {{S("Line #"), true}});
            const double base = last ? std::floor(std::round(last->number(S("Line #")) * 100.0) / 100.0) : 0;
            const auto lines = m_s.store.select(kInvLine, {store::Equals(kNo, m_invoiceNo)}, {{S("Line #")}});
            double next = base;
            // Starting at -1 makes the first line always open a new whole number.
            double previousWhole = -1;
            for (const Row &line : lines) {
                const double n = std::round(line.number(S("Line #")) * 100.0) / 100.0;
                const double whole = std::floor(n);
                if (whole != previousWhole) {
                    next += 1;
                    previousWhole = whole;
                }
                // Keeps the fractional part to two decimals; for example, n = 2.01, whole = 2 and
                // next = 6 give 6.01.
                const double moved = std::round((next + (n - whole)) * 100.0) / 100.0;
                // The row is matched by its stored Line # value, not the rounded one, so exactly
                // that row moves.
                m_s.store.update(kInvLine, Row{{kNo, earlier}, {S("Line #"), moved}},
                                 {store::Equals(kNo, m_invoiceNo), store::Equals(S("Line #"), line.value(S("Line #")))});
            }
            // One-off orders follow their lines to the earlier document.
            m_s.store.update(S("Orders"), Row{{kNo, earlier}}, {store::Equals(kNo, m_invoiceNo)});
        }
        // The current header goes on both paths: after its lines moved, or after they were
        // returned to stock.
        m_s.store.remove(kInvhead, {store::Equals(kNo, m_invoiceNo)});
        tx.commit();
    }
    release();
    m_lock = std::move(earlierLock);
    take(earlier);
    activate();
    return Outcome::done();
}

// Notes are offered only when System "Customer Notes" is on and the customer's notes are not
// blank.
bool InvoiceEditing::showNotesOnLeaving()
{
    return systemFlag(S("Customer Notes")) && !customer(customerId()).text(S("Notes")).trimmed().isEmpty();
}

// Checks run in this order: deleted view, system customer, special terms requested, special terms
// already held, terms outside Retail/Trade/Web, then a lock held elsewhere. The new terms are
// written to the customer record itself, so they apply to the customer beyond this document.
Outcome InvoiceEditing::chooseTerms(const QString &terms)
{
    if (m_deletedView)
        return Outcome::refused(editor_text::deletedCannotChange(m_invoiceNo));
    const int id = customerId();
    if (isSystemCustomer(id))
        return Outcome::refused(S("The terms of a system customer are not changed here"));
    if (terms == Terms::Base || terms == Terms::Cost) {
        m_s.prompter.inform(editor_text::specialTerms());
        return Outcome::refused(editor_text::specialTerms());
    }
    const QString current = customer(id).text(S("Terms #"));
    if (current == Terms::Base || current == Terms::Cost) {
        m_s.prompter.inform(editor_text::specialTerms());
        return Outcome::refused(editor_text::specialTerms());
    }
    if (terms != Terms::Retail && terms != Terms::Trade && terms != Terms::Web)
        return Outcome::refused(S("Terms %1 are not offered").arg(terms));
    // Without a Sessions object, no lock check is made.
    if (m_s.sessions && m_s.sessions->isLockedElsewhere(kCustomer, QString::number(id))) {
        m_s.prompter.inform(editor_text::customerBeingEdited());
        return Outcome::refused(editor_text::customerBeingEdited());
    }
    m_s.store.update(kCustomer, Row{{S("Terms #"), terms}}, {store::Equals(kCustId, id)});
    return Outcome::done();
}

// Refusing "#" means a typed reference can never equal the #EMPTY# or #ORDER# markers. The length
// is checked before uppercasing, and an empty reference is stored as null.
Outcome InvoiceEditing::setReference(const QString &reference)
{
    if (m_deletedView)
        return Outcome::refused(editor_text::deletedCannotChange(m_invoiceNo));
    if (reference.contains(QLatin1Char('#')))
        return Outcome::refused(S("\"#\" cannot be typed in the reference"));
    // A longer reference is refused, never cut: a registration cut short finds another vehicle.
    if (reference.size() > 10)
        return Outcome::refused(S("The reference holds at most 10 characters; \"%1\" has %2")
                                    .arg(reference)
                                    .arg(reference.size()));
    const QString ref = reference.toUpper();
    updateHeader(Row{{kRef, ref.isEmpty() ? QVariant() : QVariant(ref)}});
    return Outcome::done();
}

// Ignored on a deleted document; the value is stored as given.
void InvoiceEditing::setMileage(int mileage)
{
    if (m_deletedView)
        return;
    updateHeader(Row{{S("Mileage"), mileage}});
}

// The code is trimmed and uppercased, so " e " selects the estimate location. "Z" is never chosen
// here, and the location must exist in the Location table.
Outcome InvoiceEditing::chooseLocation(const QString &code)
{
    if (m_deletedView)
        return Outcome::refused(editor_text::deletedCannotChange(m_invoiceNo));
    const QString loc = code.trimmed().toUpper();
    if (loc == QLatin1String("Z") || !m_s.store.findKey(S("Location"), {loc}))
        return Outcome::refused(S("Location %1 is not offered").arg(loc));
    if (loc == QLatin1String("E")) {
        if (m_estimate)
            return Outcome::done();
        // Both stocked lines and one-off order lines keep a document from becoming an estimate.
        const qint64 stocked = m_s.store.count(kInvLine, {store::Equals(kNo, m_invoiceNo), {S("Type #"), S("="), LineType::Stocked}})
            + m_s.store.count(kInvLine, {store::Equals(kNo, m_invoiceNo), {S("Type #"), S("="), LineType::OneOff}});
        if (stocked > 0) {
            m_s.prompter.inform(editor_text::cannotBeEstimate());
            // The header is set to location "A", whatever location it held before.
            updateHeader(Row{{kLocation, S("A")}});
            return Outcome::refused(editor_text::cannotBeEstimate());
        }
        updateHeader(Row{{kLocation, loc}});
        m_estimate = true;
        m_stockAdjust = false;
        return Outcome::done();
    }
    if (m_estimate) {
        // With a Part Prefix beginning "ROV", the conversion goes ahead without the confirmation.
        const bool rov = m_data.partPrefix().left(3) == QLatin1String("ROV");
        if (lineCount() > 0 && !rov && !m_s.prompter.confirm(editor_text::convertQuote())) {
            updateHeader(Row{{kLocation, S("E")}});
            return Outcome::cancelled();
        }
        // The converted invoice belongs to this workstation's own location.
        QString target = m_s.registry ? m_s.registry->text(kThisComputer, S("Filter"), S("A")).left(1).toUpper() : S("A");
        // For example, a registry Filter of "b" gives target "B" if that location exists; a Filter
        // of "E" or "Z", or an unknown location, falls back to the chosen code.
        if (target == QLatin1String("E") || target == QLatin1String("Z") || !m_s.store.findKey(S("Location"), {target}))
            target = loc;
        InvoiceLines lines(m_data, m_s);
        const Outcome converted = lines.convertEstimate(m_invoiceNo, target);
        if (!converted.isDone()) {
            // A failed conversion leaves the document marked as an estimate again.
            updateHeader(Row{{kLocation, S("E")}});
            return converted;
        }
        m_estimate = false;
        m_stockAdjust = true;
        return Outcome::done();
    }
    // A move between non-estimate locations only rewrites the header.
    updateHeader(Row{{kLocation, loc}});
    return Outcome::done();
}

// Only codes present in the SaleType table are accepted.
Outcome InvoiceEditing::chooseSaleType(const QString &code)
{
    if (m_deletedView)
        return Outcome::refused(editor_text::deletedCannotChange(m_invoiceNo));
    if (!m_s.store.findKey(S("SaleType"), {code}))
        return Outcome::refused(S("Sale type %1 is not offered").arg(code));
    updateHeader(Row{{kSaleType, code}});
    return Outcome::done();
}

// System customers keep their addresses on the document; other customers' addresses are read from
// their customer record.
QString InvoiceEditing::invoiceAddress()
{
    const int id = customerId();
    return isSystemCustomer(id) ? header().text(S("Invoice Address")) : customer(id).text(S("Invoice Address"));
}

QString InvoiceEditing::shippingAddress()
{
    const int id = customerId();
    return isSystemCustomer(id) ? header().text(S("Shipping Address")) : customer(id).text(S("Shipping Address"));
}

// At most 7 lines are kept. For a regular customer, the change is written to the shared customer
// record, not to this document.
void InvoiceEditing::setInvoiceAddress(const QString &text)
{
    if (m_deletedView)
        return;
    const int id = customerId();
    const QString limited = LimitAddressLines(text);
    if (isSystemCustomer(id))
        updateHeader(Row{{S("Invoice Address"), limited}});
    else
        m_s.store.update(kCustomer, Row{{S("Invoice Address"), limited}}, {store::Equals(kCustId, id)});
}

void InvoiceEditing::setShippingAddress(const QString &text)
{
    if (m_deletedView)
        return;
    const int id = customerId();
    const QString limited = LimitAddressLines(text);
    if (isSystemCustomer(id))
        updateHeader(Row{{S("Shipping Address"), limited}});
    else
        m_s.store.update(kCustomer, Row{{S("Shipping Address"), limited}}, {store::Equals(kCustId, id)});
}

// A zero ex-VAT total gives empty text, which avoids dividing by zero. For example, totals of 200
// ex-VAT with a cost of 150 give a profit of 50 and "25%"; QString::number prints fractions to six
// significant digits, as in 33.3333.
QString InvoiceEditing::profitText(const QString &currencySymbol)
{
    const DocumentTotals t = m_data.totals(m_invoiceNo);
    if (t.totalExVat.isZero())
        return {};
    const Money profit = t.totalExVat - t.invoiceCost;
    const double percent = profit.toDouble() / t.totalExVat.toDouble() * 100.0;
    return print::FormatMoney8(profit, currencySymbol) + S("  ") + QString::number(percent) + S("%");
}

// ---- closing ---------------------------------------------------------------------------------

InvoiceEditing::CloseResult InvoiceEditing::close(bool byInactivity)
{
    // kind() is read before the flags reset, so prompts and logs still name an estimate correctly.
    // The editor is left ready for its next document.
    m_closedByInactivity = byInactivity;
    const QString k = kind();
    m_estimate = false;
    m_stockAdjust = true;
    const QString num = QString::number(m_invoiceNo);
    Row h = header();
    // The header may already be gone, for example after a switch or a deletion elsewhere; the
    // editor then just lets go.
    if (h.isEmpty()) {
        release();
        m_invoiceNo = 0;
        return CloseResult::Deleted;
    }
    const bool empty = lineCount() == 0;
    if (m_deletedView) {
        writeLog(num + S(" CLOSED"));
        release();
        m_invoiceNo = 0;
        return CloseResult::Kept;
    }
    Row values;
    QString ref = h.text(kRef);
    // Closing because of inactivity never asks and never deletes. When the user keeps an empty
    // document, an #ORDER# reference is cleared.
    if (empty && !byInactivity) {
        if (m_s.prompter.confirm(editor_text::deleteEmpty(k))) {
            writeLog(num + S("EMPTY DOC deleted"));
            m_s.store.remove(kInvhead, {store::Equals(kNo, m_invoiceNo)});
            release();
            m_invoiceNo = 0;
            return CloseResult::Deleted;
        }
        if (ref == kOrder)
            ref.clear();
    }
    // A kept empty document without a reference gets the #EMPTY# marker, which activate clears
    // again.
    if (empty && ref.isEmpty())
        ref = kEmpty;
    values.set(kRef, ref.isEmpty() ? QVariant() : QVariant(ref));
    const int id = h.integer(kCustId);
    const Row c = customer(id);
    // A regular customer's current addresses are copied onto the header, so the document keeps
    // them as they were at closing.
    if (!isSystemCustomer(id)) {
        // Counter customers keep the address typed on the document itself.
        values.set(S("Invoice Address"), c.value(S("Invoice Address")));
        values.set(S("Shipping Address"), c.value(S("Shipping Address")));
    }
    updateHeader(values);
    // The reference is copied back as the customer's Ref only for a regular customer record not on
    // Cost terms, with System PrevRef on, no marker reference, and no lock on the customer. An
    // empty reference clears the customer's Ref.
    if (!isSystemCustomer(id) && !c.isEmpty() && c.text(S("Terms #")) != Terms::Cost && systemFlag(S("PrevRef"))
        && ref != kOrder && ref != kEmpty && !lockedByAnyone(kCustomer, QString::number(id))) {
        m_s.store.update(kCustomer, Row{{S("Ref"), ref.isEmpty() ? QVariant() : QVariant(ref)}}, {store::Equals(kCustId, id)});
    }
    writeLog(num + S(" CLOSED"));
    release();
    // With the number at 0, header() gives an empty Row until another document is taken.
    m_invoiceNo = 0;
    return CloseResult::Kept;
}

// ---- returning lines -------------------------------------------------------------------------

Outcome ReturnAllLinesAndDelete(EditorServices &s, int invoiceNo)
{
    // Gives every stocked line's quantity back to stock and removes all of the document's lines;
    // the header is left for the caller to remove. Stocked lines with a Part ID have their stock
    // records locked first, and one failure refuses before anything changes.
    const auto lines = s.store.select(kInvLine, {store::Equals(kNo, invoiceNo)}, {{S("Line #")}});
    // Every stock record is held before anything is read for the change or written.
    store::RecordLocks locks(s.sessions);
    for (const Row &line : lines) {
        if (line.text(S("Type #")) != LineType::Stocked || line.text(S("Part ID")).isEmpty())
            continue;
        if (!locks.take(S("Stock"), line.text(S("Part ID")))) {
            s.prompter.inform(editor_text::cannotReturnToStock());
            return Outcome::refused(editor_text::cannotReturnToStock());
        }
    }
    const auto header = s.store.findKey(kInvhead, {invoiceNo});
    // The stock level review is skipped when there is no review hook or the document belongs to
    // customer 3; a missing header still allows it.
    const bool review = s.reviewStockLevel && (!header || header->integer(kCustId) != 3);
    QStringList entries;
    {
        store::Transaction tx(s.store);
        stock::StockLevels levels(s.store, s.clock);
        QStringList parts;
        for (const Row &line : lines) {
            if (line.text(S("Type #")) != LineType::Stocked || line.text(S("Part ID")).isEmpty())
                continue;
            const QString partId = line.text(S("Part ID"));
            const auto stock = s.store.findKey(S("Stock"), {partId});
            // A part with no stock record, or whose record is not of the stocked type, gets
            // nothing back.
            if (!stock || stock->text(S("Type #")) != LineType::Stocked)
                continue;
            GiveLineBackToStock(levels, invoiceNo, line, entries);
            // Each part is listed once, so a part on several lines is reviewed and recalculated
            // once, after all its quantities are back.
            if (!parts.contains(partId))
                parts << partId;
        }
        // Every line goes here, including non-stock lines.
        s.store.remove(kInvLine, {store::Equals(kNo, invoiceNo)});
        // The line rules' order: the stock level review, then the order calculation.
        for (const QString &partId : std::as_const(parts)) {
            if (review)
                s.reviewStockLevel(partId);
            stock::CalculateOrder(s.store, partId, [&entries](const QString &l) { entries << l; });
        }
        tx.commit();
    }
    // The stock locks are let go only after the commit, and the log is written after that.
    locks.releaseAll();
    if (s.log)
        for (const QString &entry : std::as_const(entries))
            s.writeLog(entry);
    return Outcome::done();
}

// Reads the editor's pick lists: customers sorted by name, then id, through SQL using the store's
// field names; terms sorted by Terms #; locations except "Z" sorted by Code, each labelled by its
// Location name or by its code when the name is empty; and sale types sorted by Sale #.
EditorChoices ReadEditorChoices(store::Store &st)
{
    EditorChoices c;
    const QString name = st.f(S("Customer"), S("Name")), id = st.f(S("Customer"), S("Customer ID"));
    for (const Row &r : st.rows(S("SELECT ") + id + S(", ") + name + S(" FROM ") + st.t(S("Customer")) + S(" ORDER BY ")
                                    + name + S(", ") + id,
                                {}, S("Customer")))
        c.customers.push_back({r.text(S("Name")), r.integer(S("Customer ID"))});
    for (const Row &t : st.select(S("TERMS"), {}, {{S("Terms #")}}))
        c.terms.push_back({t.text(S("Terms Description")), t.text(S("Terms #"))});
    for (const Row &l : st.select(S("Location"), {{S("Code"), S("<>"), S("Z")}}, {{S("Code")}}))
        c.locations.push_back({l.text(S("Location")).isEmpty() ? l.text(S("Code")) : l.text(S("Location")), l.text(S("Code"))});
    for (const Row &t : st.select(S("SaleType"), {}, {{S("Sale #")}}))
        c.saleTypes.push_back({t.text(S("Sale Type")), t.text(S("Sale #"))});
    return c;
}

} // namespace lumora::sales
