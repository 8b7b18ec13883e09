#pragma once
// The zip file format as the writer and the multi-disk reader use it: headers, Zip64 extras,
// the end records, DOS times and name encodings. Only plain bytes: no file access here.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <ctime>

namespace plat::zip::format {

constexpr uint32_t kLocalSig = 0x04034b50;
constexpr uint32_t kCentralSig = 0x02014b50;
constexpr uint32_t kEndSig = 0x06054b50;
constexpr uint32_t kEnd64Sig = 0x06064b50;
constexpr uint32_t kLocator64Sig = 0x07064b50;
constexpr uint32_t kDescriptorSig = 0x08074b50;
// The first four bytes of the first disk of a multi-disk set; a set that ended on one disk
// keeps the temporary marker instead.
constexpr uint32_t kSpanSig = 0x08074b50;
constexpr uint32_t kTempSpanSig = 0x30304b50;
constexpr uint32_t kMax32 = 0xFFFFFFFFu;
constexpr uint16_t kMax16 = 0xFFFF;
constexpr uint16_t kFlagDescriptor = 0x0008;
constexpr uint16_t kFlagUtf8 = 0x0800;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr size_t kLocalFixed = 30;
constexpr size_t kCentralFixed = 46;
constexpr size_t kEndFixed = 22;
constexpr size_t kEnd64Fixed = 56;
constexpr size_t kLocatorSize = 20;

// One entry as the central directory describes it.
struct Entry {
    QByteArray name;            // as stored
    uint16_t versionMadeBy = 0;
    uint16_t flags = 0;
    uint16_t method = kStored;
    uint32_t dosTime = 0;
    uint32_t crc = 0;
    uint64_t csize = 0;
    uint64_t usize = 0;
    uint64_t offset = 0;        // of the local header, on its disk
    uint32_t disk = 0;          // disk of the local header
    uint32_t externalAttr = 0;
    int64_t mtime = -1;         // from the extended timestamp; -1: none stored
    QString text() const;       // the name as text (UTF-8 flag, else UTF-8 when valid, else CP437)
    time_t modified() const;    // the extended timestamp, else the DOS time
};

// The local header. `zip64` puts the sizes in a Zip64 extra; `descriptor` leaves CRC and sizes
// to a data descriptor after the data.
QByteArray localHeader(const Entry& e, bool zip64, bool descriptor);
QByteArray dataDescriptor(const Entry& e, bool zip64);
QByteArray centralHeader(const Entry& e);
// Zip64 end record and locator when any value needs them, then the end record.
QByteArray endRecords(uint32_t thisDisk, uint32_t cdDisk, uint64_t entriesOnDisk, uint64_t entries,
                      uint64_t cdSize, uint64_t cdOffset, uint64_t endOffsetOnDisk);
size_t endRecordsSize(uint32_t thisDisk, uint32_t cdDisk, uint64_t entriesOnDisk, uint64_t entries,
                      uint64_t cdSize, uint64_t cdOffset, uint64_t endOffsetOnDisk);

// The end of the central directory as read from the tail of the last disk.
struct End {
    uint32_t thisDisk = 0;      // = number of disks - 1
    uint32_t cdDisk = 0;
    uint64_t entries = 0;
    uint64_t cdSize = 0;
    uint64_t cdOffset = 0;
    bool zip64 = false;
};
// Finds the end records in the tail of a disk (`tail` holds its last bytes, `tailStart` is the
// disk offset of tail[0]). False when there are none, or they are not consistent.
bool findEnd(const QByteArray& tail, uint64_t tailStart, End& end);
// Parses the central directory records of `cd`; false on a malformed record.
bool parseCentral(const QByteArray& cd, uint64_t expected, QList<Entry>& out);
// Length of a local header (fixed part, name and extra) from its first 30 bytes; 0 when they
// are not a local header.
size_t localHeaderLength(const uint8_t* fixed30);

uint32_t dosTime(time_t t);
time_t fromDosTime(uint32_t dos);

inline void put16(QByteArray& b, uint16_t v) { b.append(char(v & 0xFF)).append(char(v >> 8)); }
inline void put32(QByteArray& b, uint32_t v) { put16(b, uint16_t(v)); put16(b, uint16_t(v >> 16)); }
inline void put64(QByteArray& b, uint64_t v) { put32(b, uint32_t(v)); put32(b, uint32_t(v >> 32)); }
inline uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t get32(const uint8_t* p) { return uint32_t(get16(p)) | (uint32_t(get16(p + 2)) << 16); }
inline uint64_t get64(const uint8_t* p) { return uint64_t(get32(p)) | (uint64_t(get32(p + 4)) << 32); }

} // namespace plat::zip::format
