/*
 * Implements the backup and restore window. It is driven by five launch arguments (operation,
 * selection, data path, archive base name, data set) or, in dbvault mode, by fixed values.
 * RunOperation parses them and picks the archive and target device, then runs RunBackup for
 * operations 1 to 4 or RunRestore for 5 to 8 through the XceedZip1 component. The component's
 * callbacks update Edit1, ProgressBar1 and the disk prompts. TBackupMode carries what differs
 * between the two modes, and ZipResult holds the last component result, which RunOperation
 * reports.
 */
#include <installcommon/bkup.h>

#include <plat/core/delphi.h>
#include <plat/core/winpath.h>
#include <plat/gui/app.h>
#include <plat/gui/dialogs.h>
#include <plat/paint/icons.h>
#include <plat/zip/results.h>

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

namespace {

// kLumt is both the default archive base name and the data set name that selects the mode's full
// list of masks.
const QString kLumt = QStringLiteral("lumt");
const QString kContri = QStringLiteral("Contri");
const int kHighestOperation = 8;

bool succeeded(int code) { return plat::zip::succeeded(code); }

} // namespace

// Only the masks and the window size are set here; everything else keeps TBackupMode's defaults.
TBackupMode TBackupMode::backupkit()
{
    TBackupMode m;
    m.dataSetMasks = {QStringLiteral("fi*.*"), QStringLiteral("pe*.*"), QStringLiteral("sy*.*"),
                      QStringLiteral("arc*.*"), QStringLiteral("vi*.*")};
    m.size = QSize(493, 124);
    return m;
}

// dbvault takes no launch arguments. It always backs up the "0" tables plus LUMT_RPT.DIC from the
// program folder, shows no success message, never asks about skipped files and neither starts on
// showing nor quits afterwards.
TBackupMode TBackupMode::dbvault(const QString& programFolder)
{
    TBackupMode m;
    m.launchArguments = false;
    m.fixedBaseName = QStringLiteral("ZovorE2");
    m.dataSetMasks = {QStringLiteral("fi0*.*"), QStringLiteral("pe0*.*"), QStringLiteral("sy0*.*")};
    m.extraDataSetFile = programFolder + QStringLiteral("\\LUMT_RPT.DIC");
    m.showSuccess = false;
    m.askOnSkip = false;
    m.runOnActivation = false;
    m.quitAfterOperation = false;
    m.size = QSize(533, 151);
    return m;
}

TBackupForm::TBackupForm(const TBackupMode& mode, QWidget* parent) : QWidget(parent), mode_(mode)
{
    setObjectName(QStringLiteral("BackupForm"));
    setWindowTitle(QStringLiteral("Backup-Restore"));
    // The outer size less a standard frame is the client area.
    const QSize client = mode_.size - QSize(8, 27);
    resize(client);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    const int w = client.width();

    Label1 = new QLabel(QStringLiteral("Copying Files"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 12, 70, 13);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(80, 8, w - 88, 21);
    Edit1->setEnabled(false);
    QPalette grey = Edit1->palette();
    grey.setColor(QPalette::Disabled, QPalette::Base, QColor(0xC8, 0xC8, 0xC8));
    grey.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
    Edit1->setPalette(grey);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(8, 38, w - 16, 16);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    b_Cancel = new QPushButton(plat::icons::icon(plat::icons::Picture::Close), QStringLiteral("Cancel"), this);
    b_Cancel->setObjectName(QStringLiteral("b_Cancel"));
    b_Cancel->setGeometry((w - 75) / 2, client.height() - 33, 75, 25);
    plat::onEvent(b_Cancel, &QPushButton::clicked, this, [this] { b_CancelClick(); });

    // The component as the window was designed: spanning and clearing on.
    XceedZip1.compression = 6;
    XceedZip1.storedExtensions = QStringLiteral(".ZIP;.LZH;.ARC;.ARJ;.ZOO");
    XceedZip1.multidiskMode = true;
    XceedZip1.clearDisks = true;
    // The handlers are bound to this window. The component calls them while compress or extract
    // runs.
    XceedZip1.adding = [this](const QString& f) { XceedZip1Adding(f); };
    XceedZip1.status = [this](const QString& f) { XceedZip1Status(f); };
    XceedZip1.globalStatus = [this](int p) { XceedZip1GlobalStatus(p); };
    XceedZip1.skippingFile = [this](const QString& f) { XceedZip1SkippingFile(f); };
    XceedZip1.newDisk = [this](int n) { XceedZip1Newdisk(n); };
}

void TBackupForm::setLaunchArguments(const QStringList& args)
{
    launch_.set(args);
}

// The first activation, which follows the window's first showing, runs the one operation of a
// backupkit start. It is posted from the showing, so it runs as soon as the message loop does
// (before anything else can act on the window) and after the window is on the screen.
void TBackupForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    activateWindow();
    // activated_ makes later showings of the window leave the operation alone.
    if (mode_.runOnActivation && !activated_) {
        activated_ = true;
        QMetaObject::invokeMethod(this, [this] { plat::guarded([this] { FormActivate(); }); }, Qt::QueuedConnection);
    }
}

