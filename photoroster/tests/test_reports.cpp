// The directory reports: choice of report, rows and page columns, cells, pictures, fonts, page
// settings and printing. Assertions are on the prepared pages of each run.
#include "photo_fixture.h"

#include "frmReport2.h"
#include "frmReportBase.h"

#include <plat/gui/preview.h>
#include <plat/paint/report.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QSpinBox>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <map>
#include <set>

using plat::ScriptedDialogs;
using plat::report::Item;
using plat::report::Page;
using plat::report::PreparedReport;

namespace {

struct ReportRun {
    QString report;
    PreparedReport pages;
};

QList<Item> itemsOf(const Page& page, Item::Kind kind)
{
    QList<Item> out;
    for (const Item& i : page.items)
        if (i.kind == kind)
            out << i;
    return out;
}

int countKind(const PreparedReport& r, Item::Kind kind)
{
    int n = 0;
    for (const Page& p : r.pages)
        n += int(itemsOf(p, kind).size());
    return n;
}

// Picture boxes per row (rows by top, in page order), page after page.
QList<QList<int>> boxesPerRow(const PreparedReport& r)
{
    QList<QList<int>> out;
    for (const Page& p : r.pages) {
        std::map<double, int> rows;
        for (const Item& i : itemsOf(p, Item::Picture))
            ++rows[i.rect.top()];
        QList<int> counts;
        for (const auto& [top, n] : rows)
            counts << n;
        out << counts;
    }
    return out;
}

QList<int> rowsPerPage(const PreparedReport& r)
{
    QList<int> out;
    for (const QList<int>& page : boxesPerRow(r))
        out << int(page.size());
    return out;
}

bool hasText(const Page& p, const QString& text)
{
    for (const Item& i : itemsOf(p, Item::Text))
        if (i.text == text)
            return true;
    return false;
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A left click as the window system delivers it, so that a window blocked by a modal one
// never sees it.
void clickThroughWindow(QWidget* button)
{
    QWidget* top = button->window();
    const QPointF local = button->mapTo(top, button->rect().center());
    const QPointF global = top->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(top->windowHandle(), &press);
    QCoreApplication::sendEvent(top->windowHandle(), &release);
}

int pdfPages(const QString& pdf)
{
    const QString info = run("pdfinfo", {pdf});
    for (const QString& line : info.split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

} // namespace

class ReportsTest : public PhotoTest {
protected:
    void SetUp() override
    {
        PhotoTest::SetUp();
        ReportPrepared = [this](const TQuickRep& r, const PreparedReport& p) {
            runs.push_back({r.Name, p});
        };
    }
    void TearDown() override
    {
        ReportPrepared = nullptr;
        PhotoTest::TearDown();
    }

    // `n` households Name01..: house id 100 + i, four lines "L<k> of <i>", each with its own
    // picture h<id>.jpg, and NoPict.jpg beside them.
    void startWith(int n, bool pictures = true)
    {
        QList<QByteArray> lines;
        for (int i = 1; i <= n; ++i) {
            const QString id = QString::number(100 + i);
            lines << exportLine({id, QStringLiteral("Name%1").arg(i, 2, 10, QChar('0')), "F",
                                 QStringLiteral("L1 of %1").arg(i), QStringLiteral("L2 of %1").arg(i),
                                 QStringLiteral("L3 of %1").arg(i), QStringLiteral("L4 of %1").arg(i)});
            if (pictures)
                writePicture("Data/picture/h" + id + ".jpg", QColor(10 * i % 255, 80, 120));
        }
        writeExport(lines);
        writePicture("Data/picture/NoPict.jpg", Qt::gray);
        startUp();
    }

    void setColumns(int columns, int row = 245, int lines = 2)
    {
        LumForm1->Spin_Columns->setValue(columns);
        LumForm1->Spin_Row_Height->setValue(row);
        LumForm1->Spin_Nbr_Lines->setValue(lines);
    }

    // Preview1Click with the preview saved to a PDF instead of shown; the run's pages.
    ReportRun preview()
    {
        const size_t before = runs.size();
        ScriptedDialogs dialogs({"preview " + host("preview.pdf")});
        WorkGrid->Preview1Click();
        EXPECT_EQ(runs.size(), before + 1);
        return runs.empty() ? ReportRun() : runs.back();
    }

    // Print1Click answering its print dialog with `answer` ("print <pdf>" or "print cancel").
    void print(const QString& answer)
    {
        ScriptedDialogs dialogs({answer});
        WorkGrid->Print1Click();
        EXPECT_EQ(dialogs.pending(), 0);
    }

    std::vector<ReportRun> runs;
};

TEST_F(ReportsTest, ReportChosenByColumnCountForPreviewAndPrint)
{
    startWith(9);
    const struct { int columns; const char* report; } cases[] = {
        {1, "QuickReport1"}, {2, "QuickRep2"}, {3, "QuickRep3"},   {4, "QuickRep4"},
        {5, "QuickRep5"},    {6, "QuickRep6"}, {7, "QuickRep7"},   {8, "QuickReport1"},
        {20, "QuickReport1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        setColumns(c.columns);
        const ReportRun r = preview();
        EXPECT_EQ(r.report, c.report);
        EXPECT_EQ(countKind(r.pages, Item::Picture), 9);
        // N-up cells are the column report's page column apart (155 for 5, 111 for 7).
        if (c.columns >= 2 && c.columns <= 7) {
            std::set<double> lefts;
            for (const Item& i : itemsOf(r.pages.pages[0], Item::Picture))
                lefts.insert(i.rect.left());
            ASSERT_EQ(int(lefts.size()), c.columns);
            EXPECT_EQ(*std::next(lefts.begin()) - *lefts.begin(), 778 / c.columns);
        }
        // Only TReport2 has a page footer.
        EXPECT_EQ(hasText(r.pages.pages[0], "Page:"), c.columns == 2);
        // The run leaves the table on its last record.
        EXPECT_EQ(table()->recNo(), 8);

        print("print " + host(QStringLiteral("print%1.pdf").arg(c.columns)));
        EXPECT_EQ(runs.back().report, c.report);
        EXPECT_EQ(pdfPages(host(QStringLiteral("print%1.pdf").arg(c.columns))), r.pages.pages.size());
    }
}

TEST_F(ReportsTest, RowsPerPageAtTheBoundaries)
{
    startWith(15);
    // Printable height: 1056 - 48 - 19 = 989; TReport2's footer leaves 957.
    const struct { int columns, row; QList<int> rows; } cases[] = {
        {3, 245, {4, 1}},       // 5 rows, 4 of 245 (980) per page
        {2, 245, {3, 3, 2}},    // 8 rows, 3 per page above the footer
        {4, 247, {4}},          // 4 * 247 = 988 fits
        {4, 248, {3, 1}},       // 4 * 248 = 992 does not
        {1, 245, {4, 4, 4, 3}}, // column report, one page column
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 columns, row %2").arg(c.columns).arg(c.row).toStdString());
        setColumns(c.columns, c.row);
        const ReportRun r = preview();
        EXPECT_EQ(rowsPerPage(r.pages), c.rows);
    }
}

TEST_F(ReportsTest, TReport2FooterOnEveryPageWithDateAndPageNumber)
{
    startWith(15);
    setColumns(2);
    const ReportRun r = preview();
    ASSERT_EQ(r.pages.pages.size(), 3);
    const QString today = QDate::currentDate().toString("M/d/yyyy");
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        std::map<QString, QRectF> texts;
        for (const Item& i : itemsOf(r.pages.pages[p], Item::Text))
            texts[i.text] = i.rect;
        ASSERT_TRUE(texts.count("Page:"));
        ASSERT_TRUE(texts.count(today));
        ASSERT_TRUE(texts.count(QString::number(p + 1)));
        // Band at the foot of the printable area (1037 - 32), texts 8 below its top.
        EXPECT_EQ(texts[today].topLeft(), QPointF(19 + 24, 1005 + 8));
        EXPECT_EQ(texts["Page:"].topLeft(), QPointF(19 + 600, 1005 + 8));
        EXPECT_EQ(texts[QString::number(p + 1)].topLeft(), QPointF(19 + 640, 1005 + 8));
    }
    // The short date is M/d/yyyy, also for a two-digit month and day.
    TReport2 form;
    form.QuickRep2->DataSet = table();
    CopyPrintSetup(form.QuickRep2);
    const PreparedReport fixed = form.QuickRep2->Prepare(QDate(2025, 7, 4));
    EXPECT_TRUE(hasText(fixed.pages[0], "7/4/2025"));
    EXPECT_TRUE(hasText(form.QuickRep2->Prepare(QDate(2024, 12, 25)).pages[0], "12/25/2024"));
    for (const Item& i : itemsOf(fixed.pages[0], Item::Text)) {
        if (i.text == "Page:") {
            EXPECT_EQ(i.font.pixelSize(), 13); // 10 points
        }
    }
}

TEST_F(ReportsTest, SevenHouseholdsInThreeColumnsThenSix)
{
    startWith(7);
    setColumns(3);
    ReportRun r = preview();
    ASSERT_EQ(r.report, "QuickRep3");
    EXPECT_EQ(boxesPerRow(r.pages), QList<QList<int>>({{3, 3, 1}}));
    // Cells 259 apart from the left margin; the last row has slot 1 only: no frame or text in
    // slots 2 and 3.
    const Page& page = r.pages.pages[0];
    const double lastTop = 48 + 2 * 245;
    for (const Item& i : page.items) {
        if (i.kind == Item::Rect || i.rect.top() < lastTop)
            continue;
        EXPECT_LT(i.rect.left(), 19 + 259) << i.text;
    }
    QSet<double> lefts;
    for (const Item& i : itemsOf(page, Item::Picture))
        lefts << i.rect.left();
    EXPECT_EQ(lefts, QSet<double>({22, 22 + 259, 22 + 518}));
    EXPECT_TRUE(hasText(page, "L1 of 7"));
    EXPECT_TRUE(hasText(page, "L2 of 7"));

    // Six households: exactly two rows.
    table()->last();
    table()->deleteRecord();
    r = preview();
    EXPECT_EQ(boxesPerRow(r.pages), QList<QList<int>>({{3, 3}}));
}

TEST_F(ReportsTest, ColumnReportFillsEachPageColumnDownFirst)
{
    startWith(10);
    setColumns(8);
    const ReportRun r = preview();
    ASSERT_EQ(r.report, "QuickReport1");
    ASSERT_EQ(r.pages.pages.size(), 1);
    // Page columns 97 wide; 4 bands of 245 in each, households in table order.
    QList<QPointF> at;
    for (const Item& i : itemsOf(r.pages.pages[0], Item::Picture))
        at << i.rect.topLeft();
    QList<QPointF> expected;
    for (int h = 0; h < 10; ++h)
        expected << QPointF(19 + (h / 4) * 97 + 3, 48 + (h % 4) * 245 + 1);
    EXPECT_EQ(at, expected);
    // Texts stay inside their page column.
    for (const Item& i : itemsOf(r.pages.pages[0], Item::Text)) {
        EXPECT_FALSE(i.wordWrap);
        EXPECT_LE(i.clip.right(), 19 + (int(i.rect.left() - 19) / 97 + 1) * 97);
    }
    // Columns 1: one page column 778 wide.
    setColumns(1);
    EXPECT_EQ(QuickReport1->BandWidth(), 778);
}

TEST_F(ReportsTest, LineCountsAndTheRunsFonts)
{
    startWith(3);
    QFont fonts[4];
    QLineEdit* edits[4] = {LumForm1->Edit1, LumForm1->Edit2, LumForm1->Edit3, LumForm1->Edit4};
    for (int k = 0; k < 4; ++k) {
        fonts[k] = QFont(k % 2 ? "DejaVu Serif" : "DejaVu Sans");
        fonts[k].setPixelSize(10 + 2 * k);
        fonts[k].setBold(k == 2);
        edits[k]->setFont(fonts[k]);
    }
    for (int columns : {3, 1}) {
        for (int lines = 0; lines <= 4; ++lines) {
            SCOPED_TRACE(QStringLiteral("%1 columns, %2 lines").arg(columns).arg(lines).toStdString());
            setColumns(columns, 300, lines);
            LumForm1->Spin_Line_Height->setValue(18);
            const ReportRun r = preview();
            const Page& p = r.pages.pages[0];
            EXPECT_EQ(itemsOf(p, Item::Picture).size(), 3);
            EXPECT_EQ(itemsOf(p, Item::Text).size(), 3 * lines);
            for (const Item& t : itemsOf(p, Item::Text)) {
                const int k = t.text.mid(1, 1).toInt();
                EXPECT_LE(k, lines);
                EXPECT_EQ(t.font.family(), fonts[k - 1].family());
                EXPECT_EQ(t.font.pixelSize(), fonts[k - 1].pixelSize());
                EXPECT_EQ(t.font.bold(), k == 3);
                // Line k: picture top + height + (k - 1) * line height within the band.
                EXPECT_EQ(int(t.rect.top() - 48) % 300, 1 + 202 + (k - 1) * 18);
            }
        }
    }
}

TEST_F(ReportsTest, LandscapeFromPrinterSetupCarriesToTheNUpReports)
{
    startWith(8);
    {
        ScriptedDialogs dialogs({"print " + host("unused.pdf")});
        LumForm1->PageSetup2Click();
    }
    ASSERT_EQ(QuickReport1->Tag, 0);
    QuickReport1->PrintSettings.landscape = true; // as chosen in the dialog
    setColumns(4);
    ShowSetupPreview();
    ASSERT_EQ(QuickReport1->BandWidth(), 254);
    const ReportRun r = preview();
    EXPECT_TRUE(r.pages.landscape);
    EXPECT_EQ(r.pages.pageSize, QSize(1056, 816));
    QSet<double> lefts;
    for (const Item& i : itemsOf(r.pages.pages[0], Item::Picture))
        lefts << i.rect.left();
    EXPECT_EQ(lefts, QSet<double>({22, 22 + 254, 22 + 508, 22 + 762}));
    // 816 - 67 = 749 high: three rows of 245 would fit, two are needed.
    EXPECT_EQ(rowsPerPage(r.pages), QList<int>({2}));

    print("print " + host("landscape.pdf"));
    EXPECT_TRUE(run("pdfinfo", {host("landscape.pdf")}).contains("792 x 612"));
}

TEST_F(ReportsTest, PageRangeCopiesAndCancel)
{
    startWith(15);
    // TReport2: three pages. The column report's range and copies are handed over.
    setColumns(2);
    QuickReport1->PrintSettings.copies = 2;
    QuickReport1->PrintSettings.fromPage = 2;
    QuickReport1->PrintSettings.toPage = 3;
    QuickReport1->PrintSettings.printerName = "Office";
    {
        // The printer is not handed over: the dialog opens on the default printer, and what is
        // chosen in it stays with this run.
        ScriptedDialogs dialogs({"print " + host("range.pdf")});
        WorkGrid->Print1Click();
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.shown()[0].text, "");
    }
    EXPECT_EQ(QuickReport1->PrintSettings.printerName, "Office");
    EXPECT_TRUE(QuickReport1->PrintSettings.pdfPath.isEmpty());
    EXPECT_EQ(pdfPages(host("range.pdf")), 4);
    const QString text = run("pdftotext", {"-layout", host("range.pdf"), "-"});
    const QStringList pages = text.split('\f', Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 4);
    EXPECT_TRUE(pages[0].contains(QRegularExpression("Page:\\s+2")));
    EXPECT_TRUE(pages[1].contains(QRegularExpression("Page:\\s+3")));
    EXPECT_TRUE(pages[2].contains(QRegularExpression("Page:\\s+2")));

    const size_t before = runs.size();
    print("print cancel");
    EXPECT_EQ(runs.size(), before); // nothing printed

    // The column report: its own dialog; Cancel leaves it as it was.
    setColumns(1);
    QuickReport1->PrintSettings.copies = 3;
    QuickReport1->PrintSettings.fromPage = 2;
    QuickReport1->PrintSettings.toPage = 2;
    QuickReport1->DataSet = nullptr;
    print("print cancel");
    EXPECT_EQ(QuickReport1->Tag, 1);
    EXPECT_EQ(QuickReport1->DataSet, nullptr);
    EXPECT_EQ(runs.size(), before);
    print("print " + host("column.pdf"));
    EXPECT_EQ(QuickReport1->Tag, 0);
    EXPECT_EQ(pdfPages(host("column.pdf")), 3);
    EXPECT_EQ(QuickReport1->PrintSettings.pdfPath, host("column.pdf"));
}

TEST_F(ReportsTest, EmptyTableGivesOnePage)
{
    startWith(0);
    ASSERT_TRUE(table()->isEmpty());
    for (int columns : {1, 2, 4, 8}) {
        SCOPED_TRACE(columns);
        setColumns(columns);
        const ReportRun r = preview();
        ASSERT_EQ(r.pages.pages.size(), 1);
        EXPECT_EQ(countKind(r.pages, Item::Picture), 0);
        EXPECT_EQ(hasText(r.pages.pages[0], "Page:"), columns == 2);
    }
}

TEST_F(ReportsTest, PictureRule)
{
    // 101: its own picture; 102: none; 103: blank picid; 104: a file that is no picture;
    // 105: its file named in other case.
    QList<QByteArray> lines;
    for (int i = 1; i <= 5; ++i)
        lines << exportLine({QString::number(100 + i), QStringLiteral("Name%1").arg(i), "F",
                             "x", "", "", ""});
    writeExport(lines);
    writePicture("Data/picture/h101.jpg", Qt::red);
    env->writeFile(host("Data/picture/h104.jpg"), QByteArray("not a picture at all"));
    writePicture("Data/picture/H105.JPG", Qt::blue);
    writePicture("Data/picture/NoPict.jpg", Qt::gray);
    startUp();
    table()->first();
    table()->next();
    table()->next();
    table()->edit();
    table()->setValue("picid", QString());
    table()->post();
    plat::db::commitAll();

    const QString own = host("Data/picture/h101.jpg");
    const QString other = host("Data/picture/H105.JPG");
    const QString noPict = host("Data/picture/NoPict.jpg");
    const QStringList withNoPict{own, noPict, noPict, noPict, other};
    const QStringList without{own, "", "", "", other};
    for (int columns : {3, 1}) {
        SCOPED_TRACE(columns);
        setColumns(columns);
        for (bool noPictThere : {true, false}) {
            const QStringList& expected = noPictThere ? withNoPict : without;
            if (noPictThere)
                writePicture("Data/picture/NoPict.jpg", Qt::gray);
            else
                QFile::remove(noPict);
            const ReportRun r = preview();
            QStringList files;
            for (const Page& p : r.pages.pages)
                for (const Item& i : itemsOf(p, Item::Picture)) {
                    files << i.file;
                    EXPECT_TRUE(i.frame);
                    EXPECT_TRUE(i.image.isNull()); // a reference, not a decoded copy
                }
            EXPECT_EQ(files, expected);
        }
    }
}

TEST_F(ReportsTest, AfterNewTheNewTablePrints)
{
    startWith(3);
    writeExport({exportLine({"900", "Zeta", "Z", "New one", "", "", ""}),
                 exportLine({"901", "Alpha", "A", "New two", "", "", ""})});
    DirFileName = "Other.db";
    WorkGrid->New_DatabaseClick();
    plat::db::commitAll();
    for (int columns : {1, 3}) {
        SCOPED_TRACE(columns);
        setColumns(columns);
        const ReportRun r = preview();
        QStringList texts;
        for (const Item& i : itemsOf(r.pages.pages[0], Item::Text))
            texts << i.text;
        EXPECT_EQ(texts, QStringList({"New two", "New one"})); // byName: Alpha, Zeta
        EXPECT_EQ(table()->asString("Last"), "Zeta");
    }
}

TEST_F(ReportsTest, PrintsARealPdfThroughPrint1Click)
{
    startWith(5);
    setColumns(2, 245, 3);
    const QString pdf = host("directory.pdf");
    print("print " + pdf);
    const QString info = run("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\b"))) << info;
    EXPECT_TRUE(info.contains("612 x 792 pts (letter)")) << info;
    const QString text = run("pdftotext", {"-layout", pdf, "-"});
    for (const QString& s : {QString("L1 of 1"), QString("L3 of 5"), QString("Page:"),
                             QDate::currentDate().toString("M/d/yyyy")})
        EXPECT_TRUE(text.contains(s)) << s;
    EXPECT_FALSE(text.contains("L4 of 1"));
    // One image per household, each scaled down from its file (the page holds the file's name).
    const QString images = run("pdfimages", {"-list", pdf});
    EXPECT_EQ(images.split('\n', Qt::SkipEmptyParts).size() - 2, 5) << images;
}

