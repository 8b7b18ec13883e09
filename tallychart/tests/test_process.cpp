// The built program started as the host starts it, driven by a script, as a separate process.
#include <plat/testkit/programrun.h>

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

class ProcessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { plat::test::ensureCoreApp("tallychart_process_test"); }

    void SetUp() override
    {
        exe = qEnvironmentVariable("TALLYCHART_EXE");
        ASSERT_FALSE(exe.isEmpty()) << "TALLYCHART_EXE is not set";
    }

    void writeGraph(const QByteArray& bytes) { env.writeFile(env.drive('C') + "/Stats/graph.txt", bytes); }

    // Runs the program with a script; returns its exit code and fills `transcript`.
    int run(const QStringList& script, const QStringList& args)
    {
        const plat::test::ProgramRun r = plat::test::runProgram(env, exe, script, args);
        transcript = r.transcript;
        return r.exitCode;
    }

    plat::test::TestEnv env;
    QString exe;
    QStringList transcript;
};

const QByteArray kGraph = "x\r\n\"\",\"\",\"\",\"Giving\",\"\",\"\",\"\"\r\n\"30\",\"Members\"\r\n\"20\",\"Visitors\"\r\n";

} // namespace

// A start that fails shows the "Application Error" box naming the failure and ends with exit
// code 1.
TEST_F(ProcessTest, StartFailureEndsWithExitCodeOne)
{
    writeGraph(kGraph);
    QByteArray tooLong = "x\r\n\"\",\"\",\"\",\"T\",\"\",\"\",\"\"\r\n";
    for (int i = 0; i < 57; ++i)
        tooLong += "\"1\",\"A\"\r\n";
    env.writeFile(env.drive('C') + "/Long/graph.txt", tooLong);
    struct Case { QStringList args; QString message; };
    const Case cases[] = {
        {{"bar", "C:\\Stats\\"}, "'bar' is not a valid integer value"},
        {{}, "'' is not a valid integer value"},
        {{"1", "C:\\Empty\\"}, "Cannot open file C:\\Empty\\graph.txt"},
        {{"3", "C:\\Long\\"}, "The chart data file C:\\Long\\graph.txt holds 57 data lines; a chart shows at most 56."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(run({}, c.args), 1);
        ASSERT_EQ(transcript.size(), 1) << transcript.join('\n').toStdString();
        EXPECT_TRUE(transcript[0].startsWith("error\tApplication Error\t" + c.message + "\t"))
            << transcript[0].toStdString();
    }
}

// A good start stays in its message loop: the script grabs the window, switches the kind and
// closes it; the program ends with exit code 0.
TEST_F(ProcessTest, RunsUntilClosed)
{
    writeGraph(kGraph);
    const QString png = env.root() + "/window.png";
    EXPECT_EQ(run({"invoke PieChart3D1", "grab " + png, "invoke Exit1"}, {"1", "C:\\Stats\\"}), 0);
    ASSERT_EQ(transcript.size(), 3) << transcript.join('\n').toStdString();
    EXPECT_TRUE(transcript[1].startsWith("grab\tLumetra Graphs\t"));
    const QImage shot(png);
    ASSERT_FALSE(shot.isNull());
    EXPECT_GE(shot.width(), 500);
}

// The print preview is a modal dialog of the window: while it is open the window takes no input
// (the script's clicks on it are blocked) and no message of the program's own shows; the driver
// still resizes the window, acts in the preview and saves it as PDF; closing the window closes
// the preview with it and ends the program.
TEST_F(ProcessTest, PreviewIsModal)
{
    writeGraph(kGraph);
    const QString png = env.root() + "/preview.png", main = env.root() + "/main.png";
    const QString pdf = env.root() + "/preview.pdf";
    EXPECT_EQ(run({"invoke Print1", "grab " + png, "invoke Button1", "invoke Sp_Print", "invoke PieChart2D1",
                   "resize 700 560", "invoke previewClose", "grab " + main, "invoke Print1", "preview " + pdf,
                   "invoke Sp_Print", "close"},
                  {"1", "C:\\Stats\\"}),
              0);
    EXPECT_EQ(transcript, (QStringList{"invoke\tLumetra Graphs\tPrint1\tOK",
                                       "grab\tPrint Preview\t" + png + "\tOK",
                                       "invoke\tLumetra Graphs\tButton1\tblocked",
                                       "invoke\tLumetra Graphs\tSp_Print\tblocked",
                                       "invoke\tLumetra Graphs\tPieChart2D1\tblocked",
                                       "resize\tLumetra Graphs\t700 560\tOK",
                                       "invoke\tPrint Preview\tpreviewClose\tOK",
                                       "grab\tLumetra Graphs\t" + main + "\tOK",
                                       "invoke\tLumetra Graphs\tPrint1\tOK",
                                       "preview\t\t\t" + pdf,
                                       "invoke\tLumetra Graphs\tSp_Print\tOK",
                                       "close\tLumetra Graphs\t\tOK"}));
    EXPECT_FALSE(QImage(png).isNull());
    EXPECT_EQ(QImage(main).size(), QSize(700, 560));
    EXPECT_GT(QFile(pdf).size(), 0);
}
