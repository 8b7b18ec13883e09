/*
 * Runs the picture editor window: Image1 shows the member's picture, which StartWith or Refresh
 * Picture load from a target file (or a fallback), and the File and Edit commands replace, scale,
 * delete, print, copy or save it as JPEG to that target. The target path lives in the hidden
 * e_picfile; LoadedFile records which file the shown picture matches, and closing asks to save
 * only when it differs from the target. Loads go through NaturalSizeMode, LoadPicture, DisplayMode
 * so Image1 first takes the picture's own size and then keeps it while stretching. LoadFailed
 * stops Save after a failed load. CreateForms builds this window, the Scale dialog and the report
 * that the handlers use.
 */
#include "Main_Pict.h"

#include "Report_Picture.h"
#include "Scale.h"

#include <plat/core/ini.h>
#include <plat/core/winpath.h>
#include <plat/gui/app.h>
#include <plat/gui/commands.h>
#include <plat/gui/dialogs.h>
#include <plat/gui/spinedit.h>
#include <plat/paint/editicons.h>
#include <plat/paint/icons.h>
#include <plat/paint/picture.h>

#include <QAction>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

// Set by CreateForms and cleared by DestroyForms.
TfrmLumtPict* frmLumtPict = nullptr;

namespace {

const QString kCaption = QStringLiteral("Lumetra Picture - ");
// Help topic passed to showHelp with the help file.
constexpr int kHelpContext = 7;
// Image1's place under the tool bar and its design size.
constexpr int kImageLeft = 8, kImageTop = 32, kToolBarHeight = 29;
constexpr int kDesignWidth = 321, kDesignHeight = 257;

// A disabled menu item captioned with a row of dashes, standing between groups of items.
void addDashes(QMenu* menu)
{
    QAction* a = menu->addAction(QStringLiteral("----------------------"));
    a->setEnabled(false);
}

// The bitmap as the window shows it: drawn stretched to the displayed size over white. An opaque
// RGB32 bitmap already at that size is taken as it is, so saving a large photo at its own size
// makes no copy of it.
QImage DisplayedBitmap(const QImage& bitmap, const QSize& size)
{
    // Otherwise the picture is drawn over white, so transparent parts and a missing picture save
    // as white at the displayed size.
    if (bitmap.size() == size && bitmap.format() == QImage::Format_RGB32)
        return bitmap;
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::white);
    if (!bitmap.isNull()) {
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(QRect(QPoint(0, 0), size), bitmap);
    }
    return out;
}

} // namespace

// The product is taken in 64 bits so it cannot overflow: 20000 by 20000 is 400,000,000 pixels and
// is refused, as are zero or negative sides.
bool DrawableSize(int width, int height)
{
    return width > 0 && height > 0 && qint64(width) * height <= kMaxDisplayPixels;
}

void TPictImage::paintEvent(QPaintEvent* event)
{
    // An empty or too large displayed size paints nothing rather than drawing the picture.
    if (DrawableSize(width(), height()))
        plat::Image::paintEvent(event);
}

