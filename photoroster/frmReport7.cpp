/*
 * Seven-household report: its report's BeforePrint runs the shared layout of the N-up base.
 */
#include "frmReport7.h"

TReport7::TReport7() : TNUpReport(7, QStringLiteral("Report7"), QStringLiteral("QuickRep7"))
{
    QuickRep7 = Report();
    QuickRep7->BeforePrint = [this] { QuickRep7BeforePrint(); };
}

void TReport7::QuickRep7BeforePrint()
{
    LayoutBeforePrint();
}
