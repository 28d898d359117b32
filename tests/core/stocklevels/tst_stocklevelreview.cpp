// SPDX-License-Identifier: GPL-3.0-or-later
// The stock level review of one part (its arithmetic as a table of cases, then in the store), the
// real-time switch, the batch run, the recommendations and price tuning.
#include "StockFixture.h"

#include "sales/InvoiceData.h"
#include "sales/InvoiceEditing.h"
#include "sales/InvoiceLines.h"
#include "stocklevels/PriceTuning.h"
#include "stocklevels/Recommendations.h"
#include "stocklevels/StockLevelReview.h"
#include "store/Sessions.h"

#include <QFile>

using namespace lumora;
using lumora::test::StockFixture;
using stocklevels::Parameters;
using stocklevels::ReviewFigures;
using stocklevels::ReviewInput;
using store::Row;

namespace {

QString S(const char *t) { return QString::fromUtf8(t); }
Money M(const char *t) { return Money::fromString(QString::fromLatin1(t)); }

/// The parameters of a usual site: warn at 3, minimum of two weeks, lots of four weeks, slow at
/// 2 a year, high value from 100.00, high-value sellers from 50 a year, low value below 0.10.
Parameters usual()
{
    Parameters p;
    p.warnLevel = 3;
    p.minWeeks = 2;
    p.orderWeeks = 4;
    p.slowSL = 2;
    p.highValRL = M("100");
    p.hvSales = 50;
    p.lvCost = M("0.10");
    p.lvMin = 3;
    return p;
}

ReviewInput input(int months, double soldAll, int minimum, const char *cost)
{
    ReviewInput in;
    in.months = months;
    in.soldAllSum = -soldAll;
    in.sold6Sum = -soldAll / 2;
    in.minimum = minimum;
    in.lots = 0;
    in.sellQty = 1;
    in.cost = M(cost);
    return in;
}

struct Expect {
    bool reviewed = true;
    int yearly = 0;
    int newMinimum = 0;
    QString category;
    bool held = false;
    int newLots = 0;
    QString lotCategory;
    bool apply = false;
};

const QString kPart = S("LUM000001");

} // namespace

Q_DECLARE_METATYPE(Parameters)
Q_DECLARE_METATYPE(ReviewInput)
Q_DECLARE_METATYPE(Expect)

class TestStockLevelReview : public QObject {
    Q_OBJECT

    /// A part with its trail: `sold` units sold `daysAgo` days ago, as one "C" movement.
    static void sell(StockFixture &f, const QString &partId, double sold, int daysAgo)
    {
        f.s->insert(S("tracer"), Row{{S("Date"), QDateTime(f.clock.today().addDays(-daysAgo), QTime(10, 0))},
                                     {S("Name"), S("CASH")},
                                     {S("PartID"), partId},
                                     {S("PartNo"), S("BP100")},
                                     {S("Movement"), -sold},
                                     {S("Type"), S("C")}});
    }

    static void setParameters(StockFixture &f, const Row &values)
    {
        f.s->update(S("Varnwell"), values, {});
    }

    static stocklevels::StockLevelContext context(StockFixture &f, int months)
    {
        stocklevels::StockLevelContext ctx(*f.s, f.prompter, f.clock);
        ctx.months = months;
        ctx.log = [&f](const QString &l, bool) { f.log << l; };
        ctx.computerName = S("BAY1");
        ctx.netReportDirectory = f.ctx.netReportDirectory;
        return ctx;
    }

