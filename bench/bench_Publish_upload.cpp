// Publish upload speed: 1,000 files of 4 KB and 20 of 1 MB uploaded one after another on one
// control connection to the loopback FTP peer (pyftpdlib), through our FTP client with the
// publisher's commands for each file (ALLO, PORT, STOR, binary type, the application's progress
// hook serving the event loop), against curl uploading the same files on one connection in the
// same active mode (curl -T "{a,b,...}" --ftp-port). Rounds alternate between the two; the medians
// are compared (the machine may be busy: medians, not means). Target: our client within 1.0x of curl.
#include <plat/net/ftp.h>
#include <plat/testkit/ftppeer.h>
#include <plat/testkit/testapp.h>

#include "bench_util.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int kSmall = 1000, kSmallSize = 4 * 1024;
const int kLarge = 20, kLargeSize = 1024 * 1024;
const int kRounds = 5;

// Our client: the publisher's sequence for each file.
double uploadOurs(const lumtest::FtpPeer& peer, const QString& folder, const QStringList& names)
{
    QElapsedTimer t;
    t.start();
    plat::ftp::Client c;
    c.connect("127.0.0.1", peer.port());
    c.login(peer.user().toLatin1(), peer.password().toLatin1());
    c.command("TYPE L 8");
    c.command("CWD ours");
    for (const QString& name : names) {
        QFile f(folder + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(name));
            std::exit(2);
        }
        c.command("ALLO " + QByteArray::number(f.size()));
        c.store(f, name.toLatin1(), f.size());
    }
    c.quit();
    return double(t.nsecsElapsed()) / 1e6;
}

double uploadCurl(const lumtest::FtpPeer& peer, const QString& folder, const QStringList& names)
{
    const QString url = QStringLiteral("ftp://%1:%2@127.0.0.1:%3/curl/")
                            .arg(peer.user(), peer.password())
                            .arg(peer.port());
    return bench::timeProcess({"curl", "-s", "-S", "--ftp-port", "127.0.0.1", "-T", "{" + names.join(',') + "}", url},
                              {}, folder);
}

} // namespace

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LUM_SOURCE_DIR", bench::sourceDir().toLocal8Bit());
    // The application object installs the progress hook that keeps windows alive.
    plat::test::ensureApp(QStringLiteral("Publish"));

    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/pages");
    QDir().mkpath(folder);
    QStringList names;
    auto* g = QRandomGenerator::global();
    auto write = [&](const QString& name, int size) {
        QByteArray b(size, '\0');
        for (int i = 0; i < size; i += 4)
            *reinterpret_cast<quint32*>(b.data() + i) = g->generate();
        QFile f(folder + QLatin1Char('/') + name);
        f.open(QIODevice::WriteOnly);
        f.write(b);
        names << name;
    };
    for (int i = 0; i < kSmall; ++i)
        write(QStringLiteral("s%1.bin").arg(i, 4, 10, QLatin1Char('0')), kSmallSize);
    for (int i = 0; i < kLarge; ++i)
        write(QStringLiteral("l%1.bin").arg(i, 2, 10, QLatin1Char('0')), kLargeSize);

    std::vector<double> ours, curl;
    for (int round = 0; round < kRounds; ++round) {
        lumtest::FtpPeer peer;
        peer.makeFolder("ours");
        peer.makeFolder("curl");
        // Each goes first in turn: the server's folder grows during a round.
        bench::inTurns(round, [&] { ours.push_back(uploadOurs(peer, folder, names)); },
                       [&] { curl.push_back(uploadCurl(peer, folder, names)); });
        if (!bench::sameFiles(folder, peer.root() + "/ours", names)
            || !bench::sameFiles(folder, peer.root() + "/curl", names)) {
            std::fprintf(stderr, "the uploaded files differ from the local ones\n");
            return 2;
        }
    }
    const double o = bench::median(ours), c = bench::median(curl);
    std::printf("Publish upload: %d files of 4 KB + %d of 1 MB to the loopback FTP peer, one connection, "
                "median of %d rounds\n", kSmall, kLarge, kRounds);
    std::printf("  our FTP client (ALLO, PORT, STOR each): %8.0f ms\n", o);
    std::printf("  curl -T {...} --ftp-port (EPRT, STOR):  %8.0f ms\n", c);
    std::printf("  ratio ours/curl: %.2fx (target <= 1.0x) %s\n", o / c, o / c <= 1.0 ? "OK" : "SLOWER");
    return 0;
}