TfrmLumtPict::TfrmLumtPict(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmLumtPict"));
    setWindowTitle(QStringLiteral("Lumetra Picture"));
    resize(382, 415);

    ToolBar1 = plat::addFixedToolBar(this, QStringLiteral("ToolBar1"), kToolBarHeight);

    // The client area scrolls when Image1 reaches beyond it.
    ClientArea = new QScrollArea(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    ClientArea->setFrameShape(QFrame::NoFrame);
    // The canvas keeps the size FitClientArea gives it instead of being fitted to the viewport, so
    // Image1 can reach beyond the window and scroll.
    ClientArea->setWidgetResizable(false);
    ClientArea->setBackgroundRole(QPalette::Window);
    auto* canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("Canvas"));
    Image1 = new TPictImage(canvas);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The canvas begins under the tool bar, so the top is 32 - 29 = 3 pixels down.
    Image1->setGeometry(kImageLeft, kImageTop - kToolBarHeight, kDesignWidth, kDesignHeight);
    Image1->SetAutoSize(true);
    Image1->SetStretch(false);
    // Resizes of Image1 and of the viewport reach eventFilter, which keeps the canvas large
    // enough.
    Image1->installEventFilter(this);
    // Hidden and disabled: it only stores the target path that TargetPath reads.
    e_picfile = new QLineEdit(canvas);
    e_picfile->setObjectName(QStringLiteral("e_picfile"));
    e_picfile->setEnabled(false);
    e_picfile->hide();
    b_start = new QPushButton(QStringLiteral("b_start"), canvas);
    b_start->setObjectName(QStringLiteral("b_start"));
    b_start->hide();
    // The hidden start button runs the start-up with the launch arguments.
    plat::onEvent(b_start, &QPushButton::clicked, this, [this] { b_startClick(); });
    ClientArea->setWidget(canvas);
    ClientArea->viewport()->installEventFilter(this);
    setCentralWidget(ClientArea);

    QMenuBar* MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* File1 = MainMenu1->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    QMenu* Edit1 = MainMenu1->addMenu(QStringLiteral("&Edit"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    QMenu* Help1 = MainMenu1->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));

    using plat::icons::EditPicture;
    using plat::icons::Picture;
    using plat::icons::icon;
    plat::addCommand(File1, ToolBar1, {"Load1", "Load", "sp_Load", "Load File", icon(Picture::OpenFolder)},
                     this, &TfrmLumtPict::Load1Click, Load1, sp_Load);
    plat::addCommand(File1, ToolBar1, {"Save1", "Save", "sp_save", "Save", icon(EditPicture::Save)},
                     this, &TfrmLumtPict::Save1Click, Save1, sp_save);
    addDashes(File1);
    plat::addCommand(File1, ToolBar1, {"Print1", "Print", "sp_Print", "Print Image", icon(Picture::Printer)},
                     this, &TfrmLumtPict::Print1Click, Print1, sp_Print);
    ToolBar1->addSeparator();
    plat::addCommand(Edit1, ToolBar1, {"Scale1", "Scale", "sp_scale", "Scale Picture", icon(EditPicture::Scale)},
                     this, &TfrmLumtPict::Scale1Click, Scale1, sp_scale);
    plat::addCommand(Edit1, ToolBar1, {"Delete1", "Delete", "sp_Delete", "Delete Picture", icon(EditPicture::Delete)},
                     this, &TfrmLumtPict::Delete1Click, Delete1, sp_Delete);
    addDashes(Edit1);
    plat::addCommand(Edit1, ToolBar1,
                     {"CopyFromClipBoard1", "Copy from ClipBoard", "sp_fromclip", "Copy from Clipboard", icon(EditPicture::Paste)},
                     this, &TfrmLumtPict::CopyFromClipBoard1Click, CopyFromClipBoard1, sp_fromclip);
    plat::addCommand(Edit1, ToolBar1,
                     {"CopytoClipboard1", "Copy to Clipboard", "sp_toclip", "Copy to Clipboard", icon(EditPicture::Copy)},
                     this, &TfrmLumtPict::CopytoClipboard1Click, CopytoClipboard1, sp_toclip);
    ToolBar1->addSeparator();
    plat::addCommand(File1, ToolBar1, {"Exit1", "Exit", "spExit", "Exit", icon(Picture::Exit)},
                     this, &TfrmLumtPict::Exit1Click, Exit1, spExit);
    plat::addCommand(Help1, ToolBar1, {"HelpFile1", "Help File", "sp_Help", "Help", icon(Picture::Help)},
                     this, &TfrmLumtPict::HelpFile1Click, HelpFile1, sp_Help);
    ToolBar1->addSeparator();
    // NoFocus keeps a click on the tool bar button from taking focus away.
    b_refresh = new QPushButton(QStringLiteral("Refresh Picture"), ToolBar1);
    b_refresh->setObjectName(QStringLiteral("b_refresh"));
    b_refresh->setFocusPolicy(Qt::NoFocus);
    ToolBar1->addWidget(b_refresh);
    plat::onEvent(b_refresh, &QPushButton::clicked, this, [this] { b_refreshClick(); });
    // Sizes the canvas once before any resize event arrives.
    FitClientArea();
}

QString TfrmLumtPict::TargetPath() const
{
    return e_picfile->text();
}

void TfrmLumtPict::NaturalSizeMode()
{
    Image1->SetStretch(false);
    Image1->SetAutoSize(true);
}

void TfrmLumtPict::DisplayMode()
{
    Image1->SetAutoSize(false);
    Image1->SetStretch(true);
}

void TfrmLumtPict::SetDisplaySize(int width, int height)
{
    // Negative sizes show as 0 and the upper bound is the largest size a widget accepts.
    Image1->resize(std::clamp(width, 0, QWIDGETSIZE_MAX), std::clamp(height, 0, QWIDGETSIZE_MAX));
}

void TfrmLumtPict::LoadPicture(const QString& file)
{
    // Set before the old picture is cleared, so if loadFromFile throws, Image1 is empty and
    // LoadFailed stays true for Save to see; the old picture goes first so two large photos are
    // never held together.
    LoadFailed = true;
    Image1->SetGraphic(plat::Picture());
    Image1->SetGraphic(plat::Picture::loadFromFile(file));
    LoadFailed = false;
}

