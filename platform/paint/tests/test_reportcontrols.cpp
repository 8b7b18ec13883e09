// The printable controls of a report band: what each control puts on its band, and what a
// disabled, hidden, clipped or empty control leaves out.
#include <plat/paint/reportcontrols.h>
#include <plat/paint/reportpaint.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace plat::report;

namespace {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_reportcontrols";
        static char* argv[] = {name, nullptr};
        static QGuiApplication app(argc, argv);
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

QFont font10()
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSize(10);
    return f;
}

QList<Item> emitted(const QRPrintable& control)
{
    QList<Item> items;
    control.Emit(items);
    return items;
}

} // namespace

TEST(ReportControls, LabelIsOneLineSizedToItsTextOrWrapsWithinItsBox)
{
    QRLabel label;
    label.Left = 10;
    label.Top = 20;
    label.Width = 120;
    label.Height = 40;
    label.Font = font10();
    label.Caption = QStringLiteral("Grandparents Robert and Linda with their children");

    // One line: the width is left to the text (the page model sizes it), never cut at Width.
    QList<Item> items = emitted(label);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].kind, Item::Text);
    EXPECT_TRUE(items[0].autoSize);
    EXPECT_FALSE(items[0].wordWrap);
    EXPECT_EQ(items[0].rect, QRectF(10, 20, 0, 40));
    EXPECT_GT(sizedTextRect(items[0]).width(), 120);

    // Wrapped: at most Width wide, and only whole lines in the height (a 10-point line is
    // about 15 report pixels, so two lines of 40).
    label.WordWrap = true;
    items = emitted(label);
    ASSERT_EQ(items.size(), 1);
    EXPECT_TRUE(items[0].wordWrap);
    EXPECT_FALSE(items[0].autoSize);
    EXPECT_EQ(items[0].rect.width(), 120);
    EXPECT_GT(items[0].rect.height(), 20);
    EXPECT_LT(items[0].rect.height(), 40);

    // A short wrapped text is as wide as itself.
    label.Caption = QStringLiteral("Ann");
    items = emitted(label);
    ASSERT_EQ(items.size(), 1);
    EXPECT_LT(items[0].rect.width(), 40);

    // A line taller than the label is cut at the label's height.
    label.Height = 5;
    EXPECT_EQ(emitted(label).value(0).rect.height(), 5);

    // Nothing to print: no caption, no height, or no width to wrap in.
    QRLabel empty = label;
    empty.Caption.clear();
    EXPECT_TRUE(emitted(empty).isEmpty());
    QRLabel flat = label;
    flat.Height = 0;
    EXPECT_TRUE(emitted(flat).isEmpty());
    QRLabel narrow = label;
    narrow.Width = 0;
    EXPECT_TRUE(emitted(narrow).isEmpty());
}

// A wrapped label whose text fits in its width prints whole on one line, on screen and at print
// resolution: the box it gets is as wide as the painter lays the text out, which for a last
// letter that overhangs ("a", "W") is a pixel more than the text's advance.
TEST(ReportControls, WrappedLabelThatFitsPrintsWholeOnOneLine)
{
    for (const char* caption : {"Anderson, Robert & Linda", "Lumetra Picture member", "Smith, Ann", "W"}) {
        SCOPED_TRACE(caption);
        QRLabel label;
        label.Width = 672;
        label.Height = 17;
        label.WordWrap = true;
        label.Font = font10();
        label.Caption = QString::fromUtf8(caption);
        Page page;
        page.items = emitted(label);
        ASSERT_EQ(page.items.size(), 1);
        const QRectF box = page.items[0].rect;
        for (double scale : {1.0, 12.5}) {
            QImage img(int(700 * scale), int(40 * scale), QImage::Format_RGB32);
            img.fill(Qt::white);
            {
                QPainter p(&img);
                paintPage(p, page, scale);
            }
            // The last letter is drawn: ink reaches the box's right end.
            int right = -1;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (qGray(img.pixel(x, y)) < 128)
                        right = std::max(right, x);
            EXPECT_GT(right, (box.right() - 4) * scale) << "scale " << scale;
        }
    }
}

TEST(ReportControls, PictureBoxTakesAFileOrAnImageAndItsFrame)
{
    QRImage box;
    box.Left = 3;
    box.Top = 4;
    box.Width = 50;
    box.Height = 60;
    box.Stretch = true;

    // Nothing to show: an empty box, without a frame unless it has one.
    Item item = emitted(box).value(0);
    EXPECT_EQ(item.kind, Item::Picture);
    EXPECT_EQ(item.rect, QRectF(3, 4, 50, 60));
    EXPECT_TRUE(item.file.isEmpty());
    EXPECT_TRUE(item.image.isNull());
    EXPECT_FALSE(item.frame);
    EXPECT_TRUE(item.stretch);

    // An image in memory is shared with the page, not copied.
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    box.Image = red;
    box.Frame = true;
    item = emitted(box).value(0);
    EXPECT_TRUE(item.frame);
    EXPECT_EQ(item.image.cacheKey(), red.cacheKey());

    // A named file wins over the image.
    box.Picture = QStringLiteral("/pictures/h1.jpg");
    item = emitted(box).value(0);
    EXPECT_EQ(item.file, "/pictures/h1.jpg");
    EXPECT_TRUE(item.image.isNull());
}

TEST(ReportControls, BandPrintsItsEnabledVisibleControlsInOrderCutToTheirClips)
{
    QRImage box;
    box.Width = box.Height = 10;
    QRLabel first, hidden, disabled, last;
    for (QRLabel* l : {&first, &hidden, &disabled, &last}) {
        l->Height = 15;
        l->Font = font10();
    }
    first.Caption = QStringLiteral("first");
    hidden.Caption = QStringLiteral("hidden");
    hidden.Visible = false;
    disabled.Caption = QStringLiteral("disabled");
    disabled.Enabled = false;
    last.Caption = QStringLiteral("last");
    last.Clip = QRect(100, 0, 50, 30);
    QRSysData page;
    page.Data = Item::PageNumber;
    page.Font = font10();
    page.Height = 15;

    QRBand band;
    band.Height = 30;
    band.Color = Qt::yellow;
    band.Controls << &box << &first << &hidden << &disabled << &last << &page;
    const Band built = band.Build();
    EXPECT_EQ(built.height, 30);
    EXPECT_EQ(built.color, QColor(Qt::yellow));
    ASSERT_EQ(built.items.size(), 4);
    EXPECT_EQ(built.items[0].kind, Item::Picture);
    EXPECT_EQ(built.items[1].text, "first");
    EXPECT_TRUE(built.items[1].clip.isEmpty());
    EXPECT_EQ(built.items[2].text, "last");
    EXPECT_EQ(built.items[2].clip, QRectF(100, 0, 50, 30));
    EXPECT_EQ(built.items[3].kind, Item::SysData);
    EXPECT_EQ(built.items[3].sysKind, Item::PageNumber);
}
