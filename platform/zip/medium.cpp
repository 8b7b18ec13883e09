/*
 * Models a drive's storage as a host folder plus an optional capacity. mediumOf resolves a Windows
 * path through the platform configuration, and the Medium methods stat, measure and empty that
 * folder. A removable medium's free space is its capacity less the bytes already under its folder,
 * capped by the file system's own free space. Its identity is the folder's device and inode pair,
 * which differs once another medium is mounted or placed there.
 */
#include <plat/zip/medium.h>

#include <plat/core/config.h>
#include <plat/core/errors.h>
#include <plat/core/winpath.h>

#include <QFile>
#include <QFileInfo>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace plat::zip {

namespace {

QByteArray enc(const QString& s) { return QFile::encodeName(s); }

// Bytes held by the files under a folder (links are counted as links, never followed).
qint64 heldBytes(const QByteArray& dir)
{
    DIR* d = ::opendir(dir.constData());
    if (!d)
        return 0;
    qint64 total = 0;
    // Entries that cannot be stat'ed are skipped instead of failing the total.
    while (dirent* e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = dir + '/' + name;
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0)
            continue;
        // Because lstat is used, a link to a folder adds only its own size and is never descended
        // into.
        if (S_ISDIR(st.st_mode))
            total += heldBytes(path);
        else
            total += st.st_size;
    }
    ::closedir(d);
    return total;
}

} // namespace

bool Medium::present() const
{
    struct stat st {};
    return !hostFolder.isEmpty() && ::stat(enc(hostFolder).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

MediumId Medium::id() const
{
    struct stat st {};
    if (hostFolder.isEmpty() || ::stat(enc(hostFolder).constData(), &st) != 0)
        return {};
    return {st.st_dev, st.st_ino};
}

qint64 Medium::freeSpace() const
{
    struct statvfs vfs {};
    qint64 fsFree = -1;
    if (::statvfs(enc(hostFolder).constData(), &vfs) == 0)
        fsFree = qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
    if (!removable())
        return fsFree < 0 ? 0 : fsFree;
    // For example, a capacity of 1457664 with 400000 bytes held leaves 1057664, and holding more
    // than the capacity clamps to 0.
    const qint64 left = qMax<qint64>(0, capacity - heldBytes(enc(hostFolder)));
    return fsFree < 0 ? left : qMin(left, fsFree);
}

void Medium::clear(const std::function<bool(dev_t, ino_t)>& keep) const
{
    const QByteArray dir = enc(hostFolder);
    DIR* d = ::opendir(dir.constData());
    if (!d)
        return;
    while (dirent* e = ::readdir(d)) {
        const QByteArray path = dir + '/' + e->d_name;
        struct stat st {};
        // Only regular files directly at the root are removed; folders, links, "." and ".." all
        // fail S_ISREG.
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (keep && keep(st.st_dev, st.st_ino))
            continue;
        ::unlink(path.constData());
    }
    ::closedir(d);
}

Medium mediumOf(const QString& winPath)
{
    Medium m;
    const QString drive = extractFileDrive(winPath);
    const PlatformConfig& cfg = config();
    // Only a two-character drive such as "A:" can name a removable medium, and its letter is
    // upper-cased before the lookup.
    if (drive.size() == 2 && drive[1] == u':') {
        const QChar letter = drive[0].toUpper();
        if (cfg.removable.contains(letter)) {
            m.capacity = cfg.removable.value(letter);
            m.hostFolder = cfg.drives.value(letter);
            return m;
        }
    }
    // A path that cannot be mapped to the host gives an empty folder, which present() reports as
    // absent.
    try {
        m.hostFolder = QFileInfo(hostPath(winPath)).path();
    } catch (const FileError&) {
        m.hostFolder.clear();
    }
    return m;
}

} // namespace plat::zip
