// The report layer: page geometry, band flow, printing to PDF, pictures and the preview window.
#include <plat/gui/dialogs.h>
#include <plat/core/errors.h>
#include <plat/gui/preview.h>
#include <plat/paint/report.h>
#include <plat/paint/reportpaint.h>
#include <plat/gui/reportprint.h>

#include <QApplication>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace plat::report;

namespace {

QApplication* app()
{
    static int argc = 1;
    static char name[] = "test_report";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return a;
}

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(tmp.isValid());
    }
    QString path(const QString& name) const { return tmp.filePath(name); }
    QTemporaryDir tmp;
};

// The column report's design page: Letter, 0.5 inch top, 0.2 inch elsewhere.
PageSetup designPage(int columns = 1, bool landscape = false)
{
    PageSetup s;
    s.landscape = landscape;
    s.topMargin = 0.5;
    s.leftMargin = s.rightMargin = s.bottomMargin = 0.2;
    s.columns = columns;
    return s;
}

// A band of `height` marked by a framed rect over its whole area and a label "Band <n>".
Band markedBand(double height, int n, double width = 50)
{
    Band b;
    b.height = height;
    b.items.append(Item::rectangle(QRectF(0, 0, width, height), true));
    b.items.append(Item::label(QRectF(2, 2, 40, 14), QStringLiteral("Band %1").arg(n),
                               QFont(QStringLiteral("DejaVu Sans"), 10)));
    return b;
}

struct Placed {
    int page;
    QRectF rect;
    QRectF clip;
};

// Where each marked band went, in order.
QList<Placed> placedBands(const PreparedReport& r)
{
    QList<Placed> out;
    for (int p = 0; p < r.pages.size(); ++p)
        for (const Item& i : r.pages[p].items)
            if (i.kind == Item::Rect && i.frame)
                out.append({p, i.rect, i.clip});
    return out;
}

QList<Item> textsOf(const Page& page)
{
    QList<Item> out;
    for (const Item& i : page.items)
        if (i.kind == Item::Text)
            out.append(i);
    return out;
}

PreparedReport flowBands(const PageSetup& setup, int count, double height,
                         const std::optional<Band>& footer = std::nullopt)
{
    BandFlow flow(setup, QDate(2024, 3, 7));
    if (footer)
        flow.setPageFooter(*footer);
    for (int i = 0; i < count; ++i)
        flow.addBand(markedBand(height, i + 1));
    return flow.finish();
}

QString runTool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(tool, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

} // namespace

TEST_F(ReportTest, PageColumnWidthFollowsTheFormula)
{
    struct Case { int columns; bool landscape; double space; int width; int secondLeft; };
    const Case cases[] = {
        {1, false, 0, 778, 797},  {2, false, 0, 389, 408},  {3, false, 0, 259, 278},
        {4, false, 0, 194, 213},  {5, false, 0, 155, 174},  {6, false, 0, 129, 148},
        {7, false, 0, 111, 130},  {8, false, 0, 97, 116},   {10, false, 0, 77, 96},
        {20, false, 0, 38, 57},   {4, true, 0, 254, 273},   {1, true, 0, 1018, 1037},
        // 0.25 inch between columns: (778 - 24) / 2; the second column starts after the space.
        {2, false, 0.25, 377, 420},
    };
    for (const Case& c : cases) {
        PageSetup s = designPage(c.columns, c.landscape);
        s.columnSpace = c.space;
        EXPECT_EQ(s.columnWidth(), c.width) << c.columns << (c.landscape ? " landscape" : "");
        EXPECT_EQ(s.columnLeft(1), c.secondLeft) << c.columns;
    }
    // Margins round in pairs: 0.5 + 0.2 inch = 67.2 -> 67 pixels, so 989 are printable.
    EXPECT_EQ(designPage().printableRect(), QRect(19, 48, 778, 989));
    EXPECT_EQ(designPage(1, true).printableRect(), QRect(19, 48, 1018, 749));
    EXPECT_EQ(designPage(1, true).pageSize(), QSize(1056, 816));
}

