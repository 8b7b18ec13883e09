#pragma once
// Asked by Cancel on the folder window: Yes (the default button) ends the program without
// writing anything; No, or closing this window, goes back to the folder window.
#include <QDialog>

class QLabel;
class QPushButton;

class TAbortNet : public QDialog {
    Q_OBJECT
public:
    explicit TAbortNet(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QPushButton* PathYes = nullptr;
    QPushButton* PathNo = nullptr;

    void PathYes_Click();
    void PathNo_Click();
};
