// The page-setup table PageDM, the setup window and its preview.
#include "photo_fixture.h"

#include <plat/core/errors.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using plat::ScriptedDialogs;

namespace {

// Exercises the page-setup record in PageDM, the setup window LumForm1 whose spin edits mirror
// that record, and the preview that lays out one directory cell from those values. start() imports
// three households and runs start-up; restart() destroys and recreates the forms and starts again
// against the same files, which is how a test sees what was stored. storeSetup and blankStoredName
// change the stored record outside the program, through a second Table or a raw SQLite connection,
// and a restart then reads the change. Values reach the record through SaveSetupValues or by
// closing the window, so tests read setupValue before and after those calls to tell an edit from a
// save.
class PageSetupTest : public PhotoTest {
protected:
    void start()
    {
        // Baker has a blank third line, which the preview test checks shows as an empty Edit3.
        writeExport({exportLine({"1", "Adams", "A", "a1", "a2", "a3", "a4"}),
                     exportLine({"2", "Baker", "B", "b1", "b2", "", "b4"}),
                     exportLine({"3", "Clark", "C", "c1", "c2", "c3", "c4"})});
        ScriptedDialogs quiet;
        startUp();
    }
    // Forms are destroyed and recreated before startUp, so nothing held by the old windows carries
    // over; only what is on disk does.
    void restart()
    {
        DestroyForms();
        CreateForms();
        ScriptedDialogs quiet;
        startUp();
    }
    // Rewrites fields of the stored record through a table of its own.
    void storeSetup(const QMap<QString, QVariant>& values)
    {
        // A table of its own on PageDim/PageDM edits the first record, posts it and closes, and
        // commitAll runs before any restart reads the record back.
        plat::db::Table t;
        t.setDatabaseName("PageDim");
        t.setTableName("PageDM");
        t.open();
        t.first();
        t.edit();
        for (auto it = values.begin(); it != values.end(); ++it)
            t.setValue(it.key(), it.value());
        t.post();
        t.close();
        plat::db::commitAll();
    }
    // Another program left the name blank, which our own table refuses to write: change the
    // file underneath (the name is the record's second column).
    void blankStoredName()
    {
        // The program's own pending writes are committed first, so the raw connection changes the
        // file as the program last left it.
        plat::db::commitAll();
        {
            // A separately named connection keeps this update apart from the default one; the
            // inner scope ends db and the query before removeDatabase, as Qt requires.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "blank");
            db.setDatabaseName(host("Data/PageDM.DB"));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            // f2 is the record's second column, the name; NULL there is the blank name our own
            // Table refuses to write.
            ASSERT_TRUE(q.exec("UPDATE lum_data SET f2 = NULL")) << q.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase("blank");
    }
    // The order of values matches both defaults and the Geometry fields, so whole lists can be
    // compared at once.
    QList<int> spins() const
    {
        TLumForm1* f = LumForm1;
        return {f->Spin_Columns->value(),    f->Spin_Row_Height->value(),  f->Spin_Nbr_Lines->value(),
                f->Spin_Line_Height->value(), f->Spin_Pic_Height->value(), f->Spin_Pic_Width->value(),
                f->Spin_Top_Margin->value(),  f->Spin_Left_Margin->value()};
    }
    // The values a new PageDM record gets: 4 columns, row 245, 2 lines of 20, picture 202 high and
    // 178 wide, top margin 1, left margin 3.
    const QList<int> defaults{4, 245, 2, 20, 202, 178, 1, 3};
};

TEST_F(PageSetupTest, SetupWindowAtCreation)
{
    TLumForm1* f = LumForm1;
    EXPECT_FALSE(f->isVisible());
    // Before any start the window is hidden and holds its own design values, which differ from the
    // defaults a new record gets.
    EXPECT_EQ(spins(), QList<int>({3, 210, 4, 17, 120, 144, 1, 40}));
    EXPECT_FALSE(f->StretchCheck->isChecked());
    EXPECT_EQ(f->Spin_edit_font->value(), 1);
    EXPECT_EQ(f->windowTitle(), "Lumetra Picture Directory");
}

TEST_F(PageSetupTest, NewTableGetsTheDefaultRecord)
{
    start();
    EXPECT_EQ(spins(), defaults);
    EXPECT_TRUE(LumForm1->StretchCheck->isChecked());
    // The first start writes one record, with idPage 1 and Default set to the imported table.
    EXPECT_EQ(setupValue("idPage").toInt(), 1);
    EXPECT_EQ(setupValue("Default").toString(), "Picture.db");
    EXPECT_EQ(setupValue("Columns").toInt(), 4);
    EXPECT_EQ(setupValue("PLeft").toInt(), 3);
    EXPECT_TRUE(setupValue("PicStretch").toBool());
}

TEST_F(PageSetupTest, StartWithTableWritesNothingToIt)
{
    start();
    DestroyForms();
    // The file's bytes and time are taken after the forms are destroyed, so a second start that
    // writes anything would change one of them.
    const QByteArray before = env->readFile(host("Data/PageDM.DB"));
    const QDateTime modified = QFileInfo(host("Data/PageDM.DB")).lastModified();
    CreateForms();
    ScriptedDialogs quiet;
    startUp();
    DestroyForms();
    EXPECT_EQ(env->readFile(host("Data/PageDM.DB")), before);
    EXPECT_EQ(QFileInfo(host("Data/PageDM.DB")).lastModified(), modified);
    // Forms are recreated after the check, leaving the test with forms present as after start().
    CreateForms();
}

TEST_F(PageSetupTest, StoredValuesOutOfRangeAreClampedAndSavedClamped)
{
    start();
    // 25 columns is above the limit of 20, a row of 10 below the minimum of 50, and 9 lines above
    // the limit of 4.
    storeSetup({{"Columns", 25}, {"Row", 10}, {"NbrLines", 9}, {"PicStretch", false}});
    restart();
    EXPECT_EQ(LumForm1->Spin_Columns->value(), 20);
    EXPECT_EQ(LumForm1->Spin_Row_Height->value(), 50);
    EXPECT_EQ(LumForm1->Spin_Nbr_Lines->value(), 4);
    EXPECT_FALSE(LumForm1->StretchCheck->isChecked());
    // Saving writes the clamped values from the spin edits, so the out-of-range ones do not
    // survive a save.
    SaveSetupValues();
    EXPECT_EQ(setupValue("Columns").toInt(), 20);
    EXPECT_EQ(setupValue("Row").toInt(), 50);
    EXPECT_EQ(setupValue("NbrLines").toInt(), 4);
}

TEST_F(PageSetupTest, MissingRecordOrBlankNameFallsBackToDefaults)
{
    start();
    // With a blank stored name, the restart falls back to Picture.db and still shows all three
    // households.
    blankStoredName();
    restart();
    EXPECT_EQ(DirFileName, "Picture.db");
    EXPECT_EQ(column("Last").size(), 3);

    // Without its record: the default record is written again.
    DestroyForms();
    {
        plat::db::Table t;
        t.setDatabaseName("PageDim");
        t.setTableName("PageDM");
        t.open();
        t.first();
        // The only record is deleted, so the next startUp finds none and writes the default record
        // again.
        t.deleteRecord();
        t.close();
        plat::db::commitAll();
    }
    CreateForms();
    ScriptedDialogs dialogs;
    startUp();
    // The missing record is repaired without any message.
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_EQ(DirFileName, "Picture.db");
    EXPECT_EQ(spins(), defaults);
    EXPECT_EQ(setupValue("Default").toString(), "Picture.db");
    EXPECT_EQ(setupValue("Row").toInt(), 245);
}

TEST_F(PageSetupTest, SaveStoresNameAndValuesAndLongNamesAreCut)
{
    start();
    LumForm1->Spin_Columns->setValue(6);
    LumForm1->Spin_Pic_Width->setValue(99);
    LumForm1->StretchCheck->setChecked(false);
    // 60 characters, while the stored name is cut to its first 50.
    DirFileName = QString(60, 'n');
    SaveSetupValues();
    EXPECT_EQ(setupValue("Default").toString(), QString(50, 'n'));
    EXPECT_EQ(setupValue("Columns").toInt(), 6);
    EXPECT_EQ(setupValue("PWidth").toInt(), 99);
    EXPECT_FALSE(setupValue("PicStretch").toBool());
    // The setup table is back in Browse, so the save leaves no edit open.
    EXPECT_EQ(DBForm->WexoSetup->state(), plat::db::State::Browse);
}

TEST_F(PageSetupTest, ClosingTheWindowSavesAndHides)
{
    start();
    WorkGrid->PageSetup1Click();
    EXPECT_TRUE(LumForm1->isVisible());
    LumForm1->Default1Click(); // nothing stored yet
    LumForm1->Spin_Row_Height->setValue(300);
    // Changing a spin edit does not reach the record; it still holds 245 until the window is
    // closed.
    EXPECT_EQ(setupValue("Row").toInt(), 245);
    LumForm1->ExitClick();
    EXPECT_FALSE(LumForm1->isVisible());
    EXPECT_EQ(setupValue("Row").toInt(), 300);
    // Shown again with its values as they were.
    WorkGrid->PageSetup1Click();
    // The spin edit still shows 300 when the window reopens, because hiding it keeps its values.
    EXPECT_EQ(LumForm1->Spin_Row_Height->value(), 300);
}

TEST_F(PageSetupTest, DefaultCommandResetsValuesButNotStretchOrFonts)
{
    start();
    LumForm1->StretchCheck->setChecked(false);
    LumForm1->Spin_Columns->setValue(9);
    LumForm1->Spin_Left_Margin->setValue(44);
    LumForm1->Spin_edit_font->setValue(3);
    QFont big("Serif", 20);
    LumForm1->Edit3->setFont(big);
    LumForm1->Default1Click();
    // Default resets the eight spin edits and sets the line chooser back to 1, but leaves the
    // stretch check and the line's font as they were.
    EXPECT_EQ(spins(), defaults);
    EXPECT_EQ(LumForm1->Spin_edit_font->value(), 1);
    EXPECT_FALSE(LumForm1->StretchCheck->isChecked());
    EXPECT_EQ(LumForm1->Edit3->font().pointSize(), 20);
    // The 9 typed into the spin edit never reached the record, which still holds 4.
    EXPECT_EQ(setupValue("Columns").toInt(), 4);
}

TEST_F(PageSetupTest, SpinEditsAreNotTypeableAndStopAtTheirLimits)
{
    start();
    TSpinEdit* row = LumForm1->Spin_Row_Height;
    // The spin edit's text field is read-only, so only stepping changes the value.
    EXPECT_TRUE(row->findChild<QLineEdit*>()->isReadOnly());
    row->setValue(51);
    // From 51, the first step down reaches the minimum 50 and the second stays there.
    row->stepDown();
    row->stepDown();
    EXPECT_EQ(row->value(), 50);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(row, &down);
    EXPECT_EQ(row->value(), 50);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(row, &up);
    EXPECT_EQ(row->value(), 51);
    // Page Up, the digit key and Down at the minimum leave the value as it is; only Up steps by
    // one.
    QKeyEvent page(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
    QApplication::sendEvent(row, &page);
    EXPECT_EQ(row->value(), 51);
    QKeyEvent digit(QEvent::KeyPress, Qt::Key_9, Qt::NoModifier, "9");
    QApplication::sendEvent(row, &digit);
    EXPECT_EQ(row->value(), 51);
    // 5000 is above the maximum and is clamped to 2000.
    row->setValue(5000);
    EXPECT_EQ(row->value(), 2000);
}

// One preview case: the eight spin values, the expected cell (Shape1), picture frame (Image1) and
// visible line edits.
struct Geometry {
    int columns, row, lines, lineHeight, picHeight, picWidth, top, left;
    QRect cell, picture;
    QList<QRect> shownLines; // the visible lines, in order
};

// The cell is 778 divided by the column count, rounded down (778/3 gives 259), at y 30; the
// picture sits at x = left, y = 30 + top; lines start at y 30 + top + picture height, each line
// height lower, and are cell width - left - 1 wide (259 - 20 - 1 = 238). With 0 lines every edit
// is hidden, and a picture wider than the cell keeps its own size.
TEST_F(PageSetupTest, PreviewGeometry)
{
    start();
    const Geometry cases[] = {
        {4, 245, 2, 20, 202, 178, 1, 3, {0, 30, 194, 245}, {3, 31, 178, 202},
         {{3, 233, 190, 20}, {3, 253, 190, 20}}},
        {1, 245, 2, 20, 202, 178, 1, 3, {0, 30, 778, 245}, {3, 31, 178, 202},
         {{3, 233, 774, 20}, {3, 253, 774, 20}}},
        {3, 300, 4, 15, 100, 90, 10, 20, {0, 30, 259, 300}, {20, 40, 90, 100},
         {{20, 140, 238, 15}, {20, 155, 238, 15}, {20, 170, 238, 15}, {20, 185, 238, 15}}},
        {20, 100, 0, 20, 50, 30, 1, 3, {0, 30, 38, 100}, {3, 31, 30, 50}, {}},
        {2, 50, 1, 30, 300, 500, 5, 6, {0, 30, 389, 50}, {6, 35, 500, 300}, {{6, 335, 382, 30}}},
        {7, 245, 3, 20, 202, 178, 1, 3, {0, 30, 111, 245}, {3, 31, 178, 202},
         {{3, 233, 107, 20}, {3, 253, 107, 20}, {3, 273, 107, 20}}},
    };
    TLumForm1* f = LumForm1;
    QLineEdit* edits[4] = {f->Edit1, f->Edit2, f->Edit3, f->Edit4};
    for (const Geometry& g : cases) {
        f->Spin_Columns->setValue(g.columns);
        f->Spin_Row_Height->setValue(g.row);
        f->Spin_Nbr_Lines->setValue(g.lines);
        f->Spin_Line_Height->setValue(g.lineHeight);
        f->Spin_Pic_Height->setValue(g.picHeight);
        f->Spin_Pic_Width->setValue(g.picWidth);
        f->Spin_Top_Margin->setValue(g.top);
        f->Spin_Left_Margin->setValue(g.left);
        SCOPED_TRACE(g.columns);
        EXPECT_EQ(QuickReport1->PageColumns(), g.columns);
        EXPECT_EQ(f->Shape1->geometry(), g.cell);
        EXPECT_EQ(f->Image1->geometry(), g.picture);
        QList<QRect> shown;
        for (QLineEdit* e : edits)
            if (!e->isHidden())
                shown << e->geometry();
        EXPECT_EQ(shown, g.shownLines);
    }
    // With the stretch check cleared, redrawing the preview leaves Image1 unstretched.
    f->StretchCheck->setChecked(false);
    ShowSetupPreview();
    EXPECT_FALSE(f->Image1->Stretch());
}

TEST_F(PageSetupTest, PrinterSetupLandscapeWidensTheCellCancelChangesNothing)
{
    start();
    TQuickReport1* r = QuickReport1;
    TQRDBText* texts[4] = {&r->QRDBText1, &r->QRDBText2, &r->QRDBText3, &r->QRDBText4};
    // Clearing the bindings first shows that the cancelled setup binds nothing.
    r->Bind(nullptr);
    {
        ScriptedDialogs dialogs({"print cancel"});
        LumForm1->PageSetup2Click();
        // Cancel sets Tag to 1 and leaves the cell width at the 194 of four portrait columns.
        EXPECT_EQ(r->Tag, 1);
        EXPECT_EQ(LumForm1->Shape1->width(), 194);
        EXPECT_EQ(r->DataSet, nullptr);
        for (TQRDBText* t : texts)
            EXPECT_EQ(t->DataSet, nullptr);
    }
    // OK binds the report and its four texts to the directory table.
    {
        ScriptedDialogs dialogs({"print " + host("setup.pdf")});
        LumForm1->PageSetup2Click();
        // OK sets Tag to 0 and binds the report and each text k to the table's field "linek".
        EXPECT_EQ(r->Tag, 0);
        EXPECT_EQ(r->DataSet, table());
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(texts[k]->DataSet, table()) << k + 1;
            EXPECT_EQ(texts[k]->DataField, QStringLiteral("line%1").arg(k + 1));
        }
    }
    QuickReport1->PrintSettings.landscape = true;
    LumForm1->Spin_Columns->setValue(4);
    ShowSetupPreview();
    // Landscape with 4 columns gives a 254 wide cell, 1016 divided by 4, against 194 in portrait.
    EXPECT_EQ(LumForm1->Shape1->width(), 254);
}

TEST_F(PageSetupTest, SelectFontChangesOnlyTheChosenLine)
{
    start();
    TLumForm1* f = LumForm1;
    const QFont windowFont = f->font();
    // The line chooser picks which edit a chosen font goes to: 3 means Edit3.
    f->Spin_edit_font->setValue(3);
    {
        ScriptedDialogs dialogs({"font DejaVu Serif,14,bold"});
        f->BFontClick();
    }
    EXPECT_EQ(f->Edit3->font().family(), "DejaVu Serif");
    EXPECT_TRUE(f->Edit3->font().bold());
    EXPECT_EQ(f->Edit1->font(), windowFont);
    EXPECT_EQ(f->Edit2->font(), windowFont);
    EXPECT_EQ(f->Edit4->font(), windowFont);

    // Apply then Cancel keeps the applied font; the dialog opens with the font last taken.
    f->Spin_edit_font->setValue(2);
    QFont applied("DejaVu Sans Mono", 11);
    // The font is applied directly and the following dialog, given no answer, is cancelled, yet
    // Edit2 keeps the applied font.
    f->FontDialog1Apply(applied);
    {
        ScriptedDialogs dialogs;
        f->BFontClick();
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_TRUE(dialogs.shown()[0].text.contains("DejaVu Sans Mono")) << dialogs.shown()[0].text;
    }
    EXPECT_EQ(f->Edit2->font().family(), "DejaVu Sans Mono");

    // A new run starts with the window's font on every line.
    restart();
    // Fonts are not stored, so after a restart each line has the window's own font again.
    EXPECT_EQ(LumForm1->Edit3->font(), LumForm1->font());
}

TEST_F(PageSetupTest, PreviewShowsTheClickedHousehold)
{
    writePicture("Data/picture/h1.jpg", Qt::red);
    // NoPict.jpg is what the preview shows for a household with no picture file of its own, told
    // apart by its blue.
    writePicture("Data/picture/NoPict.jpg", Qt::blue);
    start();
    TLumForm1* f = LumForm1;
    // Colour is read at one pixel, with an invalid colour when there is no picture at all.
    auto colour = [f] { return f->Image1->Picture().isNull() ? QColor() : QColor(f->Image1->Picture().pixel(10, 10)); };

    table()->first(); // Adams, h1.jpg exists
    WorkGrid->PageSetup1Click();
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->Edit1->text(), "a1");
    EXPECT_EQ(f->Edit4->text(), "a4");
    EXPECT_GT(colour().red(), 200);

