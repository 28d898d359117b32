// SPDX-License-Identifier: GPL-3.0-or-later
// The price maintenance of the stock file: every price rule of the global changes and resets
// as one table, the questions and preview before anything is written, a failure half-way that
// leaves every price as it was, and the clean-ups (bins, locks, reference-only records).
#include "StockFixture.h"

#include "prices/PriceMaintenance.h"
#include "prices/PriceRules.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lumora;
using namespace lumora::prices;
using lumora::test::money;
using lumora::test::moneyText;
using lumora::test::StockFixture;
using store::Row;

namespace {
#define S QStringLiteral
const QString kPart = S("P000001");

// Builds the context every maintenance call in these tests uses, wired to the fixture's store,
// prompter and clock, with the data directory and a "backup" folder beneath it. The password and
// log callbacks capture the fixture by reference, so the context must not outlive it; flipping
// f.passwordOk between calls changes the answer without rebuilding the context.
PriceContext contextOf(StockFixture &f)
{
    PriceContext ctx{*f.s, f.prompter, f.clock, nullptr, {}, {}, {}, {}, platform::noProgress(), {}};
    ctx.dataDirectory = f.ts.dataDirectory();
    ctx.backupDirectory = QDir(f.ts.dataDirectory()).filePath(S("backup"));
    ctx.askPassword = [&f] { return f.passwordOk; };
    ctx.log = [&f](const QString &line, bool) { f.log << line; };
    return ctx;
}
} // namespace