// The close box stops a running operation like Cancel; the window itself is freed by its owner.
void TBackupForm::closeEvent(QCloseEvent* event)
{
    XceedZip1.abort = true;
    event->accept();
}

void TBackupForm::FormActivate()
{
    RunOperation();
}

void TBackupForm::b_CancelClick()
{
    XceedZip1.abort = true;
    // Unlike the close box, Cancel also asks the application to quit.
    plat::App::requestQuit();
}

bool TBackupForm::RunOperation()
{
    // ZipResult stays -1 when the parse aborts and the component never runs.
    ZipResult = -1;
    ParseBackupParameters();
    // An aborted parse does no archive work, but a quitting mode still quits.
    if (AbortRequested) {
        if (mode_.quitAfterOperation)
            plat::App::requestQuit();
        return false;
    }
    if (Operation < 5)
        RunBackup();
    else
        RunRestore();
    if (mode_.quitAfterOperation)
        plat::App::requestQuit();
    return succeeded(ZipResult);
}

void TBackupForm::ParseBackupParameters()
{
    AbortRequested = false;
    if (mode_.launchArguments) {
        // Launch arguments 1 to 5 go into LaunchArgs[0] to LaunchArgs[4].
        for (int i = 0; i < 5; ++i)
            LaunchArgs[i] = launch_.paramStr(i + 1);
    } else {
        // Without launch arguments, the operation is 3 and the selection 0. The third slot keeps
        // whatever it already holds, the base name is the mode's fixed one and the data set is
        // "lumt".
        LaunchArgs = {QStringLiteral("3"), QStringLiteral("0"), LaunchArgs.value(2), mode_.fixedBaseName, kLumt};
    }
    Operation = plat::StrToInt(LaunchArgs[0]);
    Selection = plat::StrToInt(LaunchArgs[1]);
    DataPath = LaunchArgs[2];
    ZipBaseName = LaunchArgs[3];
    DialogFolder.clear();
    ChosenArchive.clear();
    // The picker runs before the range checks, and only for operations 4 and 8. A cancel there
    // also sets AbortRequested.
    if (Operation == 4 || Operation == 8)
        ChooseArchive();
    if (ZipBaseName.isEmpty())
        ZipBaseName = kLumt;
    // Every check runs and shows its own message. Any one of them sets AbortRequested, and none of
    // them clears it.
    if (Operation < 1 || Operation > kHighestOperation) {
        plat::showMessage(QStringLiteral("Parameter 1 must be between 1 and %1 - Process is aborting").arg(kHighestOperation));
        AbortRequested = true;
    }
    // A folder chosen in the picker wins. Otherwise operations 1 and 5 use A:, 2 and 6 use B:, and
    // the rest use DataPath, as do 4 and 8 after a cancel.
    if (!DialogFolder.isEmpty())
        TargetDevice = DialogFolder;
    else if (Operation == 1 || Operation == 5)
        TargetDevice = QStringLiteral("A:");
    else if (Operation == 2 || Operation == 6)
        TargetDevice = QStringLiteral("B:");
    else
        TargetDevice = DataPath;
    if (Selection < 0 || Selection > 2) {
        plat::showMessage(QStringLiteral("Parameter 2 must be between 0 and 2 - Process is aborting"));
        AbortRequested = true;
    }
    if (DataPath.isEmpty()) {
        plat::showMessage(QStringLiteral("Parameter 3, Pathname, is empty - Process is aborting"));
        AbortRequested = true;
    }
}

