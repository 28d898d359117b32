// SPDX-License-Identifier: GPL-3.0-or-later
#include "purchasing/OrderManager.h"

#include "app/Helpers.h"
#include "base/Codes.h"
#include "platform/Clock.h"
#include "platform/Shell.h"
#include "platform/SystemInfo.h"
#include "stock/OrderCalculation.h"
#include "stock/PartRules.h"
#include "store/Csv.h"
#include "store/RecordLock.h"
#include "store/Sequence.h"
#include "store/Sessions.h"
#include "store/Store.h"
#include "store/TextTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <map>

namespace lumora::purchasing {

using store::Row;
using store::Store;
using store::Where;

namespace {
// Table and field names of the Orders table, shared by every query in this file; kEq is the
// comparison operator handed to Where.
const QString kOrders = QStringLiteral("Orders");
const QString kOrderNo = QStringLiteral("Order #");
const QString kSupplierNo = QStringLiteral("Supplier #");
const QString kPartNo = QStringLiteral("Part #");
const QString kPartId = QStringLiteral("Part ID");
const QString kQty = QStringLiteral("Qty to Order");
const QString kDateOrdered = QStringLiteral("Date Ordered");
const QString kOneOff = QStringLiteral("OneOff");
const QString kInvoice = QStringLiteral("Invoice #");
const QString kDue = QStringLiteral("Due");
const QString kOrderNum = QStringLiteral("OrderNum");
const QString kEq = QStringLiteral("=");

// Matches the one line whose Order # is given; it is the same key that findKey(kOrders, {orderNo})
// looks lines up by, so update and remove with it touch that line only.
Where byOrderNo(int orderNo)
{
    return {{kOrderNo, kEq, orderNo}};
}

/// The invoice of a one-off line; a stored 0 counts as none, as the order calculation reads it.
std::optional<qint64> invoiceOf(const Row &r)
{
    if (r.isNull(kInvoice) || r.value(kInvoice).toLongLong() == 0)
        return std::nullopt;
    return r.value(kInvoice).toLongLong();
}

// Every line written by writeTextFile ends in CR LF, the last one included.
QString line(const QString &text)
{
    return text + QStringLiteral("\r\n");
}

// QSaveFile replaces the file at path only on commit, so a failed open, short write or failed
// commit returns false and leaves any earlier file as it was. Lines are encoded in the local 8-bit
// encoding, and an empty list gives an empty file.
bool writeTextFile(const QString &path, const QStringList &lines)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const QString &l : lines)
        bytes += line(l).toLocal8Bit();
    if (f.write(bytes) != bytes.size())
        return false;
    return f.commit();
}
} // namespace

// ---- reading --------------------------------------------------------------------------------

QString OrderManager::customerOfInvoice(qint64 invoice, bool *exists)
{
    // The name comes from the invoice head's Customer ID. It is empty when the head or the
    // customer is missing. exists must point to a bool, and it is written on every call.
    const auto head = m_ctx.store.findKey(QStringLiteral("Invhead"), {invoice});
    *exists = head.has_value();
    if (!head)
        return {};
    const auto customer = m_ctx.store.findKey(QStringLiteral("Customer"), {head->value(QStringLiteral("Customer ID"))});
    return customer ? customer->text(QStringLiteral("Name")) : QString();
}

// Builds the line from its Orders row and enriches it with today's supplier price, the stock
// description, the stock in hand and the invoice's customer. It returns a value for every row.
// oneOff stays empty when the column is null.
std::optional<OrderLine> OrderManager::load(const Row &r)
{
    OrderLine l;
    l.orderNo = r.integer(kOrderNo);
    l.supplier = r.text(kSupplierNo);
    l.partNo = r.text(kPartNo);
    l.partId = r.text(kPartId);
    l.qty = r.integer(kQty);
    l.dateOrdered = r.value(kDateOrdered).toDate();
    l.due = r.value(kDue).toDate();
    if (!r.isNull(kOneOff))
        l.oneOff = r.integer(kOneOff);
    l.invoice = invoiceOf(r);
    l.orderNum = r.value(kOrderNum).toLongLong();
    l.partPrice = stock::DiscPriceOf(m_ctx.store, l.supplier, l.partNo, m_ctx.clock.today());
    // The total exists only when a price was found: a price of 2.50 on a quantity of 4 gives
    // 10.00.
    if (l.partPrice)
        l.lineTotal = *l.partPrice * double(l.qty);
    if (const auto st = m_ctx.store.findKey(QStringLiteral("Stock"), {l.partId})) {
        l.description = st->text(QStringLiteral("Description"));
        l.inHand = st->number(QStringLiteral("Stock In Hand"));
    }
    // The customer is looked up only for a non-zero invoice, so invoiceExists can be set only
    // here.
    if (l.invoice)
        l.customer = customerOfInvoice(*l.invoice, &l.invoiceExists);
    return l;
}

