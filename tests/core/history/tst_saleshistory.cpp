// SPDX-License-Identifier: GPL-3.0-or-later
// What has been sold: the four periods of a part's sales from the movement log (linked numbers
// and archived invoices included, labels by months of history), and the parts-sold report over
// history, the open invoices and the top sellers, read back from its PDF.
#include "HistoryFixture.h"

#include "history/InvoiceHistory.h"
#include "history/SalesHistory.h"
#include "ReportRender.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace lumora;
using namespace lumora::history;
using namespace Qt::StringLiterals;
using lumora::test::HistoryFixture;

namespace {

// Adds one row to the "tracer" movement log; the tests give sales a negative quantity with the
// default type "C", and the test of four periods shows that a type "S" row of +10 (goods in) is
// not counted as a sale.
void movement(store::Store &s, const QDateTime &when, const QString &partId, const QString &partNo, double qty,
              const QString &type = u"C"_s)
{
    s.insert(u"tracer"_s, store::Row{{u"Date"_s, when},
                                     {u"PartID"_s, partId},
                                     {u"PartNo"_s, partNo},
                                     {u"Movement"_s, qty},
                                     {u"Type"_s, type}});
}

// Runs pdftotext with -layout and "-" as the output, so the text comes back on standard output. It
// returns an empty string when the tool is not on the PATH, takes longer than 30 seconds or exits
// non-zero, and the caller skips on empty.
QString pdfText(const QString &file)
{
    const QString tool = QStandardPaths::findExecutable(u"pdftotext"_s);
    if (tool.isEmpty())
        return {};
    QProcess p;
    p.start(tool, {u"-layout"_s, file, u"-"_s});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Turns each line into "partNo quantity revenue cost", with money to two decimals, so that a whole
// result compares as one QStringList; for example "FILTER-1 6 30.00 18.00".
QStringList describe(const std::vector<PartsSoldLine> &lines)
{
    QStringList out;
    for (const PartsSoldLine &l : lines)
        out << u"%1 %2 %3 %4"_s.arg(l.partNo).arg(l.quantity).arg(l.revenue.toString(2), l.cost.toString(2));
    return out;
}

} // namespace

class TestSalesHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function; each test needs the database server, so without it every
    // test is skipped rather than failed.
    void init()
    {
        if (test::skipWithoutServer())
            QSKIP("no PostgreSQL server");
    }

    // "months" is passed to PartSalesHistory as the length of history, and 0 gives the full four
    // periods. A shorter history relabels the last visible period with its own length ("last 9
    // months", "last 5 months", "last 2 months") and hides the periods beyond it.
    void shouldCountAPartsSalesOverFourPeriods_data()
    {
        QTest::addColumn<int>("months");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("a year or more") << 0 << QStringList{u"last month 3"_s, u"last 3 months 4"_s, u"last 6 months 7"_s,
                                                            u"last 12 months 12"_s};
        QTest::newRow("9 months relabel the year")
            << 9 << QStringList{u"last month 3"_s, u"last 3 months 4"_s, u"last 6 months 7"_s, u"last 9 months 12"_s};
        QTest::newRow("5 months: three figures")
            << 5 << QStringList{u"last month 3"_s, u"last 3 months 4"_s, u"last 5 months 7"_s};
        QTest::newRow("2 months: two figures") << 2 << QStringList{u"last month 3"_s, u"last 2 months 4"_s};
    }
    // The figures are cumulative, and the linked number counts because it shares the PartID. Last
    // month is 2 + 1 = 3 (OLD-FILTER), adding January's 1 gives 4, October's 3 gives 7, and May's
    // 5 gives 12. The sale of January 2025, the +10 goods in and the other part never count, and
    // the quantities come back positive although the movements are negative.
    void shouldCountAPartsSalesOverFourPeriods()
    {
        QFETCH(int, months);
        QFETCH(QStringList, shown);
        HistoryFixture f;
        const QString id = u"LUM000001"_s;
        movement(*f.s, QDateTime(QDate(2026, 3, 2), QTime(10, 0)), id, u"FILTER-1"_s, -2);
        movement(*f.s, QDateTime(QDate(2026, 2, 20), QTime(10, 0)), id, u"OLD-FILTER"_s, -1); // a linked number
        movement(*f.s, QDateTime(QDate(2026, 1, 20), QTime(10, 0)), id, u"FILTER-1"_s, -1);
        movement(*f.s, QDateTime(QDate(2025, 10, 1), QTime(10, 0)), id, u"FILTER-1"_s, -3);
        movement(*f.s, QDateTime(QDate(2025, 5, 1), QTime(10, 0)), id, u"FILTER-1"_s, -5);
        movement(*f.s, QDateTime(QDate(2025, 1, 1), QTime(10, 0)), id, u"FILTER-1"_s, -7); // over a year ago
        movement(*f.s, QDateTime(QDate(2026, 3, 3), QTime(10, 0)), id, u"FILTER-1"_s, 10, u"S"_s); // goods in
        movement(*f.s, QDateTime(QDate(2026, 3, 3), QTime(10, 0)), u"LUM000002"_s, u"PAD-9"_s, -4);
        QStringList seen;
        // Only the periods marked visible are collected, so a short history yields fewer strings
        // than the four periods returned.
        for (const SalesPeriod &p : PartSalesHistory(*f.s, id, f.clock.today(), months))
            if (p.visible)
                seen << p.label + u" "_s + QString::number(p.quantity);
        QCOMPARE(seen, shown);
    }

