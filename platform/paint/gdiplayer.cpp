#include <plat/paint/gdiplayer.h>

#include <plat/paint/picture.h>

#include <QBuffer>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat::gdi {

namespace {

// Deepest SaveDC nesting kept; a metafile that saves more only loses the oldest states.
constexpr size_t kMaxSavedDcs = 1024;
// The reference size at which text is shaped before it is scaled to the font's height.
constexpr double kRefPx = 100.0;

QColor grey(int v) { return QColor(v, v, v); }

Qt::PenStyle penStyle(uint32_t style)
{
    switch (style & 0xF) {
    case 1: return Qt::DashLine;
    case 2: case 8: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

Qt::BrushStyle hatchStyle(uint32_t hatch)
{
    switch (hatch) {
    case 0: return Qt::HorPattern;
    case 1: return Qt::VerPattern;
    case 2: return Qt::FDiagPattern;
    case 3: return Qt::BDiagPattern;
    case 4: return Qt::CrossPattern;
    default: return Qt::DiagCrossPattern;
    }
}

double vecLen(const QTransform& t, double dx, double dy)
{
    const QPointF a = t.map(QPointF(0, 0)), b = t.map(QPointF(dx, dy));
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

} // namespace

void malformed(const char* what)
{
    throw InvalidPicture(QStringLiteral("Metafile is not valid (%1)").arg(QLatin1String(what)));
}

void Reader::need(size_t off, size_t len) const
{
    if (!has(off, len))
        malformed("record too short");
}

uint8_t Reader::u8(size_t off) const { need(off, 1); return d_[off]; }
uint16_t Reader::u16(size_t off) const { need(off, 2); return qFromLittleEndian<quint16>(d_ + off); }
uint32_t Reader::u32(size_t off) const { need(off, 4); return qFromLittleEndian<quint32>(d_ + off); }

float Reader::f32(size_t off) const
{
    const uint32_t v = u32(off);
    float f;
    std::memcpy(&f, &v, 4);
    return std::isfinite(f) ? f : 0.0f;
}

QColor colorRef(uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QImage decodeDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize)
{
    Reader r(info, infoSize);
    const uint32_t hsize = r.u32(0);
    int64_t w, h;
    uint32_t bpp, compression = 0;
    if (hsize == 12) {
        w = r.u16(4);
        h = r.u16(6);
        bpp = r.u16(10);
    } else if (hsize >= 40 && hsize <= 124) {
        w = r.i32(4);
        h = r.i32(8);
        bpp = r.u16(14);
        compression = r.u32(16);
    } else {
        malformed("bitmap header");
    }
    const int64_t absH = h < 0 ? -h : h;
    if (w <= 0 || absH <= 0 || w * absH > kMaxPictureMegapixels * 1000000LL)
        malformed("bitmap size");
    QByteArray format;
    if (compression == 4)
        format = "JPEG";
    else if (compression == 5)
        format = "PNG";
    if (!format.isEmpty()) {
        QByteArray data(reinterpret_cast<const char*>(bits), qsizetype(bitsSize));
        QBuffer buf(&data);
        QImageReader reader(&buf, format);
        reader.setAllocationLimit(kMaxPictureMegapixels * 4 + 16);
        QImage img = reader.read();
        if (img.isNull())
            malformed("embedded picture");
        return img;
    }
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        malformed("bitmap depth");
    if (compression == 0 || compression == 3) {
        const int64_t stride = ((w * bpp + 31) / 32) * 4;
        if (int64_t(bitsSize) < stride * absH)
            malformed("bitmap bits");
    } else if (compression != 1 && compression != 2) {
        malformed("bitmap compression");
    }
    // A BMP file in memory: Qt's reader does the rest.
    QByteArray file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    file.append(reinterpret_cast<const char*>(info), qsizetype(infoSize));
    const uint32_t off = uint32_t(file.size());
    file.append(reinterpret_cast<const char*>(bits), qsizetype(bitsSize));
    qToLittleEndian<quint32>(quint32(file.size()), file.data() + 2);
    qToLittleEndian<quint32>(off, file.data() + 10);
    QBuffer buf(&file);
    QImageReader reader(&buf, "BMP");
    reader.setAllocationLimit(kMaxPictureMegapixels * 4 + 16);
    QImage img = reader.read();
    if (img.isNull())
        malformed("bitmap");
    return img;
}

QImage decodePackedDib(const uint8_t* dib, size_t size)
{
    Reader r(dib, size);
    const uint32_t hsize = r.u32(0);
    size_t table = 0;
    if (hsize == 12) {
        const uint32_t bpp = r.u16(10);
        table = bpp <= 8 ? (size_t(1) << bpp) * 3 : 0;
    } else if (hsize >= 40 && hsize <= 124) {
        const uint32_t bpp = r.u16(14);
        const uint32_t compression = r.u32(16);
        uint32_t used = r.u32(32);
        if (used == 0 && bpp <= 8)
            used = 1u << bpp;
        if (used > 256 && bpp <= 8)
            malformed("colour table");
        if (bpp > 8 && used > 4096)
            malformed("colour table");
        table = size_t(used) * 4;
        if (hsize == 40 && (compression == 3 || compression == 6))
            table += compression == 3 ? 12 : 16;
    } else {
        malformed("bitmap header");
    }
    const size_t infoSize = hsize + table;
    r.need(0, infoSize);
    return decodeDib(dib, infoSize, dib + infoSize, size - infoSize);
}

// ---------------------------------------------------------------------------------------------

Player::Player(QPainter* painter, const QTransform& toTarget, const QRectF& targetClip)
    : p_(painter), toTarget_(toTarget), base_(painter->transform()), targetClip_(targetClip)
{
    dc_.pen.kind = Object::Pen;
    dc_.brush.kind = Object::Brush;
    dc_.brush.brush.color = Qt::white;
    dc_.font.kind = Object::Font;
    dc_.font.font.face = QStringLiteral("Arial");
    dc_.font.font.height = -12;
    applyDc();
}

void Player::setMapMode(uint32_t mode)
{
    if (mode >= 1 && mode <= 8)
        dc_.mapMode = mode;
}

void Player::setWindowExt(double x, double y)
{
    if (x != 0 && y != 0)
        dc_.windowExt = {x, y};
}

void Player::setViewportExt(double x, double y)
{
    if (x != 0 && y != 0)
        dc_.viewportExt = {x, y};
}

void Player::scaleWindowExt(int xn, int xd, int yn, int yd)
{
    if (xd != 0 && yd != 0)
        setWindowExt(dc_.windowExt.x() * xn / xd, dc_.windowExt.y() * yn / yd);
}

void Player::scaleViewportExt(int xn, int xd, int yn, int yd)
{
    if (xd != 0 && yd != 0)
        setViewportExt(dc_.viewportExt.x() * xn / xd, dc_.viewportExt.y() * yn / yd);
}

void Player::modifyWorldTransform(const QTransform& t, uint32_t mode)
{
    switch (mode) {
    case 1: dc_.world = QTransform(); break;
    case 2: dc_.world = t * dc_.world; break;     // left multiply
    case 3: dc_.world = dc_.world * t; break;     // right multiply
    case 4: dc_.world = t; break;
    default: break;
    }
}

QTransform Player::pageTransform() const
{
    double sx = 1, sy = 1;
    if (fixedViewport_) {
        sx = fixedViewport_->width() / dc_.windowExt.x();
        sy = fixedViewport_->height() / dc_.windowExt.y();
        return QTransform::fromTranslate(-dc_.windowOrg.x(), -dc_.windowOrg.y())
               * QTransform::fromScale(sx, sy)
               * QTransform::fromTranslate(fixedViewport_->left(), fixedViewport_->top());
    }
    switch (dc_.mapMode) {
    case 2: sx = pxPerMmX_ * 0.1; sy = -pxPerMmY_ * 0.1; break;
    case 3: sx = pxPerMmX_ * 0.01; sy = -pxPerMmY_ * 0.01; break;
    case 4: sx = pxPerMmX_ * 0.254; sy = -pxPerMmY_ * 0.254; break;
    case 5: sx = pxPerMmX_ * 0.0254; sy = -pxPerMmY_ * 0.0254; break;
    case 6: sx = pxPerMmX_ * 25.4 / 1440; sy = -pxPerMmY_ * 25.4 / 1440; break;
    case 7:
    case 8:
        sx = dc_.viewportExt.x() / dc_.windowExt.x();
        sy = dc_.viewportExt.y() / dc_.windowExt.y();
        if (dc_.mapMode == 7) {
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    default: break;
    }
    return QTransform::fromTranslate(-dc_.windowOrg.x(), -dc_.windowOrg.y())
           * QTransform::fromScale(sx, sy)
           * QTransform::fromTranslate(dc_.viewportOrg.x(), dc_.viewportOrg.y());
}

void Player::saveDc()
{
    if (saved_.size() >= kMaxSavedDcs)
        saved_.erase(saved_.begin());
    saved_.push_back(dc_);
}

void Player::restoreDc(int which)
{
    size_t keep;
    if (which < 0) {
        const size_t back = size_t(-int64_t(which));
        if (back > saved_.size())
            return;
        keep = saved_.size() - back;
    } else {
        if (which == 0 || size_t(which) > saved_.size())
            return;
        keep = size_t(which) - 1;
    }
    dc_ = saved_[keep];
    saved_.resize(keep);
    applyDc();
}

void Player::reserveObjects(uint32_t count)
{
    objects_.resize(std::min<uint32_t>(count, 65536));
}

void Player::createObject(uint32_t index, const Object& object)
{
    if (index >= 65536)
        malformed("object index");
    if (index >= objects_.size())
        objects_.resize(index + 1);
    objects_[index] = object;
}

uint32_t Player::createObjectAtFreeSlot(const Object& object)
{
    for (size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i].kind == Object::None) {
            objects_[i] = object;
            return uint32_t(i);
        }
    if (objects_.size() >= 65536)
        malformed("object table full");
    objects_.push_back(object);
    return uint32_t(objects_.size() - 1);
}

void Player::selectObject(uint32_t index)
{
    if (index & 0x80000000u) {
        selectStockObject(index & 0x7FFFFFFFu);
        return;
    }
    if (index >= objects_.size())
        return;
    const Object& o = objects_[index];
    switch (o.kind) {
    case Object::Pen: dc_.pen = o; break;
    case Object::Brush: dc_.brush = o; break;
    case Object::Font: dc_.font = o; break;
    default: return;
    }
    applyDc();
}

void Player::selectStockObject(uint32_t stock)
{
    Object o;
    if (stock <= 5 || stock == 18) {
        o.kind = Object::Brush;
        static const int greys[] = {255, 192, 128, 64, 0};
        if (stock == 5)
            o.brush.style = 1;
        else
            o.brush.color = stock == 18 ? QColor(Qt::white) : grey(greys[stock]);
        dc_.brush = o;
    } else if (stock <= 8 || stock == 19) {
        o.kind = Object::Pen;
        o.pen.color = stock == 6 ? QColor(Qt::white) : QColor(Qt::black);
        if (stock == 8)
            o.pen.style = 5;
        dc_.pen = o;
    } else if (stock >= 10 && stock <= 17 && stock != 15) {
        o.kind = Object::Font;
        o.font.face = stock == 10 || stock == 11 || stock == 16 ? QStringLiteral("Courier New")
                                                                  : QStringLiteral("Arial");
        o.font.height = -12;
        dc_.font = o;
    } else {
        return;
    }
    applyDc();
}

void Player::deleteObject(uint32_t index)
{
    if (index < objects_.size())
        objects_[index] = Object();
}

QBrush Player::currentBrushOf(uint32_t index) const
{
    if (index >= objects_.size() || objects_[index].kind != Object::Brush)
        return brush_;
    const LogBrush& b = objects_[index].brush;
    if (b.style == 1)
        return Qt::NoBrush;
    if (b.style == 2)
        return QBrush(b.color, hatchStyle(b.hatch));
    if (!b.pattern.isNull())
        return QBrush(b.pattern);
    return QBrush(b.color);
}

void Player::applyDc()
{
    const LogPen& lp = dc_.pen.pen;
    pen_ = QPen(lp.color);
    pen_.setStyle(penStyle(lp.style));
    // QPen takes no width above 32767.
    const double width = std::isfinite(lp.width) ? std::min(std::abs(lp.width), 32767.0) : 0.0;
    pen_.setWidthF(width <= 1 ? 0.0 : width);
    pen_.setCosmetic(width <= 1);
    const uint32_t cap = lp.style & 0xF00, join = lp.style & 0xF000;
    pen_.setCapStyle(cap == 0x100 ? Qt::SquareCap : cap == 0x200 ? Qt::FlatCap : Qt::RoundCap);
    pen_.setJoinStyle(join == 0x1000 ? Qt::BevelJoin : join == 0x2000 ? Qt::MiterJoin : Qt::RoundJoin);
    const LogBrush& b = dc_.brush.brush;
    if (b.style == 1)
        brush_ = Qt::NoBrush;
    else if (b.style == 2)
        brush_ = QBrush(b.color, hatchStyle(b.hatch));
    else if (!b.pattern.isNull())
        brush_ = QBrush(b.pattern);
    else
        brush_ = QBrush(b.color);
}

QPainterPath Player::deviceBox() const
{
    QPainterPath p;
    p.addRect(toTarget_.inverted().mapRect(targetClip_).adjusted(-1, -1, 1, 1));
    return p;
}

void Player::intersectClipRect(const QRectF& logical)
{
    QPainterPath r;
    r.addPolygon(logicalToDevice().map(QPolygonF(logical.normalized())));
    r.closeSubpath();
    dc_.clip = (dc_.clip ? *dc_.clip : deviceBox()).intersected(r);
}

void Player::excludeClipRect(const QRectF& logical)
{
    QPainterPath r;
    r.addPolygon(logicalToDevice().map(QPolygonF(logical.normalized())));
    r.closeSubpath();
    dc_.clip = (dc_.clip ? *dc_.clip : deviceBox()).subtracted(r);
}

void Player::setClipRegion(const std::optional<QPainterPath>& device, uint32_t mode)
{
    if (!device) {
        if (mode == 5)
            dc_.clip.reset();
        return;
    }
    const QPainterPath cur = dc_.clip ? *dc_.clip : deviceBox();
    switch (mode) {
    case 1: dc_.clip = cur.intersected(*device); break;
    case 2: dc_.clip = cur.united(*device); break;
    case 3: dc_.clip = cur.united(*device).subtracted(cur.intersected(*device)); break;
    case 4: dc_.clip = cur.subtracted(*device); break;
    case 5: dc_.clip = *device; break;
    default: break;
    }
}

void Player::offsetClip(double dx, double dy)
{
    if (dc_.clip) {
        const QPointF d = logicalToDevice().map(QPointF(dx, dy)) - logicalToDevice().map(QPointF(0, 0));
        dc_.clip = dc_.clip->translated(d);
    }
}

QPainterPath Player::rectsToDevicePath(const std::vector<QRectF>& rects) const
{
    // Region rectangles are in device units already.
    QPainterPath p;
    for (const QRectF& r : rects)
        p.addRect(r.normalized());
    return p.simplified();
}

void Player::beginPath()
{
    inPath_ = true;
    path_ = QPainterPath();
    path_.moveTo(dc_.cur);
}

void Player::closeFigure()
{
    if (inPath_)
        path_.closeSubpath();
}

void Player::fillPath(bool fill, bool stroke)
{
    inPath_ = false;
    QPainterPath p = path_;
    p.setFillRule(dc_.winding ? Qt::WindingFill : Qt::OddEvenFill);
    draw(p, fill, stroke);
    path_ = QPainterPath();
}

void Player::selectClipPath(uint32_t mode)
{
    inPath_ = false;
    setClipRegion(logicalToDevice().map(path_), mode);
    path_ = QPainterPath();
}

bool Player::sane(const QRectF& r) const
{
    // Far beyond the picture's box nothing shows; such coordinates only cost the painter.
    const QRectF box = targetClip_;
    const double limit = 64 * std::max({box.width(), box.height(), 1024.0});
    return std::isfinite(r.left()) && std::isfinite(r.right()) && std::isfinite(r.top())
           && std::isfinite(r.bottom()) && std::abs(r.left() - box.center().x()) < limit
           && std::abs(r.right() - box.center().x()) < limit
           && std::abs(r.top() - box.center().y()) < limit
           && std::abs(r.bottom() - box.center().y()) < limit;
}

void Player::withClip(const std::function<void()>& paint)
{
    p_->save();
    p_->setTransform(base_);
    p_->setClipRect(targetClip_, Qt::IntersectClip);
    if (dc_.clip)
        p_->setClipPath(toTarget_.map(*dc_.clip), Qt::IntersectClip);
    paint();
    p_->restore();
}

void Player::draw(const QPainterPath& logical, bool fill, bool stroke)
{
    const QTransform t = logicalToTarget();
    if (!sane(t.mapRect(logical.boundingRect())))
        return;
    if (!pen_.isCosmetic() && vecLen(t, pen_.widthF(), 0) + vecLen(t, 0, pen_.widthF()) > 1e5)
        return;
    withClip([&] {
        p_->setTransform(t * base_);
        p_->setRenderHint(QPainter::Antialiasing, false);   // as the metafile's own device drew it
        if (fill && brush_.style() != Qt::NoBrush) {
            if (brush_.style() >= Qt::HorPattern && brush_.style() <= Qt::DiagCrossPattern && dc_.bkOpaque)
                p_->fillPath(logical, dc_.bkColor);
            p_->fillPath(logical, brush_);
        }
        if (stroke && pen_.style() != Qt::NoPen)
            p_->strokePath(logical, pen_);
    });
}

void Player::emitShape(const QPainterPath& logical, bool fill, bool stroke)
{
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
    dc_.cur = p;
    if (inPath_)
        path_.moveTo(p);
}

void Player::lineTo(const QPointF& p)
{
    if (inPath_) {
        path_.lineTo(p);
    } else {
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
    p.addRect(r.normalized());
    emitShape(p, true, true);
}

void Player::roundRect(const QRectF& r, double w, double h)
{
    QPainterPath p;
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
    auto angle = [&](const QPointF& pt) {
        return std::atan2(-(pt.y() - c.y()) / ry, (pt.x() - c.x()) / rx) * 180.0 / M_PI;
    };
    const double a1 = angle(start), a2 = angle(end);
    double sweep = a2 - a1;
    while (sweep <= 0)
        sweep += 360;
    if (sweep > 360)
        sweep -= 360;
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
        p_->fillRect(logical.normalized(), brush);
    });
}

void Player::fillDevicePath(const QPainterPath& device, const QBrush& brush)
{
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
        patBlt(dest, rop);
        return;
    }
    const QTransform t = logicalToTarget();
    if (!sane(t.mapRect(dest.normalized())))
        return;
    QRectF src = srcIn.isEmpty() ? QRectF(image.rect()) : srcIn;
    src = src.intersected(QRectF(image.rect()));
    if (src.isEmpty())
        return;
    withClip([&] {
        // A negative width or height mirrors the picture.
        QTransform m = t;
        m.translate(dest.x(), dest.y());
        m.scale(dest.width() < 0 ? -1 : 1, dest.height() < 0 ? -1 : 1);
        p_->setTransform(m * base_);
        p_->setRenderHint(QPainter::SmoothPixmapTransform, true);
        p_->drawImage(QRectF(0, 0, std::abs(dest.width()), std::abs(dest.height())), image, src);
    });
}

void Player::setPixel(const QPointF& pt, const QColor& c)
{
    fillRect(QRectF(pt, QSizeF(1, 1)), c);
}

void Player::textOut(const QPointF& refIn, const QString& text, const std::vector<double>& dx,
                     uint32_t options, const QRectF& rect)
{
    const bool updateCp = dc_.textAlign & 1;
    const QPointF ref = updateCp ? dc_.cur : refIn;
    const QTransform t = logicalToTarget();
    if (options & 2 && !rect.isEmpty())
        fillRect(rect, dc_.bkColor);
    if (text.isEmpty())
        return;
    const LogFont& lf = dc_.font.font;
    QFont font(lf.face.isEmpty() ? QStringLiteral("Arial") : lf.face);
    font.setPixelSize(int(kRefPx));
    font.setWeight(QFont::Weight(std::clamp(lf.weight == 0 ? 400 : lf.weight, 1, 1000)));
    font.setItalic(lf.italic);
    font.setUnderline(lf.underline);
    font.setStrikeOut(lf.strikeOut);
    font.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF fm(font);
    double em = lf.height < 0 ? -double(lf.height) : lf.height > 0 ? lf.height * kRefPx / (fm.ascent() + fm.descent()) : 12;
    const double sx = vecLen(t, em, 0) / kRefPx, sy = vecLen(t, 0, em) / kRefPx;
    if (sx <= 0 || sy <= 0 || !std::isfinite(sx) || !std::isfinite(sy) || sx * kRefPx > 1e5 || sy * kRefPx > 1e5)
        return;
    // Advances: the metafile's own (logical units, turned into reference units), else the font's.
    std::vector<double> adv;
    double width = 0;
    const double unitX = vecLen(t, 1, 0);   // one logical unit along the baseline, on the target
    for (qsizetype i = 0; i < text.size(); ++i) {
        const double a = size_t(i) < dx.size() ? dx[size_t(i)] * unitX / sx : fm.horizontalAdvance(text.at(i));
        adv.push_back(a);
        width += a;
    }
    const bool ownAdvances = !dx.empty();
    if (!ownAdvances)
        width = fm.horizontalAdvance(text);
    double x0 = 0, y0 = 0;
    switch (dc_.textAlign & 6) {
    case 2: x0 = -width; break;
    case 6: x0 = -width / 2; break;
    default: break;
    }
    switch (dc_.textAlign & 24) {
    case 8: y0 = -fm.descent(); break;
    case 24: y0 = 0; break;
    default: y0 = fm.ascent(); break;
    }
    const QPointF at = t.map(ref);
    if (!sane(QRectF(at, QSizeF(1, 1))))
        return;
    withClip([&] {
        if (options & 4 && !rect.isEmpty())
            p_->setClipRect(t.mapRect(rect.normalized()), Qt::IntersectClip);
        QTransform m;
        m.translate(at.x(), at.y());
        m.rotate(-lf.escapement / 10.0);
        m.scale(sx, sy);
        p_->setTransform(m * base_);
        p_->setRenderHint(QPainter::TextAntialiasing, true);
        if (dc_.bkOpaque)
            p_->fillRect(QRectF(x0, y0 - fm.ascent(), width, fm.ascent() + fm.descent()), dc_.bkColor);
        p_->setFont(font);
        p_->setPen(dc_.textColor);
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
        const double logicalWidth = width * sx / unitX;
        dc_.cur = ref + QPointF(logicalWidth, 0);
    }
}

} // namespace plat::gdi
