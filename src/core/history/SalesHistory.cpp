// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/SalesHistory.h"

#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "store/Store.h"

#include <QSqlQuery>

#include <cmath>

namespace lumora::history {

using print::Align;
using print::BandKind;
using store::Row;
using store::Store;

namespace {

// Converts ASCII literals to QString through Latin-1, so each character reads as written.
QString S(const char *text) { return QString::fromLatin1(text); }

// The table PartSalesHistory reads its movements from.
const QString kTracer = S("tracer");

// Every text in the parts-sold report is Arial; only the size and weight vary.
print::FontSpec font(double size, bool bold)
{
    print::FontSpec f;
    f.family = S("Arial");
    f.pointSize = size;
    f.bold = bold;
    return f;
}

} // namespace

// Starts from the four fixed labels and lets the movement-months setting relabel one period and
// hide the longer ones. For example, months = 5 hides the 12-month period and relabels the third
// one "last 5 months". A value of 0 or above 12 matches no branch and leaves all four as they are.
std::array<SalesPeriod, 4> SalesPeriodLabels(int months)
{
    std::array<SalesPeriod, 4> p{{{S("last month")}, {S("last 3 months")}, {S("last 6 months")}, {S("last 12 months")}}};
    if (months >= 7 && months <= 12) {
        p[3].label = S("last %1 months").arg(months);
    } else if (months >= 4 && months <= 6) {
        p[3].visible = false;
        p[2].label = S("last %1 months").arg(months);
    } else if (months >= 1 && months <= 3) {
        p[3].visible = false;
        p[2].visible = false;
        p[1].label = S("last %1 months").arg(months);
    }
    return p;
}

// Fills the quantities of the four periods whose labels SalesPeriodLabels gives. The day windows
// stay 30, 91, 183 and 365 days whatever the labels read.
std::array<SalesPeriod, 4> PartSalesHistory(store::Store &store, const QString &partId, QDate today, int movementMonths)
{
    std::array<SalesPeriod, 4> p = SalesPeriodLabels(movementMonths);
    // The period starts, in days before today. The last one matches the query's own one-year lower
    // bound.
    static const int days[] = {30, 91, 183, 365};
    const store::FieldDef &dateField = store.field(kTracer, S("Date"));
    // One pass over the part's sales of the last year; each period takes the rows after its start.
    QSqlQuery q = store.exec(S("SELECT %1, %2 FROM %3 WHERE %4 = ? AND %5 = ? AND %1 > ?")
                                 .arg(store.f(kTracer, S("Date")), store.f(kTracer, S("Movement")), store.t(kTracer),
                                      store.f(kTracer, S("PartID")), store.f(kTracer, S("Type"))),
                             {partId, S("C"), store.toStored(dateField, QDateTime(today.addDays(-365), QTime(0, 0)))});
    // Running movement totals, one per period, filled in a single pass.
    double sums[4] = {0, 0, 0, 0};
    while (q.next()) {
        const QDateTime when = store.fromStored(dateField, q.value(0)).toDateTime();
        const double movement = q.value(1).toDouble();
        // A row counts in every period whose start it is strictly after. For example, a movement
        // dated 40 days ago adds to the 3-, 6- and 12-month totals but not to the 1-month total.
        for (int i = 0; i < 4; ++i)
            if (when > QDateTime(today.addDays(-days[i]), QTime(0, 0)))
                sums[i] += movement;
    }
    // The summed movements are negated and rounded to whole units. For example, a sum of -3.4
    // shows as 3 sold.
    for (int i = 0; i < 4; ++i)
        p[size_t(i)].quantity = int(std::lround(-sums[i]));
    return p;
}

// Maps the report's include choice to the line Type # codes it selects. Top100 uses the same code
// as StockedOnly; an unlisted value gets an empty list.
QStringList PartsSoldLineTypes(PartsSoldInclude include)
{
    switch (include) {
    case PartsSoldInclude::StockedOnly: return {S("s1")};
    case PartsSoldInclude::NonStocked: return {S("s0")};
    case PartsSoldInclude::AllParts: return {S("s1"), S("s2"), S("s0")};
    case PartsSoldInclude::PartsAndLabour: return {S("s1"), S("s2")};
    case PartsSoldInclude::Top100: return {S("s1")};
    }
    return {};
}

// Builds the report lines along one of three paths. Top100 groups history lines by part number and
// description and keeps the 100 highest quantities. History groups by part, description, line
// price and the Stock cost price, so a part sold at two prices gives two lines. Open invoices read
// InvLine at today's Stock retail price, with no date range.
std::vector<PartsSoldLine> PartsSoldLines(store::Store &store, const PartsSoldOptions &options)
{
    std::vector<PartsSoldLine> out;
    const QStringList types = PartsSoldLineTypes(options.include);
    QStringList marks;
    QVariantList binds;
    // One placeholder per type code. The codes are bound first, so they must precede the date
    // bounds in `binds`.
    for (const QString &t : types) {
        marks << S("?");
        binds << t;
    }
    const QString in = S(" IN (") + marks.join(S(", ")) + S(")");
    // Qualifies a field's stored column name with a table alias, such as L."Stock #".
    auto q2 = [&](const QString &alias, const QString &table, const QString &field) -> QString {
        return alias + S(".") + Store::quote(store.field(table, field).name);
    };
    const store::FieldDef &moneyField = store.field(S("HistLine"), S("Unit Price"));
    // Every price column read here is converted with the HistLine Unit Price field's definition,
    // whichever table it comes from.
    auto money = [&](const QVariant &v) { return store.fromStored(moneyField, v).value<Money>(); };
    // The start and end dates are converted to stored form through the header's Invoice Date field
    // before binding.
    const store::FieldDef &dateField = store.field(S("Histhead"), S("Invoice Date"));

    if (options.include == PartsSoldInclude::Top100) {
        const QString partNo = q2(S("L"), S("HistLine"), S("Stock #")), desc = q2(S("L"), S("HistLine"), S("Description"));
        // The first arg fills %1 to %9. The second then fills the lowest remaining placeholder,
        // %10, at both of its places: the two date bounds. Ties in quantity fall back to part
        // number, then description.
        const QString sql = S("SELECT %1, %2, SUM(%3) AS qty FROM %4 L JOIN %5 H ON %6 = %7 WHERE %8%9 AND %10 >= ? "
                              "AND %10 <= ? GROUP BY %1, %2 ORDER BY qty DESC, %1, %2 LIMIT 100")
                                .arg(partNo, desc, q2(S("L"), S("HistLine"), S("Quantity")), store.t(S("HistLine")),
                                     store.t(S("Histhead")), q2(S("L"), S("HistLine"), S("Invoice #")),
                                     q2(S("H"), S("Histhead"), S("Invoice #")), q2(S("L"), S("HistLine"), S("Type #")), in)
                                .arg(q2(S("H"), S("Histhead"), S("Invoice Date")));
        // Appended after the type codes, matching the order of the ? marks in the SQL.
        binds << store.toStored(dateField, options.start) << store.toStored(dateField, options.end);
        QSqlQuery q = store.exec(sql, binds);
        while (q.next())
            out.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(), {}, {}});
        return out;
    }

    if (options.source == PartsSoldSource::History) {
        const QString partNo = q2(S("L"), S("HistLine"), S("Stock #")), desc = q2(S("L"), S("HistLine"), S("Description")),
                      price = q2(S("L"), S("HistLine"), S("Unit Price")), cost = q2(S("S"), S("Stock"), S("Cost Price"));
        // As in the Top100 query, the second arg fills %10 to %15 in turn. %15, the invoice date,
        // is used twice for the inclusive range.
        const QString sql =
            S("SELECT %1, %2, %3, %4, SUM(%5) FROM %6 L JOIN %7 H ON %8 = %9 JOIN %10 S ON %11 = %12 "
              "WHERE %13%14 AND %15 >= ? AND %15 <= ? GROUP BY %1, %2, %3, %4 ORDER BY %1, %2, %3, %4")
                .arg(partNo, desc, price, cost, q2(S("L"), S("HistLine"), S("Quantity")), store.t(S("HistLine")),
                     store.t(S("Histhead")), q2(S("L"), S("HistLine"), S("Invoice #")),
                     q2(S("H"), S("Histhead"), S("Invoice #")))
                .arg(store.t(S("Stock")), q2(S("S"), S("Stock"), S("Part ID")), q2(S("L"), S("HistLine"), S("Part ID")),
                     q2(S("L"), S("HistLine"), S("Type #")), in, q2(S("H"), S("Histhead"), S("Invoice Date")));
        binds << store.toStored(dateField, options.start) << store.toStored(dateField, options.end);
        QSqlQuery q = store.exec(sql, binds);
        while (q.next()) {
            PartsSoldLine l;
            l.partNo = q.value(0).toString();
            l.description = q.value(1).toString();
            l.quantity = q.value(4).toDouble();
            // Revenue and cost are quantity times the unit figure, rounded to 2 places. For
            // example, 3 sold at 2.50 gives 7.50. Cost uses the part's current Stock cost price,
            // not the cost at the time of sale.
            l.revenue = Money::fromDouble(RoundMoney(2, l.quantity * money(q.value(2)).toDouble()));
            l.cost = Money::fromDouble(RoundMoney(2, l.quantity * money(q.value(3)).toDouble()));
            out.push_back(std::move(l));
        }
        return out;
    }

    // Open invoices: the lines allocated now, at today's retail price and the line's cost.
    const QString desc = q2(S("L"), S("InvLine"), S("Description")), cost = q2(S("L"), S("InvLine"), S("Cost Price")),
                  partNo = q2(S("S"), S("Stock"), S("Stock #")), retail = q2(S("S"), S("Stock"), S("Retail Price"));
    // Ordered by Stock # first, unlike the history query, which orders by the line's part number.
    // No dates are bound here, so `binds` holds only the type codes.
    const QString sql = S("SELECT %1, %2, %3, %4, SUM(%5) FROM %6 L JOIN %7 S ON %8 = %9 WHERE %10%11 "
                          "GROUP BY %1, %2, %3, %4 ORDER BY %3, %1, %2, %4")
                            .arg(desc, cost, partNo, retail, q2(S("L"), S("InvLine"), S("Quantity")), store.t(S("InvLine")),
                                 store.t(S("Stock")), q2(S("S"), S("Stock"), S("Part ID")),
                                 q2(S("L"), S("InvLine"), S("Part ID")))
                            .arg(q2(S("L"), S("InvLine"), S("Type #")), in);
    QSqlQuery q = store.exec(sql, binds);
    while (q.next()) {
        PartsSoldLine l;
        l.description = q.value(0).toString();
        l.partNo = q.value(2).toString();
        l.quantity = q.value(4).toDouble();
        l.revenue = Money::fromDouble(RoundMoney(2, l.quantity * money(q.value(3)).toDouble()));
        l.cost = Money::fromDouble(RoundMoney(2, l.quantity * money(q.value(1)).toDouble()));
        out.push_back(std::move(l));
    }
    return out;
}

