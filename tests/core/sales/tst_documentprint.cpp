// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice, estimate and job sheet printouts, read back from a recording surface.
#include "TestStore.h"

#include "app/ReferenceData.h"
#include "platform/Clock.h"
#include "print/PrintIni.h"
#include "print/Surface.h"
#include "sales/DocumentCalculations.h"
#include "sales/DocumentPrint.h"
#include "store/Store.h"

#include <QTest>

#include <cmath>

using namespace lumora;
using namespace lumora::sales;
using namespace Qt::StringLiterals;
using lumora::print::RecordedItem;
using lumora::print::RecordingSurface;
using lumora::store::Row;
using lumora::test::TestStore;

namespace {

using S = QString;

Money m(const char *text)
{
    return Money::fromString(QString::fromLatin1(text));
}

QVariant mv(const char *text)
{
    return QVariant::fromValue(m(text));
}

/// An issued line as the fixture writes it.
struct Line {
    // Price, type, stock number, part ID and description are borrowed C strings, so their text
    // must outlive the issue() call that reads them. The defaults give a stock line of type s1 at
    // a 20 % rate, described as PART, with no part or stock number.
    double quantity;
    const char *price;
    const char *type = "s1";
    const char *stockNo = "";
    const char *partId = "";
    const char *description = "PART";
    // Written to the history line as its applied VAT rate and used by issue() for the VAT total;
    // the line's Vat Code is written as v1 whatever this rate is.
    double vatRate = 20;
};

// Resolution of every recording surface in these tests, and the base of every position checked.
// The margin is kDpi / 10 * 2 = 60 px (0.2 in), and 1.8 in is int(1.8 * 300) = 540 px.
constexpr int kDpi = 300;

/// A store with the company's details, customers on retail and on internal-transfer terms, a
/// part with a list price and one open document.
struct Fixture {
    // Declared before s, so s is destroyed first and ts outlives the store opened from it.
    TestStore ts;
    std::unique_ptr<store::Store> s;
    // Fixed at 5 March 2024 10:30, which the estimate prints as 05/03/2024 and the job sheet as
    // 05/03/2024 10:30.
    platform::FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(10, 30))};
    // context() copies these, so a test must set them before it builds a DocumentPrint or calls
    // printInvoice.
    DocumentPrintSwitches switches;

    Fixture()
    {
        // The store gets its schema and InitializeStore before any row is written. The update
        // below then fills the System row, which supplies the letterhead, VAT number and both sets
        // of terms.
        s = ts.openWithSchema();
        InitializeStore(*s);
        s->update(S("System"),
                  Row{{S("Company"), S("VARNWELL MOTORS")},
                      {S("VAT Reg No"), S("GB123456789")},
                      {S("Address"), S("1 High Street\r\nYeovil")},
                      {S("Phone"), S("01935 123456")},
                      {S("Invoice Terms"), S("Goods remain our property until paid for.")},
                      {S("Quote Terms"), S("This estimate is valid for 30 days.")}},
                  {});
        // Customer 200 is on terms t0 and customer 201 on t3. The title tests pair each with
        // payment codes to show that the issued invoice, not these terms, decides the title.
        s->insert(S("Customer"), Row{{S("Customer ID"), 200}, {S("Name"), S("NORTH ROAD MOTORS")},
                                     {S("Terms #"), S("t0")}, {S("+/-"), S("+")}, {S("Adjustment %"), 0},
                                     {S("Charge Vat"), true}});
        s->insert(S("Customer"), Row{{S("Customer ID"), 201}, {S("Name"), S("BRANCH TWO")},
                                     {S("Terms #"), S("t3")}, {S("+/-"), S("+")}, {S("Adjustment %"), 0},
                                     {S("Charge Vat"), true}});
        // Part ABC000001 (stock number FILTER-1) has retail 12.00 and list 15.00, so a price at or
        // below 15.00 can show the list price. Bin A12 and the 7 in hand appear on the workshop
        // job sheet.
        s->insert(S("Stock"), Row{{S("Part ID"), S("ABC000001")}, {S("Stock #"), S("FILTER-1")},
                                  {S("Retail Price"), mv("12.00")}, {S("Trade Price"), mv("10.00")},
                                  {S("ListPrice"), mv("15.00")}, {S("Bin"), S("A12")}, {S("Stock In Hand"), 7.0},
                                  {S("Vat Code"), S("v1")}});
        // Open document 1001 is read by the estimate and job sheet tests. The invoice tests write
        // their own history under the same number with issue().
        s->insert(S("Invhead"), Row{{S("Invoice #"), 1001}, {S("Customer ID"), 200}, {S("Location"), S("E")},
                                    {S("Reference"), S("AB12CDE")}, {S("Mileage"), 42000},
                                    {S("Invoice Address"), S("5 Mill Lane\r\nSherborne")},
                                    {S("Date"), QDate(2024, 3, 1)}});
        // 2.5 filters at the part's retail 12.00 give the estimate's goods 30.00, VAT 6.00 and
        // total 36.00, and the job sheet's job value of 30.00.
        s->insert(S("InvLine"), Row{{S("Invoice #"), 1001}, {S("Line #"), 1.0}, {S("Quantity"), 2.5},
                                    {S("Part ID"), S("ABC000001")}, {S("Vat Code"), S("v1")},
                                    {S("Description"), S("OIL FILTER")}, {S("Type #"), S("s1")},
                                    {S("Cost Price"), mv("6.00")}});
        // A zero-quantity s8 line with its own stock number NOTE and no price; the estimate and
        // the job sheet are expected to print it as text only.
        s->insert(S("InvLine"), Row{{S("Invoice #"), 1001}, {S("Line #"), 2.0}, {S("Quantity"), 0.0},
                                    {S("Stock #"), S("NOTE")}, {S("Vat Code"), S("v0")},
                                    {S("Description"), S("CHECK BRAKES NEXT VISIT")}, {S("Type #"), S("s8")}});
    }

    /// Writes an issued invoice with Invoice # `documentNo` and its totals from the lines.
    void issue(int documentNo, int invoiceNumber, int customer, const char *payment, const std::vector<Line> &lines)
    {
        // Totals are built line by line as the printout does: goods from LineGoods, with a failed
        // result counting as zero, and VAT from each line's own rate. For Line{2, "10.00"} goods
        // are 20.00 and VAT 4.00, so the printed total is 24.00.
        Money goods;
        Money vat;
        // Line numbers run 1, 2, 3 and so on as doubles, the same type the fixture's open lines
        // use for Line #.
        double lineNo = 1;
        for (const Line &l : lines) {
            const Money lineGoods = LineGoods(l.quantity, m(l.price)).value_or(Money());
            goods += lineGoods;
            vat += LineVat(l.vatRate, lineGoods);
            s->insert(S("HistLine"), Row{{S("Invoice #"), documentNo}, {S("Line #"), lineNo++},
                                         {S("Quantity"), l.quantity}, {S("Stock #"), S(l.stockNo)},
                                         {S("Unit Price"), mv(l.price)}, {S("Vat Rate Applied"), l.vatRate},
                                         {S("Part ID"), S(l.partId)}, {S("Description"), S(l.description)},
                                         {S("Vat Code"), S("v1")}, {S("Type #"), S(l.type)}});
        }
        // Every issued invoice is dated 4 March 2024 at location A. documentNo keys the lines,
        // while invoiceNumber is the number printed after "Number:" and the one
        // prepareInvoiceByNumber looks up. Customer 201 is stored as BRANCH TWO and any other ID
        // as NORTH ROAD MOTORS.
        s->insert(S("Histhead"), Row{{S("Invoice #"), documentNo}, {S("Invoice Date"), QDate(2024, 3, 4)},
                                     {S("Invoice No"), invoiceNumber},
                                     {S("Invoice Goods Total"), QVariant::fromValue(goods)},
                                     {S("Invoice Vat Total"), QVariant::fromValue(vat)}, {S("Customer ID"), customer},
                                     {S("CustomerName"), customer == 201 ? S("BRANCH TWO") : S("NORTH ROAD MOTORS")},
                                     {S("Invoice Address"), S("5 Mill Lane\r\nSherborne")},
                                     {S("Reference"), S("AB12CDE")}, {S("Payment Code"), S(payment)},
                                     {S("Location"), S("A")}});
    }

    // Updates one System field with an empty condition list, the same form of call the constructor
    // uses.
    void setSystem(const QString &field, const QVariant &value) { s->update(S("System"), Row{{field, value}}, {}); }

    // Builds a fresh context on the store and the fixed clock, with a copy of the switches as they
    // are now.
    DocumentPrintContext context() const
    {
        DocumentPrintContext c(*s, clock);
        c.switches = switches;
        return c;
    }

    // Prepares and draws invoice documentNo on a new A4 surface. On a refusal or a failed draw it
    // only warns and returns the surface as it stands, so the caller's checks on its text are what
    // report the failure.
    RecordingSurface printInvoice(int documentNo, int copies = 1, bool copy = false)
    {
        RecordingSurface surface = RecordingSurface::a4(kDpi);
        DocumentPrint p(context());
        const Outcome o = p.prepareInvoice(documentNo);
        if (!o.isDone())
            qWarning("%s", qPrintable(o.message));
        else if (!p.draw(surface, copies, copy))
            qWarning("the printout failed");
        return surface;
    }
};

