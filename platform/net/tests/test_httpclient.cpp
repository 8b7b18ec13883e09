// The HTTP client component of the programs' windows against the loopback peer: body and header
// in memory or in files, URLs with and without the scheme, the events of a status line and a
// progress display, and the 2xx rule a program may ask for.
#include <plat/net/httpclient.h>

#include <plat/core/winpath.h>
#include <plat/testkit/httppeer.h>
#include <plat/testkit/testenv.h>

#include <QDir>
#include <gtest/gtest.h>

using lumtest::HttpPeer;

namespace {

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::net::setLoopbackOnly(true);
        plat::net::setLimits({2000, 1, 1});
        plat::net::setProgressHook({});
        QDir().mkpath(env.drive('C') + "/Work/Updates");
        plat::setCurrentDir("C:\\Work");
    }
    void TearDown() override { plat::net::resetLimits(); }

    QByteArray url(const char* path) const { return "http://" + server.address().toLatin1() + path; }
    QByteArray file(const QString& name) const
    {
        QFile f(env.drive('C') + "/Work/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    plat::test::TestEnv env;
    HttpPeer server;
};

TEST_F(HttpClientTest, BodyAndHeaderInMemoryOrInFiles)
{
    server.setFixture("v.ini", "[V]\r\nTown=M\xfcnster\r\n");
    const struct { bool inFile, headerInFile; } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inFile << c.headerInFile);
        QDir(env.drive('C') + "/Work/Updates").removeRecursively();
        QDir().mkpath(env.drive('C') + "/Work/Updates");
        plat::HttpClient h;
        h.InputFileMode = c.inFile;
        h.OutputFileMode = c.headerInFile;
        h.Body = "Updates\\versioninfo.ini";         // relative: the current folder
        h.Header = "C:\\Work\\Updates\\iniheader.txt";
        h.Get(QString::fromLatin1(url("/v.ini")));
        EXPECT_EQ(h.StatusCode(), 200);
        EXPECT_EQ(h.StatusLine(), "HTTP/1.0 200 OK");
        if (c.inFile) {
            EXPECT_EQ(file("Updates/versioninfo.ini"), "[V]\r\nTown=M\xfcnster\r\n");
            EXPECT_EQ(h.Body, "Updates\\versioninfo.ini");
        } else {
            EXPECT_EQ(h.Body, QString::fromUtf8("[V]\r\nTown=Münster\r\n"));
        }
        if (c.headerInFile) {
            EXPECT_TRUE(file("Updates/iniheader.txt").startsWith("HTTP/1.0 200 OK\r\n"));
            EXPECT_TRUE(file("Updates/iniheader.txt").endsWith("Content-Length: 19\r\nConnection: close\r\n\r\n"));
            EXPECT_EQ(h.Header, "C:\\Work\\Updates\\iniheader.txt");
        } else {
            EXPECT_TRUE(h.Header.startsWith("HTTP/1.0 200 OK\r\n"));
        }
        QStringList files = QDir(env.drive('C') + "/Work/Updates").entryList(QDir::Files);
        QStringList expected;
        if (c.headerInFile)
            expected << "iniheader.txt";
        if (c.inFile)
            expected << "versioninfo.ini";
        EXPECT_EQ(files, expected);
    }
}

// The updater names its server without a scheme; the changefetch texts need encoding.
TEST_F(HttpClientTest, UrlsWithAndWithoutTheScheme)
{
    server.setFixture("versioninfo.ini", "x");
    server.setFixture("changes.php", "y");
    plat::HttpClient h;
    h.Get(server.address() + "/downloads/versioninfo.ini");
    EXPECT_EQ(h.Body, "x");
    h.Get("http://" + server.address() + QString::fromUtf8("/changes.php?params=a b,Müller#1"));
    EXPECT_EQ(server.requests(), (QList<QByteArray>{"GET /downloads/versioninfo.ini HTTP/1.0",
                                                    "GET /changes.php?params=a%20b,M%FCller%231 HTTP/1.0"}));
}

// The updater's status line and byte count: the events in order, totals from Content-Length (0
// when the reply announces none).
TEST_F(HttpClientTest, EventsOfARequest)
{
    QStringList seen;
    plat::HttpClient h;
    h.OnHostResolved = [&] { seen << "resolved"; };
    h.OnConnect = [&] { seen << "connect"; };
    h.OnConnectionFailed = [&] { seen << "connection failed"; };
    h.OnDisconnect = [&] { seen << "disconnect"; };
    h.OnPacketRecvd = [&](qint64 got, qint64 total) { seen << QStringLiteral("%1 of %2").arg(got).arg(total); };
    h.OnSuccess = [&] { seen << "success"; };
    h.OnFailure = [&] { seen << "failure"; };

    server.setFixture("a.zip", "PK");
    server.setFault("a.zip", {"drip 0.05", "nolength", "close"});
    h.Get(QString::fromLatin1(url("/a.zip")));
    h.Get(QString::fromLatin1(url("/a.zip")));
    EXPECT_EQ(seen, (QStringList{"resolved", "connect", "1 of 2", "2 of 2", "disconnect", "success",
                                 "resolved", "connect", "2 of 0", "disconnect", "success"}));

    seen.clear();
    server.setFixture("a.zip", QByteArray(10, 'z'));
    EXPECT_THROW(h.Get(QString::fromLatin1(url("/a.zip"))), plat::http::TransferError);
    EXPECT_EQ(seen, (QStringList{"resolved", "connect", "5 of 10", "disconnect", "failure"}));

    int closedPort = 0;
    {
        HttpPeer gone;
        closedPort = gone.port();
    }
    seen.clear();
    EXPECT_THROW(h.Get(QStringLiteral("127.0.0.1:%1/a.zip").arg(closedPort)), plat::http::TransferError);
    EXPECT_EQ(seen, (QStringList{"resolved", "connection failed", "failure"}));
}

