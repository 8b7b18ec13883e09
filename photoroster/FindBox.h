#pragma once
// The Find dialog: go to the household with a last name, or the nearest after it.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TFind : public QDialog {
    Q_OBJECT
public:
    explicit TFind(QWidget* parent = nullptr);

    void b_findClick();
    void b_cancelClick();

    QLineEdit* FindTxt = nullptr;
    QPushButton* b_find = nullptr;
    QPushButton* b_cancel = nullptr;
};

extern TFind* Find;
