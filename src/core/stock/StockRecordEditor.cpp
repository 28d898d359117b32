// SPDX-License-Identifier: GPL-3.0-or-later
#include "stock/StockRecordEditor.h"

#include "base/Codes.h"
#include "stock/PartSearch.h"

#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "stock/PartRules.h"
#include "store/Sequence.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <cmath>

namespace lumora::stock {

using store::Row;
using store::Store;

namespace {
// The table and field names are spelled out here and must match the store's definitions exactly;
// the Row lookups and conditions below go by these strings.
const QString kStock = QStringLiteral("Stock");
const QString kPartId = QStringLiteral("Part ID");
const QString kStockNo = QStringLiteral("Stock #");
const QString kSupplierNo = QStringLiteral("Supplier #");
const QString kInHand = QStringLiteral("Stock In Hand");
const QString kAllocated = QStringLiteral("Allocated");
const QString kRetail = QStringLiteral("Retail Price");
const QString kTrade = QStringLiteral("Trade Price");
const QString kCost = QStringLiteral("Cost Price");
const QString kBase = QStringLiteral("BasePrice");
const QString kList = QStringLiteral("ListPrice");
const QString kType = QStringLiteral("Type #");
const QString kLock = QStringLiteral("Lock");
// The comparator used in the {field, comparator, value} condition triples passed to the store.
const QString kEq = QStringLiteral("=");

QVariant money(Money m)
{
    return QVariant::fromValue(m);
}

/// A number as the log and the messages write it ("-2", "2.5").
QString numberText(double v)
{
    // Up to 15 significant digits in the shortest form, so -2 prints as "-2" and 2.5 as "2.5".
    // Unlike QuantityText, there is no two-place cap.
    return QString::number(v, 'g', 15);
}

/// Creates the row or overwrites it, by its one-field key.
void upsert(Store &s, const QString &table, const QString &keyField, const QString &key, const Row &row)
{
    // This is a count followed by an update or an insert, so it belongs inside the caller's
    // transaction. The row must carry its key field itself, since the insert path writes it
    // unchanged.
    if (s.count(table, {{keyField, kEq, key}}) > 0)
        s.update(table, row, {{keyField, kEq, key}});
    else
        s.insert(table, row);
}

// The second question asked after a deletion. A YES here, followed by the password, leads
// deleteRecord to clear the part's numbers, prices and movements everywhere.
const QString kDeleteQuestionTail =
    QStringLiteral("It may be that you feel the record that you have just deleted\r\nhad become confused (incorrectly "
                   "linked part numbers/multiple\r\nsupersessions etc), and you may feel it necessary to rebuild\r\nthe "
                   "part from scratch. You can remove all reference to this\r\npart by answering YES below (you will "
                   "need to enter a management\r\npassword when prompted). ")
    + QStringLiteral("This will remove all reference to the\r\npart from your suppliers price list and supersession "
                     "list. This\r\ninformation will need to be re-entered when the part is rebuilt.\r\n")
    + QStringLiteral("You will also lose all details of the part in your stock movement\r\nreport. If you just want to "
                     "remove the part from your stock,\r\nor you are unsure, then answer NO below.\r\nWould you like "
                     "to remove all reference to this part?");
} // namespace

// The editor keeps a reference, so the context must outlive it.
StockRecordEditor::StockRecordEditor(StockContext &context) : m_ctx(context) {}

StockRecordEditor::~StockRecordEditor()
{
    try {
        // close() can give back a drawn Part ID and release the record lock. A StoreError from
        // either is logged with the lock's key instead of leaving the destructor; other exceptions
        // are not caught.
        close();
    } catch (const store::StoreError &e) {
        // The lock dies with the session anyway; the fault is worth a log line, not a crash.
        m_ctx.writeLog(QStringLiteral("DATA ERROR - releasing stock record ") + m_lock.key() + QStringLiteral(": ")
                       + e.message());
    }
}

// These accessors read the working copy, so they show edits not yet saved.
QString StockRecordEditor::partId() const { return m_record.text(kPartId); }
QString StockRecordEditor::stockNo() const { return m_record.text(kStockNo); }
double StockRecordEditor::inHand() const { return m_record.number(kInHand); }
bool StockRecordEditor::isLocked() const { return m_record.logical(kLock); }

bool StockRecordEditor::lock(const QString &partId)
{
    // When the lock cannot be taken, the editor's current lock is left as it was. On success the
    // new lock replaces the old one.
    store::RecordLock taken(m_ctx.sessions, kStock, partId);
    if (!taken)
        return false;
    m_lock = std::move(taken);
    return true;
}

StockRecordEditor::Open StockRecordEditor::openForEdit(const QString &partId)
{
    // Closing first releases the previous record's lock and gives back any Part ID drawn for an
    // unsaved new record.
    close();
    const auto row = m_ctx.store.findKey(kStock, {partId});
    if (!row) {
        m_ctx.prompter.inform(stocktext::NotFound);
        return Open::NotFound;
    }
    if (!lock(partId)) {
        m_ctx.prompter.warn(stocktext::InUse);
        return Open::InUse;
    }
    // m_costAtEntry is the baseline that changeCost() compares against and that decides whether a
    // cost-change movement is needed.
    m_record = *row;
    m_storedPartId = partId;
    m_new = false;
    m_saved = false;
    m_open = true;
    m_costAtEntry = MoneyOf(m_record, kCost);
    return Open::Opened;
}

StockRecordEditor::Open StockRecordEditor::openNew(const QString &partNo, const QString &supplier)
{
    close();
    Store &s = m_ctx.store;
    // The number is trimmed and upper-cased before it is looked up, so " abc1 " finds the Partnos
    // row for "ABC1".
    const QString number = partNo.trimmed().toUpper();
    QString id;
    if (const auto linked = s.first(QStringLiteral("Partnos"), {{QStringLiteral("Part #"), kEq, number}}))
        id = linked->text(kPartId);
    // A number linked to a part that is already stocked (a superseded or another source's
    // number) has its record: that record opens, since a second one cannot share its Part ID.
    if (!id.isEmpty()) {
        if (const auto stocked = s.findKey(kStock, {id})) {
            m_ctx.prompter.inform(searchtext::FoundLinked(number, stocked->text(kStockNo)));
            return openForEdit(id);
        }
    }
    // -1 means no sequence number was drawn. NewPartId reports one through the pointer only when
    // it makes a new ID.
    int drawn = -1;
    if (id.isEmpty()) {
        const auto made = NewPartId(s, m_ctx.prompter, m_ctx.waiter, &drawn);
        if (!made)
            return Open::Abandoned;
        id = *made;
    }
    // A drawn number is given back when the lock fails, so the failed attempt does not use it up.
    if (!lock(id)) {
        if (drawn >= 0)
            store::GiveBackSequenceNumber(s, kPartId, drawn);
        m_ctx.prompter.warn(stocktext::InUse);
        return Open::InUse;
    }
    // Kept so that close() can give the number back if the record is never saved.
    m_drawnNumber = drawn;
    // A new record starts unlocked with nothing in hand or allocated. It buys and sells in ones
    // and takes the default VAT code. A blank supplier becomes kSupplierNone, and the list price
    // comes from the number's price list.
    m_record = Row{{kPartId, id},
                   {kSupplierNo, supplier.trimmed().isEmpty() ? kSupplierNone : supplier.trimmed().toUpper()},
                   {kStockNo, number},
                   {kType, LineType::Stocked},
                   {QStringLiteral("Vat Code"), QStringLiteral("v0")},
                   {QStringLiteral("Buy in lots of"), 1},
                   {QStringLiteral("SellQty"), 1},
                   {kLock, false},
                   {kInHand, 0.0},
                   {kAllocated, 0.0},
                   {kList, money(ListPriceOf(s, number))}};
    // Raw SQL through the store's name mapping (t() for the table, f() for a field). It finds the
    // Partnos rows of this ID that name a supplier.
    const auto linkedSources = s.rows(
        QStringLiteral("SELECT * FROM %1 WHERE %2 = ? AND COALESCE(%3, '') <> ''")
            .arg(s.t(QStringLiteral("Partnos")), s.f(QStringLiteral("Partnos"), kPartId),
                 s.f(QStringLiteral("Partnos"), kSupplierNo)),
        {id}, QStringLiteral("Partnos"));
    // The cost is taken only when exactly one source is linked. With none or several, Cost and
    // Base stay unset; a source without a current price sets both to null.
    if (linkedSources.size() == 1) {
        const auto price = DiscPriceOf(s, linkedSources.front().text(kSupplierNo),
                                       linkedSources.front().text(QStringLiteral("Part #")), m_ctx.clock.today());
        m_record.set(kCost, price ? money(*price) : QVariant());
        m_record.set(kBase, price ? money(*price) : QVariant());
    }
    // An empty stored ID marks that no Stock row exists yet; save() and the adjustments branch on
    // m_new.
    m_storedPartId.clear();
    m_new = true;
    m_saved = false;
    m_open = true;
    m_pending.clear();
    m_costAtEntry = MoneyOf(m_record, kCost);
    return Open::Opened;
}

void StockRecordEditor::close()
{
    // Calling close() twice is harmless: the second call returns here.
    if (!m_open)
        return;
    m_open = false;
    // The drawn Part ID is given back only for a new record that was never saved.
    if (m_new && !m_saved && m_drawnNumber >= 0)
        store::GiveBackSequenceNumber(m_ctx.store, kPartId, m_drawnNumber);
    m_drawnNumber = -1;
    // Pending movements of an unsaved record are dropped with it.
    m_pending.clear();
    m_lock.release();
}

void StockRecordEditor::setValue(const QString &field, const QVariant &value)
{
    // The match on the field name ignores case. Values of these three fields are stored
    // upper-cased, so "abc" becomes "ABC". Null or invalid values are stored as given.
    const bool upper = field.compare(QLatin1String("Description"), Qt::CaseInsensitive) == 0
        || field.compare(QLatin1String("Bin"), Qt::CaseInsensitive) == 0
        || field.compare(kStockNo, Qt::CaseInsensitive) == 0;
    if (upper && value.isValid() && !value.isNull())
        m_record.set(field, value.toString().toUpper());
    else
        m_record.set(field, value);
}

bool StockRecordEditor::hasUnsavedChanges() const
{
    if (!m_open)
        return false;
    // A new record, or one with movements still waiting, always counts as changed.
    if (m_new || !m_pending.empty())
        return true;
    const auto stored = m_ctx.store.findKey(kStock, {m_storedPartId});
    // A record that has vanished from the store counts as changed.
    if (!stored)
        return true;
    const store::TableDef &def = m_ctx.store.table(kStock);
    // Only fields in the working copy that the table defines are compared; fields held only in the
    // stored row are not looked at.
    for (const QString &name : m_record.names()) {
        const store::FieldDef *f = def.field(name);
        // In hand and allocated are skipped. They are written by the adjustment paths and the
        // invoices, not by save().
        if (!f || name.compare(kInHand, Qt::CaseInsensitive) == 0 || name.compare(kAllocated, Qt::CaseInsensitive) == 0)
            continue;
        const QVariant mine = m_record.value(name), theirs = stored->value(name);
        // Blank means invalid, null or only spaces, so null and "  " count as the same.
        const bool mineBlank = !mine.isValid() || mine.isNull() || mine.toString().trimmed().isEmpty();
        const bool theirsBlank = !theirs.isValid() || theirs.isNull() || theirs.toString().trimmed().isEmpty();
        if (mineBlank || theirsBlank) {
            if (mineBlank != theirsBlank)
                return true;
            continue;
        }
        bool same = true;
        switch (f->type) {
        case store::FieldType::Money:
            // The window shows and takes prices to the penny.
            same = ToMoney(mine).rounded(2) == ToMoney(theirs).rounded(2);
            break;
        case store::FieldType::Short:
        case store::FieldType::Long:
        case store::FieldType::AutoInc:
        case store::FieldType::Number:
            // Numbers count as equal within 1e-9, so float noise from the store does not count as
            // an edit.
            same = std::abs(mine.toDouble() - theirs.toDouble()) < 1e-9;
            break;
        case store::FieldType::Logical:
            same = mine.toBool() == theirs.toBool();
            break;
        case store::FieldType::Alpha:
        case store::FieldType::Memo:
            // Description, Bin and the part number are kept in capitals whatever was stored.
            same = mine.toString().compare(theirs.toString(), Qt::CaseInsensitive) == 0
                && (mine.toString() == theirs.toString() || mine.toString() == mine.toString().toUpper());
            break;
        default:
            same = mine.toString() == theirs.toString();
            break;
        }
        if (!same)
            return true;
    }
    return false;
}

// ---- what the window shows ------------------------------------------------------------------

QString StockRecordEditor::vatDescription() const
{
    // Empty text when the record's VAT code has no VAT row.
    const auto vat = m_ctx.store.findKey(QStringLiteral("VAT"), {m_record.text(QStringLiteral("Vat Code"))});
    return vat ? vat->text(QStringLiteral("Vat Description")) : QString();
}

MainAgentEntry StockRecordEditor::mainAgent() const
{
    MainAgentEntry e;
    // The main supplier's Source row is keyed by supplier code and stock number. Without it,
    // `exists` stays false and the other fields keep their defaults.
    const auto row = m_ctx.store.findKey(QStringLiteral("Source"), {kSupplierMain, stockNo()});
    if (!row)
        return e;
    e.exists = true;
    e.discountCode = row->text(QStringLiteral("Discount #"));
    e.percent = DiscountPercent(m_ctx.store, e.discountCode);
    e.unitOfIssue = row->integer(QStringLiteral("Re-order Quantity"));
    e.price = MoneyOf(*row, QStringLiteral("Price"));
    return e;
}

QString StockRecordEditor::brand() const
{
    const QString supplier = m_record.text(kSupplierNo);
    const auto row = m_ctx.store.findKey(QStringLiteral("Brand"), {supplier, stockNo()});
    const QString b = row ? row->text(QStringLiteral("Brand")) : QString();
    // A missing or blank brand reads "GENUINE" only for the main supplier. Other suppliers get the
    // blank as stored.
    if (b.trimmed().isEmpty() && supplier == kSupplierMain)
        return QStringLiteral("GENUINE");
    return b;
}

QString StockRecordEditor::rrpReference() const
{
    const auto row = m_ctx.store.findKey(QStringLiteral("ListRef"), {partId()});
    return row ? row->text(QStringLiteral("PartNo")) : QString();
}

bool StockRecordEditor::restoreAvailable() const
{
    // A Restore row is written by switchSource() when a part is switched onto the main supplier.
    return m_ctx.store.count(QStringLiteral("Restore"), {{QStringLiteral("PartID"), kEq, partId()}}) > 0;
}

std::vector<SourceLine> StockRecordEditor::sources() const
{
    Store &s = m_ctx.store;
    std::vector<SourceLine> out;
    // Linked numbers that name a supplier, sorted by supplier and then by part number.
    const auto rows = s.rows(QStringLiteral("SELECT * FROM %1 WHERE %2 = ? AND COALESCE(%3, '') <> '' ORDER BY %3, %4")
                                 .arg(s.t(QStringLiteral("Partnos")), s.f(QStringLiteral("Partnos"), kPartId),
                                      s.f(QStringLiteral("Partnos"), kSupplierNo),
                                      s.f(QStringLiteral("Partnos"), QStringLiteral("Part #"))),
                             {partId()}, QStringLiteral("Partnos"));
    for (const Row &p : rows) {
        SourceLine l;
        l.supplier = p.text(kSupplierNo);
        l.partNo = p.text(QStringLiteral("Part #"));
        if (const auto sup = s.findKey(QStringLiteral("Supplier"), {l.supplier}))
            l.supplierName = sup->text(QStringLiteral("Name"));
        // The cost is the Source price discounted by its code's percentage as of today. Without a
        // Source row, cost and unit of issue keep their defaults.
        if (const auto src = s.findKey(QStringLiteral("Source"), {l.supplier, l.partNo})) {
            l.cost = DiscPrice(*src, DiscountPercent(s, src->text(QStringLiteral("Discount #"))), m_ctx.clock.today());
            l.unitOfIssue = src->integer(QStringLiteral("Re-order Quantity"));
        }
        out.push_back(l);
    }
    return out;
}

QStringList StockRecordEditor::stockTypesOffered() const
{
    QStringList types{LineType::NonStocked, LineType::Stocked};
    const auto system = m_ctx.store.first(QStringLiteral("System"));
    // The labour type is offered only when the System row's Labour flag is set.
    if (system && system->logical(QStringLiteral("Labour")))
        types << LineType::Labour;
    return types;
}

std::vector<std::pair<QString, QString>> StockRecordEditor::stockTypeChoices() const
{
    const QStringList offered = stockTypesOffered();
    std::vector<std::pair<QString, QString>> out;
    // Only StockType rows whose code is among the offered types become choices.
    for (const Row &r : m_ctx.store.select(QStringLiteral("StockType"), {}, {{QStringLiteral("StockType #"), false}}))
        if (offered.contains(r.text(QStringLiteral("StockType #"))))
            out.emplace_back(r.text(QStringLiteral("StockType #")), r.text(QStringLiteral("Type")));
    return out;
}

std::vector<std::pair<QString, QString>> StockRecordEditor::vatChoices() const
{
    std::vector<std::pair<QString, QString>> out;
    for (const Row &r : m_ctx.store.select(QStringLiteral("VAT"), {}, {{QStringLiteral("Vat Code"), false}}))
        out.emplace_back(r.text(QStringLiteral("Vat Code")), r.text(QStringLiteral("Vat Description")));
    return out;
}

// ---- adjustments ------------------------------------------------------------------------------

StockResult StockRecordEditor::changeStockInHand(double newQuantity, const ReasonAsker &askReason)
{
    // The refusal covers a closed editor and computers where manual stock edits are off.
    if (!m_open || !m_ctx.manualStockEditAllowed)
        return StockResult::Refused;
    const double old = inHand();
    if (newQuantity == old)
        return StockResult::Done;
    const double change = newQuantity - old;
    const Money cost = MoneyOf(m_record, kCost);
    // The log line is written before the reason is asked. A cancelled change therefore logs both
    // this line and the "aborted" line.
    m_ctx.writeLog(QStringLiteral("STOCK RECORD MANUAL ADJUST ") + stockNo() + QStringLiteral(" x ") + numberText(change)
                   + QStringLiteral(" = ") + numberText(newQuantity));
    // The pending value is cost times change, rounded to pennies: a cost of 4.50 and a change of
    // -2 give -9.00. A new record suggests the initial-stock reason.
    PendingAdjustment pending{change, RoundMoney(2, cost.toDouble() * change), movement::Adjustment,
                              m_new ? reason::InitialStock : QString(), false};
    // Without an asker the change is cancelled.
    const std::optional<QString> why = askReason ? askReason(pending) : std::nullopt;
    if (!why) {
        m_ctx.writeLog(QStringLiteral("STOCK RECORD MANUAL ADJUST aborted"));
        return StockResult::Cancelled;
    }
    // A new record has no Stock row yet. Its figure lives in the working copy, and the movement
    // waits in m_pending until save() posts both.
    if (m_new) {
        // Written with the record's first post.
        m_record.set(kInHand, newQuantity);
        m_pending.push_back(Movement::manualAdjustment(m_ctx.computerName, partId(), stockNo(), change, cost, *why));
        return StockResult::Done;
    }
    Store &s = m_ctx.store;
    store::Transaction tx(s);
    // Measured against what is stored (under this editor's lock), so the trail adds up to the stock.
    const LevelChange adjusted =
        StockLevels(s, m_ctx.clock, m_ctx.computerName).adjust(m_storedPartId, newQuantity, cost, *why);
    if (!adjusted.found)
        throw store::StoreError(stocktext::NotFound);
    tx.commit();
    // Both figures are copied back, since the stored allocation may differ from the working
    // copy's.
    m_record.set(kInHand, adjusted.after.inHand);
    m_record.set(kAllocated, adjusted.after.allocated);
    return StockResult::Done;
}

StockResult StockRecordEditor::changeCost(Money newCost, const ReasonAsker &askReason)
{
    if (!m_open)
        return StockResult::Refused;
    // The comparison is against the baseline cost, not the field, which the window may already
    // have changed.
    const Money old = m_costAtEntry;
    if (newCost == old) {
        m_record.set(kCost, money(newCost));
        return StockResult::Done;
    }
    const double stock = inHand();
    // With nothing in hand (or less) there is no stock to revalue. The cost and the baseline
    // change without a movement.
    if (stock <= 0) {
        m_record.set(kCost, money(newCost));
        m_costAtEntry = newCost;
        return StockResult::Done;
    }
    const Movement mv = Movement::costChange(m_ctx.computerName, partId(), stockNo(), old, newCost, stock);
    // A cost change moves no quantity. Its value comes from the movement, built from the old cost,
    // the new cost and the stock held.
    PendingAdjustment pending{0, mv.value.toDouble(), movement::CostAdjustment, reason::CostChange, true};
    const std::optional<QString> why = askReason ? askReason(pending) : std::nullopt;
    if (!why) {
        // On cancel, the field and the baseline go back to the old cost.
        m_record.set(kCost, money(old));
        m_costAtEntry = old;
        return StockResult::Cancelled;
    }
    if (m_new) {
        m_pending.push_back(mv);
    } else {
        Store &s = m_ctx.store;
        store::Transaction tx(s);
        // The stored cost is rounded to pennies, while the working copy keeps the figure as typed
        // until save() rounds it.
        s.update(kStock, Row{{kCost, money(newCost.rounded(2))}}, {{kPartId, kEq, m_storedPartId}});
        MovementWriter(s, m_ctx.clock).write(mv);
        tx.commit();
    }
    m_record.set(kCost, money(newCost));
    m_costAtEntry = newCost;
    return StockResult::Done;
}

// ---- sources --------------------------------------------------------------------------------------

StockResult StockRecordEditor::switchSource(const QString &supplier, const QString &partNo)
{
    if (!m_open)
        return StockResult::Refused;
    // Nothing is written unless the chosen supplier has a current nonzero price. The record's
    // changes are made on a copy and replace the working copy only after the transaction commits.
    Store &s = m_ctx.store;
    const QString S = supplier.trimmed().toUpper();
    const QString N = partNo.trimmed().toUpper();
    const QString S0 = m_record.text(kSupplierNo);
    const auto P = DiscPriceOf(s, S, N, m_ctx.clock.today());
    if (!P || P->isZero()) {
        m_ctx.prompter.warn(QStringLiteral("This supplier has no price which means that their price is\r\nmore than 12 "
                                           "months OLD !\r\nSwitching to this supplier is not possible without current "
                                           "prices"));
        return StockResult::Refused;
    }
    const bool renumber = N != stockNo();
    if (renumber
        && !m_ctx.prompter.confirm(QStringLiteral("You have selected a different part number\r\nDo you intend to stock "
                                                  "this part as ")
                                   + N + QStringLiteral(" ?")))
        return StockResult::Cancelled;

    const double stock = inHand();
    // The cost may follow the new supplier only when nothing is in hand (exactly 0) or the record
    // is new.
    const bool costMayChange = stock == 0.0 || m_new;
    const Money costBefore = MoneyOf(m_record, kCost);
    Row rec = m_record;
    bool accountancyNote = false;

    store::Transaction tx(s);
    if (renumber) {
        // Before renumbering, the old stock number and the first six characters of the bin are
        // kept in Previous, replacing any earlier row for the part.
        upsert(s, QStringLiteral("Previous"), kPartId, partId(),
               Row{{kPartId, partId()},
                   {QStringLiteral("Last Stock No"), stockNo()},
                   {QStringLiteral("Last Bin"), m_record.text(QStringLiteral("Bin")).left(6)}});
        rec.set(kStockNo, N);
        rec.set(kSupplierNo, S);
        rec.set(kList, money(ListPriceOf(s, N)));
        if (costMayChange)
            rec.set(kCost, money(*P));
    } else {
        rec.set(kSupplierNo, S);
        if (costMayChange)
            rec.set(kCost, money(*P));
        else
            accountancyNote = true;
        // Moving onto the main supplier snapshots the old supplier and prices into Restore. The
        // cost is kept there only when in hand is below 1; a null cost tells restore() to leave
        // the cost alone.
        if (S == kSupplierMain) {
            upsert(s, QStringLiteral("Restore"), QStringLiteral("PartID"), partId(),
                   Row{{QStringLiteral("PartID"), partId()},
                       {QStringLiteral("Date"), m_ctx.clock.today()},
                       {QStringLiteral("Supplier"), S0},
                       {QStringLiteral("Retail"), money(MoneyOf(m_record, kRetail).rounded(2))},
                       {QStringLiteral("Trade"), money(MoneyOf(m_record, kTrade).rounded(2))},
                       {QStringLiteral("Cost"), stock < 1 ? money(costBefore.rounded(2)) : QVariant()},
                       {QStringLiteral("Base"), money(MoneyOf(m_record, kBase).rounded(2))}});
            const Money list = MoneyOf(rec, kList);
            rec.set(kRetail, money(list));
            // Trade is set one third of the way down from list to the new price: a list of 30 and
            // a price of 18 give 30 - 4 = 26.
            rec.set(kTrade, money(Money::fromDouble(RoundMoney(2, (list - Money::fromDouble((list - *P).toDouble() / 3.0))
                                                                       .toDouble()))));
        }
    }
    // Base is raised to the new price when that is higher; it is never lowered here.
    if (*P > MoneyOf(rec, kBase))
        rec.set(kBase, money(*P));
    if (S != S0) {
        const QString orders = QStringLiteral("Orders");
        // Order lines for this part number that are not yet placed (no Date Ordered) move from the
        // old supplier to the new one.
        s.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ? AND %3 = ? AND %4 IS NULL")
                   .arg(s.t(orders), s.f(orders, kSupplierNo), s.f(orders, QStringLiteral("Part #")),
                        s.f(orders, QStringLiteral("Date Ordered"))),
               {S, S0, N});
    }
    tx.commit();
    m_record = rec;
    m_costAtEntry = MoneyOf(m_record, kCost);
    // The note is shown only after the commit, so a store error never leaves a misleading message.
    if (accountancyNote)
        m_ctx.prompter.inform(QStringLiteral("Normally this action would set the cost price to that of the supplier "
                                             "chosen\r\nbut since you have stock this is against accountancy "
                                             "practices !\r\nSo you next supplier has been changed but not your cost "
                                             "price"));
    return StockResult::Done;
}