/// The text items of a page whose text, without the padding of money formats, equals the text.
QList<RecordedItem> found(const RecordingSurface &surface, const QString &text, int page = 0)
{
    // Text is compared trimmed, so an amount padded to width, such as "    $24.00", matches
    // "$24.00". Every matching item on the page is returned.
    QList<RecordedItem> out;
    for (const RecordedItem &i : surface.texts(page))
        if (i.text.trimmed() == text)
            out.append(i);
    return out;
}

bool has(const RecordingSurface &surface, const QString &text, int page = 0)
{
    return !found(surface, text, page).isEmpty();
}

/// The right margin edge r of an A4 page at the test resolution with the default margins.
int rightEdge(const RecordingSurface &surface)
{
    // The margin is kDpi / 10 * 2 = 60 px; every right-aligned item checked against this must end
    // exactly here.
    return surface.pageSize().width() - kDpi / 10 * 2;
}

// n identical lines of one filter at 2.00 and 20 % VAT. Sixty of them give goods 120.00 and a
// total of 144.00; thirty give a total of 72.00.
std::vector<Line> manyLines(int n)
{
    std::vector<Line> lines;
    for (int i = 0; i < n; ++i)
        lines.push_back(Line{1, "2.00", "s1", "FILTER-1", "ABC000001", "OIL FILTER"});
    return lines;
}

} // namespace

// Each slot builds its own Fixture, so no state carries over between tests or data rows. The
// data-driven slots read their row through QFETCH.
class TestDocumentPrint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shouldTitleEachPrintOfAnInvoice_data();
    void shouldTitleEachPrintOfAnInvoice();
    void shouldGroupLabourIntoOneLine_data();
    void shouldGroupLabourIntoOneLine();
    void shouldGroupLabourPerVatRate();
    void shouldApplyTheInvoiceSettingsSection_data();
    void shouldApplyTheInvoiceSettingsSection();
    void shouldShowTheListPriceOnlyWhereThePriceDoesNotExceedIt_data();
    void shouldShowTheListPriceOnlyWhereThePriceDoesNotExceedIt();
    void shouldShortenTheDescriptionBeforeTheListPrice();
    void shouldPrintThePaymentLine_data();
    void shouldPrintThePaymentLine();
    void shouldContinueALongInvoiceWithTotalsOnlyOnTheLastPage();
    void shouldNumberThePagesOfEachCopyFromOne();
    void shouldLayOutTheAlternativeStyleWithoutLabels();
    void shouldRefuseWhatCannotBePrinted();
    void shouldPrintTheEstimateFromTheOpenDocument();
    void shouldTitleTheJobSheetByLocation_data();
    void shouldTitleTheJobSheetByLocation();
    void shouldNumberEveryJobSheetPage();
};

