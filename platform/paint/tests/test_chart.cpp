// The chart renderer: layout geometry of bars, axes, 3D depth, pie slices, marks and legend;
// pictures painted from it; and the chart as a report item.
#include <plat/paint/chart.h>
#include <plat/paint/chartlayout.h>
#include <plat/paint/chartpaint.h>
#include <plat/paint/reportpaint.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>

using namespace plat::chart;

namespace {

class ChartTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_chart";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }
};

const QSizeF kSize(500, 337);

QList<Point> points(const QList<double>& values)
{
    QList<Point> out;
    for (int i = 0; i < values.size(); ++i)
        out.append(Point{values[i], QStringLiteral("P%1").arg(i), QColor()});
    return out;
}

Chart barChart(const QList<double>& values, bool threeD = false)
{
    Chart c;
    c.title.lines = {QStringLiteral("Bars")};
    c.bars.points = points(values);
    c.bars.colorEachPoint = true;
    c.view3D = threeD;
    c.chart3DPercent = 8;
    c.walls.bottom = Qt::black;
    c.walls.left = QColor(0, 255, 0);
    c.legend.textStyle = LegendTextStyle::RightValue;
    return c;
}

Chart pieChart(const QList<double>& values, bool threeD = false, int percent = 50)
{
    Chart c;
    c.title.lines = {QStringLiteral("Pie")};
    c.axisVisible = false;
    c.pie.points = points(values);
    c.pie.showInLegend = false;
    c.pie.otherSlice = OtherSlice{OtherStyle::BelowPercent, 1.0, QStringLiteral("Other")};
    c.view3D = threeD;
    c.chart3DPercent = percent;
    return c;
}

bool isNiceStep(double step)
{
    const double p = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double m = step / p;
    return std::abs(m - 1) < 1e-9 || std::abs(m - 2) < 1e-9 || std::abs(m - 5) < 1e-9;
}

// Colours compare as RGB values (a darker() colour is held in another colour model).
QRgb pixel(const QImage& img, const QPointF& at)
{
    return img.pixel(int(at.x()), int(at.y())) & RGB_MASK;
}

QRgb rgb(const QColor& c)
{
    return c.rgb() & RGB_MASK;
}

// The point of an ellipse at `degrees` (counter-clockwise from 3 o'clock), `f` of the way out.
QPointF ellipsePoint(const QRectF& e, double degrees, double f)
{
    const double a = degrees * M_PI / 180;
    return QPointF(e.center().x() + f * e.width() / 2 * std::cos(a),
                   e.center().y() - f * e.height() / 2 * std::sin(a));
}

} // namespace

