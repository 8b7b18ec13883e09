/*
 * Starts a peer script under /usr/bin/python3 and blocks until the script writes its port file,
 * throwing on a missing script, a failed start, or no port within ten seconds. The destructor
 * kills the peer and waits for it. logLines splits a peer's log into lines.
 */
#include <plat/testkit/peerprocess.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <stdexcept>
#include <string>

namespace lumtest {

PeerProcess::PeerProcess(const char* owner, const QString& scriptName, const QStringList& args,
                         const QString& portFile, const char* hint)
{
    const std::string who(owner);
    const QString script = qEnvironmentVariable("LUM_SOURCE_DIR") + QStringLiteral("/tests/peers/") + scriptName;
    if (!QFile::exists(script))
        throw std::runtime_error(who + ": LUM_SOURCE_DIR does not hold tests/peers/" + scriptName.toStdString());
    // Debian's interpreter, which sees Debian's python3 modules: the python3 first on PATH may be
    // another one.
    proc_.setProgram(QStringLiteral("/usr/bin/python3"));
    // The port-file option always comes last, after the caller's arguments.
    proc_.setArguments(QStringList{script} + args + QStringList{QStringLiteral("--port-file"), portFile});
    proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The peer's stderr reaches the test's output; its stdout is discarded.
    proc_.setStandardOutputFile(QProcess::nullDevice());
    proc_.start();
    if (!proc_.waitForStarted(10000))
        throw std::runtime_error(who + ": /usr/bin/python3 did not start");
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(portFile)) {
        // Gives up after ten seconds, or at once if the script has already exited.
        if (t.elapsed() > 10000 || proc_.state() == QProcess::NotRunning)
            throw std::runtime_error(who + ": the server did not report its port" + hint);
        QThread::msleep(20);
    }
    QFile f(portFile);
    f.open(QIODevice::ReadOnly);
    // Text that is not a number gives port 0.
    port_ = f.readAll().trimmed().toInt();
}

PeerProcess::~PeerProcess()
{
    proc_.kill();
    proc_.waitForFinished(5000);
}

QList<QByteArray> logLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = f.readAll().split('\n');
    // A log ending in a newline would otherwise yield an empty last line: "a\nb\n" gives "a", "b".
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace lumtest
