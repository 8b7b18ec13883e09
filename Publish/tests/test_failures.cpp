// Every row of the publisher's failure table against a web host that fails on purpose: the
// messages in order, what is uploaded, whether the parameter request goes out, the final status.
#include "fixture.h"

namespace pubtest {
namespace {

// One scenario: the FTP peer's faults, the message boxes expected in order, the files that must
// arrive byte for byte, and an optional preparation run after newHost.
struct Row {
    const char* name;
    QStringList ftpFaults;
    QStringList messages;
    QStringList stored;           // remote names that arrive
    // With the defaults, a row expects the request to be sent and the job to end "Not Complete".
    bool request = true;          // the parameter request is sent
    bool complete = false;        // "Process Complete"
    std::function<void(PublishTest&)> prepare = {};
    QStringList httpFaults = {};
};

// In the order arrived() reports names, which follows pageSet().
const QStringList kAll = {"index.html", "externpanel.js", "externmessage.js", "externfooter.js",
                          "lm_background.gif", "lm_header.jpg"};
const QStringList kPagesOnly = {"index.html", "externpanel.js", "externmessage.js", "externfooter.js"};

QStringList without(QStringList names, const QString& name)
{
    // The list is taken by value, so kAll itself is left unchanged.
    names.removeAll(name);
    return names;
}

// A local file too large to sit in the socket buffers, so that a cut data connection shows.
void bigMessageFile(PublishTest& t)
{
    // Four MiB of 'x' replaces the page, so the peer can cut the data connection after 1000 bytes
    // while the client is still sending.
    QByteArray big(4 * 1024 * 1024, 'x');
    t.env.writeFile(t.web() + "/externmessage.js", big);
}

class FailureTable : public PublishTest {};

TEST_F(FailureTable, EveryRow)
{
    // A verb's faults apply to its commands in order: "ALLO ok" followed by "ALLO reply 552" makes
    // the second ALLO, for externpanel.js, fail. A failure shows the event's text first and then
    // the guard's text with " 0". Replies 500, 501 and 502 also show the unsupported text before
    // the failure text.
    const Row rows[] = {
        {"TYPE refused", {"TYPE reply 504 Unsupported type."},
         {"DoCommand failed", "504 Unsupported type. 0"}, {}, false},
        {"TYPE not implemented", {"TYPE reply 500 Unknown command."},
         {"DoCommand not supported by this server", "DoCommand failed", "500 Unknown command. 0"}, {}, false},
        {"PWD refused", {"PWD reply 550 No folder information."},
         {"No Directory Information Available", "550 No folder information. 0"}, {}, false},
        {"PWD not implemented", {"PWD reply 502 Command not implemented."},
         {"CurrentDir not supported by this server", "No Directory Information Available",
          "502 Command not implemented. 0"}, {}, false},
        {"no public_html on the host", {},
         {"Change Directory failed", "550 No such file or directory. 0"}, {}, false,
         false, [](PublishTest& t) { QDir(t.ftp().root() + "/public_html").removeRecursively(); }},
        {"CWD public_html not implemented", {"CWD reply 501 Syntax error."},
         {"ChangeDir not supported by this server", "Change Directory failed", "501 Syntax error. 0"}, {}, false},
        {"CWD images refused", {"CWD ok", "CWD reply 550-Permission denied\\n550 for images"},
         {"Change Directory failed", "550-Permission denied\n550 for images 0"}, kPagesOnly, false},
        {"MKD images not implemented", {"MKD reply 500 MKD not understood."},
         {"MakeDir not supported by this server"}, kAll, true, true,
         [](PublishTest& t) { t.ftp().makeFolder("public_html/images"); }},
        {"local file missing", {},
         {"Error Uploading file C:\\Web\\externfooter.js"}, without(kAll, "externfooter.js"), true, false,
         [](PublishTest& t) { QFile::remove(t.web() + "/externfooter.js"); }},
        {"local file not readable (a folder of its name)", {},
         {"Error Uploading file C:\\Web\\images\\lm_header.jpg"}, without(kAll, "lm_header.jpg"), true, false,
         [](PublishTest& t) {
             QFile::remove(t.web() + "/images/lm_header.jpg");
             // A folder with the file's name fails isFile, so only the early check reports it and
             // no upload is tried.
             QDir().mkpath(t.web() + "/images/lm_header.jpg");
         }},
        {"ALLO refused", {"ALLO ok", "ALLO reply 552 Not enough space.", "ALLO ok"},
         {"DoCommand failed", "Error Uploading file C:\\Web\\externpanel.js"}, without(kAll, "externpanel.js")},
        {"ALLO not implemented", {"ALLO reply 502 ALLO not implemented."},
         {"DoCommand not supported by this server", "DoCommand failed", "Error Uploading file C:\\Web\\index.html",
          "DoCommand not supported by this server", "DoCommand failed", "Error Uploading file C:\\Web\\externpanel.js",
          "DoCommand not supported by this server", "DoCommand failed", "Error Uploading file C:\\Web\\externmessage.js",
          "DoCommand not supported by this server", "DoCommand failed", "Error Uploading file C:\\Web\\externfooter.js",
          "DoCommand not supported by this server", "DoCommand failed", "Error Uploading file C:\\Web\\images\\lm_background.gif",
          "DoCommand not supported by this server", "DoCommand failed", "Error Uploading file C:\\Web\\images\\lm_header.jpg"},
         {}},
        {"PORT refused", {"PORT ok", "PORT ok", "PORT ok", "PORT ok", "PORT reply 425 Can't open data connection.", "PORT ok"},
         {"Upload failed", "Error Uploading file C:\\Web\\images\\lm_background.gif"}, without(kAll, "lm_background.gif")},
        {"STOR refused", {"STOR reply 553 Could not create file.", "STOR ok"},
         {"Upload failed", "Error Uploading file C:\\Web\\index.html"}, without(kAll, "index.html")},
        {"STOR not implemented", {"STOR ok", "STOR ok", "STOR ok", "STOR ok", "STOR ok", "STOR reply 502 Not here."},
         {"Upload not supported by this server", "Upload failed", "Error Uploading file C:\\Web\\images\\lm_header.jpg"},
         without(kAll, "lm_header.jpg")},
        {"425 on the data connection", {"PORT late", "STOR reply 150 Opening data connection.\\n425 Can't open data connection.", "STOR ok"},
         {"Upload failed", "Error Uploading file C:\\Web\\index.html"}, without(kAll, "index.html")},
        {"data connection closed early", {"STOR ok", "STOR ok", "STOR cut 1000", "STOR ok"},
         {"Upload failed", "Error Uploading file C:\\Web\\externmessage.js"}, without(kAll, "externmessage.js"),
         true, false, bigMessageFile},
        {"data connection closed early, server claims success", {"STOR ok", "STOR ok", "STOR cut 1000 226 Transfer complete.", "STOR ok"},
         {"Upload failed", "Error Uploading file C:\\Web\\externmessage.js"}, without(kAll, "externmessage.js"),
         true, false, bigMessageFile},
        {"server stops answering during an upload", {"STOR ok", "STOR ok", "STOR ok", "STOR ok", "STOR hold"},
         {"Upload failed", "Error Uploading file C:\\Web\\images\\lm_background.gif",
          "DoCommand failed", "Error Uploading file C:\\Web\\images\\lm_header.jpg"},
         // The picture arrived, but the server never said so: it counts as failed.
         without(kAll, "lm_header.jpg"), true, false,
         [](PublishTest& t) { t.shortBoundsFrom("STOR", 5); }},
        {"QUIT refused", {"QUIT reply 500 QUIT not understood."},
         {"500 QUIT not understood. 0"}, kAll, false},
        {"parameter request fails", {},
         {"Empty reply from server 0"}, kAll, true, false, {}, {"drop"}},
        // The web host did not take the parameters: said as a failed request is.
        {"parameter script answers 404", {},
         {"The server answered HTTP/1.0 404 Not Found 0"}, kAll, true, false, {}, {"404"}},
        {"parameter script answers 500", {},
         {"The server answered HTTP/1.0 500 Internal Server Error 0"}, kAll, true, false, {}, {"500"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets fresh peers, a fresh page set and generous limits, so one row's faults
        // never reach the next.
        newHost();
        ftp().setFaults(row.ftpFaults);
        if (!row.httpFaults.isEmpty())
            http().setFault("UpLoadZip1.php", row.httpFaults);
        if (row.prepare)
            row.prepare(*this);
        run();
        EXPECT_EQ(messages(), row.messages);
        EXPECT_EQ(arrived(), row.stored);
        // No request is sent when the FTP part aborted into the guard, including a refused QUIT.
        EXPECT_EQ(http().requests().size(), row.request ? 1 : 0);
        EXPECT_EQ(status(), row.complete ? kComplete : kNotComplete);
        EXPECT_EQ(form->Completed(), row.complete);
        // No row of this table ends the program; only a failed connect asks to quit.
        EXPECT_FALSE(plat::App::quitRequested());
    }
}

// Any failed connect or login: "Invalid Username or Password" and the end of the program; the
// login dialogs come only after the server's greeting.
TEST_F(FailureTable, ConnectFailures)
{
    const struct {
        const char* name;
        QStringList faults;
        QStringList script;
        QStringList inputs;
        QStringList commands;
        bool closedPort;
        bool silent = false;   // the host never answers: short bounds
    } rows[] = {
        {"host not answering", {"GREETING silent"}, kLogin, {}, {}, false, true},
        {"host not ready", {"GREETING reply 421 Too many users."}, kLogin, {}, {}, false},
        {"nothing listening", {}, kLogin, {}, {}, true},
        {"login refused", {}, {"text webuser", "text guess"},
         {"User ID needed|Enter User ID: |webuser", "Password needed|Enter password: |guess"},
         {"USER webuser", "PASS guess"}, false},
        {"account needed", {"PASS reply 332 Need account for login."}, kLogin,
         {"User ID needed|Enter User ID: |webuser", "Password needed|Enter password: |s3cret"},
         {"USER webuser", "PASS s3cret"}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared for each row, because every row here expects a quit request.
        plat::App::resetQuitRequest();
        newHost();
        ftp().setFaults(row.faults);
        if (row.closedPort) {
            // A port that was just freed: the connection is refused.
            const int port = lumtest::FtpPeer().port();
            env.setConfig("Servers", "WebFtpPort", QString::number(port));
            // Setting the configuration resets the current folder, so C:\Work is set again.
            plat::setCurrentDir(QStringLiteral("C:\\Work"));
        }
        if (row.silent)
            shortBoundsFrom("GREETING", 0);
        run(kArgs, row.script);
        EXPECT_EQ(inputs(), row.inputs);
        EXPECT_EQ(messages(), QStringList{"Invalid Username or Password"});
        EXPECT_EQ(commands(), row.commands);
        EXPECT_TRUE(plat::App::quitRequested());
        // Only the first status appears: the job returns before any later SetStatus.
        EXPECT_EQ(statuses, QStringList{"Connecting to Server - Please Wait"});
        EXPECT_TRUE(http().requests().isEmpty());
    }
}

} // namespace
} // namespace pubtest