TEST_F(ChartTest, AxisIncrementIsTheSmallestNiceStepThatFits)
{
    struct Case { double low, high; int maxIntervals; bool whole; double step; };
    const Case cases[] = {
        {0, 30, 6, true, 5},     {0, 30, 5, true, 10},    {0, 120, 10, true, 20},
        {0, 1, 10, true, 1},     {0, 3, 10, false, 0.5},  {-12, 5, 4, true, 5},
        {0, 98765, 8, true, 20000}, {-7, -3, 3, true, 2},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(axisIncrement(c.low, c.high, c.maxIntervals, c.whole), c.step)
            << c.low << ".." << c.high << " in " << c.maxIntervals;
}

// Bars in point order, standing on 0, scaled to an axis whose ends are multiples of its step and
// hold every value; ticks and grid at each step.
TEST_F(ChartTest, BarsFollowTheirValuesOnTheAxis)
{
    const QList<QList<double>> sets = {{12, 30, 7}, {-12, 5, 40}, {0, 0}, {1000, 250, 2500, 4}, {-3, -9}};
    for (const QList<double>& values : sets) {
        QStringList trace;
        for (double v : values)
            trace << QString::number(v);
        SCOPED_TRACE(trace.join(',').toStdString());
        const ChartGeometry g = layoutChart(barChart(values), kSize);
        const Axes& a = g.axes;
        ASSERT_TRUE(a.shown);
        ASSERT_EQ(g.bars.size(), values.size());
        EXPECT_TRUE(isNiceStep(a.increment)) << a.increment;
        EXPECT_GE(a.increment, 1);
        const double lo = std::min(0.0, *std::min_element(values.begin(), values.end()));
        const double hi = std::max(0.0, *std::max_element(values.begin(), values.end()));
        EXPECT_LE(a.minimum, lo);
        EXPECT_GE(a.maximum, hi);
        EXPECT_LT(a.maximum - a.increment, std::max(hi, a.minimum + 0.5));
        EXPECT_DOUBLE_EQ(std::fmod(a.maximum, a.increment), 0.0);
        EXPECT_EQ(a.ticks.size(), qsizetype(std::lround((a.maximum - a.minimum) / a.increment)) + 1);
        EXPECT_EQ(a.grid.size(), a.ticks.size());
        EXPECT_DOUBLE_EQ(a.ticks.first().y, g.plot.bottom());
        EXPECT_DOUBLE_EQ(a.ticks.last().y, g.plot.top());

        const double perUnit = g.plot.height() / (a.maximum - a.minimum);
        const double zeroY = g.plot.bottom() + a.minimum * perUnit;
        for (int i = 0; i < values.size(); ++i) {
            const BarGeometry& b = g.bars[i];
            EXPECT_EQ(b.point, i);
            EXPECT_EQ(b.label, QStringLiteral("P%1").arg(i));
            if (i > 0) {
                EXPECT_GT(b.front.left(), g.bars[i - 1].front.right());
            }
            EXPECT_NEAR(b.front.height(), std::abs(values[i]) * perUnit, 1e-6);
            EXPECT_NEAR(values[i] >= 0 ? b.front.bottom() : b.front.top(), zeroY, 1e-6);
            EXPECT_TRUE(b.top.isEmpty() && b.side.isEmpty());
        }
    }
}

TEST_F(ChartTest, ExactAxisForAKnownChart)
{
    // 120 is the largest value: with room for ten or so intervals the step is 20 and the axis
    // runs 0 to 120 in seven ticks labelled with the value's own text.
    const ChartGeometry g = layoutChart(barChart({120, 45, 80, 30, 12, 0, 2}), kSize);
    EXPECT_EQ(g.axes.minimum, 0);
    EXPECT_EQ(g.axes.maximum, 120);
    EXPECT_EQ(g.axes.increment, 20);
    QStringList labels;
    for (const Tick& t : g.axes.ticks)
        labels << t.label.text;
    EXPECT_EQ(labels, QStringList({"0", "20", "40", "60", "80", "100", "120"}));
}

// 3D: the back plane sits `depth` to the right and up, depth the percentage of the plot's
// smaller side; each bar gets a top and a side face, and the walls show with axes only.
TEST_F(ChartTest, ThreeDBarsHaveAnObliqueDepth)
{
    const ChartGeometry flat = layoutChart(barChart({5, 10, 15}), kSize);
    EXPECT_EQ(flat.depth, QPointF(0, 0));
    EXPECT_TRUE(flat.walls.left.isEmpty() && flat.walls.bottom.isEmpty());

    for (int percent : {8, 25}) {
        Chart c = barChart({5, 10, 15}, true);
        c.chart3DPercent = percent;
        const ChartGeometry g = layoutChart(c, kSize);
        const double d = g.depth.x();
        EXPECT_EQ(g.depth, QPointF(d, -d));
        // The plot before the back plane was cut off: the front plane plus the depth.
        EXPECT_EQ(d, barDepth(QSizeF(g.plot.width() + d, g.plot.height() + d), percent));
        EXPECT_GT(d, 0);
        for (const BarGeometry& b : g.bars) {
            ASSERT_EQ(b.top.size(), 4);
            ASSERT_EQ(b.side.size(), 4);
            EXPECT_EQ(b.top[0], b.front.topLeft());
            EXPECT_EQ(b.top[2], b.front.topRight() + g.depth);
            EXPECT_EQ(b.side[3], b.front.bottomRight());
            EXPECT_EQ(b.side[2], b.front.bottomRight() + g.depth);
        }
        EXPECT_EQ(g.walls.left[1], g.plot.topLeft());
        EXPECT_EQ(g.walls.left[2], g.plot.topLeft() + g.depth);
        EXPECT_EQ(g.walls.bottom[2], g.plot.bottomRight() + g.depth);
        EXPECT_EQ(g.walls.leftColor, QColor(0, 255, 0));
        EXPECT_EQ(g.walls.bottomColor, QColor(Qt::black));
        EXPECT_EQ(g.axes.grid.first().p1(), g.plot.bottomLeft() + g.depth);
    }

    Chart noWalls = barChart({5}, true);
    noWalls.view3DWalls = false;
    EXPECT_TRUE(layoutChart(noWalls, kSize).walls.left.isEmpty());
    Chart noAxes = barChart({5}, true);
    noAxes.axisVisible = false;
    const ChartGeometry g = layoutChart(noAxes, kSize);
    EXPECT_FALSE(g.axes.shown);
    EXPECT_TRUE(g.walls.left.isEmpty());
    EXPECT_EQ(g.bars.size(), 1);
}

TEST_F(ChartTest, BarMarksSitAtTheBarEndsAndLegendListsThePoints)
{
    const ChartGeometry g = layoutChart(barChart({1234, -56, 7}), kSize);
    ASSERT_EQ(g.marks.size(), 3);
    EXPECT_EQ(g.marks[0].text.text, "1,234");
    EXPECT_EQ(g.marks[1].text.text, "-56");
    EXPECT_LE(g.marks[0].box.bottom(), g.bars[0].front.top());
    EXPECT_GE(g.marks[1].box.top(), g.bars[1].front.bottom());
    EXPECT_EQ(g.marks[0].arrow.p1(), QPointF(g.bars[0].front.center().x(), g.bars[0].front.top()));

    const LegendGeometry& L = g.legend;
    ASSERT_TRUE(L.shown);
    ASSERT_EQ(L.entries.size(), 3);
    EXPECT_EQ(L.omitted, 0);
    for (int i = 0; i < 3; ++i) {
        const LegendEntry& e = L.entries[i];
        EXPECT_EQ(e.point, i);
        EXPECT_EQ(e.color, g.bars[i].color);
        EXPECT_EQ(e.label.text, QStringLiteral("P%1").arg(i));
        EXPECT_LT(e.label.rect.right(), e.value.rect.left());
        EXPECT_TRUE(e.value.align & Qt::AlignRight);
    }
    EXPECT_EQ(L.entries[0].value.text, "1,234");
    // Title above the plot, the legend below it.
    EXPECT_LE(g.title.first().rect.bottom(), g.plot.top());
    EXPECT_LE(g.plot.bottom(), L.rect.top());

    Chart hidden = barChart({1234, -56, 7});
    hidden.bars.marks.visible = false;
    hidden.legend.visible = false;
    const ChartGeometry h = layoutChart(hidden, kSize);
    EXPECT_TRUE(h.marks.isEmpty());
    EXPECT_FALSE(h.legend.shown);
}

// A bar below 0 hangs its mark under its end: the axis reaches down far enough for the mark to
// stay above the bottom axis, clear of the labels under it.
TEST_F(ChartTest, MarksOfNegativeBarsStayAboveTheAxisLabels)
{
    const QList<QList<double>> sets = {{40, -25, 10, -5}, {-3, -9}, {-12, 5, 40}, {100, -1}, {-2147483648.0, 5}};
    for (const QList<double>& values : sets) {
        for (bool threeD : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 values from %2, 3D %3")
                             .arg(values.size()).arg(values.first()).arg(threeD).toStdString());
            const ChartGeometry g = layoutChart(barChart(values, threeD), kSize);
            ASSERT_EQ(g.marks.size(), values.size());
            EXPECT_LE(g.axes.minimum, *std::min_element(values.begin(), values.end()));
            for (const MarkBox& m : g.marks) {
                if (g.bars[m.point].value >= 0)
                    continue;
                EXPECT_TRUE(m.shown);
                EXPECT_GE(m.box.top(), g.bars[m.point].front.bottom() + g.depth.y() / 2);
                EXPECT_LE(m.box.bottom(), g.plot.bottom());
                for (const TextBox& label : g.axes.categoryLabels)
                    EXPECT_FALSE(m.box.intersects(label.rect)) << label.text.toStdString();
            }
        }
    }
}

