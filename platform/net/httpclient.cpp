/*
 * Maps the component's settings onto one http::get call and its results back onto the component.
 * The request always uses HTTP/1.0, with the component's proxy, status rule and file modes.
 * Progress is chained after the application's hook, and http stages become the On events. Every
 * failure sets the status fields, calls OnFailure and throws http::TransferError. On success Body
 * and Header are filled as text or files, then OnSuccess runs.
 */
#include <plat/net/httpclient.h>

#include <plat/core/winpath.h>
#include <plat/core/wintext.h>

#include <curl/curl.h>

namespace plat {

namespace {

QByteArray requestUrl(const QString& url)
{
    QByteArray bytes = http::encodeRequestText(toAnsi(url));
    if (!bytes.contains("://"))
        bytes.prepend("http://");
    return bytes;
}

} // namespace

void HttpClient::Get(const QString& url)
{
    http::Options options;
    options.http10 = true;
    options.proxyHost = Proxy;
    options.proxyPort = ProxyPort;
    options.failOnErrorStatus = FailOnErrorStatus;
    if (Progress) {
        // The application's hook runs first, so a program asked to end stops even when Progress
        // would go on. Progress is copied in, so changing it mid-request has no effect on this
        // request.
        options.progress = [own = Progress](qint64 done, qint64 total) {
            const net::ProgressHook& app = net::progressHook();
            if (app && !app(done, total))
                return false;
            return own(done, total);
        };
    }
    // A file on a drive or share that does not exist here cannot be created: the request fails
    // like any other transfer whose file cannot be written.
    QString headerFile;
    try {
        if (InputFileMode)
            options.bodyFile = hostPath(Body);
        if (OutputFileMode)
            headerFile = hostPath(Header);
    } catch (const Error& e) {
        // A path that cannot be mapped fails before any request, and the status fields are cleared
        // as for a failed transfer.
        status_ = 0;
        statusLine_.clear();
        if (OnFailure)
            OnFailure();
        throw http::TransferError(e.message(), CURLE_WRITE_ERROR);
    }
    options.onStage = [this](http::Stage stage) {
        const std::function<void()>* event = nullptr;
        switch (stage) {
        case http::Stage::HostResolved: event = &OnHostResolved; break;
        case http::Stage::Connected: event = &OnConnect; break;
        case http::Stage::ConnectFailed: event = &OnConnectionFailed; break;
        case http::Stage::Disconnected: event = &OnDisconnect; break;
        }
        if (event && *event)
            (*event)();
    };
    if (OnPacketRecvd)
        options.onPacket = [this](qint64 received, qint64 total) { OnPacketRecvd(received, qMax<qint64>(total, 0)); };

    http::Reply reply;
    try {
        reply = http::get(requestUrl(url), options);
    } catch (const http::TransferError& e) {
        // Keeps the status refused under FailOnErrorStatus; other failures give 0.
        status_ = e.status();
        statusLine_.clear();
        if (OnFailure)
            OnFailure();
        throw;
    }
    status_ = reply.status;
    statusLine_ = fromAnsi(reply.statusLine);
    if (!InputFileMode)
        Body = fromAnsi(reply.body);
    if (OutputFileMode) {
        try {
            // The header file is written only after the body transfer succeeded. If writing it
            // fails, the call still throws, although the status fields already hold the reply.
            saveFileAtomic(headerFile, reply.rawHeader);
        } catch (const Error& e) {
            if (OnFailure)
                OnFailure();
            throw http::TransferError(e.message(), CURLE_WRITE_ERROR);
        }
    } else {
        Header = fromAnsi(reply.rawHeader);
    }
    if (OnSuccess)
        OnSuccess();
}

} // namespace plat
