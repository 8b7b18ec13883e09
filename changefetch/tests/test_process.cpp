// The built program run as the host runs it: launch arguments, current folder, the platform
// configuration, and dialogs answered from LUMETRA_SCRIPT with a LUMETRA_TRANSCRIPT.
#include <plat/testkit/httppeer.h>
#include <plat/testkit/programrun.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

using lumtest::HttpPeer;

namespace {

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.setConfig("Servers", "Synod", server.address());
        QDir().mkpath(work());
        server.setFixture("vantor_connect.php", "CONNECTED");
        server.setFixture("vantor-connect.php", "CONNECTED");
        server.setFixture("changes.php", "\"7\",\"Grace\"\r\n");
    }
    QString work() const { return env.drive('C') + "/Work"; }

    using Result = plat::test::ProgramRun;
    Result run(const QStringList& args, const QStringList& script, const QString& workingDir = {},
               const QString& limits = QStringLiteral("2000,1,2"))
    {
        plat::test::RunOptions o;
        o.environment = {{"LUMETRA_HTTP_LOOPBACK_ONLY", "1"}, {"LUMETRA_NET_LIMITS", limits}};
        // The program never takes a proxy from the environment.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            o.environment.append(qMakePair(QString::fromLatin1(name), QStringLiteral("http://127.0.0.1:1")));
        return plat::test::runProgram(env, qEnvironmentVariable("CHANGEFETCH_EXE"), script, args,
                                      workingDir.isEmpty() ? work() : workingDir, o);
    }

    plat::test::TestEnv env;
    HttpPeer server;
};

