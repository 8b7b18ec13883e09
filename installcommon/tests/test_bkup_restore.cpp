// Restores: each selection from folder archives, the contributions archive, archives written
// by Info-ZIP, entries that must not be written, and the all-or-nothing rule.
#include "bkupfixture.h"

#include <QCryptographicHash>
#include <QDirIterator>

using namespace bktest;

namespace {

// The content of a folder tree: relative path -> hash (a way to say "exactly as it was").
QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        out.insert(p.mid(root.size()), QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1));
    }
    return out;
}

class Restore : public Engine {
protected:
    // Backs the data folder up (selection 1) and then changes every file, so a restore shows.
    void backUpThenChange()
    {
        ASSERT_TRUE(runOp({"3", "1", kData, "lumt", "lumt"}));
        original = snapshot(data);
        QDirIterator it(data, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            if (!p.endsWith("lumt.zip"))
                env.writeFile(p, "changed");
        }
        changed = snapshot(data);
    }
    // Flips one byte of the archive, `offset` bytes after the first place its text names `entry`
    // (inside that entry's compressed data for a large enough offset).
    void damageArchive(const char* entry, int offset)
    {
        QFile zip(data + "/lumt.zip");
        ASSERT_TRUE(zip.open(QIODevice::ReadWrite));
        QByteArray all = zip.readAll();
        const qsizetype at = all.indexOf(entry) + offset;
        all[at] = char(all[at] ^ 0x55);
        zip.seek(0);
        zip.write(all);
    }
    QMap<QString, QByteArray> original, changed;
};

// Selection 0 takes the tables, selection 2 the pictures from Picture.zip, selection 1 both in
// two passes from the same archive.
TEST_F(Restore, EachSelectionRestoresItsFiles)
{
    backUpThenChange();
    EXPECT_TRUE(runOp({"7", "0", kData, "lumt", ""}));
    EXPECT_EQ(texts(), QStringList{"Restore Complete"});
    EXPECT_EQ(form->windowTitle(), "Lumetra Restore");
    EXPECT_EQ(snapshot(data)["/fi0001.dat"], original["/fi0001.dat"]);
    EXPECT_EQ(snapshot(data)["/sytemp.zip"], original["/sytemp.zip"]);
    EXPECT_EQ(snapshot(data)["/Picture/h1002.jpg"], changed["/Picture/h1002.jpg"]);
    EXPECT_EQ(snapshot(data)["/notes.txt"], changed["/notes.txt"]);

    EXPECT_TRUE(runOp({"7", "1", kData, "lumt", ""}));
    EXPECT_EQ(texts(), QStringList{"Restore complete for data and pictures"});
    EXPECT_EQ(form->windowTitle(), "Lumetra Restore of Pictures");
    EXPECT_EQ(snapshot(data)["/Picture/h1002.jpg"], original["/Picture/h1002.jpg"]);
    EXPECT_EQ(snapshot(data)["/Picture/g5.jpg"], original["/Picture/g5.jpg"]);

    ASSERT_TRUE(runOp({"3", "2", kData, "lumt", "lumt"}));
    env.writeFile(data + "/Picture/m77.jpg", "changed");
    EXPECT_TRUE(runOp({"7", "2", kData, "lumt", ""}));
    EXPECT_EQ(texts(), QStringList{"Restore Complete"});
    EXPECT_EQ(form->windowTitle(), "Lumetra Restore Pictures");
    EXPECT_EQ(snapshot(data)["/Picture/m77.jpg"], original["/Picture/m77.jpg"]);
}

// The contributions archive is opened as argument 5 + argument 4 + ".zip" and gives fi0* only.
TEST_F(Restore, ContributionsArchive)
{
    ASSERT_TRUE(runOp({"3", "0", kData, "Contri", "Contri"}));
    QDir().mkpath(host("Saved"));
    QFile::rename(data + "/Contri.zip", host("Saved/Contri.zip"));
    const auto before = snapshot(data);
    put("fi0020.dat", "changed");
    EXPECT_TRUE(runOp({"7", "0", kData, "Contri", "C:\\Saved\\"}));
    EXPECT_EQ(form->ZipPath, "C:\\Saved\\Contri.zip");
    EXPECT_EQ(snapshot(data), before);
}

