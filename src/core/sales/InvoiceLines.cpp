// SPDX-License-Identifier: GPL-3.0-or-later
#include "sales/InvoiceLines.h"
#include "sales/InvoiceLinesShared.h"

#include "base/Codes.h"
#include "base/Money.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "sales/InvoiceData.h"
#include "sales/InvoiceEditing.h"
#include "stock/Movements.h"
#include "stock/OrderCalculation.h"
#include "stock/PartRules.h"
#include "stock/StockLevels.h"
#include "store/RecordLock.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <cmath>

namespace lumora::sales {

using namespace lines_detail;
using store::OrderBy;
using store::Row;
using store::Where;

void MakeStockRecordFromLine(store::Store &st, const Row &line)
{
    const QString partId = line.text(S("Part ID")).trimmed();
    QString stockNo = line.text(S("Stock #"));
    // A blank or whitespace-only Stock # is replaced by the Part # of the part's first Partnos
    // row. If there is no such row, it stays as the line had it.
    if (stockNo.trimmed().isEmpty()) {
        if (const auto p = st.first(S("Partnos"), {{S("Part ID"), S("="), partId}}))
            stockNo = p->text(S("Part #"));
    }
    const Money price = stock::MoneyOf(line, S("Unit Price"));
    const Money cost = stock::MoneyOf(line, S("Cost Price"));
    // The line's Quantity becomes the new record's quantity. SellQty, Minimum Stock and Buy in
    // lots of start at 1, Lock is false and the supplier is kSupplierNone.
    stock::StockLevels::createRecord(st,
                                     Row{{S("Part ID"), partId},
                                         {S("Description"), line.text(S("Description"))},
                                         {S("Stock #"), stockNo},
                                         {S("Supplier #"), stock::kSupplierNone},
                                         {S("Vat Code"), line.text(S("Vat Code"))},
                                         {S("Type #"), line.text(S("Type #"))},
                                         {S("Lock"), false},
                                         {S("SellQty"), 1},
                                         {S("Minimum Stock"), 1},
                                         {S("Buy in lots of"), 1},
                                         {S("Retail Price"), QVariant::fromValue(price)},
                                         {S("Trade Price"), QVariant::fromValue(price)},
                                         {S("Cost Price"), QVariant::fromValue(cost)},
                                         {S("BasePrice"), QVariant::fromValue(cost)},
                                         {S("ListPrice"), QVariant::fromValue(stock::ListPriceOf(st, stockNo))}},
                                     line.number(S("Quantity")));
}

void GiveLineBackToStock(stock::StockLevels &levels, int invoiceNo, const Row &line, QStringList &log)
{
    // A null Cost Price passes no cost, so returnToStock has nothing to take over.
    const auto change =
        levels.returnToStock(line.text(S("Part ID")).trimmed(), line.number(S("Quantity")), QString::number(invoiceNo),
                             line.isNull(S("Cost Price")) ? std::nullopt
                                                          : std::optional<Money>(stock::MoneyOf(line, S("Cost Price"))));
    // The log line is added only when returnToStock found a record for the part.
    if (change.found)
        log << change.log;
}

namespace lines_text {
QString stockLockRefused()
{
    return S("Cannot get part from stock because another user is editing this part !\r\nPlease try later.");
}
QString returnLockRefused()
{
    return S("Cannot return part to stock because another user is editing this part !\r\nPlease try later.");
}
QString putBackIntoStock(const QString &partNo, const QString &bin)
{
    return S("Do you want to put ") + partNo + S(" back into stock on - ") + bin + S(" ?");
}
QString areYouSureRecorded()
{
    return S("Are you sure?\r\nTHIS ACTION IS BEING RECORDED !");
}
QString deleteLockRefused()
{
    return S("Sorry, this part is being edited elsewhere and cannot be deleted");
}
QString creditAdjustment()
{
    return S("This CREDIT item has previously incremented your stock level\r\ntherefore a corresponding "
             "adjustment will be made !\r\nContinue ?");
}
QString creditReallySure()
{
    return S("Your stock may not be accurate. Are you really sure?");
}
QString creditLockRefused()
{
    return S("Sorry, this part is being edited elsewhere");
}
QString speciallyOrderedItem()
{
    return S("SPECIALLY ORDERED ITEM");
}
QString speciallyOrderedNotStocked()
{
    return S("This specially ordered item is not a stocked item\r\nPlease add this part to your stock records");
}
QString oneOffNotPlaced()
{
    return S("This is a one off order NOT yet placed\r\nAre you sure you want to delete it ?");
}
QString oneOffPlaced()
{
    return S("This is a one off order which has been ORDERED\r\nDelete it and you'll either have to carry the "
             "item\r\nin stock or return it to the supplier. CONTINUE ?");
}
QString nilStockResource()
{
    return S("VARNWELL do not currently have stock of this part\r\nWould you like to re source NOW ?");
}
QString oneOffExistingOrder(const QString &orderSupplier, QDate ordered, QDate due, const QString &lineSupplier)
{
    // Dates are written day/month/year. QDate::toString gives an empty string for an invalid date,
    // such as a null Due read through toDate.
    const QString f = S("dd/MM/yyyy");
    return S("An order already exists for this part from ") + orderSupplier + S(".\r\n") + S("PLACED on ")
        + ordered.toString(f) + S(" and DUE on ") + due.toString(f) + S(".\r\n") + S("select...\r\n")
        + S("   YES to use THIS order for the ONE OFF\r\n") + S("   NO to create NEW order from ") + lineSupplier
        + S("\r\n") + S("then...\r\n") + S("   use ORDER MANAGER to make TEMPORARY switch of supplier or\r\n")
        + S("   use PART RECORD to make PERMANENT switch of supplier");
}
QString commodityCode()
{
    return S("COMMODITY CODE - ");
}
QString countryOfOrigin()
{
    return S("COUNTRY OF ORIGIN - ");
}
QString oneOffNotEditable()
{
    return S("This part is involved in \"One Off\" ordering.\r\nIt cannot be editted from here . . .\r\nIt can be "
             "deleted, but take care with stock levels!");
}
} // namespace lines_text

QString QuantityText(double quantity)
{
    return stock::QuantityText(quantity);
}

bool SameLineNumber(double a, double b)
{
    // Compared in hundredths after rounding: 2.01 and 2.0100000001 both give 201 and match, while
    // 2.01 and 2.02 do not.
    return std::llround(a * 100.0) == std::llround(b * 100.0);
}

int WholeLineNumber(double lineNo)
{
    // Rounds halves away from zero: 2.5 gives 3, 2.49 gives 2, and a note line at 5.01 gives 5.
    return int(std::lround(lineNo));
}

double NextLineNumber(const std::vector<double> &lineNos, std::optional<double> insertBefore)
{
    // An empty document starts at 0, even in insert mode.
    if (lineNos.empty())
        return 0;
    if (insertBefore)
        return WholeLineNumber(*insertBefore);
    double last = lineNos.front();
    for (double n : lineNos)
        last = std::max(last, n);
    return WholeLineNumber(last) + 1;
}

InvoiceLines::InvoiceLines(InvoiceData &data, EditorServices &services)
    : m_data(data), m_services(services), m_review(services.reviewStockLevel)
{
}

double InvoiceLines::nextLineNumber(int invoiceNo, std::optional<double> insertBefore)
{
    std::vector<double> numbers;
    // All the invoice's lines are collected in whatever order the store returns them, because
    // NextLineNumber finds the maximum itself.
    for (const Row &r : m_services.store.select(kLine, {{S("Invoice #"), S("="), invoiceNo}}))
        numbers.push_back(r.number(S("Line #")));
    return NextLineNumber(numbers, insertBefore);
}

std::optional<Row> InvoiceLines::findLine(int invoiceNo, double lineNo)
{
    // The first row matching lineKey for this invoice and number, or empty when there is none.
    return m_services.store.first(kLine, lineKey(invoiceNo, lineNo));
}

void InvoiceLines::renumberFrom(int invoiceNo, int fromWhole, int step)
{
    store::Store &st = m_services.store;
    // From the last line backwards, so that no raised number meets one not yet raised.
    const auto rows = st.select(kLine, {{S("Invoice #"), S("="), invoiceNo}}, {{S("Line #"), true}});
    for (const Row &r : rows) {
        const double n = r.number(S("Line #"));
        if (WholeLineNumber(n) < fromWhole)
            continue;
        // The new number is kept to two places, and the row is found by its old number.
        st.update(kLine, Row{{S("Line #"), two(n + step)}}, lineKey(invoiceNo, n));
    }
}

store::RecordLock InvoiceLines::lockStock(const QString &partId)
{
    // Callers test the returned lock (through held() or its bool value) before writing anything.
    return store::RecordLock(m_services.sessions, kStock, partId);
}

stock::StockLevels InvoiceLines::levels()
{
    // A fresh StockLevels on each call, over the services' store and clock and carrying this
    // computer's name.
    return stock::StockLevels(m_services.store, m_services.clock, m_computerName);
}

void InvoiceLines::afterStockChange(const QString &partId, bool review, bool calculate, QStringList &logLines)
{
    // The line rules' order: the stock level review first, then the order calculation.
    if (review && m_review)
        m_review(partId);
    // The calculation's log lines are collected into logLines so they can be written after the
    // commit.
    if (calculate)
        stock::CalculateOrder(m_services.store, partId, [&](const QString &l) { logLines << l; });
}

bool InvoiceLines::reviewsFor(int invoiceNo)
{
    const auto header = m_data.header(invoiceNo);
    // Only customer 3 is exempt, and a document with no header is reviewed.
    return !header || header->integer(S("Customer ID")) != 3;
}

void InvoiceLines::flush(const QStringList &logLines)
{
    // Without the services' log, nothing is written and the collected lines are dropped.
    if (!m_services.log)
        return;
    for (const QString &l : logLines)
        m_services.writeLog(l);
}

AddLineOutcome InvoiceLines::addLine(const LinesDocument &doc, const PickedPart &pick,
                                     std::optional<double> insertBefore, bool useOwnNumber, bool updating)
{
    AddLineOutcome out;
    const QString type = pick.lineType;
    // A pick without a part ID adds nothing unless it is a text line, and the outcome stays
    // NotAdded.
    if (pick.partId.trimmed().isEmpty() && type != LineType::Text)
        return out;
    store::Store &st = m_services.store;
    const bool oneOff = type == LineType::OneOff;
    OneOffPlan plan;
    if (oneOff) {
        // Decided before the transaction, so that no question is asked while the store is held.
        plan = planOneOff(pick);
        // A Cancel on the existing-order question ends here, before any lock is taken or anything
        // is written.
        if (plan.abandoned) {
            out.kind = AddLineOutcome::Kind::Cancelled;
            return out;
        }
    }

    const auto header = m_data.header(doc.invoiceNo);
    // With no header the customer counts as 0 and the sale as home, so no note lines are added.
    const int customer = header ? header->integer(S("Customer ID")) : 0;
    const QString saleType = header ? header->text(S("SaleType")) : QString();
    const bool exportSale = !saleType.isEmpty() && saleType != SaleType::Home;
    const QString docNo = QString::number(doc.invoiceNo);
    // The quantity is kept to two places, as both the line and the allocation use it.
    const double qty = two(pick.quantity);

    QStringList logLines;
    // The stock record is locked before anything of the line is written, and released once the
    // work is committed or abandoned.
    store::RecordLock stockLock;
    // The lock is taken only for a stocked part that has a stock record, on a document that
    // adjusts stock and is no estimate. Every other line goes ahead unlocked.
    if (type == LineType::Stocked && doc.stockAdjust && !doc.estimate
        && st.count(kStock, {{S("Part ID"), S("="), pick.partId}}) > 0) {
        stockLock = lockStock(pick.partId);
        if (!stockLock) {
            // Refused before the transaction opens, so nothing has been written.
            m_services.prompter.error(lines_text::stockLockRefused());
            out.kind = AddLineOutcome::Kind::Refused;
            return out;
        }
    }
    {
        store::Transaction tx(st);
        double lineNo = pick.lineNo;
        // With useOwnNumber (as from finishEdit), the pick's lineNo is used as it is and nothing
        // is renumbered.
        if (!useOwnNumber) {
            lineNo = nextLineNumber(doc.invoiceNo, insertBefore);
            // An export part brings two note lines at + 1 and + 1.01: the lines after it move up
            // far enough for them not to land on a line already there.
            if (insertBefore)
                renumberFrom(doc.invoiceNo, WholeLineNumber(*insertBefore), exportSale && type != LineType::Text ? 2 : 1);
        }
        // Rounded to two places, as every stored line number is.
        lineNo = two(lineNo);

        Row line{{S("Invoice #"), doc.invoiceNo}, {S("Line #"), lineNo}, {S("Quantity"), qty},
                 {S("Type #"), type}, {S("Description"), pick.description}, {S("Cost Price"), QVariant::fromValue(pick.cost)},
                 {S("Vat Code"), pick.vatCode}};
        // A text line may have no part ID, and the field is then left out.
        if (!pick.partId.isEmpty())
            line.set(S("Part ID"), pick.partId);
        // Only text and one-off lines store the picked part number as Stock #.
        if (type == LineType::Text || oneOff)
            line.set(S("Stock #"), pick.partNo);
        // A unit price is written only for text lines and fixed-price one-offs. Other lines leave
        // it unset here.
        if (type == LineType::Text || (oneOff && plan.fixedPrice))
            line.set(S("Unit Price"), QVariant::fromValue(pick.retail));
        // A negative staff means none and leaves Staff # unset.
        if (type == LineType::Labour && pick.staff >= 0)
            line.set(S("Staff #"), pick.staff);

        if (type == LineType::Stocked) {
            // Without the lock (no record, no stock adjustment, or an estimate), no stock is
            // allocated.
            if (stockLock) {
                // Read after the lock, inside this transaction: the figures are current.
                if (const auto stock = st.findKey(kStock, {pick.partId})) {
                    // The stock record's VAT code replaces the picked one.
                    line.set(S("Vat Code"), stock->text(S("Vat Code")));
                    logLines << levels().allocate(pick.partId, qty, docNo, pick.partNo).log;
                }
            }
            // An estimate only logs what would have been taken, with the part's quantity in hand
            // (0 when it has no record), and changes no stock.
            if (doc.estimate) {
                const auto figures = levels().read(pick.partId);
                logLines << docNo + S(" - ESTIMATE ADDED - ") + pick.partNo + S(" x ") + QuantityText(qty) + S(" = ")
                        + QuantityText(figures ? figures->inHand : 0) + S(" NO CHANGE");
            }
        }

        {
            m_data.storeLine(line);
            if (exportSale && type != LineType::Text) {
                const auto cc = st.findKey(S("Export"), {pick.partNo});
                const QString code = cc ? cc->text(S("CC")) : QString();
                const std::pair<double, QString> notes[] = {{1.0, QString(lines_text::commodityCode() + code)},
                                                            {1.01, lines_text::countryOfOrigin()}};
                for (const auto &[step, text] : notes) {
                    const double noteNo = two(lineNo + step);
                    // Existing notes are looked up only when updating. Otherwise new note rows are
                    // stored.
                    const auto kept = updating ? findLine(doc.invoiceNo, noteNo) : std::nullopt;
                    if (kept && kept->text(S("Type #")) == LineType::Text) {
                        // The replaced part's notes stay; they take the new part number and
                        // commodity code, and keep the country of origin the user typed.
                        Row change{{S("Stock #"), pick.partNo}};
                        // Only the commodity note (step 1.0) gets its description rewritten.
                        if (step == 1.0)
                            change.set(S("Description"), text);
                        st.update(kLine, change, lineKey(doc.invoiceNo, noteNo));
                        continue;
                    }
                    m_data.storeLine(Row{{S("Invoice #"), doc.invoiceNo}, {S("Line #"), noteNo},
                                        {S("Stock #"), pick.partNo}, {S("Type #"), LineType::Text},
                                        {S("Vat Code"), S("v0")}, {S("Description"), text}});
                }
            }
            // The one-off order is assigned or raised inside this same transaction, so it commits
            // with the line.
            if (oneOff)
                applyOneOff(doc.invoiceNo, pick, plan);
            // The review runs for customers other than 3 and the calculation runs for any
            // non-estimate document. Here the customer comes from the header read above, and is 0
            // when there is none.
            if (type == LineType::Stocked)
                afterStockChange(pick.partId, customer != 3 && !doc.estimate, !doc.estimate, logLines);
            tx.commit();
        }
        out.lineNo = lineNo;
    }
    // The lock is released only after the commit, and the log lines are written after that.
    stockLock.release();
    flush(logLines);
    out.kind = AddLineOutcome::Kind::Added;
    // A labour line sends the focus to the staff box.
    out.focusStaff = type == LineType::Labour;

    // Checked only after the line is posted and the lock released. It applies to supplier
    // kSupplierVarn on a non-estimate document, when a report directory is set and the part is on
    // its nil-stock list. The question is asked first, and m_resource is called only when the user
    // agrees and a callback is set.
    if (pick.supplier == stock::kSupplierVarn && !doc.estimate && !m_netReportDirectory.isEmpty()
        && stock::IsInNilStockList(m_netReportDirectory, pick.partNo)) {
        if (m_services.prompter.confirm(lines_text::nilStockResource()) && m_resource)
            m_resource(pick.supplier, pick.partNo);
    }
    return out;
}

} // namespace lumora::sales
