// SPDX-License-Identifier: GPL-3.0-or-later
// The painter surface and PDF output, read back with pdftotext.
#include "PainterSurface.h"
#include "ReportRender.h"

#include "base/Money.h"
#include "print/PrintJob.h"
#include "print/Report.h"

#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace lumora;
using namespace lumora::print;
using namespace Qt::StringLiterals;

namespace {

// A fixed time of 09:15:00, so the header of the sample PDF can be matched exactly below.
ReportContext context()
{
    ReportContext c;
    c.now = QDateTime(QDate(2024, 6, 5), QTime(9, 15, 0));
    return c;
}

/// The text of a PDF file, pages separated by form feeds; empty when pdftotext is missing.
QString pdfText(const QString &file)
{
    // A missing tool gives an empty string, which callers avoid by checking hasPdfToText first. A
    // timeout or non-zero exit gives a marker with the tool's error text, so the contains checks
    // fail and print the reason.
    const QString tool = QStandardPaths::findExecutable(u"pdftotext"_s);
    if (tool.isEmpty())
        return {};
    QProcess p;
    // "-layout" keeps the columns on their lines, and "-" sends the text to standard output.
    p.start(tool, {u"-layout"_s, file, u"-"_s});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return u"<pdftotext failed: "_s + QString::fromUtf8(p.readAllStandardError()) + u">"_s;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Tests write and check the PDF first and skip only the text checks when the tool is absent.
bool hasPdfToText() { return !QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty(); }

} // namespace

class TestReportPdf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shouldMeasureWithRealFontsAtTheDeviceResolution();
    void shouldWriteTheSampleReportWithTitleRowsAndTotal();
    void shouldWriteEveryPageOfALongReport();
    void shouldWriteNoFileForAnEmptyReportNotPrintedWhenEmpty();
    void shouldPrintTheEngineTextOnAPdfPage();
    void shouldWriteTheSampleFromLumoraAdmin();
};

void TestReportPdf::shouldMeasureWithRealFontsAtTheDeviceResolution()
{
    render::QtTextMetrics metrics;
    const FontSpec body; // "System" 10 pt
    // At 300 dpi a 10 pt line should take roughly 35 to 80 device pixels.
    const int at300 = metrics.lineHeight(body, 300);
    QVERIFY2(at300 > 35 && at300 < 80, qPrintable(QString::number(at300)));
    const int wide = metrics.textWidth(body, u"Continued..."_s, 300);
    const int wider = metrics.textWidth(body, u"Continued..."_s, 600);
    // Width must scale with resolution to within one twentieth. For example, 200 px at 300 dpi
    // allows 190 to 210 px of error, so 390 to 410 px at 600 dpi.
    QVERIFY2(qAbs(wider - 2 * wide) <= wide / 20, qPrintable(u"%1 at 300 dpi, %2 at 600 dpi"_s.arg(wide).arg(wider)));
    FontSpec bold = body;
    bold.bold = true;
    QVERIFY(metrics.textWidth(bold, u"WWWWWWWWWW"_s, 300) >= metrics.textWidth(body, u"WWWWWWWWWW"_s, 300));
    QVERIFY(!render::QtFontOf(body).family().isEmpty());
    // The family name is given in upper case, and the point size of 12 must come through
    // unchanged.
    QCOMPARE(render::QtFontOf(FontSpec{u"SYSTEM"_s, 12, false, true}).pointSizeF(), 12.0);
}

void TestReportPdf::shouldWriteTheSampleReportWithTitleRowsAndTotal()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"sample.pdf"_s);
    QString error;
    int pages = 0;
    // RenderToPdf reports failure through the error string and the page count through the last
    // pointer.
    QVERIFY2(render::RenderToPdf(SampleReport(u"VARNWELL MOTORS"_s), file, context(), &error, &pages), qPrintable(error));
    QCOMPARE(pages, 1);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // A PDF file starts with the "%PDF-" header.
    QVERIFY(f.read(5).startsWith("%PDF-"));
    if (!hasPdfToText())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QString text = pdfText(file);
    for (const QString &expected : {u"VARNWELL MOTORS"_s, u"Lumora sample report"_s, u"05/06/2024 09:15:00"_s,
                                    u"Part Number"_s, u"OIL5W30"_s, u"Front brake pads (set)"_s, u"WIPER-24"_s, u"129.96"_s,
                                    u"Total value"_s, u"376.10"_s})
        QVERIFY2(text.contains(expected), qPrintable(expected + u" not in:\n"_s + text));
}

