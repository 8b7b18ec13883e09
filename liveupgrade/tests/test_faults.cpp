// Every way an update can go wrong between the server and the last file in place. Each leaves the
// program and data folders byte for byte (and mode for mode) as they were and records no version.
// A failed download skips the install and the run ends as usual (host started); a failed install
// ends the program at once after its message: the dictionary stays and the host is not started.
#include "stagedinstall.h"
#include "update_fixture.h"

#include <functional>

using namespace lutest;

namespace {

const QByteArray kVersionInfo =
    "[Version9]\r\nVersion=805\r\nZipFileName=lum_905u\r\n"
    "[Version11]\r\nCodeFiles=wexo.exe,lumt_frm.dic,Reports/std.rpt\r\nDataFiles=SY0001.DAT,NoPict.jpg\r\n";

const QList<ZipFile> kFiles = {
    {"wexo.exe", "new wexo 805"},
    {"lumt_frm.dic", "new form dictionary"},
    {"Reports/std.rpt", "standard report"},
    {"SY0001.DAT", "new system table"},
    {"NoPict.jpg", "placeholder picture"},
};


QList<ZipFile> with(QList<ZipFile> files, const ZipFile& extra)
{
    files.append(extra);
    return files;
}

QString notInstalled(const QString& reason)
{
    return message("Update could not be installed - " + reason + ". No files were changed.");
}

class FaultTest : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        writeStation801();
        QFile::setPermissions(data + "/fi0001.dat", QFile::ReadOwner | QFile::ReadGroup);
        serveVersionInfo(kVersionInfo);
    }
};

