/*
 * Opens a zip archive for reading in one of two ways and extracts its entries. openArchive finds
 * the end records of the given file, asking again for the last disk on a removable medium. A file
 * that is disk 0 without a spanning marker goes to libzip. Anything else becomes a DiskSet, which
 * SetCursor reads across disks for SetSource; SetSource parses the central directory itself and
 * inflates with zlib. Both sources check each extracted entry's CRC and size against the directory
 * and report progress through ExtractProgress between chunks.
 */
#include <plat/zip/archive.h>

#include <plat/zip/fdio.h>
#include <plat/zip/results.h>

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>
#include <zlib.h>

namespace plat::zip {

using namespace format;

namespace {

constexpr size_t kReadBuffer = 256 * 1024;
// The most times a removable medium is asked for before the call gives up with NoZipFile.
constexpr int kDiskAttempts = 3;

QByteArray enc(const QString& s) { return QFile::encodeName(s); }

uint64_t fileSize(int fd)
{
    struct stat st {};
    // A failed fstat gives size 0.
    return ::fstat(fd, &st) == 0 ? uint64_t(st.st_size) : 0;
}

// The end records of one disk file; false when it has none.
bool readEnd(int fd, End& end)
{
    const uint64_t size = fileSize(fd);
    // The tail is the fixed end-record sizes plus up to 0xFFFF bytes, or the whole file when it is
    // smaller. A 100-byte file is read entirely from offset 0, and findEnd receives the tail's
    // offset in the file.
    const uint64_t want = qMin<uint64_t>(size, 0xFFFF + kEndFixed + kEnd64Fixed + kLocatorSize);
    QByteArray tail(qsizetype(want), Qt::Uninitialized);
    // A short or failed read counts as having no end records.
    if (preadAll(fd, tail.data(), want, size - want) != ssize_t(want))
        return false;
    return findEnd(tail, size - want, end);
}

// Without an abort flag, extraction never aborts.
bool aborted(const ExtractProgress& p) { return p.abort && p.abort->load(std::memory_order_relaxed); }

// One archive file, read through libzip.
class LibzipSource : public ArchiveSource {
public:
    LibzipSource(QString path, zip_t* z, QList<Entry> entries)
        : path_(std::move(path)), zip_(z), entries_(std::move(entries)) {}
    // The source owns the libzip handle; zip_discard closes it without writing anything back.
    ~LibzipSource() override { zip_discard(zip_); }

