// Unfinished files (staged by a live writer, or left by a killed run) are never taken by a backup,
// whatever masks its entries carry, and never come back from a restore.
#include "ziptest.h"

#include <plat/core/staging.h>
#include <plat/testkit/archivenames.h>
#include <plat/zip/reader.h>

using namespace ziptest;

namespace {

// Fixture with two finished files and a third, fi0002.dat, still held open by a staged writer, so
// every backup runs while an unfinished file sits in the data folder.
class Staged : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = env.drive('C') + "/Data";
        env.writeFile(data + "/fi0001.dat", tableBytes(5000, 1));
        env.writeFile(data + "/sy0001.dat", tableBytes(3000, 2));
        // The cases below expect this open file's bytes to be under the folder's .lumetra-staging
        // subfolder until commit.
        ASSERT_TRUE(writer.open(data + "/fi0002.dat", 0644));
        ASSERT_TRUE(writer.write("unfinished", 10));
    }
    QStringList names(const QString& winPath) const { return plat::test::archiveNames(winPath); }

    plat::test::TestEnv env;
    QString data;
    plat::StagedFile writer;
};

TEST_F(Staged, BackupsNeverTakeThem)
{
    // Each case lists the masks, the expected result, the names archived and the masks reported to
    // skippingFile; a mask naming the staging folder, in any case, is reported and dropped, and
    // alone it leaves NothingToDo.
    const struct { QStringList entries; int result; QStringList archived, skipped; } cases[] = {
        {{"C:\\Data\\*.*"}, plat::zip::Success, {"fi0001.dat", "sy0001.dat"}, {}},
        {{"C:\\Data\\fi*.*", "C:\\Data\\.lumetra-staging\\*.*"}, plat::zip::Success, {"fi0001.dat"},
         {"C:\\Data\\.lumetra-staging\\*.*"}},
        {{"C:\\Data\\.LUMETRA-STAGING\\*"}, plat::zip::NothingToDo, {}, {"C:\\Data\\.LUMETRA-STAGING\\*"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries.join(' ').toStdString());
        // Deletes the previous case's archive so the names read back come from this case's run
        // alone.
        QFile::remove(env.drive('C') + "/Out/lumt.zip");
        QDir().mkpath(env.drive('C') + "/Out");
        plat::zip::ZipComponent zip;
        zip.zipFileName = "C:\\Out\\lumt.zip";
        zip.filesToProcess = c.entries;
        QStringList skipped;
        zip.skippingFile = [&](const QString& f) { skipped << f; };
        EXPECT_EQ(zip.compress(), c.result);
        EXPECT_EQ(skipped, c.skipped);
        if (c.result == plat::zip::Success) {
            EXPECT_EQ(names("C:\\Out\\lumt.zip"), c.archived);
        }
    }
    // Committing after the backups shows that they left the staged writer intact: its bytes still
    // arrive in place.
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(readAll(data + "/fi0002.dat"), "unfinished");
}

} // namespace
