// Windows-form paths on the host: drive map, shares, separators, case, current folders,
// the read-only attribute and the path-string helpers.
#include <plat/core/config.h>
#include <plat/core/errors.h>
#include <plat/testkit/testenv.h>
#include <plat/core/winpath.h>
#include <plat/core/wintext.h>

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace plat;

namespace {

// Each test gets a fresh TestEnv with drives C: and D:, a share folder mapped as \\Srv\Pub, and,
// under C:\Data, Both.txt beside both.txt, two names that differ only in case, so the lookups
// below have both an exact match and a case-only match to pick from.
class WinPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        c = env.drive(u'C');
        d = env.drive(u'D');
        share = env.root() + "/share";
        QDir().mkpath(share);
        // The share is configured in mixed case; lookups through srv\pub, SRV/PUB or Srv\Pub all
        // reach this folder, and winPath writes it back as \\SRV\PUB.
        env.setConfig("Shares", "\\\\Srv\\Pub", share);
        env.writeFile(c + "/Data/NoPict.jpg", "x");
        env.writeFile(c + "/Data/Both.txt", "upper");
        env.writeFile(c + "/Data/both.txt", "lower");
        QDir().mkpath(d + "/Sub");
        QDir().mkpath(c + "/Work");
    }

    test::TestEnv env;
    QString c, d, share;
};

TEST_F(WinPathTest, MapsWindowsFormsToHostPaths)
{
    setCurrentDir("D:\\Sub");   // remembered as D:'s current folder
    setCurrentDir("c:\\data");  // the folder exists as Data; the given form is kept as the name
    struct Case { const char* win; QString host; };
    // Each drive keeps its own current folder: with c:\data current, "C:" alone maps to the Data
    // folder on the host, while "D:x.txt" resolves in D:\Sub, set just before.
    const Case cases[] = {
        {"C:\\Data\\NoPict.jpg", c + "/Data/NoPict.jpg"},
        {"c:/data/nopict.JPG", c + "/Data/NoPict.jpg"},               // slashes, any case
        {"C:\\\\Data\\\\\\NoPict.jpg", c + "/Data/NoPict.jpg"},       // doubled separators
        {"C:\\Data/\\nopict.jpg", c + "/Data/NoPict.jpg"},
        {"C:\\Data\\New\\File.TXT", c + "/Data/New/File.TXT"},        // new names keep their case
        {"C:\\DATA\\New", c + "/Data/New"},
        {"C:\\Data\\both.txt", c + "/Data/both.txt"},                 // exact match wins
        {"C:\\Data\\Both.txt", c + "/Data/Both.txt"},
        {"C:\\", c},
        {"C:", c + "/Data"},                                          // drive-relative
        {"C:nopict.jpg", c + "/Data/NoPict.jpg"},
        {"D:x.txt", d + "/Sub/x.txt"},                                // D:'s own current folder
        {"d:\\", d},
        {"nopict.jpg", c + "/Data/NoPict.jpg"},                       // relative to C:\Data
        {".\\nopict.jpg", c + "/Data/NoPict.jpg"},
        {"..\\work\\..\\Data\\.\\NoPict.jpg", c + "/Data/NoPict.jpg"},
        {"\\Work", c + "/Work"},                                      // root of the current drive
        {"C:\\Data\\NoPict.jpg.", c + "/Data/NoPict.jpg"},           // trailing dot ignored
        {"C:\\..\\..\\Data", c + "/Data"},                            // ".." stops at the root
        {"\\\\srv\\pub\\a.txt", share + "/a.txt"},                   // network path
        {"//SRV/PUB/a.txt", share + "/a.txt"},
        {"\\\\Srv\\Pub\\\\a.txt", share + "/a.txt"},
        {"\\\\srv\\pub", share},
        {"/usr//bin", "/usr/bin"},                                    // a host path as it stands
    };
    for (const Case& k : cases)
        EXPECT_EQ(hostPath(k.win), k.host) << k.win;
    // currentDir returns the text that was passed to setCurrentDir, lowercase here, although
    // hostPath matched it to the Data folder on disk.
    EXPECT_EQ(currentDir(), "C:\\data");
}

