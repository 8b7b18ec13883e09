/*
 * Six-household report: its report's BeforePrint runs the shared layout of the N-up base.
 */
#include "frmReport6.h"

TReport6::TReport6() : TNUpReport(6, QStringLiteral("Report6"), QStringLiteral("QuickRep6"))
{
    QuickRep6 = Report();
    QuickRep6->BeforePrint = [this] { QuickRep6BeforePrint(); };
}

void TReport6::QuickRep6BeforePrint()
{
    LayoutBeforePrint();
}
