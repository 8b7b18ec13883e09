#pragma once
// One publishing run in process: a scratch drive C: with the work folder C:\Work (the current
// folder, holding webtop.ini) and the page set in C:\Web\, the web host played by an FTP peer
// and an HTTP peer on loopback (their ports in platform.ini), the window with its launch
// arguments and scripted dialogs.
#include "pub_pas.h"
#include "webnav.h"

#include <plat/core/ini.h>
#include <plat/core/winpath.h>
#include <plat/core/wintext.h>
#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>
#include <plat/net/net.h>
#include <plat/testkit/ftppeer.h>
#include <plat/testkit/httppeer.h>
#include <plat/testkit/testapp.h>
#include <plat/testkit/testenv.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace pubtest {

using lumtest::FtpPeer;
using lumtest::HttpPeer;

// The page set: remote path (under the login folder), local path (under C:\Web), bytes. The
// pictures hold CR, LF, CR LF, NUL and high bytes that a text-mode transfer would change.
struct PageFile {
    QString remote, local;
    QByteArray bytes;
};
inline QList<PageFile> pageSet()
{
    QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\r\n\x00\xff\xff\xff\n\r\r\n\x00\x00\x00!\xf9\x04", 29);
    QByteArray jpg("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\r\n\r\x0a\x00", 19);
    for (int i = 0; i < 3000; ++i)
        jpg += char((i * 37) & 0xff);
    jpg += "\xff\xd9";
    return {
        {"public_html/index.html", "index.html",
         QByteArray("<html><head><title>First Church</title></head><body>Welcome</body></html>\r\n")
             .leftJustified(100, ' ')},
        {"public_html/externpanel.js", "externpanel.js", "document.write('Side panel');\r\n"},
        {"public_html/externmessage.js", "externmessage.js", "document.write('Caf\xe9 message');\n"},
        {"public_html/externfooter.js", "externfooter.js", "document.write('Footer');\r"},
        {"public_html/images/lm_background.gif", "images/lm_background.gif", gif},
        {"public_html/images/lm_header.jpg", "images/lm_header.jpg", jpg},
    };
}

class PublishTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { plat::test::ensureApp(QStringLiteral("Publish")); }

    // Ordinary exchanges run under bounds that a busy machine cannot run into; a test of a host
    // that stops answering shortens them (shortBounds) for the exchange that meets the silence.
    static constexpr plat::net::Limits kGenerous{10000, 1, 10};
    static constexpr plat::net::Limits kShort{2000, 1, 1};

    void SetUp() override
    {
        plat::App::resetQuitRequest();
        plat::net::setLoopbackOnly(true);
        newHost();
        refusedBefore = plat::net::refusedConnections();
    }
    // A fresh web host (FTP and HTTP peers, their fault counts at zero) with public_html, a fresh
    // page set and webtop.ini naming the host.
    void newHost()
    {
        watch.reset();
        plat::net::setLimits(kGenerous);
        ftpPeer = std::make_unique<FtpPeer>();
        httpPeer = std::make_unique<HttpPeer>();
        // Reloading the configuration resets the current folder: configure first.
        env.setConfig("Servers", "WebFtpPort", QString::number(ftp().port()));
        env.setConfig("Servers", "WebHttpPort", QString::number(http().port()));
        QDir().mkpath(work());
        plat::setCurrentDir(QStringLiteral("C:\\Work"));
        writeWebtop("[Server]\r\nWexo_Server=127.0.0.1\r\n");
        QDir(web()).removeRecursively();
        for (const PageFile& f : pageSet())
            env.writeFile(web() + '/' + f.local, f.bytes);
        ftp().makeFolder("public_html");
        http().setFixture("UpLoadZip1.php", "Parameters saved");
    }
    FtpPeer& ftp() const { return *ftpPeer; }
    HttpPeer& http() const { return *httpPeer; }

    // Runs `action` once the web host has logged `count` commands with this verb. It runs from the
    // window events that the job's network waits process, so while the job waits for the host.
    void onCommand(const QString& verb, int count, std::function<void()> action)
    {
        watch = std::make_unique<QTimer>();
        watch->setInterval(5);
        QObject::connect(watch.get(), &QTimer::timeout, [this, verb, count, action] {
            if (ftp().verbs().count(verb) < count)
                return;
            watch->stop();
            action();
        });
        watch->start();
    }
    // Short bounds from the `count`-th command with this verb on (at once for a count of 0).
    void shortBoundsFrom(const QString& verb, int count)
    {
        if (count == 0)
            plat::net::setLimits(kShort);
        else
            onCommand(verb, count, [] { plat::net::setLimits(kShort); });
    }

    void TearDown() override
    {
        watch.reset();
        form.reset();
        nav.reset();
        plat::App::resetQuitRequest();
        plat::net::resetLimits();
        if (!expectRefused) {
            EXPECT_EQ(plat::net::refusedConnections(), refusedBefore);
        }
    }

    QString work() const { return env.drive('C') + QStringLiteral("/Work"); }
    QString web() const { return env.drive('C') + QStringLiteral("/Web"); }
    void writeWebtop(const QByteArray& bytes) const { env.writeFile(work() + "/webtop.ini", bytes); }
    QByteArray webtop() const
    {
        QFile f(work() + "/webtop.ini");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    static inline const QStringList kArgs = {"C:\\Web\\", "1234", "side", "panel", "bg.gif", "Welcome"};
    static inline const QStringList kLogin = {"text webuser", "text s3cret"};

    // Creates both windows, shows the main one and runs the job, as the main routine does.
    TPublish_Form& run(const QStringList& args = kArgs, const QStringList& script = kLogin)
    {
        dialogs = std::make_unique<plat::ScriptedDialogs>(script);
        nav = std::make_unique<TWebPublishNav>();
        form = std::make_unique<TPublish_Form>();
        form->WebPublishNav = nav.get();
        form->setLaunchArguments(args);
        statuses.clear();
        QObject::connect(form->Edit1, &QLineEdit::textChanged, [this](const QString& t) { statuses << t; });
        form->show();
        form->Button1Click();
        return *form;
    }
    // The texts of the message boxes shown, in order (input dialogs left out).
    QStringList messages() const
    {
        QStringList out;
        for (const auto& s : dialogs->shown())
            if (s.kind != QLatin1String("input"))
                out << s.text;
        return out;
    }
    // "caption|prompt|answer" of the input dialogs shown.
    QStringList inputs() const
    {
        QStringList out;
        for (const auto& s : dialogs->shown())
            if (s.kind == QLatin1String("input"))
                out << s.caption + '|' + s.text + '|' + s.answer;
        return out;
    }
    QString status() const { return form->Edit1->text(); }
    // The command log with the PORT addresses left out ("PORT *").
    QStringList commands() const
    {
        QStringList out;
        for (const QByteArray& line : ftp().commands())
            out << (line.startsWith("PORT ") ? QStringLiteral("PORT *") : QString::fromLatin1(line));
        return out;
    }
    // The ALLO, PORT and STOR of one file, with its size.
    static QStringList upload(const QString& name, qint64 size)
    {
        return {"ALLO " + QString::number(size), "PORT *", "STOR " + name};
    }
    static QStringList uploads(const QStringList& names)
    {
        QStringList out;
        for (const PageFile& f : pageSet()) {
            const QString name = f.remote.section('/', -1);
            if (names.contains(name))
                out << upload(name, f.bytes.size());
        }
        return out;
    }
    static inline const QStringList kPages = {"index.html", "externpanel.js", "externmessage.js", "externfooter.js"};
    static inline const QStringList kPictures = {"lm_background.gif", "lm_header.jpg"};
    // The whole exchange of a run that stores every file.
    static QStringList fullExchange()
    {
        return QStringList{"USER webuser", "PASS s3cret", "TYPE L 8", "PWD", "CWD public_html"}
               + uploads(kPages) + QStringList{"MKD images", "CWD images"} + uploads(kPictures)
               + QStringList{"QUIT"};
    }
    // The remote files that arrived byte for byte.
    QStringList arrived() const
    {
        QStringList out;
        for (const PageFile& f : pageSet())
            if (ftp().file(f.remote) == f.bytes)
                out << f.remote.section('/', -1);
        return out;
    }
    QByteArray parameterRequest(const QByteArray& query = "action=2&id_serial=1234&sidepanel=side&paneltext=panel&background=bg.gif&msgtext=Welcome") const
    {
        return "GET /UpLoadZip1.php?" + query + " HTTP/1.0";
    }

    static inline const QString kComplete = QStringLiteral("Process Complete - Close this Window");
    static inline const QString kNotComplete = QStringLiteral("Process Not Complete - Close this Window");

    plat::test::TestEnv env;
    std::unique_ptr<FtpPeer> ftpPeer;
    std::unique_ptr<HttpPeer> httpPeer;
    std::unique_ptr<plat::ScriptedDialogs> dialogs;
    std::unique_ptr<TWebPublishNav> nav;
    std::unique_ptr<TPublish_Form> form;
    std::unique_ptr<QTimer> watch;
    QStringList statuses;
    int refusedBefore = 0;
    bool expectRefused = false;
};

} // namespace pubtest