// When a name matches two existing files only by case, either may be chosen, but the choice must
// be stable. The test accepts both files and checks that a second lookup repeats the first.
TEST_F(WinPathTest, CaseOnlyMatchPicksOneExistingFile)
{
    const QString h = hostPath("C:\\DATA\\BOTH.TXT");
    EXPECT_TRUE(h == c + "/Data/Both.txt" || h == c + "/Data/both.txt") << h.toStdString();
    EXPECT_EQ(hostPath("C:\\DATA\\BOTH.TXT"), h); // the same one every time
}

TEST_F(WinPathTest, UnmappedDriveOrShareFails)
{
    // Mapping throws FileError for an unmapped drive, an unknown share, a server name with no
    // share, and an empty path. The existence checks further down return false for the same inputs
    // instead.
    EXPECT_THROW(hostPath("Q:\\x.txt"), FileError);
    try {
        hostPath("\\\\nosrv\\data\\x.txt");
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_TRUE(e.message().contains("network path", Qt::CaseInsensitive)) << e.what();
    }
    EXPECT_THROW(hostPath("\\\\srv"), FileError);
    EXPECT_THROW(hostPath(""), FileError);
    EXPECT_FALSE(directoryExists(""));
    // The checks answer "no" rather than failing.
    EXPECT_FALSE(fileExists("Q:\\x.txt"));
    EXPECT_FALSE(directoryExists("\\\\nosrv\\data"));
    // Unlike the checks, loadLines lets the mapping error through.
    EXPECT_THROW(loadLines("\\\\nosrv\\data\\x.txt"), FileError);
}

// winPath chooses the mapping with the longest host prefix and compares whole path components. c +
// "/Data/NoPict.jpg" lies under both C: and E: and comes back as E:\NoPict.jpg, while c + "x/y"
// only shares text with C:'s folder and is returned unchanged.
TEST_F(WinPathTest, ReverseMap)
{
    env.setConfig("Drives", "E", c + "/Data"); // nested in C: the longer prefix wins
    struct Case { QString host; QString win; };
    const Case cases[] = {
        {c + "/Work/x.txt", "C:\\Work\\x.txt"},
        {c, "C:\\"},
        {c + "/", "C:\\"},
        {c + "/Data/NoPict.jpg", "E:\\NoPict.jpg"},
        {share + "/a/b.txt", "\\\\SRV\\PUB\\a\\b.txt"},
        {"/nowhere/x", "/nowhere/x"},
        {c + "x/y", c + "x/y"},             // a sibling folder is not inside C:
    };
    for (const Case& k : cases)
        EXPECT_EQ(winPath(k.host), k.win) << k.host.toStdString();
    // Round trip through both maps.
    EXPECT_EQ(hostPath(winPath(c + "/Work/x.txt")), c + "/Work/x.txt");
}

