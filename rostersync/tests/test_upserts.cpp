// Member and church upserts: the live edit path (update, insert when missing), the INSERT path
// on tables without a key, the lookup rule, the field rules and the messages of single mode.
#include "rosterdb.h"

using rtest::RosterTest;
using KV = QList<QPair<QString, QString>>;

namespace {

KV member(const QString& idPeople, const QString& last, const QString& first, KV more = {})
{
    KV kv{{"id_people", idPeople}, {"last_name_member", last}, {"first_name_member", first},
          {"id_people_auto", ""}, {"id_church", ""}, {"envlpe_salutation", ""}, {"addr_ln1", ""},
          {"addr_ln2", ""}, {"city", ""}, {"state", ""}, {"zip_code", ""}, {"phone", ""},
          {"affiliation", ""}, {"special_needs", ""}, {"conference", ""}, {"voting_member", ""},
          {"amount_owed", ""}, {"amount_paid", ""}, {"email_addr", ""}, {"middle_name", ""},
          {"titled", ""}, {"gender", ""}};
    for (const auto& p : more)
        for (auto& q : kv)
            if (q.first == p.first)
                q.second = p.second;
    return kv;
}

KV church(const QString& id, const QString& name, const QString& city, KV more = {})
{
    KV kv{{"id_church", id}, {"name_field", name}, {"city", city}, {"id_synod", ""}, {"addr_ln1", ""},
          {"addr_ln2", ""}, {"state", ""}, {"zip_code", ""}, {"phone", ""}, {"delegates", ""},
          {"email_addr", ""}, {"roru_nbr", ""}};
    for (const auto& p : more)
        for (auto& q : kv)
            if (q.first == p.first)
                q.second = p.second;
    return kv;
}

const char* kMemberColumns =
    "SELECT id_people, id_church, envlpe_salutation, addr_ln1, addr_ln2, city, state, zip_code, phone, "
    "affiliation, special_needs, conference, voting_member, amount_owed, amount_paid, email_addr, "
    "first_name_member, last_name_member, middle_name, titled, gender, internet_modified FROM assembly ";

} // namespace

TEST_F(RosterTest, MemberFoundIsUpdatedInPlaceWithEveryColumn)
{
    db->exec(db->keyed, "INSERT INTO assembly (id_people, city, amount_owed, internet_modified) VALUES ('P1', 'Old', 5, 1)");
    const QStringList shown = act("assembly_single",
        member("P1", "Lee", "Ann", {{"id_church", "C9"}, {"envlpe_salutation", "Dear Ann"}, {"addr_ln1", "1 Main"},
                                    {"addr_ln2", "Apt 2"}, {"city", "Springfield"}, {"state", "IL"},
                                    {"zip_code", "62701"}, {"phone", "555-1234"}, {"affiliation", "Aff"},
                                    {"special_needs", "Ramp"}, {"conference", "North"},
                                    {"voting_member", "Lay voting member"}, {"amount_owed", "12.5"},
                                    {"amount_paid", ""}, {"email_addr", "ann@example.org"},
                                    {"middle_name", "B"}, {"titled", "Dr"}, {"gender", "F"}}));
    EXPECT_EQ(shown, QStringList{});
    EXPECT_TRUE(statuses.contains("Adding/Modifying Assembly:  Lee, Ann"));
    const auto rows = db->rows(db->keyed, QString::fromLatin1(kMemberColumns));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], (QStringList{"P1", "C9", "Dear Ann", "1 Main", "Apt 2", "Springfield", "IL", "62701",
                                    "555-1234", "Aff", "Ramp", "North", "Lay voting member", "12.50", "<null>",
                                    "ann@example.org", "Ann", "Lee", "B", "Dr", "F", "0"}));

    // The same values again: an unchanged row is a successful post (found rows, not changed rows).
    EXPECT_EQ(act("assembly_single", member("P1", "Lee", "Ann", {{"city", "Springfield"}})), QStringList{});
    EXPECT_EQ(act("assembly_single", member("P1", "Lee", "Ann", {{"city", "Springfield"}})), QStringList{});
}

