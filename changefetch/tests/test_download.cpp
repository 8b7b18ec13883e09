// The download run in process: arguments, request lines, change files, the connection check.
#include "fixture.h"

#include <plat/core/ini.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

using cftest::DownloadTest;
using cftest::kServerNotFound;

namespace {

const QStringList kArgs = {"tulbrex", "changes.php", "123", "churches"};

TEST_F(DownloadTest, WrongTokenOrEmptyArgumentEndsAtOnce)
{
    const QList<QStringList> cases = {
        {"Tulbrex", "changes.php", "123", "churches"},
        {"TULBREX", "changes.php", "123", "churches"},
        {"tulbrex ", "changes.php", "123", "churches"},
        {"tulbrex", "", "123", "churches"},
        {"tulbrex", "changes.php", "", "churches"},
        {"tulbrex", "changes.php", "123", ""},
        {"tulbrex", "changes.php", "123"},
        {},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join('|').toStdString());
        plat::App::resetQuitRequest();
        start(args);
        EXPECT_TRUE(plat::App::quitRequested());
        EXPECT_TRUE(dialogs->shown().isEmpty());
        EXPECT_TRUE(memo().isEmpty());
    }
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(workFiles().isEmpty());
}

// The record kind names the file, exactly; the query carries the texts as given, only the bytes
// that cannot stand in a request line being encoded.
TEST_F(DownloadTest, RequestLinesAndChangeFiles)
{
    struct Case { QStringList args; QByteArray target; QString file; };
    const Case cases[] = {
        {{"tulbrex", "changes.php", "123", "churches"}, "/changes.php?params=123,churches", "_chdown.txt"},
        {{"tulbrex", "changes.php", "7", "assembly"}, "/changes.php?params=7,assembly", "_asdown.txt"},
        {{"tulbrex", "changes.php", "123", "Churches"}, "/changes.php?params=123,Churches", "_bizdown.txt"},
        {{"tulbrex", "changes.php", "x", "business"}, "/changes.php?params=x,business", "_bizdown.txt"},
        {{"tulbrex", "sub/changes.php", "a b&c=d,50%", "churches"},
         "/sub/changes.php?params=a%20b&c=d,50%,churches", "_chdown.txt"},
        {{"tulbrex", "changes.php", "M\u00fcller#1", "assembly"},
         "/changes.php?params=M%FCller%231,assembly", "_asdown.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        server.clearLog();
        QDir(work()).removeRecursively();
        QDir().mkpath(work());
        start(c.args);
        EXPECT_EQ(server.requests(),
                  (QList<QByteArray>{"GET /vantor_connect.php HTTP/1.0", "GET " + c.target + " HTTP/1.0"}));
        EXPECT_EQ(workFiles(), QStringList{c.file});
        EXPECT_EQ(fileBytes(c.file), kChanges);
        EXPECT_EQ(memo(), QStringList{connectedLine()} + kClosing);
        EXPECT_TRUE(dialogs->shown().isEmpty());
        EXPECT_FALSE(plat::App::quitRequested());
    }
}

TEST_F(DownloadTest, BodyStoredByteForByte)
{
    QByteArray body;
    for (int i = 0; i < 256; ++i)
        body += char(i);
    body += "\n\r\r\n" + QByteArray(70000, 'z');
    server.setFixture("changes.php", body);
    start(kArgs);
    EXPECT_EQ(fileBytes("_chdown.txt"), body);
}

// An error status on the change request is a failed request: tried once more, then the error box
// names the status line; the earlier change file stays and the closing lines are not added.
TEST_F(DownloadTest, ErrorStatusOnTheChangeRequest)
{
    const QList<QByteArray> twice = {"GET /vantor_connect.php HTTP/1.0",
                                     "GET /changes.php?params=123,churches HTTP/1.0",
                                     "GET /changes.php?params=123,churches HTTP/1.0"};
    const struct { const char* status; QString line; } cases[] = {
        {"404", "HTTP/1.0 404 Not Found"},
        {"500", "HTTP/1.0 500 Internal Server Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        server.clearLog();
        env.writeFile(work() + "/_chdown.txt", "earlier changes");
        server.setFault("changes.php", {c.status});
        start(kArgs);
        EXPECT_EQ(server.requests(), twice);
        EXPECT_EQ(shown(), QStringList{"error|changefetch|The server answered " + c.line + "|OK (default)"});
        EXPECT_EQ(fileBytes("_chdown.txt"), "earlier changes");
        EXPECT_EQ(workFiles(), QStringList{"_chdown.txt"});
        EXPECT_EQ(memo(), QStringList{connectedLine()});
        EXPECT_FALSE(plat::App::quitRequested());
    }
    // The second request answers: the changes are stored, without a message. (The peer counts
    // the requests of each script, so this one is a script of its own.)
    server.clearLog();
    server.setFixture("retry.php", kChanges);
    server.setFault("retry.php", {"500", "ok"});
    start({"tulbrex", "retry.php", "123", "churches"});
    EXPECT_EQ(server.requests(), (QList<QByteArray>{"GET /vantor_connect.php HTTP/1.0",
                                                    "GET /retry.php?params=123,churches HTTP/1.0",
                                                    "GET /retry.php?params=123,churches HTTP/1.0"}));
    EXPECT_EQ(fileBytes("_chdown.txt"), kChanges);
    EXPECT_TRUE(dialogs->shown().isEmpty());
    EXPECT_EQ(memo(), QStringList{connectedLine()} + kClosing);
}

// IsProxy: "f" and "F" mean no proxy, anything else (even empty) the proxy of ProxyIP/ProxyPort.
TEST_F(DownloadTest, IsProxyValues)
{
    const struct { QByteArray isProxy; bool viaProxy; } cases[] = {
        {"f", false}, {"F", false}, {"t", true}, {"T", true}, {"yes", true}, {"", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.isProxy.toStdString());
        server.clearLog();
        proxy().clearLog();
        writeQel(proxyLines(c.isProxy));
        start(kArgs);
        const QList<QByteArray> direct = {"GET /vantor_connect.php HTTP/1.0",
                                          "GET /changes.php?params=123,churches HTTP/1.0"};
        const QList<QByteArray> proxied = {"GET " + synodUrl("/vantor_connect.php") + " HTTP/1.0",
                                           "GET " + synodUrl("/changes.php?params=123,churches") + " HTTP/1.0"};
        EXPECT_EQ(server.requests(), c.viaProxy ? QList<QByteArray>{} : direct);
        EXPECT_EQ(proxy().requests(), c.viaProxy ? proxied : QList<QByteArray>{});
        EXPECT_EQ(fileBytes("_chdown.txt"), kChanges);
    }
    // No Qel.ini at all: no proxy.
    QFile::remove(work() + "/Qel.ini");
    server.clearLog();
    start(kArgs);
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(DownloadTest, ConnectedReplyVariants)
{
    const struct { QByteArray reply; bool connected; } cases[] = {
        {"CONNECTED", true}, {"connected", true}, {"Connected", true},
        {"CONNECTED\n", false}, {"CONNECTED\r\n", false}, {" CONNECTED", false},
        {"", false}, {"NOT CONNECTED", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        plat::App::resetQuitRequest();
        server.clearLog();
        server.setFixture("vantor_connect.php", c.reply);
        QFile::remove(work() + "/_chdown.txt");
        start(kArgs, {"answer Cancel", "answer Cancel"});
        if (c.connected) {
            EXPECT_TRUE(dialogs->shown().isEmpty());
            EXPECT_EQ(memo(), QStringList{connectedLine()} + kClosing);
            EXPECT_EQ(server.requests().size(), 2);
        } else {
            // Cancel, then Cancel: the user gives up; no change request, the program ends.
            EXPECT_EQ(shown(), (QStringList{"question|Confirm|" + kServerNotFound + "|Cancel",
                                            "question|Confirm|Modify Proxy Settings?|Cancel"}));
            EXPECT_EQ(memo(), QStringList{kVerifying});
            EXPECT_EQ(server.requests(), QList<QByteArray>{"GET /vantor_connect.php HTTP/1.0"});
            EXPECT_TRUE(plat::App::quitRequested());
            EXPECT_TRUE(workFiles().isEmpty());
        }
    }
    // The error page of a missing check script is not CONNECTED either.
    plat::App::resetQuitRequest();
    server.setFault("vantor_connect.php", {"404"});
    start(kArgs, {"answer Cancel", "answer Cancel"});
    EXPECT_EQ(dialogs->shown().size(), 2);
}

// Retry asks the second check script (with a hyphen); the memo keeps its line when it answers.
TEST_F(DownloadTest, RetryUsesTheHyphenScript)
{
    server.setFixture("vantor_connect.php", "down for maintenance");
    server.setFault("vantor-connect.php", {"404", "ok"});
    start(kArgs, {"answer Retry", "answer Retry"});
    EXPECT_EQ(server.requests(), (QList<QByteArray>{"GET /vantor_connect.php HTTP/1.0",
                                                    "GET /vantor-connect.php HTTP/1.0",
                                                    "GET /vantor-connect.php HTTP/1.0",
                                                    "GET /changes.php?params=123,churches HTTP/1.0"}));
    EXPECT_EQ(shown(), (QStringList{"question|Confirm|" + kServerNotFound + "|Retry",
                                    "question|Confirm|" + kServerNotFound + "|Retry"}));
    EXPECT_EQ(memo(), QStringList{kVerifying} + kClosing);
    EXPECT_EQ(fileBytes("_chdown.txt"), kChanges);
}

// Cancel, Yes: the proxy dialog; the entered proxy is stored and used from the next request on.
TEST_F(DownloadTest, EnteredProxyIsStoredAndUsed)
{
    server.setFixture("vantor_connect.php", "no");
    const QString port = QString::number(proxy().port());
    start(kArgs, {"answer Cancel", "answer Yes", "text 127.0.0.1", "text " + port});
    EXPECT_EQ(shown(), (QStringList{
                           "question|Confirm|" + kServerNotFound + "|Cancel",
                           "question|Confirm|Modify Proxy Settings?|Yes",
                           "input|Proxy Information|Enter the IP Address of the Proxy/Router|127.0.0.1",
                           "input|Proxy Information|Enter the Port Number used by the Proxy/Router|" + port}));
    EXPECT_EQ(qel("IsProxy"), "t");
    EXPECT_EQ(qel("ProxyIP"), "127.0.0.1");
    EXPECT_EQ(qel("ProxyPort"), port);
    EXPECT_EQ(server.requests(), QList<QByteArray>{"GET /vantor_connect.php HTTP/1.0"});
    EXPECT_EQ(proxy().requests(),
              (QList<QByteArray>{"GET " + synodUrl("/vantor-connect.php") + " HTTP/1.0",
                                 "GET " + synodUrl("/changes.php?params=123,churches") + " HTTP/1.0"}));
    EXPECT_EQ(fileBytes("_chdown.txt"), kChanges);
}

// Cancel in an input box gives its preset. The preset proxy is never contacted here: the loopback
// guard refuses it, the retry fails with an error, and the second pass asks at once.
TEST_F(DownloadTest, CancelledProxyInputGivesThePreset)
{
    expectRefused = true;
    server.setFixture("vantor_connect.php", "no");
    start(kArgs, {"answer Cancel", "answer Yes", "answer Cancel", "answer Cancel",
                  "answer Cancel", "answer Cancel"});
    EXPECT_EQ(qel("IsProxy"), "t");
    EXPECT_EQ(qel("ProxyIP"), "192.168.0.1");
    EXPECT_EQ(qel("ProxyPort"), "80");
    EXPECT_EQ(plat::http::refusedConnections(), refusedBefore + 1);
    EXPECT_EQ(shown(), (QStringList{
                           "question|Confirm|" + kServerNotFound + "|Cancel",
                           "question|Confirm|Modify Proxy Settings?|Yes",
                           "input|Proxy Information|Enter the IP Address of the Proxy/Router|Cancel",
                           "input|Proxy Information|Enter the Port Number used by the Proxy/Router|Cancel",
                           "question|Confirm|" + kServerNotFound + "|Cancel",
                           "question|Confirm|Modify Proxy Settings?|Cancel"}));
    EXPECT_TRUE(plat::App::quitRequested());
    EXPECT_TRUE(workFiles() == QStringList{"Qel.ini"} || workFiles() == QStringList{"qel.ini"});
}

// Only "T"/"t" offers the removal. Removing abandons the first pass: the second pass asks at once
// (no new request), and Retry now goes straight to the server.
TEST_F(DownloadTest, RemovingTheProxy)
{
    writeQel(proxyLines("T"));
    proxy().setFixture("vantor_connect.php", "no");
    start(kArgs, {"answer Cancel", "answer Yes", "answer Yes", "answer Retry"});
    EXPECT_EQ(shown(), (QStringList{"question|Confirm|" + kServerNotFound + "|Cancel",
                                    "question|Confirm|Modify Proxy Settings?|Yes",
                                    "question|Confirm|Remove Proxy Settings?|Yes",
                                    "question|Confirm|" + kServerNotFound + "|Retry"}));
    EXPECT_EQ(qel("IsProxy"), "f");
    EXPECT_EQ(qel("ProxyIP"), "");
    EXPECT_EQ(qel("ProxyPort"), "0");
    EXPECT_EQ(proxy().requests(), QList<QByteArray>{"GET " + synodUrl("/vantor_connect.php") + " HTTP/1.0"});
    EXPECT_EQ(server.requests(), (QList<QByteArray>{"GET /vantor-connect.php HTTP/1.0",
                                                    "GET /changes.php?params=123,churches HTTP/1.0"}));
    EXPECT_EQ(memo(), QStringList{kVerifying} + kClosing);

    // "No" keeps the proxy and goes on with the proxy dialog.
    proxy().clearLog();
    server.clearLog();
    writeQel(proxyLines("t"));
    const QString port = QString::number(proxy().port());
    start(kArgs, {"answer Cancel", "answer Yes", "answer No", "text 127.0.0.1", "text " + port,
                  "answer Cancel", "answer Cancel"});
    EXPECT_EQ(dialogs->texts().mid(2, 3),
              (QStringList{"Remove Proxy Settings?", "Enter the IP Address of the Proxy/Router",
                           "Enter the Port Number used by the Proxy/Router"}));
    EXPECT_EQ(qel("IsProxy"), "t");

    // Any other value than T/t means a proxy but offers no removal.
    plat::App::resetQuitRequest();
    writeQel(proxyLines("x"));
    start(kArgs, {"answer Cancel", "answer Yes", "text 127.0.0.1", "text " + port});
    EXPECT_FALSE(dialogs->texts().contains("Remove Proxy Settings?"));
}

// Removing the proxy in the second pass ends the run without a message; the window stays open.
TEST_F(DownloadTest, RemovingTheProxyInTheSecondPassEndsTheRun)
{
    writeQel(proxyLines("t"));
    proxy().setFault("vantor_connect.php", {"drop"});
    start(kArgs, {"answer Cancel", "answer Yes", "answer Yes"});
    EXPECT_EQ(dialogs->texts(), (QStringList{kServerNotFound, "Modify Proxy Settings?",
                                             "Remove Proxy Settings?"}));
    EXPECT_EQ(qel("IsProxy"), "f");
    EXPECT_FALSE(plat::App::quitRequested());
    EXPECT_EQ(memo(), QStringList{kVerifying});
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(proxy().requests().size(), 1);
}

TEST_F(DownloadTest, FailedCheckRequests)
{
    // The first request fails: the second pass asks at once; Retry fails again there: the error
    // box with the error's text, no change request, the window stays open.
    server.setFault("vantor_connect.php", {"drop"});
    server.setFault("vantor-connect.php", {"drop"});
    start(kArgs, {"answer Retry"});
    ASSERT_EQ(dialogs->shown().size(), 2);
    EXPECT_EQ(shown()[0], "question|Confirm|" + kServerNotFound + "|Retry");
    EXPECT_EQ(dialogs->shown()[1].kind, "error");
    EXPECT_TRUE(dialogs->shown()[1].text.contains("Empty reply from server")) << shown()[1].toStdString();
    EXPECT_FALSE(plat::App::quitRequested());
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(workFiles().isEmpty());

    // A retry that fails in the first pass leads to the second pass's question; a silent server
    // ends in the time-out like any failed request.
    server.clearLog();
    server.setFixture("vantor_connect.php", "no");
    server.setFault("vantor_connect.php", {"ok"});
    server.setFault("vantor-connect.php", {"silent"});
    start(kArgs, {"answer Retry", "answer Cancel", "answer Cancel"});
    EXPECT_EQ(dialogs->texts(), (QStringList{kServerNotFound, kServerNotFound, "Modify Proxy Settings?"}));
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(plat::App::quitRequested());
}

TEST_F(DownloadTest, ProxyPortNotANumber)
{
    writeQel("IsProxy=t\r\nProxyIP=127.0.0.1\r\nProxyPort=8o8o\r\n");
    start(kArgs, {"answer OK"});
    EXPECT_EQ(shown(), QStringList{"error|changefetch|'8o8o' is not a valid integer value|OK"});
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(proxy().requests().isEmpty());
    EXPECT_FALSE(plat::App::quitRequested());
}

TEST_F(DownloadTest, FailedChangeRequest)
{
    // One failure is retried once.
    server.setFault("changes.php", {"close", "ok"});
    start(kArgs);
    EXPECT_EQ(server.requests().mid(1), (QList<QByteArray>{"GET /changes.php?params=123,churches HTTP/1.0",
                                                           "GET /changes.php?params=123,churches HTTP/1.0"}));
    EXPECT_EQ(fileBytes("_chdown.txt"), kChanges);
    EXPECT_TRUE(dialogs->shown().isEmpty());

    // Both fail: the error box, no closing lines, the earlier change file as it was.
    server.clearLog();
    server.setFixture("changes.php", "new changes");
    server.setFault("changes.php", {"close", "silent"});
    start(kArgs);
    EXPECT_EQ(server.requests().size(), 3);
    ASSERT_EQ(dialogs->shown().size(), 1);
    EXPECT_EQ(dialogs->shown()[0].kind, "error");
    EXPECT_TRUE(dialogs->shown()[0].text.contains("too slow")) << shown()[0].toStdString();
    EXPECT_EQ(memo(), QStringList{connectedLine()});
    EXPECT_EQ(fileBytes("_chdown.txt"), kChanges);
    EXPECT_EQ(workFiles(), QStringList{"_chdown.txt"});
    EXPECT_FALSE(plat::App::quitRequested());
}

// The low-speed floor, its production number of bytes in a window shortened to 2 seconds: a
// server that trickles two bytes a second fails like a silent one, with the same message, both
// tries, and the earlier change file stays; a slow but real link of 4 KB a second brings the
// whole file.
TEST_F(DownloadTest, TrickleFailsLikeSilenceWhileASlowLinkCompletes)
{
    plat::http::setLimits({2000, plat::http::Limits{}.lowSpeedBytes, 2});
    QByteArray changes;
    for (int i = 0; changes.size() < 10000; ++i)
        changes += "\"" + QByteArray::number(i) + "\",\"Church " + QByteArray::number(i) + "\"\r\n";
    const QString tooSlow = "Operation too slow. Less than 1024 bytes transferred in the last 2 seconds";
    const struct { const char* mode; QByteArray body; bool completes; } cases[] = {
        {"silent", kChanges, false},
        {"drip 0.5", kChanges, false},   // over 20 seconds of it, unless cut off
        {"drip 0.1 400", changes, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        server.clearLog();
        server.setFixture("changes.php", c.body);
        server.setFault("changes.php", {c.mode});
        env.writeFile(work() + "/_chdown.txt", "earlier changes");
        start(kArgs);
        EXPECT_EQ(workFiles(), QStringList{"_chdown.txt"});
        if (c.completes) {
            EXPECT_TRUE(dialogs->shown().isEmpty()) << shown().join('\n').toStdString();
            EXPECT_EQ(server.requests().size(), 2);
            EXPECT_TRUE(fileBytes("_chdown.txt") == c.body);
            EXPECT_EQ(memo(), QStringList{connectedLine()} + kClosing);
        } else {
            EXPECT_EQ(shown(), QStringList{"error|changefetch|" + tooSlow + "|OK (default)"});
            EXPECT_EQ(server.requests().size(), 3);
            EXPECT_EQ(fileBytes("_chdown.txt"), "earlier changes");
            EXPECT_EQ(memo(), QStringList{connectedLine()});
        }
    }
}

// Every resize repeats the whole run; the change file is written again.
TEST_F(DownloadTest, EveryResizeRepeatsTheRun)
{
    start(kArgs);
    EXPECT_EQ(server.requests().size(), 2);
    server.setFixture("changes.php", "second");
    window->resize(500, 200);
    EXPECT_EQ(server.requests().size(), 4);
    EXPECT_EQ(fileBytes("_chdown.txt"), "second");
    EXPECT_EQ(memo(), QStringList{connectedLine()} + kClosing);
}

// Close, or the frame's close box, while a request waits on a silent server: the window is on the
// screen and repaints during the wait; the transfer stops at once; no further request starts (no
// retry of the change request); the questions that follow count as Cancel, the error box is not
// shown, and the earlier change file stays. A resize during the wait starts no second run. The
// program runs as it does for real, with the window as the application's main form.
TEST_F(DownloadTest, CloseWhileAServerIsSilent)
{
    plat::http::setLimits({2000, 1, 30});   // without Close, each wait would last 30 s
    const QList<QByteArray> check = {"GET /vantor_connect.php HTTP/1.0"};
    const QList<QByteArray> checkAndChanges = {"GET /vantor_connect.php HTTP/1.0",
                                               "GET /changes.php?params=123,churches HTTP/1.0"};
    const QStringList gaveUp = {"question|Confirm|" + kServerNotFound + "|Cancel (quit)",
                                "question|Confirm|Modify Proxy Settings?|Cancel (quit)"};
    const QStringList aborted = {"error|changefetch|Transfer aborted|OK (quit)"};
    const struct {
        const char* silent; bool closeBox; QList<QByteArray> requests; QStringList shown; QStringList memo;
    } cases[] = {
        {"vantor_connect.php", false, check, gaveUp, {kVerifying}},
        {"vantor_connect.php", true, check, gaveUp, {kVerifying}},
        {"changes.php", false, checkAndChanges, aborted, {connectedLine()}},
        {"changes.php", true, checkAndChanges, aborted, {connectedLine()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.silent) + (c.closeBox ? " close box" : " Close"));
        plat::App::resetQuitRequest();
        server.clearLog();
        server.setFault("vantor_connect.php", {"ok"});
        server.setFault("changes.php", {"ok"});
        server.setFault(c.silent, {"silent"});
        env.writeFile(work() + "/_chdown.txt", "earlier changes");

        dialogs = std::make_unique<plat::ScriptedDialogs>();
        window = std::make_unique<Tphp_download>();
        window->setLaunchArguments({"tulbrex", "changes.php", "123", "churches"});
        // Paint events of the window and its controls.
        int paints = 0;
        struct PaintCounter : QObject {
            int* count;
            explicit PaintCounter(int* c) : count(c) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint)
                    ++*count;
                return false;
            }
        } counter(&paints);
        for (QWidget* w : {static_cast<QWidget*>(window.get()), static_cast<QWidget*>(window->b_close),
                           window->Memo1->viewport()})
            w->installEventFilter(&counter);

        bool visible = false, exposed = false;
        int paintsAtUpdate = -1, paintsAtClose = -1;
        QElapsedTimer clock;
        qint64 closedAt = -1;
        QTimer::singleShot(400, window.get(), [&] {
            paintsAtUpdate = paints;
            window->update();
        });
        QTimer::singleShot(700, window.get(), [&] {
            visible = window->isVisible();
            exposed = window->windowHandle() && window->windowHandle()->isExposed();
            paintsAtClose = paints;
            window->resize(450, 170);
            closedAt = clock.elapsed();
            if (c.closeBox)
                window->windowHandle()->close();   // what the window system sends for the close box
            else
                window->b_close->click();
        });
        clock.start();
        EXPECT_EQ(plat::test::ensureApp(QStringLiteral("changefetch")).run(window.get()), 0);
        const qint64 endedAt = clock.elapsed();

        ASSERT_GE(closedAt, 0) << "the run ended before Close";
        EXPECT_LT(endedAt - closedAt, 10000);   // Close acts at once: far below the 30 s wait
        EXPECT_TRUE(visible);
        EXPECT_TRUE(exposed);
        EXPECT_GT(paintsAtUpdate, 0);               // painted before the wait was over
        EXPECT_GT(paintsAtClose, paintsAtUpdate);   // and repainted while it went on
        EXPECT_TRUE(plat::App::quitRequested());
        EXPECT_EQ(server.requests(), c.requests);
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(memo(), c.memo);
        EXPECT_EQ(fileBytes("_chdown.txt"), "earlier changes");
        EXPECT_EQ(workFiles(), QStringList{"_chdown.txt"});
        window.reset();
    }
}

} // namespace
