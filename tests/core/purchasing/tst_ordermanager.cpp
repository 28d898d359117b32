// SPDX-License-Identifier: GPL-3.0-or-later
// The order manager's operations on order lines: toggling ordered, quantities, the temporary
// supplier switch, deleting with the one-off questions, order sheets and Order.txt, rebuilding.
#include "PurchasingFixture.h"

#include "print/PrintSettings.h"
#include "print/Surface.h"
#include "purchasing/OrderManager.h"
#include "store/Sessions.h"
#include "PainterSurface.h"

#include <QFile>
#include <QPdfWriter>

using namespace lumora;
using platform::Answer;
using purchasing::OrderManager;
using store::Row;
using test::PurchasingFixture;

namespace {
// Tests the order manager against a PostgreSQL test server. Each test builds a fresh
// PurchasingFixture, inserts suppliers, parts, sources and order lines, and scripts the fixture's
// prompter with each question it expects and the answer to give. It then runs one OrderManager
// operation and reads the Orders table, the log and the invoice lines back. A line counts as
// placed once its Date Ordered is set. Data-driven cases pair a _data method with QFETCH. Every
// test that scripts prompts ends with prompter.verifyDone(), which checks that all of them were
// used.
const QString kDate = QStringLiteral("Date Ordered");
const QString kDue = QStringLiteral("Due");
const QString kNum = QStringLiteral("OrderNum");
const QString kQty = QStringLiteral("Qty to Order");
// The assertions expect placing to write this day as Date Ordered, so the fixture's clock must
// read it. It is a Friday, so that small leads land on the weekend.
const QDate kFriday(2026, 3, 6);

/// The expected prompts of a case, written "confirm:Yes", "warn", "inform" (texts come separately).
struct Expect {
    // Only "confirm" and "warn" are matched; any other kind falls through to an inform in
    // script().
    QString kind;
    QString text;
    // The answer given to a confirm; warn and inform ignore it.
    bool yes = false;
};

// Queues the expectations on the prompter in list order, so a data row can describe several
// questions in the order they should be asked.
void script(test::ScriptedPrompter &p, const QList<Expect> &steps)
{
    for (const Expect &e : steps) {
        if (e.kind == QLatin1String("confirm"))
            p.expectConfirm(e.text, e.yes);
        else if (e.kind == QLatin1String("warn"))
            p.expectWarn(e.text);
        else
            p.expectInform(e.text);
    }
}
} // namespace

// Registers the list type with the meta-type system; QTest::addColumn and QFETCH cannot hold
// QList<Expect> in a test row without it.
Q_DECLARE_METATYPE(QList<Expect>)

