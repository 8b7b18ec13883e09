/*
 * Lays out a one-band report (a wrapped label line above a stretched, unframed picture) in the
 * constructor, and fills it from the main window just before the band prints. QRBand1BeforePrint
 * is hooked to the band's BeforePrint, so each Prepare reads the window's current Image1 size,
 * picture and MemberLabel. ReleasePicture empties both the graphic and its image copy between
 * runs.
 */
#include "Report_Picture.h"

#include "Main_Pict.h"

#include <plat/paint/report.h>

TRpt_Picture* Rpt_Picture = nullptr;

TRpt_Picture::TRpt_Picture()
{
    Name = QStringLiteral("Rpt_Picture");
    Page.Paper = plat::report::kLetter;
    Page.TopMargin = Page.BottomMargin = Page.LeftMargin = Page.RightMargin = 0.5;
    Page.Columns = 1;
    PrintSettings.landscape = false;

    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(10);

    QRBand1.Name = QStringLiteral("QRBand1");
    QRBand1.Color = Qt::white;
    QRBand1.Height = 273;
    QRBand1.BeforePrint = [this] { QRBand1BeforePrint(); };

    QRLabel1.Name = QStringLiteral("QRLabel1");
    QRLabel1.Left = 48;
    QRLabel1.Top = 8;
    QRLabel1.Width = 720 - 48;
    QRLabel1.Height = 17;
    QRLabel1.WordWrap = true;
    QRLabel1.Font = arial;

    QRImage1.Name = QStringLiteral("QRImage1");
    QRImage1.Left = 48;
    QRImage1.Top = 32;
    QRImage1.Width = 241;
    QRImage1.Height = 201;
    QRImage1.Stretch = true;
    QRImage1.Frame = false;

    QRBand1.Controls << &QRLabel1 << &QRImage1;
    TitleBand = &QRBand1;
}

void TRpt_Picture::QRBand1BeforePrint()
{
    const TPictImage* image = frmLumtPict->Image1;
    // 201 leaves room for the label line and the gaps around the picture: a 300-high picture asks
    // for 501, more than the 273 design height, so the band grows.
    const int h = image->height() + 201;
    if (h > QRBand1.Height)
        QRBand1.Height = h;
    QRImage1.Width = image->width();
    QRImage1.Height = image->height();
    // A size the window does not draw prints an empty box.
    QRImage1.Graphic = DrawableSize(image->width(), image->height()) ? image->Graphic() : plat::Picture();
    QRImage1.Image = QRImage1.Graphic.image();
    QRLabel1.Caption = frmLumtPict->MemberLabel;
}

void TRpt_Picture::ReleasePicture()
{
    QRImage1.Graphic = plat::Picture();
    QRImage1.Image = QImage();
}