void TBackupForm::ChooseArchive()
{
    plat::FileDialogOptions o;
    // The picker opens in DataPath without its last character.
    o.initialDir = plat::Copy(DataPath, 1, int(DataPath.size()) - 1);
    o.fileName = QStringLiteral("Lumt");
    // Operation 4 saves a new archive; operation 8 opens an existing one.
    o.save = Operation == 4;
    o.caption = o.save ? QStringLiteral("Save As") : QStringLiteral("Open");
    // The save dialog runs without a default extension: a name typed without ".zip" is taken as
    // typed, and the archive's own name gets its extension later.
    o.filter = o.save ? QStringLiteral("Zip Files (*.zip)|*.zip|All Files (All Files)")
                      : QStringLiteral("Zip Files (*.zip)|*.zip|All Files (*.*)|*.*");
    const std::optional<QString> chosen = plat::fileDialog(o);
    if (!chosen) {
        plat::showMessage(QStringLiteral("aborting backup since cancel was clicked"));
        AbortRequested = true;
        return;
    }
    const QString name = plat::extractFileName(*chosen);
    LaunchArgs[3] = name;
    if (Operation == 4) {
        // Only a final ".zip" comes off the chosen name.
        ZipBaseName = plat::UpperCase(name);
        // Example: "D:\Back\Lumt.zip" gives base name "LUMT" and folder "D:\Back\". A chosen
        // "data.bak" keeps "DATA.BAK" as its base.
        if (plat::UpperCase(plat::extractFileExt(*chosen)) == QLatin1String(".ZIP"))
            ZipBaseName.chop(4);
        DialogFolder = plat::includeTrailingBackslash(plat::extractFilePath(*chosen));
    } else {
        // The restore keeps the chosen letter case. When the name has a dot, four characters are
        // deleted from the dot on, so "Lumt.zip" gives "Lumt".
        ZipBaseName = name;
        const int dot = plat::Pos(QStringLiteral("."), ZipBaseName);
        if (dot > 0)
            plat::Delete(ZipBaseName, dot, 4);
        // ChosenArchive keeps the full chosen path for RunRestore's operation 8.
        DialogFolder = plat::extractFilePath(*chosen) + u'\\';
        ChosenArchive = *chosen;
    }
}

void TBackupForm::RunBackup()
{
    setWindowTitle(QStringLiteral("Lumetra Backup"));
    // Spanning is off by default. Only the drive operations 1 and 2 turn it on, below.
    XceedZip1.multidiskMode = false;
    QStringList& list = XceedZip1.filesToProcess;
    list.clear();
    const QString pictures[] = {QStringLiteral("Picture\\h*.*"), QStringLiteral("Picture\\m*.*"),
                                QStringLiteral("Picture\\g*.*")};
    if (Selection == 0 || Selection == 1) {
        // The data set "lumt" takes the mode's masks, the extra file and the sy0125 entry, and
        // "Contri" takes two tables. Any other text is used as a single mask under DataPath.
        const QString& set = LaunchArgs[4];
        if (set == kLumt) {
            for (const QString& mask : mode_.dataSetMasks)
                list << DataPath + mask;
            if (!mode_.extraDataSetFile.isEmpty())
                list << mode_.extraDataSetFile;
            list << QStringLiteral("<sy0125.*");
        } else if (set == kContri) {
            list << DataPath + QStringLiteral("fi0020.*") << DataPath + QStringLiteral("fi0004.*");
        } else {
            list << DataPath + set;
        }
    }
    ZipPath = TargetDevice + ZipBaseName + QStringLiteral(".zip");
    if (Selection == 1 || Selection == 2)
        for (const QString& p : pictures)
            list << DataPath + p;
    if (Selection == 2)
        ZipPath = TargetDevice + (Operation <= 2 ? QStringLiteral("Picture.zip") : QStringLiteral("Picture\\Picture.zip"));
    // A folder backup replaces the old archive only once the new one is complete and checked
    // (the component writes it under a temporary name): nothing is deleted first.
    if (Operation == 1 || Operation == 2) {
        XceedZip1.multidiskMode = true;
        XceedZip1.clearDisks = true;
    }
    XceedZip1.zipFileName = ZipPath;
    ZipResult = XceedZip1.compress(false);
    if (succeeded(ZipResult)) {
        if (mode_.showSuccess)
            plat::showMessage(QStringLiteral("Backup Complete"));
    } else {
        ShowZipError();
    }
    // The spanning flags are reset after every run, so the next run starts from single-file mode.
    XceedZip1.multidiskMode = false;
    XceedZip1.clearDisks = false;
    // This extra hint follows the error message that ShowZipError has already shown.
    if (ZipResult == plat::zip::CannotCreate)
        plat::showMessage(QStringLiteral("After correcting the problem press the Backup button again"));
}

