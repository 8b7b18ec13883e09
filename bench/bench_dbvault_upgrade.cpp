// The whole upgrade run of dbvault on an installation of 20 data folders of 25 MB each, against
// the same safety backups made by 7-Zip (`7zz a -tzip -mmt=on`, one archive per folder) plus `cp`
// of the tables the run refreshes from the demo folder, both measured in this one run.
//   bench_dbvault_upgrade [--folders N] [--mb M] [--rounds R] [--keep]
// Target: the run within 1.5x of the yardstick.
#include "bench_util.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A table file like the host's: fixed-length records of names, addresses, dates and amounts,
// with binary key fields; it compresses about as well as real member tables.
QByteArray tableBytes(qint64 size, std::mt19937& gen)
{
    static const char* const words[] = {"Anderson", "Bauer", "Castillo", "Dubois", "Fischer", "Hansen",
                                        "Miller", "Nguyen", "Smith", "Weber", "Maple Street", "Church Road",
                                        "Oak Avenue", "Fairhaven", "Millbrook", "Greenfield", "Member",
                                        "Visitor", "Offering", "Building Fund", "Missions"};
    QByteArray out;
    out.reserve(size);
    while (out.size() < size) {
        QByteArray rec(256, ' ');
        const quint32 key = gen();
        std::memcpy(rec.data(), &key, sizeof key);
        QByteArray text;
        for (int i = 0; i < 6; ++i)
            text += QByteArray(words[gen() % std::size(words)]) + ' ';
        text += QByteArray::number(int(gen() % 100000)) + " " + QByteArray::number(1950 + int(gen() % 70)) + "-0" +
                QByteArray::number(1 + int(gen() % 9)) + " " + QByteArray::number(double(gen() % 1000000) / 100, 'f', 2);
        std::memcpy(rec.data() + 8, text.constData(), size_t(std::min<qsizetype>(text.size(), 240)));
        out += rec;
    }
    out.truncate(size);
    return out;
}

// Runs a program to its end with its output discarded; its wall time, or a negative value when
// it failed.
double timed(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {})
{
    bench::SpawnOptions o;
    o.extraEnv = extraEnv;
    o.stdinFile = "/dev/null";
    o.keepErrors = true;
    const bench::Spawned s = bench::spawnProcess(argv, o);
    return s.ok() ? s.seconds : -1;
}

QString q(const QString& s)
{
    return "'" + QString(s).replace("'", "'\\''") + "'";
}

} // namespace

