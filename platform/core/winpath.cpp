/*
 * Maps Windows-form paths onto the host file system and builds Windows-like file operations on
 * that mapping. parseFull turns a string into a FullPath, which is a drive, UNC share or host root
 * plus components, and reads the shared current-folder state for relative and drive-relative
 * forms. resolve then maps the root through the configured drive or share table and matches each
 * existing component without regard to case. The current-folder state is built on first use from
 * the process working folder, and detail::resetCurrentDir clears it. The file operations go
 * through tryHost, so an unmapped drive or share counts as a missing path.
 */
#include <plat/core/winpath.h>

#include <plat/core/config.h>
#include <plat/core/errors.h>
#include <plat/core/staging.h>
#include <plat/core/wildcard.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// An absolute path split into its root and its components.
struct FullPath {
    // Host marks a path given in host form with a leading "/"; its parts skip the Windows name
    // trimming, and text() writes them back with slashes.
    enum Kind { Drive, Unc, Host } kind = Drive;
    QChar drive;          // Drive: upper-case letter
    QString server, share; // Unc
    QStringList parts;

    QString root() const
    {
        switch (kind) {
        case Drive: return QString(drive) + u':';
        case Unc: return QStringLiteral("\\\\") + server + u'\\' + share;
        case Host: return QString();
        }
        return QString();
    }
    // Windows form, or a host path when the path came in as one.
    QString text() const
    {
        if (kind == Host)
            return u'/' + parts.join(u'/');
        // A drive root keeps its backslash ("C:\") because "C:" alone means that drive's current
        // folder to parseFull; a share root stays bare.
        if (kind == Drive && parts.isEmpty())
            return root() + u'\\';
        return parts.isEmpty() ? root() : root() + u'\\' + parts.join(u'\\');
    }
};

bool isSep(QChar c) { return c == u'\\' || c == u'/'; }

bool isLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Empty components are dropped, so doubled, leading and trailing separators vanish: "\a//b\" gives
// {"a","b"}. i runs one past the end so that the last component is flushed.
QStringList splitParts(QStringView s)
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= s.size(); ++i) {
        if (i == s.size() || isSep(s[i])) {
            if (i > start)
                out.append(s.mid(start, i - start).toString());
            start = i + 1;
        }
    }
    return out;
}

