// Sets spanned over 1.44 MB removable media: written with new-disk requests and cleared media,
// joined and tested by Info-ZIP, and restored by the component with the last disk asked first.
#include "ziptest.h"

#include <plat/core/config.h>

using namespace ziptest;
using plat::zip::ZipComponent;

namespace {

constexpr qint64 kDiskette = 1457664;

class Spanning : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = env.drive('C') + "/Data";
        drive = env.root() + "/media/A";
        QDir().mkpath(drive);
        env.setConfig("Drives", "A", drive);
        env.setConfig("Removable", "A", QString::number(kDiskette));
        // About 3.6 MB that does not compress, and some tables that do.
        for (int i = 0; i < 6; ++i)
            env.writeFile(data + QString("/h10%1.jpg").arg(i), noiseBytes(600000 + i * 1000, quint32(i)));
        for (int i = 0; i < 4; ++i)
            env.writeFile(data + QString("/fi000%1.dat").arg(i), tableBytes(200000, i));
    }

    // Takes the medium out of the drive (it is kept as disk n) and puts `next` in its place.
    void swapIn(const QString& next)
    {
        ASSERT_TRUE(QDir().rename(drive, env.root() + "/media/out" + QString::number(++outCount)));
        ASSERT_TRUE(QDir().rename(next, drive));
    }
    QString blankMedium(bool withJunk = false)
    {
        const QString f = env.root() + "/media/blank" + QString::number(++blankCount);
        QDir().mkpath(f);
        if (withJunk) {
            env.writeFile(f + "/old.txt", "old");
            env.writeFile(f + "/keep/inner.txt", "kept");
        }
        return f;
    }
    QString stored(int n) const { return env.root() + "/disks/disk" + QString::number(n); }

    // Writes A:lumt.zip over blank media; each full disk is stored as disks/diskN.
    int backUp(QList<int>& asked, const std::function<bool(int)>& swapWhen = {})
    {
        QDir().mkpath(env.root() + "/disks");
        ZipComponent zip;
        zip.multidiskMode = true;
        zip.clearDisks = true;
        zip.zipFileName = "A:lumt.zip";
        zip.filesToProcess = {"C:\\Data\\*.*"};
        zip.newDisk = [&](int n) {
            asked << n;
            if (swapWhen && !swapWhen(n))
                return;
            QDir().rename(drive, stored(n - 1));
            QDir().rename(blankMedium(true), drive);
        };
        const int rc = zip.compress();
        disks = asked.isEmpty() ? 1 : asked.last();
        QDir().rename(drive, stored(disks));
        QDir().mkpath(drive);
        return rc;
    }

    plat::test::TestEnv env;
    QString data, drive;
    int outCount = 0, blankCount = 0, disks = 0;
};

TEST_F(Spanning, SetSpansClearsMediaAndInfoZipJoinsIt)
{
    env.writeFile(drive + "/old.txt", "old");
    // A table large enough to be compressed in pieces: its entry runs over many disks and ends
    // with a data descriptor.
    env.writeFile(data + "/sy0009.dat", noiseBytes(17 * 1024 * 1024, 99));
    QList<int> asked;
    ASSERT_EQ(backUp(asked), 0);
    ASSERT_GE(disks, 3);
    QList<int> expected;
    for (int n = 2; n <= disks; ++n)
        expected << n;
    EXPECT_EQ(asked, expected);
    const QString join = env.root() + "/join";
    QDir().mkpath(join);
    for (int n = 1; n <= disks; ++n) {
        // Each medium holds its part of the set and nothing else at its root; folders stay.
        EXPECT_EQ(files(stored(n)), QStringList{"lumt.zip"}) << n;
        EXPECT_EQ(QDir(stored(n)).exists("keep/inner.txt"), n > 1);
        const qint64 size = QFileInfo(stored(n) + "/lumt.zip").size();
        EXPECT_LE(size + (n > 1 ? 4 : 0), kDiskette) << n;
        QFile::copy(stored(n) + "/lumt.zip",
                    join + (n < disks ? QString("/lumt.z%1").arg(n, 2, 10, QLatin1Char('0')) : "/lumt.zip"));
    }
    EXPECT_TRUE(readAll(stored(1) + "/lumt.zip").startsWith("PK\x07\x08"));
    const Outcome joined = run("zip", {"-s", "0", "lumt.zip", "--out", "joined.zip"}, join);
    ASSERT_EQ(joined.exitCode, 0) << joined.output.toStdString();
    const Outcome tested = run("unzip", {"-t", "joined.zip"}, join);
    EXPECT_EQ(tested.exitCode, 0) << tested.output.toStdString();
    EXPECT_TRUE(tested.output.contains("No errors detected")) << tested.output.toStdString();
}

