// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChartRender.h"

#include "PainterSurface.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QPainter>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPercentBarSeries>
#include <QtCharts/QValueAxis>

#include <cmath>

namespace lumora::render {

namespace {

/// Adds the lines of the chart; a point without a value is left out.
void addLines(QChart &chart, const print::ChartData &data)
{
    // Both axes are handed to the chart by addAxis and are deleted with it; they are added before
    // any series so that each line can be attached to them.
    auto *x = new QValueAxis;
    auto *y = new QValueAxis;
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(y, Qt::AlignLeft);
    double low = 0, high = 0;
    bool any = false;
    for (const print::ChartSeries &s : data.series) {
        auto *line = new QLineSeries;
        line->setName(s.title);
        for (qsizetype i = 0; i < s.values.size(); ++i) {
            const double v = s.values.at(i);
            if (std::isnan(v))
                continue;
            bool ok = false;
            // A label that parses as a number gives the point's x; otherwise the 1-based position
            // is used. For example, with labels "2019" and "Q2", the first point sits at x = 2019
            // and the second at x = 2.
            const double at = i < data.labels.size() ? data.labels.at(i).toDouble(&ok) : double(i + 1);
            line->append(ok ? at : double(i + 1), v);
            // The first plotted value seeds the range together with zero, so the y axis always
            // includes 0. For example, values 5 then -3 give low 0 and high 5 after the first
            // point, then low -3.
            low = any ? std::min(low, v) : std::min(0.0, v);
            high = any ? std::max(high, v) : std::max(0.0, v);
            any = true;
        }
        // Point markers are shown only for series with fewer than 40 values, counting NaN entries
        // too.
        line->setPointsVisible(s.values.size() < 40);
        line->setPointLabelsVisible(s.showValues);
        chart.addSeries(line);
        line->attachAxis(x);
        line->attachAxis(y);
    }
    // The x range runs from 1 to the number of labels, and never less than 1 to 2. With 3 labels
    // it is 1 to 3; with none it is 1 to 2.
    x->setRange(1, std::max<qsizetype>(2, data.labels.size()));
    // When every value is equal, or no value was plotted, high equals low, so the axis is widened
    // by one. With no values this gives 0 to 1.
    y->setRange(low, high > low ? high : low + 1);
    // applyNiceNumbers may widen the range further so that the ticks fall on round values.
    y->applyNiceNumbers();
    y->setLabelFormat(QStringLiteral("%.0f"));
    x->setVisible(data.showHorizontalAxis);
}

/// Adds the bars stacked to 100 % per point.
void addPercentBars(QChart &chart, const print::ChartData &data)
{
    auto *bars = new QPercentBarSeries;
    bool labels = false;
    for (const print::ChartSeries &s : data.series) {
        auto *set = new QBarSet(s.title);
        for (double v : s.values)
            *set << (std::isnan(v) ? 0.0 : v);
        // Labels are switched on for the whole series if any set asks for them; the sets that did
        // not ask get a transparent label colour instead.
        if (s.showValues)
            labels = true;
        else
            set->setLabelColor(Qt::transparent);
        bars->append(set);
    }
    bars->setLabelsVisible(labels);
    bars->setBarWidth(0.8);
    chart.addSeries(bars);
    auto *x = new QBarCategoryAxis;
    // With no labels, a single empty category is added so the axis still has one category.
    x->append(data.labels.isEmpty() ? QStringList{QString()} : data.labels);
    auto *y = new QValueAxis;
    y->setRange(0, 100);
    y->setLabelFormat(QStringLiteral("%d%%"));
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(y, Qt::AlignLeft);
    bars->attachAxis(x);
    bars->attachAxis(y);
    x->setVisible(data.showHorizontalAxis);
}

} // namespace

void PaintQtChart(QPainter &painter, const QRect &target, const print::ChartData &data)
{
    // Plain bars, and any process without a QApplication, fall back to the simple chart.
    if (data.kind == print::ChartKind::Bars || !qobject_cast<QApplication *>(QCoreApplication::instance())) {
        PaintSimpleChart(painter, target, data);
        return;
    }
    // Laid out at screen resolution, then scaled onto the device.
    const int dpi = painter.device() ? painter.device()->logicalDpiX() : 96;
    // The scale is never below 1. At 300 dpi it is 3.125, so a target 2500 px wide is laid out 800
    // units wide.
    const double scale = std::max(1.0, dpi / 96.0);
    const QSizeF size(target.width() / scale, target.height() / scale);

    // The scene is local and owns the chart once addItem is called, so the chart is destroyed when
    // this function returns.
    QGraphicsScene scene;
    auto *chart = new QChart;
    scene.addItem(chart);
    // Animation is turned off so that the single render shows the final state rather than a frame
    // part-way through.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setBackgroundPen(QPen(Qt::black, 1));
    chart->setMargins(QMargins(4, 2, 4, 2));
    chart->setTitle(data.title);
    QFont titleFont = chart->titleFont();
    titleFont.setBold(true);
    titleFont.setPointSizeF(9);
    chart->setTitleFont(titleFont);
    QFont small;
    small.setPointSizeF(7);
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->setFont(small);
    if (data.kind == print::ChartKind::Lines)
        addLines(*chart, data);
    else
        addPercentBars(*chart, data);
    // This runs after the series have added their axes, so every axis gets the small label font.
    for (QAbstractAxis *axis : chart->axes())
        axis->setLabelsFont(small);
    chart->setGeometry(QRectF(QPointF(0, 0), size));
    scene.setSceneRect(QRectF(QPointF(0, 0), size));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The layout-sized source rectangle is stretched onto the target, which scales fonts and lines
    // by the factor above.
    scene.render(&painter, QRectF(target), QRectF(QPointF(0, 0), size));
    painter.restore();
}

} // namespace lumora::render
