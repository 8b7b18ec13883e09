#pragma once
// Starts tests/peers/httpserver.py on a free loopback port for one test and reads its request
// log. The server answers from a fixture folder of its own; the destructor stops it.
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <stdexcept>

namespace lumtest {

class HttpPeer {
public:
    HttpPeer()
    {
        const QString script =
            qEnvironmentVariable("LUM_SOURCE_DIR") + QStringLiteral("/tests/peers/httpserver.py");
        if (!QFile::exists(script))
            throw std::runtime_error("HttpPeer: LUM_SOURCE_DIR does not hold tests/peers/httpserver.py");
        QDir().mkpath(root());
        const QString portFile = dir_.path() + QStringLiteral("/port");
        // Debian's interpreter: the python3 first on PATH may be another one.
        proc_.setProgram(QStringLiteral("/usr/bin/python3"));
        proc_.setArguments({script, QStringLiteral("--root"), root(), QStringLiteral("--log"), logPath(),
                            QStringLiteral("--port-file"), portFile});
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start();
        if (!proc_.waitForStarted(10000))
            throw std::runtime_error("HttpPeer: /usr/bin/python3 did not start");
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(portFile)) {
            if (t.elapsed() > 10000 || proc_.state() == QProcess::NotRunning)
                throw std::runtime_error("HttpPeer: the server did not report its port");
            QThread::msleep(20);
        }
        QFile f(portFile);
        f.open(QIODevice::ReadOnly);
        port_ = f.readAll().trimmed().toInt();
    }
    ~HttpPeer()
    {
        proc_.kill();
        proc_.waitForFinished(5000);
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
    // "drip 0.05", "delay 1"; the last one holds for every later request.
    void setFault(const QString& name, const QStringList& modes) const
    {
        write(root() + QLatin1Char('/') + name + QStringLiteral(".fault"), modes.join('\n').toUtf8());
    }
    // Raw request lines, in the order received.
    QList<QByteArray> requests() const
    {
        QFile f(logPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = f.readAll().split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    void clearLog() const { QFile::remove(logPath()); }

private:
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            throw std::runtime_error("HttpPeer: cannot write a fixture");
    }

    QTemporaryDir dir_;
    QProcess proc_;
    int port_ = 0;
};

} // namespace lumtest
