#include <plat/core/staging.h>
#include <plat/core/stagingdetail.h>

#include <plat/core/errors.h>
#include <plat/core/winpath.h>

#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::staging {

namespace {

constexpr char kOwnerTag[] = "lum";
constexpr char kOldKeptSuffix[] = ".~luold";
constexpr time_t kOldLeftoverAge = 3600;

// Field 22 of /proc/<pid>/stat: when the process started, in clock ticks after boot. Empty when
// there is no such process.
QByteArray startTimeOf(pid_t pid)
{
    const QByteArray stat = readSmallFile(QByteArray("/proc/" + QByteArray::number(pid) + "/stat").constData());
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    // After the command's closing parenthesis come fields 3, 4, ...
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    return fields.size() > 19 ? fields[19] : QByteArray();
}

// A host name as it may stand in a file name beside "~" separators.
QByteArray encodedHost()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0])
        return "localhost";
    QByteArray out;
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-')
            out += char(c);
        else
            out += '%' + QByteArray::number(c, 16).rightJustified(2, '0');
    }
    return out.left(64);
}

} // namespace

QByteArray readSmallFile(const char* path)
{
    QByteArray out;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return out;
    char buf[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        out.append(buf, got);
    }
    ::close(fd);
    return out;
}

const Identity& self()
{
    static std::mutex m;
    static Identity id;
    std::lock_guard lock(m);
    if (id.pid != ::getpid()) {
        id.pid = ::getpid();
        id.host = encodedHost();
        id.boot = readSmallFile("/proc/sys/kernel/random/boot_id").trimmed().replace('-', "");
        if (id.boot.isEmpty())
            id.boot = "0";
        id.start = startTimeOf(id.pid);
        if (id.start.isEmpty())
            id.start = "0";
        id.prefix = QByteArray(kOwnerTag) + '~' + id.host + '~' + id.boot + '~' + QByteArray::number(id.pid) + '~'
                    + id.start + '~';
    }
    return id;
}

QByteArray randomPart()
{
    return QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
}

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray stagingOf(const QByteArray& folder)
{
    return (folder.endsWith('/') ? folder : folder + '/') + kStagingFolder;
}

namespace {

bool allOf(const QByteArray& s, bool (*ok)(char))
{
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (!ok(c))
            return false;
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); }
bool isAlnum(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A name in a staging folder that this host's sweep may remove: one of ours whose process is
// gone (another boot, no such process, or another process under its id).
bool isDeadOwnersFile(const QByteArray& name)
{
    const QList<QByteArray> f = name.split('~');
    if (f.size() != 6 || f[0] != kOwnerTag || !allOf(f[2], isHex) || !allOf(f[3], isDigit) || !allOf(f[4], isDigit)
        || !allOf(f[5], isHex))
        return false;
    const Identity& me = self();
    // Without /proc nothing can be told of another process: everything is kept.
    if (f[1] != me.host || me.start == "0")
        return false;
    if (f[2] != me.boot)
        return true;
    bool ok = false;
    const long pid = f[3].toLong(&ok);
    if (!ok || pid <= 0)
        return false;
    if (pid == me.pid && f[4] == me.start)
        return false;
    const QByteArray start = startTimeOf(pid_t(pid));
    return start.isEmpty() || start != f[4];
}

// "name.~" and six letters or digits (mkstemp's), or "name.~luold".
bool isOldLeftoverName(const QByteArray& name)
{
    if (name.size() > qsizetype(sizeof kOldKeptSuffix) - 1 && name.endsWith(kOldKeptSuffix))
        return true;
    const qsizetype n = name.size();
    return n > 8 && name[n - 8] == '.' && name[n - 7] == '~' && allOf(name.right(6), isAlnum);
}

// Removes the regular files of a folder (never a link or a folder) whose name `named` picks and
// whose status `due` then picks.
template <typename Named, typename Due>
void removeFiles(const QByteArray& folder, Named named, Due due)
{
    DIR* d = ::opendir(folder.constData());
    if (!d)
        return;
    const int dfd = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
        if (!named(QByteArray(e->d_name)))
            continue;
        struct stat st {};
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && due(st))
            ::unlinkat(dfd, e->d_name, 0);
    }
    ::closedir(d);
}

// Removes the dead owners' files of one staging folder, and the folder when that empties it.
void sweepStaging(const QByteArray& folder)
{
    const QByteArray staging = stagingOf(folder);
    removeFiles(staging, isDeadOwnersFile, [](const struct stat&) { return true; });
    ::rmdir(staging.constData());
}

std::mutex sweptMutex;

QSet<QByteArray>& sweptFolders()
{
    static QSet<QByteArray> s;
    return s;
}

} // namespace

void sweepOnce(const QByteArray& folder)
{
    {
        std::lock_guard lock(sweptMutex);
        if (sweptFolders().contains(folder))
            return;
        sweptFolders().insert(folder);
    }
    sweepStaging(folder);
}

} // namespace plat::staging

namespace plat {

using namespace staging;

void sweepFolder(const QString& hostFolder)
{
    QByteArray folder = QFile::encodeName(hostFolder);
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    {
        std::lock_guard lock(sweptMutex);
        sweptFolders().insert(folder);
    }
    sweepStaging(folder);
    const time_t now = ::time(nullptr);
    removeFiles(folder, isOldLeftoverName,
                [now](const struct stat& st) { return st.st_mtime + kOldLeftoverAge <= now; });
}

void sweepWinFolder(const QString& winFolder)
{
    QString host;
    try {
        host = hostPath(winFolder);
    } catch (const Error&) {
        return;
    }
    struct stat st {};
    if (::stat(QFile::encodeName(host).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        sweepFolder(host);
}

} // namespace plat