    static int open(const QString& path, std::unique_ptr<ArchiveSource>& out)
    {
        int err = 0;
        zip_t* z = zip_open(enc(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
        // Two entries under one name (files of two folders stored under their bare names) are
        // a valid archive that the consistency check refuses; every entry's CRC and size are
        // checked as it is read anyway.
        if (!z && err == ZIP_ER_EXISTS)
            z = zip_open(enc(path).constData(), ZIP_RDONLY, &err);
        // A file that is missing or cannot be opened gives NoZipFile; every other open error gives
        // CorruptZip.
        if (!z)
            return err == ZIP_ER_NOENT || err == ZIP_ER_OPEN ? NoZipFile : CorruptZip;
        const zip_int64_t n = zip_get_num_entries(z, 0);
        QList<Entry> entries;
        entries.reserve(qsizetype(n));
        for (zip_int64_t i = 0; i < n; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            // Every entry's stat is read once here. A single failing stat discards the handle and
            // fails the whole open.
            if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0) {
                zip_discard(z);
                return CorruptZip;
            }
            Entry e;
            // libzip gives the name as UTF-8 whatever its stored encoding.
            e.name = QByteArray(st.name ? st.name : "");
            e.flags = kFlagUtf8;
            e.method = st.comp_method;
            e.crc = st.crc;
            e.csize = st.comp_size;
            e.usize = st.size;
            e.mtime = st.mtime;
            zip_uint16_t len = 0;
            // The central extra field with id 0x5455 replaces the mtime when it is at least 5
            // bytes long and the low bit of its first byte is set; the four bytes after that byte
            // become the mtime.
            const zip_uint8_t* ut = zip_file_extra_field_get_by_id(z, zip_uint64_t(i), 0x5455, 0, &len, ZIP_FL_CENTRAL);
            if (ut && len >= 5 && (ut[0] & 1))
                e.mtime = get32(ut + 1);
            zip_uint8_t opsys = 0;
            zip_uint32_t attr = 0;
            if (zip_file_get_external_attributes(z, zip_uint64_t(i), 0, &opsys, &attr) == 0) {
                e.externalAttr = attr;
                // opsys goes into the high byte and the low byte stays 0: opsys 3 gives 0x0300.
                // When the call fails, both fields keep Entry's defaults.
                e.versionMadeBy = uint16_t(opsys << 8);
            }
            entries.append(e);
        }
        out = std::make_unique<LibzipSource>(path, z, std::move(entries));
        return Success;
    }

    const QList<Entry>& entries() const override { return entries_; }

    int extractTo(int index, int fd, ExtractProgress& progress) override
    {
        const Entry& e = entries_.at(index);
        zip_file_t* f = zip_fopen_index(zip_, zip_uint64_t(index), 0);
        if (!f)
            return CorruptZip;
        // The entry is read in chunks through libzip, with the CRC and byte count kept here. The
        // abort flag is checked before each chunk, and progress and pump follow each written
        // chunk.
        std::vector<char> buf(kReadBuffer);
        uint32_t crc = 0;
        uint64_t total = 0;
        int rc = Success;
        for (;;) {
            if (aborted(progress)) {
                rc = Aborted;
                break;
            }
            const zip_int64_t got = zip_fread(f, buf.data(), buf.size());
            if (got < 0) {
                rc = CorruptZip;
                break;
            }
            if (got == 0)
                break;
            crc = libdeflate_crc32(crc, buf.data(), size_t(got));
            total += uint64_t(got);
            if (!writeAll(fd, buf.data(), size_t(got))) {
                rc = CannotCreate;
                break;
            }
            progress.bytes.fetch_add(uint64_t(got), std::memory_order_relaxed);
            if (progress.pump)
                progress.pump();
        }
        // The libzip file is closed on every path out of the loop.
        zip_fclose(f);
        // The CRC and size are checked only when the loop ended without error, so an abort or a
        // failed write keeps its own code.
        if (rc == Success && (crc != e.crc || total != e.usize))
            rc = CorruptZip;
        return rc;
    }

    std::unique_ptr<ArchiveSource> clone() const override
    {
        int err = 0;
        // A second handle on the same file, opened without the consistency check, with the entry
        // list copied instead of read again; null when the file cannot be reopened.
        zip_t* z = zip_open(enc(path_).constData(), ZIP_RDONLY, &err);
        if (!z)
            return nullptr;
        return std::make_unique<LibzipSource>(path_, z, entries_);
    }

private:
    QString path_;
    zip_t* zip_;
    QList<Entry> entries_;
};

// The disks of a multi-disk set. The last disk is the one opened first; on a removable medium it
// is copied to an unnamed temporary file, so the disks before it are asked for once each, in
// order, and the last one never again.
class DiskSet {
public:
    DiskSet(QString path, DiskOptions options) : path_(std::move(path)), opt_(std::move(options)) {}
    ~DiskSet()
    {
        if (curFd_ >= 0)
            ::close(curFd_);
        if (lastFd_ >= 0)
            ::close(lastFd_);
    }
    // Index of the disk holding the end records; openArchive sets it before any select.
    uint32_t last = 0;
    // The owning SetSource's entry list; isDisk reads it to recognise a medium.
    const QList<Entry>* entries = nullptr;

    // Takes over the last disk's descriptor.
    int adoptLast(int fd)
    {
        // On a fixed drive the descriptor itself is kept and read directly.
        if (!opt_.removable) {
            lastFd_ = fd;
            lastSize_ = fileSize(fd);
            return Success;
        }
        // On a removable medium the last disk is copied to a temporary file that is unlinked at
        // once, so it vanishes when closed and the medium is free for the earlier disks. fd is
        // closed on every path, so the set owns it from this call on.
        QByteArray tmpl = enc(QDir::tempPath() + QStringLiteral("/lumzip-disk-XXXXXX"));
        const int spool = ::mkstemp(tmpl.data());
        if (spool < 0) {
            ::close(fd);
            return CannotCreate;
        }
        ::unlink(tmpl.constData());
        std::vector<char> buf(kReadBuffer);
        uint64_t off = 0;
        bool ok = true;
        for (;;) {
            const ssize_t got = preadAll(fd, buf.data(), buf.size(), off);
            // A read error or a short write ends the copy; the spool is closed and the result is
            // NoZipFile.
            if (got < 0 || (got > 0 && !writeAll(spool, buf.data(), size_t(got)))) {
                ok = false;
                break;
            }
            if (got == 0)
                break;
            off += uint64_t(got);
        }
        ::close(fd);
        if (!ok) {
            ::close(spool);
            return NoZipFile;
        }
        lastFd_ = spool;
        lastSize_ = off;
        return Success;
    }

