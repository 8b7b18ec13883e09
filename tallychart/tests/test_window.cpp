// The main window in-process: start-up, the chart kinds, retitling, Refresh Data and the print
// preview and print of the chart.
#include "ChartKind.h"
#include "frmTallychart.h"

#include <plat/gui/app.h>
#include <plat/gui/chartview.h>
#include <plat/gui/dialogs.h>
#include <plat/gui/preview.h>
#include <plat/paint/chartpaint.h>
#include <plat/core/errors.h>
#include <plat/testkit/testapp.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The launch folder ends with a backslash: StartUp builds Pathname as this folder plus graph.txt,
// and HelpFile as rtlumt.hlp in the same folder.
const QString kDir = QStringLiteral("C:\\Stats\\");

// Writes rows + 2 lines. The title sits in the fourth header field, and row i holds the value
// first + i with the label "Row i", so the defaults give 10, 11, 12 and so on.
QByteArray graphFile(const QString& title, int rows, int first = 10)
{
    QByteArray out = "written by the host\r\n\"a\",\"b\",\"c\",\"" + title.toLatin1() + "\",\"e\",\"f\",\"g\"\r\n";
    for (int i = 0; i < rows; ++i)
        out += "\"" + QByteArray::number(first + i) + "\",\"Row " + QByteArray::number(i) + "\"\r\n";
    return out;
}

// Waits at most 30 seconds and returns only the tool's standard output, which the PDF checks below
// search.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::test::ensureApp(QStringLiteral("tallychart"));
        // Clears any quit request left by an earlier test, so FailedRefreshKeepsEverything sees
        // only a quit that its own refresh would request.
        plat::App::resetQuitRequest();
        // Each test gets fresh forms with the design settings; TearDown destroys them.
        CreateForms();
    }
    void TearDown() override { DestroyForms(); }

    void writeGraph(const QByteArray& bytes) { env.writeFile(env.drive('C') + "/Stats/graph.txt", bytes); }
    plat::chart::Chart& chart() { return Form1->Chart1->chart(); }
    // Bar labels come first and pie labels after them; in these tests only one list holds points
    // at a time, so the result is whatever is drawn.
    QStringList labels()
    {
        QStringList out;
        for (const auto& p : chart().bars.points + chart().pie.points)
            out << p.label;
        return out;
    }

    plat::test::TestEnv env;
};

} // namespace

TEST_F(WindowTest, StartDrawsTheFileInTheLaunchKind)
{
    writeGraph(graphFile("Giving 2023", 3));
    struct Case { QString arg; int index; bool bars, pie; };
    // Arguments 1 to 4 select combo index 0 to 3, and " 4" with a leading blank is accepted. 0 and
    // 5 select no kind: they still set the title but draw no points.
    const Case cases[] = {{"1", 0, true, false}, {"2", 1, true, false}, {"3", 2, false, true},
                          {" 4", 3, false, true}, {"0", -1, false, false}, {"5", -1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg.toStdString());
        // The forms are rebuilt for each case, so no case inherits settings from the kind of the
        // case before it.
        DestroyForms();
        CreateForms();
        Form1->StartUp(c.arg, kDir);
        EXPECT_EQ(Form1->ComboBox1->currentIndex(), c.index);
        EXPECT_EQ(Form1->Text1->text(), "Giving 2023");
        EXPECT_EQ(chart().title.lines, QStringList{"Giving 2023"});
        EXPECT_EQ(chart().bars.points.size(), c.bars ? 3 : 0);
        EXPECT_EQ(chart().pie.points.size(), c.pie ? 3 : 0);
        EXPECT_EQ(Form1->Pathname->text(), "C:\\Stats\\graph.txt");
        EXPECT_EQ(HelpFile, "C:\\Stats\\rtlumt.hlp");
        // Three data rows plus the two header lines make 5.
        EXPECT_EQ(LineCount, 5);
    }
    // With no kind, choosing one draws the data in memory.
    Form1->BarGraph3D1->trigger();
    EXPECT_EQ(Form1->ComboBox1->currentIndex(), 1);
    EXPECT_EQ(labels(), QStringList({"Row 0", "Row 1", "Row 2"}));
    EXPECT_EQ(chart().bars.points[2].value, 12);
    Form1->PieChart2D1->trigger();
    EXPECT_TRUE(chart().bars.points.isEmpty());
    EXPECT_EQ(chart().pie.points.size(), 3);
}

