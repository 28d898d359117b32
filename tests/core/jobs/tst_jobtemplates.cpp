// SPDX-License-Identifier: GPL-3.0-or-later
// Job templates: pricing at the terms, line numbering, adding a job to an estimate or an
// invoice (stock, the availability advice and its Cancel), templates made from invoices, the
// menu price list, the parts-list file and lumora-admin's job commands (the quotation PDF read
// back).
#include "SalesFixture.h"

#include "app/ReferenceData.h"
#include "jobs/JobTemplates.h"
#include "jobs/JobToDocument.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "store/RecordLock.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace lumora;
using namespace lumora::jobs;
using lumora::store::Row;
using lumora::test::ScriptedPrompter;
using lumora::test::TestStore;

namespace {

using S = QString;

Money m(double v)
{
    // Shorthand for expected amounts, so an assertion reads as m(196.8) rather than a Money
    // construction; any rounding is whatever Money::fromDouble does.
    return Money::fromDouble(v);
}

QVariant mv(double v)
{
    // Wraps Money in a QVariant so it can be stored in a Row field such as "Cost Price" and read
    // back with value<Money>().
    return QVariant::fromValue(Money::fromDouble(v));
}

bool skipWithoutServer()
{
    // True only when the PostgreSQL backend is selected and no server is reachable; init() then
    // skips every test, while any other backend never skips here.
    return TestStore::backendFromEnvironment() == TestStore::Backend::PostgreSQL && !TestStore::postgresAvailable();
}

/// A store with two stocked parts (an oil filter, 10 in hand, and brake pads, 1 in hand), a
/// labour item, an open invoice 500 for customer 2 (trade, charged VAT), an estimate 501, and
/// job 7 "BRAKE SERVICE": 2 pads, 1 filter, 1.5 hours of labour at a fixed price and a text line.
struct Fixture : test::SalesFixture {
    // Shared by every JobLibrary and AddJobToDocument call in a test; held here so it lives
    // exactly as long as the fixture's store and services.
    std::unique_ptr<JobContext> ctx;

    Fixture() : SalesFixture(QDateTime(QDate(2026, 12, 13), QTime(9, 30)))
    {
        // The job operations work on the same services as the editor: store, questions, this
        // workstation's session and the recording log.
        ctx = std::make_unique<JobContext>(services->services());
        // The registry is where the "Order Tracking" setting is read from, which is why the cancel
        // test can flip it on the fixture before adding a job.
        ctx->registry = &registry;
        ctx->reportsDirectory = ts.dataDirectory();
        // Arguments are ID, part number, description, in hand, cost, trade, retail: the filter
        // sells at 6 trade and 9 retail, the pads at 30 and 40, and these feed the 164 retail and
        // 141 trade totals below.
        stock(S("P000001"), S("OF123"), S("OIL FILTER"), 10, 4, 6, 9);
        stock(S("P000002"), S("BP77"), S("BRAKE PADS FRONT"), 1, 20, 30, 40);
        // Invoice 500 belongs to customer 2 and estimate 501 to customer 1; the "E" location is
        // what a newly made estimate is later expected to carry.
        openDocument(500, 2, S("A"));
        openDocument(501, 1, S("E"));
        addLine(500, 0.0, S("s8"), QString(), 1.0,
                Row{{S("Stock #"), S("NOTE")}, {S("Description"), S("CUSTOMER WAITING")}, {S("Vat Code"), S("v0")}});
        // "Menu Item" true is what puts job 7 into menuPrices(); job 10 below is left out for
        // having it false.
        s->insert(S("Jobhead"), Row{{S("Job #"), 7}, {S("Job Description"), S("BRAKE SERVICE")}, {S("Menu Item"), true}});
        // Part lines carry a zero unit price so they are priced from stock at the chosen terms;
        // only the labour line has a fixed 50, and the text line has quantity 0.
        line(7, 0, 2, S("P000002"), {}, {}, 0, S("v1"), S("s1"));
        line(7, 1, 1, S("P000001"), {}, {}, 0, S("v1"), S("s1"));
        line(7, 2, 1.5, {}, S("LAB"), S("LABOUR"), 50, S("v1"), S("s2"));
        line(7, 3, 0, {}, S("NOTE"), S("CHECK DISCS"), 0, S("v0"), S("s8"));
    }