// The current folder starts as the process's working folder: its drive-map form under a mapped
// drive or share, else the host path itself; relative names resolve inside it either way.
TEST_F(WinPathTest, CurrentFolderStartsAsTheWorkingFolder)
{
    env.setConfig("Drives", "E", c + "/Data");   // nested in C:: the longer prefix wins
    QDir().mkpath(share + "/Sub");
    QDir().mkpath(c + "x/Work");                 // a sibling whose name begins with C:'s folder name
    QDir().mkpath(env.root() + "/outside");
    // The link's own path lies outside every mapped folder; the case list expects it to be
    // reported under C:, the drive of its target.
    QFile::link(c + "/Work", env.root() + "/link");
    const struct { QString workingDir; QString current; } cases[] = {
        {c, "C:\\"},
        {c + "/Work", "C:\\Work"},
        {c + "/Data", "E:\\"},
        {share + "/Sub", "\\\\SRV\\PUB\\Sub"},
        {env.root() + "/link", "C:\\Work"},
        {c + "x/Work", c + "x/Work"},
        {env.root() + "/outside", env.root() + "/outside"},
        {env.root(), env.root()},
    };
    // QDir::setCurrent changes the working folder of the whole process, so it is put back, and the
    // configuration reloaded, once the loop ends.
    const QString saved = QDir::currentPath();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.workingDir.toStdString());
        ASSERT_TRUE(QDir::setCurrent(k.workingDir));
        // reloadConfig makes the current folder be worked out again from the new working folder.
        reloadConfig();
        EXPECT_EQ(currentDir(), k.current);
        // Relative names must land inside the folder Qt reports, whether currentDir is in drive
        // form or is a plain host path.
        const QString here = QDir::currentPath();
        EXPECT_EQ(hostPath("Qel.ini"), here + "/Qel.ini");
        EXPECT_EQ(hostPath(".\\qel.ini"), here + "/qel.ini");
        // "sub\.." collapses on the text alone, so sub need not exist.
        EXPECT_EQ(hostPath("sub\\..\\_chdown.txt"), here + "/_chdown.txt");
    }
    QDir::setCurrent(saved);
    reloadConfig();
}

TEST_F(WinPathTest, CurrentFolder)
{
    // Forward slashes and the trailing separator are dropped; the folder is stored as C:\Work.
    setCurrentDir("C:/Work/");
    EXPECT_EQ(currentDir(), "C:\\Work");
    EXPECT_EQ(expandFileName("a\\b.txt"), "C:\\Work\\a\\b.txt");
    // D: has no current folder set in this test, so the name resolves from its root.
    EXPECT_EQ(expandFileName("D:y"), "D:\\y");
    // A missing folder throws and leaves the current folder as it was.
    EXPECT_THROW(setCurrentDir("C:\\Missing"), FileError);
    EXPECT_EQ(currentDir(), "C:\\Work");
}

TEST_F(WinPathTest, ReadOnlyAttributeIsTheMissingWriteBit)
{
    const QString f = "C:\\Data\\nopict.jpg";
    EXPECT_FALSE(isReadOnly(f));
    ASSERT_TRUE(setReadOnly(f, true));
    EXPECT_TRUE(isReadOnly(f));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(c + "/Data/NoPict.jpg").constData(), &st), 0);
    // All three write bits (mask 0222) are cleared, not only the owner's.
    EXPECT_EQ(st.st_mode & 0222, 0u);

    // Refused even for root, who could write anyway.
    env.writeFile(c + "/Data/src.txt", "new");
    EXPECT_FALSE(deleteFile(f));
    EXPECT_FALSE(copyFile("C:\\Data\\src.txt", f, false));
    EXPECT_THROW(saveLines(f, {"a"}), FileError);
    // The file still holds its original content after the three refused writes.
    EXPECT_EQ(env.readFile(c + "/Data/NoPict.jpg"), "x");
    EXPECT_TRUE(fileExists(f));

    // A copy keeps the attribute, as on Windows; a rename is allowed.
    EXPECT_TRUE(copyFile(f, "C:\\Data\\copy.jpg", true));
    // Clearing the attribute is what lets the delete below succeed.
    EXPECT_TRUE(isReadOnly("C:\\Data\\copy.jpg"));
    EXPECT_TRUE(renameFile("C:\\Data\\copy.jpg", "C:\\Data\\moved.jpg"));
    EXPECT_TRUE(isReadOnly("C:\\Data\\moved.jpg"));

    ASSERT_TRUE(setReadOnly(f, false));
    EXPECT_FALSE(isReadOnly(f));
    EXPECT_TRUE(deleteFile(f));
    EXPECT_FALSE(fileExists(f));
    // Set from outside (chmod a-w) is seen the same way.
    ::chmod(QFile::encodeName(c + "/Data/src.txt").constData(), 0444);
    // isReadOnly finds the file without regard to case: SRC.TXT matches src.txt.
    EXPECT_TRUE(isReadOnly("c:\\data\\SRC.TXT"));
}

