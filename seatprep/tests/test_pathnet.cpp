// The windows in-process: the folder window's load, drive changes, Create Directory, OK and
// Cancel, with the windows they open answered from timers.
#include "seat_fixture.h"

#include "AbortNet.h"
#include "NetworkYN.h"
#include "NewDir.h"
#include "PathNet.h"

#include <plat/gui/drivelist.h>
#include <plat/gui/folderlist.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using plat::ScriptedDialogs;

namespace {

const QString kCaption = "Select the Directory that Contains the Data Folder";

using PathNetTest = SeatTest;

TEST_F(PathNetTest, WindowsAndTheirControls)
{
    TNetworkYN yn;
    EXPECT_EQ(yn.windowTitle(), "Lumetra");
    EXPECT_EQ(yn.size(), QSize(257, 99));
    EXPECT_EQ(yn.Label1->text(), "Is this a Network Installation?");
    EXPECT_EQ(yn.Yes->text(), "Yes");
    EXPECT_EQ(yn.Command2->text(), "No");

    TPathNet net;
    EXPECT_EQ(net.windowTitle(), kCaption);
    EXPECT_EQ(net.size(), QSize(405, 278));
    EXPECT_FALSE(net.Text1->isEnabled());
    EXPECT_EQ(QStringList({net.Command3->text(), net.Command1->text(), net.Command2->text()}),
              QStringList({"Create Directory", "OK", "Cancel"}));
    // Loaded at the current folder and drive.
    EXPECT_EQ(net.Text1->text(), "F:\\CHURCH");
    EXPECT_EQ(net.dirDirs->path(), "F:\\CHURCH");
    EXPECT_EQ(net.HardDrive->drive(), "f: [Server]");
    EXPECT_EQ(LastGoodDrive, "f: [Server]");

    NewFolderPath = "F:\\CHURCH\\";
    TNewDir nd;
    EXPECT_EQ(nd.windowTitle(), "Enter the Name of Directory you wish to create.");
    EXPECT_EQ(nd.size(), QSize(412, 67));
    EXPECT_EQ(nd.CurrDirectory->text(), "F:\\CHURCH\\");
    EXPECT_EQ(nd.NewDirTxt->text(), "CHURCH");
    EXPECT_EQ(NewFolderPath, "F:\\CHURCH\\");   // the design text is no edit

    TAbortNet an;
    EXPECT_EQ(an.windowTitle(), "Aborting Network Install.");
    EXPECT_EQ(an.size(), QSize(258, 78));
    EXPECT_EQ(an.Label1->text(), "Are you sure you want to cancel this operation?");
    EXPECT_TRUE(an.PathYes->isDefault());
}

// Started in a folder under no drive of the map: that folder has no Windows form for lum.ini, so
// the window opens on drive C: with the two lists agreeing, and OK at once records C:'s folder.
TEST_F(PathNetTest, StartedOutsideTheDriveMap)
{
    QDir().mkpath(host("outside"));
    plat::setCurrentDir("C:\\");
    plat::setCurrentDir(host("outside"));
    ASSERT_EQ(plat::currentDir(), host("outside"));
    TPathNet net;
    EXPECT_EQ(net.HardDrive->drive(), "c: [drive_c]");
    EXPECT_EQ(LastGoodDrive, "c: [drive_c]");
    EXPECT_EQ(net.dirDirs->path(), "C:\\");
    EXPECT_EQ(net.Text1->text(), "C:\\");
    EXPECT_EQ(plat::currentDir(), "C:\\");
    net.Command1_Click();
    QFile f(host("drive_c/Windows/Lum.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "[Lumetra]\r\nServerDir=C:\\\r\n");
}

TEST_F(PathNetTest, DriveChanges)
{
    plat::setCurrentDir("C:\\Windows");
    plat::setCurrentDir("F:\\CHURCH");
    TPathNet net;
    {
        // A drive that answers: the folder list goes to its current folder, the path box follows.
        ScriptedDialogs dialogs;
        net.HardDrive->setDrive("c:");
        EXPECT_TRUE(dialogs.texts().isEmpty());
        EXPECT_EQ(LastGoodDrive, "c: [drive_c]");
        EXPECT_EQ(net.dirDirs->path(), "C:\\Windows");
        EXPECT_EQ(net.Text1->text(), "C:\\Windows");
        EXPECT_EQ(plat::currentDir(), "C:\\Windows");
    }
    net.HardDrive->setDrive("f:");
    ASSERT_EQ(net.Text1->text(), "F:\\CHURCH");
    // The diskette drive without a disk: Retry, then Cancel; the list returns to the last drive
    // that answered. That drive no longer answers either, so a second check would show a box.
    QDir().rename(host("Server"), host("Server.away"));
    {
        ScriptedDialogs dialogs({"answer Retry", "answer Cancel"});
        net.HardDrive->setDrive("a:");
        ASSERT_EQ(dialogs.shown().size(), 2);
        for (const auto& s : dialogs.shown()) {
            EXPECT_EQ(s.kind, "question");
            EXPECT_EQ(s.caption, kCaption);
            EXPECT_TRUE(s.text.startsWith("The drive a: does not answer.")) << s.text.toStdString();
        }
    }
    QDir().rename(host("Server.away"), host("Server"));
    EXPECT_EQ(net.HardDrive->drive(), "f: [Server]");
    EXPECT_EQ(LastGoodDrive, "f: [Server]");
    EXPECT_EQ(net.dirDirs->path(), "F:\\CHURCH");
    EXPECT_EQ(net.Text1->text(), "F:\\CHURCH");
    EXPECT_EQ(BusyCount, 0);
}

TEST_F(PathNetTest, CreateDirectory)
{
    struct Case {
        const char* name;
        QString text1;                          // the path box before Create Directory
        std::function<void(TNewDir*)> answer;   // what the user does in the name window
        QString parent;                         // the name window's label
        QString listed;                         // the folder list afterwards
        QStringList messages;
        QStringList created;                    // new folders under F:\CHURCH
    };
    auto type = [](const QString& name, bool ok) {
        return [name, ok](TNewDir* d) {
            d->NewDirTxt->setText(name);
            (ok ? d->NewDirOK : d->NewDirCancel)->click();
        };
    };
    const Case cases[] = {
        {"a new name", "F:\\CHURCH", type("NEWDATA", true), "F:\\CHURCH\\", "F:\\CHURCH\\NEWDATA",
         {}, {"NEWDATA"}},
        {"an existing name", "F:\\CHURCH", type("DATA", true), "F:\\CHURCH\\", "F:\\CHURCH\\DATA", {}, {}},
        {"OK without an edit", "F:\\CHURCH", [](TNewDir* d) { d->NewDirOK->click(); }, "F:\\CHURCH\\",
         "F:\\CHURCH", {}, {}},
        {"a name, then Cancel", "F:\\CHURCH", type("NEWDATA", false), "F:\\CHURCH\\", "F:\\CHURCH", {}, {}},
        {"closed by its frame", "F:\\CHURCH", [](TNewDir* d) { d->NewDirTxt->setText("X"); d->close(); },
         "F:\\CHURCH\\", "F:\\CHURCH", {}, {}},
        {"a file in the way", "F:\\CHURCH", type("file.txt", true), "F:\\CHURCH\\", "F:\\CHURCH",
         {"The folder F:\\CHURCH\\file.txt could not be created. Check that the folder it goes in "
          "exists and can be written to, and that no file of that name is in the way."}, {}},
        // A path box that fails the check: a warning, an empty parent, and the name is taken
        // from the current folder, which is the listed one.
        {"a failed check", "F:", type("REL", true), "", "F:\\CHURCH\\REL",
         {"A new folder cannot be made in F:: it is not a full path such as C:\\CHURCH or "
          "\\\\server\\share."}, {"REL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* d : {"NEWDATA", "REL"})
            QDir(host(QStringLiteral("Server/CHURCH/") + d)).removeRecursively();
        plat::setCurrentDir("F:\\CHURCH");
        TPathNet net;
        net.Text1->setText(c.text1);
        QString parent = "<not shown>";
        onModal([&](QWidget* w) {
            auto* d = qobject_cast<TNewDir*>(w);
            ASSERT_NE(d, nullptr);
            parent = d->CurrDirectory->text();
            c.answer(d);
        });
        ScriptedDialogs dialogs;
        net.Command3_Click();
        EXPECT_EQ(parent, c.parent);
        EXPECT_EQ(dialogs.texts(), c.messages);
        EXPECT_EQ(net.dirDirs->path(), c.listed);
        if (c.listed != "F:\\CHURCH") {
            EXPECT_EQ(net.Text1->text(), c.listed);
        }
        QStringList created = QDir(host("Server/CHURCH")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        created.removeAll("DATA");
        EXPECT_EQ(created, c.created);
        EXPECT_EQ(BusyCount, 0);
    }
}

TEST_F(PathNetTest, OkWritesServerDirOnlyWhenThereIsAPath)
{
    env.writeFile(host("drive_c/Windows/LUM.INI"),
                  "[Lumetra]\r\nInstallDir=C:\\Vavid\r\nServerDir=C:\\Old\r\n[Other]\r\nX=1\r\n");
    {
        TPathNet net;
        net.Text1->setText("");
        net.Command1_Click();
        EXPECT_TRUE(plat::App::quitRequested());
        EXPECT_EQ(net.result(), QDialog::Accepted);
    }
    QFile f(host("drive_c/Windows/LUM.INI"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "[Lumetra]\r\nInstallDir=C:\\Vavid\r\nServerDir=C:\\Old\r\n[Other]\r\nX=1\r\n");
    f.close();
    plat::App::resetQuitRequest();
    {
        TPathNet net;
        net.Command1_Click();
        EXPECT_TRUE(plat::App::quitRequested());
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "[Lumetra]\r\nInstallDir=C:\\Vavid\r\nServerDir=F:\\CHURCH\r\n[Other]\r\nX=1\r\n");
    EXPECT_EQ(BusyCount, 0);
    EXPECT_FALSE(plat::waitCursor());

    // No Windows folder to write to: the user is told, and the program still ends.
    plat::App::resetQuitRequest();
    QDir(host("drive_c/Windows")).removeRecursively();
    ScriptedDialogs dialogs;
    TPathNet net;
    net.Command1_Click();
    EXPECT_EQ(dialogs.texts(), QStringList{"The folder F:\\CHURCH could not be recorded: the file "
                                           "Lum.ini in the Windows folder cannot be written."});
    EXPECT_TRUE(plat::App::quitRequested());
}

TEST_F(PathNetTest, CancelAsksBeforeEnding)
{
    TPathNet net;
    for (const char* how : {"No", "frame"}) {
        SCOPED_TRACE(how);
        onModal([how](QWidget* w) {
            auto* a = qobject_cast<TAbortNet*>(w);
            ASSERT_NE(a, nullptr);
            if (QString(how) == "No")
                a->PathNo->click();
            else
                a->close();
        });
        net.Command2_Click();
        EXPECT_FALSE(plat::App::quitRequested());
        EXPECT_EQ(net.result(), 0);
    }
    onModal([](QWidget* w) { qobject_cast<TAbortNet*>(w)->PathYes->click(); });
    net.Command2_Click();
    EXPECT_TRUE(plat::App::quitRequested());
    EXPECT_EQ(lumIni(), "<missing>");
}

} // namespace