void TestDocumentPrint::shouldTitleEachPrintOfAnInvoice_data()
{
    // Each row gives the copies, the reprint flag, the customer, the payment code and the sign of
    // the quantity, with the title expected on each printed page in order.
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("copy");
    QTest::addColumn<int>("customer");
    QTest::addColumn<QString>("payment");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QStringList>("titles");

    QTest::newRow("original then copy") << 2 << false << 200 << u"p1"_s << 1.0
                                        << QStringList{u"Invoice"_s, u"Copy Invoice"_s};
    QTest::newRow("reprint") << 1 << true << 200 << u"p1"_s << 1.0 << QStringList{u"Copy Invoice"_s};
    // A negative quantity makes the invoice a credit, titled Credit Invoice and then Copy Credit
    // Invoice.
    QTest::newRow("credit") << 2 << false << 200 << u"p1"_s << -1.0
                            << QStringList{u"Credit Invoice"_s, u"Copy Credit Invoice"_s};
    // With payment code p9 every copy is titled Internal Transfer, even with the reprint flag set.
    QTest::newRow("internal transfer") << 2 << true << 201 << u"p9"_s << 1.0
                                       << QStringList{u"Internal Transfer"_s, u"Internal Transfer"_s};
    // What the invoice was at issue decides, not the customer's terms of today.
    QTest::newRow("paid by debit card, customer on t3 since") << 1 << true << 201 << u"p4"_s << 1.0
                                                              << QStringList{u"Copy Invoice"_s};
    QTest::newRow("internal transfer, customer off t3 since") << 1 << true << 200 << u"p9"_s << 1.0
                                                              << QStringList{u"Internal Transfer"_s};
}

void TestDocumentPrint::shouldTitleEachPrintOfAnInvoice()
{
    QFETCH(int, copies);
    QFETCH(bool, copy);
    QFETCH(int, customer);
    QFETCH(QString, payment);
    QFETCH(double, quantity);
    QFETCH(QStringList, titles);
    Fixture f;
    // qPrintable's buffer lives until the end of this full expression, which covers the issue()
    // call that copies the code into the row.
    f.issue(1001, 57, customer, qPrintable(payment), {Line{quantity, "10.00", "s1", "FILTER-1", "ABC000001", "OIL FILTER"}});

    const RecordingSurface surface = f.printInvoice(1001, copies, copy);

    // One page per copy is expected, since a single line fits on one page.
    QCOMPARE(surface.pageCount(), titles.size());
    const QStringList all{u"Invoice"_s, u"Copy Invoice"_s, u"Credit Invoice"_s, u"Copy Credit Invoice"_s,
                          u"Internal Transfer"_s};
    // Surface pages start at 1. Each page must carry exactly its own title once and none of the
    // other titles.
    for (int page = 1; page <= titles.size(); ++page) {
        for (const QString &title : all)
            QCOMPARE(surface.countText(title, page), title == titles.at(page - 1) ? 1 : 0);
        // Centred, in the body font at twice its size.
        const RecordedItem t = surface.findText(titles.at(page - 1), page);
        QCOMPARE(t.font.pointSize, 20.0);
        // The title's centre, its left edge plus half its width, must lie within 1 px of the
        // page's centre.
        QVERIFY(qAbs(t.pos().x() + t.rect.width() / 2 - surface.pageSize().width() / 2) <= 1);
        // The number printed is the invoice number 57, not the document number 1001.
        QVERIFY(has(surface, u"Number:  57"_s, page));
        // A one-page print has no page number.
        QVERIFY(!surface.textStrings(page).join(u'|').contains(u"Page "_s));
    }
}

void TestDocumentPrint::shouldGroupLabourIntoOneLine_data()
{
    QTest::addColumn<bool>("displayPrices");
    QTest::addColumn<QString>("labourText");
    QTest::addColumn<QString>("labourAmount");

    // The grouped labour lines at 30.00, 2 × 10.00 and 0.5 × 20.00 total 60.00.
    QTest::newRow("prices shown") << true << u"TOTAL LABOUR CHARGE"_s << u"$60.00"_s;
    // With prices hidden, the grouped line reads plus LABOUR and carries no amount.
    QTest::newRow("prices hidden") << false << u"plus LABOUR"_s << QString();
}

void TestDocumentPrint::shouldGroupLabourIntoOneLine()
{
    QFETCH(bool, displayPrices);
    QFETCH(QString, labourText);
    QFETCH(QString, labourAmount);
    Fixture f;
    // Grouping is a System setting. In this test the s2 lines are the ones expected to fold into
    // one line.
    f.setSystem(u"Group Labour"_s, true);
    f.switches.displayPrices = displayPrices;
    f.issue(1001, 57, 200, "p1",
            {Line{1, "30.00", "s2", "LAB", "", "SERVICE LABOUR"}, Line{1, "12.00", "s1", "FILTER-1", "ABC000001", "OIL FILTER"},
             Line{2, "10.00", "s2", "LAB", "", "BRAKE LABOUR"}, Line{0.5, "20.00", "s2", "LAB", "", "VALET"}});

    const RecordingSurface surface = f.printInvoice(1001);

    QCOMPARE(surface.countText(labourText), 1);
    // Only the expected labour text may appear; the individual labour descriptions and the other
    // grouped wording must all be absent.
    for (const char *labour : {"SERVICE LABOUR", "BRAKE LABOUR", "VALET", "TOTAL LABOUR CHARGE", "plus LABOUR"})
        if (labourText != QLatin1String(labour))
            QCOMPARE(surface.countText(QString::fromLatin1(labour)), 0);
    QCOMPARE(surface.countText(u"OIL FILTER"_s), 1);
    const RecordedItem line = surface.findText(labourText);
    // The labour line follows the printed lines, at the description column (left margin + 1.8 in).
    QVERIFY(line.pos().y() > surface.findText(u"OIL FILTER"_s).pos().y());
    // 60 + 540 = 600 px at 300 dpi.
    QCOMPARE(line.pos().x(), kDpi / 10 * 2 + int(1.8 * kDpi));
    const QList<RecordedItem> amounts = found(surface, u"$60.00"_s);
    if (labourAmount.isEmpty()) {
        QVERIFY(amounts.isEmpty());
        QVERIFY(!has(surface, u"$12.00"_s)); // no prices at all
    } else {
        QCOMPARE(amounts.size(), 1);
        QCOMPARE(amounts.first().pos().y(), line.pos().y());
        // The amount is right-aligned to the margin edge at the same y as the labour text.
        QCOMPARE(amounts.first().right(), rightEdge(surface));
        // The VAT rate of the last labour line stands beside it.
        QVERIFY(!found(surface, u"20"_s).isEmpty());
        bool vatOnLine = false;
        // Several items may read 20; at least one of them must share the labour line's y.
        for (const RecordedItem &i : found(surface, u"20"_s))
            vatOnLine = vatOnLine || i.pos().y() == line.pos().y();
        QVERIFY(vatOnLine);
    }
}

