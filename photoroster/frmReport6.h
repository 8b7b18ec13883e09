#pragma once
// The directory with 6 households side by side in each row.
#include "frmReportBase.h"

class TReport6 : public TNUpReport {
    Q_OBJECT
public:
    TReport6();

    TQuickRep* QuickRep6 = nullptr;
    void QuickRep6BeforePrint();
};
