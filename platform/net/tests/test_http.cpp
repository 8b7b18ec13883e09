// The HTTP client against a real server on loopback (tests/peers/httpserver.py).
#include <plat/net/http.h>

#include <plat/testkit/httppeer.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using lumtest::HttpPeer;
namespace http = plat::http;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

http::Options http10()
{
    http::Options o;
    o.http10 = true;
    return o;
}
http::Options toFile(const QString& path)
{
    http::Options o;
    o.bodyFile = path;
    return o;
}
http::Options viaProxy(const QString& host, int port)
{
    http::Options o = http10();
    o.proxyHost = host;
    o.proxyPort = port;
    return o;
}
http::Options withHook(const http::ProgressHook& hook)
{
    http::Options o;
    o.progress = hook;
    return o;
}

// Environment proxy variables set for one test, restored afterwards.
class ProxyEnvironment {
public:
    explicit ProxyEnvironment(const QByteArray& proxy)
    {
        for (const char* name : kNames) {
            saved_.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qputenv(name, QByteArray(name).toLower().contains("no_proxy") ? "127.0.0.1,localhost" : proxy);
        }
    }
    ~ProxyEnvironment()
    {
        for (const auto& s : saved_) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

private:
    static constexpr const char* kNames[] = {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY",
                                             "no_proxy", "NO_PROXY"};
    struct Saved { const char* name; QByteArray value; bool set; };
    QList<Saved> saved_;
};

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        http::setLoopbackOnly(true);
        http::setLimits({2000, 1, 2});
        http::setProgressHook({});
    }
    void TearDown() override { http::setLimits(http::Limits{}); }

    QByteArray url(const char* path) const
    {
        return "http://" + server.address().toLatin1() + path;
    }

    HttpPeer server;
    QTemporaryDir dir;
};

TEST_F(HttpTest, RequestLineStatusHeadersAndBody)
{
    server.setFixture("a.php", "hello\r\nworld");
    const http::Reply r10 = http::get(url("/a.php?x=1,2&y=%41"), http10());
    EXPECT_EQ(r10.status, 200);
    EXPECT_EQ(r10.statusLine, "HTTP/1.0 200 OK");
    EXPECT_EQ(r10.header("content-length"), "12");
    EXPECT_TRUE(r10.rawHeader.startsWith("HTTP/1.0 200 OK\r\n"));
    EXPECT_EQ(r10.body, "hello\r\nworld");

    http::get(url("/a.php"));
    // Dot segments are sent as given, not folded.
    http::get(url("/x/../a.php"), http10());
    const QList<QByteArray> expected = {"GET /a.php?x=1,2&y=%41 HTTP/1.0", "GET /a.php HTTP/1.1",
                                        "GET /x/../a.php HTTP/1.0"};
    EXPECT_EQ(server.requests(), expected);
}

TEST_F(HttpTest, ErrorStatusIsAReplyNotAFailure)
{
    const http::Reply r = http::get(url("/missing.php"), http10());
    EXPECT_EQ(r.status, 404);
    EXPECT_TRUE(r.body.contains("Not Found"));

    const QString target = dir.path() + "/page.txt";
    const http::Reply f = http::get(url("/missing.php"), toFile(target));
    EXPECT_EQ(f.status, 404);
    EXPECT_TRUE(f.body.isEmpty());
    EXPECT_TRUE(readAll(target).contains("Not Found"));
}

// The environment's proxy variables are never used: without a proxy the request goes straight
// to the server, with one it goes to the proxy even when no_proxy names the target.
TEST_F(HttpTest, ProxyIsAlwaysExplicit)
{
    HttpPeer proxy;
    server.setFixture("c.php", "direct");
    proxy.setFixture("c.php", "proxied");
    ProxyEnvironment env("http://" + proxy.address().toLatin1());

    EXPECT_EQ(http::get(url("/c.php"), http10()).body, "direct");
    EXPECT_TRUE(proxy.requests().isEmpty());

    const http::Reply r = http::get(url("/c.php?p=1"), viaProxy("127.0.0.1", proxy.port()));
    EXPECT_EQ(r.body, "proxied");
    EXPECT_EQ(proxy.requests(),
              QList<QByteArray>{"GET " + url("/c.php?p=1") + " HTTP/1.0"});
    EXPECT_EQ(server.requests(), QList<QByteArray>{"GET /c.php HTTP/1.0"});
}

