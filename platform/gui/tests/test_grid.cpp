// The data-aware grid and the navigator on a real table: editing in place, posting when the
// row is left, Esc, failed posts, the current row, the navigator's buttons.
#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>
#include <plat/gui/grid.h>
#include <plat/gui/navigator.h>
#include <plat/db/table.h>
#include <plat/testkit/testapp.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace plat;
using db::FieldType;
using db::State;
using db::Table;

namespace {

// Creates the application object once, before any test in this program runs; the widgets below
// need it.
class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override { plat::test::ensureApp(QStringLiteral("Grid Test")); }
};

// Registered during static initialisation so Google Test runs SetUp before the first test; Google
// Test owns the object, and the pointer is kept only to make that call.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Three passes rather than one also let events queued by the handlers of earlier events run. The
// grid tests rely on this, because the grid picks up posts and row changes only once events are
// processed.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Press and release are delivered synchronously, then settle() lets any deferred effect of the
// key, such as a post or a row change, reach the grid before the caller checks.
void key(QWidget* target, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods);
    QApplication::sendEvent(target, &release);
    settle();
}

// Members are destroyed in reverse order, so nav, grid and source go before the table, and the
// table before dialogs and env. No widget outlives the data it shows, and the test folder stays in
// place until the table is gone.
class GridTest : public ::testing::Test {
protected:
    // Each test starts with a fresh table of three rows, houseid 1 to 3: Adams John, Baker Ann,
    // Clark Eve. The rows are reached through the alias WexoPics on C:\Data\picture, with the
    // cursor on the first row and the grid and navigator both bound to one DataSource.
    void SetUp() override
    {
        QDir().mkpath(env.drive('C') + "/Data/picture");
        db::engine::reload();
        db::engine::addStandardAlias("WexoPics", "C:\\Data\\picture\\", "Paradox");
        table = makeTable("Picture");
        add("1", "Adams", "John");
        add("2", "Baker", "Ann");
        add("3", "Clark", "Eve");
        // Commits the three rows, so the separate Table that stored() opens on the same file
        // starts from them.
        db::commitAll();
        // byName sorts on Last, then First. Renaming a row moves it in the grid and in stored();
        // for example, Adams renamed Young becomes the last of three rows.
        table->setIndexName("byName");
        table->first();
        source.setDataSet(table.get());
        grid.setDataSource(&source);
        nav.setDataSource(&source);
        // A shown, sized grid gives real cell rectangles, which click() needs to aim its mouse
        // events.
        grid.resize(700, 300);
        grid.show();
        settle();
    }

    // Field order sets the column order. As the failed-post test shows, houseid is the primary key
    // and Last may not be posted empty, while line1 is never filled by add(). Each field's size
    // becomes the editor's maxLength, so Last allows 22 characters.
    std::unique_ptr<Table> makeTable(const QString& name)
    {
        auto t = std::make_unique<Table>();
        t->setDatabaseName("WexoPics");
        t->setTableName(name);
        t->fieldDefs() = {{"houseid", FieldType::String, 10, true}, {"line1", FieldType::String, 40, false},
                          {"Last", FieldType::String, 22, true}, {"First", FieldType::String, 22, true}};
        t->indexDefs() = {{"", {"houseid"}, true, true, false}, {"byName", {"Last;First"}, false, false, true}};
        t->createTable();
        t->open();
        return t;
    }

    // Appends and posts one row at once, with line1 left empty. With the grid bound, each post is
    // only picked up on the next settle().
    void add(const QString& id, const QString& last, const QString& first)
    {
        table->append();
        table->setValue("houseid", id);
        table->setValue("Last", last);
        table->setValue("First", first);
        table->post();
    }

