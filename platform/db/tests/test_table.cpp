// Local tables on SQLite: files, definitions, the cursor, key searches, commits and the
// engine's alias configuration.
#include <plat/core/commitpoint.h>
#include <plat/core/errors.h>
#include <plat/core/ini.h>
#include <plat/db/table.h>
#include <plat/testkit/testenv.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <QSet>
#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace plat;
using db::DbError;
using db::FieldType;
using db::State;
using db::Table;

namespace {

class CoreApp : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char arg0[] = "test_table";
        static char* argv[] = {arg0, nullptr};
        app_ = new QCoreApplication(argc, argv);
    }
    void TearDown() override { delete app_; }

private:
    QCoreApplication* app_ = nullptr;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new CoreApp);

// The pictorial directory's table: the shape most programs use.
void defineDirectory(Table& t)
{
    t.fieldDefs() = {{"houseid", FieldType::String, 10, true}, {"line1", FieldType::String, 40, false},
                     {"line2", FieldType::String, 40, false},  {"line3", FieldType::String, 40, false},
                     {"line4", FieldType::String, 40, false},  {"Last", FieldType::String, 22, true},
                     {"First", FieldType::String, 22, true},   {"picid", FieldType::String, 22, false}};
    t.indexDefs() = {{"", {"houseid"}, true, true, false}, {"byName", {"Last;First"}, false, false, true}};
}

// Sizes and keywords as in the page-setup table.
void defineSetup(Table& t)
{
    t.fieldDefs() = {{"idPage", FieldType::Integer, 0, true}, {"Default", FieldType::String, 50, true},
                     {"Columns", FieldType::Integer, 0, false}, {"PicStretch", FieldType::Boolean, 0, false}};
    t.indexDefs() = {{"", {"idPage"}, true, true, false}};
}

void add(Table& t, const QString& id, const QString& last, const QString& first)
{
    t.append();
    t.setValue("houseid", id);
    t.setValue("Last", last);
    t.setValue("First", first);
    t.post();
}

QStringList column(Table& t, const QString& field)
{
    QStringList out;
    t.first();
    while (!t.eof()) {
        out << t.asString(field);
        t.next();
    }
    return out;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

class TableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        picture = env.drive('C') + "/Data/picture";
        QDir().mkpath(picture);
        db::engine::reload();
        db::engine::addStandardAlias("WexoPics", "C:\\Data\\picture\\", "Paradox");
    }

    std::unique_ptr<Table> directory(const QString& name = "Picture", bool create = true)
    {
        auto t = std::make_unique<Table>();
        t->setDatabaseName("WexoPics");
        t->setTableName(name);
        if (create) {
            defineDirectory(*t);
            t->createTable();
        }
        return t;
    }

    // A table holding the names of the search examples, opened on byName.
    std::unique_ptr<Table> names()
    {
        auto t = directory();
        t->open();
        add(*t, "3", "Young", "Zed");
        add(*t, "1", "Adams", "John");
        add(*t, "5", "smith", "Bob");
        add(*t, "2", "Smith", "Anna");
        add(*t, "4", "Smithers", "Al");
        t->setIndexName("byName");
        return t;
    }

    test::TestEnv env;
    QString picture;
};

TEST_F(TableTest, CreateOpenAndDescribe)
{
    auto t = directory();
    EXPECT_TRUE(t->exists());
    EXPECT_EQ(t->filePath(), "C:\\Data\\picture\\Picture.db");
    ASSERT_TRUE(QFile::exists(picture + "/Picture.db"));
    EXPECT_TRUE(readAll(picture + "/Picture.db").startsWith("SQLite format 3"));

    // A fresh component finds the table by a name of another case, with or without ".db".
    for (const QString name : {"picture", "PICTURE.DB", "Picture.db"}) {
        SCOPED_TRACE(name.toStdString());
        Table u;
        u.setDatabaseName("wexopics");
        u.setTableName(name);
        EXPECT_TRUE(u.exists());
        u.open();
        EXPECT_EQ(u.state(), State::Browse);
        ASSERT_EQ(u.fields().size(), 8);
        EXPECT_EQ(u.fields()[5].name, "Last");
        EXPECT_EQ(u.fields()[5].size, 22);
        EXPECT_TRUE(u.fields()[6].required);
        EXPECT_EQ(u.indexDefs().size(), 2);
        EXPECT_EQ(u.indexDefs()[1].fields, QStringList({"Last", "First"}));
        EXPECT_TRUE(u.isEmpty());
        EXPECT_EQ(u.recNo(), -1);
        EXPECT_TRUE(u.eof() && u.bof());
    }
    EXPECT_EQ(QDir(picture).entryList(QDir::Files), QStringList({"Picture.db"}));

    Table missing;
    missing.setDatabaseName("WexoPics");
    missing.setTableName("Other");
    EXPECT_FALSE(missing.exists());
    try {
        missing.open();
        FAIL() << "opened a missing table";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::NotFound);
        EXPECT_TRUE(e.message().contains("Other.db")) << e.message().toStdString();
    }

    Table unknown;
    unknown.setDatabaseName("NoSuchAlias");
    unknown.setTableName("Picture");
    EXPECT_FALSE(unknown.exists());
    EXPECT_THROW(unknown.open(), DbError);
}

