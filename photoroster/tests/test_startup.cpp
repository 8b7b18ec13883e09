// Start-up, the directory table, and the two readers of the household export (New and Update).
#include "photo_fixture.h"

#include <plat/core/errors.h>
#include <plat/core/ini.h>

using plat::ScriptedDialogs;

namespace {

// New shows this pair once and stops at the first export line without its first text line; Update
// shows the pair again for every such line it skips.
const QString kNotOneLine1 = QStringLiteral("Error Reading picdir.txt.");
const QString kNotOneLine2 =
    QStringLiteral("Either picdir.txt file has not been built or ExportOneLineBody=false");

// The file order is Young, Adams, Smith (30, 10, 20), so that a sorted result can be told apart
// from file order; Adams has a blank line4 and Smith a blank line3.
QList<QByteArray> threeHouseholds()
{
    return {exportLine({"30", "Young", "Yvonne", "30 Elm", "City", "555-0030", "Member"}),
            exportLine({"10", "Adams", "Abe", "10 Oak", "Town", "555-0010", ""}),
            exportLine({"20", "Smith", "Sam", "20 Ash", "Ville", "", "Elder"})};
}

using StartupTest = PhotoTest;

// A first start with an export present derives every folder and file name from the default data
// folder, creates both tables and fills the directory table from the export without showing any
// box.
TEST_F(StartupTest, FirstStartWithExportCreatesAndFillsTheTable)
{
    writeExport(threeHouseholds());
    ScriptedDialogs dialogs;
    startUp();

    // On failure the shown texts are printed joined by "|".
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join("|").toStdString();
    EXPECT_EQ(DataDir, "C:\\Data\\");
    EXPECT_EQ(PictureDir, "C:\\Data\\picture\\");
    EXPECT_EQ(ExportFile, "C:\\Data\\picture\\picdir.txt");
    EXPECT_EQ(DirFileName, "Picture.db");
    EXPECT_EQ(WorkGrid->windowTitle(), "Record Maintenance Form - Picture.db");
    EXPECT_TRUE(QFileInfo::exists(host("Data/picture/Picture.db")));
    EXPECT_TRUE(QFileInfo::exists(host("Data/PageDM.DB")));

    // Ordered by last and first name; every field as exported.
    EXPECT_EQ(table()->indexName(), "byName");
    // The three columns below come from the byName order: Adams, Smith, Young.
    EXPECT_EQ(column("Last"), QStringList({"Adams", "Smith", "Young"}));
    EXPECT_EQ(column("houseid"), QStringList({"10", "20", "30"}));
    // picid is not read from the export; it is built as "h" + houseid + ".jpg".
    EXPECT_EQ(column("picid"), QStringList({"h10.jpg", "h20.jpg", "h30.jpg"}));
    EXPECT_EQ(column("line3"), QStringList({"555-0010", "", "555-0030"}));
    EXPECT_EQ(column("line4"), QStringList({"", "Elder", "Member"}));
    table()->first();
    // The first record is Adams, whose exported line4 is empty, so the field holds null rather
    // than an empty string.
    EXPECT_TRUE(table()->isNull("line4")); // an empty value is stored blank
    // The wait cursor is restored once the import ends.
    EXPECT_FALSE(plat::waitCursor());

    // Both aliases point at this run's folders and are saved.
    plat::IniFile engine(env->configDir() + "/engine.ini");
    // The aliases are read back from the saved engine.ini in the configuration folder, not from
    // the running engine.
    EXPECT_EQ(engine.readString("WexoPics", "Path", ""), "C:\\Data\\picture\\");
    EXPECT_EQ(engine.readString("PageDim", "Path", ""), "C:\\Data\\");
}

// With no export, start-up makes the picture folder and an empty Picture.db, then throws
// FileError.
TEST_F(StartupTest, FirstStartWithoutExportLeavesAnEmptyTableAndEnds)
{
    // No picture folder yet: start-up makes it.
    ScriptedDialogs dialogs;
    EXPECT_THROW(startUp(), plat::FileError);
    EXPECT_TRUE(QFileInfo(host("Data/picture")).isDir());
    EXPECT_TRUE(QFileInfo::exists(host("Data/picture/Picture.db")));

    // The next start finds the table and opens it empty.
    DestroyForms();
    // Destroying and recreating the forms stands for a restart; this time the table exists and
    // start-up ends normally.
    CreateForms();
    startUp();
    EXPECT_TRUE(table()->active());
    EXPECT_TRUE(table()->isEmpty());
}

TEST_F(StartupTest, PictureFolderThatCannotBeMadeEndsStartUp)
{
    ScriptedDialogs dialogs;
    // A data folder under which no Picture folder can be made ends start-up with Abort after
    // exactly one box naming that data folder.
    EXPECT_THROW(startUp("C:\\Missing\\"), plat::Abort);
    EXPECT_EQ(dialogs.texts(),
              QStringList({"Unable to create a Directory called \"Picture\" under C:\\Missing\\"}));
}

TEST_F(StartupTest, DataFolderWithoutTrailingBackslash)
{
    // The picture folder name is appended straight to the data folder, so "C:\Data" gives
    // "C:\Datapicture\", and the export is placed there.
    QDir().mkpath(host("Datapicture"));
    env->writeFile(host("Datapicture/picdir.txt"), exportLine({"1", "A", "B", "c", "", "", ""}) + "\r\n");
    ScriptedDialogs dialogs;
    WorkGrid->StartUp("C:\\Data", "picdir.txt");
    EXPECT_EQ(PictureDir, "C:\\Datapicture\\");
    EXPECT_TRUE(QFileInfo::exists(host("Datapicture/Picture.db")));
    EXPECT_EQ(column("houseid"), QStringList({"1"}));
}

TEST_F(StartupTest, AliasesNamingAnotherDataFolderAreRepointed)
{
    // Both aliases are saved pointing at C:\Other before start-up; start-up repoints them at this
    // run's folders and creates nothing under Other.
    plat::db::engine::addStandardAlias("WexoPics", "C:\\Other\\picture\\", "PARADOX");
    plat::db::engine::addStandardAlias("PageDim", "C:\\Other\\", "PARADOX");
    plat::db::engine::saveConfig();
    writeExport(threeHouseholds());
    ScriptedDialogs dialogs;
    startUp();
    EXPECT_EQ(plat::db::engine::aliasPath("WexoPics"), "C:\\Data\\picture\\");
    EXPECT_EQ(plat::db::engine::aliasPath("PageDim"), "C:\\Data\\");
    EXPECT_FALSE(QFileInfo::exists(host("Other/PageDM.DB")));
    EXPECT_FALSE(QFileInfo::exists(host("Other/picture/Picture.db")));
    // After a reload from the saved configuration the alias still names this run's folder, so the
    // repointing was saved.
    plat::db::engine::reload();
    EXPECT_EQ(plat::db::engine::aliasPath("WexoPics"), "C:\\Data\\picture\\");
}

// The engine's configuration cannot be saved (a folder stands where the file goes): each alias
// shows its own "Error Creating Alias" box, and start-up goes on as far as the tables allow.
TEST_F(StartupTest, AliasThatCannotBeSavedShowsErrorCreatingAlias)
{
    // A quiet first start creates both tables and engine.ini; then engine.ini is replaced by a
    // folder so that saving the configuration fails.
    writeExport(threeHouseholds());
    {
        ScriptedDialogs quiet;
        startUp();
    }
    DestroyForms();
    const QString engineIni = env->configDir() + "/engine.ini";
    ASSERT_TRUE(QFile::remove(engineIni));
    ASSERT_TRUE(QDir().mkpath(engineIni + "/blocked"));
    QDir().mkpath(host("Fresh"));

    // Boxes are compared as kind|caption|text; the setup alias box has the program name as
    // caption, the picture alias box has "Error".
    const QString setupBox = "error|photoroster.exe|Error Creating Alias";
    const QString pictureBox = "error|Error|Error Creating Alias";
    const struct {
        const char* what;
        const char* dataDir;
        bool removeTable;
        QStringList boxes;
        bool startsUp;
    } cases[] = {
        // Both tables present: they open through the aliases of this run.
        {"tables present", "C:\\Data\\", false, {setupBox, pictureBox}, true},
        // New ends at its box: nothing is created, and opening the table then fails.
        {"directory table missing", "C:\\Data\\", true, {setupBox, pictureBox}, false},
        // No PageDM is created; the key search on the closed table ends start-up.
        {"first start", "C:\\Fresh\\", false, {setupBox}, false},
    };
    // Each case reloads the engine configuration and builds fresh forms; any std::exception out of
    // startUp counts as not started.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.removeTable) {
            // The table is removed here and never recreated, so the third case also runs without
            // it; the checks after the loop rely on this.
            ASSERT_TRUE(QFile::remove(host("Data/picture/Picture.db")));
        }
        plat::db::engine::reload();
        CreateForms();
        ScriptedDialogs dialogs;
        bool started = true;
        try {
            startUp(c.dataDir);
        } catch (const std::exception&) {
            started = false;
        }
        QStringList boxes;
        for (const auto& s : dialogs.shown())
            boxes << s.kind + "|" + s.caption + "|" + s.text;
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(started, c.startsUp);
        if (started) {
            EXPECT_EQ(column("Last"), QStringList({"Adams", "Smith", "Young"}));
        }
        DestroyForms();
    }
    EXPECT_FALSE(QFileInfo::exists(host("Data/picture/Picture.db")));
    EXPECT_FALSE(QFileInfo::exists(host("Fresh/PageDM.DB")));
    // The loop ends with the forms destroyed; they are created again for the rest of the fixture.
    CreateForms();
}

