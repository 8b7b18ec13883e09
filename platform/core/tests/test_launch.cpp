// Starting a Windows program through [Launchers]: a stand-in launcher script records its
// arguments and working folder.
#include <plat/core/launch.h>

#include <plat/core/winpath.h>
#include <plat/testkit/testenv.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Waits until the file LAUNCH_GATE names exists, when it names one (20 s at most), then
        // records its working folder and one argument a line; the record appears whole (renamed
        // into place).
        launcher = env.root() + "/bin/launcher.sh";
        env.writeFile(launcher, "#!/bin/sh\n"
                                "i=0\n"
                                "while [ -n \"$LAUNCH_GATE\" ] && [ ! -e \"$LAUNCH_GATE\" ] && [ $i -lt 2000 ]; do\n"
                                "  sleep 0.01; i=$((i+1))\n"
                                "done\n"
                                "out=\"$(dirname \"$0\")/record\"\n"
                                "{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$out.tmp\"\n"
                                "mv \"$out.tmp\" \"$out\"\n");
        QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(env.drive('C') + "/Program Files/Lum");
    }

    // The launcher's record: its working folder, then its arguments; empty after 5 s without one.
    QStringList record()
    {
        const QString path = env.root() + "/bin/record";
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(path) && t.elapsed() < 5000)
            QThread::msleep(10);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        lines.removeAll(QString());
        f.remove();
        return lines;
    }

    plat::test::TestEnv env;
    QString launcher;
};

TEST(WindowsArguments, SplitAsWindowsProgramsDo)
{
    const struct { QString tail; QStringList args; } cases[] = {
        {"\"C:\\Lum\\lumt_af.set\"", {"C:\\Lum\\lumt_af.set"}},
        {"\"C:\\Program Files\\Lum\\lumt_af.set\"", {"C:\\Program Files\\Lum\\lumt_af.set"}},
        {"  a\tb   c ", {"a", "b", "c"}},
        {"", {}},
        {"\"\"", {""}},
        {"C:\\Lum\\ next", {"C:\\Lum\\", "next"}},
        {"a\\\"b", {"a\"b"}},                  // a\"b
        {"\"a\\\\\" b", {"a\\", "b"}},           // "a\\" b
        {"a\\\\\\\"b", {"a\\\"b"}},              // a\\\"b
        {"\"a\"\"b\" c", {"a\"b", "c"}},
        {"pre\"quoted part\"post", {"prequoted partpost"}},
        {"\"unclosed quote", {"unclosed quote"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::splitWindowsArguments(c.tail), c.args) << c.tail.toStdString();
}

// The updater starts the host with one quoted path in the program folder; the launcher is found
// by the program's file name without regard to case, keeps its own arguments, runs in the mapped
// working folder, and the call returns without waiting for it.
TEST_F(LaunchTest, StartsDetachedWithArgumentsAndWorkingFolder)
{
    // The ini reader takes one pair of quotes off a whole value: a command that begins and ends
    // with a quote is written inside one more pair.
    env.setConfig("Launchers", "WEXO.exe", "\"\"" + launcher + "\" --station \"two words\"\"");
    const QString gate = env.root() + "/bin/go";
    qputenv("LAUNCH_GATE", QFile::encodeName(gate));
    const plat::LaunchResult r = plat::launchProgram("C:\\PROGRA~1\\..\\Program Files\\Lum\\wexo.exe",
                                                     "\"C:\\Program Files\\Lum\\lumt_af.set\"",
                                                     "c:\\program files\\lum");
    qunsetenv("LAUNCH_GATE");
    // The launcher is still held at its gate: the call did not wait for it.
    EXPECT_FALSE(QFile::exists(env.root() + "/bin/record"));
    env.writeFile(gate, "");
    EXPECT_TRUE(r.started()) << r.message.toStdString();
    EXPECT_TRUE(r.message.isEmpty());
    EXPECT_GT(r.pid, 0);
    EXPECT_EQ(record(), (QStringList{env.drive('C') + "/Program Files/Lum", "[--station]", "[two words]",
                                     "[C:\\Program Files\\Lum\\lumt_af.set]"}));

    // No working folder: the current folder.
    plat::setCurrentDir("C:\\Program Files");
    EXPECT_TRUE(plat::launchProgram("wexo.exe", "a  b", QString()).started());
    EXPECT_EQ(record(), (QStringList{env.drive('C') + "/Program Files", "[--station]", "[two words]", "[a]", "[b]"}));
}

TEST_F(LaunchTest, ClearResultsWhenItCannotStart)
{
    env.setConfig("Launchers", "other.exe", launcher);
    plat::LaunchResult r = plat::launchProgram("C:\\Lum\\wexo.exe", "", "C:\\Program Files\\Lum");
    EXPECT_EQ(r.status, plat::LaunchResult::NoLauncher);
    EXPECT_EQ(r.message, "No launcher is configured for wexo.exe ([Launchers] in " + env.configDir()
                             + "/platform.ini).");

    env.setConfig("Launchers", "wexo.exe", env.root() + "/bin/missing.sh");
    r = plat::launchProgram("C:\\Lum\\wexo.exe", "", "C:\\Program Files\\Lum");
    EXPECT_EQ(r.status, plat::LaunchResult::Failed);
    EXPECT_TRUE(r.message.startsWith("The launcher " + env.root() + "/bin/missing.sh for wexo.exe could not be started"))
        << r.message.toStdString();

    env.setConfig("Launchers", "wexo.exe", launcher);
    r = plat::launchProgram("C:\\Lum\\wexo.exe", "", "C:\\Lum");
    EXPECT_EQ(r.status, plat::LaunchResult::Failed);
    EXPECT_EQ(r.message, "The folder C:\\Lum does not exist.");
    r = plat::launchProgram("C:\\Lum\\wexo.exe", "", "Q:\\Lum");
    EXPECT_EQ(r.status, plat::LaunchResult::Failed);
    EXPECT_TRUE(r.message.contains("Q:")) << r.message.toStdString();

    EXPECT_FALSE(QFile::exists(env.root() + "/bin/record"));
}

} // namespace
