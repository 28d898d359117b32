// SPDX-License-Identifier: GPL-3.0-or-later
// Goods in: a placed line received into stock (cost, prices, movement, purchases statistics, goods
// received note), the one-off path onto the waiting invoice, and the bulk receipt of an order.
#include "PurchasingFixture.h"

#include "purchasing/BulkReceipt.h"
#include "purchasing/GoodsIn.h"
#include "store/Sessions.h"
#include "store/StoreError.h"

#include <QFile>

using namespace lumora;
using platform::Answer;
using purchasing::BulkKind;
using purchasing::BulkReceipt;
using purchasing::GoodsIn;
using purchasing::GoodsReceipt;
using store::Row;
using test::PurchasingFixture;
namespace text = purchasing::goodsintext;

namespace {
// Part id, stock number and the two dates shared by the fixtures and the assertions below.
const QString kPart = QStringLiteral("LUM000001");
const QString kNo = QStringLiteral("P1");
const QDate kOrdered(2026, 3, 2);
const QDate kDue(2026, 3, 9);

/// A supplier, a stocked part with 4 in hand at a cost of 20, its supplier price of 12.50 and a
/// placed line of `qty`; returns the line's Order #.
int placedLine(PurchasingFixture &f, int qty, const Row &extra = {})
{
    f.addSupplier(QStringLiteral("ACME"), QStringLiteral("ACME MOTOR FACTORS"), 120);
    f.addPart(kPart, kNo, QStringLiteral("ACME"),
              Row{{QStringLiteral("Stock In Hand"), 4.0}, {QStringLiteral("BasePrice"), test::money("22")}});
    f.addSource(QStringLiteral("ACME"), kNo, "12.50", kPart);
    // The placed line carries both dates and order number 7. Fields in `extra` are set by name on
    // top of these, which is how the one-off tests add `OneOff` and `Invoice #`.
    Row line{{QStringLiteral("Date Ordered"), kOrdered}, {QStringLiteral("Due"), kDue}, {QStringLiteral("OrderNum"), 7}};
    for (int i = 0; i < extra.size(); ++i)
        line.set(extra.nameAt(i), extra.valueAt(i));
    return f.addLine(QStringLiteral("ACME"), kNo, kPart, qty, line);
}

// Builds an accepted receipt: retail 30, trade 25 and cost 12.50 by default keep retail ≥ trade ≥
// cost, the order the price-level check expects. Tests change single fields to reach other cases.
GoodsReceipt receipt(int orderNo, int received, const char *cost = "12.50")
{
    GoodsReceipt r;
    r.orderNo = orderNo;
    r.documentNo = QStringLiteral("DN4471");
    r.received = received;
    // `cost` is given as a Latin-1 string, so callers pass literals such as "8" or a converted
    // `QString`.
    r.cost = Money::fromString(QString::fromLatin1(cost));
    r.retail = Money::fromString(QStringLiteral("30"));
    r.trade = Money::fromString(QStringLiteral("25"));
    r.base = Money::fromString(QStringLiteral("15"));
    r.description = QStringLiteral("BRAKE PAD SET");
    r.bin = QStringLiteral("A1");
    r.vatDescription = QStringLiteral("STANDARD");
    return r;
}

// Holds the contents of the six tables a receipt may write. It is used to show that a refused or
// failed receipt changed nothing.
struct Snapshot {
    QList<Row> orders, stock, tracer, perf, invLines, oneoffs;
    bool operator==(const Snapshot &o) const
    {
        // Rows are compared by position and by their values, so equality also depends on `select`
        // returning rows in the same order both times.
        auto same = [](const QList<Row> &a, const QList<Row> &b) {
            if (a.size() != b.size())
                return false;
            for (int i = 0; i < a.size(); ++i)
                if (a[i].values() != b[i].values())
                    return false;
            return true;
        };
        return same(orders, o.orders) && same(stock, o.stock) && same(tracer, o.tracer) && same(perf, o.perf)
            && same(invLines, o.invLines) && same(oneoffs, o.oneoffs);
    }
};

// Takes one full `select` of each table, copied into lists for `Snapshot`'s comparison.
Snapshot snapshot(store::Store &s)
{
    auto all = [&s](const QString &t) {
        const auto rows = s.select(t);
        return QList<Row>(rows.begin(), rows.end());
    };
    return {all(QStringLiteral("Orders")), all(QStringLiteral("Stock")),  all(QStringLiteral("tracer")),
            all(QStringLiteral("Performance")), all(QStringLiteral("InvLine")), all(QStringLiteral("Oneoffs"))};
}

// Reads the goods received note the receipt writes into the reports directory, split on CRLF. A
// file that cannot be opened gives an empty list, which the failure test uses to show no note was
// written.
QStringList noteLines(const PurchasingFixture &f)
{
    QFile file(f.ctx.reportsDirectory + QStringLiteral("/GoodsRec.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll()).split(QStringLiteral("\r\n"));
}

// Dereferences the lookup directly, so callers must already have a stock record for `kPart`.
Row stockOf(PurchasingFixture &f)
{
    return *f.s->findKey(QStringLiteral("Stock"), {kPart});
}
} // namespace

class TestGoodsIn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (test::skipWithoutServer())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    // 3 of 5 should leave a line of 2; receiving all 5 should delete the line.
    void shouldReduceOrRemoveThePlacedLine_data()
    {
        QTest::addColumn<int>("received");
        QTest::addColumn<bool>("lineLeft");
        QTest::newRow("3 of 5 leaves 2 placed") << 3 << true;
        QTest::newRow("all 5 removes the line") << 5 << false;
    }
    void shouldReduceOrRemoveThePlacedLine()
    {
        // GIVEN a placed line of 5 for a part with 4 in hand
        QFETCH(int, received);
        QFETCH(bool, lineLeft);
        PurchasingFixture f;
        const int no = placedLine(f, 5);
        GoodsIn g(f.ctx);
        // WHEN part or all of it is received
        const auto result = g.receive(receipt(no, received));
        // THEN the line keeps its dates with what is still to come, or goes
        QVERIFY(result.outcome.isDone());
        const auto line = f.order(no);
        QCOMPARE(line.has_value(), lineLeft);
        if (lineLeft) {
            // The reduced line keeps its own dates rather than taking the receipt's day, e.g. 3 of
            // 5 leaves a Qty to Order of 2 still dated 2 and 9 March.
            QCOMPARE(line->integer(QStringLiteral("Qty to Order")), 5 - received);
            QCOMPARE(line->value(QStringLiteral("Date Ordered")).toDate(), kOrdered);
            QCOMPARE(line->value(QStringLiteral("Due")).toDate(), kDue);
        }
        // and the stock, its cost, prices and the "S" movement follow
        const Row st = stockOf(f);
        // With 4 in hand and 3 received, both the stock record and the movement's running total
        // show 7.
        QCOMPARE(st.number(QStringLiteral("Stock In Hand")), 4.0 + received);
        QCOMPARE(st.value(QStringLiteral("Cost Price")).value<Money>(), Money::fromString(QStringLiteral("12.50")));
        QCOMPARE(st.value(QStringLiteral("Retail Price")).value<Money>(), Money::fromString(QStringLiteral("30")));
        QCOMPARE(st.text(QStringLiteral("Description")), QStringLiteral("BRAKE PAD SET"));
        const auto mv = f.s->first(QStringLiteral("tracer"));
        QCOMPARE(mv->text(QStringLiteral("Type")), QStringLiteral("S"));
        QCOMPARE(mv->text(QStringLiteral("DocNo")), QStringLiteral("DN4471"));
        QCOMPARE(mv->text(QStringLiteral("Name")), QStringLiteral("ACME MOTOR FACTORS"));
        QCOMPARE(mv->number(QStringLiteral("Movement")), double(received));
        QCOMPARE(mv->number(QStringLiteral("TtlStock")), 4.0 + received);
        // The movement is valued at cost times quantity, e.g. 12.50 × 3 = 37.50.
        QCOMPARE(mv->value(QStringLiteral("Transval")).value<Money>(), Money::fromString(QStringLiteral("12.50")) * received);
        QCOMPARE(f.log.first(), QStringLiteral("STOCK INCREASE - P1 from 4 to %1 - Goodsin").arg(4 + received));
        // and the goods received note is started with its heading
        const QStringList note = noteLines(f);
        // The note opens with a heading naming the supplier and document, then a blank line, then
        // one line per received part with its bin.
        QCOMPARE(note.value(0), QStringLiteral("RECEIVED FROM ACME MOTOR FACTORS on 06/03/2026 on Doc No DN4471"));
        QCOMPARE(note.value(1), QString());
        QCOMPARE(note.value(2), QStringLiteral("P1 x %1,     BRAKE PAD SET,     Bin  A1").arg(received));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldFollowTheAnswersForAOneOff_data()
    {
        // Rows cover each answer to the invoice question, the by-pass question asked only after
        // No, and an invoice locked elsewhere. Columns give the expected stock, allocation,
        // invoice line count and quantity left on the order line after 2 of 3 arrive.
        QTest::addColumn<QList<int>>("answers"); // Yes 0, No 1, Cancel 2; then the by-pass Yes 0 / No 1
        QTest::addColumn<bool>("inUse");
        QTest::addColumn<double>("inHand");
        QTest::addColumn<double>("allocated");
        QTest::addColumn<int>("invoiceLines");
        QTest::addColumn<int>("lineLeft");
        // Yes books 2 and moves them onto the invoice, so in hand stays 4 and 2 are allocated. The
        // invoice line splits into two, and 3 - 2 = 1 stays on order.
        QTest::newRow("Yes: 2 onto the invoice, 1 still to come") << QList<int>{0} << false << 4.0 << 2.0 << 2 << 1;
        // Declining the invoice but accepting the by-pass books 2 into stock only (4 + 2 = 6). The
        // invoice keeps its single line.
        QTest::newRow("No, by-pass: into stock only") << QList<int>{1, 0} << false << 6.0 << 0.0 << 1 << 1;
        QTest::newRow("No, no by-pass: nothing") << QList<int>{1, 1} << false << 4.0 << 0.0 << 1 << 3;
        QTest::newRow("Cancel: nothing") << QList<int>{2} << false << 4.0 << 0.0 << 1 << 3;
        QTest::newRow("invoice in use: nothing") << QList<int>{} << true << 4.0 << 0.0 << 1 << 3;
    }
    void shouldFollowTheAnswersForAOneOff()
    {
        // GIVEN a placed one-off line of 3 for MRS JONES's open invoice
        QFETCH(QList<int>, answers);
        QFETCH(bool, inUse);
        QFETCH(double, inHand);
        QFETCH(double, allocated);
        QFETCH(int, invoiceLines);
        QFETCH(int, lineLeft);
        PurchasingFixture f;
        const int no = placedLine(f, 3, Row{{QStringLiteral("OneOff"), 3}, {QStringLiteral("Invoice #"), 41}});
        f.addInvoiceWithOneOff(41, QStringLiteral("MRS JONES"), kPart, kNo);
        // Sets the invoice line's quantity to 3 and its description to PADS; the split on a Yes
        // answer is checked against these values.
        f.s->update(QStringLiteral("InvLine"), Row{{QStringLiteral("Quantity"), 3.0}, {QStringLiteral("Description"), QStringLiteral("PADS")}}, {});
        // A second connection with its own session stands in for another workstation.
        // `ctx.sessions` is set to this workstation's session, so the receipt takes its locks as
        // bay1 and meets any lock held by bay2.
        auto other = f.ts.open();
        store::Sessions mine(*f.s, {QStringLiteral("bay1"), QStringLiteral("ann"), 1, f.clock.now()}, f.clock);
        store::Sessions theirs(*other, {QStringLiteral("bay2"), QStringLiteral("bob"), 2, f.clock.now()}, f.clock);
        f.ctx.sessions = &mine;
        // With the invoice header locked by the other session, only the in-use message is expected
        // and no question is asked.
        if (inUse) {
            QVERIFY(theirs.tryLock(QStringLiteral("Invhead"), QStringLiteral("41")));
            f.prompter.expectInform(text::InvoiceInUse);
        } else {
            // The question gives the number being received (2), not the 3 on the one-off line.
            const QString q = QStringLiteral("Part of a ONE OFF order (2 items) for MRS JONES is being received\r\n"
                                             "Would you like to add to the invoice now ?");
            // Maps the row's first answer 0, 1 or 2 to Yes, No or Cancel.
            f.prompter.expectAsk(q, answers[0] == 0 ? Answer::Yes : answers[0] == 1 ? Answer::No : Answer::Cancel);
            // Only rows that answer No carry a second answer, for the by-pass confirmation.
            if (answers.size() > 1)
                f.prompter.expectConfirm(text::ByPass, answers[1] == 0);
        }
        const Snapshot before = snapshot(*f.s);
        // WHEN 2 are received
        const auto result = GoodsIn(f.ctx).receive(receipt(no, 2));
        // THEN stock, the invoice and the line are as the answers say
        const Row st = stockOf(f);
        QCOMPARE(st.number(QStringLiteral("Stock In Hand")), inHand);
        QCOMPARE(st.number(QStringLiteral("Allocated")), allocated);
        QCOMPARE(f.s->count(QStringLiteral("InvLine")), qint64(invoiceLines));
        QCOMPARE(f.order(no)->integer(QStringLiteral("Qty to Order")), lineLeft);
        // A receipt that is not done must leave all six tables exactly as they were.
        if (!result.outcome.isDone()) {
            QVERIFY(before == snapshot(*f.s));
        } else if (invoiceLines == 2) {
            const auto lines = f.s->select(QStringLiteral("InvLine"), {}, {{QStringLiteral("Line #")}});
            QCOMPARE(lines[0].number(QStringLiteral("Quantity")), 2.0);
            QCOMPARE(lines[0].text(QStringLiteral("Type #")), QStringLiteral("s1"));
            QCOMPARE(lines[0].text(QStringLiteral("Description")), QStringLiteral("BRAKE PAD SET[PART ORD]"));
            QCOMPARE(lines[0].text(QStringLiteral("Vat Code")), QStringLiteral("v1"));
            QCOMPARE(lines[1].number(QStringLiteral("Line #")), 1.01);
            QCOMPARE(lines[1].number(QStringLiteral("Quantity")), 1.0);
            QCOMPARE(lines[1].text(QStringLiteral("Type #")), QStringLiteral("s5"));
            QCOMPARE(lines[1].text(QStringLiteral("Description")), QStringLiteral("PADS"));
            QCOMPARE(f.order(no)->integer(QStringLiteral("OneOff")), 1);
            QVERIFY(f.log.contains(QStringLiteral("STOCK REDUCED - P1 to 4 - One Off")));
            QCOMPARE(noteLines(f).value(2), QStringLiteral("MAIN ONE OFF - P1 x 3 for MRS JONES"));
        }
        // Every completed one-off receipt starts a count for the part, with OneOff 1 and Vol 3,
        // the one-off line's quantity rather than the 2 received.
        if (result.outcome.isDone()) {
            const auto count = f.s->findKey(QStringLiteral("Oneoffs"), {kPart});
            QCOMPARE(count->integer(QStringLiteral("OneOff")), 1);
            QCOMPARE(count->integer(QStringLiteral("Vol")), 3);
        }
        QVERIFY(f.prompter.verifyDone());
    }

    // The other session locks the stock record itself, so the receipt is refused with the
    // part-in-edit message and every table is unchanged.
    void shouldRefuseAPartHeldElsewhere()
    {
        // GIVEN a stock record another workstation has open
        PurchasingFixture f;
        const int no = placedLine(f, 5);
        auto other = f.ts.open();
        store::Sessions mine(*f.s, {QStringLiteral("bay1"), QStringLiteral("ann"), 1, f.clock.now()}, f.clock);
        store::Sessions theirs(*other, {QStringLiteral("bay2"), QStringLiteral("bob"), 2, f.clock.now()}, f.clock);
        f.ctx.sessions = &mine;
        QVERIFY(theirs.tryLock(QStringLiteral("Stock"), kPart));
        const Snapshot before = snapshot(*f.s);
        // WHEN it is received THEN nothing is booked
        f.prompter.expectInform(text::PartInEdit);
        QVERIFY(GoodsIn(f.ctx).receive(receipt(no, 5)).outcome.isRefused());
        QVERIFY(before == snapshot(*f.s));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldBookIntoStockWhenTheInvoiceHasGone()
    {
        // GIVEN a one-off line whose invoice no longer exists
        PurchasingFixture f;
        // Invoice 99 is never created, so the one-off line points at a missing invoice.
        const int no = placedLine(f, 3, Row{{QStringLiteral("OneOff"), 3}, {QStringLiteral("Invoice #"), 99}});
        // WHEN 2 of 3 arrive THEN they go into stock and the line goes, with the message
        f.prompter.expectInform(text::InvoiceNotFound);
        QVERIFY(GoodsIn(f.ctx).receive(receipt(no, 2)).outcome.isDone());
        // The line is deleted even though only 2 of its 3 arrived, and the 2 go into stock: 4 + 2
        // = 6.
        QVERIFY(!f.order(no));
        QCOMPARE(stockOf(f).number(QStringLiteral("Stock In Hand")), 6.0);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldOfferToStockAPartOrderedFourTimes_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void shouldOfferToStockAPartOrderedFourTimes()
    {
        // GIVEN a part received as a one-off 4 times already, by-passing its invoice
        QFETCH(bool, yes);
        PurchasingFixture f;
        const int no = placedLine(f, 1, Row{{QStringLiteral("OneOff"), 1}, {QStringLiteral("Invoice #"), 41}});
        f.addInvoiceWithOneOff(41, QStringLiteral("MRS JONES"), kPart, kNo);
        // Stock in hand is cleared so the single item received is all the part has.
        f.s->update(QStringLiteral("Stock"), Row{{QStringLiteral("Stock In Hand"), 0.0}}, {});
        // Four earlier one-off receipts are recorded for the part, with a volume of 6.
        f.s->insert(QStringLiteral("Oneoffs"), Row{{QStringLiteral("PartID"), kPart}, {QStringLiteral("OneOff"), 4},
                                                   {QStringLiteral("Date"), QDate(2026, 1, 5)}, {QStringLiteral("Vol"), 6}});
        // When the whole line is received (1 of 1) the question says the items are reserved, not
        // that part of an order is arriving.
        f.prompter.expectAsk(QStringLiteral("1 of these items are reserved for MRS JONES\r\nWould you like to add to the invoice now ?"),
                             Answer::No);
        f.prompter.expectConfirm(text::ByPass, true);
        // After this fifth one-off, declined and by-passed, the receipt offers to make the part
        // stocked.
        f.prompter.expectConfirm(text::StockItInFuture, yes);
        // WHEN it arrives
        QVERIFY(GoodsIn(f.ctx).receive(receipt(no, 1)).outcome.isDone());
        // THEN Yes makes it a stocked part with an order line at once; No leaves the count
        QCOMPARE(stockOf(f).integer(QStringLiteral("Minimum Stock")), yes ? 1 : 0);
        const auto count = f.s->findKey(QStringLiteral("Oneoffs"), {kPart});
        QCOMPARE(count.has_value(), !yes);
        if (!yes) {
            QCOMPARE(count->integer(QStringLiteral("OneOff")), 4);
            QCOMPARE(count->integer(QStringLiteral("Vol")), 6);
        }
        // (1 received into an empty stock: in hand 1 covers a minimum of 1, so no line is needed;
        // the stock order line appears once the part is short)
        QCOMPARE(f.s->count(QStringLiteral("Orders")), qint64(0));
        QVERIFY(f.prompter.verifyDone());
    }

    // Same part history as the offer test, but Yes puts the item onto the invoice, so no by-pass
    // is asked and in hand stays 0.
    void shouldRaiseAStockOrderLineWhenTheOfferedPartIsShort()
    {
        // GIVEN a part received as a one-off 4 times and put onto the invoice, leaving nothing in hand
        PurchasingFixture f;
        const int no = placedLine(f, 1, Row{{QStringLiteral("OneOff"), 1}, {QStringLiteral("Invoice #"), 41}});
        f.addInvoiceWithOneOff(41, QStringLiteral("MRS JONES"), kPart, kNo);
        f.s->update(QStringLiteral("Stock"), Row{{QStringLiteral("Stock In Hand"), 0.0}}, {});
        f.s->insert(QStringLiteral("Oneoffs"), Row{{QStringLiteral("PartID"), kPart}, {QStringLiteral("OneOff"), 4}});
        f.prompter.expectAsk(QStringLiteral("1 of these items are reserved for MRS JONES\r\nWould you like to add to the invoice now ?"),
                             Answer::Yes);
        f.prompter.expectConfirm(text::StockItInFuture, true);
        // WHEN it arrives THEN the order calculation raises a stock line for the new minimum
        QVERIFY(GoodsIn(f.ctx).receive(receipt(no, 1)).outcome.isDone());
        // With minimum 1 and nothing in hand, the receipt ends with a new stock order line of 1.
        QCOMPARE(stockOf(f).integer(QStringLiteral("Minimum Stock")), 1);
        const auto line = f.s->first(QStringLiteral("Orders"));
        QVERIFY(line.has_value());
        QCOMPARE(line->integer(QStringLiteral("Qty to Order")), 1);
        // The raised line has no Date Ordered, unlike the placed lines these fixtures create.
        QVERIFY(line->isNull(QStringLiteral("Date Ordered")));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldStoreTheCostAndBasePrice_data()
    {
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("storedBase");
        QTest::addColumn<QString>("typedBase");
        QTest::addColumn<int>("trend");
        QTest::addColumn<QString>("base");
        // Last cost 20.
        QTest::newRow("lower cost, base typed kept") << "12.50" << "22" << "15" << int(purchasing::CostTrend::Lower) << "15.00";
        // Cost 23 is above both the last cost 20 and the stored base 22; the stored base becomes
        // the cost 23 and the typed 24 is not used.
        QTest::newRow("higher cost above the stored base: base is the cost")
            << "23" << "22" << "24" << int(purchasing::CostTrend::Higher) << "23.00";
        // A typed base of 10 below the cost of 12.50 is raised to the cost.
        QTest::newRow("typed base below the cost becomes the cost") << "12.50" << "22" << "10" << int(purchasing::CostTrend::Lower) << "12.50";
        // An equal cost of 20 keeps the typed base 21.
        QTest::newRow("same cost") << "20" << "22" << "21" << int(purchasing::CostTrend::Same) << "21.00";
    }
    void shouldStoreTheCostAndBasePrice()
    {
        QFETCH(QString, cost);
        QFETCH(QString, storedBase);
        QFETCH(QString, typedBase);
        QFETCH(int, trend);
        QFETCH(QString, base);
        PurchasingFixture f;
        const int no = placedLine(f, 1);
        // Sets the row's stored base on the stock record before the window is opened.
        f.s->update(QStringLiteral("Stock"), Row{{QStringLiteral("BasePrice"), QVariant::fromValue(Money::fromString(storedBase))}}, {});
        // GIVEN the window's prefill: the last cost against this one
        GoodsIn g(f.ctx);
        // `open` returns the window's prefill for the line; the last cost of 20 comes from the
        // stock record `placedLine` made.
        const auto form = g.open(no);
        QCOMPARE(form->lastCost, Money::fromString(QStringLiteral("20")));
        // `trend` is static and compares the new cost with the last one, also taking whether a
        // stock record exists.
        QCOMPARE(int(GoodsIn::trend(Money::fromString(cost), form->lastCost, form->recordExists)), trend);
        // WHEN accepted
        GoodsReceipt r = receipt(no, 1, cost.toLatin1().constData());
        r.base = Money::fromString(typedBase);
        // Making trade equal to retail (30) keeps the price-level check satisfied for every cost
        // in the rows.
        r.trade = r.retail;
        QVERIFY(g.receive(r).outcome.isDone());
        // THEN the cost is stored and the base follows its rule
        QCOMPARE(stockOf(f).value(QStringLiteral("Cost Price")).value<Money>(), Money::fromString(cost));
        // The base is compared as two-decimal text, so 15 must be stored as "15.00".
        QCOMPARE(stockOf(f).value(QStringLiteral("BasePrice")).value<Money>().toString(2), base);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldAskAboutADifferentNumber_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes takes the ordered number") << true;
        QTest::newRow("No keeps the record's") << false;
    }
    void shouldAskAboutADifferentNumber()
    {
        QFETCH(bool, yes);
        PurchasingFixture f;
        const int no = placedLine(f, 1);
        // The stock record's number is changed so it no longer matches the ordered P1, which
        // raises the different-number question.
        f.s->update(QStringLiteral("Stock"), Row{{QStringLiteral("Stock #"), QStringLiteral("P1-OLD")}}, {});
        f.prompter.expectConfirm(text::DifferentNumber, yes);
        const auto result = GoodsIn(f.ctx).receive(receipt(no, 1));
        QVERIFY(result.outcome.isDone());
        // Yes renames the record to the ordered number; No keeps P1-OLD. The note's part line
        // starts with whichever number the record ends with.
        QCOMPARE(stockOf(f).text(QStringLiteral("Stock #")), yes ? kNo : QStringLiteral("P1-OLD"));
        QCOMPARE(noteLines(f).value(2).section(u' ', 0, 0), yes ? kNo : QStringLiteral("P1-OLD"));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldCreateTheRecordOfANewPart()
    {
        // GIVEN a placed line for a part without a stock record, listed by the main agent only
        // under its number without the trailing "G"
        PurchasingFixture f;
        // ACME sells the part as NEW1G for 8. The only recommended price is listed under MAIN as
        // NEW1, and no stock record exists for LUM000009.
        f.addSupplier(QStringLiteral("ACME"), QStringLiteral("ACME MOTOR FACTORS"), 120);
        f.addSource(QStringLiteral("ACME"), QStringLiteral("NEW1G"), "8");
        f.addSource(QStringLiteral("MAIN"), QStringLiteral("NEW1"), "19.99");
        const int no = f.addLine(QStringLiteral("ACME"), QStringLiteral("NEW1G"), QStringLiteral("LUM000009"), 2,
                                 Row{{QStringLiteral("Date Ordered"), kOrdered}});
        GoodsIn g(f.ctx);
        const auto form = g.open(no);
        // Without a stock record the form takes MAIN's 19.99 for NEW1 as its RRP and marks that
        // fallback. It prefills retail with that RRP and base with ACME's price of 8.
        QVERIFY(!form->recordExists);
        QVERIFY(form->rrpFallback);
        QCOMPARE(form->rrp, Money::fromString(QStringLiteral("19.99")));
        QCOMPARE(form->retail, form->rrp);
        QCOMPARE(form->base, Money::fromString(QStringLiteral("8")));
        QCOMPARE(form->vatDescriptions, (QStringList{QStringLiteral("ZERO"), QStringLiteral("STANDARD"), QStringLiteral("REDUCED")}));
        // WHEN received
        GoodsReceipt r = receipt(no, 2, "8");
        QVERIFY(g.receive(r).outcome.isDone());
        // THEN the record is made with its defaults and the stock
        const auto st = f.s->findKey(QStringLiteral("Stock"), {QStringLiteral("LUM000009")});
        QVERIFY(st.has_value());
        QCOMPARE(st->text(QStringLiteral("Stock #")), QStringLiteral("NEW1G"));
        QCOMPARE(st->text(QStringLiteral("Vat Code")), QStringLiteral("v1"));
        QCOMPARE(st->text(QStringLiteral("Type #")), QStringLiteral("s1"));
        QCOMPARE(st->integer(QStringLiteral("SellQty")), 1);
        QCOMPARE(st->integer(QStringLiteral("Buy in lots of")), 1);
        QCOMPARE(st->text(QStringLiteral("Supplier #")), QStringLiteral("ACME"));
        QCOMPARE(st->number(QStringLiteral("Stock In Hand")), 2.0);
        QCOMPARE(f.s->count(QStringLiteral("tracer")), qint64(1));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldCheckAcceptInOrder_data()
    {
        // Each row breaks one field of an otherwise valid receipt, and `check` must name that
        // field and its message. The all-well row expects `GoodsField::None` and an empty message.
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("document") << "document" << int(purchasing::GoodsField::DocumentNo) << text::DocumentRequired;
        QTest::newRow("description") << "description" << int(purchasing::GoodsField::Description) << text::DescriptionRequired;
        QTest::newRow("cost") << "cost" << int(purchasing::GoodsField::Cost) << text::CostRequired;
        // Retail 24 below trade 25 fails the price levels.
        QTest::newRow("retail below trade") << "retail" << int(purchasing::GoodsField::Retail) << text::PriceLevels;
        // Trade 10 below cost 12.50 also fails the price levels and is reported against the Retail
        // field.
        QTest::newRow("trade below cost") << "trade" << int(purchasing::GoodsField::Retail) << text::PriceLevels;
        QTest::newRow("all well") << "" << int(purchasing::GoodsField::None) << QString();
    }
    void shouldCheckAcceptInOrder()
    {
        QFETCH(QString, change);
        QFETCH(int, field);
        QFETCH(QString, message);
        // `check` is static and needs no store, so order number 1 is never looked up.
        GoodsReceipt r = receipt(1, 1);
        if (change == QLatin1String("document"))
            r.documentNo.clear();
        else if (change == QLatin1String("description"))
            r.description = QStringLiteral("  ");
        else if (change == QLatin1String("cost"))
            r.cost = Money();
        else if (change == QLatin1String("retail"))
            r.retail = Money::fromString(QStringLiteral("24"));
        else if (change == QLatin1String("trade"))
            r.trade = Money::fromString(QStringLiteral("10"));
        const auto c = GoodsIn::check(r);
        QCOMPARE(int(c.field), field);
        QCOMPARE(c.message, message);
    }

    // BD and VARN each have their own statistics column; ACME's purchases go to Others. VARN has
    // no supplier row here, yet still gets its own column.
    void shouldAddPurchasesToTheSuppliersColumn_data()
    {
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<QString>("column");
        QTest::newRow("BD") << "BD" << "BD";
        QTest::newRow("VARN") << "VARN" << "VARN";
        QTest::newRow("a sixth supplier") << "ACME" << "Others";
    }
    void shouldAddPurchasesToTheSuppliersColumn()
    {
        QFETCH(QString, supplier);
        QFETCH(QString, column);
        PurchasingFixture f;
        f.addSupplier(QStringLiteral("BD"), QStringLiteral("BORDER"), 101);
        f.addSupplier(QStringLiteral("ACME"), QStringLiteral("ACME"), 105);
        // The period is the year's last two digits then the month, so March 2024 gives 2403 and
        // November 2003 gives 311.
        QCOMPARE(purchasing::PurchasePeriod(QDate(2024, 3, 15)), 2403);
        QCOMPARE(purchasing::PurchasePeriod(QDate(2003, 11, 1)), 311);
        // An earlier period 2402 with AxisX 7 is inserted, so the new row's AxisX should follow it
        // as 8.
        f.s->insert(QStringLiteral("Performance"), Row{{QStringLiteral("Period"), 2402}, {QStringLiteral("AxisX"), 7}});
        // WHEN two receipts of March 2024 are counted
        purchasing::AddPurchaseStatistics(*f.s, QDate(2024, 3, 15), supplier, Money::fromString(QStringLiteral("10.49")));
        purchasing::AddPurchaseStatistics(*f.s, QDate(2024, 3, 20), supplier, Money::fromString(QStringLiteral("10.50")));
        // THEN a row of the period follows the last one, with whole pounds in the column
        const auto row = f.s->findKey(QStringLiteral("Performance"), {2403});
        QVERIFY(row.has_value());
        QCOMPARE(row->integer(QStringLiteral("AxisX")), 8);
        QCOMPARE(row->integer(column), 21);
        QCOMPARE(f.s->count(QStringLiteral("Performance")), qint64(2));
    }

    void shouldLeaveNothingBookedWhenTheReceiptFails()
    {
        // GIVEN a one-off received onto its invoice, failing right after the stock update
        PurchasingFixture f;
        const int no = placedLine(f, 3, Row{{QStringLiteral("OneOff"), 3}, {QStringLiteral("Invoice #"), 41}});
        // The one-off line of 3 goes onto invoice 41, so a Yes answer would write stock,
        // movements, statistics and the invoice.
        f.addInvoiceWithOneOff(41, QStringLiteral("MRS JONES"), kPart, kNo);
        f.prompter.expectAsk(QStringLiteral("Part of a ONE OFF order (2 items) for MRS JONES is being received\r\n"
                                            "Would you like to add to the invoice now ?"),
                             Answer::Yes);
        const store::StoreError fault(QStringLiteral("disk full"));
        // The error message is the NothingBooked text followed by the store error's own text.
        f.prompter.expectError(text::NothingBooked + QString::fromUtf8(fault.what()));
        const Snapshot before = snapshot(*f.s);
        GoodsIn g(f.ctx);
        // `afterStockWrite` is called after the stock record has been written; throwing there
        // shows the earlier writes are undone. `fault` is captured by reference and outlives the
        // `receive` call.
        g.afterStockWrite = [&fault] { throw fault; };
        // WHEN it is received THEN the line, stock, movements, statistics and invoice are as before
        QVERIFY(g.receive(receipt(no, 2)).outcome.isRefused());
        QVERIFY(before == snapshot(*f.s));
        // No goods received note file and no log entry may be written when the receipt fails.
        QVERIFY(noteLines(f).isEmpty());
        QVERIFY(f.log.isEmpty());
        QVERIFY(f.prompter.verifyDone());
    }

    // ---- bulk receipt ---------------------------------------------------------------------------

    void shouldRefuseBulkWhileAnotherWorkstationRuns()
    {
        PurchasingFixture f;
        placedLine(f, 5);
        auto other = f.ts.open();
        // The other workstation only holds a session and takes no lock; that alone makes the bulk
        // process refuse with the one-computer warning.
        store::Sessions mine(*f.s, {QStringLiteral("bay1"), QStringLiteral("ann"), 1, f.clock.now()}, f.clock);
        store::Sessions theirs(*other, {QStringLiteral("bay2"), QStringLiteral("bob"), 2, f.clock.now()}, f.clock);
        f.ctx.sessions = &mine;
        BulkReceipt b(f.ctx);
        // `rows` lists the order's lines of the chosen kind; order number 7 has just the one
        // placed line here.
        const auto rows = b.rows(7, BulkKind::All);
        QCOMPARE(rows.size(), size_t(1));
        const Snapshot before = snapshot(*f.s);
        f.prompter.expectWarn(purchasing::bulktext::OnlyOneComputer);
        QVERIFY(b.process(7, rows).outcome.isRefused());
        QVERIFY(before == snapshot(*f.s));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldReceiveAnOrderInBulk_data()
    {
        QTest::addColumn<int>("received");
        QTest::addColumn<QString>("oneOffReport");
        // Columns give the quantity received on P2's one-off line of 3, the expected report line
        // for it, P2's stock and allocation afterwards, and the invoice lines as "quantity type
        // description".
        QTest::addColumn<double>("inHand");       // of the one-off part, 0 before
        QTest::addColumn<double>("allocated");
        QTest::addColumn<QStringList>("invoice"); // quantity/type/description of each line
        // Receiving exactly 3 allocates all 3 to invoice 41 and leaves 0 in hand.
        QTest::newRow("equal") << 3
                               << "Bulk Receive P2, One Off Order Received- 3, and allocated to invoice 41, Line number 1"
                               << 0.0 << 3.0 << QStringList{QStringLiteral("3 s1 PART P2")};
        // Receiving 2 allocates 2 and splits the invoice line into the 2 received and 1 remaining,
        // with an empty description on the s5 line.
        QTest::newRow("below") << 2 << "Bulk Receive P2, Part Order - 2, and allocated to invoice 41, Line number 1"
                               << 0.0 << 2.0
                               << QStringList{QStringLiteral("2 s1 [PART ORD, 1 REMAINING]"), QStringLiteral("1 s5 ")};
        // Receiving 5 allocates the 3 the invoice wants and leaves 2 in hand.
        QTest::newRow("above") << 5 << "Bulk Receive P2, Received more than the Oneoff order - TotalStock now 2"
                               << 2.0 << 3.0 << QStringList{QStringLiteral("3 s1 PART P2")};
    }
    void shouldReceiveAnOrderInBulk()
    {
        QFETCH(int, received);
        QFETCH(QString, oneOffReport);
        QFETCH(double, inHand);
        QFETCH(double, allocated);
        QFETCH(QStringList, invoice);
        // GIVEN order number 7 with a stock line of 5 (P1) and a one-off line of 3 (P2)
        PurchasingFixture f;
        placedLine(f, 5);
        // P2 is added with no stock fields, so it starts with nothing in hand.
        f.addPart(QStringLiteral("LUM000002"), QStringLiteral("P2"), QStringLiteral("ACME"));
        f.addSource(QStringLiteral("ACME"), QStringLiteral("P2"), "4.00", QStringLiteral("LUM000002"));
        f.addLine(QStringLiteral("ACME"), QStringLiteral("P2"), QStringLiteral("LUM000002"), 3,
                  Row{{QStringLiteral("Date Ordered"), kOrdered}, {QStringLiteral("OrderNum"), 7},
                      {QStringLiteral("OneOff"), 3}, {QStringLiteral("Invoice #"), 41}});
        f.addInvoiceWithOneOff(41, QStringLiteral("MRS JONES"), QStringLiteral("LUM000002"), QStringLiteral("P2"));
        BulkReceipt b(f.ctx);
        // The kind filter splits the order's lines: one stock line (P1) and one one-off line (P2),
        // two together.
        QCOMPARE(b.rows(7, BulkKind::Stock).size(), size_t(1));
        QCOMPARE(b.rows(7, BulkKind::OneOffs).size(), size_t(1));
        QCOMPARE(BulkReceipt::caption(BulkKind::OneOffs, 7), QStringLiteral("One Off items on order number 7"));
        auto rows = b.rows(7, BulkKind::All);
        QCOMPARE(rows.size(), size_t(2));
        // Only the P2 row's received quantity is set. The report shows P1 received in full (5,
        // onto 4 for 9), so the P1 row already carries its line's quantity.
        rows[1].qtyRec = received;
        // WHEN processed, viewing the report
        f.prompter.expectConfirm(purchasing::bulktext::ViewReport, true);
        const auto result = b.process(7, rows);
        QVERIFY(result.outcome.isDone());
        // THEN the report file holds every line
        QFile file(f.ctx.reportsDirectory + QStringLiteral("/bulk_order_7.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.value(0), QStringLiteral("Bulk Processing of order number 7 on 06/03/2026"));
        QCOMPARE(lines.value(1), QString());
        QCOMPARE(lines.value(2), QStringLiteral("Bulk Receive P1 x 5, , Total now in stock - 9"));
        QCOMPARE(lines.value(3), oneOffReport);
        QCOMPARE(f.shell.calls().size(), 1);
        // and the stock and the invoice follow, the one-off allocated like every stocked line
        const auto p2 = f.s->findKey(QStringLiteral("Stock"), {QStringLiteral("LUM000002")});
        QCOMPARE(p2->number(QStringLiteral("Stock In Hand")), inHand);
        QCOMPARE(p2->number(QStringLiteral("Allocated")), allocated);
        QStringList got;
        for (const Row &l : f.s->select(QStringLiteral("InvLine"), {}, {{QStringLiteral("Line #")}}))
            got << QStringLiteral("%1 %2 %3").arg(l.number(QStringLiteral("Quantity"))).arg(l.text(QStringLiteral("Type #")),
                                                                                             l.text(QStringLiteral("Description")));
        QCOMPARE(got, invoice);
        // and each line has its "B" movement valued at the supplier's price
        const auto moves = f.s->select(QStringLiteral("tracer"), {}, {{QStringLiteral("TracerNo")}});
        QCOMPARE(moves.size(), size_t(2));
        QCOMPARE(moves[0].text(QStringLiteral("Type")), QStringLiteral("B"));
        QCOMPARE(moves[0].text(QStringLiteral("DocNo")), QStringLiteral("7"));
        // P1's movement is 5 × 12.50 = 62.50.
        QCOMPARE(moves[0].value(QStringLiteral("Transval")).value<Money>(), Money::fromString(QStringLiteral("62.50")));
        QCOMPARE(moves[1].number(QStringLiteral("Movement")), double(received));
        // P2's movement is valued at the supplier's 4.00 per item. Its running total equals the
        // received quantity even when allocation leaves 0 in hand.
        QCOMPARE(moves[1].value(QStringLiteral("Transval")).value<Money>(), Money::fromString(QStringLiteral("4")) * received);
        QCOMPARE(moves[1].number(QStringLiteral("TtlStock")), double(received));
        // and the order lines are gone or reduced
        const auto left = f.s->select(QStringLiteral("Orders"), {store::Equals(QStringLiteral("OrderNum"), 7)});
        // P1's line goes in every row; P2's line stays only when fewer than its 3 arrive.
        QCOMPARE(left.size(), size_t(received < 3 ? 1 : 0));
        QVERIFY(f.prompter.verifyDone());
    }
};

QTEST_GUILESS_MAIN(TestGoodsIn)
#include "tst_goodsin.moc"
