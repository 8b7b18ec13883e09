#include <plat/paint/reportpaint.h>

#include <plat/paint/chartpaint.h>
#include <plat/paint/picture.h>

#include <QCache>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace plat::report {

namespace {

// Pictures go to paper (printer, PDF) at no more than this: the directory's pictures come at
// screen sizes, and every finer pixel costs a JPEG encode in the PDF engine (at 300 a run of
// 1,000 pictures takes four times as long as decoding them, at 150 about as long).
constexpr double kMaxPrintDpi = 150.0;

QCache<QString, QImage>& cache()
{
    static QCache<QString, QImage> c(64 * 1024);   // cost in KiB
    return c;
}

// Pictures are read as the picture layer reads them: by extension, the same formats.
QByteArray formatOf(const QString& file)
{
    return plat::rasterFormat(file);
}

void setupReader(QImageReader& reader)
{
    plat::setupPictureReader(reader);
}

// Size in device pixels of a painter-coordinate rectangle.
QSize deviceSize(const QPainter& painter, const QRectF& rect)
{
    const QRectF d = painter.deviceTransform().mapRect(rect);
    return QSize(std::max(1, int(std::ceil(d.width() - 1e-6))),
                 std::max(1, int(std::ceil(d.height() - 1e-6))));
}

// The size to decode a picture to for a box: the part of the source shown (all of it when
// stretched, the top-left box-sized part otherwise) at its size on the device, on paper at most
// kMaxPrintDpi, and never more than the source has. A whole picture file decodes fastest at a
// half, quarter or eighth of its size (the JPEG decoder skips the work); that size is taken when
// it keeps at least two thirds of the wanted pixels each way, and the painter scales the rest.
// A picture in memory is scaled straight to the wanted size.
QSize decodeSize(const QSize& source, const QRect& part, const QSize& device, const QSizeF& box,
                 bool paper, bool file)
{
    QSize target = device.boundedTo(part.size());
    if (paper)
        target = target.boundedTo(
            QSize(std::max(1, int(std::ceil(box.width() * kMaxPrintDpi / kUnitsPerInch))),
                  std::max(1, int(std::ceil(box.height() * kMaxPrintDpi / kUnitsPerInch)))));
    if (!file || part.size() != source)
        return target;
    for (int k : {8, 4, 2}) {
        const QSize reduced(source.width() / k, source.height() / k);
        if (reduced.width() * 3 >= target.width() * 2 && reduced.height() * 3 >= target.height() * 2
            && !reduced.isEmpty())
            return reduced.boundedTo(source);
    }
    return target;
}

QImage devicePicture(const Item& item, const QRect& part, const QSize& target)
{
    QString key;
    if (!item.file.isEmpty()) {
        const QFileInfo fi(item.file);
        key = QStringLiteral("f|%1|%2|%3").arg(item.file).arg(fi.lastModified().toMSecsSinceEpoch()).arg(fi.size());
    } else {
        key = QStringLiteral("i|%1").arg(item.image.cacheKey());
    }
    key += QStringLiteral("|%1,%2,%3,%4|%5x%6")
               .arg(part.x()).arg(part.y()).arg(part.width()).arg(part.height())
               .arg(target.width()).arg(target.height());
    if (const QImage* hit = cache().object(key))
        return *hit;

    QImage img;
    if (!item.file.isEmpty()) {
        img = loadPicture(item.file, part, target);
    } else {
        // The whole picture is taken as it is: a copy of a large photo only to scale it would
        // double what it holds.
        img = part == item.image.rect() ? item.image : item.image.copy(part);
        if (img.size() != target)
            img = img.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (img.isNull())
        return img;
    if (!img.hasAlphaChannel() && img.format() != QImage::Format_RGB32)
        img = img.convertToFormat(QImage::Format_RGB32);
    cache().insert(key, new QImage(img), std::max<qsizetype>(1, img.sizeInBytes() / 1024));
    return img;
}

bool onPaper(const QPainter& painter)
{
    const QPaintEngine* engine = painter.paintEngine();
    return engine && engine->type() != QPaintEngine::Raster;
}

// The part of `rect` (painter coordinates) that can reach the device: inside the device and
// inside the painter's clip.
QRectF visibleRect(const QPainter& painter, const QRectF& rect)
{
    QRectF area = rect;
    if (const QPaintDevice* device = painter.device()) {
        bool invertible = false;
        const QTransform back = painter.deviceTransform().inverted(&invertible);
        if (invertible)
            area &= back.mapRect(QRectF(0, 0, device->width(), device->height()));
    }
    if (painter.hasClipping())
        area &= painter.clipBoundingRect();
    return area;
}

QSize sourceSize(const Item& item)
{
    if (item.file.isEmpty())
        return item.image.size();
    if (!QFileInfo(item.file).isFile() || formatOf(item.file).isEmpty())
        return QSize();
    QImageReader reader(item.file, formatOf(item.file));
    setupReader(reader);
    return reader.canRead() ? reader.size() : QSize();
}

// A metafile goes to the device as vectors: stretched to the box, or at its own size from the
// box's top-left corner, cut at the box.
void paintVector(QPainter& painter, const Item& item, const Picture& picture)
{
    painter.save();
    painter.setClipRect(item.rect, Qt::IntersectClip);
    picture.draw(painter, item.stretch ? item.rect : QRectF(item.rect.topLeft(), QSizeF(picture.size())));
    painter.restore();
}

void paintPicture(QPainter& painter, const Item& item)
{
    if (item.vector.isMetafile()) {
        paintVector(painter, item, item.vector);
        return;
    }
    if (!item.file.isEmpty() && isMetafileName(item.file)) {
        try {
            paintVector(painter, item, Picture::loadFromFile(item.file));
        } catch (const Error&) {
            // An unreadable picture leaves its box empty.
        }
        return;
    }
    const QSize src = sourceSize(item);
    if (!src.isValid() || src.isEmpty())
        return;
    QRect part(QPoint(0, 0), src);
    QRectF dest = item.rect;
    if (!item.stretch) {
        // Own size, one image pixel to one report pixel, cut at the box.
        part.setWidth(std::min(src.width(), int(std::ceil(item.rect.width()))));
        part.setHeight(std::min(src.height(), int(std::ceil(item.rect.height()))));
        dest = QRectF(item.rect.topLeft(), QSizeF(part.size()));
        if (part.isEmpty())
            return;
    }
    // Only what can show is decoded and scaled: a large photo at its own size shows a page's
    // worth of it. The part is widened to whole source pixels and drawn at the same scale.
    const QRectF seen = visibleRect(painter, dest);
    if (seen.isEmpty())
        return;
    if (seen != dest) {
        const double sx = part.width() / dest.width(), sy = part.height() / dest.height();
        const QRect shown = QRectF(part.x() + (seen.left() - dest.left()) * sx,
                                   part.y() + (seen.top() - dest.top()) * sy, seen.width() * sx,
                                   seen.height() * sy)
                                .toAlignedRect()
                            & part;
        if (shown.isEmpty())
            return;
        dest = QRectF(dest.left() + (shown.x() - part.x()) / sx, dest.top() + (shown.y() - part.y()) / sy,
                      shown.width() / sx, shown.height() / sy);
        part = shown;
    }
    const QImage img =
        devicePicture(item, part, decodeSize(src, part, deviceSize(painter, dest), dest.size(),
                                             onPaper(painter), !item.file.isEmpty()));
    if (img.isNull())
        return;
    painter.save();
    if (!item.stretch)
        painter.setClipRect(item.rect, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(dest, img);
    painter.restore();
}

void paintFrame(QPainter& painter, const QRectF& rect)
{
    // One report pixel wide, inside the rectangle.
    QPen pen(Qt::black);
    pen.setWidthF(1.0);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
}

void paintText(QPainter& painter, const Item& item)
{
    painter.fillRect(item.rect, Qt::white);
    painter.setFont(item.font);
    painter.setPen(item.color.isValid() ? item.color : QColor(Qt::black));
    int flags = Qt::AlignLeft | Qt::AlignTop;
    if (item.wordWrap)
        flags |= Qt::TextWordWrap;
    // A one-line text sized to itself may come out a hair wider on a device than measured:
    // it is cut only at its band (or own clip), not at its own right edge.
    if (item.autoSize && !item.wordWrap)
        flags |= Qt::TextDontClip;
    painter.drawText(item.rect, flags, item.text);
}

} // namespace

QImage loadPicture(const QString& file, const QRect& clip, const QSize& size)
{
    if (!QFileInfo(file).isFile() || formatOf(file).isEmpty())
        return QImage();
    QImageReader reader(file, formatOf(file));
    setupReader(reader);
    if (!reader.canRead())
        return QImage();
    const QSize src = reader.size();
    if (clip.isValid() && src.isValid() && clip != QRect(QPoint(0, 0), src))
        reader.setClipRect(clip);
    if (size.isValid()) {
        const QSize from = clip.isValid() ? clip.size() : src;
        if (size != from)
            reader.setScaledSize(size);
    }
    QImage img;
    if (!reader.read(&img))
        return QImage();
    return img;
}

bool pictureReadable(const QString& file)
{
    if (!QFileInfo(file).isFile())
        return false;
    if (isMetafileName(file)) {
        try {
            Picture::loadFromFile(file);
            return true;
        } catch (const Error&) {
            return false;
        }
    }
    if (formatOf(file).isEmpty())
        return false;
    QImageReader reader(file, formatOf(file));
    setupReader(reader);
    return reader.canRead() && reader.size().isValid();
}

void clearPictureCache()
{
    cache().clear();
}

void paintPage(QPainter& painter, const Page& page, double scale, const QPointF& origin)
{
    painter.save();
    painter.translate(origin);
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const Item& item : page.items) {
        painter.save();
        if (!item.clip.isEmpty())
            painter.setClipRect(item.clip, Qt::IntersectClip);
        switch (item.kind) {
        case Item::Rect:
            if (item.fill.isValid())
                painter.fillRect(item.rect, item.fill);
            if (item.frame)
                paintFrame(painter, item.rect);
            break;
        case Item::Picture:
            paintPicture(painter, item);
            if (item.frame)
                paintFrame(painter, item.rect);
            break;
        case Item::Text:
        case Item::SysData:
            paintText(painter, item);
            break;
        case Item::Chart:
            if (item.chart)
                chart::paintChart(painter, *item.chart, item.rect);
            break;
        }
        painter.restore();
    }
    painter.restore();
}

QImage renderPage(const PreparedReport& report, int pageIndex, double scale)
{
    const QSize size(int(std::ceil(report.pageSize.width() * scale)),
                     int(std::ceil(report.pageSize.height() * scale)));
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    if (pageIndex >= 0 && pageIndex < report.pages.size()) {
        QPainter p(&img);
        paintPage(p, report.pages[pageIndex], scale);
    }
    return img;
}

} // namespace plat::report
