// SPDX-License-Identifier: GPL-3.0-or-later
// Two workstations issuing at once against one store: every invoice gets its own number, the
// numbers run on without gaps, and the stock agrees with the movements.
#include "ScriptedPrompter.h"
#include "TestStore.h"

#include "base/Money.h"
#include "app/ReferenceData.h"
#include "platform/Clock.h"
#include "sales/InvoiceEditing.h"
#include "sales/InvoiceIssuing.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <QSet>
#include <QTest>

#include <algorithm>
#include <thread>

using namespace lumora;
using namespace lumora::sales;
using lumora::store::Row;
using lumora::test::ScriptedPrompter;
using lumora::test::TestStore;

namespace {

using S = QString;

constexpr int kPerStation = 200;

/// One workstation: its own connection, session and clock; issues its documents in turn.
void issueAll(const TestStore &ts, int station, int firstDoc, int count, int *failures)
{
    // Each thread opens its own Store on the shared location instead of using the test's
    // connection, so the two stations reach the data as separate clients and meet only through the
    // store itself.
    std::unique_ptr<store::Store> s = store::Store::open(ts.location());
    // Both stations use the same fixed moment, the date the seeded headers carry.
    platform::FixedClock clock{QDateTime(QDate(2024, 3, 15), QTime(10, 0))};
    platform::SleepingWaiter waiter;
    ScriptedPrompter prompter;
    // Station 1 becomes "bay1" with id 101 and station 2 "bay2" with id 102, so the two sessions
    // never share an identity.
    store::Sessions sessions(*s, store::Sessions::Identity{S("bay%1").arg(station), S("user"), 100 + station, clock.now()},
                             clock);
    EditorServices services(*s, prompter, clock, waiter);
    // Attached after construction, so every IssueInvoice call below runs under this station's own
    // session.
    services.sessions = &sessions;
    // Each thread writes only its own counter, and the main thread reads it only after join, so
    // the counters need no locking.
    for (int i = 0; i < count; ++i)
        if (!IssueInvoice(services, {firstDoc + i, 0, false}).outcome.isDone())
            ++*failures;
}

} // namespace

class TestIssueConcurrency : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (TestStore::backendFromEnvironment() == TestStore::Backend::PostgreSQL && !TestStore::postgresAvailable())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    void shouldGiveEveryInvoiceItsOwnNumberWhenTwoStationsIssueAtOnce()
    {
        // GIVEN 400 open documents, each selling one of a part held on them
        TestStore ts;
        std::unique_ptr<store::Store> s = ts.openWithSchema();
        InitializeStore(*s);
        // 2 × 200 = 400 documents in all.
        const int total = 2 * kPerStation;
        // Allocated starts at 400, one unit for each seeded line. After every issue the test
        // expects it back at 0 with Stock In Hand still 1000.
        s->insert(S("Stock"), Row{{S("Part ID"), S("P1")}, {S("Stock #"), S("ABC1")}, {S("Type #"), S("s1")},
                                  {S("Supplier #"), S("NONE")}, {S("Description"), S("OIL FILTER")},
                                  {S("Stock In Hand"), 1000.0}, {S("Allocated"), double(total)}, {S("Minimum Stock"), 0},
                                  {S("Vat Code"), S("v1")},
                                  {S("Retail Price"), QVariant::fromValue(Money::fromDouble(9))},
                                  {S("Cost Price"), QVariant::fromValue(Money::fromDouble(4))}});
        {
            // All 800 inserts commit together before either thread starts, so both stations see
            // every document.
            store::Transaction tx(*s);
            for (int d = 0; d < total; ++d) {
                // Headers run from 1000 to 1399. Station 1 takes 1000–1199 and station 2 takes
                // 1200–1399, so the stations never touch the same document. They share only the
                // invoice numbering and the one stock row.
                s->insert(S("Invhead"), Row{{S("Invoice #"), 1000 + d}, {S("Customer ID"), 1}, {S("Location"), S("A")},
                                            {S("SaleType"), S("i0")}, {S("Date"), QDate(2024, 3, 15)}});
                s->insert(S("InvLine"), Row{{S("Invoice #"), 1000 + d}, {S("Line #"), 1.0}, {S("Type #"), S("s1")},
                                            {S("Part ID"), S("P1")}, {S("Quantity"), 1.0}, {S("Vat Code"), S("v1")},
                                            {S("Description"), S("OIL FILTER")},
                                            {S("Cost Price"), QVariant::fromValue(Money::fromDouble(4))}});
            }
            tx.commit();
        }

        // WHEN two workstations issue 200 each at the same time
        int failuresA = 0, failuresB = 0;
        // std::thread copies its arguments, so std::cref is needed to pass the TestStore by
        // reference. The joins below keep ts alive while both threads use it.
        std::thread a(issueAll, std::cref(ts), 1, 1000, kPerStation, &failuresA);
        std::thread b(issueAll, std::cref(ts), 2, 1000 + kPerStation, kPerStation, &failuresB);
        // Both joins must finish before the failure counters or the store are read.
        a.join();
        b.join();

        // THEN all 400 are issued under distinct, consecutive numbers
        QCOMPARE(failuresA + failuresB, 0);
        // Issued documents are read from Histhead, where the number sits in "Invoice No" rather
        // than the open header's "Invoice #".
        const std::vector<Row> heads = s->select(S("Histhead"));
        QCOMPARE(int(heads.size()), total);
        QSet<int> numbers;
        for (const Row &h : heads)
            numbers.insert(h.integer(S("Invoice No")));
        // A set the size of total proves that no number was handed out twice.
        QCOMPARE(int(numbers.size()), total);
        const int firstNumber = *std::min_element(numbers.cbegin(), numbers.cend());
        // With 400 distinct numbers, every value from the smallest onward must be present, so they
        // form one run without gaps. For example, a lowest number of 1 requires exactly 1 to 400.
        for (int n = firstNumber; n < firstNumber + total; ++n)
            QVERIFY2(numbers.contains(n), qPrintable(S("missing invoice number %1").arg(n)));
        // No open header may remain, so every seeded document has left Invhead.
        QCOMPARE(s->count(S("Invhead")), qint64(0));

        // AND the stock agrees with the movements: every allocation released, one C per sale
        const Row stock = *s->findKey(S("Stock"), {S("P1")});
        QCOMPARE(stock.number(S("Allocated")), 0.0);
        QCOMPARE(stock.number(S("Stock In Hand")), 1000.0);
        // One "C" movement is expected for each sale, 400 in all.
        const std::vector<Row> moves = s->select(S("Tracer"), {{S("Type"), S("="), S("C")}});
        QCOMPARE(int(moves.size()), total);
        double moved = 0;
        for (const Row &m : moves)
            moved += m.number(S("Movement"));
        // Each line sold a quantity of 1, so the movements must sum to exactly −400. The sum is of
        // whole numbers, so exact double comparison holds.
        QCOMPARE(moved, -double(total));
    }
};

QTEST_MAIN(TestIssueConcurrency)
#include "tst_issueconcurrency.moc"
