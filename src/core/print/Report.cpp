// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/Report.h"

#include "base/Money.h"
#include "print/NumberFormat.h"

#include <QRegularExpression>
#include <QTextDocument>

#include <cmath>

namespace lumora::print {

// Any paper other than A4 is taken as 215.9 by 279.4 mm; landscape swaps width and height.
QSizeF ReportPage::sizeMm() const
{
    const QSizeF portrait = paper == Paper::A4 ? QSizeF(210.0, 297.0) : QSizeF(215.9, 279.4);
    return orientation == Orientation::Portrait ? portrait : portrait.transposed();
}

// Find-or-create: heightMm is used only when the kind has no band yet, and a later call with
// another height leaves the first height in place.
ReportBand &Report::band(BandKind kind, double heightMm)
{
    for (ReportBand &b : m_bands)
        if (b.kind == kind)
            return b;
    m_bands.push_back(ReportBand{kind, heightMm, {}});
    return m_bands.back();
}

// Returns the first band of that kind, or nullptr when the report has none.
const ReportBand *Report::findBand(BandKind kind) const
{
    for (const ReportBand &b : m_bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

// Adding to a kind that has no band yet creates that band.
ReportItem &Report::add(BandKind kind, ReportItem item)
{
    ReportBand &b = band(kind);
    b.items.push_back(std::move(item));
    return b.items.back();
}

ReportItem &Report::addText(BandKind band, const QRectF &mm, const QString &caption, Align align)
{
    ReportItem i;
    i.kind = ItemKind::Text;
    i.mm = mm;
    i.text = caption;
    i.align = align;
    return add(band, i);
}

ReportItem &Report::addField(BandKind band, const QRectF &mm, const QString &field, const QString &mask, Align align)
{
    ReportItem i;
    i.kind = ItemKind::Field;
    i.mm = mm;
    i.field = field;
    i.mask = mask;
    i.align = align;
    return add(band, i);
}

// Rich text always stretches, so its band grows to fit the plain text taken from the memo.
ReportItem &Report::addRichText(BandKind band, const QRectF &mm, const QString &field)
{
    ReportItem i;
    i.kind = ItemKind::RichText;
    i.mm = mm;
    i.field = field;
    i.stretch = true;
    return add(band, i);
}

ReportItem &Report::addSum(BandKind band, const QRectF &mm, const QString &field, const QString &mask, Align align)
{
    ReportItem i;
    i.kind = ItemKind::Sum;
    i.mm = mm;
    i.field = field;
    i.mask = mask;
    i.align = align;
    return add(band, i);
}

// Prints the time of the printout from the context, not a value from a row.
ReportItem &Report::addDate(BandKind band, const QRectF &mm, bool withTime, Align align)
{
    ReportItem i;
    i.kind = withTime ? ItemKind::DateTime : ItemKind::Date;
    i.mm = mm;
    i.align = align;
    return add(band, i);
}

ReportItem &Report::addLines(BandKind band, const QRectF &mm, const QString &text)
{
    ReportItem i;
    i.kind = ItemKind::Lines;
    i.mm = mm;
    i.text = text;
    i.stretch = true;
    return add(band, i);
}

ReportItem &Report::addChart(BandKind band, const QRectF &mm, const ChartData &chart)
{
    ReportItem i;
    i.kind = ItemKind::Chart;
    i.mm = mm;
    i.chart = chart;
    return add(band, i);
}

// An empty logLine falls back to "Report printed - " followed by the report name.
QString Report::printedLogLine() const
{
    return logLine.isEmpty() ? QStringLiteral("Report printed - ") + name : logLine;
}

// RTF memos, recognised by their "{\rtf" start, are stripped by the patterns below; text Qt judges
// to be rich is rendered through QTextDocument; anything else is returned as it is.
QString PlainTextOfMemo(const QString &memo)
{
    if (memo.startsWith(QLatin1String("{\\rtf"))) {
        // Enough of RTF for a memo: paragraphs become line breaks, groups of destinations,
        // control words and braces go.
        QString t = memo;
        // Removes {\*...} destination groups; only groups with no braces inside them match.
        t.replace(QRegularExpression(QStringLiteral("\\{\\\\\\*[^{}]*\\}")), QString());
        // Removes the font, colour and style tables, allowing one level of nested groups inside
        // them.
        t.replace(QRegularExpression(QStringLiteral("\\{\\\\(fonttbl|colortbl|stylesheet)[^{}]*(\\{[^{}]*\\}[^{}]*)*\\}")), QString());
        // Turns \par and \pard, with one following space, into a line break before other control
        // words are stripped.
        t.replace(QRegularExpression(QStringLiteral("\\\\par[d]?\\b ?")), QStringLiteral("\n"));
        // Escapes of the form \'xx are removed together with their two hex digits.
        t.replace(QRegularExpression(QStringLiteral("\\\\'([0-9a-fA-F]{2})")), QString());
        // Drops any other control word with an optional signed number and one trailing space;
        // braces go last, once the patterns above no longer need them.
        t.replace(QRegularExpression(QStringLiteral("\\\\[a-zA-Z]+-?[0-9]* ?")), QString());
        t.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
        return t.trimmed();
    }
    if (Qt::mightBeRichText(memo)) {
        QTextDocument doc;
        doc.setHtml(memo);
        return doc.toPlainText();
    }
    return memo;
}

// Invalid and null values give an empty text; Money without a mask shows two decimals; numbers use
// the mask when one is given; dates and times use the context's formats; a bool shows as True or
// False.
QString ReportValueText(const QVariant &value, const QString &mask, const ReportContext &context)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.canConvert<Money>() && value.metaType() == QMetaType::fromType<Money>()) {
        const Money m = value.value<Money>();
        return mask.isEmpty() ? m.toString(2) : FormatWithMask(m.toDouble(), mask);
    }
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        // For example an Int 3 with no mask gives "3"; with "#,##0.00" it goes through
        // FormatWithMask as 3.0.
        return mask.isEmpty() ? value.toString() : FormatWithMask(value.toDouble(), mask);
    case QMetaType::QDate:
        return value.toDate().toString(context.dateFormat);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(context.dateFormat + QLatin1Char(' ') + context.timeFormat);
    case QMetaType::QTime:
        return value.toTime().toString(context.timeFormat);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

namespace {

/// A running total that stays exact for money and is a plain sum otherwise.
struct Total {
    Money money;
    double number = 0;
    bool isMoney = false;

    void add(const QVariant &v)
    {
        if (!v.isValid() || v.isNull())
            return;
        if (v.metaType() == QMetaType::fromType<Money>()) {
            isMoney = true;
            money += v.value<Money>();
        } else {
            number += v.toDouble();
        }
    }
    // In a mixed total the plain part is converted to Money and added, so the result comes from
    // the exact money sum.
    double value() const { return isMoney ? (money + Money::fromDouble(number)).toDouble() : number; }
};

// Lays out a report in device pixels: the title on the first page, the column header on each page,
// detail rows flowing down the columns and then onto new pages, and the summary after the lowest
// column.
class Layout {
public:
    Layout(const Report &report, Surface &surface, const ReportContext &context)
        : m_report(report), m_surface(surface), m_context(context)
    {
        // Example: an A4 page 2480 pixels wide at 300 dpi with 15 mm margins gives left 177 and
        // right 2303; two columns with a 5 mm (59 pixel) gap are (2303 - 177 - 59) / 2 = 1033
        // pixels wide.
        const QSize size = surface.pageSize();
        m_left = px(report.page.leftMm);
        m_right = size.width() - px(report.page.rightMm);
        m_top = py(report.page.topMm);
        m_bottom = size.height() - py(report.page.bottomMm);
        m_columns = std::max(1, report.page.columns);
        m_gap = px(report.page.columnGapMm);
        m_columnWidth = (m_right - m_left - (m_columns - 1) * m_gap) / m_columns;
    }

    // With no rows and printIfEmpty off, nothing is drawn and produced stays false.
    ReportLayoutResult run()
    {
        ReportLayoutResult result;
        if (m_report.rows.empty() && !m_report.printIfEmpty)
            return result;
        result.produced = true;
        startPage(true);
        const ReportBand *detail = m_report.findBand(BandKind::Detail);
        for (const store::Row &row : m_report.rows) {
            if (m_surface.isAborted())
                break;
            // Every row counts towards the totals before its band is drawn, so a SUM item in the
            // detail band shows the running total including the current row, and sums are kept
            // even when there is no detail band.
            for (auto &[field, total] : m_totals)
                total.add(row.value(field));
            if (!detail)
                continue;
            const int h = bandHeight(*detail, &row, m_columnWidth);
            // Moving on only when something already stands below the headers means a band taller
            // than the whole column is drawn at its top rather than moving on forever.
            if (m_y + h > m_bottom && m_y > m_detailTop) {
                if (m_column + 1 < m_columns) {
                    ++m_column;
                    m_y = m_detailTop;
                } else if (!nextPage()) {
                    break;
                }
            }
            drawBand(*detail, &row, m_left + m_column * (m_columnWidth + m_gap), m_y, m_columnWidth);
            m_y += h;
            m_lowest = std::max(m_lowest, m_y);
        }
        // The summary spans the full width and starts below the lowest column, so with several
        // columns it never overlaps the rows of a longer column.
        if (const ReportBand *summary = m_report.findBand(BandKind::Summary); summary && !m_surface.isAborted()) {
            m_y = std::max(m_y, m_lowest);
            const int h = bandHeight(*summary, nullptr, m_right - m_left);
            // This call's result is not tested; the abort check that follows decides whether the
            // summary is drawn.
            if (m_y + h > m_bottom && m_y > m_detailTop)
                nextPage();
            if (!m_surface.isAborted())
                drawBand(*summary, nullptr, m_left, m_y, m_right - m_left);
        }
        result.pages = m_surface.pageNumber();
        result.aborted = m_surface.isAborted();
        return result;
    }

    /// Every field a SUM item totals, known before the walk starts.
    void collectTotals()
    {
        for (BandKind kind : {BandKind::Title, BandKind::ColumnHeader, BandKind::Detail, BandKind::Summary})
            if (const ReportBand *b = m_report.findBand(kind))
                for (const ReportItem &i : b->items)
                    if (i.kind == ItemKind::Sum)
                        m_totals.push_back({i.field, Total{}});
    }

private:
    // Rounds to the nearest pixel: 15 mm at 300 dpi is 177.17, so 177.
    int px(double mm) const { return int(std::lround(mm * m_surface.dpiX() / 25.4)); }
    int py(double mm) const { return int(std::lround(mm * m_surface.dpiY() / 25.4)); }

    // Title only on the first page, column header on every page; m_detailTop marks where rows may
    // start and is the test point for moving on.
    void startPage(bool first)
    {
        m_y = m_top;
        m_column = 0;
        if (first)
            if (const ReportBand *title = m_report.findBand(BandKind::Title)) {
                drawBand(*title, nullptr, m_left, m_y, m_right - m_left);
                m_y += bandHeight(*title, nullptr, m_right - m_left);
            }
        if (const ReportBand *header = m_report.findBand(BandKind::ColumnHeader)) {
            drawBand(*header, nullptr, m_left, m_y, m_right - m_left);
            m_y += bandHeight(*header, nullptr, m_right - m_left);
        }
        m_detailTop = m_y;
        m_lowest = m_y;
    }

    bool nextPage()
    {
        if (!m_surface.newPage())
            return false;
        startPage(false);
        return true;
    }

    // Field and rich-text items have no row in the title, header and summary bands and give an
    // empty text there; a SUM without a mask is shown with "0.00".
    QString itemText(const ReportItem &item, const store::Row *row) const
    {
        switch (item.kind) {
        case ItemKind::Text:
        case ItemKind::Lines:
            return item.text;
        case ItemKind::Field:
            return row ? ReportValueText(row->value(item.field), item.mask, m_context) : QString();
        case ItemKind::RichText:
            return row ? PlainTextOfMemo(row->text(item.field)) : QString();
        case ItemKind::Sum:
            for (const auto &[field, total] : m_totals)
                if (field == item.field)
                    return FormatWithMask(total.value(), item.mask.isEmpty() ? QStringLiteral("0.00") : item.mask);
            return {};
        case ItemKind::Date:
            return m_context.now.date().toString(m_context.dateFormat);
        case ItemKind::DateTime:
            return m_context.now.toString(m_context.dateFormat + QLatin1Char(' ') + m_context.timeFormat);
        case ItemKind::Chart:
            return {};
        }
        return {};
    }

    bool multiLine(const ReportItem &item) const
    {
        return item.kind == ItemKind::Lines || item.kind == ItemKind::RichText || item.stretch;
    }

    // Only multi-line items are broken to the width; every other item stays one line and is cut
    // while drawing.
    QStringList itemLines(const ReportItem &item, const store::Row *row, int width) const
    {
        const QString text = itemText(item, row);
        if (!multiLine(item))
            return {text};
        return BreakIntoLines(text, m_surface.metrics(), item.font, m_surface.dpiX(), width);
    }

    // For example the sample title items have width 0 at left 0, so they span the whole band.
    int itemWidth(const ReportItem &item, int bandWidth) const
    {
        // An item without a width spans the rest of its band.
        return item.mm.width() > 0 ? px(item.mm.width()) : bandWidth - px(item.mm.left());
    }

    // Starts from the declared height and grows it for each stretching item: its lines times the
    // line height of its font, or its own height if that is larger, below its top; for example 3
    // lines of 50 pixels under a 20-pixel top need 170.
    int bandHeight(const ReportBand &band, const store::Row *row, int bandWidth) const
    {
        int h = py(band.heightMm);
        for (const ReportItem &item : band.items) {
            if (!item.stretch && item.kind != ItemKind::Lines && item.kind != ItemKind::RichText)
                continue;
            const int lines = int(itemLines(item, row, itemWidth(item, bandWidth)).size());
            const int needed = lines * m_surface.metrics().lineHeight(item.font, m_surface.dpiY());
            h = std::max(h, py(item.mm.top()) + std::max(needed, py(item.mm.height())));
        }
        return h;
    }

    void drawBand(const ReportBand &band, const store::Row *row, int x, int y, int bandWidth)
    {
        for (const ReportItem &item : band.items) {
            const int left = x + px(item.mm.left());
            const int top = y + py(item.mm.top());
            const int width = itemWidth(item, bandWidth);
            if (item.kind == ItemKind::Chart) {
                m_surface.drawChart(QRect(left, top, width, py(item.mm.height())), item.chart);
                continue;
            }
            // The font is set before lineHeight and textWidth are read, so both measure this
            // item's font.
            m_surface.setFont(item.font);
            const int lineHeight = m_surface.lineHeight();
            int lineY = top;
            for (QString line : itemLines(item, row, width)) {
                // A text keeps to its box: a left or centred one is cut at the box's width. A
                // right-aligned one is a number and is never cut.
                if (item.align != Align::Right && width > 0 && m_surface.textWidth(line) > width)
                    while (!line.isEmpty() && m_surface.textWidth(line) > width)
                        line.chop(1);
                int lineX = left;
                if (item.align == Align::Right)
                    lineX = left + width - m_surface.textWidth(line);
                else if (item.align == Align::Centre)
                    lineX = left + (width - m_surface.textWidth(line)) / 2;
                if (!line.isEmpty())
                    m_surface.drawText(QPoint(lineX, lineY), line);
                // The position moves down even for an empty line, so blank lines keep their space.
                lineY += lineHeight;
            }
        }
    }

    const Report &m_report;
    Surface &m_surface;
    const ReportContext &m_context;
    int m_left = 0;
    int m_right = 0;
    int m_top = 0;
    int m_bottom = 0;
    int m_columns = 1;
    int m_gap = 0;
    int m_columnWidth = 0;
    int m_y = 0;
    int m_detailTop = 0;
    int m_lowest = 0;
    int m_column = 0;
    std::vector<std::pair<QString, Total>> m_totals;
};

} // namespace

// collectTotals runs first so that run can add each row to every total.
ReportLayoutResult LayoutReport(const Report &report, Surface &surface, const ReportContext &context)
{
    Layout layout(report, surface, context);
    layout.collectTotals();
    return layout.run();
}

Report SampleReport(const QString &company)
{
    Report r;
    r.name = QStringLiteral("Sample report");
    r.page.leftMm = r.page.rightMm = 15;
    r.page.topMm = r.page.bottomMm = 15;

    FontSpec titleFont;
    titleFont.pointSize = 16;
    titleFont.bold = true;
    FontSpec bold;
    bold.bold = true;

    // Each band is declared with its height before items are added, since add would otherwise
    // create it with the default height.
    r.band(BandKind::Title, 22);
    r.addText(BandKind::Title, QRectF(0, 0, 0, 8), company.isEmpty() ? QStringLiteral("Lumora") : company,
              Align::Centre)
        .font = titleFont;
    r.addText(BandKind::Title, QRectF(0, 10, 0, 6), QStringLiteral("Lumora sample report"), Align::Centre).font = bold;
    r.addDate(BandKind::Title, QRectF(0, 16, 0, 5), true, Align::Right);

    r.band(BandKind::ColumnHeader, 8);
    const char *captions[] = {"Part Number", "Description", "Qty", "Value"};
    const double lefts[] = {0, 40, 120, 140};
    const double widths[] = {38, 78, 18, 40};
    for (int i = 0; i < 4; ++i)
        r.addText(BandKind::ColumnHeader, QRectF(lefts[i], 1, widths[i], 5), QString::fromLatin1(captions[i]),
                  i >= 2 ? Align::Right : Align::Left)
            .font = bold;

    r.band(BandKind::Detail, 6);
    r.addField(BandKind::Detail, QRectF(lefts[0], 0, widths[0], 5), QStringLiteral("PartNo"));
    r.addField(BandKind::Detail, QRectF(lefts[1], 0, widths[1], 5), QStringLiteral("Description"));
    r.addField(BandKind::Detail, QRectF(lefts[2], 0, widths[2], 5), QStringLiteral("Qty"), {}, Align::Right);
    r.addField(BandKind::Detail, QRectF(lefts[3], 0, widths[3], 5), QStringLiteral("Value"), QStringLiteral("#,##0.00"),
               Align::Right);

    r.band(BandKind::Summary, 10);
    r.addText(BandKind::Summary, QRectF(lefts[1], 3, widths[1], 5), QStringLiteral("Total value"));
    r.addSum(BandKind::Summary, QRectF(lefts[3], 3, widths[3], 5), QStringLiteral("Value"),
             QStringLiteral("#,##0.00"))
        .font = bold;

    // Values are Money in ten-thousandths, so 1299600 is 129.96.
    const struct {
        const char *part;
        const char *description;
        int qty;
        qint64 value; // ten-thousandths
    } sample[] = {{"OIL5W30", "Engine oil 5W-30 5 litre", 4, 1299600},
                  {"FLT-1021", "Oil filter", 6, 287400},
                  {"BRK-PAD-F", "Front brake pads (set)", 2, 1049000},
                  {"WIPER-24", "Wiper blade 24 inch", 3, 1125000}};
    // The row keys match the Field and Sum names used in the bands above, so each value reaches
    // its column and the Value total.
    for (const auto &s : sample)
        r.rows.push_back(store::Row{{QStringLiteral("PartNo"), QString::fromLatin1(s.part)},
                                    {QStringLiteral("Description"), QString::fromLatin1(s.description)},
                                    {QStringLiteral("Qty"), s.qty},
                                    {QStringLiteral("Value"), QVariant::fromValue(Money::fromTenThousandths(s.value))}});
    return r;
}

} // namespace lumora::print
