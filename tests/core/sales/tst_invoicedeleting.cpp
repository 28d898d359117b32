// SPDX-License-Identifier: GPL-3.0-or-later
// Deleting an open document: the one-off order checks, erasing, returning the stock, writing it
// off with its movements and reasons, and the refusals, on whichever backend the run was started
// for.
#include "AdminRun.h"
#include "SalesFixture.h"

#include "app/Password.h"
#include "app/ReferenceData.h"
#include "platform/Clock.h"
#include "sales/InvoiceEditing.h"
#include "sales/InvoiceIssuing.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace lumora;
using namespace lumora::sales;
using lumora::platform::Answer;
using lumora::store::Row;
using lumora::test::ScriptedPrompter;
using lumora::test::TestStore;

namespace {

using S = QString;
using R = DeleteDocumentResult;

// Money inside a QVariant, as Row values and the Cost Price columns need it.
QVariant mv(const char *text)
{
    return QVariant::fromValue(Money::fromString(QString::fromLatin1(text)));
}

// The one open document that every test here deletes.
const int kDoc = 1000;

struct Fixture : test::SalesFixture {
    // passwordAsked counts calls of the password callback that remove passes to
    // DeleteOpenDocument, and passwordGiven is what each call answers.
    int passwordAsked = 0;
    bool passwordGiven = true;

    // Fixed at 2024-03-15 10:00. P1 has 5 in hand and 3 allocated at cost 4.00; P2 has none in
    // hand and 1 allocated at cost 12.00. openElsewhere is called here so that every test has the
    // f.elsewhere session used to hold locks.
    explicit Fixture(const QString &location = S("A")) : SalesFixture(QDateTime(QDate(2024, 3, 15), QTime(10, 0)))
    {
        addCustomer(150, S("ALAN PARK"), S("t0"));
        stock(S("P1"), S("ABC1"), 5, 3, "4.00");
        stock(S("P2"), S("XYZ9"), 0, 1, "12.00");
        openDocument(kDoc, 150, location);
        openElsewhere();
    }

    void stock(const QString &id, const QString &no, double inHand, double allocated, const char *cost)
    {
        addPart(id, no, inHand, allocated, Row{{S("Cost Price"), mv(cost)}});
    }

    void line(double lineNo, const QString &type, const QString &partId, double qty, const char *cost,
              const QString &stockNo = {})
    {
        // Every line has a description and a cost. Stock # is set only when one is given, so
        // otherwise the line has none of its own.
        Row extra{{S("Description"), S("LINE")}, {S("Cost Price"), mv(cost)}};
        if (!stockNo.isEmpty())
            extra.set(S("Stock #"), stockNo);
        addLine(kDoc, lineNo, type, partId, qty, extra);
    }

    void order(bool placed)
    {
        // A one-off order for part P9 that belongs to kDoc.
        Row r{{S("Part ID"), S("P9")}, {S("Supplier #"), S("NONE")}, {S("Qty to Order"), 1}, {S("OneOff"), 1},
              {S("Invoice #"), kDoc}};
        // A placed order has a Date Ordered; an unplaced one does not.
        if (placed)
            r.set(S("Date Ordered"), QDate(2024, 3, 10));
        s->insert(S("Orders"), r);
    }

    R remove()
    {
        // Deletes on behalf of "bench1", which later appears as BENCH1 in the tracer Name column.
        return DeleteOpenDocument(*services, kDoc, [this] { ++passwordAsked; return passwordGiven; }, S("bench1"));
    }

    // Gives an empty string once the header has been erased. The tests read "Z" as marked deleted.
    QString location() { return s->findKey(S("Invhead"), {kDoc}).value_or(Row{}).text(S("Location")); }
    // Counts the lines of every document, not only kDoc's.
    qint64 lines() { return s->count(S("InvLine")); }
    qint64 orders() { return s->count(S("Orders")); }
    // The log lines that contain the given text, in logged order.
    QStringList logged(const QString &containing)
    {
        QStringList out;
        for (const QString &l : std::as_const(log))
            if (l.contains(containing))
                out << l;
        return out;
    }
    /// Nothing of the document, its orders or its stock has changed.
    void verifyUntouched(qint64 orderCount)
    {
        // Assumes the test added exactly three lines to a document that started at location A.
        QCOMPARE(location(), S("A"));
        QCOMPARE(lines(), qint64(3));
        QCOMPARE(orders(), orderCount);
        QCOMPARE(stockOf(S("P1")).number(S("Allocated")), 3.0);
        QCOMPARE(stockOf(S("P1")).number(S("Stock In Hand")), 5.0);
        QCOMPARE(s->count(S("tracer")), qint64(0));
    }
};

} // namespace

