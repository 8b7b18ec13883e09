// The resize cycle: action codes and their prefixes, the connection, the size restore and the
// clearing of Sql_Action, and what an uncaught failure leaves behind.
#include "rosterdb.h"

#include <plat/testkit/testenv.h>

#include <QLineEdit>
#include <QResizeEvent>

using rtest::RosterTest;

namespace {
const QString kUndefined = QStringLiteral("Sql Action code is undefined - ");
}

TEST_F(RosterTest, StartupRunsOneCycleThatConnectsAndNamesNone)
{
    start();
    EXPECT_EQ(dialogs->texts(), QStringList{kUndefined + "none"});
    EXPECT_TRUE(form->Connected);
    EXPECT_EQ(form->size(), QSize(564, 133));
    EXPECT_EQ(readKey("Sql_Action"), "none");
    EXPECT_EQ(form->Edit1->text(), "Clearing Sql Action");
    EXPECT_EQ(form->windowTitle(), "WexoWeb");
}

TEST_F(RosterTest, ActionCodesChooseTheGroupByExactPrefix)
{
    start();
    struct Case {
        const char* code;
        bool assemblyGroup;
        bool undefined;
    } cases[] = {
        {"none", false, true},
        {"Assembly_single", false, true},        // case counts
        {"assembly_bogus", true, true},          // assembly prefix, no such code
        {"assembly", true, true},                // no "_": the code is its own prefix
        {"assemblyx_single", false, true},
        {"church_anything", false, true},
        {"", false, true},
        {"assembly_delete_multiple", true, false},
        {"church_delete_multiple", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        form->TableValue.clear();
        form->Rec.church_name.clear();
        const QStringList shown = act(QString::fromLatin1(c.code), {{"Table", "T-assembly"}, {"name_field", "N-church"}});
        EXPECT_EQ(form->TableValue, c.assemblyGroup ? "T-assembly" : "");
        EXPECT_EQ(form->Rec.church_name, c.assemblyGroup ? "" : "N-church");
        EXPECT_EQ(shown, c.undefined ? QStringList{kUndefined + QString::fromLatin1(c.code)} : QStringList{});
        EXPECT_EQ(form->size(), QSize(564, 133));
        EXPECT_EQ(readKey("Sql_Action"), "none");
    }
}

TEST_F(RosterTest, MissingSqlActionReadsAsNone)
{
    start();
    dialogs->clear();
    plat::IniFile(QStringLiteral("C:\\Wexo\\Qel.ini")).deleteKey("General", "Sql_Action");
    form->resize(700, 300);
    EXPECT_EQ(dialogs->texts(), QStringList{kUndefined + "none"});
    EXPECT_EQ(readKey("Sql_Action"), "none");
}

TEST_F(RosterTest, FailedConnectStillTriesTheActionAndTheNextCycleRetries)
{
    start(QStringLiteral("DeadSql"));
    EXPECT_EQ(dialogs->texts(), (QStringList{"Error connecting to database", kUndefined + "none"}));
    EXPECT_FALSE(form->Connected);

    EXPECT_EQ(act("assembly_delete_single", {{"id_people", "A1"}}),
              (QStringList{"Error connecting to database", "Error Deleting Records"}));
    EXPECT_EQ(readKey("Sql_Action"), "none");

    db->exec(db->keyed, "INSERT INTO assembly (id_people) VALUES ('A1'), ('A2')");
    EXPECT_EQ(act("assembly_delete_single", {{"Database", "WexoSql"}}), QStringList{});
    EXPECT_TRUE(form->Connected);
    EXPECT_EQ(db->scalar(db->keyed, "SELECT GROUP_CONCAT(id_people) FROM assembly"), "A2");

    // Connected once: a changed alias takes no effect for the rest of the run.
    EXPECT_EQ(act("assembly_delete_multiple", {{"Database", "DeadSql"}}), QStringList{});
    EXPECT_EQ(db->scalar(db->keyed, "SELECT COUNT(*) FROM assembly"), "0");
}

TEST_F(RosterTest, UnknownAliasIsAFailedConnect)
{
    start(QStringLiteral("NoSuchAlias"));
    EXPECT_EQ(dialogs->texts(), (QStringList{"Error connecting to database", kUndefined + "none"}));
    EXPECT_FALSE(form->Connected);
}

TEST_F(RosterTest, ConnectionSurvivesTheServerDroppingIt)
{
    // A short idle spell, so that the test need not wait the production one out.
    plat::db::setSqlLimits({10, 30, 30, 50});
    struct Restore {
        ~Restore() { plat::db::resetSqlLimits(); }
    } restore;
    start();
    db->exec(db->keyed, "INSERT INTO assembly (id_people) VALUES ('A0'), ('A1'), ('A2')");
    EXPECT_EQ(act("assembly_delete_single", {{"id_people", "A0"}}), QStringList{});
    // End every other connection of our user: the server drops the program's idle connection.
    const QString others = "SELECT ID FROM information_schema.PROCESSLIST WHERE ID <> CONNECTION_ID() AND DB = DATABASE()";
    const auto ids = db->rows(db->keyed, others);
    ASSERT_FALSE(ids.isEmpty());
    for (const QStringList& id : ids)
        db->exec(db->keyed, "KILL " + id[0]);
    ASSERT_TRUE(plat::test::waitUntil([&] { return db->rows(db->keyed, others).isEmpty() && form->SQLDatabase->idle(); }));
    EXPECT_EQ(act("assembly_delete_single", {{"id_people", "A1"}}), QStringList{});
    EXPECT_EQ(db->scalar(db->keyed, "SELECT GROUP_CONCAT(id_people) FROM assembly"), "A2");
    const auto now = db->rows(db->keyed, others);
    ASSERT_EQ(now.size(), 1);
    EXPECT_FALSE(ids.contains(now[0]));   // the program connected again
}

TEST_F(RosterTest, MissingBatchFileCutsTheCycleShortAndTheNextResizeRunsItAgain)
{
    start();
    const QStringList shown = act("assembly_multiple");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("Cannot open file")) << shown[0].toStdString();
    EXPECT_EQ(readKey("Sql_Action"), "assembly_multiple");
    EXPECT_NE(form->size(), QSize(564, 133));

    env->writeFile(hostDir() + "/_assembly.txt",
                   "\"C1\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"P1\",\"Ann\",\"Lee\",\"\",\"F\",\"\",\"\",\"\"\r\n");
    dialogs->clear();
    form->resize(640, 220);
    EXPECT_EQ(dialogs->texts(), QStringList{});
    EXPECT_EQ(db->scalar(db->keyed, "SELECT last_name_member FROM assembly WHERE id_people = 'P1'"), "Lee");
    EXPECT_EQ(readKey("Sql_Action"), "none");
    EXPECT_EQ(form->size(), QSize(564, 133));
}

