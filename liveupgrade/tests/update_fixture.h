#pragma once
// One updater run in process: the program folder C:\Lumetra and the data folder D:\Church\Data on
// scratch drives, the maker's update server on loopback, a launcher stand-in for wexo.exe that
// records its arguments and working folder, and the window with its launch arguments and
// scripted dialogs. Also a small zip writer (stored entries) that makes the archives, including
// broken ones.
#include "ftp_pas.h"

#include <plat/core/config.h>
#include <plat/core/ini.h>
#include <plat/core/winpath.h>
#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>
#include <plat/net/http.h>
#include <plat/testkit/httppeer.h>
#include <plat/testkit/testapp.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>
#include <zlib.h>

namespace lutest {

// One file of a test archive. A wrong CRC makes a damaged entry; `madeBy` is stored as given, and
// so are `attributes` unless 0 (then those of a DOS file or folder, read-only where asked).
struct ZipFile {
    QByteArray name;
    QByteArray data;
    bool badCrc = false;
    bool readOnly = false;   // stored with the read-only attribute
    quint16 madeBy = 20;
    quint32 attributes = 0;  // as given, when not 0
};

// A zip archive of stored (uncompressed) entries, names as given.
inline QByteArray makeZip(const QList<ZipFile>& files)
{
    auto u16 = [](QByteArray& b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&](QByteArray& b, quint32 v) { u16(b, quint16(v & 0xFFFF)); u16(b, quint16(v >> 16)); };
    QByteArray out, central;
    for (const ZipFile& f : files) {
        const quint32 crc = quint32(::crc32(0, reinterpret_cast<const Bytef*>(f.data.constData()), uInt(f.data.size())))
                            ^ (f.badCrc ? 0x5A5A5A5Au : 0u);
        const quint32 offset = quint32(out.size());
        const quint16 time = (12 << 11) | (30 << 5), date = ((2024 - 1980) << 9) | (3 << 5) | 15;
        u32(out, 0x04034b50); u16(out, 10); u16(out, 0); u16(out, 0); u16(out, time); u16(out, date);
        u32(out, crc); u32(out, quint32(f.data.size())); u32(out, quint32(f.data.size()));
        u16(out, quint16(f.name.size())); u16(out, 0);
        out += f.name;
        out += f.data;
        u32(central, 0x02014b50); u16(central, f.madeBy); u16(central, 10); u16(central, 0); u16(central, 0);
        u16(central, time); u16(central, date); u32(central, crc);
        u32(central, quint32(f.data.size())); u32(central, quint32(f.data.size()));
        u16(central, quint16(f.name.size())); u16(central, 0); u16(central, 0); u16(central, 0);
        u16(central, 0);
        u32(central, f.attributes ? f.attributes : f.name.endsWith('/') ? 0x10 : f.readOnly ? 0x21 : 0x20);
        u32(central, offset);
        central += f.name;
    }
    const quint32 at = quint32(out.size());
    out += central;
    u32(out, 0x06054b50); u16(out, 0); u16(out, 0); u16(out, quint16(files.size()));
    u16(out, quint16(files.size())); u32(out, quint32(central.size())); u32(out, at); u16(out, 0);
    return out;
}

// Every file and folder below a host folder, one line each: relative path, mode and bytes ("/"
// ends a folder). The data folder's download area Updates is left out unless asked for: it is the
// updater's own.
inline QStringList snapshot(const QString& root, bool withUpdates = false)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        if (!withUpdates && (rel == QLatin1String("Updates") || rel.startsWith(QLatin1String("Updates/"))))
            continue;
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        const QString mode = QString::number(st.st_mode & 07777, 8);
        if (it.fileInfo().isDir()) {
            out << rel + "/|" + mode;
        } else {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            out << rel + '|' + mode + '|' + QString::fromLatin1(f.readAll());
        }
    }
    out.sort();
    return out;
}

// The file names of a snapshot.
inline QStringList names(const QStringList& snapshot)
{
    QStringList out;
    for (const QString& line : snapshot)
        out << line.section('|', 0, 0);
    return out;
}

// The host stand-in for wexo.exe, configured as its launcher: a script that writes its working
// folder, then one line per argument, to `record` (whole, through a temporary file).
inline void installLauncher(plat::test::TestEnv& env, const QString& record)
{
    const QString launcher = env.root() + "/wexo.sh";
    const QByteArray r = QFile::encodeName(record);
    env.writeFile(launcher, "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > \"" + r + ".tmp\" && mv \""
                                + r + ".tmp\" \"" + r + "\"\n");
    QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.setConfig("Launchers", "wexo.exe", launcher);
}

