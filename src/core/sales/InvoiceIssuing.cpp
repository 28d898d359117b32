// SPDX-License-Identifier: GPL-3.0-or-later
// Issuing an open document: the questions of "&Issue", the payment pages and the issue itself,
// which turns the document into a permanent invoice in one transaction.
#include "sales/InvoiceIssuing.h"

#include "app/HistoryClock.h"
#include "app/Startup.h"
#include "base/Codes.h"
#include "base/Money.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "sales/DocumentCalculations.h"
#include "sales/InvoiceData.h"
#include "sales/InvoiceEditing.h"
#include "stock/Movements.h"
#include "stock/PartRules.h"
#include "stock/StockLevels.h"
#include "store/RecordLock.h"
#include "store/Sequence.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace lumora::sales {

namespace {

using S = QString;
using store::Row;
using store::Where;

const QString kInvhead = S("Invhead");
const QString kInvLine = S("InvLine");
const QString kHisthead = S("Histhead");
const QString kHistLine = S("HistLine");
const QString kStock = S("Stock");
const QString kNo = S("Invoice #");
const QString kOrderRef = S("#ORDER#");

/// An empty text stays empty in the store rather than becoming "".
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QString defaultLocation(const QString &location)
{
    return location.trimmed().isEmpty() ? S("A") : location.trimmed().left(1);
}

/// The month's performance columns of each terms code. A code outside this map has no columns.
std::optional<std::pair<QString, QString>> performanceColumns(const QString &terms)
{
    static const QStringList codes{Terms::Retail, Terms::Trade, Terms::Base, Terms::Cost, Terms::Web};
    if (!codes.contains(terms))
        return std::nullopt;
    return std::make_pair(terms + S("Sales"), terms + S("Cost"));
}

void writeLog(const EditorServices &s, const QString &entry)
{
    if (s.log)
        s.writeLog(entry);
}

} // namespace

namespace issue_text {
QString nothingToIssue() { return S("There's nothing to issue !"); }
QString internalTransferPrint() { return S("Do you NEED a print of this Internal Transfer ?"); }
QString textWithoutCost()
{
    return S("There's at least one TEXT item charged on this\r\ninvoice where there's no cost price allocated\r\n"
             "This may result in the recording of inacurate data\r\n\r\nDo you wish to issue anyway ?");
}
QString profitTooLow() { return S("Profit is less than the required level\r\nDo you still wish to issue this invoice ?"); }
QString mileageRequired() { return S("Sorry, Mileage is required on this type of invoice"); }
QString oneOffTransfer()
{
    return S("This invoice contains at least 1 ONE OFF order item !\r\nWould you like to transfer this/these to "
             "another invoice ?");
}
QString onStop() { return S("This client is on STOP ! You will need to take payment !\r\nProceed to payment ?"); }
QString chooseMethodOfPayment() { return S("Please choose a method of payment"); }
QString clockTurnedBack() { return HistoryClockMessage(); }
QString partsEditedElsewhere()
{
    return S("At least one part on this invoice is being editted elsewhere\r\nPlease try to issue in a few moments");
}
QString sequenceFailedLog() { return S("DATA ERROR - Sequal failed to get invoice number"); }
QString cannotIssue()
{
    return S("Sorry it has not been possible to issue this invoice\r\nPlease rebuild this invoice afresh and issue "
             "it before\r\ndeleting the problem invoice. If that also fails please\r\nre index your data and try "
             "again");
}
QString accountPageText() { return S("This invoice does not need payment now."); }
QString numberAlreadyIssued(int invoiceNumber)
{
    return S("Invoice number %1 is already in the History file !\r\nThis invoice has NOT been issued.\r\n"
             "Please try to issue it again.")
        .arg(invoiceNumber);
}
} // namespace issue_text

// ---- payment -----------------------------------------------------------------------------

QStringList PaymentMethodNames(EditorServices &s)
{
    const auto rows = s.store.select(S("Payment"), {}, {{S("Payment #")}});
    QStringList names;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        // Item n is code "p" + (n + 1): a row that breaks the sequence ends the list.
        if (rows[i].text(S("Payment #")).trimmed() != S("p%1").arg(names.size() + 1))
            break;
        names << rows[i].text(S("Pay Method"));
    }
    return names;
}

int DefaultPaymentItem(const QString &defPayment)
{
    static const QStringList names{S("CASH"), S("CHEQUE"), S("CREDIT CARD"), S("DEBIT CARD"), S("PAYPAL"), S("BACS")};
    if (defPayment.isEmpty())
        return 0;
    return int(names.indexOf(defPayment));
}

