// The built program run as the host runs it: five launch arguments, the platform configuration,
// dialogs answered from LUMETRA_SCRIPT (with shell lines that swap the diskette in A: when a
// prompt comes) and a LUMETRA_TRANSCRIPT.
#include <plat/testkit/programrun.h>

#include <QDir>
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

} // namespace