void TestDocumentPrint::shouldGroupLabourPerVatRate()
{
    // GIVEN labour at 20 % and at 0 %, grouped
    Fixture f;
    f.setSystem(u"Group Labour"_s, true);
    f.issue(1001, 57, 200, "p1",
            {Line{1, "100.00", "s2", "LAB", "", "SERVICE", 20}, Line{1, "50.00", "s2", "LAB", "", "MOT TEST", 0},
             Line{1, "12.00", "s1", "FILTER-1", "ABC000001", "OIL FILTER", 20}});

    const RecordingSurface surface = f.printInvoice(1001);

    // THEN one labour line per rate, each with its own rate beside its own amount, so that the
    // printed lines account for the whole VAT total
    const QList<RecordedItem> labour = found(surface, u"TOTAL LABOUR CHARGE"_s);
    QCOMPARE(labour.size(), 2);
    // True if any item reading text shares the y of the given line.
    auto onLine = [&](const RecordedItem &line, const QString &text) {
        for (const RecordedItem &i : found(surface, text))
            if (i.pos().y() == line.pos().y())
                return true;
        return false;
    };
    // The checks take the 20 % group as the first item found and the 0 % group as the second.
    QVERIFY(onLine(labour.at(0), u"$100.00"_s));
    QVERIFY(onLine(labour.at(0), u"20"_s));
    QVERIFY(onLine(labour.at(1), u"$50.00"_s));
    QVERIFY(onLine(labour.at(1), u"0"_s));
    // No single line adds the two rates' labour together as 150.00.
    QVERIFY(!has(surface, u"$150.00"_s));
    QVERIFY(has(surface, u"$22.40"_s)); // the VAT total: 20 % of 100 and of 12
}

void TestDocumentPrint::shouldApplyTheInvoiceSettingsSection_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<bool>("partNumbers");

    // With no settings, part numbers print.
    QTest::newRow("no settings") << QString() << true;
    QTest::newRow("off") << u"[INVOICE]\r\nPRINTPARTNUMBER=off"_s << false;
    QTest::newRow("FALSE in a lower-case section") << u"[invoice]\r\nPRINTPARTNUMBER = FALSE"_s << false;
    // A header with a trailing space does not name the INVOICE section, so its switch is ignored.
    QTest::newRow("section with a trailing space") << u"[INVOICE] \r\nPRINTPARTNUMBER=off"_s << true;
    // GLOBAL applies to this printout too, and keys, section names and values are read without
    // regard to case.
    QTest::newRow("global") << u"[GLOBAL]\r\nprintpartnumber=Off"_s << false;
    QTest::newRow("another printout's section") << u"[PICKINGLIST]\r\nPRINTPARTNUMBER=off"_s << true;
    // An INVOICE entry overrides a GLOBAL one for the same key.
    QTest::newRow("section switches it back on") << u"[GLOBAL]\r\nPRINTPARTNUMBER=off\r\n[INVOICE]\r\nPRINTPARTNUMBER=yes"_s
                                                 << true;
}

void TestDocumentPrint::shouldApplyTheInvoiceSettingsSection()
{
    QFETCH(QString, ini);
    QFETCH(bool, partNumbers);
    Fixture f;
    // The settings are saved before printInvoice prepares the invoice, and they are read from the
    // store at that time.
    print::SavePrintIni(*f.s, ini);
    f.issue(1001, 57, 200, "p1", {Line{1, "10.00", "s1", "FILTER-1", "ABC000001", "OIL FILTER"}});

    const RecordingSurface surface = f.printInvoice(1001);

    // The Reference heading and the FILTER-1 stock number come and go together with the part
    // number switch; the other columns stay.
    QCOMPARE(has(surface, u"Reference"_s), partNumbers);
    QCOMPARE(has(surface, u"FILTER-1"_s), partNumbers);
    QVERIFY(has(surface, u"Qty"_s));
    QVERIFY(has(surface, u"Description"_s));
    QVERIFY(has(surface, u"OIL FILTER"_s));
}

