// The built program run as the host runs it: five launch arguments, the platform configuration,
// dialogs answered from LUMETRA_SCRIPT (with shell lines that swap the diskette in A: when a
// prompt comes) and a LUMETRA_TRANSCRIPT.
#include <plat/testkit/archivenames.h>
#include <plat/testkit/programrun.h>

#include <plat/zip/reader.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

class Process : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = env.drive('C') + "/Data";
        media = env.root() + "/media";
        QDir().mkpath(media + "/A");
        env.setConfig("Drives", "A", media + "/A");
        env.setConfig("Removable", "A", "1457664");
        QRandomGenerator g(7);
        for (int i = 0; i < 5; ++i) {
            QByteArray b(600000, Qt::Uninitialized);
            for (char& c : b)
                c = char(g.generate());
            env.writeFile(data + QString("/fi000%1.dat").arg(i), b);
        }
        env.writeFile(data + "/sy0001.dat", "system table");
        env.writeFile(data + "/pe0001.dat", "people");
        env.writeFile(data + "/Picture/h1.jpg", "picture");
        env.writeFile(data + "/Picture/m1.jpg", "member picture");
        env.writeFile(data + "/Picture/g1.jpg", "group picture");
    }

    using Result = plat::test::ProgramRun;
    Result run(const QStringList& args, const QStringList& script)
    {
        return plat::test::runProgram(env, qEnvironmentVariable("BACKUPKIT_EXE"), script, args, media);
    }

    // Every file and folder below a folder, hidden ones included: relative path and a digest of
    // the bytes ("/" ends a folder). Archives are named only (they carry times of their own).
    static QStringList state(const QString& root)
    {
        QStringList out;
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = QDir(root).relativeFilePath(path);
            if (it.fileInfo().isDir() || rel.endsWith(".zip")) {
                out << rel + (it.fileInfo().isDir() ? "/" : "");
                continue;
            }
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            out << rel + '|' + QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex();
        }
        out.sort();
        return out;
    }
    static QStringList entries(const QString& winPath) { return plat::test::archiveNames(winPath); }
    // Runs with the staging test hook: the process ends at the chosen point.
    Result runKilled(const QStringList& args, const QStringList& script, const QString& killAt)
    {
        plat::test::RunOptions o;
        o.environment = {{"LUMETRA_STAGING_KILL", killAt}};
        return plat::test::runProgram(env, qEnvironmentVariable("BACKUPKIT_EXE"), script, args, media, o);
    }

    plat::test::TestEnv env;
    QString data, media;
};

// No arguments: the conversion error box, no operation, and the window waits until it is closed
// (here by the exhausted script). A wrong operation number: its message, then the program ends
// by itself.
TEST_F(Process, ParameterFailures)
{
    const QString png = env.root() + "/backup.png";
    Result r = run({}, {"grab " + png});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.transcript, (QStringList{"error\tbackupkit\t'' is not a valid integer value\tOK (default)",
                                         "grab\tBackup-Restore\t" + png + "\tOK",
                                         "close\tBackup-Restore\t\tOK (default)"}));
    EXPECT_FALSE(QImage(png).isNull());

    r = run({"9", "0", "C:\\Data\\", "lumt", "lumt"}, {});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.transcript, QStringList{"message\tbackupkit\tParameter 1 must be between 1 and 8 - Process is aborting\tOK (default)"});
    EXPECT_TRUE(QDir(data).entryList({"*.zip"}).isEmpty());
}

