// SPDX-License-Identifier: GPL-3.0-or-later
// The layout check: every kind of printout, drawn on a recording surface whose text measures as
// wide as a printer's sans-serif capitals, under the default print settings and under unusual
// ones. No two texts may overlap, every text and rule lies inside the page margins, and no rule
// strikes through a text.
#include "TestStore.h"

#include "app/ReferenceData.h"
#include "customers/CustomerLabels.h"
#include "platform/Clock.h"
#include "print/PrintIni.h"
#include "print/PrintJob.h"
#include "print/Report.h"
#include "print/Surface.h"
#include "purchasing/OrderManager.h"
#include "sales/DocumentCalculations.h"
#include "sales/DocumentPrint.h"
#include "store/Store.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <string_view>

using namespace lumora;
using namespace lumora::sales;
using namespace Qt::StringLiterals;
using lumora::print::FixedPitchMetrics;
using lumora::print::RecordedItem;
using lumora::print::RecordingSurface;
using lumora::store::Row;
using lumora::test::TestStore;

namespace {

// Resolution of every recording surface in this file and the scale used by mmToPx, so the report
// margins and the surface pixels are measured in the same unit.
constexpr int kDpi = 300;

/// About as wide as the capitals and bold digits of a printer's sans-serif font.
FixedPitchMetrics wideMetrics()
{
    return FixedPitchMetrics(0.65, 0.72);
}

// Turns a decimal text into a Money held in a QVariant, so store rows and report rows carry Money
// values rather than text or doubles.
QVariant mv(const char *text)
{
    return QVariant::fromValue(Money::fromString(QString::fromLatin1(text)));
}

// One history line for Fixture::issue. With the defaults, Line{1, "12.00"} is a single OIL FILTER
// at 12.00 with 20 per cent VAT; only lines of type "s1" are given the stocked part ID ABC000001.
struct Line {
    double quantity;
    const char *price;
    const char *type = "s1";
    const char *stockNo = "FILTER-1";
    const char *description = "OIL FILTER";
    double vatRate = 20;
};

/// The print area of a page: margins inside the paper.
struct Area {
    // These are pixels of the surface. right and bottom are exclusive edges: a text whose last
    // pixel column is right - 1 still fits.
    int left, top, right, bottom;
};

/// Where a text really stands: the padding spaces of money formats take no ink.
QRect inked(const RecordedItem &t, const RecordingSurface &s)
{
    // lead counts only leading spaces. trimmed() also drops trailing whitespace, so trailing
    // padding adds nothing to the width.
    const QString text = t.text;
    qsizetype lead = 0;
    while (lead < text.size() && text.at(lead) == QLatin1Char(' '))
        ++lead;
    const QString trimmed = text.trimmed();
    // The start moves right by the measured width of the leading spaces in the same font. For "
    // 12.00", x shifts by the width of three spaces and the width is that of "12.00".
    const int x = t.rect.x() + s.metrics().textWidth(t.font, text.left(lead), s.dpiX());
    return QRect(x, t.rect.y(), s.metrics().textWidth(t.font, trimmed, s.dpiX()), t.rect.height());
}

/// Every fault of the layout, one line each; empty when the page is sound.
QStringList layoutFaults(const RecordingSurface &s, const Area &area)
{
    QStringList faults;
    // Pages are numbered from 1 up to pageCount. Each page is checked on its own, so texts on
    // different pages are never compared.
    for (int page = 1; page <= s.pageCount(); ++page) {
        QList<QPair<QRect, QString>> texts;
        // Blank or all-space texts leave no ink and are skipped entirely, both here and in the
        // rule check.
        for (const RecordedItem &t : s.texts(page))
            if (!t.text.trimmed().isEmpty())
                texts.append({inked(t, s), t.text.trimmed()});
        // QRect::right() is left + width - 1, hence the +1 before comparing with the exclusive
        // edge. The same applies to bottom().
        for (const auto &[r, text] : texts)
            if (r.left() < area.left || r.right() + 1 > area.right || r.top() < area.top || r.bottom() + 1 > area.bottom)
                faults << u"page %1: \"%2\" leaves the margins (%3,%4 %5x%6)"_s.arg(page).arg(text).arg(r.x()).arg(r.y())
                              .arg(r.width()).arg(r.height());
        // Each pair is compared once (j > i). QRect::intersects needs a shared area, so a text
        // ending at y 130 and one starting at y 130 do not count as overlapping.
        for (qsizetype i = 0; i < texts.size(); ++i)
            for (qsizetype j = i + 1; j < texts.size(); ++j)
                if (texts[i].first.intersects(texts[j].first))
                    faults << u"page %1: \"%2\" overlaps \"%3\""_s.arg(page).arg(texts[i].second, texts[j].second);
        // A rule's endpoints are read from its recorded rect as top-left and bottom-right. Unlike
        // texts, rules are compared with the area edges inclusively.
        for (const RecordedItem &l : s.itemsOf(RecordedItem::Kind::Line, page)) {
            const QPoint a = l.rect.topLeft();
            const QPoint b = l.rect.bottomRight();
            if (std::min(a.x(), b.x()) < area.left || std::max(a.x(), b.x()) > area.right
                || std::min(a.y(), b.y()) < area.top || std::max(a.y(), b.y()) > area.bottom)
                faults << u"page %1: a rule leaves the margins"_s.arg(page);
            // Only horizontal rules are tested for striking through text. Vertical and sloping
            // rules are checked against the margins only.
            if (a.y() != b.y())
                continue;
            // The rule must lie strictly inside the text's height. For a text at top 100 with
            // height 30, rules at y 100 or y 130 pass and y 115 is a fault. The rule's x span must
            // also overlap the text's inked span.
            for (const auto &[r, text] : texts)
                if (a.y() > r.top() && a.y() < r.top() + r.height() && std::max(a.x(), b.x()) > r.left()
                    && std::min(a.x(), b.x()) < r.left() + r.width())
                    faults << u"page %1: a rule strikes through \"%2\""_s.arg(page).arg(text);
        }
    }
    return faults;
}

/// A garage with long details, customers, a vehicle, issued invoices of every kind, an open
/// document for the estimate and job sheets, and a supplier order.
struct Fixture {
    // ts provides the test store that s is opened on; s must outlive every printout made from this
    // fixture.
    TestStore ts;
    std::unique_ptr<store::Store> s;
    // A fixed clock, so the dates printed on documents are the same on every run.
    platform::FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(10, 30))};

    // The schema is created and initialised before the System row is updated or anything is
    // inserted. The System details are deliberately long to stress the heading layout, and Group
    // Labour and PrintList are switched on for every printout.
    Fixture()
    {
        s = ts.openWithSchema();
        InitializeStore(*s);
        s->update(u"System"_s,
                  Row{{u"Company"_s, u"VARNWELL MOTORS AND COMMERCIAL VEHICLE SERVICES"_s},
                      {u"VAT Reg No"_s, u"GB123456789"_s},
                      {u"Address"_s, u"UNIT 14 WESTFIELD TRADING ESTATE\r\nLONG SUTTON ROAD\r\nYEOVIL\r\nSOMERSET BA21 5XX"_s},
                      {u"Phone"_s, u"01935 123456"_s},
                      {u"Fax"_s, u"01935 654321"_s},
                      {u"Mobile"_s, u"07700 900123"_s},
                      {u"E-Mail"_s, u"ACCOUNTS@VARNWELLMOTORS.CO.UK"_s},
                      {u"URL"_s, u"WWW.VARNWELLMOTORS.CO.UK"_s},
                      {u"Invoice Terms"_s,
                       u"GOODS REMAIN OUR PROPERTY UNTIL PAID FOR IN FULL. PAYMENT IS DUE WITHIN THIRTY DAYS OF THE "
                       "INVOICE DATE. ELECTRICAL PARTS CANNOT BE RETURNED ONCE FITTED. A CHARGE OF FIFTEEN PER CENT "
                       "IS MADE FOR RETURNED GOODS."_s},
                      {u"Quote Terms"_s, u"THIS ESTIMATE IS VALID FOR 30 DAYS AND IS SUBJECT TO PARTS AVAILABILITY."_s},
                      {u"Group Labour"_s, true},
                      {u"PrintList"_s, true}},
                  {});
        // Customer 200 is the customer of the open document 1001 and of every issued invoice.
        s->insert(u"Customer"_s, Row{{u"Customer ID"_s, 200}, {u"Name"_s, u"NORTHERN ROAD HAULAGE AND TRANSPORT"_s},
                                     {u"Terms #"_s, u"t0"_s}, {u"+/-"_s, u"+"_s}, {u"Adjustment %"_s, 0},
                                     {u"Charge Vat"_s, true}});
        s->insert(u"Stock"_s, Row{{u"Part ID"_s, u"ABC000001"_s}, {u"Stock #"_s, u"FILTER-1"_s},
                                  {u"Retail Price"_s, mv("12.00")}, {u"Trade Price"_s, mv("10.00")},
                                  {u"ListPrice"_s, mv("15.00")}, {u"Bin"_s, u"A12-TOP"_s}, {u"Stock In Hand"_s, 1234.5},
                                  {u"Vat Code"_s, u"v1"_s}});
        s->insert(u"Vehicles"_s, Row{{u"CustID"_s, 200}, {u"RegNo"_s, u"AB12CDE"_s}, {u"VinNo"_s, u"WVWZZZ1KZ8W123456"_s},
                                     {u"Make"_s, u"VOLKSWAGEN"_s}, {u"Model"_s, u"TRANSPORTER6"_s},
                                     {u"Year"_s, u"2019"_s}, {u"Month"_s, u"06"_s}, {u"Colour"_s, u"CANDY WHITE"_s},
                                     {u"Engine"_s, u"2.0 TDI150"_s}, {u"Transmission"_s, u"DSG"_s}});
        // Open document 1001, at location "W", is the one the estimate, job sheet and picking list
        // printouts use.
        s->insert(u"Invhead"_s, Row{{u"Invoice #"_s, 1001}, {u"Customer ID"_s, 200}, {u"Location"_s, u"W"_s},
                                    {u"Reference"_s, u"AB12CDE"_s}, {u"Mileage"_s, 142000},
                                    {u"Invoice Address"_s, u"UNIT 7 THE OLD STATION GOODS YARD\r\nSHERBORNE"_s},
                                    {u"Shipping Address"_s, u"DELIVER TO THE REAR LOADING BAY GATE B\r\nSHERBORNE"_s},
                                    {u"Date"_s, QDate(2024, 3, 1)}});
        // Line numbers for document 1001 start at 1 and are post-incremented by each call of open.
        double n = 1;
        // Every open line gets unit price 45.00 and cost 6.00. The last one, of type s8, has
        // quantity zero.
        auto open = [&](double qty, const char *type, const char *stockNo, const char *description, const char *partId) {
            s->insert(u"InvLine"_s, Row{{u"Invoice #"_s, 1001}, {u"Line #"_s, n++}, {u"Quantity"_s, qty},
                                        {u"Part ID"_s, QString::fromLatin1(partId)}, {u"Stock #"_s, QString::fromLatin1(stockNo)},
                                        {u"Vat Code"_s, u"v1"_s}, {u"Description"_s, QString::fromLatin1(description)},
                                        {u"Type #"_s, QString::fromLatin1(type)}, {u"Unit Price"_s, mv("45.00")},
                                        {u"Cost Price"_s, mv("6.00")}});
        };
        open(2.25, "s1", "FILTER-1", "OIL FILTER FOR 2.0 TDI ENGINES LONG LIFE", "ABC000001");
        open(1000, "s0", "WASHER-M8-ZINCPK", "WASHERS M8 ZINC PLATED", "");
        open(3.25, "s2", "LABOUR", "SERVICE AND INSPECTION", "");
        open(0, "s8", "NOTE", "CHECK FRONT BRAKE PADS AND DISCS NEXT TM", "");
    }

    /// Writes an issued invoice with its totals from the lines.
    void issue(int documentNo, const std::vector<Line> &lines, const QString &shipTo = {}, const char *payment = "p4")
    {
        // The header totals are summed from the same LineGoods and LineVat calls as the lines. A
        // line whose goods cannot be computed counts as zero.
        Money goods;
        Money vat;
        double lineNo = 1;
        for (const Line &l : lines) {
            const Money lineGoods = LineGoods(l.quantity, Money::fromString(QString::fromLatin1(l.price))).value_or(Money());
            goods += lineGoods;
            vat += LineVat(l.vatRate, lineGoods);
            s->insert(u"HistLine"_s, Row{{u"Invoice #"_s, documentNo}, {u"Line #"_s, lineNo++},
                                         {u"Quantity"_s, l.quantity}, {u"Stock #"_s, QString::fromLatin1(l.stockNo)},
                                         {u"Unit Price"_s, mv(l.price)}, {u"Vat Rate Applied"_s, l.vatRate},
                                         {u"Part ID"_s, QString::fromLatin1(std::string_view(l.type) == "s1" ? "ABC000001" : "")},
                                         {u"Description"_s, QString::fromLatin1(l.description)},
                                         {u"Vat Code"_s, u"v1"_s}, {u"Type #"_s, QString::fromLatin1(l.type)}});
        }
        // The printed invoice number is 40000 + documentNo, so document 7 prints as 40007. Dated 4
        // March, the day before the fixture clock.
        s->insert(u"Histhead"_s, Row{{u"Invoice #"_s, documentNo}, {u"Invoice Date"_s, QDate(2024, 3, 4)},
                                     {u"Invoice No"_s, 40000 + documentNo},
                                     {u"Invoice Goods Total"_s, QVariant::fromValue(goods)},
                                     {u"Invoice Vat Total"_s, QVariant::fromValue(vat)}, {u"Customer ID"_s, 200},
                                     {u"CustomerName"_s, u"NORTHERN ROAD HAULAGE AND TRANSPORT"_s},
                                     {u"Invoice Address"_s, u"UNIT 7 THE OLD STATION GOODS YARD WESTBURY ROAD\r\nSHERBORNE\r\nDORSET DT9 3XX"_s},
                                     {u"Shipping Address"_s, shipTo},
                                     {u"Reference"_s, u"AB12CDE"_s}, {u"Mileage"_s, 142000},
                                     {u"Payment Code"_s, QString::fromLatin1(payment)}, {u"Location"_s, u"E"_s}});
    }

    // Saved before a printout is prepared, so DocumentPrint and LoadPrintSettings read these
    // settings. An empty text gives the default row.
    void setPrintIni(const QString &ini) { print::SavePrintIni(*s, ini); }

    // The currency symbol is set on each returned context, so every printout shows pound signs.
    DocumentPrintContext context() const
    {
        DocumentPrintContext c(*s, clock);
        c.currencySymbol = u"£"_s;
        return c;
    }
};