TEST_F(RosterTest, MemberMissingIsAddedThroughTheLiveResultNotAnInsertStatement)
{
    EXPECT_EQ(act("assembly_single", member("P2", "Ng", "Bo", {{"city", "Oslo"}})), QStringList{});
    for (const QString& s : statuses)
        EXPECT_FALSE(s.startsWith("Insert INTO")) << s.toStdString();
    const auto rows = db->rows(db->keyed, "SELECT id_people, last_name_member, city, internet_modified, id_people_auto > 0 FROM assembly");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], (QStringList{"P2", "Ng", "Oslo", "0", "1"}));
}

TEST_F(RosterTest, SeveralRowsFoundOnlyTheFirstChanges)
{
    db->exec(db->keyed, "INSERT INTO assembly (id_people, city) VALUES ('DUP', 'one'), ('DUP', 'two')");
    EXPECT_EQ(act("assembly_single", member("DUP", "X", "Y", {{"city", "three"}})), QStringList{});
    EXPECT_EQ(db->rows(db->keyed, "SELECT city FROM assembly ORDER BY id_people_auto"),
              (QList<QStringList>{{"three"}, {"two"}}));
}

// The lookup goes by id_people_auto when it is greater than "0" as text, else by id_people; an
// id_people_auto that passes but is not a plain number, or an empty key, sends the upsert to the
// INSERT statement.
TEST_F(RosterTest, LookupKeyRule)
{
    start();
    struct Case {
        const char* autoValue;
        const char* idPeople;
        const char* expectCities;  // cities in key order after the upsert
        bool insertStatement;
    } cases[] = {
        {"7", "PX", "new,x,y", false},      // row 7 found by its number
        {"12", "PX", "a,x,new", false},
        {"0", "PX", "a,new,y", false},      // by id_people
        {"-3", "PX", "a,new,y", false},
        {" 7", "PX", "a,new,y", false},     // a blank sorts before "0"
        {"", "PX", "a,new,y", false},
        {"7a", "PX", "a,x,y,new", true},    // passes the test but is no number
        {"", "", "a,x,y,new", true},        // empty key
        {"99", "PX", "a,x,y,new", false},   // by number, none found: added as a new row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.autoValue);
        db->clear();
        db->exec(db->keyed, "INSERT INTO assembly (id_people_auto, id_people, city) VALUES (7, 'P7', 'a'), (8, 'PX', 'x'), (12, 'P12', 'y')");
        statuses.clear();
        form->SqlAction = "assembly_single";
        form->Rec = {};
        form->Rec.id_people_auto = QString::fromLatin1(c.autoValue);
        form->Rec.id_people = QString::fromLatin1(c.idPeople);
        form->Rec.city = "new";
        dialogs->clear();
        form->AddModifyAssemblyMember();
        EXPECT_EQ(dialogs->texts(), QStringList{});
        EXPECT_EQ(db->scalar(db->keyed, "SELECT GROUP_CONCAT(city ORDER BY id_people_auto) FROM assembly"),
                  QString::fromLatin1(c.expectCities));
        bool inserted = false;
        for (const QString& s : statuses)
            inserted = inserted || s.startsWith("Insert INTO assembly SET id_people='");
        EXPECT_EQ(inserted, c.insertStatement);
    }
}

