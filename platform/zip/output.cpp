/*
 * Implements the two archive outputs over one-megabyte write buffers. SingleFileOutput appends to
 * a staged file, and after finish() its commit() puts the file over the target. SpannedOutput
 * writes straight to a file on the medium and tracks the room left on the disk. When the room runs
 * out, it syncs and closes that disk, waits for a different medium and starts the same file name
 * again at offset 0. The first disk begins with a temporary marker that becomes the spanning
 * signature once a second disk is needed, and offsets count accepted bytes, buffered ones
 * included.
 */
#include <plat/zip/output.h>

#include <plat/zip/fdio.h>
#include <plat/zip/results.h>
#include <plat/zip/zipformat.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::zip {

namespace {

constexpr size_t kBuffer = 1 << 20;

QByteArray enc(const QString& s) { return QFile::encodeName(s); }

// Syncs and closes the file: `rc`, or CannotCreate when either fails.
int syncAndClose(int& fd, int rc)
{
    // Both steps always run, so the descriptor is closed even when the sync fails.
    if (::fsync(fd) != 0)
        rc = CannotCreate;
    if (::close(fd) != 0)
        rc = CannotCreate;
    fd = -1;
    return rc;
}

} // namespace

SingleFileOutput::SingleFileOutput(QString hostTarget) : target_(std::move(hostTarget)) {}

SingleFileOutput::~SingleFileOutput() = default;

int SingleFileOutput::open()
{
    if (!file_.open(target_, 0644))
        return CannotCreate;
    fd_ = file_.fd();
    struct stat st {};
    ::fstat(fd_, &st);
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    buf_.reserve(kBuffer);
    return Success;
}

int SingleFileOutput::flush()
{
    if (buf_.empty())
        return Success;
    const bool ok = file_.write(buf_.data(), buf_.size());
    buf_.clear();
    return ok ? Success : CannotCreate;
}

int SingleFileOutput::write(const char* data, size_t n, bool)
{
    if (fd_ < 0)
        return CannotCreate;
    // offset_ advances before the bytes reach the file, since it counts accepted bytes.
    offset_ += n;
    // A write that would overflow the buffer empties it first, and a chunk of a full buffer's size
    // or more then goes straight to the file. For example, a 2 MB write with 10 bytes buffered
    // flushes the 10 bytes and writes the 2 MB directly.
    if (buf_.size() + n > kBuffer) {
        if (const int rc = flush())
            return rc;
        if (n >= kBuffer)
            return file_.write(data, n) ? Success : CannotCreate;
    }
    buf_.insert(buf_.end(), data, data + n);
    return Success;
}

bool SingleFileOutput::rollBack(uint32_t disk, uint64_t offset)
{
    // Only positions already accepted on disk 0 can be restored. Flushing first puts every
    // accepted byte in the file, so truncating to offset is exact.
    if (disk != 0 || offset > offset_ || flush() != Success)
        return false;
    if (::ftruncate(fd_, off_t(offset)) != 0 || ::lseek(fd_, off_t(offset), SEEK_SET) < 0)
        return false;
    offset_ = offset;
    return true;
}

int SingleFileOutput::finish()
{
    if (fd_ < 0)
        return CannotCreate;
    const int rc = flush();
    // fd_ is cleared so later writes return CannotCreate, and a close failure replaces the flush
    // result.
    fd_ = -1;
    return file_.close() ? rc : CannotCreate;
}

int SingleFileOutput::commit()
{
    struct stat st {};
    // An existing folder, or a target with no write bit for anyone, refuses the commit and leaves
    // the target untouched.
    if (::stat(enc(target_).constData(), &st) == 0 && (S_ISDIR(st.st_mode) || (st.st_mode & 0222) == 0))
        return CannotCreate;
    return file_.commit() ? Success : CannotCreate;
}

SpannedOutput::SpannedOutput(Medium medium, QString hostFile, bool clearDisks)
    : medium_(std::move(medium)), file_(std::move(hostFile)), clear_(clearDisks)
{
}

SpannedOutput::~SpannedOutput()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int SpannedOutput::open()
{
    if (!medium_.present())
        return NoDisk;
    return startDisk();
}

