// SPDX-License-Identifier: GPL-3.0-or-later
// The order calculation for one part: the minimum, the lot, the supplier's unit of issue, and
// the lines already placed, on whichever backend the run was started for.
#include "StockFixture.h"

#include "stock/OrderCalculation.h"

using namespace lumora;
using lumora::test::StockFixture;
using stock::OrderCalculation;
using store::Row;

namespace {
// The single part ID that every test row creates and that linesOf filters the Orders table on.
const QString kPart = QStringLiteral("LUM000001");

/// Order lines as "U4" (unplaced stock line of 4), "P4" (placed), "O2" (one-off for an invoice),
/// in line order.
QStringList linesOf(store::Store &s)
{
    QStringList out;
    // Takes this part's order rows sorted on Order #, which is the line order that the expected
    // codes follow.
    for (const Row &r : s.select(QStringLiteral("Orders"), {{QStringLiteral("Part ID"), QStringLiteral("="), kPart}},
                                 {{QStringLiteral("Order #"), false}})) {
        // An invoice number is checked first, so a line that has one counts as "O" even if it also
        // has a Date Ordered. Otherwise, a missing Date Ordered marks an unplaced line.
        const QChar kind = !r.isNull(QStringLiteral("Invoice #")) ? u'O'
            : r.isNull(QStringLiteral("Date Ordered"))             ? u'U'
                                                                    : u'P';
        out << QString(kind) + QString::number(r.integer(QStringLiteral("Qty to Order")));
    }
    return out;
}
} // namespace

