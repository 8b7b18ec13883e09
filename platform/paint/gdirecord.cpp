// What the metafile readers take from a record's bytes: bounded little-endian reads, colour
// references and device-independent bitmaps.
#include <plat/paint/gdiplayer.h>

#include <plat/paint/picture.h>

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace plat::gdi {

void malformed(const char* what)
{
    // Every bounds or format failure ends here. The reason is put into the message of the
    // InvalidPicture thrown.
    throw InvalidPicture(QStringLiteral("Metafile is not valid (%1)").arg(QLatin1String(what)));
}

void Reader::need(size_t off, size_t len) const
{
    // has tests len against n - off only after off ≤ n, so a huge off or len cannot wrap around.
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
    // NaN and infinities become 0, so they never reach geometry or transforms.
    return std::isfinite(f) ? f : 0.0f;
}

QColor colorRef(uint32_t c)
{
    // For example, 0x00336699 gives red 0x99, green 0x66 and blue 0x33. The top byte is ignored.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QImage decodeDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize)
{
    Reader r(info, infoSize);
    const uint32_t hsize = r.u32(0);
    int64_t w, h;
    uint32_t bpp, compression = 0;
    // A 12-byte header holds unsigned 16-bit sizes. The larger headers use signed 32-bit sizes,
    // where a negative height stores the rows top-down.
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
    // Both factors fit in 32 bits, so their product cannot overflow int64.
    if (w <= 0 || absH <= 0 || w * absH > kMaxPictureMegapixels * 1000000LL)
        malformed("bitmap size");
    QByteArray format;
    // Compression 4 and 5 carry a whole JPEG or PNG in the bits, decoded on its own without the
    // header's depth check.
    if (compression == 4)
        format = "JPEG";
    else if (compression == 5)
        format = "PNG";
    if (!format.isEmpty()) {
        QByteArray data(reinterpret_cast<const char*>(bits), qsizetype(bitsSize));
        QBuffer buf(&data);
        QImageReader reader(&buf, format);
        reader.setAllocationLimit(kPictureAllocationLimitMb);
        QImage img = reader.read();
        if (img.isNull())
            malformed("embedded picture");
        return img;
    }
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        malformed("bitmap depth");
    if (compression == 0 || compression == 3) {
        // Rows are padded to 4 bytes. For example, width 10 at 24 bits needs (240+31)/32 × 4 = 32
        // bytes per row. Compression 1 and 2 skip this check and are left to Qt's reader.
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
    reader.setAllocationLimit(kPictureAllocationLimitMb);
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
        // Colour-table entries are 3 bytes after a 12-byte header and 4 bytes after the larger
        // ones.
        table = bpp <= 8 ? (size_t(1) << bpp) * 3 : 0;
    } else if (hsize >= 40 && hsize <= 124) {
        const uint32_t bpp = r.u16(14);
        const uint32_t compression = r.u32(16);
        uint32_t used = r.u32(32);
        // A used-count of 0 at 8 bits or less means a full table. For example, 8 bits gives 256
        // entries, a 1024-byte table and an info block of 1064 bytes after a 40-byte header.
        if (used == 0 && bpp <= 8)
            used = 1u << bpp;
        if (used > 256 && bpp <= 8)
            malformed("colour table");
        if (bpp > 8 && used > 4096)
            malformed("colour table");
        table = size_t(used) * 4;
        // With a 40-byte header, compression 3 and 6 store three or four 4-byte masks before the
        // table.
        if (hsize == 40 && (compression == 3 || compression == 6))
            table += compression == 3 ? 12 : 16;
    } else {
        malformed("bitmap header");
    }
    const size_t infoSize = hsize + table;
    // Checking infoSize first keeps size - infoSize from wrapping below zero.
    r.need(0, infoSize);
    return decodeDib(dib, infoSize, dib + infoSize, size - infoSize);
}

} // namespace plat::gdi
