// Copies that fail (a template missing from the demo folder, a full file system, a picture
// folder that cannot be made) and a base folder that cannot be listed.
#include "installation.h"

namespace {

class Failures : public dbtest::Installation {};

QString copyFailure(const QString& source, const QString& target)
{
    return "message\tdbvault\tCould not copy the file " + source + " to " + target + "\tOK (default)";
}

// Each data folder keeps its own sy0145 table whole, .dat and .idx, with a message for each,
// whether the template is missing, its copy runs out of room or the folder's table is read-only;
// no partial copy is left behind.
TEST_F(Failures, RefreshThatCannotCopyKeepsTheFolderTable)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        qint64 fileSizeLimit;
        QStringList after;   // transcript lines after the copy messages and the dictionary
    };
    const QByteArray big(256 * 1024, 'x');
    const Case cases[] = {
        {"template missing, picture folder blocked",
         [&] {
             QFile::remove(host("Vavid/DEMO/sy0145.dat"));
             own("Vavid/Data/Picture");   // a file where the picture folder should be
         },
         0,
         {copyFailure("C:\\Vavid\\demo\\picture\\nopict.jpg", "C:\\Vavid\\Data\\Picture\\nopict.jpg")}},
        {"file system full", [&] { c("Vavid/DEMO/sy0145.dat", big); }, 64 * 1024, {}},
        {"read-only tables",
         [&] {
             for (const char* d : {"!First", "Data", "Held", "NoPe", "Second"})
                 QFile::setPermissions(host(QString("Vavid/") + d + "/sy0145.dat"), QFile::ReadOwner | QFile::ReadGroup);
         },
         0,
         {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QDir(host("Vavid")).removeRecursively();
        SetUp();
        k.prepare();
        const Result r = run({"Lumetra"}, {}, {QString(), k.fileSizeLimit});
        EXPECT_EQ(r.exitCode, 0);
        QStringList want;
        for (const char* d : {"!First", "Data", "Held", "NoPe", "Second"})
            want << copyFailure("C:\\Vavid\\demo\\sy0145.dat", QString("C:\\Vavid\\") + d + "\\sy0145.dat");
        want << dbtest::kDictionary << k.after;
        EXPECT_EQ(r.transcript, want);
        for (const char* d : {"!First", "Data", "Held", "NoPe", "Second"}) {
            const QString dir = QString("Vavid/") + d + "/";
            EXPECT_EQ(read(dir + "sy0145.dat"), (dir + "sy0145.dat").toUtf8());
            EXPECT_EQ(read(dir + "sy0145.idx"), (dir + "sy0145.idx").toUtf8());
            EXPECT_EQ(read(dir + "sy0130.dat"), "Vavid/DEMO/sy0130.dat");
            EXPECT_EQ(QDir(host(dir)).entryList({"~*"}, QDir::Files | QDir::Hidden), QStringList()) << d;
        }
    }
}

// A base folder that does not exist: the main data folder's clean-up has run (the help caches
// are gone), then the listing fails and the run ends with the error report and exit code 1;
// the later steps do not run.
TEST_F(Failures, BaseFolderThatCannotBeListedEndsTheRun)
{
    c("Vavid/Qel.ini", "[General]\r\nDataPathname=:C:Gone/Data/\r\nVersion=500\r\n");
    const Result r = run({});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.transcript, QStringList{"error\tApplication Error\tI/O error: the folder C:\\Gone\\ cannot be listed; "
                                        "it does not exist or cannot be entered.\tOK (default)"});
    EXPECT_FALSE(exists("Vavid/rtsynod.gid"));
    EXPECT_TRUE(read("Vavid/Qel.ini").contains("Version=500"));
    EXPECT_TRUE(exists("Vavid/Lumt_rpt.dic"));
    EXPECT_TRUE(exists("Vavid/qel.ft_"));
}

} // namespace
