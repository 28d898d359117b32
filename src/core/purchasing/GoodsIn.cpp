// SPDX-License-Identifier: GPL-3.0-or-later
#include "purchasing/GoodsIn.h"

#include "base/Codes.h"
#include "platform/Clock.h"
#include "platform/SystemInfo.h"
#include "stock/Movements.h"
#include "stock/OrderCalculation.h"
#include "stock/PartRules.h"
#include "stock/StockLevels.h"
#include "store/RecordLock.h"
#include "store/Sessions.h"
#include "store/Store.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFile>

namespace lumora::purchasing {

using store::Row;
using store::Store;

namespace {

// Table and column names exactly as the store spells them.
const QString kOrders = QStringLiteral("Orders");
const QString kStock = QStringLiteral("Stock");
const QString kInvhead = QStringLiteral("Invhead");
const QString kInvLine = QStringLiteral("InvLine");
const QString kOneoffs = QStringLiteral("Oneoffs");
const QString kPartId = QStringLiteral("Part ID");
const QString kStockNo = QStringLiteral("Stock #");
const QString kSupplierNo = QStringLiteral("Supplier #");
const QString kQty = QStringLiteral("Qty to Order");
const QString kOneOff = QStringLiteral("OneOff");
const QString kInvoice = QStringLiteral("Invoice #");
const QString kLineNo = QStringLiteral("Line #");
const QString kType = QStringLiteral("Type #");
const QString kDescription = QStringLiteral("Description");
const QString kVatCode = QStringLiteral("Vat Code");
const QString kQuantity = QStringLiteral("Quantity");
const QString kBasePrice = QStringLiteral("BasePrice");
const QString kOneOffType = LineType::OneOff;
const QString kStockedType = LineType::Stocked;
// Fallback VAT code whenever a description does not resolve to one.
const QString kNoVat = QStringLiteral("v0");
/// Widest description a line or stock record holds.
constexpr int kDescriptionWidth = 40;

/// The main agent's list price of exactly this number; nullopt when it is not listed.
std::optional<Money> mainListPrice(Store &s, const QString &partNo)
{
    // Keyed by the main supplier and the exact part number. A missing row or a null Price both
    // give nullopt.
    const auto r = s.findKey(QStringLiteral("Source"), {stock::kSupplierMain, partNo});
    if (!r || r->isNull(QStringLiteral("Price")))
        return std::nullopt;
    return stock::MoneyOf(*r, QStringLiteral("Price"));
}

// A null field stays nullopt rather than becoming a zero amount. Other values are rounded to two
// places.
std::optional<Money> optionalMoney(const Row &r, const QString &field)
{
    if (r.isNull(field))
        return std::nullopt;
    return stock::MoneyOf(r, field).rounded(2);
}

// nullopt writes a null field, so clearing a price on the form clears it in the record.
QVariant moneyValue(const std::optional<Money> &m)
{
    return m ? QVariant::fromValue(*m) : QVariant();
}

// Takes the first VAT row with this description. An empty description, no match or an empty code
// all give kNoVat.
QString vatCodeOf(Store &s, const QString &description)
{
    if (description.isEmpty())
        return kNoVat;
    const auto r = s.first(QStringLiteral("VAT"), {store::Equals(QStringLiteral("Vat Description"), description)});
    return r && !r->text(kVatCode).isEmpty() ? r->text(kVatCode) : kNoVat;
}

/// The invoice's waiting one-off line of the part: the first "s5" line.
std::optional<Row> oneOffLine(Store &s, qint64 invoice, const QString &partId)
{
    return s.first(kInvLine,
                   {store::Equals(kInvoice, invoice), store::Equals(kPartId, partId), store::Equals(kType, kOneOffType)},
                   {{kLineNo}});
}

/// Where a split line goes: 0.01 after the line, or further while that number is taken.
double splitLineNumber(Store &s, qint64 invoice, double lineNo)
{
    double next = RoundMoney(2, lineNo + 0.01);
    while (s.findKey(kInvLine, {invoice, next}))
        next = RoundMoney(2, next + 0.01);
    return next;
}

QString customerName(Store &s, const Row &head)
{
    // An empty name when the invoice's customer is missing.
    const auto c = s.findKey(QStringLiteral("Customer"), {head.value(QStringLiteral("Customer ID"))});
    return c ? c->text(QStringLiteral("Name")) : QString();
}

QString locationName(Store &s, const Row &head)
{
    // An empty name when the location row is missing.
    const auto l = s.findKey(QStringLiteral("Location"), {head.text(QStringLiteral("Location"))});
    return l ? l->text(QStringLiteral("Location")) : QString();
}

/// The supplier's name as the movement and the goods received note give it.
QString supplierName(Store &s, const QString &code)
{
    const auto r = s.findKey(QStringLiteral("Supplier"), {code});
    return r ? r->text(QStringLiteral("Name")) : QString();
}

} // namespace

namespace goodsintext {
// With 2 received of a one-off of 5, the question says part of the order is arriving. With 5 or
// more received, it says 5 are reserved. The AddToInvoice text always follows on a new line.
QString OneOffQuestion(int received, int oneOff, const QString &customer)
{
    const QString first = received < oneOff
        ? QString(QStringLiteral("Part of a ONE OFF order (") + QString::number(received) + QStringLiteral(" items) for ") + customer
              + QStringLiteral(" is being received"))
        : QString::number(oneOff) + QStringLiteral(" of these items are reserved for ") + customer;
    return first + QStringLiteral("\r\n") + AddToInvoice;
}
} // namespace goodsintext

// Equals (year - 2000) * 100 + month: the last two digits of a year in the 2000s, followed by the
// two-digit month.
int PurchasePeriod(QDate date)
{
    return date.year() * 100 + date.month() - 200000;
}

// Adds the value, in whole units, to the supplier's column of this month's Performance row. The
// row is created first when the month has none.
void AddPurchaseStatistics(Store &s, QDate date, const QString &supplier, Money value)
{
    static const QStringList kColumns{QStringLiteral("MAIN"), QStringLiteral("VARN"), QStringLiteral("BD"),
                                      QStringLiteral("PREM"), QStringLiteral("BM")};
    const QString perf = QStringLiteral("Performance");
    const int period = PurchasePeriod(date);
    // Only the table's real purchase columns are ever named; every other supplier is Others.
    const QString code = supplier.trimmed().toUpper();
    // The code is trimmed and upper-cased before matching, so " main " counts as MAIN.
    const QString column = kColumns.contains(code) ? code : QStringLiteral("Others");
    auto row = s.findKey(perf, {period});
    if (!row) {
        // A new period gets an AxisX one past that of the first row in this ordering, or 1 on an
        // empty table.
        const auto last = s.first(perf, {}, {{QStringLiteral("AxisX"), true}});
        s.insert(perf, Row{{QStringLiteral("Period"), period},
                           {QStringLiteral("AxisX"), last ? last->integer(QStringLiteral("AxisX")) + 1 : 1}});
        row = s.findKey(perf, {period});
    }
    // Rounded to zero decimals, so only whole units are added.
    const qint64 pounds = qint64(RoundMoney(0, value.toDouble()));
    // A null column reads as 0, so the first purchase of a month starts from zero.
    const qint64 before = row ? row->value(column).toLongLong() : 0;
    s.update(perf, Row{{column, before + pounds}}, {store::Equals(QStringLiteral("Period"), period)});
}

// How many one-offs of the part have been counted; 0 when it has no row.
int OneOffCount(Store &s, const QString &partId)
{
    const auto r = s.findKey(kOneoffs, {partId});
    return r ? r->integer(kOneOff) : 0;
}

// Each call adds one to the count and the quantity to Vol, and stamps today's date. The part's
// first call creates the row with a count of 1.
void CountOneOff(Store &s, const QString &partId, int quantity, QDate today)
{
    if (const auto r = s.findKey(kOneoffs, {partId})) {
        s.update(kOneoffs,
                 Row{{kOneOff, r->integer(kOneOff) + 1},
                     {QStringLiteral("Date"), today},
                     {QStringLiteral("Vol"), r->value(QStringLiteral("Vol")).toLongLong() + quantity}},
                 {store::Equals(QStringLiteral("PartID"), partId)});
    } else {
        s.insert(kOneoffs, Row{{QStringLiteral("PartID"), partId},
                               {kOneOff, 1},
                               {QStringLiteral("Date"), today},
                               {QStringLiteral("Vol"), quantity}});
    }
}

// The header line is written only when no note file exists yet, so later receipts append under the
// first header. Returns false when the file cannot be opened or the write is short.
bool AppendGoodsReceivedNote(const QString &directory, const QString &supplierName, const QString &today,
                             const QString &documentNo, const QStringList &lines)
{
    QDir().mkpath(directory);
    QString path = platform::FindFile(directory, orderfile::GoodsRec);
    const bool fresh = path.isEmpty();
    if (fresh)
        path = QDir(directory).filePath(orderfile::GoodsRec);
    QFile f(path);
    if (!f.open(QIODevice::Append | QIODevice::WriteOnly))
        return false;
    QString text;
    if (fresh)
        text += QStringLiteral("RECEIVED FROM ") + supplierName + QStringLiteral(" on ") + today
            + QStringLiteral(" on Doc No ") + documentNo + QStringLiteral("\r\n\r\n");
    for (const QString &l : lines)
        text += l + QStringLiteral("\r\n");
    const QByteArray bytes = text.toLocal8Bit();
    return f.write(bytes) == bytes.size();
}

GoodsIn::GoodsIn(PurchasingContext &context, GoodsInSettings settings)
    : m_ctx(context), m_settings(std::move(settings))
{
}

// Fills the goods-in form from the order line, the main agent's list price and, when one exists,
// the stock record. Returns nullopt when the order line is gone.
std::optional<GoodsInForm> GoodsIn::open(int orderNo)
{
    Store &s = m_ctx.store;
    const auto line = OrderManager(m_ctx).line(orderNo);
    if (!line)
        return std::nullopt;
    GoodsInForm f;
    f.line = *line;
    f.supplierName = supplierName(s, line->supplier);
    f.receiving = line->qty;
    f.thisCost = line->partPrice ? line->partPrice->rounded(2) : Money();
    // Without a listing, a trailing "." or "G" is dropped and the shorter number is tried; "AB12G"
    // is looked up as "AB12". rrpFallback marks this.
    if (const auto rrp = mainListPrice(s, line->partNo)) {
        f.rrp = rrp->rounded(2);
    } else if (line->partNo.endsWith(u'.') || line->partNo.endsWith(u'G')) {
        if (const auto shorter = mainListPrice(s, line->partNo.chopped(1))) {
            f.rrp = shorter->rounded(2);
            f.rrpFallback = true;
        }
    }
    // Offered in VAT-code order; rows with an empty description are left out.
    for (const Row &v : s.select(QStringLiteral("VAT"), {}, {{kVatCode}}))
        if (!v.text(QStringLiteral("Vat Description")).isEmpty())
            f.vatDescriptions << v.text(QStringLiteral("Vat Description"));
    if (const auto st = s.findKey(kStock, {line->partId})) {
        f.recordExists = true;
        f.lastCost = stock::MoneyOf(*st, QStringLiteral("Cost Price")).rounded(2);
        f.retail = optionalMoney(*st, QStringLiteral("Retail Price"));
        f.trade = optionalMoney(*st, QStringLiteral("Trade Price"));
        f.base = optionalMoney(*st, kBasePrice);
        f.description = st->text(kDescription);
        f.bin = st->text(QStringLiteral("Bin"));
        if (const auto v = s.findKey(QStringLiteral("VAT"), {st->text(kVatCode)}))
            f.vatDescription = v->text(QStringLiteral("Vat Description"));
        if (!st->isNull(QStringLiteral("Weight")))
            f.weight = st->number(QStringLiteral("Weight"));
        f.inHand = st->number(QStringLiteral("Stock In Hand"));
        f.locked = st->logical(QStringLiteral("Lock"));
        f.stockNo = st->text(kStockNo);
    } else {
        f.retail = f.rrp;
        f.trade = f.rrp;
        f.base = f.thisCost;
    }
    // Defaults to the first offered description when the record had none or there is no record.
    if (f.vatDescription.isEmpty() && !f.vatDescriptions.isEmpty())
        f.vatDescription = f.vatDescriptions.first();
    return f;
}

// A new part always shows Same. With a record, cost 5.00 against last 6.00 shows Lower.
CostTrend GoodsIn::trend(Money thisCost, Money lastCost, bool recordExists)
{
    if (!recordExists || thisCost == lastCost)
        return CostTrend::Same;
    return thisCost < lastCost ? CostTrend::Lower : CostTrend::Higher;
}

// The base never stays below this cost. Base 4 at cost 5 gives 5, base 6 stays 6, and a missing
// base gives the cost.
Money GoodsIn::baseAfterLeaving(std::optional<Money> base, Money thisCost)
{
    return !base || *base < thisCost ? thisCost : *base;
}

// Checks run in order and the first failure wins. Retail must be at least trade and trade at least
// cost, with a missing price counted as a default Money. Cost 5, trade 7, retail 6 fails on the
// Retail field.
GoodsCheck GoodsIn::check(const GoodsReceipt &r)
{
    if (r.documentNo.trimmed().isEmpty())
        return {GoodsField::DocumentNo, goodsintext::DocumentRequired};
    if (r.description.trimmed().isEmpty())
        return {GoodsField::Description, goodsintext::DescriptionRequired};
    if (r.cost.isZero())
        return {GoodsField::Cost, goodsintext::CostRequired};
    const Money retail = r.retail.value_or(Money());
    const Money trade = r.trade.value_or(Money());
    if (retail < trade || trade < r.cost)
        return {GoodsField::Retail, goodsintext::PriceLevels};
    return {};
}

GoodsInResult GoodsIn::receive(const GoodsReceipt &receipt)
{
    Store &s = m_ctx.store;
    GoodsInResult result;
    // Each early exit returns a copy of the result with only the outcome set.
    auto stop = [&](Outcome o) {
        result.outcome = std::move(o);
        return result;
    };
    if (const GoodsCheck c = check(receipt); !c.ok()) {
        m_ctx.prompter.warn(c.message);
        return stop(Outcome::refused(c.message));
    }
    // The order line vanished since the form opened, so the receipt is cancelled without a
    // message.
    const auto orderRow = s.findKey(kOrders, {receipt.orderNo});
    if (!orderRow)
        return stop(Outcome::cancelled());
    const auto line = OrderManager(m_ctx).line(receipt.orderNo);
    if (!line->placed()) {
        m_ctx.prompter.warn(ordertext::NotYetOrdered);
        return stop(Outcome::refused(ordertext::NotYetOrdered));
    }
    const QString P = line->partId;
    const QString N = line->partNo;
    result.partId = P;
    // At most 16 characters go into the movement and the goods received note.
    const QString documentNo = receipt.documentNo.left(16);

    // The stock record stays ours from the questions to the commit.
    store::RecordLock stockLock(m_ctx.sessions, kStock, P);
    if (!stockLock) {
        m_ctx.prompter.inform(goodsintext::PartInEdit);
        return stop(Outcome::refused(goodsintext::PartInEdit));
    }
    const int r = receipt.received;
    // o is 0 for a plain stock line.
    const int o = line->oneOff.value_or(0);
    const QString vatCode = vatCodeOf(s, receipt.vatDescription);

    // Stock is the default. InvoiceMissing means tracking is on but the invoice head is gone.
    // OneOff is a Yes to the question. ByPass is a No that was then confirmed.
    enum class Path { Stock, InvoiceMissing, OneOff, ByPass };
    Path path = Path::Stock;
    store::RecordLock invoiceLock;
    QString customer;
    std::optional<Row> head;
    // With order tracking off, or no invoice on the line, the goods always take the Stock path.
    if (m_settings.orderTracking && line->invoice) {
        head = s.findKey(kInvhead, {*line->invoice});
        if (!head) {
            path = Path::InvoiceMissing;
        } else {
            // Held to the end of receive(), like the stock lock, so no one edits the invoice while
            // its line is split.
            invoiceLock = store::RecordLock(m_ctx.sessions, kInvhead, QString::number(*line->invoice));
            if (!invoiceLock) {
                m_ctx.prompter.inform(goodsintext::InvoiceInUse);
                return stop(Outcome::cancelled(goodsintext::InvoiceInUse));
            }
            customer = customerName(s, *head);
            switch (m_ctx.prompter.ask(goodsintext::OneOffQuestion(r, o, customer))) {
            case platform::Answer::Yes:
                path = Path::OneOff;
                break;
            case platform::Answer::No:
                if (!m_ctx.prompter.confirm(goodsintext::ByPass))
                    return stop(Outcome::cancelled());
                path = Path::ByPass;
                break;
            case platform::Answer::Cancel:
                return stop(Outcome::cancelled());
            }
        }
    }

    // The remaining questions, still before anything is written.
    const auto record = s.findKey(kStock, {P});
    // Only asked when the record's stock number differs from the ordered part number. Declining
    // keeps the old number.
    bool renumber = false;
    if (record && record->text(kStockNo) != N)
        renumber = m_ctx.prompter.confirm(goodsintext::DifferentNumber);
    const bool countsOneOff = path == Path::OneOff || path == Path::ByPass;
    std::optional<bool> stockInFuture;
    // Asked only once the part has been counted as a one-off four times or more. Left unset
    // otherwise, so an unasked question differs from a No.
    if (countsOneOff && OneOffCount(s, P) >= 4)
        stockInFuture = m_ctx.prompter.confirm(goodsintext::StockItInFuture);

    const QString supName = supplierName(s, line->supplier);
    const std::optional<Money> listed = mainListPrice(s, N);
    QStringList logLines;
    QStringList noteLines;
    bool oneOffMissing = false;
    QString finalStockNo;
    try {
        store::Transaction tx(s);
        // Reduce the line by r (the whole line goes when the invoice has gone).
        const int qty = orderRow->integer(kQty);
        // With the invoice gone the whole line is removed, whatever came. Otherwise, receiving 4
        // of 10 with OneOff 5 leaves 6 and OneOff 1; with OneOff 3 it clears OneOff and Invoice.
        if (path != Path::InvoiceMissing && r < qty) {
            Row change{{kQty, qty - r}};
            if (line->oneOff) {
                if (r < o) {
                    change.set(kOneOff, o - r);
                } else {
                    change.set(kOneOff, QVariant());
                    change.set(kInvoice, QVariant());
                }
            }
            s.update(kOrders, change, {store::Equals(QStringLiteral("Order #"), receipt.orderNo)});
            result.lineQtyLeft = qty - r;
        } else {
            s.remove(kOrders, {store::Equals(QStringLiteral("Order #"), receipt.orderNo)});
            result.lineDeleted = true;
        }

        // Book r into stock, the record made first when the part is new.
        const auto current = s.findKey(kStock, {P});
        // Shared by update and create. The description is cut to 40 characters, and absent prices
        // write null fields.
        Row fields{{kDescription, receipt.description.left(kDescriptionWidth)},
                   {QStringLiteral("Bin"), receipt.bin},
                   {QStringLiteral("Retail Price"), moneyValue(receipt.retail)},
                   {QStringLiteral("Trade Price"), moneyValue(receipt.trade)}};
        if (receipt.weight)
            fields.set(QStringLiteral("Weight"), *receipt.weight);
        if (listed)
            fields.set(QStringLiteral("ListPrice"), QVariant::fromValue(*listed));
        const Money typedBase = baseAfterLeaving(receipt.base, receipt.cost);
        if (current) {
            const QString sup = current->text(kSupplierNo).trimmed();
            // The supplier is filled only when the record's is blank or kSupplierNone. A selected
            // supplier takes precedence over the line's.
            if (sup.isEmpty() || sup.compare(stock::kSupplierNone, Qt::CaseInsensitive) == 0)
                fields.set(kSupplierNo, m_settings.selectedSupplier.isEmpty() ? line->supplier : m_settings.selectedSupplier);
            // A stored base below this cost is lifted to the cost: stored 4 at cost 5 gives 5.
            // Otherwise the typed base, itself at least the cost, is written.
            const bool storedBelow = !current->isNull(kBasePrice) && stock::MoneyOf(*current, kBasePrice) < receipt.cost;
            fields.set(kBasePrice, QVariant::fromValue(storedBelow ? receipt.cost : typedBase));
            fields.set(QStringLiteral("Lock"), receipt.lock);
            if (renumber)
                fields.set(kStockNo, N);
            s.update(kStock, fields, {store::Equals(kPartId, P)});
        } else {
            // A new record gets the form's fields plus fixed defaults. Its stock number is always
            // the ordered part number.
            Row created = fields;
            created.set(kPartId, P);
            created.set(kStockNo, N);
            created.set(kVatCode, vatCode);
            created.set(kType, kStockedType);
            created.set(QStringLiteral("Lock"), receipt.lock);
            created.set(QStringLiteral("SellQty"), 1);
            created.set(QStringLiteral("Buy in lots of"), 1);
            created.set(QStringLiteral("Minimum Stock"), 0);
            created.set(kSupplierNo, m_settings.selectedSupplier.isEmpty() ? line->supplier : m_settings.selectedSupplier);
            created.set(kBasePrice, QVariant::fromValue(typedBase));
            stock::StockLevels::createRecord(s, created, 0);
            result.recordCreated = true;
        }
        stock::StockLevels levels(s, m_ctx.clock);
        const stock::Movement receiptMovement = stock::Movement::goodsIn(supName, documentNo, P, N, r, receipt.cost);
        const stock::LevelChange booked = levels.bookIn(receiptMovement, receipt.cost);
        // Level-change log lines are kept only for records that existed before this receipt.
        if (current && !booked.log.isEmpty())
            logLines << booked.log;
        finalStockNo = renumber || !current ? N : current->text(kStockNo);
        result.booked = r;
        result.inHand = booked.after.inHand;
        result.allocated = booked.after.allocated;
        // Runs inside the transaction. A StoreError thrown from it rolls the whole receipt back.
        if (afterStockWrite)
            afterStockWrite();

        AddPurchaseStatistics(s, m_ctx.clock.today(), line->supplier, receiptMovement.value);

        // The note line names the full one-off quantity o, even when fewer arrived.
        if (path == Path::OneOff) {
            noteLines << locationName(s, *head) + QStringLiteral(" ONE OFF - ") + N + QStringLiteral(" x ")
                    + QString::number(o) + QStringLiteral(" for ") + customer;
            const auto invLine = oneOffLine(s, *line->invoice, P);
            if (!invLine) {
                oneOffMissing = true;
            } else {
                const double lineNo = invLine->number(kLineNo);
                // For example, 2 received of a one-off of 5 allocates 2. The description gets the
                // PartOrdered marker, cut so it still fits 40 characters. A one-off copy of the
                // line takes the remaining 3.
                const int allocated = r < o ? r : o;
                Row change{{kQuantity, double(allocated)},
                           {kType, kStockedType},
                           {kVatCode, vatCode},
                           {QStringLiteral("Cost Price"), QVariant::fromValue(receipt.cost)}};
                if (r < o) {
                    const QString typed = receipt.description.left(kDescriptionWidth - goodsintext::PartOrdered.size());
                    change.set(kDescription, QString(typed + goodsintext::PartOrdered));
                    Row rest = *invLine;
                    rest.set(kLineNo, splitLineNumber(s, *line->invoice, lineNo));
                    rest.set(kQuantity, double(o - r));
                    rest.set(kType, kOneOffType);
                    s.insert(kInvLine, rest);
                } else {
                    change.set(kDescription, receipt.description.left(kDescriptionWidth));
                }
                s.update(kInvLine, change, {store::Equals(kInvoice, *line->invoice), store::Equals(kLineNo, lineNo)});
                // The allocation is made against the invoice number, and the levels after it
                // replace the ones reported after booking in.
                const stock::LevelChange taken = levels.allocate(P, allocated, QString::number(*line->invoice), N);
                logLines << QStringLiteral("STOCK REDUCED - ") + finalStockNo + QStringLiteral(" to ")
                        + stock::QuantityText(taken.after.inHand) + QStringLiteral(" - One Off");
                result.toInvoice = allocated;
                result.inHand = taken.after.inHand;
                result.allocated = taken.after.allocated;
            }
        }
        if (countsOneOff) {
            // Yes raises a zero Minimum Stock to 1 and deletes the Oneoffs row, so counting
            // restarts. No leaves both as they are. When the question was not asked, the one-off
            // is counted.
            if (stockInFuture) {
                if (*stockInFuture) {
                    const auto st = s.findKey(kStock, {P});
                    if (st && st->integer(QStringLiteral("Minimum Stock")) == 0)
                        s.update(kStock, Row{{QStringLiteral("Minimum Stock"), 1}}, {store::Equals(kPartId, P)});
                    s.remove(kOneoffs, {store::Equals(QStringLiteral("PartID"), P)});
                }
            } else {
                // Adds o, the one-off quantity, to Vol, not the quantity received.
                CountOneOff(s, P, o, m_ctx.clock.today());
            }
        }
        tx.commit();
    } catch (const store::StoreError &e) {
        const QString message = goodsintext::NothingBooked + QString::fromUtf8(e.what());
        m_ctx.prompter.error(message);
        return stop(Outcome::refused(message));
    }
    // Written only after the commit, so a rolled-back receipt logs nothing.
    for (const QString &l : logLines)
        m_ctx.writeLog(l);
    result.stockNo = finalStockNo;

    noteLines << finalStockNo + QStringLiteral(" x ") + QString::number(r) + QStringLiteral(",     ")
            + receipt.description + QStringLiteral(",     Bin  ") + receipt.bin;
    // A failed note write is only logged; the receipt stays booked.
    if (!AppendGoodsReceivedNote(m_ctx.reportsDirectory, supName, m_ctx.clock.today().toString(m_ctx.dateFormat),
                                 documentNo, noteLines))
        m_ctx.writeLog(QStringLiteral("Cannot write ") + orderfile::GoodsRec);

    // Shown only after the commit: on this path the whole order line was removed and the goods
    // went to stock.
    if (path == Path::InvoiceMissing)
        m_ctx.prompter.inform(goodsintext::InvoiceNotFound);
    if (oneOffMissing)
        m_ctx.prompter.inform(goodsintext::OneOffLineMissing);

    // Recalculates the part's order quantity after the commit. The purchase notes are shown only
    // when the part's Notes row has Purchase set and a callback is present.
    stock::CalculateOrder(s, P, m_ctx.lineLog());
    if (const auto notes = s.findKey(QStringLiteral("Notes"), {P});
        notes && notes->logical(QStringLiteral("Purchase")) && showPurchaseNotes)
        showPurchaseNotes(P);
    result.outcome = Outcome::done();
    return result;
}

} // namespace lumora::purchasing
