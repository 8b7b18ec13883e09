/*
 * Runs one publishing job. It reads the web host's name from webtop.ini and checks that every
 * local file of the upload list opens. It then logs in by FTP, asking for the user ID and password
 * through the authentication event, stores the four pages in public_html and the two pictures in
 * its images folder, and sends the five page parameters to UpLoadZip1.php over HTTP. Each failure
 * is told in a message box as it happens, and the FTP client's failure and unsupported-function
 * events add texts from the kind table. The job counts as complete only when stored_ reaches six
 * and the HTTP request returns without an exception.
 */
#include "pub_pas.h"

#include "webnav.h"

#include <plat/core/config.h>
#include <plat/core/errors.h>
#include <plat/core/ini.h>
#include <plat/core/winpath.h>
#include <plat/core/wintext.h>
#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>
#include <plat/paint/icons.h>

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

const QString TPublish_Form::kDefaultServer = QStringLiteral("www.lumetraweb.com");
// ReadServerName writes this into Wexo2_Server on every run, whatever that key held before.
const QString TPublish_Form::kPlaceholderDomain = QStringLiteral("www.yourchurchdomain.org");

namespace {

// The same section is read for Wexo_Server and written for Wexo2_Server.
const QString kServerSection = QStringLiteral("Server");

// One file of the upload list: its status text, its name under the page folder and its name in
// the current remote folder.
struct SiteFile {
    const char* status;
    // Relative to the page folder and joined to it by plain concatenation, so the folder argument
    // must end with a backslash.
    const char* local;
    // Only the bare name: the job changes into the remote folder before uploading.
    const char* remote;
};

// Into public_html.
const SiteFile kPageFiles[] = {
    {"Uploading Index.html", "index.html", "index.html"},
    {"Uploading externpanel.js", "externpanel.js", "externpanel.js"},
    {"Uploading externmessage.js", "externmessage.js", "externmessage.js"},
    {"Uploading externfooter.js", "externfooter.js", "externfooter.js"},
};
// Into images under public_html.
const SiteFile kImageFiles[] = {
    {"Uploading lm_background.gif", "images\\lm_background.gif", "lm_background.gif"},
    {"Uploading lm_header.jpg", "images\\lm_header.jpg", "lm_header.jpg"},
};
// Four pages plus two pictures gives six; the job is complete only when stored_ reaches this
// count.
constexpr int kFileCount = int(std::size(kPageFiles) + std::size(kImageFiles));

// Messages of the FTP client's failure and unsupported-function events, by the call's kind.
// A failed MKD shows none: the folder images usually exists already.
struct KindTexts {
    const char* failure;
    const char* unsupported;
};
// Indexed by the event's CmdType value, so the rows' order must follow that enum; the handlers
// show nothing for a kind beyond the table.
const KindTexts kKindTexts[] = {
    {"Change Directory failed", "ChangeDir not supported by this server"},
    {nullptr, "MakeDir not supported by this server"},
    {"Delete File failed", "Delete not supported by this server"},
    {"Remove Directory failed", "RemoveDir not supported by this server"},
    {"List failed", "List not supported by this server"},
    {"Rename failed", "Rename not supported by this server"},
    {"UploadRestore failed", "UploadRestore not supported by this server"},
    {"DownloadRestore failed", "DownloadRestore not supported by this server"},
    {"Download failed", "Download not supported by this server"},
    {"Upload failed", "Upload not supported by this server"},
    {"UploadAppend failed", "UploadAppend not supported by this server"},
    {"Reinitialize failed", "Reinitialize not supported by this server"},
    {"Allocate failed", "Allocate not supported by this server"},
    {"NList failed", "NList not supported by this server"},
    {"DoCommand failed", "DoCommand not supported by this server"},
    {"No Directory Information Available", "CurrentDir not supported by this server"},
};

// The text of a failure caught by the job's guard: the error's text, a blank and its help-context
// number (always 0: no error of the clients carries one).
QString guardText(const std::exception& e)
{
    // A plat::Error carries its own message; any other exception falls back to what(), read in the
    // local 8-bit code page.
    const auto* err = dynamic_cast<const plat::Error*>(&e);
    const QString text = err ? err->message() : QString::fromLocal8Bit(e.what());
    return text + QStringLiteral(" 0");
}

int serverPort(const QString& key, int def)
{
    bool ok = false;
    // A missing key yields the default as text, and a value that does not parse, such as "abc" or
    // an empty string, also falls back to def.
    const int port = plat::config().server(key, QString::number(def)).trimmed().toInt(&ok);
    return ok ? port : def;
}

} // namespace

