/*
 * The setup window is a fixed-size client area with its own tool bar, a one-cell mock-up (frame,
 * picture and four read-only lines), and three groups of spin edits for page, text and picture
 * dimensions. Every spin change or stretch click calls ShowSetupPreview, and ShowHousehold fills
 * the mock-up from a table's current record, with LoadPicture falling back to noPict.jpg. Preview,
 * print and help are passed on to WorkGrid, so both windows share its guard against a second
 * report. The font button changes the font of the line Spin_edit_font selects and keeps the last
 * font taken. Closing saves the values unless the program is quitting, and the window stays open
 * if saving fails.
 */
#include "chMain.h"

#include "DBCanvas.h"
#include "Qrepdir.h"
#include "WorkForm.h"
#include "frmat.h"

#include <plat/core/winpath.h>
#include <plat/db/table.h>
#include <plat/gui/app.h>
#include <plat/gui/commands.h>
#include <plat/gui/dialogs.h>
#include <plat/paint/icons.h>
#include <plat/paint/reportpaint.h>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

TLumForm1* LumForm1 = nullptr;

// ---------------------------------------------------------------------------------------------

namespace {

// A caption takes its size from its font when it is about to be shown or drawn (it then gets
// the move and resize events held back while its window was hidden): measuring the captions at
// start-up, while the window stays hidden, would load the bold face and lay out every caption
// for nothing.
class CaptionSizer : public QObject {
public:
    using QObject::QObject;
    // The filter stays on a caption until that caption first moves, resizes or shows.
    void add(QLabel* caption) { caption->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type t = event->type();
        if (t == QEvent::Move || t == QEvent::Resize || t == QEvent::Show) {
            // The filter is removed before adjustSize, because adjustSize resizes the label and
            // would otherwise send another Resize through the filter. The event itself is never
            // consumed.
            watched->removeEventFilter(this);
            static_cast<QLabel*>(watched)->adjustSize();
        }
        return false;
    }
};

QLabel* addLabel(CaptionSizer* sizer, QWidget* parent, const QString& text, int x, int y, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    // The sizer is installed before the move, so the caption's first move event, held back while
    // the window is hidden, is what sizes it.
    sizer->add(l);
    l->move(x, y);
    return l;
}

QFrame* addGroup(CaptionSizer* sizer, QWidget* parent, const QString& title, int tx, int ty, int x, int y, int w, int h)
{
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::Box);
    frame->setGeometry(x, y, w, h);
    // The title is a sibling label on the frame's top edge, not a child of the frame; for example,
    // "Page Dimensions" sits at y 288 over a frame starting at 296. Filling its background and
    // raising it hides the frame line behind the text.
    QLabel* t = addLabel(sizer, parent, title, tx, ty, true);
    t->setAutoFillBackground(true);
    t->raise();
    return frame;
}

} // namespace

