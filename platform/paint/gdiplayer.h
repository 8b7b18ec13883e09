#pragma once
// The drawing state both metafile formats share: the device context (mapping, colours, modes,
// current position, clip), the object table of pens, brushes and fonts, paths, and the
// primitives, drawn with QPainter in the picture's own coordinates so that a PDF gets vectors.
// Used by metafile.cpp only; the player's state is in gdiplayer.cpp, its drawing in gdidraw.cpp,
// the record reads in gdirecord.cpp. A record whose contents do not fit its size is a malformed
// metafile: the readers throw InvalidPicture, never read past a record.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QTransform>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace plat::gdi {

// Little-endian reads bounded by a record; an over-read throws InvalidPicture.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : d_(data), n_(size) {}
    size_t size() const { return n_; }
    bool has(size_t off, size_t len) const { return off <= n_ && len <= n_ - off; }
    void need(size_t off, size_t len) const;
    uint8_t u8(size_t off) const;
    uint16_t u16(size_t off) const;
    int16_t i16(size_t off) const { return int16_t(u16(off)); }
    uint32_t u32(size_t off) const;
    int32_t i32(size_t off) const { return int32_t(u32(off)); }
    float f32(size_t off) const;
    const uint8_t* ptr(size_t off, size_t len) const { need(off, len); return d_ + off; }

private:
    const uint8_t* d_;
    size_t n_;
};

[[noreturn]] void malformed(const char* what);

QColor colorRef(uint32_t c);    // COLORREF: red in the low byte

// A device-independent bitmap (info header with its colour table, then the bits) as an image;
// a null image for a form we do not draw (palette indexes). Malformed data throws.
QImage decodeDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize);
// A DIB stored in one piece: the bits follow the info header and colour table.
QImage decodePackedDib(const uint8_t* dib, size_t size);

struct LogPen {
    uint32_t style = 0;   // PS_* with end-cap and join bits
    double width = 0;     // logical units; 0 is one device pixel
    QColor color = Qt::black;
};

struct LogBrush {
    uint32_t style = 0;   // BS_SOLID, BS_NULL, BS_HATCHED, BS_PATTERN/DIBPATTERN
    QColor color = Qt::white;
    uint32_t hatch = 0;
    QImage pattern;
};

struct LogFont {
    int height = 0;       // < 0 character height, > 0 cell height, 0 default
    int width = 0;
    int escapement = 0;   // tenths of a degree
    int weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    QString face;
};

struct Object {
    enum Kind { None, Pen, Brush, Font, Other } kind = None;
    LogPen pen;
    LogBrush brush;
    LogFont font;
};

class Player {
public:
    // `toTarget` maps device units of the picture onto the painter's coordinates.
    Player(QPainter* painter, const QTransform& toTarget, const QRectF& targetClip);

    // The picture's device space: EMF maps logical units to reference-device pixels;
    // WMF maps its window straight onto the picture's box (`fixedViewport`).
    void setFixedViewport(const QRectF& deviceBox) { fixedViewport_ = deviceBox; }

    // Mapping.
    void setMapMode(uint32_t mode);
    void setWindowOrg(double x, double y) { dc_.windowOrg = {x, y}; }
    void setWindowExt(double x, double y);
    void setViewportOrg(double x, double y) { dc_.viewportOrg = {x, y}; }
    void setViewportExt(double x, double y);
    void offsetWindowOrg(double dx, double dy) { dc_.windowOrg += QPointF(dx, dy); }
    void scaleWindowExt(int xn, int xd, int yn, int yd);
    void scaleViewportExt(int xn, int xd, int yn, int yd);
    void setWorldTransform(const QTransform& t) { dc_.world = t; }
    void modifyWorldTransform(const QTransform& t, uint32_t mode);
    void setDeviceUnitsPerMillimetre(double x, double y) { pxPerMmX_ = x; pxPerMmY_ = y; }

    // State.
    void setBkMode(uint32_t m) { dc_.bkOpaque = (m == 2); }
    void setBkColor(const QColor& c) { dc_.bkColor = c; }
    void setTextColor(const QColor& c) { dc_.textColor = c; }
    void setTextAlign(uint32_t a) { dc_.textAlign = a; }
    void setPolyFillMode(uint32_t m) { dc_.winding = (m == 2); }
    void setArcDirection(uint32_t d) { dc_.clockwise = (d == 2); }
    void saveDc();
    void restoreDc(int which);      // negative: relative; positive: absolute level

