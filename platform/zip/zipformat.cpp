/*
 * Builds and parses the byte records of the zip format, with no file access. The writer calls
 * localHeader, dataDescriptor, centralHeader and endRecords in that order for the parts of an
 * archive, and uses endRecordsSize to learn the end records' length beforehand. The reader works
 * the other way: findEnd locates the end records in a disk's tail, parseCentral turns the central
 * directory into Entry values, and localHeaderLength tells how far an entry's data starts past its
 * local header. Zip64 values go into extras or a Zip64 end record only when a field would
 * overflow, and readers treat an all-ones field as a pointer to that Zip64 value.
 */
#include <plat/zip/zipformat.h>

#include <QList>
#include <QStringDecoder>

namespace plat::zip::format {

namespace {

// Used by Entry::text for name bytes 0x80 to 0xFF when the name is not valid UTF-8: byte u maps to
// the UTF-16 unit at index u - 0x80.
const char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0
};

constexpr uint16_t kExtZip64 = 0x0001;
constexpr uint16_t kExtTime = 0x5455;

// A size equal to kMax32 also counts, because parseCentral reads an all-ones field as "look in the
// Zip64 extra".
bool needs64(const Entry& e) { return e.usize >= kMax32 || e.csize >= kMax32; }

// Zip64 entries get 45; otherwise deflated entries or those using a data descriptor get 20, and
// the rest 10.
uint16_t versionNeeded(const Entry& e, bool zip64)
{
    if (zip64)
        return 45;
    return e.method == kDeflated || (e.flags & kFlagDescriptor) ? 20 : 10;
}

// Extended timestamp extra: tag, data size 5, a flags byte with bit 0 set (modification time
// present) and the time as 32 bits. Nothing is written when the entry has no stored time (mtime <
// 0), so such an entry relies on its DOS time alone.
void timeExtra(QByteArray& b, const Entry& e)
{
    if (e.mtime < 0)
        return;
    put16(b, kExtTime);
    put16(b, 5);
    b.append(char(1));
    put32(b, uint32_t(e.mtime));
}

} // namespace

// Names flagged as UTF-8 are decoded as UTF-8 directly. Otherwise a strict decode is tried first,
// and only on an error does each byte map through the table (bytes below 0x80 unchanged), so a
// plain ASCII or valid UTF-8 name never goes through the table.
QString Entry::text() const
{
    if (flags & kFlagUtf8)
        return QString::fromUtf8(name);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = utf8(name);
    if (!utf8.hasError())
        return s;
    QString out;
    out.reserve(name.size());
    for (const char c : name) {
        const uint8_t u = uint8_t(c);
        out.append(u < 0x80 ? QChar(u) : QChar(kCp437High[u - 0x80]));
    }
    return out;
}

time_t Entry::modified() const
{
    // A stored extended time wins; without one the DOS time is converted in local time.
    return mtime >= 0 ? time_t(mtime) : fromDosTime(dosTime);
}

// With zip64 the fixed size fields hold kMax32 and the extra carries 16 bytes: uncompressed then
// compressed size. With descriptor the CRC, the sizes and the Zip64 values are all 0 and the
// descriptor flag is added to the entry's own flags, since the real values follow the data.
QByteArray localHeader(const Entry& e, bool zip64, bool descriptor)
{
    QByteArray extra;
    if (zip64) {
        put16(extra, kExtZip64);
        put16(extra, 16);
        put64(extra, descriptor ? 0 : e.usize);
        put64(extra, descriptor ? 0 : e.csize);
    }
    timeExtra(extra, e);
    QByteArray b;
    b.reserve(int(kLocalFixed + e.name.size() + extra.size()));
    put32(b, kLocalSig);
    put16(b, versionNeeded(e, zip64));
    put16(b, e.flags | (descriptor ? kFlagDescriptor : 0));
    put16(b, e.method);
    put32(b, e.dosTime);
    put32(b, descriptor ? 0 : e.crc);
    put32(b, zip64 ? kMax32 : descriptor ? 0 : uint32_t(e.csize));
    put32(b, zip64 ? kMax32 : descriptor ? 0 : uint32_t(e.usize));
    put16(b, uint16_t(e.name.size()));
    put16(b, uint16_t(extra.size()));
    b.append(e.name).append(extra);
    return b;
}

