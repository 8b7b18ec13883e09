// The built program run as the host runs it: five launch arguments, the platform configuration
// with the update server on loopback and the launcher stand-in, and the questions answered from
// LUMETRA_SCRIPT with a LUMETRA_TRANSCRIPT.
#include "update_fixture.h"

#include <plat/testkit/programrun.h>

#include <QElapsedTimer>
#include <QImage>

using namespace lutest;

namespace {

const QByteArray kVersionInfo =
    "[Version9]\r\nVersion=805\r\nZipFileName=lum_905u\r\n"
    "[Version11]\r\nCodeFiles=wexo.exe,lumt_frm.dic\r\nDataFiles=SY0001.DAT\r\n";

const QString kUpdate = "question\tConfirm\tNewest Version is 805. Your system is on 801. Do you wish to Update?\t";
const QString kInstall = "question\tConfirm\tSystem is ready to install software. Continue?\t";

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.setConfig("Servers", "Update", server.address());
        program = env.drive('C') + "/Lumetra";
        data = env.drive('D') + "/Church/Data";
        writeStation();
        installLauncher(env, env.root() + "/launched.txt");
        server.setFixture("versioninfo.ini", kVersionInfo);
        server.setFixture("lum_905u.zip", makeZip({{"wexo.exe", "new wexo 805"},
                                                   {"lumt_frm.dic", "new form dictionary"},
                                                   {"SY0001.DAT", "new system table"}}));
    }
    // The station on version 801, in folders made anew.
    void writeStation()
    {
        QDir(program).removeRecursively();
        QDir(data).removeRecursively();
        env.writeFile(program + "/wexo.exe", "old wexo 801");
        env.writeFile(program + "/lumt_frm.dic", "old form dictionary");
        env.writeFile(program + "/lumt_rpt.dic", "report dictionary");
        env.writeFile(program + "/Qel.ini", "[General]\r\nVersion=801\r\n");
        env.writeFile(data + "/SY0001.DAT", "old system table");
    }

    struct Result { int exitCode = -1; QStringList transcript; QStringList launched; };
    // `launchWaitMs`: how long to wait for the host stand-in's record; a run that starts the host
    // finds it as soon as it is written, one that must not start it waits this long in vain.
    // `killAt`: the staging test hook's point, where the run is to be killed.
    Result run(const QStringList& script, const QString& token = "KELDRUX", int launchWaitMs = 20000,
               const QString& killAt = {})
    {
        QFile::remove(env.root() + "/launched.txt");
        plat::test::RunOptions loopbackOnly;
        loopbackOnly.environment = {{"LUMETRA_NET_LOOPBACK_ONLY", "1"}};
        if (!killAt.isEmpty())
            loopbackOnly.environment.append({"LUMETRA_STAGING_KILL", killAt});
        const plat::test::ProgramRun p = plat::test::runProgram(
            env, qEnvironmentVariable("LIVEUPGRADE_EXE"), script,
            {"C:\\Lumetra", "D:\\Church\\Data", "801", token, "Version9"}, env.root(), loopbackOnly);
        Result r;
        r.exitCode = p.exitCode;
        r.transcript = p.transcript;
        r.launched = readLaunchRecord(env.root() + "/launched.txt", launchWaitMs);
        return r;
    }
    QByteArray file(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    plat::test::TestEnv env;
    lumtest::HttpPeer server;
    QString program, data;
};