class TestInvoiceDeleting : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

    // code stays −1 when the admin program could not be run, and json is then empty.
    struct Run {
        int code = -1;
        QJsonObject json;
    };
    Run admin(const Fixture &f, const QStringList &args, const QByteArray &input = {})
    {
        // --today pins the admin program's date to the fixture clock's day. XDG_CONFIG_HOME points
        // at m_config, so runs share a temporary configuration that lasts as long as the test
        // object.
        const test::AdminRun run = test::runAdmin(f.ts.adminArguments() + QStringList{S("--json"), S("--today"), S("2024-03-15")} + args, input, {{S("XDG_CONFIG_HOME"), m_config.path()}}, 60000);
        Run r;
        if (run.code < 0)
            return r;
        r.code = run.code;
        r.json = run.json();
        return r;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (TestStore::backendFromEnvironment() == TestStore::Backend::PostgreSQL && !TestStore::postgresAvailable())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    void shouldCheckEveryOneOffOrderFirst_data()
    {
        QTest::addColumn<bool>("placedToo");
        // An answer of −1 means no confirmation is expected.
        QTest::addColumn<int>("orderAnswer"); // -1 not asked, 0 no, 1 yes
        QTest::addColumn<int>("stockAnswer"); // -1 not asked, else Answer
        QTest::addColumn<int>("result");
        QTest::addColumn<qint64>("ordersLeft");
        // The placed order is reported even though an unplaced one comes before it. The deletion
        // is then refused with both orders kept and no question asked.
        QTest::newRow("a placed order after an unplaced one") << true << -1 << -1 << int(R::Refused) << qint64(2);
        QTest::newRow("unplaced, declined") << false << 0 << -1 << int(R::Cancelled) << qint64(1);
        // Agreeing to drop the unplaced order and then cancelling at the stock question keeps the
        // order and logs the cancellation.
        QTest::newRow("unplaced, then Cancel keeps it") << false << 1 << int(Answer::Cancel) << int(R::Cancelled) << qint64(1);
        QTest::newRow("unplaced, deleted with the document") << false << 1 << int(Answer::Yes) << int(R::MarkedDeleted)
                                                             << qint64(0);
    }
    void shouldCheckEveryOneOffOrderFirst()
    {
        QFETCH(bool, placedToo);
        QFETCH(int, orderAnswer);
        QFETCH(int, stockAnswer);
        QFETCH(int, result);
        QFETCH(qint64, ordersLeft);
        Fixture f;
        f.line(1, S("s1"), S("P1"), 2, "4.00");
        f.order(false);
        if (placedToo) {
            f.order(true);
            f.prompter.expectInform(delete_text::orderPlaced());
        }
        // The prompter is scripted with just the prompts a row expects, so verifyDone fails on any
        // prompt that is missing or extra.
        if (orderAnswer >= 0)
            f.prompter.expectConfirm(delete_text::orderNotPlaced(), orderAnswer == 1);
        if (stockAnswer >= 0)
            f.prompter.expectAsk(delete_text::putStockBack(), Answer(stockAnswer));
        QCOMPARE(int(f.remove()), result);
        QCOMPARE(f.orders(), ordersLeft);
        // Only a marked deletion moves the header to location Z.
        QCOMPARE(f.location(), result == int(R::MarkedDeleted) ? S("Z") : S("A"));
        QCOMPARE(f.logged(S("INVOICE DELETE cancelled")),
                 stockAnswer == int(Answer::Cancel) ? QStringList{S("1000 - INVOICE DELETE cancelled - ALAN PARK")}
                                                    : QStringList{});
        // The header lock is released in every outcome.
        QVERIFY(!f.sessions->isLockedByAnyone(S("Invhead"), S("1000")));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldEraseADocumentWithNoStockToDealWith_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("sure");
        // At location E the s1 lines are not treated as stock to deal with, so the document is
        // erased after one confirmation.
        QTest::newRow("estimate with stocked lines") << S("E") << S("s1") << true;
        QTest::newRow("invoice without stocked lines") << S("A") << S("s0") << true;
        QTest::newRow("not sure") << S("A") << S("s0") << false;
    }
    void shouldEraseADocumentWithNoStockToDealWith()
    {
        QFETCH(QString, location);
        QFETCH(QString, type);
        QFETCH(bool, sure);
        Fixture f(location);
        f.line(1, type, S("P1"), 2, "4.00");
        // A text-type line with no part and no quantity.
        f.line(2, S("s8"), QString(), 0, "0.00");
        f.prompter.expectConfirm(delete_text::areYouSure(), sure);
        QCOMPARE(f.remove(), sure ? R::Erased : R::Cancelled);
        QCOMPARE(f.s->count(S("Invhead")), qint64(sure ? 0 : 1));
        QCOMPARE(f.lines(), qint64(sure ? 0 : 2));
        // Erasing never touches stock: P1 keeps 5 in hand and 3 allocated.
        QCOMPARE(f.stockOf(S("P1")).number(S("Allocated")), 3.0);
        QCOMPARE(f.stockOf(S("P1")).number(S("Stock In Hand")), 5.0);
        QVERIFY(f.log.isEmpty());
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldReturnTheStockAndKeepTheDocumentAsDeleted()
    {
        Fixture f;
        f.line(1, S("s1"), S("P1"), 2, "4.00");
        f.line(2, S("s1"), S("P2"), 1, "11.00");
        // P3 has no Stock row. Returning it creates one under the line's Stock # NEW1.
        f.line(3, S("s1"), S("P3"), 1, "3.00", S("NEW1")); // a part whose record has gone
        // A line with no part, which is never returned.
        f.line(4, S("s2"), QString(), 1, "0.00");
        f.prompter.expectAsk(delete_text::putStockBack(), Answer::Yes);
        QCOMPARE(f.remove(), R::MarkedDeleted);
        // P1 had 5 in hand and 3 allocated; returning 2 gives 7 and 1.
        QCOMPARE(f.stockOf(S("P1")).number(S("Stock In Hand")), 7.0);
        QCOMPARE(f.stockOf(S("P1")).number(S("Allocated")), 1.0);
        // P2 had 0 in hand and 1 allocated; returning 1 gives 1 and 0.
        QCOMPARE(f.stockOf(S("P2")).number(S("Stock In Hand")), 1.0);
        QCOMPARE(f.stockOf(S("P2")).number(S("Allocated")), 0.0);
        // nothing was in hand: the returned part brings its own cost
        QCOMPARE(f.stockOf(S("P2")).value(S("Cost Price")).value<Money>(), Money::fromString(S("11.00")));
        const Row made = f.stockOf(S("P3"));
        QCOMPARE(made.text(S("Stock #")), S("NEW1"));
        // The created record holds the returned quantity and supplier NONE.
        QCOMPARE(made.number(S("Stock In Hand")), 1.0);
        QCOMPARE(made.text(S("Supplier #")), S("NONE"));
        // Three identical entries, as many as the s1 lines.
        QCOMPARE(f.logged(S(" - INVOICE DELETED ")),
                 QStringList(3, S("1000 - INVOICE DELETED ALAN PARK - Parts returned to stock")));
        QCOMPARE(f.location(), S("Z"));
        // A marked deletion keeps all four lines and writes no tracer movement.
        QCOMPARE(f.lines(), qint64(4));
        QCOMPARE(f.s->count(S("tracer")), qint64(0));
        QVERIFY(!f.sessions->isLockedByAnyone(S("Stock"), S("P1")));
        QVERIFY(!f.sessions->isLockedByAnyone(S("Invhead"), S("1000")));
        // AND a document already deleted is not dealt with twice
        f.prompter.expectInform(delete_text::alreadyDeleted(kDoc));
        // The refusal returns nothing a second time: P1 stays at 7.
        QCOMPARE(f.remove(), R::Refused);
        QCOMPARE(f.stockOf(S("P1")).number(S("Stock In Hand")), 7.0);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldReviewEachReturnedPartBeforeItsOrderIsCalculated()
    {
        // GIVEN a document holding two of P1 (5 in hand), and a stock level review that raises
        // the part's minimum to 20
        Fixture f;
        f.line(1, S("s1"), S("P1"), 2, "4.00");
        QStringList reviewed;
        // This hook takes the place of the service's own review. Its update must be visible to the
        // order calculation that follows, or the order would come from the old minimum.
        f.services->reviewStockLevel = [&](const QString &partId) {
            reviewed << partId;
            f.s->update(S("Stock"), Row{{S("Minimum Stock"), 20}}, {store::Equals(S("Part ID"), partId)});
        };
        // WHEN the document is deleted with its stock put back
        f.prompter.expectAsk(delete_text::putStockBack(), Answer::Yes);
        QCOMPARE(f.remove(), R::MarkedDeleted);
        // THEN the part was reviewed, and the order calculation ran after it: 20 - 7 in hand
        QCOMPARE(reviewed, QStringList{S("P1")});
        const auto order = f.s->first(S("Orders"), {store::Equals(S("Part ID"), S("P1"))});
        QVERIFY(order);
        QCOMPARE(order->integer(S("Qty to Order")), 13);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldWriteTheStockOffOnlyWhenSureAndAllowed_data()
    {
        QTest::addColumn<bool>("sure");
        QTest::addColumn<bool>("password");
        QTest::addColumn<int>("result");
        QTest::newRow("written off") << true << true << int(R::WrittenOff);
        QTest::newRow("not sure") << false << true << int(R::Cancelled);
        QTest::newRow("wrong password") << true << false << int(R::Refused);
    }
    void shouldWriteTheStockOffOnlyWhenSureAndAllowed()
    {
        QFETCH(bool, sure);
        QFETCH(bool, password);
        QFETCH(int, result);
        Fixture f;
        f.line(1, S("s1"), S("P1"), 2, "4.00");
        f.line(2, S("s1"), S("P2"), 1, "12.50", S("XYZ9-OLD"));
        // An s0 line for P1 gets no movement and no log line.
        f.line(3, S("s0"), S("P1"), 1, "1.00");
        f.passwordGiven = password;
        // No stock returned leads to the write-off path. The access password is asked only after
        // "sure", as passwordAsked shows.
        f.prompter.expectAsk(delete_text::putStockBack(), Answer::No);
        f.prompter.expectConfirm(delete_text::areYouSureRecorded(), sure);
        QCOMPARE(int(f.remove()), result);
        QCOMPARE(f.passwordAsked, sure ? 1 : 0);
        QVERIFY(f.prompter.verifyDone());
        if (result != int(R::WrittenOff)) {
            // No order was inserted here, so the untouched state holds 0 orders.
            f.verifyUntouched(0);
            QVERIFY(f.log.isEmpty());
            return;
        }
        // Allocated goes down, in hand stays; an "A" movement with its reason per stocked line
        QCOMPARE(f.stockOf(S("P1")).number(S("Allocated")), 1.0);
        QCOMPARE(f.stockOf(S("P1")).number(S("Stock In Hand")), 5.0);
        QCOMPARE(f.stockOf(S("P2")).number(S("Allocated")), 0.0);
        // Movements come in TracerNo order, which follows line order.
        const auto moves = f.s->select(S("tracer"), {}, {{S("TracerNo")}});
        QCOMPARE(moves.size(), std::size_t(2));
        QCOMPARE(moves[0].text(S("Type")), S("A"));
        QCOMPARE(moves[0].text(S("Name")), S("BENCH1"));
        QCOMPARE(moves[0].text(S("PartID")), S("P1"));
        QCOMPARE(moves[0].text(S("PartNo")), S("ABC1"));
        QCOMPARE(moves[0].number(S("Movement")), -2.0);
        // P1's TtlStock after the write-off is 6.
        QCOMPARE(moves[0].number(S("TtlStock")), 6.0);
        // −2 × the line's cost of 4.00.
        QCOMPARE(moves[0].value(S("Transval")).value<Money>(), Money::fromString(S("-8.00")));
        QCOMPARE(moves[1].text(S("PartNo")), S("XYZ9-OLD")); // the line's own number
        // −1 × the line's cost of 12.50, not P2's record cost of 12.00.
        QCOMPARE(moves[1].value(S("Transval")).value<Money>(), Money::fromString(S("-12.50")));
        // Each movement has a Reason row under its TracerNo.
        for (const Row &mv : moves)
            QCOMPARE(f.s->findKey(S("Reason"), {mv.value(S("TracerNo"))})->text(S("Reason")),
                     S("Invoice deletion - NOT returned to stock"));
        // The log names the part's number XYZ9 where the movement names the line's XYZ9-OLD.
        QCOMPARE(f.log, (QStringList{S("1000 - INVOICE DELETED ALAN PARK - Parts NOT returned to stock"),
                                     S("1000INVOICE LINE DELETE - ABC1 x 2 - NOT TO STOCK"),
                                     S("1000INVOICE LINE DELETE - XYZ9 x 1 - NOT TO STOCK")}));
        QCOMPARE(f.location(), S("Z"));
        QCOMPARE(f.lines(), qint64(3));
    }

    void shouldRefuseWhatIsHeldElsewhere_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("stockAnswer"); // -1: not asked
        // A locked header is refused at once, before any question.
        QTest::newRow("the document open in an editor") << S("Invhead") << S("1000") << -1;
        QTest::newRow("a part, returning") << S("Stock") << S("P2") << int(Answer::Yes);
        // A locked part is found only after the order, stock and sure questions have been
        // answered. Both the return and write-off paths then refuse.
        QTest::newRow("a part, writing off") << S("Stock") << S("P2") << int(Answer::No);
    }
    void shouldRefuseWhatIsHeldElsewhere()
    {
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(int, stockAnswer);
        Fixture f;
        f.line(1, S("s1"), S("P1"), 2, "4.00");
        f.line(2, S("s1"), S("P2"), 1, "12.00");
        f.line(3, S("s0"), S("P1"), 1, "1.00");
        f.order(false);
        // The elsewhere session must get the lock, or the test would not be about a held record.
        QVERIFY(f.elsewhere->tryLock(table, key));
        if (stockAnswer < 0) {
            f.prompter.expectInform(editor_text::inUseElsewhere());
        } else {
            f.prompter.expectConfirm(delete_text::orderNotPlaced(), true);
            f.prompter.expectAsk(delete_text::putStockBack(), Answer(stockAnswer));
            if (stockAnswer == int(Answer::No))
                f.prompter.expectConfirm(delete_text::areYouSureRecorded(), true);
            f.prompter.expectInform(delete_text::partsBeingEdited());
        }
        QCOMPARE(f.remove(), R::Refused);
        // The unplaced order survives: 1.
        f.verifyUntouched(1);
        // this workstation holds nothing afterwards
        QVERIFY(!f.elsewhere->isLockedElsewhere(S("Stock"), S("P1")));
        QVERIFY(!f.elsewhere->isLockedElsewhere(S("Invhead"), S("1000")));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldDeleteFromTheCommandLine()
    {
        if (qEnvironmentVariable("LUMORA_ADMIN").isEmpty())
            QSKIP("LUMORA_ADMIN is not set (run through ctest)");
        Fixture f;
        f.line(1, S("s1"), S("P1"), 2, "4.00");
        // Stores "secret" as the access password that the write-off asks for.
        AccessPassword(*f.s, f.prompter).store(S("secret"));
        const QStringList writeOff{S("document"), S("delete"), S("1000"), S("--write-off"), S("--yes")};
        // The write-off needs the access password, from standard input only
        Run r = admin(f, writeOff);
        // Without --password-stdin the write-off is refused with code 3 and the header stays at A.
        QCOMPARE(r.code, 3);
        QCOMPARE(f.location(), S("A"));
        // A wrong password from standard input gets the same code 3, and P1's allocation stays 3.
        r = admin(f, writeOff + QStringList{S("--password-stdin")}, "wrong\n");
        QCOMPARE(r.code, 3);
        QCOMPARE(f.stockOf(S("P1")).number(S("Allocated")), 3.0);
        r = admin(f, writeOff + QStringList{S("--password-stdin")}, "secret\n");
        QCOMPARE(r.code, 0);
        QCOMPARE(r.json.value(S("result")).toString(), S("written off"));
        QCOMPARE(f.location(), S("Z"));
        QCOMPARE(f.stockOf(S("P1")).number(S("Allocated")), 1.0);
        // The single stocked line gives one "A" movement.
        QCOMPARE(f.s->count(S("tracer"), {{S("Type"), S("="), S("A")}}), qint64(1));
        // A deleted document is not deleted again; an unknown one is an error
        QCOMPARE(admin(f, {S("document"), S("delete"), S("1000"), S("--return"), S("--yes")}).code, 3);
        QCOMPARE(admin(f, {S("document"), S("delete"), S("4711"), S("--yes")}).code, 1);
        // --return and --write-off together get code 2.
        QCOMPARE(admin(f, {S("document"), S("delete"), S("1000"), S("--return"), S("--write-off")}).code, 2);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestInvoiceDeleting)
#include "tst_invoicedeleting.moc"
