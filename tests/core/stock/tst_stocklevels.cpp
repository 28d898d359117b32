// SPDX-License-Identifier: GPL-3.0-or-later
// The stock-levels owner: every change of `Stock In Hand` and `Allocated`, its rounding, its
// movement and its log line.
#include "StockFixture.h"

#include "stock/Movements.h"
#include "stock/PartRules.h"
#include "stock/StockLevels.h"

using namespace lumora;
using namespace lumora::stock;
using lumora::store::Row;
using lumora::test::StockFixture;

namespace {
using S = QString;
// Part ID of the record these tests create; its stock number is ABC1.
const QString kPart = S("P000001");

/// The movement a change wrote: type, quantity, total after and value; empty without one.
QString lastMovement(store::Store &s)
{
    // Reads one tracer row, ordered by TracerNo. Each case here writes at most one movement, so
    // that row is the one the change wrote. The text gives the type, the quantity, "ttl" with the
    // total, and the value to two places, e.g. "C -2 ttl 5 18.00".
    const auto rows = s.select(S("tracer"), {}, {{S("TracerNo"), true}}, 1);
    // An empty string means no movement was written, which matches the rows whose expectedMovement
    // is "".
    if (rows.empty())
        return {};
    const Row &m = rows.front();
    return m.text(S("Type")) + S(" ") + QuantityText(m.number(S("Movement"))) + S(" ttl ")
        + QuantityText(m.number(S("TtlStock"))) + S(" ") + MoneyOf(m, S("Transval")).toString(2);
}
} // namespace

