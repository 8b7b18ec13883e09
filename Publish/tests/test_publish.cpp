// The publishing job in process against the loopback web host: the whole exchange, the status
// texts, the login dialogs, webtop.ini, the parameter request and its encoding, and the edge cases
// of the page folder and of a Close while the job waits.
#include "fixture.h"

#include <QElapsedTimer>
#include <QPushButton>

namespace pubtest {
namespace {

TEST_F(PublishTest, PublishesThePageSetByteForByte)
{
    run();
    EXPECT_EQ(messages(), QStringList());
    EXPECT_EQ(inputs(), (QStringList{"User ID needed|Enter User ID: |webuser",
                                     "Password needed|Enter password: |s3cret"}));
    EXPECT_EQ(commands(), fullExchange());
    EXPECT_EQ(commands().value(5), "ALLO 100");   // the 100-byte index.html is announced
    EXPECT_EQ(arrived(), kPages + kPictures);
    EXPECT_EQ(http().requests(), QList<QByteArray>{parameterRequest()});
    EXPECT_EQ(statuses, (QStringList{"Connecting to Server - Please Wait",
                                     "Server is Connected - Preparing to Upload", "Uploading Information",
                                     "Uploading Index.html", "Uploading externpanel.js",
                                     "Uploading externmessage.js", "Uploading externfooter.js",
                                     "Uploading lm_background.gif", "Uploading lm_header.jpg",
                                     "Upload complete - Disconnecting from server", kComplete}));
    EXPECT_TRUE(form->Completed());
    EXPECT_FALSE(plat::App::quitRequested());
    // Wexo_Server is read and kept; Wexo2_Server is written before connecting.
    EXPECT_EQ(webtop(), "[Server]\r\nWexo_Server=127.0.0.1\r\nWexo2_Server=" + TPublish_Form::kPlaceholderDomain.toLatin1() + "\r\n");
}

// The pictures go into an images folder that is there already: its MKD is refused without a word.
TEST_F(PublishTest, ExistingImagesFolder)
{
    ftp().makeFolder("public_html/images");
    run();
    EXPECT_EQ(messages(), QStringList());
    EXPECT_EQ(commands(), fullExchange());
    EXPECT_EQ(arrived(), kPages + kPictures);
    EXPECT_EQ(status(), kComplete);
}

// Each value's bytes arrive exactly as given, whatever they hold, and no value adds a key.
TEST_F(PublishTest, ParameterValuesArriveAsTheirExactBytes)
{
    const QStringList values = {"12 34", "Mary & Joseph", "a=b&action=9", "100% #1",
                                QString::fromUtf8("Caf\u00e9 M\u00fcnster\r\nline two\n\u20ac")};
    run(QStringList{"C:\\Web\\"} + values);
    ASSERT_EQ(http().requests().size(), 1);
    const QByteArray line = http().requests().first();
    ASSERT_TRUE(line.startsWith("GET /UpLoadZip1.php?") && line.endsWith(" HTTP/1.0")) << line.toStdString();
    const QByteArray query = line.mid(20, line.size() - 20 - 9);
    EXPECT_EQ(query, "action=2&id_serial=12%2034&sidepanel=Mary%20%26%20Joseph&paneltext=a%3Db%26action%3D9"
                     "&background=100%25%20%231&msgtext=Caf%E9%20M%FCnster%0D%0Aline%20two%0A%80");
    const QList<QByteArray> pairs = query.split('&');
    ASSERT_EQ(pairs.size(), 6);
    const char* const keys[] = {"action", "id_serial", "sidepanel", "paneltext", "background", "msgtext"};
    for (int i = 0; i < 6; ++i) {
        const QList<QByteArray> kv = pairs[i].split('=');
        ASSERT_EQ(kv.size(), 2);
        EXPECT_EQ(kv[0], keys[i]);
        const QByteArray value = QByteArray::fromPercentEncoding(kv[1]);
        EXPECT_EQ(value, i == 0 ? QByteArray("2") : plat::toAnsi(values[i - 1]));
    }
    EXPECT_EQ(status(), kComplete);
}

// Cancelled login dialogs leave the user ID and password empty; the server refuses the empty
// USER, the connect fails and the program ends.
TEST_F(PublishTest, LoginDialogsCancelled)
{
    run(kArgs, {"answer Cancel", "answer Cancel"});
    EXPECT_EQ(inputs(), (QStringList{"User ID needed|Enter User ID: |Cancel",
                                     "Password needed|Enter password: |Cancel"}));
    EXPECT_EQ(messages(), QStringList{"Invalid Username or Password"});
    EXPECT_EQ(commands(), QStringList{"USER "});
    EXPECT_TRUE(plat::App::quitRequested());
    EXPECT_TRUE(http().requests().isEmpty());
    EXPECT_EQ(statuses, QStringList{"Connecting to Server - Please Wait"});
}

// A page folder without its backslash runs into each file name: every file is reported by that
// name before anything is uploaded, and the parameter request is still sent.
TEST_F(PublishTest, PageFolderWithoutBackslash)
{
    QStringList args = kArgs;
    args[0] = "C:\\Web";
    run(args);
    EXPECT_EQ(messages(), (QStringList{"Error Uploading file C:\\Webindex.html",
                                       "Error Uploading file C:\\Webexternpanel.js",
                                       "Error Uploading file C:\\Webexternmessage.js",
                                       "Error Uploading file C:\\Webexternfooter.js",
                                       "Error Uploading file C:\\Webimages\\lm_background.gif",
                                       "Error Uploading file C:\\Webimages\\lm_header.jpg"}));
    // The files are reported before the login is asked for.
    EXPECT_EQ(dialogs->shown().value(6).kind, "input");
    EXPECT_EQ(commands(), (QStringList{"USER webuser", "PASS s3cret", "TYPE L 8", "PWD", "CWD public_html",
                                       "MKD images", "CWD images", "QUIT"}));
    EXPECT_EQ(http().requests(), QList<QByteArray>{parameterRequest()});
    EXPECT_EQ(status(), kNotComplete);
}

// A missing webtop.ini: the default web host is used and the file is created with Wexo2_Server.
// (The default host lies outside loopback, so the test guard refuses it: no login dialog, and
// the connect fails.)
TEST_F(PublishTest, MissingWebtopIni)
{
    QFile::remove(work() + "/webtop.ini");
    expectRefused = true;
    run();
    EXPECT_EQ(form->ServerName(), TPublish_Form::kDefaultServer);
    EXPECT_EQ(webtop(), "[Server]\r\nWexo2_Server=" + TPublish_Form::kPlaceholderDomain.toLatin1() + "\r\n");
    EXPECT_EQ(plat::net::refusedConnections(), refusedBefore + 1);
    EXPECT_EQ(inputs(), QStringList());
    EXPECT_EQ(messages(), QStringList{"Invalid Username or Password"});
    EXPECT_TRUE(plat::App::quitRequested());
}

// Close while the FTP client waits: the window takes the click, the waiting call stops, and the
// job runs to its end at once without showing anything further and without another request; the
// program ends when the job returns.
TEST_F(PublishTest, CloseWhileTheJobWaits)
{
    ftp().setFaults({"PWD delay 30"});
    // Close once the host has the PWD, while the client waits for its reply.
    onCommand("PWD", 1, [this] { form->b_close->click(); });
    QElapsedTimer t;
    t.start();
    run();
    EXPECT_LT(t.elapsed(), 10000);   // far less than the 30 seconds the reply would take
    EXPECT_TRUE(plat::App::quitRequested());
    QStringList answers;
    for (const auto& s : dialogs->shown())
        if (s.kind != QLatin1String("input"))
            answers << s.text + '|' + s.answer;
    EXPECT_EQ(answers, (QStringList{"No Directory Information Available|OK (quit)", "Transfer aborted 0|OK (quit)"}));
    EXPECT_EQ(commands(), (QStringList{"USER webuser", "PASS s3cret", "TYPE L 8", "PWD"}));
    EXPECT_EQ(status(), kNotComplete);
    EXPECT_TRUE(http().requests().isEmpty());
}

// Close while the host keeps back its word on a file it has taken whole: the job waits only a
// short grace for it, then runs to its end at once as Close says: nothing further is shown or
// sent, and the job is not complete.
TEST_F(PublishTest, CloseWhileAStoreIsNotAnswered)
{
    plat::net::setLimits({10000, 1, 60, 1000});
    ftp().setFaults({"STOR hold"});
    onCommand("STOR", 1, [this] { form->b_close->click(); });
    QElapsedTimer t;
    t.start();
    run();
    EXPECT_LT(t.elapsed(), 20000);   // the low-speed window alone would take 60 seconds
    EXPECT_TRUE(plat::App::quitRequested());
    for (const auto& s : dialogs->shown()) {
        if (s.kind != QLatin1String("input")) {
            EXPECT_EQ(s.answer, "OK (quit)") << s.text.toStdString();
        }
    }
    EXPECT_EQ(commands(), (QStringList{"USER webuser", "PASS s3cret", "TYPE L 8", "PWD", "CWD public_html"}
                           + upload("index.html", 100)));
    EXPECT_EQ(ftp().file("public_html/index.html"), pageSet().first().bytes);
    EXPECT_EQ(status(), kNotComplete);
    EXPECT_TRUE(http().requests().isEmpty());
}

} // namespace
} // namespace pubtest