/// The print area of a document printout with its settings.
Area areaOf(const RecordingSurface &surface, const print::PrintSettings &settings)
{
    // The area comes from the same page geometry as the settings of the printout itself, so rows
    // such as "wide margins" move the edges each text is checked against.
    const print::PageGeometry g =
        print::PageGeometry::compute(surface.pageSize(), surface.dpiX(), surface.dpiY(), settings);
    return Area{g.left, g.top, g.rightEdge(), g.bottomEdge()};
}

int mmToPx(double mm)
{
    // Rounded to the nearest pixel, so 210 mm at 300 dpi is 63000 / 25.4 = 2480.3, giving 2480 px.
    return int(std::lround(mm * kDpi / 25.4));
}

/// Prints a document of the fixture; its print area is stored in `area`.
using Printout = std::function<RecordingSurface(Fixture &, Area &)>;

// The document must already be issued. A failed prepare aborts the whole test run with the
// outcome's message rather than failing one row.
RecordingSurface printInvoice(Fixture &f, Area &area, int documentNo, int copies = 1)
{
    RecordingSurface surface = RecordingSurface::a4(kDpi, wideMetrics());
    DocumentPrint p(f.context());
    const Outcome o = p.prepareInvoice(documentNo);
    if (!o.isDone())
        qFatal("%s", qPrintable(o.message));
    // copies is passed to draw; the area is read after drawing, from the settings the print
    // actually used.
    p.draw(surface, copies);
    area = areaOf(surface, p.settings());
    return surface;
}