TEST_F(TableTest, KeywordFieldsRoundTripAndRollbackJournal)
{
    db::engine::addStandardAlias("PageDim", "C:\\Data\\", "Paradox");
    Table t;
    t.setDatabaseName("PageDim");
    t.setTableName("PageDM.DB");
    defineSetup(t);
    t.createTable();
    t.open();
    t.append();
    t.setValue("idPage", 1);
    t.setValue("Default", "Picture.db");
    t.setValue("Columns", "4");
    t.setValue("PicStretch", true);
    t.post();
    db::commitAll();
    EXPECT_FALSE(QFile::exists(env.drive('C') + "/Data/PageDM.DB-wal"));
    EXPECT_FALSE(QFile::exists(env.drive('C') + "/Data/PageDM.DB-journal"));
    t.close();

    t.open();
    EXPECT_EQ(t.asInteger("idPage"), 1);
    EXPECT_EQ(t.textValue("default"), "Picture.db");
    EXPECT_EQ(t.asInteger("Columns"), 4);
    EXPECT_TRUE(t.asBoolean("PicStretch"));
    EXPECT_EQ(t.asString("PicStretch"), "True");
    t.edit();
    EXPECT_THROW(t.setValue("Columns", "four"), ConvertError);
    EXPECT_THROW(t.setValue("NoField", 1), DbError);
    t.setValue("Columns", QVariant());
    t.post();
    try {
        t.asInteger("Columns");
        FAIL() << "blank read as a number";
    } catch (const ConvertError& e) {
        EXPECT_EQ(e.message(), "Could not convert variant of type (Null) into type (Integer)");
    }
    t.close();

    QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "raw");
    raw.setDatabaseName(env.drive('C') + "/Data/PageDM.DB");
    ASSERT_TRUE(raw.open());
    {
        QSqlQuery q(raw);
        ASSERT_TRUE(q.exec("PRAGMA journal_mode"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "delete");
    }
    raw.close();
    raw = QSqlDatabase();
    QSqlDatabase::removeDatabase("raw");
}

TEST_F(TableTest, FilesThatAreNotTablesAreRefusedUntouched)
{
    QByteArray foreignDb;
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "foreign");
        raw.setDatabaseName(picture + "/foreign.db");
        raw.open();
        QSqlQuery(raw).exec("CREATE TABLE t(a)");
        raw.close();
    }
    QSqlDatabase::removeDatabase("foreign");
    foreignDb = readAll(picture + "/foreign.db");

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"random.db", QByteArray(4096, '\x5a')},
        {"empty.db", QByteArray()},
        {"old.db", QByteArray::fromHex("0008000000000000020003000000") + QByteArray(2030, '\0')},
        {"Thumbs.db", QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(1024, '\x01')},
        {"foreign.db", foreignDb},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env.writeFile(picture + "/" + c.name, c.bytes);
        auto t = directory(c.name, false);
        try {
            t->open();
            FAIL() << "opened a file that is not a table";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::NotATable);
            EXPECT_EQ(e.message(), QString(c.name) + " is not a table file.");
        }
        EXPECT_FALSE(t->active());
        EXPECT_EQ(readAll(picture + "/" + c.name), c.bytes);
    }
}

