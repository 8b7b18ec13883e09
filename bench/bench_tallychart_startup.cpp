// tallychart's start-up with a full graph.txt (56 data lines) to the idle window with its chart
// drawn, against a bare Qt program that shows one empty window. The goal is within 2x of the
// bare program.
//
//   bench_tallychart_startup [runs]
//
// Both run as processes on the offscreen platform and end as soon as their message loop is idle
// (tallychart through an empty LUMETRA_SCRIPT, once its window has painted); the figure is the
// median wall time from launch to exit, for each chart kind.
#include "bench_util.h"

static QString benchDir()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2);
}

// The host's chart data: a header and 56 points with labels, Windows-1252, CR LF.
static QByteArray graphBytes()
{
    QByteArray out = "Lumetra statistics\r\n"
                     "\"1\",\"2023\",\"Annual\",\"Attendance by Sunday 2023\",\"0\",\"0\",\"0\"\r\n";
    for (int i = 0; i < 56; ++i)
        out += "\"" + QByteArray::number(40 + (i * 37) % 160) + "\",\"Week " + QByteArray::number(i + 1) +
               (i % 9 == 0 ? " Gem\xfc" "ndefest\"\r\n" : "\"\r\n");
    return out;
}

// Lines of the transcript other than the driver's closing of the main window.
static bool showedMessages(const QString& transcript)
{
    QFile f(transcript);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bool any = false;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (!line.isEmpty() && !line.startsWith("close\t")) {
            std::fprintf(stderr, "tallychart showed: %s\n", line.constData());
            any = true;
        }
    }
    return any;
}

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    const QString tallychart = benchDir() + "/../tallychart/tallychart";
    const QString bare = benchDir() + "/bare_window";
    for (const QString& exe : {tallychart, bare}) {
        if (!QFileInfo(exe).isExecutable()) {
            std::fprintf(stderr, "%s is not built\n", qPrintable(exe));
            return 2;
        }
    }

    bench::Scratch scratch;
    bench::writeFile(scratch.driveC() + "/Stats/graph.txt", graphBytes());
    const QString script = scratch.root() + "/close.txt";
    const QString transcript = scratch.root() + "/transcript.txt";
    bench::writeFile(script, "# no lines: the program closes once it is idle\n");
    ::setenv("LUMETRA_SCRIPT", script.toLocal8Bit().constData(), 1);
    ::setenv("LUMETRA_TRANSCRIPT", transcript.toLocal8Bit().constData(), 1);

    const char* kinds[] = {"bar 2D", "bar 3D", "pie 2D", "pie 3D"};
    std::vector<double> yard;
    std::vector<std::vector<double>> prog(4);
    bench::timeProcess({bare});     // warm the file cache
    for (int k = 1; k <= 4; ++k)
        bench::timeProcess({tallychart, QString::number(k), QStringLiteral("C:\\Stats\\")});
    for (int i = 0; i < runs; ++i) {
        yard.push_back(bench::timeProcess({bare}));
        for (int k = 1; k <= 4; ++k)
            prog[k - 1].push_back(bench::timeProcess({tallychart, QString::number(k), QStringLiteral("C:\\Stats\\")}));
    }
    if (showedMessages(transcript))
        return 1;

    const double b = bench::median(yard);
    double worst = 0;
    std::printf("graph.txt:                     56 data lines (median of %d runs)\n", runs);
    std::printf("bare Qt window:                %8.1f ms\n", b);
    for (int k = 0; k < 4; ++k) {
        const double p = bench::median(prog[k]);
        worst = std::max(worst, p);
        std::printf("tallychart start-up, %s:   %8.1f ms\n", kinds[k], p);
    }
    std::printf("ratio slowest kind / bare:     %8.2f  (goal: 2.00 or less)\n", worst / b);
    return 0;
}