TEST_F(RosterTest, InsertStatementOnKeylessTablesStoresValuesExactly)
{
    start(QStringLiteral("NoKeySql"));
    const QString hostile = QStringLiteral("O'Br \\' \\\\ \"x\"); DROP TABLE x;--");
    EXPECT_EQ(act("assembly_single", member("P9", hostile, "Ann", {{"city", "C:\\Temp\\new"}, {"titled", "x' OR '1'='1"}})),
              QStringList{});
    const auto rows = db->rows(db->nokey, "SELECT id_people, last_name_member, first_name_member, city, titled, internet_modified FROM assembly");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], (QStringList{"P9", hostile, "Ann", "C:\\Temp\\new", "x' OR '1'='1", "0"}));
    // The status line shows the statement with its values in place, as the host's log expects.
    EXPECT_TRUE(statuses.contains("Insert INTO assembly SET id_people='P9',city='C:\\Temp\\new',first_name_member='Ann',last_name_member='" +
                                  hostile + "',titled='x' OR '1'='1',internet_modified='0'"));

    // Only id_people and last_name_member set: exactly three clauses.
    statuses.clear();
    act("assembly_single", member("P10", "Smith", ""));
    EXPECT_TRUE(statuses.contains("Insert INTO assembly SET id_people='P10',last_name_member='Smith',internet_modified='0'"));
    EXPECT_EQ(db->scalar(db->nokey, "SELECT COUNT(*) FROM assembly WHERE id_people = 'P10' AND first_name_member IS NULL"), "1");

    // A value the server refuses: one message in single mode.
    EXPECT_EQ(act("assembly_single", member("P11", "Smith", "", {{"amount_owed", "abc"}})),
              QStringList{"Error Inserting New Record"});
}

// The field rules hold on the INSERT path too: a value longer than its column is stored cut, as
// the edit path stores it, instead of the server refusing the whole row.
TEST_F(RosterTest, FieldRulesOnTheInsertPath)
{
    start(QStringLiteral("NoKeySql"));
    const QString longCity = QString(45, QLatin1Char('c'));
    EXPECT_EQ(act("assembly_single", member("P1", "Lee", "Ann", {{"city", longCity}, {"zip_code", "123456789012"}})),
              QStringList{});
    // The status line still shows the statement with the values as given.
    EXPECT_TRUE(statuses.contains("Insert INTO assembly SET id_people='P1',city='" + longCity +
                                  "',zip_code='123456789012',first_name_member='Ann',last_name_member='Lee',internet_modified='0'"));
    EXPECT_EQ(db->rows(db->nokey, "SELECT id_people, city, zip_code, last_name_member FROM assembly"),
              (QList<QStringList>{{"P1", longCity.left(40), "1234567890", "Lee"}}));

    const QString longName = QString(70, QLatin1Char('n'));
    EXPECT_EQ(act("church_single", church("C1", longName, "Bergen", {{"delegates", " 3"}})), QStringList{});
    EXPECT_EQ(db->rows(db->nokey, "SELECT id_church, church_name, city, delegates FROM churches"),
              (QList<QStringList>{{"C1", longName.left(60), "Bergen", "3"}}));
}

TEST_F(RosterTest, FieldRulesOnTheEditPath)
{
    db->exec(db->keyed, "INSERT INTO assembly (id_people, amount_owed, email_addr) VALUES ('P1', 7, 'old@x')");
    // Text cut to the column, '' into a number is NULL, and a non-number stops the setting at
    // its column: what was set before is posted, what follows is not.
    EXPECT_EQ(act("assembly_single", member("P1", "Lee", "Ann", {{"zip_code", "123456789012"}, {"amount_owed", ""},
                                                                 {"amount_paid", "abc"}, {"email_addr", "new@x"}})),
              QStringList{"Error setting new value"});
    EXPECT_EQ(db->rows(db->keyed, "SELECT zip_code, amount_owed, amount_paid, email_addr, internet_modified FROM assembly"),
              (QList<QStringList>{{"1234567890", "<null>", "<null>", "old@x", "0"}}));

    // A value that passes the field rules but that the server refuses at the post.
    EXPECT_EQ(act("assembly_single", member("P1", "Lee", "Ann", {{"amount_owed", "99999999999"}})),
              QStringList{"Error posting new value"});
}

TEST_F(RosterTest, SingleModeShowsWhatBatchModeKeepsSilent)
{
    start();
    db->exec(db->keyed, "INSERT INTO assembly (id_people) VALUES ('P1')");
    form->SqlAction = "assembly_single";
    form->Rec = {};
    form->Rec.id_people = "P1";
    form->Rec.amount_owed = "abc";
    dialogs->clear();
    form->AddModifyAssemblyMember();
    EXPECT_EQ(dialogs->texts(), QStringList{"Error setting new value"});

    form->SqlAction = "assembly_multiple";
    dialogs->clear();
    form->AddModifyAssemblyMember();
    EXPECT_EQ(dialogs->texts(), QStringList{});
}