// Each printout issues its own document number (1 to 7) or uses open document 1001. The row names
// are the keys the data function sorts.
QHash<QString, Printout> documents()
{
    QHash<QString, Printout> d;
    // Seventy long lines force the invoice onto further pages, and two copies are drawn.
    d.insert(u"long invoice"_s, [](Fixture &f, Area &a) {
        std::vector<Line> lines;
        for (int i = 0; i < 70; ++i)
            lines.push_back(Line{1, "12.00", "s1", "FILTER-1", "OIL FILTER FOR 2.0 TDI ENGINES LONG LIFE"});
        f.issue(1, lines);
        return printInvoice(f, a, 1, 2);
    });
    d.insert(u"invoice over 10,000"_s, [](Fixture &f, Area &a) {
        f.issue(2, {Line{1, "11568.58", "s0", "ENGINE-2.0TDI-RC", "RECONDITIONED ENGINE"}});
        return printInvoice(f, a, 2);
    });
    // Twelve at 9999.99 gives goods of 119999.88, so totals run to six digits before the decimal
    // point.
    d.insert(u"invoice over 100,000"_s, [](Fixture &f, Area &a) {
        f.issue(3, {Line{12, "9999.99", "s0", "GEARBOX-DSG7", "GEARBOX"}});
        return printInvoice(f, a, 3);
    });
    d.insert(u"two-decimal quantities"_s, [](Fixture &f, Area &a) {
        f.issue(4, {Line{3.25, "45.00", "s0", "LABOUR", "LABOUR"}, Line{1000.75, "0.12", "s0", "WASHER-M8-ZINCPK", "WASHER"},
                    Line{12.5, "1.20", "s1", "FILTER-1", "OIL FILTER"}});
        return printInvoice(f, a, 4);
    });
    d.insert(u"long addresses and ship-to lines"_s, [](Fixture &f, Area &a) {
        f.issue(5, {Line{1, "12.00"}},
                u"FAO WORKSHOP MANAGER NORTHERN ROAD HAULAGE DEPOT\r\nUNIT 99 THE VERY LONG INDUSTRIAL ESTATE ROAD NAME\r\nSHERBORNE"_s);
        return printInvoice(f, a, 5);
    });
    d.insert(u"grouped labour at two VAT rates"_s, [](Fixture &f, Area &a) {
        f.issue(6, {Line{1, "100.00", "s2", "LABOUR", "SERVICE", 20}, Line{1, "50.00", "s2", "LABOUR", "MOT TEST", 0},
                    Line{1, "12.00"}});
        return printInvoice(f, a, 6);
    });
    // -2.5 × 1234.56 gives goods of -3086.40: a negative total printed with two copies.
    d.insert(u"credit"_s, [](Fixture &f, Area &a) {
        f.issue(7, {Line{-2.5, "1234.56", "s1", "FILTER-1", "RETURNED OIL FILTERS"}});
        return printInvoice(f, a, 7, 2);
    });
    d.insert(u"estimate"_s, [](Fixture &f, Area &a) {
        RecordingSurface surface = RecordingSurface::a4(kDpi, wideMetrics());
        DocumentPrint p(f.context());
        if (!p.prepareEstimate(1001).isDone())
            qFatal("no estimate");
        p.draw(surface);
        a = areaOf(surface, p.settings());
        return surface;
    });
    // Location "W" prints the job sheet and "P" the picking list. The lambda captures location by
    // value because the loop variable ends with the loop.
    for (const QString &location : {u"W"_s, u"P"_s}) {
        d.insert(location == u"W"_s ? u"job sheet with a vehicle"_s : u"picking list"_s, [location](Fixture &f, Area &a) {
            // Sixty extra lines numbered 100 to 159 on document 1001 carry the list past one page.
            // They are added inside the lambda, so only these two rows get them.
            for (int i = 0; i < 60; ++i)
                f.s->insert(u"InvLine"_s, Row{{u"Invoice #"_s, 1001}, {u"Line #"_s, 100.0 + i}, {u"Quantity"_s, 1.5},
                                              {u"Part ID"_s, u"ABC000001"_s}, {u"Vat Code"_s, u"v1"_s},
                                              {u"Description"_s, u"OIL FILTER FOR 2.0 TDI ENGINES LONG LIFE"_s},
                                              {u"Type #"_s, u"s1"_s}});
            RecordingSurface surface = RecordingSurface::a4(kDpi, wideMetrics());
            DocumentPrintContext ctx = f.context();
            // Turns pricing on for the picking list, adding price columns to the widths being
            // checked.
            ctx.switches.pricePickList = true;
            DocumentPrint p(ctx);
            if (!p.prepareJobSheet(1001, location).isDone())
                qFatal("no job sheet");
            p.draw(surface);
            a = areaOf(surface, p.settings());
            return surface;
        });
    }
    // Ninety lines with the widest values tried here: quantity 1000, a sixteen-letter part number
    // and 12345.67 each.
    d.insert(u"order sheet"_s, [](Fixture &f, Area &a) {
        purchasing::OrderSheet sheet;
        sheet.supplier = u"FAST"_s;
        sheet.supplierName = u"FASTPARTS DISTRIBUTION LIMITED"_s;
        sheet.address = u"UNIT 22 THE LONG DISTRIBUTION PARK ESTATE ROAD\r\nBRISTOL\r\nBS1 1XX"_s;
        sheet.phone1 = u"0117 123456"_s;
        sheet.phone2 = u"0117 654321"_s;
        sheet.fax = u"0117 999999"_s;
        sheet.orderNumber = 123456;
        sheet.at = f.clock.now();
        for (int i = 0; i < 90; ++i) {
            purchasing::OrderLine l;
            l.qty = 1000;
            l.partNo = u"ABCDEFGHIJKLMNOP"_s;
            l.partPrice = Money::fromString(u"12345.67"_s);
            l.description = u"OIL FILTER FOR 2.0 TDI ENGINES LONG LIFE"_s;
            sheet.lines.push_back(l);
        }
        // The order sheet takes its settings from the ORDER section of the saved ini, and its area
        // from those same settings.
        const print::PrintSettingsResult settings = print::LoadPrintSettings(print::ReadPrintIni(*f.s), u"ORDER"_s);
        RecordingSurface surface = RecordingSurface::a4(kDpi, wideMetrics());
        purchasing::LayOutOrderSheet(sheet, surface, settings.settings, u"£"_s, u"dd/MM/yyyy"_s);
        a = areaOf(surface, settings.settings);
        return surface;
    });
    return d;
}

