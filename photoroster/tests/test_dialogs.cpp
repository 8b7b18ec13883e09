// The main window's commands and its New, Open and Find dialogs.
#include "photo_fixture.h"

#include <plat/core/errors.h>

#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>

using plat::ScriptedDialogs;

namespace {

// Exercises the main window WorkGrid and its New (NewDirectory), Open (DBSelect) and Find dialogs
// against a freshly imported picture table. Each test calls start(), which writes a
// three-household export and runs startUp() inside a ScriptedDialogs scope, so the first start
// imports the export into Picture.db without waiting on a user. Tests then call dialog handlers
// directly and read DirFileName, the window title, the table's Last column and the stored Default
// setup value, which together show which table is in use. A ScriptedDialogs opened around a single
// command records what that command showed, so each count of texts() belongs to that command
// alone.
class DialogTest : public PhotoTest {
protected:
    void start()
    {
        // The households are written out of id order (2, 3, 1) so the checks can see the byName
        // order: column("Last") comes back as Adams, Smith, Young.
        writeExport({exportLine({"2", "Smith", "Sam", "s1", "", "", ""}),
                     exportLine({"3", "Young", "Yul", "y1", "", "", ""}),
                     exportLine({"1", "Adams", "Abe", "a1", "", "", ""})});
        // Declared before startUp so any dialog raised during start-up goes to this object; it
        // ends with start(), before the test's own checks begin.
        ScriptedDialogs quiet;
        startUp();
    }
};

// The first checks run before start(), so the title carries no table name yet; only after start()
// does " - Picture.db" appear.
TEST_F(DialogTest, MainWindowControls)
{
    EXPECT_EQ(WorkGrid->windowTitle(), "Record Maintenance Form");
    const QList<QPair<QToolButton*, QString>> hints{
        {WorkGrid->spNew, "New"},           {WorkGrid->spOpen, "Open"},
        {WorkGrid->spUpdate, "Update"},     {WorkGrid->spPage, "Page Setup"},
        {WorkGrid->spPreview, "Print Preview"}, {WorkGrid->spPrint, "Print"},
        {WorkGrid->spFind, "Find"},         {WorkGrid->spExit, "Exit Program"},
        {WorkGrid->spHelp, "Pictorial Help"}};
    for (const auto& [button, hint] : hints)
        EXPECT_EQ(button->toolTip(), hint) << button->objectName();

    // Menus, items in order ("-" a separator), each item as name:caption.
    auto items = [](QMenu* menu) {
        QStringList out;
        // Separators become "-" and '&' accelerator markers are removed, so the expected lists do
        // not depend on which letter is underlined.
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? QString("-")
                                     : a->objectName() + ":" + QString(a->text()).remove('&'));
        return out;
    };
    EXPECT_EQ(QString(WorkGrid->File1->title()).remove('&'), "File");
    EXPECT_EQ(items(WorkGrid->File1),
              QStringList({"New:New", "Open:Open", "Update:Update", "-", "PageSetup1:Page Setup",
                           "Preview1:Preview", "Print1:Print", "-", "Exit1:Exit"}));
    EXPECT_EQ(QString(WorkGrid->Edit1->title()).remove('&'), "Edit");
    EXPECT_EQ(items(WorkGrid->Edit1), QStringList({"Find1:Find"}));
    EXPECT_EQ(QString(WorkGrid->Help1->title()).remove('&'), "Help");
    EXPECT_EQ(items(WorkGrid->Help1), QStringList({"HelpFile1:Help File"}));
    // Checked before start(), so this is the size the window is built with, not one left by a
    // table being opened.
    EXPECT_EQ(WorkGrid->size(), QSize(642, 388));
    start();
    EXPECT_EQ(WorkGrid->windowTitle(), "Record Maintenance Form - Picture.db");
}