QString PaymentCode(const QString &customerTerms, std::optional<int> paymentItem)
{
    if (customerTerms.trimmed() == Terms::Cost)
        return InternalTransferPaymentCode;
    if (paymentItem && *paymentItem >= 0 && *paymentItem <= 7)
        return S("p%1").arg(*paymentItem + 1);
    return Payment::Account;
}

bool ConfirmPaymentPage(EditorServices &s, int invoiceNo, bool paymentPage, std::optional<int> paymentItem)
{
    if (paymentPage && (!paymentItem || *paymentItem < 0)) {
        s.prompter.inform(issue_text::chooseMethodOfPayment());
        return false;
    }
    s.store.update(kInvhead, Row{{S("Reference"), QVariant()}}, {store::Equals(kNo, invoiceNo), store::Equals(S("Reference"), kOrderRef)});
    return true;
}

// ---- "&Issue" --------------------------------------------------------------------------------

namespace {

/// Moves the document's one-off lines and their orders to a new "#ORDER#" document. Returns the
/// new document's number; 0 when no number could be drawn (nothing was changed).
int TransferOneOffs(EditorServices &s, const Row &header)
{
    const int invoiceNo = header.integer(kNo);
    int number = -1;
    if (s.drawInvoiceNumber) {
        number = s.drawInvoiceNumber();
        if (number < 0)
            s.prompter.warn(store::SequenceBusyMessage());
    } else {
        // The counter tells the user itself when it stays busy.
        number = store::NextSequenceNumber(s.store, s.prompter, s.waiter, kNo);
    }
    if (number < 0)
        return 0;
    {
        store::Transaction tx(s.store);
        s.store.insert(kInvhead, Row{{kNo, number},
                                     {S("Location"), defaultLocation(header.text(S("Location")))},
                                     {S("SaleType"), SaleType::Home},
                                     {S("Customer ID"), header.value(S("Customer ID"))},
                                     {S("Date"), s.clock.today()},
                                     {S("Reference"), kOrderRef}});
        s.store.update(kInvLine, Row{{kNo, number}}, {store::Equals(kNo, invoiceNo), store::Equals(S("Type #"), LineType::OneOff)});
        s.store.update(S("Orders"), Row{{kNo, number}}, {store::Equals(kNo, invoiceNo)});
        tx.commit();
    }
    writeLog(s, S("ONE OFFS transfered from ") + QString::number(invoiceNo) + S(" to ") + QString::number(number));
    return number;
}

} // namespace

IssuePreparation PrepareIssue(EditorServices &s, const IssueRequest &request)
{
    using Next = IssuePreparation::Next;
    IssuePreparation out;
    InvoiceData data(s.store, s.clock);
    const std::optional<Document> doc = data.load(request.invoiceNo);
    if (!doc)
        return out;
    const Row &h = doc->header;

    // 1. An estimate is printed, not issued.
    if (request.estimateMode || h.text(S("Location")) == QLatin1String("E")) {
        out.next = Next::Close;
        out.result = EditorResult::PrintEstimate;
        return out;
    }
    // 2.
    if (doc->lineRows.empty()) {
        s.prompter.inform(issue_text::nothingToIssue());
        return out;
    }
    // 3. An internal transfer needs no payment.
    if (doc->isInternalTransfer()) {
        switch (s.prompter.ask(issue_text::internalTransferPrint())) {
        case platform::Answer::Yes:
            ConfirmPaymentPage(s, request.invoiceNo, false, std::nullopt);
            out.next = Next::Close;
            out.result = EditorResult::IssueAndPrint;
            return out;
        case platform::Answer::No:
            out.next = Next::Close;
            out.result = EditorResult::IssueNoPrint;
            return out;
        case platform::Answer::Cancel:
            return out;
        }
    }
    // 4. Profit control.
    if (request.profitControl) {
        for (const DocumentLine &line : doc->lines) {
            if (line.type == LineType::Text && line.costPrice.isZero() && line.quantity > 0) {
                if (!s.prompter.confirm(issue_text::textWithoutCost())) {
                    out.focus = S("grid");
                    return out;
                }
                break;
            }
        }
        const DocumentTotals &t = doc->totals;
        if (!t.totalExVat.isZero()) {
            const auto system = s.store.first(S("System"));
            const double minimum = system ? system->number(S("Minimum Profit")) : 0.0;
            const double profit = (t.totalExVat - t.invoiceCost).toDouble() / t.totalExVat.toDouble() * 100.0;
            // A profit that only misses the minimum in the last bits of a double equals it.
            if (minimum >= profit - 1e-9 && !s.prompter.confirm(issue_text::profitTooLow())) {
                out.focus = S("grid");
                return out;
            }
        }
    }
    // 5. A workshop job records the mileage.
    if (h.text(S("Location")) == QLatin1String("W") && h.integer(S("Mileage")) == 0) {
        s.prompter.inform(issue_text::mileageRequired());
        out.focus = S("mileage");
        return out;
    }
    // 6. One-off orders may wait on a document of their own.
    if (s.store.count(S("Orders"), {store::Equals(kNo, request.invoiceNo)}) > 0
        && s.prompter.confirm(issue_text::oneOffTransfer())) {
        out.oneOffDocument = TransferOneOffs(s, h);
        if (out.oneOffDocument == 0)
            return out; // no document number: the transfer, and the issue, are abandoned
        // A document whose every line went to the "#ORDER#" document has nothing left to sell:
        // it stays open rather than using up an invoice number on an empty invoice.
        if (s.store.count(kInvLine, {store::Equals(kNo, request.invoiceNo)}) == 0) {
            s.prompter.inform(issue_text::nothingToIssue());
            return out;
        }
    }
    // 7. Payment.
    if (request.accountCash != QLatin1String("Account")) {
        const auto system = s.store.first(S("System"));
        out.next = Next::PaymentPage;
        out.paymentItem = DefaultPaymentItem(system ? system->text(S("DefPayment")) : QString());
        return out;
    }
    const auto customer = s.store.findKey(S("Customer"), {h.integer(S("Customer ID"))});
    if (customer && customer->logical(S("Stop"))) {
        if (s.prompter.confirm(issue_text::onStop())) {
            out.next = Next::PaymentPage;
            out.paymentItem = 0;
        } else {
            // Nothing is issued and the document stays open, also when the list made it for
            // a part just picked (a Cancel result would have the list throw it away).
            out.next = Next::Close;
            out.result = EditorResult::Closed;
        }
        return out;
    }
    out.next = Next::AccountPage;
    return out;
}

