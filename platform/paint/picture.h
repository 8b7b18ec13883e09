#pragma once
// The picture object every program uses to show, print and save a picture file: empty, bitmap,
// JPEG, icon, enhanced metafile or metafile. The reader is chosen by the file's extension,
// without regard to case (.bmp, .jpg, .jpeg, .ico, .emf, .wmf), never by the content: a PNG
// named .jpg and any .gif are invalid pictures. A file that cannot be opened is a FileError;
// a file the reader rejects or an unknown extension is an InvalidPicture; a picture whose header
// gives more than 100 megapixels is a PictureTooLarge, refused before anything is decoded.
#include <plat/core/errors.h>
#include <plat/paint/metafile.h>

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <memory>

class QImageReader;
class QMimeData;
class QPainter;

namespace plat {

constexpr long long kMaxPictureMegapixels = 100;
// Qt's allocation limit, in MB, that lets a picture of kMaxPictureMegapixels decode at 4 bytes a
// pixel (Qt's own default, 128 MB in Qt 6.4 and 256 MB later, stops at 33 or 67 megapixels).
constexpr int kPictureAllocationLimitMb = int(kMaxPictureMegapixels * 1000000 * 4 / (1024 * 1024)) + 16;

class InvalidPicture : public Error {
public:
    using Error::Error;
};

// Not an InvalidPicture: a program that clears a picture it cannot read says this one's reason.
class PictureTooLarge : public Error {
public:
    using Error::Error;
};

class Picture {
public:
    enum Kind { Empty, Bitmap, Jpeg, Icon, EnhMetafile, WinMetafile };

    Picture() = default;
    explicit Picture(const QImage& image, Kind kind = Bitmap);   // a null image is Empty
    explicit Picture(const Metafile& metafile);

    Kind kind() const { return kind_; }
    bool isEmpty() const { return kind_ == Empty; }
    bool isMetafile() const { return kind_ == EnhMetafile || kind_ == WinMetafile; }
    QSize size() const;
    int width() const { return size().width(); }
    int height() const { return size().height(); }
    const QImage& image() const { return image_; }             // null for metafiles and Empty
    const Metafile* metafile() const { return meta_.get(); }

    // Draws the picture stretched over `target`.
    void draw(QPainter& painter, const QRectF& target) const;

    // The picture as a bitmap of its own size: bitmap and JPEG pictures convert, an empty one
    // gives a null image; icons and metafiles do not convert (Error).
    QImage toBitmap() const;

    // Reads a picture file (a Windows path, or a host path starting with "/").
    static Picture loadFromFile(const QString& fileName);

private:
    Kind kind_ = Empty;
    QImage image_;
    std::shared_ptr<const Metafile> meta_;
};

// Qt's reader format for a raster picture file by its extension ("bmp", "jpeg", "ico"); empty
// for metafiles and for files the layer does not read.
QByteArray rasterFormat(const QString& fileName);
bool isMetafileName(const QString& fileName);
// Sets a reader up as the layer reads: the format given only, no automatic rotation, room for
// kMaxPictureMegapixels.
void setupPictureReader(QImageReader& reader);

// The file formats a picture reads, as an open dialog's filter in Windows form: "All (...)"
// first, then one entry per format.
QString pictureFileFilter();

// The clipboard: bitmaps and metafiles ("image/x-emf", "image/x-wmf") are taken; an icon cannot be
// put there (Error), and a clipboard with no picture is an Error too. An empty picture empties
// the clipboard.
Picture pictureFromClipboard();
void pictureToClipboard(const Picture& picture);
Picture pictureFromMimeData(const QMimeData* data);

// Writes `image` as a colour, baseline JPEG file of the given quality, whatever the file name's
// extension. Written through a temporary file and a rename, so a failed save leaves any file
// that was there whole. Throws FileError for a read-only target or a folder that does not exist,
// Error when encoding fails.
void saveJpegFile(const QImage& image, const QString& fileName, int quality = 90);

} // namespace plat
