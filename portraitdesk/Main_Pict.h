#pragma once
// The picture editor's main window: the member's picture in Image1, loaded from the target file,
// a picture file of the user's choice or the clipboard, scaled by the Scale dialog, deleted,
// saved as JPEG to the target file and printed through the picture report.
#include <plat/gui/image.h>

#include <QMainWindow>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolBar;
class QToolButton;

// Image1: the platform's picture control. Its width and height are the displayed size; a
// displayed size above kMaxDisplayPixels is not drawn (nor saved or printed).
class TPictImage : public plat::Image {
    Q_OBJECT
public:
    using plat::Image::Image;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The largest displayed size that is drawn, saved or printed (100 megapixels).
constexpr qint64 kMaxDisplayPixels = 100'000'000;
// Whether a displayed size is one the program draws, saves and prints.
bool DrawableSize(int width, int height);

class TfrmLumtPict : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmLumtPict(QWidget* parent = nullptr);

    // Start-up, run once before the message loop, with the launch arguments.
    void b_startClick();
    void StartWith(const QString& label, const QString& target, const QString& programDir);
    void b_refreshClick();
    void Load1Click();
    void Save1Click();
    void Print1Click();
    void Exit1Click();
    void Scale1Click();
    void Delete1Click();
    void CopyFromClipBoard1Click();
    void CopytoClipboard1Click();
    void HelpFile1Click();
    // The close question; a silent abort (plat::Abort) keeps the window open.
    void FormClose();

    // Image1's two modes: natural size (automatic sizing, no stretching) and display mode.
    void NaturalSizeMode();
    void DisplayMode();
    // Sets Image1's displayed size (a size below 0 shows as 0).
    void SetDisplaySize(int width, int height);
    // Puts the picture of `file` into Image1 in place of the one shown, which goes first, so
    // that two large photos are never held at once. Throws as the picture layer does.
    void LoadPicture(const QString& file);

    QString TargetPath() const;
    QString LoadedFile;
    QString BrowseDir;
    QString ProgramDir;
    // The member's label the report prints: launch argument 1, then each Refresh Picture's.
    QString MemberLabel;
    // Set while Image1 is empty because a load failed: Save refuses such a picture, so that a
    // picture that could not be read never overwrites the member's file.
    bool LoadFailed = false;

    QLineEdit* e_picfile = nullptr;
    TPictImage* Image1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QScrollArea* ClientArea = nullptr;
    QAction *Load1 = nullptr, *Save1 = nullptr, *Print1 = nullptr, *Exit1 = nullptr,
            *Scale1 = nullptr, *Delete1 = nullptr, *CopyFromClipBoard1 = nullptr,
            *CopytoClipboard1 = nullptr, *HelpFile1 = nullptr;
    QToolButton *sp_Load = nullptr, *sp_save = nullptr, *sp_Print = nullptr, *spExit = nullptr,
                *sp_scale = nullptr, *sp_Delete = nullptr, *sp_fromclip = nullptr,
                *sp_toclip = nullptr, *sp_Help = nullptr;
    QPushButton *b_refresh = nullptr, *b_start = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitClientArea();
};

extern TfrmLumtPict* frmLumtPict;

// The program's forms, in the order the program creates them: the main window, the Scale dialog
// (which installs the application-wide error handler) and the picture report.
void CreateForms();
void DestroyForms();