TEST_F(DialogTest, FindGoesToTheNearestLastName)
{
    start();
    const struct {
        const char* text;
        const char* last;
    } cases[] = {{"sm", "Smith"}, {"SMITH", "Smith"}, {"zz", "Young"}, {"", "Adams"}, {"b", "Smith"}};
    for (const auto& c : cases) {
        // Moving to the last row first gives every case the same starting row, so a result cannot
        // be left over from the case before.
        table()->last();
        Find->FindTxt->setText(c.text);
        Find->b_findClick();
        EXPECT_EQ(table()->asString("Last"), c.last) << c.text;
        // The dialog is accepted even when no name matches exactly, as for "zz" and "b".
        EXPECT_EQ(Find->result(), QDialog::Accepted);
    }
}

TEST_F(DialogTest, NewWithTheInitialNameMakesAndStoresNewFile)
{
    start();
    // The New dialog's edit starts with NewFile, and the name is stored as typed, without the
    // ".db" added to the file.
    EXPECT_EQ(NewDirectory->Edit1->text(), "NewFile");
    // A new export with one household: the new table is filled from the export as it stands when
    // New is clicked, so only Nash appears.
    writeExport({exportLine({"9", "Nash", "N", "n1", "", "", ""})});
    ScriptedDialogs dialogs;
    NewDirectory->bCreateClick();
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_EQ(NewDirectory->result(), QDialog::Accepted);
    EXPECT_TRUE(QFileInfo::exists(host("Data/picture/NewFile.db")));
    EXPECT_EQ(DirFileName, "NewFile");
    EXPECT_EQ(WorkGrid->windowTitle(), "Record Maintenance Form - NewFile");
    EXPECT_EQ(column("Last"), QStringList({"Nash"}));
    EXPECT_EQ(setupValue("Default").toString(), "NewFile");

    // The next start opens it.
    DestroyForms();
    CreateForms();
    ScriptedDialogs quiet;
    startUp();
    EXPECT_EQ(DirFileName, "NewFile");
    EXPECT_EQ(column("Last"), QStringList({"Nash"}));
}

TEST_F(DialogTest, NewWithTheNameInUseAppendsUntilTheFirstPresentHousehold)
{
    start();
    // Brown is new, Smith (household 2) is already in the table, and Green comes after Smith.
    writeExport({exportLine({"7", "Brown", "B", "b1", "", "", ""}),
                 exportLine({"2", "Smith", "Sam", "s1", "", "", ""}),
                 exportLine({"8", "Green", "G", "g1", "", "", ""})});
    NewDirectory->Edit1->setText("Picture.db");
    ScriptedDialogs dialogs;
    NewDirectory->bCreateClick();
    // Exactly one message, "Duplicate Dimension", for the name already in use.
    EXPECT_EQ(dialogs.texts(), QStringList({"Duplicate Dimension"}));
    // Brown is appended, the import stops at Smith, the first household already present, so Green
    // never arrives; Adams and Young stay.
    EXPECT_EQ(column("Last"), QStringList({"Adams", "Brown", "Smith", "Young"}));
}

TEST_F(DialogTest, NewRefusesNamesNoStartCouldOpen)
{
    start();
    const QString before = DirFileName;
    // Path separators of both kinds, a drive prefix, a parent reference, a name starting with
    // dots, other extensions, 51 characters, an empty name and a blank name.
    const QStringList refused{"sub\\Pics", "sub/Pics", "D:Pics", "..\\Pics", "..Pics.db",
                              "Pics.txt", "Pics.dbf", QString(51, 'p'), "", "   "};
    for (const QString& name : refused) {
        // Resetting the result first means a result left Accepted by an earlier click cannot make
        // a refused name look accepted.
        NewDirectory->setResult(0);
        NewDirectory->Edit1->setText(name);
        ScriptedDialogs dialogs;
        NewDirectory->bCreateClick();
        ASSERT_EQ(dialogs.texts().size(), 1) << name;
        EXPECT_FALSE(dialogs.texts()[0].isEmpty());
        EXPECT_EQ(NewDirectory->result(), 0) << name;
        EXPECT_EQ(DirFileName, before);
        EXPECT_TRUE(table()->active());
    }
    // Refused names must leave no file behind: the folder still holds only the export and the
    // first table.
    QStringList files = QDir(host("Data/picture")).entryList(QDir::Files);
    files.sort(Qt::CaseInsensitive);
    EXPECT_EQ(files, QStringList({"picdir.txt", "Picture.db"}));
    // Accepted: plain names, ".db" in any case, 50 characters, Windows-1252 letters.
    for (const QString& name : {QString("Pics.DB"), QString(50, 'q'), QString::fromUtf8("Caf\u00e9")}) {
        NewDirectory->Edit1->setText(name);
        ScriptedDialogs dialogs;
        NewDirectory->bCreateClick();
        EXPECT_EQ(DirFileName, name);
        EXPECT_EQ(setupValue("Default").toString(), name);
    }
    EXPECT_TRUE(QFileInfo::exists(host(QString::fromUtf8("Data/picture/Caf\u00e9.db"))));
}

