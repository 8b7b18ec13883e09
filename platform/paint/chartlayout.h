#pragma once
// The chart's layout step: from the settings and a size to everything the painter draws, with
// exact places, in chart units (y grows downwards). Pure: it paints nothing, so a test checks the
// chart here (bar order, axis range, slice angles, 3D offsets, legend entries).
//
// Top to bottom: the title lines, the plot (axes and bars, or the pie), the legend, the foot
// lines. 3D shifts the back of the plot by `depth` to the right and up.
#include <plat/paint/chart.h>

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace plat::chart {

// One line of text in its box (title, foot, axis label, mark, legend text).
struct TextBox {
    QRectF rect;
    QString text;
    QFont font;
    QColor color = Qt::black;
    int align = 0;                  // Qt::Alignment flags within the box
};

// A point's value box and the line that joins it to its point. `shown` is false for a mark that
// would cover one placed before it (it is laid out but not drawn).
struct MarkBox {
    int point = -1;                 // index into the series' points; -1 for the "other" slice
    TextBox text;
    QRectF box;                     // frame and fill around the text
    QLineF arrow;                   // from the point to the box
    bool shown = true;
};

struct BarGeometry {
    int point = -1;
    double value = 0;
    QString label;
    QColor color;
    QRectF front;                   // the bar itself (2D) or its front face (3D)
    QPolygonF top, side;            // 3D faces; empty in 2D
};

struct Tick {
    double value = 0;
    double y = 0;
    TextBox label;
};

// The value axis on the left (ticks at every `increment` from `minimum` to `maximum`) and the
// category axis at the bottom, with a label under each bar that does not overlap the one before.
struct Axes {
    bool shown = false;
    double minimum = 0, maximum = 0, increment = 0;
    QLineF left, bottom;            // the axis lines, on the front plane
    QList<Tick> ticks;
    QList<QLineF> grid;             // one per tick, on the back plane
    QList<TextBox> categoryLabels;
};

struct WallGeometry {
    QPolygonF back, bottom, left;   // empty when not drawn
    QColor backColor, bottomColor, leftColor;
    bool backPen = false;
};

// A slice: `startAngle` and `spanAngle` in degrees, counter-clockwise from 3 o'clock.
struct SliceGeometry {
    int point = -1;                 // -1 for the "other" slice
    double value = 0;               // signed; the "other" slice holds the sum of what it folds
    QString label;
    QColor color;
    double startAngle = 0, spanAngle = 0;
};

// The pie: the ellipse of its top face and, in 3D, the rim `rim` units deep below it.
struct PieGeometry {
    bool shown = false;
    QRectF ellipse;
    double rim = 0;
    QList<SliceGeometry> slices;
};

struct LegendEntry {
    int point = -1;
    QColor color;
    QRectF cell, swatch;
    TextBox label, value;           // value.text is empty for the Plain text style
};

struct LegendGeometry {
    bool shown = false;
    QRectF rect;
    int columns = 0, rows = 0;
    QList<LegendEntry> entries;     // row by row, left to right
    int omitted = 0;                // points that did not fit (the last ones)
    QList<QLineF> dividers;
};

struct ChartGeometry {
    QSizeF size;
    QColor background;
    bool border = false;
    QList<TextBox> title, foot;
    QRectF plot;                    // the front plane of the plot (the pie's area for a pie)
    QPointF depth;                  // from the front plane to the back plane: (d, -d); 0 in 2D
    bool frame = false;             // draw a line around the plot's front plane
    WallGeometry walls;
    Axes axes;
    QList<BarGeometry> bars;
    PieGeometry pie;
    QList<MarkBox> marks;           // bar marks, then pie marks
    LegendGeometry legend;
};

// Lays the chart out in a box of `size` chart units with its top-left corner at (0, 0).
ChartGeometry layoutChart(const Chart& chart, const QSizeF& size);

// Bar depth in 3D: `percent` of the smaller side of the plot, in whole units.
double barDepth(const QSizeF& plot, int percent);

// The "nice" step of a value axis: 1, 2 or 5 times a power of ten (at least 1 for whole-number
// values), the smallest that cuts [low, high] into at most `maxIntervals` intervals once both
// ends are rounded out to multiples of it.
double axisIncrement(double low, double high, int maxIntervals, bool wholeNumbers);

} // namespace plat::chart
