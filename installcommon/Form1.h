#pragma once
// The network-installation question of the set-up and upgrade programs: Yes lets the user find
// the data folder on the server by its SY0001.DAT, No keeps the data folder the run has. The
// dialog changes the run state only when a picked SY0001.DAT passes the picker check.
#include <installcommon/InitChk.h>

#include <QDialog>
#include <QString>
#include <optional>

class QLabel;
class QPushButton;

// The picker's settings, as the form keeps them between runs of the picker.
struct TPickerSettings {
    QString Title;
    QString FileName;
    QString Filter;
    QString InitialDir;
};

class TForm1 : public QDialog {
    Q_OBJECT
public:
    // The dialog works on the caller's run state and stands where its profile says.
    explicit TForm1(InitChk::StationState& state, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* Yes = nullptr;
    QPushButton* No = nullptr;
    TPickerSettings OpenDialog1;

    void YesClick();
    void NoClick();
    // Runs the picker from OpenDialog1.InitialDir until a file passes the check or the user
    // cancels it.
    void RunPicker();
    // The check of a confirmed file: a SY0001.DAT that can be written becomes the data folder
    // (ending with a backslash) and its parent the base folder. Otherwise the user is told why,
    // and the result is the folder in which the picker opens again.
    std::optional<QString> OpenDialog1CanClose(const QString& fileName);

private:
    InitChk::StationState& state_;
};
