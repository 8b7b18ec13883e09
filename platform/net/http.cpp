/*
 * Runs one HTTP GET on a libcurl easy handle driven through a multi handle, so the calling thread
 * waits in 25 ms steps and, between steps, asks the progress hook and applies its own low-speed
 * floor. The callbacks openSocket, onHeader and onBody only record into a shared Transfer.
 * Reporter turns that record into stage and packet events from the wait loop, outside the
 * library's callbacks. The body goes into Reply::body, or into a BodyFile that is committed only
 * when the transfer ends with CURLE_OK. Every failure path discards that file and throws
 * TransferError carrying a libcurl code.
 */
#include <plat/net/http.h>

#include <plat/core/staging.h>

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <curl/curl.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <utility>

namespace plat::http {

namespace {

// curl_global_init must run once per process before any handle is made; call_once keeps that true
// even if get is called from several threads.
void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Host part of "scheme://host:port/..." or of a bare "host:port".
QByteArray hostOf(const QByteArray& address)
{
    QByteArray rest = address;
    const int scheme = rest.indexOf("://");
    if (scheme >= 0)
        rest = rest.mid(scheme + 3);
    const int slash = rest.indexOf('/');
    if (slash >= 0)
        rest = rest.left(slash);
    const int at = rest.lastIndexOf('@');
    if (at >= 0)
        rest = rest.mid(at + 1);
    if (rest.startsWith('[')) {
        const int close = rest.indexOf(']');
        return close >= 0 ? rest.left(close + 1) : rest;
    }
    const int colon = rest.indexOf(':');
    return colon >= 0 ? rest.left(colon) : rest;
}

// The body file: staged beside its target and put in place only after a complete transfer, so a
// failed transfer leaves the old file as it was.
class BodyFile {
public:
    bool open(const QString& path)
    {
        // A file that is replaced keeps its permissions; a new one gets the usual ones.
        struct stat st {};
        // Only the permission bits (07777) are kept. When stat fails the file is taken as new and
        // newFileMode supplies its mode.
        const mode_t mode = ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : newFileMode();
        if (!file_.open(path, mode)) {
            // errno is read at once, before another call can change it.
            error_ = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        return true;
    }
    bool write(const char* data, qint64 n)
    {
        if (file_.write(data, size_t(n)))
            return true;
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    bool commit()
    {
        if (file_.commit())
            return true;
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    void discard() { file_.discard(); }
    QString errorString() const { return error_; }

private:
    StagedFile file_;
    QString error_;
};

// Shared by the three libcurl callbacks, which get its address as their user pointer, and by the
// wait loop. get declares it before the handles, so it outlives them.
struct Transfer {
    Reply reply;
    BodyFile* file = nullptr;
    QString fileError;
    // Body bytes only; the progress hook and Reply::bodySize use this count.
    qint64 received = 0;
    qint64 moved = 0;            // header and body bytes, for the low-speed floor
    QList<qint64> blocks;        // body blocks not yet reported to onPacket
    bool resolved = false;       // a socket was asked for: the name is resolved
    bool headerSeen = false;
    bool failOnErrorStatus = false;
    bool statusRejected = false;
};

bool isSuccess(int status) { return status >= 200 && status <= 299; }

// libcurl calls this for each address it tries, after the name is resolved, which is why resolved
// is set here. An address refused by the loopback guard gets CURL_SOCKET_BAD, so no connection is
// made to it.
curl_socket_t openSocket(void* user, curlsocktype, curl_sockaddr* addr)
{
    auto* t = static_cast<Transfer*>(user);
    t->resolved = true;
    if (!net::admitAddress(&addr->addr))
        return CURL_SOCKET_BAD;
    return ::socket(addr->family, addr->socktype, addr->protocol);
}

// Called once per header line, line break included. Returning less than n stops the transfer with
// a write error.
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->headerSeen = true;
    t->moved += qint64(n);
    QByteArray line(data, qsizetype(n));
    if (line.startsWith("HTTP/")) {
        // A new reply (after a 100 Continue or a proxy's own reply) starts a new header.
        t->reply.rawHeader.clear();
        t->reply.headers.clear();
        QByteArray status = line;
        while (status.endsWith('\n') || status.endsWith('\r'))
            status.chop(1);
        t->reply.statusLine = status;
        const QList<QByteArray> parts = status.split(' ');
        // "HTTP/1.1 404 Not Found" splits into three parts, giving status 404. A status line
        // without a blank gives 0.
        t->reply.status = parts.size() > 1 ? parts[1].toInt() : 0;
    } else if (line == "\r\n" || line == "\n") {
        // The end of a final reply's header: a refused status ends the transfer before its body.
        if (t->failOnErrorStatus && t->reply.status >= 200 && !isSuccess(t->reply.status)) {
            t->reply.rawHeader += line;
            t->statusRejected = true;
            return 0;
        }
    } else {
        const int colon = line.indexOf(':');
        // Lines with no colon, or with an empty name, appear only in rawHeader.
        if (colon > 0)
            t->reply.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    t->reply.rawHeader += line;
    return n;
}

// Each block is counted, queued for onPacket, then stored. A failed file write keeps its reason in
// fileError and returns 0, which ends as CURLE_WRITE_ERROR, so get can name the file instead of
// giving libcurl's text.
size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->received += qint64(n);
    t->moved += qint64(n);
    t->blocks.append(qint64(n));
    if (t->file) {
        if (!t->file->write(data, qint64(n))) {
            t->fileError = t->file->errorString();
            return 0;
        }
    } else {
        t->reply.body.append(data, qsizetype(n));
    }
    return n;
}

QString fileErrorText(const QString& path, const QString& reason)
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason);
}

// These codes mean no connection was made. finish reports ConnectFailed only for them, and only
// when Connected was never reported.
bool isConnectFailure(CURLcode rc)
{
    return rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY
           || rc == CURLE_COULDNT_CONNECT || rc == CURLE_OPERATION_TIMEDOUT;
}

// The easy handle is taken out of the multi handle before either is cleaned up. Each handle is
// cleaned up only if it was created.
struct CurlHandles {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    ~CurlHandles()
    {
        if (multi && easy)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
    }
};

// Reports the stages and packets a transfer has reached, each once, from the wait loop.
class Reporter {
public:
    Reporter(const Options& o, CURL* e, Transfer& t) : o_(o), e_(e), t_(t) {}