TEST_F(ReportTest, ColumnReportFillsEachPageColumnDownwardsFirst)
{
    // 8 columns of 97 and rows of 245: four bands down each column, 32 to a page.
    const PreparedReport r = flowBands(designPage(8), 40, 245);
    const QList<Placed> bands = placedBands(r);
    ASSERT_EQ(bands.size(), 40);
    ASSERT_EQ(r.pages.size(), 2);
    for (int i = 0; i < 40; ++i) {
        const int onPage = i % 32;
        const int column = onPage / 4;
        const int row = onPage % 4;
        EXPECT_EQ(bands[i].page, i / 32) << i;
        EXPECT_EQ(bands[i].rect, QRectF(19 + column * 97, 48 + row * 245, 50, 245)) << i;
        // Each band is cut to its page column.
        EXPECT_EQ(bands[i].clip, QRectF(19 + column * 97, 48 + row * 245, 97, 245)) << i;
    }
}

TEST_F(ReportTest, RowsPerPageAtTheBoundaries)
{
    Band footer;
    footer.height = 32;
    struct Case { double row; bool footer; int perPage; };
    const Case cases[] = {
        {245, false, 4}, {247, false, 4}, {248, false, 3},
        {245, true, 3},  {239, true, 4},  {240, true, 3},
        {50, false, 19}, {989, false, 1}, {495, false, 1}, {494, false, 2},
    };
    for (const Case& c : cases) {
        const PreparedReport r =
            flowBands(designPage(1), 40, c.row, c.footer ? std::optional<Band>(footer) : std::nullopt);
        const QList<Placed> bands = placedBands(r);
        int first = 0;
        for (const Placed& b : bands)
            first += b.page == 0;
        EXPECT_EQ(first, c.perPage) << "row " << c.row << (c.footer ? " with footer" : "");
        EXPECT_EQ(r.pages.size(), (40 + c.perPage - 1) / c.perPage) << c.row;
        // Full-width bands in one page column: band rectangles start at the left margin.
        EXPECT_EQ(bands[1].rect.left(), 19);
        EXPECT_EQ(bands[0].clip.width(), 778);
    }
}

TEST_F(ReportTest, BandTallerThanThePageIsCutAndPaginationMovesOn)
{
    // One page column: one band per page, cut at the foot of the printable area.
    PreparedReport r = flowBands(designPage(1), 3, 2000);
    QList<Placed> bands = placedBands(r);
    ASSERT_EQ(r.pages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bands[i].page, i);
        EXPECT_EQ(bands[i].rect, QRectF(19, 48, 50, 2000));
        EXPECT_EQ(bands[i].clip, QRectF(19, 48, 778, 989));
    }

    // Page columns: one band per column; a short band after a tall one goes to the next column.
    BandFlow flow(designPage(8));
    flow.addBand(markedBand(2000, 1));
    flow.addBand(markedBand(100, 2));
    flow.addBand(markedBand(100, 3));
    r = flow.finish();
    bands = placedBands(r);
    ASSERT_EQ(r.pages.size(), 1);
    EXPECT_EQ(bands[0].clip, QRectF(19, 48, 97, 989));
    EXPECT_EQ(bands[1].rect.topLeft(), QPointF(116, 48));
    EXPECT_EQ(bands[2].rect.topLeft(), QPointF(116, 148));

    // A footer that leaves no room for detail bands: still one band per page, no endless loop.
    Band huge;
    huge.height = 1200;
    r = flowBands(designPage(1), 5, 100, huge);
    EXPECT_EQ(r.pages.size(), 5);
    EXPECT_TRUE(placedBands(r).isEmpty());  // nothing of the bands is visible
}

