#include "Qrepdir.h"

#include "WorkForm.h"
#include "chMain.h"

#include <plat/gui/app.h>
#include <plat/gui/preview.h>
#include <plat/paint/reportpaint.h>
#include <plat/gui/reportprint.h>
#include <plat/db/table.h>
#include <plat/core/winpath.h>

#include <QCheckBox>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

using plat::report::Item;

TQuickReport1* QuickReport1 = nullptr;
std::function<void(const TQuickRep&, const plat::report::PreparedReport&)> ReportPrepared;

// ---------------------------------------------------------------------------------------------
// Components

namespace {

// The control's items are cut to its own clip (when it has one) as well as to its band.
void appendClipped(QList<Item>& items, Item item, const QRect& clip)
{
    if (!clip.isEmpty())
        item.clip = QRectF(clip);
    items.append(item);
}

} // namespace

void TQRImage::Emit(QList<Item>& items) const
{
    // An image item without a file and without an image paints its frame only.
    appendClipped(items, Item::picture(QRectF(BoundsRect()), Picture, Stretch, true), Clip);
}

void TQRLabel::Emit(QList<Item>& items) const
{
    if (Caption.isEmpty() || Height <= 0)
        return;
    if (!WordWrap) {
        appendClipped(items, Item::label(QRectF(Left, Top, 0, Height), Caption, Font, true, false),
                      Clip);
        return;
    }
    if (Width <= 0)
        return;
    const QFont font = plat::report::reportFont(Font);
    const QFontMetricsF fm(font);
    const double width = std::min<double>(Width, std::ceil(fm.horizontalAdvance(Caption)));
    // Whole wrapped lines only, as many as the height holds; a single line taller than the
    // height is cut at it.
    const double spacing = fm.lineSpacing();
    const int lines = std::max(1, int(std::floor(Height / spacing)));
    const double height = std::min<double>(Height, lines * spacing);
    appendClipped(items, Item::label(QRectF(Left, Top, width, height), Caption, Font, false, true),
                  Clip);
}

void TQRDBText::Emit(QList<Item>& items) const
{
    TQRDBText copy(*this);
    copy.Caption = DataSet && DataSet->active() && !DataSet->isEmpty()
                       ? DataSet->asString(DataField)
                       : QString();
    copy.TQRLabel::Emit(items);
}

void TQRSysData::Emit(QList<Item>& items) const
{
    appendClipped(items, Item::sysData(QRectF(Left, Top, Width, Height), Data, Font, Format), Clip);
}

plat::report::Band TQRBand::Build() const
{
    plat::report::Band band;
    band.height = Height;
    band.color = Color;
    for (const TQRPrintable* c : Controls)
        if (c->Prints())
            c->Emit(band.items);
    return band;
}

// ---------------------------------------------------------------------------------------------
// Report

plat::report::PageSetup TQuickRep::PageSetup() const
{
    plat::report::PageSetup s;
    s.paper = Page.Paper;
    s.landscape = PrintSettings.landscape;
    s.topMargin = Page.TopMargin;
    s.bottomMargin = Page.BottomMargin;
    s.leftMargin = Page.LeftMargin;
    s.rightMargin = Page.RightMargin;
    s.columns = std::max(1, Page.Columns);
    s.columnSpace = Page.ColumnSpace;
    return s;
}

int TQuickRep::PageWidth() const
{
    return PageSetup().pageSize().width();
}

int TQuickRep::PageLength() const
{
    return PageSetup().pageSize().height();
}

int TQuickRep::BandWidth() const
{
    return PageSetup().columnWidth();
}

bool TQuickRep::PrinterSetup()
{
    plat::PrintSettings s = PrintSettings;
    if (!plat::printDialog(s)) {
        Tag = 1;
        return false;
    }
    PrintSettings = s;
    Tag = 0;
    return true;
}

