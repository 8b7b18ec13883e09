#pragma once
// One change-download run in process: a scratch drive C: with the work folder C:\Work as the
// current folder, the synod web server on loopback (and a second loopback server for the proxy
// cases), the window with its launch arguments and scripted dialogs.
#include "download.h"

#include <plat/testkit/httppeer.h>
#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>
#include <plat/net/http.h>
#include <plat/core/ini.h>
#include <plat/testkit/testapp.h>
#include <plat/core/winpath.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <gtest/gtest.h>
#include <memory>

namespace cftest {

inline const QByteArray kServerNotFound =
    "Server not found. Press Retry to try again or Cancel to Quit or Change Proxy Settings?";

class DownloadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        plat::test::ensureApp(QStringLiteral("changefetch"));
    }

    void SetUp() override
    {
        plat::App::resetQuitRequest();
        plat::http::setLoopbackOnly(true);
        plat::http::setLimits({2000, 1, 1});
        // Reloading the configuration resets the current folder: configure first.
        env.setConfig(QStringLiteral("Servers"), QStringLiteral("Synod"), server.address());
        QDir().mkpath(work());
        plat::setCurrentDir(QStringLiteral("C:\\Work"));
        for (HttpPeer* peer : {&server}) {
            peer->setFixture("vantor_connect.php", "CONNECTED");
            peer->setFixture("vantor-connect.php", "CONNECTED");
            peer->setFixture("changes.php", kChanges);
        }
        refusedBefore = plat::http::refusedConnections();
    }
    void TearDown() override
    {
        window.reset();
        plat::App::resetQuitRequest();
        plat::http::setLimits(plat::http::Limits{});
        // Nothing outside loopback was ever tried unless a test expects it.
        if (!expectRefused) {
            EXPECT_EQ(plat::http::refusedConnections(), refusedBefore);
        }
    }

    using HttpPeer = lumtest::HttpPeer;

    QString work() const { return env.drive('C') + QStringLiteral("/Work"); }
    QByteArray fileBytes(const QString& name) const
    {
        QFile f(work() + QLatin1Char('/') + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QStringList workFiles() const { return QDir(work()).entryList(QDir::Files, QDir::Name); }
    void writeQel(const QByteArray& general) const
    {
        env.writeFile(work() + QStringLiteral("/Qel.ini"), "[General]\r\n" + general);
    }
    QString qel(const QString& key) const
    {
        return plat::IniFile(QStringLiteral("C:\\Work\\Qel.ini")).readString("General", key, "<none>");
    }
    HttpPeer& proxy()
    {
        if (!proxy_) {
            proxy_ = std::make_unique<HttpPeer>();
            proxy_->setFixture("vantor_connect.php", "CONNECTED");
            proxy_->setFixture("vantor-connect.php", "CONNECTED");
            proxy_->setFixture("changes.php", kChanges);
        }
        return *proxy_;
    }
    // The Qel.ini lines that send every request through the loopback proxy.
    QByteArray proxyLines(const QByteArray& isProxy = "t")
    {
        return "IsProxy=" + isProxy + "\r\nProxyIP=127.0.0.1\r\nProxyPort="
               + QByteArray::number(proxy().port()) + "\r\n";
    }
    QByteArray synodUrl(const QByteArray& target) const
    {
        return "http://" + server.address().toLatin1() + target;
    }

    // Creates the window and shows it: its first resize runs the download once the window is on
    // the screen; returns when that run has ended.
    Tphp_download& start(const QStringList& args, const QStringList& script = {})
    {
        dialogs = std::make_unique<plat::ScriptedDialogs>(script);
        window = std::make_unique<Tphp_download>();
        window->setLaunchArguments(args);
        window->show();
        while (window->runPending())
            QCoreApplication::processEvents();
        return *window;
    }
    QStringList memo() const
    {
        const QString text = window->Memo1->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    // "kind|caption|text|answer" of each dialog shown.
    QStringList shown() const
    {
        QStringList out;
        for (const auto& s : dialogs->shown())
            out << s.kind + '|' + s.caption + '|' + s.text + '|' + s.answer;
        return out;
    }
    QString connectedLine() const { return QStringLiteral("System is Connected to ") + server.address(); }

    static inline const QByteArray kChanges = "\"1\",\"First Church\",\"M\xfcnster\"\r\n\"2\",\"Zion\"\r\n";
    static inline const QStringList kClosing = {
        QStringLiteral("Changes are downloaded"),
        QStringLiteral("Press the button \"Import Changed Churches\" to proceed")};
    static inline const QString kVerifying = QStringLiteral("System is Verifying connection to Web Server");

    plat::test::TestEnv env;
    HttpPeer server;
    std::unique_ptr<HttpPeer> proxy_;
    std::unique_ptr<plat::ScriptedDialogs> dialogs;
    std::unique_ptr<Tphp_download> window;
    int refusedBefore = 0;
    bool expectRefused = false;
};

} // namespace cftest