// Values each supplier's unplaced lines at today's prices and lists the suppliers whose SupplierID
// is above 98, sorted by name and then code. Lines without a known price add nothing. Lines of
// suppliers that are not listed are summed but never shown.
std::vector<SupplierTotal> OrderManager::suppliers()
{
    Store &s = m_ctx.store;
    std::map<QString, Money> totals;
    const QDate today = m_ctx.clock.today();
    // Unplaced lines are those whose Date Ordered is null.
    for (const Row &r : s.select(kOrders, {{kDateOrdered, QStringLiteral("IS NULL"), {}}})) {
        const auto price = stock::DiscPriceOf(s, r.text(kSupplierNo), r.text(kPartNo), today);
        if (price)
            totals[r.text(kSupplierNo).toUpper()] += *price * double(r.integer(kQty));
    }
    std::vector<SupplierTotal> out;
    for (const Row &r : s.select(QStringLiteral("Supplier"), {{QStringLiteral("SupplierID"), QStringLiteral(">"), 98}},
                                 {{QStringLiteral("Name")}, {kSupplierNo}})) {
        SupplierTotal t;
        t.code = r.text(kSupplierNo);
        t.name = r.text(QStringLiteral("Name"));
        t.supplierId = r.integer(QStringLiteral("SupplierID"));
        // A listed supplier with no priced unplaced lines keeps SupplierTotal's default total.
        const auto it = totals.find(t.code.toUpper());
        if (it != totals.end())
            t.total = it->second;
        out.push_back(t);
    }
    return out;
}

// Returns placed and unplaced lines alike. Order # is the last sort key, so lines sharing a part
// number and date keep a fixed order.
std::vector<OrderLine> OrderManager::lines(const QString &supplier, LineOrder order)
{
    std::vector<store::OrderBy> by;
    if (order == LineOrder::PartNumber)
        by = {{kPartNo}, {kDateOrdered}, {kOrderNo}};
    else
        by = {{kDateOrdered}, {kPartNo}, {kOrderNo}};
    std::vector<OrderLine> out;
    for (const Row &r : m_ctx.store.select(kOrders, {{kSupplierNo, kEq, supplier}}, by))
        if (auto l = load(r))
            out.push_back(*l);
    return out;
}

std::optional<OrderLine> OrderManager::line(int orderNo)
{
    const auto r = m_ctx.store.findKey(kOrders, {orderNo});
    if (!r)
        return std::nullopt;
    return load(*r);
}

// The due date is shown only for a placed line. It counts as overdue only when it is strictly
// before today, so goods due today are not overdue.
LineDetails OrderManager::details(const OrderLine &l)
{
    Store &s = m_ctx.store;
    LineDetails d;
    d.description = l.description;
    d.inHand = l.inHand;
    d.due = l.placed() ? l.due : QDate();
    d.overdue = d.due.isValid() && d.due < m_ctx.clock.today();
    d.orderNum = l.orderNum;
    // Each supplier number recorded for the part is a source, named from the Supplier table and
    // priced as of today; rows with a blank supplier are skipped.
    for (const Row &p : s.select(QStringLiteral("Partnos"), {{kPartId, kEq, l.partId}}, {{kSupplierNo}, {kPartNo}})) {
        if (stock::IsBlank(p, kSupplierNo))
            continue;
        PartSource src;
        src.supplier = p.text(kSupplierNo);
        src.partNo = p.text(kPartNo);
        if (const auto sup = s.findKey(QStringLiteral("Supplier"), {src.supplier}))
            src.supplierName = sup->text(QStringLiteral("Name"));
        src.price = stock::DiscPriceOf(s, src.supplier, src.partNo, m_ctx.clock.today());
        d.sources.push_back(src);
    }
    d.hasNotes = s.findKey(QStringLiteral("Notes"), {l.partId}).has_value();
    // A variant of the number: its trailing letters replaced by ".", "G", "A" or "L". The number
    // itself is no alternative to itself.
    const QString stem = TrimToLastDigit(l.partNo);
    // The first suffix whose number exists in Source sets the flag and stops the search.
    for (const char *suffix : {".", "G", "A", "L"}) {
        const QString candidate = stem + QLatin1String(suffix);
        if (candidate.compare(l.partNo, Qt::CaseInsensitive) == 0)
            continue;
        if (s.count(QStringLiteral("Source"), {{kPartNo, kEq, candidate}}) > 0) {
            d.alternativesExist = true;
            break;
        }
    }
    return d;
}

