/*
 * Dialog for a new directory table: Create checks the typed name with CheckNewTableName, switches
 * DirFileName to it and makes the table with New_DatabaseClick. On success the name is stored in
 * PageDM through SaveSetupValues and the dialog is accepted; if making fails, the earlier name and
 * table are put back and the error passes on.
 */
#include "newdlg.h"

#include "DBCanvas.h"
#include "WorkForm.h"
#include "frmat.h"

#include <plat/gui/app.h>
#include <plat/core/delphi.h>
#include <plat/gui/dialogs.h>
#include <plat/db/table.h>
#include <plat/core/winpath.h>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TNewDirectory* NewDirectory = nullptr;

namespace {
// Must match the width of the Default field that DefineSetupTable gives PageDM.
constexpr int kDefaultFieldWidth = 50; // PageDM's field Default
}

QString CheckNewTableName(const QString& name)
{
    if (plat::Trim(name).isEmpty())
        return QStringLiteral("Please enter the name of the new Picture File.");
    // Family and Family.DB pass, Family.txt gets the not-.db message and sub\Family the folder
    // message.
    if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char(':')) || name.contains(QStringLiteral("..")))
        return QStringLiteral("The name of the Picture File must not contain a drive or a folder. "
                              "The file is always made in the Picture folder.");
    const QString ext = plat::extractFileExt(name);
    if (!ext.isEmpty() && plat::UpperCase(ext) != QStringLiteral(".DB"))
        return NotDbFileMessage();
    // The length counts the typed name as it will be stored, without a .db that OpenDirectoryTable
    // may add later.
    if (name.size() > kDefaultFieldWidth)
        return QStringLiteral("The name of the Picture File must not be longer than %1 characters.")
            .arg(kDefaultFieldWidth);
    return QString();
}

TNewDirectory::TNewDirectory(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewDirectory"));
    setWindowTitle(QStringLiteral("Please enter the name of the new Picture File."));
    Edit1 = new QLineEdit(QStringLiteral("NewFile"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    bCreate = new QPushButton(QStringLiteral("Create"), this);
    bCreate->setObjectName(QStringLiteral("bCreate"));
    bCreate->setDefault(true);
    bcancel = new QPushButton(QStringLiteral("Cancel"), this);
    bcancel->setObjectName(QStringLiteral("bcancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Edit1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bCreate);
    buttons->addWidget(bcancel);
    layout->addLayout(buttons);
    resize(380, 90);

    plat::onEvent(bCreate, &QPushButton::clicked, this, [this] { bCreateClick(); });
    plat::onEvent(bcancel, &QPushButton::clicked, this, [this] { bcancelClick(); });
}

void TNewDirectory::bCreateClick()
{
    const QString name = Edit1->text();
    // A name stored that no later start can open would fail every start: refuse it here.
    const QString problem = CheckNewTableName(name);
    if (!problem.isEmpty()) {
        plat::showMessage(problem);
        return;
    }
    // The previous table and name are taken before LumTable is closed, since a closed table
    // reports no table to return to.
    const QString previous = DBForm->LumTable->active() ? DBForm->LumTable->tableName() : QString();
    const QString previousName = DirFileName;
    DBForm->LumTable->close();
    DirFileName = name;
    SetWorkCaption();
    try {
        WorkGrid->New_DatabaseClick();
    } catch (...) {
        // Back to the table in use, so that a later save does not store a table that failed.
        DirFileName = previousName;
        SetWorkCaption();
        ReopenDirectoryTable(previous);
        throw;
    }
    // Only a table that was made is saved as the default name for the next start.
    SaveSetupValues();
    accept();
}

void TNewDirectory::bcancelClick()
{
    reject();
}
