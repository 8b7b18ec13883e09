// The whole configmigrate run as a process on a scratch station: drive C: holds the Windows
// folder (lum.ini) and the program folder C:\Vavid, drive F: the server's data folders; the
// dialogs are answered from LUMETRA_SCRIPT and read back from LUMETRA_TRANSCRIPT.
#include <plat/core/winpath.h>
#include <plat/testkit/programrun.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Transcript prefix for the data-file picker; the line goes on with the start path, a tab, then
// the chosen path or Cancel.
const QString kPicker = "file\tFind SY0001.DAT Located on the Server\t";
const QString kWrongName = "message\tconfigmigrate\tIncorrect file was selected. Need to select "
                           "sy0001.dat or sy0001 if not showing extensions.\tOK";
const QString kReadOnly = "message\tconfigmigrate\tThis SY0001.Dat file is Read Only, Select a "
                          "SY0001.DAT that is Read-Write capable.\tOK";
// The two dictionaryMessages of ConfigMigrateProfile, expected in this order, each as its own
// message box.
const QString kWriter1 = "message\tconfigmigrate\tReport Writer exists on this machine.\tOK";
const QString kWriter2 =
    "message\tconfigmigrate\tPlease follow the Report Writer conversion instructions.\tOK";

// Qel.ini after a set-up of C:\Vavid with the given data folder in slash notation.
QByteArray setUpQel(const QByteArray& data)
{
    // A set-up writes these keys in this order and drops any others, such as PicturePath, that
    // were in the file before.
    return "[General]\r\nDatabaseType=Ctree\r\nWorkstation=WINDOWS\r\nWorkstation2=WINDOWS\r\n"
           "DemoPathname=:C:Vavid/DEMO/\r\nDataPathname=" + data + "\r\n"
           "WexoPathname=:C:Vavid/DEMO/\r\nWexoBase=:C:Vavid/\r\nExportOneLineBody=True\r\n"
           "MagnifyScreenOutput=75\r\nReportViewMode=2\r\nNoPathnames=False\r\nWindowMax=True\r\n"
           "Version=801\r\n";
}

// Written on every set-up run, whatever data folder was picked; the already-set-up test expects it
// left alone.
const QByteArray kStationFile = "1\r\n223\r\nLumetra\r\nWINDOWS\r\n:C:Vavid/RTSYNOD.DIC\r\n"
                                ":C:Vavid/LUMT_FRM.DIC\r\n:C:Vavid/LUMT_RPT.DIC\r\n";

class ConfigMigrateRun : public ::testing::Test {
protected:
    // Drive F: gets a good data folder, a wrong file beside it, and a read-only SY0001.DAT in Old.
    // No lum.ini is written here, so the defaults apply unless a test writes one.
    void SetUp() override
    {
        env.drive('F');
        QDir().mkpath(c("Vavid/Data"));
        QDir().mkpath(c("Windows"));
        writeF("Church/Data/SY0001.DAT", "data");
        writeF("Church/Data/notes.txt", "text");
        writeF("Church/Old/SY0001.DAT", "data");
        // Picking this file must give kReadOnly rather than being accepted.
        plat::setReadOnly("F:\\Church\\Old\\SY0001.DAT", true);
    }