    // Stages are found by polling. HostResolved follows once openSocket has run. Connected follows
    // once libcurl reports a connect time or a header line has arrived. Queued blocks are then
    // reported as a running sum: blocks of 1000 and 500 give onPacket(1000, total), then
    // onPacket(1500, total).
    void progress()
    {
        if (t_.resolved && !resolved_) {
            resolved_ = true;
            stage(Stage::HostResolved);
        }
        if (!connected_) {
            curl_off_t connectTime = 0;
            curl_easy_getinfo(e_, CURLINFO_CONNECT_TIME_T, &connectTime);
            // A connect time still at 0 is outweighed by a header already seen, which proves the
            // connection.
            if (connectTime > 0 || t_.headerSeen) {
                connected_ = true;
                stage(Stage::Connected);
            }
        }
        if (t_.blocks.isEmpty())
            return;
        // Swapping the list out empties it, so each block is reported exactly once.
        const QList<qint64> blocks = std::exchange(t_.blocks, {});
        for (const qint64 n : blocks) {
            reported_ += n;
            if (o_.onPacket)
                o_.onPacket(reported_, total());
        }
    }
    // The end of a request: connected ones disconnect, the others failed to connect.
    void finish(CURLcode rc)
    {
        progress();
        if (connected_)
            stage(Stage::Disconnected);
        else if (isConnectFailure(rc))
            stage(Stage::ConnectFailed);
    }
    bool connected() const { return connected_; }
    // Stays -1 when no Content-Length is known, and is passed on as -1.
    qint64 total() const
    {
        curl_off_t total = -1;
        curl_easy_getinfo(e_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        return qint64(total);
    }
    void stage(Stage s) const
    {
        if (o_.onStage)
            o_.onStage(s);
    }

private:
    const Options& o_;
    CURL* e_;
    Transfer& t_;
    bool resolved_ = false;
    bool connected_ = false;
    qint64 reported_ = 0;
};

} // namespace

// Scans in arrival order, so a repeated header yields its first value.
QByteArray Reply::header(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

// Each unsafe byte becomes '%' plus two uppercase hex digits: a blank gives "%20" and byte 0xE9
// gives "%E9". '%' itself passes through, so "a%20b" is unchanged.
QByteArray encodeRequestText(const QByteArray& text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7F || c == '#') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

Reply get(const QByteArray& url, const Options& options)
{
    globalInit();

    const QByteArray proxyHost = options.proxyHost.trimmed().toUtf8();
    // libcurl refuses such a port at setup and would quietly go to its default proxy port instead.
    if (!proxyHost.isEmpty() && (options.proxyPort < 0 || options.proxyPort > 65535))
        throw TransferError(QStringLiteral("Invalid proxy port %1").arg(options.proxyPort),
                            CURLE_URL_MALFORMAT);
    try {
        // Refused before the name is even resolved: no packet leaves the machine.
        net::admitHost(hostOf(proxyHost.isEmpty() ? url : proxyHost));
    } catch (const net::TransferError& e) {
        if (options.onStage)
            options.onStage(Stage::ConnectFailed);
        // The guard's refusal is reported as ConnectFailed and rethrown with a connect-failure
        // code, as a refused connection would be.
        throw TransferError(e.message(), CURLE_COULDNT_CONNECT);
    }
    // A program that is asked to end starts no further request.
    const ProgressHook& hook = options.progress ? options.progress : net::progressHook();
    if (hook && !hook(0, -1))
        throw TransferError(net::abortedText(), CURLE_ABORTED_BY_CALLBACK, true);

    Transfer t;
    t.failOnErrorStatus = options.failOnErrorStatus;
    BodyFile file;
    if (!options.bodyFile.isEmpty()) {
        // Windows refuses to replace a read-only file; so do we.
        struct stat st {};
        const QByteArray native = QFile::encodeName(options.bodyFile);
        if (::stat(native.constData(), &st) == 0 && (st.st_mode & 0222) == 0)
            throw TransferError(fileErrorText(options.bodyFile, QStringLiteral("Access is denied.")),
                                CURLE_WRITE_ERROR);
        // Staging now means a file that cannot be created fails the request before any connection
        // is made.
        if (!file.open(options.bodyFile))
            throw TransferError(fileErrorText(options.bodyFile, file.errorString()), CURLE_WRITE_ERROR);
        t.file = &file;
    }

    CurlHandles h;
    h.easy = curl_easy_init();
    h.multi = curl_multi_init();
    // Driving the easy handle through a multi handle lets the loop below act between steps.
    // CurlHandles cleans up whichever handles were created, even on this throw.
    if (!h.easy || !h.multi)
        throw TransferError(QStringLiteral("The HTTP library could not be initialised"), CURLE_FAILED_INIT);
    CURL* e = h.easy;

    const net::Limits limits = net::limits();
    // On failure libcurl fills this with a detailed message, which is preferred over its generic
    // code text.
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    // Only http and https are allowed.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // The path is sent as given, e.g. "/a/../b" is not folded into "/b".
    curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    // Redirects are not followed, so a 3xx comes back as the reply itself.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Status refusal is left to onHeader, which keeps the status line for the error text.
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 0L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION,
                     options.http10 ? long(CURL_HTTP_VERSION_1_0) : long(CURL_HTTP_VERSION_1_1));
    // Set both, always: otherwise libcurl takes http_proxy and no_proxy from the environment.
    curl_easy_setopt(e, CURLOPT_PROXY, proxyHost.constData());
    curl_easy_setopt(e, CURLOPT_NOPROXY, "");
    if (!proxyHost.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
        // A port of 0 or less becomes 80, so proxyPort 0 gives 80 and 3128 stays 3128.
        curl_easy_setopt(e, CURLOPT_PROXYPORT, long(options.proxyPort > 0 ? options.proxyPort : 80));
    }
    // The low-speed floor is ours (the wait loop below), the same for every client: libcurl's own
    // check averages its speed over a few seconds and would let a trickle through.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(limits.connectTimeoutMs));
    curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &openSocket);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);