StockResult StockRecordEditor::restore()
{
    if (!m_open)
        return StockResult::Refused;
    const auto row = m_ctx.store.findKey(QStringLiteral("Restore"), {partId()});
    if (!row)
        return StockResult::Refused;
    // Only the working copy changes; nothing is stored until save(). The Restore row itself is
    // kept.
    m_record.set(kSupplierNo, row->value(QStringLiteral("Supplier")));
    m_record.set(kRetail, row->value(QStringLiteral("Retail")));
    m_record.set(kTrade, row->value(QStringLiteral("Trade")));
    m_record.set(kBase, row->value(QStringLiteral("Base")));
    // A row written while there was stock holds no cost: the cost was never changed then.
    if (!row->isNull(QStringLiteral("Cost"))) {
        m_record.set(kCost, row->value(QStringLiteral("Cost")));
        m_costAtEntry = MoneyOf(m_record, kCost);
    }
    return StockResult::Done;
}

StockResult StockRecordEditor::setRrpReference(const QString &number)
{
    if (!m_open)
        return StockResult::Refused;
    Store &s = m_ctx.store;
    const QString n = number.trimmed().toUpper();
    // A blank number drops the reference, and the list price falls back to the record's own stock
    // number.
    if (n.isEmpty()) {
        store::Transaction tx(s);
        s.remove(QStringLiteral("ListRef"), {{QStringLiteral("PartID"), kEq, partId()}});
        tx.commit();
        m_record.set(kList, money(ListPriceOf(s, stockNo())));
        return StockResult::Done;
    }
    const auto row = s.findKey(QStringLiteral("Source"), {kSupplierMain, n});
    if (!row) {
        // The list price is cleared in the working copy even though the old reference row stays.
        m_ctx.prompter.warn(QStringLiteral("Sorry, no current RRP available for that number !"));
        m_record.set(kList, QVariant());
        return StockResult::Refused;
    }
    store::Transaction tx(s);
    upsert(s, QStringLiteral("ListRef"), QStringLiteral("PartID"), partId(),
           Row{{QStringLiteral("PartID"), partId()}, {QStringLiteral("PartNo"), n}});
    tx.commit();
    m_record.set(kList, row->value(QStringLiteral("Price")));
    return StockResult::Done;
}