// The due date is today plus the supplier's Lead days, passed through NextWorkingDay. An unknown
// supplier counts as a lead of 0.
QDate OrderManager::dueDate(const QString &supplier) const
{
    int lead = 0;
    if (const auto sup = m_ctx.store.findKey(QStringLiteral("Supplier"), {supplier}))
        lead = sup->integer(QStringLiteral("Lead"));
    return NextWorkingDay(m_ctx.clock.today().addDays(lead));
}

// ---- line operations ------------------------------------------------------------------------

Outcome OrderManager::toggleOrdered(int orderNo)
{
    // Flips the line between unplaced and placed. Unplacing clears both dates and writes no log;
    // placing stamps today and the supplier's due date and logs it.
    const auto l = line(orderNo);
    if (!l)
        return Outcome::cancelled();
    if (l->placed()) {
        m_ctx.store.update(kOrders, Row{{kDateOrdered, QVariant()}, {kDue, QVariant()}}, byOrderNo(orderNo));
        return Outcome::done();
    }
    m_ctx.store.update(kOrders, Row{{kDateOrdered, m_ctx.clock.today()}, {kDue, dueDate(l->supplier)}},
                       byOrderNo(orderNo));
    m_ctx.writeLog(l->partNo + QStringLiteral(", marked as ORDERED"));
    return Outcome::done();
}

// Moves the quantity by exactly one, whatever the size of delta. A decrease never goes below zero
// or below the one-off quantity: with qty 4 and oneOff 3 it gives 3, and with qty 3 and oneOff 3
// it is cancelled. A delta of 0 is cancelled too.
Outcome OrderManager::changeQuantity(int orderNo, int delta)
{
    const auto l = line(orderNo);
    if (!l)
        return Outcome::cancelled();
    // A placed line is refused with a warning before the quantity is read.
    if (l->placed()) {
        m_ctx.prompter.warn(ordertext::AlreadyPlaced);
        return Outcome::refused(ordertext::AlreadyPlaced);
    }
    int qty = l->qty;
    if (delta > 0)
        qty += 1;
    else if (delta < 0 && qty > 0 && qty > l->oneOff.value_or(0))
        qty -= 1;
    else
        return Outcome::cancelled();
    m_ctx.store.update(kOrders, Row{{kQty, qty}}, byOrderNo(orderNo));
    return Outcome::done();
}

// The checks and the confirmation come before any write. The question names the new part number
// when only the number changes, and the supplier's name (or its code when unknown) when the
// supplier changes.
SwitchResult OrderManager::switchSupplier(int orderNo, const QString &newSupplier, const QString &newPartNo)
{
    SwitchResult result;
    Store &s = m_ctx.store;
    const auto l = line(orderNo);
    if (!l) {
        result.outcome = Outcome::cancelled();
        return result;
    }
    if (l->placed()) {
        m_ctx.prompter.inform(ordertext::TooLateToSwitch);
        result.outcome = Outcome::refused(ordertext::TooLateToSwitch);
        return result;
    }
    // Suppliers compare without case, but part numbers compare with case, so a same-supplier
    // switch that only changes the case of the number still goes ahead.
    const bool sameSupplier = newSupplier.compare(l->supplier, Qt::CaseInsensitive) == 0;
    if (sameSupplier && newPartNo == l->partNo) {
        result.outcome = Outcome::cancelled();
        return result;
    }
    QString target = newPartNo;
    if (!sameSupplier) {
        const auto sup = s.findKey(QStringLiteral("Supplier"), {newSupplier});
        target = sup ? sup->text(QStringLiteral("Name")) : newSupplier;
    }
    if (!m_ctx.prompter.confirm(QStringLiteral("TEMPORARY switch of ") + l->partNo + QStringLiteral(" to ") + target
                                + QStringLiteral("\r\n") + QStringLiteral("Continue ?"))) {
        result.outcome = Outcome::cancelled();
        return result;
    }

    try {
        store::Transaction tx(s);
        // Within one supplier, only the part number changes, and the line keeps its Order #.
        if (sameSupplier) {
            s.update(kOrders, Row{{kPartNo, newPartNo}}, byOrderNo(orderNo));
            result.orderNo = orderNo;
        } else {
            // An unplaced line of the new supplier under the old number takes the order over.
            const auto other = s.first(kOrders,
                                       {{kSupplierNo, kEq, newSupplier},
                                        {kPartNo, kEq, l->partNo},
                                        {kDateOrdered, QStringLiteral("IS NULL"), {}},
                                        {kOrderNo, QStringLiteral("<>"), orderNo}},
                                       {{kOrderNo}});
            // These values carry only supplier, number, part ID and, when set, the one-off count
            // and the invoice. Any other column of the old line is not copied.
            Row values{{kSupplierNo, newSupplier}, {kPartNo, newPartNo}, {kPartId, l->partId}};
            if (l->oneOff)
                values.set(kOneOff, *l->oneOff);
            if (l->invoice)
                values.set(kInvoice, *l->invoice);
            // Merging adds the quantities (2 here and 5 there give 7), removes the other line and
            // keeps this line's Order #.
            if (other) {
                const int otherNo = other->integer(kOrderNo);
                values.set(kQty, l->qty + other->integer(kQty));
                s.remove(kOrders, byOrderNo(otherNo));
                s.update(kOrders, values, byOrderNo(orderNo));
                result.orderNo = orderNo;
                result.merged = true;
            } else {
                // Without a line to merge into, the line is removed and inserted again, so the
                // store gives it a new Order #. The highest Order # among the supplier's unplaced
                // lines with the new number is taken as that new number, or 0 when none is found.
                values.set(kQty, l->qty);
                s.remove(kOrders, byOrderNo(orderNo));
                s.insert(kOrders, values);
                const auto added = s.first(kOrders,
                                           {{kSupplierNo, kEq, newSupplier}, {kPartNo, kEq, newPartNo},
                                            {kDateOrdered, QStringLiteral("IS NULL"), {}}},
                                           {{kOrderNo, true}});
                result.orderNo = added ? added->integer(kOrderNo) : 0;
            }
        }
        tx.commit();
    } catch (const store::StoreError &e) {
        if (e.kind() != store::StoreError::Kind::KeyViolation)
            throw;
        // A key conflict leaves the line as it was, without a word.
        result.orderNo = 0;
        result.merged = false;
        result.outcome = Outcome::cancelled();
        return result;
    }
    result.outcome = Outcome::done();
    return result;
}

