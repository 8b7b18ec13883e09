// The form stand-ins every program builds its windows from: spin edit, shape, picture control,
// file list, progress bar, status line, and menu items paired with their tool-bar buttons.
#include <plat/gui/app.h>
#include <plat/gui/commands.h>
#include <plat/gui/dialogs.h>
#include <plat/gui/filelistbox.h>
#include <plat/gui/image.h>
#include <plat/gui/progressbar.h>
#include <plat/gui/shape.h>
#include <plat/gui/spinedit.h>
#include <plat/gui/statusline.h>
#include <plat/core/config.h>
#include <plat/core/errors.h>
#include <plat/testkit/testapp.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <climits>
#include <gtest/gtest.h>

using namespace plat;

namespace {

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override { plat::test::ensureApp(QStringLiteral("Forms Test")); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

void key(QWidget* target, int k, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void focus(QWidget* target, QEvent::Type type)
{
    QFocusEvent e(type, Qt::TabFocusReason);
    QApplication::sendEvent(target, &e);
}

QColor pixel(QWidget* w, int x, int y)
{
    return QColor(w->grab().toImage().pixel(x, y));
}

} // namespace

TEST(SpinEdit, RangeClampsAndNoRangeTakesAnyValue)
{
    struct Case { int min, max, set, value; };
    const Case cases[] = {
        {1, 20, 25, 20},  {50, 2000, 10, 50}, {1, 4, 3, 3},
        {0, 0, -5, -5},   {0, 0, INT_MAX, INT_MAX}, {0, 0, INT_MIN, INT_MIN},
    };
    for (const Case& c : cases) {
        SpinEdit spin(nullptr, c.min, c.max, 0);
        spin.setValue(c.set);
        EXPECT_EQ(spin.value(), c.value) << c.min << ".." << c.max << " set " << c.set;
        EXPECT_EQ(spin.Value(), c.value);
    }
}

TEST(SpinEdit, ValueReadsTheTextAsAWholeNumber)
{
    // Text that is no number reads as the minimum: 0 for a spin without a range.
    SpinEdit free(nullptr, 0, 0, 100);
    SpinEdit ranged(nullptr, 50, 2000, 100);
    struct Case { const char* text; int free, ranged; };
    const Case cases[] = {
        {"250", 250, 250}, {"-7", -7, 50}, {"", 0, 50}, {"-", 0, 50}, {"3000", 3000, 2000},
    };
    for (const Case& c : cases) {
        free.findChild<QLineEdit*>()->setText(QString::fromLatin1(c.text));
        ranged.findChild<QLineEdit*>()->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(free.Value(), c.free) << c.text;
        EXPECT_EQ(ranged.Value(), c.ranged) << c.text;
    }
}

TEST(SpinEdit, KeysStepOneUnitAndTypingFollowsTheEditor)
{
    SpinEdit spin(nullptr, 50, 2000, 51);
    EXPECT_TRUE(spin.EditorEnabled());
    spin.SetEditorEnabled(false);
    EXPECT_TRUE(spin.findChild<QLineEdit*>()->isReadOnly());
    key(&spin, Qt::Key_Down);
    key(&spin, Qt::Key_Down);
    EXPECT_EQ(spin.value(), 50);     // stops at its limit
    key(&spin, Qt::Key_Up);
    EXPECT_EQ(spin.value(), 51);
    key(&spin, Qt::Key_PageUp);
    EXPECT_EQ(spin.value(), 51);     // no jumps by pages
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&spin, &wheel);
    EXPECT_EQ(spin.value(), 51);     // nor by the wheel
    key(&spin, Qt::Key_9, QStringLiteral("9"));
    EXPECT_EQ(spin.text(), "51");    // no typing

    spin.SetEditorEnabled(true);
    spin.findChild<QLineEdit*>()->selectAll();
    key(&spin, Qt::Key_7, QStringLiteral("7"));
    key(&spin, Qt::Key_5, QStringLiteral("5"));
    EXPECT_EQ(spin.text(), "75");
    EXPECT_EQ(spin.Value(), 75);
}

TEST(SpinEdit, EntryAndExitComeFromTheUserOnly)
{
    SpinEdit spin(nullptr, 0, 0, 100);
    QStringList events;
    QObject::connect(&spin, &SpinEdit::entered, [&] { events << "enter " + QString::number(spin.Value()); });
    QObject::connect(&spin, &SpinEdit::exited, [&] { events << "exit " + QString::number(spin.Value()); });
    spin.setValue(120);
    EXPECT_TRUE(events.isEmpty());
    focus(&spin, QEvent::FocusIn);
    // The exit handler sees the text as the user left it, even one that is no number.
    spin.findChild<QLineEdit*>()->setText(QString());
    focus(&spin, QEvent::FocusOut);
    EXPECT_EQ(events, QStringList({"enter 120", "exit 0"}));
    // Once left, it keeps reading as its exit handler saw it, not as its value before the edit.
    EXPECT_EQ(spin.Value(), 0);
    EXPECT_EQ(spin.value(), 0);
    events.clear();
    focus(&spin, QEvent::FocusIn);
    focus(&spin, QEvent::FocusOut);
    EXPECT_EQ(events, QStringList({"enter 0", "exit 0"}));
}

TEST(Shape, SolidOrClearBrushInsideAOnePixelOutline)
{
    QWidget parent;
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, Qt::green);
    parent.setPalette(pal);
    parent.resize(100, 100);
    auto* shape = new Shape(&parent);
    shape->setGeometry(10, 10, 40, 30);
    EXPECT_EQ(pixel(shape, 0, 0), QColor(Qt::black));
    EXPECT_EQ(pixel(shape, 39, 29), QColor(Qt::black));
    EXPECT_EQ(pixel(shape, 20, 15), QColor(Qt::white));
    shape->BrushClear = true;
    shape->PenColor = Qt::blue;
    EXPECT_EQ(pixel(&parent, 10, 10), QColor(Qt::blue));
    EXPECT_EQ(pixel(&parent, 30, 25), QColor(Qt::green));   // what lies under shows
}

