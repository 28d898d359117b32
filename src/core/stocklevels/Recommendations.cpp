// SPDX-License-Identifier: GPL-3.0-or-later
#include "stocklevels/Recommendations.h"

#include "platform/Prompter.h"
#include "print/NumberFormat.h"
#include "stock/OrderCalculation.h"
#include "stock/PartRules.h"
#include "stock/StockLevels.h"
#include "store/RecordLock.h"
#include "store/Store.h"

#include <cstdlib>

namespace lumora::stocklevels {

using print::Align;
using print::BandKind;
using store::Row;

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

const QString kAslm = S("ASLM");
const QString kStock = S("Stock");

print::FontSpec font(double size, bool bold)
{
    print::FontSpec f;
    f.family = S("Arial");
    f.pointSize = size;
    f.bold = bold;
    return f;
}

/// The money of the values box: two places, eight wide.
QString boxMoney(Money m)
{
    // Two places, right-aligned in eight characters, so 1234.5 becomes " 1234.50". A wider amount
    // is not cut.
    return QString::number(m.toDouble(), 'f', 2).rightJustified(8);
}

/// Sets the recommended value on an unlocked record and runs the order calculation; false when
/// the record is missing or locked.
bool applyToRecord(StockLevelContext &ctx, const Category &category, const QString &partId, int value)
{
    // The session lock is taken before anything is read. When it is not held, the function returns
    // false without touching the store; otherwise the lock object lives for the rest of the
    // function.
    store::RecordLock lock(ctx.sessions, kStock, partId);
    if (!lock.held())
        return false;
    QStringList entries;
    {
        store::Transaction tx(ctx.store);
        const auto record = ctx.store.findKey(kStock, {partId});
        // A missing record, or one whose Lock flag is set, ends the still-empty transaction with a
        // commit and reports false, the same as an unheld session lock.
        if (!record || record->logical(S("Lock"))) {
            tx.commit();
            return false;
        }
        int minimum = record->integer(S("Minimum Stock"));
        int lots = record->integer(S("Buy in lots of"));
        (category.concernsMinimum() ? minimum : lots) = value;
        stock::StockLevels(ctx.store, ctx.clock).setReorderLevels(partId, minimum, lots);
        // The recommendation row is removed by the record's own Stock # and the category letter,
        // inside the same transaction as the level change.
        ctx.store.remove(kAslm, {store::Equals(S("PartNo"), record->text(S("Stock #"))),
                                 store::Equals(S("Type"), category.letter)});
        // Log lines from the order calculation are only collected here; they are written after the
        // transaction is committed.
        stock::CalculateOrder(ctx.store, partId, [&entries](const QString &l) { entries << l; });
        tx.commit();
    }
    for (const QString &e : std::as_const(entries))
        ctx.writeLog(e);
    return true;
}

} // namespace

const std::vector<Category> &Categories()
{
    // The menu order A, E, B, C, D, F, G is not alphabetical. concernsMinimum compares the letter
    // with F, so A to E count as minimum categories wherever they sit.
    static const std::vector<Category> all{
        {S("A"), S("1. Minimum increase recommended - LOW value"), S("ASLM - MIN increase recommended - Low Value"),
         S("ASLM stock management system calculates you need to INCREASE the MINIMUM on these LOW VALUE parts.")},
        {S("E"), S("2. Minimum Increase recommended - HIGH value"), S("ASLM - MIN increase recommended - High Value"),
         S("ASLM stock management system calculates you need to INCREASE the MINIMUM on these HIGH VALUE parts.")},
        {S("B"), S("3. Minimum reduction recommended"), S("ASLM - MIN reduction recommended"),
         S("ASLM stock management system calculates you need to REDUCE the MINIMUM on these parts.")},
        {S("C"), S("4. Slow moving ZERO recommended - LOW value"),
         S("ASLM - MIN - ZERO recommended - Low Value Slow moving"),
         S("ASLM stock management system calculates you need to ZERO the MINIMUM on these LOW VALUE, SLOW MOVING "
           "parts.")},
        {S("D"), S("5. Slow moving ZERO recommended - HIGH value"),
         S("ASLM - MIN - ZERO recommended - High Value Slow moving"),
         S("ASLM stock management system calculates you need to ZERO the MINIMUM on these HIGH VALUE, SLOW MOVING "
           "parts.")},
        {S("F"), S("6. Increase to BUY IN recommended"), S("ASLM - BUY IN increase recommended"),
         S("ASLM stock management system calculates that you need to INCREASE the BUY IN QTY on these parts.")},
        {S("G"), S("7. Decrease to BUY IN recommended"), S("ASLM - BUY IN decrease recommended"),
         S("ASLM stock management system calculates that you need to DECREASE the BUY IN QTY on these parts.")},
    };
    return all;
}