    // Makes disk k readable: Success, NoZipFile or Aborted.
    int select(uint32_t k)
    {
        // The last disk and the disk already open need no work. Any other disk replaces the
        // current one, so at most one disk besides the last is open.
        if (k == last || (curFd_ >= 0 && cur_ == k))
            return Success;
        if (curFd_ >= 0) {
            ::close(curFd_);
            curFd_ = -1;
        }
        if (!opt_.removable) {
            // Disk k of a folder set is the archive's name with .z and k+1 in two digits: for
            // /x/a.zip, disk 0 is /x/a.z01 and disk 11 is /x/a.z12. These files get no content
            // check.
            const QString name = QFileInfo(path_).path() + u'/' + QFileInfo(path_).completeBaseName()
                                 + QStringLiteral(".z%1").arg(k + 1, 2, 10, QLatin1Char('0'));
            curFd_ = ::open(enc(name).constData(), O_RDONLY | O_CLOEXEC);
            if (curFd_ < 0)
                return NoZipFile;
            cur_ = k;
            curSize_ = fileSize(curFd_);
            return Success;
        }
        // Each attempt first asks for disk k+1, then checks abort, then reopens the same path and
        // keeps the descriptor only if isDisk accepts it.
        for (int attempt = 0; attempt < kDiskAttempts; ++attempt) {
            if (opt_.newDisk)
                opt_.newDisk(int(k) + 1);
            if (opt_.aborted && opt_.aborted())
                return Aborted;
            const int fd = ::open(enc(path_).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            if (isDisk(fd, k)) {
                curFd_ = fd;
                cur_ = k;
                curSize_ = fileSize(fd);
                return Success;
            }
            ::close(fd);
        }
        return NoZipFile;
    }

    // For any disk but the last this is the size of the selected disk, so select(k) must come
    // first.
    uint64_t size(uint32_t k) const { return k == last ? lastSize_ : curSize_; }
    ssize_t read(uint32_t k, uint64_t off, char* p, size_t n)
    {
        return preadAll(k == last ? lastFd_ : curFd_, p, n, off);
    }

private:
    // A medium in the drive is disk k when it is not a last disk, the first disk carries the
    // spanning signature, and the first entry that starts on it is where the directory says.
    bool isDisk(int fd, uint32_t k) const
    {
        End end;
        // A medium with end records is a last disk, so it is never disk k.
        if (readEnd(fd, end))
            return false;
        char head[kLocalFixed];
        if (k == 0 && (preadAll(fd, head, 4, 0) != 4 || get32(reinterpret_cast<uint8_t*>(head)) != kSpanSig))
            return false;
        // Only the first entry that starts on disk k is checked, and the loop returns on it. A
        // disk on which no entry starts is accepted after the earlier checks.
        for (const Entry& e : *entries) {
            if (e.disk != k)
                continue;
            if (preadAll(fd, head, kLocalFixed, e.offset) != ssize_t(kLocalFixed))
                return false;
            const auto* h = reinterpret_cast<const uint8_t*>(head);
            // The 16-bit value at offset 26 of the local header must equal the stored name's
            // length before the name bytes are compared.
            if (!localHeaderLength(h) || get16(h + 26) != e.name.size())
                return false;
            QByteArray name(e.name.size(), Qt::Uninitialized);
            return preadAll(fd, name.data(), size_t(name.size()), e.offset + kLocalFixed) == name.size() &&
                   name == e.name;
        }
        return true;
    }

    QString path_;
    DiskOptions opt_;
    int lastFd_ = -1;
    uint64_t lastSize_ = 0;
    int curFd_ = -1;
    uint32_t cur_ = 0;
    uint64_t curSize_ = 0;
};

// Reads a byte range that may run on over the following disks.
class SetCursor {
public:
    SetCursor(DiskSet& set, uint32_t disk, uint64_t offset) : set_(set), disk_(disk), off_(offset) {}
    // Up to n bytes (fewer at the end of a disk: call again). 0 at the end of the set; -1 and
    // `rc` on failure.
    ssize_t read(char* p, size_t n, int& rc)
    {
        // Moves past disks whose end the offset has reached: at offset 100 of a 100-byte disk 0
        // the cursor goes to disk 1, offset 0. Past the last disk the set has ended.
        for (;;) {
            if ((rc = set_.select(disk_)) != Success)
                return -1;
            if (off_ < set_.size(disk_))
                break;
            if (disk_ >= set_.last)
                return 0;
            ++disk_;
            off_ = 0;
        }
        // A read never crosses a disk's end: at offset 90 of a 100-byte disk, a 50-byte request
        // returns 10.
        const size_t take = size_t(qMin<uint64_t>(n, set_.size(disk_) - off_));
        const ssize_t got = set_.read(disk_, off_, p, take);
        // The disk had bytes left at this offset, so no data here means a damaged or changed disk.
        if (got <= 0) {
            rc = CorruptZip;
            return -1;
        }
        off_ += uint64_t(got);
        return got;
    }
    // Exactly n bytes, across disks.
    int readExact(char* p, size_t n)
    {
        int rc = Success;
        while (n > 0) {
            const ssize_t got = read(p, n, rc);
            if (got < 0)
                return rc;
            // The set ended before n bytes were read.
            if (got == 0)
                return CorruptZip;
            p += got;
            n -= size_t(got);
        }
        return Success;
    }

private:
    DiskSet& set_;
    uint32_t disk_;
    uint64_t off_;
};

// A multi-disk set (or a one-disk set that kept its spanning marker), read in disk order.
class SetSource : public ArchiveSource {
public:
    // The DiskSet gets this source's entry list so isDisk can identify media.
    explicit SetSource(std::unique_ptr<DiskSet> set) : set_(std::move(set)) { set_->entries = &entries_; }