// A body or header file that cannot be created fails the request like a broken transfer (the
// TransferError a program catches for any failed request), also where its drive or share does not
// exist here.
TEST_F(HttpClientTest, FileThatCannotBeCreatedFailsTheRequest)
{
    server.setFixture("v.ini", "[V]\r\n");
    const struct { const char* body; const char* header; } cases[] = {
        {"Q:\\Updates\\versioninfo.ini", "C:\\Work\\iniheader.txt"},       // drive not mapped
        {"C:\\Work\\versioninfo.ini", "\\\\server\\share\\iniheader.txt"}, // share not mapped
        {"C:\\Work\\Missing\\versioninfo.ini", "C:\\Work\\iniheader.txt"}, // folder missing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body + std::string(" ") + c.header);
        plat::HttpClient h;
        h.InputFileMode = true;
        h.OutputFileMode = true;
        h.Body = QString::fromLatin1(c.body);
        h.Header = QString::fromLatin1(c.header);
        int failures = 0;
        h.OnFailure = [&] { ++failures; };
        EXPECT_THROW(h.Get(QString::fromLatin1(url("/v.ini"))), plat::http::TransferError);
        EXPECT_EQ(failures, 1);
    }
    EXPECT_FALSE(QFile::exists(env.drive('C') + "/Work/versioninfo.ini"));
}

// A program that wants a 2xx reply keeps its old file when the server answers an error page.
TEST_F(HttpClientTest, ErrorStatusFailsOnlyWhenAsked)
{
    env.writeFile(env.drive('C') + "/Work/_chdown.txt", "old changes");
    plat::HttpClient h;
    h.InputFileMode = true;
    h.Body = "_chdown.txt";
    h.FailOnErrorStatus = true;
    const struct { const char* mode; const char* line; int status; } cases[] = {
        {"404", "HTTP/1.0 404 Not Found", 404},
        {"500", "HTTP/1.0 500 Internal Server Error", 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        server.setFault("changes.php", {c.mode});
        try {
            h.Get(QString::fromLatin1(url("/changes.php")));
            ADD_FAILURE() << "no failure";
        } catch (const plat::http::TransferError& e) {
            EXPECT_EQ(e.message(), QString("The server answered ") + c.line);
        }
        EXPECT_EQ(h.StatusCode(), c.status);
        EXPECT_EQ(file("_chdown.txt"), "old changes");
    }
    // Without the rule the error page is the reply.
    h.FailOnErrorStatus = false;
    h.Get(QString::fromLatin1(url("/changes.php")));
    EXPECT_EQ(h.StatusCode(), 500);
    EXPECT_TRUE(file("_chdown.txt").contains("Internal Server Error"));
}

// A program's own hook stops a request that stalls mid-body; the application's hook is still
// asked first, and the body file keeps what it held.
TEST_F(HttpClientTest, ProgramHookStopsAStalledRequest)
{
    env.writeFile(env.drive('C') + "/Work/a.zip", "old archive");
    server.setFixture("a.zip", QByteArray(4000, 'z'));
    server.setFault("a.zip", {"stall"});
    int appCalls = 0;
    plat::net::setProgressHook([&](qint64, qint64) { ++appCalls; return true; });
    qint64 seenBytes = 0;
    plat::HttpClient h;
    h.InputFileMode = true;
    h.Body = "a.zip";
    h.OnPacketRecvd = [&](qint64 got, qint64) { seenBytes = got; };
    int ownCalls = 0;
    h.Progress = [&](qint64, qint64) { return seenBytes == 0 || ++ownCalls < 3; };
    try {
        h.Get(QString::fromLatin1(url("/a.zip")));
        ADD_FAILURE() << "no failure";
    } catch (const plat::http::TransferError& e) {
        EXPECT_TRUE(e.aborted()) << e.message().toStdString();
    }
    plat::net::setProgressHook({});
    EXPECT_EQ(seenBytes, 2000);
    EXPECT_GT(appCalls, ownCalls);
    EXPECT_EQ(file("a.zip"), "old archive");
}

} // namespace
