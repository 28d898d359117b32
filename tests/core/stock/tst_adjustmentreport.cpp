// SPDX-License-Identifier: GPL-3.0-or-later
// The stock adjustment report: only quantity and cost adjustments of the trail, in date or part
// order, within a range of days, with their reasons, the count and the total value in the
// heading; laid out on the recording surface.
#include "StockFixture.h"

#include "print/Report.h"
#include "stock/AdjustmentReport.h"
#include "stock/Movements.h"

using namespace lumora;
using stock::AdjustmentOrder;
using stock::Movement;
using test::StockFixture;

namespace {

// Shorthand that turns a Latin-1 decimal literal into Money, so the fixture can write amounts as
// plain text such as "2.50".
Money m(const char *text)
{
    return Money::fromString(QString::fromLatin1(text));
}

/// A trail with four adjustments over four days, one without a reason, and a sale and a goods
/// receipt that the report leaves out.
struct AdjustmentFixture : StockFixture {
    // Each write takes its stamp from the fixture clock, so the clock is set before every group of
    // writes. Writes that share a stamp are compared in write order, and the part-order row relies
    // on this for the two BRK-2 adjustments.
    AdjustmentFixture()
    {
        stock::MovementWriter w(*s, clock);
        // Moves the fixture clock to the given day of the month, at the given whole hour.
        auto at = [this](int day, int hour) { clock.set(QDateTime(QDate(2026, 3, day), QTime(hour, 0))); };
        at(1, 10);
        // A quantity of -2 at 2.50 gives the -5.00 value that the report shows for the first day.
        w.write(Movement::manualAdjustment(QStringLiteral("bay1"), QStringLiteral("P1"), QStringLiteral("BRK-2"), -2,
                                           m("2.50"), stock::reason::CountDifference));
        at(2, 11);
        // A cost change from 10 to 12 over 4 in stock gives 4 × 2 = 8.00. The report lists it with
        // the reason "Cost change" although no reason is passed here.
        w.write(Movement::costChange(QStringLiteral("bay2"), QStringLiteral("P2"), QStringLiteral("ALT-9"), m("10"),
                                     m("12"), 4));
        // Neither this sale nor the goods receipt below is an adjustment, so both must be absent
        // from every listing and total.
        w.write(Movement::sale(QStringLiteral("SMITH"), QStringLiteral("1001"), QStringLiteral("P2"),
                               QStringLiteral("ALT-9"), 1, m("12")));
        at(3, 9);
        w.write(Movement::goodsIn(QStringLiteral("ACME"), QStringLiteral("GRN1"), QStringLiteral("P3"),
                                  QStringLiteral("AAA-1"), 5, m("1.25")));
        // 3 at 1.25 gives 3.75, on the same day as the goods receipt.
        w.write(Movement::manualAdjustment(QStringLiteral("bay1"), QStringLiteral("P3"), QStringLiteral("AAA-1"), 3,
                                           m("1.25"), stock::reason::InitialStock));
        // Written at 23:00 so that a range ending on this day finds it only if the whole day, up
        // to its end, is taken.
        at(4, 23);
        // No reason is given, and the report shows this as an empty string.
        w.write(Movement::manualAdjustment(QStringLiteral("bay1"), QStringLiteral("P1"), QStringLiteral("BRK-2"), 1,
                                           m("2.50"), QString()));
        // The clock ends on the day after the last movement, and the layout test expects that day
        // as the printed report date.
        clock.set(QDateTime(QDate(2026, 3, 5), QTime(9, 30)));
    }

    // The default null dates leave that end of the range open. The company name and the currency
    // symbol feed the heading and its "$" total.
    stock::AdjustmentReportRequest request(AdjustmentOrder order, QDate from = {}, QDate to = {}) const
    {
        stock::AdjustmentReportRequest r;
        r.order = order;
        r.from = from;
        r.to = to;
        r.company = QStringLiteral("ACE MOTORS");
        r.currencySymbol = QLatin1Char('$');
        return r;
    }
};

// Money values are formatted to two decimals so they compare against strings like "8.00". Any
// other value goes through QVariant::toString, so an absent reason gives an empty string.
QStringList column(const std::vector<store::Row> &rows, const char *field)
{
    QStringList out;
    for (const store::Row &r : rows) {
        const QVariant v = r.value(QString::fromLatin1(field));
        out << (v.metaType() == QMetaType::fromType<Money>() ? v.value<Money>().toString(2) : v.toString());
    }
    return out;
}

} // namespace

class TestAdjustmentReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function, so each one skips on its own when test::skipWithoutServer
    // reports that no server is available.
    void init()
    {
        if (test::skipWithoutServer())
            QSKIP("PostgreSQL server not available");
    }

    // The order travels as an int and is cast back to AdjustmentOrder in the test. Date order
    // lists days 4, 3, 2 and 1. Part order sorts by part number and keeps the two BRK-2 rows in
    // write order, day 1 before day 4.
    void shouldListOnlyAdjustmentsInTheChosenOrder_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("reasons");
        QTest::newRow("date: newest first") << int(AdjustmentOrder::Date)
                                            << QStringList{"BRK-2", "AAA-1", "ALT-9", "BRK-2"}
                                            << QStringList{"2.50", "3.75", "8.00", "-5.00"}
                                            << QStringList{"", "Initial Stock", "Cost change", "Count difference"};
        QTest::newRow("part, then as written") << int(AdjustmentOrder::Part)
                                               << QStringList{"AAA-1", "ALT-9", "BRK-2", "BRK-2"}
                                               << QStringList{"3.75", "8.00", "-5.00", "2.50"}
                                               << QStringList{"Initial Stock", "Cost change", "Count difference", ""};
    }
    void shouldListOnlyAdjustmentsInTheChosenOrder()
    {
        QFETCH(int, order);
        QFETCH(QStringList, parts);
        QFETCH(QStringList, values);
        QFETCH(QStringList, reasons);
        AdjustmentFixture f;
        // AdjustmentRows takes only the store and the order: no date range, request or prompts are
        // involved.
        const auto rows = stock::AdjustmentRows(*f.s, AdjustmentOrder(order));
        QCOMPARE(column(rows, "PartNo"), parts);
        QCOMPARE(column(rows, "Transval"), values);
        QCOMPARE(column(rows, "Reason"), reasons);
        // The total is the same in both orders: -5.00 + 8.00 + 3.75 + 2.50 = 9.25.
        QCOMPARE(stock::AdjustmentTotal(rows).toString(2), QStringLiteral("9.25"));
    }

    void shouldTakeTheWholeDaysOfTheRange_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("name"); // empty: nothing to report
        QTest::addColumn<int>("items");
        // Null dates at both ends take the whole trail: all four adjustments, with a total of
        // 9.25.
        QTest::newRow("everything") << QDate() << QDate() << "Stock Adjustments with total value of $9.25" << 4;
        // Days 2 and 3 hold the cost change and the initial stock: 8.00 + 3.75 = 11.75.
        QTest::newRow("two middle days") << QDate(2026, 3, 2) << QDate(2026, 3, 3)
                                         << "Stock Adjustments with total value of $11.75" << 2;
        // An open start up to day 1 leaves only the count difference, -5.00.
        QTest::newRow("up to the first day") << QDate() << QDate(2026, 3, 1)
                                             << "Stock Adjustments with total value of $-5.00" << 1;
        // The same day at both ends still catches the 23:00 entry, because the end date covers the
        // whole day.
        QTest::newRow("last day to its last hour") << QDate(2026, 3, 4) << QDate(2026, 3, 4)
                                                   << "Stock Adjustments with total value of $2.50" << 1;
        // A month with no adjustments gives no report, which the empty name marks.
        QTest::newRow("days without adjustments") << QDate(2026, 2, 1) << QDate(2026, 2, 28) << QString() << 0;
    }
    void shouldTakeTheWholeDaysOfTheRange()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, name);
        QFETCH(int, items);
        AdjustmentFixture f;
        // The expected message must be registered before the report is built. verifyDone then
        // checks the prompter in every row, so a missing or unexpected message fails the test.
        if (name.isEmpty())
            f.prompter.expectInform(QStringLiteral("Sorry, no adjustments to report"));
        const auto report = stock::StockAdjustmentReport(f.ctx, f.request(AdjustmentOrder::Date, from, to));
        QVERIFY(f.prompter.verifyDone());
        if (name.isEmpty()) {
            QVERIFY(!report);
            return;
        }
        QVERIFY(report);
        QCOMPARE(report->name, name);
        QCOMPARE(int(report->rows.size()), items);
        // The log line is "Report printed - " followed by the heading name.
        QCOMPARE(report->printedLogLine(), QStringLiteral("Report printed - ") + name);
    }

    // Lays out the part-ordered report on a recording A4 surface, then checks which strings were
    // drawn and where they were placed.
    void shouldLayOutHeadingColumnsAndLines()
    {
        AdjustmentFixture f;
        const auto report = stock::StockAdjustmentReport(f.ctx, f.request(AdjustmentOrder::Part));
        QVERIFY(report);
        auto surface = print::RecordingSurface::a4(100);
        print::ReportContext c;
        // The report date printed in the heading comes from this context time, which is the
        // fixture's final clock.
        c.now = f.clock.now();
        const auto result = print::LayoutReport(*report, surface, c);
        QVERIFY(result.produced);
        QCOMPARE(result.pages, 1);
        const QStringList texts = surface.textStrings();
        // The trail stores "bay2", so "BAY2" shows that the computer column is printed in upper
        // case. "0" is the movement of the cost change, which moves no quantity.
        for (const char *t : {"ACE MOTORS", "Stock Adjustments with total value of $9.25", "4 items", "05/03/2026", "Date",
                              "Computer", "Part", "Movement", "Value", "Reason", "AAA-1", "ALT-9", "BAY2",
                              "02/03/2026 11:00:00", "-2", "0", "-5.00", "8.00", "Cost change", "Count difference"})
            QVERIFY2(texts.contains(QString::fromLatin1(t)), qPrintable(QString::fromLatin1(t) + QStringLiteral(" in ")
                                                                        + texts.join(QLatin1Char('|'))));
        // Exactly two, one for each BRK-2 row, so the part number appears nowhere else on the
        // page.
        QCOMPARE(surface.countText(QStringLiteral("BRK-2")), 2);

        // Lines follow the rows downwards; values and movements are right-aligned in their columns.
        const auto aaa = surface.findText(QStringLiteral("AAA-1"));
        const auto alt = surface.findText(QStringLiteral("ALT-9"));
        // A smaller y is higher on the page, so AAA-1, which comes first in part order, is drawn
        // above ALT-9.
        QVERIFY(aaa.pos().y() < alt.pos().y());
        // Equal right edges show that the value column is right-aligned, whatever the width of the
        // number.
        QCOMPARE(surface.findText(QStringLiteral("-5.00")).right(), surface.findText(QStringLiteral("8.00")).right());
        QCOMPARE(surface.findText(QStringLiteral("-2")).right(), surface.findText(QStringLiteral("Movement")).right());
        // The reason column starts to the right of the value column's right edge.
        QVERIFY(surface.findText(QStringLiteral("Cost change")).pos().x() > surface.findText(QStringLiteral("8.00")).right());
    }
};

// Generates a main that runs the tests under a QCoreApplication. The moc include below is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestAdjustmentReport)
#include "tst_adjustmentreport.moc"
