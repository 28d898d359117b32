// SPDX-License-Identifier: GPL-3.0-or-later
#include "stock/StockLevels.h"

#include "base/Codes.h"
#include "stock/Movements.h"
#include "stock/PartRules.h"
#include "store/Fields.h"
#include "store/Store.h"

#include <QRegularExpression>

#include <algorithm>

namespace lumora::stock {

using store::Row;

namespace {

namespace StockF = fields::Stock;
const QString &kStock = StockF::TableName;
const QString &kPartId = StockF::PartID;
const QString &kStockNo = StockF::StockNo;
const QString &kInHand = StockF::StockInHand;
const QString &kAllocated = StockF::Allocated;
const QString &kCost = StockF::CostPrice;

} // namespace

QString QuantityText(double quantity)
{
    // Fixed two places first, then the pattern strips trailing zeros and a dot left bare: 2.5
    // gives "2.50" and then "2.5", 3 gives "3.00" and then "3", and 0 gives "0.00" and then "0".
    // The pattern is anchored at the end, so zeros before the dot stay: 100 gives "100".
    return QString::number(quantity, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

StockLevels::StockLevels(store::Store &store, const platform::Clock &clock, const QString &computerName)
    : m_store(store), m_clock(clock), m_computerName(computerName)
{
}

double StockLevels::round(double quantity)
{
    // Stock quantities share the two-place money rounding. Each operation below rounds its new
    // figures through this before write(), which stores them as given, so the store and the cache
    // hold the same rounded values.
    return RoundMoney(2, quantity);
}

// The row is taken by value, so the caller's copy is not changed. Whatever in hand or allocated it
// carried is overwritten: in hand with the rounded opening figure, and allocated with nothing.
void StockLevels::createRecord(store::Store &store, Row record, double inHand)
{
    record.set(kInHand, round(inHand));
    record.set(kAllocated, 0.0);
    store.insert(kStock, record);
}

// Inserting replaces an earlier entry for the same part ID. costEmpty keeps a null Cost Price
// apart from the Money that MoneyOf reads for it.
void StockLevels::useFigures(const QHash<QString, Row> &stockRecords)
{
    for (auto it = stockRecords.constBegin(); it != stockRecords.constEnd(); ++it) {
        const Row &r = it.value();
        m_known.insert(it.key(), Record{r.text(kStockNo), {r.number(kInHand), r.number(kAllocated)},
                                        MoneyOf(r, kCost), r.isNull(kCost)});
    }
}

std::optional<StockLevels::Record> StockLevels::fetch(const QString &partId)
{
    // Only parts handed to useFigures are served from memory. A record read from the store is not
    // added to the cache, so each later call for such a part reads it again.
    if (const auto known = m_known.constFind(partId); known != m_known.constEnd())
        return *known;
    const auto r = m_store.findKey(kStock, {partId});
    if (!r)
        return std::nullopt;
    return Record{r->text(kStockNo), {r->number(kInHand), r->number(kAllocated)}, MoneyOf(*r, kCost),
                  r->isNull(kCost)};
}

// The credited quantity is found by subtracting each negative stocked line quantity, so lines of
// -2 and -1.5 give 3.5. A line counts only when its invoice header exists and the header's
// location is neither "Z" nor "E".
double StockLevels::openCredits(const QString &partId)
{
    namespace Line = fields::InvLine;
    namespace Head = fields::Invhead;
    double credited = 0;
    // The third condition is a raw comparator triple, Quantity < 0, written beside the Equals
    // helpers.
    for (const Row &line : m_store.select(Line::TableName, {store::Equals(Line::PartID, partId),
                                                        store::Equals(Line::TypeNo, LineType::Stocked),
                                                        {Line::Quantity, QStringLiteral("<"), 0}})) {
        const auto head = m_store.findKey(Head::TableName, {line.value(Line::InvoiceNo)});
        const QString location = head ? head->text(Head::Location) : QString();
        if (head && location != QLatin1String("Z") && location != QLatin1String("E"))
            credited -= line.number(Line::Quantity);
    }
    return round(credited);
}

std::optional<Levels> StockLevels::read(const QString &partId)
{
    const auto rec = fetch(partId);
    return rec ? std::optional<Levels>(rec->levels) : std::nullopt;
}

// The figures are set after the extra fields are copied, so they win over any same-named fields in
// `extra`. Nothing is rounded here. Only the cached levels follow the write; callers that change
// the cost update the cached cost themselves.
void StockLevels::write(const QString &partId, const Levels &levels, const Row &extra)
{
    Row change = extra;
    change.set(kInHand, levels.inHand);
    change.set(kAllocated, levels.allocated);
    m_store.update(kStock, change, {store::Equals(kPartId, partId)});
    if (auto known = m_known.find(partId); known != m_known.end())
        known->levels = levels;
}

// With 5 in hand and 2 allocated, a quantity of 2 gives {3, 4} and the log ends " = 3". With 1 in
// hand, a quantity of 3 gives -2, which is held at 0 while allocated still rises by 3. A result of
// exactly 0 also takes the "NIL STOCK POSITION" wording.
LevelChange StockLevels::allocate(const QString &partId, double qty, const QString &docNo, const QString &partNo)
{
    LevelChange out;
    const auto rec = fetch(partId);
    if (!rec)
        return out;
    out.found = true;
    out.stockNo = rec->stockNo;
    out.before = rec->levels;
    out.after = {round(rec->levels.inHand - qty), round(rec->levels.allocated + qty)};
    out.log = docNo + QStringLiteral(" - INVOICE ADDED - ") + partNo + QStringLiteral(" x ") + QuantityText(qty);
    if (out.after.inHand > 0) {
        out.log += QStringLiteral(" = ") + QuantityText(out.after.inHand);
    } else {
        // In hand never goes below nothing; allocated still takes the whole quantity.
        out.after.inHand = 0;
        out.log += QStringLiteral(" from NIL STOCK POSITION");
    }
    write(partId, out.after);
    return out;
}

// Unlike allocate(), in hand is not held at nil here, and the log names the record's stock number
// rather than a part number passed in.
LevelChange StockLevels::allocateConverted(const QString &partId, double qty, const QString &docNo)
{
    LevelChange out;
    const auto rec = fetch(partId);
    if (!rec)
        return out;
    out.found = true;
    out.stockNo = rec->stockNo;
    out.before = rec->levels;
    out.after = {round(rec->levels.inHand - qty), round(qty + rec->levels.allocated)};
    write(partId, out.after);
    out.log = docNo + QStringLiteral("- INVOICE ADDED (Convert) - ") + rec->stockNo + QStringLiteral(" x ")
        + QuantityText(qty) + QStringLiteral(" = ") + QuantityText(out.after.inHand);
    return out;
}

// With 0 in hand and 2 allocated, returning 2 gives {2, 0}. The cost branch below looks at the
// figures before the return.
LevelChange StockLevels::returnToStock(const QString &partId, double qty, const QString &docNo,
                                       std::optional<Money> lineCost)
{
    LevelChange out;
    const auto rec = fetch(partId);
    if (!rec)
        return out;
    out.found = true;
    out.stockNo = rec->stockNo;
    out.before = rec->levels;
    out.after = {round(qty + rec->levels.inHand), round(rec->levels.allocated - qty)};
    Row extra;
    // Nothing was in hand: what this line cost is the best cost the record can have now.
    if (rec->levels.inHand == 0 && lineCost && *lineCost != rec->cost) {
        extra.set(kCost, QVariant::fromValue(*lineCost));
        if (auto known = m_known.find(partId); known != m_known.end())
            known->cost = *lineCost;
    }
    write(partId, out.after, extra);
    out.log = docNo + QStringLiteral(" - DELETED from INVOICE - ") + rec->stockNo + QStringLiteral(" x ")
        + QuantityText(qty) + QStringLiteral(" = ") + QuantityText(out.after.inHand);
    return out;
}

LevelChange StockLevels::releaseOnIssue(const QString &partId, const Movement &sale)
{
    LevelChange out;
    const auto rec = fetch(partId);
    if (!rec)
        return out;
    out.found = true;
    out.stockNo = rec->stockNo;
    out.before = rec->levels;
    // A sale movement carries a negative quantity, so `sold` is positive: a movement of -3 means 3
    // sold.
    const double sold = -sale.quantity;
    double allocated = round(rec->levels.allocated - sold);
    // Allocated never goes below nil, except by what open credit lines hold: a credit taken back
    // into stock counts against it until its document is issued.
    if (allocated < 0)
        allocated = std::max(-openCredits(partId), allocated);
    // An issue leaves in hand untouched, and no activity log line is set; the movement written
    // below is the record.
    out.after = {rec->levels.inHand, allocated};
    write(partId, out.after);
    Movement m = sale;
    m.partId = partId;
    m.ttlStock = out.after.total();
    MovementWriter(m_store, m_clock).write(m);
    return out;
}

// The log text is built before the record is checked, so LineDeleted and CreditLineDeleted return
// their line even when no stock record exists. DocumentDeleted needs the record for its stock
// number.
LevelChange StockLevels::writeOff(WriteOffKind kind, const QString &partId, double qty, const QString &docNo,
                                  const QString &partNo, Money lineCost)
{
    LevelChange out;
    const auto rec = fetch(partId);
    switch (kind) {
    case WriteOffKind::LineDeleted:
        out.log = docNo + QStringLiteral(" - INVOICE LINE DELETED - ") + partNo + QStringLiteral(" x ")
            + QuantityText(qty) + QStringLiteral(" - NOT TO STOCK");
        break;
    case WriteOffKind::CreditLineDeleted:
        out.log = QStringLiteral("INVOICE DELETED - ") + docNo + QStringLiteral("-") + QuantityText(qty)
            + QStringLiteral(" x ") + partNo + QStringLiteral(" - NOT TO STOCK");
        break;
    case WriteOffKind::DocumentDeleted:
        if (rec)
            out.log = docNo + QStringLiteral("INVOICE LINE DELETE - ") + rec->stockNo + QStringLiteral(" x ")
                + QuantityText(qty) + QStringLiteral(" - NOT TO STOCK");
        break;
    }
    if (!rec)
        return out; // no stock record: nothing is allocated to write off
    out.found = true;
    out.stockNo = rec->stockNo;
    out.before = rec->levels;
    // In hand stays as it was. Only the allocation drops, and it is not held at nil.
    out.after = {rec->levels.inHand, round(rec->levels.allocated - qty)};
    write(partId, out.after);
    // A credit line dropped without its adjustment leaves the returned part on the shelf: the
    // movement records that gain, so the trail still adds up to the stock.
    Movement m = Movement::invoiceWriteOff(m_computerName, partId, partNo, round(qty), lineCost);
    m.ttlStock = out.after.total();
    MovementWriter(m_store, m_clock).write(m);
    return out;
}

LevelChange StockLevels::bookIn(const Movement &receipt, std::optional<Money> newCost)
{
    LevelChange out;
    const auto rec = fetch(receipt.partId);
    if (!rec)
        return out;
    out.found = true;
    out.stockNo = rec->stockNo;
    out.before = rec->levels;
    // The part comes from the receipt itself. Allocated is carried over unchanged.
    out.after = {round(rec->levels.inHand + receipt.quantity), rec->levels.allocated};
    Row extra;
    // A given cost goes into the same update as the figures, unrounded, and is mirrored into the
    // cache.
    if (newCost) {
        extra.set(kCost, QVariant::fromValue(*newCost));
        if (auto known = m_known.find(receipt.partId); known != m_known.end())
            known->cost = *newCost;
    }
    write(receipt.partId, out.after, extra);
    Movement m = receipt;
    m.ttlStock = out.after.total();
    MovementWriter(m_store, m_clock).write(m);
    // Only a goods-in receipt produces a log line; other receipt types return with `log` empty.
    if (receipt.type == movement::GoodsIn)
        out.log = QStringLiteral("STOCK INCREASE - ") + rec->stockNo + QStringLiteral(" from ")
            + QuantityText(out.before.inHand) + QStringLiteral(" to ") + QuantityText(out.after.inHand)
            + QStringLiteral(" - Goodsin");
    return out;
}

LevelChange StockLevels::adjust(const QString &partId, double newInHand, Money cost, const QString &reason)
{
    LevelChange out;
    const auto rec = fetch(partId);
    if (!rec)
        return out;
    out.found = true;
    out.stockNo = rec->stockNo;
    out.before = rec->levels;
    // Only in hand is replaced; the allocation is carried over as stored.
    out.after = {round(newInHand), rec->levels.allocated};
    write(partId, out.after);
    // The movement is measured against what was stored, so the trail always adds up to the stock.
    Movement m = Movement::manualAdjustment(m_computerName, partId, rec->stockNo, out.after.inHand - out.before.inHand,
                                            cost, reason);
    m.ttlStock = out.after.total();
    MovementWriter(m_store, m_clock).write(m);
    return out;
}

LevelChange StockLevels::recount(const QString &partId, double allocated)
{
    LevelChange out;
    const auto rec = fetch(partId);
    if (!rec)
        return out;
    out.found = true;
    out.stockNo = rec->stockNo;
    out.before = rec->levels;
    out.after = {rec->levels.inHand, round(allocated)};
    write(partId, out.after);
    // The log line reads, for example, "<stock no> - 3" after a recount to 3 allocated.
    out.log = rec->stockNo + QStringLiteral(" - ") + QuantityText(out.after.allocated);
    return out;
}

LevelChange StockLevels::merge(const QString &fromPartId, const QString &intoPartId)
{
    LevelChange out;
    const auto from = fetch(fromPartId);
    const auto into = fetch(intoPartId);
    // Without the same-ID check, the part's figures would be doubled by the first write and then
    // set to nil by the second.
    if (!from || !into || fromPartId == intoPartId)
        return out;
    out.found = true;
    out.stockNo = into->stockNo;
    out.before = into->levels;
    // The result describes the receiving record. The source record's figures are lost from `out`
    // apart from its stock number in the log.
    out.after = {round(into->levels.inHand + from->levels.inHand),
                 round(into->levels.allocated + from->levels.allocated)};
    write(intoPartId, out.after);
    // Levels{} is {0, 0}; the source record keeps its row and only its figures go to nil.
    write(fromPartId, Levels{});
    out.log = QStringLiteral("STOCK MERGE - ") + from->stockNo + QStringLiteral(" into ") + into->stockNo;
    return out;
}

bool StockLevels::setReorderLevels(const QString &partId, int minimum, int lots)
{
    // The fields are short integers: a figure beyond them is held at their limit.
    auto fit = [](int v) { return std::clamp(v, -32768, 32767); };
    // These fields are not cached, so m_known is left alone. The result is true only when the
    // update reports at least one row changed.
    return m_store.update(kStock,
                          Row{{QStringLiteral("Minimum Stock"), fit(minimum)}, {QStringLiteral("Buy in lots of"), fit(lots)}},
                          {store::Equals(kPartId, partId)})
        > 0;
}

LevelChange StockLevels::combine(const QString &fromPartId, const QString &intoPartId)
{
    LevelChange out = merge(fromPartId, intoPartId);
    if (!out.found)
        return out;
    // A quantity of 0 with a default value, under the upper-cased computer name, carrying the
    // merged total. This lets the moved movements plus this marker add up to the combined stock.
    Movement marker{movement::Adjustment, m_computerName.toUpper(), {}, intoPartId, out.stockNo, 0, Money(),
                    out.after.total(), {}};
    MovementWriter(m_store, m_clock).write(marker);
    return out;
}

} // namespace lumora::stock
