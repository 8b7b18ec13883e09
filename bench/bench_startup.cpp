// photoroster's start against a bare Qt program, measured from outside, as processes on the
// offscreen platform that end as soon as their message loop is idle (photoroster through an
// empty LUMETRA_SCRIPT); figures are medians of wall time from launch to exit.
//
//   bench_startup [households] [runs]
//
// Two figures:
//  - first start: a data folder that has only the export, so photoroster creates the page setup
//    and the directory table and imports every household, then shows the idle main window and
//    exits. Yardstick: the sqlite3 shell's own CSV import (`.mode csv`, `.import`) of the same
//    rows into a table of the same shape in one transaction, plus the bare window; the two are
//    timed in turns, each going first every other round. Goal: within 2x.
//  - start-up: the same folder again, the table already there. Yardstick: the bare window.
//    Goal: within 2x.
#include "bench_util.h"

#include <QFileInfo>

// Lines of the transcript other than the driver's own closing of the main window: the messages
// and dialogs the program showed.
static QStringList messagesShown(const QString& transcript)
{
    QFile f(transcript);
    QStringList out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (!line.isEmpty() && !line.startsWith("close\t"))
            out << QString::fromUtf8(line);
    }
    return out;
}

static bool reportMessages(const QString& transcript, const char* when)
{
    const QStringList shown = messagesShown(transcript);
    if (shown.isEmpty())
        return false;
    std::fprintf(stderr, "photoroster showed messages during %s:\n", when);
    for (const QString& l : shown)
        std::fprintf(stderr, "  %s\n", qPrintable(l));
    return true;
}

static QString benchDir()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2);
}