TEST(Image, AutoSizeStretchAndFrame)
{
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    Image image;
    image.resize(80, 60);
    // At design: no picture drawn, no frame; an empty picture keeps the size even with AutoSize.
    EXPECT_FALSE(image.Stretch());
    EXPECT_FALSE(image.AutoSize());
    EXPECT_FALSE(image.Frame());

    // Own size from the top-left corner, the rest of the control empty.
    image.SetPicture(picture);
    image.PictureFile = QStringLiteral("/pictures/red.bmp");
    EXPECT_EQ(pixel(&image, 5, 5), QColor(Qt::red));
    EXPECT_NE(pixel(&image, 40, 40), QColor(Qt::red));
    // Stretched over the whole control.
    image.SetStretch(true);
    EXPECT_EQ(pixel(&image, 40, 40), QColor(Qt::red));
    EXPECT_EQ(pixel(&image, 0, 59), QColor(Qt::red));
    image.SetFrame(true);
    EXPECT_EQ(pixel(&image, 0, 59), QColor(Qt::black));
    EXPECT_EQ(pixel(&image, 40, 40), QColor(Qt::red));

    // AutoSize: the control takes the picture's size; clearing leaves the size and the file goes.
    image.SetAutoSize(true);
    EXPECT_EQ(image.size(), QSize(20, 10));
    image.Clear();
    EXPECT_TRUE(image.Picture().isNull());
    EXPECT_TRUE(image.PictureFile.isEmpty());
    EXPECT_EQ(image.size(), QSize(20, 10));
    image.SetAutoSize(false);
    image.resize(50, 50);
    image.SetPicture(picture);
    EXPECT_EQ(image.size(), QSize(50, 50));
}

