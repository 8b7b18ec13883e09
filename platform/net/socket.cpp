/*
 * Implements Meter and Socket over POSIX non-blocking sockets. Every wait runs through pollLoop,
 * which polls in steps of at most 25 ms and calls Meter::pulse after each step. That pulse asks
 * the progress hook and, except in connects and accepts, checks the low-speed floor. fill and
 * writeAll feed the bytes they move into the Meter's SpeedFloor. Socket keeps its own read buffer
 * and end-of-stream flag, so readLine and waitReadable see data already received before they poll
 * again.
 */
#include <plat/net/socket.h>

#include <QFile>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace plat::net {

namespace {

// Smallest gap between two hook calls from pulse. A step ending 5 ms after the last pulse is
// skipped; one ending 20 ms after it runs.
constexpr int kPulseMs = 20;
// One recv reads at most this many bytes into a stack block.
constexpr qint64 kReadBlock = 64 * 1024;

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Polls until one of `fds` is ready or `boundMs` has passed (a negative bound: none but the
// meter's). Returns the ready index, or -1 when the bound passed.
int pollLoop(std::vector<pollfd>& fds, Meter& meter, int boundMs, bool measureSpeed,
             void (Meter::*pulse)(bool))
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // Without a bound each step is 25 ms. With a bound it is the time left, capped at 25 ms.
        // For example, boundMs 30000 with 29990 elapsed gives 10, so the loop does not overshoot
        // the bound.
        int step = 25;
        if (boundMs >= 0)
            step = int(qBound(qint64(0), qint64(boundMs) - waited.elapsed(), qint64(25)));
        for (pollfd& p : fds)
            p.revents = 0;
        const int r = ::poll(fds.data(), nfds_t(fds.size()), step);
        // A poll interrupted by a signal counts as an empty step. Any other failure throws.
        if (r < 0 && errno != EINTR)
            throw TransferError(QStringLiteral("Waiting on the connection failed: %1").arg(systemText(errno)));
        (meter.*pulse)(measureSpeed);
        // The hook was asked before ready data is reported, so a stop request wins over data that
        // has just arrived.
        if (r > 0)
            for (size_t i = 0; i < fds.size(); ++i)
                if (fds[i].revents)
                    return int(i);
        // Checked after empty steps too. A bound of 0 polls once with no wait, then returns -1.
        if (boundMs >= 0 && waited.elapsed() >= boundMs)
            return -1;
    }
}

QByteArray addressText(const sockaddr_storage& a, socklen_t len)
{
    // NI_NUMERICHOST gives the address as text without a name lookup. Failure yields an empty
    // array.
    char host[NI_MAXHOST] = {0};
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&a), len, host, sizeof host, nullptr, 0,
                      NI_NUMERICHOST) != 0)
        return {};
    return QByteArray(host);
}

int portOf(const sockaddr_storage& a)
{
    if (a.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
    if (a.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
    return 0;
}

} // namespace

Meter::Meter(ProgressHook own, qint64 total) : own_(std::move(own)), total_(total)
{
    clock_.start();
}

void Meter::add(qint64 bytes)
{
    // Zero or negative counts change neither the total nor the floor.
    if (bytes <= 0)
        return;
    done_ += bytes;
    floor_.add(bytes);
}

void Meter::tick()
{
    reportProgress(own_, done_, total_);
}

void Meter::check()
{
    tick();
    floor_.check();
}

void Meter::pulse(bool measureSpeed)
{
    const qint64 now = clock_.elapsed();
    // lastPulseMs_ starts at -1, so the first pulse always reaches the hook.
    if (lastPulseMs_ >= 0 && now - lastPulseMs_ < kPulseMs)
        return;
    lastPulseMs_ = now;
    if (measureSpeed)
        check();
    else
        tick();
}

Socket::~Socket()
{
    close();
}

Socket::Socket(Socket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), buffer_(std::move(other.buffer_)),
      atEnd_(std::exchange(other.atEnd_, false))
{
}

Socket& Socket::operator=(Socket&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        buffer_ = std::move(other.buffer_);
        atEnd_ = std::exchange(other.atEnd_, false);
    }
    return *this;
}