    QString c(const QString& rel) const { return env.drive('C') + "/" + rel; }
    void writeC(const QString& rel, const QByteArray& b) const { env.writeFile(c(rel), b); }
    void writeF(const QString& rel, const QByteArray& b) const { env.writeFile(env.drive('F') + "/" + rel, b); }
    QByteArray readC(const QString& rel) const
    {
        QFile f(c(rel));
        // The "<missing>" marker lets an absent file be compared in the same EXPECT_EQ as real
        // content.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    using Result = plat::test::ProgramRun;
    Result run(const QStringList& script)
    {
        // No launch arguments, and the working folder is the scratch root rather than C:\Vavid.
        return plat::test::runProgram(env, qEnvironmentVariable("CONFIGMIGRATE_EXE"), script, {}, env.root());
    }

    plat::test::TestEnv env;
};

// Yes and SY0001.DAT on the server: the data folder is the picked file's folder.
TEST_F(ConfigMigrateRun, SetUpWithYesAndAGoodPick)
{
    // An empty DataPathname makes this station one that needs set-up, so Form1 shows.
    writeC("Vavid/Qel.ini", "[General]\r\nPicturePath=C:\\Pics\r\nDataPathname=\r\n");
    const QString png = env.root() + "/Form1.png";
    const Result r = run({"grab " + png, "invoke Yes", "file F:\\Church\\Data\\SY0001.DAT"});
    EXPECT_EQ(r.exitCode, 0);
    // With no lum.ini ServerDir, the picker starts at C:\Vavid\Data\SY0001.DAT.
    EXPECT_EQ(r.transcript, QStringList({"grab\tNetwork Installation?\t" + png + "\tOK",
                                         "invoke\tNetwork Installation?\tYes\tOK",
                                         kPicker + "C:\\Vavid\\Data\\SY0001.DAT\tF:\\Church\\Data\\SY0001.DAT"}));
    // Worked example: picking F:\Church\Data\SY0001.DAT gives DataPathname ":F:Church/Data/",
    // which is the drive after a colon, then the folder with forward slashes and a trailing slash.
    EXPECT_EQ(readC("Vavid/Qel.ini"), setUpQel(":F:Church/Data/"));
    EXPECT_EQ(readC("Vavid/lumt_sy.set"), kStationFile);
    EXPECT_TRUE(QFileInfo(png).size() > 0);
}

// lum.ini ServerDir is where the picker starts; a wrong name and a read-only file each get their
// message and open the picker again in their own folder.
TEST_F(ConfigMigrateRun, WrongNameThenReadOnlyThenAGoodFile)
{
    // ServerDir=F:\Church makes the first picker open at F:\Church\SY0001.DAT.
    writeC("Windows/lum.ini", "[Lumetra]\r\nServerDir=F:\\Church\r\n");
    const Result r = run({"invoke Yes", "file F:\\Church\\Data\\notes.txt", "answer OK",
                          "file F:\\Church\\Old\\SY0001.DAT", "answer OK",
                          "file F:\\Church\\Data\\sy0001.dat"});
    EXPECT_EQ(r.exitCode, 0);
    // After each rejected pick, the picker reopens in the rejected file's own folder. The
    // lower-case sy0001.dat is accepted.
    EXPECT_EQ(r.transcript, QStringList({"invoke\tNetwork Installation?\tYes\tOK",
                                         kPicker + "F:\\Church\\SY0001.DAT\tF:\\Church\\Data\\notes.txt",
                                         kWrongName,
                                         kPicker + "F:\\Church\\Data\\SY0001.DAT\tF:\\Church\\Old\\SY0001.DAT",
                                         kReadOnly,
                                         kPicker + "F:\\Church\\Old\\SY0001.DAT\tF:\\Church\\Data\\sy0001.dat"}));
    EXPECT_EQ(readC("Vavid/Qel.ini"), setUpQel(":F:Church/Data/"));
}

// Every way of leaving without an accepted file keeps lum.ini's ServerDir (or its default).
TEST_F(ConfigMigrateRun, NoCancelAndTheFrameKeepServerDir)
{
    struct Case {
        const char* name;
        QStringList script;
        QString last;     // the last transcript line
    };
    const Case cases[] = {
        {"No", {"invoke No"}, "invoke\tNetwork Installation?\tNo\tOK"},
        {"Yes, then Cancel", {"invoke Yes", "file cancel"}, kPicker + "C:\\Vavid\\Data\\SY0001.DAT\tCancel"},
        {"Yes, a wrong file, then Cancel",
         {"invoke Yes", "file F:\\Church\\Data\\notes.txt", "answer OK", "file cancel"},
         kPicker + "F:\\Church\\Data\\SY0001.DAT\tCancel"},
        {"the frame", {}, "close\tNetwork Installation?\t\tOK (default)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Removing Qel.ini before each case makes the station need set-up again.
        QFile::remove(c("Vavid/Qel.ini"));
        const Result r = run(k.script);
        EXPECT_EQ(r.exitCode, 0);
        // value() gives an empty string when the transcript is empty, so the check fails instead
        // of indexing out of range.
        EXPECT_EQ(r.transcript.value(r.transcript.size() - 1), k.last);
        // The data folder falls back to the default C:\Vavid\Data, which is ":C:Vavid/Data/".
        EXPECT_EQ(readC("Vavid/Qel.ini"), setUpQel(":C:Vavid/Data/"));
        EXPECT_EQ(readC("Vavid/lumt_sy.set"), kStationFile);
    }
    // A ServerDir on a network share gives the share's slash form.
    writeC("Windows/lum.ini", "[Lumetra]\r\nServerDir=\\\\server\\data\\Church\r\n");
    QFile::remove(c("Vavid/Qel.ini"));
    EXPECT_EQ(run({"invoke No"}).exitCode, 0);
    // A share path has no drive letter: \\server\data\Church becomes "//server/data/Church/" with
    // no leading colon.
    EXPECT_EQ(readC("Vavid/Qel.ini"), setUpQel("//server/data/Church/"));
}

// On a station that is set up no dialog shows and only three keys change; lumt_sy.set is not
// touched.
TEST_F(ConfigMigrateRun, AlreadySetUpChangesOnlyThreeKeys)
{
    // A DataPathname that is already set means no set-up. Spaces around "=", the comment line,
    // PicturePath and [Other] must all survive.
    const QByteArray before = "; the host's settings\r\n[General]\r\nDataPathname = :F:Church/Data/\r\n"
                              "MagnifyScreenOutput=100\r\nPicturePath=C:\\Pics\r\nVersion=700\r\n"
                              "\r\n[Other]\r\nReportViewMode=9\r\n";
    writeC("Vavid/Qel.ini", before);
    writeC("Vavid/lumt_sy.set", "host's own\r\n");
    const Result r = run({});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.transcript.isEmpty()) << r.transcript.join('\n').toStdString();
    // Only three changes are expected. MagnifyScreenOutput goes from 100 to 75 and Version from
    // 700 to 801, and ReportViewMode=2 is appended to [General]. The key of the same name in
    // [Other] stays 9.
    EXPECT_EQ(readC("Vavid/Qel.ini"),
              "; the host's settings\r\n[General]\r\nDataPathname = :F:Church/Data/\r\n"
              "MagnifyScreenOutput=75\r\nPicturePath=C:\\Pics\r\nVersion=801\r\n"
              "ReportViewMode=2\r\n\r\n[Other]\r\nReportViewMode=9\r\n");
    EXPECT_EQ(readC("Vavid/lumt_sy.set"), "host's own\r\n");
}

TEST_F(ConfigMigrateRun, ReportDictionary)
{
    struct Case {
        const char* name;
        QStringList present;
        QStringList transcript;
        QStringList after;
    };
    // Lumt_rpt.dic alone is renamed to Lumt601.dic. When both exist, neither is replaced, but the
    // messages still show. The lists follow entryList's name order, where "Lumt601" sorts before
    // "Lumt_rpt" because '6' precedes '_'.
    const Case cases[] = {
        {"dictionary alone", {"Lumt_rpt.dic"}, {kWriter1, kWriter2}, {"Lumt601.dic", "Qel.ini"}},
        {"both", {"Lumt_rpt.dic", "Lumt601.dic"}, {kWriter1, kWriter2},
         {"Lumt601.dic", "Lumt_rpt.dic", "Qel.ini"}},
        {"none", {}, {}, {"Qel.ini"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QDir(c("Vavid")).removeRecursively();
        // A non-empty DataPathname keeps set-up out of the way, so only the dictionary step can
        // open dialogs.
        writeC("Vavid/Qel.ini", "[General]\r\nDataPathname=:C:Vavid/Data/\r\n");
        for (const QString& name : k.present)
            writeC("Vavid/" + name, name.toUtf8());
        // Two OK answers cover both messages; in the "none" case they go unused and the transcript
        // stays empty.
        const Result r = run({"answer OK", "answer OK"});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.transcript, k.transcript);
        EXPECT_EQ(QDir(c("Vavid")).entryList(QDir::Files), k.after);
    }
}

// A file that cannot be written ends the run with the error report naming it and exit code 1;
// the later steps do not run, and nothing is left half-written.
TEST_F(ConfigMigrateRun, UnwritableFilesEndTheRun)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        QString error;
        QByteArray qel;
    };
    const QByteArray readOnlyQel = "[General]\r\nDataPathname=:C:Vavid/Data/\r\n";
    // lum.ini InstallDir chooses the program folder, so the first two cases write Qel.ini outside
    // C:\Vavid and leave C:\Vavid\Qel.ini missing.
    const Case cases[] = {
        {"program folder missing",
         [&] { writeC("Windows/lum.ini", "[Lumetra]\r\nInstallDir=C:\\Missing\r\n"); },
         "Unable to write to C:\\Missing\\Qel.ini", "<missing>"},
        {"program folder is a file",
         [&] { writeC("Windows/lum.ini", "[Lumetra]\r\nInstallDir=C:\\Vavid\\Data\\x\r\n");
               writeC("Vavid/Data/x", "x"); },
         "Unable to write to C:\\Vavid\\Data\\x\\Qel.ini", "<missing>"},
        {"lumt_sy.set is a folder", [&] { QDir().mkpath(c("Vavid/lumt_sy.set")); },
         "Cannot create file C:\\Vavid\\lumt_sy.set", setUpQel(":C:Vavid/Data/")},
        {"Qel.ini read-only on a set-up station",
         [&] { writeC("Vavid/Qel.ini", readOnlyQel); plat::setReadOnly("C:\\Vavid\\Qel.ini", true); },
         "Unable to write to C:\\Vavid\\Qel.ini", readOnlyQel},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Clears the read-only flag left by the last case so that the wipe below can remove
        // Qel.ini.
        plat::setReadOnly("C:\\Vavid\\Qel.ini", false);
        QDir(c("Vavid")).removeRecursively();
        QFile::remove(c("Windows/lum.ini"));
        QDir().mkpath(c("Vavid/Data"));
        // A dictionary step that ran would rename this file; its unchanged content shows that the
        // run stopped earlier.
        writeC("Vavid/Lumt_rpt.dic", "dictionary");
        k.prepare();
        const Result r = run({"invoke No"});
        EXPECT_EQ(r.exitCode, 1);
        ASSERT_FALSE(r.transcript.isEmpty());
        // The error report is the last dialog and closes by its default OK.
        EXPECT_EQ(r.transcript.last(), "error\tApplication Error\t" + k.error + "\tOK (default)");
        EXPECT_EQ(readC("Vavid/Qel.ini"), k.qel);
        // The dictionary step never ran.
        EXPECT_EQ(readC("Vavid/Lumt_rpt.dic"), "dictionary");
        // No name containing ".~" may remain in the program folder, which is how this test checks
        // that nothing was left half-written.
        for (const QString& name : QDir(c("Vavid")).entryList(QDir::Files))
            EXPECT_FALSE(name.contains(".~")) << name.toStdString();
    }
}

} // namespace
