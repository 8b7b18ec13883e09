// The player's device context: mapping modes and extents, saved states, the object table of pens,
// brushes and fonts, paths and the clip. Drawing with that state is in gdidraw.cpp.
#include <plat/paint/gdiplayer.h>

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace plat::gdi {

namespace {

// Deepest SaveDC nesting kept; a metafile that saves more only loses the oldest states.
constexpr size_t kMaxSavedDcs = 1024;

// Builds an opaque grey with all three channels equal, so 0 gives black and 255 gives white.
QColor grey(int v) { return QColor(v, v, v); }

// Only the low four bits pick the dash pattern. The cap and join bits above them are read
// separately in applyDc. Both 2 and 8 give dots, 5 gives no line at all, and any unlisted value
// draws solid.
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

// Hatch indexes 0 to 4 map one to one; any other value, however large, falls back to the diagonal
// cross.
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

} // namespace

// base_ keeps the painter's transform from construction so withClip can return to it before each
// primitive. The pen starts as LogPen's defaults, which are black and solid. applyDc has to run
// here so that pen_ and brush_ are valid before any record selects an object.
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
    // Modes outside 1..8 are ignored and the previous mode stays.
    if (mode >= 1 && mode <= 8)
        dc_.mapMode = mode;
}

void Player::setWindowExt(double x, double y)
{
    // A zero extent is dropped because pageTransform divides by the window extent. Negative
    // extents are kept and flip that axis.
    if (x != 0 && y != 0)
        dc_.windowExt = {x, y};
}

void Player::setViewportExt(double x, double y)
{
    if (x != 0 && y != 0)
        dc_.viewportExt = {x, y};
}

// The arithmetic is in double. For example, an extent of 1000 scaled by 3/2 gives 1500. A zero
// numerator yields a zero extent, which setWindowExt then ignores.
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
    // Under Qt's row-vector convention, t is applied to points before the existing world
    // transform.
    case 2: dc_.world = t * dc_.world; break;     // left multiply
    case 3: dc_.world = dc_.world * t; break;     // right multiply
    case 4: dc_.world = t; break;
    default: break;
    }
}