// A legend too long for a third of the chart keeps its first points and counts the rest.
TEST_F(ChartTest, LongLegendKeepsItsFirstEntries)
{
    QList<double> values;
    for (int i = 0; i < 56; ++i)
        values << i + 1;
    Chart c = barChart(values);
    c.legend.dividingLines = true;
    const ChartGeometry g = layoutChart(c, kSize);
    const LegendGeometry& L = g.legend;
    ASSERT_TRUE(L.shown);
    EXPECT_GT(L.omitted, 0);
    EXPECT_EQ(L.entries.size() + L.omitted, 56);
    EXPECT_EQ(L.entries.last().point, L.entries.size() - 1);
    EXPECT_LE(L.rect.height(), kSize.height() / 3);
    EXPECT_EQ(L.dividers.size(), L.columns - 1 + L.rows - 1);
    EXPECT_GE(L.rect.left(), 0);
    EXPECT_LE(L.rect.right(), kSize.width());
}

// Slices in point order from 0 degrees, their spans summing to 360; a value of 0 gets no slice,
// a negative one its absolute value (its mark keeps the sign), and what is below 1 % of the
// total folds into "Other" at the end.
TEST_F(ChartTest, PieSlicesShareTheCircle)
{
    const ChartGeometry g = layoutChart(pieChart({200, -100, 0, 1, 99}), kSize);
    const PieGeometry& p = g.pie;
    ASSERT_TRUE(p.shown);
    ASSERT_EQ(p.slices.size(), 4);
    QList<int> order;
    double sum = 0, next = 0;
    for (const SliceGeometry& s : p.slices) {
        order << s.point;
        EXPECT_DOUBLE_EQ(s.startAngle, next);
        next += s.spanAngle;
        sum += s.spanAngle;
    }
    EXPECT_EQ(order, QList<int>({0, 1, 4, -1}));
    EXPECT_NEAR(sum, 360, 1e-9);
    EXPECT_DOUBLE_EQ(p.slices[0].spanAngle, 200.0 / 400 * 360);
    EXPECT_DOUBLE_EQ(p.slices[1].spanAngle, 100.0 / 400 * 360);
    EXPECT_EQ(p.slices[1].value, -100);
    EXPECT_EQ(p.slices[3].label, "Other");
    EXPECT_EQ(p.slices[3].value, 1);
    QStringList marks;
    for (const MarkBox& m : g.marks)
        marks << m.text.text;
    EXPECT_EQ(marks, QStringList({"P0 200", "P1 -100", "P4 99", "Other 1"}));
    // Not in the legend; no axes.
    EXPECT_FALSE(g.legend.shown);
    EXPECT_FALSE(g.axes.shown);

    Chart noOther = pieChart({200, 1});
    noOther.pie.otherSlice.style = OtherStyle::None;
    EXPECT_EQ(layoutChart(noOther, kSize).pie.slices.size(), 2);

    for (const QList<double>& zero : {QList<double>{0, 0}, QList<double>{0}}) {
        const ChartGeometry z = layoutChart(pieChart(zero), kSize);
        EXPECT_FALSE(z.pie.shown);
        EXPECT_TRUE(z.pie.slices.isEmpty());
        EXPECT_TRUE(z.marks.isEmpty());
    }
    const ChartGeometry one = layoutChart(pieChart({7}), kSize);
    ASSERT_EQ(one.pie.slices.size(), 1);
    EXPECT_DOUBLE_EQ(one.pie.slices[0].spanAngle, 360);
}

