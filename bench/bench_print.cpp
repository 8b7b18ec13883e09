// Printing the directory to PDF: 1,000 households, each with its own 640x480 JPEG picture,
// 4 columns (TReport4), against decoding those 1,000 pictures once. The goal is within 2x of
// the decode, with the process's peak memory below 400 MB.
//
//   bench_print [households] [runs]
//
// photoroster runs in process on a scratch drive map: start-up imports the households, then
// Print1Click prints with its print dialog answered by a PDF file (as with no printer).
#include "bench_util.h"

#include "Qrepdir.h"
#include "WorkForm.h"
#include "chMain.h"
#include <plat/gui/app.h>
#include <plat/core/config.h>
#include <plat/gui/dialogs.h>
#include <plat/paint/reportpaint.h>

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSpinBox>

#include <sys/resource.h>

namespace {

// Measures how long photoroster takes to print its directory to PDF against a plain decode of the
// same JPEGs. It writes one generated portrait per household and an export that lists the
// households, starts photoroster in process and sets four columns. Each run decodes every picture,
// then clears the picture cache and times Print1Click, with the print dialog answered by a queued
// PDF path. The ReportPrepared hook counts the picture items on the prepared pages and how many of
// them hold a decoded image. The time and memory goals are only printed; the exit code fails only
// when some picture item holds a decoded copy.
double maxRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0; // KiB on Linux
}

