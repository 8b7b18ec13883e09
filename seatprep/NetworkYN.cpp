/*
 * The first window asks whether this is a network installation. No asks the application to quit
 * and closes the window. Yes hides the window, runs the folder dialog modally, and asks to quit
 * once that dialog has closed.
 */
#include "NetworkYN.h"

#include "PathNet.h"

#include <plat/gui/app.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TNetworkYN::TNetworkYN(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NetworkYN"));
    setWindowTitle(QStringLiteral("Lumetra"));
    Label1 = new QLabel(QStringLiteral("Is this a Network Installation?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont f = Label1->font();
    f.setPixelSize(13);   // MS Sans Serif 9.75 points
    Label1->setFont(f);
    Label1->setAlignment(Qt::AlignCenter);
    Yes = new QPushButton(QStringLiteral("Yes"), this);
    Yes->setObjectName(QStringLiteral("Yes"));
    Command2 = new QPushButton(QStringLiteral("No"), this);
    Command2->setObjectName(QStringLiteral("Command2"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Yes);
    buttons->addSpacing(16);
    buttons->addWidget(Command2);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    setFixedSize(257, 99);   // 3855 x 1485 twips

    plat::onEvent(Yes, &QPushButton::clicked, this, [this] { Yes_Click(); });
    plat::onEvent(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void TNetworkYN::Yes_Click()
{
    // Hidden, not closed: closing the first window would end the program at once.
    hide();
    // The folder dialog lives on the stack for the modal run only; execModal returns after it is
    // closed.
    TPathNet PathNet;
    plat::execModal(&PathNet);
    // Quit is requested whether the folder dialog was ended by OK or by a confirmed Cancel.
    plat::App::requestQuit();
}

void TNetworkYN::Command2_Click()
{
    plat::App::requestQuit();
    close();
}
