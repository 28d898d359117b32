// SPDX-License-Identifier: GPL-3.0-or-later
// The stock record: the save rules, manual stock and cost adjustments with their movements,
// switching the next supplier, Restore, deleting, new parts and the record lock between
// workstations.
#include "StockFixture.h"

#include "stock/Movements.h"
#include "stock/PartRules.h"
#include "stock/StockRecordEditor.h"
#include "store/Sessions.h"

#include <QFile>

#include <tuple>

using namespace lumora;
using namespace lumora::stock;
using lumora::test::StockFixture;
using store::Row;

// QTest data columns of these enum types need them registered as metatypes.
Q_DECLARE_METATYPE(lumora::stock::SaveOutcome::Kind)
Q_DECLARE_METATYPE(lumora::stock::StockField)
Q_DECLARE_METATYPE(lumora::stock::StockResult)

namespace {
const QString kPart = QStringLiteral("LUM000001");
// The scripted prompter is given these exact texts, \r\n breaks included, as the prompts the code
// must show.
const QString kCheckTrade = QStringLiteral("Please check Trade price !\r\nYou are sure you want to save ?");
// Shown as information, not as a warning, when the next supplier changes while stock is in hand
// and the cost price is therefore kept.
const QString kAccountancy = QStringLiteral(
    "Normally this action would set the cost price to that of the supplier chosen\r\nbut since you have stock this is "
    "against accountancy practices !\r\nSo you next supplier has been changed but not your cost price");
// Added to the end of each usage refusal in the deletion tests, so each full warning is the reason
// text followed by this line.
const QString kSorry = QStringLiteral("\r\nSorry, deletion is not possible !");

// Builds the reason callback that the editor calls with the pending adjustment. It appends the
// adjustment to seen when seen is given, then returns the fixed reason. Passing std::nullopt plays
// the user aborting the reason dialog.
ReasonAsker answer(std::optional<QString> reason, QList<PendingAdjustment> *seen = nullptr)
{
    return [reason, seen](const PendingAdjustment &p) {
        if (seen)
            seen->append(p);
        return reason;
    };
}

// The second question after a deletion, which offers to remove every reference to the part; the
// stock number is placed at its start.
QString deleteQuestion(const QString &number)
{
    return QStringLiteral("Removed ") + number + QStringLiteral(" from your Stock records!\r\n\r\n")
        + QStringLiteral("It may be that you feel the record that you have just deleted\r\nhad become confused "
                         "(incorrectly linked part numbers/multiple\r\nsupersessions etc), and you may feel it "
                         "necessary to rebuild\r\nthe part from scratch. You can remove all reference to this\r\npart "
                         "by answering YES below (you will need to enter a management\r\npassword when prompted). ")
        + QStringLiteral("This will remove all reference to the\r\npart from your suppliers price list and "
                         "supersession list. This\r\ninformation will need to be re-entered when the part is rebuilt.\r\n")
        + QStringLiteral("You will also lose all details of the part in your stock movement\r\nreport. If you just "
                         "want to remove the part from your stock,\r\nor you are unsure, then answer NO below.\r\nWould "
                         "you like to remove all reference to this part?");
}
} // namespace

