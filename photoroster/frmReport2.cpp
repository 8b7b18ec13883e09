#include "frmReport2.h"

namespace {

// 10-point Arial (or the metric-compatible face that stands in for it).
QFont FooterFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    f.setPointSize(10);
    return f;
}

} // namespace

TReport2::TReport2() : TNUpReport(2, QStringLiteral("Report2"), QStringLiteral("QuickRep2"))
{
    QuickRep2 = Report();
    QuickRep2->BeforePrint = [this] { QuickRep2BeforePrint(); };

    PageFooterBand1.Name = QStringLiteral("PageFooterBand1");
    PageFooterBand1.Height = 32;
    PageFooterBand1.Color = Qt::white;
    const QFont font = FooterFont();
    // One text line high; each sizes its width to its text.
    constexpr int kTextHeight = 17;

    QRSysData2.Name = QStringLiteral("QRSysData2");
    QRSysData2.Data = plat::report::Item::Date;
    // The short date: month/day/four-digit year, without leading zeros (7/4/2025).
    QRSysData2.Format = QStringLiteral("M/d/yyyy");
    QRSysData2.Font = font;
    QRSysData2.Left = 24;
    QRSysData2.Top = 8;
    QRSysData2.Height = kTextHeight;

    pagenumber.Name = QStringLiteral("pagenumber");
    pagenumber.Caption = QStringLiteral("Page:");
    pagenumber.Font = font;
    pagenumber.Left = 600;
    pagenumber.Top = 8;
    pagenumber.Height = kTextHeight;

    QRSysData1.Name = QStringLiteral("QRSysData1");
    QRSysData1.Data = plat::report::Item::PageNumber;
    QRSysData1.Font = font;
    QRSysData1.Left = 640;
    QRSysData1.Top = 8;
    QRSysData1.Height = kTextHeight;

    PageFooterBand1.Controls << &QRSysData2 << &pagenumber << &QRSysData1;
    QuickRep2->PageFooter = &PageFooterBand1;
}

void TReport2::QuickRep2BeforePrint()
{
    LayoutBeforePrint();
}