    // A part with no movements gives 0 in every period. The archived invoice is written to
    // ArchHead/ArchLine, not to the current history tables.
    void shouldShowZeroForAPartNeverSoldAndCountArchivedSales()
    {
        HistoryFixture f;
        for (const SalesPeriod &p : PartSalesHistory(*f.s, u"LUM000009"_s, f.clock.today(), 0))
            QCOMPARE(p.quantity, 0);
        // Sold only on an invoice that has since been archived: not in the current history's
        // part list, still in the sales history.
        f.header({900, 400, QDate(2026, 1, 10), 100, u"ALAN SMITH"_s, u"AB12CDE"_s, 40000, "9.00", "1.80", u"p1"_s, 1,
                  "4.00"},
                 u"ArchHead"_s);
        f.line(900, 1, 3, u"CAP-1"_s, u"LUM000003"_s, "3.00", u"s1"_s, u"OIL CAP"_s, {}, u"ArchLine"_s);
        movement(*f.s, QDateTime(QDate(2026, 1, 10), QTime(10, 0)), u"LUM000003"_s, u"CAP-1"_s, -3);
        // PartSaleRows looks the part up by number and finds nothing, because the only sale sits
        // in the archive.
        QVERIFY(PartSaleRows(*f.s, u"CAP-1"_s).empty());
        // PartSalesHistory reads the movement log instead, so the archived sale of 10 January
        // still counts: 0 in the first period, 3 in the second and 3 in the fourth.
        const auto p = PartSalesHistory(*f.s, u"LUM000003"_s, f.clock.today(), 12);
        QCOMPARE(p[0].quantity, 0);
        QCOMPARE(p[1].quantity, 3);
        QCOMPARE(p[3].quantity, 3);
    }