TEST_F(TableTest, ReadOnlyFileOpensReadOnly)
{
    {
        auto t = directory();
        t->open();
        add(*t, "1", "Adams", "John");
    }
    const QString file = picture + "/Picture.db";
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
    const QByteArray before = readAll(file);

    auto t = directory("Picture", false);
    t->open();
    EXPECT_TRUE(t->readOnly());
    EXPECT_FALSE(t->canModify());
    EXPECT_EQ(t->textValue("Last"), "Adams");
    for (const auto& action : std::vector<std::function<void()>>{
             [&] { t->edit(); }, [&] { t->append(); }, [&] { t->deleteRecord(); }}) {
        try {
            action();
            FAIL() << "changed a read-only table";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::ReadOnly);
            EXPECT_TRUE(e.message().contains("read-only")) << e.message().toStdString();
        }
        EXPECT_EQ(t->state(), State::Browse);
    }
    // Re-creating over it is refused as well.
    t->close();
    defineDirectory(*t);
    EXPECT_THROW(t->createTable(), DbError);
    EXPECT_EQ(readAll(file), before);
}

TEST_F(TableTest, ValuesAreCutToWidthAndBlankIsNull)
{
    auto t = directory();
    t->open();
    t->append();
    t->setValue("houseid", "12345678901234");
    t->setValue("Last", QString(30, 'L'));
    t->setValue("First", "Ann");
    t->setValue("line1", "");
    t->setValue("Line2", "second");
    t->post();
    db::commitAll();
    t->close();
    t->open();
    EXPECT_EQ(t->textValue("houseid"), "1234567890");
    EXPECT_EQ(t->textValue("Last"), QString(22, 'L'));
    EXPECT_EQ(t->textValue("line2"), "second");
    EXPECT_TRUE(t->isNull("line1"));
    EXPECT_TRUE(t->isNull("picid"));
    EXPECT_EQ(t->asString("line1"), "");
    EXPECT_FALSE(t->value("line1").isValid());
    try {
        t->textValue("picid");
        FAIL() << "blank read as text";
    } catch (const ConvertError& e) {
        EXPECT_EQ(e.message(), "Could not convert variant of type (Null) into type (String)");
    }
}

// Field names reach the cursor as literals, as text built afresh for every call (whose memory the
// next name may take over) and in any case; more spellings than the cursor remembers still find
// their fields, and a name of no field still fails.
TEST_F(TableTest, FieldNamesFoundHoweverTheyAreSpelled)
{
    auto t = directory();
    t->open();
    const QStringList names = {"houseid", "Line1", "LINE2", "line3", "lInE4", "Last", "first", "PicId"};
    for (int row = 0; row < 3; ++row) {
        t->append();
        for (int k = 0; k < names.size(); ++k) {
            // A fresh copy each time, in a spelling of its own every few rows.
            const QString name = row == 1 ? QString::fromLatin1(names[k].toUpper().toLatin1())
                                          : QString::fromLatin1(names[k].toLatin1());
            t->setValue(name, QString("%1-%2").arg(row).arg(k));
        }
        t->post();
    }
    t->first();
    for (int k = 0; k < names.size(); ++k) {
        EXPECT_EQ(t->asString(names[k]), QString("0-%1").arg(k));
        EXPECT_EQ(t->asString(QString::fromLatin1(names[k].toLower().toLatin1())), QString("0-%1").arg(k));
    }
    for (int n = 0; n < 70; ++n) {  // more spellings than the cursor remembers
        QString odd = names[n % names.size()];
        for (int c = 0; c < odd.size(); ++c)
            if ((n >> (c % 6)) & 1)
                odd[c] = odd[c].isUpper() ? odd[c].toLower() : odd[c].toUpper();
        EXPECT_EQ(t->asString(odd), QString("0-%1").arg(n % names.size())) << odd.toStdString();
    }
    EXPECT_THROW(t->value("Line5"), DbError);
    EXPECT_THROW(t->value(QString::fromLatin1("line")), DbError);
}

TEST_F(TableTest, MissingRequiredValueNamesTheField)
{
    auto t = directory();
    t->open();
    const struct {
        const char* id;
        const char* last;
        const char* first;
        const char* missing;
    } cases[] = {{"", "Adams", "John", "houseid"}, {"1", "", "John", "Last"}, {"1", "Adams", "", "First"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        t->append();
        t->setValue("houseid", c.id);
        t->setValue("Last", c.last);
        t->setValue("First", c.first);
        try {
            t->post();
            FAIL() << "posted without a required value";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::RequiredField);
            EXPECT_EQ(e.message(), QString("Field '%1' must have a value.").arg(c.missing));
        }
        EXPECT_EQ(t->state(), State::Insert);
        t->cancel();
    }
    EXPECT_EQ(t->recordCount(), 0);
}

