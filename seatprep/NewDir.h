#pragma once
// Asks for the name of a new folder under the checked parent (NewFolderPath). OK creates
// NewFolderPath when it is not a folder yet; folderReady() then tells the caller whether there is
// a folder to list.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TNewDir : public QDialog {
    Q_OBJECT
public:
    explicit TNewDir(QWidget* parent = nullptr);

    QLabel* CurrDirectory = nullptr;
    QLineEdit* NewDirTxt = nullptr;
    QPushButton* NewDirOK = nullptr;
    QPushButton* NewDirCancel = nullptr;

    void Form_Load();
    void NewDirTxt_Change();
    void NewDirOK_Click();
    void NewDirCancel_Click();

    // OK found or created the folder NewFolderPath.
    bool folderReady() const { return ready_; }

private:
    bool ready_ = false;
};
