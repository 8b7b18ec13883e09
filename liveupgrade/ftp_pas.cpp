#include "ftp_pas.h"

#include "stagedinstall.h"
#include "versionrules.h"

#include <plat/core/config.h>
#include <plat/core/ini.h>
#include <plat/core/launch.h>
#include <plat/core/staging.h>
#include <plat/core/winpath.h>
#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>
#include <plat/gui/progressbar.h>
#include <plat/gui/statusline.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include <climits>

namespace {

const QString kLaunchToken = QStringLiteral("KELDRUX");
const QString kVersionInfo = QStringLiteral("versioninfo.ini");
const QString kDefaultServer = QStringLiteral("updates.lumetra.com");

bool askYes(const QString& text)
{
    return plat::messageDlg(text, plat::DlgType::Confirmation, plat::YesBtn | plat::NoBtn) == plat::Answer::Yes;
}

int barValue(qint64 v)
{
    return int(qBound<qint64>(qint64(INT_MIN), v, qint64(INT_MAX)));
}

} // namespace

TUpdate_Form::TUpdate_Form(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Update_Form"));
    setWindowTitle(QStringLiteral("Updating Lumetra"));
    // 549 by 163 is the outer frame; the client area is what lies inside a standard frame.
    move(155, 114);
    resize(541, 136);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    Edit1 = new plat::StatusLine(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(32, 8, 481, 21);
    Edit1->setReadOnly(true);
    QPalette menu = Edit1->palette();
    menu.setColor(QPalette::Base, menu.color(QPalette::Button));
    Edit1->setPalette(menu);

    ProgressBar1 = new plat::ProgressBar(this, 0, 1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(32, 36, 481, 24);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(32, 72, 481, 17);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    b_startup = new QPushButton(QStringLiteral("Startup"), this);
    b_startup->setObjectName(QStringLiteral("b_startup"));
    b_startup->setGeometry(112, 104, 75, 25);
    b_startup->setVisible(false);

    b_cancel = new QPushButton(QStringLiteral("Close"), this);
    b_cancel->setObjectName(QStringLiteral("b_cancel"));
    b_cancel->setGeometry(240, 104, 75, 25);
    plat::onEvent(b_cancel, &QPushButton::clicked, this, [this] { b_cancelClick(); });

    NMHTTP1.InputFileMode = true;
    NMHTTP1.OutputFileMode = true;
    NMHTTP1.OnConnect = [this] { NMHTTP1Connect(); };
    NMHTTP1.OnConnectionFailed = [this] { NMHTTP1ConnectionFailed(); };
    NMHTTP1.OnDisconnect = [this] { NMHTTP1Disconnect(); };
    NMHTTP1.OnHostResolved = [this] { NMHTTP1HostResolved(); };
    NMHTTP1.OnPacketRecvd = [this](qint64 received, qint64 total) { NMHTTP1PacketRecvd(received, total); };
    // Close stops a download at once through the application's progress hook (net.h).
}

void TUpdate_Form::setLaunchArguments(const QStringList& args)
{
    launch_.set(args);
}

QString TUpdate_Form::ParamStr(int i) const
{
    return launch_.paramStr(i);
}

QString TUpdate_Form::UpdateServer()
{
    return plat::config().server(QStringLiteral("update"), kDefaultServer);
}

// Each text is painted at once, except in a burst (an install of many files), where the line is
// painted at most every 20 ms; the text itself is always the newest.
void TUpdate_Form::Status(const QString& text)
{
    statusHistory_ << text;
    if (!statusPainted_.isValid() || statusPainted_.elapsed() >= 20) {
        Edit1->Show(text);
        statusPainted_.start();
    } else {
        Edit1->setText(text);
        Edit1->setCursorPosition(0);
    }
    emit statusShown(text);
}

// The first show queues the run, so the window is on the screen before the first step; later
// activations start nothing.
void TUpdate_Form::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (runStarted_)
        return;
    runStarted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            plat::guarded([this] { FormActivate(); });
            runFinished_ = true;
        },
        Qt::QueuedConnection);
}

void TUpdate_Form::FormActivate()
{
    b_startupClick();
}

void TUpdate_Form::b_cancelClick()
{
    plat::App::requestQuit();
}

