#pragma once
// The publisher's window and its publishing job: upload the page set of the page folder to the
// web host by FTP (public_html and its subfolder images), then hand the page parameters to the
// host's script UpLoadZip1.php. Each step shows in the status field.
#include <plat/net/ftpclient.h>
#include <plat/gui/app.h>

#include <QStringList>
#include <QWidget>

class QLineEdit;
class QPushButton;
class TWebPublishNav;

class TPublish_Form : public QWidget {
    Q_OBJECT
public:
    explicit TPublish_Form(QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* b_close = nullptr;
    plat::FtpClient Publish_Ftp;
    // The hidden window with the HTTP client of the parameter request.
    TWebPublishNav* WebPublishNav = nullptr;

    // The launch arguments as the host gave them; without this the window reads the application's
    // own argument list.
    void setLaunchArguments(const QStringList& args);

    void Button1Click();   // the publishing job
    void ReadServerName();
    void UploadSiteFile(const QString& localName, const QString& remoteName);
    void Publish_FtpAuthenticationNeeded();
    void Publish_FtpFailure(bool& handled, plat::FtpClient::CmdType kind);
    void Publish_FtpUnSupportedFunction(plat::FtpClient::CmdType kind);
    void b_closeClick();

    // The web host's name as ReadServerName found it.
    QString ServerName() const { return server_; }
    // Whether the last job stored every file and had the parameter request answered.
    bool Completed() const { return completed_; }

    // Texts of the web host settings.
    static const QString kDefaultServer;       // Wexo_Server when the key is missing
    static const QString kPlaceholderDomain;   // written into Wexo2_Server
    // The query of the parameter request for the five page parameters: each value's Windows-1252
    // bytes percent-encoded but for the unreserved characters.
    static QByteArray ParameterQuery(const QStringList& values);

private:
    QString ParamStr(int i) const;
    void SetStatus(const QString& text);
    // Reports each local file of the upload list that cannot be read; returns their local names.
    QStringList CheckLocalFiles(const QString& pageFolder);

    plat::LaunchArguments launch_;
    QString server_;
    QStringList unreadable_;
    int stored_ = 0;
    bool completed_ = false;
};