    void stock(const QString &id, const QString &no, const QString &desc, double inHand, double cost, double trade,
               double retail)
    {
        // "Buy in lots of" 1 and the shared "v1" VAT code are set on both parts, so a picked
        // part's VAT code comes from here rather than from the pick.
        addPart(id, no, inHand, 0.0,
                Row{{S("Description"), desc}, {S("Buy in lots of"), 1}, {S("Vat Code"), S("v1")}, {S("Cost Price"), mv(cost)},
                    {S("Trade Price"), mv(trade)}, {S("Retail Price"), mv(retail)}});
        // Maps part number to part ID under supplier "NONE", the same supplier the ordered-pads
        // line later names.
        s->insert(S("Partnos"), Row{{S("Supplier #"), S("NONE")}, {S("Part #"), no}, {S("Part ID"), id}});
    }

    void line(int job, double no, double qty, const QString &partId, const QString &stockNo, const QString &desc,
              double price, const QString &vat, const QString &type)
    {
        // Built through JobLine and stored with toRow(), so the row layout is exactly what
        // JobLibrary reads back with lines().
        JobLine l;
        l.jobNo = job;
        l.lineNo = no;
        l.quantity = qty;
        l.partId = partId;
        l.stockNo = stockNo;
        l.description = desc;
        l.unitPrice = m(price);
        l.vatCode = vat;
        l.type = type;
        s->insert(S("Jobline"), l.toRow());
    }

