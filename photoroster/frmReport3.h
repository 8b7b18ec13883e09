#pragma once
// The directory with 3 households side by side in each row.
#include "frmReportBase.h"

class TReport3 : public TNUpReport {
    Q_OBJECT
public:
    TReport3();

    TQuickRep* QuickRep3 = nullptr;
    void QuickRep3BeforePrint();
};
