// Folder backup and restore of backupkit against the outside tools, on a generated data folder
// of about 10,000 files and 500 MB (tables that compress, pictures that do not, a few large
// tables). Prints our times, sizes and peak memory beside 7-Zip's, Info-ZIP zip's and unzip's.
//   bench_backupkit_archive [--files N] [--mb M] [--keep]
// Targets: backup within 1.0x of `7zz a -tzip -mx=5 -mmt=on`, archive at most 3 % larger than
// `zip -6`, restore within 1.0x of `unzip -o -q`, peak memory below 256 MB for both.
#include "backupkitmain.h"
#include "bench_util.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Result of one child run; the default exitCode of -1 is what a child that never started reports,
// and main counts it as a failure like any other nonzero code.
struct Measure {
    double seconds = 0;
    long peakKb = 0;
    int exitCode = -1;
};

// Runs a program and waits for it: wall time, exit code and the child's peak resident memory.
Measure spawnAndWait(const std::vector<std::string>& argv, const std::string& cwd,
                     const std::vector<std::string>& extraEnv = {}, const std::string& stdinFile = {})
{
    bench::SpawnOptions o;
    o.cwd = cwd;
    o.extraEnv = extraEnv;
    o.stdinFile = stdinFile;
    const bench::Spawned s = bench::spawnProcess(argv, o);
    // A program that could not be started yields a default Measure, so its exitCode of -1 reaches
    // the failure check in main.
    if (!s.started)
        return {};
    Measure m;
    m.seconds = s.seconds;
    m.peakKb = s.peakKb;
    m.exitCode = s.exitCode();
    return m;
}

// Best of `runs` (the fastest run), with the largest peak memory seen.
template <class F>
Measure best(int runs, F once)
{
    // The 1e9 s start means the first successful run always becomes the best; exitCode stays -1
    // until a run replaces it.
    Measure b;
    b.seconds = 1e9;
    for (int i = 0; i < runs; ++i) {
        const Measure m = once();
        // The first failing run ends the series and is returned as is, so its nonzero code
        // (including 99 from the transcript checks) reaches main unchanged.
        if (m.exitCode != 0)
            return m;
        // Peak memory is the maximum over all runs, not the peak of the fastest run.
        b.peakKb = std::max(b.peakKb, m.peakKb);
        if (m.seconds < b.seconds) {
            b.seconds = m.seconds;
            b.exitCode = m.exitCode;
        }
    }
    return b;
}

// Xorshift generator with shifts 13, 7 and 17; a zero state would stay zero forever, so it needs a
// nonzero seed.
struct Rng {
    uint64_t s;
    uint64_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    // Precondition: n > 0, since the result is next() modulo n.
    int below(int n) { return int(next() % uint64_t(n)); }
};

const char* const kWords[] = {
    "Anderson", "Bauer", "Castillo", "Dubois", "Fischer", "Hansen", "Jackson", "Kowalski", "Miller",
    "Nguyen", "Richter", "Smith", "Svensson", "Thompson", "Weber", "Young", "Robert", "Linda", "Klaus",
    "Carmen", "Mark", "Rachel", "Maple Street", "Oak Avenue", "Church Road", "Elm Court", "Fairhaven",
    "Millbrook", "Greenfield", "Brookside", "OH", "PA", "IN", "MI", "member", "visitor", "baptized",
    "confirmed", "deacon", "elder", "choir", "youth", "offering", "pledge", "envelope", "active"};

// A table file: fixed-width records of names, places and numbers (compresses about 4 to 1), or
// an index: sorted keys with record numbers.
QByteArray table(Rng& r, int size, bool index)
{
    QByteArray b;
    // The extra 256 bytes cover the last record, which may run past size before the truncate
    // below.
    b.reserve(size + 256);
    int key = r.below(1000);
    while (b.size() < size) {
        if (index) {
            // Keys rise by 1 to 9 from a start in 0..999, so an index file stays sorted; each
            // 16-byte record holds the key, a record number below 2^20 and 8 random bytes.
            key += 1 + r.below(9);
            char rec[16];
            std::memcpy(rec, &key, 4);
            const int at = r.below(1 << 20);
            std::memcpy(rec + 4, &at, 4);
            const uint64_t x = r.next();
            std::memcpy(rec + 8, &x, 8);
            b.append(rec, 16);
        } else {
            QByteArray rec;
            for (int f = 0; f < 6; ++f) {
                rec += kWords[r.below(int(std::size(kWords)))];
                rec += ' ';
                rec += QByteArray::number(r.below(100000));
                rec += '\t';
            }
            // Pads a short record with spaces and cuts a long one, so every data record is exactly
            // 120 bytes; for size 1000, nine records make 1080 bytes, truncated to 1000.
            rec.resize(120, ' ');
            b += rec;
        }
    }
    b.truncate(size);
    return b;
}

