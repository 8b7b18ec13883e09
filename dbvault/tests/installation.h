#pragma once
// A generated installation in a scratch drive map, and dbvault run on it as a process.
//
// Drive C: holds the Windows folder (lum.ini naming C:\Vavid for all three folders) and the
// program folder C:\Vavid, which is also the base folder: Qel.ini (a set-up station, version
// 500), NewQel.ini (801), the report dictionary, help caches, the shipped libraries under their
// transport names, the demo folder DEMO (a data folder itself, with the templates and
// Picture\NoPict.jpg) and the data folders:
//   !First  sorts before "."; backed up and refreshed
//   Data    the main data folder; no sy0010 from elsewhere
//   Empty   no sy0001.dat: cleaned up by the second pass only
//   Held    synodv1.zip: no backup
//   NoPe    no pe0053.dat: no backup
//   Second  has its own sy0150
// Every file holds its own path as text, so a copied file shows where it came from.
#include <plat/testkit/programrun.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>

namespace dbtest {

using Tree = QMap<QString, QByteArray>;

struct Options {
    QString workingDir;        // host folder; the scratch root when empty
    qint64 fileSizeLimit = 0;  // bytes a file of the process may reach; 0: no limit
};

class Installation : public ::testing::Test {
protected:
    void SetUp() override
    {
        c("Windows/lum.ini", "[Lumetra]\r\nInstallSynod=C:\\Vavid\r\nServerSynod=C:\\Vavid\\Data\r\nBaseSynod=C:\\Vavid\r\n");
        c("Vavid/Qel.ini", "[General]\r\nDataPathname=:C:Vavid/Data/\r\nPicturePath=C:\\Pics\r\nVersion=500\r\n");
        c("Vavid/NewQel.ini", "[General]\r\nVersion=801\r\n");
        for (const char* f : {"Lumt_rpt.dic", "rtsynod.gid", "ansbook.map", "Get Started.gid", "lumrt01.dl_",
                              "qel.ft_", "qel.tl_", "qelfield.tl_", "qelrfld.tl_", "qelvba.dl_", "qelvba.tl_",
                              "lumrt14.dl_", "qelvba.dll", "wexo.exe"})
            own(QStringLiteral("Vavid/") + f);
        for (const char* t : {"sy0130", "sy0001", "sy0145", "sy0008", "sy0002", "sy0150", "pe0053", "fi0001"})
            pair(QStringLiteral("Vavid/DEMO/") + t);
        own("Vavid/DEMO/Picture/NoPict.jpg");
        // The data folders: their own tables, obsolete tables and old file tables.
        for (const char* d : {"!First", "Data", "Held", "NoPe", "Second"}) {
            const QString dir = QStringLiteral("Vavid/") + d + '/';
            for (const char* t : {"sy0001", "sy0130", "sy0145", "Fi0001", "Fi0002", "fi0013", "ws_atten"})
                pair(dir + t);
            own(dir + "sy0125.dat");
            own(dir + "fi0020.dat");
            own(dir + "notes.txt");
        }
        pair("Vavid/Data/sy0010");
        for (const char* d : {"!First", "Data", "Held", "Second"})
            own(QStringLiteral("Vavid/") + d + "/pe0053.dat");
        own("Vavid/Held/synodv1.zip");
        pair("Vavid/Second/sy0150");
        pair("Vavid/Empty/Fi0001");
        pair("Vavid/Empty/wk1031");
        own("Vavid/Empty/notes.txt");
    }

    // Files of the fixture, by host path under drive C: (or another drive: "F:/...").
    QString host(const QString& rel) const
    {
        if (rel.size() > 1 && rel[1] == ':')
            return env.drive(rel[0]) + '/' + rel.mid(3);
        return env.drive('C') + '/' + rel;
    }
    void c(const QString& rel, const QByteArray& bytes) const { env.writeFile(host(rel), bytes); }
    // A file that holds its own path.
    void own(const QString& rel) const { c(rel, rel.toUtf8()); }
    void pair(const QString& relWithoutExt) const
    {
        own(relWithoutExt + ".dat");
        own(relWithoutExt + ".idx");
    }
    QByteArray read(const QString& rel) const
    {
        QFile f(host(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    bool exists(const QString& rel) const { return QFileInfo::exists(host(rel)); }

    // Every file under a folder: relative path (with "/") -> content.
    Tree tree(const QString& rel = "Vavid") const
    {
        Tree t;
        const QString root = host(rel);
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            t.insert(path.mid(root.size() + 1), f.readAll());
        }
        return t;
    }

    using Result = plat::test::ProgramRun;
    Result run(const QStringList& args, const QStringList& script = {}, const Options& o = Options())
    {
        plat::test::RunOptions ro;
        ro.timeoutMs = 120000;
        if (o.fileSizeLimit > 0) {
            // A full file system: writes past the limit fail (the signal that would end the
            // process is ignored), whoever runs the test.
            const rlim_t limit = rlim_t(o.fileSizeLimit);
            ro.childSetup = [limit] {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit r{limit, limit};
                ::setrlimit(RLIMIT_FSIZE, &r);
            };
        }
        return plat::test::runProgram(env, qEnvironmentVariable("DBVAULT_EXE"), script, args,
                                      o.workingDir.isEmpty() ? env.root() : o.workingDir, ro);
    }

    // The names in an archive (unzip -Z1), after unzip -t has found it sound.
    QStringList zipNames(const QString& rel) const
    {
        QProcess test;
        test.start("unzip", {"-tqq", host(rel)});
        test.waitForFinished(60000);
        if (test.exitStatus() != QProcess::NormalExit || test.exitCode() != 0)
            return {"<unzip -t failed: " + QString::fromUtf8(test.readAllStandardOutput() + test.readAllStandardError()) + ">"};
        QProcess list;
        list.start("unzip", {"-Z1", host(rel)});
        list.waitForFinished(60000);
        QStringList names = QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        names.sort(Qt::CaseInsensitive);
        return names;
    }

    plat::test::TestEnv env;
};

inline const QString kDictionary =
    "message\tdbvault\tReport Writer exists on this machine. Modified Reports will need to be imported in "
    "Report Writer.\tOK (default)";

} // namespace dbtest
