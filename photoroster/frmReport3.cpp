/*
 * Three-household report: its report's BeforePrint runs the shared layout of the N-up base.
 */
#include "frmReport3.h"

TReport3::TReport3() : TNUpReport(3, QStringLiteral("Report3"), QStringLiteral("QuickRep3"))
{
    QuickRep3 = Report();
    QuickRep3->BeforePrint = [this] { QuickRep3BeforePrint(); };
}

void TReport3::QuickRep3BeforePrint()
{
    LayoutBeforePrint();
}