// Writes PageDM with the given current table name by a first start, then changes the name.
class StoredNameTest : public PhotoTest {
protected:
    // A quiet first start writes PageDM; DirFileName is then overwritten and saved, and recreating
    // the forms makes the next startUp read the stored name.
    void storeName(const QString& name)
    {
        {
            ScriptedDialogs quiet;
            writeExport(threeHouseholds());
            startUp();
            DirFileName = name;
            SaveSetupValues();
        }
        DestroyForms();
        CreateForms();
    }
};

TEST_F(StoredNameTest, NameWithoutExtensionOpensTheDbFile)
{
    // A stored name without an extension opens Picture.db, while DirFileName and the window title
    // keep the name as stored.
    storeName("Picture");
    ScriptedDialogs dialogs;
    startUp();
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_EQ(DirFileName, "Picture");
    EXPECT_EQ(WorkGrid->windowTitle(), "Record Maintenance Form - Picture");
    EXPECT_EQ(column("Last").size(), 3);
}

TEST_F(StoredNameTest, OtherExtensionShowsTheMessageAndCancelEnds)
{
    storeName("list.txt");
    ScriptedDialogs dialogs;
    // ModalClicker presses BCancel in the dialog that opens after the message; Cancel ends
    // start-up with Abort.
    ModalClicker cancel("BCancel");
    EXPECT_THROW(startUp(), plat::Abort);
    EXPECT_TRUE(cancel.clicked());
    EXPECT_EQ(dialogs.texts(), QStringList({NotDbFileMessage()}));
}