// Signature, CRC, then compressed and uncompressed size, each 8 bytes with zip64 and otherwise cut
// to 32 bits.
QByteArray dataDescriptor(const Entry& e, bool zip64)
{
    QByteArray b;
    put32(b, kDescriptorSig);
    put32(b, e.crc);
    if (zip64) {
        put64(b, e.csize);
        put64(b, e.usize);
    } else {
        put32(b, uint32_t(e.csize));
        put32(b, uint32_t(e.usize));
    }
    return b;
}

// Example: usize 0x100000000, csize 0x80000000, offset and disk small: z holds only usize (8
// bytes), so the extra is tag, length 8, value, the uncompressed field becomes kMax32 and the
// compressed field keeps its value.
QByteArray centralHeader(const Entry& e)
{
    // Zip64 extra: only the values that do not fit, in this order.
    QByteArray z;
    if (e.usize >= kMax32)
        put64(z, e.usize);
    if (e.csize >= kMax32)
        put64(z, e.csize);
    if (e.offset >= kMax32)
        put64(z, e.offset);
    if (e.disk >= kMax16)
        put32(z, e.disk);
    QByteArray extra;
    if (!z.isEmpty()) {
        put16(extra, kExtZip64);
        put16(extra, uint16_t(z.size()));
        extra.append(z);
    }
    timeExtra(extra, e);
    QByteArray b;
    b.reserve(int(kCentralFixed + e.name.size() + extra.size()));
    put32(b, kCentralSig);
    put16(b, e.versionMadeBy);
    // The Zip64 version is needed when any value moved to the extra, which covers sizes, offset
    // and disk.
    put16(b, versionNeeded(e, !z.isEmpty() || needs64(e)));
    put16(b, e.flags);
    put16(b, e.method);
    put32(b, e.dosTime);
    put32(b, e.crc);
    put32(b, e.csize >= kMax32 ? kMax32 : uint32_t(e.csize));
    put32(b, e.usize >= kMax32 ? kMax32 : uint32_t(e.usize));
    put16(b, uint16_t(e.name.size()));
    put16(b, uint16_t(extra.size()));
    put16(b, 0); // comment
    put16(b, e.disk >= kMax16 ? kMax16 : uint16_t(e.disk));
    put16(b, 0); // internal attributes
    put32(b, e.externalAttr);
    put32(b, e.offset >= kMax32 ? kMax32 : uint32_t(e.offset));
    b.append(e.name).append(extra);
    return b;
}

namespace {
// Any count at or above 0xFFFF or size/offset at or above 0xFFFFFFFF needs the Zip64 records;
// equal values count, as the all-ones field would otherwise be read as a pointer to them.
bool endNeeds64(uint32_t thisDisk, uint32_t cdDisk, uint64_t entriesOnDisk, uint64_t entries,
                uint64_t cdSize, uint64_t cdOffset)
{
    return thisDisk >= kMax16 || cdDisk >= kMax16 || entriesOnDisk >= kMax16 || entries >= kMax16 ||
           cdSize >= kMax32 || cdOffset >= kMax32;
}
} // namespace

// Returns what endRecords returns the length of for the same arguments, without building it: 22
// bytes, or 22 + 56 + 20 = 98 with the Zip64 records. The last argument does not change the
// length.
size_t endRecordsSize(uint32_t thisDisk, uint32_t cdDisk, uint64_t entriesOnDisk, uint64_t entries,
                      uint64_t cdSize, uint64_t cdOffset, uint64_t)
{
    return kEndFixed + (endNeeds64(thisDisk, cdDisk, entriesOnDisk, entries, cdSize, cdOffset)
                            ? kEnd64Fixed + kLocatorSize
                            : 0);
}

