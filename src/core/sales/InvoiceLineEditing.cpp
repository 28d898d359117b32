// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice lines: editing a line in place, and the staff of labour lines.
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
    // No stored line at that number: the outcome keeps its default NoLine kind.
    if (!line)
        return out;
    const QString type = line->text(S("Type #"));
    if (type == LineType::OneOff) {
        m_services.prompter.inform(lines_text::oneOffNotEditable());
        out.kind = K::NotEditable;
        return out;
    }
    if (type == LineType::Text) {
        out.kind = K::TextItem;
        out.textItem = WholeLineNumber(line->number(S("Line #")));
        return out;
    }
    LineEdit edit;
    edit.original = *line;
    edit.lineNo = WholeLineNumber(line->number(S("Line #")));
    edit.partId = line->text(S("Part ID")).trimmed();
    // A null Staff # becomes -1, which finishEdit reads as no preset.
    edit.staffPreset = line->isNull(S("Staff #")) ? -1 : line->integer(S("Staff #"));

    // The stock record is held from the return until the edit ends: putting the line back on
    // Cancel must never meet a lock taken by another workstation in between.
    if (type == LineType::Stocked && !edit.partId.isEmpty() && doc.stockAdjust && !doc.estimate) {
        // The lock sits in a shared_ptr so that every copy of this LineEdit, including the one
        // handed back in the outcome, refers to the same held record until finishEdit or
        // cancelEdit releases it.
        auto held = std::make_shared<store::RecordLock>(lockStock(edit.partId));
        // Refused before anything is written, so the line is still on the document.
        if (!held->held()) {
            m_services.prompter.error(lines_text::returnLockRefused());
            out.kind = K::Refused;
            return out;
        }
        edit.held = std::move(held);
    }
    QStringList logLines;
    {
        // Giving the stock back and deleting the line commit together. When returnToStock reports
        // stock back on the shelf, the part gets its review (unless the customer is 3) and its
        // order calculation inside the same transaction.
        store::Transaction tx(m_services.store);
        // An estimate holds no stock, so there is nothing to give back (and no stock record to
        // make for a part without one).
        if (!doc.estimate && returnToStock(doc, *line, edit.held && edit.held->held(), logLines))
            afterStockChange(edit.partId, reviewsFor(doc.invoiceNo), true, logLines);
        // Deleted by the number stored on the row, not by the caller's lineNo.
        m_data.deleteLine(doc.invoiceNo, line->number(S("Line #")));
        tx.commit();
    }
    // Log lines are written only after the transaction scope has closed.
    flush(logLines);
    out.kind = K::Returned;
    out.edit = edit;
    return out;
}

AddLineOutcome InvoiceLines::finishEdit(const LinesDocument &doc, const LineEdit &edit, const PickedPart &pick)
{
    const auto header = m_data.header(doc.invoiceNo);
    const QString saleType = header ? header->text(S("SaleType")) : QString();
    // An export sale is any non-empty SaleType other than Home. It is passed to addLine as
    // `updating`, so the note lines after the edited line are rewritten in place instead of being
    // added again.
    const bool exportSale = !saleType.isEmpty() && saleType != SaleType::Home;
    PickedPart chosen = pick;
    // The replacement keeps the edited line's whole number (useOwnNumber is set). When the pick
    // names no staff (a negative value), it keeps the original line's staff.
    chosen.lineNo = edit.lineNo;
    if (chosen.staff < 0)
        chosen.staff = edit.staffPreset;
    AddLineOutcome out;
    // Any exception from addLine puts the original line back before the exception propagates.
    try {
        out = addLine(doc, chosen, std::nullopt, true, exportSale);
    } catch (...) {
        restoreLine(doc, edit);
        throw;
    }
    // Refused, Cancelled or NotAdded: the original is restored while the lock is still held,
    // because restoreLine allocates stock again only under that lock.
    if (out.kind != AddLineOutcome::Kind::Added)
        restoreLine(doc, edit);
    // Released last, after any restore.
    if (edit.held)
        edit.held->release();
    return out;
}

void InvoiceLines::cancelEdit(const LinesDocument &doc, const LineEdit &edit)
{
    // Restore comes before the release because restoreLine re-allocates stock only while the
    // edit's lock is still held.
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
    // The quantity is rounded to two places before it is allocated again.
    const double qty = two(original.number(S("Quantity")));
    QStringList logLines;
    {
        store::Transaction tx(st);
        // Stock is taken again only when the record still exists, the document adjusts stock, it
        // is no estimate and the edit's lock is held. Otherwise the line is stored without
        // touching the stock figures.
        if (type == LineType::Stocked && !partId.isEmpty()) {
            const auto stock = st.findKey(kStock, {partId});
            // The lock was taken when the edit began and is still held.
            if (stock && doc.stockAdjust && !doc.estimate && edit.held && edit.held->held())
                logLines << levels().allocate(partId, qty, QString::number(doc.invoiceNo), stock->text(S("Stock #"))).log;
        }
        // The original row is written back unchanged, typed prices included.
        m_data.storeLine(original);
        // The review and the order calculation run for any stocked part, even when nothing was
        // allocated. Both are skipped for an estimate, and the review is also skipped for customer
        // 3.
        if (type == LineType::Stocked && !partId.isEmpty())
            afterStockChange(partId, !doc.estimate && reviewsFor(doc.invoiceNo), !doc.estimate, logLines);
        tx.commit();
    }
    flush(logLines);
}

// ---- staff -------------------------------------------------------------------------------------

std::vector<StaffMember> CurrentStaff(store::Store &store)
{
    std::vector<StaffMember> out;
    // Rows come ordered by Name. Anyone with Left set is skipped, so the result is empty when
    // every member has left.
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
    // An empty staff writes a null QVariant, which clears Staff #.
    m_services.store.update(kLine, Row{{S("Staff #"), staff ? QVariant(*staff) : QVariant()}}, lineKey(invoiceNo, lineNo));
    tx.commit();
}

std::optional<double> InvoiceLines::firstLabourLineWithoutStaff(int invoiceNo)
{
    // Labour lines of the invoice come in Line # order, so the earliest one without staff is
    // returned.
    for (const Row &r : m_services.store.select(kLine, {{S("Invoice #"), S("="), invoiceNo}, {S("Type #"), S("="), LineType::Labour}},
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

} // namespace lumora::sales
