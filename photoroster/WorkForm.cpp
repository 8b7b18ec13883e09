/*
 * The program's main window: a grid and navigator over the current directory table, a menu and
 * tool bar of commands, and the start-up and import steps that fill the table. StartUp sets the
 * shared folder globals from the launch arguments, and later commands read them, so it must run
 * before New_DatabaseClick, UpdateClick or OpenClick. Both imports read the export file line by
 * line and add households through AppendHousehold, while WithEndSteps puts the byName index back
 * whether the loop ends or throws. Preview and print share one flag that refuses a second run
 * while one is under way. CreateForms builds the program's windows and DestroyForms frees them in
 * reverse order, then clears the globals.
 */
#include "WorkForm.h"

#include "DBCanvas.h"
#include "FindBox.h"
#include "OpenDB.h"
#include "Qrepdir.h"
#include "chMain.h"
#include "frmat.h"
#include "frmReportBase.h"
#include "newdlg.h"

#include <plat/gui/app.h>
#include <plat/gui/commands.h>
#include <plat/core/delphi.h>
#include <plat/gui/dialogs.h>
#include <plat/gui/grid.h>
#include <plat/paint/icons.h>
#include <plat/gui/navigator.h>
#include <plat/gui/preview.h>
#include <plat/db/table.h>
#include <plat/core/staging.h>
#include <plat/core/winpath.h>
#include <plat/core/wintext.h>
#include <suite/quotecomma.h>

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>
#include <QStringBuilder>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using plat::db::DbError;
using plat::db::Table;

QString DataDir;
QString PictureDir;
QString ExportFile;
QString DirFileName;

// Null before CreateForms and after DestroyForms; SetWorkCaption checks it, so it can be called
// when there is no window.
TWorkGrid* WorkGrid = nullptr;

namespace {
constexpr int kHelpContext = 12935168;
}

QString NotDbFileMessage()
{
    return QStringLiteral("This is not a valid database file, The file must have a .DB extension.");
}

QString ReadOnlyMessage(const QString& name)
{
    return QStringLiteral("The File or Directory ") + name +
           QStringLiteral(" is READ-ONLY, Select a file that is Read-Write capable.");
}

// Both lists are cleared before they are filled, so calling this again on the same table still
// leaves exactly eight fields and two indexes. byName orders by Last then First, and it is the
// index that StartUp and both imports select.
void DefineDirectoryTable(Table* table)
{
    using plat::db::FieldDef;
    using plat::db::FieldType;
    using plat::db::IndexDef;
    auto& fields = table->fieldDefs();
    fields.clear();
    fields << FieldDef{"houseid", FieldType::String, 10, true}
           << FieldDef{"line1", FieldType::String, 40, false}
           << FieldDef{"line2", FieldType::String, 40, false}
           << FieldDef{"line3", FieldType::String, 40, false}
           << FieldDef{"line4", FieldType::String, 40, false}
           << FieldDef{"Last", FieldType::String, 22, true}
           << FieldDef{"First", FieldType::String, 22, true}
           << FieldDef{"picid", FieldType::String, 22, false};
    auto& indexes = table->indexDefs();
    indexes.clear();
    indexes << IndexDef{QString(), {"houseid"}, true, true, false}
            << IndexDef{"byName", {"Last", "First"}, false, false, true};
}

void SetWorkCaption()
{
    if (WorkGrid)
        WorkGrid->setWindowTitle(QStringLiteral("Record Maintenance Form - ") + DirFileName);
}

// ---------------------------------------------------------------------------------------------
// Window