TEST_F(WinPathTest, FileOperations)
{
    EXPECT_TRUE(fileExists("c:\\DATA\\NOPICT.JPG"));
    EXPECT_FALSE(fileExists("C:\\Data"));
    EXPECT_TRUE(directoryExists("c:\\data\\"));
    EXPECT_FALSE(directoryExists("C:\\Data\\NoPict.jpg"));

    EXPECT_FALSE(createDir("C:\\A\\B"));          // only the last level
    EXPECT_TRUE(forceDirectories("C:\\A\\B"));
    EXPECT_TRUE(QFileInfo(c + "/A/B").isDir());
    EXPECT_FALSE(createDir("c:\\a"));             // exists (under another case)
    EXPECT_TRUE(createDir("C:\\a\\NewOne"));
    EXPECT_TRUE(QFileInfo(c + "/A/NewOne").isDir());

    EXPECT_TRUE(copyFile("C:\\Data\\NoPict.jpg", "C:\\Work\\P.jpg", true));
    // A true third argument refuses an existing target, and false overwrites it. The target is
    // matched without regard to case, so p.JPG names P.jpg, which keeps its name.
    EXPECT_FALSE(copyFile("C:\\Data\\Both.txt", "C:\\Work\\p.JPG", true)); // exists
    EXPECT_TRUE(copyFile("C:\\Data\\Both.txt", "C:\\Work\\p.JPG", false)); // overwrites P.jpg
    EXPECT_EQ(env.readFile(c + "/Work/P.jpg"), "upper");
    EXPECT_FALSE(copyFile("C:\\Data\\missing", "C:\\Work\\m", false));

    // Renaming onto an existing file is refused, but a target that differs from the source only in
    // case counts as the source itself.
    EXPECT_FALSE(renameFile("C:\\Work\\P.jpg", "C:\\Data\\NoPict.jpg")); // target exists
    EXPECT_TRUE(renameFile("C:\\Work\\P.jpg", "C:\\Work\\p.jpg"));        // case only
    EXPECT_TRUE(QFileInfo::exists(c + "/Work/p.jpg"));
    EXPECT_FALSE(QFileInfo::exists(c + "/Work/P.jpg"));

    EXPECT_FALSE(deleteFile("C:\\Work\\none"));
    EXPECT_FALSE(deleteFile("C:\\Work"));           // a folder is not a file
    EXPECT_TRUE(deleteFile("C:\\WORK\\P.JPG"));
}

// Masks match without regard to case, and results are sorted the same way (A.DB, b.db, Thumbs.db).
// Folders such as folder.db appear only in listDirs.
TEST_F(WinPathTest, ListFilesByMask)
{
    for (const char* n : {"b.db", "A.DB", "Thumbs.db", "c.dbf", "x.px", "README"})
        env.writeFile(c + "/T/" + n, "");
    QDir().mkpath(c + "/T/folder.db");
    EXPECT_EQ(listFiles("C:\\t", "*.db"), QStringList({"A.DB", "b.db", "Thumbs.db"}));
    EXPECT_EQ(listFiles("C:\\t\\", "*.DB"), QStringList({"A.DB", "b.db", "Thumbs.db"}));
    // "?" stands for exactly one character, so Thumbs.db is left out and c.dbf is included.
    EXPECT_EQ(listFiles("C:\\T", "?.d*"), QStringList({"A.DB", "b.db", "c.dbf"}));
    // "*.*" matches names without a dot as well: all six files are counted, README included.
    EXPECT_EQ(listFiles("C:\\T", "*.*").size(), 6);
    EXPECT_EQ(listFiles("C:\\T", "readme.*"), QStringList({"README"}));
    EXPECT_EQ(listDirs("C:\\T"), QStringList({"folder.db"}));
    // A missing folder or an unmapped drive gives an empty list rather than an error.
    EXPECT_TRUE(listFiles("C:\\Missing", "*").isEmpty());
    EXPECT_TRUE(listFiles("Q:\\", "*").isEmpty());
}

