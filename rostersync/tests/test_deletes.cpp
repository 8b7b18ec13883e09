// The four delete actions, with ids that would have been SQL in the original.
#include "rosterdb.h"

using rtest::RosterTest;

namespace {
// Four rows per table: two plain ids, one that reads like an SQL condition and one with a quote;
// in these literals a doubled quote stands for one.
const char* kSeed[] = {
    "INSERT INTO assembly (id_people) VALUES ('A1'), ('A2'), ('x'' OR ''1''=''1'), ('q''uote')",
    "INSERT INTO churches (id_church) VALUES ('C1'), ('C2'), ('x'' OR ''1''=''1'), ('q''uote')",
};
}

TEST_F(RosterTest, DeletesTouchOnlyWhatTheyName)
{
    start();
    struct Case {
        const char* action;
        const char* key;     // id_people or id_church
        const char* status;
        // The ids left, comma-joined in sort order; <null> means the table is empty, since
        // GROUP_CONCAT gives NULL over no rows.
        const char* members; // what is left
        const char* churches;
    } cases[] = {
        {"assembly_delete_single", "A1", "Deleting Single Assembly Member", "A2,q'uote,x' OR '1'='1", "C1,C2,q'uote,x' OR '1'='1"},
        {"assembly_delete_single", "x' OR '1'='1", "Deleting Single Assembly Member", "A1,A2,q'uote", "C1,C2,q'uote,x' OR '1'='1"},
        {"assembly_delete_single", "q'uote", "Deleting Single Assembly Member", "A1,A2,x' OR '1'='1", "C1,C2,q'uote,x' OR '1'='1"},
        {"assembly_delete_single", "a1", "Deleting Single Assembly Member", "A1,A2,q'uote,x' OR '1'='1", "C1,C2,q'uote,x' OR '1'='1"},
        {"church_delete_single", "C2", "Deleting Single Church Record", "A1,A2,q'uote,x' OR '1'='1", "C1,q'uote,x' OR '1'='1"},
        {"church_delete_single", "x' OR '1'='1", "Deleting Single Church Record", "A1,A2,q'uote,x' OR '1'='1", "C1,C2,q'uote"},
        {"assembly_delete_multiple", "", "Deleting Multiple Records", "<null>", "C1,C2,q'uote,x' OR '1'='1"},
        {"church_delete_multiple", "", "Deleting Multiple Records", "<null>", "<null>"},
    };
    // Every case starts from the same eight seeded rows, so each expectation lists exactly what
    // that one action left.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.key);
        db->clear();
        for (const char* seed : kSeed)
            db->exec(db->keyed, QString::fromLatin1(seed));
        const QString key = QString::fromLatin1(c.key);
        // id_people and id_church carry the same text and each action uses only its own; the
        // lowercase a1 case shows the match is case-sensitive, and church_delete_multiple empties
        // both tables.
        EXPECT_EQ(act(QString::fromLatin1(c.action), {{"id_people", key}, {"id_church", key}}), QStringList{});
        EXPECT_TRUE(statuses.contains(QString::fromLatin1(c.status)));
        EXPECT_EQ(db->scalar(db->keyed, "SELECT GROUP_CONCAT(id_people ORDER BY id_people) FROM assembly"), QString::fromLatin1(c.members));
        EXPECT_EQ(db->scalar(db->keyed, "SELECT GROUP_CONCAT(id_church ORDER BY id_church) FROM churches"), QString::fromLatin1(c.churches));
    }
}

TEST_F(RosterTest, DeleteKeysCompareExactlyTrailingBlankIncluded)
{
    start();
    for (const char* seed : kSeed)
        db->exec(db->keyed, QString::fromLatin1(seed));
    // Qel.ini trims its values; the record values themselves may still end in a blank.
    form->Rec.id_people = "A1 ";
    form->Rec.id_church = "C2 ";
    form->DeleteAssemblyMember();
    form->DeleteChurch();
    EXPECT_EQ(db->scalar(db->keyed, "SELECT COUNT(*) FROM assembly"), "4");
    EXPECT_EQ(db->scalar(db->keyed, "SELECT COUNT(*) FROM churches"), "4");
    // Only one dialog text in all, so the two deletes that matched nothing raised no error dialog.
    EXPECT_EQ(dialogs->texts(), QStringList{"Sql Action code is undefined - none"});
}

TEST_F(RosterTest, DeleteAllChurchesGoesOnWhenTheMemberDeleteFails)
{
    start();
    for (const char* seed : kSeed)
        db->exec(db->keyed, QString::fromLatin1(seed));
    // With assembly renamed the member delete fails and shows its error, yet the church delete
    // still runs; the table is renamed back right after the action so the shared database is whole
    // again.
    db->exec(db->keyed, "RENAME TABLE assembly TO assembly_away");
    const QStringList shown = act("church_delete_multiple");
    db->exec(db->keyed, "RENAME TABLE assembly_away TO assembly");
    EXPECT_EQ(shown, QStringList{"Error Deleting Records"});
    EXPECT_EQ(db->scalar(db->keyed, "SELECT COUNT(*) FROM churches"), "0");
    EXPECT_EQ(db->scalar(db->keyed, "SELECT COUNT(*) FROM assembly"), "4");
}