TEST_F(TableTest, KeyViolationKeepsTheRowsPostedBefore)
{
    auto t = directory();
    t->open();
    add(*t, "1", "Adams", "John");
    add(*t, "2", "Baker", "Ann");
    t->append();
    t->setValue("houseid", "1");
    t->setValue("Last", "Clark");
    t->setValue("First", "Eve");
    try {
        t->post();
        FAIL() << "duplicate key posted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::KeyViolation);
        EXPECT_EQ(e.message(), "Key violation.");
    }
    EXPECT_EQ(t->state(), State::Insert);
    t->cancel();
    // The batch goes on after the failure.
    add(*t, "3", "Clark", "Eve");
    // Changing a key to one that exists fails the same way.
    ASSERT_TRUE(t->findKey({"2"}));
    t->edit();
    t->setValue("houseid", "3");
    EXPECT_THROW(t->post(), DbError);
    t->cancel();

    // Another connection sees nothing until the batch is committed.
    auto other = directory("Picture", false);
    other->open();
    EXPECT_EQ(other->recordCount(), 0);
    other->close();
    db::commitAll();
    other->open();
    EXPECT_EQ(column(*other, "houseid"), QStringList({"1", "2", "3"}));
}

TEST_F(TableTest, PostedRowsSurviveCloseAndReopen)
{
    auto t = directory();
    t->open();
    for (int i = 0; i < 2000; ++i)
        add(*t, QString::number(i), QString("Name%1").arg(i % 7), "X");
    t->close(); // commits
    t->open();
    EXPECT_EQ(t->recordCount(), 2000);
    t->setIndexName("byName");
    t->first();
    EXPECT_EQ(t->textValue("Last"), "Name0");
    EXPECT_EQ(t->textValue("houseid"), "0");
}

// Text is stored as the UTF-8 that QString::toUtf8 writes, whatever the text before it in the same
// field left in the post's buffers: longer and shorter values, one to four bytes a character, and
// half a surrogate pair (cut off by the field's width), which becomes "?".
TEST_F(TableTest, TextIsStoredAsItsUtf8RowAfterRow)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QStringList lines = {
        "Members: Robert & Linda", "Al", QString::fromUtf8("M\xC3\xBCller \xE2\x82\xAC 12"),
        QString::fromUtf8("\xE6\x9D\xB1\xE4\xBA\xAC"), emoji + " and " + emoji,
        QString(39, 'x') + emoji, QString(QChar(0xDC00)) + "lone", ""};
    auto t = directory();
    t->open();
    for (int i = 0; i < lines.size(); ++i) {
        t->append();
        t->setValue("houseid", QString::number(i));
        t->setValue("Last", "L");
        t->setValue("First", "F");
        t->setValue("line1", lines[i]);
        t->post();
    }
    t->close();

    QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "raw");
    raw.setDatabaseName(picture + "/Picture.db");
    ASSERT_TRUE(raw.open());
    {
        QSqlQuery q(raw);
        ASSERT_TRUE(q.exec("SELECT \"f1\", hex(\"f2\"), \"f2\" IS NULL FROM \"lum_data\" ORDER BY rowid"));
        for (const QString& line : lines) {
            ASSERT_TRUE(q.next());
            SCOPED_TRACE(q.value(0).toString().toStdString());
            if (line.isEmpty()) {
                EXPECT_TRUE(q.value(2).toBool());
                continue;
            }
            EXPECT_EQ(q.value(1).toString().toStdString(), line.left(40).toUtf8().toHex().toUpper().toStdString());
        }
        EXPECT_FALSE(q.next());
    }
    raw.close();
    raw = QSqlDatabase();
    QSqlDatabase::removeDatabase("raw");

    t->open();
    t->first();
    EXPECT_EQ(t->asString("line1"), lines[0]);
    t->moveTo(2);
    EXPECT_EQ(t->asString("line1"), lines[2]);
    t->moveTo(6);
    EXPECT_EQ(t->asString("line1"), "?lone");
}

