/*
 * Wraps one open archive source behind a Windows-path interface. open maps the path to the host
 * and hands it to openArchive, while entries and find read the source's entry list. Both extract
 * calls run a one-job extraction through runExtraction. Without an open source, entries is empty,
 * find gives -1 and extraction gives CorruptZip.
 */
#include <plat/zip/reader.h>

#include <plat/zip/archive.h>
#include <plat/zip/extraction.h>
#include <plat/zip/results.h>

#include <plat/core/errors.h>
#include <plat/core/winpath.h>


namespace plat::zip {

ZipArchive::ZipArchive() = default;
ZipArchive::~ZipArchive() = default;

int ZipArchive::open(const QString& winPath)
{
    // Any earlier archive is dropped first, so a failed open leaves the object closed.
    source_.reset();
    QString host;
    try {
        host = hostPath(winPath);
    } catch (const FileError&) {
        return NoZipFile;
    }
    return openArchive(host, DiskOptions{}, source_);
}

void ZipArchive::close() { source_.reset(); }

bool ZipArchive::isOpen() const { return source_ != nullptr; }

QList<EntryInfo> ZipArchive::entries() const
{
    QList<EntryInfo> out;
    if (!source_)
        return out;
    for (const format::Entry& e : source_->entries()) {
        EntryInfo i;
        i.name = e.text();
        i.size = qint64(e.usize);
        i.compressedSize = qint64(e.csize);
        i.crc = e.crc;
        i.modified = QDateTime::fromSecsSinceEpoch(qint64(e.modified()));
        // A stored name ending in either "/" or "\" counts as a folder.
        i.isFolder = i.name.endsWith(u'/') || i.name.endsWith(u'\\');
        out.append(i);
    }
    return out;
}

int ZipArchive::find(const QString& name) const
{
    if (!source_)
        return -1;
    const QList<format::Entry>& all = source_->entries();
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all[i].text().compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int ZipArchive::extract(int index, const QString& target)
{
    StagedFile staged;
    const int rc = extractStaged(index, target, staged);
    if (rc != Success)
        return rc;
    // The staged file replaces the target only after it has passed the entry's check, and a failed
    // commit is reported as CannotCreate.
    return staged.commit() ? Success : CannotCreate;
}

int ZipArchive::extractStaged(int index, const QString& target, StagedFile& staged)
{
    // Discarding first means a staged file left open by an earlier call is removed before anything
    // else happens.
    staged.discard();
    if (!source_ || index < 0 || index >= source_->entries().size())
        return CorruptZip;
    std::vector<ExtractJob> jobs(1);
    jobs[0].index = index;
    try {
        jobs[0].target = hostPath(target);
    } catch (const FileError&) {
        return CannotCreate;
    }
    // Single-entry extraction cannot be aborted: it gets a flag that is never set, and no started
    // or tick callbacks.
    const std::atomic<bool> never{false};
    // With only one job no clone is made, so the entry is read on the calling thread.
    const int rc = runExtraction(*source_, jobs, 1, never, {}, {});
    if (rc != Success)
        return rc;
    staged = std::move(jobs[0].staged);
    return Success;
}

} // namespace plat::zip
