// SPDX-License-Identifier: GPL-3.0-or-later
#include "sales/InvoiceLines.h"

#include "base/Money.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "stock/OrderCalculation.h"
#include "sales/InvoiceData.h"
#include "sales/InvoiceEditing.h"
#include "stock/Movements.h"
#include "stock/PartRules.h"
#include "stock/StockLevels.h"
#include "store/RecordLock.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <cmath>

namespace lumora::sales {

using store::OrderBy;
using store::Row;
using store::Where;

namespace {

using S = QString;

const QString kStock = QStringLiteral("Stock");
const QString kLine = QStringLiteral("InvLine");


double two(double v)
{
    return RoundMoney(2, v);
}

Where lineKey(int invoiceNo, double lineNo)
{
    // Line numbers are compared to two places, whatever the stored value's last bits.
    return {{S("Invoice #"), S("="), invoiceNo},
            {S("Line #"), S(">"), lineNo - 0.005},
            {S("Line #"), S("<"), lineNo + 0.005}};
}

} // namespace

void MakeStockRecordFromLine(store::Store &st, const Row &line)
{
    const QString partId = line.text(S("Part ID")).trimmed();
    QString stockNo = line.text(S("Stock #"));
    if (stockNo.trimmed().isEmpty()) {
        if (const auto p = st.first(S("Partnos"), {{S("Part ID"), S("="), partId}}))
            stockNo = p->text(S("Part #"));
    }
    const Money price = stock::MoneyOf(line, S("Unit Price"));
    const Money cost = stock::MoneyOf(line, S("Cost Price"));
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
    const auto change =
        levels.returnToStock(line.text(S("Part ID")).trimmed(), line.number(S("Quantity")), QString::number(invoiceNo),
                             line.isNull(S("Cost Price")) ? std::nullopt
                                                          : std::optional<Money>(stock::MoneyOf(line, S("Cost Price"))));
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
    return std::llround(a * 100.0) == std::llround(b * 100.0);
}

int WholeLineNumber(double lineNo)
{
    return int(std::lround(lineNo));
}

double NextLineNumber(const std::vector<double> &lineNos, std::optional<double> insertBefore)
{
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
    for (const Row &r : m_services.store.select(kLine, {{S("Invoice #"), S("="), invoiceNo}}))
        numbers.push_back(r.number(S("Line #")));
    return NextLineNumber(numbers, insertBefore);
}

std::optional<Row> InvoiceLines::findLine(int invoiceNo, double lineNo)
{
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
        st.update(kLine, Row{{S("Line #"), two(n + step)}}, lineKey(invoiceNo, n));
    }
}

store::RecordLock InvoiceLines::lockStock(const QString &partId)
{
    return store::RecordLock(m_services.sessions, kStock, partId);
}

stock::StockLevels InvoiceLines::levels()
{
    return stock::StockLevels(m_services.store, m_services.clock, m_computerName);
}

void InvoiceLines::afterStockChange(const QString &partId, bool review, bool calculate, QStringList &logLines)
{
    // The line rules' order: the stock level review first, then the order calculation.
    if (review && m_review)
        m_review(partId);
    if (calculate)
        stock::CalculateOrder(m_services.store, partId, [&](const QString &l) { logLines << l; });
}

bool InvoiceLines::reviewsFor(int invoiceNo)
{
    const auto header = m_data.header(invoiceNo);
    return !header || header->integer(S("Customer ID")) != 3;
}

void InvoiceLines::flush(const QStringList &logLines)
{
    if (!m_services.log)
        return;
    for (const QString &l : logLines)
        m_services.log(l);
}