const Category *CategoryOf(const QString &letter)
{
    // Trimmed and case-insensitive, so " a" finds A. The pointer refers into the static table and
    // stays valid for the program's life.
    for (const Category &c : Categories())
        if (c.letter.compare(letter.trimmed(), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

std::vector<Recommendation> RecommendationsOf(store::Store &store, const QString &letter)
{
    const Category *category = CategoryOf(letter);
    if (!category)
        return {};
    std::vector<store::OrderBy> order;
    // Category F is listed cheapest first, with part number as tie-break; every other category by
    // part number alone. The canonical letter is used, so "f" also gets the cost order.
    if (category->letter == QLatin1String("F"))
        order = {{S("Cost")}, {S("PartNo")}};
    else
        order = {{S("PartNo")}};
    std::vector<Recommendation> out;
    for (const Row &r : store.select(kAslm, {store::Equals(S("Type"), category->letter)}, order)) {
        Recommendation rec;
        rec.partNo = r.text(S("PartNo"));
        rec.type = r.text(S("Type"));
        rec.description = r.text(S("Description"));
        rec.cost = stock::MoneyOf(r, S("Cost"));
        rec.oldValue = r.integer(S("OldMin"));
        rec.newValue = r.integer(S("NewMin"));
        rec.sixMonths = r.integer(S("6month"));
        rec.twelveMonths = r.integer(S("12month"));
        rec.date = r.value(S("Date")).toDateTime();
        out.push_back(rec);
    }
    return out;
}

CategoryValues ValuesOf(const std::vector<Recommendation> &rows)
{
    CategoryValues v;
    for (const Recommendation &r : rows) {
        // Cost times old value adds to current and cost times new value to proposed. A row with
        // cost 2.50, old 4 and new 6 adds 10.00 and 15.00.
        v.current += r.cost * double(r.oldValue);
        v.proposed += r.cost * double(r.newValue);
    }
    // Larger minus smaller, so the figures above give 5.00 whichever way the change goes. No rows
    // give zero for all three.
    v.difference = v.current > v.proposed ? v.current - v.proposed : v.proposed - v.current;
    return v;
}

namespace review_text {
QString recordLocked() { return S("Sorry, this record is locked, please EDIT"); }
QString notAllChanged() { return S("Not all changes could be made since some records were locked !"); }
QString itemsLabel(int count) { return QString::number(count) + S(" Items"); }
QString recommendedMinimum(int value)
{
    return S("                (Recommended MINIMUM = ") + QString::number(value) + S(")");
}
QString recommendedBuyIn(int value)
{
    return S("                (Recommended BUY IN value = ") + QString::number(value) + S(")");
}
QString reportTitle() { return S("TKV - Automatic Stock Level Management"); }
} // namespace review_text

QString PartIdOfRecommendation(store::Store &store, const QString &partNo)
{
    // Takes the first Partnos row with that Part #. No row gives an empty ID, which
    // ApplyRecommendation treats as not found.
    const auto partnos = store.first(S("Partnos"), {store::Equals(S("Part #"), partNo)});
    return partnos ? partnos->text(S("Part ID")) : QString();
}

ApplyResult ApplyRecommendation(StockLevelContext &ctx, const QString &letter, const QString &partNo)
{
    // Each failed lookup returns NotFound before anything is written: the category, the Part ID,
    // the stock record, or the ASLM row keyed by part number and canonical letter.
    const Category *category = CategoryOf(letter);
    if (!category)
        return ApplyResult::NotFound;
    const QString partId = PartIdOfRecommendation(ctx.store, partNo);
    if (partId.isEmpty())
        return ApplyResult::NotFound;
    const auto record = ctx.store.findKey(kStock, {partId});
    if (!record)
        return ApplyResult::NotFound;
    const auto row = ctx.store.findKey(kAslm, {partNo, category->letter});
    if (!row)
        return ApplyResult::NotFound;
    // NewMin is the value for every category, minimum or buy-in. Any false from applyToRecord
    // (unheld lock, Lock flag or vanished record) is reported as Locked, and the row stays.
    if (!applyToRecord(ctx, *category, partId, row->integer(S("NewMin")))) {
        ctx.prompter.inform(review_text::recordLocked());
        return ApplyResult::Locked;
    }
    // The row is found by the part number the record holds; one under another number goes too.
    ctx.store.remove(kAslm, {store::Equals(S("PartNo"), partNo), store::Equals(S("Type"), category->letter)});
    return ApplyResult::Applied;
}

int ApplyAllRecommendations(StockLevelContext &ctx, const QString &letter)
{
    const Category *category = CategoryOf(letter);
    if (!category)
        return 0;
    // Rows are read once up front. Each is matched to a stock record by a Stock # equal to its
    // part number, not through Partnos as a single apply does.
    const auto rows = RecommendationsOf(ctx.store, category->letter);
    int left = 0;
    for (const Recommendation &r : rows) {
        const auto record = ctx.store.first(kStock, {store::Equals(S("Stock #"), r.partNo)});
        // A row with no record, or one that applyToRecord refuses, counts as left and stays in
        // ASLM. With 10 rows and 2 refused, 2 is returned and the message is shown once.
        if (!record || !applyToRecord(ctx, *category, record->text(S("Part ID")), r.newValue))
            ++left;
    }
    if (left > 0)
        ctx.prompter.inform(review_text::notAllChanged());
    return left;
}

void DeleteRecommendation(store::Store &store, const QString &letter, const QString &partNo)
{
    // The letter is upper-cased but neither trimmed nor checked against the categories, as
    // CategoryOf would do.
    store.remove(kAslm, {store::Equals(S("PartNo"), partNo), store::Equals(S("Type"), letter.toUpper())});
}

print::Report RecommendationReport(const Category &category, const std::vector<Recommendation> &rows)
{
    print::Report r;
    r.name = category.caption;
    r.page.leftMm = r.page.rightMm = 10;
    r.page.topMm = r.page.bottomMm = 12;

    r.band(BandKind::Title, 20);
    r.addText(BandKind::Title, QRectF(0, 0, 0, 8), review_text::reportTitle(), Align::Centre).font = font(14, true);
    r.addText(BandKind::Title, QRectF(0, 10, 0, 6), r.name, Align::Centre).font = font(11, true);
    // The print date shares the caption's rectangle, right-aligned on the same line.
    r.addDate(BandKind::Title, QRectF(0, 10, 0, 6), false, Align::Right).font = font(9, false);

    struct Column {
        const char *caption;
        const char *field;
        const char *mask;
        double left;
        double width;
        Align align;
    };
    const Column columns[] = {{"Part Number", "PartNo", "", 0, 32, Align::Left},
                              {"Description", "Description", "", 33, 70, Align::Left},
                              {"Cost", "Cost", "0.00", 104, 20, Align::Right},
                              {"Old Val", "OldMin", "", 126, 15, Align::Right},
                              {"New Val", "NewMin", "", 143, 15, Align::Right},
                              {"6 months", "6month", "", 160, 14, Align::Right},
                              {"12 months", "12month", "", 175, 15, Align::Right}};
    r.band(BandKind::ColumnHeader, 7);
    r.band(BandKind::Detail, 5);
    for (const Column &c : columns) {
        r.addText(BandKind::ColumnHeader, QRectF(c.left, 1, c.width, 5), QString::fromLatin1(c.caption), c.align)
            .font = font(9, true);
        r.addField(BandKind::Detail, QRectF(c.left, 0.5, c.width, 4), QString::fromLatin1(c.field),
                   QString::fromLatin1(c.mask), c.align)
            .font = font(8, false);
    }
    // The values box is added only for A to E. F and G, which change buy-in quantities, print the
    // explanation alone.
    QString memo = category.explanation;
    if (category.concernsMinimum()) {
        const CategoryValues v = ValuesOf(rows);
        memo += S("\n\nValue of this category of parts at COST = ") + boxMoney(v.current)
            + S("\nValue of this category of parts at COST if suggestions applied = ") + boxMoney(v.proposed)
            + S("\nDifference = ") + boxMoney(v.difference);
    }
    r.band(BandKind::Summary, 30);
    r.addLines(BandKind::Summary, QRectF(0, 4, 0, 24), memo).font = font(9, false);

    // Row keys repeat the column field names, including 6month and 12month, so each value lands in
    // its column.
    for (const Recommendation &rec : rows)
        r.rows.push_back(Row{{S("PartNo"), rec.partNo},
                             {S("Description"), rec.description},
                             {S("Cost"), QVariant::fromValue(rec.cost)},
                             {S("OldMin"), rec.oldValue},
                             {S("NewMin"), rec.newValue},
                             {S("6month"), rec.sixMonths},
                             {S("12month"), rec.twelveMonths}});
    return r;
}

} // namespace lumora::stocklevels