StockResult StockRecordEditor::setMainAgentPercent(double percent)
{
    if (!m_open)
        return StockResult::Refused;
    // The percentage lives on the shared Discount row, so a change here reaches every part with
    // that discount code.
    const MainAgentEntry entry = mainAgent();
    if (entry.discountCode.trimmed().isEmpty())
        return StockResult::Refused;
    // Adding 1 lets qFuzzyCompare handle zero: 0 and 0 compare as 1.0 and 1.0.
    if (entry.percent && qFuzzyCompare(1.0 + *entry.percent, 1.0 + percent))
        return StockResult::Done;
    if (!m_ctx.prompter.confirm(QStringLiteral("This will change all ") + entry.discountCode
                                + QStringLiteral(" parts to the new %\r\n") + QStringLiteral("Are you sure ?")))
        return StockResult::Cancelled;
    Store &s = m_ctx.store;
    store::Transaction tx(s);
    upsert(s, QStringLiteral("Discount"), QStringLiteral("Discount #"), entry.discountCode,
           Row{{QStringLiteral("Discount #"), entry.discountCode}, {QStringLiteral("Discount %"), percent}});
    tx.commit();
    return StockResult::Done;
}

StockResult StockRecordEditor::setRecordLock(bool locked)
{
    if (!m_open)
        return StockResult::Refused;
    // No change means no password prompt and no log line.
    if (locked == isLocked())
        return StockResult::Done;
    if (!m_ctx.passwordGiven())
        return StockResult::Refused;
    m_record.set(kLock, locked);
    // A stored record gets the flag at once. A new record gets it with its first save().
    if (!m_new) {
        store::Transaction tx(m_ctx.store);
        m_ctx.store.update(kStock, Row{{kLock, locked}}, {{kPartId, kEq, m_storedPartId}});
        tx.commit();
    }
    m_ctx.writeLog((locked ? QStringLiteral("STOCK PART LOCKED ") : QStringLiteral("STOCK PART UNLOCKED ")) + stockNo());
    return StockResult::Done;
}