// The stand-in's record (working folder, arguments), waited for until it appears; empty when it
// did not appear within `waitMs` (a check that the host was not started passes a short wait).
inline QStringList readLaunchRecord(const QString& record, int waitMs)
{
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(record) && t.elapsed() < waitMs)
        QThread::msleep(10);
    QFile f(record);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

class UpdateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { plat::test::ensureApp(QStringLiteral("liveupgrade")); }

    void SetUp() override
    {
        plat::App::resetQuitRequest();
        plat::http::setLoopbackOnly(true);
        // A stalled server fails a request within seconds; a loopback peer slowed by a loaded
        // machine does not.
        plat::http::setLimits({5000, 1, 3});
        env.setConfig("Servers", "Update", server.address());
        program = env.drive('C') + "/Lumetra";
        data = env.drive('D') + "/Church/Data";
        QDir().mkpath(program);
        QDir().mkpath(data);
        installLauncher(env, launchRecord());
        refusedBefore = plat::http::refusedConnections();
    }
    void TearDown() override
    {
        window.reset();
        plat::App::resetQuitRequest();
        plat::http::setLimits(plat::http::Limits{});
        EXPECT_EQ(plat::http::refusedConnections(), refusedBefore);
    }

    static inline const QStringList kArgs = {"C:\\Lumetra", "D:\\Church\\Data", "801", "KELDRUX", "Version9"};

    QString launchRecord() const { return env.root() + "/launched.txt"; }
    QStringList launched(int waitMs = 20000) const { return readLaunchRecord(launchRecord(), waitMs); }
    QStringList hostStarted() const { return {program, "C:\\Lumetra\\lumt_af.set"}; }

    void writeFile(const QString& hostPath, const QByteArray& bytes) const { env.writeFile(hostPath, bytes); }
    // A station on version 801: the host and its files in the program folder (with a stale copy
    // of a data file), Qel.ini, and the data folder's system table and a member table.
    void writeStation801() const
    {
        writeFile(program + "/wexo.exe", "old wexo 801");
        writeFile(program + "/lumt_frm.dic", "old form dictionary");
        writeFile(program + "/lumt_af.set", "af");
        writeFile(program + "/SY0001.DAT", "stale copy in the program folder");
        writeFile(program + "/Qel.ini", "[General]\r\nDataPathname=:D:Church/Data/\r\nVersion=801\r\n");
        writeFile(data + "/SY0001.DAT", "old system table");
        writeFile(data + "/fi0001.dat", "members");
    }
    QByteArray fileBytes(const QString& hostPath) const
    {
        QFile f(hostPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QString qelVersion() const
    {
        return plat::IniFile(QStringLiteral("C:\\Lumetra\\Qel.ini")).readString("General", "Version", "<none>");
    }
    void serveVersionInfo(const QByteArray& ini) const { server.setFixture("versioninfo.ini", ini); }

    // Creates the window and shows it; the first show runs the update. Returns when it is done.
    TUpdate_Form& run(const QStringList& script, const QStringList& args = kArgs)
    {
        QFile::remove(launchRecord());
        plat::App::resetQuitRequest();
        dialogs = std::make_unique<plat::ScriptedDialogs>(script);
        window = std::make_unique<TUpdate_Form>();
        window->setLaunchArguments(args);
        if (beforeRun)
            beforeRun(*window);
        window->show();
        QElapsedTimer t;
        t.start();
        while (!window->runFinished() && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_TRUE(window->runFinished());
        return *window;
    }
    // "kind|text|answer" of each dialog shown.
    QStringList shown() const
    {
        QStringList out;
        for (const auto& s : dialogs->shown())
            out << s.kind + '|' + s.text + '|' + s.answer;
        return out;
    }

public:
    plat::test::TestEnv env;
    lumtest::HttpPeer server;
    QString program, data;
    std::unique_ptr<plat::ScriptedDialogs> dialogs;
    std::unique_ptr<TUpdate_Form> window;
    std::function<void(TUpdate_Form&)> beforeRun;
    int refusedBefore = 0;
};

inline QString message(const QString& text, const QString& answer = "OK (default)") { return "message|" + text + "|" + answer; }
inline QString question(const QString& text, const QString& answer) { return "question|" + text + '|' + answer; }

// The two questions of a run that offers version 805 to a station on 801.
inline const QString kUpdateQuestion = "Newest Version is 805. Your system is on 801. Do you wish to Update?";
inline const QString kInstallQuestion = "System is ready to install software. Continue?";

} // namespace lutest
