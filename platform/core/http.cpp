/*
 * Performs one HTTP GET through libcurl's multi interface and polls in short steps so a progress
 * hook can stop it. Header and body callbacks fill a shared Transfer, putting the body in the
 * Reply or streaming it to a QSaveFile that is committed only on success. Process-wide state holds
 * the limits, the default progress hook, the loopback-only switch and a counter of refused
 * connections. Loopback-only is enforced twice: on the host name before any connection, and in the
 * socket callback on each resolved address. Every failure is thrown as TransferError with a
 * libcurl code.
 */
#include <plat/core/http.h>

#include <QFileInfo>
#include <QSaveFile>
#include <QtGlobal>

#include <curl/curl.h>

#include <arpa/inet.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace plat::http {

namespace {

// Read by each get() when it sets up the transfer, so setLimits affects only later calls.
Limits g_limits;
ProgressHook g_hook;
int g_loopbackOnly = -1;   // -1: not yet decided (environment read on first use)
// Counts refusals from both the name check in get() and the address check in openSocket.
int g_refused = 0;

void globalInit()
{
    static std::once_flag once;
    // call_once runs curl_global_init only once per process, even with several first callers at
    // the same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool loopbackOnly()
{
    // The environment is read once; after that, or after setLoopbackOnly, changes to the variable
    // are ignored.
    if (g_loopbackOnly < 0)
        g_loopbackOnly = qEnvironmentVariableIntValue("LUMETRA_HTTP_LOOPBACK_ONLY") != 0 ? 1 : 0;
    return g_loopbackOnly == 1;
}

bool isLoopbackName(QByteArray host)
{
    // "[::1]" is unwrapped to "::1"; "LocalHost" matches once lower-cased; any literal 127.x.y.z
    // matches. Other names are not resolved, so they fail here.
    host = host.toLower();
    if (host.startsWith('[') && host.endsWith(']'))
        host = host.mid(1, host.size() - 2);
    if (host == "localhost" || host == "::1")
        return true;
    in_addr a4{};
    if (inet_pton(AF_INET, host.constData(), &a4) == 1)
        return (ntohl(a4.s_addr) >> 24) == 127;
    return false;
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
    // lastIndexOf drops user info, even when it contains '@' itself.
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

curl_socket_t openSocket(void*, curlsocktype, curl_sockaddr* addr)
{
    // Checks the address libcurl is about to connect to, after name resolution; CURL_SOCKET_BAD
    // makes libcurl fail that connection attempt.
    if (loopbackOnly()) {
        bool ok = false;
        if (addr->family == AF_INET) {
            const auto* sin = reinterpret_cast<const sockaddr_in*>(&addr->addr);
            ok = (ntohl(sin->sin_addr.s_addr) >> 24) == 127;
        } else if (addr->family == AF_INET6) {
            const auto* sin6 = reinterpret_cast<const sockaddr_in6*>(&addr->addr);
            ok = IN6_IS_ADDR_LOOPBACK(&sin6->sin6_addr);
        }
        if (!ok) {
            ++g_refused;
            return CURL_SOCKET_BAD;
        }
    }
    return ::socket(addr->family, addr->socktype, addr->protocol);
}

// Shared by the header and body callbacks through their user pointer; a null file means the body
// is kept in memory.
struct Transfer {
    Reply reply;
    QSaveFile* file = nullptr;
    QString fileError;
    qint64 received = 0;
    bool headerDone = false;
};

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    QByteArray line(data, qsizetype(n));
    if (line.startsWith("HTTP/")) {
        // A new reply (after a 100 Continue or a proxy's own reply) starts a new header.
        t->reply.rawHeader.clear();
        t->reply.headers.clear();
        QByteArray status = line;
        while (status.endsWith('\n') || status.endsWith('\r'))
            status.chop(1);
        // "HTTP/1.1 200 OK\r\n" gives statusLine "HTTP/1.1 200 OK" and status 200; a line with no
        // second word gives status 0.
        t->reply.statusLine = status;
        const QList<QByteArray> parts = status.split(' ');
        t->reply.status = parts.size() > 1 ? parts[1].toInt() : 0;
    } else {
        const int colon = line.indexOf(':');
        // Lines without a name before a colon, such as the blank line ending the header, go only
        // into rawHeader.
        if (colon > 0)
            t->reply.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    t->reply.rawHeader += line;
    // Returning the full count tells libcurl the data was taken; any other value stops the
    // transfer.
    return n;
}

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Counted before the write, for the progress hook and the reply's bodySize.
    t->received += qint64(n);
    if (t->file) {
        if (t->file->write(data, qint64(n)) != qint64(n)) {
            t->fileError = t->file->errorString();
            // Returning 0 makes libcurl end with CURLE_WRITE_ERROR, which get() reports with this
            // saved reason.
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

struct CurlHandles {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    // The easy handle is removed from the multi handle before either is cleaned up, and each step
    // runs only for a handle that was created.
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

} // namespace

QByteArray Reply::header(const QByteArray& name) const
{
    // The first header with a matching name wins, compared without case; a missing header gives an
    // empty array.
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

QByteArray encodeRequestText(const QByteArray& text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Space, control bytes, bytes from 0x7F up and '#' are escaped: "a b#c" becomes
        // "a%20b%23c". '%' itself passes through, so text already escaped stays as it is.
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

void setLimits(const Limits& limits) { g_limits = limits; }
Limits limits() { return g_limits; }
void setProgressHook(ProgressHook hook) { g_hook = std::move(hook); }
void setLoopbackOnly(bool on) { g_loopbackOnly = on ? 1 : 0; }
int refusedConnections() { return g_refused; }

Reply get(const QByteArray& url, const Options& options)
{
    globalInit();

    const QByteArray proxyHost = options.proxyHost.trimmed().toUtf8();
    // libcurl refuses such a port at setup and would quietly go to its default proxy port instead.
    if (!proxyHost.isEmpty() && (options.proxyPort < 0 || options.proxyPort > 65535))
        throw TransferError(QStringLiteral("Invalid proxy port %1").arg(options.proxyPort),
                            CURLE_URL_MALFORMAT);
    // With a proxy set, the loopback rule applies to the proxy, the only peer actually contacted.
    const QByteArray peer = hostOf(proxyHost.isEmpty() ? url : proxyHost);
    if (loopbackOnly() && !isLoopbackName(peer)) {
        // Refused before the name is even resolved: no packet leaves the machine.
        ++g_refused;
        throw TransferError(QStringLiteral("Connection to %1 refused: only loopback is allowed")
                                .arg(QString::fromUtf8(peer)),
                            CURLE_COULDNT_CONNECT);
    }

    Transfer t;
    QSaveFile file;
    if (!options.bodyFile.isEmpty()) {
        // Windows refuses to replace a read-only file; so do we.
        struct stat st {};
        const QByteArray native = QFile::encodeName(options.bodyFile);
        // No write bit for owner, group or others counts as read-only.
        if (::stat(native.constData(), &st) == 0 && (st.st_mode & 0222) == 0)
            throw TransferError(fileErrorText(options.bodyFile, QStringLiteral("Access is denied.")),
                                CURLE_WRITE_ERROR);
        file.setFileName(options.bodyFile);
        // QSaveFile writes to a temporary file, so an existing file is replaced only at commit.
        if (!file.open(QIODevice::WriteOnly))
            throw TransferError(fileErrorText(options.bodyFile, file.errorString()), CURLE_WRITE_ERROR);
        t.file = &file;
    }

    CurlHandles h;
    h.easy = curl_easy_init();
    h.multi = curl_multi_init();
    if (!h.easy || !h.multi)
        throw TransferError(QStringLiteral("The HTTP library could not be initialised"), CURLE_FAILED_INIT);
    CURL* e = h.easy;

    // libcurl writes its detailed message here during the transfer, so the buffer must live until
    // the error is read below.
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps "../" and "./" in the path as given instead of normalising them.
    curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    // Redirects and 4xx/5xx statuses come back as ordinary replies, so callers read reply.status
    // rather than catching an error.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 0L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION,
                     options.http10 ? long(CURL_HTTP_VERSION_1_0) : long(CURL_HTTP_VERSION_1_1));
    // Set both, always: otherwise libcurl takes http_proxy and no_proxy from the environment.
    curl_easy_setopt(e, CURLOPT_PROXY, proxyHost.constData());
    curl_easy_setopt(e, CURLOPT_NOPROXY, "");
    if (!proxyHost.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
        // A proxy port of 0 means port 80.
        curl_easy_setopt(e, CURLOPT_PROXYPORT, long(options.proxyPort > 0 ? options.proxyPort : 80));
    }
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(g_limits.connectTimeoutMs));
    // libcurl gives up when fewer than lowSpeedBytes per second arrive for lowSpeedSeconds in a
    // row.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, long(g_limits.lowSpeedBytes));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, long(g_limits.lowSpeedSeconds));
    curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &openSocket);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);

    curl_multi_add_handle(h.multi, e);
    // A per-call hook replaces the global one for this transfer.
    const ProgressHook& hook = options.progress ? options.progress : g_hook;
    bool aborted = false;
    // Starts at 1 so the loop runs at least once.
    int running = 1;
    while (running) {
        if (curl_multi_perform(h.multi, &running) != CURLM_OK)
            break;
        if (!running)
            break;
        // Waits at most 25 ms, so the hook is called about that often even when no data arrives.
        curl_multi_poll(h.multi, nullptr, 0, 25, nullptr);
        if (hook) {
            curl_off_t total = -1;
            // Stays -1 while the server has not sent a Content-Length.
            curl_easy_getinfo(e, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
            if (!hook(t.received, qint64(total))) {
                aborted = true;
                break;
            }
        }
    }

    CURLcode rc = CURLE_OK;
    if (aborted) {
        rc = CURLE_ABORTED_BY_CALLBACK;
    } else {
        int left = 0;
        // Stays a receive error when no completion message is found, for example after
        // curl_multi_perform failed.
        rc = CURLE_RECV_ERROR;
        while (CURLMsg* msg = curl_multi_info_read(h.multi, &left))
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == e)
                rc = msg->data.result;
    }

    if (rc != CURLE_OK) {
        if (t.file)
            file.cancelWriting();
        if (aborted)
            throw TransferError(QStringLiteral("Transfer aborted"), rc, true);
        if (rc == CURLE_WRITE_ERROR && !t.fileError.isEmpty())
            throw TransferError(fileErrorText(options.bodyFile, t.fileError), rc);
        // libcurl's detailed message is preferred; its generic text for the code is the fallback.
        const QString text = errbuf[0] ? QString::fromLocal8Bit(errbuf)
                                       : QString::fromLatin1(curl_easy_strerror(rc));
        throw TransferError(text, rc);
    }
    // Commit moves the finished temporary file into place; if that fails, the error is reported
    // the same way as a failed create.
    if (t.file && !file.commit())
        throw TransferError(fileErrorText(options.bodyFile, file.errorString()), CURLE_WRITE_ERROR);

    // Set also when the body went to a file, where reply.body stays empty.
    t.reply.bodySize = t.received;
    return t.reply;
}

} // namespace plat::http
