/*
 * Defines the column report and the helpers that shape it from the setup window. The constructor
 * lays out one detail band with a framed picture and four text lines on the design page. Bind
 * points the texts at fields line1 to line4 of a table, and before each band QRBand1BeforePrint
 * loads the current record's picture through HouseholdPicture. ApplyColumnLayout turns the setup
 * window's spin boxes into columns, band height and the positions of the picture and lines.
 * CopyPrintSetup passes the print and page settings on to another report.
 */
#include "Qrepdir.h"

#include "WorkForm.h"
#include "chMain.h"

#include <plat/core/winpath.h>
#include <plat/db/table.h>
#include <plat/paint/reportpaint.h>

#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>

TQuickReport1* QuickReport1 = nullptr;

// ---------------------------------------------------------------------------------------------
// The column report

TQuickReport1::TQuickReport1(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("QuickReport1"));
    Name = QStringLiteral("QuickReport1");
    Title = kDirectoryTitle;
    Page.TopMargin = DesignTopMargin;
    Page.BottomMargin = DesignBottomMargin;
    Page.LeftMargin = DesignLeftMargin;
    Page.RightMargin = DesignRightMargin;
    // The report starts as one column with no space between columns; SetPageColumns changes the
    // count later.
    Page.ColumnSpace = 0;
    Page.Columns = 1;

    QRBand1.Name = QStringLiteral("QRBand1");
    QRBand1.Color = Qt::white;
    QRBand1.BeforePrint = [this] { QRBand1BeforePrint(); };
    QRImage1.Name = QStringLiteral("QRImage1");
    QRImage1.Frame = true;
    // The picture goes into the band first, then the four texts in order 1 to 4.
    QRBand1.Controls << &QRImage1;
    TQRDBText* texts[4] = {&QRDBText1, &QRDBText2, &QRDBText3, &QRDBText4};
    for (int k = 0; k < 4; ++k) {
        texts[k]->Name = QStringLiteral("QRDBText%1").arg(k + 1);
        // Each text stays on one line; longer text is not wrapped.
        texts[k]->WordWrap = false;
        QRBand1.Controls << texts[k];
    }
    // QRBand1 is used as the detail band, and its BeforePrint hook loads the picture.
    Detail = &QRBand1;
}

void TQuickReport1::SetPageColumns(int n)
{
    // Counts below 1 become 1, so 0 or -3 both give one column.
    Page.Columns = n < 1 ? 1 : n;
}

void TQuickReport1::Bind(plat::db::Table* table)
{
    DataSet = table;
    TQRDBText* texts[4] = {&QRDBText1, &QRDBText2, &QRDBText3, &QRDBText4};
    for (int k = 0; k < 4; ++k) {
        texts[k]->DataSet = table;
        // Text k takes DataFields[k], so QRDBText1 shows line1 and QRDBText4 shows line4.
        texts[k]->DataField = DataFields[k];
    }
}

void TQuickReport1::QRBand1BeforePrint()
{
    // With no bound table the picture is looked up for an empty picid, which falls back to
    // NoPict.jpg.
    QRImage1.Picture = HouseholdPicture(DataSet ? DataSet->asString(QStringLiteral("picid")) : QString());
}

void CopyPrintSetup(TQuickRep* target)
{
    // QuickReport1 is read without a null check, so the column report must exist before any other
    // report copies from it.
    const TQuickRep* from = QuickReport1;
    // Duplex and output bin have no counterpart in the print layer.
    target->PrintSettings.copies = from->PrintSettings.copies;
    target->PrintSettings.fromPage = from->PrintSettings.fromPage;
    target->PrintSettings.toPage = from->PrintSettings.toPage;
    target->Page.BottomMargin = from->Page.BottomMargin;
    target->Page.LeftMargin = from->Page.LeftMargin;
    target->PrintSettings.landscape = from->PrintSettings.landscape;
    target->Page.Paper = from->Page.Paper;
    target->Page.RightMargin = from->Page.RightMargin;
    target->Page.TopMargin = from->Page.TopMargin;
}

void ApplyColumnLayout()
{
    TLumForm1* f = LumForm1;
    TQuickReport1* r = QuickReport1;
    r->SetPageColumns(f->Spin_Columns->value());
    r->QRBand1.Height = f->Spin_Row_Height->value();
    const int PL = f->Spin_Left_Margin->value();
    const int PT = f->Spin_Top_Margin->value();
    const int PW = f->Spin_Pic_Width->value();
    const int PH = f->Spin_Pic_Height->value();
    const int LH = f->Spin_Line_Height->value();
    const int NL = f->Spin_Nbr_Lines->value();
    r->QRImage1.Left = PL;
    r->QRImage1.Top = PT;
    r->QRImage1.Width = PW;
    r->QRImage1.Height = PH;
    TQRDBText* texts[4] = {&r->QRDBText1, &r->QRDBText2, &r->QRDBText3, &r->QRDBText4};
    for (int k = 1; k <= 4; ++k) {
        TQRDBText* t = texts[k - 1];
        t->Height = LH;
        t->Top = r->QRImage1.Top + r->QRImage1.Height + (k - 1) * LH;
        t->Left = PL;
        // Each line runs from the left margin to the band's right edge, and its width is kept at
        // zero when the margin is wider than the band.
        t->Width = std::max(0, r->BandWidth() - PL);
    }
    for (int k = 4; k >= 1; --k) {
        texts[k - 1]->Enabled = NL >= k;
        texts[k - 1]->Visible = NL >= k;
    }
    for (int k = 1; k <= 4; ++k)
        texts[k - 1]->Font = LineFont(k);
    r->QRImage1.Stretch = f->StretchCheck->isChecked();
}

// ---------------------------------------------------------------------------------------------

QString HouseholdPicture(const QString& picid)
{
    // A file counts when it exists (names matched without regard to case) and its header reads
    // as the picture its extension names.
    auto usable = [](const QString& win) -> QString {
        // An exception from the file checks counts as an unusable file, so the lookup falls
        // through to the next choice instead of throwing.
        try {
            // The existence test takes the Windows-style path; the host path is made only after it
            // passes.
            if (!plat::fileExists(win))
                return QString();
            const QString host = plat::hostPath(win);
            return plat::report::pictureReadable(host) ? host : QString();
        } catch (const std::exception&) {
            return QString();
        }
    };
    // A picid of only blanks counts as missing and goes straight to NoPict.jpg.
    if (!picid.trimmed().isEmpty()) {
        const QString own = usable(PictureDir + picid);
        if (!own.isEmpty())
            return own;
    }
    // When NoPict.jpg is also missing or unreadable, the result is empty.
    return usable(PictureDir + QStringLiteral("NoPict.jpg"));
}

QFont LineFont(int k)
{
    QLineEdit* lines[4] = {LumForm1->Edit1, LumForm1->Edit2, LumForm1->Edit3, LumForm1->Edit4};
    return lines[std::clamp(k, 1, 4) - 1]->font();
}