TEST(FileListBox, ListsFilesByMaskOrFoldersSortedWithoutCase)
{
    plat::test::TestEnv env;
    const QString c = env.drive('C');
    for (const char* f : {"Data/b.DB", "Data/a.db", "Data/C.db", "Data/notes.txt", "Data/.hidden.db"})
        env.writeFile(c + "/" + f, "x");
    for (const char* d : {"Data/zeta", "Data/Alpha", "Data/beta.db", "Data/.cache", "Data/-first"})
        QDir().mkpath(c + "/" + d);

    FileListBox list;
    list.SetDirectory("C:\\Data\\");
    EXPECT_EQ(list.Items(), QStringList({".hidden.db", "a.db", "b.DB", "C.db", "notes.txt"}));
    list.SetMask("*.db");
    EXPECT_EQ(list.Items(), QStringList({".hidden.db", "a.db", "b.DB", "C.db"}));

    // Folders: "." and ".." as a folder search reports them, sorted among the rest; hidden
    // folders and files left out.
    list.SetFolders(true);
    EXPECT_EQ(list.Items(), QStringList({"-first", ".", "..", "Alpha", "beta.db", "zeta"}));
    list.SetDirectory("C:\\");
    EXPECT_EQ(list.Items(), QStringList({"Data", "Windows"}));
    list.SetDirectory("C:\\Nowhere");
    EXPECT_TRUE(list.Items().isEmpty());

    // The chosen name only while an item is selected; Update() sees new files.
    list.SetFolders(false);
    list.SetDirectory("C:\\Data");
    EXPECT_EQ(list.FileName(), "");
    list.setCurrentRow(1);
    EXPECT_EQ(list.FileName(), "a.db");
    list.clearSelection();
    EXPECT_EQ(list.FileName(), "");
    env.writeFile(c + "/Data/aa.db", "x");
    list.Update();
    EXPECT_TRUE(list.Items().contains("aa.db"));
}

TEST(ProgressBar, PositionStaysInsideTheRange)
{
    // A download's bar: maximum 1 until the size is known; the bytes received go past it.
    ProgressBar bar(nullptr, 0, 1);
    bar.SetPosition(5000);
    EXPECT_EQ(bar.Position(), 1);
    EXPECT_EQ(bar.value(), bar.maximum());   // full, where Qt's bar would ignore the value
    bar.SetMax(10000);
    EXPECT_EQ(bar.Position(), 1);
    bar.SetPosition(2500);
    EXPECT_EQ(bar.value(), 2500);
    bar.SetPosition(-3);
    EXPECT_EQ(bar.Position(), 0);
    // A size of 0 (not announced): an empty bar, not the busy indicator.
    bar.SetMax(0);
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_GT(bar.maximum(), bar.minimum());
    EXPECT_FALSE(bar.isTextVisible());
}

TEST(StatusLine, ShowsWholeTextsFromTheStartAndLimitsTypingOnly)
{
    StatusLine line;
    line.resize(120, 24);
    line.SetTypingLimit(5);
    const QString statement = "Insert INTO churches SET id_church='12',church_name='St. Paul'";
    line.Show(statement);
    EXPECT_EQ(line.text(), statement);
    EXPECT_EQ(line.cursorPosition(), 0);
    line.Show(QString());
    for (const char* c : {"a", "b", "c", "d", "e", "f"})
        key(&line, Qt::Key_A, QString::fromLatin1(c));
    EXPECT_EQ(line.text(), "abcde");
}

TEST(Commands, MenuItemAndToolButtonShareOneGuardedHandler)
{
    QWidget window;
    QMenu menu;
    QToolBar bar(&window);
    const QIcon icon(QPixmap(16, 16));
    int runs = 0;
    bool fail = false;
    const Command c = addCommand(&menu, &bar, {"Print1", "&Print", "spPrint", "Print", icon},
                                 &window, [&] {
                                     ++runs;
                                     if (fail)
                                         throw Error(QStringLiteral("No printer"));
                                 });
    EXPECT_EQ(c.item->objectName(), "Print1");
    EXPECT_EQ(c.item->text(), "&Print");
    EXPECT_EQ(c.button->objectName(), "spPrint");
    EXPECT_EQ(c.button->toolTip(), "Print");
    EXPECT_EQ(c.button->size(), QSize(23, 22));
    EXPECT_EQ(c.button->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(menu.actions(), QList<QAction*>({c.item}));
    EXPECT_EQ(bar.findChildren<QToolButton*>("spPrint").size(), 1);

    c.item->trigger();
    c.button->click();
    EXPECT_EQ(runs, 2);
    // A failure shows the standard error box and the program goes on.
    ScriptedDialogs dialogs;
    fail = true;
    c.button->click();
    EXPECT_EQ(runs, 3);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].kind, "error");
    EXPECT_EQ(dialogs.shown()[0].text, "No printer");

    // A button without a hint shows none.
    QToolButton* plain = addSpeedButton(&bar, "Sp_Exit", QString(), icon, &window, [] {});
    EXPECT_TRUE(plain->toolTip().isEmpty());
}
