// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "print/PrintJob.h"
#include "print/Surface.h"
#include "store/Row.h"

#include <QDateTime>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

namespace lumora::print {

/// The bands of a report: title once at the top of the first page, column header at the top of
/// every page, detail once per record, summary once after the last record.
enum class BandKind { Title, ColumnHeader, Detail, Summary };

/// What a report item prints.
enum class ItemKind {
    Text,     ///< fixed text, the caption set at run time
    Field,    ///< a field of the current record, through the display mask
    RichText, ///< a memo field of the current record, shown as its text, over several lines
    Sum,      ///< the total of a field over every detail band so far (printed in the summary)
    Date,     ///< today's date
    DateTime, ///< today's date and the time
    Lines,    ///< a multi-line text block
    Chart,    ///< a chart, drawn by the surface
};

enum class Align { Left, Centre, Right };

/// One printable item, placed in its band in millimetres.
struct ReportItem {
    ItemKind kind = ItemKind::Text;
    QString text;  ///< caption (Text), lines (Lines)
    QString field; ///< bound field (Field, RichText, Sum)
    QString mask;  ///< display mask of numbers ("0.00", "#,##0.00")
    QRectF mm;     ///< left, top, width, height within the band
    Align align = Align::Left;
    FontSpec font;
    bool stretch = false; ///< multi-line items grow with their lines, and their band with them
    ChartData chart;
};

struct ReportBand {
    BandKind kind = BandKind::Detail;
    double heightMm = 0;
    std::vector<ReportItem> items;
};

enum class Paper { A4, Letter };
enum class Orientation { Portrait, Landscape };

/// Paper, margins in millimetres and columns (labels print 2 or 3 across with a gap).
struct ReportPage {
    Paper paper = Paper::A4;
    Orientation orientation = Orientation::Portrait;
    double leftMm = 10;
    double topMm = 10;
    double rightMm = 10;
    double bottomMm = 10;
    int columns = 1;
    double columnGapMm = 0;

    /// The paper's size in millimetres in its orientation.
    QSizeF sizeMm() const;
};

/// A banded report bound to one data set, which it walks from the first record to the last.
class Report {
public:
    QString name;       ///< the report's name caption
    QString logLine;    ///< the activity-log line written after printing; "Report printed - " + name when empty
    ReportPage page;
    bool printIfEmpty = true; ///< whether a report with no records is still produced
    std::vector<store::Row> rows;

    /// The band of a kind, created (with the given height) when the report has none yet.
    ReportBand &band(BandKind kind, double heightMm = 0);
    const ReportBand *findBand(BandKind kind) const;

    ReportItem &addText(BandKind band, const QRectF &mm, const QString &caption, Align align = Align::Left);
    ReportItem &addField(BandKind band, const QRectF &mm, const QString &field, const QString &mask = {},
                         Align align = Align::Left);
    ReportItem &addRichText(BandKind band, const QRectF &mm, const QString &field);
    ReportItem &addSum(BandKind band, const QRectF &mm, const QString &field, const QString &mask = {},
                       Align align = Align::Right);
    ReportItem &addDate(BandKind band, const QRectF &mm, bool withTime = false, Align align = Align::Left);
    ReportItem &addLines(BandKind band, const QRectF &mm, const QString &text);
    ReportItem &addChart(BandKind band, const QRectF &mm, const ChartData &chart);

    /// The line the after-print hook writes.
    QString printedLogLine() const;

private:
    ReportItem &add(BandKind band, ReportItem item);
    std::vector<ReportBand> m_bands;
};

/// What the layout needs besides the report: the time for date items, how dates are written and
/// where problems are reported.
struct ReportContext {
    QDateTime now;
    QString dateFormat = QStringLiteral("dd/MM/yyyy");
    QString timeFormat = QStringLiteral("hh:mm:ss");
    PrintLog log;
};

struct ReportLayoutResult {
    bool produced = false; ///< false: no records and the report is not printed when empty
    int pages = 0;
    bool aborted = false;
};

/// Lays the report out on the surface page after page. The surface must have the report's
/// paper size; nothing is drawn when there are no records and the report is not printed when
/// empty.
ReportLayoutResult LayoutReport(const Report &report, Surface &surface, const ReportContext &context);

/// The text of a record's value as a report shows it, through an optional display mask.
QString ReportValueText(const QVariant &value, const QString &mask, const ReportContext &context);

/// The plain text of a memo that may hold rich text (HTML or RTF).
QString PlainTextOfMemo(const QString &memo);

/// A small report with a title, a column header, a few rows and a total, for checking the
/// printer path of an installation.
Report SampleReport(const QString &company);

} // namespace lumora::print