TEST_F(ReportsTest, RowTallerThanThePageGoesOnePerPageCut)
{
    startWith(10);
    for (int columns : {3, 8}) {
        SCOPED_TRACE(columns);
        setColumns(columns, 2000);
        const ReportRun r = preview();
        // N-up: one row per page (4 rows); column report: one band per page column (8 a page).
        EXPECT_EQ(r.pages.pages.size(), columns == 3 ? 4 : 2);
        for (const Page& p : r.pages.pages)
            for (const Item& i : p.items)
                EXPECT_LE(i.clip.bottom(), 1037 + 1e-6);
    }
}

TEST_F(ReportsTest, TextWrapClipAndPaintOrder)
{
    const QString longLine = "Grandparents Robert and Linda with their children";
    writeExport({exportLine({"101", "Aa", "F", longLine, "short", "", ""})});
    writePicture("Data/picture/h101.jpg", Qt::red);
    startUp();
    // N-up label: wraps within the rest of its cell (259 - 3), cut to whole lines in its height.
    setColumns(3, 245, 2);
    ReportRun r = preview();
    QList<Item> texts = itemsOf(r.pages.pages[0], Item::Text);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].wordWrap);
    EXPECT_LE(texts[0].rect.width(), 256);
    EXPECT_LE(texts[0].rect.height(), 20);
    EXPECT_LT(texts[1].rect.width(), 60); // sized to "short"
    EXPECT_EQ(texts[0].clip, QRectF(19, 48, 259, 245));
    // The picture box paints first, the lines over it.
    const QList<Item>& items = r.pages.pages[0].items;
    int picture = -1, firstText = -1;
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].kind == Item::Picture && picture < 0)
            picture = i;
        if (items[i].kind == Item::Text && firstText < 0)
            firstText = i;
    }
    EXPECT_LT(picture, firstText);

    // Column report text: one line, cut at its page column; a small picture box and a narrow
    // column show the cut.
    setColumns(20, 245, 2);
    r = preview();
    texts = itemsOf(r.pages.pages[0], Item::Text);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_FALSE(texts[0].wordWrap);
    EXPECT_GT(texts[0].rect.width(), 38);
    EXPECT_EQ(texts[0].clip, QRectF(19, 48, 38, 245));
}

TEST_F(ReportsTest, SecondPreviewOrPrintWhileAPreviewIsOpenIsRefused)
{
    startWith(2);
    setColumns(3);
    // The main window and the setup window stay usable while the preview is open: a mouse
    // click reaches their buttons, and the command is refused.
    WorkGrid->show();
    LumForm1->show();
    ScriptedDialogs dialogs;  // no "preview" line: the preview window really opens
    bool sawPreview = false;
    QTimer::singleShot(50, [&] {
        sawPreview = plat::report::previewShowing();
        clickThroughWindow(WorkGrid->spPreview);
        clickThroughWindow(LumForm1->spPrint);
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    WorkGrid->Preview1Click();
    EXPECT_TRUE(sawPreview);
    EXPECT_EQ(runs.size(), 1);
    const QString refusal = "The print preview is still open. Close it before you preview or print again.";
    EXPECT_EQ(dialogs.texts(), QStringList({refusal, refusal}));
    EXPECT_FALSE(plat::report::previewShowing());
    // Afterwards previews run again.
    preview();
    EXPECT_EQ(runs.size(), 2);
}