/// A report laid out on its own paper; its print area from its own margins.
RecordingSurface layOutReport(const print::Report &report, Area &a, const QDateTime &now)
{
    // The surface takes the report's own paper size at kDpi, not A4.
    const QSizeF mm = report.page.sizeMm();
    RecordingSurface surface(QSize(mmToPx(mm.width()), mmToPx(mm.height())), kDpi, kDpi, wideMetrics());
    print::ReportContext ctx;
    ctx.now = now;
    print::LayoutReport(report, surface, ctx);
    // Right and bottom edges are the page size less the report's right and bottom margins in
    // pixels.
    a = Area{mmToPx(report.page.leftMm), mmToPx(report.page.topMm), surface.pageSize().width() - mmToPx(report.page.rightMm),
             surface.pageSize().height() - mmToPx(report.page.bottomMm)};
    return surface;
}

} // namespace

// Two data-driven tests: document printouts under several print settings, and reports on their own
// paper.
class TestPrintLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shouldKeepEveryPrintedTextClearOfTheOthers_data();
    void shouldKeepEveryPrintedTextClearOfTheOthers();
    void shouldKeepEveryReportTextClearOfTheOthers_data();
    void shouldKeepEveryReportTextClearOfTheOthers();
};

void TestPrintLayout::shouldKeepEveryPrintedTextClearOfTheOthers_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("ini");

    // Each settings row is crossed with every document. The "default" row saves an empty ini.
    const std::pair<const char *, QString> settings[] = {
        {"default", QString()},
        {"line space", u"[GLOBAL]\r\nINHLINESPACE=1\r\n"_s},
        {"style 1", u"[INVOICE]\r\nSTYLE=1\r\n"_s},
        {"large fonts", u"[GLOBAL]\r\nBODYFONTSIZE=12\r\nHEADFONTSIZE1=28\r\nHEADFONTSIZE2=12\r\nHEADFONTSIZE3=16\r\n"
                        "TERMSFONTSIZE=12\r\n"_s},
        {"wide margins", u"[GLOBAL]\r\nINHLHSMARGIN=6\r\nINHRHSMARGIN=6\r\nINHTOPMARGIN=5\r\nINHBOTMARGIN=5\r\nINHTABPOS=5\r\n"_s},
    };
    // QHash keys come in no fixed order; sorting keeps the row order and names stable from run to
    // run.
    QStringList names = documents().keys();
    names.sort();
    for (const auto &[label, ini] : settings)
        for (const QString &name : names)
            QTest::addRow("%s, %s", qPrintable(name), label) << name << ini;
}