    curl_multi_add_handle(h.multi, e);
    Reporter report(options, e, t);
    bool aborted = false;
    QString tooSlow;
    // The floor's window opens once the connection stands; until then the connect time-out rules.
    net::SpeedFloor floor;
    bool floorOpen = false;
    qint64 counted = 0;
    int running = 1;
    // Each round performs the work that is ready, reports progress, waits up to 25 ms for
    // activity, asks the hook, then checks the floor. Leaving the loop early leaves the transfer
    // unfinished, and the code chosen below records why.
    while (running) {
        if (curl_multi_perform(h.multi, &running) != CURLM_OK)
            break;
        report.progress();
        if (!running)
            break;
        curl_multi_poll(h.multi, nullptr, 0, 25, nullptr);
        if (hook && !hook(t.received, report.total())) {
            aborted = true;
            break;
        }
        if (!floorOpen && report.connected()) {
            floor.restart();
            floorOpen = true;
        }
        if (floorOpen) {
            // Only the bytes moved since the last round are added; counted holds the total already
            // added.
            floor.add(t.moved - counted);
            counted = t.moved;
            try {
                floor.check();
            } catch (const net::TransferError& slow) {
                tooSlow = slow.message();
                break;
            }
        }
    }

    CURLcode rc = CURLE_OK;
    if (aborted) {
        rc = CURLE_ABORTED_BY_CALLBACK;
    } else if (!tooSlow.isEmpty()) {
        rc = CURLE_OPERATION_TIMEDOUT;
    } else {
        int left = 0;
        // This code stands when no DONE message names this handle, for example when
        // curl_multi_perform itself failed.
        rc = CURLE_RECV_ERROR;
        while (CURLMsg* msg = curl_multi_info_read(h.multi, &left))
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == e)
                rc = msg->data.result;
    }
    // finish runs before any throw, so Disconnected or ConnectFailed reaches the handlers on every
    // path.
    report.finish(rc);

    // Causes are checked in a fixed order: aborted, too slow, refused status, file write error,
    // then libcurl's own message.
    if (rc != CURLE_OK) {
        if (t.file)
            file.discard();
        if (aborted)
            throw TransferError(net::abortedText(), rc, true);
        if (!tooSlow.isEmpty())
            throw TransferError(tooSlow, rc);
        if (t.statusRejected)
            throw TransferError(QStringLiteral("The server answered %1")
                                    .arg(QString::fromLatin1(t.reply.statusLine)),
                                rc, false, t.reply.status);
        if (rc == CURLE_WRITE_ERROR && !t.fileError.isEmpty())
            throw TransferError(fileErrorText(options.bodyFile, t.fileError), rc);
        const QString text = errbuf[0] ? QString::fromLocal8Bit(errbuf)
                                       : QString::fromLatin1(curl_easy_strerror(rc));
        throw TransferError(text, rc);
    }
    // Only now is the staged body put in place of the target file.
    if (t.file && !file.commit())
        throw TransferError(fileErrorText(options.bodyFile, file.errorString()), CURLE_WRITE_ERROR);

    // Counts body bytes in both modes, including when the body went to a file.
    t.reply.bodySize = t.received;
    return t.reply;
}

} // namespace plat::http