Outcome OrderManager::deleteLine(int orderNo)
{
    Store &s = m_ctx.store;
    const auto l = line(orderNo);
    if (!l)
        return Outcome::cancelled();
    // Removes every one-off line of this part on the invoice. It is reached only when
    // invoiceExists is true, which load sets only when an invoice is present, so *l->invoice holds
    // a value whenever this runs.
    auto deleteInvoiceLine = [&] {
        s.remove(QStringLiteral("InvLine"), {{kInvoice, kEq, *l->invoice},
                                             {kPartId, kEq, l->partId},
                                             {QStringLiteral("Type #"), kEq, LineType::OneOff}});
    };
    if (l->isOneOff()) {
        // A one-off whose invoice is gone is removed without a question, even when it is placed.
        if (!l->invoiceExists) {
            s.remove(kOrders, byOrderNo(orderNo));
            m_ctx.writeLog(QStringLiteral("ORDER DELETED - ") + l->partNo + QStringLiteral(" in Order Manager (1)"));
            return Outcome::done();
        }
        if (!m_ctx.prompter.confirm(QStringLiteral("This order is RESERVED for ") + l->customer + QStringLiteral("\r\n")
                                    + QStringLiteral("Are you sure you want to delete it ?")))
            return Outcome::cancelled();
        // A placed line stays (the goods will come): its second question comes before any write.
        if (l->placed() && !m_ctx.prompter.confirm(ordertext::DeleteReference))
            return Outcome::cancelled();
        // The invoice's line goes too: not while an editor elsewhere has the document open.
        const store::RecordLock document(m_ctx.sessions, QStringLiteral("Invhead"), QString::number(*l->invoice));
        // The lock lasts until the method returns, covering the transaction below; without it the
        // invoice's line could be removed under an open editor.
        if (!document) {
            m_ctx.prompter.inform(ordertext::InvoiceInUse);
            return Outcome::refused(ordertext::InvoiceInUse);
        }
        // An unplaced one-off loses its invoice line and its order line together in one
        // transaction.
        if (!l->placed()) {
            store::Transaction tx(s);
            deleteInvoiceLine();
            s.remove(kOrders, byOrderNo(orderNo));
            tx.commit();
            m_ctx.writeLog(QStringLiteral("ONE OFF DELETED - ") + l->partNo + QStringLiteral(" for ") + l->customer
                           + QStringLiteral(" in Order Manager"));
            return Outcome::done();
        }
        // A placed one-off loses only the invoice line. Clearing Invoice and OneOff leaves an
        // ordinary order for goods still coming, and this path writes no log.
        store::Transaction tx(s);
        deleteInvoiceLine();
        s.update(kOrders, Row{{kInvoice, QVariant()}, {kOneOff, QVariant()}}, byOrderNo(orderNo));
        tx.commit();
        return Outcome::done();
    }
    // Ordinary lines: placed ones cannot be deleted, and unplaced ones go after one confirmation.
    if (l->placed()) {
        m_ctx.prompter.warn(ordertext::CannotDeletePlaced);
        return Outcome::refused(ordertext::CannotDeletePlaced);
    }
    if (!m_ctx.prompter.confirm(ordertext::AreYouSure))
        return Outcome::cancelled();
    s.remove(kOrders, byOrderNo(orderNo));
    m_ctx.writeLog(QStringLiteral("ORDER DELETED - ") + l->partNo + QStringLiteral(" in Order Manager (2)"));
    return Outcome::done();
}

