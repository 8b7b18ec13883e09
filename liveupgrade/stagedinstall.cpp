#include "stagedinstall.h"

#include <plat/core/winpath.h>
#include <plat/zip/mask.h>
#include <plat/zip/reader.h>
#include <plat/zip/results.h>

#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

bool swapAllowed = true;

constexpr auto kLater = plat::StagedFile::FolderSync::Later;

// Swaps the staged file and its target in one step: neither name is ever missing. 1 done, 0 where
// the file system cannot (network and some other file systems), -1 failed.
int swapNames(plat::StagedFile& file)
{
    return swapAllowed ? file.exchange(kLater) : 0;
}

QString slashes(QString name)
{
    return name.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// "./Reports/std.rpt" is "Reports/std.rpt": a "." folder names the folder it is in.
QString withoutDotFolders(const QString& name)
{
    QStringList parts = name.split(QLatin1Char('/'));
    const QString bare = parts.takeLast();
    parts.removeAll(QStringLiteral("."));
    parts.append(bare);
    return parts.join(QLatin1Char('/'));
}

QString backslashes(QString name)
{
    return name.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

} // namespace

void StagedInstall::setSwapAllowed(bool allowed)
{
    swapAllowed = allowed;
}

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
    const QList<plat::zip::EntryInfo> entries = zip_->entries();
    for (int i = 0; i < entries.size(); ++i) {
        const plat::zip::EntryInfo& e = entries[i];
        // A folder entry is unsafe where a file inside it would be ("./" names the folder itself).
        const QString stored = e.isFolder ? e.name + QStringLiteral("x") : e.name;
        if (plat::zip::unsafeEntryName(stored))
            fail(QStringLiteral("the archive ") + name + QStringLiteral(" holds the entry ") + e.name
                 + QStringLiteral(", which points outside its folder"));
        storedNames_.append(e.isFolder ? QString() : withoutDotFolders(slashes(e.name)));
        if (e.isFolder)
            continue;
        byBareName_[plat::zip::bareName(storedNames_[i]).toLower()].append(i);
        byWholeName_[storedNames_[i].toLower()].append(i);
    }
}

QString StagedInstall::groupKey(const QString& listEntry, const QString& folder)
{
    return listEntry + QLatin1Char('\n') + folder;
}

void StagedInstall::add(const QString& listEntry, const QString& folder, const ListRules& rules)
{
    if (listEntry.isEmpty())
        return;
    const QString mask = slashes(listEntry);
    const bool wholeName = mask.contains(QLatin1Char('/'));
    const bool wildcards = mask.contains(QLatin1Char('*')) || mask.contains(QLatin1Char('?'));
    // A name without wildcards is looked up; a mask is matched against every file.
    QList<int> matches;
    if (!wildcards) {
        matches = (wholeName ? byWholeName_ : byBareName_).value(mask.toLower());
    } else {
        for (int i = 0; i < storedNames_.size(); ++i) {
            const QString& stored = storedNames_[i];
            if (!stored.isEmpty()
                && plat::zip::maskMatches(mask, wholeName ? stored : plat::zip::bareName(stored)))
                matches.append(i);
        }
    }
    if (matches.isEmpty())
        fail(QStringLiteral("the archive ") + plat::extractFileName(archivePath_) + QStringLiteral(" has no file ")
             + listEntry);
    // The entry names an archive file here, so it cannot lead out of the namesake's folder.
    if (!rules.namesakeDir.isEmpty() && !wildcards) {
        try {
            namesakes_.append(plat::hostPath(plat::excludeTrailingBackslash(rules.namesakeDir) + QLatin1Char('\\')
                                             + backslashes(listEntry)));
        } catch (const plat::Error& err) {
            fail(err.message());
        }
    }
    for (const int i : matches) {
        const QString& stored = storedNames_[i];
        Item item;
        item.listEntry = listEntry;
        item.folder = folder;
        item.storedName = stored;
        item.index = i;
        item.replaceReadOnly = rules.replaceReadOnly;
        try {
            item.target = plat::hostPath(plat::excludeTrailingBackslash(folder) + QLatin1Char('\\')
                                         + backslashes(stored));
        } catch (const plat::Error& err) {
            fail(err.message());
        }
        if (targets_.contains(item.target))
            continue;
        targets_.insert(item.target);
        groups_[groupKey(listEntry, folder)].append(int(items_.size()));
        items_.push_back(std::move(item));
    }
}

