#pragma once
// Starts tests/peers/httpserver.py on a free loopback port for one test and reads its request
// log. The server answers from a fixture folder of its own; the destructor stops it.
#include <plat/testkit/peerprocess.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>

namespace lumtest {

class HttpPeer {
public:
    HttpPeer()
    {
        QDir().mkpath(root());
        proc_ = std::make_unique<PeerProcess>(
            "HttpPeer", QStringLiteral("httpserver.py"),
            QStringList{QStringLiteral("--root"), root(), QStringLiteral("--log"), logPath()},
            dir_.path() + QStringLiteral("/port"));
        port_ = proc_->port();
    }
    HttpPeer(const HttpPeer&) = delete;
    HttpPeer& operator=(const HttpPeer&) = delete;

    int port() const { return port_; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    QString root() const { return dir_.path() + QStringLiteral("/root"); }
    QString logPath() const { return dir_.path() + QStringLiteral("/requests.log"); }

    // The reply body for /<name> (query ignored).
    void setFixture(const QString& name, const QByteArray& body) const
    {
        write(root() + QLatin1Char('/') + name, body);
    }
    // Modes for the successive requests of /<name>: "ok", "404" (or any other status),
    // "nolength", "silent", "close", "stall" (half the body, then silence), "drop",
    // "drip 0.05" (a byte every 50 ms), "drip 0.1 400" (400 bytes every 100 ms), "delay 1"; the
    // last one holds for every later request.
    void setFault(const QString& name, const QStringList& modes) const
    {
        write(root() + QLatin1Char('/') + name + QStringLiteral(".fault"), modes.join('\n').toUtf8());
    }
    // Raw request lines, in the order received.
    QList<QByteArray> requests() const { return logLines(logPath()); }
    void clearLog() const { QFile::remove(logPath()); }

private:
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            throw std::runtime_error("HttpPeer: cannot write a fixture");
    }

    QTemporaryDir dir_;
    std::unique_ptr<PeerProcess> proc_;
    int port_ = 0;
};

} // namespace lumtest
