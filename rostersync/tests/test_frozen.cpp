// A SQL server that stops answering after the program connected (its process stopped with
// SIGSTOP, then resumed with SIGCONT): each statement fails within its time bound as any failed
// statement does, and Disconnect, clicked while a statement waits, ends the program once that
// statement has returned.
#include "rosterdb.h"

#include <plat/core/wintext.h>

#include <QElapsedTimer>
#include <QPushButton>

using rtest::RosterTest;

namespace {

class FrozenServerTest : public RosterTest {
protected:
    void SetUp() override
    {
        plat::db::setSqlLimits({1, 1, 1});
        RosterTest::SetUp();
        appHook = plat::db::statementHook();
    }

    void TearDown() override
    {
        frozen.reset();
        plat::db::setStatementHook(appHook);
        plat::db::resetSqlLimits();
        plat::App::resetQuitRequest();
        RosterTest::TearDown();
    }

    plat::db::StatementHook appHook;
    std::unique_ptr<plat::test::FrozenServer> frozen;
};

QByteArray churchLine(int i)
{
    const QString id = QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0'));
    return plat::toAnsi(QStringLiteral("\"%1\",\"S1\",\"Church %1\",\"\",\"\",\"Oslo\",\"\",\"\",\"\",\"2\",\"\",\"\",\"\"").arg(id));
}

} // namespace

TEST_F(FrozenServerTest, SingleUpsertFailsWithItsMessageAfterTheBound)
{
    EXPECT_EQ(act("church_single", {{"id_church", "C0"}, {"city", "Oslo"}}), QStringList{});
    frozen = std::make_unique<plat::test::FrozenServer>(db->server());
    ASSERT_TRUE(frozen->frozen());
    QElapsedTimer t;
    t.start();
    // The lookup waits out its bound and counts as not found; the INSERT then fails as well.
    EXPECT_EQ(act("church_single", {{"id_church", "C1"}, {"city", "Bergen"}}),
              QStringList{"Error Inserting New Record"});
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(form->size(), QSize(564, 133));
    EXPECT_EQ(readKey("Sql_Action"), "none");

    // The server answers again: the next action goes through.
    frozen.reset();
    EXPECT_EQ(act("church_single", {{"id_church", "C2"}, {"city", "Molde"}}), QStringList{});
    EXPECT_EQ(db->scalar(db->keyed, "SELECT city FROM churches WHERE id_church = 'C2'"), "Molde");
}

TEST_F(FrozenServerTest, DisconnectWhileAStatementWaitsEndsAfterThatStatement)
{
    start();
    QByteArray lines;
    for (int i = 1; i <= 200; ++i)
        lines += churchLine(i) + "\r\n";
    env->writeFile(hostDir() + "/_churches.txt", lines);

    // Each line is a lookup and an INSERT. The server freezes as line 10's lookup is sent, and
    // the user clicks Disconnect while it waits: the click waits in the event queue, as a real
    // one would while the window cannot handle its events.
    int sent = 0;
    plat::db::setStatementHook([&] {
        if (++sent == 19)
            frozen = std::make_unique<plat::test::FrozenServer>(db->server());
        const bool go = appHook();
        if (sent == 19) {
            QPushButton* button = form->b_Disconnect;
            QMetaObject::invokeMethod(button, [button] { button->click(); }, Qt::QueuedConnection);
        }
        return go;
    });
    const qint64 taken = plat::test::connectionsTaken(db->server());
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(act("church_multiple"), QStringList{});
    const qint64 ms = t.elapsed();
    frozen.reset();

    EXPECT_GE(ms, 900);    // the frozen statement waited out its bound ...
    EXPECT_LT(ms, 5000);
    // ... and no statement after it was sent: its connection was lost, so another one would
    // have connected again (the count's own connection is the one more).
    EXPECT_EQ(plat::test::connectionsTaken(db->server()), taken + 1);
    EXPECT_TRUE(plat::App::quitRequested());
    EXPECT_EQ(form->size(), QSize(564, 133));
    EXPECT_EQ(readKey("Sql_Action"), "none");
    EXPECT_EQ(db->scalar(db->keyed, "SELECT COUNT(*) FROM churches"), "9");
}
