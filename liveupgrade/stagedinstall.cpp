#include "stagedinstall.h"

#include <plat/core/winpath.h>
#include <plat/zip/mask.h>
#include <plat/zip/reader.h>
#include <plat/zip/results.h>

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Suffixes of the two names an install gives a file beside its target.
const QString kNewSuffix = QStringLiteral(".~lunew");
const QString kOldSuffix = QStringLiteral(".~luold");

QByteArray native(const QString& hostPath)
{
    return QFile::encodeName(hostPath);
}

bool statPath(const QString& hostPath, struct stat& st)
{
    return ::stat(native(hostPath).constData(), &st) == 0;
}

bool exists(const QString& hostPath)
{
    struct stat st {};
    return statPath(hostPath, st);
}

bool removeFile(const QString& hostPath)
{
    return ::unlink(native(hostPath).constData()) == 0 || errno == ENOENT;
}

bool renameOver(const QString& from, const QString& to)
{
    return ::rename(native(from).constData(), native(to).constData()) == 0;
}

QString slashes(QString name)
{
    return name.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString backslashes(QString name)
{
    return name.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

} // namespace

StagedInstall::StagedInstall(const QString& archivePath)
    : archivePath_(archivePath), zip_(std::make_unique<plat::zip::ZipArchive>())
{
}

StagedInstall::~StagedInstall()
{
    if (!committed_)
        rollback();
}

QString StagedInstall::displayPath(const Item& item) const
{
    return plat::excludeTrailingBackslash(item.folder) + QLatin1Char('\\') + backslashes(item.storedName);
}

void StagedInstall::fail(const QString& reason)
{
    const QStringList left = rollback();
    if (left.isEmpty())
        throw InstallError(QStringLiteral("Update could not be installed - ") + reason
                           + QStringLiteral(". No files were changed."));
    throw InstallError(QStringLiteral("Update could not be installed - ") + reason
                       + QStringLiteral(". These files could not be put back: ") + left.join(QStringLiteral(", ")));
}

void StagedInstall::open()
{
    const QString name = plat::extractFileName(archivePath_);
    const int rc = zip_->open(archivePath_);
    if (rc == plat::zip::NoZipFile)
        fail(QStringLiteral("the archive ") + name + QStringLiteral(" is missing"));
    if (rc != plat::zip::Success)
        fail(QStringLiteral("the archive ") + name + QStringLiteral(" is damaged or is not a zip archive"));
    for (const plat::zip::EntryInfo& e : zip_->entries()) {
        const QString stored = e.isFolder ? e.name.chopped(1) : e.name;
        if (plat::zip::unsafeEntryName(stored))
            fail(QStringLiteral("the archive ") + name + QStringLiteral(" holds the entry ") + e.name
                 + QStringLiteral(", which points outside its folder"));
    }
}

void StagedInstall::add(const QString& listEntry, const QString& folder, const QString& namesakeDir)
{
    if (listEntry.isEmpty())
        return;
    const QString mask = slashes(listEntry);
    const bool wholeName = mask.contains(QLatin1Char('/'));
    const QList<plat::zip::EntryInfo> entries = zip_->entries();
    bool matched = false;
    for (int i = 0; i < entries.size(); ++i) {
        const plat::zip::EntryInfo& e = entries[i];
        if (e.isFolder)
            continue;
        const QString stored = slashes(e.name);
        if (!plat::zip::maskMatches(mask, wholeName ? stored : plat::zip::bareName(stored)))
            continue;
        matched = true;
        Item item;
        item.listEntry = listEntry;
        item.folder = folder;
        item.storedName = stored;
        item.index = i;
        try {
            item.target = plat::hostPath(plat::excludeTrailingBackslash(folder) + QLatin1Char('\\')
                                         + backslashes(stored));
            if (!namesakeDir.isEmpty()) {
                const QString namesake = plat::hostPath(plat::excludeTrailingBackslash(namesakeDir)
                                                        + QLatin1Char('\\') + backslashes(stored));
                // Never the installed file itself (program and data folder are one folder).
                if (QFileInfo(namesake).absoluteFilePath() != QFileInfo(item.target).absoluteFilePath())
                    item.namesake = namesake;
            }
        } catch (const plat::Error& err) {
            fail(err.message());
        }
        bool twice = false;
        for (const Item& other : items_)
            twice = twice || other.target == item.target;
        if (twice)
            continue;
        item.temp = item.target + kNewSuffix;
        item.kept = item.target + kOldSuffix;
        items_.append(item);
    }
    if (!matched)
        fail(QStringLiteral("the archive ") + plat::extractFileName(archivePath_) + QStringLiteral(" has no file ")
             + listEntry);
}

void StagedInstall::check()
{
    for (const Item& item : items_) {
        struct stat st {};
        if (!statPath(item.target, st))
            continue;
        if (S_ISDIR(st.st_mode))
            fail(displayPath(item) + QStringLiteral(" is a folder"));
        if ((st.st_mode & 0222) == 0)
            fail(displayPath(item) + QStringLiteral(" cannot be replaced: it is read-only"));
    }
}

void StagedInstall::stage(const QString& listEntry, const QString& folder)
{
    for (Item& item : items_) {
        if (item.staged || item.replaced || item.listEntry != listEntry || item.folder != folder)
            continue;
        // The folders of a stored path, created as needed and removed again on failure.
        QStringList missing;
        for (QString dir = QFileInfo(item.target).path(); !exists(dir); dir = QFileInfo(dir).path())
            missing.prepend(dir);
        for (const QString& dir : missing) {
            if (::mkdir(native(dir).constData(), 0777) != 0)
                fail(plat::winPath(dir) + QStringLiteral(" cannot be created"));
            createdDirs_.append(dir);
        }
        // A leftover of an install that was cut off is ours to replace.
        removeFile(item.temp);
        const int rc = zip_->extract(item.index, item.temp);
        if (rc == plat::zip::CorruptZip)
            fail(item.storedName + QStringLiteral(" in the archive ") + plat::extractFileName(archivePath_)
                 + QStringLiteral(" is damaged"));
        if (rc != plat::zip::Success)
            fail(displayPath(item) + QStringLiteral(" cannot be written"));
        item.staged = true;
    }
}

void StagedInstall::commit()
{
    for (Item& item : items_) {
        if (!item.staged)
            fail(displayPath(item) + QStringLiteral(" was not extracted"));
        struct stat st {};
        if (statPath(item.target, st)) {
            // Checked again: the file may have changed since the check.
            if (S_ISDIR(st.st_mode) || (st.st_mode & 0222) == 0)
                fail(displayPath(item) + QStringLiteral(" cannot be replaced: it is read-only"));
            // The old file stays reachable under a second name until the end: a hard link, or a
            // copy where the file system has none.
            removeFile(item.kept);
            if (::link(native(item.target).constData(), native(item.kept).constData()) != 0
                && !plat::copyFile(item.target, item.kept, true))
                fail(displayPath(item) + QStringLiteral(" cannot be kept for putting back"));
            item.keptMade = true;
        }
        if (!renameOver(item.temp, item.target))
            fail(displayPath(item) + QStringLiteral(" cannot be replaced"));
        item.staged = false;
        item.replaced = true;
    }
    committed_ = true;

    for (const Item& item : items_) {
        if (item.namesake.isEmpty())
            continue;
        bool installedHere = false;
        for (const Item& other : items_)
            installedHere = installedHere || other.target == item.namesake;
        struct stat st {};
        if (!installedHere && statPath(item.namesake, st) && S_ISREG(st.st_mode) && (st.st_mode & 0222) != 0)
            removeFile(item.namesake);
    }
    for (Item& item : items_) {
        if (item.keptMade)
            removeFile(item.kept);
        item.keptMade = false;
    }
}

// Puts back what the install changed, newest change first; returns the files it could not put
// back (Windows paths).
QStringList StagedInstall::rollback()
{
    QStringList left;
    for (qsizetype i = items_.size() - 1; i >= 0; --i) {
        Item& item = items_[i];
        if (item.replaced) {
            const bool back = item.keptMade ? renameOver(item.kept, item.target) : removeFile(item.target);
            if (!back)
                left << displayPath(item);
            item.replaced = false;
            item.keptMade = false;
        }
        if (item.staged) {
            removeFile(item.temp);
            item.staged = false;
        }
        if (item.keptMade) {
            removeFile(item.kept);
            item.keptMade = false;
        }
    }
    for (qsizetype i = createdDirs_.size() - 1; i >= 0; --i)
        ::rmdir(native(createdDirs_[i]).constData());
    createdDirs_.clear();
    return left;
}
