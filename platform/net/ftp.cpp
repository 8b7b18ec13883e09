#include <plat/net/ftp.h>

#include <plat/net/socket.h>
#include <plat/core/wintext.h>

#include <QElapsedTimer>
#include <QIODevice>
#include <QString>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace plat::ftp {

namespace {

constexpr qint64 kBlock = 64 * 1024;

QString latin(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The code of a reply line ("220 ..." or "220-..."), or 0 when the line does not start with one.
int lineCode(const QByteArray& line)
{
    if (line.size() < 3 || !isDigit(line[0]) || !isDigit(line[1]) || !isDigit(line[2]))
        return 0;
    if (line.size() > 3 && line[3] != ' ' && line[3] != '-')
        return 0;
    return line.left(3).toInt();
}

QByteArray chopLineBreak(QByteArray line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

// The first IPv4 address of a host name, as text. The loopback guard refuses other names before
// they are resolved.
QByteArray resolveIPv4(const QByteArray& host)
{
    net::admitHost(host);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray name = host.trimmed();
    if (name.isEmpty() || ::getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || !found)
        throw net::TransferError(QStringLiteral("Could not resolve host: %1").arg(latin(name)));
    char text[INET_ADDRSTRLEN] = {0};
    const auto* sin = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    ::inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text);
    ::freeaddrinfo(found);
    return QByteArray(text);
}

// The progress hook of an upload once its STOR is sent. The server has then opened (and emptied)
// its copy, so a stop asked for from here on lets the file be sent whole; but a wait for the
// server's word lasts at most quitGraceMs more, counted from the stop or from the end of the
// sending, whichever came later. A server that never answers cannot hold a program asked to end.
class StopGrace {
public:
    explicit StopGrace(const net::ProgressHook& asked) : asked_(asked) {}

    void setSending(bool sending)
    {
        sending_ = sending;
        if (!sending && stopped_.isValid())
            stopped_.start();
    }
    net::ProgressHook hook()
    {
        return [this](qint64 done, qint64 total) {
            if (asked_ && !asked_(done, total) && !stopped_.isValid())
                stopped_.start();
            return !stopped_.isValid() || sending_ || stopped_.elapsed() < net::limits().quitGraceMs;
        };
    }

private:
    const net::ProgressHook& asked_;
    QElapsedTimer stopped_;   // valid once a stop was asked for
    bool sending_ = false;
};

} // namespace

QByteArray Reply::text() const
{
    return lines.join('\n');
}

ReplyError::ReplyError(const QByteArray& verb, const Reply& reply)
    : Error(plat::fromAnsi(reply.text())), verb_(verb), reply_(reply)
{
}

QByteArray portArgument(const QByteArray& ipv4, int port)
{
    QByteArray out = ipv4;
    out.replace('.', ',');
    return out + ',' + QByteArray::number(port >> 8) + ',' + QByteArray::number(port & 255);
}

struct Client::Impl {
    net::ProgressHook hook;
    net::Socket control;
    QByteArray peer;   // the server's address on the control connection

    static QByteArray verbOf(const QByteArray& line)
    {
        const int blank = line.indexOf(' ');
        return (blank < 0 ? line : line.left(blank)).toUpper();
    }

    void requireConnection() const
    {
        if (!control.isOpen())
            throw net::TransferError(QStringLiteral("Not connected"));
    }

    // Runs one step on the control connection; a failed wait closes it (its state is unknown).
    template <class F>
    auto guardedStep(F&& step) -> decltype(step())
    {
        try {
            return step();
        } catch (const net::TransferError&) {
            control.close();
            throw;
        }
    }

    // Refuses, before anything is sent, a line that would smuggle in a second command.
    static void checkLine(const QByteArray& line)
    {
        if (line.contains('\r') || line.contains('\n') || line.contains('\0'))
            throw net::TransferError(QStringLiteral("A command may not hold a line break (%1)")
                                         .arg(latin(verbOf(line))));
    }

    void send(const QByteArray& line, net::Meter& meter)
    {
        control.writeAll(line + "\r\n", meter);
    }

    // Accepts the server's data connection on `listener` (only from the server's own address;
    // anyone else is turned away and the wait goes on).
    void acceptData(net::Socket& listener, net::Socket& data, net::Meter& meter)
    {
        net::Socket s = listener.accept(meter);
        if (s.peerAddress() != peer)
            return;
        data = std::move(s);
        listener.close();
    }

    // Reads one reply. While `listener` listens and no data connection stands, a connection
    // arriving on it is accepted into `data` meanwhile.
    Reply readReply(net::Meter& meter, net::Socket* listener = nullptr, net::Socket* data = nullptr)
    {
        Reply r;
        for (;;) {
            if (listener && listener->isOpen() && data && !data->isOpen()) {
                if (net::Socket::waitReadable({&control, listener}, meter) == 1) {
                    acceptData(*listener, *data, meter);
                    continue;
                }
            }
            const QByteArray raw = control.readLine(meter);
            if (raw.isEmpty() || !raw.endsWith('\n'))
                throw net::TransferError(QStringLiteral("The server closed the connection"));
            const QByteArray line = chopLineBreak(raw);
            if (r.lines.isEmpty()) {
                r.code = lineCode(line);
                if (r.code < 100 || r.code > 599)
                    throw net::TransferError(QStringLiteral("Invalid reply from the server: %1").arg(latin(line)));
                r.lines << line;
                if (line.size() <= 3 || line[3] == ' ')
                    return r;
                continue;
            }
            r.lines << line;
            // Only the code itself followed by a blank (or nothing) ends a multi-line reply.
            if (line.startsWith(QByteArray::number(r.code)) && (line.size() == 3 || line[3] == ' '))
                return r;
        }
    }