AddLineOutcome InvoiceLines::addLine(const LinesDocument &doc, const PickedPart &pick,
                                     std::optional<double> insertBefore, bool useOwnNumber, bool updating)
{
    AddLineOutcome out;
    const QString type = pick.lineType;
    if (pick.partId.trimmed().isEmpty() && type != S("s8"))
        return out;
    store::Store &st = m_services.store;
    const bool oneOff = type == S("s5");
    OneOffPlan plan;
    if (oneOff) {
        // Decided before the transaction, so that no question is asked while the store is held.
        plan = planOneOff(pick);
        if (plan.abandoned) {
            out.kind = AddLineOutcome::Kind::Cancelled;
            return out;
        }
    }

    const auto header = m_data.header(doc.invoiceNo);
    const int customer = header ? header->integer(S("Customer ID")) : 0;
    const QString saleType = header ? header->text(S("SaleType")) : QString();
    const bool exportSale = !saleType.isEmpty() && saleType != S("i0");
    const QString docNo = QString::number(doc.invoiceNo);
    const double qty = two(pick.quantity);

    QStringList logLines;
    // The stock record is locked before anything of the line is written, and released once the
    // work is committed or abandoned.
    store::RecordLock stockLock;
    if (type == S("s1") && doc.stockAdjust && !doc.estimate
        && st.count(kStock, {{S("Part ID"), S("="), pick.partId}}) > 0) {
        stockLock = lockStock(pick.partId);
        if (!stockLock) {
            m_services.prompter.error(lines_text::stockLockRefused());
            out.kind = AddLineOutcome::Kind::Refused;
            return out;
        }
    }
    {
        store::Transaction tx(st);
        double lineNo = pick.lineNo;
        if (!useOwnNumber) {
            lineNo = nextLineNumber(doc.invoiceNo, insertBefore);
            // An export part brings two note lines at + 1 and + 1.01: the lines after it move up
            // far enough for them not to land on a line already there.
            if (insertBefore)
                renumberFrom(doc.invoiceNo, WholeLineNumber(*insertBefore), exportSale && type != S("s8") ? 2 : 1);
        }
        lineNo = two(lineNo);

        Row line{{S("Invoice #"), doc.invoiceNo}, {S("Line #"), lineNo}, {S("Quantity"), qty},
                 {S("Type #"), type}, {S("Description"), pick.description}, {S("Cost Price"), QVariant::fromValue(pick.cost)},
                 {S("Vat Code"), pick.vatCode}};
        if (!pick.partId.isEmpty())
            line.set(S("Part ID"), pick.partId);
        if (type == S("s8") || oneOff)
            line.set(S("Stock #"), pick.partNo);
        if (type == S("s8") || (oneOff && plan.fixedPrice))
            line.set(S("Unit Price"), QVariant::fromValue(pick.retail));
        if (type == S("s2") && pick.staff >= 0)
            line.set(S("Staff #"), pick.staff);

        if (type == S("s1")) {
            if (stockLock) {
                // Read after the lock, inside this transaction: the figures are current.
                if (const auto stock = st.findKey(kStock, {pick.partId})) {
                    line.set(S("Vat Code"), stock->text(S("Vat Code")));
                    logLines << levels().allocate(pick.partId, qty, docNo, pick.partNo).log;
                }
            }
            if (doc.estimate) {
                const auto figures = levels().read(pick.partId);
                logLines << docNo + S(" - ESTIMATE ADDED - ") + pick.partNo + S(" x ") + QuantityText(qty) + S(" = ")
                        + QuantityText(figures ? figures->inHand : 0) + S(" NO CHANGE");
            }
        }

        {
            m_data.storeLine(line);
            if (exportSale && type != S("s8")) {
                const auto cc = st.findKey(S("Export"), {pick.partNo});
                const QString code = cc ? cc->text(S("CC")) : QString();
                const std::pair<double, QString> notes[] = {{1.0, QString(lines_text::commodityCode() + code)},
                                                            {1.01, lines_text::countryOfOrigin()}};
                for (const auto &[step, text] : notes) {
                    const double noteNo = two(lineNo + step);
                    const auto kept = updating ? findLine(doc.invoiceNo, noteNo) : std::nullopt;
                    if (kept && kept->text(S("Type #")) == S("s8")) {
                        // The replaced part's notes stay; they take the new part number and
                        // commodity code, and keep the country of origin the user typed.
                        Row change{{S("Stock #"), pick.partNo}};
                        if (step == 1.0)
                            change.set(S("Description"), text);
                        st.update(kLine, change, lineKey(doc.invoiceNo, noteNo));
                        continue;
                    }
                    m_data.storeLine(Row{{S("Invoice #"), doc.invoiceNo}, {S("Line #"), noteNo},
                                        {S("Stock #"), pick.partNo}, {S("Type #"), S("s8")},
                                        {S("Vat Code"), S("v0")}, {S("Description"), text}});
                }
            }
            if (oneOff)
                applyOneOff(doc.invoiceNo, pick, plan);
            if (type == S("s1"))
                afterStockChange(pick.partId, customer != 3 && !doc.estimate, !doc.estimate, logLines);
            tx.commit();
        }
        out.lineNo = lineNo;
    }
    stockLock.release();
    flush(logLines);
    out.kind = AddLineOutcome::Kind::Added;
    out.focusStaff = type == S("s2");

    if (pick.supplier == stock::kSupplierVarn && !doc.estimate && !m_netReportDirectory.isEmpty()
        && stock::IsInNilStockList(m_netReportDirectory, pick.partNo)) {
        if (m_services.prompter.confirm(lines_text::nilStockResource()) && m_resource)
            m_resource(pick.supplier, pick.partNo);
    }
    return out;
}

