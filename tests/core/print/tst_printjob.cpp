// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/NumberFormat.h"
#include "print/PrintJob.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace lumora;
using namespace lumora::print;
using namespace Qt::StringLiterals;

namespace {

// A4 at 300 dpi: 2480 × 3508 pixels. With the fixed-pitch metrics a 10-point line is 50
// pixels high and a character 20.83 pixels wide (at 96 dpi: 6.67 pixels).
constexpr int Dpi = 300;

// Loads the settings as the INVOICE printout sees them, so both [GLOBAL] and [INVOICE] sections of
// the test text apply; bad settings abort the whole run rather than fail a single test.
PrintSettings settingsFrom(const QString &ini)
{
    const PrintSettingsResult r = LoadPrintSettings(ini, u"INVOICE"_s);
    if (!r.ok())
        qFatal("bad settings in test: %s", qPrintable(r.error));
    return r.settings;
}

// The letterhead every printing test uses; the address ends with a line break and fax and mobile
// are left empty, which the letterhead and report-heading tests depend on.
CompanyLetterhead company()
{
    CompanyLetterhead c;
    c.company = u"VARNWELL MOTORS"_s;
    c.vatRegNo = u"GB 123 4567 89"_s;
    c.address = u"1 High Street\r\nLittle Marston\r\nSomerset BA22 8XX\r\n"_s;
    c.phone = u"01935 123456"_s;
    c.email = u"parts@example.com"_s;
    return c;
}

} // namespace

class TestPrintJob : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shouldComputeMarginsAndTabsFromTheResolution_data();
    void shouldComputeMarginsAndTabsFromTheResolution();
    void shouldAdvanceLinesByTheLineHeightPlusTheLineSpace_data();
    void shouldAdvanceLinesByTheLineHeightPlusTheLineSpace();
    void shouldBuildTheFooterUpwardsAndKeepTheBodyLimitAnInchUp_data();
    void shouldBuildTheFooterUpwardsAndKeepTheBodyLimitAnInchUp();
    void shouldPrintNoLetterheadForPictureStationeryWithoutALogo();
    void shouldPrintTheLetterheadTextCentredWithTwoAddressColumns();
    void shouldPrintTheLogoOfTheGraphicsRecord_data();
    void shouldPrintTheLogoOfTheGraphicsRecord();
    void shouldRefusePictureNamesOutsideTheStockDirectory_data();
    void shouldRefusePictureNamesOutsideTheStockDirectory();
    void shouldPrintTheReportHeadingOnlyForTextLetterheads();
    void shouldPrintPageNumberAndContinuedAtTheirPlaces();
    void shouldBreakTextAsAWrappingBox_data();
    void shouldBreakTextAsAWrappingBox();
    void shouldFormatMoney_data();
    void shouldFormatMoney();
    void shouldFormatNumbersThroughDisplayMasks_data();
    void shouldFormatNumbersThroughDisplayMasks();
};

void TestPrintJob::shouldComputeMarginsAndTabsFromTheResolution_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<int>("dpiX");
    QTest::addColumn<int>("dpiY");
    QTest::addColumn<QList<int>>("expected"); // left, right, top, bottom, lineSpace, tabPos, tab1, tab7

    // With no settings every margin is 0.2 inch, 60 pixels at 300 dpi, and the tab position
    // defaults to one inch.
    QTest::newRow("defaults at 300 dpi") << QString() << 300 << 300 << QList<int>{60, 60, 60, 60, 0, 300, 0, 0};
    // Settings are in tenths of an inch: at 300 dpi a tenth is 30 pixels, so a left margin of 5
    // gives 150 and tab 7 at 75 gives 2250.
    QTest::newRow("settings at 300 dpi")
        << u"[GLOBAL]\nINHLHSMARGIN=5\nINHRHSMARGIN=3\nINHTOPMARGIN=10\nINHBOTMARGIN=4\nINHLINESPACE=1\nINHTABPOS=8\nINHTAB1=12\nINHTAB7=75"_s
        << 300 << 300 << QList<int>{150, 90, 300, 120, 30, 240, 360, 2250};
    // Horizontal values scale by dpiX and vertical ones by dpiY: left 5 tenths at 600 dpi is 300,
    // top 5 tenths at 300 dpi is 150, the line space of 2 is 60 and the tab position of 1 is 60.
    QTest::newRow("horizontal and vertical resolutions differ")
        << u"[INVOICE]\nINHLHSMARGIN=5\nINHTOPMARGIN=5\nINHLINESPACE=2\nINHTABPOS=1"_s << 600 << 300
        << QList<int>{300, 120, 150, 60, 60, 60, 0, 0};
    // A tenth of 72 dpi is taken as 7 whole pixels before multiplying, so 10 tenths give 70, not
    // 72, and the default 0.2 inch gives 14.
    QTest::newRow("a tenth of 72 dpi is 7 pixels") << u"[GLOBAL]\nINHLHSMARGIN=10"_s << 72 << 72
                                                   << QList<int>{70, 14, 14, 14, 0, 70, 0, 0};
}

