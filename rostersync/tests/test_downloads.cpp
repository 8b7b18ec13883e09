// The change downloads: the exact bytes of _downch.txt and _downas.txt.
#include "rosterdb.h"

#include <QFileInfo>

using rtest::RosterTest;

namespace {
// The dialogs the two downloads show when they finish.
const QString kChurchDone = QStringLiteral("Downloading of Changes Complete - Press Import Changed Churches");
const QString kMemberDone = QStringLiteral("Downloading of Changes Complete - Press Import New/Modified Assembly Members");
}

TEST_F(RosterTest, ChurchChangesAreWrittenAsQuoteCommaLines)
{
    start();
    // Only C1 and C3 have internet_modified 1, so C2 is left out.
    db->exec(db->keyed,
             "INSERT INTO churches VALUES "
             "('C1','S1','Grace, Lutheran','Road \"1\"',NULL,'Bergen','NO','5003',NULL,3,'g@x',41,'R1',1),"
             "('C2','S2','Quiet','','','Oslo','','','',1,'',1,'',0),"
             "('C3',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,1)");
    // The UTF-8 literal puts a non-ASCII character into C3's city; the file must carry it as one
    // ANSI byte.
    db->exec(db->keyed, QString::fromUtf8("UPDATE churches SET city = 'Tromsø' WHERE id_church = 'C3'"));
    env->writeFile(hostDir() + "/_downch.txt", "old contents that must go\r\n");
    EXPECT_EQ(act("church_changes_download"), QStringList{kChurchDone});
    EXPECT_TRUE(statuses.contains("Checking Church Changes:  "));
    // Twelve fields per line, NULL as an empty field, synod_number not among them; quotes inside a
    // value are written as they are and the comma stays inside its quotes. The old contents are
    // replaced.
    EXPECT_EQ(env->readFile(hostDir() + "/_downch.txt"),
              "\"C1\",\"S1\",\"Grace, Lutheran\",\"Road \"1\"\",\"\",\"Bergen\",\"NO\",\"5003\",\"\",\"3\",\"g@x\",\"R1\"\r\n"
              "\"C3\",\"\",\"\",\"\",\"\",\"Troms\xf8\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
    // Nothing in the table changes: a second export lists the same rows.
    EXPECT_EQ(db->scalar(db->keyed, "SELECT COUNT(*) FROM churches WHERE internet_modified = 1"), "2");
    const QByteArray first = env->readFile(hostDir() + "/_downch.txt");
    EXPECT_EQ(act("church_changes_download"), QStringList{kChurchDone});
    EXPECT_EQ(env->readFile(hostDir() + "/_downch.txt"), first);
}

TEST_F(RosterTest, AssemblyChangesKeepTheirOwnFieldOrder)
{
    start();
    // Only P5 is flagged; its NULL amount_paid and gender become empty fields.
    db->exec(db->keyed,
             "INSERT INTO assembly (id_people_auto, id_people, id_church, envlpe_salutation, addr_ln1, addr_ln2, city, state, "
             "zip_code, phone, affiliation, special_needs, conference, voting_member, amount_owed, amount_paid, email_addr, "
             "first_name_member, last_name_member, middle_name, titled, gender, internet_modified) VALUES "
             "(5,'P5','C1','Dear','a1','a2','City','ST','Z','Ph','Aff','Needs','Conf','Lay voting member',12.5,NULL,'e@x',"
             "'Ann','Lee','','Dr',NULL,1),"
             "(6,'P6','C1',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,0)");
    EXPECT_EQ(act("assembly_changes_download"), QStringList{kMemberDone});
    EXPECT_TRUE(statuses.contains("Checking Assembly Member Changes:  "));
    // Twenty-one fields in the assembly order: id_church before id_people, then the auto id, and
    // email before special_needs; affiliation is not written and 12.5 comes out as 12.50.
    EXPECT_EQ(env->readFile(hostDir() + "/_downas.txt"),
              "\"C1\",\"P5\",\"5\",\"Dear\",\"a1\",\"a2\",\"City\",\"ST\",\"Z\",\"Ph\",\"e@x\",\"Needs\",\"Conf\","
              "\"Lay voting member\",\"12.50\",\"\",\"Ann\",\"Lee\",\"\",\"Dr\",\"\"\r\n");
}

TEST_F(RosterTest, LineBreaksInsideValuesKeepOneRecordOnOneLine)
{
    start();
    // The backslash escapes put CR and LF characters into the stored values.
    db->exec(db->keyed, "INSERT INTO churches (id_church, church_name, addr_ln1, city, internet_modified) "
                        "VALUES ('C1', 'Grace\\r', 'Box 2\\r\\nRear', 'A\\nB', 1)");
    db->exec(db->keyed, "INSERT INTO assembly (id_people_auto, id_people, first_name_member, titled, internet_modified) "
                        "VALUES (9, 'P1', '\\nAnn', 'Dr\\n\\n', 1)");
    EXPECT_EQ(act("church_changes_download"), QStringList{kChurchDone});
    // Each CR or LF becomes one space, so a CR LF pair becomes two: Box 2, CR LF, Rear is written
    // as Box 2, two spaces, Rear.
    EXPECT_EQ(env->readFile(hostDir() + "/_downch.txt"),
              "\"C1\",\"\",\"Grace \",\"Box 2  Rear\",\"\",\"A B\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
    EXPECT_EQ(act("assembly_changes_download"), QStringList{kMemberDone});
    EXPECT_EQ(env->readFile(hostDir() + "/_downas.txt"),
              "\"\",\"P1\",\"9\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
              "\" Ann\",\"\",\"\",\"Dr  \",\"\"\r\n");
}

TEST_F(RosterTest, NoFlaggedRowGivesAnEmptyFile)
{
    start();
    // The only row is unflagged, so the old file is cut to zero bytes and the completion dialog
    // still shows.
    db->exec(db->keyed, "INSERT INTO assembly (id_people, internet_modified) VALUES ('P1', 0)");
    env->writeFile(hostDir() + "/_downas.txt", "old\r\n");
    EXPECT_EQ(act("assembly_changes_download"), QStringList{kMemberDone});
    EXPECT_TRUE(QFileInfo::exists(hostDir() + "/_downas.txt"));
    EXPECT_EQ(env->readFile(hostDir() + "/_downas.txt"), QByteArray());
}

TEST_F(RosterTest, NoLiveResultLeavesTheOldFile)
{
    start(QStringLiteral("NoKeySql"));
    db->exec(db->nokey, "INSERT INTO churches (id_church, internet_modified) VALUES ('C1', 1)");
    // On the keyless tables the query gives no live result, so the file is not touched, though the
    // same completion dialog appears.
    env->writeFile(hostDir() + "/_downch.txt", "old\r\n");
    EXPECT_EQ(act("church_changes_download"), QStringList{kChurchDone});
    EXPECT_EQ(env->readFile(hostDir() + "/_downch.txt"), "old\r\n");
}

TEST_F(RosterTest, ChangeFileThatCannotBeCreated)
{
    start();
    db->exec(db->keyed, "INSERT INTO churches (id_church, internet_modified) VALUES ('C1', 1)");
    // A folder in the file's place makes creating the file fail; the cycle shows its
    // connection-process error yet still writes none and restores the window size.
    QDir().mkpath(hostDir() + "/_downch.txt");   // a folder in the file's place
    EXPECT_EQ(act("church_changes_download"), QStringList{"Error in Database Connection Process"});
    EXPECT_EQ(readKey("Sql_Action"), "none");
    EXPECT_EQ(form->size(), QSize(564, 133));
    // The query is usable again for the next action.
    QDir(hostDir() + "/_downch.txt").removeRecursively();
    // With the folder gone the same action succeeds, as the query was reset after the failure.
    EXPECT_EQ(act("church_changes_download"), QStringList{kChurchDone});
    EXPECT_EQ(env->readFile(hostDir() + "/_downch.txt"), "\"C1\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
}

TEST_F(RosterTest, AColumnTheTableLacksIsAnEmptyFieldAndTheLineGoesOn)
{
    start();
    db->exec(db->keyed, "INSERT INTO churches (id_church, city, roru_nbr, internet_modified) VALUES ('C1', 'Bergen', 'R1', 1)");
    // Renaming phone leaves its field empty while the fields after it, such as R1, are still
    // written; the name is restored right after the action.
    db->exec(db->keyed, "ALTER TABLE churches CHANGE phone phone_gone VARCHAR(20) NULL");
    const QStringList shown = act("church_changes_download");
    db->exec(db->keyed, "ALTER TABLE churches CHANGE phone_gone phone VARCHAR(20) NULL");
    EXPECT_EQ(shown, QStringList{kChurchDone});
    EXPECT_EQ(env->readFile(hostDir() + "/_downch.txt"),
              "\"C1\",\"\",\"\",\"\",\"\",\"Bergen\",\"\",\"\",\"\",\"\",\"\",\"R1\"\r\n");
}
