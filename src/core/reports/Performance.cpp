// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/Performance.h"

#include "store/Store.h"

#include <QSqlQuery>

#include <cmath>
#include <limits>

namespace lumora::reports {

using store::Row;

namespace {

// Turns a Latin-1 C string into a QString for the table, field and SQL text.
QString S(const char *text)
{
    return QString::fromLatin1(text);
}

// The table this file fills and reads, by its store name.
const QString kPerformance = S("Performance");

/// The terms digit of a customer's terms code, or -1 for a code that has no columns.
int termsDigit(const QString &code)
{
    // Only a two-character code starting with 't' or 'T' and ending in a digit from 0 to 4 counts.
    // "T3" gives 3; "t7", "tx" and "t10" give -1.
    if (code.size() != 2 || code.at(0).toLower() != QLatin1Char('t'))
        return -1;
    const int digit = code.at(1).digitValue();
    return digit >= 0 && digit <= 4 ? digit : -1;
}

} // namespace

// Terms 3 is left out. For example, sales of 100, 50, 20, 999 and 30 for terms 0 to 4 total 200.
Money PerformanceMonth::totalSales() const
{
    return sales[0] + sales[1] + sales[2] + sales[4];
}

// The cost of terms 3 is left out as well, so sales and cost cover the same four terms. Sales of
// 1000 with a cost of 600 give 400.
Money PerformanceMonth::totalProfit() const
{
    return totalSales() - (cost[0] + cost[1] + cost[2] + cost[4]);
}

// A terms digit outside 0..4, or sales of zero or less, gives no value; this also keeps the
// division below from dividing by zero. Sales of 200 with a cost of 150 give (200 - 150) / 200 *
// 100 = 25.00.
std::optional<double> PerformanceMonth::margin(int terms) const
{
    if (terms < 0 || terms > 4 || sales[terms] <= Money())
        return std::nullopt;
    const double s = sales[terms].toDouble();
    return RoundMoney(2, (s - cost[terms].toDouble()) / s * 100.0);
}

// Takes the last month from the newest invoice header. It then runs one grouped query per month
// from January three years earlier, and inserts one row per month inside a single transaction.
int PopulatePerformance(store::Store &st)
{
    // Returns 0, writing nothing, when Performance already has any row or HistLine is empty.
    if (st.count(kPerformance) > 0 || st.count(S("HistLine")) == 0)
        return 0;
    // The newest header is picked by its "Invoice #" ordering, not by date; only its "Invoice
    // Date" sets the last month.
    const auto newest = st.first(S("Histhead"), {}, {{S("Invoice #"), true}});
    if (!newest)
        return 0;
    const QDate last = newest->value(S("Invoice Date")).toDate();
    if (!last.isValid())
        return 0;

    // The date field converts the month bounds to their stored form. The goods field converts both
    // sums from their stored form, the cost sum included.
    const store::FieldDef &dateField = st.field(S("Histhead"), S("Invoice Date"));
    const store::FieldDef &goodsField = st.field(S("Histhead"), S("Invoice Goods Total"));
    // Joins each invoice header to its customer and sums goods and cost per customer terms code.
    // The dates run from the first bind (inclusive) to the second (exclusive).
    const QString sql = S("SELECT c.") + st.f(S("Customer"), S("Terms #")) + S(", SUM(h.")
        + st.f(S("Histhead"), S("Invoice Goods Total")) + S("), SUM(h.") + st.f(S("Histhead"), S("InvCost"))
        + S(") FROM ") + st.t(S("Histhead")) + S(" h JOIN ") + st.t(S("Customer")) + S(" c ON c.")
        + st.f(S("Customer"), S("Customer ID")) + S(" = h.") + st.f(S("Histhead"), S("Customer ID")) + S(" WHERE h.")
        + st.f(S("Histhead"), S("Invoice Date")) + S(" >= ? AND h.") + st.f(S("Histhead"), S("Invoice Date"))
        + S(" < ? GROUP BY c.") + st.f(S("Customer"), S("Terms #"));

    // Nothing is kept until commit. If an exception leaves the loop, none of the rows written so
    // far are kept.
    store::Transaction tx(st);
    int axis = 0;
    // The loop includes the last month. With the newest invoice in month 5 of year Y, it runs from
    // January of Y-3 to month 5 of Y: 36 + 5 = 41 rows.
    for (QDate month(last.year() - 3, 1, 1); month <= QDate(last.year(), last.month(), 1); month = month.addMonths(1)) {
        // AxisX counts months from 1 in loop order, so it also ends as the number of rows written.
        Row row{{S("Period"), (month.year() - 2000) * 100 + month.month()}, {S("AxisX"), ++axis}};
        // Zeros are written first, so a month without invoices, or a terms code with no group,
        // still has all ten money columns.
        for (int t = 0; t <= 4; ++t) {
            row.set(S("t%1Sales").arg(t), QVariant::fromValue(Money()));
            row.set(S("t%1Cost").arg(t), QVariant::fromValue(Money()));
        }
        // The six purchase columns are always written as 0 here.
        for (const char *supplier : {"MAIN", "VARN", "BD", "PREM", "BM", "Others"})
            row.set(S(supplier), 0);
        // Binds the first day of this month and of the next, so each invoice date falls in exactly
        // one month.
        QSqlQuery q = st.exec(sql, {st.toStored(dateField, month), st.toStored(dateField, month.addMonths(1))});
        while (q.next()) {
            // Groups whose terms code is not t0 to t4 are dropped.
            const int t = termsDigit(q.value(0).toString().trimmed());
            if (t < 0)
                continue;
            const Money sales = st.fromStored(goodsField, q.value(1)).value<Money>();
            const Money cost = st.fromStored(goodsField, q.value(2)).value<Money>();
            // Sums are rounded to two places before they are stored.
            row.set(S("t%1Sales").arg(t), QVariant::fromValue(sales.rounded(2)));
            row.set(S("t%1Cost").arg(t), QVariant::fromValue(cost.rounded(2)));
        }
        st.finishRead(q);
        st.insert(kPerformance, row);
    }
    tx.commit();
    // Returns the number of rows inserted; 0 was already returned when nothing was done.
    return axis;
}

// Reads every row with fixed column positions, oldest period first.
std::vector<PerformanceMonth> ReadPerformance(store::Store &st)
{
    // The columns by place: period, axis, the five terms' sales and cost, the six purchase sums.
    // Sums are stored in ten-thousandths; an empty one reads as nothing.
    QStringList columns{st.f(kPerformance, S("Period")), st.f(kPerformance, S("AxisX"))};
    for (int t = 0; t <= 4; ++t)
        columns << st.f(kPerformance, S("t%1Sales").arg(t)) << st.f(kPerformance, S("t%1Cost").arg(t));
    for (const char *supplier : {"MAIN", "VARN", "BD", "PREM", "BM", "Others"})
        columns << st.f(kPerformance, S(supplier));
    QSqlQuery q = st.exec(S("SELECT ") + columns.join(S(", ")) + S(" FROM ") + st.t(kPerformance) + S(" ORDER BY ")
                          + columns.first());
    std::vector<PerformanceMonth> out;
    while (q.next()) {
        PerformanceMonth m;
        m.period = q.value(0).toInt();
        m.axisX = q.value(1).toInt();
        for (int t = 0; t <= 4; ++t) {
            // Sales and cost for terms t sit at columns 2 + 2t and 3 + 2t. A null sum reads as 0.
            m.sales[t] = Money::fromTenThousandths(q.value(2 + 2 * t).toLongLong());
            m.cost[t] = Money::fromTenThousandths(q.value(3 + 2 * t).toLongLong());
        }
        // The order must match the supplier list above, which starts at column 12.
        qint64 *const purchases[] = {&m.main, &m.varn, &m.bd, &m.prem, &m.bm, &m.others};
        for (int i = 0; i < 6; ++i)
            *purchases[i] = q.value(12 + i).toLongLong();
        out.push_back(m);
    }
    st.finishRead(q);
    return out;
}

// Every chart shares the same axis labels. Each series evaluates its value once per month in the
// same order, so values line up with the labels.
std::vector<print::ChartData> PerformanceCharts(const std::vector<PerformanceMonth> &months)
{
    // The labels are the AxisX numbers, not the periods.
    QStringList labels;
    for (const PerformanceMonth &m : months)
        labels << QString::number(m.axisX);
    auto chart = [&](const QString &title, print::ChartKind kind) {
        print::ChartData c;
        c.title = title;
        c.kind = kind;
        c.labels = labels;
        c.showHorizontalAxis = false;
        return c;
    };
    // Calls value once per month, in the order of months.
    auto series = [&](const QString &title, const std::function<double(const PerformanceMonth &)> &value) {
        print::ChartSeries s;
        s.title = title;
        for (const PerformanceMonth &m : months)
            s.values << value(m);
        return s;
    };
    // A month with no margin becomes NaN rather than 0.
    auto margin = [](int terms) {
        return [terms](const PerformanceMonth &m) {
            const auto v = m.margin(terms);
            return v ? *v : std::numeric_limits<double>::quiet_NaN();
        };
    };

    std::vector<print::ChartData> out;
    // Sales and profit lines leave out the internal terms, as totalSales does.
    print::ChartData c1 = chart(graphs::SalesAndProfit, print::ChartKind::Lines);
    c1.series << series(S("Total Sales"), [](const PerformanceMonth &m) { return m.totalSales().toDouble(); })
              << series(S("Gross Profit"), [](const PerformanceMonth &m) { return m.totalProfit().toDouble(); });
    out.push_back(c1);

    // Percent bars of four sales terms. Only the web series prints its values.
    print::ChartData c2 = chart(graphs::SalesByType, print::ChartKind::PercentBars);
    c2.series << series(S("Base+ Sales"), [](const PerformanceMonth &m) { return m.sales[2].toDouble(); });
    print::ChartSeries web = series(S("Web Sales"), [](const PerformanceMonth &m) { return m.sales[4].toDouble(); });
    web.showValues = true;
    c2.series << web << series(S("Trade Sales"), [](const PerformanceMonth &m) { return m.sales[1].toDouble(); })
              << series(S("Retail Sales"), [](const PerformanceMonth &m) { return m.sales[0].toDouble(); });
    out.push_back(c2);

    print::ChartData c3 = chart(graphs::MarginByType, print::ChartKind::Lines);
    c3.series << series(S("Base+ margin"), margin(2)) << series(S("Web Margin"), margin(4))
              << series(S("Trade Margin"), margin(1)) << series(S("Retail Margin"), margin(0));
    out.push_back(c3);

    // The supplier series are listed in a different order from their stored columns.
    print::ChartData c4 = chart(graphs::PurchasesBySupplier, print::ChartKind::PercentBars);
    c4.series << series(S("Varnwell"), [](const PerformanceMonth &m) { return double(m.varn); })
              << series(S("Main Agent"), [](const PerformanceMonth &m) { return double(m.main); })
              << series(S("Border"), [](const PerformanceMonth &m) { return double(m.bd); })
              << series(S("Bearmach"), [](const PerformanceMonth &m) { return double(m.bm); })
              << series(S("Premier"), [](const PerformanceMonth &m) { return double(m.prem); })
              << series(S("Others"), [](const PerformanceMonth &m) { return double(m.others); });
    out.push_back(c4);
    return out;
}

// Builds one page in which the headings and all four charts sit in a single Title band. That band
// is 26 + 4 * 61 + 2 = 272 units tall.
print::Report GraphsReport(const std::vector<PerformanceMonth> &months, const QString &company)
{
    using print::Align;
    using print::BandKind;
    print::Report r;
    r.name = company;
    // The graphs write no line after printing: the caller previews them without a log.
    r.printIfEmpty = true;
    r.page.leftMm = r.page.rightMm = 10;
    r.page.topMm = r.page.bottomMm = 10;

    print::FontSpec bold;
    bold.bold = true;
    bold.pointSize = 12;
    const double chartTop = 26;
    const double chartHeight = 61;
    r.band(BandKind::Title, chartTop + 4 * chartHeight + 2);
    r.addText(BandKind::Title, QRectF(0, 0, 120, 7), company).font = bold;
    r.addDate(BandKind::Title, QRectF(120, 0, 70, 7), false, Align::Right);
    r.addText(BandKind::Title, QRectF(0, 9, 0, 6), S("Report based on most recent 24 months available"), Align::Centre);
    r.addText(BandKind::Title, QRectF(0, 15, 0, 6), S("Reports covering data gathered over past 24 months"), Align::Centre);
    r.addText(BandKind::Title, QRectF(0, 21, 60, 5), S("Earliest data"));
    r.addText(BandKind::Title, QRectF(130, 17, 60, 5), S("This month"), Align::Right);
    r.addText(BandKind::Title, QRectF(130, 21, 60, 5), S("to date"), Align::Right);
    const std::vector<print::ChartData> charts = PerformanceCharts(months);
    // Chart i starts at 26 + i * 61 and is 59 tall, leaving a gap of 2 before the next chart.
    for (size_t i = 0; i < charts.size(); ++i)
        r.addChart(BandKind::Title, QRectF(0, chartTop + i * chartHeight, 190, chartHeight - 2), charts[i]);
    return r;
}

} // namespace lumora::reports
