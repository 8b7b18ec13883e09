// The picture layer: reading by extension, the size limit, metafiles made by an independent
// writer (libUEMF, run as the metagen program), malformed metafiles, JPEG saving, clipboard.
#include <plat/paint/picture.h>
#include <plat/paint/reportpaint.h>
#include <plat/core/winpath.h>
#include <plat/testkit/testenv.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QtEndian>
#include <gtest/gtest.h>

using plat::Picture;

namespace {

// Creates the one QGuiApplication for the process on first call and returns the same object on
// later calls. The static argc and argv stay valid for its whole life, as Qt requires, and the
// object is never deleted.
QGuiApplication& app()
{
    static int argc = 1;
    static char name[] = "test_picture";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* a = new QGuiApplication(argc, argv);
    return *a;
}

// Encodes the image into an in-memory byte array with Qt's writer for the named format. A failed
// write is recorded as a non-fatal test failure naming the format, and the bytes are still
// returned.
QByteArray encode(const QImage& img, const char* format)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, format);
    EXPECT_TRUE(w.write(img)) << format;
    return out;
}

// Builds a w by h image whose left half is red and right half blue. With an odd width the blue
// half is the wider: w = 41 gives red columns 0–19 and blue columns 20–40.
QImage quadrants(int w = 40, int h = 30)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::red);
    QPainter p(&img);
    p.fillRect(w / 2, 0, w - w / 2, h, Qt::blue);
    return img;
}

// gtest builds a fresh fixture for each test, so every test gets its own environment and a freshly
// generated set of shapes, bitmap and text samples in both emf and wmf form.
class PictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application must exist before painting text or touching the clipboard, so it is
        // created before anything else in setup.
        app();
        dir = env.drive('C') + "/pics/";
        QDir().mkpath(dir);
        QProcess gen;
        // The generator gets the host folder as its only argument. A run longer than ten seconds
        // or a nonzero exit fails setup, and its standard error is shown.
        gen.start(QStringLiteral(METAGEN_PATH), {dir});
        ASSERT_TRUE(gen.waitForFinished(10000));
        ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
    }
    // host gives the file's path on this machine. win gives the same file as the Windows-style
    // path on drive C that the picture layer is called with.
    QString host(const QString& name) const { return dir + name; }
    QString win(const QString& name) const { return "C:\\pics\\" + name; }
    void write(const QString& name, const QByteArray& bytes) const { env.writeFile(host(name), bytes); }
    QByteArray read(const QString& name) const { return env.readFile(host(name)); }
    // Draws the picture onto a white RGB32 canvas. With no size given, the canvas takes the
    // picture's own size; otherwise the picture is stretched to fill the given size.
    QImage render(const Picture& pic, QSize size = QSize()) const
    {
        if (!size.isValid())
            size = pic.size();
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        pic.draw(p, QRectF(QPointF(0, 0), QSizeF(size)));
        return img;
    }

    plat::test::TestEnv env;
    QString dir;
};

// A one-pixel line may fall on either side of a pixel edge.
bool darkNear(const QImage& img, int x, int y)
{
    // Searches the 3 by 3 block centred on (x, y) for any pixel with lightness under 60. Callers
    // pass only points well inside the image.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (img.pixelColor(x + dx, y + dy).lightness() < 60)
                return true;
    return false;
}

// Colours match when every channel differs by less than 40. For example, (0, 160, 0) matches (20,
// 140, 30) but not (0, 110, 0), whose green is 50 away.
bool near(QColor a, QColor b) { return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40; }

