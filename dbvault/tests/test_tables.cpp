// The buffered copy and the version compare, in process on a scratch drive.
#include "InitChk.h"

#include <plat/core/winpath.h>
#include <plat/gui/dialogs.h>
#include <plat/testkit/testapp.h>

#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

class Tables : public ::testing::Test {
protected:
    static void SetUpTestSuite() { plat::test::ensureApp(QStringLiteral("dbvault")); }
    QString host(const QString& rel) const { return env.drive('C') + '/' + rel; }
    QByteArray read(const QString& rel) const
    {
        QFile f(host(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    plat::test::TestEnv env;
};

// Sizes around the 8192-byte buffer, and a few megabytes.
TEST_F(Tables, CopyFileBufferedCopiesEverySize)
{
    for (const int size : {0, 1, 8191, 8192, 8193, 3 * 8192, 3 * 1024 * 1024 + 17}) {
        SCOPED_TRACE(size);
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator g{quint32(size)};
        for (char& b : bytes)
            b = char(g.generate());
        env.writeFile(host("Src/table.dat"), bytes);
        env.writeFile(host("Dst/table.dat"), "an older and longer table than some of the sources");
        EXPECT_TRUE(InitChk::CopyFileBuffered("C:\\Src\\table.dat", "C:\\Dst\\table.dat"));
        EXPECT_EQ(read("Dst/table.dat"), bytes);
    }
}

// A copy that cannot be made returns false, and the target is left as it was (a missing source)
// or not created (a missing folder); a read-only target is not replaced; nor is a file copied
// onto itself.
TEST_F(Tables, CopyFileBufferedFailures)
{
    env.writeFile(host("Src/table.dat"), "source");
    env.writeFile(host("Dst/kept.dat"), "kept");
    env.writeFile(host("Dst/readonly.dat"), "read-only");
    plat::setReadOnly("C:\\Dst\\readonly.dat", true);
    struct Case {
        const char* name;
        const char* source;
        const char* target;
        const char* targetRel;
        QByteArray after;
    };
    const Case cases[] = {
        {"missing source", "C:\\Src\\none.dat", "C:\\Dst\\kept.dat", "Dst/kept.dat", "kept"},
        {"missing source, no target", "C:\\Src\\none.dat", "C:\\Dst\\new.dat", "Dst/new.dat", "<missing>"},
        {"missing target folder", "C:\\Src\\table.dat", "C:\\Nowhere\\t.dat", "Nowhere/t.dat", "<missing>"},
        {"unmapped drive", "C:\\Src\\table.dat", "Q:\\t.dat", "Q/t.dat", "<missing>"},
        {"read-only target", "C:\\Src\\table.dat", "C:\\Dst\\readonly.dat", "Dst/readonly.dat", "read-only"},
        {"onto itself, named in another case", "C:\\Src\\table.dat", "c:\\SRC\\TABLE.DAT", "Src/table.dat", "source"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_FALSE(InitChk::CopyFileBuffered(k.source, k.target));
        EXPECT_EQ(read(k.targetRel), k.after);
    }
}

// The main data folder's own sy0010 is its template: refreshing it is no copy and no message,
// also when one of its files is missing or the two paths differ in case. Another folder still
// gets the main folder's files, and a message for the one that is missing.
TEST_F(Tables, Sy0010OfTheMainDataFolderIsLeftAlone)
{
    env.writeFile(host("Vavid/Main/sy0010.dat"), "main table");
    env.writeFile(host("Vavid/Other/sy0010.dat"), "other table");
    env.writeFile(host("Vavid/Other/sy0010.idx"), "other index");
    InitChk::UpgradeRun run(true);
    run.station.ProgramFolder = "C:\\Vavid";
    run.station.DataFolder = "C:\\Vavid\\Main";
    plat::ScriptedDialogs dialogs;
    InitChk::RefreshTable(run, "C:\\VAVID\\main", "sy0010");
    EXPECT_EQ(dialogs.texts(), QStringList());
    EXPECT_EQ(read("Vavid/Main/sy0010.dat"), "main table");
    EXPECT_EQ(read("Vavid/Main/sy0010.idx"), "<missing>");

    InitChk::RefreshTable(run, "C:\\Vavid\\Other", "sy0010");
    EXPECT_EQ(dialogs.texts(), QStringList{"Could not copy the file C:\\Vavid\\Main\\sy0010.idx to C:\\Vavid\\Other\\sy0010.idx"});
    EXPECT_EQ(read("Vavid/Other/sy0010.dat"), "other table");
    EXPECT_EQ(read("Vavid/Other/sy0010.idx"), "other index");
}

TEST(VersionLower, ComparesByCharacterCode)
{
    struct Case {
        const char* older;
        const char* newer;
        bool lower;
    };
    const Case cases[] = {
        {"500", "801", true},   {"1000", "801", true}, {"801", "801", false}, {"801", "500", false},
        {"80", "801", true},    {"801", "80", false},  {"", "801", true},     {"801", "", false},
        {"801", "801a", true},  {"9", "10", false},    {"801", "8\xe9", true},
    };
    for (const Case& k : cases)
        EXPECT_EQ(InitChk::VersionLower(QString::fromLatin1(k.older), QString::fromLatin1(k.newer)), k.lower)
            << k.older << " < " << k.newer;
}

} // namespace
