// The application's progress hook, which every network client of a GUI program runs while it
// waits: timers and windows are serviced during a transfer, a quit request (Close, the close box)
// stops the transfer at once without any hook of the program's own, and no request starts after
// one.
#include <plat/net/httpclient.h>
#include <plat/core/winpath.h>
#include <plat/gui/app.h>
#include <plat/testkit/httppeer.h>
#include <plat/testkit/testapp.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class AppHookTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { plat::test::ensureApp(QStringLiteral("Hook Test")); }

    void SetUp() override
    {
        plat::App::resetQuitRequest();
        plat::net::setLoopbackOnly(true);
        // A silent server would hold a request for a minute; the drip below never is that slow.
        plat::net::setLimits({5000, 1, 60});
        QDir().mkpath(env.drive('C') + "/Work");
        env.writeFile(env.drive('C') + "/Work/a.zip", "old archive");
        // 2,000 bytes at one byte every 50 ms: 100 seconds unless something stops it.
        server.setFixture("a.zip", QByteArray(2000, 'z'));
        server.setFault("a.zip", {"drip 0.05"});
        client.InputFileMode = true;
        client.Body = "C:\\Work\\a.zip";
        client.OnPacketRecvd = [this](qint64 got, qint64) { received = got; };
    }
    void TearDown() override
    {
        plat::App::resetQuitRequest();
        plat::net::resetLimits();
    }

    // Runs the request; returns the failure (aborted or not), or "" when it succeeded.
    QString get(bool* aborted = nullptr)
    {
        try {
            client.Get(server.address() + QStringLiteral("/a.zip"));
        } catch (const plat::http::TransferError& e) {
            if (aborted)
                *aborted = e.aborted();
            return e.message().isEmpty() ? QStringLiteral("?") : e.message();
        }
        return {};
    }
    QByteArray body() const
    {
        QFile f(env.drive('C') + "/Work/a.zip");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    plat::test::TestEnv env;
    lumtest::HttpPeer server;
    plat::HttpClient client;
    qint64 received = 0;
};

// The quit request comes from a timer, which only the hook's event processing can run while the
// request blocks; the transfer stops long before the body could be complete.
TEST_F(AppHookTest, QuitRequestStopsATransfer)
{
    QElapsedTimer clock;
    qint64 quitAt = -1;
    QTimer::singleShot(500, [&] {
        quitAt = clock.elapsed();
        plat::App::requestQuit();
    });
    clock.start();
    bool aborted = false;
    const QString failure = get(&aborted);
    const qint64 endedAt = clock.elapsed();

    ASSERT_GE(quitAt, 0) << "the timer never ran while the request waited";
    EXPECT_EQ(failure, plat::net::abortedText());
    EXPECT_TRUE(aborted);
    EXPECT_LT(received, 2000);
    // Far below the 100 seconds the body takes; a generous bound for a loaded machine.
    EXPECT_LT(endedAt - quitAt, 20000);
    EXPECT_EQ(body(), "old archive");
}

// After a quit request nothing is sent at all.
TEST_F(AppHookTest, NoRequestStartsAfterAQuitRequest)
{
    plat::App::requestQuit();
    bool aborted = false;
    EXPECT_EQ(get(&aborted), plat::net::abortedText());
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(body(), "old archive");
}

} // namespace