bool TfrmLumtPict::eventFilter(QObject* watched, QEvent* event)
{
    // The base filter's answer is returned, so the resize still reaches the watched widget.
    if (event->type() == QEvent::Resize && (watched == Image1 || watched == ClientArea->viewport()))
        FitClientArea();
    return QMainWindow::eventFilter(watched, event);
}

// The scrolled area holds Image1 whole, and at least fills the window.
void TfrmLumtPict::FitClientArea()
{
    const QSize view = ClientArea->viewport()->size();
    const QRect img = Image1->geometry();
    // right() + 1 is the image's far edge: Image1 at x 8 and 321 wide needs a canvas 329 wide.
    ClientArea->widget()->resize(std::max(view.width(), img.right() + 1),
                                 std::max(view.height(), img.bottom() + 1));
}

void TfrmLumtPict::b_startClick()
{
    // Arguments 1 to 3 are the member's label, the target picture file and the program folder.
    StartWith(plat::App::paramStr(1), plat::App::paramStr(2), plat::App::paramStr(3));
}

void TfrmLumtPict::StartWith(const QString& label, const QString& target, const QString& programDir)
{
    setWindowTitle(kCaption + label);
    MemberLabel = label;
    e_picfile->setText(target);
    BrowseDir = plat::extractFilePath(TargetPath());
    // LoadedFile equals the target, so closing right after start-up asks nothing.
    LoadedFile = TargetPath();
    ProgramDir = programDir;
    if (plat::fileExists(TargetPath())) {
        NaturalSizeMode();
        LoadPicture(TargetPath());
        DisplayMode();
        return;
    }
    // With no target file, the label and path from the program's ini file replace the ones just
    // set.
    b_refreshClick();
}

void TfrmLumtPict::b_refreshClick()
{
    plat::WaitCursor wait;
    // The file name is appended with no separator, so ProgramDir must end with one.
    const plat::IniFile ini(ProgramDir + QStringLiteral("Qel.ini"));
    const QString label = ini.readString(QStringLiteral("General"), QStringLiteral("PictureLabel"),
                                         QStringLiteral("No Label"));
    const QString path = ini.readString(QStringLiteral("General"), QStringLiteral("PicturePath"),
                                        QStringLiteral("C:\\Church\\Data\\Picture\\nopict.jpg"));
    NaturalSizeMode();
    // NoPict.jpg in the folder of the configured path is tried when that path does not exist.
    const QString FallbackFile = plat::extractFilePath(path) + QStringLiteral("NoPict.jpg");
    setWindowTitle(kCaption + label);
    MemberLabel = label;
    e_picfile->setText(path);
    BrowseDir = plat::extractFilePath(path);
    // LoadedFile takes the configured path even when the fallback is shown, so the fallback alone
    // never brings the save question.
    LoadedFile = path;
    if (plat::fileExists(path)) {
        LoadPicture(path);
        DisplayMode();
    } else if (plat::fileExists(FallbackFile)) {
        LoadPicture(FallbackFile);
        DisplayMode();
    } else {
        Image1->SetGraphic(plat::Picture());
        // No picture could be shown, but this is not a failed load, so Save is not refused here.
        LoadFailed = false;
    }
}

void TfrmLumtPict::Load1Click()
{
    plat::FileDialogOptions options;
    options.caption = QStringLiteral("Open");
    options.initialDir = BrowseDir;
    options.filter = plat::pictureFileFilter();
    if (const std::optional<QString> chosen = plat::fileDialog(options)) {
        // The browse folder follows the choice even when the extension is then rejected.
        BrowseDir = plat::extractFilePath(*chosen);
        static const QStringList accepted = {".BMP", ".JPG", ".GIF", ".JPEG", ".ICO", ".EMF", ".WMF"};
        // The upper-cased extension is compared with the list, so "photo.jpeg" passes and
        // "photo.png" is refused.
        if (!accepted.contains(plat::extractFileExt(*chosen).toUpper())) {
            plat::showMessage(QStringLiteral("This is not a valid picture file."));
            plat::showMessage(QStringLiteral("Extension must be bmp,jpg,gif,jpeg,ico,emf,wmf"));
        } else {
            NaturalSizeMode();
            try {
                LoadPicture(*chosen);
            } catch (const plat::InvalidPicture&) {
                // Cleared without a word; LoadFailed stays set.
            }
            // The chosen file is recorded even after an unreadable picture, so it differs from the
            // target and closing asks whether to save; Save then refuses because LoadFailed is
            // set.
            LoadedFile = *chosen;
            DisplayMode();
        }
    }
    // The Scale dialog's spins follow Image1's size after every Open, whether or not a file was
    // chosen.
    frmScale->SpinWidth->SetValue(Image1->width());
    frmScale->SpinHeight->SetValue(Image1->height());
}