class TestStockLevels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (test::skipWithoutServer())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    // Each row seeds in hand and allocated, runs one operation with the quantity, and gives the
    // figures, log line and movement expected afterwards. Where a movement is written, its total
    // is in hand plus allocated after the change.
    void shouldChangeTheFiguresByTheRules_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<double>("inHand");
        QTest::addColumn<double>("allocated");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("expectedInHand");
        QTest::addColumn<double>("expectedAllocated");
        QTest::addColumn<QString>("expectedLog");
        QTest::addColumn<QString>("expectedMovement");

        QTest::newRow("allocate moves in hand to allocated")
            << "allocate" << 10.0 << 1.0 << 3.0 << 7.0 << 4.0 << "500 - INVOICE ADDED - ABC1 x 3 = 7" << "";
        // In hand 2 cannot cover 3. In hand stops at 0 rather than going to -1, allocated still
        // takes the full 3, and the log names the nil position.
        QTest::newRow("allocate never takes in hand below nil")
            << "allocate" << 2.0 << 0.0 << 3.0 << 0.0 << 3.0 << "500 - INVOICE ADDED - ABC1 x 3 from NIL STOCK POSITION"
            << "";
        // 0.333 is rounded to 0.33 before use, so in hand becomes 1 - 0.33 = 0.67.
        QTest::newRow("allocate rounds to two places")
            << "allocate" << 1.0 << 0.0 << 0.333 << 0.67 << 0.33 << "500 - INVOICE ADDED - ABC1 x 0.33 = 0.67" << "";
        QTest::newRow("conversion serves an estimate line from stock")
            << "convert" << 5.0 << 0.0 << 2.0 << 3.0 << 2.0 << "500- INVOICE ADDED (Convert) - ABC1 x 2 = 3" << "";
        QTest::newRow("return puts the line back on the shelf")
            << "return" << 4.0 << 3.0 << 3.0 << 7.0 << 0.0 << "500 - DELETED from INVOICE - ABC1 x 3 = 7" << "";
        // A negative quantity runs the same arithmetic: in hand 4 + (-2) = 2, and allocated -2 -
        // (-2) = 0.
        QTest::newRow("a credit line returned lowers the stock")
            << "return" << 4.0 << -2.0 << -2.0 << 2.0 << 0.0 << "500 - DELETED from INVOICE - ABC1 x -2 = 2" << "";
        // Issue leaves in hand alone and lowers allocated from 3 to 1. The C movement carries -2
        // and a total of 4 + 1 = 5. Its value is the 18.00 sale value as given, not multiplied by
        // the quantity.
        QTest::newRow("issue releases the allocation and writes the sale")
            << "issue" << 4.0 << 3.0 << 2.0 << 4.0 << 1.0 << "" << "C -2 ttl 5 18.00";
        // Allocated 1 less 2 stops at 0, so the total is 4 + 0 = 4.
        QTest::newRow("issue never takes allocated below nil")
            << "issue" << 4.0 << 1.0 << 2.0 << 4.0 << 0.0 << "" << "C -2 ttl 4 18.00";
        // Allocated drops from 3 to 1 while in hand stays 4. The A movement is valued at the line
        // cost: -2 × 4.00 = -8.00.
        QTest::newRow("a line written off keeps in hand and writes an A movement")
            << "writeOffLine" << 4.0 << 3.0 << 2.0 << 4.0 << 1.0 << "500 - INVOICE LINE DELETED - ABC1 x 2 - NOT TO STOCK"
            << "A -2 ttl 5 -8.00";
        // The credit's -2 cancels the -2 allocated. The movement is +2, valued 2 × 4.00 = 8.00,
        // with a total of 4 + 0.
        QTest::newRow("a credit line dropped records the part left on the shelf")
            << "writeOffCredit" << 4.0 << -2.0 << -2.0 << 4.0 << 0.0 << "INVOICE DELETED - 500--2 x ABC1 - NOT TO STOCK"
            << "A 2 ttl 4 8.00";
        QTest::newRow("a deleted document's line written off")
            << "writeOffDocument" << 4.0 << 3.0 << 3.0 << 4.0 << 0.0 << "500INVOICE LINE DELETE - ABC1 x 3 - NOT TO STOCK"
            << "A -3 ttl 4 -12.00";
        // In hand goes 4 + 6 = 10. The S movement totals 10 + 1 = 11 and is valued 6 × 5.00 =
        // 30.00, at the booking-in cost.
        QTest::newRow("goods booked in at a new cost")
            << "bookIn" << 4.0 << 1.0 << 6.0 << 10.0 << 1.0 << "STOCK INCREASE - ABC1 from 4 to 10 - Goodsin"
            << "S 6 ttl 11 30.00";
        // The quantity here is the counted figure, not a change. 2.5 against the 4 stored gives
        // -1.5, a total of 2.5 + 1 = 3.5 and a value of -1.5 × 4.00 = -6.00.
        QTest::newRow("a manual stock take measured against what is stored")
            << "adjust" << 4.0 << 1.0 << 2.5 << 2.5 << 1.0 << "" << "A -1.5 ttl 3.5 -6.00";
        // Recount replaces allocated (9 becomes 2) and leaves in hand alone. It writes a log line
        // but no movement.
        QTest::newRow("the start-of-day recount sets allocated")
            << "recount" << 4.0 << 9.0 << 2.0 << 4.0 << 2.0 << "ABC1 - 2" << "";
    }

    void shouldChangeTheFiguresByTheRules()
    {
        QFETCH(QString, operation);
        QFETCH(double, inHand);
        QFETCH(double, allocated);
        QFETCH(double, quantity);
        // GIVEN a part with cost 4.00 and the figures of the row
        StockFixture f;
        f.addPart(kPart, S("ABC1"), Row{{S("Stock In Hand"), inHand}, {S("Allocated"), allocated},
                                        {S("Cost Price"), test::money("4")}});
        // The third argument is a station name; the other tests build StockLevels without one.
        StockLevels levels(*f.s, f.clock, S("bay1"));
        // WHEN the operation runs in its transaction
        store::Transaction tx(*f.s);
        LevelChange change;
        // The line cost equals the part's 4.00 cost price, so the write-off and adjust values in
        // the table are quantity × 4.00.
        const Money lineCost = Money::fromDouble(4);
        if (operation == QLatin1String("allocate"))
            change = levels.allocate(kPart, quantity, S("500"), S("ABC1"));
        else if (operation == QLatin1String("convert"))
            change = levels.allocateConverted(kPart, quantity, S("500"));
        else if (operation == QLatin1String("return"))
            change = levels.returnToStock(kPart, quantity, S("500"));
        else if (operation == QLatin1String("issue"))
            change = levels.releaseOnIssue(
                kPart, Movement::sale(S("SMITH"), S("1001"), kPart, S("ABC1"), quantity, Money::fromDouble(18)));
        else if (operation == QLatin1String("writeOffLine"))
            change = levels.writeOff(WriteOffKind::LineDeleted, kPart, quantity, S("500"), S("ABC1"), lineCost);
        else if (operation == QLatin1String("writeOffCredit"))
            change = levels.writeOff(WriteOffKind::CreditLineDeleted, kPart, quantity, S("500"), S("ABC1"), lineCost);
        else if (operation == QLatin1String("writeOffDocument"))
            change = levels.writeOff(WriteOffKind::DocumentDeleted, kPart, quantity, S("500"), S("ABC1"), lineCost);
        else if (operation == QLatin1String("bookIn"))
            change = levels.bookIn(Movement::goodsIn(S("ACME"), S("GRN1"), kPart, S("ABC1"), quantity, Money::fromDouble(5)),
                                   Money::fromDouble(5));
        else if (operation == QLatin1String("adjust"))
            change = levels.adjust(kPart, quantity, lineCost, reason::CountDifference);
        else if (operation == QLatin1String("recount"))
            change = levels.recount(kPart, quantity);
        else
            QFAIL("unknown operation");
        // The transaction is committed before anything is read back, so the checks see what it
        // stored.
        tx.commit();
        // THEN the stored figures, the log line and the movement follow the rules
        const Row rec = *f.s->findKey(S("Stock"), {kPart});
        QTEST(rec.number(S("Stock In Hand")), "expectedInHand");
        QTEST(rec.number(S("Allocated")), "expectedAllocated");
        QVERIFY(change.found);
        // before.inHand echoes the seeded figure, so the change reports the row as it found it.
        QCOMPARE(change.before.inHand, inHand);
        QTEST(change.after.inHand, "expectedInHand");
        QTEST(change.log, "expectedLog");
        QTEST(lastMovement(*f.s), "expectedMovement");
    }

    // Checks that an operation reads the row again rather than using figures read earlier.
    void shouldStartFromFreshFiguresNotTheCallersCopy()
    {
        // GIVEN a part whose record another workstation changed after this one first looked
        StockFixture f;
        f.addPart(kPart, S("ABC1"), Row{{S("Stock In Hand"), 10.0}, {S("Allocated"), 0.0}});
        StockLevels levels(*f.s, f.clock);
        QCOMPARE(levels.read(kPart)->inHand, 10.0);
        // Allocated goes from 0 to 3 after the read above. The credit write-off of 1 must start
        // from 3 and give 2, not start from the 0 seen earlier.
        f.s->update(S("Stock"), Row{{S("Allocated"), 3.0}}, {store::Equals(S("Part ID"), kPart)});
        // WHEN a line's stock is written off
        store::Transaction tx(*f.s);
        levels.writeOff(WriteOffKind::CreditLineDeleted, kPart, 1, S("500"), S("ABC1"), Money());
        tx.commit();
        // THEN the other workstation's allocation is kept
        QCOMPARE(f.s->findKey(S("Stock"), {kPart})->number(S("Allocated")), 2.0);
    }

    void shouldKeepWhatOpenCreditsHoldWhenASaleIsIssued_data()
    {
        QTest::addColumn<QString>("creditLocation");
        QTest::addColumn<double>("expectedAllocated");
        // Allocated is seeded at -1: the open credit's -2 plus the sale's 1. Issuing the sale
        // alone would take it to -2. With the credit's invoice at location W, that -2 is kept so
        // the credit's own issue comes out right later. At locations Z and E the credit is not
        // counted, and allocated stops at 0.
        QTest::newRow("an open credit stays counted") << "W" << -2.0;
        QTest::newRow("a deleted document's credit does not count") << "Z" << 0.0;
        QTest::newRow("an estimate's credit does not count") << "E" << 0.0;
    }
    void shouldKeepWhatOpenCreditsHoldWhenASaleIsIssued()
    {
        QFETCH(QString, creditLocation);
        // GIVEN a credit of 2 on one document and a sale of 1 on another: allocated -1
        StockFixture f;
        f.addPart(kPart, S("ABC1"), Row{{S("Stock In Hand"), 6.0}, {S("Allocated"), -1.0}});
        // The credit's invoice header; only its Location varies between rows.
        f.s->insert(S("Invhead"), Row{{S("Invoice #"), 600}, {S("Location"), creditLocation}});
        f.s->insert(S("InvLine"), Row{{S("Invoice #"), 600}, {S("Line #"), 0.0}, {S("Type #"), S("s1")},
                                      {S("Part ID"), kPart}, {S("Quantity"), -2.0}});
        StockLevels levels(*f.s, f.clock);
        // WHEN the sale is issued first
        store::Transaction tx(*f.s);
        // The sale's invoice is never inserted; only the stock figures and the credit line matter
        // to the release.
        levels.releaseOnIssue(kPart, Movement::sale(S("SMITH"), S("1001"), kPart, S("ABC1"), 1, Money::fromDouble(9)));
        tx.commit();
        // THEN what the open credit holds is still allocated, so its own issue comes out right
        QTEST(f.s->findKey(S("Stock"), {kPart})->number(S("Allocated")), "expectedAllocated");
    }

    // Checks the optional line cost passed to returnToStock.
    void shouldTakeTheLineCostWhenNothingWasInHand()
    {
        StockFixture f;
        f.addPart(kPart, S("ABC1"), Row{{S("Stock In Hand"), 0.0}, {S("Allocated"), 2.0},
                                        {S("Cost Price"), test::money("4")}});
        f.addPart(S("P000002"), S("ABC2"), Row{{S("Stock In Hand"), 1.0}, {S("Allocated"), 2.0},
                                               {S("Cost Price"), test::money("4")}});
        StockLevels levels(*f.s, f.clock);
        store::Transaction tx(*f.s);
        // With 0 in hand, the returned line sets the cost price to its 6.50. The second part had 1
        // in hand and keeps its 4.00.
        levels.returnToStock(kPart, 2, S("500"), Money::fromDouble(6.5));
        levels.returnToStock(S("P000002"), 2, S("500"), Money::fromDouble(6.5));
        tx.commit();
        QCOMPARE(test::moneyText(*f.s->findKey(S("Stock"), {kPart}), S("Cost Price")), S("6.50"));
        QCOMPARE(test::moneyText(*f.s->findKey(S("Stock"), {S("P000002")}), S("Cost Price")), S("4.00"));
    }

    void shouldMergeOneRecordIntoAnother()
    {
        StockFixture f;
        f.addPart(kPart, S("OLD1"), Row{{S("Stock In Hand"), 3.0}, {S("Allocated"), 1.0}});
        f.addPart(S("P000002"), S("NEW1"), Row{{S("Stock In Hand"), 2.5}, {S("Allocated"), 2.0}});
        StockLevels levels(*f.s, f.clock);
        store::Transaction tx(*f.s);
        // The first record's figures are added onto the second: in hand 2.5 + 3 = 5.5 and
        // allocated 2 + 1 = 3. The first record is left at zero, and the log names both stock
        // numbers.
        const LevelChange change = levels.merge(kPart, S("P000002"));
        tx.commit();
        QCOMPARE(change.log, S("STOCK MERGE - OLD1 into NEW1"));
        const Row into = *f.s->findKey(S("Stock"), {S("P000002")});
        QCOMPARE(into.number(S("Stock In Hand")), 5.5);
        QCOMPARE(into.number(S("Allocated")), 3.0);
        const Row from = *f.s->findKey(S("Stock"), {kPart});
        QCOMPARE(from.number(S("Stock In Hand")), 0.0);
        QCOMPARE(from.number(S("Allocated")), 0.0);
    }

    void shouldLeaveAPartWithoutARecordAlone()
    {
        StockFixture f;
        StockLevels levels(*f.s, f.clock);
        store::Transaction tx(*f.s);
        // With no Stock row the operations report found as false and change nothing; merging a
        // part into itself is also reported as not found here.
        QVERIFY(!levels.allocate(kPart, 1, S("500"), S("ABC1")).found);
        QVERIFY(!levels.merge(kPart, kPart).found);
        // A deleted line is logged even when its part has no record to write off from.
        const LevelChange off = levels.writeOff(WriteOffKind::LineDeleted, kPart, 1, S("500"), S("ABC1"), Money());
        // The write-off still builds its log line without a record, but no tracer row is written,
        // as the count below shows.
        QVERIFY(!off.found);
        QCOMPARE(off.log, S("500 - INVOICE LINE DELETED - ABC1 x 1 - NOT TO STOCK"));
        tx.commit();
        QCOMPARE(f.s->count(S("tracer")), 0);
    }

    void shouldCreateARecordWithItsOpeningStockOnly()
    {
        StockFixture f;
        store::Transaction tx(*f.s);
        // The Allocated of 9 in the given row is dropped to 0, and the opening stock of 2.456 is
        // stored rounded to 2.46.
        StockLevels::createRecord(*f.s, Row{{S("Part ID"), kPart}, {S("Stock #"), S("ABC1")}, {S("Allocated"), 9.0}},
                                  2.456);
        tx.commit();
        const Row rec = *f.s->findKey(S("Stock"), {kPart});
        QCOMPARE(rec.number(S("Stock In Hand")), 2.46);
        QCOMPARE(rec.number(S("Allocated")), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestStockLevels)
#include "tst_stocklevels.moc"