TEST_F(StoredNameTest, OtherExtensionOffersTheOpenDialog)
{
    storeName("list.txt");
    ScriptedDialogs dialogs;
    QStringList listed;
    // The callback records what DBSelect lists (only Picture.db is in the picture folder) and
    // selects its first entry before BOpen is pressed.
    ModalClicker open("BOpen", [&](QDialog*) {
        auto* list = DBSelect->FileListBox1;
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        list->setCurrentRow(0);
    });
    startUp();
    EXPECT_EQ(listed, QStringList({"Picture.db"}));
    EXPECT_EQ(DirFileName, "Picture.db");
    EXPECT_EQ(WorkGrid->windowTitle(), "Record Maintenance Form - Picture.db");
    // The name chosen in the dialog is also saved as the "Default" setup value.
    EXPECT_EQ(setupValue("Default").toString(), "Picture.db");
    EXPECT_EQ(column("Last"), QStringList({"Adams", "Smith", "Young"}));
}

TEST_F(StoredNameTest, ReadOnlyTableShowsTheMessageAndCancelEnds)
{
    storeName("Picture.db");
    // The file is marked read-only after storeName, so the read-only message appears before any
    // table is opened, and Cancel ends start-up.
    ASSERT_TRUE(plat::setReadOnly("C:\\Data\\picture\\Picture.db", true));
    ScriptedDialogs dialogs;
    ModalClicker cancel("BCancel");
    EXPECT_THROW(startUp(), plat::Abort);
    EXPECT_EQ(dialogs.texts(),
              QStringList({"The File or Directory Picture.db is READ-ONLY, Select a file that is "
                           "Read-Write capable."}));
}

