#pragma once
// The change downloader's window and its download run: check that the synod web server answers
// (asking for a proxy when it does not), then fetch the change script's reply into the change
// file in the current folder.
#include <plat/net/httpclient.h>
#include <plat/gui/app.h>

#include <QStringList>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

class Tphp_download : public QWidget {
    Q_OBJECT
public:
    explicit Tphp_download(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* b_close = nullptr;
    // Both requests; the reply header always stays in memory (no header file is written).
    plat::HttpClient NMHTTP1;

    // The launch arguments as the host gave them; without this the window reads the application's
    // own argument list.
    void setLaunchArguments(const QStringList& args);

    void FormResize();
    void b_closeClick();
    void ReadProxySettings();
    void ClearProxySettings();
    void AskProxySettings();
    bool CheckServer();         // false: the user gave up
    bool VerifyConnection();    // false: the user gave up
    void FetchChanges();

    // The synod web server, "host[:port]", from the platform configuration.
    static QString SynodHost();
    // The change file for a record kind.
    static QString ChangeFileName(const QString& kind);
    bool running() const { return running_; }
    // The first run waits for the window to be on the screen.
    bool runPending() const { return pending_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString ParamStr(int i) const;
    void run();

    QString token_, script_, params_, kind_;
    QString proxyIP_;
    int proxyPort_ = 0;
    bool connected_ = false;
    bool running_ = false;
    bool pending_ = false;
    plat::LaunchArguments launch_;
};
