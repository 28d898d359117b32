// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/Surface.h"

#include <cmath>

namespace lumora::print {

// Keeps everything drawn as a list of items instead of sending it to a device, and measures text
// with fixed-pitch metrics so positions can be worked out by hand. Each draw call appends a
// RecordedItem tagged with the current page; text also gets a rectangle sized from the current
// font. newPage moves the page counter on, and after abort no call records anything. The queries
// filter the list by kind, by page (0 meaning every page) and by text.
double FixedPitchMetrics::charWidth(const FontSpec &font, int dpi)
{
    const double em = font.pointSize * dpi / 72.0;
    // Uses the default pitches of 0.5 and 0.55 em, not this instance's, since it is static: at 10
    // pt and 300 dpi the em is 41.67 px, so a character is 20.83 px.
    return em * (font.bold ? 0.55 : 0.5);
}

double FixedPitchMetrics::pitch(const FontSpec &font, int dpi) const
{
    const double em = font.pointSize * dpi / 72.0;
    return em * (font.bold ? m_boldEm : m_em);
}

int FixedPitchMetrics::textWidth(const FontSpec &font, const QString &text, int dpi) const
{
    // Rounds only once, for the whole string, so per-character errors do not add up: 5 characters
    // at 20.83 px give 104.17, which becomes 104.
    return int(std::lround(pitch(font, dpi) * text.size()));
}

int FixedPitchMetrics::lineHeight(const FontSpec &font, int dpi) const
{
    // Bold and pitch do not change the height: 10 pt at 300 dpi gives 41.67 × 1.2 = 50 px.
    return int(std::lround(font.pointSize * dpi / 72.0 * 1.2));
}

RecordingSurface::RecordingSurface(QSize pageSizePixels, int dpiX, int dpiY, FixedPitchMetrics metrics)
    : m_size(pageSizePixels), m_dpiX(dpiX), m_dpiY(dpiY), m_metrics(metrics)
{
}

RecordingSurface RecordingSurface::a4(int dpi, FixedPitchMetrics metrics)
{
    // At 300 dpi this is 2480 × 3508 px, since 2480.3 and 3507.9 are rounded.
    return RecordingSurface(QSize(int(std::lround(210.0 / 25.4 * dpi)), int(std::lround(297.0 / 25.4 * dpi))), dpi, dpi,
                            metrics);
}

RecordingSurface RecordingSurface::letter(int dpi)
{
    // Always uses the default metrics.
    return RecordingSurface(QSize(int(std::lround(8.5 * dpi)), 11 * dpi), dpi, dpi);
}

void RecordingSurface::drawText(QPoint topLeft, const QString &text)
{
    if (m_aborted)
        return;
    RecordedItem item;
    item.kind = RecordedItem::Kind::Text;
    item.page = m_page;
    // The size comes from whatever font was set last, so setFont must come before drawText.
    item.rect = QRect(topLeft, QSize(textWidth(text), lineHeight()));
    item.font = m_font;
    item.text = text;
    m_items.append(item);
}

void RecordingSurface::drawLine(QPoint from, QPoint to, int width)
{
    if (m_aborted)
        return;
    RecordedItem item;
    item.kind = RecordedItem::Kind::Line;
    item.page = m_page;
    item.rect = QRect(from, to);
    item.penWidth = width;
    m_items.append(item);
}

void RecordingSurface::drawPicture(const QRect &target, const QImage &picture)
{
    if (m_aborted)
        return;
    RecordedItem item;
    item.kind = RecordedItem::Kind::Picture;
    item.page = m_page;
    item.rect = target;
    item.pictureSize = picture.size();
    m_items.append(item);
}

void RecordingSurface::drawChart(const QRect &target, const ChartData &chart)
{
    if (m_aborted)
        return;
    RecordedItem item;
    item.kind = RecordedItem::Kind::Chart;
    item.page = m_page;
    item.rect = target;
    item.text = chart.title;
    m_items.append(item);
}

bool RecordingSurface::newPage()
{
    if (m_aborted)
        return false;
    // Pages begin at 1, so after n successful calls the count is n + 1.
    ++m_page;
    return true;
}

QList<RecordedItem> RecordingSurface::texts(int page) const
{
    return itemsOf(RecordedItem::Kind::Text, page);
}

QStringList RecordingSurface::textStrings(int page) const
{
    QStringList out;
    for (const RecordedItem &i : texts(page))
        out.append(i.text);
    return out;
}

RecordedItem RecordingSurface::findText(const QString &text, int page) const
{
    for (const RecordedItem &i : m_items)
        if (i.kind == RecordedItem::Kind::Text && (page == 0 || i.page == page) && i.text == text)
            return i;
    // Page 0 marks "not found", because every recorded item has page 1 or more.
    RecordedItem none;
    none.page = 0;
    return none;
}

int RecordingSurface::countText(const QString &text, int page) const
{
    int n = 0;
    for (const RecordedItem &i : m_items)
        if (i.kind == RecordedItem::Kind::Text && (page == 0 || i.page == page) && i.text == text)
            ++n;
    return n;
}

QList<RecordedItem> RecordingSurface::itemsOf(RecordedItem::Kind kind, int page) const
{
    QList<RecordedItem> out;
    for (const RecordedItem &i : m_items)
        if (i.kind == kind && (page == 0 || i.page == page))
            out.append(i);
    return out;
}

} // namespace lumora::print
