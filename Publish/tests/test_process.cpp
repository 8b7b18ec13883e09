// The built program run as the host runs it: launch arguments, the current folder with
// webtop.ini, the platform configuration naming the web host's ports, and dialogs answered from
// LUMETRA_SCRIPT with a LUMETRA_TRANSCRIPT.
#include <plat/testkit/ftppeer.h>
#include <plat/testkit/httppeer.h>
#include <plat/testkit/programrun.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using lumtest::FtpPeer;
using lumtest::HttpPeer;

namespace {

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.setConfig("Servers", "WebFtpPort", QString::number(ftp.port()));
        env.setConfig("Servers", "WebHttpPort", QString::number(http.port()));
        env.writeFile(work() + "/webtop.ini", "[Server]\r\nWexo_Server=127.0.0.1\r\n");
        for (const char* name : {"index.html", "externpanel.js", "externmessage.js", "externfooter.js"})
            env.writeFile(env.drive('C') + "/Web/" + name, QByteArray("page ") + name + "\r\n");
        env.writeFile(env.drive('C') + "/Web/images/lm_background.gif", QByteArray("GIF89a\r\n\0\n", 10));
        env.writeFile(env.drive('C') + "/Web/images/lm_header.jpg", QByteArray("\xff\xd8\r\n\0\xff\xd9", 7));
        ftp.makeFolder("public_html");
        http.setFixture("UpLoadZip1.php", "ok");
    }
    QString work() const { return env.drive('C') + "/Work"; }

    using Result = plat::test::ProgramRun;
    Result run(const QStringList& args, const QStringList& script, const QString& limits = "10000,1,10")
    {
        plat::test::RunOptions o;
        o.environment = {{"LUMETRA_NET_LOOPBACK_ONLY", "1"}, {"LUMETRA_NET_LIMITS", limits}};
        return plat::test::runProgram(env, qEnvironmentVariable("PUBLISH_EXE"), script, args, work(), o);
    }

    plat::test::TestEnv env;
    FtpPeer ftp;
    HttpPeer http;
};

// The whole run: the login dialogs answered, the page set uploaded, the parameters requested, the
// window at its final status; the exhausted script then closes it.
TEST_F(ProcessTest, PublishesUnattended)
{
    const QString png = env.root() + "/Publish_Form.png";
    const Result r = run({"C:\\Web\\", "77", "Side panel", "Our text", "blue", "Hello & welcome"},
                         {"text webuser", "text s3cret", "grab " + png});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.transcript,
              (QStringList{"input\tUser ID needed\tEnter User ID: \twebuser",
                           "input\tPassword needed\tEnter password: \ts3cret",
                           "grab\tPublishing Lumetra Web\t" + png + "\tOK",
                           "close\tPublishing Lumetra Web\t\tOK (default)"}));
    EXPECT_EQ(ftp.file("public_html/index.html"), "page index.html\r\n");
    EXPECT_EQ(ftp.file("public_html/images/lm_header.jpg"), QByteArray("\xff\xd8\r\n\0\xff\xd9", 7));
    EXPECT_EQ(http.requests(), QList<QByteArray>{"GET /UpLoadZip1.php?action=2&id_serial=77&sidepanel=Side%20panel"
                                                 "&paneltext=Our%20text&background=blue&msgtext=Hello%20%26%20welcome HTTP/1.0"});
    EXPECT_FALSE(QImage(png).isNull());
    if (!qEnvironmentVariableIsEmpty("PUBLISH_KEEP_PNG"))
        QFile::copy(png, qEnvironmentVariable("PUBLISH_KEEP_PNG"));
}

// A refused login ends the program after its message, without waiting for Close.
TEST_F(ProcessTest, RefusedLoginEndsTheProgram)
{
    const Result r = run({"C:\\Web\\", "1", "2", "3", "4", "5"}, {"text webuser", "text wrong", "answer OK", "stay"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.transcript.value(2), "message\tPublish\tInvalid Username or Password\tOK");
    EXPECT_EQ(r.transcript.size(), 3);
    EXPECT_TRUE(http.requests().isEmpty());
}

// A script closes the window while the web host keeps the login waiting: the exchange stops at
// once, nothing further is shown, and the program ends, long before the host's silence would
// fail on its own.
TEST_F(ProcessTest, ScriptedCloseDuringAStalledExchange)
{
    ftp.setFaults({"USER silent"});
    QElapsedTimer t;
    t.start();
    const Result r = run({"C:\\Web\\", "1", "2", "3", "4", "5"}, {"text webuser", "text s3cret", "close"},
                         "10000,1,60");
    EXPECT_LT(t.elapsed(), 30000);   // the silence alone would hold the job for a minute
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.transcript, (QStringList{"input\tUser ID needed\tEnter User ID: \twebuser",
                                         "input\tPassword needed\tEnter password: \ts3cret",
                                         "close\tPublishing Lumetra Web\t\tOK",
                                         "message\tPublish\tInvalid Username or Password\tOK (quit)"}));
    EXPECT_EQ(ftp.commands(), QList<QByteArray>{"USER webuser"});
    EXPECT_TRUE(http.requests().isEmpty());
}

} // namespace
