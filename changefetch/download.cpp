#include "download.h"

#include <plat/core/config.h>
#include <plat/core/delphi.h>
#include <plat/core/errors.h>
#include <plat/core/ini.h>
#include <plat/core/staging.h>
#include <plat/core/winpath.h>
#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>

#include <QFont>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>

namespace {

const QString kGeneral = QStringLiteral("General");
const QString kQelIni = QStringLiteral("./qel.ini");
const QString kDefaultProxyIP = QStringLiteral("192.168.0.1");
const QString kDefaultProxyPort = QStringLiteral("80");

bool replyIsConnected(const QString& reply)
{
    return plat::UpperCase(reply) == QLatin1String("CONNECTED");
}

} // namespace

Tphp_download::Tphp_download(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("php_download"));
    setWindowTitle(QStringLiteral("Web Download Process"));
    // 395 by 157 is the outer frame; the client area is what lies inside a standard frame.
    move(46, 53);
    resize(387, 130);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 8, 369, 73);

    b_close = new QPushButton(QStringLiteral("Close"), this);
    b_close->setObjectName(QStringLiteral("b_close"));
    b_close->setGeometry(152, 96, 75, 25);
    plat::onEvent(b_close, &QPushButton::clicked, this, [this] { b_closeClick(); });

    NMHTTP1.Body = QStringLiteral("_bizdown.txt");
    NMHTTP1.Header = QStringLiteral("_bizhead.txt");
    NMHTTP1.InputFileMode = true;
    NMHTTP1.OutputFileMode = false;
}

void Tphp_download::setLaunchArguments(const QStringList& args)
{
    launch_.set(args);
}

QString Tphp_download::ParamStr(int i) const
{
    return launch_.paramStr(i);
}

QString Tphp_download::SynodHost()
{
    return plat::config().server(QStringLiteral("synod"), QStringLiteral("www.vavidsynod.org"));
}

QString Tphp_download::ChangeFileName(const QString& kind)
{
    if (kind == QLatin1String("churches"))
        return QStringLiteral("_chdown.txt");
    if (kind == QLatin1String("assembly"))
        return QStringLiteral("_asdown.txt");
    return QStringLiteral("_bizdown.txt");
}

void Tphp_download::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize that arrives while a run waits on the network (the transfer processes window
    // messages) is not a new run: the one in progress writes the change file anyway.
    if (running_ || pending_)
        return;
    if (!isVisible()) {
        // The first resize comes while the window is being shown, before it is on the screen:
        // the run starts once it is, so that the window shows and repaints while requests wait.
        pending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                pending_ = false;
                run();
            },
            Qt::QueuedConnection);
        return;
    }
    run();
}

void Tphp_download::run()
{
    if (running_)
        return;
    running_ = true;
    plat::guarded([this] { FormResize(); });
    running_ = false;
}

// The whole download run.
void Tphp_download::FormResize()
{
    token_ = ParamStr(1);
    script_ = ParamStr(2);
    params_ = ParamStr(3);
    kind_ = ParamStr(4);
    if (token_ != QLatin1String("tulbrex") || script_.isEmpty() || params_.isEmpty()
        || kind_.isEmpty()) {
        plat::App::requestQuit();
        return;
    }
    // The change file is written here; what a stopped run left here goes first.
    plat::sweepWinFolder(plat::currentDir());
    if (!CheckServer()) {
        plat::App::requestQuit();
        return;
    }
    FetchChanges();
    Memo1->appendPlainText(QStringLiteral("Changes are downloaded"));
    Memo1->appendPlainText(QStringLiteral("Press the button \"Import Changed Churches\" to proceed"));
}

void Tphp_download::b_closeClick()
{
    plat::App::requestQuit();
}

void Tphp_download::ReadProxySettings()
{
    plat::IniFile ini(kQelIni);
    const QString isProxy = ini.readString(kGeneral, QStringLiteral("IsProxy"), QStringLiteral("f"));
    if (plat::UpperCase(isProxy) == QLatin1String("F")) {
        proxyIP_.clear();
        proxyPort_ = 0;
    } else {
        proxyIP_ = ini.readString(kGeneral, QStringLiteral("ProxyIP"), kDefaultProxyIP);
        const QString port = ini.readString(kGeneral, QStringLiteral("ProxyPort"), kDefaultProxyPort);
        proxyPort_ = port.isEmpty() ? 0 : plat::StrToInt(port);
    }
    NMHTTP1.Proxy = proxyIP_;
    NMHTTP1.ProxyPort = proxyPort_;
}