InvoiceLines::OneOffPlan InvoiceLines::planOneOff(const PickedPart &pick)
{
    store::Store &st = m_services.store;
    OneOffPlan plan;
    int reorder = 1;
    if (pick.supplier == stock::kSupplierMain) {
        plan.fixedPrice = !st.findKey(kStock, {pick.partId});
    } else if (const auto src = st.findKey(S("Source"), {pick.supplier, pick.partNo})) {
        if (!src->isNull(S("Re-order Quantity")))
            reorder = src->integer(S("Re-order Quantity"));
    }
    const double qty = two(pick.quantity);
    plan.orderQty = std::max(qty, double(reorder));
    plan.oneOff = WholeLineNumber(qty);
    const auto rows = st.select(S("Orders"), {{S("Part ID"), S("="), pick.partId}}, {{S("Order #")}});
    for (const Row &o : rows) {
        if (!o.isNull(S("Invoice #")) && o.integer(S("Invoice #")) != 0)
            continue;
        if (o.isNull(S("Date Ordered"))) {
            plan.useOrder = o.value(S("Order #"));
            plan.raiseTo = o.number(S("Qty to Order")) < plan.orderQty;
            return plan;
        }
        if (o.number(S("Qty to Order")) < plan.orderQty)
            continue;
        auto supplierName = [&](const QString &code) {
            const auto sup = st.findKey(S("Supplier"), {code});
            return sup ? sup->text(S("Name")) : code;
        };
        const auto a = m_services.prompter.ask(lines_text::oneOffExistingOrder(
            supplierName(o.text(S("Supplier #"))), o.value(S("Date Ordered")).toDate(), o.value(S("Due")).toDate(),
            supplierName(pick.supplier)));
        if (a == platform::Answer::Cancel)
            plan.abandoned = true;
        else if (a == platform::Answer::Yes)
            plan.useOrder = o.value(S("Order #"));
        return plan;
    }
    return plan;
}

void InvoiceLines::applyOneOff(int invoiceNo, const PickedPart &pick, const OneOffPlan &plan)
{
    store::Store &st = m_services.store;
    if (plan.useOrder.isValid()) {
        Row change{{S("OneOff"), plan.oneOff}, {S("Invoice #"), invoiceNo}};
        if (plan.raiseTo)
            change.set(S("Qty to Order"), WholeLineNumber(plan.orderQty));
        st.update(S("Orders"), change, {{S("Order #"), S("="), plan.useOrder}});
        return;
    }
    st.insert(S("Orders"), Row{{S("Part ID"), pick.partId}, {S("Supplier #"), pick.supplier},
                               {S("Part #"), pick.partNo}, {S("Qty to Order"), WholeLineNumber(plan.orderQty)},
                               {S("OneOff"), plan.oneOff}, {S("Invoice #"), invoiceNo}});
}

