/*
 * Implements the Picture value and its helpers for loading from files and the clipboard, drawing,
 * converting to a bitmap and saving JPEG files. A Picture holds either a raster QImage or a
 * shared, immutable Metafile; size and draw look at the metafile first, because a metafile picture
 * leaves its image null. loadFromFile chooses its path from the extension alone. Metafiles pass a
 * byte cap and then go to Metafile::fromData. Raster files get a QImageReader fixed to one format
 * by setupPictureReader, and the header size is checked before any decoding. saveJpegFile writes
 * into a StagedFile and commits it only after encoding and flushing succeed.
 */
#include <plat/paint/picture.h>

#include <plat/core/staging.h>
#include <plat/core/winpath.h>

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QPainter>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace plat {

namespace {

// Metafiles bigger than this are not pictures a member record holds.
constexpr qint64 kMaxMetafileBytes = 64LL * 1024 * 1024;

// Written when a metafile goes on the clipboard and tried first when reading; the unprefixed
// "image/emf" and "image/wmf" are accepted on reading too.
const char* const kEmfMime = "image/x-emf";
const char* const kWmfMime = "image/x-wmf";

// Empty also falls to the default and reads "metafile"; the callers here pass only Bitmap, Jpeg,
// Icon or a metafile kind.
QString kindName(Picture::Kind k)
{
    switch (k) {
    case Picture::Bitmap: return QStringLiteral("bitmap");
    case Picture::Jpeg: return QStringLiteral("JPEG");
    case Picture::Icon: return QStringLiteral("icon");
    default: return QStringLiteral("metafile");
    }
}

} // namespace

// A null image forces Empty whatever kind is passed, so isEmpty and toBitmap treat it as no
// picture.
Picture::Picture(const QImage& image, Kind kind)
    : kind_(image.isNull() ? Empty : kind), image_(image)
{
}

// The metafile is copied once into a shared const object, so copies of this Picture share that one
// copy.
Picture::Picture(const Metafile& metafile)
    : kind_(metafile.format() == Metafile::Emf ? EnhMetafile : WinMetafile),
      meta_(std::make_shared<const Metafile>(metafile))
{
}

QSize Picture::size() const
{
    // Checked before image_ because metafile pictures keep image_ null; an Empty picture gives 0
    // by 0.
    if (meta_)
        return meta_->size();
    return image_.isNull() ? QSize(0, 0) : image_.size();
}

void Picture::draw(QPainter& painter, const QRectF& target) const
{
    // An empty target draws nothing and leaves the painter untouched.
    if (target.isEmpty())
        return;
    if (meta_) {
        meta_->play(painter, target);
    } else if (!image_.isNull()) {
        // save and restore keep the smooth-scaling hint from staying on the caller's painter.
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(target, image_);
        painter.restore();
    }
}

QImage Picture::toBitmap() const
{
    switch (kind_) {
    case Empty: return QImage();
    case Bitmap:
    case Jpeg: return image_;
    // Icon, EnhMetafile and WinMetafile reach this branch and throw.
    default:
        throw Error(QStringLiteral("Cannot assign a %1 to a bitmap").arg(kindName(kind_)));
    }
}

QByteArray rasterFormat(const QString& fileName)
{
    // Only the suffix counts: "Photo.JPG" gives "jpeg", and "a.png" gives an empty format.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("bmp"))
        return "bmp";
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return "jpeg";
    if (ext == QLatin1String("ico"))
        return "ico";
    return QByteArray();
}

bool isMetafileName(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    return ext == QLatin1String("emf") || ext == QLatin1String("wmf");
}

void setupPictureReader(QImageReader& reader)
{
    // With detection off, a file whose content is another format fails to read instead of decoding
    // as that format.
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(false);
    reader.setAllocationLimit(kPictureAllocationLimitMb);
}

namespace {

// A JPEG cut short still decodes (the rest comes out grey): its last scan must be followed by
// the end-of-image marker.
bool jpegComplete(QFile& file)
{
    auto complete = [](QByteArrayView all) {
        // Finds the last start-of-scan marker and requires an end-of-image marker after it.
        const qsizetype sos = all.lastIndexOf(QByteArrayView("\xFF\xDA", 2));
        return sos >= 0 && all.indexOf(QByteArrayView("\xFF\xD9", 2), sos) >= 0;
    };
    const qint64 size = file.size();
    // Mapping avoids a copy of the whole file. The fallback reads everything and seeks back to 0
    // so the reader that follows starts at the beginning.
    if (uchar* map = file.map(0, size)) {
        const bool ok = complete(QByteArrayView(reinterpret_cast<const char*>(map), size));
        file.unmap(map);
        return ok;
    }
    const QByteArray all = file.readAll();
    file.seek(0);
    return complete(all);
}

} // namespace

Picture Picture::loadFromFile(const QString& fileName)
{
    const QString host = hostPath(fileName);
    QFile file(host);
    // A folder is refused with "Access is denied" before it could be opened as a file; messages
    // quote the name as the caller gave it.
    if (QFileInfo(host).isDir() || !file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot open file \"%1\". %2")
                            .arg(fileName, QFileInfo(host).isDir() ? QStringLiteral("Access is denied")
                                                                   : file.errorString()));
    const QString ext = QFileInfo(host).suffix().toLower();
    if (isMetafileName(host)) {
        // The size is checked before readAll, so an oversized metafile is never loaded into
        // memory.
        if (file.size() > kMaxMetafileBytes)
            throw InvalidPicture(QStringLiteral("Metafile is not valid (too large)"));
        return Picture(Metafile::fromData(file.readAll(), ext == QLatin1String("emf") ? Metafile::Emf
                                                                                       : Metafile::Wmf));
    }
    const QByteArray format = rasterFormat(host);
    if (format.isEmpty())
        throw InvalidPicture(QStringLiteral("Unknown picture file extension (.%1)").arg(ext));
    // Any other format that rasterFormat returns can only be "ico".
    const Kind kind = format == "bmp" ? Bitmap : format == "jpeg" ? Jpeg : Icon;
    // Checked before decoding, because Qt decodes a truncated JPEG into a partly grey image
    // without failing.
    if (kind == Jpeg && !jpegComplete(file))
        throw InvalidPicture(QStringLiteral("%1 is not a valid JPEG picture (cut short)").arg(fileName));
    QImageReader reader(&file, format);
    setupPictureReader(reader);
    // size() reads only the header. The product is taken in qint64 so it cannot overflow int:
    // 10000 by 10001 is 100,010,000 pixels and is refused. If the header gives no valid size, only
    // the allocation limit stops the decode.
    const QSize s = reader.size();
    if (s.isValid() && qint64(s.width()) * s.height() > kMaxPictureMegapixels * 1000000)
        throw PictureTooLarge(QStringLiteral("The picture is too large (%1 by %2 pixels; at most %3 megapixels)")
                                  .arg(s.width()).arg(s.height()).arg(kMaxPictureMegapixels));
    QImage img;
    if (!reader.read(&img) || img.isNull())
        throw InvalidPicture(QStringLiteral("%1 is not a valid %2 picture").arg(fileName, kindName(kind)));
    return Picture(img, kind);
}

