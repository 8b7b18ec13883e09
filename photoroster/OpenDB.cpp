/*
 * Builds the Open dialog: a file list of the picture folder with Open and Cancel, where a double
 * click also opens. Opening first checks the chosen name without touching the shared directory
 * table of DBForm. It then retargets that table, rebinds the data source and the work grid, and
 * records the choice in DirFileName, the work caption and the saved setup. A failed open restores
 * the previous table and rethrows.
 */
#include "OpenDB.h"

#include "DBCanvas.h"
#include "WorkForm.h"
#include "frmat.h"

#include <plat/gui/app.h>
#include <plat/core/delphi.h>
#include <plat/gui/dialogs.h>
#include <plat/gui/grid.h>
#include <plat/db/table.h>
#include <plat/core/winpath.h>

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TDBSelect* DBSelect = nullptr;

TDBSelect::TDBSelect(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DBSelect"));
    setWindowTitle(QStringLiteral("Select DataBase"));
    FileListBox1 = new plat::FileListBox(this);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    BOpen = new QPushButton(QStringLiteral("Open"), this);
    BOpen->setObjectName(QStringLiteral("BOpen"));
    BOpen->setDefault(true);
    BCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BCancel->setObjectName(QStringLiteral("BCancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FileListBox1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BOpen);
    buttons->addWidget(BCancel);
    layout->addLayout(buttons);
    resize(300, 260);
    plat::onEvent(BOpen, &QPushButton::clicked, this, [this] { BOpenClick(); });
    plat::onEvent(BCancel, &QPushButton::clicked, this, [this] { BCancelClick(); });
    plat::onEvent(FileListBox1, &QListWidget::itemDoubleClicked, this, [this] { BOpenClick(); });
}

void TDBSelect::BOpenClick()
{
    // Only the name part is kept, so the table is named without its folder.
    const QString name = plat::extractFileName(FileListBox1->FileName());
    if (name.isEmpty()) {
        plat::showMessage(QStringLiteral("Please select a Picture File to open."));
        return;
    }
    // The checks of start-up, before the current table is given up.
    QString ext = plat::extractFileExt(name);
    QString fileName = name;
    // A name without an extension is checked as a .db file, so "Members" is tested as
    // "Members.db"; the table itself still gets the name as picked.
    if (ext.isEmpty()) {
        ext = QStringLiteral(".db");
        fileName += ext;
    }
    // Upper-casing makes the test ignore case, so ".Db" passes while ".txt" shows the
    // not-a-database message.
    if (plat::UpperCase(ext) != QStringLiteral(".DB")) {
        plat::showMessage(NotDbFileMessage());
        return;
    }
    // The read-only test uses the picture folder plus the name with any added extension.
    if (plat::isReadOnly(PictureDir + fileName)) {
        plat::showMessage(ReadOnlyMessage(fileName));
        return;
    }

    plat::db::Table* t = DBForm->LumTable;
    // The previous name is kept only when the table was open, so a failed open can go back to it;
    // otherwise it is empty.
    const QString previous = t->active() ? t->tableName() : QString();
    t->close();
    t->setTableName(name);
    try {
        t->open();
        // The byName index sets the order that Find's key search works in.
        t->setIndexName(QStringLiteral("byName"));
    } catch (...) {
        // Keep the table that was open: the user loses nothing by a file that is no table.
        ReopenDirectoryTable(previous);
        // Rethrowing passes the failure on after the old table is back in place.
        throw;
    }
    // The data source is pointed at the table again, and the grid at the source, so the grid shows
    // the newly opened table.
    DBForm->DataSource1->setDataSet(t);
    WorkGrid->DBGrid1->setDataSource(DBForm->DataSource1);
    // DirFileName keeps the name as picked, with no added extension.
    DirFileName = name;
    SetWorkCaption();
    SaveSetupValues();
    accept();
}

void TDBSelect::BCancelClick()
{
    reject();
}