void TestPrintJob::shouldComputeMarginsAndTabsFromTheResolution()
{
    QFETCH(QString, ini);
    QFETCH(int, dpiX);
    QFETCH(int, dpiY);
    QFETCH(QList<int>, expected);
    // An 8 by 11 inch page, so the centre must fall at 4 inches and the edges at the page size
    // less the margins.
    RecordingSurface surface(QSize(8 * dpiX, 11 * dpiY), dpiX, dpiY);
    const PrintJob job(surface, settingsFrom(ini));
    const PageGeometry &g = job.page();
    QCOMPARE((QList<int>{g.left, g.right, g.top, g.bottom, g.lineSpace, g.tabPos, g.tabs[0], g.tabs[6]}), expected);
    QCOMPARE(g.centre, 4 * dpiX);
    QCOMPARE(g.rightEdge(), 8 * dpiX - g.right);
    QCOMPARE(g.bottomEdge(), 11 * dpiY - g.bottom);
    QCOMPARE(job.y(), g.top); // the writing position starts at the top margin
}

void TestPrintJob::shouldAdvanceLinesByTheLineHeightPlusTheLineSpace_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<int>("lineHeight");
    QTest::addColumn<int>("advance");
    QTest::newRow("10 point, no space") << QString() << 50 << 50;
    QTest::newRow("10 point, a tenth of an inch") << u"[GLOBAL]\nINHLINESPACE=1"_s << 50 << 80;
    QTest::newRow("12 point, two tenths") << u"[INVOICE]\nBODYFONTSIZE=12\nINHLINESPACE=2"_s << 60 << 120;
}

void TestPrintJob::shouldAdvanceLinesByTheLineHeightPlusTheLineSpace()
{
    QFETCH(QString, ini);
    QFETCH(int, lineHeight);
    QFETCH(int, advance);
    RecordingSurface surface = RecordingSurface::a4(Dpi);
    PrintJob job(surface, settingsFrom(ini));
    QCOMPARE(job.lineHeight(), lineHeight);
    job.lineDown(3);
    // The position starts at the 60-pixel top margin and moves three advances: 50 + 30 = 80 per
    // line with a line space of 1, and 60 + 60 = 120 with 12 point and a line space of 2.
    QCOMPARE(job.y(), 60 + 3 * advance);
    // The line height follows the font as it is set.
    job.setPrintFont(u"System"_s, 20);
    // At 300 dpi a point is 5 pixels high, so the 20-point font gives 100-pixel lines whatever the
    // settings.
    QCOMPARE(job.lineHeight(), 100);
}

