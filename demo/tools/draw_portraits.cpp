// Draws the demo household pictures: flat coloured figures with the household's initials.
// Reads lines "path<TAB>initials<TAB>members<TAB>seed" from stdin (one picture each) and writes
// 320x240 JPEG files. A line with members 0 draws the "no picture" placeholder.
// Built and run by make_demo.py; not part of the suite.
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QTextStream>
#include <cstdio>

// Draws one figure centred on cx with its shoulders at base, every size multiplied by scale. Each
// call takes three values from g (skin, hair hue, hair value), and the caller takes two more for
// the shirt, so the order of the calls fixes the whole picture for a given seed.
static void drawPerson(QPainter& p, QRandomGenerator* g, double cx, double base, double scale,
                       const QColor& shirt)
{
    const QColor skin[] = {QColor(0xf1, 0xc2, 0x9b), QColor(0xd9, 0xa0, 0x6f), QColor(0xa8, 0x6b, 0x43),
                           QColor(0x7a, 0x4a, 0x2c)};
    p.setPen(Qt::NoPen);
    p.setBrush(shirt);
    // The shoulders are centred on base itself. With the bases used below (215, 250 or 262 in a
    // 240-pixel image), the lower half of the ellipse falls outside the image or behind the front
    // row.
    p.drawEllipse(QPointF(cx, base), 42 * scale, 46 * scale);          // shoulders
    p.setBrush(skin[g->bounded(4)]);
    p.drawEllipse(QPointF(cx, base - 62 * scale), 24 * scale, 28 * scale); // head
    p.setBrush(QColor::fromHsv(g->bounded(40), 120, 40 + g->bounded(80)));
    // Chord angles are in sixteenths of a degree. 0 to 180*16 is the upper half of the rectangle,
    // which gives a cap over the top of the head.
    p.drawChord(QRectF(cx - 25 * scale, base - 92 * scale, 50 * scale, 40 * scale), 0, 180 * 16); // hair
}

int main(int argc, char** argv)
{
    // The offscreen platform is set before the QGuiApplication is built, so the tool needs no
    // display. The application object itself is needed for fonts and text drawing.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream in(stdin);
    int written = 0;
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split('\t');
        // Lines with fewer than four tab-separated fields are skipped without a message. Fields
        // after the fourth are ignored.
        if (f.size() < 4)
            continue;
        const int members = f[2].toInt();
        // The fourth field seeds the generator, so the same line always gives the same picture.
        // toUInt gives 0 for text that is not a number.
        QRandomGenerator rng(f[3].toUInt());
        QRandomGenerator* g = &rng;
        QImage img(320, 240, QImage::Format_RGB32);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        if (members == 0) {
            img.fill(QColor(0xe4, 0xe4, 0xe4));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xb0, 0xb0, 0xb0));
            p.drawEllipse(QPointF(160, 250), 80, 90);
            p.drawEllipse(QPointF(160, 105), 44, 52);
            p.setPen(QColor(0x70, 0x70, 0x70));
            QFont font("DejaVu Sans", 18, QFont::Bold);
            p.setFont(font);
            p.drawText(QRect(0, 8, 320, 30), Qt::AlignCenter, "No Picture");
        } else {
            // a studio backdrop: light in the middle, darker at the edges
            const int hue = g->bounded(360);
            QRadialGradient back(QPointF(160, 110), 230);
            back.setColorAt(0, QColor::fromHsv(hue, 30, 250));
            back.setColorAt(1, QColor::fromHsv(hue, 90 + g->bounded(60), 150 + g->bounded(50)));
            p.fillRect(img.rect(), back);
            // Example: members 5 gives n 5, two adults and three children. Any count above six is
            // drawn as six.
            const int n = qBound(1, members, 6);
            const int adults = qMin(2, n);
            const int children = n - adults;
            // adults in the back row, children in front of them
            const double adultScale = children == 0 ? (adults == 1 ? 1.9 : 1.55) : 1.3;
            const double adultBase = children == 0 ? 250 : 215;
            for (int i = 0; i < adults; ++i) {
                const double x = adults == 1 ? 160 : 160 + (i == 0 ? -1 : 1) * (children == 0 ? 75 : 62);
                drawPerson(p, g, x, adultBase, adultScale,
                           QColor::fromHsv(g->bounded(360), 150, 150 + g->bounded(80)));
            }
            // Children are spread evenly around x 160. Three children give gap 90 and x 70, 160,
            // 250. Four give gap 67.5 and x 58.75 to 261.25. A single child gets gap 95 and stands
            // at 160.
            const double gap = qMin(95.0, 270.0 / qMax(1, children));
            for (int j = 0; j < children; ++j) {
                const double x = 160 + (j - (children - 1) / 2.0) * gap;
                drawPerson(p, g, x, 262, children > 2 ? 0.85 : 0.95,
                           QColor::fromHsv(g->bounded(360), 150, 150 + g->bounded(80)));
            }
            p.setPen(QColor(0, 0, 0, 150));
            QFont font("DejaVu Sans", 20, QFont::Bold);
            p.setFont(font);
            // The initials are drawn last, so they lie over the figures, in translucent black at
            // the top left.
            p.drawText(QRect(8, 4, 304, 34), Qt::AlignLeft | Qt::AlignVCenter, f[1]);
        }
        p.end();
        // The first file that cannot be saved ends the run with exit code 1. Pictures written
        // before it stay.
        if (!img.save(f[0], "JPG", 80)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f[0]));
            return 1;
        }
        ++written;
    }
    std::printf("%d pictures written\n", written);
    return 0;
}