TEST_F(RosterTest, SettingTheRestingSizeAgainDoesNothing)
{
    start();
    dialogs->clear();
    writeKeys({{"Sql_Action", "assembly_delete_multiple"}});
    db->exec(db->keyed, "INSERT INTO assembly (id_people) VALUES ('A1')");
    form->resize(564, 133);
    EXPECT_EQ(readKey("Sql_Action"), "assembly_delete_multiple");
    EXPECT_EQ(db->scalar(db->keyed, "SELECT COUNT(*) FROM assembly"), "1");
    EXPECT_TRUE(dialogs->texts().isEmpty());
}

// QEvent lets this one class mark an event as the window system's (as Qt's own test library does).
class QSpontaneKeyEvent {
public:
    static void setSpontaneous(QEvent* e) { e->setSpontaneous(); }
};

namespace {
// A resize as the window system reports it, straight to the window's event handler: sending it
// would mark the event as the program's own.
void windowSystemResize(QWidget* w, QSize to, QSize from)
{
    QResizeEvent e(to, from);
    QSpontaneKeyEvent::setSpontaneous(&e);
    static_cast<QObject*>(w)->event(&e);
}
}

// The window system reports sizes on its own: its late word on the sizes the window gave itself
// (on the way back to rest, and the resting size) runs no cycle; any other size it reports, or
// one of those once confirmed, is the host's resize and runs one.
TEST_F(RosterTest, TheWindowSystemConfirmingTheRestingSizeRunsNoCycle)
{
    start();
    dialogs->clear();
    // The host's next action: delete every member (one is there). Whether it ran shows in the
    // settings file and the table.
    const auto hostWritesAction = [&](const char* member) {
        writeKeys({{"Sql_Action", "assembly_delete_multiple"}});
        db->exec(db->keyed, QStringLiteral("INSERT INTO assembly (id_people) VALUES ('%1')").arg(member));
    };
    const auto actionRan = [&] {
        const bool ran = readKey("Sql_Action") == "none";
        EXPECT_EQ(db->scalar(db->keyed, "SELECT COUNT(*) FROM assembly"), ran ? "0" : "1");
        return ran;
    };

    hostWritesAction("A1");
    windowSystemResize(form.get(), QSize(564, 133), QSize(564, 140));
    EXPECT_FALSE(actionRan());
    EXPECT_TRUE(dialogs->texts().isEmpty());
    windowSystemResize(form.get(), QSize(600, 200), QSize(564, 133));   // the host's
    EXPECT_TRUE(actionRan());

    // A cycle from 600 by 200 goes back to rest through 564 by 200; the host has already written
    // its next action when the X server's word on those two sizes arrives.
    hostWritesAction("A2");
    form->resize(600, 200);
    ASSERT_TRUE(actionRan());
    ASSERT_EQ(form->size(), QSize(564, 133));
    hostWritesAction("A3");
    windowSystemResize(form.get(), QSize(564, 200), QSize(564, 133));
    windowSystemResize(form.get(), QSize(564, 133), QSize(564, 200));
    EXPECT_FALSE(actionRan());
    EXPECT_TRUE(dialogs->texts().isEmpty());
    windowSystemResize(form.get(), QSize(564, 200), QSize(564, 133));   // the host's
    EXPECT_TRUE(actionRan());
}

