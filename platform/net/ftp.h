#pragma once
// FTP client of our own (RFC 959) for the programs that publish files: a control connection,
// replies read as the RFC says (multi-line replies, preliminary 1xx replies), and uploads in
// active mode over IPv4 (PORT, then STOR; the server opens the data connection to us, before or
// after its preliminary reply). Bytes go through unchanged.
//
// Every wait follows the rules of net.h: the connect time-out, the low-speed limit (which also
// bounds the wait for a reply), the progress hook at least every 25 ms (the GUI's keeps the window
// alive and stops the exchange when the program is asked to end) and the loopback guard of tests.
// A failed wait leaves the control connection in an unknown state, so it is closed: later calls
// fail at once with "Not connected".
#include <plat/net/net.h>

#include <QByteArray>
#include <QList>
#include <memory>

class QIODevice;

namespace plat::ftp {

// One reply: a three-digit code and its lines (a multi-line reply keeps every line, from the
// "123-" line to the "123 " line).
struct Reply {
    int code = 0;
    QList<QByteArray> lines;   // as received, without line breaks
    // The lines joined with "\n" (a single-line reply is its one line, code included).
    QByteArray text() const;
    bool isPreliminary() const { return code >= 100 && code < 200; }
    bool isFailure() const { return code >= 400; }
    bool isCompletion() const { return code >= 200 && code < 300; }
};

// The server refused a command (a 4xx or 5xx reply), or answered in a way that the command does
// not allow (a greeting other than 220, a STOR completed without a preliminary reply). The
// message is the reply's text.
class ReplyError : public plat::Error {
public:
    ReplyError(const QByteArray& verb, const Reply& reply);
    const QByteArray& verb() const { return verb_; }   // "STOR", "CWD", ...; "" for the greeting
    const Reply& reply() const { return reply_; }
    int code() const { return reply_.code; }

private:
    QByteArray verb_;
    Reply reply_;
};

class Client {
public:
    // `hook`: the progress hook of this client's exchanges; empty: the one of net::setProgressHook.
    explicit Client(net::ProgressHook hook = {});
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Opens the control connection over IPv4 and reads the greeting (a 1xx "ready in nnn
    // minutes" may come before the 220). Throws net::TransferError (name not resolved, no
    // connection, silent server) or ReplyError (the server is not ready).
    Reply connect(const QByteArray& host, int port);
    // USER, and PASS when the server asks for it (331). Throws ReplyError when a reply is neither
    // 230/202 nor, for USER, 331 (an account request, 332, is a refusal here).
    Reply login(const QByteArray& user, const QByteArray& password);

    // Sends one command line (without its line break) and returns the final reply, whatever its
    // code; preliminary replies are passed over. A line holding CR, LF or NUL is refused before
    // anything is sent (it would smuggle in a second command).
    Reply exchange(const QByteArray& line);
    // exchange(), but a 4xx or 5xx reply throws ReplyError.
    Reply command(const QByteArray& line);

    // Stores the rest of `source` under `remoteName` in the current remote folder: PORT with a
    // port we listen on, STOR, the bytes over the data connection the server opens (only from the
    // server's own address), then the final reply, which must be 2xx. `total` is the byte count
    // told to the progress hook (-1: unknown). Throws ReplyError when PORT or STOR is refused or the
    // final reply is not 2xx, net::TransferError when the data connection cannot be made or
    // breaks, or `source` cannot be read; when the transfer broke, the server's reply is still
    // read (and a refusal in it is what is thrown), so the connection stays usable. The progress
    // hook can stop it at once only until STOR is sent: after that the file is sent whole, and
    // each wait for the server (its data connection, its final reply) lasts at most
    // Limits::quitGraceMs after the stop (or after the sending ended, when that came later); a
    // server that has not answered by then fails the store as aborted.
    Reply store(QIODevice& source, const QByteArray& remoteName, qint64 total = -1);

    // QUIT and its reply; the connection is closed however that ends. Throws ReplyError for a
    // 4xx or 5xx reply, net::TransferError when the reply does not come. Without a connection it
    // does nothing.
    Reply quit();
    // Closes the control connection without a word.
    void close();
    bool isConnected() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The address part of a PORT command for an IPv4 address and port: "127,0,0,1,4,210".
QByteArray portArgument(const QByteArray& ipv4, int port);

} // namespace plat::ftp