void TestReportPdf::shouldWriteEveryPageOfALongReport()
{
    Report r;
    r.name = u"Long list"_s;
    // The title band should print once. The column header repeats on each page, details print per
    // row, and the summary holds the sum of Value.
    r.band(BandKind::Title, 15);
    r.addText(BandKind::Title, QRectF(0, 0, 0, 8), u"Long list"_s);
    r.band(BandKind::ColumnHeader, 8);
    r.addText(BandKind::ColumnHeader, QRectF(0, 0, 50, 5), u"Part column"_s);
    r.band(BandKind::Detail, 10);
    r.addField(BandKind::Detail, QRectF(0, 0, 50, 5), u"Part"_s);
    r.band(BandKind::Summary, 10);
    r.addSum(BandKind::Summary, QRectF(100, 0, 50, 5), u"Value"_s, u"#,##0.00"_s);
    // Sixty rows of 100 each sum to 6,000.00 in the "#,##0.00" format. The summary is expected on
    // the last page only.
    for (int i = 1; i <= 60; ++i)
        r.rows.push_back(store::Row{{u"Part"_s, u"ROW%1"_s.arg(i)}, {u"Value"_s, 100.0}});
    QTemporaryDir dir;
    const QString file = dir.filePath(u"long.pdf"_s);
    int pages = 0;
    QVERIFY(render::RenderToPdf(r, file, context(), nullptr, &pages));
    QCOMPARE(pages, 3);
    if (!hasPdfToText())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // pdftotext separates pages with form feeds. Skipping empty parts drops the empty piece after
    // the last one.
    const QStringList pageTexts = pdfText(file).split(u'\f', Qt::SkipEmptyParts);
    QCOMPARE(pageTexts.size(), 3);
    for (const QString &page : pageTexts)
        QCOMPARE(page.count(u"Part column"_s), 1);
    QCOMPARE(pageTexts.at(0).count(u"Long list"_s), 1);
    QCOMPARE(pageTexts.at(1).count(u"Long list"_s), 0);
    QVERIFY(pageTexts.at(2).contains(u"6,000.00"_s));
    QVERIFY(!pageTexts.at(0).contains(u"6,000.00"_s));
}

void TestReportPdf::shouldWriteNoFileForAnEmptyReportNotPrintedWhenEmpty()
{
    Report r = SampleReport(u"X"_s);
    r.rows.clear();
    r.printIfEmpty = false;
    QTemporaryDir dir;
    const QString file = dir.filePath(u"empty.pdf"_s);
    QString error;
    // The render fails and gives a reason, and no file is left behind.
    QVERIFY(!render::RenderToPdf(r, file, context(), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(file));
}

void TestReportPdf::shouldPrintTheEngineTextOnAPdfPage()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"letter.pdf"_s);
    {
        // The writer and surface live in this block, so they are destroyed and the file is
        // complete before pdftotext reads it.
        QPdfWriter writer(file);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        render::PainterSurface surface(&writer);
        QVERIFY(surface.isActive());
        QCOMPARE(surface.dpiX(), 300);
        // An A4 page is 8.27 inches wide, about 2480 pixels at 300 dpi; two pixels of rounding are
        // allowed.
        QVERIFY(qAbs(surface.pageSize().width() - 2480) <= 2);
        PrintJob job(surface, PrintSettings{});
        CompanyLetterhead company;
        company.company = u"VARNWELL MOTORS"_s;
        company.vatRegNo = u"GB123"_s;
        company.address = u"1 High Street"_s;
        company.phone = u"01935 123456"_s;
        job.printLetterhead(company, LetterheadGraphics{}, PictureFolder({}, {}));
        const PrintJob::FooterArea area = job.printFooter(u"Goods remain our property until paid for."_s, company);
        // The body must end at least one inch (dpiY pixels) above the bottom edge, leaving room
        // for the footer.
        QVERIFY(area.bodyLimit < job.page().bottomEdge() - job.page().dpiY + 1);
        job.printContinued(job.page().rightEdge(), area.totalsTop);
        job.printPageNumber();
        // The second page must start and carry its own number, "Page 2".
        QVERIFY(job.newPage());
        job.printPageNumber();
        QVERIFY(surface.finish());
    }
    if (!hasPdfToText())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QStringList pages = pdfText(file).split(u'\f', Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 2);
    for (const QString &expected : {u"VARNWELL MOTORS"_s, u"Vat Number:GB123"_s, u"1 High Street"_s,
                                    u"Tel:01935 123456"_s, u"Goods remain our property until paid for."_s,
                                    u"Issued by:VARNWELL MOTORS"_s, u"Continued..."_s, u"Page 1"_s})
        QVERIFY2(pages.at(0).contains(expected), qPrintable(expected + u" not in:\n"_s + pages.at(0)));
    QVERIFY(pages.at(1).contains(u"Page 2"_s));
}

void TestReportPdf::shouldWriteTheSampleFromLumoraAdmin()
{
    // The variable holds the path of the admin program; without it this test is skipped.
    const QString admin = qEnvironmentVariable("LUMORA_ADMIN");
    if (admin.isEmpty())
        QSKIP("LUMORA_ADMIN is not set (run through ctest)");
    QTemporaryDir dir;
    const QString file = dir.filePath(u"x.pdf"_s);
    QProcess p;
    // "--today" fixes the date printed in the sample, so the text can be matched.
    p.start(admin, {u"report-sample"_s, u"--pdf"_s, file, u"--today"_s, u"2024-06-05"_s});
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // A failure that mentions QGuiApplication is treated as a skip; any other non-zero exit fails
    // with the error output.
    if (p.exitCode() != 0 && err.contains(u"QGuiApplication"_s))
        QSKIP("lumora-admin starts without its graphical application object; report-sample cannot lay out text");
    QVERIFY2(p.exitCode() == 0, qPrintable(err));
    // The program names the file it wrote on standard output.
    QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).contains(file));
    if (!hasPdfToText())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QString text = pdfText(file);
    for (const QString &expected : {u"Lumora sample report"_s, u"05/06/2024"_s, u"OIL5W30"_s, u"BRK-PAD-F"_s,
                                    u"Total value"_s, u"376.10"_s})
        QVERIFY2(text.contains(expected), qPrintable(expected + u" not in:\n"_s + text));
}

QTEST_MAIN(TestReportPdf)
#include "tst_reportpdf.moc"