    int load(const End& end)
    {
        // A central directory over 2^31 bytes is refused before any memory is allocated for it.
        if (end.cdSize > (uint64_t(1) << 31))
            return CorruptZip;
        QByteArray cd(qsizetype(end.cdSize), Qt::Uninitialized);
        // The directory starts at its own disk and offset and may run over later disks;
        // parseCentral checks it against the end record's entry count.
        SetCursor c(*set_, end.cdDisk, end.cdOffset);
        if (const int rc = c.readExact(cd.data(), size_t(cd.size())))
            return rc;
        return parseCentral(cd, end.entries, entries_) ? Success : CorruptZip;
    }

    const QList<Entry>& entries() const override { return entries_; }

    int extractTo(int index, int fd, ExtractProgress& progress) override
    {
        const Entry& e = entries_.at(index);
        // Only stored and deflated entries can be read here; any other method gives CorruptZip.
        if (e.method != kStored && e.method != kDeflated)
            return CorruptZip;
        SetCursor c(*set_, e.disk, e.offset);
        char fixed[kLocalFixed];
        if (const int rc = c.readExact(fixed, kLocalFixed))
            return rc;
        // localHeaderLength gives the header's full length, or 0 when it is not valid; the bytes
        // past the fixed part are read and dropped.
        const size_t headerLen = localHeaderLength(reinterpret_cast<const uint8_t*>(fixed));
        if (!headerLen)
            return CorruptZip;
        std::vector<char> skip(headerLen - kLocalFixed);
        if (const int rc = c.readExact(skip.data(), skip.size()))
            return rc;

        std::vector<char> in(kReadBuffer), out(kReadBuffer);
        z_stream z {};
        const bool deflated = e.method == kDeflated;
        // Negative window bits make zlib inflate raw deflate data, without a zlib header or
        // trailer.
        if (deflated && inflateInit2(&z, -MAX_WBITS) != Z_OK)
            return CorruptZip;
        // left counts the compressed bytes still to read; total counts the uncompressed bytes
        // written.
        uint64_t left = e.csize, total = 0;
        uint32_t crc = 0;
        int rc = Success;
        // Stored data has no stream end to wait for, so it starts as reached.
        bool streamEnd = !deflated;
        // Progress is added and pump runs before the write, so a chunk whose write then fails is
        // still counted.
        auto put = [&](const char* p, size_t n) {
            crc = libdeflate_crc32(crc, p, n);
            total += n;
            progress.bytes.fetch_add(n, std::memory_order_relaxed);
            if (progress.pump)
                progress.pump();
            return writeAll(fd, p, n);
        };
        while (left > 0 && rc == Success) {
            if (aborted(progress)) {
                rc = Aborted;
                break;
            }
            // Reads stop at the entry's compressed size. A read error leaves its code in rc, and
            // an early end of the set becomes CorruptZip.
            const ssize_t got = c.read(in.data(), size_t(qMin<uint64_t>(left, in.size())), rc);
            if (got <= 0) {
                if (got == 0)
                    rc = CorruptZip;
                break;
            }
            left -= uint64_t(got);
            if (!deflated) {
                if (!put(in.data(), size_t(got)))
                    rc = CannotCreate;
                // After a failed write, the loop condition ends reading.
                continue;
            }
            z.next_in = reinterpret_cast<Bytef*>(in.data());
            z.avail_in = uInt(got);
            // Until the input is used up and a call leaves room in the output: a full output
            // block may still hold back data decoded from input already taken (the rest of a
            // back-reference), even after the last input byte.
            z.avail_out = 0;
            while ((z.avail_in > 0 || z.avail_out == 0) && !streamEnd) {
                z.next_out = reinterpret_cast<Bytef*>(out.data());
                z.avail_out = uInt(out.size());
                const int zr = inflate(&z, Z_NO_FLUSH);
                if (zr == Z_BUF_ERROR && z.avail_in == 0)
                    break;   // nothing held back: the next input goes on
                if (zr != Z_OK && zr != Z_STREAM_END) {
                    rc = CorruptZip;
                    break;
                }
                // out.size() minus avail_out is what this inflate call produced.
                if (!put(out.data(), out.size() - z.avail_out)) {
                    rc = CannotCreate;
                    break;
                }
                streamEnd = zr == Z_STREAM_END;
            }
        }
        // inflateEnd runs on every path once inflateInit2 has succeeded.
        if (deflated)
            inflateEnd(&z);
        // A deflated entry must reach its stream end within csize bytes, and every entry's CRC and
        // size must match the directory; an earlier error keeps its own code.
        if (rc == Success && (!streamEnd || crc != e.crc || total != e.usize))
            rc = CorruptZip;
        return rc;
    }

