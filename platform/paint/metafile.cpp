/*
 * Reads a Windows enhanced (EMF) or placeable (WMF) metafile and replays its records through
 * gdi::Player onto a QPainter. fromData checks the header, works out the picture's size at 96
 * pixels per inch and the box its coordinates cover, then plays the whole file once onto a small
 * scratch image so a bad record surfaces at load time. play later calls run under a saved painter
 * state, and run sends each format to its own loop. Each loop walks records by their stated size,
 * decodes every type's fields with Reader and forwards them to the player until the end record.
 * The count-taking helpers reject a count before multiplying it by the element size.
 */
#include <plat/paint/metafile.h>

#include <plat/core/wintext.h>
#include <plat/paint/gdiplayer.h>
#include <plat/paint/picture.h>

#include <QImage>
#include <QPainter>
#include <cmath>

namespace plat {

using gdi::malformed;
using gdi::Reader;

namespace {

constexpr uint32_t kEmfSignature = 0x464D4520;   // " EMF"
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

const uint8_t* bytes(const QByteArray& a) { return reinterpret_cast<const uint8_t*>(a.constData()); }

// Four 32-bit fields are read as left, top, right and bottom, and the rectangle is built from its
// two corners. Right and bottom are therefore coordinates, not a width and height.
QRectF rectL(const Reader& r, size_t off)
{
    const double l = r.i32(off), t = r.i32(off + 4), rt = r.i32(off + 8), b = r.i32(off + 12);
    return QRectF(QPointF(l, t), QPointF(rt, b));
}

QPointF pointL(const Reader& r, size_t off) { return QPointF(r.i32(off), r.i32(off + 4)); }

// Points of a poly record: 32-bit or 16-bit pairs.
QPolygonF points(const Reader& r, size_t off, uint32_t count, bool small)
{
    const size_t each = small ? 4 : 8;
    // Comparing the count with size / each before multiplying keeps count * each from overflowing;
    // any larger count could not fit anyway. need then checks the exact span starting at off.
    if (count > r.size() / each)
        malformed("point count");
    r.need(off, size_t(count) * each);
    QPolygonF pts;
    pts.reserve(qsizetype(count));
    for (uint32_t i = 0; i < count; ++i) {
        // Each pair is x then y. With small, 16-bit values are widened, so 3 points need 12 bytes
        // instead of 24.
        const size_t o = off + i * each;
        pts << (small ? QPointF(r.i16(o), r.i16(o + 2)) : QPointF(r.i32(o), r.i32(o + 4)));
    }
    return pts;
}

// A DIB held by offsets inside an EMF record.
QImage recordDib(const Reader& r, const uint8_t* rec, size_t offBmi, size_t cbBmi, size_t offBits,
                 size_t cbBits, uint32_t usage, bool* bottomUp)
{
    // An empty header size means there is no bitmap, and the caller gets a null image.
    // STRETCHDIBITS then skips drawing, while the blit records never reach here with zero.
    if (cbBmi == 0)
        return QImage();
    r.need(offBmi, cbBmi);
    r.need(offBits, cbBits);
    if (usage == 1)     // palette indexes: no palette to look them up in
        return QImage();
    Reader info(rec + offBmi, cbBmi);
    // Orientation is reported only when asked for. A first header field of 12, or a positive
    // height at offset 8, counts as rows stored bottom-up.
    if (bottomUp)
        *bottomUp = info.u32(0) == 12 || info.i32(8) > 0;
    return gdi::decodeDib(rec + offBmi, cbBmi, rec + offBits, cbBits);
}

std::vector<QRectF> regionRects(const Reader& r, size_t off, size_t cb)
{
    r.need(off, cb);
    // The region data starts with a 32-byte header whose count sits at offset 8. Rectangles follow
    // at 16 bytes each, so cb = 64 allows at most two.
    if (cb < 32)
        malformed("region");
    const uint32_t count = r.u32(off + 8);
    if (count > (cb - 32) / 16)
        malformed("region count");
    std::vector<QRectF> rects;
    for (uint32_t i = 0; i < count; ++i)
        rects.push_back(rectL(r, off + 32 + i * 16));
    return rects;
}

QString utf16(const Reader& r, size_t off, uint32_t chars)
{
    // A count above half the reader's size cannot fit. Checking it first keeps chars * 2 from
    // overflowing before ptr checks the exact span.
    if (chars > r.size() / 2)
        malformed("text length");
    const uint8_t* p = r.ptr(off, size_t(chars) * 2);
    QString s(qsizetype(chars), Qt::Uninitialized);
    for (uint32_t i = 0; i < chars; ++i)
        s[qsizetype(i)] = QChar(char16_t(p[2 * i] | (p[2 * i + 1] << 8)));
    return s;
}

QString faceUtf16(const Reader& r, size_t off)
{
    QString face;
    // The face name is at most 32 UTF-16 units. It ends at the first zero or at the end of the
    // record, whichever comes first.
    for (size_t i = 0; i < 32 && r.has(off + 2 * i, 2); ++i) {
        const char16_t c = r.u16(off + 2 * i);
        if (c == 0)
            break;
        face += QChar(c);
    }
    return face;
}

} // namespace

Metafile Metafile::fromData(const QByteArray& data, Format format)
{
    Metafile m;
    m.data_ = data;
    m.format_ = format;
    const Reader r(bytes(data), size_t(data.size()));
    if (format == Emf) {
        // An EMF must begin with a header record of type 1 whose signature sits at byte 40. At
        // least 88 bytes must be present for the fields read below.
        if (!r.has(0, 88) || r.u32(0) != 1 || r.u32(40) != kEmfSignature)
            malformed("no enhanced metafile header");
        const uint32_t hsize = r.u32(4);
        if (hsize < 88 || hsize % 4 || hsize > r.size())
            malformed("header size");
        const QRectF frame = rectL(r, 24);     // 0.01 mm
        const double devW = r.i32(72), devH = r.i32(76), mmW = r.i32(80), mmH = r.i32(84);
        if (devW <= 0 || devH <= 0 || mmW <= 0 || mmH <= 0)
            malformed("reference device");
        // These are the reference device's pixels per millimetre. All four inputs were just
        // checked to be positive, so neither division is by zero.
        m.pxPerMmX_ = devW / mmW;
        m.pxPerMmY_ = devH / mmH;
        m.handles_ = r.u16(60);
        // The frame is in hundredths of a millimetre and is converted to pixels at 96 per inch. A
        // frame 2540 units wide, one inch, gives 96.
        const double w = std::round((frame.right() - frame.left()) * 96.0 / 2540.0);
        const double h = std::round((frame.bottom() - frame.top()) * 96.0 / 2540.0);
        // Empty or inverted frames, and pictures above kMaxPictureMegapixels, are rejected before
        // any size is stored.
        if (w <= 0 || h <= 0 || w * h > kMaxPictureMegapixels * 1e6)
            malformed("picture frame");
        m.size_ = QSize(int(w), int(h));
        // The frame is divided by 100 to get millimetres and then scaled to device pixels. For
        // example, a left edge of 1000 at 4 pixels per mm gives 40.
        m.deviceBox_ = QRectF(QPointF(frame.left() * m.pxPerMmX_ / 100, frame.top() * m.pxPerMmY_ / 100),
                              QPointF(frame.right() * m.pxPerMmX_ / 100, frame.bottom() * m.pxPerMmY_ / 100));
    } else {
        // The 40 bytes cover the 22-byte placeable header and the 18-byte standard header that
        // runWmf skips.
        if (!r.has(0, 40) || r.u32(0) != kPlaceableKey)
            malformed("no placeable metafile header");
        // The bounding box is in logical units, and inch is how many of those units make an inch.
        const double l = r.i16(6), t = r.i16(8), rt = r.i16(10), b = r.i16(12);
        const double inch = r.u16(14);
        const uint16_t type = r.u16(22), hwords = r.u16(24);
        // An inch of zero would divide by zero below, and hwords must be 9, matching the 18 bytes
        // skipped later.
        if (inch == 0 || (type != 1 && type != 2) || hwords != 9)
            malformed("metafile header");
        // abs accepts boxes given right-to-left or bottom-to-top. For example, 2880 units at 1440
        // per inch gives 192 pixels.
        const double w = std::round(std::abs(rt - l) * 96.0 / inch);
        const double h = std::round(std::abs(b - t) * 96.0 / inch);
        if (w <= 0 || h <= 0 || w * h > kMaxPictureMegapixels * 1e6)
            malformed("bounding box");
        m.size_ = QSize(int(w), int(h));
        m.deviceBox_ = QRectF(QPointF(l, t), QPointF(rt, b));
        m.handles_ = r.u16(32);
    }
    // Play once onto a small image: every record is read and checked now, not when painting.
    QImage probe(16, 16, QImage::Format_RGB32);
    QPainter p(&probe);
    // This run is not wrapped in a catch, so a record that fails its checks here stops fromData
    // and reaches its caller.
    m.run(p, QRectF(0, 0, 16, 16));
    return m;
}

void Metafile::play(QPainter& painter, const QRectF& target) const
{
    // An empty target would give a scale of zero in boxToTarget, so it draws nothing.
    if (data_.isEmpty() || target.isEmpty())
        return;
    // save and restore bracket the playback, and restore comes after the catch. Whatever the
    // player changed on the painter is therefore undone even when a record stops it partway.
    painter.save();
    try {
        run(painter, target);
    } catch (const InvalidPicture&) {
        // Checked when read; nothing more to draw.
    }
    painter.restore();
}

void Metafile::run(QPainter& painter, const QRectF& target) const
{
    if (format_ == Emf)
        runEmf(painter, target);
    else
        runWmf(painter, target);
}

namespace {

// Maps the metafile's box onto target by shifting the box corner to the origin, scaling, then
// shifting to target's corner. For box (0,0)-(200,100) and a 400x200 target at (10,10), the scale
// is 2 each way and (50,50) lands at (110,110). A box with zero width or height keeps scale 1 on
// that axis.
QTransform boxToTarget(const QRectF& box, const QRectF& target)
{
    const double sx = box.width() != 0 ? target.width() / box.width() : 1;
    const double sy = box.height() != 0 ? target.height() / box.height() : 1;
    return QTransform::fromTranslate(-box.left(), -box.top()) * QTransform::fromScale(sx, sy)
           * QTransform::fromTranslate(target.left(), target.top());
}

} // namespace

void Metafile::runEmf(QPainter& painter, const QRectF& target) const
{
    const Reader file(bytes(data_), size_t(data_.size()));
    gdi::Player g(&painter, boxToTarget(deviceBox_, target), target);
    g.setDeviceUnitsPerMillimetre(pxPerMmX_, pxPerMmY_);
    // Object slots are reserved from the handle count that fromData read from the header.
    g.reserveObjects(uint32_t(handles_));
    size_t off = 0;
    // Only the end record leaves the loop, so data running out before it is an error.
    for (;;) {
        if (!file.has(off, 8))
            malformed("no end record");
        const uint32_t type = file.u32(off), size = file.u32(off + 4);
        // A record is rejected before it is read if its size is under the 8-byte record header,
        // not a multiple of 4, or runs past the end. off advances before the switch, so every case
        // can simply break.
        if (size < 8 || size % 4 || !file.has(off, size))
            malformed("record size");
        const uint8_t* rec = bytes(data_) + off;
        const Reader r(rec, size);
        off += size;
        switch (type) {
        case 14: return;                                            // EOF
        // In each pair the higher type stores 16-bit points, with the count at 24 and the points
        // from 28. The bool passed to the player is all that separates the variants.
        case 2: case 85: g.polyBezier(points(r, 28, r.u32(24), type == 85), false); break;
        case 3: case 86: g.polygon(points(r, 28, r.u32(24), type == 86)); break;
        case 4: case 87: g.polyline(points(r, 28, r.u32(24), type == 87), false); break;
        case 5: case 88: g.polyBezier(points(r, 28, r.u32(24), type == 88), true); break;
        case 6: case 89: g.polyline(points(r, 28, r.u32(24), type == 89), true); break;
        case 7: case 8: case 90: case 91: {                         // POLYPOLYLINE / POLYPOLYGON
            const bool small = type >= 90;
            const uint32_t n = r.u32(24), total = r.u32(28);
            // n is bounded by the record size before n * 4 bytes of per-polygon counts are checked
            // at offset 32. The shared point list follows those counts.
            if (n > size / 4)
                malformed("polygon count");
            r.need(32, size_t(n) * 4);
            const QPolygonF all = points(r, 32 + size_t(n) * 4, total, small);
            std::vector<QPolygonF> polys;
            qsizetype at = 0;
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t c = r.u32(32 + i * 4);
                // Polygons take their counts from the shared list in order; counts 3 and 4 with 7
                // points give slices 0–2 and 3–6. A count larger than the points remaining is
                // rejected.
                if (c > uint32_t(all.size() - at))
                    malformed("polygon points");
                polys.push_back(all.mid(at, c));
                at += c;
            }
            if (type == 8 || type == 91)
                g.polyPolygon(polys);
            else
                g.polyPolyline(polys);
            break;
        }
        case 9: g.setWindowExt(r.i32(8), r.i32(12)); break;
        case 10: g.setWindowOrg(r.i32(8), r.i32(12)); break;
        case 11: g.setViewportExt(r.i32(8), r.i32(12)); break;
        case 12: g.setViewportOrg(r.i32(8), r.i32(12)); break;
        case 15: g.setPixel(pointL(r, 8), gdi::colorRef(r.u32(16))); break;
        case 17: g.setMapMode(r.u32(8)); break;
        case 18: g.setBkMode(r.u32(8)); break;
        case 19: g.setPolyFillMode(r.u32(8)); break;
        case 22: g.setTextAlign(r.u32(8)); break;
        case 24: g.setTextColor(gdi::colorRef(r.u32(8))); break;
        case 25: g.setBkColor(gdi::colorRef(r.u32(8))); break;
        case 26: g.offsetClip(r.i32(8), r.i32(12)); break;
        case 27: g.moveTo(pointL(r, 8)); break;
        case 29: g.excludeClipRect(rectL(r, 8)); break;
        case 30: g.intersectClipRect(rectL(r, 8)); break;
        case 31: g.scaleViewportExt(r.i32(8), r.i32(12), r.i32(16), r.i32(20)); break;
        case 32: g.scaleWindowExt(r.i32(8), r.i32(12), r.i32(16), r.i32(20)); break;
        case 33: g.saveDc(); break;
        case 34: g.restoreDc(r.i32(8)); break;
        case 35:
        case 36: {
            // Six 32-bit floats fill QTransform's m11, m12, m21, m22, dx and dy in that order. The
            // modify variant also carries a mode at offset 32.
            const QTransform t(r.f32(8), r.f32(12), r.f32(16), r.f32(20), r.f32(24), r.f32(28));
            if (type == 35)
                g.setWorldTransform(t);
            else
                g.modifyWorldTransform(t, r.u32(32));
            break;
        }
        case 37: g.selectObject(r.u32(8)); break;
        case 38: {                                                  // CREATEPEN
            gdi::Object o;
            o.kind = gdi::Object::Pen;
            o.pen.style = r.u32(12);
            o.pen.width = r.i32(16);
            o.pen.color = gdi::colorRef(r.u32(24));
            g.createObject(r.u32(8), o);
            break;
        }
        case 95: {                                                  // EXTCREATEPEN
            gdi::Object o;
            o.kind = gdi::Object::Pen;
            o.pen.style = r.u32(28);
            // The width at offset 32 is read only when bit 0x10000 of the style is set; otherwise
            // it stays 0.
            o.pen.width = (o.pen.style & 0x10000) ? double(r.u32(32)) : 0.0;
            o.pen.color = gdi::colorRef(r.u32(40));
            if (r.u32(36) == 1)
                o.pen.style = (o.pen.style & ~0xFu) | 5;
            g.createObject(r.u32(8), o);
            break;
        }
        case 39: {                                                  // CREATEBRUSHINDIRECT
            gdi::Object o;
            o.kind = gdi::Object::Brush;
            o.brush.style = r.u32(12);
            o.brush.color = gdi::colorRef(r.u32(16));
            o.brush.hatch = r.u32(20);
            g.createObject(r.u32(8), o);
            break;
        }
        case 93: case 94: {                                         // pattern brushes
            gdi::Object o;
            o.kind = gdi::Object::Brush;
            o.brush.style = 5;
            // The DIB's header and bits are found by offsets inside this record. The usage field
            // at 12 decides in recordDib whether the pattern can be decoded.
            o.brush.pattern = recordDib(r, rec, r.u32(16), r.u32(20), r.u32(24), r.u32(28), r.u32(12), nullptr);
            o.brush.color = Qt::black;
            g.createObject(r.u32(8), o);
            break;
        }
        case 82: {                                                  // EXTCREATEFONTINDIRECTW
            gdi::Object o;
            o.kind = gdi::Object::Font;
            o.font.height = r.i32(12);
            o.font.width = r.i32(16);
            o.font.escapement = r.i32(20);
            o.font.weight = r.i32(28);
            o.font.italic = r.u8(32);
            o.font.underline = r.u8(33);
            o.font.strikeOut = r.u8(34);
            // The face name starts at byte 40 as UTF-16.
            o.font.face = faceUtf16(r, 40);
            g.createObject(r.u32(8), o);
            break;
        }
        case 40: g.deleteObject(r.u32(8)); break;
        case 42: g.ellipse(rectL(r, 8)); break;
        case 43: g.rectangle(rectL(r, 8)); break;
        case 44: g.roundRect(rectL(r, 8), r.i32(24), r.i32(28)); break;
        case 45: g.arc(rectL(r, 8), pointL(r, 24), pointL(r, 32), gdi::Player::Arc); break;
        case 46: g.arc(rectL(r, 8), pointL(r, 24), pointL(r, 32), gdi::Player::Chord); break;
        case 47: g.arc(rectL(r, 8), pointL(r, 24), pointL(r, 32), gdi::Player::Pie); break;
        case 55: g.arc(rectL(r, 8), pointL(r, 24), pointL(r, 32), gdi::Player::ArcTo); break;
        case 54: g.lineTo(pointL(r, 8)); break;
        case 57: g.setArcDirection(r.u32(8)); break;
        case 59: g.beginPath(); break;
        case 60: g.endPath(); break;
        case 61: g.closeFigure(); break;
        case 62: g.fillPath(true, false); break;
        case 63: g.fillPath(true, true); break;
        case 64: g.fillPath(false, true); break;
        case 67: g.selectClipPath(r.u32(8)); break;
        case 68: g.abortPath(); break;
        case 71: {                                                  // FILLRGN
            const std::vector<QRectF> rects = regionRects(r, 32, r.u32(24));
            // The brush is looked up by the index stored at 28, not taken from the current
            // selection.
            g.fillDevicePath(g.rectsToDevicePath(rects), g.currentBrushOf(r.u32(28)));
            break;
        }
        case 74:                                                    // PAINTRGN
            g.fillDevicePath(g.rectsToDevicePath(regionRects(r, 28, r.u32(24))), g.currentBrush());
            break;
        case 75: {                                                  // EXTSELECTCLIPRGN
            const uint32_t cb = r.u32(8), mode = r.u32(12);
            // A zero data size sends no region, only the mode.
            if (cb == 0)
                g.setClipRegion(std::nullopt, mode);
            else
                g.setClipRegion(g.rectsToDevicePath(regionRects(r, 16, cb)), mode);
            break;
        }
        case 76: case 77: case 114: {                               // BITBLT / STRETCHBLT / ALPHABLEND
            const QRectF dest(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
            const uint32_t rop = r.u32(40);
            const uint32_t cbBmi = r.u32(88);
            // With no bitmap, the record only fills dest using the raster operation, via patBlt.
            if (cbBmi == 0) {
                g.patBlt(dest, rop);
                break;
            }
            const QImage img = recordDib(r, rec, r.u32(84), cbBmi, r.u32(92), r.u32(96), r.u32(80), nullptr);
            // BITBLT copies a source the same size as dest, while the stretching types read their
            // own source size at offsets 100 and 104.
            QRectF src(r.i32(44), r.i32(48), dest.width(), dest.height());
            if (type != 76)
                src.setSize(QSizeF(r.i32(100), r.i32(104)));
            // For type 114 the value at 40 is not passed on; a fixed raster operation is used
            // instead.
            g.stretchBlt(dest, img, src, type == 114 ? 0x00CC0020u : rop);
            break;
        }
        case 80: case 81: {                                         // SETDIBITSTODEVICE / STRETCHDIBITS
            bool bottomUp = true;
            const QImage img = recordDib(r, rec, r.u32(48), r.u32(52), r.u32(56), r.u32(60), r.u32(64), &bottomUp);
            const double xs = r.i32(32), ys = r.i32(36), cxs = r.i32(40), cys = r.i32(44);
            // For bottom-up bitmaps the source top is flipped to count from the image's top. With
            // an image 100 high, ys 10 and cys 20, the rectangle starts at row 70. bottomUp stays
            // true if recordDib returns early, but the image is then null.
            QRectF src(xs, bottomUp && !img.isNull() ? img.height() - ys - cys : ys, cxs, cys);
            QRectF dest(r.i32(24), r.i32(28), cxs, cys);
            uint32_t rop = 0x00CC0020u;
            // STRETCHDIBITS carries its own raster operation and destination size.
            // SETDIBITSTODEVICE keeps the source size and the fixed operation.
            if (type == 81) {
                rop = r.u32(68);
                dest.setSize(QSizeF(r.i32(72), r.i32(76)));
            }
            if (!img.isNull())
                g.stretchBlt(dest, img, src, rop);
            break;
        }
        case 83: case 84: {                                         // EXTTEXTOUTA / EXTTEXTOUTW
            const uint32_t n = r.u32(44), offStr = r.u32(48), opts = r.u32(52), offDx = r.u32(72);
            // The wide type reads n UTF-16 units, and the other reads n bytes through fromAnsi.
            const QString text = type == 84 ? utf16(r, offStr, n)
                                            : fromAnsi(QByteArray(reinterpret_cast<const char*>(r.ptr(offStr, n)), qsizetype(n)));
            std::vector<double> dx;
            // Spacing entries are 4 bytes, or 8 when option bit 0x2000 is set, and only the first
            // 4 bytes of each are read. A missing or short table leaves dx empty instead of
            // failing the record.
            const size_t step = (opts & 0x2000) ? 8 : 4;
            if (offDx != 0 && n <= size / step && r.has(offDx, size_t(n) * step))
                for (uint32_t i = 0; i < n; ++i)
                    dx.push_back(r.i32(offDx + i * step));
            g.textOut(pointL(r, 36), text, dx, opts, rectL(r, 56));
            break;
        }
        case 1:
            // A header record is accepted only as the first record, because only then does off
            // equal its size after advancing.
            if (off != size_t(size))
                malformed("second header");
            break;
        default:
            break;      // comments, palettes, colour management and the rest draw nothing here
        }
    }
}

void Metafile::runWmf(QPainter& painter, const QRectF& target) const
{
    const Reader file(bytes(data_), size_t(data_.size()));
    // The placeable bounding box sets up the logical space before any record runs. The viewport is
    // pinned to it and the window starts as the same box, so files that never set a window origin
    // or extent still map onto target.
    gdi::Player g(&painter, boxToTarget(deviceBox_, target), target);
    g.setFixedViewport(deviceBox_);
    g.setWindowOrg(deviceBox_.left(), deviceBox_.top());
    g.setWindowExt(deviceBox_.width(), deviceBox_.height());
    g.reserveObjects(uint32_t(handles_));
    // Records start after the 22-byte placeable header and the 18-byte standard header checked in
    // fromData.
    size_t off = 22 + 18;
    // Each record begins with a 32-bit size in 16-bit words and a 16-bit function number, so
    // parameters start at byte 6.
    constexpr size_t P = 6;
    auto rect16 = [](const Reader& r, size_t o) {   // bottom, right, top, left
        return QRectF(QPointF(r.i16(o + 6), r.i16(o + 4)), QPointF(r.i16(o + 2), r.i16(o)));
    };
    auto point16 = [](const Reader& r, size_t o) { return QPointF(r.i16(o + 2), r.i16(o)); };  // y, x
    for (;;) {
        if (!file.has(off, 6))
            malformed("no end record");
        const uint64_t words = file.u32(off);
        const uint16_t fn = file.u16(off + 4);
        // words is held in 64 bits so words * 2 cannot overflow. Fewer than 3 words could not hold
        // the size and function fields.
        if (words < 3 || !file.has(off, words * 2))
            malformed("record size");
        const size_t size = size_t(words * 2);
        const uint8_t* rec = bytes(data_) + off;
        const Reader r(rec, size);
        off += size;
        switch (fn) {
        case 0x0000: return;
        case 0x0102: g.setBkMode(r.u16(P)); break;
        case 0x0106: g.setPolyFillMode(r.u16(P)); break;
        case 0x012E: g.setTextAlign(r.u16(P)); break;
        case 0x0201: g.setBkColor(gdi::colorRef(r.u32(P))); break;
        case 0x0209: g.setTextColor(gdi::colorRef(r.u32(P))); break;
        // Parameters are stored last-first, so y at P comes before x at P + 2 here and in the
        // records below.
        case 0x020B: g.setWindowOrg(r.i16(P + 2), r.i16(P)); break;
        case 0x020C: g.setWindowExt(r.i16(P + 2), r.i16(P)); break;
        case 0x020F: g.offsetWindowOrg(r.i16(P + 2), r.i16(P)); break;
        case 0x0410: g.scaleWindowExt(r.i16(P + 6), r.i16(P + 4), r.i16(P + 2), r.i16(P)); break;
        case 0x001E: g.saveDc(); break;
        case 0x0127: g.restoreDc(r.i16(P)); break;
        case 0x0213: g.lineTo(point16(r, P)); break;
        case 0x0214: g.moveTo(point16(r, P)); break;
        case 0x0324: g.polygon(points(r, P + 2, r.u16(P), true)); break;
        case 0x0325: g.polyline(points(r, P + 2, r.u16(P), true), false); break;
        case 0x0538: {
            const uint16_t n = r.u16(P);
            // The n counts are checked first, and each polygon's points then follow them at 4
            // bytes a point. With counts 3 and 5, the second polygon starts at P + 2 + 4 + 12.
            r.need(P + 2, size_t(n) * 2);
            size_t at = P + 2 + size_t(n) * 2;
            std::vector<QPolygonF> polys;
            for (uint16_t i = 0; i < n; ++i) {
                const uint16_t c = r.u16(P + 2 + i * 2);
                polys.push_back(points(r, at, c, true));
                at += size_t(c) * 4;
            }
            g.polyPolygon(polys);
            break;
        }
        case 0x041B: g.rectangle(rect16(r, P)); break;
        case 0x0418: g.ellipse(rect16(r, P)); break;
        case 0x061C: g.roundRect(rect16(r, P + 4), r.i16(P + 2), r.i16(P)); break;
        case 0x0817: case 0x081A: case 0x0830:
            // The point stored later, at P + 4, is passed first to match the reversed layout, and
            // the rectangle comes after both points.
            g.arc(rect16(r, P + 8), point16(r, P + 4), point16(r, P),
                  fn == 0x0817 ? gdi::Player::Arc : fn == 0x081A ? gdi::Player::Pie : gdi::Player::Chord);
            break;
        case 0x0415: g.excludeClipRect(rect16(r, P)); break;
        case 0x0416: g.intersectClipRect(rect16(r, P)); break;
        case 0x0220: g.offsetClip(r.i16(P + 2), r.i16(P)); break;
        case 0x041F: g.setPixel(point16(r, P + 4), gdi::colorRef(r.u32(P))); break;
        case 0x061D: g.patBlt(QRectF(r.i16(P + 10), r.i16(P + 8), r.i16(P + 6), r.i16(P + 4)), r.u32(P)); break;
        case 0x0521: {                                              // TEXTOUT
            const uint16_t n = r.u16(P);
            // The string is padded to an even byte count before the position that follows it, so 5
            // characters take 6 bytes.
            const size_t padded = (size_t(n) + 1) & ~size_t(1);
            const QByteArray s(reinterpret_cast<const char*>(r.ptr(P + 2, n)), n);
            g.textOut(point16(r, P + 2 + padded), fromAnsi(s), {}, 0, QRectF());
            break;
        }
        case 0x0A32: {                                              // EXTTEXTOUT
            const QPointF at(r.i16(P + 2), r.i16(P));
            const uint16_t n = r.u16(P + 4), opts = r.u16(P + 6);
            size_t o = P + 8;
            QRectF clip;
            // Either option bit 2 or bit 4 means a clip rectangle is stored. Unlike the other
            // rectangles here, it is in left, top, right, bottom order.
            if (opts & 6) {     // left, top, right, bottom
                clip = QRectF(QPointF(r.i16(o), r.i16(o + 2)), QPointF(r.i16(o + 4), r.i16(o + 6)));
                o += 8;
            }
            const QByteArray s(reinterpret_cast<const char*>(r.ptr(o, n)), n);
            o += (size_t(n) + 1) & ~size_t(1);
            std::vector<double> dx;
            // Spacing is read only when n 16-bit values fit after the padded string.
            if (r.has(o, size_t(n) * 2))
                for (uint16_t i = 0; i < n; ++i)
                    dx.push_back(r.i16(o + i * 2));
            g.textOut(at, fromAnsi(s), dx, opts, clip);
            break;
        }
        case 0x0F43: case 0x0B41: case 0x0940: case 0x0D33: {       // DIB drawing
            uint32_t rop = 0x00CC0020u;
            QRectF src, dest;
            // Each of the four functions places its raster operation, source and destination
            // differently. dib records where the packed bitmap starts.
            size_t dib = 0;
            if (fn == 0x0F43) {
                rop = r.u32(P);
                src = QRectF(r.i16(P + 12), r.i16(P + 10), r.i16(P + 8), r.i16(P + 6));
                dest = QRectF(r.i16(P + 20), r.i16(P + 18), r.i16(P + 16), r.i16(P + 14));
                dib = P + 22;
            } else if (fn == 0x0B41) {
                rop = r.u32(P);
                // A record too short to hold a bitmap only carries a destination and a raster
                // operation, so it becomes a pattern fill.
                if (size <= P + 22) {
                    g.patBlt(QRectF(r.i16(P + 20), r.i16(P + 18), r.i16(P + 16), r.i16(P + 14)), rop);
                    break;
                }
                src = QRectF(r.i16(P + 10), r.i16(P + 8), r.i16(P + 6), r.i16(P + 4));
                dest = QRectF(r.i16(P + 18), r.i16(P + 16), r.i16(P + 14), r.i16(P + 12));
                dib = P + 20;
            } else if (fn == 0x0940) {
                rop = r.u32(P);
                if (size <= P + 18) {
                    g.patBlt(QRectF(r.i16(P + 16), r.i16(P + 14), r.i16(P + 12), r.i16(P + 10)), rop);
                    break;
                }
                dest = QRectF(r.i16(P + 14), r.i16(P + 12), r.i16(P + 10), r.i16(P + 8));
                src = QRectF(r.i16(P + 6), r.i16(P + 4), dest.width(), dest.height());
                dib = P + 16;
            } else {
                // A value of 1 in the first parameter skips the record, as does the same check at
                // P + 4 for 0x0F43 below.
                if (r.u16(P) == 1)
                    break;
                src = QRectF(r.i16(P + 8), r.i16(P + 6), r.i16(P + 12), r.i16(P + 10));
                dest = QRectF(r.i16(P + 16), r.i16(P + 14), src.width(), src.height());
                dib = P + 18;
            }
            if (fn == 0x0F43 && r.u16(P + 4) == 1)
                break;
            // At least 4 bytes of the DIB header must be present before its first field is read.
            r.need(dib, 4);
            const QImage img = gdi::decodePackedDib(rec + dib, size - dib);
            const Reader info(rec + dib, size - dib);
            const bool bottomUp = info.u32(0) == 12 || info.i32(8) > 0;
            // Only the two types with an explicit source position flip it for bottom-up bitmaps.
            // With an image 50 rows high, source top 5 and height 10, the top becomes 35.
            if (bottomUp && (fn == 0x0F43 || fn == 0x0D33))
                src.moveTop(img.height() - src.top() - src.height());
            g.stretchBlt(dest, img, src, rop);
            break;
        }
        case 0x02FA: {                                              // CREATEPENINDIRECT
            gdi::Object o;
            o.kind = gdi::Object::Pen;
            o.pen.style = r.u16(P);
            o.pen.width = r.i16(P + 2);
            o.pen.color = gdi::colorRef(r.u32(P + 6));
            // WMF creation records carry no object index; the slot comes from
            // createObjectAtFreeSlot. The order of creates and deletes therefore decides which
            // index later select and delete records refer to.
            g.createObjectAtFreeSlot(o);
            break;
        }
        case 0x02FC: {                                              // CREATEBRUSHINDIRECT
            gdi::Object o;
            o.kind = gdi::Object::Brush;
            o.brush.style = r.u16(P);
            o.brush.color = gdi::colorRef(r.u32(P + 2));
            o.brush.hatch = r.u16(P + 6);
            g.createObjectAtFreeSlot(o);
            break;
        }
        case 0x0142: {                                              // DIBCREATEPATTERNBRUSH
            gdi::Object o;
            o.kind = gdi::Object::Brush;
            o.brush.style = 5;
            o.brush.color = Qt::black;
            if (r.u16(P) != 3 && r.u16(P + 2) != 1)
                o.brush.pattern = gdi::decodePackedDib(r.ptr(P + 4, 4), size - P - 4);
            g.createObjectAtFreeSlot(o);
            break;
        }
        case 0x02FB: {                                              // CREATEFONTINDIRECT
            gdi::Object o;
            o.kind = gdi::Object::Font;
            o.font.height = r.i16(P);
            o.font.width = r.i16(P + 2);
            o.font.escapement = r.i16(P + 4);
            o.font.weight = r.i16(P + 8);
            o.font.italic = r.u8(P + 10);
            o.font.underline = r.u8(P + 11);
            o.font.strikeOut = r.u8(P + 12);
            QByteArray face;
            // Face bytes stop at the first zero, after 32 bytes, or at the record's end.
            for (size_t i = 0; i < 32 && r.has(P + 18 + i, 1) && r.u8(P + 18 + i); ++i)
                face += char(r.u8(P + 18 + i));
            o.font.face = fromAnsi(face);
            g.createObjectAtFreeSlot(o);
            break;
        }
        case 0x00F7: case 0x01F9: case 0x06FF: {                    // palette, old pattern brush, region
            gdi::Object o;
            // These objects draw nothing here but still take a slot, so the indexes of later
            // objects stay in step with the file.
            o.kind = fn == 0x01F9 ? gdi::Object::Brush : gdi::Object::Other;
            g.createObjectAtFreeSlot(o);
            break;
        }
        case 0x012D: g.selectObject(r.u16(P)); break;
        case 0x01F0: g.deleteObject(r.u16(P)); break;
        default:
            break;      // escapes, palettes, modes with no effect on the picture
        }
    }
}

} // namespace plat