TEST_F(ReportTest, PageFooterOnEveryPageWithDateAndPageNumber)
{
    const QFont arial(QStringLiteral("DejaVu Sans"), 10);
    Band footer;
    footer.height = 32;
    footer.items.append(Item::sysData(QRectF(24, 8, 0, 16), Item::Date, arial));
    footer.items.append(Item::label(QRectF(600, 8, 0, 16), QStringLiteral("Page:"), arial));
    footer.items.append(Item::sysData(QRectF(640, 8, 0, 16), Item::PageNumber, arial));

    // 10 rows of 245 with the footer: 3 to a page, so 4 pages, the last holding one row.
    const PreparedReport r = flowBands(designPage(1), 10, 245, footer);
    ASSERT_EQ(r.pages.size(), 4);
    for (int p = 0; p < 4; ++p) {
        QStringList footerTexts;
        for (const Item& t : textsOf(r.pages[p])) {
            if (t.rect.top() != 1005 + 8)
                continue;
            footerTexts << t.text;
            EXPECT_GT(t.rect.width(), 0);               // sized to its text
            EXPECT_EQ(t.font.pixelSize(), 13);          // 10 points in report pixels
        }
        EXPECT_EQ(footerTexts, (QStringList{QStringLiteral("3/7/2024"), QStringLiteral("Page:"),
                                            QString::number(p + 1)}))
            << "page " << p + 1;
        const QList<Item> texts = textsOf(r.pages[p]);
        EXPECT_EQ(texts.last().rect.left(), 19 + 640);
    }
    // Detail bands stop above the footer: 48 + 3 * 245 = 783 <= 1005.
    EXPECT_EQ(placedBands(r).last().page, 3);
}

TEST_F(ReportTest, EmptyReportHasOnePage)
{
    Band footer;
    footer.height = 20;
    footer.items.append(Item::sysData(QRectF(0, 0, 0, 20), Item::PageNumber, QFont()));
    PreparedReport r = flowBands(designPage(3), 0, 245);
    EXPECT_EQ(r.pages.size(), 1);
    EXPECT_TRUE(r.pages[0].items.isEmpty());
    r = flowBands(designPage(3), 0, 245, footer);
    ASSERT_EQ(r.pages.size(), 1);
    ASSERT_EQ(textsOf(r.pages[0]).size(), 1);
    EXPECT_EQ(textsOf(r.pages[0])[0].text, QStringLiteral("1"));
}

TEST_F(ReportTest, TextSizesToItselfOrWrapsAndIsCutAtItsBand)
{
    const QFont font = reportFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    EXPECT_EQ(font.pixelSize(), 11);   // 8 points = 10.67 report pixels

    Band band;
    band.height = 60;
    band.items.append(Item::label(QRectF(3, 0, 10, 20), QStringLiteral("Smith, John and Mary"), font));
    band.items.append(Item::label(QRectF(3, 20, 60, 12), QStringLiteral("one two three four five"),
                                  font, true, true));
    band.items.append(Item::label(QRectF(3, 40, 60, 12), QStringLiteral("one two three four five"),
                                  font, false, true));
    Item ownClip = Item::label(QRectF(30, 0, 10, 20), QStringLiteral("x"), font);
    ownClip.clip = QRectF(30, 0, 20, 60);
    band.items.append(ownClip);
    BandFlow flow(designPage(8));
    flow.addBand(band);
    const QList<Item> t = textsOf(flow.finish().pages[0]);
    ASSERT_EQ(t.size(), 4);

    const QFontMetricsF fm(font);
    EXPECT_EQ(t[0].rect.width(), std::ceil(fm.horizontalAdvance(t[0].text)));
    EXPECT_GT(t[0].rect.width(), 97);                       // wider than its page column...
    EXPECT_EQ(t[0].clip, QRectF(19, 48, 97, 60));           // ...so cut at the column's edge
    EXPECT_EQ(t[0].rect.height(), 20);                      // never taller than given
    EXPECT_EQ(t[1].rect.width(), 60);                       // wraps within its width
    EXPECT_GT(t[1].rect.height(), 2 * fm.height() - 1);     // and grows to its lines
    EXPECT_EQ(t[2].rect, QRectF(22, 88, 60, 12));           // fixed: lines below are cut
    EXPECT_EQ(t[3].clip, QRectF(49, 48, 20, 60));           // own clip within the band
}

