#include "PathNet.h"

#include "AbortNet.h"
#include "NewDir.h"
#include "SharedRoutines.h"

#include <plat/core/errors.h>
#include <plat/core/winpath.h>
#include <plat/gui/app.h>
#include <plat/gui/drivelist.h>
#include <plat/gui/folderlist.h>

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Sets a flag for the time a handler runs.
class Busy {
public:
    explicit Busy(bool& flag) : flag_(flag) { flag_ = true; }
    ~Busy() { flag_ = false; }

private:
    bool& flag_;
};

} // namespace

TPathNet::TPathNet(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PathNet"));
    setWindowTitle(QStringLiteral("Select the Directory that Contains the Data Folder"));
    Text1 = new QLineEdit(QStringLiteral("F:\\CHURCH"), this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setEnabled(false);
    dirDirs = new plat::FolderListBox(this);
    dirDirs->setObjectName(QStringLiteral("dirDirs"));
    HardDrive = new plat::DriveListBox(this);
    HardDrive->setObjectName(QStringLiteral("HardDrive"));
    try {
        HardDrive->setDrive(plat::currentDir());
    } catch (const plat::Error&) {
        // The current folder lies on no drive of the list: the list shows its first drive.
    }
    Command3 = new QPushButton(QStringLiteral("Create Directory"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("Cancel"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    for (QPushButton* b : {Command3, Command1, Command2})
        b->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Text1, 0, 0, 1, 2);
    grid->addWidget(dirDirs, 1, 0, 3, 1);
    grid->addWidget(HardDrive, 4, 0);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(Command3);
    buttons->addSpacing(12);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 1, 4, 1);
    grid->setColumnStretch(0, 1);
    setFixedSize(405, 278);   // 6075 x 4170 twips

    // A folder under no drive of the map has no Windows form that lum.ini could hold: start on
    // drive C: (its current folder) instead, so the path box and both lists name one place.
    if (plat::extractFileDrive(dirDirs->path()).isEmpty()) {
        try {
            HardDrive->setDrive(QStringLiteral("C:"));
            dirDirs->setPath(HardDrive->drive());
        } catch (const plat::Error&) {
            // No drive C: that answers: the lists stay where they are.
        }
    }
    LastGoodDrive = HardDrive->drive();
    Form_Load();
    plat::onEvent(dirDirs, &plat::FolderListBox::pathChanged, this, [this] { dirDirs_Change(); });
    plat::onEvent(HardDrive, &plat::DriveListBox::driveChanged, this, [this] { HardDrive_Change(); });
    plat::onEvent(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    plat::onEvent(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    plat::onEvent(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

// Load and every folder-list change: the current folder follows the list, and the path box
// follows when that worked.
void TPathNet::Form_Load()
{
    if (loadBusy_)
        return;
    Busy busy(loadBusy_);
    try {
        plat::setCurrentDir(dirDirs->path());
        Text1->setText(dirDirs->path());
    } catch (const plat::Error&) {
        // The path box keeps its text.
    }
}

void TPathNet::dirDirs_Change()
{
    if (dirBusy_)
        return;
    Busy busy(dirBusy_);
    try {
        plat::setCurrentDir(dirDirs->path());
        Text1->setText(dirDirs->path());
    } catch (const plat::Error&) {
    }
}

void TPathNet::HardDrive_Change()
{
    if (driveBusy_)
        return;
    Busy busy(driveBusy_);
    const QString d = HardDrive->drive();
    if (WaitForDrive(d, windowTitle())) {
        LastGoodDrive = d;
        dirDirs->setPath(d);
    } else {
        HardDrive->setDrive(LastGoodDrive);
    }
}

void TPathNet::Command3_Click()
{
    SetBusyPointer(11);
    NewFolderPath = CheckTargetPath(Text1->text());
    SetBusyPointer(0);
    TNewDir NewDir(this);
    plat::execModal(&NewDir);
    if (NewDir.result() == QDialog::Accepted && NewDir.folderReady() && !NewFolderPath.isEmpty())
        dirDirs->setPath(NewFolderPath);
}

void TPathNet::Command1_Click()
{
    SetBusyPointer(11);
    const QString path = Text1->text();
    bool written = true;
    if (!path.isEmpty())
        written = WriteSetting(QStringLiteral("Lum.ini"), QStringLiteral("Lumetra"),
                               QStringLiteral("ServerDir"), path);
    done(QDialog::Accepted);
    SetBusyPointer(0);
    if (!written)
        ShowNotice(QStringLiteral("The folder %1 could not be recorded: the file Lum.ini in the Windows "
                                  "folder cannot be written.")
                       .arg(path),
                   plat::OKBtn, plat::Icon::Warning, plat::App::title());
    plat::App::requestQuit();
}

void TPathNet::Command2_Click()
{
    TAbortNet AbortNet(this);
    if (plat::execModal(&AbortNet) == QDialog::Accepted) {
        done(QDialog::Rejected);
        plat::App::requestQuit();
    }
}
