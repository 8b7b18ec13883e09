// The built program run as the host runs it, driven by a script, as a separate process.
#include <plat/db/table.h>
#include <plat/testkit/programrun.h>
#include <plat/core/wintext.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Runs the program built as PHOTOROSTER_EXE as its own process inside a TestEnv, giving it the
// data folder and export name as arguments and a script of steps, and checks the exit code, the
// transcript of what each step showed, and the files left behind. The database engine is reloaded
// before and after each test, and again before every read, so a read follows the latest run. Most
// tests run the program once with an empty script to create the tables, change a stored value
// directly through a Table, then run again and read the outcome.
class ProcessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { plat::test::ensureCoreApp("photoroster_process_test"); }

    void SetUp() override
    {
        exe = qEnvironmentVariable("PHOTOROSTER_EXE");
        ASSERT_FALSE(exe.isEmpty()) << "PHOTOROSTER_EXE is not set";
        plat::db::engine::reload();
        // The environment's C drive holds Data, which the default arguments name as C:\Data\.
        dataDir = env.drive('C') + "/Data";
        QDir().mkpath(dataDir + "/picture");
    }
    void TearDown() override { plat::db::engine::reload(); }

    void writeExport(const QByteArray& bytes) { env.writeFile(dataDir + "/picture/picdir.txt", bytes); }

    // Runs the program with a script; returns its exit code and fills `transcript`.
    int run(const QStringList& script, const QStringList& args = {"C:\\Data\\", "picdir.txt"})
    {
        const plat::test::ProgramRun r = plat::test::runProgram(env, exe, script, args);
        transcript = r.transcript;
        return r.exitCode;
    }

    QStringList lastNames()
    {
        // Reloading first makes the read follow the table the child process just wrote.
        plat::db::engine::reload();
        plat::db::Table t;
        t.setDatabaseName("WexoPics");
        t.setTableName("Picture.db");
        t.open();
        // The byName index gives last names in sorted order.
        t.setIndexName("byName");
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.asString("Last");
        return out;
    }

    plat::test::TestEnv env;
    QString exe, dataDir;
    QStringList transcript;
};

TEST_F(ProcessTest, FirstStartImportsTheExportAndEndsWhenClosed)
{
    // Two CRLF lines, the first with a non-ASCII byte in the last name that must reach the table
    // as the name expected below.
    writeExport("\"2\",\"M\xfcller\",\"Ann\",\"a\",\"\",\"\",\"\"\r\n"
                "\"1\",\"Adams\",\"Abe\",\"b\",\"\",\"\",\"\"\r\n");
    const QString png = env.root() + "/main.png";
    // One transcript line per step, tab-separated, starting with the step and the window title it
    // acted on.
    const int rc = run({"grab " + png, "invoke Update", "close"});
    EXPECT_EQ(rc, 0) << transcript.join('\n').toStdString();
    ASSERT_EQ(transcript.size(), 3) << transcript.join('\n').toStdString();
    EXPECT_TRUE(transcript[0].startsWith("grab\tRecord Maintenance Form - Picture.db\t")) << transcript[0].toStdString();
    EXPECT_TRUE(transcript[1].startsWith("invoke\t")) << transcript[1].toStdString();
    EXPECT_TRUE(transcript[2].startsWith("close\tRecord Maintenance Form - Picture.db")) << transcript[2].toStdString();
    EXPECT_FALSE(QImage(png).isNull());
    EXPECT_TRUE(QFileInfo::exists(dataDir + "/PageDM.DB"));
    // Adams sorts first under byName even though it came second in the export.
    EXPECT_EQ(lastNames(), QStringList({"Adams", QString::fromUtf8("M\u00fcller")}));
}

