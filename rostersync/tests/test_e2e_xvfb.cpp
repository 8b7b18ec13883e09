// The real protocol end to end: rostersync runs as its own process with a real window on Xvfb,
// and this test plays the host: it writes Qel.ini, resizes the window from outside with xdotool,
// waits for Sql_Action to read "none" and the window to be back at 564 by 133, and checks the
// database and the files.
#include "rosterdb.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

using rtest::RosterTest;

namespace {

QString run(const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

class XvfbHost : public RosterTest {
protected:
    void SetUp() override
    {
        RosterTest::SetUp();
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "Xvfb or xdotool missing";
        // Other test runs on the machine start X servers of their own: a display that does not
        // answer as ours (its screen size) is given up and another one started.
        for (int attempt = 0; attempt < 3 && display.isEmpty(); ++attempt)
            startXvfb();
        ASSERT_FALSE(display.isEmpty()) << "no X server of our own: " << xvfbLog.toStdString();
    }

    void startXvfb()
    {
        stopXvfb();
        // -noreset: an X server resets itself whenever its last client leaves, and a client that
        // connects during the reset may be turned away. Every xdotool call here is such a last
        // client until the program's window is up, and on a loaded machine the program's own
        // connection then failed now and then ("could not connect to display").
        xvfb.start(QStringLiteral("Xvfb"),
                   {"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "1024x768x24"});
        if (!xvfb.waitForStarted(10000))
            return;
        QByteArray out;
        QDeadlineTimer deadline(20000);
        while (!out.contains('\n') && !deadline.hasExpired() && xvfb.state() == QProcess::Running) {
            xvfb.waitForReadyRead(200);
            out += xvfb.readAllStandardOutput();
        }
        xvfbLog += QString::fromLocal8Bit(xvfb.readAllStandardError());
        if (!out.contains('\n'))
            return;
        xenv = QProcessEnvironment::systemEnvironment();
        xenv.insert("DISPLAY", QStringLiteral(":") + QString::fromLatin1(out.trimmed()));
        if (run({"getdisplaygeometry"}, xenv) == "1024 768" && xvfb.state() == QProcess::Running)
            display = xenv.value("DISPLAY");
        else
            xvfbLog += QStringLiteral("display %1 does not answer as ours\n").arg(xenv.value("DISPLAY"));
    }

    void stopXvfb()
    {
        if (xvfb.state() != QProcess::NotRunning) {
            xvfb.terminate();
            if (!xvfb.waitForFinished(5000))
                xvfb.kill();
            xvfb.waitForFinished(5000);
        }
    }

    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
        stopXvfb();
        RosterTest::TearDown();
    }

    void launch(const QList<QPair<QString, QString>>& extraEnv = {})
    {
        plat::db::engine::saveConfig();
        QFile script(env->root() + "/script.txt");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("stay\n");
        script.close();
        QProcessEnvironment penv = xenv;
        penv.insert("QT_QPA_PLATFORM", "xcb");
        penv.insert("LUMETRA_CONFIG_DIR", env->configDir());
        penv.insert("LUMETRA_SCRIPT", script.fileName());
        penv.insert("LUMETRA_TRANSCRIPT", transcriptPath());
        for (const auto& kv : extraEnv)
            penv.insert(kv.first, kv.second);
        program.setProcessEnvironment(penv);
        program.setWorkingDirectory(hostDir());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(qEnvironmentVariable("ROSTERSYNC_EXE"), {});
        ASSERT_TRUE(program.waitForStarted(10000));
    }

    QString transcriptPath() const { return env->root() + "/transcript.txt"; }

    QString findWindow()
    {
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            const QString id = run({"search", "--onlyvisible", "--name", "^WexoWeb$"}, xenv);
            if (!id.isEmpty())
                return id.split('\n').first();
            if (program.waitForFinished(100))
                break;
        }
        return {};
    }

    QString geometry(const QString& id)
    {
        const QString out = run({"getwindowgeometry", id}, xenv);
        const auto m = QRegularExpression(R"(Geometry:\s*(\d+x\d+))").match(out);
        return m.hasMatch() ? m.captured(1) : out;
    }

    // The host's wait for the end of a cycle.
    bool waitForRest(const QString& id)
    {
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            if (readKey("Sql_Action") == "none" && geometry(id) == "564x133")
                return true;
            QThread::msleep(50);
        }
        ADD_FAILURE() << "Sql_Action " << readKey("Sql_Action").toStdString() << ", window " << geometry(id).toStdString();
        return false;
    }

    void hostAction(const QString& id, const QString& action, const QList<QPair<QString, QString>>& keys, const char* size)
    {
        writeKeys(keys);
        writeKeys({{"Sql_Action", action}});
        const QStringList wh = QString::fromLatin1(size).split('x');
        run({"windowsize", id, wh[0], wh[1]}, xenv);
    }

    QProcess xvfb;
    QString xvfbLog;
    QProcess program;
    QString display;
    QProcessEnvironment xenv;
};

} // namespace

