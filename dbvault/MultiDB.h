#pragma once
// The listing window "Directory Listing" (form DirList). It is never shown: its file list, which
// shows folders only, supplies the listing of the base folder that each pass of the upgrade run
// walks.
#include <QWidget>

class QLineEdit;

namespace plat {
class FileListBox;
class FolderListBox;
}

class TDirList : public QWidget {
    Q_OBJECT
public:
    TDirList();

    plat::FolderListBox* DirectoryListBox1 = nullptr;
    plat::FileListBox* FileListBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;

    // Points the folder list at a folder; the list is filled when it is first read.
    void SetFolder(const QString& folder);
    // Every folder the folder search reports, hidden ones left out, sorted without regard to case,
    // with "." and ".." where the file system reports them (everywhere but at a drive's root).
    // A folder that does not exist or cannot be entered fails with a FileError.
    QStringList Entries();

private:
    QString folder_;
    bool filled_ = false;
};
