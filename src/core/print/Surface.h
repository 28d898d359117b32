// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace lumora::print {

/// A font as the print settings name it. The family "System" (any case) stands for the
/// platform's default sans-serif family; a family the device lacks is substituted by Qt.
struct FontSpec {
    QString family = QStringLiteral("System");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;

    bool operator==(const FontSpec &) const = default;
};

/// How wide and how tall text is in a font at a given resolution, in pixels of that resolution.
class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    /// Advance width of the text.
    virtual int textWidth(const FontSpec &font, const QString &text, int dpi) const = 0;
    /// Height of the letter "X" as a line of the font: the line height of the print engine.
    virtual int lineHeight(const FontSpec &font, int dpi) const = 0;
};

/// Metrics that need no font files: every character is half an em wide (bold a tenth wider),
/// a line is 1.2 em. The recording surface uses them so that layouts are the same on every
/// machine and tests can compute positions by hand. A wider pitch (about 0.65 em, bold 0.72 em)
/// stands for the widest characters of a printer's sans-serif font, for checking that nothing
/// printed runs into anything else.
class FixedPitchMetrics final : public TextMetrics {
public:
    explicit FixedPitchMetrics(double em = 0.5, double boldEm = 0.55) : m_em(em), m_boldEm(boldEm) {}
    int textWidth(const FontSpec &font, const QString &text, int dpi) const override;
    int lineHeight(const FontSpec &font, int dpi) const override;
    /// Width of one character in pixels (unrounded) at the default pitch.
    static double charWidth(const FontSpec &font, int dpi);
    /// Width of one character in pixels (unrounded) at this pitch.
    double pitch(const FontSpec &font, int dpi) const;

private:
    double m_em;
    double m_boldEm;
};

/// How a chart item draws its series.
enum class ChartKind {
    Bars,        ///< plain bars of `values`
    Lines,       ///< one line per series
    PercentBars, ///< the series stacked to 100 % per point
};

/// One series of a chart: a value per point, NaN where the point has no value.
struct ChartSeries {
    QString title;
    QList<double> values;
    bool showValues = false; ///< value marks drawn at the points
};

/// A chart item: its title and what it shows. Plain bars use `values`; lines and stacked bars
/// use `series`, all of the same length as `labels`.
struct ChartData {
    QString title;
    QStringList labels;
    QList<double> values;
    ChartKind kind = ChartKind::Bars;
    QList<ChartSeries> series;
    bool showHorizontalAxis = true;
};

/// The page a printout is drawn on: a printer, a PDF, a preview or a recording for tests.
/// Coordinates are device pixels from the top-left corner of the paper.
class Surface {
public:
    virtual ~Surface() = default;

    /// Paper size in device pixels.
    virtual QSize pageSize() const = 0;
    /// Horizontal and vertical resolution in pixels per inch.
    virtual int dpiX() const = 0;
    virtual int dpiY() const = 0;
    /// How text is measured on this device (and, at another resolution, on the screen).
    virtual const TextMetrics &metrics() const = 0;

    /// Sets the font of the following text.
    virtual void setFont(const FontSpec &font) = 0;
    virtual FontSpec font() const = 0;

    /// Draws text with its top-left corner at the point, in the current font.
    virtual void drawText(QPoint topLeft, const QString &text) = 0;
    /// Draws a line of the given pen width in pixels.
    virtual void drawLine(QPoint from, QPoint to, int width) = 0;
    /// Draws a picture scaled into the rectangle.
    virtual void drawPicture(const QRect &target, const QImage &picture) = 0;
    /// Draws a chart into the rectangle.
    virtual void drawChart(const QRect &target, const ChartData &chart) = 0;

    /// Starts the next page; false when the job was aborted or the device failed.
    virtual bool newPage() = 0;
    /// The number of the page being drawn, from 1.
    virtual int pageNumber() const = 0;
    /// Aborts the job: nothing more is drawn and the device discards what it can.
    virtual void abort() = 0;
    virtual bool isAborted() const = 0;

    /// Width of the text in the current font, in device pixels.
    int textWidth(const QString &text) const { return metrics().textWidth(font(), text, dpiX()); }
    /// Line height of the current font, in device pixels.
    int lineHeight() const { return metrics().lineHeight(font(), dpiY()); }
};