QByteArray picture(Rng& r, int size)
{
    // Filled with generator output 8 bytes at a time, so the content is random and does not
    // compress.
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i + 8 <= size; i += 8) {
        const uint64_t x = r.next();
        std::memcpy(b.data() + i, &x, 8);
    }
    return b;
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // True only if the file opened and every byte was written; the callers in this file ignore the
    // result.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The data folder: tables fi/pe/sy (.dat and .idx), four large tables, pictures h*.jpg.
qint64 makeData(const QString& data, int files, qint64 targetBytes, QStringList& list)
{
    QDir().mkpath(data + "/Picture");
    // The fixed seed makes every run generate the same folder, so timings from separate runs
    // compare the same data.
    Rng r{0x9E3779B97F4A7C15ull};
    const int big = 4;
    const qint64 bigSize = 15 << 20;
    // With the default 10,000 files: 4,000 pictures and 5,996 tables. Tables and pictures must
    // both be above zero (files of at least 7) and the target above the 60 MB of the large tables,
    // or the averages below divide by zero or turn negative.
    const int pictures = files * 4 / 10;
    const int tables = files - pictures - big;
    // Average sizes chosen so the folder reaches the target: tables 45 %, pictures 43 %.
    const qint64 rest = targetBytes - big * bigSize;
    // Default example: rest is 440 MB (461,373,440 bytes), so tableAvg is about 39,243 bytes and
    // pictureAvg about 56,518 bytes.
    const int tableAvg = int(rest * 51 / 100 / tables);
    const int pictureAvg = int(rest * 49 / 100 / pictures);
    qint64 total = 0;
    const char* prefixes[] = {"fi", "pe", "sy"};
    for (int i = 0; i < tables; ++i) {
        const bool index = i % 2 == 1;
        // Consecutive pairs share a number, .dat then .idx, and the prefix cycles fi, pe, sy per
        // pair: fi00000.dat, fi00000.idx, pe00001.dat, pe00001.idx, sy00002.dat.
        const QString name = QString("%1%2.%3").arg(prefixes[(i / 2) % 3]).arg(i / 2, 5, 10, QChar('0')).arg(index ? "idx" : "dat");
        // Uniform over tableAvg/4 up to tableAvg*7/4, so the mean is about tableAvg.
        const int size = tableAvg / 4 + r.below(tableAvg * 3 / 2);
        write(data + '/' + name, table(r, size, index));
        // Names are relative to the data folder; list.txt feeds them to 7zz and zip, which run
        // there.
        list << name;
        // The total counts the requested sizes, not what write actually stored.
        total += size;
    }
    for (int i = 0; i < big; ++i) {
        const QString name = QString("sy9%1.dat").arg(i, 3, 10, QChar('0'));
        write(data + '/' + name, table(r, int(bigSize), false));
        list << name;
        total += bigSize;
    }
    for (int i = 0; i < pictures; ++i) {
        const QString name = QString("Picture/h%1.jpg").arg(100000 + i);
        // Uniform over pictureAvg/2 up to pictureAvg*3/2, mean about pictureAvg.
        const int size = pictureAvg / 2 + r.below(pictureAvg);
        write(data + '/' + name, picture(r, size));
        list << name;
        total += size;
    }
    return total;
}

double mb(qint64 bytes) { return double(bytes) / (1024.0 * 1024.0); }

const char* verdict(bool ok) { return ok ? "met" : "MISSED"; }

} // namespace