// A mask-named archive (*.dbf) holds no table: a restore of selection 0 finds nothing for its
// masks (a question for each but vi and arc), restores nothing and says so.
TEST_F(Restore, ArchiveWithoutTablesRestoresNothing)
{
    ASSERT_TRUE(runOp({"3", "0", kData, "dbf", "*.dbf"}));
    const auto before = snapshot(data);
    EXPECT_FALSE(runOp({"7", "0", kData, "dbf", ""}, {"answer OK", "answer No", "answer OK", "answer No", "answer OK", "answer No"}));
    EXPECT_EQ(texts(), (QStringList{"Skipping file FI*.* as it cannot be restored - ", "Do you want to abort the restore? ",
                                    "Skipping file PE*.* as it cannot be restored - ", "Do you want to abort the restore? ",
                                    "Skipping file SY*.* as it cannot be restored - ", "Do you want to abort the restore? ",
                                    "Error occurred - Nothing to do - No data files found in directory C:\\Vavid\\Data\\ - "
                                    "Nothing was restored; the folder C:\\Vavid\\Data\\ is unchanged"}));
    EXPECT_EQ(snapshot(data), before);
}

// A missing archive: 100 and the hint of its selection; a diskette drive whose medium holds no
// archive the same, with the drive as the device.
TEST_F(Restore, MissingArchiveGives100AndAHint)
{
    const QString diskette = env.root() + "/media/A";
    QDir().mkpath(diskette);
    env.setConfig("Drives", "A", diskette);
    env.setConfig("Removable", "A", "1457664");
    const QString check = "Check to see you inserted the correct diskette and that it is completly inserted into the drive - Then try again";
    EXPECT_FALSE(runOp({"5", "0", kData, "lumt", ""}));
    EXPECT_EQ(texts(), (QStringList{"Error occurred - No zip file was found on device specified - A: - "
                                    "Nothing was restored; the folder C:\\Vavid\\Data\\ is unchanged",
                                    check}));
    EXPECT_FALSE(runOp({"7", "2", kData, "lumt", ""}));
    EXPECT_EQ(texts().last(), "The file -Picture.zip- was not found; try setting setting selection to Data & Pictures");
    EXPECT_EQ(texts().first(), "Error occurred - No zip file was found on device specified - C:\\Vavid\\Data\\ - "
                               "Nothing was restored; the folder C:\\Vavid\\Data\\\\Picture is unchanged");
}

// A corrupt archive (not a zip file, or one whose entry fails its CRC) and an abort leave the
// folder exactly as it was: nothing half-written, no temporary files.
TEST_F(Restore, CorruptOrAbortedRestoreLeavesTheFolderAsItWas)
{
    backUpThenChange();
    // Damage the data of an entry in the middle of the archive (pe0053.dat's compressed bytes).
    damageArchive("pe0053.dat", 60);
    EXPECT_FALSE(runOp({"7", "0", kData, "lumt", ""}));
    EXPECT_EQ(form->ZipResult, 110);
    EXPECT_EQ(texts(), QStringList{"Error occurred - An existing zip file exists and is corrupt.  Delete the existing zip "
                                   "file and try again - Nothing was restored; the folder C:\\Vavid\\Data\\ is unchanged"});
    QMap<QString, QByteArray> now = snapshot(data);
    now.remove("/lumt.zip");
    QMap<QString, QByteArray> was = changed;
    was.remove("/lumt.zip");
    EXPECT_EQ(now, was);

    env.writeFile(data + "/lumt.zip", "this is not a zip archive at all");
    EXPECT_FALSE(runOp({"7", "1", kData, "lumt", ""}));
    EXPECT_EQ(form->ZipResult, 110);

    // Abort through the skip question of an entry that must not be written.
    QProcess py;
    py.start("/usr/bin/python3", {"-c",
                                  "import zipfile,sys\n"
                                  "z=zipfile.ZipFile(sys.argv[1],'w')\n"
                                  "z.writestr('fi0001.dat','good')\n"
                                  "z.writestr('pe0001.dat','good')\n"
                                  "z.writestr('sy0001.dat','good')\n"
                                  "z.writestr('../fi0002.dat','outside')\n"
                                  "z.close()\n",
                                  data + "/evil.zip"});
    ASSERT_TRUE(py.waitForFinished(120000));
    EXPECT_FALSE(runOp({"7", "0", kData, "evil", ""}, {"answer OK", "answer Yes"}));
    EXPECT_EQ(form->ZipResult, 190);
    EXPECT_EQ(texts().first(), "Skipping file ../FI0002.DAT as it cannot be restored - ");
    now = snapshot(data);
    now.remove("/lumt.zip");
    now.remove("/evil.zip");
    EXPECT_EQ(now, was);
    EXPECT_FALSE(QFile::exists(env.drive('C') + "/Vavid/fi0002.dat"));
}