// The restore asks for the last disk first, then for disks 1 to N-1, and gives back every file.
TEST_F(Spanning, RestoreAsksLastDiskFirstThenInOrder)
{
    QList<int> written;
    ASSERT_EQ(backUp(written), 0);
    ASSERT_GE(disks, 3);
    QDir().rmdir(drive);
    ASSERT_TRUE(QDir().rename(stored(1), drive)); // the user starts with the first disk

    ZipComponent unzip;
    unzip.multidiskMode = true;
    unzip.zipFileName = "A:lumt.zip";
    unzip.extractDirectory = "C:\\Back";
    unzip.filesToProcess = {"h*.*", "fi*.*"};
    QList<int> asked;
    int inDrive = 1;
    unzip.newDisk = [&](int n) {
        asked << n;
        const int want = n == 0 ? disks : n;
        QDir().rename(drive, stored(inDrive));
        QDir().rename(stored(want), drive);
        inDrive = want;
    };
    ASSERT_EQ(unzip.extract(), 0);
    QList<int> expected{0};
    for (int n = 1; n < disks; ++n)
        expected << n;
    EXPECT_EQ(asked, expected);
    const QString back = env.drive('C') + "/Back";
    EXPECT_EQ(files(back), files(data));
    for (const QString& f : files(data))
        EXPECT_TRUE(readAll(back + '/' + f) == readAll(data + '/' + f)) << f.toStdString();
}

// The same medium put back in: the request comes again for the same disk; an abort from the
// request stops the call.
TEST_F(Spanning, SameMediumIsAskedAgainAndAbortStops)
{
    QList<int> asked;
    int refusals = 1;
    ASSERT_EQ(backUp(asked, [&](int n) { return n != 2 || refusals-- <= 0; }), 0);
    ASSERT_GE(asked.size(), 3);
    EXPECT_EQ(asked.mid(0, 3), (QList<int>{2, 2, 3}));

    ZipComponent zip;
    zip.multidiskMode = true;
    zip.clearDisks = true;
    zip.zipFileName = "A:lumt.zip";
    zip.filesToProcess = {"C:\\Data\\*.*"};
    zip.newDisk = [&](int) { zip.abort = true; };
    EXPECT_EQ(zip.compress(), plat::zip::Aborted);
}

// A medium that cannot take even the start of the set, and a drive without a medium.
TEST_F(Spanning, FullMediumAndMissingMedium)
{
    env.writeFile(drive + "/sub/big.bin", QByteArray(kDiskette, 'x'));
    ZipComponent zip;
    zip.multidiskMode = true;
    zip.clearDisks = true;
    zip.zipFileName = "A:lumt.zip";
    zip.filesToProcess = {"C:\\Data\\*.*"};
    EXPECT_EQ(zip.compress(), plat::zip::CannotCreate);
    EXPECT_TRUE(files(drive).isEmpty());
    EXPECT_EQ(QFileInfo(drive + "/sub/big.bin").size(), kDiskette);

    QDir(drive).removeRecursively();
    zip.filesToProcess = {"C:\\Data\\*.*"};
    EXPECT_EQ(zip.compress(), plat::zip::NoDisk);
    ZipComponent unzip;
    unzip.multidiskMode = true;
    unzip.zipFileName = "A:lumt.zip";
    unzip.extractDirectory = "C:\\Back";
    unzip.filesToProcess = {"*.*"};
    EXPECT_EQ(unzip.extract(), plat::zip::NoDisk);
}

// Info-ZIP's split archive in a folder (name.z01, name.z02, ..., name.zip) is read by our own
// multi-disk reader.
TEST_F(Spanning, InfoZipSplitArchiveRestores)
{
    const QString out = env.drive('C') + "/Split";
    QDir().mkpath(out);
    const Outcome made = run("zip", {"-q", "-j", "-s", "1m", out + "/set.zip", "-r", data});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    ASSERT_TRUE(QFile::exists(out + "/set.z02"));
    ZipComponent unzip;
    unzip.zipFileName = "C:\\Split\\set.zip";
    unzip.extractDirectory = "C:\\Back";
    unzip.filesToProcess = {"*.*"};
    ASSERT_EQ(unzip.extract(), 0);
    for (const QString& f : files(data))
        EXPECT_TRUE(readAll(env.drive('C') + "/Back/" + f) == readAll(data + '/' + f)) << f.toStdString();
}

} // namespace

namespace {

// A set that fits on its first disk keeps the temporary spanning marker; the outside tools and
// our restore read it as a plain archive.
TEST_F(Spanning, OneDiskSetIsAPlainArchive)
{
    ZipComponent zip;
    zip.multidiskMode = true;
    zip.clearDisks = true;
    zip.zipFileName = "A:lumt.zip";
    zip.filesToProcess = {"C:\\Data\\fi*.*"};
    zip.newDisk = [](int) { ADD_FAILURE() << "no second disk needed"; };
    ASSERT_EQ(zip.compress(), 0);
    const QString archive = drive + "/lumt.zip";
    EXPECT_TRUE(readAll(archive).startsWith("PK00"));
    for (const auto& [tool, args] : {std::pair<QString, QStringList>{"unzip", {"-t", archive}},
                                     {"7zz", {"t", archive}}}) {
        const Outcome t = run(tool, args);
        EXPECT_EQ(t.exitCode, 0) << t.output.toStdString();
    }
    ZipComponent unzip;
    unzip.multidiskMode = true;
    unzip.zipFileName = "A:lumt.zip";
    unzip.extractDirectory = "C:\\Back";
    unzip.filesToProcess = {"fi*.*"};
    ASSERT_EQ(unzip.extract(), 0);
    EXPECT_EQ(files(env.drive('C') + "/Back").size(), 4);
}

} // namespace

