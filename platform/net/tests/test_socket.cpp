// TCP connections for our own clients, against peers on loopback played by the test itself:
// connect, lines, the low-speed bound on a silent peer, the hook, the active-mode listener.
#include <plat/net/socket.h>

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <unistd.h>

namespace net = plat::net;

namespace {

// A plain blocking listener on 127.0.0.1, standing in for a server.
class Peer {
public:
    explicit Peer(int backlog = 4)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, backlog);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~Peer()
    {
        for (int c : conns_)
            ::close(c);
        ::close(fd_);
    }
    int port() const { return port_; }
    // The next connection (already queued by the kernel).
    int accept()
    {
        const int c = ::accept(fd_, nullptr, nullptr);
        conns_.push_back(c);
        return c;
    }
    // Whether a connection waits to be accepted.
    bool pending() const
    {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 50) > 0;
    }
    static void send(int fd, const QByteArray& bytes) { ::send(fd, bytes.constData(), bytes.size(), MSG_NOSIGNAL); }
    static QByteArray receive(int fd)
    {
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        return n > 0 ? QByteArray(buf, n) : QByteArray();
    }

private:
    int fd_ = -1;
    int port_ = 0;
    std::vector<int> conns_;
};

class SocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        net::setLoopbackOnly(true);
        net::setLimits({500, 1, 1});
        net::setProgressHook({});
    }
    void TearDown() override
    {
        net::resetLimits();
        net::setProgressHook({});
    }
    // The text of the TransferError `f` throws, "aborted: " before an aborted one.
    template <class F>
    static std::string failure(F f)
    {
        try {
            f();
        } catch (const net::TransferError& e) {
            return (e.aborted() ? "aborted: " : "") + e.message().toStdString();
        }
        return "no failure";
    }
};

TEST_F(SocketTest, LinesBothWaysAndTheEndOfTheStream)
{
    Peer peer;
    net::Meter meter;
    net::Socket s = net::Socket::connectTo("127.0.0.1", peer.port(), meter);
    const int server = peer.accept();
    EXPECT_EQ(s.peerAddress(), "127.0.0.1");
    EXPECT_EQ(s.peerPort(), peer.port());

    // A multi-line reply arriving in pieces, a bare LF, and a last line without a break.
    Peer::send(server, "220-Welcome\r\n220 rea");
    EXPECT_EQ(s.readLine(meter), "220-Welcome\r\n");
    Peer::send(server, "dy\r\n331 x\nrest");
    EXPECT_EQ(s.readLine(meter), "220 ready\r\n");
    EXPECT_EQ(s.readLine(meter), "331 x\n");
    s.writeAll("USER anonymous\r\n", meter);
    EXPECT_EQ(Peer::receive(server), "USER anonymous\r\n");
    ::shutdown(server, SHUT_WR);
    EXPECT_EQ(s.readLine(meter), "rest");
    EXPECT_EQ(s.readLine(meter), "");
    EXPECT_EQ(s.readSome(10, meter), "");
    EXPECT_EQ(meter.done(), qint64(sizeof("220-Welcome\r\n220 ready\r\n331 x\nrest") - 1 + 16));
}

TEST_F(SocketTest, SilentPeerEndsInTheLowSpeedBound)
{
    Peer peer;
    net::Meter connecting;
    net::Socket s = net::Socket::connectTo("127.0.0.1", peer.port(), connecting);
    peer.accept();
    // The low-speed clock of the read starts with its own Meter, next to the stopwatch.
    int ticks = 0;
    QElapsedTimer t;
    net::Meter meter([&](qint64, qint64) { ++ticks; return true; });
    t.start();
    EXPECT_EQ(failure([&] { s.readLine(meter); }),
              "Operation too slow. Less than 1 bytes transferred in the last 1 seconds");
    EXPECT_GE(t.elapsed(), 900);
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_GT(ticks, 20);   // the window was served all the while
}

// A trickle above the limit keeps the exchange alive for longer than the window; a pause longer
// than the window ends it. The peer sends a byte each time the reader's hook is asked (many times
// a second, far above the limit) for one and a half windows, then stops: a busy machine that
// slows the reader slows the trickle with it.
TEST_F(SocketTest, LowSpeedIsMeasuredOverTheLastWindow)
{
    net::setLimits({500, 8, 2});
    Peer peer;
    net::Meter connecting;
    net::Socket s = net::Socket::connectTo("127.0.0.1", peer.port(), connecting);
    const int server = peer.accept();
    QElapsedTimer clock;
    qint64 sent = 0, stoppedAt = -1;
    net::Meter meter([&](qint64, qint64) {
        if (stoppedAt < 0 && clock.elapsed() >= 3000)
            stoppedAt = clock.elapsed();
        if (stoppedAt < 0) {
            Peer::send(server, "x");
            ++sent;
        }
        return stoppedAt < 0 || clock.elapsed() - stoppedAt < 3 * 2000;   // a bound, not a hang
    });
    clock.start();
    qint64 got = 0;
    EXPECT_EQ(failure([&] {
                  for (QByteArray b; !(b = s.readSome(100, meter)).isEmpty();)
                      got += b.size();
              }),
              "Operation too slow. Less than 8 bytes transferred in the last 2 seconds");
    ASSERT_GE(stoppedAt, 0) << "the trickle was cut short after " << clock.elapsed() << " ms";
    EXPECT_EQ(got, sent);
}