TEST_F(DialogTest, NewThatFailsKeepsTheTableInUse)
{
    start();
    // A file named Junk.db already exists but holds no table, so creating Junk must fail when it
    // opens that file.
    env->writeFile(host("Data/picture/Junk.db"), "no table of ours");
    NewDirectory->setResult(0);
    NewDirectory->Edit1->setText("Junk");
    {
        ScriptedDialogs dialogs;
        // plat::guarded runs the click so a failure it throws is caught; the test expects it to
        // surface as one message.
        plat::guarded([] { NewDirectory->bCreateClick(); });
        EXPECT_EQ(dialogs.texts().size(), 1);
    }
    EXPECT_EQ(NewDirectory->result(), 0);
    EXPECT_EQ(DirFileName, "Picture.db");
    EXPECT_EQ(WorkGrid->windowTitle(), "Record Maintenance Form - Picture.db");
    EXPECT_EQ(column("Last"), QStringList({"Adams", "Smith", "Young"}));
    EXPECT_EQ(setupValue("Default").toString(), "Picture.db");
    // A later save (closing the setup window) still names the table in use.
    SaveSetupValues();
    EXPECT_EQ(setupValue("Default").toString(), "Picture.db");
}

TEST_F(DialogTest, OpenListsTheTablesOfThePictureFolderAndSwitches)
{
    start();
    {
        ScriptedDialogs quiet;
        NewDirectory->Edit1->setText("Second");
        // After this block DirFileName is "Second", which the Open checks below compare against.
        NewDirectory->bCreateClick(); // now on Second
    }
    env->writeFile(host("Data/picture/notes.txt"), "x");
    // Thumbs.db has the table extension but no table in it; notes.txt has another extension.
    env->writeFile(host("Data/picture/Thumbs.db"), "this is no table");

    // ModalClicker answers the modal Open dialog through its BCancel button, so OpenClick returns
    // and the filled list can be driven by direct calls.
    ModalClicker cancel("BCancel");
    WorkGrid->OpenClick();
    QStringList listed;
    for (int i = 0; i < DBSelect->FileListBox1->count(); ++i)
        listed << DBSelect->FileListBox1->item(i)->text();
    // Only files ending in .db are listed, sorted, whether or not they hold a table; notes.txt is
    // left out.
    EXPECT_EQ(listed, QStringList({"Picture.db", "Second.db", "Thumbs.db"}));
    EXPECT_EQ(DirFileName, "Second");

    auto select = [](const QString& name) {
        auto* list = DBSelect->FileListBox1;
        // findItems yields an empty list for an unknown name, and value(0) then gives nullptr,
        // which clears the current item.
        list->setCurrentItem(list->findItems(name, Qt::MatchExactly).value(0));
    };

    // Not a table: the error, and the table in use stays open.
    select("Thumbs.db");
    {
        ScriptedDialogs dialogs;
        plat::guarded([] { DBSelect->BOpenClick(); });
        EXPECT_EQ(dialogs.texts().size(), 1);
    }
    EXPECT_EQ(DirFileName, "Second");
    EXPECT_TRUE(table()->active());
    EXPECT_EQ(column("Last"), QStringList({"Adams", "Smith", "Young"}));

    // Read-only: start-up's message, nothing changes.
    ASSERT_TRUE(plat::setReadOnly("C:\\Data\\picture\\Picture.db", true));
    select("Picture.db");
    {
        ScriptedDialogs dialogs;
        DBSelect->BOpenClick();
        EXPECT_EQ(dialogs.texts(), QStringList({ReadOnlyMessage("Picture.db")}));
    }
    EXPECT_EQ(DirFileName, "Second");
    ASSERT_TRUE(plat::setReadOnly("C:\\Data\\picture\\Picture.db", false));

    // Nothing selected: a message, nothing changes.
    DBSelect->FileListBox1->setCurrentRow(-1);
    DBSelect->FileListBox1->clearSelection();
    {
        ScriptedDialogs dialogs;
        DBSelect->BOpenClick();
        EXPECT_EQ(dialogs.texts().size(), 1);
    }
    EXPECT_EQ(DirFileName, "Second");

    select("Picture.db");
    // Resetting the result first makes the Accepted checked next come from this click only.
    DBSelect->setResult(0);
    DBSelect->BOpenClick();
    EXPECT_EQ(DBSelect->result(), QDialog::Accepted);
    EXPECT_EQ(DirFileName, "Picture.db");
    EXPECT_EQ(WorkGrid->windowTitle(), "Record Maintenance Form - Picture.db");
    EXPECT_EQ(setupValue("Default").toString(), "Picture.db");
    EXPECT_EQ(table()->indexName(), "byName");
}