TEST_F(ProcessTest, ReadOnlyTableEndsWithExitCodeOne)
{
    writeExport("\"1\",\"Adams\",\"Abe\",\"b\",\"\",\"\",\"\"\r\n");
    ASSERT_EQ(run({}), 0);
    // The table file loses its write permission, so the next start finds it read-only.
    QFile::setPermissions(dataDir + "/picture/Picture.db", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);

    // The read-only message is followed by the Select DataBase dialog, which the script cancels,
    // and the program ends with exit code 1.
    const int rc = run({"invoke BCancel"});
    EXPECT_EQ(rc, 1);
    const QString all = transcript.join('\n');
    EXPECT_TRUE(all.contains("\tphotoroster.exe\tThe File or Directory Picture.db is READ-ONLY, Select a "
                             "file that is Read-Write capable.\t"))
        << all.toStdString();
    EXPECT_TRUE(all.contains("invoke\tSelect DataBase\tBCancel")) << all.toStdString();
    EXPECT_TRUE(all.contains("Application Error")) << all.toStdString();
    EXPECT_EQ(lastNames(), QStringList({"Adams"}));
}

TEST_F(ProcessTest, StoredNameWithAnotherExtensionEndsWithExitCodeOne)
{
    writeExport("\"1\",\"Adams\",\"Abe\",\"b\",\"\",\"\",\"\"\r\n");
    ASSERT_EQ(run({}), 0);
    // A name another program stored.
    plat::db::engine::reload();
    {
        plat::db::Table s;
        s.setDatabaseName("PageDim");
        s.setTableName("PageDM");
        s.open();
        s.first();
        s.edit();
        // "list.txt" lacks the .db extension, so the next start refuses it with a message and the
        // Select DataBase dialog closes.
        s.setValue("Default", "list.txt");
        s.post();
        s.close();
        plat::db::commitAll();
    }
    const int rc = run({});
    EXPECT_EQ(rc, 1);
    const QString all = transcript.join('\n');
    EXPECT_TRUE(all.contains("This is not a valid database file, The file must have a .DB extension."))
        << all.toStdString();
    EXPECT_TRUE(all.contains("close\tSelect DataBase")) << all.toStdString();
    EXPECT_TRUE(all.contains("Application Error")) << all.toStdString();
}

// Setup values count only once the setup window is closed; ending the program from the main
// window stores nothing.
TEST_F(ProcessTest, ExitStoresNothingClosingTheSetupWindowStores)
{
    writeExport("\"1\",\"Adams\",\"Abe\",\"b\",\"\",\"\",\"\"\r\n");
    ASSERT_EQ(run({}), 0);
    auto storedColumns = [] {
        plat::db::engine::reload();
        plat::db::Table s;
        s.setDatabaseName("PageDim");
        s.setTableName("PageDM");
        s.open();
        s.first();
        return s.asInteger("Columns");
    };
    {
        plat::db::Table s;
        s.setDatabaseName("PageDim");
        s.setTableName("PageDM");
        s.open();
        s.first();
        s.edit();
        s.setValue("Columns", 6);
        s.post();
        s.close();
        plat::db::commitAll();
    }
    const QString png = env.root() + "/setup.png";
    // Opening setup, pressing Default and leaving from the main window's Exit1 stores nothing:
    // Columns stays 6.
    EXPECT_EQ(run({"invoke spPage", "invoke Default1", "invoke Exit1"}), 0)
        << transcript.join('\n').toStdString();
    EXPECT_EQ(storedColumns(), 6);
    // Closing the setup window with spExit saves the reset values, so Columns becomes 4.
    EXPECT_EQ(run({"invoke PageSetup1", "invoke spDefault", "invoke spExit", "close"}), 0)
        << transcript.join('\n').toStdString();
    EXPECT_EQ(storedColumns(), 4) << transcript.join('\n').toStdString();
}

TEST_F(ProcessTest, ExportMissingOnFirstStart)
{
    // With no export, the first run ends with exit code 1 yet leaves Picture.db created, so the
    // second run starts cleanly with an empty table.
    const int rc = run({});
    EXPECT_EQ(rc, 1);
    EXPECT_TRUE(transcript.join('\n').contains("Application Error")) << transcript.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(dataDir + "/picture/Picture.db"));
    EXPECT_EQ(run({}), 0) << transcript.join('\n').toStdString();
    EXPECT_TRUE(lastNames().isEmpty());
}

} // namespace
