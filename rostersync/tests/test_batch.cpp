// The batch files: every line read by position and upserted.
#include "rosterdb.h"
#include <plat/core/wintext.h>

using rtest::RosterTest;

namespace {
// Builds one batch line as the host writes it: each field in double quotes, fields joined by
// commas, text turned into ANSI bytes by plat::toAnsi. Quotes inside a value are not doubled and
// no line end is added, so callers join lines themselves. For example {"C1", "Ann"} gives
// "C1","Ann".
QByteArray memberLine(const QStringList& f)
{
    QByteArray line;
    for (int i = 0; i < f.size(); ++i)
        line += (i ? ",\"" : "\"") + plat::toAnsi(f[i]) + "\"";
    return line;
}
} // namespace

TEST_F(RosterTest, AssemblyBatchUpsertsEveryLine)
{
    start();
    // P1 already exists with another city and the changed flag set, so its line takes the edit
    // path and must end with internet_modified 0.
    db->exec(db->keyed, "INSERT INTO assembly (id_people, city, affiliation, internet_modified) VALUES ('P1', 'Old', 'x', 1)");
    //                         1      2          3          4        5     6        7      8       9    10     11     12        13    14      15      16   17   18  19    20
    const QByteArray l1 = memberLine({"C1", "Dear Ann", "1 Main", "Bergen", "NO", "5003", "555", "North", "1", "12.5", "3", "a@x", "P1", "Ann", "Lee", "B", "F", "", "Dr", "Box 2"});
    // Twenty-one fields: the one past position 20 is ignored.
    const QByteArray l2 = memberLine({"C1", "", "", "Molde", "", "", "", "", "3", "", "", "", "P2", "Bo", "Ng", "", "M", "", "", "", "extra"});
    const QByteArray l3 = memberLine({"C2", "", "", QString::fromUtf8("Tromsø"), "", "", "", "", "2", "", "", "", "P3", QString::fromUtf8("Zoë"), "Ek", "", "", "", "", ""});
    // The three lines end in CR LF, LF and CR in turn, and all three count as line ends; the third
    // line carries non-ASCII text as ANSI bytes.
    env->writeFile(hostDir() + "/_assembly.txt", l1 + "\r\n" + l2 + "\n" + l3 + "\r");
    // affiliation and special_needs come from the settings file and go into every line's row; a
    // batch that succeeds shows no dialog.
    EXPECT_EQ(act("assembly_multiple", {{"affiliation", "Aff"}, {"special_needs", "Ramp"}}), QStringList{});
    // Voting codes 1, 3 and 2 give Active Clergy/AiM, Lay voting member and an empty value;
    // amounts 12.5 and 3 are stored as 12.50 and 3.00, empty amounts as NULL; field 20 lands in
    // addr_ln2 and field 19 in titled.
    EXPECT_EQ(db->rows(db->keyed, "SELECT id_people, id_church, envlpe_salutation, addr_ln1, addr_ln2, city, state, zip_code, phone, "
                                  "affiliation, special_needs, conference, voting_member, amount_owed, amount_paid, email_addr, "
                                  "first_name_member, last_name_member, middle_name, titled, gender, internet_modified "
                                  "FROM assembly ORDER BY id_people"),
              (QList<QStringList>{
                  {"P1", "C1", "Dear Ann", "1 Main", "Box 2", "Bergen", "NO", "5003", "555", "Aff", "Ramp", "North",
                   "Active Clergy/AiM", "12.50", "3.00", "a@x", "Ann", "Lee", "B", "Dr", "F", "0"},
                  {"P2", "C1", "", "", "", "Molde", "", "", "", "Aff", "Ramp", "", "Lay voting member", "<null>", "<null>", "",
                   "Bo", "Ng", "", "", "M", "0"},
                  {"P3", "C2", "", "", "", QString::fromUtf8("Tromsø"), "", "", "", "Aff", "Ramp", "", "", "<null>", "<null>", "",
                   QString::fromUtf8("Zoë"), "Ek", "", "", "", "0"}}));
}

TEST_F(RosterTest, AssemblyBatchOnKeylessTablesLeavesEmptyValuesOut)
{
    start(QStringLiteral("NoKeySql"));
    // An empty line is upserted too, with the two values kept from the settings file.
    env->writeFile(hostDir() + "/_assembly.txt",
                   memberLine({"C1", "", "", "Molde", "", "", "", "", "2", "", "", "", "P2", "Bo", "Ng", "", "M", "", "", ""}) + "\r\n\r\n");
    // With special_needs empty, the insert path leaves it out of the SET list, as it does every
    // empty line field, while internet_modified is written as '0'; the status line shows the exact
    // statement.
    EXPECT_EQ(act("assembly_multiple", {{"affiliation", "Aff"}, {"special_needs", ""}}), QStringList{});
    EXPECT_TRUE(statuses.contains("Insert INTO assembly SET id_people='P2',id_church='C1',city='Molde',affiliation='Aff',"
                                  "first_name_member='Bo',last_name_member='Ng',gender='M',internet_modified='0'"));
    // The empty line still makes a row: id_people is an empty string, affiliation comes from the
    // settings file, the other columns are NULL.
    EXPECT_EQ(db->rows(db->nokey, "SELECT id_people, voting_member, affiliation, city FROM assembly ORDER BY id_people"),
              (QList<QStringList>{{"", "<null>", "Aff", "<null>"}, {"P2", "<null>", "Aff", "Molde"}}));
}

