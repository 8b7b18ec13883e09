// The SQL alias connection and the query object's live-result rule, against the MariaDB test
// server (the ctest fixture mariadb), on the roster tables of the test peers: one database with
// their keys, one with the same tables without any key.
#include <plat/db/sqldb.h>
#include <plat/testkit/mariadb.h>
#include <plat/testkit/testenv.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace plat::db;

namespace {

class CoreApp : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char arg0[] = "test_sqldb";
        static char* argv[] = {arg0, nullptr};
        app_ = new QCoreApplication(argc, argv);
    }
    void TearDown() override
    {
        databases.reset();
        delete app_;
    }

    struct Databases : plat::test::TestDatabases {
        QString keyed, nokey;
        Databases() : TestDatabases(QStringLiteral("sq"))
        {
            const QString peers = qEnvironmentVariable("LUM_SOURCE_DIR") + QStringLiteral("/tests/peers/");
            keyed = create(peers + QStringLiteral("roster_schema.sql"), QStringLiteral("k"));
            nokey = create(peers + QStringLiteral("roster_schema_nokey.sql"), QStringLiteral("n"));
        }
        QMap<QString, QString> alias(const QString& database) const { return server().alias(database); }
    };
    static inline std::unique_ptr<Databases> databases;

private:
    QCoreApplication* app_ = nullptr;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new CoreApp);

// A temporary platform with the engine aliases WexoSql (keyed tables), NoKeySql (keyless
// tables) and DeadSql (a closed port), and empty tables.
class SqlDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!CoreApp::databases)
            CoreApp::databases = std::make_unique<CoreApp::Databases>();
        db = CoreApp::databases.get();
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        env = std::make_unique<plat::test::TestEnv>();
        engine::reload();
        engine::setAliasParams(QStringLiteral("WexoSql"), db->alias(db->keyed));
        engine::setAliasParams(QStringLiteral("NoKeySql"), db->alias(db->nokey));
        auto dead = db->alias(db->keyed);
        dead[QStringLiteral("Port")] = QStringLiteral("1");
        engine::setAliasParams(QStringLiteral("DeadSql"), dead);
        for (const QString& d : {db->keyed, db->nokey}) {
            db->exec(d, QStringLiteral("DELETE FROM assembly"));
            db->exec(d, QStringLiteral("DELETE FROM churches"));
        }
    }

    void connect(const QString& alias = QStringLiteral("WexoSql"))
    {
        conn.setAliasName(alias);
        conn.open();
    }

    // The connection attempts the server took since the last call, not counting the calls' own
    // (0 at the first call). A frozen server takes the attempts made meanwhile once it thaws, so
    // this counts how often a client waited out a connect bound.
    qint64 newConnectionAttempts()
    {
        const qint64 now = plat::test::connectionsTaken(db->server());
        const qint64 attempts = taken < 0 ? 0 : now - taken - 1;
        taken = now;
        return attempts;
    }

    CoreApp::Databases* db = nullptr;
    std::unique_ptr<plat::test::TestEnv> env;
    SqlDatabase conn;
    qint64 taken = -1;
};

struct RestoreLimits {
    ~RestoreLimits() { resetSqlLimits(); }
};

} // namespace

TEST_F(SqlDbTest, AliasesThatCannotConnect)
{
    plat::db::engine::setAliasParams("Folder", {{"Driver", "PARADOX"}, {"Path", "C:\\Data"}});
    auto wrong = db->alias(db->keyed);
    wrong["Password"] = "not-the-password";
    plat::db::engine::setAliasParams("WrongPw", wrong);
    for (const char* alias : {"NoSuchAlias", "", "Folder", "WrongPw", "DeadSql"}) {
        SCOPED_TRACE(alias);
        SqlDatabase c;
        c.setAliasName(QString::fromLatin1(alias));
        EXPECT_THROW(c.open(), DbError);
        EXPECT_FALSE(c.connected());
    }
    // The alias section is matched without regard to the case of its keys.
    auto lower = db->alias(db->keyed);
    QMap<QString, QString> mixed;
    for (auto it = lower.cbegin(); it != lower.cend(); ++it)
        mixed.insert(it.key().toLower(), it.value());
    plat::db::engine::setAliasParams("Mixed", mixed);
    SqlDatabase c;
    c.setAliasName("Mixed");
    EXPECT_NO_THROW(c.open());
}

