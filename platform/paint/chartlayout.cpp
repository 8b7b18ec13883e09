/*
 * Turns a Chart's settings into ChartGeometry for one size. layoutChart carves the area from the
 * margins inward: title lines from the top, foot lines and then the legend from the bottom, and
 * what remains is the area for the series. Bars and pie are both laid out into that same area when
 * they have points. Every mark box goes into one shared list in turn, and a box overlapping a mark
 * already shown is kept but hidden, so bar marks win over pie marks and earlier marks over later
 * ones. The bar scale comes from axisIncrement and the 3D offset from barDepth.
 */
#include <plat/paint/chartlayout.h>

#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace plat::chart {

namespace {

constexpr double kMargin = 8;       // between the chart's edge and its contents
constexpr double kGap = 4;          // between title, plot, legend and foot
constexpr double kTick = 4;         // length of an axis tick
constexpr double kPad = 2;          // inside a mark box or a legend cell
constexpr int kMaxWrappedLines = 3; // a title or foot line wraps onto at most this many lines

double lineHeight(const QFont& font)
{
    // Rounded up so boxes sized from these always hold their text and land on whole chart units.
    return std::ceil(QFontMetricsF(font).height());
}

double textWidth(const QFont& font, const QString& text)
{
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

// `text` as lines no wider than `width`: broken between words (inside a word only where one
// word is wider than that), at most `maxLines` of them, the last ended with "…" when more would
// follow.
QStringList wrapText(const QFont& font, const QString& text, double width, int maxLines)
{
    const QFontMetricsF fm(font);
    // Text that fits is returned whole, with no layout done.
    if (fm.horizontalAdvance(text) <= width)
        return {text};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Kept at least 1 so the layout still gets a positive width when the box has none.
        line.setLineWidth(std::max(1.0, width));
        starts.append(line.textStart());
    }
    layout.endLayout();
    // The text's length closes the list, so line i always runs from starts[i] to starts[i + 1].
    starts.append(int(text.size()));
    QStringList lines;
    for (int i = 0; i + 1 < starts.size() && i < maxLines; ++i) {
        const bool last = i == maxLines - 1 && i + 2 < starts.size();
        QString line = text.mid(starts[i], last ? -1 : starts[i + 1] - starts[i]);
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        // A line is never wider than the box, whatever the shaping of the wrap made of it.
        if (last || fm.horizontalAdvance(line) > width)
            line = fm.elidedText(line, Qt::ElideRight, width);
        lines.append(line);
    }
    return lines;
}

QString markText(MarkStyle style, const QString& label, double value)
{
    switch (style) {
    case MarkStyle::Value:
        return formatValue(value);
    case MarkStyle::Label:
        return label;
    case MarkStyle::LabelValue:
        // An empty label shows the value alone, with no leading space.
        return label.isEmpty() ? formatValue(value) : label + QLatin1Char(' ') + formatValue(value);
    }
    return QString();
}

QColor barColor(const Chart& c, int index)
{
    // A point's own valid colour wins over any series colouring.
    const Point& p = c.bars.points[index];
    if (p.color.isValid())
        return p.color;
    return c.bars.colorEachPoint ? c.automaticColor(index) : c.bars.color;
}

QColor sliceColor(const Chart& c, int index)
{
    // Index -1 stands for the folded "other" slice, which takes the automatic colour one past the
    // last point.
    if (index >= 0 && index < c.pie.points.size() && c.pie.points[index].color.isValid())
        return c.pie.points[index].color;
    return c.automaticColor(index < 0 ? int(c.pie.points.size()) : index);
}

// A mark box sized to its text, its centre not yet placed. A box that would be wider than
// `maxWidth` ends its label with "…"; the value stays whole.
MarkBox makeMark(const Marks& marks, int point, const QString& label, double value, double maxWidth)
{
    QString text = markText(marks.style, label, value);
    const QFontMetricsF fm(marks.font);
    // One unit spare: the box's width is the text's, rounded up.
    const double room = maxWidth - 2 * kPad - 1;
    // Only the label is ever shortened: the elision room excludes the value part, so the value
    // stays whole. When elision leaves nothing, the text becomes what markText gives with no
    // label: the value alone for LabelValue, nothing for Label.
    if (marks.style != MarkStyle::Value && fm.horizontalAdvance(text) > room) {
        const QString valuePart = marks.style == MarkStyle::LabelValue
                                      ? QLatin1Char(' ') + formatValue(value) : QString();
        const QString cut = fm.elidedText(label, Qt::ElideRight, room - fm.horizontalAdvance(valuePart));
        text = cut.isEmpty() ? markText(marks.style, QString(), value) : cut + valuePart;
    }
    MarkBox m;
    m.point = point;
    m.text.text = text;
    m.text.font = marks.font;
    m.text.align = Qt::AlignCenter;
    // Placed at the origin; callers move its centre to the end of its arrow.
    m.box = QRectF(0, 0, textWidth(marks.font, text) + 2 * kPad, lineHeight(marks.font) + 2 * kPad);
    return m;
}

// `b` moved as little as possible to lie inside `bounds` (its top-left corner when too big).
QRectF inside(const QRectF& bounds, QRectF b)
{
    // The upper limit never falls below the lower one, as std::clamp requires, so a box wider or
    // taller than the bounds pins to their left or top edge.
    b.moveLeft(std::clamp(b.left(), bounds.left(), std::max(bounds.left(), bounds.right() - b.width())));
    b.moveTop(std::clamp(b.top(), bounds.top(), std::max(bounds.top(), bounds.bottom() - b.height())));
    return b;
}

bool coversShownMark(const ChartGeometry& g, const QRectF& b)
{
    // Hidden marks do not block later ones.
    return std::any_of(g.marks.begin(), g.marks.end(),
                       [&](const MarkBox& other) { return other.shown && other.box.intersects(b); });
}

// Moves the box inside `bounds` (the room between title and legend) and shows it unless it
// covers a mark shown before it. A box that may `shift` first tries up to six box heights
// further in the direction `away` (+1 down, -1 up); the line then runs from the point to the
// nearest point of the box.
void placeMark(ChartGeometry& g, MarkBox m, const QRectF& bounds, bool shift = false, int away = 1)
{
    // The arrow starts at the point the mark belongs to; that start is kept as the box moves.
    const QPointF anchor = m.arrow.p1();
    QRectF b = inside(bounds, m.box);
    if (shift) {
        // Tries one to six box heights from the original place, each clamped into the bounds; the
        // first clear spot wins, else the clamped box stays and may be hidden.
        for (int k = 1; k <= 6 && coversShownMark(g, b); ++k) {
            const QRectF moved = inside(bounds, m.box.translated(0, away * k * m.box.height()));
            if (!coversShownMark(g, moved)) {
                b = moved;
                break;
            }
        }
    }
    // A box that still overlaps is kept in the list but flagged hidden.
    m.shown = !coversShownMark(g, b);
    if (b != m.box)
        m.arrow.setP2(QPointF(std::clamp(anchor.x(), b.left(), b.right()),
                              std::clamp(anchor.y(), b.top(), b.bottom())));
    m.box = b;
    m.text.rect = b.adjusted(kPad, kPad, -kPad, -kPad);
    g.marks.append(m);
}

void layoutLegend(const Chart& c, QRectF& area, ChartGeometry& g)
{
    if (!c.legend.visible)
        return;
    const bool bars = c.bars.showInLegend && !c.bars.points.isEmpty();
    // Bars take the legend first; the pie gets it only when the bars are left out or have no
    // points.
    const bool pie = !bars && c.pie.showInLegend && !c.pie.points.isEmpty();
    if (!bars && !pie)
        return;
    const QList<Point>& points = bars ? c.bars.points : c.pie.points;
    const int n = int(points.size());
    const QFont& font = c.legend.font;
    const QFontMetricsF fm(font);
    const bool values = c.legend.textStyle != LegendTextStyle::Plain;

    double labelW = 0, valueW = 0;
    // All cells share one width from the widest label and the widest value.
    for (const Point& p : points) {
        labelW = std::max(labelW, textWidth(font, p.label));
        if (values)
            valueW = std::max(valueW, textWidth(font, formatValue(p.value)));
    }
    const double rowH = lineHeight(font) + kPad * 2;
    const double swatchW = std::round(fm.height());
    const double swatchH = std::round(fm.height() * 0.6);
    // Pad, swatch, a double pad before the text, the value column with its triple-pad gap when
    // values show, and a closing pad.
    const double fixedW = kPad + swatchW + kPad * 2 + (values ? kPad * 3 + valueW : 0) + kPad;
    double entryW = fixedW + labelW;
    // An entry wider than the area shrinks its label column, down to zero; labels are elided to it
    // below.
    if (entryW > area.width()) {
        labelW = std::max(0.0, area.width() - fixedW);
        entryW = fixedW + labelW;
    }
    // Rows follow from the columns that fit, then columns are recounted from the rows to balance
    // them: 7 entries with 5 fitting give 2 rows and 4 columns, so 4 + 3 instead of 5 + 2.
    int cols = std::clamp(int(area.width() / entryW), 1, n);
    const int rows = (n + cols - 1) / cols;
    cols = (n + rows - 1) / rows;
    // The legend takes at most a third of the height left; entries beyond the shown rows are
    // counted in `omitted`.
    const int maxRows = std::max(1, int(area.height() / 3 / rowH));
    const int shownRows = std::min(rows, maxRows);
    const int shown = std::min(n, shownRows * cols);

    LegendGeometry& L = g.legend;
    L.shown = true;
    L.columns = cols;
    L.rows = shownRows;
    L.omitted = n - shown;
    L.rect = QRectF(area.center().x() - cols * entryW / 2, area.bottom() - shownRows * rowH,
                    cols * entryW, shownRows * rowH);
    for (int k = 0; k < shown; ++k) {
        const Point& p = points[k];
        LegendEntry e;
        e.point = k;
        e.color = bars ? barColor(c, k) : sliceColor(c, k);
        // Cells fill row by row.
        e.cell = QRectF(L.rect.left() + (k % cols) * entryW, L.rect.top() + (k / cols) * rowH,
                        entryW, rowH);
        e.swatch = QRectF(e.cell.left() + kPad, e.cell.center().y() - swatchH / 2, swatchW, swatchH);
        const double textLeft = e.swatch.right() + kPad * 2;
        // Half a unit of slack so the widest label, whose rounded-up width set labelW, is not cut.
        const QString label = fm.elidedText(p.label, Qt::ElideRight, labelW + 0.5);
        e.label = TextBox{QRectF(), label, font, Qt::black, Qt::AlignLeft | Qt::AlignVCenter};
        if (values) {
            e.value = TextBox{QRectF(), formatValue(p.value), font, Qt::black,
                              Qt::AlignRight | Qt::AlignVCenter};
        }
        // LeftValue puts the value column right after the swatch; the other styles right-align the
        // value at the cell's end.
        if (c.legend.textStyle == LegendTextStyle::LeftValue) {
            e.value.rect = QRectF(textLeft, e.cell.top(), valueW, rowH);
            e.label.rect = QRectF(textLeft + valueW + kPad * 3, e.cell.top(), labelW, rowH);
        } else {
            e.label.rect = QRectF(textLeft, e.cell.top(), labelW, rowH);
            if (values)
                e.value.rect = QRectF(e.cell.right() - kPad - valueW, e.cell.top(), valueW, rowH);
        }
        L.entries.append(e);
    }
    if (c.legend.dividingLines) {
        for (int col = 1; col < cols; ++col) {
            const double x = L.rect.left() + col * entryW;
            L.dividers.append(QLineF(x, L.rect.top(), x, L.rect.bottom()));
        }
        for (int r = 1; r < shownRows; ++r) {
            const double y = L.rect.top() + r * rowH;
            L.dividers.append(QLineF(L.rect.left(), y, L.rect.right(), y));
        }
    }
    // The area now ends above the legend, with a double gap.
    area.setBottom(L.rect.top() - kGap * 2);
}

void layoutBars(const Chart& c, const QRectF& area, ChartGeometry& g)
{
    const BarSeries& s = c.bars;
    const int n = int(s.points.size());
    // Starting at 0 keeps 0, where bars stand, inside the range.
    double lo = 0, hi = 0;
    bool whole = true;
    for (const Point& p : s.points) {
        lo = std::min(lo, p.value);
        hi = std::max(hi, p.value);
        // Whether the axis step may fall below 1.
        whole = whole && p.value == std::round(p.value);
    }
    // Since 0 is always in range, equal ends mean every value is 0; a unit range then avoids
    // dividing by zero.
    if (lo == hi)
        hi = lo + 1;

    const bool axes = c.axisVisible;
    const double axisH = lineHeight(c.axisFont);
    // The height a mark needs: its arrow plus a padded line of text.
    const double markRoom = s.marks.visible ? s.marks.arrowLength + lineHeight(s.marks.font) + 2 * kPad : 0;
    QRectF plot = area;
    if (hi > 0)
        plot.setTop(plot.top() + markRoom);
    plot.setBottom(plot.bottom() - (axes && c.bottomAxisLabels ? kTick + axisH : 0));
    const int percent = std::clamp(c.chart3DPercent, 0, 100);

    // The step comes from the height left for the bars, then the value labels take their width.
    // A bar below 0 hangs its mark under its end (the mark's anchor sits half the depth higher):
    // the axis then reaches down, a step at a time, until the lowest mark stays above the bottom
    // axis and the labels under it.
    double d = c.view3D ? barDepth(plot.size(), percent) : 0;
    // At least two axis-label heights per interval.
    const int maxIntervals = std::max(1, int((plot.height() - d) / (2 * axisH)));
    const QRectF room = plot;
    Axes& A = g.axes;
    QList<double> tickValues;
    QRectF front;
    double low = lo;
    // Each round sets the scale, narrows the plot by the widest tick label, and checks that the
    // lowest bar sits high enough for its hanging mark. If not, `low` drops half a step below the
    // minimum so the next floor adds a step: lo -5 at step 5 gives minimum -5 and no room, then
    // low -7.5 gives -10.
    for (int round = 0; round < 20; ++round) {
        A.increment = axisIncrement(low, hi, maxIntervals, whole);
        // The epsilons keep a value already on a step from rounding out one step further.
        A.minimum = std::floor(low / A.increment + 1e-9) * A.increment;
        A.maximum = std::ceil(hi / A.increment - 1e-9) * A.increment;
        tickValues.clear();
        for (int k = 0; A.minimum + k * A.increment <= A.maximum + A.increment * 1e-9; ++k)
            tickValues.append(A.minimum + k * A.increment);
        plot = room;
        if (axes) {
            double labelW = 0;
            for (double v : tickValues)
                labelW = std::max(labelW, textWidth(c.axisFont, formatValue(v)));
            plot.setLeft(plot.left() + labelW + kTick + kPad);
        }
        d = c.view3D ? barDepth(plot.size(), percent) : 0;
        front = plot.adjusted(0, d, -d, 0);
        // Half the depth comes off because in 3D the mark's anchor sits that much higher.
        const double hang = s.marks.visible && lo < 0 ? markRoom - d / 2 : 0;
        if ((lo - A.minimum) / (A.maximum - A.minimum) * front.height() >= hang)
            break;
        low = A.minimum - A.increment / 2;
    }
    // The oblique offset runs right and up, hence the negative y.
    g.depth = QPointF(d, -d);
    g.plot = front;
    const auto yOf = [&](double v) {
        // The minimum maps to the front face's bottom, the maximum to its top.
        return front.bottom() - (v - A.minimum) / (A.maximum - A.minimum) * front.height();
    };

    if (axes) {
        A.shown = true;
        A.left = QLineF(front.topLeft(), front.bottomLeft());
        A.bottom = QLineF(front.bottomLeft(), front.bottomRight());
        for (double v : tickValues) {
            Tick t;
            t.value = v;
            t.y = yOf(v);
            const double w = textWidth(c.axisFont, formatValue(v));
            t.label = TextBox{QRectF(front.left() - kTick - kPad - w, t.y - axisH / 2, w, axisH),
                              formatValue(v), c.axisFont, Qt::black, Qt::AlignRight | Qt::AlignVCenter};
            A.ticks.append(t);
            // Grid lines run on the back plane, shifted by the depth.
            A.grid.append(QLineF(front.left() + d, t.y - d, front.right() + d, t.y - d));
        }
        g.frame = c.frameVisible;
        if (c.view3D && c.view3DWalls) {
            WallGeometry& W = g.walls;
            const QPointF off = g.depth;
            W.back = QPolygonF(front.translated(off));
            // A polygon made from a rectangle repeats its first corner to close; dropping it
            // leaves the four corners.
            W.back.removeLast();
            W.bottom << front.bottomLeft() << front.bottomRight() << front.bottomRight() + off
                     << front.bottomLeft() + off;
            W.left << front.bottomLeft() << front.topLeft() << front.topLeft() + off
                   << front.bottomLeft() + off;
            W.backColor = c.walls.back;
            W.bottomColor = c.walls.bottom;
            W.leftColor = c.walls.left;
            W.backPen = c.walls.backPen;
        }
    }

    // n is at least 1 here, as layoutChart calls this only with points.
    const double slot = front.width() / n;
    const double bw = slot * std::clamp(s.barWidthPercent, 1, 100) / 100.0;
    // A label under a bar takes its slot, or a quarter of the axis where slots are narrower; a
    // longer one ends with "…". One that would touch the label before it is left out.
    const double labelRoom = std::min(area.width(), std::max(slot - kGap, front.width() / 4)) - 1;
    double lastLabelRight = -1e9;
    for (int i = 0; i < n; ++i) {
        const Point& p = s.points[i];
        BarGeometry b;
        b.point = i;
        b.value = p.value;
        b.label = p.label;
        b.color = barColor(c, i);
        const double x = front.left() + i * slot + (slot - bw) / 2;
        const double y0 = yOf(0), yv = yOf(p.value);
        b.front = QRectF(QPointF(x, std::min(y0, yv)), QPointF(x + bw, std::max(y0, yv)));
        if (d > 0) {
            const QPointF off = g.depth;
            b.top << b.front.topLeft() << b.front.topRight() << b.front.topRight() + off
                  << b.front.topLeft() + off;
            b.side << b.front.topRight() << b.front.topRight() + off << b.front.bottomRight() + off
                   << b.front.bottomRight();
        }
        g.bars.append(b);

        if (axes && c.bottomAxisLabels && !p.label.isEmpty()) {
            const QString label = QFontMetricsF(c.axisFont).elidedText(p.label, Qt::ElideRight, labelRoom);
            const double w = textWidth(c.axisFont, label);
            const QRectF r = inside(area, QRectF(x + bw / 2 - w / 2, front.bottom() + kTick, w, axisH));
            // A label needs a gap after the last one shown; a skipped one does not move that edge.
            if (r.left() >= lastLabelRight + kGap) {
                A.categoryLabels.append(TextBox{r, label, c.axisFont, Qt::black, Qt::AlignCenter});
                lastLabelRight = r.right();
            }
        }
    }

    if (!s.marks.visible)
        return;
    for (const BarGeometry& b : g.bars) {
        // A bar mark may be as wide as the whole area.
        MarkBox m = makeMark(s.marks, b.point, b.label, b.value, area.width());
        const bool down = b.value < 0;
        QPointF anchor(b.front.center().x(), down ? b.front.bottom() : b.front.top());
        // In 3D the anchor moves to the middle of the bar's top face.
        if (d > 0)
            anchor += g.depth / 2;
        const QPointF end = anchor + QPointF(0, down ? s.marks.arrowLength : -s.marks.arrowLength);
        m.arrow = QLineF(anchor, end);
        // The box sits above the arrow's end for a rising bar and below it for a hanging one.
        m.box.moveCenter(QPointF(end.x(), down ? end.y() + m.box.height() / 2 : end.y() - m.box.height() / 2));
        // Bar marks never shift; they are only clamped, then shown or hidden.
        placeMark(g, m, area);
    }
}

void layoutPie(const Chart& c, const QRectF& area, ChartGeometry& g)
{
    const PieSeries& s = c.pie;
    double total = 0;
    for (const Point& p : s.points)
        total += std::abs(p.value);
    // Also ends on a NaN total, which compares false.
    if (!(total > 0))
        return;

    PieGeometry& P = g.pie;
    double otherAbs = 0, otherSum = 0;
    for (int i = 0; i < s.points.size(); ++i) {
        const Point& p = s.points[i];
        const double a = std::abs(p.value);
        // The folding test comes before the zero test, so with a positive percentage zero points
        // fold too, adding nothing. With a total of 200 and 5 %, points under 10 fold.
        if (s.otherSlice.style == OtherStyle::BelowPercent && a / total * 100.0 < s.otherSlice.value) {
            otherAbs += a;
            otherSum += p.value;
            continue;
        }
        if (a == 0)
            continue;
        P.slices.append(SliceGeometry{i, p.value, p.label, sliceColor(c, i), 0, a / total * 360.0});
    }
    // The "other" slice exists only when something of size folded; its value is the signed sum,
    // its angle the absolute one.
    if (otherAbs > 0)
        P.slices.append(SliceGeometry{-1, otherSum, s.otherSlice.text, sliceColor(c, -1), 0,
                                      otherAbs / total * 360.0});
    double angle = 0;
    // Start angles build up in slice order from 0, ending at 360.
    for (SliceGeometry& sl : P.slices) {
        sl.startAngle = angle;
        angle += sl.spanAngle;
    }
    P.shown = true;

    QList<MarkBox> marks;
    double markW = 0, markH = 0;
    if (s.marks.visible) {
        // A mark is at most as wide as the room the pie leaves it at either side.
        for (const SliceGeometry& sl : P.slices) {
            // Marks are made in slice order, so marks[k] belongs to P.slices[k].
            marks.append(makeMark(s.marks, sl.point, sl.label, sl.value, area.width() / 4));
            markW = std::max(markW, marks.last().box.width());
            markH = std::max(markH, marks.last().box.height());
        }
        // The room kept on each side is the widest mark, at most a quarter of the width, plus its
        // arrow; the same goes for height.
        markW = std::min(markW, area.width() / 4);
        markW += s.marks.arrowLength;
        markH += s.marks.arrowLength;
    }
    // In 3D the pie of radius r tilts to a top face r * (1 - p) high and stands on a rim
    // r * p / 2 deep; top face and rim together take the height a flat pie would.
    const double p = c.view3D ? std::clamp(c.chart3DPercent, 0, 100) / 100.0 : 0.0;
    // Half the height left for the pie, at least 4.
    const double half = std::max(4.0, area.height() / 2 - markH);
    double rx = std::max(4.0, area.width() / 2 - markW);
    // The full top face 2 ry (1 - p) plus the rim ry p / 2 fills 2 half, hence ry = 2 half / (2 -
    // 1.5 p): half 100 at 15 % gives ry ≈ 112.7 and a rim of 8.
    double ry = 2 * half / (2 - 1.5 * p);
    if (s.circled)
        rx = ry = std::min(rx, ry);
    const double rim = std::round(ry * p / 2);
    // Off the circle, the face takes half less half the rounded rim, so face and rim fill the
    // height exactly: 100 - 4 = 96 in the example above.
    const double ryTop = s.circled ? ry * (1 - p) : half - rim / 2;
    // Raised by half the rim so face and rim together stay centred.
    const QPointF centre(area.center().x(), area.center().y() - rim / 2);
    P.ellipse = QRectF(centre.x() - rx, centre.y() - ryTop, 2 * rx, 2 * ryTop);
    P.rim = rim;
    g.plot = area;

    for (int k = 0; k < marks.size(); ++k) {
        const SliceGeometry& sl = P.slices[k];
        const double mid = (sl.startAngle + sl.spanAngle / 2) * M_PI / 180.0;
        const double ca = std::cos(mid), sa = std::sin(mid);
        // Angles turn counter-clockwise from 3 o'clock, so sine is subtracted: screen y grows
        // downward.
        QPointF anchor(centre.x() + rx * ca, centre.y() - ryTop * sa);
        if (sa < 0)
            anchor.ry() += rim;
        const QPointF end = anchor + s.marks.arrowLength * QPointF(ca, -sa);
        MarkBox m = marks[k];
        m.arrow = QLineF(anchor, end);
        // The centre moves outward by half the box along the mark's direction, so the box lies
        // beyond the arrow.
        m.box.moveCenter(end + QPointF(ca * m.box.width() / 2, -sa * m.box.height() / 2));
        // Marks on the upper half shift upward, those on the lower half downward, away from the
        // pie.
        placeMark(g, m, area, true, sa > 0 ? -1 : 1);
    }
}

} // namespace