void TBackupForm::RunRestore()
{
    setWindowTitle(QStringLiteral("Lumetra Restore"));
    QStringList& list = XceedZip1.filesToProcess;
    list.clear();
    // The restore masks are plain names because the files are extracted into DataPath.
    if (Selection == 0 || Selection == 1) {
        if (ZipBaseName == kContri) {
            list << QStringLiteral("fi0*.*");
            // A Contri archive is looked for under LaunchArgs[4] and LaunchArgs[3], not on the
            // target device.
            ZipPath = LaunchArgs[4] + LaunchArgs[3] + QStringLiteral(".zip");
        } else {
            list << QStringLiteral("fi*.*") << QStringLiteral("pe*.*") << QStringLiteral("sy*.*")
                 << QStringLiteral("arc*.*") << QStringLiteral("vi*.*");
            ZipPath = TargetDevice + ZipBaseName + QStringLiteral(".zip");
        }
    }
    if (Selection == 2) {
        setWindowTitle(QStringLiteral("Lumetra Restore Pictures"));
        list << QStringLiteral("h*.*") << QStringLiteral("m*.*") << QStringLiteral("g*.*");
        // Operations 5 and 6 read Picture.zip at the drive root; 7 and 8 read Picture\Picture.zip.
        ZipPath = TargetDevice + (Operation <= 6 ? QStringLiteral("Picture.zip") : QStringLiteral("Picture\\Picture.zip"));
        // Pictures alone are extracted into the Picture subfolder of DataPath.
        DataPath = DataPath + QStringLiteral("\\Picture");
    }
    // Operation 8 opens the file chosen in the Open dialog; for the pictures only, that is the
    // picture archive Picture\Picture.zip under the chosen folder, unless it is itself the one chosen.
    if (Operation == 8 && !ChosenArchive.isEmpty() &&
        (Selection != 2 || plat::UpperCase(plat::extractFileName(ChosenArchive)) == QLatin1String("PICTURE.ZIP")))
        ZipPath = ChosenArchive;
    // Drive restores read spanned disks but never clear them.
    if (Operation == 5 || Operation == 6) {
        XceedZip1.multidiskMode = true;
        XceedZip1.clearDisks = false;
    }
    XceedZip1.zipFileName = ZipPath;
    XceedZip1.extractDirectory = DataPath;
    // The note is set before each extract, so a failure names the folder of the pass that failed.
    restoreNote_ = QStringLiteral(" - Nothing was restored; the folder ") + DataPath + QStringLiteral(" is unchanged");
    ZipResult = XceedZip1.extract(false);
    if (succeeded(ZipResult)) {
        if (Selection == 1) {
            setWindowTitle(QStringLiteral("Lumetra Restore of Pictures"));
            list << QStringLiteral("h*.*") << QStringLiteral("m*.*") << QStringLiteral("g*.*");
            XceedZip1.extractDirectory = DataPath + QStringLiteral("Picture\\");
            restoreNote_ = QStringLiteral(" - The data tables were restored; the folder ") +
                           XceedZip1.extractDirectory + QStringLiteral(" is unchanged");
            // The progress bar is reset so the second pass starts from zero.
            ProgressBar1->setRange(0, 100);
            ProgressBar1->setValue(0);
            ZipResult = XceedZip1.extract(false);
            if (succeeded(ZipResult))
                plat::showMessage(QStringLiteral("Restore complete for data and pictures"));
            else
                ShowZipError();
        } else {
            plat::showMessage(QStringLiteral("Restore Complete"));
        }
    } else {
        ShowZipError();
        // The hint depends on the selection and follows the general error message.
        if (ZipResult == plat::zip::NoZipFile) {
            if (Selection == 2)
                plat::showMessage(QStringLiteral("The file -Picture.zip- was not found; try setting setting selection to Data & Pictures"));
            else
                plat::showMessage(QStringLiteral("Check to see you inserted the correct diskette and that it is completly inserted into the drive - Then try again"));
        }
    }
    XceedZip1.multidiskMode = false;
    XceedZip1.clearDisks = false;
    if (ZipResult == plat::zip::CannotCreate)
        plat::showMessage(QStringLiteral("After correcting the problem press the Backup button again"));
}