// Drives the stock record editor, the movement writer and the helper functions against a fresh
// fixture in each test. Prompts are scripted on the fixture's prompter before each action and
// verified afterwards.
class TestStockRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (test::skipWithoutServer())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    // ---- saving ---------------------------------------------------------------------------

    void shouldApplyTheSaveRulesInOrder_data()
    {
        // Prices are typed as text. "" puts a null value into the field, and any other text puts
        // in a Money value.
        QTest::addColumn<QString>("retail");
        QTest::addColumn<QString>("trade"); // "" empty
        QTest::addColumn<QString>("cost");  // "" empty
        QTest::addColumn<QString>("base");
        QTest::addColumn<int>("buyIn");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("question"); // a Yes/No question expected, "" none
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("warning"); // a refusal expected, "" none
        // outcome is Saved or Abandoned, and focus is the field the editor points to after a
        // refusal. storedTrade and storedBase are read from the store afterwards, so an abandoned
        // save shows the fixture's 30.00 and 22.00 unchanged.
        QTest::addColumn<SaveOutcome::Kind>("outcome");
        QTest::addColumn<StockField>("focus");
        QTest::addColumn<QString>("storedTrade");
        QTest::addColumn<QString>("storedBase");

        const auto Saved = SaveOutcome::Kind::Saved;
        const auto Abandoned = SaveOutcome::Kind::Abandoned;
        // An empty trade is filled as retail less a third of the gap down to base: 30 - (30 - 12)
        // / 3 = 24.00.
        QTest::newRow("empty trade is a third down from retail to base")
            << "30" << "" << "10" << "12" << 1 << true << "" << false << "" << Saved << StockField::None << "24.00" << "12.00";
        // Base 12 is below cost 15, so it is raised to 15.
        QTest::newRow("base raised to cost")
            << "30" << "20" << "15" << "12" << 1 << true << "" << false << "" << Saved << StockField::None << "20.00" << "15.00";
        // Base 25 above trade 20 asks the question. Yes then sets base to the cost of 10, because
        // the cost is below trade.
        QTest::newRow("base above trade, Yes: base becomes cost")
            << "30" << "20" << "10" << "25" << 1 << true << kCheckTrade << true << "" << Saved << StockField::None << "20.00" << "10.00";
        // The same question, but cost 22 is not below trade 20, so base keeps its 25.
        QTest::newRow("base above trade, Yes, cost not below trade: base stays")
            << "30" << "20" << "22" << "25" << 1 << true << kCheckTrade << true << "" << Saved << StockField::None << "20.00" << "25.00";
        // No abandons the save, stores nothing and points at the trade field.
        QTest::newRow("base above trade, No: nothing stored")
            << "30" << "20" << "10" << "25" << 1 << true << kCheckTrade << false << "" << Abandoned << StockField::Trade << "30.00" << "22.00";
        // A zero cost and an empty cost get the same refusal, with the focus on the cost field.
        QTest::newRow("no cost")
            << "30" << "20" << "0" << "12" << 1 << true << "" << false << "Cannot save without a COST PRICE" << Abandoned << StockField::Cost << "30.00" << "22.00";
        QTest::newRow("empty cost")
            << "30" << "20" << "" << "12" << 1 << true << "" << false << "Cannot save without a COST PRICE" << Abandoned << StockField::Cost << "30.00" << "22.00";
        // Retail 9 below cost 10 is refused, with the focus on retail.
        QTest::newRow("retail below cost")
            << "9" << "8" << "10" << "12" << 1 << true << "" << false << "Cannot save RETAIL PRICE at less than COST !" << Abandoned << StockField::Retail << "30.00" << "22.00";
        // Trade 35 above retail 30 is refused, and the focus lands on retail rather than trade.
        QTest::newRow("trade above retail")
            << "30" << "35" << "10" << "12" << 1 << true << "" << false << "Cannot save RETAIL less than TRADE/W'SALE" << Abandoned << StockField::Retail << "30.00" << "22.00";
        // A buy-in quantity of zero asks for confirmation; No abandons the save with the focus on
        // that field.
        QTest::newRow("buy in zero, No")
            << "30" << "20" << "10" << "12" << 0 << true
            << "Buy in lots of is set to zero which will never generate an order !\r\n                 Are you SURE ?"
            << false << "" << Abandoned << StockField::BuyIn << "30.00" << "22.00";
        // Yes accepts the zero, and the prices save as typed, because base 12 is at least cost 10
        // and below trade 20.
        QTest::newRow("buy in zero, Yes")
            << "30" << "20" << "10" << "12" << 0 << true
            << "Buy in lots of is set to zero which will never generate an order !\r\n                 Are you SURE ?"
            << true << "" << Saved << StockField::None << "20.00" << "12.00";
        // With manualStockEditAllowed false, a zero cost and a zero buy-in both pass without any
        // warning or question.
        QTest::newRow("restricted editing saves a zero cost without complaint")
            << "30" << "20" << "0" << "12" << 0 << false << "" << false << "" << Saved << StockField::None << "20.00" << "12.00";
        // Cost 10.126 rounds to 10.13, and base 0 is raised to it before trade is filled: 30 - (30
        // - 10.13) / 3 = 23.3767, stored as 23.38. If trade had been worked from base 0, it would
        // be 20.00.
        QTest::newRow("prices rounded to two places on save")
            << "30" << "" << "10.126" << "0" << 1 << true << "" << false << "" << Saved << StockField::None << "23.38" << "10.13";
    }
    void shouldApplyTheSaveRulesInOrder()
    {
        QFETCH(QString, retail);
        QFETCH(QString, trade);
        QFETCH(QString, cost);
        QFETCH(QString, base);
        QFETCH(int, buyIn);
        QFETCH(bool, manual);
        QFETCH(QString, question);
        QFETCH(bool, yes);
        QFETCH(QString, warning);
        QFETCH(SaveOutcome::Kind, outcome);
        QFETCH(StockField, focus);
        QFETCH(QString, storedTrade);
        QFETCH(QString, storedBase);

        // GIVEN a stored part (trade 30, base 22) opened for edit with typed prices
        StockFixture f;
        // The one context flag this test varies; only the restricted-editing row turns it off.
        f.ctx.manualStockEditAllowed = manual;
        f.addPart(kPart, QStringLiteral("BP100"), Row{{QStringLiteral("Minimum Stock"), 2}});
        f.addSource(QStringLiteral("ACME"), QStringLiteral("BP100"), "20", kPart);
        StockRecordEditor ed(f.ctx);
        QCOMPARE(ed.openForEdit(kPart), StockRecordEditor::Open::Opened);
        // Turns "" into a null QVariant and any other text into Money, so an empty column clears
        // the field.
        const auto m = [](const QString &t) { return t.isEmpty() ? QVariant() : QVariant::fromValue(Money::fromString(t)); };
        ed.setValue(QStringLiteral("Retail Price"), m(retail));
        ed.setValue(QStringLiteral("Trade Price"), m(trade));
        ed.setValue(QStringLiteral("Cost Price"), m(cost));
        ed.setValue(QStringLiteral("BasePrice"), m(base));
        ed.setValue(QStringLiteral("Buy in lots of"), buyIn);
        // Questions and refusals are scripted before the save, and verifyDone below checks that
        // every one of them was shown.
        if (!question.isEmpty())
            f.prompter.expectConfirm(question, yes);
        if (!warning.isEmpty())
            f.prompter.expectWarn(warning);

        // WHEN the record is saved
        const SaveOutcome r = ed.save();

        // THEN the outcome, the prompts and what is stored follow the rules
        QCOMPARE(r.kind, outcome);
        QCOMPARE(r.focus, focus);
        QVERIFY(f.prompter.verifyDone());
        const Row stored = f.stockRow(kPart);
        QCOMPARE(test::moneyText(stored, QStringLiteral("Trade Price")), storedTrade);
        QCOMPARE(test::moneyText(stored, QStringLiteral("BasePrice")), storedBase);
        // A saved record runs the order calculation. With minimum 2 and nothing in hand, that
        // gives one Orders row for the part.
        if (outcome == SaveOutcome::Kind::Saved) {
            // the order calculation ran: minimum 2, nothing in hand
            QCOMPARE(f.s->count(QStringLiteral("Orders"), {{QStringLiteral("Part ID"), QStringLiteral("="), kPart}}), 1);
        } else {
            // An abandoned save runs no order calculation and leaves the typed values in the
            // editor.
            QCOMPARE(f.s->count(QStringLiteral("Orders")), 0);
            // the fields stay as typed
            QCOMPARE(ed.value(QStringLiteral("Trade Price")), m(trade));
        }
    }

    void shouldOfferToResourceWhenTheMainAgentHasNone_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<SaveOutcome::Kind>("outcome");
        // Yes returns Resource and leaves the record unsaved; No saves it.
        QTest::newRow("Yes: stay to choose a source") << true << SaveOutcome::Kind::Resource;
        QTest::newRow("No: saved") << false << SaveOutcome::Kind::Saved;
    }
    void shouldOfferToResourceWhenTheMainAgentHasNone()
    {
        QFETCH(bool, yes);
        QFETCH(SaveOutcome::Kind, outcome);
        StockFixture f;
        // VARN is the part's next supplier, and its nil-stock list is what the save checks.
        f.addPart(kPart, QStringLiteral("BP100"),
                  Row{{QStringLiteral("Supplier #"), QStringLiteral("VARN")}, {QStringLiteral("Minimum Stock"), 2}});
        // The nil-stock list is a text file in the context's report directory. Listing BP100 in it
        // makes the save ask about re-sourcing the part.
        QFile nil(f.ctx.netReportDirectory + QStringLiteral("/NilStock.txt"));
        QVERIFY(nil.open(QIODevice::WriteOnly));
        nil.write("BP100\r\n");
        nil.close();
        StockRecordEditor ed(f.ctx);
        QCOMPARE(ed.openForEdit(kPart), StockRecordEditor::Open::Opened);
        ed.setValue(QStringLiteral("Description"), QStringLiteral("pads"));
        f.prompter.expectConfirm(QStringLiteral("VARNWELL do not currently have stock of this part\r\nWould you like to re "
                                                "source in the part record"),
                                 yes);
        QCOMPARE(ed.save().kind, outcome);
        QVERIFY(f.prompter.verifyDone());
        // Yes keeps the stored description. No saves the typed "pads", which is stored
        // upper-cased.
        QCOMPARE(f.stockRow(kPart).text(QStringLiteral("Description")),
                 yes ? QStringLiteral("BRAKE PAD SET") : QStringLiteral("PADS"));
    }

    // ---- movements ------------------------------------------------------------------------

    void shouldRecordManualStockAdjustmentWithItsReason()
    {
        // GIVEN 5 in hand at cost 2.50 with 1 allocated
        StockFixture f;
        f.addPart(kPart, QStringLiteral("BP100"),
                  Row{{QStringLiteral("Stock In Hand"), 5.0}, {QStringLiteral("Allocated"), 1.0},
                      {QStringLiteral("Cost Price"), test::money("2.50")}});
        StockRecordEditor ed(f.ctx);
        QCOMPARE(ed.openForEdit(kPart), StockRecordEditor::Open::Opened);
        QList<PendingAdjustment> asked;

        // WHEN stock in hand becomes 3 for "Damaged stock/packaging"
        QCOMPARE(ed.changeStockInHand(3, answer(reason::Damaged, &asked)), StockResult::Done);

        // THEN the dialog was told −2 and −5.00, and one "A" row with its reason is written at once
        QCOMPARE(asked.size(), 1);
        // The dialog gets the change as movement 3 - 5 = -2 and value -2 × 2.50 = -5.00, of type
        // A, with no reason preselected.
        QCOMPARE(asked.first().movement, -2.0);
        QCOMPARE(asked.first().value, -5.0);
        QCOMPARE(asked.first().type, QChar(u'A'));
        QVERIFY(asked.first().preselected.isEmpty());
        // The store holds 3 before any save, because the adjustment is written as soon as a reason
        // is given.
        QCOMPARE(f.stockRow(kPart).number(QStringLiteral("Stock In Hand")), 3.0);
        const auto rows = f.movements(kPart);
        QCOMPARE(rows.size(), size_t(1));
        const Row &t = rows.front();
        QCOMPARE(t.text(QStringLiteral("Type")), QStringLiteral("A"));
        QCOMPARE(t.number(QStringLiteral("Movement")), -2.0);
        QCOMPARE(test::moneyText(t, QStringLiteral("Transval")), QStringLiteral("-5.00"));
        // The total is in hand plus allocated after the change: 3 + 1 = 4.
        QCOMPARE(t.number(QStringLiteral("TtlStock")), 4.0);
        // Name is the station in capitals, and DocNo is empty for a manual adjustment.
        QCOMPARE(t.text(QStringLiteral("Name")), QStringLiteral("BAY1"));
        QCOMPARE(t.text(QStringLiteral("DocNo")), QString());
        QCOMPARE(t.text(QStringLiteral("PartNo")), QStringLiteral("BP100"));
        // Date is taken from the fixture's clock, not from the wall clock.
        QCOMPARE(t.value(QStringLiteral("Date")).toDateTime(), f.clock.now());
        QCOMPARE(f.reasonOf(t), reason::Damaged);
        // The one log line gives the stock number, the movement and the new figure.
        QCOMPARE(f.log, QStringList{QStringLiteral("STOCK RECORD MANUAL ADJUST BP100 x -2 = 3")});
    }

    // With the reason dialog aborted, the change returns Cancelled. The editor and the store both
    // keep 5, and no movement or Reason row is written.
    void shouldWriteNothingWhenTheReasonIsAborted()
    {
        StockFixture f;
        f.addPart(kPart, QStringLiteral("BP100"), Row{{QStringLiteral("Stock In Hand"), 5.0}});
        StockRecordEditor ed(f.ctx);
        QCOMPARE(ed.openForEdit(kPart), StockRecordEditor::Open::Opened);
        QCOMPARE(ed.changeStockInHand(3, answer(std::nullopt)), StockResult::Cancelled);
        QCOMPARE(ed.inHand(), 5.0);
        QCOMPARE(f.stockRow(kPart).number(QStringLiteral("Stock In Hand")), 5.0);
        QVERIFY(f.movements(kPart).empty());
        QCOMPARE(f.s->count(QStringLiteral("Reason")), 0);
        // The adjust line is logged before the reason is asked, so an abort leaves that line
        // followed by an "aborted" line.
        QCOMPARE(f.log, QStringList({QStringLiteral("STOCK RECORD MANUAL ADJUST BP100 x -2 = 3"),
                                     QStringLiteral("STOCK RECORD MANUAL ADJUST aborted")}));
    }

    void shouldRecordCostChangeOfStockAsValuationMovement_data()
    {
        QTest::addColumn<double>("inHand");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("movements");
        QTest::addColumn<QString>("cost");
        // Each row gives the stock in hand and whether a reason is given, with the number of
        // movements and the stored cost expected.
        QTest::newRow("4 in hand, accepted") << 4.0 << true << 1 << "12.00";
        QTest::newRow("4 in hand, aborted") << 4.0 << false << 0 << "10.00";
        // With nothing in hand, no value changes, so no reason is asked and no movement is
        // written. The store keeps a cost of 10.00 while the editor shows 12.00.
        QTest::newRow("none in hand: no movement") << 0.0 << true << 0 << "10.00";
    }
    void shouldRecordCostChangeOfStockAsValuationMovement()
    {
        QFETCH(double, inHand);
        QFETCH(bool, accept);
        QFETCH(int, movements);
        QFETCH(QString, cost);
        StockFixture f;
        f.addPart(kPart, QStringLiteral("BP100"),
                  Row{{QStringLiteral("Stock In Hand"), inHand}, {QStringLiteral("Allocated"), 2.0},
                      {QStringLiteral("Cost Price"), test::money("10")}});
        StockRecordEditor ed(f.ctx);
        QCOMPARE(ed.openForEdit(kPart), StockRecordEditor::Open::Opened);
        QList<PendingAdjustment> asked;
        ed.changeCost(Money::fromString(QStringLiteral("12")),
                      answer(accept ? std::optional<QString>(reason::CostChange) : std::nullopt, &asked));

        // The dialog is asked only when there is stock in hand.
        QCOMPARE(asked.size(), inHand > 0 ? 1 : 0);
        if (!asked.isEmpty()) {
            QVERIFY(asked.first().costMode);
            // Cost mode values the change as (12 - 10) × 4 = 8.00 and preselects the cost-change
            // reason.
            QCOMPARE(asked.first().value, 8.0);
            QCOMPARE(asked.first().preselected, reason::CostChange);
        }
        const auto rows = f.movements(kPart);
        QCOMPARE(int(rows.size()), movements);
        QCOMPARE(test::moneyText(f.stockRow(kPart), QStringLiteral("Cost Price")), cost);
        // Aborting puts the editor's cost back to 10.00; accepting keeps 12.00.
        QCOMPARE(ed.value(QStringLiteral("Cost Price")).value<Money>().toString(2),
                 accept ? QStringLiteral("12.00") : QStringLiteral("10.00"));
        if (movements) {
            const Row &t = rows.front();
            // A V movement moves no quantity. Its total is 4 + 2 allocated = 6, and its value is
            // the 8.00 revaluation.
            QCOMPARE(t.text(QStringLiteral("Type")), QStringLiteral("V"));
            QCOMPARE(t.number(QStringLiteral("Movement")), 0.0);
            QCOMPARE(test::moneyText(t, QStringLiteral("Transval")), QStringLiteral("8.00"));
            QCOMPARE(t.number(QStringLiteral("TtlStock")), 6.0);
            QCOMPARE(f.reasonOf(t), reason::CostChange);
        }
    }

    // Each factory call builds a movement that the writer stores. Each case lists the type, name,
    // document, value, reason and signed quantity expected on the stored row.
    void shouldBuildMovementsOfEveryWriterWithTheirSignAndValue()
    {
        StockFixture f;
        f.addPart(kPart, QStringLiteral("BP100"), Row{{QStringLiteral("Stock In Hand"), 7.0}, {QStringLiteral("Allocated"), 1.0}});
        // A cost with three places shows the rounding of quantity × cost: 3 × 2.345 = 7.035 is
        // stored as 7.04, and 2 × 2.345 = 4.69.
        const Money cost = Money::fromString(QStringLiteral("2.345"));
        const struct {
            Movement m;
            QString type, name, doc, value, reason;
            double quantity;
        } cases[] = {
            {Movement::sale(QStringLiteral("J SMITH"), QStringLiteral("5001"), kPart, QStringLiteral("BP100"), 2,
                            Money::fromString(QStringLiteral("19.99"))),
             "C", "J SMITH", "5001", "19.99", "", -2},
            {Movement::goodsIn(QStringLiteral("ACME LTD"), QStringLiteral("GRN7"), kPart, QStringLiteral("BP100"), 3, cost),
             "S", "ACME LTD", "GRN7", "7.04", "", 3},
            {Movement::bulkReceipt(QStringLiteral("ACME LTD"), QStringLiteral("88"), kPart, QStringLiteral("BP100"), 2, cost),
             "B", "ACME LTD", "88", "4.69", "", 2},
            {Movement::invoiceWriteOff(QStringLiteral("bay2"), kPart, QStringLiteral("BP100"), 2, cost),
             "A", "BAY2", "", "-4.69", reason::InvoiceDeletion, -2},
        };
        // The writer only adds tracer rows, so all four cases report the record's 7 + 1 = 8 as the
        // total.
        MovementWriter w(*f.s, f.clock);
        for (const auto &c : cases) {
            // write returns the new row's TracerNo, which is used to read the row back.
            const qint64 no = w.write(c.m);
            const auto t = f.s->findKey(QStringLiteral("tracer"), {no});
            QVERIFY(t);
            QCOMPARE(t->text(QStringLiteral("Type")), c.type);
            QCOMPARE(t->text(QStringLiteral("Name")), c.name);
            QCOMPARE(t->text(QStringLiteral("DocNo")), c.doc);
            // A sale of 2 is stored as -2 with its sale value as given. An invoice write-off of 2
            // also moves -2, valued -4.69, and carries the invoice-deletion reason. The station
            // name is stored upper-cased.
            QCOMPARE(t->number(QStringLiteral("Movement")), c.quantity);
            QCOMPARE(test::moneyText(*t, QStringLiteral("Transval")), c.value);
            QCOMPARE(t->number(QStringLiteral("TtlStock")), 8.0);
            QCOMPARE(f.reasonOf(*t), c.reason);
        }
    }

    void shouldListMovementsAndOpenInvoicesOfThePart()
    {
        // GIVEN a part with an adjustment and a cost change, on an open invoice and an estimate
        StockFixture f;
        // The adjustment 5 → 4 and the cost change 10 → 11 on the 4 left give two movements; the
        // cost change is valued (11 - 10) × 4 = 4.00.
        f.addPart(kPart, QStringLiteral("BP100"), Row{{QStringLiteral("Stock In Hand"), 5.0}, {QStringLiteral("Cost Price"), test::money("10")}});
        StockRecordEditor ed(f.ctx);
        QCOMPARE(ed.openForEdit(kPart), StockRecordEditor::Open::Opened);
        ed.changeStockInHand(4, answer(QStringLiteral("shelf count")));
        ed.changeCost(Money::fromString(QStringLiteral("11")), answer(reason::CostChange));
        f.s->insert(QStringLiteral("Customer"), Row{{QStringLiteral("Customer ID"), 120}, {QStringLiteral("Name"), QStringLiteral("BROWN")}});
        // Invoice 1001 is at location A and 1002 at E; only the first is reported below.
        for (const auto &[invoice, location, qty] : {std::tuple{1001, "A", 2.0}, std::tuple{1002, "E", 1.0}}) {
            f.s->insert(QStringLiteral("Invhead"), Row{{QStringLiteral("Invoice #"), invoice}, {QStringLiteral("Customer ID"), 120},
                                                       {QStringLiteral("Location"), QString::fromLatin1(location)},
                                                       {QStringLiteral("Reference"), QStringLiteral("AB12")}});
            f.s->insert(QStringLiteral("InvLine"), Row{{QStringLiteral("Invoice #"), invoice}, {QStringLiteral("Line #"), 1.0},
                                                       {QStringLiteral("Part ID"), kPart}, {QStringLiteral("Stock #"), QStringLiteral("BP100")},
                                                       {QStringLiteral("Quantity"), qty}});
        }
        // THEN the selector filters by type and the reason comes along
        QCOMPARE(MovementsOfPart(*f.s, kPart).size(), size_t(2));
        const auto qty = MovementsOfPart(*f.s, kPart, MovementFilter::QuantityAdjustments);
        QCOMPARE(qty.size(), size_t(1));
        QCOMPARE(qty.front().reason, QStringLiteral("shelf count"));
        QCOMPARE(MovementsOfPart(*f.s, kPart, MovementFilter::CostAdjustments).front().value.toString(2), QStringLiteral("4.00"));
        QVERIFY(MovementsOfPart(*f.s, kPart, MovementFilter::Sales).empty());
        // and the search finds the invoice, not the estimate, and writes a file with a safe name
        const auto found = OpenInvoiceInstances(*f.s, QStringLiteral("BP100"));
        QCOMPARE(found.size(), size_t(1));
        // A leading space is dropped from the file name.
        QCOMPARE(InstancesFileName(QStringLiteral(" AB000042")), QStringLiteral("AB000042.txt"));
        // The file name keeps no path parts: each of "." "." "/" and the space becomes an
        // underscore, giving "___a_b.txt".
        QCOMPARE(InstancesFileName(QStringLiteral("../a b")), QStringLiteral("___a_b.txt"));
        const QString path = WriteInstancesFile(f.ts.dataDirectory() + QStringLiteral("/reports"), QStringLiteral("../a b"),
                                                QStringLiteral("BP100"), f.clock.today(), found);
        QVERIFY(path.endsWith(QStringLiteral("/reports/___a_b.txt")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // The report opens with a heading line and a blank line, then one line per invoice:
        // quantity, customer name and reference.
        QVERIFY(lines.at(0).startsWith(QStringLiteral("Instances of BP100 found on Open Invoices - ")));
        QCOMPARE(lines.at(1), QString());
        QCOMPARE(lines.at(2), QStringLiteral("2 on invoice for BROWN,AB12"));
    }

    // ---- sources ----------------------------------------------------------------------------

    void shouldSwitchTheNextSupplier_data()
    {
        QTest::addColumn<double>("inHand");
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("answer"); // -1 no question, 0 No, 1 Yes
        QTest::addColumn<QString>("message");
        QTest::addColumn<StockResult>("result");
        QTest::addColumn<QString>("expected"); // supplier/number/cost/retail/trade/base/list
        QTest::addColumn<bool>("restoreRow");

        // The same number from OTHR, with nothing in hand, takes OTHR's price of 18.00 as the
        // cost; the other prices stay.
        QTest::newRow("same number, no stock: cost from supplier")
            << 0.0 << "OTHR" << "ABC123" << -1 << "" << StockResult::Done << "OTHR ABC123 18.00 40.00 30.00 22.00 50.00" << false;
        // With 3 in hand the cost stays 20.00, and the accountancy message explains why.
        QTest::newRow("same number, 3 in hand: cost kept, told why")
            << 3.0 << "OTHR" << "ABC123" << -1 << kAccountancy << StockResult::Done << "OTHR ABC123 20.00 40.00 30.00 22.00 50.00" << false;
        // Switching to MAIN saves the old prices in a Restore row. Retail becomes the list price
        // of 50, and cost becomes the list price less the 10% of discount D1, 45.00. Base follows
        // the cost, and trade is 50 - (50 - 45) / 3 = 48.33.
        QTest::newRow("to MAIN with no stock: Restore row, retail and trade from list")
            << 0.0 << "MAIN" << "ABC123" << -1 << "" << StockResult::Done << "MAIN ABC123 45.00 50.00 48.33 45.00 50.00" << true;
        // With stock in hand the cost stays 20.00, while retail, trade and base still take MAIN's
        // figures.
        QTest::newRow("to MAIN with stock: cost kept")
            << 3.0 << "MAIN" << "ABC123" << -1 << kAccountancy << StockResult::Done << "MAIN ABC123 20.00 50.00 48.33 45.00 50.00" << true;
        // OLD's price is dated 400 days back, so the switch is refused with a warning and the
        // record is left unchanged.
        QTest::newRow("price older than a year refused")
            << 0.0 << "OLD" << "ABC123" << -1
            << "This supplier has no price which means that their price is\r\nmore than 12 months OLD !\r\nSwitching to this supplier is not possible without current prices"
            << StockResult::Refused << "ACME ABC123 20.00 40.00 30.00 22.00 50.00" << false;
        // A different number asks first. Yes renumbers the part to ABC123X, takes OTHR's 16.00 for
        // that number and keeps the earlier number in a Previous row.
        QTest::newRow("other number, Yes: renumbered, list from trimmed number")
            << 0.0 << "OTHR" << "ABC123X" << 1 << "" << StockResult::Done << "OTHR ABC123X 16.00 40.00 30.00 22.00 50.00" << false;
        // No cancels the switch, and the record stays as it was.
        QTest::newRow("other number, No: nothing")
            << 0.0 << "OTHR" << "ABC123X" << 0 << "" << StockResult::Cancelled << "ACME ABC123 20.00 40.00 30.00 22.00 50.00" << false;
    }
    void shouldSwitchTheNextSupplier()
    {
        QFETCH(double, inHand);
        QFETCH(QString, supplier);
        QFETCH(QString, number);
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(StockResult, result);
        QFETCH(QString, expected);
        QFETCH(bool, restoreRow);

        // GIVEN ABC123 from ACME (retail 40, trade 30, cost 20, base 22, RRP 50) and its sources
        StockFixture f;
        f.addPart(kPart, QStringLiteral("ABC123"),
                  Row{{QStringLiteral("Stock In Hand"), inHand}, {QStringLiteral("ListPrice"), test::money("50")}});
        f.s->insert(QStringLiteral("Discount"), Row{{QStringLiteral("Discount #"), QStringLiteral("D1")},
                                                    {QStringLiteral("Discount %"), 10.0}});
        f.addSource(QStringLiteral("ACME"), QStringLiteral("ABC123"), "20", kPart);
        // MAIN's source is added with unit of issue 0, no date, and discount code D1, which the
        // 10% Discount row above prices.
        f.addSource(QStringLiteral("MAIN"), QStringLiteral("ABC123"), "50", kPart, 0, {}, QStringLiteral("D1"));
        f.addSource(QStringLiteral("OTHR"), QStringLiteral("ABC123"), "18", kPart);
        f.addSource(QStringLiteral("OTHR"), QStringLiteral("ABC123X"), "16", kPart);
        // Dated 400 days before the fixture's today, which is too old to allow a switch.
        f.addSource(QStringLiteral("OLD"), QStringLiteral("ABC123"), "15", kPart, 0, f.clock.today().addDays(-400));
        // an unplaced and a placed order with the old supplier
        f.s->insert(QStringLiteral("Orders"), Row{{QStringLiteral("Supplier #"), QStringLiteral("ACME")},
                                                  {QStringLiteral("Part #"), number},
                                                  {QStringLiteral("Part ID"), kPart},
                                                  {QStringLiteral("Qty to Order"), 2}});
        // This order has a Date Ordered and so counts as placed; the order inserted before it is
        // unplaced.
        f.s->insert(QStringLiteral("Orders"), Row{{QStringLiteral("Supplier #"), QStringLiteral("ACME")},
                                                  {QStringLiteral("Part #"), number},
                                                  {QStringLiteral("Part ID"), kPart},
                                                  {QStringLiteral("Qty to Order"), 1},
                                                  {QStringLiteral("Date Ordered"), f.clock.today()}});
        StockRecordEditor ed(f.ctx);
        QCOMPARE(ed.openForEdit(kPart), StockRecordEditor::Open::Opened);
        // The renumber question is scripted only for rows that switch to a different number.
        if (answer >= 0)
            f.prompter.expectConfirm(QStringLiteral("You have selected a different part number\r\nDo you intend to "
                                                    "stock this part as ")
                                         + number + QStringLiteral(" ?"),
                                     answer == 1);
        // The accountancy text is information; the other messages are warnings.
        if (message == kAccountancy)
            f.prompter.expectInform(message);
        else if (!message.isEmpty())
            f.prompter.expectWarn(message);

        // WHEN the source is chosen
        QCOMPARE(ed.switchSource(supplier, number), result);

        // THEN the record, the Restore and Previous rows and the orders follow the rules
        QVERIFY(f.prompter.verifyDone());
        const Row &r = ed.record();
        const QStringList got{r.text(QStringLiteral("Supplier #")),
                              r.text(QStringLiteral("Stock #")),
                              test::moneyText(r, QStringLiteral("Cost Price")),
                              test::moneyText(r, QStringLiteral("Retail Price")),
                              test::moneyText(r, QStringLiteral("Trade Price")),
                              test::moneyText(r, QStringLiteral("BasePrice")),
                              test::moneyText(r, QStringLiteral("ListPrice"))};
        QCOMPARE(got.join(QLatin1Char(' ')), expected);
        // In these rows, Restore is offered only after a switch to MAIN.
        QCOMPARE(ed.restoreAvailable(), restoreRow);
        if (restoreRow) {
            const auto rr = f.s->findKey(QStringLiteral("Restore"), {kPart});
            QCOMPARE(rr->text(QStringLiteral("Supplier")), QStringLiteral("ACME"));
            QCOMPARE(rr->value(QStringLiteral("Date")).toDate(), f.clock.today());
            // The Restore row keeps the old supplier and the day of the switch. Its Cost is filled
            // only with less than 1 in hand, which is when the cost was replaced.
            QCOMPARE(test::moneyText(*rr, QStringLiteral("Cost")), inHand < 1 ? QStringLiteral("20.00") : QString());
        }
        const bool renumbered = answer == 1;
        QCOMPARE(bool(f.s->findKey(QStringLiteral("Previous"), {kPart})), renumbered);
        if (renumbered)
            QCOMPARE(f.s->findKey(QStringLiteral("Previous"), {kPart})->text(QStringLiteral("Last Stock No")),
                     QStringLiteral("ABC123"));
        // unplaced orders follow a changed supplier, placed ones stay
        const bool moved = result == StockResult::Done && supplier != QLatin1String("ACME");
        QCOMPARE(f.s->count(QStringLiteral("Orders"), {{QStringLiteral("Supplier #"), QStringLiteral("="), supplier},
                                                       {QStringLiteral("Date Ordered"), QStringLiteral("IS NULL"), {}}}),
                 moved ? 1 : 0);
        QCOMPARE(f.s->count(QStringLiteral("Orders"), {{QStringLiteral("Supplier #"), QStringLiteral("="), QStringLiteral("ACME")},
                                                       {QStringLiteral("Date Ordered"), QStringLiteral("IS NOT NULL"), {}}}),
                 1);
    }

    void shouldRestorePricesFromTheRestoreRow_data()
    {
        QTest::addColumn<bool>("rowHasCost");
        QTest::addColumn<QString>("cost");
        QTest::newRow("with a cost") << true << "20.00";
        // A null Cost in the Restore row leaves the current cost of 19.00 in place.
        QTest::newRow("without a cost the cost stays") << false << "19.00";
    }
    void shouldRestorePricesFromTheRestoreRow()
    {
        QFETCH(bool, rowHasCost);
        QFETCH(QString, cost);
        // GIVEN a part on the main agent's list and the prices it had before
        StockFixture f;
        // The part currently shows MAIN's figures (50, 48.33, 19, 45), while the Restore row below
        // holds the earlier supplier's 40, 30, 20 and 22.
        f.addPart(kPart, QStringLiteral("ABC123"),
                  Row{{QStringLiteral("Supplier #"), QStringLiteral("MAIN")},
                      {QStringLiteral("Retail Price"), test::money("50")},
                      {QStringLiteral("Trade Price"), test::money("48.33")},
                      {QStringLiteral("Cost Price"), test::money("19")},
                      {QStringLiteral("BasePrice"), test::money("45")}});
        f.s->insert(QStringLiteral("Restore"), Row{{QStringLiteral("PartID"), kPart},
                                                   {QStringLiteral("Date"), f.clock.today()},
                                                   {QStringLiteral("Supplier"), QStringLiteral("ACME")},
                                                   {QStringLiteral("Retail"), test::money("40")},
                                                   {QStringLiteral("Trade"), test::money("30")},
                                                   {QStringLiteral("Cost"), rowHasCost ? test::money("20") : QVariant()},
                                                   {QStringLiteral("Base"), test::money("22")}});
        StockRecordEditor ed(f.ctx);
        QCOMPARE(ed.openForEdit(kPart), StockRecordEditor::Open::Opened);
        QVERIFY(ed.restoreAvailable());
        // WHEN Restore is pressed and the record saved
        QCOMPARE(ed.restore(), StockResult::Done);
        // Restore fills the editor from the row, and the save stores the result.
        QCOMPARE(ed.save().kind, SaveOutcome::Kind::Saved);
        // THEN the earlier supplier and prices are back
        const Row r = f.stockRow(kPart);
        QCOMPARE(r.text(QStringLiteral("Supplier #")), QStringLiteral("ACME"));
        QCOMPARE(test::moneyText(r, QStringLiteral("Retail Price")), QStringLiteral("40.00"));
        QCOMPARE(test::moneyText(r, QStringLiteral("Trade Price")), QStringLiteral("30.00"));
        QCOMPARE(test::moneyText(r, QStringLiteral("Cost Price")), cost);
        QCOMPARE(test::moneyText(r, QStringLiteral("BasePrice")), QStringLiteral("22.00"));
    }

    void shouldTakeRrpFromTheReferenceNumber()
    {
        StockFixture f;
        // The part's own list price is 50, which is MAIN's price for its own number ABC123.
        f.addPart(kPart, QStringLiteral("ABC123"), Row{{QStringLiteral("ListPrice"), test::money("50")}});
        f.addSource(QStringLiteral("MAIN"), QStringLiteral("ABC123"), "50", {});
        f.addSource(QStringLiteral("MAIN"), QStringLiteral("XY9"), "70", {});
        StockRecordEditor ed(f.ctx);
        QCOMPARE(ed.openForEdit(kPart), StockRecordEditor::Open::Opened);
        // The reference is upper-cased, and MAIN's price of 70 for it becomes the list price.
        QCOMPARE(ed.setRrpReference(QStringLiteral("xy9")), StockResult::Done);
        QCOMPARE(test::moneyText(ed.record(), QStringLiteral("ListPrice")), QStringLiteral("70.00"));
        QCOMPARE(ed.rrpReference(), QStringLiteral("XY9"));
        f.prompter.expectWarn(QStringLiteral("Sorry, no current RRP available for that number !"));
        // An unknown reference is refused with a warning and leaves the list price null rather
        // than keeping 70.
        QCOMPARE(ed.setRrpReference(QStringLiteral("NOPE")), StockResult::Refused);
        QVERIFY(ed.record().isNull(QStringLiteral("ListPrice")));
        // An empty reference goes back to the part's own number: the list price is 50 again, and
        // no reference is kept.
        QCOMPARE(ed.setRrpReference(QString()), StockResult::Done);
        QCOMPARE(test::moneyText(ed.record(), QStringLiteral("ListPrice")), QStringLiteral("50.00"));
        QCOMPARE(ed.rrpReference(), QString());
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldChangeTheMainAgentDiscountOnlyWhenConfirmed_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<double>("stored");
        QTest::newRow("Yes") << true << 12.5;
        QTest::newRow("No") << false << 10.0;
    }
    void shouldChangeTheMainAgentDiscountOnlyWhenConfirmed()
    {
        QFETCH(bool, yes);
        QFETCH(double, stored);
        StockFixture f;
        f.addPart(kPart, QStringLiteral("ABC123"));
        f.s->insert(QStringLiteral("Discount"), Row{{QStringLiteral("Discount #"), QStringLiteral("D1")},
                                                    {QStringLiteral("Discount %"), 10.0}});
        // MAIN's source carries unit of issue 5 and discount code D1.
        f.addSource(QStringLiteral("MAIN"), QStringLiteral("ABC123"), "50", {}, 5, {}, QStringLiteral("D1"));
        StockRecordEditor ed(f.ctx);
        QCOMPARE(ed.openForEdit(kPart), StockRecordEditor::Open::Opened);
        QCOMPARE(ed.mainAgent().unitOfIssue, 5);
        // Setting the percent that is already stored asks nothing.
        QCOMPARE(ed.setMainAgentPercent(10.0), StockResult::Done); // unchanged: no question
        f.prompter.expectConfirm(QStringLiteral("This will change all D1 parts to the new %\r\nAre you sure ?"), yes);
        // A new percent asks first, because it changes all D1 parts; the stored 10 becomes 12.5
        // only on Yes.
        ed.setMainAgentPercent(12.5);
        QVERIFY(f.prompter.verifyDone());
        QCOMPARE(*ed.mainAgent().percent, stored);
    }

    void shouldLockTheRecordOnlyWithThePassword()
    {
        StockFixture f;
        f.addPart(kPart, QStringLiteral("ABC123"));
        StockRecordEditor ed(f.ctx);
        QCOMPARE(ed.openForEdit(kPart), StockRecordEditor::Open::Opened);
        // With the password refused, Refused comes back and the lock is not stored.
        f.passwordOk = false;
        QCOMPARE(ed.setRecordLock(true), StockResult::Refused);
        QVERIFY(!f.stockRow(kPart).logical(QStringLiteral("Lock")));
        f.passwordOk = true;
        QCOMPARE(ed.setRecordLock(true), StockResult::Done);
        QVERIFY(f.stockRow(kPart).logical(QStringLiteral("Lock")));
        QCOMPARE(ed.setRecordLock(false), StockResult::Done);
        // Only the lock and the unlock that took place are logged; the refused attempt adds no
        // line.
        QCOMPARE(f.log, QStringList({QStringLiteral("STOCK PART LOCKED ABC123"), QStringLiteral("STOCK PART UNLOCKED ABC123")}));
    }

    // ---- deleting -----------------------------------------------------------------------------

    void shouldRefuseDeletionWhileThePartIsUsed_data()
    {
        // Each row sets what ties the part down and the warning expected, where "" means the
        // deletion goes ahead.
        QTest::addColumn<double>("inHand");
        QTest::addColumn<bool>("onJob");
        QTest::addColumn<QString>("invoiceLocation"); // "" none
        QTest::addColumn<bool>("placedOrder");
        QTest::addColumn<QString>("message");         // "" deleted

        const QString job = QStringLiteral("This part exists on a JOB template called BRAKE SERVICE\r\nThe part must "
                                           "either be removed from the template or the template deleted");
        // The open-invoice text carries the customer name cut to 16 characters, while the
        // deleted-invoice text carries the name in full.
        const QString open = QStringLiteral("This part exists on an OPEN Invoice for ALEXANDRA WOODHO\r\nThe part must "
                                            "either be removed from the invoice or the invoice must be issued");
        const QString deleted = QStringLiteral("This part exists on a DELETED Invoice for ALEXANDRA WOODHOUSE");
        const QString order = QStringLiteral("An order for this part exists with a supplier\r\nThe order must be either "
                                             "removed or received");
        // Positive stock is refused with the focus on the in-hand field, and the are-you-sure
        // question is not asked.
        QTest::newRow("stock in hand") << 1.0 << false << "" << false
                                       << "Records cannot be deleted while stock in hand exists.\r\nPlease adjust your in "
                                          "hand quantity for this part to zero then retry";
        // Negative stock does not block deletion.
        QTest::newRow("negative stock may go") << -1.0 << false << "" << false << "";
        QTest::newRow("job template") << 0.0 << true << "" << false << QString(job + kSorry);
        QTest::newRow("open invoice") << 0.0 << false << "A" << false << QString(open + kSorry);
        QTest::newRow("deleted invoice") << 0.0 << false << "Z" << false << QString(deleted + kSorry);
        QTest::newRow("placed order") << 0.0 << false << "" << true << QString(order + kSorry);
        // With several ties, one warning is shown: an open invoice outranks a job template, and a
        // placed order outranks both.
        QTest::newRow("job and invoice: invoice decides") << 0.0 << true << "A" << false << QString(open + kSorry);
        QTest::newRow("all three: the order decides") << 0.0 << true << "A" << true << QString(order + kSorry);
        QTest::newRow("job and order: the order decides") << 0.0 << true << "" << true << QString(order + kSorry);
    }
    void shouldRefuseDeletionWhileThePartIsUsed()
    {
        QFETCH(double, inHand);
        QFETCH(bool, onJob);
        QFETCH(QString, invoiceLocation);
        QFETCH(bool, placedOrder);
        QFETCH(QString, message);

        StockFixture f;
        f.addPart(kPart, QStringLiteral("ABC123"), Row{{QStringLiteral("Stock In Hand"), inHand}});
        if (onJob) {
            f.s->insert(QStringLiteral("Jobhead"), Row{{QStringLiteral("Job #"), 4},
                                                       {QStringLiteral("Job Description"), QStringLiteral("BRAKE SERVICE")}});
            f.s->insert(QStringLiteral("Jobline"), Row{{QStringLiteral("Job #"), 4}, {QStringLiteral("Line #"), 1.0},
                                                       {QStringLiteral("Part Id"), kPart}});
        }
        if (!invoiceLocation.isEmpty()) {
            f.s->insert(QStringLiteral("Customer"), Row{{QStringLiteral("Customer ID"), 120},
                                                        {QStringLiteral("Name"), QStringLiteral("ALEXANDRA WOODHOUSE")}});
            f.s->insert(QStringLiteral("Invhead"), Row{{QStringLiteral("Invoice #"), 1001},
                                                       {QStringLiteral("Customer ID"), 120},
                                                       {QStringLiteral("Location"), invoiceLocation}});
            f.s->insert(QStringLiteral("InvLine"), Row{{QStringLiteral("Invoice #"), 1001}, {QStringLiteral("Line #"), 1.0},
                                                       {QStringLiteral("Part ID"), kPart}, {QStringLiteral("Quantity"), 1.0}});
        }
        if (placedOrder)
            f.s->insert(QStringLiteral("Orders"), Row{{QStringLiteral("Supplier #"), QStringLiteral("ACME")},
                                                      {QStringLiteral("Part #"), QStringLiteral("ABC123")},
                                                      {QStringLiteral("Part ID"), kPart},
                                                      {QStringLiteral("Qty to Order"), 1},
                                                      {QStringLiteral("Date Ordered"), f.clock.today()}});
        StockRecordEditor ed(f.ctx);
        QCOMPARE(ed.openForEdit(kPart), StockRecordEditor::Open::Opened);
        // At zero stock or below, the deletion is confirmed first, before the ties are checked.
        if (inHand <= 0)
            f.prompter.expectConfirm(QStringLiteral("Deleting ABC123 from your stock records\r\nAre you SURE ?"), true);
        // When the deletion goes ahead, the full-removal question follows, and it is answered No
        // here.
        if (!message.isEmpty())
            f.prompter.expectWarn(message);
        else
            f.prompter.expectConfirm(deleteQuestion(QStringLiteral("ABC123")), false);
        StockField focus = StockField::None;
        const StockResult r = ed.deleteRecord(&focus);
        QVERIFY(f.prompter.verifyDone());
        QCOMPARE(r, message.isEmpty() ? StockResult::Done : StockResult::Refused);
        QCOMPARE(focus, inHand > 0 ? StockField::InHand : StockField::None);
        // stockRow returns an empty row once the record is gone.
        QCOMPARE(f.stockRow(kPart).isEmpty(), message.isEmpty());
        // A completed deletion writes one movement; a refusal writes none.
        QCOMPARE(f.movements(kPart).size(), size_t(message.isEmpty() ? 1 : 0));
    }

    void shouldDeleteTheRecordAndOnRequestEveryReference_data()
    {
        // Each row gives whether full removal is answered Yes and whether the password is given,
        // with the movements and Partnos rows expected afterwards.
        QTest::addColumn<bool>("removeAll");
        QTest::addColumn<bool>("password");
        QTest::addColumn<int>("movements");
        QTest::addColumn<int>("partnosLeft");
        // Record only writes one movement, and all three Partnos rows remain: two for this part
        // and one for LUM000002.
        QTest::newRow("record only") << false << false << 1 << 3;
        // Full removal with the password writes a second movement and removes this part's two
        // Partnos and Source rows, leaving the other record's one.
        QTest::newRow("everything, with the password") << true << true << 2 << 1;
        // A refused password leaves the references as in the record-only row, even though the
        // password was asked for.
        QTest::newRow("everything, password refused") << true << false << 1 << 3;
    }
    void shouldDeleteTheRecordAndOnRequestEveryReference()
    {
        QFETCH(bool, removeAll);
        QFETCH(bool, password);
        QFETCH(int, movements);
        QFETCH(int, partnosLeft);

        // GIVEN a part with notes, an earlier number, an RRP reference, an unplaced order, two
        // sources and the part of another record
        StockFixture f;
        f.passwordOk = password;
        f.addPart(kPart, QStringLiteral("ABC123"), Row{{QStringLiteral("Allocated"), 2.0}});
        f.addSource(QStringLiteral("ACME"), QStringLiteral("ABC123"), "20", kPart);
        f.addSource(QStringLiteral("OTHR"), QStringLiteral("ABC9"), "18", kPart);
        f.addSource(QStringLiteral("ACME"), QStringLiteral("ZZ1"), "5", QStringLiteral("LUM000002"));
        f.s->insert(QStringLiteral("Notes"), Row{{QStringLiteral("Part ID"), kPart}, {QStringLiteral("Notes"), QStringLiteral("fragile")}});
        f.s->insert(QStringLiteral("Previous"), Row{{QStringLiteral("Part ID"), kPart}, {QStringLiteral("Last Stock No"), QStringLiteral("ABC1")}});
        f.s->insert(QStringLiteral("ListRef"), Row{{QStringLiteral("PartID"), kPart}, {QStringLiteral("PartNo"), QStringLiteral("ABC1")}});
        f.s->insert(QStringLiteral("Orders"), Row{{QStringLiteral("Supplier #"), QStringLiteral("ACME")},
                                                  {QStringLiteral("Part #"), QStringLiteral("ABC123")},
                                                  {QStringLiteral("Part ID"), kPart},
                                                  {QStringLiteral("Qty to Order"), 3}});
        StockRecordEditor ed(f.ctx);
        QCOMPARE(ed.openForEdit(kPart), StockRecordEditor::Open::Opened);
        f.prompter.expectConfirm(QStringLiteral("Deleting ABC123 from your stock records\r\nAre you SURE ?"), true);
        f.prompter.expectConfirm(deleteQuestion(QStringLiteral("ABC123")), removeAll);

        // WHEN the record is deleted
        QCOMPARE(ed.deleteRecord(), StockResult::Done);

        // THEN the record and what hangs on it are gone, with one movement per real deletion
        QVERIFY(f.prompter.verifyDone());
        QVERIFY(!ed.isOpen());
        QVERIFY(f.stockRow(kPart).isEmpty());
        // Notes, Previous, the unplaced order and the ListRef row go with the record in every row,
        // whether or not full removal was chosen.
        for (const char *table : {"Notes", "Previous", "Orders"})
            QCOMPARE(f.s->count(QString::fromLatin1(table)), 0);
        QCOMPARE(f.s->count(QStringLiteral("ListRef")), 0);
        const auto rows = f.movements(kPart);
        QCOMPARE(int(rows.size()), movements);
        // The deletion movement is an A of 0 carrying the figures left: 0 in hand + 2 allocated =
        // 2.
        QCOMPARE(rows.front().text(QStringLiteral("Type")), QStringLiteral("A"));
        QCOMPARE(rows.front().number(QStringLiteral("Movement")), 0.0);
        QCOMPARE(rows.front().number(QStringLiteral("TtlStock")), 2.0);
        QCOMPARE(f.reasonOf(rows.front()), reason::RecordDeleted);
        if (movements == 2)
            QCOMPARE(f.reasonOf(rows.back()), reason::FullyDeleted);
        QCOMPARE(int(f.s->count(QStringLiteral("Partnos"))), partnosLeft);
        // Both counts equal partnosLeft, so each addSource call above shows up in both Partnos and
        // Source.
        QCOMPARE(int(f.s->count(QStringLiteral("Source"))), partnosLeft);
        QCOMPARE(f.passwordAsked, removeAll ? 1 : 0);
        QCOMPARE(f.log.first(), QStringLiteral("STOCK RECORD DELETED - ABC123"));
        // There is one log line per movement, with the record deletion first.
        QCOMPARE(f.log.size(), movements);
    }

    // ---- new parts, locks ----------------------------------------------------------------------

    void shouldAddANewPartWithItsInitialStock()
    {
        // GIVEN prefix "AB", the counter at 42 and one source for the number
        StockFixture f;
        // The empty filters update the single System row and the single Sequence row.
        f.s->update(QStringLiteral("System"), Row{{QStringLiteral("Part Prefix"), QStringLiteral("AB")}}, {});
        f.s->update(QStringLiteral("Sequence"), Row{{QStringLiteral("Part ID"), 42}}, {});
        f.addSource(QStringLiteral("MAIN"), QStringLiteral("NEW1"), "30", {});
        f.addSource(QStringLiteral("ACME"), QStringLiteral("NEW1"), "12", {});
        // Links NEW1 at the second supplier to Part ID " AB000042", leading space included,
        // matching prefix AB and counter 42.
        f.s->insert(QStringLiteral("Partnos"), Row{{QStringLiteral("Supplier #"), QStringLiteral("ACME")},
                                                   {QStringLiteral("Part #"), QStringLiteral("NEW1")},
                                                   {QStringLiteral("Part ID"), QStringLiteral(" AB000042")}});
        StockRecordEditor ed(f.ctx);
        // WHEN a new record is opened for "new1"
        QCOMPARE(ed.openNew(QStringLiteral("new1"), QStringLiteral("ACME")), StockRecordEditor::Open::Opened);
        // The typed "new1" was upper-cased and found through that link, so the linked Part ID is
        // used.
        QVERIFY(ed.isNewPart());
        // THEN it takes the Part ID linked to the number, the list price and the one source's price
        QCOMPARE(ed.partId(), QStringLiteral(" AB000042"));
        // The list price comes from MAIN's 30, and the cost from the linked supplier's 12.
        QCOMPARE(test::moneyText(ed.record(), QStringLiteral("ListPrice")), QStringLiteral("30.00"));
        QCOMPARE(test::moneyText(ed.record(), QStringLiteral("Cost Price")), QStringLiteral("12.00"));
        QList<PendingAdjustment> asked;
        QCOMPARE(ed.changeStockInHand(4, answer(reason::InitialStock, &asked)), StockResult::Done);
        QCOMPARE(asked.first().preselected, reason::InitialStock);
        // For a new part the opening stock is held back until the record is saved, unlike an
        // existing record, where the change is written at once.
        QVERIFY(f.movements(QStringLiteral(" AB000042")).empty()); // written with the record
        ed.setValue(QStringLiteral("Retail Price"), test::money("25"));
        ed.setValue(QStringLiteral("Minimum Stock"), 6);
        QCOMPARE(ed.save().kind, SaveOutcome::Kind::Saved);
        const Row r = f.stockRow(QStringLiteral(" AB000042"));
        QCOMPARE(r.text(QStringLiteral("Stock #")), QStringLiteral("NEW1"));
        // The new record gets VAT code v0.
        QCOMPARE(r.text(QStringLiteral("Vat Code")), QStringLiteral("v0"));
        QCOMPARE(r.number(QStringLiteral("Stock In Hand")), 4.0);
        // Trade is filled as 25 - (25 - 12) / 3 = 20.67, with base raised to the cost of 12 first.
        QCOMPARE(test::moneyText(r, QStringLiteral("Trade Price")), QStringLiteral("20.67"));
        const auto rows = f.movements(QStringLiteral(" AB000042"));
        QCOMPARE(rows.size(), size_t(1));
        // The opening stock is valued 4 × 12.00 = 48.00 and carries the initial-stock reason.
        QCOMPARE(test::moneyText(rows.front(), QStringLiteral("Transval")), QStringLiteral("48.00"));
        QCOMPARE(f.reasonOf(rows.front()), reason::InitialStock);
        QCOMPARE(f.s->count(QStringLiteral("Orders")), 1); // minimum 6, 4 in hand
        // the counter was not touched: the number came from the part number's link
        QCOMPARE(f.s->first(QStringLiteral("Sequence"))->integer(QStringLiteral("Part ID")), 42);
    }

    void shouldOpenTheStockedRecordOfANumberLinkedToIt()
    {
        // GIVEN a stocked part whose main agent number is linked to it
        StockFixture f;
        f.addPart(kPart, QStringLiteral("ABC123"));
        // MAIN's number MA-123 is linked to the stocked part.
        f.s->insert(QStringLiteral("Partnos"), Row{{QStringLiteral("Supplier #"), QStringLiteral("MAIN")},
                                                   {QStringLiteral("Part #"), QStringLiteral("MA-123")},
                                                   {QStringLiteral("Part ID"), kPart}});
        f.s->update(QStringLiteral("Sequence"), Row{{QStringLiteral("Part ID"), 7}}, {});
        StockRecordEditor ed(f.ctx);
        // WHEN "Add to Stock" asks for a new record of that number
        f.prompter.expectInform(QStringLiteral("MA-123 has been found in stock linked to ABC123"));
        // Opening MA-123 as a new part finds the link, says so, and opens the existing record
        // instead.
        QCOMPARE(ed.openNew(QStringLiteral("ma-123"), QStringLiteral("MAIN")), StockRecordEditor::Open::Opened);
        // THEN the existing record opens, and saving it writes no second record
        QVERIFY(!ed.isNewPart());
        QCOMPARE(ed.stockNo(), QStringLiteral("ABC123"));
        ed.setValue(QStringLiteral("Description"), QStringLiteral("wiper"));
        // The save updates the existing record: there is still one Stock row, the description is
        // upper-cased, and the counter is still 7.
        QCOMPARE(ed.save().kind, SaveOutcome::Kind::Saved);
        QCOMPARE(f.s->count(QStringLiteral("Stock")), 1);
        QCOMPARE(f.stockRow(kPart).text(QStringLiteral("Description")), QStringLiteral("WIPER"));
        QCOMPARE(f.s->first(QStringLiteral("Sequence"))->integer(QStringLiteral("Part ID")), 7);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldGiveBackTheNumberOfANewPartThatIsNotSaved()
    {
        StockFixture f;
        f.s->update(QStringLiteral("Sequence"), Row{{QStringLiteral("Part ID"), 7}}, {});
        {
            StockRecordEditor ed(f.ctx);
            // With no supplier given, the new record's supplier is NONE.
            QCOMPARE(ed.openNew(QStringLiteral("X1")), StockRecordEditor::Open::Opened);
            QCOMPARE(ed.value(QStringLiteral("Supplier #")).toString(), QStringLiteral("NONE"));
        }
        // Once the editor is gone without a save, the counter reads 7 and no record exists.
        QCOMPARE(f.s->first(QStringLiteral("Sequence"))->integer(QStringLiteral("Part ID")), 7);
        QCOMPARE(f.s->count(QStringLiteral("Stock")), 0);
    }

    void shouldRefuseTheRecordAnotherSessionHolds()
    {
        // GIVEN two workstations on the same store
        StockFixture f;
        f.addPart(kPart, QStringLiteral("ABC123"));
        // A second handle on the same store, for the other workstation.
        auto other = f.ts.open();
        // Each Sessions object stands for one workstation on its own handle; both use the
        // fixture's clock.
        store::Sessions mine(*f.s, {QStringLiteral("bay1"), QStringLiteral("ann"), 1, f.clock.now()}, f.clock);
        store::Sessions theirs(*other, {QStringLiteral("bay2"), QStringLiteral("bob"), 2, f.clock.now()}, f.clock);
        f.ctx.sessions = &mine;
        test::ScriptedPrompter otherPrompter;
        // The second workstation's context, with its own handle and prompter, and the station
        // bay2.
        StockContext otherCtx{*other, otherPrompter, f.clock, f.waiter, &theirs, {}, {}, QStringLiteral("bay2"), true, {}};
        StockRecordEditor first(f.ctx), second(otherCtx);
        // WHEN the first holds the record in the window
        QCOMPARE(first.openForEdit(kPart), StockRecordEditor::Open::Opened);
        // THEN the second is refused, and the manual adjustment path too
        otherPrompter.expectWarn(QStringLiteral("Sorry, Record already being edited !"));
        // The record held by the first editor is refused to the second editor with a warning.
        QCOMPARE(second.openForEdit(kPart), StockRecordEditor::Open::InUse);
        otherPrompter.expectWarn(QStringLiteral("Sorry, Record already being edited !"));
        // AdjustStockInHand also checks the hold: it is refused, and the stock stays at 0.
        const AdjustmentResult adj = AdjustStockInHand(otherCtx, kPart, 9, reason::CountDifference);
        QCOMPARE(adj.result, StockResult::Refused);
        QCOMPARE(f.stockRow(kPart).number(QStringLiteral("Stock In Hand")), 0.0);
        // and once the window closes the record is free
        first.close();
        // Once the first editor is closed, the second can open the record.
        QCOMPARE(second.openForEdit(kPart), StockRecordEditor::Open::Opened);
        QVERIFY(otherPrompter.verifyDone());
    }

    void shouldAdjustThroughTheManualPathAndRecalculateTheOrder()
    {
        StockFixture f;
        f.addPart(kPart, QStringLiteral("ABC123"),
                  Row{{QStringLiteral("Stock In Hand"), 5.0}, {QStringLiteral("Minimum Stock"), 4},
                      {QStringLiteral("Cost Price"), test::money("2.50")}});
        // The manual path takes the reason as free text and writes the change at once: 3 - 5 = -2.
        const AdjustmentResult r = AdjustStockInHand(f.ctx, kPart, 3, QStringLiteral("found two broken"));
        QCOMPARE(r.result, StockResult::Done);
        QCOMPARE(r.movement, -2.0);
        QCOMPARE(f.reasonOf(f.movements(kPart).front()), QStringLiteral("found two broken"));
        // With minimum 4 and 3 left, the order calculation appends a line.
        QCOMPARE(r.order.action, stock::OrderCalculation::Action::Appended);
        // With manual editing turned off, the path is refused and no second movement is written.
        f.ctx.manualStockEditAllowed = false;
        QCOMPARE(AdjustStockInHand(f.ctx, kPart, 1, reason::CountDifference).result, StockResult::Refused);
        QCOMPARE(f.movements(kPart).size(), size_t(1));
    }

    void shouldExplainTheStockTypes()
    {
        StockFixture f;
        f.addPart(kPart, QStringLiteral("ABC123"));
        StockRecordEditor ed(f.ctx);
        QCOMPARE(ed.openForEdit(kPart), StockRecordEditor::Open::Opened);
        // Without labour, two stock types are offered; turning Labour on in System adds a third.
        QCOMPARE(ed.stockTypesOffered(), QStringList({QStringLiteral("s0"), QStringLiteral("s1")}));
        f.s->update(QStringLiteral("System"), Row{{QStringLiteral("Labour"), true}}, {});
        QCOMPARE(ed.stockTypesOffered().size(), 3);
        f.prompter.expectInform(QStringLiteral("This setting is for items you sell but do not monitor stock levels"));
        // Choosing s0 or s2 shows an explanation of the type; choosing s1 shows nothing.
        ed.chooseStockType(QStringLiteral("s0"));
        f.prompter.expectInform(QStringLiteral("This setting is used for labour analysis"));
        ed.chooseStockType(QStringLiteral("s2"));
        ed.chooseStockType(QStringLiteral("s1"));
        QVERIFY(f.prompter.verifyDone());
    }
};

QTEST_GUILESS_MAIN(TestStockRecord)
#include "tst_stockrecord.moc"