// 3D tilts the pie and stands it on a rim, both growing with the percentage, in the height the
// flat pie takes; Circled keeps the untilted pie round.
TEST_F(ChartTest, ThreeDPieTiltsAndGetsARim)
{
    const QRectF flat = layoutChart(pieChart({3, 4, 5}), kSize).pie.ellipse;
    double lastRim = 0, lastHeight = flat.height();
    for (int percent : {30, 50}) {
        const PieGeometry p = layoutChart(pieChart({3, 4, 5}, true, percent), kSize).pie;
        EXPECT_DOUBLE_EQ(p.ellipse.width(), flat.width());
        EXPECT_DOUBLE_EQ(p.ellipse.height() + p.rim, flat.height());
        EXPECT_NEAR(p.ellipse.center().y() + p.rim / 2, flat.center().y(), 1e-9);
        const double r = flat.height() / (2 - 1.5 * percent / 100.0);
        EXPECT_EQ(p.rim, std::round(r * percent / 200.0));
        EXPECT_GT(p.rim, lastRim);
        EXPECT_LT(p.ellipse.height(), lastHeight);
        lastRim = p.rim;
        lastHeight = p.ellipse.height();
    }
    EXPECT_EQ(layoutChart(pieChart({3, 4, 5}), kSize).pie.rim, 0);

    Chart round = pieChart({3, 4, 5});
    round.pie.circled = true;
    const QRectF e = layoutChart(round, kSize).pie.ellipse;
    EXPECT_DOUBLE_EQ(e.width(), e.height());
    round.view3D = true;
    round.chart3DPercent = 50;
    const PieGeometry tilted = layoutChart(round, kSize).pie;
    EXPECT_DOUBLE_EQ(tilted.ellipse.height(), tilted.ellipse.width() / 2);
    EXPECT_EQ(tilted.rim, std::round(tilted.ellipse.width() / 2 * 0.25));
}

