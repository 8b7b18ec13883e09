// The zip reader on its own (as the updater uses it): open, list, extract one entry with its
// CRC and size checked, over its target or beside it; a bad entry never replaces the file that is
// there and leaves nothing behind.
#include "ziptest.h"

#include <plat/core/staging.h>
#include <plat/zip/reader.h>

using namespace ziptest;
using plat::zip::ZipArchive;

namespace {

class Reader : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString src = env.drive('C') + "/src";
        env.writeFile(src + "/bin/wexo.exe", tableBytes(50000, 1));
        env.writeFile(src + "/data/sy0130.dat", tableBytes(2000, 2));
        QDir().mkpath(env.drive('C') + "/Updates");
        const Outcome made = run("zip", {"-q", "-r", env.drive('C') + "/Updates/lum_900u.zip", "bin", "data"}, src);
        ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
        QDir().mkpath(env.drive('C') + "/Prog");
    }
    plat::test::TestEnv env;
};

TEST_F(Reader, ListsAndExtractsOneEntry)
{
    ZipArchive a;
    ASSERT_EQ(a.open("C:\\Updates\\lum_900u.zip"), 0);
    QStringList names;
    for (const auto& e : a.entries())
        names << e.name + (e.isFolder ? "(folder)" : "");
    EXPECT_EQ(names, (QStringList{"bin/(folder)", "bin/wexo.exe", "data/(folder)", "data/sy0130.dat"}));
    const int i = a.find("BIN/WEXO.EXE");
    ASSERT_EQ(i, 1);
    EXPECT_EQ(a.entries()[i].size, 50000);
    // An existing read-only file is replaced.
    const QString target = env.drive('C') + "/Prog/wexo.exe";
    env.writeFile(target, "old");
    QFile::setPermissions(target, QFile::ReadOwner);
    ASSERT_EQ(a.extract(i, "C:\\Prog\\wexo.exe"), 0);
    EXPECT_EQ(readAll(target), tableBytes(50000, 1));
    EXPECT_EQ(files(env.drive('C') + "/Prog"), QStringList{"wexo.exe"});
}

TEST_F(Reader, BadEntriesAndArchives)
{
    // Damage the compressed bytes of bin/wexo.exe.
    const QString path = env.drive('C') + "/Updates/lum_900u.zip";
    QByteArray bytes = readAll(path);
    const qsizetype at = bytes.indexOf("bin/wexo.exe") + 200;
    bytes[at] = char(bytes[at] ^ 0xFF);
    env.writeFile(path, bytes);
    const QString target = env.drive('C') + "/Prog/wexo.exe";
    env.writeFile(target, "installed");
    ZipArchive a;
    ASSERT_EQ(a.open("C:\\Updates\\lum_900u.zip"), 0);
    EXPECT_EQ(a.extract(a.find("bin/wexo.exe"), "C:\\Prog\\wexo.exe"), plat::zip::CorruptZip);
    EXPECT_EQ(readAll(target), "installed");
    EXPECT_EQ(files(env.drive('C') + "/Prog"), QStringList{"wexo.exe"});
    EXPECT_EQ(a.extract(a.find("data/sy0130.dat"), "C:\\Prog\\sy0130.dat"), 0);

    EXPECT_EQ(a.open("C:\\Updates\\missing.zip"), plat::zip::NoZipFile);
    env.writeFile(env.drive('C') + "/Updates/page.zip", "<html>Not Found</html>");
    EXPECT_EQ(a.open("C:\\Updates\\page.zip"), plat::zip::CorruptZip);
    EXPECT_FALSE(a.isOpen());
}

// Staged: the checked file in the staging folder of the target's folder, the target untouched;
// a damaged entry leaves nothing behind.
TEST_F(Reader, ExtractStagedLeavesThePlaceToTheCaller)
{
    const QString target = env.drive('C') + "/Prog/wexo.exe";
    env.writeFile(target, "installed");
    ZipArchive a;
    ASSERT_EQ(a.open("C:\\Updates\\lum_900u.zip"), 0);
    plat::StagedFile staged;
    ASSERT_EQ(a.extractStaged(a.find("bin/wexo.exe"), "C:\\Prog\\wexo.exe", staged), 0);
    EXPECT_EQ(QFileInfo(staged.path()).absolutePath(), env.drive('C') + "/Prog/.lumetra-staging");
    EXPECT_EQ(readAll(staged.path()), tableBytes(50000, 1));
    EXPECT_EQ(readAll(target), "installed");
    staged.discard();
    EXPECT_EQ(everything(env.drive('C') + "/Prog"), QStringList{"wexo.exe"});

    const QString path = env.drive('C') + "/Updates/lum_900u.zip";
    QByteArray bytes = readAll(path);
    const qsizetype at = bytes.indexOf("bin/wexo.exe") + 200;
    bytes[at] = char(bytes[at] ^ 0xFF);
    env.writeFile(path, bytes);
    ASSERT_EQ(a.open("C:\\Updates\\lum_900u.zip"), 0);
    EXPECT_EQ(a.extractStaged(a.find("bin/wexo.exe"), "C:\\Prog\\wexo.exe", staged), plat::zip::CorruptZip);
    EXPECT_FALSE(staged.isOpen());
    EXPECT_EQ(everything(env.drive('C') + "/Prog"), QStringList{"wexo.exe"});
}

} // namespace
