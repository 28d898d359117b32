// SPDX-License-Identifier: GPL-3.0-or-later
// The history of issued invoices: the grid's orders, its paging and search, the payment and
// export toggles with their questions, locks and log lines, the takings to batch, the part list
// and the profit.
#include "HistoryFixture.h"

#include "history/InvoiceHistory.h"
#include "store/Sessions.h"

#include <algorithm>

using namespace lumora;
using namespace lumora::history;
using namespace Qt::StringLiterals;
using lumora::test::HistoryFixture;

namespace {

// Keeps the rows' invoice numbers in their given order, so list comparisons check the ordering
// too.
QList<int> numbers(const std::vector<HistoryRow> &rows)
{
    QList<int> out;
    for (const HistoryRow &r : rows)
        out << r.number;
    return out;
}

} // namespace

// Exercises HistoryBrowser reads and HistoryEditor changes against the fixture history, where
// invoices 501 to 505 live in headers 1000 to 1004.
class TestInvoiceHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt calls init before every test function, so each test is skipped when there is no
    // PostgreSQL server.
    void init()
    {
        if (test::skipWithoutServer())
            QSKIP("no PostgreSQL server");
    }

    // ---- the grid ------------------------------------------------------------------------

    void shouldListInTheIndexOrder_data()
    {
        // The order travels as an int because the data table stores it that way; it is cast back
        // to HistoryOrder in the test.
        QTest::addColumn<int>("order");
        QTest::addColumn<QList<int>>("expected");
        // Name A to Z (the cash sale's "#" first), then by when the header was written.
        QTest::newRow("name") << int(HistoryOrder::Name) << QList<int>{501, 502, 504, 503, 505};
        QTest::newRow("date newest first") << int(HistoryOrder::Date) << QList<int>{505, 504, 502, 503, 501};
        // Number order is strictly descending by invoice number.
        QTest::newRow("number newest first") << int(HistoryOrder::Number) << QList<int>{505, 504, 503, 502, 501};
        // Only the unbatched, by payment code.
        QTest::newRow("payment, unbatched only") << int(HistoryOrder::Payment) << QList<int>{501, 502, 504};
    }
    // Reading forwards from the start with after and backwards from the end with before must both
    // give the expected list in display order, so before returns its rows in display order and not
    // reversed.
    void shouldListInTheIndexOrder()
    {
        QFETCH(int, order);
        QFETCH(QList<int>, expected);
        HistoryFixture f;
        HistoryBrowser b(*f.s, HistoryView{HistorySource::Current, HistoryOrder(order), {}});
        QCOMPARE(numbers(b.after(std::nullopt, 100)), expected);
        QCOMPARE(numbers(b.before(std::nullopt, 100)), expected);
    }

    /// GIVEN many headers with repeated and empty keys WHEN the grid is read a few rows at a time
    /// forwards and backwards THEN every page joins up into the whole order, on either backend.
    void shouldPageThroughRepeatedAndEmptyKeys_data()
    {
        QTest::addColumn<int>("order");
        // Covers every order, including Ref, which the fixed-list test above does not check.
        for (HistoryOrder o : {HistoryOrder::Name, HistoryOrder::Ref, HistoryOrder::Date, HistoryOrder::Number,
                               HistoryOrder::Payment})
            QTest::newRow(qPrintable(OrderTitle(o))) << int(o);
    }
    // Forty headers are built with keys 2000 to 2039. The name is empty when i is a multiple of 7
    // and otherwise one of "name 0" to "name 4". The ref is empty when i is a multiple of 3 and
    // otherwise "ab" or "AB" by parity plus i % 4, so refs that differ only in case appear. The
    // second field is 0 for every ninth i and otherwise 600 + (i * 7) % 40 (i = 1 gives 607).
    // Dates cycle over 1 to 6 January, so most sort keys repeat.
    void shouldPageThroughRepeatedAndEmptyKeys()
    {
        QFETCH(int, order);
        HistoryFixture f;
        for (int i = 0; i < 40; ++i) {
            const QString name = i % 7 == 0 ? QString() : QStringLiteral("name %1").arg(i % 5);
            const QString ref = i % 3 == 0 ? QString() : (i % 2 ? u"ab%1"_s : u"AB%1"_s).arg(i % 4);
            f.header({2000 + i, i % 9 == 0 ? 0 : 600 + (i * 7) % 40, QDate(2026, 1, 1 + i % 6), 100, name, ref, {},
                      "1.00", "0.20", i % 2 ? u"p1"_s : u"p4"_s, i % 4 == 0 ? QVariant(2) : QVariant(), "0"});
        }
        HistoryBrowser b(*f.s, HistoryView{HistorySource::Current, HistoryOrder(order), {}});
        const std::vector<HistoryRow> all = b.after(std::nullopt, 1000);
        // At least 20 rows rather than all 40, since an order may leave headers out, as the
        // payment order does in the data above.
        QVERIFY(all.size() > 20);
        // Forwards three at a time.
        std::vector<HistoryRow> forward;
        std::optional<HistoryKey> at;
        // The guard stops after 100 pages, so paging that never returns an empty page ends the
        // test instead of hanging.
        for (int guard = 0; guard < 100; ++guard) {
            const auto page = b.after(at, 3);
            if (page.empty())
                break;
            forward.insert(forward.end(), page.begin(), page.end());
            // The next page starts after the last row's key; with so many equal values this key
            // must still place each row uniquely, or rows would be skipped or read twice.
            at = page.back().key;
        }
        // Backwards four at a time.
        std::vector<HistoryRow> backward;
        at.reset();
        for (int guard = 0; guard < 100; ++guard) {
            const auto page = b.before(at, 4);
            if (page.empty())
                break;
            // Each backward page comes before the pages already read, so it goes in at the front,
            // and the next read starts before its first row.
            backward.insert(backward.begin(), page.begin(), page.end());
            at = page.front().key;
        }
        // Compares invoiceKey, one per header, rather than the number that the built headers
        // repeat.
        auto keys = [](const std::vector<HistoryRow> &rows) {
            QList<int> k;
            for (const HistoryRow &r : rows)
                k << r.invoiceKey;
            return k;
        };
        QCOMPARE(keys(forward), keys(all));
        QCOMPARE(keys(backward), keys(all));
        // Every row once, and the middle of the list read around a row.
        QList<int> sorted = keys(all);
        std::sort(sorted.begin(), sorted.end());
        // After sorting, unique must leave as many keys as rows, which shows no header appears
        // twice in the full read.
        QCOMPARE(int(std::unique(sorted.begin(), sorted.end()) - sorted.begin()), int(all.size()));
        const HistoryRow &middle = all.at(all.size() / 2);
        const auto around = b.around(middle.key, 2, 2);
        // around(key, 2, 2) yields two rows before, the row itself and two after; with 30 rows the
        // middle is index 15, so it must match indices 13 to 17.
        QCOMPARE(keys(around), keys(all).mid(int(all.size() / 2) - 2, 5));
    }

    void shouldFindTheNearestRowAsTyped_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("expected");
        QTest::newRow("name prefix, any case") << int(HistoryOrder::Name) << u"betty"_s << 503;
        // "B" sorts before "BETTY JONES", and the nearest row at or after it is 503.
        QTest::newRow("name between") << int(HistoryOrder::Name) << u"B"_s << 503;
        // Text past every name lands on the last row of the order rather than on nothing.
        QTest::newRow("name after every one: the last") << int(HistoryOrder::Name) << u"ZED"_s << 505;
        QTest::newRow("ref") << int(HistoryOrder::Ref) << u"XY"_s << 503;
        QTest::newRow("whole number") << int(HistoryOrder::Number) << u"503"_s << 503;
        // In newest-first order 5035 comes before 505, so the nearest row at or after it is 505.
        QTest::newRow("number between: the next older") << int(HistoryOrder::Number) << u"5035"_s << 505;
        QTest::newRow("whole date") << int(HistoryOrder::Date) << u"04/03/2026"_s << 504;
        // The two-digit year 26 is read as 2026 even though the format given is dd/MM/yyyy.
        QTest::newRow("two-digit year") << int(HistoryOrder::Date) << u"03/03/26"_s << 502;
        // 1 April 2026 is later than every invoice, so in newest-first order the match is the
        // newest, 505.
        QTest::newRow("date with no invoice: the next older") << int(HistoryOrder::Date) << u"01/04/2026"_s << 505;
    }
    void shouldFindTheNearestRowAsTyped()
    {
        QFETCH(int, order);
        QFETCH(QString, typed);
        QFETCH(int, expected);
        HistoryFixture f;
        HistoryBrowser b(*f.s, HistoryView{HistorySource::Current, HistoryOrder(order), {}});
        const auto key = b.nearest(typed, u"dd/MM/yyyy"_s);
        QVERIFY(key);
        // around(key, 0, 0) returns just the row at the key.
        QCOMPARE(b.around(*key, 0, 0).front().number, expected);
    }

    void shouldOpenOnTheNewestInvoiceAndShowItsColumns()
    {
        HistoryFixture f;
        // A default HistoryView opens on the newest invoice.
        HistoryBrowser b(*f.s, HistoryView{});
        const auto key = b.newest();
        QVERIFY(key);
        const HistoryRow r = b.around(*key, 0, 0).front();
        QCOMPARE(r.number, 505);
        QCOMPARE(r.amount, Money::fromString(u"24.00"_s));
        QCOMPARE(r.payMethod, u"ACCOUNT"_s);
        QVERIFY(r.isBatched());
        // The label text is compared exactly, including the space before the closing bracket.
        QCOMPARE(OrderLabel(HistoryOrder::Name), u"(Current Index is on Name )"_s);
        // One customer's invoices ("View History" of the editor).
        HistoryBrowser one(*f.s, HistoryView{HistorySource::Current, HistoryOrder::Date, 100});
        QCOMPARE(numbers(one.after(std::nullopt, 10)), (QList<int>{504, 502}));
    }

    void shouldAcceptSearchKeysByOrder_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("number digit") << int(HistoryOrder::Number) << u"7"_s << true;
        QTest::newRow("number letter") << int(HistoryOrder::Number) << u"A"_s << false;
        // Backspace (character 8) is accepted in number order although it is not a digit.
        QTest::newRow("number backspace") << int(HistoryOrder::Number) << QString(QChar(8)) << true;
        QTest::newRow("name letter") << int(HistoryOrder::Name) << u"a"_s << true;
        // A double quote is rejected even in name order, where letters are accepted.
        QTest::newRow("double quote never") << int(HistoryOrder::Name) << u"\""_s << false;
    }
    void shouldAcceptSearchKeysByOrder()
    {
        QFETCH(int, order);
        QFETCH(QString, key);
        QFETCH(bool, allowed);
        QCOMPARE(SearchKeyAllowed(HistoryOrder(order), key.at(0)), allowed);
    }

    // ---- the payment toggle --------------------------------------------------------------

    void shouldToggleTheUnbatchedPaymentRoundTheCycle_data()
    {
        QTest::addColumn<int>("invoice");
        QTest::addColumn<QStringList>("codes");
        // Starting from p1, each press moves to the next code, p2 through p6, then p0 and back to
        // p1: seven presses make the full cycle.
        QTest::newRow("cash back to cash through every method")
            << 1000 << QStringList{u"p2"_s, u"p3"_s, u"p4"_s, u"p5"_s, u"p6"_s, u"p0"_s, u"p1"_s};
        // Header 1003 holds p9, which no press changes.
        QTest::newRow("internal transfer never changes") << 1003 << QStringList{u"p9"_s, u"p9"_s, u"p9"_s};
    }
    void shouldToggleTheUnbatchedPaymentRoundTheCycle()
    {
        QFETCH(int, invoice);
        QFETCH(QStringList, codes);
        HistoryFixture f;
        HistoryEditor editor(f.ctx);
        QStringList seen;
        for (int i = 0; i < codes.size(); ++i) {
            // Unbatched changes need no question and no password: no confirm is scripted and
            // passwordAsked must stay 0.
            QVERIFY(editor.togglePayment(invoice).isDone());
            seen << f.head(invoice).text(u"Payment Code"_s);
        }
        QCOMPARE(seen, codes);
        QVERIFY(f.prompter.verifyDone());
        QCOMPARE(f.passwordAsked, 0);
        // Every change is on the record; an untouched code writes nothing.
        QCOMPARE(f.log.size(), codes.first() == u"p9"_s ? 0 : codes.size());
        if (!f.log.isEmpty())
            QCOMPARE(f.log.first(), HistoryChangeLogLine(501, 1000, u"Payment Code"_s, u"p1"_s, u"p2"_s, false));
    }

    void shouldAskOncePerWindowBeforeChangingABatchedPayment_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("password");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<int>("asked");
        // Once granted, the warning and the password are asked only once and both presses change
        // the code, p2 to p3 to p4.
        QTest::newRow("granted: asked once, both presses change")
            << true << true << QStringList{u"p3"_s, u"p4"_s} << 1;
        // Declining the warning means the password is never asked and the code stays p2.
        QTest::newRow("warning declined: nothing, no password") << false << true << QStringList{u"p2"_s} << 0;
        QTest::newRow("wrong password: nothing") << true << false << QStringList{u"p2"_s} << 1;
    }
    void shouldAskOncePerWindowBeforeChangingABatchedPayment()
    {
        QFETCH(bool, confirm);
        QFETCH(bool, password);
        QFETCH(QStringList, codes);
        QFETCH(int, asked);
        HistoryFixture f;
        // Decides whether the fixture's password check succeeds.
        f.passwordOk = password;
        // Only one confirm is scripted, so a second warning from the same editor would not match
        // the script and verifyDone would fail.
        f.prompter.expectConfirm(historytext::BatchedWarning, confirm);
        HistoryEditor editor(f.ctx);
        QStringList seen;
        for (int i = 0; i < codes.size(); ++i) {
            const Outcome o = editor.togglePayment(1002);
            // A press is done only when the warning was accepted and the password was right.
            QCOMPARE(o.isDone(), confirm && password);
            seen << f.head(1002).text(u"Payment Code"_s);
        }
        QCOMPARE(seen, codes);
        QCOMPARE(f.passwordAsked, asked);
        QVERIFY(f.prompter.verifyDone());
        if (confirm && password) {
            QCOMPARE(f.log.size(), 2);
            QCOMPARE(f.log.at(1), HistoryChangeLogLine(503, 1002, u"Payment Code"_s, u"p3"_s, u"p4"_s, true));
            // A new window asks again.
            HistoryEditor next(f.ctx);
            f.prompter.expectConfirm(historytext::BatchedWarning, false);
            QVERIFY(next.togglePayment(1002).isCancelled());
            QVERIFY(f.prompter.verifyDone());
        } else {
            QVERIFY(f.log.isEmpty());
        }
    }

    void shouldRefuseAHeaderHeldByAnotherWorkstation()
    {
        HistoryFixture f;
        auto other = f.ts.open();
        // Two Sessions on separate connections with different workstation names and users share
        // the fixture clock, so a lock taken by one is seen by the other.
        store::Sessions elsewhere(*other, {u"OTHER"_s, u"bob"_s, 1, f.clock.now()}, f.clock);
        store::Sessions here(*f.s, {u"HERE"_s, u"ann"_s, 2, f.clock.now()}, f.clock);
        // The editor takes its locks through the "here" sessions supplied in the context.
        f.ctx.sessions = &here;
        // Locks header 1000 in Histhead from the other workstation, keyed by the header number as
        // text.
        QVERIFY(elsewhere.tryLock(u"Histhead"_s, u"1000"_s));
        HistoryEditor editor(f.ctx);
        f.prompter.expectInform(historytext::InUseElsewhere);
        // The held lock refuses the change with an inform message and leaves p1 in place.
        QVERIFY(editor.togglePayment(1000).isRefused());
        QCOMPARE(f.head(1000).text(u"Payment Code"_s), u"p1"_s);
        QVERIFY(f.prompter.verifyDone());
        // Released elsewhere: the change goes through and leaves no lock behind.
        elsewhere.unlock(u"Histhead"_s, u"1000"_s);
        QVERIFY(editor.togglePayment(1000).isDone());
        // The editor's own lock on the header is released once the change is made.
        QVERIFY(!here.isLockedByAnyone(u"Histhead"_s, u"1000"_s));
    }

    // ---- the export toggle and the corrections -------------------------------------------

    void shouldToggleTheSaleTypeOnlyWhenNotBatched()
    {
        HistoryFixture f;
        HistoryEditor editor(f.ctx);
        // Clearing SaleType first shows that an empty value steps to i0 on the first press.
        f.s->update(u"Histhead"_s, store::Row{{u"SaleType"_s, QVariant()}}, {store::Equals(u"Invoice #"_s, 1000)});
        QStringList seen;
        for (int i = 0; i < 4; ++i) {
            QVERIFY(editor.toggleSaleType(1000).isDone());
            seen << f.head(1000).text(u"SaleType"_s);
        }
        // The sale type cycles i0, i1, i2 and back to i0.
        QCOMPARE(seen, (QStringList{u"i0"_s, u"i1"_s, u"i2"_s, u"i0"_s}));
        f.prompter.expectInform(historytext::BatchedNoChange);
        // Header 1002 is batched, so the change is refused with an inform message and i0 is kept.
        QVERIFY(editor.toggleSaleType(1002).isRefused());
        QCOMPARE(f.head(1002).text(u"SaleType"_s), u"i0"_s);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldCorrectMileageAndRegistrationOnTheRecord()
    {
        HistoryFixture f;
        HistoryEditor editor(f.ctx);
        // The reference is trimmed and upper-cased, keeping the inner space: " ab12 cdf " becomes
        // "AB12 CDF".
        QVERIFY(editor.setReference(1001, u" ab12 cdf "_s).isDone());
        QVERIFY(editor.setMileage(1001, 45100).isDone());
        // Setting the same mileage again still succeeds but writes no second log line.
        QVERIFY(editor.setMileage(1001, 45100).isDone()); // unchanged: not logged again
        QCOMPARE(f.head(1001).text(u"Reference"_s), u"AB12 CDF"_s);
        QCOMPARE(f.head(1001).integer(u"Mileage"_s), 45100);
        // The log lines carry the fixture's old values, AB12CDE and 45000, for invoice 502 in
        // header 1001.
        QCOMPARE(f.log, (QStringList{HistoryChangeLogLine(502, 1001, u"Reference"_s, u"AB12CDE"_s, u"AB12 CDF"_s, false),
                                     HistoryChangeLogLine(502, 1001, u"Mileage"_s, u"45000"_s, u"45100"_s, false)}));
    }

    // ---- figures, part list, detail ------------------------------------------------------

    void shouldTotalTheTakingsNotYetBatched()
    {
        HistoryFixture f;
        // Totals the amounts of every header not yet batched, 132.00 in the fixture.
        QCOMPARE(TakingsToBatch(*f.s), Money::fromString(u"132.00"_s));
        // An empty condition list updates every header, so setting Account Batch on all of them
        // leaves nothing to batch and the total becomes 0.00.
        f.s->update(u"Histhead"_s, store::Row{{u"Account Batch"_s, 9}}, {});
        QCOMPARE(TakingsToBatch(*f.s).toString(2), u"0.00"_s);
    }

    void shouldListTheInvoicesAPartWasSoldOn()
    {
        HistoryFixture f;
        const auto rows = FindPartOnInvoices(f.ctx, u"filter-1"_s);
        QCOMPARE(numbers(rows), (QList<int>{501, 502, 505}));
        QCOMPARE(rows.back().lineNo.value_or(0), 1.0);
        // The not-found message shows the part number upper-cased, so "never-sold" appears as
        // NEVER-SOLD.
        f.prompter.expectInform(u"NEVER-SOLD does not appear on any invoices !"_s);
        QVERIFY(FindPartOnInvoices(f.ctx, u"never-sold"_s).empty());
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldShowProfitOnlyForAGoodsValue()
    {
        // A default Money goods value gives no profit at all, whatever the cost.
        QVERIFY(!InvoiceProfit(Money(), Money::fromString(u"5"_s)));
        const auto p = InvoiceProfit(Money::fromString(u"100.00"_s), Money::fromString(u"60.00"_s));
        QVERIFY(p);
        QCOMPARE(p->amount, Money::fromString(u"40.00"_s));
        // Percent is of the goods value: 40 out of 100 gives 40, not the 66.7 that dividing by the
        // cost would give.
        QCOMPARE(p->percent, 40.0);
    }

    void shouldReadTheDetailWithLineTotalsAndEmployee()
    {
        HistoryFixture f;
        // Header 1001 holds invoice 502, paid by cheque.
        const auto d = ReadHistoryDetail(*f.s, 1001);
        QVERIFY(d);
        QCOMPARE(d->invoiceNumber, 502);
        QCOMPARE(d->payMethod, u"CHEQUE"_s);
        QCOMPARE(d->invoiced, Money::fromString(u"120.00"_s));
        QCOMPARE(int(d->lines.size()), 2);
        // Line totals are returned ready-made; the second line comes to 94.50 and was done by
        // DAVE.
        QCOMPARE(d->lines[1].lineTotal, Money::fromString(u"94.50"_s));
        QCOMPARE(d->lines[1].employee, u"DAVE"_s);
        // The same key read from the archive source gives nothing.
        QVERIFY(!ReadHistoryDetail(*f.s, 1001, HistorySource::Archive));
        // Maps invoice number 503 to its header key 1002; value_or(0) makes a missing mapping fail
        // the comparison.
        QCOMPARE(InvoiceKeyOfNumber(*f.s, 503).value_or(0), 1002);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestInvoiceHistory)
#include "tst_invoicehistory.moc"
