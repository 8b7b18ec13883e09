// The Scale dialog: the aspect rule, Redraw, Scale to Fit, "Reload @ 100%", and the spins' entry
// and exit by focus.
#include "desk_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

using DeskScale = DeskTest;

QLineEdit* editOf(plat::SpinEdit* spin)
{
    return spin->findChild<QLineEdit*>();
}

// The user enters a spin, leaves it with a new value: entry and exit as the focus events run them.
void typeInto(plat::SpinEdit* spin, int value)
{
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(spin, &in);
    editOf(spin)->setText(QString::number(value));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(spin, &out);
}

TEST_F(DeskScale, AspectRuleTable)
{
    struct Case {
        const char* name;
        QSize display;
        bool keep;
        bool width;             // the spin left: Width, else Height
        int typed;
        QSize spins;            // both spins afterwards (they start at the displayed size)
    };
    const Case cases[] = {
        {"400x300, width 200", {400, 300}, true, true, 200, {200, 150}},
        {"333x250, width 100", {333, 250}, true, true, 100, {100, 75}},      // 75.07 cut
        {"300x400, height 101", {300, 400}, true, false, 101, {75, 101}},   // 75.75 cut
        {"same value on exit", {400, 300}, true, true, 400, {400, 300}},
        {"box unchecked", {400, 300}, false, true, 200, {200, 300}},
        {"width 0: height stays", {0, 300}, true, true, 50, {50, 300}},
        {"height 0: width stays", {400, 0}, true, false, 50, {400, 50}},
        {"negative value", {400, 300}, true, true, -40, {-40, -30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmLumtPict->SetDisplaySize(c.display.width(), c.display.height());
        frmScale->ckbox_Aspect->setChecked(c.keep);
        frmScale->SpinWidth->SetValue(c.display.width());
        frmScale->SpinHeight->SetValue(c.display.height());
        typeInto(c.width ? frmScale->SpinWidth : frmScale->SpinHeight, c.typed);
        EXPECT_EQ(QSize(frmScale->SpinWidth->Value(), frmScale->SpinHeight->Value()), c.spins);
        EXPECT_EQ(displayed(), QSize(std::max(0, c.display.width()), c.display.height()));  // only Redraw resizes
    }
    // Redraw applies the spins.
    frmLumtPict->SetDisplaySize(400, 300);
    frmScale->ckbox_Aspect->setChecked(true);
    typeInto(frmScale->SpinWidth, 200);
    frmScale->b_redrawClick();
    EXPECT_EQ(displayed(), QSize(200, 150));
}

TEST_F(DeskScale, SpinTextThatIsNoNumberReadsAsZeroAndWindowSwitchesAreNoExit)
{
    for (const char* text : {"", "-", "12x"}) {
        editOf(frmScale->SpinWidth)->setText(QString::fromLatin1(text));
        EXPECT_EQ(frmScale->SpinWidth->Value(), 0) << text;
    }
    frmLumtPict->SetDisplaySize(400, 300);
    frmScale->SpinWidth->SetValue(400);
    frmScale->SpinHeight->SetValue(300);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(frmScale->SpinWidth, &in);
    editOf(frmScale->SpinWidth)->setText("200");
    // Another window comes to the front, a pop-up opens: the spin is not left.
    for (Qt::FocusReason r : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, r);
        QApplication::sendEvent(frmScale->SpinWidth, &out);
        EXPECT_EQ(frmScale->SpinHeight->Value(), 300);
        editOf(frmScale->SpinWidth)->setText("200");
    }
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(frmScale->SpinWidth, &out);
    EXPECT_EQ(frmScale->SpinHeight->Value(), 150);
}

TEST_F(DeskScale, ScaleToFitIgnoresTheRatioAndKeepsTheBox)
{
    writeJpeg("Church/Data/Picture/m12.jpg", 640, 480);
    start("x", "C:\\Church\\Data\\Picture\\m12.jpg");
    frmScale->b_scaletofitClick();
    EXPECT_EQ(displayed(), QSize(178, 202));
    EXPECT_TRUE(frmScale->ckbox_Aspect->isChecked());
    // The ratio is now the displayed one: 89 gives 101.
    typeInto(frmScale->SpinWidth, 89);
    EXPECT_EQ(frmScale->SpinHeight->Value(), 101);
    frmScale->ckbox_Aspect->setChecked(false);
    frmScale->b_scaletofitClick();
    EXPECT_FALSE(frmScale->ckbox_Aspect->isChecked());
}

TEST_F(DeskScale, ReloadAtFullSizeBringsBackTheLoadedFile)
{
    writeJpeg("Church/Data/Picture/m12.jpg", 300, 200);
    start("x", "C:\\Church\\Data\\Picture\\m12.jpg");
    QGuiApplication::clipboard()->setImage(twoColours(64, 48));
    frmLumtPict->CopyFromClipBoard1Click();
    frmScale->b_scaletofitClick();
    frmScale->b_100Click();
    EXPECT_EQ(displayed(), QSize(300, 200));
    EXPECT_EQ(frmLumtPict->Image1->Graphic().kind(), plat::Picture::Jpeg);
    EXPECT_EQ(QSize(frmScale->SpinWidth->Value(), frmScale->SpinHeight->Value()), QSize(300, 200));
    EXPECT_EQ(frmLumtPict->LoadedFile, "C:\\Church\\Data\\Picture\\m12.jpg");

    // A loaded file the reader rejects reloads as no picture, without a message.
    write("In/p.gif", "GIF89a");
    dialogs->push("file C:\\In\\p.gif");
    frmLumtPict->Load1Click();
    dialogs->clear();
    frmScale->b_100Click();
    EXPECT_TRUE(frmLumtPict->Image1->Graphic().isEmpty());
    EXPECT_TRUE(dialogs->texts().isEmpty());
}

TEST_F(DeskScale, ScaleShowsTheDialogOnceWithTheDisplayedSize)
{
    frmLumtPict->SetDisplaySize(120, 90);
    frmLumtPict->Scale1Click();
    EXPECT_TRUE(frmScale->isVisible());
    EXPECT_EQ(QSize(frmScale->SpinWidth->Value(), frmScale->SpinHeight->Value()), QSize(120, 90));
    frmScale->SpinWidth->SetValue(5);
    frmLumtPict->Scale1Click();        // already shown: only brought to the front
    EXPECT_EQ(frmScale->SpinWidth->Value(), 5);
    frmScale->hide();
}

// The dialog has no default button: Enter or Return in a spin neither redraws nor closes it (a
// Redraw there would skip the aspect rule, which runs only when the spin is left).
TEST_F(DeskScale, EnterInASpinPressesNoButton)
{
    frmLumtPict->SetDisplaySize(400, 300);
    frmLumtPict->Scale1Click();
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(frmScale->SpinWidth, &in);
    editOf(frmScale->SpinWidth)->setText("200");
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(frmScale->SpinWidth, &press);
        EXPECT_EQ(displayed(), QSize(400, 300));
        EXPECT_TRUE(frmScale->isVisible());
    }
    frmScale->hide();
}

TEST_F(DeskScale, TheRuleRunningInsideItselfEndsSilently)
{
    frmScale->InAspect = true;
    EXPECT_THROW(frmScale->KeepAspect(TfrmScale::From::Width), plat::Abort);
    EXPECT_FALSE(frmScale->InAspect);
}

} // namespace
