/*
 * Holds the network settings the FTP and HTTP code share: time limits, the application's progress
 * hook and the loopback-only guard, all in one function-local State. Limits and the guard read the
 * environment on first use unless they were set before. SpeedFloor sums bytes in 100 ms slices
 * over a sliding window. admitHost and admitAddress apply the guard to names and to resolved
 * addresses, and count each refusal.
 */
#include <plat/net/net.h>

#include <plat/core/config.h>

#include <QList>
#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>

namespace plat::net {

namespace {

struct State {
    std::optional<Limits> limits;   // unset: defaults, or LUMETRA_NET_LIMITS
    ProgressHook hook;
    int loopbackOnly = -1;          // -1: not yet decided (environment read on first use)
    // Counts refusals by admitHost and admitAddress; refusedConnections reports it.
    int refused = 0;
};

State& state()
{
    static State s;
    return s;
}

constexpr qint64 kSliceMs = 100;

// "connectMs,lowSpeedBytes,lowSpeedSeconds"; a malformed value leaves the defaults.
Limits limitsFromEnvironment()
{
    Limits l;
    // Values are taken only when the variable parses into the three values, in this order.
    if (const auto v = plat::limitsFromEnvironment("LUMETRA_NET_LIMITS")) {
        l.connectTimeoutMs = (*v)[0];
        l.lowSpeedBytes = (*v)[1];
        l.lowSpeedSeconds = (*v)[2];
    }
    return l;
}

} // namespace

void setLimits(const Limits& limits) { state().limits = limits; }

void resetLimits() { state().limits.reset(); }

Limits limits()
{
    State& s = state();
    if (!s.limits)
        s.limits = limitsFromEnvironment();
    return *s.limits;
}

QString tooSlowText(const Limits& l)
{
    return QStringLiteral("Operation too slow. Less than %1 bytes transferred in the last %2 seconds")
        .arg(l.lowSpeedBytes)
        .arg(l.lowSpeedSeconds);
}

void SpeedFloor::restart()
{
    clock_.start();
    recent_.clear();
}

void SpeedFloor::add(qint64 bytes)
{
    if (bytes <= 0)
        return;
    // Bytes are grouped into 100 ms slices: adds at 130 ms and 190 ms both go into the slice at
    // 100. A count of zero or less adds nothing.
    const qint64 at = clock_.elapsed() / kSliceMs * kSliceMs;
    if (!recent_.isEmpty() && recent_.last().atMs == at)
        recent_.last().bytes += bytes;
    else
        recent_.append({at, bytes});
}

void SpeedFloor::check()
{
    const Limits l = limits();
    const qint64 windowMs = qint64(l.lowSpeedSeconds) * 1000;
    const qint64 now = clock_.elapsed();
    // No verdict comes before one whole window has passed since restart.
    if (now < windowMs)
        return;
    // Slices that end at or before the window's start are dropped. With a 10 s window at 12050 ms,
    // the slice at 1900 is dropped and the slice at 2000 (ending 2100) stays.
    while (!recent_.isEmpty() && recent_.first().atMs + kSliceMs <= now - windowMs)
        recent_.removeFirst();
    qint64 moved = 0;
    for (const Slice& s : recent_)
        moved += s.bytes;
    if (moved < l.lowSpeedBytes)
        throw TransferError(tooSlowText(l));
}

void setProgressHook(ProgressHook hook) { state().hook = std::move(hook); }

const ProgressHook& progressHook() { return state().hook; }

QString abortedText() { return QStringLiteral("Transfer aborted"); }

void reportProgress(const ProgressHook& own, qint64 done, qint64 total)
{
    // A caller's own hook replaces the global one; the global hook is not also asked.
    const ProgressHook& hook = own ? own : state().hook;
    if (hook && !hook(done, total))
        throw TransferError(abortedText(), true);
}

void setLoopbackOnly(bool on) { state().loopbackOnly = on ? 1 : 0; }

bool loopbackOnly()
{
    State& s = state();
    // A nonzero value in either variable turns the guard on, and the answer is kept for later
    // calls.
    if (s.loopbackOnly < 0)
        s.loopbackOnly = (qEnvironmentVariableIntValue("LUMETRA_NET_LOOPBACK_ONLY") != 0
                          || qEnvironmentVariableIntValue("LUMETRA_HTTP_LOOPBACK_ONLY") != 0)
                             ? 1
                             : 0;
    return s.loopbackOnly == 1;
}

int refusedConnections() { return state().refused; }

bool isLoopbackName(const QByteArray& name)
{
    QByteArray host = name.trimmed().toLower();
    if (host.startsWith('[') && host.endsWith(']'))
        host = host.mid(1, host.size() - 2);
    if (host == "localhost" || host == "::1")
        return true;
    in_addr a4{};
    // Any IPv4 address whose first byte is 127 counts as loopback.
    if (inet_pton(AF_INET, host.constData(), &a4) == 1)
        return (ntohl(a4.s_addr) >> 24) == 127;
    in6_addr a6{};
    if (inet_pton(AF_INET6, host.constData(), &a6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&a6) || (IN6_IS_ADDR_V4MAPPED(&a6) && a6.s6_addr[12] == 127);
    return false;
}

bool isLoopbackAddress(const sockaddr* address)
{
    if (!address)
        return false;
    if (address->sa_family == AF_INET) {
        const auto* sin = reinterpret_cast<const sockaddr_in*>(address);
        return (ntohl(sin->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        const auto* sin6 = reinterpret_cast<const sockaddr_in6*>(address);
        if (IN6_IS_ADDR_LOOPBACK(&sin6->sin6_addr))
            return true;
        // ::ffff:127.x.y.z
        if (IN6_IS_ADDR_V4MAPPED(&sin6->sin6_addr))
            return sin6->sin6_addr.s6_addr[12] == 127;
    }
    return false;
}

void admitHost(const QByteArray& host)
{
    // With the guard off, every host passes.
    if (!loopbackOnly() || isLoopbackName(host))
        return;
    ++state().refused;
    throw TransferError(QStringLiteral("Connection to %1 refused: only loopback is allowed")
                            .arg(QString::fromUtf8(host)));
}

bool admitAddress(const sockaddr* address)
{
    if (!loopbackOnly() || isLoopbackAddress(address))
        return true;
    ++state().refused;
    return false;
}

} // namespace plat::net
