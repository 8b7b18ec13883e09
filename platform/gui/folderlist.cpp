/*
 * Keeps one current folder path and shows it as an indented list. The list holds the root, then
 * each folder down to the path with the open-folder icon, then the path's subfolders not starting
 * with a dot, with the closed-folder icon. Each item stores its full target path under
 * Qt::UserRole. Activating an item passes that path to setPath inside guarded. setPath normalises
 * the path, checks that it exists, stores it, rebuilds the list through refresh and emits
 * pathChanged.
 */
#include <plat/gui/folderlist.h>

#include <plat/core/errors.h>
#include <plat/core/winpath.h>
#include <plat/gui/app.h>
#include <plat/paint/icons.h>

namespace plat {

namespace {

bool isDriveAlone(const QString& text)
{
    const bool letter = !text.isEmpty() && ((text[0] >= u'a' && text[0] <= u'z') ||
                                            (text[0] >= u'A' && text[0] <= u'Z'));
    // This is true for "c:" and for "c: [label]". It is false for "c:x", for "c:\dos", and for any
    // text whose first character is not an ASCII letter.
    return letter && text.size() >= 2 && text[1] == u':' && (text.size() == 2 || text[2] == u' ');
}

// "C:\" for a drive's root, else the folder without a trailing separator.
QString normalised(const QString& full)
{
    const QString drive = extractFileDrive(full);
    // "C:" and "C:\" both become "C:\". A share root has a drive part longer than two characters,
    // so it only loses a trailing separator.
    if (drive.size() == 2 && full.size() <= 3)
        return drive + u'\\';
    return excludeTrailingBackslash(full);
}

} // namespace

FolderListBox::FolderListBox(QWidget* parent) : QListWidget(parent)
{
    path_ = normalised(currentDir());
    refresh();
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const QString target = item->data(Qt::UserRole).toString();
        guarded([this, target] { setPath(target); });
    });
}

void FolderListBox::setPath(const QString& path)
{
    // A drive alone is cut to its first two characters, such as "c:", before expansion. The
    // existence check and the error message then work on the expanded, normalised form.
    const QString full = normalised(expandFileName(isDriveAlone(path) ? path.left(2) : path));
    if (!directoryExists(full))
        throw FileError(QStringLiteral("The folder %1 does not exist.").arg(path));
    // Choosing the folder that is already current neither rebuilds the list nor emits pathChanged.
    if (full == path_)
        return;
    path_ = full;
    refresh();
    emit pathChanged();
}

void FolderListBox::refresh()
{
    clear();
    const QString root = extractFileDrive(path_);
    // A drive letter root is shown and targeted as "C:\". A share root is shown as returned, with
    // no separator added.
    QString rootText = root.size() == 2 ? root + u'\\' : root;
    // For example, the path "C:\CHURCH\DATA" gives root "C:" and parts CHURCH and DATA. The items
    // are then "C:\" at level 0, CHURCH at level 1 (target "C:\CHURCH"), DATA at level 2 (target
    // "C:\CHURCH\DATA"), and its subfolders at level 3.
    const QStringList parts = path_.mid(root.size()).split(u'\\', Qt::SkipEmptyParts);
    const QIcon open = icons::icon(icons::Picture::OpenFolder);
    const QIcon closed = icons::icon(icons::Picture::ClosedFolder);
    auto add = [this](const QIcon& icon, const QString& name, int level, const QString& target) {
        // Indentation is written into the text as two spaces per level, so item text includes
        // leading spaces.
        auto* item = new QListWidgetItem(icon, QString(level * 2, u' ') + name, this);
        item->setData(Qt::UserRole, target);
        return item;
    };
    QListWidgetItem* current = add(open, rootText, 0, rootText);
    QString at = root;
    for (int i = 0; i < parts.size(); ++i) {
        at += u'\\' + parts[i];
        current = add(open, parts[i], i + 1, at);
    }
    const QString base = includeTrailingBackslash(path_);
    for (const QString& name : listDirs(path_)) {
        if (!name.startsWith(u'.'))
            add(closed, name, int(parts.size()) + 1, base + name);
    }
    // The last item on the path, which is the current folder itself, becomes the list's current
    // item.
    setCurrentItem(current);
}

} // namespace plat
