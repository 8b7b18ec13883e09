/*
 * Turns a list of extraction jobs into staged files, either one after another on the calling
 * thread or on a pool of threads that each read through their own clone of the archive source.
 * entryMode derives each file's permission bits from the entry's Unix or DOS attributes, and
 * extractOne writes one entry and stamps its time. runExtraction hands jobs out in list order and
 * reports begun entries and byte counts on the calling thread. It stops taking jobs on the first
 * failure or abort, and when the run does not succeed it discards every job's staged file.
 */
#include <plat/zip/extraction.h>

#include <plat/zip/results.h>

#include <QElapsedTimer>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace plat::zip {

mode_t entryMode(const format::Entry& e, mode_t mask)
{
    constexpr int kUnix = 3;
    // The high 16 bits of the external attributes hold a Unix st_mode when the archive was made on
    // Unix, which is host 3 in the high byte of versionMadeBy.
    const mode_t unixMode = mode_t(e.externalAttr >> 16);
    // A Unix mode with no permission bits at all counts as absent, so such an entry falls back to
    // the 0644 default.
    const bool hasUnixMode = (e.versionMadeBy >> 8) == kUnix && (unixMode & 0777) != 0;
    const bool link = hasUnixMode && (unixMode & S_IFMT) == S_IFLNK;
    mode_t mode = 0644;
    // Only execute bits are taken from the entry. For example, 0100755 gives 0644|0111 = 0755,
    // while 0100600 still gives 0644.
    if (hasUnixMode && !link)
        mode |= unixMode & 0111;
    // Bit 0 of the external attributes is the DOS read-only flag, and a Unix mode with no write
    // bit for anyone counts the same way. For example, 0100555 becomes 0755 and then 0555.
    const bool readOnly = (e.externalAttr & 0x01) != 0 || (hasUnixMode && !link && (unixMode & 0222) == 0);
    if (readOnly)
        mode &= ~mode_t(0222);
    // The umask is applied last: 0755 with mask 022 stays 0755, and with mask 077 it becomes 0700.
    return mode & ~mask;
}

namespace {

// One entry into a new staged file (or through /dev/null).
int extractOne(ArchiveSource& src, ExtractJob& job, ExtractProgress& progress, mode_t mask)
{
    const format::Entry& e = src.entries().at(job.index);
    // An empty target still decodes the whole entry so its CRC and size check runs, but the bytes
    // go nowhere.
    if (job.target.isEmpty()) {
        const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        const int rc = src.extractTo(job.index, fd, progress);
        ::close(fd);
        return rc;
    }
    if (!job.staged.open(job.target, entryMode(e, mask)))
        return CannotCreate;
    int rc = src.extractTo(job.index, job.staged.fd(), progress);
    if (rc == Success) {
        // The access time is left as it is (UTIME_OMIT) and the modification time is set to the
        // entry's, in whole seconds. This happens only after a good extraction.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {e.modified(), 0}};
        ::futimens(job.staged.fd(), times);
    }
    // A failing close replaces only a success, so an earlier and more specific error code is kept.
    if (!job.staged.close() && rc == Success)
        rc = CannotCreate;
    // Any failure removes the staged file here, so a job's staged file stays open only for a good
    // entry.
    if (rc != Success)
        job.staged.discard();
    return rc;
}

} // namespace

int workerCount(int threads)
{
    // A positive request is used as given. Otherwise the hardware thread count is used, or 4 when
    // the library reports 0 (unknown).
    if (threads > 0)
        return threads;
    const unsigned n = std::thread::hardware_concurrency();
    return n ? int(n) : 4;
}

void discardTemps(std::vector<ExtractJob>& jobs)
{
    for (ExtractJob& j : jobs)
        j.staged.discard();
}

