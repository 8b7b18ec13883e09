#pragma once
// The chart component's settings: one chart with one bar series and one pie series, a title, a
// foot, a legend, axes, walls and a 3D view. A program sets these fields as its form design and
// its commands would set a chart component's properties; chartlayout.h turns them into geometry
// and chartpaint.h draws it. Nothing here knows a device: lengths are chart units (pixels of the
// chart at the size it is laid out to) and fonts carry pixel sizes in those units.
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

namespace plat::chart {

// What a series mark shows: the value, the label, or the label and the value.
enum class MarkStyle { Value, Label, LabelValue };

// How a legend entry shows its point: the label only, the value before the label, or the label
// with the value right-aligned in a column of its own.
enum class LegendTextStyle { Plain, LeftValue, RightValue };

// Which pie slices fold into one "other" slice: none, or those below a percentage of the total.
enum class OtherStyle { None, BelowPercent };

// A chart font: the given pixel size in chart units, hinting off so that text measures the same
// at every device resolution.
QFont chartFont(int pixelSize, bool bold = false);

// One point of a series. An invalid colour takes the series' automatic colour.
struct Point {
    double value = 0;
    QString label;
    QColor color;
};

// Value boxes at the points: a box with the text, joined to its point by a line `arrowLength`
// chart units long.
struct Marks {
    bool visible = true;
    MarkStyle style = MarkStyle::Value;
    int arrowLength = 8;
    QFont font = chartFont(11);
};

// Bars stand on the value 0 (a negative value hangs below it), one per point in point order,
// each `barWidthPercent` of its slot wide.
struct BarSeries {
    QList<Point> points;
    bool colorEachPoint = false;    // each bar its own automatic colour; else `color`
    QColor color = Qt::red;
    Marks marks;
    int barWidthPercent = 70;
    bool showInLegend = true;
    QString valuesName = QStringLiteral("Bar");
};

struct OtherSlice {
    OtherStyle style = OtherStyle::None;
    double value = 0;               // the percentage for BelowPercent
    QString text = QStringLiteral("Other");
};

// Slices in point order, counter-clockwise from the 3 o'clock position; a slice's angle is its
// share of the sum of the absolute values (its mark keeps the value's sign). Slices of value 0
// take no angle and draw nothing; a sum of 0 draws no pie.
struct PieSeries {
    QList<Point> points;
    Marks marks{true, MarkStyle::LabelValue, 8};
    bool showInLegend = true;
    bool circled = false;           // off: the pie fills its area as an ellipse
    OtherSlice otherSlice;
    QString valuesName = QStringLiteral("Pie");
};

// Walls of a 3D view with axes: the back plane, the floor (bottom) and the left side.
// An invalid colour is a clear wall.
struct Walls {
    QColor back;
    bool backPen = true;
    QColor bottom = Qt::white;
    QColor left = Qt::white;
};

// The legend sits at the bottom, above the foot, and lists the points of the first series that
// is shown in the legend and has points; with no such series it is not drawn.
struct Legend {
    bool visible = true;
    bool dividingLines = false;
    LegendTextStyle textStyle = LegendTextStyle::Plain;
    QFont font = chartFont(11);
};

struct ChartText {
    QStringList lines;
    QFont font;
    QColor color = Qt::black;
};

struct Chart {
    ChartText title{{}, chartFont(12, true), QColor(0, 0, 128)};
    ChartText foot{{}, chartFont(11), QColor(128, 0, 0)};

    // 3D: bars get an oblique depth (to the right and up) of `chart3DPercent` % of the smaller
    // side of the plot; a pie of radius r tilts to r * (100 - percent) % and stands on a rim
    // r * percent / 2 % deep.
    bool view3D = false;
    bool view3DWalls = true;        // walls show only in 3D, and only with axes
    int chart3DPercent = 15;

    // Axes frame the bars (a pie never has axes) and show only while the bar series has points.
    bool axisVisible = true;
    bool bottomAxisLabels = true;   // the point labels under the bars
    QFont axisFont = chartFont(11);
    bool frameVisible = true;       // a line around the plot

    bool border = false;            // a single line around the whole chart
    QColor color = Qt::white;       // the chart's background

    Walls walls;
    Legend legend;
    BarSeries bars;
    PieSeries pie;

    // Automatic colours, taken by point index in turn.
    QList<QColor> palette = defaultPalette();
    static QList<QColor> defaultPalette();
    QColor automaticColor(int index) const;
};

// A value as marks, legends and axes show it: whole numbers with thousands separators
// ("-1,234"), up to three decimals otherwise.
QString formatValue(double value);

} // namespace plat::chart