Socket Socket::connectTo(const QByteArray& host, int port, Meter& meter)
{
    // A refused name throws here, before getaddrinfo could send a query.
    admitHost(host);
    // A program that is asked to end opens no further connection.
    meter.tick();

    QByteArray name = host.trimmed();
    // "[::1]" becomes "::1", since getaddrinfo does not accept the brackets.
    if (name.startsWith('[') && name.endsWith(']'))
        name = name.mid(1, name.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const QByteArray service = QByteArray::number(port);
    // An out-of-range port throws without resolving anything, because the || stops before
    // getaddrinfo.
    if (port <= 0 || port > 65535 || ::getaddrinfo(name.constData(), service.constData(), &hints, &found) != 0)
        throw TransferError(port <= 0 || port > 65535
                                ? QStringLiteral("Invalid port %1").arg(port)
                                : QStringLiteral("Could not resolve host: %1").arg(QString::fromUtf8(name)));
    // Frees the address list on every exit from here on, including the returns and throws inside
    // the loop.
    struct Free {
        addrinfo* a;
        ~Free() { ::freeaddrinfo(a); }
    } freeLater{found};

    // One time-out covers all addresses. waited keeps running across the loop, so a later address
    // gets only the time the earlier ones left.
    const int boundMs = limits().connectTimeoutMs;
    QElapsedTimer waited;
    waited.start();
    QString lastError = QStringLiteral("no address");
    for (addrinfo* a = found; a; a = a->ai_next) {
        // Refused addresses are skipped. If every address is refused, the final message ends in
        // "only loopback is allowed".
        if (!admitAddress(a->ai_addr)) {
            lastError = QStringLiteral("only loopback is allowed");
            continue;
        }
        // The Socket owns the descriptor at once, so a failed attempt closes it when s leaves
        // scope at continue.
        Socket s(::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
        if (!s.isOpen()) {
            lastError = systemText(errno);
            continue;
        }
        // A non-blocking connect may finish immediately, which is common on loopback.
        if (::connect(s.fd_, a->ai_addr, a->ai_addrlen) == 0)
            return s;
        if (errno != EINPROGRESS) {
            lastError = systemText(errno);
            continue;
        }
        std::vector<pollfd> fds{{s.fd_, POLLOUT, 0}};
        const int left = int(qMax<qint64>(0, boundMs - waited.elapsed()));
        // Connect waits skip the speed floor. A time-out throws at once instead of trying the next
        // address.
        if (pollLoop(fds, meter, left, false, &Meter::pulse) < 0)
            throw TransferError(QStringLiteral("Connection timed out after %1 milliseconds")
                                    .arg(waited.elapsed()));
        // Once the socket is writable, SO_ERROR holds the outcome of the pending connect.
        int error = 0;
        socklen_t len = sizeof error;
        ::getsockopt(s.fd_, SOL_SOCKET, SO_ERROR, &error, &len);
        if (error == 0)
            return s;
        lastError = systemText(error);
    }
    throw TransferError(QStringLiteral("Failed to connect to %1 port %2: %3")
                            .arg(QString::fromUtf8(name))
                            .arg(port)
                            .arg(lastError));
}

Socket Socket::listenBeside(const Socket& connected)
{
    sockaddr_storage local{};
    socklen_t len = sizeof local;
    if (::getsockname(connected.fd_, reinterpret_cast<sockaddr*>(&local), &len) != 0)
        throw TransferError(QStringLiteral("Cannot open a data connection: %1").arg(systemText(errno)));
    // Port 0 lets the system choose a free port. The address stays that of the connected socket,
    // so the peer reaches the listener where it reached us.
    if (local.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in&>(local).sin_port = 0;
    else if (local.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6&>(local).sin6_port = 0;
    Socket s(::socket(local.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!s.isOpen() || ::bind(s.fd_, reinterpret_cast<sockaddr*>(&local), len) != 0
        || ::listen(s.fd_, 1) != 0)
        throw TransferError(QStringLiteral("Cannot open a data connection: %1").arg(systemText(errno)));
    return s;
}

Socket Socket::accept(Meter& meter)
{
    const int boundMs = limits().connectTimeoutMs;
    std::vector<pollfd> fds{{fd_, POLLIN, 0}};
    if (pollLoop(fds, meter, boundMs, false, &Meter::pulse) < 0)
        throw TransferError(QStringLiteral("The server did not connect within %1 milliseconds").arg(boundMs));
    // accept4 gives the new socket the same non-blocking and close-on-exec flags as connectTo.
    Socket s(::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!s.isOpen())
        throw TransferError(QStringLiteral("Accepting the data connection failed: %1").arg(systemText(errno)));
    return s;
}

int Socket::waitReadable(std::initializer_list<Socket*> sockets, Meter& meter)
{
    std::vector<pollfd> fds;
    int i = 0;
    for (Socket* s : sockets) {
        // poll would not report bytes already sitting in buffer_, or an end already seen. Such a
        // socket returns its index before anything is polled.
        if (!s->buffer_.isEmpty() || s->atEnd_)
            return i;
        fds.push_back({s->fd_, POLLIN, 0});
        ++i;
    }
    // No time bound here: only the speed floor or the hook ends this wait. fds is built in the
    // same order as sockets, so the poll index is the socket index.
    return pollLoop(fds, meter, -1, true, &Meter::pulse);
}

bool Socket::fill(Meter& meter)
{
    if (atEnd_)
        return false;
    std::vector<pollfd> fds{{fd_, POLLIN, 0}};
    for (;;) {
        // The returned index is not needed. A spurious readiness shows up as EAGAIN below, and the
        // loop polls again.
        pollLoop(fds, meter, -1, true, &Meter::pulse);
        char block[kReadBlock];
        const ssize_t n = ::recv(fd_, block, sizeof block, 0);
        if (n > 0) {
            buffer_.append(block, qsizetype(n));
            // These bytes reach the floor, but the floor is checked only in later pulses.
            meter.add(n);
            return true;
        }
        if (n == 0) {
            atEnd_ = true;
            return false;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            throw TransferError(QStringLiteral("Recv failure: %1").arg(systemText(errno)));
    }
}

QByteArray Socket::readSome(qint64 max, Meter& meter)
{
    if (buffer_.isEmpty())
        fill(meter);
    // When max exceeds the buffer, all of it is returned. After the end with nothing buffered, the
    // result is empty.
    const QByteArray out = buffer_.left(qsizetype(max));
    buffer_.remove(0, out.size());
    return out;
}

QByteArray Socket::readLine(Meter& meter)
{
    for (;;) {
        const qsizetype lf = buffer_.indexOf('\n');
        if (lf >= 0) {
            const QByteArray line = buffer_.left(lf + 1);
            buffer_.remove(0, lf + 1);
            return line;
        }
        // At the end of the stream the remainder is returned without a line break. Later calls
        // return empty, because fill fails at once.
        if (!fill(meter))
            return std::exchange(buffer_, {});
    }
}

void Socket::writeAll(const QByteArray& bytes, Meter& meter)
{
    qsizetype sent = 0;
    std::vector<pollfd> fds{{fd_, POLLOUT, 0}};
    while (sent < bytes.size()) {
        // With MSG_NOSIGNAL, a closed peer yields EPIPE as an error instead of raising SIGPIPE.
        const ssize_t n = ::send(fd_, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            meter.add(n);
            // Pulsing after every send keeps the hook and floor running during fast uploads that
            // never block, still at most one call per 20 ms.
            meter.pulse(true);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            // Waits for send-buffer space, bounded only by the floor and the hook.
            pollLoop(fds, meter, -1, true, &Meter::pulse);
            continue;
        }
        throw TransferError(QStringLiteral("Send failure: %1").arg(systemText(errno)));
    }
}

void Socket::shutdownWrite()
{
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_WR);
}

void Socket::close()
{
    // Buffered data and the end flag are dropped too, so a reused Socket does not see stale input.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    atEnd_ = false;
}

QByteArray Socket::localAddress() const
{
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    // A failed getsockname gives empty text. The port getters give 0 in that case, and also for
    // families other than IPv4 and IPv6.
    return ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0 ? addressText(a, len) : QByteArray();
}

int Socket::localPort() const
{
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    return ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0 ? portOf(a) : 0;
}

QByteArray Socket::peerAddress() const
{
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    return ::getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0 ? addressText(a, len) : QByteArray();
}

int Socket::peerPort() const
{
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    return ::getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0 ? portOf(a) : 0;
}

} // namespace plat::net