class TestPriceMaintenance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and skips it when no PostgreSQL server is available, so every
    // test below assumes a live store.
    void init()
    {
        if (lumora::test::skipWithoutServer())
            QSKIP("no PostgreSQL server for this run");
    }

    // ---- every price rule, written through the store ----------------------------------------

    void shouldChangePricesByTheRules_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<double>("percent");
        QTest::addColumn<Row>("record");
        QTest::addColumn<QString>("listPrice");  // the main agent's Source price; "" none
        QTest::addColumn<int>("listAgeDays");
        QTest::addColumn<QString>("discountCode");
        QTest::addColumn<QString>("retail");
        QTest::addColumn<QString>("trade");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("base");

        // Builds a stock record with the four prices the rules read and write; cost defaults to 5,
        // so every row that passes no cost expects "5.00" back unless the rule sets it.
        const auto rec = [](const char *retail, const char *trade, const char *base, const char *cost = "5") {
            return Row{{S("Retail Price"), money(retail)}, {S("Trade Price"), money(trade)}, {S("BasePrice"), money(base)},
                       {S("Cost Price"), money(cost)}};
        };
        // 10 raised by 10% is 11.00, above the main agent's list of 10.50, so retail is held at
        // 10.50.
        QTest::newRow("retail +10% is limited to the list price") << S("retail") << 10.0 << rec("10", "9.5", "5") << S("10.50")
                                                                  << 10 << QString() << S("10.50") << S("9.50") << S("5.00") << S("5.00");
        // 10 lowered by 10% is 9.00, below trade of 9.50, so retail stops at 9.50; the next row
        // drops the list price and the same cut lands on 9.00.
        QTest::newRow("retail -10% stops at trade") << S("retail-down") << 10.0 << rec("10", "9.5", "5") << S("10.50") << 10
                                                    << QString() << S("9.50") << S("9.50") << S("5.00") << S("5.00");
        QTest::newRow("retail without a list price has no limit") << S("retail-down") << 10.0 << rec("10", "9.5", "5")
                                                                  << QString() << 10 << QString() << S("9.00") << S("9.50")
                                                                  << S("5.00") << S("5.00");
        // Trade 10 plus 5% is 10.50, cut to retail of 10.20, then raised to base 9.50 × 1.1 =
        // 10.45; the expected 10.45 shows the base floor is applied after the retail limit.
        QTest::newRow("trade +5% limited to retail, raised to base x 1.1")
            << S("trade") << 5.0 << rec("10.2", "10", "9.5") << QString() << 10 << QString() << S("10.20") << S("10.45")
            << S("5.00") << S("9.50");
        // The ACME source costs 10, and 40% on top gives 14.00, which the 12.00 list price caps.
        QTest::newRow("cost-plus 40% limited to the list") << S("costplus") << 40.0 << rec("13", "11", "5") << S("12.00")
                                                          << 10 << QString() << S("12.00") << S("11.33") << S("5.00")
                                                          << S("5.00");
        // With the D40 code, cost and base become the 20.00 list less 40%, that is 12.00; when the
        // list is 366 days old, the next row expects cost and base at 0.00 and a lower trade.
        QTest::newRow("standard formula") << S("formula") << 0.0 << rec("1", "1", "1") << S("20.00") << 10 << S("D40")
                                          << S("20.00") << S("17.33") << S("12.00") << S("12.00");
        QTest::newRow("standard formula, list older than 365 days")
            << S("formula") << 0.0 << rec("1", "1", "1") << S("20.00") << 366 << S("D40") << S("20.00") << S("13.33")
            << S("0.00") << S("0.00");
        // The 7.5% reset leaves trade at 3.00 with the 5% code, but with the 40% code the next row
        // expects 20.00 less 7.5% = 18.50; cost and base stay as given in both.
        QTest::newRow("7.5% reset with a 5% code keeps trade")
            << S("reset7.5") << 0.0 << rec("1", "3", "1") << S("20.00") << 10 << S("D05") << S("20.00") << S("3.00")
            << S("5.00") << S("1.00");
        QTest::newRow("7.5% reset with a 40% code") << S("reset7.5") << 0.0 << rec("1", "3", "1") << S("20.00") << 10
                                                    << S("D40") << S("20.00") << S("18.50") << S("5.00") << S("1.00");
        QTest::newRow("base reset to cost") << S("base") << 0.0 << rec("10", "9", "1", "6.25") << QString() << 10
                                            << QString() << S("10.00") << S("9.00") << S("6.25") << S("6.25");
    }

    void shouldChangePricesByTheRules()
    {
        QFETCH(QString, operation);
        QFETCH(double, percent);
        QFETCH(Row, record);
        QFETCH(QString, listPrice);
        QFETCH(int, listAgeDays);
        QFETCH(QString, discountCode);
        StockFixture f;
        f.s->insert(S("Discount"), Row{{S("Discount #"), S("D05")}, {S("Discount %"), 5.0}});
        f.s->insert(S("Discount"), Row{{S("Discount #"), S("D40")}, {S("Discount %"), 40.0}});
        // The formula and reset rules work from the main agent, so those records are put under
        // supplier MAIN and carry a part-level ListPrice of 20; every other rule uses supplier
        // ACME.
        const bool main = operation == S("formula") || operation.startsWith(S("reset"));
        record.set(S("Supplier #"), main ? S("MAIN") : S("ACME"));
        if (main)
            record.set(S("ListPrice"), money("20"));
        f.addPart(kPart, S("ABC123"), record);
        // A main agent source is added only when the row gives a list price, dated listAgeDays
        // before the fixture's today, so the age rows can cross the 365-day mark.
        if (!listPrice.isEmpty())
            f.addSource(S("MAIN"), S("ABC123"), listPrice.toLatin1().constData(), {}, 1,
                        f.clock.today().addDays(-listAgeDays), discountCode);
        // Cost-plus reads the ACME source price of 10 tied to this part, as the base it marks up.
        if (operation == S("costplus"))
            f.addSource(S("ACME"), S("ABC123"), "10", kPart);

        // Each operation name chooses a planner; a name starting "retail" and ending "down" plans
        // a decrease, and any name not matched falls through to the base reset.
        PricePlan plan;
        if (operation.startsWith(S("retail")))
            plan = PlanIncrease(*f.s, {PriceField::Retail, percent, operation.endsWith(S("down")), {}});
        else if (operation == S("trade"))
            plan = PlanIncrease(*f.s, {PriceField::Trade, percent, false, {}});
        else if (operation == S("costplus"))
            plan = PlanCostPlus(*f.s, S("ACME"), int(percent), 20);
        else if (operation == S("formula"))
            plan = PlanReset(*f.s, ResetKind::MainFormula, f.clock.today());
        else if (operation == S("reset7.5"))
            plan = PlanReset(*f.s, ResetKind::Trade7_5, f.clock.today());
        else
            plan = PlanReset(*f.s, ResetKind::Base, f.clock.today());
        PriceContext ctx = contextOf(f);
        // Plans are applied without the question and preview path, so this test checks only the
        // arithmetic of each rule as written to the store.
        ApplyPlan(ctx, plan);

        const Row r = f.stockRow(kPart);
        QTEST(moneyText(r, S("Retail Price")), "retail");
        QTEST(moneyText(r, S("Trade Price")), "trade");
        QTEST(moneyText(r, S("Cost Price")), "cost");
        QTEST(moneyText(r, S("BasePrice")), "base");
    }

    void shouldOfferTradeAsNineTenthsOfRetail()
    {
        // Trade is offered at nine tenths of the retail percentage with the fraction dropped: 15 ×
        // 0.9 = 13.5 comes back as 13.
        QCOMPARE(TradePercentFor(40), 36);
        QCOMPARE(TradePercentFor(15), 13);
    }

    // ---- questions, preview and all-or-nothing ------------------------------------------------

    void shouldAskAndPreviewBeforeWriting()
    {
        StockFixture f;
        f.addPart(kPart, S("ABC123"), Row{{S("Retail Price"), money("10")}});
        f.addPart(S("P000002"), S("ABC124"), Row{{S("Retail Price"), money("20")}});
        PriceContext ctx = contextOf(f);
        const IncreaseRequest up{PriceField::Retail, 10, false, S("10")};
        const QString question =
            S("You have chosen to globally INCREASE RETAIL prices by 10%\r\nAre you absolutely sure this is what you want to do ?");

        // No: nothing is read or written.
        f.prompter.expectConfirm(question, false);
        // With no preview callback and the question answered no, the run ends cancelled.
        QVERIFY(IncreasePrices(ctx, up, {}).outcome.isCancelled());
        // Yes, then the preview is turned down: nothing is written.
        f.prompter.expectConfirm(question, true);
        int previewed = 0;
        // The preview sees both parts as edits and declines, so the run is cancelled and the 10.00
        // retail price stays as it was.
        const PriceRun declined = IncreasePrices(ctx, up, [&](const PricePlan &plan) {
            previewed = int(plan.edits.size());
            return false;
        });
        QVERIFY(declined.outcome.isCancelled());
        QCOMPARE(previewed, 2);
        QCOMPARE(moneyText(f.stockRow(kPart), S("Retail Price")), S("10.00"));

        // Yes and the preview accepted: written while "prices.txt" marks the update.
        f.prompter.expectConfirm(question, true);
        bool marked = false;
        // Checked after each write, so it records whether "prices.txt" exists while the update is
        // under way; the checks after the run show that file and "busy.txt" are both gone at the
        // end.
        ctx.afterWrite = [&](int) { marked = QFile::exists(QDir(f.ts.dataDirectory()).filePath(S("prices.txt"))); };
        const PriceRun run = IncreasePrices(ctx, up, [](const PricePlan &plan) {
            // Accepts the preview only if the first edit carries the record's retail price from
            // before the change.
            return plan.edits.front().before.value(S("Retail Price")).isValid();
        });
        QVERIFY(run.outcome.isDone());
        QCOMPARE(run.written, 2);
        QVERIFY(marked);
        QVERIFY(!QFile::exists(QDir(f.ts.dataDirectory()).filePath(S("prices.txt"))));
        QVERIFY(!QFile::exists(QDir(f.ts.dataDirectory()).filePath(S("busy.txt"))));
        // The second part's 20.00 raised by 10% gives 22.00.
        QCOMPARE(moneyText(f.stockRow(S("P000002")), S("Retail Price")), S("22.00"));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldLeaveEveryPriceAsItWasWhenTheWriteFailsHalfWay()
    {
        StockFixture f;
        // Part IDs are the number padded to six digits, P000001 to P000010, each with trade 10.00.
        for (int i = 1; i <= 10; ++i)
            f.addPart(S("P%1").arg(i, 6, 10, QLatin1Char('0')), S("N%1").arg(i), Row{{S("Trade Price"), money("10")},
                                                                                      {S("Retail Price"), money("50")},
                                                                                      {S("BasePrice"), money("1")}});
        PriceContext ctx = contextOf(f);
        // Throws as the fifth record is written, so the run fails half-way through the ten parts.
        ctx.afterWrite = [](int written) {
            if (written == 5)
                throw store::StoreError(S("disk gone"));
        };
        f.prompter.expectConfirm(pricetext::IncreaseQuestion(false, true, S("5")), true);
        // The store error reaches the caller, yet every trade price is still 10.00 and the
        // "prices.txt" marker has been removed.
        QVERIFY_THROWS_EXCEPTION(store::StoreError, IncreasePrices(ctx, {PriceField::Trade, 5, false, S("5")}, {}));
        for (const Row &r : f.s->select(S("Stock")))
            QCOMPARE(moneyText(r, S("Trade Price")), S("10.00"));
        QVERIFY(!QFile::exists(QDir(f.ts.dataDirectory()).filePath(S("prices.txt"))));
    }

    void shouldWriteEachRecordOfALargeChangeItsOwnPrice()
    {
        // GIVEN 450 parts, each with its own retail price (several statements' worth of records),
        // every fifth with a main agent list price just above its retail
        StockFixture f;
        for (int i = 1; i <= 450; ++i) {
            const QString number = S("N%1").arg(i);
            f.addPart(S("P%1").arg(i, 6, 10, QLatin1Char('0')), number,
                      Row{{S("Retail Price"), money(qPrintable(QString::number(i)))}, {S("Trade Price"), money("0.5")}});
            // Every fifth part gets a main agent list price of its number plus 0.05, for example
            // 5.05 against a raised retail of 5.50, so the list always caps those parts.
            if (i % 5 == 0)
                f.addSource(S("MAIN"), number, qPrintable(QString::number(i) + S(".05")), {});
        }
        PriceContext ctx = contextOf(f);
        f.prompter.expectConfirm(pricetext::IncreaseQuestion(false, false, S("10")), true);

        // WHEN retail goes up 10 %
        const PriceRun run = IncreasePrices(ctx, {PriceField::Retail, 10, false, S("10")}, {});

        // THEN every record holds its own new price, the listed ones held at their list
        QCOMPARE(run.written, 450);
        const auto rows = f.s->select(S("Stock"));
        QCOMPARE(int(rows.size()), 450);
        for (const Row &r : rows) {
            // Part IDs are "P" plus six digits, so dropping the first character and parsing gives
            // back i, for example "P000123" gives 123.
            const int i = r.text(S("Part ID")).mid(1).toInt();
            const QString expected = i % 5 == 0 ? S("%1.05").arg(i) : QString::number(i * 1.1, 'f', 2);
            QCOMPARE(moneyText(r, S("Retail Price")), expected);
            QCOMPARE(moneyText(r, S("Trade Price")), S("0.50"));
        }
    }

    void shouldRefuseTradeAboveRetailInCostPlus()
    {
        StockFixture f;
        PriceContext ctx = contextOf(f);
        f.prompter.expectWarn(pricetext::TradeBelowRetail);
        // Trade at 30% above retail at 20% is refused with a warning before anything is planned,
        // and the outcome names "retail" as the field at fault.
        const PriceRun run = CostPlusPricing(ctx, S("ACME"), 20, 30, {});
        QVERIFY(run.outcome.isRefused());
        QCOMPARE(run.outcome.field, S("retail"));
    }

    void shouldGuardTheBaseResetWithThePassword()
    {
        StockFixture f;
        f.addPart(kPart, S("ABC123"), Row{{S("Cost Price"), money("7")}});
        f.addPart(S("P000002"), S("LOCKED"), Row{{S("Cost Price"), money("7")}, {S("Lock"), true}});
        PriceContext ctx = contextOf(f);
        f.passwordOk = false;
        // A wrong password cancels the base reset; 22.00 is the base the part held before, the
        // same value the locked part keeps below.
        QVERIFY(ResetPrices(ctx, ResetKind::Base, {}).outcome.isCancelled());
        QCOMPARE(moneyText(f.stockRow(kPart), S("BasePrice")), S("22.00"));
        f.passwordOk = true;
        // Only the unlocked part is reset, its base taking its 7.00 cost; the locked part is
        // skipped and not counted.
        QCOMPARE(ResetPrices(ctx, ResetKind::Base, {}).written, 1);
        QCOMPARE(moneyText(f.stockRow(kPart), S("BasePrice")), S("7.00"));
        QCOMPARE(moneyText(f.stockRow(S("P000002")), S("BasePrice")), S("22.00"));
    }

    // ---- clean-ups ----------------------------------------------------------------------------

    void shouldCleanBinsAndClearLocks()
    {
        StockFixture f;
        f.addPart(kPart, S("ABC123"), Row{{S("Bin"), S("A 1 2")}, {S("Lock"), true}});
        f.addPart(S("P000002"), S("ABC124"), Row{{S("Bin"), S("B12")}});
        PriceContext ctx = contextOf(f);
        f.prompter.expectConfirm(pricetext::BinQuestion, true);
        // Only "A 1 2" changes, its spaces removed to "A12"; "B12" needs nothing, so one record is
        // written.
        QCOMPARE(CleanBins(ctx).written, 1);
        QCOMPARE(f.stockRow(kPart).text(S("Bin")), S("A12"));
        // One record was locked, so one write clears it.
        QCOMPARE(RemoveRecordLocks(ctx).written, 1);
        QVERIFY(!f.stockRow(kPart).value(S("Lock")).toBool());
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldRemoveOnlyReferenceRecordsAfterACopy()
    {
        StockFixture f;
        // A record with an empty bin and no stock in hand is the reference-only shape; the parts
        // that follow each break the rule in one way and must survive.
        const Row reference{{S("Bin"), QString()}, {S("Stock In Hand"), 0.0}};
        f.addPart(S("P000001"), S("REF1"), reference);                         // removed, with its note
        f.addPart(S("P000002"), S("BIN1"), Row{{S("Stock In Hand"), 0.0}});      // has a bin
        f.addPart(S("P000003"), S("SOLD1"), reference);                        // sold within the trail
        f.addPart(S("P000004"), S("ORD1"), reference);                         // on order
        f.addPart(S("P000005"), S("LAB1"), Row{{S("Bin"), QString()}, {S("Type #"), S("s2")}});
        f.s->insert(S("Notes"), Row{{S("Part ID"), S("P000001")}, {S("Notes"), S("old")}});
        // A movement on P000003 in the trail counts as a sale, which keeps that part even though
        // its record looks reference-only.
        f.s->insert(S("tracer"), Row{{S("PartID"), S("P000003")}, {S("Type"), S("C")}, {S("Movement"), -1.0}});
        f.s->insert(S("Orders"), Row{{S("Supplier #"), S("ACME")}, {S("Part #"), S("ORD1")}, {S("Part ID"), S("P000004")},
                                     {S("Qty to Order"), 1}});
        PriceContext ctx = contextOf(f);

        f.prompter.expectConfirm(pricetext::RemovalQuestion, false);
        // Declining the question cancels before any copy or removal is made.
        QVERIFY(RemoveReferenceOnly(ctx).outcome.isCancelled());

        f.prompter.expectConfirm(pricetext::RemovalQuestion, true)
            .expectInform(S("Your stock records have been reduced from 5 parts to 4 parts"));
        // Only P000001 goes; the stock is first copied to "oldStock.db", and the part's note is
        // removed with it.
        const RemovalRun run = RemoveReferenceOnly(ctx);
        QCOMPARE(run.removed, QStringList{S("P000001")});
        QCOMPARE(QFileInfo(run.backupFile).fileName(), S("oldStock.db"));
        QVERIFY(!f.s->findKey(S("Notes"), {S("P000001")}));
        QVERIFY(f.s->findKey(S("Stock"), {S("P000003")}));

        // The next copy takes the next name.
        const QString folder = QFileInfo(run.backupFile).absolutePath();
        // With "oldStock.db" taken, the next name is "oldStock_1.db"; creating that file below
        // moves the next name on to "oldStock_2.db".
        QCOMPARE(QFileInfo(NextStockCopyName(folder)).fileName(), S("oldStock_1.db"));
        QFile(QDir(folder).filePath(S("oldStock_1.db"))).open(QIODevice::WriteOnly);
        QCOMPARE(QFileInfo(NextStockCopyName(folder)).fileName(), S("oldStock_2.db"));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldCopyEveryStockRecord()
    {
        StockFixture f;
        f.addPart(kPart, S("ABC123"));
        f.addPart(S("P000002"), S("ABC124"));
        QTemporaryDir dir;
        const QString file = dir.filePath(S("oldStock.db"));
        // Returns how many stock records went into the SQLite file, here both parts.
        QCOMPARE(CopyStockRecords(*f.s, file), qint64(2));
        {
            // The connection lives in its own scope so that db and the query are destroyed before
            // removeDatabase, which Qt requires for a connection that is no longer in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(S("QSQLITE"), S("copycheck"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(S("SELECT COUNT(*) FROM \"Stock\""), db);
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 2);
        }
        QSqlDatabase::removeDatabase(S("copycheck"));
    }

    void shouldCaptionTheMarginReport()
    {
        // The captions keep their doubled spaces, and the second one ends after "Main agent's "
        // when the amount is 0.
        QCOMPARE(MarginReportCaption(0, 50), S("Report part records where  - Retail is LESS than RRP by more than  50"));
        QCOMPARE(MarginReportCaption(2, 0), S("Report part records where  - Trade Price is greater than Main agent's "));
        // The second margin choice comes preset at 10%.
        QCOMPARE(MarginChoices().at(1).presetPercent, 10);
    }
};

QTEST_GUILESS_MAIN(TestPriceMaintenance)
#include "tst_pricemaintenance.moc"