TEST_F(SqlDbTest, LiveOnlyForOneTableWithItsKeyInTheResult)
{
    connect();
    SqlQuery q(&conn);
    q.setRequestLive(true);
    struct Case {
        const char* sql;
        bool live;
    } cases[] = {
        {"Select * from assembly where id_people = 'x'", true},
        {"select * from churches order by city", true},
        {"Select id_church, city from churches", true},
        {"Select ID_CHURCH, City from churches", true},              // names as spelled
        {"Select city from churches", false},                       // key not in the result
        {"Select count(*) from assembly", false},
        {"Select * from assembly a join churches c on a.id_church = c.id_church", false},
        {"Select distinct * from churches", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        q.setSql(QString::fromLatin1(c.sql));
        q.open();
        EXPECT_EQ(q.canModify(), c.live);
    }
    q.setRequestLive(false);
    q.setSql("Select * from churches");
    q.open();
    EXPECT_FALSE(q.canModify());
    EXPECT_THROW(q.edit(), DbError);

    SqlDatabase nokey;
    nokey.setAliasName("NoKeySql");
    nokey.open();
    SqlQuery k(&nokey);
    k.setRequestLive(true);
    k.setSql("Select * from churches");
    k.open();
    EXPECT_FALSE(k.canModify());
}

TEST_F(SqlDbTest, EditPostAndTheFieldRules)
{
    connect();
    db->exec(db->keyed, "INSERT INTO churches (id_church, city, delegates) VALUES ('C1', 'Old', 5)");
    SqlQuery q(&conn);
    q.setRequestLive(true);
    q.setSql("Select * from churches where id_church = ?", {QStringLiteral("C1")});
    q.open();
    ASSERT_TRUE(q.canModify());
    EXPECT_THROW(q.post(), DbError);                      // not editing
    EXPECT_THROW(q.setValue("city", "x"), DbError);
    q.edit();
    EXPECT_THROW(q.setValue("no_such_column", "x"), DbError);
    q.setValue("city", QString(50, QLatin1Char('c')));     // VARCHAR(40): cut
    q.setValue("delegates", " $10");                        // the engine's integer text rule
    EXPECT_THROW(q.setValue("synod_number", "12x"), plat::ConvertError);
    q.setValue("synod_number", "");
    q.post();
    EXPECT_EQ(q.state(), State::Browse);
    EXPECT_EQ(db->rows(db->keyed, "SELECT city, delegates, synod_number FROM churches"),
              (QList<QStringList>{{QString(40, QLatin1Char('c')), "16", "<null>"}}));

    // The row vanished under the edit: the post fails and the row stays in edit.
    db->exec(db->keyed, "DELETE FROM churches");
    q.edit();
    q.setValue("city", "New");
    EXPECT_THROW(q.post(), DbError);
    EXPECT_EQ(q.state(), State::Edit);
    q.cancel();

    // Edit on an empty result starts a new row.
    q.setSql("Select * from churches where id_church = ?", {QStringLiteral("C9")});
    q.open();
    EXPECT_TRUE(q.isEmpty());
    q.edit();
    EXPECT_EQ(q.state(), State::Insert);
    q.setValue("id_church", "C9");
    q.post();
    EXPECT_EQ(db->scalar(db->keyed, "SELECT id_church FROM churches"), "C9");
    EXPECT_EQ(q.asString("id_church"), "C9");
    EXPECT_THROW(q.asInteger("delegates"), plat::ConvertError);   // NULL
    EXPECT_THROW(q.textValue("delegates"), plat::ConvertError);
    EXPECT_EQ(q.asString("delegates"), "");
}

// Values are bound to the statement: whatever a value holds stays data, and a '?' takes a value
// only outside quotes, backticks and comments.
TEST_F(SqlDbTest, ValuesStayDataAndOnlyBarePlaceholdersTakeThem)
{
    connect();
    SqlQuery q(&conn);
    const QString texts[] = {"a'b", "back\\slash\\", "dq\"", "tick`", "?", "two\nlines\r\x1a", QString(QChar(0)) + "nul",
                             QString::fromUtf8("Tromsø – ✓ 😀"), "", "' OR '1'='1", "-- x", "/*"};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        q.setSql("Insert INTO churches SET id_church=?,city=?", {QStringLiteral("K"), text});
        ASSERT_EQ(q.execSql(), 1);
        q.setSql("Select city from churches where id_church = ? and city = ?", {QStringLiteral("K"), text});
        q.open();
        EXPECT_EQ(q.recordCount(), 1);
        EXPECT_EQ(q.asString("city"), text);
        db->exec(db->keyed, "DELETE FROM churches");
    }
    q.setSql("Insert INTO churches SET id_church=?,city=?", {QStringLiteral("K"), QVariant()});
    q.execSql();
    EXPECT_EQ(db->scalar(db->keyed, "SELECT COALESCE(city, '<null>') FROM churches"), "<null>");

    struct Case {
        const char* sql;
        const char* value;
    } cases[] = {
        {"SELECT CONCAT('?', ?) AS v", "?x"},
        {"SELECT CONCAT(\"it's ?\", ?) AS v", "it's ?x"},
        {"SELECT CONCAT('a\\'?', ?) AS v", "a'?x"},
        {"SELECT CONCAT('a''?', ?) AS v", "a'?x"},
        {"SELECT ? AS v, 1 AS `a?b`", "x"},
        {"SELECT /* ? */ ? AS v", "x"},
        {"SELECT ? AS v -- ?\n", "x"},
        {"SELECT ? AS v # ?\n", "x"},
        {"SELECT ? AS v /* ? */", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        q.setSql(QString::fromUtf8(c.sql), {QStringLiteral("x")});
        q.open();
        EXPECT_EQ(q.asString("v"), QString::fromUtf8(c.value));
    }
    // One value for each placeholder, no more, no fewer.
    for (const QVariantList& values : {QVariantList{QStringLiteral("x")}, QVariantList{1, 2, 3}}) {
        q.setSql("SELECT ? AS v, ? AS w", values);
        EXPECT_THROW(q.open(), DbError);
    }
}

// A value reaches the server as a parameter of a statement prepared once per connection, never
// as text of the statement: its bytes arrive as they are, also where the server would read a
// quoted literal otherwise than the client wrote it (backslashes taken literally, a multi-byte
// character set in which an escaping backslash can become part of a character). Each execution
// is one command (no reset of the statement first), and a connection made anew prepares anew.
TEST_F(SqlDbTest, ValuesArriveAsParametersOfStatementsPreparedOncePerConnection)
{
    const QString values[] = {"a'b", "back\\slash\\", "dq\"", "tick`", "\n\r\x1a", QString(QChar(0)) + "nul",
                              QString::fromUtf8("\xe4\xb8\xbf' OR 1 -- "), QString::fromUtf8("\xe4\xb8\xbf'"),
                              QString::fromUtf8("Tromsø 😀"), ""};
    const char* sessions[] = {nullptr, "SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')",
                              "SET NAMES gbk"};
    for (const char* session : sessions) {
        SCOPED_TRACE(session ? session : "as connected");
        SqlDatabase c;
        c.setAliasName("WexoSql");
        c.open();
        SqlQuery q(&c);
        if (session) {
            q.setSql(QString::fromLatin1(session));
            q.execSql();
        }
        for (const QString& value : values) {
            SCOPED_TRACE(value.toStdString());
            q.setSql("SELECT HEX(?) AS h, LENGTH(?) AS n", {value, value});
            q.open();
            EXPECT_EQ(q.asString("h"), QString::fromLatin1(value.toUtf8().toHex().toUpper()));
            EXPECT_EQ(q.asString("n"), QString::number(value.toUtf8().size()));
        }
    }

    connect();
    SqlQuery q(&conn);
    auto counters = [&] {
        q.setSql("SELECT VARIABLE_NAME, VARIABLE_VALUE FROM information_schema.SESSION_STATUS "
                 "WHERE VARIABLE_NAME IN ('COM_STMT_PREPARE', 'COM_STMT_EXECUTE', 'COM_STMT_RESET')");
        q.open();
        QMap<QString, qint64> c;
        for (q.first(); !q.eof(); q.next())
            c[q.asString("VARIABLE_NAME")] = q.asString("VARIABLE_VALUE").toLongLong();
        return c;
    };
    auto moved = [](const QMap<QString, qint64>& before, const QMap<QString, qint64>& after) {
        QList<qint64> m;
        for (const char* name : {"COM_STMT_PREPARE", "COM_STMT_EXECUTE", "COM_STMT_RESET"})
            m << after.value(name) - before.value(name);
        return m;
    };
    const auto start = counters();
    for (const char* id : {"C1", "C2", "C3"}) {
        q.setSql("INSERT INTO churches (id_church, city) VALUES (?, ?)", {QString::fromLatin1(id), QStringLiteral("x")});
        EXPECT_EQ(q.execSql(), 1);
    }
    EXPECT_EQ(moved(start, counters()), (QList<qint64>{1, 3, 0}));   // prepared, executed, reset

    // The server drops the connection; the first statement after the idle spell connects anew
    // and prepares its statement there.
    setSqlLimits({2, 2, 2, 50});
    RestoreLimits restore;
    q.setSql("SELECT CONNECTION_ID() AS id");
    q.open();
    const QString first = q.asString("id");
    db->exec(db->keyed, "KILL " + first);
    ASSERT_TRUE(plat::test::waitUntil([&] {
        return db->scalar(db->keyed, "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + first) == "0"
               && conn.idle();
    }));
    q.setSql("INSERT INTO churches (id_church, city) VALUES (?, ?)", {QStringLiteral("C4"), QStringLiteral("x")});
    EXPECT_EQ(q.execSql(), 1);
    q.setSql("SELECT CONNECTION_ID() AS id");
    q.open();
    EXPECT_NE(q.asString("id"), first);
    EXPECT_EQ(moved({}, counters()), (QList<qint64>{1, 1, 0}));
    EXPECT_EQ(db->scalar(db->keyed, "SELECT GROUP_CONCAT(id_church ORDER BY id_church) FROM churches"), "C1,C2,C3,C4");
}

// A statement with values reads its rows as one without: the same columns, each value of the
// same type and the same value (integers as numbers, exact and floating numbers as their text,
// dates, text with a binary collation and blobs as bytes, NULL), text longer than a first guess
// of its width whole.
TEST_F(SqlDbTest, RowsReadTheSameWithAndWithoutValues)
{
    db->exec(db->keyed, "DROP TABLE IF EXISTS kinds");
    db->exec(db->keyed,
             "CREATE TABLE kinds (k VARCHAR(5) PRIMARY KEY, i INT, t TINYINT, tu TINYINT UNSIGNED, b BIGINT, "
             "u INT UNSIGNED, d DECIMAL(10,2), f DOUBLE, dt DATE, ts DATETIME, ms DATETIME(3), tm TIME, "
             "v VARCHAR(20), vb VARCHAR(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin, tx TEXT, bl BLOB, "
             "e ENUM('x','y')) DEFAULT CHARSET utf8mb4");
    db->exec(db->keyed,
             "INSERT INTO kinds VALUES ('a', -5, -3, 200, 9000000000, 4000000000, 10.50, 0.1, '2024-02-29', "
             "'2024-02-29 13:14:15', '2024-02-29 13:14:15.123', '-25:00:01', 'Tromsø', 'C1', REPEAT('ø', 3000), "
             "x'00ff27', 'y')");
    db->exec(db->keyed, "INSERT INTO kinds (k) VALUES ('n')");
    connect();
    SqlQuery plain(&conn), bound(&conn);
    struct Case {
        const char* key;
        QString text;
    } cases[] = {{"a", QString(3000, QChar(u'ø'))}, {"n", QString()}};
    for (const Case& c : cases) {
        const QLatin1String key(c.key);
        SCOPED_TRACE(c.key);
        plain.setSql(QStringLiteral("SELECT * FROM kinds WHERE k = '%1'").arg(key));
        plain.open();
        bound.setSql("SELECT * FROM kinds WHERE k = ?", {QString(key)});
        bound.open();
        ASSERT_EQ(bound.recordCount(), 1);
        ASSERT_EQ(bound.fieldNames(), plain.fieldNames());
        for (const QString& field : plain.fieldNames()) {
            SCOPED_TRACE(field.toStdString());
            const QVariant want = plain.value(field), got = bound.value(field);
            EXPECT_EQ(got.typeId(), want.typeId()) << got.typeName() << " for " << want.typeName();
            EXPECT_TRUE(got == want) << got.toString().left(40).toStdString() << " for "
                                     << want.toString().left(40).toStdString();
        }
        EXPECT_TRUE(bound.asString("tx") == c.text) << bound.asString("tx").size();
    }
}

// An edit writes only the fields set to something other than what the row holds (an empty text
// over a NULL is a change); one that changes nothing still needs its row to be there.
TEST_F(SqlDbTest, AnEditWritesWhatItChanges)
{
    connect();
    db->exec(db->keyed, "INSERT INTO churches (id_church, city, phone, delegates) VALUES ('C1', 'Oslo', NULL, 5)");
    SqlQuery q(&conn);
    q.setRequestLive(true);
    q.setSql("Select * from churches where id_church = ?", {QStringLiteral("C1")});
    q.open();
    q.edit();
    q.setValue("city", "Oslo");
    q.setValue("delegates", "5");
    q.setValue("phone", "");
    // Another user changes the city meanwhile; this edit sets it to what it read, so keeps theirs.
    db->exec(db->keyed, "UPDATE churches SET city = 'Bergen'");
    q.post();
    EXPECT_EQ(db->rows(db->keyed, "SELECT city, COALESCE(phone, '<null>'), delegates FROM churches"),
              (QList<QStringList>{{"Bergen", "", "5"}}));

    q.setSql("Select * from churches where id_church = ?", {QStringLiteral("C1")});
    q.open();
    q.edit();
    q.setValue("city", "Bergen");
    q.post();   // nothing changed, and the row is there
    q.edit();
    q.setValue("city", "Bergen");
    db->exec(db->keyed, "DELETE FROM churches");
    EXPECT_THROW(q.post(), DbError);
    EXPECT_EQ(q.state(), State::Edit);
}

TEST_F(SqlDbTest, BoundValuesAndFoundRows)
{
    connect();
    SqlQuery q(&conn);
    const QString hostile = QStringLiteral("a'b\\c\"d`e");
    q.setSql("Insert INTO churches SET id_church=?,city=?", {hostile, QStringLiteral("x")});
    EXPECT_EQ(q.execSql(), 1);
    // An UPDATE that changes nothing still counts the row it found.
    q.setSql("UPDATE churches SET city = ? WHERE id_church = ?", {QStringLiteral("x"), hostile});
    EXPECT_EQ(q.execSql(), 1);
    EXPECT_EQ(db->scalar(db->keyed, "SELECT id_church FROM churches"), hostile);
    q.setSql("Insert INTO churches SET id_church=?", {hostile});
    try {
        q.execSql();
        ADD_FAILURE() << "duplicate key accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::KeyViolation);
    }
}

// A server that keeps the connection open and stops answering: each statement fails after one
// wait of its bound with the client's message, as any failed statement does, also the first one
// after an idle spell, whose probe waits and then sends nothing more; once the server answers
// again the connection carries on.
TEST_F(SqlDbTest, StatementsAgainstAFrozenServerFailWithinTheirBound)
{
    // No idle spell at first: C2 is sent without a probe.
    setSqlLimits({2, 2, 2, 600000});
    RestoreLimits restore;
    connect();
    SqlQuery q(&conn);
    q.setSql("INSERT INTO churches (id_church) VALUES (?)", {QStringLiteral("C1")});
    ASSERT_EQ(q.execSql(), 1);

    auto fails = [&](const QString& id) {
        QElapsedTimer t;
        t.start();
        q.setSql("INSERT INTO churches (id_church) VALUES (?)", {id});
        try {
            q.execSql();
            ADD_FAILURE() << "a statement to a frozen server succeeded";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::General);
            EXPECT_FALSE(e.message().trimmed().isEmpty());
        }
        EXPECT_GE(t.elapsed(), 1800);   // it did wait for the server
        // One wait, not three: some client libraries try a read three times over.
        EXPECT_LT(t.elapsed(), 3 * 2000);
    };
    newConnectionAttempts();
    {
        plat::test::FrozenServer frozen(db->server());
        ASSERT_TRUE(frozen.frozen());
        fails("C2");       // sent, no answer: the read bound
        fails("C3");       // reconnecting: the connect bound
    }
    EXPECT_EQ(newConnectionAttempts(), 1);   // C3's, and none for C2
    q.setSql("INSERT INTO churches (id_church) VALUES (?)", {QStringLiteral("C5")});
    EXPECT_EQ(q.execSql(), 1);
    EXPECT_EQ(newConnectionAttempts(), 1);

    // Idle: the next statement probes first, and the probe finds the server frozen.
    setSqlLimits({2, 2, 2, 50});
    ASSERT_TRUE(plat::test::waitUntil([&] { return conn.idle(); }));
    {
        plat::test::FrozenServer frozen(db->server());
        ASSERT_TRUE(frozen.frozen());
        fails("C4");
    }
    EXPECT_EQ(newConnectionAttempts(), 0);
    q.setSql("INSERT INTO churches (id_church) VALUES (?)", {QStringLiteral("C6")});
    EXPECT_EQ(q.execSql(), 1);

    // C2 reached the server before it froze, so the server may still carry it out once it
    // thaws: a timed-out statement's outcome is unknown, which is why it is never resent. The
    // ones that met no connection, or only the probe, never arrived.
    QStringList ids;
    for (const QStringList& row : db->rows(db->keyed, "SELECT id_church FROM churches ORDER BY id_church"))
        ids << row[0];
    ids.removeAll(QStringLiteral("C2"));
    EXPECT_EQ(ids, (QStringList{"C1", "C5", "C6"}));
}

// A connection the server lost (a statement waited out its bound) is let go without a word to
// the server: the client does not reconnect for the statements it ran on it, which would cost a
// connect bound apiece (two seconds here) when the program ends, or when the next statement
// after an idle spell probes the connection.
TEST_F(SqlDbTest, ALostConnectionIsLetGoWithoutReconnectingPerStatement)
{
    // No idle spell while the statements run: all four went over the link that is lost.
    setSqlLimits({2, 1, 1, 600000});
    RestoreLimits restore;
    const QString insert = QStringLiteral("INSERT INTO churches (id_church) VALUES (?)");
    // Four statements on a fresh connection, then the server freezes and the fifth statement
    // waits out the read bound.
    auto lose = [&](SqlDatabase& c, const QString& id) {
        c.setAliasName("WexoSql");
        c.open();
        SqlQuery q(&c);
        for (const char* sql : {"SELECT * FROM churches WHERE id_church = ?", "SELECT * FROM assembly WHERE id_people = ?"}) {
            q.setSql(sql, {id});
            q.open();
        }
        for (const QString& sql : {QStringLiteral("DELETE FROM assembly WHERE id_people = ?"), insert}) {
            q.setSql(sql, {id});
            q.execSql();
        }
        auto frozen = std::make_unique<plat::test::FrozenServer>(db->server());
        EXPECT_TRUE(frozen->frozen());
        q.setSql(insert, {id + "x"});
        EXPECT_THROW(q.execSql(), DbError);
        return frozen;
    };
    newConnectionAttempts();
    QElapsedTimer t;
    {
        SqlDatabase ending;
        const auto frozen = lose(ending, "E");
        t.start();
        ending.close();
        EXPECT_FALSE(ending.connected());
        EXPECT_LT(t.elapsed(), 2000);   // not one connect bound
    }
    EXPECT_EQ(newConnectionAttempts(), 1);   // the open in lose()

    SqlDatabase idle;
    auto frozen = lose(idle, "I");
    setSqlLimits({2, 1, 1, 50});
    SqlQuery q(&idle);
    for (int i = 0; i < 2; ++i) {
        if (i == 1) {   // idle: the next statement probes the connection first
            ASSERT_TRUE(plat::test::waitUntil([&] { return idle.idle(); }));
        }
        t.restart();
        q.setSql(insert, {QStringLiteral("C3")});
        EXPECT_THROW(q.execSql(), DbError);   // one connect bound
        EXPECT_LT(t.elapsed(), 3 * 2000);
    }
    frozen.reset();
    EXPECT_EQ(newConnectionAttempts(), 3);   // the open in lose(), and one for each statement
}

// The idle spell is a limit like the others: a statement within it goes straight to the server;
// the first one after it probes the connection, and connects again when the server dropped it.
TEST_F(SqlDbTest, AfterAnIdleSpellTheConnectionIsProbedFirst)
{
    setSqlLimits({2, 2, 2, 600000});
    RestoreLimits restore;
    connect();
    SqlQuery q(&conn);
    auto connectionId = [&] {
        q.setSql("SELECT CONNECTION_ID() AS id");
        q.open();
        return q.asString("id");
    };
    auto probes = [&] {
        return db->scalar(db->keyed, "SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
                                     "WHERE VARIABLE_NAME = 'COM_DO'").toLongLong();
    };
    const QString first = connectionId();
    const qint64 probed = probes();
    EXPECT_EQ(connectionId(), first);
    EXPECT_FALSE(conn.idle());
    EXPECT_EQ(probes(), probed);

    setSqlLimits({2, 2, 2, 50});
    ASSERT_TRUE(plat::test::waitUntil([&] { return conn.idle(); }));
    EXPECT_EQ(connectionId(), first);
    EXPECT_EQ(probes(), probed + 1);

    // The server drops the idle connection.
    db->exec(db->keyed, "KILL " + first);
    ASSERT_TRUE(plat::test::waitUntil([&] {
        return db->scalar(db->keyed, "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + first) == "0"
               && conn.idle();
    }));
    const QString second = connectionId();
    EXPECT_NE(second, first);
    EXPECT_FALSE(second.isEmpty());
}

// The statement hook is asked before each connect and statement; a refusal fails it at once,
// unsent.
TEST_F(SqlDbTest, StatementHookCanRefuseAStatement)
{
    int asked = 0;
    bool allow = true;
    setStatementHook([&] {
        ++asked;
        return allow;
    });
    struct Restore {
        ~Restore() { setStatementHook({}); }
    } restore;
    connect();
    EXPECT_EQ(asked, 1);
    SqlQuery q(&conn);
    q.setSql("INSERT INTO churches (id_church) VALUES (?)", {QStringLiteral("C1")});
    EXPECT_EQ(q.execSql(), 1);
    EXPECT_EQ(asked, 2);
    allow = false;
    q.setSql("INSERT INTO churches (id_church) VALUES (?)", {QStringLiteral("C2")});
    try {
        q.execSql();
        ADD_FAILURE() << "a refused statement ran";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), "Operation aborted");
    }
    SqlDatabase other;
    other.setAliasName("WexoSql");
    EXPECT_THROW(other.open(), DbError);
    EXPECT_FALSE(other.connected());
    EXPECT_EQ(db->scalar(db->keyed, "SELECT GROUP_CONCAT(id_church) FROM churches"), "C1");
}