    // Grid columns follow the table's field order, so a field's index in fields() is its column;
    // an unknown name gives -1 and so an invalid cell.
    int col(const char* field) const
    {
        const auto fields = table->fields();
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].name == field)
                return i;
        return -1;
    }

    QModelIndex cell(int row, const char* field) const { return grid.model()->index(row, col(field)); }
    QString shown(int row, const char* field) const { return cell(row, field).data().toString(); }

    // Starts the cell editor as typing or a double click does.
    QLineEdit* openEditor(int row, const char* field)
    {
        // The row change is settled first, so a post it triggers has finished before the editor
        // opens on the new cell.
        grid.setCurrentIndex(cell(row, field));
        settle();
        grid.edit(cell(row, field));
        // Null when no editor opened, as on a read-only table.
        return qobject_cast<QLineEdit*>(grid.indexWidget(cell(row, field)));
    }

    // What another program reading the file sees.
    QStringList stored(const char* field)
    {
        // A second Table on the same file and index reads what has been posted. Edits still held
        // in the grid's table buffer are not seen, and values come back in byName order.
        Table other;
        other.setDatabaseName("WexoPics");
        other.setTableName("Picture");
        other.setIndexName("byName");
        other.open();
        QStringList out;
        for (other.first(); !other.eof(); other.next())
            out << other.asString(field);
        return out;
    }

    void click(int row, const char* field)
    {
        // Aims at the centre of the cell. The press carries LeftButton in its button state; the
        // release carries no buttons, as after a real click.
        const QPoint p = grid.visualRect(cell(row, field)).center();
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, p, grid.viewport()->mapToGlobal(p), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(grid.viewport(), &e);
        }
        settle();
    }

    // One character per navigator button in enum order, '1' when enabled; the order is spelled out
    // in NavigatorButtonsFollowTheDataState.
    QString buttonStates() const
    {
        QString s;
        for (int i = 0; i < DBNavigator::ButtonCount; ++i)
            s += nav.button(DBNavigator::NavigateBtn(i))->isEnabled() ? '1' : '0';
        return s;
    }

    test::TestEnv env;
    ScriptedDialogs dialogs;
    std::unique_ptr<Table> table;
    DataSource source;
    DBGrid grid;
    DBNavigator nav;
};

TEST_F(GridTest, ShowsFieldsAsColumnsInIndexOrder)
{
    ASSERT_EQ(grid.model()->columnCount(), 4);
    EXPECT_EQ(grid.model()->headerData(2, Qt::Horizontal).toString(), "Last");
    EXPECT_EQ(grid.model()->rowCount(), 3);
    EXPECT_EQ(shown(0, "Last"), "Adams");
    EXPECT_EQ(shown(2, "First"), "Eve");
    EXPECT_EQ(shown(0, "line1"), "");
    EXPECT_EQ(grid.currentIndex().row(), 0);
    // Every column is editable, the houseid key included.
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(grid.model()->flags(grid.model()->index(1, c)) & Qt::ItemIsEditable);
}

TEST_F(GridTest, TypingEditsAndLeavingTheRowPosts)
{
    QLineEdit* editor = openEditor(0, "Last");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(table->state(), State::Edit);
    EXPECT_EQ(editor->maxLength(), 22);
    editor->setText("Young");
    grid.setCurrentIndex(cell(2, "Last"));  // the user clicks Clark's row
    settle();

    EXPECT_EQ(table->state(), State::Browse);
    // Adams became Young and was posted, so in byName order the file holds Baker, Clark, Young.
    EXPECT_EQ(stored("Last"), QStringList({"Baker", "Clark", "Young"}));
    // The row moved to its place; the grid is on the row the user went to.
    EXPECT_EQ(shown(2, "Last"), "Young");
    // The cursor is on Clark, houseid 3, the row the user went to. After the re-sort Clark is row
    // 1 and Young row 2.
    EXPECT_EQ(table->textValue("houseid"), "3");
    EXPECT_EQ(grid.currentIndex().row(), 1);
    EXPECT_TRUE(dialogs.texts().isEmpty());

    // The same with the keyboard: type, then arrow down out of the row.
    editor = openEditor(0, "First");
    ASSERT_NE(editor, nullptr);
    editor->setText("Bea");
    // Rows are now Baker, Clark, Young. Changing Baker's First to Bea and arrowing down posts it;
    // stored First reads Bea, Eve, John, and the grid is on row 1.
    key(editor, Qt::Key_Down);
    EXPECT_EQ(table->state(), State::Browse);
    EXPECT_EQ(stored("First"), QStringList({"Bea", "Eve", "John"}));
    EXPECT_EQ(grid.currentIndex().row(), 1);
}

