#include <plat/core/staging.h>
#include <plat/core/stagingdetail.h>

#include <QFile>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

using namespace staging;

namespace {

// Data written through write() is handed to the disk in steps of this size, so the sync before
// the rename finds little left to do.
constexpr off_t kWritebackStep = off_t(8) << 20;

void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The test hook: LUMETRA_STAGING_KILL="open:N", "write:N" or "rename:N" (optionally ":TERM") ends
// the process with SIGKILL (or SIGTERM) when the N-th unfinished file has been created, after the
// N-th write() into one, or just before the N-th rename that puts one in place.
enum class Point { Open, Write, Rename };

struct KillHook {
    Point point = Point::Open;
    long at = 0;     // 0: no hook
    int signal = SIGKILL;
    std::atomic<long> seen{0};
};

KillHook& killHook()
{
    static KillHook* hook = [] {
        auto* h = new KillHook;
        const QList<QByteArray> parts = qgetenv("LUMETRA_STAGING_KILL").split(':');
        if (parts.size() >= 2 && (parts[0] == "open" || parts[0] == "write" || parts[0] == "rename")) {
            h->point = parts[0] == "open" ? Point::Open : parts[0] == "write" ? Point::Write : Point::Rename;
            h->at = parts[1].toLong();
            if (parts.size() > 2 && parts[2] == "TERM")
                h->signal = SIGTERM;
        }
        return h;
    }();
    return *hook;
}

void passPoint(Point p)
{
    KillHook& h = killHook();
    if (h.at > 0 && h.point == p && ++h.seen == h.at)
        ::kill(::getpid(), h.signal);
}

// A new unfinished file's name in the staging folder of `folder`, the staging folder made when
// missing (with the folder's own permissions, so whoever may write the folder may stage there).
bool makeStaging(const QByteArray& folder, QByteArray& staging)
{
    staging = stagingOf(folder);
    if (::mkdir(staging.constData(), 0700) == 0) {
        struct stat st {};
        if (::stat(folder.constData(), &st) == 0)
            ::chmod(staging.constData(), st.st_mode & 07777);
        return true;
    }
    return errno == EEXIST;
}

// Gives `create` a new unfinished file's name in the staging folder of `folder` until it makes
// the file (false with errno set: ENOENT and EEXIST try another name); another process may remove
// the staging folder when it empties it, and then it is made again. The first time this process
// works in the folder, its staging folder is swept first.
template <class Create>
bool createStaged(const QByteArray& folder, QByteArray& path, Create create)
{
    sweepOnce(folder);
    for (int attempt = 0; attempt < 16; ++attempt) {
        QByteArray staging;
        if (!makeStaging(folder, staging))
            return false;
        const QByteArray name = staging + '/' + self().prefix + randomPart();
        if (create(name)) {
            path = name;
            return true;
        }
        if (errno != ENOENT && errno != EEXIST)
            return false;
    }
    errno = EAGAIN;
    return false;
}

} // namespace

bool isStagingFolderName(QStringView name)
{
    return name == QLatin1String(kStagingFolder);
}

