/*
 * TDirList is an unshown widget that lists a folder through its file list box. SetFolder records
 * the folder and marks the list stale, and Entries fills the box on its first read and returns its
 * items.
 */
#include "MultiDB.h"

#include <plat/core/errors.h>
#include <plat/core/winpath.h>
#include <plat/gui/filelistbox.h>
#include <plat/gui/folderlist.h>

#include <QLineEdit>

TDirList::TDirList() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("DirList"));
    setWindowTitle(QStringLiteral("Directory Listing"));
    resize(369 - 8, 431 - 27);
    DirectoryListBox1 = new plat::FolderListBox(this);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setGeometry(8, 40, 169, 353);
    FileListBox1 = new plat::FileListBox(this);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox1->setGeometry(184, 40, 169, 353);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(8, 8, 345, 21);
}

void TDirList::SetFolder(const QString& folder)
{
    folder_ = folder;
    filled_ = false;
}

QStringList TDirList::Entries()
{
    // Repeated reads reuse the filled box. A throw leaves filled_ false, so a later call tries
    // again.
    if (!filled_) {
        // A missing or unreadable folder throws before the box is touched, and that exception ends
        // the upgrade run.
        if (!plat::directoryExists(folder_))
            throw plat::FileError(QStringLiteral("I/O error: the folder ") + folder_ +
                                  QStringLiteral(" cannot be listed; it does not exist or cannot be entered."));
        FileListBox1->SetFolders(true);
        FileListBox1->SetMask(QStringLiteral("*.*"));
        FileListBox1->SetDirectory(folder_);
        filled_ = true;
    }
    return FileListBox1->Items();
}