TEST_F(DialogTest, PreviewAndPrintCommandsReachTheReports)
{
    start();
    const QString pdf = host("preview.pdf");
    // Four answers consumed in order: the main window's preview and print, then the setup window's
    // preview and print; each preview writes the PDF, each print is cancelled.
    ScriptedDialogs dialogs({"preview " + pdf, "print cancel", "preview " + pdf, "print cancel"});
    WorkGrid->spPreview->click();
    WorkGrid->Print1->trigger();
    LumForm1->spPreview->click();
    LumForm1->Print1->trigger();
    QStringList kinds;
    for (const auto& s : dialogs.shown())
        kinds << s.kind;
    EXPECT_EQ(kinds, QStringList({"preview", "print", "preview", "print"}));
    // No answer is left unused, so each of the four commands raised exactly one dialog.
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(QFileInfo::exists(pdf));
}

TEST_F(DialogTest, HelpNamesTheHelpFileAndContext)
{
    start();
    ScriptedDialogs dialogs;
    WorkGrid->HelpFile1Click();
    LumForm1->spHelp->click();
    // One message per help command, from the main window and from the setup window.
    ASSERT_EQ(dialogs.texts().size(), 2);
    // The help file lies in the program's own folder, whatever the current folder.
    const QString file = plat::programDir() + "rtlumt.hlp";
    for (const QString& text : dialogs.texts()) {
        EXPECT_TRUE(text.contains("Help file: " + file + "\n")) << text;
        // Both commands name the same context value.
        EXPECT_TRUE(text.endsWith("Context: 12935168")) << text;
    }
}

TEST_F(DialogTest, PicturesOfTheWindows)
{
    // 178 by 202 is the default picture width and height, so the picture fills the setup preview's
    // frame without stretching.
    writePicture("Data/picture/h1.jpg", QColor(200, 150, 100), QSize(178, 202));
    start();
    WorkGrid->resize(642, 388);
    WorkGrid->show();
    table()->first();
    WorkGrid->PageSetup1Click();
    // Pending layout and paint events run before the windows are grabbed.
    QApplication::processEvents();
    // Pictures go to LUM_BINARY_DIR when that variable is set, otherwise to the temporary folder.
    const QString out = qEnvironmentVariable("LUM_BINARY_DIR", QDir::tempPath()) + "/photoroster_";
    EXPECT_TRUE(WorkGrid->grab().save(out + "main.png", "PNG"));
    EXPECT_TRUE(LumForm1->grab().save(out + "setup.png", "PNG"));
    WorkGrid->hide();
    LumForm1->hide();
}

} // namespace
