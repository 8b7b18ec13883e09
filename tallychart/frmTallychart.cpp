/*
 * Builds the main window and drives the chart from the run's global state. StartUp takes the kind
 * and directory from the launch arguments, loads graph.txt into the globals, then applies the
 * kind's settings and fills the series. Refresh Data repeats the load and both later steps, and
 * each kind command repeats the last two. The hidden ComboBox1 holds the current kind and the
 * hidden Pathname the data file's path, so handlers read them instead of taking arguments. The
 * title typed in Text1 reaches the chart when focus leaves it.
 */
#include "frmTallychart.h"

#include "ChartKind.h"

#include <plat/core/delphi.h>
#include <plat/gui/app.h>
#include <plat/gui/chartview.h>
#include <plat/gui/commands.h>
#include <plat/gui/dialogs.h>
#include <plat/gui/preview.h>
#include <plat/paint/icons.h>

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

QString GraphDir;
QString HelpFile;
int LineCount = 0;
std::array<QString, 7> HeaderFields;
// Slots past the latest file's data lines keep older values; FillSeries reads only the first
// LineCount - 2.
std::array<int, MaxSlices> SliceValues{};
std::array<QString, MaxSlices> SliceLabels;

TForm1* Form1 = nullptr;

namespace {
constexpr int kHelpContext = 13508608;
constexpr int kToolBarHeight = 29;
}

TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Lumetra Graphs"));
    resize(541, 487);

    ToolBar1 = plat::addFixedToolBar(this, QStringLiteral("ToolBar1"), kToolBarHeight);
    using plat::icons::Picture;
    Sp_Print = addSpeedButton(QStringLiteral("Sp_Print"), plat::icons::icon(Picture::Preview),
                              &TForm1::Sp_PrintClick);
    Sp_Exit = addSpeedButton(QStringLiteral("Sp_Exit"), plat::icons::icon(Picture::Exit),
                             &TForm1::Sp_ExitClick);
    Sp_Help = addSpeedButton(QStringLiteral("Sp_Help"), plat::icons::icon(Picture::Help),
                             &TForm1::Sp_HelpClick);

    // Controls sit where the form puts them; the form's y counts from the top of the tool bar.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    const auto place = [](QWidget* w, int x, int y, int width, int height) {
        // Example: Label1 at form y 40 lands at client y 11.
        w->setGeometry(x, y - kToolBarHeight, width, height);
    };

    Label1 = new QLabel(QStringLiteral("Title of Graph"), client);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    place(Label1, 19, 40, 68, 21);
    Text1 = new QLineEdit(client);
    Text1->setObjectName(QStringLiteral("Text1"));
    place(Text1, 88, 40, 305, 21);
    Text1->installEventFilter(this);
    Button1 = new QPushButton(QStringLiteral("Refresh Data"), client);
    Button1->setObjectName(QStringLiteral("Button1"));
    place(Button1, 408, 40, 105, 25);
    plat::onEvent(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    Chart1 = new plat::chart::ChartView(client);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    place(Chart1, 16, 80, 500, 337);
    // The chart starts from its design settings; no kind is applied until StartUp or a command
    // runs.
    DesignChart1(Chart1->chart());

    // Hidden holder of the data file's path, set by ReadStartParams and read by each load.
    Pathname = new QLineEdit(client);
    Pathname->setObjectName(QStringLiteral("Pathname"));
    Pathname->setEnabled(false);
    Pathname->hide();
    ComboBox1 = new QComboBox(client);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("Bar Chart 2D"), QStringLiteral("Bar Chart 3D"),
                         QStringLiteral("Pie Chart 2D"), QStringLiteral("Pie Chart 3D")});
    // Index -1 is no kind: ApplyKindSettings then sets only the title, and FillKindSeries leaves
    // both series empty.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->hide();
    // Only a user's choice calls the handler; the program sets the index without it.
    plat::onEvent(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    b_startup = new QPushButton(client);
    b_startup->setObjectName(QStringLiteral("b_startup"));
    b_startup->setEnabled(false);
    b_startup->hide();

    QMenuBar* MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    File1 = MainMenu1->addMenu(QStringLiteral("File"));
    File1->setObjectName(QStringLiteral("File1"));
    Print1 = addItem(File1, QStringLiteral("Print1"), QStringLiteral("Print"), &TForm1::Print1Click);
    Exit1 = addItem(File1, QStringLiteral("Exit1"), QStringLiteral("Exit"), &TForm1::Exit1Click);
    GraphType1 = MainMenu1->addMenu(QStringLiteral("GraphType"));
    GraphType1->setObjectName(QStringLiteral("GraphType1"));
    BarGraph2D1 = addItem(GraphType1, QStringLiteral("BarGraph2D1"), QStringLiteral("Bar Graph - 2D"),
                          &TForm1::BarGraph2D1Click);
    BarGraph3D1 = addItem(GraphType1, QStringLiteral("BarGraph3D1"), QStringLiteral("Bar Graph - 3D"),
                          &TForm1::BarGraph3D1Click);
    PieChart2D1 = addItem(GraphType1, QStringLiteral("PieChart2D1"), QStringLiteral("Pie Chart   - 2D"),
                          &TForm1::PieChart2D1Click);
    PieChart3D1 = addItem(GraphType1, QStringLiteral("PieChart3D1"), QStringLiteral("Pie Chart   - 3D"),
                          &TForm1::PieChart3D1Click);
    Help1 = MainMenu1->addMenu(QStringLiteral("Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    HelpFile1 = addItem(Help1, QStringLiteral("HelpFile1"), QStringLiteral("Help File"),
                        &TForm1::HelpFile1Click);
}

QToolButton* TForm1::addSpeedButton(const QString& name, const QIcon& icon, void (TForm1::*handler)())
{
    // The pointer to member is called on this window, so each button runs its own TForm1 method.
    return plat::addSpeedButton(ToolBar1, name, QString(), icon, this, [this, handler] { (this->*handler)(); });
}

QAction* TForm1::addItem(QMenu* menu, const QString& name, const QString& caption,
                         void (TForm1::*handler)())
{
    return plat::addMenuItem(menu, name, caption, QIcon(), this, [this, handler] { (this->*handler)(); });
}

// Leaving Text1 for another control of the window applies the title; opening a menu or
// switching to another window does not leave it.
bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text1 && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            plat::guarded([this] { Text1Exit(); });
    }
    // Every event, the focus loss included, still goes on to the base class's filter.
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Start-up and loading