void TestPrintLayout::shouldKeepEveryPrintedTextClearOfTheOthers()
{
    QFETCH(QString, document);
    QFETCH(QString, ini);
    // A fresh fixture per row, so documents issued or lines added for one row never reach another.
    Fixture f;
    f.setPrintIni(ini);
    Area area{};
    const RecordingSurface surface = documents().value(document)(f, area);

    // Guards against an empty printout passing because it has nothing to overlap.
    QVERIFY(!surface.texts().isEmpty());
    const QStringList faults = layoutFaults(surface, area);
    // Only the first twelve faults are shown, keeping the failure message readable.
    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 12).join(u'\n')));
}

void TestPrintLayout::shouldKeepEveryReportTextClearOfTheOthers_data()
{
    QTest::addColumn<int>("kind");
    // The number selects the report in the test function. Kinds 2 and 3 differ only in the label
    // style.
    QTest::newRow("sample report") << 0;
    QTest::newRow("top customers") << 1;
    QTest::newRow("labels two across") << 2;
    QTest::newRow("labels three across") << 3;
}

void TestPrintLayout::shouldKeepEveryReportTextClearOfTheOthers()
{
    QFETCH(int, kind);
    print::Report report;
    if (kind == 0) {
        // An extra-long title, plus eighty rows of wide values.
        report = print::SampleReport(u"VARNWELL MOTORS AND COMMERCIAL VEHICLE SERVICES OF SOMERSET AND DORSET"_s);
        for (int i = 0; i < 80; ++i)
            report.rows.push_back(Row{{u"PartNo"_s, u"ABCDEFGHIJKLMNOP"_s},
                                      {u"Description"_s, u"OIL FILTER FOR 2.0 TDI ENGINES WITH LONG LIFE SERVICE"_s},
                                      {u"Qty"_s, 1000},
                                      {u"Value"_s, mv("12345.67")}});
    } else if (kind == 1) {
        // A hundred rows with six-digit spends; 12 is passed to TopCustomersReport as it stands.
        std::vector<customers::SpendRow> rows;
        for (int i = 0; i < 100; ++i)
            rows.push_back({u"NORTHERN ROAD HAULAGE AND TRANSPORT"_s, Money::fromString(u"123456.78"_s)});
        report = customers::TopCustomersReport(rows, 12, u"VARNWELL MOTORS AND COMMERCIAL VEHICLE SERVICES"_s);
    } else {
        std::vector<customers::CustomerListRow> rows;
        // Thirty customers, IDs 200 to 229, each with a three-line address.
        for (int i = 0; i < 30; ++i)
            rows.push_back({200 + i, u"NORTHERN ROAD HAULAGE AND TRANSPORT"_s,
                            u"UNIT 7 THE OLD STATION GOODS YARD WESTBURY ROAD\r\nSHERBORNE\r\nDORSET DT9 3XX"_s, {}, {}, {}});
        report = customers::CustomerLabelReport(rows, kind == 2 ? customers::LabelStyle::TwoAcross
                                                                : customers::LabelStyle::ThreeAcross);
    }
    Area area{};
    // The same moment as the fixture clock, so any printed date or time stays fixed.
    const RecordingSurface surface = layOutReport(report, area, QDateTime(QDate(2024, 3, 5), QTime(10, 30)));

    QVERIFY(!surface.texts().isEmpty());
    const QStringList faults = layoutFaults(surface, area);
// As with documents, only the first twelve faults are reported.
QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 12).join(u'\n')));
}

// Runs on QCoreApplication: the recording surface and fixed-pitch metrics need no display.
QTEST_GUILESS_MAIN(TestPrintLayout)
#include "tst_printlayout.moc"