TWorkGrid::TWorkGrid(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("WorkGrid"));
    setWindowTitle(QStringLiteral("Record Maintenance Form"));
    resize(642, 388);

    ToolBar1 = plat::addFixedToolBar(this, QStringLiteral("ToolBar1"));

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    DBGrid1 = new plat::DBGrid(client);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    layout->addWidget(DBGrid1, 1);
    DBNavigator1 = new plat::DBNavigator(client);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    layout->addWidget(DBNavigator1, 0, Qt::AlignLeft);
    setCentralWidget(client);
    // Each click on a grid cell refills the setup window's mock-up from the record the click made
    // current.
    plat::onEvent(DBGrid1, &plat::DBGrid::cellClicked, this, [this] { DBGrid1CellClick(); });

    QMenuBar* MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    File1 = MainMenu1->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    Edit1 = MainMenu1->addMenu(QStringLiteral("&Edit"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Help1 = MainMenu1->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));

    // Each menu item has its tool-bar button, in the tool bar's order.
    using plat::icons::Picture;
    plat::addCommand(File1, ToolBar1, {"New", "&New", "spNew", "New", plat::icons::icon(Picture::NewFile)},
                     this, &TWorkGrid::NewClick, New, spNew);
    plat::addCommand(File1, ToolBar1, {"Open", "&Open", "spOpen", "Open", plat::icons::icon(Picture::OpenFolder)},
                     this, &TWorkGrid::OpenClick, Open, spOpen);
    plat::addCommand(File1, ToolBar1, {"Update", "&Update", "spUpdate", "Update", plat::icons::icon(Picture::Refresh)},
                     this, &TWorkGrid::UpdateClick, Update, spUpdate);
    File1->addSeparator();
    ToolBar1->addSeparator();
    plat::addCommand(File1, ToolBar1, {"PageSetup1", "Page &Setup", "spPage", "Page Setup", plat::icons::icon(Picture::PageSetup)},
                     this, &TWorkGrid::PageSetup1Click, PageSetup1, spPage);
    plat::addCommand(File1, ToolBar1, {"Preview1", "Pre&view", "spPreview", "Print Preview", plat::icons::icon(Picture::Preview)},
                     this, &TWorkGrid::Preview1Click, Preview1, spPreview);
    plat::addCommand(File1, ToolBar1, {"Print1", "&Print", "spPrint", "Print", plat::icons::icon(Picture::Printer)},
                     this, &TWorkGrid::Print1Click, Print1, spPrint);
    File1->addSeparator();
    ToolBar1->addSeparator();
    // Find is added to the Edit menu, but its button still goes into the one tool bar, after a
    // separator that has no menu counterpart.
    plat::addCommand(Edit1, ToolBar1, {"Find1", "&Find", "spFind", "Find", plat::icons::icon(Picture::Find)},
                     this, &TWorkGrid::Find1Click, Find1, spFind);
    ToolBar1->addSeparator();
    // Exit goes back into the File menu, yet its button comes after Find's, so the menu order and
    // the tool-bar order differ here.
    plat::addCommand(File1, ToolBar1, {"Exit1", "E&xit", "spExit", "Exit Program", plat::icons::icon(Picture::Exit)},
                     this, &TWorkGrid::Exit1Click, Exit1, spExit);
    plat::addCommand(Help1, ToolBar1, {"HelpFile1", "&Help File", "spHelp", "Pictorial Help", plat::icons::icon(Picture::Help)},
                     this, &TWorkGrid::HelpFile1Click, HelpFile1, spHelp);
}

