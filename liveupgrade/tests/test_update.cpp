// The updater's run in process against the loopback update server: the launch token, the version
// checks and questions, a full install file by file, the file lists, the report dictionary's
// names, the progress display and Close during a download.
#include "stagedinstall.h"
#include "update_fixture.h"

#include <plat/gui/progressbar.h>
#include <plat/gui/statusline.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace lutest;

namespace {

const QByteArray kVersionInfo =
    "[Version9]\r\nVersion=805\r\nZipFileName=lum_905u\r\n"
    "[Version11]\r\nCodeFiles=wexo.exe,lumt_frm.dic,Reports/std.rpt,\r\nDataFiles=SY0001.DAT,NoPict.jpg\r\n";

const QList<ZipFile> kArchiveFiles = {
    {"wexo.exe", "new wexo 805"},
    {"lumt_frm.dic", "new form dictionary"},
    {"Reports/std.rpt", "standard report"},
    {"SY0001.DAT", "new system table"},
    {"NoPict.jpg", "placeholder picture"},
    {"extra.txt", "not listed, not installed"},
};


class RunTest : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        writeStation801();
        writeFile(program + "/lumt_rpt.dic", "report dictionary");
        serveVersionInfo(kVersionInfo);
        server.setFixture("lum_905u.zip", makeZip(kArchiveFiles));
    }
};

// Only the exact token runs the updater; anything else ends at once with nothing fetched or started.
TEST_F(RunTest, LaunchToken)
{
    for (const QString token : {"keldrux", "", "KELDRUX ", "Keldrux"}) {
        SCOPED_TRACE(token.toStdString());
        server.clearLog();
        run({}, {"C:\\Lumetra", "D:\\Church\\Data", "801", token, "Version9"});
        EXPECT_EQ(shown(), QStringList{message("This application cannot be run by itself")});
        EXPECT_TRUE(plat::App::quitRequested());
        EXPECT_TRUE(server.requests().isEmpty());
        EXPECT_FALSE(QDir(data + "/Updates").exists());
        EXPECT_TRUE(launched(300).isEmpty());
    }
}

