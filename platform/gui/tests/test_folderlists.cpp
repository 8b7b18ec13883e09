// The drive list and the folder list on a scratch drive map.
#include <plat/core/errors.h>
#include <plat/core/winpath.h>
#include <plat/gui/drivelist.h>
#include <plat/gui/folderlist.h>
#include <plat/testkit/testapp.h>
#include <plat/testkit/testenv.h>

#include <QDir>
#include <gtest/gtest.h>

using namespace plat;

namespace {

class FolderListsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureApp("Folder lists"); }
    void SetUp() override
    {
        env.setConfig("Drives", "F", env.root() + "/Server");
        env.setConfig("Drives", "A", env.root() + "/floppy");
        env.setConfig("Removable", "A", "1457664");
        for (const char* d : {"/Server/CHURCH/DATA", "/Server/CHURCH/.hidden", "/Server/CHURCH/archive",
                              "/Server/Other", "/drive_c/Work"})
            QDir().mkpath(env.root() + d);
        env.writeFile(env.root() + "/Server/CHURCH/file.txt", "x");
        setCurrentDir("C:\\Work");
        setCurrentDir("F:\\CHURCH");
    }
    static QStringList entries(const FolderListBox& list)
    {
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            out << list.item(i)->text() + (list.item(i) == list.currentItem() ? " *" : "");
        return out;
    }

    test::TestEnv env;
};

TEST_F(FolderListsTest, DriveListFollowsTheDriveMap)
{
    DriveListBox drives;
    QStringList items;
    for (int i = 0; i < drives.count(); ++i)
        items << drives.itemText(i);
    // A removable drive has no label: its medium is not looked at.
    EXPECT_EQ(items, QStringList({"a:", "c: [drive_c]", "f: [Server]"}));
    int changed = 0;
    QObject::connect(&drives, &DriveListBox::driveChanged, [&changed] { ++changed; });
    drives.setDrive("F:\\CHURCH");
    EXPECT_EQ(drives.drive(), "f: [Server]");
    drives.setDrive("c: [anything]");
    EXPECT_EQ(drives.drive(), "c: [drive_c]");
    drives.setDrive("c:");   // no change, no event
    EXPECT_EQ(changed, 2);
    EXPECT_THROW(drives.setDrive("q:"), FileError);
    EXPECT_EQ(drives.drive(), "c: [drive_c]");
}

TEST_F(FolderListsTest, FolderListShowsThePathAndItsSubfolders)
{
    FolderListBox list;
    EXPECT_EQ(list.path(), "F:\\CHURCH");
    EXPECT_EQ(entries(list), QStringList({"F:\\", "  CHURCH *", "    archive", "    DATA"}));

    int changed = 0;
    QObject::connect(&list, &FolderListBox::pathChanged, [&changed] { ++changed; });
    // Opening an entry goes there.
    emit list.itemActivated(list.item(3));
    EXPECT_EQ(list.path(), "F:\\CHURCH\\DATA");
    EXPECT_EQ(entries(list), QStringList({"F:\\", "  CHURCH", "    DATA *"}));
    // A drive alone is that drive's current folder; a relative path is taken from the current
    // folder; the same path again changes nothing.
    list.setPath("c: [drive_c]");
    EXPECT_EQ(list.path(), "C:\\Work");
    setCurrentDir("F:\\");
    list.setPath("Other");
    EXPECT_EQ(list.path(), "F:\\Other");
    list.setPath("F:\\Other\\");
    list.setPath("F:\\");
    EXPECT_EQ(list.path(), "F:\\");
    EXPECT_EQ(entries(list), QStringList({"F:\\ *", "  CHURCH", "  Other"}));
    EXPECT_EQ(changed, 4);
    // Not a folder: the list stays.
    EXPECT_THROW(list.setPath("F:\\CHURCH\\file.txt"), FileError);
    EXPECT_THROW(list.setPath("A:"), FileError);
    EXPECT_EQ(list.path(), "F:\\");
    EXPECT_EQ(changed, 4);
}

} // namespace