// With its controls disabled a cursor holds its signals back: each that waited comes once at a
// commit point (before a message) and once more, if it waited again, when the controls are
// enabled; the calls nest, and afterwards every change signals again at once.
TEST_F(TableTest, DisabledControlsHearOfChangesAtCommitPointsAndWhenEnabled)
{
    auto t = directory();
    t->open();
    int state = 0, layout = 0, current = 0;
    QObject::connect(t.get(), &Table::stateChanged, [&] { ++state; });
    QObject::connect(t.get(), &Table::layoutReset, [&] { ++layout; });
    QObject::connect(t.get(), &Table::currentChanged, [&] { ++current; });
    auto counts = [&] { return std::vector<int>{state, layout, current}; };
    auto reset = [&] { state = layout = current = 0; };

    t->disableControls();
    t->disableControls();
    for (int i = 0; i < 3; ++i)
        add(*t, QString::number(i), "Last", "First");
    EXPECT_EQ(counts(), std::vector<int>({0, 0, 0}));
    plat::commitPoint();
    EXPECT_EQ(counts(), std::vector<int>({1, 1, 1}));
    plat::commitPoint();  // nothing waited since
    EXPECT_EQ(counts(), std::vector<int>({1, 1, 1}));

    reset();
    t->findKey({"1"});
    t->enableControls();  // still disabled once
    EXPECT_EQ(counts(), std::vector<int>({0, 0, 0}));
    t->enableControls();
    EXPECT_EQ(counts(), std::vector<int>({0, 0, 1}));
    EXPECT_EQ(t->textValue("houseid"), "1");

    reset();
    t->edit();
    t->setValue("Last", "Other");
    EXPECT_EQ(counts(), std::vector<int>({1, 0, 2}));
    t->cancel();
    t->enableControls();  // one too many: no effect
    EXPECT_EQ(t->state(), State::Browse);

    // A cursor destroyed while its controls are disabled is forgotten by the commit points.
    auto other = directory("Other");
    other->open();
    other->disableControls();
    other.reset();
    plat::commitPoint();
    db::commitAll();
    EXPECT_EQ(t->recordCount(), 3);
}

TEST_F(TableTest, FindKeyAndFindNearestFollowTheIndex)
{
    auto t = names();
    ASSERT_EQ(column(*t, "Last"), QStringList({"Adams", "Smith", "smith", "Smithers", "Young"}));

    const struct {
        QVariantList keys;
        const char* id;     // current row after findNearest
    } nearest[] = {
        {{"sm"}, "2"},           // partial key, compared without regard to case
        {{"SMITH"}, "2"},        // ties in byName are ordered by house id
        {{"smith", "b"}, "5"},   // second key field
        {{"Smithe"}, "4"},
        {{"zz"}, "3"},           // sorts after everything: the last row
        {{""}, "1"},             // empty text: the first row
        {{"A"}, "1"},
    };
    for (const auto& c : nearest) {
        SCOPED_TRACE(c.keys.value(0).toString().toStdString());
        t->last();
        t->findNearest(c.keys);
        EXPECT_EQ(t->textValue("houseid"), c.id);
    }

    const struct {
        QVariantList keys;
        bool found;
        const char* id;     // current row after findKey (unchanged when not found)
    } exact[] = {
        {{"SMITHERS"}, true, "4"},
        {{"Smith", "ANNA"}, true, "2"},
        {{"Smit"}, false, "3"},
        {{"Young", "Zeb"}, false, "3"},
    };
    for (const auto& c : exact) {
        SCOPED_TRACE(c.keys.value(0).toString().toStdString());
        t->last();
        EXPECT_EQ(t->findKey(c.keys), c.found);
        EXPECT_EQ(t->textValue("houseid"), c.id);
    }

    // The primary index compares exactly, as text.
    t->setIndexName("");
    EXPECT_TRUE(t->findKey({"4"}));
    EXPECT_EQ(t->textValue("Last"), "Smithers");
    EXPECT_FALSE(t->findKey({"04"}));
    EXPECT_EQ(t->textValue("Last"), "Smithers");
    t->findNearest({"35"});
    EXPECT_EQ(t->textValue("houseid"), "4");
    EXPECT_THROW(t->findKey({"1", "2"}), DbError);
}