// The trailing separator is part of a path, and a drive colon counts as a separator: "C:.x" has
// the extension ".x", while "C:\Da.ta\x" has none. A UNC drive is \\server\share, and excluding
// the trailing backslash from "C:\" leaves "C:".
TEST(WinPathStrings, DelphiSemantics)
{
    // Holding a label with the function pointer lets a failure name the helper that was tested.
    struct Case { QString (*fn)(const QString&); const char* name; const char* in; const char* out; };
    const Case cases[] = {
        {extractFilePath, "path", "C:\\Data\\x.db", "C:\\Data\\"},
        {extractFilePath, "path", "C:x.db", "C:"},
        {extractFilePath, "path", "x.db", ""},
        {extractFilePath, "path", "//srv/pub/x", "//srv/pub/"},
        {extractFilePath, "path", "C:\\Data\\", "C:\\Data\\"},
        {extractFileName, "name", "C:\\Data\\x.db", "x.db"},
        {extractFileName, "name", "C:x.db", "x.db"},
        {extractFileName, "name", "a/b.c", "b.c"},
        {extractFileName, "name", "C:\\Data\\", ""},
        {extractFileExt, "ext", "C:\\Data\\x.db", ".db"},
        {extractFileExt, "ext", "C:\\Da.ta\\x", ""},
        {extractFileExt, "ext", "x.tar.gz", ".gz"},
        {extractFileExt, "ext", "x.", "."},
        {extractFileExt, "ext", "C:.x", ".x"},
        {extractFileDrive, "drive", "C:\\Data", "C:"},
        {extractFileDrive, "drive", "c:", "c:"},
        {extractFileDrive, "drive", "\\\\srv\\pub\\Data\\x", "\\\\srv\\pub"},
        {extractFileDrive, "drive", "\\\\srv\\pub", "\\\\srv\\pub"},
        {extractFileDrive, "drive", "Data\\x", ""},
        {includeTrailingBackslash, "incl", "C:\\Data", "C:\\Data\\"},
        {includeTrailingBackslash, "incl", "C:\\Data\\", "C:\\Data\\"},
        {includeTrailingBackslash, "incl", "", "\\"},
        {excludeTrailingBackslash, "excl", "C:\\Data\\", "C:\\Data"},
        {excludeTrailingBackslash, "excl", "C:\\", "C:"},
        {excludeTrailingBackslash, "excl", "C:\\Data", "C:\\Data"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.fn(QString::fromUtf8(k.in)), QString::fromUtf8(k.out)) << k.name << " " << k.in;

    // changeFileExt replaces only the last extension, appends one when there is none, and with an
    // empty extension drops the last, so x.tar.gz becomes x.tar.
    EXPECT_EQ(changeFileExt("C:\\Data\\x.db", ".px"), "C:\\Data\\x.px");
    EXPECT_EQ(changeFileExt("C:\\Da.ta\\x", ".px"), "C:\\Da.ta\\x.px");
    EXPECT_EQ(changeFileExt("x.tar.gz", ""), "x.tar");
}

TEST(WinPathProgram, ProgramDirHoldsTheExecutable)
{
    // The TestEnv gives the later setConfig a configuration of its own.
    test::TestEnv env;
    const QString dir = programDir();
    // Without a mapped drive the folder is returned as a host path, ending with a separator so a
    // file name can simply be appended.
    ASSERT_TRUE(dir.endsWith(u'/') || dir.endsWith(u'\\'));
    EXPECT_TRUE(fileExists(dir + "platform_core_test_winpath"));
    // Under a mapped drive it is in Windows form.
    char buf[4096];
    // One byte of the buffer is held back; readlink adds no terminator, and only the n bytes it
    // returns are used.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    ASSERT_GT(n, 0);
    const QString exeDir = QFileInfo(QFile::decodeName(QByteArray(buf, n))).path();
    env.setConfig("Drives", "P", exeDir);
    // Once P: maps the executable's folder, the same folder is returned in drive form as P:\.
    EXPECT_EQ(programDir(), "P:\\");
}

} // namespace
