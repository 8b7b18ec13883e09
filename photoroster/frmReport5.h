#pragma once
// The directory with 5 households side by side in each row.
#include "frmReportBase.h"

class TReport5 : public TNUpReport {
    Q_OBJECT
public:
    TReport5();

    TQuickRep* QuickRep5 = nullptr;
    void QuickRep5BeforePrint();
};
