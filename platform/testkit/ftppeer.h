#pragma once
// Starts tests/peers/ftpserver.py (pyftpdlib) on a free loopback port for one test: one user with
// a password and a home folder of its own, a command log and per-command faults (see the script
// for the fault modes). The destructor stops it.
#include <plat/testkit/peerprocess.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>

namespace lumtest {

class FtpPeer {
public:
    explicit FtpPeer(const QString& user = QStringLiteral("webuser"),
                     const QString& password = QStringLiteral("s3cret"))
        : user_(user), password_(password)
    {
        QDir().mkpath(root());
        // pyftpdlib is Debian's python3-pyftpdlib.
        proc_ = std::make_unique<PeerProcess>(
            "FtpPeer", QStringLiteral("ftpserver.py"),
            QStringList{QStringLiteral("--root"), root(), QStringLiteral("--log"), logPath(),
                        QStringLiteral("--user"), user_, QStringLiteral("--password"), password_,
                        QStringLiteral("--faults"), faultPath()},
            dir_.path() + QStringLiteral("/port"), " (is python3-pyftpdlib installed?)");
        port_ = proc_->port();
    }
    FtpPeer(const FtpPeer&) = delete;
    FtpPeer& operator=(const FtpPeer&) = delete;

    int port() const { return port_; }
    QString user() const { return user_; }
    QString password() const { return password_; }
    // The user's home folder (the login folder) on the host.
    QString root() const { return dir_.path() + QStringLiteral("/home"); }
    QString logPath() const { return dir_.path() + QStringLiteral("/commands.log"); }
    QString faultPath() const { return dir_.path() + QStringLiteral("/faults"); }

    // Fault lines "VERB MODE [ARGS]" (e.g. "STOR reply 550 Denied.", "PORT late",
    // "GREETING silent"); the n-th use of a verb since the server started takes its n-th line.
    void setFaults(const QStringList& lines) const
    {
        write(faultPath(), lines.join('\n').toUtf8() + "\n");
    }
    // Command lines in the order received.
    QList<QByteArray> commands() const { return logLines(logPath()); }
    // The verbs of the command log ("USER", "PASS", ...).
    QStringList verbs() const
    {
        QStringList out;
        for (const QByteArray& line : commands())
            out << QString::fromLatin1(line.left(line.indexOf(' ') < 0 ? line.size() : line.indexOf(' ')));
        return out;
    }
    void clearLog() const { QFile::remove(logPath()); }

    // A file in the home folder ("public_html/index.html"); "<missing>" when there is none.
    QByteArray file(const QString& relative) const
    {
        QFile f(root() + QLatin1Char('/') + relative);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    bool exists(const QString& relative) const { return QFile::exists(root() + QLatin1Char('/') + relative); }
    void makeFolder(const QString& relative) const { QDir().mkpath(root() + QLatin1Char('/') + relative); }

private:
    // Through a rename: the server rereads the fault file at every command.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
            throw std::runtime_error("FtpPeer: cannot write a file");
    }

    QString user_, password_;
    QTemporaryDir dir_;
    std::unique_ptr<PeerProcess> proc_;
    int port_ = 0;
};

} // namespace lumtest