void StockRecordEditor::chooseStockType(const QString &code)
{
    m_record.set(kType, code);
    // The choice only sets the field; the message is for information.
    if (code == LineType::NonStocked)
        m_ctx.prompter.inform(QStringLiteral("This setting is for items you sell but do not monitor stock levels"));
    else if (code == LineType::Labour)
        m_ctx.prompter.inform(QStringLiteral("This setting is used for labour analysis"));
}

// ---- saving --------------------------------------------------------------------------------------

SaveOutcome StockRecordEditor::save()
{
    SaveOutcome out;
    if (!m_open)
        return out;
    platform::Prompter &ask = m_ctx.prompter;
    // The rules work on a copy: a refusal leaves every field as it was typed.
    Row rec = m_record;
    // Returns a copy of `out` with the kind set to Abandoned and the field the window should
    // focus.
    auto abandon = [&out](StockField focus) {
        out.kind = SaveOutcome::Kind::Abandoned;
        out.focus = focus;
        return out;
    };

    // 1. Defaults.
    if (rec.text(kType) == LineType::Stocked && IsBlank(rec, kSupplierNo))
        rec.set(kSupplierNo, kSupplierNone);
    // The supplier default runs first, so a record with a blank type and a blank supplier keeps
    // its blank supplier.
    if (IsBlank(rec, kType))
        rec.set(kType, LineType::Stocked);
    // A sell quantity of 0 or below is stored as 1.
    if (rec.integer(QStringLiteral("SellQty")) < 1)
        rec.set(QStringLiteral("SellQty"), 1);

    // 2. Checks that only apply where prices and stock may be edited by hand.
    if (m_ctx.manualStockEditAllowed) {
        const auto vat = m_ctx.store.findKey(QStringLiteral("VAT"), {rec.text(QStringLiteral("Vat Code"))});
        // The code must exist in the VAT table and have a description.
        if (!vat || IsBlank(*vat, QStringLiteral("Vat Description"))) {
            ask.warn(QStringLiteral("You have not selected a valid VAT code"));
            return abandon(StockField::VatCode);
        }
        if (MoneyOf(rec, kCost).isZero()) {
            ask.warn(QStringLiteral("Cannot save without a COST PRICE"));
            return abandon(StockField::Cost);
        }
        if (MoneyOf(rec, kRetail) < MoneyOf(rec, kCost)) {
            ask.warn(QStringLiteral("Cannot save RETAIL PRICE at less than COST !"));
            return abandon(StockField::Retail);
        }
        // Stocked parts bought in lots of zero need the user's confirmation before saving.
        if (rec.integer(QStringLiteral("Buy in lots of")) == 0 && rec.text(kType) == LineType::Stocked
            && !ask.confirm(QStringLiteral("Buy in lots of is set to zero which will never generate an order !\r\n"
                                           "                 Are you SURE ?")))
            return abandon(StockField::BuyIn);
    }

    // 3. Base never below cost.
    if (MoneyOf(rec, kCost) > MoneyOf(rec, kBase))
        rec.set(kBase, money(MoneyOf(rec, kCost)));

    // 4. Trade: one third of the way down from retail to base when empty.
    if (rec.isNull(kTrade)) {
        // When Trade is null, it is set one third down from retail to base: a retail of 30 and a
        // base of 18 give 26.
        const Money retail = MoneyOf(rec, kRetail), base = MoneyOf(rec, kBase);
        rec.set(kTrade, money(retail - Money::fromDouble((retail - base).toDouble() / 3.0)));
    } else if (MoneyOf(rec, kBase) > MoneyOf(rec, kTrade)) {
        if (!ask.confirm(QStringLiteral("Please check Trade price !\r\nYou are sure you want to save ?")))
            return abandon(StockField::Trade);
        // After confirming, base drops to cost when cost is below trade. For example, cost 10,
        // trade 12 and base 15 give a base of 10.
        if (MoneyOf(rec, kCost) < MoneyOf(rec, kTrade))
            rec.set(kBase, money(MoneyOf(rec, kCost)));
    }

    // 5. Trade never above retail.
    if (MoneyOf(rec, kTrade) > MoneyOf(rec, kRetail)) {
        ask.warn(QStringLiteral("Cannot save RETAIL less than TRADE/W'SALE"));
        return abandon(StockField::Retail);
    }

    // 6. The main agent has none of the part.
    if (rec.integer(QStringLiteral("Minimum Stock")) > rec.number(kInHand) && rec.text(kSupplierNo) == kSupplierVarn
        && IsInNilStockList(m_ctx.netReportDirectory, rec.text(kStockNo))
        && ask.confirm(QStringLiteral("VARNWELL do not currently have stock of this part\r\nWould you like to re "
                                      "source in the part record"))) {
        // Returned before anything is posted. This applies when the minimum is above in hand, the
        // supplier is kSupplierVarn, the part is in the nil-stock file under netReportDirectory,
        // and the user agrees to re-source.
        out.kind = SaveOutcome::Kind::Resource;
        out.focus = StockField::NextSupplier;
        return out;
    }

    // 7. Post and recalculate the order, all or nothing.
    Store &s = m_ctx.store;
    // For a stored record every field except the two stock figures is listed. The list stays empty
    // for a new record.
    QStringList fields;
    if (!m_new) {
        // Stock in hand is written with its movement; the allocation belongs to the invoices.
        for (const QString &f : rec.names())
            if (f.compare(kInHand, Qt::CaseInsensitive) != 0 && f.compare(kAllocated, Qt::CaseInsensitive) != 0)
                fields << f;
    }
    {
        // Posting, the pending movements and the order calculation share one transaction, so a
        // failure leaves no part of the save stored.
        store::Transaction tx(s);
        const PostResult posted = PostStockRecord(s, rec, m_new, m_storedPartId, fields);
        MovementWriter writer(s, m_ctx.clock);
        // A record that was not kept has no stock to move.
        for (Movement &mv : posted == PostResult::Deleted ? std::vector<Movement>{} : m_pending) {
            mv.partId = rec.text(kPartId);
            mv.partNo = rec.text(kStockNo);
            writer.write(mv);
        }
        out.order = CalculateOrder(s, rec.text(kPartId), m_ctx.lineLog());
        tx.commit();
    }
    // m_pending is cleared whether or not the movements were written.
    m_pending.clear();
    const bool wasNew = m_new;
    RoundStockPrices(rec);
    m_record = rec;
    m_storedPartId = rec.text(kPartId);
    m_new = false;
    m_saved = true;
    // The drawn number is now in use, so close() must not give it back.
    m_drawnNumber = -1;
    m_costAtEntry = MoneyOf(m_record, kCost);

    if (wasNew) {
        // A part number linked to a supplier gets that supplier's price row. A fault here is only logged.
        const QString sup = rec.text(kSupplierNo), part = rec.text(kStockNo);
        try {
            // A price row is added only when the supplier has none for this number but Partnos
            // links the two. Any store fault is caught and logged after the main save has
            // committed.
            if (!s.findKey(QStringLiteral("Source"), {sup, part})
                && s.findKey(QStringLiteral("Partnos"), {sup, part})) {
                store::Transaction tx(s);
                s.insert(QStringLiteral("Source"), Row{{kSupplierNo, sup},
                                                       {QStringLiteral("Part #"), part},
                                                       {QStringLiteral("Price"), rec.value(kCost)}});
                tx.commit();
            }
        } catch (const store::StoreError &) {
            m_ctx.writeLog(QStringLiteral("DATA ERROR - tblSource.Post FAIL in Stock.AddNewPart (") + part
                           + QStringLiteral(", ") + sup);
        }
    }
    out.kind = SaveOutcome::Kind::Saved;
    out.focus = StockField::None;
    return out;
}

