// SPDX-License-Identifier: GPL-3.0-or-later
// The invoicing data over a store: lookups, housekeeping, totals after line changes, and what a
// changed VAT rate does to open and issued documents.
#include "ScriptedPrompter.h"
#include "TestStore.h"

#include "app/ReferenceData.h"
#include "platform/Clock.h"
#include "sales/InvoiceData.h"
#include "sales/SalesSettings.h"
#include "store/Store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace lumora;
using namespace lumora::sales;
using lumora::store::Row;
using lumora::test::TestStore;

namespace {

using S = QString;

// Parses a Latin-1 decimal literal into Money, so that fixture rows and expected totals read as
// plain amounts such as "11.40".
Money m(const char *text)
{
    return Money::fromString(QString::fromLatin1(text));
}

/// A store with the reference rows, two parts, a trade customer and one open document.
struct Fixture {
    // The same TestStore hands out the store through openWithSchema and the command-line arguments
    // that adminJson passes on, so the admin program reads the rows these tests insert.
    TestStore ts;
    std::unique_ptr<store::Store> s;
    // A fixed clock at 2026-03-04 09:30. newHeader takes its date from it. discPrice measures a
    // source price's age against it, and shouldComputeASuppliersDiscountedPrice moves it forward
    // with set().
    platform::FixedClock clock{QDateTime(QDate(2026, 3, 4), QTime(9, 30))};