TEST_F(RosterTest, StatusLineShowsLongTextsWholeButLimitsTyping)
{
    start();
    const QString longText(400, QLatin1Char('x'));
    form->SetStatus(longText);
    EXPECT_EQ(form->Edit1->text(), longText);
    form->Edit1->clear();
    form->Edit1->insert(QString(300, QLatin1Char('y')));
    EXPECT_LE(form->Edit1->text().size(), 256);
}

// The status line in step order (a text shown twice in a row shows once here).
TEST_F(RosterTest, StatusLineFollowsTheStepsOfTheCycle)
{
    start(QStringLiteral("DeadSql"));
    struct Case {
        const char* action;
        const char* database;
        QStringList statuses;
        QStringList shown;
    } cases[] = {
        {"assembly_delete_single", "DeadSql",
         {"Reading in Parameters", "Connect to Lumetra SQL Server", "Deleting Single Assembly Member",
          "SQL Process Complete - Waiting for next process", "Clearing Sql Action"},
         {"Error connecting to database", "Error Deleting Records"}},
        {"disconnect", "DeadSql",   // never connects
         {"Reading in Parameters", "SQL Process Complete - Waiting for next process", "Clearing Sql Action"},
         {}},
        {"church_delete_single", "WexoSql",
         {"Reading in Parameters", "Connect to Lumetra SQL Server", "Deleting Single Church Record",
          "SQL Process Complete - Waiting for next process", "Clearing Sql Action"},
         {}},
        {"church_delete_multiple", "WexoSql",   // connected: no second connect
         {"Reading in Parameters", "Deleting Multiple Records", "SQL Process Complete - Waiting for next process",
          "Clearing Sql Action"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const QStringList shown = act(QString::fromLatin1(c.action), {{"Database", QString::fromLatin1(c.database)}});
        EXPECT_EQ(statuses, c.statuses);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(form->size(), QSize(564, 133));
        EXPECT_EQ(readKey("Sql_Action"), "none");
        EXPECT_EQ(plat::App::quitRequested(), QString::fromLatin1(c.action) == "disconnect");
        plat::App::resetQuitRequest();
    }
}

// Every resize event clears Sql_Action, the two of the size restore included: a settings file
// that cannot be written fails each of them with the platform's box.
TEST_F(RosterTest, SettingsFileThatCannotBeWrittenFailsEveryResizeEvent)
{
    start();
    dialogs->clear();
    QFile::remove(hostDir() + "/Qel.ini");
    ASSERT_TRUE(QDir().mkpath(hostDir() + "/Qel.ini"));
    form->resize(700, 300);
    const QString failed = QStringLiteral("Unable to write to .\\qel.ini");
    EXPECT_EQ(dialogs->texts(), (QStringList{kUndefined + "none", failed, failed, failed}));
    EXPECT_EQ(form->size(), QSize(564, 133));
}
