// Archives written by the component, judged by the outside tools and read back by the component.
#include "ziptest.h"

#include <QRegularExpression>

#include <plat/zip/reader.h>

using namespace ziptest;
using plat::zip::ZipComponent;

namespace {

class RoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = env.drive('C') + "/Data";
        QDir().mkpath(data);
    }
    void put(const QString& name, const QByteArray& bytes) { env.writeFile(data + '/' + name, bytes); }

    plat::test::TestEnv env;
    QString data;
};

// Every kind of file at once: compressible tables, noise, an empty file, a file large enough to
// go in pieces, a stored extension and a name outside ASCII. Info-ZIP and 7-Zip test the archive
// and list the stored entry; the component extracts it byte for byte with the files' times.
TEST_F(RoundTrip, ToolsAcceptOurArchiveAndWeReadItBack)
{
    put("fi0001.dat", tableBytes(300000, 1));
    put("fi0001.idx", noiseBytes(70000, 2));
    put("pe0053.dat", QByteArray());
    put("sy0001.dat", tableBytes(11 * 1024 * 1024 + 123, 3)); // in pieces
    put("sy0002.dat", noiseBytes(9 * 1024 * 1024 + 7, 4));     // in pieces, does not compress
    put("syold.zip", tableBytes(50000, 5));                   // stored as it is
    put(QString::fromUtf8("fi\xc3\xa9t\xc3\xa9.dat"), tableBytes(1000, 6));
    setTime(data + "/fi0001.dat", QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));

    ZipComponent zip;
    zip.zipFileName = "C:\\Out\\lumt.zip";
    QDir().mkpath(env.drive('C') + "/Out");
    zip.filesToProcess = {"C:\\Data\\fi*.*", "C:\\Data\\pe*.*", "C:\\Data\\sy*.*"};
    QStringList added;
    zip.adding = [&](const QString& f) { added << f; };
    ASSERT_EQ(zip.compress(), 0);
    EXPECT_TRUE(zip.filesToProcess.isEmpty());
    EXPECT_EQ(added.size(), 7);
    EXPECT_EQ(added.first(), "C:\\Data\\fi0001.dat");
    EXPECT_TRUE(added.contains(QString::fromUtf8("C:\\Data\\fi\xc3\xa9t\xc3\xa9.dat")));
    const QString archive = env.drive('C') + "/Out/lumt.zip";
    EXPECT_EQ(files(env.drive('C') + "/Out"), QStringList{"lumt.zip"});

    const Outcome unzipT = run("unzip", {"-t", archive});
    EXPECT_EQ(unzipT.exitCode, 0) << unzipT.output.toStdString();
    const Outcome sevenT = run("7zz", {"t", archive});
    EXPECT_EQ(sevenT.exitCode, 0) << sevenT.output.toStdString();
    const Outcome listing = run("unzip", {"-v", archive});
    EXPECT_TRUE(listing.output.contains(QRegularExpression("Stored\\s.*syold\\.zip"))) << listing.output.toStdString();

    ZipComponent unzip;
    unzip.zipFileName = "C:\\Out\\lumt.zip";
    unzip.extractDirectory = "C:\\Back";
    unzip.filesToProcess = {"*.*"};
    ASSERT_EQ(unzip.extract(), 0);
    const QString back = env.drive('C') + "/Back";
    EXPECT_EQ(files(back), files(data));
    for (const QString& f : files(data))
        EXPECT_TRUE(readAll(back + '/' + f) == readAll(data + '/' + f)) << f.toStdString();
    EXPECT_EQ(QFileInfo(back + "/fi0001.dat").lastModified(), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
}

} // namespace