QString pictureFileFilter()
{
    // Pairs of description|pattern in the Windows filter form.
    return QStringLiteral("All (*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)|*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf|"
                          "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|"
                          "Icons (*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf");
}

Picture pictureFromMimeData(const QMimeData* data)
{
    if (!data)
        throw Error(QStringLiteral("The clipboard holds no picture"));
    // The first match wins, EMF before WMF before bitmap. If fromData throws on bad metafile data,
    // that error propagates and no bitmap is tried.
    for (const char* mime : {kEmfMime, "image/emf"})
        if (data->hasFormat(QLatin1String(mime)))
            return Picture(Metafile::fromData(data->data(QLatin1String(mime)), Metafile::Emf));
    for (const char* mime : {kWmfMime, "image/wmf"})
        if (data->hasFormat(QLatin1String(mime)))
            return Picture(Metafile::fromData(data->data(QLatin1String(mime)), Metafile::Wmf));
    // An image entry that converts to a null QImage falls through to the error.
    if (data->hasImage()) {
        const QImage img = qvariant_cast<QImage>(data->imageData());
        if (!img.isNull())
            return Picture(img, Picture::Bitmap);
    }
    throw Error(QStringLiteral("The clipboard holds no picture"));
}

Picture pictureFromClipboard()
{
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb)
        throw Error(QStringLiteral("There is no clipboard"));
    return pictureFromMimeData(cb->mimeData());
}

void pictureToClipboard(const Picture& picture)
{
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb)
        throw Error(QStringLiteral("There is no clipboard"));
    // Icons are refused before the empty check, so an icon never clears the clipboard.
    if (picture.kind() == Picture::Icon)
        throw Error(QStringLiteral("Icons cannot be put on the clipboard"));
    if (picture.isEmpty()) {
        cb->clear();
        return;
    }
    // setMimeData hands this object to the clipboard, which owns it from then on.
    auto* data = new QMimeData;
    if (const Metafile* m = picture.metafile()) {
        data->setData(QLatin1String(m->format() == Metafile::Emf ? kEmfMime : kWmfMime), m->data());
        // Programs that take no metafiles get the picture drawn at its own size.
        QImage img(picture.size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        picture.draw(p, QRectF(QPointF(0, 0), QSizeF(picture.size())));
        // Painting is ended before the image is handed over, so the copy is fully drawn.
        p.end();
        data->setImageData(img);
    } else {
        data->setImageData(picture.image());
    }
    cb->setMimeData(data);
}

void saveJpegFile(const QImage& image, const QString& fileName, int quality)
{
    const QString host = hostPath(fileName);
    // An existing read-only target is refused before anything is staged.
    if (QFileInfo::exists(host) && isReadOnly(fileName))
        throw FileError(QStringLiteral("Cannot create file \"%1\". Access is denied").arg(fileName));
    // A picture that is replaced keeps its permissions.
    struct stat st {};
    // Keeps the permission bits (07777) of a file being replaced; a new file gets newFileMode().
    const mode_t mode = ::stat(QFile::encodeName(host).constData(), &st) == 0 ? st.st_mode & 07777 : newFileMode();
    StagedFile staged;
    QFile out;
    // DontCloseHandle leaves the descriptor with StagedFile, which still has to commit it.
    if (!staged.open(host, mode) || !out.open(staged.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        throw FileError(QStringLiteral("Cannot create file \"%1\". %2")
                            .arg(fileName, QString::fromLocal8Bit(std::strerror(errno))));
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(quality);
    writer.setOptimizedWrite(false);
    writer.setProgressiveScanWrite(false);
    // Converting to RGB32 drops alpha and yields a colour JPEG, even from grayscale or indexed
    // images.
    const QImage colour = image.format() == QImage::Format_RGB32 ? image
                                                                  : image.convertToFormat(QImage::Format_RGB32);
    if (!writer.write(colour))
        throw Error(QStringLiteral("Cannot write \"%1\" as JPEG: %2").arg(fileName, writer.errorString()));
    // The staged file is committed only after encoding and flushing succeed, so a failed save
    // never replaces the existing file.
    if (!out.flush() || out.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Cannot write \"%1\". %2").arg(fileName, out.errorString()));
    out.close();
    if (!staged.commit())
        throw FileError(QStringLiteral("Cannot write \"%1\". %2")
                            .arg(fileName, QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace plat