/// A surface that passes everything to another one; wrappers override only what they change.
class ForwardingSurface : public Surface {
public:
    explicit ForwardingSurface(Surface &inner) : m_inner(inner) {}
    QSize pageSize() const override { return m_inner.pageSize(); }
    int dpiX() const override { return m_inner.dpiX(); }
    int dpiY() const override { return m_inner.dpiY(); }
    const TextMetrics &metrics() const override { return m_inner.metrics(); }
    void setFont(const FontSpec &font) override { m_inner.setFont(font); }
    FontSpec font() const override { return m_inner.font(); }
    void drawText(QPoint topLeft, const QString &text) override { m_inner.drawText(topLeft, text); }
    void drawLine(QPoint from, QPoint to, int width) override { m_inner.drawLine(from, to, width); }
    void drawPicture(const QRect &target, const QImage &picture) override { m_inner.drawPicture(target, picture); }
    void drawChart(const QRect &target, const ChartData &chart) override { m_inner.drawChart(target, chart); }
    bool newPage() override { return m_inner.newPage(); }
    int pageNumber() const override { return m_inner.pageNumber(); }
    void abort() override { m_inner.abort(); }
    bool isAborted() const override { return m_inner.isAborted(); }

protected:
    Surface &inner() const { return m_inner; }

private:
    Surface &m_inner;
};

/// One thing drawn on a recording surface.
struct RecordedItem {
    enum class Kind { Text, Line, Picture, Chart };
    Kind kind = Kind::Text;
    int page = 1;
    QRect rect;       ///< text: top-left and measured size; line: from/to corners; picture, chart: target
    FontSpec font;    ///< text only
    QString text;     ///< text; chart title
    int penWidth = 0; ///< lines only
    QSize pictureSize;///< pictures: the picture's own size

    QPoint pos() const { return rect.topLeft(); }
    int right() const { return rect.x() + rect.width(); }
};

/// A surface that keeps everything drawn, with its page, position, font and text, so tests and
/// lumora-admin can read what a printout holds and where.
class RecordingSurface final : public Surface {
public:
    RecordingSurface(QSize pageSizePixels, int dpiX, int dpiY, FixedPitchMetrics metrics = FixedPitchMetrics());
    /// A4 portrait (210 × 297 mm) at the resolution.
    static RecordingSurface a4(int dpi, FixedPitchMetrics metrics = FixedPitchMetrics());
    /// US Letter portrait (8.5 × 11 in) at the resolution.
    static RecordingSurface letter(int dpi);

    QSize pageSize() const override { return m_size; }
    int dpiX() const override { return m_dpiX; }
    int dpiY() const override { return m_dpiY; }
    const TextMetrics &metrics() const override { return m_metrics; }
    void setFont(const FontSpec &font) override { m_font = font; }
    FontSpec font() const override { return m_font; }
    void drawText(QPoint topLeft, const QString &text) override;
    void drawLine(QPoint from, QPoint to, int width) override;
    void drawPicture(const QRect &target, const QImage &picture) override;
    void drawChart(const QRect &target, const ChartData &chart) override;
    bool newPage() override;
    int pageNumber() const override { return m_page; }
    void abort() override { m_aborted = true; }
    bool isAborted() const override { return m_aborted; }

    const QList<RecordedItem> &items() const { return m_items; }
    /// Pages begun so far (a surface always has its first page).
    int pageCount() const { return m_page; }
    /// The text items, of one page or (page 0) of all pages.
    QList<RecordedItem> texts(int page = 0) const;
    /// The texts of a page (or all pages) in drawing order.
    QStringList textStrings(int page = 0) const;
    /// The first text item whose text equals the given text; a null item (empty text, page 0)
    /// when there is none.
    RecordedItem findText(const QString &text, int page = 0) const;
    /// How many text items on the page (or all pages) equal the text.
    int countText(const QString &text, int page = 0) const;
    /// Items of a kind on a page (or all pages).
    QList<RecordedItem> itemsOf(RecordedItem::Kind kind, int page = 0) const;

private:
    QSize m_size;
    int m_dpiX;
    int m_dpiY;
    FixedPitchMetrics m_metrics;
    FontSpec m_font;
    int m_page = 1;
    bool m_aborted = false;
    QList<RecordedItem> m_items;
};

} // namespace lumora::print