TEST_F(ReportTest, PrintSequenceHonoursRangeAndCopies)
{
    struct Case { int from, to, copies; QList<int> pages; };
    const Case cases[] = {
        {0, 0, 1, {0, 1, 2, 3, 4}},
        {2, 3, 2, {1, 2, 1, 2}},
        {4, 9, 1, {3, 4}},
        {3, 0, 1, {2, 3, 4}},
        {6, 0, 1, {}},
        {3, 2, 1, {}},
        {0, 2, 0, {0, 1}},
    };
    for (const Case& c : cases) {
        plat::PrintSettings s;
        s.fromPage = c.from;
        s.toPage = c.to;
        s.copies = c.copies;
        EXPECT_EQ(printSequence(5, s), c.pages) << c.from << "-" << c.to << " x" << c.copies;
    }
}

TEST_F(ReportTest, PrintsARealPdfOnLetterPaper)
{
    PreparedReport r = flowBands(designPage(1), 12, 245);   // 3 pages of 4 rows
    ASSERT_EQ(r.pages.size(), 3);
    plat::PrintSettings s;
    s.pdfPath = path(QStringLiteral("range.pdf"));
    s.fromPage = 2;
    s.toPage = 3;
    s.copies = 2;
    EXPECT_EQ(printReport(r, s, QStringLiteral("Directory")), 4);
    const QString info = runTool(QStringLiteral("pdfinfo"), {s.pdfPath});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("612 x 792 pts (letter)"))) << info.toStdString();
    const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), s.pdfPath, QStringLiteral("-")});
    const QStringList pages = text.split(QChar('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 4) << text.toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Band 5")) && pages[0].contains(QStringLiteral("Band 8")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Band 4")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Band 12")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("Band 5")));   // the second copy starts again

    // Landscape pages print landscape; a range past the end writes nothing.
    r = flowBands(designPage(4, true), 5, 245);
    s = plat::PrintSettings();
    s.pdfPath = path(QStringLiteral("wide.pdf"));
    EXPECT_EQ(printReport(r, s), 1);
    EXPECT_TRUE(runTool(QStringLiteral("pdfinfo"), {s.pdfPath}).contains(QStringLiteral("792 x 612 pts")));
    s.pdfPath = path(QStringLiteral("none.pdf"));
    s.fromPage = 5;
    EXPECT_EQ(printReport(r, s), 0);
    EXPECT_FALSE(QFile::exists(s.pdfPath));

    // An unwritable target and a missing printer are errors, not silent successes.
    s = plat::PrintSettings();
    s.pdfPath = path(QStringLiteral("no/such/folder/x.pdf"));
    EXPECT_THROW(printReport(r, s), plat::Error);
    s = plat::PrintSettings();
    s.printerName = QStringLiteral("NoSuchPrinter-xyz");
    EXPECT_THROW(printReport(r, s), plat::Error);
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        s.printerName.clear();
        EXPECT_THROW(printReport(r, s), plat::Error);
    }
}

