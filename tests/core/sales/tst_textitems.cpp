// SPDX-License-Identifier: GPL-3.0-or-later
// Text items, notes and the cash sales analysis, on whichever backend the run was started for.
#include "ScriptedPrompter.h"
#include "TestStore.h"

#include "app/ReferenceData.h"
#include "sales/CashSales.h"
#include "sales/Notes.h"
#include "sales/TextItems.h"
#include "store/Store.h"

#include <QTest>

using namespace lumora;
using namespace lumora::sales;
using lumora::store::Row;
using lumora::test::ScriptedPrompter;
using lumora::test::TestStore;

namespace {

using S = QString;

// Each test builds its own Fixture, so no rows carry over between tests. It holds a store opened
// with the schema and a scripted prompter. It also holds invoice header 500 for customer 1, which
// `TextItemOwner::invoice(500)` and the defaults of `lines()` refer to.
struct Fixture {
    TestStore ts;
    std::unique_ptr<store::Store> s;
    ScriptedPrompter prompter;

    Fixture()
    {
        s = ts.openWithSchema();
        InitializeStore(*s);
        s->insert(S("Invhead"), Row{{S("Invoice #"), 500}, {S("Customer ID"), 1}, {S("Location"), S("A")}, {S("SaleType"), S("i0")}});
    }

    // Returns the rows of `table` whose `key` equals `no`, sorted on "Line #". The tests index
    // `rows[0]`, `rows[1]` and so on, and rely on that order.
    std::vector<Row> lines(const QString &table = S("InvLine"), const QString &key = S("Invoice #"), int no = 500)
    {
        return s->select(table, {{key, S("="), no}}, {{S("Line #")}});
    }

    /// Makes every insert of a line with the description "BOOM" fail.
    void injectFailure()
    {
        // `t()` and `f()` turn the logical table and field names into the backend's own names, so
        // the trigger SQL matches the schema on either backend.
        const QString t = s->t(S("InvLine"));
        const QString d = s->f(S("InvLine"), S("Description"));
        // SQLite can raise inside the trigger body. PostgreSQL needs a plpgsql function first, and
        // then a trigger that calls it.
        if (s->isSQLite()) {
            s->exec(S("CREATE TRIGGER boom BEFORE INSERT ON %1 WHEN NEW.%2 = 'BOOM' BEGIN SELECT RAISE(ABORT, 'injected'); END")
                        .arg(t, d));
        } else {
            s->exec(S("CREATE FUNCTION boom() RETURNS trigger AS $$ BEGIN IF NEW.%1 = 'BOOM' THEN RAISE EXCEPTION "
                      "'injected'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")
                        .arg(d));
            // Must run after the CREATE FUNCTION above, because the trigger names `boom()`.
            s->exec(S("CREATE TRIGGER boom BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION boom()").arg(t));
        }
    }
};

} // namespace

