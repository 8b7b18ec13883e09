#pragma once
// HTTP client on libcurl for the programs that fetch from web servers (change downloads, updates,
// publishing). One call is one GET; it blocks the caller but calls a progress hook many times a
// second, through which the GUI keeps processing window events and may abort the transfer.
//
// Rules kept on every request:
//  - the proxy is always set explicitly (empty for none): the environment's http_proxy and
//    no_proxy are never read;
//  - an HTTP error status is not a failure: the error page is the body;
//  - a connect time-out and a low-speed limit bound every wait, so a silent server cannot hold
//    the program;
//  - a body written to a file goes through a temporary file beside it that replaces the file
//    only after a complete transfer.
#include <plat/core/errors.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

namespace plat::http {

// The transfer itself failed: name not resolved, no connection, broken connection, time-out,
// incomplete body, aborted by the progress hook, or the body file could not be written.
class TransferError : public plat::Error {
public:
    TransferError(const QString& message, int curlCode, bool aborted = false)
        : Error(message), code_(curlCode), aborted_(aborted) {}
    int curlCode() const { return code_; }
    bool aborted() const { return aborted_; }

private:
    int code_;
    bool aborted_;
};

// Called while a transfer waits or receives (bytes received so far, total or -1 when unknown).
// Returning false aborts the transfer (TransferError with aborted()).
using ProgressHook = std::function<bool(qint64 received, qint64 total)>;

struct Options {
    bool http10 = false;     // request line "... HTTP/1.0"
    QString proxyHost;       // empty: no proxy
    int proxyPort = 0;       // 0: 80; outside 0..65535 the request fails
    QString bodyFile;        // host path; empty: the body stays in memory (Reply::body)
    ProgressHook progress;   // empty: the hook set by setProgressHook
};

struct Reply {
    int status = 0;                                 // 200, 404, ...
    QByteArray statusLine;                          // "HTTP/1.0 200 OK", without the line break
    QList<QPair<QByteArray, QByteArray>> headers;   // name and value, trimmed, in order
    QByteArray rawHeader;                           // status line and header lines as received
    QByteArray body;                                // empty when written to Options::bodyFile
    qint64 bodySize = 0;                            // bytes received
    QByteArray header(const QByteArray& name) const; // first match, without regard to case; "" if none
};

// GET an absolute URL ("http://host[:port]/path?query"). The URL is sent as given (no dot-segment
// folding); bytes that cannot stand in a request line must be encoded by the caller
// (encodeRequestText). Throws TransferError.
Reply get(const QByteArray& url, const Options& options = {});

// Percent-encodes the bytes that cannot stand in a request line: control bytes, blank, DEL,
// bytes >= 0x80 and "#". Everything else, "%" included, stays, so text that is already encoded
// is not encoded twice.
QByteArray encodeRequestText(const QByteArray& text);

// Time bounds of every request. The defaults suit production; tests shorten them.
struct Limits {
    int connectTimeoutMs = 30000;   // to establish the connection (proxy or server)
    int lowSpeedBytes = 1;          // a transfer slower than this many bytes a second ...
    int lowSpeedSeconds = 60;       // ... for this long fails (covers a server that never answers)
};
void setLimits(const Limits& limits);
Limits limits();

// The hook used by requests that bring none of their own (the GUI sets one that processes events).
void setProgressHook(ProgressHook hook);

// Test guard: when on, any connection to an address outside 127.0.0.0/8 and ::1 is refused before
// a packet is sent and counted. Also switched on by LUMETRA_HTTP_LOOPBACK_ONLY=1 in the environment.
void setLoopbackOnly(bool on);
int refusedConnections();

} // namespace plat::http