// The version compare, the generation rule and the questions, with and without an early end.
TEST_F(RunTest, VersionChecks)
{
    const QByteArray ini = "/downloads/versioninfo.ini";
    struct Case {
        const char* name;
        QString current;
        QByteArray versionInfo;   // empty: the request fails
        QStringList script;
        QStringList dialogs;
        bool setAside;            // the run reached its end (dictionary set aside)
        QString dataArg = "D:\\Church\\Data";
    };
    const QList<Case> cases = {
        {"installed is newer", "902", "[Version9]\r\nVersion=900\r\n", {},
         {message("System is already operating on Newest Version")}, false},
        {"other generation", "801", "[Version9]\r\nVersion=900\r\n", {},
         {message("Current Version 801 cannot be upgraded to 900 using this method."),
          message("Load the Lumetra CDROM that contains a version greater the 9")}, false},
        {"1000 is not greater than 999", "1000", "[Version9]\r\nVersion=999\r\n", {},
         {message("Current Version 1000 cannot be upgraded to 999 using this method."),
          message("Load the Lumetra CDROM that contains a version greater the 9")}, false},
        {"newer, update declined", "801", kVersionInfo, {"answer No"},
         {question(kUpdateQuestion, "No")}, true},
        {"same, not again", "801", "[Version9]\r\nVersion=801\r\n", {"answer No"},
         {question("Current Version 801 has already been installed. Download and install again?", "No")}, true},
        {"same, again", "801", "[Version9]\r\nVersion=801\r\n", {"answer Yes", "answer No"},
         {question("Current Version 801 has already been installed. Download and install again?", "Yes"),
          question("Newest Version is 801. Your system is on 801. Do you wish to Update?", "No")}, true},
        {"error page as version file", "801", "", {"answer No"},
         {question("Newest Version is . Your system is on 801. Do you wish to Update?", "No")}, true},
        {"version request fails", "801", "drop", {},
         {message("Problem downloading Version information - Process Aborted")}, false},
        {"update folder cannot be created", "801", kVersionInfo, {},
         {message("Error creating Update Folder at D:\\Church\\Data\\fi0001.dat\\Updates"),
          message("Problem downloading Version information - Process Aborted")}, false,
         "D:\\Church\\Data\\fi0001.dat"},
        {"data folder on a drive that does not exist here", "801", kVersionInfo, {},
         {message("Error creating Update Folder at Q:\\Church\\Data\\Updates"),
          message("Problem downloading Version information - Process Aborted")}, false,
         "Q:\\Church\\Data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearLog();
        writeFile(program + "/lumt_rpt.dic", "report dictionary");
        QFile::remove(program + "/lumt_" + c.current + ".dic");
        if (c.versionInfo == "drop") {
            server.setFault("versioninfo.ini", {"drop"});
        } else if (c.versionInfo.isEmpty()) {
            server.setFault("versioninfo.ini", {"404"});
        } else {
            server.setFault("versioninfo.ini", {"ok"});
            serveVersionInfo(c.versionInfo);
        }
        run(c.script, {"C:\\Lumetra", c.dataArg, c.current, "KELDRUX", "Version9"});
        EXPECT_EQ(shown(), c.dialogs);
        // Every end but the wrong token starts the host.
        EXPECT_EQ(launched(), hostStarted());
        EXPECT_TRUE(plat::App::quitRequested());
        if (c.dataArg == "D:\\Church\\Data") {
            EXPECT_EQ(server.requests(), QList<QByteArray>{"GET " + ini + " HTTP/1.0"});
        }
        EXPECT_EQ(QFile::exists(program + "/lumt_rpt.dic"), !c.setAside);
        EXPECT_EQ(QFile::exists(program + "/lumt_" + c.current + ".dic"), c.setAside);
        EXPECT_EQ(qelVersion(), "801");
    }
}

// The whole run with an archive of our own (stored entries) and one made by Info-ZIP (deflated,
// with folder entries): every listed file in place, the data file's namesake gone from the program
// folder, the version recorded, the dictionary set aside, the host started.
TEST_F(RunTest, FullInstall)
{
    QByteArray infoZip;
    {
        QTemporaryDir dir;
        for (const ZipFile& f : kArchiveFiles)
            writeFile(dir.path() + '/' + f.name, f.data);
        QProcess zip;
        zip.setWorkingDirectory(dir.path());
        zip.start("zip", {"-q", "-r", "-9", "archive.zip", "wexo.exe", "lumt_frm.dic", "Reports",
                          "SY0001.DAT", "NoPict.jpg", "extra.txt"});
        ASSERT_TRUE(zip.waitForFinished(20000) && zip.exitCode() == 0) << "Info-ZIP zip is needed";
        infoZip = fileBytes(dir.path() + "/archive.zip");
    }
    const auto programBefore = snapshot(program);
    const auto dataBefore = snapshot(data);
    // The third round on a file system that cannot swap two names (the old file is kept by a link);
    // the fourth with names that begin with "./" and a folder entry "./" for the top folder, as
    // some archivers write them.
    const QByteArray own = makeZip(kArchiveFiles);
    QList<ZipFile> dotted = {{"./", ""}, {"./Reports/", ""}};
    for (const ZipFile& f : kArchiveFiles)
        dotted.append({"./" + f.name, f.data});
    const QByteArray dot = makeZip(dotted);
    for (const auto& [archive, swap] : {std::pair{own, true}, {infoZip, true}, {own, false}, {dot, true}}) {
        SCOPED_TRACE(archive == infoZip ? "Info-ZIP" : archive == dot ? "./ names" : swap ? "own" : "own, without swap");
        StagedInstall::setSwapAllowed(swap);
        server.clearLog();
        for (const QString& dir : {program, data}) {
            QDir(dir).removeRecursively();
            QDir().mkpath(dir);
        }
        for (const QString& line : programBefore)
            writeFile(program + '/' + line.section('|', 0, 0), line.section('|', 2).toLatin1());
        for (const QString& line : dataBefore)
            writeFile(data + '/' + line.section('|', 0, 0), line.section('|', 2).toLatin1());
        server.setFixture("lum_905u.zip", archive);
        QString grabbed;
        beforeRun = [&](TUpdate_Form& w) {
            QObject::connect(&w, &TUpdate_Form::statusShown, &w, [&](const QString& text) {
                if (text == "Installing New Code Files - wexo.exe" && !qEnvironmentVariableIsEmpty("LIVEUPGRADE_KEEP_PNG"))
                    w.grab().save(qEnvironmentVariable("LIVEUPGRADE_KEEP_PNG"));
            });
        };

        TUpdate_Form& w = run({"answer Yes", "answer Yes"});
        EXPECT_EQ(shown(), (QStringList{question(kUpdateQuestion, "Yes"), question(kInstallQuestion, "Yes")}));
        EXPECT_EQ(server.requests(), (QList<QByteArray>{"GET /downloads/versioninfo.ini HTTP/1.0",
                                                        "GET /downloads/lum_905u.zip HTTP/1.0"}));
        EXPECT_EQ(launched(), hostStarted());

        EXPECT_EQ(QDir(program).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
                  (QStringList{"Qel.ini", "Reports", "lumt_801.dic", "lumt_af.set", "lumt_frm.dic", "wexo.exe"}));
        EXPECT_EQ(fileBytes(program + "/wexo.exe"), "new wexo 805");
        EXPECT_EQ(fileBytes(program + "/lumt_frm.dic"), "new form dictionary");
        EXPECT_EQ(fileBytes(program + "/Reports/std.rpt"), "standard report");
        EXPECT_EQ(fileBytes(program + "/lumt_801.dic"), "report dictionary");
        EXPECT_EQ(fileBytes(program + "/lumt_af.set"), "af");
        EXPECT_EQ(fileBytes(program + "/Qel.ini"), "[General]\r\nDataPathname=:D:Church/Data/\r\nVersion=805\r\n");
        EXPECT_EQ(QDir(data).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
                  (QStringList{"NoPict.jpg", "SY0001.DAT", "Updates", "fi0001.dat"}));
        EXPECT_EQ(fileBytes(data + "/SY0001.DAT"), "new system table");
        EXPECT_EQ(fileBytes(data + "/NoPict.jpg"), "placeholder picture");
        EXPECT_EQ(fileBytes(data + "/fi0001.dat"), "members");
        EXPECT_EQ(QDir(data + "/Updates").entryList(QDir::Files, QDir::Name),
                  (QStringList{"iniheader.txt", "lum_905u.zip", "versioninfo.ini", "zipheader.txt"}));
        EXPECT_EQ(fileBytes(data + "/Updates/lum_905u.zip"), archive);
        EXPECT_TRUE(fileBytes(data + "/Updates/zipheader.txt").startsWith("HTTP/1.0 200 OK\r\n"));

        EXPECT_EQ(w.windowTitle(), "Renaming Report Writer Dictionary");
        const QString size = QString::number(archive.size());
        EXPECT_EQ(w.Label1->text(), size + " bytes out of " + size + " transferred");
        EXPECT_EQ(w.ProgressBar1->Max(), archive.size());
        EXPECT_EQ(w.ProgressBar1->Position(), archive.size());
        EXPECT_EQ(w.Edit1->text(), "Download is complete - Close this window");
        const QStringList request = {"Found Lumetra Server", "Connection succeeded to Remote Host",
                                     "Disconnected from Remote FTP Server"};
        EXPECT_EQ(w.statusHistory(),
                  (QStringList{"Attempting to locate the Server",
                              "Downloading newest Version information from the web"}
                      + request
                      + QStringList{"Checking Version information", "Sending Request to the Server",
                                    "Starting download of file - lum_905u.zip"}
                      + request
                      + QStringList{"New Code downloaded succesfully - Attempting to Install",
                                    "Unzipping New Code for 805",
                                    "Installing New Code Files - wexo.exe",
                                    "Installing New Code Files - lumt_frm.dic",
                                    "Installing New Code Files - Reports/std.rpt",
                                    "New Code has been loaded",
                                    "Installing New Resource Files",
                                    "Installing New Resource Files - SY0001.DAT",
                                    "Installing New Resource Files - NoPict.jpg",
                                    "New Resource Files have been loaded",
                                    "Launching Lumetra with New Code",
                                    "Download is complete - Close this window"}));
    }
    StagedInstall::setSwapAllowed(true);
}

// Installed files get ordinary modes whatever the archive stores: read and write for the owner and
// read for the others, execute bits only where stored, less the umask; never writable by group or
// others, never set-id; a file stored read-only stays read-only; a link entry is a plain file.
TEST_F(RunTest, InstalledFilesGetOrdinaryModes)
{
    constexpr quint16 unix = (3 << 8) | 20;
    const struct { QByteArray name; quint16 madeBy; quint32 attributes; bool data; mode_t under022, under027; } files[] = {
        {"wexo.exe", unix, 0104777u << 16, false, 0755, 0750},
        {"world.dll", unix, 0100777u << 16, false, 0755, 0750},
        {"setgid.dll", unix, 0102755u << 16, false, 0755, 0750},
        {"lumt_frm.dic", unix, 0100600u << 16, false, 0644, 0640},
        {"SY0001.DAT", 20, 0x21, true, 0444, 0440},
        {"link.dat", unix, 0120777u << 16, true, 0644, 0640},
    };
    QList<ZipFile> archive;
    QByteArray code, dataFiles;
    for (const auto& f : files) {
        archive.append({f.name, "content of " + f.name, false, false, f.madeBy, f.attributes});
        (f.data ? dataFiles : code) += f.name + ',';
    }
    server.setFixture("lum_905u.zip", makeZip(archive));
    serveVersionInfo("[Version9]\r\nVersion=805\r\nZipFileName=lum_905u\r\n[Version11]\r\nCodeFiles=" + code
                     + "\r\nDataFiles=" + dataFiles + "\r\n");
    for (const mode_t mask : {mode_t(022), mode_t(027)}) {
        SCOPED_TRACE(mask);
        for (const QString& dir : {program, data}) {
            QDir(dir).removeRecursively();
            QDir().mkpath(dir);
        }
        writeStation801();
        const mode_t old = ::umask(mask);
        run({"answer Yes", "answer Yes"});
        ::umask(old);
        EXPECT_EQ(qelVersion(), "805");
        for (const auto& f : files) {
            SCOPED_TRACE(f.name.constData());
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName((f.data ? data : program) + '/' + f.name).constData(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, mask == 022 ? f.under022 : f.under027);
        }
    }
}

// With one folder for program and data, however it is named, the data file is not taken for its
// own namesake: spelled the same, spelled otherwise, or reached through a drive whose folder is a
// link to the program folder.
TEST_F(RunTest, OneFolderForProgramAndData)
{
    ASSERT_TRUE(QFile::link(program, env.root() + "/linked"));
    env.setConfig("Drives", "E", env.root() + "/linked");
    for (const QString dataArg : {"C:\\Lumetra", "c:\\LUMETRA\\", "E:\\"}) {
        SCOPED_TRACE(dataArg.toStdString());
        writeFile(program + "/SY0001.DAT", "stale copy in the program folder");
        QFile::remove(program + "/NoPict.jpg");
        writeFile(program + "/Qel.ini", "[General]\r\nVersion=801\r\n");
        run({"answer Yes", "answer Yes"}, {"C:\\Lumetra", dataArg, "801", "KELDRUX", "Version9"});
        EXPECT_EQ(fileBytes(program + "/SY0001.DAT"), "new system table");
        EXPECT_EQ(fileBytes(program + "/NoPict.jpg"), "placeholder picture");
        EXPECT_EQ(qelVersion(), "805");
    }
}

// What a data entry removes from the program folder: the file it names as a path (letter case
// aside), never what it matches as a mask, nor a file of the same name in a stored folder.
TEST_F(RunTest, DataFileNamesakes)
{
    server.setFixture("lum_905u.zip", makeZip({{"wexo.exe", "new wexo 805"}, {"SY0001.DAT", "new system table"},
                                               {"Sub/d.dll", "new D"}}));
    const struct { const char* dataFiles; QStringList goneFromProgram; } cases[] = {
        {"*.exe", {}},
        {"*", {}},
        {"w?xo.exe", {}},
        {"SY0001.DAT", {"SY0001.DAT"}},
        {"sy0001.dat", {"SY0001.DAT"}},
        {"d.dll", {"d.dll"}},
        {"Sub\\d.dll", {"Sub/d.dll"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataFiles);
        for (const QString& dir : {program, data}) {
            QDir(dir).removeRecursively();
            QDir().mkpath(dir);
        }
        writeStation801();
        writeFile(program + "/d.dll", "old D");
        writeFile(program + "/Sub/d.dll", "old D in Sub");
        const QStringList before = names(snapshot(program));
        serveVersionInfo("[Version9]\r\nVersion=805\r\nZipFileName=lum_905u\r\n[Version11]\r\nCodeFiles=\r\nDataFiles="
                         + QByteArray(c.dataFiles) + "\r\n");

        run({"answer Yes", "answer Yes"});
        EXPECT_EQ(shown().size(), 2) << shown().join('\n').toStdString();
        QStringList gone;
        for (const QString& name : before)
            if (!names(snapshot(program)).contains(name))
                gone << name;
        EXPECT_EQ(gone, c.goneFromProgram);
        EXPECT_EQ(fileBytes(program + "/wexo.exe"), "old wexo 801");
        EXPECT_EQ(launched(), hostStarted());
        EXPECT_EQ(qelVersion(), "805");
    }
}

// A read-only data file is replaced like any other and takes the archive's attributes: writable
// unless stored read-only; also where the file system cannot swap two names.
TEST_F(RunTest, ReadOnlyDataFiles)
{
    for (const bool swap : {true, false}) {
        for (const bool storedReadOnly : {false, true}) {
            SCOPED_TRACE(std::string(swap ? "" : "without swap, ") + (storedReadOnly ? "stored read-only" : "stored writable"));
            StagedInstall::setSwapAllowed(swap);
            server.setFixture("lum_905u.zip", makeZip({{"wexo.exe", "new wexo 805"},
                                                       {"SY0001.DAT", "new system table", false, storedReadOnly},
                                                       {"NoPict.jpg", "placeholder picture"}}));
            serveVersionInfo("[Version9]\r\nVersion=805\r\nZipFileName=lum_905u\r\n"
                             "[Version11]\r\nCodeFiles=wexo.exe\r\nDataFiles=SY0001.DAT,NoPict.jpg\r\n");
            writeFile(program + "/Qel.ini", "[General]\r\nVersion=801\r\n");
            QFile::setPermissions(data + "/SY0001.DAT", QFile::ReadOwner | QFile::ReadGroup);

            run({"answer Yes", "answer Yes"});
            EXPECT_EQ(shown(), (QStringList{question(kUpdateQuestion, "Yes"), question(kInstallQuestion, "Yes")}));
            EXPECT_EQ(fileBytes(data + "/SY0001.DAT"), "new system table");
            const QString mode = storedReadOnly ? "444" : "644";
            EXPECT_TRUE(snapshot(data).contains("SY0001.DAT|" + mode + "|new system table")) << snapshot(data).join('\n').toStdString();
            EXPECT_EQ(fileBytes(program + "/wexo.exe"), "new wexo 805");
            EXPECT_EQ(qelVersion(), "805");
            EXPECT_EQ(launched(), hostStarted());
        }
    }
    StagedInstall::setSwapAllowed(true);
}

// Which files a list installs: commas, blanks, letter case, masks and stored folders.
TEST_F(RunTest, FileLists)
{
    server.setFixture("lum_905u.zip", makeZip({{"a.dll", "A"}, {" a.dll", "blank A"}, {"b.dll", "B"},
                                               {"rtlumt.dic", "R"}, {"c.txt", "C"}, {"Sub/d.dll", "D"}}));
    // `steps`, where given: the entries the install's status line names, one step each.
    const struct { const char* lists; QStringList program, data, steps = {}; } cases[] = {
        {"", {"rtlumt.dic"}, {}},
        {"[Version11]\r\nCodeFiles=a.dll,b.dll,\r\n", {"a.dll", "b.dll"}, {}},
        {"[Version11]\r\nCodeFiles=b.dll, a.dll\r\n", {" a.dll", "b.dll"}, {}},
        {"[Version11]\r\nCodeFiles=,a.dll,,b.dll\r\n", {"a.dll", "b.dll"}, {}, {"", "a.dll", "", "b.dll"}},
        {"[Version11]\r\nCodeFiles=A.DLL\r\n", {"a.dll"}, {}},
        {"[Version11]\r\nCodeFiles=*.dll\r\n", {" a.dll", "Sub/d.dll", "a.dll", "b.dll"}, {}},
        {"[Version11]\r\nCodeFiles=Sub\\d.dll\r\n", {"Sub/d.dll"}, {}},
        {"[Version11]\r\nCodeFiles=\r\nDataFiles=c.txt,a.dll\r\n", {}, {"a.dll", "c.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lists);
        for (const QString& dir : {program, data}) {
            QDir(dir).removeRecursively();
            QDir().mkpath(dir);
        }
        serveVersionInfo("[Version9]\r\nVersion=805\r\nZipFileName=lum_905u\r\n" + QByteArray(c.lists));
        const TUpdate_Form& w = run({"answer Yes", "answer Yes"});
        EXPECT_EQ(shown().size(), 2) << shown().join('\n').toStdString();
        if (!c.steps.isEmpty()) {
            QStringList steps;
            for (const QString& text : w.statusHistory())
                if (text.startsWith("Installing New Code Files - "))
                    steps << text.mid(int(strlen("Installing New Code Files - ")));
            EXPECT_EQ(steps, c.steps);
        }
        auto files = [](const QString& root) {
            QStringList out = names(snapshot(root));
            out.removeAll("Qel.ini");
            out.removeAll("qel.ini");
            out.removeAll("Sub/");
            return out;
        };
        EXPECT_EQ(files(program), c.program);
        EXPECT_EQ(files(data), c.data);
        EXPECT_EQ(fileBytes(program + "/ a.dll"), c.program.contains(" a.dll") ? "blank A" : "<missing>");
        EXPECT_EQ(qelVersion(), "805");
    }
}

// A version file without the section: the version check passes, the newest version is empty, the
// archive is lum_900u.zip; the install runs, but an empty version is never recorded.
TEST_F(RunTest, NoVersionToRecord)
{
    serveVersionInfo("[Version8]\r\nVersion=999\r\n[Version11]\r\nCodeFiles=wexo.exe\r\n");
    server.setFixture("lum_900u.zip", makeZip({{"wexo.exe", "wexo from lum_900u"}}));
    run({"answer Yes", "answer Yes"});
    EXPECT_EQ(shown(), (QStringList{
                           question("Newest Version is . Your system is on 801. Do you wish to Update?", "Yes"),
                           question(kInstallQuestion, "Yes"),
                           message("The Version information names no version - the installed version was not recorded")}));
    EXPECT_EQ(fileBytes(program + "/wexo.exe"), "wexo from lum_900u");
    EXPECT_EQ(qelVersion(), "801");
    EXPECT_EQ(launched(), hostStarted());
}

// lumt_rpt.dic goes to lumt_<version>.dic, else to the first free name with a to f, else to the z
// name; a copy that finds its target taken leaves the dictionary where it was.
TEST_F(RunTest, ReportDictionaryNames)
{
    serveVersionInfo("[Version9]\r\nVersion=801\r\n");
    const struct { QStringList present; const char* target; bool moved; } cases[] = {
        {{}, "lumt_801.dic", true},
        {{"lumt_801.dic", "lumt_801a.dic"}, "lumt_801b.dic", true},
        {{"lumt_801.dic", "lumt_801a.dic", "lumt_801b.dic", "lumt_801c.dic", "lumt_801d.dic", "lumt_801e.dic",
          "lumt_801f.dic"}, "lumt_801z.dic", true},
        {{"lumt_801.dic", "lumt_801a.dic", "lumt_801b.dic", "lumt_801c.dic", "lumt_801d.dic", "lumt_801e.dic",
          "lumt_801f.dic", "lumt_801z.dic"}, "lumt_801z.dic", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        for (const QString& f : QDir(program).entryList({"lumt_801*.dic"}))
            QFile::remove(program + '/' + f);
        for (const QString& f : c.present)
            writeFile(program + '/' + f, "older");
        writeFile(program + "/lumt_rpt.dic", "report dictionary");
        run({"answer No"});
        EXPECT_EQ(QFile::exists(program + "/lumt_rpt.dic"), !c.moved);
        EXPECT_EQ(fileBytes(program + '/' + c.target), c.moved ? "report dictionary" : "older");
        EXPECT_TRUE(QDir(program).entryList({"*.~*"}).isEmpty());
        EXPECT_EQ(launched(), hostStarted());
    }
}

// A reply without Content-Length: the byte count names 0 as the total, the bar shows nothing (its
// maximum is 0) and never a busy animation. A later show of the window starts no second run.
TEST_F(RunTest, ProgressWithoutLengthAndOneRun)
{
    server.setFault("lum_905u.zip", {"nolength"});
    TUpdate_Form& w = run({"answer Yes", "answer No"});
    const QByteArray archive = makeZip(kArchiveFiles);
    EXPECT_EQ(w.Label1->text(), QString::number(archive.size()) + " bytes out of 0 transferred");
    EXPECT_EQ(w.ProgressBar1->Max(), 0);
    EXPECT_EQ(w.ProgressBar1->maximum(), 1);
    EXPECT_EQ(w.ProgressBar1->value(), 0);
    EXPECT_EQ(server.requests().size(), 2);
    w.hide();
    w.show();
    w.activateWindow();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_EQ(fileBytes(program + "/wexo.exe"), "old wexo 801");
}

// Close while either download comes in stops it at once; what would follow counts as No, nothing
// is installed, and the run ends as it would with those answers: dictionary set aside, host
// started. Close during the version request is not taken for a failed request (which would start
// the host without setting the dictionary aside).
TEST_F(RunTest, CloseDuringADownload)
{
    // About 1,000 bytes of version file and 700 of archive at 20 a second: each download would
    // take far longer than the bound below.
    const QByteArray paddedVersionInfo = kVersionInfo + QByteArray(1000, ';') + "\r\n";
    const struct { const char* download; QString after; QStringList dialogs; } cases[] = {
        {"versioninfo.ini", "Downloading newest Version information from the web", {}},
        {"lum_905u.zip", "Sending Request to the Server",
         {question(kUpdateQuestion, "Yes"), message("Error downloading file lum_905u.zip", "OK (quit)")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.download);
        server.clearLog();
        serveVersionInfo(paddedVersionInfo);
        server.setFault("versioninfo.ini", {"ok"});
        server.setFault("lum_905u.zip", {"ok"});
        server.setFault(c.download, {"drip 0.05"});
        writeFile(program + "/lumt_rpt.dic", "report dictionary");
        QFile::remove(program + "/lumt_801.dic");
        QElapsedTimer clock;
        qint64 closedAt = -1;
        beforeRun = [&](TUpdate_Form& w) {
            QObject::connect(&w, &TUpdate_Form::statusShown, &w, [&](const QString& text) {
                if (text == "Connection succeeded to Remote Host" && w.statusHistory().contains(c.after))
                    QTimer::singleShot(300, &w, [&] {
                        closedAt = clock.elapsed();
                        w.b_cancel->click();
                    });
            });
        };
        clock.start();
        TUpdate_Form& w = run({"answer Yes", "answer Yes"});
        ASSERT_GE(closedAt, 0) << "the download ended before Close";
        // Well below the rest of the download, with room for a loaded machine.
        EXPECT_LT(clock.elapsed() - closedAt, 15000);
        EXPECT_GT(w.ProgressBar1->Position(), 0);
        EXPECT_TRUE(plat::App::quitRequested());
        EXPECT_EQ(shown(), c.dialogs);
        EXPECT_EQ(server.requests().size(), c.dialogs.isEmpty() ? 1 : 2);
        EXPECT_FALSE(QFile::exists(data + "/Updates/lum_905u.zip"));
        EXPECT_EQ(fileBytes(program + "/wexo.exe"), "old wexo 801");
        EXPECT_EQ(qelVersion(), "801");
        EXPECT_FALSE(QFile::exists(program + "/lumt_rpt.dic"));
        EXPECT_EQ(fileBytes(program + "/lumt_801.dic"), "report dictionary");
        EXPECT_EQ(launched(), hostStarted());
        EXPECT_EQ(w.statusHistory().last(), "Download is complete - Close this window");
        beforeRun = {};
    }
}

// A slow but real link, 4 KB a second, against the production floor in a window shortened to 2
// seconds: an archive that takes longer than the window arrives whole and is installed.
TEST_F(RunTest, SlowLinkCompletes)
{
    plat::http::setLimits({5000, plat::http::Limits{}.lowSpeedBytes, 2});
    QList<ZipFile> files = kArchiveFiles;
    files[0].data = "new wexo 805 " + QByteArray(12000, '5');
    server.setFixture("lum_905u.zip", makeZip(files));
    server.setFault("lum_905u.zip", {"drip 0.1 400"});
    run({"answer Yes", "answer Yes"});
    EXPECT_EQ(shown(), (QStringList{question(kUpdateQuestion, "Yes"), question(kInstallQuestion, "Yes")}));
    EXPECT_TRUE(fileBytes(program + "/wexo.exe") == files[0].data);
    EXPECT_EQ(qelVersion(), "805");
    EXPECT_EQ(launched(), hostStarted());
}

// Without a launcher for wexo.exe the status line names what would have been started.
TEST_F(RunTest, NoLauncher)
{
    QByteArray ini = fileBytes(env.configDir() + "/platform.ini");
    const int at = ini.indexOf("wexo.exe=");
    ini.remove(at, ini.indexOf('\n', at) - at + 1);
    writeFile(env.configDir() + "/platform.ini", ini);
    plat::reloadConfig();
    TUpdate_Form& w = run({"answer No"});
    EXPECT_TRUE(launched(300).isEmpty());
    const QStringList notStarted = w.statusHistory().filter("Not started: ");
    ASSERT_EQ(notStarted.size(), 1);
    EXPECT_TRUE(notStarted[0].startsWith("Not started: C:\\Lumetra\\wexo.exe \"C:\\Lumetra\\lumt_af.set\" - No launcher"))
        << notStarted[0].toStdString();
}

// A Qel.ini that cannot be written after the install: the unexpected failure ends the run; the
// dictionary stays and the host is not started.
TEST_F(RunTest, UnexpectedFailureEndsTheRun)
{
    QFile::setPermissions(program + "/Qel.ini", QFile::ReadOwner);
    run({"answer Yes", "answer Yes"});
    EXPECT_EQ(shown(), (QStringList{question(kUpdateQuestion, "Yes"), question(kInstallQuestion, "Yes"),
                                    message("Unknown error occurred")}));
    EXPECT_TRUE(plat::App::quitRequested());
    EXPECT_TRUE(QFile::exists(program + "/lumt_rpt.dic"));
    EXPECT_TRUE(launched(300).isEmpty());
}

} // namespace