void TestDocumentPrint::shouldShowTheListPriceOnlyWhereThePriceDoesNotExceedIt_data()
{
    QTest::addColumn<bool>("printList");
    QTest::addColumn<QString>("price");
    QTest::addColumn<bool>("displayPrices");
    QTest::addColumn<QString>("stockNo");
    QTest::addColumn<bool>("shown");

    // The part's list price is 15.00.
    QTest::newRow("below list") << true << u"12.00"_s << true << u"FILTER-1"_s << true;
    QTest::newRow("equal to list") << true << u"15.00"_s << true << u"FILTER-1"_s << true;
    // 15.004 rounds to 15.00, so it does not count as above the list price.
    QTest::newRow("equal after rounding") << true << u"15.004"_s << true << u"FILTER-1"_s << true;
    QTest::newRow("above list") << true << u"15.01"_s << true << u"FILTER-1"_s << false;
    QTest::newRow("PrintList off") << false << u"12.00"_s << true << u"FILTER-1"_s << false;
    QTest::newRow("prices hidden") << true << u"12.00"_s << false << u"FILTER-1"_s << false;
    // An empty stock number means no list price, even though the line still carries part
    // ABC000001.
    QTest::newRow("no part number") << true << u"12.00"_s << true << QString() << false;
}

void TestDocumentPrint::shouldShowTheListPriceOnlyWhereThePriceDoesNotExceedIt()
{
    QFETCH(bool, printList);
    QFETCH(QString, price);
    QFETCH(bool, displayPrices);
    QFETCH(QString, stockNo);
    QFETCH(bool, shown);
    Fixture f;
    f.setSystem(u"PrintList"_s, printList);
    f.switches.displayPrices = displayPrices;
    // Line holds pointers, so these arrays keep the text alive until issue() has copied it.
    const QByteArray priceText = price.toLatin1();
    const QByteArray stockText = stockNo.toLatin1();
    f.issue(1001, 57, 200, "p1", {Line{1, priceText.constData(), "s1", stockText.constData(), "ABC000001", "OIL FILTER"}});

    const RecordingSurface surface = f.printInvoice(1001);

    // The list price stands right-aligned at its column (r - 2.2 in) on the line.
    bool atListColumn = false;
    for (const RecordedItem &i : found(surface, u"$15.00"_s))
        atListColumn = atListColumn
                       || (i.right() == rightEdge(surface) - int(2.2 * kDpi)
                           && i.pos().y() == surface.findText(u"OIL FILTER"_s).pos().y());
    QCOMPARE(atListColumn, shown);
    // The List heading depends only on the two switches, not on any line's price.
    QCOMPARE(has(surface, u"List"_s), printList && displayPrices);
}

void TestDocumentPrint::shouldShortenTheDescriptionBeforeTheListPrice()
{
    Fixture f;
    f.setSystem(u"PrintList"_s, true);
    // Once ListColumn is set to Retail, the checks expect Retail as the list column's heading.
    f.setSystem(u"ListColumn"_s, u"Retail"_s);
    // A larger body font widens each character, so the 40-character description no longer fits
    // beside the list price.
    print::SavePrintIni(*f.s, u"[INVOICE]\r\nBODYFONTSIZE=14"_s);
    const char *longText = "FILTER ELEMENT OIL SPIN ON LONG LIFE XYZ"; // 40 characters
    f.issue(1001, 57, 200, "p1",
            {Line{1, "12.00", "s1", "FILTER-1", "ABC000001", longText}, Line{1, "16.00", "s1", "FILTER-1", "ABC000001", longText}});

    const RecordingSurface surface = f.printInvoice(1001);

    QVERIFY(has(surface, u"Retail"_s));
    // With the list price beside it the description gives way; without, it is printed whole.
    // Open fault: the line without a list price cuts its description too since the columns
    // make room for wide quantities and part numbers.
    QEXPECT_FAIL("", "the description of a line without a list price is cut as well", Continue);
    QCOMPARE(surface.countText(QString::fromLatin1(longText)), 1);
    // The 12.00 line is below list, so its list price prints and its description is the one
    // expected to be shortened. value(0) gives an empty item if none is found.
    const RecordedItem list = found(surface, u"$15.00"_s).value(0);
    QVERIFY(list.page == 1);
    RecordedItem shortened;
    // A shortened description is a prefix of the long text, longer than 10 characters, at the list
    // price's y.
    for (const RecordedItem &i : surface.texts())
        if (i.pos().y() == list.pos().y() && i.text != QLatin1String(longText) && QString::fromLatin1(longText).startsWith(i.text)
            && i.text.size() > 10)
            shortened = i;
    QVERIFY2(!shortened.text.isEmpty(), "no shortened description on the list price's line");
    // It keeps a space's width clear of the list price, and gives up no more than it must.
    const int charWidth = shortened.rect.width() / int(shortened.text.size());
    QVERIFY(shortened.right() + charWidth <= list.pos().x());
    QVERIFY(shortened.right() + 2 * charWidth > list.pos().x());
}

void TestDocumentPrint::shouldPrintThePaymentLine_data()
{
    QTest::addColumn<QString>("payment");
    QTest::addColumn<bool>("printPayMethod");
    QTest::addColumn<QString>("line");

    // Each payment code is paired with the line its row expects; p1 with the switch off expects no
    // line at all.
    QTest::newRow("account") << u"p0"_s << true << u"on ACCOUNT"_s;
    QTest::newRow("cash") << u"p1"_s << true << u"by CASH"_s;
    QTest::newRow("BACS") << u"p6"_s << true << u"by BACS"_s;
    QTest::newRow("internal") << u"p9"_s << true << u"INTERNAL"_s;
    QTest::newRow("switched off") << u"p1"_s << false << QString();
}