// A backup over diskettes in A: and its restore, unattended: at each prompt a shell line takes
// the diskette out (keeping it as diskN) and puts the next one in.
TEST_F(Process, DisketteSetUnattended)
{
    const QStringList backupScript = {
        "shell mv A disk1 && mkdir A", "answer OK",
        "shell mv A disk2 && mkdir A", "answer OK"};
    Result r = run({"1", "1", "C:\\Data\\", "lumt", "lumt"}, backupScript);
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_GE(r.transcript.size(), 3);
    EXPECT_EQ(r.transcript.filter("Please insert Disk Number").size(), 2) << r.transcript.join('\n').toStdString();
    EXPECT_EQ(r.transcript.last(), "message\tbackupkit\tBackup Complete\tOK (default)");
    ASSERT_TRUE(QDir().rename(media + "/A", media + "/disk3"));
    ASSERT_TRUE(QDir().rename(media + "/disk1", media + "/A"));

    QDir(data).removeRecursively();
    QDir().mkpath(data);
    const QStringList restoreScript = {
        "shell mv A disk1 && mv disk3 A", "answer OK",   // the last disk first
        "shell mv A disk3 && mv disk1 A", "answer OK",   // disk 1
        "shell mv A disk1 && mv disk2 A", "answer OK",   // disk 2
        "shell mv A disk2 && mv disk3 A", "answer OK"};  // the pictures pass: the last disk again
    r = run({"5", "1", "C:\\Data\\", "lumt", ""}, restoreScript);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.transcript.last(), "message\tbackupkit\tRestore complete for data and pictures\tOK (default)")
        << r.transcript.join('\n').toStdString();
    EXPECT_EQ(QDir(data).entryList(QDir::Files).size(), 7);
    EXPECT_EQ(QDir(data + "/Picture").entryList(QDir::Files).size(), 3);
    QFile pic(data + "/Picture/h1.jpg");
    ASSERT_TRUE(pic.open(QIODevice::ReadOnly));
    EXPECT_EQ(pic.readAll(), "picture");
}

// A restore killed while it extracts (at the prompt for the second diskette) leaves nothing in the
// data folder: the next folder backup takes exactly the tables, and one complete restore leaves
// exactly the folder that a restore without the kill leaves.
TEST_F(Process, KilledRestoreLeavesNothingBehind)
{
    const QStringList backupScript = {
        "shell mv A disk1 && mkdir A", "answer OK",
        "shell mv A disk2 && mkdir A", "answer OK"};
    Result r = run({"1", "0", "C:\\Data\\", "lumt", "lumt"}, backupScript);
    ASSERT_EQ(r.transcript.last(), "message\tbackupkit\tBackup Complete\tOK (default)");
    ASSERT_TRUE(QDir().rename(media + "/A", media + "/disk3"));
    ASSERT_TRUE(QDir().rename(media + "/disk1", media + "/A"));
    const QStringList before = state(data);

    r = run({"5", "0", "C:\\Data\\", "lumt", ""},
            {"shell mv A disk1 && mv disk3 A", "answer OK",   // the last disk first
             "shell mv A disk3 && mv disk1 A", "answer OK",   // disk 1
             "shell kill -9 $PPID"});                         // killed at the prompt for disk 2
    ASSERT_EQ(r.exitCode, -1);
    EXPECT_EQ(QDir(data).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QDir(data).entryList(QDir::Files, QDir::Name));
    for (const QString& line : state(data))
        EXPECT_TRUE(before.contains(line) || line.startsWith(".lumetra-staging")) << line.toStdString();

    r = run({"3", "0", "C:\\Data\\", "check", "lumt"}, {});
    EXPECT_EQ(r.transcript.last(), "message\tbackupkit\tBackup Complete\tOK (default)");
    EXPECT_EQ(entries("C:\\Data\\check.zip"),
              (QStringList{"fi0000.dat", "fi0001.dat", "fi0002.dat", "fi0003.dat", "fi0004.dat", "pe0001.dat",
                           "sy0001.dat"}));
    QStringList expected = before;
    expected << "check.zip";
    expected.sort();
    EXPECT_EQ(state(data), expected);

    r = run({"5", "0", "C:\\Data\\", "lumt", ""},
            {"shell mv A disk1 && mv disk3 A", "answer OK",
             "shell mv A disk3 && mv disk1 A", "answer OK",
             "shell mv A disk1 && mv disk2 A", "answer OK"});
    EXPECT_EQ(r.transcript.last(), "message\tbackupkit\tRestore Complete\tOK (default)")
        << r.transcript.join('\n').toStdString();
    EXPECT_EQ(state(data), expected);
}

