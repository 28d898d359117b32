// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "print/Surface.h"

#include <QFont>
#include <QPainter>

#include <functional>
#include <map>
#include <memory>

class QImage;
class QPagedPaintDevice;
class QPrinter;

namespace lumora::render {

/// Text measured with the real fonts of the platform at any resolution: the device's for a
/// printout, the screen's for breaking the terms text.
class QtTextMetrics final : public print::TextMetrics {
public:
    int textWidth(const print::FontSpec &font, const QString &text, int dpi) const override;
    int lineHeight(const print::FontSpec &font, int dpi) const override;

private:
    const QPaintDevice *deviceFor(int dpi) const;
    mutable std::map<int, std::unique_ptr<QImage>> m_devices;
};

/// The Qt font of a font spec: "System" is the platform's default sans-serif family; other
/// families the device lacks are substituted by Qt.
QFont QtFontOf(const print::FontSpec &font);

/// Draws a chart item into its rectangle; the graphs put their own painter in.
using ChartPainter = std::function<void(QPainter &, const QRect &, const print::ChartData &)>;
/// A framed box with the chart's title and plain bars of its values.
void PaintSimpleChart(QPainter &painter, const QRect &target, const print::ChartData &chart);
/// The chart painter of printouts, previews and PDF files: Qt Charts.
ChartPainter DefaultChartPainter();

/// A surface that paints on a printer, a PDF writer or a preview at the device's resolution.
/// Coordinates are pixels from the paper's corner: a QPrinter is switched to full-page mode and a
/// PDF writer gets no margins of its own.
class PainterSurface final : public print::Surface {
public:
    /// Starts painting on the device (the first page). Check isActive() before drawing.
    explicit PainterSurface(QPagedPaintDevice *device, ChartPainter chartPainter = DefaultChartPainter());
    ~PainterSurface() override;

    /// Whether painting could start on the device.
    bool isActive() const { return m_painter.isActive(); }
    /// Ends the job; done by the destructor when not called.
    bool finish();

    QSize pageSize() const override { return m_size; }
    int dpiX() const override { return m_dpiX; }
    int dpiY() const override { return m_dpiY; }
    const print::TextMetrics &metrics() const override { return m_metrics; }
    void setFont(const print::FontSpec &font) override;
    print::FontSpec font() const override { return m_font; }
    void drawText(QPoint topLeft, const QString &text) override;
    void drawLine(QPoint from, QPoint to, int width) override;
    void drawPicture(const QRect &target, const QImage &picture) override;
    void drawChart(const QRect &target, const print::ChartData &chart) override;
    bool newPage() override;
    int pageNumber() const override { return m_page; }
    void abort() override;
    bool isAborted() const override { return m_aborted; }

private:
    QPagedPaintDevice *m_device;
    QPrinter *m_printer = nullptr;
    ChartPainter m_chartPainter;
    QPainter m_painter;
    QSize m_size;
    int m_dpiX = 0;
    int m_dpiY = 0;
    QtTextMetrics m_metrics;
    print::FontSpec m_font;
    int m_ascent = 0;
    int m_page = 1;
    bool m_aborted = false;
};

} // namespace lumora::render
