// The walk over the base folder: a base folder at a drive's root, more subfolders than a pass
// takes, and a safety backup cancelled from its progress window.
#include "installation.h"

namespace {

class Walk : public dbtest::Installation {};

// A data folder at the root of F: gives the base folder F:, which is listed at the drive's root
// (where no "." and ".." are reported), even when the current folder of F: is elsewhere: every
// subfolder is walked.
TEST_F(Walk, BaseFolderAtADriveRoot)
{
    for (const char* d : {"Alpha", "Beta", "Data"}) {
        own(QString("F:/") + d + "/sy0001.dat");
        own(QString("F:/") + d + "/sy0130.dat");
    }
    pair("F:/Data/sy0010");
    c("Vavid/Qel.ini", "[General]\r\nDataPathname=:F:Data/\r\nVersion=801\r\n");
    const Result r = run({"Lumetra"}, {}, {host("F:/Data")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.transcript, QStringList{dbtest::kDictionary});
    for (const char* d : {"Alpha", "Beta", "Data"}) {
        SCOPED_TRACE(d);
        EXPECT_EQ(read(QString("F:/") + d + "/sy0130.dat"), "Vavid/DEMO/sy0130.dat");
        EXPECT_EQ(read(QString("F:/") + d + "/sy0150.idx"), "Vavid/DEMO/sy0150.idx");
    }
    EXPECT_EQ(read("F:/Alpha/sy0010.dat"), "F:/Data/sy0010.dat");
    EXPECT_EQ(read("F:/Beta/sy0010.dat"), "F:/Data/sy0010.dat");
}

// A hundred data folders: both passes take the first 98 in list order and leave the rest as
// they were.
TEST_F(Walk, MoreSubfoldersThanAPassTakes)
{
    for (int i = 0; i < 100; ++i) {
        const QString dir = QString("G:/Base/D%1/").arg(i, 3, 10, QChar('0'));
        for (const char* f : {"sy0001.dat", "sy0130.dat", "fi0013.dat"})
            own(dir + f);
    }
    c("Vavid/Qel.ini", "[General]\r\nDataPathname=:G:Base/D000/\r\nVersion=801\r\n");
    const Result r = run({"Lumetra"});
    EXPECT_EQ(r.exitCode, 0);
    for (int i = 0; i < 100; ++i) {
        const QString dir = QString("G:/Base/D%1/").arg(i, 3, 10, QChar('0'));
        const bool walked = i < 98;
        SCOPED_TRACE(dir.toStdString());
        EXPECT_EQ(read(dir + "sy0130.dat"), walked ? "Vavid/DEMO/sy0130.dat" : dir.toUtf8() + "sy0130.dat");
        EXPECT_EQ(exists(dir + "sy0002.dat"), walked);
        EXPECT_EQ(exists(dir + "fi0013.dat"), !walked);
    }
}

// Cancel in the progress window of the first backup: that backup stops and leaves last run's
// archive; the folder is not refreshed, and a message names it; the walk goes on with the other
// folders' backups and refreshes, the later steps run, and every message box after the Cancel
// closes by itself.
TEST_F(Walk, BackupCancelledFromItsWindow)
{
    own("Vavid/!First/ZovorE2.zip");
    const Result r = run({}, {"invoke b_Cancel"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.transcript,
              QStringList({"invoke\tLumetra Backup\tb_Cancel\tOK",
                           "message\tdbvault\tError occurred - Backup was aborted - zip file is incomplete\tOK (quit)",
                           "message\tdbvault\tThe backup of C:\\Vavid\\!First did not complete, so its system tables "
                           "were not refreshed from the demo folder. Run the upgrade again once the backup can be "
                           "made.\tOK (quit)",
                           QString(dbtest::kDictionary).replace("(default)", "(quit)")}));
    EXPECT_EQ(read("Vavid/!First/ZovorE2.zip"), "Vavid/!First/ZovorE2.zip");
    for (const char* t : {"sy0001.dat", "sy0130.idx", "sy0145.dat"})
        EXPECT_EQ(read(QString("Vavid/!First/") + t), QByteArray("Vavid/!First/") + t);
    EXPECT_FALSE(exists("Vavid/!First/sy0010.dat"));
    EXPECT_EQ(QDir(host("Vavid/!First")).entryList({"~*"}, QDir::Files | QDir::Hidden), QStringList());
    // The clean-up ran before the backup; the second pass still adds what the folder lacks.
    EXPECT_EQ(read("Vavid/!First/fi1v500.dat"), "Vavid/!First/Fi0001.dat");
    EXPECT_EQ(read("Vavid/!First/sy0002.dat"), "Vavid/DEMO/sy0002.dat");
    for (const char* d : {"Data", "DEMO", "Second"})
        EXPECT_FALSE(zipNames(QString("Vavid/") + d + "/ZovorE2.zip").isEmpty()) << d;
    EXPECT_TRUE(zipNames("Vavid/Second/ZovorE2.zip").contains("sy0150.dat"));
    EXPECT_EQ(read("Vavid/Second/sy0130.dat"), "Vavid/DEMO/sy0130.dat");
    EXPECT_TRUE(read("Vavid/Qel.ini").contains("Version=801"));
    EXPECT_TRUE(exists("Vavid/qelvba.tlb"));
}

} // namespace