TEST_F(ReportTest, PicturesAreReadByTheirExtension)
{
    QImage red(60, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(path(QStringLiteral("red.png")), "png"));
    ASSERT_TRUE(red.save(path(QStringLiteral("red.bmp")), "bmp"));
    ASSERT_TRUE(red.save(path(QStringLiteral("red.jpg")), "jpg"));
    ASSERT_TRUE(red.save(path(QStringLiteral("png-inside.jpg")), "png"));
    ASSERT_TRUE(red.save(path(QStringLiteral("upper.JPG")), "jpg"));
    ASSERT_TRUE(red.save(path(QStringLiteral("red.jpe")), "jpg"));
    QFile(path(QStringLiteral("broken.jpg"))).open(QIODevice::WriteOnly);

    struct Case { const char* name; bool readable; };
    const Case cases[] = {
        // One rule with the picture layer: its six extensions only.
        {"red.png", false}, {"red.bmp", true}, {"red.jpg", true}, {"upper.JPG", true}, {"red.jpe", false},
        {"png-inside.jpg", false}, {"broken.jpg", false}, {"missing.jpg", false},
    };
    for (const Case& c : cases) {
        const QString f = path(QString::fromLatin1(c.name));
        EXPECT_EQ(pictureReadable(f), c.readable) << c.name;
        EXPECT_EQ(!loadPicture(f).isNull(), c.readable) << c.name;
    }
    // Part of a picture, decoded straight to a smaller size.
    const QImage part = loadPicture(path(QStringLiteral("red.jpg")), QRect(0, 0, 30, 20), QSize(15, 10));
    EXPECT_EQ(part.size(), QSize(15, 10));
}

TEST_F(ReportTest, PicturesStretchOrShowTheirTopLeftCutAtTheBox)
{
    // 200 x 100: left half red, right half blue.
    QImage two(200, 100, QImage::Format_RGB32);
    two.fill(Qt::blue);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            two.setPixel(x, y, qRgb(255, 0, 0));
    const QString file = path(QStringLiteral("two.bmp"));
    ASSERT_TRUE(two.save(file, "bmp"));

    PreparedReport r;
    r.pageSize = QSize(400, 200);
    r.pages.append(Page());
    r.pages[0].items.append(Item::picture(QRectF(10, 10, 80, 60), file, true));      // stretched
    r.pages[0].items.append(Item::picture(QRectF(110, 10, 150, 60), file, false));   // own size
    r.pages[0].items.append(Item::picture(QRectF(280, 10, 50, 50), path(QStringLiteral("x.jpg")), true));
    const QImage img = renderPage(r, 0, 2.0);
    ASSERT_EQ(img.size(), QSize(800, 400));
    auto at = [&](double x, double y) { return QColor(img.pixel(int(x * 2), int(y * 2))); };
    EXPECT_EQ(at(10, 10), QColor(Qt::black));               // frame
    EXPECT_EQ(at(25, 40).red(), 255);                        // left half of the box: red
    EXPECT_EQ(at(75, 40).blue(), 255);                       // right half: blue
    EXPECT_EQ(at(150, 40).red(), 255);                       // own size: first 100 px red
    EXPECT_EQ(at(250, 40).blue(), 255);                      // then blue up to the box edge
    EXPECT_EQ(at(262, 40), QColor(Qt::white));               // nothing past the box
    EXPECT_EQ(at(305, 35), QColor(Qt::white));               // unreadable: empty frame
    EXPECT_EQ(at(280, 35), QColor(Qt::black));
    img.save(path(QStringLiteral("pictures.png")));
}