    table()->next(); // Baker: no picture of its own, line3 blank
    WorkGrid->DBGrid1CellClick();
    EXPECT_EQ(f->Edit3->text(), "");
    EXPECT_EQ(f->Edit2->text(), "b2");
    EXPECT_GT(colour().blue(), 200);

    // Neither the picture nor the placeholder: an empty frame.
    ASSERT_TRUE(QFile::remove(host("Data/picture/NoPict.jpg")));
    WorkGrid->DBGrid1CellClick();
    EXPECT_TRUE(f->Image1->Picture().isNull());

    // A row typed without a picture name: its lines, and an empty frame.
    table()->first();
    WorkGrid->DBGrid1CellClick();
    EXPECT_FALSE(f->Image1->Picture().isNull());
    // The picture name is cleared and a line typed, as a user editing the grid would, and the next
    // click must show that without any message.
    table()->edit();
    table()->setValue("picid", QString());
    table()->setValue("line1", "typed");
    table()->post();
    {
        ScriptedDialogs dialogs;
        WorkGrid->DBGrid1CellClick();
        EXPECT_TRUE(dialogs.texts().isEmpty());
    }
    EXPECT_EQ(f->Edit1->text(), "typed");
    EXPECT_TRUE(f->Image1->Picture().isNull());
}

TEST_F(PageSetupTest, PictureTheReaderRejectsShowsAnErrorAndKeepsThePicture)
{
    // Adams's picture file holds text, so the image reader rejects it, while Baker's h2.jpg is
    // readable.
    env->writeFile(host("Data/picture/h1.jpg"), "not a picture");
    writePicture("Data/picture/h2.jpg", Qt::red);
    start();
    table()->first();
    table()->next(); // Baker, a readable picture
    WorkGrid->DBGrid1CellClick();
    ASSERT_FALSE(LumForm1->Image1->Picture().isNull());
    const QImage shown = LumForm1->Image1->Picture();

    // Both commands that refresh the preview are checked through member function pointers, each
    // run under plat::guarded.
    for (auto command : {&TWorkGrid::DBGrid1CellClick, &TWorkGrid::PageSetup1Click}) {
        table()->first(); // Adams, whose picture the reader rejects
        ScriptedDialogs dialogs;
        plat::guarded([command] { (WorkGrid->*command)(); });
        ASSERT_EQ(dialogs.texts().size(), 1);
        EXPECT_TRUE(dialogs.texts()[0].contains("h1.jpg"));
        // The lines still change to Adams's, while the frame keeps Baker's picture shown before.
        EXPECT_EQ(LumForm1->Edit1->text(), "a1");
        EXPECT_EQ(LumForm1->Image1->Picture(), shown);
    }
}

TEST_F(PageSetupTest, PreviewOnAnEmptyTable)
{
    // An empty export gives an empty table, and the preview must then show nothing without any
    // message.
    writeExport({});
    {
        ScriptedDialogs quiet;
        startUp();
    }
    ScriptedDialogs dialogs;
    WorkGrid->PageSetup1Click();
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_EQ(LumForm1->Edit1->text(), "");
    EXPECT_TRUE(LumForm1->Image1->Picture().isNull());
}

} // namespace