// A logical point becomes (logical - windowOrg) * scale + viewportOrg. For example, windowOrg
// (100,50), scale 0.5 and viewportOrg (10,10) map (300,50) to (110,10).
QTransform Player::pageTransform() const
{
    double sx = 1, sy = 1;
    // With a fixed viewport, the map mode and viewport extent are ignored. The window extent is
    // stretched over the box, so a window 1000 wide on a 500-wide box scales by 0.5.
    if (fixedViewport_) {
        sx = fixedViewport_->width() / dc_.windowExt.x();
        sy = fixedViewport_->height() / dc_.windowExt.y();
        return QTransform::fromTranslate(-dc_.windowOrg.x(), -dc_.windowOrg.y())
               * QTransform::fromScale(sx, sy)
               * QTransform::fromTranslate(fixedViewport_->left(), fixedViewport_->top());
    }
    switch (dc_.mapMode) {
    // Cases 2 to 6 make each logical unit a fixed physical length, turned into pixels through
    // pxPerMm. For example, 0.1 mm here, 0.01 mm in case 3 and 1/1440 inch in case 6. The negative
    // y scale makes y grow upwards.
    case 2: sx = pxPerMmX_ * 0.1; sy = -pxPerMmY_ * 0.1; break;
    case 3: sx = pxPerMmX_ * 0.01; sy = -pxPerMmY_ * 0.01; break;
    case 4: sx = pxPerMmX_ * 0.254; sy = -pxPerMmY_ * 0.254; break;
    case 5: sx = pxPerMmX_ * 0.0254; sy = -pxPerMmY_ * 0.0254; break;
    case 6: sx = pxPerMmX_ * 25.4 / 1440; sy = -pxPerMmY_ * 25.4 / 1440; break;
    case 7:
    case 8:
        sx = dc_.viewportExt.x() / dc_.windowExt.x();
        sy = dc_.viewportExt.y() / dc_.windowExt.y();
        // Case 7 forces equal magnitudes on both axes and keeps each sign. For example, sx 2 and
        // sy -3 become 2 and -2.
        if (dc_.mapMode == 7) {
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    // Mode 1, and any mode outside 2 to 8, leaves the scale at 1, so only the two origins shift
    // points.
    default: break;
    }
    return QTransform::fromTranslate(-dc_.windowOrg.x(), -dc_.windowOrg.y())
           * QTransform::fromScale(sx, sy)
           * QTransform::fromTranslate(dc_.viewportOrg.x(), dc_.viewportOrg.y());
}

void Player::saveDc()
{
    // When the stack is full, the oldest state is dropped, which shifts every absolute level
    // passed to restoreDc down by one.
    if (saved_.size() >= kMaxSavedDcs)
        saved_.erase(saved_.begin());
    saved_.push_back(dc_);
}

void Player::restoreDc(int which)
{
    size_t keep;
    if (which < 0) {
        // Negating through int64_t keeps INT_MIN from overflowing. With three saved states, -1
        // gives keep 2, restores saved_[2] and leaves two on the stack.
        const size_t back = size_t(-int64_t(which));
        if (back > saved_.size())
            return;
        keep = saved_.size() - back;
    } else {
        // Absolute level n restores saved_[n-1] and discards it and every later state. Level 0 or
        // a level past the top is ignored.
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
    // The table is resized to count, capped at 65536. A smaller count drops the entries above it.
    objects_.resize(std::min<uint32_t>(count, 65536));
}

void Player::createObject(uint32_t index, const Object& object)
{
    if (index >= 65536)
        malformed("object index");
    // The table grows to hold any index below the cap. Slots in between stay None.
    if (index >= objects_.size())
        objects_.resize(index + 1);
    objects_[index] = object;
}

uint32_t Player::createObjectAtFreeSlot(const Object& object)
{
    // The search is linear from index 0, so the lowest empty slot wins. Slots cleared by
    // deleteObject are reused.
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
    // An index with the high bit set names a stock object rather than a table slot.
    if (index & 0x80000000u) {
        selectStockObject(index & 0x7FFFFFFFu);
        return;
    }
    // An index past the table or an empty slot leaves the selection unchanged and skips applyDc.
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
    // Stock 0 to 4 are greys from white to black, 5 is a brush that paints nothing, and 18 is
    // white. 6 is a white pen and 7 and 19 are black. 8 is a pen with style 5, which penStyle
    // turns into no line. Other values are ignored.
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
    // This uses the same brush conversion as applyDc. It returns the currently selected brush when
    // the slot holds no brush.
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
    // Only the pen and brush are converted here. The font object is stored in dc_ but not turned
    // into a Qt object.
    pen_ = QPen(lp.color);
    pen_.setStyle(penStyle(lp.style));
    // QPen takes no width above 32767.
    const double width = std::isfinite(lp.width) ? std::min(std::abs(lp.width), 32767.0) : 0.0;
    // A width of 1 or less becomes a cosmetic pen of zero width, drawn one device pixel wide
    // whatever the transform.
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
    // Maps the target clip back into device units and widens it by one unit on each side. It
    // stands in for the visible area when no clip is set, so intersecting or subtracting always
    // has a region to start from.
    p.addRect(toTarget_.inverted().mapRect(targetClip_).adjusted(-1, -1, 1, 1));
    return p;
}

void Player::intersectClipRect(const QRectF& logical)
{
    QPainterPath r;
    // The rectangle is mapped as a polygon, so a rotated world transform yields a rotated clip in
    // device units.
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
    // A missing region clears the clip only in mode 5. In every other mode it changes nothing.
    if (!device) {
        if (mode == 5)
            dc_.clip.reset();
        return;
    }
    const QPainterPath cur = dc_.clip ? *dc_.clip : deviceBox();
    switch (mode) {
    case 1: dc_.clip = cur.intersected(*device); break;
    case 2: dc_.clip = cur.united(*device); break;
    // Mode 3 keeps the area covered by exactly one of the two regions.
    case 3: dc_.clip = cur.united(*device).subtracted(cur.intersected(*device)); break;
    case 4: dc_.clip = cur.subtracted(*device); break;
    case 5: dc_.clip = *device; break;
    default: break;
    }
}

void Player::offsetClip(double dx, double dy)
{
    if (dc_.clip) {
        // Mapping the offset and the origin and taking their difference cancels the translation,
        // so only scale and rotation act. For example, scale 0.5 turns an offset of 10 into 5
        // device units.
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
    // simplified() merges overlapping rectangles into outlines without intersecting edges.
    return p.simplified();
}

void Player::beginPath()
{
    inPath_ = true;
    path_ = QPainterPath();
    // The path opens at the current position, so a first lineTo draws from there.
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
    // The fill rule is read when the path is drawn, not when it was built. The path is consumed
    // even when only stroking.
    p.setFillRule(dc_.winding ? Qt::WindingFill : Qt::OddEvenFill);
    draw(p, fill, stroke);
    path_ = QPainterPath();
}

void Player::selectClipPath(uint32_t mode)
{
    inPath_ = false;
    // The path is in logical units and is fixed into device units with the mapping in force now.
    // Later mapping changes do not move the clip.
    setClipRegion(logicalToDevice().map(path_), mode);
    path_ = QPainterPath();
}

bool Player::sane(const QRectF& r) const
{
    // Far beyond the picture's box nothing shows; such coordinates only cost the painter.
    const QRectF box = targetClip_;
    // For example, an 800 by 600 box gives a limit of 64 × 1024 = 65536 units from the box centre.
    // Any edge beyond that, or any NaN or infinity, fails the check.
    const double limit = 64 * std::max({box.width(), box.height(), 1024.0});
    return std::isfinite(r.left()) && std::isfinite(r.right()) && std::isfinite(r.top())
           && std::isfinite(r.bottom()) && std::abs(r.left() - box.center().x()) < limit
           && std::abs(r.right() - box.center().x()) < limit
           && std::abs(r.top() - box.center().y()) < limit
           && std::abs(r.bottom() - box.center().y()) < limit;
}

void Player::withClip(const std::function<void()>& paint)
{
    // save and restore keep each primitive's clip from piling up on the painter. Resetting to
    // base_ lets toTarget_ coordinates be used directly.
    p_->save();
    p_->setTransform(base_);
    p_->setClipRect(targetClip_, Qt::IntersectClip);
    if (dc_.clip)
        p_->setClipPath(toTarget_.map(*dc_.clip), Qt::IntersectClip);
    paint();
    p_->restore();
}

} // namespace plat::gdi
