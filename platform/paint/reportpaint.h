#pragma once
// Paints prepared pages onto any painter (preview widget, printer, PDF writer, image).
#include <plat/paint/report.h>

#include <QImage>
#include <QPointF>
#include <QString>

class QPainter;

namespace plat::report {

// Paints `page` with its top-left corner at `origin` (painter coordinates), `scale` painter
// units to one report pixel. The page background is not painted. Pictures are decoded and
// scaled to the size they take on the device before drawing (on paper at most 150 image pixels
// to the inch) and kept in a small cache per file and size, so a page holds only references to
// its pictures; a picture that cannot be read leaves its box empty (its frame still shows).
void paintPage(QPainter& painter, const Page& page, double scale, const QPointF& origin = {});

// Paints one page on a white image `scale` device pixels to the report pixel.
QImage renderPage(const PreparedReport& report, int pageIndex, double scale = 1.0);

// Reads a picture file as the format its extension names (a .jpg holding a bitmap is refused).
// `clip` (in image pixels) and `size` ask for part of the picture and for the size to decode it
// to; both may be left empty. A null image when the file cannot be read.
QImage loadPicture(const QString& file, const QRect& clip = QRect(), const QSize& size = QSize());

// Whether a picture file can be read as its extension names (looks at its header only).
bool pictureReadable(const QString& file);

// Drops every cached picture (for a picture file changed on disk the cache already misses:
// its key holds the file's time and size).
void clearPictureCache();

} // namespace plat::report