// "." and ".." are resolved on the text, as Windows does; trailing dots and blanks of a name
// are dropped (Windows ignores them: "name." is "name").
void appendParts(QStringList& parts, const QStringList& more, bool windowsNames)
{
    for (QString p : more) {
        if (p == u".")
            continue;
        if (p == u"..") {
            // ".." at the root is dropped silently, so "C:\..\x" becomes "C:\x".
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        if (windowsNames) {
            qsizetype n = p.size();
            // "name. ." trims to "name"; a component of dots and blanks only, such as "...",
            // disappears.
            while (n > 0 && (p[n - 1] == u'.' || p[n - 1] == u' '))
                --n;
            p.truncate(n);
            if (p.isEmpty())
                continue;
        }
        parts.append(p);
    }
}

// ready makes cwd() build the state on first use; perDrive lets "D:x" resolve against the folder
// last set on D: after the current folder has moved to another drive.
struct CwdState {
    bool ready = false;
    QString current;              // absolute, in text() form
    QMap<QChar, QString> perDrive; // last current folder on each drive
};

CwdState& cwd();
FullPath parseFull(const QString& path);

FullPath parseAbsolute(const QString& current)
{
    // The stored current folder is absolute, so parsing it never reads the current folder.
    return parseFull(current);
}

FullPath currentFull()
{
    return parseAbsolute(currentDir());
}

FullPath parseFull(const QString& path)
{
    FullPath f;
    const qsizetype n = path.size();
    // Two leading separators start a UNC path; with fewer than a server and a share it throws,
    // which parsePath and tryHost turn into false.
    if (n >= 2 && isSep(path[0]) && isSep(path[1])) {
        const QStringList p = splitParts(QStringView(path).mid(2));
        if (p.size() < 2)
            throw FileError(QStringLiteral("The network path %1 was not found.").arg(path));
        f.kind = FullPath::Unc;
        f.server = p[0];
        f.share = p[1];
        appendParts(f.parts, p.mid(2), true);
        return f;
    }
    if (n >= 1 && path[0] == u'/') {
        f.kind = FullPath::Host;
        appendParts(f.parts, splitParts(path), false);
        return f;
    }
    // With current folder "C:\Data", "c:x" gives C:\Data\x, while "d:x" uses D:'s remembered
    // folder, or D:\x when none is known.
    if (n >= 2 && path[1] == u':' && isLetter(path[0])) {
        const QChar d = path[0].toUpper();
        const QStringView rest = QStringView(path).mid(2);
        if (!rest.isEmpty() && isSep(rest[0])) {
            f.kind = FullPath::Drive;
            f.drive = d;
        } else {
            // Drive-relative: the current folder of that drive.
            CwdState& st = cwd();
            const FullPath cur = currentFull();
            if (cur.kind == FullPath::Drive && cur.drive == d)
                f = cur;
            else if (st.perDrive.contains(d))
                f = parseAbsolute(st.perDrive.value(d));
            else {
                f.kind = FullPath::Drive;
                f.drive = d;
            }
        }
        appendParts(f.parts, splitParts(rest), true);
        return f;
    }
    f = currentFull();
    // "\x" keeps only the root of the current drive or share; under a host-form current folder
    // there is no drive, so drive C is taken.
    if (n >= 1 && path[0] == u'\\') {
        // Root of the current drive or share.
        f.parts.clear();
        if (f.kind == FullPath::Host) {
            f.kind = FullPath::Drive;
            f.drive = u'C';
        }
    }
    appendParts(f.parts, splitParts(path), f.kind != FullPath::Host);
    return f;
}

QString cleanHost(const QString& p)
{
    return QDir::cleanPath(p);
}

// Drives and shares look up their configured host folder, shares by the upper-cased
// "\\server\share" text so case does not matter; an unknown root throws FileError naming it.
QString baseFolder(const FullPath& f, const QString& original)
{
    const PlatformConfig& cfg = config();
    if (f.kind == FullPath::Host)
        return QStringLiteral("/");
    if (f.kind == FullPath::Drive) {
        const auto it = cfg.drives.constFind(f.drive);
        if (it == cfg.drives.constEnd())
            throw FileError(QStringLiteral("Drive %1: does not exist (%2).").arg(f.drive, original));
        return it.value();
    }
    const QString key = (QStringLiteral("\\\\") + f.server + u'\\' + f.share).toUpper();
    const auto it = cfg.shares.constFind(key);
    if (it == cfg.shares.constEnd())
        throw FileError(QStringLiteral("The network path %1 was not found.").arg(f.root()));
    return it.value();
}

bool existsHost(const QString& host)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(host).constData(), &st) == 0;
}

// The name of an entry of `dir` that equals `name` without regard to case; the exact spelling
// wins, then the first in plain order. Empty when there is none.
QString matchEntry(const QString& dir, const QString& name)
{
    // An exact spelling on disk needs no scan. Otherwise the smallest case-insensitive match in
    // plain QString order wins, whatever readdir's order: for "data", "DATA" beats "Data".
    if (existsHost(dir + u'/' + name))
        return name;
    DIR* d = ::opendir(QFile::encodeName(dir).constData());
    if (!d)
        return QString();
    QString best;
    while (dirent* e = ::readdir(d)) {
        const QString entry = QFile::decodeName(e->d_name);
        if (entry == u"." || entry == u"..")
            continue;
        if (entry.compare(name, Qt::CaseInsensitive) == 0 && (best.isEmpty() || entry < best))
            best = entry;
    }
    ::closedir(d);
    return best;
}

// Once a component is missing, later ones cannot exist, so matching stops and the remaining parts
// keep the case given: C:\Data\NEW\a.txt with no NEW folder keeps "NEW" and "a.txt".
QString resolve(const FullPath& f, const QString& original)
{
    QString host = cleanHost(baseFolder(f, original));
    bool exists = true;
    for (const QString& part : f.parts) {
        QString name = part;
        if (exists) {
            const QString found = matchEntry(host, part);
            if (found.isEmpty())
                exists = false;
            else
                name = found;
        }
        host = host == u"/" ? u'/' + name : host + u'/' + name;
    }
    return host;
}

bool statHost(const QString& host, struct stat& st)
{
    return ::stat(QFile::encodeName(host).constData(), &st) == 0;
}

