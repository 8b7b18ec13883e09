// Reading and writing the station settings over lum.ini and Qel.ini fixtures, with the two kinds
// of profile the programs hand in; the rename and the report-dictionary rule.
#include <installcommon/InitChk.h>

#include <plat/core/errors.h>
#include <plat/core/winpath.h>
#include <plat/gui/dialogs.h>
#include <plat/testkit/testapp.h>
#include <plat/testkit/testenv.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace InitChk;

namespace {

// The set-up program's profile: InstallDir/ServerDir/ServerBase, every key, two messages.
StationProfile setupProfile()
{
    StationProfile p;
    p.installKey = "InstallDir";
    p.serverKey = "ServerDir";
    p.baseKey = "ServerBase";
    // With this set, a station already set up gets MagnifyScreenOutput=75 and ReportViewMode=2
    // appended to Qel.ini on reading, as the "set up: two keys written" case expects.
    p.writeViewKeysWhenSetUp = true;
    p.stationKeys = StationKeys();
    p.dictionaryMessages = {"first", "second"};
    // ReportDictionaryCheck shows dictionaryMessages in order and then renames the report
    // dictionary to this name.
    p.dictionaryTarget = "Lumt601.dic";
    return p;
}

// The upgrade program's profile: other lum.ini keys, ten keys, nothing written on a set-up station.
StationProfile upgradeProfile()
{
    StationProfile p;
    p.installKey = "InstallSynod";
    p.serverKey = "ServerSynod";
    p.baseKey = "BaseSynod";
    p.writeViewKeysWhenSetUp = false;
    // The three keys left out are the ones missing from the upgrade profile's expected Qel.ini,
    // which has the other ten lines.
    for (const QString& k : StationKeys())
        if (k != "MagnifyScreenOutput" && k != "ReportViewMode" && k != "Version")
            p.stationKeys << k;
    p.dictionaryMessages = {"only one"};
    p.dictionaryTarget = "Lumt_201.dic";
    return p;
}

class StationTest : public ::testing::Test {
protected:
    // The application object is set up once for the whole suite, before the first test.
    static void SetUpTestSuite() { plat::test::ensureApp("installcommon"); }

