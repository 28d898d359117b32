// SPDX-License-Identifier: GPL-3.0-or-later
// Demo data: the same seed gives the same store, a store holding data is refused, and what the
// fill leaves behind adds up (allocations, stock trail, issued totals, invoice numbers).
#include "AdminRun.h"
#include "TestStore.h"

#include "app/ReferenceData.h"
#include "check/StoreCheck.h"
#include "demo/DemoData.h"
#include "platform/Clock.h"
#include "sales/DocumentCalculations.h"
#include "store/Store.h"

#include <QHash>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

#include <cmath>

using namespace lumora;
using lumora::store::Row;
using lumora::test::TestStore;

// Lets Row be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(lumora::store::Row)

namespace {

using S = QString;

// A fixed time, so a fill depends only on its seed.
const QDateTime kNow(QDate(2026, 3, 2), QTime(9, 30));

// A new store with schema and reference rows, filled with small demo data from one seed; ts is
// declared before s, so the store is destroyed before the test store that holds it.
struct Filled {
    TestStore ts;
    std::unique_ptr<store::Store> s;
    demo::DemoResult result;

    explicit Filled(quint32 seed)
    {
        s = ts.openWithSchema();
        InitializeStore(*s);
        const platform::FixedClock clock(kNow);
        result = demo::FillDemoData(*s, clock, demo::DemoSize::of(demo::Scale::Small), seed);
    }
};

/// A few values from every area of a filled store, and the size of each table.
QStringList sample(store::Store &s)
{
    QStringList out;
    // Row counts of thirteen tables come first, so a change in any table's size changes the
    // sample.
    for (const char *table : {"Supplier", "Source", "Partnos", "Stock", "tracer", "Customer", "Vehicles", "Invhead",
                              "InvLine", "Histhead", "HistLine", "Orders", "Performance"})
        out << S("%1 %2").arg(S(table)).arg(s.count(S(table)));
    // Takes every step-th row in key order, the step being size / n but at least 1: 23 rows with n
    // 5 give a step of 4 and rows 0, 4, 8, 12, 16 and 20, so a sample may hold a few more than n
    // rows.
    const auto rows = [&](const QString &table, const QString &order, int n) {
        const auto all = s.select(table, {}, {{order}});
        for (std::size_t i = 0; i < all.size(); i += std::max<std::size_t>(1, all.size() / std::size_t(n))) {
            QStringList values;
            // Money values are written with toExactString so amounts compare in full rather than
            // through QVariant's string conversion.
            for (const QVariant &v : all[i].values())
                values << (v.metaType() == QMetaType::fromType<Money>() ? v.value<Money>().toExactString()
                                                                        : v.toString());
            out << table + S(": ") + values.join(S("|"));
        }
    };
    rows(S("Stock"), S("Part ID"), 5);
    rows(S("Customer"), S("Customer ID"), 5);
    rows(S("Vehicles"), S("RegNo"), 3);
    rows(S("Histhead"), S("Invoice No"), 5);
    rows(S("Invhead"), S("Invoice #"), 3);
    rows(S("Source"), S("Part #"), 3);
    return out;
}

// A missing or null value counts as a default Money, so lines with no price still add up.
Money moneyOf(const QVariant &v)
{
    return v.isValid() && !v.isNull() ? v.value<Money>() : Money();
}

} // namespace

class TestDemoData : public QObject {
    Q_OBJECT

    std::unique_ptr<Filled> m_filled;

private Q_SLOTS:
    // The store is filled once with seed 7 and shared by the tests that follow.
    void initTestCase()
    {
        m_filled = std::make_unique<Filled>(7);
        // The enum is compared as int so QCOMPARE can compare and print it.
        QCOMPARE(int(m_filled->result.kind), int(demo::DemoResult::Kind::Filled));
        // Any message from the fill fails the run, shown joined.
        QVERIFY2(m_filled->result.messages.isEmpty(), qPrintable(m_filled->result.messages.join(S(" / "))));
    }