QByteArray endRecords(uint32_t thisDisk, uint32_t cdDisk, uint64_t entriesOnDisk, uint64_t entries,
                      uint64_t cdSize, uint64_t cdOffset, uint64_t endOffsetOnDisk)
{
    QByteArray b;
    const bool z64 = endNeeds64(thisDisk, cdDisk, entriesOnDisk, entries, cdSize, cdOffset);
    if (z64) {
        put32(b, kEnd64Sig);
        // The size field excludes the 12 bytes of signature and size field, so it holds 44.
        put64(b, kEnd64Fixed - 12);
        put16(b, 0x032D);
        put16(b, 45);
        put32(b, thisDisk);
        put32(b, cdDisk);
        put64(b, entriesOnDisk);
        put64(b, entries);
        put64(b, cdSize);
        put64(b, cdOffset);
        // Locator: disk holding the Zip64 end record, its offset on that disk (endOffsetOnDisk,
        // where this buffer begins) and the total number of disks.
        put32(b, kLocator64Sig);
        put32(b, thisDisk);
        put64(b, endOffsetOnDisk);
        put32(b, thisDisk + 1);
    }
    // Every field that overflowed is written all-ones, sending readers to the Zip64 record above.
    put32(b, kEndSig);
    put16(b, thisDisk >= kMax16 ? kMax16 : uint16_t(thisDisk));
    put16(b, cdDisk >= kMax16 ? kMax16 : uint16_t(cdDisk));
    put16(b, entriesOnDisk >= kMax16 ? kMax16 : uint16_t(entriesOnDisk));
    put16(b, entries >= kMax16 ? kMax16 : uint16_t(entries));
    put32(b, cdSize >= kMax32 ? kMax32 : uint32_t(cdSize));
    put32(b, cdOffset >= kMax32 ? kMax32 : uint32_t(cdOffset));
    put16(b, 0);
    return b;
}

// The scan starts at the last place a 22-byte record fits and walks backward, so the record
// nearest the end is tried first. The locator must sit just before the end record, and the Zip64
// record it names must lie in the tail before the locator. Example: tailStart 1000 and locator at
// tail index 200 accept a Zip64 offset from 1000 to 1144.
bool findEnd(const QByteArray& tail, uint64_t tailStart, End& end)
{
    const auto* p = reinterpret_cast<const uint8_t*>(tail.constData());
    const qsizetype n = tail.size();
    for (qsizetype i = n - qsizetype(kEndFixed); i >= 0; --i) {
        if (get32(p + i) != kEndSig)
            continue;
        // The comment must reach exactly to the end of the disk.
        if (i + qsizetype(kEndFixed) + get16(p + i + 20) != n)
            continue;
        end.thisDisk = get16(p + i + 4);
        end.cdDisk = get16(p + i + 6);
        end.entries = get16(p + i + 10);
        end.cdSize = get32(p + i + 12);
        end.cdOffset = get32(p + i + 16);
        end.zip64 = false;
        const qsizetype loc = i - qsizetype(kLocatorSize);
        if (loc >= 0 && get32(p + loc) == kLocator64Sig) {
            const uint64_t end64 = get64(p + loc + 8);
            // Checked before reading so that z points inside tail and the 56-byte record ends
            // before the locator.
            if (end64 < tailStart || end64 + kEnd64Fixed > tailStart + uint64_t(loc))
                return false;
            const uint8_t* z = p + (end64 - tailStart);
            if (get32(z) != kEnd64Sig)
                return false;
            end.thisDisk = get32(z + 16);
            end.cdDisk = get32(z + 20);
            end.entries = get64(z + 32);
            end.cdSize = get64(z + 40);
            end.cdOffset = get64(z + 48);
            end.zip64 = true;
        }
        return true;
    }
    return false;
}