bool InvoiceLines::holdsShelfStock(const LinesDocument &doc, const Row &line)
{
    const QString partId = line.text(S("Part ID")).trimmed();
    if (partId.isEmpty() || !doc.stockAdjust || doc.estimate)
        return false;
    const auto stock = m_services.store.findKey(kStock, {partId});
    return stock && stock->text(S("Type #")) == S("s1");
}

bool InvoiceLines::returnToStock(const LinesDocument &doc, const Row &line, bool locked, QStringList &logLines)
{
    store::Store &st = m_services.store;
    const QString partId = line.text(S("Part ID")).trimmed();
    // A line without a part has no stock to give back (and must not make a blank stock record).
    if (partId.isEmpty())
        return false;
    const auto stock = st.findKey(kStock, {partId});
    if (!stock) {
        MakeStockRecordFromLine(st, line);
        return false;
    }
    if (!locked || !doc.stockAdjust || doc.estimate || stock->text(S("Type #")) != S("s1"))
        return false;
    auto stockLevels = levels();
    GiveLineBackToStock(stockLevels, doc.invoiceNo, line, logLines);
    return true;
}

bool InvoiceLines::returnAndDeleteLine(const LinesDocument &doc, double lineNo)
{
    store::Store &st = m_services.store;
    const auto found = findLine(doc.invoiceNo, lineNo);
    if (!found)
        return false;
    const QString partId = found->text(S("Part ID")).trimmed();
    // The stock record is held before it is read, and the refusal is told before anything starts.
    store::RecordLock stockLock;
    if (holdsShelfStock(doc, *found)) {
        stockLock = lockStock(partId);
        if (!stockLock) {
            m_services.prompter.error(lines_text::returnLockRefused());
            return false;
        }
    }
    QStringList logLines;
    {
        store::Transaction tx(st);
        const auto line = findLine(doc.invoiceNo, lineNo);
        if (!line)
            return false;
        if (returnToStock(doc, *line, stockLock.held(), logLines))
            afterStockChange(partId, reviewsFor(doc.invoiceNo), true, logLines);
        m_data.deleteLine(doc.invoiceNo, line->number(S("Line #")));
        tx.commit();
    }
    stockLock.release();
    flush(logLines);
    return true;
}