TEST_F(PictureTest, ReaderIsChosenByExtensionAlone)
{
    const QImage img = quadrants();
    // The noisy pattern makes a JPEG in which cutting off the last fifth removes real scan data;
    // that cut copy becomes trunc.jpg.
    QImage photo(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            photo.setPixel(x, y, qRgb(x * 7 % 256, y * 5 % 256, (x ^ y) % 256));
    const QByteArray photoJpeg = encode(photo, "jpeg");
    const QByteArray jpeg = encode(img, "jpeg"), bmp = encode(img, "bmp"), png = encode(img, "png"),
                     ico = encode(img.scaled(32, 32), "ico"), gif = QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14);
    // Several names disagree with their content: png.jpg and bmp.jpg hold well-formed non-JPEG
    // data, noext holds a valid JPEG, and wmf.emf holds a WMF. Each must be refused, so content
    // alone never decides the reader.
    write("a.bmp", bmp); write("B.BMP", bmp); write("c.jpg", jpeg); write("D.JPG", jpeg);
    write("e.jpeg", jpeg); write("F.JpEg", jpeg); write("g.ico", ico); write("H.ICO", ico);
    write("png.jpg", png); write("bmp.jpg", bmp); write("p.gif", gif); write("noext", jpeg);
    write("trunc.jpg", photoJpeg.left(photoJpeg.size() * 4 / 5)); write("empty.bmp", {});
    QFile::copy(host("shapes.emf"), host("UP.EMF"));
    QFile::copy(host("shapes.wmf"), host("UP.WMF"));
    QFile::copy(host("shapes.wmf"), host("wmf.emf"));
    // A directory named like a JPEG must fail as a file that cannot be opened, not as an invalid
    // picture.
    QDir().mkpath(host("folder.jpg"));

    // Reads means loadFromFile returned; Invalid and CannotOpen name which exception it threw. The
    // expected kind is checked only for Reads.
    enum Outcome { Reads, Invalid, CannotOpen };
    struct Case { const char* name; Outcome outcome; Picture::Kind kind; };
    // Upper, lower and mixed-case extensions must behave alike, .jpg and .jpeg both mean JPEG, and
    // .gif is not a readable extension.
    const Case cases[] = {
        {"a.bmp", Reads, Picture::Bitmap},       {"B.BMP", Reads, Picture::Bitmap},
        {"c.jpg", Reads, Picture::Jpeg},         {"D.JPG", Reads, Picture::Jpeg},
        {"e.jpeg", Reads, Picture::Jpeg},        {"F.JpEg", Reads, Picture::Jpeg},
        {"g.ico", Reads, Picture::Icon},         {"H.ICO", Reads, Picture::Icon},
        {"shapes.emf", Reads, Picture::EnhMetafile}, {"UP.EMF", Reads, Picture::EnhMetafile},
        {"shapes.wmf", Reads, Picture::WinMetafile}, {"UP.WMF", Reads, Picture::WinMetafile},
        {"png.jpg", Invalid, Picture::Empty},    {"bmp.jpg", Invalid, Picture::Empty},
        {"p.gif", Invalid, Picture::Empty},      {"noext", Invalid, Picture::Empty},
        {"trunc.jpg", Invalid, Picture::Empty},  {"empty.bmp", Invalid, Picture::Empty},
        {"wmf.emf", Invalid, Picture::Empty},
        {"folder.jpg", CannotOpen, Picture::Empty}, {"missing.jpg", CannotOpen, Picture::Empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // got stays Reads unless one of the two handled exceptions is caught. Any other exception
        // escapes and fails the test.
        Outcome got = Reads;
        Picture pic;
        try {
            pic = Picture::loadFromFile(win(c.name));
        } catch (const plat::InvalidPicture&) {
            got = Invalid;
        } catch (const plat::FileError&) {
            got = CannotOpen;
        }
        EXPECT_EQ(got, c.outcome);
        if (c.outcome == Reads) {
            EXPECT_EQ(pic.kind(), c.kind);
            EXPECT_FALSE(pic.isEmpty());
        }
    }
    EXPECT_EQ(Picture::loadFromFile(win("a.bmp")).size(), QSize(40, 30));
}

// A JPEG's frame header with its height and width replaced: the header claims a size its data
// does not hold.
QByteArray withFrameSize(QByteArray jpeg, int width, int height)
{
    // Finds the baseline frame marker. By the JPEG layout, a two-byte length and a one-byte
    // precision follow it, so height sits at marker+5 and width at marker+7, both big-endian. The
    // quint16 cast limits callers to 65535, and 60000 fits.
    const qsizetype sof = jpeg.indexOf(QByteArrayView("\xFF\xC0", 2));
    EXPECT_GE(sof, 0);
    qToBigEndian<quint16>(quint16(height), jpeg.data() + sof + 5);
    qToBigEndian<quint16>(quint16(width), jpeg.data() + sof + 7);
    return jpeg;
}

TEST_F(PictureTest, HundredMegapixelsReadAndLargerHeadersAreRefused)
{
    // Beyond Qt's own allocation limit, and exactly at the layer's.
    QImage big(10000, 10000, QImage::Format_RGB32);
    big.fill(Qt::darkGreen);
    const QByteArray bigJpeg = encode(big, "jpeg");
    // Releases the 400,000,000-byte source (10000 × 10000 pixels × 4 bytes) before loading, so two
    // full copies are never held at once.
    big = QImage();
    write("big.jpg", bigJpeg);
    const Picture read = Picture::loadFromFile(win("big.jpg"));
    EXPECT_EQ(read.size(), QSize(10000, 10000));
    // Dark green is (0, 128, 0) in Qt. JPEG allows a few levels of drift, so green must lie within
    // 3 of 128 and red plus blue must stay under 6.
    const QColor corner = read.image().pixelColor(9999, 9999);
    EXPECT_NEAR(corner.green(), 128, 3);
    EXPECT_LT(corner.red() + corner.blue(), 6);

    // Larger or absurd sizes are refused from the header, before any decoding: not an invalid
    // picture (which a program clears without a word) but one too large.
    QByteArray huge = encode(QImage(8, 8, QImage::Format_RGB888), "bmp");
    // In the BMP info header, width sits at offset 18 and height at 22. 10001 × 10000 =
    // 100,010,000 pixels, one column past the hundred-megapixel read above.
    qToLittleEndian<qint32>(10001, huge.data() + 18);
    qToLittleEndian<qint32>(10000, huge.data() + 22);
    write("huge.bmp", huge);
    const QByteArray small = encode(quadrants(), "jpeg");
    write("wide.jpg", withFrameSize(small, 10001, 10000));
    // 60000 × 60000 = 3,600,000,000 pixels, beyond the signed 32-bit range. The refusal must still
    // come from the header.
    write("absurd.jpg", withFrameSize(small, 60000, 60000));
    for (const char* name : {"huge.bmp", "wide.jpg", "absurd.jpg"}) {
        SCOPED_TRACE(name);
        try {
            Picture::loadFromFile(win(name));
            ADD_FAILURE() << "read";
        } catch (const plat::PictureTooLarge& e) {
            EXPECT_TRUE(e.message().startsWith("The picture is too large")) << e.message().toStdString();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST_F(PictureTest, MetafilesFromAnIndependentWriterDraw)
{
    // Each check runs on both formats. The sample points assume the shapes sample spans 200 by 150
    // units.
    for (const char* ext : {"emf", "wmf"}) {
        SCOPED_TRACE(ext);
        const Picture shapes = Picture::loadFromFile(win(QStringLiteral("shapes.") + ext));
        ASSERT_EQ(shapes.size(), QSize(200, 150));
        QImage img = render(shapes);
        EXPECT_TRUE(near(img.pixelColor(50, 40), Qt::blue));      // filled rectangle
        EXPECT_TRUE(near(img.pixelColor(150, 40), Qt::red));      // filled ellipse
        EXPECT_TRUE(near(img.pixelColor(150, 125), QColor(0, 160, 0)));  // triangle
        EXPECT_TRUE(darkNear(img, 100, 75));                      // line
        EXPECT_TRUE(near(img.pixelColor(5, 5), Qt::white));       // nothing drawn there
        EXPECT_TRUE(darkNear(img, 10, 40));                       // the rectangle's frame

        // Stretched to twice the size, everything follows.
        img = render(shapes, QSize(400, 300));
        EXPECT_TRUE(near(img.pixelColor(100, 80), Qt::blue));
        EXPECT_TRUE(near(img.pixelColor(300, 80), Qt::red));

        img = render(Picture::loadFromFile(win(QStringLiteral("bitmap.") + ext)));
        EXPECT_TRUE(near(img.pixelColor(25, 110), Qt::red));      // left half of the bitmap
        EXPECT_TRUE(near(img.pixelColor(75, 110), Qt::blue));     // right half

        img = render(Picture::loadFromFile(win(QStringLiteral("text.") + ext)));
        int dark = 0;
        // Counts dark pixels in the band x 10–99, y 115–149 where the text is drawn, then
        // separately in columns 100–109 just past it.
        for (int y = 115; y < 150; ++y)
            for (int x = 10; x < 100; ++x)
                dark += img.pixelColor(x, y).lightness() < 100;
        EXPECT_GT(dark, 60);                                      // "Hello" in 24-pixel type
        int stray = 0;
        for (int y = 115; y < 150; ++y)
            for (int x = 100; x < 110; ++x)
                stray += img.pixelColor(x, y).lightness() < 100;
        EXPECT_EQ(stray, 0);                                      // and no wider than five letters
    }
}

TEST_F(PictureTest, MetafilesPrintAsVectors)
{
    // Through the report layer, as a printed page: a metafile item and a metafile file item.
    namespace rep = plat::report;
    rep::Page page;
    // The first item passes a loaded Picture; the second passes only the host path of text.wmf.
    // Both go through the same report painting.
    page.items << rep::Item::picture(QRectF(48, 32, 400, 300), Picture::loadFromFile(win("shapes.emf")), true)
               << rep::Item::picture(QRectF(48, 400, 400, 300), host("text.wmf"), true);
    const QString pdf = env.root() + "/meta.pdf";
    {
        QPdfWriter writer(pdf);
        writer.setResolution(600);
        QPainter p(&writer);
        // 600 / 96 = 6.25 device pixels per page unit at 600 dpi. The enclosing braces end the
        // painter and writer, so the PDF is complete on disk before it is read.
        rep::paintPage(p, page, 600.0 / 96.0);
    }
    const QByteArray bytes = env.readFile(pdf);
    // The absence of any image object shows nothing was rasterised, and the byte limit rules out
    // large embedded bitmaps.
    EXPECT_FALSE(bytes.contains("/Subtype /Image"));
    EXPECT_TRUE(bytes.contains("/FontFile"));               // the text went as text
    EXPECT_LT(bytes.size(), 60000);
}

TEST_F(PictureTest, MalformedMetafilesAreInvalidPictures)
{
    const QByteArray emf = read("bitmap.emf"), wmf = read("text.wmf");
    // Returns a copy of b with one little-endian 32-bit word overwritten at byte offset off.
    auto with32 = [](QByteArray b, int off, quint32 v) { qToLittleEndian<quint32>(v, b.data() + off); return b; };
    struct Case { const char* name; QByteArray bytes; };
    // Every case, including the empty w5.wmf, must raise InvalidPicture rather than load or raise
    // another error.
    const Case cases[] = {
        {"e1.emf", emf.left(emf.size() - 20)},                 // end record cut off
        {"e2.emf", emf.left(60)},                              // header cut off
        {"e3.emf", with32(emf, 4, 8)},                         // header record too short
        {"e4.emf", with32(emf, emf.indexOf(QByteArray::fromHex("4600000014000000")) + 4, 0)},
        {"e5.emf", with32(emf, 108 + 4, 0x7FFFFFF0)},          // record larger than the file
        {"e6.emf", with32(emf, 40, 0)},                        // no signature
        {"e7.emf", with32(with32(emf, 24 + 8, 0), 24, 0)},     // empty frame
        {"w1.wmf", wmf.left(wmf.size() - 6)},                  // end record cut off
        {"w2.wmf", with32(wmf, 0, 0)},                         // no placeable header
        {"w3.wmf", with32(wmf, 40, 1)},                        // record of one word
        {"w4.wmf", QByteArray(wmf).replace(14, 2, QByteArray(2, '\0'))},   // no units per inch
        {"w5.wmf", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.name, c.bytes);
        EXPECT_THROW(Picture::loadFromFile(win(c.name)), plat::InvalidPicture);
    }
}

TEST_F(PictureTest, DamagedMetafilesNeverCrashOrHang)
{
    // Random damage to every sample: each load ends quickly, as a picture or as InvalidPicture.
    QRandomGenerator rng(20261212);
    const quint32 values[] = {0, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFF, 0x8000, 1, 0x10000000};
    int invalid = 0, read = 0;
    for (const char* name : {"shapes.emf", "bitmap.emf", "text.emf", "shapes.wmf", "bitmap.wmf", "text.wmf"}) {
        const QByteArray orig = this->read(name);
        // 150 rounds for each of six samples gives 900 damaged loads.
        for (int round = 0; round < 150; ++round) {
            QByteArray b = orig;
            // bounded(1, 5) excludes its upper bound, so each round applies one to four damages.
            for (int k = int(rng.bounded(1, 5)); k > 0; --k) {
                // The offset is below size minus 4 and rounded down to even, so a 4-byte write
                // stays inside the buffer. A size of 100 gives offsets 0–94.
                const int at = int(rng.bounded(int(b.size() - 4))) & ~1;
                if (rng.bounded(2))
                    b[at] = char(rng.bounded(256));
                else
                    qToLittleEndian<quint32>(values[rng.bounded(8)], b.data() + at);
            }
            // The damaged copy keeps the sample's extension, becoming fz.emf or fz.wmf, and is
            // overwritten each round.
            const QString file = QStringLiteral("fz.") + QString::fromLatin1(name).section('.', 1);
            write(file, b);
            try {
                const Picture pic = Picture::loadFromFile(win(file));
                // Drawing is part of the check, since damage that passes loading must not crash or
                // hang while painting either.
                render(pic, QSize(64, 48));
                ++read;
            } catch (const plat::InvalidPicture&) {
                ++invalid;
            }
        }
    }
    // Both outcomes must occur, so the damage neither is always refused nor always slips through.
    EXPECT_GT(invalid, 0);
    EXPECT_GT(read, 0);
}

TEST_F(PictureTest, OnlyBitmapsAndJpegsConvertToBitmaps)
{
    // An empty picture converts to a null image instead of throwing. JPEG converts, while icon and
    // metafile kinds throw plat::Error.
    EXPECT_TRUE(Picture().toBitmap().isNull());
    EXPECT_EQ(Picture(quadrants(), Picture::Jpeg).toBitmap().size(), QSize(40, 30));
    EXPECT_THROW(Picture(quadrants(32, 32), Picture::Icon).toBitmap(), plat::Error);
    EXPECT_THROW(Picture::loadFromFile(win("shapes.wmf")).toBitmap(), plat::Error);
}

TEST_F(PictureTest, JpegSaveIsColourBaselineWhateverTheNameAndKeepsTheOldFileOnFailure)
{
    QImage grey(30, 20, QImage::Format_Grayscale8);
    grey.fill(128);
    // The .bmp name does not change the format: the bytes must still start a JPEG.
    plat::saveJpegFile(grey, win("out.bmp"));
    const QByteArray bytes = read("out.bmp");
    ASSERT_TRUE(bytes.startsWith("\xFF\xD8"));
    const int sof = bytes.indexOf("\xFF\xC0");               // baseline frame
    ASSERT_GT(sof, 0);
    EXPECT_EQ(bytes.indexOf("\xFF\xC2"), -1);                 // not progressive
    // After the baseline marker come length (2), precision (1), height (2) and width (2), so byte
    // 9 is the component count. It must be 3 even though the source was greyscale.
    EXPECT_EQ(int(uchar(bytes[sof + 9])), 3);                 // three colour components
    QImageReader back(host("out.bmp"), "jpeg");
    EXPECT_EQ(back.size(), QSize(30, 20));

    // Quality 90: the same picture at 90 from Qt's writer has the same size.
    QBuffer b90;
    b90.open(QIODevice::WriteOnly);
    QImageWriter w90(&b90, "jpeg");
    w90.setQuality(90);
    w90.write(grey.convertToFormat(QImage::Format_RGB32));
    // The whole byte arrays must be equal, not just their sizes. This pins both quality 90 and the
    // conversion to RGB32 before encoding.
    EXPECT_EQ(b90.data(), bytes);

    // A failed encode, a read-only target, a missing folder: the old file stays whole.
    EXPECT_THROW(plat::saveJpegFile(QImage(), win("out.bmp")), plat::Error);
    EXPECT_EQ(read("out.bmp"), bytes);
    // The read-only flag stays set for the rest of the test, so the later missing-folder case runs
    // with it still on.
    ASSERT_TRUE(plat::setReadOnly(win("out.bmp"), true));
    EXPECT_THROW(plat::saveJpegFile(quadrants(), win("out.bmp")), plat::FileError);
    EXPECT_EQ(read("out.bmp"), bytes);
    EXPECT_THROW(plat::saveJpegFile(quadrants(), "C:\\nowhere\\x.jpg"), plat::FileError);
    // No file with .out.bmp in its name may be left beside the target after the failures.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).filter(".out.bmp").size(), 0);
}

TEST_F(PictureTest, ClipboardTakesBitmapsAndMetafilesButNoIcons)
{
    const Picture meta = Picture::loadFromFile(win("shapes.emf"));
    plat::pictureToClipboard(meta);
    Picture back = plat::pictureFromClipboard();
    EXPECT_EQ(back.kind(), Picture::EnhMetafile);
    EXPECT_EQ(back.size(), QSize(200, 150));

    // A JPEG-kind picture comes back from the clipboard as a Bitmap of the same size.
    plat::pictureToClipboard(Picture(quadrants(), Picture::Jpeg));
    back = plat::pictureFromClipboard();
    EXPECT_EQ(back.kind(), Picture::Bitmap);
    EXPECT_EQ(back.size(), QSize(40, 30));

    EXPECT_THROW(plat::pictureToClipboard(Picture(quadrants(32, 32), Picture::Icon)), plat::Error);
    // Putting an empty picture does not throw, and afterwards nothing on the clipboard can be read
    // back as a picture.
    plat::pictureToClipboard(Picture());
    EXPECT_THROW(plat::pictureFromClipboard(), plat::Error);
    // MIME data holding only text is refused with plat::Error.
    QMimeData text;
    text.setText("words");
    EXPECT_THROW(plat::pictureFromMimeData(&text), plat::Error);
}

} // namespace