// The whole run, then a resize from outside repeats it; the exhausted script closes the window.
TEST_F(ProcessTest, DownloadsAndRepeatsOnResize)
{
    const QString png = env.root() + "/php_download.png";
    const Result r = run({"tulbrex", "changes.php", "123", "churches"},
                         {"grab " + png, "resize 450 180"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(server.requests(), (QList<QByteArray>{"GET /vantor_connect.php HTTP/1.0",
                                                    "GET /changes.php?params=123,churches HTTP/1.0",
                                                    "GET /vantor_connect.php HTTP/1.0",
                                                    "GET /changes.php?params=123,churches HTTP/1.0"}));
    QFile f(work() + "/_chdown.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "\"7\",\"Grace\"\r\n");
    ASSERT_GE(r.transcript.size(), 2);
    EXPECT_EQ(r.transcript[0], "grab\tWeb Download Process\t" + png + "\tOK");
    EXPECT_EQ(r.transcript[1], "resize\tWeb Download Process\t450 180\tOK");
    EXPECT_FALSE(QImage(png).isNull());
    if (!qEnvironmentVariableIsEmpty("CHANGEFETCH_KEEP_PNG"))
        QFile::copy(png, qEnvironmentVariable("CHANGEFETCH_KEEP_PNG"));
}

TEST_F(ProcessTest, WrongTokenEndsWithoutARequest)
{
    const Result r = run({"TULBREX", "changes.php", "123", "churches"}, {});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(QDir(work()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(r.transcript.isEmpty()) << r.transcript.join('\n').toStdString();
}

// Arguments are read by position only, even those that look like a toolkit's options.
TEST_F(ProcessTest, ArgumentsThatLookLikeOptionsKeepTheirPlace)
{
    const struct { QStringList args; QByteArray target; QString file; } cases[] = {
        {{"tulbrex", "changes.php", "-platform", "churches"}, "/changes.php?params=-platform,churches", "_chdown.txt"},
        {{"tulbrex", "changes.php", "-style", "assembly"}, "/changes.php?params=-style,assembly", "_asdown.txt"},
        {{"tulbrex", "changes.php", "-reverse", "churches", "extra"}, "/changes.php?params=-reverse,churches", "_chdown.txt"},
        {{"tulbrex", "-session", "9", "x"}, "/-session?params=9,x", "_bizdown.txt"},
    };
    server.setFixture("-session", "session changes");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        server.clearLog();
        QDir(work()).removeRecursively();
        QDir().mkpath(work());
        const Result r = run(c.args, {});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(server.requests(), (QList<QByteArray>{"GET /vantor_connect.php HTTP/1.0",
                                                        "GET " + c.target + " HTTP/1.0"}));
        EXPECT_EQ(QDir(work()).entryList(QDir::Files), QStringList{c.file});
    }
}

// Started in a folder under no mapped drive, the program reads Qel.ini from and writes the change
// file into that folder, and nothing into drive C:.
TEST_F(ProcessTest, WorkingFolderOutsideTheDriveMap)
{
    HttpPeer proxy;
    proxy.setFixture("vantor_connect.php", "CONNECTED");
    proxy.setFixture("changes.php", "via proxy");
    const QString outside = env.root() + "/drive_c outside";
    env.writeFile(outside + "/Qel.ini", "[General]\r\nIsProxy=t\r\nProxyIP=127.0.0.1\r\nProxyPort="
                                            + QByteArray::number(proxy.port()) + "\r\n");
    const Result r = run({"tulbrex", "changes.php", "5", "churches"}, {}, outside);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(proxy.requests().size(), 2);
    EXPECT_EQ(env.readFile(outside + "/_chdown.txt"), "via proxy");
    EXPECT_EQ(QDir(outside).entryList(QDir::Files), (QStringList{"_chdown.txt", "Qel.ini"}));
    EXPECT_EQ(QDir(env.drive('C')).entryList(QDir::Files), QStringList{});
}

// A change script that never answers: each of the two requests ends in the time bound that the
// environment shortens, then the error box names it; the window stays until it is closed.
TEST_F(ProcessTest, SilentChangeScriptEndsInTheTimeBound)
{
    server.setFault("changes.php", {"silent"});
    QElapsedTimer t;
    t.start();
    const Result r = run({"tulbrex", "changes.php", "123", "churches"}, {"answer OK"}, {}, "2000,1,1");
    EXPECT_LT(t.elapsed(), 15000);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(server.requests().size(), 3);
    EXPECT_EQ(r.transcript, (QStringList{"error\tchangefetch\tOperation too slow. Less than 1 bytes "
                                         "transferred in the last 1 seconds\tOK",
                                         "close\tWeb Download Process\t\tOK (default)"}));
    EXPECT_FALSE(QFile::exists(work() + "/_chdown.txt"));
}

// Server not found, Cancel, Yes, the proxy entered: stored in Qel.ini and used at once.
TEST_F(ProcessTest, ScriptedProxyDialog)
{
    HttpPeer proxy;
    proxy.setFixture("vantor-connect.php", "connected");
    proxy.setFixture("biz.php", "business changes");
    server.setFixture("vantor_connect.php", "offline");
    const QString port = QString::number(proxy.port());
    const Result r = run({"tulbrex", "biz.php", "a b", "members"},
                         {"answer Cancel", "answer Yes", "text 127.0.0.1", "text " + port});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.transcript,
              (QStringList{
                  "question\tConfirm\tServer not found. Press Retry to try again or Cancel to Quit or "
                  "Change Proxy Settings?\tCancel",
                  "question\tConfirm\tModify Proxy Settings?\tYes",
                  "input\tProxy Information\tEnter the IP Address of the Proxy/Router\t127.0.0.1",
                  "input\tProxy Information\tEnter the Port Number used by the Proxy/Router\t" + port,
                  "close\tWeb Download Process\t\tOK (default)"}));
    const QByteArray synod = "http://" + server.address().toLatin1();
    EXPECT_EQ(server.requests(), QList<QByteArray>{"GET /vantor_connect.php HTTP/1.0"});
    EXPECT_EQ(proxy.requests(), (QList<QByteArray>{"GET " + synod + "/vantor-connect.php HTTP/1.0",
                                                   "GET " + synod + "/biz.php?params=a%20b,members HTTP/1.0"}));
    QFile f(work() + "/_bizdown.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "business changes");
    QFile qel(work() + "/qel.ini");
    ASSERT_TRUE(qel.open(QIODevice::ReadOnly));
    EXPECT_EQ(qel.readAll(), "[General]\r\nIsProxy=t\r\nProxyIP=127.0.0.1\r\nProxyPort=" + port.toLatin1() + "\r\n");
}

// Stopped by SIGTERM while the change file comes in (half of it written, the server silent),
// then run once more whole: the working folder holds exactly what one run leaves.
TEST_F(ProcessTest, StoppedMidDownloadThenOneCompleteRun)
{
    QByteArray changes;
    for (int i = 0; changes.size() < 200000; ++i)
        changes += "\"" + QByteArray::number(i) + "\",\"Grace\"\r\n";
    server.setFixture("changes.php", changes);
    const QStringList args = {"tulbrex", "changes.php", "123", "churches"};
    // Every file and folder of the working folder, hidden ones included, with its bytes.
    const auto state = [this] {
        QStringList out;
        QDirIterator it(work(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            out << QDir(work()).relativeFilePath(path) + '|' + QString::number(f.readAll().size());
        }
        out.sort();
        return out;
    };
    ASSERT_EQ(run(args, {}).exitCode, 0);
    const QStringList once = state();
    ASSERT_EQ(once, QStringList{"_chdown.txt|" + QString::number(changes.size())});
    QDir(work()).removeRecursively();
    QDir().mkpath(work());

    server.setFault("changes.php", {"stall"});
    plat::test::RunOptions o;
    o.environment = {{"LUMETRA_HTTP_LOOPBACK_ONLY", "1"}, {"LUMETRA_NET_LIMITS", "5000,1,60"}};
    const std::unique_ptr<QProcess> p =
        plat::test::startProgram(env, qEnvironmentVariable("CHANGEFETCH_EXE"), {}, args, work(), o);
    // Stopped once the first half of the changes is on disk, under whatever name.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000 && !state().join(' ').contains("|" + QString::number(changes.size() / 2)))
        QThread::msleep(10);
    ASSERT_TRUE(state().join(' ').contains("|" + QString::number(changes.size() / 2))) << state().join(' ').toStdString();
    p->terminate();
    EXPECT_EQ(plat::test::finishProgram(env, *p).exitCode, -1);

    server.setFault("changes.php", {"ok"});
    ASSERT_EQ(run(args, {}).exitCode, 0);
    EXPECT_EQ(state(), once);
}

} // namespace