    // Maps a relative path onto the test drive C, so "Vavid/Qel.ini" is the file the code under
    // test knows as C:\Vavid\Qel.ini.
    QString c(const QString& rel) const { return env.drive('C') + "/" + rel; }
    void write(const QString& rel, const QByteArray& bytes) const { env.writeFile(c(rel), bytes); }
    QByteArray read(const QString& rel) const
    {
        QFile f(c(rel));
        // Anything that cannot be opened, a folder included, reads as "<missing>", the marker the
        // expectations use for an absent file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    plat::test::TestEnv env;
};

TEST_F(StationTest, ReadStationSettings)
{
    // One lum.ini serves both profiles: the set-up profile reads the Install/Server keys, the
    // upgrade profile reads the Synod keys.
    const QByteArray lumAll = "[Lumetra]\r\nInstallDir=C:\\Prog\r\nServerDir=F:\\Server\r\n"
                              "ServerBase=F:\\\r\nInstallSynod=C:\\Up\r\nServerSynod=C:\\Up\\Data\r\n"
                              "BaseSynod=C:\\Up\r\n";
    // DataPathname :G:Church/Main/ reads back as data G:\Church\Main with base G:\Church, its
    // parent. Other=keep shows that appended keys leave earlier lines alone.
    const QByteArray qelSet = "[General]\r\nDataPathname=:G:Church/Main/\r\nOther=keep\r\n";
    struct Case {
        const char* name;
        bool upgrade;
        QByteArray lum;          // lum.ini; empty: none
        QString qelFolder;       // folder of Qel.ini under drive C
        QByteArray qel;          // Qel.ini; empty: none
        QString program, data, base;
        bool setUp;
        QByteArray qelAfter;     // empty: unchanged
    };
    // Defaults as traced here: without lum.ini the program folder is C:\Vavid, the data folder is
    // program plus \Data and the base is the program folder. A key missing from lum.ini falls back
    // on its own. SetUp stays true until Qel.ini in the program folder has a non-blank
    // DataPathname. At a drive root the base is "C:", what ParentDirectory gives for "C:\".
    const Case cases[] = {
        {"no files: the defaults", false, {}, "Vavid", {},
         "C:\\Vavid", "C:\\Vavid\\Data", "C:\\Vavid", true, {}},
        {"lum.ini, no Qel.ini", false, lumAll, "Prog", {},
         "C:\\Prog", "F:\\Server", "F:\\", true, {}},
        {"keys missing from lum.ini", false, "[Lumetra]\r\nServerDir=E:\\D\r\n", "Vavid", {},
         "C:\\Vavid", "E:\\D", "C:\\Vavid", true, {}},
        {"DataPathname empty", false, {}, "Vavid", "[General]\r\nDataPathname=\r\nX=1\r\n",
         "C:\\Vavid", "C:\\Vavid\\Data", "C:\\Vavid", true, {}},
        {"DataPathname blank", false, {}, "Vavid", "[General]\r\nDataPathname=   \r\n",
         "C:\\Vavid", "C:\\Vavid\\Data", "C:\\Vavid", true, {}},
        {"DataPathname missing", false, {}, "Vavid", "[General]\r\nWexoBase=:C:Vavid/\r\n",
         "C:\\Vavid", "C:\\Vavid\\Data", "C:\\Vavid", true, {}},
        {"set up: two keys written", false, lumAll, "Prog", qelSet,
         "C:\\Prog", "G:\\Church\\Main", "G:\\Church", false,
         qelSet + "MagnifyScreenOutput=75\r\nReportViewMode=2\r\n"},
        {"set up, upgrade profile: nothing written", true, lumAll, "Up", qelSet,
         "C:\\Up", "G:\\Church\\Main", "G:\\Church", false, {}},
        {"set up at a drive root", false, {}, "Vavid", "[General]\r\nDataPathname=:C:Data/\r\n",
         "C:\\Vavid", "C:\\Data", "C:", false,
         "[General]\r\nDataPathname=:C:Data/\r\nMagnifyScreenOutput=75\r\nReportViewMode=2\r\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Drive C is rebuilt for each case so that no file from an earlier case is read.
        QDir(env.drive('C')).removeRecursively();
        QDir().mkpath(c("Windows"));
        if (!k.lum.isEmpty())
            write("Windows/LUM.INI", k.lum);   // found without regard to case
        if (!k.qel.isEmpty())
            write(k.qelFolder + "/Qel.ini", k.qel);
        StationState s(k.upgrade ? upgradeProfile() : setupProfile());
        ReadStationSettings(s);
        EXPECT_EQ(s.ProgramFolder, k.program);
        EXPECT_EQ(s.DataFolder, k.data);
        EXPECT_EQ(s.BaseFolder, k.base);
        EXPECT_EQ(s.SettingsPath, k.program + "\\Qel.ini");
        EXPECT_EQ(s.SetUp, k.setUp);
        // When no change is expected, Qel.ini must be byte for byte what was written, or still
        // absent.
        const QByteArray after = k.qelAfter.isEmpty() ? (k.qel.isEmpty() ? QByteArray("<missing>") : k.qel)
                                                      : k.qelAfter;
        EXPECT_EQ(read(k.qelFolder + "/Qel.ini"), after);
    }
}

TEST_F(StationTest, WriteStationSettingsReplacesBothFilesWhole)
{
    write("Vavid/Qel.ini", "[General]\r\nPicturePath=C:\\Pics\r\nDataPathname=\r\n[Other]\r\nA=1\r\n");
    write("Vavid/LUMT_SY.SET", "old\r\n");
    StationState s(setupProfile());
    s.ProgramFolder = "C:\\Vavid";
    s.SettingsPath = "C:\\Vavid\\Qel.ini";
    // The trailing backslash makes no difference: the slash form ends in one slash either way.
    s.DataFolder = "F:\\Vavid\\Data\\";
    WriteStationSettings(s);
    // The old PicturePath line and [Other] section are gone: the file is written whole, not
    // merged. Demo and Wexo paths come from the program folder.
    EXPECT_EQ(read("Vavid/Qel.ini"),
              "[General]\r\nDatabaseType=Ctree\r\nWorkstation=WINDOWS\r\nWorkstation2=WINDOWS\r\n"
              "DemoPathname=:C:Vavid/DEMO/\r\nDataPathname=:F:Vavid/Data/\r\n"
              "WexoPathname=:C:Vavid/DEMO/\r\nWexoBase=:C:Vavid/\r\nExportOneLineBody=True\r\n"
              "MagnifyScreenOutput=75\r\nReportViewMode=2\r\nNoPathnames=False\r\nWindowMax=True\r\n"
              "Version=801\r\n");
    EXPECT_EQ(read("Vavid/LUMT_SY.SET"),
              "1\r\n223\r\nLumetra\r\nWINDOWS\r\n:C:Vavid/RTSYNOD.DIC\r\n:C:Vavid/LUMT_FRM.DIC\r\n"
              ":C:Vavid/LUMT_RPT.DIC\r\n");
    // Exactly these two files remain, so no temporary copy is left in the folder.
    EXPECT_EQ(QDir(c("Vavid")).entryList(QDir::Files), QStringList({"LUMT_SY.SET", "Qel.ini"}));

    // The upgrade profile writes its ten keys; a network data folder keeps its form.
    StationState u(upgradeProfile());
    u.ProgramFolder = "C:\\Vavid";
    u.SettingsPath = "C:\\Vavid\\Qel.ini";
    // A network data folder is stored as //server/share/Data/, not in the drive form.
    u.DataFolder = "\\\\server\\share\\Data";
    WriteStationSettings(u);
    EXPECT_EQ(read("Vavid/Qel.ini"),
              "[General]\r\nDatabaseType=Ctree\r\nWorkstation=WINDOWS\r\nWorkstation2=WINDOWS\r\n"
              "DemoPathname=:C:Vavid/DEMO/\r\nDataPathname=//server/share/Data/\r\n"
              "WexoPathname=:C:Vavid/DEMO/\r\nWexoBase=:C:Vavid/\r\nExportOneLineBody=True\r\n"
              "NoPathnames=False\r\nWindowMax=True\r\n");
}

// A file that cannot be written ends the write with a failure naming it; the file stays as it was
// (or missing), and the other file is written only when Qel.ini was.
TEST_F(StationTest, WriteStationSettingsFailures)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        QString error;
        // Expected contents afterwards; "<missing>" means absent, and "written" for Qel.ini checks
        // only the first and last lines.
        QByteArray qel, sy;
    };
    const QByteArray oldQel = "[General]\r\nDataPathname=\r\n";
    // Qel.ini is written before lumt_sy.set. A missing program folder is not created. A failure on
    // Qel.ini leaves lumt_sy.set unwritten. A failure on lumt_sy.set comes after Qel.ini is
    // already complete, with a different message.
    const Case cases[] = {
        {"program folder missing", [] {}, "Unable to write to C:\\Vavid\\Qel.ini", "<missing>", "<missing>"},
        {"program folder is a file", [&] { write("Vavid", "x"); },
         "Unable to write to C:\\Vavid\\Qel.ini", "<missing>", "<missing>"},
        {"Qel.ini read-only", [&] {
             write("Vavid/Qel.ini", oldQel);
             plat::setReadOnly("C:\\Vavid\\Qel.ini", true);
         }, "Unable to write to C:\\Vavid\\Qel.ini", oldQel, "<missing>"},
        {"Qel.ini is a folder", [&] { QDir().mkpath(c("Vavid/Qel.ini")); },
         "Unable to write to C:\\Vavid\\Qel.ini", "<missing>", "<missing>"},
        {"lumt_sy.set is a folder", [&] { QDir().mkpath(c("Vavid/lumt_sy.set")); },
         "Cannot create file C:\\Vavid\\lumt_sy.set", "written", "<missing>"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QDir(c("Vavid")).removeRecursively();
        // removeRecursively does not take away a plain file named Vavid, which the "program folder
        // is a file" case creates.
        QFile::remove(c("Vavid"));
        k.prepare();
        StationState s(setupProfile());
        s.ProgramFolder = "C:\\Vavid";
        s.SettingsPath = "C:\\Vavid\\Qel.ini";
        s.DataFolder = "C:\\Vavid\\Data";
        try {
            WriteStationSettings(s);
            // Reached only when nothing was thrown; every case must end in a plat::FileError.
            ADD_FAILURE() << "no failure";
        } catch (const plat::FileError& e) {
            EXPECT_EQ(e.message(), k.error);
        }
        const QByteArray qel = QFileInfo(c("Vavid/Qel.ini")).isFile() ? read("Vavid/Qel.ini") : "<missing>";
        if (k.qel == "written") {
            EXPECT_TRUE(qel.startsWith("[General]\r\nDatabaseType=Ctree\r\n") && qel.endsWith("Version=801\r\n")) << qel.constData();
        } else {
            EXPECT_EQ(qel, k.qel);
        }
        if (!QFileInfo(c("Vavid/lumt_sy.set")).isDir()) {
            EXPECT_EQ(read("Vavid/lumt_sy.set"), k.sy);
        }
        // No temporary file is left behind.
        if (QFileInfo(c("Vavid")).isDir()) {
            for (const QString& name : QDir(c("Vavid")).entryList(QDir::Files))
                EXPECT_FALSE(name.contains(".~")) << name.toStdString();
        }
        // The read-only mark is cleared so the next case can clear the folder; no file is needed
        // for the call.
        plat::setReadOnly("C:\\Vavid\\Qel.ini", false);
    }
}

TEST_F(StationTest, ReportDictionaryCheck)
{
    struct Case {
        const char* name;
        bool upgrade;
        // Files created in C:\Vavid before the check. Each holds its own name, so the last read
        // shows which file a rename moved.
        QStringList present;
        QStringList messages;
        QStringList after;
    };
    // The dictionary is found without regard to case. Its presence alone brings the messages, and
    // the rename happens only when the target does not exist yet. Without the dictionary nothing
    // is shown, even if the target exists.
    const Case cases[] = {
        {"dictionary alone: messages, then the rename", false, {"Lumt_rpt.dic"},
         {"first", "second"}, {"Lumt601.dic"}},
        {"both present: messages, no rename", false, {"Lumt_rpt.dic", "Lumt601.dic"},
         {"first", "second"}, {"Lumt601.dic", "Lumt_rpt.dic"}},
        {"no dictionary: nothing", false, {"Lumt601.dic"}, {}, {"Lumt601.dic"}},
        {"name in another case", false, {"LUMT_RPT.DIC"}, {"first", "second"}, {"Lumt601.dic"}},
        {"upgrade profile", true, {"Lumt_rpt.dic"}, {"only one"}, {"Lumt_201.dic"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QDir(c("Vavid")).removeRecursively();
        for (const QString& name : k.present)
            write("Vavid/" + name, name.toUtf8());
        StationState s(k.upgrade ? upgradeProfile() : setupProfile());
        s.ProgramFolder = "C:\\Vavid";
        // Records the text of each dialog shown while it lives, so no user is needed and the texts
        // can be compared.
        plat::ScriptedDialogs dialogs;
        ReportDictionaryCheck(s);
        EXPECT_EQ(dialogs.texts(), k.messages);
        EXPECT_EQ(QDir(c("Vavid")).entryList(QDir::Files), k.after);
    }
    // The renamed file is the dictionary itself.
    EXPECT_EQ(read("Vavid/Lumt_201.dic"), "Lumt_rpt.dic");
}

TEST_F(StationTest, RenameReplacing)
{
    write("P/a.dl_", "new");
    write("P/a.dll", "old");
    plat::ScriptedDialogs dialogs;
    // An existing target is replaced and the source no longer exists.
    RenameReplacing("C:\\P\\a.dl_", "C:\\P\\a.dll");
    EXPECT_EQ(read("P/a.dll"), "new");
    EXPECT_EQ(read("P/a.dl_"), "<missing>");
    // A missing source: nothing at all.
    RenameReplacing("C:\\P\\b.dl_", "C:\\P\\b.dll");
    EXPECT_TRUE(dialogs.texts().isEmpty());
    // A target that cannot be replaced (read-only): the message, and both files stay.
    write("P/c.dl_", "new");
    write("P/c.dll", "old");
    plat::setReadOnly("C:\\P\\c.dll", true);
    RenameReplacing("C:\\P\\c.dl_", "C:\\P\\c.dll");
    // A failed replace is reported through a dialog rather than thrown, and both files are left as
    // they were.
    EXPECT_EQ(dialogs.texts(), QStringList{"Could not rename the file C:\\P\\c.dl_ to C:\\P\\c.dll"});
    EXPECT_EQ(read("P/c.dll"), "old");
    EXPECT_EQ(read("P/c.dl_"), "new");
}

} // namespace