// Row after row, as an update from an export does: search a key, read it back, append what is
// missing. A search reads back the row as stored (its case, its later edits), and the count
// follows every post and delete while the batch stays uncommitted until the commit point.
TEST_F(TableTest, SearchReadBackAndAppendRowAfterRow)
{
    auto t = names();
    ASSERT_TRUE(t->findKey({"SMITHERS"}));
    EXPECT_EQ(t->textValue("Last"), "Smithers");
    EXPECT_EQ(t->textValue("First"), "Al");
    t->edit();
    t->setValue("Last", "Smythe");
    t->post();
    EXPECT_EQ(t->textValue("Last"), "Smythe");
    ASSERT_TRUE(t->findKey({"smythe"}));
    EXPECT_EQ(t->textValue("Last"), "Smythe");
    t->deleteRecord();
    EXPECT_FALSE(t->findKey({"Smythe"}));
    EXPECT_NE(t->textValue("Last"), "Smythe");
    EXPECT_EQ(t->recordCount(), 4);

    t->setIndexName("");
    int added = 0;
    for (int i = 0; i < 20; ++i) {
        const QString id = QString::number(i);
        if (t->findKey({id}) && t->asString("houseid") == id)
            continue;
        add(*t, id, "New", "Row");
        ++added;
        EXPECT_EQ(t->recordCount(), 4 + added);
    }
    EXPECT_EQ(added, 16);   // 1, 2, 3 and 5 were there; 4 was deleted
    // The same kind of search again once the order has changed away and back.
    t->setIndexName("byName");
    t->setIndexName("");
    ASSERT_TRUE(t->findKey({"7"}));
    EXPECT_EQ(t->asString("houseid"), "7");

    auto other = directory("Picture", false);
    other->open();
    EXPECT_EQ(other->recordCount(), 5);   // as committed before the delete
    other->close();
    db::commitAll();
    other->open();
    EXPECT_EQ(other->recordCount(), 20);
    EXPECT_EQ(column(*t, "houseid").size(), 20);
}

TEST_F(TableTest, CursorOrderEditsAndDeletes)
{
    auto t = names();
    t->setIndexName("");
    EXPECT_EQ(column(*t, "houseid"), QStringList({"1", "2", "3", "4", "5"}));
    ASSERT_TRUE(t->findKey({"4"}));
    t->setIndexName("byName");
    EXPECT_EQ(t->textValue("houseid"), "4");  // a new order keeps the current row
    EXPECT_EQ(t->recNo(), 3);
    EXPECT_THROW(t->setIndexName("byStreet"), DbError);

    // After a post the posted row is current at its new place.
    t->first();
    t->edit();
    t->setValue("Last", "Zimmer");
    t->post();
    EXPECT_EQ(t->textValue("houseid"), "1");
    EXPECT_EQ(t->recNo(), 4);
    EXPECT_EQ(column(*t, "houseid"), QStringList({"2", "5", "4", "3", "1"}));

    // Moving away from a changed record posts it; an untouched new record is dropped.
    t->moveTo(1);
    t->edit();
    t->setValue("line1", "moved away");
    t->next();
    EXPECT_EQ(t->state(), State::Browse);
    t->prior();
    EXPECT_EQ(t->textValue("line1"), "moved away");
    t->append();
    t->first();
    EXPECT_EQ(t->recordCount(), 5);

    // A cancelled insert returns to the row it started from.
    t->moveTo(2);
    t->insert();
    EXPECT_EQ(t->insertRow(), 2);
    t->cancel();
    EXPECT_EQ(t->textValue("houseid"), "4");

    // Delete keeps the position; the others keep their order.
    t->deleteRecord();
    EXPECT_EQ(t->textValue("houseid"), "3");
    EXPECT_EQ(column(*t, "houseid"), QStringList({"2", "5", "3", "1"}));
    t->last();
    t->deleteRecord();
    EXPECT_EQ(t->textValue("houseid"), "3");

    // Edit on an empty table starts a new record.
    while (!t->isEmpty())
        t->deleteRecord();
    EXPECT_TRUE(t->eof() && t->bof());
    t->edit();
    EXPECT_EQ(t->state(), State::Insert);
    t->cancel();
}