double barDepth(const QSizeF& plot, int percent)
{
    // A rounded share of the plot's smaller side: 400 × 300 at 15 % gives 45.
    return std::round(std::min(plot.width(), plot.height()) * std::clamp(percent, 0, 100) / 100.0);
}

double axisIncrement(double low, double high, int maxIntervals, bool wholeNumbers)
{
    maxIntervals = std::max(1, maxIntervals);
    // An empty range counts as 1 so the logarithm stays finite.
    const double range = high > low ? high - low : 1.0;
    // Starts at the power of ten below the range per interval and tries 1, 2 and 5 times it, a
    // decade up each pass. For 0 to 87 in 4 intervals: power 10, step 10 needs 9, 20 needs 5, 50
    // needs 2, so 50.
    double power = std::pow(10.0, std::floor(std::log10(range / maxIntervals)));
    for (;;) {
        for (double m : {1.0, 2.0, 5.0}) {
            const double step = m * power;
            // Whole-number data never gets a fractional step.
            if (wholeNumbers && step < 1)
                continue;
            // Counted between the ends rounded outward to the step, since those become the axis
            // ends.
            const double intervals =
                std::ceil(high / step - 1e-9) - std::floor(low / step + 1e-9);
            if (intervals <= maxIntervals)
                return step;
        }
        power *= 10;
    }
}