    static Row usualRow()
    {
        return Row{{S("WarnLevel"), 3},  {S("MinWeeks"), 2},      {S("OrderWeeks"), 4},
                   {S("SlowSL"), 2},     {S("HighValRL"), test::money("100")},
                   {S("LowValUp"), false}, {S("HVSales"), 50},    {S("LVCost"), 10},
                   {S("LVMin"), 3},      {S("RT"), true}};
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (test::skipWithoutServer())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    void shouldStepLots_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("below ten stays") << 9 << 9;
        QTest::newRow("one stays") << 1 << 1;
        QTest::newRow("10 to 5") << 10 << 5;
        QTest::newRow("12 to 10") << 12 << 10;
        QTest::newRow("30 to 25") << 30 << 25;
        QTest::newRow("31 to 30") << 31 << 30;
        QTest::newRow("40 to 30") << 40 << 30;
    }
    void shouldStepLots()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        QCOMPARE(stocklevels::StepLot(before), after);
    }

    void shouldRoundHalvesToEven()
    {
        QCOMPARE(stocklevels::RoundEven(25.0 / 50), 0);
        QCOMPARE(stocklevels::RoundEven(75.0 / 50), 2);
        QCOMPARE(stocklevels::RoundEven(-2.5), -2);
    }

    void shouldReviewOnePart_data()
    {
        QTest::addColumn<Parameters>("p");
        QTest::addColumn<ReviewInput>("in");
        QTest::addColumn<Expect>("e");

        Parameters p = usual();
        {
            Expect e;
            e.reviewed = false;
            QTest::newRow("M of 2: nothing") << p << input(2, 30, 1, "5") << e;
            QTest::newRow("M of 1: nothing") << p << input(1, 30, 1, "5") << e;
            QTest::newRow("M of 0: nothing") << p << input(0, 30, 1, "5") << e;
        }
        {
            // 30 in six months is 60 a year, less a one-off volume of 4: 56; N = R(56/25) = 2.
            ReviewInput in = input(6, 30, 2, "5");
            in.oneOffVolume = 4;
            Expect e{true, 56, 2, {}, false, 5, {}, false};
            QTest::newRow("M 6, 30 sold, Vol 4: Y 56") << p << in << e;
        }
        {
            Expect e{true, 50, 2, {}, false, 4, {}, true};
            QTest::newRow("small increase applied") << p << input(12, 50, 1, "5") << e;
        }
        {
            Parameters w1 = p;
            w1.warnLevel = 1;
            Expect e{true, 50, 2, S("A"), true, 4, {}, false};
            QTest::newRow("increase at the warning level: A") << w1 << input(12, 50, 1, "5") << e;
        }
        {
            Parameters w9 = p;
            w9.warnLevel = 9;
            Expect e{true, 0, 0, S("C"), true, 1, {}, false};
            QTest::newRow("nothing sold, low value: C whatever the warning level") << w9 << input(12, 0, 2, "5") << e;
            Expect d{true, 0, 0, S("D"), true, 1, {}, false};
            QTest::newRow("nothing sold, high value: D") << w9 << input(12, 0, 2, "100") << d;
        }
        {
            // Y 100: N = 4 above 1; cost at HighValRL counts as high value.
            Expect e{true, 100, 4, S("E"), true, 8, {}, false};
            QTest::newRow("high value at HV, good seller: E") << p << input(12, 100, 1, "100") << e;
            Expect a{true, 100, 4, S("A"), true, 8, {}, false};
            QTest::newRow("just below HV: A") << p << input(12, 100, 1, "99.99") << a;
            Parameters hs = p;
            hs.hvSales = 200;
            Expect held{true, 100, 4, {}, true, 8, {}, false};
            QTest::newRow("high value slow seller: held silently") << hs << input(12, 100, 1, "150") << held;
        }
        {
            // R(25/50) = 0 and 25 is no slow mover at SL 30: nothing to change from 0.
            Parameters m1 = p;
            m1.minWeeks = 1;
            m1.slowSL = 30;
            Expect e{true, 25, 0, {}, false, 2, {}, false};
            QTest::newRow("R(25/50) = 0") << m1 << input(12, 25, 0, "5") << e;
            Expect two{true, 75, 2, {}, false, 6, {}, true};
            QTest::newRow("R(75/50) = 2") << m1 << input(12, 75, 1, "5") << two;
            m1.slowSL = 10;
            Expect one{true, 25, 1, {}, false, 2, {}, true};
            QTest::newRow("selling above SL keeps a minimum of 1") << m1 << input(12, 25, 0, "5") << one;
        }
        {
            ReviewInput in = input(12, 50, 1, "5");
            in.sellQty = 6;
            Expect e{true, 50, 6, S("A"), true, 4, {}, false};
            QTest::newRow("sold in sixes: the minimum is a six") << p << in << e;
            Expect lv{true, 50, 3, {}, false, 4, {}, true};
            QTest::newRow("low value seller: LVMin") << p << input(12, 50, 1, "0.05") << lv;
        }
        {
            ReviewInput in = input(12, 50, 1, "5");
            in.locked = true;
            Expect e{true, 50, 2, {}, false, 4, {}, false};
            QTest::newRow("locked record: never applied") << p << in << e;
        }
        {
            // Returns beyond the sales: 12/6 × 1 − 4 would be −2.
            ReviewInput in = input(6, 1, 0, "5");
            in.oneOffVolume = 4;
            Expect e{true, 0, 0, {}, false, 1, {}, false};
            QTest::newRow("Y clamped at 0") << p << in << e;
        }
        {
            Expect e{true, 25, 1, {}, false, 2, {}, false};
            QTest::newRow("24 months: 50 sold is 25 a year") << p << input(24, 50, 1, "5") << e;
            Expect six{true, 100, 4, S("A"), true, 8, {}, false};
            QTest::newRow("6 months: 50 sold is 100 a year") << p << input(6, 50, 1, "5") << six;
        }
        {
            // OrderWeeks 4, Y 120: L = 10, stepped to 5.
            Parameters lp = p;
            lp.minWeeks = 0;
            Expect e{true, 120, 3, {}, false, 5, {}, false};
            QTest::newRow("lot 10 steps to 5") << lp << input(12, 120, 3, "5") << e;
            ReviewInput f = input(12, 600, 3, "5");
            f.lots = 1;
            Expect ef{true, 600, 3, {}, false, 40, S("F"), false};
            QTest::newRow("lot far above: F") << lp << f << ef;
            ReviewInput g = input(12, 120, 3, "5");
            g.lots = 20;
            Expect eg{true, 120, 3, {}, false, 5, S("G"), false};
            QTest::newRow("lot far below: G") << lp << g << eg;
            lp.lowValUp = true;
            Expect cheap{true, 120, 3, {}, false, 25, {}, false};
            QTest::newRow("low value up below 0.50: Y/4") << lp << input(12, 120, 3, "0.40") << cheap;
        }
    }
    void shouldReviewOnePart()
    {
        QFETCH(Parameters, p);
        QFETCH(ReviewInput, in);
        QFETCH(Expect, e);
        const ReviewFigures f = stocklevels::ComputeReview(p, in);
        QCOMPARE(f.reviewed, e.reviewed);
        if (!e.reviewed) {
            QVERIFY(!f.apply);
            return;
        }
        QCOMPARE(f.yearly, e.yearly);
        QCOMPARE(f.newMinimum, e.newMinimum);
        QCOMPARE(f.category, e.category);
        QCOMPARE(f.held, e.held);
        QCOMPARE(f.newLots, e.newLots);
        QCOMPARE(f.lotCategory, e.lotCategory);
        QCOMPARE(f.apply, e.apply);
        if (f.apply) {
            QCOMPARE(f.appliedMinimum, e.newMinimum);
        }
    }

    void shouldReviewFromTheStore()
    {
        // GIVEN a part sold 50 over the year whose only supplier price is 400 days old (so it is
        // costed at its own 20.00, not at nothing), with minimum 1
        StockFixture f;
        f.addPart(kPart, S("BP100"), Row{{S("Minimum Stock"), 1}, {S("Cost Price"), test::money("20")}});
        f.addSource(S("ACME"), S("BP100"), "0.01", kPart, 0, f.clock.today().addDays(-400));
        setParameters(f, usualRow());
        sell(f, kPart, 40, 300);
        sell(f, kPart, 10, 30);
        auto ctx = context(f, 12);

        // WHEN it is reviewed
        const ReviewFigures r = stocklevels::ReviewStockLevel(ctx, kPart);

        // THEN Y 50, S6 10, N 2 applied (cost 20, not below the low-value cost) and ordered
        QCOMPARE(r.cost, M("20"));
        QCOMPARE(r.yearly, 50);
        QCOMPARE(r.sold6, 10);
        QVERIFY(r.apply);
        const Row rec = f.stockRow(kPart);
        QCOMPARE(rec.integer(S("Minimum Stock")), 2);
        QCOMPARE(rec.integer(S("Buy in lots of")), 1);
        QCOMPARE(r.lotCategory, S("F")); // 1 to 4 is a step of the warning level: recommended
        const auto orders = f.s->select(S("Orders"), {store::Equals(S("Part ID"), kPart)});
        QCOMPARE(int(orders.size()), 1);
        QCOMPARE(orders.front().integer(S("Qty to Order")), 2);
    }

    void shouldLeaveLockedRecordsAndWriteRecommendations()
    {
        // GIVEN two parts selling 50 a year at minimum 1: one with its Lock set, one held by
        // another workstation, and a warning level of 1 for the second run
        StockFixture f;
        f.addPart(kPart, S("BP100"), Row{{S("Minimum Stock"), 1}, {S("Lock"), true}, {S("Supplier #"), QString()}});
        f.addPart(S("LUM000002"), S("BP200"), Row{{S("Minimum Stock"), 1}});
        setParameters(f, usualRow());
        sell(f, kPart, 50, 100);
        sell(f, S("LUM000002"), 50, 100);
        store::Sessions mine(*f.s, {S("bay1"), S("clerk"), 1, f.clock.now()}, f.clock);
        auto otherStore = f.ts.open();
        store::Sessions other(*otherStore, {S("bay2"), S("clerk"), 2, f.clock.now()}, f.clock);
        QVERIFY(other.tryLock(S("Stock"), S("LUM000002")));
        auto ctx = context(f, 12);
        ctx.sessions = &mine;

        // WHEN both are reviewed
        QVERIFY(!stocklevels::ReviewStockLevel(ctx, kPart).apply);
        QVERIFY(!stocklevels::ReviewStockLevel(ctx, S("LUM000002")).apply);

        // THEN neither minimum moved; the empty supplier of the free record became "NONE"
        QCOMPARE(f.stockRow(kPart).integer(S("Minimum Stock")), 1);
        QCOMPARE(f.stockRow(kPart).text(S("Supplier #")), S("NONE"));
        QCOMPARE(f.stockRow(S("LUM000002")).integer(S("Minimum Stock")), 1);
        QCOMPARE(f.s->count(S("Orders")), 0);

        // AND with W 1 the recommendation is written once per part and category, with its figures
        setParameters(f, Row{{S("WarnLevel"), 1}});
        stocklevels::ReviewStockLevel(ctx, kPart);
        stocklevels::ReviewStockLevel(ctx, kPart);
        const auto rows = stocklevels::RecommendationsOf(*f.s, S("A"));
        QCOMPARE(int(rows.size()), 1);
        QCOMPARE(rows.front().partNo, S("BP100"));
        QCOMPARE(rows.front().oldValue, 1);
        QCOMPARE(rows.front().newValue, 2);
        QCOMPARE(rows.front().twelveMonths, 50);
        QCOMPARE(rows.front().sixMonths, 50);
    }

    void shouldReviewInRealTimeOnlyWhenAllowed_data()
    {
        QTest::addColumn<bool>("rt");
        QTest::addColumn<int>("minimum");
        QTest::newRow("RT on") << true << 2;
        QTest::newRow("RT off") << false << 1;
    }
    void shouldReviewInRealTimeOnlyWhenAllowed()
    {
        QFETCH(bool, rt);
        QFETCH(int, minimum);
        StockFixture f;
        f.addPart(kPart, S("BP100"), Row{{S("Minimum Stock"), 1}});
        Row params = usualRow();
        params.set(S("RT"), rt);
        setParameters(f, params);
        sell(f, kPart, 50, 100);
        auto ctx = context(f, 12);
        stocklevels::ReviewInRealTime(ctx, kPart);
        QCOMPARE(f.stockRow(kPart).integer(S("Minimum Stock")), minimum);
        QCOMPARE(f.s->count(S("Orders")), rt ? 1 : 0);
    }

    void shouldReviewAsInvoiceLinesSell_data()
    {
        QTest::addColumn<bool>("rt");
        QTest::addColumn<bool>("estimate");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("ordered");
        QTest::newRow("RT on: raised and ordered") << true << false << 2 << 2;
        QTest::newRow("RT off: only the order calculation") << false << false << 1 << 1;
        QTest::newRow("an estimate: never reviewed") << true << true << 1 << 0;
    }
    void shouldReviewAsInvoiceLinesSell()
    {
        QFETCH(bool, rt);
        QFETCH(bool, estimate);
        QFETCH(int, minimum);
        QFETCH(int, ordered);
        // GIVEN a part with 1 in hand at minimum 1 that sold 49 in the year: one more sale
        // brings Y to 50 and N to 2
        StockFixture f;
        f.addPart(kPart, S("BP100"), Row{{S("Minimum Stock"), 1}, {S("Stock In Hand"), 1.0}});
        Row params = usualRow();
        params.set(S("RT"), rt);
        params.set(S("OrderWeeks"), 0);
        setParameters(f, params);
        sell(f, kPart, 49, 100);
        f.s->insert(S("Invhead"), Row{{S("Invoice #"), 500}, {S("Customer ID"), 2},
                                      {S("Location"), estimate ? S("E") : S("A")}, {S("SaleType"), S("i0")}});
        auto ctx = context(f, 12);
        sales::InvoiceData data(*f.s, f.clock);
        sales::EditorServices services(*f.s, f.prompter, f.clock, f.waiter);
        services.reviewStockLevel = [&ctx](const QString &partId) { stocklevels::ReviewInRealTime(ctx, partId); };
        sales::InvoiceLines lines(data, services);
        sales::PickedPart part;
        part.valid = true;
        part.partId = kPart;
        part.partNo = S("BP100");
        part.lineType = S("s1");
        part.quantity = 1;
        part.cost = Money::fromDouble(20);
        part.description = S("BRAKE PAD SET");
        part.supplier = S("ACME");
        part.vatCode = S("v1");
        // the sale of the line itself shows in the trail as it is issued; here it is the 50th
        sell(f, kPart, 1, 0);

        // WHEN the line is added
        QCOMPARE(lines.addLine({500, estimate, true}, part).kind, sales::AddLineOutcome::Kind::Added);

        // THEN the review ran (or not) inside the line's change
        QCOMPARE(f.stockRow(kPart).integer(S("Minimum Stock")), minimum);
        const auto o = f.s->first(S("Orders"), {store::Equals(S("Part ID"), kPart)});
        QCOMPARE(o ? o->integer(S("Qty to Order")) : 0, ordered);
    }

    void shouldRunTheBatchAndKeepWhatACancelFinished()
    {
        // GIVEN five parts each selling 50 a year at minimum 1, and an old recommendation
        StockFixture f;
        for (int i = 1; i <= 5; ++i) {
            const QString id = S("LUM00000") + QString::number(i);
            f.addPart(id, S("BP") + QString::number(i), Row{{S("Minimum Stock"), 1}});
            sell(f, id, 50, 100);
        }
        setParameters(f, usualRow());
        f.s->insert(S("ASLM"), Row{{S("PartNo"), S("OLD")}, {S("Type"), S("A")}});
        auto ctx = context(f, 12);

        // WHEN the first question is answered No, nothing happens
        f.prompter.expectConfirm(stocklevels::batch_text::powerfulFeature(), false);
        QVERIFY(!stocklevels::RunBatch(ctx));
        QCOMPARE(f.s->count(S("ASLM")), 1);
        f.prompter.expectConfirm(stocklevels::batch_text::powerfulFeature(), true);
        f.prompter.expectConfirm(stocklevels::batch_text::runOnServer(), false);
        QVERIFY(!stocklevels::RunBatch(ctx));
        QVERIFY(f.prompter.verifyDone());

        // WHEN the run is cancelled after three parts, in chunks of two
        stocklevels::BatchSummary expected;
        expected.records = 5;
        expected.reviewed = 3;
        expected.changed = 3;
        expected.recommendations = 3; // each lot from 1 to 4: "F"
        expected.cancelled = true;
        f.prompter.expectConfirm(stocklevels::batch_text::powerfulFeature(), true);
        f.prompter.expectConfirm(stocklevels::batch_text::runOnServer(), true);
        f.prompter.expectInform(expected.text());
        QList<int> counted;
        const auto summary = stocklevels::RunBatch(ctx, [&](int remaining) {
            counted << remaining;
            return remaining > 2;
        }, 2);

        // THEN the three finished parts keep their new minimum, the others are untouched, and the
        // old recommendation is gone (only the new lot recommendations are there)
        QVERIFY(summary);
        QVERIFY(f.prompter.verifyDone());
        QCOMPARE(counted, (QList<int>{5, 4, 3, 2}));
        QCOMPARE(f.stockRow(S("LUM000003")).integer(S("Minimum Stock")), 2);
        QCOMPARE(f.stockRow(S("LUM000004")).integer(S("Minimum Stock")), 1);
        QCOMPARE(f.s->count(S("ASLM")), 3);
        QCOMPARE(int(stocklevels::RecommendationsOf(*f.s, S("F")).size()), 3);
    }

    void shouldCostTheBatchLikeTheReviewOfOnePart()
    {
        // GIVEN parts selling 25 a year (N 1 at cost, LVMin 3 below the low-value cost of 0.10):
        //   quiet     no sales at minimum 0: nothing to do
        //   steady    already at minimum 1, lots 2: nothing to do
        //   discount  minimum 3 costed at the supplier's 0.16 less 50 % = 0.08 (low value): kept
        //   stale     minimum 3, the supplier's 0.08 400 days old: costed at its own 5.00, so 1
        //   idle      no sales at minimum 5: only recommended ("C", 5 to 0)
        StockFixture f;
        const QString quiet = S("LUM000001"), steady = S("LUM000002"), discount = S("LUM000003"),
                      stale = S("LUM000004");
        f.addPart(quiet, S("Q1"), Row{{S("Buy in lots of"), 0}});
        f.addPart(steady, S("S1"), Row{{S("Minimum Stock"), 1}, {S("Buy in lots of"), 2}});
        f.addPart(discount, S("D1"), Row{{S("Minimum Stock"), 3}, {S("Buy in lots of"), 2}, {S("Cost Price"), test::money("5")}});
        f.addPart(stale, S("T1"), Row{{S("Minimum Stock"), 3}, {S("Buy in lots of"), 2}, {S("Cost Price"), test::money("5")}});
        f.addPart(S("LUM000005"), S("I1"), Row{{S("Minimum Stock"), 5}});
        f.s->insert(S("Discount"), Row{{S("Discount #"), S("H")}, {S("Discount %"), 50.0}});
        f.addSource(S("ACME"), S("D1"), "0.16", {}, 0, {}, S("H"));
        f.addSource(S("ACME"), S("T1"), "0.08", {}, 0, f.clock.today().addDays(-400));
        for (const QString &id : {steady, discount, stale})
            sell(f, id, 25, 100);
        setParameters(f, usualRow());
        auto ctx = context(f, 12);

        // WHEN the batch runs
        f.prompter.expectConfirm(stocklevels::batch_text::powerfulFeature(), true);
        f.prompter.expectConfirm(stocklevels::batch_text::runOnServer(), true);
        stocklevels::BatchSummary expected;
        expected.records = 5;
        expected.reviewed = 5;
        expected.changed = 1;
        expected.recommendations = 1;
        f.prompter.expectInform(expected.text());
        const auto summary = stocklevels::RunBatch(ctx);

        // THEN each part comes to what its own review gives: only the stale one changes
        QVERIFY(summary);
        QVERIFY(f.prompter.verifyDone());
        QCOMPARE(f.stockRow(quiet).integer(S("Minimum Stock")), 0);
        QCOMPARE(f.stockRow(steady).integer(S("Minimum Stock")), 1);
        QCOMPARE(f.stockRow(discount).integer(S("Minimum Stock")), 3);
        QCOMPARE(f.stockRow(stale).integer(S("Minimum Stock")), 1);
        QCOMPARE(f.stockRow(S("LUM000005")).integer(S("Minimum Stock")), 5);
        const auto idle = stocklevels::RecommendationsOf(*f.s, S("C"));
        QCOMPARE(int(idle.size()), 1);
        QCOMPARE(idle.front().partNo, S("I1"));
        QCOMPARE(idle.front().oldValue, 5);
        QCOMPARE(idle.front().newValue, 0);
        QCOMPARE(f.s->count(S("ASLM")), 1);
        QCOMPARE(stocklevels::ReviewStockLevel(ctx, discount).cost, M("0.08"));
        QVERIFY(!stocklevels::ReviewStockLevel(ctx, discount).apply);
    }

    void shouldApplyRecommendations()
    {
        // GIVEN three "A" recommendations, one of them on a locked record
        StockFixture f;
        f.addPart(S("LUM000001"), S("BP1"), Row{{S("Minimum Stock"), 1}, {S("Cost Price"), test::money("2")}});
        f.addPart(S("LUM000002"), S("BP2"), Row{{S("Minimum Stock"), 1}, {S("Lock"), true}});
        f.addPart(S("LUM000003"), S("BP3"), Row{{S("Minimum Stock"), 1}});
        f.addSource(S("ACME"), S("BP1"), "2", S("LUM000001"));
        f.addSource(S("ACME"), S("BP2"), "2", S("LUM000002"));
        for (const char *no : {"BP1", "BP2", "BP3"})
            f.s->insert(S("ASLM"), Row{{S("PartNo"), S(no)}, {S("Type"), S("A")}, {S("Cost"), test::money("2.50")},
                                       {S("OldMin"), 1}, {S("NewMin"), 4}});
        auto ctx = context(f, 12);
        const auto values = stocklevels::ValuesOf(stocklevels::RecommendationsOf(*f.s, S("A")));
        QCOMPARE(values.current, M("7.50"));
        QCOMPARE(values.proposed, M("30"));
        QCOMPARE(values.difference, M("22.50"));

        // WHEN one is applied, the locked one is tried, and then all are applied
        QCOMPARE(stocklevels::ApplyRecommendation(ctx, S("A"), S("BP1")), stocklevels::ApplyResult::Applied);
        f.prompter.expectInform(stocklevels::review_text::recordLocked());
        QCOMPARE(stocklevels::ApplyRecommendation(ctx, S("A"), S("BP2")), stocklevels::ApplyResult::Locked);
        f.prompter.expectInform(stocklevels::review_text::notAllChanged());
        QCOMPARE(stocklevels::ApplyAllRecommendations(ctx, S("A")), 1);

        // THEN the free records took 4 and were ordered, the locked one keeps its row
        QVERIFY(f.prompter.verifyDone());
        QCOMPARE(f.stockRow(S("LUM000001")).integer(S("Minimum Stock")), 4);
        QCOMPARE(f.stockRow(S("LUM000002")).integer(S("Minimum Stock")), 1);
        QCOMPARE(f.stockRow(S("LUM000003")).integer(S("Minimum Stock")), 4);
        QCOMPARE(f.s->count(S("Orders")), 2);
        const auto left = stocklevels::RecommendationsOf(*f.s, S("A"));
        QCOMPARE(int(left.size()), 1);
        QCOMPARE(left.front().partNo, S("BP2"));
    }

    void shouldTunePrices()
    {
        // GIVEN a line of 3 at 10.00 on document 77 for "SMITH, J" (a comma in the name)
        StockFixture f;
        f.s->update(S("System"), Row{{S("Part Prefix"), S("LUM")}}, {});
        f.s->insert(S("InvLine"), Row{{S("Invoice #"), 77}, {S("Line #"), 1.0}, {S("Quantity"), 3.0},
                                      {S("Stock #"), S("BP100")}, {S("Type #"), S("s1")}});
        auto ctx = context(f, 12);
        stocklevels::TuneRequest down{77, 1.0, 3.0, M("10"), M("9"), S("SMITH, J"), S("BP100"), std::nullopt};

        // WHEN it is tuned down to 9.00, then up to 11.00
        const auto r = stocklevels::ApplyTunedPrice(ctx, down);
        stocklevels::TuneRequest up = down;
        up.before = M("9");
        up.after = M("11");
        const auto u = stocklevels::ApplyTunedPrice(ctx, up);

        // THEN one exact down-tune record, and Tuned rows of −3.00 and +6.00
        QVERIFY(r.downTune);
        QVERIFY(!u.downTune);
        QFile file(f.ctx.netReportDirectory + S("/DownTune.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), S("LUM,BAY1,04/03/2026 09:30:00,77,SMITH  J,BP100,10,9,3\r\n"));
        const auto tuned = f.s->select(S("Tuned"), {}, {{S("ToPrice")}});
        QCOMPARE(int(tuned.size()), 2);
        QCOMPARE(test::moneyText(tuned[0], S("Value")), S("-3.00"));
        QCOMPARE(test::moneyText(tuned[1], S("Value")), S("6.00"));
        QCOMPARE(test::moneyText(*f.s->first(S("InvLine")), S("Unit Price")), S("11.00"));
        const auto items = stocklevels::TunedItems(*f.s, f.clock.today(), 1);
        QCOMPARE(int(items.size()), 2);
        QVERIFY(!items.front().invoiceNo);
        QCOMPARE(stocklevels::ShortestAmount(M("12.50")), S("12.5"));
    }

    void shouldCheckTunedPrices_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<int>("answers"); // 0 none asked, 1 No, 2 Yes
        QTest::addColumn<int>("result");
        QTest::newRow("at base") << S("22") << 1.0 << 0 << int(stocklevels::TuneCheck::Pass);
        QTest::newRow("credit line below cost") << S("5") << -1.0 << 0 << int(stocklevels::TuneCheck::Pass);
        QTest::newRow("below base, No") << S("21") << 1.0 << 1 << int(stocklevels::TuneCheck::Declined);
        QTest::newRow("below base, Yes") << S("21") << 1.0 << 2 << int(stocklevels::TuneCheck::Pass);
        QTest::newRow("below cost, Yes") << S("19") << 1.0 << 2 << int(stocklevels::TuneCheck::BelowCost);
    }
    void shouldCheckTunedPrices()
    {
        QFETCH(QString, price);
        QFETCH(double, quantity);
        QFETCH(int, answers);
        QFETCH(int, result);
        test::ScriptedPrompter prompter;
        const Money p = Money::fromString(price);
        if (answers > 0)
            prompter.expectConfirm(stocklevels::tune_text::belowBase(p), answers == 2);
        if (result == int(stocklevels::TuneCheck::BelowCost))
            prompter.expectWarn(stocklevels::tune_text::belowCost());
        QCOMPARE(int(stocklevels::CheckTunedPrice(prompter, p, quantity, M("22"), M("20"))), result);
        QVERIFY(prompter.verifyDone());
        QCOMPARE(stocklevels::tune_text::belowBase(M("21")),
                 S("You are setting BELOW your BASE price\r\nAre you sure you want to set to    21.00 ?"));
    }
};

QTEST_GUILESS_MAIN(TestStockLevelReview)
#include "tst_stocklevelreview.moc"