int main(int argc, char** argv)
{
    // The benchmark binary doubles as the backupkit program; the timed children re-run it with
    // "--backupkit", which backupkitMain then sees as its argv[0].
    if (argc > 1 && std::strcmp(argv[1], "--backupkit") == 0)
        return backupkitMain(argc - 1, argv + 1);

    int files = 10000;
    qint64 targetMb = 500;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        // Unknown arguments are ignored, and a non-numeric value gives 0 through atoi.
        if (!std::strcmp(argv[i], "--files") && i + 1 < argc)
            files = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--mb") && i + 1 < argc)
            targetMb = std::atoll(argv[++i]);
        else if (!std::strcmp(argv[i], "--keep"))
            keep = true;
    }

    QTemporaryDir tmp;
    // With --keep the scratch folder survives for inspection and its path is printed at the end.
    tmp.setAutoRemove(!keep);
    const QString root = tmp.path();
    const QString driveC = root + "/drive_c", config = root + "/config", data = driveC + "/Data";
    QDir().mkpath(config);
    QDir().mkpath(driveC + "/Windows");
    // Maps drive C to the scratch drive_c, so the child's "C:\Data\" and "C:\Restore\" land in
    // this scratch tree; the child finds this file through LUMETRA_CONFIG_DIR.
    write(config + "/platform.ini", ("[Drives]\r\nC=" + driveC + "\r\n").toUtf8());
    write(root + "/script.txt", "");
    QStringList list;
    std::printf("generating the data folder ...\n");
    std::fflush(stdout);
    const qint64 bytes = makeData(data, files, targetMb << 20, list);
    write(root + "/list.txt", list.join('\n').toUtf8() + '\n');
    // The table count includes the four large tables; it is the list size minus the .jpg entries.
    std::printf("data folder: %lld files, %.1f MB (tables %d, pictures %d), %d cores\n",
                static_cast<long long>(list.size()), mb(bytes), int(list.filter(".jpg").size() ? list.size() - list.filter(".jpg").size() : 0),
                int(list.filter(".jpg").size()), int(sysconf(_SC_NPROCESSORS_ONLN)));

    // Absolute, because the children run with the scratch root as their working folder.
    const std::string self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath().toStdString();
    const std::vector<std::string> env = {"LUMETRA_CONFIG_DIR=" + config.toStdString(),
                                          "LUMETRA_SCRIPT=" + (root + "/script.txt").toStdString(),
                                          "LUMETRA_TRANSCRIPT=" + (root + "/transcript.txt").toStdString(),
                                          "QT_QPA_PLATFORM=offscreen"};
    // The transcript is deleted before each run, so a phrase left by an earlier run cannot pass a
    // failed one.
    auto transcriptHas = [&](const char* text) {
        QFile t(root + "/transcript.txt");
        return t.open(QIODevice::ReadOnly) && t.readAll().contains(text);
    };
    const int runs = 3;

    // Backup: operation 3, selection 1 (the data set and the pictures) into C:\Data\lumt.zip.
    const QString ours = data + "/lumt.zip";
    const Measure backup = best(runs, [&] {
        QFile::remove(ours);
        QFile::remove(root + "/transcript.txt");
        // Wall time covers the whole child process, start-up included.
        Measure m = spawnAndWait({self, "--backupkit", "3", "1", "C:\\Data\\", "lumt", "lumt"}, root.toStdString(), env);
        // Exit code 99 marks a run that exited without reporting completion, which makes best stop
        // the series.
        if (!transcriptHas("Backup Complete"))
            m.exitCode = 99;
        return m;
    });
    const qint64 oursSize = QFileInfo(ours).size();
    const QString seven = root + "/7zz.zip", infozip = root + "/zip6.zip";
    const Measure sevenZ = best(runs, [&] {
        QFile::remove(seven);
        return spawnAndWait({"7zz", "a", "-tzip", "-mx=5", "-mmt=on", seven.toStdString(), "@" + (root + "/list.txt").toStdString()},
                            data.toStdString());
    });
    const Measure zip6 = best(1, [&] {
        QFile::remove(infozip);
        // zip -@ reads the names from standard input, here list.txt; zip -6 runs once since it
        // only supplies the size reference.
        return spawnAndWait({"zip", "-6", "-q", infozip.toStdString(), "-@"}, data.toStdString(), {},
                            (root + "/list.txt").toStdString());
    });
    const qint64 sevenSize = QFileInfo(seven).size(), zipSize = QFileInfo(infozip).size();

    // Restore: operation 7, selection 1, from the archive into an empty data folder (the data
    // tables, then the pictures into its picture folder); unzip into an empty folder.
    const QString restoreDir = driveC + "/Restore";
    const Measure restore = best(runs, [&] {
        QDir(restoreDir).removeRecursively();
        QDir().mkpath(restoreDir);
        // The restore reads the archive through a symbolic link in its target folder instead of a
        // copy.
        QFile::link(ours, restoreDir + "/lumt.zip");
        QFile::remove(root + "/transcript.txt");
        Measure m = spawnAndWait({self, "--backupkit", "7", "1", "C:\\Restore\\", "lumt", "lumt"}, root.toStdString(), env);
        if (!transcriptHas("Restore complete for data and pictures"))
            m.exitCode = 99;
        return m;
    });
    // The minus one drops the lumt.zip link itself from the count.
    const int restored = int(QDir(restoreDir).entryList(QDir::Files).size() + QDir(restoreDir + "/Picture").entryList(QDir::Files).size()) - 1;
    const QString unzipDir = root + "/unzip";
    const Measure unzipped = best(runs, [&] {
        QDir(unzipDir).removeRecursively();
        QDir().mkpath(unzipDir);
        // unzip extracts our own archive, so both restores read the same input.
        return spawnAndWait({"unzip", "-o", "-q", ours.toStdString(), "-d", unzipDir.toStdString()}, root.toStdString());
    });

    // Any nonzero code fails the whole benchmark: -1 for a program that did not start, 99 for a
    // missing completion phrase, or the tool's own code.
    if (backup.exitCode || sevenZ.exitCode || zip6.exitCode || restore.exitCode || unzipped.exitCode) {
        std::printf("a run failed: ours %d, 7zz %d, zip %d, restore %d, unzip %d\n", backup.exitCode, sevenZ.exitCode,
                    zip6.exitCode, restore.exitCode, unzipped.exitCode);
        return 1;
    }
    const double timeRatio = backup.seconds / sevenZ.seconds;
    // Size is compared with zip -6, not with 7-Zip's archive, which is printed only.
    const double sizeRatio = double(oursSize) / double(zipSize);
    const double restoreRatio = restore.seconds / unzipped.seconds;
    std::printf("folder backup (operation 3, selection 1), best of %d:\n", runs);
    std::printf("  backupkit                      %6.2f s  archive %7.1f MB  peak memory %5.1f MB\n", backup.seconds, mb(oursSize), backup.peakKb / 1024.0);
    std::printf("  7zz a -tzip -mx=5 -mmt=on      %6.2f s  archive %7.1f MB  peak memory %5.1f MB\n", sevenZ.seconds, mb(sevenSize), sevenZ.peakKb / 1024.0);
    std::printf("  zip -6 (one run)               %6.2f s  archive %7.1f MB  peak memory %5.1f MB\n", zip6.seconds, mb(zipSize), zip6.peakKb / 1024.0);
    std::printf("  time ours / 7-Zip: %.2fx (target <= 1.0x: %s)\n", timeRatio, verdict(timeRatio <= 1.0));
    std::printf("  size ours / zip -6: %.3f (target <= 1.03: %s)\n", sizeRatio, verdict(sizeRatio <= 1.03));
    std::printf("restore (operation 7, selection 1, %d files), best of %d:\n", restored, runs);
    std::printf("  backupkit                      %6.2f s  peak memory %5.1f MB\n", restore.seconds, restore.peakKb / 1024.0);
    std::printf("  unzip -o -q                    %6.2f s  peak memory %5.1f MB\n", unzipped.seconds, unzipped.peakKb / 1024.0);
    std::printf("  time ours / unzip: %.2fx (target <= 1.0x: %s)\n", restoreRatio, verdict(restoreRatio <= 1.0));
    // Peak figures are in KB, so 256 * 1024 is 256 MB; only our backup and restore are held to the
    // limit.
    const bool memoryOk = backup.peakKb < 256 * 1024 && restore.peakKb < 256 * 1024;
    std::printf("peak memory below 256 MB for backup and restore: %s\n", verdict(memoryOk));
    if (keep)
        std::printf("scratch folder kept: %s\n", qPrintable(root));
    return 0;
}
