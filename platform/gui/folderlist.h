#pragma once
// A folder list like the form library's: the folders from the root of the drive (or network
// share) down to the current path, then the subfolders of that path; hidden folders (names that
// begin with a dot) are left out. path() is the current folder in Windows form, with a trailing
// backslash only at a drive's root ("C:\", "C:\CHURCH"). Opening an entry (double click or Enter)
// makes it the path; every change of the path, by the user or by setPath(), emits pathChanged.
#include <QListWidget>
#include <QString>

namespace plat {

class FolderListBox : public QListWidget {
    Q_OBJECT
public:
    // Starts at the current folder.
    explicit FolderListBox(QWidget* parent = nullptr);

    QString path() const { return path_; }
    // Goes to a folder; a relative path is taken from the current folder, and a drive alone ("c:",
    // or a drive list's "c: [label]") means that drive's current folder. Throws FileError when the
    // folder does not exist; the list then stays where it was.
    void setPath(const QString& path);
    // Lists the path's subfolders again.
    void refresh();

signals:
    void pathChanged();

private:
    QString path_;
};

} // namespace plat
