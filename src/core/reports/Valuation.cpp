// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/Valuation.h"

#include "print/NumberFormat.h"
#include "store/Store.h"

#include <cmath>

namespace lumora::reports {

namespace {

// Turns a Latin-1 literal into a QString; every table name, field name and SQL fragment below is
// built through it.
QString S(const char *text)
{
    return QString::fromLatin1(text);
}

/// A sum of quantity × stored money (ten-thousandths) as money.
Money sumMoney(const QVariant &v)
{
    return Money::fromDouble(v.toDouble() / 10000.0);
}

} // namespace

// One aggregate query over the "s1" stock gives the four valuations and the unit count. A second
// query over the open document lines gives the work in hand. Fields that are not read stay at
// zero.
StockHoldings BasicStockholdings(store::Store &st)
{
    StockHoldings h;
    const QString t = S("Stock");
    // COALESCE makes a null quantity or price count as 0; without it the product, and so that
    // row's share of the sum, would be null.
    const QString qty = S("COALESCE(") + st.f(t, S("Stock In Hand")) + S(", 0)");
    auto times = [&](const QString &q, const char *price) -> QString {
        return S("SUM(") + q + S(" * COALESCE(") + st.f(t, S(price)) + S(", 0))");
    };
    const QString minimum = S("COALESCE(") + st.f(t, S("Minimum Stock")) + S(", 0)");
    // The five columns are read back by position: retail, trade, cost, minimum at cost, then
    // units. Reordering them means changing the indexes below.
    QSqlQuery q = st.exec(S("SELECT ") + times(qty, "Retail Price") + S(", ") + times(qty, "Trade Price") + S(", ")
                              + times(qty, "Cost Price") + S(", ") + times(minimum, "Cost Price") + S(", SUM(") + qty
                              + S(") FROM ") + st.t(t) + S(" WHERE ") + st.f(t, S("Type #")) + S(" = ?"),
                          {S("s1")});
    if (q.next()) {
        h.retail = sumMoney(q.value(0));
        h.trade = sumMoney(q.value(1));
        h.cost = sumMoney(q.value(2));
        h.minimum = sumMoney(q.value(3));
        h.parts = q.value(4).toDouble();
    }
    // The read is closed before the count and the second query use the store.
    st.finishRead(q);
    // This counts every stock record of any type, so it can exceed the number of "s1" records
    // valued above.
    h.records = st.count(t);

    // Work in hand: labour lines and parts lines (not one-off orders nor "s9") at cost.
    const QString l = S("InvLine");
    // A line's value is cost × quantity, with a null in either field taken as 0.
    const QString line = S("COALESCE(l.") + st.f(l, S("Cost Price")) + S(", 0) * COALESCE(l.") + st.f(l, S("Quantity"))
        + S(", 0)");
    const QString lineType = S("l.") + st.f(l, S("Type #"));
    // Placeholders bind in textual order, so the list runs: "s2" for the first CASE, then "s5",
    // "s9", "s2" for the NOT IN, then "Z", "E" for the locations. The IS NULL tests keep untyped
    // lines and documents with no location, which NOT IN alone would drop.
    QSqlQuery w = st.exec(S("SELECT SUM(CASE WHEN ") + lineType + S(" = ? THEN ") + line + S(" ELSE 0 END), SUM(CASE WHEN ")
                              + lineType + S(" IS NULL OR ") + lineType + S(" NOT IN (?, ?, ?) THEN ") + line
                              + S(" ELSE 0 END) FROM ") + st.t(l) + S(" l JOIN ") + st.t(S("Invhead")) + S(" h ON h.")
                              + st.f(S("Invhead"), S("Invoice #")) + S(" = l.") + st.f(l, S("Invoice #"))
                              + S(" WHERE h.") + st.f(S("Invhead"), S("Location")) + S(" IS NULL OR h.")
                              + st.f(S("Invhead"), S("Location")) + S(" NOT IN (?, ?)"),
                          {S("s2"), S("s5"), S("s9"), S("s2"), S("Z"), S("E")});
    if (w.next()) {
        h.wipLabour = sumMoney(w.value(0));
        h.wipParts = sumMoney(w.value(1));
    }
    st.finishRead(w);
    return h;
}

QStringList StockholdingsLines(const StockHoldings &h, const QString &company, QDate today, const QString &dateFormat,
                               const QString &symbol)
{
    auto m = [&](Money v) { return print::FormatMoney8(v, symbol); };
    QStringList out{company,
                    S("Inventory report as at ") + today.toString(dateFormat),
                    S("Number of stock records  =   ") + QString::number(h.records),
                    S("Total number of parts    =   ") + QString::number(std::llround(h.parts)),
                    QString(),
                    S("STOCK values:"),
                    S("- Minimum at COST         =   ") + m(h.minimum),
                    S("- Actual at COST             =   ") + m(h.cost),
                    S("- \"excess\" STOCK             =   ") + m(h.cost - h.minimum),
                    S("- Actual at W'SALE          =   ") + m(h.trade),
                    S("- Actual at RETAIL           =   ") + m(h.retail)};
    if (h.retail > Money()) {
        const double gp = (h.retail - h.cost).toDouble();
        out << QString()
            << S("Realisable GP  = ") + m(h.retail - h.cost) + S(",(")
                   + QString::number(RoundMoney(1, gp / h.retail.toDouble() * 100.0), 'g', 15) + S("% of RETAIL)");
    }
    out << QString() << S("WORK IN HAND values") << S("      -    Parts at COST  =  ") + m(h.wipParts)
        << S("      -   Labour at COST  =  ") + m(h.wipLabour);
    return out;
}

// All lines go into one Title band, 9 units apart and 7 high. The band is 9 × lines + 4: 157 with
// the GP lines (17 lines), 139 without them (15 lines). The first line, the company, is 14-point
// bold and the rest are 11. printIfEmpty makes the report print even though it has no detail rows.
print::Report StockholdingsReport(const StockHoldings &h, const QString &company, QDate today, const QString &dateFormat,
                                  const QString &symbol)
{
    print::Report r;
    r.name = S("Basic stockholdings report");
    r.printIfEmpty = true;
    r.page.leftMm = r.page.rightMm = 20;
    r.page.topMm = r.page.bottomMm = 20;
    const QStringList lines = StockholdingsLines(h, company, today, dateFormat, symbol);
    r.band(print::BandKind::Title, 9.0 * lines.size() + 4);
    double y = 0;
    for (int i = 0; i < lines.size(); ++i) {
        print::ReportItem &item = r.addText(print::BandKind::Title, QRectF(0, y, 0, 7), lines.at(i));
        item.font.pointSize = i == 0 ? 14 : 11;
        item.font.bold = i == 0;
        y += 9;
    }
    return r;
}

} // namespace lumora::reports