void TfrmLumtPict::Save1Click()
{
    const QString target = TargetPath();
    const QString folder = plat::extractFilePath(target);
    // The target's folder is created when missing, before the picture is checked.
    if (!plat::directoryExists(folder))
        plat::createDir(folder);
    try {
        if (LoadFailed)
            throw plat::Error(QStringLiteral("No picture: the last load failed"));
        const QImage bitmap = Image1->Graphic().toBitmap();
        const int w = Image1->width(), h = Image1->height();
        if (!DrawableSize(w, h))
            throw plat::Error(QStringLiteral("No picture of %1 by %2 pixels").arg(w).arg(h));
        // Saved at the displayed size, so a scaled picture is written as shown, at JPEG quality
        // 90.
        plat::saveJpegFile(DisplayedBitmap(bitmap, QSize(w, h)), target, 90);
    } catch (const std::exception&) {
        plat::showMessage(QStringLiteral("error saving file in jpeg file format"));
    }
    // Runs after a failed save as well.
    LoadedFile = target;
}

void TfrmLumtPict::Print1Click()
{
    Rpt_Picture->Preview();
    Rpt_Picture->ReleasePicture();
}

void TfrmLumtPict::Exit1Click()
{
    close();
}

void TfrmLumtPict::Scale1Click()
{
    // An open dialog is only brought to the front, keeping its spin values.
    if (frmScale->isVisible()) {
        frmScale->raise();
        frmScale->activateWindow();
        return;
    }
    frmScale->show();
    frmScale->activateWindow();
    // A newly shown dialog starts from Image1's current size.
    frmScale->SpinWidth->SetValue(Image1->width());
    frmScale->SpinHeight->SetValue(Image1->height());
}

void TfrmLumtPict::Delete1Click()
{
    if (plat::messageDlg(QStringLiteral("Are you sure you wish to Delete this Image?"),
                         plat::DlgType::Confirmation, plat::YesBtn | plat::NoBtn) != plat::Answer::Yes)
        return;
    // The picture and the target file go, but LoadedFile is unchanged.
    Image1->SetGraphic(plat::Picture());
    if (plat::fileExists(TargetPath()))
        plat::deleteFile(TargetPath());
}

void TfrmLumtPict::CopyFromClipBoard1Click()
{
    NaturalSizeMode();
    try {
        Image1->SetGraphic(plat::pictureFromClipboard());
        // Only a picture actually taken from the clipboard clears LoadFailed; a failure keeps it
        // as it was.
        LoadFailed = false;
    } catch (const std::exception&) {
        plat::showMessage(QStringLiteral("Unable to copy image from clipboard"));
    }
    DisplayMode();
}

void TfrmLumtPict::CopytoClipboard1Click()
{
    try {
        plat::pictureToClipboard(Image1->Graphic());
    } catch (const std::exception&) {
        plat::showMessage(QStringLiteral("Unable to copy image to clipboard"));
    }
}

void TfrmLumtPict::HelpFile1Click()
{
    // The help file is looked for in the program folder.
    plat::showHelp(ProgramDir + QStringLiteral("rtlumt.hlp"), kHelpContext);
}

void TfrmLumtPict::FormClose()
{
    // No question when the shown picture already matches the target file.
    if (LoadedFile == TargetPath())
        return;
    switch (plat::messageDlg(QStringLiteral("Do you wish to save changes?"), plat::DlgType::Confirmation,
                             plat::YesBtn | plat::NoBtn | plat::CancelBtn)) {
    case plat::Answer::Yes:
        Save1Click();
        break;
    case plat::Answer::No:
        break;
    default:
        // Cancel, or any other answer, throws plat::Abort so the window stays open.
        throw plat::Abort();
    }
}

void TfrmLumtPict::closeEvent(QCloseEvent* event)
{
    // closes is set only if FormClose returns normally, so an abort or a failed save leaves the
    // window open.
    bool closes = false;
    plat::guarded([&] {
        FormClose();
        closes = true;
    });
    if (!closes) {
        event->ignore();
        return;
    }
    // The Scale dialog belongs to this window and is hidden with it.
    if (frmScale)
        frmScale->hide();
    QMainWindow::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------

void CreateForms()
{
    frmLumtPict = new TfrmLumtPict;
    // The Scale dialog is a child of the main window; the report has no parent.
    frmScale = new TfrmScale(frmLumtPict);
    Rpt_Picture = new TRpt_Picture;
}

void DestroyForms()
{
    // The Scale dialog is deleted before its parent, which removes it from the parent's children
    // so it is not deleted twice.
    delete Rpt_Picture;
    Rpt_Picture = nullptr;
    delete frmScale;
    frmScale = nullptr;
    delete frmLumtPict;
    frmLumtPict = nullptr;
}