// The whole run. An install that fails is put back and says why; like any other failure in the
// run it then ends the program at once: no version is recorded, the dictionary stays and the host
// is not started.
void TUpdate_Form::b_startupClick()
{
    try {
        proceed_ = true;
        downloaded_ = false;
        programDir_ = ParamStr(1);
        dataDir_ = ParamStr(2);
        currentVersion_ = ParamStr(3);
        token_ = ParamStr(4);
        section_ = ParamStr(5);
        if (token_ != kLaunchToken) {
            plat::showMessage(QStringLiteral("This application cannot be run by itself"));
            plat::App::requestQuit();
            return;
        }

        updateFolder_ = dataDir_ + QStringLiteral("\\Updates");
        versionFile_ = updateFolder_ + QStringLiteral("\\versioninfo.ini");
        if (!plat::directoryExists(updateFolder_) && !plat::forceDirectories(updateFolder_))
            plat::showMessage(QStringLiteral("Error creating Update Folder at ") + updateFolder_);
        // What a killed update left in the three folders goes before this one starts.
        for (const QString& folder : {programDir_, dataDir_, updateFolder_})
            plat::sweepWinFolder(folder);

        if (!CheckNewestVersion())
            return;

        if (proceed_) {
            if (askYes(QStringLiteral("Newest Version is ") + newestVersion_ + QStringLiteral(". Your system is on ")
                       + currentVersion_ + QStringLiteral(". Do you wish to Update?")))
                DownloadUpdateArchive();
            else
                proceed_ = false;
        }
        // A failed download leaves nothing to install: the question is not asked.
        if (proceed_ && downloaded_
            && askYes(QStringLiteral("System is ready to install software. Continue?"))) {
            try {
                InstallUpdateFiles();
            } catch (const InstallError& e) {
                plat::showMessage(e.message());
                plat::App::requestQuit();
                return;
            }
            RecordInstalledVersion();
        }

        SetAsideReportDictionary();
        Status(QStringLiteral("Launching Lumetra with New Code"));
        LaunchMainProgram();
        Status(QStringLiteral("Download is complete - Close this window"));
    } catch (...) {
        plat::showMessage(QStringLiteral("Unknown error occurred"));
        plat::App::requestQuit();
    }
}

bool TUpdate_Form::CheckNewestVersion()
{
    try {
        Status(QStringLiteral("Attempting to locate the Server"));
        NMHTTP1.Header = updateFolder_ + QStringLiteral("\\iniheader.txt");
        NMHTTP1.Body = versionFile_;
        NMHTTP1.FailOnErrorStatus = false;
        if (plat::fileExists(versionFile_))
            plat::deleteFile(versionFile_);

        Status(QStringLiteral("Downloading newest Version information from the web"));
        currentDownload_ = kVersionInfo;
        try {
            NMHTTP1.Get(UpdateServer() + QStringLiteral("/downloads/versioninfo.ini"));
        } catch (const plat::http::TransferError& e) {
            // Close stopped the request: nothing more is fetched or asked, and the run ends as
            // after the answer No (dictionary set aside, host started).
            if (e.aborted() && plat::App::quitRequested()) {
                proceed_ = false;
                return true;
            }
            plat::showMessage(QStringLiteral("Problem downloading Version information - Process Aborted"));
            LaunchMainProgram();
            return false;
        }

        Status(QStringLiteral("Checking Version information"));
        const plat::IniFile ini(versionFile_);
        newestVersion_ = ini.readString(section_, QStringLiteral("Version"), currentVersion_);
        archiveName_ = ini.readString(section_, QStringLiteral("ZipFileName"), QStringLiteral("lum_900u"))
                       + QStringLiteral(".zip");
        archivePath_ = updateFolder_ + QLatin1Char('\\') + archiveName_;

        if (VersionGreater(currentVersion_, newestVersion_)) {
            plat::showMessage(QStringLiteral("System is already operating on Newest Version"));
            LaunchMainProgram();
            return false;
        }
        if (VersionGeneration(currentVersion_) != VersionGeneration(newestVersion_)) {
            plat::showMessage(QStringLiteral("Current Version ") + currentVersion_
                              + QStringLiteral(" cannot be upgraded to ") + newestVersion_
                              + QStringLiteral(" using this method."));
            plat::showMessage(QStringLiteral("Load the Lumetra CDROM that contains a version greater the ")
                              + VersionGeneration(newestVersion_));
            LaunchMainProgram();
            return false;
        }

        proceed_ = true;
        newestVersion_ = ini.readString(section_, QStringLiteral("Version"), QString());
        if (newestVersion_ == currentVersion_
            && !askYes(QStringLiteral("Current Version ") + currentVersion_
                       + QStringLiteral(" has already been installed. Download and install again?")))
            proceed_ = false;
        return true;
    } catch (const std::exception&) {
        plat::showMessage(
            QStringLiteral("Error downloading Version information - Try connecting to the Internet and try again"));
        LaunchMainProgram();
        return false;
    }
}

void TUpdate_Form::DownloadUpdateArchive()
{
    try {
        Status(QStringLiteral("Sending Request to the Server"));
        if (plat::fileExists(archivePath_))
            plat::deleteFile(archivePath_);
        Status(QStringLiteral("Starting download of file - ") + archiveName_);
        NMHTTP1.Header = updateFolder_ + QStringLiteral("\\zipheader.txt");
        NMHTTP1.Body = archivePath_;
        // An error page is never an archive: a status outside 2xx is a failed download.
        NMHTTP1.FailOnErrorStatus = true;
        currentDownload_ = archiveName_;
        try {
            NMHTTP1.Get(UpdateServer() + QStringLiteral("/downloads/") + archiveName_);
        } catch (const plat::http::TransferError&) {
            plat::showMessage(QStringLiteral("Error downloading file ") + archiveName_);
            return;
        }
        downloaded_ = true;
        Status(QStringLiteral("New Code downloaded succesfully - Attempting to Install"));
    } catch (const std::exception&) {
        plat::showMessage(QStringLiteral("Unknown Error Occurred during download"));
    }
}

