#pragma once
// An open archive for reading: one archive file through libzip, or a multi-disk set through our
// own reader (libzip has no multi-disk support). Opening runs on the calling thread; a one-file
// archive can be cloned for worker threads, a multi-disk set is read in disk order on the
// calling thread.
#include <plat/zip/zipformat.h>

#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

namespace plat::zip {

// What extraction reports while it runs and how it is stopped.
struct ExtractProgress {
    std::atomic<uint64_t> bytes{0};         // uncompressed bytes written so far
    const std::atomic<bool>* abort = nullptr;
    std::function<void()> pump;             // set only when extracting on the calling thread
};

class ArchiveSource {
public:
    virtual ~ArchiveSource() = default;
    virtual const QList<format::Entry>& entries() const = 0;
    // Writes entry i's data, uncompressed, to `fd`; the CRC and size are checked against the
    // central directory. Returns Success, CorruptZip, CannotCreate (writing failed), Aborted, or
    // (a set whose disk is missing) NoZipFile.
    virtual int extractTo(int index, int fd, ExtractProgress& progress) = 0;
    // A second handle for a worker thread; null when the source must be read on one thread.
    virtual std::unique_ptr<ArchiveSource> clone() const = 0;
};

// How the disks of a multi-disk set are found. On a removable medium every disk has the same
// file name and `newDisk(n)` asks for disk n (1-based; 0 = the last disk); in a folder the disks
// before the last are the files beside it with the extension .z01, .z02, ... (one numbered file
// per disk, as Info-ZIP splits).
struct DiskOptions {
    bool removable = false;
    std::function<void(int disk)> newDisk;
    std::function<bool()> aborted;
};

// Opens the archive at a host path. Returns Success, NoZipFile (missing, or on a removable
// medium not the set's last disk after asking for it), CorruptZip, or Aborted.
int openArchive(const QString& hostPath, const DiskOptions& disks, std::unique_ptr<ArchiveSource>& out);

} // namespace plat::zip
