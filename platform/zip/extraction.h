#pragma once
// Extraction of a list of entries into files staged beside their targets, on worker threads when
// the archive allows it. Used by the component's extract call, by the read-back check of a newly
// written archive and by ZipArchive.
#include <plat/zip/archive.h>

#include <plat/core/staging.h>

#include <QByteArray>
#include <functional>
#include <vector>

namespace plat::zip {

struct ExtractJob {
    int index = -1;
    QString target;          // host path the entry is meant for; empty: only read and check it
    plat::StagedFile staged; // open when the entry was extracted: the checked file, not yet in place
};

// The mode of a file extracted from an entry: read and write for the owner and read for the
// others, execute bits only where the entry has them, no write bit at all for an entry stored
// read-only (the DOS attribute, or a Unix mode without one); less the umask `mask`. Never
// writable by group or others, never set-id or sticky; a link entry is an ordinary file.
mode_t entryMode(const format::Entry& e, mode_t mask);

// Extracts every job; each good entry is left staged with the entry's time and mode.
// `started` is called on the calling thread for each entry begun, `tick` about every 20 ms with
// the bytes written so far. On the first failure (or abort) the other jobs stop and every staged
// file is removed; the failure's result code is returned.
int runExtraction(ArchiveSource& source, std::vector<ExtractJob>& jobs, int threads,
                  const std::atomic<bool>& abort, const std::function<void(const ExtractJob&)>& started,
                  const std::function<void(uint64_t)>& tick);

// Removes the staged files that jobs still hold.
void discardTemps(std::vector<ExtractJob>& jobs);

int workerCount(int threads);

} // namespace plat::zip