TLumForm1::TLumForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("LumForm1"));
    setWindowTitle(QStringLiteral("Lumetra Picture Directory"));
    // The window keeps the application's form font ("MS Sans Serif", 11 pixels high).
    FontDialog1Font = font();
    move(51, 30);

    using plat::icons::Picture;
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    // Fixed size; adjustSize at the end fits the window around this area plus the menu bar.
    client->setFixedSize(565, 405);
    setCentralWidget(client);

    // Menu, and a cool bar with a flat tool bar; each menu item has its button.
    QMenuBar* MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* File1 = MainMenu1->addMenu(QStringLiteral("&File"));
    QMenu* Help1 = MainMenu1->addMenu(QStringLiteral("&Help"));
    auto* ToolBar1 = new QToolBar(client);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // The tool bar is a child of the client area, a fixed 25-pixel strip at its top rather than a
    // main-window tool bar.
    ToolBar1->setGeometry(0, 0, 565, 25);
    ToolBar1->setIconSize(QSize(16, 16));
    plat::addCommand(File1, ToolBar1, {"Default1", "&Default", "spDefault", "Default Settings", plat::icons::icon(Picture::Undo)},
                     this, &TLumForm1::Default1Click, Default1, spDefault);
    plat::addCommand(File1, ToolBar1, {"PageSetup2", "Printer &Setup", "spPrintSetup", "Printer Setup", plat::icons::icon(Picture::PageSetup)},
                     this, &TLumForm1::PageSetup2Click, PageSetup2, spPrintSetup);
    plat::addCommand(File1, ToolBar1, {"PrintPreview1", "Print Pre&view", "spPreview", "Print Preview", plat::icons::icon(Picture::Preview)},
                     this, &TLumForm1::PrintPreview1Click, PrintPreview1, spPreview);
    plat::addCommand(File1, ToolBar1, {"Print1", "&Print", "spPrint", "Print", plat::icons::icon(Picture::Printer)},
                     this, &TLumForm1::Print1Click, Print1, spPrint);
    // The separator action is added disabled.
    File1->addSeparator()->setEnabled(false);
    plat::addCommand(File1, ToolBar1, {"Exit", "E&xit", "spExit", "Close Window", plat::icons::icon(Picture::Close)},
                     this, &TLumForm1::ExitClick, Exit, spExit);
    plat::addCommand(Help1, ToolBar1, {"HelpFile1", "&Help File", "spHelp", "Pictorial Help", plat::icons::icon(Picture::Help)},
                     this, &TLumForm1::HelpFile1Click, HelpFile1, spHelp);

    // Setup preview (laid out afresh by ShowSetupPreview)
    Shape1 = new plat::Shape(client);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    // The mock-up frame is 247 by 210 and starts at y 30, just below the tool bar strip.
    Shape1->setGeometry(0, 30, 247, 210);
    Image1 = new plat::Image(client);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->SetStretch(true);
    Image1->SetFrame(true);
    Image1->setGeometry(40, 32, 145, 121);
    // The four lines sit under the picture at 17-pixel steps, at y 152, 169, 186 and 203.
    QLineEdit** edits[4] = {&Edit1, &Edit2, &Edit3, &Edit4};
    for (int k = 0; k < 4; ++k) {
        auto* e = new QLineEdit(QStringLiteral("Edit%1").arg(k + 1), client);
        e->setObjectName(QStringLiteral("Edit%1").arg(k + 1));
        e->setFrame(false);
        e->setReadOnly(true);
        // Disabled and unfocusable so they can never be edited. The palette below keeps the
        // disabled text readable.
        e->setEnabled(false);
        e->setFocusPolicy(Qt::NoFocus);
        e->setTextMargins(0, 0, 0, 0);
        // Disabled, yet legible: window-text colour on white.
        QPalette pal = e->palette();
        pal.setColor(QPalette::Disabled, QPalette::Text, pal.color(QPalette::Active, QPalette::WindowText));
        pal.setColor(QPalette::Disabled, QPalette::Base, Qt::white);
        e->setPalette(pal);
        e->setGeometry(40, 152 + 17 * k, 192, 17);
        *edits[k] = e;
    }

    // The three groups
    auto spin = [this, client](const char* name, int x, int y, int lo, int hi, int v) {
        // Each spin edit is 57 by 22, with range lo..hi and start value v. Its editor is switched
        // off, so values change only through the arrows or setValue.
        auto* s = new TSpinEdit(client, lo, hi, v);
        s->setObjectName(QString::fromLatin1(name));
        s->SetEditorEnabled(false);
        s->setGeometry(x, y, 57, 22);
        return s;
    };
    // One sizer, owned by the window, serves every caption.
    auto* sizer = new CaptionSizer(this);
    addGroup(sizer, client, "Page Dimensions", 48, 288, 0, 296, 185, 105);
    addLabel(sizer, client, "Number of Columns", 16, 310);
    // Columns run from 1 to 20 and start at 3, a count that Preview1Click sends to a
    // rows-of-households report.
    Spin_Columns = spin("Spin_Columns", 120, 304, 1, 20, 3);
    addLabel(sizer, client, "Row Height", 48, 330);
    Spin_Row_Height = spin("Spin_Row_Height", 120, 328, 50, 2000, 210);
    addLabel(sizer, client, "Stretch Picture to Fit", 8, 355);
    StretchCheck = new QCheckBox(client);
    StretchCheck->setObjectName(QStringLiteral("StretchCheck"));
    StretchCheck->move(136, 352);
    StretchCheck->setChecked(false);

    addGroup(sizer, client, "Text Dimensions", 256, 288, 192, 296, 201, 105);
    addLabel(sizer, client, "Number of Lines of Text", 200, 310);
    // From 0 to 4 lines of text, matching the four mock-up lines Edit1..Edit4.
    Spin_Nbr_Lines = spin("Spin_Nbr_Lines", 328, 304, 0, 4, 4);
    addLabel(sizer, client, "Line Height", 259, 330);
    Spin_Line_Height = spin("Spin_Line_Height", 328, 328, 1, 2000, 17);
    addLabel(sizer, client, "Change Font for Line", 216, 355);
    // Picks which of the four lines the font button changes, from 1 to 4, as read by ChosenLine.
    Spin_edit_font = spin("Spin_edit_font", 328, 352, 1, 4, 1);
    BFont = new QPushButton(QStringLiteral("Select Font"), client);
    BFont->setObjectName(QStringLiteral("BFont"));
    BFont->setGeometry(312, 376, 75, 17);

    addGroup(sizer, client, "Picture Dimensions", 432, 288, 400, 296, 161, 105);
    addLabel(sizer, client, "Picture Height", 416, 310);
    Spin_Pic_Height = spin("Spin_Pic_Height", 496, 304, 10, 2000, 120);
    addLabel(sizer, client, "Picture Width", 416, 330);
    Spin_Pic_Width = spin("Spin_Pic_Width", 496, 328, 10, 2000, 144);
    addLabel(sizer, client, "Top Margin", 424, 355);
    Spin_Top_Margin = spin("Spin_Top_Margin", 496, 352, 1, 2000, 1);
    addLabel(sizer, client, "left Margin", 432, 379);
    Spin_Left_Margin = spin("Spin_Left_Margin", 496, 376, 1, 2000, 40);

    // Tab order runs through the page and picture values before the text ones, not in the
    // on-screen group order.
    QWidget* order[] = {Spin_Columns,    Spin_Row_Height,  Spin_Pic_Height, Spin_Pic_Width,
                        Spin_Top_Margin, Spin_Left_Margin, Spin_Line_Height, Spin_Nbr_Lines,
                        Spin_edit_font,  BFont,            StretchCheck};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Every change redraws the preview.
    for (TSpinEdit* s : {Spin_Columns, Spin_Row_Height, Spin_Nbr_Lines, Spin_Line_Height,
                         Spin_edit_font, Spin_Pic_Height, Spin_Pic_Width, Spin_Top_Margin,
                         Spin_Left_Margin})
        plat::onEvent(s, &QSpinBox::valueChanged, this, [] { ShowSetupPreview(); });
    plat::onEvent(StretchCheck, &QCheckBox::clicked, this, [] { ShowSetupPreview(); });
    plat::onEvent(BFont, &QPushButton::clicked, this, [this] { BFontClick(); });

    adjustSize();
}