TEST_F(RosterTest, BatchFailuresAreSilentAndLaterLinesStillRun)
{
    start(QStringLiteral("NoKeySql"));
    // Position 10 holds "abc" for amount_owed, which the amount column refuses, so the first
    // insert fails without a dialog and the second line is still inserted.
    env->writeFile(hostDir() + "/_assembly.txt",
                   memberLine({"C1", "", "", "", "", "", "", "", "", "abc", "", "", "P1", "A", "B", "", "", "", "", ""}) + "\r\n" +
                   memberLine({"C1", "", "", "", "", "", "", "", "", "", "", "", "P2", "A", "B", "", "", "", "", ""}) + "\r\n");
    EXPECT_EQ(act("assembly_multiple"), QStringList{});
    EXPECT_EQ(db->scalar(db->nokey, "SELECT GROUP_CONCAT(id_people) FROM assembly"), "P2");
}

TEST_F(RosterTest, BatchLineLongerThanItsColumnIsStoredCutOnTheInsertPath)
{
    start(QStringLiteral("NoKeySql"));
    // Fifty characters; the row keeps only the first 40, and the next line is still read.
    const QString longLast = QString(50, QLatin1Char('L'));
    env->writeFile(hostDir() + "/_assembly.txt",
                   memberLine({"C1", "", "", "Molde", "", "", "", "", "", "", "", "", "P1", "Bo", longLast, "", "", "", "", ""}) + "\r\n" +
                   memberLine({"C1", "", "", "Oslo", "", "", "", "", "", "", "", "", "P2", "Al", "Ek", "", "", "", "", ""}) + "\r\n");
    EXPECT_EQ(act("assembly_multiple"), QStringList{});
    EXPECT_EQ(db->rows(db->nokey, "SELECT id_people, city, last_name_member FROM assembly ORDER BY id_people"),
              (QList<QStringList>{{"P1", "Molde", longLast.left(40)}, {"P2", "Oslo", "Ek"}}));
}

TEST_F(RosterTest, ChurchBatchSetsTheStatusAndUpsertsEveryLine)
{
    start();
    // C1 exists with synod_number 4 and the flag set; its line carries 77 in field 11, yet the
    // edit path keeps 4 and clears the flag.
    db->exec(db->keyed, "INSERT INTO churches (id_church, church_name, synod_number, internet_modified) VALUES ('C1', 'Old', 4, 1)");
    env->writeFile(hostDir() + "/_churches.txt",
                   "\"C1\",\"S1\",\"Grace\",\"Road 1\",\"Box 2\",\"Bergen\",\"NO\",\"5003\",\"555\",\"3\",\"77\",\"g@x\",\"R1\"\r\n"
                   "\"C2\",\"\",\"Hope\",\"\",\"\",\"Oslo\",\"\",\"\",\"\",\"x\",\"\",\"\",\"\"\r\n");
    EXPECT_EQ(act("church_multiple"), QStringList{});
    EXPECT_TRUE(statuses.contains("Adding/Modifying Church:  Grace - Bergen"));
    EXPECT_TRUE(statuses.contains("Adding/Modifying Church:  Hope - Oslo"));
    // synod_number is not set on the edit path; "x" into delegates stops the second line there.
    EXPECT_EQ(db->rows(db->keyed, "SELECT * FROM churches ORDER BY id_church"),
              (QList<QStringList>{{"C1", "S1", "Grace", "Road 1", "Box 2", "Bergen", "NO", "5003", "555", "3", "g@x", "4", "R1", "0"},
                                  {"C2", "", "Hope", "", "", "Oslo", "", "", "", "<null>", "<null>", "<null>", "<null>", "0"}}));
    // After the batch the record's synod_number is empty.
    EXPECT_EQ(form->Rec.synod_number, "");
}

TEST_F(RosterTest, BatchOnTheEditPathStopsEachLineAtAColumnTheTableLacks)
{
    start();
    // Renaming conference makes the edit path meet a column the table lacks; the rows are read
    // before the name is restored.
    db->exec(db->keyed, "ALTER TABLE assembly CHANGE conference conference_gone VARCHAR(40) NULL");
    env->writeFile(hostDir() + "/_assembly.txt",
                   memberLine({"C1", "", "", "Molde", "", "", "", "North", "1", "", "", "", "P1", "Bo", "Ng", "", "", "", "", ""}) + "\r\n" +
                   memberLine({"C2", "", "", "Oslo", "", "", "", "", "", "", "", "", "P2", "Al", "Ek", "", "", "", "", ""}) + "\r\n");
    const QStringList shown = act("assembly_multiple", {{"affiliation", "Aff"}, {"special_needs", "Ramp"}});
    const auto rows = db->rows(db->keyed, "SELECT id_people, id_church, city, affiliation, special_needs, voting_member, "
                                          "last_name_member, internet_modified FROM assembly ORDER BY id_people");
    // Restores the name and the place after special_needs, since these databases serve every test
    // of the program, clear() removes only rows, and other tests read columns by position with
    // SELECT *.
    db->exec(db->keyed, "ALTER TABLE assembly CHANGE conference_gone conference VARCHAR(40) NULL AFTER special_needs");
    EXPECT_EQ(shown, QStringList{});
    // Set up to special_needs, nothing after the missing column, and still posted.
    EXPECT_EQ(rows, (QList<QStringList>{{"P1", "C1", "Molde", "Aff", "Ramp", "<null>", "<null>", "0"},
                                        {"P2", "C2", "Oslo", "Aff", "Ramp", "<null>", "<null>", "0"}}));
}
