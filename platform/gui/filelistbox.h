#pragma once
// The form library's file list: the names of one folder's entries that match a mask, sorted
// without regard to case. It lists files, or with SetFolders(true) folders only (the mask is for
// files): every subfolder (hidden ones, whose names start with a dot on this system, left out)
// together with the entries "." and ".." that a folder search reports everywhere but at a drive's
// root. The list is filled
// again whenever the folder, the mask or the kind changes, and by Update().
#include <QListWidget>

namespace plat {

class FileListBox : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;
    void SetDirectory(const QString& winDir);
    void SetMask(const QString& mask);
    void SetFolders(bool folders);
    QString Directory() const { return directory_; }
    QString Mask() const { return mask_; }
    bool Folders() const { return folders_; }
    QString FileName() const; // selected name, empty when none
    // The names listed, in order.
    QStringList Items() const;
    void Update();

private:
    QString directory_;
    QString mask_ = QStringLiteral("*.*");
    bool folders_ = false;
};

} // namespace plat
