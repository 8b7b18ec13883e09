// The clean-up of one data folder and the copies of single table files into it.
#include "InitChk.h"

#include <plat/core/errors.h>
#include <plat/core/ini.h>
#include <plat/core/staging.h>
#include <plat/core/winpath.h>
#include <plat/core/wintext.h>
#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace InitChk {

namespace {

const QString kGeneral = QStringLiteral("General");
const QString kDefaultVersion = QStringLiteral("500");
constexpr size_t kCopyBuffer = 8192;

QString readVersion(const UpgradeRun& run, const QString& file)
{
    return plat::IniFile(run.station.ProgramFolder + u'\\' + file)
        .readString(kGeneral, QStringLiteral("Version"), kDefaultVersion);
}

// The host path of a Windows path, or empty when its drive or share is not there.
QString hostOf(const QString& winPath)
{
    try {
        return plat::hostPath(winPath);
    } catch (const plat::FileError&) {
        return QString();
    }
}

// Two paths of one file: the same file on disk, or, where neither is there, the same name (the
// main data folder's missing sy0010.idx is still its own template, not a failed copy).
bool sameFile(const QString& a, const QString& b)
{
    const QString ha = hostOf(a), hb = hostOf(b);
    if (ha.isEmpty() || hb.isEmpty())
        return false;
    struct stat sa {}, sb {};
    const bool hasA = ::stat(QFile::encodeName(ha).constData(), &sa) == 0;
    const bool hasB = ::stat(QFile::encodeName(hb).constData(), &sb) == 0;
    if (hasA && hasB)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return !hasA && !hasB && QDir::cleanPath(ha).compare(QDir::cleanPath(hb), Qt::CaseInsensitive) == 0;
}

int openSource(const QString& source)
{
    const QString host = hostOf(source);
    if (host.isEmpty() || !plat::fileExists(source))
        return -1;
    return ::open(QFile::encodeName(host).constData(), O_RDONLY | O_CLOEXEC);
}

// Copies an open source into a file staged for target; false when the target may not be written
// or the copy does not complete (nothing is then left behind). A target that is replaced keeps
// its permissions.
bool copyInto(int in, const QString& target, plat::StagedFile& out)
{
    const QString host = hostOf(target);
    if (host.isEmpty() || plat::directoryExists(target) || (plat::fileExists(target) && plat::isReadOnly(target)))
        return false;
    struct stat st {};
    const mode_t mode =
        ::stat(QFile::encodeName(host).constData(), &st) == 0 ? st.st_mode & 07777 : plat::newFileMode();
    if (!out.open(host, mode))
        return false;
    // The buffer comes from the heap for each copy.
    const std::unique_ptr<char[]> buffer(new char[kCopyBuffer]);
    for (;;) {
        const ssize_t got = ::read(in, buffer.get(), kCopyBuffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || (got > 0 && !out.write(buffer.get(), size_t(got)))) {
            out.discard();
            return false;
        }
        if (got == 0)
            return out.close();
    }
}

void showCopyFailure(const QString& source, const QString& target)
{
    plat::showMessage(QStringLiteral("Could not copy the file ") + source + QStringLiteral(" to ") + target);
}

// One table file on its way from its template into a folder: sy0010 comes from the main data
// folder, every other one from the demo folder. The template is copied into a file staged beside
// the target; commitCopy puts it in place. A target that may not be written is kept.
struct StagedCopy {
    QString source, target;
    plat::StagedFile copy;
    bool oneFile = false;    // source and target are one file: nothing to do
    bool staged = false;     // the complete copy is staged
};

StagedCopy stageCopy(const UpgradeRun& run, const QString& folder, const QString& name)
{
    StagedCopy c;
    const bool fromDataFolder = name == QLatin1String("sy0010.dat") || name == QLatin1String("sy0010.idx");
    c.source = fromDataFolder ? run.station.DataFolder + u'\\' + name
                              : run.station.ProgramFolder + QStringLiteral("\\demo\\") + name;
    c.target = folder + u'\\' + name;
    c.oneFile = sameFile(c.source, c.target);
    if (c.oneFile)
        return c;
    const int in = openSource(c.source);
    if (in < 0)
        return c;
    const plat::WaitCursor busy;
    c.staged = copyInto(in, c.target, c.copy);
    ::close(in);
    return c;
}

// Puts a staged copy in place over its target; false (and the copy removed) when it was not
// staged or cannot be put in place.
bool commitCopy(StagedCopy& c)
{
    return c.staged && c.copy.commit();
}

} // namespace