void TUpdate_Form::InstallUpdateFiles()
{
    const plat::IniFile ini(versionFile_);
    const QStringList codeFiles =
        SplitFileList(ini.readString(QStringLiteral("Version11"), QStringLiteral("CodeFiles"), QStringLiteral("rtlumt.dic")));
    const QStringList dataFiles =
        SplitFileList(ini.readString(QStringLiteral("Version11"), QStringLiteral("DataFiles"), QString()));

    Status(QStringLiteral("Unzipping New Code for ") + newestVersion_);
    StagedInstall install(archivePath_);
    install.open();
    // A read-only code file refuses the install; data files are replaced whatever their
    // attributes, and the one a data entry names is removed from the program folder.
    for (const QString& entry : codeFiles)
        install.add(entry, programDir_);
    for (const QString& entry : dataFiles)
        install.add(entry, dataDir_, {.replaceReadOnly = true, .namesakeDir = programDir_});
    install.check();

    // An empty entry has its step in the status line and installs nothing.
    for (const QString& entry : codeFiles) {
        Status(QStringLiteral("Installing New Code Files - ") + entry);
        install.stage(entry, programDir_);
    }
    Status(QStringLiteral("New Code has been loaded"));
    Status(QStringLiteral("Installing New Resource Files"));
    for (const QString& entry : dataFiles) {
        Status(QStringLiteral("Installing New Resource Files - ") + entry);
        install.stage(entry, dataDir_);
    }
    install.commit();
    Status(QStringLiteral("New Resource Files have been loaded"));
}

// Never writes an empty version: a version file without one leaves the recorded version alone.
void TUpdate_Form::RecordInstalledVersion()
{
    if (newestVersion_.isEmpty()) {
        plat::showMessage(QStringLiteral("The Version information names no version - the installed version was not recorded"));
        return;
    }
    plat::IniFile ini(programDir_ + QStringLiteral("\\qel.ini"));
    ini.writeString(QStringLiteral("General"), QStringLiteral("Version"), newestVersion_);
}

QString TUpdate_Form::DictionaryTarget(const QString& programDir, const QString& version)
{
    const QString base = programDir + QStringLiteral("\\lumt_") + version;
    QString target = base + QStringLiteral(".dic");
    if (!plat::fileExists(target))
        return target;
    for (const char* x : {"a", "b", "c", "d", "e", "f"}) {
        target = base + QLatin1String(x) + QStringLiteral(".dic");
        if (!plat::fileExists(target))
            return target;
    }
    return base + QStringLiteral("z.dic");
}

// The copy goes through a temporary file and never replaces a file; the dictionary is deleted
// only once its copy is complete.
void TUpdate_Form::SetAsideReportDictionary()
{
    setWindowTitle(QStringLiteral("Checking for Report Writer Dictionary"));
    const QString source = programDir_ + QStringLiteral("\\lumt_rpt.dic");
    if (!plat::fileExists(source))
        return;
    setWindowTitle(QStringLiteral("Renaming Report Writer Dictionary"));
    const QString target = DictionaryTarget(programDir_, currentVersion_);
    if (plat::copyFile(source, target, true))
        plat::deleteFile(source);
}

// Starts the host with the quoted path of lumt_af.set and asks the program to end. Whether the
// host started is not looked at; where no launcher is configured the status line says so.
void TUpdate_Form::LaunchMainProgram()
{
    const QString program = programDir_ + QStringLiteral("\\wexo.exe");
    const QString parameters = QLatin1Char('"') + programDir_ + QStringLiteral("\\lumt_af.set\"");
    const plat::LaunchResult r = plat::launchProgram(program, parameters, programDir_);
    if (r.status == plat::LaunchResult::NoLauncher)
        Status(QStringLiteral("Not started: ") + program + QLatin1Char(' ') + parameters + QStringLiteral(" - ")
               + r.message);
    plat::App::requestQuit();
}

void TUpdate_Form::NMHTTP1Connect()
{
    Status(QStringLiteral("Connection succeeded to Remote Host"));
}

void TUpdate_Form::NMHTTP1ConnectionFailed()
{
    Status(QStringLiteral("Connection to Remote host Failed"));
}

void TUpdate_Form::NMHTTP1Disconnect()
{
    Status(QStringLiteral("Disconnected from Remote FTP Server"));
}

void TUpdate_Form::NMHTTP1HostResolved()
{
    Status(QStringLiteral("Found Lumetra Server"));
}

// The bar's maximum is taken once, from the first block of the archive; the version download
// keeps the maximum 1.
void TUpdate_Form::NMHTTP1PacketRecvd(qint64 received, qint64 total)
{
    ProgressBar1->SetPosition(barValue(received));
    if (currentDownload_ != kVersionInfo && ProgressBar1->Max() == 1) {
        ProgressBar1->SetMax(barValue(total));
        ProgressBar1->SetPosition(barValue(received));
    }
    Label1->setText(QString::number(received) + QStringLiteral(" bytes out of ") + QString::number(total)
                    + QStringLiteral(" transferred"));
}