TEST_F(FaultTest, NothingChanges)
{
    const QByteArray archive = makeZip(kFiles);
    struct Case {
        const char* name;
        QByteArray zip;
        QStringList modes;                 // fault modes of the archive request
        QStringList dialogsAfterYes;       // what follows the update question's Yes
        QByteArray versionInfo = kVersionInfo;
        std::function<void(FaultTest&)> prepare = {};
        std::function<void(FaultTest&, TUpdate_Form&)> during = {};
        std::function<void(FaultTest&)> after = {};
    };
    const QString downloadFailed = message("Error downloading file lum_905u.zip");
    const QList<Case> cases = {
        {"truncated archive", archive.left(archive.size() * 2 / 3), {"ok"},
         {question(kInstallQuestion, "Yes"),
          notInstalled("the archive lum_905u.zip is damaged or is not a zip archive")}},
        {"404 for the archive", archive, {"404"}, {downloadFailed}},
        {"server stalls mid-body", archive, {"stall"}, {downloadFailed}},
        {"connection breaks mid-body", archive, {"close"}, {downloadFailed}},
        // The production floor in a window shortened to 2 seconds: two bytes a second fail like
        // silence (the 40 bytes would take 20 seconds).
        {"server trickles two bytes a second", QByteArray("PK\x03\x04").leftJustified(40, 'z'),
         {"drip 0.5"}, {downloadFailed}, kVersionInfo,
         [](FaultTest&) { plat::http::setLimits({5000, plat::http::Limits{}.lowSpeedBytes, 2}); }, {},
         [](FaultTest&) { plat::http::setLimits({5000, 1, 3}); }},
        {"archive lacks a listed file", archive, {"ok"},
         {question(kInstallQuestion, "Yes"), notInstalled("the archive lum_905u.zip has no file help.hlp")},
         "[Version9]\r\nVersion=805\r\nZipFileName=lum_905u\r\n"
         "[Version11]\r\nCodeFiles=wexo.exe,help.hlp\r\nDataFiles=SY0001.DAT\r\n"},
        {"entry pointing outside", makeZip(with(kFiles, {"../evil.txt", "evil"})), {"ok"},
         {question(kInstallQuestion, "Yes"),
          notInstalled("the archive lum_905u.zip holds the entry ../evil.txt, which points outside its folder")}},
        {"absolute entry", makeZip(with(kFiles, {"/etc/evil.txt", "evil"})), {"ok"},
         {question(kInstallQuestion, "Yes"),
          notInstalled("the archive lum_905u.zip holds the entry /etc/evil.txt, which points outside its folder")}},
        {"entry with a drive", makeZip(with(kFiles, {"C:evil.txt", "evil"})), {"ok"},
         {question(kInstallQuestion, "Yes"),
          notInstalled("the archive lum_905u.zip holds the entry C:evil.txt, which points outside its folder")}},
        {"read-only target", archive, {"ok"},
         {question(kInstallQuestion, "Yes"),
          notInstalled("C:\\Lumetra\\lumt_frm.dic cannot be replaced: it is read-only")},
         kVersionInfo,
         [](FaultTest& t) { QFile::setPermissions(t.program + "/lumt_frm.dic", QFile::ReadOwner); }},
        {"CRC error", makeZip({kFiles[0], kFiles[1], kFiles[2], {"SY0001.DAT", "new system table", true}, kFiles[4]}),
         {"ok"},
         {question(kInstallQuestion, "Yes"), notInstalled("SY0001.DAT in the archive lum_905u.zip is damaged")}},
        // Made read-only after the check, while the files are extracted: the code file already
        // replaced is put back.
        {"target turns read-only before its turn", archive, {"ok"},
         {question(kInstallQuestion, "Yes"),
          notInstalled("C:\\Lumetra\\lumt_frm.dic cannot be replaced: it is read-only")},
         kVersionInfo, {},
         [](FaultTest& t, TUpdate_Form& w) {
             QObject::connect(&w, &TUpdate_Form::statusShown, &w, [&t](const QString& text) {
                 if (text == "Installing New Resource Files - NoPict.jpg")
                     QFile::setPermissions(t.program + "/lumt_frm.dic", QFile::ReadOwner);
             });
         }},
        // A read-only data file is replaced; the last target, turned into a folder while the files
        // are extracted, fails the install, and the data file returns read-only with its old bytes.
        {"replaced read-only data file put back", archive, {"ok"},
         {question(kInstallQuestion, "Yes"), notInstalled("D:\\Church\\Data\\NoPict.jpg is a folder")},
         kVersionInfo,
         [](FaultTest& t) { QFile::setPermissions(t.data + "/SY0001.DAT", QFile::ReadOwner); },
         [](FaultTest& t, TUpdate_Form& w) {
             QObject::connect(&w, &TUpdate_Form::statusShown, &w, [&t](const QString& text) {
                 if (text == "Installing New Resource Files - NoPict.jpg")
                     QDir().mkdir(t.data + "/NoPict.jpg");
             });
         },
         [](FaultTest& t) { QDir().rmdir(t.data + "/NoPict.jpg"); }},
    };
    // Install faults also where the file system cannot swap two names (network drives).
    QList<std::pair<const Case*, bool>> runs;
    for (const Case& c : cases) {
        runs.append({&c, true});
        if (c.modes == QStringList{"ok"})
            runs.append({&c, false});
    }
    for (const auto& [cp, swap] : runs) {
        const Case& c = *cp;
        SCOPED_TRACE(std::string(c.name) + (swap ? "" : ", without swap"));
        StagedInstall::setSwapAllowed(swap);
        server.setFixture("lum_905u.zip", c.zip);
        server.setFault("lum_905u.zip", c.modes);
        serveVersionInfo(c.versionInfo);
        if (c.prepare)
            c.prepare(*this);
        const auto programBefore = snapshot(program);
        const auto dataBefore = snapshot(data);
        struct stat codeFile {};
        ::stat(QFile::encodeName(program + "/lumt_frm.dic").constData(), &codeFile);
        beforeRun = [&](TUpdate_Form& w) {
            if (c.during)
                c.during(*this, w);
        };

        TUpdate_Form& w = run({"answer Yes", "answer Yes"});
        EXPECT_EQ(shown(), QStringList{question(kUpdateQuestion, "Yes")} + c.dialogsAfterYes);
        ::chmod(QFile::encodeName(program + "/lumt_frm.dic").constData(), codeFile.st_mode & 07777);
        if (c.after)
            c.after(*this);
        EXPECT_EQ(snapshot(program), programBefore);
        EXPECT_EQ(snapshot(data), dataBefore);
        EXPECT_FALSE(QFile::exists(env.drive('D') + "/Church/evil.txt"));
        EXPECT_TRUE(plat::App::quitRequested());
        const bool installFailed = c.dialogsAfterYes.first() == question(kInstallQuestion, "Yes");
        if (installFailed) {
            // The run stopped in the install: neither the dictionary step (which sets the caption)
            // nor the host's start came.
            EXPECT_TRUE(w.statusHistory().last().startsWith("Unzipping New Code for 805")
                        || w.statusHistory().last().startsWith("Installing New "))
                << w.statusHistory().last().toStdString();
            EXPECT_EQ(w.windowTitle(), "Updating Lumetra");
            EXPECT_TRUE(launched(100).isEmpty());
        } else {
            EXPECT_EQ(w.windowTitle(), "Checking for Report Writer Dictionary");
            EXPECT_EQ(launched(), hostStarted());
            EXPECT_EQ(w.statusHistory().last(), "Download is complete - Close this window");
        }

        QFile::setPermissions(program + "/lumt_frm.dic", QFile::ReadOwner | QFile::WriteOwner);
        QFile::setPermissions(data + "/SY0001.DAT", QFile::ReadOwner | QFile::WriteOwner);
        beforeRun = {};
    }
    StagedInstall::setSwapAllowed(true);
}

} // namespace
