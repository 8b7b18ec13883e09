// Backups: the entries of each file set and selection, the archive rules (never its own input,
// the old archive kept until the new one is checked), skipped files, Cancel and the close box,
// and dbvault's fixed mode.
#include "bkupfixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <unistd.h>

using namespace bktest;

namespace {

struct BackupCase {
    const char* what;
    QStringList args;
    QString archive;        // Windows path
    QStringList entries;    // sorted stored names
    QStringList messages;   // texts of the dialogs shown
};
void PrintTo(const BackupCase& c, std::ostream* os) { *os << c.what; }

const QStringList kDataSet = {"fi0001.dat", "fi0001.idx", "fi0004.dat", "fi0020.dat", "fi0020.idx",
                              "pe0053.dat", "pe0053.idx", "sy0001.dat", "sy0001.idx", "sytemp.zip"};
const QStringList kPictures = {"g5.jpg", "h1002.jpg", "m77.jpg"};

class Backups : public Engine, public ::testing::WithParamInterface<BackupCase> {};

TEST_P(Backups, ArchiveHoldsTheSelectedFiles)
{
    const BackupCase& c = GetParam();
    EXPECT_TRUE(runOp(c.args));
    EXPECT_EQ(texts(), c.messages);
    QStringList got = entries(c.archive);
    got.sort(Qt::CaseInsensitive);
    EXPECT_EQ(got, c.entries);
    EXPECT_EQ(form->windowTitle(), "Lumetra Backup");
    // Nothing but the archive was added to the folders.
    QStringList extra = files(data) + files(data + "/Picture");
    for (const QString& f : extra)
        EXPECT_FALSE(f.contains(".~")) << f.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Engine, Backups,
    ::testing::Values(
        // sy0125 is left out, the other sy files go in; no vi or arc table: no question.
        BackupCase{"data set", {"3", "0", kData, "lumt", "lumt"}, kData + "lumt.zip", kDataSet, {"Backup Complete"}},
        BackupCase{"data set and pictures", {"3", "1", kData, "", "lumt"}, kData + "lumt.zip",
                   [] { QStringList l = kDataSet + kPictures; l.sort(Qt::CaseInsensitive); return l; }(),
                   {"Backup Complete"}},
        BackupCase{"pictures", {"3", "2", kData, "lumt", "lumt"}, kData + "Picture\\Picture.zip", kPictures,
                   {"Backup Complete"}},
        BackupCase{"contributions", {"3", "0", kData, "Contri", "Contri"}, kData + "Contri.zip",
                   {"fi0004.dat", "fi0020.dat", "fi0020.idx"}, {"Backup Complete"}},
        BackupCase{"file set mask", {"3", "0", kData, "dbf", "*.dbf"}, kData + "dbf.zip",
                   {"list1.dbf", "list2.dbf"}, {"Backup Complete"}}),
    [](const auto& info) {
        QString n = QString::fromLatin1(info.param.what);
        n.replace(' ', '_');
        return n.toStdString();
    });

// The stored extension, the pictures archive that leaves lumt.zip alone, and "*.*" that never
// takes the archive being written, not even under another name, while a second name of a table
// is a file of its own.
TEST_F(Engine, ArchiveRules)
{
    put("lumt.zip", "the previous backup");
    EXPECT_TRUE(runOp({"3", "2", kData, "lumt", "lumt"}));
    EXPECT_EQ(bytes(data + "/lumt.zip"), "the previous backup");

    ASSERT_EQ(::link((data + "/fi0001.dat").toLocal8Bit().constData(), (data + "/fi0099.dat").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::symlink("fi0001.dat", (data + "/fi0098.dat").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::symlink("lumt.zip", (data + "/sylink.zip").toLocal8Bit().constData()), 0);
    EXPECT_TRUE(runOp({"3", "0", kData, "lumt", "*.*"}));
    QStringList got = entries(kData + "lumt.zip");
    EXPECT_FALSE(got.contains("lumt.zip"));
    EXPECT_FALSE(got.contains("sylink.zip"));
    EXPECT_TRUE(got.contains("notes.txt"));
    EXPECT_TRUE(got.contains("fi0098.dat"));
    EXPECT_TRUE(got.contains("fi0099.dat"));
    EXPECT_EQ(got.filter("fi0001.dat").size(), 1);
    QProcess unzip;
    unzip.start("unzip", {"-v", data + "/lumt.zip"});
    ASSERT_TRUE(unzip.waitForFinished(120000));
    const QString listing = QString::fromLocal8Bit(unzip.readAll());
    EXPECT_TRUE(listing.contains(QRegularExpression("Stored\\s.*sytemp\\.zip"))) << listing.toStdString();
    EXPECT_TRUE(listing.contains(QRegularExpression("Defl:N\\s.*sy0001\\.dat"))) << listing.toStdString();
}

// A table that cannot be read: the question; No goes on without it and ends with 400, Yes stops
// and keeps the old archive as it was.
TEST_F(Engine, SkippedFileEndsWith400OrAborts)
{
    ASSERT_EQ(::symlink("/nowhere/fi0099.dat", (data + "/fi0099.dat").toLocal8Bit().constData()), 0);
    EXPECT_FALSE(runOp({"3", "0", kData, "lumt", "lumt"}, {"answer OK", "answer No"}));
    EXPECT_EQ(form->ZipResult, 400);
    EXPECT_EQ(texts(), (QStringList{"Skipping file C:\\VAVID\\DATA\\FI0099.DAT as it cannot be backed up - ",
                                    "Do you want to abort the backup? ",
                                    "Error occurred - Chances are that all files were not backed up - Close all forms at all work stations and try again"}));
    const QStringList written = entries(kData + "lumt.zip");
    EXPECT_EQ(written.size(), kDataSet.size());
    const QByteArray old = bytes(data + "/lumt.zip");

    EXPECT_FALSE(runOp({"3", "0", kData, "lumt", "lumt"}, {"answer OK", "answer Yes"}));
    EXPECT_EQ(form->ZipResult, 190) << shown().join("\n").toStdString();
    EXPECT_EQ(texts().last(), "Error occurred - Backup was aborted - zip file is incomplete");
    EXPECT_EQ(bytes(data + "/lumt.zip"), old);
    for (const QString& f : files(data))
        EXPECT_FALSE(f.contains(".~")) << f.toStdString();
}

// Cancel (and the close box) during a backup started by the window's first activation stop
// it; the quit request closes the boxes after it at once and the old archive stays. A later
// activation runs nothing more.
TEST_F(Engine, CancelAndCloseBoxStopTheBackup)
{
    put("lumt.zip", "the previous backup");
    for (const bool closeBox : {false, true}) {
        TBackupForm& f = make({"3", "1", kData, "lumt", "lumt"});
        int added = 0;
        f.XceedZip1.adding = [&](const QString& name) {
            f.XceedZip1Adding(name);
            if (++added == 1) {
                // The window activated and shown again while the operation runs starts no other.
                QEvent activate(QEvent::WindowActivate);
                QCoreApplication::sendEvent(&f, &activate);
                f.hide();
                f.show();
                f.activateWindow();
            }
            if (added == 3) {
                if (closeBox)
                    f.close();
                else
                    f.b_Cancel->click();
            }
        };
        // The window's own first showing starts the one operation (the test never starts a second
        // one); the bound only keeps a broken build from hanging, a loaded machine never meets it.
        f.show();
        QElapsedTimer t;
        t.start();
        while (!plat::App::quitRequested() && t.elapsed() < 120000)
            QCoreApplication::processEvents();
        EXPECT_EQ(f.ZipResult, 190);
        EXPECT_EQ(bytes(data + "/lumt.zip"), "the previous backup");
        EXPECT_EQ(files(data).filter(".~").size(), 0);
        EXPECT_TRUE(plat::App::quitRequested());
        // (Here the window is not the application's main window, so its close box alone does not
        // request the end; in backupkit it does, as Cancel.)
        EXPECT_EQ(shown(), QStringList{"message|backupkit|Error occurred - Backup was aborted - zip file is incomplete|OK " +
                                       QString(closeBox ? "(default)" : "(quit)")});
    }
}

// The window shows the file being added and the overall progress.
TEST_F(Engine, ProgressWindowFollowsTheBackup)
{
    TBackupMode mode = TBackupMode::backupkit();
    mode.runOnActivation = false;
    TBackupForm& f = make({"3", "2", kData, "lumt", "lumt"}, {}, mode);
    f.show();
    QList<int> percents;
    f.XceedZip1.globalStatus = [&](int p) {
        f.XceedZip1GlobalStatus(p);
        percents << p;
    };
    EXPECT_TRUE(f.RunOperation());
    EXPECT_EQ(f.Edit1->text(), "C:\\Vavid\\Data\\Picture\\g5.jpg"); // h*, m*, g* in this order
    EXPECT_EQ(f.ProgressBar1->value(), 100);
    EXPECT_FALSE(f.Edit1->isEnabled());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
}

// An unwritable target: the pictures archive of a data folder without a picture folder, and an
// old archive with the read-only attribute; each keeps what was there.
TEST_F(Engine, UnwritableTargetGives310AndItsHint)
{
    QDir(data + "/Picture").removeRecursively();
    EXPECT_FALSE(runOp({"3", "2", kData, "lumt", "lumt"}));
    EXPECT_EQ(texts(), (QStringList{"Error occurred - Cannot create file - Check drive letter or the Write Lock tab on the diskette",
                                    "After correcting the problem press the Backup button again"}));
    EXPECT_FALSE(QDir(data + "/Picture").exists());

    put("lumt.zip", "read-only backup");
    QFile::setPermissions(data + "/lumt.zip", QFile::ReadOwner | QFile::ReadGroup);
    EXPECT_FALSE(runOp({"3", "0", kData, "lumt", "lumt"}));
    EXPECT_EQ(form->ZipResult, 310);
    EXPECT_EQ(bytes(data + "/lumt.zip"), "read-only backup");
    EXPECT_EQ(files(data).filter(".~").size(), 0);
}

// Nothing matched: 140 and nothing written.
TEST_F(Engine, NothingMatchedGives140)
{
    EXPECT_FALSE(runOp({"3", "0", kData, "none", "*.xyz"}, {"answer OK", "answer No"}));
    EXPECT_EQ(form->ZipResult, 140);
    EXPECT_EQ(texts(), (QStringList{"Skipping file C:\\VAVID\\DATA\\*.XYZ as it cannot be backed up - ",
                                    "Do you want to abort the backup? ",
                                    "Error occurred - Nothing to do - No data files found in directory C:\\Vavid\\Data\\"}));
    EXPECT_FALSE(QFile::exists(data + "/none.zip"));
}

// dbvault's mode: the caller sets the data folder and calls the engine; the archive ZovorE2.zip
// holds fi0*, pe0*, sy0* (not sy0125) and the report dictionary of the program folder; no success
// message, no quit request, and the caller learns whether the backup succeeded.
TEST_F(Engine, DbvaultModeBacksUpWithFixedParameters)
{
    env.writeFile(host("Lumetra/lumt_rpt.dic"), "dictionary");
    put("fiextra.dat", "not fi0");
    put("ZovorE2.zip", "last run's backup");
    TBackupForm& f = make({"7", "2", "C:\\Elsewhere\\", "x", "y"}, {}, TBackupMode::dbvault("C:\\Lumetra"));
    EXPECT_EQ(f.size(), QSize(525, 124));
    f.LaunchArgs[2] = kData;
    EXPECT_TRUE(f.RunOperation());
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_FALSE(plat::App::quitRequested());
    QStringList got = entries(kData + "ZovorE2.zip");
    got.sort(Qt::CaseInsensitive);
    EXPECT_EQ(got, (QStringList{"fi0001.dat", "fi0001.idx", "fi0004.dat", "fi0020.dat", "fi0020.idx",
                                "lumt_rpt.dic", "pe0053.dat", "pe0053.idx", "sy0001.dat", "sy0001.idx"}));

    // A file that cannot be read is passed over without a question, but the backup is not
    // complete: the caller hears so and the message says so.
    ASSERT_EQ(::symlink("/nowhere", (data + "/pe0099.dat").toLocal8Bit().constData()), 0);
    TBackupForm& g = make({}, {}, TBackupMode::dbvault("C:\\Lumetra"));
    g.LaunchArgs[2] = kData;
    EXPECT_FALSE(g.RunOperation());
    EXPECT_EQ(texts(), QStringList{"Error occurred - Chances are that all files were not backed up - Close all forms at all work stations and try again"});
}

} // namespace