// However crowded, marks that show never cover each other and stay between title and foot.
TEST_F(ChartTest, ShownMarksNeverOverlap)
{
    QList<double> values;
    for (int i = 0; i < 56; ++i)
        values << (i % 7 + 1) * 10;
    for (bool threeD : {false, true}) {
        Chart c = pieChart(values, threeD);
        c.foot.lines = {QStringLiteral("Foot")};
        const ChartGeometry g = layoutChart(c, kSize);
        int shown = 0;
        for (int i = 0; i < g.marks.size(); ++i) {
            if (!g.marks[i].shown)
                continue;
            ++shown;
            EXPECT_GE(g.marks[i].box.top(), g.title.last().rect.bottom());
            EXPECT_LE(g.marks[i].box.bottom(), g.foot.first().rect.top());
            for (int j = 0; j < i; ++j) {
                EXPECT_FALSE(g.marks[j].shown && g.marks[i].box.intersects(g.marks[j].box))
                    << i << " and " << j;
            }
        }
        EXPECT_GT(shown, 5);
    }
}

// Long texts stay inside the chart, at the window's size and at the print page's: the title
// and foot wrap (a title of one endless word is cut and ends with "…"), labels under bars and in
// pie marks end with "…" (a mark keeps its value), and every text fits its box.
TEST_F(ChartTest, LongTextsStayInsideTheChart)
{
    const QString sentence = QStringLiteral("Giving and attendance of the whole congregation in the year 2023, "
                                            "with every household of the parish counted twice");
    const QString word = QString(300, QLatin1Char('W'));
    // Every other label is long; the first is wider than the printed chart.
    const QString longLabel = QStringLiteral("Members who attended at least one service during the year in question");
    const QString widest = QStringList(3, longLabel).join(QStringLiteral(" and "));
    const auto longPoints = [&](int n) {
        QList<Point> out = points(QList<double>(n, 0));
        for (int i = 0; i < n; ++i) {
            out[i].value = 10 + i;
            out[i].label = i % 2 ? QStringLiteral("Row %1").arg(i) : i ? longLabel + QString::number(i) : widest;
        }
        return out;
    };
    const QSizeF print = chartReport(Chart(), kSize).pages[0].items[0].rect.size();
    for (const QSizeF& size : {kSize, print}) {
        for (const QString& title : {sentence, word}) {
            for (int kind = 0; kind < 4; ++kind) {
                for (int n : {1, 4, 56}) {
                    SCOPED_TRACE(QStringLiteral("%1x%2, title %3, kind %4, %5 points")
                                     .arg(size.width()).arg(size.height()).arg(title.left(8)).arg(kind).arg(n)
                                     .toStdString());
                    Chart c = kind < 2 ? barChart({}, kind == 1) : pieChart({}, kind == 3);
                    (kind < 2 ? c.bars.points : c.pie.points) = longPoints(n);
                    c.title.lines = {title};
                    c.foot.lines = {QStringLiteral("Slices of zero value do not show")};
                    const ChartGeometry g = layoutChart(c, size);
                    const QRectF chartRect(QPointF(0, 0), size);

                    QList<TextBox> texts = g.title + g.foot + g.axes.categoryLabels;
                    for (const Tick& t : g.axes.ticks)
                        texts << t.label;
                    for (const LegendEntry& e : g.legend.entries)
                        texts << e.label << e.value;
                    for (const MarkBox& m : g.marks) {
                        if (!m.shown)
                            continue;
                        texts << m.text;
                        EXPECT_TRUE(chartRect.contains(m.box)) << m.text.text.toStdString();
                        EXPECT_GE(m.box.top(), g.title.last().rect.bottom()) << m.text.text.toStdString();
                        EXPECT_LE(m.box.bottom(), g.foot.first().rect.top()) << m.text.text.toStdString();
                    }
                    for (const TextBox& t : texts) {
                        if (t.text.isEmpty())
                            continue;
                        EXPECT_TRUE(chartRect.contains(t.rect)) << t.text.toStdString();
                        EXPECT_LE(QFontMetricsF(t.font).horizontalAdvance(t.text), t.rect.width() + 0.5)
                            << t.text.toStdString();
                    }
                    EXPECT_TRUE(chartRect.contains(g.legend.rect) || !g.legend.shown);

                    // The sentence wraps whole onto lines; the endless word is cut.
                    QStringList lines;
                    for (const TextBox& t : g.title)
                        lines << t.text;
                    EXPECT_LE(lines.size(), 3);
                    if (title == sentence) {
                        EXPECT_EQ(lines.join(QLatin1Char(' ')), sentence);
                    } else {
                        EXPECT_TRUE(lines.size() == 3 && lines.last().endsWith(QChar(0x2026))) << lines.join('|').toStdString();
                    }
                    // The widest label is cut under its bar and in its mark, which keeps its value.
                    for (const TextBox& t : g.axes.categoryLabels)
                        EXPECT_NE(t.text, widest);
                    for (const MarkBox& m : g.marks) {
                        if (m.point == 0 && kind >= 2) {
                            EXPECT_TRUE(m.text.text.endsWith(QStringLiteral("\u2026 10"))) << m.text.text.toStdString();
                        }
                    }
                }
            }
        }
    }
}

