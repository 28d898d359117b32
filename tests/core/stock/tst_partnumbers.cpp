// SPDX-License-Identifier: GPL-3.0-or-later
// The web of part numbers: supersession, earlier references, removing a link, combining two
// records (every table follows, stock and allocation add up, the store's stock identity
// holds), sources, variations and the bin range.
#include "StockFixture.h"

#include "check/StoreCheck.h"
#include "stock/PartNumbers.h"
#include "stock/StockLevels.h"

#include <QTest>

using namespace lumora;
using namespace lumora::stock;
using lumora::test::money;
using lumora::test::moneyText;
using lumora::test::StockFixture;
using store::Equals;
using store::Row;

namespace {
// Shorthand for QStringLiteral. It stays defined for the rest of this file and is used throughout.
#define S QStringLiteral
// kOld is the record that each test changes, and kOther is the record it meets.
const QString kOld = S("P000001");
const QString kOther = S("P000002");

/// An open invoice holding `qty` of the part, with the part's allocation and movement to match.
void allocateOnInvoice(StockFixture &f, int invoice, const QString &partId, const QString &partNo, double qty)
{
    // The header is inserted only for an invoice's first line, so repeated calls on the same
    // invoice add lines under one header.
    if (!f.s->findKey(S("Invhead"), {invoice}))
        f.s->insert(S("Invhead"), Row{{S("Invoice #"), invoice}, {S("Location"), S("A")}});
    // The next line number is the count of lines already on the invoice plus one.
    const int line = int(f.s->count(S("InvLine"), {Equals(S("Invoice #"), invoice)})) + 1;
    f.s->insert(S("InvLine"), Row{{S("Invoice #"), invoice}, {S("Line #"), double(line)}, {S("Quantity"), qty},
                                  {S("Part ID"), partId}, {S("Stock #"), partNo}, {S("Type #"), S("s1")}});
    // The allocation goes through StockLevels inside a transaction, and its changes are committed
    // together.
    StockLevels levels(*f.s, f.clock);
    store::Transaction tx(*f.s);
    levels.allocate(partId, qty, QString::number(invoice), partNo);
    tx.commit();
}

/// An opening stock movement so that the trail starts from the record's stock.
void openingMovement(StockFixture &f, const QString &partId, const QString &partNo, double qty)
{
    // A type "S" trail row whose movement and running total both equal qty. It matches the
    // record's opening stock, so the store check finds the trail consistent.
    f.s->insert(S("tracer"), Row{{S("PartID"), partId}, {S("PartNo"), partNo}, {S("Type"), S("S")}, {S("Movement"), qty},
                                 {S("TtlStock"), qty}, {S("Date"), f.clock.now()}});
}

// Runs the full store check and keeps only the Fault messages from the "allocated" and "stock
// movements" rules. An empty list means that the allocation and the trail agree with the stock
// records.
QStringList stockFaults(store::Store &store)
{
    QStringList out;
    for (const check::Finding &finding : check::CheckStore(store).findings)
        if (finding.severity == check::Finding::Severity::Fault
            && (finding.rule == S("allocated") || finding.rule == S("stock movements")))
            out << finding.message;
    return out;
}
} // namespace