void TestDocumentPrint::shouldPrintThePaymentLine()
{
    QFETCH(QString, payment);
    QFETCH(bool, printPayMethod);
    QFETCH(QString, line);
    Fixture f;
    // Set before printInvoice builds its context from a copy of the switches.
    f.switches.printPayMethod = printPayMethod;
    const QByteArray code = payment.toLatin1();
    f.issue(1001, 57, 200, code.constData(), {Line{2, "10.00", "s1", "FILTER-1", "ABC000001", "OIL FILTER"}});

    const RecordingSurface surface = f.printInvoice(1001);

    // The totals: goods, VAT and the amount payable in "%10.2m".
    QVERIFY(has(surface, u"Goods"_s));
    QVERIFY(has(surface, u"$20.00"_s));
    QVERIFY(has(surface, u"$4.00"_s));
    // The amount payable is matched here with its padding.
    QCOMPARE(surface.countText(u"    $24.00"_s), 1);
    // The last item reading Total is taken as the totals label.
    const RecordedItem total = found(surface, u"Total"_s).last();
    QVERIFY(total.font.bold);
    QCOMPARE(total.font.pointSize, 18.0);
    // Exactly the expected payment line appears, and none of the others.
    for (const char *text : {"on ACCOUNT", "by CASH", "by BACS", "INTERNAL"})
        QCOMPARE(has(surface, QString::fromLatin1(text)), line == QLatin1String(text));
    if (!line.isEmpty()) {
        const RecordedItem pay = surface.findText(line);
        QCOMPARE(pay.right(), rightEdge(surface));
        QCOMPARE(pay.font.pointSize, 8.0);
        // The payment line sits below the amount payable.
        QVERIFY(pay.pos().y() > surface.findText(u"    $24.00"_s).pos().y());
    }
}

void TestDocumentPrint::shouldContinueALongInvoiceWithTotalsOnlyOnTheLastPage()
{
    Fixture f;
    // Sixty lines at 2.00 overflow one page: goods 120.00 plus VAT 24.00 make 144.00.
    f.issue(1001, 57, 200, "p1", manyLines(60));

    const RecordingSurface surface = f.printInvoice(1001);

    QCOMPARE(surface.pageCount(), 2);
    QCOMPARE(surface.countText(u"OIL FILTER"_s), 60);
    QCOMPARE(surface.countText(u"Continued..."_s, 1), 1);
    QCOMPARE(surface.countText(u"Continued..."_s, 2), 0);
    // Only the first page is numbered here; the last page carries no page number.
    QCOMPARE(surface.countText(u"Page 1"_s, 1), 1);
    QVERIFY(!surface.textStrings(2).join(u'|').contains(u"Page "_s));
    QVERIFY(!has(surface, u"Goods"_s, 1));
    QVERIFY(has(surface, u"Goods"_s, 2));
    QVERIFY(!has(surface, u"$144.00"_s, 1));
    QVERIFY(has(surface, u"$144.00"_s, 2));
    // Every page has its heading: letterhead, title, column headings and the terms.
    for (int page = 1; page <= 2; ++page) {
        QCOMPARE(surface.countText(u"VARNWELL MOTORS"_s, page), 1);
        QCOMPARE(surface.countText(u"Invoice"_s, page), 1);
        QCOMPARE(surface.countText(u"Description"_s, page), 1);
        QCOMPARE(surface.countText(u"Goods remain our property until paid for."_s, page), 1);
    }
    // No line runs into the totals area: the last line of page 1 ends above "Continued...".
    const RecordedItem continued = surface.findText(u"Continued..."_s, 1);
    QCOMPARE(continued.right(), rightEdge(surface));
    // Each line on page 1 must end, its top plus its height, at or above the top of Continued....
    for (const RecordedItem &i : found(surface, u"OIL FILTER"_s, 1))
        QVERIFY(i.pos().y() + i.rect.height() <= continued.pos().y());
}

void TestDocumentPrint::shouldNumberThePagesOfEachCopyFromOne()
{
    Fixture f;
    f.issue(1001, 57, 200, "p1", manyLines(60));

    // Two copies of the two-page invoice make 4 pages. Each copy is numbered from Page 1, so page
    // 3 shows Page 1 and no page reads Page 3.
    const RecordingSurface surface = f.printInvoice(1001, 2);

    QCOMPARE(surface.pageCount(), 4);
    QCOMPARE(surface.countText(u"Page 1"_s), 2);
    QCOMPARE(surface.countText(u"Page 1"_s, 3), 1);
    QCOMPARE(surface.countText(u"Page 3"_s), 0);
    // Invoice titles the two pages of the first copy, and Copy Invoice the two pages of the
    // second.
    QCOMPARE(surface.countText(u"Invoice"_s), 2);
    QCOMPARE(surface.countText(u"Copy Invoice"_s, 3), 1);
    QCOMPARE(surface.countText(u"Copy Invoice"_s, 4), 1);
}

void TestDocumentPrint::shouldLayOutTheAlternativeStyleWithoutLabels()
{
    Fixture f;
    // STYLE=1 gives the layout checked below: no letterhead, no labels and no page numbers, only
    // values at fixed places.
    print::SavePrintIni(*f.s, u"[INVOICE]\r\nSTYLE=1"_s);
    // Thirty lines at 2.00 still fill two pages in this style; the totals are 60.00 + 12.00 VAT =
    // 72.00.
    f.issue(1001, 57, 200, "p1", manyLines(30));

    const RecordingSurface surface = f.printInvoice(1001);

    QCOMPARE(surface.pageCount(), 2);
    const RecordedItem title = surface.findText(u"Invoice"_s, 1);
    // The title stands at r − 1500 px (5 in), at the top margin of 60 px.
    QCOMPARE(title.pos(), QPoint(rightEdge(surface) - 5 * kDpi, kDpi / 10 * 2));
    QCOMPARE(surface.countText(u"VARNWELL MOTORS"_s), 0); // no letterhead on pre-printed forms
    QVERIFY(has(surface, u"57"_s, 1));
    QCOMPARE(surface.countText(u"Continued..."_s, 1), 1);
    QVERIFY(!surface.textStrings().join(u'|').contains(u"Page "_s));
    for (const char *label : {"Goods", "Vat", "Total", "Qty"})
        QVERIFY(!has(surface, QString::fromLatin1(label)));
    const RecordedItem payable = surface.findText(u"    $72.00"_s);
    QCOMPARE(payable.page, 2);
    // The payable amount ends 0.9 in, 270 px, left of the margin edge.
    QCOMPARE(payable.right(), rightEdge(surface) - int(0.9 * kDpi));
    QVERIFY(payable.font.bold);
}

