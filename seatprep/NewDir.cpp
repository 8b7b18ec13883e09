/*
 * Dialog that builds the shared NewFolderPath from the parent path shown in the label plus the
 * typed name. When OK is pressed it makes sure that folder exists, and ready_ records whether it
 * does. The caller sets NewFolderPath before construction, and reads folderReady() and
 * NewFolderPath afterwards.
 */
#include "NewDir.h"

#include "SharedRoutines.h"

#include <plat/core/winpath.h>
#include <plat/gui/app.h>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TNewDir::TNewDir(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewDir"));
    setWindowTitle(QStringLiteral("Enter the Name of Directory you wish to create."));
    CurrDirectory = new QLabel(QStringLiteral("CurrDirectory"), this);
    CurrDirectory->setObjectName(QStringLiteral("CurrDirectory"));
    NewDirTxt = new QLineEdit(QStringLiteral("CHURCH"), this);
    NewDirTxt->setObjectName(QStringLiteral("NewDirTxt"));
    NewDirOK = new QPushButton(QStringLiteral("OK"), this);
    NewDirOK->setObjectName(QStringLiteral("NewDirOK"));
    NewDirCancel = new QPushButton(QStringLiteral("Cancel"), this);
    NewDirCancel->setObjectName(QStringLiteral("NewDirCancel"));
    NewDirCancel->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setVerticalSpacing(4);
    grid->addWidget(CurrDirectory, 0, 0);
    grid->addWidget(NewDirTxt, 1, 0);
    grid->addWidget(NewDirOK, 0, 1);
    grid->addWidget(NewDirCancel, 1, 1);
    grid->setColumnStretch(0, 1);
    setFixedSize(412, 67);   // 6180 x 1005 twips

    // The label takes the caller's NewFolderPath before textChanged is connected. The default
    // "CHURCH" therefore raises no change, and until the user edits the box NewFolderPath stays
    // the parent path.
    Form_Load();
    plat::onEvent(NewDirTxt, &QLineEdit::textChanged, this, [this] { NewDirTxt_Change(); });
    plat::onEvent(NewDirOK, &QPushButton::clicked, this, [this] { NewDirOK_Click(); });
    plat::onEvent(NewDirCancel, &QPushButton::clicked, this, [this] { NewDirCancel_Click(); });
}

void TNewDir::Form_Load()
{
    CurrDirectory->setText(NewFolderPath);
}

void TNewDir::NewDirTxt_Change()
{
    // The label is joined with the text and no separator is added. With the label "F:\\DATA\\" and
    // "CHURCHX" typed, the result is "F:\\DATA\\CHURCHX". Each edit rebuilds the path from the
    // fixed label.
    NewFolderPath = CurrDirectory->text() + NewDirTxt->text();
}

void TNewDir::NewDirOK_Click()
{
    // If OK is pressed without editing, the path is still the parent, which exists, so nothing is
    // created.
    ready_ = FolderIsPresent(NewFolderPath);
    if (!ready_) {
        ready_ = plat::createDir(NewFolderPath);
        if (!ready_)
            ShowNotice(QStringLiteral("The folder %1 could not be created. Check that the folder it "
                                      "goes in exists and can be written to, and that no file of that "
                                      "name is in the way.")
                           .arg(NewFolderPath),
                       plat::OKBtn, plat::Icon::Warning, windowTitle());
    }
    // The dialog ends Accepted even when creation failed, so the caller must also test
    // folderReady().
    done(QDialog::Accepted);
}

void TNewDir::NewDirCancel_Click()
{
    done(QDialog::Rejected);
}