TEST_F(TableTest, EngineAliasesAreSavedWholeAndReloaded)
{
    const QString ini = env.configDir() + "/engine.ini";
    EXPECT_TRUE(db::engine::aliasExists("wexopics"));   // in memory only so far
    EXPECT_EQ(db::engine::aliasPath("WEXOPICS"), "C:\\Data\\picture\\");
    db::engine::setAliasParams("Remote", {{"Driver", "MYSQL"}, {"Server", "127.0.0.1"}, {"Port", "3307"},
                                          {"Database", "church"}, {"User", "u"}, {"Password", "p"}});
    // Another program saved its own alias meanwhile.
    IniFile(ini).writeString("Other", "Driver", "PARADOX");
    IniFile(ini).writeString("Other", "Path", "D:\\Elsewhere");
    db::engine::saveConfig();

    EXPECT_FALSE(QFile::exists(ini + ".tmp" + QString::number(QCoreApplication::applicationPid())));
    IniFile file(ini);
    EXPECT_EQ(file.readSections(), QStringList({"Other", "WexoPics", "Remote"}));
    EXPECT_EQ(file.readString("WexoPics", "Driver", ""), "PARADOX");
    EXPECT_EQ(file.readString("WexoPics", "Path", ""), "C:\\Data\\picture\\");
    EXPECT_EQ(file.readString("Remote", "Port", ""), "3307");

    db::engine::reload();
    EXPECT_TRUE(db::engine::aliasExists("Other"));
    EXPECT_EQ(db::engine::aliasPath("wexopics"), "C:\\Data\\picture\\");
    EXPECT_EQ(db::engine::aliasParams("Remote").value("Database"), "church");
    EXPECT_FALSE(db::engine::aliasExists("Missing"));
    EXPECT_TRUE(db::engine::aliasParams("Missing").isEmpty());

    // Replacing an alias keeps one section.
    db::engine::addStandardAlias("WEXOPICS", "C:\\Church\\picture\\", "Paradox");
    db::engine::saveConfig();
    db::engine::reload();
    EXPECT_EQ(IniFile(ini).readSections(), QStringList({"Other", "WexoPics", "Remote"}));
    EXPECT_EQ(db::engine::aliasPath("WexoPics"), "C:\\Church\\picture\\");

    // A configuration folder that cannot be written fails clearly.
    ASSERT_EQ(::chmod(QFile::encodeName(env.configDir()).constData(), 0555), 0);
    db::engine::addStandardAlias("Third", "C:\\Third\\", "Paradox");
    if (::geteuid() != 0) {
        EXPECT_THROW(db::engine::saveConfig(), Error);
    }
    ::chmod(QFile::encodeName(env.configDir()).constData(), 0755);
}

} // namespace

