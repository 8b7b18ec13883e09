#pragma once
// A drive list like the form library's: one entry per drive of the drive map, in letter order,
// written "c: [label]" with the name of the drive's host folder as its label, or "a:" alone for a
// removable drive, whose medium is not looked at. drive() is the text of the chosen entry.
// Choosing another entry, by the user or by setDrive(), emits driveChanged.
#include <QComboBox>
#include <QString>

namespace plat {

class DriveListBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveListBox(QWidget* parent = nullptr);

    // The entries again from the drive map, keeping the chosen drive when it is still there.
    void refresh();
    QString drive() const;
    // Chooses the drive whose letter begins the text ("c", "c:", "C:\Data", "c: [label]").
    // Throws FileError for a drive that is not in the list.
    void setDrive(const QString& text);

signals:
    void driveChanged();
};

} // namespace plat
