#pragma once
// The directory with 4 households side by side in each row.
#include "frmReportBase.h"

class TReport4 : public TNUpReport {
    Q_OBJECT
public:
    TReport4();

    TQuickRep* QuickRep4 = nullptr;
    void QuickRep4BeforePrint();
};