TEST_F(SocketTest, TheHookAbortsAWaitAndPreventsAConnect)
{
    Peer peer;
    int calls = 0;
    net::setProgressHook([&](qint64, qint64) { return ++calls < 5; });
    net::Meter meter;
    net::Socket s = net::Socket::connectTo("127.0.0.1", peer.port(), meter);
    peer.accept();
    EXPECT_EQ(failure([&] { s.readLine(meter); }), "aborted: Transfer aborted");
    EXPECT_EQ(calls, 5);

    // Once the hook says stop, no connection is even opened.
    net::Meter after;
    EXPECT_EQ(failure([&] { net::Socket::connectTo("127.0.0.1", peer.port(), after); }),
              "aborted: Transfer aborted");
    EXPECT_FALSE(peer.pending());
}

TEST_F(SocketTest, ConnectFailures)
{
    int closedPort = 0;
    {
        Peer gone;
        closedPort = gone.port();
    }
    net::Meter meter;
    EXPECT_EQ(failure([&] { net::Socket::connectTo("127.0.0.1", closedPort, meter); }),
              "Failed to connect to 127.0.0.1 port " + std::to_string(closedPort) + ": Connection refused");

    // Outside loopback: refused before the name is resolved or a packet sent, and counted.
    const int before = net::refusedConnections();
    EXPECT_EQ(failure([&] { net::Socket::connectTo("192.0.2.1", 21, meter); }),
              "Connection to 192.0.2.1 refused: only loopback is allowed");
    EXPECT_EQ(failure([&] { net::Socket::connectTo("ftp.example.com", 21, meter); }),
              "Connection to ftp.example.com refused: only loopback is allowed");
    EXPECT_EQ(net::refusedConnections(), before + 2);

    // A server whose queue is full never completes the handshake: the connect time-out ends it.
    Peer full(0);
    std::vector<net::Socket> fillers;
    for (int i = 0; i < 4; ++i) {
        try {
            net::setLimits({200, 1, 1});
            fillers.push_back(net::Socket::connectTo("127.0.0.1", full.port(), meter));
        } catch (const net::TransferError&) {
            break;
        }
    }
    QElapsedTimer t;
    t.start();
    const std::string text = failure([&] { net::Socket::connectTo("127.0.0.1", full.port(), meter); });
    EXPECT_EQ(text.rfind("Connection timed out after ", 0), 0u) << text;
    EXPECT_LT(t.elapsed(), 1500);
}

// Active mode: the client listens beside its control connection; the server's data connection
// and its reply may come in either order.
TEST_F(SocketTest, ListenerBesideTheControlConnection)
{
    Peer peer;
    net::Meter meter;
    net::Socket control = net::Socket::connectTo("localhost", peer.port(), meter);
    const int server = peer.accept();
    net::Socket listener = net::Socket::listenBeside(control);
    EXPECT_EQ(listener.localAddress(), control.localAddress());
    EXPECT_NE(listener.localPort(), 0);

    // Reply first.
    Peer::send(server, "150 Opening data connection\r\n");
    EXPECT_EQ(net::Socket::waitReadable({&control, &listener}, meter), 0);
    EXPECT_EQ(control.readLine(meter), "150 Opening data connection\r\n");

    // Data connection first.
    net::Meter serverSide;
    net::Socket serverData = net::Socket::connectTo(listener.localAddress(), listener.localPort(), serverSide);
    EXPECT_EQ(net::Socket::waitReadable({&control, &listener}, meter), 1);
    net::Socket data = listener.accept(meter);
    data.writeAll(QByteArray(100000, 'x'), meter);
    data.close();
    qint64 got = 0;
    for (QByteArray b; !(b = serverData.readSome(1 << 16, serverSide)).isEmpty();)
        got += b.size();
    EXPECT_EQ(got, 100000);

    // Nobody connects: the connect time-out ends the wait.
    EXPECT_EQ(failure([&] { listener.accept(meter); }), "The server did not connect within 500 milliseconds");
}

} // namespace