// Entries that must not be written are skipped (No: the rest is restored); folders are taken
// out of the names; an archive written by Info-ZIP restores; an existing file whose name differs
// only in case is replaced, not doubled.
TEST_F(Restore, ForeignArchivesAndUnsafeNames)
{
    QProcess py;
    py.start("/usr/bin/python3", {"-c",
                                  "import zipfile,sys\n"
                                  "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
                                  "for n in ['sub/dir/FI0001.DAT','/abs/fi0002.dat','C:fi0003.dat','x/../../fi0004.dat','fi0005/']:\n"
                                  "    z.writestr(n, 'from ' + n)\n"
                                  "z.close()\n",
                                  data + "/odd.zip"});
    ASSERT_TRUE(py.waitForFinished(120000));
    EXPECT_TRUE(runOp({"7", "0", kData, "odd", ""}, {"answer OK", "answer No", "answer OK", "answer No", "answer OK", "answer No"}));
    // "C:fi0003.dat" is no fi* name once nothing is cut off it, so no mask picks it.
    EXPECT_EQ(texts().filter("Skipping"), (QStringList{"Skipping file PE*.* as it cannot be restored - ",
                                                       "Skipping file SY*.* as it cannot be restored - ",
                                                       "Skipping file /ABS/FI0002.DAT as it cannot be restored - ",
                                                       "Skipping file X/../../FI0004.DAT as it cannot be restored - "}));
    EXPECT_EQ(texts().last(), "Restore Complete");
    EXPECT_EQ(bytes(data + "/fi0001.dat"), "from sub/dir/FI0001.DAT");
    EXPECT_FALSE(QFile::exists(data + "/FI0001.DAT"));
    EXPECT_FALSE(QFile::exists(data + "/fi0002.dat"));
    EXPECT_FALSE(QFile::exists("/abs/fi0002.dat"));

    // Info-ZIP's own archive of the picture folder, with its folder entry and paths.
    QDir().mkpath(host("Info/Picture"));
    QProcess zip2;
    zip2.setWorkingDirectory(data);
    zip2.start("zip", {"-q", "-r", host("Info/Picture/Picture.zip"), "Picture"});
    ASSERT_TRUE(zip2.waitForFinished(120000));
    ASSERT_EQ(zip2.exitCode(), 0);
    const auto pictures = snapshot(data + "/Picture");
    QDir(data + "/Picture").removeRecursively();
    EXPECT_TRUE(runOp({"8", "2", kData, "", ""}, {"file C:\\Info\\Picture\\Picture.zip"}));
    QMap<QString, QByteArray> back = snapshot(data + "/Picture");
    EXPECT_EQ(back.keys(), (QStringList{"/g5.jpg", "/h1002.jpg", "/m77.jpg"}));
    for (const QString& k : back.keys())
        EXPECT_EQ(back[k], pictures[k]);
}

