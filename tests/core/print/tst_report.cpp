// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Money.h"
#include "print/Report.h"

#include <QTest>

using namespace lumora;
using namespace lumora::print;
using namespace Qt::StringLiterals;

namespace {

// At 300 dpi one millimetre is 300 / 25.4 ≈ 11.81 px, so a 10 mm margin rounds to 118 px and an A4
// page is 2480 × 3508 px; the expected positions below come from these figures.
constexpr int Dpi = 300;

ReportContext context()
{
    // The clock is fixed so that date and time items print the same text on every run.
    ReportContext c;
    c.now = QDateTime(QDate(2024, 6, 5), QTime(14, 30, 15));
    return c;
}

/// A list report: title band 20 mm, column header 10 mm, detail 10 mm, summary 10 mm, on A4
/// with 10 mm margins; n rows of Part and Value (1.00, 2.00, …).
Report listReport(int n)
{
    Report r;
    r.name = u"Stock list"_s;
    // 20 mm is 236 px, which is why the page-1 column header sits at 118 + 236.
    r.band(BandKind::Title, 20);
    r.addText(BandKind::Title, QRectF(0, 0, 0, 8), u"Stock list"_s, Align::Centre);
    r.band(BandKind::ColumnHeader, 10);
    r.addText(BandKind::ColumnHeader, QRectF(0, 0, 40, 5), u"Part"_s);
    r.addText(BandKind::ColumnHeader, QRectF(150, 0, 40, 5), u"Value"_s, Align::Right);
    r.band(BandKind::Detail, 10);
    r.addField(BandKind::Detail, QRectF(0, 0, 40, 5), u"Part"_s);
    // The mask gives thousands separators and two decimals, so the summed 1830 prints as
    // "1,830.00".
    r.addField(BandKind::Detail, QRectF(150, 0, 40, 5), u"Value"_s, u"#,##0.00"_s, Align::Right);
    r.band(BandKind::Summary, 10);
    r.addText(BandKind::Summary, QRectF(100, 0, 40, 5), u"Total"_s);
    r.addSum(BandKind::Summary, QRectF(150, 0, 40, 5), u"Value"_s, u"#,##0.00"_s);
    // Part runs P001, P002, … zero-padded to three digits, and Value is i × 10000 ten-thousandths,
    // i.e. i.00, so n rows sum to n(n + 1) / 2.
    for (int i = 1; i <= n; ++i)
        r.rows.push_back(store::Row{{u"Part"_s, u"P%1"_s.arg(i, 3, 10, QChar(u'0'))},
                                    {u"Value"_s, QVariant::fromValue(Money::fromTenThousandths(i * 10000))}});
    return r;
}

/// The customer label report: A4 portrait, margins top 14, bottom 6, left and right 10 mm, a
/// label 38.1 mm high with the name and the address growing with its lines.
Report labelReport(int customers, int columns, double gapMm)
{
    Report r;
    r.name = u"Address labels"_s;
    r.page.topMm = 14;
    r.page.bottomMm = 6;
    r.page.leftMm = r.page.rightMm = 10;
    r.page.columns = columns;
    r.page.columnGapMm = gapMm;
    // The printable height is 297 − 14 − 6 = 277 mm and 277 / 38.1 ≈ 7.27, so seven labels fit
    // down each column: 14 per page for two columns, 21 for three.
    r.band(BandKind::Detail, 38.1);
    FontSpec arial{u"Arial"_s, 10, false, false};
    r.addField(BandKind::Detail, QRectF(3, 3, 0, 5), u"Name"_s).font = arial;
    ReportItem &address = r.addField(BandKind::Detail, QRectF(3, 8, 0, 5), u"Invoice Address"_s);
    address.font = arial;
    address.stretch = true;
    for (int i = 1; i <= customers; ++i)
        r.rows.push_back(store::Row{{u"Name"_s, u"Customer %1"_s.arg(i)},
                                    {u"Invoice Address"_s, u"1 Long Lane\r\nYeovil\r\nSomerset\r\nBA21 1AA"_s}});
    return r;
}

int countStartingWith(const RecordingSurface &s, const QString &prefix, int page)
{
    // Counts the texts on one page whose string begins with the prefix; "P0" and "Customer " match
    // one row each.
    int n = 0;
    for (const RecordedItem &i : s.texts(page))
        if (i.text.startsWith(prefix))
            ++n;
    return n;
}

} // namespace

class TestReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shouldRepeatTheColumnHeaderAndPrintTitleAndSumOnce();
    void shouldLayOutLabelsInColumns_data();
    void shouldLayOutLabelsInColumns();
    void shouldProduceNothingForAnEmptyDataSetUnlessAsked_data();
    void shouldProduceNothingForAnEmptyDataSetUnlessAsked();
    void shouldPrintDatesTextBlocksMemosAndCharts();
    void shouldShowValuesAsTheFieldsHoldThem_data();
    void shouldShowValuesAsTheFieldsHoldThem();
    void shouldKnowPaperSizesAndTheLogLine();
    void shouldStopWhenTheJobIsAborted();
};

void TestReport::shouldRepeatTheColumnHeaderAndPrintTitleAndSumOnce()
{
    // GIVEN 60 records: 24 fit under title and header on page 1, 26 on the later pages
    RecordingSurface surface = RecordingSurface::a4(Dpi);
    const ReportLayoutResult r = LayoutReport(listReport(60), surface, context());

    QVERIFY(r.produced);
    QCOMPARE(r.pages, 3);
    QCOMPARE(surface.pageCount(), 3);
    QCOMPARE(surface.countText(u"Stock list"_s, 1), 1);
    // Without a page number the count spans all pages, so the title appears on page 1 only.
    QCOMPARE(surface.countText(u"Stock list"_s), 1);
    for (int page = 1; page <= 3; ++page) {
        QCOMPARE(surface.countText(u"Part"_s, page), 1);
        // The header sits at the top margin on later pages, under the title on the first.
        QCOMPARE(surface.findText(u"Part"_s, page).pos().y(), page == 1 ? 118 + 236 : 118);
    }
    QCOMPARE(countStartingWith(surface, u"P0"_s, 1), 24);
    QCOMPARE(countStartingWith(surface, u"P0"_s, 2), 26);
    QCOMPARE(countStartingWith(surface, u"P0"_s, 3), 10);
    // P025 is the first row past page 1's 24, so it must open page 2.
    QCOMPARE(surface.findText(u"P025"_s).page, 2);
    // No detail band runs into the bottom margin.
    for (const RecordedItem &i : surface.texts())
        QVERIFY(i.pos().y() + i.rect.height() <= 3508 - 118);
    // The total of 1 + 2 + … + 60 only in the summary, after the last record.
    QCOMPARE(surface.countText(u"1,830.00"_s), 1);
    const RecordedItem sum = surface.findText(u"1,830.00"_s);
    QCOMPARE(sum.page, 3);
    QVERIFY(sum.pos().y() > surface.findText(u"P060"_s).pos().y());
    // The item starts at 150 mm = 1772 px past the 118 px margin and is 40 mm = 472 px wide, so
    // its right edge is at 2362 px.
    QCOMPARE(sum.right(), 118 + 1772 + 472); // right-aligned in its item
    QCOMPARE(surface.countText(u"Total"_s), 1);
}

void TestReport::shouldLayOutLabelsInColumns_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("gap");
    QTest::addColumn<int>("perPage");
    // Each row lays out 2 × perPage + 1 customers: two full pages and one label on a third.
    QTest::newRow("2 columns, 3 mm gap") << 2 << 3.0 << 14;
    QTest::newRow("3 columns, 1 mm gap") << 3 << 1.0 << 21;
}