DeleteLineOutcome InvoiceLines::deleteLine(const LinesDocument &doc, double lineNo)
{
    using K = DeleteLineOutcome::Kind;
    store::Store &st = m_services.store;
    platform::Prompter &prompter = m_services.prompter;
    const auto header = m_data.header(doc.invoiceNo);
    if (!header)
        return {K::CloseWindow};
    const bool exportSale = !header->text(S("SaleType")).isEmpty() && header->text(S("SaleType")) != S("i0");
    if (st.count(kLine, {{S("Invoice #"), S("="), doc.invoiceNo}}) == 0)
        return {K::CloseWindow};
    const auto line = findLine(doc.invoiceNo, lineNo);
    if (!line)
        return {K::Kept};
    const double storedNo = line->number(S("Line #"));
    const QString type = line->text(S("Type #"));
    const double qty = line->number(S("Quantity"));
    const QString partId = line->text(S("Part ID"));

    auto plainDelete = [&]() {
        store::Transaction tx(st);
        m_data.deleteLine(doc.invoiceNo, storedNo);
        tx.commit();
        return DeleteLineOutcome{K::Deleted};
    };

    if (doc.estimate) {
        if (!exportSale)
            return plainDelete();
        if (type != S("s1"))
            return {K::Kept};
        // A stocked line of an export estimate goes together with its note lines.
        store::Transaction tx(st);
        m_data.deleteLine(doc.invoiceNo, storedNo);
        const auto rest = st.select(kLine, {{S("Invoice #"), S("="), doc.invoiceNo}, {S("Line #"), S(">"), storedNo}},
                                    {{S("Line #")}}, 2);
        if (!rest.empty() && rest[0].text(S("Type #")) == S("s8")
            && rest[0].text(S("Description")).startsWith(S("COMM"))) {
            m_data.deleteLine(doc.invoiceNo, rest[0].number(S("Line #")));
            if (rest.size() > 1 && rest[1].text(S("Type #")) == S("s8")
                && rest[1].text(S("Description")).startsWith(S("COUN")))
                m_data.deleteLine(doc.invoiceNo, rest[1].number(S("Line #")));
        }
        tx.commit();
        return {K::Deleted};
    }
    if (header->text(S("Location")) == S("Z"))
        return {K::CloseWindow};

    if (type == S("s1") && doc.stockAdjust && qty != 0) {
        const auto stock = st.findKey(kStock, {partId});
        const QString partNo = stock ? stock->text(S("Stock #")) : line->text(S("Stock #"));
        if (line->text(S("Description")) == lines_text::speciallyOrderedItem()) {
            prompter.warn(lines_text::speciallyOrderedNotStocked());
            return {K::Kept};
        }
        if (qty > 0) {
            const auto a = prompter.ask(lines_text::putBackIntoStock(partNo, stock ? stock->text(S("Bin")) : QString()));
            if (a == platform::Answer::Cancel)
                return {K::Kept};
            if (a == platform::Answer::Yes)
                return {returnAndDeleteLine(doc, storedNo) ? K::Deleted : K::Kept};
            if (!prompter.confirm(lines_text::areYouSureRecorded()))
                return {K::Kept};
            return writeOffLine(doc, *line, partNo, stock::WriteOffKind::LineDeleted, lines_text::deleteLockRefused());
        }
        // A credit line: giving it back lowers the stock by the credited quantity.
        const auto a = prompter.ask(lines_text::creditAdjustment());
        if (a == platform::Answer::Cancel)
            return {K::Kept};
        if (a == platform::Answer::Yes)
            return {returnAndDeleteLine(doc, storedNo) ? K::Deleted : K::Kept};
        if (!prompter.confirm(lines_text::creditReallySure()))
            return {K::Kept};
        return writeOffLine(doc, *line, partNo, stock::WriteOffKind::CreditLineDeleted, lines_text::creditLockRefused());
    }

    if (type == S("s5")) {
        const auto order = st.first(S("Orders"), {{S("Invoice #"), S("="), doc.invoiceNo},
                                                  {S("Part ID"), S("="), partId},
                                                  {S("OneOff"), S("="), WholeLineNumber(qty)}});
        if (!order)
            return plainDelete();
        const QString customerName = m_data.customerName(header->integer(S("Customer ID")));
        const QString orderPartNo = order->text(S("Part #"));
        const Where orderKey{{S("Order #"), S("="), order->value(S("Order #"))}};
        QStringList logLines;
        if (order->isNull(S("Date Ordered"))) {
            if (!prompter.confirm(lines_text::oneOffNotPlaced()))
                return {K::Kept};
            store::Transaction tx(st);
            st.remove(S("Orders"), orderKey);
            stock::CalculateOrder(st, partId, [&](const QString &l) { logLines << l; });
            m_data.deleteLine(doc.invoiceNo, storedNo);
            tx.commit();
            logLines.prepend(S("ONE OFF order for ") + orderPartNo + S(" deleted from invoice for ") + customerName);
        } else {
            if (!prompter.confirm(lines_text::oneOffPlaced()))
                return {K::Kept};
            store::Transaction tx(st);
            st.update(S("Orders"), Row{{S("Invoice #"), QVariant()}}, orderKey);
            m_data.deleteLine(doc.invoiceNo, storedNo);
            tx.commit();
            logLines << S("ONE OFF order for ") + orderPartNo + S(" deleted from invoice for ") + customerName
                    + S("but ORDERED");
        }
        flush(logLines);
        return {K::Deleted};
    }
    return plainDelete();
}