// ---- deleting ------------------------------------------------------------------------------------

StockResult StockRecordEditor::deleteRecord(StockField *focus)
{
    if (focus)
        *focus = StockField::None;
    // A new record has nothing stored to delete.
    if (!m_open || m_new)
        return StockResult::Refused;
    platform::Prompter &ask = m_ctx.prompter;
    Store &s = m_ctx.store;
    const QString id = m_storedPartId, number = stockNo();
    // Only a positive figure stops the deletion; nil or negative in hand goes on.
    if (inHand() > 0) {
        ask.warn(QStringLiteral("Records cannot be deleted while stock in hand exists.\r\nPlease adjust your in hand "
                                "quantity for this part to zero then retry"));
        if (focus)
            *focus = StockField::InHand;
        return StockResult::Refused;
    }
    if (!ask.confirm(QStringLiteral("Deleting ") + number + QStringLiteral(" from your stock records\r\n")
                     + QStringLiteral("Are you SURE ?")))
        return StockResult::Cancelled;

    // Uses elsewhere, checked in this order; the last one found names the refusal.
    QString refusal;
    // The checks run for job templates, then invoices, then placed orders. Each found use
    // overwrites `refusal`, so an order outranks an invoice and an invoice outranks a template.
    if (const auto job = s.first(QStringLiteral("Jobline"), {{QStringLiteral("Part Id"), kEq, id}})) {
        const auto head = s.findKey(QStringLiteral("Jobhead"), {job->value(QStringLiteral("Job #"))});
        refusal = QStringLiteral("This part exists on a JOB template called ")
            + (head ? head->text(QStringLiteral("Job Description")) : QString())
            + QStringLiteral("\r\nThe part must either be removed from the template or the template deleted");
    }
    if (const auto line = s.first(QStringLiteral("InvLine"), {{kPartId, kEq, id}})) {
        const auto head = s.findKey(QStringLiteral("Invhead"), {line->value(QStringLiteral("Invoice #"))});
        QString customer;
        if (head)
            if (const auto c = s.findKey(QStringLiteral("Customer"), {head->value(QStringLiteral("Customer ID"))}))
                customer = c->text(QStringLiteral("Name"));
        // An invoice in location "Z" is reported as deleted. Any other invoice is reported as
        // open, with the customer's name cut to 16 characters.
        if (head && head->text(QStringLiteral("Location")) == QLatin1String("Z"))
            refusal = QStringLiteral("This part exists on a DELETED Invoice for ") + customer;
        else
            refusal = QStringLiteral("This part exists on an OPEN Invoice for ") + customer.left(16)
                + QStringLiteral("\r\nThe part must either be removed from the invoice or the invoice must be issued");
    }
    // Only placed orders (Date Ordered set) block the deletion. Unplaced ones are removed below
    // with the record.
    if (s.count(QStringLiteral("Orders"), {{kPartId, kEq, id}, {QStringLiteral("Date Ordered"), QStringLiteral("IS NOT NULL"), {}}})
        > 0)
        refusal = QStringLiteral("An order for this part exists with a supplier\r\nThe order must be either removed or "
                                 "received");
    if (!refusal.isEmpty()) {
        ask.warn(refusal + QStringLiteral("\r\n") + QStringLiteral("Sorry, deletion is not possible !"));
        return StockResult::Refused;
    }

    double allocated = 0;
    {
        store::Transaction tx(s);
        const auto stored = s.findKey(kStock, {id});
        // The allocation is read from the stored row inside the transaction, falling back to the
        // working copy. It goes into the deletion movement.
        allocated = stored ? stored->number(kAllocated) : m_record.number(kAllocated);
        s.remove(QStringLiteral("Notes"), {{kPartId, kEq, id}});
        s.remove(QStringLiteral("Previous"), {{kPartId, kEq, id}});
        s.remove(QStringLiteral("ListRef"), {{QStringLiteral("PartID"), kEq, id}});
        s.remove(QStringLiteral("Orders"), {{kPartId, kEq, id}});
        MovementWriter(s, m_ctx.clock).write(Movement::recordDeleted(m_ctx.computerName, id, number, allocated, false));
        // The movement is written before the Stock row is removed, in the same transaction.
        s.remove(kStock, {{kPartId, kEq, id}});
        tx.commit();
    }
    m_ctx.writeLog(QStringLiteral("STOCK RECORD DELETED - ") + number);

    // The password is asked only after a YES, and the full removal runs only when both are given.
    if (ask.confirm(QStringLiteral("Removed ") + number + QStringLiteral(" from your Stock records!\r\n\r\n")
                    + kDeleteQuestionTail)
        && m_ctx.passwordGiven()) {
        m_ctx.writeLog(QStringLiteral("STOCK RECORD DELETED - ") + number + QStringLiteral(" from entire system"));
        store::Transaction tx(s);
        const QString partnos = QStringLiteral("Partnos"), source = QStringLiteral("Source");
        const QString partField = QStringLiteral("Part #");
        // Prices are removed first for the record's own number, then for every number linked to
        // its ID. The Partnos rows for the ID are removed last, because the loop must read them
        // first.
        s.remove(partnos, {{partField, kEq, number}});
        s.remove(source, {{partField, kEq, number}});
        for (const Row &p : s.select(partnos, {{kPartId, kEq, id}}))
            s.remove(source, {{partField, kEq, p.text(partField)}});
        s.remove(partnos, {{kPartId, kEq, id}});
        // Only a record that really was removed from everywhere gets the second movement.
        MovementWriter(s, m_ctx.clock).write(Movement::recordDeleted(m_ctx.computerName, id, number, allocated, true));
        tx.commit();
    }
    // Releases the lock. No number is given back, since m_new is false for a stored record.
    close();
    return StockResult::Done;
}