// hostPath that answers "no such path" instead of throwing for an unmapped drive or share.
bool tryHost(const QString& win, QString& host)
{
    try {
        host = hostPath(win);
        return true;
    } catch (const FileError&) {
        return false;
    }
}

bool isReadOnlyHost(const QString& host)
{
    struct stat st {};
    return statHost(host, st) && (st.st_mode & 0222) == 0;
}

// An empty mask takes every name.
bool maskMatches(const QString& mask, const QString& name)
{
    return mask.isEmpty() || wildcardMatches(mask, name);
}

// An unmapped or unreadable folder lists as empty. Each entry is checked with stat, which follows
// links, and kept only when being a folder equals dirs; the mask filters files only.
QStringList listEntries(const QString& winDir, const QString& mask, bool dirs)
{
    QString host;
    if (!tryHost(winDir, host))
        return {};
    DIR* d = ::opendir(QFile::encodeName(host).constData());
    if (!d)
        return {};
    QStringList out;
    while (dirent* e = ::readdir(d)) {
        const QString name = QFile::decodeName(e->d_name);
        // The staging folder of unfinished files is no folder of the programs'.
        if (name == u"." || name == u".." || isStagingFolderName(name))
            continue;
        struct stat st {};
        if (!statHost(host + u'/' + name, st) || bool(S_ISDIR(st.st_mode)) != dirs)
            continue;
        if (dirs || maskMatches(mask, name))
            out.append(name);
    }
    ::closedir(d);
    // Case-insensitive order with a case-sensitive tiebreak gives a fixed order: "a", then "B",
    // then "b".
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return out;
}

qsizetype lastDelimiter(const QString& delims, const QString& s)
{
    for (qsizetype i = s.size() - 1; i >= 0; --i)
        if (delims.contains(s[i]))
            return i;
    return -1;
}

// The colon delimits, so "C:x" splits into "C:" and "x"; kExtDelims adds the dot so the extension
// search stops at the last folder boundary.
const QString kPathDelims = QStringLiteral("\\/:");
const QString kExtDelims = QStringLiteral(".\\/:");

CwdState& cwdState()
{
    static CwdState st;
    return st;
}

CwdState& cwd()
{
    CwdState& st = cwdState();
    if (!st.ready) {
        st.ready = true;
        // The working folder in the drive map's form, or the host path itself when it lies under
        // no mapped drive or share: files named relative to it stay in that folder.
        st.current = winPath(QDir::currentPath());
        // Only a drive form is remembered per drive; a share or host form has no letter.
        if (st.current.size() >= 2 && st.current[1] == u':')
            st.perDrive.insert(st.current[0].toUpper(), st.current);
    }
    return st;
}

} // namespace

namespace detail {
// Called when the configuration is reloaded: the current folder starts afresh.
void resetCurrentDir()
{
    // A fresh state has ready false, so the next cwd() call reads the working folder again.
    cwdState() = CwdState();
}
} // namespace detail

QString expandFileName(const QString& winPath)
{
    return parseFull(winPath).text();
}

bool parsePath(const QString& path, QString& full)
{
    if (path.isEmpty())
        return false;
    // Characters Windows refuses are rejected before parsing; "C:\a:b" fails on its second colon.
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar ch = path[i];
        if (ch < u' ' || ch == u'*' || ch == u'?' || ch == u'<' || ch == u'>' || ch == u'|' || ch == u'"')
            return false;
        // A colon belongs only after a drive letter.
        if (ch == u':' && i != 1)
            return false;
    }
    try {
        const QString f = parseFull(path).text();
        // A host-form result is refused. The 128-character limit applies to the expanded form, so
        // a short relative name can fail under a deep current folder.
        if (f.startsWith(u'/') || f.size() >= 128)
            return false;
        full = f;
        return true;
    } catch (const FileError&) {
        return false;
    }
}

QString hostPath(const QString& winPath)
{
    if (winPath.isEmpty())
        throw FileError(QStringLiteral("The system cannot find the path specified."));
    return resolve(parseFull(winPath), winPath);
}