TEST_F(StoredNameTest, ReadOnlyCheckUsesTheNameWithItsExtension)
{
    // The stored name has no extension, yet the read-only message names Picture.db, so the check
    // appends the extension.
    storeName("Picture");
    ASSERT_TRUE(plat::setReadOnly("C:\\Data\\picture\\Picture.db", true));
    ScriptedDialogs dialogs;
    ModalClicker cancel("BCancel");
    EXPECT_THROW(startUp(), plat::Abort);
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts()[0].contains("Directory Picture.db is READ-ONLY"));
}

// ---------------------------------------------------------------------------------------------
// New

using NewTest = PhotoTest;

TEST_F(NewTest, StopsAtALineWithoutItsFirstTextLine)
{
    // The third line has an empty line1; New stops there, so Delta after it is never imported,
    // though it is valid.
    writeExport({exportLine({"1", "Alpha", "A", "l1", "", "", ""}),
                 exportLine({"2", "Beta", "B", "l1", "", "", ""}),
                 exportLine({"3", "Gamma", "C", "", "x", "y", "z"}),
                 exportLine({"4", "Delta", "D", "l1", "", "", ""})});
    ScriptedDialogs dialogs;
    startUp();
    EXPECT_EQ(dialogs.texts(), QStringList({kNotOneLine1, kNotOneLine2}));
    EXPECT_EQ(column("Last"), QStringList({"Alpha", "Beta"}));
    EXPECT_EQ(table()->indexName(), "byName");
}

TEST_F(NewTest, FirstLineWithoutTextLineImportsNothing)
{
    // The first line has only three fields, so not even the valid second line is imported.
    writeExport({"\"1\",\"Alpha\",\"A\"", exportLine({"2", "Beta", "B", "l1", "", "", ""})});
    ScriptedDialogs dialogs;
    startUp();
    EXPECT_EQ(dialogs.texts(), QStringList({kNotOneLine1, kNotOneLine2}));
    EXPECT_TRUE(table()->isEmpty());
}

TEST_F(NewTest, DuplicateHouseIdStopsWithKeyViolationBox)
{
    // The repeated houseid 1 stops New with one Key Violation box; the first Alpha keeps "first",
    // and Gamma after the duplicate is not imported.
    writeExport({exportLine({"1", "Alpha", "A", "first", "", "", ""}),
                 exportLine({"2", "Beta", "B", "l1", "", "", ""}),
                 exportLine({"1", "Again", "A", "second", "", "", ""}),
                 exportLine({"3", "Gamma", "C", "l1", "", "", ""})});
    ScriptedDialogs dialogs;
    startUp();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, "Duplicate Dimension");
    EXPECT_EQ(dialogs.shown()[0].caption, "Key Violation");
    EXPECT_EQ(column("Last"), QStringList({"Alpha", "Beta"}));
    EXPECT_EQ(column("line1"), QStringList({"first", "l1"}));
}

