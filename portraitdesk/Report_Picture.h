#pragma once
// The picture report: the member's label and, under it, the picture at its displayed size, on
// one Letter page with half-inch margins.
#include <plat/gui/quickrep.h>

class TRpt_Picture : public plat::report::QuickRep {
public:
    TRpt_Picture();

    // Grows the band to hold the picture (never shrinks it back), then takes the displayed size,
    // the picture and the label from the main window.
    void QRBand1BeforePrint();
    // Lets go of the picture taken for the last run, so that a large photo is not kept for the
    // report after the window has moved on to another.
    void ReleasePicture();

    plat::report::QRBand QRBand1;
    plat::report::QRLabel QRLabel1;
    plat::report::QRImage QRImage1;
};

extern TRpt_Picture* Rpt_Picture;
