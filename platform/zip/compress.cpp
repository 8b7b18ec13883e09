// The compress call: lists the inputs on the calling thread, compresses them on worker threads
// (whole files with libdeflate, large files in pieces through zlib, each piece primed with the
// 32 KB before it so the pieces join into one deflate stream), and writes the entries in list
// order from the calling thread, which also raises the events and lets the window breathe.
#include <plat/zip/component.h>

#include <plat/zip/fdio.h>
#include <plat/zip/archive.h>
#include <plat/zip/callscope.h>
#include <plat/zip/extraction.h>
#include <plat/zip/mask.h>
#include <plat/zip/medium.h>
#include <plat/zip/output.h>
#include <plat/zip/results.h>
#include <plat/zip/zipformat.h>

#include <plat/core/errors.h>
#include <plat/core/staging.h>
#include <plat/core/winpath.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <dirent.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

namespace plat::zip {

using namespace format;

namespace {

constexpr uint64_t kWholeLimit = 16u << 20; // files up to this size are one job (libdeflate)
constexpr uint64_t kChunk = 4u << 20;       // larger files go in pieces of this size (zlib)
constexpr uint64_t kBudget = 64u << 20;     // input bytes in flight at most
constexpr uint64_t kDict = 32768;

QByteArray enc(const QString& s) { return QFile::encodeName(s); }

struct Input {
    QString display;       // the full Windows path, as events report it
    QByteArray name;       // stored name: the bare name in UTF-8
    bool utf8 = false;
    QByteArray host;
    uint64_t size = 0;
    time_t mtime = 0;
    mode_t mode = 0644;
    bool store = false;
    bool readable = true;  // false: not a regular file that can be read (skipped)
    size_t firstJob = 0, jobCount = 0;
};

struct Job {
    size_t input;
    uint64_t offset, length;
    bool last;
};

struct Done {
    std::vector<char> data;
    uint32_t crc = 0;
    uint64_t raw = 0;
    bool stored = false;
    bool failed = false;
};

// The work of one job, on a worker thread: only POSIX calls on paths resolved beforehand.
class Compressor {
public:
    explicit Compressor(int level) : level_(level) {}
    ~Compressor()
    {
        if (c_)
            libdeflate_free_compressor(c_);
    }

    Done run(const Input& in, const Job& job)
    {
        Done d;
        const int fd = ::open(in.host.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            if (fd >= 0)
                ::close(fd);
            d.failed = true;
            return d;
        }
        const uint64_t dict = in.jobCount > 1 ? qMin(kDict, job.offset) : 0;
        std::vector<char> buf(size_t(dict + job.length));
        const ssize_t got = preadAll(fd, buf.data(), buf.size(), job.offset - dict);
        ::close(fd);
        if (got != ssize_t(buf.size())) {
            d.failed = true; // unreadable, or shorter than when it was listed
            return d;
        }
        const char* raw = buf.data() + dict;
        d.raw = job.length;
        d.crc = uint32_t(libdeflate_crc32(0, raw, size_t(job.length)));
        if (in.store || level_ == 0 || job.length == 0) {
            d.stored = true;
            buf.erase(buf.begin(), buf.begin() + qsizetype(dict));
            d.data = std::move(buf);
            return d;
        }
        if (in.jobCount == 1)
            whole(raw, d, buf);
        else
            piece(buf.data(), size_t(dict), size_t(job.length), job.last, d);
        return d;
    }

private:
    // A whole file in one go; stored instead when deflate does not make it smaller.
    void whole(const char* raw, Done& d, std::vector<char>& buf)
    {
        if (!c_)
            c_ = libdeflate_alloc_compressor(level_);
        std::vector<char> out(libdeflate_deflate_compress_bound(c_, size_t(d.raw)));
        const size_t n = c_ ? libdeflate_deflate_compress(c_, raw, size_t(d.raw), out.data(), out.size()) : 0;
        if (n == 0 || n >= d.raw) {
            d.stored = true;
            d.data = std::move(buf);
            return;
        }
        out.resize(n);
        d.data = std::move(out);
    }

