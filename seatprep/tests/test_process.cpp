// seatprep run as a process on a scratch station, its windows answered from LUMETRA_SCRIPT.
#include <plat/testkit/programrun.h>

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The lum.ini each case starts from, with CRLF line ends; cases that end without OK expect it back
// byte for byte.
const QByteArray kLumBefore = "[Lumetra]\r\nInstallDir=C:\\Vavid\r\nServerDir=C:\\Old\r\n";
// The folder window's title, as it appears in the transcript lines.
const QString kPathNet = "Select the Directory that Contains the Data Folder";

// Runs the built program as a separate process; unlike SeatTest, it maps only drive F:.
class SeatprepRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // F: maps to Server under the scratch root, so Server/CHURCH on the host is F:\CHURCH to
        // the program.
        env.setConfig("Drives", "F", env.root() + "/Server");
        QDir().mkpath(env.root() + "/Server/CHURCH/DATA");
    }
    QByteArray lumIni() const
    {
        QFile f(env.drive('C') + "/Windows/lum.ini");
        // <missing> stands for an absent or unreadable file, so it differs from any content a case
        // expects.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    using Result = plat::test::ProgramRun;
    // The host folder becomes the program's working folder, and the script answers its windows in
    // order; the program path comes from SEATPREP_EXE.
    Result run(const QString& hostCwd, const QStringList& script)
    {
        return plat::test::runProgram(env, qEnvironmentVariable("SEATPREP_EXE"), script, {}, hostCwd);
    }

    plat::test::TestEnv env;
};

TEST_F(SeatprepRun, AnswersAndWhatTheyWrite)
{
    struct Case {
        const char* name;
        const char* cwd;          // under the server drive's folder
        QStringList script;
        QByteArray lum;           // lum.ini afterwards
        QString last;             // the last transcript line
    };
    // OK replaces ServerDir in place and keeps InstallDir ahead of it.
    const QByteArray church = "[Lumetra]\r\nInstallDir=C:\\Vavid\r\nServerDir=F:\\CHURCH\r\n";
    // An empty cwd starts the program at F:'s root, which is recorded as F:\. Where the script
    // runs out, the last transcript line is a close of the folder window.
    const Case cases[] = {
        {"No", "CHURCH", {"invoke Command2"}, kLumBefore, "invoke\tLumetra\tCommand2\tOK"},
        {"first window's frame", "CHURCH", {"close"}, kLumBefore, "close\tLumetra\t\tOK"},
        {"Yes, OK at once", "CHURCH", {"invoke Yes", "invoke Command1"}, church,
         "invoke\t" + kPathNet + "\tCommand1\tOK"},
        {"started at a drive's root", "", {"invoke Yes", "invoke Command1"},
         "[Lumetra]\r\nInstallDir=C:\\Vavid\r\nServerDir=F:\\\r\n", "invoke\t" + kPathNet + "\tCommand1\tOK"},
        {"Cancel, No, OK", "CHURCH/DATA",
         {"invoke Yes", "invoke Command2", "invoke PathNo", "invoke Command1"},
         "[Lumetra]\r\nInstallDir=C:\\Vavid\r\nServerDir=F:\\CHURCH\\DATA\r\n",
         "invoke\t" + kPathNet + "\tCommand1\tOK"},
        {"Cancel, Yes", "CHURCH", {"invoke Yes", "invoke Command2", "invoke PathYes"}, kLumBefore,
         "invoke\tAborting Network Install.\tPathYes\tOK"},
        {"folder window's frame", "CHURCH", {"invoke Yes"}, kLumBefore,
         "close\t" + kPathNet + "\t\tOK (default)"},
        // The question's frame goes back to the folder window, whose frame then ends the run.
        {"Cancel, the question's frame", "CHURCH", {"invoke Yes", "invoke Command2"}, kLumBefore,
         "close\t" + kPathNet + "\t\tOK (default)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewritten for each case, so that no case sees an earlier case's write.
        env.writeFile(env.drive('C') + "/Windows/lum.ini", kLumBefore);
        const Result r = run(env.root() + "/Server/" + c.cwd, c.script);
        EXPECT_EQ(r.exitCode, 0);
        // value() gives empty text for an empty transcript instead of reading out of range.
        EXPECT_EQ(r.transcript.value(r.transcript.size() - 1), c.last) << r.transcript.join('\n').toStdString();
        EXPECT_EQ(lumIni(), c.lum);
    }
}

// No lum.ini yet: OK creates it, under the name the program gives, with the one key.
TEST_F(SeatprepRun, CreatesLumIni)
{
    // No lum.ini is written beforehand here.
    const Result r = run(env.root() + "/Server/CHURCH", {"invoke Yes", "invoke Command1"});
    EXPECT_EQ(r.exitCode, 0);
    // Exactly one file is in the Windows folder, with the name the program chose.
    EXPECT_EQ(QDir(env.drive('C') + "/Windows").entryList(QDir::Files), QStringList{"Lum.ini"});
    QFile f(env.drive('C') + "/Windows/Lum.ini");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "[Lumetra]\r\nServerDir=F:\\CHURCH\r\n");
}

} // namespace
