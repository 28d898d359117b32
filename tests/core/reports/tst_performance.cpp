// SPDX-License-Identifier: GPL-3.0-or-later
// The monthly performance figures: filled once from the history, month after month without
// holes, the derived totals and margins, and the one-page report of four charts.
#include "ReportsFixture.h"

#include "print/Report.h"
#include "reports/Performance.h"

using namespace lumora;
using namespace Qt::StringLiterals;
using reports::PerformanceMonth;
using test::money;
using test::ReportsFixture;

class TestPerformance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shouldFillContiguousMonthsFromJanuaryThreeYearsBack()
    {
        // GIVEN invoices in January 2008 and March 2010, to a retail, a trade and an internal customer
        ReportsFixture f;
        f.customer(200, u"t0"_s);
        f.customer(201, u"t1"_s);
        f.customer(202, u"t3"_s);
        f.invoice(1, QDate(2008, 1, 10), 200, "100.00", "60.00");
        f.invoice(2, QDate(2008, 1, 20), 201, "50.004", "20.00");
        f.invoice(3, QDate(2009, 6, 1), 202, "80.00", "80.00");
        f.invoice(4, QDate(2010, 3, 2), 200, "200.00", "150.00");
        // WHEN the table is filled
        QCOMPARE(reports::PopulatePerformance(*f.s), 39);
        // THEN every month from January 2007 to March 2010 has a row, numbered 1, 2, 3 …
        const auto months = reports::ReadPerformance(*f.s);
        QCOMPARE(int(months.size()), 39);
        QCOMPARE(months.front().period, 701);
        QCOMPARE(months.back().period, 1003);
        for (size_t i = 0; i < months.size(); ++i) {
            QCOMPARE(months[i].axisX, int(i) + 1);
            const QDate expected = QDate(2007, 1, 1).addMonths(int(i));
            QCOMPARE(months[i].period, (expected.year() - 2000) * 100 + expected.month());
        }
        // a month without invoices is a row of zeros, the sales and costs go by the customer's terms
        QCOMPARE(months[1].totalSales(), Money());
        const PerformanceMonth &jan08 = months[12];
        QCOMPARE(jan08.period, 801);
        QCOMPARE(jan08.sales[0], Money::fromString(u"100"_s));
        QCOMPARE(jan08.sales[1], Money::fromString(u"50"_s)); // rounded to two places
        QCOMPARE(jan08.totalProfit(), Money::fromString(u"70"_s));
        // internal transfers are kept but count in no total
        const PerformanceMonth &jun09 = months[29];
        QCOMPARE(jun09.sales[3], Money::fromString(u"80"_s));
        QCOMPARE(jun09.totalSales(), Money());
        QCOMPARE(jun09.totalProfit(), Money());
        QCOMPARE(months.back().margin(0).value_or(-1), 25.0);
        QVERIFY(!months.back().margin(1));
    }

    void shouldFillNothingWhenThereAreRowsOrNoHistory()
    {
        ReportsFixture f;
        f.customer(200, u"t0"_s);
        QCOMPARE(reports::PopulatePerformance(*f.s), 0); // no history line
        f.invoice(1, QDate(2010, 3, 2), 200, "10.00", "5.00");
        f.s->insert(u"Performance"_s, {{u"Period"_s, 1003}, {u"AxisX"_s, 1}});
        QCOMPARE(reports::PopulatePerformance(*f.s), 0);
        QCOMPARE(f.s->count(u"Performance"_s), qint64(1));
    }

    void shouldDeriveMargins_data()
    {
        QTest::addColumn<QString>("sales");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<double>("margin"); // -1: no value
        QTest::newRow("quarter") << u"200"_s << u"150"_s << 25.0;
        QTest::newRow("rounded to two places") << u"3"_s << u"1"_s << 66.67;
        QTest::newRow("sold at a loss") << u"100"_s << u"120"_s << -20.0;
        QTest::newRow("no sales") << u"0"_s << u"10"_s << -1.0;
        QTest::newRow("credit month") << u"-5"_s << u"0"_s << -1.0;
    }
    void shouldDeriveMargins()
    {
        QFETCH(QString, sales);
        QFETCH(QString, cost);
        QFETCH(double, margin);
        PerformanceMonth m;
        m.sales[4] = Money::fromString(sales);
        m.cost[4] = Money::fromString(cost);
        const auto got = m.margin(4);
        QCOMPARE(got.has_value(), margin != -1.0);
        if (got)
            QCOMPARE(*got, margin);
    }

    void shouldLayOutFourChartsWithTheirSeries()
    {
        PerformanceMonth a;
        a.axisX = 1;
        a.sales[0] = Money::fromString(u"200"_s);
        a.cost[0] = Money::fromString(u"150"_s);
        a.varn = 300;
        PerformanceMonth b = a;
        b.axisX = 2;
        b.sales[0] = Money();
        const auto charts = reports::PerformanceCharts({a, b});
        QCOMPARE(int(charts.size()), 4);
        QCOMPARE(charts[0].title, reports::graphs::SalesAndProfit);
        QCOMPARE(charts[0].kind, print::ChartKind::Lines);
        QCOMPARE(charts[0].series.at(0).title, u"Total Sales"_s);
        QCOMPARE(charts[1].kind, print::ChartKind::PercentBars);
        QStringList titles;
        for (const auto &s : charts[1].series)
            titles << s.title;
        QCOMPARE(titles, QStringList({u"Base+ Sales"_s, u"Web Sales"_s, u"Trade Sales"_s, u"Retail Sales"_s}));
        QVERIFY(charts[1].series.at(1).showValues);
        // the retail margin has a point only where there were retail sales
        QCOMPARE(charts[2].series.at(3).title, u"Retail Margin"_s);
        QCOMPARE(charts[2].series.at(3).values.at(0), 25.0);
        QVERIFY(std::isnan(charts[2].series.at(3).values.at(1)));
        QCOMPARE(charts[3].series.size(), 6);
        QCOMPARE(charts[3].series.at(0).values.at(0), 300.0);

        // The page: company, headings and the four charts, also with no months at all.
        for (const auto &months : {std::vector<PerformanceMonth>{a, b}, std::vector<PerformanceMonth>{}}) {
            const print::Report report = reports::GraphsReport(months, u"ACE MOTORS"_s);
            print::RecordingSurface surface = print::RecordingSurface::a4(150);
            print::ReportContext context;
            context.now = QDateTime(QDate(2026, 12, 13), QTime(9, 0));
            const auto result = print::LayoutReport(report, surface, context);
            QVERIFY(result.produced);
            QCOMPARE(result.pages, 1);
            QCOMPARE(surface.itemsOf(print::RecordedItem::Kind::Chart).size(), 4);
            for (const QString &text : {u"ACE MOTORS"_s, u"Report based on most recent 24 months available"_s,
                                        u"Reports covering data gathered over past 24 months"_s, u"Earliest data"_s,
                                        u"This month"_s, u"to date"_s, u"13/12/2026"_s})
                QVERIFY2(surface.countText(text) == 1, qPrintable(text));
        }
    }
};

QTEST_GUILESS_MAIN(TestPerformance)
#include "tst_performance.moc"