void Tphp_download::ClearProxySettings()
{
    plat::IniFile ini(kQelIni);
    ini.writeString(kGeneral, QStringLiteral("IsProxy"), QStringLiteral("f"));
    ini.writeString(kGeneral, QStringLiteral("ProxyIP"), QString());
    ini.writeString(kGeneral, QStringLiteral("ProxyPort"), QStringLiteral("0"));
}

void Tphp_download::AskProxySettings()
{
    plat::IniFile ini(kQelIni);
    const QString isProxy = ini.readString(kGeneral, QStringLiteral("IsProxy"), QStringLiteral("f"));
    if (plat::UpperCase(isProxy) == QLatin1String("T")) {
        if (plat::messageDlg(QStringLiteral("Remove Proxy Settings?"), plat::DlgType::Confirmation,
                             plat::YesBtn | plat::NoBtn)
            == plat::Answer::Yes) {
            ClearProxySettings();
            NMHTTP1.Proxy.clear();
            NMHTTP1.ProxyPort = 0;
            // Abandons the current pass of the check; the second pass asks again at once.
            throw plat::Abort();
        }
    }
    // An input box left with Cancel gives its preset.
    QString address = kDefaultProxyIP;
    if (!plat::inputQuery(QStringLiteral("Proxy Information"),
                          QStringLiteral("Enter the IP Address of the Proxy/Router"), address))
        address = kDefaultProxyIP;
    QString port = kDefaultProxyPort;
    if (!plat::inputQuery(QStringLiteral("Proxy Information"),
                          QStringLiteral("Enter the Port Number used by the Proxy/Router"), port))
        port = kDefaultProxyPort;
    ini.writeString(kGeneral, QStringLiteral("IsProxy"), QStringLiteral("t"));
    ini.writeString(kGeneral, QStringLiteral("ProxyIP"), address);
    ini.writeString(kGeneral, QStringLiteral("ProxyPort"), port);
    ReadProxySettings();
}

bool Tphp_download::CheckServer()
{
    NMHTTP1.InputFileMode = false;
    // The check has its own rule: whatever page comes back must read CONNECTED.
    NMHTTP1.FailOnErrorStatus = false;
    ReadProxySettings();
    bool firstPassFailed = false;
    try {
        NMHTTP1.Get(QStringLiteral("http://") + SynodHost() + QStringLiteral("/vantor_connect.php"));
        connected_ = VerifyConnection();
    } catch (const std::exception&) {
        firstPassFailed = true;
    }
    if (firstPassFailed)
        connected_ = VerifyConnection();
    return connected_;
}

bool Tphp_download::VerifyConnection()
{
    Memo1->clear();
    Memo1->appendPlainText(QStringLiteral("System is Verifying connection to Web Server"));
    if (replyIsConnected(NMHTTP1.Body)) {
        Memo1->clear();
        Memo1->appendPlainText(QStringLiteral("System is Connected to ") + SynodHost());
        return true;
    }
    for (;;) {
        const plat::Answer retry = plat::messageDlg(
            QStringLiteral("Server not found. Press Retry to try again or Cancel to Quit or Change Proxy Settings?"),
            plat::DlgType::Confirmation, plat::CancelBtn | plat::RetryBtn);
        if (retry != plat::Answer::Retry) {
            if (plat::messageDlg(QStringLiteral("Modify Proxy Settings?"), plat::DlgType::Confirmation,
                                 plat::YesBtn | plat::CancelBtn)
                != plat::Answer::Yes)
                return false;
            AskProxySettings();
        }
        NMHTTP1.Body.clear();
        NMHTTP1.Get(QStringLiteral("http://") + SynodHost() + QStringLiteral("/vantor-connect.php"));
        if (replyIsConnected(NMHTTP1.Body))
            return true;
    }
}

void Tphp_download::FetchChanges()
{
    NMHTTP1.InputFileMode = true;
    // An error page is no change file: the host would import it as records. It fails like a
    // broken transfer and leaves the earlier file as it was.
    NMHTTP1.FailOnErrorStatus = true;
    NMHTTP1.Body = ChangeFileName(kind_);
    const QString query = QStringLiteral("params=") + params_ + QLatin1Char(',') + kind_;
    const QString url = QStringLiteral("http://") + SynodHost() + QLatin1Char('/') + script_
                        + QLatin1Char('?') + query;
    try {
        NMHTTP1.Get(url);
    } catch (const std::exception&) {
        NMHTTP1.Get(url);
    }
}