class TestOrderCalculation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all test functions, so without a server the whole class is skipped.
    void initTestCase()
    {
        if (test::skipWithoutServer())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    void shouldOrderWhatStockAndPlacedLinesLackForTheMinimum_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<double>("inHand");
        QTest::addColumn<int>("lot");
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<int>("uoi");      // -1: the supplier has no Source row for the number
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("deletedLogLines");

        // The need is the minimum minus the stock in hand and the placed quantity: 5 − 1 = 4,
        // which is exactly one unit of issue.
        QTest::newRow("need 4 is one unit of issue") << 5 << 1.0 << 1 << "ACME" << 4 << "" << "U4" << 0;
        // 5 − 2 = 3, which is rounded up to the unit of issue of 4.
        QTest::newRow("need 3 rounds up to the unit of issue") << 5 << 2.0 << 1 << "ACME" << 4 << "" << "U4" << 0;
        // 1 in hand plus 4 placed reaches the minimum of 5, so nothing more is needed and the
        // unplaced 7 is left as it was.
        QTest::newRow("placed line covers it; unplaced line keeps its quantity")
            << 5 << 1.0 << 1 << "ACME" << 4 << "P4 U7" << "P4 U7" << 0;
        // 5 − 0 − 2 placed = 3, so the unplaced line is rewritten from 7 to 3.
        QTest::newRow("placed line covers part of it") << 5 << 0.0 << 1 << "ACME" << 1 << "P2 U7" << "P2 U3" << 0;
        // Above the minimum, each unplaced line is deleted and logged once, while the placed line
        // stays.
        QTest::newRow("in hand above minimum deletes unplaced lines")
            << 5 << 6.0 << 1 << "ACME" << 4 << "U3 P4 U2" << "P4" << 2;
        QTest::newRow("need exactly zero deletes too") << 5 << 5.0 << 1 << "ACME" << 1 << "U3" << "" << 1;
        // With supplier MAIN, the need of 3 is kept although the unit of issue is 10.
        QTest::newRow("MAIN keeps the need as it is") << 5 << 2.0 << 1 << "MAIN" << 10 << "" << "U3" << 0;
        // The lot raises the need of 4 to 6, and the unit of issue of 4 then rounds it up to 8.
        QTest::newRow("lot above need") << 5 << 1.0 << 6 << "ACME" << 4 << "" << "U8" << 0;
        // The first unplaced line takes the whole need of 4. The later line is set to 0 rather
        // than deleted.
        QTest::newRow("second unplaced line set to 0") << 5 << 1.0 << 1 << "ACME" << 1 << "U9 U2" << "U4 U0" << 0;
        // The one-off line is left alone, and only the unplaced stock line is deleted and logged.
        QTest::newRow("one-off lines are not the calculation's")
            << 5 << 6.0 << 1 << "ACME" << 1 << "O2 U3" << "O2" << 1;
        // No Source row is added, so the new line orders from supplier NONE.
        QTest::newRow("no price row: supplier NONE, unit 1") << 5 << 2.0 << 1 << "ACME" << -1 << "" << "U3" << 0;
        QTest::newRow("half a unit short rounds to even and takes the minimum")
            << 5 << 2.5 << 1 << "ACME" << 1 << "" << "U5" << 0;
        // Stock below zero adds to the need: 2 − (−3) = 5.
        QTest::newRow("negative stock") << 2 << -3.0 << 1 << "ACME" << 1 << "" << "U5" << 0;
        QTest::newRow("zero lot and no minimum orders nothing") << 0 << 0.0 << 0 << "ACME" << 1 << "" << "" << 0;
    }
    void shouldOrderWhatStockAndPlacedLinesLackForTheMinimum()
    {
        QFETCH(int, minimum);
        QFETCH(double, inHand);
        QFETCH(int, lot);
        QFETCH(QString, supplier);
        QFETCH(int, uoi);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, deletedLogLines);

        // GIVEN a part with its stock levels, its supplier's price row and the lines already there
        StockFixture f;
        // The supplier, minimum, stock in hand and lot come from the data row. BP100 is the part
        // number that a changed or new line must carry.
        f.addPart(kPart, QStringLiteral("BP100"),
                  Row{{QStringLiteral("Supplier #"), supplier},
                      {QStringLiteral("Minimum Stock"), minimum},
                      {QStringLiteral("Stock In Hand"), inHand},
                      {QStringLiteral("Buy in lots of"), lot}});
        // A Source row is added only when the row gives a unit of issue, so -1 leaves the supplier
        // without a price row for BP100.
        if (uoi >= 0)
            f.addSource(supplier, QStringLiteral("BP100"), "10", kPart, uoi);
        // Each code becomes an Orders line under supplier OLD and part number BP099. A line that
        // the calculation rewrites can then be seen to take the part's own supplier and number.
        for (const QString &code : before.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            Row line{{QStringLiteral("Supplier #"), QStringLiteral("OLD")},
                     {QStringLiteral("Part #"), QStringLiteral("BP099")},
                     {QStringLiteral("Part ID"), kPart},
                     {QStringLiteral("Qty to Order"), code.mid(1).toInt()}};
            // A Date Ordered two days back makes the line a placed one.
            if (code.at(0) == u'P')
                line.set(QStringLiteral("Date Ordered"), f.clock.today().addDays(-2));
            // An invoice number together with a OneOff quantity makes the line a one-off.
            if (code.at(0) == u'O') {
                line.set(QStringLiteral("Invoice #"), 1001);
                line.set(QStringLiteral("OneOff"), code.mid(1).toInt());
            }
            f.s->insert(QStringLiteral("Orders"), line);
        }

        // WHEN the order is calculated
        const OrderCalculation r = stock::CalculateOrder(*f.s, kPart, f.ctx.lineLog());

        // THEN the lines are as expected, and a changed or new line orders from the supplier used
        QCOMPARE(linesOf(*f.s).join(QLatin1Char(' ')), after);
        // Only deletions are logged, one line each, and every log line must match the exact text
        // below.
        QCOMPARE(f.log.size(), deletedLogLines);
        for (const QString &l : f.log)
            QCOMPARE(l, QStringLiteral("CALC ORDER deleted BP100 from orders"));
        // After a line is changed or added, the first unplaced stock line must carry the part's
        // supplier, or NONE when no Source row exists, and the number BP100.
        if (r.action == OrderCalculation::Action::Updated || r.action == OrderCalculation::Action::Appended) {
            const auto first = f.s->first(QStringLiteral("Orders"),
                                          {{QStringLiteral("Part ID"), QStringLiteral("="), kPart},
                                           {QStringLiteral("Date Ordered"), QStringLiteral("IS NULL"), {}},
                                           {QStringLiteral("Invoice #"), QStringLiteral("IS NULL"), {}}},
                                          {{QStringLiteral("Order #"), false}});
            QVERIFY(first);
            QCOMPARE(first->text(QStringLiteral("Supplier #")), uoi >= 0 ? supplier : QStringLiteral("NONE"));
            QCOMPARE(first->text(QStringLiteral("Part #")), QStringLiteral("BP100"));
        }
    }

    // An ID with no stock record gives NoRecord and writes no order line.
    void shouldDoNothingForAnUnknownPart()
    {
        StockFixture f;
        const OrderCalculation r = stock::CalculateOrder(*f.s, QStringLiteral("LUM999999"), f.ctx.lineLog());
        QCOMPARE(r.action, OrderCalculation::Action::NoRecord);
        QCOMPARE(f.s->count(QStringLiteral("Orders")), 0);
    }
};

// Generates a main that runs the tests under a QCoreApplication.
QTEST_GUILESS_MAIN(TestOrderCalculation)
#include "tst_ordercalculation.moc"
