/*
 * Fills a list widget with the names found in one folder. It lists either the files that match the
 * mask, through listFiles, or, when folders_ is set, the subfolders, which are sorted without
 * regard to case and get "." and ".." away from a drive root. Each setter stores its value and
 * refills the list at once through Update.
 */
#include <plat/gui/filelistbox.h>

#include <plat/core/winpath.h>

#include <algorithm>

namespace plat {

namespace {

bool driveRoot(const QString& winDir)
{
    // Both sides are compared without a trailing separator. For example, "C:\" expands to "C:\"
    // and has drive "C:", so both sides become "C:" and the result is true. "C:\DOS" gives
    // "C:\DOS" against "C:", so the result is false.
    const QString full = expandFileName(winDir);
    return excludeTrailingBackslash(full) == excludeTrailingBackslash(extractFileDrive(full));
}

QStringList folderEntries(const QString& winDir)
{
    // A missing folder gives an empty list, with no "." or "..".
    if (!directoryExists(winDir))
        return {};
    QStringList out;
    if (!driveRoot(winDir))
        out << QStringLiteral(".") << QStringLiteral("..");
    for (const QString& name : listDirs(winDir))
        if (!name.startsWith(QLatin1Char('.')))
            out << name;
    // The sort ignores case, and the stable sort keeps listDirs order for names that differ only
    // in case.
    std::stable_sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return out;
}

} // namespace

void FileListBox::SetDirectory(const QString& winDir)
{
    directory_ = winDir;
    Update();
}

void FileListBox::SetMask(const QString& mask)
{
    mask_ = mask;
    Update();
}

void FileListBox::SetFolders(bool folders)
{
    folders_ = folders;
    Update();
}

QString FileListBox::FileName() const
{
    const QListWidgetItem* item = currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

QStringList FileListBox::Items() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << item(i)->text();
    return out;
}

void FileListBox::Update()
{
    clear();
    // With no folder and no mask, the list is left empty. A folder with an empty mask still calls
    // listFiles.
    if (directory_.isEmpty() && mask_.isEmpty())
        return;
    addItems(folders_ ? folderEntries(directory_) : listFiles(directory_, mask_));
}

} // namespace plat