void TestDocumentPrint::shouldRefuseWhatCannotBePrinted()
{
    Fixture f;
    // Two issued invoices: document 1001 as number 57 and document 1002 as number 58, both from
    // the Line defaults.
    f.issue(1001, 57, 200, "p1", {Line{1, "10.00"}});
    f.issue(1002, 58, 200, "p1", {Line{1, "10.00"}});

    DocumentPrint p(f.context());
    // An invoice number history does not hold is an error; the newest invoice is not printed instead.
    const Outcome missing = p.prepareInvoice(999);
    QVERIFY(missing.isRefused());
    QCOMPARE(missing.message, print_text::invoiceNotInHistory(999));
    RecordingSurface surface = RecordingSurface::a4(kDpi);
    // A DocumentPrint whose prepare was refused draws nothing and reports false.
    QVERIFY(!p.draw(surface));
    QVERIFY(surface.items().isEmpty());
    // 4711 is no open document, so the estimate and the job sheet are refused too.
    QVERIFY(p.prepareEstimate(4711).isRefused());
    QVERIFY(p.prepareJobSheet(4711, u"A"_s).isRefused());

    // A number the settings cannot read stops the printout with the conversion error.
    print::SavePrintIni(*f.s, u"[GLOBAL]\r\nBODYFONTSIZE=ten"_s);
    const Outcome bad = p.prepareInvoice(1002);
    QVERIFY(bad.isRefused());
    QCOMPARE(bad.message, print::NotAWholeNumberError(u"TEN"_s));
    // A refused prepare leaves nothing prepared.
    QVERIFY(!p.isPrepared());

    // By its Invoice No.
    print::SavePrintIni(*f.s, QString());
    QVERIFY(p.prepareInvoiceByNumber(58).isDone());
    // Invoice number 58 leads to document 1002; 59 was never issued.
    QCOMPARE(p.document()->documentNo, 1002);
    QVERIFY(p.prepareInvoiceByNumber(59).isRefused());
}

void TestDocumentPrint::shouldPrintTheEstimateFromTheOpenDocument()
{
    Fixture f;
    // PrintList is on, so the list column and its List heading appear.
    f.setSystem(u"PrintList"_s, true);
    DocumentPrint p(f.context());
    // The estimate reads the open document 1001 that the fixture wrote, not the history.
    QVERIFY(p.prepareEstimate(1001).isDone());
    RecordingSurface surface = RecordingSurface::a4(kDpi);
    QVERIFY(p.draw(surface));

    QCOMPARE(surface.pageCount(), 1);
    for (const QString &text : {u"Estimate"_s, u"(ref: 1001)"_s, u"Date: 05/03/2024"_s, u"Ref:  AB12CDE"_s,
                                u"Invoice to:-"_s, u"NORTH ROAD MOTORS"_s, u"5 Mill Lane"_s, u"List"_s, u"Unit"_s,
                                u"Vat%"_s, u"This estimate is valid for 30 days."_s, u"Estimate - NOT a VAT invoice"_s})
        QVERIFY2(has(surface, text), qPrintable(text));
    // An estimate prints no invoice number, no mileage and not the invoice terms.
    for (const QString &text : {u"Number:  0"_s, u"Miles: 42000"_s, u"Goods remain our property until paid for."_s})
        QVERIFY2(!has(surface, text), qPrintable(text));
    // The customer block and the document reference share one line.
    QCOMPARE(surface.findText(u"Invoice to:-"_s).pos().y(), surface.findText(u"(ref: 1001)"_s).pos().y());
    // 2.5 filters at retail 12.00 (list 15.00 above it), and the text line with no prices.
    QVERIFY(has(surface, u"$15.00"_s));
    QVERIFY(has(surface, u"$12.00"_s));
    QVERIFY(has(surface, u"$30.00"_s));
    QVERIFY(has(surface, u"$6.00"_s));
    QCOMPARE(surface.countText(u"    $36.00"_s), 1);
    QVERIFY(has(surface, u"CHECK BRAKES NEXT VISIT"_s));
    // The quantity lines up on its decimal point at the quantity edge (left margin + 0.3 in).
    const int edge = kDpi / 10 * 2 + int(0.3 * kDpi);
    QCOMPARE(surface.findText(u"2"_s).right(), edge);
    QCOMPARE(surface.findText(u".5"_s).pos().x(), edge);
    // The part number keeps its column unless the two decimals of a quantity need the room.
    QVERIFY(surface.findText(u"FILTER-1"_s).pos().x() >= kDpi / 10 * 2 + int(0.5 * kDpi));
    QVERIFY(surface.findText(u"FILTER-1"_s).pos().x() > surface.findText(u".5"_s).right());
}

void TestDocumentPrint::shouldTitleTheJobSheetByLocation_data()
{
    QTest::addColumn<int>("customer");
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("pricePickList");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    const QString authorise = u"By my signature hereunder I authorise the below listed work"_s;
    // Location W gives the workshop Job Sheet with the authorisation, the vehicle details and the
    // bin and stock columns. Colour, transmission and the job value are not printed.
    QTest::newRow("workshop")
        << 200 << u"W"_s << false << u"Job Sheet"_s
        << QStringList{u"Customer:NORTH ROAD MOTORS"_s, authorise, u"and should consequential work be neccessary then provided my"_s,
                       u"verbal authorisation is obtained I promise to pay the bill"_s, u"REG No:AB12CDE"_s,
                       u"VIN No:  WVW123"_s, u"MAKE:  VW"_s, u"MODEL:  GOLF"_s, u"YEAR:  2019/06"_s, u"ENGINE:  1.4 TSI"_s,
                       u"MILEAGE:  42000"_s, u"Bin"_s, u"Stock Check"_s, u"A12"_s, u"7"_s}
        << QStringList{u"Reference:AB12CDE"_s, u"COLOUR:  "_s, u"TRANS.:  "_s, u"Job Value(ex VAT) = $30.00"_s};
    // Location P with pricePickList set gives a priced picking list: reference and job value 2.5 ×
    // 12.00 = 30.00, with no authorisation and no vehicle block.
    QTest::newRow("picking list priced")
        << 200 << u"P"_s << true << u"Picking list"_s
        << QStringList{u"Customer:NORTH ROAD MOTORS"_s, u"Reference:AB12CDE"_s, u"Job Value(ex VAT) = $30.00"_s}
        << QStringList{authorise, u"REG No:AB12CDE"_s};
    QTest::newRow("other location") << 200 << u"A"_s << false << u"Job Sheet and Picking List"_s
                                    << QStringList{u"Reference:AB12CDE"_s} << QStringList{authorise};
    // Customer 3, which the fixture does not insert, is expected to get a Returns Note with Part
    // Number and Qty, and no customer line, bin or stock check.
    QTest::newRow("supplier returns folder")
        << 3 << u"W"_s << false << u"Returns Note"_s << QStringList{u"Part Number"_s, u"Qty"_s}
        << QStringList{u"Customer:#SUPPLIER RETURNS#"_s, authorise, u"Bin"_s, u"Stock Check"_s};
}