int main(int argc, char** argv)
{
    const int households = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    const QString photoroster = benchDir() + "/../photoroster/photoroster";
    const QString bare = benchDir() + "/bare_window";
    for (const QString& exe : {photoroster, bare}) {
        if (!QFileInfo(exe).isExecutable()) {
            std::fprintf(stderr, "%s is not built\n", qPrintable(exe));
            return 2;
        }
    }

    bench::Scratch scratch;
    const QString data = scratch.driveC() + "/Bench/DATA";
    bench::writeFile(data + "/SY0001.DAT", QByteArray());
    bench::writeFile(data + "/Picture/picdir.txt", bench::exportBytes(bench::makeHouseholds(households)));
    const QString script = scratch.root() + "/close.txt";
    const QString transcript = scratch.root() + "/transcript.txt";
    bench::writeFile(script, "# no lines: the program closes once it is idle\n");
    ::setenv("LUMETRA_SCRIPT", script.toLocal8Bit().constData(), 1);
    ::setenv("LUMETRA_TRANSCRIPT", transcript.toLocal8Bit().constData(), 1);
    const QStringList command{photoroster, QStringLiteral("C:\\Bench\\DATA\\"), QStringLiteral("picdir.txt")};

    // First starts, each in a data folder of its own that holds only the export, in turns with
    // the shell's CSV import of the same rows plus the bare window.
    const std::vector<bench::Household> rows = bench::makeHouseholds(households);
    const QByteArray exportFile = bench::exportBytes(rows);
    const QString csvName = QStringLiteral("households.csv");
    bench::writeFile(scratch.root() + '/' + csvName, bench::householdsCsv(rows));
    std::vector<double> firsts, shells, bares, yards, firstCpus, yardCpus;
    bench::timeProcess({bare}); // warm the file cache
    for (int i = 0; i <= runs; ++i) {
        const QString folder = QStringLiteral("FIRST%1").arg(i);
        bench::writeFile(scratch.driveC() + "/Bench/" + folder + "/SY0001.DAT", QByteArray());
        bench::writeFile(scratch.driveC() + "/Bench/" + folder + "/Picture/picdir.txt", exportFile);
        double first = 0, shell = 0, bareMs = 0, firstCpu = 0, shellCpu = 0, bareCpu = 0;
        bench::inTurns(
            i,
            [&] {
                first = bench::timeProcess(
                    {photoroster, QStringLiteral("C:\\Bench\\%1\\").arg(folder), QStringLiteral("picdir.txt")}, {},
                    {}, &firstCpu);
            },
            [&] {
                shell = bench::sqliteShellCsvImport(scratch.root(), csvName, &shellCpu);
                bareMs = bench::timeProcess({bare}, {}, {}, &bareCpu);
            });
        if (i == 0) {
            // Warm-up; and a yardstick that imported less would flatter nobody but the shell.
            const int imported = bench::sqliteShellRowCount(scratch.root());
            if (imported != households) {
                std::fprintf(stderr, "the shell imported %d of %d households\n", imported, households);
                return 1;
            }
            continue;
        }
        firsts.push_back(first);
        shells.push_back(shell);
        bares.push_back(bareMs);
        yards.push_back(shell + bareMs);
        firstCpus.push_back(firstCpu);
        yardCpus.push_back(shellCpu + bareCpu);
    }
    if (reportMessages(transcript, "the first starts"))
        return 1;

    // The folder of the start-up figure: its first start creates Picture.db and imports.
    bench::timeProcess(command);
    const QString table = data + "/Picture/Picture.db";
    if (reportMessages(transcript, "the first start"))
        return 1;
    if (!QFileInfo::exists(table)) {
        std::fprintf(stderr, "the first start left no table %s\n", qPrintable(table));
        return 1;
    }

    // The same program on an empty table: what start-up costs before any row is read.
    bench::writeFile(scratch.driveC() + "/Bench/EMPTY/SY0001.DAT", QByteArray());
    bench::writeFile(scratch.driveC() + "/Bench/EMPTY/Picture/picdir.txt", QByteArray());
    const QStringList emptyCommand{photoroster, QStringLiteral("C:\\Bench\\EMPTY\\"), QStringLiteral("picdir.txt")};

    // The two folders are timed apart: a start in the other folder would first point the
    // program's alias at it again (a write of engine.ini), which a user's next start never does.
    std::vector<double> prog, yard, empty;
    bench::timeProcess({bare}); // warm the file cache
    bench::timeProcess(command);
    for (int i = 0; i < runs; ++i) {
        prog.push_back(bench::timeProcess(command));
        yard.push_back(bench::timeProcess({bare}));
    }
    bench::timeProcess(emptyCommand);
    for (int i = 0; i < runs; ++i)
        empty.push_back(bench::timeProcess(emptyCommand));
    if (reportMessages(transcript, "the timed starts"))
        return 1;

    // The ratio of each round's pair, so that a round the machine slowed counts against both.
    std::vector<double> ratios;
    for (size_t i = 0; i < firsts.size(); ++i)
        ratios.push_back(firsts[i] / yards[i]);
    std::printf("households:                    %d (median of %d runs, in turns)\n", households, runs);
    std::printf("sqlite3 shell .import (csv):   %8.1f ms\n", bench::median(shells));
    std::printf("bare Qt window:                %8.1f ms\n", bench::median(bares));
    std::printf("shell .import + bare window:   %8.1f ms\n", bench::median(yards));
    std::printf("photoroster first start:       %8.1f ms\n", bench::median(firsts));
    std::printf("ratio first start / (shell .import + bare): %5.2f  (median of the rounds' ratios %.2f to %.2f; goal: 2.00 or less)\n",
                bench::median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    // CPU time leaves out the waits for the disk and for other programs' turns on the processor.
    std::printf("cpu time: first start %.1f ms, shell .import + bare %.1f ms, ratio %.2f\n",
                bench::median(firstCpus), bench::median(yardCpus), bench::median(firstCpus) / bench::median(yardCpus));
    std::printf("\n");

    const double p = bench::median(prog), b = bench::median(yard);
    std::printf("bare Qt window:                %8.1f ms\n", b);
    std::printf("photoroster, empty table:      %8.1f ms\n", bench::median(empty));
    std::printf("photoroster start-up:          %8.1f ms\n", p);
    std::printf("ratio photoroster / bare:      %8.2f  (goal: 2.00 or less)\n", p / b);
    return 0;
}