// Reports who a one-off is for. With oneOff 2 on a quantity of 5 the message reads "2 x <part> are
// a one off order for <customer>"; when oneOff equals the quantity, only the customer is named. If
// the invoice has gone, the user is offered deletion of the line instead.
Outcome OrderManager::oneOffInfo(int orderNo)
{
    const auto l = line(orderNo);
    if (!l)
        return Outcome::cancelled();
    if (l->isOneOff()) {
        if (l->invoiceExists) {
            if (l->oneOff.value_or(0) == l->qty)
                m_ctx.prompter.inform(QStringLiteral("This order is for ") + l->customer);
            else
                m_ctx.prompter.inform(QString::number(l->oneOff.value_or(0)) + QStringLiteral(" x ") + l->partNo
                                      + QStringLiteral(" are a one off order for ") + l->customer);
            return Outcome::done();
        }
        if (m_ctx.prompter.confirm(l->partNo
                                   + QStringLiteral(" is a one off order created from an invoice which has since been deleted\r\n")
                                   + QStringLiteral("Would you like to delete the one off order"))) {
            m_ctx.store.remove(kOrders, byOrderNo(orderNo));
            return Outcome::done();
        }
        return Outcome::cancelled();
    }
    // A one-off count without an invoice was entered by hand, not picked from an invoice.
    if (l->oneOff) {
        m_ctx.prompter.inform(l->partNo + QStringLiteral(" is a one off order that was NOT selected from an invoice"));
        return Outcome::done();
    }
    return Outcome::cancelled();
}

// Must run before a stock record is edited, with finishEditRecord after it. Placed lines are
// refused. The lock check runs only when sessions exist. An ordinary line (no invoice, no one-off
// count) is removed, and the order calculation in finishEditRecord is then run afresh for the
// part.
Outcome OrderManager::prepareEditRecord(int orderNo)
{
    const auto l = line(orderNo);
    if (!l)
        return Outcome::cancelled();
    if (l->placed()) {
        m_ctx.prompter.inform(ordertext::CannotEditOrdered);
        return Outcome::refused(ordertext::CannotEditOrdered);
    }
    if (m_ctx.sessions && m_ctx.sessions->isLockedElsewhere(QStringLiteral("Stock"), l->partId)) {
        m_ctx.prompter.inform(ordertext::EditedElsewhere);
        return Outcome::refused(ordertext::EditedElsewhere);
    }
    if (!l->isOneOff() && !l->oneOff)
        m_ctx.store.remove(kOrders, byOrderNo(orderNo));
    return Outcome::done();
}

void OrderManager::finishEditRecord(const QString &partId)
{
    stock::CalculateOrder(m_ctx.store, partId, m_ctx.lineLog());
}

// Returns done only for a placed line whose stock record no other session holds. The lock check
// comes first, so a held record is reported even on an unplaced line.
Outcome OrderManager::prepareReceive(int orderNo)
{
    const auto l = line(orderNo);
    if (!l)
        return Outcome::cancelled();
    if (m_ctx.sessions && m_ctx.sessions->isLockedElsewhere(QStringLiteral("Stock"), l->partId)) {
        m_ctx.prompter.inform(ordertext::ReceiveElsewhere);
        return Outcome::refused(ordertext::ReceiveElsewhere);
    }
    if (!l->placed()) {
        m_ctx.prompter.warn(ordertext::NotYetOrdered);
        return Outcome::refused(ordertext::NotYetOrdered);
    }
    return Outcome::done();
}

