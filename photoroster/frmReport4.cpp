/*
 * Four-household report: its report's BeforePrint runs the shared layout of the N-up base.
 */
#include "frmReport4.h"

TReport4::TReport4() : TNUpReport(4, QStringLiteral("Report4"), QStringLiteral("QuickRep4"))
{
    QuickRep4 = Report();
    QuickRep4->BeforePrint = [this] { QuickRep4BeforePrint(); };
}

void TReport4::QuickRep4BeforePrint()
{
    LayoutBeforePrint();
}