void TForm1::b_startupClick()
{
    // Argument 1 is the chart kind counted from 1, and argument 2 is the data directory.
    StartUp(plat::App::paramStr(1), plat::App::paramStr(2));
}

void TForm1::StartUp(const QString& kindArg, const QString& graphDir)
{
    // Order matters: the load needs the path set here, and the kind settings need LineCount from
    // the load.
    ReadStartParams(kindArg, graphDir);
    LoadGraphData();
    ApplyChartKind();
    FillSeries();
}

void TForm1::ReadStartParams(const QString& kindArg, const QString& graphDir)
{
    // Widened to 64 bits so subtracting 1 cannot overflow. Example: "3" gives index 2, Pie Chart
    // 2D, while "0" or "5" gives -1, no kind.
    const qint64 kind = qint64(plat::StrToInt(kindArg)) - 1;
    ComboBox1->setCurrentIndex(kind >= 0 && kind <= 3 ? int(kind) : -1);
    GraphDir = graphDir;
    // The directory is joined as given, so it needs its trailing separator for the file to lie
    // inside it.
    Pathname->setText(GraphDir + QStringLiteral("graph.txt"));
    HelpFile = GraphDir + QStringLiteral("rtlumt.hlp");
}

void TForm1::LoadGraphData()
{
    // The whole file is read first, so a failing file throws before any global or the title
    // changes.
    const GraphData d = ReadGraphFile(Pathname->text());
    LineCount = d.LineCount;
    HeaderFields = d.HeaderFields;
    // ParseGraphLines allows at most MaxSlices values, so the fixed arrays are not overrun.
    for (int i = 0; i < d.Values.size(); ++i) {
        SliceValues[i] = d.Values[i];
        SliceLabels[i] = d.Labels[i];
    }
    // A load replaces any title the user typed with the file's fourth header field.
    Text1->setText(HeaderFields[3]);
}

void TForm1::ApplyChartKind()
{
    // The title comes from Text1, so an edited title survives a kind change. LineCount decides the
    // 3D pie depth and whether bar marks hide.
    ApplyKindSettings(Chart1->chart(), ComboBox1->currentIndex(), Text1->text(), LineCount);
    Chart1->update();
}

void TForm1::FillSeries()
{
    // Clamped to the arrays: LineCount 0 before any load gives 0 rows, and LineCount 7 gives 5.
    const int rows = std::clamp(LineCount - 2, 0, MaxSlices);
    FillKindSeries(Chart1->chart(), ComboBox1->currentIndex(),
                   QList<int>(SliceValues.begin(), SliceValues.begin() + rows),
                   QStringList(SliceLabels.begin(), SliceLabels.begin() + rows), rows);
    Chart1->update();
}

// ---------------------------------------------------------------------------------------------
// Commands

// The print preview is a modal dialog of the window; the user prints from there.
void TForm1::Print1Click()
{
    plat::chart::previewChart(Chart1->chart(), QSizeF(Chart1->size()), QStringLiteral("Print Preview"), this);
}

void TForm1::Exit1Click()
{
    close();
}

void TForm1::SetKind(int index)
{
    // setCurrentIndex does not emit activated, so the change handler is called directly.
    ComboBox1->setCurrentIndex(index);
    ComboBox1Change();
}

void TForm1::BarGraph2D1Click() { SetKind(0); }
void TForm1::BarGraph3D1Click() { SetKind(1); }
void TForm1::PieChart2D1Click() { SetKind(2); }
void TForm1::PieChart3D1Click() { SetKind(3); }

void TForm1::HelpFile1Click()
{
    plat::showHelp(HelpFile, kHelpContext);
}

void TForm1::Sp_HelpClick()
{
    HelpFile1Click();
    // Besides showing help, the tool button reapplies the current kind and its points, which the
    // Help File menu item does not.
    ComboBox1Change();
}

void TForm1::Text1Exit()
{
    ApplyChartKind();
}

// The file is read whole before anything changes: a file that cannot be read leaves the chart,
// the title and the data as they were, and its failure shows in the error box.
void TForm1::Button1Click()
{
    LoadGraphData();
    ApplyChartKind();
    FillSeries();
}

void TForm1::ComboBox1Change()
{
    Chart1->chart().bars.points.clear();
    Chart1->chart().pie.points.clear();
    ApplyChartKind();
    FillSeries();
}

// ---------------------------------------------------------------------------------------------

void CreateForms()
{
    // Emptied before the window exists; ReadStartParams sets it from the data directory.
    HelpFile.clear();
    Form1 = new TForm1;
    Form1->show();
}

void DestroyForms()
{
    delete Form1;
    Form1 = nullptr;
    // After the window is freed, every global returns to its starting value, so a later
    // CreateForms begins as a fresh run.
    GraphDir.clear();
    HelpFile.clear();
    LineCount = 0;
    HeaderFields = {};
    SliceValues = {};
    SliceLabels = {};
}