    double inHand(const QString &id) { return s->findKey(S("Stock"), {id})->number(S("Stock In Hand")); }
    double allocated(const QString &id) { return s->findKey(S("Stock"), {id})->number(S("Allocated")); }
    // Sorted by "Line #", so indices into the result follow document line order and docTypes()
    // lists types top to bottom.
    std::vector<Row> docLines(int doc) { return s->select(S("InvLine"), {store::Equals(S("Invoice #"), doc)}, {{S("Line #")}}); }
    QStringList docTypes(int doc)
    {
        QStringList out;
        for (const Row &r : docLines(doc))
            out << r.text(S("Type #"));
        return out;
    }
    /// Everything the addition may change, to compare before and after.
    QString snapshot()
    {
        // Covers the four tables an addition may touch; every row becomes "table:value|value|...",
        // and the list is sorted so the order select() returns rows in cannot change the string.
        QStringList out;
        for (const QString &t : {S("InvLine"), S("Orders"), S("Stock"), S("Invhead")})
            for (const Row &r : s->select(t, {}, {}))
                out << t + S(":") + [&] {
                    QStringList v;
                    for (const QVariant &x : r.values())
                        v << x.toString();
                    return v.join(S("|"));
                }();
        // Sorting after building makes two snapshots equal exactly when the same set of rows
        // exists, which is what the Cancel and refusal tests rely on.
        out.sort();
        return out.join(S("\n"));
    }
};

QString adminPath()
{
    // Empty when LUMORA_ADMIN is unset; the admin tests check this and skip rather than fail.
    return qEnvironmentVariable("LUMORA_ADMIN");
}

/// lumora-admin with its own settings folder, away from the user's.
QProcessEnvironment adminEnvironment()
{
    // Static, so one temporary settings folder serves every admin run in this process and is
    // removed when the program exits; XDG_CONFIG_HOME points the tool there.
    static QTemporaryDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(S("XDG_CONFIG_HOME"), config.path());
    return env;
}

QString pdfText(const QString &file)
{
    QProcess p;
    // "-layout" keeps column positions and "-" sends the text to standard output; whatever was
    // printed within 30 seconds is returned, empty if the tool produced nothing.
    p.start(QStandardPaths::findExecutable(S("pdftotext")), {S("-layout"), file, S("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestJobTemplates : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Runs before every test function, so a missing PostgreSQL server skips each test rather
        // than failing it.
        if (skipWithoutServer())
            QSKIP("PostgreSQL test server not available");
    }

    // ---- pricing ---------------------------------------------------------------------------

    void shouldPriceLineAtTerms_data()
    {
        // A fixed price above zero wins at every terms; otherwise the stock price for the terms is
        // rounded to 2 places before multiplying by quantity 3.
        QTest::addColumn<double>("fixed");
        QTest::addColumn<int>("terms");
        QTest::addColumn<bool>("chargeVat");
        QTest::addColumn<double>("unit");
        QTest::addColumn<double>("goods");
        QTest::addColumn<double>("vat");
        // Stock prices: retail 9.99, trade 7.505, cost 4.004; quantity 3; VAT 20 %.
        QTest::newRow("fixed price under retail") << 12.5 << int(JobTerms::Retail) << true << 12.5 << 37.5 << 7.5;
        QTest::newRow("fixed price under trade") << 12.5 << int(JobTerms::Trade) << true << 12.5 << 37.5 << 7.5;
        QTest::newRow("fixed price under cost") << 12.5 << int(JobTerms::Cost) << true << 12.5 << 37.5 << 7.5;
        QTest::newRow("stock retail") << 0.0 << int(JobTerms::Retail) << true << 9.99 << 29.97 << 5.99;
        // Trade 7.505 rounds to 7.51 first, so goods are 22.53 rather than 22.515, and VAT is 20 %
        // of 22.53 = 4.506, rounded to 4.51.
        QTest::newRow("stock trade, rounded to 2 places") << 0.0 << int(JobTerms::Trade) << true << 7.51 << 22.53 << 4.51;
        QTest::newRow("stock cost") << 0.0 << int(JobTerms::Cost) << true << 4.0 << 12.0 << 2.4;
        // With no stock-price terms and no fixed price the line prices at zero rather than falling
        // back to retail.
        QTest::newRow("no stock-price terms") << 0.0 << int(JobTerms::None) << true << 0.0 << 0.0 << 0.0;
        QTest::newRow("customer not charged VAT") << 0.0 << int(JobTerms::Retail) << false << 9.99 << 29.97 << 0.0;
    }

    void shouldPriceLineAtTerms()
    {
        QFETCH(double, fixed);
        QFETCH(int, terms);
        QFETCH(bool, chargeVat);
        QFETCH(double, unit);
        QFETCH(double, goods);
        QFETCH(double, vat);
        JobLine line;
        line.quantity = 3;
        line.partId = S("P1");
        line.unitPrice = m(fixed);
        JobStockFacts stock;
        stock.found = true;
        stock.retail = m(9.99);
        stock.trade = m(7.505);
        stock.cost = m(4.004);
        // Arguments are the job line, the stock facts, the terms, the VAT rate in percent and
        // whether this customer is charged VAT.
        const PricedJobLine p = PriceJobLine(line, stock, JobTerms(terms), 20, chargeVat);
        QCOMPARE(p.unitPrice, m(unit));
        QCOMPARE(p.goods, m(goods));
        QCOMPARE(p.vat, m(vat));
        // Summing two copies checks that the totals add the already-rounded line amounts: twice
        // goods ex VAT and twice goods plus VAT with it.
        const JobTotals t = SumJobLines({p, p});
        QCOMPARE(t.exVat, m(2 * goods));
        QCOMPARE(t.withVat, m(2 * (goods + vat)));
    }

    void shouldPriceStoredJobForItsCustomer()
    {
        Fixture f;
        JobLibrary lib(*f.ctx);
        // Pads 2 × 40 + filter 9 + labour 1.5 × 50 = 164 retail; VAT 20 % on all three.
        auto lines = lib.priced(7, JobTerms::Retail);
        QCOMPARE(int(lines.size()), 4);
        QCOMPARE(lines[0].partNo, S("BP77"));
        QCOMPARE(lines[0].description, S("BRAKE PADS FRONT"));
        QCOMPARE(lines[3].description, S("CHECK DISCS"));
        JobTotals t = SumJobLines(lines);
        // 2 × 40 + 9 + 1.5 × 50 = 164; 20 % VAT makes 196.8.
        QCOMPARE(t.exVat, m(164));
        QCOMPARE(t.withVat, m(196.8));
        // Trade keeps the labour's fixed price: 2 × 30 + 6 + 75.
        QCOMPARE(SumJobLines(lib.priced(7, JobTerms::Trade)).exVat, m(141));
        // The supplier-returns customer is not charged VAT.
        t = SumJobLines(lib.priced(7, JobTerms::Retail, 3));
        QCOMPARE(t.withVat, m(164));
    }

    // ---- lines -----------------------------------------------------------------------------

    void shouldNumberLines_data()
    {
        QTest::addColumn<QList<double>>("existing");
        // A negative value here becomes std::nullopt in the call, asking for an append rather than
        // an insert.
        QTest::addColumn<double>("insertBefore"); // -1: append
        QTest::addColumn<QList<double>>("after");
        QTest::addColumn<double>("added");
        // Appending takes the highest number plus one, so the gap in 0, 1, 4 is kept and the new
        // line is 5; an empty job starts at 0.
        QTest::newRow("first line of an empty job is 0") << QList<double>{} << -1.0 << QList<double>{0} << 0.0;
        QTest::newRow("appended after the last") << QList<double>{0, 1, 4} << -1.0 << QList<double>{0, 1, 4, 5} << 5.0;
        QTest::newRow("insert before line 3 moves 3, 4, 5 up")
            << QList<double>{0, 1, 2, 3, 4, 5} << 3.0 << QList<double>{0, 1, 2, 3, 4, 5, 6} << 3.0;
        QTest::newRow("insert mode on a missing line appends") << QList<double>{0, 1} << 9.0 << QList<double>{0, 1, 2} << 2.0;
    }

    void shouldNumberLines()
    {
        QFETCH(QList<double>, existing);
        QFETCH(double, insertBefore);
        QFETCH(QList<double>, after);
        QFETCH(double, added);
        Fixture f;
        JobLibrary lib(*f.ctx);
        f.s->insert(S("Jobhead"), Row{{S("Job #"), 8}, {S("Job Description"), S("X")}});
        for (double n : existing)
            f.line(8, n, 1, {}, S("L%1").arg(n), S("LINE %1").arg(n), 1, S("v0"), S("s8"));
        JobLine text;
        text.description = S("NEW");
        text.type = S("s8");
        const double got = lib.addLine(8, text, insertBefore < 0 ? std::nullopt : std::optional<double>(insertBefore));
        QCOMPARE(got, added);
        QList<double> numbers;
        QStringList descriptions;
        for (const JobLine &l : lib.lines(8)) {
            numbers << l.lineNo;
            descriptions << l.description;
        }
        QCOMPARE(numbers, after);
        // Finds the new line by the number addLine returned and checks it is the one described
        // "NEW".
        QCOMPARE(descriptions.at(after.indexOf(added)), S("NEW"));
        if (insertBefore == 3.0) // the old line 3 is now 4, 4 is 5, 5 is 6
            QCOMPARE(descriptions.mid(4), (QStringList{S("LINE 3"), S("LINE 4"), S("LINE 5")}));
    }

    void shouldAddPickedPartWithStockTypeAndVat()
    {
        Fixture f;
        JobLibrary lib(*f.ctx);
        stock::PartFromStock pick;
        pick.valid = true;
        pick.partId = S("P000001");
        pick.partNo = S("OF123");
        // The pick's own type and VAT code are not kept: the stored line below becomes "s1" with
        // the part's "v1" from stock.
        pick.lineType = S("s5"); // a one-off pick is held as a stocked line
        // Stored as 2, so the quantity is rounded rather than kept to three places.
        pick.quantity = 2.004;
        pick.vatCode = S("v0");
        const double n = lib.addPart(7, pick);
        QCOMPARE(n, 4.0);
        const JobLine l = lib.lines(7).back();
        QCOMPARE(l.type, S("s1"));
        QCOMPARE(l.vatCode, S("v1"));
        QCOMPARE(l.quantity, 2.0);
    }

    void shouldDeleteWholeJobOnlyWhenConfirmed()
    {
        Fixture f;
        JobLibrary lib(*f.ctx);
        // The scripted prompter answers the confirmation; refusing must leave all four lines in
        // place.
        f.prompter.expectConfirm(job_text::deleteWholeJob(), false);
        QVERIFY(lib.deleteJob(7).isCancelled());
        QCOMPARE(int(lib.lines(7).size()), 4);
        f.prompter.expectConfirm(job_text::deleteWholeJob(), true);
        // Confirming removes the head and every one of its lines, checked both through the library
        // and by counting rows directly.
        QVERIFY(lib.deleteJob(7).isDone());
        QVERIFY(!lib.job(7));
        QCOMPARE(f.s->count(S("Jobline"), {store::Equals(S("Job #"), 7)}), 0);
    }

    // ---- adding a job to a document -------------------------------------------------------

    void shouldAddToEstimateWithoutTouchingStock()
    {
        Fixture f;
        int advised = 0;
        // The callback counts how often availability advice is shown and would accept it.
        const AddJobResult r = AddJobToDocument(*f.ctx, 7, 501, [&](const AvailabilityAdvice &) { return ++advised, true; });
        QVERIFY(r.outcome.isDone());
        QCOMPARE(advised, 0); // an estimate takes nothing from the shelf, so nothing is short
        // Lines keep the job's own types on an estimate; no part line becomes "s5", because
        // nothing is ordered.
        QCOMPARE(f.docTypes(501), (QStringList{S("s1"), S("s1"), S("s2"), S("s8")}));
        QCOMPARE(f.inHand(S("P000002")), 1.0);
        QCOMPARE(f.allocated(S("P000002")), 0.0);
        QCOMPARE(f.inHand(S("P000001")), 10.0);
        const auto lines = f.docLines(501);
        QCOMPARE(lines[0].text(S("Description")), S("BRAKE PADS FRONT"));
        // Cost price is copied from stock onto the document line, and the labour keeps its fixed
        // 50.
        QCOMPARE(lines[0].value(S("Cost Price")).value<Money>(), m(20));
        QCOMPARE(lines[2].value(S("Unit Price")).value<Money>(), m(50));
        QCOMPARE(f.s->count(S("Orders")), 0);
    }

    void shouldMakeNewEstimateForCashCustomerWithoutDocument()
    {
        Fixture f;
        // With no document and no advice callback, a new estimate is made; created and invoiceNo
        // report which one.
        const AddJobResult r = AddJobToDocument(*f.ctx, 7, std::nullopt, {});
        QVERIFY(r.outcome.isDone());
        QVERIFY(r.created);
        const auto head = f.s->findKey(S("Invhead"), {r.invoiceNo});
        QVERIFY(head);
        // Customer 1 and location "E" mark it as an estimate for nobody, dated from the fixture's
        // clock.
        QCOMPARE(head->integer(S("Customer ID")), 1);
        QCOMPARE(head->text(S("Location")), S("E"));
        QCOMPARE(head->value(S("Date")).toDate(), QDate(2026, 12, 13));
        QCOMPARE(int(f.docLines(r.invoiceNo).size()), 4);
        QCOMPARE(f.inHand(S("P000002")), 1.0);
    }

    void shouldCancelWholeAdditionWhenPartShort()
    {
        // The pads are short (1 in hand, 2 wanted); Cancel in the advice leaves the invoice,
        // the stock and the orders exactly as they were, with tracking on and off.
        for (bool tracking : {true, false}) {
            // A fresh fixture for each pass, so the tracking-on run leaves nothing behind for the
            // tracking-off run.
            Fixture f;
            f.registry.setValue(S("ThisComputer"), S("Order Tracking"), tracking);
            const QString before = f.snapshot();
            AvailabilityAdvice seen;
            const AddJobResult r = AddJobToDocument(*f.ctx, 7, 500, [&](const AvailabilityAdvice &a) {
                seen = a;
                return false;
            });
            QVERIFY(r.outcome.isCancelled());
            // Only the pads are short (2 wanted, 1 in hand), and AvailabilityLine pads every
            // advice line to 58 characters.
            QCOMPARE(seen.lines, QStringList{AvailabilityLine(S("BP77"), S("BRAKE PADS FRONT"))});
            QCOMPARE(seen.lines.first().size(), 58);
            QCOMPARE(seen.orderTracking, tracking);
            QCOMPARE(f.snapshot(), before);
        }
    }

    void shouldOrderShortPartOnInvoiceWhenAdviceAccepted()
    {
        Fixture f;
        // Gives the supplier "NONE" a re-order quantity of 4 for the pads, which appears as "(4)"
        // in the ordered line's text.
        f.s->insert(S("Source"), Row{{S("Supplier #"), S("NONE")}, {S("Part #"), S("BP77")}, {S("Re-order Quantity"), 4}});
        const AddJobResult r = AddJobToDocument(*f.ctx, 7, 500, [](const AvailabilityAdvice &) { return true; });
        QVERIFY(r.outcome.isDone());
        // The note already there, then the job: pads ordered, filter from stock, labour, text.
        QCOMPARE(f.docTypes(500), (QStringList{S("s8"), S("s5"), S("s1"), S("s2"), S("s8")}));
        const auto lines = f.docLines(500);
        QCOMPARE(lines[1].number(S("Line #")), 1.0);
        QCOMPARE(lines[1].text(S("Description")), S("ORDERED 13/12/2026 - NONE (4)"));
        // Both pads go on order as a one-off; the single pad in hand is not taken, while one
        // filter moves from in hand to allocated.
        QCOMPARE(f.inHand(S("P000002")), 1.0); // the shelf's one pad stays for other customers
        QCOMPARE(f.inHand(S("P000001")), 9.0);
        QCOMPARE(f.allocated(S("P000001")), 1.0);
        const auto order = f.s->first(S("Orders"), {store::Equals(S("Part ID"), S("P000002"))});
        QVERIFY(order);
        QCOMPARE(order->integer(S("OneOff")), 2);
        QCOMPARE(order->integer(S("Invoice #")), 500);
    }

    void shouldRefuseWhileStockRecordHeldElsewhere()
    {
        Fixture f;
        auto other = f.ts.open();
        // A second connection with its own session holds the filter's stock record locked for the
        // rest of this test.
        store::Sessions otherSessions(*other, {S("bay2"), S("tester"), 2, f.clock.now()}, f.clock);
        store::RecordLock held(&otherSessions, S("Stock"), S("P000001"));
        QVERIFY(held);
        const QString before = f.snapshot();
        f.prompter.expectError(job_text::stockInUse());
        const AddJobResult r = AddJobToDocument(*f.ctx, 7, 500, [](const AvailabilityAdvice &) { return true; });
        // The addition stops with the stock-in-use error before writing anything, so the snapshot
        // is unchanged.
        QVERIFY(r.outcome.isRefused());
        QCOMPARE(f.snapshot(), before);
    }

    // ---- templates from invoices -----------------------------------------------------------

    void shouldMakeTemplateFromInvoiceKeepingVatCodes()
    {
        Fixture f;
        JobLibrary lib(*f.ctx);
        // Three past-invoice lines: a stocked "s5" part, a text line with VAT code "v2" and a
        // price, and a misc "s0" line with no VAT code at all.
        for (const Row &r : {Row{{S("Line #"), 0.0}, {S("Quantity"), 2.0}, {S("Part ID"), S("P000002")}, {S("Stock #"), S("BP77")},
                                 {S("Type #"), S("s5")}, {S("Vat Code"), S("v1")}, {S("Unit Price"), mv(40)}},
                             Row{{S("Line #"), 1.0}, {S("Quantity"), 0.0}, {S("Stock #"), S("NOTE")}, {S("Description"), S("ROAD TEST")},
                                 {S("Type #"), S("s8")}, {S("Vat Code"), S("v2")}, {S("Unit Price"), mv(5)}},
                             Row{{S("Line #"), 2.0}, {S("Quantity"), 1.0}, {S("Stock #"), S("MISC")}, {S("Description"), S("SUNDRIES")},
                                 {S("Type #"), S("s0")}, {S("Unit Price"), mv(3)}}}) {
            Row line = r;
            line.set(S("Invoice #"), 900);
            f.s->insert(S("HistLine"), line);
        }
        // The description is upper-cased and the notes kept as given; the result is empty when no
        // template is made.
        const auto job = lib.makeFromInvoice(S("HistLine"), 900, S("pads and test"), S("from the invoice"));
        QVERIFY(job);
        const auto head = lib.job(*job);
        QCOMPARE(head->description, S("PADS AND TEST"));
        QCOMPARE(head->notes, S("from the invoice"));
        // A template made from an invoice is not put on the menu price list.
        QVERIFY(!head->menuItem);
        const auto lines = lib.lines(*job);
        QCOMPARE(int(lines.size()), 3);
        // The invoice's "s5" line comes back as a stocked "s1" line with its price cleared, so it
        // is priced from stock again.
        QCOMPARE(lines[0].type, S("s1"));
        QCOMPARE(lines[0].partId, S("P000002"));
        QCOMPARE(lines[0].vatCode, S("v1"));
        QCOMPARE(lines[0].unitPrice, Money()); // a stocked line takes its price from stock
        QCOMPARE(lines[1].vatCode, S("v2"));
        QCOMPARE(lines[1].unitPrice, m(5));
        QCOMPARE(lines[1].quantity, 0.0);
        // A line with no VAT code gets "v0".
        QCOMPARE(lines[2].vatCode, S("v0"));
        QCOMPARE(lines[2].description, S("SUNDRIES"));
    }

    // ---- lists and files -------------------------------------------------------------------

    void shouldListMenuPricesOfMarkedJobs()
    {
        Fixture f;
        JobLibrary lib(*f.ctx);
        // Job 9 is priced at its fixed 12.5, giving 15 with VAT; job 10 is left out because it is
        // not a menu item.
        f.s->insert(S("Jobhead"), Row{{S("Job #"), 9}, {S("Job Description"), S("AIR FILTER")}, {S("Menu Item"), true}});
        f.line(9, 0, 1, {}, S("AF1"), S("AIR FILTER"), 12.5, S("v1"), S("s0"));
        f.s->insert(S("Jobhead"), Row{{S("Job #"), 10}, {S("Job Description"), S("NOT LISTED")}, {S("Menu Item"), false}});
        const auto rows = lib.menuPrices();
        QCOMPARE(int(rows.size()), 2);
        // AIR FILTER comes before BRAKE SERVICE although its job number is higher.
        QCOMPARE(rows[0].description, S("AIR FILTER"));
        QCOMPARE(rows[0].price, m(12.5));
        QCOMPARE(rows[0].total, m(15));
        QCOMPARE(rows[1].description, S("BRAKE SERVICE"));
        QCOMPARE(rows[1].price, m(164));
        QCOMPARE(rows[1].total, m(196.8));
        const print::Report report = lib.menuPriceReport(rows);
        QCOMPARE(report.name, S("Menu Prices for Standard Jobs"));
        QCOMPARE(int(report.rows.size()), 2);
    }

    void shouldWritePartsListFile()
    {
        Fixture f;
        JobLibrary lib(*f.ctx);
        // The folder and the file are removed when this test ends.
        QTemporaryDir folder; // an output is never written into the data directory
        const QString file = folder.filePath(S("brake service.txt"));
        QVERIFY(lib.exportPartsList(7, file).isDone());
        QFile out(file);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QFile golden(QStringLiteral(LUMORA_JOBS_GOLDEN) + S("/partlist.txt"));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        // The written file is compared byte for byte with the stored golden copy.
        QCOMPARE(out.readAll(), golden.readAll());
        // This name yields its lower-cased first fourteen characters, trailing space kept; an
        // all-blank name falls back to "partlist".
        QCOMPARE(PartsListFileName(S("BRAKE SERVICE FRONT AXLE")), S("brake service "));
        QCOMPARE(PartsListFileName(S("  ")), S("partlist"));
    }

    // ---- lumora-admin ----------------------------------------------------------------------

    void shouldQuoteAndPriceListThroughAdmin_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("estimate for nobody at retail")
            << QStringList{S("job"), S("quote"), S("BRAKE SERVICE")}
            << QStringList{S("Estimate"), S("BRAKE SERVICE"), S("BRAKE PADS FRONT"), S("164.00"), S("196.80")};
        // The job is named by number here and by description above; customer 2 on terms "t1" gives
        // trade prices, 141 ex VAT and 141 × 1.2 = 169.20 with it.
        QTest::newRow("pro forma for the trade customer")
            << QStringList{S("job"), S("quote"), S("7"), S("--customer"), S("2"), S("--pro-forma")}
            << QStringList{S("Proforma Invoice - (NOT a VAT invoice)"), S("141.00"), S("169.20")};
        QTest::newRow("menu price list") << QStringList{S("job"), S("price-list")}
                                         << QStringList{S("Menu Prices for Standard Jobs"), S("Price INC VAT"),
                                                        S("BRAKE SERVICE"), S("164.00"), S("196.80")};
    }

    void shouldQuoteAndPriceListThroughAdmin()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, expected);
        if (adminPath().isEmpty() || QStandardPaths::findExecutable(S("pdftotext")).isEmpty())
            QSKIP("lumora-admin or pdftotext not available");
        Fixture f;
        // Puts customer 2 on terms "t1", which the pro-forma row relies on for its trade totals.
        f.s->update(S("Customer"), Row{{S("Terms #"), S("t1")}}, {store::Equals(S("Customer ID"), 2)});
        QTemporaryDir out;
        const QString pdf = out.filePath(S("out.pdf"));
        QProcess p;
        p.setProcessEnvironment(adminEnvironment());
        // "--today" pins the tool's date to the fixture's clock date, and "--pdf" names where the
        // document is written.
        p.start(adminPath(), f.ts.adminArguments() + QStringList{S("--today"), S("2026-12-13")} + args
                                 + QStringList{S("--pdf"), pdf});
        QVERIFY(p.waitForFinished(60000));
        // On a non-zero exit the tool's error output is shown as the failure message.
        QVERIFY2(p.exitCode() == 0, qPrintable(QString::fromUtf8(p.readAllStandardError())));
        // simplified() collapses the layout's column spacing, so a phrase split across wide gaps
        // still matches.
        const QString text = pdfText(pdf).simplified();
        for (const QString &e : expected)
            QVERIFY2(text.contains(e), qPrintable(e + S(" not in: ") + text));
    }