int SpannedOutput::startDisk()
{
    // Clearing runs before the file is created, and keep spares the files that must stay.
    if (clear_)
        medium_.clear(keep);
    fd_ = ::open(enc(file_).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0)
        return CannotCreate;
    id_ = medium_.id();
    free_ = medium_.freeSpace();
    // Fewer than 4 bytes of room cannot hold even the marker, so the disk counts as full.
    if (free_ < 4) {
        // A full medium: leave nothing behind on it.
        ::close(fd_);
        fd_ = -1;
        ::unlink(enc(file_).constData());
        return CannotCreate;
    }
    offset_ = bufStart_ = 0;
    buf_.clear();
    buf_.reserve(kBuffer);
    if (disk_ == 0) {
        // Whether the set will need a second disk is not known yet: the temporary marker
        // becomes the spanning signature when it does.
        QByteArray marker;
        format::put32(marker, format::kTempSpanSig);
        return write(marker, true);
    }
    return Success;
}

int SpannedOutput::flush()
{
    if (buf_.empty())
        return Success;
    const bool ok = writeAll(fd_, buf_.data(), buf_.size());
    bufStart_ += buf_.size();
    buf_.clear();
    return ok ? Success : CannotCreate;
}

int SpannedOutput::nextDisk()
{
    if (const int rc = flush())
        return rc;
    if (disk_ == 0) {
        QByteArray sig;
        format::put32(sig, format::kSpanSig);
        // pwrite rewrites the first four bytes in place, leaving the file position at the end.
        if (::pwrite(fd_, sig.constData(), 4, 0) != 4)
            return CannotCreate;
    }
    const bool synced = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!synced || !closed)
        return CannotCreate;
    ++disk_;
    if (newDisk)
        newDisk(int(disk_) + 1);
    // The loop waits until a medium with another identity is present, asking again for the same
    // disk number whenever the old medium is still there. An abort or an empty drive ends the
    // wait.
    for (;;) {
        if (aborted && aborted())
            return Aborted;
        if (!medium_.present())
            return NoDisk;
        if (!(medium_.id() == id_))
            break;
        // The same medium again: ask again for the same disk.
        if (newDisk)
            newDisk(int(disk_) + 1);
    }
    return startDisk();
}

int SpannedOutput::reserve(size_t n)
{
    if (n <= room())
        return Success;
    // A unit too big for an empty disk could never fit. On disk 0 the 4-byte marker is already
    // counted, so an offset of 4 still means empty.
    const uint64_t fresh = disk_ == 0 ? 4 : 0;
    if (offset_ <= fresh)
        return CannotCreate; // a fresh medium that cannot hold even this
    if (const int rc = nextDisk())
        return rc;
    // After the switch the whole unit must fit on the new disk; otherwise the write fails instead
    // of being split.
    return n <= room() ? Success : CannotCreate;
}

int SpannedOutput::write(const char* data, size_t n, bool unit)
{
    if (fd_ < 0)
        return CannotCreate;
    if (unit) {
        if (const int rc = reserve(n))
            return rc;
    }
    while (n > 0) {
        // Unlike a unit, plain data fills each disk to the last byte and continues on the next
        // disk.
        if (room() == 0) {
            if (offset_ <= (disk_ == 0 ? 4u : 0u))
                return CannotCreate;
            if (const int rc = nextDisk())
                return rc;
            if (room() == 0)
                return CannotCreate;
        }
        const size_t take = size_t(qMin<uint64_t>(n, room()));
        buf_.insert(buf_.end(), data, data + take);
        offset_ += take;
        data += take;
        n -= take;
        if (buf_.size() >= kBuffer) {
            if (const int rc = flush())
                return rc;
        }
    }
    return Success;
}

bool SpannedOutput::rollBack(uint32_t disk, uint64_t offset)
{
    // Cutting back works only on the current disk. bufStart_ moves with offset_ because the flush
    // has just emptied the buffer.
    if (disk != disk_ || offset > offset_ || flush() != Success)
        return false;
    if (::ftruncate(fd_, off_t(offset)) != 0 || ::lseek(fd_, off_t(offset), SEEK_SET) < 0)
        return false;
    offset_ = bufStart_ = offset;
    return true;
}

int SpannedOutput::finish()
{
    if (fd_ < 0)
        return CannotCreate;
    return syncAndClose(fd_, flush());
}

} // namespace plat::zip