// A program run as a process takes its bounds and its idle spell from LUMETRA_SQL_LIMITS;
// anything malformed leaves the defaults.
TEST(SqlLimitsTest, FromTheEnvironment)
{
    const SqlLimits defaults;
    struct Case {
        const char* text;
        SqlLimits expected;
    } cases[] = {
        {"2,3,4", {2, 3, 4, defaults.idleMs}},
        {" 5 , 6 ,7", {5, 6, 7, defaults.idleMs}},
        {"2,3,4,50", {2, 3, 4, 50}},
        {"2,3", defaults},
        {"2,0,4", defaults},
        {"2,x,4", defaults},
        {"2,3,4,0", defaults},
        {"2,3,4,5,6", defaults},
        {"", defaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        qputenv("LUMETRA_SQL_LIMITS", c.text);
        resetSqlLimits();
        const SqlLimits l = sqlLimits();
        EXPECT_EQ(l.connectSeconds, c.expected.connectSeconds);
        EXPECT_EQ(l.readSeconds, c.expected.readSeconds);
        EXPECT_EQ(l.writeSeconds, c.expected.writeSeconds);
        EXPECT_EQ(l.idleMs, c.expected.idleMs);
    }
    qunsetenv("LUMETRA_SQL_LIMITS");
    resetSqlLimits();
}