TEST_F(XvfbHost, HostDrivesTheWindowThroughQelIniAndItsSize)
{
    db->exec(db->keyed, "INSERT INTO churches (id_church, church_name, internet_modified) VALUES ('C7', 'Web side', 1)");
    launch();
    const QString id = findWindow();
    ASSERT_FALSE(id.isEmpty()) << "no window captioned WexoWeb";
    ASSERT_TRUE(waitForRest(id));   // the start-up cycle

    hostAction(id, "assembly_single",
               {{"Database", "WexoSql"}, {"id_people", "P1"}, {"last_name_member", "Lee"}, {"first_name_member", "Ann"},
                {"city", "Bergen"}, {"amount_owed", "12.5"}}, "600x200");
    ASSERT_TRUE(waitForRest(id));
    EXPECT_EQ(db->rows(db->keyed, "SELECT id_people, last_name_member, city, amount_owed, internet_modified FROM assembly"),
              (QList<QStringList>{{"P1", "Lee", "Bergen", "12.50", "0"}}));

    env->writeFile(hostDir() + "/_churches.txt",
                   "\"C1\",\"S1\",\"Grace\",\"\",\"\",\"Bergen\",\"\",\"\",\"\",\"2\",\"41\",\"g@x\",\"R1\"\r\n"
                   "\"C2\",\"S1\",\"Hope\",\"\",\"\",\"Oslo\",\"\",\"\",\"\",\"\",\"42\",\"\",\"\"\r\n");
    hostAction(id, "church_multiple", {}, "564x300");   // only the height changes
    ASSERT_TRUE(waitForRest(id));
    EXPECT_EQ(db->scalar(db->keyed, "SELECT GROUP_CONCAT(church_name ORDER BY id_church) FROM churches"), "Grace,Hope,Web side");

    hostAction(id, "church_changes_download", {}, "700x133");   // only the width changes
    ASSERT_TRUE(waitForRest(id));
    EXPECT_EQ(env->readFile(hostDir() + "/_downch.txt"),
              "\"C7\",\"\",\"Web side\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");

    hostAction(id, "disconnect", {}, "600x200");
    ASSERT_TRUE(program.waitForFinished(20000)) << "the program did not end after disconnect";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(readKey("Sql_Action"), "none");

    QFile t(transcriptPath());
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    const QString transcript = QString::fromUtf8(t.readAll());
    EXPECT_TRUE(transcript.contains("Sql Action code is undefined - none")) << transcript.toStdString();
    EXPECT_TRUE(transcript.contains("Downloading of Changes Complete - Press Import Changed Churches")) << transcript.toStdString();
    EXPECT_EQ(transcript.count("\n"), 2) << transcript.toStdString();
}

// The server stops answering in the middle of a long batch, and the user clicks Disconnect while
// a statement waits: that statement fails after its bound (two seconds here), no further
// statement is sent (each would have had to connect anew, and the server counts every attempt,
// also those made while it stood still), and the program ends with the cycle's end steps done.
TEST_F(XvfbHost, DisconnectEndsTheProgramWhileTheServerIsFrozen)
{
    launch({{"LUMETRA_SQL_LIMITS", "1,2,1"}});
    const QString id = findWindow();
    ASSERT_FALSE(id.isEmpty()) << "no window captioned WexoWeb";
    ASSERT_TRUE(waitForRest(id));   // the start-up cycle connects

    QByteArray lines;
    for (int i = 1; i <= 3000; ++i)
        lines += QStringLiteral("\"C%1\",\"S1\",\"Church %1\",\"\",\"\",\"Oslo\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n")
                     .arg(i).toLatin1();
    env->writeFile(hostDir() + "/_churches.txt", lines);
    hostAction(id, "church_multiple", {}, "564x300");
    QDeadlineTimer started(20000);
    while (db->scalar(db->keyed, "SELECT COUNT(*) FROM churches").toInt() < 50 && !started.hasExpired())
        QThread::msleep(20);

    const qint64 connectionsBefore = plat::test::connectionsTaken(db->server());
    QElapsedTimer t;
    t.start();
    plat::test::FrozenServer frozen(db->server());
    ASSERT_TRUE(frozen.frozen());
    run({"mousemove", "--window", id, "260", "76", "click", "1"}, xenv);   // b_Disconnect
    // The bound of the waiting statement, then the rest of the batch, each line failing at once
    // without being sent; a statement sent to the frozen server would add a bound of its own,
    // and the whole batch would take hours.
    ASSERT_TRUE(program.waitForFinished(30000)) << "the program did not end after Disconnect";
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(readKey("Sql_Action"), "none");
    frozen.thaw();
    EXPECT_EQ(plat::test::connectionsTaken(db->server()), connectionsBefore + 1);   // only the count's own
    EXPECT_LT(db->scalar(db->keyed, "SELECT COUNT(*) FROM churches").toInt(), 3000);
}