// Codes without a message of their own fall to the default, which shows the number.
QString TBackupForm::ZipErrorText(int code, const QString& targetDevice)
{
    switch (code) {
    case 100: return QStringLiteral("No zip file was found on device specified - ") + targetDevice;
    case 110: return QStringLiteral("An existing zip file exists and is corrupt.  Delete the existing zip file and try again");
    case 140: return QStringLiteral("Nothing to do - No data files found in directory ") + targetDevice;
    case 180: return QStringLiteral("The Backup - Restore DLL is currently in use by another process - please try again later");
    case 190: return QStringLiteral("Backup was aborted - zip file is incomplete");
    case 280: return QStringLiteral("Check drive for presence of diskette");
    case 310: return QStringLiteral("Cannot create file - Check drive letter or the Write Lock tab on the diskette");
    case 400: return QStringLiteral("Chances are that all files were not backed up - Close all forms at all work stations and try again");
    default: return QStringLiteral("Unknown error occurred - ") + QString::number(code);
    }
}

// A failed extraction has changed nothing (its files are put in place only when all are good),
// and the message says so (after the pictures pass of a selection-1 restore: that the tables
// came back but the pictures did not).
void TBackupForm::ShowZipError()
{
    QString text = QStringLiteral("Error occurred - ") + ZipErrorText(ZipResult, TargetDevice);
    // Only a restore appends the note about what was left unchanged.
    if (restoring())
        text += restoreNote_;
    plat::showMessage(text);
}

void TBackupForm::XceedZip1Adding(const QString& fileName) { Edit1->setText(fileName); }

void TBackupForm::XceedZip1Status(const QString& fileName) { Edit1->setText(fileName); }

void TBackupForm::XceedZip1GlobalStatus(int percent) { ProgressBar1->setValue(percent); }

void TBackupForm::XceedZip1SkippingFile(const QString& fileName)
{
    // Only modes that set askOnSkip prompt here; dbvault never does.
    if (!mode_.askOnSkip)
        return;
    const QString n = plat::UpperCase(fileName);
    // These names, and masks whose last part is VI*.* or ARC*.*, are passed over without a prompt.
    if (n == QLatin1String("SY0125.IDX") || n == QLatin1String("SY0125.DAT"))
        return;
    const QString last = plat::extractFileName(n);
    if (last == QLatin1String("VI*.*") || last == QLatin1String("ARC*.*"))
        return;
    const bool backup = !restoring();
    // The user first gets a message, then a Yes/No question. Only Yes stops the operation, by
    // setting the abort flag.
    plat::showMessage(QStringLiteral("Skipping file ") + n +
                      (backup ? QStringLiteral(" as it cannot be backed up - ") : QStringLiteral(" as it cannot be restored - ")));
    const plat::Answer a = plat::messageDlg(backup ? QStringLiteral("Do you want to abort the backup? ")
                                                   : QStringLiteral("Do you want to abort the restore? "),
                                            plat::DlgType::Error, plat::YesBtn | plat::NoBtn);
    if (a == plat::Answer::Yes)
        XceedZip1.abort = true;
}

void TBackupForm::XceedZip1Newdisk(int disk)
{
    // In a restore, disk 0 asks for the last disk of the set. Restore prompts never check for a
    // repeated disk.
    if (restoring()) {
        if (disk == 0)
            plat::showMessage(QStringLiteral("Please insert the LAST disk of your backup"));
        else
            plat::showMessage(QStringLiteral("Please Insert Disk Number ") + QString::number(disk));
        return;
    }
    // In a backup, a disk number equal to the previous one brings a warning instead. Anything but
    // OK aborts and quits. LastDiskNumber is updated even then.
    if (disk != LastDiskNumber) {
        plat::showMessage(QStringLiteral("Please insert Disk Number ") + QString::number(disk));
    } else {
        const plat::Answer a = plat::messageDlg(
            QStringLiteral("Please insert a different diskette as this diskette has the same volume id as the previous disk"),
            plat::DlgType::Warning, plat::OKBtn | plat::CancelBtn);
        if (a != plat::Answer::OK) {
            XceedZip1.abort = true;
            plat::App::requestQuit();
        }
    }
    LastDiskNumber = disk;
}