Outcome OrderManager::rebuildOrders(const std::function<void(const QString &)> &levelManagement,
                                    const platform::Progress &progress)
{
    // Nothing is changed unless the rebuild is confirmed.
    if (!m_ctx.prompter.confirm(ordertext::RebuildQuestion))
        return Outcome::cancelled();
    Store &s = m_ctx.store;
    {
        store::Transaction tx(s);
        // Clears unplaced ordinary lines so the calculation can set them again. Placed lines and
        // one-offs stay.
        s.exec(QStringLiteral("DELETE FROM %1 WHERE %2 IS NULL AND %3 IS NULL")
                   .arg(s.t(kOrders), s.f(kOrders, kDateOrdered), s.f(kOrders, kOneOff)));
        // Drops lines whose non-zero invoice no longer has any InvLine row. Any row on that
        // invoice keeps the line, whatever part it is for.
        s.exec(QStringLiteral("DELETE FROM %1 WHERE %2 IS NOT NULL AND %2 <> 0 AND NOT EXISTS "
                              "(SELECT 1 FROM %3 WHERE %4 = %1.%2)")
                   .arg(s.t(kOrders), s.f(kOrders, kInvoice), s.t(QStringLiteral("InvLine")),
                        s.f(QStringLiteral("InvLine"), kInvoice)));
        tx.commit();
    }
    QStringList ids;
    for (const Row &r : s.select(QStringLiteral("Stock"), {{QStringLiteral("Type #"), kEq, LineType::Stocked}},
                                 {{kPartId}}))
        ids << r.text(kPartId);
    // Progress reports the fraction done and the count left: four parts report 0, 0.25, 0.5 and
    // 0.75 with "4" to "1", then 1.0 with "0". Level management, when given, runs on each part
    // before its order calculation.
    for (int i = 0; i < ids.size(); ++i) {
        progress(ids.isEmpty() ? 1.0 : double(i) / ids.size(), QString::number(ids.size() - i));
        if (levelManagement)
            levelManagement(ids.at(i));
        stock::CalculateOrder(s, ids.at(i), m_ctx.lineLog());
    }
    progress(1.0, QStringLiteral("0"));
    m_ctx.prompter.inform(ordertext::RebuildFinished);
    return Outcome::done();
}

// ---- placing a supplier's unordered lines ------------------------------------------------

std::optional<OrderSheet> OrderManager::startSheet(const QString &supplier, bool askMark)
{
    // Gathers the supplier's unplaced lines in part-number order; placed lines never go on a
    // sheet.
    OrderSheet sheet;
    sheet.supplier = supplier;
    for (const OrderLine &l : lines(supplier, LineOrder::PartNumber))
        if (!l.placed())
            sheet.lines.push_back(l);
    // With nothing to order, the message is shown only when askMark is set, and no order number is
    // taken.
    if (sheet.lines.empty()) {
        if (askMark)
            m_ctx.prompter.inform(ordertext::NothingToOrder);
        return std::nullopt;
    }
    if (const auto sup = m_ctx.store.findKey(QStringLiteral("Supplier"), {supplier})) {
        sheet.supplierName = sup->text(QStringLiteral("Name"));
        sheet.address = sup->text(QStringLiteral("Address"));
        sheet.phone1 = sup->text(QStringLiteral("Phone1"));
        sheet.phone2 = sup->text(QStringLiteral("Phone2"));
        sheet.fax = sup->text(QStringLiteral("Fax"));
        sheet.lead = sup->integer(QStringLiteral("Lead"));
    }
    // The order number is taken before anything is written. finishSheet gives it back when the
    // sheet is not delivered, and a negative number means none was taken.
    sheet.orderNumber =
        store::NextSequenceNumber(m_ctx.store, m_ctx.prompter, m_ctx.waiter, QStringLiteral("Order Number"), 1);
    if (sheet.orderNumber < 0)
        return std::nullopt;
    sheet.at = m_ctx.clock.now();
    // Without askMark the lines are always marked as placed.
    sheet.mark = askMark ? m_ctx.prompter.confirm(ordertext::MarkQuestion) : true;
    return sheet;
}

// Every line gets today's date, its supplier's due date and the same order number, all in one
// transaction.
void OrderManager::placeLines(const std::vector<int> &orderNos, qint64 orderNumber)
{
    Store &s = m_ctx.store;
    store::Transaction tx(s);
    for (int no : orderNos) {
        const auto r = s.findKey(kOrders, {no});
        // A line placed or removed since the sheet was started is left as it is now.
        if (!r || !r->isNull(kDateOrdered))
            continue;
        s.update(kOrders,
                 Row{{kDateOrdered, m_ctx.clock.today()},
                     {kDue, dueDate(r->text(kSupplierNo))},
                     {kOrderNum, orderNumber}},
                 byOrderNo(no));
    }
    tx.commit();
}

