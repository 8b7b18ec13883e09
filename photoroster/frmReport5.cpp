/*
 * Five-household report: its report's BeforePrint runs the shared layout of the N-up base.
 */
#include "frmReport5.h"

TReport5::TReport5() : TNUpReport(5, QStringLiteral("Report5"), QStringLiteral("QuickRep5"))
{
    QuickRep5 = Report();
    QuickRep5->BeforePrint = [this] { QuickRep5BeforePrint(); };
}

void TReport5::QuickRep5BeforePrint()
{
    LayoutBeforePrint();
}
