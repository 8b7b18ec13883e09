#pragma once
// The directory with 2 households side by side in each row; the only row width whose pages
// carry a footer with the date and the page number.
#include "frmReportBase.h"

class TReport2 : public TNUpReport {
    Q_OBJECT
public:
    TReport2();

    TQuickRep* QuickRep2 = nullptr;
    void QuickRep2BeforePrint();

    // Printed at the foot of every page, the last one included.
    TQRBand PageFooterBand1;
    TQRSysData QRSysData2;  // the date
    TQRLabel pagenumber;    // "Page:"
    TQRSysData QRSysData1;  // the page number
};