void TestPrintJob::shouldBuildTheFooterUpwardsAndKeepTheBodyLimitAnInchUp_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<int>("words");      // of nine letters, one space apart
    QTest::addColumn<int>("termsLines"); // as the 473-pixel box breaks them
    QTest::addColumn<int>("issuedByY");
    QTest::addColumn<int>("bodyLimit");

    // Bottom margin edge 3508 - 60 = 3448; an inch above it 3148. Terms lines 50 high; the last
    // one at 3448 - 50 = 3398. The 6-point line is 30 high; rule 4 pixels.
    QTest::newRow("no terms: an inch above the bottom margin") << QString() << 0 << 0 << 3148 << 3148 - 30 - 4;
    // Two terms lines start at 3348, below the inch line, so "Issued by" stays at 3148; it goes
    // one advance above the first terms line only when that is higher, as the rows below show.
    QTest::newRow("two lines stay below the inch") << QString() << 10 << 2 << 3148 << 3148 - 30 - 4;
    // 40 words: 7 a line at 100 % (70 characters of 6.67 px fit in 473 px) = 6 lines.
    QTest::newRow("six lines lift the limit") << QString() << 40 << 6 << 3398 - 5 * 50 - 50 << 3398 - 5 * 50 - 50 - 34;
    // At half scale a character is half as wide, so 14 words fit a line and 30 words take three
    // lines, which still fit below the inch.
    QTest::newRow("TERMSCALE 50 breaks into fewer lines") << u"[GLOBAL]\nTERMSCALE=50"_s << 30 << 3 << 3148
                                                          << 3148 - 34;
    // At double scale only three words fit a line, so 30 words take ten lines and lift "Issued by"
    // to 2898.
    QTest::newRow("TERMSCALE 200 breaks into more lines")
        << u"[GLOBAL]\nTERMSCALE=200"_s << 30 << 10 << 3398 - 9 * 50 - 50 << 3398 - 9 * 50 - 50 - 34;
    // An advance of 80 spaces both the terms lines and the step above them; the rule also moves 30
    // higher and the limit lies a further 30 lower than in the rows without line space.
    QTest::newRow("line space widens every step")
        << u"[GLOBAL]\nINHLINESPACE=1"_s << 30 << 5 << 3398 - 4 * 80 - 80 << 3398 - 4 * 80 - 80 - 60 - 30 - 4;
}

void TestPrintJob::shouldBuildTheFooterUpwardsAndKeepTheBodyLimitAnInchUp()
{
    QFETCH(QString, ini);
    QFETCH(int, words);
    QFETCH(int, termsLines);
    QFETCH(int, issuedByY);
    QFETCH(int, bodyLimit);
    QStringList terms;
    // Each word is nine letters, so joined with spaces every word takes ten characters of a line.
    for (int i = 0; i < words; ++i)
        terms.append(u"CONDITION"_s);
    RecordingSurface surface = RecordingSurface::a4(Dpi);
    PrintJob job(surface, settingsFrom(ini));
    // Read from the job, since the line space setting changes it from the 50-pixel line height.
    const int advance = job.lineAdvance();

    const PrintJob::FooterArea area = job.printFooter(terms.join(u' '), company());

    QCOMPARE(area.bodyLimit, bodyLimit);
    const QList<RecordedItem> texts = surface.texts();
    // Every terms line plus the single "Issued by" line; nothing else in the footer is text.
    QCOMPARE(texts.size(), termsLines + 1);
    if (termsLines > 0) {
        QCOMPARE(texts.at(termsLines - 1).pos(), QPoint(60, 3448 - 50)); // the last line at the bottom margin less a line
        QCOMPARE(texts.first().pos(), QPoint(60, 3448 - 50 - (termsLines - 1) * advance));
    }
    const RecordedItem issued = surface.findText(u"Issued by:VARNWELL MOTORS  VAT number:GB 123 4567 89"_s);
    QCOMPARE(issued.pos(), QPoint(60, issuedByY));
    QCOMPARE(issued.font.pointSize, 6.0);
    const QList<RecordedItem> rules = surface.itemsOf(RecordedItem::Kind::Line);
    QCOMPARE(rules.size(), 1);
    QCOMPARE(rules.first().penWidth, 4);
    // The rule runs from margin to margin, 30 pixels above "Issued by", plus whatever the advance
    // exceeds the 50-pixel line height.
    QCOMPARE(rules.first().rect.topLeft(), QPoint(60, issuedByY - 30 - (advance - 50)));
    QCOMPARE(rules.first().rect.bottomRight(), QPoint(2420, issuedByY - 30 - (advance - 50)));
    // The totals start just below the rule, clear of its pen.
    QCOMPARE(area.totalsTop, rules.first().rect.top() + 4);
}

void TestPrintJob::shouldPrintNoLetterheadForPictureStationeryWithoutALogo()
{
    // GIVEN HEADPRINT=No and Graphics Active "None"
    RecordingSurface surface = RecordingSurface::a4(Dpi);
    // Text letterheads are switched off and the graphics record says "None", so the job has
    // nothing to draw.
    PrintJob job(surface, settingsFrom(u"[GLOBAL]\nHEADPRINT=No"_s));
    QStringList log;
    LetterheadGraphics graphics{u"None"_s, u"full.bmp"_s, u"mini.bmp"_s, u"Both"_s};
    // WHEN the letterhead is printed THEN nothing at all is drawn and the position stays
    job.printLetterhead(company(), graphics, PictureFolder(u"/nonexistent"_s, [&](const QString &m) { log << m; }));
    QVERIFY(surface.items().isEmpty());
    QCOMPARE(job.y(), 60);
    QVERIFY(log.isEmpty());
}