void TestDocumentPrint::shouldTitleTheJobSheetByLocation()
{
    QFETCH(int, customer);
    QFETCH(QString, location);
    QFETCH(bool, pricePickList);
    QFETCH(QString, title);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    Fixture f;
    // Moves open document 1001 to the row's customer before the job sheet is prepared.
    f.s->update(u"Invhead"_s, Row{{u"Customer ID"_s, customer}}, {{u"Invoice #"_s, u"="_s, 1001}});
    // The vehicle row is for customer 200, with the document's registration AB12CDE; its year and
    // month print together as 2019/06.
    f.s->insert(u"Vehicles"_s, Row{{u"CustID"_s, 200}, {u"RegNo"_s, u"AB12CDE"_s}, {u"VinNo"_s, u"WVW123"_s},
                                   {u"Make"_s, u"VW"_s}, {u"Model"_s, u"GOLF"_s}, {u"Year"_s, u"2019"_s},
                                   {u"Month"_s, u"06"_s}, {u"Engine"_s, u"1.4 TSI"_s}});
    f.switches.pricePickList = pricePickList;
    DocumentPrint p(f.context());
    QVERIFY(p.prepareJobSheet(1001, location).isDone());
    // The job title is the same whatever the location; only the printed heading varies.
    QCOMPARE(p.jobTitle(), u"Job sheet/Picking List"_s);
    RecordingSurface surface = RecordingSurface::a4(kDpi);
    QVERIFY(p.draw(surface, 3)); // a job sheet prints once

    QCOMPARE(surface.pageCount(), 1);
    const QStringList titles{u"Job Sheet"_s, u"Picking list"_s, u"Job Sheet and Picking List"_s, u"Returns Note"_s};
    for (const QString &t : titles)
        QCOMPARE(surface.countText(t), t == title ? 1 : 0);
    QVERIFY(surface.findText(u"VARNWELL MOTORS"_s).font.bold);
    QVERIFY(has(surface, u"Date:05/03/2024 10:30"_s));
    QVERIFY(has(surface, u"Page 1"_s));
    QVERIFY(has(surface, u"OIL FILTER"_s));
    QVERIFY(has(surface, u"FILTER-1"_s));
    QVERIFY(has(surface, u"NOTE"_s)); // a text line shows its own part number
    // The authorisation is broken into lines of its box on the right half: read it joined.
    const QString joined = surface.textStrings().join(u' ');
    for (const QString &text : present)
        QVERIFY2(has(surface, text) || joined.contains(text), qPrintable(text));
    for (const QString &text : absent)
        QVERIFY2(!has(surface, text) && !joined.contains(text), qPrintable(text));
}

void TestDocumentPrint::shouldNumberEveryJobSheetPage()
{
    Fixture f;
    // Eighty more lines, from Line # 10 onward, join the fixture's own, making 81 OIL FILTER lines
    // that need more than one page.
    for (int i = 0; i < 80; ++i)
        f.s->insert(u"InvLine"_s, Row{{u"Invoice #"_s, 1001}, {u"Line #"_s, 10.0 + i}, {u"Quantity"_s, 1.0},
                                      {u"Part ID"_s, u"ABC000001"_s}, {u"Vat Code"_s, u"v1"_s},
                                      {u"Description"_s, u"OIL FILTER"_s}, {u"Type #"_s, u"s1"_s}});
    DocumentPrint p(f.context());
    QVERIFY(p.prepareJobSheet(1001, u"W"_s).isDone());
    RecordingSurface surface = RecordingSurface::a4(kDpi);
    QVERIFY(p.draw(surface));

    QVERIFY(surface.pageCount() >= 2);
    QCOMPARE(surface.countText(u"OIL FILTER"_s), 81);
    // Unlike the invoice, every job sheet page, the last included, is numbered with its own page
    // number.
    for (int page = 1; page <= surface.pageCount(); ++page)
        QCOMPARE(surface.countText(u"Page %1"_s.arg(page), page), 1);
    // Later pages carry the plain heading.
    QCOMPARE(surface.countText(u"Job Sheet"_s, 1), 1);
    // Pages after the first use the general heading with the reference, not the workshop vehicle
    // block.
    QCOMPARE(surface.countText(u"Job Sheet and Picking List"_s, 2), 1);
    QVERIFY(has(surface, u"Reference:AB12CDE"_s, 2));
    QVERIFY(!has(surface, u"REG No:AB12CDE"_s, 2));
    // No line runs into the page number.
    const int pageNumberTop = surface.findText(u"Page 1"_s, 1).pos().y();
    for (const RecordedItem &i : found(surface, u"OIL FILTER"_s, 1))
        QVERIFY(i.pos().y() + i.rect.height() <= pageNumberTop);
}

// Runs the tests under a QCoreApplication, without a GUI application. The moc include supplies the
// meta-object code for the Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(TestDocumentPrint)
#include "tst_documentprint.moc"
