// SPDX-License-Identifier: GPL-3.0-or-later
#include "PainterSurface.h"

#include "ChartRender.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QPrinter>

#include <cmath>

namespace lumora::render {

QFont QtFontOf(const print::FontSpec &spec)
{
    QFont font;
    // The check ignores case. An empty family is treated like "System" and takes the platform's
    // general font.
    if (spec.family.compare(QLatin1String("System"), Qt::CaseInsensitive) == 0 || spec.family.isEmpty()) {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setStyleHint(QFont::SansSerif);
    } else {
        font.setFamily(spec.family);
        font.setStyleHint(QFont::SansSerif);
    }
    // A size of zero or less falls back to 10 points.
    font.setPointSizeF(spec.pointSize > 0 ? spec.pointSize : 10);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    return font;
}

// One 1×1 image is cached per resolution in a mutable map, which lets the const measuring methods
// fill the cache.
const QPaintDevice *QtTextMetrics::deviceFor(int dpi) const
{
    auto it = m_devices.find(dpi);
    if (it == m_devices.end()) {
        // An image of that resolution measures fonts as the printer or the screen lays them out.
        auto image = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
        // Dots per inch are converted to dots per metre. For example, 300 / 0.0254 ≈ 11811.02,
        // which rounds to 11811.
        const int dotsPerMeter = int(std::lround(dpi / 0.0254));
        image->setDotsPerMeterX(dotsPerMeter);
        image->setDotsPerMeterY(dotsPerMeter);
        it = m_devices.emplace(dpi, std::move(image)).first;
    }
    return it->second.get();
}

int QtTextMetrics::textWidth(const print::FontSpec &font, const QString &text, int dpi) const
{
    const QFontMetricsF fm(QtFontOf(font), deviceFor(dpi));
    // Rounding up means a width is never under-measured; for example, 10.2 becomes 11.
    return int(std::ceil(fm.horizontalAdvance(text)));
}

int QtTextMetrics::lineHeight(const print::FontSpec &font, int dpi) const
{
    const QFontMetricsF fm(QtFontOf(font), deviceFor(dpi));
    return int(std::ceil(fm.height()));
}

void PaintSimpleChart(QPainter &painter, const QRect &target, const print::ChartData &chart)
{
    painter.save();
    // The frame pen grows with the target: 2500 px wide gives 6 px, and anything under 800 px wide
    // gives 1 px.
    painter.setPen(QPen(Qt::black, std::max(1, target.width() / 400)));
    painter.drawRect(target);
    const QFontMetrics fm(painter.font());
    painter.drawText(target.adjusted(0, fm.height() / 2, 0, 0), Qt::AlignHCenter | Qt::AlignTop, chart.title);
    if (!chart.values.isEmpty()) {
        double top = 0;
        for (double v : chart.values)
            top = std::max(top, v);
        // The plot is inset by one line height at each side and two at the top and bottom, leaving
        // room for the title and the labels.
        const QRect plot = target.adjusted(fm.height(), fm.height() * 2, -fm.height(), -fm.height() * 2);
        // Each value gets an equal slot. For example, a plot 700 px wide with 7 values gives 100
        // px per slot, and each bar is 70 px wide starting 15 px into its slot.
        const double step = double(plot.width()) / chart.values.size();
        for (qsizetype i = 0; i < chart.values.size(); ++i) {
            // Negative values are clamped to 0. If no value is above 0, top stays 0 and every bar
            // has zero height.
            const int h = top > 0 ? int(plot.height() * std::max(0.0, chart.values.at(i)) / top) : 0;
            const QRect bar(int(plot.left() + i * step + step * 0.15), plot.bottom() - h, int(step * 0.7), h);
            painter.fillRect(bar, Qt::darkGray);
            if (i < chart.labels.size())
                painter.drawText(QRect(int(plot.left() + i * step), plot.bottom() + 2, int(step), fm.height()),
                                 Qt::AlignHCenter | Qt::AlignTop, chart.labels.at(i));
        }
    }
    painter.restore();
}

ChartPainter DefaultChartPainter()
{
    return PaintQtChart;
}

PainterSurface::PainterSurface(QPagedPaintDevice *device, ChartPainter chartPainter)
    : m_device(device), m_printer(dynamic_cast<QPrinter *>(device)), m_chartPainter(std::move(chartPainter))
{
    // Full-page mode and zero margins both make coordinates count from the paper's corner.
    if (m_printer)
        m_printer->setFullPage(true);
    else
        device->setPageMargins(QMarginsF(0, 0, 0, 0));
    m_painter.begin(device);
    m_size = QSize(device->width(), device->height());
    m_dpiX = device->logicalDpiX();
    m_dpiY = device->logicalDpiY();
    // The default font is applied only once painting has started, which also sets m_ascent for
    // drawText.
    if (m_painter.isActive())
        setFont(print::FontSpec{});
}

PainterSurface::~PainterSurface()
{
    // Calling finish again after an explicit call is harmless: an inactive painter just reports
    // whether the job was aborted.
    finish();
}

bool PainterSurface::finish()
{
    if (!m_painter.isActive())
        return !m_aborted;
    return m_painter.end() && !m_aborted;
}

void PainterSurface::setFont(const print::FontSpec &font)
{
    m_font = font;
    if (!m_painter.isActive())
        return;
    m_painter.setFont(QtFontOf(font));
    // The ascent is cached so that drawText can take a top-left point: the baseline is the top
    // plus the ascent.
    m_ascent = int(std::lround(QFontMetricsF(m_painter.font(), m_device).ascent()));
}

void PainterSurface::drawText(QPoint topLeft, const QString &text)
{
    if (m_aborted || !m_painter.isActive())
        return;
    m_painter.setPen(Qt::black);
    m_painter.drawText(QPoint(topLeft.x(), topLeft.y() + m_ascent), text);
}

void PainterSurface::drawLine(QPoint from, QPoint to, int width)
{
    if (m_aborted || !m_painter.isActive())
        return;
    m_painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::FlatCap));
    m_painter.drawLine(from, to);
}

void PainterSurface::drawPicture(const QRect &target, const QImage &picture)
{
    if (m_aborted || !m_painter.isActive())
        return;
    m_painter.drawImage(target, picture);
}

void PainterSurface::drawChart(const QRect &target, const print::ChartData &chart)
{
    if (m_aborted || !m_painter.isActive() || !m_chartPainter)
        return;
    m_chartPainter(m_painter, target, chart);
}

bool PainterSurface::newPage()
{
    if (m_aborted || !m_painter.isActive())
        return false;
    // If the device cannot start a page, the page count is left unchanged.
    if (!m_device->newPage())
        return false;
    // Counting starts at 1 for the page that begin() opened.
    ++m_page;
    return true;
}

void PainterSurface::abort()
{
    m_aborted = true;
    // Only a printer is told to abort; on other devices the flag just makes later drawing calls do
    // nothing.
    if (m_printer)
        m_printer->abort();
}

} // namespace lumora::render