ChartGeometry layoutChart(const Chart& c, const QSizeF& size)
{
    ChartGeometry g;
    g.size = size;
    g.background = c.color;
    g.border = c.border;
    QRectF area = QRectF(QPointF(0, 0), size).adjusted(kMargin, kMargin, -kMargin, -kMargin);

    // Title and foot lines too long for the chart's width wrap.
    const auto wrapped = [&](const ChartText& t) {
        QStringList out;
        for (const QString& line : t.lines)
            out += wrapText(t.font, line, area.width(), kMaxWrappedLines);
        return out;
    };
    const double th = lineHeight(c.title.font);
    const QStringList titleLines = wrapped(c.title);
    for (const QString& line : titleLines) {
        // Each title line is a full-width row taken from the top.
        g.title.append(TextBox{QRectF(area.left(), area.top(), area.width(), th), line,
                               c.title.font, c.title.color, Qt::AlignHCenter | Qt::AlignTop});
        area.setTop(area.top() + th);
    }
    if (!titleLines.isEmpty())
        area.setTop(area.top() + kGap);

    const double fh = lineHeight(c.foot.font);
    const QStringList footText = wrapped(c.foot);
    const int footLines = int(footText.size());
    for (int i = 0; i < footLines; ++i)
        g.foot.append(TextBox{QRectF(area.left(), area.bottom() - (footLines - i) * fh, area.width(), fh),
                              footText[i], c.foot.font, c.foot.color,
                              Qt::AlignHCenter | Qt::AlignTop});
    if (footLines > 0)
        area.setBottom(area.bottom() - footLines * fh - kGap);

    layoutLegend(c, area, g);
    g.plot = area;
    // When title, foot and legend leave no room, no series is laid out and the plot is the empty
    // area.
    if (area.width() <= 0 || area.height() <= 0)
        return g;
    if (!c.bars.points.isEmpty())
        layoutBars(c, area, g);
    // The pie is laid out after the bars into the same area, so bar marks win any overlap with pie
    // marks.
    if (!c.pie.points.isEmpty())
        layoutPie(c, area, g);
    return g;
}

} // namespace plat::chart
