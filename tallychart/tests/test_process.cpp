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