void TestPrintJob::shouldPrintTheLetterheadTextCentredWithTwoAddressColumns()
{
    RecordingSurface surface = RecordingSurface::a4(Dpi);
    PrintJob job(surface, settingsFrom(u"[GLOBAL]\nHEADPRINT=Yes\nLINESUNDERCOMPANY=1"_s));
    // A "Full" logo is named but the letterhead is text, so any message from the picture folder
    // fails the test.
    job.printLetterhead(company(), LetterheadGraphics{u"Full"_s, u"logo.bmp"_s, {}, {}},
                        PictureFolder({}, [](const QString &) { QFAIL("no picture is read for a text letterhead"); }));

    // Company name in HEADFONT1 (20 pt, 100 px lines) centred on the page.
    const RecordedItem name = surface.findText(u"VARNWELL MOTORS"_s);
    QCOMPARE(name.font.pointSize, 20.0);
    QCOMPARE(name.pos().y(), 60);
    // Centred means the middle of the text lies within a pixel of 1240, half the 2480-pixel page.
    QVERIFY(qAbs(name.pos().x() + name.rect.width() / 2 - 1240) <= 1);
    // Two line advances (LINESUNDERCOMPANY + 1), then the VAT number in HEADFONT2, centred.
    const RecordedItem vat = surface.findText(u"Vat Number:GB 123 4567 89"_s);
    QCOMPARE(vat.pos().y(), 60 + 2 * 100);
    QCOMPARE(vat.font.pointSize, 10.0);
    QVERIFY(qAbs(vat.pos().x() + vat.rect.width() / 2 - 1240) <= 1);
    // One line down: the address on the left, the contacts right-aligned, from the same line.
    const int top = 260 + 50;
    const QStringList address{u"1 High Street"_s, u"Little Marston"_s, u"Somerset BA22 8XX"_s};
    for (int i = 0; i < address.size(); ++i)
        QCOMPARE(surface.findText(address.at(i)).pos(), QPoint(60, top + i * 50));
    const RecordedItem tel = surface.findText(u"Tel:01935 123456"_s);
    QCOMPARE(tel.pos().y(), top);
    // Right-aligned at the right margin, 2480 - 60 = 2420.
    QCOMPARE(tel.right(), 2420);
    const RecordedItem mail = surface.findText(u"Email:parts@example.com"_s);
    QCOMPARE(mail.pos().y(), top + 50); // empty fax and mobile are left out
    QCOMPARE(mail.right(), 2420);
    // Name, VAT, three address lines and two contact lines; the trailing line break of the address
    // adds no empty line.
    QCOMPARE(surface.texts().size(), 2 + 3 + 2);
    QVERIFY(surface.itemsOf(RecordedItem::Kind::Picture).isEmpty());
    // The writing position continues below the longer column.
    QCOMPARE(job.y(), top + 3 * 50);
}

void TestPrintJob::shouldPrintTheLogoOfTheGraphicsRecord_data()
{
    QTest::addColumn<QString>("active");
    QTest::addColumn<QString>("position");
    QTest::addColumn<QList<QRect>>("pictures");
    // The full logo is stretched across the whole page from its corner, not from the margin, and
    // is made a fifth of the page width high, 2480 / 5 = 496.
    QTest::newRow("full logo across the page, a fifth of its width high")
        << u"Full"_s << u"Left"_s << QList<QRect>{QRect(0, 0, 2480, 496)};
    // The mini logo is drawn at its own 450 × 300 pixels; on the right it starts at 2480 - 450 =
    // 2030.
    QTest::newRow("mini logo left") << u"Mini"_s << u"Left"_s << QList<QRect>{QRect(0, 0, 450, 300)};
    // The Active value is matched without regard to case, as "MINI" here shows.
    QTest::newRow("mini logo right") << u"MINI"_s << u"Right"_s << QList<QRect>{QRect(2030, 0, 450, 300)};
    QTest::newRow("mini logo both") << u"Mini"_s << u"Both"_s
                                    << QList<QRect>{QRect(0, 0, 450, 300), QRect(2030, 0, 450, 300)};
    QTest::newRow("none") << u"None"_s << u"Both"_s << QList<QRect>{};
}