// An undelivered sheet returns its number and places nothing. A delivered sheet that the user
// chose not to mark keeps its number and leaves its lines unplaced.
Outcome OrderManager::finishSheet(const OrderSheet &sheet, bool delivered)
{
    if (!delivered) {
        if (sheet.orderNumber >= 0)
            store::GiveBackSequenceNumber(m_ctx.store, QStringLiteral("Order Number"), sheet.orderNumber, 1);
        return Outcome::cancelled();
    }
    if (!sheet.mark)
        return Outcome::done();
    std::vector<int> nos;
    for (const OrderLine &l : sheet.lines)
        nos.push_back(l.orderNo);
    placeLines(nos, sheet.orderNumber);
    return Outcome::done();
}

// The file holds a heading such as "ORDER TO: <name>,  Order number 17" and then one "<quoted part
// no>,<qty>" line for each unplaced line.
Outcome OrderManager::writeOrderFile(const QString &supplier)
{
    auto sheet = startSheet(supplier);
    if (!sheet)
        return Outcome::cancelled();
    QStringList out;
    out << QStringLiteral("ORDER TO: ") + sheet->supplierName + QStringLiteral(",  Order number ")
               + QString::number(sheet->orderNumber);
    for (const OrderLine &l : sheet->lines)
        out << store::CsvQuote(l.partNo) + QLatin1Char(',') + QString::number(l.qty);
    QDir().mkpath(m_ctx.reportsDirectory);
    const QString path = QDir(m_ctx.reportsDirectory).filePath(orderfile::Order);
    // A failed write gives the order number back and leaves the lines unplaced.
    if (!writeTextFile(path, out)) {
        finishSheet(*sheet, false);
        const QString message = QStringLiteral("Cannot write ") + QDir::toNativeSeparators(path);
        m_ctx.prompter.error(message);
        return Outcome::refused(message);
    }
    finishSheet(*sheet, true);
    // The offer to view the file is made only when a shell is available.
    if (m_ctx.shell
        && m_ctx.prompter.confirm(sheet->supplierName + QStringLiteral("'s order has been exported to \r\n")
                                  + QDir::toNativeSeparators(m_ctx.reportsDirectory + QLatin1Char('/'))
                                  + QStringLiteral("ORDER.TXT\r\n\r\n") + QStringLiteral("Would you like to view this file now ?")))
        m_ctx.shell->openWithShell(path);
    return Outcome::done();
}

// Places all of the supplier's unplaced lines under a new order number, without a question or a
// file, and returns the sheet so the caller can show it.
std::optional<OrderSheet> OrderManager::markSupplierOrdered(const QString &supplier)
{
    auto sheet = startSheet(supplier, false);
    if (!sheet)
        return std::nullopt;
    finishSheet(*sheet, true);
    return sheet;
}

// ---- files ----------------------------------------------------------------------------------

bool OrderManager::viewFile(const QString &path)
{
    // Returns false when no shell is available.
    return m_ctx.shell && m_ctx.shell->openWithShell(path);
}

// Lists every Stock row whose Minimum Stock is above its Stock In Hand and which has no Orders
// line at all, placed or not, sorted by Stock # and then part ID.
Outcome OrderManager::writeNeedToOrder(QString *pathOut)
{
    Store &s = m_ctx.store;
    QStringList out{ordertext::Need2OrdHeading, QString()};
    const auto rows = s.rows(
        QStringLiteral("SELECT * FROM %1 WHERE %2 > %3 AND NOT EXISTS (SELECT 1 FROM %4 WHERE %5 = %1.%6) ORDER BY %7, %6")
            .arg(s.t(QStringLiteral("Stock")), s.f(QStringLiteral("Stock"), QStringLiteral("Minimum Stock")),
                 s.f(QStringLiteral("Stock"), QStringLiteral("Stock In Hand")), s.t(kOrders), s.f(kOrders, kPartId),
                 s.f(QStringLiteral("Stock"), kPartId), s.f(QStringLiteral("Stock"), QStringLiteral("Stock #"))),
        {}, QStringLiteral("Stock"));
    for (const Row &r : rows) {
        // The shortfall uses the truncated stock in hand: a minimum of 10 with 3.5 in hand gives
        // 7. The qint64 arithmetic keeps the subtraction from overflowing int.
        const qint64 wanted = qint64(r.integer(QStringLiteral("Minimum Stock")))
            - qint64(std::trunc(r.number(QStringLiteral("Stock In Hand"))));
        out << r.text(QStringLiteral("Stock #")) + QStringLiteral(" should have ordered ") + QString::number(wanted);
    }
    QDir().mkpath(m_ctx.reportsDirectory);
    const QString path = QDir(m_ctx.reportsDirectory).filePath(orderfile::Need2Ord);
    if (!writeTextFile(path, out)) {
        const QString message = QStringLiteral("Cannot write ") + QDir::toNativeSeparators(path);
        m_ctx.prompter.error(message);
        return Outcome::refused(message);
    }
    if (pathOut)
        *pathOut = path;
    if (m_ctx.shell && m_ctx.prompter.confirm(ordertext::Need2OrdQuestion))
        viewFile(path);
    return Outcome::done();
}

