// The picture report: its label line, the picture at the displayed size and the band height.
#include "desk_fixture.h"

#include <plat/paint/report.h>

namespace {

using DeskReport = DeskTest;
using plat::report::Item;

struct Printed {
    int bandHeight = 0;
    const Item* picture = nullptr;
    const Item* label = nullptr;
    plat::report::PreparedReport pages;
};

// Runs the report, which calls QRBand1BeforePrint, and then reads the band height. It keeps the
// last picture and text items of the first page; an empty report leaves both pointers null.
Printed prepare()
{
    Printed p;
    p.pages = Rpt_Picture->Prepare();
    p.bandHeight = Rpt_Picture->QRBand1.Height;
    for (const Item& i : p.pages.pages.value(0).items) {
        if (i.kind == Item::Picture)
            p.picture = &i;
        if (i.kind == Item::Text)
            p.label = &i;
    }
    return p;
}

TEST_F(DeskReport, BandGrowsForTallPicturesAndNeverShrinks)
{
    writeJpeg("Church/Data/Picture/m12.jpg", 100, 60);
    start("Smith, Ann", "C:\\Church\\Data\\Picture\\m12.jpg");
    struct Case { int height; int band; };
    // The band height is max(previous height, picture height + 201). A height of 60 gives 261, so
    // the band stays at 273; 300 gives 501; 100 gives 301, but the band does not shrink from 501.
    const Case cases[] = {{60, 273}, {300, 501}, {100, 501}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        frmLumtPict->SetDisplaySize(150, c.height);
        Printed p = prepare();
        EXPECT_EQ(p.bandHeight, c.band);
        ASSERT_NE(p.picture, nullptr);
        // Half-inch margins: the band starts at (48, 48); the picture sits at (48, 32) in it.
        EXPECT_EQ(p.picture->rect, QRectF(96, 80, 150, c.height));
        EXPECT_TRUE(p.picture->stretch);
        EXPECT_FALSE(p.picture->frame);
        ASSERT_NE(p.label, nullptr);
        EXPECT_EQ(p.label->text, "Smith, Ann");
        EXPECT_EQ(p.label->rect.topLeft(), QPointF(96, 56));
    }
}

TEST_F(DeskReport, LabelFollowsRefreshAndUndrawableSizesPrintEmpty)
{
    writeQel("Jones, Bob", "C:\\Church\\Data\\Picture\\m9.jpg");
    writeJpeg("Church/Data/Picture/m9.jpg", 80, 40);
    // The target is absent, so start falls back to Qel.ini's member, whose label replaces the
    // argument label.
    start("Smith, Ann", "C:\\Church\\Data\\Picture\\absent.jpg");
    Printed p = prepare();
    EXPECT_EQ(p.label->text, "Jones, Bob");
    ASSERT_NE(p.picture, nullptr);
    EXPECT_FALSE(p.picture->image.isNull());

    // A zero width and a size of more than 100 million pixels are not drawn by the window. For
    // these, the picture item, if there is one, carries no image, vector or file.
    for (QSize s : {QSize(0, 40), QSize(10001, 10000)}) {
        frmLumtPict->SetDisplaySize(s.width(), s.height());
        p = prepare();
        if (p.picture) {
            EXPECT_TRUE(p.picture->image.isNull());
            EXPECT_TRUE(p.picture->vector.isEmpty());
            EXPECT_TRUE(p.picture->file.isEmpty());
        }
    }
}

} // namespace