int runExtraction(ArchiveSource& source, std::vector<ExtractJob>& jobs, int threads,
                  const std::atomic<bool>& abort, const std::function<void(const ExtractJob&)>& started,
                  const std::function<void(uint64_t)>& tick)
{
    // This internal stop flag is shared by the workers and handed to the sources through
    // progress.abort. It is set on the first failure or once the caller's abort is seen.
    std::atomic<bool> stop{false};
    const mode_t mask = processUmask();
    ExtractProgress progress;
    progress.abort = &stop;
    std::vector<std::unique_ptr<ArchiveSource>> clones;
    // There are never more workers than jobs: for example, 8 hardware threads and 3 jobs give 3
    // clones.
    const int workers = qMin<int>(workerCount(threads), int(jobs.size()));
    // A single job never gets a clone, and a null clone ends the cloning. With no clones at all,
    // the sequential branch below runs.
    for (int i = 0; i < workers && jobs.size() > 1; ++i) {
        auto c = source.clone();
        if (!c)
            break;
        clones.push_back(std::move(c));
    }

    int result = Success;
    if (clones.empty()) {
        // One after the other on the calling thread (a multi-disk set is read in disk order); the
        // window is kept alive while an entry is read, and the abort flag is seen at once.
        progress.abort = &abort;
        if (tick)
            progress.pump = [&] { tick(progress.bytes.load()); };
        for (ExtractJob& job : jobs) {
            if (abort.load())
                stop = true;
            if (stop.load()) {
                result = Aborted;
                break;
            }
            if (started)
                started(job);
            const int rc = extractOne(source, job, progress, mask);
            if (tick)
                tick(progress.bytes.load());
            if (rc != Success) {
                // A failure that happened while the caller's abort was set is reported as Aborted
                // instead of the source's code.
                result = abort.load() ? Aborted : rc;
                break;
            }
        }
    } else {
        std::mutex m;
        std::condition_variable cv;
        // next is the index of the next job to hand out, and finished counts the extractions that
        // have returned. Both, together with begun and failure, are guarded by m.
        size_t next = 0, finished = 0;
        // This holds the jobs begun by workers but not yet passed to started. The calling thread
        // drains it, so started never runs on a worker.
        std::vector<size_t> begun;
        int failure = Success;
        std::vector<std::thread> pool;
        for (auto& clone : clones) {
            pool.emplace_back([&, src = clone.get()] {
                for (;;) {
                    size_t k;
                    {
                        std::lock_guard lk(m);
                        // Once stop is set, no new job is taken. Jobs already running end on their
                        // own or see stop through progress.abort.
                        if (stop.load() || next == jobs.size())
                            return;
                        k = next++;
                        begun.push_back(k);
                    }
                    const int rc = extractOne(*src, jobs[k], progress, mask);
                    std::lock_guard lk(m);
                    ++finished;
                    // Only the first failure is kept; later ones, often caused by the stop itself,
                    // are ignored.
                    if (rc != Success && failure == Success) {
                        failure = rc;
                        stop = true;
                    }
                    // This wakes the calling thread early, so started and tick need not wait out
                    // the 20 ms timeout.
                    cv.notify_all();
                }
            });
        }
        std::unique_lock lk(m);
        for (;;) {
            std::vector<size_t> news;
            news.swap(begun);
            // The run is done when every handed-out job has returned and no more will be handed
            // out. The flag is taken under the lock but acted on only after the pending started
            // calls, so no begun entry goes unreported.
            const bool done = finished == next && (stop.load() || next == jobs.size());
            // Callbacks run without the lock, so a slow callback does not hold up the workers.
            lk.unlock();
            for (size_t k : news)
                if (started)
                    started(jobs[k]);
            if (tick)
                tick(progress.bytes.load());
            // The caller's abort is polled here, about every 20 ms or on each wake, and passed to
            // the workers through stop.
            if (abort.load())
                stop = true;
            lk.lock();
            if (done)
                break;
            cv.wait_for(lk, std::chrono::milliseconds(20));
        }
        lk.unlock();
        for (auto& t : pool)
            t.join();
        // An abort requested by the caller takes precedence over the workers' failure code.
        result = abort.load() ? Aborted : failure;
    }
    // Any failure discards every staged file, including those of jobs that succeeded.
    if (result != Success)
        discardTemps(jobs);
    return result;
}

} // namespace plat::zip