DeleteLineOutcome InvoiceLines::writeOffLine(const LinesDocument &doc, const Row &line, const QString &partNo,
                                             stock::WriteOffKind kind, const QString &lockRefused)
{
    using K = DeleteLineOutcome::Kind;
    store::Store &st = m_services.store;
    const QString partId = line.text(S("Part ID"));
    const double lineNo = line.number(S("Line #"));
    // Every answer is in: the record is locked, then read and written in one transaction, so a
    // sale or return made elsewhere while the questions were on screen is kept.
    store::RecordLock stockLock;
    if (st.count(kStock, {store::Equals(S("Part ID"), partId)}) > 0) {
        stockLock = lockStock(partId);
        if (!stockLock) {
            m_services.prompter.error(lockRefused);
            return {K::Kept};
        }
    }
    QStringList logLines;
    {
        store::Transaction tx(st);
        const auto current = findLine(doc.invoiceNo, lineNo);
        if (!current)
            return {K::Kept};
        const double qty = current->number(S("Quantity"));
        // Without a stock record (or its lock) nothing is written off; the deletion is still logged.
        logLines << levels()
                        .writeOff(kind, stockLock ? partId : QString(), qty, QString::number(doc.invoiceNo), partNo,
                                  stock::MoneyOf(*current, S("Cost Price")))
                        .log;
        m_data.deleteLine(doc.invoiceNo, lineNo);
        tx.commit();
    }
    stockLock.release();
    flush(logLines);
    return {K::Deleted};
}

double InvoiceLines::openLineNumber(int invoiceNo, std::optional<double> insertBefore)
{
    store::Transaction tx(m_services.store);
    const double lineNo = nextLineNumber(invoiceNo, insertBefore);
    if (insertBefore)
        renumberFrom(invoiceNo, WholeLineNumber(*insertBefore), 1);
    tx.commit();
    return lineNo;
}

// ---- editing ---------------------------------------------------------------------------------

BeginEditOutcome InvoiceLines::beginEdit(const LinesDocument &doc, double lineNo)
{
    using K = BeginEditOutcome::Kind;
    BeginEditOutcome out;
    const auto line = findLine(doc.invoiceNo, lineNo);
    if (!line)
        return out;
    const QString type = line->text(S("Type #"));
    if (type == S("s5")) {
        m_services.prompter.inform(lines_text::oneOffNotEditable());
        out.kind = K::NotEditable;
        return out;
    }
    if (type == S("s8")) {
        out.kind = K::TextItem;
        out.textItem = WholeLineNumber(line->number(S("Line #")));
        return out;
    }
    LineEdit edit;
    edit.original = *line;
    edit.lineNo = WholeLineNumber(line->number(S("Line #")));
    edit.partId = line->text(S("Part ID")).trimmed();
    edit.staffPreset = line->isNull(S("Staff #")) ? -1 : line->integer(S("Staff #"));

    // The stock record is held from the return until the edit ends: putting the line back on
    // Cancel must never meet a lock taken by another workstation in between.
    if (type == S("s1") && !edit.partId.isEmpty() && doc.stockAdjust && !doc.estimate) {
        auto held = std::make_shared<store::RecordLock>(lockStock(edit.partId));
        if (!held->held()) {
            m_services.prompter.error(lines_text::returnLockRefused());
            out.kind = K::Refused;
            return out;
        }
        edit.held = std::move(held);
    }
    QStringList logLines;
    {
        store::Transaction tx(m_services.store);
        // An estimate holds no stock, so there is nothing to give back (and no stock record to
        // make for a part without one).
        if (!doc.estimate && returnToStock(doc, *line, edit.held && edit.held->held(), logLines))
            afterStockChange(edit.partId, reviewsFor(doc.invoiceNo), true, logLines);
        m_data.deleteLine(doc.invoiceNo, line->number(S("Line #")));
        tx.commit();
    }
    flush(logLines);
    out.kind = K::Returned;
    out.edit = edit;
    return out;
}

AddLineOutcome InvoiceLines::finishEdit(const LinesDocument &doc, const LineEdit &edit, const PickedPart &pick)
{
    const auto header = m_data.header(doc.invoiceNo);
    const QString saleType = header ? header->text(S("SaleType")) : QString();
    const bool exportSale = !saleType.isEmpty() && saleType != S("i0");
    PickedPart chosen = pick;
    chosen.lineNo = edit.lineNo;
    if (chosen.staff < 0)
        chosen.staff = edit.staffPreset;
    AddLineOutcome out;
    try {
        out = addLine(doc, chosen, std::nullopt, true, exportSale);
    } catch (...) {
        restoreLine(doc, edit);
        throw;
    }
    if (out.kind != AddLineOutcome::Kind::Added)
        restoreLine(doc, edit);
    if (edit.held)
        edit.held->release();
    return out;
}