void TWorkGrid::closeEvent(QCloseEvent* event)
{
    // Closing the main window ends the program; the other windows go without their own close
    // handling (the setup window does not save).
    plat::App::requestQuit();
    // requestQuit is called before the base handler, so the setup window's closeEvent sees
    // quitRequested and closes without saving.
    QMainWindow::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Start-up

void TWorkGrid::Button1Click()
{
    // Argument 1 must end with a backslash, because "picture\" is appended to it directly.
    // Argument 2 is a file name inside that picture folder.
    StartUp(plat::App::paramStr(1), plat::App::paramStr(2));
}

void TWorkGrid::StartUp(const QString& dataDir, const QString& exportName)
{
    plat::setWaitCursor(true);
    DataDir = dataDir;
    // For example, DataDir "D:\data\" gives "D:\data\picture\". Without the trailing backslash the
    // two folder names would run together.
    PictureDir = DataDir + QStringLiteral("picture\\");
    // The folder is created only when it is missing. If that fails, the message is shown and
    // start-up ends with plat::Abort, with DataDir and PictureDir already set and the wait cursor
    // still on.
    if (!plat::directoryExists(PictureDir) && !plat::createDir(PictureDir)) {
        plat::showMessage(QStringLiteral("Unable to create a Directory called \"Picture\" under ") +
                          DataDir);
        throw plat::Abort();
    }
    ExportFile = PictureDir + exportName;
    // Tables are made and replaced in the picture folder, the page setup in the data folder.
    plat::sweepWinFolder(PictureDir);
    plat::sweepWinFolder(DataDir);
    OpenPageSetup();
    OpenDirectoryTable();
    DBForm->LumTable->setIndexName(QStringLiteral("byName"));
    // The navigator is tied to DBForm's data source only after the directory table has been opened
    // and switched to byName.
    DBNavigator1->setDataSource(DBForm->DataSource1);
    plat::setWaitCursor(false);
}

// Points the alias at this run's picture folder; false after "Error Creating Alias".
static bool AddPictureAlias()
{
    const QString alias = QStringLiteral("WexoPics");
    namespace engine = plat::db::engine;
    // The alias is kept when it already exists and its path matches PictureDir, ignoring case and
    // trailing backslashes. For example, "D:\data\picture" matches "d:\DATA\picture\".
    if (engine::aliasExists(alias) &&
        plat::SameText(plat::excludeTrailingBackslash(engine::aliasPath(alias)),
                       plat::excludeTrailingBackslash(PictureDir)))
        return true;
    // Makes sure the folder exists before the alias is pointed at it.
    plat::createDir(PictureDir);
    try {
        engine::addStandardAlias(alias, PictureDir, QStringLiteral("PARADOX"));
        engine::saveConfig();
    } catch (const std::exception&) {
        plat::messageDlg(QStringLiteral("Error Creating Alias"), plat::DlgType::Error, plat::OKBtn);
        return false;
    }
    return true;
}

bool TWorkGrid::EnsurePictureAlias()
{
    // LumTable is closed before the alias is checked, so the caller gets a closed table whether or
    // not the alias step succeeds.
    DBForm->LumTable->close();
    return AddPictureAlias();
}

// ---------------------------------------------------------------------------------------------
// New and Update

namespace {

// Appends one household; false (after the "Duplicate Dimension" box) when the engine refuses
// the row. Any other failure, such as a missing required value, is thrown.
bool AppendHousehold(Table* t, const QStringList& f)
{
    // f holds seven fields in export order: houseid, Last, First and four address lines. picid is
    // built from houseid, so "42" gives "h42.jpg".
    t->append();
    t->setValue(QStringLiteral("houseid"), f[0]);
    t->setValue(QStringLiteral("picid"), QString(u'h' % f[0] % u".jpg"));
    t->setValue(QStringLiteral("Last"), f[1]);
    t->setValue(QStringLiteral("First"), f[2]);
    t->setValue(QStringLiteral("Line1"), f[3]);
    t->setValue(QStringLiteral("Line2"), f[4]);
    t->setValue(QStringLiteral("Line3"), f[5]);
    t->setValue(QStringLiteral("Line4"), f[6]);
    try {
        // The engine checks the row at post. On any DbError the pending insert is cancelled first,
        // so the table is not left in append mode. A required-field error is then rethrown, and
        // every other kind is reported as a duplicate key.
        t->post();
    } catch (const DbError& e) {
        t->cancel();
        if (e.kind() == DbError::RequiredField)
            throw;
        plat::messageBox(QStringLiteral("Duplicate Dimension"), QStringLiteral("Key Violation"),
                         plat::OKBtn);
        return false;
    }
    return true;
}

void ShowNotOneLineMessages()
{
    // These are two separate boxes, shown one after the other.
    plat::showMessage(QStringLiteral("Error Reading picdir.txt."));
    plat::showMessage(QStringLiteral("Either picdir.txt file has not been built or ExportOneLineBody=false"));
}

// Runs `body`, then `end` on every path (end steps of an import that stopped early).
template <class Body, class End>
void WithEndSteps(Body body, End end)
{
    // If end also throws after body has failed, that second exception is swallowed so body's own
    // exception is the one rethrown. On the normal path, an exception from end propagates.
    try {
        body();
    } catch (...) {
        try {
            end();
        } catch (...) {
        }
        throw;
    }
    end();
}

} // namespace

void TWorkGrid::New_DatabaseClick()
{
    DBForm->LumTable->close();
    // Nothing is created or imported when the alias cannot be set. The table stays closed.
    if (!AddPictureAlias())
        return;
    plat::setWaitCursor(true);
    // The table takes its name from DirFileName inside the WexoPics alias. It is defined and
    // created only when no such table exists, so an existing table keeps its rows and the import
    // appends to them.
    Table* t = DBForm->NewLumTable();
    t->setDatabaseName(QStringLiteral("WexoPics"));
    t->setTableName(DirFileName);
    try {
        if (!t->exists()) {
            DefineDirectoryTable(t);
            t->createTable();
        }
    } catch (...) {
        // The wait cursor is turned off before rethrowing, so a failed create does not leave it
        // on.
        plat::setWaitCursor(false);
        throw;
    }
    plat::setWaitCursor(false);
    DBForm->DataSource1->setDataSet(t);
    DBGrid1->setDataSource(DBForm->DataSource1);
    t->open();

    WithEndSteps(
        [&] {
            // If the file cannot be loaded, body throws, and the end step still selects byName.
            const QStringList lines = plat::loadLines(ExportFile);
            // The grid takes the rows when a message shows or the import ends, not every value.
            plat::db::ControlsDisabled quiet(t);
            for (const QString& line : lines) {
                // Each line is split into seven quote-comma fields. An empty fourth field (the
                // first address line) means the file is not in one-line form, so the whole import
                // stops at the first such line after the two messages.
                const QStringList f = suite::readQuoteComma(line, 7, suite::kHouseholdExport);
                if (f[3].isEmpty()) {
                    ShowNotOneLineMessages();
                    break;
                }
                // A key violation stops the import after its box. Rows already posted stay in the
                // table.
                if (!AppendHousehold(t, f))
                    break;
            }
        },
        [&] { t->setIndexName(QStringLiteral("byName")); });
}

void TWorkGrid::UpdateClick()
{
    Table* t = DBForm->LumTable;
    // The empty index name selects the unnamed houseid index, so findKey searches by house id
    // instead of by name.
    t->setIndexName(QString());
    plat::setWaitCursor(true);
    WithEndSteps(
        [&] {
            const QStringList lines = plat::loadLines(ExportFile);
            plat::db::ControlsDisabled quiet(t);
            for (const QString& line : lines) {
                // The key is cut from the raw line without parsing quotes. In a line starting
                // "\"42\"," the comma is at 5, and Copy(line, 2, 2) gives "42".
                const int c = plat::Pos(QStringLiteral(","), line);
                const QString key = plat::Copy(line, 2, c - 3);
                // The search is by number: "0042" and " 42" both look for "42".
                t->findKey({plat::IntToStr(plat::StrToInt(key))});
                // A line is skipped only when the found record's houseid equals the key text
                // exactly. A key "0042" is searched as 42, so a stored "42" does not match and the
                // line is appended.
                if (!t->isEmpty() && t->asString(QStringLiteral("houseid")) == key)
                    continue;
                const QStringList f = suite::readQuoteComma(line, 7, suite::kHouseholdExport);
                // Unlike New_DatabaseClick, a line not in one-line form shows the messages and the
                // loop moves on. Only a key violation stops it.
                if (f[3].isEmpty()) {
                    ShowNotOneLineMessages();
                    continue;
                }
                if (!AppendHousehold(t, f))
                    break;
            }
        },
        [&] {
            // The wait cursor is turned off and byName restored on every path, including when
            // loading or posting threw.
            plat::setWaitCursor(false);
            t->setIndexName(QStringLiteral("byName"));
        });
}

// ---------------------------------------------------------------------------------------------
// Commands

void TWorkGrid::NewClick()
{
    plat::execModal(NewDirectory);
}

void TWorkGrid::OpenClick()
{
    // The file list shows the .db files of the picture folder, where New_DatabaseClick creates
    // tables.
    DBSelect->FileListBox1->SetDirectory(PictureDir);
    DBSelect->FileListBox1->SetMask(QStringLiteral("*.db"));
    plat::execModal(DBSelect);
}

void TWorkGrid::PageSetup1Click()
{
    LumForm1->show();
    // The window is shown before its mock-up is filled from the current record.
    LumForm1->ShowHousehold(DBForm->LumTable);
}

namespace {

// Set only while a Preview1Click or Print1Click call runs, through ReportRunning.
bool reportRunning = false;

// A second preview or print while a preview is open (or a run is under way) is refused: the
// open preview shows pages of the table as it was, and both runs would move its cursor.
bool RefuseSecondReport()
{
    // Refusal covers both a call still under way and the platform's report preview window still
    // being open.
    if (!reportRunning && !plat::report::previewShowing())
        return false;
    plat::showMessage(QStringLiteral(
        "The print preview is still open. Close it before you preview or print again."));
    return true;
}

struct ReportRunning {
    // The flag is set for the scope and cleared by the destructor, including when an exception
    // leaves the command.
    ReportRunning() { reportRunning = true; }
    ~ReportRunning() { reportRunning = false; }
};

} // namespace

// 2 to 7 columns print as rows of that many households (TReport2..TReport7); 1 and 8 to 20 with
// the column report, down that many page columns.
void TWorkGrid::Preview1Click()
{
    if (RefuseSecondReport())
        return;
    ReportRunning running;
    // The column count is read at the moment of the click. A null form means the count belongs to
    // QuickReport1's column report.
    if (std::unique_ptr<TNUpReport> form = CreateReportForm(LumForm1->Spin_Columns->value())) {
        form->RunPreview(DBForm->LumTable);
        return;
    }
    // QuickReport1 is bound and its column layout applied afresh on each run, so setup changes
    // made since the last run take effect.
    QuickReport1->Bind(DBForm->LumTable);
    ApplyColumnLayout();
    QuickReport1->Preview();
}

void TWorkGrid::Print1Click()
{
    if (RefuseSecondReport())
        return;
    ReportRunning running;
    if (std::unique_ptr<TNUpReport> form = CreateReportForm(LumForm1->Spin_Columns->value())) {
        form->RunPrint(DBForm->LumTable);
        return;
    }
    // Cancelling the printer setup ends the command with nothing printed.
    if (!QuickReport1->PrinterSetup())
        return;
    QuickReport1->Bind(DBForm->LumTable);
    // The setup preview is redrawn after binding, as the setup window's Printer Setup command also
    // does.
    ShowSetupPreview();
    ApplyColumnLayout();
    QuickReport1->Print();
}

void TWorkGrid::Exit1Click()
{
    close();
}

void TWorkGrid::Find1Click()
{
    plat::execModal(Find);
}

void TWorkGrid::HelpFile1Click()
{
    // The help file is looked for in the program's own folder.
    plat::showHelp(plat::programDir() + QStringLiteral("rtlumt.hlp"), kHelpContext);
}

void TWorkGrid::DBGrid1CellClick()
{
    LumForm1->ShowHousehold(DBForm->LumTable);
}

// ---------------------------------------------------------------------------------------------

void CreateForms()
{
    // The main window comes first because NewDirectory, DBSelect and Find are created as its
    // children.
    WorkGrid = new TWorkGrid;
    LumForm1 = new TLumForm1;
    QuickReport1 = new TQuickReport1;
    NewDirectory = new TNewDirectory(WorkGrid);
    DBSelect = new TDBSelect(WorkGrid);
    DBForm = new TDBForm;
    Find = new TFind(WorkGrid);
}

void DestroyForms()
{
    // Windows are freed in reverse creation order, and each pointer is nulled so checks such as
    // SetWorkCaption's see no window.
    delete Find;
    Find = nullptr;
    delete DBForm;
    DBForm = nullptr;
    delete DBSelect;
    DBSelect = nullptr;
    delete NewDirectory;
    NewDirectory = nullptr;
    delete QuickReport1;
    QuickReport1 = nullptr;
    delete LumForm1;
    LumForm1 = nullptr;
    delete WorkGrid;
    WorkGrid = nullptr;
    // The run's folder and file names are cleared last, so nothing from this run carries into a
    // later StartUp.
    DataDir.clear();
    PictureDir.clear();
    ExportFile.clear();
    DirFileName.clear();
}