// ---- outside the window --------------------------------------------------------------------------

AdjustmentResult AdjustStockInHand(StockContext &context, const QString &partId, double newQuantity, const QString &why)
{
    AdjustmentResult r;
    // Refusals come back as a message with the default result, and nothing is opened.
    if (!context.manualStockEditAllowed) {
        r.message = QStringLiteral("Manual Stock Edit is NOT allowed");
        return r;
    }
    StockRecordEditor editor(context);
    switch (editor.openForEdit(partId)) {
    case StockRecordEditor::Open::Opened:
        break;
    case StockRecordEditor::Open::NotFound:
        r.message = stocktext::NotFound;
        return r;
    case StockRecordEditor::Open::InUse:
        r.message = stocktext::InUse;
        return r;
    case StockRecordEditor::Open::Abandoned:
        return r;
    }
    // The movement is measured from the in-hand figure read when the record was opened under its
    // lock.
    r.movement = newQuantity - editor.inHand();
    // A blank reason cancels the change; otherwise the trimmed reason is cut to reason::MaxLength.
    r.result = editor.changeStockInHand(newQuantity, [&why](const PendingAdjustment &) -> std::optional<QString> {
        if (why.trimmed().isEmpty())
            return std::nullopt;
        return why.trimmed().left(reason::MaxLength);
    });
    // The order is recalculated only after a completed change, in a step separate from the
    // adjustment's transaction.
    if (r.result == StockResult::Done)
        r.order = CalculateOrder(context.store, partId, context.lineLog());
    // Closing here releases the lock at once, rather than when the editor is destroyed.
    editor.close();
    return r;
}

} // namespace lumora::stock