void TestPrintJob::shouldPrintTheLogoOfTheGraphicsRecord()
{
    QFETCH(QString, active);
    QFETCH(QString, position);
    QFETCH(QList<QRect>, pictures);
    QTemporaryDir dir;
    // The saved files are named "full.bmp" and "Mini.BMP" while the record asks for "FULL.bmp" and
    // "mini.bmp", so finding them requires the lookup to ignore case even on a case-sensitive file
    // system.
    QImage full(250, 50, QImage::Format_RGB32);
    full.fill(Qt::blue);
    QVERIFY(full.save(dir.filePath(u"full.bmp"_s)));
    QImage mini(450, 300, QImage::Format_RGB32);
    mini.fill(Qt::red);
    QVERIFY(mini.save(dir.filePath(u"Mini.BMP"_s)));

    RecordingSurface surface = RecordingSurface::a4(Dpi);
    // Text printing is off via a lower-case "no", so only pictures should be drawn.
    PrintJob job(surface, settingsFrom(u"[INVOICE]\nHEADPRINT=no"_s));
    QStringList log;
    job.printLetterhead(company(), LetterheadGraphics{active, u"FULL.bmp"_s, u"mini.bmp"_s, position},
                        PictureFolder(dir.path(), [&](const QString &m) { log << m; }));
    QList<QRect> drawn;
    for (const RecordedItem &i : surface.itemsOf(RecordedItem::Kind::Picture))
        drawn << i.rect;
    QCOMPARE(drawn, pictures);
    QVERIFY(surface.texts().isEmpty());
    QCOMPARE(log, QStringList());
}

void TestPrintJob::shouldRefusePictureNamesOutsideTheStockDirectory_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("logged");
    QTest::newRow("parent directory") << u"../secret.bmp"_s << u"only a file name"_s;
    QTest::newRow("absolute path") << u"/etc/logo.bmp"_s << u"only a file name"_s;
    QTest::newRow("sub-directory") << u"sub/logo.bmp"_s << u"only a file name"_s;
    QTest::newRow("Windows path") << u"c:\\logos\\logo.bmp"_s << u"only a file name"_s;
    QTest::newRow("dot dot") << u".."_s << u"only a file name"_s;
    QTest::newRow("missing file") << u"nofile.bmp"_s << u"no such file"_s;
    QTest::newRow("not a picture") << u"broken.bmp"_s << u"not printed"_s;
    QTest::newRow("NONE is no picture and no message") << u"NONE"_s << QString();
    QTest::newRow("empty is no picture and no message") << QString() << QString();
}

void TestPrintJob::shouldRefusePictureNamesOutsideTheStockDirectory()
{
    QFETCH(QString, name);
    QFETCH(QString, logged);
    QTemporaryDir root;
    // The picture folder is root/stock; the real files placed outside it in root and in stock/sub
    // exist, so a refusal shows the name was rejected before any file was opened.
    QVERIFY(QDir(root.path()).mkpath(u"stock/sub"_s));
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QVERIFY(picture.save(root.filePath(u"secret.bmp"_s)));
    QVERIFY(picture.save(root.filePath(u"stock/sub/logo.bmp"_s)));
    // A file with the right name but no image data, to reach the "not printed" message.
    QFile broken(root.filePath(u"stock/broken.bmp"_s));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture at all");
    broken.close();

    RecordingSurface surface = RecordingSurface::a4(Dpi);
    PrintJob job(surface, settingsFrom(u"[GLOBAL]\nHEADPRINT=NO"_s));
    QStringList log;
    // The name is given as the mini logo, which is the one printed when Active is "Mini".
    job.printLetterhead(company(), LetterheadGraphics{u"Mini"_s, {}, name, u"Left"_s},
                        PictureFolder(root.filePath(u"stock"_s), [&](const QString &m) { log << m; }));
    QVERIFY(surface.items().isEmpty());
    if (logged.isEmpty()) {
        QVERIFY(log.isEmpty());
    } else {
        // Each refused name logs exactly one message, holding both the reason and the name as
        // given.
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().contains(logged), qPrintable(log.first()));
        QVERIFY(log.first().contains(name));
    }
}

