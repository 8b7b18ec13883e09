// The zip reader on an archive made by Info-ZIP: extracting over a file, extracting beside it for
// the caller to put in place, and an entry that fails its CRC check.
#include "ziptest.h"

#include <plat/zip/reader.h>

using namespace ziptest;

namespace {

TEST(Reader, ExtractOverAndBeside)
{
    plat::test::TestEnv env;
    const QString work = env.drive('C') + "/Work";
    QDir().mkpath(work + "/in");
    QFile a(work + "/in/a.txt"), b(work + "/in/b.txt");
    a.open(QIODevice::WriteOnly);
    a.write("first file, stored");
    a.close();
    b.open(QIODevice::WriteOnly);
    b.write("second file, stored");
    b.close();
    ASSERT_EQ(run("zip", {"-q", "-0", work + "/set.zip", "a.txt", "b.txt"}, work + "/in").exitCode, 0);
    // The same archive with one byte of b.txt's data changed: its CRC no longer fits.
    QByteArray damaged = readAll(work + "/set.zip");
    damaged[damaged.indexOf("second file") + 3] = 'X';
    QFile d(work + "/bad.zip");
    d.open(QIODevice::WriteOnly);
    d.write(damaged);
    d.close();
    QFile old(work + "/b.txt");
    old.open(QIODevice::WriteOnly);
    old.write("old b");
    old.close();

    plat::zip::ZipArchive zip;
    ASSERT_EQ(zip.open("C:\\Work\\set.zip"), plat::zip::Success);
    EXPECT_EQ(zip.extract(zip.find("A.TXT"), "C:\\Work\\a.txt"), plat::zip::Success);
    EXPECT_EQ(readAll(work + "/a.txt"), "first file, stored");

    QString temp;
    EXPECT_EQ(zip.extractBeside(zip.find("b.txt"), "C:\\Work\\b.txt", temp), plat::zip::Success);
    EXPECT_EQ(QFileInfo(temp).absolutePath(), work);
    EXPECT_EQ(readAll(temp), "second file, stored");
    EXPECT_EQ(readAll(work + "/b.txt"), "old b");
    QFile::remove(temp);

    ASSERT_EQ(zip.open("C:\\Work\\bad.zip"), plat::zip::Success);
    EXPECT_EQ(zip.extractBeside(zip.find("b.txt"), "C:\\Work\\b.txt", temp), plat::zip::CorruptZip);
    EXPECT_TRUE(temp.isEmpty());
    EXPECT_EQ(zip.extract(zip.find("b.txt"), "C:\\Work\\b.txt"), plat::zip::CorruptZip);
    EXPECT_EQ(readAll(work + "/b.txt"), "old b");
    EXPECT_EQ(files(work), (QStringList{"a.txt", "b.txt", "bad.zip", "set.zip"}));
}

} // namespace