TEST_F(RosterTest, ChurchUpsertUpdateInsertAndUnchangedRow)
{
    db->exec(db->keyed, "INSERT INTO churches (id_church, church_name, synod_number, internet_modified) VALUES ('C1', 'Old', 4, 1)");
    const KV values = church("C1", "Grace", "Bergen", {{"id_synod", "S1"}, {"addr_ln1", "Road 1"}, {"addr_ln2", "Box 2"},
                                                       {"state", "NO"}, {"zip_code", "5003"}, {"phone", "555"},
                                                       {"delegates", "3"}, {"email_addr", "g@x"}, {"roru_nbr", "R7"}});
    EXPECT_EQ(act("church_single", values), QStringList{});
    EXPECT_TRUE(statuses.contains("Adding/Modifying Church:  Grace - Bergen"));
    EXPECT_EQ(db->rows(db->keyed, "SELECT * FROM churches"),
              (QList<QStringList>{{"C1", "S1", "Grace", "Road 1", "Box 2", "Bergen", "NO", "5003", "555", "3", "g@x", "4", "R7", "0"}}));
    // Unchanged row: no "Record did not change" message.
    EXPECT_EQ(act("church_single", values), QStringList{});

    EXPECT_EQ(act("church_single", church("C2", "Hope", "Oslo", {{"delegates", ""}})), QStringList{});
    EXPECT_EQ(db->rows(db->keyed, "SELECT id_church, church_name, delegates, internet_modified FROM churches WHERE id_church = 'C2'"),
              (QList<QStringList>{{"C2", "Hope", "<null>", "0"}}));

    EXPECT_EQ(act("church_single", church("C3", "Bad", "X", {{"delegates", "many"}})), QStringList{"Error setting new value"});
}

TEST_F(RosterTest, ChurchInsertStatementCarriesTheLastBatchSynodNumber)
{
    start(QStringLiteral("NoKeySql"));
    env->writeFile(hostDir() + "/_churches.txt",
                   "\"C1\",\"S1\",\"One\",\"\",\"\",\"Aa\",\"\",\"\",\"\",\"2\",\"41\",\"\",\"R1\"\r\n"
                   "\"C2\",\"\",\"Two\",\"\",\"\",\"Bb\",\"\",\"\",\"\",\"\",\"42\",\"e@x\",\"\"\r\n");
    EXPECT_EQ(act("church_multiple"), QStringList{});
    EXPECT_EQ(act("church_single", church("C3", "Three", "Cc", {{"id_synod", "S3"}})), QStringList{});
    // The statement is not shown; its clauses follow the non-empty values, id_synod right after the key.
    EXPECT_TRUE(statuses.filter("Insert INTO").isEmpty());
    EXPECT_EQ(form->Query1->sql(), "Insert INTO churches SET id_church=?,id_synod=?,church_name=?,city=?,synod_number=?,"
                                   "internet_modified='0'");
    EXPECT_EQ(db->rows(db->nokey, "SELECT id_church, id_synod, church_name, city, delegates, email, synod_number, roru_nbr FROM churches ORDER BY id_church"),
              (QList<QStringList>{{"C1", "S1", "One", "Aa", "2", "<null>", "41", "R1"},
                                  {"C2", "<null>", "Two", "Bb", "<null>", "e@x", "42", "<null>"},
                                  {"C3", "S3", "Three", "Cc", "<null>", "<null>", "42", "<null>"}}));
}

TEST_F(RosterTest, WithoutAConnectionTheUpsertEndsInTheInsertMessage)
{
    start(QStringLiteral("DeadSql"));
    EXPECT_EQ(act("church_single", church("C1", "Grace", "Bergen")),
              (QStringList{"Error connecting to database", "Error Inserting New Record"}));
}
