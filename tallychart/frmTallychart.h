#pragma once
// The main window "Lumetra Graphs": the chart of graph.txt, its title, Refresh Data, the chart
// kinds, the print preview and help; and the program's start routine.
#include "GraphFile.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolBar;
class QToolButton;

namespace plat::chart {
class ChartView;
}

// State of the run; a load replaces it whole, and only once the whole file has been read.
extern QString GraphDir;            // launch argument 2, unchanged
extern QString HelpFile;            // the application's help file
extern int LineCount;               // lines of the last file read, the first two included
extern std::array<QString, 7> HeaderFields;
extern std::array<int, MaxSlices> SliceValues;
extern std::array<QString, MaxSlices> SliceLabels;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    // The start routine, run once before the message loop: from the launch arguments, or as given.
    void b_startupClick();
    void StartUp(const QString& kindArg, const QString& graphDir);
    void ReadStartParams(const QString& kindArg, const QString& graphDir);
    void LoadGraphData();
    void ApplyChartKind();
    void FillSeries();

    void Print1Click();
    void Exit1Click();
    void BarGraph2D1Click();
    void BarGraph3D1Click();
    void PieChart2D1Click();
    void PieChart3D1Click();
    void HelpFile1Click();
    void Text1Exit();
    void Button1Click();
    void ComboBox1Change();
    void Sp_PrintClick() { Print1Click(); }
    void Sp_ExitClick() { Exit1Click(); }
    void Sp_HelpClick();

    QToolBar* ToolBar1 = nullptr;
    QToolButton *Sp_Print = nullptr, *Sp_Exit = nullptr, *Sp_Help = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Button1 = nullptr;
    plat::chart::ChartView* Chart1 = nullptr;
    QLineEdit* Pathname = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* b_startup = nullptr;
    QMenu *File1 = nullptr, *GraphType1 = nullptr, *Help1 = nullptr;
    QAction *Print1 = nullptr, *Exit1 = nullptr, *BarGraph2D1 = nullptr, *BarGraph3D1 = nullptr,
            *PieChart2D1 = nullptr, *PieChart3D1 = nullptr, *HelpFile1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetKind(int index);
    QToolButton* addSpeedButton(const QString& name, const QIcon& icon, void (TForm1::*handler)());
    QAction* addItem(QMenu* menu, const QString& name, const QString& caption,
                     void (TForm1::*handler)());
};

extern TForm1* Form1;

// The window, created and shown; freed with the run's state.
void CreateForms();
void DestroyForms();
