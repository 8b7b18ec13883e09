#pragma once
// The updater's window and its one run: fetch the version information from the maker's update
// server, offer the newer version, download its archive, install it, record the version, set the
// report dictionary aside and start the host again.
#include <plat/net/httpclient.h>
#include <plat/gui/app.h>

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;

namespace plat {
class ProgressBar;
class StatusLine;
}

class TUpdate_Form : public QWidget {
    Q_OBJECT
public:
    explicit TUpdate_Form(QWidget* parent = nullptr);

    plat::StatusLine* Edit1 = nullptr;
    plat::ProgressBar* ProgressBar1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* b_startup = nullptr;
    QPushButton* b_cancel = nullptr;
    // Both downloads: reply body and header go into files of the update folder.
    plat::HttpClient NMHTTP1;

    // The launch arguments as the host gave them; without this the window reads the
    // application's own argument list.
    void setLaunchArguments(const QStringList& args);

    void FormActivate();
    void b_startupClick();
    void b_cancelClick();

    // Each returns false when the run ends there (the host has been started).
    bool CheckNewestVersion();
    void DownloadUpdateArchive();
    // Throws InstallError (stagedinstall.h) after putting everything back.
    void InstallUpdateFiles();
    void RecordInstalledVersion();
    void SetAsideReportDictionary();
    void LaunchMainProgram();

    void NMHTTP1Connect();
    void NMHTTP1ConnectionFailed();
    void NMHTTP1Disconnect();
    void NMHTTP1HostResolved();
    void NMHTTP1PacketRecvd(qint64 received, qint64 total);

    // The maker's update server, "host[:port]", from the platform configuration.
    static QString UpdateServer();
    // Where the report dictionary of `version` is set aside in `programDir`: lumt_<version>.dic,
    // else the first free of the names with a to f after the version, else the z name.
    static QString DictionaryTarget(const QString& programDir, const QString& version);

    // Every status text shown, in order (the status line keeps only the last).
    const QStringList& statusHistory() const { return statusHistory_; }
    bool runStarted() const { return runStarted_; }
    bool runFinished() const { return runFinished_; }

signals:
    void statusShown(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString ParamStr(int i) const;
    void Status(const QString& text);

    plat::LaunchArguments launch_;
    bool runStarted_ = false;
    bool runFinished_ = false;
    QStringList statusHistory_;
    QElapsedTimer statusPainted_;

    // Run state.
    QString programDir_, dataDir_, currentVersion_, token_, section_;
    QString updateFolder_, versionFile_;
    QString newestVersion_;
    QString archiveName_, archivePath_;
    QString currentDownload_;
    bool proceed_ = false;
    bool downloaded_ = false;
};