class TestTextItems : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shouldWriteAnItemOfThreeLinesWithItsPriceOnTheLast()
    {
        // GIVEN a new item at line 4
        Fixture f;
        AppendTextPlaceholder(*f.s, TextItemOwner::invoice(500), 4);
        QCOMPARE(f.lines().size(), std::size_t(1));
        TextItem item = LoadTextItem(*f.s, TextItemOwner::invoice(500), 4);
        QVERIFY(item.lines.isEmpty());
        // WHEN three lines with a quantity and prices are saved
        item.lines = QStringList{S("fit exhaust"), S("and test"), S("road test")};
        item.quantity = S("2");
        // Three decimals are given on purpose: the saved and reloaded price is "12.35", so the
        // price is rounded to two places.
        item.unitPrice = S("12.345");
        item.costPrice = S("5");
        // Taking the description of VAT row v1 makes the last saved line carry Vat Code v1.
        item.vatDescription = f.s->findKey(S("VAT"), {S("v1")})->text(S("Vat Description"));
        // Price 12.345 is above cost 5, so closing asks nothing and the prompter needs no scripted
        // answer.
        QVERIFY(CheckTextItemClose(f.prompter, item));
        // Saving replaces the single placeholder row with three rows numbered 4, 4.01 and 4.02.
        SaveTextItem(*f.s, TextItemOwner::invoice(500), 4, item);
        // THEN lines 4, 4.01 and 4.02 hold the text, the last one the values
        const auto rows = f.lines();
        QCOMPARE(rows.size(), std::size_t(3));
        QCOMPARE(rows[0].number(S("Line #")), 4.0);
        QCOMPARE(rows[1].number(S("Line #")), 4.01);
        QCOMPARE(rows[2].number(S("Line #")), 4.02);
        // Text is stored in upper case. Each line is type s8, and every line but the last has no
        // price and Vat Code v0.
        QCOMPARE(rows[0].text(S("Description")), S("FIT EXHAUST"));
        QCOMPARE(rows[0].text(S("Type #")), S("s8"));
        QVERIFY(rows[0].isNull(S("Unit Price")));
        QCOMPARE(rows[0].text(S("Vat Code")), S("v0"));
        QCOMPARE(rows[2].number(S("Quantity")), 2.0);
        QCOMPARE(rows[2].value(S("Unit Price")).value<Money>(), Money::fromString(S("12.35")));
        QCOMPARE(rows[2].value(S("Cost Price")).value<Money>(), Money::fromString(S("5")));
        QCOMPARE(rows[2].text(S("Vat Code")), S("v1"));
        // AND it loads back as it was written
        const TextItem again = LoadTextItem(*f.s, TextItemOwner::invoice(500), TextItemStart(4.02));
        QCOMPARE(again.lines, (QStringList{S("FIT EXHAUST"), S("AND TEST"), S("ROAD TEST")}));
        QCOMPARE(again.unitPrice, S("12.35"));
    }

    void shouldRemoveAnItemEmptiedOfTextAndValues()
    {
        Fixture f;
        TextItem item;
        item.lines = QStringList{S("A"), S("B")};
        SaveTextItem(*f.s, TextItemOwner::invoice(500), 3, item);
        f.s->insert(S("InvLine"), Row{{S("Invoice #"), 500}, {S("Line #"), 4.0}, {S("Type #"), S("s2")}});
        SaveTextItem(*f.s, TextItemOwner::invoice(500), 3, TextItem{});
        const auto rows = f.lines();
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0].number(S("Line #")), 4.0);
    }

    // The trigger makes the "BOOM" insert fail after "NEW" could already have gone in. The save
    // throws, yet both old rows remain, so the old lines are not lost when the new set fails
    // partway.
    void shouldKeepTheOldLinesWhenSavingFails()
    {
        Fixture f;
        TextItem item;
        item.lines = QStringList{S("OLD ONE"), S("OLD TWO")};
        SaveTextItem(*f.s, TextItemOwner::invoice(500), 2, item);
        f.injectFailure();
        item.lines = QStringList{S("NEW"), S("BOOM")};
        QVERIFY_THROWS_EXCEPTION(store::StoreError, SaveTextItem(*f.s, TextItemOwner::invoice(500), 2, item));
        const auto rows = f.lines();
        QCOMPARE(rows.size(), std::size_t(2));
        QCOMPARE(rows[0].text(S("Description")), S("OLD ONE"));
        QCOMPARE(rows[1].text(S("Description")), S("OLD TWO"));
    }

    // Lines run from 1.00 in steps of 0.01 up to 1.98. Of 120 lines given, only the first 99 are
    // kept, so the numbers never reach the next whole line.
    void shouldKeepAtMost99Lines()
    {
        Fixture f;
        TextItem item;
        for (int i = 0; i < 120; ++i)
            item.lines << S("L%1").arg(i);
        SaveTextItem(*f.s, TextItemOwner::invoice(500), 1, item);
        const auto rows = f.lines();
        QCOMPARE(rows.size(), std::size_t(99));
        QCOMPARE(rows.back().number(S("Line #")), 1.98);
    }

    // The fraction is dropped, not rounded: 4.5 and 4.98 both give item 4, and only 5.0 gives item
    // 5.
    void shouldFindTheItemByTheWholePartOfTheLine_data()
    {
        QTest::addColumn<double>("lineNo");
        QTest::addColumn<int>("item");
        QTest::newRow("first") << 4.0 << 4;
        QTest::newRow("middle") << 4.49 << 4;
        QTest::newRow("past the half") << 4.5 << 4;
        QTest::newRow("last") << 4.98 << 4;
        QTest::newRow("next item") << 5.0 << 5;
    }
    void shouldFindTheItemByTheWholePartOfTheLine()
    {
        QFETCH(double, lineNo);
        QFETCH(int, item);
        QCOMPARE(TextItemStart(lineNo), item);
    }

    // `question` is the confirmation expected, with empty meaning none; `answer` is the scripted
    // reply; `closes` is the expected result.
    void shouldCheckPricesOnClose_data()
    {
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("fine") << S("1") << S("10") << S("5") << QString() << false << true;
        // Price 4 is below cost 5, so closing asks the below-cost question, and the answer decides
        // whether it closes.
        QTest::newRow("below cost, Yes") << S("1") << S("4") << S("5") << BelowCostQuestion() << true << true;
        QTest::newRow("below cost, No") << S("1") << S("4") << S("5") << BelowCostQuestion() << false << false;
        // A quantity with an empty price or with "0" both count as having no price.
        QTest::newRow("qty no price, Yes") << S("1") << S("") << S("") << QtyNoPriceQuestion() << true << true;
        QTest::newRow("qty no price, No") << S("1") << S("0") << S("") << QtyNoPriceQuestion() << false << false;
        // With no quantity and no price, the item is text only and nothing is asked.
        QTest::newRow("text only") << S("") << S("") << S("") << QString() << false << true;
    }
    void shouldCheckPricesOnClose()
    {
        QFETCH(QString, qty);
        QFETCH(QString, price);
        QFETCH(QString, cost);
        QFETCH(QString, question);
        QFETCH(bool, answer);
        QFETCH(bool, closes);
        ScriptedPrompter prompter;
        // Only rows that expect a question script an answer.
        if (!question.isEmpty())
            prompter.expectConfirm(question, answer);
        TextItem item;
        item.quantity = qty;
        item.unitPrice = price;
        item.costPrice = cost;
        QCOMPARE(CheckTextItemClose(prompter, item), closes);
        QVERIFY(prompter.verifyDone());
        // Holds for every row, including those that start with an empty price, such as "text
        // only". So the check leaves `unitPrice` filled in.
        QVERIFY(!item.unitPrice.isEmpty());
    }

    // A job owner writes to Jobline keyed by "Job #". The part number is stored upper-cased in
    // "Stock #" on the item's last line.
    void shouldWriteTheJobTemplatesItems()
    {
        Fixture f;
        TextItem item;
        item.lines = QStringList{S("ONE"), S("TWO")};
        item.partNo = S("abc");
        SaveTextItem(*f.s, TextItemOwner::job(7), 2, item);
        const auto rows = f.lines(S("Jobline"), S("Job #"), 7);
        QCOMPARE(rows.size(), std::size_t(2));
        QCOMPARE(rows[1].text(S("Stock #")), S("ABC"));
    }

    // ---- notes ------------------------------------------------------------------------------

    void shouldDeleteAnEmptyPartNote()
    {
        // With no note stored yet for part P1, the record opens with `exists` false.
        Fixture f;
        NoteRecord n = OpenNote(*f.s, NotesMode::Part, S("P1"), QDate(2026, 5, 15), S("X1"));
        QVERIFY(!n.exists);
        n.text = S("CHECK FITMENT");
        n.important = true;
        SaveNote(*f.s, n);
        // An important part note is what `ImportantPartNote` returns for that part.
        QCOMPARE(ImportantPartNote(*f.s, S("P1")), S("CHECK FITMENT"));
        n = OpenNote(*f.s, NotesMode::Part, S("P1"), QDate(2026, 5, 15), S("X1"));
        // The caption is built from the last argument, X1, not from the part ID.
        QCOMPARE(n.caption, S("Notes on Part X1"));
        n.text.clear();
        // Saving a note whose text is cleared deletes its Notes row rather than storing empty
        // text.
        SaveNote(*f.s, n);
        QCOMPARE(f.s->count(S("Notes")), 0);
    }

    void shouldStampTheDate()
    {
        Fixture f;
        // The stamp is the date as dd/MM/yyyy, then " :" and CR LF, and then the old text.
        QCOMPARE(DateStamped(S("old"), QDate(2026, 5, 15)), S("15/05/2026 :\r\nold"));
        f.s->insert(S("Staff"), Row{{S("Staff #"), 3}, {S("Name"), S("JO")}, {S("Notes"), S("late")}});
        // Opening a staff note reads the Notes field of the Staff row and stamps it with the given
        // date.
        const NoteRecord n = OpenNote(*f.s, NotesMode::Staff, 3, QDate(2026, 5, 15));
        QCOMPARE(n.text, S("15/05/2026 :\r\nlate"));
        QCOMPARE(n.caption, S("Employee's Notes"));
    }

    void shouldSaveACustomersNote()
    {
        Fixture f;
        // Customer notes are saved to the Customer row's Notes field, not to the Notes table.
        NoteRecord n = OpenNote(*f.s, NotesMode::Customer, 1, QDate(2026, 5, 15));
        QCOMPARE(n.caption, S("Customer's Notes"));
        n.text = S("PAYS CASH");
        SaveNote(*f.s, n);
        QCOMPARE(f.s->findKey(S("Customer"), {1})->text(S("Notes")), S("PAYS CASH"));
    }

    // ---- cash sales -------------------------------------------------------------------------

    void shouldOfferTheDateRanges_data()
    {
        // Range 0 runs from the first of this month to today. Ranges 1, 2 and 3 cover the 1, 3 and
        // 12 whole months before this month. The January rows show these ranges going back into
        // the previous year.
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("range");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        const QDate may(2026, 5, 15);
        const QDate jan(2026, 1, 20);
        QTest::newRow("May, this month") << may << 0 << QDate(2026, 5, 1) << may;
        QTest::newRow("May, last month") << may << 1 << QDate(2026, 4, 1) << QDate(2026, 4, 30);
        QTest::newRow("May, 3 months") << may << 2 << QDate(2026, 2, 1) << QDate(2026, 4, 30);
        QTest::newRow("May, 12 months") << may << 3 << QDate(2025, 5, 1) << QDate(2026, 4, 30);
        QTest::newRow("January, this month") << jan << 0 << QDate(2026, 1, 1) << jan;
        QTest::newRow("January, last month") << jan << 1 << QDate(2025, 12, 1) << QDate(2025, 12, 31);
        QTest::newRow("January, 3 months") << jan << 2 << QDate(2025, 10, 1) << QDate(2025, 12, 31);
        QTest::newRow("January, 12 months") << jan << 3 << QDate(2025, 1, 1) << QDate(2025, 12, 31);
    }
    void shouldOfferTheDateRanges()
    {
        QFETCH(QDate, today);
        QFETCH(int, range);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        const DateRange r = CashSalesRangeDates(CashSalesRange(range), today);
        QCOMPARE(r.from, from);
        QCOMPARE(r.to, to);
    }

    void shouldCountEveryCashSale()
    {
        // GIVEN two identical cash sales on one day, a card sale and a cash sale outside the range
        Fixture f;
        // Each sale has goods 10 and VAT 2, so every counted sale adds 12.
        auto sale = [&](int no, const QString &pay, QDate date) {
            f.s->insert(S("Histhead"), Row{{S("Invoice #"), no}, {S("Invoice Date"), date}, {S("Payment Code"), pay},
                                           {S("Invoice Goods Total"), QVariant::fromValue(Money::fromString(S("10")))},
                                           {S("Invoice Vat Total"), QVariant::fromValue(Money::fromString(S("2")))}});
        };
        // Sales 1 and 2 are identical p1 sales on one day. Sale 3 is paid p3, sale 4 falls in May,
        // and sales 5 and 6 fall on the range ends.
        sale(1, S("p1"), QDate(2026, 4, 10));
        sale(2, S("p1"), QDate(2026, 4, 10));
        sale(3, S("p3"), QDate(2026, 4, 10));
        sale(4, S("p1"), QDate(2026, 5, 1));
        sale(5, S("p1"), QDate(2026, 4, 1));
        sale(6, S("p1"), QDate(2026, 4, 29));
        // WHEN April is analysed (1st to 29th: four weeks)
        const CashSalesResult r = CalculateCashSales(*f.s, QDate(2026, 4, 1), QDate(2026, 4, 29));
        // THEN both identical sales count, and the range's ends too
        QCOMPARE(r.invoices, 4);
        // Sales 1, 2, 5 and 6 count, so 4 × 12 = 48. The 1st to the 29th spans 28 days, or four
        // weeks, so the weekly average is 48 / 4 = 12.
        QCOMPARE(r.total, Money::fromString(S("48")));
        QCOMPARE(*r.perWeek, Money::fromString(S("12")));
        // AND a one-day range has no weekly average
        const CashSalesResult day = CalculateCashSales(*f.s, QDate(2026, 4, 10), QDate(2026, 4, 10));
        // Only sales 1 and 2 fall on 10 April, so the total is 2 × 12 = 24.
        QCOMPARE(day.total, Money::fromString(S("24")));
        QVERIFY(!day.perWeek);
    }
};

// Runs the test object without a GUI application.
QTEST_GUILESS_MAIN(TestTextItems)
#include "tst_textitems.moc"