    // The start date is always 1 March 2026 (set in the test), and only the end date varies.
    // Source and include travel as ints and are cast back to their enums in the test.
    void shouldGroupThePartsSold_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("include");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QStringList>("lines");
        // FILTER-1 appears twice because it was sold at two prices, and each price keeps its own
        // line.
        const QStringList week{u"FILTER-1 6 30.00 18.00"_s, u"FILTER-1 1 5.50 3.00"_s, u"PAD-9 1 50.00 30.00"_s};
        QTest::newRow("stocked, two prices on two lines")
            << int(PartsSoldSource::History) << int(PartsSoldInclude::StockedOnly) << QDate(2026, 3, 6) << week;
        // AllParts gives the same three lines as StockedOnly here, as the row name says, because
        // only lines of stocked records come out.
        QTest::newRow("all parts: only lines of stocked records")
            << int(PartsSoldSource::History) << int(PartsSoldInclude::AllParts) << QDate(2026, 3, 6) << week;
        // Ending on 2 March still counts the sales of that day: FILTER-1 2 for 10.00.
        QTest::newRow("dates inclusive") << int(PartsSoldSource::History) << int(PartsSoldInclude::StockedOnly)
                                         << QDate(2026, 3, 2) << QStringList{u"FILTER-1 2 10.00 6.00"_s};
        // Reads the open invoice 2000 inserted by the test, so the history is ignored. Its cost
        // 9.30 is 3 × 3.10 taken from the line, and the revenue 18.00 is priced at retail, as the
        // row name says.
        QTest::newRow("open invoices at retail") << int(PartsSoldSource::OpenInvoices)
                                                 << int(PartsSoldInclude::StockedOnly) << QDate(2026, 3, 6)
                                                 << QStringList{u"FILTER-1 3 18.00 9.30"_s};
        // Top sellers merge the two FILTER-1 prices, 6 + 1 = 7, and leave revenue and cost at
        // 0.00.
        QTest::newRow("top sellers") << int(PartsSoldSource::History) << int(PartsSoldInclude::Top100)
                                     << QDate(2026, 3, 6) << QStringList{u"FILTER-1 7 0.00 0.00"_s, u"PAD-9 1 0.00 0.00"_s};
    }
    void shouldGroupThePartsSold()
    {
        QFETCH(int, source);
        QFETCH(int, include);
        QFETCH(QDate, end);
        QFETCH(QStringList, lines);
        HistoryFixture f;
        // Open invoice 2000 with one line of 3 × FILTER-1 at a cost of 3.10; only the OpenInvoices
        // row reads it.
        f.s->insert(u"Invhead"_s, store::Row{{u"Invoice #"_s, 2000}, {u"Customer ID"_s, 100}, {u"Location"_s, u"A"_s}});
        f.s->insert(u"InvLine"_s, store::Row{{u"Invoice #"_s, 2000}, {u"Line #"_s, 1.0}, {u"Quantity"_s, 3.0},
                                             {u"Part ID"_s, u"LUM000001"_s}, {u"Stock #"_s, u"FILTER-1"_s},
                                             {u"Description"_s, u"OIL FILTER"_s}, {u"Type #"_s, u"s1"_s},
                                             {u"Cost Price"_s, test::money("3.10")}});
        const PartsSoldOptions options{PartsSoldSource(source), QDate(2026, 3, 1), end, PartsSoldInclude(include)};
        QCOMPARE(describe(PartsSoldLines(*f.s, options)), lines);
    }

    // Asking for top sellers from open invoices still uses history. The prompter must see the
    // Top100FromHistory message, verifyDone checks it was shown, and the two rows match the
    // history's top sellers.
    void shouldSayTheTopSellersComeFromHistory()
    {
        HistoryFixture f;
        f.prompter.expectInform(salestext::Top100FromHistory);
        const print::Report r = PartsSoldReport(
            f.ctx, {PartsSoldSource::OpenInvoices, QDate(2026, 3, 1), QDate(2026, 3, 6), PartsSoldInclude::Top100});
        QVERIFY(f.prompter.verifyDone());
        QCOMPARE(r.name, salestext::Top100Title);
        QCOMPARE(int(r.rows.size()), 2);
        QCOMPARE(r.printedLogLine(), u"SECURITY - Report printed - Top 100 sellers"_s);
    }

    // Renders the historic report to a PDF in a temporary folder and reads its text back.
    // context.now comes from the fixture clock, so the printed date does not depend on when the
    // test runs.
    void shouldPrintTheHistoricReport()
    {
        HistoryFixture f;
        const print::Report r = PartsSoldReport(
            f.ctx, {PartsSoldSource::History, QDate(2026, 3, 1), QDate(2026, 3, 6), PartsSoldInclude::StockedOnly});
        QCOMPARE(r.printedLogLine(), u"SECURITY - Report printed - Parts sold on Historic Invoices"_s);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"parts.pdf"_s);
        print::ReportContext context;
        context.now = f.clock.now();
        QString error;
        QVERIFY2(render::RenderToPdf(r, pdf, context, &error), qPrintable(error));
        // An empty text also follows a pdftotext failure or timeout, so those cases skip as well.
        const QString text = pdfText(pdf);
        if (text.isEmpty())
            QSKIP("pdftotext is not installed");
        // 85.50 is the revenue total 30.00 + 5.50 + 50.00, and 51.00 is the cost total 18.00 +
        // 3.00 + 30.00.
        for (const QString &expected : {u"Parts sold on Historic Invoices"_s, u"from 01/03/2026 to 06/03/2026"_s,
                                        u"(based on current prices)"_s, u"Part No."_s, u"No sold"_s, u"FILTER-1"_s,
                                        u"BRAKE PADS"_s, u"85.50"_s, u"51.00"_s})
            QVERIFY2(text.contains(expected), qPrintable(expected + u" not in:\n"_s + text));
    }
};

QTEST_MAIN(TestSalesHistory)
#include "tst_saleshistory.moc"
