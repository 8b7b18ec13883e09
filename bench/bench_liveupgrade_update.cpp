// liveupgrade speed and memory, through the updater's own window and run (offscreen):
//  1. the archive download: a 100 MB archive from the loopback HTTP peer into the update folder,
//     timed from the status "Starting download of file" to "New Code downloaded succesfully",
//     against `curl --http1.0 -s -o` of the same URL followed by `sync` of the file curl wrote
//     (the updater's file is on the disk before it takes its name, curl's is not); the process's
//     peak memory during the download (VmHWM, reset just before it). Targets: within 1.2x of
//     curl and sync, below 64 MB.
//  2. the install: 2,000 listed files from an archive made by Info-ZIP zip, over an installation
//     that holds all of them, timed from "Unzipping New Code for" to "New Resource Files have been
//     loaded", against `unzip -o -q` of the same archive over the same files. Target: within 1.5x.
// Rounds alternate between ours and the yardstick; the medians are compared (the machine may be
// busy: medians, not means).
#include "ftp_pas.h"

#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>
#include <plat/testkit/httppeer.h>
#include <plat/testkit/testapp.h>
#include <plat/testkit/testenv.h>

#include "bench_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const qint64 kArchiveBytes = 100ll * 1024 * 1024;
const int kFiles = 2000;
const int kRounds = 5;

[[noreturn]] void die(const char* what)
{
    std::fprintf(stderr, "bench_liveupgrade_update: %s\n", what);
    std::exit(2);
}

// Peak resident memory of this process in KB since the last reset.
qint64 peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// One updater run: the window shown, its questions answered, the time between two status texts.
struct Window {
    double ms = 0;
    qint64 peak = 0;
};
Window runUpdater(const QStringList& answers, const QString& from, const QString& to, bool measurePeak)
{
    plat::App::resetQuitRequest();
    plat::ScriptedDialogs dialogs(answers);
    TUpdate_Form form;
    form.setLaunchArguments({"C:\\Lumetra", "D:\\Data", "801", "KELDRUX", "Version9"});
    QElapsedTimer t;
    Window w;
    QObject::connect(&form, &TUpdate_Form::statusShown, &form, [&](const QString& text) {
        if (text.startsWith(from)) {
            if (measurePeak)
                resetPeak();
            t.start();
        } else if (text.startsWith(to) && t.isValid()) {
            w.ms = double(t.nsecsElapsed()) / 1e6;
            if (measurePeak)
                w.peak = peakKb();
        }
    });
    form.show();
    while (!form.runFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (w.ms == 0)
        die(qPrintable(QStringLiteral("the run never reached \"%1\": %2").arg(to, form.statusHistory().join(" | "))));
    return w;
}

void writeChunked(const QString& path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        die("cannot write the archive");
    QByteArray block(1 << 20, '\0');
    auto* g = QRandomGenerator::global();
    for (qint64 done = 0; done < size; done += block.size()) {
        for (int i = 0; i < block.size(); i += 4)
            *reinterpret_cast<quint32*>(block.data() + i) = g->generate();
        f.write(block.constData(), qMin<qint64>(block.size(), size - done));
    }
}

struct Setup {
    lumtest::HttpPeer& server;
    QString program, data, scratch;
};

void benchDownload(const Setup& s)
{
    writeChunked(s.server.root() + QStringLiteral("/lum_big.zip"), kArchiveBytes);
    s.server.setFixture(QStringLiteral("versioninfo.ini"), "[Version9]\r\nVersion=805\r\nZipFileName=lum_big\r\n");
    const QString url = QStringLiteral("http://%1/downloads/lum_big.zip").arg(s.server.address());
    std::vector<double> ours, curl;
    qint64 peak = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto mine = [&] {
            const Window w = runUpdater({"answer Yes", "answer No"}, "Starting download of file",
                                        "New Code downloaded succesfully", true);
            ours.push_back(w.ms);
            peak = qMax(peak, w.peak);
            if (QFileInfo(s.data + "/Updates/lum_big.zip").size() != kArchiveBytes)
                die("the downloaded archive has the wrong size");
        };
        auto theirs = [&] {
            // Like the updater, which deletes an old archive before its request: no file to truncate.
            QFile::remove(s.scratch + "/curl.zip");
            const double fetch = bench::timeProcess({"curl", "--http1.0", "-s", "-S", "-o", s.scratch + "/curl.zip", url});
            curl.push_back(fetch + bench::timeProcess({"sync", s.scratch + "/curl.zip"}));
        };
        bench::inTurns(round, mine, theirs);
    }
    QFile::remove(s.server.root() + QStringLiteral("/lum_big.zip"));
    QFile::remove(s.scratch + "/curl.zip");
    const double dOurs = bench::median(ours), dCurl = bench::median(curl);
    std::printf("download of a 100 MB archive, median of %d: liveupgrade %.0f ms, curl -o + sync %.0f ms, ratio %.2f (target <= 1.20)\n",
                kRounds, dOurs, dCurl, dOurs / dCurl);
    std::printf("peak memory during the download: %.1f MB (target < 64 MB)\n", double(peak) / 1024.0);
}

