// Start-up to the idle main window on a 10,000-row directory table, against a bare Qt program
// that shows one empty window. The goal is within 2x of the bare program.
//
//   bench_startup [households] [runs]
//
// Both run as processes on the offscreen platform and end as soon as their message loop is idle
// (photoroster through an empty LUMETRA_SCRIPT); the figure is the median wall time from launch
// to exit. The table is made by a first start that imports the export; the timed starts find it.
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

    // First start: creates Picture.db and imports every household.
    const double first = bench::timeProcess(command);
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

    std::vector<double> prog, yard, empty;
    bench::timeProcess({bare}); // warm the file cache
    bench::timeProcess(command);
    bench::timeProcess(emptyCommand);
    for (int i = 0; i < runs; ++i) {
        prog.push_back(bench::timeProcess(command));
        yard.push_back(bench::timeProcess({bare}));
        empty.push_back(bench::timeProcess(emptyCommand));
    }
    if (reportMessages(transcript, "the timed starts"))
        return 1;

    const double p = bench::median(prog), b = bench::median(yard);
    std::printf("households:                    %d (median of %d runs)\n", households, runs);
    std::printf("first start (with import):     %8.1f ms\n", first);
    std::printf("bare Qt window:                %8.1f ms\n", b);
    std::printf("photoroster, empty table:      %8.1f ms\n", bench::median(empty));
    std::printf("photoroster start-up:          %8.1f ms\n", p);
    std::printf("ratio photoroster / bare:      %8.2f  (goal: 2.00 or less)\n", p / b);
    return 0;
}
