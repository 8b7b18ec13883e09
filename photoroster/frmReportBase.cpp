/*
 * Builds the row band shared by the 2- to 7-column forms: N framed picture boxes and 4N wrapped
 * labels, owned here and reached through 1-based lookup tables. LayoutBeforePrint places each slot
 * in its cell from the page-setup spin boxes, and QRBand1BeforePrint then fills the slots from
 * consecutive records of the bound table. RunPreview and RunPrint bind the table and copy the
 * print setup first.
 */
#include "frmReportBase.h"

#include "chMain.h"
#include "frmReport2.h"
#include "frmReport3.h"
#include "frmReport4.h"
#include "frmReport5.h"
#include "frmReport6.h"
#include "frmReport7.h"

#include <plat/db/table.h>

#include <QCheckBox>

// The vectors own every box and label; the band's Controls only point at them.
TNUpReport::TNUpReport(int slotCount, const QString& formName, const QString& reportName) : n_(slotCount)
{
    setObjectName(formName);
    report_.Name = reportName;
    report_.Title = kDirectoryTitle;
    QRBand1.Name = QStringLiteral("QRBand1");
    QRBand1.Color = Qt::white;
    QRBand1.BeforePrint = [this] { QRBand1BeforePrint(); };
    report_.Detail = &QRBand1;
    // Design: framed picture boxes, then the labels, which print over the boxes where they meet.
    for (int i = 1; i <= n_; ++i) {
        auto box = std::make_unique<TQRImage>();
        box->Name = QStringLiteral("QRImage%1").arg(i);
        box->Frame = true;
        QRBand1.Controls << box.get();
        images_.push_back(std::move(box));
    }
    for (int i = 1; i <= 4 * n_; ++i) {
        auto label = std::make_unique<TQRLabel>();
        label->Name = QStringLiteral("QRLabel%1").arg(i);
        label->WordWrap = true;
        QRBand1.Controls << label.get();
        labels_.push_back(std::move(label));
    }
    // Must follow both loops, since the lookup tables are read from images_ and labels_.
    FormCreate();
}

TNUpReport::~TNUpReport() = default;

void TNUpReport::FormCreate()
{
    pictureBoxes_.assign(n_, nullptr);
    lineLabels_.assign(n_, {});
    for (int i = 1; i <= n_; ++i) {
        pictureBoxes_[i - 1] = QRImage(i);
        for (int k = 1; k <= 4; ++k)
            lineLabels_[i - 1][k - 1] = QRLabel(4 * (i - 1) + k);
    }
}

void TNUpReport::LayoutBeforePrint()
{
    TLumForm1* f = LumForm1;
    // W is one column width of QuickReport1, as ShowSetupPreview sets it; with W = 180 and PL = 3,
    // slot 3 starts at x = 363.
    const int W = QuickReport1->BandWidth();
    const int Row = f->Spin_Row_Height->value();
    const int PL = f->Spin_Left_Margin->value();
    const int PT = f->Spin_Top_Margin->value();
    const int PW = f->Spin_Pic_Width->value();
    const int PH = f->Spin_Pic_Height->value();
    const int LH = f->Spin_Line_Height->value();
    const int NL = f->Spin_Nbr_Lines->value();
    const bool stretch = f->StretchCheck->isChecked();
    QRBand1.Height = Row;
    for (int i = 1; i <= n_; ++i) {
        const int x0 = (i - 1) * W;
        // Whatever reaches past its cell is cut at the cell: a box or a line never prints over
        // the neighbouring household.
        const QRect cell(x0, 0, W, Row);
        TQRImage* box = PictureBox(i);
        box->Left = x0 + PL;
        box->Top = PT;
        box->Width = PW;
        box->Height = PH;
        box->Stretch = stretch;
        box->Clip = cell;
        for (int k = 1; k <= 4; ++k) {
            TQRLabel* line = LineLabel(i, k);
            line->Left = x0 + PL;
            line->Height = LH;
            line->Top = box->Top + box->Height + (k - 1) * LH;
            // Wrapped text breaks within the rest of the cell.
            line->Width = W - PL;
            line->Clip = cell;
        }
        for (int k = 4; k >= 1; --k) {
            LineLabel(i, k)->Enabled = NL >= k;
            LineLabel(i, k)->Visible = NL >= k;
        }
        for (int k = 1; k <= 4; ++k)
            LineLabel(i, k)->Font = LineFont(k);
    }
}

void TNUpReport::QRBand1BeforePrint()
{
    plat::db::Table* t = report_.DataSet;
    // Every slot is emptied and its box disabled first, so slots left over at the end of the table
    // print blank.
    for (int i = 1; i <= n_; ++i) {
        for (int k = 1; k <= 4; ++k)
            LineLabel(i, k)->Caption.clear();
        // A disabled box prints nothing, frame included.
        PictureBox(i)->Enabled = false;
        PictureBox(i)->Picture.clear();
    }
    // The cursor moves only between slots, so for N = 3 it advances twice per band and stays on
    // the third record; with one record left, slot 1 is filled and slots 2 and 3 stay blank.
    for (int j = 1; j <= n_; ++j) {
        if (!t->eof()) {
            PictureBox(j)->Enabled = true;
            for (int k = 1; k <= 4; ++k)
                LineLabel(j, k)->Caption.clear();
            PictureBox(j)->Picture = HouseholdPicture(t->asString(QStringLiteral("picid")));
            for (int k = 1; k <= 4; ++k)
                LineLabel(j, k)->Caption = t->asString(QStringLiteral("line%1").arg(k));
        }
        if (j == n_ || t->eof())
            break;
        t->next();
    }
}

bool TNUpReport::RunPreview(plat::db::Table* table)
{
    report_.DataSet = table;
    CopyPrintSetup(&report_);
    return report_.Preview();
}

bool TNUpReport::RunPrint(plat::db::Table* table)
{
    report_.DataSet = table;
    CopyPrintSetup(&report_);
    // The dialog opens on the default printer: the column report's printer is not copied.
    report_.PrintSettings.printerName.clear();
    report_.PrintSettings.pdfPath.clear();
    if (!report_.PrinterSetup())
        return false;
    report_.Print();
    return true;
}

std::unique_ptr<TNUpReport> CreateReportForm(int columns)
{
    switch (columns) {
    case 2: return std::make_unique<TReport2>();
    case 3: return std::make_unique<TReport3>();
    case 4: return std::make_unique<TReport4>();
    case 5: return std::make_unique<TReport5>();
    case 6: return std::make_unique<TReport6>();
    case 7: return std::make_unique<TReport7>();
    default: return nullptr;
    }
}
