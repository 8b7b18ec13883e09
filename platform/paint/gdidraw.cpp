// The player's primitives: lines, curves, shapes, arcs, fills, bitmaps and text, drawn with the
// current device context's pen, brush, font and clip.
#include <plat/paint/gdiplayer.h>

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace plat::gdi {

namespace {

// The reference size at which text is shaped before it is scaled to the font's height.
constexpr double kRefPx = 100.0;

// Length on the target of the logical vector (dx, dy), measured from the mapped origin so
// translation drops out; under a 2x scale, (3, 0) gives 6.
double vecLen(const QTransform& t, double dx, double dy)
{
    const QPointF a = t.map(QPointF(0, 0)), b = t.map(QPointF(dx, dy));
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

} // namespace

void Player::draw(const QPainterPath& logical, bool fill, bool stroke)
{
    const QTransform t = logicalToTarget();
    // Shapes whose target bounds fail sane are dropped, as are non-cosmetic pens whose width would
    // map past 1e5 target units.
    if (!sane(t.mapRect(logical.boundingRect())))
        return;
    if (!pen_.isCosmetic() && vecLen(t, pen_.widthF(), 0) + vecLen(t, 0, pen_.widthF()) > 1e5)
        return;
    withClip([&] {
        p_->setTransform(t * base_);
        p_->setRenderHint(QPainter::Antialiasing, false);   // as the metafile's own device drew it
        if (fill && brush_.style() != Qt::NoBrush) {
            // Hatch brushes leave gaps, so in opaque background mode the path is first filled with
            // the background colour and the hatch drawn over it.
            if (brush_.style() >= Qt::HorPattern && brush_.style() <= Qt::DiagCrossPattern && dc_.bkOpaque)
                p_->fillPath(logical, dc_.bkColor);
            p_->fillPath(logical, brush_);
        }
        // The stroke follows the fill so the outline stays on top.
        if (stroke && pen_.style() != Qt::NoPen)
            p_->strokePath(logical, pen_);
    });
}

void Player::emitShape(const QPainterPath& logical, bool fill, bool stroke)
{
    // Inside a path bracket the shape is only collected in path_ for later; otherwise it is drawn
    // now with the DC's fill rule.
    if (inPath_) {
        path_.addPath(logical);
        return;
    }
    QPainterPath p = logical;
    p.setFillRule(dc_.winding ? Qt::WindingFill : Qt::OddEvenFill);
    draw(p, fill, stroke);
}

void Player::moveTo(const QPointF& p)
{
    // The current position moves even outside a path, so a later lineTo starts from here.
    dc_.cur = p;
    if (inPath_)
        path_.moveTo(p);
}

void Player::lineTo(const QPointF& p)
{
    if (inPath_) {
        path_.lineTo(p);
    } else {
        // Outside a path a line is a stroke-only draw from the current position.
        QPainterPath l(dc_.cur);
        l.lineTo(p);
        draw(l, false, true);
    }
    dc_.cur = p;
}

void Player::polyline(const QPolygonF& pts, bool fromCurrent)
{
    if (pts.isEmpty())
        return;
    if (inPath_) {
        // With fromCurrent every point is reached by a line from the current position and that
        // position ends at the last point; otherwise the first point only starts the line and the
        // current position stays.
        if (!fromCurrent)
            path_.moveTo(pts[0]);
        for (qsizetype i = fromCurrent ? 0 : 1; i < pts.size(); ++i)
            path_.lineTo(pts[i]);
    } else {
        QPainterPath l(fromCurrent ? dc_.cur : pts[0]);
        for (qsizetype i = fromCurrent ? 0 : 1; i < pts.size(); ++i)
            l.lineTo(pts[i]);
        draw(l, false, true);
    }
    if (fromCurrent)
        dc_.cur = pts.last();
}

void Player::polyBezier(const QPolygonF& pts, bool fromCurrent)
{
    QPainterPath l(fromCurrent ? dc_.cur : (pts.isEmpty() ? QPointF() : pts[0]));
    qsizetype i = fromCurrent ? 0 : 1;
    // Points are used in threes as control, control, end, and a remainder short of three is
    // ignored: 7 points without fromCurrent give two curves starting at pts[0].
    for (; i + 2 < pts.size(); i += 3)
        l.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
    if (inPath_) {
        if (fromCurrent)
            path_.connectPath(l);
        else
            path_.addPath(l);
    } else {
        draw(l, false, true);
    }
    if (fromCurrent && !pts.isEmpty())
        dc_.cur = pts.last();
}

void Player::polygon(const QPolygonF& pts)
{
    // Fewer than two points make no shape.
    if (pts.size() < 2)
        return;
    QPainterPath p;
    p.addPolygon(pts);
    p.closeSubpath();
    emitShape(p, true, true);
}

void Player::polyPolygon(const std::vector<QPolygonF>& polys)
{
    QPainterPath p;
    for (const QPolygonF& poly : polys) {
        p.addPolygon(poly);
        p.closeSubpath();
    }
    emitShape(p, true, true);
}

void Player::polyPolyline(const std::vector<QPolygonF>& lines)
{
    QPainterPath p;
    for (const QPolygonF& l : lines)
        p.addPolygon(l);
    emitShape(p, false, true);
}

void Player::rectangle(const QRectF& r)
{
    QPainterPath p;
    // normalized gives a rectangle with reversed corners the same area, so it still draws.
    p.addRect(r.normalized());
    emitShape(p, true, true);
}

void Player::roundRect(const QRectF& r, double w, double h)
{
    QPainterPath p;
    // w and h are halved into the corner radii.
    p.addRoundedRect(r.normalized(), std::abs(w) / 2, std::abs(h) / 2);
    emitShape(p, true, true);
}

void Player::ellipse(const QRectF& r)
{
    QPainterPath p;
    p.addEllipse(r.normalized());
    emitShape(p, true, true);
}

void Player::arc(const QRectF& boxIn, const QPointF& start, const QPointF& end, ArcKind kind)
{
    const QRectF box = boxIn.normalized();
    if (box.width() <= 0 || box.height() <= 0)
        return;
    const QPointF c = box.center();
    const double rx = box.width() / 2, ry = box.height() / 2;
    // Start and end only give directions: each point becomes an angle on the ellipse, divided by
    // the radii so the ellipse counts as a circle, with y negated because logical y grows
    // downwards. For box (0,0,20,10), the point (10,0) gives 90.
    auto angle = [&](const QPointF& pt) {
        return std::atan2(-(pt.y() - c.y()) / ry, (pt.x() - c.x()) / rx) * 180.0 / M_PI;
    };
    const double a1 = angle(start), a2 = angle(end);
    double sweep = a2 - a1;
    // The sweep is brought into (0, 360]: start 90 and end 0 give -90, then 270; equal angles give
    // a full 360.
    while (sweep <= 0)
        sweep += 360;
    if (sweep > 360)
        sweep -= 360;
    // In clockwise mode the arc goes the other way round as a negative span: 270 becomes -90.
    if (dc_.clockwise)
        sweep = sweep - 360;
    QPainterPath p;
    switch (kind) {
    case Arc:
        p.arcMoveTo(box, a1);
        p.arcTo(box, a1, sweep);
        emitShape(p, false, true);
        break;
    case ArcTo: {
        // ArcTo draws a line from the current position to the arc's start, then the arc, and
        // leaves the current position at the arc's end; the probe only finds where the arc starts.
        QPointF from;
        {
            QPainterPath probe;
            probe.arcMoveTo(box, a1);
            from = probe.currentPosition();
        }
        p.moveTo(dc_.cur);
        p.lineTo(from);
        p.arcTo(box, a1, sweep);
        dc_.cur = p.currentPosition();
        if (inPath_)
            path_.connectPath(p);
        else
            draw(p, false, true);
        break;
    }
    case Chord:
        p.arcMoveTo(box, a1);
        p.arcTo(box, a1, sweep);
        // Chord closes the arc with a straight line between its ends, while Pie closes it through
        // the centre.
        p.closeSubpath();
        emitShape(p, true, true);
        break;
    case Pie:
        p.moveTo(c);
        p.arcTo(box, a1, sweep);
        p.closeSubpath();
        emitShape(p, true, true);
        break;
    }
}

void Player::fillRect(const QRectF& logical, const QBrush& brush)
{
    const QTransform t = logicalToTarget();
    if (!sane(t.mapRect(logical)))
        return;
    withClip([&] {
        p_->setTransform(t * base_);
        // The brush fills the rectangle without the pen and without the DC's fill rule.
        p_->fillRect(logical.normalized(), brush);
    });
}

void Player::fillDevicePath(const QPainterPath& device, const QBrush& brush)
{
    // The path is already in device units, so it is mapped through toTarget_ only.
    if (!sane(toTarget_.mapRect(device.boundingRect())))
        return;
    withClip([&] {
        p_->setTransform(toTarget_ * base_);
        p_->fillPath(device, brush);
    });
}

void Player::patBlt(const QRectF& logical, uint32_t rop)
{
    switch (rop) {
    case 0x00F00021: fillRect(logical, brush_); break;         // PATCOPY
    case 0x00000042: fillRect(logical, Qt::black); break;      // BLACKNESS
    case 0x00FF0062: fillRect(logical, Qt::white); break;      // WHITENESS
    default: break;                                            // raster operations on the screen
    }
}

void Player::stretchBlt(const QRectF& dest, const QImage& image, const QRectF& srcIn, uint32_t rop)
{
    if (image.isNull()) {
        // A missing image falls back to a pattern fill of dest with the same rop.
        patBlt(dest, rop);
        return;
    }
    const QTransform t = logicalToTarget();
    if (!sane(t.mapRect(dest.normalized())))
        return;
    // An empty source means the whole image; any source is cut to the image, and nothing is drawn
    // if nothing is left.
    QRectF src = srcIn.isEmpty() ? QRectF(image.rect()) : srcIn;
    src = src.intersected(QRectF(image.rect()));
    if (src.isEmpty())
        return;
    withClip([&] {
        // A negative width or height mirrors the picture.
        QTransform m = t;
        m.translate(dest.x(), dest.y());
        // The frame is moved to dest's corner and flipped, so a width of -50 draws the picture
        // mirrored and extending 50 units to the left of dest.x.
        m.scale(dest.width() < 0 ? -1 : 1, dest.height() < 0 ? -1 : 1);
        p_->setTransform(m * base_);
        p_->setRenderHint(QPainter::SmoothPixmapTransform, true);
        p_->drawImage(QRectF(0, 0, std::abs(dest.width()), std::abs(dest.height())), image, src);
    });
}

void Player::setPixel(const QPointF& pt, const QColor& c)
{
    // A pixel is a 1x1 logical fill, so it grows with the mapping's scale.
    fillRect(QRectF(pt, QSizeF(1, 1)), c);
}

void Player::textOut(const QPointF& refIn, const QString& text, const std::vector<double>& dx,
                     uint32_t options, const QRectF& rect)
{
    // With this bit set the text starts at the current position instead of refIn, and the position
    // moves past the text afterwards.
    const bool updateCp = dc_.textAlign & 1;
    const QPointF ref = updateCp ? dc_.cur : refIn;
    const QTransform t = logicalToTarget();
    // This option fills rect with the background colour before the text, even when the text is
    // empty.
    if (options & 2 && !rect.isEmpty())
        fillRect(rect, dc_.bkColor);
    if (text.isEmpty())
        return;
    const LogFont& lf = dc_.font.font;
    // The font is built at the 100-pixel reference size and scaled onto the target later; an empty
    // face falls back to Arial and a zero weight means 400.
    QFont font(lf.face.isEmpty() ? QStringLiteral("Arial") : lf.face);
    font.setPixelSize(int(kRefPx));
    font.setWeight(QFont::Weight(std::clamp(lf.weight == 0 ? 400 : lf.weight, 1, 1000)));
    font.setItalic(lf.italic);
    font.setUnderline(lf.underline);
    font.setStrikeOut(lf.strikeOut);
    font.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF fm(font);
    // A negative height is the em size itself; a positive one is the full cell, converted through
    // ascent plus descent at the reference size; zero gives 12. If ascent plus descent is 115,
    // height 23 gives em 20.
    double em = lf.height < 0 ? -double(lf.height) : lf.height > 0 ? lf.height * kRefPx / (fm.ascent() + fm.descent()) : 12;
    // sx and sy turn reference units into target units along each axis: em 20 under a 2x mapping
    // gives 40 / 100 = 0.4.
    const double sx = vecLen(t, em, 0) / kRefPx, sy = vecLen(t, 0, em) / kRefPx;
    if (sx <= 0 || sy <= 0 || !std::isfinite(sx) || !std::isfinite(sy) || sx * kRefPx > 1e5 || sy * kRefPx > 1e5)
        return;
    // Advances: the metafile's own (logical units, turned into reference units), else the font's.
    std::vector<double> adv;
    double width = 0;
    const double unitX = vecLen(t, 1, 0);   // one logical unit along the baseline, on the target
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Advances from dx are in logical units, turned into target units by unitX and then into
        // reference units by dividing by sx.
        const double a = size_t(i) < dx.size() ? dx[size_t(i)] * unitX / sx : fm.horizontalAdvance(text.at(i));
        adv.push_back(a);
        width += a;
    }
    const bool ownAdvances = !dx.empty();
    if (!ownAdvances)
        width = fm.horizontalAdvance(text);
    double x0 = 0, y0 = 0;
    // The masked value 2 ends the text at the reference point, 6 centres it there, and anything
    // else starts it there.
    switch (dc_.textAlign & 6) {
    case 2: x0 = -width; break;
    case 6: x0 = -width / 2; break;
    default: break;
    }
    // The masked value 8 puts the reference on the bottom of the descent, 24 on the baseline, and
    // anything else on the top of the ascent.
    switch (dc_.textAlign & 24) {
    case 8: y0 = -fm.descent(); break;
    case 24: y0 = 0; break;
    default: y0 = fm.ascent(); break;
    }
    // Only the reference point is mapped; everything afterwards is in scaled reference units
    // around it.
    const QPointF at = t.map(ref);
    if (!sane(QRectF(at, QSizeF(1, 1))))
        return;
    withClip([&] {
        // This option also clips the text to rect, within the DC's clip.
        if (options & 4 && !rect.isEmpty())
            p_->setClipRect(t.mapRect(rect.normalized()), Qt::IntersectClip);
        QTransform m;
        m.translate(at.x(), at.y());
        // Escapement is taken in tenths of a degree and negated, because a positive Qt rotation
        // turns clockwise when y grows downwards.
        m.rotate(-lf.escapement / 10.0);
        m.scale(sx, sy);
        p_->setTransform(m * base_);
        p_->setRenderHint(QPainter::TextAntialiasing, true);
        // Opaque background mode paints a box the width of the text and the full cell height
        // behind it.
        if (dc_.bkOpaque)
            p_->fillRect(QRectF(x0, y0 - fm.ascent(), width, fm.ascent() + fm.descent()), dc_.bkColor);
        p_->setFont(font);
        p_->setPen(dc_.textColor);
        // With the recorded advances each character is drawn by itself, so the spacing matches the
        // recorded positions.
        if (ownAdvances) {
            double x = x0;
            for (qsizetype i = 0; i < text.size(); ++i) {
                p_->drawText(QPointF(x, y0), QString(text.at(i)));
                x += adv[size_t(i)];
            }
        } else {
            p_->drawText(QPointF(x0, y0), text);
        }
    });
    if (updateCp) {
        // The width is brought back to logical units, and the current position moves along logical
        // x only.
        const double logicalWidth = width * sx / unitX;
        dc_.cur = ref + QPointF(logicalWidth, 0);
    }
}

} // namespace plat::gdi