TEST_F(NewTest, MissingRequiredValueStopsWithTheFieldsName)
{
    // An empty Last is not caught by New: a RequiredField DbError naming the field leaves startUp.
    writeExport({exportLine({"1", "Alpha", "A", "l1", "", "", ""}),
                 exportLine({"2", "", "B", "l1", "", "", ""}),
                 exportLine({"3", "Gamma", "C", "l1", "", "", ""})});
    ScriptedDialogs dialogs;
    try {
        startUp();
        FAIL() << "start-up went on";
    } catch (const plat::db::DbError& e) {
        EXPECT_EQ(e.kind(), plat::db::DbError::RequiredField);
        EXPECT_TRUE(e.message().contains("Last")) << e.message();
    }
    plat::db::commitAll(); // as the Application Error box does before it shows
    // A separate table opened through the alias shows that only the record before the failing line
    // was stored.
    plat::db::Table t;
    t.setDatabaseName("WexoPics");
    t.setTableName("Picture.db");
    t.open();
    EXPECT_EQ(column("houseid", &t), QStringList({"1"}));
}

TEST_F(NewTest, ValuesAreCutToTheirFieldsAndLineBreaksOfAnyKind)
{
    const QString longLast = QString(30, 'L');
    // The lines are separated by "\n" only. Values over the field size are cut: Last 30 to 22,
    // houseid 13 to 10, line1 45 to 40; picid is built from the uncut id.
    writeExport({exportLine({"1234567890123", longLast, "A", QString(45, 'x'), "", "", ""}),
                 exportLine({"2", "Beta", "B", "l1", "", "", ""})},
                "\n");
    ScriptedDialogs dialogs;
    startUp();
    // Beta sorts before the run of L's by name, so the long record is second.
    EXPECT_EQ(column("Last"), QStringList({"Beta", QString(22, 'L')}));
    EXPECT_EQ(column("houseid"), QStringList({"2", "1234567890"}));
    EXPECT_EQ(column("line1"), QStringList({"l1", QString(40, 'x')}));
    EXPECT_EQ(column("picid")[1], "h1234567890123.jpg");
}

TEST_F(NewTest, WindowsAnsiNamesArriveIntact)
{
    // Müller, François, Zoë written by the host in its ANSI code page.
    env->writeFile(host("Data/picture/picdir.txt"),
                   "\"1\",\"M\xfcller\",\"Fran\xe7ois\",\"Stra\xdf" "e 1\",\"\",\"\",\"\"\r\n"
                   "\"2\",\"Zo\xeb\",\"\xc5sa\",\"caf\xe9\",\"\",\"\",\"\x80 5\"\r\n");
    ScriptedDialogs dialogs;
    startUp();
    EXPECT_EQ(column("Last"), QStringList({QString::fromUtf8("M\u00fcller"), QString::fromUtf8("Zo\u00eb")}));
    EXPECT_EQ(column("First"), QStringList({QString::fromUtf8("Fran\u00e7ois"), QString::fromUtf8("\u00c5sa")}));
    EXPECT_EQ(column("line1"), QStringList({QString::fromUtf8("Stra\u00dfe 1"), QString::fromUtf8("caf\u00e9")}));
    EXPECT_EQ(column("line4")[1], QString::fromUtf8("\u20ac 5"));
}