// A folder backup or restore killed at chosen points of its writing (the first file begun, a file
// half written, the first and a middle rename into place), then run once more whole: the data
// folder holds exactly what one run without the kill leaves.
TEST_F(Process, KilledAtAnyPointThenOneCompleteRun)
{
    const QStringList backup = {"3", "0", "C:\\Data\\", "lumt", "lumt"};
    const QStringList restore = {"7", "0", "C:\\Data\\", "lumt", ""};
    Result r = run(backup, {});
    ASSERT_EQ(r.transcript.last(), "message\tbackupkit\tBackup Complete\tOK (default)");
    const QStringList backedUp = state(data);
    const QStringList archived = entries("C:\\Data\\lumt.zip");
    ASSERT_EQ(archived.size(), 7);

    const struct { const char* name; bool isBackup; const char* killAt; } cases[] = {
        {"backup, archive begun", true, "open:1"},
        {"backup, archive half written", true, "write:1"},
        {"backup, archive about to replace the old one", true, "rename:1"},
        {"restore, first file begun", false, "open:1"},
        {"restore, fourth file begun", false, "open:4"},
        {"restore, before the first rename", false, "rename:1"},
        {"restore, four of seven in place", false, "rename:5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The tables changed since the backup: a restore must bring every one back.
        if (!c.isBackup)
            for (int i = 0; i < 5; ++i)
                env.writeFile(data + QString("/fi000%1.dat").arg(i), "changed since the backup");
        const QStringList args = c.isBackup ? backup : restore;
        r = runKilled(args, {}, c.killAt);
        ASSERT_EQ(r.exitCode, -1);
        EXPECT_TRUE(QDir(data + "/.lumetra-staging").exists());
        r = run(args, {});
        EXPECT_EQ(r.transcript.last(), c.isBackup ? "message\tbackupkit\tBackup Complete\tOK (default)"
                                                  : "message\tbackupkit\tRestore Complete\tOK (default)");
        EXPECT_EQ(state(data), backedUp);
        EXPECT_EQ(entries("C:\\Data\\lumt.zip"), archived);
    }
}

// What killed runs of earlier releases left beside the tables (a restore's partial table, a
// backup's unfinished archive) is neither backed up nor kept once it has lain there an hour; a
// fresh one is left alone (a run of an earlier release may still be writing it).
TEST_F(Process, EarlierReleasesLeftoversAreNotBackedUp)
{
    env.writeFile(data + "/fi0001.dat.~YIsJK7", "part of a table");
    env.writeFile(data + "/lumt.zip.~a1B2c3", "part of an archive");
    env.writeFile(data + "/fi0002.dat.~Fresh1", "being written");
    const QDateTime twoHoursAgo = QDateTime::currentDateTime().addSecs(-7200);
    for (const char* name : {"fi0001.dat.~YIsJK7", "lumt.zip.~a1B2c3"}) {
        QFile f(data + '/' + name);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(twoHoursAgo, QFileDevice::FileModificationTime));
    }
    const Result r = run({"3", "0", "C:\\Data\\", "lumt", "lumt"}, {});
    EXPECT_EQ(r.transcript.last(), "message\tbackupkit\tBackup Complete\tOK (default)");
    EXPECT_EQ(entries("C:\\Data\\lumt.zip"),
              (QStringList{"fi0000.dat", "fi0001.dat", "fi0002.dat", "fi0002.dat.~Fresh1", "fi0003.dat",
                           "fi0004.dat", "pe0001.dat", "sy0001.dat"}));
    EXPECT_FALSE(QFile::exists(data + "/fi0001.dat.~YIsJK7"));
    EXPECT_FALSE(QFile::exists(data + "/lumt.zip.~a1B2c3"));
    EXPECT_TRUE(QFile::exists(data + "/fi0002.dat.~Fresh1"));
}

} // namespace