class TestPartNumbers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function, so each one skips on its own when no server is available.
    void init()
    {
        if (lumora::test::skipWithoutServer())
            QSKIP("no PostgreSQL server for this run");
    }

    void shouldSupersedeToANewNumber()
    {
        StockFixture f;
        f.addPart(kOld, S("ABC123"), Row{{S("Bin"), S("A12")}});
        f.addSource(S("ACME"), S("ABC123"), "10", kOld);
        f.s->insert(S("Orders"), Row{{S("Supplier #"), S("ACME")}, {S("Part #"), S("ABC123")}, {S("Part ID"), kOld},
                                     {S("Qty to Order"), 2}});
        f.s->insert(S("Orders"), Row{{S("Supplier #"), S("ACME")}, {S("Part #"), S("ABC123")}, {S("Part ID"), kOld},
                                     {S("Qty to Order"), 1}, {S("Date Ordered"), f.clock.today()}});
        PartNumbers numbers(f.ctx);

        // The new number is given with spaces and in lower case, and it is stored trimmed and in
        // upper case as ABC124.
        const NumberOutcome out = numbers.supersede(kOld, S(" abc124 "), S("replaced by maker"));
        QVERIFY(out.outcome.isDone());
        QCOMPARE(out.partId, kOld);
        QCOMPARE(f.stockRow(kOld).text(S("Stock #")), S("ABC124"));
        // The Previous row keeps the number and the bin that the record held before.
        const Row previous = *f.s->findKey(S("Previous"), {kOld});
        QCOMPARE(previous.text(S("Last Stock No")), S("ABC123"));
        QCOMPARE(previous.text(S("Last Bin")), S("A12"));
        // Only the unplaced order follows the new number, while the placed one keeps ABC123.
        QCOMPARE(f.s->count(S("Orders"), {Equals(S("Part #"), S("ABC124"))}), qint64(1)); // the unplaced one
        QCOMPARE(f.s->count(S("Orders"), {Equals(S("Part #"), S("ABC123"))}), qint64(1)); // placed stays
        QCOMPARE(numbers.linkedNumbers(kOld), (QStringList{S("ABC123"), S("ABC124")}));
        QCOMPARE(f.s->findKey(S("Notes"), {kOld})->text(S("Notes")), S("replaced by maker"));
        // The log text is compared exactly, including its spelling.
        QCOMPARE(f.log, QStringList{S("STOCK SUPERSEEDED - ABC123 to ABC124")});
    }

    void shouldCombineIntoTheRecordHoldingTheNewNumber_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes combines") << true;
        QTest::newRow("no changes nothing") << false;
    }

    // Each record has its own source, an opening movement and one unit allocated on its own
    // invoice. The store check must find no fault before the combine.
    void shouldCombineIntoTheRecordHoldingTheNewNumber()
    {
        QFETCH(bool, yes);
        StockFixture f;
        f.addPart(kOld, S("ABC123"), Row{{S("Stock In Hand"), 3.0}});
        f.addPart(kOther, S("ABC124"), Row{{S("Stock In Hand"), 2.0}});
        f.addSource(S("ACME"), S("ABC123"), "10", kOld);
        f.addSource(S("ACME"), S("ABC124"), "10", kOther);
        openingMovement(f, kOld, S("ABC123"), 3);
        openingMovement(f, kOther, S("ABC124"), 2);
        allocateOnInvoice(f, 500, kOld, S("ABC123"), 1);
        allocateOnInvoice(f, 501, kOther, S("ABC124"), 1);
        f.s->insert(S("Notes"), Row{{S("Part ID"), kOld}, {S("Notes"), S("fits 2004 on")}});
        f.s->insert(S("Jobline"), Row{{S("Part Id"), kOld}});
        f.s->insert(S("Orders"), Row{{S("Supplier #"), S("ACME")}, {S("Part #"), S("ABC123")}, {S("Part ID"), kOld}});
        QVERIFY(stockFaults(*f.s).isEmpty());

        // The answer comes from the data row, and the prompt text, including its \r\n, must match
        // exactly.
        f.prompter.expectConfirm(S("ABC124 has been found as a stocked item,\r\nDo you wish to combine these items?"), yes);
        const NumberOutcome out = PartNumbers(f.ctx).supersede(kOld, S("ABC124"));
        QVERIFY(f.prompter.verifyDone());
        if (!yes) {
            QVERIFY(out.outcome.isCancelled());
            QCOMPARE(f.stockRow(kOld).text(S("Stock #")), S("ABC123"));
            // Declining leaves both records as they were. kOther shows 1 in hand because its
            // allocation of 1 took from its 2.
            QCOMPARE(f.stockRow(kOther).number(S("Stock In Hand")), 1.0);
            return;
        }
        QCOMPARE(out.partId, kOther);
        QVERIFY(!f.s->findKey(S("Stock"), {kOld}));
        const Row into = f.stockRow(kOther);
        // Each record had 1 allocated out of its stock: 3 − 1 = 2 on kOld and 2 − 1 = 1 on kOther.
        // The combined record therefore holds 3 in hand and 2 allocated.
        QCOMPARE(into.number(S("Stock In Hand")), 3.0); // 2 + 1 left on the shelves
        QCOMPARE(into.number(S("Allocated")), 2.0);
        // No row in any of these tables may still point at the removed kOld.
        for (const auto &[table, field] : {std::pair{S("InvLine"), S("Part ID")}, {S("Jobline"), S("Part Id")},
                                           {S("tracer"), S("PartID")}, {S("Orders"), S("Part ID")}, {S("Partnos"), S("Part ID")},
                                           {S("Notes"), S("Part ID")}})
            QVERIFY2(f.s->count(table, {Equals(field, kOld)}) == 0, qPrintable(table));
        // kOld's note moves over to kOther.
        QCOMPARE(f.s->findKey(S("Notes"), {kOther})->text(S("Notes")), S("fits 2004 on"));
        QVERIFY2(stockFaults(*f.s).isEmpty(), qPrintable(stockFaults(*f.s).join(S("; "))));
        QVERIFY(f.log.contains(S("STOCK SUPERSEEDED - ABC123 to ABC124")));
    }

    // Here the earlier number belongs to another stocked record. Confirming keeps kOld and absorbs
    // kOther: 2 + (4 − 1) = 5 in hand, 1 allocated, the invoice line moved over, and a note naming
    // the old number and its bin.
    void shouldMergeAnEarlierStockedReferenceWithEveryRow()
    {
        StockFixture f;
        f.addPart(kOld, S("ABC124"), Row{{S("Stock In Hand"), 2.0}});
        f.addPart(kOther, S("ABC123"), Row{{S("Stock In Hand"), 4.0}, {S("Bin"), S("Z9")}});
        openingMovement(f, kOld, S("ABC124"), 2);
        openingMovement(f, kOther, S("ABC123"), 4);
        allocateOnInvoice(f, 500, kOther, S("ABC123"), 1);
        f.prompter.expectConfirm(numbertext::CombineQuestion(S("ABC123")), true);
        const NumberOutcome out = PartNumbers(f.ctx).linkEarlier(kOld, S("ABC123"));
        QCOMPARE(out.partId, kOld);
        QVERIFY(!f.s->findKey(S("Stock"), {kOther}));
        QCOMPARE(f.stockRow(kOld).number(S("Stock In Hand")), 5.0);
        QCOMPARE(f.stockRow(kOld).number(S("Allocated")), 1.0);
        QCOMPARE(f.s->count(S("InvLine"), {Equals(S("Part ID"), kOther)}), qint64(0));
        QCOMPARE(f.s->findKey(S("Notes"), {kOld})->text(S("Notes")), S("ABC123 on Z9 merged into this record"));
        QCOMPARE(f.s->findKey(S("Previous"), {kOld})->text(S("Last Stock No")), S("ABC123"));
        QVERIFY(f.log.contains(S("STOCK LINK - ABC124 back to ABC123")));
        QVERIFY2(stockFaults(*f.s).isEmpty(), qPrintable(stockFaults(*f.s).join(S("; "))));
    }

    // The linked number is stored in upper case as a Partnos row and a Source row, both with an
    // empty supplier. Linking the same number again is refused with a message and logs nothing.
    void shouldLinkAnEarlierNumberOnce()
    {
        StockFixture f;
        f.addPart(kOld, S("ABC124"));
        PartNumbers numbers(f.ctx);
        QVERIFY(numbers.linkEarlier(kOld, S("xyz9")).outcome.isDone());
        QCOMPARE(f.s->findKey(S("Partnos"), {QString(), S("XYZ9")})->text(S("Part ID")), kOld);
        QVERIFY(f.s->findKey(S("Source"), {QString(), S("XYZ9")}));
        f.log.clear();
        f.prompter.expectInform(S("XYZ9 is already linked to this part number!"));
        QVERIFY(numbers.linkEarlier(kOld, S("XYZ9")).outcome.isRefused());
        QVERIFY(f.log.isEmpty());
    }

    // The record's own number is refused with a warning. A No answer cancels, and a Yes moves
    // ABC123 away, removes the Previous row and logs the delink.
    void shouldRemoveALinkButNotTheOwnNumber()
    {
        StockFixture f;
        f.addPart(kOld, S("ABC124"));
        f.s->insert(S("Partnos"), Row{{S("Supplier #"), QString()}, {S("Part #"), S("ABC123")}, {S("Part ID"), kOld}});
        f.s->insert(S("Previous"), Row{{S("Part ID"), kOld}, {S("Last Stock No"), S("ABC123")}});
        PartNumbers numbers(f.ctx);
        f.prompter.expectWarn(numbertext::DelinkSelf);
        QVERIFY(numbers.removeLink(kOld, S("ABC124")).outcome.isRefused());
        f.prompter.expectConfirm(numbertext::DelinkQuestion(S("ABC123"), S("ABC124")), false);
        QVERIFY(numbers.removeLink(kOld, S("ABC123")).outcome.isCancelled());
        f.prompter.expectConfirm(numbertext::DelinkQuestion(S("ABC123"), S("ABC124")), true);
        QVERIFY(numbers.removeLink(kOld, S("ABC123")).outcome.isDone());
        // The delinked number gets a part ID of its own, which is non-empty and differs from kOld.
        const QString newId = f.s->findKey(S("Partnos"), {QString(), S("ABC123")})->text(S("Part ID"));
        QVERIFY(newId != kOld && !newId.isEmpty());
        QVERIFY(!f.s->findKey(S("Previous"), {kOld}));
        QCOMPARE(f.log.last(), S("STOCK DELINK - ABC123, from ABC124"));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldAddAndDeleteSources()
    {
        StockFixture f;
        f.addPart(kOld, S("ABC123"));
        f.addSource(S("ACME"), S("ABC123"), "10", kOld, 1);
        PartNumbers numbers(f.ctx);
        f.prompter.expectWarn(numbertext::NoPartNumber);
        // A missing part number is refused, and the outcome names the field "partNo".
        QCOMPARE(numbers.addSource(kOld, {QString(), S("ACME"), Money::fromString(S("1")), {}, 0}).outcome.field, S("partNo"));
        f.prompter.expectWarn(numbertext::NeedSupplierAndCost);
        // A missing price is refused, and the outcome names the field "price".
        QCOMPARE(numbers.addSource(kOld, {S("X1"), S("ACME"), std::nullopt, {}, 0}).outcome.field, S("price"));
        // An existing source: No, then Yes edits its price, date and UOI only.
        f.prompter.expectConfirm(numbertext::SourceExists, false).expectConfirm(numbertext::EditPrice, true);
        QVERIFY(numbers.addSource(kOld, {S("ABC123"), S("ACME"), Money::fromString(S("12.345")), S("ZZ"), 6}).outcome.isDone());
        const Row edited = *f.s->findKey(S("Source"), {S("ACME"), S("ABC123")});
        // 12.345 is stored as 12.35, the unit of issue of 6 becomes the Re-order Quantity and the
        // date becomes today. The given discount code is not stored.
        QCOMPARE(moneyText(edited, S("Price")), S("12.35"));
        QCOMPARE(edited.integer(S("Re-order Quantity")), 6);
        QCOMPARE(edited.value(S("Date")).toDate(), f.clock.today());
        QVERIFY(edited.text(S("Discount #")).isEmpty());
        // A new part number from a second supplier is stored in upper case and linked to kOld.
        QVERIFY(numbers.addSource(kOld, {S("abc123-b"), S("BOSCH"), Money::fromString(S("8")), S("d1"), 0}).outcome.isDone());
        QCOMPARE(f.s->findKey(S("Partnos"), {S("BOSCH"), S("ABC123-B")})->text(S("Part ID")), kOld);
        // A unit of issue of 0 is stored as 1.
        QCOMPARE(f.s->findKey(S("Source"), {S("BOSCH"), S("ABC123-B")})->integer(S("Re-order Quantity")), 1);

        f.prompter.expectConfirm(numbertext::DeleteSourceQuestion(S("ABC123"), S("ACME")), true);
        QVERIFY(numbers.deleteSource(kOld, S("ABC123"), S("ACME")).outcome.isDone());
        // Deleting the source that the stock record uses sets its supplier to NONE and removes
        // both the Source row and the Partnos row.
        QCOMPARE(f.stockRow(kOld).text(S("Supplier #")), S("NONE"));
        QVERIFY(!f.s->findKey(S("Source"), {S("ACME"), S("ABC123")}));
        QVERIFY(!f.s->findKey(S("Partnos"), {S("ACME"), S("ABC123")}));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldFindVariationsUpToTheLastDigit()
    {
        StockFixture f;
        f.s->insert(S("Supplier"), Row{{S("Supplier #"), S("ACME")}, {S("Name"), S("Acme Parts")}});
        f.addPart(kOld, S("12345AB"));
        f.addSource(S("ACME"), S("12345AB"), "10", kOld);
        f.addSource(S("ACME"), S("12345XY"), "20", S("P000009"));
        f.addSource(S("ACME"), S("99999"), "20", S("P000010"));
        // 12345XY matches 12345AB up to its last digit, 5, so it is returned. 99999 does not
        // match, and the record's own number is not listed.
        const std::vector<Variation> rows = PartNumbers(f.ctx).variations(kOld);
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows.front().partNo, S("12345XY"));
        // The supplier name comes from the Supplier table.
        QCOMPARE(rows.front().supplierName, S("Acme Parts"));
        QVERIFY(!rows.front().stocked());

        // Switching to it: the record takes its number, Part ID, supplier and cost.
        f.prompter.expectAsk(numbertext::StockVariationQuestion(S("12345AB"), S("12345XY")), platform::Answer::Yes);
        // Answering Yes moves the record to the variation's Part ID P000009, with that variation's
        // number and its cost of 20.
        const NumberOutcome out = PartNumbers(f.ctx).chooseVariation(kOld, rows.front());
        QCOMPARE(out.partId, S("P000009"));
        const Row moved = f.stockRow(S("P000009"));
        QCOMPARE(moved.text(S("Stock #")), S("12345XY"));
        QCOMPARE(moneyText(moved, S("Cost Price")), S("20.00"));
        QVERIFY(!f.s->findKey(S("Stock"), {kOld}));
    }

    void shouldClampTheBinRange_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("tooLong");
        QTest::newRow("within") << 3 << 10 << 10 << false;
        // An end before the start is raised to the start.
        QTest::newRow("before from") << 5 << 2 << 5 << false;
        QTest::newRow("exactly 50") << 0 << 50 << 50 << false;
        // The range is cut at from + 50 = 52, and tooLong is set.
        QTest::newRow("more than 50") << 2 << 80 << 52 << true;
    }

    // QTEST compares a value with the data column of that name, so end and tooLong are checked
    // without QFETCH.
    void shouldClampTheBinRange()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        bool tooLong = false;
        QTEST(BinRangeEnd(from, to, &tooLong), "end");
        QTEST(tooLong, "tooLong");
    }
};

// Generates a main that runs the tests under a QCoreApplication.
QTEST_GUILESS_MAIN(TestPartNumbers)
#include "tst_partnumbers.moc"