    // One command and its final reply; preliminary replies are passed over.
    Reply exchange(const QByteArray& line)
    {
        checkLine(line);
        requireConnection();
        return guardedStep([&] {
            net::Meter meter(hook);
            send(line, meter);
            Reply r = readReply(meter);
            while (r.isPreliminary())
                r = readReply(meter);
            return r;
        });
    }

    Reply store(QIODevice& source, const QByteArray& remoteName, qint64 total)
    {
        checkLine(remoteName);
        requireConnection();
        QString broken;
        Reply done = guardedStep([&] {
            const QByteArray local = control.localAddress();
            in_addr probe{};
            if (::inet_pton(AF_INET, local.constData(), &probe) != 1)
                throw net::TransferError(QStringLiteral("Active transfers need an IPv4 connection"));
            net::Socket listener = net::Socket::listenBeside(control);
            net::Socket data;

            net::Meter portMeter(hook);
            send("PORT " + portArgument(local, listener.localPort()), portMeter);
            Reply r = readReply(portMeter, &listener, &data);
            while (r.isPreliminary())
                r = readReply(portMeter, &listener, &data);
            if (r.isFailure())
                throw ReplyError("PORT", r);

            // Once STOR is sent, a stop asked for lets the file be sent whole, so the remote copy is
            // never left cut short, and waits a short grace for the server's word (StopGrace).
            // The window is kept alive meanwhile; the next exchange stops at once.
            const net::ProgressHook& asked = hook ? hook : net::progressHook();
            StopGrace grace(asked);
            const net::ProgressHook finishFile = grace.hook();
            net::Meter meter(finishFile, total);
            send("STOR " + remoteName, meter);
            r = readReply(meter, &listener, &data);
            if (!r.isPreliminary())
                throw ReplyError("STOR", r);   // refused, or "done" before any data was sent
            // The data connection may come before the preliminary reply or after it; a refusal
            // (425) may come instead.
            while (!data.isOpen()) {
                if (net::Socket::waitReadable({&control, &listener}, meter) == 1) {
                    acceptData(listener, data, meter);
                    continue;
                }
                r = readReply(meter);
                if (!r.isPreliminary())
                    throw ReplyError("STOR", r);
            }

            // A broken transfer is told after the server's reply, which comes even then and keeps
            // the connection in step.
            char block[kBlock];
            grace.setSending(true);
            for (;;) {
                const qint64 n = source.read(block, kBlock);
                if (n < 0) {
                    broken = QStringLiteral("Cannot read the local file: %1").arg(source.errorString());
                    break;
                }
                if (n == 0)
                    break;
                try {
                    data.writeAll(QByteArray::fromRawData(block, qsizetype(n)), meter);
                } catch (const net::TransferError& e) {
                    broken = QStringLiteral("The data connection closed before the whole file was "
                                            "sent: %1").arg(e.message());
                    break;
                }
            }
            data.close();
            grace.setSending(false);
            if (broken.isEmpty())
                meter.tick();   // the hook sees the whole file sent

            net::Meter replyMeter(finishFile);
            r = readReply(replyMeter);
            while (r.isPreliminary())
                r = readReply(replyMeter);
            if (!r.isCompletion())
                throw ReplyError("STOR", r);   // only a 2xx says the file was stored
            return r;
        });
        if (!broken.isEmpty())
            throw net::TransferError(broken);
        return done;
    }
};

Client::Client(net::ProgressHook hook) : d(std::make_unique<Impl>())
{
    d->hook = std::move(hook);
}

Client::~Client() = default;

Reply Client::connect(const QByteArray& host, int port)
{
    d->control.close();
    net::Meter meter(d->hook);
    // A program that is asked to end opens no further connection, nor resolves a name.
    meter.tick();
    const QByteArray address = resolveIPv4(host);
    d->control = net::Socket::connectTo(address, port, meter);
    d->peer = d->control.peerAddress();
    return d->guardedStep([&] {
        net::Meter greeting(d->hook);
        Reply r = d->readReply(greeting);
        while (r.isPreliminary())   // 120: ready in nnn minutes
            r = d->readReply(greeting);
        if (r.code != 220) {
            d->control.close();
            throw ReplyError(QByteArray(), r);
        }
        return r;
    });
}

Reply Client::login(const QByteArray& user, const QByteArray& password)
{
    Reply r = d->exchange("USER " + user);
    if (r.code == 331)
        r = d->exchange("PASS " + password);
    else if (r.code != 230 && r.code != 202)
        throw ReplyError("USER", r);
    if (r.code != 230 && r.code != 202)
        throw ReplyError("PASS", r);
    return r;
}

Reply Client::exchange(const QByteArray& line)
{
    return d->exchange(line);
}

Reply Client::command(const QByteArray& line)
{
    const Reply r = d->exchange(line);
    if (r.isFailure())
        throw ReplyError(Impl::verbOf(line), r);
    return r;
}

Reply Client::store(QIODevice& source, const QByteArray& remoteName, qint64 total)
{
    return d->store(source, remoteName, total);
}

Reply Client::quit()
{
    if (!d->control.isOpen())
        return {};
    const Reply r = d->exchange("QUIT");
    d->control.close();
    if (r.isFailure())
        throw ReplyError("QUIT", r);
    return r;
}

void Client::close()
{
    d->control.close();
}

bool Client::isConnected() const
{
    return d->control.isOpen();
}

} // namespace plat::ftp
