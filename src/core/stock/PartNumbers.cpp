// SPDX-License-Identifier: GPL-3.0-or-later
#include "stock/PartNumbers.h"

#include "app/Helpers.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "stock/PartRules.h"
#include "stock/StockLevels.h"
#include "stock/StockRecordEditor.h"
#include "store/RecordLock.h"
#include "store/Store.h"

#include <QDir>

namespace lumora::stock {

namespace {

// The macro is a shorthand for QStringLiteral. Macros do not follow namespaces, so it stays
// defined from here to the end of the file.
#define S QStringLiteral

const QString kStock = S("Stock");
const QString kPartnos = S("Partnos");
const QString kSource = S("Source");
const QString kPartId = S("Part ID");
const QString kStockNo = S("Stock #");
const QString kPartNo = S("Part #");
const QString kSupplier = S("Supplier #");
const QString kNotes = S("Notes");
const QString kPrevious = S("Previous");

using store::Equals;
using store::Row;

} // namespace

// ---- messages --------------------------------------------------------------------------------

QString numbertext::CombineQuestion(const QString &number)
{
    // The two sentences are joined by CRLF so the prompt shows them on separate lines.
    return number + S(" has been found as a stocked item,") + S("\r\n") + S("Do you wish to combine these items?");
}

QString numbertext::AlreadyLinked(const QString &number)
{
    return number + S(" is already linked to this part number!");
}

QString numbertext::DelinkQuestion(const QString &number, const QString &stockNo)
{
    return S("This action will remove the link between\r\n") + number + S(" and ") + stockNo
           + S(". Do you wish to continue ?");
}

QString numbertext::DeleteSourceQuestion(const QString &number, const QString &supplier)
{
    return S("Deleting ") + number + S(" from ") + supplier + S("!\r\n") + S("Are you sure ?");
}

QString numbertext::StockVariationQuestion(const QString &stockNo, const QString &number)
{
    return S("Do you want to stock ") + stockNo + S("  as the new number ") + number + S(" ?");
}

QString numbertext::LinkVariationQuestion(const QString &number, const QString &stockNo)
{
    return S("Do you want to link ") + number + S("  into ") + stockNo + S(" ?");
}

// ---- helpers ---------------------------------------------------------------------------------

std::optional<Row> PartNumbers::record(const QString &partId)
{
    // Looks up the Stock record by its Part ID key.
    return m_ctx.store.findKey(kStock, {partId});
}

// Stock records with this Stock # are checked first, in Part ID order. Partnos links to the number
// count next, but only when their Part ID is non-empty and has a Stock record. Either kind counts
// only if it belongs to another part. If only partId holds the number, the result is empty.
std::optional<QString> PartNumbers::stockedHolder(const QString &number, const QString &partId)
{
    for (const Row &r : m_ctx.store.select(kStock, {Equals(kStockNo, number)}, {{kPartId, false}}))
        if (r.text(kPartId) != partId)
            return r.text(kPartId);
    for (const Row &r : m_ctx.store.select(kPartnos, {Equals(kPartNo, number)})) {
        const QString holder = r.text(kPartId);
        if (!holder.isEmpty() && holder != partId && record(holder))
            return holder;
    }
    return std::nullopt;
}

void PartNumbers::repoint(const QString &table, const QString &field, const QString &from, const QString &to)
{
    // Rewrites every row of the table whose field equals from, not just one row.
    m_ctx.store.update(table, Row{{field, to}}, {Equals(field, from)});
}

// Runs inside the caller's transaction. If the number is already linked to another Part ID, every
// Partnos row and movement of that ID moves to partId, not just this number. Nothing is inserted
// then. A new link gets an empty supplier, plus an empty-supplier Source row if there is none.
void PartNumbers::linkInTx(const QString &partId, const QString &number)
{
    const auto held = m_ctx.store.first(kPartnos, {Equals(kPartNo, number)});
    if (held) {
        const QString other = held->text(kPartId);
        if (other != partId) {
            repoint(kPartnos, kPartId, other, partId);
            repoint(S("tracer"), S("PartID"), other, partId);
        }
        return;
    }
    m_ctx.store.insert(kPartnos, Row{{kSupplier, QString()}, {kPartNo, number}, {kPartId, partId}});
    if (!m_ctx.store.findKey(kSource, {QString(), number}))
        m_ctx.store.insert(kSource, Row{{kSupplier, QString()}, {kPartNo, number}});
}

// fromPartId must have a Stock record, since it is dereferenced. With earlierReference the carried
// text starts with "<number> on <bin> merged into this record", followed by the old note.
// Otherwise only the old note is carried.
void PartNumbers::combineInTx(const QString &fromPartId, const QString &intoPartId, bool earlierReference,
                              const QString &number)
{
    store::Store &st = m_ctx.store;
    const Row from = *record(fromPartId);
    const QString fromNo = from.text(kStockNo);
    // The note goes across: appended to the other record's, or as its note.
    const auto fromNote = st.findKey(kNotes, {fromPartId});
    const auto intoNote = st.findKey(kNotes, {intoPartId});
    QString text;
    if (earlierReference)
        text = number + S(" on ") + from.text(S("Bin")) + S(" merged into this record");
    if (fromNote) {
        const QString noteText = fromNote->text(kNotes);
        text = earlierReference ? text + S("\r\n") + noteText : noteText;
        st.remove(kNotes, {Equals(kPartId, fromPartId)});
    }
    if (!text.isEmpty()) {
        if (intoNote) {
            // An existing note on the target gets the carried text appended. A CRLF separator is
            // added only when earlierReference is false.
            const QString joined = intoNote->text(kNotes) + (earlierReference ? QString() : S("\r\n")) + text;
            st.update(kNotes, Row{{kNotes, joined}}, {Equals(kPartId, intoPartId)});
        } else {
            st.insert(kNotes, Row{{kPartId, intoPartId}, {kNotes, text}});
        }
    }
    // A Previous row is added only for an earlier-reference merge, and only if the target has
    // none. The bin is cut to 6 characters.
    if (earlierReference && !st.findKey(kPrevious, {intoPartId}))
        st.insert(kPrevious, Row{{kPartId, intoPartId}, {S("Last Stock No"), number}, {S("Last Bin"), from.text(S("Bin")).left(6)}});
    // Its numbers: re-pointed, or its own number linked in when it has none.
    if (st.count(kPartnos, {Equals(kPartId, fromPartId)}) == 0)
        linkInTx(intoPartId, fromNo);
    else
        repoint(kPartnos, kPartId, fromPartId, intoPartId);
    // The open invoice and job lines, the movements and the orders follow the stock.
    repoint(S("InvLine"), kPartId, fromPartId, intoPartId);
    repoint(S("Jobline"), S("Part Id"), fromPartId, intoPartId);
    repoint(S("tracer"), S("PartID"), fromPartId, intoPartId);
    repoint(S("Orders"), kPartId, fromPartId, intoPartId);
    // Stock levels are combined while the source Stock record still exists. The record is removed
    // only after that.
    StockLevels levels(st, m_ctx.clock, m_ctx.computerName);
    const LevelChange change = levels.combine(fromPartId, intoPartId);
    st.remove(kStock, {Equals(kPartId, fromPartId)});
    // The level log is written before the caller commits the transaction.
    if (!change.log.isEmpty())
        m_ctx.writeLog(change.log);
}

// ---- operations ------------------------------------------------------------------------------

NumberOutcome PartNumbers::combine(const QString &fromPartId, const QString &intoPartId)
{
    // A refusal for a missing record or identical IDs shows the target ID. A lock failure shows
    // the source ID.
    if (fromPartId == intoPartId || !record(fromPartId) || !record(intoPartId))
        return {Outcome::refused(stocktext::NotFound), intoPartId};
    store::RecordLocks locks(m_ctx.sessions);
    if (!locks.take(kStock, fromPartId) || !locks.take(kStock, intoPartId)) {
        m_ctx.prompter.warn(numbertext::InUse);
        return {Outcome::refused(numbertext::InUse), fromPartId};
    }
    store::Transaction tx(m_ctx.store);
    // With earlierReference false, only the source's note is carried across, and no Previous row
    // is added.
    combineInTx(fromPartId, intoPartId, false, {});
    tx.commit();
    return {Outcome::done(), intoPartId};
}

NumberOutcome PartNumbers::supersede(const QString &partId, const QString &newNumber, const std::optional<QString> &note)
{
    const auto rec = record(partId);
    if (!rec)
        return {Outcome::refused(stocktext::NotFound), partId};
    const QString oldNo = rec->text(kStockNo);
    const QString bin = rec->text(S("Bin"));
    // The new number is trimmed and upper-cased. Entering the current number changes only the
    // note, the unplaced orders and the Previous row, and writes no log.
    const QString m = newNumber.trimmed().toUpper();
    if (m.isEmpty())
        return {Outcome::cancelled(), partId};
    std::optional<QString> into;
    if (m != oldNo) {
        into = stockedHolder(m, partId);
        // Without combining, the other record keeps the number: nothing changes here either.
        if (into && !m_ctx.prompter.confirm(numbertext::CombineQuestion(m)))
            return {Outcome::cancelled(), partId};
    }
    store::RecordLocks locks(m_ctx.sessions);
    // Both records are locked before any write: this one and, when combining, the holder.
    if (!locks.take(kStock, partId) || (into && !locks.take(kStock, *into))) {
        m_ctx.prompter.warn(numbertext::InUse);
        return {Outcome::refused(numbertext::InUse), partId};
    }
    store::Store &st = m_ctx.store;
    store::Transaction tx(st);
    if (note && !note->trimmed().isEmpty()) {
        if (st.findKey(kNotes, {partId}))
            st.update(kNotes, Row{{kNotes, *note}}, {Equals(kPartId, partId)});
        else
            st.insert(kNotes, Row{{kPartId, partId}, {kNotes, *note}});
    }
    // Only unplaced orders of this part (Date Ordered null) take the new number.
    st.update(S("Orders"), Row{{kPartNo, m}},
              {Equals(kPartId, partId), {S("Date Ordered"), S("IS NULL"), {}}});
    // The Previous row is created or overwritten with the old number and the bin cut to 6
    // characters.
    const Row previous{{kPartId, partId}, {S("Last Stock No"), oldNo}, {S("Last Bin"), bin.left(6)}};
    if (st.findKey(kPrevious, {partId}))
        st.update(kPrevious, previous, {Equals(kPartId, partId)});
    else
        st.insert(kPrevious, previous);
    QString shown = partId;
    if (m != oldNo) {
        // The old number stays a way to find the part.
        if (!st.first(kPartnos, {Equals(kPartNo, oldNo)}))
            linkInTx(partId, oldNo);
        if (into) {
            // When another record holds the new number, this record is merged into it and removed.
            // The caller is then shown the holder's ID.
            combineInTx(partId, *into, false, {});
            shown = *into;
        } else {
            linkInTx(partId, m);
            st.update(kStock, Row{{kStockNo, m}}, {Equals(kPartId, partId)});
        }
    }
    tx.commit();
    if (m != oldNo)
        m_ctx.writeLog(S("STOCK SUPERSEEDED - ") + oldNo + S(" to ") + m);
    return {Outcome::done(), shown};
}

NumberOutcome PartNumbers::linkEarlier(const QString &partId, const QString &number)
{
    const auto rec = record(partId);
    if (!rec)
        return {Outcome::refused(stocktext::NotFound), partId};
    const QString n = number.trimmed().toUpper();
    if (n.isEmpty())
        return {Outcome::cancelled(), partId};
    store::Store &st = m_ctx.store;
    // A number counts as already linked when a Partnos row pairs it with this part or when it is
    // the record's own Stock #.
    if (st.first(kPartnos, {Equals(kPartNo, n), Equals(kPartId, partId)}) || n == rec->text(kStockNo)) {
        m_ctx.prompter.inform(numbertext::AlreadyLinked(n));
        return {Outcome::refused(numbertext::AlreadyLinked(n)), partId};
    }
    const QString stockNo = rec->text(kStockNo);
    // A stocked number: that record is merged into this one.
    std::optional<QString> merged;
    // A Stock record with this Stock # is merged into this part. The first other Part ID in Part
    // ID order is taken.
    for (const Row &r : st.select(kStock, {Equals(kStockNo, n)}, {{kPartId, false}}))
        if (r.text(kPartId) != partId) {
            merged = r.text(kPartId);
            break;
        }
    // A number another stocked record holds as a link: this record goes into that one.
    std::optional<QString> into;
    // Only when no Stock record has the number is a Partnos holder looked for. In that case this
    // record goes into the holder.
    if (!merged)
        into = stockedHolder(n, partId);
    if ((merged || into) && !m_ctx.prompter.confirm(numbertext::CombineQuestion(n)))
        return {Outcome::cancelled(), partId};
    store::RecordLocks locks(m_ctx.sessions);
    if (!locks.take(kStock, partId) || (merged && !locks.take(kStock, *merged)) || (into && !locks.take(kStock, *into))) {
        m_ctx.prompter.warn(numbertext::InUse);
        return {Outcome::refused(numbertext::InUse), partId};
    }
    QString shown = partId;
    store::Transaction tx(st);
    if (merged) {
        // earlierReference adds the "merged into this record" note and the Previous row for n.
        combineInTx(*merged, partId, true, n);
    } else if (into) {
        combineInTx(partId, *into, false, {});
        shown = *into;
    } else {
        linkInTx(partId, n);
    }
    tx.commit();
    // The log is written for every outcome, including a plain link.
    m_ctx.writeLog(S("STOCK LINK - ") + stockNo + S(" back to ") + n);
    return {Outcome::done(), shown};
}

NumberOutcome PartNumbers::removeLink(const QString &partId, const QString &number)
{
    const auto rec = record(partId);
    if (!rec)
        return {Outcome::refused(stocktext::NotFound), partId};
    const QString stockNo = rec->text(kStockNo);
    // A record's own Stock # cannot be unlinked.
    if (number == stockNo) {
        m_ctx.prompter.warn(numbertext::DelinkSelf);
        return {Outcome::refused(numbertext::DelinkSelf), partId};
    }
    if (!m_ctx.prompter.confirm(numbertext::DelinkQuestion(number, stockNo)))
        return {Outcome::cancelled(), partId};
    // The number is moved to a freshly issued Part ID, so it no longer finds this part. Declining
    // that step cancels the whole unlink.
    const auto newId = NewPartId(m_ctx.store, m_ctx.prompter, m_ctx.waiter);
    if (!newId)
        return {Outcome::cancelled(), partId};
    store::Store &st = m_ctx.store;
    store::Transaction tx(st);
    // Every Partnos row with this number is moved, whatever its supplier.
    st.update(kPartnos, Row{{kPartId, *newId}}, {Equals(kPartNo, number)});
    // Only a Previous row that records this exact number is removed.
    st.remove(kPrevious, {Equals(kPartId, partId), Equals(S("Last Stock No"), number)});
    tx.commit();
    m_ctx.writeLog(S("STOCK DELINK - ") + number + S(", from ") + stockNo);
    return {Outcome::done(), partId};
}

NumberOutcome PartNumbers::addSource(const QString &partId, const NewSource &source)
{
    const QString partNo = source.partNo.trimmed().toUpper();
    // The number is trimmed and upper-cased before any check. Each refusal also names the field at
    // fault: partNo, supplier or price.
    if (partNo.isEmpty()) {
        m_ctx.prompter.warn(numbertext::NoPartNumber);
        return {Outcome::refused(numbertext::NoPartNumber, S("partNo")), partId};
    }
    if (source.supplier.isEmpty() || !source.price) {
        m_ctx.prompter.warn(numbertext::NeedSupplierAndCost);
        return {Outcome::refused(numbertext::NeedSupplierAndCost, source.supplier.isEmpty() ? S("supplier") : S("price")),
                partId};
    }
    store::Store &st = m_ctx.store;
    // A unit of issue of 0 or less is stored as 1. The price is rounded to two places.
    const int uoi = source.unitOfIssue > 0 ? source.unitOfIssue : 1;
    const QVariant price = QVariant::fromValue(source.price->rounded(2));
    const QDate today = m_ctx.clock.today();
    if (st.findKey(kSource, {source.supplier, partNo})) {
        // For an existing source, a yes to the SourceExists prompt refuses. A no leads to the
        // EditPrice prompt. That path updates only the price, date and re-order quantity, without
        // a transaction, and leaves the discount code and the Partnos link as they are.
        if (m_ctx.prompter.confirm(numbertext::SourceExists))
            return {Outcome::refused(numbertext::SourceExists, S("supplier")), partId};
        if (!m_ctx.prompter.confirm(numbertext::EditPrice))
            return {Outcome::cancelled(), partId};
        st.update(kSource, Row{{S("Price"), price}, {S("Date"), today}, {S("Re-order Quantity"), uoi}},
                  {Equals(kSupplier, source.supplier), Equals(kPartNo, partNo)});
        return {Outcome::done(), partId};
    }
    store::Transaction tx(st);
    Row row{{kSupplier, source.supplier}, {kPartNo, partNo}, {S("Price"), price}, {S("Date"), today},
            {S("Re-order Quantity"), uoi}};
    // A discount code is stored only when it is not blank, trimmed and upper-cased.
    if (!source.discountCode.trimmed().isEmpty())
        row.set(S("Discount #"), source.discountCode.trimmed().toUpper());
    st.insert(kSource, row);
    // The link for this supplier and number is pointed at this part, taking it from any other part
    // that had it.
    if (st.findKey(kPartnos, {source.supplier, partNo}))
        st.update(kPartnos, Row{{kPartId, partId}}, {Equals(kSupplier, source.supplier), Equals(kPartNo, partNo)});
    else
        st.insert(kPartnos, Row{{kSupplier, source.supplier}, {kPartNo, partNo}, {kPartId, partId}});
    tx.commit();
    return {Outcome::done(), partId};
}

NumberOutcome PartNumbers::deleteSource(const QString &partId, const QString &number, const QString &supplier,
                                        const QString &supplierName)
{
    // The question shows the supplier name when one is given, else the supplier code.
    if (!m_ctx.prompter.confirm(numbertext::DeleteSourceQuestion(number, supplierName.isEmpty() ? supplier : supplierName)))
        return {Outcome::cancelled(), partId};
    store::RecordLocks locks(m_ctx.sessions);
    if (!locks.take(kStock, partId)) {
        m_ctx.prompter.warn(numbertext::InUse);
        return {Outcome::refused(numbertext::InUse), partId};
    }
    store::Store &st = m_ctx.store;
    store::Transaction tx(st);
    // Only the first Orders row for this supplier and number, in Order # sort, is changed. It gets
    // kSupplierNone whether it is placed or not.
    if (const auto order = st.first(S("Orders"), {Equals(kSupplier, supplier), Equals(kPartNo, number)},
                                    {{S("Order #"), false}}))
        st.update(S("Orders"), Row{{kSupplier, kSupplierNone}}, {Equals(S("Order #"), order->value(S("Order #")))});
    // The record's supplier is cleared only if it was the supplier being deleted.
    st.update(kStock, Row{{kSupplier, kSupplierNone}}, {Equals(kPartId, partId), Equals(kSupplier, supplier)});
    st.remove(kPartnos, {Equals(kSupplier, supplier), Equals(kPartNo, number)});
    st.remove(kSource, {Equals(kSupplier, supplier), Equals(kPartNo, number)});
    tx.commit();
    return {Outcome::done(), partId};
}

std::vector<Variation> PartNumbers::variations(const QString &partId)
{
    std::vector<Variation> out;
    const auto rec = record(partId);
    if (!rec)
        return out;
    store::Store &st = m_ctx.store;
    const QString stockNo = rec->text(kStockNo);
    // An empty TrimToLastDigit result gives no variations. Otherwise the Source part numbers must
    // contain it, through the LIKE pattern "%" + t + "%".
    const QString t = TrimToLastDigit(stockNo);
    if (t.isEmpty())
        return out;
    // Source is joined to Supplier for the name and to Partnos on the part number alone, not the
    // supplier. Rows whose Partnos Part ID is null or equals this part are left out, and so is the
    // record's own Stock #.
    const QString sql =
        S("SELECT DISTINCT d.%1, d.%2, d.%3, d.%4, d.%5, d1.%6, d2.%7 FROM %8 d JOIN %9 d1 ON d.%4 = d1.%10"
          " JOIN %11 d2 ON d.%1 = d2.%12 WHERE d.%1 LIKE ? AND d.%1 <> ? AND d2.%7 IS NOT NULL AND d2.%7 <> ?"
          " ORDER BY d.%1, d.%4")
            .arg(st.f(kSource, kPartNo), st.f(kSource, S("Price")), st.f(kSource, S("Discount #")), st.f(kSource, kSupplier),
                 st.f(kSource, S("Type")), st.f(S("Supplier"), S("Name")), st.f(kPartnos, kPartId), st.t(kSource),
                 st.t(S("Supplier")))
            .arg(st.f(S("Supplier"), kSupplier), st.t(kPartnos), st.f(kPartnos, kPartNo));
    QSqlQuery q = st.exec(sql, QVariantList{QVariant(S("%") + t + S("%")), QVariant(stockNo), QVariant(partId)});
    const store::FieldDef &priceField = st.field(kSource, S("Price"));
    while (q.next()) {
        Variation v;
        v.partNo = q.value(0).toString();
        // The stored price is converted through the Price field's definition before it becomes
        // Money.
        v.price = ToMoney(st.fromStored(priceField, q.value(1)));
        v.discountCode = q.value(2).toString();
        v.supplier = q.value(3).toString();
        v.type = q.value(4).toString();
        v.supplierName = q.value(5).toString();
        v.partId = q.value(6).toString();
        // The SQL removes null Part IDs but not blank ones, so blanks are skipped here.
        if (v.partId.trimmed().isEmpty())
            continue;
        out.push_back(v);
    }
    // The read is finished before the loop below sends further queries to the store.
    st.finishRead(q);
    for (Variation &v : out) {
        const std::optional<double> percent = v.discountCode.trimmed().isEmpty() ? std::nullopt
                                                                                  : DiscountPercent(st, v.discountCode);
        // The cost is the price less the discount percentage: 20.00 with a 25% code gives 15.00.
        // No code, or a code with no percentage, leaves the price unchanged.
        v.cost = percent ? Money::fromDouble(v.price.toDouble() * (100.0 - *percent) / 100.0) : v.price;
        // A variation counts as stocked only when a Stock record has both its number and its
        // supplier.
        if (const auto stocked = st.first(kStock, {Equals(kStockNo, v.partNo), Equals(kSupplier, v.supplier)})) {
            v.stockPartId = stocked->text(kPartId);
            v.stock = stocked->number(S("Stock In Hand"));
        }
    }
    return out;
}

NumberOutcome PartNumbers::chooseVariation(const QString &partId, const Variation &variation)
{
    // An already stocked variation just hands back its Part ID, with no prompt.
    if (variation.stocked())
        return {Outcome::done(), variation.stockPartId};
    const auto rec = record(partId);
    if (!rec)
        return {Outcome::refused(stocktext::NotFound), partId};
    // If any Stock record already uses the number, under any supplier, nothing happens.
    if (m_ctx.store.first(kStock, {Equals(kStockNo, variation.partNo)}))
        return {Outcome::cancelled(), partId};
    const QString stockNo = rec->text(kStockNo);
    const platform::Answer stockIt = m_ctx.prompter.ask(numbertext::StockVariationQuestion(stockNo, variation.partNo));
    // The first question has three answers. Yes stocks the variation, Cancel stops, and No moves
    // on to offering a link.
    if (stockIt == platform::Answer::Yes)
        return switchToVariation(partId, variation);
    if (stockIt == platform::Answer::Cancel)
        return {Outcome::cancelled(), partId};
    if (m_ctx.prompter.ask(numbertext::LinkVariationQuestion(variation.partNo, stockNo)) != platform::Answer::Yes)
        return {Outcome::cancelled(), partId};
    store::Transaction tx(m_ctx.store);
    if (variation.partId != partId) {
        // Linking moves every Partnos row and movement of the variation's Part ID to this part,
        // not only the chosen number.
        repoint(kPartnos, kPartId, variation.partId, partId);
        repoint(S("tracer"), S("PartID"), variation.partId, partId);
    }
    tx.commit();
    return {Outcome::done(), partId};
}

NumberOutcome PartNumbers::switchToVariation(const QString &partId, const Variation &variation)
{
    const auto rec = record(partId);
    if (!rec)
        return {Outcome::refused(stocktext::NotFound), partId};
    store::Store &st = m_ctx.store;
    const bool newId = variation.partId != partId;
    // A variation under another Part ID can only be taken when that ID has no Stock record of its
    // own.
    if (newId && record(variation.partId)) {
        m_ctx.prompter.warn(numbertext::AlreadyStocked);
        return {Outcome::refused(numbertext::AlreadyStocked), partId};
    }
    store::RecordLocks locks(m_ctx.sessions);
    if (!locks.take(kStock, partId) || (newId && !locks.take(kStock, variation.partId))) {
        m_ctx.prompter.warn(numbertext::InUse);
        return {Outcome::refused(numbertext::InUse), partId};
    }
    const QString stockNo = rec->text(kStockNo);
    store::Transaction tx(st);
    // Only the first Orders row with the old Stock #, in Order # sort, is considered. It is
    // removed only if it is still unplaced.
    if (const auto order = st.first(S("Orders"), {Equals(kPartNo, stockNo)}, {{S("Order #"), false}});
        order && order->isNull(S("Date Ordered")))
        st.remove(S("Orders"), {Equals(S("Order #"), order->value(S("Order #")))});
    // Under the same Part ID, only the Stock # changes. Supplier and prices stay as they were.
    if (!newId) {
        st.update(kStock, Row{{kStockNo, variation.partNo}}, {Equals(kPartId, partId)});
        tx.commit();
        return {Outcome::done(), partId};
    }
    // Everything that refers to the old ID moves to the variation's ID first. The update below
    // then changes the record's own Part ID.
    repoint(S("InvLine"), kPartId, partId, variation.partId);
    repoint(S("Jobline"), S("Part Id"), partId, variation.partId);
    repoint(kNotes, kPartId, partId, variation.partId);
    repoint(S("tracer"), S("PartID"), partId, variation.partId);
    repoint(S("Orders"), kPartId, partId, variation.partId);
    repoint(S("ListRef"), S("PartID"), partId, variation.partId);
    // Both Cost Price and BasePrice become the variation's cost, rounded to two places.
    Row change{{kStockNo, variation.partNo}, {kPartId, variation.partId}, {kSupplier, variation.supplier},
               {S("Cost Price"), QVariant::fromValue(variation.cost.rounded(2))},
               {S("BasePrice"), QVariant::fromValue(variation.cost.rounded(2))}};
    if (variation.supplier == kSupplierMain) {
        const Money list = MoneyOf(*rec, S("ListPrice"));
        const Money cost = variation.cost.rounded(2);
        change.set(S("Retail Price"), QVariant::fromValue(list));
        // For the main supplier, retail is the list price and trade takes back a third of the
        // margin: list 30.00 and cost 18.00 give 30 − 12/3 = 26.00.
        change.set(S("Trade Price"),
                   QVariant::fromValue(Money::fromDouble(RoundMoney(2, list.toDouble() - (list - cost).toDouble() / 3.0))));
    }
    st.update(kStock, change, {Equals(kPartId, partId)});
    tx.commit();
    return {Outcome::done(), variation.partId};
}

QStringList PartNumbers::linkedNumbers(const QString &partId)
{
    QStringList out;
    // Numbers are returned in Part # order, without duplicates or empty entries.
    for (const Row &r : m_ctx.store.select(kPartnos, {Equals(kPartId, partId)}, {{kPartNo, false}})) {
        const QString n = r.text(kPartNo);
        if (!n.isEmpty() && !out.contains(n))
            out << n;
    }
    return out;
}

// ---- bins and the availability advice ----------------------------------------------------------

QStringList DistinctBins(store::Store &store)
{
    // Only distinct, non-empty bins are returned, sorted.
    QSqlQuery q = store.exec(S("SELECT DISTINCT %1 FROM %2 WHERE %1 IS NOT NULL AND %1 <> '' ORDER BY %1")
                                 .arg(store.f(kStock, S("Bin")), store.t(kStock)));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    store.finishRead(q);
    return out;
}

int BinRangeEnd(int from, int to, bool *tooLong)
{
    if (tooLong)
        *tooLong = false;
    // A reversed range collapses to its start: from 10 to 5 gives 10.
    if (to < from)
        return from;
    // A range may span at most 50 past its start. From 10 to 100 gives 60 and sets tooLong when
    // the pointer is given.
    if (to > from + 50) {
        if (tooLong)
            *tooLong = true;
        return from + 50;
    }
    return to;
}

} // namespace lumora::stock