void TestReport::shouldLayOutLabelsInColumns()
{
    QFETCH(int, columns);
    QFETCH(double, gap);
    QFETCH(int, perPage);
    RecordingSurface surface = RecordingSurface::a4(Dpi);
    const ReportLayoutResult r = LayoutReport(labelReport(2 * perPage + 1, columns, gap), surface, context());

    QCOMPARE(r.pages, 3);
    QCOMPARE(countStartingWith(surface, u"Customer "_s, 1), perPage);
    QCOMPARE(countStartingWith(surface, u"Customer "_s, 2), perPage);
    QCOMPARE(countStartingWith(surface, u"Customer "_s, 3), 1);
    // Every label carries its whole address, one line under another.
    QCOMPARE(surface.countText(u"BA21 1AA"_s), 2 * perPage + 1);
    const RecordedItem yeovil = surface.findText(u"Yeovil"_s);
    // Address lines follow each other with no gap: each line starts one line height below the one
    // before.
    QCOMPARE(yeovil.pos().y() - surface.findText(u"1 Long Lane"_s).pos().y(), yeovil.rect.height());

    // Seven labels down each column, the columns a column width plus the gap apart.
    const int left = 118;
    // The gap rounds to 35 px for 3 mm and 12 px for 1 mm.
    const int gapPx = qRound(gap * Dpi / 25.4);
    // Integer division of the space left after margins and gaps: (2480 − 236 − 35) / 2 = 1104 px
    // for two columns, (2480 − 236 − 24) / 3 = 740 px for three.
    const int columnWidth = (2480 - 2 * left - (columns - 1) * gapPx) / columns;
    QList<int> xs;
    for (const RecordedItem &i : surface.texts(1))
        if (i.text.startsWith(u"Customer "_s) && !xs.contains(i.pos().x()))
            xs << i.pos().x();
    QCOMPARE(xs.size(), columns);
    for (int c = 0; c < columns; ++c)
        QCOMPARE(xs.at(c), left + qRound(3 * Dpi / 25.4) + c * (columnWidth + gapPx));
    // The first label is at the 14 mm top margin (165 px) plus the 3 mm item offset (35 px), i.e.
    // 200.
    QCOMPARE(surface.findText(u"Customer 1"_s).pos().y(), qRound(14 * Dpi / 25.4) + qRound(3 * Dpi / 25.4));
    // Seven labels fill the first column, so customer 8 opens the second.
    QCOMPARE(surface.findText(u"Customer 8"_s).pos().x(), xs.at(1)); // down the first column, then the next
}

void TestReport::shouldProduceNothingForAnEmptyDataSetUnlessAsked_data()
{
    QTest::addColumn<bool>("printIfEmpty");
    QTest::newRow("print-when-empty off") << false;
    QTest::newRow("print-when-empty on") << true;
}

void TestReport::shouldProduceNothingForAnEmptyDataSetUnlessAsked()
{
    QFETCH(bool, printIfEmpty);
    // No rows at all, so only the non-detail bands could print.
    Report report = listReport(0);
    report.printIfEmpty = printIfEmpty;
    RecordingSurface surface = RecordingSurface::a4(Dpi);
    const ReportLayoutResult r = LayoutReport(report, surface, context());
    QCOMPARE(r.produced, printIfEmpty);
    if (!printIfEmpty) {
        QVERIFY(surface.items().isEmpty());
        QCOMPARE(r.pages, 0);
    } else {
        QCOMPARE(r.pages, 1);
        // With printIfEmpty the page carries title, header, summary text and a sum of 0.00, and no
        // detail rows.
        QCOMPARE(surface.textStrings(), (QStringList{u"Stock list"_s, u"Part"_s, u"Value"_s, u"Total"_s, u"0.00"_s}));
    }
}

void TestReport::shouldPrintDatesTextBlocksMemosAndCharts()
{
    Report report;
    report.band(BandKind::Title, 30);
    report.addDate(BandKind::Title, QRectF(0, 0, 50, 5));
    // The second date item, with true, adds the time of day to the date.
    report.addDate(BandKind::Title, QRectF(60, 0, 60, 5), true);
    report.addLines(BandKind::Title, QRectF(0, 10, 0, 5), u"First line\nSecond line"_s);
    // A chart with a title but no data points is still recorded as a chart item.
    report.addChart(BandKind::Title, QRectF(0, 20, 100, 50), ChartData{u"Sales by month"_s, {}, {}});
    report.band(BandKind::Detail, 5);
    report.addRichText(BandKind::Detail, QRectF(0, 0, 0, 5), u"Notes"_s);
    // The three records hold HTML, RTF and plain text; each must come out as its plain lines.
    report.rows.push_back(store::Row{{u"Notes"_s, u"<html><body><p><b>Hello</b></p><p>World</p></body></html>"_s}});
    report.rows.push_back(store::Row{{u"Notes"_s, u"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Plain\\par Text}"_s}});
    report.rows.push_back(store::Row{{u"Notes"_s, u"just text"_s}});

    RecordingSurface surface = RecordingSurface::a4(Dpi);
    LayoutReport(report, surface, context());
    QCOMPARE(surface.textStrings(),
             (QStringList{u"05/06/2024"_s, u"05/06/2024 14:30:15"_s, u"First line"_s, u"Second line"_s, u"Hello"_s,
                          u"World"_s, u"Plain"_s, u"Text"_s, u"just text"_s}));
    // Each memo grows its band: the next record starts below the last line.
    QCOMPARE(surface.findText(u"Plain"_s).pos().y() - surface.findText(u"Hello"_s).pos().y(), 2 * 50);
    const QList<RecordedItem> charts = surface.itemsOf(RecordedItem::Kind::Chart);
    QCOMPARE(charts.size(), 1);
    QCOMPARE(charts.first().text, u"Sales by month"_s);
    // 100 × 50 mm at 300 dpi rounds to 1181 × 591 px.
    QCOMPARE(charts.first().rect.size(), QSize(qRound(100 * Dpi / 25.4), qRound(50 * Dpi / 25.4)));
}

