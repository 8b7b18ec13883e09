#pragma once
// Where the writer's bytes go: one archive file staged beside its target (plat/core/staging.h)
// and put in place only when complete, or a multi-disk set spanned over removable media.
// Everything here runs on the calling thread.
#include <plat/zip/medium.h>

#include <plat/core/staging.h>

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace plat::zip {

class ArchiveOutput {
public:
    virtual ~ArchiveOutput() = default;
    // Writes bytes; a `unit` (a header or record) is never cut across two disks, file data may
    // be. Returns a result code (Success or the failure).
    virtual int write(const char* data, size_t n, bool unit) = 0;
    int write(const QByteArray& b, bool unit) { return write(b.constData(), size_t(b.size()), unit); }
    // Disk and offset on it of the next byte.
    virtual uint32_t disk() const = 0;
    virtual uint64_t offset() const = 0;
    // Cuts the output back to an earlier position on the current disk; false when that position
    // lies on an earlier disk.
    virtual bool rollBack(uint32_t disk, uint64_t offset) = 0;
    // Makes room for `n` bytes of one unit on the current disk, moving to the next disk first
    // when they would not fit (so the next write() lands where disk() and offset() say).
    virtual int reserve(size_t n) = 0;
    // Writes everything out and makes it durable.
    virtual int finish() = 0;
};

// One archive file. The bytes go to a staged file; commit() replaces the target with it (a
// read-only target is refused, like on Windows), and without commit() the staged file is removed
// and the target stays as it was.
class SingleFileOutput : public ArchiveOutput {
public:
    explicit SingleFileOutput(QString hostTarget);
    ~SingleFileOutput() override;
    int open();
    using ArchiveOutput::write;
    int write(const char* data, size_t n, bool unit) override;
    uint32_t disk() const override { return 0; }
    uint64_t offset() const override { return offset_; }
    bool rollBack(uint32_t disk, uint64_t offset) override;
    int reserve(size_t) override { return 0; }
    int finish() override;
    int commit();
    QString tempPath() const { return file_.path(); }
    // Device and inode of the temporary file (never an input of its own archive).
    dev_t dev() const { return dev_; }
    ino_t ino() const { return ino_; }

private:
    int flush();
    QString target_;
    StagedFile file_;
    int fd_ = -1;
    uint64_t offset_ = 0;
    std::vector<char> buf_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

// A set spanned over removable media: every disk holds the same file name at the medium's
// folder. The first disk is the one in the drive when the call starts; for each further disk
// `newDisk(n)` asks for disk n (1-based) and the medium must then be another one (same identity:
// `newDisk` is asked again with the same number). New media are cleared when `clearDisks` is set.
class SpannedOutput : public ArchiveOutput {
public:
    SpannedOutput(Medium medium, QString hostFile, bool clearDisks);
    ~SpannedOutput() override;
    std::function<void(int disk)> newDisk;
    std::function<bool()> aborted;
    std::function<bool(dev_t, ino_t)> keep;     // files that clearing must leave alone
    int open();
    using ArchiveOutput::write;
    int write(const char* data, size_t n, bool unit) override;
    uint32_t disk() const override { return disk_; }
    uint64_t offset() const override { return offset_; }
    bool rollBack(uint32_t disk, uint64_t offset) override;
    int reserve(size_t n) override;
    int finish() override;

private:
    int startDisk();
    int nextDisk();
    int flush();
    uint64_t room() const { return uint64_t(free_) > offset_ ? uint64_t(free_) - offset_ : 0; }
    Medium medium_;
    QString file_;
    bool clear_;
    int fd_ = -1;
    uint32_t disk_ = 0;
    uint64_t offset_ = 0;
    qint64 free_ = 0;          // bytes this disk may hold from offset 0
    MediumId id_;
    std::vector<char> buf_;
    uint64_t bufStart_ = 0;
};

} // namespace plat::zip
