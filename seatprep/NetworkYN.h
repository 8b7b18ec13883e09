#pragma once
// The first window: is this a network installation? No ends the program; Yes opens the folder
// window, and the program ends when that closes.
#include <QWidget>

class QLabel;
class QPushButton;

class TNetworkYN : public QWidget {
    Q_OBJECT
public:
    explicit TNetworkYN(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QPushButton* Yes = nullptr;
    QPushButton* Command2 = nullptr;

    void Yes_Click();
    void Command2_Click();
};
