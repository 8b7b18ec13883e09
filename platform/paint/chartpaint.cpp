/*
 * Paints a laid-out chart with a QPainter and wraps that for images and print pages. paintChart
 * moves and scales the painter and clips to the chart's box, then paints layers back to front:
 * background, title and foot text, walls, axes and grid, plot frame, bars, pie, value marks,
 * legend and outer border, each later layer covering the earlier ones. The helpers share only the
 * painter, and each sets its own pen and brush before drawing. The other entry points first run
 * layoutChart and then reach the same paintChart.
 */
#include <plat/paint/chartpaint.h>

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <memory>

namespace plat::chart {

namespace {

const QColor kMarkFill(255, 255, 225);
// Grey shared by the dotted grid lines and the legend dividers.
const QColor kGrid(160, 160, 160);

// The width of 1 is in painter units, so under paintChart's scale a line is one chart unit wide
// rather than one device pixel.
QPen linePen(const QColor& color = Qt::black, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(color);
    pen.setWidthF(1.0);
    pen.setStyle(style);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void paintText(QPainter& p, const TextBox& t)
{
    // Empty text returns before the painter's font and pen are changed; TextDontClip lets glyphs
    // run past the box edges instead of being cut at them.
    if (t.text.isEmpty())
        return;
    p.setFont(t.font);
    p.setPen(t.color);
    p.drawText(t.rect, t.align | Qt::TextDontClip, t.text);
}

void paintPolygon(QPainter& p, const QPolygonF& poly, const QColor& fill, bool outline)
{
    // An empty polygon draws nothing, which is how 2D bars and walls that are not drawn skip their
    // faces; an invalid fill leaves the inside unpainted.
    if (poly.isEmpty())
        return;
    p.setPen(outline ? linePen() : QPen(Qt::NoPen));
    p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    p.drawPolygon(poly);
}

// Point at `degrees` counter-clockwise from 3 o'clock, with the sine subtracted because chart y
// grows downwards; `dy` drops the point by the rim depth. Example: 270 degrees gives the bottom
// centre of the ellipse.
QPointF onEllipse(const QRectF& e, double degrees, double dy = 0)
{
    const double a = degrees * M_PI / 180.0;
    return QPointF(e.center().x() + e.width() / 2 * std::cos(a),
                   e.center().y() - e.height() / 2 * std::sin(a) + dy);
}

// The rim of the front half of the pie (180 to 360 degrees) under each slice that reaches it,
// then the slices' top faces over it.
void paintPie(QPainter& p, const PieGeometry& pie)
{
    if (pie.rim > 0) {
        for (const SliceGeometry& s : pie.slices) {
            // Only the front half shows its rim, so each slice is cut to 180..360: a slice
            // starting at 90 with a span of 120 keeps 180..210, and one wholly in the back half is
            // skipped.
            const double a = std::max(s.startAngle, 180.0);
            const double b = std::min(s.startAngle + s.spanAngle, 360.0);
            if (b <= a)
                continue;
            // About one step per two degrees, at least two: a 30-degree band uses 15 steps.
            const int steps = std::max(2, int(std::ceil((b - a) / 2)));
            QPolygonF band;
            for (int k = 0; k <= steps; ++k)
                band << onEllipse(pie.ellipse, a + (b - a) * k / steps);
            // The band runs forwards along the top edge and back along the same edge shifted down
            // by the rim, closing into one side face.
            for (int k = steps; k >= 0; --k)
                band << onEllipse(pie.ellipse, a + (b - a) * k / steps, pie.rim);
            paintPolygon(p, band, s.color.darker(150), true);
        }
    }
    // Top faces come after all rims so they cover the rims' upper edges.
    for (const SliceGeometry& s : pie.slices) {
        QPainterPath path;
        // A span of a full turn, allowing for rounding, is drawn as the whole ellipse instead of a
        // wedge from the centre.
        if (s.spanAngle >= 360.0 - 1e-9) {
            path.addEllipse(pie.ellipse);
        } else {
            path.moveTo(pie.ellipse.center());
            path.arcTo(pie.ellipse, s.startAngle, s.spanAngle);
            path.closeSubpath();
        }
        p.setPen(linePen());
        p.setBrush(s.color);
        p.drawPath(path);
    }
}

void paintAxes(QPainter& p, const ChartGeometry& g)
{
    const Axes& a = g.axes;
    p.setBrush(Qt::NoBrush);
    // The grid goes first, dotted and grey, so the axis lines, ticks and labels lie over it.
    p.setPen(linePen(kGrid, Qt::DotLine));
    for (const QLineF& l : a.grid)
        p.drawLine(l);
    p.setPen(linePen());
    p.drawLine(a.left);
    p.drawLine(a.bottom);
    for (const Tick& t : a.ticks) {
        p.setPen(linePen());
        // Each tick is a 4-unit stroke to the left of the value axis at the tick's y.
        p.drawLine(QLineF(a.left.x1() - 4, t.y, a.left.x1(), t.y));
        paintText(p, t.label);
    }
    for (const TextBox& t : a.categoryLabels)
        paintText(p, t);
}

void paintBars(QPainter& p, const ChartGeometry& g)
{
    // Side, then top, then front, so the front face covers the edges it shares with them; in 2D
    // both polygons are empty and only the front is drawn.
    for (const BarGeometry& b : g.bars) {
        paintPolygon(p, b.side, b.color.darker(150), true);
        paintPolygon(p, b.top, b.color.darker(120), true);
        p.setPen(linePen());
        p.setBrush(b.color);
        p.drawRect(b.front);
    }
}

void paintMarks(QPainter& p, const QList<MarkBox>& marks)
{
    for (const MarkBox& m : marks) {
        if (!m.shown)
            continue;
        // The leader line is drawn before the box so the box covers its end.
        p.setPen(linePen(QColor(64, 64, 64)));
        p.drawLine(m.arrow);
        p.setPen(linePen());
        p.setBrush(kMarkFill);
        p.drawRect(m.box);
        paintText(p, m.text);
    }
}

void paintLegend(QPainter& p, const LegendGeometry& L)
{
    p.setPen(linePen());
    p.setBrush(Qt::white);
    p.drawRect(L.rect);
    p.setPen(linePen(kGrid));
    for (const QLineF& l : L.dividers)
        p.drawLine(l);
    for (const LegendEntry& e : L.entries) {
        p.setPen(linePen());
        p.setBrush(e.color);
        p.drawRect(e.swatch);
        paintText(p, e.label);
        paintText(p, e.value);
    }
}

} // namespace

// save and restore leave the caller's transform, clip, pen and hints as they were; the clip
// intersects any clip the caller set, so nothing spills outside the chart's box.
void paintChart(QPainter& painter, const ChartGeometry& g, const QPointF& origin, double scale)
{
    QPainter& p = painter;
    p.save();
    p.translate(origin);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QRectF bounds(QPointF(0, 0), g.size);
    p.setClipRect(bounds, Qt::IntersectClip);
    // An invalid background leaves whatever the painter already shows.
    if (g.background.isValid())
        p.fillRect(bounds, g.background);

    for (const TextBox& t : g.title)
        paintText(p, t);
    for (const TextBox& t : g.foot)
        paintText(p, t);

    const WallGeometry& w = g.walls;
    // The back wall's outline depends on backPen, while the floor and left wall are always
    // outlined.
    paintPolygon(p, w.back, w.backColor, w.backPen);
    paintPolygon(p, w.bottom, w.bottomColor, true);
    paintPolygon(p, w.left, w.leftColor, true);
    if (g.axes.shown)
        paintAxes(p, g);
    if (g.frame) {
        p.setPen(linePen());
        p.setBrush(Qt::NoBrush);
        p.drawRect(g.plot);
    }
    paintBars(p, g);
    if (g.pie.shown)
        paintPie(p, g.pie);
    // Marks come after bars and pie so they stay on top of both.
    paintMarks(p, g.marks);
    if (g.legend.shown)
        paintLegend(p, g.legend);
    if (g.border) {
        p.setPen(linePen());
        p.setBrush(Qt::NoBrush);
        // Inset by half a unit so the one-unit line lies fully inside the clip instead of being
        // half cut off.
        p.drawRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    p.restore();
}

void paintChart(QPainter& painter, const Chart& chart, const QRectF& rect)
{
    // The scale stays at its default of 1, so one chart unit is one painter unit.
    paintChart(painter, layoutChart(chart, rect.size()), rect.topLeft());
}

QImage renderChart(const Chart& chart, const QSize& size)
{
    QImage img(size, QImage::Format_RGB32);
    // The image is filled white first because a new image holds undefined pixels and the chart may
    // have no background colour.
    img.fill(Qt::white);
    QPainter p(&img);
    paintChart(p, chart, QRectF(QPointF(0, 0), QSizeF(size)));
    return img;
}

plat::report::PreparedReport chartReport(const Chart& chart, const QSizeF& shape)
{
    using namespace plat::report;
    PageSetup setup;
    setup.landscape = true;
    setup.leftMargin = setup.topMargin = setup.rightMargin = setup.bottomMargin = 0.5;
    const QRectF printable = setup.printableRect();
    // Largest factor that fits `shape` in the printable area at its proportion: a 1000x500 shape
    // on a 10x7.5 area gives min(0.01, 0.015) = 0.01, so 10x5. An empty shape takes the whole
    // printable area.
    const double scale = shape.isEmpty() ? 1.0
                                         : std::min(printable.width() / shape.width(),
                                                    printable.height() / shape.height());
    const QSizeF size = shape.isEmpty() ? printable.size() : shape * scale;
    // The size is floored and the centred corner rounded, so the chart's box starts and ends on
    // whole units.
    QRectF rect(QPointF(0, 0), QSizeF(std::floor(size.width()), std::floor(size.height())));
    rect.moveCenter(printable.center());
    rect.moveTopLeft(QPointF(std::round(rect.left()), std::round(rect.top())));

    PreparedReport report;
    report.pageSize = setup.pageSize();
    report.landscape = true;
    Page page;
    page.items.append(Item::chartItem(rect, chart));
    report.pages.append(page);
    return report;
}

} // namespace plat::chart