mode_t processUmask()
{
    const QByteArray status = readSmallFile("/proc/self/status");
    const qsizetype at = status.indexOf("\nUmask:");
    if (at >= 0) {
        const qsizetype end = status.indexOf('\n', at + 1);
        bool ok = false;
        const uint mask = status.mid(at + 7, end - at - 7).trimmed().toUInt(&ok, 8);
        if (ok)
            return mode_t(mask);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

mode_t newFileMode()
{
    return 0666 & ~processUmask();
}

StagedFile::~StagedFile()
{
    discard();
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)), path_(std::move(other.path_)), fd_(other.fd_), mode_(other.mode_),
      written_(other.written_), synced_(other.synced_)
{
    other.release();
}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept
{
    if (this != &other) {
        discard();
        target_ = std::move(other.target_);
        path_ = std::move(other.path_);
        fd_ = other.fd_;
        mode_ = other.mode_;
        written_ = other.written_;
        synced_ = other.synced_;
        other.release();
    }
    return *this;
}

void StagedFile::release()
{
    path_.clear();
    fd_ = -1;
    written_ = 0;
    synced_ = false;
}

QString StagedFile::path() const
{
    return QFile::decodeName(path_);
}

QString StagedFile::target() const
{
    return QFile::decodeName(target_);
}

bool StagedFile::open(const QString& hostTarget, mode_t mode)
{
    discard();
    target_ = QFile::encodeName(hostTarget);
    mode_ = mode;
    synced_ = false;
    int fd = -1;
    if (!createStaged(folderOf(target_), path_, [&](const QByteArray& name) {
            fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            return fd >= 0;
        }))
        return false;
    fd_ = fd;
    passPoint(Point::Open);
    return true;
}

bool StagedFile::openCopyOfTarget(const QString& hostTarget)
{
    discard();
    target_ = QFile::encodeName(hostTarget);
    struct stat st {};
    if (::stat(target_.constData(), &st) != 0)
        return false;
    mode_ = st.st_mode & 07777;
    bool linked = false;
    int fd = -1;
    if (!createStaged(folderOf(target_), path_, [&](const QByteArray& name) {
            if (::link(target_.constData(), name.constData()) == 0)
                return linked = true;
            if (errno == ENOENT || errno == EEXIST)
                return false;
            // No hard links here: a copy.
            fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            return fd >= 0;
        }))
        return false;
    if (linked) {
        synced_ = true;     // the same data, already on disk under the target's name
        return true;
    }
    fd_ = fd;
    const int in = ::open(target_.constData(), O_RDONLY | O_CLOEXEC);
    bool ok = in >= 0;
    char buf[1 << 16];
    while (ok) {
        const ssize_t got = ::read(in, buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = write(buf, size_t(got));
    }
    const int err = errno;
    if (in >= 0)
        ::close(in);
    if (!ok || !close()) {
        discard();
        errno = err;
        return false;
    }
    return true;
}

void StagedFile::setMode(mode_t mode)
{
    mode_ = mode;
    if (fd_ < 0 && isOpen())
        ::chmod(path_.constData(), mode_);
}

bool StagedFile::write(const char* data, size_t n)
{
    while (n > 0) {
        const ssize_t put = ::write(fd_, data, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = ENOSPC;
            return false;
        }
        const off_t end = written_ + put;
        if (end / kWritebackStep != written_ / kWritebackStep) {
            // Start the disk on what is written so far; the sync at the commit then waits less.
            const off_t step = (end / kWritebackStep) * kWritebackStep;
            ::sync_file_range(fd_, step - kWritebackStep, kWritebackStep, SYNC_FILE_RANGE_WRITE);
        }
        written_ = end;
        data += put;
        n -= size_t(put);
    }
    passPoint(Point::Write);
    return true;
}

bool StagedFile::close()
{
    if (fd_ < 0)
        return true;
    bool ok = ::fchmod(fd_, mode_) == 0;
    int err = errno;
    if (::close(fd_) != 0 && ok) {
        ok = false;
        err = errno;
    }
    fd_ = -1;
    errno = err;
    return ok;
}

bool StagedFile::syncData()
{
    if (fd_ >= 0 && ::fchmod(fd_, mode_) != 0)
        return false;
    if (synced_)
        return true;
    if (fd_ >= 0) {
        if (::fsync(fd_) != 0)
            return false;
    } else {
        const int fd = ::open(path_.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool ok = ::fsync(fd) == 0;
        const int err = errno;
        ::close(fd);
        errno = err;
        if (!ok)
            return false;
    }
    synced_ = true;
    return true;
}

bool StagedFile::putInPlace()
{
    passPoint(Point::Rename);
    return ::rename(path_.constData(), target_.constData()) == 0;
}

bool StagedFile::commit(FolderSync folderSync)
{
    if (!isOpen()) {
        errno = EBADF;
        return false;
    }
    if (!syncData() || !close() || !putInPlace()) {
        const int err = errno;
        discard();
        errno = err;
        return false;
    }
    release();
    if (folderSync == FolderSync::Now) {
        const QByteArray folder = folderOf(target_);
        syncFolder(folder);
        ::rmdir(stagingOf(folder).constData());
    }
    return true;
}

int StagedFile::exchange(FolderSync folderSync)
{
    if (!isOpen()) {
        errno = EBADF;
        return -1;
    }
    if (!syncData() || !close())
        return -1;
    passPoint(Point::Rename);
    if (::renameat2(AT_FDCWD, path_.constData(), AT_FDCWD, target_.constData(), RENAME_EXCHANGE) == 0) {
        if (folderSync == FolderSync::Now)
            syncFolder(folderOf(target_));
        return 1;
    }
    return errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ? 0 : -1;
}

void StagedFile::discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!path_.isEmpty()) {
        ::unlink(path_.constData());
        ::rmdir(folderOf(path_).constData());
    }
    path_.clear();
    written_ = 0;
    synced_ = false;
}

bool syncAll(const QList<StagedFile*>& files)
{
    // One sync of each file system that holds an unfinished file, through its staging folder.
    QSet<QByteArray> stagings;
    QSet<dev_t> synced;
    for (StagedFile* f : files) {
        if (!f->isOpen() || f->synced_)
            continue;
        if (f->fd_ >= 0 && !f->close())
            return false;
        const QByteArray staging = folderOf(f->path_);
        if (stagings.contains(staging))
            continue;
        stagings.insert(staging);
        const int fd = ::open(staging.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat st {};
        bool ok = ::fstat(fd, &st) == 0;
        if (ok && !synced.contains(st.st_dev)) {
            ok = ::syncfs(fd) == 0;
            synced.insert(st.st_dev);
        }
        const int err = errno;
        ::close(fd);
        errno = err;
        if (!ok)
            return false;
    }
    for (StagedFile* f : files)
        if (f->isOpen())
            f->synced_ = true;
    return true;
}

void syncTargetFolders(const QList<StagedFile*>& files)
{
    const int err = errno;
    QSet<QByteArray> folders;
    for (const StagedFile* f : files)
        if (!f->target_.isEmpty())
            folders.insert(folderOf(f->target_));
    for (const QByteArray& folder : folders) {
        syncFolder(folder);
        ::rmdir(stagingOf(folder).constData());
    }
    errno = err;
}

bool commitAll(const QList<StagedFile*>& files)
{
    if (!syncAll(files))
        return false;
    bool ok = true;
    for (StagedFile* f : files) {
        if (f->isOpen() && !f->commit(StagedFile::FolderSync::Later)) {
            ok = false;
            break;
        }
    }
    syncTargetFolders(files);
    return ok;
}

} // namespace plat
