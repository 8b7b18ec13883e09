#pragma once
// The setup window: the page values in spin edits, the line fonts, and a one-cell mock-up of a
// household's picture and text lines that follows every change. Created hidden; closing it saves
// the values and hides it.
#include <plat/gui/image.h>
#include <plat/gui/shape.h>
#include <plat/gui/spinedit.h>

#include <QFont>
#include <QMainWindow>

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace plat::db {
class Table;
}

// The spin edits of the setup window, which cannot be typed into.
using TSpinEdit = plat::SpinEdit;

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
    plat::Shape* Shape1 = nullptr;
    plat::Image* Image1 = nullptr;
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
