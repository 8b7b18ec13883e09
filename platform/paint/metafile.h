#pragma once
// Enhanced metafiles (.emf) and placeable Windows metafiles (.wmf): the records ordinary
// metafiles use, played with QPainter, so a picture printed or written to PDF stays vectors.
// A file is checked whole when it is read: a header, record or record content that does not
// hold together makes it an invalid picture (InvalidPicture); unknown records are skipped.
#include <QByteArray>
#include <QRectF>
#include <QSize>

class QPainter;

namespace plat {

class Metafile {
public:
    enum Format { Emf, Wmf };

    // Throws InvalidPicture when the data is not a metafile of that format.
    static Metafile fromData(const QByteArray& data, Format format);

    Format format() const { return format_; }
    // The picture's own size in pixels at 96 to the inch (from the EMF frame, or the WMF
    // bounding box and units per inch).
    QSize size() const { return size_; }
    const QByteArray& data() const { return data_; }

    // Draws the picture stretched over `target` (painter coordinates), cut to it.
    void play(QPainter& painter, const QRectF& target) const;

private:
    void run(QPainter& painter, const QRectF& target) const;
    void runEmf(QPainter& painter, const QRectF& target) const;
    void runWmf(QPainter& painter, const QRectF& target) const;

    QByteArray data_;
    Format format_ = Emf;
    QSize size_;
    QRectF deviceBox_;          // EMF: frame in reference-device pixels; WMF: bounding box
    double pxPerMmX_ = 0, pxPerMmY_ = 0;
    int handles_ = 0;
};

} // namespace plat