print::Report PartsSoldReport(HistoryContext &ctx, PartsSoldOptions options)
{
    const bool top100 = options.include == PartsSoldInclude::Top100;
    // Top100 exists only over history. Switching the source here, before `open` is computed, gives
    // the report the date-range subtitle.
    if (top100 && options.source == PartsSoldSource::OpenInvoices) {
        ctx.prompter.inform(salestext::Top100FromHistory);
        options.source = PartsSoldSource::History;
    }
    const bool open = options.source == PartsSoldSource::OpenInvoices;
    const std::vector<PartsSoldLine> lines = PartsSoldLines(ctx.store, options);

    print::Report r;
    const QString title = top100 ? salestext::Top100Title : open ? salestext::OpenTitle : salestext::HistoricTitle;
    r.name = title;
    r.logLine = S("SECURITY - Report printed - ") + title;
    // Open invoices are dated today; history reports show the chosen range.
    const QString subtitle = open ? QString(S("on ") + ctx.clock.today().toString(ctx.dateFormat))
                                  : S("from ") + options.start.toString(ctx.dateFormat) + S(" to ")
                                        + options.end.toString(ctx.dateFormat);
    // The taller title band leaves room for the price note at 16. Top100 has no note, so its band
    // is shorter.
    r.band(BandKind::Title, top100 ? 20 : 26);
    r.addText(BandKind::Title, QRectF(0, 0, 0, 8), title, Align::Centre).font = font(14, true);
    r.addText(BandKind::Title, QRectF(0, 9, 0, 6), subtitle, Align::Centre).font = font(11, false);
    if (!top100)
        r.addText(BandKind::Title, QRectF(0, 16, 0, 5), open ? salestext::RetailPrices : salestext::CurrentPrices,
                  Align::Centre)
            .font = font(9, false);
    // The print date sits at the right edge of the title band's first line.
    r.addDate(BandKind::Title, QRectF(0, 0, 0, 5), false, Align::Right).font = font(8, false);

    struct Column {
        QString caption;
        QString field;
        QString mask;
        double left;
        double width;
        Align align;
    };
    const std::vector<Column> columns{{S("Part No."), S("Part No"), {}, 0, 36, Align::Left},
                                      {S("Description"), S("Description"), {}, 38, 70, Align::Left},
                                      {S("No sold"), S("No sold"), {}, 110, 20, Align::Right},
                                      {top100 ? QString() : S("Revenue"), S("Revenue"), S("##,##0.00"), 132, 26, Align::Right},
                                      {top100 ? QString() : S("Cost "), S("Cost"), S("##,##0.00"), 162, 26, Align::Right}};
    r.band(BandKind::ColumnHeader, 7);
    r.band(BandKind::Detail, 5);
    for (const Column &c : columns) {
        r.addText(BandKind::ColumnHeader, QRectF(c.left, 1, c.width, 5), c.caption, c.align).font = font(9, true);
        // For Top100 the Revenue and Cost captions are empty strings and get no detail field, so
        // those columns stay blank.
        if (top100 && (c.field == QLatin1String("Revenue") || c.field == QLatin1String("Cost")))
            continue;
        r.addField(BandKind::Detail, QRectF(c.left, 0.5, c.width, 4), c.field, c.mask, c.align).font = font(8, false);
    }
    // Totals are summed from the same Revenue and Cost fields the detail rows carry.
    if (!top100) {
        r.band(BandKind::Summary, 8);
        r.addText(BandKind::Summary, QRectF(90, 1.5, 40, 5), S("Totals"), Align::Right).font = font(9, true);
        r.addSum(BandKind::Summary, QRectF(132, 1.5, 26, 5), S("Revenue"), S("##,##0.00")).font = font(9, true);
        r.addSum(BandKind::Summary, QRectF(162, 1.5, 26, 5), S("Cost"), S("##,##0.00")).font = font(9, true);
    }
    for (const PartsSoldLine &l : lines) {
        // Row keys must match the field names given to addField and addSum. The quantity is
        // written with up to 15 significant digits, so 3 prints as "3" and 2.5 as "2.5".
        Row row{{S("Part No"), l.partNo},
                {S("Description"), l.description},
                {S("No sold"), QString::number(l.quantity, 'g', 15)}};
        if (!top100) {
            row.set(S("Revenue"), QVariant::fromValue(l.revenue));
            row.set(S("Cost"), QVariant::fromValue(l.cost));
        }
        r.rows.push_back(std::move(row));
    }
    return r;
}

} // namespace lumora::history