TPublish_Form::TPublish_Form(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Publish_Form"));
    setWindowTitle(QStringLiteral("Publishing Lumetra Web"));
    // 509 by 101 is the outer frame; the client area is what lies inside a standard frame.
    move(7, 18);
    resize(501, 74);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    // Edit1 is the status field; SetStatus writes every step of the job into it.
    Edit1 = new QLineEdit(QStringLiteral("Edit1"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(8, 8, 465, 22);
    QFont arial;
    arial.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    arial.setPixelSize(11);
    Edit1->setFont(arial);

    Button1 = new QPushButton(QStringLiteral("Button1"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(424, 16, 33, 25);
    // Hidden because the main routine calls Button1Click directly; a click would only run the job
    // again.
    Button1->setVisible(false);
    plat::onEvent(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    b_close = new QPushButton(plat::icons::icon(plat::icons::Picture::Exit), QStringLiteral("Close"), this);
    b_close->setObjectName(QStringLiteral("b_close"));
    b_close->setGeometry(184, 40, 75, 25);
    plat::onEvent(b_close, &QPushButton::clicked, this, [this] { b_closeClick(); });

    // Button1Click sets these again before each connect and takes the port from the configuration.
    Publish_Ftp.Port = 21;
    Publish_Ftp.Vendor = 2411;
    // The client raises this during Connect when it needs credentials; the job clears both fields
    // beforehand, so the user is asked on each run.
    Publish_Ftp.OnAuthenticationNeeded = [this] { Publish_FtpAuthenticationNeeded(); };
    Publish_Ftp.OnFailure = [this](bool& handled, plat::FtpClient::CmdType kind) {
        Publish_FtpFailure(handled, kind);
    };
    Publish_Ftp.OnUnSupportedFunction = [this](plat::FtpClient::CmdType kind) {
        Publish_FtpUnSupportedFunction(kind);
    };
}

void TPublish_Form::setLaunchArguments(const QStringList& args)
{
    launch_.set(args);
}

QString TPublish_Form::ParamStr(int i) const
{
    return launch_.paramStr(i);
}

void TPublish_Form::SetStatus(const QString& text)
{
    Edit1->setText(text);
    // Repainting at once makes the step show even while the job is blocked in a network call.
    Edit1->repaint();
}

QByteArray TPublish_Form::ParameterQuery(const QStringList& values)
{
    static const char* const keys[] = {"id_serial", "sidepanel", "paneltext", "background", "msgtext"};
    // action=2 leads, then each value under its key in fixed order: 1234, side, panel, bg.gif and
    // Welcome give
    // action=2&id_serial=1234&sidepanel=side&paneltext=panel&background=bg.gif&msgtext=Welcome.
    // value(i) turns a missing value into an empty one.
    QByteArray query = "action=2";
    for (int i = 0; i < int(std::size(keys)); ++i)
        query += QByteArray("&") + keys[i] + '=' + plat::toAnsi(values.value(i)).toPercentEncoding();
    return query;
}

void TPublish_Form::ReadServerName()
{
    // The path is relative, so the file is looked up in the current folder.
    plat::IniFile ini(QStringLiteral(".\\webtop.ini"));
    server_ = ini.readString(kServerSection, QStringLiteral("Wexo_Server"), kDefaultServer);
    ini.writeString(kServerSection, QStringLiteral("Wexo2_Server"), kPlaceholderDomain);
}

QStringList TPublish_Form::CheckLocalFiles(const QString& pageFolder)
{
    QStringList unreadable;
    auto check = [&](const SiteFile& f) {
        const QString local = pageFolder + QLatin1String(f.local);
        bool ok = false;
        try {
            QFile file(plat::hostPath(local));
            // The file is opened only as a test and closed when it leaves scope; a folder of that
            // name fails isFile, and a plat::Error from hostPath also counts as unreadable.
            ok = QFileInfo(file).isFile() && file.open(QIODevice::ReadOnly);
        } catch (const plat::Error&) {
            ok = false;
        }
        if (!ok) {
            plat::showMessage(QStringLiteral("Error Uploading file ") + local);
            unreadable << local;
        }
    };
    for (const SiteFile& f : kPageFiles)
        check(f);
    for (const SiteFile& f : kImageFiles)
        check(f);
    return unreadable;
}

// The publishing job.
void TPublish_Form::Button1Click()
{
    // Reset on each run; answered becomes true only once the HTTP request has returned.
    stored_ = 0;
    completed_ = false;
    bool answered = false;
    // Read first, so server_ is set before it is assigned to Host.
    ReadServerName();
    try {
        SetStatus(QStringLiteral("Connecting to Server - Please Wait"));
        // Argument 1 is the page folder; arguments 2 to 6 are the five page parameters, in
        // ParameterQuery's key order.
        const QString pageFolder = ParamStr(1);
        QStringList values;
        for (int i = 2; i <= 6; ++i)
            values << ParamStr(i);
        Publish_Ftp.Vendor = 2411;
        Publish_Ftp.Host = server_;
        Publish_Ftp.Port = serverPort(QStringLiteral("WebFtpPort"), 21);
        Publish_Ftp.UserID.clear();
        Publish_Ftp.Password.clear();
        // A file that cannot be read is told before anything is sent, and is not stored: an upload
        // that fails half-way would leave the web host's copy cut short.
        unreadable_ = CheckLocalFiles(pageFolder);

        try {
            // Any exception here ends the program with the same message, whether the host refuses,
            // stays silent or rejects the login. The final status is then never written.
            Publish_Ftp.Connect();
        } catch (const std::exception&) {
            plat::showMessage(QStringLiteral("Invalid Username or Password"));
            plat::App::requestQuit();
            return;
        }

        SetStatus(QStringLiteral("Server is Connected - Preparing to Upload"));
        // Sets eight-bit local bytes, so pictures with CR, LF or NUL bytes are stored unchanged.
        Publish_Ftp.DoCommand(QStringLiteral("TYPE L 8"));
        // The result is unused, but a failure still raises and aborts the whole job.
        Publish_Ftp.CurrentDir();
        // A failure here reaches the outer guard before any upload, so nothing is stored.
        Publish_Ftp.ChangeDir(QStringLiteral("public_html"));
        SetStatus(QStringLiteral("Uploading Information"));
        for (const SiteFile& f : kPageFiles) {
            SetStatus(QLatin1String(f.status));
            UploadSiteFile(pageFolder + QLatin1String(f.local), QLatin1String(f.remote));
        }
        try {
            Publish_Ftp.MakeDirectory(QStringLiteral("images"));
        } catch (const std::exception&) {
            // Usually the folder exists already.
        }
        // If this fails, the pictures are skipped and the guard reports the error; the pages have
        // already been stored.
        Publish_Ftp.ChangeDir(QStringLiteral("images"));
        for (const SiteFile& f : kImageFiles) {
            SetStatus(QLatin1String(f.status));
            UploadSiteFile(pageFolder + QLatin1String(f.local), QLatin1String(f.remote));
        }

        SetStatus(QStringLiteral("Upload complete - Disconnecting from server"));
        // A refused QUIT raises too, which skips the parameter request.
        Publish_Ftp.Disconnect();
        const int httpPort = serverPort(QStringLiteral("WebHttpPort"), 80);
        const QString host = httpPort == 80 ? server_ : server_ + QLatin1Char(':') + QString::number(httpPort);
        // A failed request, or an answer such as 404 or 500, raises, and guardText shows its text.
        WebPublishNav->NMHTTP1.Get(QStringLiteral("http://") + host + QStringLiteral("/UpLoadZip1.php?")
                                   + QString::fromLatin1(ParameterQuery(values)));
        answered = true;
    } catch (const std::exception& e) {
        plat::showMessage(guardText(e));
    }
    // For example, five of six files stored and the request answered still gives "Not Complete".
    completed_ = answered && stored_ == kFileCount;
    SetStatus(completed_ ? QStringLiteral("Process Complete - Close this Window")
                         : QStringLiteral("Process Not Complete - Close this Window"));
}

void TPublish_Form::UploadSiteFile(const QString& localName, const QString& remoteName)
{
    // Files that CheckLocalFiles found unreadable are skipped without a second message and are not
    // counted.
    if (unreadable_.contains(localName))
        return;   // told already, before the uploads began
    try {
        QFile file(plat::hostPath(localName));
        // Checked again here, because the file may have changed since the early check.
        if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
            throw plat::FileError(QStringLiteral("Cannot open file ") + localName);
        const qint64 size = file.size();
        file.close();
        // ALLO announces the size first; if it is refused, this file's STOR is never sent and the
        // file is not counted.
        Publish_Ftp.DoCommand(QStringLiteral("ALLO ") + QString::number(size));
        Publish_Ftp.Upload(localName, remoteName);
        // Counted only once Upload has returned without raising.
        ++stored_;
    } catch (const std::exception&) {
        plat::showMessage(QStringLiteral("Error Uploading file ") + localName);
    }
}

void TPublish_Form::Publish_FtpAuthenticationNeeded()
{
    // Only an empty field is asked for; a cancelled dialog leaves the field empty.
    if (Publish_Ftp.UserID.isEmpty()) {
        QString value;
        if (plat::inputQuery(QStringLiteral("User ID needed"), QStringLiteral("Enter User ID: "), value))
            Publish_Ftp.UserID = value;
    }
    if (Publish_Ftp.Password.isEmpty()) {
        QString value;
        if (plat::inputQuery(QStringLiteral("Password needed"), QStringLiteral("Enter password: "), value))
            Publish_Ftp.Password = value;
    }
}

void TPublish_Form::Publish_FtpFailure(bool& handled, plat::FtpClient::CmdType kind)
{
    (void)handled;   // never handled: the call goes on to raise its error
    // A kind outside the table reads nothing; the null MakeDir failure text shows nothing.
    if (kind >= 0 && kind < int(std::size(kKindTexts)) && kKindTexts[kind].failure)
        plat::showMessage(QLatin1String(kKindTexts[kind].failure));
}

void TPublish_Form::Publish_FtpUnSupportedFunction(plat::FtpClient::CmdType kind)
{
    // Every row has an unsupported text, so any kind inside the table shows one.
    if (kind >= 0 && kind < int(std::size(kKindTexts)))
        plat::showMessage(QLatin1String(kKindTexts[kind].unsupported));
}

void TPublish_Form::b_closeClick()
{
    // The same quit request that a failed connect makes.
    plat::App::requestQuit();
}