void StagedInstall::check()
{
    for (const Item& item : items_) {
        struct stat st {};
        if (!statPath(item.target, st))
            continue;
        if (S_ISDIR(st.st_mode))
            fail(displayPath(item) + QStringLiteral(" is a folder"));
        if (!item.replaceReadOnly && (st.st_mode & 0222) == 0)
            fail(displayPath(item) + QStringLiteral(" cannot be replaced: it is read-only"));
    }
}

void StagedInstall::stage(const QString& listEntry, const QString& folder)
{
    for (const int i : groups_.value(groupKey(listEntry, folder))) {
        Item& item = items_[i];
        if (item.staged || item.replaced)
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
        const int rc = zip_->extractStaged(item.index, item.target, item.file);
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
    QList<plat::StagedFile*> files;
    for (Item& item : items_) {
        if (!item.staged)
            fail(displayPath(item) + QStringLiteral(" was not extracted"));
        files.append(&item.file);
    }
    // Every new file reaches the disk before the first target is replaced.
    if (!plat::syncAll(files))
        fail(QStringLiteral("the new files cannot be written to the disk"));
    for (Item& item : items_) {
        struct stat st {};
        if (!statPath(item.target, st)) {
            if (!item.file.commit(kLater))
                fail(displayPath(item) + QStringLiteral(" cannot be written"));
            item.staged = false;
            item.replaced = true;
            continue;
        }
        // Checked again: the file may have changed since the check.
        if (S_ISDIR(st.st_mode))
            fail(displayPath(item) + QStringLiteral(" is a folder"));
        if (!item.replaceReadOnly && (st.st_mode & 0222) == 0)
            fail(displayPath(item) + QStringLiteral(" cannot be replaced: it is read-only"));
        // The new file takes the target's name and the old one its staged name, in one step.
        const int swap = swapNames(item.file);
        if (swap < 0)
            fail(displayPath(item) + QStringLiteral(" cannot be replaced"));
        if (swap > 0) {
            item.staged = false;
            item.swapped = true;
            item.replaced = true;
            continue;
        }
        // Without the swap the old file stays reachable under a second name until the end: a
        // hard link, or a copy where the file system has none.
        if (!item.kept.openCopyOfTarget(item.target))
            fail(displayPath(item) + QStringLiteral(" cannot be kept for putting back"));
        item.keptMade = true;
        if (!item.file.commit(kLater))
            fail(displayPath(item) + QStringLiteral(" cannot be replaced"));
        item.staged = false;
        item.replaced = true;
    }
    committed_ = true;

    // A namesake is never a file this install put in place, by whatever name it is reached (one
    // folder under two names: another drive mapped to it, a link).
    QSet<QPair<quint64, quint64>> installed;
    for (const Item& item : items_) {
        struct stat st {};
        if (statPath(item.target, st))
            installed.insert({quint64(st.st_dev), quint64(st.st_ino)});
    }
    for (const QString& namesake : namesakes_) {
        struct stat st {};
        if (!targets_.contains(namesake) && statPath(namesake, st) && S_ISREG(st.st_mode)
            && (st.st_mode & 0222) != 0 && !installed.contains({quint64(st.st_dev), quint64(st.st_ino)}))
            removeFile(namesake);
    }
    // The replaced files, no longer needed.
    for (Item& item : items_) {
        item.file.discard();
        item.kept.discard();
        item.swapped = false;
        item.keptMade = false;
    }
    plat::syncTargetFolders(files);
}

// Puts back what the install changed, newest change first; returns the files it could not put
// back (Windows paths).
QStringList StagedInstall::rollback()
{
    QStringList left;
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        Item& item = *it;
        if (item.replaced) {
            bool back;
            if (item.swapped) {
                // The old file returns to its name; the new one, now under the staged name, goes.
                back = swapNames(item.file) > 0;
            } else {
                back = item.keptMade ? item.kept.commit(kLater) : removeFile(item.target);
            }
            if (!back)
                left << displayPath(item);
            item.replaced = false;
            item.swapped = false;
            item.keptMade = false;
        }
        item.file.discard();
        item.kept.discard();
        item.staged = false;
        item.keptMade = false;
    }
    QList<plat::StagedFile*> files;
    for (Item& item : items_)
        files.append(&item.file);
    plat::syncTargetFolders(files);
    for (qsizetype i = createdDirs_.size() - 1; i >= 0; --i)
        ::rmdir(native(createdDirs_[i]).constData());
    createdDirs_.clear();
    return left;
}
