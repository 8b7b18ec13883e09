/*
 * Lists the configured drive map in a combo box, one entry per letter, and finds entries again by
 * their leading "x:" text; refresh rebuilds with signals blocked, so driveChanged is emitted only
 * for a real change of the choice.
 */
#include <plat/gui/drivelist.h>

#include <plat/core/config.h>
#include <plat/core/errors.h>
#include <plat/paint/icons.h>

#include <QFileInfo>

namespace plat {

namespace {

QString entryText(QChar letter, const QString& hostFolder, bool removable)
{
    // Example: letter 'C' with host folder "/srv/data" gives "c: [data]"; a removable drive, or a
    // folder whose file name is empty (such as "/srv/data/"), gives "c:".
    const QString d = QString(letter.toLower()) + u':';
    const QString label = QFileInfo(hostFolder).fileName();
    if (removable || label.isEmpty())
        return d;
    return d + QStringLiteral(" [") + label + u']';
}

} // namespace

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent)
{
    refresh();
    connect(this, &QComboBox::currentIndexChanged, this, [this](int) { emit driveChanged(); });
}

void DriveListBox::refresh()
{
    const QString before = drive();
    // Without the blocker, clear(), addItem() and setCurrentIndex() would each emit
    // currentIndexChanged and so driveChanged.
    const QSignalBlocker block(this);
    clear();
    const PlatformConfig& cfg = config();
    const QIcon icon = icons::icon(icons::Picture::Drive);
    for (auto it = cfg.drives.constBegin(); it != cfg.drives.constEnd(); ++it)
        addItem(icon, entryText(it.key(), it.value(), cfg.removable.contains(it.key())));
    if (!before.isEmpty()) {
        // Searching by the "c:" prefix finds the drive again even when its label changed since the
        // last refresh.
        const int i = findText(before.left(2), Qt::MatchStartsWith);
        if (i >= 0)
            setCurrentIndex(i);
    }
}

QString DriveListBox::drive() const
{
    return currentText();
}

void DriveListBox::setDrive(const QString& text)
{
    const QString letter = text.left(1).toLower();
    for (int i = 0; i < count(); ++i) {
        // An empty text never matches, so it ends in the FileError below.
        if (!letter.isEmpty() && itemText(i).startsWith(letter + u':')) {
            setCurrentIndex(i);
            return;
        }
    }
    throw FileError(QStringLiteral("Drive %1 is not available.").arg(text.left(2)));
}

} // namespace plat
