// portraitdesk on large photos, 24 and 100 megapixels: load the JPEG as the program starts with
// it, scale the display to half, save. Yardstick: libjpeg-turbo's own `djpeg | cjpeg -quality 90`
// on the same picture (which decodes and encodes at full size). Also the picture report of the
// photo at its own size, previewed to PDF. Goals: saving within 1.5x of the yardstick, and a
// peak memory of every run below 2x the decoded picture (4 bytes a pixel).
//
//   bench_portraitdesk_save [runs]
//
// Each measured run of ours is a fresh process (this program again, with --child), so its peak
// memory is that run's alone; it reports the time of the operation without the process start.
#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>
#include <plat/gui/spinedit.h>

#include "Main_Pict.h"
#include "Scale.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A photo-like picture: gradients, shapes and grain, so it compresses like a photograph.
QImage photo(int kW, int kH)
{
    QImage img(kW, kH, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, kW, kH);
    g.setColorAt(0, QColor(200, 160, 120));
    g.setColorAt(1, QColor(40, 70, 120));
    p.fillRect(img.rect(), g);
    p.setPen(Qt::NoPen);
    for (int k = 0; k < 40; ++k) {
        p.setBrush(QColor::fromHsv((k * 37) % 360, 120, 200));
        p.drawEllipse(QPointF(150 * k % kW, 97 * k % kH), 300 + k * 7, 200 + k * 5);
    }
    p.end();
    QRandomGenerator rng(7);
    for (int y = 0; y < kH; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < kW; ++x) {
            const int n = int(rng.bounded(17)) - 8;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return img;
}

// The child, `--child save|print TARGET [PDF]`: the program's own start (the target exists, so
// it is loaded), then Redraw at half size and Save, or the report at the picture's own size
// previewed to PDF. Prints the milliseconds that took.
int child(int argc, char** argv)
{
    plat::App app(argc, argv, QStringLiteral("portraitdesk"));
    CreateForms();
    const bool print = QByteArray(argv[2]) == "print";
    const QString target = QString::fromLocal8Bit(argv[3]);
    QElapsedTimer t;
    t.start();
    frmLumtPict->StartWith(QStringLiteral("Bench"), target, QStringLiteral("/tmp/"));
    if (print) {
        plat::ScriptedDialogs script({QStringLiteral("preview ") + QString::fromLocal8Bit(argv[4])});
        frmLumtPict->Print1Click();
    } else {
        frmScale->SpinWidth->setValue(frmLumtPict->Image1->width() / 2);
        frmScale->SpinHeight->setValue(frmLumtPict->Image1->height() / 2);
        frmScale->b_redrawClick();
        frmLumtPict->Save1Click();
    }
    const qint64 ms = t.elapsed();
    DestroyForms();
    std::printf("%lld\n", static_cast<long long>(ms));
    return 0;
}

double runShell(const QString& command)
{
    QElapsedTimer t;
    t.start();
    const int rc = std::system(command.toLocal8Bit().constData());
    if (rc != 0) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(command));
        std::exit(1);
    }
    return t.nsecsElapsed() / 1e6;
}

// Runs one child; returns its operation time and its peak memory in MB.
std::pair<double, double> runChild(const char* self, const char* mode, const QString& target,
                                   const QString& pdf = QString())
{
    int pipefd[2];
    if (pipe(pipefd) != 0)
        std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 1);
        close(pipefd[0]);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(self, self, "--child", mode, target.toLocal8Bit().constData(), pdf.toLocal8Bit().constData(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipefd[1]);
    char buf[64] = {};
    const ssize_t n = read(pipefd[0], buf, sizeof buf - 1);
    close(pipefd[0]);
    int status = 0;
    rusage u{};
    wait4(pid, &status, 0, &u);
    if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the %s run failed\n", mode);
        std::exit(1);
    }
    return {std::atof(buf), u.ru_maxrss / 1024.0};
}

// One picture size: the save against the yardstick, and the print; true when within the goals.
bool measure(const char* self, int width, int height, int runs, const QTemporaryDir& dir)
{
    const QString src = dir.filePath("photo.jpg");
    if (!photo(width, height).save(src, "jpeg", 90))
        std::exit(1);
    const double decodedMb = double(width) * height * 4 / (1024 * 1024);

    double ours = 1e18, theirs = 1e18, peak = 0, printMs = 1e18, printPeak = 0;
    for (int r = 0; r < runs; ++r) {
        const QString target = dir.filePath("member.jpg");
        QFile::remove(target);
        QFile::copy(src, target);
        const auto [ms, mb] = runChild(self, "save", target);
        ours = std::min(ours, ms);
        peak = std::max(peak, mb);
        theirs = std::min(theirs, runShell(QStringLiteral("djpeg '%1' | cjpeg -quality 90 > '%2'")
                                               .arg(src, dir.filePath("yardstick.jpg"))));
        const auto [pms, pmb] = runChild(self, "print", src, dir.filePath("report.pdf"));
        printMs = std::min(printMs, pms);
        printPeak = std::max(printPeak, pmb);
    }
    const QSize saved = QImageReader(dir.filePath("member.jpg"), "jpeg").size();
    std::printf("picture %dx%d (%.0f megapixels), saved at %dx%d, best of %d runs\n", width, height,
                double(width) * height / 1e6, saved.width(), saved.height(), runs);
    std::printf("  load, scale to half, save:      %8.1f ms\n", ours);
    std::printf("  djpeg | cjpeg -quality 90:      %8.1f ms\n", theirs);
    std::printf("  ratio ours / yardstick:         %8.2f   (goal <= 1.50)\n", ours / theirs);
    std::printf("  peak memory of the save:        %8.1f MB = %.2f x the decoded picture (%.0f MB; goal < 2)\n",
                peak, peak / decodedMb, decodedMb);
    std::printf("  load, report at own size to PDF:%8.1f ms\n", printMs);
    std::printf("  peak memory of the print:       %8.1f MB = %.2f x the decoded picture (goal < 2)\n",
                printPeak, printPeak / decodedMb);
    return ours / theirs <= 1.5 && peak / decodedMb < 2 && printPeak / decodedMb < 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && QByteArray(argv[1]) == "--child")
        return child(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QCoreApplication app(argc, argv);
    if (std::system("command -v djpeg >/dev/null && command -v cjpeg >/dev/null") != 0) {
        std::fprintf(stderr, "djpeg and cjpeg are needed (package libjpeg-turbo-progs)\n");
        return 1;
    }
    QTemporaryDir dir;
    bool ok = true;
    for (const QSize size : {QSize(6000, 4000), QSize(10000, 10000)})
        ok = measure(argv[0], size.width(), size.height(), runs, dir) && ok;
    return ok ? 0 : 1;
}