void TLumForm1::ShowHousehold(plat::db::Table* table)
{
    // A null, closed or empty table clears all four lines and the picture.
    const bool has = table && table->active() && !table->isEmpty();
    QLineEdit* lines[4] = {Edit1, Edit2, Edit3, Edit4};
    for (int k = 0; k < 4; ++k)
        lines[k]->setText(has ? table->asString(QStringLiteral("line%1").arg(k + 1)) : QString());
    LoadPicture(has ? table->asString(QStringLiteral("picid")) : QString());
}

void TLumForm1::LoadPicture(const QString& picid)
{
    QString file;
    // The household's own file in PictureDir is used first, then noPict.jpg there, and otherwise
    // nothing. An empty picid goes straight to nothing.
    if (!picid.isEmpty()) {
        if (plat::fileExists(PictureDir + picid))
            file = PictureDir + picid;
        else if (plat::fileExists(PictureDir + QStringLiteral("noPict.jpg")))
            file = PictureDir + QStringLiteral("noPict.jpg");
    }
    // A household without a picture shows an empty frame, never the one shown before.
    if (file.isEmpty()) {
        Image1->Clear();
        return;
    }
    // The host form of the path is used both to read the file and as the PictureFile that is kept.
    const QString host = plat::hostPath(file);
    QImage image = plat::report::loadPicture(host);
    // A file the reader rejects stops here; the preview keeps what it showed.
    if (image.isNull())
        throw plat::Error(QStringLiteral("Cannot read the picture ") + file + QStringLiteral("."));
    Image1->SetPicture(image);
    Image1->PictureFile = host;
}

