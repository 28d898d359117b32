// SPDX-License-Identifier: GPL-3.0-or-later
// Lines of open documents: numbering, stock allocation and giving it back, editing and deleting
// lines, converting an estimate into an invoice.
#include "SalesFixture.h"

#include "app/ReferenceData.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "sales/InvoiceData.h"
#include "sales/InvoiceEditing.h"
#include "sales/InvoiceLines.h"
#include "store/RecordLock.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <QTest>

using namespace lumora;
using namespace lumora::sales;
using lumora::platform::Answer;
using lumora::store::Row;
using lumora::test::ScriptedPrompter;
using lumora::test::TestStore;

namespace {

using S = QString;

// Every stock record, pick, order and query in these tests uses this single part id, so the stock
// helpers below read one row.
const QString kPart = S("P000001");

// Builds on SalesFixture: it opens document 500, adds a stock record for kPart, and wires
// InvoiceData and InvoiceLines over the fixture's store and services. Its helpers read back stock
// figures, lines and orders so each test can assert on the store itself rather than on return
// values alone.
struct Fixture : test::SalesFixture {
    std::unique_ptr<InvoiceData> data;
    std::unique_ptr<InvoiceLines> lines;

    // Defaults to 10 in hand and sale type i0. The export tests pass i1, and the one-off and
    // unplaced-order tests pass 0 so that no line can draw on stock.
    explicit Fixture(double inHand = 10, const QString &saleType = S("i0"))
        : SalesFixture(QDateTime(QDate(2026, 3, 2), QTime(9, 30)))
    {
        // Document 500 is what invoice(), rows() and location() refer to. The sale type reaches it
        // through the SaleType field, and the conversion tests expect its location to end up as A.
        openDocument(500, 2, S("A"), Row{{S("SaleType"), saleType}});
        // The stock record carries bin B12, which the put-back question names. It also carries vat
        // code v1, which differs from the v0 on every pick, so a test can see that the record's
        // code wins.
        addPart(kPart, S("ABC1"), inHand, 0.0,
                Row{{S("Description"), S("OIL FILTER")}, {S("Buy in lots of"), 1}, {S("Vat Code"), S("v1")},
                    {S("Bin"), S("B12")}, {S("Cost Price"), QVariant::fromValue(Money::fromDouble(4))},
                    {S("Retail Price"), QVariant::fromValue(Money::fromDouble(9))}});
        // Built only after the document and stock exist. The members are destroyed in reverse
        // order, so lines, which holds references to data and services, goes before data does.
        data = std::make_unique<InvoiceData>(*s, clock);
        lines = std::make_unique<InvoiceLines>(*data, *services);
        // The write-off test expects the movement's Name column to read BENCH1, so this name
        // reaches the Tracer row in upper case.
        lines->setComputerName(S("bench1"));
    }

    // A valid stocked pick of kPart at cost 4 with vat v0, of type s1 unless told otherwise. A
    // negative quantity makes it a credit, and a fractional one exercises the rounding of
    // quantities.
    static PickedPart part(double qty, const QString &type = S("s1"))
    {
        PickedPart p;
        p.valid = true;
        p.partId = kPart;
        p.partNo = S("ABC1");
        p.lineType = type;
        p.quantity = qty;
        p.cost = Money::fromDouble(4);
        p.description = S("OIL FILTER");
        p.supplier = S("NONE");
        p.vatCode = S("v0");
        return p;
    }

    // A pick with no part id and type s8. It is the kind of line that insert mode and the
    // text-item tests treat as a text item.
    static PickedPart text(const QString &description)
    {
        PickedPart p;
        p.valid = true;
        p.lineType = S("s8");
        p.partNo = S("NOTE");
        p.description = description;
        p.vatCode = S("v0");
        return p;
    }

    /// The document becomes an estimate whose lines hold no stock.
    void makeEstimate() { s->update(S("Invhead"), Row{{S("Location"), S("E")}}, {{S("Invoice #"), S("="), 500}}); }
    // Reads the document header's Location, which makeEstimate sets to E and a successful
    // conversion sets back to a real location.
    QString location() { return s->findKey(S("Invhead"), {500})->text(S("Location")); }
    /// Each order of the part as {Qty to Order, OneOff, Invoice #}, in table order.
    QList<QList<int>> orders()
    {
        QList<QList<int>> out;
        // Sorted by Order #, so the first entry is the order that existed before the test acted
        // and later entries are the orders the code created.
        for (const Row &o : s->select(S("Orders"), {{S("Part ID"), S("="), kPart}}, {{S("Order #")}}))
            out << QList<int>{o.integer(S("Qty to Order")), o.integer(S("OneOff")), o.integer(S("Invoice #"))};
        return out;
    }

    // Dereferences the lookup without a check, so it may only be used while the stock record
    // exists. The unstocked conversion case therefore guards its stock checks with stocked.
    Row stock() { return *s->findKey(S("Stock"), {kPart}); }
    double inHand() { return stock().number(S("Stock In Hand")); }
    double allocated() { return stock().number(S("Allocated")); }

    // Sorted by Line #, which lets numbers() and descriptions() be compared as whole ordered lists
    // and indexed by position.
    std::vector<Row> rows() { return s->select(S("InvLine"), {{S("Invoice #"), S("="), 500}}, {{S("Line #")}}); }
    QList<double> numbers()
    {
        QList<double> out;
        for (const Row &r : rows())
            out << r.number(S("Line #"));
        return out;
    }
    QStringList descriptions()
    {
        QStringList out;
        for (const Row &r : rows())
            out << r.text(S("Description"));
        return out;
    }
};

// An invoice rather than an estimate, with stock adjustment on. The test that builds {500,
// estimate, false} for its estimate and adjustment-off cases shows which field is which.
LinesDocument invoice()
{
    return {500, false, true};
}

/// A second workstation on the same store, with its own open document 501.
struct OtherWorkstation {
    // Its own store connection on the same TestStore, so its session's record locks compete with
    // the fixture's locks.
    std::unique_ptr<store::Store> s;
    ScriptedPrompter prompter;
    std::unique_ptr<store::Sessions> sessions;
    std::unique_ptr<InvoiceData> data;
    std::unique_ptr<EditorServices> services;
    std::unique_ptr<InvoiceLines> lines;

    // Inserts its own document 501 at location A and registers a session under a different
    // identity. It then builds a separate InvoiceData, EditorServices and InvoiceLines, so a sale
    // made here changes the shared stock record the way another workstation's sale would.
    explicit OtherWorkstation(Fixture &f)
    {
        s = f.ts.open();
        s->insert(S("Invhead"), Row{{S("Invoice #"), 501}, {S("Customer ID"), 2}, {S("Location"), S("A")},
                                    {S("SaleType"), S("i0")}});
        sessions = std::make_unique<store::Sessions>(*s, store::Sessions::Identity{S("bay2"), S("bob"), 2, f.clock.now()},
                                                     f.clock);
        data = std::make_unique<InvoiceData>(*s, f.clock);
        services = std::make_unique<EditorServices>(*s, prompter, f.clock, f.waiter);
        // The session is attached before InvoiceLines is constructed over these services.
        services->sessions = sessions.get();
        lines = std::make_unique<InvoiceLines>(*data, *services);
    }
};

} // namespace