TEST_F(NewTest, EmptyExportLeavesAnEmptyTable)
{
    // An export with no lines gives an empty table and no box.
    writeExport({});
    ScriptedDialogs dialogs;
    startUp();
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_TRUE(table()->isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Update

class UpdateTest : public PhotoTest {
protected:
    // The first export is imported quietly at start-up; each test then rewrites the export for
    // UpdateClick to read.
    void startWith(const QList<QByteArray>& first)
    {
        writeExport(first);
        ScriptedDialogs quiet;
        startUp();
    }
};

TEST_F(UpdateTest, EmptyTableGetsEveryHouseholdInFileOrder)
{
    startWith({});
    writeExport(threeHouseholds());
    ScriptedDialogs dialogs;
    WorkGrid->UpdateClick();
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_EQ(table()->indexName(), "byName");
    EXPECT_FALSE(plat::waitCursor());
    EXPECT_EQ(column("Last"), QStringList({"Adams", "Smith", "Young"}));
    table()->setIndexName("");
    // Clearing the index shows the rows as 10, 20, 30.
    EXPECT_EQ(column("houseid"), QStringList({"10", "20", "30"}));
}

TEST_F(UpdateTest, AddsOnlyMissingAndNeverChangesOrRemoves)
{
    // Household 99 is not in the new export and stays; household 10 keeps its old line1, since
    // Update only appends missing ids.
    startWith({exportLine({"10", "Adams", "Abe", "old line", "", "", ""}),
               exportLine({"99", "Gone", "G", "l1", "", "", ""})});
    writeExport(threeHouseholds());
    ScriptedDialogs dialogs;
    WorkGrid->UpdateClick();
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_EQ(column("Last"), QStringList({"Adams", "Gone", "Smith", "Young"}));
    EXPECT_EQ(column("line1")[0], "old line");

    // Everything present: nothing appended.
    WorkGrid->UpdateClick();
    EXPECT_EQ(column("Last").size(), 4);
    EXPECT_EQ(table()->indexName(), "byName");
}

TEST_F(UpdateTest, MissingHouseholdWithoutTextLineIsSkippedAndTheRestAdded)
{
    startWith({});
    // Unlike New, Update skips each missing household without line1, shows the pair for each, and
    // goes on, so Beta and Delta are added.
    writeExport({exportLine({"1", "Alpha", "A", "", "", "", ""}),
                 exportLine({"2", "Beta", "B", "l1", "", "", ""}),
                 exportLine({"3", "Gamma", "C", "", "", "", ""}),
                 exportLine({"4", "Delta", "D", "l1", "", "", ""})});
    ScriptedDialogs dialogs;
    WorkGrid->UpdateClick();
    EXPECT_EQ(dialogs.texts(), QStringList({kNotOneLine1, kNotOneLine2, kNotOneLine1, kNotOneLine2}));
    EXPECT_EQ(column("Last"), QStringList({"Beta", "Delta"}));
}

TEST_F(UpdateTest, HouseIdIsSearchedByNumber)
{
    // The stored houseid keeps its text "0042"; Update's search treats the id as a number.
    startWith({exportLine({"0042", "Zero", "Z", "l1", "", "", ""})});
    // " 42" is found as 42... which is not stored; "0042" looks for "42" too and is appended
    // again, which the engine refuses.
    writeExport({exportLine({"7", "Seven", "S", "l1", "", "", ""}),
                 exportLine({"0042", "Zero", "Z", "l1", "", "", ""}),
                 exportLine({"8", "Eight", "E", "l1", "", "", ""})});
    ScriptedDialogs dialogs;
    WorkGrid->UpdateClick();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, "Duplicate Dimension");
    EXPECT_EQ(dialogs.shown()[0].caption, "Key Violation");
    // Seven is added before the refused line, Eight after it never is; byName puts Seven before
    // Zero.
    EXPECT_EQ(column("houseid"), QStringList({"7", "0042"}));
    EXPECT_EQ(table()->indexName(), "byName");
}

TEST_F(UpdateTest, KeyThatIsNoNumberStopsWithTheConversionError)
{
    startWith({});
    // A non-numeric key and an empty line both make Update throw ConvertError; on the second pass
    // Alpha is already present and is not added again.
    for (const QByteArray& bad : {exportLine({"12a", "Bad", "B", "l1", "", "", ""}), QByteArray()}) {
        writeExport({exportLine({"1", "Alpha", "A", "l1", "", "", ""}), bad,
                     exportLine({"3", "Gamma", "C", "l1", "", "", ""})});
        ScriptedDialogs dialogs;
        EXPECT_THROW(WorkGrid->UpdateClick(), plat::ConvertError) << bad.toStdString();
        EXPECT_EQ(column("houseid"), QStringList({"1"}));
        // Even when the exception escapes, the byName index and the normal cursor are back in
        // place.
        EXPECT_EQ(table()->indexName(), "byName");
        EXPECT_FALSE(plat::waitCursor());
    }
}

TEST_F(UpdateTest, EmptyExportAddsNothing)
{
    startWith(threeHouseholds());
    // An empty export leaves the three existing households as they are.
    writeExport({});
    ScriptedDialogs dialogs;
    WorkGrid->UpdateClick();
    EXPECT_EQ(column("Last").size(), 3);
}

} // namespace