    // The schema is opened and InitializeStore runs before any insert, because the rows below use
    // codes such as t1, v1 and s1.
    Fixture()
    {
        s = ts.openWithSchema();
        InitializeStore(*s);
        s->insert(S("Stock"), Row{{S("Part ID"), S("ABC000001")}, {S("Stock #"), S("FILTER-1")},
                                  {S("Retail Price"), QVariant::fromValue(m("12.00"))},
                                  {S("Trade Price"), QVariant::fromValue(m("10.00"))},
                                  {S("BasePrice"), QVariant::fromValue(m("7.00"))},
                                  {S("ListPrice"), QVariant::fromValue(m("13.00"))},
                                  {S("Weight"), 0.5}, {S("Vat Code"), S("v1")}});
        s->insert(S("Stock"), Row{{S("Part ID"), S("ABC000002")}, {S("Stock #"), S("PLUG-2")},
                                  {S("Retail Price"), QVariant::fromValue(m("4.00"))},
                                  {S("Trade Price"), QVariant::fromValue(m("3.00"))}, {S("Weight"), 0.1}});
        // The "-" with 10 means trade less 10 %. Charge Vat makes the v1 rate apply to every line
        // of this customer's documents.
        s->insert(S("Customer"), Row{{S("Customer ID"), 200}, {S("Name"), S("NORTH ROAD MOTORS")},
                                     {S("Terms #"), S("t1")}, {S("+/-"), S("-")}, {S("Adjustment %"), 10},
                                     {S("Charge Vat"), true}});
        // Document 1001 is open at location A. Its date of 2026-03-01 differs from the clock,
        // which lets newHeader's date be told apart.
        s->insert(S("Invhead"), Row{{S("Invoice #"), 1001}, {S("Customer ID"), 200}, {S("Location"), S("A")},
                                    {S("Reference"), S("AB12CDE")}, {S("Date"), QDate(2026, 3, 1)}});
        // 2 filters at trade less 10 % (9.00), floored at cost × 1.2 = 9.60; 5 plugs at 2.70.
        s->insert(S("InvLine"), Row{{S("Invoice #"), 1001}, {S("Line #"), 1.0}, {S("Quantity"), 2.0},
                                    {S("Part ID"), S("ABC000001")}, {S("Vat Code"), S("v1")},
                                    {S("Description"), S("OIL FILTER")}, {S("Type #"), S("s1")},
                                    {S("Cost Price"), QVariant::fromValue(m("9.50"))}});
        // 5 plugs at 3.00 − 10 % = 2.70 give 13.50 ex VAT and 2.70 VAT. Costs total 2 × 9.50 + 5 ×
        // 2.00 = 29.00, and weights total 2 × 0.5 + 5 × 0.1 = 1.5.
        s->insert(S("InvLine"), Row{{S("Invoice #"), 1001}, {S("Line #"), 2.0}, {S("Quantity"), 5.0},
                                    {S("Part ID"), S("ABC000002")}, {S("Stock #"), S("PLUG-OLD")},
                                    {S("Vat Code"), S("v1")}, {S("Description"), S("SPARK PLUG")},
                                    {S("Type #"), S("s1")}, {S("Cost Price"), QVariant::fromValue(m("2.00"))}});
    }
};

// Runs the program named by LUMORA_ADMIN with the store's arguments, the given command and --json,
// and parses standard output as one JSON object. Output that does not parse yields an empty
// object, so the comparisons that follow fail instead of crashing.
QJsonObject adminJson(const TestStore &ts, const QStringList &args)
{
    QProcess p;
    p.start(qEnvironmentVariable("LUMORA_ADMIN"), ts.adminArguments() + args + QStringList{S("--json")});
    // Waits at most 60 s. A process that has not finished only gets a warning, and whatever it has
    // written so far is still parsed.
    if (!p.waitForFinished(60000))
        qWarning("lumora-admin did not finish");
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

} // namespace

class TestInvoiceData : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every test opens a Fixture on the configured backend, so a PostgreSQL run without a
    // reachable server skips the whole class here.
    void initTestCase()
    {
        if (TestStore::backendFromEnvironment() == TestStore::Backend::PostgreSQL && !TestStore::postgresAvailable())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    void shouldLoadADocumentWithItsCustomersPrices()
    {
        Fixture f;
        InvoiceData data(*f.s, f.clock);

        // load joins the header, the customer row, each line's computed values and the document
        // totals.
        const auto d = data.load(1001);

        QVERIFY(d);
        QCOMPARE(d->customerName, S("NORTH ROAD MOTORS"));
        QCOMPARE(d->customer.termsCode, S("t1"));
        QCOMPARE(d->values.size(), std::size_t(2));
        QCOMPARE(d->values[0].unitPriceLU, m("11.40"));   // 9.00 is below cost 9.50: 9.50 × 1.2
        QCOMPARE(d->values[0].stockLU, S("FILTER-1"));
        QCOMPARE(d->values[1].unitPriceLU, m("2.70"));
        QCOMPARE(d->values[1].stockLU, S("PLUG-OLD"));
        QCOMPARE(d->totals.totalExVat, m("36.30"));      // 22.80 + 13.50
        QCOMPARE(d->totals.totalVat, m("7.26"));         // 4.56 + 2.70
        // 36.30 ex VAT + 7.26 VAT = 43.56.
        QCOMPARE(d->totals.amountPayable, m("43.56"));
        QCOMPARE(d->totals.invoiceCost, m("29.00"));
        QCOMPARE(d->totals.invoiceWt, 1.5);
        // An unknown document number gives an empty result, not an empty document.
        QVERIFY(!data.load(999));
    }

    void shouldStartANewHeaderWithTheDefaults()
    {
        Fixture f;
        // 1002 is not stored. newHeader only builds the row, taking the date from the clock and
        // the location as given.
        const Row h = InvoiceData(*f.s, f.clock).newHeader(1002, S("B"));
        // With no customer chosen yet, the header starts on customer 1 and sale type i0.
        QCOMPARE(h.integer(S("Customer ID")), 1);
        QCOMPARE(h.text(S("SaleType")), S("i0"));
        QCOMPARE(h.value(S("Date")).toDate(), QDate(2026, 3, 4));
        QCOMPARE(h.text(S("Location")), S("B"));
    }

    void shouldRecomputeTotalsAfterEachLinePostAndDelete()
    {
        Fixture f;
        InvoiceData data(*f.s, f.clock);

        // WHEN a line with a typed price is added, THEN the totals include it
        DocumentTotals t = data.postLine(Row{{S("Invoice #"), 1001}, {S("Line #"), 3.0}, {S("Quantity"), 1.0},
                                             {S("Unit Price"), QVariant::fromValue(m("50.00"))},
                                             {S("Vat Code"), S("v2")}, {S("Type #"), S("s2")}});
        // 36.30 + 50.00 typed for the new line = 86.30.
        QCOMPARE(t.totalExVat, m("86.30"));
        // 9.76 − 7.26 = 2.50 VAT on the 50.00 line under v2.
        QCOMPARE(t.totalVat, m("9.76"));
        // WHEN the line's quantity changes, THEN it is changed, not added again
        t = data.postLine(Row{{S("Invoice #"), 1001}, {S("Line #"), 3.0}, {S("Quantity"), -1.0},
                              {S("Unit Price"), QVariant::fromValue(m("50.00"))}, {S("Vat Code"), S("v2")}});
        QCOMPARE(f.s->count(S("InvLine"), {{S("Invoice #"), S("="), 1001}}), qint64(3));
        // 36.30 − 50.00 = −13.70.
        QCOMPARE(t.totalExVat, m("-13.70"));
        // WHEN lines are deleted, THEN the totals follow
        t = data.deleteLine(1001, 3.0);
        QCOMPARE(t.totalExVat, m("36.30"));
        data.deleteLine(1001, 1.0);
        t = data.deleteLine(1001, 2.0);
        // With no lines left, every amount equals a default Money.
        QCOMPARE(t.amountPayable, Money());
    }

    void shouldGiveTheSameTotalsAsTheWholeDocument_data()
    {
        // customer is the header's Customer ID, webRetail the System flag WebDefRetail, and
        // oddLines adds two lines that the Fixture lacks.
        QTest::addColumn<int>("customer");
        QTest::addColumn<bool>("webRetail");
        QTest::addColumn<bool>("oddLines");
        QTest::newRow("trade customer") << 200 << false << false;
        // 999 has no Customer row, so both paths must price the document without one.
        QTest::newRow("customer gone") << 999 << false << false;
        QTest::newRow("web customer priced at retail") << 300 << true << false;
        // GONE00001 has no Stock row, and no row in this test gives v9. The LABOUR line has no
        // part at all.
        QTest::newRow("part gone, unknown VAT code, text line") << 200 << false << true;
    }
    // totals(1001) must reach the same five figures as load(1001) in every data row, so the two
    // paths must agree.
    void shouldGiveTheSameTotalsAsTheWholeDocument()
    {
        QFETCH(int, customer);
        QFETCH(bool, webRetail);
        QFETCH(bool, oddLines);
        Fixture f;
        // Moves document 1001 to the data row's customer.
        f.s->update(S("Invhead"), Row{{S("Customer ID"), customer}}, {{S("Invoice #"), S("="), 1001}});
        // The empty filter applies the flag to every System row.
        f.s->update(S("System"), Row{{S("WebDefRetail"), webRetail}}, {});
        // Customer 300 has no +/- or Adjustment %, so only the WebDefRetail flag separates its
        // pricing from the trade customer's.
        f.s->insert(S("Customer"), Row{{S("Customer ID"), 300}, {S("Name"), S("WEB ORDERS")}, {S("Terms #"), S("t4")},
                                        {S("Charge Vat"), true}});
        if (oddLines) {
            f.s->insert(S("InvLine"), Row{{S("Invoice #"), 1001}, {S("Line #"), 3.0}, {S("Quantity"), 1.0},
                                          {S("Part ID"), S("GONE00001")}, {S("Vat Code"), S("v9")},
                                          {S("Unit Price"), QVariant::fromValue(m("5.00"))}, {S("Type #"), S("s1")}});
            f.s->insert(S("InvLine"), Row{{S("Invoice #"), 1001}, {S("Line #"), 4.0}, {S("Quantity"), 1.0},
                                          {S("Description"), S("LABOUR")}, {S("Vat Code"), S("v1")},
                                          {S("Unit Price"), QVariant::fromValue(m("30.00"))}, {S("Type #"), S("s2")}});
        }
        InvoiceData data(*f.s, f.clock);

        const auto whole = data.load(1001);
        const DocumentTotals t = data.totals(1001);

        QVERIFY(whole);
        // A non-zero total keeps the equalities below from passing just because both sides are
        // empty.
        QVERIFY(whole->totals.amountPayable != Money());
        QCOMPARE(t.totalExVat, whole->totals.totalExVat);
        QCOMPARE(t.totalVat, whole->totals.totalVat);
        QCOMPARE(t.amountPayable, whole->totals.amountPayable);
        QCOMPARE(t.invoiceCost, whole->totals.invoiceCost);
        QCOMPARE(t.invoiceWt, whole->totals.invoiceWt);
        QCOMPARE(data.totals(999).amountPayable, Money()); // no such document
    }

    void shouldRemoveOneBlankStockRecordOfEachKindWhenOpened()
    {
        Fixture f;
        // Two blank stock numbers: one stored as an empty string, the next with no Stock # column
        // at all.
        f.s->insert(S("Stock"), Row{{S("Part ID"), S("ABC000003")}, {S("Stock #"), S("")}});
        f.s->insert(S("Stock"), Row{{S("Part ID"), S("ABC000004")}});
        // A blank Part ID with a real stock number.
        f.s->insert(S("Stock"), Row{{S("Part ID"), S("")}, {S("Stock #"), S("NOPART")}});
        InvoiceData data(*f.s, f.clock);

        const HousekeepingResult r = data.openingHousekeeping();

        // Each opening removes at most one record of each kind. Of the two blank numbers, one is
        // left behind.
        QCOMPARE(r.blankStockNumbers, 1);
        QCOMPARE(r.blankPartIds, 1);
        // 2 fixture parts + 3 blanks − 2 removed = 3.
        QCOMPARE(f.s->count(S("Stock")), qint64(3)); // the two parts and one of the blank numbers
        QVERIFY(f.s->findKey(S("Stock"), {S("ABC000001")}));
        QVERIFY(!f.s->findKey(S("Stock"), {S("")}));
        // A second opening takes the other blank number.
        QCOMPARE(data.openingHousekeeping().blankStockNumbers, 1);
        // The third opening finds no blank number left.
        QCOMPARE(data.openingHousekeeping().blankStockNumbers, 0);
    }

    void shouldComputeASuppliersDiscountedPrice()
    {
        Fixture f;
        // 25 % off the 20.00 source price gives 15.00.
        f.s->insert(S("Discount"), Row{{S("Discount #"), S("AB")}, {S("Discount %"), 25.0}});
        f.s->insert(S("Source"), Row{{S("Supplier #"), S("MAIN")}, {S("Part #"), S("FILTER-1")},
                                     {S("Price"), QVariant::fromValue(m("20.00"))}, {S("Discount #"), S("AB")},
                                     {S("Date"), QDate(2025, 3, 4)}});
        InvoiceData data(*f.s, f.clock);
        // The price is dated 2025-03-04, exactly 365 days before the clock, and is still used.
        QCOMPARE(data.discPrice(S("MAIN"), S("FILTER-1")), std::optional<Money>(m("15.00")));
        f.clock.set(QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
        QCOMPARE(data.discPrice(S("MAIN"), S("FILTER-1")), std::nullopt); // 366 days old
        // No Source row for NONE under supplier MAIN.
        QCOMPARE(data.discPrice(S("MAIN"), S("NONE")), std::nullopt);
    }

    void shouldApplyAChangedVatRateToOpenDocumentsOnly()
    {
        // This test and the command-line listing test run the admin program, so both skip without
        // LUMORA_ADMIN.
        if (qEnvironmentVariableIsEmpty("LUMORA_ADMIN"))
            QSKIP("LUMORA_ADMIN is not set (run through ctest)");
        Fixture f;
        // Issued document 900 keeps its own stored totals in Histhead, with a goods total of 10.00
        // and VAT of 2.00.
        f.s->insert(S("Histhead"), Row{{S("Invoice #"), 900}, {S("Invoice No"), 1}, {S("Customer ID"), 200},
                                       {S("Invoice Goods Total"), QVariant::fromValue(m("10.00"))},
                                       {S("Invoice Vat Total"), QVariant::fromValue(m("2.00"))}});
        // The issued line records the 20 % it was charged, separately from its v1 code.
        f.s->insert(S("HistLine"), Row{{S("Invoice #"), 900}, {S("Line #"), 1.0}, {S("Quantity"), 1.0},
                                       {S("Unit Price"), QVariant::fromValue(m("10.00"))},
                                       {S("Vat Rate Applied"), 20.0}, {S("Vat Code"), S("v1")}});
        // The admin program prints amounts as strings. The open document shows the same 7.26, 4.56
        // and 11.40 as load.
        const QJsonObject before = adminJson(f.ts, {S("document"), S("show"), S("1001")});
        QCOMPARE(before.value(S("totals")).toObject().value(S("TotalVat")).toString(), S("7.26"));
        QCOMPARE(before.value(S("lines")).toArray().at(0).toObject().value(S("LineVat")).toString(), S("4.56"));
        QCOMPARE(before.value(S("lines")).toArray().at(0).toObject().value(S("UnitPriceLU")).toString(), S("11.40"));
        QCOMPARE(before.value(S("header")).toObject().value(S("Customer Name")).toString(), S("NORTH ROAD MOTORS"));

        // WHEN the standard rate becomes 17.5 % in "Vat data"
        SaveVatRate(*f.s, {S("v1"), 17.5, S("STANDARD")});

        // THEN the open document shows the new VAT and the issued line keeps its rate
        const QJsonObject after = adminJson(f.ts, {S("document"), S("show"), S("1001")});
        // 22.80 × 17.5 % = 3.99.
        QCOMPARE(after.value(S("lines")).toArray().at(0).toObject().value(S("LineVat")).toString(), S("3.99"));
        QCOMPARE(after.value(S("totals")).toObject().value(S("TotalVat")).toString(), S("6.35")); // 3.99 + 2.36
        // 36.30 + 6.35 = 42.65.
        QCOMPARE(after.value(S("totals")).toObject().value(S("AmountPayable")).toString(), S("42.65"));
        const auto hist = f.s->first(S("HistLine"));
        // The issued line and its header keep the 20 % figures after the rate change.
        QCOMPARE(hist->number(S("Vat Rate Applied")), 20.0);
        QCOMPARE(f.s->first(S("Histhead"))->value(S("Invoice Vat Total")).value<Money>(), m("2.00"));
    }

    void shouldListDocumentsByLocationFromTheCommandLine()
    {
        if (qEnvironmentVariableIsEmpty("LUMORA_ADMIN"))
            QSKIP("LUMORA_ADMIN is not set (run through ctest)");
        Fixture f;
        // Two more documents for customer 1: 1002 at E and 1003 at Z.
        f.s->insert(S("Invhead"), Row{{S("Invoice #"), 1002}, {S("Customer ID"), 1}, {S("Location"), S("E")}});
        f.s->insert(S("Invhead"), Row{{S("Invoice #"), 1003}, {S("Customer ID"), 1}, {S("Location"), S("Z")}});

        const QJsonObject all = adminJson(f.ts, {S("document"), S("list")});
        // The filter is given in lower case and still matches the document stored at Z.
        const QJsonObject deleted = adminJson(f.ts, {S("document"), S("list"), S("--location"), S("z")});

        QCOMPARE(all.value(S("count")).toInt(), 3);
        // The list's first entry shows 1001's customer name, taken from the Customer table.
        QCOMPARE(all.value(S("documents")).toArray().at(0).toObject().value(S("CustomerName")).toString(),
                 S("NORTH ROAD MOTORS"));
        QCOMPARE(deleted.value(S("count")).toInt(), 1);
        QCOMPARE(deleted.value(S("documents")).toArray().at(0).toObject().value(S("Invoice #")).toInt(), 1003);
        // An unknown document is reported with exitCode 1 in the JSON output.
        QCOMPARE(adminJson(f.ts, {S("document"), S("show"), S("4711")}).value(S("exitCode")).toInt(), 1);
        // A location of two letters gets exitCode 2.
        QCOMPARE(adminJson(f.ts, {S("document"), S("list"), S("--location"), S("AB")}).value(S("exitCode")).toInt(), 2);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestInvoiceData)
#include "tst_invoicedata.moc"