// Each test builds a fresh Fixture, so the store, stock figures, log and scripted prompts never
// carry from one test to the next.
class TestInvoiceLines : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Worked rows. With 10 in hand, taking 3 leaves 7 in hand and 3 allocated. With 3 in hand,
    // taking 5 floors in hand at 0 and still allocates all 5, and the log then reports NIL STOCK
    // POSITION, as it also does when exactly 3 of 3 are taken. A quantity of 1.254 is kept as
    // 1.25, leaving 0.75 in hand.
    void shouldMoveTheQuantityFromInHandToAllocated_data()
    {
        QTest::addColumn<double>("inHand");
        QTest::addColumn<double>("qty");
        QTest::addColumn<double>("expInHand");
        QTest::addColumn<double>("expAllocated");
        QTest::addColumn<QString>("expLog");
        QTest::newRow("enough") << 10.0 << 3.0 << 7.0 << 3.0 << S("500 - INVOICE ADDED - ABC1 x 3 = 7");
        QTest::newRow("nil stock") << 3.0 << 5.0 << 0.0 << 5.0 << S("500 - INVOICE ADDED - ABC1 x 5 from NIL STOCK POSITION");
        QTest::newRow("exactly all") << 3.0 << 3.0 << 0.0 << 3.0 << S("500 - INVOICE ADDED - ABC1 x 3 from NIL STOCK POSITION");
        QTest::newRow("half") << 2.0 << 0.5 << 1.5 << 0.5 << S("500 - INVOICE ADDED - ABC1 x 0.5 = 1.5");
        QTest::newRow("quarter") << 2.0 << 1.254 << 0.75 << 1.25 << S("500 - INVOICE ADDED - ABC1 x 1.25 = 0.75");
    }
    // Adds one line, checks the stock movement, the log, the stored line and that the stock lock
    // was released. It then deletes the line with put back and expects in hand plus allocated to
    // return to in hand. In the nil stock row that gives back 0 + 5 = 5, more than the 3 there
    // were.
    void shouldMoveTheQuantityFromInHandToAllocated()
    {
        QFETCH(double, inHand);
        QFETCH(double, qty);
        QFETCH(double, expInHand);
        QFETCH(double, expAllocated);
        QFETCH(QString, expLog);
        Fixture f(inHand);
        const auto out = f.lines->addLine(invoice(), Fixture::part(qty));
        QCOMPARE(out.kind, AddLineOutcome::Kind::Added);
        QCOMPARE(f.inHand(), expInHand);
        QCOMPARE(f.allocated(), expAllocated);
        QCOMPARE(f.log.value(0), expLog);
        const auto rows = f.rows();
        QCOMPARE(rows.size(), std::size_t(1));
        // The stored line quantity equals what was allocated, so in the quarter row the line holds
        // 1.25, not the 1.254 that was picked.
        QCOMPARE(rows[0].number(S("Quantity")), expAllocated);
        QCOMPARE(rows[0].text(S("Vat Code")), S("v1")); // the stock record's code wins
        // The line is stored with no unit price of its own.
        QVERIFY(rows[0].isNull(S("Unit Price")));
        // After addLine returns, no session holds the stock record.
        QVERIFY(!f.sessions->isLockedByAnyone(S("Stock"), kPart));
        // AND deleting it with "put back" gives all of it back, however little was in hand
        f.prompter.expectAsk(lines_text::putBackIntoStock(S("ABC1"), S("B12")), Answer::Yes);
        QCOMPARE(f.lines->deleteLine(invoice(), 0).kind, DeleteLineOutcome::Kind::Deleted);
        QCOMPARE(f.inHand(), expInHand + expAllocated);
        QCOMPARE(f.allocated(), 0.0);
        QVERIFY(f.rows().empty());
        // Only the prefix is checked because the quantity written after it differs between rows.
        QVERIFY(f.log.last().startsWith(S("500 - DELETED from INVOICE - ABC1 x ")));
        QVERIFY(f.prompter.verifyDone());
    }

    // The estimate row logs the add with the unchanged in-hand figure and NO CHANGE. The
    // adjustment-off row logs nothing, so log.value(0) returns an empty QString.
    void shouldChangeNoStockOnAnEstimateOrWithAdjustmentOff_data()
    {
        QTest::addColumn<bool>("estimate");
        QTest::addColumn<QString>("expLog");
        QTest::newRow("estimate") << true << S("500 - ESTIMATE ADDED - ABC1 x 5 = 3 NO CHANGE");
        QTest::newRow("adjustment off") << false << QString();
    }
    // Nothing is scripted for the delete. Because verifyDone passes, the put-back question is not
    // asked when the document does not move stock.
    void shouldChangeNoStockOnAnEstimateOrWithAdjustmentOff()
    {
        QFETCH(bool, estimate);
        QFETCH(QString, expLog);
        Fixture f(3);
        const LinesDocument doc{500, estimate, false};
        QCOMPARE(f.lines->addLine(doc, Fixture::part(5)).kind, AddLineOutcome::Kind::Added);
        QCOMPARE(f.inHand(), 3.0);
        QCOMPARE(f.allocated(), 0.0);
        QCOMPARE(f.log.value(0), expLog);
        QCOMPARE(f.lines->deleteLine(doc, 0).kind, DeleteLineOutcome::Kind::Deleted);
        QCOMPARE(f.inHand(), 3.0);
        QVERIFY(f.rows().empty());
        QVERIFY(f.prompter.verifyDone());
    }

    // Two lines of 1 leave 8 in hand and 2 allocated before another session takes the stock
    // record's lock.
    void shouldKeepNoLineWhenTheStockRecordIsHeldElsewhere()
    {
        Fixture f(10);
        QCOMPARE(f.lines->addLine(invoice(), Fixture::part(1)).kind, AddLineOutcome::Kind::Added);
        QCOMPARE(f.lines->addLine(invoice(), Fixture::part(1)).kind, AddLineOutcome::Kind::Added);
        auto other = f.ts.open();
        store::Sessions elsewhere(*other, {S("other"), S("user"), 2, f.clock.now()}, f.clock);
        QVERIFY(elsewhere.tryLock(S("Stock"), kPart));
        // an insert before line 1 must not leave its renumbering behind either
        f.prompter.expectError(lines_text::stockLockRefused());
        // The third argument is the line number to insert at. Although the insert is refused, the
        // lines keep the numbers {0, 1}, so the shift that would make room at 1 is not left in the
        // store.
        QCOMPARE(f.lines->addLine(invoice(), Fixture::part(2), 1.0).kind, AddLineOutcome::Kind::Refused);
        QCOMPARE(f.numbers(), (QList<double>{0, 1}));
        QCOMPARE(f.inHand(), 8.0);
        QCOMPARE(f.allocated(), 2.0);
        // AND a delete that would give the stock back keeps the line as it was
        f.prompter.expectAsk(lines_text::putBackIntoStock(S("ABC1"), S("B12")), Answer::Yes);
        f.prompter.expectError(lines_text::returnLockRefused());
        // The delete asks its question first and only then fails to get the lock. The line, its
        // number and the stock figures all stay as they were.
        QCOMPARE(f.lines->deleteLine(invoice(), 1).kind, DeleteLineOutcome::Kind::Kept);
        QCOMPARE(f.numbers(), (QList<double>{0, 1}));
        QCOMPARE(f.inHand(), 8.0);
        QVERIFY(f.prompter.verifyDone());
    }

    // Six appended lines take the numbers 0 through 5. The hand-made line at 3.01 then acts as the
    // second line of the item at 3.
    void shouldNumberLinesAfterTheLastAndRenumberInInsertMode()
    {
        Fixture f(100);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(f.lines->addLine(invoice(), Fixture::part(1)).lineNo, double(i));
        // a text item's second line sits at 3.01 and moves with its first
        f.s->insert(S("InvLine"), Row{{S("Invoice #"), 500}, {S("Line #"), 3.01}, {S("Type #"), S("s8")},
                                      {S("Description"), S("MORE")}});
        // The next number follows the last whole number, 5, so the fractional 3.01 line does not
        // move it.
        QCOMPARE(f.lines->nextLineNumber(500), 6.0);
        // Inserting at 3 shifts 3, 3.01, 4 and 5 up by one to 4, 4.01, 5 and 6, keeping the
        // fraction. The new text line then takes 3.
        const auto out = f.lines->addLine(invoice(), Fixture::text(S("NEW")), 3.0);
        QCOMPARE(out.lineNo, 3.0);
        QCOMPARE(f.numbers(), (QList<double>{0, 1, 2, 3, 4, 4.01, 5, 6}));
        QCOMPARE(f.descriptions().value(3), S("NEW"));
        QCOMPARE(f.descriptions().value(5), S("MORE"));
        // a line number is found to two places
        QVERIFY(SameLineNumber(4.01, 4.0100000001));
        QVERIFY(!SameLineNumber(4.01, 4.02));
        // Deleting the fractional line leaves the whole numbers as they were, with no gap to
        // close.
        QCOMPARE(f.lines->deleteLine(invoice(), 4.0100000001).kind, DeleteLineOutcome::Kind::Deleted);
        QCOMPARE(f.numbers(), (QList<double>{0, 1, 2, 3, 4, 5, 6}));
    }

    // Sale type i1 together with an Export row for ABC1 makes addLine follow the part's line with
    // two note lines.
    void shouldAddTheNoteLinesOfAnExportSale()
    {
        Fixture f(100, S("i1"));
        f.s->insert(S("Export"), Row{{S("PartNo"), S("ABC1")}, {S("CC"), S("8421230000")}});
        for (int i = 0; i < 4; ++i)
            f.s->insert(S("InvLine"), Row{{S("Invoice #"), 500}, {S("Line #"), double(i)}, {S("Type #"), S("s0")},
                                          {S("Description"), S("L%1").arg(i)}});
        // With four existing lines at 0 to 3, the part goes to 4 and its notes to 5 and 5.01. Both
        // notes carry the part's Stock #.
        QCOMPARE(f.lines->addLine(invoice(), Fixture::part(1)).lineNo, 4.0);
        QCOMPARE(f.numbers(), (QList<double>{0, 1, 2, 3, 4, 5, 5.01}));
        // The Export row holds only a commodity code, so the origin note ends after its dash.
        QCOMPARE(f.descriptions().mid(5), (QStringList{S("COMMODITY CODE - 8421230000"), S("COUNTRY OF ORIGIN - ")}));
        QCOMPARE(f.rows()[5].text(S("Stock #")), S("ABC1"));
        QCOMPARE(f.lines->nextLineNumber(500), 6.0);
        // inserted before line 1, the notes do not overwrite the line moved to 2
        QCOMPARE(f.lines->addLine(invoice(), Fixture::part(1), 1.0).lineNo, 1.0);
        QCOMPARE(f.numbers(), (QList<double>{0, 1, 2, 2.01, 3, 4, 5, 6, 7, 7.01}));
        QCOMPARE(f.descriptions().value(4), S("L1"));
    }

    // After adding a 2, the figures are 8 in hand and 2 allocated. After adding a -2 credit, they
    // are 12 in hand and -2 allocated. A sale answered Yes or a credit answered Yes returns to 10
    // and 0. An answer of No followed by a confirmation drops the allocation and leaves in hand
    // where it was. Not confirming, or cancelling, keeps the line and its figures.
    void shouldDeleteAStockedLineByTheAnswersGiven_data()
    {
        QTest::addColumn<double>("qty");
        QTest::addColumn<int>("first");    // Answer
        QTest::addColumn<bool>("sure");    // the second question, when asked
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<double>("expInHand");
        QTest::addColumn<double>("expAllocated");
        QTest::newRow("sale, back to stock") << 2.0 << int(Answer::Yes) << false << true << 10.0 << 0.0;
        QTest::newRow("sale, not to stock") << 2.0 << int(Answer::No) << true << true << 8.0 << 0.0;
        QTest::newRow("sale, not sure") << 2.0 << int(Answer::No) << false << false << 8.0 << 2.0;
        QTest::newRow("sale, cancel") << 2.0 << int(Answer::Cancel) << false << false << 8.0 << 2.0;
        QTest::newRow("credit, adjust") << -2.0 << int(Answer::Yes) << false << true << 10.0 << 0.0;
        QTest::newRow("credit, not adjusted") << -2.0 << int(Answer::No) << true << true << 12.0 << 0.0;
        QTest::newRow("credit, cancel") << -2.0 << int(Answer::Cancel) << false << false << 12.0 << -2.0;
    }
    void shouldDeleteAStockedLineByTheAnswersGiven()
    {
        QFETCH(double, qty);
        QFETCH(int, first);
        QFETCH(bool, sure);
        QFETCH(bool, deleted);
        QFETCH(double, expInHand);
        QFETCH(double, expAllocated);
        Fixture f(10);
        f.lines->addLine(invoice(), Fixture::part(qty));
        const bool credit = qty < 0;
        // A credit gets its own adjustment question in place of the put-back question.
        f.prompter.expectAsk(credit ? lines_text::creditAdjustment() : lines_text::putBackIntoStock(S("ABC1"), S("B12")),
                             Answer(first));
        // The second, are-you-sure question is only asked after No. The sure column is ignored for
        // the other answers.
        if (Answer(first) == Answer::No)
            f.prompter.expectConfirm(credit ? lines_text::creditReallySure() : lines_text::areYouSureRecorded(), sure);
        // Cleared so the log holds only what the delete wrote.
        f.log.clear();
        QCOMPARE(f.lines->deleteLine(invoice(), 0).kind,
                 deleted ? DeleteLineOutcome::Kind::Deleted : DeleteLineOutcome::Kind::Kept);
        QCOMPARE(f.rows().empty(), deleted);
        QCOMPARE(f.inHand(), expInHand);
        QCOMPARE(f.allocated(), expAllocated);
        QVERIFY(f.prompter.verifyDone());
        const auto movements = f.s->select(S("Tracer"), {{S("PartID"), S("="), kPart}});
        // A confirmed write-off records one Tracer movement of the opposite sign to the line. For
        // the sale that is -2 with TtlStock 8 + 0 = 8. For the credit it is +2 with TtlStock 12 +
        // 0 = 12.
        if (Answer(first) == Answer::No && sure) {
            // A write-off records what it leaves: a sale's stock gone, a credit's part on the shelf
            QCOMPARE(movements.size(), std::size_t(1));
            QCOMPARE(movements[0].number(S("Movement")), -qty);
            QCOMPARE(movements[0].number(S("TtlStock")), expInHand + expAllocated);
            QCOMPARE(movements[0].text(S("Name")), S("BENCH1"));
            QCOMPARE(f.log, QStringList{credit ? S("INVOICE DELETED - 500--2 x ABC1 - NOT TO STOCK")
                                               : S("500 - INVOICE LINE DELETED - ABC1 x 2 - NOT TO STOCK")});
        } else {
            QVERIFY(movements.empty());
        }
    }

    // The minimum stock is 4 with 5 in hand. Adding 3 leaves 2 in hand and produces an order for
    // 2, which matches the minimum less in hand. Putting the 3 back brings in hand to 5, above the
    // minimum, and the order goes.
    void shouldRecalculateTheOrderAfterEveryAllocationChange()
    {
        Fixture f(5);
        f.s->update(S("Stock"), Row{{S("Minimum Stock"), 4}}, {{S("Part ID"), S("="), kPart}});
        auto orders = [&] { return f.s->select(S("Orders"), {{S("Part ID"), S("="), kPart}}); };
        f.lines->addLine(invoice(), Fixture::part(3));
        QCOMPARE(orders().size(), std::size_t(1));
        QCOMPARE(orders()[0].integer(S("Qty to Order")), 2);
        f.prompter.expectAsk(lines_text::putBackIntoStock(S("ABC1"), S("B12")), Answer::Yes);
        f.lines->deleteLine(invoice(), 0);
        QVERIFY(orders().empty());
        // an estimate leaves the order alone
        f.lines->addLine({500, true, true}, Fixture::part(3));
        QVERIFY(orders().empty());
        QVERIFY(f.prompter.verifyDone());
    }

    // One-off pick of 5 from supplier MAIN against an existing FAST order for ABC1. An unplaced
    // order is attached and raised to 5 if it is smaller (2 becomes 5) or kept if it is larger (8
    // stays 8). A placed order smaller than 5 is skipped without a question and a new MAIN order
    // for 5 is added. A larger placed order prompts: Yes attaches it, No adds a new order, and
    // Cancel adds neither the line nor an order.
    void shouldAttachOrRaiseTheOrderOfAOneOffLine_data()
    {
        QTest::addColumn<bool>("placed");
        QTest::addColumn<int>("existingQty");
        QTest::addColumn<int>("answer"); // -1: no question
        QTest::addColumn<bool>("added");
        QTest::addColumn<bool>("existingUsed");
        QTest::addColumn<int>("existingQtyAfter");
        QTest::addColumn<int>("orders");
        QTest::newRow("unplaced raised") << false << 2 << -1 << true << true << 5 << 1;
        QTest::newRow("unplaced big enough") << false << 8 << -1 << true << true << 8 << 1;
        QTest::newRow("placed short skipped") << true << 1 << -1 << true << false << 1 << 2;
        QTest::newRow("placed, yes") << true << 10 << int(Answer::Yes) << true << true << 10 << 1;
        QTest::newRow("placed, no") << true << 10 << int(Answer::No) << true << false << 10 << 2;
        QTest::newRow("placed, cancel") << true << 10 << int(Answer::Cancel) << false << false << 10 << 1;
    }
    void shouldAttachOrRaiseTheOrderOfAOneOffLine()
    {
        QFETCH(bool, placed);
        QFETCH(int, existingQty);
        QFETCH(int, answer);
        QFETCH(bool, added);
        QFETCH(bool, existingUsed);
        QFETCH(int, existingQtyAfter);
        QFETCH(int, orders);
        Fixture f(0);
        f.s->insert(S("Supplier"), Row{{S("Supplier #"), S("FAST")}, {S("Name"), S("FAST PARTS")}});
        Row order{{S("Supplier #"), S("FAST")}, {S("Part #"), S("ABC1")}, {S("Part ID"), kPart},
                  {S("Qty to Order"), existingQty}, {S("OneOff"), 0}};
        if (placed) {
            order.set(S("Date Ordered"), QDate(2026, 3, 1));
            order.set(S("Due"), QDate(2026, 3, 4));
        }
        const qint64 existing = f.s->insert(S("Orders"), order);
        Q_UNUSED(existing);
        if (answer >= 0)
            f.prompter.expectAsk(lines_text::oneOffExistingOrder(S("FAST PARTS"), QDate(2026, 3, 1), QDate(2026, 3, 4),
                                                                 S("MAIN AGENT LIST PRICES")),
                                 Answer(answer));
        // Type s5 with 0 in hand, so the line is added without touching stock, as the in-hand
        // check below confirms.
        auto p = Fixture::part(5, S("s5"));
        p.supplier = S("MAIN");
        p.retail = Money::fromDouble(12.5);
        const auto out = f.lines->addLine(invoice(), p);
        QCOMPARE(out.kind, added ? AddLineOutcome::Kind::Added : AddLineOutcome::Kind::Cancelled);
        QVERIFY(f.prompter.verifyDone());
        QCOMPARE(f.rows().size(), std::size_t(added ? 1 : 0));
        QCOMPARE(f.inHand(), 0.0); // a one-off line holds no stock
        const auto all = f.s->select(S("Orders"), {{S("Part ID"), S("="), kPart}}, {{S("Order #")}});
        QCOMPARE(int(all.size()), orders);
        // all[0] is the pre-existing FAST order because the orders are sorted by Order #. Attached
        // means it now points at document 500 with OneOff equal to the line's 5.
        QCOMPARE(all[0].integer(S("Qty to Order")), existingQtyAfter);
        QCOMPARE(all[0].integer(S("Invoice #")), existingUsed ? 500 : 0);
        QCOMPARE(all[0].integer(S("OneOff")), existingUsed ? 5 : 0);
        if (orders == 2) {
            QCOMPARE(all[1].integer(S("Invoice #")), 500);
            QCOMPARE(all[1].integer(S("Qty to Order")), 5);
            QCOMPARE(all[1].integer(S("OneOff")), 5);
            QCOMPARE(all[1].text(S("Supplier #")), S("MAIN"));
        }
        if (added) {
            QCOMPARE(f.rows()[0].text(S("Stock #")), S("ABC1"));
            QVERIFY(f.rows()[0].isNull(S("Unit Price"))); // the part has a stock record
        }
    }

    // The stock line is stored first. The check then applies only on delete, to a line whose
    // description equals the specially-ordered text.
    void shouldRefuseToDeleteASpeciallyOrderedItem()
    {
        Fixture f(10);
        auto p = Fixture::part(1);
        p.description = lines_text::speciallyOrderedItem();
        f.lines->addLine(invoice(), p);
        f.prompter.expectWarn(lines_text::speciallyOrderedNotStocked());
        // The delete warns and keeps the line without asking about stock, as the single scripted
        // warning shows.
        QCOMPARE(f.lines->deleteLine(invoice(), 0).kind, DeleteLineOutcome::Kind::Kept);
        QCOMPARE(f.rows().size(), std::size_t(1));
        QVERIFY(f.prompter.verifyDone());
    }

    // Deleting a one-off line whose order is linked to document 500. A Yes on an unplaced order
    // leaves no NONE order linked to 500. A Yes on a placed order keeps the order but clears its
    // Invoice #. A No keeps both the line and the link.
    void shouldDeleteOrUnlinkTheOrderOfAOneOffLine_data()
    {
        QTest::addColumn<bool>("placed");
        QTest::addColumn<bool>("yes");
        QTest::newRow("unplaced, yes") << false << true;
        QTest::newRow("unplaced, no") << false << false;
        QTest::newRow("placed, yes") << true << true;
        QTest::newRow("placed, no") << true << false;
    }
    void shouldDeleteOrUnlinkTheOrderOfAOneOffLine()
    {
        QFETCH(bool, placed);
        QFETCH(bool, yes);
        Fixture f(0);
        Row order{{S("Supplier #"), S("NONE")}, {S("Part #"), S("ABC1")}, {S("Part ID"), kPart},
                  {S("Qty to Order"), 2}, {S("OneOff"), 2}, {S("Invoice #"), 500}};
        if (placed)
            order.set(S("Date Ordered"), QDate(2026, 3, 1));
        f.s->insert(S("Orders"), order);
        f.s->insert(S("InvLine"), Row{{S("Invoice #"), 500}, {S("Line #"), 0.0}, {S("Part ID"), kPart},
                                      {S("Type #"), S("s5")}, {S("Quantity"), 2.0}, {S("Description"), S("OIL FILTER")}});
        // The question differs by whether the order has a Date Ordered.
        f.prompter.expectConfirm(placed ? lines_text::oneOffPlaced() : lines_text::oneOffNotPlaced(), yes);
        QCOMPARE(f.lines->deleteLine(invoice(), 0).kind,
                 yes ? DeleteLineOutcome::Kind::Deleted : DeleteLineOutcome::Kind::Kept);
        QCOMPARE(f.rows().empty(), yes);
        // Limited to supplier NONE so that only the order inserted here is examined.
        const auto orders = f.s->select(S("Orders"), {{S("Part ID"), S("="), kPart}, {S("Supplier #"), S("="), S("NONE")}});
        if (!yes) {
            QCOMPARE(orders.size(), std::size_t(1));
            QCOMPARE(orders[0].integer(S("Invoice #")), 500);
        } else if (placed) {
            QCOMPARE(orders.size(), std::size_t(1));
            QVERIFY(orders[0].isNull(S("Invoice #")));
            QVERIFY(f.log.value(0).startsWith(S("ONE OFF order for ABC1 deleted from invoice for ")));
            QVERIFY(f.log.value(0).endsWith(S("but ORDERED")));
        } else {
            for (const Row &o : orders)
                QVERIFY(o.integer(S("Invoice #")) != 500);
            QVERIFY(f.log.value(0).startsWith(S("ONE OFF order for ABC1 deleted from invoice for ")));
        }
        QVERIFY(f.prompter.verifyDone());
    }

    // A pick with neither a part id nor the text type adds nothing. Labour of type s2 is added,
    // asks for focus on its staff field, and stores the staff number given on the pick.
    void shouldAddNothingForAPickWithoutPartOrText()
    {
        Fixture f(10);
        auto p = Fixture::part(1, S("s0"));
        p.partId.clear();
        QCOMPARE(f.lines->addLine(invoice(), p).kind, AddLineOutcome::Kind::NotAdded);
        auto labour = Fixture::part(1.5, S("s2"));
        labour.staff = 4;
        const auto out = f.lines->addLine(invoice(), labour);
        QVERIFY(out.focusStaff);
        QCOMPARE(f.rows().size(), std::size_t(1));
        QCOMPARE(f.rows()[0].integer(S("Staff #")), 4);
        // Only stocked lines move stock: the labour line leaves 10 in hand.
        QCOMPARE(f.inHand(), 10.0); // only stocked lines move stock
    }

    // ---- editing a line ----------------------------------------------------------------------

    void shouldPutTheEditedLineBackAsItWasOnCancel()
    {
        // The line is given a hand-typed price and description, so the test can check that
        // cancelling restores the exact row and not one rebuilt from the pick.
        Fixture f(10);
        auto p = Fixture::part(2);
        f.lines->addLine(invoice(), p);
        // a price typed on the line, and a description of its own
        f.s->update(S("InvLine"), Row{{S("Unit Price"), QVariant::fromValue(Money::fromDouble(7.25))},
                                      {S("Description"), S("OIL FILTER - SPECIAL")}},
                    {{S("Invoice #"), S("="), 500}});
        const Row before = f.rows()[0];
        f.log.clear();

        // beginEdit takes the line out of the document and returns its 2 to stock (10 in hand, 0
        // allocated). It keeps the stock record locked until the edit ends.
        const auto begun = f.lines->beginEdit(invoice(), 0);
        QCOMPARE(begun.kind, BeginEditOutcome::Kind::Returned);
        QVERIFY(f.rows().empty());
        QCOMPARE(f.inHand(), 10.0);
        QCOMPARE(f.allocated(), 0.0);
        // the stock record stays held until the edit ends
        auto other = f.ts.open();
        store::Sessions elsewhere(*other, {S("other"), S("user"), 2, f.clock.now()}, f.clock);
        QVERIFY(!elsewhere.tryLock(S("Stock"), kPart));

        // Cancelling restores the saved row with its number, price, description and vat code, and
        // allocates the 2 again. After that the lock is released, which is why the other session
        // can now take it.
        f.lines->cancelEdit(invoice(), *begun.edit);
        const auto rows = f.rows();
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0].value(S("Unit Price")).value<Money>(), Money::fromDouble(7.25));
        QCOMPARE(rows[0].text(S("Description")), S("OIL FILTER - SPECIAL"));
        QCOMPARE(rows[0].number(S("Line #")), before.number(S("Line #")));
        QCOMPARE(rows[0].text(S("Vat Code")), before.text(S("Vat Code")));
        QCOMPARE(f.inHand(), 8.0);
        QCOMPARE(f.allocated(), 2.0);
        QVERIFY(elsewhere.tryLock(S("Stock"), kPart));
        QVERIFY(f.prompter.verifyDone());
    }

    // The middle labour line carries staff 7. The stocked lines of 1 on either side show that only
    // the edited line changes.
    void shouldReplaceTheEditedLineAtItsNumberWithItsStaff()
    {
        Fixture f(10);
        auto labour = Fixture::part(1, S("s2"));
        labour.partId = S("LAB");
        labour.staff = 7;
        f.lines->addLine(invoice(), Fixture::part(1));
        f.lines->addLine(invoice(), labour);
        f.lines->addLine(invoice(), Fixture::part(1));
        const auto begun = f.lines->beginEdit(invoice(), 1);
        QCOMPARE(begun.kind, BeginEditOutcome::Kind::Returned);
        // The edit reports the line's staff so it can be preset.
        QCOMPARE(begun.edit->staffPreset, 7);
        // The replacement pick is built without setting a staff number, yet the stored line below
        // keeps staff 7.
        auto pick = Fixture::part(3, S("s2"));
        pick.partId = S("LAB");
        pick.description = S("BRAKES");
        // The replacement takes the edited line's number 1 rather than being appended.
        QCOMPARE(f.lines->finishEdit(invoice(), *begun.edit, pick).kind, AddLineOutcome::Kind::Added);
        QCOMPARE(f.numbers(), (QList<double>{0, 1, 2}));
        QCOMPARE(f.rows()[1].text(S("Description")), S("BRAKES"));
        QCOMPARE(f.rows()[1].number(S("Quantity")), 3.0);
        QCOMPARE(f.rows()[1].integer(S("Staff #")), 7);
        QCOMPARE(f.inHand(), 8.0); // the stocked lines around it are untouched
    }

    // Starting an edit has to return the stock first. With the record locked elsewhere it is
    // refused, and the line and the 8/2 figures stay as they were.
    void shouldKeepTheLineWhenItsStockCannotBeReturned()
    {
        Fixture f(10);
        f.lines->addLine(invoice(), Fixture::part(2));
        auto other = f.ts.open();
        store::Sessions elsewhere(*other, {S("other"), S("user"), 2, f.clock.now()}, f.clock);
        QVERIFY(elsewhere.tryLock(S("Stock"), kPart));
        f.prompter.expectError(lines_text::returnLockRefused());
        QCOMPARE(f.lines->beginEdit(invoice(), 0).kind, BeginEditOutcome::Kind::Refused);
        QCOMPARE(f.rows().size(), std::size_t(1));
        QCOMPARE(f.inHand(), 8.0);
        QCOMPARE(f.allocated(), 2.0);
        QVERIFY(f.prompter.verifyDone());
    }

    // The edit has already returned the 2. The replacement part P000002 is locked elsewhere, so
    // finishEdit is refused and the original kPart line is put back with its 2 allocated again.
    void shouldPutTheLineBackWhenTheReplacementIsRefused()
    {
        Fixture f(10);
        f.s->insert(S("Stock"), Row{{S("Part ID"), S("P000002")}, {S("Stock #"), S("XYZ9")}, {S("Type #"), S("s1")},
                                    {S("Stock In Hand"), 5.0}, {S("Allocated"), 0.0}, {S("Vat Code"), S("v1")}});
        f.lines->addLine(invoice(), Fixture::part(2));
        const auto begun = f.lines->beginEdit(invoice(), 0);
        auto other = f.ts.open();
        store::Sessions elsewhere(*other, {S("other"), S("user"), 2, f.clock.now()}, f.clock);
        QVERIFY(elsewhere.tryLock(S("Stock"), S("P000002")));
        auto pick = Fixture::part(1);
        pick.partId = S("P000002");
        pick.partNo = S("XYZ9");
        f.prompter.expectError(lines_text::stockLockRefused());
        QCOMPARE(f.lines->finishEdit(invoice(), *begun.edit, pick).kind, AddLineOutcome::Kind::Refused);
        QCOMPARE(f.rows().size(), std::size_t(1));
        QCOMPARE(f.rows()[0].text(S("Part ID")), kPart);
        QCOMPARE(f.inHand(), 8.0);
        QCOMPARE(f.allocated(), 2.0);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldSendOneOffAndTextLinesElsewhere()
    {
        Fixture f(10);
        f.s->insert(S("InvLine"), Row{{S("Invoice #"), 500}, {S("Line #"), 0.0}, {S("Part ID"), kPart},
                                      {S("Type #"), S("s5")}, {S("Quantity"), 1.0}});
        f.s->insert(S("InvLine"), Row{{S("Invoice #"), 500}, {S("Line #"), 1.0}, {S("Type #"), S("s8")}});
        f.s->insert(S("InvLine"), Row{{S("Invoice #"), 500}, {S("Line #"), 1.01}, {S("Type #"), S("s8")}});
        f.prompter.expectInform(lines_text::oneOffNotEditable());
        // A one-off line cannot be edited here: the user is informed and the line stays.
        QCOMPARE(f.lines->beginEdit(invoice(), 0).kind, BeginEditOutcome::Kind::NotEditable);
        // Starting from the item's second line reports the text item by its whole number 1 and
        // removes nothing, as the unchanged row count shows.
        const auto text = f.lines->beginEdit(invoice(), 1.01);
        QCOMPARE(text.kind, BeginEditOutcome::Kind::TextItem);
        QCOMPARE(text.textItem, 1);
        QCOMPARE(f.rows().size(), std::size_t(3));
        QVERIFY(f.prompter.verifyDone());
    }

    // An export sale where only the replacement part XYZ9 has an Export row, with code 123.
    void shouldKeepTheExportNotesOfAReplacedLine()
    {
        Fixture f(10, S("i1"));
        f.s->insert(S("Export"), Row{{S("PartNo"), S("XYZ9")}, {S("CC"), S("123")}});
        f.s->insert(S("Stock"), Row{{S("Part ID"), S("P000002")}, {S("Stock #"), S("XYZ9")}, {S("Type #"), S("s1")},
                                    {S("Stock In Hand"), 5.0}, {S("Allocated"), 0.0}, {S("Vat Code"), S("v1")}});
        f.lines->addLine(invoice(), Fixture::part(1));
        // Edits whichever line lies above 1.005, which is the second note line at 1.01.
        f.s->update(S("InvLine"), Row{{S("Description"), S("COUNTRY OF ORIGIN - JAPAN")}},
                    {{S("Invoice #"), S("="), 500}, {S("Line #"), S(">"), 1.005}});
        const auto begun = f.lines->beginEdit(invoice(), 0);
        auto pick = Fixture::part(1);
        pick.partId = S("P000002");
        pick.partNo = S("XYZ9");
        // After the replacement the notes are still at 1 and 1.01. The commodity note shows XYZ9's
        // code, the hand-edited origin note keeps its text, and the notes carry XYZ9 as their
        // Stock #.
        QCOMPARE(f.lines->finishEdit(invoice(), *begun.edit, pick).kind, AddLineOutcome::Kind::Added);
        QCOMPARE(f.numbers(), (QList<double>{0, 1, 1.01}));
        QCOMPARE(f.descriptions().mid(1), (QStringList{S("COMMODITY CODE - 123"), S("COUNTRY OF ORIGIN - JAPAN")}));
        QCOMPARE(f.rows()[2].text(S("Stock #")), S("XYZ9"));
    }

    // ---- converting an estimate ----------------------------------------------------------------

    void shouldPutAnEstimatesPartsOnStockOrOnOrder_data()
    {
        // In existing, an empty list means no order. Otherwise the entries are quantity, OneOff,
        // Invoice # (0 for none) and a placed flag. Each expected order is given as {Qty to Order,
        // OneOff, Invoice #}.
        QTest::addColumn<bool>("stocked");        // the part has a stock record
        QTest::addColumn<QString>("type");        // the estimate line's type
        QTest::addColumn<double>("qty");
        QTest::addColumn<QList<int>>("existing"); // an order already there: Qty, OneOff, Invoice #, placed
        QTest::addColumn<QString>("expType");
        QTest::addColumn<QString>("expDescription");
        QTest::addColumn<QList<QList<int>>>("expOrders");
        QTest::addColumn<double>("expInHand");
        const QList<int> none;
        const QString mine = S("OIL FILTER");
        // With enough stock the line stays s1 and takes its 3 from stock: 10 - 3 = 7. An s8 line
        // with a part becomes s1 and takes 1.5: 10 - 1.5 = 8.5.
        QTest::newRow("enough in stock") << true << S("s1") << 3.0 << none << S("s1") << mine << QList<QList<int>>{} << 7.0;
        QTest::newRow("catalogue line from stock")
            << true << S("s8") << 1.5 << none << S("s1") << mine << QList<QList<int>>{} << 8.5;
        // Twelve wanted with 10 in hand: the line becomes s5, a one-off order for 12 is raised for
        // document 500, and stock is not touched.
        QTest::newRow("short of stock") << true << S("s1") << 12.0 << none << S("s5") << S("ORDERED 02/03/2026 - NONE (5)")
                                        << QList<QList<int>>{{12, 12, 500}} << 10.0;
        // With no stock record, 1.25 is ordered as 2 from MAIN, the supplier given by the Partnos
        // row.
        QTest::newRow("no stock record, rounded up") << false << S("s1") << 1.25 << none << S("s5")
                                                     << S("ORDERED 02/03/2026 - MAIN (5)")
                                                     << QList<QList<int>>{{2, 2, 500}} << 0.0;
        // A placed order for 4 with no document is assigned to 500 with OneOff 2. The description
        // then uses that order's date, not today's.
        QTest::newRow("free placed order assigned") << false << S("s1") << 2.0 << QList<int>{4, 0, 0, 1} << S("s5")
                                                    << S("ORDERED 20/02/2026 - MAIN (5)")
                                                    << QList<QList<int>>{{4, 2, 500}} << 0.0;
        // Another document's order for 6, of which 2 are its one-off, is split. Three stay with
        // document 600, and 3 move to 500 with OneOff 3.
        QTest::newRow("another document's order split")
            << false << S("s1") << 3.0 << QList<int>{6, 2, 600, 0} << S("s5") << S("ORDERED 02/03/2026 - MAIN (5)")
            << QList<QList<int>>{{3, 2, 600}, {3, 3, 500}} << 0.0;
        // An unplaced order for 3 with OneOff 2 and no document is left as it was, and a new order
        // of 2 is raised for document 500.
        QTest::newRow("free order too small") << false << S("s1") << 2.0 << QList<int>{3, 2, 0, 0} << S("s5")
                                              << S("ORDERED 02/03/2026 - MAIN (5)")
                                              << QList<QList<int>>{{3, 2, 0}, {2, 2, 500}} << 0.0;
    }
    void shouldPutAnEstimatesPartsOnStockOrOnOrder()
    {
        QFETCH(bool, stocked);
        QFETCH(QString, type);
        QFETCH(double, qty);
        QFETCH(QList<int>, existing);
        QFETCH(QString, expType);
        QFETCH(QString, expDescription);
        QFETCH(QList<QList<int>>, expOrders);
        QFETCH(double, expInHand);
        // Ten in hand, then the document is turned into an estimate so the conversion has
        // something to convert.
        Fixture f(10);
        f.makeEstimate();
        // Removing the stock record is what makes the part unstocked. The stock checks below are
        // skipped in that case because stock() would have no row to read.
        if (!stocked)
            f.s->remove(S("Stock"), {{S("Part ID"), S("="), kPart}});
        // Partnos ties ABC1 to supplier MAIN, and Source gives MAIN's re-order quantity for the
        // part.
        f.s->insert(S("Partnos"), Row{{S("Supplier #"), S("MAIN")}, {S("Part #"), S("ABC1")}, {S("Part ID"), kPart}});
        f.s->insert(S("Source"), Row{{S("Supplier #"), S("MAIN")}, {S("Part #"), S("ABC1")}, {S("Re-order Quantity"), 5}});
        if (!existing.isEmpty()) {
            Row order{{S("Supplier #"), S("MAIN")}, {S("Part #"), S("ABC1")}, {S("Part ID"), kPart},
                      {S("Qty to Order"), existing[0]}, {S("OneOff"), existing[1]}};
            // An Invoice # of 0 in the row data means the order is left without a document.
            if (existing[2])
                order.set(S("Invoice #"), existing[2]);
            if (existing[3])
                order.set(S("Date Ordered"), QDate(2026, 2, 20));
            f.s->insert(S("Orders"), order);
        }
        f.s->insert(S("InvLine"), Row{{S("Invoice #"), 500}, {S("Line #"), 0.0}, {S("Part ID"), kPart},
                                      {S("Stock #"), S("ABC1")}, {S("Type #"), type}, {S("Quantity"), qty},
                                      {S("Description"), S("OIL FILTER")}});
        // a line without a part is left alone
        f.s->insert(S("InvLine"), Row{{S("Invoice #"), 500}, {S("Line #"), 1.0}, {S("Type #"), S("s2")},
                                      {S("Quantity"), 1.0}, {S("Description"), S("LABOUR")}});

        // Converting into A sets the document's location back to A, which the next line checks.
        QVERIFY(f.lines->convertEstimate(500, S("A")).isDone());
        QCOMPARE(f.location(), S("A"));
        const auto rows = f.rows();
        QCOMPARE(rows[0].text(S("Type #")), expType);
        QCOMPARE(rows[0].text(S("Description")), expDescription);
        QCOMPARE(rows[0].number(S("Quantity")), qty);
        QCOMPARE(rows[1].text(S("Description")), S("LABOUR"));
        QCOMPARE(f.orders(), expOrders);
        QCOMPARE(f.log.value(0), S("CONVERT ESTIMATE to INVOICE 500"));
        if (stocked) {
            QCOMPARE(f.inHand(), expInHand);
            // Only a line that stays s1 holds stock after conversion. It then logs its quantity
            // and the in-hand figure left, for example x 3 = 7.
            QCOMPARE(f.allocated(), expType == S("s1") ? qty : 0.0);
            if (expType == S("s1"))
                QCOMPARE(f.log.value(1), S("500- INVOICE ADDED (Convert) - ABC1 x %1 = %2").arg(qty).arg(expInHand));
            QVERIFY(!f.sessions->isLockedByAnyone(S("Stock"), kPart));
        }
        QVERIFY(f.prompter.verifyDone());
    }

    // With a part prefix of ROV in the System row, conversion only moves the document. The line
    // added with adjustment off stays s1, stock stays at 10, and only the conversion itself is
    // logged.
    void shouldOnlyMoveTheEstimateForAPrefixStartingRov()
    {
        Fixture f(10);
        f.makeEstimate();
        f.s->update(S("System"), Row{{S("Part Prefix"), S("ROV")}}, {});
        f.lines->addLine({500, true, false}, Fixture::part(3));
        f.log.clear();
        QVERIFY(f.lines->convertEstimate(500, S("A")).isDone());
        QCOMPARE(f.location(), S("A"));
        QCOMPARE(f.rows()[0].text(S("Type #")), S("s1"));
        QCOMPARE(f.inHand(), 10.0);
        QCOMPARE(f.log, QStringList{S("CONVERT ESTIMATE to INVOICE 500")});
    }

    void shouldConvertAnEstimateIntoThisWorkstationsLocation_data()
    {
        QTest::addColumn<bool>("heldElsewhere");
        QTest::newRow("converted") << false;
        QTest::newRow("stock held elsewhere") << true;
    }
    void shouldConvertAnEstimateIntoThisWorkstationsLocation()
    {
        QFETCH(bool, heldElsewhere);
        Fixture f(10);
        f.makeEstimate();
        // The registry's ThisComputer filter names location W, which exists in the Location table.
        f.s->insert(S("Location"), Row{{S("Code"), S("W")}, {S("Location"), S("WORKSHOP")}});
        platform::MemoryRegistry registry;
        registry.setValue(S("ThisComputer"), S("Filter"), S("W"));
        f.services->registry = &registry;
        f.lines->addLine({500, true, false}, Fixture::part(3));
        // The editor opens the existing estimate, and chooseLocation leads through the
        // convert-quote confirmation to the conversion.
        InvoiceEditing ed(*f.services);
        QVERIFY(ed.openExisting(500).isDone());
        QVERIFY(ed.isEstimate());
        auto other = f.ts.open();
        store::Sessions elsewhere(*other, {S("other"), S("user"), 2, f.clock.now()}, f.clock);
        if (heldElsewhere)
            QVERIFY(elsewhere.tryLock(S("Stock"), kPart));
        f.prompter.expectConfirm(editor_text::convertQuote(), true);
        if (heldElsewhere)
            f.prompter.expectError(lines_text::stockLockRefused());
        // Although A was chosen, a successful conversion lands in W, this workstation's location,
        // and allocates the 3. When the record is held elsewhere the conversion is refused and the
        // document stays an estimate at E with its stock untouched.
        QCOMPARE(ed.chooseLocation(S("A")).isDone(), !heldElsewhere);
        QCOMPARE(f.location(), heldElsewhere ? S("E") : S("W"));
        QCOMPARE(ed.isEstimate(), heldElsewhere);
        QCOMPARE(f.inHand(), heldElsewhere ? 10.0 : 7.0);
        QCOMPARE(f.allocated(), heldElsewhere ? 0.0 : 3.0);
        QVERIFY(f.prompter.verifyDone());
    }

    // A line of 2 leaves 8 in hand and 2 allocated, and the other workstation's sale of 3 then
    // makes it 5 and 5. A write-off drops this line's 2, leaving 3 allocated, and records -2 with
    // a total of 5 + 3 = 8. A credit of -2 gives 12 and -2, then 9 and 1 after the sale. Leaving
    // it unadjusted records +2 with a total of 9 + 3 = 12. Putting back or adjusting gives 7 in
    // hand.
    void shouldKeepASaleMadeElsewhereWhileTheQuestionsAreOnScreen_data()
    {
        QTest::addColumn<double>("qty");
        QTest::addColumn<QList<int>>("answers"); // the ask, then the confirmation (-1: none)
        QTest::addColumn<double>("expInHand");
        QTest::addColumn<QString>("expMovement");
        QTest::newRow("written off") << 2.0 << QList<int>{int(Answer::No), 1} << 5.0 << S("A -2 ttl 8");
        QTest::newRow("credit not adjusted") << -2.0 << QList<int>{int(Answer::No), 1} << 9.0 << S("A 2 ttl 12");
        QTest::newRow("put back into stock") << 2.0 << QList<int>{int(Answer::Yes), -1} << 7.0 << QString();
        QTest::newRow("credit adjusted") << -2.0 << QList<int>{int(Answer::Yes), -1} << 7.0 << QString();
    }
    void shouldKeepASaleMadeElsewhereWhileTheQuestionsAreOnScreen()
    {
        QFETCH(double, qty);
        QFETCH(QList<int>, answers);
        QFETCH(double, expInHand);
        QFETCH(QString, expMovement);
        // GIVEN a line on this workstation's document (10 in hand before it)
        Fixture f(10);
        QCOMPARE(f.lines->addLine(invoice(), Fixture::part(qty)).kind, AddLineOutcome::Kind::Added);
        OtherWorkstation other(f);
        // Runs while the first question is on screen, so the delete has to read the stock figures
        // after the answer and not before the question.
        auto otherSells = [&] {
            QCOMPARE(other.lines->addLine({501, false, true}, Fixture::part(3)).kind, AddLineOutcome::Kind::Added);
        };
        // WHEN the line is deleted, and another workstation sells 3 of the part while the first
        // question is on screen
        const bool credit = qty < 0;
        f.prompter.expectAsk(credit ? lines_text::creditAdjustment() : lines_text::putBackIntoStock(S("ABC1"), S("B12")),
                             Answer(answers[0]))
            .meanwhile(otherSells);
        // Only the value's sign is used: when it is not negative, the confirmation is scripted and
        // answered yes.
        if (answers[1] >= 0)
            f.prompter.expectConfirm(credit ? lines_text::creditReallySure() : lines_text::areYouSureRecorded(), true);
        QCOMPARE(f.lines->deleteLine(invoice(), 0).kind, DeleteLineOutcome::Kind::Deleted);
        // THEN what is allocated is what the open documents hold: the other workstation's 3
        QCOMPARE(f.allocated(), 3.0);
        QCOMPARE(f.inHand(), expInHand);
        // AND a write-off's movement totals the stock as it now is
        const auto moves = f.s->select(S("tracer"), {}, {{S("TracerNo")}});
        QString movement;
        if (!moves.empty())
            movement = moves.back().text(S("Type")) + S(" ") + QuantityText(moves.back().number(S("Movement")))
                + S(" ttl ") + QuantityText(moves.back().number(S("TtlStock")));
        QCOMPARE(movement, expMovement);
        QVERIFY(!f.sessions->isLockedByAnyone(S("Stock"), kPart));
        QVERIFY(f.prompter.verifyDone());
    }

    // The other workstation's RecordLock holds kPart's stock record for the first delete. While
    // the question is showing, it rewrites the allocation to 1.
    void shouldReturnNothingWhileAnotherWorkstationHoldsTheRecord()
    {
        // GIVEN a line of 2, and another workstation holding the part's record (its issue runs)
        Fixture f(10);
        QCOMPARE(f.lines->addLine(invoice(), Fixture::part(2)).kind, AddLineOutcome::Kind::Added);
        OtherWorkstation other(f);
        auto held = std::make_unique<store::RecordLock>(other.sessions.get(), S("Stock"), kPart);
        QVERIFY(held->owns());
        // WHEN this workstation puts the line back
        f.prompter.expectAsk(lines_text::putBackIntoStock(S("ABC1"), S("B12")), Answer::Yes)
            .meanwhile([&] {
                // the other workstation's issue takes 1 off the allocation while it holds the record
                other.s->update(S("Stock"), Row{{S("Allocated"), 1.0}}, {store::Equals(S("Part ID"), kPart)});
            });
        f.prompter.expectError(lines_text::returnLockRefused());
        // THEN it is refused before anything is read for the change or written
        QCOMPARE(f.lines->deleteLine(invoice(), 0).kind, DeleteLineOutcome::Kind::Kept);
        QCOMPARE(f.rows().size(), std::size_t(1));
        QCOMPARE(f.allocated(), 1.0);
        // AND once the other workstation is done, putting it back starts from its figures
        held.reset();
        f.prompter.expectAsk(lines_text::putBackIntoStock(S("ABC1"), S("B12")), Answer::Yes);
        QCOMPARE(f.lines->deleteLine(invoice(), 0).kind, DeleteLineOutcome::Kind::Deleted);
        QCOMPARE(f.allocated(), -1.0);
        QCOMPARE(f.inHand(), 10.0);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldReviewTheStockLevelBeforeTheOrderCalculation()
    {
        // GIVEN a review that raises the part's minimum to 20
        Fixture f(10);
        QStringList reviewed;
        // A review hook that records each part it is called for and raises that part's minimum to
        // 20.
        f.services->reviewStockLevel = [&](const QString &partId) {
            reviewed << partId;
            f.s->update(S("Stock"), Row{{S("Minimum Stock"), 20}}, {store::Equals(S("Part ID"), partId)});
        };
        // A fresh InvoiceLines is built after the hook is set, and this test uses it instead of
        // the fixture's.
        InvoiceLines lines(*f.data, *f.services);
        // WHEN a line takes 2 and is then put back
        QCOMPARE(lines.addLine(invoice(), Fixture::part(2)).kind, AddLineOutcome::Kind::Added);
        auto ordered = [&] {
            const auto o = f.s->first(S("Orders"), {store::Equals(S("Part ID"), kPart)});
            return o ? o->integer(S("Qty to Order")) : 0;
        };
        // THEN each change was reviewed, and the order calculated from the reviewed minimum
        QCOMPARE(ordered(), 12);
        f.prompter.expectAsk(lines_text::putBackIntoStock(S("ABC1"), S("B12")), Answer::Yes);
        QCOMPARE(lines.deleteLine(invoice(), 0).kind, DeleteLineOutcome::Kind::Deleted);
        QCOMPARE(ordered(), 10);
        QCOMPARE(reviewed, (QStringList{kPart, kPart}));
        QVERIFY(f.prompter.verifyDone());
    }
};

// Runs the test class with a QCoreApplication, since none of the tests need a GUI.
QTEST_GUILESS_MAIN(TestInvoiceLines)
#include "tst_invoicelines.moc"
