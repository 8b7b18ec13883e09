// The FTP client component against the loopback FTP peer: the failure events by reply code and
// call kind, a failure marked handled, the login event after the greeting only, local files.
#include <plat/net/ftpclient.h>

#include <plat/core/winpath.h>
#include <plat/testkit/ftppeer.h>
#include <plat/testkit/testenv.h>

#include <QDir>
#include <gtest/gtest.h>

using lumtest::FtpPeer;

namespace {

class FtpClientTest : public ::testing::Test {
protected:
    // Ordinary exchanges run under bounds that a busy machine cannot run into; a server that stops
    // answering is met under short ones, set just before the call that meets the silence.
    static constexpr plat::net::Limits kGenerous{10000, 1, 10};
    static constexpr plat::net::Limits kShort{2000, 1, 1};

    void SetUp() override
    {
        plat::net::setLoopbackOnly(true);
        plat::net::setLimits(kGenerous);
        plat::net::setProgressHook({});
        env.writeFile(env.drive('C') + "/Web/index.html", "<html>\r\n</html>\r\n");
        plat::setCurrentDir("C:\\Web");
        ftp.Host = "127.0.0.1";
        ftp.Port = peer.port();
        ftp.OnAuthenticationNeeded = [this] {
            events << "auth";
            ftp.UserID = peer.user();
            ftp.Password = peer.password();
        };
        ftp.OnUnSupportedFunction = [this](plat::FtpClient::CmdType kind) { events << QString("unsupported %1").arg(kind); };
        ftp.OnFailure = [this](bool& handled, plat::FtpClient::CmdType kind) {
            events << QString("failure %1").arg(kind);
            handled = handleFailures;
        };
    }
    void TearDown() override { plat::net::resetLimits(); }

    // The error text a call throws, or "ok".
    template <class F>
    static QString outcome(F f)
    {
        try {
            f();
        } catch (const plat::Error& e) {
            return e.message();
        }
        return "ok";
    }

    plat::test::TestEnv env;
    FtpPeer peer;
    plat::FtpClient ftp;
    QStringList events;
    bool handleFailures = false;
};

// Replies 500 to 502 raise the unsupported-function event before the failure event; other
// refusals and broken exchanges only the failure event; each call names its kind.
TEST_F(FtpClientTest, FailureEventsByReplyAndKind)
{
    peer.makeFolder("images");
    const struct {
        QString fault;
        std::function<void(plat::FtpClient&)> call;
        QStringList events;
        QString error;
    } rows[] = {
        {"CWD reply 550 No such folder.", [](plat::FtpClient& f) { f.ChangeDir("public_html"); },
         {"failure 0"}, "550 No such folder."},
        {"CWD reply 501 Bad folder.", [](plat::FtpClient& f) { f.ChangeDir("public_html"); },
         {"unsupported 0", "failure 0"}, "501 Bad folder."},
        {"MKD reply 500 Unknown.", [](plat::FtpClient& f) { f.MakeDirectory("images"); },
         {"unsupported 1", "failure 1"}, "500 Unknown."},
        {"PWD reply 502 No.", [](plat::FtpClient& f) { f.CurrentDir(); }, {"unsupported 15", "failure 15"}, "502 No."},
        {"TYPE reply 503 Bad sequence.", [](plat::FtpClient& f) { f.DoCommand("TYPE L 8"); },
         {"failure 14"}, "503 Bad sequence."},
        {"ALLO reply 421 Closing.", [](plat::FtpClient& f) { f.DoCommand("ALLO 10"); }, {"failure 14"}, "421 Closing."},
        {"STOR reply 452 Disk full.", [](plat::FtpClient& f) { f.Upload("index.html", "index.html"); },
         {"failure 9"}, "452 Disk full."},
        {"PORT reply 500 Active mode off.", [](plat::FtpClient& f) { f.Upload("index.html", "index.html"); },
         {"unsupported 9", "failure 9"}, "500 Active mode off."},
        {"PWD silent", [](plat::FtpClient& f) { f.CurrentDir(); }, {"failure 15"},
         "Operation too slow. Less than 1 bytes transferred in the last 1 seconds"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fault.toStdString());
        FtpPeer host;
        host.setFaults({row.fault});
        ftp.Port = host.port();
        ftp.UserID.clear();
        ftp.Password.clear();
        plat::net::setLimits(kGenerous);
        ftp.Connect();
        events.clear();
        handleFailures = false;
        if (row.fault.endsWith("silent"))
            plat::net::setLimits(kShort);
        EXPECT_EQ(outcome([&] { row.call(ftp); }), row.error);
        EXPECT_EQ(events, row.events);
        EXPECT_EQ(ftp.LastReply().text(), row.fault.endsWith("silent") ? "230 Login successful." : row.error.toLatin1());
        ftp.Disconnect();
    }
}

// A failure marked handled goes on without an error.
TEST_F(FtpClientTest, HandledFailureRaisesNothing)
{
    peer.setFaults({"MKD reply 550 Exists."});
    ftp.Connect();
    handleFailures = true;
    EXPECT_EQ(outcome([&] { ftp.MakeDirectory("images"); }), "ok");
    EXPECT_EQ(events, (QStringList{"auth", "failure 1"}));
    EXPECT_EQ(ftp.LastReply().code, 550);
}

// The login event comes after the greeting, only when the user ID or password is missing; a
// connect that fails before or during the login raises no event but its error.
TEST_F(FtpClientTest, LoginEventAndConnectFailures)
{
    ftp.UserID = peer.user();
    ftp.Password = peer.password();
    EXPECT_EQ(outcome([&] { ftp.Connect(); }), "ok");
    EXPECT_EQ(events, QStringList());
    EXPECT_TRUE(ftp.Connected());
    EXPECT_EQ(ftp.CurrentDir(), "257 \"/\" is the current directory.");
    ftp.Disconnect();
    EXPECT_FALSE(ftp.Connected());

    ftp.Password = "wrong";
    EXPECT_EQ(outcome([&] { ftp.Connect(); }), "530 Authentication failed.");
    EXPECT_FALSE(ftp.Connected());

    FtpPeer silent;
    silent.setFaults({"GREETING silent"});
    ftp.Port = silent.port();
    ftp.UserID.clear();
    plat::net::setLimits(kShort);
    EXPECT_EQ(outcome([&] { ftp.Connect(); }),
              "Operation too slow. Less than 1 bytes transferred in the last 1 seconds");
    EXPECT_EQ(events, QStringList());   // no login asked of a host that never greeted
    EXPECT_FALSE(ftp.Connected());
    EXPECT_EQ(peer.verbs(), (QStringList{"USER", "PASS", "PWD", "QUIT", "USER", "PASS"}));
}

// Local names are Windows paths; a file that cannot be opened fails before anything is sent,
// without a failure event.
TEST_F(FtpClientTest, LocalFiles)
{
    ftp.Connect();
    ftp.DoCommand("TYPE I");
    ftp.Upload("C:\\WEB\\INDEX.HTML", "index.html");
    EXPECT_EQ(peer.file("index.html"), "<html>\r\n</html>\r\n");
    events.clear();
    peer.clearLog();
    EXPECT_EQ(outcome([&] { ftp.Upload("missing.html", "missing.html"); }).left(31), "Cannot open file \"missing.html\"");
    EXPECT_EQ(events, QStringList());
    EXPECT_TRUE(peer.commands().isEmpty());
}

} // namespace