    // A set reads through one DiskSet that may ask for media, so it has no second handle.
    std::unique_ptr<ArchiveSource> clone() const override { return nullptr; }

private:
    std::unique_ptr<DiskSet> set_;
    QList<Entry> entries_;
};

} // namespace

int openArchive(const QString& hostPath, const DiskOptions& disks, std::unique_ptr<ArchiveSource>& out)
{
    End end;
    int fd = -1;
    // Opens the path until it yields a regular file with end records, asking for the last disk
    // again on a removable medium.
    for (int attempt = 0;; ++attempt) {
        fd = ::open(enc(hostPath).constData(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        // A missing file or a non-regular file fails at once on the first attempt or on a fixed
        // drive; on a removable medium it is asked for again until kDiskAttempts.
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            if (fd >= 0)
                ::close(fd);
            // A missing archive is reported at once; a medium only asked for again once it
            // showed an archive that was not the set's last disk.
            if (attempt == 0 || !disks.removable || attempt >= kDiskAttempts)
                return NoZipFile;
        } else if (readEnd(fd, end)) {
            break;
        } else {
            ::close(fd);
            // A fixed file without end records is damaged; on a removable medium the last disk is
            // asked for again.
            if (!disks.removable)
                return CorruptZip;
            if (attempt >= kDiskAttempts)
                return NoZipFile;
        }
        // newDisk(0) asks for the last disk, and abort is checked after each request.
        if (disks.newDisk)
            disks.newDisk(0);
        if (disks.aborted && disks.aborted())
            return Aborted;
    }
    char head[4] = {};
    // A spanning or temporary spanning signature at offset 0 marks a set even when it has only one
    // disk.
    const bool marked = preadAll(fd, head, 4, 0) == 4 &&
                        (get32(reinterpret_cast<uint8_t*>(head)) == kSpanSig ||
                         get32(reinterpret_cast<uint8_t*>(head)) == kTempSpanSig);
    // Disk 0 without a marker is a plain archive: the descriptor is closed and libzip reopens the
    // path.
    if (end.thisDisk == 0 && !marked) {
        ::close(fd);
        return LibzipSource::open(hostPath, out);
    }
    auto set = std::make_unique<DiskSet>(hostPath, disks);
    set->last = end.thisDisk;
    // adoptLast owns fd from here: it closes fd itself on failure, and the set's destructor closes
    // it later.
    if (const int rc = set->adoptLast(fd))
        return rc;
    auto source = std::make_unique<SetSource>(std::move(set));
    if (const int rc = source->load(end))
        return rc;
    out = std::move(source);
    return Success;
}

} // namespace plat::zip
