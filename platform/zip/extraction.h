#pragma once
// Extraction of a list of entries into temporary files beside their targets, on worker threads
// when the archive allows it. Used by the component's extract call, by the read-back check of a
// newly written archive and by ZipArchive.
#include <plat/zip/archive.h>

#include <QByteArray>
#include <functional>
#include <vector>

namespace plat::zip {

struct ExtractJob {
    int index = -1;
    QByteArray target;  // host path the entry is meant for; empty: only read and check it
    QByteArray temp;    // set when the entry was extracted: the temporary file beside target
};

// Extracts every job; each good entry is left in its temporary file with the entry's time and
// mode. `started` is called on the calling thread for each entry begun, `tick` about every 20 ms
// with the bytes written so far. On the first failure (or abort) the other jobs stop and every
// temporary file is removed; the failure's result code is returned.
int runExtraction(ArchiveSource& source, std::vector<ExtractJob>& jobs, int threads,
                  const std::atomic<bool>& abort, const std::function<void(const ExtractJob&)>& started,
                  const std::function<void(uint64_t)>& tick);

// Removes the temporary files that jobs still hold.
void discardTemps(std::vector<ExtractJob>& jobs);

int workerCount(int threads);

} // namespace plat::zip