void benchInstall(const Setup& s)
{
    const QString payload = s.scratch + QStringLiteral("/payload");
    QDir().mkpath(payload);
    QStringList names;
    auto* g = QRandomGenerator::global();
    // Half of the files compress like text, half do not.
    static const char words[] = "Lumetra member household contribution report dictionary pledge ";
    for (int i = 0; i < kFiles; ++i) {
        const QString name = QStringLiteral("f%1.%2").arg(i, 4, 10, QLatin1Char('0')).arg(i % 3 ? "dll" : "rpt");
        const int size = 1024 + int(g->bounded(16 * 1024));
        QByteArray b(size, '\0');
        for (int k = 0; k < size; ++k)
            b[k] = (i % 2) ? char(g->generate()) : words[(k * 7 + i) % (sizeof(words) - 1)];
        QFile f(payload + '/' + name);
        f.open(QIODevice::WriteOnly);
        f.write(b);
        names << name;
    }
    const QString zipPath = s.scratch + QStringLiteral("/lum_many.zip");
    bench::timeProcess({"zip", "-q", "-r", zipPath, "."}, {}, payload);
    QFile::copy(zipPath, s.server.root() + QStringLiteral("/lum_many.zip"));
    s.server.setFixture(QStringLiteral("versioninfo.ini"),
                        "[Version9]\r\nVersion=805\r\nZipFileName=lum_many\r\n[Version11]\r\nCodeFiles="
                            + names.join(',').toLatin1() + "\r\n");
    const QString unzipDir = s.scratch + QStringLiteral("/unzip");
    QDir().mkpath(unzipDir);
    std::vector<double> install, unzip;
    for (int round = 0; round < kRounds; ++round) {
        // Both replace an installation that holds every file.
        for (const QString& name : names) {
            for (const QString& dir : {s.program, unzipDir}) {
                QFile f(dir + '/' + name);
                f.open(QIODevice::WriteOnly | QIODevice::Truncate);
                f.write("old");
            }
        }
        auto mine = [&] {
            install.push_back(runUpdater({"answer Yes", "answer Yes"}, "Unzipping New Code for",
                                         "New Resource Files have been loaded", false)
                                  .ms);
        };
        auto theirs = [&] { unzip.push_back(bench::timeProcess({"unzip", "-o", "-q", zipPath, "-d", unzipDir})); };
        bench::inTurns(round, mine, theirs);
        if (!bench::sameFiles(payload, s.program, names) || !bench::sameFiles(payload, unzipDir, names))
            die("the installed files differ from the archived ones");
    }
    const double iOurs = bench::median(install), iUnzip = bench::median(unzip);
    std::printf("install of %d listed files, median of %d: liveupgrade %.0f ms, unzip -o -q %.0f ms, ratio %.2f (target <= 1.50)\n",
                kFiles, kRounds, iOurs, iUnzip, iOurs / iUnzip);
}

} // namespace

int main()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LUM_SOURCE_DIR", bench::sourceDir().toLocal8Bit());
    qunsetenv("LUMETRA_SCRIPT");
    qunsetenv("LUMETRA_TRANSCRIPT");
    plat::test::TestEnv env;
    plat::test::ensureApp(QStringLiteral("liveupgrade"));
    lumtest::HttpPeer server;
    env.setConfig(QStringLiteral("Servers"), QStringLiteral("Update"), server.address());
    QTemporaryDir scratch;
    const Setup s{server, env.drive('C') + QStringLiteral("/Lumetra"), env.drive('D') + QStringLiteral("/Data"),
                  scratch.path()};
    QDir().mkpath(s.program);
    QDir().mkpath(s.data);
    benchDownload(s);
    benchInstall(s);
    return 0;
}