QString winPath(const QString& hostPath)
{
    const QString abs = cleanHost(QDir(QDir::currentPath()).absoluteFilePath(hostPath));
    const PlatformConfig& cfg = config();
    QString bestRoot;
    qsizetype bestLen = -1;
    QString rest;
    auto consider = [&](const QString& folder, const QString& root) {
        // Each mapped folder is tried as written and as its canonical path, so a mapping reached
        // through a symbolic link still matches; canonicalPath gives empty text for a missing
        // folder, which is skipped.
        for (const QString& f : {cleanHost(folder), QDir(folder).canonicalPath()}) {
            if (f.isEmpty())
                continue;
            qsizetype len = -1;
            QString r;
            if (abs == f) {
                len = f.size();
            } else if (abs.startsWith(f == u"/" ? f : f + u'/')) {
                len = f.size();
                r = abs.mid(f == u"/" ? 1 : f.size() + 1);
            }
            // Only a strictly longer prefix replaces the best, so on equal lengths the first
            // candidate tried keeps it, and drives are tried before shares.
            if (len > bestLen) {
                bestLen = len;
                bestRoot = root;
                rest = r;
            }
        }
    };
    for (auto it = cfg.drives.constBegin(); it != cfg.drives.constEnd(); ++it)
        consider(it.value(), QString(it.key()) + u':');
    for (auto it = cfg.shares.constBegin(); it != cfg.shares.constEnd(); ++it)
        consider(it.value(), it.key());
    if (bestLen < 0)
        return hostPath;
    QString r = rest;
    r.replace(u'/', u'\\');
    if (bestRoot.endsWith(u':'))
        return bestRoot + u'\\' + r;
    return r.isEmpty() ? bestRoot : bestRoot + u'\\' + r;
}

QString currentDir()
{
    return cwd().current;
}

// The resolved folder must exist, but the stored text is the parsed spelling, not the case found
// on disk. A drive folder also becomes that drive's remembered folder.
void setCurrentDir(const QString& winPath)
{
    const FullPath f = parseFull(winPath);
    const QString host = resolve(f, winPath);
    struct stat st {};
    if (!statHost(host, st) || !S_ISDIR(st.st_mode))
        throw FileError(QStringLiteral("The folder %1 does not exist.").arg(winPath));
    CwdState& s = cwd();
    s.current = f.text();
    if (f.kind == FullPath::Drive)
        s.perDrive.insert(f.drive, s.current);
}

bool fileExists(const QString& winPath)
{
    QString host;
    struct stat st {};
    // stat follows links, so a link to a file counts as a file and a dangling link as absent.
    return tryHost(winPath, host) && statHost(host, st) && !S_ISDIR(st.st_mode);
}

bool directoryExists(const QString& winPath)
{
    QString host;
    struct stat st {};
    return tryHost(winPath, host) && statHost(host, st) && S_ISDIR(st.st_mode);
}

// An existing folder makes mkdir fail, so the result is false; the 0777 mode is reduced by the
// process umask.
bool createDir(const QString& winPath)
{
    QString host;
    return tryHost(winPath, host) && ::mkdir(QFile::encodeName(host).constData(), 0777) == 0;
}

bool forceDirectories(const QString& winPath)
{
    QString host;
    if (winPath.isEmpty() || !tryHost(winPath, host))
        return false;
    if (directoryExists(winPath))
        return true;
    return QDir().mkpath(host);
}

bool isReadOnly(const QString& winPath)
{
    QString host;
    return tryHost(winPath, host) && isReadOnlyHost(host);
}

bool setReadOnly(const QString& winPath, bool readOnly)
{
    QString host;
    struct stat st {};
    if (!tryHost(winPath, host) || !statHost(host, st))
        return false;
    // Setting clears every write bit and keeps the rest; clearing adds only the owner's write bit:
    // 0444 becomes 0644, and 0640 becomes 0440.
    const mode_t mode = readOnly ? (st.st_mode & 07777 & ~mode_t(0222)) : ((st.st_mode & 07777) | S_IWUSR);
    return ::chmod(QFile::encodeName(host).constData(), mode) == 0;
}

bool deleteFile(const QString& winPath)
{
    QString host;
    struct stat st {};
    // Folders and files without any write bit are refused before unlinking, whatever the host
    // would allow.
    if (!tryHost(winPath, host) || !statHost(host, st) || S_ISDIR(st.st_mode) || (st.st_mode & 0222) == 0)
        return false;
    return ::unlink(QFile::encodeName(host).constData()) == 0;
}