    // One piece of a large file: ends on a byte boundary (sync flush) unless it is the last.
    void piece(const char* buf, size_t dict, size_t len, bool last, Done& d)
    {
        z_stream z {};
        deflateInit2(&z, level_, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        if (dict)
            deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(buf), uInt(dict));
        d.data.resize(deflateBound(&z, uLong(len)) + 64);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(buf + dict));
        z.avail_in = uInt(len);
        size_t used = 0;
        for (;;) {
            z.next_out = reinterpret_cast<Bytef*>(d.data.data() + used);
            z.avail_out = uInt(d.data.size() - used);
            const int r = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
            used = d.data.size() - z.avail_out;
            if ((last && r == Z_STREAM_END) || (!last && z.avail_in == 0 && z.avail_out > 0))
                break;
            if (r == Z_STREAM_ERROR) {
                d.failed = true;
                break;
            }
            d.data.resize(d.data.size() * 2);
        }
        deflateEnd(&z);
        d.data.resize(used);
    }

    int level_;
    libdeflate_compressor* c_ = nullptr;
};

// Worker threads that take the jobs in order, within a budget of input bytes in flight, and
// hand the results back to the calling thread, which takes them in order.
class Pipeline {
public:
    Pipeline(const std::vector<Input>& inputs, const std::vector<Job>& jobs, int level, int threads,
             const std::atomic<bool>& abort)
        : inputs_(inputs), jobs_(jobs), abort_(abort), results_(jobs.size()), skip_(inputs.size(), false)
    {
        const int n = qMax(1, qMin<int>(workerCount(threads), int(jobs.size())));
        for (int i = 0; i < n; ++i)
            pool_.emplace_back([this, level] { work(level); });
    }
    ~Pipeline()
    {
        {
            std::lock_guard lk(m_);
            stop_ = true;
        }
        work_.notify_all();
        for (auto& t : pool_)
            t.join();
    }

    // Job j's result, waiting as long as it takes; `pump` runs about every 20 ms meanwhile.
    // Nothing when the call was aborted.
    std::optional<Done> take(size_t j, const std::function<void()>& pump)
    {
        std::unique_lock lk(m_);
        while (!results_[j]) {
            if (abort_.load()) {
                stop_ = true;
                work_.notify_all();
                return std::nullopt;
            }
            done_.wait_for(lk, std::chrono::milliseconds(20));
            lk.unlock();
            pump();
            lk.lock();
        }
        Done d = std::move(*results_[j]);
        results_[j].reset();
        inflight_ -= jobs_[j].length;
        work_.notify_all();
        return d;
    }

    // The rest of an input's pieces are not wanted (its first piece failed).
    void skipInput(size_t input)
    {
        std::lock_guard lk(m_);
        skip_[input] = true;
    }

private:
    void work(int level)
    {
        Compressor c(level);
        for (;;) {
            size_t j;
            bool skip;
            {
                std::unique_lock lk(m_);
                work_.wait(lk, [&] {
                    return stop_ || abort_.load() || next_ == jobs_.size() ||
                           inflight_ == 0 || inflight_ + jobs_[next_].length <= kBudget;
                });
                if (stop_ || abort_.load() || next_ == jobs_.size())
                    return;
                j = next_++;
                inflight_ += jobs_[j].length;
                skip = skip_[jobs_[j].input];
            }
            Done d;
            if (skip)
                d.failed = true;
            else
                d = c.run(inputs_[jobs_[j].input], jobs_[j]);
            {
                std::lock_guard lk(m_);
                results_[j] = std::make_unique<Done>(std::move(d));
            }
            done_.notify_all();
        }
    }

