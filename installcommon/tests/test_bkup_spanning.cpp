// Backups to diskettes in A: (1.44 MB removable media) and their restore: the new-disk prompts,
// the same-volume warning, each medium swapped by the test when the prompt comes.
#include "bkupfixture.h"

using namespace bktest;

namespace {

constexpr qint64 kDiskette = 1457664;

class Diskettes : public Engine {
protected:
    void SetUp() override
    {
        Engine::SetUp();
        drive = env.root() + "/media/A";
        QDir().mkpath(drive);
        env.setConfig("Drives", "A", drive);
        env.setConfig("Removable", "A", QString::number(kDiskette));
        // About 3.5 MB of tables that do not compress: three diskettes.
        for (int i = 0; i < 5; ++i)
            put(QString("fi00%1.dat").arg(30 + i), noise(700000, quint32(10 + i)));
    }
    QString disk(int n) const { return env.root() + "/media/disk" + QString::number(n); }
    // Takes the medium out of the drive, keeping it as disk `out`, and puts disk `in` there
    // (a blank new medium when there is none yet).
    void swap(int out, int in)
    {
        QDir().rename(drive, disk(out));
        if (!QDir().rename(disk(in), drive))
            QDir().mkpath(drive);
    }
    // Puts disk 1 of a set of `disks` back in the drive and makes the set's restore (operation
    // 5), which swaps in each disk it asks for: the last one first (0), then disks 1 to N-1.
    TBackupForm& restoreSet(int disks)
    {
        QDir().rmdir(drive);
        QDir().rename(disk(1), drive);
        inDrive = 1;
        TBackupForm* r = &make({"5", "0", kData, "lumt", ""});
        r->XceedZip1.newDisk = [this, r, disks](int n) {
            r->XceedZip1Newdisk(n);
            const int want = n == 0 ? disks : n;
            swap(inDrive, want);
            inDrive = want;
        };
        return *r;
    }

    QString drive;
    int inDrive = 1;   // the disk in the drive
};

// Operation 1: the set spans three diskettes or more with a prompt for each further disk; the
// restore (operation 5) asks for the last disk first, then for disks 1 to N-1.
TEST_F(Diskettes, BackupAndRestoreOverDiskettes)
{
    TBackupForm& f = make({"1", "0", kData, "lumt", "lumt"});
    f.XceedZip1.newDisk = [&](int n) {
        f.XceedZip1Newdisk(n);
        swap(inDrive, n);
        inDrive = n;
    };
    ASSERT_TRUE(f.RunOperation());
    swap(inDrive, 0);
    const int disks = inDrive;
    ASSERT_GE(disks, 3);
    QStringList expected;
    for (int n = 2; n <= disks; ++n)
        expected << "Please insert Disk Number " + QString::number(n);
    expected << "Backup Complete";
    EXPECT_EQ(texts(), expected);
    for (int n = 1; n <= disks; ++n)
        EXPECT_LE(QFileInfo(disk(n) + "/lumt.zip").size(), kDiskette) << n;

    const auto before = files(data);
    for (int i = 0; i < 5; ++i)
        put(QString("fi00%1.dat").arg(30 + i), "changed");
    TBackupForm& r = restoreSet(disks);
    ASSERT_TRUE(r.RunOperation());
    expected = QStringList{"Please insert the LAST disk of your backup"};
    for (int n = 1; n < disks; ++n)
        expected << "Please Insert Disk Number " + QString::number(n);
    expected << "Restore Complete";
    EXPECT_EQ(texts(), expected);
    EXPECT_EQ(bytes(data + "/fi0032.dat"), noise(700000, 12));
    EXPECT_EQ(files(data), before);
}

// The same diskette put back: the warning; OK tries again (the test then swaps), Cancel stops
// the backup and requests the end of the program.
TEST_F(Diskettes, SameVolumeWarning)
{
    const QString warning = "question|Warning|Please insert a different diskette as this diskette has the same volume id "
                            "as the previous disk";
    TBackupForm& f = make({"1", "0", kData, "lumt", "lumt"}, {"answer OK", "answer OK"});
    int asked = 0;
    f.XceedZip1.newDisk = [&](int n) {
        f.XceedZip1Newdisk(n);
        if (++asked == 1)
            return; // the user left the first diskette in
        swap(inDrive, n);
        inDrive = n;
    };
    EXPECT_TRUE(f.RunOperation());
    QStringList got = shown().mid(0, 2);
    EXPECT_EQ(got, (QStringList{"message|backupkit|Please insert Disk Number 2|OK", warning + "|OK"}));
    EXPECT_EQ(f.LastDiskNumber, inDrive);

    swap(inDrive, 99);
    TBackupForm& g = make({"1", "0", kData, "lumt", "lumt"}, {"answer OK", "answer Cancel"});
    g.XceedZip1.newDisk = [&](int n) { g.XceedZip1Newdisk(n); };
    EXPECT_FALSE(g.RunOperation());
    EXPECT_EQ(g.ZipResult, 190);
    EXPECT_EQ(shown(), (QStringList{"message|backupkit|Please insert Disk Number 2|OK", warning + "|Cancel",
                                    "message|backupkit|Error occurred - Backup was aborted - zip file is incomplete|OK (quit)"}));
    EXPECT_TRUE(plat::App::quitRequested());
}

// No medium in the drive: 280 before anything is written.
TEST_F(Diskettes, EmptyDriveGives280)
{
    QDir().rmdir(drive);
    EXPECT_FALSE(runOp({"1", "0", kData, "lumt", "lumt"}));
    EXPECT_EQ(texts(), QStringList{"Error occurred - Check drive for presence of diskette"});
}

} // namespace