// ---- the issue itself ------------------------------------------------------------------------

namespace {

/// How one attempt of the issue transaction ended.
struct IssueAttempt {
    enum class Status { Done, NoDocument, DocumentInUse, PartsInUse, NoNumber, NumberUsed };
    Status status = Status::Done;
    int number = 0;
    QStringList log; ///< written once the transaction is committed
};

/// Every line of the document with what its stock record and VAT code give it, read in one
/// query each.
struct IssueLines {
    std::vector<Row> rows;
    std::vector<DocumentLine> lines;
    std::vector<LineValues> values;
    QHash<QString, Row> stock; ///< by Part ID
    DocumentTotals totals;
};

IssueLines ReadLines(store::Store &st, const platform::Clock &clock, int invoiceNo, const CustomerPricing &customer,
                     bool webDefRetail)
{
    IssueLines out;
    out.rows = st.select(kInvLine, {store::Equals(kNo, invoiceNo)}, {{S("Line #")}});
    out.stock = InvoiceData(st, clock).stockOfDocument(invoiceNo);
    QHash<QString, double> rates;
    for (const Row &v : st.select(S("VAT")))
        rates.insert(v.text(S("Vat Code")), v.number(S("Vat Rate")));
    for (const Row &r : out.rows) {
        DocumentLine line = InvoiceData::lineFromRow(r);
        const auto found = out.stock.constFind(line.partId);
        const StockPrices prices = found == out.stock.constEnd() ? StockPrices{} : InvoiceData::stockPricesOf(*found);
        out.values.push_back(CalculateLine(line, prices, rates.value(line.vatCode, 0.0), customer, webDefRetail));
        out.lines.push_back(std::move(line));
    }
    out.totals = CalculateTotals(out.values, customer.chargeVat);
    return out;
}

/// Adds the invoice to the month's performance figures.
void AddToPerformance(EditorServices &s, int invoiceNo, QDate today, const QString &terms, Money goods, Money cost,
                      QStringList &log)
{
    store::Store &st = s.store;
    const int period = (today.year() - 2000) * 100 + today.month();
    if (!st.findKey(S("Performance"), {period})) {
        const auto last = st.first(S("Performance"), {}, {{S("Period"), true}});
        st.insert(S("Performance"), Row{{S("Period"), period}, {S("AxisX"), (last ? last->integer(S("AxisX")) : 0) + 1}});
    }
    const auto columns = performanceColumns(terms);
    if (!columns) {
        log << S("DATA ERROR - no performance figures for terms \"") + terms + S("\" of invoice document ")
                + QString::number(invoiceNo);
        return;
    }
    // Added in place, so that a figure written by another workstation meanwhile is kept.
    const store::FieldDef &salesField = st.field(S("Performance"), columns->first);
    const store::FieldDef &costField = st.field(S("Performance"), columns->second);
    const QString sales = st.f(S("Performance"), columns->first);
    const QString costs = st.f(S("Performance"), columns->second);
    st.exec(S("UPDATE ") + st.t(S("Performance")) + S(" SET ") + sales + S(" = COALESCE(") + sales + S(", 0) + ?, ")
                + costs + S(" = COALESCE(") + costs + S(", 0) + ? WHERE ") + st.f(S("Performance"), S("Period"))
                + S(" = ?"),
            {st.toStored(salesField, QVariant::fromValue(goods)), st.toStored(costField, QVariant::fromValue(cost)),
             period});
}

IssueAttempt RunIssue(EditorServices &s, const IssueOptions &o)
{
    using Status = IssueAttempt::Status;
    store::Store &st = s.store;
    IssueAttempt out;
    store::Transaction tx(st);
    store::RecordLocks locks(s.sessions);

    const auto header = st.findKey(kInvhead, {o.invoiceNo});
    if (!header) {
        out.status = Status::NoDocument;
        return out;
    }
    // Nobody else may have the document open while it is issued.
    if (!locks.take(kInvhead, QString::number(o.invoiceNo))) {
        out.status = Status::DocumentInUse;
        return out;
    }
    const int customerId = header->integer(S("Customer ID"));
    const auto customer = st.findKey(S("Customer"), {customerId});
    const CustomerPricing pricing = InvoiceData::pricingOf(customer);
    const QString customerName = customer ? customer->text(S("Name")) : QString();
    const auto system = st.first(S("System"));

    // The stock records are locked before they are read, so that their figures are current.
    const auto lineRows = st.select(kInvLine, {store::Equals(kNo, o.invoiceNo), store::Equals(S("Type #"), LineType::Stocked)});
    QSet<QString> stocked;
    for (const Row &r : lineRows) {
        const QString partId = r.text(S("Part ID"));
        if (!partId.isEmpty() && !stocked.contains(partId)) {
            stocked.insert(partId);
            if (!locks.take(kStock, partId)) {
                out.status = Status::PartsInUse;
                return out;
            }
        }
    }
    const IssueLines doc = ReadLines(st, s.clock, o.invoiceNo, pricing, system && system->logical(S("WebDefRetail")));

    out.number = store::NextSequenceNumber(st, s.prompter, s.waiter, S("InvoiceNo"));
    if (out.number < 0) {
        out.status = Status::NoNumber;
        return out;
    }
    if (st.count(kHisthead, {store::Equals(S("Invoice No"), out.number)}) > 0) {
        // The number stays used, so that the next attempt draws a fresh one.
        out.status = Status::NumberUsed;
        locks.releaseAll();
        tx.commit();
        return out;
    }

    const QDate today = s.clock.today();
    Row head{{kNo, o.invoiceNo},
             {S("Invoice Date"), today},
             {S("Invoice No"), out.number},
             {S("Invoice Goods Total"), QVariant::fromValue(doc.totals.totalExVat)},
             {S("Invoice Vat Total"), QVariant::fromValue(doc.totals.totalVat)},
             {S("Customer ID"), customerId},
             {S("CustomerName"), textOrNull(customerName.left(40))},
             {S("Shipping Address"), header->value(S("Shipping Address"))},
             {S("Invoice Address"), header->value(S("Invoice Address"))},
             {S("Order Ref"), header->value(S("Order Ref"))},
             {S("Reference"), header->value(S("Reference"))},
             {S("Payment Code"), PaymentCode(pricing.termsCode, o.paymentItem)},
             {S("InvCost"), QVariant::fromValue(doc.totals.invoiceCost)},
             {S("SaleType"), header->text(S("SaleType")).trimmed().isEmpty() ? SaleType::Home : header->text(S("SaleType"))},
             {S("Location"), defaultLocation(header->text(S("Location")))}};
    if (header->integer(S("Mileage")) != 0)
        head.set(S("Mileage"), header->integer(S("Mileage")));
    st.insert(kHisthead, head);

    // The records were read after their locks were taken, in this transaction: the figures are
    // current, and a part on several lines carries its figures from line to line.
    stock::StockLevels levels(st, s.clock);
    levels.useFigures(doc.stock);
    const QString docNo = QString::number(out.number);
    for (std::size_t i = 0; i < doc.lines.size(); ++i) {
        const DocumentLine &l = doc.lines[i];
        const LineValues &v = doc.values[i];
        Row line{{kNo, o.invoiceNo},
                 {S("Line #"), l.lineNo},
                 {S("Part ID"), textOrNull(l.partId)},
                 {S("Stock #"), textOrNull(v.stockLU)}, // the line's own number, else the record's
                 {S("Description"), textOrNull(l.description)},
                 {S("Quantity"), l.quantity},
                 {S("Vat Code"), textOrNull(l.vatCode)},
                 {S("Type #"), textOrNull(l.type)},
                 {S("Unit Price"), QVariant::fromValue(!l.unitPrice.isZero() ? l.unitPrice : v.unitPriceLU)},
                 {S("Vat Rate Applied"), pricing.chargeVat ? v.vatRate : 0.0}};
        if (l.staff)
            line.set(S("Staff #"), *l.staff);
        st.insert(kHistLine, line);

        if (l.type != LineType::Stocked || o.directSupply)
            continue;
        if (!doc.stock.contains(l.partId))
            continue; // no stock record: there is no stock to release and nothing to total
        levels.releaseOnIssue(l.partId,
                              stock::Movement::sale(customerName, docNo, l.partId, v.stockLU, l.quantity, v.lineTotal));
    }

    st.remove(kInvLine, {store::Equals(kNo, o.invoiceNo)});
    st.remove(kInvhead, {store::Equals(kNo, o.invoiceNo)});
    QStringList perfLog;
    AddToPerformance(s, o.invoiceNo, today, pricing.termsCode, doc.totals.totalExVat, doc.totals.invoiceCost, perfLog);
    locks.releaseAll();
    tx.commit();

    out.log << S("ISSUED ") + QString::number(o.invoiceNo) + S(" to ") + customerName;
    out.log << perfLog;
    return out;
}

} // namespace

