// SPDX-License-Identifier: GPL-3.0-or-later
// The parts tables' own rules: Part ID numbering, discounted and list prices, the nil-stock
// list, the Source/Partnos check on opening and how a stock record is posted.
#include "StockFixture.h"

#include "stock/PartRules.h"

#include <QFile>

using namespace lumora;
using namespace lumora::stock;
using lumora::test::StockFixture;
using store::Row;

class TestPartRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The tests open a StockFixture backed by the PostgreSQL test server, so skipping here in
    // initTestCase skips every test of the class at once instead of letting each one fail on its
    // own.
    void initTestCase()
    {
        if (test::skipWithoutServer())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    // FormatPartId is expected to right-align the prefix in three characters and zero-pad the
    // counter to six digits. For example, "AB" and 42 give " AB" followed by "000042", and no
    // prefix gives three spaces. A counter with more than six digits is not cut short, so 1234567
    // gives the ten-character "LUM1234567".
    void shouldFormatPartIdFromPrefixAndCounter_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("counter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three characters") << "LUM" << 1 << "LUM000001";
        QTest::newRow("two characters get a leading space") << "AB" << 42 << " AB000042";
        QTest::newRow("no prefix") << "" << 7 << "   000007";
        QTest::newRow("counter past six digits") << "LUM" << 1234567 << "LUM1234567";
    }
    void shouldFormatPartIdFromPrefixAndCounter()
    {
        // QFETCH reads each column by the name and type declared in the _data function, so a
        // column's type here must match its addColumn exactly.
        QFETCH(QString, prefix);
        QFETCH(int, counter);
        QFETCH(QString, expected);
        QCOMPARE(FormatPartId(prefix, counter), expected);
    }

    // The Sequence row's Part ID holds the next number to hand out. At 42, the first draw gives "
    // AB000042" and the second " AB000043", so each draw returns the stored value and advances it.
    void shouldDrawNewPartIdFromTheSequenceCounter()
    {
        // GIVEN a two-character prefix and the counter at 42
        StockFixture f;
        // Both settings are written with an empty filter, which is how the test sets the System
        // and Sequence values the draw reads.
        f.s->update(QStringLiteral("System"), Row{{QStringLiteral("Part Prefix"), QStringLiteral("AB")}}, {});
        f.s->update(QStringLiteral("Sequence"), Row{{QStringLiteral("Part ID"), 42}}, {});
        // WHEN two identities are drawn THEN they follow each other
        QCOMPARE(NewPartId(*f.s, f.prompter, f.waiter).value_or(QString()), QStringLiteral(" AB000042"));
        QCOMPARE(NewPartId(*f.s, f.prompter, f.waiter).value_or(QString()), QStringLiteral(" AB000043"));
        // No prompt was queued on the prompter, so this confirms that drawing identities asked the
        // user nothing.
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldGiveDiscPriceOnlyWithinAYear_data()
    {
        // daysOld is how many days before the fixture clock's today the Source row is dated. 365
        // days still gives a price and 366 gives none.
        QTest::addColumn<int>("daysOld");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("expected"); // empty: no price
        QTest::newRow("365 days still priced") << 365 << "" << "20.00";
        QTest::newRow("366 days has none") << 366 << "" << "";
        // D1 is 16.3265%, so 20 × (1 − 0.163265) = 20 − 3.2653 = 16.7347, kept to four places.
        QTest::newRow("discount code applied to four places") << 10 << "D1" << "16.7347";
        // A discount code with no Discount row gives the undiscounted 20.00, not a missing price.
        QTest::newRow("unknown code is no discount") << 10 << "ZZ" << "20.00";
    }
    void shouldGiveDiscPriceOnlyWithinAYear()
    {
        QFETCH(int, daysOld);
        QFETCH(QString, discount);
        QFETCH(QString, expected);
        StockFixture f;
        // The D1 row is inserted for every data row, but only rows that pass "D1" as their
        // discount use it.
        f.s->insert(QStringLiteral("Discount"), Row{{QStringLiteral("Discount #"), QStringLiteral("D1")},
                                                    {QStringLiteral("Discount %"), 16.3265}});
        // The Source row is dated exactly daysOld days before the same clock's today that the
        // lookup below is given, so its age is exactly daysOld.
        f.addSource(QStringLiteral("ACME"), QStringLiteral("P1"), "20", {}, 0, f.clock.today().addDays(-daysOld),
                    discount);
        const auto price = DiscPriceOf(*f.s, QStringLiteral("ACME"), QStringLiteral("P1"), f.clock.today());
        // An empty expected string means the optional must be empty, that is, no discounted price
        // at all.
        if (expected.isEmpty()) {
            QVERIFY(!price);
        } else {
            QVERIFY(price);
            // Only "16.7347" is longer than six characters, so it is compared with all four stored
            // places. The others are compared rounded to two places, so a stored 20.0000 matches
            // "20.00".
            QCOMPARE(expected.size() > 6 ? price->toExactString() : price->toString(2), expected);
        }
    }

    void shouldFindListPriceWithTrailingNonDigitsRemoved_data()
    {
        // The number is looked up among the MAIN supplier's Source rows. A number without a row of
        // its own has its trailing non-digits dropped and is looked up again: "ABC123XY" and
        // "ABC123-" both become ABC123 and give 50.00.
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own row") << "ABC123" << "50.00";
        QTest::newRow("suffix letters dropped") << "ABC123XY" << "50.00";
        QTest::newRow("suffix sign dropped") << "ABC123-" << "50.00";
        // ABC123A has its own row at 61, so the exact match is used before any trimming would
        // reach ABC123.
        QTest::newRow("own row wins over the trimmed one") << "ABC123A" << "61.00";
        // ABC124 exists only under ACME, so the MAIN lookup finds nothing. "0.00" stands for not
        // found, as it does for "XYZ", which has no digits to keep.
        QTest::newRow("other number") << "ABC124" << "0.00";
        QTest::newRow("no digits at all") << "XYZ" << "0.00";
    }
    void shouldFindListPriceWithTrailingNonDigitsRemoved()
    {
        QFETCH(QString, number);
        QFETCH(QString, expected);
        StockFixture f;
        // The two MAIN rows differ only by a trailing letter, which lets the test tell an exact
        // match from a trimmed one.
        f.addSource(QStringLiteral("MAIN"), QStringLiteral("ABC123"), "50", {});
        f.addSource(QStringLiteral("MAIN"), QStringLiteral("ABC123A"), "61", {});
        f.addSource(QStringLiteral("ACME"), QStringLiteral("ABC124"), "70", {}); // not the main agent's
        // Unlike DiscPriceOf, ListPriceOf returns a Money and not an optional, so a miss shows up
        // as zero.
        QCOMPARE(ListPriceOf(*f.s, number).toString(2), expected);
    }

    void shouldReadTheNilStockList()
    {
        StockFixture f;
        // Before NILSTOCK.TXT exists in the network report directory, no number is in the list.
        QVERIFY(!IsInNilStockList(f.ctx.netReportDirectory, QStringLiteral("ABC123")));
        QFile file(f.ctx.netReportDirectory + QStringLiteral("/NILSTOCK.TXT"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The CRLF line endings and the spaces around ABC123 check that lines are trimmed before
        // they are compared. The checks below show that a listed number's prefix (ABC12) does not
        // match, and that an empty number does not match either, even though the file ends with a
        // line break.
        file.write("XYZ9\r\n ABC123 \r\n");
        file.close();
        QVERIFY(IsInNilStockList(f.ctx.netReportDirectory, QStringLiteral("ABC123")));
        QVERIFY(!IsInNilStockList(f.ctx.netReportDirectory, QStringLiteral("ABC12")));
        QVERIFY(!IsInNilStockList(f.ctx.netReportDirectory, QString()));
    }

    // The check only runs when the Source and Partnos row counts differ. Here there is one row in
    // each, and they do not correspond. The test expects checked to be false, no repairs, Source
    // left as it is and nothing logged, so equal counts with mismatched contents go unrepaired.
    void shouldLeaveTablesWithEqualCountsAlone()
    {
        // GIVEN one Source and one Partnos row that do not correspond
        StockFixture f;
        f.addSource(QStringLiteral("ACME"), QStringLiteral("P1"), "10", {});
        f.s->insert(QStringLiteral("Partnos"), Row{{QStringLiteral("Supplier #"), QStringLiteral("OTHR")},
                                                   {QStringLiteral("Part #"), QStringLiteral("P9")},
                                                   {QStringLiteral("Part ID"), QStringLiteral("LUM000009")}});
        // WHEN the tables are checked THEN nothing is repaired
        const PartnosRepair r = CheckSourcesAndPartnos(*f.s, f.ctx.lineLog());
        QVERIFY(!r.checked);
        QCOMPARE(r.total(), 0);
        QCOMPARE(f.s->count(QStringLiteral("Source")), 1);
        QVERIFY(f.log.isEmpty());
    }

    // Source has two rows and Partnos four, so the counts differ and the check runs. Each row
    // calls for its own repair. ACME,P1 has a stock record, so it gains a Partnos row. ACME,GONE
    // has no stock record, so it is deleted. OTHR,P1X points to an existing record, so it gains a
    // Source row. OTHR,LOST points to LUM000077, which is not stocked, so it is deleted.
    void shouldRepairSourceAndPartnosAndLogEachRepair()
    {
        // GIVEN a stock record "P1", a Source row for it without Partnos, an orphan Source row,
        // a Partnos row of the record without Source, an orphan Partnos row and a blank one
        StockFixture f;
        f.addPart(QStringLiteral("LUM000001"), QStringLiteral("P1"));
        f.addSource(QStringLiteral("ACME"), QStringLiteral("P1"), "10", {});
        f.addSource(QStringLiteral("ACME"), QStringLiteral("GONE"), "10", {});
        // The rows are inserted directly, bypassing addSource, so no Source row comes with them.
        const auto partno = [&](const char *sup, const char *part, const char *id) {
            f.s->insert(QStringLiteral("Partnos"), Row{{QStringLiteral("Supplier #"), QString::fromLatin1(sup)},
                                                       {QStringLiteral("Part #"), QString::fromLatin1(part)},
                                                       {QStringLiteral("Part ID"), QString::fromLatin1(id)}});
        };
        partno("OTHR", "P1X", "LUM000001");
        partno("OTHR", "LOST", "LUM000077");
        partno("", "OLD1", "LUM000001"); // an earlier number: no supplier, no Source row needed
        // The blank row is removed, but the count of 1 in partnosDeleted and the four log lines
        // show that its removal is neither counted nor logged.
        partno("", "", "LUM000001");      // blank: always removed
        QList<double> fractions;
        // WHEN the tables are checked
        const PartnosRepair r =
            CheckSourcesAndPartnos(*f.s, f.ctx.lineLog(), [&](double fr, const QString &) { fractions << fr; });
        // THEN each mismatch is repaired the way its row calls for, and logged
        QVERIFY(r.checked);
        QCOMPARE(r.partnosAdded, 1);
        QCOMPARE(r.sourcesDeleted, 1);
        QCOMPARE(r.sourcesAdded, 1);
        QCOMPARE(r.partnosDeleted, 1);
        // The log order shows that Source rows are checked first (deletions, then Partnos appends)
        // and Partnos rows after (deletions, then Source appends).
        QCOMPARE(f.log, QStringList({QStringLiteral("DATA ERROR - Deleting from Source - ACME,GONE"),
                                     QStringLiteral("DATA ERROR - tblPartNos couldn't append tblSource Record - ACME,P1"),
                                     QStringLiteral("DATA ERROR - Deleting from PartNos LOST, OTHR"),
                                     QStringLiteral("DATA ERROR - tblSource couldn't append tblPartNos Record - OTHR,P1X")}));
        // The added Partnos row is keyed by the Source row's supplier and number, and takes its
        // Part ID from the stock record whose Stock # is P1.
        QCOMPARE(f.s->findKey(QStringLiteral("Partnos"), {QStringLiteral("ACME"), QStringLiteral("P1")})
                     ->text(QStringLiteral("Part ID")),
                 QStringLiteral("LUM000001"));
        QVERIFY(f.s->findKey(QStringLiteral("Source"), {QStringLiteral("OTHR"), QStringLiteral("P1X")}));
        QVERIFY(!f.s->findKey(QStringLiteral("Partnos"), {QStringLiteral("OTHR"), QStringLiteral("LOST")}));
        QVERIFY(f.s->findKey(QStringLiteral("Partnos"), {QStringLiteral(""), QStringLiteral("OLD1")}));
        QVERIFY(!f.s->findKey(QStringLiteral("Partnos"), {QStringLiteral(""), QStringLiteral("")}));
        QVERIFY(!fractions.isEmpty());
        QCOMPARE(fractions.last(), 1.0);
    }

    void shouldRoundPricesAndDeleteKeylessRecordsOnPost_data()
    {
        // A posted record is kept only when both Part ID and Stock # are non-empty. Blanking
        // either one makes the post delete the record.
        QTest::addColumn<QString>("partId");
        QTest::addColumn<QString>("stockNo");
        QTest::addColumn<bool>("kept");
        QTest::newRow("complete record") << "LUM000001" << "P1" << true;
        QTest::newRow("empty part number") << "LUM000001" << "" << false;
        QTest::newRow("empty identity") << "" << "P1" << false;
    }
    // The prices are expected to be rounded to two places on posting: 40.125 → 40.13, 30.004 →
    // 30.00, 20.1049 → 20.10 (rounded directly, not through 20.105), and 22.5050 → 22.51.
    void shouldRoundPricesAndDeleteKeylessRecordsOnPost()
    {
        QFETCH(QString, partId);
        QFETCH(QString, stockNo);
        QFETCH(bool, kept);
        StockFixture f;
        // The record is first stored, then read back, edited and posted over itself.
        f.addPart(QStringLiteral("LUM000001"), QStringLiteral("P1"));
        Row rec = f.stockRow(QStringLiteral("LUM000001"));
        rec.set(QStringLiteral("Part ID"), partId);
        rec.set(QStringLiteral("Stock #"), stockNo);
        rec.set(QStringLiteral("Retail Price"), test::money("40.125"));
        rec.set(QStringLiteral("Trade Price"), test::money("30.004"));
        rec.set(QStringLiteral("Cost Price"), test::money("20.1049"));
        rec.set(QStringLiteral("BasePrice"), test::money("22.5050"));
        rec.set(QStringLiteral("WebPrice"), QVariant());
        // The last argument names LUM000001 as the record being posted, so the keyless cases
        // delete that stored record even though rec's own Part ID may be blank.
        const PostResult r = PostStockRecord(*f.s, rec, false, QStringLiteral("LUM000001"));
        QCOMPARE(r == PostResult::Updated, kept);
        const Row stored = f.stockRow(QStringLiteral("LUM000001"));
        // stockRow returns an empty Row when no record has that Part ID, so an empty row here
        // means the post deleted it.
        QCOMPARE(!stored.isEmpty(), kept);
        if (kept) {
            QCOMPARE(stored.value(QStringLiteral("Retail Price")).value<Money>().toExactString(), QStringLiteral("40.1300"));
            QCOMPARE(stored.value(QStringLiteral("Trade Price")).value<Money>().toExactString(), QStringLiteral("30.0000"));
            QCOMPARE(stored.value(QStringLiteral("Cost Price")).value<Money>().toExactString(), QStringLiteral("20.1000"));
            QCOMPARE(stored.value(QStringLiteral("BasePrice")).value<Money>().toExactString(), QStringLiteral("22.5100"));
            QVERIFY(stored.isNull(QStringLiteral("WebPrice")));
        }
    }
};

QTEST_GUILESS_MAIN(TestPartRules)
#include "tst_partrules.moc"
