// Zip64: an entry larger than 4 GB (a sparse file, so it costs no disk), compressed in pieces
// on the workers and read back.
#include "ziptest.h"

#include <plat/zip/reader.h>

#include <fcntl.h>
#include <unistd.h>

using namespace ziptest;
using plat::zip::ZipComponent;

namespace {

TEST(Zip64, EntryLargerThan4GB)
{
    plat::test::TestEnv env;
    const QString data = env.drive('C') + "/Big";
    QDir().mkpath(data);
    const qint64 size = (qint64(1) << 32) + 12345;
    {
        QFile f(data + "/sy0001.dat");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("head");
        ASSERT_TRUE(f.resize(size));
        f.seek(size - 4);
        f.write("tail");
    }
    ZipComponent zip;
    zip.zipFileName = "C:\\big.zip";
    zip.threads = 2; // leaves the other cores to the tests that run beside it
    zip.filesToProcess = {"C:\\Big\\*.*"};
    ASSERT_EQ(zip.compress(), 0);
    // The component has read the archive back through libzip before putting it in place.
    plat::zip::ZipArchive a;
    ASSERT_EQ(a.open("C:\\big.zip"), 0);
    ASSERT_EQ(a.entries().size(), 1);
    EXPECT_EQ(a.entries()[0].size, size);
}

} // namespace
