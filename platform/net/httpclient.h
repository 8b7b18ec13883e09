#pragma once
// The HTTP client component that a program's window holds (changefetch, the updater, the
// publisher): settings the program switches between requests, the reply kept in memory or written
// to files, and events for status lines and progress displays. Every request is a GET over
// HTTP/1.0 under the rules of http.h and net.h: while it waits the progress hook runs (in a GUI
// program it keeps the window alive, and Close stops the transfer). Texts are Windows-1252 on the
// wire and in the files; file names are Windows paths.
#include <plat/net/http.h>

#include <QString>
#include <functional>

namespace plat {

class HttpClient {
public:
    QString Proxy;            // proxy name or address; empty: none
    int ProxyPort = 0;        // 0: 80
    // Input-file mode: the reply body goes into a new file named by Body (a file of that name is
    // replaced, only after a complete transfer). Otherwise Body receives the reply body as text.
    QString Body;
    bool InputFileMode = false;
    // Output-file mode: the reply header goes into a new file named by Header. Otherwise Header
    // receives the header as text.
    QString Header;
    bool OutputFileMode = false;
    // A reply status outside 2xx fails the request like a broken transfer, naming the status
    // line; the body file is then left as it was. Off: an error page is a reply like any other.
    bool FailOnErrorStatus = false;
    // Asked while a request waits or receives, after the application's own hook (which keeps the
    // window alive and already stops the request once the program is asked to end); false stops
    // the request at once (TransferError with aborted()). For a program's own further condition;
    // empty: the application's hook alone.
    net::ProgressHook Progress;

    // Events, each optional. OnPacketRecvd comes with every received block of the body: the
    // bytes received so far and the total announced by Content-Length (0 when none).
    std::function<void()> OnHostResolved;
    std::function<void()> OnConnect;
    std::function<void()> OnConnectionFailed;
    std::function<void()> OnDisconnect;
    std::function<void(qint64 received, qint64 total)> OnPacketRecvd;
    std::function<void()> OnSuccess;
    std::function<void()> OnFailure;

    // GET "http://host[:port]/path?query", or "host[:port]/path" without the scheme (the host is
    // the text before the first "/"). Bytes that cannot stand in a request line (blanks, control
    // and non-ASCII characters, "#") are percent-encoded; everything else is sent as given.
    // Throws http::TransferError when the transfer fails.
    void Get(const QString& url);

    // The last reply's status (0 before any) and status line.
    int StatusCode() const { return status_; }
    QString StatusLine() const { return statusLine_; }

private:
    int status_ = 0;
    QString statusLine_;
};

} // namespace plat