TEST_F(ChartTest, NoPointsDrawOnlyTitleAndFoot)
{
    Chart c = barChart({});
    c.foot.lines = {QStringLiteral("Foot")};
    const ChartGeometry g = layoutChart(c, kSize);
    EXPECT_EQ(g.title.size(), 1);
    EXPECT_EQ(g.foot.size(), 1);
    EXPECT_FALSE(g.axes.shown);
    EXPECT_FALSE(g.legend.shown);
    EXPECT_FALSE(g.pie.shown);
    EXPECT_TRUE(g.bars.isEmpty());
    EXPECT_TRUE(g.marks.isEmpty());
    EXPECT_EQ(formatValue(-1234567), "-1,234,567");
    EXPECT_EQ(formatValue(2.5), "2.5");
}

// One picture per look, saved as PNG and read back: the colours sit where the layout says.
TEST_F(ChartTest, RenderedPicturesShowTheLayout)
{
    QTemporaryDir tmp;
    const QSize size(500, 337);
    const auto render = [&](const Chart& c, const QString& name) {
        const QString file = tmp.filePath(name);
        EXPECT_TRUE(renderChart(c, size).save(file));
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    };

    const Chart bars = barChart({30, 20, 10});
    const ChartGeometry gb = layoutChart(bars, kSize);
    const QImage b2 = render(bars, "bar2d.png");
    for (const BarGeometry& b : gb.bars)
        EXPECT_EQ(pixel(b2, b.front.center()), rgb(b.color)) << b.point;
    EXPECT_EQ(pixel(b2, QPointF(gb.plot.right() - 2, gb.plot.top() + 2)), rgb(Qt::white));

    const Chart bars3 = barChart({30, 20, 10}, true);
    const ChartGeometry g3 = layoutChart(bars3, kSize);
    const QImage b3 = render(bars3, "bar3d.png");
    const BarGeometry& first = g3.bars.first();
    // (A quarter across the top face: its centre is where the mark's line starts.)
    const QPointF onTop = first.top[0] + (first.top[1] - first.top[0]) / 4 + g3.depth / 2;
    EXPECT_EQ(pixel(b3, first.front.center()), rgb(first.color));
    EXPECT_EQ(pixel(b3, onTop), rgb(first.color.darker(120)));
    EXPECT_EQ(pixel(b3, first.side.boundingRect().center()), rgb(first.color.darker(150)));
    // The left wall shows between the axis and the first bar's depth.
    EXPECT_EQ(pixel(b3, g3.walls.left.boundingRect().center() + QPointF(0, g3.depth.y() / 2)),
              rgb(QColor(0, 255, 0)));

    const Chart pie = pieChart({50, 30, 20});
    const PieGeometry gp = layoutChart(pie, kSize).pie;
    const QImage p2 = render(pie, "pie2d.png");
    for (const SliceGeometry& s : gp.slices)
        EXPECT_EQ(pixel(p2, ellipsePoint(gp.ellipse, s.startAngle + s.spanAngle / 2, 0.5)), rgb(s.color))
            << s.point;

    const Chart pie3 = pieChart({50, 30, 20}, true);
    const PieGeometry g3p = layoutChart(pie3, kSize).pie;
    const QImage p3 = render(pie3, "pie3d.png");
    for (const SliceGeometry& s : g3p.slices)
        EXPECT_EQ(pixel(p3, ellipsePoint(g3p.ellipse, s.startAngle + s.spanAngle / 2, 0.5)), rgb(s.color));
    // The rim under the front of the pie, in the darker colour of the slice at 270 degrees.
    const QPointF rim = ellipsePoint(g3p.ellipse, 270, 1) + QPointF(0, g3p.rim / 2);
    EXPECT_EQ(pixel(p3, rim), rgb(g3p.slices[1].color.darker(150)));
}

