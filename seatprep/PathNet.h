#pragma once
// The folder window: the user lists the folder that contains the data folder (drive list and
// folder list), may create a folder there, and OK records the listed folder as lum.ini
// [Lumetra] ServerDir. OK and a confirmed Cancel end the program.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace plat {
class DriveListBox;
class FolderListBox;
} // namespace plat

class TPathNet : public QDialog {
    Q_OBJECT
public:
    explicit TPathNet(QWidget* parent = nullptr);

    QLineEdit* Text1 = nullptr;
    plat::FolderListBox* dirDirs = nullptr;
    plat::DriveListBox* HardDrive = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

    void Form_Load();
    void dirDirs_Change();
    void HardDrive_Change();
    void Command3_Click();
    void Command1_Click();
    void Command2_Click();

private:
    // Each handler ignores the change events that its own work raises again.
    bool loadBusy_ = false;
    bool dirBusy_ = false;
    bool driveBusy_ = false;
};
