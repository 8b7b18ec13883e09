// The FTP client against a real FTP server on loopback (pyftpdlib, tests/peers/ftpserver.py):
// uploads byte for byte in both orders of data connection and preliminary reply, replies as RFC
// 959 reads them, refusals with their code and text, broken and silent transfers, the hook.
#include <plat/net/ftp.h>
#include <plat/testkit/ftppeer.h>

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ftp = plat::ftp;
namespace net = plat::net;
using lumtest::FtpPeer;

namespace {

class FtpTest : public ::testing::Test {
protected:
    // Ordinary exchanges run under bounds that a busy machine cannot run into; a test of a server
    // that stops answering shortens them just before the call that meets the silence.
    static constexpr net::Limits kGenerous{10000, 1, 10};
    static constexpr net::Limits kShort{2000, 1, 1};

    void SetUp() override
    {
        net::setLoopbackOnly(true);
        net::setLimits(kGenerous);
        net::setProgressHook({});
    }
    void TearDown() override
    {
        net::resetLimits();
        net::setProgressHook({});
    }

    // A client logged in to the peer.
    static std::unique_ptr<ftp::Client> login(const FtpPeer& peer, net::ProgressHook hook = {})
    {
        auto c = std::make_unique<ftp::Client>(std::move(hook));
        c->connect("127.0.0.1", peer.port());
        c->login(peer.user().toLatin1(), peer.password().toLatin1());
        return c;
    }
    static ftp::Reply store(ftp::Client& c, const QByteArray& bytes, const QByteArray& name)
    {
        QBuffer b;
        b.setData(bytes);
        b.open(QIODevice::ReadOnly);
        return c.store(b, name, bytes.size());
    }
    // "code verb: text" of the ReplyError, "transfer: text" of a TransferError, or "ok".
    template <class F>
    static std::string outcome(F f)
    {
        try {
            f();
        } catch (const ftp::ReplyError& e) {
            return std::to_string(e.code()) + ' ' + e.verb().toStdString() + ": " + e.message().toStdString();
        } catch (const net::TransferError& e) {
            return std::string(e.aborted() ? "aborted: " : "transfer: ") + e.message().toStdString();
        }
        return "ok";
    }
    static QByteArray binary(int size)
    {
        QByteArray b(size, '\0');
        auto* g = QRandomGenerator::global();
        for (int i = 0; i < size; ++i)
            b[i] = char(g->bounded(256));
        return b;
    }
};

// Pictures with CR, LF, NUL and high bytes, an empty file and a large one arrive unchanged,
// whichever comes first: the data connection (the server connects while answering PORT) or the
// preliminary reply (the server connects after its 150).
TEST_F(FtpTest, UploadsArriveByteForByteInEitherOrder)
{
    const QByteArray picture = QByteArray("GIF89a\r\n\0\x1a\n\r\r\n\xff\xd8\xff", 17) + binary(5000);
    const QByteArray large = binary(3 * 1024 * 1024 + 7);
    for (const char* portMode : {"ok", "late"}) {
        SCOPED_TRACE(portMode);
        FtpPeer peer;
        peer.makeFolder("public_html");
        peer.setFaults({QStringLiteral("PORT ") + portMode});
        auto c = login(peer);
        EXPECT_EQ(c->command("TYPE L 8").code, 200);
        EXPECT_EQ(c->command("CWD public_html").code, 250);
        EXPECT_EQ(c->command("ALLO 22").code, 202);
        const ftp::Reply r = store(*c, picture, "lm_background.gif");
        EXPECT_EQ(r.code, 226);
        store(*c, QByteArray(), "empty.js");
        store(*c, large, "large.bin");
        EXPECT_EQ(c->quit().code, 221);
        EXPECT_FALSE(c->isConnected());

        EXPECT_EQ(peer.file("public_html/lm_background.gif"), picture);
        EXPECT_EQ(peer.file("public_html/empty.js"), QByteArray());
        EXPECT_EQ(peer.file("public_html/large.bin"), large);
        const QStringList verbs = peer.verbs();
        EXPECT_EQ(verbs, (QStringList{"USER", "PASS", "TYPE", "CWD", "ALLO", "PORT", "STOR", "PORT",
                                      "STOR", "PORT", "STOR", "QUIT"}));
        EXPECT_EQ(peer.commands().value(0), "USER webuser");
        EXPECT_EQ(peer.commands().value(1), "PASS s3cret");
        EXPECT_TRUE(peer.commands().value(5).startsWith("PORT 127,0,0,1,"));
        EXPECT_EQ(peer.commands().value(6), "STOR lm_background.gif");
    }
}

// Multi-line replies end only at their own code and a blank; preliminary replies before the
// greeting and before a final reply are passed over.
TEST_F(FtpTest, RepliesAreReadAsTheRfcSays)
{
    FtpPeer peer;
    peer.setFaults({
        "GREETING reply 120 Ready in a moment\\n220-Welcome\\n220-to the\\n 220 still more\\n220 web host",
        "PWD reply 257-\"/\" is the folder\\n 257 indented\\n226 another code\\n257-not yet\\n257 End",
        "SYST reply 150 Working\\n215 UNIX Type: L8",
        "NOOP reply 200",
    });
    ftp::Client c;
    const ftp::Reply greeting = c.connect("127.0.0.1", peer.port());
    EXPECT_EQ(greeting.code, 220);
    EXPECT_EQ(greeting.text(), "220-Welcome\n220-to the\n 220 still more\n220 web host");
    c.login("webuser", "s3cret");
    const ftp::Reply pwd = c.command("PWD");
    EXPECT_EQ(pwd.code, 257);
    EXPECT_EQ(pwd.lines.size(), 5);
    EXPECT_EQ(pwd.lines.last(), "257 End");
    EXPECT_EQ(c.command("SYST").text(), "215 UNIX Type: L8");
    EXPECT_EQ(c.command("NOOP").text(), "200");
    EXPECT_EQ(c.command("NOOP").code, 200);   // the stream stayed in step
}

// A refused command carries its code and the server's text; the connection goes on.
TEST_F(FtpTest, RefusalsCarryTheReplyAndKeepTheConnection)
{
    FtpPeer peer;
    peer.makeFolder("public_html");
    peer.setFaults({
        "TYPE reply 504 Unsupported type.",
        "MKD reply 550-Cannot create folder\\n550 Folder exists",
        "CWD reply 502 Command not implemented.",
        "ALLO reply 500 ALLO not understood.",
        "PORT reply 425 Can't open data connection.",
        "PORT ok",
        "STOR reply 553 Not allowed.",
        "STOR reply 425 Can't open data connection.",
        "STOR ok",
    });
    auto c = login(peer);
    EXPECT_EQ(outcome([&] { c->command("TYPE L 8"); }), "504 TYPE: 504 Unsupported type.");
    EXPECT_EQ(outcome([&] { c->command("MKD images"); }), "550 MKD: 550-Cannot create folder\n550 Folder exists");
    EXPECT_EQ(outcome([&] { c->command("CWD public_html"); }), "502 CWD: 502 Command not implemented.");
    EXPECT_EQ(outcome([&] { c->command("ALLO 100"); }), "500 ALLO: 500 ALLO not understood.");
    EXPECT_EQ(c->exchange("ALLO 100").code, 500);   // exchange() leaves the judgement to the caller
    EXPECT_EQ(outcome([&] { store(*c, "x", "a.txt"); }), "425 PORT: 425 Can't open data connection.");
    EXPECT_EQ(outcome([&] { store(*c, "x", "a.txt"); }), "553 STOR: 553 Not allowed.");
    EXPECT_EQ(outcome([&] { store(*c, "x", "a.txt"); }), "425 STOR: 425 Can't open data connection.");
    EXPECT_TRUE(c->isConnected());
    EXPECT_EQ(outcome([&] { store(*c, "stored", "a.txt"); }), "ok");
    EXPECT_EQ(peer.file("a.txt"), "stored");
}

TEST_F(FtpTest, LoginRefusals)
{
    FtpPeer peer;
    ftp::Client c;
    c.connect("127.0.0.1", peer.port());
    EXPECT_EQ(outcome([&] { c.login("webuser", "wrong"); }), "530 PASS: 530 Authentication failed.");
    // An empty user ID goes out as it is and the server refuses it.
    EXPECT_EQ(outcome([&] { c.login("", ""); }), "501 USER: 501 Syntax error: command needs an argument.");
    EXPECT_EQ(outcome([&] { c.login("webuser", "s3cret"); }), "ok");

    FtpPeer busy;
    busy.setFaults({"GREETING reply 421 Too many connections."});
    ftp::Client d;
    EXPECT_EQ(outcome([&] { d.connect("127.0.0.1", busy.port()); }), "421 : 421 Too many connections.");
    EXPECT_FALSE(d.isConnected());
}

// A data connection the server cuts short is a failure even when the server then says 226; the
// server's own refusal is reported when it gives one, and a final reply that is no completion
// fails even after the whole file went. Either way the next upload works.
TEST_F(FtpTest, DataConnectionClosedEarly)
{
    const QByteArray big = binary(8 * 1024 * 1024);
    FtpPeer peer;
    peer.setFaults({"STOR cut 1000 226 Transfer complete.", "STOR cut 1000",
                    "STOR cut 65536 350 Requested file action pending further information.", "STOR ok"});
    auto c = login(peer);
    c->command("TYPE I");
    const std::string lied = outcome([&] { store(*c, big, "a.bin"); });
    EXPECT_EQ(lied.rfind("transfer: The data connection closed before the whole file was sent: ", 0), 0u) << lied;
    EXPECT_EQ(outcome([&] { store(*c, big, "b.bin"); }), "426 STOR: 426 Connection closed; transfer aborted.");
    // The whole file sent, but the final reply is no completion: not stored.
    EXPECT_EQ(outcome([&] { store(*c, big.left(65536), "d.bin"); }),
              "350 STOR: 350 Requested file action pending further information.");
    EXPECT_EQ(outcome([&] { store(*c, big, "c.bin"); }), "ok");
    EXPECT_TRUE(peer.file("c.bin") == big);
}

// A server that stops answering holds no call longer than the low-speed bound; the connection
// is then closed and later calls fail at once.
TEST_F(FtpTest, SilentServerEndsInTheBound)
{
    const struct {
        QStringList faults;
        std::function<void(ftp::Client&)> call;
    } cases[] = {
        {{"GREETING silent"}, {}},
        {{"PWD silent"}, [](ftp::Client& c) { c.command("PWD"); }},
        {{"STOR silent"}, [](ftp::Client& c) { store(c, "x", "a"); }},
        {{"STOR hold"}, [](ftp::Client& c) { store(c, "x", "a"); }},
        {{"PORT late", "STOR reply 150 Opening, but never connecting"}, [](ftp::Client& c) { store(c, "x", "a"); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.faults.join(" / ").toStdString());
        FtpPeer peer;
        peer.setFaults(k.faults);
        ftp::Client c;
        net::setLimits(kGenerous);
        if (k.call) {
            c.connect("127.0.0.1", peer.port());
            c.login("webuser", "s3cret");
        }
        net::setLimits(kShort);
        QElapsedTimer t;
        t.start();
        const std::string result = k.call ? outcome([&] { k.call(c); })
                                          : outcome([&] { c.connect("127.0.0.1", peer.port()); });
        EXPECT_EQ(result, "transfer: Operation too slow. Less than 1 bytes transferred in the last 1 seconds");
        EXPECT_LT(t.elapsed(), 4000);
        EXPECT_FALSE(c.isConnected());
        EXPECT_EQ(outcome([&] { c.command("NOOP"); }), "transfer: Not connected");
    }
}

// The hook is served while the client waits, and stops it when asked; a stopped client opens
// no connection.
TEST_F(FtpTest, ProgressHookServesAndStops)
{
    FtpPeer peer;
    peer.setFaults({"PWD delay 1", "CWD delay 30"});
    int calls = 0;
    bool stop = false;
    QElapsedTimer t;
    auto c = login(peer, [&](qint64, qint64) {
        ++calls;
        return !stop && !(t.isValid() && t.elapsed() > 200);
    });
    calls = 0;
    EXPECT_EQ(c->command("PWD").code, 257);
    EXPECT_GT(calls, 10);
    t.start();
    EXPECT_EQ(outcome([&] { c->command("CWD /"); }), "aborted: Transfer aborted");
    EXPECT_LT(t.elapsed(), 10000);   // far less than the 30 seconds the reply would take
    EXPECT_FALSE(c->isConnected());

    stop = true;
    peer.clearLog();
    ftp::Client d([&](qint64, qint64) { return !stop; });
    EXPECT_EQ(outcome([&] { d.connect("127.0.0.1", peer.port()); }), "aborted: Transfer aborted");
    QThread::msleep(100);
    EXPECT_TRUE(peer.commands().isEmpty());
}

// A stop asked for while a file is on its way does not cut the remote file short: the server
// emptied its copy at STOR, so the file is sent whole and answered, and the next exchange stops.
TEST_F(FtpTest, StopDuringAnUploadFinishesTheFile)
{
    FtpPeer peer;
    bool stop = false;
    auto c = login(peer, [&](qint64 done, qint64 total) {
        if (total > 0 && done > 0)
            stop = true;   // the data of the file is flowing
        return !stop;
    });
    c->command("TYPE L 8");
    const QByteArray bytes = binary(16 * 1024 * 1024);
    EXPECT_EQ(outcome([&] { store(*c, bytes, "big.bin"); }), "ok");
    EXPECT_TRUE(stop);
    EXPECT_EQ(peer.file("big.bin").size(), bytes.size());
    EXPECT_TRUE(peer.file("big.bin") == bytes);
    EXPECT_EQ(outcome([&] { c->command("PWD"); }), "aborted: Transfer aborted");
    EXPECT_FALSE(c->isConnected());
}

// A stop asked for once STOR is sent still lets the file go whole, but a server that then keeps
// its word back is waited for only the grace after the stop, not the low-speed window: one that
// never answers the STOR, and one that takes the whole file and never says so.
TEST_F(FtpTest, AfterAStopAnUnansweredStoreWaitsOnlyTheGrace)
{
    const QByteArray bytes = binary(100 * 1024);
    const struct { const char* fault; bool arrives; } cases[] = {
        {"STOR silent", false},
        {"STOR hold", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.fault);
        FtpPeer peer;
        peer.setFaults({k.fault});
        // Only the STOR's exchange knows the file's size: the stop comes once STOR is sent.
        auto c = login(peer, [](qint64, qint64 total) { return total < 0; });
        c->command("TYPE L 8");
        net::setLimits({10000, 1, 60, 2000});
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(outcome([&] { store(*c, bytes, "a.bin"); }), "aborted: Transfer aborted");
        EXPECT_LT(t.elapsed(), 20000);   // the low-speed window alone would take 60 seconds
        EXPECT_FALSE(c->isConnected());
        if (k.arrives) {
            QElapsedTimer w;
            w.start();
            while (peer.file("a.bin") != bytes && w.elapsed() < 10000)
                QThread::msleep(20);
            EXPECT_TRUE(peer.file("a.bin") == bytes);
        }
    }
}

// Sizes reach the hook during an upload.
TEST_F(FtpTest, UploadReportsItsProgress)
{
    FtpPeer peer;
    qint64 lastTotal = 0, lastDone = 0;
    auto c = login(peer, [&](qint64 done, qint64 total) {
        if (total > 0) {
            lastTotal = total;
            lastDone = done;
        }
        return true;
    });
    store(*c, binary(2 * 1024 * 1024), "p.bin");
    EXPECT_EQ(lastTotal, 2 * 1024 * 1024);
    EXPECT_GE(lastDone, 1024 * 1024);
}

// Text that would smuggle a second command is refused before anything is sent; names outside
// loopback are refused by the test guard before they are resolved.
TEST_F(FtpTest, UnsafeInputIsRefused)
{
    FtpPeer peer;
    auto c = login(peer);
    EXPECT_EQ(outcome([&] { c->command("CWD x\r\nDELE index.html"); }),
              "transfer: A command may not hold a line break (CWD)");
    EXPECT_EQ(outcome([&] { c->login("webuser\nDELE x", "p"); }),
              "transfer: A command may not hold a line break (USER)");
    EXPECT_EQ(peer.verbs(), (QStringList{"USER", "PASS"}));

    const int refused = net::refusedConnections();
    ftp::Client d;
    EXPECT_EQ(outcome([&] { d.connect("ftp.example.org", 21); }),
              "transfer: Connection to ftp.example.org refused: only loopback is allowed");
    EXPECT_EQ(net::refusedConnections(), refused + 1);
}

// Only the server may open the data connection: another address that connects first is turned
// away and the upload goes on with the server's connection.
TEST_F(FtpTest, DataConnectionFromAnotherAddressIsTurnedAway)
{
    FtpPeer peer;
    peer.setFaults({"PORT late", "STOR delay 1"});
    int intruder = -1;
    bool intruderDone = false;
    auto c = login(peer, [&](qint64, qint64) {
        if (intruderDone)
            return true;
        for (const QByteArray& line : peer.commands()) {
            if (!line.startsWith("PORT "))
                continue;
            const QList<QByteArray> p = line.mid(5).split(',');
            sockaddr_in from{}, to{};
            from.sin_family = to.sin_family = AF_INET;
            ::inet_pton(AF_INET, "127.0.0.2", &from.sin_addr);
            ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
            to.sin_port = htons(uint16_t(p[4].toInt() * 256 + p[5].toInt()));
            intruder = ::socket(AF_INET, SOCK_STREAM, 0);
            ::bind(intruder, reinterpret_cast<sockaddr*>(&from), sizeof from);
            ::connect(intruder, reinterpret_cast<sockaddr*>(&to), sizeof to);
            ::send(intruder, "junk", 4, MSG_NOSIGNAL);
            intruderDone = true;
        }
        return true;
    });
    EXPECT_EQ(store(*c, "the real page", "index.html").code, 226);
    EXPECT_TRUE(intruderDone);
    EXPECT_EQ(peer.file("index.html"), "the real page");
    char buf[8];
    EXPECT_LE(::recv(intruder, buf, sizeof buf, 0), 0);   // closed on it
    ::close(intruder);
}

// Faults changed while the peer runs take effect at its next command, even when the new fault
// file has the size and time stamp of the old one (a coarse file-system clock gives two quick
// writes one time stamp).
TEST_F(FtpTest, PeerFaultsChangedWhileItRuns)
{
    const QDateTime stamp = QDateTime::currentDateTime().addSecs(-10);
    auto setFaults = [](const FtpPeer& peer, const QString& line, const QDateTime& at) {
        peer.setFaults({line});
        QFile f(peer.faultPath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(at, QFileDevice::FileModificationTime));
    };
    FtpPeer peer;
    setFaults(peer, "NOOP reply 200 first", stamp);
    auto c = login(peer);
    EXPECT_EQ(c->command("NOOP").text(), "200 first");
    setFaults(peer, "NOOP reply 200 again", stamp);
    EXPECT_EQ(c->command("NOOP").text(), "200 again");
}

TEST(FtpPortArgument, Encoding)
{
    EXPECT_EQ(ftp::portArgument("127.0.0.1", 1234), "127,0,0,1,4,210");
    EXPECT_EQ(ftp::portArgument("10.20.30.40", 65535), "10,20,30,40,255,255");
}

} // namespace