// A table several times larger than the rows read at first: the cursor must find every row
// where a fully read order would have it, whichever way it gets there.
TEST_F(TableTest, LargeTableCursorMatchesSortedList)
{
    struct Row {
        QString last, first, id;
    };
    std::vector<Row> model;
    auto sortModel = [&] {
        std::sort(model.begin(), model.end(), [](const Row& a, const Row& b) {
            const int c = QString::compare(a.last, b.last, Qt::CaseInsensitive);
            if (c != 0)
                return c < 0;
            const int f = QString::compare(a.first, b.first, Qt::CaseInsensitive);
            return f != 0 ? f < 0 : a.id < b.id;
        });
    };
    auto rowOf = [&](const QString& id) {
        for (size_t i = 0; i < model.size(); ++i)
            if (model[i].id == id)
                return int(i);
        return -1;
    };

    auto t = directory();
    t->open();
    for (int i = 0; i < 1500; ++i) {
        QString last = QStringLiteral("N%1").arg((i * 37 + 100) % 211, 3, 10, QLatin1Char('0'));
        if (i % 5 == 0)
            last = last.toLower();  // the index ignores case
        const Row r{last, QStringLiteral("F%1").arg(i % 3), QString::number(i)};
        add(*t, r.id, r.last, r.first);
        model.push_back(r);
    }
    sortModel();
    t->close();

    // Each step names an operation and the row it should land on (by position in the model).
    enum Op { First, Next, Prior, Last, MoveTo, FindKey, FindNearest, Goto, EditLast, Delete, Append, Reopen };
    struct Step {
        Op op;
        int row;          // operand: row to move to / find / go to
        QString text;     // new Last for EditLast and Append, key for FindNearest
    };
    // Opened in houseid order, the cursor stays on the first row by houseid, somewhere in
    // the middle of the rows by name.
    auto reopen = [&] {
        t->setIndexName("");
        t->close();
        t->open();
        t->setIndexName("byName");
        QString firstId = model.front().id;
        for (const Row& r : model)
            firstId = std::min(firstId, r.id);
        return rowOf(firstId);
    };
    int expected = reopen();
    ASSERT_EQ(t->recNo(), expected);
    ASSERT_EQ(t->recordCount(), 1500);

    const std::vector<Step> steps = {
        {First, 0, {}},        {Next, 0, {}},       {MoveTo, 700, {}},   {Prior, 0, {}},
        {Last, 0, {}},         {Reopen, 0, {}},     {FindKey, 1200, {}}, {Next, 0, {}},
        {Reopen, 0, {}},       {Goto, 1400, {}},    {Reopen, 0, {}},     {FindNearest, 0, "N150"},
        {Reopen, 0, {}},       {MoveTo, 900, {}},   {Delete, 0, {}},     {MoveTo, 100, {}},
        {Delete, 0, {}},       {Reopen, 0, {}},     {Goto, 1300, {}},    {EditLast, 0, "A000"},
        {MoveTo, 20, {}},      {EditLast, 0, "Z999"}, {Reopen, 0, {}},   {Append, 0, "N100"},
        {Reopen, 0, {}},       {Last, 0, {}},       {Delete, 0, {}},     {Reopen, 0, {}},
        {MoveTo, 5000, {}},    {Delete, 0, {}},
    };
    for (size_t s = 0; s < steps.size(); ++s) {
        const Step& st = steps[s];
        SCOPED_TRACE(testing::Message() << "step " << s);
        switch (st.op) {
        case First: t->first(); expected = 0; break;
        case Last: t->last(); expected = int(model.size()) - 1; break;
        case Next:
            // Walk to the end, checking every row on the way.
            while (true) {
                ASSERT_EQ(t->textValue("houseid"), model[expected].id);
                t->next();
                if (t->eof())
                    break;
                ++expected;
                ASSERT_EQ(t->recNo(), expected);
            }
            EXPECT_EQ(expected, int(model.size()) - 1);
            break;
        case Prior:
            while (true) {
                ASSERT_EQ(t->textValue("houseid"), model[expected].id);
                t->prior();
                if (t->bof())
                    break;
                --expected;
                ASSERT_EQ(t->recNo(), expected);
            }
            EXPECT_EQ(expected, 0);
            break;
        case MoveTo:
            t->moveTo(st.row);
            expected = std::min(st.row, int(model.size()) - 1);
            break;
        case FindKey:
            ASSERT_TRUE(t->findKey({model[st.row].last.toUpper(), model[st.row].first}));
            // The first of the rows with that name.
            expected = st.row;
            while (expected > 0 && QString::compare(model[expected - 1].last, model[st.row].last, Qt::CaseInsensitive) == 0
                   && model[expected - 1].first == model[st.row].first)
                --expected;
            break;
        case FindNearest:
            t->findNearest({st.text});
            expected = 0;
            while (QString::compare(model[expected].last, st.text, Qt::CaseInsensitive) < 0)
                ++expected;
            break;
        case Goto:
            ASSERT_TRUE(t->gotoRecordId(t->recordIdAt(st.row)));
            expected = st.row;
            break;
        case EditLast: {
            const QString id = model[expected].id;
            t->edit();
            t->setValue("Last", st.text);
            t->post();
            model[expected].last = st.text;
            sortModel();
            expected = rowOf(id);
            break;
        }
        case Delete:
            t->deleteRecord();
            model.erase(model.begin() + expected);
            expected = std::min(expected, int(model.size()) - 1);
            break;
        case Append: {
            const Row r{st.text, "F9", "new" + QString::number(s)};
            add(*t, r.id, r.last, r.first);
            model.push_back(r);
            sortModel();
            expected = rowOf(r.id);
            break;
        }
        case Reopen: expected = reopen(); break;
        }
        ASSERT_EQ(t->recordCount(), int(model.size()));
        ASSERT_EQ(t->recNo(), expected);
        ASSERT_EQ(t->textValue("houseid"), model[expected].id);
        ASSERT_EQ(t->recordIdAt(expected), t->recordId());
    }

    // The whole order still matches, read front to back after the changes.
    QStringList ids;
    for (const Row& r : model)
        ids << r.id;
    EXPECT_EQ(column(*t, "houseid"), ids);
}

// Another cursor saving rows while this one has read only the first rows of the order: the
// walk still meets every row once.
TEST_F(TableTest, LargeTableWalkSurvivesAnotherCursorsChanges)
{
    auto t = directory();
    t->open();
    for (int i = 0; i < 1000; ++i)
        add(*t, QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), "Name", "F");
    t->close();
    t->open();
    t->next();
    EXPECT_EQ(t->recNo(), 1);

    auto other = directory("Picture", false);
    other->open();
    add(*other, "0000a", "Early", "F");  // sorts among the rows already read
    add(*other, "9999", "Late", "F");
    other->close();

    QSet<QString> seen;
    t->first();
    while (!t->eof()) {
        EXPECT_FALSE(seen.contains(t->textValue("houseid"))) << t->textValue("houseid").toStdString();
        seen.insert(t->textValue("houseid"));
        t->next();
    }
    // The new rows may show now or after a refresh; the old ones all show once.
    EXPECT_EQ(seen.size(), t->recordCount());
    for (int i = 0; i < 1000; ++i)
        EXPECT_TRUE(seen.contains(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')))) << i;
    t->refresh();
    EXPECT_EQ(t->recordCount(), 1002);
}
