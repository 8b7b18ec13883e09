#pragma once
// The backup and restore engine and its progress window "Backup-Restore". It backs up a data
// folder (its tables, its pictures, both, or a named set of files) into a zip archive, spanned
// over removable media in A: or B: or as one file in a folder, and restores such archives into
// the data folder and its picture folder.
//
// One engine serves two programs; what differs between them is a TBackupMode:
//  - backupkit: the five launch arguments, any of the eight operations, the Save and Open
//    dialogs, the operation run on the window's first activation, the quit request afterwards;
//  - dbvault: a fixed folder backup (operation 3, selection 0, archive "ZovorE2", data set
//    "lumt" with its own masks and the report dictionary), the data folder set by the caller in
//    LaunchArgs[2], an explicit call of RunOperation, no success message, skipped files passed
//    over without a question, no quit request afterwards.
#include <plat/gui/app.h>
#include <plat/zip/component.h>

#include <QSize>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

struct TBackupMode {
    bool launchArguments = true;     // false: the fixed parameters below
    QString fixedBaseName;           // archive base name of the fixed parameters
    QStringList dataSetMasks;        // the data set "lumt", each mask under the data folder
    QString extraDataSetFile;        // a further file of the data set (Windows path), or empty
    bool showSuccess = true;         // "Backup Complete"
    bool askOnSkip = true;           // message and abort question for a file that is skipped
    bool runOnActivation = true;     // the operation runs on the first activation
    bool quitAfterOperation = true;  // posts the quit request when the operation is done
    QSize size;                      // the window's outer size

    static TBackupMode backupkit();
    // `programFolder`: the installation's program folder (lum.ini InstallSynod).
    static TBackupMode dbvault(const QString& programFolder);
};

class TBackupForm : public QWidget {
    Q_OBJECT
public:
    explicit TBackupForm(const TBackupMode& mode = TBackupMode::backupkit(), QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* b_Cancel = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    plat::zip::ZipComponent XceedZip1;

    // Engine state, set anew by every operation (LastDiskNumber lives as long as the window).
    QStringList LaunchArgs{"", "", "", "", ""};
    int Operation = 0;
    int Selection = 0;
    QString DataPath;
    QString ZipBaseName;
    QString DialogFolder;
    QString TargetDevice;
    QString ZipPath;
    QString ChosenArchive;   // the file chosen in the Open dialog (operation 8)
    int ZipResult = 0;
    int LastDiskNumber = 0;
    bool AbortRequested = false;

    // Runs one operation; true when it ran and its archive was written or restored in full
    // (result 0 or 40). A launch argument 1 or 2 that is not a whole number raises the
    // platform's conversion error before anything runs.
    bool RunOperation();
    void ParseBackupParameters();
    void ChooseArchive();
    void RunBackup();
    void RunRestore();
    void ShowZipError();
    // The text ShowZipError shows for a result code (after "Error occurred - ").
    static QString ZipErrorText(int code, const QString& targetDevice);

    void FormActivate();
    void b_CancelClick();
    void XceedZip1Adding(const QString& fileName);
    void XceedZip1Status(const QString& fileName);
    void XceedZip1GlobalStatus(int percent);
    void XceedZip1SkippingFile(const QString& fileName);
    void XceedZip1Newdisk(int disk);

    // backupkit reads its launch arguments from the application unless a test gives them here.
    void setLaunchArguments(const QStringList& args);
    const TBackupMode& mode() const { return mode_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool restoring() const { return Operation >= 5; }
    TBackupMode mode_;
    plat::LaunchArguments launch_;
    bool activated_ = false;
    QString restoreNote_;     // what a failed extraction left as it was (ends its failure message)
};
