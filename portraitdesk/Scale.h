#pragma once
// The Scale Picture dialog: changes the displayed size of the main window's picture to typed
// values (with or without keeping the aspect ratio), back to the picture's own size, or to the
// directory's picture size. Not modal; created hidden at start and only shown and hidden.
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace plat {
class SpinEdit;
class Shape;
}

class TfrmScale : public QDialog {
    Q_OBJECT
public:
    explicit TfrmScale(QWidget* parent = nullptr);

    void SpinWidthEnter();
    void SpinWidthExit();
    void SpinHeightEnter();
    void SpinHeightExit();
    void b_redrawClick();
    void b_100Click();
    void b_scaletofitClick();
    // The aspect rule, from the spin the user left.
    enum class From { Width, Height };
    void KeepAspect(From from);

    plat::Shape* Shape1 = nullptr;
    QCheckBox* ckbox_Aspect = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
    plat::SpinEdit *SpinWidth = nullptr, *SpinHeight = nullptr;
    QPushButton *b_redraw = nullptr, *b_100 = nullptr, *b_scaletofit = nullptr;

    int WidthOnEnter = 0;
    int HeightOnEnter = 0;
    bool InAspect = false;
};

extern TfrmScale* frmScale;

// The application-wide error handler: shows the failure in the standard error box and ends the
// program (no close question, nothing saved).
void MyOnException(const QString& message);