const QStringList& ObsoleteTables()
{
    static const QStringList tables{
        QStringLiteral("fi0013"), QStringLiteral("wp1055"), QStringLiteral("fi1005"), QStringLiteral("wp1020"),
        QStringLiteral("wkp044"), QStringLiteral("wk9921"), QStringLiteral("wf0100"), QStringLiteral("wkf005"),
        QStringLiteral("wkf505"), QStringLiteral("ws_atten"), QStringLiteral("sy0910"), QStringLiteral("wk0067"),
        QStringLiteral("wk0070"), QStringLiteral("ws1012"), QStringLiteral("wk1031")};
    return tables;
}

const QStringList& HelpCaches()
{
    static const QStringList caches{QStringLiteral("rtsynod.gid"),     QStringLiteral("rtsynod.map"),
                                    QStringLiteral("ansbook.gid"),     QStringLiteral("ansbook.map"),
                                    QStringLiteral("Get Started.gid"), QStringLiteral("Get Started.map")};
    return caches;
}

bool VersionLower(const QString& oldVersion, const QString& newVersion)
{
    const QByteArray a = plat::toAnsi(oldVersion), b = plat::toAnsi(newVersion);
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return uchar(a[i]) < uchar(b[i]);
    return a.size() < b.size();
}

QString OldVersion(const UpgradeRun& run) { return readVersion(run, QStringLiteral("Qel.ini")); }

QString NewVersion(const UpgradeRun& run) { return readVersion(run, QStringLiteral("NewQel.ini")); }

void DeleteTablePair(const QString& path)
{
    plat::deleteFile(path + QStringLiteral(".dat"));
    plat::deleteFile(path + QStringLiteral(".idx"));
}

void CleanDataDirectory(const UpgradeRun& run, const QString& folder)
{
    const plat::WaitCursor busy;
    plat::sweepWinFolder(folder);
    for (const QString& table : ObsoleteTables())
        DeleteTablePair(folder + u'\\' + table);

    // Read at every call: every clean-up of a run compares the same two versions, since the new
    // one is copied into Qel.ini only after both passes.
    const QString oldVersion = OldVersion(run);
    if (VersionLower(oldVersion, NewVersion(run))) {
        // Each old file table is set aside whole, .dat then .idx. When either new name is taken
        // already (an earlier run set a table aside) or a rename fails, the table stays whole
        // under its name: a table whose two files carry different names is lost to the host.
        struct Aside { const char* from; const char* to; };
        for (const Aside& a : {Aside{"Fi0001", "fi1v"}, Aside{"Fi0002", "fi2v"}}) {
            const QString from = folder + u'\\' + QLatin1String(a.from);
            const QString to = folder + u'\\' + QLatin1String(a.to) + oldVersion;
            const QString dat = QStringLiteral(".dat"), idx = QStringLiteral(".idx");
            const bool hasDat = plat::fileExists(from + dat), hasIdx = plat::fileExists(from + idx);
            if ((!hasDat && !hasIdx) || plat::fileExists(to + dat) || plat::fileExists(to + idx))
                continue;
            if (hasDat && !plat::renameFile(from + dat, to + dat))
                continue;
            if (hasIdx && !plat::renameFile(from + idx, to + idx) && hasDat)
                plat::renameFile(to + dat, from + dat);
        }
    }

    for (const QString& cache : HelpCaches()) {
        const QString path = run.station.ProgramFolder + u'\\' + cache;
        if (plat::fileExists(path))
            plat::deleteFile(path);
    }
}

bool CopyFileBuffered(const QString& source, const QString& target)
{
    const plat::WaitCursor busy;
    // A file is not copied onto itself (that would empty it).
    const int in = sameFile(source, target) ? -1 : openSource(source);
    if (in < 0)
        return false;
    plat::StagedFile out;
    const bool ok = copyInto(in, target, out) && out.commit();
    ::close(in);
    return ok;
}

void RefreshFromDemo(const UpgradeRun& run, const QString& folder, const QString& name)
{
    StagedCopy copy = stageCopy(run, folder, name);
    if (!copy.oneFile && !commitCopy(copy))
        showCopyFailure(copy.source, copy.target);
}

void RefreshTable(const UpgradeRun& run, const QString& folder, const QString& table)
{
    StagedCopy copies[] = {stageCopy(run, folder, table + QStringLiteral(".dat")),
                           stageCopy(run, folder, table + QStringLiteral(".idx"))};
    bool ready = true;
    for (const StagedCopy& c : copies)
        ready = ready && (c.oneFile || c.staged);
    // Both files are replaced, or neither: a failure keeps the folder's own table whole.
    for (StagedCopy& c : copies) {
        if (c.oneFile)
            continue;
        if (ready) {
            if (!commitCopy(c))
                showCopyFailure(c.source, c.target);
        } else {
            c.copy.discard();
            if (!c.staged)
                showCopyFailure(c.source, c.target);
        }
    }
}

} // namespace InitChk
