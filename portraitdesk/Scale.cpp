/*
 * Builds the Scale Picture dialog by hand and wires its spins and buttons to handlers that drive
 * the main window frmLumtPict. Each spin records its value on entry; on exit, if the aspect box is
 * checked and the value changed, KeepAspect rewrites the other spin from the displayed picture's
 * ratio. Only Redraw, directly or through Scale to Fit, passes the spins to SetDisplaySize. Reload
 * @ 100% reloads LoadedFile at its natural size and copies that size back into the spins. The
 * constructor also installs MyOnException as the application's error handler.
 */
#include "Scale.h"

#include "Main_Pict.h"

#include <plat/core/errors.h>
#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>
#include <plat/gui/shape.h>
#include <plat/gui/spinedit.h>
#include <plat/paint/picture.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <climits>
#include <cmath>

TfrmScale* frmScale = nullptr;

namespace {

// The directory's default picture size.
constexpr int kFitWidth = 178, kFitHeight = 202;

// Turns a ratio product into a spin value by cutting toward zero (75.75 gives 75, -30.0 gives
// -30). NaN or infinity gives 0, and anything beyond int's range is clamped to INT_MIN or INT_MAX
// rather than overflowing the cast.
int truncated(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp(std::trunc(v), double(INT_MIN), double(INT_MAX)));
}

} // namespace

void MyOnException(const QString& message)
{
    plat::showError(message);
    plat::App::requestQuit();
}

TfrmScale::TfrmScale(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmScale"));
    setWindowTitle(QStringLiteral("Scale Picture"));
    setModal(false);
    setFixedSize(271, 183);
    move(270, 84);

    Shape1 = new plat::Shape(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->BrushClear = true;
    Shape1->setGeometry(8, 8, 137, 129);
    Shape1->lower();

    ckbox_Aspect = new QCheckBox(QStringLiteral("Keep Aspect Ratio"), this);
    ckbox_Aspect->setObjectName(QStringLiteral("ckbox_Aspect"));
    ckbox_Aspect->setChecked(true);
    ckbox_Aspect->setGeometry(16, 16, 121, 17);

    Label1 = new QLabel(QStringLiteral("Width"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 48, 40, 13);
    SpinWidth = new plat::SpinEdit(this, 0, 0, 100);
    SpinWidth->setObjectName(QStringLiteral("SpinWidth"));
    SpinWidth->setGeometry(60, 44, 73, 22);

    Label2 = new QLabel(QStringLiteral("Height"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(16, 84, 40, 13);
    SpinHeight = new plat::SpinEdit(this, 0, 0, 100);
    SpinHeight->setObjectName(QStringLiteral("SpinHeight"));
    SpinHeight->setGeometry(60, 80, 73, 22);

    b_redraw = new QPushButton(QStringLiteral("Redraw"), this);
    b_redraw->setObjectName(QStringLiteral("b_redraw"));
    b_redraw->setGeometry(40, 112, 75, 21);

    b_100 = new QPushButton(QStringLiteral("Reload @ 100%"), this);
    b_100->setObjectName(QStringLiteral("b_100"));
    b_100->setGeometry(160, 16, 97, 25);
    Label3 = new QLabel(QStringLiteral("W=178; H=202"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(168, 64, 89, 13);
    b_scaletofit = new QPushButton(QStringLiteral("Scale to Fit"), this);
    b_scaletofit->setObjectName(QStringLiteral("b_scaletofit"));
    b_scaletofit->setGeometry(160, 84, 97, 25);

    // No default button: Enter in a spin presses nothing (a Redraw there would come before the
    // spin is left, so without the aspect rule).
    for (QPushButton* b : {b_redraw, b_100, b_scaletofit}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    plat::onEvent(SpinWidth, &plat::SpinEdit::entered, this, [this] { SpinWidthEnter(); });
    plat::onEvent(SpinWidth, &plat::SpinEdit::exited, this, [this] { SpinWidthExit(); });
    plat::onEvent(SpinHeight, &plat::SpinEdit::entered, this, [this] { SpinHeightEnter(); });
    plat::onEvent(SpinHeight, &plat::SpinEdit::exited, this, [this] { SpinHeightExit(); });
    plat::onEvent(b_redraw, &QPushButton::clicked, this, [this] { b_redrawClick(); });
    plat::onEvent(b_100, &QPushButton::clicked, this, [this] { b_100Click(); });
    plat::onEvent(b_scaletofit, &QPushButton::clicked, this, [this] { b_scaletofitClick(); });

    // Creating the dialog installs the program's error handler.
    plat::App::setOnException(MyOnException);
}

void TfrmScale::SpinWidthEnter()
{
    // This is the baseline for SpinWidthExit: leaving the spin with the same value applies no
    // aspect rule.
    WidthOnEnter = SpinWidth->Value();
}

void TfrmScale::SpinHeightEnter()
{
    HeightOnEnter = SpinHeight->Value();
}

void TfrmScale::SpinWidthExit()
{
    if (ckbox_Aspect->isChecked() && SpinWidth->Value() != WidthOnEnter)
        KeepAspect(From::Width);
}

void TfrmScale::SpinHeightExit()
{
    if (ckbox_Aspect->isChecked() && SpinHeight->Value() != HeightOnEnter)
        KeepAspect(From::Height);
}

void TfrmScale::KeepAspect(From from)
{
    // A nested call clears the flag and throws plat::Abort, which ends the whole action without an
    // error box.
    if (InAspect) {
        InAspect = false;
        throw plat::Abort();
    }
    InAspect = true;
    // The ratio comes from the displayed size, not from the spins or the file. After Scale to Fit
    // shows 178x202, typing width 89 gives 89*202/178 = 101.
    const double w = frmLumtPict->Image1->width(), h = frmLumtPict->Image1->height();
    // A displayed size of 0 has no ratio: the other spin keeps its value.
    if (from == From::Width && w != 0)
        SpinHeight->SetValue(truncated(SpinWidth->Value() * (h / w)));
    else if (from == From::Height && h != 0)
        SpinWidth->SetValue(truncated(SpinHeight->Value() * (w / h)));
    InAspect = false;
}

void TfrmScale::b_redrawClick()
{
    frmLumtPict->SetDisplaySize(SpinWidth->Value(), SpinHeight->Value());
}

void TfrmScale::b_scaletofitClick()
{
    // Unchecks the box while the fixed size is set, so no aspect rule can rewrite either value,
    // and then restores the user's choice.
    const bool wasChecked = ckbox_Aspect->isChecked();
    if (wasChecked)
        ckbox_Aspect->setChecked(false);
    SpinWidth->SetValue(kFitWidth);
    SpinHeight->SetValue(kFitHeight);
    b_redrawClick();
    if (wasChecked)
        ckbox_Aspect->setChecked(true);
}

void TfrmScale::b_100Click()
{
    TfrmLumtPict* f = frmLumtPict;
    // Natural size mode makes the reload take the file's own pixel size. DisplayMode then returns
    // to the stretched display, so the spins read that natural size.
    f->NaturalSizeMode();
    try {
        // Any other failure, such as a missing file, leaves this method and reaches the
        // application error handler.
        f->LoadPicture(f->LoadedFile);
    } catch (const plat::InvalidPicture&) {
        // Cleared without a word.
    }
    f->DisplayMode();
    SpinWidth->SetValue(f->Image1->width());
    SpinHeight->SetValue(f->Image1->height());
}