TEST_F(ProcessTest, UpdatesAndStartsTheHost)
{
    const Result r = run({"answer Yes", "answer Yes"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.transcript, (QStringList{kUpdate + "Yes", kInstall + "Yes"}));
    EXPECT_EQ(r.launched, (QStringList{program, "C:\\Lumetra\\lumt_af.set"}));
    EXPECT_EQ(server.requests(), (QList<QByteArray>{"GET /downloads/versioninfo.ini HTTP/1.0",
                                                    "GET /downloads/lum_905u.zip HTTP/1.0"}));
    EXPECT_EQ(file(program + "/wexo.exe"), "new wexo 805");
    EXPECT_EQ(file(program + "/lumt_frm.dic"), "new form dictionary");
    EXPECT_EQ(file(data + "/SY0001.DAT"), "new system table");
    EXPECT_EQ(file(program + "/Qel.ini"), "[General]\r\nVersion=805\r\n");
    EXPECT_EQ(file(program + "/lumt_801.dic"), "report dictionary");
    EXPECT_FALSE(QFile::exists(program + "/lumt_rpt.dic"));
}

TEST_F(ProcessTest, DeclinedUpdateStillStartsTheHost)
{
    const Result r = run({"answer No"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.transcript, QStringList{kUpdate + "No"});
    EXPECT_EQ(r.launched, (QStringList{program, "C:\\Lumetra\\lumt_af.set"}));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(file(program + "/wexo.exe"), "old wexo 801");
    EXPECT_EQ(file(program + "/lumt_801.dic"), "report dictionary");
}

TEST_F(ProcessTest, WrongTokenDoesNothing)
{
    const Result r = run({}, "keldrux", 1000);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.transcript,
              QStringList{"message\tliveupgrade\tThis application cannot be run by itself\tOK (default)"});
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(r.launched.isEmpty());
}

// A script presses Close while the archive download stalls (its grab a picture of the window
// meanwhile): the download stops at once, nothing is installed, and the run ends as if the update
// had been declined, long before the stall would fail on its own.
TEST_F(ProcessTest, ScriptedCloseDuringAStalledDownload)
{
    server.setFault("lum_905u.zip", {"stall"});
    const QString png = env.root() + "/downloading.png";
    QElapsedTimer t;
    t.start();
    const Result r = run({"answer Yes", "grab " + png, "invoke b_cancel"});
    EXPECT_LT(t.elapsed(), 30000);   // the stall alone would hold the run for a minute
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.transcript, (QStringList{kUpdate + "Yes", "grab\tUpdating Lumetra\t" + png + "\tOK",
                                         "invoke\tUpdating Lumetra\tb_cancel\tOK",
                                         "message\tliveupgrade\tError downloading file lum_905u.zip\tOK (quit)"}));
    EXPECT_FALSE(QImage(png).isNull());
    EXPECT_EQ(r.launched, (QStringList{program, "C:\\Lumetra\\lumt_af.set"}));
    EXPECT_EQ(file(program + "/wexo.exe"), "old wexo 801");
    EXPECT_EQ(file(program + "/Qel.ini"), "[General]\r\nVersion=801\r\n");
    EXPECT_EQ(file(program + "/lumt_801.dic"), "report dictionary");
    if (!qEnvironmentVariableIsEmpty("LIVEUPGRADE_KEEP_PNG"))
        QFile::copy(png, qEnvironmentVariable("LIVEUPGRADE_KEEP_PNG"));
}

// A read-only target and a damaged entry: the message, both folders as they were, and the program
// ends there: the dictionary stays and the host is not started.
TEST_F(ProcessTest, FailedInstallsChangeNothing)
{
    const struct { const char* name; QByteArray zip; const char* readOnly; QString message; } cases[] = {
        {"read-only target",
         makeZip({{"wexo.exe", "new wexo 805"}, {"lumt_frm.dic", "new"}, {"SY0001.DAT", "new"}}),
         "/lumt_frm.dic", "C:\\Lumetra\\lumt_frm.dic cannot be replaced: it is read-only"},
        {"CRC error",
         makeZip({{"wexo.exe", "new wexo 805"}, {"lumt_frm.dic", "new"}, {"SY0001.DAT", "new", true}}),
         nullptr, "SY0001.DAT in the archive lum_905u.zip is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.setFixture("lum_905u.zip", c.zip);
        if (c.readOnly)
            QFile::setPermissions(program + c.readOnly, QFile::ReadOwner);
        const QStringList programBefore = snapshot(program);
        const QStringList dataBefore = snapshot(data);
        const Result r = run({"answer Yes", "answer Yes"}, "KELDRUX", 1000);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.transcript,
                  (QStringList{kUpdate + "Yes", kInstall + "Yes",
                               "message\tliveupgrade\tUpdate could not be installed - " + c.message
                                   + ". No files were changed.\tOK (default)"}));
        EXPECT_TRUE(r.launched.isEmpty());
        EXPECT_EQ(snapshot(program), programBefore);
        EXPECT_EQ(snapshot(data), dataBefore);
        if (c.readOnly)
            QFile::setPermissions(program + c.readOnly, QFile::ReadOwner | QFile::WriteOwner);
    }
}

// Killed at chosen points (a download begun or written, the archive about to be put in place, a
// file being extracted, the swap of old and new files half done, the version about to be recorded,
// the dictionary about to be set aside), then run once more whole: the program and data folders,
// Updates included, hold exactly what one run leaves.
TEST_F(ProcessTest, KilledAnywhereThenOneCompleteRun)
{
    Result r = run({"answer Yes", "answer Yes"});
    ASSERT_EQ(r.exitCode, 0);
    const QStringList programOnce = snapshot(program), dataOnce = snapshot(data, true);
    ASSERT_TRUE(programOnce.contains("wexo.exe|644|new wexo 805"));

    for (const char* killAt : {"open:1", "write:1", "open:3", "rename:3", "open:6", "rename:6", "rename:8", "rename:9"}) {
        SCOPED_TRACE(killAt);
        writeStation();
        r = run({"answer Yes", "answer Yes"}, "KELDRUX", 0, killAt);
        ASSERT_EQ(r.exitCode, -1);
        r = run({"answer Yes", "answer Yes"});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(snapshot(program), programOnce);
        EXPECT_EQ(snapshot(data, true), dataOnce);
    }
}

} // namespace