int main(int argc, char** argv)
{
    int folders = 20, mb = 25, rounds = 3;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--folders" && i + 1 < argc)
            folders = std::atoi(argv[++i]);
        else if (a == "--mb" && i + 1 < argc)
            mb = std::atoi(argv[++i]);
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else if (a == "--keep")
            keep = true;
    }
    QString exe = QString::fromLocal8Bit(qgetenv("DBVAULT_EXE"));
    if (exe.isEmpty())
        exe = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath() + "/../dbvault/dbvault";
    if (!QFileInfo(exe).isExecutable()) {
        std::fprintf(stderr, "dbvault not found at %s\n", qPrintable(exe));
        return 2;
    }
    if (timed({"7zz", "i"}) < 0) {
        std::fprintf(stderr, "7zz (package 7zip) is needed as the yardstick\n");
        return 2;
    }

    QTemporaryDir scratch;
    scratch.setAutoRemove(!keep);
    const QString root = scratch.path();
    const QString c = root + "/drive_c";
    const QString program = c + "/Vavid";
    bench::writeFile(root + "/config/platform.ini", QStringLiteral("[Drives]\r\nC=%1\r\n\r\n[Folders]\r\nWindows=C:\\Windows\r\n").arg(c).toUtf8());
    bench::writeFile(root + "/config/engine.ini", {});
    bench::writeFile(c + "/Windows/lum.ini", "[Lumetra]\r\nInstallSynod=C:\\Vavid\r\nBaseSynod=C:\\Vavid\r\n");
    // A station that is set up, already at the version being installed: every run does the same.
    bench::writeFile(program + "/Qel.ini", "[General]\r\nDataPathname=:C:Vavid/D00/\r\nVersion=801\r\n");
    bench::writeFile(program + "/NewQel.ini", "[General]\r\nVersion=801\r\n");
    bench::writeFile(root + "/script.txt", "");

    std::mt19937 gen(2024);
    bench::writeFile(program + "/Lumt_rpt.dic", tableBytes(2 << 20, gen));
    const QStringList refreshed{"sy0130", "sy0001", "sy0145", "sy0008"};
    for (const QString& t : refreshed + QStringList{"sy0002", "sy0150"})
        for (const char* ext : {".dat", ".idx"})
            bench::writeFile(program + "/DEMO/" + t + ext, tableBytes(256 << 10, gen));
    bench::writeFile(program + "/DEMO/Picture/NoPict.jpg", QByteArray(4000, 'j'));

    // Each data folder: the system tables the run refreshes, sy0010, pe0053 and fi tables making
    // up the rest of its size, and a few files outside the data set.
    const qint64 folderBytes = qint64(mb) << 20;
    std::printf("generating %d data folders of %d MB ...\n", folders, mb);
    std::fflush(stdout);
    QStringList dirs;
    for (int f = 0; f < folders; ++f) {
        const QString d = program + QStringLiteral("/D%1").arg(f, 2, 10, QChar('0'));
        dirs << d;
        qint64 left = folderBytes;
        auto put = [&](const QString& name, qint64 size) {
            bench::writeFile(d + "/" + name, tableBytes(size, gen));
            left -= size;
        };
        for (const QString& t : refreshed + QStringList{"sy0010", "sy0002", "sy0150", "sy0125"}) {
            put(t + ".dat", 192 << 10);
            put(t + ".idx", 64 << 10);
        }
        put("pe0053.dat", 3 << 20);
        put("pe0053.idx", 1 << 20);
        put("notes.txt", 16 << 10);
        for (int i = 1; left > 0; ++i) {
            const qint64 size = std::min<qint64>(left, i % 4 == 0 ? 3 << 20 : 900 << 10);
            put(QStringLiteral("fi%1.dat").arg(i, 4, 10, QChar('0')), size);
        }
    }

    // The yardstick: for each folder the archive by 7-Zip, then the refreshed tables by cp.
    QString sh = "set -e\n";
    for (int f = 0; f < folders; ++f) {
        const QString& d = dirs[f];
        sh += "rm -f " + q(d + "/Seven.zip") + "\n";
        sh += "cd " + q(d) + " && 7zz a -tzip -mmt=on Seven.zip 'fi0*' 'pe0*' 'sy0*' " + q(program + "/Lumt_rpt.dic") +
              " '-x!sy0125.*' >/dev/null\n";
        for (const QString& t : refreshed)
            sh += "cp " + q(program + "/DEMO/" + t + ".dat") + " " + q(program + "/DEMO/" + t + ".idx") + " " + q(d) + "/\n";
        if (f != 0)
            sh += "cp " + q(dirs[0] + "/sy0010.dat") + " " + q(dirs[0] + "/sy0010.idx") + " " + q(d) + "/\n";
    }
    bench::writeFile(root + "/yardstick.sh", sh.toUtf8());

    const std::vector<std::string> env{"LUMETRA_CONFIG_DIR=" + (root + "/config").toStdString(),
                                       "LUMETRA_SCRIPT=" + (root + "/script.txt").toStdString(),
                                       "QT_QPA_PLATFORM=offscreen",
                                       "XDG_RUNTIME_DIR=" + (root + "/runtime").toStdString()};
    std::vector<double> ours, theirs;
    QDir().mkpath(root + "/runtime");
    QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (int r = 0; r < rounds + 1; ++r) {
        // The run sets the report dictionary aside; each round starts from the same installation.
        if (QFile::exists(program + "/Lumt_201.dic"))
            QFile::rename(program + "/Lumt_201.dic", program + "/Lumt_rpt.dic");
        const double y = timed({"sh", (root + "/yardstick.sh").toStdString()});
        const double d = timed({exe.toStdString()}, env);
        if (y < 0 || d < 0) {
            std::fprintf(stderr, "%s failed\n", y < 0 ? "the yardstick" : "dbvault");
            return 2;
        }
        if (r > 0) {   // the first round warms the page cache
            theirs.push_back(y);
            ours.push_back(d);
        }
    }
    qint64 zipBytes = 0, sevenBytes = 0;
    for (const QString& d : dirs) {
        zipBytes += QFileInfo(d + "/ZovorE2.zip").size();
        sevenBytes += QFileInfo(d + "/Seven.zip").size();
    }
    const double best = *std::min_element(ours.begin(), ours.end());
    const double yard = *std::min_element(theirs.begin(), theirs.end());
    std::printf("installation: %d data folders of %d MB (best of %d rounds)\n", folders, mb, rounds);
    std::printf("dbvault upgrade run:          %7.2f s  (backups %6.1f MB)\n", best, double(zipBytes) / (1 << 20));
    std::printf("7zz a -tzip -mmt=on + cp:     %7.2f s  (archives %6.1f MB)\n", yard, double(sevenBytes) / (1 << 20));
    std::printf("ratio: %.2fx (target: at most 1.5x)\n", best / yard);
    if (keep)
        std::printf("scratch installation kept in %s\n", qPrintable(root));
    return 0;
}