class TestOrderManager : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Skips every test in the class when no test server is reachable, since the fixture needs
        // the database.
        if (test::skipWithoutServer())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    // The lead is added as calendar days and then rolled forward past a weekend. For example,
    // Friday + 5 is Wednesday, a working day, so it stays; it is not five working days, which
    // would be the next Friday.
    void shouldPlaceWithDueOnTheNextWorkingDayAfterTheLead_data()
    {
        QTest::addColumn<int>("lead");
        QTest::addColumn<QDate>("due");
        QTest::newRow("no lead: due today") << 0 << kFriday;
        QTest::newRow("Friday + 1 is Saturday: Monday") << 1 << QDate(2026, 3, 9);
        QTest::newRow("Friday + 2 is Sunday: Monday") << 2 << QDate(2026, 3, 9);
        QTest::newRow("Friday + 3 is Monday") << 3 << QDate(2026, 3, 9);
        QTest::newRow("Friday + 5 is Wednesday") << 5 << QDate(2026, 3, 11);
    }
    void shouldPlaceWithDueOnTheNextWorkingDayAfterTheLead()
    {
        QFETCH(int, lead);
        QFETCH(QDate, due);
        PurchasingFixture f;
        // The fourth argument is the supplier's lead, which drives the expected due date.
        f.addSupplier(QStringLiteral("ACME"), QStringLiteral("ACME PARTS"), 130, lead);
        // addLine returns the new line's Order #, the key that every later lookup uses.
        const int no = f.addLine(QStringLiteral("ACME"), QStringLiteral("P1"), QStringLiteral("LUM000001"), 2);
        OrderManager m(f.ctx);

        // The first toggle places the line: it gets the clock's day as Date Ordered and a due date
        // from the lead.
        QVERIFY(m.toggleOrdered(no).isDone());
        QCOMPARE(f.order(no)->value(kDate).toDate(), kFriday);
        QCOMPARE(f.order(no)->value(kDue).toDate(), due);
        QCOMPARE(f.log, QStringList{QStringLiteral("P1, marked as ORDERED")});

        // WHEN toggled again THEN both dates go, and nothing more is logged
        QVERIFY(m.toggleOrdered(no).isDone());
        QVERIFY(f.order(no)->isNull(kDate));
        QVERIFY(f.order(no)->isNull(kDue));
        QCOMPARE(f.log.size(), 1);
        QVERIFY(f.prompter.verifyDone());
    }

    // Covers the floor on quantity, which is the larger of 0 and the one-off count, and the
    // refusal on placed lines.
    void shouldChangeQuantityOnlyOnUnplacedLinesAndNotBelowTheOneOff_data()
    {
        QTest::addColumn<int>("qty");
        // -1 leaves OneOff null, so the only floor is 0.
        QTest::addColumn<int>("oneOff"); // -1: none
        QTest::addColumn<bool>("placed");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("refused");
        // A refused change warns and keeps qty. A change stopped at the floor, such as 2 down with
        // one-off 2, is not refused and asks nothing; the quantity simply stays at 2.
        QTest::newRow("up") << 2 << -1 << false << 1 << 3 << false;
        QTest::newRow("down") << 2 << -1 << false << -1 << 1 << false;
        QTest::newRow("not below 0") << 0 << -1 << false << -1 << 0 << false;
        QTest::newRow("not below the one-off") << 2 << 2 << false << -1 << 2 << false;
        // Qty 3 with one-off 2 may drop by 1 to 2, which equals the one-off and is still allowed.
        QTest::newRow("above the one-off") << 3 << 2 << false << -1 << 2 << false;
        QTest::newRow("placed refuses up") << 2 << -1 << true << 1 << 2 << true;
        QTest::newRow("placed refuses down") << 2 << -1 << true << -1 << 2 << true;
    }
    void shouldChangeQuantityOnlyOnUnplacedLinesAndNotBelowTheOneOff()
    {
        QFETCH(int, qty);
        QFETCH(int, oneOff);
        QFETCH(bool, placed);
        QFETCH(int, delta);
        QFETCH(int, after);
        QFETCH(bool, refused);
        PurchasingFixture f;
        Row extra;
        // OneOff is set only for rows that have one, so the -1 rows keep the column null.
        if (oneOff >= 0)
            extra.set(QStringLiteral("OneOff"), oneOff);
        // Setting Date Ordered is all it takes to make the line placed.
        if (placed)
            extra.set(kDate, kFriday);
        const int no = f.addLine(QStringLiteral("ACME"), QStringLiteral("P1"), QStringLiteral("LUM000001"), qty, extra);
        // The AlreadyPlaced warning is scripted only for refused rows, so verifyDone() fails if
        // such a row asks nothing.
        if (refused)
            f.prompter.expectWarn(purchasing::ordertext::AlreadyPlaced);
        OrderManager m(f.ctx);
        QCOMPARE(m.changeQuantity(no, delta).isRefused(), refused);
        QCOMPARE(f.order(no)->integer(kQty), after);
        QVERIFY(f.prompter.verifyDone());
    }

    // Covers the supplier switch on an unplaced line: a renumber under the same supplier, a move
    // to a new line, merging into the target supplier's line, and what Yes, No and a key clash
    // leave behind.
    void shouldSwitchSupplierTemporarily_data()
    {
        QTest::addColumn<QString>("toSupplier");
        QTest::addColumn<QString>("toPartNo");
        // A fourth comma field of any value makes the existing line placed; only the field count
        // is checked.
        QTest::addColumn<QString>("existing"); // "": none; "S,N,qty[,placed]" another line present before
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("uniqueIndex"); // a unique (Supplier #, Part #) index makes posting conflict
        // Null columns print as empty, so "BETA/P1/3//" is a line with no one-off and no invoice;
        // lines are joined with "|".
        QTest::addColumn<QString>("after");    // every line as "S/N/qty/oneOff/invoice", by Order #

        // Every row that switches to another supplier asks this question, naming the supplier; the
        // same-supplier row names the new part number instead.
        const QString toName = QStringLiteral("TEMPORARY switch of P1 to BETA MOTOR FACTORS\r\nContinue ?");
        QTest::newRow("same supplier, other number") << "ACME" << "P1X" << ""
            << "TEMPORARY switch of P1 to P1X\r\nContinue ?" << true << false << "ACME/P1X/4/2/77";
        QTest::newRow("other supplier: a new line carries the one-off") << "BETA" << "B-1" << "" << toName << true << false
            << "BETA/B-1/4/2/77";
        // The target supplier's unplaced line under the old part number absorbs the switched line:
        // 3 + 4 = 7 under B-1, with one-off 2 and invoice 77. The ACME line no longer appears.
        QTest::newRow("merged into the other supplier's unplaced line under the old number")
            << "BETA" << "B-1" << "BETA,P1,3" << toName << true << false << "BETA/B-1/7/2/77";
        // The placed BETA line stays as it is, and the switched line becomes a separate BETA line.
        QTest::newRow("a placed line of the other supplier is not merged")
            << "BETA" << "B-1" << "BETA,P1,3,placed" << toName << true << false << "BETA/P1/3//|BETA/B-1/4/2/77";
        QTest::newRow("No leaves it") << "BETA" << "B-1" << "" << toName << false << false << "ACME/P1/4/2/77";
        // The existing placed BETA/B-1 line is not merged, so moving the line onto BETA/B-1 breaks
        // the unique index. The outcome is not done, and both lines stay as they were.
        QTest::newRow("key conflict leaves the line unchanged")
            << "BETA" << "B-1" << "BETA,B-1,3,placed" << toName << true << true << "ACME/P1/4/2/77|BETA/B-1/3//";
    }
    void shouldSwitchSupplierTemporarily()
    {
        QFETCH(QString, toSupplier);
        QFETCH(QString, toPartNo);
        QFETCH(QString, existing);
        QFETCH(QString, question);
        QFETCH(bool, yes);
        QFETCH(bool, uniqueIndex);
        QFETCH(QString, after);
        PurchasingFixture f;
        f.addSupplier(QStringLiteral("ACME"), QStringLiteral("ACME PARTS"), 130);
        f.addSupplier(QStringLiteral("BETA"), QStringLiteral("BETA MOTOR FACTORS"), 131);
        // The index is built from the store's own names for the Orders table and its two columns,
        // so it matches whatever the schema actually uses.
        if (uniqueIndex)
            f.s->exec(QStringLiteral("CREATE UNIQUE INDEX orders_unique_part ON %1 (%2, %3)")
                          .arg(f.s->t(QStringLiteral("Orders")), f.s->f(QStringLiteral("Orders"), QStringLiteral("Supplier #")),
                               f.s->f(QStringLiteral("Orders"), QStringLiteral("Part #"))));
        // The one-off count and the invoice number ride along with the switch, and the expected
        // strings check them.
        const int no = f.addLine(QStringLiteral("ACME"), QStringLiteral("P1"), QStringLiteral("LUM000001"), 4,
                                 Row{{QStringLiteral("OneOff"), 2}, {QStringLiteral("Invoice #"), 77}});
        if (!existing.isEmpty()) {
            const QStringList e = existing.split(QLatin1Char(','));
            Row extra;
            // Any earlier date makes the existing line placed; the actual day does not matter.
            if (e.size() > 3)
                extra.set(kDate, kFriday.addDays(-3));
            f.addLine(e[0], e[1], QStringLiteral("LUM000001"), e[2].toInt(), extra);
        }
        f.prompter.expectConfirm(question, yes);
        OrderManager m(f.ctx);
        const auto r = m.switchSupplier(no, toSupplier, toPartNo);
        // Done only when the user answered Yes and no unique index forced a conflict.
        QCOMPARE(r.outcome.isDone(), yes && !uniqueIndex);

        QStringList lines;
        // Every Orders row in Order # order, so the compared string also shows whether lines were
        // added or removed.
        for (const Row &o : f.s->select(QStringLiteral("Orders"), {}, {{QStringLiteral("Order #")}}))
            lines << QStringList{o.text(QStringLiteral("Supplier #")), o.text(QStringLiteral("Part #")), o.text(kQty),
                                 o.text(QStringLiteral("OneOff")), o.text(QStringLiteral("Invoice #"))}
                         .join(QLatin1Char('/'));
        QCOMPARE(lines.join(QLatin1Char('|')), after);
        QVERIFY(f.prompter.verifyDone());
    }

    // A placed line is refused with an inform before any confirm is asked, so the only scripted
    // prompt is TooLateToSwitch.
    void shouldRefuseToSwitchAPlacedLine()
    {
        PurchasingFixture f;
        const int no = f.addLine(QStringLiteral("ACME"), QStringLiteral("P1"), QStringLiteral("LUM000001"), 4,
                                 Row{{kDate, kFriday}});
        f.prompter.expectInform(purchasing::ordertext::TooLateToSwitch);
        OrderManager m(f.ctx);
        QVERIFY(m.switchSupplier(no, QStringLiteral("BETA"), QStringLiteral("B-1")).outcome.isRefused());
        QCOMPARE(f.order(no)->text(QStringLiteral("Supplier #")), QStringLiteral("ACME"));
        QVERIFY(f.prompter.verifyDone());
    }

    // Walks each branch of deleting a line, split by kind and placed state. The kinds are a
    // one-off whose invoice exists, a one-off whose invoice is gone, and a plain stock line.
    void shouldDeleteLinesWithEveryOneOffBranch_data()
    {
        QTest::addColumn<QString>("kind");     // "oneoff", "orphan" (invoice gone), "stock"
        QTest::addColumn<bool>("placed");
        QTest::addColumn<QList<Expect>>("prompts");
        // "stock" means the row survives but its OneOff and Invoice # are cleared, so it stays as
        // an ordinary placed stock line.
        QTest::addColumn<QString>("lineAfter"); // "gone", "same", "stock" (kept without invoice)
        QTest::addColumn<bool>("invoiceLineKept");
        QTest::addColumn<QString>("logLine");

        // The question names the customer taken from the invoice that holds the one-off.
        const QString reserved = QStringLiteral("This order is RESERVED for MRS JONES\r\nAre you sure you want to delete it ?");
        const QString reference = purchasing::ordertext::DeleteReference;
        QTest::newRow("one-off unplaced, Yes") << "oneoff" << false << QList<Expect>{{"confirm", reserved, true}}
            << "gone" << false << "ONE OFF DELETED - P1 for MRS JONES in Order Manager";
        QTest::newRow("one-off unplaced, No") << "oneoff" << false << QList<Expect>{{"confirm", reserved, false}}
            << "same" << true << "";
        // For a placed one-off, a second question comes after the first; two Yes answers keep the
        // line as stock and remove the invoice line, without logging.
        QTest::newRow("one-off placed, Yes, Yes: it becomes a stock line") << "oneoff" << true
            << QList<Expect>{{"confirm", reserved, true}, {"confirm", reference, true}} << "stock" << false << "";
        QTest::newRow("one-off placed, Yes, No") << "oneoff" << true
            << QList<Expect>{{"confirm", reserved, true}, {"confirm", reference, false}} << "same" << true << "";
        QTest::newRow("one-off placed, No") << "oneoff" << true << QList<Expect>{{"confirm", reserved, false}}
            << "same" << true << "";
        // An orphan has Invoice # 41 but no invoice behind it, so it goes at once without a
        // question.
        QTest::newRow("invoice gone: deleted at once") << "orphan" << false << QList<Expect>{} << "gone" << false
            << "ORDER DELETED - P1 in Order Manager (1)";
        // A placed stock line cannot be deleted; it only warns, and the scripted answer is
        // ignored.
        QTest::newRow("stock line placed") << "stock" << true
            << QList<Expect>{{"warn", purchasing::ordertext::CannotDeletePlaced, false}} << "same" << false << "";
        QTest::newRow("stock line unplaced, Yes") << "stock" << false << QList<Expect>{{"confirm", "Are you sure ?", true}}
            << "gone" << false << "ORDER DELETED - P1 in Order Manager (2)";
        QTest::newRow("stock line unplaced, No") << "stock" << false << QList<Expect>{{"confirm", "Are you sure ?", false}}
            << "same" << false << "";
    }
    void shouldDeleteLinesWithEveryOneOffBranch()
    {
        QFETCH(QString, kind);
        QFETCH(bool, placed);
        QFETCH(QList<Expect>, prompts);
        QFETCH(QString, lineAfter);
        QFETCH(bool, invoiceLineKept);
        QFETCH(QString, logLine);
        PurchasingFixture f;
        const QString part = QStringLiteral("LUM000001");
        Row extra;
        if (placed)
            extra.set(kDate, kFriday);
        // Both one-off kinds get OneOff 1 and Invoice # 41; stock lines get neither.
        if (kind != QLatin1String("stock")) {
            extra.set(QStringLiteral("OneOff"), 1);
            extra.set(QStringLiteral("Invoice #"), 41);
        }
        // Only the "oneoff" kind creates invoice 41 and its line, which leaves the "orphan" line
        // pointing at a missing invoice.
        if (kind == QLatin1String("oneoff"))
            f.addInvoiceWithOneOff(41, QStringLiteral("MRS JONES"), part, QStringLiteral("P1"));
        const int no = f.addLine(QStringLiteral("ACME"), QStringLiteral("P1"), part, 1, extra);
        script(f.prompter, prompts);

        OrderManager m(f.ctx);
        // The outcome is not checked here; each branch is judged by the table, invoice-line and
        // log state that follows.
        m.deleteLine(no);

        const auto o = f.order(no);
        if (lineAfter == QLatin1String("gone")) {
            QVERIFY(!o);
        } else {
            QVERIFY(o);
            QCOMPARE(o->integer(kQty), 1);
            // The invoice link is expected to be null only when the line was turned into stock or
            // was stock from the start.
            QCOMPARE(o->isNull(QStringLiteral("Invoice #")), lineAfter == QLatin1String("stock") || kind == QLatin1String("stock"));
            QCOMPARE(o->isNull(QStringLiteral("OneOff")), lineAfter == QLatin1String("stock") || kind == QLatin1String("stock"));
        }
        // Only the "oneoff" kind creates an invoice line, so for the other kinds this count is
        // always 0.
        QCOMPARE(f.s->count(QStringLiteral("InvLine")) > 0, invoiceLineKept);
        QCOMPARE(f.log, logLine.isEmpty() ? QStringList() : QStringList{logLine});
        QVERIFY(f.prompter.verifyDone());
    }

    // Covers a one-off whose invoice another workstation is editing.
    void shouldKeepTheOneOffOfADocumentOpenElsewhere_data()
    {
        QTest::addColumn<bool>("placed");
        QTest::newRow("unplaced") << false;
        QTest::newRow("placed") << true;
    }
    void shouldKeepTheOneOffOfADocumentOpenElsewhere()
    {
        // GIVEN a one-off whose invoice an editor holds on another workstation
        QFETCH(bool, placed);
        PurchasingFixture f;
        const QString part = QStringLiteral("LUM000001");
        f.addInvoiceWithOneOff(41, QStringLiteral("MRS JONES"), part, QStringLiteral("P1"));
        Row extra{{QStringLiteral("OneOff"), 1}, {QStringLiteral("Invoice #"), 41}};
        if (placed)
            extra.set(kDate, kFriday);
        const int no = f.addLine(QStringLiteral("ACME"), QStringLiteral("P1"), part, 1, extra);
        // A second connection to the same test database, so that the lock is held by a different
        // session.
        auto other = f.ts.open();
        // Each Sessions object takes its own connection, workstation, user, number and start time,
        // and the shared clock.
        store::Sessions mine(*f.s, {QStringLiteral("bay1"), QStringLiteral("ann"), 1, f.clock.now()}, f.clock);
        store::Sessions theirs(*other, {QStringLiteral("bay2"), QStringLiteral("bob"), 2, f.clock.now()}, f.clock);
        // The manager checks and takes locks through this session, so it sees the other session's
        // lock as someone else's.
        f.ctx.sessions = &mine;
        // The other session locks invoice header 41 first; the test fails at once if it cannot.
        QVERIFY(theirs.tryLock(QStringLiteral("Invhead"), QStringLiteral("41")));
        OrderManager m(f.ctx);
        // WHEN the line is deleted THEN the questions are asked, then it is refused: the
        // document keeps its line and the order stays as it was
        f.prompter.expectConfirm(QStringLiteral("This order is RESERVED for MRS JONES\r\nAre you sure you want to delete it ?"), true);
        if (placed)
            f.prompter.expectConfirm(purchasing::ordertext::DeleteReference, true);
        f.prompter.expectInform(purchasing::ordertext::InvoiceInUse);
        // The questions are asked before the lock is checked, yet the refusal undoes nothing. The
        // invoice line stays, and the order keeps Invoice # 41 even after Yes to DeleteReference.
        QVERIFY(m.deleteLine(no).isRefused());
        QCOMPARE(f.s->count(QStringLiteral("InvLine")), 1);
        QCOMPARE(f.order(no)->integer(QStringLiteral("Invoice #")), 41);
        // and with the editor closed it goes, leaving the document free
        theirs.unlock(QStringLiteral("Invhead"), QStringLiteral("41"));
        f.prompter.expectConfirm(QStringLiteral("This order is RESERVED for MRS JONES\r\nAre you sure you want to delete it ?"), true);
        if (placed)
            f.prompter.expectConfirm(purchasing::ordertext::DeleteReference, true);
        QVERIFY(m.deleteLine(no).isDone());
        QCOMPARE(f.s->count(QStringLiteral("InvLine")), 0);
        // After the delete, no session holds a lock on the invoice.
        QVERIFY(!theirs.isLockedByAnyone(QStringLiteral("Invhead"), QStringLiteral("41")));
        QVERIFY(f.prompter.verifyDone());
    }

    // Covers what oneOffInfo tells the user for each kind of one-off line.
    void shouldExplainOneOffLines_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("qty");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("whole quantity") << "oneoff" << 1 << "This order is for MRS JONES" << false;
        // The count in the message comes from OneOff (1), not from the line's quantity (3); with
        // qty equal to the one-off the whole-quantity text is used instead.
        QTest::newRow("part of the quantity") << "oneoff" << 3 << "1 x P1 are a one off order for MRS JONES" << false;
        QTest::newRow("invoice gone, Yes deletes") << "orphan" << 1
            << "P1 is a one off order created from an invoice which has since been deleted\r\nWould you like to delete the one off order"
            << true;
        // OneOff is set with no Invoice #, so the line did not come from an invoice.
        QTest::newRow("not from an invoice") << "noinvoice" << 1 << "P1 is a one off order that was NOT selected from an invoice"
            << false;
    }
    void shouldExplainOneOffLines()
    {
        QFETCH(QString, kind);
        QFETCH(int, qty);
        QFETCH(QString, text);
        QFETCH(bool, deleted);
        PurchasingFixture f;
        Row extra{{QStringLiteral("OneOff"), 1}};
        if (kind != QLatin1String("noinvoice"))
            extra.set(QStringLiteral("Invoice #"), 41);
        if (kind == QLatin1String("oneoff"))
            f.addInvoiceWithOneOff(41, QStringLiteral("MRS JONES"), QStringLiteral("LUM000001"), QStringLiteral("P1"));
        const int no = f.addLine(QStringLiteral("ACME"), QStringLiteral("P1"), QStringLiteral("LUM000001"), qty, extra);
        if (kind == QLatin1String("orphan"))
            f.prompter.expectConfirm(text, true);
        else
            f.prompter.expectInform(text);
        // A temporary manager is enough here; only the prompt and whether the line survived are
        // checked.
        OrderManager(f.ctx).oneOffInfo(no);
        QCOMPARE(!f.order(no), deleted);
        QVERIFY(f.prompter.verifyDone());
    }

    // Covers a sheet with three unplaced lines, a supplier lead of 1, and an order number sequence
    // set to 500.
    void shouldMarkEveryLineOfAPrintedSheetWithOneOrderNumber()
    {
        PurchasingFixture f;
        f.addSupplier(QStringLiteral("ACME"), QStringLiteral("ACME PARTS"), 130, 1);
        QList<int> nos;
        for (const char *p : {"A1", "B2", "C3"})
            nos << f.addLine(QStringLiteral("ACME"), QString::fromLatin1(p), QStringLiteral("LUM000001"), 2);
        // Placed by hand earlier, so the sheet leaves this line out and must not give it a number.
        const int byHand = f.addLine(QStringLiteral("ACME"), QStringLiteral("D4"), QStringLiteral("LUM000001"), 1,
                                     Row{{kDate, kFriday.addDays(-7)}});
        // The sheet takes its order number from this sequence value.
        f.s->update(QStringLiteral("Sequence"), Row{{QStringLiteral("Order Number"), 500}}, {});
        // The marking question is asked by startSheet; its answer decides whether finishSheet
        // places the lines.
        f.prompter.expectConfirm(purchasing::ordertext::MarkQuestion, true);
        OrderManager m(f.ctx);

        const auto sheet = m.startSheet(QStringLiteral("ACME"));
        QVERIFY(sheet);
        QCOMPARE(sheet->orderNumber, 500);
        // Three lines, not four, because the line placed by hand is excluded.
        QCOMPARE(int(sheet->lines.size()), 3);
        // Until the sheet is printed nothing is placed.
        QVERIFY(f.order(nos[0])->isNull(kDate));
        auto surface = print::RecordingSurface::a4(100);
        QVERIFY(purchasing::LayOutOrderSheet(*sheet, surface, print::PrintSettings(), f.ctx.currencySymbol, f.ctx.dateFormat));
        // The second argument says the sheet was printed; only then, and only after Yes to
        // marking, are the lines placed.
        QVERIFY(m.finishSheet(*sheet, true).isDone());

        for (int no : nos) {
            const Row o = *f.order(no);
            QCOMPARE(o.integer(kNum), 500);
            QCOMPARE(o.value(kDate).toDate(), kFriday);
            // Placed on a Friday with lead 1 gives Saturday, which rolls to Monday.
            QCOMPARE(o.value(kDue).toDate(), QDate(2026, 3, 9));
        }
        QVERIFY(f.order(byHand)->isNull(kNum));
        // The heading has two spaces after the colon, and it must appear exactly once.
        QCOMPARE(surface.countText(QStringLiteral("Order Number :  500")), 1);
        QVERIFY(f.prompter.verifyDone());
    }

    // Two sheets are started, so MarkQuestion is scripted twice: Yes for the unprinted one and No
    // for the second.
    void shouldLeaveLinesUnplacedAndGiveTheNumberBackWhenTheSheetIsNotPrinted()
    {
        PurchasingFixture f;
        f.addSupplier(QStringLiteral("ACME"), QStringLiteral("ACME PARTS"), 130, 1);
        const int no = f.addLine(QStringLiteral("ACME"), QStringLiteral("A1"), QStringLiteral("LUM000001"), 2);
        f.prompter.expectConfirm(purchasing::ordertext::MarkQuestion, true);
        f.prompter.expectConfirm(purchasing::ordertext::MarkQuestion, false);
        OrderManager m(f.ctx);
        const auto sheet = m.startSheet(QStringLiteral("ACME"));
        QVERIFY(sheet);
        // An unprinted sheet ends cancelled and returns its order number to the sequence.
        QVERIFY(m.finishSheet(*sheet, false).isCancelled());
        QVERIFY(f.order(no)->isNull(kDate));
        QVERIFY(f.order(no)->isNull(kNum));
        // The number was given back, and a sheet printed without marking marks nothing.
        const auto again = m.startSheet(QStringLiteral("ACME"));
        // The second sheet reuses the number that was given back.
        QCOMPARE(again->orderNumber, sheet->orderNumber);
        // Printed, but the user answered No to marking, so finishing is done without placing
        // anything.
        QVERIFY(m.finishSheet(*again, true).isDone());
        QVERIFY(f.order(no)->isNull(kDate));
        QVERIFY(f.prompter.verifyDone());
    }

    // Covers 90 lines, which overflow an A4 page, laid out first on a recording surface and then
    // as a real PDF.
    void shouldContinueALongSheetOnAnotherPage()
    {
        PurchasingFixture f;
        purchasing::OrderSheet sheet;
        sheet.supplier = QStringLiteral("ACME");
        sheet.supplierName = QStringLiteral("ACME PARTS");
        sheet.address = QStringLiteral("1 HIGH STREET\r\nTOWN");
        sheet.phone1 = QStringLiteral("01234 567890");
        sheet.orderNumber = 12;
        sheet.at = f.clock.now();
        for (int i = 0; i < 90; ++i) {
            purchasing::OrderLine l;
            l.partNo = QStringLiteral("PART%1").arg(i);
            l.qty = i + 1;
            l.partPrice = Money::fromString(QStringLiteral("3.5"));
            l.description = QStringLiteral("DESCRIPTION %1").arg(i);
            sheet.lines.push_back(l);
        }
        auto surface = print::RecordingSurface::a4(100);
        QVERIFY(purchasing::LayOutOrderSheet(sheet, surface, print::PrintSettings(), QStringLiteral("£"),
                                             QStringLiteral("dd/MM/yyyy")));
        QVERIFY(surface.pageCount() >= 2);
        // Every page but the last ends with the continuation note.
        QCOMPARE(surface.countText(QStringLiteral("Continued...")), surface.pageCount() - 1);
        QCOMPARE(surface.countText(QStringLiteral("Order")), surface.pageCount());
        QCOMPARE(surface.countText(QStringLiteral("Page 2"), 2), 1);
        // The supplier's name and phone are printed only in the first page's header.
        QCOMPARE(surface.countText(QStringLiteral("ACME PARTS")), 1); // the supplier only on the first page
        QCOMPARE(surface.countText(QStringLiteral("Supplier's Phone : 01234 567890")), 1);
        // The last line is printed exactly once, which shows that the page break neither drops nor
        // repeats the final line.
        QCOMPARE(surface.countText(QStringLiteral("PART89")), 1);

        // The same sheet as a PDF has the pages and the continuation too.
        const QString pdf = f.ts.dataDirectory() + QStringLiteral("/order.pdf");
        {
            QPdfWriter writer(pdf);
            writer.setResolution(300);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            render::PainterSurface painter(&writer);
            QVERIFY(painter.isActive());
            QVERIFY(purchasing::LayOutOrderSheet(sheet, painter, print::PrintSettings(), QStringLiteral("£"),
                                                 QStringLiteral("dd/MM/yyyy")));
            QVERIFY(painter.finish());
            QVERIFY(painter.pageNumber() >= 2);
        }
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        // Page objects are counted as "/Type /Page" followed by a newline, a return, a space or a
        // slash. This skips the "/Type /Pages" tree node, whose next character is "s".
        QVERIFY(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page ") + bytes.count("/Type /Page/") >= 2);
    }

    // Covers Order.txt: the header with the supplier's name and order number, then one line per
    // part as number,qty, with CRLF line ends.
    void shouldWriteOrderTxtAndPlaceItsLines()
    {
        PurchasingFixture f;
        // Lead 0, so the due date is the day of placing.
        f.addSupplier(QStringLiteral("ACME"), QStringLiteral("ACME PARTS"), 130, 0);
        const int a = f.addLine(QStringLiteral("ACME"), QStringLiteral("AB 1"), QStringLiteral("LUM000001"), 2);
        const int b = f.addLine(QStringLiteral("ACME"), QStringLiteral("C3"), QStringLiteral("LUM000002"), 5);
        f.s->update(QStringLiteral("Sequence"), Row{{QStringLiteral("Order Number"), 7}}, {});
        f.prompter.expectConfirm(purchasing::ordertext::MarkQuestion, true);
        // The second question offers to open the exported file; Yes should open it once through
        // the shell.
        f.prompter.expectConfirm(QStringLiteral("ACME PARTS's order has been exported to \r\n")
                                     + QDir::toNativeSeparators(f.ctx.reportsDirectory + QStringLiteral("/"))
                                     + QStringLiteral("ORDER.TXT\r\n\r\nWould you like to view this file now ?"),
                                 true);
        QVERIFY(OrderManager(f.ctx).writeOrderFile(QStringLiteral("ACME")).isDone());
        QFile file(f.ctx.reportsDirectory + QStringLiteral("/Order.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // "AB 1" is quoted because it contains a space, while "C3" is written bare.
        QCOMPARE(file.readAll(), QByteArray("ORDER TO: ACME PARTS,  Order number 7\r\n\"AB 1\",2\r\nC3,5\r\n"));
        QCOMPARE(f.order(a)->integer(kNum), 7);
        QCOMPARE(f.order(b)->integer(kNum), 7);
        QCOMPARE(f.order(b)->value(kDue).toDate(), kFriday);
        // The Yes to viewing produced exactly one shell call.
        QCOMPARE(f.shell.calls().size(), 1);
        QVERIFY(f.prompter.verifyDone());
    }

    // Covers the case where the supplier's only line is already placed, so it has nothing to
    // order.
    void shouldSayThereIsNothingToOrder()
    {
        // GIVEN a supplier whose only line is placed
        PurchasingFixture f;
        f.addSupplier(QStringLiteral("ACME"), QStringLiteral("ACME MOTOR FACTORS"), 120);
        f.addLine(QStringLiteral("ACME"), QStringLiteral("AB1"), QStringLiteral("P1"), 2,
                  store::Row{{QStringLiteral("Date Ordered"), f.clock.today()}});
        purchasing::OrderManager m(f.ctx);
        // WHEN a sheet is printed or Order.txt written THEN the user hears why nothing happens
        f.prompter.expectInform(purchasing::ordertext::NothingToOrder);
        // startSheet returns an empty result, so no number is taken and no marking question is
        // asked.
        QVERIFY(!m.startSheet(QStringLiteral("ACME")));
        f.prompter.expectInform(purchasing::ordertext::NothingToOrder);
        QVERIFY(!m.writeOrderFile(QStringLiteral("ACME")).isDone());
        // Writing Order.txt is refused before any file is created.
        QVERIFY(!QFile::exists(QDir(f.ctx.reportsDirectory).filePath(purchasing::orderfile::Order)));
        QVERIFY(f.prompter.verifyDone());
    }

    // Covers Edit Record on an unplaced line when the user then cancels the edit.
    void shouldKeepTheOrderLineOfAPartWhoseEditIsCancelled()
    {
        // GIVEN a part below its minimum with its unplaced order line
        PurchasingFixture f;
        f.addSupplier(QStringLiteral("ACME"), QStringLiteral("ACME MOTOR FACTORS"), 120);
        // In this test the part's ID is "P1" and its part number is "AB1", the reverse of the
        // naming used elsewhere.
        f.addPart(QStringLiteral("P1"), QStringLiteral("AB1"), QStringLiteral("ACME"),
                  store::Row{{QStringLiteral("Minimum Stock"), 4}, {QStringLiteral("Stock In Hand"), 1.0}});
        f.addSource(QStringLiteral("ACME"), QStringLiteral("AB1"), "5.00", QStringLiteral("P1"));
        const int orderNo = f.addLine(QStringLiteral("ACME"), QStringLiteral("AB1"), QStringLiteral("P1"), 3);
        purchasing::OrderManager m(f.ctx);
        // WHEN Edit Record is chosen and the stock window closes without saving
        QVERIFY(m.prepareEditRecord(orderNo).isDone());
        QVERIFY(!f.order(orderNo));
        // Finishing with the part ID brings the part's need back onto the supplier's list. The
        // expected 3 matches both the old line and minimum 4 less 1 in hand.
        m.finishEditRecord(QStringLiteral("P1"));
        // THEN the part is on the supplier's list again with the same need
        const auto lines = m.lines(QStringLiteral("ACME"));
        QCOMPARE(lines.size(), std::size_t(1));
        QCOMPARE(lines.front().qty, 3);
        QVERIFY(!lines.front().placed());
    }

    // Covers Rebuild Orders: unplaced stock lines and orphaned one-offs are removed, placed lines
    // and one-offs with a live invoice are kept, and new lines are raised from each part's
    // minimum.
    void shouldRebuildOrders()
    {
        PurchasingFixture f;
        f.addSupplier(QStringLiteral("ACME"), QStringLiteral("ACME PARTS"), 130);
        f.addPart(QStringLiteral("LUM000001"), QStringLiteral("P1"), QStringLiteral("ACME"),
                  Row{{QStringLiteral("Minimum Stock"), 3}});
        f.addSource(QStringLiteral("ACME"), QStringLiteral("P1"), "5", QStringLiteral("LUM000001"));
        // A stale unplaced line for 9 that the rebuild replaces.
        const int stale = f.addLine(QStringLiteral("ACME"), QStringLiteral("P1"), QStringLiteral("LUM000001"), 9);
        const int placed = f.addLine(QStringLiteral("ACME"), QStringLiteral("P1"), QStringLiteral("LUM000001"), 1,
                                     Row{{kDate, kFriday}});
        // Invoice 99 is never created, so this one-off is an orphan.
        const int orphan = f.addLine(QStringLiteral("ACME"), QStringLiteral("X9"), QStringLiteral("LUM000009"), 1,
                                     Row{{QStringLiteral("Invoice #"), 99}, {QStringLiteral("OneOff"), 1}});
        f.addInvoiceWithOneOff(41, QStringLiteral("MRS JONES"), QStringLiteral("LUM000008"), QStringLiteral("Y8"));
        const int kept = f.addLine(QStringLiteral("ACME"), QStringLiteral("Y8"), QStringLiteral("LUM000008"), 1,
                                   Row{{QStringLiteral("Invoice #"), 41}, {QStringLiteral("OneOff"), 1}});
        f.prompter.expectConfirm(purchasing::ordertext::RebuildQuestion, true);
        f.prompter.expectInform(purchasing::ordertext::RebuildFinished);
        QStringList managed;
        // The callback receives the ID of each part the rebuild works through; only the part with
        // a minimum and a source is expected.
        QVERIFY(OrderManager(f.ctx).rebuildOrders([&](const QString &id) { managed << id; }).isDone());
        QVERIFY(!f.order(stale));
        QVERIFY(!f.order(orphan));
        QVERIFY(f.order(placed));
        QVERIFY(f.order(kept));
        QCOMPARE(managed, QStringList{QStringLiteral("LUM000001")});
        // Minimum 3 less the placed 1: a new unplaced line of 2.
        const auto fresh = f.s->first(QStringLiteral("Orders"), {{kDate, QStringLiteral("IS NULL"), {}},
                                                                 {QStringLiteral("Part ID"), QStringLiteral("="), QStringLiteral("LUM000001")}});
        QVERIFY(fresh);
        QCOMPARE(fresh->integer(kQty), 2);
        QVERIFY(f.prompter.verifyDone());

        // No leaves everything as it is.
        PurchasingFixture g;
        const int line = g.addLine(QStringLiteral("ACME"), QStringLiteral("P1"), QStringLiteral("LUM000001"), 9);
        g.prompter.expectConfirm(purchasing::ordertext::RebuildQuestion, false);
        // Without a callback, a No answer cancels and leaves the unplaced line in place.
        QVERIFY(OrderManager(g.ctx).rebuildOrders().isCancelled());
        QVERIFY(g.order(line));
        QVERIFY(g.prompter.verifyDone());
    }

    // Covers the supplier list, where each total is the sum of qty times the source price over
    // unplaced lines only.
    void shouldListSuppliersWithTheValueOfTheirUnplacedLines()
    {
        PurchasingFixture f;
        f.addSupplier(QStringLiteral("ACME"), QStringLiteral("ACME PARTS"), 130);
        f.addSupplier(QStringLiteral("BETA"), QStringLiteral("BETA MOTOR FACTORS"), 99);
        f.addSource(QStringLiteral("ACME"), QStringLiteral("P1"), "2.50");
        f.addLine(QStringLiteral("ACME"), QStringLiteral("P1"), QStringLiteral("LUM000001"), 4);
        // This placed line would add 3 × 2.50 if it were counted, and it is not.
        f.addLine(QStringLiteral("ACME"), QStringLiteral("P1"), QStringLiteral("LUM000001"), 3, Row{{kDate, kFriday}});
        const auto list = OrderManager(f.ctx).suppliers();
        QStringList seen;
        for (const auto &s : list)
            seen << s.code + QLatin1Char('=') + s.total.toString(2);
        // SupplierID over 98 only; the placed line does not count.
        QCOMPARE(seen, (QStringList{QStringLiteral("ACME=10.00"), QStringLiteral("BETA=0.00")}));
    }
};

// Generates main() to run the class; the .moc include is needed because Q_OBJECT is declared in
// this source file.
QTEST_MAIN(TestOrderManager)
#include "tst_ordermanager.moc"