void TestPrintJob::shouldPrintTheReportHeadingOnlyForTextLetterheads()
{
    {
        RecordingSurface surface = RecordingSurface::a4(Dpi);
        // With text letterheads off the report heading prints nothing either.
        PrintJob job(surface, settingsFrom(u"[GLOBAL]\nHEADPRINT=No"_s));
        job.printReportHeading(company());
        QVERIFY(surface.items().isEmpty());
    }
    RecordingSurface surface = RecordingSurface::a4(Dpi);
    PrintJob job(surface, PrintSettings{});
    CompanyLetterhead c = company();
    c.fax = u"01935 654321"_s;
    job.printReportHeading(c);
    // The address lines are joined into one line with spaces, its trailing break dropped, and
    // telephone and fax share a line.
    QCOMPARE(surface.textStrings(),
             (QStringList{u"VARNWELL MOTORS"_s, u"Vat Number:GB 123 4567 89"_s,
                          u"1 High Street Little Marston Somerset BA22 8XX"_s, u"Tel:01935 123456 Fax:01935 654321"_s}));
    const QList<RecordedItem> t = surface.texts();
    // The 20-point name takes a 100-pixel line, so the 10-point lines follow at 160, 210 and 260
    // and the position ends at 310.
    QCOMPARE(t.at(0).pos().y(), 60);
    QCOMPARE(t.at(1).pos().y(), 160);
    QCOMPARE(t.at(2).pos().y(), 210);
    QCOMPARE(t.at(3).pos().y(), 260);
    QCOMPARE(job.y(), 310);
    for (const RecordedItem &i : t)
        QVERIFY(qAbs(i.pos().x() + i.rect.width() / 2 - 1240) <= 1);

    // A long address never starts left of the left margin; no fax, no " Fax:".
    RecordingSurface wide = RecordingSurface::a4(Dpi);
    PrintJob wideJob(wide, PrintSettings{});
    // 130 characters of 20.83 pixels come to about 2708 pixels, wider than the 2360 pixels between
    // the margins.
    c.address = QString(130, u'A');
    c.fax.clear();
    wideJob.printReportHeading(c);
    // It is cut at the right margin rather than run off the paper.
    RecordedItem address;
    for (const RecordedItem &i : wide.texts())
        if (i.text.startsWith(u"AAAA"_s))
            address = i;
    QVERIFY(address.pos().x() >= 60);
    QVERIFY(address.right() <= 2420);
    QVERIFY(address.text.size() < 130);
    QCOMPARE(wide.countText(u"Tel:01935 123456"_s), 1);
}

void TestPrintJob::shouldPrintPageNumberAndContinuedAtTheirPlaces()
{
    RecordingSurface surface = RecordingSurface::a4(Dpi);
    PrintJob job(surface, settingsFrom(u"[INVOICE]\nINHBOTMARGIN=5\nBODYFONTSIZE=12"_s));
    job.setPrintFont(u"Arial"_s, 8, true);
    // Continued is right-aligned on the x given and drawn at the y given, in the 12-point body
    // font rather than the current 8-point font.
    job.printContinued(2000, 2500);
    job.printPageNumber();
    // A new page moves the position back to the 60-pixel top margin.
    QVERIFY(job.newPage());
    QCOMPARE(job.y(), 60);
    job.printPageNumber();

    const RecordedItem continued = surface.findText(u"Continued..."_s);
    QCOMPARE(continued.right(), 2000);
    QCOMPARE(continued.pos().y(), 2500);
    QCOMPARE(continued.font.pointSize, 12.0); // the body font
    // One line (60 px at 12 pt) above the bottom margin (3508 - 150).
    const RecordedItem page1 = surface.findText(u"Page 1"_s, 1);
    QCOMPARE(page1.right(), 2420);
    // The bottom margin of 5 tenths is 150 pixels, so its edge is 3358, and the page number sits
    // one 60-pixel line above it.
    QCOMPARE(page1.pos().y(), 3358 - 60);
    QCOMPARE(surface.findText(u"Page 2"_s, 2).pos().y(), 3358 - 60);
    // The font of the printout is given back afterwards.
    QCOMPARE(surface.font().family, u"Arial"_s);
    QCOMPARE(surface.font().pointSize, 8.0);
}