// A photo-like picture: a gradient with a few shapes and some grain, so that it compresses like
// a portrait rather than like a flat colour.
QImage portrait(int i)
{
    QImage img(640, 480, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 640, 480);
    g.setColorAt(0, QColor::fromHsv((i * 37) % 360, 90, 230));
    g.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 120, 120));
    p.fillRect(img.rect(), g);
    p.setPen(Qt::NoPen);
    for (int k = 0; k < 3; ++k) {
        p.setBrush(QColor::fromHsv((i * 13 + k * 90) % 360, 140, 200));
        p.drawEllipse(QPointF(160 + k * 160, 200), 70, 90);
        p.drawRoundedRect(QRectF(90 + k * 160, 290, 140, 200), 40, 40);
    }
    p.end();
    // Seeding from i gives every portrait its own fixed grain, so repeated runs write the same
    // files.
    quint32 seed = 2166136261u ^ quint32(i);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top four bits give 0..15, so each pixel moves by -8..7; for example, 0xA0000000
            // gives 10 - 8 = 2.
            const int d = int(seed >> 28) - 8;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + d, 255), qBound(0, qGreen(c) + d, 255),
                           qBound(0, qBlue(c) + d, 255));
        }
    }
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    const int households = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("LUMETRA_SCRIPT");
    qunsetenv("LUMETRA_TRANSCRIPT");

    bench::Scratch scratch;
    const std::vector<bench::Household> rows = bench::makeHouseholds(households);
    const QString data = scratch.driveC() + "/Bench/DATA";
    const QString pictures = data + "/Picture";
    bench::writeFile(data + "/SY0001.DAT", QByteArray());
    bench::writeFile(pictures + "/picdir.txt", bench::exportBytes(rows));

    plat::App app(argc, argv, QStringLiteral("photoroster.exe"));
    plat::reloadConfig();

    QStringList files;
    qint64 bytes = 0;
    for (int i = 0; i < households; ++i) {
        // Each household's picture is named from its houseid, for example "h" + houseid + ".jpg".
        const QString f = pictures + "/h" + rows[i].houseid + ".jpg";
        if (!portrait(i).save(f, "JPEG", 85)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f));
            return 1;
        }
        files << f;
        bytes += QFileInfo(f).size();
    }
    // Index households is one past the last household, so NoPict.jpg differs from every
    // household's picture.
    portrait(households).save(pictures + "/NoPict.jpg", "JPEG", 85);

    plat::ScriptedDialogs dialogs;
    auto failOnDialogs = [&dialogs](const char* when) {
        // A print dialog is expected on each run, so only messages of another kind end the
        // benchmark.
        for (const auto& s : dialogs.shown())
            if (s.kind != "print") {
                std::fprintf(stderr, "%s showed a message: %s\n", when, qPrintable(s.text));
                std::exit(1);
            }
    };
    CreateForms();
    plat::guarded([] { WorkGrid->StartUp(QStringLiteral("C:\\Bench\\DATA\\"), QStringLiteral("picdir.txt")); });
    failOnDialogs("start-up");
    LumForm1->Spin_Columns->setValue(4);

    // Every picture item of the prepared pages must be a file reference.
    int pictureItems = 0, decodedCopies = 0, pages = 0;
    ReportPrepared = [&](const TQuickRep&, const plat::report::PreparedReport& r) {
        // Resetting on each call makes the counts describe the last report prepared, not a sum
        // over runs.
        pictureItems = decodedCopies = 0;
        pages = int(r.pages.size());
        for (const auto& p : r.pages)
            for (const auto& i : p.items)
                if (i.kind == plat::report::Item::Picture) {
                    ++pictureItems;
                    decodedCopies += i.image.isNull() ? 0 : 1;
                }
    };

    // ru_maxrss only ever grows, so this figure already includes the picture generation and
    // start-up.
    const double rssBefore = maxRssMb();
    std::vector<double> decode, print;
    const QString pdf = scratch.root() + "/directory.pdf";
    for (int r = 0; r < runs; ++r) {
        auto t0 = bench::Clock::now();
        qint64 pixels = 0;
        for (const QString& f : files) {
            QImageReader reader(f, "jpg");
            // Fixing the format to JPEG skips content sniffing, so the baseline is decoding alone.
            reader.setAutoDetectImageFormat(false);
            const QImage img = reader.read();
            pixels += img.width() * qint64(img.height());
        }
        decode.push_back(bench::msSince(t0));
        // With the defaults this must be 1000 * 640 * 480 = 307,200,000 pixels; a short count
        // means a file failed to decode.
        if (pixels != qint64(households) * 640 * 480) {
            std::fprintf(stderr, "decoded %lld pixels\n", pixels);
            return 1;
        }

        // Without this, runs after the first could reuse pictures cached by the previous print and
        // look faster.
        plat::report::clearPictureCache();
        QFile::remove(pdf);
        // One answer is queued per run; if pending() is still nonzero afterwards, the print dialog
        // never took it.
        dialogs.push("print " + pdf);
        t0 = bench::Clock::now();
        plat::guarded([] { WorkGrid->Print1Click(); });
        print.push_back(bench::msSince(t0));
        failOnDialogs("Print");
        if (QFileInfo(pdf).size() <= 0 || dialogs.pending() != 0) {
            std::fprintf(stderr, "no PDF was printed\n");
            return 1;
        }
    }
    // This peak covers every run and the decode loops, not the printing alone.
    const double rssPeak = maxRssMb();
    const qint64 pdfBytes = QFileInfo(pdf).size();
    // The hook captures locals by reference, so it is cleared before the forms are destroyed.
    ReportPrepared = nullptr;
    DestroyForms();

    const double d = bench::median(decode), p = bench::median(print);
    std::printf("households:              %d, 640x480 JPEG each (%.1f MB), 4 columns\n", households,
                bytes / 1e6);
    std::printf("runs:                    %d (medians)\n", runs);
    std::printf("decode all pictures:     %8.1f ms\n", d);
    std::printf("print to PDF:            %8.1f ms  (%d pages, %.1f MB)\n", p, pages, pdfBytes / 1e6);
    std::printf("ratio print / decode:    %8.2f  (goal: 2.00 or less)\n", p / d);
    std::printf("picture items:           %d, decoded copies held by pages: %d\n", pictureItems,
                decodedCopies);
    std::printf("peak memory (maxrss):    %8.1f MB  (before printing %.1f MB; goal: below 400)\n",
                rssPeak, rssBefore);
    return decodedCopies == 0 ? 0 : 1;
}
