#include <plat/zip/reader.h>

#include <plat/zip/archive.h>
#include <plat/zip/extraction.h>
#include <plat/zip/results.h>

#include <plat/core/errors.h>
#include <plat/core/winpath.h>

#include <QFile>
#include <cstdio>

namespace plat::zip {

ZipArchive::ZipArchive() = default;
ZipArchive::~ZipArchive() = default;

int ZipArchive::open(const QString& winPath)
{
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
    QString temp;
    const int rc = extractBeside(index, target, temp);
    if (rc != Success)
        return rc;
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(hostPath(target)).constData()) != 0) {
        std::remove(QFile::encodeName(temp).constData());
        return CannotCreate;
    }
    return Success;
}

int ZipArchive::extractBeside(int index, const QString& target, QString& temp)
{
    temp.clear();
    if (!source_ || index < 0 || index >= source_->entries().size())
        return CorruptZip;
    std::vector<ExtractJob> jobs(1);
    jobs[0].index = index;
    try {
        jobs[0].target = QFile::encodeName(hostPath(target));
    } catch (const FileError&) {
        return CannotCreate;
    }
    const std::atomic<bool> never{false};
    const int rc = runExtraction(*source_, jobs, 1, never, {}, {});
    if (rc != Success)
        return rc;
    temp = QFile::decodeName(jobs[0].temp);
    return Success;
}

} // namespace plat::zip