TEST_F(WindowTest, StartFailuresNameTheirCause)
{
    writeGraph(graphFile("T", 1));
    struct Case { QString arg, dir, message; };
    const Case cases[] = {
        {"x", kDir, "'x' is not a valid integer value"},
        {"", kDir, "'' is not a valid integer value"},
        {"1", "C:\\Missing\\", "Cannot open file C:\\Missing\\graph.txt"},
    };
    // Each failure is thrown out of StartUp to the caller rather than shown by the window.
    for (const Case& c : cases) {
        try {
            Form1->StartUp(c.arg, c.dir);
            ADD_FAILURE() << "started with " << c.arg.toStdString();
        } catch (const plat::Error& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

// An edited title shows once the user leaves the box, or with a chart kind or the tool-bar Help
// button; Refresh Data puts the file's title back.
TEST_F(WindowTest, RetitleAndRefresh)
{
    writeGraph(graphFile("From the file", 5));
    Form1->StartUp("1", kDir);

    // The window must be active and the box focused for leaving the box to raise the focus-out
    // that retitles the chart; processEvents delivers the focus change.
    QApplication::setActiveWindow(Form1);
    Form1->Text1->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    Form1->Text1->setText("Typed");
    // Typing alone leaves the chart title as it was.
    EXPECT_EQ(chart().title.lines, QStringList{"From the file"});
    Form1->Button1->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(chart().title.lines, QStringList{"Typed"});

    Form1->Text1->setText("By the menu");
    Form1->PieChart3D1->trigger();
    EXPECT_EQ(chart().title.lines, QStringList{"By the menu"});

    Form1->Text1->setText("By Help");
    // Captures the Help message so that no real dialog opens; the message names the help file.
    plat::ScriptedDialogs dialogs;
    Form1->Sp_Help->click();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_TRUE(dialogs.texts()[0].contains("C:\\Stats\\rtlumt.hlp")) << dialogs.texts()[0].toStdString();
    EXPECT_TRUE(dialogs.texts()[0].contains("13508608"));
    EXPECT_EQ(chart().title.lines, QStringList{"By Help"});

    // The file has grown from 5 to 8 data lines: all 8 in the current kind, the file's title back.
    writeGraph(graphFile("Grown", 8));
    // Button1 is Refresh Data. The kind stays Pie Chart 3D (index 3) from the menu step. 8 rows
    // give LineCount 10, which drops the pie depth from 50 to 30.
    Form1->Button1->click();
    EXPECT_EQ(Form1->ComboBox1->currentIndex(), 3);
    EXPECT_EQ(chart().pie.points.size(), 8);
    EXPECT_EQ(Form1->Text1->text(), "Grown");
    EXPECT_EQ(chart().title.lines, QStringList{"Grown"});
    EXPECT_EQ(chart().chart3DPercent, 30);
    EXPECT_EQ(LineCount, 10);
}

// A refresh that fails shows why and changes nothing: not the chart, not the data in memory, not
// the title being edited; the next kind change still draws the old data.
TEST_F(WindowTest, FailedRefreshKeepsEverything)
{
    writeGraph(graphFile("Before", 4));
    Form1->StartUp("2", kDir);
    Form1->Text1->setText("Edited");

    // Six good rows come before the bad one, so the whole refresh is refused even though part of
    // the file read cleanly.
    QByteArray badValue = graphFile("After", 6);
    badValue += "\"oops\",\"Bad\"\r\n";
    struct Case { QByteArray bytes; QString message; };
    const Case cases[] = {
        {graphFile("After", 57), "The chart data file C:\\Stats\\graph.txt holds 57 data lines; a chart shows at most 56."},
        {badValue, "'oops' is not a valid integer value"},
        {"one line\r\n", "List index out of bounds (1)"},
    };
    // In each case exactly one message shows. LineCount stays 6 (4 rows + 2), the typed title is
    // not replaced, and the chart keeps "Before" and its four rows.
    for (const Case& c : cases) {
        writeGraph(c.bytes);
        plat::ScriptedDialogs dialogs;
        Form1->Button1->click();
        EXPECT_EQ(dialogs.texts(), QStringList{c.message});
        EXPECT_EQ(LineCount, 6);
        EXPECT_EQ(Form1->Text1->text(), "Edited");
        EXPECT_EQ(chart().title.lines, QStringList{"Before"});
        EXPECT_EQ(labels(), QStringList({"Row 0", "Row 1", "Row 2", "Row 3"}));
    }
    // The kept values are 10 to 13, so the fourth slice is 13.
    Form1->PieChart2D1->trigger();
    EXPECT_EQ(chart().pie.points.size(), 4);
    EXPECT_EQ(chart().pie.points[3].value, 13);
    EXPECT_FALSE(plat::App::quitRequested());
}

// The preview and the print from it carry the chart as vectors: its texts are in the PDF, and
// the page holds no picture at all.
TEST_F(WindowTest, PreviewAndPrintDrawTheChartAsVectors)
{
    writeGraph(graphFile("Attendance", 4));
    Form1->StartUp("2", kDir);
    const QString preview = env.root() + "/preview.pdf";
    {
        // The scripted answer saves the preview as a PDF; pending() of 0 shows that the answer was
        // used.
        plat::ScriptedDialogs dialogs({"preview " + preview});
        Form1->Sp_Print->click();
        EXPECT_EQ(dialogs.pending(), 0);
    }
    const QString printed = env.root() + "/printed.pdf";
    {
        // The preview is built straight from the chart at the widget's size, so its print path is
        // exercised without the window.
        plat::report::ReportPreview window(plat::chart::chartReport(chart(), QSizeF(Form1->Chart1->size())),
                                           "Print Preview");
        plat::ScriptedDialogs dialogs({"print " + printed});
        window.print();
        EXPECT_EQ(dialogs.pending(), 0);
    }
    for (const QString& pdf : {preview, printed}) {
        SCOPED_TRACE(pdf.toStdString());
        // One landscape letter page: 792 by 612 points.
        const QString info = run("pdfinfo", {pdf});
        EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
        EXPECT_TRUE(info.contains("792 x 612 pts (letter)")) << info.toStdString();
        const QString text = run("pdftotext", {"-layout", pdf, "-"});
        // "13" is the value of the last row, so the text proves the values are drawn as text and
        // not only the labels.
        for (const char* s : {"Attendance", "Row 0", "Row 3", "13"})
            EXPECT_TRUE(text.contains(s)) << s << " in\n" << text.toStdString();
        const QStringList images = run("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts);
        // Any picture on the page would add lines to the listing beyond these two.
        EXPECT_EQ(images.size(), 2) << images.join('\n').toStdString();   // the heading only
    }
}