// Operation 8 restores what operation 4 wrote under the same chosen name: the pictures of
// selection 2 from the chosen folder's Picture\Picture.zip (or from that archive when it is the
// one chosen), the other selections from the chosen file itself.
TEST_F(Restore, Operation8FindsWhatOperation4Wrote)
{
    QDir().mkpath(host("Backups/Picture"));
    const QByteArray picture = bytes(data + "/Picture/h1002.jpg");
    const QByteArray fi = bytes(data + "/fi0001.dat");
    struct Case { QString selection, opened, zipPath, done; };
    const Case cases[] = {
        {"2", "C:\\Backups\\MINE.zip", "C:\\Backups\\\\Picture\\Picture.zip", "Restore Complete"},
        {"2", "C:\\Backups\\Picture\\Picture.zip", "C:\\Backups\\Picture\\Picture.zip", "Restore Complete"},
        {"2", "C:\\Backups\\Picture\\PICTURE.ZIP", "C:\\Backups\\Picture\\PICTURE.ZIP", "Restore Complete"},
        {"1", "C:\\Backups\\MINE.zip", "C:\\Backups\\MINE.zip", "Restore complete for data and pictures"},
        {"0", "C:\\Backups\\MINE.zip", "C:\\Backups\\MINE.zip", "Restore Complete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.selection + " " + c.opened).toStdString());
        put("Picture/h1002.jpg", picture);
        put("fi0001.dat", fi);
        ASSERT_TRUE(runOp({"4", c.selection, kData, "", "lumt"}, {"file C:\\Backups\\mine.zip"}));
        put("Picture/h1002.jpg", "changed");
        put("fi0001.dat", "changed");
        EXPECT_TRUE(runOp({"8", c.selection, kData, "", ""}, {"file " + c.opened}));
        EXPECT_EQ(form->ZipPath, c.zipPath);
        EXPECT_EQ(texts().mid(1), QStringList{c.done});   // after the Open dialog
        EXPECT_EQ(bytes(data + "/Picture/h1002.jpg"), c.selection == "0" ? QByteArray("changed") : picture);
        EXPECT_EQ(bytes(data + "/fi0001.dat"), c.selection == "2" ? QByteArray("changed") : fi);
    }
}

// Tables whose names differ only in case each come back into their own file, whether the
// folder holds both or one of them; a file with the read-only attribute is not overwritten: the
// skip question, and No restores the rest.
TEST_F(Restore, NamesDifferingInCaseAndReadOnlyFiles)
{
    put("FI0009.DAT", "upper");
    put("fi0009.dat", "lower");
    ASSERT_TRUE(runOp({"3", "0", kData, "lumt", "lumt"}));
    put("FI0009.DAT", "changed upper");
    put("fi0009.dat", "changed lower");
    put("pe0053.dat", "changed");
    QFile::setPermissions(data + "/pe0053.dat", QFile::ReadOwner);
    put("fi0001.dat", "changed");
    EXPECT_TRUE(runOp({"7", "0", kData, "lumt", ""}, {"answer OK", "answer No"}));
    EXPECT_EQ(texts(), (QStringList{"Skipping file PE0053.DAT as it cannot be restored - ",
                                    "Do you want to abort the restore? ", "Restore Complete"}));
    EXPECT_EQ(bytes(data + "/FI0009.DAT"), "upper");
    EXPECT_EQ(bytes(data + "/fi0009.dat"), "lower");
    EXPECT_EQ(bytes(data + "/pe0053.dat"), "changed");
    EXPECT_EQ(bytes(data + "/fi0001.dat"), table("fi0001.dat"));

    QFile::remove(data + "/FI0009.DAT");
    put("fi0009.dat", "changed lower");
    QFile::setPermissions(data + "/pe0053.dat", QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_TRUE(runOp({"7", "0", kData, "lumt", ""}));
    EXPECT_EQ(texts(), QStringList{"Restore Complete"});
    EXPECT_EQ(bytes(data + "/FI0009.DAT"), "upper");
    EXPECT_EQ(bytes(data + "/fi0009.dat"), "lower");
    EXPECT_EQ(bytes(data + "/pe0053.dat"), table("pe0053.dat"));
}

// A file set mask that also takes a file of the data folder named like a picture: the archive
// holds both under one name and restores, the picture folder's own file last, so it wins.
TEST_F(Restore, TwoFilesUnderOneName)
{
    put("h1002.jpg", "not the picture");
    ASSERT_TRUE(runOp({"3", "1", kData, "lumt", "*.*"}));
    EXPECT_EQ(entries(kData + "lumt.zip").filter("h1002.jpg").size(), 2);
    const QByteArray picture = bytes(data + "/Picture/h1002.jpg");
    put("Picture/h1002.jpg", "changed");
    EXPECT_TRUE(runOp({"7", "1", kData, "lumt", ""}));
    EXPECT_EQ(texts(), QStringList{"Restore complete for data and pictures"});
    EXPECT_EQ(bytes(data + "/Picture/h1002.jpg"), picture);
}

// A corrupt picture in a selection-1 archive: the tables come back, the pictures pass fails and
// its message says which folder stayed as it was.
TEST_F(Restore, CorruptPictureAfterTheTablesCameBack)
{
    backUpThenChange();
    damageArchive("h1002.jpg", 5000);
    EXPECT_FALSE(runOp({"7", "1", kData, "lumt", ""}));
    EXPECT_EQ(texts(), QStringList{"Error occurred - An existing zip file exists and is corrupt.  Delete the existing zip "
                                   "file and try again - The data tables were restored; the folder "
                                   "C:\\Vavid\\Data\\Picture\\ is unchanged"});
    const auto now = snapshot(data);
    EXPECT_EQ(now["/fi0001.dat"], original["/fi0001.dat"]);
    EXPECT_EQ(now["/Picture/h1002.jpg"], changed["/Picture/h1002.jpg"]);
    EXPECT_EQ(now["/Picture/m77.jpg"], changed["/Picture/m77.jpg"]);
}

// Ours read by 7-Zip and Info-ZIP: a selection-1 archive tests clean with both.
TEST_F(Restore, OutsideToolsTestOurArchive)
{
    ASSERT_TRUE(runOp({"3", "1", kData, "lumt", "lumt"}));
    for (const auto& [tool, args] : {std::pair<QString, QStringList>{"unzip", {"-t", data + "/lumt.zip"}},
                                     {"7zz", {"t", data + "/lumt.zip"}}}) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(tool, args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << tool.toStdString() << p.readAll().toStdString();
    }
}

} // namespace