namespace {

// Drive B: works as A: does (operations 2 and 6); a set that fits on one diskette asks for no
// other disk.
TEST_F(Diskettes, DriveBOnOneDiskette)
{
    const QString b = env.root() + "/media/B";
    QDir().mkpath(b);
    env.setConfig("Drives", "B", b);
    env.setConfig("Removable", "B", QString::number(kDiskette));
    EXPECT_TRUE(runOp({"2", "2", kData, "lumt", "lumt"}));
    EXPECT_EQ(texts(), QStringList{"Backup Complete"});
    EXPECT_EQ(files(b), QStringList{"Picture.zip"});
    QDir(data + "/Picture").removeRecursively();
    EXPECT_TRUE(runOp({"6", "2", kData, "lumt", ""}));
    EXPECT_EQ(texts(), QStringList{"Restore Complete"});
    EXPECT_EQ(files(data + "/Picture"), (QStringList{"g5.jpg", "h1002.jpg", "m77.jpg"}));
}

} // namespace

namespace {

// A set whose middle diskette is damaged restores nothing (110), and one whose middle diskette
// is a blank one is asked for three times and then reported missing (100 and the diskette
// hint); either way the data folder is left exactly as it was.
TEST_F(Diskettes, DamagedOrWrongMiddleDisketteChangesNothing)
{
    TBackupForm& f = make({"1", "0", kData, "lumt", "lumt"});
    f.XceedZip1.newDisk = [&](int n) {
        swap(inDrive, n);
        inDrive = n;
    };
    ASSERT_TRUE(f.RunOperation());
    swap(inDrive, 0);
    const int disks = inDrive;
    ASSERT_GE(disks, 3);
    QFile middle(disk(2) + "/lumt.zip");
    ASSERT_TRUE(middle.open(QIODevice::ReadWrite));
    QByteArray bytes2 = middle.readAll();
    bytes2[bytes2.size() / 2] = char(bytes2[bytes2.size() / 2] ^ 0x55);
    middle.seek(0);
    middle.write(bytes2);
    middle.close();
    for (int i = 0; i < 5; ++i)
        put(QString("fi00%1.dat").arg(30 + i), "changed");
    const QStringList before = files(data);

    auto restore = [&] {
        EXPECT_FALSE(restoreSet(disks).RunOperation());
        swap(inDrive, 0);
        EXPECT_EQ(files(data), before);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(bytes(data + QString("/fi00%1.dat").arg(30 + i)), "changed");
    };
    restore();
    EXPECT_EQ(form->ZipResult, 110);

    QDir().rename(disk(2), env.root() + "/media/damaged");
    QDir().mkpath(disk(2));
    restore();
    EXPECT_EQ(form->ZipResult, 100);
    EXPECT_EQ(texts().filter("Please Insert Disk Number 2").size(), 3);
    EXPECT_EQ(texts().last(), "Check to see you inserted the correct diskette and that it is completly inserted into the drive - Then try again");
}

} // namespace