// Like MoveFile: the target must not exist; a read-only source may be renamed.
bool renameFile(const QString& fromWin, const QString& toWin)
{
    QString from, to;
    if (!tryHost(fromWin, from) || !tryHost(toWin, to) || !existsHost(from))
        return false;
    // Both names resolve alike when the target differs from an existing file only in case, because
    // resolve matched it; the new spelling comes from the name as typed, so "a.txt" to "A.TXT"
    // renames in place.
    if (from == to) {
        // Only the case changes: the resolved target is the file itself.
        const QString given = extractFileName(excludeTrailingBackslash(toWin));
        to = QFileInfo(from).path() + u'/' + given;
        if (to == from)
            return true;
    } else if (existsHost(to)) {
        return false;
    }
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Like CopyFile: the copy keeps the source's attributes; a read-only target is not replaced.
bool copyFile(const QString& fromWin, const QString& toWin, bool failIfExists)
{
    QString from, to;
    struct stat st {};
    if (!tryHost(fromWin, from) || !tryHost(toWin, to) || !statHost(from, st) || S_ISDIR(st.st_mode))
        return false;
    struct stat dst {};
    // An existing target is refused when failIfExists is set, when it is a folder or read-only, or
    // when it resolves to the source itself.
    if (statHost(to, dst)) {
        if (failIfExists || S_ISDIR(dst.st_mode) || (dst.st_mode & 0222) == 0 || from == to)
            return false;
    }
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    StagedFile out;
    if (!out.open(to, st.st_mode & 07777))
        return false;
    bool ok = true;
    while (ok) {
        // Chunks of 1 MiB; an empty chunk ends the loop at end of file and on a read error alike,
        // and in.error() then separates the two.
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty())
            break;
        ok = out.write(chunk.constData(), size_t(chunk.size()));
    }
    return ok && in.error() == QFile::NoError && out.commit();
}

QStringList listFiles(const QString& winDir, const QString& mask)
{
    return listEntries(winDir, mask, false);
}

QStringList listDirs(const QString& winDir)
{
    return listEntries(winDir, QString(), true);
}

QString extractFilePath(const QString& path)
{
    return path.left(lastDelimiter(kPathDelims, path) + 1);
}

QString extractFileName(const QString& path)
{
    return path.mid(lastDelimiter(kPathDelims, path) + 1);
}

QString extractFileExt(const QString& path)
{
    const qsizetype i = lastDelimiter(kExtDelims, path);
    return i >= 0 && path[i] == u'.' ? path.mid(i) : QString();
}

QString extractFileDrive(const QString& path)
{
    if (path.size() >= 2 && path[1] == u':')
        return path.left(2);
    // The loop stops at the second separator after the leading pair: "\\srv\share\dir" gives
    // "\\srv\share", and with no further separator the whole text is returned.
    if (path.size() >= 2 && isSep(path[0]) && isSep(path[1])) {
        // Up to (not including) the separator that ends the share name.
        int seps = 0;
        qsizetype i = 2;
        for (; i < path.size(); ++i) {
            if (isSep(path[i]) && ++seps == 2)
                break;
        }
        return path.left(i);
    }
    return QString();
}

// With no extension the new one is appended: "a" with ".txt" gives "a.txt", and "a.b" with ""
// gives "a".
QString changeFileExt(const QString& path, const QString& ext)
{
    qsizetype i = lastDelimiter(kExtDelims, path);
    if (i < 0 || path[i] != u'.')
        i = path.size();
    return path.left(i) + ext;
}

QString includeTrailingBackslash(const QString& path)
{
    if (!path.isEmpty() && isSep(path.back()))
        return path;
    return path + u'\\';
}

QString excludeTrailingBackslash(const QString& path)
{
    if (!path.isEmpty() && isSep(path.back()))
        return path.chopped(1);
    return path;
}

QString programDir()
{
    QString dir;
    char buf[4096];
    // readlink adds no terminator, so exactly n bytes are taken; when it fails, the working folder
    // is used.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0)
        dir = QFileInfo(QFile::decodeName(QByteArray(buf, n))).path();
    else
        dir = QDir::currentPath();
    const QString w = winPath(dir);
    // A folder under no mapped drive stays a host path, and gets the host's separator.
    if (w.startsWith(u'/'))
        return w.endsWith(u'/') ? w : w + u'/';
    return includeTrailingBackslash(w);
}

} // namespace plat
