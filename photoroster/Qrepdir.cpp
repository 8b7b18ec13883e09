#include "Qrepdir.h"

#include <report.h>

#include <QPainter>
#include <QPixmap>

TQuickReport1* QuickReport1 = nullptr;

TQuickReport1::TQuickReport1(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("QuickReport1"));
}

void TQuickReport1::SetPageColumns(int n)
{
    pageColumns_ = n < 1 ? 1 : n;
}

int TQuickReport1::PageWidth() const
{
    return Landscape() ? plat::report::kLetter.height() : plat::report::kLetter.width();
}

int TQuickReport1::PageLength() const
{
    return Landscape() ? plat::report::kLetter.width() : plat::report::kLetter.height();
}

int TQuickReport1::BandWidth() const
{
    const int n = pageColumns_;
    const int margins = plat::report::inchesToUnits(LeftMargin + RightMargin);
    const int spaces = plat::report::inchesToUnits((n - 1) * ColumnSpace);
    return (PageWidth() - margins - spaces) / n;
}

bool TQuickReport1::PrinterSetup()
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