TEST_F(GridTest, EscCancelsTheEdit)
{
    QLineEdit* editor = openEditor(1, "Last");
    ASSERT_NE(editor, nullptr);
    editor->setText("Zed");
    // Esc in the open editor drops the typed text and the record edit together.
    key(editor, Qt::Key_Escape);
    EXPECT_EQ(table->state(), State::Browse);
    EXPECT_EQ(shown(1, "Last"), "Baker");

    // A value already taken from the editor is dropped by Esc on the grid as well.
    editor = openEditor(1, "Last");
    ASSERT_NE(editor, nullptr);
    editor->setText("Zed");
    // Return only hands the text to the table buffer: the record stays in Edit and the grid shows
    // Zed until Esc on the grid cancels the edit.
    key(editor, Qt::Key_Return);
    EXPECT_EQ(table->state(), State::Edit);
    EXPECT_EQ(shown(1, "Last"), "Zed");
    key(&grid, Qt::Key_Escape);
    EXPECT_EQ(table->state(), State::Browse);
    EXPECT_EQ(shown(1, "Last"), "Baker");
    EXPECT_EQ(stored("Last"), QStringList({"Adams", "Baker", "Clark"}));
}

TEST_F(GridTest, FailedPostShowsTheErrorAndKeepsTheRowInEdit)
{
    // An empty Last breaks the required field; houseid 3 duplicates Clark's key.
    const struct {
        const char* field;
        const char* value;
        const char* message;
    } cases[] = {
        {"Last", "", "Field 'Last' must have a value."},
        {"houseid", "3", "Key violation."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Cleared per case, so each case sees only its own message.
        dialogs.clear();
        QLineEdit* editor = openEditor(0, c.field);
        ASSERT_NE(editor, nullptr);
        editor->setText(c.value);
        // Clicking another row tries to post. The post fails, so the box is shown, the grid stays
        // on row 0, and the table keeps the bad value with First untouched.
        click(2, "Last");

        EXPECT_EQ(dialogs.texts(), QStringList({c.message}));
        EXPECT_EQ(table->state(), State::Edit);
        EXPECT_EQ(grid.currentIndex().row(), 0);
        EXPECT_EQ(table->asString(c.field), c.value);
        EXPECT_EQ(table->textValue("First"), "John");

        key(&grid, Qt::Key_Escape);
        EXPECT_EQ(table->state(), State::Browse);
        EXPECT_EQ(shown(0, "Last"), "Adams");
        EXPECT_EQ(shown(0, "houseid"), "1");
    }
    // Neither failed post reached the file: keys 1, 2, 3 in byName order.
    EXPECT_EQ(stored("houseid"), QStringList({"1", "2", "3"}));
}

TEST_F(GridTest, CurrentRowFollowsTheTableAndIsKeptAfterPost)
{
    QLineEdit* editor = openEditor(0, "Last");
    ASSERT_NE(editor, nullptr);
    editor->setText("Zimmer");
    key(editor, Qt::Key_Return);
    // The navigator's Post writes Zimmer. The row moves from 0 to 2, and the grid follows it,
    // keeping the Last column current.
    nav.button(DBNavigator::nbPost)->click();
    settle();
    EXPECT_EQ(table->state(), State::Browse);
    EXPECT_EQ(table->textValue("houseid"), "1");
    EXPECT_EQ(grid.currentIndex().row(), 2);
    EXPECT_EQ(grid.currentIndex().column(), col("Last"));
    EXPECT_EQ(stored("Last"), QStringList({"Baker", "Clark", "Zimmer"}));

    // Program code moves the cursor: the grid follows.
    table->findNearest({"cl"});
    settle();
    EXPECT_EQ(grid.currentIndex().row(), 1);

    // A click makes the row current and then reports the cell.
    QList<int> clicked;
    QObject::connect(&grid, &DBGrid::cellClicked, [&](int column) { clicked << column; });
    click(0, "First");
    // Rows are Baker, Clark, Zimmer; clicking row 0 moves the cursor to Baker before cellClicked
    // reports the column.
    EXPECT_EQ(table->textValue("Last"), "Baker");
    EXPECT_EQ(clicked, QList<int>({col("First")}));

    // The data source pointed at another table: the grid shows that one.
    auto other = makeTable("Other");
    other->append();
    other->setValue("houseid", "9");
    other->setValue("Last", "Solo");
    other->setValue("First", "Han");
    other->post();
    source.setDataSet(other.get());
    settle();
    EXPECT_EQ(grid.model()->rowCount(), 1);
    EXPECT_EQ(shown(0, "Last"), "Solo");
    source.setDataSet(table.get());
    settle();
    EXPECT_EQ(grid.model()->rowCount(), 3);
}

TEST_F(GridTest, NavigatorButtonsFollowTheDataState)
{
    const QStringList hints = {"First record", "Prior record", "Next record", "Last record", "Insert record",
                               "Delete record", "Edit record", "Post edit", "Cancel edit", "Refresh data"};
    // Tooltips follow the enum order from first to refresh.
    for (int i = 0; i < DBNavigator::ButtonCount; ++i)
        EXPECT_EQ(nav.button(DBNavigator::NavigateBtn(i))->toolTip(), hints[i]);

    // first prior next last insert delete edit post cancel refresh
    EXPECT_EQ(buttonStates(), "0011111001");                      // on the first row
    nav.button(DBNavigator::nbNext)->click();
    // After Next all four moving buttons are enabled; after Last, next and last are off.
    EXPECT_EQ(buttonStates(), "1111111001");
    nav.button(DBNavigator::nbLast)->click();
    EXPECT_EQ(buttonStates(), "1100111001");
    settle();
    EXPECT_EQ(grid.currentIndex().row(), 2);
    nav.button(DBNavigator::nbEdit)->click();
    EXPECT_EQ(table->state(), State::Edit);
    // In Edit: insert and delete stay on, edit and refresh go off, post and cancel come on.
    EXPECT_EQ(buttonStates(), "1100110110");
    nav.button(DBNavigator::nbCancel)->click();
    EXPECT_EQ(buttonStates(), "1100111001");

    // Insert shows a new blank row at the current position.
    nav.button(DBNavigator::nbFirst)->click();
    // Insert on the first row shows a blank row 0 marked "*", with Adams pushed to row 1.
    nav.button(DBNavigator::nbInsert)->click();
    settle();
    EXPECT_EQ(table->state(), State::Insert);
    EXPECT_EQ(grid.model()->rowCount(), 4);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(shown(0, "Last"), "");
    EXPECT_EQ(shown(1, "Last"), "Adams");
    EXPECT_EQ(grid.model()->headerData(0, Qt::Vertical).toString(), "*");
    QLineEdit* editor = openEditor(0, "houseid");
    ASSERT_NE(editor, nullptr);
    editor->setText("7");
    key(editor, Qt::Key_Return);
    // Last and First are set on the table directly. Aaron sorts before Adams, so after Post the
    // new row stays row 0.
    table->setValue("Last", "Aaron");
    table->setValue("First", "Hank");
    nav.button(DBNavigator::nbPost)->click();
    settle();
    EXPECT_EQ(stored("Last"), QStringList({"Aaron", "Adams", "Baker", "Clark"}));
    EXPECT_EQ(grid.currentIndex().row(), 0);

    // Delete asks first.
    dialogs.push("answer Cancel");
    nav.button(DBNavigator::nbDelete)->click();
    EXPECT_EQ(dialogs.texts(), QStringList({"Delete record?"}));
    EXPECT_EQ(table->recordCount(), 4);
    dialogs.push("answer OK");
    nav.button(DBNavigator::nbDelete)->click();
    settle();
    EXPECT_EQ(stored("Last"), QStringList({"Adams", "Baker", "Clark"}));
    EXPECT_EQ(grid.model()->rowCount(), 3);

    // An empty table: nothing to move to or delete.
    while (!table->isEmpty())
        table->deleteRecord();
    // Empty: insert, edit and refresh remain on; after close every button is off.
    EXPECT_EQ(buttonStates(), "0000101001");
    table->close();
    EXPECT_EQ(buttonStates(), "0000000000");
    settle();
    EXPECT_EQ(grid.model()->rowCount(), 0);

    // A read-only file: moving only.
    table->open();
    add("1", "Adams", "John");
    add("2", "Baker", "Ann");
    // Closed before chmod so the reopen sees the file as read-only. Only next, last and refresh
    // are then on, the cursor being on the first row.
    table->close();
    const QString file = env.drive('C') + "/Data/picture/Picture.db";
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
    table->open();
    EXPECT_EQ(buttonStates(), "0011000001");
    settle();
    dialogs.clear();
    // Editing a read-only table shows a message naming it read-only, opens no editor, and leaves
    // the table in Browse.
    grid.edit(cell(0, "Last"));
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts()[0].contains("read-only")) << dialogs.texts()[0].toStdString();
    EXPECT_EQ(grid.indexWidget(cell(0, "Last")), nullptr);
    EXPECT_EQ(table->state(), State::Browse);
}

