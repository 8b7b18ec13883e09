// The whole upgrade run as a process on the generated installation, checked file by file; the
// Lumetra mode; a station that is not set up.
#include "installation.h"

namespace {

using dbtest::Tree;

const char* const kFolders[] = {"!First", "Data", "DEMO", "Empty", "Held", "NoPe", "Second"};

// What every clean-up does to a folder with old version 500 and new version 801.
void expectCleaned(Tree& t, const QString& dir)
{
    for (const char* obsolete : {"fi0013", "ws_atten", "wk1031"}) {
        t.remove(dir + obsolete + ".dat");
        t.remove(dir + obsolete + ".idx");
    }
    for (const auto& [from, to] : {std::pair{"Fi0001", "fi1v500"}, {"Fi0002", "fi2v500"}, {"fi0001", "fi1v500"}}) {
        for (const char* ext : {".dat", ".idx"}) {
            if (t.contains(dir + from + ext))
                t.insert(dir + to + ext, t.take(dir + from + ext));
        }
    }
}

void expectFrom(Tree& t, const QString& dir, const QString& table, const QString& source)
{
    for (const char* ext : {".dat", ".idx"})
        t.insert(dir + table + ext, source.toUtf8() + table.toUtf8() + ext);
}

class UpgradeRun : public dbtest::Installation {};

TEST_F(UpgradeRun, FullRunFileByFile)
{
    QDir().mkpath(host("Vavid/qel.tlb"));   // a working name that cannot be replaced
    own("Vavid/Second/ZovorE2.zip");        // last run's backup
    const Tree before = tree();
    const QString png = env.root() + "/backup.png";
    const Result r = run({}, {"grab " + png});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.transcript,
              QStringList({"grab\tLumetra Backup\t" + png + "\tOK", dbtest::kDictionary,
                           "message\tdbvault\tCould not rename the file C:\\Vavid\\qel.tl_ to C:\\Vavid\\qel.tlb\tOK (default)"}));
    EXPECT_GT(QFileInfo(png).size(), 0);

    Tree expected = before;
    for (const char* d : kFolders)
        expectCleaned(expected, QString(d) + '/');
    for (const char* cache : {"rtsynod.gid", "ansbook.map", "Get Started.gid"})
        expected.remove(cache);
    // First pass: the four templates from the demo folder, sy0010 from the main data folder.
    for (const char* d : {"!First", "Data", "Held", "NoPe", "Second"}) {
        for (const char* t : {"sy0130", "sy0001", "sy0145", "sy0008"})
            expectFrom(expected, QString(d) + '/', t, "Vavid/DEMO/");
        if (QLatin1String(d) != "Data")
            expectFrom(expected, QString(d) + '/', "sy0010", "Vavid/Data/");
        // Second pass: what the folder lacks of the demo folder's sy0002 and sy0150.
        expectFrom(expected, QString(d) + '/', "sy0002", "Vavid/DEMO/");
        if (QLatin1String(d) != "Second")
            expectFrom(expected, QString(d) + '/', "sy0150", "Vavid/DEMO/");
    }
    // The safety backups, each holding exactly the data set as it was after the clean-up.
    const QStringList common{"fi0020.dat", "Lumt_rpt.dic", "pe0053.dat", "sy0001.dat", "sy0001.idx",
                             "sy0130.dat", "sy0130.idx", "sy0145.dat", "sy0145.idx"};
    const QMap<QString, QStringList> zips{
        {"!First", common},
        {"Data", common + QStringList{"sy0010.dat", "sy0010.idx"}},
        {"Second", common + QStringList{"sy0150.dat", "sy0150.idx"}},
        {"DEMO", {"Lumt_rpt.dic", "pe0053.dat", "pe0053.idx", "sy0001.dat", "sy0001.idx", "sy0002.dat",
                  "sy0002.idx", "sy0008.dat", "sy0008.idx", "sy0130.dat", "sy0130.idx", "sy0145.dat",
                  "sy0145.idx", "sy0150.dat", "sy0150.idx"}},
    };
    for (auto it = zips.begin(); it != zips.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        QStringList want = it.value();
        want.sort(Qt::CaseInsensitive);
        EXPECT_EQ(zipNames("Vavid/" + it.key() + "/ZovorE2.zip"), want);
        expected.insert(it.key() + "/ZovorE2.zip", read("Vavid/" + it.key() + "/ZovorE2.zip"));
    }
    expected["Qel.ini"].replace("Version=500", "Version=801");
    expected.insert("Lumt_201.dic", expected.take("Lumt_rpt.dic"));
    expected.insert("Data/Picture/nopict.jpg", "Vavid/DEMO/Picture/NoPict.jpg");
    for (const auto& [from, to] : {std::pair{"lumrt01.dl_", "lumrt01.dll"}, {"qel.ft_", "qel.fts"},
                                   {"qelfield.tl_", "qelfield.tlb"}, {"qelrfld.tl_", "qelrfld.tlb"},
                                   {"qelvba.dl_", "qelvba.dll"}, {"qelvba.tl_", "qelvba.tlb"},
                                   {"lumrt14.dl_", "lumrt14.dll"}})
        expected.insert(to, expected.take(from));
    const Tree after = tree();
    EXPECT_EQ(after.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();

    // A second run finds Qel.ini at the new version: a new Fi0001 stays, and the placeholder
    // picture that is there is not copied again.
    own("Vavid/Second/Fi0001.dat");
    c("Vavid/Data/Picture/nopict.jpg", "the church's own placeholder");
    EXPECT_EQ(run({"Lumetra"}).transcript, QStringList());
    EXPECT_EQ(read("Vavid/Second/Fi0001.dat"), "Vavid/Second/Fi0001.dat");
    EXPECT_EQ(read("Vavid/Data/Picture/nopict.jpg"), "the church's own placeholder");
}

// "Lumetra" leaves out the backups and the renames; every other step runs. In any other case
// the argument is not the mode.
TEST_F(UpgradeRun, LumetraMode)
{
    struct Case {
        const char* argument;
        bool mode;
    };
    for (const Case& k : {Case{"Lumetra", true}, Case{"lumetra", false}}) {
        SCOPED_TRACE(k.argument);
        QDir(host("Vavid")).removeRecursively();
        SetUp();
        for (const char* d : kFolders)
            QFile::remove(host(QString("Vavid/") + d + "/ZovorE2.zip"));
        const Result r = run({k.argument});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.transcript, QStringList{dbtest::kDictionary});
        EXPECT_EQ(exists("Vavid/Second/ZovorE2.zip"), !k.mode);
        EXPECT_EQ(exists("Vavid/qelvba.tl_"), k.mode);
        EXPECT_EQ(exists("Vavid/qelvba.tlb"), !k.mode);
        EXPECT_EQ(exists("Vavid/lumrt01.dll"), !k.mode);
        EXPECT_EQ(read("Vavid/Second/sy0130.dat"), "Vavid/DEMO/sy0130.dat");
        EXPECT_EQ(read("Vavid/Second/sy0002.idx"), "Vavid/DEMO/sy0002.idx");
        EXPECT_EQ(read("Vavid/Second/fi1v500.dat"), "Vavid/Second/Fi0001.dat");
        EXPECT_TRUE(read("Vavid/Qel.ini").contains("Version=801"));
        EXPECT_TRUE(exists("Vavid/Lumt_201.dic"));
        EXPECT_TRUE(exists("Vavid/Data/Picture/nopict.jpg"));
    }
}