// The chart as a report item: one landscape Letter page, the chart centred at the window's
// proportion, laid out at its size on the page and painted at any scale.
TEST_F(ChartTest, ChartReportPaintsTheChartOnItsPage)
{
    const Chart c = barChart({30, 20, 10});
    const plat::report::PreparedReport r = chartReport(c, QSizeF(500, 337));
    EXPECT_TRUE(r.landscape);
    EXPECT_EQ(r.pageSize, QSize(1056, 816));
    ASSERT_EQ(r.pages.size(), 1);
    ASSERT_EQ(r.pages[0].items.size(), 1);
    const plat::report::Item& item = r.pages[0].items[0];
    EXPECT_EQ(item.kind, plat::report::Item::Chart);
    EXPECT_EQ(item.rect.width(), 960);                      // the page less two half inches
    EXPECT_NEAR(item.rect.height() / item.rect.width(), 337.0 / 500, 0.002);
    EXPECT_NEAR(item.rect.center().x(), 528, 1);
    EXPECT_NEAR(item.rect.center().y(), 408, 1);

    const ChartGeometry g = layoutChart(c, item.rect.size());
    for (double scale : {1.0, 0.5}) {
        const QImage page = plat::report::renderPage(r, 0, scale);
        for (const BarGeometry& b : g.bars)
            EXPECT_EQ(pixel(page, (b.front.center() + item.rect.topLeft()) * scale), rgb(b.color))
                << scale << " " << b.point;
    }
}
