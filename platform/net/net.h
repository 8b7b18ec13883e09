#pragma once
// Rules shared by every network client of the platform (the HTTP client on libcurl, the FTP
// client and anything else that opens a connection):
//  - time bounds: a connect time-out, and a floor on the bytes moved in a sliding window that also
//    bounds the wait for a reply, so a server that accepts the connection and then stays silent,
//    or trickles a byte now and then, cannot hold a program;
//  - the progress hook, called many times a second while a client waits or transfers: the GUI
//    sets one that processes window events (repaint, Close) and stops the transfer once the
//    program is asked to end; it is also asked once before a request starts, so no request
//    starts after a quit request;
//  - the loopback guard of tests: no packet to any address outside loopback.
//
// Environment, read on first use (process tests use it to shorten the bounds of a program):
//   LUMETRA_NET_LIMITS="connectMs,lowSpeedBytes,lowSpeedSeconds"   e.g. "2000,1,2" (connect
//   within 2 s; fail once less than 1 byte moved in the last 2 s)
//   LUMETRA_NET_LOOPBACK_ONLY=1 (LUMETRA_HTTP_LOOPBACK_ONLY=1 is the older spelling)
#include <plat/core/errors.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <functional>

struct sockaddr;

namespace plat::net {

// The exchange itself failed: name not resolved, no connection, broken connection, a time bound
// passed, aborted through the progress hook, or a local file could not be written.
class TransferError : public plat::Error {
public:
    explicit TransferError(const QString& message, bool aborted = false)
        : Error(message), aborted_(aborted) {}
    bool aborted() const { return aborted_; }

private:
    bool aborted_;
};

// Time bounds of every connection. The defaults suit production; tests shorten them.
struct Limits {
    int connectTimeoutMs = 30000;   // to establish a connection (proxy or server)
    // An exchange fails once fewer than lowSpeedBytes bytes moved in the last lowSpeedSeconds: a
    // server that never answers, and one that trickles (a byte a second moves 60 in a minute),
    // while a link of a few hundred bytes a second goes on.
    int lowSpeedBytes = 1024;
    int lowSpeedSeconds = 60;
    // After the program is asked to end, how long an upload whose file the server has already
    // opened may still wait for the server's word (see ftp::Client::store).
    int quitGraceMs = 5000;
};
void setLimits(const Limits& limits);
Limits limits();
// Back to the defaults (or LUMETRA_NET_LIMITS, read again) after setLimits.
void resetLimits();
// The text of a low-speed failure (the same for every client).
QString tooSlowText(const Limits& limits);

// The low-speed rule of one exchange: the bytes it moved (either direction) in slices of 100 ms,
// checked against the limits current at each check. Nothing fails before a whole window has
// passed since the clock started.
class SpeedFloor {
public:
    SpeedFloor() { restart(); }
    // An empty window from now on.
    void restart();
    void add(qint64 bytes);
    // Throws TransferError with tooSlowText when fewer than lowSpeedBytes moved in the last
    // lowSpeedSeconds.
    void check();

private:
    struct Slice {
        qint64 atMs;
        qint64 bytes;
    };
    QElapsedTimer clock_;
    QList<Slice> recent_;
};

// Called while a client waits or transfers (bytes moved so far, total or -1 when unknown).
// Returning false stops the exchange (TransferError with aborted()).
using ProgressHook = std::function<bool(qint64 done, qint64 total)>;
void setProgressHook(ProgressHook hook);
const ProgressHook& progressHook();
// Asks `own`, or the hook set by setProgressHook when `own` is empty; throws the aborted
// TransferError when the hook says stop. Without any hook it does nothing.
void reportProgress(const ProgressHook& own, qint64 done, qint64 total);
QString abortedText();

// Loopback guard: when on, a connection to anything outside 127.0.0.0/8 and ::1 is refused
// before a packet is sent, and counted.
void setLoopbackOnly(bool on);
bool loopbackOnly();
int refusedConnections();
// A host name or address text that is loopback by itself ("localhost", "127.x.y.z", "::1",
// "[::1]"); any other name is not, since resolving it could already send a packet.
bool isLoopbackName(const QByteArray& host);
bool isLoopbackAddress(const sockaddr* address);
// Guard checks for clients: refuse (counted) a host name before it is resolved, with the
// aborted=false TransferError; refuse (counted) a resolved address before connecting to it.
void admitHost(const QByteArray& host);
bool admitAddress(const sockaddr* address);

} // namespace plat::net