    const std::vector<Input>& inputs_;
    const std::vector<Job>& jobs_;
    const std::atomic<bool>& abort_;
    std::mutex m_;
    std::condition_variable work_, done_;
    std::vector<std::unique_ptr<Done>> results_;
    std::vector<bool> skip_;
    size_t next_ = 0;
    uint64_t inflight_ = 0;
    bool stop_ = false;
    std::vector<std::thread> pool_;
};

struct FileId {
    dev_t dev;
    ino_t ino;
    bool operator<(const FileId& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

QStringList splitExtensions(const QString& list)
{
    QStringList out;
    for (const QString& e : list.split(u';', Qt::SkipEmptyParts))
        out << e.trimmed().toUpper();
    return out;
}

// The inputs of a list of entries, in list order (files of one entry sorted by name); `unmatched`
// gets the entries that matched no file. A file taken by an earlier entry is not taken again
// (a second name of it, a link, is a file of its own); `exclude` holds files that must never be
// inputs under any name (the archive itself).
std::vector<Input> listInputs(const QStringList& entries, const QStringList& storedExts, int level,
                              const std::set<FileId>& exclude, QStringList& unmatched)
{
    QStringList exclusions;
    for (const QString& e : entries)
        if (e.startsWith(u'<'))
            exclusions << e.mid(1);
    auto excluded = [&](const QString& hostFolder, const QString& name) {
        for (const QString& ex : exclusions) {
            const QString folder = extractFilePath(ex);
            if (!maskMatches(extractFileName(ex), name))
                continue;
            if (folder.isEmpty())
                return true;
            try {
                if (QDir::cleanPath(hostPath(folder)) == hostFolder)
                    return true;
            } catch (const FileError&) {
            }
        }
        return false;
    };

    std::vector<Input> inputs;
    std::set<QByteArray> taken;
    QSet<QString> swept;
    for (const QString& entry : entries) {
        if (entry.startsWith(u'<'))
            continue;
        const QString folderWin = extractFilePath(entry);
        QString mask = extractFileName(entry);
        if (mask.isEmpty())
            mask = QStringLiteral("*.*");
        QString hostFolder;
        try {
            hostFolder = QDir::cleanPath(hostPath(folderWin.isEmpty() ? currentDir() : folderWin));
        } catch (const FileError&) {
            unmatched << entry;
            continue;
        }
        // Unfinished files are never backed up, whatever the entry names.
        if (hostFolder.split(u'/').contains(QLatin1String(kStagingFolder))) {
            unmatched << entry;
            continue;
        }
        // What killed runs left in the folder is never backed up.
        if (!swept.contains(hostFolder)) {
            swept.insert(hostFolder);
            sweepFolder(hostFolder);
        }
        QStringList names;
        if (DIR* d = ::opendir(enc(hostFolder).constData())) {
            while (dirent* de = ::readdir(d)) {
                const QString name = QFile::decodeName(de->d_name);
                if (name != u"." && name != u".." && maskMatches(mask, name))
                    names << name;
            }
            ::closedir(d);
        }
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            const int c = a.compare(b, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : a < b;
        });
        bool any = false;
        for (const QString& name : names) {
            if (excluded(hostFolder, name))
                continue;
            Input in;
            in.host = enc(hostFolder + u'/' + name);
            if (taken.count(in.host)) {
                any = true;
                continue;
            }
            struct stat st {};
            if (::stat(in.host.constData(), &st) == 0) {
                if (S_ISDIR(st.st_mode))
                    continue;
                if (exclude.count(FileId{st.st_dev, st.st_ino})) {
                    any = true;
                    continue;
                }
                in.readable = S_ISREG(st.st_mode);
                in.size = in.readable ? uint64_t(st.st_size) : 0;
                in.mtime = st.st_mtime;
                in.mode = st.st_mode & 07777;
            } else {
                in.readable = false; // a link to nothing, or gone since the listing
            }
            taken.insert(in.host);
            any = true;
            in.display = folderWin + name;
            in.name = name.toUtf8();
            in.utf8 = in.name.size() != name.size();
            in.store = level == 0 || storedExts.contains(extractFileExt(name).toUpper());
            inputs.push_back(std::move(in));
        }
        if (!any)
            unmatched << entry;
    }
    return inputs;
}

// Reads a written archive back: the directory must list exactly the entries written, and every
// entry must inflate to its size and CRC.
int verifyArchive(const QString& host, const QList<Entry>& written, int threads, const std::atomic<bool>& abort,
                  const std::function<void()>& pump)
{
    std::unique_ptr<ArchiveSource> src;
    if (openArchive(host, DiskOptions{}, src) != Success)
        return CorruptZip;
    const QList<Entry>& got = src->entries();
    if (got.size() != written.size())
        return CorruptZip;
    std::vector<ExtractJob> jobs(size_t(got.size()));
    for (qsizetype i = 0; i < got.size(); ++i) {
        if (got[i].name != written[i].name || got[i].crc != written[i].crc || got[i].usize != written[i].usize)
            return CorruptZip;
        jobs[size_t(i)].index = int(i);
    }
    return runExtraction(*src, jobs, threads, abort, {}, [&](uint64_t) { pump(); });
}

} // namespace

void ZipComponent::pump(int percent, bool force)
{
    if (percent != lastPercent_) {
        lastPercent_ = percent;
        if (globalStatus)
            globalStatus(percent);
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (force || now - lastPump_ >= 20) {
        lastPump_ = now;
        QCoreApplication::processEvents();
    }
}

int ZipComponent::compress(bool)
{
    if (running_)
        return InUse;
    CallScope scope(*this);
    abort = false;
    const QStringList entries = filesToProcess;

    // Everything that reads the platform configuration happens here, before any worker starts.
    const Medium medium = mediumOf(zipFileName);
    QString archiveHost;
    try {
        archiveHost = hostPath(zipFileName);
    } catch (const FileError&) {
        return medium.removable() ? NoDisk : CannotCreate;
    }
    // The target is checked before anything is listed: a folder archive starts as its temporary
    // file (never an input of itself); a set on removable media needs a medium in the drive, but
    // nothing on it is touched until there is something to write.
    const bool span = multidiskMode && medium.removable();
    std::set<FileId> exclude;
    struct stat ast {};
    if (::stat(enc(archiveHost).constData(), &ast) == 0)
        exclude.insert({ast.st_dev, ast.st_ino});
    std::unique_ptr<SingleFileOutput> single;
    std::unique_ptr<SpannedOutput> spanned;
    if (span) {
        if (!medium.present())
            return NoDisk;
    } else {
        sweepFolder(QFileInfo(archiveHost).path());
        single = std::make_unique<SingleFileOutput>(archiveHost);
        if (const int rc = single->open())
            return rc;
        exclude.insert({single->dev(), single->ino()});
    }

    QStringList unmatched;
    std::vector<Input> inputs = listInputs(entries, splitExtensions(storedExtensions), compression, exclude, unmatched);
    for (const QString& u : unmatched) {
        if (skippingFile)
            skippingFile(u);
        if (abort.load())
            return Aborted;
    }
    if (inputs.empty())
        return NothingToDo;

    std::vector<Job> jobs;
    uint64_t totalBytes = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        Input& in = inputs[i];
        in.firstJob = jobs.size();
        totalBytes += in.size;
        if (!in.readable || in.size <= kWholeLimit) {
            jobs.push_back({i, 0, in.size, true});
        } else {
            for (uint64_t off = 0; off < in.size; off += kChunk)
                jobs.push_back({i, off, qMin(kChunk, in.size - off), off + kChunk >= in.size});
        }
        in.jobCount = jobs.size() - in.firstJob;
    }

    ArchiveOutput* out = single.get();
    if (span) {
        spanned = std::make_unique<SpannedOutput>(medium, archiveHost, clearDisks);
        spanned->newDisk = [this](int n) {
            if (newDisk)
                newDisk(n);
            pump(lastPercent_, true);
        };
        spanned->aborted = [this] { return abort.load(); };
        std::set<FileId> keep;
        for (const Input& in : inputs) {
            struct stat st {};
            if (::stat(in.host.constData(), &st) == 0)
                keep.insert({st.st_dev, st.st_ino});
        }
        spanned->keep = [keep](dev_t d, ino_t i) { return keep.count({d, i}) > 0; };
        if (const int rc = spanned->open())
            return rc;
        out = spanned.get();
    }

    uint64_t doneBytes = 0;
    auto percent = [&] { return totalBytes ? int(doneBytes * 100 / totalBytes) : 100; };
    auto tick = [&] { pump(percent()); };

    QList<Entry> written;
    int skipped = 0;
    int failure = Success;
    {
        Pipeline pipeline(inputs, jobs, compression, threads, abort);
        for (size_t i = 0; i < inputs.size() && failure == Success; ++i) {
            const Input& in = inputs[i];
            if (adding)
                adding(in.display);
            tick();
            if (abort.load()) {
                failure = Aborted;
                break;
            }
            Entry e;
            e.name = in.name;
            e.versionMadeBy = 0x0314; // Unix, 2.0
            e.flags = in.utf8 ? kFlagUtf8 : 0;
            e.dosTime = dosTime(in.mtime);
            e.mtime = in.mtime;
            e.externalAttr = (uint32_t(S_IFREG | in.mode) << 16) | ((in.mode & 0222) ? 0 : 0x01);
            e.usize = in.size;
            bool headerWritten = false;
            bool zip64 = false;
            for (size_t k = 0; k < in.jobCount; ++k) {
                std::optional<Done> d = pipeline.take(in.firstJob + k, tick);
                if (!d) {
                    failure = Aborted;
                    break;
                }
                if (d->failed) {
                    pipeline.skipInput(i);
                    if (headerWritten && !out->rollBack(e.disk, e.offset)) {
                        // The entry already reaches over an earlier disk: the set cannot be
                        // finished, so it is incomplete, not merely short of one file.
                        failure = Aborted;
                        break;
                    }
                    for (size_t r = k + 1; r < in.jobCount; ++r)
                        if (!pipeline.take(in.firstJob + r, tick))
                            failure = Aborted;
                    headerWritten = false;
                    if (failure != Success)
                        break;
                    ++skipped;
                    if (skippingFile)
                        skippingFile(in.display);
                    if (abort.load())
                        failure = Aborted;
                    break;
                }
                if (!headerWritten) {
                    const bool streamed = in.jobCount > 1;
                    e.method = d->stored ? kStored : kDeflated;
                    if (streamed) {
                        zip64 = in.size >= kMax32 - (in.size >> 8) - (1u << 20);
                    } else {
                        e.crc = d->crc;
                        e.csize = d->data.size();
                        zip64 = e.usize >= kMax32 || e.csize >= kMax32;
                    }
                    const QByteArray header = localHeader(e, zip64, streamed);
                    // A header never ends a disk with its data all on the next one: Info-ZIP
                    // cannot join such a set.
                    if ((failure = out->reserve(size_t(header.size()) + (d->data.empty() ? 0 : 1))))
                        break;
                    e.disk = out->disk();
                    e.offset = out->offset();
                    if ((failure = out->write(header, true)))
                        break;
                    headerWritten = true;
                    if (streamed) {
                        e.flags |= kFlagDescriptor;
                        e.crc = 0;
                        e.csize = 0;
                    }
                }
                if (in.jobCount > 1) {
                    e.crc = uint32_t(crc32_combine(e.crc, d->crc, z_off_t(d->raw)));
                    e.csize += d->data.size();
                }
                if ((failure = out->write(d->data.data(), d->data.size(), false)))
                    break;
                doneBytes += d->raw;
                tick();
            }
            if (failure != Success || !headerWritten)
                continue;
            if (in.jobCount > 1 && (failure = out->write(dataDescriptor(e, zip64), true)))
                break;
            written.append(e);
        }
    }
    if (failure == Success && abort.load())
        failure = Aborted;
    if (failure == Success && written.isEmpty())
        failure = skipped ? FilesSkipped : NothingToDo;
    if (failure != Success) {
        if (spanned)
            spanned->finish();
        if (spanned && written.isEmpty() && spanned->disk() == 0)
            ::unlink(enc(archiveHost).constData()); // holds nothing but the marker
        return failure;
    }

    // The central directory (no record is cut across two disks), then the end records, which
    // stay together on the last disk with at least the last record (Info-ZIP cannot join a set
    // whose last disk holds the end records alone).
    constexpr size_t kEndRoom = kEndFixed + kEnd64Fixed + kLocatorSize;
    uint32_t cdDisk = 0, recDisk = 0;
    uint64_t cdOffset = 0, cdSize = 0, onDisk = 0;
    for (qsizetype i = 0; i < written.size(); ++i) {
        const QByteArray rec = centralHeader(written[i]);
        if ((failure = out->reserve(size_t(rec.size()) + (i + 1 == written.size() ? kEndRoom : 0))))
            return failure;
        if (i == 0) {
            cdDisk = recDisk = out->disk();
            cdOffset = out->offset();
        }
        if (out->disk() != recDisk) {
            recDisk = out->disk();
            onDisk = 0;
        }
        if ((failure = out->write(rec, true)))
            return failure;
        ++onDisk;
        cdSize += uint64_t(rec.size());
    }
    if ((failure = out->reserve(kEndRoom)))
        return failure;
    if (out->disk() != recDisk)
        onDisk = 0;
    const QByteArray end = endRecords(out->disk(), cdDisk, onDisk, uint64_t(written.size()), cdSize, cdOffset,
                                      out->offset());
    if ((failure = out->write(end, true)) || (failure = out->finish()))
        return failure;
    if (single) {
        if (verifyArchive(single->tempPath(), written, threads, abort, [&] { pump(100); }) != Success)
            return abort.load() ? Aborted : CannotCreate;
        if ((failure = single->commit()))
            return failure;
    }
    pump(100, true);
    return skipped ? FilesSkipped : Success;
}

} // namespace plat::zip
