#pragma once
// The directory with 7 households side by side in each row.
#include "frmReportBase.h"

class TReport7 : public TNUpReport {
    Q_OBJECT
public:
    TReport7();

    TQuickRep* QuickRep7 = nullptr;
    void QuickRep7BeforePrint();
};
