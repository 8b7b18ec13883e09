/*
 * Sets up the main window's chart model: DesignChart1 gives its starting design, ApplyKindSettings
 * lays one of four kinds' settings over whatever the chart already holds, and FillKindSeries puts
 * the points into the bar or pie series. Because ApplyKindSettings touches only the settings its
 * kind names, its result depends on the kinds applied before it.
 */
#include "ChartKind.h"

using namespace plat::chart;

void DesignChart1(Chart& c)
{
    // Resetting first means every setting not listed here takes Chart's default rather than a
    // value left by an earlier kind.
    c = Chart();
    c.axisVisible = false;
    c.chart3DPercent = 25;
    c.frameVisible = false;
    c.border = true;
    c.view3DWalls = false;
    c.title.lines = QStringList{QStringLiteral("TChart")};

    c.walls.back = QColor();            // clear brush
    c.walls.backPen = false;
    c.walls.bottom = Qt::black;
    c.walls.left = QColor(0, 255, 0);   // lime

    c.legend.visible = true;
    c.legend.dividingLines = true;
    c.legend.textStyle = LegendTextStyle::RightValue;

    c.bars.colorEachPoint = true;
    c.bars.color = Qt::red;
    c.bars.marks.visible = true;
    c.bars.marks.style = MarkStyle::Value;
    c.bars.marks.arrowLength = 20;
    c.bars.valuesName = QStringLiteral("Bar");

    c.pie.marks.visible = true;
    c.pie.marks.style = MarkStyle::LabelValue;
    c.pie.marks.arrowLength = 8;
    c.pie.showInLegend = false;
    c.pie.otherSlice.text = QStringLiteral("Other");
    c.pie.valuesName = QStringLiteral("Pie");
}

void ApplyKindSettings(Chart& c, int kind, const QString& title, int lineCount)
{
    c.title.lines = QStringList{title};
    // Any other index keeps the title just set and changes nothing else.
    if (kind < 0 || kind > 3)
        return;
    const bool bar = kind <= 1;
    const bool threeD = kind == 1 || kind == 3;
    c.view3D = threeD;
    c.axisVisible = bar;
    c.foot.lines.clear();
    // Pie Chart 2D has no case, so it keeps the walls and depth of the kind before it.
    switch (kind) {
    case 0:
        c.view3DWalls = false;
        break;
    case 1:
        c.view3DWalls = true;
        c.chart3DPercent = 8;
        c.bottomAxisLabels = true;
        break;
    case 3:
        c.view3DWalls = false;
        // lineCount includes the two leading lines: 11 lines (9 data lines) give 50, and 12 lines
        // give 30.
        c.chart3DPercent = lineCount < 10 ? 50 : 30;
        break;
    }
    if (bar) {
        // More than 14 lines is more than 12 data lines; no kind sets the marks visible again.
        if (lineCount > 14)
            c.bars.marks.visible = false;
        return;
    }
    c.legend.visible = true;
    c.pie.circled = false;
    c.pie.marks.style = MarkStyle::LabelValue;
    c.pie.otherSlice = OtherSlice{OtherStyle::BelowPercent, 1.0, QStringLiteral("Other")};
    c.foot.lines = QStringList{QStringLiteral("Slices of zero value do not show")};
}

void FillKindSeries(Chart& c, int kind, const QList<int>& values, const QStringList& labels, int rows)
{
    c.bars.points.clear();
    c.pie.points.clear();
    if (kind < 0 || kind > 3)
        return;
    // Kinds 0 and 1 fill the bars, and kinds 2 and 3 fill the pie.
    QList<Point>& series = kind <= 1 ? c.bars.points : c.pie.points;
    for (int i = 0; i < rows && i < values.size(); ++i)
        series.append(Point{double(values[i]), labels.value(i), QColor()});
}
