#pragma once
// Draws a laid-out chart on any painter (window, preview page, printer, PDF, image), as vectors.
#include <plat/paint/chart.h>
#include <plat/paint/chartlayout.h>
#include <plat/paint/report.h>

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

class QPainter;

namespace plat::chart {

// Paints `g` with its top-left corner at `origin`, `scale` painter units to one chart unit.
void paintChart(QPainter& painter, const ChartGeometry& g, const QPointF& origin = {},
                double scale = 1.0);

// Lays the chart out to the size of `rect` (one chart unit to one painter unit) and paints it
// there.
void paintChart(QPainter& painter, const Chart& chart, const QRectF& rect);

// The chart on an image of `size` pixels.
QImage renderChart(const Chart& chart, const QSize& size);

// The chart's print page: Letter in landscape with half-inch margins, the chart as large as the
// margins allow at the proportion of `shape` (the size it has on screen), centred; laid out at
// that size on paper, so the page shows it at the window's text sizes with more room.
plat::report::PreparedReport chartReport(const Chart& chart, const QSizeF& shape);

} // namespace plat::chart
