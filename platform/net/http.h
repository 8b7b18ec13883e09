#pragma once
// HTTP client on libcurl for the programs that fetch from web servers (change downloads, updates,
// publishing). One call is one GET; it blocks the caller but calls the progress hook many times a
// second (see net.h), through which the GUI keeps processing window events and may abort.
//
// Rules kept on every request:
//  - the proxy is always set explicitly (empty for none): the environment's http_proxy and
//    no_proxy are never read;
//  - an HTTP error status is not a failure (the error page is the body), unless the caller asks
//    for a 2xx status;
//  - the time bounds and the loopback guard of net.h hold for every request, and the progress
//    hook is asked before the request starts;
//  - a body written to a file is staged beside it (plat/core/staging.h) and replaces the file
//    only after a complete transfer.
#include <plat/net/net.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

namespace plat::http {

// The transfer itself failed: name not resolved, no connection, broken connection, time-out,
// incomplete body, aborted by the progress hook, or the body file could not be written.
// With failOnErrorStatus, a reply whose status lies outside 2xx fails too: status() and the
// message name it.
class TransferError : public net::TransferError {
public:
    TransferError(const QString& message, int curlCode, bool aborted = false, int status = 0)
        : net::TransferError(message, aborted), code_(curlCode), status_(status) {}
    int curlCode() const { return code_; }
    int status() const { return status_; }

private:
    int code_;
    int status_;
};

using net::Limits;
using net::ProgressHook;
using net::limits;
using net::refusedConnections;
using net::setLimits;
using net::setLoopbackOnly;
using net::setProgressHook;

// Moments of a request, reported outside the library's own callbacks (a handler may throw or
// process window events).
enum class Stage {
    HostResolved,     // the server's (or proxy's) name was resolved
    Connected,        // the connection stands
    ConnectFailed,    // no connection: name not resolved, refused, timed out, or refused by the guard
    Disconnected,     // a connection that stood has ended (after a reply or when it broke)
};

struct Options {
    bool http10 = false;     // request line "... HTTP/1.0"
    QString proxyHost;       // empty: no proxy
    int proxyPort = 0;       // 0: 80; outside 0..65535 the request fails
    QString bodyFile;        // host path; empty: the body stays in memory (Reply::body)
    bool failOnErrorStatus = false; // a status outside 2xx fails; a body file is then left as it was
    ProgressHook progress;   // empty: the hook set by net::setProgressHook
    std::function<void(Stage)> onStage;
    // Each block of the body as it arrives: bytes received so far and the Content-Length
    // announced (-1 when none).
    std::function<void(qint64 received, qint64 total)> onPacket;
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

} // namespace plat::http
