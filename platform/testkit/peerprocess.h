#pragma once
// One of the project's loopback peers (a script in tests/peers/) running for one test: started
// with Debian's interpreter on a free port, which it reports through a port file; the destructor
// stops it. The peer classes (HttpPeer, FtpPeer) own one each.
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace lumtest {

class PeerProcess {
public:
    // `owner` names the peer class in error messages; `hint` follows "did not report its port".
    PeerProcess(const char* owner, const QString& scriptName, const QStringList& args,
                const QString& portFile, const char* hint = "");
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    int port() const { return port_; }

private:
    QProcess proc_;
    int port_ = 0;
};

// The lines of a peer's log file, in the order written (none when there is no log).
QList<QByteArray> logLines(const QString& path);

} // namespace lumtest