TEST_F(ReportTest, RendersAPageToLookAt)
{
    // A 4-up page as the directory draws it, kept as a PNG for a person to look at.
    QImage photo(640, 480, QImage::Format_RGB32);
    photo.fill(QColor(120, 160, 200));
    const QString file = path(QStringLiteral("h1.jpg"));
    ASSERT_TRUE(photo.save(file, "jpg"));
    const PageSetup setup = designPage(1);
    const int w = designPage(4).columnWidth();
    const QFont font = reportFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    BandFlow flow(setup, QDate(2024, 3, 7));
    Band footer;
    footer.height = 32;
    footer.items.append(Item::sysData(QRectF(24, 8, 0, 16), Item::Date, QFont(QStringLiteral("DejaVu Sans"), 10)));
    footer.items.append(Item::label(QRectF(600, 8, 0, 16), QStringLiteral("Page:"), QFont(QStringLiteral("DejaVu Sans"), 10)));
    footer.items.append(Item::sysData(QRectF(640, 8, 0, 16), Item::PageNumber, QFont(QStringLiteral("DejaVu Sans"), 10)));
    flow.setPageFooter(footer);
    for (int row = 0; row < 4; ++row) {
        Band b;
        b.height = 245;
        b.color = Qt::white;
        for (int slot = 0; slot < 4; ++slot) {
            const int x0 = slot * w;
            b.items.append(Item::picture(QRectF(x0 + 3, 1, 178, 202), file, true));
            b.items.append(Item::label(QRectF(x0 + 3, 203, 0, 20), QStringLiteral("Household %1").arg(row * 4 + slot + 1), font));
            b.items.append(Item::label(QRectF(x0 + 3, 223, 0, 20), QStringLiteral("123 Main Street"), font));
        }
        flow.addBand(b);
    }
    const PreparedReport r = flow.finish();
    ASSERT_EQ(r.pages.size(), 2);
    const QImage img = renderPage(r, 0, 1.0);
    const QString out = QString::fromLocal8Bit(qgetenv("LUM_BINARY_DIR")) + QStringLiteral("/test_report_page.png");
    EXPECT_TRUE(img.save(qEnvironmentVariableIsSet("LUM_BINARY_DIR") ? out : path(QStringLiteral("page.png"))));
    const QColor c(img.pixel(22 + 90, 49 + 100));
    EXPECT_NEAR(c.red(), 120, 4);
    EXPECT_NEAR(c.green(), 160, 4);
    EXPECT_NEAR(c.blue(), 200, 4);

    // On paper the 640 x 480 picture in its 178 x 202 box is embedded at half its size (the
    // cheap JPEG reduction, 150 dpi at most), not at full size, and stored once.
    plat::PrintSettings s;
    s.pdfPath = path(QStringLiteral("page.pdf"));
    s.toPage = 1;
    ASSERT_EQ(printReport(r, s), 1);
    const QStringList images = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), s.pdfPath})
                                   .split(QChar('\n'), Qt::SkipEmptyParts)
                                   .mid(2);
    ASSERT_EQ(images.size(), 12) << images.join(QChar(0x0a)).toStdString();   // 3 rows of 4
    for (const QString& line : images) {
        const QStringList f = line.simplified().split(QChar(' '));
        EXPECT_EQ(f.value(3), QStringLiteral("320")) << line.toStdString();
        EXPECT_EQ(f.value(4), QStringLiteral("240")) << line.toStdString();
        // One picture file at one size is one image object in the file.
        EXPECT_EQ(f.value(10), images[0].simplified().split(QChar(' ')).value(10));
    }
}

// A large picture in memory goes to paper at the size it shows: at its own size only the part
// on the page, stretched into a small box at that box's size (150 dpi), not at the picture's.
TEST_F(ReportTest, LargePicturesInMemoryGoToPaperAtTheSizeTheyShow)
{
    QImage photo(3000, 2000, QImage::Format_RGB32);
    photo.fill(QColor(120, 160, 200));
    PreparedReport r;
    r.pages.append(Page());
    r.pages[0].items.append(Item::picture(QRectF(48, 48, 3000, 2000), photo, true, false));
    r.pages.append(Page());
    r.pages[1].items.append(Item::picture(QRectF(48, 48, 178, 202), photo, true, false));
    plat::PrintSettings s;
    s.pdfPath = path(QStringLiteral("large.pdf"));
    ASSERT_EQ(printReport(r, s), 2);
    const QStringList images = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), s.pdfPath})
                                   .split(QChar('\n'), Qt::SkipEmptyParts)
                                   .mid(2);
    ASSERT_EQ(images.size(), 2) << images.join(QChar(0x0a)).toStdString();
    auto size = [&](int i) {
        const QStringList f = images[i].simplified().split(QChar(' '));
        return QSize(f.value(3).toInt(), f.value(4).toInt());
    };
    EXPECT_EQ(size(0), QSize(768, 1008));   // the page from (48, 48) on, one pixel to one
    EXPECT_EQ(size(1), QSize(279, 316));
    // What shows is the picture.
    const QColor c(renderPage(r, 0, 0.25).pixel(100, 100));
    EXPECT_NEAR(c.red(), 120, 4);
    EXPECT_NEAR(c.blue(), 200, 4);
}

