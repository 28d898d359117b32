// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "print/Surface.h"

class QPainter;
class QRect;

namespace lumora::render {

/// Draws a chart item with Qt Charts: lines, or bars stacked to 100 % per point, with the
/// chart's title and a legend of its series; plain bars as the simple chart does. The chart is
/// laid out at screen size and scaled into the target, so fonts keep their size on a printer.
/// Without the widgets application object (which Qt Charts needs) the simple chart is drawn.
void PaintQtChart(QPainter &painter, const QRect &target, const print::ChartData &chart);

} // namespace lumora::render
