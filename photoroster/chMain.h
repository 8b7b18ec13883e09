#pragma once
// The setup window: the page values in spin edits, the line fonts, and a one-cell mock-up of a
// household's picture and text lines that follows every change. Created hidden; closing it saves
// the values and hides it.
#include <QFont>
#include <QFrame>
#include <QImage>
#include <QMainWindow>
#include <QSpinBox>

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace plat::db {
class Table;
}

// A spin edit that cannot be typed into: the arrows and the up and down keys change it one unit
// a step; a value set from outside is clamped into its range.
class TSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    TSpinEdit(QWidget* parent, int minValue, int maxValue, int value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

// The cell: white with a black one-pixel border.
class TShape : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override;
};

// The picture box: a black frame around the picture, stretched to the box or drawn at its own
// size from the top-left corner.
class TPreviewImage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void SetPicture(const QImage& image);
    void Clear() { SetPicture(QImage()); }
    const QImage& Picture() const { return picture_; }
    void SetStretch(bool stretch);
    bool Stretch() const { return stretch_; }
    QString PictureFile; // host path of the picture shown, empty when none

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage picture_;
    bool stretch_ = true;
};

class TLumForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TLumForm1(QWidget* parent = nullptr);

    // The preview's lines and picture from the current household of `table`.
    void ShowHousehold(plat::db::Table* table);
    // Loads a picture by the household picture rule into Image1; an empty frame when there is
    // none. Throws plat::Error when the file cannot be read as a picture, keeping the picture
    // shown before.
    void LoadPicture(const QString& picid);

    void Default1Click();
    void PageSetup2Click();
    void PrintPreview1Click();
    void Print1Click();
    void ExitClick();
    void HelpFile1Click();
    void BFontClick();
    void FontDialog1Apply(const QFont& font);
    QLineEdit* ChosenLine() const;

    QToolButton *spDefault = nullptr, *spPrintSetup = nullptr, *spPreview = nullptr,
                *spPrint = nullptr, *spExit = nullptr, *spHelp = nullptr;
    QAction *Default1 = nullptr, *PageSetup2 = nullptr, *PrintPreview1 = nullptr,
            *Print1 = nullptr, *Exit = nullptr, *HelpFile1 = nullptr;
    TShape* Shape1 = nullptr;
    TPreviewImage* Image1 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr;
    TSpinEdit *Spin_Columns = nullptr, *Spin_Row_Height = nullptr, *Spin_Nbr_Lines = nullptr,
              *Spin_Line_Height = nullptr, *Spin_Pic_Height = nullptr, *Spin_Pic_Width = nullptr,
              *Spin_Top_Margin = nullptr, *Spin_Left_Margin = nullptr, *Spin_edit_font = nullptr;
    QCheckBox* StretchCheck = nullptr;
    QPushButton* BFont = nullptr;
    // The font dialog's own font: at first the window's, then the last one taken by OK or Apply.
    QFont FontDialog1Font;

protected:
    void closeEvent(QCloseEvent* event) override;
};

extern TLumForm1* LumForm1;

// Image of a picture file, read as the format its extension names. Null when unreadable.
QImage ReadPictureFile(const QString& hostPath);