    // Objects.
    void createObject(uint32_t index, const Object& object);
    uint32_t createObjectAtFreeSlot(const Object& object);   // WMF: lowest free index
    void selectObject(uint32_t index);
    void selectStockObject(uint32_t stock);
    void deleteObject(uint32_t index);
    void reserveObjects(uint32_t count);

    // Clipping (logical rectangles, device paths).
    void intersectClipRect(const QRectF& logical);
    void excludeClipRect(const QRectF& logical);
    void setClipRegion(const std::optional<QPainterPath>& devicePath, uint32_t mode);
    void offsetClip(double dx, double dy);
    QPainterPath rectsToDevicePath(const std::vector<QRectF>& logicalRects) const;

    // Paths.
    void beginPath();
    void endPath() { inPath_ = false; }
    void abortPath() { inPath_ = false; path_ = QPainterPath(); }
    void closeFigure();
    void fillPath(bool fill, bool stroke);
    void selectClipPath(uint32_t mode);

    // Primitives (logical coordinates).
    void moveTo(const QPointF& p);
    void lineTo(const QPointF& p);
    void polyline(const QPolygonF& points, bool fromCurrent);
    void polyBezier(const QPolygonF& points, bool fromCurrent);
    void polygon(const QPolygonF& points);
    void polyPolygon(const std::vector<QPolygonF>& polygons);
    void polyPolyline(const std::vector<QPolygonF>& lines);
    void rectangle(const QRectF& r);
    void roundRect(const QRectF& r, double w, double h);
    void ellipse(const QRectF& r);
    enum ArcKind { Arc, ArcTo, Chord, Pie };
    void arc(const QRectF& box, const QPointF& start, const QPointF& end, ArcKind kind);
    void fillRect(const QRectF& logical, const QBrush& brush);
    void fillDevicePath(const QPainterPath& device, const QBrush& brush);
    void patBlt(const QRectF& logical, uint32_t rop);
    void stretchBlt(const QRectF& dest, const QImage& image, const QRectF& src, uint32_t rop);
    // Text in its own encoding already decoded; `dx` advances in logical units (may be empty);
    // `rect`/options for ETO_OPAQUE (2) and ETO_CLIPPED (4).
    void textOut(const QPointF& ref, const QString& text, const std::vector<double>& dx,
                 uint32_t options, const QRectF& rect);
    void setPixel(const QPointF& p, const QColor& c);

    QBrush currentBrushOf(uint32_t index) const;
    const QBrush& currentBrush() const { return brush_; }

private:
    struct Dc {
        uint32_t mapMode = 1;       // MM_TEXT
        QPointF windowOrg{0, 0}, windowExt{1, 1}, viewportOrg{0, 0}, viewportExt{1, 1};
        QTransform world;
        Object pen, brush, font;
        QColor textColor = Qt::black, bkColor = Qt::white;
        bool bkOpaque = true;
        uint32_t textAlign = 0;
        bool winding = false;
        bool clockwise = false;
        QPointF cur{0, 0};
        std::optional<QPainterPath> clip;   // device units
    };

    QTransform pageTransform() const;       // logical -> device (window/viewport)
    QTransform logicalToDevice() const { return dc_.world * pageTransform(); }
    QTransform logicalToTarget() const { return logicalToDevice() * toTarget_; }
    void applyDc();                         // pen, brush, font objects -> Qt objects
    void draw(const QPainterPath& logical, bool fill, bool stroke);
    void emitShape(const QPainterPath& logical, bool fill, bool stroke);
    bool sane(const QRectF& deviceRect) const;
    void withClip(const std::function<void()>& paint);
    QPainterPath deviceBox() const;

    QPainter* p_;
    QTransform toTarget_;
    QTransform base_;   // the painter's own transform when playing began
    QRectF targetClip_;
    std::optional<QRectF> fixedViewport_;
    double pxPerMmX_ = 96 / 25.4, pxPerMmY_ = 96 / 25.4;
    Dc dc_;
    std::vector<Dc> saved_;
    std::vector<Object> objects_;
    QPen pen_;
    QBrush brush_;
    bool inPath_ = false;
    QPainterPath path_;
};

} // namespace plat::gdi