TEST_F(GridTest, KeyboardAppendsInsertsAndDeletes)
{
    grid.setCurrentIndex(cell(2, "Last"));
    settle();
    // Down from the last row appends a new row in Insert. A second Down on that untouched row adds
    // no other, and Esc drops it and returns to row 2.
    key(&grid, Qt::Key_Down);  // past the last row: a new row
    EXPECT_EQ(table->state(), State::Insert);
    EXPECT_EQ(grid.model()->rowCount(), 4);
    EXPECT_EQ(grid.currentIndex().row(), 3);
    key(&grid, Qt::Key_Down);  // an untouched new row does not make another
    EXPECT_EQ(grid.model()->rowCount(), 4);
    key(&grid, Qt::Key_Escape);
    EXPECT_EQ(table->state(), State::Browse);
    EXPECT_EQ(grid.model()->rowCount(), 3);
    EXPECT_EQ(grid.currentIndex().row(), 2);

    grid.setCurrentIndex(cell(1, "Last"));
    settle();
    // Insert opens a new row at row 1, pushing Baker to row 2. Moving away from it while untouched
    // discards it without posting.
    key(&grid, Qt::Key_Insert);
    EXPECT_EQ(table->state(), State::Insert);
    EXPECT_EQ(grid.currentIndex().row(), 1);
    EXPECT_EQ(shown(2, "Last"), "Baker");
    grid.setCurrentIndex(cell(0, "Last"));  // leaving the untouched row drops it
    settle();
    EXPECT_EQ(table->state(), State::Browse);
    EXPECT_EQ(grid.model()->rowCount(), 3);
    EXPECT_EQ(table->textValue("Last"), "Adams");

    dialogs.push("answer OK");
    // Ctrl+Delete asks as the navigator does. OK deletes Adams, the current row, so Baker becomes
    // row 0.
    key(&grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(dialogs.texts(), QStringList({"Delete record?"}));
    EXPECT_EQ(stored("Last"), QStringList({"Baker", "Clark"}));
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(shown(0, "Last"), "Baker");
}

// A program that posts with the grid's signals held back (an import): a message shown meanwhile
// brings the grid up to the rows posted so far, as the event loop behind the box runs; the rows
// posted after it reach the grid when the controls are enabled again.
TEST_F(GridTest, HeldBackPostsReachTheGridBehindAMessageAndWhenEnabled)
{
    {
        // While quiet lives, posts do not reach the grid through its signals; leaving the scope
        // enables the controls again.
        db::ControlsDisabled quiet(table.get());
        add("4", "Dunn", "Al");
        add("5", "Eames", "Bo");
        settle();
        EXPECT_EQ(grid.model()->rowCount(), 3);
        // Showing the box runs an event loop; the grid catches up to rows 4 and 5, with the
        // current row on houseid 5.
        showMessage("Error Reading picdir.txt.");
        settle();
        EXPECT_EQ(grid.model()->rowCount(), 5);
        EXPECT_EQ(shown(grid.currentIndex().row(), "houseid"), "5");
        // Posted after the box, so the grid stays at 5 rows until the scope ends.
        add("6", "Fox", "Cy");
        settle();
        EXPECT_EQ(grid.model()->rowCount(), 5);
    }
    // The controls were enabled when quiet was destroyed; this settle brings in row 6, which
    // becomes current.
    settle();
    EXPECT_EQ(grid.model()->rowCount(), 6);
    EXPECT_EQ(shown(grid.currentIndex().row(), "houseid"), "6");
    EXPECT_EQ(dialogs.texts(), QStringList({"Error Reading picdir.txt."}));
}

TEST_F(GridTest, ManyPostsReachTheGridInOneUpdate)
{
    QElapsedTimer timer;
    timer.start();
    // 10,000 posts of houseid 1000 to 10999, with 97 repeating names. No ControlsDisabled is used;
    // the grid still reads nothing until events are processed.
    for (int i = 0; i < 10000; ++i)
        add(QString::number(1000 + i), QString("N%1").arg(i % 97), "X");
    const qint64 ms = timer.elapsed();
    // Nothing was read for the grid while the program posted.
    EXPECT_EQ(grid.model()->rowCount(), 3);
    settle();
    // One settle brings in all 10,003 rows. The current row matches the table's recNo and holds
    // the last key posted, 10999.
    EXPECT_EQ(grid.model()->rowCount(), 10003);
    EXPECT_EQ(grid.currentIndex().row(), table->recNo());
    EXPECT_EQ(shown(grid.currentIndex().row(), "houseid"), "10999");
    // The time is only printed, never asserted.
    std::printf("10,000 posts with a grid bound: %lld ms\n", static_cast<long long>(ms));
}

} // namespace