void TLumForm1::Default1Click()
{
    Spin_Columns->setValue(SetupDefaults::Columns);
    Spin_Row_Height->setValue(SetupDefaults::Row);
    Spin_Pic_Height->setValue(SetupDefaults::PHeight);
    Spin_Pic_Width->setValue(SetupDefaults::PWidth);
    Spin_Top_Margin->setValue(SetupDefaults::PTop);
    Spin_Left_Margin->setValue(SetupDefaults::PLeft);
    Spin_Line_Height->setValue(SetupDefaults::LHeight);
    Spin_Nbr_Lines->setValue(SetupDefaults::NbrLines);
    // The font-line choice goes back to the first line, while fonts already set on the lines are
    // kept. StretchCheck is not reset.
    Spin_edit_font->setValue(1);
    ShowSetupPreview();
}

void TLumForm1::PageSetup2Click()
{
    // Cancelling the printer setup leaves both the report binding and the preview as they were.
    if (!QuickReport1->PrinterSetup())
        return;
    QuickReport1->Bind(DBForm->LumTable);
    ShowSetupPreview();
}

void TLumForm1::PrintPreview1Click()
{
    // Delegating means WorkForm's guard against a second report covers runs started from this
    // window too.
    WorkGrid->Preview1Click();
}

void TLumForm1::Print1Click()
{
    WorkGrid->Print1Click();
}

void TLumForm1::ExitClick()
{
    close();
}

void TLumForm1::HelpFile1Click()
{
    WorkGrid->HelpFile1Click();
}

QLineEdit* TLumForm1::ChosenLine() const
{
    // Any value outside 2..4 falls back to Edit1.
    switch (Spin_edit_font->value()) {
    case 2: return Edit2;
    case 3: return Edit3;
    case 4: return Edit4;
    default: return Edit1;
    }
}

void TLumForm1::BFontClick()
{
    QFont chosen = FontDialog1Font;
    // Apply in the dialog changes the chosen line at once through FontDialog1Apply. Cancel returns
    // here and leaves any applied font in place, while OK stores the font and sets it again.
    if (!plat::fontDialog(chosen, [this](const QFont& f) { FontDialog1Apply(f); }))
        return;
    FontDialog1Font = chosen;
    ChosenLine()->setFont(chosen);
}

void TLumForm1::FontDialog1Apply(const QFont& font)
{
    FontDialog1Font = font;
    ChosenLine()->setFont(font);
}

void TLumForm1::closeEvent(QCloseEvent* event)
{
    // When the program ends the window goes without saving.
    if (plat::App::quitRequested()) {
        event->accept();
        return;
    }
    bool saved = false;
    // saved becomes true only when SaveSetupValues returns normally. Otherwise the close is
    // ignored and the window stays open with its values.
    plat::guarded([&] {
        SaveSetupValues();
        saved = true;
    });
    if (saved)
        event->accept();
    else
        event->ignore();
}
