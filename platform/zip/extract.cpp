// The extract call: opens the archive (asking for the disks of a set on a removable medium),
// picks the entries by the masks, extracts them into files staged in the target folder, checks
// each one's CRC and size, and only when every one is good puts them in place.
#include <plat/zip/component.h>

#include <plat/zip/archive.h>
#include <plat/zip/callscope.h>
#include <plat/zip/extraction.h>
#include <plat/zip/mask.h>
#include <plat/zip/medium.h>
#include <plat/zip/results.h>

#include <plat/core/errors.h>
#include <plat/core/staging.h>
#include <plat/core/winpath.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::zip {

namespace {

QByteArray enc(const QString& s) { return QFile::encodeName(s); }

// The names in a folder by their lower-case form, each list sorted.
QHash<QString, QStringList> namesByCase(const QString& folder)
{
    QHash<QString, QStringList> out;
    if (DIR* d = ::opendir(enc(folder).constData())) {
        while (dirent* e = ::readdir(d)) {
            const QString name = QFile::decodeName(e->d_name);
            out[name.toLower()].append(name);
        }
        ::closedir(d);
    }
    for (QStringList& names : out)
        names.sort();
    return out;
}

// The file an entry is written to. As on Windows, an entry replaces a file whose name differs
// from its own only in case ("FI0001.DAT" replaces fi0001.dat), but the exact name wins, and a
// file that another entry of the call names exactly, or that another name has already taken,
// is left to it: two files that differ only in case both come back.
class TargetNames {
public:
    TargetNames(const QString& folder, const QSet<QString>& entryNames)
        : byCase_(namesByCase(folder)), entryNames_(entryNames) {}

    QString of(const QString& bare)
    {
        const QStringList variants = byCase_.value(bare.toLower());
        if (variants.contains(bare))
            return bare;
        for (const QString& v : variants) {
            if (entryNames_.contains(v))
                continue;
            const QString taker = takenBy_.value(v, bare);
            if (taker != bare)
                continue;
            takenBy_.insert(v, bare);
            return v;
        }
        return bare;
    }

private:
    QHash<QString, QStringList> byCase_;
    QSet<QString> entryNames_;
    QHash<QString, QString> takenBy_;
};

// Creates the missing levels of a folder; `made` lists them (deepest last) so a failed call
// can take them away again.
bool makeFolder(const QString& folder, QStringList& made)
{
    QStringList missing;
    QString f = folder;
    struct stat st {};
    while (!f.isEmpty() && f != u"/" && ::stat(enc(f).constData(), &st) != 0) {
        missing.prepend(f);
        f = QFileInfo(f).path();
    }
    if (!f.isEmpty() && ::stat(enc(f).constData(), &st) == 0 && !S_ISDIR(st.st_mode))
        return false;
    for (const QString& m : missing) {
        if (::mkdir(enc(m).constData(), 0777) != 0)
            return false;
        made << m;
    }
    return true;
}

void removeFolders(const QStringList& made)
{
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        ::rmdir(enc(*it).constData());
}

} // namespace

int ZipComponent::extract(bool)
{
    if (running_)
        return InUse;
    CallScope scope(*this);
    abort = false;
    const QStringList masks = filesToProcess;

    // Paths are resolved here, on the calling thread, before any worker starts.
    const Medium medium = mediumOf(zipFileName);
    QString archiveHost, folderHost;
    try {
        archiveHost = hostPath(zipFileName);
    } catch (const FileError&) {
        return medium.removable() ? NoDisk : NoZipFile;
    }
    if (medium.removable() && !medium.present())
        return NoDisk;
    try {
        folderHost = QDir::cleanPath(hostPath(extractDirectory.isEmpty() ? currentDir() : extractDirectory));
    } catch (const FileError&) {
        return CannotCreate;
    }

    DiskOptions disks;
    disks.removable = multidiskMode && medium.removable();
    disks.newDisk = [this](int n) {
        if (newDisk)
            newDisk(n);
        pump(lastPercent_, true);
    };
    disks.aborted = [this] { return abort.load(); };
    std::unique_ptr<ArchiveSource> src;
    if (const int rc = openArchive(archiveHost, disks, src))
        return rc;
    const QList<format::Entry>& entries = src->entries();

    // The entries the masks pick, in archive order; a mask that picks nothing is reported.
    QStringList exclusions;
    for (const QString& m : masks)
        if (m.startsWith(u'<'))
            exclusions << m.mid(1);
    QList<QString> names;
    names.reserve(entries.size());
    for (const format::Entry& e : entries)
        names.append(e.text());
    std::vector<bool> picked(size_t(entries.size()), false);
    for (const QString& mask : masks) {
        if (mask.startsWith(u'<'))
            continue;
        bool any = false;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString bare = bareName(names[i]);
            if (!maskMatches(mask, bare))
                continue;
            if (std::any_of(exclusions.begin(), exclusions.end(),
                            [&](const QString& ex) { return maskMatches(ex, bare); }))
                continue;
            any = true;
            picked[size_t(i)] = true;
        }
        if (!any) {
            if (skippingFile)
                skippingFile(mask);
            if (abort.load())
                return Aborted;
        }
    }

    std::vector<int> order;
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (picked[size_t(i)])
            order.push_back(int(i));
    if (order.empty())
        return NothingToDo;
    // A set is read disk by disk.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return entries[a].disk != entries[b].disk ? entries[a].disk < entries[b].disk
                                                  : entries[a].offset < entries[b].offset;
    });

    QStringList made;
    if (!makeFolder(folderHost, made))
        return CannotCreate;
    // What killed runs left in the folder must not come back, nor stay beside what is restored.
    sweepFolder(folderHost);
    QSet<QString> entryNames;
    for (int i : order)
        if (!unsafeEntryName(names[i]))
            entryNames.insert(bareName(names[i]));
    TargetNames targets(folderHost, entryNames);

    std::vector<ExtractJob> jobs;
    uint64_t total = 0;
    for (int i : order) {
        const QString bare = bareName(names[i]);
        const bool unsafe = unsafeEntryName(names[i]);
        const QString target = folderHost + u'/' + (unsafe ? bare : targets.of(bare));
        struct stat st {};
        // A folder, or a file with the read-only attribute, that Windows would not overwrite.
        const bool blocked = ::lstat(enc(target).constData(), &st) == 0 &&
                             (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0));
        if (unsafe || blocked) {
            // Never written outside the target folder, never over a folder or a read-only file.
            if (skippingFile)
                skippingFile(names[i]);
            if (abort.load()) {
                removeFolders(made);
                return Aborted;
            }
            continue;
        }
        ExtractJob job;
        job.index = i;
        job.target = target;
        jobs.push_back(std::move(job));
        total += entries[i].usize;
    }

    auto percentOf = [total](uint64_t bytes) { return total ? int(qMin<uint64_t>(100, bytes * 100 / total)) : 100; };
    const int rc = runExtraction(
        *src, jobs, threads, abort,
        [&](const ExtractJob& job) {
            if (status)
                status(names[job.index]);
        },
        [&](uint64_t bytes) { pump(percentOf(bytes)); });
    if (rc != Success) {
        removeFolders(made);
        return rc;
    }

    // Every entry is good: put them in place.
    QList<StagedFile*> staged;
    staged.reserve(qsizetype(jobs.size()));
    for (ExtractJob& job : jobs)
        staged.append(&job.staged);
    if (!commitAll(staged)) {
        discardTemps(jobs);
        return CannotCreate;
    }
    pump(100, true);
    return Success;
}

} // namespace plat::zip
