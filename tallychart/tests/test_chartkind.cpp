// The chart kinds: what each sets, what it leaves as an earlier kind set it, and the chart each
// draws from the design settings.
#include "ChartKind.h"

#include <plat/paint/chartlayout.h>

#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace plat::chart;

namespace {

class ChartKindTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_chartkind";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }
    void SetUp() override { DesignChart1(chart); }

    // Applies `kind` for a file of `lineCount` lines and fills it with that many rows.
    void show(int kind, int lineCount)
    {
        QList<int> values;
        QStringList labels;
        for (int i = 0; i < lineCount - 2; ++i) {
            values << (i + 1) * 10;
            labels << QStringLiteral("Row %1").arg(i);
        }
        chart.bars.points.clear();
        chart.pie.points.clear();
        ApplyKindSettings(chart, kind, QStringLiteral("Title"), lineCount);
        FillKindSeries(chart, kind, values, labels, lineCount - 2);
    }

    Chart chart;
};

} // namespace

TEST_F(ChartKindTest, EachKindSetsItsOwnSettings)
{
    struct Case {
        int kind;
        bool view3D, walls, axes;
        int percent;
        bool bars;
        QStringList foot;
    };
    const QStringList pieFoot{QStringLiteral("Slices of zero value do not show")};
    // Each from the design settings, for a file of 5 lines.
    const Case cases[] = {
        {0, false, false, true, 25, true, {}},
        {1, true, true, true, 8, true, {}},
        {2, false, false, false, 25, false, pieFoot},
        {3, true, false, false, 50, false, pieFoot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        DesignChart1(chart);
        chart.foot.lines = QStringList{QStringLiteral("old foot")};
        show(c.kind, 5);
        EXPECT_EQ(chart.title.lines, QStringList{"Title"});
        EXPECT_EQ(chart.view3D, c.view3D);
        EXPECT_EQ(chart.view3DWalls, c.walls);
        EXPECT_EQ(chart.axisVisible, c.axes);
        EXPECT_EQ(chart.chart3DPercent, c.percent);
        EXPECT_EQ(chart.foot.lines, c.foot);
        EXPECT_EQ(chart.bars.points.size(), c.bars ? 3 : 0);
        EXPECT_EQ(chart.pie.points.size(), c.bars ? 0 : 3);
        if (!c.bars) {
            EXPECT_EQ(chart.pie.otherSlice.style, OtherStyle::BelowPercent);
            EXPECT_EQ(chart.pie.otherSlice.value, 1.0);
            EXPECT_EQ(chart.pie.otherSlice.text, "Other");
            EXPECT_FALSE(chart.pie.circled);
            EXPECT_TRUE(chart.legend.visible);
        }
    }
}

// What a kind leaves alone keeps what an earlier kind set: the walls and depth of Bar Chart 3D
// stay for Pie Chart 2D, and the bar marks once hidden by a long file stay hidden.
TEST_F(ChartKindTest, SettingsCarryOverBetweenKinds)
{
    show(1, 5);
    show(2, 5);
    EXPECT_TRUE(chart.view3DWalls);
    EXPECT_EQ(chart.chart3DPercent, 8);
    EXPECT_FALSE(chart.view3D);
    show(0, 5);
    EXPECT_FALSE(chart.view3DWalls);
    EXPECT_EQ(chart.chart3DPercent, 8);

    DesignChart1(chart);
    show(0, 14);
    EXPECT_TRUE(chart.bars.marks.visible);
    show(0, 15);
    EXPECT_FALSE(chart.bars.marks.visible);
    show(0, 5);
    EXPECT_FALSE(chart.bars.marks.visible);
    show(1, 3);
    EXPECT_FALSE(chart.bars.marks.visible);

    // A long file drawn as a pie leaves the bar marks as they were.
    DesignChart1(chart);
    show(2, 30);
    show(0, 5);
    EXPECT_TRUE(chart.bars.marks.visible);

    // The depth of Pie Chart 3D follows the file's length.
    show(3, 9);
    EXPECT_EQ(chart.chart3DPercent, 50);
    show(3, 10);
    EXPECT_EQ(chart.chart3DPercent, 30);
}

// No kind (launch argument 0 or 5): only the title; the chart shows nothing else.
TEST_F(ChartKindTest, NoKindSetsOnlyTheTitle)
{
    show(1, 5);
    const Chart before = chart;
    for (int kind : {-1, 4}) {
        show(kind, 7);
        EXPECT_EQ(chart.title.lines, QStringList{"Title"});
        EXPECT_EQ(chart.view3D, before.view3D);
        EXPECT_EQ(chart.chart3DPercent, before.chart3DPercent);
        EXPECT_TRUE(chart.bars.points.isEmpty());
        EXPECT_TRUE(chart.pie.points.isEmpty());
    }
    DesignChart1(chart);
    show(-1, 7);
    const ChartGeometry g = layoutChart(chart, QSizeF(500, 337));
    EXPECT_EQ(g.title.size(), 1);
    EXPECT_TRUE(g.bars.isEmpty());
    EXPECT_FALSE(g.pie.shown || g.axes.shown || g.legend.shown);
    EXPECT_TRUE(g.foot.isEmpty());
}

// The chart each kind draws from the design: bars with axes, marks and a legend of values (each
// bar its own colour), or a pie with labelled marks, the foot line and no legend.
TEST_F(ChartKindTest, EachKindDrawsItsChart)
{
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        DesignChart1(chart);
        show(kind, 6);
        const ChartGeometry g = layoutChart(chart, QSizeF(500, 337));
        EXPECT_EQ(g.title.first().text, "Title");
        EXPECT_TRUE(g.border);
        EXPECT_FALSE(g.frame);
        if (kind <= 1) {
            ASSERT_EQ(g.bars.size(), 4);
            EXPECT_TRUE(g.axes.shown);
            EXPECT_EQ(g.axes.maximum, 40);
            EXPECT_NE(g.bars[0].color, g.bars[1].color);
            ASSERT_TRUE(g.legend.shown);
            EXPECT_EQ(g.legend.entries.size(), 4);
            EXPECT_EQ(g.legend.entries[2].label.text, "Row 2");
            EXPECT_EQ(g.legend.entries[2].value.text, "30");
            EXPECT_FALSE(g.legend.dividers.isEmpty());
            ASSERT_EQ(g.marks.size(), 4);
            EXPECT_EQ(g.marks[3].text.text, "40");
            EXPECT_EQ(g.marks[3].arrow.length(), 20);
            EXPECT_EQ(g.depth.x() > 0, kind == 1);
            EXPECT_EQ(g.walls.left.isEmpty(), kind == 0);
        } else {
            EXPECT_TRUE(g.bars.isEmpty());
            ASSERT_EQ(g.pie.slices.size(), 4);
            EXPECT_FALSE(g.legend.shown);
            EXPECT_FALSE(g.axes.shown);
            EXPECT_EQ(g.foot.first().text, "Slices of zero value do not show");
            EXPECT_EQ(g.marks[0].text.text, "Row 0 10");
            EXPECT_EQ(g.pie.rim > 0, kind == 3);
        }
    }
}