// A proxy port outside the valid range fails the request, naming the port; nothing is sent.
TEST_F(HttpTest, ProxyPortOutOfRangeFails)
{
    HttpPeer proxy;
    for (const int port : {65536, 70000, -1, -80}) {
        SCOPED_TRACE(port);
        try {
            http::get(url("/c.php"), viaProxy("127.0.0.1", port));
            ADD_FAILURE() << "no failure";
        } catch (const http::TransferError& e) {
            EXPECT_EQ(e.message().toStdString(), "Invalid proxy port " + std::to_string(port));
        }
    }
    EXPECT_TRUE(proxy.requests().isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
    // Without a proxy the proxy port plays no part.
    server.setFixture("c.php", "direct");
    http::Options o = http10();
    o.proxyPort = 70000;
    EXPECT_EQ(http::get(url("/c.php"), o).body, "direct");
}

TEST_F(HttpTest, BodyFileIsReplacedOnlyAfterACompleteTransfer)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    all += "\r\n\n\r" + QByteArray(5000, 'x');
    server.setFixture("b.php", all);
    const QString target = dir.path() + "/_chdown.txt";

    http::get(url("/b.php"), toFile(target));
    EXPECT_EQ(readAll(target), all);

    // Each failure leaves the previous file as it was and no temporary file behind.
    const struct { const char* mode; } faults[] = {{"close"}, {"drop"}, {"silent"}};
    for (const auto& f : faults) {
        SCOPED_TRACE(f.mode);
        server.setFault("b.php", {f.mode});
        EXPECT_THROW(http::get(url("/b.php"), toFile(target)), http::TransferError);
        EXPECT_EQ(readAll(target), all);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"_chdown.txt"});
    }

    // A read-only file is not replaced (as on Windows), even by root.
    server.setFault("b.php", {"ok"});
    ::chmod(QFile::encodeName(target).constData(), 0444);
    try {
        http::get(url("/b.php"), toFile(target));
        ADD_FAILURE() << "read-only file replaced";
    } catch (const http::TransferError& e) {
        EXPECT_TRUE(e.message().contains("Access is denied.")) << e.what();
    }
    EXPECT_EQ(readAll(target), all);
}

TEST_F(HttpTest, SilentServerEndsInTheLowSpeedLimit)
{
    server.setFault("s.php", {"silent"});
    QElapsedTimer t;
    t.start();
    try {
        http::get(url("/s.php"));
        ADD_FAILURE() << "no failure";
    } catch (const http::TransferError& e) {
        EXPECT_FALSE(e.aborted());
        EXPECT_TRUE(e.message().contains("too slow")) << e.what();
    }
    EXPECT_LT(t.elapsed(), 6000);
}

TEST_F(HttpTest, NoServerFailsWithTheLibraryText)
{
    // A port that was just free: nothing listens on it.
    int closedPort = 0;
    {
        HttpPeer gone;
        closedPort = gone.port();
    }
    try {
        http::get("http://127.0.0.1:" + QByteArray::number(closedPort) + "/x.php");
        ADD_FAILURE() << "no failure";
    } catch (const http::TransferError& e) {
        EXPECT_TRUE(e.message().contains("onnect")) << e.what();
    }
}

TEST_F(HttpTest, ProgressHookRunsWhileWaitingAndCanAbort)
{
    server.setFixture("d.php", "0123456789");
    server.setFault("d.php", {"drip 0.1"});
    int calls = 0;
    qint64 last = 0;
    const http::Reply r = http::get(url("/d.php"), withHook([&](qint64 got, qint64) {
                                                        ++calls;
                                                        last = got;
                                                        return true;
                                                    }));
    EXPECT_EQ(r.body, "0123456789");
    EXPECT_GT(calls, 10);   // the body takes a second; the hook runs many times a second
    EXPECT_GT(last, 0);     // it saw the body arrive

    // The global hook is used when a request brings none; returning false aborts.
    const QString target = dir.path() + "/aborted.txt";
    int seen = 0;
    http::setProgressHook([&](qint64, qint64) { return ++seen < 5; });
    try {
        http::get(url("/d.php"), toFile(target));
        ADD_FAILURE() << "not aborted";
    } catch (const http::TransferError& e) {
        EXPECT_TRUE(e.aborted());
    }
    http::setProgressHook({});
    EXPECT_EQ(seen, 5);
    EXPECT_FALSE(QFile::exists(target));
}