void TestPrintJob::shouldBreakTextAsAWrappingBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width"); // in characters of the fixed-pitch font
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("fits") << u"one two"_s << 10 << QStringList{u"one two"_s};
    QTest::newRow("breaks between words") << u"one two three"_s << 8 << QStringList{u"one two"_s, u"three"_s};
    QTest::newRow("keeps line breaks and empty lines")
        << u"one\r\n\r\ntwo\r\n"_s << 10 << QStringList{u"one"_s, QString(), u"two"_s};
    // A word wider than the box is split at the box width, five letters here, and the remainder
    // shares a line with the next word when it fits.
    QTest::newRow("long word broken between characters")
        << u"abcdefghijkl xy"_s << 5 << QStringList{u"abcde"_s, u"fghij"_s, u"kl xy"_s};
    // The run of spaces where the line breaks is dropped rather than carried to either line.
    QTest::newRow("spaces at a break are dropped") << u"abc   def"_s << 4 << QStringList{u"abc"_s, u"def"_s};
}

void TestPrintJob::shouldBreakTextAsAWrappingBox()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QStringList, lines);
    FixedPitchMetrics metrics;
    FontSpec font; // 10 pt: 5 px a character at 72 dpi
    // At 72 dpi a 10-point fixed-pitch character is 5 pixels wide, so a width of n characters is n
    // × 5 pixels.
    QCOMPARE(BreakIntoLines(text, metrics, font, 72, width * 5), lines);
}

void TestPrintJob::shouldFormatMoney_data()
{
    QTest::addColumn<qint64>("units");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << qint64(0) << 8 << u"   £0.00"_s;
    // Amounts are in ten-thousandths, so 123400 is 12.34, right-aligned and padded on the left to
    // eight characters.
    QTest::newRow("amount") << qint64(123400) << 8 << u"  £12.34"_s;
    // "£1,234.50" is nine characters, so a width of 8 is exceeded rather than cutting the amount.
    QTest::newRow("thousands") << qint64(12345000) << 8 << u"£1,234.50"_s;
    QTest::newRow("negative") << qint64(-123000) << 8 << u" -£12.30"_s;
    // 123450 is 12.345, rounded half up to 12.35.
    QTest::newRow("rounded half up") << qint64(123450) << 8 << u"  £12.35"_s;
    QTest::newRow("grand total") << qint64(12345000) << 10 << u" £1,234.50"_s;
    QTest::newRow("millions wider than the width") << qint64(12345678900) << 10 << u"£1,234,567.89"_s;
}

void TestPrintJob::shouldFormatMoney()
{
    QFETCH(qint64, units);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(FormatMoney(Money::fromTenThousandths(units), width, u"£"_s), expected);
}

void TestPrintJob::shouldFormatNumbersThroughDisplayMasks_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0.00") << 1234.5 << u"0.00"_s << u"1234.50"_s;
    QTest::newRow("#,##0.00") << 1234.5 << u"#,##0.00"_s << u"1,234.50"_s;
    QTest::newRow("##,##0.00") << 1234567.5 << u"##,##0.00"_s << u"1,234,567.50"_s;
    QTest::newRow("small with thousands mask") << 0.0 << u"#,##0.00"_s << u"0.00"_s;
    // -1234.125 rounds away from zero to -1,234.13, and 2.5 with the "0" mask gives 3 by the same
    // rule.
    QTest::newRow("negative, half away from zero") << -1234.125 << u"#,##0.00"_s << u"-1,234.13"_s;
    QTest::newRow("whole number") << 2.5 << u"0"_s << u"3"_s;
    // Optional "#" decimals drop trailing zeros, so 2.50 prints as 2.5.
    QTest::newRow("optional decimals") << 2.5 << u"0.##"_s << u"2.5"_s;
    QTest::newRow("literal text") << 12.0 << u"0.00 kg"_s << u"12.00 kg"_s;
    QTest::newRow("no mask") << 12.25 << QString() << u"12.25"_s;
}

void TestPrintJob::shouldFormatNumbersThroughDisplayMasks()
{
    QFETCH(double, value);
    QFETCH(QString, mask);
    QFETCH(QString, expected);
    QCOMPARE(FormatWithMask(value, mask), expected);
}

QTEST_GUILESS_MAIN(TestPrintJob)
#include "tst_printjob.moc"