    void shouldFillWhatTheSizeAsksFor()
    {
        // GIVEN the small size WHEN it is filled THEN every part of the business is there
        const demo::DemoSize size = demo::DemoSize::of(demo::Scale::Small);
        const demo::DemoCounts &c = m_filled->result.counts;
        store::Store &s = *m_filled->s;
        QCOMPARE(c.suppliers, size.suppliers);
        QCOMPARE(c.stockRecords, size.stockRecords);
        QCOMPARE(c.customers, size.customers);
        QCOMPARE(c.historyInvoices, size.historyInvoices);
        QCOMPARE(c.openInvoices, size.openInvoices);
        QCOMPARE(c.estimates, size.estimates);
        QCOMPARE(s.count(S("Stock")), qint64(size.stockRecords));
        // Only customers with an ID of 100 and up are counted, so any below 100 are left out of
        // the demo's figure.
        QCOMPARE(s.count(S("Customer"), {{S("Customer ID"), S(">="), 100}}), qint64(size.customers));
        QCOMPARE(s.count(S("Histhead")), qint64(size.historyInvoices));
        QCOMPARE(s.count(S("HistLine")), qint64(c.historyLines));
        // Estimates are the Invhead rows whose Location is E.
        QCOMPARE(s.count(S("Invhead"), {{S("Location"), S("="), S("E")}}), qint64(size.estimates));
        // Each list row belongs to the MAIN supplier.
        QCOMPARE(s.count(S("Source"), {{S("Supplier #"), S("="), S("MAIN")}}), qint64(size.listRows));
        QVERIFY(s.count(S("Supplier"), {{S("Supplier #"), S("="), S("VARN")}}) == 1);
        // Each customer has at least one vehicle's worth of rows in total: there are at least as
        // many vehicles as customers.
        QVERIFY(s.count(S("Vehicles")) >= size.customers);
        // Every price row has its part number row, as the stock tables' check requires.
        QCOMPARE(s.count(S("Partnos")), s.count(S("Source")));
    }

    void shouldGiveTheSameStoreForTheSameSeed()
    {
        // A second fill with seed 7 must give an equal sample, and one with seed 8 a different
        // one.
        Filled again(7);
        Filled other(8);
        const QStringList first = sample(*m_filled->s);
        QCOMPARE(sample(*again.s), first);
        QVERIFY(sample(*other.s) != first);
    }

