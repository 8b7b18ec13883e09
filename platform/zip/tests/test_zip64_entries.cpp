// Zip64: an archive of more entries than the plain end record can count, tested by Info-ZIP
// and 7-Zip.
#include "ziptest.h"

#include <plat/zip/reader.h>

#include <fcntl.h>
#include <unistd.h>

using namespace ziptest;
using plat::zip::ZipComponent;

namespace {

TEST(Zip64, MoreThan65535Entries)
{
    plat::test::TestEnv env;
    const QString data = env.drive('C') + "/Many";
    QDir().mkpath(data);
    const int count = 70000;
    for (int i = 0; i < count; ++i) {
        const QByteArray path = QFile::encodeName(data + QString("/f%1.dat").arg(i, 6, 10, QChar('0')));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (i % 1000 == 0)
            ::write(fd, "some bytes", 10);
        ::close(fd);
    }
    ZipComponent zip;
    zip.zipFileName = "C:\\many.zip";
    zip.threads = 2; // leaves the other cores to the tests that run beside it
    zip.filesToProcess = {"C:\\Many\\*.*"};
    ASSERT_EQ(zip.compress(), 0);
    const QString archive = env.drive('C') + "/many.zip";
    // The plain end record says "see the Zip64 record".
    const QByteArray tail = readAll(archive).right(22);
    EXPECT_EQ(tail.mid(8, 4), QByteArray("\xff\xff\xff\xff", 4));
    const Outcome unzip = run("unzip", {"-tq", archive});
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output.toStdString();
    const Outcome seven = run("7zz", {"t", archive});
    EXPECT_EQ(seven.exitCode, 0) << seven.output.right(500).toStdString();
    plat::zip::ZipArchive a;
    ASSERT_EQ(a.open("C:\\many.zip"), 0);
    EXPECT_EQ(a.entries().size(), count);
}

} // namespace