void InvoiceLines::cancelEdit(const LinesDocument &doc, const LineEdit &edit)
{
    restoreLine(doc, edit);
    if (edit.held)
        edit.held->release();
}

void InvoiceLines::restoreLine(const LinesDocument &doc, const LineEdit &edit)
{
    store::Store &st = m_services.store;
    const Row &original = edit.original;
    const QString partId = original.text(S("Part ID")).trimmed();
    const QString type = original.text(S("Type #"));
    const double qty = two(original.number(S("Quantity")));
    QStringList logLines;
    {
        store::Transaction tx(st);
        if (type == S("s1") && !partId.isEmpty()) {
            const auto stock = st.findKey(kStock, {partId});
            // The lock was taken when the edit began and is still held.
            if (stock && doc.stockAdjust && !doc.estimate && edit.held && edit.held->held())
                logLines << levels().allocate(partId, qty, QString::number(doc.invoiceNo), stock->text(S("Stock #"))).log;
        }
        m_data.storeLine(original);
        if (type == S("s1") && !partId.isEmpty())
            afterStockChange(partId, !doc.estimate && reviewsFor(doc.invoiceNo), !doc.estimate, logLines);
        tx.commit();
    }
    flush(logLines);
}

// ---- staff -------------------------------------------------------------------------------------

std::vector<StaffMember> CurrentStaff(store::Store &store)
{
    std::vector<StaffMember> out;
    for (const Row &r : store.select(S("Staff"), {}, {{S("Name")}})) {
        if (r.logical(S("Left")))
            continue;
        out.push_back({r.integer(S("Staff #")), r.text(S("Name"))});
    }
    return out;
}

void InvoiceLines::setStaff(int invoiceNo, double lineNo, std::optional<int> staff)
{
    store::Transaction tx(m_services.store);
    m_services.store.update(kLine, Row{{S("Staff #"), staff ? QVariant(*staff) : QVariant()}}, lineKey(invoiceNo, lineNo));
    tx.commit();
}

std::optional<double> InvoiceLines::firstLabourLineWithoutStaff(int invoiceNo)
{
    for (const Row &r : m_services.store.select(kLine, {{S("Invoice #"), S("="), invoiceNo}, {S("Type #"), S("="), S("s2")}},
                                                {{S("Line #")}})) {
        if (r.isNull(S("Staff #")))
            return r.number(S("Line #"));
    }
    return std::nullopt;
}

QString InvoiceLines::stockDescription(const QString &partId)
{
    const auto stock = m_services.store.findKey(kStock, {partId});
    return stock ? stock->text(S("Description")) : QString();
}

// ---- converting an estimate --------------------------------------------------------------------

Outcome InvoiceLines::convertEstimate(int invoiceNo, const QString &newLocation)
{
    store::Store &st = m_services.store;
    const QString docNo = QString::number(invoiceNo);
    const bool rov = m_data.partPrefix().left(3) == S("ROV");
    std::vector<Row> parts;
    if (!rov) {
        for (const Row &r : st.select(kLine, {{S("Invoice #"), S("="), invoiceNo}}, {{S("Line #")}})) {
            const QString type = r.text(S("Type #"));
            if (!r.text(S("Part ID")).trimmed().isEmpty() && (type == S("s1") || type == S("s8")))
                parts.push_back(r);
        }
    }
    // Every stock record the lines may draw on is held before anything is written.
    store::RecordLocks locks(m_services.sessions);
    for (const Row &r : parts) {
        const QString partId = r.text(S("Part ID")).trimmed();
        if (locks.holds(kStock, partId) || !st.findKey(kStock, {partId}))
            continue;
        if (!locks.take(kStock, partId)) {
            m_services.prompter.error(lines_text::stockLockRefused());
            return Outcome::refused(lines_text::stockLockRefused());
        }
    }

    QStringList logLines{S("CONVERT ESTIMATE to INVOICE ") + docNo};
    {
        store::Transaction tx(st);
        st.update(S("Invhead"), Row{{S("Location"), newLocation}}, {{S("Invoice #"), S("="), invoiceNo}});
        for (const Row &r : parts)
            convertLine(invoiceNo, r, locks, logLines);
        tx.commit();
    }
    locks.releaseAll();
    flush(logLines);
    return Outcome::done();
}