// A station that is not set up: the network question (at its place), a pick of a data folder
// in lower case, then the ten station keys, lumt_sy.set and the run on the picked folder, whose
// own sy0010 stays (source and target are one file).
TEST_F(UpgradeRun, StationNotSetUp)
{
    QFile::remove(host("Vavid/Qel.ini"));
    pair("Vavid/Second/sy0010");
    const QString png = env.root() + "/Form1.png";
    const Result r = run({"Lumetra"}, {"grab " + png, "invoke Yes", "file c:\\vavid\\second\\sy0001.dat"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.transcript,
              QStringList({"grab\tNetwork Installation?\t" + png + "\tOK", "invoke\tNetwork Installation?\tYes\tOK",
                           "file\tFind SY0001.DAT Located on the Server\tC:\\Vavid\\Data\\SY0001.DAT\tc:\\vavid\\second\\sy0001.dat",
                           dbtest::kDictionary}));
    EXPECT_EQ(read("Vavid/Qel.ini"),
              "[General]\r\nDatabaseType=Ctree\r\nWorkstation=WINDOWS\r\nWorkstation2=WINDOWS\r\n"
              "DemoPathname=:C:Vavid/DEMO/\r\nDataPathname=:c:vavid/second/\r\nWexoPathname=:C:Vavid/DEMO/\r\n"
              "WexoBase=:C:Vavid/\r\nExportOneLineBody=True\r\nNoPathnames=False\r\nWindowMax=True\r\n"
              "Version=801\r\n");
    EXPECT_EQ(read("Vavid/lumt_sy.set"), "1\r\n223\r\nLumetra\r\nWINDOWS\r\n:C:Vavid/RTSYNOD.DIC\r\n"
                                         ":C:Vavid/LUMT_FRM.DIC\r\n:C:Vavid/LUMT_RPT.DIC\r\n");
    // Qel.ini had no Version: the old version is 500.
    EXPECT_EQ(read("Vavid/Second/fi1v500.dat"), "Vavid/Second/Fi0001.dat");
    EXPECT_EQ(read("Vavid/Second/sy0010.dat"), "Vavid/Second/sy0010.dat");
    EXPECT_EQ(read("Vavid/NoPe/sy0010.idx"), "Vavid/Second/sy0010.idx");
    EXPECT_EQ(read("Vavid/Data/sy0010.dat"), "Vavid/Data/sy0010.dat");   // named DATA: no sy0010
    EXPECT_EQ(read("Vavid/Second/Picture/nopict.jpg"), "Vavid/DEMO/Picture/NoPict.jpg");
    EXPECT_FALSE(exists("Vavid/Data/Picture"));
}

// The old file tables are set aside when Qel.ini's version is lower than NewQel.ini's, compared
// as text; at the end Qel.ini holds the new version ("500" without NewQel.ini).
TEST_F(UpgradeRun, VersionCompare)
{
    struct Case {
        const char* name;
        const char* oldVersion;     // nullptr: no Version in Qel.ini
        const char* newVersion;     // nullptr: no NewQel.ini
        bool asideAlready;          // Second holds fi1v500.dat already
        const char* secondFi0001;   // where Second's Fi0001 (.dat, then .idx) is afterwards
        const char* dataFi0002Idx;  // where Data's Fi0002.idx is afterwards
        const char* versionAfter;
    };
    const Case cases[] = {
        {"500 < 801", "500", "801", false, "fi1v500", "fi2v500.idx", "801"},
        {"1000 < 801", "1000", "801", false, "fi1v1000", "fi2v1000.idx", "801"},
        {"801 = 801", "801", "801", false, "Fi0001", "Fi0002.idx", "801"},
        {"no NewQel.ini", "500", nullptr, false, "Fi0001", "Fi0002.idx", "500"},
        {"no Version in Qel.ini", nullptr, "801", false, "fi1v500", "fi2v500.idx", "801"},
        // The table stays whole under its name: its .idx does not go to fi1v500.idx either.
        {"a table set aside before", "500", "801", true, "Fi0001", "fi2v500.idx", "801"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QDir(host("Vavid")).removeRecursively();
        SetUp();
        QByteArray qel = "[General]\r\nDataPathname=:C:Vavid/Data/\r\n";
        if (k.oldVersion)
            qel += QByteArray("Version=") + k.oldVersion + "\r\n";
        c("Vavid/Qel.ini", qel);
        if (k.newVersion)
            c("Vavid/NewQel.ini", QByteArray("[General]\r\nVersion=") + k.newVersion + "\r\n");
        else
            QFile::remove(host("Vavid/NewQel.ini"));
        if (k.asideAlready)
            c("Vavid/Second/fi1v500.dat", "set aside by an earlier run");
        EXPECT_EQ(run({"Lumetra"}).exitCode, 0);
        for (const char* ext : {".dat", ".idx"})
            EXPECT_EQ(read(QString("Vavid/Second/") + k.secondFi0001 + ext), QByteArray("Vavid/Second/Fi0001") + ext);
        EXPECT_EQ(read(QString("Vavid/Data/") + k.dataFi0002Idx), "Vavid/Data/Fi0002.idx");
        QByteArray want = qel;
        if (k.oldVersion)
            want.replace("Version=" + QByteArray(k.oldVersion), "Version=" + QByteArray(k.versionAfter));
        else
            want += "Version=" + QByteArray(k.versionAfter) + "\r\n";
        EXPECT_EQ(read("Vavid/Qel.ini"), want);
    }
}

// Killed at chosen points (the first folder's backup about to take its name, the first folder's
// table half refreshed, the main data folder's backup about to take its name), then run once more
// whole: every folder holds the files one run leaves, and nothing else, and the backup that the
// kill cut short holds the entries it holds after one run. (A folder that the killed run had
// finished is backed up again with what that run refreshed, as any second run does.)
TEST_F(UpgradeRun, KilledThenOneCompleteRun)
{
    const auto withoutArchives = [](Tree t) {
        for (auto it = t.begin(); it != t.end(); ++it)
            if (it.key().endsWith("ZovorE2.zip"))
                it.value().clear();
        return t;
    };
    const auto folders = [this] {
        QStringList out;
        QDirIterator it(host("Vavid"), QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next().mid(host("Vavid").size() + 1);
        out.sort();
        return out;
    };
    ASSERT_EQ(run({}).exitCode, 0);
    const Tree once = withoutArchives(tree());
    const QStringList foldersOnce = folders();
    const struct { const char* killAt; const char* folder; } cases[] = {
        {"rename:1", "!First"}, {"rename:3", "!First"}, {"rename:12", "Data"}};
    QMap<QString, QStringList> archives;
    for (const auto& c : cases)
        archives[c.folder] = zipNames(QString("Vavid/") + c.folder + "/ZovorE2.zip");

    for (const auto& c : cases) {
        const char* killAt = c.killAt;
        SCOPED_TRACE(killAt);
        QDir(host("Vavid")).removeRecursively();
        SetUp();
        plat::test::RunOptions ro;
        ro.environment = {{"LUMETRA_STAGING_KILL", killAt}};
        ASSERT_EQ(plat::test::runProgram(env, qEnvironmentVariable("DBVAULT_EXE"), {}, {}, env.root(), ro).exitCode, -1);
        EXPECT_EQ(run({}).exitCode, 0);
        EXPECT_EQ(withoutArchives(tree()), once);
        EXPECT_EQ(folders(), foldersOnce);
        EXPECT_EQ(zipNames(QString("Vavid/") + c.folder + "/ZovorE2.zip"), archives[c.folder]);
    }
}

} // namespace