namespace {

// A large table that shrinks while it is written over several disks can no longer be left out
// of the set: the call says the set is incomplete (190), never that only a file is missing.
TEST_F(Spanning, FileShrinkingAcrossDisksLeavesTheSetIncomplete)
{
    env.setConfig("Removable", "A", QString::number(8 << 20));
    const QString big = env.drive('C') + "/Big/fi0001.dat";
    env.writeFile(big, noiseBytes(96 << 20, 5));
    ZipComponent zip;
    zip.multidiskMode = true;
    zip.clearDisks = true;
    zip.compression = 0;
    zip.zipFileName = "A:lumt.zip";
    zip.filesToProcess = {"C:\\Big\\*.*"};
    zip.newDisk = [&](int n) {
        // While disk 1 is full the workers have read no more than the first 72 MB of the file.
        if (n == 2)
            QFile::resize(big, 1);
        const QString full = env.root() + "/media/full";
        QDir().rename(drive, full);
        QDir().mkpath(drive);
        QDir(full).removeRecursively();
    };
    EXPECT_EQ(zip.compress(), plat::zip::Aborted);
}

} // namespace

namespace {

// Small media of every capacity in a range, so that some disk ends exactly after a local
// header and some set would end with the end records alone on a disk: each set is joined by
// Info-ZIP and tested.
TEST_F(Spanning, EveryDiskBoundaryJoinsWithInfoZip)
{
    for (int i = 0; i < 3; ++i)
        env.writeFile(env.drive('C') + QString("/Small/f%1.dat").arg(i), noiseBytes(100 + i, quint32(i)));
    for (int capacity = 170; capacity < 250; ++capacity) {
        env.setConfig("Removable", "A", QString::number(capacity));
        const QString set = env.root() + QString("/set%1").arg(capacity);
        QDir().mkpath(set);
        ZipComponent zip;
        zip.multidiskMode = true;
        zip.clearDisks = true;
        zip.compression = 0;
        zip.zipFileName = "A:s.zip";
        zip.filesToProcess = {"C:\\Small\\*.*"};
        int disk = 1;
        zip.newDisk = [&](int n) {
            QFile::rename(drive + "/s.zip", set + QString("/s.z%1").arg(disk, 2, 10, QLatin1Char('0')));
            const QString full = env.root() + "/media/full";
            QDir().rename(drive, full);
            QDir().mkpath(drive);
            QDir(full).removeRecursively();
            disk = n;
        };
        ASSERT_EQ(zip.compress(), 0) << capacity;
        QFile::rename(drive + "/s.zip", set + "/s.zip");
        const Outcome joined = run("zip", {"-s", "0", "s.zip", "--out", "joined.zip"}, set);
        const Outcome tested = run("unzip", {"-t", "joined.zip"}, set);
        EXPECT_TRUE(joined.exitCode == 0 && tested.exitCode == 0)
            << capacity << " bytes, " << disk << " disks:\n" << joined.output.toStdString() << tested.output.toStdString();
    }
}

} // namespace

namespace {

// Files of one repeated byte just over the reader's 256 KB output block: for some sizes the
// block fills inside the last back-reference after the last input byte was read. Every one
// restores from a set.
TEST_F(Spanning, RunsEndingPastAnOutputBlockRestore)
{
    const QString runs = env.drive('C') + "/Runs";
    for (int extra = 1; extra <= 300; extra += 3)
        env.writeFile(runs + QString("/r%1.dat").arg(extra, 3, 10, QLatin1Char('0')),
                      QByteArray(256 * 1024 + extra, '\0'));
    ZipComponent zip;
    zip.multidiskMode = true;
    zip.clearDisks = true;
    zip.zipFileName = "A:lumt.zip";
    zip.filesToProcess = {"C:\\Runs\\*.*"};
    zip.newDisk = [](int) { ADD_FAILURE() << "no second disk needed"; };
    ASSERT_EQ(zip.compress(), 0);

    ZipComponent unzip;
    unzip.multidiskMode = true;
    unzip.zipFileName = "A:lumt.zip";
    unzip.extractDirectory = "C:\\Back";
    unzip.filesToProcess = {"*.*"};
    ASSERT_EQ(unzip.extract(), 0);
    for (const QString& f : files(runs))
        EXPECT_TRUE(readAll(env.drive('C') + "/Back/" + f) == readAll(runs + '/' + f)) << f.toStdString();
}

} // namespace
