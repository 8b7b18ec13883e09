#pragma once
// The main window: the current directory table in a grid, with the commands New, Open, Update,
// Page Setup, Preview, Print, Find, Help and Exit; and the program's start-up.
#include <QMainWindow>
#include <QString>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;

namespace plat {
class DBGrid;
class DBNavigator;
namespace db {
class Table;
}
} // namespace plat

// Folders and names of the run, set by start-up.
extern QString DataDir;     // launch argument 1, unchanged (ends with a backslash)
extern QString PictureDir;  // DataDir + "picture\"
extern QString ExportFile;  // PictureDir + launch argument 2
extern QString DirFileName; // current directory table, relative to the picture folder

// Field and index definitions of a directory table.
void DefineDirectoryTable(plat::db::Table* table);

class TWorkGrid : public QMainWindow {
    Q_OBJECT
public:
    explicit TWorkGrid(QWidget* parent = nullptr);

    // Start-up, run once before the message loop: from the launch arguments, or as given.
    void Button1Click();
    void StartUp(const QString& dataDir, const QString& exportName);

    bool EnsurePictureAlias();
    void New_DatabaseClick();

    void NewClick();
    void OpenClick();
    void UpdateClick();
    void PageSetup1Click();
    void Preview1Click();
    void Print1Click();
    void Exit1Click();
    void Find1Click();
    void HelpFile1Click();
    void DBGrid1CellClick();

    QToolBar* ToolBar1 = nullptr;
    QToolButton *spNew = nullptr, *spOpen = nullptr, *spUpdate = nullptr, *spPage = nullptr,
                *spPreview = nullptr, *spPrint = nullptr, *spFind = nullptr, *spExit = nullptr,
                *spHelp = nullptr;
    plat::DBGrid* DBGrid1 = nullptr;
    plat::DBNavigator* DBNavigator1 = nullptr;
    QMenu *File1 = nullptr, *Edit1 = nullptr, *Help1 = nullptr;
    QAction *New = nullptr, *Open = nullptr, *Update = nullptr, *PageSetup1 = nullptr,
            *Preview1 = nullptr, *Print1 = nullptr, *Exit1 = nullptr, *Find1 = nullptr,
            *HelpFile1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};

extern TWorkGrid* WorkGrid;

// Main window caption: "Record Maintenance Form - " + DirFileName.
void SetWorkCaption();

// The program's windows, created in the program's order (main window first) and freed in reverse.
void CreateForms();
void DestroyForms();

// Messages the program shows in more than one place.
QString NotDbFileMessage();
QString ReadOnlyMessage(const QString& name);