plat::report::PreparedReport TQuickRep::Prepare(const QDate& date)
{
    if (BeforePrint)
        BeforePrint();
    plat::report::BandFlow flow(PageSetup(), date);
    if (PageFooter)
        flow.setPageFooter(PageFooter->Build());
    plat::db::Table* t = DataSet;
    if (t && t->active() && Detail) {
        t->first();
        while (!t->eof()) {
            if (Detail->BeforePrint)
                Detail->BeforePrint();
            // A row fill may have moved past the last record: its band still prints.
            flow.addBand(Detail->Build());
            t->next();
        }
    }
    plat::report::PreparedReport pages = flow.finish();
    if (ReportPrepared)
        ReportPrepared(*this, pages);
    return pages;
}

bool TQuickRep::Preview()
{
    if (plat::report::previewShowing())
        return false;
    plat::report::PreparedReport pages;
    {
        plat::WaitCursor wait;
        pages = Prepare();
    }
    return plat::report::previewReport(pages, Title, PrintSettings);
}

void TQuickRep::Print()
{
    plat::WaitCursor wait;
    plat::report::printReport(Prepare(), PrintSettings, Title);
}

// ---------------------------------------------------------------------------------------------
// The column report

TQuickReport1::TQuickReport1(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("QuickReport1"));
    Name = QStringLiteral("QuickReport1");
    Page.TopMargin = DesignTopMargin;
    Page.BottomMargin = DesignBottomMargin;
    Page.LeftMargin = DesignLeftMargin;
    Page.RightMargin = DesignRightMargin;
    Page.ColumnSpace = 0;
    Page.Columns = 1;

    QRBand1.Name = QStringLiteral("QRBand1");
    QRBand1.Color = Qt::white;
    QRBand1.BeforePrint = [this] { QRBand1BeforePrint(); };
    QRImage1.Name = QStringLiteral("QRImage1");
    QRBand1.Controls << &QRImage1;
    TQRDBText* texts[4] = {&QRDBText1, &QRDBText2, &QRDBText3, &QRDBText4};
    for (int k = 0; k < 4; ++k) {
        texts[k]->Name = QStringLiteral("QRDBText%1").arg(k + 1);
        texts[k]->WordWrap = false;
        QRBand1.Controls << texts[k];
    }
    Detail = &QRBand1;
}

void TQuickReport1::SetPageColumns(int n)
{
    Page.Columns = n < 1 ? 1 : n;
}

void TQuickReport1::Bind(plat::db::Table* table)
{
    DataSet = table;
    TQRDBText* texts[4] = {&QRDBText1, &QRDBText2, &QRDBText3, &QRDBText4};
    for (int k = 0; k < 4; ++k) {
        texts[k]->DataSet = table;
        texts[k]->DataField = DataFields[k];
    }
}

void TQuickReport1::QRBand1BeforePrint()
{
    QRImage1.Picture = HouseholdPicture(DataSet ? DataSet->asString(QStringLiteral("picid")) : QString());
}

void CopyPrintSetup(TQuickRep* target)
{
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
        try {
            if (!plat::fileExists(win))
                return QString();
            const QString host = plat::hostPath(win);
            return plat::report::pictureReadable(host) ? host : QString();
        } catch (const std::exception&) {
            return QString();
        }
    };
    if (!picid.trimmed().isEmpty()) {
        const QString own = usable(PictureDir + picid);
        if (!own.isEmpty())
            return own;
    }
    return usable(PictureDir + QStringLiteral("NoPict.jpg"));
}

QFont LineFont(int k)
{
    QLineEdit* lines[4] = {LumForm1->Edit1, LumForm1->Edit2, LumForm1->Edit3, LumForm1->Edit4};
    return lines[std::clamp(k, 1, 4) - 1]->font();
}

QIcon PrinterIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(40, 40, 40));
    p.setBrush(Qt::white);
    p.drawRect(4, 1, 7, 5);                  // paper going in
    p.setBrush(QColor(170, 170, 170));
    p.drawRect(1, 6, 13, 6);                 // body
    p.setBrush(Qt::white);
    p.drawRect(4, 10, 7, 5);                 // paper coming out
    p.fillRect(11, 8, 2, 1, QColor(0, 160, 0)); // lamp
    return QIcon(pm);
}