void InvoiceLines::convertLine(int invoiceNo, const Row &line, const store::RecordLocks &locks, QStringList &logLines)
{
    store::Store &st = m_services.store;
    const QString partId = line.text(S("Part ID")).trimmed();
    const double lineNo = line.number(S("Line #"));
    const double qty = two(line.number(S("Quantity")));
    // The order is for whole units: the integer part, plus one for any fraction.
    const double whole = std::trunc(qty);
    const int n = int(whole) + (qty != whole ? 1 : 0);

    QString supplier = stock::kSupplierMain;
    QString partNo;
    if (const auto link = st.first(S("Partnos"), {{S("Part ID"), S("="), partId}})) {
        partNo = line.text(S("Stock #"));
        // A line without its own number orders under the number the part is listed by.
        if (partNo.trimmed().isEmpty())
            partNo = link->text(S("Part #"));
    }
    int reorder = 1;
    if (const auto src = st.findKey(S("Source"), {stock::kSupplierMain, partNo}); src && !src->isNull(S("Re-order Quantity")))
        reorder = std::max(1, src->integer(S("Re-order Quantity")));

    if (const auto stock = st.findKey(kStock, {partId})) {
        supplier = stock->text(S("Supplier #"));
        partNo = stock->text(S("Stock #"));
        // The record was locked before the transaction began, so this read is current.
        if (locks.holds(kStock, partId) && qty <= stock->number(S("Stock In Hand"))) {
            logLines << levels().allocateConverted(partId, qty, QString::number(invoiceNo)).log;
            // A catalogue line served from stock now holds stock like any stocked line, so that
            // issuing or deleting it gives the allocation back.
            if (line.text(S("Type #")) != S("s1"))
                st.update(kLine, Row{{S("Type #"), S("s1")}}, lineKey(invoiceNo, lineNo));
            stock::CalculateOrder(st, partId, [&](const QString &l) { logLines << l; });
            return;
        }
    }
    // Nothing to order for a line without a positive quantity.
    if (n <= 0)
        return;

    const auto first = st.first(S("Orders"), {{S("Part ID"), S("="), partId}}, {{S("Order #")}});
    QDate dated = m_services.clock.today();
    if (first && !first->isNull(S("Date Ordered")))
        dated = first->value(S("Date Ordered")).toDate();
    const QString description = QString(S("ORDERED ") + dated.toString(S("dd/MM/yyyy")) + S(" - ") + supplier
                                        + S(" (") + QString::number(reorder) + S(")")).left(40);
    if (first && first->integer(S("Qty to Order")) - first->integer(S("OneOff")) >= n) {
        const Where orderKey{{S("Order #"), S("="), first->value(S("Order #"))}};
        if (!first->isNull(S("Invoice #")) && first->integer(S("Invoice #")) != 0) {
            // The order already serves a document: the quantity for this one is split off.
            st.update(S("Orders"), Row{{S("Qty to Order"), first->integer(S("Qty to Order")) - n}}, orderKey);
        } else {
            st.update(S("Orders"), Row{{S("OneOff"), n}, {S("Invoice #"), invoiceNo}}, orderKey);
            st.update(kLine, Row{{S("Type #"), S("s5")}, {S("Description"), description}}, lineKey(invoiceNo, lineNo));
            return;
        }
    }
    st.insert(S("Orders"), Row{{S("Part ID"), partId}, {S("Supplier #"), supplier}, {S("Part #"), partNo},
                               {S("Qty to Order"), n}, {S("OneOff"), n}, {S("Invoice #"), invoiceNo}});
    st.update(kLine, Row{{S("Type #"), S("s5")}, {S("Description"), description}, {S("Stock #"), partNo}},
              lineKey(invoiceNo, lineNo));
}

} // namespace lumora::sales