void TestReport::shouldShowValuesAsTheFieldsHoldThem_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("expected");
    // An empty value gives empty text even with a mask.
    QTest::newRow("empty") << QVariant() << u"0.00"_s << QString();
    // 123456 ten-thousandths is 12.3456, which rounds to 12.35 without a mask.
    QTest::newRow("money without mask") << QVariant::fromValue(Money::fromTenThousandths(123456)) << QString()
                                        << u"12.35"_s;
    // 1234.5678 rounds to 1234.57; the mask has no comma, so no thousands separator.
    QTest::newRow("money with 0.00") << QVariant::fromValue(Money::fromTenThousandths(12345678)) << u"0.00"_s
                                     << u"1234.57"_s;
    QTest::newRow("double with ##,##0.00") << QVariant(1234567.891) << u"##,##0.00"_s << u"1,234,567.89"_s;
    QTest::newRow("integer") << QVariant(42) << QString() << u"42"_s;
    QTest::newRow("date") << QVariant(QDate(2024, 1, 31)) << QString() << u"31/01/2024"_s;
    // A text value passes through unchanged and its mask is ignored.
    QTest::newRow("text") << QVariant(u"ABC"_s) << u"0.00"_s << u"ABC"_s;
    QTest::newRow("logical") << QVariant(true) << QString() << u"True"_s;
}

void TestReport::shouldShowValuesAsTheFieldsHoldThem()
{
    QFETCH(QVariant, value);
    QFETCH(QString, mask);
    QFETCH(QString, expected);
    QCOMPARE(ReportValueText(value, mask, context()), expected);
}

void TestReport::shouldKnowPaperSizesAndTheLogLine()
{
    ReportPage page;
    // A default page is A4 portrait.
    QCOMPARE(page.sizeMm(), QSizeF(210, 297));
    page.paper = Paper::Letter;
    page.orientation = Orientation::Landscape;
    // Letter is 215.9 × 279.4 mm, so landscape swaps width and height.
    QCOMPARE(page.sizeMm(), QSizeF(279.4, 215.9));

    Report report;
    report.name = u"Stock Adjustments"_s;
    // Without a logLine the entry is "Report printed - " followed by the report name; a set
    // logLine replaces it whole.
    QCOMPARE(report.printedLogLine(), u"Report printed - Stock Adjustments"_s);
    report.logLine = u"SECURITY - Report printed - Parts sold"_s;
    QCOMPARE(report.printedLogLine(), u"SECURITY - Report printed - Parts sold"_s);

    // A Letter landscape report lays out on its own paper.
    Report wide = listReport(5);
    wide.page = page;
    // An 11 × 8.5 inch surface at 300 dpi is 3300 × 2550 px, which takes all five rows on one page
    // with the sum 1 + … + 5 = 15.00.
    RecordingSurface surface(QSize(11 * Dpi, qRound(8.5 * Dpi)), Dpi, Dpi);
    QCOMPARE(LayoutReport(wide, surface, context()).pages, 1);
    QCOMPARE(surface.countText(u"15.00"_s), 1);
}

void TestReport::shouldStopWhenTheJobIsAborted()
{
    RecordingSurface surface = RecordingSurface::a4(Dpi);
    // Aborting before layout means not a single item may be recorded and the result must report
    // the abort.
    surface.abort();
    const ReportLayoutResult r = LayoutReport(listReport(60), surface, context());
    QVERIFY(r.aborted);
    QVERIFY(surface.items().isEmpty());
}

QTEST_GUILESS_MAIN(TestReport)
#include "tst_report.moc"