    void shouldRefuseAStoreThatHoldsData_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<Row>("row");
        QTest::addColumn<QString>("named");
        QTest::newRow("a customer") << S("Customer") << Row{{S("Customer ID"), 100}, {S("Name"), S("JONES A")}}
                                    << S("(1 customer)");
        QTest::newRow("a stock record") << S("Stock") << Row{{S("Part ID"), S("P1")}, {S("Stock #"), S("A1")}}
                                        << S("(1 stock record)");
        QTest::newRow("an issued invoice") << S("Histhead") << Row{{S("Invoice #"), 1000}, {S("Invoice No"), 1}}
                                           << S("(1 issued invoice)");
    }

    void shouldRefuseAStoreThatHoldsData()
    {
        QFETCH(QString, table);
        QFETCH(Row, row);
        QFETCH(QString, named);
        // GIVEN a store with one record beyond the reference rows
        TestStore ts;
        auto s = ts.openWithSchema();
        InitializeStore(*s);
        s->insert(table, row);
        // Supplier count before the fill, to show the refused fill added none.
        const qint64 suppliers = s->count(S("Supplier"));
        // WHEN demo data is asked for THEN it is refused, saying what is there, and nothing is written
        const platform::FixedClock clock(kNow);
        const demo::DemoResult r = demo::FillDemoData(*s, clock, demo::DemoSize::of(demo::Scale::Small), 1);
        QCOMPARE(int(r.kind), int(demo::DemoResult::Kind::NotEmpty));
        QVERIFY2(r.message.contains(named), qPrintable(r.message));
        QCOMPARE(s->count(S("Supplier")), suppliers);
        // No price rows were written either.
        QCOMPARE(s->count(S("Source")), qint64(0));
        QCOMPARE(r.counts.stockRecords, 0);
    }

    void shouldRefuseThroughLumoraAdmin()
    {
        // GIVEN a new store: --check says it is empty; once it holds a customer, both the check
        // and the fill refuse with exit code 3
        TestStore ts;
        auto s = ts.openWithSchema();
        InitializeStore(*s);
        // Returns the exit code and error text of a lumora-admin run on this store.
        auto admin = [&](const QStringList &args) {
            const test::AdminRun r = test::runAdmin(ts.adminArguments() + args);
            return std::make_pair(r.code, r.errText());
        };
        // On a store with only reference rows the check exits 0.
        QCOMPARE(admin({S("demo-data"), S("--check")}).first, 0);
        s->insert(S("Customer"), Row{{S("Customer ID"), 100}, {S("Name"), S("JONES A")}});
        // One customer is enough for the check to exit 3.
        QCOMPARE(admin({S("demo-data"), S("--check")}).first, 3);
        const auto [code, error] = admin({S("demo-data"), S("--scale"), S("small")});
        QCOMPARE(code, 3);
        QVERIFY2(error.contains(S("(1 customer)")), qPrintable(error));
        // An unknown scale exits 2 although the store still holds a customer, so the scale is
        // rejected before the store is looked at.
        QCOMPARE(admin({S("demo-data"), S("--scale"), S("huge")}).first, 2);
    }

    void shouldAccountForTheAllocationOfEveryOpenInvoice()
    {
        // Every stock record's Allocated is what the open invoices' stocked lines hold;
        // estimates hold nothing.
        store::Store &s = *m_filled->s;
        // Quantity per Part ID held by the stocked (s1) lines of open invoices.
        QHash<QString, double> held;
        for (const Row &h : s.select(S("Invhead"))) {
            const bool estimate = h.text(S("Location")) == QLatin1String("E");
            // Lines of estimates are still read but never added.
            for (const Row &l : s.select(S("InvLine"), {{S("Invoice #"), S("="), h.value(S("Invoice #"))},
                                                       {S("Type #"), S("="), S("s1")}}))
                if (!estimate)
                    held[l.text(S("Part ID"))] += l.number(S("Quantity"));
        }
        int allocatedParts = 0;
        for (const Row &st : s.select(S("Stock"))) {
            const double allocated = st.number(S("Allocated"));
            // Compared within 0.001 since quantities are doubles; a part on no open line must have
            // Allocated 0.
            QVERIFY2(std::abs(allocated - held.value(st.text(S("Part ID")))) < 0.001,
                     qPrintable(S("%1: allocated %2, on open invoices %3")
                                    .arg(st.text(S("Part ID")))
                                    .arg(allocated)
                                    .arg(held.value(st.text(S("Part ID"))))));
            allocatedParts += allocated > 0 ? 1 : 0;
        }
        // At least one part must be allocated, or the loop above could pass with nothing to
        // compare.
        QVERIFY(allocatedParts > 0);
    }

    void shouldLeaveAStockTrailThatAddsUp()
    {
        // In hand plus allocated is the opening stock less what was issued, as the movements say.
        store::Store &s = *m_filled->s;
        QHash<QString, double> moved;
        // Sums the tracer movements per part; s.f and s.t supply the backend's names for the field
        // and the table.
        QSqlQuery q = s.exec(S("SELECT %1, SUM(%2) FROM %3 GROUP BY %1")
                                 .arg(s.f(S("tracer"), S("PartID")), s.f(S("tracer"), S("Movement")), s.t(S("tracer"))));
        while (q.next())
            moved.insert(q.value(0).toString(), q.value(1).toDouble());
        // Only stocked (s1) records are held to the trail.
        for (const Row &st : s.select(S("Stock"), {{S("Type #"), S("="), S("s1")}})) {
            const double total = st.number(S("Stock In Hand")) + st.number(S("Allocated"));
            QVERIFY2(std::abs(total - moved.value(st.text(S("Part ID")))) < 0.001,
                     qPrintable(S("%1: in hand + allocated %2, movements %3")
                                    .arg(st.text(S("Part ID")))
                                    .arg(total)
                                    .arg(moved.value(st.text(S("Part ID"))))));
            // In hand may never go below zero.
            QVERIFY(st.number(S("Stock In Hand")) >= 0);
        }
    }

    void shouldPassTheStoreCheck()
    {
        const check::CheckReport report = check::CheckStore(*m_filled->s);
        // On failure the report's lines are printed.
        QVERIFY2(report.sound(), qPrintable(report.lines().join(QLatin1Char('\n'))));
    }

    void shouldIssueInvoicesWhoseTotalsMatchTheirLines()
    {
        store::Store &s = *m_filled->s;
        // Issued headers in Invoice No order.
        const auto heads = s.select(S("Histhead"), {}, {{S("Invoice No")}});
        QVERIFY(!heads.empty());
        QDate previous;
        for (std::size_t i = 0; i < heads.size(); ++i) {
            const Row &h = heads[i];
            // Numbered from 1 without a gap, in date order.
            QCOMPARE(h.integer(S("Invoice No")), int(i) + 1);
            const QDate date = h.value(S("Invoice Date")).toDate();
            // Each date is no earlier than the one before.
            QVERIFY(!previous.isValid() || date >= previous);
            previous = date;
            Money goods, vat;
            const auto lines = s.select(S("HistLine"), {{S("Invoice #"), S("="), h.value(S("Invoice #"))}});
            QVERIFY(!lines.empty());
            for (const Row &l : lines) {
                // Each line's total comes from its unit price and quantity and its VAT from its
                // own rate; the header's totals must equal these sums exactly, compared as
                // strings.
                const Money total = sales::LineTotal(moneyOf(l.value(S("Unit Price"))), l.number(S("Quantity")));
                goods += total;
                vat += sales::LineVat(l.number(S("Vat Rate Applied")), total);
            }
            QCOMPARE(moneyOf(h.value(S("Invoice Goods Total"))).toExactString(), goods.toExactString());
            QCOMPARE(moneyOf(h.value(S("Invoice Vat Total"))).toExactString(), vat.toExactString());
            // No issued invoice has zero goods.
            QVERIFY(!goods.isZero());
        }
    }

    void shouldIssueInvoicesThatAreValidVatInvoicesWithLabourByStaff()
    {
        // GIVEN the filled store THEN every invoice of a customer with an address carries that
        // address, as issuing from the editor does
        store::Store &s = *m_filled->s;
        int withAddress = 0;
        // Invoices of the filled customers only, from ID 100 up; each must carry its customer's
        // address unchanged.
        for (const Row &h : s.select(S("Histhead"), {{S("Customer ID"), S(">="), 100}})) {
            const auto c = s.findKey(S("Customer"), {h.integer(S("Customer ID"))});
            QVERIFY(c);
            QCOMPARE(h.text(S("Invoice Address")), c->text(S("Invoice Address")));
            withAddress += h.text(S("Invoice Address")).isEmpty() ? 0 : 1;
        }
        // At least one address must be non-empty, or empty equalling empty would pass on its own.
        QVERIFY(withAddress > 0);
        // AND labour is sold as labour ("s2"), every line naming a mechanic on the staff
        const auto labour = s.select(S("HistLine"), {{S("Type #"), S("="), S("s2")}});
        QVERIFY(!labour.empty());
        for (const Row &l : labour)
            QVERIFY(s.findKey(S("Staff"), {l.integer(S("Staff #"))}).has_value());
        // No LABOUR stock line is sold under a type other than s2.
        QCOMPARE(s.count(S("HistLine"), {{S("Stock #"), S("="), S("LABOUR")}, {S("Type #"), S("<>"), S("s2")}}), qint64(0));
    }
};

QTEST_GUILESS_MAIN(TestDemoData)
#include "tst_demodata.moc"