    void shouldAddToDocumentThroughAdminOnlyWithYes()
    {
        if (adminPath().isEmpty())
            QSKIP("lumora-admin not available");
        Fixture f;
        const QString before = f.snapshot();
        auto run = [&](const QString &answer) {
            QProcess p;
            p.setProcessEnvironment(adminEnvironment());
            QStringList all = f.ts.adminArguments()
                              + QStringList{S("--today"), S("2026-12-13"), S("job"), S("add-to-document"),
                                            S("BRAKE SERVICE"), S("500")};
            // The answer is added only when given, so the same helper runs both the "--no" and the
            // "--yes" invocation.
            if (!answer.isEmpty())
                all << answer;
            p.start(adminPath(), all);
            p.waitForFinished(60000);
            return p.exitCode();
        };
        // Answering no must fail and leave the four tables exactly as they were.
        QVERIFY(run(S("--no")) != 0);
        QCOMPARE(f.snapshot(), before);
        QCOMPARE(run(S("--yes")), 0);
        // Answering yes gives the same lines as accepting the advice in process: the note, the
        // ordered pads, filter, labour and text.
        QCOMPARE(f.docTypes(500), (QStringList{S("s8"), S("s5"), S("s1"), S("s2"), S("s8")}));
    }
};

// Runs the tests without a GUI application object, as none of them needs a display.
QTEST_GUILESS_MAIN(TestJobTemplates)
#include "tst_jobtemplates.moc"