// Reads exactly expected records and ignores any bytes after them. The reserve is capped at 1 <<
// 20 entries so that a corrupt count cannot force a huge allocation before any record is checked.
bool parseCentral(const QByteArray& cd, uint64_t expected, QList<Entry>& out)
{
    const auto* p = reinterpret_cast<const uint8_t*>(cd.constData());
    const auto* endp = p + cd.size();
    out.reserve(qsizetype(qMin<uint64_t>(expected, 1u << 20)));
    while (uint64_t(out.size()) < expected) {
        if (endp - p < qsizetype(kCentralFixed) || get32(p) != kCentralSig)
            return false;
        Entry e;
        e.versionMadeBy = get16(p + 4);
        e.flags = get16(p + 8);
        e.method = get16(p + 10);
        e.dosTime = get32(p + 12);
        e.crc = get32(p + 16);
        e.csize = get32(p + 20);
        e.usize = get32(p + 24);
        const size_t nameLen = get16(p + 28), extraLen = get16(p + 30), commentLen = get16(p + 32);
        e.disk = get16(p + 34);
        e.externalAttr = get32(p + 38);
        e.offset = get32(p + 42);
        // Name, extra and comment must all fit in the buffer before any of them is read.
        if (size_t(endp - p) < kCentralFixed + nameLen + extraLen + commentLen)
            return false;
        e.name = QByteArray(reinterpret_cast<const char*>(p + kCentralFixed), qsizetype(nameLen));
        const uint8_t* x = p + kCentralFixed + nameLen;
        const uint8_t* xend = x + extraLen;
        // Each extra field has a 4-byte header (tag, length). A field whose length runs past the
        // extra ends the scan, but the entry is still kept with what was read so far.
        while (xend - x >= 4) {
            const uint16_t tag = get16(x), len = get16(x + 2);
            const uint8_t* d = x + 4;
            if (xend - d < len)
                break;
            if (tag == kExtZip64) {
                const uint8_t* q = d;
                auto take64 = [&](uint64_t& v) {
                    if (d + len - q >= 8) {
                        v = get64(q);
                        q += 8;
                    }
                };
                // Zip64 values follow the order centralHeader writes them in and exist only for
                // fields holding the all-ones value; take64 skips a value the field is too short
                // for.
                if (e.usize == kMax32)
                    take64(e.usize);
                if (e.csize == kMax32)
                    take64(e.csize);
                if (e.offset == kMax32)
                    take64(e.offset);
                if (e.disk == kMax16 && d + len - q >= 4)
                    e.disk = get32(q);
            } else if (tag == kExtTime && len >= 5 && (d[0] & 1)) {
                e.mtime = get32(d + 1);
            }
            x = d + len;
        }
        out.append(e);
        p += kCentralFixed + nameLen + extraLen + commentLen;
    }
    return true;
}

// Name and extra lengths come from the local header itself, since its extra may differ in length
// from the central one.
size_t localHeaderLength(const uint8_t* fixed30)
{
    if (get32(fixed30) != kLocalSig)
        return 0;
    return kLocalFixed + get16(fixed30 + 26) + get16(fixed30 + 28);
}

// Times before 1980 cannot be stored and become 1980-01-01 00:00:00. Seconds are halved: 14:30:45
// packs as (14 << 11) | (30 << 5) | 22 = 29654, which reads back as 14:30:44.
uint32_t dosTime(time_t t)
{
    struct tm tm {};
    localtime_r(&t, &tm);
    if (tm.tm_year < 80) {
        tm.tm_year = 80;
        tm.tm_mon = 0;
        tm.tm_mday = 1;
        tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    }
    const uint32_t date = uint32_t(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    const uint32_t time = uint32_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    return (date << 16) | time;
}

time_t fromDosTime(uint32_t dos)
{
    struct tm tm {};
    tm.tm_year = int((dos >> 25) & 0x7F) + 80;
    tm.tm_mon = int((dos >> 21) & 0x0F) - 1;
    tm.tm_mday = int((dos >> 16) & 0x1F);
    tm.tm_hour = int((dos >> 11) & 0x1F);
    tm.tm_min = int((dos >> 5) & 0x3F);
    tm.tm_sec = int((dos & 0x1F) * 2);
    // -1 lets mktime decide whether daylight saving applies; out-of-range fields from a damaged
    // value are normalized by mktime.
    tm.tm_isdst = -1;
    return mktime(&tm);
}

} // namespace plat::zip::format