// A caller that wants a 2xx reply gets a failure naming the status line; a body file stays as it
// was, and the error page's body is not even read.
TEST_F(HttpTest, ErrorStatusFailsWhenAsked)
{
    server.setFixture("e.php", "fresh");
    const QString target = dir.path() + "/_chdown.txt";
    http::Options o = toFile(target);
    o.http10 = true;
    o.failOnErrorStatus = true;
    http::get(url("/e.php"), o);
    EXPECT_EQ(readAll(target), "fresh");
    server.setFixture("e.php", "never stored");
    for (const QByteArray& mode : {QByteArray("404"), QByteArray("drip 5")}) {
        SCOPED_TRACE(mode.constData());
        server.setFault("e.php", {QString::fromLatin1(mode)});
        if (mode == "drip 5")
            server.setFault("missing.php", {"drip 5"});
        QElapsedTimer t;
        t.start();
        try {
            http::get(url(mode == "404" ? "/e.php" : "/missing.php"), o);
            ADD_FAILURE() << "no failure";
        } catch (const http::TransferError& e) {
            EXPECT_EQ(e.message(), "The server answered HTTP/1.0 404 Not Found");
            EXPECT_EQ(e.status(), 404);
            EXPECT_FALSE(e.aborted());
        }
        EXPECT_LT(t.elapsed(), 1000);   // a dripping error page is not waited for
        EXPECT_EQ(readAll(target), "fresh");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"_chdown.txt"});
    }
}

// Stages and packets of a request, in order, for the status lines and byte counts of a program.
TEST_F(HttpTest, StagesAndPackets)
{
    QStringList seen;
    http::Options o = http10();
    o.onStage = [&](http::Stage s) {
        static const char* names[] = {"resolved", "connected", "connect failed", "disconnected"};
        seen << names[int(s)];
    };
    o.onPacket = [&](qint64 received, qint64 total) { seen << QStringLiteral("%1/%2").arg(received).arg(total); };

    server.setFixture("p.php", "abc");
    server.setFault("p.php", {"drip 0.05"});
    http::get(url("/p.php"), o);
    EXPECT_EQ(seen, (QStringList{"resolved", "connected", "1/3", "2/3", "3/3", "disconnected"}));

    // A broken connection still disconnects; a refused one never connected.
    seen.clear();
    server.setFault("p.php", {"drop"});
    EXPECT_THROW(http::get(url("/p.php"), o), http::TransferError);
    EXPECT_EQ(seen, (QStringList{"resolved", "connected", "disconnected"}));
    int closedPort = 0;
    {
        HttpPeer gone;
        closedPort = gone.port();
    }
    seen.clear();
    EXPECT_THROW(http::get("http://127.0.0.1:" + QByteArray::number(closedPort) + "/x", o), http::TransferError);
    EXPECT_EQ(seen, (QStringList{"resolved", "connect failed"}));
    seen.clear();
    EXPECT_THROW(http::get("http://192.0.2.1/x", o), http::TransferError);
    EXPECT_EQ(seen, QStringList{"connect failed"});
}

// The hook is asked before anything is sent: after a quit request no request starts.
TEST_F(HttpTest, NoRequestStartsWhenTheHookSaysStop)
{
    server.setFixture("q.php", "x");
    http::Options o = http10();
    o.progress = [](qint64, qint64) { return false; };
    try {
        http::get(url("/q.php"), o);
        ADD_FAILURE() << "not aborted";
    } catch (const http::TransferError& e) {
        EXPECT_TRUE(e.aborted());
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HttpTest, LoopbackGuardRefusesEveryOtherAddress)
{
    const int before = http::refusedConnections();
    EXPECT_THROW(http::get("http://192.0.2.1/x.php"), http::TransferError);
    EXPECT_THROW(http::get(url("/x.php"), viaProxy("192.168.0.1", 80)),
                 http::TransferError);
    EXPECT_THROW(http::get("http://www.example.com/x.php"), http::TransferError);
    EXPECT_EQ(http::refusedConnections(), before + 3);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(HttpEncode, OnlyBytesThatCannotStandInARequestLine)
{
    const struct { QByteArray in, out; } cases[] = {
        {"params=123,churches", "params=123,churches"},
        {"params=a b&c,assembly", "params=a%20b&c,assembly"},
        {"params=50%25 off", "params=50%25%20off"},     // already encoded: kept
        {"x#y\t\r\n\x7f", "x%23y%09%0D%0A%7F"},
        {"M\xfcller", "M%FCller"},
        {"/dir/s.php?a=<\"{|}>'", "/dir/s.php?a=<\"{|}>'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(http::encodeRequestText(c.in), c.out) << c.in.constData();
}

} // namespace