IssueResult IssueInvoice(EditorServices &s, const IssueOptions &options)
{
    using Status = IssueAttempt::Status;
    // 1. Nothing is issued while the clock stands before the newest invoice.
    if (!CheckHistoryClock(s.store, s.prompter, s.clock.today()))
        return {Outcome::refused(issue_text::clockTurnedBack()), 0};
    // A clock that jumped ahead would date this invoice in the future and stop every later issue.
    if (!ConfirmIssueDate(s.store, s.prompter, s.clock.today()))
        return {Outcome::cancelled(ClockJumpQuestion(s.clock.today(), *NewestInvoiceDate(s.store))), 0};
    if (options.paymentItem && !s.store.findKey(S("Payment"), {PaymentCode(QString(), options.paymentItem)})) {
        const QString text = S("There is no payment method for item %1").arg(*options.paymentItem);
        s.prompter.error(text);
        return {Outcome::refused(text), 0};
    }

    IssueAttempt attempt;
    // The whole issue is one transaction, tried again while another workstation holds the store.
    for (int tries = 1;; ++tries) {
        try {
            attempt = RunIssue(s, options);
            break;
        } catch (const store::StoreError &e) {
            if (e.kind() == store::StoreError::Kind::Busy && tries < 20) {
                s.waiter.waitSeconds(1);
                continue;
            }
            writeLog(s, S("DATA ERROR - invoice document ") + QString::number(options.invoiceNo)
                         + S(" not issued: ") + e.message());
            // The cause (disk full, read-only, damaged) is shown too, not only written to the log.
            const QString text = e.cause().isEmpty() ? issue_text::cannotIssue()
                                                     : issue_text::cannotIssue() + S("\r\n\r\n") + e.cause();
            s.prompter.error(text);
            return {Outcome::refused(text), 0};
        }
    }

    switch (attempt.status) {
    case Status::Done:
        for (const QString &entry : std::as_const(attempt.log))
            writeLog(s, entry);
        return {Outcome::done(), attempt.number};
    case Status::NoDocument: {
        const QString text = S("There is no open document %1").arg(options.invoiceNo);
        s.prompter.error(text);
        return {Outcome::refused(text), 0};
    }
    case Status::DocumentInUse:
        s.prompter.inform(editor_text::inUseElsewhere());
        return {Outcome::refused(editor_text::inUseElsewhere()), 0};
    case Status::PartsInUse:
        s.prompter.inform(issue_text::partsEditedElsewhere());
        return {Outcome::refused(issue_text::partsEditedElsewhere()), 0};
    case Status::NoNumber:
        writeLog(s, issue_text::sequenceFailedLog());
        return {Outcome::refused(store::SequenceBusyMessage()), 0};
    case Status::NumberUsed:
        s.prompter.error(issue_text::numberAlreadyIssued(attempt.number));
        return {Outcome::refused(issue_text::numberAlreadyIssued(attempt.number)), 0};
    }
    return {Outcome::refused(issue_text::cannotIssue()), 0};
}

} // namespace lumora::sales