// The note is deleted on every path once it is found: after viewing, when the user declines, and
// when no shell is available.
void OrderManager::offerGoodsReceivedNote()
{
    const QString path = platform::FindFile(m_ctx.reportsDirectory, orderfile::GoodsRec);
    if (path.isEmpty())
        return;
    if (m_ctx.shell && m_ctx.prompter.confirm(ordertext::GoodsReceivedQuestion)) {
        // The viewer reads the note after this returns, so it is given a copy of its own.
        QTemporaryFile copy(QDir::temp().filePath(QStringLiteral("GoodsRec-XXXXXX.txt")));
        // The copy is kept so that the viewer can still open it after this returns.
        copy.setAutoRemove(false);
        QFile note(path);
        if (copy.open() && note.open(QIODevice::ReadOnly)) {
            copy.write(note.readAll());
            copy.close();
            viewFile(copy.fileName());
        }
    }
    QFile::remove(path);
}

Outcome OrderManager::writeItemsOnOrder(QString *pathOut)
{
    Store &s = m_ctx.store;
    QStringList out;
    // Lists every line with a non-zero invoice, in Order # order, with the customer or "Unknown".
    // The date is empty for unplaced lines.
    for (const Row &r : s.select(kOrders, {{kInvoice, QStringLiteral("IS NOT NULL"), {}}, {kInvoice, QStringLiteral("<>"), 0}},
                                 {{kOrderNo}})) {
        bool exists = false;
        QString name = customerOfInvoice(r.value(kInvoice).toLongLong(), &exists);
        if (!exists)
            name = QStringLiteral("Unknown");
        const QDate ordered = r.value(kDateOrdered).toDate();
        out << r.text(kPartNo) + QStringLiteral(" ordered by ") + name + QStringLiteral(" ordered on ")
                   + (ordered.isValid() ? ordered.toString(m_ctx.dateFormat) : QString());
    }
    QDir().mkpath(m_ctx.reportsDirectory);
    const QString path = QDir(m_ctx.reportsDirectory).filePath(orderfile::ItemsOrdered);
    if (!writeTextFile(path, out)) {
        const QString message = QStringLiteral("Cannot write ") + QDir::toNativeSeparators(path);
        m_ctx.prompter.error(message);
        return Outcome::refused(message);
    }
    if (pathOut)
        *pathOut = path;
    // The file is opened without a question, and only when a shell is available.
    viewFile(path);
    return Outcome::done();
}

// ---- order files of the main agent ------------------------------------------------------------

QString OrderFileName(OrderFileKind kind)
{
    // Previous, and any value outside the three kinds, gives "OrdPrev".
    switch (kind) {
    case OrderFileKind::Last:
        return QStringLiteral("OrdLast");
    case OrderFileKind::Today:
        return QStringLiteral("OrdDay");
    case OrderFileKind::Previous:
        break;
    }
    return QStringLiteral("OrdPrev");
}

namespace {
// The three kinds share one field layout and differ only in their table name.
store::TextTableSchema orderFileSchema(OrderFileKind kind)
{
    using F = store::TextTableField;
    store::TextTableSchema s;
    s.tableName = OrderFileName(kind);
    s.fields = {F{QStringLiteral("PartNo"), F::Type::Char, 16, 0, 16},
                F{QStringLiteral("Order"), F::Type::Float, 10, 2, 17},
                F{QStringLiteral("Price"), F::Type::Float, 10, 2, 28}};
    return s;
}
} // namespace

QByteArray OrderFileSchemaText(OrderFileKind kind)
{
    return orderFileSchema(kind).toSch();
}

// A schema file is written only when FindFile does not find it in the directory. The list names
// only the files written, so a failed write is left out.
QStringList EnsureOrderFileSchemas(const QString &directory)
{
    QStringList created;
    for (OrderFileKind kind : {OrderFileKind::Last, OrderFileKind::Today, OrderFileKind::Previous}) {
        const QString name = OrderFileName(kind) + QStringLiteral(".sch");
        if (!platform::FindFile(directory, name).isEmpty())
            continue;
        QDir().mkpath(directory);
        if (store::WriteSchemaFile(QDir(directory).filePath(name), orderFileSchema(kind)))
            created << name;
    }
    return created;
}

} // namespace lumora::purchasing