TEST_F(ReportTest, PreviewWindowPagesAndZooms)
{
    const PreparedReport r = flowBands(designPage(1), 12, 245);
    ReportPreview preview(r, QStringLiteral("Print Preview"));
    EXPECT_EQ(preview.pageLabelText(), QStringLiteral("Page 1 of 3"));
    auto button = [&](const char* name) { return preview.findChild<QToolButton*>(QString::fromLatin1(name)); };
    EXPECT_FALSE(button("previewPrior")->isEnabled());
    button("previewNext")->click();
    EXPECT_EQ(preview.currentPage(), 1);
    button("previewLast")->click();
    EXPECT_EQ(preview.pageLabelText(), QStringLiteral("Page 3 of 3"));
    EXPECT_FALSE(button("previewNext")->isEnabled());
    preview.nextPage();
    EXPECT_EQ(preview.currentPage(), 2);
    button("previewFirst")->click();
    EXPECT_EQ(preview.currentPage(), 0);
    button("previewZoomIn")->click();
    EXPECT_DOUBLE_EQ(preview.zoom(), 1.25);
    for (int i = 0; i < 40; ++i)
        preview.zoomOut();
    EXPECT_DOUBLE_EQ(preview.zoom(), 0.1);
    preview.resize(600, 500);
    preview.show();
    preview.zoomToFit();
    EXPECT_LT(preview.zoom(), 0.5);
    preview.setZoom(1.0);
    preview.grab().save(qEnvironmentVariableIsSet("LUM_BINARY_DIR")
                            ? QString::fromLocal8Bit(qgetenv("LUM_BINARY_DIR")) + QStringLiteral("/test_report_preview.png")
                            : path(QStringLiteral("preview.png")));
}

TEST_F(ReportTest, ScriptedPreviewWritesPdfAndPrintButtonPrints)
{
    const PreparedReport r = flowBands(designPage(1), 6, 245);   // 2 pages
    const QString saved = path(QStringLiteral("preview.pdf"));
    {
        plat::ScriptedDialogs script({QStringLiteral("preview ") + saved});
        previewReport(r, QStringLiteral("Print Preview"));
    }
    EXPECT_TRUE(runTool(QStringLiteral("pdfinfo"), {saved}).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));

    // Shown for real: modal until closed; a second preview meanwhile is refused.
    bool sawPreview = false, secondRefused = false;
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<ReportPreview*>(QApplication::activeModalWidget());
        sawPreview = shown && shown->pageLabelText() == QStringLiteral("Page 1 of 2");
        secondRefused = previewShowing() && !previewReport(r);
        if (shown)
            shown->findChild<QPushButton*>(QStringLiteral("previewClose"))->click();
    });
    EXPECT_TRUE(previewReport(r));
    EXPECT_TRUE(sawPreview);
    EXPECT_TRUE(secondRefused);
    EXPECT_FALSE(previewShowing());

    // The preview's Print button: the print dialog's choice goes to the printer (here a PDF);
    // Cancel prints nothing.
    const QString printed = path(QStringLiteral("printed.pdf"));
    ReportPreview preview(r, QStringLiteral("Print Preview"));
    {
        plat::ScriptedDialogs script({QStringLiteral("print cancel"), QStringLiteral("print ") + printed});
        preview.print();
        EXPECT_FALSE(QFile::exists(printed));
        preview.print();
        EXPECT_EQ(script.shown().size(), 2);
    }
    EXPECT_TRUE(runTool(QStringLiteral("pdfinfo"), {printed}).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
}
